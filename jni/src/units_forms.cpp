// Converter units of form structure and administration records: form types
// (one arm per compound type), indexes, candidate fields, decoded alerts,
// archive and audit settings, and the groups of the server.
#include <string.h>

#include <string>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "struct_units.h"
#include "units.h"

namespace qxjni {

namespace {

// ---- form types ----------------------------------------------------------------------------

using Schema = QXCompoundSchema;
// Each entry ties a member of the join arm of the schema union to a JoinSchemaInfo getter. The two
// member names, the qualifier and the option are read and written through the one table.
const MemberDesc kJoinSchema[] = {
    QX_UNIT_MEMBER(Name, Schema, u.join.joinMemberA, row::JoinSchemaInfo::getMemberA),
    QX_UNIT_MEMBER(Name, Schema, u.join.joinMemberB, row::JoinSchemaInfo::getMemberB),
    QX_UNIT_MEMBER(Qualifier, Schema, u.join.joinQualifier, row::JoinSchemaInfo::getJoinQualification),
    QX_UNIT_MEMBER(Int, Schema, u.join.option, row::JoinSchemaInfo::getJoinOption),
};
// Ties the view arm of the union to ViewSchemaInfo. The table name is taken as characters and the
// key field as a name.
const MemberDesc kViewSchema[] = {
    QX_UNIT_MEMBER(TextChars, Schema, u.view.tableName, row::ViewSchemaInfo::getTableName),
    QX_UNIT_MEMBER(Name, Schema, u.view.keyFieldName, row::ViewSchemaInfo::getKeyField),
};
// Ties the vendor arm of the union to VendorSchemaInfo: a vendor name and a table name kept as
// characters.
const MemberDesc kVendorSchema[] = {
    QX_UNIT_MEMBER(Name, Schema, u.vendor.vendorName, row::VendorSchemaInfo::getVendorName),
    QX_UNIT_MEMBER(TextChars, Schema, u.vendor.tableName, row::VendorSchemaInfo::getTableName),
};
// The three arms that have their own Java class. NewCompoundSchemaObject and GetCompoundSchema
// choose among them through kSchemaArms.
const UnitDesc kJoinSchemaUnit = QX_UNIT(JoinSchemaInfo, init, kJoinSchema);
const UnitDesc kViewSchemaUnit = QX_UNIT(ViewSchemaInfo, init, kViewSchema);
const UnitDesc kVendorSchemaUnit = QX_UNIT(VendorSchemaInfo, init, kVendorSchema);

// Maps a compound schema type number to the unit that converts its union arm.
struct SchemaArm {
  // The schemaType value this arm answers to.
  uint32_t type;
  const UnitDesc *unit;  // null: a plain CompoundSchemaInfo
};
// Types 0, 1 and 4 have no arm data to convert, so they become a plain CompoundSchemaInfo that
// carries only the type. A type missing from this table has no arm at all.
const SchemaArm kSchemaArms[] = {
    {0, nullptr}, {1, nullptr}, {2, &kJoinSchemaUnit}, {3, &kViewSchemaUnit}, {4, nullptr}, {5, &kVendorSchemaUnit},
};
// Linear search over the six arms. It returns null for an unlisted type, and callers treat that
// case apart from an arm with a null unit.
const SchemaArm *SchemaArmOf(uint32_t type) {
  for (const SchemaArm &arm : kSchemaArms)
    if (arm.type == type) return &arm;
  // Null for an unknown type; for example, type 6 finds no entry.
  return nullptr;
}

// ---- indexes, audit and groups ------------------------------------------------------------

const MemberDesc kIndex[] = {
    {MemberKind::CountedIds, offsetof(QXIndexStruct, fieldCount),
     sizeof(uint32_t) + sizeof(QXInternalId) * QX_MAX_INDEX_FIELDS, row::IndexInfo::m_fieldIds, MemberUse::Both,
     nullptr},
    QX_UNIT_MEMBER(Boolean, QXIndexStruct, unique, row::IndexInfo::m_unique),
    QX_UNIT_MEMBER(NameText, QXIndexStruct, indexName, row::IndexInfo::m_indexName),
};
// The CountedIds entry above covers the count and the ids as one block that starts at fieldCount.
// Its size is four bytes for the count plus room for QX_MAX_INDEX_FIELDS ids.
const UnitDesc kIndexUnit = QX_UNIT(IndexInfo, init, kIndex);
// The block of the CountedIds entry is only right if the id array lies directly after its count.
// This check stops the build if the structure layout ever breaks that.
static_assert(offsetof(QXIndexStruct, fieldIds) == offsetof(QXIndexStruct, fieldCount) + sizeof(uint32_t),
              "the ids follow their count");

// Audit settings: the enable flag and the style go as unsigned longs, the form as fixed text taken
// from getAuditForm, and the query as a qualifier.
const MemberDesc kAudit[] = {
    QX_UNIT_MEMBER(UnsignedLong, QXAuditInfoStruct, enable, row::AuditInfo::m_enable),
    QX_UNIT_MEMBER(UnsignedLong, QXAuditInfoStruct, auditType, row::AuditInfo::m_style),
    QX_UNIT_MEMBER(FixedText, QXAuditInfoStruct, formName, row::AuditInfo::getAuditForm),
    QX_UNIT_MEMBER(Qualifier, QXAuditInfoStruct, query, row::AuditInfo::m_query),
};
// The audit unit builds its Java object through the init_2 constructor.
const UnitDesc kAuditUnit = QX_UNIT(AuditInfo, init_2, kAudit);

// Every group member is a build entry that names no getter. The unit is only used here to make
// GroupInfo objects, through NewGroupInfos.
const MemberDesc kGroup[] = {
    QX_UNIT_BUILD(UnsignedLong, QXGroupInfoStruct, groupId),
    QX_UNIT_BUILD(Int, QXGroupInfoStruct, groupType),
    QX_UNIT_BUILD(Int, QXGroupInfoStruct, groupClass),
    QX_UNIT_BUILD(AccessNames, QXGroupInfoStruct, groupName),
};
// Groups use the init constructor. The members are passed in table order: id, type, class, then
// the access names.
const UnitDesc kGroupUnit = QX_UNIT(GroupInfo, init, kGroup);

// ---- archives: the destination is a form name (bit 1) or a directory text
// (bit 4 or 8 without bit 1), as the record's free routine reads it ----------------------

bool DestinationIsForm(uint32_t type) { return (type & QX_ARCHIVE_FORM) != 0; }
// The form bit wins. A type that carries both the form bit and the directory bit counts as a form,
// never as a directory text.
bool DestinationIsText(uint32_t type) { return !DestinationIsForm(type) && (type & QX_ARCHIVE_DIRECTORY) != 0; }

// Only the enable flag and the type are read first, because GetArchiveInfo must know the type
// before it can tell how to read the destination.
const MemberDesc kArchive[] = {
    QX_UNIT_MEMBER(UnsignedLong, QXArchiveInfoStruct, enable, row::ArchiveInfo::m_enable),
    QX_UNIT_MEMBER(UnsignedLong, QXArchiveInfoStruct, archiveType, row::ArchiveInfo::m_archiveType),
};
// The query and the source form. They are read after the destination and the day schedule are in
// place.
const MemberDesc kArchiveRest[] = {
    QX_UNIT_MEMBER(Qualifier, QXArchiveInfoStruct, query, row::ArchiveInfo::m_query),
    QX_UNIT_MEMBER(FixedText, QXArchiveInfoStruct, archiveFrom, row::ArchiveInfo::getArchiveFrom),
};
// Both units name the ArchiveInfo class. The record is split in two so GetArchiveInfo can read the
// destination and the schedule by hand between them.
const UnitDesc kArchiveUnit{&cache::ArchiveInfo, -1, kArchive, 2};
const UnitDesc kArchiveRestUnit{&cache::ArchiveInfo, -1, kArchiveRest, 2};

}  // namespace

// Returns null for a null schema. Types whose arm has a unit are built from the union arm; any
// other type, including an unknown one, becomes a plain CompoundSchemaInfo constructed with the
// type alone.
jobject NewCompoundSchemaObject(const QXCompoundSchema *schema) {
  if (schema == nullptr) return nullptr;
  const SchemaArm *arm = SchemaArmOf(schema->schemaType);
  if (arm != nullptr && arm->unit != nullptr) return NewUnitObject(*arm->unit, schema);
  return Construct(cache::CompoundSchemaInfo, row::CompoundSchemaInfo::init_2, static_cast<jint>(schema->schemaType));
}

// A null or empty list yields null, not an empty Java array. Each element is converted by
// NewCompoundSchemaObject.
jobjectArray NewCompoundSchemaObjects(const QXCompoundSchemaList *list) {
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildArray(cache::CompoundSchemaInfo, static_cast<int>(list->count), 4, OnMissing::Skip,
                    [&](int i) { return NewCompoundSchemaObject(&list->items[i]); });
}

// A null target, or an object that is not a CompoundSchemaInfo, leaves the structure untouched.
void GetCompoundSchema(jobject object, QXCompoundSchema *schema) {
  if (schema == nullptr || !IsInstance(object, cache::CompoundSchemaInfo)) return;
  // The type has to be known before the union can be filled, because it picks the arm and so the
  // member table.
  uint32_t type = static_cast<uint32_t>(CallInt(object, Mid(cache::CompoundSchemaInfo, row::CompoundSchemaInfo::getType)));
  const SchemaArm *arm = SchemaArmOf(type);
  // An unknown type coming from Java is stored as 0, so the C side never holds a type without an
  // arm. A known type with no unit keeps only the type.
  schema->schemaType = arm != nullptr ? type : 0;
  if (arm != nullptr && arm->unit != nullptr) GetUnitRecord(*arm->unit, object, schema);
}

jobject NewIndexObject(const QXIndexStruct *index) { return NewUnitObject(kIndexUnit, index); }

jobjectArray NewIndexObjects(const QXIndexList *list) {
  return NewUnitObjects(kIndexUnit, list, sizeof(QXIndexStruct));
}

void GetIndex(jobject object, QXIndexStruct *index) { GetUnitRecord(kIndexUnit, object, index); }

// A null list is skipped. Otherwise the elements are read into entries of sizeof(QXIndexStruct)
// each.
void GetIndexList(jobjectArray array, QXIndexList *list) {
  if (list != nullptr) GetUnitList(kIndexUnit, array, list, sizeof(QXIndexStruct));
}

// The three lists are parallel and indexed together, and the array length comes from the mapping
// count. If any list is null the result is null.
jobjectArray NewExtFieldCandidates(const QXFieldMappingList *mappings, const QXFieldLimitList *limits,
                                   const QXUnsignedIntList *dataTypes) {
  if (mappings == nullptr || limits == nullptr || dataTypes == nullptr) return nullptr;
  const ClassCache &c = cache::ExtFieldCandidatesInfo;
  return BuildArray(c, static_cast<int>(mappings->count), 3, OnMissing::Skip, [&](int at) -> jobject {
    uint32_t i = static_cast<uint32_t>(at);
    // Items beyond the limit list have no limit, so they yield null and are left to the Skip rule.
    if (i >= limits->count) return nullptr;
    jobject mapping = NewFieldMappingObject(&mappings->items[i]);
    jobject limit = NewFieldLimitObject(&limits->items[i]);
    // A missing data type becomes 0. For example, with 3 mappings, 3 limits and 1 data type, item
    // 0 gets its type and items 1 and 2 get type 0.
    jint type = i < dataTypes->count ? static_cast<jint>(dataTypes->items[i]) : 0;
    jobject item = Construct(c, row::ExtFieldCandidatesInfo::init_2, mapping, limit, type);
    // The mapping and the limit are only needed by the constructor. Their local references are
    // dropped at once so a long list does not pile up local references.
    DeleteLocal(mapping);
    DeleteLocal(limit);
    return item;
  });
}

// Every part is optional. A missing timestamp gives a null time, a missing source type or priority
// gives 0, and a missing text gives an empty string, so the constructor always gets six strings.
jobject NewAlertMessageInfo(const AlertMessageParts &parts) {
  jobject time = parts.timestamp != nullptr ? JTimestamp::NewObject(*parts.timestamp) : nullptr;
  jstring texts[6] = {};
  for (int i = 0; i < 6; ++i) texts[i] = CharToJString(parts.texts[i] != nullptr ? parts.texts[i] : "");
  jobject object = Construct(cache::AlertMessageInfo, row::AlertMessageInfo::init_2, time,
                             static_cast<jint>(parts.sourceType != nullptr ? *parts.sourceType : 0),
                             static_cast<jint>(parts.priority != nullptr ? *parts.priority : 0), texts[0], texts[1],
                             texts[2], texts[3], texts[4], texts[5]);
  DeleteLocal(time);
  // All six strings were made above, so all six local references are released.
  for (jstring t : texts) DeleteLocal(t);
  return object;
}

// Returns null for a null record.
jobject NewArchiveInfo(const QXArchiveInfoStruct *archive) {
  if (archive == nullptr) return nullptr;
  // The names are copied as exactly sizeof(QXName) bytes, and c_str stops at the first NUL. So a
  // name that fills the whole field with no terminator still ends properly.
  std::string form(archive->archiveDest.formName, sizeof(QXName)), from(archive->archiveFrom, sizeof(QXName));
  // The type decides the destination: a form name, the directory text, or null when neither bit
  // applies.
  jstring destination = DestinationIsForm(archive->archiveType)   ? CharToJString(form.c_str())
                        : DestinationIsText(archive->archiveType) ? CharToJString(archive->archiveDest.dirPath)
                                                                  : nullptr;
  jobject day = NewDayInfo(&archive->archiveTmInfo);
  jobject query = JQualifierInfo::NewObject(&archive->query);
  jstring source = CharToJString(from.c_str());
  jobject object = Construct(cache::ArchiveInfo, row::ArchiveInfo::init_2, static_cast<jlong>(archive->enable),
                             static_cast<jlong>(archive->archiveType), destination, day, query, source);
  // Releases the four local references made above, including a destination that may be null.
  for (jobject o : {static_cast<jobject>(destination), day, query, static_cast<jobject>(source)}) DeleteLocal(o);
  return object;
}

// Every part is read, also when the destination is null.
void GetArchiveInfo(jobject object, QXArchiveInfoStruct *archive) {
  // A null record, or an object that is not an ArchiveInfo, leaves the record untouched.
  const ClassCache &c = cache::ArchiveInfo;
  if (archive == nullptr || !IsInstance(object, c)) return;
  // Enable and type come first, because the branch below depends on the type.
  GetUnitRecord(kArchiveUnit, object, archive);
  if (DestinationIsForm(archive->archiveType) || DestinationIsText(archive->archiveType)) {
    // getArchiveDest is only called when the type gives the destination a meaning.
    jstring destination = static_cast<jstring>(CallObject(object, Mid(c, row::ArchiveInfo::getArchiveDest)));
    if (DestinationIsForm(archive->archiveType)) {
      // A form name is copied into the fixed name field of the union, bounded by sizeof(QXName).
      jStringToChars(destination, archive->archiveDest.formName, sizeof(QXName));
    } else if (destination != nullptr) {
      // A directory text is held behind a pointer, so a zeroed buffer of sizeof(QXName) bytes is
      // allocated and stays in the record. If the allocation fails, dirPath stays null and nothing
      // is copied.
      archive->archiveDest.dirPath = static_cast<char *>(QXHeapCalloc(1, sizeof(QXName)));
      if (archive->archiveDest.dirPath != nullptr)
        jStringToChars(destination, archive->archiveDest.dirPath, sizeof(QXName));
    }
    DeleteLocal(destination);
  }
  // The day schedule is read straight from its field, not through a getter.
  jobject day = GetObjectField(object, Fid(c, row::ArchiveInfo::m_archiveTmInfo));
  GetDaySchedule(day, &archive->archiveTmInfo);
  DeleteLocal(day);
  // The query and the source form are read last, after the destination and the schedule.
  GetUnitRecord(kArchiveRestUnit, object, archive);
}

jobject NewAuditInfo(const QXAuditInfoStruct *audit) { return NewUnitObject(kAuditUnit, audit); }

// Reads the enable flag, style, form and query back through the same table that builds the object.
void GetAuditInfo(jobject object, QXAuditInfoStruct *audit) { GetUnitRecord(kAuditUnit, object, audit); }

// Each group record is sizeof(QXGroupInfoStruct) bytes apart in the list.
jobjectArray NewGroupInfos(const QXGroupInfoList *list) {
  return NewUnitObjects(kGroupUnit, list, sizeof(QXGroupInfoStruct));
}

}  // namespace qxjni
