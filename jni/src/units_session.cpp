// Converter units of the session context, the status path and bulk results:
// QXServerUser, Proxy, AccessNameID, CriteriaFlags, StatusInfo,
// QXException, QXBulkException, BulkEntryReturn and EntryReturn.
#include <string.h>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;
namespace SU = row::QXServerUser;

// ---- QXServerUser -----------------------------------------------------------

namespace {

// This is the cached QXServerUser class on which every field and method id below is resolved.
const ClassCache &User() { return cache::QXServerUser; }

// A String field of the user copied into a bounded buffer; a null field
// leaves the buffer as it was.
void StringFieldInto(jobject user, int field, char *buffer, int size) {
  // A null field returns before any conversion, leaving the caller's buffer unchanged. Otherwise
  // jStringToChars copies at most size bytes.
  jstring s = static_cast<jstring>(GetObjectField(user, Fid(User(), field)));
  if (s == nullptr) return;
  jStringToChars(s, buffer, size);
  DeleteLocal(s);
}

void SetStringField(jobject user, int field, const char *text) {
  // A null user is skipped, so no Java string is created for it.
  if (user == nullptr) return;
  jstring s = CharToJString(text);
  SetObjectField(user, Fid(User(), field), s);
  DeleteLocal(s);
}

// The AccessNameID in `field` (user or password) into a buffer.
void AccessNameInto(jobject user, int field, char *buffer, int size) {
  // A null field leaves the buffer unchanged. Otherwise JAccessNameID::toString empties the buffer
  // first and then copies the name.
  jobject name = GetObjectField(user, Fid(User(), field));
  if (name == nullptr) return;
  JAccessNameID::toString(name, buffer, size);
  DeleteLocal(name);
}

void SetAccessName(jobject user, int field, const char *text) {
  jobject name = GetObjectField(user, Fid(User(), field));
  if (name == nullptr) return;  // no object is created
  // The existing AccessNameID is updated through its setValue method. Both the string and the
  // fetched name reference are released afterwards.
  jstring s = CharToJString(text);
  CallVoid(name, Mid(cache::AccessNameID, row::AccessNameID::setValue), s);
  DeleteLocal(s);
  DeleteLocal(name);
}

// Each entry pairs the getter and setter ids for one MultipleKind, and the table is indexed by
// that kind's value. Its order must therefore follow MultipleKind.
struct SupportRows {
  int getter, setter;
};
const SupportRows kSupport[] = {
    {SU::isGetMultipleFieldSupported, SU::setIsGetMultipleFieldSupported},
    {SU::isGetMultipleActlinkSupported, SU::setIsGetMultipleActlinkSupported},
    {SU::isGetMultipleContainersSupported, SU::setIsGetMultipleContainersSupported},
    {SU::isGetMultipleEscalationsSupported, SU::setIsGetMultipleEscalationsSupported},
    {SU::isGetMultipleFiltersSupported, SU::setIsGetMultipleFiltersSupported},
    {SU::isGetMultipleCharMenusSupported, SU::setIsGetMultipleCharMenusSupported},
    {SU::isGetMultipleVuisSupported, SU::setIsGetMultipleVuisSupported},
};

}  // namespace

