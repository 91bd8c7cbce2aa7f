// Checks of form, field and view definitions, character menus and
// containers.
#include <unordered_set>

#include "ops/validate_rules.h"

using namespace qxcheck;

namespace {

// Shared refusal number for limits of many data types that are out of range or inconsistent.
constexpr int32_t kMsgBadLimit = 129;
// CheckCharMenuItem passes depth + 1 into each submenu, and CheckCharMenu refuses any depth above
// this with 321, so nesting stops here.
constexpr uint32_t kMaxMenuDepth = 15;
// A list with more items than this is refused with 357 before any item is examined.
constexpr uint32_t kMaxMenuItems = 199;

// Several checks whose first refusal is followed by one more number.
int32_t Then(int32_t result, int32_t afterNumber, QXStatusList *status) {
  // The extra number is appended after the inner refusal, and Refuse's return replaces the inner
  // result; a passing check appends nothing.
  return result != 0 ? Refuse(status, afterNumber) : 0;
}

int32_t CheckEnumLimit(QXEnumLimits &limit, QXStatusList *status) {
  // Only the union member that matches listStyle is read; an unknown style is refused with 8949.
  switch (limit.listStyle) {
    case QX_ENUM_STYLE_REGULAR:
      return CheckNameList(&limit.u.enumRegularLimits, false, status);
    case QX_ENUM_STYLE_CUSTOM:
      return CheckEnumItemList(&limit.u.enumCustomLimits, false, status);
    case QX_ENUM_STYLE_QUERY: {
      QXEnumQuery &query = limit.u.enumQueryLimits;
      int32_t result = NameField(query.schema, false, status);
      if (result == 0) result = ServerField(query.server, false, status);
      // Schema, then server, then qualifier are checked, and the first refusal ends the query
      // checks.
      return result != 0 ? result : CheckQualifier(&query.qualifier, true, status);
    }
    default:
      return Refuse(status, 8949);
  }
}

// The limit of one data type: a refusal of its own, or 0 when it passes.
// `bad` marks the conditions refused with 129.
int32_t CheckLimitOfType(QXFieldLimitStruct &limit, QXStatusList *status) {
  auto refuseIf = [status](bool bad) { return bad ? Refuse(status, kMsgBadLimit) : 0; };
  switch (limit.dataType) {
    case QX_DATA_TYPE_NULL:
    case QX_DATA_TYPE_TIME:
    case QX_DATA_TYPE_TIME_OF_DAY:
    case QX_DATA_TYPE_VIEW:
    case QX_DATA_TYPE_DISPLAY:
      return 0;
    case QX_DATA_TYPE_INTEGER:
      // Equal bounds pass; only high below low is refused, e.g. low 5 with high 4.
      return refuseIf(limit.u.integerLimit.highRange < limit.u.integerLimit.lowRange);
    case QX_DATA_TYPE_DATE:
      return refuseIf(limit.u.dateLimit.maximumDate < limit.u.dateLimit.minimumDate);
    case QX_DATA_TYPE_REAL: {
      const QXRealLimits &r = limit.u.realLimit;
      // Precision must be non-negative or exactly -1, so -2 is refused with 129.
      return refuseIf(r.highRange < r.lowRange || (r.precision < 0 && r.precision != -1));
    }
    case QX_DATA_TYPE_CHAR: {
      QXCharLimits &c = limit.u.charLimit;
      // A null pattern is replaced by an empty string before it is measured; if the allocation
      // fails, that refusal is returned instead of 129.
      int32_t result = EmptyForNull(&c.pattern, status);
      if (result != 0) return result;
      // menuStyle must be 1 or 2, queryByExample 1 to 3 and fullTextOption at most 3; the menu
      // text may be at most 254 long and the pattern at most 255.
      return refuseIf(!InRange(c.menuStyle, 1, 2) || !InRange(c.queryByExample, 1, 3) || c.fullTextOption > 3 ||
                      Length(Fixed(c.charMenu)) > 254 || Length(Ptr(c.pattern)) > 255);
    }
    case QX_DATA_TYPE_DIARY:
      return refuseIf(limit.u.diaryLimit.fullTextOption > 1);
    case QX_DATA_TYPE_ENUM:
      return CheckEnumLimit(limit.u.enumLimit, status);
    case QX_DATA_TYPE_BITMASK:
      return CheckEnumLimit(limit.u.bitmaskLimit, status);
    case QX_DATA_TYPE_DECIMAL: {
      const QXDecimalLimits &d = limit.u.decimalLimit;
      return refuseIf(IsEmpty(d.lowRange) || IsEmpty(d.highRange) || d.precision < 0);
    }
    case QX_DATA_TYPE_CURRENCY: {
      const QXCurrencyLimits &c = limit.u.currencyLimit;
      return refuseIf(IsEmpty(c.lowRange) || IsEmpty(c.highRange) || c.precision < 0);
    }
    case QX_DATA_TYPE_ATTACH: {
      const QXAttachmentLimits &a = limit.u.attachmentLimit;
      // Sizes above 2147483647 are refused, as is any attachmentType other than 1.
      return refuseIf(a.maximumSize > 2147483647u || a.attachmentType != 1 || a.fullTextOption > 1);
    }
    case QX_DATA_TYPE_TABLE: {
      QXTableLimits &t = limit.u.tableLimit;
      int32_t result = NameField(t.schema, false, status);
      if (result == 0) result = ServerField(t.server, false, status);
      if (result == 0) result = CheckQualifier(&t.qualifier, true, status);
      // Reached only after schema, server and qualifier pass; 9999 rows pass and 10000 are refused
      // with 129.
      if (result == 0) result = refuseIf(t.maximumRows > 9999);
      if (result == 0) result = NameField(t.sampleSchema, true, status);
      if (result == 0) result = ServerField(t.sampleServer, true, status);
      return result;
    }
    case QX_DATA_TYPE_COLUMN:
      // Columns use two numbers: 129 for a length over 255 and 118 for a dataSource above 1.
      if (limit.u.columnLimit.colLength > 255) return Refuse(status, kMsgBadLimit);
      return limit.u.columnLimit.dataSource > 1 ? Refuse(status, 118) : 0;
    default:
      return Refuse(status, kMsgBadLimit);
  }
}

}  // namespace

