// Result-log printers of values, value lists and the list records that
// entries, users, groups and containers come back in.
#include <cstring>

#include "recording/result_log.h"

namespace qxapi {

namespace {

// Field 15 holds the status history of an entry as text.
constexpr QXInternalId kStatusHistoryField = 15;

// Lines of an attachment or coordinate list: the prefix's length plus ten
// blanks, or none from 50 on.
Text ValueDetailIndent(const char *prefix) {
  // The buffer starts as 64 zero bytes and at most 49 are set to blanks, so a terminator always
  // follows them; a prefix of 40 or more characters yields no indent at all. For example, a
  // three-character prefix gives 13 blanks.
  char blanks[64] = {};
  size_t n = std::strlen(prefix) + 10;
  if (n < 50) std::memset(blanks, ' ', n);
  return Text(blanks);
}

// The label of a data type whose value is one labelled line, and how.
enum class ValueLine : uint8_t { Int, Long, ULong, Real, Text, Bare };
// Ties one data type to the label printed after the head and to the printer chosen for its value.
struct ValueForm {
  QXDataType type;
  const char *label;
  ValueLine line;
};
// Searched from the top by PrintValueLine, and the first entry whose type matches wins. Types not
// listed here, such as null, diary, bytes, attachment, currency and coordinates, fall through to
// the switch in PrintQXValueStruct.
constexpr ValueForm kValueForms[] = {
    {QX_DATA_TYPE_KEYWORD, "(keyword)", ValueLine::Int},
    {QX_DATA_TYPE_INTEGER, "(integer)", ValueLine::Long},
    {QX_DATA_TYPE_REAL, "(real)", ValueLine::Real},
    {QX_DATA_TYPE_CHAR, "(char)", ValueLine::Text},
    {QX_DATA_TYPE_ENUM, "(enumerated)", ValueLine::Long},
    {QX_DATA_TYPE_TIME, "(timestamp)", ValueLine::Long},
    {QX_DATA_TYPE_BITMASK, "(bitmask)", ValueLine::Long},
    {QX_DATA_TYPE_DECIMAL, "(decimal)", ValueLine::Text},
    {QX_DATA_TYPE_VIEW, "(view)", ValueLine::Text},
    {QX_DATA_TYPE_DISPLAY, "(display)", ValueLine::Text},
    {QX_DATA_TYPE_DATE, "(date)", ValueLine::Int},
    {QX_DATA_TYPE_TIME_OF_DAY, "(timeofday)", ValueLine::Long},
    {QX_DATA_TYPE_ULONG, "(ulong)", ValueLine::ULong},
    {QX_DATA_TYPE_JOIN, "(join)", ValueLine::Bare},
    {QX_DATA_TYPE_TRIM, "(trim)", ValueLine::Bare},
    {QX_DATA_TYPE_CONTROL, "(control)", ValueLine::Bare},
    {QX_DATA_TYPE_PAGE, "(page)", ValueLine::Bare},
    {QX_DATA_TYPE_PAGE_HOLDER, "(pageholder)", ValueLine::Bare},
    {QX_DATA_TYPE_ATTACH_POOL, "(attachmentpool)", ValueLine::Bare},
};

// Returns true once a table entry matches and its single line has been printed, and false for any
// type not in the table, so the caller can try its own multi-line cases. The printed label is the
// head followed by the type's label, for example "   Value: (integer)".
bool PrintValueLine(const Text &head, const QXValueStruct *value) {
  for (const ValueForm &form : kValueForms) {
    if (form.type != value->dataType) continue;
    Text label(head, form.label);
    // Every one-line value is held in the first word of the union, except
    // reals and texts.
    int32_t word = value->value.integerValue;
    // Int and Long both print the same 32-bit word and differ only in the printer used. ULong,
    // Real and Text read their own union members instead.
    switch (form.line) {
      case ValueLine::Int: PrintInt(label, word); break;
      case ValueLine::Long: PrintLong(label, word); break;
      case ValueLine::ULong: PrintULong(label, value->value.unsignedValue); break;
      case ValueLine::Real: PrintReal(label, value->value.realValue); break;
      case ValueLine::Text: PrintString(label, value->value.text); break;
      // Join, trim, control, page, page holder and attachment pool types carry nothing to show, so
      // only the label line is printed.
      case ValueLine::Bare: PrintResultLine("%s\n", label.c_str()); break;
    }
    return true;
  }
  return false;
}

// Bytes as "%02X" pairs, 35 to a line, each line beginning with nine blanks.
constexpr uint32_t kBytesPerLine = (80 - 9) / 2;

// A null list prints only the "(bytelist)" tag. A list with a null byte pointer prints its type
// and count line but no hex lines.
void PrintByteList(const Text &head, const QXByteList *bytes) {
  if (bytes == nullptr) {
    PrintResultLine("%s(bytelist)\n", head.c_str());
    return;
  }
  PrintResultLine("%s(bytelist) type - %u with %u bytes\n", head.c_str(), bytes->type, bytes->count);
  if (bytes->bytes == nullptr) return;
  for (uint32_t i = 0; i < bytes->count; ++i) {
    // A new line of hex starts at every multiple of 35, so with 40 bytes the indices 0 to 34 go on
    // the first line and 35 to 39 on the second.
    if (i % kBytesPerLine == 0) PrintResultLine("         ");
    PrintResultLine("%02X", bytes->bytes[i]);
    // The line ends after every 35th byte or after the last byte. When the count is exactly 35,
    // both tests hold at index 34, but only one newline is printed.
    if (i % kBytesPerLine == kBytesPerLine - 1 || i + 1 == bytes->count) PrintResultLine("\n");
  }
}

// The "(attachment)" tag is printed even for a null attachment. The detail lines take their indent
// from the bare prefix rather than from the head, so they line up under the prefix plus ten
// blanks.
void PrintAttachment(const char *prefix, const Text &head, const QXAttachStruct *attachment) {
  PrintResultLine("%s(attachment)\n", head.c_str());
  if (attachment == nullptr) return;
  Text indent = ValueDetailIndent(prefix);
  PrintResultLine("%sOriginal Size: %d\n", indent.c_str(), attachment->originalSize);
  PrintResultLine("%sCompressed Size: %d\n", indent.c_str(), attachment->compressedSize);
  PrintResultLine("%sName: %s\n", indent.c_str(),
                  attachment->name != nullptr ? attachment->name : "");
}

// Both a null value and an empty string show as "<null>", so a missing amount is still visible in
// the log.
const char *CurrencyValue(const char *value) {
  return value != nullptr && value[0] != '\0' ? value : "<null>";
}

// Detail lines are indented by the prefix plus six blanks, and each functional currency's fields
// by the prefix plus nine.
void PrintCurrency(const char *prefix, const Text &head, const QXCurrencyStruct *currency) {
  PrintResultLine("%s(currency)\n", head.c_str());
  if (currency == nullptr) return;
  PrintResultLine("%s      Value          : %s\n", prefix, CurrencyValue(currency->value));
  // The currency code is a fixed-size array that need not end in a terminator. strnlen caps the
  // printed length at the array's size, so the read never runs past it.
  PrintResultLine("%s      Currency Code  : %.*s\n", prefix,
                  static_cast<int>(strnlen(currency->currencyCode, sizeof currency->currencyCode)),
                  currency->currencyCode);
  PrintResultLine("%s      Conversion Date: %d\n", prefix, currency->conversionDate);
  const QXFuncCurrencyList &list = currency->functionalCurrencies;
  // A null items pointer counts as zero items whatever the count field holds, so the loop never
  // touches a missing array.
  uint32_t count = list.items != nullptr ? list.count : 0;
  PrintResultLine("%s      Functional Currency List: %u items\n", prefix, count);
  for (uint32_t i = 0; i < count; ++i) {
    const QXFuncCurrencyStruct &item = list.items[i];
    PrintResultLine("%s      Functional Currency Struct:\n", prefix);
    PrintResultLine("%s         Value          : %s\n", prefix, CurrencyValue(item.value));
    PrintResultLine("%s         Currency Code  : %.*s\n", prefix,
                    static_cast<int>(strnlen(item.currencyCode, sizeof item.currencyCode)),
                    item.currencyCode);
  }
}

void PrintCoordinates(const char *prefix, const Text &head, const QXCoordList *coords) {
  // The count is zero when either the list or its items pointer is null. The header then reads "0
  // items" and no coordinate lines follow.
  uint32_t count = coords != nullptr && coords->items != nullptr ? coords->count : 0;
  PrintResultLine("%s(coordlist)  %u items\n", head.c_str(), count);
  Text indent = ValueDetailIndent(prefix);
  for (uint32_t i = 0; i < count; ++i)
    PrintResultLine("%sx: %d, y: %d\n", indent.c_str(), coords->items[i].x, coords->items[i].y);
}

// Entry ids joined by "|".
void PrintEntryIds(const char *label, const QXEntryIdList &ids) {
  // The label is printed once, then each id is joined by "|" with no separator before the first,
  // so two ids A and B give "label A|B". Each id is a fixed-size array, and its length is bounded
  // by strnlen.
  PrintResultLine("%s", label);
  for (uint32_t i = 0; i < Count(&ids); ++i)
    PrintResultLine("%s%.*s", i == 0 ? "" : "|",
                    static_cast<int>(strnlen(ids.items[i], sizeof ids.items[i])), ids.items[i]);
  PrintResultLine("\n");
}

}  // namespace

// A null value prints nothing. Otherwise the head is the prefix followed by "Value: ". The table
// handles the one-line types first, and this switch handles the rest.
void PrintQXValueStruct(const char *prefix, const QXValueStruct *value) {
  if (value == nullptr) return;
  Text head(prefix, "Value: ");
  if (PrintValueLine(head, value)) return;
  switch (value->dataType) {
    case QX_DATA_TYPE_NULL: PrintResultLine("%sNULL\n", head.c_str()); break;
    case QX_DATA_TYPE_DIARY: PrintDiaryText(Text(head, "(diary)"), value->value.text); break;
    case QX_DATA_TYPE_BYTES: PrintByteList(head, value->value.byteList); break;
    case QX_DATA_TYPE_ATTACH: PrintAttachment(prefix, head, value->value.attachment); break;
    case QX_DATA_TYPE_CURRENCY: PrintCurrency(prefix, head, value->value.currency); break;
    case QX_DATA_TYPE_COORDS: PrintCoordinates(prefix, head, value->value.coordList); break;
    // Any type in neither the table nor the switch is printed as its raw numeric tag, so new types
    // still leave a trace in the log.
    default: PrintResultLine("%s<undefined data type tag = %u>\n", head.c_str(), value->dataType);
  }
}

// Each value is printed with the nested prefix, which places its "Value:" line under the list
// header.
void PrintQXValueList(const char *prefix, const QXValueList *list) {
  PrintResultLine("%sValue List: %u items\n", prefix, Count(list));
  Text item = Nested(prefix);
  EachItem(list, [&](const QXValueStruct &value, uint32_t) { PrintQXValueStruct(item, &value); });
}

void PrintQXValueListList(const QXValueListList *list) {
  PrintResultLine("Value List List: %u items\n", Count(list));
  // Every inner list gets the fixed prefix of three blanks, because this top-level list has no
  // prefix of its own.
  EachItem(list, [](const QXValueList &values, uint32_t) { PrintQXValueList("   ", &values); });
}

void PrintQXFieldValueList(const char *prefix, const QXFieldValueList *list) {
  PrintResultLine("%sField Value List: %u items\n", prefix, Count(list));
  Text item = Nested(prefix);
  Text member = Nested(item);
  EachItem(list, [&](const QXFieldValueStruct &field, uint32_t) {
    PrintResultLine("%sField Value Struct:\n", item.c_str());
    PrintULong(Text(member, "Field Id:"), field.fieldId);
    // Only field 15 holding a char value goes to the status history printer. Field 15 with any
    // other type, and every other field, is printed as an ordinary value under the member prefix.
    if (field.fieldId == kStatusHistoryField && field.value.dataType == QX_DATA_TYPE_CHAR)
      PrintStatusHistoryText(Text(member, "Value:"), field.value.value.text);
    else
      PrintQXValueStruct(member, &field.value);
  });
}

void PrintQXFieldValueListList(const QXFieldValueListList *list) {
  PrintResultLine("Field Value List List: %u items\n", Count(list));
  EachItem(list, [](const QXFieldValueList &values, uint32_t) {
    PrintQXFieldValueList("   ", &values);
  });
}

void PrintQXPropList(const char *prefix, const QXPropList *list) {
  PrintResultLine("%sProperty List: %u items\n", prefix, Count(list));
  // Members are nested two levels below the prefix, while the item heading uses the prefix
  // followed by three literal blanks.
  Text member = Nested(Nested(prefix));
  EachItem(list, [&](const QXPropStruct &prop, uint32_t) {
    PrintResultLine("%s   Property Struct:\n", prefix);
    PrintULong(Text(member, "Property Tag:"), prop.propertyTag);
    PrintQXValueStruct(member, &prop.value);
  });
}

void PrintQXDisplayInstanceList(const char *prefix, const QXDisplayInstanceList *list) {
  // Unlike most list printers here, a null list prints nothing at all, not even a header.
  if (list == nullptr) return;
  PrintResultLine("%sDisplay Instance List\n", prefix);
  PrintResultLine("%s   Common Properties:\n", prefix);
  Text inner = Nested(Nested(prefix));
  PrintQXPropList(inner, &list->commonProperties);
  // The count here is of the per-VUI instances, not of the common properties printed just above
  // it.
  PrintResultLine("%s   VUI Specific Properties: %u items\n", prefix, Count(list));
  EachItem(list, [&](const QXDisplayInstanceStruct &instance, uint32_t) {
    PrintULong(Text(prefix, "      For VUI Id:"), instance.vuiId);
    // Each instance's property list is nested one level deeper than the common properties, under
    // its own "For VUI Id" line.
    PrintQXPropList(Nested(inner), &instance.properties);
  });
}

void PrintQXStatisticsResultList(const char *prefix, const QXStatisticsResultList *list) {
  PrintResultLine("%sStatistics Result List: %u items\n", prefix, Count(list));
  // Each result prints its group values first, then its statistic. Because PrintQXValueStruct adds
  // "Value: ", the first group line reads "prefix Grouped by Value: ..." and later ones read
  // "prefix then by Value: ...".
  EachItem(list, [&](const QXStatisticsResultStruct &result, uint32_t) {
    EachItem(&result.groupValues, [&](const QXValueStruct &value, uint32_t i) {
      PrintQXValueStruct(Text(prefix, i == 0 ? "Grouped by " : " then by "), &value);
    });
    PrintQXValueStruct(Text(prefix, "   Stat "), &result.result);
  });
}

void PrintBulkStatusList(const char *prefix, const QXStatusList *list) {
  // The count is zero when either the list or its status array is null, so only the "0 items"
  // header appears.
  uint32_t count = list != nullptr && list->statusList != nullptr ? list->numItems : 0;
  PrintResultLine("%sStatus List : %u items\n", prefix, count);
  Text item = Nested(prefix);
  for (uint32_t i = 0; i < count; ++i) {
    const QXStatusStruct &entry = list->statusList[i];
    PrintResultLine("%sStatus Struct :\n", item.c_str());
    // The message type is looked up among note, warning and error. Any other code prints "<unknown
    // type>" in place of a name.
    const char *type = NameOf({{QX_MSG_NOTE, "NOTE"}, {QX_MSG_WARNING, "WARNING"}, {QX_MSG_ERROR, "ERROR"}},
                              entry.messageType);
    PrintResultLine("%s   Message type : %s\n", item.c_str(), type != nullptr ? type : "<unknown type>");
    PrintLong(Text(item, "   Message number :"), entry.messageNum);
    PrintString(Text(item, "   Message:"), entry.messageText);
    // The appended text line appears only when that text is present and not empty.
    if (entry.appendedText != nullptr && entry.appendedText[0] != '\0')
      PrintString(Text(item, "   Appended:"), entry.appendedText);
  }
}

namespace {

// A list of {id, code} items: per item a heading, the id line and the
// code's name.
template <typename List, typename Item>
void PrintIdCodeList(const char *prefix, const char *heading, const List *list, const char *itemHeading,
                     const char *idLabel, QXInternalId Item::*id, const char *codeLabel, uint32_t Item::*code,
                     std::initializer_list<CodeName> names, const char *undefinedForm) {
  // Member pointers let a single routine print both the sort list and the permission list. Every
  // label is appended directly to the prefix, so the indent of each line comes from the literal
  // blanks inside the labels.
  PrintResultLine("%s%s: %u items\n", prefix, heading, Count(list));
  EachItem(list, [&](const Item &item, uint32_t) {
    PrintResultLine("%s%s\n", prefix, itemHeading);
    PrintULong(Text(prefix, idLabel), item.*id);
    // A code with no matching name is handed to PrintNamedCode along with the undefined form and
    // its raw value.
    PrintNamedCode(Text(prefix, codeLabel), NameOf(names, item.*code), undefinedForm, item.*code);
  });
}

}  // namespace

void PrintQXSortList(const char *prefix, const QXSortList *list) {
  // Only codes 1 and 2 have names; any other sort order takes the undefined form.
  PrintIdCodeList(prefix, "Sort List", list, "   Sort Struct:", "      Field Id:", &QXSortStruct::fieldId,
                  "      Sort Order: ", &QXSortStruct::sortOrder, {{1, "ASCENDING"}, {2, "DESCENDING"}},
                  "<undefined sort order = %u>");
}

void PrintQXContainerOwnerObjList(const char *prefix, const QXContainerOwnerObjList *list) {
  PrintResultLine("%sContainer Owner Object List: %u items\n", prefix, Count(list));
  Text item = Nested(prefix);
  EachItem(list, [&](const QXContainerOwnerObject &owner, uint32_t) {
    PrintResultLine("%sContainer Owner Object:\n", item.c_str());
    PrintMembers(item, &owner, {QX_MEMBER(QXContainerOwnerObject, ownerType, "   Type:")});
    // The owner name is printed only when the owner type is neither 0 nor 1; for those two types
    // only the type line appears.
    if (owner.ownerType != 0 && owner.ownerType != 1)
      PrintMembers(item, &owner, {QX_MEMBER(QXContainerOwnerObject, ownerName, "   Name:")});
  });
}

void PrintQXContainerInfoList(const char *prefix, const QXContainerInfoList *list) {
  PrintResultLine("%sContainer Info List: %u items\n", prefix, Count(list));
  Text item = Nested(prefix);
  EachItem(list, [&](const QXContainerInfo &info, uint32_t) {
    PrintResultLine("%sContainer Info:\n", item.c_str());
    PrintMembers(item, &info, {QX_MEMBER(QXContainerInfo, name, "   Name:"),
                               QX_MEMBER(QXContainerInfo, type, "   Type:")});
    // Each container's owner list is nested one level below the container's own member lines.
    PrintQXContainerOwnerObjList(Nested(item), &info.ownerObjList);
  });
}

void PrintQXEntryListFieldList(const char *prefix, const QXEntryListFieldList *list) {
  PrintResultLine("%sEntry List Field List: %u items\n", prefix, Count(list));
  Text item = Nested(prefix);
  EachItem(list, [&](const QXEntryListFieldStruct &field, uint32_t) {
    PrintResultLine("%sEntry List Field Struct:\n", item.c_str());
    PrintMembers(item, &field, {QX_MEMBER(QXEntryListFieldStruct, fieldId, "   Field Id:"),
                                QX_MEMBER(QXEntryListFieldStruct, columnWidth, "   Column Width:"),
                                QX_MEMBER(QXEntryListFieldStruct, separator, "   Separator:")});
  });
}

// This list and its items use fixed indents because it has no prefix parameter.
void PrintQXEntryListList(const QXEntryListList *list) {
  PrintResultLine("Entry List List: %u items\n", Count(list));
  EachItem(list, [](const QXEntryListStruct &entry, uint32_t) {
    PrintResultLine("   Entry List Struct:\n");
    PrintEntryIds("      Entry Id: ", entry.entryId);
    PrintString("      Short Description:", entry.shortDescription);
  });
}

void PrintQXEntryListFieldValueList(const QXEntryListFieldValueList *list) {
  PrintResultLine("Entry List Field Value List: %u items\n", Count(list));
  EachItem(list, [](const QXEntryListFieldValueStruct &entry, uint32_t) {
    PrintResultLine("Entry List Struct:\n");
    PrintEntryIds("   Entry Id: ", entry.entryId);
    PrintResultLine("   Entry Field/Value List:\n");
    // The "Entry Field/Value List:" heading is printed even when the field values pointer is null;
    // only the list under it is skipped.
    if (entry.entryValues != nullptr) PrintQXFieldValueList("   ", entry.entryValues);
  });
}

void PrintQXIndexList(const char *prefix, const QXIndexList *list) {
  PrintResultLine("%sIndex List: %u items\n", prefix, Count(list));
  Text item = Nested(prefix);
  Text member = Nested(item);
  EachItem(list, [&](const QXIndexStruct &index, uint32_t) {
    PrintResultLine("%sIndex Struct:\n", item.c_str());
    PrintULong(Text(member, "Number of Index Fields:"), index.fieldCount);
    // The loop is capped at QX_MAX_INDEX_FIELDS, while the count line above shows the raw field
    // count. A count above the maximum therefore prints that raw number but only the maximum
    // number of field ids.
    uint32_t fields = index.fieldCount < QX_MAX_INDEX_FIELDS ? index.fieldCount : QX_MAX_INDEX_FIELDS;
    for (uint32_t i = 0; i < fields; ++i) PrintULong(Text(member, "Field Id:"), index.fieldIds[i]);
    PrintBoolean(Text(member, "Unique Flag:"), index.unique);
  });
}

void PrintQXPermissionList(const char *prefix, const QXPermissionList *list) {
  // Permission codes 0, 1 and 2 are named; any other code takes the undefined form.
  PrintIdCodeList(prefix, "Permission List", list, "   Permission Struct:", "      Group id:",
                  &QXPermissionStruct::groupId, "      Permissions: ", &QXPermissionStruct::permission,
                  {{0, "NONE"}, {1, "VIEW"}, {2, "CHANGE"}}, "<undefined permission = %u>");
}

void PrintQXGroupInfoList(const QXGroupInfoList *list) {
  PrintResultLine("Group Info List: %u items\n", Count(list));
  EachItem(list, [](const QXGroupInfoStruct &group, uint32_t) {
    PrintResultLine("   Group Info Struct:\n");
    PrintULong("      Group id:", group.groupId);
    // Group types 1 and 2 are named; any other value takes the undefined form with the raw type.
    PrintNamedCode("      Group type: ", NameOf({{1, "VIEW"}, {2, "CHANGE"}}, group.groupType),
                   "<undefined group type = %u>", group.groupType);
    PrintQXAccessNameList("      Group name(s):", "         ", &group.groupName);
  });
}

void PrintQXRoleInfoList(const QXRoleInfoList *list) {
  PrintResultLine("Role Info List: %u items\n", Count(list));
  EachItem(list, [](const QXRoleInfoStruct &role, uint32_t) {
    PrintResultLine("   Role Info Struct:\n");
    // An empty prefix is passed, so only the leading blanks in each label place these lines under
    // the struct heading.
    PrintMembers("", &role, {QX_MEMBER(QXRoleInfoStruct, roleId, "      Role id:"),
                             QX_MEMBER(QXRoleInfoStruct, roleName, "      Role name:")});
  });
}

void PrintQXUserInfoList(const QXUserInfoList *list) {
  PrintResultLine("User Info List: %u items\n", Count(list));
  EachItem(list, [](const QXUserInfoStruct &user, uint32_t) {
    PrintResultLine("   User Info Struct:\n");
    PrintMembers("", &user,
                 {QX_MEMBER(QXUserInfoStruct, userName, "      User name:"),
                  QX_MEMBER(QXUserInfoStruct, connectTime, "      Connect time:"),
                  QX_MEMBER(QXUserInfoStruct, lastAccess, "      Last access:"),
                  QX_MEMBER(QXUserInfoStruct, emailAddress, "      Email address:"),
                  QX_MEMBER(QXUserInfoStruct, defaultNotifyMechanism,
                            "      Default notify mechanism:")});
  });
}

void PrintQXReferenceList(const char *prefix, const QXReferenceList *list) {
  PrintResultLine("%sContainer Reference List: %u items\n", prefix, Count(list));
  Text item = Nested(prefix);
  EachItem(list, [&](const QXReferenceStruct &reference, uint32_t) {
    PrintResultLine("%sContainer Reference Struct:\n", item.c_str());
    PrintMembers(item, &reference,
                 {QX_MEMBER(QXReferenceStruct, label, "   Label:"),
                  QX_MEMBER(QXReferenceStruct, description, "   Description:"),
                  QX_MEMBER(QXReferenceStruct, type, "   Type:"),
                  QX_MEMBER(QXReferenceStruct, reference.dataType, "   Data Type:")});
    // The reference's data type selects the union member to read: 0 prints the name, and 1 prints
    // the external group list and value. Any other data type stops after the four common members.
    if (reference.reference.dataType == 0) {
      PrintMembers(item, &reference,
                   {QX_MEMBER(QXReferenceStruct, reference.u.name, "   QX Reference:")});
    } else if (reference.reference.dataType == 1) {
      const QXExtReferenceStruct &external = reference.reference.u.externalReference;
      Text member = Nested(item);
      PrintResultLine("%s   External Reference:\n", item.c_str());
      // The group list label sits at the member indent, and its ids are nested one level further.
      PrintQXInternalIdList(Text(member, "Group List:"), Nested(member), &external.groupList);
      PrintQXValueStruct(member, &external.value);
    }
  });
}

void PrintQXEntryBlockList(const QXEntryBlockList *list) {
  PrintResultLine("Entry Block List: %u items\n", Count(list));
  EachItem(list, [](const QXEntryBlockStruct &block, uint32_t) {
    PrintResultLine("Entry Block:\n");
    // The block size is cast to int32_t so that it matches the %d conversion.
    PrintResultLine("   Block size: %d\n", static_cast<int32_t>(block.blockSize));
  });
}

void PrintQXBulkEntryReturnList(const QXBulkEntryReturnList *list) {
  PrintResultLine("Bulk Entry Result List : %u items\n", Count(list));
  EachItem(list, [](const QXBulkEntryReturn &item, uint32_t) {
    PrintResultLine("   Entry Call Type : %u\n", item.callType);
    const QXStatusList *status = nullptr;
    // The call type picks the union member. Types 1 and 4 carry an entry id and a status, 5 and 6
    // carry text and a status, and 2, 3 and 7 carry only a status. Any other type prints just the
    // call type line.
    switch (item.callType) {
      case 1:
      case 4:
        PrintResultLine("      Entry id: %.*s\n",
                        static_cast<int>(strnlen(item.u.entryIdReturn.entryId, sizeof(QXEntryId))),
                        item.u.entryIdReturn.entryId);
        status = &item.u.entryIdReturn.callStatus;
        break;
      case 5:
      case 6:
        // A null text prints as an empty line, which keeps the status list under it in the same
        // place.
        PrintResultLine("      %s\n", item.u.textReturn.text != nullptr ? item.u.textReturn.text : "");
        status = &item.u.textReturn.callStatus;
        break;
      case 2:
      case 3:
      case 7: status = &item.u.callStatus; break;
      default: break;
    }
    if (status != nullptr) PrintBulkStatusList("      ", status);
  });
}

void PrintQXFullTextInfoList(const QXFullTextInfoList *list) {
  PrintResultLine("FullText Info List: %u items\n", Count(list));
  EachItem(list, [](const QXFullTextInfoStruct &info, uint32_t) {
    PrintNamedCode("   FullText Info Struct: ",
                   NameOf({{QX_FULLTEXT_COLLECTION_DIR, "COLLECTION DIRECTORY"},
                           {QX_FULLTEXT_STOPWORD, "STOPWORD LIST"},
                           {QX_FULLTEXT_REINDEX, "COLLECTION REINDEX"},
                           {QX_FULLTEXT_CASE_SENSITIVE_SRCH, "CASE INSENSITIVE SEARCH"},
                           {QX_FULLTEXT_STATE, "FULLTEXT OPERATIONS STATE"},
                           {QX_FULLTEXT_FTS_MATCH_OP, "FULLTEXT SEARCH MATCH OPERATOR"}},
                          info.infoType),
                   "<undefined infoType = %u>", info.infoType);
    // The stopword check must come first because the stopword type has a list rather than one
    // value. Any other type within the numeric range from collection directory to match operator
    // prints a single value, and a type outside that range prints only the info line.
    if (info.infoType == QX_FULLTEXT_STOPWORD) PrintQXValueList("      ", &info.u.valueList);
    else if (info.infoType >= QX_FULLTEXT_COLLECTION_DIR && info.infoType <= QX_FULLTEXT_FTS_MATCH_OP)
      PrintQXValueStruct("      ", &info.u.value);
  });
}

}  // namespace qxapi
