// The results each API call prints in its result record, as a list of items
// per call: a labelled line, a wrapped list or a record, each printed only
// when the caller gave its out-parameter.
#include "recording/result_log_calls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "recording/result_log.h"

namespace qxapi {

namespace {

// One printed result: a labelled value, a wrapped list or a record.
struct Item {
  // Picks the case in PrintItems that prints the item. Text and Diary point at a char*
  // out-parameter, which is dereferenced only when printing. Name points at the characters
  // themselves. Record prints through the print callback instead of a labelled line.
  enum Kind : uint8_t { Text, Name, Long, ULong, Boolean, Ids, Names, Diary, Record };
  Kind kind;
  const char *label;
  // A null value means the caller left the out-parameter out, and PrintItems skips the item.
  // Otherwise its type depends on kind: char *const * for Text and Diary, const char * for Name,
  // and the pointed-to number, flag or list for the rest.
  const void *data;
  // Only the RECORD and TOP_RECORD macros set this; every labelled maker leaves it null, because
  // PrintItems calls it only for Record items.
  void (*print)(const char *prefix, const void *record);
};

// Stores the address of the caller's char* rather than the string. A null address skips the item,
// and PrintItems reads the string only when it prints.
Item TextItem(const char *label, char *const *text) { return {Item::Text, label, text, nullptr}; }
// Stores the string pointer itself, so a null name is what skips the item.
Item NameItem(const char *label, const char *name) { return {Item::Name, label, name, nullptr}; }
Item LongItem(const char *label, const int32_t *number) { return {Item::Long, label, number, nullptr}; }
Item ULongItem(const char *label, const uint32_t *number) { return {Item::ULong, label, number, nullptr}; }
Item BoolItem(const char *label, const QXBoolean *flag) { return {Item::Boolean, label, flag, nullptr}; }
Item IdsItem(const char *label, const QXInternalIdList *ids) { return {Item::Ids, label, ids, nullptr}; }
Item NamesItem(const char *label, const QXNameList *names) { return {Item::Names, label, names, nullptr}; }
// Holds the same kind of pointer as TextItem, but PrintItems sends it to PrintDiaryText instead of
// PrintString.
Item DiaryItem(const char *label, char *const *text) { return {Item::Diary, label, text, nullptr}; }

// A record printed by a printer that takes a prefix, or by one that prints
// at the top level only.
#define RECORD(printer, record) \
  Item {                                                                        \
    Item::Record, nullptr, record, [](const char *itemPrefix_, const void *itemRecord_) { \
      printer(itemPrefix_, static_cast<const std::remove_pointer_t<decltype(record)> *>(itemRecord_));         \
    }                                                                           \
  }
// Like RECORD, but the lambda ignores the prefix, for printers that take only the record, so
// indentation never reaches them. Both macros use a captureless lambda so it converts to the plain
// function pointer in Item. The cast recovers the record's pointee type from decltype(record) and
// undoes the const void * stored in data.
#define TOP_RECORD(printer, record) \
  Item {                                                                        \
    Item::Record, nullptr, record, [](const char *, const void *itemRecord_) {   \
      printer(static_cast<const std::remove_pointer_t<decltype(record)> *>(itemRecord_));                      \
    }                                                                           \
  }
// Prints the items in the order given, one per line or block. A null data skips an item, so a
// whole call's results can be listed in one place while only the out-parameters the caller gave
// appear. Each printed label is the prefix joined to the item's label.
void PrintItems(const char *prefix, std::initializer_list<Item> items) {
  for (const Item &item : items) {
    if (item.data == nullptr) continue;  // the caller did not ask for it
    // Built for every item, including Record items whose label is null; the Record case ignores it
    // and passes the bare prefix on.
    Text label(prefix, item.label);
    switch (item.kind) {
      case Item::Text: PrintString(label, *static_cast<char *const *>(item.data)); break;
      case Item::Name: PrintString(label, static_cast<const char *>(item.data)); break;
      case Item::Long: PrintLong(label, *static_cast<const int32_t *>(item.data)); break;
      case Item::ULong: PrintULong(label, *static_cast<const uint32_t *>(item.data)); break;
      case Item::Boolean: PrintBoolean(label, *static_cast<const QXBoolean *>(item.data)); break;
      case Item::Ids:
        // Wrapped list lines continue at the prefix plus three spaces, so they sit under the
        // label.
        PrintQXInternalIdList(label, Text(prefix, "   "), static_cast<const QXInternalIdList *>(item.data));
        break;
      case Item::Names:
        PrintQXNameList(label, Text(prefix, "   "), static_cast<const QXNameList *>(item.data));
        break;
      case Item::Diary: PrintDiaryText(label, *static_cast<char *const *>(item.data)); break;
      // Hands the record printer the prefix, not a label, so RECORD printers can indent their own
      // fields. For example, "   " when nested under a multiple-object head.
      case Item::Record: item.print(prefix, item.data); break;
    }
  }
}

// The item `i` of a list the caller gave, or null.
template <typename List>
auto At(const List *list, uint32_t i) -> decltype(&list->items[0]) {
  // Bounds the index by Count(list), so a list shorter than the loop driving it yields null and
  // PrintItems skips the slot. For example, with 2 items, i = 2 gives null.
  return i < Count(list) ? &list->items[i] : nullptr;
}

// The five shared trailer values in a fixed order. Each is printed only when its slot is non-null,
// so a missing trailer field leaves no line.
void PrintTrailer(const char *prefix, const ObjectTrailer &t) {
  PrintItems(prefix, {TextItem("Help Text:", t.helpText), LongItem("Last Update Time:", t.timestamp),
                      NameItem("Owner:", t.owner), NameItem("Last Changed:", t.lastChanged),
                      DiaryItem("Change Diary:", t.changeDiary)});
}

// The forms a workflow object runs on.
void PrintSchemaList(const char *prefix, const char *label, const QXWorkflowConnectStruct *schemas) {
  // No schema list was asked for, so not even the label is printed.
  if (schemas == nullptr) return;
  // Only connect type 1 carries a form list in the union. Any other type is printed as an empty
  // list rather than reading the wrong union member.
  const QXNameList *names = schemas->type == 1 ? schemas->u.formList : nullptr;
  // An empty list stands in for the missing names, so the label still appears with zero entries
  // whenever the caller asked for schemas.
  QXNameList none{0, nullptr};
  PrintQXNameList(Text(prefix, label), Text(prefix, "   "), names != nullptr ? names : &none);
}

// Per object of a multiple-object call: its head line (name or id) and
// "Exists?:", then its members when it exists. The objects are those of the
// exists list (or of the name list when the caller left that out).
template <typename Multiple, typename Head, typename Members>
void PrintMultiple(const Multiple &r, Head head, Members members) {
  // The object count comes from the exists list when the caller gave one, otherwise from the name
  // list. For example, 3 exists flags and 5 names give 3 blocks. The names then only supply heads
  // through NameSlot::At.
  uint32_t count = r.exists != nullptr ? Count(r.exists) : Count(r.names);
  for (uint32_t i = 0; i < count; ++i) {
    // Null when the exists list was left out or is shorter than i, in which case both the Exists?
    // line and the members are skipped.
    const QXBoolean *found = RecordSlot<QXBoolean, QXBooleanList>::At(r.exists, i);
    // The head line comes first so each block starts with the object's name or id, whatever the
    // exists flag says.
    head(r, i);
    // The indentation is inside the label because the prefix here is empty.
    PrintItems("", {BoolItem("   Exists?:", found)});
    // Members are printed only for objects reported as existing. r.At(i) gathers the i-th slot of
    // each parallel list into one single-object result.
    if (found != nullptr && *found != 0) members(r.At(i));
  }
}

// The head line of an object asked for by name; "???" when the caller did
// not ask for the names.
auto NamedHead(const char *label) {
  // Generic over the multiple-results type, so one head serves every named kind. Only the label
  // pointer is captured, so it must outlive the printing.
  return [label](const auto &r, uint32_t i) {
    const char *name = NameSlot::At(r.names, i);
    PrintItems("", {NameItem(label, name != nullptr ? name : "???")});
  };
}

// Prints the schema members in a fixed order: the record and list members first, then the shared
// trailer, then the property list last. Both the single and the multiple call rely on this order.
void PrintSchemaMembers(const char *prefix, const SchemaResults &r) {
  PrintItems(prefix, {RECORD(PrintQXCompoundSchema, r.schema), RECORD(PrintQXPermissionList, r.permissions),
                      IdsItem("Sub Admin Group List:", r.subAdminGroups),
                      RECORD(PrintQXEntryListFieldList, r.listFields), RECORD(PrintQXSortList, r.sortList),
                      RECORD(PrintQXIndexList, r.indexes), RECORD(PrintQXArchiveInfoStruct, r.archive),
                      RECORD(PrintQXAuditInfoStruct, r.audit), NameItem("Default VUI:", r.defaultVui)});
  // The trailer sits between the schema's own members and its properties, so it is printed
  // separately rather than inside the item list.
  PrintTrailer(prefix, r.trailer);
  PrintItems(prefix, {RECORD(PrintQXPropList, r.properties)});
}

// Prints the field's members, then the trailer. Fields have no property list, so nothing follows
// the trailer.
void PrintFieldMembers(const char *prefix, const FieldResults &r) {
  PrintItems(prefix, {NameItem("Field Name:", r.name), RECORD(PrintQXFieldMappingStruct, r.mapping),
                      ULongItem("Data Type:", r.dataType), ULongItem("Field Option:", r.option),
                      ULongItem("Field Create Mode:", r.createMode), ULongItem("Field Bit Option:", r.bitOption),
                      RECORD(PrintQXValueStruct, r.defaultValue), RECORD(PrintQXPermissionList, r.permissions),
                      RECORD(PrintQXFieldLimitStruct, r.limit), RECORD(PrintQXDisplayInstanceList, r.display)});
  PrintTrailer(prefix, r.trailer);
}

// The refresh label is a parameter because the single call prints "Refresh code:" and the multiple
// call prints "Refresh Code:".
void PrintCharMenuMembers(const char *prefix, const char *refreshLabel, const CharMenuResults &r) {
  PrintItems(prefix, {ULongItem(refreshLabel, r.refreshCode), RECORD(PrintQXCharMenuStruct, r.menu)});
  PrintTrailer(prefix, r.trailer);
  PrintItems(prefix, {RECORD(PrintQXPropList, r.properties)});
}

// The order label and the If/Else words are parameters because the single and multiple filter
// calls word them differently. withProperties is false for the multiple call, so per-object
// properties are not printed there.
void PrintFilterMembers(const char *prefix, const char *orderLabel, const char *ifWord, const char *elseWord,
                        const FilterResults &r, bool withProperties) {
  PrintItems(prefix, {ULongItem(orderLabel, r.order)});
  PrintSchemaList(prefix, "Schema List:", r.schemas);
  PrintItems(prefix, {ULongItem("Operations Bitmask:", r.operations), ULongItem("Enable Flag:", r.enable),
                      RECORD(PrintQXQualifierStruct, r.query)});
  // Action lists go straight to their printer rather than through PrintItems, so the null check
  // that PrintItems would do is made here. The If list is printed before the Else list.
  if (r.actions != nullptr) PrintQXFilterActionList(prefix, ifWord, r.actions);
  if (r.elseActions != nullptr) PrintQXFilterActionList(prefix, elseWord, r.elseActions);
  PrintTrailer(prefix, r.trailer);
  if (withProperties) PrintItems(prefix, {RECORD(PrintQXPropList, r.properties)});
}

// The same order as the filter members, with group, execute, control-field and focus-field values
// added. The If/Else words are fixed, unlike the filter's.
void PrintActiveLinkMembers(const char *prefix, const char *orderLabel, const ActiveLinkResults &r) {
  PrintItems(prefix, {ULongItem(orderLabel, r.order)});
  PrintSchemaList(prefix, "Schema List:", r.schemas);
  PrintItems(prefix, {IdsItem("Group List:", r.groups), ULongItem("Execute Bitmask:", r.executeMask),
                      ULongItem("Control Field:", r.controlField), ULongItem("Focus Field:", r.focusField),
                      ULongItem("Enable Flag:", r.enable), RECORD(PrintQXQualifierStruct, r.query)});
  if (r.actions != nullptr) PrintQXActiveLinkActionList(prefix, "If", r.actions);
  if (r.elseActions != nullptr) PrintQXActiveLinkActionList(prefix, "Else", r.elseActions);
  PrintTrailer(prefix, r.trailer);
  PrintItems(prefix, {RECORD(PrintQXPropList, r.properties)});
}

// Prints nothing when no time was asked for. An interval prints one value whose label depends on
// multiple. Otherwise the multiple form prints an unknown type by number, or a timemark as one
// packed line, and the single form prints four date lines for every non-interval type.
void PrintEscalationTime(const char *prefix, const QXEscalationTmStruct *time, bool multiple) {
  if (time == nullptr) return;
  // The union member is read only on the paths below that print a date.
  const QXDaySchedule &day = time->u.date;
  if (time->escalationTmType == QX_ESCALATION_TYPE_INTERVAL) {
    PrintLong(Text(prefix, multiple ? "Fire Interval:" : "Escalation Interval:"), time->u.interval);
    return;
  }
  // Only the multiple-object form reports types that are neither interval nor timemark; the single
  // form goes on to the date lines.
  if (time->escalationTmType != QX_ESCALATION_TYPE_TIMEMARK && multiple) {
    PrintULong(Text(prefix, "Unknown Type:"), time->escalationTmType);
    return;
  }
  if (multiple) {
    // The three masks as eight hexadecimal digits each, then the minute.
    char times[96];
    // The widest output is 59 characters: 14 for "mdy 0x" plus 8 digits, 16 for " wkdy 0x" plus 8,
    // 14 for " hr 0x" plus 8, and 15 for " min " plus up to 10 digits. That fits in 96 bytes with
    // the terminator. The casts give %x the unsigned type it expects.
    std::snprintf(times, sizeof times, "mdy 0x%08x wkdy 0x%08x hr 0x%08x min %u",
                  static_cast<uint32_t>(day.monthday), static_cast<uint32_t>(day.weekday),
                  static_cast<uint32_t>(day.hourmask), day.minute);
    PrintString(Text(prefix, "Fire Times:"), times);
    return;
  }
  // The single form prints each mask through PrintLong as a signed number on its own labelled
  // line, rather than in hex.
  PrintLong(Text(prefix, "Escalation Monthday:"), day.monthday);
  PrintLong(Text(prefix, "Escalation Weekday:"), day.weekday);
  PrintLong(Text(prefix, "Escalation Hourmask:"), day.hourmask);
  PrintULong(Text(prefix, "Escalation Minute:"), day.minute);
}

// Escalations have no order line. The time is printed by the caller before these members, so it
// comes right after the head.
void PrintEscalationMembers(const char *prefix, const char *ifWord, const char *elseWord,
                            const EscalationResults &r) {
  PrintSchemaList(prefix, "Schema List:", r.schemas);
  PrintItems(prefix, {ULongItem("Enable Flag:", r.enable), RECORD(PrintQXQualifierStruct, r.query)});
  if (r.actions != nullptr) PrintQXFilterActionList(prefix, ifWord, r.actions);
  if (r.elseActions != nullptr) PrintQXFilterActionList(prefix, elseWord, r.elseActions);
  PrintTrailer(prefix, r.trailer);
  PrintItems(prefix, {RECORD(PrintQXPropList, r.properties)});
}

// Prints the container members, then the trailer, then the property list last, as for schemas.
void PrintContainerMembers(const char *prefix, const ContainerResults &r) {
  PrintItems(prefix, {RECORD(PrintQXPermissionList, r.permissions),
                      IdsItem("Sub Admin Group List:", r.subAdminGroups),
                      RECORD(PrintQXContainerOwnerObjList, r.owners), TextItem("Label:", r.label),
                      TextItem("Description:", r.description), ULongItem("Type:", r.type),
                      RECORD(PrintQXReferenceList, r.references)});
  PrintTrailer(prefix, r.trailer);
  PrintItems(prefix, {RECORD(PrintQXPropList, r.properties)});
}

}  // namespace

// Builds one object's trailer from the five parallel lists by taking each list's i-th slot. A slot
// is null where that list is absent or too short, and PrintTrailer then skips it.
ObjectTrailer ObjectTrailerLists::At(uint32_t i) const {
  ObjectTrailer t;
  t.helpText = TextSlot::At(helpTexts, i);
  t.timestamp = RecordSlot<QXTimestamp, QXTimestampList>::At(timestamps, i);
  t.owner = NameSlot::At(owners, i);
  t.lastChanged = NameSlot::At(lastChanged, i);
  t.changeDiary = TextSlot::At(changeDiaries, i);
  return t;
}

// Expands once per member row, assigning the i-th slot of that member's parallel list through the
// row's slot accessor.
#define QX_AT_MEMBER(slot, member) one.member = slot::At(member, i);
// Defines MultipleKindResults::At by having the ROWS list invoke QX_AT_MEMBER for every member.
// Each multiple-object result can thus hand PrintMultiple one single-object result per index.
#define QX_OBJECT_AT(Kind, ROWS)                                   \
  Kind##Results Multiple##Kind##Results::At(uint32_t i) const {    \
    Kind##Results one;                                             \
    ROWS(QX_AT_MEMBER)                                             \
    return one;                                                    \
  }
