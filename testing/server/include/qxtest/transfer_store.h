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
  std::string pending_;
};

// The kit's compressed container of `bytes`: the magic 1F 8C 02 00, the
// length (little-endian), the raw deflate stream and its CRC-32.
std::string CompressedContainer(const std::string &bytes);

}  // namespace qxtest

#endif
