// Converter units of character menus: CharMenuInfo dispatches on the menu
// type (one arm per kind), list menus nest through their items, and the
// nesting is bounded in both directions.
#include <string.h>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "struct_units.h"
#include "units.h"

namespace qxjni {

namespace {

using Query = QXCharMenuQueryStruct;
// A query menu: form and server, qualifier, the fixed label field ids, the value field, the sort
// flag, and the sample form and server.
const MemberDesc kQueryMenu[] = {
    QX_UNIT_MEMBER(Name, Query, schema, row::CharMenuQueryInfo::m_schema),
    QX_UNIT_MEMBER(ServerName, Query, server, row::CharMenuQueryInfo::m_server),
    QX_UNIT_MEMBER(Qualifier, Query, qualifier, row::CharMenuQueryInfo::m_qualifier),
    QX_UNIT_MEMBER(FixedIds, Query, labelField, row::CharMenuQueryInfo::m_labelField),
    QX_UNIT_MEMBER(FieldId, Query, valueField, row::CharMenuQueryInfo::m_valueField),
    QX_UNIT_MEMBER(Boolean, Query, sortOnLabel, row::CharMenuQueryInfo::m_sortOnLabel),
    QX_UNIT_MEMBER(Name, Query, sampleSchema, row::CharMenuQueryInfo::m_sampleSchema),
    QX_UNIT_MEMBER(ServerName, Query, sampleServer, row::CharMenuQueryInfo::m_sampleServer),
};
// A file menu: its location number and the file name as allocated text.
const MemberDesc kFileMenu[] = {
    QX_UNIT_MEMBER(Int, QXCharMenuFileStruct, fileLocation, row::CharMenuFileInfo::getLocation),
    QX_UNIT_MEMBER(Text, QXCharMenuFileStruct, filename, row::CharMenuFileInfo::getFileName),
};
// An SQL menu: server, command text, the fixed array of label indexes, and the value index.
const MemberDesc kSqlMenu[] = {
    QX_UNIT_MEMBER(ServerName, QXCharMenuSQLStruct, server, row::CharMenuSQLInfo::m_server),
    QX_UNIT_MEMBER(Text, QXCharMenuSQLStruct, sqlCommand, row::CharMenuSQLInfo::m_sqlCommand),
    QX_UNIT_MEMBER(FixedInts, QXCharMenuSQLStruct, labelIndex, row::CharMenuSQLInfo::m_labelIndex),
    QX_UNIT_MEMBER(Int, QXCharMenuSQLStruct, valueIndex, row::CharMenuSQLInfo::m_valueIndex),
};
// A server-side menu is read from Java only.
const MemberDesc kServerSideMenu[] = {
    QX_UNIT_READ(OwnedServerName, QXCharMenuSSStruct, serverName, row::CharMenuSSInfo::getServer),
    QX_UNIT_READ(Name, QXCharMenuSSStruct, menuName, row::CharMenuSSInfo::getMenuName),
    QX_UNIT_READ(FieldValues, QXCharMenuSSStruct, keywordList, row::CharMenuSSInfo::getKeywordList),
    QX_UNIT_READ(FieldValues, QXCharMenuSSStruct, parameterList, row::CharMenuSSInfo::getParameterList),
};
// Data dictionary: the common part, then the form or field part by
// structure type; the constructors take the common part first.
using DD = QXCharMenuDDStruct;
// The common data-dictionary part. The struct type is read here too, but GetMenu then overrides it
// from the Java subclass.
const MemberDesc kDictionaryMenu[] = {
    QX_UNIT_READ(ServerName, DD, server, row::CharMenuDDInfo::m_server),
    QX_UNIT_READ(Int, DD, nameType, row::CharMenuDDInfo::m_nameType),
    QX_UNIT_READ(Int, DD, valueFormat, row::CharMenuDDInfo::m_valueFormat),
    QX_UNIT_READ(Int, DD, structType, row::CharMenuDDInfo::m_structType),
};
// The common members are build-only, so they feed the constructor ahead of the form members but
// are not read back through this table. The form members go both ways.
const MemberDesc kDictionaryFormMenu[] = {
    QX_UNIT_BUILD(ServerName, DD, server),
    QX_UNIT_BUILD(Int, DD, nameType),
    QX_UNIT_BUILD(Int, DD, valueFormat),
    QX_UNIT_MEMBER(Int, DD, u.formMenu.schemaType, row::CharMenuDDFormInfo::m_schemaType),
    QX_UNIT_MEMBER(Boolean, DD, u.formMenu.includeHidden, row::CharMenuDDFormInfo::m_includeHidden),
};
// The same common members, then the field type and the form of a field menu.
const MemberDesc kDictionaryFieldMenu[] = {
    QX_UNIT_BUILD(ServerName, DD, server),
    QX_UNIT_BUILD(Int, DD, nameType),
    QX_UNIT_BUILD(Int, DD, valueFormat),
    QX_UNIT_MEMBER(Int, DD, u.fieldMenu.fieldType, row::CharMenuDDFieldInfo::m_fieldType),
    QX_UNIT_MEMBER(Name, DD, u.fieldMenu.schema, row::CharMenuDDFieldInfo::m_schema),
};

// The units for kinds held in place. The server-side unit and the common dictionary unit carry -1
// in the constructor slot.
const UnitDesc kQueryUnit = QX_UNIT(CharMenuQueryInfo, init_2, kQueryMenu);
const UnitDesc kFileUnit = QX_UNIT(CharMenuFileInfo, init, kFileMenu);
const UnitDesc kSqlUnit = QX_UNIT(CharMenuSQLInfo, init_2, kSqlMenu);
const UnitDesc kServerSideUnit{&cache::CharMenuSSInfo, -1, kServerSideMenu, 4};
const UnitDesc kDictionaryUnit{&cache::CharMenuDDInfo, -1, kDictionaryMenu, 4};
const UnitDesc kDictionaryFormUnit = QX_UNIT(CharMenuDDFormInfo, init_2, kDictionaryFormMenu);
const UnitDesc kDictionaryFieldUnit = QX_UNIT(CharMenuDDFieldInfo, init_2, kDictionaryFieldMenu);

// The kinds held in place; list (1) and data dictionary (6) are the hooks
// below.
struct MenuArm {
  // The menuType value this arm answers to.
  uint32_t type;
  // The unit that converts that kind's union arm.
  const UnitDesc *unit;
};
// Types 1 and 6 are not listed. Any type with no arm and no hook converts to null.
const MenuArm kMenuArms[] = {{2, &kQueryUnit}, {3, &kFileUnit}, {4, &kSqlUnit}, {5, &kServerSideUnit}};

// Linear search; null for an unlisted type.
const UnitDesc *UnitOf(uint32_t type) {
  for (const MenuArm &arm : kMenuArms)
    if (arm.type == type) return arm.unit;
  return nullptr;
}

// The data-dictionary part by structure type (null for others).
const UnitDesc *DictionaryPartOf(uint32_t structType) {
  // Struct type 1 selects the form part and 2 the field part. Any other value gives null, so no
  // object is built.
  return structType == 1 ? &kDictionaryFormUnit : structType == 2 ? &kDictionaryFieldUnit : nullptr;
}

// Declared ahead because NewItem and NewMenu call each other for sub-menus.
jobject NewMenu(const QXCharMenuStruct *menu, int depth, bool &ok);

// The label is copied into a zeroed buffer one byte longer than QXName, so a label that fills the
// field still ends.
jobject NewItem(const QXCharMenuItemStruct &item, int depth, bool &ok) {
  char label[sizeof(QXName) + 1] = {};
  memcpy(label, item.label, sizeof(QXName));
  jobject name = NewNameID(label), contents = nullptr, object = nullptr;
  // Type 1 holds a value string. Type 2 holds a sub-menu one level deeper. Any other type leaves
  // the object null.
  if (item.itemType == 1) {
    contents = CharToJString(item.u.value);
    object = Construct(cache::CharMenuItemInfo, row::CharMenuItemInfo::init, name, contents);
  } else if (item.itemType == 2) {
    contents = NewMenu(item.u.subMenu, depth + 1, ok);
    // If the sub-menu failed, ok is false and no item is built. The contents reference, null or
    // not, is released below.
    if (ok) object = Construct(cache::CharMenuItemInfo, row::CharMenuItemInfo::init_2, name, contents);
  }
  DeleteLocal(name);
  DeleteLocal(contents);
  return object;
}

// Returns null for a null menu. A failure sets the shared ok flag to false, and every caller up
// the recursion stops building once it sees that.
jobject NewMenu(const QXCharMenuStruct *menu, int depth, bool &ok) {
  if (menu == nullptr) return nullptr;
  // The top call starts at depth 1, so a sub-menu that would sit at depth kMaxCharMenuDepth plus
  // one fails the whole conversion.
  if (depth > kMaxCharMenuDepth) {
    ok = false;
    return nullptr;
  }
  if (menu->menuType == 1) {
    const QXCharMenuList &list = menu->u.listMenu;
    jobjectArray items = nullptr;
    // An empty list skips the array, and the list object is then built with null items.
    if (list.count > 0)
      items = BuildArray(cache::CharMenuItemInfo, static_cast<int>(list.count), 4, OnMissing::Skip,
                         [&](int i) { return ok ? NewItem(list.items[i], depth, ok) : nullptr; });
    // A failed list builds no object, but the partly filled items array is still released.
    jobject object = ok ? Construct(cache::CharMenuListInfo, row::CharMenuListInfo::init, items) : nullptr;
    DeleteLocal(items);
    return object;
  }
  if (menu->menuType == 6) {
    // The constructors leave the structure type: it is the subclass.
    const UnitDesc *part = DictionaryPartOf(menu->u.dataDictionaryMenu.structType);
    jobject object = part != nullptr ? NewUnitObject(*part, &menu->u.dataDictionaryMenu) : nullptr;
    JNIEnv *env = Env();
    jfieldID structType = Fid(cache::CharMenuDDInfo, row::CharMenuDDInfo::m_structType);
    // Set only when an object was built and the environment and the field id could be had.
    if (object != nullptr && env != nullptr && structType != nullptr)
      env->SetIntField(object, structType, static_cast<jint>(menu->u.dataDictionaryMenu.structType));
    return object;
  }
  const UnitDesc *unit = UnitOf(menu->menuType);
  // Union arms share the union's address, so each unit's offsets, taken within its own arm
  // structure, apply to &menu->u.
  return unit != nullptr ? NewUnitObject(*unit, &menu->u) : nullptr;
}

// Declared ahead for the recursion through GetItem.
bool GetMenu(jobject object, QXCharMenuStruct *menu, int depth);

// Returns false only when a sub-menu cannot be allocated or read. An object that is not a
// CharMenuItemInfo leaves the item unchanged and counts as success.
bool GetItem(jobject object, QXCharMenuItemStruct &item, int depth) {
  const ClassCache &c = cache::CharMenuItemInfo;
  if (!IsInstance(object, c)) return true;
  item.itemType = static_cast<uint32_t>(CallInt(object, Mid(c, row::CharMenuItemInfo::getType)));
  jobject label = CallObject(object, Mid(c, row::CharMenuItemInfo::getLabel));
  NameOf(label, item.label, sizeof item.label);
  DeleteLocal(label);
  // The type and label are always read. Any type other than 1 or 2 keeps just those.
  if (item.itemType != 1 && item.itemType != 2) return true;
  jobject contents = CallObject(object, Mid(c, row::CharMenuItemInfo::getContents));
  bool ok = true;
  if (item.itemType == 1) {
    // A value is copied only when the contents really are a Java String. Otherwise u.value is left
    // as it was.
    if (IsJavaString(contents)) jStringToChars(static_cast<jstring>(contents), &item.u.value);
  } else {
    // The zeroed sub-menu is linked into the item before it is read, so a failed read still leaves
    // it reachable for the free in GetCharMenu.
    item.u.subMenu = static_cast<QXCharMenuStruct *>(QXHeapCalloc(1, sizeof(QXCharMenuStruct)));
    ok = item.u.subMenu != nullptr && GetMenu(contents, item.u.subMenu, depth + 1);
  }
  DeleteLocal(contents);
  return ok;
}

// The menu pointer must be non-null. GetCharMenu checks the top one, and GetItem allocates the
// nested ones. A null or foreign object reads nothing and counts as success.
bool GetMenu(jobject object, QXCharMenuStruct *menu, int depth) {
  if (object == nullptr || !IsInstance(object, cache::CharMenuInfo)) return true;
  if (depth > kMaxCharMenuDepth) return false;
  // The type is stored before the arm is read, because every branch below depends on it.
  menu->menuType = static_cast<uint32_t>(CallInt(object, Mid(cache::CharMenuInfo, row::CharMenuInfo::getMenuType)));
  if (menu->menuType == 1) {
    // Type 1 on an object that is not a CharMenuListInfo keeps only the type.
    if (!IsInstance(object, cache::CharMenuListInfo)) return true;
    jobjectArray items =
        static_cast<jobjectArray>(CallObject(object, Mid(cache::CharMenuListInfo, row::CharMenuListInfo::getItems)));
    bool ok = true;
    // Once an item fails, the rest are passed over, and the failure is returned.
    ReadArray(items, menu->u.listMenu, OnMissing::Skip, [&](jobject element, QXCharMenuItemStruct &item) {
      if (ok) ok = GetItem(element, item, depth);
    });
    DeleteLocal(items);
    return ok;
  }
  if (menu->menuType == 6) {
    QXCharMenuDDStruct &dd = menu->u.dataDictionaryMenu;
    GetUnitRecord(kDictionaryUnit, object, &dd);
    // The Java subclass decides the struct type, replacing whatever m_structType held. That type
    // then picks the part read next.
    if (IsInstance(object, cache::CharMenuDDFormInfo)) dd.structType = 1;
    if (IsInstance(object, cache::CharMenuDDFieldInfo)) dd.structType = 2;
    if (const UnitDesc *part = DictionaryPartOf(dd.structType)) GetUnitRecord(*part, object, &dd);
    return true;
  }
  // Unlisted types keep only menuType.
  if (const UnitDesc *unit = UnitOf(menu->menuType)) GetUnitRecord(*unit, object, &menu->u);
  return true;
}

}  // namespace

// Depth counting starts at 1. On failure, the partly built object is released and null is
// returned.
jobject NewCharMenuObject(const QXCharMenuStruct *menu) {
  bool ok = true;
  jobject object = NewMenu(menu, 1, ok);
  if (ok) return object;
  DeleteLocal(object);
  return nullptr;
}

// A null target gives false.
bool GetCharMenu(jobject object, QXCharMenuStruct *menu) {
  if (menu == nullptr) return false;
  if (GetMenu(object, menu, 1)) return true;
  // On failure, everything filled so far is freed and the structure is zeroed, so the caller never
  // sees a half-read menu.
  FreeQXCharMenuStruct(menu, 0);
  memset(menu, 0, sizeof *menu);
  return false;
}

}  // namespace qxjni
