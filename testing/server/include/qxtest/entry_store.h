// An in-memory store of entries served by the loopback test server.
//
// Install() puts the store's handlers on an RpcServer: the first-contact
// server information (procedures 36 and 97), impersonation (47), and the
// single-entry procedures create (3) and merge (37), get (1), set (2),
// delete (4) and the fetch of an attachment's bytes (80), the end of a bulk
// entry transaction (134) and a service entry (136), the entry calls made as
// XML texts (119 create, 120 set, 121 get, 122 delete), and the searches:
// entry lists (5, 73), statistics (6), entry blocks (135) and several
// entries by id (67), with a qualifier of field-to-integer comparisons
// joined by AND, OR and NOT. Entries are kept
// per form under the key "form/id": every value as it arrived, whatever its
// data type (a deep copy that goes with the entry), attachments apart; ids
// are handed out as 15 digits, counting from 1, and never reused. Every
// reply carries the cache id of the definitions (see `definitionsCacheId`).
//
// Tests read and seed the store's members under `lock`. The store must live
// until the server it was installed on has stopped.
#ifndef QXTEST_ENTRY_STORE_H
#define QXTEST_ENTRY_STORE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "qxtest/older_layouts.h"
#include "qxtest/rpc_server.h"

namespace qxtest {

// One value as the store keeps it: its wire value in the server's own XDR
// form, so that a copy is a deep copy and the value goes with its entry.
// Integers and texts convert from C++ values, so tests seed and compare
// entries with plain numbers and strings.
class StoredValue {
 public:
  StoredValue();                        // the null value
  StoredValue(int32_t integer);         // NOLINT: an integer (data type 2)
  StoredValue(const std::string &text);  // NOLINT: a character value (4)
  StoredValue(const char *text);         // NOLINT
  // A value from its encoded wire form (tw_value).
  static StoredValue FromWire(std::string bytes);

  uint32_t type() const;
  const std::string &wire() const { return bytes_; }
  // The number of an integer-like value (data types 1, 2, 6, 7, 8, 13, 14,
  // 40); false for the others.
  bool Number(int64_t *number) const;
  // The text of a character-like value (data types 4, 5, 10, 42, 43).
  bool Text(std::string *text) const;

  friend bool operator==(const StoredValue &a, const StoredValue &b) { return a.bytes_ == b.bytes_; }
  friend bool operator!=(const StoredValue &a, const StoredValue &b) { return !(a == b); }
  friend std::ostream &operator<<(std::ostream &out, const StoredValue &value);

 private:
  std::string bytes_;
};

class EntryStore {
 public:
  using Fields = std::map<uint32_t, StoredValue>;  // field id -> value

  // An attachment as the server received it (and returns it).
  struct Attachment {
    std::string name;
    int32_t originalSize = 0;
    int32_t compressedSize = 0;
    uint32_t locationType = 0;
    std::string bytes;  // the block as it came (location type 2)
  };

  EntryStore() = default;
  EntryStore(const EntryStore &) = delete;
  EntryStore &operator=(const EntryStore &) = delete;

  // Serves every procedure of the store on `server`.
  void Install(RpcServer &server);

  // "form/id" of an entry.
  static std::string Key(const std::string &form, const std::string &id);

  // Protocols 11 and 10 (and older, for the server information and
  // impersonation), rewritten around the protocol-12 handlers.
  OlderLayouts older;

  std::mutex lock;
  std::map<std::string, Fields> entries;                               // key -> field -> value
  std::map<std::string, std::map<uint32_t, Attachment>> attachments;   // key -> field -> attachment
  uint64_t created = 0;  // entries created so far; the next id is one more
  int sets = 0;          // set calls served (bulk ones included)
  int services = 0;      // service entry calls served
  // One queued call of a bulk request as it arrived: its call type and the
  // user and locale of its own control record.
  struct BulkCall {
    uint32_t type;
    std::string user;
    std::string locale;
  };
  // Per request, in call order. This and the request words below are kept
  // for the latest 2048 to 4096 requests only, so a long run stays flat.
  std::vector<std::vector<BulkCall>> bulkRequests;