// One At for each of the eight multiple-object result types. Both macros are undefined afterwards,
// so they do not leak into later code.
QX_OBJECT_AT(Schema, QX_SCHEMA_RESULTS)
QX_OBJECT_AT(Field, QX_FIELD_RESULTS)
QX_OBJECT_AT(CharMenu, QX_CHAR_MENU_RESULTS)
QX_OBJECT_AT(Filter, QX_FILTER_RESULTS)
QX_OBJECT_AT(ActiveLink, QX_ACTIVE_LINK_RESULTS)
QX_OBJECT_AT(Escalation, QX_ESCALATION_RESULTS)
QX_OBJECT_AT(Vui, QX_VUI_RESULTS)
QX_OBJECT_AT(Container, QX_CONTAINER_RESULTS)
#undef QX_OBJECT_AT
#undef QX_AT_MEMBER

// ---- Entries -----------------------------------------------------------------

void PrintResultsQXGetEntry(const QXFieldValueList *values) {
  // The field values go through RECORD, so their printer receives the empty prefix.
  PrintItems("", {RECORD(PrintQXFieldValueList, values)});
}
// ServiceEntry prints its returned values exactly as GetEntry does.
void PrintResultsQXServiceEntry(const QXFieldValueList *values) { PrintResultsQXGetEntry(values); }
void PrintResultsQXGetMultipleEntries(const QXFieldValueListList *values) {
  // The list-of-lists printer takes no prefix, hence TOP_RECORD.
  PrintItems("", {TOP_RECORD(PrintQXFieldValueListList, values)});
}
// The id is printed only when the caller gave one. MergeEntry reuses this with the same label.
void PrintResultsQXCreateEntry(const char *entryId) { PrintItems("", {NameItem("Entry id:", entryId)}); }
void PrintResultsQXMergeEntry(const char *entryId) { PrintResultsQXCreateEntry(entryId); }
void PrintResultsQXGetListEntry(const QXEntryListList *entries, const uint32_t *matches) {
  // The entry list and the match count are independent items, so either can appear without the
  // other.
  PrintItems("", {TOP_RECORD(PrintQXEntryListList, entries), ULongItem("Number of matches:", matches)});
}
void PrintResultsQXGetListEntryWithFields(const QXEntryListFieldValueList *entries, const uint32_t *matches) {
  PrintItems("", {TOP_RECORD(PrintQXEntryListFieldValueList, entries), ULongItem("Number of matches:", matches)});
}
void PrintResultsQXGetListEntryBlocks(const QXEntryBlockList *blocks, const uint32_t *matches) {
  PrintItems("", {TOP_RECORD(PrintQXEntryBlockList, blocks), ULongItem("Number of matches:", matches)});
}
void PrintResultsQXGetEntryStatistics(const QXStatisticsResultList *results) {
  PrintItems("", {RECORD(PrintQXStatisticsResultList, results)});
}
void PrintResultsQXEndBulkEntryTransaction(const QXBulkEntryReturnList *results) {
  PrintItems("", {TOP_RECORD(PrintQXBulkEntryReturnList, results)});
}