int32_t CheckCompoundSchema(QXCompoundSchema *schema, bool optional, QXStatusList *status) {
  // A null schema and one of type NONE are treated alike: they pass when optional and are refused
  // with 265 otherwise.
  if (schema == nullptr || schema->schemaType == QX_SCHEMA_NONE) return optional ? 0 : Refuse(status, 265);
  switch (schema->schemaType) {
    case QX_SCHEMA_REGULAR:
    case QX_SCHEMA_VIEW:
    case QX_SCHEMA_DIALOG:
    case QX_SCHEMA_VENDOR:
      return 0;
    case QX_SCHEMA_JOIN: {
      auto &join = schema->u.join;
      // Both join members are checked as optional names; a refusal of either is followed by 266
      // and stops before the qualifier.
      if (NameField(join.joinMemberA, true, status) != 0 || NameField(join.joinMemberB, true, status) != 0)
        return Refuse(status, 266);
      return Then(CheckQualifier(&join.joinQualifier, true, status), 267, status);
    }
    default:
      return Refuse(status, 269);
  }
}

int32_t CheckIndexList(const QXIndexList *list, QXStatusList *status) {
  return WalkList(list, 0, true, 0, status, [status](const QXIndexStruct &index) {
    return InRange(index.fieldCount, 1, QX_MAX_INDEX_FIELDS) ? 0 : Refuse(status, 211);
  });
}

int32_t CheckArchiveInfo(const QXArchiveInfoStruct *archive, QXStatusList *status) {
  if (archive == nullptr) return 0;
  const QXDaySchedule &d = archive->archiveTmInfo;
  if (archive->archiveType == 0) {
    // With archiveType 0 and enable set, a refusal comes only when all four schedule fields are
    // non-zero; any zero among them passes.
    bool scheduled = d.monthday != 0 && d.weekday != 0 && d.hourmask != 0 && d.minute != 0;
    return (archive->enable != 0 && scheduled) ? Refuse(status, 8995) : 0;
  }
  // Bit 0 needs a form name in archiveDest; after that, one of bits 0 and 1 must be set, so a type
  // of 4 alone is refused with 8995.
  if ((archive->archiveType & 0x1u) != 0 && archive->archiveDest.formName[0] == '\0') return Refuse(status, 8993);
  if ((archive->archiveType & 0x3u) == 0) return Refuse(status, 8995);
  // The schedule is wrapped as a timemark escalation time so CheckEscalationTime can judge it; its
  // non-zero result is used as the refusal number.
  QXEscalationTmStruct time{};
  time.escalationTmType = QX_ESCALATION_TYPE_TIMEMARK;
  time.u.date = d;
  int32_t number = CheckEscalationTime(&time);
  return number != 0 ? Refuse(status, number) : 0;
}

int32_t CheckPropList(QXPropList *list, bool optional, QXStatusList *status) {
  return WalkList(list, 212, optional, 0, status, [status](QXPropStruct &prop) {
    int32_t result = CheckValue(&prop.value, status);
    // Only results at or above QX_RETURN_ERROR stop the walk; lower non-zero results from
    // CheckValue become 0.
    return result >= QX_RETURN_ERROR ? result : 0;
  });
}

