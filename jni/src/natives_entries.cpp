// Natives of Proxy that create, read, change, merge and delete single
// entries, read several entries by id, fetch an attachment, and bracket bulk
// entry transactions. Each converts its arguments, makes one API call,
// converts the results when the call did not fail, and ends with the
// write-back and the report, so that a thrown exception is its last JNI
// action.
#include <stdio.h>
#include <string.h>

#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "list_query.h"
#include "native_call.h"
#include "qx/api/bulk.h"
#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;

namespace qxjni {

// Zeroes the qualifier first because the destructor frees it in every case, including when the
// criteria is null and no tree is read. With null criteria only the form and the field list are
// filled here.
ListQuery::ListQuery(jobject criteria, jobject fieldCriteria) {
  memset(&qualifier, 0, sizeof qualifier);
  ListCriteriaForm(criteria, form);
  if (criteria != nullptr) {
    const ClassCache &c = cache::EntryListCriteria;
    jobject q = GetObjectField(criteria, Fid(c, row::EntryListCriteria::_qualifier));
    // hasQualifier is true only when the criteria carried a qualifier object. The tree is still
    // read when that object is null.
    hasQualifier = q != nullptr;
    GetQualifierTree(q, &qualifier);
    // Each local reference is dropped as soon as it has been converted, so building one query
    // never holds more than one of them at a time.
    DeleteLocal(q);
    jobjectArray sorts = static_cast<jobjectArray>(GetObjectField(criteria, Fid(c, row::EntryListCriteria::_sortInfos)));
    GetSortList(sorts, sort);
    DeleteLocal(sorts);
    // The Java long is cut to 32 bits, so a value of 2^32 + 5 becomes 5.
    first = static_cast<uint32_t>(GetLongField(criteria, Fid(c, row::EntryListCriteria::_firstRetrieve)));
    JNIEnv *env = GetJNIEnv();
    jfieldID limit = Fid(c, row::EntryListCriteria::_maxLimit);
    // The limit is read with the raw environment call and only when both the environment and the
    // field id exist. Otherwise max keeps the value the object started with.
    if (env != nullptr && limit != nullptr) max = static_cast<uint32_t>(env->GetIntField(criteria, limit));
  }
  CriteriaListFields(fieldCriteria, fields);
}

// Frees the three lists filled by the constructor, after the API call that used them, whatever
// that call returned.
ListQuery::~ListQuery() {
  FreeQXQualifierStruct(&qualifier, 0);
  FreeQXSortList(&sort, 0);
  FreeQXEntryListFieldList(&fields, 0);
}

// True when RefuseTooDeepQualifier appended a status to the call. The callers then take code 2 and
// make no API call.
bool ListQuery::Refused(Call &call) { return RefuseTooDeepQualifier(&call.status); }

// Writes the count into the private value field of the java.lang.Integer holder, changing the Java
// object in place. A pending exception from the class or field lookup is cleared, so it cannot
// disturb the later report. A missing field leaves the holder unchanged.
void SetCount(jobject holder, uint32_t count) {
  JNIEnv *env = GetJNIEnv();
  if (env == nullptr || holder == nullptr) return;
  jclass integer = env->FindClass("java/lang/Integer");
  jfieldID value = integer != nullptr ? env->GetFieldID(integer, "value", "I") : nullptr;
  ClearPendingJavaException();
  if (value != nullptr) env->SetIntField(holder, value, static_cast<jint>(count));
  DeleteLocal(integer);
}

}  // namespace qxjni