int32_t JQXServerUser::getCacheId(jobject user) {
  // The cache id is read from a long field and narrowed to 32 bits, while its setter takes 64
  // bits.
  return static_cast<int32_t>(GetLongField(user, Fid(User(), SU::m_cacheId)));
}
void JQXServerUser::setCacheId(jobject user, int64_t cacheId) {
  CallVoid(user, Mid(User(), SU::setCacheId), static_cast<jlong>(cacheId));
}
int32_t JQXServerUser::getOperationTime(jobject user) {
  jobject t = GetObjectField(user, Fid(User(), SU::m_operationTime));
  // The operation time lives as a Timestamp object and is returned as seconds.
  int32_t seconds = TimestampSeconds(t);
  DeleteLocal(t);
  return seconds;
}
void JQXServerUser::setOperationTime(jobject user, jobject timestamp) {
  SetObjectField(user, Fid(User(), SU::m_operationTime), timestamp);
}
void JQXServerUser::setOperationTime(jobject user, int32_t seconds) {
  if (user == nullptr) return;
  // A Timestamp is built from the seconds, stored through the object overload, and its local
  // reference released.
  jobject t = JTimestamp::NewObject(seconds);
  setOperationTime(user, t);
  DeleteLocal(t);
}
// The bounds passed to the copy are fixed at 255 for the user, 31 for the password and 2048 for
// the authentication. The caller's buffer must be at least that large.
void JQXServerUser::getUser(jobject user, char *buffer) { AccessNameInto(user, SU::m_user, buffer, 255); }
void JQXServerUser::getPassword(jobject user, char *buffer) { AccessNameInto(user, SU::m_password, buffer, 31); }
void JQXServerUser::getAuthentication(jobject user, char *buffer) {
  StringFieldInto(user, SU::m_authentication, buffer, 2048);
}
void JQXServerUser::getLocale(jobject user, char *b, int n) { StringFieldInto(user, SU::m_locale, b, n); }
void JQXServerUser::getCharset(jobject user, char *b, int n) { StringFieldInto(user, SU::m_charset, b, n); }
void JQXServerUser::getTimeZone(jobject user, char *b, int n) { StringFieldInto(user, SU::m_timeZone, b, n); }
void JQXServerUser::getCustomDateFormat(jobject user, char *b, int n) {
  StringFieldInto(user, SU::m_customDateFormat, b, n);
}
void JQXServerUser::getCustomTimeFormat(jobject user, char *b, int n) {
  StringFieldInto(user, SU::m_customTimeFormat, b, n);
}
void JQXServerUser::getServer(jobject user, char *b, int n) { StringFieldInto(user, SU::m_server, b, n); }
void JQXServerUser::setUser(jobject user, const char *t) { SetAccessName(user, SU::m_user, t); }
void JQXServerUser::setPassword(jobject user, const char *t) { SetAccessName(user, SU::m_password, t); }
void JQXServerUser::setAuthentication(jobject user, const char *t) { SetStringField(user, SU::m_authentication, t); }
void JQXServerUser::setLocale(jobject user, const char *t) { SetStringField(user, SU::m_locale, t); }
void JQXServerUser::setTimeZone(jobject user, const char *t) { SetStringField(user, SU::m_timeZone, t); }
void JQXServerUser::setCustomDateFormat(jobject user, const char *t) {
  SetStringField(user, SU::m_customDateFormat, t);
}
void JQXServerUser::setCustomTimeFormat(jobject user, const char *t) {
  SetStringField(user, SU::m_customTimeFormat, t);
}
void JQXServerUser::setServer(jobject user, const char *t) { SetStringField(user, SU::m_server, t); }
void JQXServerUser::setLastStatus(jobject user, jobjectArray status) {
  CallVoid(user, Mid(User(), SU::setLastStatus), status);
}
void JQXServerUser::setFlag(jobject user, int which, bool value) {
  static const int kFields[] = {SU::m_adminFlag, SU::m_subAdminFlag, SU::m_customFlag};
  // which selects admin (0), sub-admin (1) or custom (2); any other value is ignored.
  if (which >= 0 && which < 3) SetBooleanField(user, Fid(User(), kFields[which]), value);
}
jstring JQXServerUser::getVersionString(jobject user) {
  // The returned string is a local reference that the caller must delete.
  return static_cast<jstring>(CallObject(user, Mid(User(), SU::getVersionString)));
}
void JQXServerUser::setVersionString(jobject user, const char *text) {
  SetStringField(user, SU::m_versionString, text);
}
int JQXServerUser::getGetMultipleSupported(jobject user, MultipleKind kind) {
  // kind indexes kSupport directly to pick the getter.
  return CallInt(user, Mid(User(), kSupport[static_cast<int>(kind)].getter));
}
void JQXServerUser::setGetMultipleSupported(jobject user, MultipleKind kind, int value) {
  CallVoid(user, Mid(User(), kSupport[static_cast<int>(kind)].setter), static_cast<jint>(value));
}

// ---- Proxy --------------------------------------------------------------------

int32_t JProxy::getSessionId(jobject proxy) {
  // The session id is read through a long getter and narrowed to 32 bits.
  return static_cast<int32_t>(CallLong(proxy, Mid(cache::Proxy, row::Proxy::getSessionId)));
}
void JProxy::setSessionId(jobject proxy, int32_t sessionId) {
  CallVoid(proxy, Mid(cache::Proxy, row::Proxy::setSessionId), static_cast<jlong>(sessionId));
}

// ---- AccessNameID -------------------------------------------------------------

jobject JAccessNameID::NewObject(const char *text) {
  // Null text gives a null object rather than an empty name.
  if (text == nullptr) return nullptr;
  jstring s = CharToJString(text);
  jobject name = Construct(cache::AccessNameID, row::AccessNameID::init_3, s);
  DeleteLocal(s);
  return name;
}

void JAccessNameID::toString(jobject object, char *buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  // The buffer is emptied first, so a null string from toString leaves an empty name.
  buffer[0] = '\0';
  jstring s = static_cast<jstring>(CallObject(object, Mid(cache::AccessNameID, row::AccessNameID::toString)));
  if (s == nullptr) return;
  jStringToChars(s, buffer, size);
  DeleteLocal(s);
}

// ---- CriteriaFlags ------------------------------------------------------------