  // The entry calls made as XML texts, alone or inside a bulk request. The
  // server reads text 1 as the form and text 2 as the entry id (set, get
  // and delete); it deciphers text 2 of a create and text 4 of a set with
  // the key set's XML key text and keeps that text as the entry, under
  // "form/id" in `xmlEntries`. A create answers with the new entry's id, a
  // set with the entry's id, a get with the kept text; `xmlReply`, when not
  // empty, is the document of every answer instead.
  struct XMLCall {
    uint32_t procedure;               // 119 to 122, also for a queued call
    bool bulk;                        // queued in a bulk request
    std::vector<std::string> texts;   // as received, in order
    bool deciphered;                  // the values text could be opened
    std::string values;               // ... into this text
  };
  std::vector<XMLCall> xmlCalls;
  std::map<std::string, std::string> xmlEntries;
  std::string xmlReply;

  // The server locale that server information (option 55) answers; set
  // before the session's first call.
  std::string serverLocale = "en_US.UTF-8";
  // The alert-events form that server information (option 139) names.
  std::string alertForm = "Alert Events";
  // The server version that server information (option 4) answers: the
  // first line of `versionFile` when it names a file with one, else
  // `versionText`.
  std::string versionText = "12.1.0";
  std::string versionFile;
  // Whether server information (option 140) calls the server localized.
  int32_t localizedServer = 0;
  // With `entryIdField` a read (procedures 1 and 136) also returns field 1,
  // the entry's id as a character value, first, whether or not the request
  // asked for it: a server may return more fields than asked for, and
  // without a field list the set is the server's choice.
  bool entryIdField = false;

  // What procedure 80 hands out: the whole transfer (header and data) in
  // chunks of `blobChunk` bytes; the continuation word is the offset. With
  // `blobNeverLast` no chunk is marked as the last.
  std::string blob;
  size_t blobChunk = 1;
  bool blobNeverLast = false;
  std::vector<int32_t> blobContinuations;  // as the requests carried them
  std::vector<uint32_t> blobReplySizes;

  // The cache id every reply carries: the one of `definitionsCacheId` when
  // set (the definition store of the same server, which changes it with
  // every definition change), else `cacheId`.
  int32_t cacheId = 93;
  const std::atomic<int32_t> *definitionsCacheId = nullptr;
  int32_t CacheId() const { return definitionsCacheId != nullptr ? definitionsCacheId->load() : cacheId; }
  // Procedure 5 hands out at most `listChunk` entries per reply (0: all at
  // once); the continuation word is the index of the next entry. Replies
  // after the first report the number of matches plus their chunk number.
  size_t listChunk = 0;
  std::vector<int32_t> listContinuations;  // as the requests carried them
  std::vector<uint32_t> listReplySizes;
  // Procedure 67 cuts its value stream into chunks of at most
  // `multipleChunkBytes` bytes (integers count 4, texts their length); a
  // text that does not fit is cut in two at the boundary. 0: one chunk.
  size_t multipleChunkBytes = 0;
  int multipleCalls = 0;
  // Procedure 73 hands out its compressed packed text in pieces of
  // `packedChunk` bytes (0: one piece); `packedOverride`, when not empty,
  // is sent instead of the compressed text.
  size_t packedChunk = 0;
  std::string packedOverride;
  // Below protocol 10, procedure 73 hands out at most `listChunk` entries
  // per structured chunk; `perEntryOverride`, when not negative, replaces
  // the number of values per entry the chunks state.
  int perEntryOverride = -1;
  int packedCalls = 0;
  // Procedure 135 puts `entriesPerBlock` entries into each block;
  // `blockOverride`, when not empty, replaces every block's bytes.
  size_t entriesPerBlock = 2;
  std::string blockOverride;

 private:
  Reply Info(const RpcCall &call);
  Reply Impersonate(const RpcCall &call);
  Reply Create(const RpcCall &call);
  Reply Get(const RpcCall &call);
  Reply Set(const RpcCall &call);
  Reply Delete(const RpcCall &call);
  Reply Blob(const RpcCall &call);
  Reply EndBulk(const RpcCall &call);
  Reply XMLEntry(const RpcCall &call);
  Reply ServiceEntry(const RpcCall &call);
  Reply List(const RpcCall &call);
  Reply Statistics(const RpcCall &call);
  Reply Blocks(const RpcCall &call);
  Reply Multiple(const RpcCall &call);
  Reply WithFields(const RpcCall &call);
};

}  // namespace qxtest

#endif
