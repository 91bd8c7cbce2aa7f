// Converter units: one per Java class, each turning API records into Java
// objects and back through the ids its class cache holds. The units named
// J<Class> at file level are exported.
#ifndef QX_JNI_UNITS_H
#define QX_JNI_UNITS_H

#include <jni.h>
#include <stdint.h>

#include "bridge_runtime.h"
#include "qx/qxrecords.h"

class QX_EXPORT JQXServerUser {
 public:
  static int32_t getCacheId(jobject user);
  static void setCacheId(jobject user, int64_t cacheId);
  static int32_t getOperationTime(jobject user);
  static void setOperationTime(jobject user, jobject timestamp);
  static void setOperationTime(jobject user, int32_t seconds);
  static void getUser(jobject user, char *buffer);          // 255 bytes
  static void getPassword(jobject user, char *buffer);      // 31 bytes
  static void getAuthentication(jobject user, char *buffer);  // 2048 bytes
  static void getLocale(jobject user, char *buffer, int size);
  static void getCharset(jobject user, char *buffer, int size);
  static void getTimeZone(jobject user, char *buffer, int size);
  static void getCustomDateFormat(jobject user, char *buffer, int size);
  static void getCustomTimeFormat(jobject user, char *buffer, int size);
  static void getServer(jobject user, char *buffer, int size);
  static void setUser(jobject user, const char *text);
  static void setPassword(jobject user, const char *text);
  static void setAuthentication(jobject user, const char *text);
  static void setLocale(jobject user, const char *text);
  static void setTimeZone(jobject user, const char *text);
  static void setCustomDateFormat(jobject user, const char *text);
  static void setCustomTimeFormat(jobject user, const char *text);
  static void setServer(jobject user, const char *text);
  static void setLastStatus(jobject user, jobjectArray status);
  // Internal to the bridge.
  static void setFlag(jobject user, int which, bool value);  // 0 admin, 1 sub-admin, 2 customise
  static jstring getVersionString(jobject user);
  static void setVersionString(jobject user, const char *text);
  static int getGetMultipleSupported(jobject user, qxjni::MultipleKind kind);
  static void setGetMultipleSupported(jobject user, qxjni::MultipleKind kind, int value);
};

class QX_EXPORT JAccessNameID {
 public:
  static jobject NewObject(const char *text);
  static void toString(jobject object, char *buffer, int size);
};

class QX_EXPORT JCriteriaFlags {
 public:
  static void getParameters(jobject object, unsigned char **bytes, int *size);
};

class QX_EXPORT JQXException {
 public:
  static jobject NewObject(const QXStatusList *status);
};

class QX_EXPORT JBulkEntryReturn {
 public:
  static jobjectArray NewObjects(const QXBulkEntryReturnList *results);
};

class QX_EXPORT JTimestamp {
 public:
  static jobject NewObject(int32_t seconds);
};

class QX_EXPORT JNameID {
 public:
  static jobjectArray NewObjects(const QXNameList *list);
  static QXNameList *GetQXList(jobjectArray array, QXNameList *list);
};

class QX_EXPORT JValue {
 public:
  static jobject NewObject(const QXValueStruct *value);
  static jobjectArray NewObjects(const QXValueList *list);
  static void GetValue(jobject object, QXValueStruct *value);
  static QXValueStruct *GetQXStruct(jobject object, QXValueStruct *value);
  static void GetValues(jobjectArray array, QXValueList &list);
};

class QX_EXPORT JPropInfo {
 public:
  static jobject NewObject(const QXPropStruct *prop);
  static jobjectArray NewObjects(const QXPropList *list);
  static QXPropList *GetQXList(jobjectArray array, QXPropList *list);
  static void GetQXList(jobjectArray array, QXPropList &list);
};

class QX_EXPORT JAttachmentInfo {
 public:
  static jobject NewObject(const QXAttachStruct *attachment);
  static void GetLocationInfo(jobject object, QXLocStruct *location);
  static void SetValue(jobject object, const QXLocStruct *location);
};

