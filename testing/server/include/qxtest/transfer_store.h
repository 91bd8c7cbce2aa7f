// Definition texts moved by the loopback test server: exports served in
// chunks, imports and un-imports gathered from theirs.
//
// Install() puts handlers for procedures 34 (export), 35 (import) and 124
// (un-import) on an RpcServer.
//
// Export: the data is an 8-byte header in network order {compressed flag,
// data length} and the data, `exportText` itself or, with `compress`, the
// kit's compressed container of it. A reply carries at most `chunkSize`
// bytes (0: the request's response size), the offset reached as its
// continuation word, and the last-chunk flag on the last chunk.
//
// Import and un-import: the chunks of a call sequence (a continuation word
// of 0 starts over) are gathered; the chunk with the last-chunk flag makes
// the gathered bytes `imported` (35) or `unimported` (124). Each reply
// answers the number of chunks taken as its continuation word.
//
// Connected to a definition store and a rule store (Connect), an export
// answers the definitions of the asked objects as definition text and an
// import creates or replaces the objects of its text (those of its items,
// or all when it names none). The text is one block per object, objects
// that do not exist left out:
//   begin <form|filter|active link|menu|escalation|container>
//   name: <name>
//   record: <the stored record's XDR bytes in hexadecimal>
//   field <id>: <hexadecimal>     (forms: each field)
//   vui <id>: <hexadecimal>       (forms: each view)
//   end
// Item types are 1 (form), 5, 6, 8, 9 and 12, also with the bit 0x40000000.
// Other lines (a "char-set:" line, comments) are skipped.
//
// Tests read and set the members under `lock`. The object must live until
// the server it was installed on has stopped.
#ifndef QXTEST_TRANSFER_STORE_H
#define QXTEST_TRANSFER_STORE_H

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qxtest/older_layouts.h"
#include "qxtest/rpc_server.h"

namespace qxtest {

class DefinitionStore;
class RuleStore;

class TransferStore {
 public:
  struct Item {
    uint32_t type = 0;
    std::string name;
    std::vector<std::string> elements;  // each as sent, NUL included
  };
  // One call as received.
  struct Call {
    uint32_t procedure = 0;
    std::vector<Item> items;
    std::string displayTag;  // 34
    uint32_t vuiType = 0;    // 34
    int32_t lockType = 0;    // 34
    std::string lockKey;     // 34: the 31 bytes up to the first NUL
    std::string chunk;       // 35, 124
    uint32_t option = 0;     // 35, 124
    // From the control record.
    int32_t cacheId = 0;
    uint32_t timeout = 0;
    uint32_t responseSize = 0;
    int32_t continuation = 0;
    uint32_t lastChunk = 0;
  };

  TransferStore() = default;
  TransferStore(const TransferStore &) = delete;
  TransferStore &operator=(const TransferStore &) = delete;

  void Install(RpcServer &server);
  // Serves exports and imports from and into these stores (which must
  // outlive the server too).
  void Connect(DefinitionStore *definitions, RuleStore *rules);
  // The definition text of `items` from the connected stores.
  std::string DefinitionText(const std::vector<Item> &items);
  // Stores the objects of what an import sent (the kit's compressed
  // container of a definition text, or the text): those of `items`, or all.
  void StoreDefinitions(const std::string &text, const std::vector<Item> &items);
  // The calls of protocols 11 and 10, rewritten around the handlers.
  OlderLayouts older;

  // The data of an export: the header and what follows it.
  std::string ExportData();

  std::mutex lock;
  std::vector<Call> calls;
  std::string imported;
  std::string unimported;
  int32_t cacheId = 88;

  std::string exportText;
  bool compress = false;
  size_t chunkSize = 0;
  // The header announces this length in place of the data's (-1: the true
  // length), and the data is `dataOverride` when it is not empty.
  int64_t announcedLength = -1;
  std::string dataOverride;
  // An export with no data at all: one empty reply with the last-chunk flag.
  bool exportNothing = false;
  // After the data, one more reply without data carries the last-chunk flag.
  bool emptyLastChunk = false;
  // Every export reply carries this ERROR (0: none).
  int32_t exportError = 0;

 private:
  Reply Export(const RpcCall &call);
  Reply Import(const RpcCall &call, std::string *done);
  // The header and data of an export of `text`.
  std::string Framed(const std::string &text);
  std::string pending_;
  DefinitionStore *definitions_ = nullptr;
  RuleStore *rules_ = nullptr;
};

// The kit's compressed container of `bytes`: the magic 1F 8C 02 00, the
// length (little-endian), the raw deflate stream and its CRC-32.
std::string CompressedContainer(const std::string &bytes);

}  // namespace qxtest

#endif
