// The administration natives of Proxy: users, groups and roles, definition
// export and import, an active link's SQL and process, alerts, the local
// encoders and decoders, localized values, external candidates, the form
// list with aliases and the service account's protected values.
//
// Every native that calls the API runs through Run: one control record and
// status list, one call, the result built by the native's own step, then the
// write-back and the report (which throws for codes 2 and above). A native's
// row is the lambda it hands to Run; the encoders and decoders are rows of
// codec_natives.def.
#include <openssl/crypto.h>
#include <stdlib.h>
#include <string.h>

#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "native_call.h"
#include "qx/api/alerts.h"
#include "qx/api/codecs.h"
#include "qx/api/definition_transfer.h"
#include "qx/api/forms.h"
#include "qx/api/server_calls.h"
#include "qx/api/server_maintenance.h"
#include "qx/api/session_config.h"
#include "qx/api/users.h"
#include "qx/api/workflow.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "struct_units.h"
#include "units.h"

using namespace qxjni;

namespace {

// Runs one API call in the common shape: `body` makes the call, sets the
// result and returns the API's code. Arguments converted before with a
// qualifier too deep to convert refuse the call.
template <typename Result, typename Body>
Result Run(jobject proxy, jobject user, Body body) {
  Call call(proxy, user);
  Result result{};
  int32_t rc = RefuseTooDeepQualifier(&call.status) ? 2 : body(&call.control, &call.status, result);
  Finish(user, call, rc);
  return result;
}

// Owns a heap text copied from a Java String (none for null).
struct HeapText {
  char *text = nullptr;
  explicit HeapText(jstring s) {
    if (s != nullptr) jStringToChars(s, &text);
  }
  ~HeapText() { QXHeapFree(text); }
  HeapText(const HeapText &) = delete;
  HeapText &operator=(const HeapText &) = delete;
};

// A 255-byte name (NameID, AccessNameID) read into a buffer; empty for null.
struct NameText {
  QXName text = "";
  NameText(jobject name, bool access) {
    if (name == nullptr) return;
    if (access) JAccessNameID::toString(name, text, static_cast<int>(sizeof text));
    else NameOf(name, text, static_cast<int>(sizeof text));
  }
};

// A password (31 bytes) read from an AccessNameID, wiped when done.
struct PasswordText {
  char text[31] = "";
  explicit PasswordText(jobject name) {
    if (name != nullptr) JAccessNameID::toString(name, text, static_cast<int>(sizeof text));
  }
  ~PasswordText() { OPENSSL_cleanse(text, sizeof text); }
  PasswordText(const PasswordText &) = delete;
  PasswordText &operator=(const PasswordText &) = delete;
};

// The keyword and parameter lists of an active link's SQL and process: null
// arrays give empty lists.
struct ActiveLinkArguments {
  QXFieldValueList keywords{0, nullptr};
  QXFieldValueList parameters{0, nullptr};
  ActiveLinkArguments(jobjectArray k, jobjectArray p) {
    GetFieldValues(k, keywords);
    GetFieldValues(p, parameters);
  }
  ~ActiveLinkArguments() {
    FreeQXFieldValueList(&keywords, 0);
    FreeQXFieldValueList(&parameters, 0);
  }
  ActiveLinkArguments(const ActiveLinkArguments &) = delete;
  ActiveLinkArguments &operator=(const ActiveLinkArguments &) = delete;
};

// The SQL result of rows read with a code below 2; the total is set when it
// was asked for and is not 0.
jobject SQLResultOf(int32_t rc, const QXValueListList *rows, bool counted, uint32_t matches) {
  if (rc >= 2) return nullptr;
  jobject result = NewSQLResult(rows);
  if (result != nullptr && counted && matches != 0) SetSQLResultTotal(result, static_cast<int32_t>(matches));
  return result;
}

// ---- encoders and decoders --------------------------------------------------------------

void ReadQualifier(jobject object, QXQualifierStruct *qualifier) { JQualifierInfo::GetQXStruct(object, qualifier); }
void ReadStatusHistory(jobjectArray array, QXStatusHistoryList *list) { GetStatusHistoryList(array, *list); }
void ReadDiary(jobjectArray array, QXDiaryList *list) { GetDiaryList(array, *list); }

// An encoder: the Java argument as a heap record (none for null), its text
// as a String when the code is below 2. The record is freed with itself.
template <typename Record, typename Java, typename Read, typename Encoder>
jstring EncodeRecord(jobject proxy, jobject user, Java argument, Read read, Encoder encode,
               void (*release)(Record *, QXBoolean)) {
  Record *record = nullptr;
  if (argument != nullptr) {
    record = static_cast<Record *>(QXHeapCalloc(1, sizeof(Record)));
    if (record != nullptr) read(argument, record);
  }
  jstring result = Run<jstring>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jstring &out) {
    char *text = nullptr;
    int32_t rc = encode(c, record, &text, s);
    if (rc < 2) out = CharToJString(text);
    QXHeapFree(text);
    return rc;
  });
  if (record != nullptr) release(record, 1);
  return result;
}