class QX_EXPORT JCurrencyDetail {
 public:
  static jobjectArray NewObjects(const QXCurrencyDetailList *list);
  static void GetQXCurrencyDetailList(jobjectArray array, QXCurrencyDetailList &list);
};

class QX_EXPORT JEnumItem {
 public:
  static jobjectArray NewObjects(const QXEnumItemList *list);
  static QXEnumItemList *GetQXList(jobjectArray array, QXEnumItemList *list);
};

class QX_EXPORT JQualifierInfo {
 public:
  // The QualifierInfo tree of a record, or null (also for a tree deeper than
  // the bridge's limit).
  static jobject NewObject(const QXQualifierStruct *qualifier);
  // Fills `qualifier` (zeroed first) from a QualifierInfo; the record, or
  // null for a null record or object and for a tree deeper than the limit.
  static QXQualifierStruct *GetQXStruct(jobject object, QXQualifierStruct *qualifier);
};

// A QXException carrying `status`, and the QXBulkException of a failed bulk
// transaction.
jobject NewQXException(jobjectArray status);
jobject NewBulkException(jobjectArray status, const QXBulkEntryReturnList *results);

namespace qxjni {

// The array class of coordinates, found once at load.
void BindValueExtras();
void ReleaseValueExtras();

// Objects of the small value classes, and their records.
jobject NewTime(int32_t seconds);
int32_t TimestampSeconds(jobject timestamp);  // m_timestamp, 0 for null
void GetTimestampList(jobjectArray array, QXTimestampList &list);
jobject NewInternalID(uint32_t id);
uint32_t InternalIdOf(jobject id);  // m_id, 0 for null
// JValue::GetValue for an object known to be a Value or null (read from a
// member declared a Value), without the class check.
void ValueOf(jobject value, QXValueStruct *record);
jobjectArray NewInternalIDs(const QXInternalIdList *list);
QXInternalIdList *GetInternalIdList(jobjectArray array, QXInternalIdList *list);
jobject NewNameID(const char *text);
jobject NewEmptyNameID();
void SetNameID(jobject object, const char *text);
// The name of a NameID (or of a class derived from it) or a ServerNameID
// into `size` bytes; the buffer is left as it was for a null or other object.
void NameOf(jobject object, char *buffer, int size);
char *GetNameStruct(jobject object, char *name);  // a 255-byte QXName
jobject NewServerNameID(const char *text);
jobjectArray NewServerNameIDs(const QXServerNameList *list);
jobject NewEntryID(const char *text);
void EntryIdOf(jobject object, char *id);  // 16 bytes
jobjectArray NewLocalizedValueInfos(const QXValueList *values, const QXTimestampList *timestamps);
jobject NewLocalizedValueInfo(const QXValueStruct *value, const QXTimestamp *timestamp);
jobject NewStatusHistoryValue(const QXStatusHistoryValue *value);
QXStatusHistoryValue *GetStatusHistoryValue(jobject object, QXStatusHistoryValue *value);
jobjectArray NewStatusHistoryInfos(const QXStatusHistoryList *list);
QXStatusHistoryStruct *GetStatusHistoryInfo(jobject object, QXStatusHistoryStruct *item);
void GetStatusHistoryList(jobjectArray array, QXStatusHistoryList &list);
jobjectArray NewServerInfos(const QXServerInfoList *list);
void GetServerInfoList(jobjectArray array, QXServerInfoList &list);
jobjectArray NewFullTextInfos(QXFullTextInfoList *list);
void GetFullTextInfoList(jobjectArray array, QXFullTextInfoList &list);

// Schedule days and diary items.
jobject NewDayInfo(const QXDaySchedule *day);
void GetDaySchedule(jobject object, QXDaySchedule *day);  // zeroed first
jobjectArray NewDiaryInfos(const QXDiaryList *list);    // null for null or empty
void GetDiaryList(jobjectArray array, QXDiaryList &list);

// Search conditions are converted at most this many levels deep, qualifier
// nodes and nested arithmetic counted together.
constexpr int kMaxQualifierDepth = 1000;
// A qualifier from Java into `qualifier` (zeroed first; a null object or
// another class leaves it empty); false, with the record empty, for a tree
// deeper than kMaxQualifierDepth.
bool GetQualifierTree(jobject object, QXQualifierStruct *qualifier);
jobject NewOperandObject(const QXFieldValueOrArithStruct *operand);
bool GetOperandRecord(jobject object, QXFieldValueOrArithStruct *operand);
// A tree refused for its depth anywhere in the arguments of a native (a
// run-if, a menu's query, an assignment's operand) marks the calling thread;
// the native asks before its API call. True, with (2, 321) appended and the
// mark cleared, when a tree was refused: the call must not go out, since
// the emptied tree would widen or change what the caller asked for.
bool RefuseTooDeepQualifier(QXStatusList *status);
// The appended text of that refusal.
extern const char *const kTooDeep;
// Clears the mark at the end of every native (Call's destructor).
void ForgetTooDeepQualifier();
void GetSortList(jobjectArray array, QXSortList &list);  // a null array leaves the list
jobjectArray NewSortInfos(const QXSortList *list);

// Entries. An entry's identity is an EntryID of one id or the JoinEntryID
// of two or more; Entry and EntryKey give a join id through getJoinEntryID.
jobject NewEntryIdentity(const QXEntryIdList *ids);
// The ids of an EntryID or JoinEntryID into an empty list (QXHeapCalloc);
// false, leaving the list, for a null object or another class.
bool EntryIdListOf(jobject identity, QXEntryIdList *ids);
void EntryIdListsOf(jobjectArray array, QXEntryIdListList &lists);
jobjectArray NewEntryItems(const QXFieldValueList *values);  // null for null
void GetFieldValues(jobjectArray items, QXFieldValueList &values);  // a null array leaves the list
jobject NewEntry(const QXEntryListFieldValueStruct *record, const char *form);
jobjectArray NewEntries(const QXEntryListFieldValueList *list, const char *form);
// The entries of a multiple get: entry i from the requested id i and value
// list i, present as flag i says.
jobjectArray NewMultipleEntries(jobjectArray ids, const QXFieldValueListList *values, const char *form,
                                const QXBooleanList *exists);
jobjectArray NewEntryListInfos(QXEntryListList *list);  // consumes the items' ids and texts
jobject NewCompactQueryResult(const QXEntryListFieldValueList *list);
// One entry's ids joined with "|", the ids of its field values, and `count`
// of its values (null values past its own); null for a null entry or one
// without values.
jstring NewEntryIdText(const QXEntryListFieldValueStruct *entry);
jlongArray NewFieldIdArray(const QXEntryListFieldValueStruct *entry);
jobjectArray NewEntryValues(const QXEntryListFieldValueStruct *entry, uint32_t count);
jobjectArray NewStatisticsResults(const QXStatisticsResultList *list);  // null for null
void EntryFormOf(jobject entry, char *form);  // a 255-byte QXName
void EntryIdsOf(jobject entry, QXEntryIdList *ids);
void EntryValuesOf(jobject entry, QXFieldValueList &values);
void SetEntryId(jobject entry, const char *id);  // a 16-byte entry id
void SetEntryItems(jobject entry, const QXFieldValueList *values);
void KeyOf(jobject key, char *form, QXEntryIdList *ids);
void CriteriaFieldIds(jobject criteria, QXInternalIdList &ids);
void CriteriaListFields(jobject criteria, QXEntryListFieldList &list);
// The form of an EntryListCriteria (empty for null) and its entries to
// retrieve.
void ListCriteriaForm(jobject criteria, char *form);
jobjectArray ListCriteriaEntries(jobject criteria);

// Group permissions (a null Java element gives both words all ones),
// container owners, references and reference types.
jobjectArray NewPermissionInfos(const QXPermissionList *list);  // null for null or empty
void GetPermissionList(jobjectArray array, QXPermissionList &list);  // a null array leaves the list
jobjectArray NewContainerOwners(const QXContainerOwnerObjList *list);  // null for null
void GetContainerOwnerList(jobjectArray array, QXContainerOwnerObjList &list);
jobjectArray NewReferences(const QXReferenceList *list);  // null for null or empty
void GetReferenceList(jobjectArray array, QXReferenceList &list);
void GetReferenceTypeList(jobjectArray array, QXReferenceTypeList &list);

// The entry-point read: what the two criteria objects ask (either may be
// null), and the parallel lists the API gives back. Both free their lists.
struct EntryPointRequest {
  // The optional outputs by their flag position: display label, owner
  // application, its label, permissions, owner objects, description,
  // references, help text, time stamp, properties.
  static constexpr int kOutputs = 10;
  QXTimestamp changedSince = 0;
  QXNameList applications{0, nullptr};
  QXName displayTag = "";
  uint32_t viewType = 0;
  uint32_t attribute = 0;
  QXReferenceTypeList referenceTypes{0, nullptr};
  bool wanted[kOutputs] = {};
  EntryPointRequest(jobject listCriteria, jobject criteria);
  ~EntryPointRequest();
  EntryPointRequest(const EntryPointRequest &) = delete;
  EntryPointRequest &operator=(const EntryPointRequest &) = delete;
};
struct EntryPointResult {
  QXNameList names{0, nullptr};
  QXUnsignedIntList types{0, nullptr};
  QXTextStringList labels{0, nullptr};
  QXNameList ownerApplications{0, nullptr};
  QXTextStringList ownerApplicationLabels{0, nullptr};
  QXPermissionListList permissions{0, nullptr};
  QXContainerOwnerObjListList owners{0, nullptr};
  QXTextStringList descriptions{0, nullptr};
  QXReferenceListList references{0, nullptr};
  QXTextStringList helpTexts{0, nullptr};
  QXTimestampList timestamps{0, nullptr};
  QXPropListList properties{0, nullptr};
  EntryPointResult() = default;
  ~EntryPointResult();
  EntryPointResult(const EntryPointResult &) = delete;
  EntryPointResult &operator=(const EntryPointResult &) = delete;
};
jobjectArray NewEntryPointInfos(const EntryPointResult &result);

// Currency parts of operands and assignments.
jobject NewCurrencyPart(const QXCurrencyPart *part);
void GetCurrencyPart(jobject object, QXCurrencyPart *part);

// Workflow actions and assignments (units_workflow.cpp). The Get routines
// zero the record first; a null object, or one of another class, leaves it
// zero. A kind beyond the union's rows converts nothing past the kind.
jobject NewActiveLinkAction(const QXActiveLinkActionStruct *action);
void GetActiveLinkAction(jobject object, QXActiveLinkActionStruct *action);
jobjectArray NewActiveLinkActions(const QXActiveLinkActionList *list);  // null for null
void GetActiveLinkActionList(jobjectArray array, QXActiveLinkActionList &list);
jobject NewFilterAction(const QXFilterActionStruct *action);
void GetFilterAction(jobject object, QXFilterActionStruct *action);
jobjectArray NewFilterActions(const QXFilterActionList *list);
void GetFilterActionList(jobjectArray array, QXFilterActionList &list);
jobject NewAssign(const QXAssignStruct *assign);
void GetAssign(jobject object, QXAssignStruct *assign);
jobjectArray NewAssigns(const QXAssignList *list);
void GetAssignList(jobjectArray array, QXAssignList &list);
jobject NewAssignField(const QXAssignFieldStruct *record);
void GetAssignField(jobject object, QXAssignFieldStruct *record);
jobject NewFieldAssign(const QXFieldAssignStruct *record);
void GetFieldAssign(jobject object, QXFieldAssignStruct *record);
jobjectArray NewFieldAssigns(const QXFieldAssignList *list);
void GetFieldAssignList(jobjectArray array, QXFieldAssignList &list);

}  // namespace qxjni

#endif
