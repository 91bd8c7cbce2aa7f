// Server administration: statistics, the two-digit year cutoff kept in the
// server's profile, and the local lookup of a currency ratio.
#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#include "ops/entry_engine.h"
#include "ops/option_list_body.h"
#include "ops/validate.h"
#include "qx/api/server.h"
#include "qx/api/server_admin.h"
#include "qx/qxfree.h"
#include "recording/command_log.h"
#include "recording/result_log.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_admin_records.h"
#include "rpc/wire_server_info.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

// The server-info option that QXGetTwoDigitYearCutoff asks for. The reply item must carry this
// same operation before its value is used.
constexpr uint32_t kOptionTwoDigitYearCutoff = 182;
// The reply's cutoff value is accepted only when its value has this data type.
constexpr QXDataType kTypeInteger = 2;
// The data type given to a found currency ratio, whose text is passed back in value.text.
constexpr QXDataType kTypeDecimal = 10;
constexpr size_t kCodeLength = 3;
// The lookup key is the from code followed by the to code. It is six bytes long and compared with
// memcmp, so it has no terminating NUL.
constexpr size_t kKeyLength = 2 * kCodeLength;
// The shortest entry: both codes and at least two ratio characters.
constexpr size_t kShortestEntry = kKeyLength + 2;

// The type of the first status entry is taken as the whole call's result. An empty list yields
// QX_RETURN_OK.
int32_t FirstType(const QXStatusList *status) {
  return status->numItems > 0 && status->statusList != nullptr
             ? static_cast<int32_t>(status->statusList[0].messageType)
             : QX_RETURN_OK;
}

// Traits for OptionListBody. They set the request, list and reply types, leave the output list
// optional, check the control record, and name the checker, free and print functions.
struct ServerStatisticsCall {
  using Ids = QXServerInfoRequestList;
  using List = QXServerInfoList;
  using Result = ServerInfoResult;
  static constexpr bool kOutputRequired = false;
  static constexpr bool kChecksControl = true;
  static constexpr auto CheckIds = CheckServerStatisticsRequest;
  static constexpr auto Free = FreeQXServerInfoList;
  static constexpr auto Print = qxapi::PrintResultsQXGetServerStatistics;
};

// The options go out as a copy: password-type values are rewritten for the
// wire in the copy, so the caller's list keeps its clear values and is never
// freed behind the caller's back.
class SetServerInfoBody : public EntryBody {
 public:
  explicit SetServerInfoBody(const QXServerInfoList *options) : options_(options) {}
  // Release also runs here, so a Prepare that fails partway still frees the copies it made.
  ~SetServerInfoBody() override { Release(); }
  qxapi::recording::CallArgs RecordedArgs() const override { return {options_}; }
  // The control is kept for Prepare's server-version lookup. The option list is checked only when
  // the control record is below QX_RETURN_ERROR.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    control_ = control;
    int32_t code = CheckControlRecord(control, status);
    if (code < QX_RETURN_ERROR) code = CheckServerInfoList(options_, status);
    return code;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    uint32_t count = options_->count;
    auto *items = static_cast<QXServerInfoStruct *>(QXHeapAlloc(count * sizeof(QXServerInfoStruct)));
    if (items == nullptr)
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, ""));
    // After this shallow copy the items still share the caller's text pointers. The loop below
    // gives each character value a text of its own.
    std::memcpy(items, options_->items, count * sizeof(QXServerInfoStruct));
    args_.options = {count, items};
    for (uint32_t i = 0; i < count; ++i) {
      QXValueStruct &value = items[i].value;
      if (value.dataType != QX_DATA_TYPE_CHAR || value.value.text == nullptr) continue;
      const char *given = value.value.text;
      // The pointer is cleared before allocating. If the copy fails, Release then skips this item
      // instead of freeing the caller's text.
      value.value.text = nullptr;
      char *copy = static_cast<char *>(QXHeapAlloc(std::strlen(given) + 1));
      if (copy == nullptr) {
        // The items not copied yet must not be freed as ours.
        for (uint32_t j = i + 1; j < count; ++j)
          if (items[j].value.dataType == QX_DATA_TYPE_CHAR) items[j].value.value.text = nullptr;
        return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, ""));
      }
      std::strcpy(copy, given);
      value.value.text = copy;
    }
    bool found = false;
    uint32_t protocol = qxapi::LookupServerVersion(session, control_, kProgramClassMain, &found);
    // How password values are prepared depends on the protocol version that was looked up for the
    // main program class.
    int32_t code = PrepareServerInfoPasswords(&args_.options, protocol, status);
    // Warnings are dropped here, and only error codes are passed on.
    return code >= QX_RETURN_ERROR ? code : 0;
  }
  void Release() override {
    QXServerInfoStruct *items = args_.options.items;
    if (items == nullptr) return;
    for (uint32_t i = 0; i < args_.options.count; ++i) {
      QXValueStruct &value = items[i].value;
      if (value.dataType != QX_DATA_TYPE_CHAR || value.value.text == nullptr) continue;
      // Password values may sit in these texts, so they are wiped before being freed.
      OPENSSL_cleanse(value.value.text, std::strlen(value.value.text));
      QXHeapFree(value.value.text);
    }
    QXHeapFree(items);
    // The list is reset so that a second Release, such as the destructor's after an explicit call,
    // does nothing.
    args_.options = QXServerInfoList{};
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<StatusResult *>(reply)->status;
  }

 private:
  // This is the caller's list, borrowed for the call. Prepare copies it and never frees it.
  const QXServerInfoList *options_;
  QXControlStruct *control_ = nullptr;
  SetServerInfoArgs args_{};
};