int32_t CheckDisplayInstanceList(QXDisplayInstanceList *list, bool optional, QXStatusList *status) {
  // Common properties are checked before the items; a null list passes only when optional.
  if (list == nullptr) return optional ? 0 : Refuse(status, 212);
  int32_t result = CheckPropList(&list->commonProperties, true, status);
  if (result != 0) return result;
  if (ItemsMissing(list)) return Refuse(status, kMsgItemsMissing);
  // Holds the vuiIds met during this one call, so a repeated vuiId is refused with 257 at its
  // second occurrence.
  std::unordered_set<QXInternalId> seen;
  return FirstRefusal(list->count, list->items, [&](QXDisplayInstanceStruct &instance) {
    int32_t r = CheckPropList(&instance.properties, true, status);
    if (r != 0) return r;
    return seen.insert(instance.vuiId).second ? 0 : Refuse(status, 257);
  });
}

int32_t CheckPermissionList(const QXPermissionList *list, bool optional, QXStatusList *status) {
  if (NoItems(list))
    return optional ? 0 : static_cast<int32_t>(AppendStatus(status, QX_MSG_WARNING, 50, nullptr));
  return WalkList(list, 0, true, 0, status, [status](const QXPermissionStruct &p) {
    // Permission values 0 to 2 pass; anything above 2 appends 128 and then 127.
    return p.permission > 2 ? Then(Refuse(status, 128), 127, status) : 0;
  });
}

int32_t CheckFieldMapping(const QXFieldMappingStruct *mapping, bool optional, QXStatusList *status) {
  if (mapping == nullptr || mapping->fieldType == QX_FIELD_MAPPING_NONE)
    return optional ? 0 : Refuse(status, 270);
  switch (mapping->fieldType) {
    case QX_FIELD_MAPPING_REGULAR:
      return 0;
    case QX_FIELD_MAPPING_JOIN:
      // A formIndex of 0 or 1 passes, and anything higher is refused with 271.
      return mapping->u.join.formIndex <= 1 ? 0 : Refuse(status, 271);
    case QX_FIELD_MAPPING_VIEW:
      return Then(NameField(mapping->u.externalFieldName, false, status), 272, status);
    case QX_FIELD_MAPPING_VENDOR:
      return Then(NameField(mapping->u.externalFieldName, false, status), 8727, status);
    default:
      return Refuse(status, 273);
  }
}

int32_t CheckFieldLimit(QXFieldLimitStruct *limit, QXStatusList *status) {
  return limit == nullptr ? 0 : CheckLimitOfType(*limit, status);
}

// ---- Character menus ----

namespace {

// A server name is bad when it is empty or longer than 64.
bool BadServer(const QXServerName &server) { return server[0] == '\0' || Length(Fixed(server)) > 64; }

int32_t CheckQueryMenu(QXCharMenuQueryStruct &q, QXStatusList *status) {
  int32_t result = NameField(q.schema, false, status);
  // A bad server is refused with 130 directly, and a refusal of the schema or qualifier is also
  // followed by 130.
  if (result == 0 && BadServer(q.server)) return Refuse(status, 130);
  if (result == 0) result = CheckQualifier(&q.qualifier, true, status);
  if (result != 0) return Refuse(status, 130);
  // labelField must be non-empty and valueField non-zero; a failure appends 314 carrying 0,
  // followed by 130.
  if (q.labelField[0] == 0 || q.valueField == 0) return Then(RefuseNumber(status, 314, 0), 130, status);
  result = NameField(q.sampleSchema, true, status);
  if (result == 0) result = ServerField(q.sampleServer, true, status);
  return Then(result, 130, status);
}

int32_t CheckMenuOfType(QXCharMenuStruct &menu, uint32_t depth, QXStatusList *status) {
  auto refuseIf = [status](bool bad) { return bad ? Refuse(status, 130) : 0; };
  switch (menu.menuType) {
    case QX_CHAR_MENU_NONE:
      return 0;
    case QX_CHAR_MENU_LIST:
      return CheckCharMenuItemList(&menu.u.listMenu, depth, status);
    case QX_CHAR_MENU_QUERY:
      return CheckQueryMenu(menu.u.queryMenu, status);
    case QX_CHAR_MENU_FILE: {
      const QXCharMenuFileStruct &f = menu.u.fileMenu;
      if (f.fileLocation != 1 && f.fileLocation != 2) return Refuse(status, 208);
      // The filename is required and at most 255 long; both failures use 209.
      return ApplyRule(Ptr(f.filename), {209, 255, 209, false}, status);
    }
    case QX_CHAR_MENU_SQL: {
      const QXCharMenuSQLStruct &s = menu.u.sqlMenu;
      return refuseIf(BadServer(s.server) || IsEmpty(s.sqlCommand) || s.labelIndex[0] == 0 || s.valueIndex == 0);
    }
    case QX_CHAR_MENU_SS:
      return CheckServerSideMenu(&menu.u.serverSideMenu, status);
    case QX_CHAR_MENU_DATA_DICTIONARY: {
      const QXCharMenuDDStruct &d = menu.u.dataDictionaryMenu;
      if (BadServer(d.server)) return Refuse(status, 130);
      // structType 1 passes once the server is good; 2 also needs a schema at most 254 long, and
      // any other type is refused with 130.
      if (d.structType == 1) return 0;
      return refuseIf(d.structType != 2 || Length(Fixed(d.u.fieldMenu.schema)) > 254);
    }
    default:
      return Refuse(status, 206);
  }
}

}  // namespace

