// The definition natives of Proxy for character menus, containers, fields,
// forms, views and support files: Create, Set, Get, Delete, GetList and
// GetList...Objects, one engine for the types. A type's row adapts its API
// calls to a key (a name, a form and an id, or a support file's four
// parts), a Java object and the criteria bytes (with the reference types of
// a container criteria); the converter units read and set the objects.
// Every API call is reported once, with its own status.
#include <stdio.h>
#include <string.h>

#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "native_call.h"
#include "qx/api/char_menus.h"
#include "qx/api/containers.h"
#include "qx/api/fields.h"
#include "qx/api/forms.h"
#include "qx/api/support_file.h"
#include "qx/api/vuis.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "struct_units.h"
#include "units.h"

using namespace qxjni;

namespace {

// What names one object: a name (menus), a form and an id (views), or a
// file type, name, field id and file id (support files, the name in `form`).
struct Key {
  QXName name = "";
  QXName form = "";
  QXInternalId id = 0;
  uint32_t fileType = 0;
  QXInternalId fieldId = 0;
};

// The names or ids a list call gives, and the rest of their keys.
struct Listed {
  QXNameList names{0, nullptr};
  QXInternalIdList ids{0, nullptr};
  Key base;
  QXTimestamp since = 0;
  // Containers: the list criteria and the rows the list call gave.
  ContainerListRequest containerRequest;
  QXContainerInfoList containers{0, nullptr};
  Listed() = default;
  ~Listed() {
    FreeQXNameList(&names, 0);
    FreeQXInternalIdList(&ids, 0);
    FreeQXContainerInfoList(&containers, 0);
  }
  Listed(const Listed &) = delete;
  Listed &operator=(const Listed &) = delete;
  int Count() const { return static_cast<int>(names.count > 0 ? names.count : ids.count); }
  Key At(int i) const {
    Key k = base;
    if (i < static_cast<int>(names.count)) memcpy(k.name, names.items[i], sizeof(QXName));
    if (i < static_cast<int>(ids.count)) k.id = ids.items[i];
    return k;
  }
};

// The ObjectBase parts that the create and set calls send.
struct BaseParts {
  QXName newName;
  char *helpText;
  QXName owner;
  char *diary;
  QXPermissionList permissions;
};
const MemberDesc kBase[] = {
    QX_UNIT_READ(Name, BaseParts, newName, row::ObjectBase::getNewName),
    QX_UNIT_READ(Text, BaseParts, helpText, row::ObjectBase::getHelpText),
    QX_UNIT_READ(AccessName, BaseParts, owner, row::ObjectBase::getOwner),
    QX_UNIT_READ(Text, BaseParts, diary, row::ObjectBase::getDiary),
    QX_UNIT_READ(Permissions, BaseParts, permissions, row::ObjectBase::getPermissions),
};
const UnitDesc kBaseUnit{&cache::ObjectBase, -1, kBase, static_cast<int>(sizeof(kBase) / sizeof(kBase[0]))};

struct Base : BaseParts {
  QXName name;
  explicit Base(jobject object) : BaseParts{} {
    name[0] = '\0';
    GetUnitRecord(kBaseUnit, object, static_cast<BaseParts *>(this));
    jobject n = IsInstance(object, cache::ObjectBase)
                    ? CallObject(object, Mid(cache::ObjectBase, row::ObjectBase::getName))
                    : nullptr;
    NameOf(n, name, static_cast<int>(sizeof(QXName)));
    DeleteLocal(n);
  }
  ~Base() {
    QXHeapFree(helpText);
    QXHeapFree(diary);
    FreeQXPermissionList(&permissions, 0);
  }
  Base(const Base &) = delete;
  Base &operator=(const Base &) = delete;
};

// The positions the Set arrays of every type share.
enum SetPosition { kNewName = 0, kHelpText = 2, kOwner = 3, kDiary = 4 };

// The bytes of a Java boolean array (0 or 1), or none for null.
struct Flags {
  uint8_t *bytes = nullptr;
  int count = 0;
  bool given = false;
  explicit Flags(jbooleanArray array) {
    if (array == nullptr) return;
    given = true;
    count = ArrayLength(array);
    if (count <= 0) return;
    bytes = static_cast<uint8_t *>(QXHeapCalloc(static_cast<size_t>(count), 1));
    if (bytes == nullptr) {
      count = 0;
      return;
    }
    GetJNIEnv()->GetBooleanArrayRegion(array, 0, count, bytes);
    for (int i = 0; i < count; ++i) bytes[i] = bytes[i] ? 1 : 0;
  }
  // From bytes read already (given).
  Flags(const uint8_t *raw, int n) : given(true) {
    bytes = static_cast<uint8_t *>(QXHeapCalloc(static_cast<size_t>(n > 0 ? n : 1), 1));
    if (bytes == nullptr) return;
    count = n;
    for (int i = 0; i < n; ++i) bytes[i] = raw[i] == 1 ? 1 : 0;
  }
  // From a CriteriaFlags (none for null).
  explicit Flags(jobject criteria, bool) {
    if (criteria == nullptr) return;
    given = true;
    unsigned char *b = nullptr;
    JCriteriaFlags::getParameters(criteria, &b, &count);
    bytes = b;
  }
  // The reference types a container read asks for.
  QXReferenceTypeList referenceTypes{0, nullptr};
  ~Flags() {
    QXHeapFree(bytes);
    FreeQXReferenceTypeList(&referenceTypes, 0);
  }
  Flags(const Flags &) = delete;
  Flags &operator=(const Flags &) = delete;
  bool Set(int position) const { return position < count && bytes[position] == 1; }
};

// Base parts a Set sends: those whose position is set, null otherwise.
struct Sent {
  const char *newName, *helpText, *owner, *diary;
  Sent(const Base &b, const Flags &f)
      : newName(f.Set(kNewName) ? b.newName : nullptr),
        helpText(f.Set(kHelpText) ? (b.helpText != nullptr ? b.helpText : "") : nullptr),
        owner(f.Set(kOwner) ? b.owner : nullptr),
        diary(f.Set(kDiary) ? (b.diary != nullptr ? b.diary : "") : nullptr) {}
};

// A menu definition nested deeper than the server takes is refused before
// any call.
int32_t MenuTooDeep(QXStatusList *s) {
  AppendStatus(s, QX_MSG_ERROR, 321, "menu deeper than 15 levels");
  return 2;
}
static_assert(kMaxCharMenuDepth == 15, "the refusal names the limit");

// The name of a Container's key.
Key ContainerKeyOf(jobject container) {
  Key k;
  jobject key = IsInstance(container, cache::Container)
                    ? CallObject(container, Mid(cache::Container, row::Container::getKey))
                    : nullptr;
  NameOf(key, k.name, static_cast<int>(sizeof(QXName)));
  DeleteLocal(key);
  return k;
}

// The criteria of a container read: its bytes and reference types.
void ReadContainerCriteria(jobject criteria, Flags &flags) {
  GetContainerReferenceTypes(criteria, flags.referenceTypes);
}

// The names of listed containers, for the reads that follow.
bool ContainerNames(const QXContainerInfoList &containers, QXNameList &names) {
  if (containers.count == 0) return true;
  names.items = static_cast<QXName *>(QXHeapCalloc(containers.count, sizeof(QXName)));
  if (names.items == nullptr) return false;
  names.count = containers.count;
  for (uint32_t i = 0; i < containers.count; ++i) memcpy(names.items[i], containers.items[i].name, sizeof(QXName));
  return true;
}

int32_t MemoryFailure(QXStatusList *s) {
  AppendStatus(s, QX_MSG_ERROR, 154, "");
  return 2;
}

// ---- the type rows ----------------------------------------------------------------------

// What a failing Get of the per-object path does: the loop goes on, or it
// ends with the exception cleared, or with the exception pending.
enum class OnFailure { Continue, StopCleared, StopPending };

struct DefinitionType {
  OnFailure onFailure;
  ClassCache *cls;     // the objects' class
  int32_t (*create)(QXControlStruct *, jobject object, QXStatusList *);
  int32_t (*set)(QXControlStruct *, jobject object, const Flags &, QXStatusList *);
  int32_t (*read)(QXControlStruct *, jobject object, const Key &, const Flags &, QXStatusList *);
  int32_t (*remove)(QXControlStruct *, const Key &, uint32_t option, QXStatusList *);
  // The list call; the request is read from the criteria of every class
  // but fields, whose row reads `criteria` itself.
  int32_t (*list)(QXControlStruct *, const ListRequest &, jobject criteria, Listed &, QXStatusList *);
  jobjectArray (*keys)(const Listed &);  // the GetList result, null when empty
  jobject (*blank)(const Key &);         // the object a per-object Get fills
  // The get-multiple call, null for a type fetched by one Get per object,
  // and the kind of its support answer.
  int32_t (*multiple)(QXControlStruct *, Listed &, const Flags &, jobjectArray *, QXStatusList *);
  MultipleKind kind;
};

// Character menus. Set positions beyond the shared ones: 5 refresh code,
// 6 menu definition, 7 properties.
const DefinitionType kMenuType = {
    OnFailure::Continue,
    &cache::Menu,
    [](QXControlStruct *c, jobject object, QXStatusList *s) {
      Base b(object);
      MenuDefinition d;
      if (!GetMenuDefinition(object, d)) return MenuTooDeep(s);
      if (RefuseTooDeepQualifier(s)) return 2;
      return QXCreateCharMenu(c, b.name, d.refreshCode, &d.menu, b.helpText, b.owner, b.diary, &d.properties, s);
    },
    [](QXControlStruct *c, jobject object, const Flags &f, QXStatusList *s) {
      Base b(object);
      MenuDefinition d;
      if (!GetMenuDefinition(object, d)) return MenuTooDeep(s);
      if (RefuseTooDeepQualifier(s)) return 2;
      Sent sent(b, f);
      return QXSetCharMenu(c, b.name, sent.newName, f.Set(5) ? &d.refreshCode : nullptr, f.Set(6) ? &d.menu : nullptr,
                           sent.helpText, sent.owner, sent.diary, f.Set(7) ? &d.properties : nullptr, s);
    },
    [](QXControlStruct *c, jobject object, const Key &k, const Flags &f, QXStatusList *s) {
      return ReadMenuParts(c, object, k.name, f.bytes, f.count, s);
    },
    [](QXControlStruct *c, const Key &k, uint32_t option, QXStatusList *s) {
      return QXDeleteCharMenu(c, k.name, option, s);
    },
    [](QXControlStruct *c, const ListRequest &r, jobject, Listed &out, QXStatusList *s) {
      QXNameList forms = r.names, links = r.activeLinks;
      return QXGetListCharMenu(c, r.changedSince, &forms, &links, nullptr, &out.names, s);
    },
    [](const Listed &l) { return l.names.count == 0 ? nullptr : NewMenuKeys(&l.names); },
    [](const Key &k) { return NewMenuObject(k.name); },
    [](QXControlStruct *c, Listed &l, const Flags &f, jobjectArray *menus, QXStatusList *s) {
      return ReadManyMenus(c, l.since, &l.names, f.bytes, f.count, menus, s);
    },
    MultipleKind::CharMenus,
};

// Forms. Set positions beyond the shared ones (1 permissions): 5 form type
// and its details, 6 administrator groups, 7 entry-list fields, 8 sort
// list, 9 indexes, 10 archive, 11 audit, 12 default view, 13 properties.
const DefinitionType kSchemaType = {
    OnFailure::Continue,
    &cache::Schema,
    [](QXControlStruct *c, jobject object, QXStatusList *s) {
      Base b(object);
      SchemaDefinition d;
      GetSchemaDefinition(object, d);
      if (RefuseTooDeepQualifier(s)) return 2;
      return QXCreateSchema(c, b.name, &d.compound, nullptr, &b.permissions, &d.groups, &d.listFields, &d.sorts,
                            &d.indexes, &d.archive, &d.audit, d.defaultVui, b.helpText, b.owner, b.diary,
                            &d.properties, s);
    },
    [](QXControlStruct *c, jobject object, const Flags &f, QXStatusList *s) {
      Base b(object);
      SchemaDefinition d;
      GetSchemaDefinition(object, d);
      if (RefuseTooDeepQualifier(s)) return 2;
      Sent sent(b, f);
      return QXSetSchema(c, b.name, sent.newName, f.Set(5) ? &d.compound : nullptr, nullptr,
                         f.Set(1) ? &b.permissions : nullptr, f.Set(6) ? &d.groups : nullptr,
                         f.Set(7) ? &d.listFields : nullptr, f.Set(8) ? &d.sorts : nullptr,
                         f.Set(9) ? &d.indexes : nullptr, f.Set(10) ? &d.archive : nullptr,
                         f.Set(11) ? &d.audit : nullptr, f.Set(12) ? d.defaultVui : nullptr, sent.helpText,
                         sent.owner, sent.diary, f.Set(13) ? &d.properties : nullptr, nullptr, s);
    },
    [](QXControlStruct *c, jobject object, const Key &k, const Flags &f, QXStatusList *s) {
      return ReadSchemaParts(c, object, k.name, f.bytes, f.count, s);
    },
    [](QXControlStruct *c, const Key &k, uint32_t option, QXStatusList *s) {
      return QXDeleteSchema(c, k.name, option, s);
    },
    [](QXControlStruct *c, const ListRequest &r, jobject, Listed &out, QXStatusList *s) {
      QXInternalIdList ids = r.fieldIds;
      return QXGetListSchema(c, r.changedSince, r.formType, r.form[0] != '\0' ? r.form : nullptr, &ids, nullptr,
                             &out.names, s);
    },
    [](const Listed &l) { return l.names.count == 0 ? nullptr : NewSchemaKeys(&l.names); },
    [](const Key &k) { return NewSchemaObject(k.name); },
    nullptr,
    MultipleKind::Fields,  // forms have no get-multiple call
};

// Views. Set positions beyond the shared ones: 5 display properties,
// 6 locale, 7 view type; the new name is the view's label.
const DefinitionType kViewType = {
    OnFailure::Continue,
    &cache::View,
    [](QXControlStruct *c, jobject object, QXStatusList *s) {
      Base b(object);
      ViewDefinition d;
      GetViewDefinition(object, d);
      int32_t rc = QXCreateVUI(c, d.form, &d.vuiId, b.name, d.locale, d.vuiType, &d.properties, b.helpText, b.owner,
                               b.diary, s);
      if (rc < 2)
        CallVoid(object, Mid(cache::View, row::View::setLongVUIId), static_cast<jlong>(static_cast<int32_t>(d.vuiId)));
      return rc;
    },
    [](QXControlStruct *c, jobject object, const Flags &f, QXStatusList *s) {
      Base b(object);
      ViewDefinition d;
      GetViewDefinition(object, d);
      Sent sent(b, f);
      return QXSetVUI(c, d.form, d.vuiId, sent.newName, f.Set(6) ? d.locale : nullptr, f.Set(7) ? &d.vuiType : nullptr,
                      f.Set(5) ? &d.properties : nullptr, sent.helpText, sent.owner, sent.diary, s);
    },
    [](QXControlStruct *c, jobject object, const Key &k, const Flags &f, QXStatusList *s) {
      return ReadViewParts(c, object, k.form, k.id, f.bytes, f.count, s);
    },
    [](QXControlStruct *c, const Key &k, uint32_t, QXStatusList *s) { return QXDeleteVUI(c, k.form, k.id, s); },
    [](QXControlStruct *c, const ListRequest &r, jobject, Listed &out, QXStatusList *s) {
      return QXGetListVUI(c, r.form, r.changedSince, &out.ids, s);
    },
    [](const Listed &l) { return l.ids.count == 0 ? nullptr : NewInternalIDs(&l.ids); },
    [](const Key &k) { return NewFormViewObject(k.form, k.id); },
    [](QXControlStruct *c, Listed &l, const Flags &f, jobjectArray *views, QXStatusList *s) {
      return ReadManyViews(c, l.base.form, &l.ids, l.since, f.bytes, f.count, views, s);
    },
    MultipleKind::Views,
};

// Support files: the contents travel through a file the native opens
// itself; Set and Get move them only when position 0 is set, and Get asks
// for the time of last change with position 1. A Get without a file name
// writes into a new private temporary file, whose name it then sets.
Key SupportKeyOf(jobject key) {
  SupportFileKeyParts parts;
  GetSupportFileKey(key, parts);
  Key k;
  k.fileType = parts.fileType;
  memcpy(k.form, parts.name, sizeof(QXName));
  k.fieldId = parts.fieldId;
  k.id = parts.fileId;
  return k;
}

Key SupportKeyOfFile(jobject file) {
  jobject key = IsInstance(file, cache::SupportFile)
                    ? CallObject(file, Mid(cache::SupportFile, row::SupportFile::getKey))
                    : nullptr;
  Key k = SupportKeyOf(key);
  DeleteLocal(key);
  return k;
}

// The file of a SupportFile opened in `mode` when `wanted`, closed and
// released when done; a file that cannot be opened is none.
struct SupportStream {
  char *path = nullptr;
  FILE *file = nullptr;
  SupportStream(jobject object, const char *mode, bool makeTemporary, bool wanted) {
    if (!wanted) return;
    path = GetSupportFilePath(object, makeTemporary);
    if (path != nullptr && path[0] != '\0') file = fopen(path, mode);
  }
  ~SupportStream() { Close(); QXHeapFree(path); }
  void Close() {
    if (file != nullptr) fclose(file);
    file = nullptr;
  }
  SupportStream(const SupportStream &) = delete;
  SupportStream &operator=(const SupportStream &) = delete;
};

const DefinitionType kSupportFileType = {
    OnFailure::StopCleared,
    &cache::SupportFile,
    [](QXControlStruct *c, jobject object, QXStatusList *s) {
      Key k = SupportKeyOfFile(object);
      SupportStream in(object, "rb", false, true);
      return QXCreateSupportFile(c, k.fileType, k.form, k.fieldId, k.id, in.file, s);
    },
    [](QXControlStruct *c, jobject object, const Flags &f, QXStatusList *s) {
      Key k = SupportKeyOfFile(object);
      SupportStream in(object, "rb", false, f.Set(0));
      return QXSetSupportFile(c, k.fileType, k.form, k.fieldId, k.id, in.file, s);
    },
    [](QXControlStruct *c, jobject object, const Key &k, const Flags &f, QXStatusList *s) {
      SupportStream out(object, "wb", true, f.Set(0));
      QXTimestamp time = 0;
      int32_t rc = QXGetSupportFile(c, k.fileType, k.form, k.fieldId, k.id, out.file, f.Set(1) ? &time : nullptr, s);
      out.Close();
      if (rc < 2) {
        SupportFileKeyParts parts;
        parts.fileType = k.fileType;
        memcpy(parts.name, k.form, sizeof(QXName));
        parts.fieldId = k.fieldId;
        parts.fileId = k.id;
        SetSupportFileParts(object, parts, out.path, time);
      }
      return rc;
    },
    [](QXControlStruct *c, const Key &k, uint32_t, QXStatusList *s) {
      return QXDeleteSupportFile(c, k.fileType, k.form, k.fieldId, k.id, s);
    },
    [](QXControlStruct *c, const ListRequest &r, jobject, Listed &out, QXStatusList *s) {
      return QXGetListSupportFile(c, r.fileType, r.form[0] != '\0' ? r.form : nullptr, r.fieldId, r.changedSince,
                                  &out.ids, s);
    },
    [](const Listed &l) { return NewInternalIDs(&l.ids); },
    [](const Key &k) {
      jobject file = Construct(cache::SupportFile, row::SupportFile::init);
      SupportFileKeyParts parts;
      parts.fileType = k.fileType;
      memcpy(parts.name, k.form, sizeof(QXName));
      parts.fieldId = k.fieldId;
      parts.fileId = k.id;
      jobject key = NewSupportFileKey(parts);
      if (file != nullptr) CallVoid(file, Mid(cache::SupportFile, row::SupportFile::setKey), key);
      DeleteLocal(key);
      return file;
    },
    nullptr,
    MultipleKind::Fields,  // support files have no get-multiple call
};

// Fields. Set positions beyond the shared ones (1 permissions): 5 mapping,
// 6 option, 7 create mode, 8 audit option, 9 default value, 10 limits,
// 11 display instances. Reads take the field criteria's 14 positions.
struct FieldAsked {
  uint8_t at[FieldParts::kParts] = {};
  explicit FieldAsked(const Flags &f) {
    for (int k = 0; k < FieldParts::kParts; ++k) at[k] = f.Set(k) ? 1 : 0;
  }
};

const DefinitionType kFieldType = {
    OnFailure::Continue,
    &cache::Field,
    [](QXControlStruct *c, jobject object, QXStatusList *s) {
      Base b(object);
      FieldDefinition d;
      GetFieldDefinition(object, d);
      if (RefuseTooDeepQualifier(s)) return 2;
      QXInternalId id = d.fieldId;
      return QXCreateField(c, d.form, &id, d.reservedIdOk, b.name, &d.mapping, d.dataType, d.fieldOption,
                           d.createMode, d.auditOption, &d.defaultValue, &b.permissions, &d.limit, &d.display,
                           b.helpText, b.owner, b.diary, s);
    },
    [](QXControlStruct *c, jobject object, const Flags &f, QXStatusList *s) {
      Base b(object);
      FieldDefinition d;
      GetFieldDefinition(object, d);
      if (RefuseTooDeepQualifier(s)) return 2;
      Sent sent(b, f);
      return QXSetField(c, d.form, d.fieldId, sent.newName, f.Set(5) ? &d.mapping : nullptr,
                        f.Set(6) ? &d.fieldOption : nullptr, f.Set(7) ? &d.createMode : nullptr,
                        f.Set(8) ? &d.auditOption : nullptr, f.Set(9) ? &d.defaultValue : nullptr,
                        f.Set(1) ? &b.permissions : nullptr, f.Set(10) ? &d.limit : nullptr,
                        f.Set(11) ? &d.display : nullptr, sent.helpText, sent.owner, sent.diary, d.setFieldOptions,
                        s);
    },
    [](QXControlStruct *c, jobject object, const Key &k, const Flags &f, QXStatusList *s) {
      return ReadOneField(c, object, k.form, k.id, FieldAsked(f).at, s);
    },
    [](QXControlStruct *c, const Key &k, uint32_t option, QXStatusList *s) {
      return QXDeleteField(c, k.form, k.id, option, s);
    },
    [](QXControlStruct *c, const ListRequest &, jobject criteria, Listed &out, QXStatusList *s) {
      FieldListRequest r;
      GetFieldListCriteria(criteria, r);
      memcpy(out.base.form, r.form, sizeof(QXName));
      return QXGetListField(c, r.form, r.fieldType, r.changedSince, &out.ids, s);
    },
    [](const Listed &l) { return l.ids.count == 0 ? nullptr : NewInternalIDs(&l.ids); },
    [](const Key &k) { return NewFieldObject(k.form, k.id); },
    [](QXControlStruct *c, Listed &l, const Flags &f, jobjectArray *fields, QXStatusList *s) {
      return ReadManyFields(c, l.base.form, &l.ids, FieldAsked(f).at, fields, s);
    },
    MultipleKind::Fields,
};

// Containers. The Set takes the object alone and sends every part, its new
// name and its remove flag; the name then becomes the new one. The Get
// and get-multiple positions are those of GetContainerCriteriaFlags. The
// attributes of ObjectBase go as for every workflow object; a null help
// text or diary and an empty owner are left as they are by a Set.
const DefinitionType kContainerType = {
    OnFailure::StopPending,
    &cache::Container,
    [](QXControlStruct *c, jobject object, QXStatusList *s) {
      Key k = ContainerKeyOf(object);
      Base b(object);
      ContainerDefinition d;
      GetContainerDefinition(object, d);
      return QXCreateContainer(c, k.name, &b.permissions, &d.groups, &d.owners, d.label, d.description, d.type,
                               &d.references, d.removeFlag, b.helpText, b.owner, b.diary, &d.properties, s);
    },
    [](QXControlStruct *c, jobject object, const Flags &, QXStatusList *s) {
      Key k = ContainerKeyOf(object);
      Base b(object);
      ContainerDefinition d;
      GetContainerDefinition(object, d);
      bool renamed = d.newName[0] != '\0';
      int32_t rc = QXSetContainer(c, k.name, renamed ? d.newName : nullptr, &b.permissions, &d.groups, &d.owners,
                                  d.label, d.description, &d.type, &d.references, d.removeFlag, b.helpText,
                                  b.owner[0] != '\0' ? b.owner : nullptr, b.diary, &d.properties, s);
      if (rc < 2 && renamed) SetContainerName(object, d.newName);
      return rc;
    },
    [](QXControlStruct *c, jobject object, const Key &k, const Flags &f, QXStatusList *s) {
      QXReferenceTypeList types = f.referenceTypes;
      return ReadOneContainer(c, object, k.name, &types, f.bytes, f.count, s);
    },
    [](QXControlStruct *c, const Key &k, uint32_t option, QXStatusList *s) {
      return QXDeleteContainer(c, k.name, option, s);
    },
    [](QXControlStruct *c, const ListRequest &, jobject criteria, Listed &out, QXStatusList *s) {
      ContainerListRequest &r = out.containerRequest;
      GetContainerListCriteria(criteria, r);
      out.since = r.changedSince;
      int32_t rc = QXGetListContainer(c, r.changedSince, &r.types, r.attribute, &r.owners, nullptr, &out.containers, s);
      if (rc < 2 && !ContainerNames(out.containers, out.names)) return MemoryFailure(s);
      return rc;
    },
    [](const Listed &l) { return NewContainerListInfos(&l.containers); },
    [](const Key &k) { return NewContainerObject(k.name, ContainerParts{}); },
    [](QXControlStruct *c, Listed &l, const Flags &f, jobjectArray *containers, QXStatusList *s) {
      QXReferenceTypeList types = f.referenceTypes;
      return ReadManyContainers(c, l.containerRequest, &l.names, &types, f.bytes, f.count, containers, s);
    },
    MultipleKind::Containers,
};

// ---- the engine ---------------------------------------------------------------------------

void Create(const DefinitionType &t, jobject proxy, jobject user, jobject object) {
  Call call(proxy, user);
  Finish(user, call, t.create(&call.control, object, &call.status));
}

// A null criteria changes nothing and calls nothing.
void Set(const DefinitionType &t, jobject proxy, jobject user, jobject object, const Flags &flags) {
  if (!flags.given) return;
  Call call(proxy, user);
  Finish(user, call, t.set(&call.control, object, flags, &call.status));
}

// A null criteria does nothing at all.
void Get(const DefinitionType &t, jobject proxy, jobject user, const Key &key, const Flags &flags, jobject object) {
  if (!flags.given) return;
  Call call(proxy, user);
  Finish(user, call, t.read(&call.control, object, key, flags, &call.status));
}

// `reportOnly`: the delete writes back no cache id or operation time.
void Delete(const DefinitionType &t, jobject proxy, jobject user, const Key &key, jint option,
            bool reportOnly = false) {
  Call call(proxy, user);
  int rc = t.remove(&call.control, key, static_cast<uint32_t>(option), &call.status);
  if (reportOnly) VerifyStatus(user, &call.status, rc);
  else Finish(user, call, rc);
}

// The listed keys (no flags), or the listed objects fetched whole: with
// the type's get-multiple call when the server has it, else one Get per
// object. A failing Get of the per-object path either ends the loop, its
// exception cleared and the objects not fetched left null, or the loop goes
// on and its object stays unfilled.
// The support answer of the type's get-multiple call, decided from the
// server's version when not known yet.
bool MultipleSupported(const DefinitionType &t, jobject proxy, jobject user) {
  int supported = JQXServerUser::getGetMultipleSupported(user, t.kind);
  if (supported < 0) {
    Call decide(proxy, user);
    supported = DecideGetMultipleSupport(t.kind, &decide.control, user) ? 1 : 0;
  }
  return supported == 1;
}

jobjectArray Fetch(const DefinitionType &t, jobject proxy, jobject user, Listed &listed, const Flags &flags) {
  int count = listed.Count();
  if (count == 0 || !flags.given) return nullptr;
  if (t.multiple != nullptr && MultipleSupported(t, proxy, user)) {
    jobjectArray array = nullptr;
    Call call(proxy, user);
    int rc = t.multiple(&call.control, listed, flags, &array, &call.status);
    Finish(user, call, rc);
    return array;
  }
  jobjectArray array = ::NewObjects(t.cls->ref, count);
  if (array == nullptr || !PushFrame(4)) return array;
  JNIEnv *env = Env();
  for (int i = 0; i < count; ++i) {
    Key key = listed.At(i);
    jobject object = t.blank(key);
    if (object == nullptr) break;
    int rc;
    {
      Call call(proxy, user);
      rc = t.read(&call.control, object, key, flags, &call.status);
      Finish(user, call, rc);
    }
    bool stop = rc >= 2 && t.onFailure != OnFailure::Continue;
    if (env != nullptr && !(stop && t.onFailure == OnFailure::StopPending)) TakeException(env, false);
    if (stop) {
      DeleteLocal(object);
      break;
    }
    if (!StoreElement(array, i, object)) break;  // which releases the object's reference
  }
  PopFrame(nullptr);
  return array;
}

jobjectArray Objects(const DefinitionType &t, jobject proxy, jobject user, jobject listCriteria, const Flags *flags) {
  ListRequest request;
  GetListCriteria(listCriteria, request);
  Listed listed;
  memcpy(listed.base.form, request.form, sizeof(QXName));
  listed.base.fileType = request.fileType;
  listed.base.fieldId = request.fieldId;
  listed.since = request.changedSince;
  {
    Call call(proxy, user);
    int rc = t.list(&call.control, request, listCriteria, listed, &call.status);
    Finish(user, call, rc);
    if (rc >= 2) return nullptr;
  }
  if (flags == nullptr) return t.keys(listed);
  return Fetch(t, proxy, user, listed, *flags);
}

Key NameKey(jobject name) {
  Key k;
  NameOf(name, k.name, static_cast<int>(sizeof(QXName)));
  return k;
}

Key ViewKeyOf(jobject form, jlong id) {
  Key k;
  NameOf(form, k.form, static_cast<int>(sizeof(QXName)));
  k.id = static_cast<QXInternalId>(id);
  return k;
}

}  // namespace

