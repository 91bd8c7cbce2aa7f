// Session variables and session configuration: one table row per variable,
// with its data type and the session member it stands for; and the
// server-log settings.
#include <cstring>

#include "qx/api/session_config.h"
#include "qx/qxfree.h"
#include "qx/utl/osprim.h"
#include "session/session_state.h"

namespace {

using S = QXSessionState;

constexpr int32_t kMsgUnknownConfiguration = 8948;
// At most 128 characters of a client identity are kept, and a longer text is cut to its first 128.
constexpr size_t kClientIdentityMax = 128;

// How a variable is kept in the session.
enum class Kind {
  Integer,   // int32_t member, data type 2
  Byte,      // one-byte member, data type 2, the low byte kept
  Flag,      // one-byte member, data type 2, only 0 or 1
  Unsigned,  // uint32_t member, data type 40
  Text,      // a text, data type 4
};

struct Variable {
  // The id callers pass in. Each id in kVariables occurs once, and FindVariable returns the first
  // match.
  int32_t id;
  Kind kind;
  // Used only when kind is Integer. The helper constructors leave the slots of the other kinds
  // null.
  int32_t S::*integer;
  // Used for the Byte and Flag kinds.
  uint8_t S::*byte;
  // Used for the Unsigned kind.
  uint32_t S::*number;
  const char *(*read)(const S *);  // texts: the current text (may be null)
  void (*write)(S *, const char *);  // texts: null when read only
};

constexpr Variable Int(int32_t id, int32_t S::*member) {
  return {id, Kind::Integer, member, nullptr, nullptr, nullptr, nullptr};
}
// Flag entries pass Kind::Flag here explicitly, because the default is Byte.
constexpr Variable Byte(int32_t id, uint8_t S::*member, Kind kind = Kind::Byte) {
  return {id, kind, nullptr, member, nullptr, nullptr, nullptr};
}
constexpr Variable Unsigned(int32_t id, uint32_t S::*member) {
  return {id, Kind::Unsigned, nullptr, nullptr, member, nullptr, nullptr};
}
constexpr Variable Text(int32_t id, const char *(*read)(const S *),
                        void (*write)(S *, const char *) = nullptr) {
  return {id, Kind::Text, nullptr, nullptr, nullptr, read, write};
}

// The client identity: the text sent as a client property with every call.
// Setting it also replaces the client address text; a null text empties the
// identity only, which is then loaded or made anew at the next call.
void WriteClientIdentity(S *session, const char *text) {
  // A null text clears only the identity. The client address text keeps its old value.
  if (text == nullptr) {
    session->clientId[0] = '\0';
    return;
  }
  size_t length = strnlen(text, kClientIdentityMax);
  std::memcpy(session->clientId, text, length);
  session->clientId[length] = '\0';
  std::memcpy(session->clientHost, text, length);
  session->clientHost[length] = '\0';
}

// Only id 1960 has a write function. Text ids 10, 11 and 1957 are read only, and setting them is
// refused.
const Variable kVariables[] = {
    Int(1, &S::responseChunkSize),
    Int(2, &S::normalTimeout),
    Int(3, &S::longTimeout),
    Int(4, &S::extraLongTimeout),
    Unsigned(5, &S::privateProgram),
    Byte(6, &S::keepSessionOnTermination),
    Int(7, &S::sessionVariable7),
    Int(8, &S::sessionVariable8),
    Byte(9, &S::sessionVariable9, Kind::Flag),
    Text(10, [](const S *s) -> const char * { return s->commandLog != nullptr ? s->commandLogName : nullptr; }),
    Text(11, [](const S *s) -> const char * { return s->resultLog != nullptr ? s->resultLogName : nullptr; }),
    Byte(1955, &S::firstContactRetry),
    Int(1956, &S::lastMatchCount),
    Text(1957, [](const S *s) -> const char * { return s->lastCreatedEntryId; }),
    Int(1958, &S::usePrivateProgram),
    Unsigned(1959, &S::storedValue),
    Text(1960, [](const S *s) -> const char * { return s->clientId; }, WriteClientIdentity),
    Byte(1961, &S::refuseRedirects, Kind::Flag),
};

const Variable *FindVariable(int32_t id) {
  for (const Variable &v : kVariables)
    if (v.id == id) return &v;
  return nullptr;
}

// The Integer, Byte and Flag kinds all map to the integer type, and the caller's value must use
// it.
QXDataType TypeOf(Kind kind) {
  switch (kind) {
    case Kind::Unsigned: return QX_DATA_TYPE_ULONG;
    case Kind::Text: return QX_DATA_TYPE_CHAR;
    default: return QX_DATA_TYPE_INTEGER;
  }
}

// The ids the configuration calls pass on.
bool Configurable(int32_t id, bool reading) {
  // Reading allows ids 1 to 11 and writing allows ids 1 to 9. For example, id 10 can be read
  // through configuration, but setting it is refused with kMsgUnknownConfiguration.
  return (id >= 1 && id <= (reading ? 11 : 9)) || id == QX_SESSION_VAR_CLIENT_IDENTITY;
}

// A new copy of `text` on the API heap.
char *CopyText(const char *text) {
  size_t length = std::strlen(text);
  auto *copy = static_cast<char *>(QXHeapAlloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// Holds the session's call lock for one scope, so every return path releases it.
class CallLock {
 public:
  explicit CallLock(S *session) : session_(session) { osmutexlock(&session_->callLock); }
  ~CallLock() { osmutexunlock(&session_->callLock); }
  CallLock(const CallLock &) = delete;
  CallLock &operator=(const CallLock &) = delete;

 private:
  S *session_;
};

}  // namespace

extern "C" {

QX_EXPORT int32_t QXSetSessionVariable(QXControlStruct *control, int32_t id,
                                       const QXValueStruct *value, QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  const Variable *v = FindVariable(id);
  // These refusals return QX_RETURN_ERROR without adding a status entry. A Flag set to 2 is
  // refused here.
  if (v == nullptr || value == nullptr || value->dataType != TypeOf(v->kind) ||
      (v->kind == Kind::Text && v->write == nullptr) ||
      (v->kind == Kind::Flag && value->value.integerValue != 0 && value->value.integerValue != 1))
    return QX_RETURN_ERROR;
  // The lock is taken only after validation, so refusals never wait on it.
  CallLock hold(session);
  switch (v->kind) {
    case Kind::Integer: session->*v->integer = value->value.integerValue; break;
    case Kind::Byte:
    case Kind::Flag:
      // A Byte keeps only the low byte, so 300 is stored as 44. A Flag only reaches this point
      // with 0 or 1.
      session->*v->byte = static_cast<uint8_t>(value->value.integerValue & 0xFF);
      break;
    case Kind::Unsigned: session->*v->number = value->value.unsignedValue; break;
    case Kind::Text: v->write(session, value->value.text); break;
  }
  return QX_RETURN_OK;
}

QX_EXPORT int32_t QXGetSessionVariable(QXControlStruct *control, int32_t id, QXValueStruct *value,
                                       QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  const Variable *v = FindVariable(id);
  // An unknown id is refused without a status entry, and the value is left untouched.
  if (v == nullptr) return QX_RETURN_ERROR;
  if (value == nullptr)
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, 155, ""));
  // Zeroing first means a text variable with no text returns QX_RETURN_OK with a null text.
  std::memset(value, 0, sizeof *value);
  value->dataType = TypeOf(v->kind);
  CallLock hold(session);
  switch (v->kind) {
    case Kind::Integer: value->value.integerValue = session->*v->integer; break;
    case Kind::Byte:
    case Kind::Flag: value->value.integerValue = session->*v->byte; break;
    case Kind::Unsigned: value->value.unsignedValue = session->*v->number; break;
    case Kind::Text: {
      // The log names change under the recording lock only.
      qxapi::RecordingHold recording(session);
      const char *text = v->read(session);
      if (text == nullptr) break;
      value->value.text = CopyText(text);
      if (value->value.text == nullptr)
        return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, ""));
      break;
    }
  }
  return QX_RETURN_OK;
}