namespace {

// The parts of an Entry that create, merge and set send: form, ids and
// field values (freed with the holder).
struct EntryParts {
  // Declared first, so it is built before the body reads the entry and destroyed last, after both
  // lists are freed.
  ScopedEnv scope;  // the thread's environment while the entry is read
  QXName form;
  // Starts empty so the destructor can free it even when EntryIdsOf adds nothing.
  QXEntryIdList ids{0, nullptr};
  QXFieldValueList values{0, nullptr};
  explicit EntryParts(jobject entry) {
    EntryFormOf(entry, form);
    EntryIdsOf(entry, &ids);
    EntryValuesOf(entry, values);
  }
  ~EntryParts() {
    FreeQXEntryIdList(&ids, 0);
    FreeQXFieldValueList(&values, 0);
  }
  // Copying is deleted because two holders would free the same id and value lists twice.
  EntryParts(const EntryParts &) = delete;
  EntryParts &operator=(const EntryParts &) = delete;
};

// A new entry's id goes into the Entry when the call did not fail.
void NewIdInto(jobject entry, int rc, const QXEntryId id) {
  // Codes 0 and 1 both write the id, so a warning still hands the new id back. Code 2 or higher
  // leaves the Entry's id as it was.
  if (rc < 2) SetEntryId(entry, id);
}

// These overloads let ListEntries free either list type through one name.
void Free(QXEntryListList *list) { FreeQXEntryListList(list, 0); }
void Free(QXEntryListFieldValueList *list) { FreeQXEntryListFieldValueList(list, 0); }

// When a list native writes the number of matches into its holder.
enum class CountWhen { Always, OnSuccess };

// A list query: the API call `ask` fills `List`, which `convert` turns into
// the result when the call did not fail.
template <typename List, typename Ask, typename Convert>
jobject ListEntries(jobject proxy, jobject user, jobject criteria, jobject fieldCriteria, bool useLocale,
                    jobject holder, CountWhen when, Ask ask, Convert convert) {
  ListQuery query(criteria, fieldCriteria);
  Call call(proxy, user);
  List list{0, nullptr};
  uint32_t matches = 0;
  // A refused query takes code 2 without a server call. The match count is asked for only when the
  // caller passed a holder.
  int rc = query.Refused(call) ? 2
                               : ask(&call.control, query.form, query.Qualifier(), &query.fields, &query.sort,
                                     query.first, query.max, useLocale ? 1 : 0, &list,
                                     holder != nullptr ? &matches : nullptr, &call.status);
  // Nothing is converted after a failure, and the native answers null.
  jobject result = rc < 2 ? convert(&list, query.form) : nullptr;
  if (rc < 2 || when == CountWhen::Always) SetCount(holder, matches);
  // The list is freed on every path. Its zero start makes freeing it safe even when the call
  // filled nothing.
  Free(&list);
  Finish(user, call, rc);
  return result;
}

// The iterator object of FindAndIterate and its two methods.
struct Iterator {
  // The Java iterator passed to the native. It is borrowed and never deleted here.
  jobject object;
  jmethodID callback = nullptr, setFieldIds = nullptr;
  // setFieldIds is sent only once per Iterator, with the field ids of the first entry walked. In
  // mode 1 that means only for the first block that has entries.
  bool fieldIdsSet = false;

  // Finds the methods; false with the status entry that says which part is
  // missing.
  bool Bind(QXStatusList *status) {
    JNIEnv *env = GetJNIEnv();
    // A missing environment and a null iterator object both end as status 444.
    jclass c = env != nullptr && object != nullptr ? env->GetObjectClass(object) : nullptr;
    if (c == nullptr) {
      ClearPendingJavaException();
      AppendStatus(status, QX_MSG_ERROR, 444, "findAndIterate():iterator");
      return false;
    }
    // GetMethodID raises an error when the method is missing. ClearQuietly removes it so the
    // following JNI calls stay legal. setFieldIds is looked up only when the callback exists, so
    // each failure names exactly one method.
    callback = env->GetMethodID(c, "iteratorCallback", "(Ljava/lang/String;[Lcom/mirovex/qxsys/api/Value;)V");
    ClearQuietly(env);
    setFieldIds = callback != nullptr ? env->GetMethodID(c, "setFieldIds", "([J)V") : nullptr;
    ClearQuietly(env);
    DeleteLocal(c);
    if (callback == nullptr) AppendStatus(status, QX_MSG_ERROR, 445, "findAndIterate():iteratorCallback");
    else if (setFieldIds == nullptr) AppendStatus(status, QX_MSG_ERROR, 445, "findAndIterate():setFieldIds");
    return callback != nullptr && setFieldIds != nullptr;
  }

  // Clears a pending exception without describing it (GetJNIEnv would
  // describe it, so the caller's environment is used).
  static bool ClearQuietly(JNIEnv *env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
  }

  // A Java exception the call raised is cleared without being described and
  // reported as 445 with `where`.
  static bool Raised(JNIEnv *env, QXStatusList *status, const char *where) {
    if (!ClearQuietly(env)) return false;
    AppendStatus(status, QX_MSG_ERROR, 445, where);
    return true;
  }