// The natives whose arguments are the same for every type: one row per type.
#define QX_DEFINITION_TYPES(X) X(Menu, kMenuType) X(Schema, kSchemaType) X(View, kViewType)

#define QX_DEFINITION_NATIVES(Name, type)                                                                     \
  JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXCreate##Name(JNIEnv *, jobject proxy, jobject user, \
                                                                          jobject object) {                    \
    Create(type, proxy, user, object);                                                                         \
  }                                                                                                            \
  JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSet##Name(JNIEnv *, jobject proxy, jobject user,    \
                                                                       jobject object, jbooleanArray criteria) { \
    Set(type, proxy, user, object, Flags(criteria));                                                           \
  }                                                                                                            \
  JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetList##Name(JNIEnv *, jobject proxy,      \
                                                                                   jobject user,               \
                                                                                   jobject criteria) {         \
    return Objects(type, proxy, user, criteria, nullptr);                                                      \
  }                                                                                                            \
  JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetList##Name##Objects(                    \
      JNIEnv *, jobject proxy, jobject user, jobject listCriteria, jobject criteria) {                          \
    Flags flags(criteria, true);                                                                               \
    return Objects(type, proxy, user, listCriteria, &flags);                                                   \
  }
QX_DEFINITION_TYPES(QX_DEFINITION_NATIVES)
#undef QX_DEFINITION_NATIVES