// ---- SQL and processes -----------------------------------------------------------

void PrintResultsQXGetListSQL(const QXValueListList *values, const uint32_t *matches) {
  PrintItems("", {TOP_RECORD(PrintQXValueListList, values), ULongItem("Number of matches:", matches)});
}
void PrintResultsQXGetListSQLForActiveLink(const QXValueListList *values, const uint32_t *matches,
                                           char *const *returnedCommand) {
  // Same as GetListSQL except for the capitalised "Matches" and the extra returned-command line.
  PrintItems("", {TOP_RECORD(PrintQXValueListList, values), ULongItem("Number of Matches:", matches),
                  TextItem("Returned Command:", returnedCommand)});
}
void PrintResultsQXExecuteProcess(const int32_t *returnStatus, char *const *output) {
  // The status and the output are each printed only when the caller gave their out-parameter.
  PrintItems("", {LongItem("Return Status:", returnStatus), TextItem("Process Output:", output)});
}
void PrintResultsQXExecuteProcessForActiveLink(const int32_t *returnStatus, char *const *output,
                                               char *const *returnedCommand) {
  PrintItems("", {LongItem("Return Status:", returnStatus), TextItem("Process Output:", output),
                  TextItem("Returned Command:", returnedCommand)});
}

// ---- Local codecs ----------------------------------------------------------------