int32_t CheckCharMenu(QXCharMenuStruct *menu, bool optional, uint32_t depth, QXStatusList *status) {
  // Depth is tested before the null check, so an over-deep menu is refused with 321 even when it
  // is optional and null.
  if (depth > kMaxMenuDepth) return Refuse(status, 321);
  if (menu == nullptr) return optional ? 0 : Refuse(status, 112);
  return CheckMenuOfType(*menu, depth, status);
}

int32_t CheckCharMenuItemList(QXCharMenuList *items, uint32_t depth, QXStatusList *status) {
  // The item cap applies only when NoItems lets the list through; WalkList is then given 112 and
  // told the list is required.
  if (!NoItems(items) && items->count > kMaxMenuItems) return Refuse(status, 357);
  return WalkList(items, 112, false, 0, status,
                  [&](QXCharMenuItemStruct &item) { return CheckCharMenuItem(&item, depth, status); });
}

int32_t CheckCharMenuItem(QXCharMenuItemStruct *item, uint32_t depth, QXStatusList *status) {
  if (item == nullptr) return Refuse(status, 112);
  if (NameField(item->label, false, status) != 0) return Refuse(status, 130);
  switch (item->itemType) {
    case QX_MENU_TYPE_VALUE:
      // A value item needs a non-null value at most 255 long; a submenu is checked as required,
      // one level deeper.
      return (item->u.value == nullptr || Length(Ptr(item->u.value)) > 255) ? Refuse(status, 130) : 0;
    case QX_MENU_TYPE_MENU:
      return CheckCharMenu(item->u.subMenu, false, depth + 1, status);
    default:
      return Refuse(status, 131);
  }
}

int32_t CheckServerSideMenu(const QXCharMenuSSStruct *menu, QXStatusList *status) {
  if (menu == nullptr) return Refuse(status, 130);
  // The menu name is required and at most 254 long; both failures use 130.
  return ApplyRule(Fixed(menu->menuName), {130, 254, 130, false}, status);
}

// ---- Containers ----

int32_t CheckContainerOwnerObjList(const QXContainerOwnerObjList *list, QXStatusList *status) {
  // A list rejected by NoItems passes without any refusal; only a list that has items but a null
  // items pointer is refused.
  if (NoItems(list)) return 0;
  if (list->items == nullptr) return Refuse(status, kMsgItemsMissing);
  return LastRefusal(list->count, list->items, [status](const QXContainerOwnerObject &owner) {
    // Owner types 0 and 1 need no name; higher types need a valid ownerName, or NameField's
    // refusal is followed by 8800.
    if (owner.ownerType <= 1) return 0;
    return Then(NameField(owner.ownerName, false, status), 8800, status);
  });
}

int32_t CheckReferenceList(QXReferenceList *list, QXStatusList *status) {
  return WalkList(list, 0, true, 0, status, [status](QXReferenceStruct &r) { return CheckReference(&r, status); });
}

int32_t CheckReference(QXReferenceStruct *reference, QXStatusList *status) {
  if (reference == nullptr) return Refuse(status, 8801);
  // Label and description are both required before the value is looked at, failing with 8802 and
  // 8803 respectively.
  if (IsEmpty(reference->label)) return Refuse(status, 8802);
  if (IsEmpty(reference->description)) return Refuse(status, 8803);
  // Data type 0 is checked as a name and 1 as an external value; any other type passes unchecked.
  switch (reference->reference.dataType) {
    case 0:
      return NameField(reference->reference.u.name, false, status);
    case 1:
      return CheckExternalReferenceValue(&reference->reference.u.externalReference, status);
    default:
      return 0;
  }
}

int32_t CheckExternalReferenceValue(QXExtReferenceStruct *value, QXStatusList *status) {
  // A null value gets 8801, the same number as a null reference.
  if (value == nullptr) return Refuse(status, 8801);
  return CheckValue(&value->value, status);
}