// A decoder: the text copied to the heap (none for null), the record as a
// Java object when the code is below 2.
template <typename Record, typename Result, typename Decode, typename Build>
Result DecodeText(jobject proxy, jobject user, jstring text, Decode decode, Build build,
                  void (*release)(Record *, QXBoolean)) {
  HeapText copy(text);
  Record record{};
  Result result = Run<Result>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, Result &out) {
    int32_t rc = decode(c, copy.text, &record, s);
    if (rc < 2) out = static_cast<Result>(build(&record));
    return rc;
  });
  release(&record, 0);
  return result;
}

// ---- localized values -----------------------------------------------------------------

// The criteria of a localized-value native: position 0 the value, 1 the
// time stamp. None when the flags cannot be read.
struct LocalizedAsked {
  unsigned char *flags = nullptr;
  int count = 0;
  explicit LocalizedAsked(jobject criteria) {
    if (criteria != nullptr) JCriteriaFlags::getParameters(criteria, &flags, &count);
  }
  ~LocalizedAsked() { QXHeapFree(flags); }
  LocalizedAsked(const LocalizedAsked &) = delete;
  LocalizedAsked &operator=(const LocalizedAsked &) = delete;
  bool readable() const { return flags != nullptr; }
  bool value() const { return count > 0 && flags[0] == 1; }
  bool timestamp() const { return count > 1 && flags[1] == 1; }
};

// ---- the service account ---------------------------------------------------------------

// The environment variable naming the one account whose protected values
// the bridge turns back into plain text. Unset or empty: no account is.
constexpr const char *kServiceAccountVariable = "QXJNISERVICEACCOUNT";
constexpr size_t kServiceAccountChars = 26;
constexpr size_t kScrambledChars = 30;
constexpr size_t kEncipheredChars = 120;

// The plain text of a protected value, or empty: 30 bytes are a scrambled
// text, others (at most 120 bytes used) base64 of the enciphered form under
// key block 1, the block with which the API library enciphers passwords.
void RevealProtectedText(const char *value, char *plain, size_t size) {
  plain[0] = '\0';
  size_t length = strlen(value);
  if (length == 0) return;
  char work[kEncipheredChars + 1] = "";
  size_t used = length < kEncipheredChars ? length : kEncipheredChars;
  memcpy(work, value, used);
  if (length == kScrambledChars) {
    const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
    if (keys != nullptr) qx::crypto::UnscrambleText(keys->scramblerKey1, work);
    else work[0] = '\0';
  } else {
    uint8_t block[qx::crypto::kKeyBlockSize];
    if (qx::crypto::GetKeyBlock(1, block)) {
      qx::crypto::TextKey key{qx::crypto::kKeyBlockSize, block};
      if (qx::crypto::DecryptTextFromBase64(&key, work) != 0) work[0] = '\0';
    } else {
      work[0] = '\0';
    }
    OPENSSL_cleanse(block, sizeof block);
  }
  memset(plain, 0, size);
  memcpy(plain, work, strnlen(work, size - 1));
  OPENSSL_cleanse(work, sizeof work);
}

}  // namespace

