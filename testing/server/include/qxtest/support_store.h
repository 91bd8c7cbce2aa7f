// Support files kept in memory by the loopback test server.
//
// Install() puts handlers for procedures 68 (read a file in chunks), 69
// (store a file sent in chunks), 71 (delete) and 72 (list file ids) on an
// RpcServer. A file is named by its type, object name, field id and file id.
//
// Chunks: a read answers at most the request's response size (its fourth
// flag word) per call, with the offset reached as the continuation word and
// the last-chunk flag on the last chunk. A store gathers the chunks of a
// key (a continuation word of 0 starts over) and keeps the file, with the
// next time stamp of `clock`, when the chunk with the last-chunk flag
// arrives; it answers the number of chunks taken as the continuation word.
//
// Tests read and set the members under `lock`. The object must live until
// the server it was installed on has stopped.
#ifndef QXTEST_SUPPORT_STORE_H
#define QXTEST_SUPPORT_STORE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "qxtest/older_layouts.h"
#include "qxtest/rpc_server.h"

namespace qxtest {

class SupportStore {
 public:
  struct Key {
    uint32_t type = 0;
    std::string name;
    uint32_t fieldId = 0;
    uint32_t fileId = 0;
    bool operator<(const Key &other) const {
      return std::tie(type, name, fieldId, fileId) <
             std::tie(other.type, other.name, other.fieldId, other.fileId);
    }
  };
  struct File {
    std::string bytes;
    int32_t updated = 0;
  };
  // One call as received (the list call's file id is 0).
  struct Call {
    uint32_t procedure = 0;
    Key key;
    uint32_t wanted = 0;      // 68
    std::string content;      // 69: the chunk
    int32_t since = 0;        // 72
    // From the control record: the cache id, the response size, the
    // continuation word and the last-chunk flag.
    int32_t cacheId = 0;
    uint32_t responseSize = 0;
    int32_t continuation = 0;
    uint32_t lastChunk = 0;
  };
  // Error numbers of the server's refusals.
  static constexpr int32_t kNoSuchFile = 8460;
  static constexpr int32_t kChunkRefused = 8461;

  SupportStore() = default;
  SupportStore(const SupportStore &) = delete;
  SupportStore &operator=(const SupportStore &) = delete;

  void Install(RpcServer &server);

  // Protocols 11 and 10, rewritten around the protocol-12 handlers.
  OlderLayouts older;

  std::mutex lock;
  std::map<Key, File> files;
  std::vector<Call> calls;
  int32_t clock = 1700000000;  // the time stamp of the next stored file
  int32_t cacheId = 77;
  // The store's chunk of this number (1, 2, ...; 0: none) is refused with
  // ERROR kChunkRefused and the chunks gathered so far are dropped.
  size_t refuseChunk = 0;
  // Reads past the first chunk close the connection instead of answering.
  bool breakReads = false;
  // The error of a read of a missing file comes without the last-chunk flag.
  bool errorsWithoutLastChunk = false;

 private:
  Reply Get(const RpcCall &call);
  Reply Set(const RpcCall &call);
  Reply Delete(const RpcCall &call);
  Reply List(const RpcCall &call);
  std::map<Key, std::string> pending_;
};

}  // namespace qxtest

#endif