void PrintResultsQXLoadQXQualifierStruct(const QXQualifierStruct *qualifier) {
  // Load and Decode of a qualifier print the same record.
  PrintItems("", {RECORD(PrintQXQualifierStruct, qualifier)});
}
void PrintResultsQXDecodeQXQualifierStruct(const QXQualifierStruct *qualifier) {
  PrintResultsQXLoadQXQualifierStruct(qualifier);
}
void PrintResultsQXDecodeQXAssignStruct(const QXAssignStruct *assign) {
  PrintItems("", {RECORD(PrintQXAssignStruct, assign)});
}
// Each encoder prints the resulting string under its own label, through the char* out-parameter.
void PrintResultsQXEncodeQXQualifierStruct(char *const *text) { PrintItems("", {TextItem("Qualifier Text:", text)}); }
void PrintResultsQXEncodeQXAssignStruct(char *const *text) { PrintItems("", {TextItem("Assign Text:", text)}); }
void PrintResultsQXEncodeDiary(char *const *text) { PrintItems("", {TextItem("Diary String:", text)}); }
void PrintResultsQXEncodeStatusHistory(char *const *text) {
  PrintItems("", {TextItem("Status History String:", text)});
}
void PrintResultsQXDecodeDiary(const QXDiaryList *list) {
  // The list printer is called directly, so the null check is made here; nothing is printed when
  // no list was given.
  if (list != nullptr) PrintQXDiaryList("Diary List:", list);
}
void PrintResultsQXDecodeStatusHistory(const QXStatusHistoryList *list) {
  if (list != nullptr) PrintQXStatusHistoryList("Status History List:", list);
}