// ---- users, groups, roles ----------------------------------------------------------------

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListUser(JNIEnv *, jobject proxy, jobject user,
                                                                            jint listType, jobject changedSince) {
  QXTimestamp since = changedSince != nullptr ? TimestampSeconds(changedSince) : 0;
  return Run<jobjectArray>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobjectArray &out) {
    QXUserInfoList list{0, nullptr};
    int32_t rc = QXGetListUser(c, static_cast<uint32_t>(listType), since, &list, s);
    out = NewUserInfos(&list);  // whatever the code: empty after a failure
    FreeQXUserInfoList(&list, 0);
    return rc;
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListGroup(JNIEnv *, jobject proxy, jobject user,
                                                                             jobject userName, jobject password) {
  NameText name(userName, true);
  PasswordText secret(password);
  return Run<jobjectArray>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobjectArray &out) {
    QXGroupInfoList list{0, nullptr};
    int32_t rc = QXGetListGroup(c, name.text, secret.text, &list, s);
    if (rc < 2) out = NewGroupInfos(&list);
    FreeQXGroupInfoList(&list, 0);
    return rc;
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListRole(JNIEnv *, jobject proxy, jobject user,
                                                                            jobject application, jobject userName,
                                                                            jobject password) {
  NameText app(application, false), name(userName, true);
  PasswordText secret(password);
  return Run<jobjectArray>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobjectArray &out) {
    QXRoleInfoList list{0, nullptr};
    int32_t rc = QXGetListRole(c, app.text, name.text, secret.text, &list, s);
    if (rc < 2) out = NewRoleInfos(&list);
    FreeQXRoleInfoList(&list, 0);
    return rc;
  });
}

// ---- export and import ----------------------------------------------------------------------

JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXExport(JNIEnv *, jobject proxy, jobject user,
                                                                   jobjectArray items, jobject displayTag,
                                                                   jint vuiType, jobject lock) {
  QXStructItemList list{0, nullptr};
  GetStructItemList(items, list);
  NameText tag(displayTag, false);
  QXWorkflowLockStruct workflowLock{};
  GetWorkflowLock(lock, &workflowLock);
  jstring result = Run<jstring>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jstring &out) {
    char *text = nullptr;
    int32_t rc = QXExport(c, &list, tag.text, static_cast<uint32_t>(vuiType), &workflowLock, &text, s);
    if (text != nullptr) out = CharToJString(text);  // whatever the code
    QXHeapFree(text);
    return rc;
  });
  FreeQXStructItemList(&list, 0);
  return result;
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXImport(JNIEnv *, jobject proxy, jobject user,
                                                               jobjectArray items, jint option, jstring definitions) {
  QXStructItemList list{0, nullptr};
  GetStructItemList(items, list);
  HeapText text(definitions);
  Run<int>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, int &) {
    return QXImport(c, &list, text.text, static_cast<uint32_t>(option), s);
  });
  FreeQXStructItemList(&list, 0);
}

// ---- an active link's SQL and process --------------------------------------------------------

JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListSQLForActiveLink(
    JNIEnv *, jobject proxy, jobject user, jobject activeLink, jint actionIndex, jint actionType, jobject time,
    jobjectArray keywords, jobjectArray parameters, jint maxRows, jint countWanted) {
  NameText name(activeLink, false);
  ActiveLinkArguments arguments(keywords, parameters);
  QXTimestamp at = time != nullptr ? TimestampSeconds(time) : 0;
  bool counted = countWanted == 1;
  return Run<jobject>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobject &out) {
    QXValueListList rows{0, nullptr};
    uint32_t matches = 0;
    int32_t rc = QXGetListSQLForActiveLink(c, name.text, static_cast<uint32_t>(actionIndex), actionType, at,
                                           &arguments.keywords, &arguments.parameters, static_cast<uint32_t>(maxRows),
                                           &rows, counted ? &matches : nullptr, nullptr, s);
    out = SQLResultOf(rc, &rows, counted, matches);
    FreeQXValueListList(&rows, 0);
    return rc;
  });
}