// Get and Delete take each type's key.
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetMenu(JNIEnv *, jobject proxy, jobject user, jobject name,
                                                                 jobject criteria, jobject menu) {
  Get(kMenuType, proxy, user, NameKey(name), Flags(criteria, true), menu);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDeleteMenu(JNIEnv *, jobject proxy, jobject user,
                                                                    jobject name, jint option) {
  Delete(kMenuType, proxy, user, NameKey(name), option);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetSchema(JNIEnv *, jobject proxy, jobject user,
                                                                   jobject name, jobject criteria, jobject schema) {
  Get(kSchemaType, proxy, user, NameKey(name), Flags(criteria, true), schema);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDeleteSchema(JNIEnv *, jobject proxy, jobject user,
                                                                      jobject name, jint option) {
  Delete(kSchemaType, proxy, user, NameKey(name), option);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetView(JNIEnv *, jobject proxy, jobject user, jobject key,
                                                                 jobject criteria, jobject view) {
  Key k;
  GetViewKey(key, k.form, &k.id);
  Get(kViewType, proxy, user, k, Flags(criteria, true), view);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDeleteView(JNIEnv *, jobject proxy, jobject user,
                                                                    jobject form, jlong id) {
  Delete(kViewType, proxy, user, ViewKeyOf(form, id), 0);
}

// Support files: Set takes a CriteriaFlags, and the key is a SupportFileKey.
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXCreateSupportFile(JNIEnv *, jobject proxy, jobject user,
                                                                           jobject file) {
  Create(kSupportFileType, proxy, user, file);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetSupportFile(JNIEnv *, jobject proxy, jobject user,
                                                                        jobject file, jobject criteria) {
  Set(kSupportFileType, proxy, user, file, Flags(criteria, true));
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetSupportFile(JNIEnv *, jobject proxy, jobject user,
                                                                        jobject key, jobject criteria, jobject file) {
  Get(kSupportFileType, proxy, user, SupportKeyOf(key), Flags(criteria, true), file);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDeleteSupportFile(JNIEnv *, jobject proxy, jobject user,
                                                                           jobject key) {
  Delete(kSupportFileType, proxy, user, SupportKeyOf(key), 0, true);
}
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListSupportFile(JNIEnv *, jobject proxy,
                                                                                    jobject user, jobject criteria) {
  return Objects(kSupportFileType, proxy, user, criteria, nullptr);
}
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListSupportFileObjects(
    JNIEnv *, jobject proxy, jobject user, jobject listCriteria, jobject criteria) {
  Flags flags(criteria, true);
  return Objects(kSupportFileType, proxy, user, listCriteria, &flags);
}

// Containers: the Set takes the object alone, reads a ContainerCriteria,
// and the list rows are ContainerListInfo.
namespace {
// The bytes and reference types of a ContainerCriteria, none for null.
struct ContainerFlags {
  jbooleanArray parameters;
  Flags flags;
  explicit ContainerFlags(jobject criteria) : parameters(GetContainerCriteriaFlags(criteria)), flags(parameters) {
    DeleteLocal(parameters);
    ReadContainerCriteria(criteria, flags);
  }
};
}  // namespace

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXCreateContainer(JNIEnv *, jobject proxy, jobject user,
                                                                         jobject container) {
  Create(kContainerType, proxy, user, container);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetContainer(JNIEnv *, jobject proxy, jobject user,
                                                                      jobject container) {
  Set(kContainerType, proxy, user, container, Flags(nullptr, 0));
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetContainer(JNIEnv *, jobject proxy, jobject user,
                                                                      jobject name, jobject criteria,
                                                                      jobject container) {
  ContainerFlags c(criteria);
  Get(kContainerType, proxy, user, NameKey(name), c.flags, container);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDeleteContainer(JNIEnv *, jobject proxy, jobject user,
                                                                         jobject name, jint option) {
  Delete(kContainerType, proxy, user, NameKey(name), option);
}
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListContainer(JNIEnv *, jobject proxy,
                                                                                  jobject user, jobject criteria) {
  return Objects(kContainerType, proxy, user, criteria, nullptr);
}
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListContainerObjects(JNIEnv *, jobject proxy,
                                                                                         jobject user,
                                                                                         jobject listCriteria,
                                                                                         jobject criteria) {
  ContainerFlags c(criteria);
  return Objects(kContainerType, proxy, user, listCriteria, &c.flags);
}
// The named containers (every one when none is named): in one call when
// the server has it, else one Get per name after a list when none is named,
// the calls' statuses joined into one report.
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetMultipleContainerObjects(
    JNIEnv *, jobject proxy, jobject user, jobject multiCriteria, jobject criteria) {
  ContainerFlags c(criteria);
  if (!c.flags.given) return nullptr;
  Listed listed;
  ContainerListRequest &r = listed.containerRequest;
  GetContainerListCriteria(multiCriteria, r);
  listed.names = r.names;  // the list moves over
  r.names = QXNameList{0, nullptr};
  if (MultipleSupported(kContainerType, proxy, user)) {
    jobjectArray array = nullptr;
    Call call(proxy, user);
    int rc = kContainerType.multiple(&call.control, listed, c.flags, &array, &call.status);
    Finish(user, call, rc);
    return array;
  }
  Call call(proxy, user);
  int worst = 0;
  if (listed.names.count == 0) {
    worst = QXGetListContainer(&call.control, r.changedSince, &r.types, r.attribute, &r.owners, nullptr,
                               &listed.containers, &call.status);
    if (worst < 2 && !ContainerNames(listed.containers, listed.names)) worst = MemoryFailure(&call.status);
  }
  jobjectArray array = nullptr;
  if (worst < 2 && listed.Count() > 0) {
    array = BuildArray(cache::Container, listed.Count(), 4, OnMissing::Skip, [&](int i) {
      Key key = listed.At(i);
      jobject object = kContainerType.blank(key);
      QXStatusList one{0, nullptr};
      int rc = kContainerType.read(&call.control, object, key, c.flags, &one);
      MergeStatusLists(&one, &call.status, &call.status);
      FreeQXStatusList(&one, 0);
      if (rc > worst) worst = rc;
      return object;
    });
  }
  Finish(user, call, worst);
  return array;
}

// Fields: the key is a form and an id, reads take a FieldCriteria or a
// boolean array, and the Set a boolean array.
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXCreateField(JNIEnv *, jobject proxy, jobject user,
                                                                     jobject field) {
  Create(kFieldType, proxy, user, field);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetField(JNIEnv *, jobject proxy, jobject user,
                                                                  jobject field, jbooleanArray criteria) {
  Set(kFieldType, proxy, user, field, Flags(criteria));
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetField(JNIEnv *, jobject proxy, jobject user, jobject key,
                                                                  jobject criteria, jobject field) {
  if (criteria == nullptr) return;
  uint8_t asked[FieldParts::kParts];
  FieldCriteriaBytes(criteria, asked);
  Key k;
  GetFieldKey(key, k.form, &k.id);
  Get(kFieldType, proxy, user, k, Flags(asked, FieldParts::kParts), field);
}
JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDeleteField(JNIEnv *, jobject proxy, jobject user,
                                                                     jobject form, jlong id, jint option) {
  Delete(kFieldType, proxy, user, ViewKeyOf(form, id), option);
}
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListField(JNIEnv *, jobject proxy, jobject user,
                                                                              jobject criteria) {
  return Objects(kFieldType, proxy, user, criteria, nullptr);
}
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListFieldObjects(JNIEnv *, jobject proxy,
                                                                                     jobject user,
                                                                                     jobject listCriteria,
                                                                                     jbooleanArray criteria) {
  Flags flags(criteria);
  return Objects(kFieldType, proxy, user, listCriteria, &flags);
}
// The fields of the criteria's ids, fetched like the listed ones.
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetMultipleFields(JNIEnv *, jobject proxy,
                                                                                   jobject user, jobject criteria,
                                                                                   jbooleanArray asked) {
  FieldListRequest request;
  GetFieldListCriteria(criteria, request);
  Listed listed;
  memcpy(listed.base.form, request.form, sizeof(QXName));
  listed.ids = request.ids;  // the list moves over
  request.ids = QXInternalIdList{0, nullptr};
  return Fetch(kFieldType, proxy, user, listed, Flags(asked));
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDeleteMultipleFields(JNIEnv *, jobject proxy, jobject user,
                                                                              jobject form, jobjectArray ids,
                                                                              jint option) {
  QXName name = "";
  NameOf(form, name, static_cast<int>(sizeof(QXName)));
  QXInternalIdList list{0, nullptr};
  GetInternalIdList(ids, &list);
  Call call(proxy, user);
  int rc = QXDeleteMultipleFields(&call.control, name, &list, static_cast<uint32_t>(option), &call.status);
  FreeQXInternalIdList(&list, 0);
  Finish(user, call, rc);
}

// A character menu expanded by the server or the client, as a new object.
JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXExpandMenu(JNIEnv *, jobject proxy, jobject user,
                                                                       jobject menu) {
  QXCharMenuStruct given{}, expanded{};
  Call call(proxy, user);
  int32_t rc = !GetCharMenu(menu, &given)                ? MenuTooDeep(&call.status)
               : RefuseTooDeepQualifier(&call.status) ? 2
                                                      : QXExpandCharMenu(&call.control, &given, &expanded, &call.status);
  jobject result = rc < 2 ? NewCharMenuObject(&expanded) : nullptr;
  FreeQXCharMenuStruct(&given, 0);
  FreeQXCharMenuStruct(&expanded, 0);
  Finish(user, call, rc);
  return result;
}