// ---- Forms, fields and menus --------------------------------------------------------

void PrintResultsQXGetSchema(const SchemaResults &results) { PrintSchemaMembers("", results); }

// Each existing schema is printed with the same members as a single GetSchema, indented three
// spaces under its "Schema Name:" head.
void PrintResultsQXGetMultipleSchemas(const MultipleSchemaResults &r) {
  PrintMultiple(r, NamedHead("Schema Name:"), [](const SchemaResults &one) { PrintSchemaMembers("   ", one); });
}

void PrintResultsQXGetListSchema(const QXNameList *names) { PrintItems("", {NamesItem("Schema List:", names)}); }
void PrintResultsQXGetListSchemaWithAlias(const QXNameList *names, const QXNameList *aliases) {
  PrintItems("", {NamesItem("Schema List:", names), NamesItem("Alias List:", aliases)});
}

void PrintResultsQXGetField(const FieldResults &results) { PrintFieldMembers("", results); }

void PrintResultsQXGetMultipleFields(const MultipleFieldResults &r) {
  auto head = [](const MultipleFieldResults &r, uint32_t i) {
    if (const QXInternalId *id = IdSlot::At(r.ids, i)) PrintULong("Field ID:", *id);
    else PrintResultLine("Field ID: ???\n");
  };
  PrintMultiple(r, head, [](const FieldResults &one) { PrintFieldMembers("   ", one); });
}