// The status and output are asked for, and returned, only when `wait` is
// 1; the output is freed whatever the code.
JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXExecuteProcessForActiveLink(
    JNIEnv *, jobject proxy, jobject user, jobject activeLink, jint actionIndex, jint actionType, jobject field,
    jobject time, jobjectArray keywords, jobjectArray parameters, jint wait) {
  NameText name(activeLink, false);
  ActiveLinkArguments arguments(keywords, parameters);
  QXTimestamp at = time != nullptr ? TimestampSeconds(time) : 0;
  QXInternalId id = InternalIdOf(field);
  bool waiting = wait == 1;
  return Run<jobject>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobject &out) {
    int32_t status = 0;
    char *output = nullptr;
    int32_t rc = QXExecuteProcessForActiveLink(c, name.text, static_cast<uint32_t>(actionIndex), actionType, id, at,
                                               &arguments.keywords, &arguments.parameters,
                                               waiting ? &status : nullptr, waiting ? &output : nullptr, nullptr, s);
    if (rc < 2 && waiting) out = NewProcessResult(status, output);
    QXHeapFree(output);
    return rc;
  });
}

// ---- alerts -----------------------------------------------------------------------------------

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXRegisterForAlerts(JNIEnv *, jobject proxy, jobject user,
                                                                          jint clientPort, jint flags) {
  Run<int>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, int &) {
    return QXRegisterForAlerts(c, static_cast<uint32_t>(clientPort), static_cast<uint32_t>(flags), s);
  });
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDeregisterForAlerts(JNIEnv *, jobject proxy, jobject user,
                                                                            jint clientPort) {
  Run<int>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, int &) {
    return QXDeregisterForAlerts(c, static_cast<uint32_t>(clientPort), s);
  });
}

JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXCreateAlertEvent(JNIEnv *, jobject proxy, jobject user,
                                                                            jobject userName, jstring alertText,
                                                                            jint priority, jobject sourceTag,
                                                                            jobject server, jobject form,
                                                                            jstring objectId) {
  NameText name(userName, true), tag(sourceTag, false), formName(form, false);
  char serverName[65] = "";
  NameOf(server, serverName, static_cast<int>(sizeof serverName));
  HeapText text(alertText), object(objectId);
  return Run<jobject>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobject &out) {
    char entryId[sizeof(QXEntryId) + 1] = "";
    int32_t rc = QXCreateAlertEvent(c, name.text, text.text, priority, tag.text, serverName, formName.text,
                                    object.text, entryId, s);
    if (rc < 2) out = NewEntryID(entryId);
    return rc;
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListAlertUser(JNIEnv *, jobject proxy,
                                                                                 jobject user) {
  return Run<jobjectArray>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobjectArray &out) {
    QXAccessNameList users{0, nullptr};
    int32_t rc = QXGetListAlertUser(c, &users, s);
    // Whatever the code: empty after a failure.
    out = BuildArray(cache::AccessNameID, static_cast<int>(users.count), 1, OnMissing::Stop, [&](int i) {
      char name[sizeof(QXName) + 1] = "";
      memcpy(name, users.items[i], sizeof(QXName));
      return JAccessNameID::NewObject(name);
    });
    FreeQXAccessNameList(&users, 0);
    return rc;
  });
}