class SignalBody : public EntryBody {
 public:
  explicit SignalBody(const QXSignalList *signals) : signals_(signals) {}
  qxapi::recording::CallArgs RecordedArgs() const override { return {signals_}; }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t code = CheckControlRecord(control, status);
    if (code < QX_RETURN_ERROR) code = CheckSignalList(signals_, status);
    if (code >= QX_RETURN_ERROR) return code;
    // The wire arguments point straight at the caller's items, with no copy. They are filled only
    // after both checks pass.
    args_.signals = {signals_->count, signals_->items};
    return code;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<StatusResult *>(reply)->status;
  }

 private:
  const QXSignalList *signals_;
  SignalArgs args_{};
};

// The ratio text of `from` to `to` in the set, or null (nothing found or no
// memory: `*noMemory` tells).
char *FindRatio(const char *set, const char *from, const char *to, bool *noMemory) {
  *noMemory = false;
  char key[kKeyLength];
  std::memcpy(key, from, kCodeLength);
  std::memcpy(key + kCodeLength, to, kCodeLength);
  // Here left counts the characters from at to the end. The loop stops when fewer than 8 remain,
  // so the 6-byte memcmp cannot read past the terminator.
  size_t left = std::strlen(set);
  const char *at = set;
  while (left >= kShortestEntry) {
    // The next "/" is found before the compare because it is needed to step to the next entry.
    const char *next = std::strchr(at, '/');
    if (std::memcmp(at, key, kKeyLength) == 0) {
      // The ratio ends at the first "/" behind the codes (a code given with
      // a "/" in it must not make the span negative).
      const char *ratio = at + kKeyLength;
      const char *end = std::strchr(ratio, '/');
      size_t length = end != nullptr ? static_cast<size_t>(end - ratio) : std::strlen(ratio);
      // The text is allocated with malloc, and the pointer is handed to the caller's value.
      char *text = static_cast<char *>(std::malloc(length + 1));
      if (text == nullptr) {
        *noMemory = true;
        return nullptr;
      }
      std::memcpy(text, ratio, length);
      text[length] = '\0';
      return text;
    }
    // No further "/" means the last entry has been checked.
    if (next == nullptr) return nullptr;
    // For the set "AAABBB1.5/BBBAAA0.7" with from BBB and to AAA, left is first 19. It drops by 10
    // to 9, and at then starts "BBBAAA0.7", which matches and yields "0.7".
    left -= static_cast<size_t>(next + 1 - at);
    at = next + 1;
  }
  return nullptr;
}

// The code must be exactly three characters, because FindRatio copies three bytes from each code
// without checking.
bool IsCode(const char *code) { return code != nullptr && std::strlen(code) == kCodeLength; }

}  // namespace