  // Hands the entries of `list` to the iterator; false when it raised.
  bool Walk(const QXEntryListFieldValueList &list, QXStatusList *status) {
    JNIEnv *env = GetJNIEnv();
    // A null environment skips the loop, and Walk answers true.
    for (uint32_t i = 0; env != nullptr && i < list.count; ++i) {
      const QXEntryListFieldValueStruct *entry = &list.items[i];
      if (!PushFrame(kIteratorFrame)) return true;
      if (!fieldIdsSet) {
        fieldIdsSet = true;
        env->CallVoidMethod(object, setFieldIds, NewFieldIdArray(entry));
        // On a raised exception the entry's frame is popped before Walk answers false. The caller
        // turns that false into code 2.
        if (Raised(env, status, "findAndIterate():setFieldIds")) return PopFrame(nullptr), false;
      }
      // An entry whose entryValues is null is passed with a count of 0.
      uint32_t count = entry->entryValues != nullptr ? entry->entryValues->count : 0;
      env->CallVoidMethod(object, callback, NewEntryIdText(entry), NewEntryValues(entry, count));
      if (Raised(env, status, "findAndIterate():iteratorCallback")) return PopFrame(nullptr), false;
      PopFrame(nullptr);
    }
    return true;
  }

  // The local-reference capacity of each entry's frame. Popping the frame releases the id array,
  // the id text and the value array made for that entry.
  static constexpr int kIteratorFrame = 16;
};

}  // namespace