JNIEXPORT jint JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetAlertCount(JNIEnv *, jobject proxy, jobject user,
                                                                      jobject qualifier) {
  QXQualifierStruct *record = nullptr;
  if (qualifier != nullptr) {
    record = static_cast<QXQualifierStruct *>(QXHeapCalloc(1, sizeof(QXQualifierStruct)));
    if (record != nullptr) JQualifierInfo::GetQXStruct(qualifier, record);
  }
  jint count = Run<jint>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jint &out) {
    uint32_t n = 0;
    int32_t rc = QXGetAlertCount(c, record, &n, s);
    out = rc < 2 ? static_cast<jint>(n) : 0;
    return rc;
  });
  if (record != nullptr) FreeQXQualifierStruct(record, 1);
  return count;
}

// ---- encoders and decoders ------------------------------------------------------------------

#define QX_CODEC_NATIVE(Name, Record, JavaType, read, build)                                              \
  JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXEncode##Name(JNIEnv *, jobject proxy,       \
                                                                           jobject user, JavaType value) { \
    return EncodeRecord<QX##Record>(                                                                      \
        proxy, user, value, [](JavaType v, QX##Record *r) { read(v, r); },                                \
        [](QXControlStruct *c, QX##Record *r, char **t, QXStatusList *s) { return QXEncode##Name(c, r, t, s); }, \
        FreeQX##Record);                                                                                  \
  }                                                                                                       \
  JNIEXPORT JavaType JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDecode##Name(JNIEnv *, jobject proxy,     \
                                                                            jobject user, jstring text) { \
    return DecodeText<QX##Record, JavaType>(                                                              \
        proxy, user, text,                                                                                \
        [](QXControlStruct *c, const char *t, QX##Record *r, QXStatusList *s) {                           \
          return QXDecode##Name(c, t, r, s);                                                              \
        },                                                                                                \
        [](const QX##Record *r) { return build(r); }, FreeQX##Record);                                    \
  }
#include "codec_natives.def"
#undef QX_CODEC_NATIVE

// ---- localized values -------------------------------------------------------------------------

// Unreadable criteria return null at once: no call, no write-back, no
// status. Values are built when the code is below 2 and a part is wanted.
JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetLocalizedValue(JNIEnv *, jobject proxy,
                                                                             jobject user, jobject criteria,
                                                                             jobject request) {
  LocalizedAsked asked(criteria);
  if (!asked.readable()) return nullptr;
  QXLocalizedRequestStruct one{};
  GetLocalizedRequest(request, &one);
  return Run<jobject>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobject &out) {
    QXValueStruct value{};
    QXTimestamp time = 0;
    int32_t rc = QXGetLocalizedValue(c, &one, asked.value() ? &value : nullptr,
                                     asked.timestamp() ? &time : nullptr, s);
    if (rc < 2 && (asked.value() || asked.timestamp()))
      out = NewLocalizedValueInfo(asked.value() ? &value : nullptr, asked.timestamp() ? &time : nullptr);
    FreeQXValueStruct(&value, 0);
    return rc;
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetMultipleLocalizedValues(
    JNIEnv *, jobject proxy, jobject user, jobject criteria, jobjectArray requests) {
  LocalizedAsked asked(criteria);
  if (!asked.readable()) return nullptr;
  QXLocalizedRequestList list{0, nullptr};
  GetLocalizedRequestList(requests, list);
  jobjectArray result = Run<jobjectArray>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobjectArray &out) {
    QXValueList values{0, nullptr};
    QXTimestampList times{0, nullptr};
    int32_t rc = QXGetMultipleLocalizedValues(c, &list, asked.value() ? &values : nullptr,
                                              asked.timestamp() ? &times : nullptr, s);
    if (rc < 2 && (asked.value() || asked.timestamp()))
      out = NewLocalizedValueInfos(asked.value() ? &values : nullptr, asked.timestamp() ? &times : nullptr);
    FreeQXValueList(&values, 0);
    FreeQXTimestampList(&times, 0);
    return rc;
  });
  FreeQXLocalizedRequestList(&list, 0);
  return result;
}

// ---- external candidates and the form list with aliases --------------------------------------

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListExtSchemaCandidates(JNIEnv *, jobject proxy,
                                                                                           jobject user,
                                                                                           jint formType) {
  return Run<jobjectArray>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobjectArray &out) {
    QXCompoundSchemaList schemas{0, nullptr};
    int32_t rc = QXGetListExtSchemaCandidates(c, static_cast<uint32_t>(formType), &schemas, s);
    if (rc < 2) out = NewCompoundSchemaObjects(&schemas);
    FreeQXCompoundSchemaList(&schemas, 0);
    return rc;
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetMultipleExtFieldCandidates(JNIEnv *,
                                                                                              jobject proxy,
                                                                                              jobject user,
                                                                                              jobject form) {
  QXCompoundSchema schema{};
  GetCompoundSchema(form, &schema);
  jobjectArray result = Run<jobjectArray>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobjectArray &out) {
    QXFieldMappingList mappings{0, nullptr};
    QXFieldLimitList limits{0, nullptr};
    QXUnsignedIntList types{0, nullptr};
    int32_t rc = QXGetMultipleExtFieldCandidates(c, &schema, &mappings, &limits, &types, s);
    if (rc < 2 && mappings.count > 0) out = NewExtFieldCandidates(&mappings, &limits, &types);
    FreeQXFieldMappingList(&mappings, 0);
    FreeQXFieldLimitList(&limits, 0);
    FreeQXUnsignedIntList(&types, 0);
    return rc;
  });
  FreeQXCompoundSchema(&schema, 0);
  return result;
}