extern "C" {

QX_EXPORT int32_t QXGetServerStatistics(QXControlStruct *control,
                                        const QXServerInfoRequestList *statisticIds,
                                        QXServerInfoList *statistics, QXStatusList *status) {
  OptionListBody<ServerStatisticsCall> body(statisticIds, statistics);
  return RunEntry(Entry_QXGetServerStatistics, control, status, body);
}

QX_EXPORT int32_t QXSetServerInfo(QXControlStruct *control, const QXServerInfoList *options,
                                  QXStatusList *status) {
  SetServerInfoBody body(options);
  return RunEntry(Entry_QXSetServerInfo, control, status, body);
}

QX_EXPORT int32_t QXSignal(QXControlStruct *control, const QXSignalList *signals,
                           QXStatusList *status) {
  SignalBody body(signals);
  return RunEntry(Entry_QXSignal, control, status, body);
}

QX_EXPORT int32_t QXGetTwoDigitYearCutoff(QXControlStruct *control, int32_t *cutoff,
                                          QXStatusList *status) {
  int32_t early = 0;
  // A null session means the call ended early, and early holds the code to return.
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  int32_t code = CheckControlRecord(control, status);
  if (code >= QX_RETURN_ERROR) return code;
  // QXGetServerInfo binds the connection of queue class 1 itself.
  uint32_t option = kOptionTwoDigitYearCutoff;
  QXServerInfoRequestList ask{1, &option};
  QXServerInfoList got{};
  code = QXGetServerInfo(control, &ask, &got, status);
  // An error code, or a reply without exactly one item, returns the code unchanged and leaves
  // *cutoff untouched. This can be QX_RETURN_OK with nothing written.
  if (code > QX_RETURN_WARNING || got.count != 1 || got.items == nullptr) {
    FreeQXServerInfoList(&got, 0);
    return code;
  }
  const QXServerInfoStruct &item = got.items[0];
  // An item for another option or of another type is ignored in the same way.
  if (item.operation != kOptionTwoDigitYearCutoff || item.value.dataType != kTypeInteger) {
    FreeQXServerInfoList(&got, 0);
    return code;
  }
  int32_t value = item.value.value.integerValue;
  FreeQXServerInfoList(&got, 0);
  // The value is still stored in the profile when no cutoff pointer is given.
  if (cutoff != nullptr) *cutoff = value;
  // The call lock is taken before the connection-list lock and released after it.
  EnterCriticalSection(&session->callLock);
  EnterCriticalSection(&session->connectionListLock);
  QXServerProfile *profile = qxapi::FindServerProfile(session, control->server);
  // Only a profile whose cutoff is still -1 takes the value, so an existing cutoff is never
  // overwritten.
  if (profile != nullptr && profile->twoDigitYearCutoff == -1) profile->twoDigitYearCutoff = value;
  LeaveCriticalSection(&session->connectionListLock);
  LeaveCriticalSection(&session->callLock);
  // A warning from QXGetServerInfo stays in the status list, but the call still reports
  // QX_RETURN_OK.
  return QX_RETURN_OK;
}

QX_EXPORT int32_t QXGetCurrencyRatio(QXControlStruct *control, const char *ratioSet,
                                     const char *fromCode, const char *toCode,
                                     QXValueStruct *value, QXStatusList *status) {
  // The value is marked empty before any early return, so a failed or refused call leaves no stale
  // result.
  if (value != nullptr) value->dataType = 0;
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  if (value == nullptr)
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoOutput, ""));
  if (qxapi::RecordingOn(session)) RecordQXGetCurrencyRatio({ratioSet, fromCode, toCode});
  // A null set, or a code that is not three characters long, is not an error. The value stays
  // empty and the result comes from the status list.
  if (ratioSet != nullptr && IsCode(fromCode) && IsCode(toCode)) {
    bool noMemory = false;
    char *ratio = FindRatio(ratioSet, fromCode, toCode, &noMemory);
    if (noMemory) {
      int32_t code = static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, ""));
      // With recording on, the no-memory failure is written as an early result.
      return qxapi::RecordingOn(session) ? RecordEarlyResult(session, code, status) : code;
    }
    if (ratio != nullptr) {
      value->dataType = kTypeDecimal;
      value->value.text = ratio;
    }
  }
  int32_t code = FirstType(status);
  if (qxapi::RecordingOn(session))
    qxapi::WriteResultRecord(
        session, code, status,
        [](void *p) { qxapi::PrintResultsQXGetCurrencyRatio(static_cast<const QXValueStruct *>(p)); },
        value);
  return code;
}

}  // extern "C"