void PrintResultsQXGetListField(const QXInternalIdList *fieldIds) {
  PrintItems("", {IdsItem("Field Id List:", fieldIds)});
}

void PrintResultsQXGetMultipleExtFieldCandidates(const QXFieldMappingList *mappings,
                                                 const QXFieldLimitList *limits,
                                                 const QXUnsignedIntList *dataTypes) {
  // The row count is the longest of the three lists, and shorter lists yield null slots that are
  // skipped. For example, 3 mappings and 2 limits print the third row without a limit.
  uint32_t count = std::max({Count(mappings), Count(limits), Count(dataTypes)});
  for (uint32_t i = 0; i < count; ++i)
    PrintItems("", {RECORD(PrintQXFieldMappingStruct, At(mappings, i)),
                    RECORD(PrintQXFieldLimitStruct, At(limits, i)), ULongItem("Datatype:", At(dataTypes, i))});
}

void PrintResultsQXGetCharMenu(const CharMenuResults &results) {
  PrintCharMenuMembers("", "Refresh code:", results);
}

// Uses the same members as the single call, indented, and differs only in the capitalised refresh
// label.
void PrintResultsQXGetMultipleCharMenus(const MultipleCharMenuResults &r) {
  PrintMultiple(r, NamedHead("Char Menu Name:"),
                [](const CharMenuResults &one) { PrintCharMenuMembers("   ", "Refresh Code:", one); });
}

void PrintResultsQXGetListCharMenu(const QXNameList *names) {
  PrintItems("", {NamesItem("Character Menu List:", names)});
}
void PrintResultsQXExpandCharMenu(const QXCharMenuStruct *menu) {
  PrintItems("", {RECORD(PrintQXCharMenuStruct, menu)});
}

// ---- Workflow ------------------------------------------------------------------------

void PrintResultsQXGetFilter(const FilterResults &results) {
  // The single filter call prints its properties; the multiple call does not.
  PrintFilterMembers("", "Filter order:", "Filter If", "Filter Else", results, true);
}

void PrintResultsQXGetMultipleFilters(const MultipleFilterResults &r) {
  // Uses the shorter "If"/"Else" words and "Execution Order:", and passes false so properties are
  // left out.
  PrintMultiple(r, NamedHead("Filter Name:"), [](const FilterResults &one) {
    PrintFilterMembers("   ", "Execution Order:", "If", "Else", one, false);
  });
}

void PrintResultsQXGetListFilter(const QXNameList *names) { PrintItems("", {NamesItem("Filter List:", names)}); }

void PrintResultsQXGetActiveLink(const ActiveLinkResults &results) {
  PrintActiveLinkMembers("", "Execution order:", results);
}

void PrintResultsQXGetMultipleActiveLinks(const MultipleActiveLinkResults &r) {
  // Differs from the single call only in the indent and the capitalised "Order".
  PrintMultiple(r, NamedHead("Active Link Name:"),
                [](const ActiveLinkResults &one) { PrintActiveLinkMembers("   ", "Execution Order:", one); });
}

void PrintResultsQXGetListActiveLink(const QXNameList *names) {
  PrintItems("", {NamesItem("Active Link List:", names)});
}

void PrintResultsQXGetEscalation(const EscalationResults &results) {
  // The time comes before the schema list and the other members.
  PrintEscalationTime("", results.time, false);
  PrintEscalationMembers("", "Escalation If", "Escalation Else", results);
}

void PrintResultsQXGetMultipleEscalations(const MultipleEscalationResults &r) {
  PrintMultiple(r, NamedHead("Escalation Name:"), [](const EscalationResults &one) {
    // true selects the packed "Fire Times:" line, the "Fire Interval:" label and the unknown-type
    // report.
    PrintEscalationTime("   ", one.time, true);
    PrintEscalationMembers("   ", "If", "Else", one);
  });
}

void PrintResultsQXGetListEscalation(const QXNameList *names) {
  PrintItems("", {NamesItem("Escalation List:", names)});
}

// ---- Views and containers ---------------------------------------------------------------