// Forms with their aliases in the view the criteria name; null when none.
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListSchemaWithAlias(JNIEnv *, jobject proxy,
                                                                                       jobject user,
                                                                                       jobject criteria) {
  ListRequest request;
  GetListCriteria(criteria, request);
  return Run<jobjectArray>(proxy, user, [&](QXControlStruct *c, QXStatusList *s, jobjectArray &out) {
    QXNameList names{0, nullptr}, aliases{0, nullptr};
    QXInternalIdList ids = request.fieldIds;
    int32_t rc = QXGetListSchemaWithAlias(c, request.changedSince, request.formType,
                                          request.form[0] != '\0' ? request.form : nullptr, &ids,
                                          request.viewLabel[0] != '\0' ? request.viewLabel : nullptr, nullptr,
                                          &names, &aliases, s);
    if (rc < 2 && names.count > 0) out = NewSchemaAliasInfos(&names, &aliases);
    FreeQXNameList(&names, 0);
    FreeQXNameList(&aliases, 0);
    return rc;
  });
}

// ---- the service account's protected values ------------------------------------------------

// Turns a protected value back into plain text for the configured service
// account alone, when the server confirms it as an administrator; any
// other caller gets an empty String. The status is stored, never thrown.
JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetApplicationRequestedInfo(JNIEnv *env, jobject proxy,
                                                                                        jobject user,
                                                                                        jstring value) {
  if (value == nullptr) return env->NewStringUTF("");
  char plain[kEncipheredChars + 1] = "";
  {
    Call call(proxy, user);
    const char *account = getenv(kServiceAccountVariable);
    bool named = account != nullptr && account[0] != '\0' && strlen(account) <= kServiceAccountChars &&
                 strcmp(call.control.user, account) == 0;
    QXBoolean admin = 0;
    if (named && QXVerifyUser(&call.control, &admin, nullptr, nullptr, &call.status) < 2 && admin != 0) {
      const char *text = env->GetStringUTFChars(value, nullptr);
      if (text != nullptr) {
        RevealProtectedText(text, plain, sizeof plain);
        env->ReleaseStringUTFChars(value, text);
      }
    }
    UpdateContextInfo(user, &call.control);
    UpdateLastStatus(user, &call.status, 0);
  }
  jstring result = env->NewStringUTF(plain);
  OPENSSL_cleanse(plain, sizeof plain);
  return result;
}
