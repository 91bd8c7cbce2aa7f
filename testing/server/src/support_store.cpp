// The loopback server's support files: the requests are read with the
// server's own generated codecs and answered from the in-memory files.
#include "qxtest/support_store.h"

#include <algorithm>
#include <type_traits>

#include "qxtest/server_records.h"
#include "tw_support.h"

namespace qxtest {

namespace {

using Key = SupportStore::Key;
using Call = SupportStore::Call;

// A request as the store keeps it: its keys (the list request names no
// file) and the chunk members of its control record.
template <typename Args>
Call Received(uint32_t procedure, const Args &args) {
  Call call;
  call.procedure = procedure;
  // A null name is recorded as the empty text, so a request without a name addresses the same file
  // as one with an empty name. The file id starts at 0 and is overwritten for every request type
  // except the list request, so each recorded list call carries file id 0.
  call.key = {args.type, args.name != nullptr ? args.name : "", args.field_id, 0};
  if constexpr (!std::is_same_v<Args, tw_support_list_args_v12>) call.key.fileId = args.file_id;
  // The chunk members are read the same way for every support request: flags_4 is the response
  // size, long_2 the continuation and last_chunk the end flag.
  call.cacheId = args.control.cache_id;
  call.responseSize = args.control.flags_4;
  call.continuation = args.control.long_2;
  call.lastChunk = args.control.last_chunk;
  return call;
}

// Builds the reply that Set and Delete share. It echoes the store's cache id and the continuation
// the client should send next, and carries one status entry built from `error`. Callers pass 0
// when the call succeeded.
Reply StatusReply(int32_t cacheId, int32_t continuation, int32_t error) {
  tw_status_result_v12 result{};
  EmptyTexts(&result.control);
  result.control.cache_id = cacheId;
  result.control.long_2 = continuation;
  OneError status(error);
  result.status = status.List();
  return Encoded(CODEC(tw_status_result_v12), &result);
}

}  // namespace

// Procedures 68, 69, 71 and 72 go to Get, Set, Delete and List. Each handler is passed through
// `older.Wrap` for its own procedure number.
void SupportStore::Install(RpcServer &server) {
  server.Handle(68, older.Wrap(68, [this](const RpcCall &call) { return Get(call); }));
  server.Handle(69, older.Wrap(69, [this](const RpcCall &call) { return Set(call); }));
  server.Handle(71, older.Wrap(71, [this](const RpcCall &call) { return Delete(call); }));
  server.Handle(72, older.Wrap(72, [this](const RpcCall &call) { return List(call); }));
}

Reply SupportStore::Get(const RpcCall &rpc) {
  Decoded<tw_support_get_args_v12> args(CODEC(tw_support_get_args_v12), rpc.arguments);
  // An undecodable request is answered with kGarbage before the lock is taken, so it is never
  // added to `calls`. Every decoded request is recorded, including those that end in an error.
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  Call call = Received(68, *args.operator->());
  call.wanted = args->wanted;
  calls.push_back(call);

  tw_get_support_file_result_v12 result{};
  EmptyTexts(&result.control);
  result.control.cache_id = cacheId;
  // The reply starts as complete, so a miss or a call with `wanted` 0 ends the transfer.
  // `errorsWithoutLastChunk` clears the flag only for misses.
  result.control.last_chunk = 1;
  auto found = files.find(call.key);
  OneError status(found == files.end() ? kNoSuchFile : 0);
  if (found == files.end() && errorsWithoutLastChunk) result.control.last_chunk = 0;
  std::string chunk;
  if (found != files.end()) {
    result.updated = found->second.updated;
    // With `wanted` 0 only the update stamp is returned: the content is empty and long_2 stays 0.
    if (call.wanted != 0) {
      const std::string &bytes = found->second.bytes;
      // Here the continuation is a byte offset. A negative value clamps to 0, and a value past the
      // end clamps to the size, which yields an empty chunk. For a 10-byte file with response size
      // 4 and continuation 8: offset 8, a 2-byte chunk, long_2 10, last_chunk 1.
      size_t offset = std::min(static_cast<size_t>(std::max(call.continuation, 0)), bytes.size());
      // The first chunk (offset 0) is still served, and only the follow-up reads drop the
      // connection.
      if (offset > 0 && breakReads) return Reply::CloseConnection();
      size_t size = call.responseSize != 0 ? call.responseSize : bytes.size();
      chunk = bytes.substr(offset, size);
      result.control.long_2 = static_cast<int>(offset + chunk.size());
      result.control.last_chunk = offset + chunk.size() >= bytes.size() ? 1 : 0;
    }
  }
  // The content points into `chunk`, which lives until Encoded has returned.
  result.content = {static_cast<u_int>(chunk.size()), chunk.empty() ? nullptr : chunk.data()};
  result.status = status.List();
  return Encoded(CODEC(tw_get_support_file_result_v12), &result);
}

Reply SupportStore::Set(const RpcCall &rpc) {
  Decoded<tw_support_set_args_v12> args(CODEC(tw_support_set_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  Call call = Received(69, *args.operator->());
  call.content.assign(args->content.content_val, args->content.content_len);
  calls.push_back(call);

  std::string &gathered = pending_[call.key];
  // Continuation 0 starts the upload again and drops any unfinished bytes already gathered for the
  // same key.
  if (call.continuation == 0) gathered.clear();
  gathered += call.content;
  // Unlike Get, the continuation counts chunks and not bytes. Chunks sent with continuation 0, 1
  // and 2 are answered with 1, 2 and 3.
  size_t taken = static_cast<size_t>(call.continuation) + 1;
  // `refuseChunk` counts chunks from 1. A value of 2 refuses the call that carries continuation 1,
  // discards what was gathered and stores nothing.
  if (refuseChunk != 0 && taken == refuseChunk) {
    pending_.erase(call.key);
    return StatusReply(cacheId, 0, kChunkRefused);
  }
  if (call.lastChunk == 1) {
    // The file takes the current clock value and the clock moves on, so each later write gets a
    // larger stamp. List compares `since` against these stamps.
    files[call.key] = {gathered, clock++};
    pending_.erase(call.key);
    // A reply with continuation 0 tells the client the upload is finished.
    taken = 0;
  }
  return StatusReply(cacheId, static_cast<int32_t>(taken), 0);
}

Reply SupportStore::Delete(const RpcCall &rpc) {
  Decoded<tw_support_delete_args_v12> args(CODEC(tw_support_delete_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  Call call = Received(71, *args.operator->());
  calls.push_back(call);
  // Erase returns how many entries it removed, so 0 means the key was absent and the reply carries
  // kNoSuchFile.
  bool removed = files.erase(call.key) == 1;
  return StatusReply(cacheId, 0, removed ? 0 : kNoSuchFile);
}

Reply SupportStore::List(const RpcCall &rpc) {
  Decoded<tw_support_list_args_v12> args(CODEC(tw_support_list_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  Call call = Received(72, *args.operator->());
  call.since = args->since;
  calls.push_back(call);

  std::vector<u_int> ids;
  // Files match on type, name and field id, whatever their file id, provided they were updated at
  // or after `since`. The ids come out in the iteration order of `files`.
  for (const auto &[key, file] : files)
    if (key.type == call.key.type && key.name == call.key.name &&
        key.fieldId == call.key.fieldId && file.updated >= call.since)
      ids.push_back(key.fileId);
  tw_support_id_list_result_v12 result{};
  EmptyTexts(&result.control);
  result.control.cache_id = cacheId;
  result.ids = {static_cast<u_int>(ids.size()), ids.empty() ? nullptr : ids.data()};
  return Encoded(CODEC(tw_support_id_list_result_v12), &result);
}

}  // namespace qxtest