void PrintResultsQXGetVUI(const VuiResults &r) {
  // Locale is a pointer to a name, so it is dereferenced only when given; null makes NameItem skip
  // the line.
  PrintItems("", {NameItem("VUI Name:", r.name), NameItem("Locale:", r.locale != nullptr ? *r.locale : nullptr),
                  ULongItem("VUI Type:", r.type), RECORD(PrintQXPropList, r.properties)});
  PrintTrailer("", r.trailer);
}

void PrintResultsQXGetMultipleVUIs(const MultipleVuiResults &r) {
  auto head = [](const MultipleVuiResults &r, uint32_t i) { PrintItems("", {ULongItem("VUI Id:", IdSlot::At(r.ids, i))}); };
  // Each VUI block prints name, type, then locale, followed by the trailer. The property list of
  // the single call is not printed here.
  PrintMultiple(r, head, [](const VuiResults &one) {
    PrintItems("   ", {NameItem("VUI Name:", one.name), ULongItem("VUI Type:", one.type),
                        NameItem("Locale:", one.locale != nullptr ? *one.locale : nullptr)});
    PrintTrailer("   ", one.trailer);
  });
}

// The new id is printed only when the caller gave the out-parameter.
void PrintResultsQXCreateVUI(const QXInternalId *vuiId) { PrintItems("", {ULongItem("VUI Id:", vuiId)}); }
void PrintResultsQXGetListVUI(const QXInternalIdList *vuiIds) { PrintItems("", {IdsItem("VUI Id List:", vuiIds)}); }

void PrintResultsQXGetContainer(const ContainerResults &results) { PrintContainerMembers("", results); }

void PrintResultsQXGetMultipleContainers(const MultipleContainerResults &r) {
  PrintMultiple(r, NamedHead("Container Name:"),
                [](const ContainerResults &one) { PrintContainerMembers("   ", one); });
}

void PrintResultsQXGetListContainer(const QXContainerInfoList *containers) {
  // The container info list goes through RECORD with the empty prefix.
  PrintItems("", {RECORD(PrintQXContainerInfoList, containers)});
}

// One block per entry point, unindented, without an exists list.
void PrintResultsQXGetMultipleEntryPoints(const MultipleEntryPointResults &r) {
  // The loop is bounded by the name list alone. Other lists that are shorter give null slots, and
  // those lines are skipped for later entry points.
  for (uint32_t i = 0; i < Count(r.names); ++i) {
    PrintItems("", {NameItem("Entry Point Name:", NameSlot::At(r.names, i)),
                    ULongItem("Entry Point Type:", At(r.types, i)),
                    TextItem("Entry Point Display Label:", TextSlot::At(r.displayLabels, i)),
                    NameItem("Owner Application Name:", NameSlot::At(r.ownerApplications, i)),
                    TextItem("Owner Application Display Label:", TextSlot::At(r.ownerApplicationLabels, i)),
                    RECORD(PrintQXPermissionList, At(r.permissions, i)),
                    RECORD(PrintQXContainerOwnerObjList, At(r.owners, i)),
                    TextItem("Description:", TextSlot::At(r.descriptions, i)),
                    RECORD(PrintQXReferenceList, At(r.references, i)),
                    TextItem("Help Text:", TextSlot::At(r.helpTexts, i)),
                    LongItem("Last Update Time:", At(r.timestamps, i)),
                    RECORD(PrintQXPropList, At(r.properties, i))});
  }
}

// ---- Users, groups and the server ----------------------------------------------------------

void PrintResultsQXGetListGroup(const QXGroupInfoList *groups) {
  // Group, role and user lists use printers that take no prefix, hence TOP_RECORD.
  PrintItems("", {TOP_RECORD(PrintQXGroupInfoList, groups)});
}
void PrintResultsQXGetListRole(const QXRoleInfoList *roles) { PrintItems("", {TOP_RECORD(PrintQXRoleInfoList, roles)}); }
void PrintResultsQXGetListUser(const QXUserInfoList *users) { PrintItems("", {TOP_RECORD(PrintQXUserInfoList, users)}); }
void PrintResultsQXVerifyUser(const QXBoolean *admin, const QXBoolean *subAdmin, const QXBoolean *customize) {
  // Each flag is printed only when its out-parameter was given.
  PrintItems("", {BoolItem("Admin Flag:", admin), BoolItem("SubAdmin Flag:", subAdmin),
                  BoolItem("Customize Flag:", customize)});
}
void PrintResultsQXGetListServer(const QXServerNameList *servers) {
  // The server list printer takes its label and continuation indent directly, so the null check is
  // made here.
  if (servers != nullptr) PrintQXServerNameList("Server List:", "   ", servers);
}
void PrintResultsQXGetServerInfo(const QXServerInfoList *info) {
  PrintItems("", {TOP_RECORD(PrintQXServerInfoList, info)});
}
void PrintResultsQXGetServerStatistics(const QXServerInfoList *statistics) {
  // Statistics reuse the server info list type but have their own printer.
  PrintItems("", {TOP_RECORD(PrintServerStatisticsList, statistics)});
}
void PrintResultsQXGetFullTextInfo(const QXFullTextInfoList *info) {
  PrintItems("", {TOP_RECORD(PrintQXFullTextInfoList, info)});
}
void PrintResultsQXGetServerCharSet(const char *name) { PrintItems("", {NameItem("char-set:", name)}); }
// The client call prints under the same "char-set:" label as the server call.
void PrintResultsQXGetClientCharSet(const char *name) { PrintResultsQXGetServerCharSet(name); }

