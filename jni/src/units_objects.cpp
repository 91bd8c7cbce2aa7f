// Converter units of menus, forms and views: what the create and set
// natives read from the objects (one table each), keys and new objects, and
// the load operations that fill an object with the parts its criteria ask
// for (one setter table each).
#include <string.h>

#include <string>

#include "jni_calls.h"
#include "native_call.h"
#include "qx/api/char_menus.h"
#include "qx/api/forms.h"
#include "qx/api/vuis.h"
#include "qx/qxfree.h"
#include "struct_units.h"
#include "units.h"

namespace qxjni {

namespace {

// ---- what the objects give ---------------------------------------------------------------

const MemberDesc kObjectBase[] = {
    QX_UNIT_READ(Name, ObjectBaseParts, name, row::ObjectBase::m_name),
    QX_UNIT_READ(Name, ObjectBaseParts, newName, row::ObjectBase::getNewName),
    QX_UNIT_READ(Text, ObjectBaseParts, helpText, row::ObjectBase::getHelpText),
    QX_UNIT_READ(Text, ObjectBaseParts, diary, row::ObjectBase::getDiary),
    QX_UNIT_READ(AccessName, ObjectBaseParts, owner, row::ObjectBase::getOwner),
    QX_UNIT_READ(Permissions, ObjectBaseParts, permissions, row::ObjectBase::getPermissions),
};
// Reads name, new name, help, diary, owner and permissions. ~ObjectBaseParts frees the allocated
// help, diary and permission list.
const UnitDesc kObjectBaseUnit{&cache::ObjectBase, -1, kObjectBase, sizeof kObjectBase / sizeof kObjectBase[0]};

// The refresh code and the properties. The character menu itself is read apart in
// GetMenuDefinition, through the depth-checked GetCharMenu.
const MemberDesc kMenu[] = {
    QX_UNIT_READ(Int, MenuDefinition, refreshCode, row::Menu::getRefreshCode),
    QX_UNIT_READ(Props, MenuDefinition, properties, row::Menu::getProperties),
};
const UnitDesc kMenuUnit{&cache::Menu, -1, kMenu, 2};

// An entry-list field: the constructor takes the id as a number and the
// separator as a String, the getters give a FieldID and a char[].
using ListField = QXEntryListFieldStruct;
// fieldId and separator each appear twice. The build entries feed the constructor a number and
// fixed text, and the read entries take the FieldID and char[] that the getters return. Only
// columnWidth uses one entry both ways.
const MemberDesc kListField[] = {
    QX_UNIT_BUILD(UnsignedLong, ListField, fieldId),
    QX_UNIT_MEMBER(Int, ListField, columnWidth, row::EntryListFieldInfo::getColumnWidth),
    QX_UNIT_BUILD(FixedText, ListField, separator),
    QX_UNIT_READ(FieldId, ListField, fieldId, row::EntryListFieldInfo::getFieldID),
    QX_UNIT_READ(TextChars, ListField, separator, row::EntryListFieldInfo::getSeparator),
};
// Used both to read the list fields of a schema and, in ReadSchemaParts, to build them.
const UnitDesc kListFieldUnit = QX_UNIT(EntryListFieldInfo, init, kListField);

using SchemaDef = SchemaDefinition;
// The entry-list field entry is written out in full, because it names the nested unit and the
// per-item size sizeof(ListField). The other entries go through the read macro.
const MemberDesc kSchema[] = {
    QX_UNIT_READ(Props, SchemaDef, properties, row::Schema::getProperties),
    QX_UNIT_READ(CompoundSchema, SchemaDef, compound, row::Schema::getCompoundSchema),
    QX_UNIT_READ(Name, SchemaDef, defaultVui, row::Schema::getDefaultVUI),
    QX_UNIT_READ(Sorts, SchemaDef, sorts, row::Schema::getSortInfo),
    QX_UNIT_READ(Indexes, SchemaDef, indexes, row::Schema::getIndexInfo),
    QX_UNIT_READ(Archive, SchemaDef, archive, row::Schema::getArchiveInfo),
    QX_UNIT_READ(Audit, SchemaDef, audit, row::Schema::getAuditInfo),
    {MemberKind::Items, offsetof(SchemaDef, listFields), sizeof(ListField), row::Schema::getEntryListFieldInfo,
     MemberUse::ReadOnly, &kListFieldUnit},
    QX_UNIT_READ(Ids, SchemaDef, groups, row::Schema::getAdminGrpList),
};
const UnitDesc kSchemaUnit{&cache::Schema, -1, kSchema, sizeof kSchema / sizeof kSchema[0]};

// A view's form, id, display properties, locale as fixed text, and type.
const MemberDesc kView[] = {
    QX_UNIT_READ(Name, ViewDefinition, form, row::View::getSchemaName),
    QX_UNIT_READ(UnsignedLong, ViewDefinition, vuiId, row::View::getInternalIDAsLong),
    QX_UNIT_READ(Props, ViewDefinition, properties, row::View::getDisplayProperties),
    QX_UNIT_READ(FixedText, ViewDefinition, locale, row::View::getLocale),
    QX_UNIT_READ(Int, ViewDefinition, vuiType, row::View::getVUIType),
};
const UnitDesc kViewUnit{&cache::View, -1, kView, sizeof kView / sizeof kView[0]};

// Scratch target for the key unit. GetViewKey copies both members out of it.
struct ViewKeyParts {
  QXName form;
  QXInternalId vuiId;
};
// The form name and the VUI id, taken as an unsigned long.
const MemberDesc kViewKey[] = {
    QX_UNIT_READ(Name, ViewKeyParts, form, row::ViewKey::getSchemaName),
    QX_UNIT_READ(UnsignedLong, ViewKeyParts, vuiId, row::ViewKey::getVUIIdAsLong),
};
const UnitDesc kViewKeyUnit{&cache::ViewKey, -1, kViewKey, 2};

// ---- the parts a load writes, by criteria byte ---------------------------------------------

#define QX_PART(kind, cls, setter) \
  { MemberKind::kind, 0, &cache::cls, row::cls::setter }
// Name setters carry sizeof(QXName) as their length, so fixed name buffers are read bounded.
#define QX_NAME_PART(kind, cls, setter) \
  { MemberKind::kind, sizeof(QXName), &cache::cls, row::cls::setter }
// Slot k matches slot k of the out arrays in ReadMenuParts and of the items in ReadManyMenus. Slot
// 0 is refresh and slot 1 the definition. The base parts must line up with help, time, owner,
// changed and diary, and properties comes last.
const PartSetter kMenuSetters[kMenuParts] = {
    QX_PART(Int, Menu, setRefreshCode),
    QX_PART(CharMenu, Menu, setMenuDefinition),
    QX_OBJECT_BASE_PARTS,
    QX_PART(Props, Menu, setProperties),
};
// The order mirrors the out array in ReadSchemaParts: compound at 0, permissions, groups, the list
// fields at 3, which ReadSchemaParts handles by hand, sorts, indexes, the base parts, properties,
// the default view at 12 and the archive at 13.
const PartSetter kSchemaSetters[kSchemaParts] = {
    QX_PART(CompoundSchema, Schema, setCompoundSchema),
    QX_PART(Permissions, ObjectBase, setPermissions),
    QX_PART(Ids, Schema, setAdminGrpList),
    {MemberKind::Items, 0, &cache::Schema, row::Schema::setEntryListFieldInfo},
    QX_PART(Sorts, Schema, setSortInfo),
    QX_PART(Indexes, Schema, setIndexInfo),
    QX_OBJECT_BASE_PARTS,
    QX_PART(Props, Schema, setProperties),
    QX_NAME_PART(Name, Schema, setDefaultVUI),
    QX_PART(Archive, Schema, setArchiveInfo),
};
// Slot 0 is the view's name and slot 1 its display properties. The base parts come next, then the
// locale, set as text, and the type.
const PartSetter kViewSetters[kViewParts] = {
    QX_NAME_PART(Name, ObjectBase, setName),
    QX_PART(Props, View, setDisplayProperties),
    QX_OBJECT_BASE_PARTS,
    QX_PART(Text, View, setLocale),
    QX_PART(Int, View, setVUIType),
};

// Part k's output when byte k is exactly 1, else null.
void Ask(void *const *outputs, const uint8_t *asked, int count, int parts, void **want) {
  // Only a byte of exactly 1 asks for a part. For example, asked {1,0,2} with count 3 wants part 0
  // alone, parts at or past count get null, and a null asked wants nothing.
  for (int k = 0; k < parts; ++k) want[k] = k < count && asked != nullptr && asked[k] == 1 ? outputs[k] : nullptr;
}

// The menu definition goes only to a menu object that converts.
void SetMenuParts(jobject menu, const void *const *parts) {
  // Copied so the definition slot can be cleared without touching the caller's array.
  const void *want[kMenuParts];
  for (int k = 0; k < kMenuParts; ++k) want[k] = parts[k];
  const QXCharMenuStruct *definition = static_cast<const QXCharMenuStruct *>(want[1]);
  if (definition != nullptr) {
    // The conversion is tried and thrown away. If it fails, for example because the menu is nested
    // too deep, only the definition is dropped and the other parts are still set.
    jobject probe = NewCharMenuObject(definition);
    if (probe == nullptr) want[1] = nullptr;
    DeleteLocal(probe);
  }
  ApplyParts(menu, kMenuSetters, kMenuParts, want);
}

// The parts of item i of parallel lists: those asked for (`want` not null)
// that the lists hold.
void ItemParts(void *const *want, const void *const *items, int parts, const void **got) {
  // A part is passed on only when it was asked for. Whether the list actually holds item i is left
  // to the given items.
  for (int k = 0; k < parts; ++k) got[k] = want[k] != nullptr ? items[k] : nullptr;
}

// A name of a list as text.
std::string NameAt(const QXNameList *names, uint32_t i) {
  // A null list, an index out of range or null items give an empty string.
  if (names == nullptr || i >= names->count || names->items == nullptr) return std::string();
  // strnlen bounds the scan to the field, so an unterminated full-length name is cut at
  // sizeof(QXName).
  return std::string(names->items[i], strnlen(names->items[i], sizeof(QXName)));
}

// A null list gives null. Each name is copied as sizeof(QXName) bytes, cut at its first NUL, and
// passed to the key constructor as a Java char array.
jobjectArray NewKeys(ClassCache &c, int constructor, const QXNameList *names) {
  if (names == nullptr) return nullptr;
  return BuildArray(c, static_cast<int>(names->count), 2, OnMissing::Skip, [&](int i) {
    std::string name(names->items[i], sizeof(QXName));
    jcharArray chars = CharToJCharArray(name.c_str());
    jobject key = Construct(c, constructor, chars);
    DeleteLocal(chars);
    return key;
  });
}

}  // namespace

// Frees every list the multi-get calls may fill, exists included.
MultipleBaseLists::~MultipleBaseLists() {
  FreeQXBooleanList(&exists, 0);
  FreeQXTextStringList(&help, 0);
  FreeQXTextStringList(&diaries, 0);
  FreeQXTimestampList(&times, 0);
  FreeQXAccessNameList(&owners, 0);
  FreeQXAccessNameList(&changed, 0);
  FreeQXPropListList(&props, 0);
}

ObjectBaseParts::~ObjectBaseParts() {
  QXHeapFree(helpText);
  QXHeapFree(diary);
  FreeQXPermissionList(&permissions, 0);
}

// Fills the base parts of any ObjectBase through kObjectBaseUnit.
void GetObjectBaseParts(jobject object, ObjectBaseParts &parts) { GetUnitRecord(kObjectBaseUnit, object, &parts); }

MenuDefinition::~MenuDefinition() {
  FreeQXCharMenuStruct(&menu, 0);
  FreeQXPropList(&properties, 0);
}

// Refresh code and properties are read first. A non-Menu object reports success with whatever the
// unit read. False comes only from a failed character menu, which GetCharMenu has already freed
// and zeroed.
bool GetMenuDefinition(jobject menu, MenuDefinition &definition) {
  GetUnitRecord(kMenuUnit, menu, &definition);
  if (!IsInstance(menu, cache::Menu)) return true;
  jobject menuDefinition = CallObject(menu, Mid(cache::Menu, row::Menu::getMenuDefinition));
  bool ok = GetCharMenu(menuDefinition, &definition.menu);
  DeleteLocal(menuDefinition);
  return ok;
}

// Frees every allocated part a read or a load may leave in the definition.
SchemaDefinition::~SchemaDefinition() {
  FreeQXCompoundSchema(&compound, 0);
  FreeQXSortList(&sorts, 0);
  FreeQXIndexList(&indexes, 0);
  FreeQXArchiveInfoStruct(&archive, 0);
  FreeQXAuditInfoStruct(&audit, 0);
  FreeQXInternalIdList(&groups, 0);
  FreeQXEntryListFieldList(&listFields, 0);
  FreeQXPropList(&properties, 0);
}

void GetSchemaDefinition(jobject schema, SchemaDefinition &definition) {
  // Reads the properties, form type, default view, sorts, indexes, archive, audit, entry-list
  // fields and admin groups, each through its own member kind.
  GetUnitRecord(kSchemaUnit, schema, &definition);
}

ViewDefinition::~ViewDefinition() { FreeQXPropList(&properties, 0); }

void GetViewDefinition(jobject view, ViewDefinition &definition) { GetUnitRecord(kViewUnit, view, &definition); }

// The parts start zeroed, so members the unit leaves unread are copied out as zeros. form must
// hold sizeof(QXName) bytes, because the whole field is copied.
void GetViewKey(jobject key, char *form, QXInternalId *vuiId) {
  ViewKeyParts parts{};
  GetUnitRecord(kViewKeyUnit, key, &parts);
  memcpy(form, parts.form, sizeof(QXName));
  *vuiId = parts.vuiId;
}

void GetObjectKeyName(jobject key, char *name) {
  // Cleared first, so a key NameOf cannot read gives an empty name. name must hold sizeof(QXName)
  // bytes.
  name[0] = '\0';
  NameOf(key, name, sizeof(QXName));
}

// The name is wrapped in a NameID for the constructor, and that local reference is released once
// the object exists.
jobject NewMenuObject(const char *name) {
  jobject n = NewNameID(name);
  jobject menu = Construct(cache::Menu, row::Menu::init, n);
  DeleteLocal(n);
  return menu;
}

jobject NewSchemaObject(const char *name) {
  jobject n = NewNameID(name);
  jobject schema = Construct(cache::Schema, row::Schema::init_2, n);
  DeleteLocal(n);
  return schema;
}

jobject NewViewObject(const char *name, QXInternalId vuiId) {
  jobject n = NewNameID(name);
  jobject view = Construct(cache::View, row::View::init_2, n, static_cast<jlong>(vuiId));
  DeleteLocal(n);
  return view;
}

// Both key kinds are built by NewKeys with their own class and constructor.
jobjectArray NewMenuKeys(const QXNameList *names) { return NewKeys(cache::MenuKey, row::MenuKey::init, names); }
jobjectArray NewSchemaKeys(const QXNameList *names) { return NewKeys(cache::SchemaKey, row::SchemaKey::init, names); }

// Each part gets a zeroed local. Ask passes only the parts asked for, and nulls for the rest, to
// QXGetCharMenu. The allocated locals are freed whether or not they were asked for.
int32_t ReadMenuParts(QXControlStruct *control, jobject menu, const char *name, const uint8_t *asked, int count,
                      QXStatusList *status) {
  uint32_t refresh = 0;
  QXCharMenuStruct definition{};
  char *help = nullptr, *diary = nullptr;
  QXTimestamp time = 0;
  // owner and changed are arrays, so their slots hold the buffers themselves. help and diary are
  // pointers, so their slots hold the address that receives allocated text.
  QXName owner = "", changed = "";
  QXPropList props{0, nullptr};
  void *const out[kMenuParts] = {&refresh, &definition, &help, &time, owner, changed, &diary, &props};
  void *want[kMenuParts];
  Ask(out, asked, count, kMenuParts, want);
  int32_t rc = QXGetCharMenu(control, name, static_cast<uint32_t *>(want[0]), static_cast<QXCharMenuStruct *>(want[1]),
                             static_cast<char **>(want[2]), static_cast<QXTimestamp *>(want[3]),
                             static_cast<char *>(want[4]), static_cast<char *>(want[5]), static_cast<char **>(want[6]),
                             static_cast<QXPropList *>(want[7]), status);
  // The object is only written when the call returns a value below 2. The code is returned to the
  // caller either way.
  if (rc < 2) SetMenuParts(menu, want);
  FreeQXCharMenuStruct(&definition, 0);
  FreeQXPropList(&props, 0);
  QXHeapFree(help);
  QXHeapFree(diary);
  return rc;
}

// A SchemaDefinition is used as storage, so its destructor frees the compound schema, lists,
// archive and properties on every path. Permissions, help and diary are freed by hand below.
int32_t ReadSchemaParts(QXControlStruct *control, jobject schema, const char *name, const uint8_t *asked, int count,
                        QXStatusList *status) {
  SchemaDefinition d;
  QXPermissionList permissions{0, nullptr};
  char *help = nullptr, *diary = nullptr;
  QXTimestamp time = 0;
  QXName owner = "", changed = "";
  void *const out[kSchemaParts] = {&d.compound, &permissions, &d.groups, &d.listFields, &d.sorts,
                                   &d.indexes,  &help,        &time,     owner,          changed,
                                   &diary,      &d.properties, d.defaultVui, &d.archive};
  void *want[kSchemaParts];
  Ask(out, asked, count, kSchemaParts, want);
  // The argument order differs from the slot order. For example, the archive is slot 13 but is
  // passed before the default view in slot 12, so every cast must name its out slot, not its
  // position in the call.
  int32_t rc = QXGetSchema(
      control, name, static_cast<QXCompoundSchema *>(want[0]), nullptr, static_cast<QXPermissionList *>(want[1]),
      static_cast<QXInternalIdList *>(want[2]), static_cast<QXEntryListFieldList *>(want[3]),
      static_cast<QXSortList *>(want[4]), static_cast<QXIndexList *>(want[5]), static_cast<QXArchiveInfoStruct *>(want[13]),
      nullptr, static_cast<char *>(want[12]), static_cast<char **>(want[6]), static_cast<QXTimestamp *>(want[7]),
      static_cast<char *>(want[8]), static_cast<char *>(want[9]), static_cast<char **>(want[10]),
      static_cast<QXPropList *>(want[11]), status);
  if (rc < 2) {
    // The form type goes first, then its details.
    if (want[0] != nullptr)
      CallVoid(schema, Mid(cache::Schema, row::Schema::setSchemaType), static_cast<jint>(d.compound.schemaType));
    // Entry-list fields are built here: their unit is not a setter kind.
    jobjectArray listFields = nullptr;
    // The fields are built as Java objects and given to the setter directly.
    if (want[3] != nullptr) {
      listFields = NewUnitObjects(kListFieldUnit, &d.listFields, sizeof(ListField));
      CallVoid(schema, Mid(cache::Schema, row::Schema::setEntryListFieldInfo), listFields);
      // Clearing the slot keeps ApplyParts from handling the list fields a second time.
      want[3] = nullptr;
    }
    DeleteLocal(listFields);
    ApplyParts(schema, kSchemaSetters, kSchemaParts, want);
  }
  FreeQXPermissionList(&permissions, 0);
  QXHeapFree(help);
  QXHeapFree(diary);
  return rc;
}

int32_t ReadViewParts(QXControlStruct *control, jobject view, const char *form, QXInternalId vuiId,
                      const uint8_t *asked, int count, QXStatusList *status) {
  // The view's name, owner and changed name are fixed buffers, and the locale gets a 65-byte
  // buffer.
  QXName name = "", owner = "", changed = "";
  char locale[65] = "";
  uint32_t type = 0;
  QXPropList props{0, nullptr};
  char *help = nullptr, *diary = nullptr;
  QXTimestamp time = 0;
  // Slot 7 holds the address of a pointer to the buffer, as the Text setter expects, while the
  // call itself gets the buffer when the locale is asked for.
  char *localeText = locale;
  void *const out[kViewParts] = {name, &props, &help, &time, owner, changed, &diary, &localeText, &type};
  void *want[kViewParts];
  Ask(out, asked, count, kViewParts, want);
  int32_t rc = QXGetVUI(control, form, vuiId, static_cast<char *>(want[0]),
                        want[7] != nullptr ? locale : nullptr, static_cast<uint32_t *>(want[8]),
                        static_cast<QXPropList *>(want[1]), static_cast<char **>(want[2]),
                        static_cast<QXTimestamp *>(want[3]), static_cast<char *>(want[4]), static_cast<char *>(want[5]),
                        static_cast<char **>(want[6]), status);
  if (rc < 2) {
    // The id goes through int32_t before widening, so the long carries the id's 32-bit signed
    // value rather than a zero-extended one.
    CallVoid(view, Mid(cache::View, row::View::setLongVUIId), static_cast<jlong>(static_cast<int32_t>(vuiId)));
    ApplyParts(view, kViewSetters, kViewParts, want);
  }
  FreeQXPropList(&props, 0);
  QXHeapFree(help);
  QXHeapFree(diary);
  return rc;
}

// The view is built with an empty name and then given the form through setSchemaName. Without a
// view, the form is dropped and null is returned.
jobject NewFormViewObject(const char *form, QXInternalId vuiId) {
  jobject view = NewViewObject("", vuiId);
  jobject name = NewNameID(form);
  if (view != nullptr) CallVoid(view, Mid(cache::View, row::View::setSchemaName), name);
  DeleteLocal(name);
  return view;
}

// exists decides the array length. A present entry takes its name from got when got reaches that
// index; otherwise the name comes from the requested names. Entries that are not present become
// bare named menus.
int32_t ReadManyMenus(QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, const uint8_t *asked,
                      int count, jobjectArray *menus, QXStatusList *status) {
  MultipleBaseLists l;
  QXNameList got{0, nullptr};
  QXUnsignedIntList refresh{0, nullptr};
  QXCharMenuStructList definitions{0, nullptr};
  void *const out[kMenuParts] = {&refresh,  &definitions, &l.help,    &l.times,
                                 &l.owners, &l.changed,   &l.diaries, &l.props};
  void *want[kMenuParts];
  Ask(out, asked, count, kMenuParts, want);
  int32_t rc = QXGetMultipleCharMenus(
      control, changedSince, names, &l.exists, &got, static_cast<QXUnsignedIntList *>(want[0]),
      static_cast<QXCharMenuStructList *>(want[1]), static_cast<QXTextStringList *>(want[2]),
      static_cast<QXTimestampList *>(want[3]), static_cast<QXAccessNameList *>(want[4]),
      static_cast<QXAccessNameList *>(want[5]), static_cast<QXTextStringList *>(want[6]),
      static_cast<QXPropListList *>(want[7]), status);
  // With no output array, nothing is built, but every list is still freed.
  if (rc < 2 && menus != nullptr) {
    *menus = BuildArray(cache::Menu, static_cast<int>(l.exists.count), 12, OnMissing::Skip, [&](int at) {
      uint32_t i = static_cast<uint32_t>(at);
      bool present = l.Present(i);
      jobject menu = NewMenuObject(NameAt(present && i < got.count ? &got : names, i).c_str());
      if (!present || menu == nullptr) return menu;
      const void *items[kMenuParts] = {ListItem(refresh, i),   ListItem(definitions, i), ListItem(l.help, i),
                                       ListItem(l.times, i),   ListItem(l.owners, i),    ListItem(l.changed, i),
                                       ListItem(l.diaries, i), ListItem(l.props, i)};
      const void *parts[kMenuParts];
      ItemParts(want, items, kMenuParts, parts);
      SetMenuParts(menu, parts);
      return menu;
    });
  }
  // The lists held in l are freed by its destructor; these are the rest.
  FreeQXNameList(&got, 0);
  FreeQXUnsignedIntList(&refresh, 0);
  FreeQXCharMenuStructList(&definitions, 0);
  return rc;
}

// For each index, the id comes from got when the view is present and got reaches it. Otherwise it
// comes from the requested ids, and 0 when neither holds the index.
int32_t ReadManyViews(QXControlStruct *control, const char *form, QXInternalIdList *ids, QXTimestamp changedSince,
                      const uint8_t *asked, int count, jobjectArray *views, QXStatusList *status) {
  MultipleBaseLists l;
  QXInternalIdList got{0, nullptr};
  QXNameList names{0, nullptr};
  QXLocaleList locales{0, nullptr};
  QXUnsignedIntList types{0, nullptr};
  void *const out[kViewParts] = {&names,     &l.props,   &l.help,  &l.times, &l.owners,
                                 &l.changed, &l.diaries, &locales, &types};
  void *want[kViewParts];
  Ask(out, asked, count, kViewParts, want);
  int32_t rc = QXGetMultipleVUIs(control, form, ids, changedSince, &l.exists, &got, static_cast<QXNameList *>(want[0]),
                                 static_cast<QXLocaleList *>(want[7]), static_cast<QXUnsignedIntList *>(want[8]),
                                 static_cast<QXPropListList *>(want[1]), static_cast<QXTextStringList *>(want[2]),
                                 static_cast<QXTimestampList *>(want[3]), static_cast<QXAccessNameList *>(want[4]),
                                 static_cast<QXAccessNameList *>(want[5]), static_cast<QXTextStringList *>(want[6]),
                                 status);
  if (rc < 2 && views != nullptr) {
    *views = BuildArray(cache::View, static_cast<int>(l.exists.count), 12, OnMissing::Skip, [&](int at) {
      uint32_t i = static_cast<uint32_t>(at);
      bool present = l.Present(i);
      // Falls back to the requested ids, which may be null; the next line then gives 0.
      const QXInternalIdList *from = present && i < got.count ? &got : ids;
      QXInternalId id = from != nullptr && i < from->count ? from->items[i] : 0;
      jobject view = NewFormViewObject(form, id);
      if (!present || view == nullptr) return view;
      // A locale is set as text: its part is the address of a pointer.
      const char *locale = i < locales.count ? locales.items[i] : nullptr;
      const void *items[kViewParts] = {ListItem(names, i),     ListItem(l.props, i),   ListItem(l.help, i),
                                       ListItem(l.times, i),   ListItem(l.owners, i),  ListItem(l.changed, i),
                                       ListItem(l.diaries, i), locale != nullptr ? &locale : nullptr,
                                       ListItem(types, i)};
      const void *parts[kViewParts];
      ItemParts(want, items, kViewParts, parts);
      // The view name, properties, base parts, locale and type are applied in kViewSetters order.
      ApplyParts(view, kViewSetters, kViewParts, parts);
      return view;
    });
  }
  // The locales and types are only valid inside the builder above, so they are freed after it
  // finishes.
  FreeQXInternalIdList(&got, 0);
  FreeQXNameList(&names, 0);
  FreeQXLocaleList(&locales, 0);
  FreeQXUnsignedIntList(&types, 0);
  return rc;
}

// Call is built from the proxy and user and supplies the control and status that the read fills.
// Finish is then given the read's return code.
void LoadMenuObject(jobject proxy, jobject user, jobject menu, const char *name, const uint8_t *asked, int count) {
  Call call(proxy, user);
  Finish(user, call, ReadMenuParts(&call.control, menu, name, asked, count, &call.status));
}

// The same pattern for a schema: the asked bytes select which parts ReadSchemaParts fetches and
// sets.
void LoadSchemaObject(jobject proxy, jobject user, jobject schema, const char *name, const uint8_t *asked, int count) {
  Call call(proxy, user);
  Finish(user, call, ReadSchemaParts(&call.control, schema, name, asked, count, &call.status));
}

// A view load also passes the form and VUI id that identify the view.
void LoadViewObject(jobject proxy, jobject user, jobject view, const char *form, QXInternalId vuiId,
                    const uint8_t *asked, int count) {
  Call call(proxy, user);
  Finish(user, call, ReadViewParts(&call.control, view, form, vuiId, asked, count, &call.status));
}

}  // namespace qxjni
