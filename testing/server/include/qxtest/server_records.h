// The test server's handling of its generated codecs: decoding a call's
// arguments, encoding a reply, and blank texts for the control record.
#ifndef QXTEST_SERVER_RECORDS_H
#define QXTEST_SERVER_RECORDS_H

#include <rpc/rpc.h>

#include <cstring>
#include <vector>

#include "qxtest/rpc_server.h"
#include "tw_wire.h"

namespace qxtest {

#define CODEC(name) reinterpret_cast<xdrproc_t>(xdr_##name)

// Releases what a decode allocated when the arguments go out of scope.
template <typename T>
class Decoded {
 public:
  Decoded(xdrproc_t codec, const std::vector<uint8_t> &bytes) : codec_(codec) {
    std::memset(&record_, 0, sizeof record_);
    std::vector<uint8_t> copy(bytes);
    XDR stream;
    xdrmem_create(&stream, reinterpret_cast<char *>(copy.data()), static_cast<u_int>(copy.size()),
                  XDR_DECODE);
    ok_ = codec(&stream, &record_);
    xdr_destroy(&stream);
  }
  ~Decoded() { xdr_free(codec_, reinterpret_cast<char *>(&record_)); }
  Decoded(const Decoded &) = delete;
  Decoded &operator=(const Decoded &) = delete;
  bool ok() const { return ok_; }
  T *operator->() { return &record_; }

 private:
  xdrproc_t codec_;
  T record_;
  bool ok_ = false;
};

inline Reply Encoded(xdrproc_t codec, void *record) {
  std::vector<uint8_t> buffer(xdr_sizeof(codec, record));
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(buffer.data()), static_cast<u_int>(buffer.size()),
                XDR_ENCODE);
  bool done = codec(&stream, record);
  buffer.resize(xdr_getpos(&stream));
  xdr_destroy(&stream);
  return done ? Reply::Success(std::move(buffer)) : Reply::Refuse(AcceptStat::SystemErr);
}

inline const Reply kGarbage = Reply::Refuse(AcceptStat::GarbageArgs);

// rpcgen's string codec refuses null texts.
inline void EmptyTexts(tw_control_v12 *control) {
  static char empty[] = "";
  for (char **text : {&control->user, &control->password, &control->spare, &control->locale,
                      &control->charset, &control->time_zone, &control->date_format,
                      &control->time_format, &control->separators})
    *text = empty;
}

// One ERROR entry (number 0: none) for a reply's status list; the list
// points into the object.
class OneError {
 public:
  explicit OneError(int32_t number) : number_(number) {}
  tw_status_list List() {
    static char empty[] = "";
    static char text[] = "refused by the test server";
    entry_ = {2, number_, text, empty};
    return {number_ != 0 ? 1u : 0u, number_ != 0 ? &entry_ : nullptr};
  }

 private:
  int32_t number_;
  tw_status entry_{};
};

// A record's XDR bytes (empty when it cannot be encoded).
inline std::vector<uint8_t> RecordBytes(xdrproc_t codec, void *record) {
  std::vector<uint8_t> buffer(xdr_sizeof(codec, record));
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(buffer.data()),
                static_cast<u_int>(buffer.size()), XDR_ENCODE);
  bool done = codec(&stream, record);
  buffer.resize(done ? xdr_getpos(&stream) : 0);
  xdr_destroy(&stream);
  return buffer;
}

inline void SetName(tw_name name, const char *text) {
  std::memset(name, 0, sizeof(tw_name));
  if (text != nullptr) std::strncpy(name, text, sizeof(tw_name) - 1);
}

// A reply with the store's cache id and one ERROR `error` (0: none).
template <typename Result>
Reply Answer(xdrproc_t codec, Result *result, int32_t cacheId, int32_t error) {
  EmptyTexts(&result->control);
  result->control.cache_id = cacheId;
  OneError status(error);
  result->status = status.List();
  return Encoded(codec, result);
}

inline Reply StatusAnswer(int32_t cacheId, int32_t error) {
  tw_status_result_v12 result{};
  return Answer(CODEC(tw_status_result_v12), &result, cacheId, error);
}

}  // namespace qxtest

#endif