// ---- Session, localized texts and application states ------------------------------------

void PrintResultsQXGetSessionConfiguration(const QXValueStruct *value) {
  PrintItems("", {RECORD(PrintQXValueStruct, value)});
}
void PrintResultsQXGetLocalizedValue(const QXValueStruct *value, const QXTimestamp *timestamp) {
  // "Localized " is passed as the prefix so it starts every label the value printer writes.
  PrintItems("Localized ", {RECORD(PrintQXValueStruct, value)});
  PrintItems("", {LongItem("Timestamp:", timestamp)});
}
void PrintResultsQXGetMultipleLocalizedValues(const QXLocalizedRequestList *requests, const QXValueList *values,
                                              const QXTimestampList *timestamps) {
  // The row count comes from values and timestamps only, so requests past that count are never
  // printed. Rows without a request print no message lines.
  uint32_t count = std::max(Count(values), Count(timestamps));
  for (uint32_t i = 0; i < count; ++i) {
    if (const QXLocalizedRequestStruct *request = At(requests, i)) {
      // The request's name, type and index are printed with fixed labels before its value.
      PrintMembers("", request, {QX_MEMBER(QXLocalizedRequestStruct, name, "Message Name:"),
                                 QX_MEMBER(QXLocalizedRequestStruct, messageType, "Message Type:"),
                                 QX_MEMBER(QXLocalizedRequestStruct, actionIndex, "Index:")});
    }
    // The prefix indents the value three spaces and prepends "Localized " to its labels.
    PrintItems("   Localized ", {RECORD(PrintQXValueStruct, At(values, i))});
    // The indentation is written into the label because the prefix is empty.
    PrintItems("", {LongItem("   Timestamp:", At(timestamps, i))});
  }
}
void PrintResultsQXGetListApplicationState(const QXNameList *states) {
  PrintItems("", {NamesItem("State Name List:", states)});
}
void PrintResultsQXGetApplicationState(const char *state) { PrintItems("", {NameItem("Current State:", state)}); }
void PrintResultsQXValidateFormCache(const FormCacheResults &r) {
  // Each of the seven results is printed only when its out-parameter was given. The two name lists
  // wrap under their labels.
  PrintItems("", {LongItem("Form Last Changed:", r.formLastChanged), LongItem("Number Active Links:", r.activeLinks),
                  LongItem("Number Changed Active Links:", r.changedActiveLinks),
                  NamesItem("Changed Menu List:", r.changedMenus),
                  LongItem("Groups Last Changed:", r.groupsLastChanged),
                  LongItem("User Last Changed:", r.userLastChanged),
                  NamesItem("Changed Guide List:", r.changedGuides)});
}

// ---- Alerts and currencies -------------------------------------------------------------------

void PrintResultsQXCreateAlertEvent(const char *entryId) { PrintItems("", {NameItem("Entry Id:", entryId)}); }
void PrintResultsQXGetListAlertUser(const QXAccessNameList *users) {
  // The access name printer takes its label and indent directly, so the null check is made here.
  if (users != nullptr) PrintQXAccessNameList("User List:", "   ", users);
}
void PrintResultsQXGetAlertCount(const int32_t *count) { PrintItems("", {LongItem("Alert Count:", count)}); }
void PrintResultsQXDecodeAlertMessage(const AlertMessageResults &r) {
  // Nine alert fields in a fixed order; each text field is read through its char* out-parameter
  // only when given.
  PrintItems("", {LongItem("Timestamp:", r.timestamp), ULongItem("Source Type:", r.sourceType),
                  ULongItem("Priority:", r.priority), TextItem("Alert Text:", r.alertText),
                  TextItem("Source Tag:", r.sourceTag), TextItem("Server Name:", r.serverName),
                  TextItem("Server Address:", r.serverAddress), TextItem("Form Name:", r.formName),
                  TextItem("Object Id:", r.objectId)});
}
void PrintResultsQXGetCurrencyRatio(const QXValueStruct *value) { PrintItems("", {RECORD(PrintQXValueStruct, value)}); }
void PrintResultsQXGetMultipleCurrencyRatioSets(const QXTextStringList *sets) {
  if (sets == nullptr) return;
  // The count line comes first, then one indented line per ratio set.
  PrintULong("Currency Ratio Sets :", Count(sets));
  // Each string is printed in list order; the index is ignored.
  EachItem(sets, [](char *const &set, uint32_t) { PrintString("   Ratio Set:", set); });
}

}  // namespace qxapi
