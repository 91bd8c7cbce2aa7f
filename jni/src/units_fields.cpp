// Converter units of the fields of forms: Field and its key and criteria,
// the limits of every data type (FieldLimitInfo, one arm per data type), the
// mappings of join, view and vendor fields, display instances, the field
// reads and the field records of the qualification parser.
#include <string.h>

#include "jni_calls.h"
#include "qx/api/fields.h"
#include "qx/qxfree.h"
#include "struct_units.h"
#include "units.h"

namespace qxjni {

namespace {

// ---- limits, one unit per data type --------------------------------------------------

const MemberDesc kIntegerLimit[] = {
    QX_UNIT_MEMBER(SignedLong, QXIntegerLimits, lowRange, row::IntegerLimitInfo::getLowRange),
    QX_UNIT_MEMBER(SignedLong, QXIntegerLimits, highRange, row::IntegerLimitInfo::getHighRange),
};
// Real limits carry their ranges as doubles together with an int precision.
const MemberDesc kRealLimit[] = {
    QX_UNIT_MEMBER(Double, QXRealLimits, lowRange, row::RealLimitInfo::getLowRange),
    QX_UNIT_MEMBER(Double, QXRealLimits, highRange, row::RealLimitInfo::getHighRange),
    QX_UNIT_MEMBER(Int, QXRealLimits, precision, row::RealLimitInfo::getPrecision),
};
// Character limits mix int options, a menu name and a pattern text.
const MemberDesc kCharLimit[] = {
    QX_UNIT_MEMBER(Int, QXCharLimits, maximumLength, row::CharLimitInfo::getMaxLength),
    QX_UNIT_MEMBER(Int, QXCharLimits, menuStyle, row::CharLimitInfo::getMenuStyle),
    QX_UNIT_MEMBER(Int, QXCharLimits, queryByExample, row::CharLimitInfo::getQBEMatch),
    QX_UNIT_MEMBER(Name, QXCharLimits, charMenu, row::CharLimitInfo::getCharMenu),
    QX_UNIT_MEMBER(Text, QXCharLimits, pattern, row::CharLimitInfo::getPattern),
    QX_UNIT_MEMBER(Int, QXCharLimits, fullTextOption, row::CharLimitInfo::getFullTextOption),
};
const MemberDesc kDiaryLimit[] = {
    QX_UNIT_MEMBER(Int, QXDiaryLimits, fullTextOption, row::DiaryLimitInfo::getFullTextOption),
};
// Unlike real limits, decimal ranges travel as text through the AsString getters.
const MemberDesc kDecimalLimit[] = {
    QX_UNIT_MEMBER(Text, QXDecimalLimits, lowRange, row::DecimalLimitInfo::getLowRangeAsString),
    QX_UNIT_MEMBER(Text, QXDecimalLimits, highRange, row::DecimalLimitInfo::getHighRangeAsString),
    QX_UNIT_MEMBER(Int, QXDecimalLimits, precision, row::DecimalLimitInfo::getPrecision),
};
// The constructor takes no full-text option.
const MemberDesc kAttachmentLimit[] = {
    QX_UNIT_MEMBER(UnsignedLong, QXAttachmentLimits, maximumSize, row::AttachmentLimitInfo::getMaxSize),
    QX_UNIT_MEMBER(Int, QXAttachmentLimits, attachmentType, row::AttachmentLimitInfo::getAttachType),
    QX_UNIT_READ(Int, QXAttachmentLimits, fullTextOption, row::AttachmentLimitInfo::getFullTextOption),
};
// Currency limits use text ranges like decimal, plus the functional and allowable currency detail
// lists.
const MemberDesc kCurrencyLimit[] = {
    QX_UNIT_MEMBER(Text, QXCurrencyLimits, lowRange, row::CurrencyLimitInfo::getLowRangeAsString),
    QX_UNIT_MEMBER(Text, QXCurrencyLimits, highRange, row::CurrencyLimitInfo::getHighRangeAsString),
    QX_UNIT_MEMBER(Int, QXCurrencyLimits, precision, row::CurrencyLimitInfo::getPrecision),
    QX_UNIT_MEMBER(CurrencyDetails, QXCurrencyLimits, functionalCurrencies, row::CurrencyLimitInfo::getFunctional),
    QX_UNIT_MEMBER(CurrencyDetails, QXCurrencyLimits, allowableCurrencies, row::CurrencyLimitInfo::getAllowable),
};
const MemberDesc kTableLimit[] = {
    QX_UNIT_MEMBER(Int, QXTableLimits, numberOfColumns, row::TableLimitInfo::getColumnCount),
    QX_UNIT_MEMBER(Qualifier, QXTableLimits, qualifier, row::TableLimitInfo::getQualifier),
    QX_UNIT_MEMBER(Int, QXTableLimits, maximumRows, row::TableLimitInfo::getMaxRetrieve),
    QX_UNIT_MEMBER(Name, QXTableLimits, schema, row::TableLimitInfo::getSchema),
    QX_UNIT_MEMBER(ServerName, QXTableLimits, server, row::TableLimitInfo::getServer),
    QX_UNIT_MEMBER(Name, QXTableLimits, sampleSchema, row::TableLimitInfo::getSampleSchema),
    QX_UNIT_MEMBER(ServerName, QXTableLimits, sampleServer, row::TableLimitInfo::getSampleServer),
};
// Column limits are named by field rows (m_), not by getters.
const MemberDesc kColumnLimit[] = {
    QX_UNIT_MEMBER(FieldId, QXColumnLimits, parent, row::ColumnLimitInfo::m_parent),
    QX_UNIT_MEMBER(FieldId, QXColumnLimits, dataField, row::ColumnLimitInfo::m_dataField),
    QX_UNIT_MEMBER(Int, QXColumnLimits, dataSource, row::ColumnLimitInfo::m_dataSource),
    QX_UNIT_MEMBER(Int, QXColumnLimits, colLength, row::ColumnLimitInfo::m_colLength),
};
const MemberDesc kViewLimit[] = {
    QX_UNIT_MEMBER(Int, QXViewLimits, maximumLength, row::ViewLimits::getMaxLength),
};
const MemberDesc kDisplayLimit[] = {
    QX_UNIT_MEMBER(Int, QXDisplayLimits, maximumLength, row::DisplayLimits::getMaxLength),
};

// Each unit ties a Java class and one of its constructor rows to its member table. Currency uses
// init_3, while column, view and display use init_2.
const UnitDesc kIntegerUnit = QX_UNIT(IntegerLimitInfo, init, kIntegerLimit);
const UnitDesc kRealUnit = QX_UNIT(RealLimitInfo, init, kRealLimit);
const UnitDesc kCharUnit = QX_UNIT(CharLimitInfo, init, kCharLimit);
const UnitDesc kDiaryUnit = QX_UNIT(DiaryLimitInfo, init, kDiaryLimit);
const UnitDesc kDecimalUnit = QX_UNIT(DecimalLimitInfo, init, kDecimalLimit);
const UnitDesc kAttachmentUnit = QX_UNIT(AttachmentLimitInfo, init, kAttachmentLimit);
const UnitDesc kCurrencyUnit = QX_UNIT(CurrencyLimitInfo, init_3, kCurrencyLimit);
const UnitDesc kTableUnit = QX_UNIT(TableLimitInfo, init, kTableLimit);
const UnitDesc kColumnUnit = QX_UNIT(ColumnLimitInfo, init_2, kColumnLimit);
const UnitDesc kViewUnit = QX_UNIT(ViewLimits, init_2, kViewLimit);
const UnitDesc kDisplayUnit = QX_UNIT(DisplayLimits, init_2, kDisplayLimit);

// One arm per data type with limits; enumerations (no unit) choose their
// constructor by list style.
struct LimitArm {
  // The data type that selects this arm.
  uint32_t dataType;
  // A null unit marks enumeration limits, which NewEnumLimit and GetEnumLimit handle instead of a
  // unit.
  const UnitDesc *unit;
};
// A data type not listed here has no limit object in either direction.
const LimitArm kLimitArms[] = {
    {2, &kIntegerUnit}, {3, &kRealUnit},        {4, &kCharUnit},      {5, &kDiaryUnit},
    {6, nullptr},       {10, &kDecimalUnit},    {11, &kAttachmentUnit}, {12, &kCurrencyUnit},
    {33, &kTableUnit},  {34, &kColumnUnit},     {42, &kViewUnit},     {43, &kDisplayUnit},
};

// A linear scan that returns the first arm with a matching data type, or null when none matches.
const LimitArm *ArmOf(uint32_t dataType) {
  for (const LimitArm &arm : kLimitArms)
    if (arm.dataType == dataType) return &arm;
  return nullptr;
}

// The list style chooses both the item kind and the constructor: 1 gives NameIDs with init, and 2
// gives custom items with init_2. The style is then set on the object through its setter.
jobject NewEnumLimit(const QXEnumLimits &e) {
  const ClassCache &c = cache::EnumLimitInfo;
  jobject items = nullptr, object = nullptr;
  if (e.listStyle == 1) {
    items = JNameID::NewObjects(&e.u.enumRegularLimits);
    object = Construct(c, row::EnumLimitInfo::init, items);
  } else if (e.listStyle == 2) {
    items = JEnumItem::NewObjects(&e.u.enumCustomLimits);
    object = Construct(c, row::EnumLimitInfo::init_2, items);
  }
  DeleteLocal(items);
  CallVoid(object, Mid(c, row::EnumLimitInfo::setEnumListStyle), static_cast<jint>(e.listStyle));
  return object;
}

// Reads the list style first, because it decides which union member is filled. An object of
// another class leaves e untouched.
void GetEnumLimit(jobject object, QXEnumLimits &e) {
  const ClassCache &c = cache::EnumLimitInfo;
  if (!IsInstance(object, c)) return;
  e.listStyle = static_cast<uint32_t>(CallInt(object, Mid(c, row::EnumLimitInfo::getEnumListStyle)));
  jobjectArray items = nullptr;
  if (e.listStyle == 1) {
    items = static_cast<jobjectArray>(CallObject(object, Mid(c, row::EnumLimitInfo::getEnumRegularLimit)));
    // A null regular list leaves enumRegularLimits as it was.
    if (items != nullptr) JNameID::GetQXList(items, &e.u.enumRegularLimits);
  } else if (e.listStyle == 2) {
    items = static_cast<jobjectArray>(CallObject(object, Mid(c, row::EnumLimitInfo::getEnumCustomLimit)));
    JEnumItem::GetQXList(items, &e.u.enumCustomLimits);
  }
  DeleteLocal(items);
}

// ---- mappings and display instances ------------------------------------------------------

const MemberDesc kJoinMapping[] = {
    QX_UNIT_MEMBER(Int, QXFieldMappingStruct, u.join.formIndex, row::JoinMappingInfo::getIndex),
    QX_UNIT_MEMBER(UnsignedLong, QXFieldMappingStruct, u.join.memberFieldId, row::JoinMappingInfo::getFieldIDAsLong),
};
// View and vendor mappings both use the same union member, u.externalFieldName.
const MemberDesc kViewMapping[] = {
    QX_UNIT_MEMBER(Name, QXFieldMappingStruct, u.externalFieldName, row::ViewMappingInfo::getFieldName),
};
const MemberDesc kVendorMapping[] = {
    QX_UNIT_MEMBER(Name, QXFieldMappingStruct, u.externalFieldName, row::VendorMappingInfo::getFieldName),
};
const UnitDesc kJoinMappingUnit = QX_UNIT(JoinMappingInfo, init, kJoinMapping);
const UnitDesc kViewMappingUnit = QX_UNIT(ViewMappingInfo, init, kViewMapping);
const UnitDesc kVendorMappingUnit = QX_UNIT(VendorMappingInfo, init, kVendorMapping);
// By mapping type; 0 and 1 (and unknown types) are a plain FieldMappingInfo.
const UnitDesc *const kMappingUnits[] = {nullptr, nullptr, &kJoinMappingUnit, &kViewMappingUnit, &kVendorMappingUnit};

// One display instance: its view id and its property list.
const MemberDesc kDisplayInstance[] = {
    QX_UNIT_MEMBER(UnsignedLong, QXDisplayInstanceStruct, vuiId, row::DisplayInstanceInfo::getVUIIdAsLong),
    QX_UNIT_MEMBER(Props, QXDisplayInstanceStruct, properties, row::DisplayInstanceInfo::getVUIProperties),
};
const UnitDesc kDisplayInstanceUnit = QX_UNIT(DisplayInstanceInfo, init, kDisplayInstance);
// A display list is the common properties plus an item array. The array's length is kept in count
// and each item goes through kDisplayInstanceUnit.
const MemberDesc kDisplayList[] = {
    QX_UNIT_MEMBER(Props, QXDisplayInstanceList, commonProperties, row::DisplayInstanceList::getCommonProperties),
    QX_UNIT_ITEMS(QXDisplayInstanceList, count, QXDisplayInstanceStruct, row::DisplayInstanceList::getDisplayInstances,
                  kDisplayInstanceUnit),
};
const UnitDesc kDisplayListUnit = QX_UNIT(DisplayInstanceList, init, kDisplayList);

// ---- the field object --------------------------------------------------------------------

// What the create and set calls take from a Field, all read through getters.
const MemberDesc kFieldDefinition[] = {
    QX_UNIT_READ(Name, FieldDefinition, form, row::Field::getSchema),
    QX_UNIT_READ(FieldId, FieldDefinition, fieldId, row::Field::getFieldID),
    QX_UNIT_READ(Int, FieldDefinition, dataType, row::Field::getDataTypeAsInt),
    QX_UNIT_READ(Int, FieldDefinition, fieldOption, row::Field::getFieldOption),
    QX_UNIT_READ(Int, FieldDefinition, createMode, row::Field::getCreateMode),
    QX_UNIT_READ(Int, FieldDefinition, auditOption, row::Field::getAuditOption),
    QX_UNIT_READ(Int, FieldDefinition, setFieldOptions, row::Field::getSetFieldOptions),
    QX_UNIT_READ(Boolean, FieldDefinition, reservedIdOk, row::Field::getReservedIDOK),
    QX_UNIT_READ(Limit, FieldDefinition, limit, row::Field::getFieldLimit),
    QX_UNIT_READ(Value, FieldDefinition, defaultValue, row::Field::getDefaultValue),
    QX_UNIT_READ(Mapping, FieldDefinition, mapping, row::Field::getFieldMap),
    QX_UNIT_READ(DisplayList, FieldDefinition, display, row::Field::getDisplayInstance),
};
const UnitDesc kFieldDefinitionUnit = QX_UNIT(Field, init, kFieldDefinition);

// The setter of each part of a field read, by criteria position, how the
// part becomes its argument, and the field the setter assigns.
const PartSetter kPartSetters[FieldParts::kParts] = {
    {MemberKind::Name, sizeof(QXName), &cache::ObjectBase, row::ObjectBase::setName, row::ObjectBase::m_name},
    {MemberKind::Mapping, 0, &cache::Field, row::Field::setFieldMap, row::Field::m_fieldMap},
    {MemberKind::Int, 0, &cache::Field, row::Field::setIntDataType, row::Field::m_dataType},
    {MemberKind::Int, 0, &cache::Field, row::Field::setFieldOption, row::Field::m_fieldOption},
    {MemberKind::Int, 0, &cache::Field, row::Field::setCreateMode, row::Field::m_createMode},
    {MemberKind::Value, 0, &cache::Field, row::Field::setDefaultValue, row::Field::m_defaultValue},
    {MemberKind::Permissions, 0, &cache::ObjectBase, row::ObjectBase::setPermissions,
     row::ObjectBase::m_permissionList},
    {MemberKind::Limit, 0, &cache::Field, row::Field::setFieldLimit, row::Field::m_fieldLimit},
    {MemberKind::DisplayList, 0, &cache::Field, row::Field::setDisplayInstance, row::Field::m_displayInstance},
    QX_OBJECT_BASE_PARTS,
};

// A new Field of `form` (a String, shared by the fields of one read: a
// String cannot change) and `fieldId`, with its own NameID.
jobject NewFieldOfForm(jstring form, QXInternalId fieldId) {
  // Wraps form in a new NameID through its m_name field, then constructs the Field with that
  // NameID and the id as a jlong.
  jobject name = NewNameObject(cache::NameID, row::NameID::m_name, form);
  jobject field = Construct(cache::Field, row::Field::init, name, static_cast<jlong>(fieldId));
  DeleteLocal(name);
  return field;
}

}  // namespace

// Returns null for a null limit or for a data type without an arm. Each unit's members lie within
// the union, so &limit->u is the record the unit reads.
jobject NewFieldLimitObject(const QXFieldLimitStruct *limit) {
  if (limit == nullptr) return nullptr;
  const LimitArm *arm = ArmOf(limit->dataType);
  if (arm == nullptr) return nullptr;
  if (arm->unit == nullptr) return NewEnumLimit(limit->u.enumLimit);
  return NewUnitObject(*arm->unit, &limit->u);
}

void GetFieldLimit(jobject object, QXFieldLimitStruct *limit) {
  if (object == nullptr || limit == nullptr || !IsInstance(object, cache::FieldLimitInfo)) return;
  // The data type is read first because it picks the arm. An unlisted type leaves the union
  // untouched.
  limit->dataType = static_cast<uint32_t>(CallInt(object, Mid(cache::FieldLimitInfo, row::FieldLimitInfo::getDataType)));
  const LimitArm *arm = ArmOf(limit->dataType);
  if (arm == nullptr) return;
  if (arm->unit == nullptr)
    GetEnumLimit(object, limit->u.enumLimit);
  else
    GetUnitRecord(*arm->unit, object, &limit->u);
}

// Mapping types 2 to 4 have units. Every other type gets a plain FieldMappingInfo that carries
// only the type. For example, fieldType 7 is past the five-entry table and becomes
// FieldMappingInfo(7).
jobject NewFieldMappingObject(const QXFieldMappingStruct *mapping) {
  if (mapping == nullptr) return nullptr;
  if (mapping->fieldType < sizeof kMappingUnits / sizeof kMappingUnits[0] && kMappingUnits[mapping->fieldType] != nullptr)
    return NewUnitObject(*kMappingUnits[mapping->fieldType], mapping);
  return Construct(cache::FieldMappingInfo, row::FieldMappingInfo::init_2, static_cast<jint>(mapping->fieldType));
}

void GetFieldMapping(jobject object, QXFieldMappingStruct *mapping) {
  if (mapping == nullptr) return;
  // The struct is zeroed and given type 1, so a null object yields a mapping of type 1.
  memset(mapping, 0, sizeof *mapping);
  mapping->fieldType = 1;
  if (object == nullptr) return;
  uint32_t type =
      static_cast<uint32_t>(CallInt(object, Mid(cache::FieldMappingInfo, row::FieldMappingInfo::getFieldType)));
  // A type above 4 is stored as 0 and reads no unit. For example, type 9 becomes 0 with an
  // otherwise zeroed mapping.
  mapping->fieldType = type <= 4 ? type : 0;
  if (type < sizeof kMappingUnits / sizeof kMappingUnits[0] && kMappingUnits[type] != nullptr)
    GetUnitRecord(*kMappingUnits[type], object, mapping);
}

jobject NewDisplayInstanceListObject(const QXDisplayInstanceList *list) {
  return NewUnitObject(kDisplayListUnit, list);
}

void GetDisplayInstanceList(jobject object, QXDisplayInstanceList *list) {
  GetUnitRecord(kDisplayListUnit, object, list);
}

// Frees the members that hold heap memory: the limit, the default value and the display list.
FieldDefinition::~FieldDefinition() {
  FreeQXFieldLimitStruct(&limit, 0);
  FreeQXValueStruct(&defaultValue, 0);
  FreeQXDisplayInstanceList(&display, 0);
}

void GetFieldDefinition(jobject field, FieldDefinition &definition) {
  definition.mapping.fieldType = 1;  // also for a null object
  GetUnitRecord(kFieldDefinitionUnit, field, &definition);
}

// A null form becomes an empty String. The String is released after the field holds its NameID.
jobject NewFieldObject(const char *form, QXInternalId fieldId) {
  jstring text = CharToJString(form != nullptr ? form : "");
  jobject field = NewFieldOfForm(text, fieldId);
  DeleteLocal(text);
  return field;
}

// With made true the class check is skipped, which is meant for Fields just constructed here.
// Otherwise the parts are applied only to an actual Field.
void SetFieldParts(jobject field, const FieldParts &parts, bool made) {
  if (made || IsInstance(field, cache::Field)) ApplyParts(field, kPartSetters, FieldParts::kParts, parts.part, made);
}

// Clears every flag, then copies up to FieldParts::kParts Java booleans byte by byte. Later
// positions stay 0. For example, 5 flags fill asked[0..4]. JNI_ABORT releases the elements without
// copying anything back, since they were only read.
void FieldCriteriaBytes(jobject criteria, uint8_t asked[FieldParts::kParts]) {
  memset(asked, 0, FieldParts::kParts);
  jbooleanArray flags = static_cast<jbooleanArray>(
      CallObject(criteria, Mid(cache::FieldCriteria, row::FieldCriteria::getParameters)));
  int n = ArrayLength(flags);
  if (n > FieldParts::kParts) n = FieldParts::kParts;
  if (n > 0) {
    JNIEnv *env = Env();
    jboolean *bytes = env->GetBooleanArrayElements(flags, nullptr);
    if (bytes != nullptr) {
      memcpy(asked, bytes, static_cast<size_t>(n));
      env->ReleaseBooleanArrayElements(flags, bytes, JNI_ABORT);
    }
    TakeException(env);
  }
  DeleteLocal(flags);
}

// Reads one field into local buffers. Part k passes its buffer only when asked[k] is 1, otherwise
// null, so the order of out must match both the QXGetField arguments and kPartSetters.
int32_t ReadOneField(QXControlStruct *control, jobject field, const char *form, QXInternalId id,
                     const uint8_t asked[FieldParts::kParts], QXStatusList *status) {
  // The QXName arrays go into out as pointers to their first character.
  QXName name = "", owner = "", lastChanged = "";
  QXFieldMappingStruct mapping{};
  uint32_t dataType = 0, option = 0, createMode = 0;
  QXValueStruct value{};
  QXPermissionList permissions{0, nullptr};
  QXFieldLimitStruct limit{};
  QXDisplayInstanceList display{};
  char *help = nullptr, *diary = nullptr;
  QXTimestamp time = 0;
  void *const out[FieldParts::kParts] = {name,  &mapping, &dataType, &option, &createMode, &value, &permissions,
                                         &limit, &display, &help,     &time,   owner,       lastChanged, &diary};
  void *want[FieldParts::kParts];
  // Only a flag of exactly 1 counts as asked.
  for (int k = 0; k < FieldParts::kParts; ++k) want[k] = asked[k] == 1 ? out[k] : nullptr;
  int32_t rc = QXGetField(control, form, id, static_cast<char *>(want[0]), static_cast<QXFieldMappingStruct *>(want[1]),
                          static_cast<uint32_t *>(want[2]), static_cast<uint32_t *>(want[3]),
                          static_cast<uint32_t *>(want[4]), nullptr, static_cast<QXValueStruct *>(want[5]),
                          static_cast<QXPermissionList *>(want[6]), static_cast<QXFieldLimitStruct *>(want[7]),
                          static_cast<QXDisplayInstanceList *>(want[8]), static_cast<char **>(want[9]),
                          static_cast<QXTimestamp *>(want[10]), static_cast<char *>(want[11]),
                          static_cast<char *>(want[12]), static_cast<char **>(want[13]), status);
  // The parts are applied only when rc is below 2. At 2 and above the buffers are only freed.
  if (rc < 2) {
    FieldParts parts;
    for (int k = 0; k < FieldParts::kParts; ++k) parts.part[k] = want[k];
    SetFieldParts(field, parts);
  }
  // Freed on every path. Unasked parts are still zero-initialised, so the same calls serve both
  // cases.
  FreeQXValueStruct(&value, 0);
  FreeQXPermissionList(&permissions, 0);
  FreeQXFieldLimitStruct(&limit, 0);
  FreeQXDisplayInstanceList(&display, 0);
  QXHeapFree(help);
  QXHeapFree(diary);
  return rc;
}

namespace {

// The part lists of a multiple read, freed at the end.
struct FieldLists {
  // Every list starts empty, so the destructor frees only what the read filled.
  QXBooleanList exists{0, nullptr};
  QXInternalIdList ids{0, nullptr};
  QXNameList names{0, nullptr};
  QXFieldMappingList mappings{0, nullptr};
  QXUnsignedIntList dataTypes{0, nullptr}, options{0, nullptr}, createModes{0, nullptr};
  QXValueList values{0, nullptr};
  QXPermissionListList permissions{0, nullptr};
  QXFieldLimitList limits{0, nullptr};
  QXDisplayInstanceListList display{0, nullptr};
  QXTextStringList helpTexts{0, nullptr};
  QXTimestampList times{0, nullptr};
  QXAccessNameList owners{0, nullptr}, lastChanged{0, nullptr};
  QXTextStringList diaries{0, nullptr};
  ~FieldLists() {
    FreeQXBooleanList(&exists, 0);
    FreeQXInternalIdList(&ids, 0);
    FreeQXNameList(&names, 0);
    FreeQXFieldMappingList(&mappings, 0);
    FreeQXUnsignedIntList(&dataTypes, 0);
    FreeQXUnsignedIntList(&options, 0);
    FreeQXUnsignedIntList(&createModes, 0);
    FreeQXValueList(&values, 0);
    FreeQXPermissionListList(&permissions, 0);
    FreeQXFieldLimitList(&limits, 0);
    FreeQXDisplayInstanceListList(&display, 0);
    FreeQXTextStringList(&helpTexts, 0);
    FreeQXTimestampList(&times, 0);
    FreeQXAccessNameList(&owners, 0);
    FreeQXAccessNameList(&lastChanged, 0);
    FreeQXTextStringList(&diaries, 0);
  }
};

// Returns the item pointer at i, or null when i is past the list's end.
template <typename List>
const void *TextOf(const List &list, uint32_t i) {
  return i < list.count ? static_cast<const void *>(list.items[i]) : nullptr;
}

}  // namespace

// One QXGetMultipleFields call fills exists and ids every time, and each other list only when
// asked. One Field is built per exists entry. An absent one gets setPresent(false) and nothing
// else, and a present one gets its asked parts from position i of each list.
int32_t ReadManyFields(QXControlStruct *control, const char *form, QXInternalIdList *ids,
                       const uint8_t asked[FieldParts::kParts], jobjectArray *fields, QXStatusList *status) {
  FieldLists l;
  // Yields the list pointer when part k is asked, or a null of the same pointer type when it is
  // not.
  auto ask = [&](int k, auto *list) { return asked[k] == 1 ? list : nullptr; };
  int32_t rc = QXGetMultipleFields(
      control, form, ids, &l.exists, &l.ids, ask(0, &l.names), ask(1, &l.mappings), ask(2, &l.dataTypes),
      ask(3, &l.options), ask(4, &l.createModes), nullptr, ask(5, &l.values), ask(6, &l.permissions),
      ask(7, &l.limits), ask(8, &l.display), ask(9, &l.helpTexts), ask(10, &l.times), ask(11, &l.owners),
      ask(12, &l.lastChanged), ask(13, &l.diaries), status);
  // Returns without building an array when rc is 2 or more, when nothing came back, or when the
  // caller gave nowhere to put it.
  if (rc >= 2 || l.exists.count == 0 || fields == nullptr) return rc;
  // A single String is shared by every Field of this read.
  jstring formText = CharToJString(form != nullptr ? form : "");
  // Help texts and diaries are lists of pointers: the part is the item.
  // Every Field is made here, of class Field itself: its parts go straight
  // into the fields its setters assign.
  *fields = BuildArray(cache::Field, static_cast<int>(l.exists.count), 16, OnMissing::Skip, [&](int at) -> jobject {
    uint32_t i = static_cast<uint32_t>(at);
    bool present = l.exists.items[i] == 1;
    // The id falls back through three sources. A present field uses the returned id, otherwise the
    // requested id at the same position, otherwise 0. For example, a missing field at position 1
    // of requested ids {7, 9} gets 9.
    QXInternalId id = present && i < l.ids.count ? l.ids.items[i] : (ids != nullptr && i < ids->count ? ids->items[i] : 0);
    jobject field = NewFieldOfForm(formText, id);
    if (!present) {
      CallVoid(field, Mid(cache::Field, row::Field::setPresent), JNI_FALSE);
      return field;
    }
    FieldParts parts;
    const void *got[FieldParts::kParts] = {
        ListItem(l.names, i),  ListItem(l.mappings, i), ListItem(l.dataTypes, i), ListItem(l.options, i),
        ListItem(l.createModes, i), ListItem(l.values, i), ListItem(l.permissions, i), ListItem(l.limits, i),
        ListItem(l.display, i), ListItem(l.helpTexts, i), ListItem(l.times, i), ListItem(l.owners, i),
        ListItem(l.lastChanged, i), ListItem(l.diaries, i)};
    for (int k = 0; k < FieldParts::kParts; ++k) parts.part[k] = asked[k] == 1 ? got[k] : nullptr;
    // made is true because this Field was just constructed with class Field.
    SetFieldParts(field, parts, true);
    return field;
  });
  DeleteLocal(formText);
  return rc;
}

// Clears both outputs first, so a null key yields an empty form and id 0. form must hold
// sizeof(QXName) bytes.
void GetFieldKey(jobject key, char *form, QXInternalId *fieldId) {
  const ClassCache &c = cache::FieldKey;
  form[0] = '\0';
  *fieldId = 0;
  if (key == nullptr) return;
  jobject name = CallObject(key, Mid(c, row::FieldKey::getSchemaName));
  NameOf(name, form, sizeof(QXName));
  DeleteLocal(name);
  *fieldId = static_cast<QXInternalId>(CallLong(key, Mid(c, row::FieldKey::getFieldIDAsLong)));
}

namespace {
const MemberDesc kFieldListCriteria[] = {
    QX_UNIT_READ(Name, FieldListRequest, form, row::FieldListCriteria::getSchemaName),
    QX_UNIT_READ(SignedLong, FieldListRequest, changedSince, row::FieldListCriteria::getTimestampAsLong),
    QX_UNIT_READ(UnsignedLong, FieldListRequest, fieldType, row::FieldListCriteria::getFieldTypeAsLong),
    QX_UNIT_READ(Ids, FieldListRequest, ids, row::FieldListCriteria::getFieldIDs),
};
const UnitDesc kFieldListCriteriaUnit = QX_UNIT(FieldListCriteria, getSchemaName, kFieldListCriteria);

// One field of the qualification parser, read from a Field.
const MemberDesc kQualifierField[] = {
    QX_UNIT_READ(FieldId, QualifierFieldRecord, fieldId, row::Field::getFieldID),
    QX_UNIT_READ(Int, QualifierFieldRecord, dataType, row::Field::getDataTypeAsInt),
    QX_UNIT_READ(Limit, QualifierFieldRecord, limits, row::Field::getFieldLimit),
};
const UnitDesc kQualifierFieldUnit = QX_UNIT(Field, init, kQualifierField);
}  // namespace

FieldListRequest::~FieldListRequest() { FreeQXInternalIdList(&ids, 0); }

void GetFieldListCriteria(jobject criteria, FieldListRequest &request) {
  GetUnitRecord(kFieldListCriteriaUnit, criteria, &request);
}

// Allocates zeroed records. count is set only after the allocation succeeds, so a failed
// allocation leaves an empty list for FreeQualifierFields. Pair every call with
// FreeQualifierFields.
void GetQualifierFields(jobjectArray fields, QualifierFieldList &list) {
  list.count = 0;
  list.records = nullptr;
  int count = ArrayLength(fields);
  if (count == 0) return;
  list.records = static_cast<QualifierFieldRecord *>(QXHeapCalloc(static_cast<size_t>(count), sizeof(QualifierFieldRecord)));
  if (list.records == nullptr) return;
  list.count = static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i) {
    jobject field = ArrayElement(fields, i);
    GetQualifierField(field, list.records[i]);
    DeleteLocal(field);
  }
}

void GetQualifierField(jobject field, QualifierFieldRecord &record) {
  GetUnitRecord(kQualifierFieldUnit, field, &record);
  // The name is the ObjectBase name.
  if (IsInstance(field, cache::ObjectBase)) {
    jobject name = CallObject(field, Mid(cache::ObjectBase, row::ObjectBase::getName));
    NameOf(name, record.name, sizeof record.name);
    DeleteLocal(name);
  }
}

// Frees each record's limits, then the array. It resets both members, so a second call frees
// nothing.
void FreeQualifierFields(QualifierFieldList &list) {
  for (uint32_t i = 0; i < list.count; ++i) FreeQXFieldLimitStruct(&list.records[i].limits, 0);
  QXHeapFree(list.records);
  list.count = 0;
  list.records = nullptr;
}

}  // namespace qxjni
