// Natives of Proxy that create, read, change, merge and delete single
// entries, read several entries by id, fetch an attachment, and bracket bulk
// entry transactions. Each converts its arguments, makes one API call,
// converts the results when the call did not fail, and ends with the
// write-back and the report, so that a thrown exception is its last JNI
// action.
#include <string.h>

#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "native_call.h"
#include "qx/api/bulk.h"
#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;

namespace {

// The parts of an Entry that create, merge and set send: form, ids and
// field values (freed with the holder).
struct EntryParts {
  QXName form;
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
  EntryParts(const EntryParts &) = delete;
  EntryParts &operator=(const EntryParts &) = delete;
};

// A new entry's id goes into the Entry when the call did not fail.
void NewIdInto(jobject entry, int rc, const QXEntryId id) {
  if (rc < 2) SetEntryId(entry, id);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXCreateEntry(JNIEnv *, jobject proxy, jobject user,
                                                                      jobject entry) {
  EntryParts parts(entry);
  Call call(proxy, user);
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
  int rc = QXMergeEntry(&call.control, name, &parts.values, static_cast<uint32_t>(mergeType), id, &call.status);
  NewIdInto(entry, rc, id);
  Finish(user, call, rc);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetEntry(JNIEnv *, jobject proxy, jobject user,
                                                                   jobject entry, jobject getTime, jint option) {
  EntryParts parts(entry);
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
  int rc = QXDeleteEntry(&call.control, form, &ids, 0, &call.status);
  FreeQXEntryIdList(&ids, 0);
  Finish(user, call, rc);
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetMultipleEntries(JNIEnv *, jobject proxy,
                                                                                     jobject user, jobject criteria,
                                                                                     jobject fieldCriteria) {
  QXName form;
  ListCriteriaForm(criteria, form);
  jobjectArray requested = criteria != nullptr ? ListCriteriaEntries(criteria) : nullptr;
  QXEntryIdListList ids{0, nullptr};
  EntryIdListsOf(requested, ids);
  QXInternalIdList fields{0, nullptr};
  CriteriaFieldIds(fieldCriteria, fields);
  Call call(proxy, user);
  QXBooleanList exists{0, nullptr};
  QXFieldValueListList values{0, nullptr};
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

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetEntryBlob(JNIEnv *, jobject proxy, jobject user,
                                                                       jobject form, jobject entryId, jobject field,
                                                                       jobject attachment) {
  QXName name = "";
  NameOf(form, name, sizeof name);
  QXEntryIdList ids{0, nullptr};
  EntryIdListOf(entryId, &ids);
  QXLocStruct location;
  memset(&location, 0, sizeof location);
  JAttachmentInfo::GetLocationInfo(attachment, &location);
  Call call(proxy, user);
  int rc = QXGetEntryBLOB(&call.control, name, &ids, field != nullptr ? InternalIdOf(field) : 0, &location,
                          &call.status);
  if (rc < 2) JAttachmentInfo::SetValue(attachment, &location);
  FreeQXEntryIdList(&ids, 0);
  FreeQXLocStruct(&location, 0);
  Finish(user, call, rc);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXBeginBulkEntryTransaction(JNIEnv *, jobject proxy,
                                                                                    jobject user) {
  Call call(proxy, user);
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
  jobjectArray array = JBulkEntryReturn::NewObjects(&results);
  UpdateContextInfo(user, &call.control);
  VerifyBulkStatus(user, &call.status, &results, rc);
  FreeQXBulkEntryReturnList(&results, 0);
  return array;
}

}  // extern "C"