QX_EXPORT int32_t QXSetSessionConfiguration(QXControlStruct *control, int32_t id,
                                            const QXValueStruct *value, QXStatusList *status) {
  // The lookup only confirms the session exists, and the result is then released. The variable
  // call that follows begins the session call again.
  if (qxapi::LookupForCall(control, status).get() == nullptr) return QX_RETURN_FATAL;
  if (Configurable(id, false)) return QXSetSessionVariable(control, id, value, status);
  // A null status list is checked only for ids that are not passed on.
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  return static_cast<int32_t>(
      AppendStatusNumber(status, QX_MSG_ERROR, kMsgUnknownConfiguration, static_cast<uint32_t>(id)));
}

QX_EXPORT int32_t QXGetSessionConfiguration(QXControlStruct *control, int32_t id,
                                            QXValueStruct *value, QXStatusList *status) {
  if (qxapi::LookupForCall(control, status).get() == nullptr) return QX_RETURN_FATAL;
  if (Configurable(id, true)) return QXGetSessionVariable(control, id, value, status);
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  return static_cast<int32_t>(
      AppendStatusNumber(status, QX_MSG_ERROR, kMsgUnknownConfiguration, static_cast<uint32_t>(id)));
}

QX_EXPORT int32_t QXSetLogging(QXControlStruct *control, uint32_t logKinds, uint32_t where,
                               FILE *file, QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  // The three settings are stored as given, unchecked, under the call lock.
  CallLock hold(session);
  session->serverLogKinds = logKinds;
  session->serverLogWhere = where;
  session->serverLogFile = file;
  return QX_RETURN_OK;
}

}  // extern "C"