void JCriteriaFlags::getParameters(jobject object, unsigned char **bytes, int *size) {
  // The outputs are reset first, so a null or empty array gives a null pointer and size 0.
  if (bytes != nullptr) *bytes = nullptr;
  if (size != nullptr) *size = 0;
  jbooleanArray flags = static_cast<jbooleanArray>(
      CallObject(object, Mid(cache::CriteriaFlags, row::CriteriaFlags::getParameters)));
  int length = ArrayLength(flags);
  if (length > 0 && bytes != nullptr) {
    *bytes = static_cast<unsigned char *>(QXHeapCalloc(static_cast<size_t>(length), 1));
    if (*bytes != nullptr) {
      GetJNIEnv()->GetBooleanArrayRegion(flags, 0, length, *bytes);
      for (int i = 0; i < length; ++i) (*bytes)[i] = (*bytes)[i] ? 1 : 0;
      if (size != nullptr) *size = length;
    }
  }
  DeleteLocal(flags);
}

// ---- StatusInfo and the exceptions -------------------------------------------

jobject JStatusInfo::NewObject(int messageType, int32_t messageNum, const char *messageText,
                               const char *appendedText) {
  // If the constructor id cannot be resolved, this prints a message to stdout and the object is
  // still attempted.
  if (Mid(cache::StatusInfo, row::StatusInfo::init_2) == nullptr) printf(" null constrcutor");
  jstring text = CharToJString(messageText);
  jstring appended = CharToJString(appendedText);
  jobject status = Construct(cache::StatusInfo, row::StatusInfo::init_2, static_cast<jint>(messageType),
                             static_cast<jlong>(messageNum), text, appended);
  DeleteLocal(text);
  DeleteLocal(appended);
  return status;
}

jobjectArray JStatusInfo::NewObjects(const QXStatusList *status) {
  // A null status list counts as zero items, so the lambda never reads through it.
  int count = status != nullptr ? static_cast<int>(status->numItems) : 0;
  return BuildArray(cache::StatusInfo, count, 3, OnMissing::Stop, [&](int i) {
    const QXStatusStruct &s = status->statusList[i];
    return NewObject(static_cast<int>(s.messageType), s.messageNum, s.messageText, s.appendedText);
  });
}

jobject NewQXException(jobjectArray status) {
  jobject exception = Construct(cache::QXException, row::QXException::init);
  // The status is attached only when both the exception and the array exist.
  if (exception != nullptr && status != nullptr)
    CallVoid(exception, Mid(cache::QXException, row::QXException::setLastStatus), status);
  return exception;
}

jobject JQXException::NewObject(const QXStatusList *status) {
  jobjectArray array = JStatusInfo::NewObjects(status);
  jobject exception = NewQXException(array);
  // The exception holds the array, so the local reference is released.
  DeleteLocal(array);
  return exception;
}

// ---- bulk results ----------------------------------------------------------------

jobjectArray JBulkEntryReturn::NewObjects(const QXBulkEntryReturnList *results) {
  // A null or empty result list gives a null array. made counts the elements that were actually
  // built.
  if (results == nullptr || results->count == 0) return nullptr;
  int count = static_cast<int>(results->count), made = 0;
  jobjectArray array = BuildArray(cache::BulkEntryReturn, count, 4, OnMissing::Stop, [&](int i) {
    const QXBulkEntryReturn &r = results->items[i];
    jobject item = nullptr;
    // Call types 1 and 4 give an EntryReturn with an entry id and a status array. Types 2 and 3
    // give a BulkEntryReturn with a status array only. Any other type gives no object.
    if (r.callType == 1 || r.callType == 4) {
      // The fixed-size entry id is copied into a buffer one byte longer, so it ends in a NUL.
      char id[sizeof(QXEntryId) + 1] = {};
      memcpy(id, r.u.entryIdReturn.entryId, sizeof(QXEntryId));
      jobject entryId = NewEntryID(id);
      jobjectArray status = JStatusInfo::NewObjects(&r.u.entryIdReturn.callStatus);
      item = Construct(cache::EntryReturn, row::EntryReturn::init_2, static_cast<jint>(r.callType), entryId, status);
    } else if (r.callType == 2 || r.callType == 3) {
      jobjectArray status = JStatusInfo::NewObjects(&r.u.callStatus);
      item = Construct(cache::BulkEntryReturn, row::BulkEntryReturn::init_2, static_cast<jint>(r.callType), status);
    }
    made += item != nullptr;
    return item;
  });
  // One call that gives no object makes the whole array null.
  if (made == count) return array;
  DeleteLocal(array);
  return nullptr;
}

jobject NewBulkException(jobjectArray status, const QXBulkEntryReturnList *results) {
  // returns is null when any result could not be converted, and the exception is then built with a
  // null return array.
  jobjectArray returns = JBulkEntryReturn::NewObjects(results);
  jobject exception = Construct(cache::QXBulkException, row::QXBulkException::init_2, status, returns);
  DeleteLocal(returns);
  return exception;
}