extern "C" {

// Streams the entries of a query to the iterator, in entry blocks of 1000
// rows (mode 1) or from one list of entries with their values.
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_FindAndIterate(JNIEnv *, jobject proxy, jobject user,
                                                                       jobject criteria, jobject fieldCriteria,
                                                                       jboolean useLocale, jobject holder, jint mode,
                                                                       jobject iteratorObject) {
  // The Call is built before Bind, so Bind's 444 or 445 status lands in call.status and Finish
  // reports it with code 2. No query is built in that case.
  Call call(proxy, user);
  Iterator iterator{iteratorObject};
  if (!iterator.Bind(&call.status)) {
    Finish(user, call, 2);
    return;
  }
  ListQuery query(criteria, fieldCriteria);
  uint32_t matches = 0;
  uint32_t *wanted = holder != nullptr ? &matches : nullptr;
  QXBoolean locale = useLocale ? 1 : 0;
  int rc = 2;
  // A refused query keeps code 2, and neither branch calls the server.
  if (query.Refused(call)) {
  } else if (mode == 1) {
    QXEntryBlockList blocks{0, nullptr};
    // The query is cut into blocks of 1000 rows. The rows-returned output is not asked for.
    rc = QXGetListEntryBlocks(&call.control, query.form, query.Qualifier(), &query.fields, &query.sort, 1000,
                              query.first, query.max, locale, &blocks, nullptr, wanted, &call.status);
    for (uint32_t b = 0; rc < 2 && b < blocks.count; ++b) {
      // The status list is freed before each block. Only the statuses of the last block call and
      // its walk reach Finish, so a warning from the list call is dropped when block 0 is fetched.
      FreeQXStatusList(&call.status, 0);
      QXEntryListFieldValueList list{0, nullptr};
      rc = QXGetEntryBlock(&blocks, b, &list, &call.status);
      // Walk's failure sets code 2, which also ends the loop through its condition.
      if (rc < 2 && !iterator.Walk(list, &call.status)) rc = 2;
      FreeQXEntryListFieldValueList(&list, 0);
    }
    FreeQXEntryBlockList(&blocks, 0);
  } else {
    QXEntryListFieldValueList list{0, nullptr};
    rc = QXGetListEntryWithFields(&call.control, query.form, query.Qualifier(), &query.fields, &query.sort,
                                  query.first, query.max, locale, &list, wanted, &call.status);
    if (rc < 2) {
      // The list call's statuses are freed, but rc keeps that call's code. A warning code of 1
      // therefore reaches Finish without its message.
      FreeQXStatusList(&call.status, 0);
      if (!iterator.Walk(list, &call.status)) rc = 2;
    }
    FreeQXEntryListFieldValueList(&list, 0);
  }
  // Unlike QXGetListEntry, this native writes the count only after success.
  if (rc < 2) SetCount(holder, matches);
  Finish(user, call, rc);
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListEntry(JNIEnv *, jobject proxy, jobject user,
                                                                               jobject criteria, jobject fieldCriteria,
                                                                               jboolean useLocale, jobject holder) {
  // Uses CountWhen::Always, so the holder is written even when the query fails.
  return static_cast<jobjectArray>(ListEntries<QXEntryListList>(
      proxy, user, criteria, fieldCriteria, useLocale != JNI_FALSE, holder, CountWhen::Always, QXGetListEntry,
      [](QXEntryListList *list, const char *) { return NewEntryListInfos(list); }));
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListEntryWithFields(
    JNIEnv *, jobject proxy, jobject user, jobject criteria, jobject fieldCriteria, jboolean useLocale, jobject holder) {
  // NewEntries receives the query's form to build Entry objects. The count is written only on
  // success.
  return static_cast<jobjectArray>(ListEntries<QXEntryListFieldValueList>(
      proxy, user, criteria, fieldCriteria, useLocale != JNI_FALSE, holder, CountWhen::OnSuccess,
      QXGetListEntryWithFields, [](QXEntryListFieldValueList *list, const char *form) { return NewEntries(list, form); }));
}

JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetCompactEntryList(JNIEnv *, jobject proxy,
                                                                                 jobject user, jobject criteria,
                                                                                 jobject fieldCriteria,
                                                                                 jobject holder) {
  // The locale flag is always off here, and the result is one compact object rather than an array.
  return ListEntries<QXEntryListFieldValueList>(
      proxy, user, criteria, fieldCriteria, false, holder, CountWhen::OnSuccess, QXGetListEntryWithFields,
      [](QXEntryListFieldValueList *list, const char *) { return NewCompactQueryResult(list); });
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXCreateEntry(JNIEnv *, jobject proxy, jobject user,
                                                                      jobject entry) {
  EntryParts parts(entry);
  Call call(proxy, user);
  // Starts empty. The API fills it, and NewIdInto copies it into the Entry only when the call did
  // not fail.
  QXEntryId id = "";
  int rc = QXCreateEntry(&call.control, parts.form, &parts.values, id, &call.status);
  NewIdInto(entry, rc, id);
  Finish(user, call, rc);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXMergeEntry(JNIEnv *, jobject proxy, jobject user,
                                                                     jobject entry, jobject form, jint mergeType) {
  EntryParts parts(entry);
  QXName name = "";
  NameOf(form, name, sizeof name);
  Call call(proxy, user);
  QXEntryId id = "";
  // A negative mergeType wraps in the cast, so -1 is sent as 4294967295.
  int rc = QXMergeEntry(&call.control, name, &parts.values, static_cast<uint32_t>(mergeType), id, &call.status);
  NewIdInto(entry, rc, id);
  Finish(user, call, rc);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetEntry(JNIEnv *, jobject proxy, jobject user,
                                                                   jobject entry, jobject getTime, jint option) {
  EntryParts parts(entry);
  // A null getTime sends timestamp 0. Otherwise the Java time is converted to seconds.
  QXTimestamp time = getTime != nullptr ? TimestampSeconds(getTime) : 0;
  Call call(proxy, user);
  int rc = QXSetEntry(&call.control, parts.form, &parts.ids, &parts.values, time, static_cast<uint32_t>(option),
                      &call.status);
  Finish(user, call, rc);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetEntry(JNIEnv *, jobject proxy, jobject user, jobject key,
                                                                   jobject criteria, jobject entry) {
  QXName form;
  QXEntryIdList ids{0, nullptr};
  KeyOf(key, form, &ids);
  QXInternalIdList fields{0, nullptr};
  CriteriaFieldIds(criteria, fields);
  Call call(proxy, user);
  QXFieldValueList values{0, nullptr};
  int rc = QXGetEntry(&call.control, form, &ids, &fields, &values, &call.status);
  // The Entry's items are replaced only when the call did not fail. After a failure the Entry is
  // left as it was.
  if (rc < 2) SetEntryItems(entry, &values);
  FreeQXEntryIdList(&ids, 0);
  FreeQXInternalIdList(&fields, 0);
  FreeQXFieldValueList(&values, 0);
  Finish(user, call, rc);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDeleteEntry(JNIEnv *, jobject proxy, jobject user,
                                                                      jobject key) {
  QXName form;
  QXEntryIdList ids{0, nullptr};
  KeyOf(key, form, &ids);
  Call call(proxy, user);
  // The delete option is always 0.
  int rc = QXDeleteEntry(&call.control, form, &ids, 0, &call.status);
  FreeQXEntryIdList(&ids, 0);
  Finish(user, call, rc);
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetMultipleEntries(JNIEnv *, jobject proxy,
                                                                                     jobject user, jobject criteria,
                                                                                     jobject fieldCriteria) {
  QXName form;
  ListCriteriaForm(criteria, form);
  // The requested Entry array is kept until NewMultipleEntries has paired each result, and its
  // existence flag, with the entry that asked for it.
  jobjectArray requested = criteria != nullptr ? ListCriteriaEntries(criteria) : nullptr;
  QXEntryIdListList ids{0, nullptr};
  EntryIdListsOf(requested, ids);
  QXInternalIdList fields{0, nullptr};
  CriteriaFieldIds(fieldCriteria, fields);
  Call call(proxy, user);
  QXBooleanList exists{0, nullptr};
  QXFieldValueListList values{0, nullptr};
  // An empty field list is sent as null rather than as a list of zero ids.
  int rc = QXGetMultipleEntries(&call.control, form, &ids, fields.count > 0 ? &fields : nullptr, &exists, &values,
                                &call.status);
  jobjectArray entries = rc < 2 ? NewMultipleEntries(requested, &values, form, &exists) : nullptr;
  DeleteLocal(requested);
  FreeQXEntryIdListList(&ids, 0);
  FreeQXInternalIdList(&fields, 0);
  FreeQXBooleanList(&exists, 0);
  FreeQXFieldValueListList(&values, 0);
  Finish(user, call, rc);
  return entries;
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetEntryStatistics(
    JNIEnv *, jobject proxy, jobject user, jobject form, jobject qualifier, jobject target, jint statistic,
    jobjectArray groupBy) {
  QXName name = "";
  NameOf(form, name, sizeof name);
  QXQualifierStruct condition;
  GetQualifierTree(qualifier, &condition);
  QXFieldValueOrArithStruct operand;
  GetOperandRecord(target, &operand);
  QXInternalIdList groups{0, nullptr};
  GetInternalIdList(groupBy, &groups);
  Call call(proxy, user);
  QXStatisticsResultList results{0, nullptr};
  int rc = 2;
  // A qualifier that is too deep gives code 2 without a server call. A null qualifier object sends
  // a null condition.
  if (!RefuseTooDeepQualifier(&call.status))
    rc = QXGetEntryStatistics(&call.control, name, qualifier != nullptr ? &condition : nullptr, &operand,
                              static_cast<uint32_t>(statistic), &groups, &results, &call.status);
  jobjectArray array = rc < 2 ? NewStatisticsResults(&results) : nullptr;
  FreeQXQualifierStruct(&condition, 0);
  FreeQXFieldValueOrArithStruct(&operand, 0);
  FreeQXInternalIdList(&groups, 0);
  FreeQXStatisticsResultList(&results, 0);
  Finish(user, call, rc);
  return array;
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetEntryBlob(JNIEnv *, jobject proxy, jobject user,
                                                                       jobject form, jobject entryId, jobject field,
                                                                       jobject attachment) {
  QXName name = "";
  NameOf(form, name, sizeof name);
  QXEntryIdList ids{0, nullptr};
  EntryIdListOf(entryId, &ids);
  QXLocStruct location;
  // Zeroed so FreeQXLocStruct is valid even when GetLocationInfo fills nothing.
  memset(&location, 0, sizeof location);
  JAttachmentInfo::GetLocationInfo(attachment, &location);
  Call call(proxy, user);
  // A null field sends id 0.
  int rc = QXGetEntryBLOB(&call.control, name, &ids, field != nullptr ? InternalIdOf(field) : 0, &location,
                          &call.status);
  // The attachment's value is set only when the call did not fail.
  if (rc < 2) JAttachmentInfo::SetValue(attachment, &location);
  FreeQXEntryIdList(&ids, 0);
  FreeQXLocStruct(&location, 0);
  Finish(user, call, rc);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXBeginBulkEntryTransaction(JNIEnv *, jobject proxy,
                                                                                    jobject user) {
  Call call(proxy, user);
  // The server call takes no input beyond the control record, and the native answers nothing but
  // the report.
  int rc = QXBeginBulkEntryTransaction(&call.control, &call.status);
  Finish(user, call, rc);
}

// The results of the queued calls come back whatever the code; codes 2 and 3
// throw a QXBulkException that carries them.
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXEndBulkEntryTransaction(JNIEnv *, jobject proxy,
                                                                                         jobject user,
                                                                                         jint action) {
  Call call(proxy, user);
  QXBulkEntryReturnList results{0, nullptr};
  int rc = QXEndBulkEntryTransaction(&call.control, static_cast<uint32_t>(action), &results, &call.status);
  // The queued calls' results are converted before the code is checked, so they are answered even
  // on failure.
  jobjectArray array = JBulkEntryReturn::NewObjects(&results);
  // The context is updated first because VerifyBulkStatus takes the place of Finish: it reports
  // with the bulk results and may throw, which must be the last JNI action.
  UpdateContextInfo(user, &call.control);
  VerifyBulkStatus(user, &call.status, &results, rc);
  FreeQXBulkEntryReturnList(&results, 0);
  return array;
}

}  // extern "C"
