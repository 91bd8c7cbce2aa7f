// Structure converter units: a Java class and a record of the definition
// calls described by one table of members, run by one engine in both
// directions. A member is read from Java through its row of the class table
// (a field or a getter) and, when it is an argument, passed to the class's
// constructor in table order.
#ifndef QX_JNI_STRUCT_UNITS_H
#define QX_JNI_STRUCT_UNITS_H

#include <jni.h>
#include <stddef.h>
#include <stdint.h>

#include "member_runtime.h"
#include "qx/qxrecords.h"
#include "qualifier_text.h"

namespace qxjni {

enum class MemberKind : uint8_t {
  Int,              // int            <-> 32-bit word
  UnsignedLong,     // long           <-> uint32_t (zero-extended)
  SignedLong,       // long           <-> int32_t (sign-extended)
  Double,           // double         <-> double
  Boolean,          // boolean        <-> one byte
  Name,             // NameID         <-> fixed text of `size` bytes
  ServerName,       // ServerNameID   <-> fixed text of `size` bytes
  Id,               // InternalID     <-> QXInternalId
  FieldId,          // FieldID        <-> QXInternalId
  Text,             // String         <-> owned text
  Qualifier,        // QualifierInfo  <-> QXQualifierStruct held inline
  Props,            // PropInfo[]     <-> QXPropList
  CurrencyDetails,  // CurrencyDetail[] <-> QXCurrencyDetailList
  Value,            // Value          <-> QXValueStruct
  Items,            // array of `sub` <-> {count, items} of `itemSize`
  FixedText,        // String         <-> fixed text of `size` bytes
  Permissions,      // PermissionInfo[] <-> QXPermissionList
  Ids,              // InternalID[]   <-> QXInternalIdList
  Limit,            // FieldLimitInfo <-> QXFieldLimitStruct
  Mapping,          // FieldMappingInfo <-> QXFieldMappingStruct (null: regular)
  DisplayList,      // DisplayInstanceList <-> QXDisplayInstanceList
  AccessName,       // AccessNameID   <-> fixed text of `size` bytes
  Timestamp,        // Timestamp      <-> QXTimestamp
  FixedIds,         // FieldID[]      <-> QXInternalId[size / 4]: all slots out, at most as many in
  FixedInts,        // int[]          <-> int32_t[size / 4], the same way
  OwnedServerName,  // ServerNameID   ->  a new 65-byte text (read only)
  FieldValues,      // EntryItem[]    <-> QXFieldValueList
  Chars,            // char[]         <-> owned text, at most `size` bytes with its zero, cut on a character
  Owners,           // ContainerOwner[] <-> QXContainerOwnerObjList
  References,       // ReferenceBase[] <-> QXReferenceList
  ContainerTypes,   // ContainerType[] <-> QXContainerTypeList
  Names,            // NameID[]       <-> QXNameList
  TextChars,        // String out, char[] in <-> fixed text of `size` bytes
  NameText,         // String out, NameID in <-> fixed text of `size` bytes
  CountedIds,       // long[] out, InternalID[] in <-> {count, QXInternalId[size / 4 - 1]}
  AccessNames,      // AccessNameID[] <-> QXAccessNameList
  CompoundSchema,   // CompoundSchemaInfo <-> QXCompoundSchema
  Sorts,            // SortInfo[]     <-> QXSortList
  Indexes,          // IndexInfo[]    <-> QXIndexList
  Archive,          // ArchiveInfo    <-> QXArchiveInfoStruct
  Audit,            // AuditInfo      <-> QXAuditInfoStruct
  CharMenu,         // CharMenuInfo   <-> QXCharMenuStruct (a menu nested too deep gives nothing)
};

// Whether a member is passed to the constructor and read from Java, only
// read, or only passed.
enum class MemberUse : uint8_t { Both, ReadOnly, BuildOnly };

struct UnitDesc;

struct MemberDesc {
  MemberKind kind;
  uint32_t offset;
  uint32_t size;  // fixed texts; the item size of Items
  int16_t javaRow;
  MemberUse use;
  const UnitDesc *sub;
};

struct UnitDesc {
  ClassCache *cls;
  int constructor;  // -1: records of the unit give no object
  const MemberDesc *members;
  int count;
};

#define QX_UNIT_MEMBER(kind, Record, member, javaRow)                                                       \
  {                                                                                                        \
    MemberKind::kind, offsetof(Record, member), sizeof(static_cast<Record *>(nullptr)->member), javaRow, \
        MemberUse::Both, nullptr                                                                         \
  }
#define QX_UNIT_READ(kind, Record, member, javaRow)                                                         \
  {                                                                                                        \
    MemberKind::kind, offsetof(Record, member), sizeof(static_cast<Record *>(nullptr)->member), javaRow, \
        MemberUse::ReadOnly, nullptr                                                                     \
  }
#define QX_UNIT_BUILD(kind, Record, member)                                                         \
  {                                                                                                 \
    MemberKind::kind, offsetof(Record, member), sizeof(static_cast<Record *>(nullptr)->member), -1, \
        MemberUse::BuildOnly, nullptr                                                             \
  }
#define QX_UNIT_CHARS(Record, member, javaRow, limit) \
  { MemberKind::Chars, offsetof(Record, member), limit, javaRow, MemberUse::ReadOnly, nullptr }
#define QX_UNIT_ITEMS(Record, list, Item, javaRow, sub) \
  { MemberKind::Items, offsetof(Record, list), sizeof(Item), javaRow, MemberUse::Both, &sub }
#define QX_UNIT(cls, constructor, members) \
  { &cache::cls, row::cls::constructor, members, static_cast<int>(sizeof(members) / sizeof(members[0])) }

// A new object of the unit's class from `record`; null when the constructor
// fails.
jobject NewUnitObject(const UnitDesc &unit, const void *record);
// Fills `record` (which the caller zeroed) from an object of the unit's
// class; a null object or one of another class leaves it.
void GetUnitRecord(const UnitDesc &unit, jobject object, void *record);
// A list {count, items} of records of `itemSize` bytes as an array of the
// unit's class (null for null or empty), and back (a null array leaves the
// list; items are zero-filled, null elements stay zero).
jobjectArray NewUnitObjects(const UnitDesc &unit, const void *list, size_t itemSize);
void GetUnitList(const UnitDesc &unit, jobjectArray array, void *list, size_t itemSize);

// Parts of an object given one by one: part k (a record of `kind`, or null
// for a part not given) goes to the field or setter at `row` of `cls`.
// `store` is the field that setter only assigns, when it has one: an object
// the bridge has just made of exactly that class gets the part there
// directly (`made`), which is what the setter would do, without a call
// into the VM per part. Objects the caller passed in always go through the
// setters, which a subclass may override.
struct PartSetter {
  MemberKind kind;
  uint32_t size;
  ClassCache *cls;
  int row;
  int store = -1;
};
void ApplyParts(jobject object, const PartSetter *setters, int count, const void *const *parts, bool made = false);
// A new NameID, ServerNameID or AccessNameID (the class of `c`) holding
// `text`: the generated constructor of these classes from a String only
// stores it in their field at row `field`, so the object is allocated and
// that field set, without a call into the VM for the constructor.
jobject NewNameObject(const ClassCache &c, int field, jstring text);
// Item i of a list {count, items} as a part pointer; null past its end.
template <typename List>
const void *ListItem(const List &list, uint32_t i) {
  return i < list.count && list.items != nullptr ? static_cast<const void *>(&list.items[i]) : nullptr;
}
// The parts every workflow object's read gives in this order: help text
// (char *), time of last change, owner and last changed by (255 bytes each),
// change diary (char *).
#define QX_OBJECT_BASE_PARTS                                                                                    \
  {MemberKind::Text, 0, &cache::ObjectBase, row::ObjectBase::setHelpText, row::ObjectBase::m_helpText},          \
      {MemberKind::Timestamp, 0, &cache::ObjectBase, row::ObjectBase::setLastUpdateTime_2,                      \
       row::ObjectBase::m_lastUpdateTime},                                                                      \
      {MemberKind::AccessName, sizeof(QXName), &cache::ObjectBase, row::ObjectBase::setOwner,                   \
       row::ObjectBase::m_owner},                                                                               \
      {MemberKind::AccessName, sizeof(QXName), &cache::ObjectBase, row::ObjectBase::setLastChangedBy,           \
       row::ObjectBase::m_lastChangedBy},                                                                       \
      {MemberKind::Text, 0, &cache::ObjectBase, row::ObjectBase::setDiary, row::ObjectBase::m_diaryStr}

// ---- character menus ----------------------------------------------------------------

// Menus nest through list items at most this many levels, the top menu
// included, as the server accepts them.
constexpr int kMaxCharMenuDepth = 15;
// The menu object of a record: null for a null record, a kind without an
// object (server side, unknown types, a data-dictionary menu of neither
// forms nor fields) or a menu nested deeper than kMaxCharMenuDepth.
jobject NewCharMenuObject(const QXCharMenuStruct *menu);
// Fills `menu` (zeroed by the caller) from a CharMenuInfo; a null object
// leaves it. False, with the record freed and zeroed, for a menu nested
// deeper than kMaxCharMenuDepth.
bool GetCharMenu(jobject object, QXCharMenuStruct *menu);

// ---- fields of forms ---------------------------------------------------------------

// Limits by data type: the limit object of a record (null for a null record
// or a data type without a limit class), and a limit object into a record
// (the record is left for a null object).
jobject NewFieldLimitObject(const QXFieldLimitStruct *limit);
void GetFieldLimit(jobject object, QXFieldLimitStruct *limit);

// Mappings: a null object is a regular field (type 1); an unknown type
// becomes 0 (none).
jobject NewFieldMappingObject(const QXFieldMappingStruct *mapping);
void GetFieldMapping(jobject object, QXFieldMappingStruct *mapping);

jobject NewDisplayInstanceListObject(const QXDisplayInstanceList *list);
void GetDisplayInstanceList(jobject object, QXDisplayInstanceList *list);

// What a Field object gives to the create and set calls. Owns its records.
struct FieldDefinition {
  QXName form = "";
  QXInternalId fieldId = 0;
  uint32_t dataType = 0;
  uint32_t fieldOption = 0;
  uint32_t createMode = 0;
  uint32_t auditOption = 0;
  uint32_t setFieldOptions = 0;
  QXBoolean reservedIdOk = 0;
  QXFieldLimitStruct limit{};
  QXValueStruct defaultValue{};
  QXFieldMappingStruct mapping{};
  QXDisplayInstanceList display{};
  FieldDefinition() = default;
  ~FieldDefinition();
  FieldDefinition(const FieldDefinition &) = delete;
  FieldDefinition &operator=(const FieldDefinition &) = delete;
};
void GetFieldDefinition(jobject field, FieldDefinition &definition);

// A new Field(NameID(form), id), and an array of `count` of them.
jobject NewFieldObject(const char *form, QXInternalId fieldId);

// The parts of one field that a read gave, by criteria position: 0 name
// (255 bytes), 1 mapping, 2 data type, 3 option, 4 create mode, 5 default
// value, 6 permissions, 7 limits, 8 display instances, 9 help text (char *),
// 10 time stamp, 11 owner (255 bytes), 12 last changed by (255 bytes),
// 13 change diary (char *). A null pointer is a part not asked for.
struct FieldParts {
  static constexpr int kParts = 14;
  const void *part[kParts] = {};
};
// Sets each part that `parts` holds on `field`; `made`: the bridge has just
// made `field`, a Field itself (see PartSetter).
void SetFieldParts(jobject field, const FieldParts &parts, bool made = false);

// ---- forms, administration ----------------------------------------------------------------

// Form types: the join, view and vendor objects for types 2, 3 and 5, a
// CompoundSchemaInfo(type) for the others; from Java an unknown type is 0.
jobject NewCompoundSchemaObject(const QXCompoundSchema *schema);
jobjectArray NewCompoundSchemaObjects(const QXCompoundSchemaList *list);  // null for null or empty
void GetCompoundSchema(jobject object, QXCompoundSchema *schema);

// Indexes keep at most QX_MAX_INDEX_FIELDS ids; more from Java are cut.
jobject NewIndexObject(const QXIndexStruct *index);
jobjectArray NewIndexObjects(const QXIndexList *list);  // null for null or empty
void GetIndex(jobject object, QXIndexStruct *index);
void GetIndexList(jobjectArray array, QXIndexList *list);  // a null array leaves the list

// Candidate fields from the three parallel lists (any null gives null).
jobjectArray NewExtFieldCandidates(const QXFieldMappingList *mappings, const QXFieldLimitList *limits,
                                   const QXUnsignedIntList *dataTypes);

// A decoded alert: absent parts (null) give a null time, 0 and "".
struct AlertMessageParts {
  const QXTimestamp *timestamp = nullptr;
  const uint32_t *sourceType = nullptr;
  const uint32_t *priority = nullptr;
  const char *texts[6] = {};  // alert text, source tag, server, address, form, object id
};
jobject NewAlertMessageInfo(const AlertMessageParts &parts);

jobject NewArchiveInfo(const QXArchiveInfoStruct *archive);
void GetArchiveInfo(jobject object, QXArchiveInfoStruct *archive);
jobject NewAuditInfo(const QXAuditInfoStruct *audit);
void GetAuditInfo(jobject object, QXAuditInfoStruct *audit);
jobjectArray NewGroupInfos(const QXGroupInfoList *list);  // null for null or empty

// ---- list criteria, workflow links and locks, support files -------------------------------

// What the list natives take from any list criteria object; each class
// fills its own parts (a null object or another class leaves them as
// zeroed). Owns its lists.
struct ListRequest {
  QXTimestamp changedSince = 0;
  QXName form = "";
  uint32_t formType = 0;
  QXName viewLabel = "";
  QXInternalIdList fieldIds{0, nullptr};
  QXNameList names{0, nullptr};        // workflow objects, or the forms of menus
  QXNameList activeLinks{0, nullptr};  // the active links of menus
  uint32_t fileType = 0;
  QXInternalId fieldId = 0;
  ListRequest() = default;
  ~ListRequest();
  ListRequest(const ListRequest &) = delete;
  ListRequest &operator=(const ListRequest &) = delete;
};
void GetListCriteria(jobject criteria, ListRequest &request);

// Form aliases: element i from form i and alias i (null when either list is).
jobjectArray NewSchemaAliasInfos(const QXNameList *forms, const QXNameList *aliases);

// Workflow connections convert through NewWorkflowConnect and
// GetWorkflowConnect of the rule units (rule_units.h).
jobject NewWorkflowLockObject(const QXWorkflowLockStruct *lock);
void GetWorkflowLock(jobject object, QXWorkflowLockStruct *lock);  // zeroed first; key cut to 30 bytes

// Support-file keys: readers (0 or empty for a null key) and a new key.
struct SupportFileKeyParts {
  uint32_t fileType = 0;
  QXName name = "";
  QXInternalId fieldId = 0;
  QXInternalId fileId = 0;
};
void GetSupportFileKey(jobject key, SupportFileKeyParts &parts);
jobject NewSupportFileKey(const SupportFileKeyParts &parts);
// A SupportFile's key, path and time of last change written (nothing for a
// null object); its path read as a new text, or when it has none and
// `makeTemporary` is set, a new temporary file's name.
void SetSupportFileParts(jobject file, const SupportFileKeyParts &key, const char *path, QXTimestamp time);
char *GetSupportFilePath(jobject file, bool makeTemporary);
// Makes a new, empty file "sf..." with mode 0600 in the object's default
// output directory (the current one without an object) and writes its name
// into `buffer`; false, with the buffer empty, when no file can be made.
bool MakeSupportFileTempName(jobject file, char *buffer, size_t size);

// What the create and set natives read from any workflow object: name and
// new name (255 bytes each), help text and change diary (new texts), owner
// (255 bytes) and permissions. Owns its texts and list.
struct ObjectBaseParts {
  QXName name = "";
  QXName newName = "";
  char *helpText = nullptr;
  char *diary = nullptr;
  QXName owner = "";
  QXPermissionList permissions{0, nullptr};
  ObjectBaseParts() = default;
  ~ObjectBaseParts();
  ObjectBaseParts(const ObjectBaseParts &) = delete;
  ObjectBaseParts &operator=(const ObjectBaseParts &) = delete;
};
void GetObjectBaseParts(jobject object, ObjectBaseParts &parts);

// ---- menus, forms and views --------------------------------------------------------------
// The lists that the get-multiple reads of menus, views and containers
// share: which objects exist, and the common parts. Freed together.
struct MultipleBaseLists {
  QXBooleanList exists{0, nullptr};
  QXTextStringList help{0, nullptr}, diaries{0, nullptr};
  QXTimestampList times{0, nullptr};
  QXAccessNameList owners{0, nullptr}, changed{0, nullptr};
  QXPropListList props{0, nullptr};
  MultipleBaseLists() = default;
  ~MultipleBaseLists();
  MultipleBaseLists(const MultipleBaseLists &) = delete;
  MultipleBaseLists &operator=(const MultipleBaseLists &) = delete;
  bool Present(uint32_t i) const { return i < exists.count && exists.items[i] != 0; }
};


// What the create and set natives take from a Menu, a Schema or a View.
// Each owns its records.
struct MenuDefinition {
  uint32_t refreshCode = 0;
  QXCharMenuStruct menu{};
  QXPropList properties{0, nullptr};
  MenuDefinition() = default;
  ~MenuDefinition();
  MenuDefinition(const MenuDefinition &) = delete;
  MenuDefinition &operator=(const MenuDefinition &) = delete;
};
// False for a menu definition nested deeper than kMaxCharMenuDepth.
bool GetMenuDefinition(jobject menu, MenuDefinition &definition);

struct SchemaDefinition {
  QXCompoundSchema compound{};
  QXSortList sorts{0, nullptr};
  QXIndexList indexes{0, nullptr};
  QXArchiveInfoStruct archive{};
  QXAuditInfoStruct audit{};
  QXInternalIdList groups{0, nullptr};
  QXEntryListFieldList listFields{0, nullptr};
  QXPropList properties{0, nullptr};
  QXName defaultVui = "";
  SchemaDefinition() = default;
  ~SchemaDefinition();
  SchemaDefinition(const SchemaDefinition &) = delete;
  SchemaDefinition &operator=(const SchemaDefinition &) = delete;
};
void GetSchemaDefinition(jobject schema, SchemaDefinition &definition);

struct ViewDefinition {
  QXName form = "";
  QXInternalId vuiId = 0;
  QXPropList properties{0, nullptr};
  char locale[65] = "";
  uint32_t vuiType = 0;
  ViewDefinition() = default;
  ~ViewDefinition();
  ViewDefinition(const ViewDefinition &) = delete;
  ViewDefinition &operator=(const ViewDefinition &) = delete;
};
void GetViewDefinition(jobject view, ViewDefinition &definition);
// The form and view id of a ViewKey (empty and 0 for a null key).
void GetViewKey(jobject key, char *form, QXInternalId *vuiId);
// The name of a menu or form key (empty for none).
void GetObjectKeyName(jobject key, char *name);

jobject NewMenuObject(const char *name);
jobject NewSchemaObject(const char *name);
jobject NewViewObject(const char *name, QXInternalId vuiId);
// Keys of the names of a list: null for a null list, empty for none.
jobjectArray NewMenuKeys(const QXNameList *names);
jobjectArray NewSchemaKeys(const QXNameList *names);

// The load operations: ask the server for the parts whose criteria byte is
// 1 (a shorter array asks for none of the missing ones) and set them on the
// object when the call gives less than 2. The Read forms take a control
// record; the Load forms build it from the Proxy and QXServerUser and
// report through the QXServerUser (2 and 3 throw).
constexpr int kMenuParts = 8, kSchemaParts = 14, kViewParts = 9;
int32_t ReadMenuParts(QXControlStruct *control, jobject menu, const char *name, const uint8_t *asked, int count,
                      QXStatusList *status);
int32_t ReadSchemaParts(QXControlStruct *control, jobject schema, const char *name, const uint8_t *asked, int count,
                        QXStatusList *status);
int32_t ReadViewParts(QXControlStruct *control, jobject view, const char *form, QXInternalId vuiId,
                      const uint8_t *asked, int count, QXStatusList *status);
void LoadMenuObject(jobject proxy, jobject user, jobject menu, const char *name, const uint8_t *asked, int count);
void LoadSchemaObject(jobject proxy, jobject user, jobject schema, const char *name, const uint8_t *asked, int count);
void LoadViewObject(jobject proxy, jobject user, jobject view, const char *form, QXInternalId vuiId,
                    const uint8_t *asked, int count);
// A new View of a form and an id, without a name.
jobject NewFormViewObject(const char *form, QXInternalId vuiId);
// The get-multiple reads: one new object per name or id asked, in order,
// with the parts of the criteria bytes set as the Read forms set them; an
// object the server lacks keeps only its key. Both return the API's code;
// the array is made only below 2.
int32_t ReadManyMenus(QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, const uint8_t *asked,
                      int count, jobjectArray *menus, QXStatusList *status);
int32_t ReadManyViews(QXControlStruct *control, const char *form, QXInternalIdList *ids, QXTimestamp changedSince,
                      const uint8_t *asked, int count, jobjectArray *views, QXStatusList *status);

// ---- administration results -----------------------------------------------------------------

// Roles: null for a null list or when any role cannot be built.
jobjectArray NewRoleInfos(const QXRoleInfoList *list);
jobject NewUserInfo(const QXUserInfoStruct *user);
jobjectArray NewUserInfos(const QXUserInfoList *list);  // null for null or empty
jobject NewProcessResult(int32_t status, const char *output);
// A result of the rows' count with each row's values set in order.
jobject NewSQLResult(const QXValueListList *rows);
void SetSQLResultTotal(jobject result, int32_t total);
// Export items (a null array leaves the list).
void GetStructItemList(jobjectArray array, QXStructItemList &list);
// A localized-value request: name and message type, then the if/else
// selector and action (types 1 and 2) or an id in the selector's place
// (types 5, 8 and 15). The list of an array (empty for null).
void GetLocalizedRequest(jobject object, QXLocalizedRequestStruct *request);
void GetLocalizedRequestList(jobjectArray array, QXLocalizedRequestList &list);

// ---- containers -------------------------------------------------------------------------

// Container texts hold at most this many bytes with their zero.
constexpr uint32_t kContainerLabelBytes = 255;
constexpr uint32_t kContainerDescriptionBytes = 2000;

// What the create and set calls take from a Container. Owns its records.
struct ContainerDefinition {
  char *label = nullptr;
  char *description = nullptr;
  QXContainerOwnerObjList owners{0, nullptr};
  uint32_t type = 0;
  QXPropList properties{0, nullptr};
  QXReferenceList references{0, nullptr};
  QXInternalIdList groups{0, nullptr};
  QXName newName = "";
  QXBoolean removeFlag = 0;
  ContainerDefinition() = default;
  ~ContainerDefinition();
  ContainerDefinition(const ContainerDefinition &) = delete;
  ContainerDefinition &operator=(const ContainerDefinition &) = delete;
};
void GetContainerDefinition(jobject container, ContainerDefinition &definition);

// The parts of a container that a read gave: 0 label (char *), 1
// description (char *), 2 owners, 3 type, 4 properties, 5 references,
// 6 permitted groups, then those of every workflow object: 7 permissions,
// 8 help text (char *), 9 time of last change, 10 owner and 11 last
// changed by (255 bytes each), 12 change diary (char *); null for a part
// not read.
struct ContainerParts {
  static constexpr int kParts = 13;
  const void *part[kParts] = {};
};
jobject NewContainerObject(const char *name, const ContainerParts &parts);  // name null: no key
jobjectArray NewContainerObjects(const QXNameList *names);  // null for null or empty
jobjectArray NewContainerListInfos(const QXContainerInfoList *list);  // null for null or empty

// The criteria of the container list and multiple reads (either class;
// null gives nothing), and the reference types of a ContainerCriteria.
struct ContainerListRequest {
  QXTimestamp changedSince = 0;
  QXContainerTypeList types{0, nullptr};
  QXContainerOwnerObjList owners{0, nullptr};
  QXBoolean attribute = 0;
  QXNameList names{0, nullptr};
  ContainerListRequest() = default;
  ~ContainerListRequest();
  ContainerListRequest(const ContainerListRequest &) = delete;
  ContainerListRequest &operator=(const ContainerListRequest &) = delete;
};
void GetContainerListCriteria(jobject criteria, ContainerListRequest &request);
void GetContainerReferenceTypes(jobject criteria, QXReferenceTypeList &types);
// The criteria bytes of a ContainerCriteria (null for none): 0 permissions,
// 1 administrator groups, 2 owner objects, 3 label, 4 description, 5 type,
// 6 references, 7 help text, 8 owner, 9 timestamp, 10 last changed by,
// 11 change diary, 12 properties.
constexpr int kContainerCriteria = 13;
jbooleanArray GetContainerCriteriaFlags(jobject criteria);
// The container reads ask for the parts whose byte is 1 and set every part
// a Container holds, those not asked for empty. ReadManyContainers makes one
// new Container per name (every container when none is named), one the
// server lacks keeping only its name. Both return the API's code; the
// array is made only below 2.
int32_t ReadOneContainer(QXControlStruct *control, jobject container, const char *name,
                         QXReferenceTypeList *referenceTypes, const uint8_t *asked, int count, QXStatusList *status);
int32_t ReadManyContainers(QXControlStruct *control, ContainerListRequest &request, QXNameList *names,
                           QXReferenceTypeList *referenceTypes, const uint8_t *asked, int count,
                           jobjectArray *containers, QXStatusList *status);
// Gives a Container the key of `name`.
void SetContainerName(jobject container, const char *name);

// The criteria of the field reads: part k is asked for when byte k is 1.
void FieldCriteriaBytes(jobject criteria, uint8_t asked[FieldParts::kParts]);

// The reads of the field natives: one field into `field`, and the fields of
// `ids` as a new Field array (missing ones made with their requested id and
// setPresent(false)). Both return the API's code; status in `status`.
int32_t ReadOneField(QXControlStruct *control, jobject field, const char *form, QXInternalId id,
                     const uint8_t asked[FieldParts::kParts], QXStatusList *status);
int32_t ReadManyFields(QXControlStruct *control, const char *form, QXInternalIdList *ids,
                       const uint8_t asked[FieldParts::kParts], jobjectArray *fields, QXStatusList *status);

// FieldKey and FieldListCriteria (a null object gives an empty form).
void GetFieldKey(jobject key, char *form, QXInternalId *fieldId);
struct FieldListRequest {
  QXName form = "";
  QXTimestamp changedSince = 0;
  uint32_t fieldType = 0;
  QXInternalIdList ids{0, nullptr};
  FieldListRequest() = default;
  ~FieldListRequest();
  FieldListRequest(const FieldListRequest &) = delete;
  FieldListRequest &operator=(const FieldListRequest &) = delete;
};
void GetFieldListCriteria(jobject criteria, FieldListRequest &request);

// The field records of the qualification parser from a Field array (a null
// array gives an empty list); FreeQualifierFields releases them.
void GetQualifierFields(jobjectArray fields, QualifierFieldList &list);
void FreeQualifierFields(QualifierFieldList &list);
// One Field as the parser's field record (zero-filled by the caller).
void GetQualifierField(jobject field, QualifierFieldRecord &record);

}  // namespace qxjni

#endif
