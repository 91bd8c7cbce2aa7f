// What each record of the API owns: one description per record type. The
// release and copy routines of every type are built from these rows.
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "qx/qxrecords.h"
#include "records/record_desc.h"
#include "records/record_special.h"

// The descriptions are built before any other static object of the library
// runs, so that a constructor elsewhere may already release records.
#define QX_EARLY __attribute__((init_priority(200)))

namespace qx::rec {
namespace {

// Builds a row for a char pointer at the given offset. The row stores no description and no
// length, so only the offset tells the walker where the text is.
Field text(size_t offset) { return Field{FieldKind::Text, uint32_t(offset), nullptr, 0, false, nullptr}; }
// Builds a row for a byte block: the pointer's offset, the offset of the member that holds its
// length, and the releaseOnlyWithLength flag. Both offsets are narrowed to uint32_t.
Field bytes(size_t offset, size_t lengthOffset, bool releaseOnlyWithLength) {
  return Field{FieldKind::Bytes, uint32_t(offset), nullptr, uint32_t(lengthOffset), releaseOnlyWithLength,
               nullptr};
}
// The description is taken by reference and only its address is stored. A row may therefore name a
// description defined further down the file, as the operand rows do with dArithOpStruct.
Field ptr(size_t offset, const TypeDesc &type) {
  return Field{FieldKind::Ptr, uint32_t(offset), &type, 0, false, nullptr};
}
// Same as ptr, but the row is tagged FieldKind::Inline. The sub-record described by type sits at
// the offset itself rather than behind a pointer.
Field inl(size_t offset, const TypeDesc &type) {
  return Field{FieldKind::Inline, uint32_t(offset), &type, 0, false, nullptr};
}
// Offset 0 is passed because the union description carries its own code offset, storage offset and
// storage size.
Field tagged(const UnionDesc &u) { return Field{FieldKind::Union, 0, nullptr, 0, false, &u}; }

// Every record built here gets Shape::Record. The field rows are copied in from the initializer
// list in the order written.
TypeDesc record(const char *name, size_t size, std::initializer_list<Field> fields) {
  return TypeDesc{name, size, Shape::Record, fields};
}

// A tagged record whose empty state is kind code 0 with nothing owned.
TypeDesc taggedRecord(const char *name, size_t size, const UnionDesc &u) {
  // The union is the record's only field row, so its code alone decides what the record owns.
  TypeDesc t = record(name, size, {tagged(u)});
  // resetCode holds the union's address, not a number. taggedRecord is the only place in this file
  // that sets it.
  t.resetCode = &u;
  return t;
}

// A record whose empty state is all zero.
TypeDesc zeroed(TypeDesc t) {
  // Only sets the flag. The rows and hooks of the description passed in are kept as they are.
  t.zeroWhenCleared = true;
  return t;
}

// Callers pass RESET_U32 or a captureless lambda, both of which convert to the plain function
// pointer stored here.
TypeDesc withAfterClear(TypeDesc t, void (*after)(void *)) {
  t.afterClear = after;
  return t;
}

// A list description takes its item type and item size from the C list type L. The list's own size
// is sizeof(L).
template <class L>
TypeDesc list(const char *name, const TypeDesc &item, uint32_t capacityStep = 0) {
  // Lists have no field rows of their own: what the items own comes from the item description.
  TypeDesc t{name, sizeof(L), Shape::List, {}};
  t.item = &item;
  // declval inside sizeof is never evaluated, so the element size of L::items is read without
  // building an L.
  t.itemSize = sizeof(*std::declval<L>().items);
  // Most lists keep the default step of 0. Name lists, struct item lists and object info lists
  // pass 10, and internal id lists pass 100.
  t.capacityStep = capacityStep;
  // These asserts let any list be read through ListView. A list type whose members are not named
  // count and items cannot use this template; the status list is built by hand for that reason.
  static_assert(offsetof(L, count) == offsetof(ListView, count), "list layout");
  static_assert(offsetof(L, items) == offsetof(ListView, items), "list layout");
  return t;
}

// The macros below only shorten offsetof calls. They take the C type and a member path, such as
// value.text.
#define OFF(T, m) offsetof(T, m)
#define TEXT(T, m) text(OFF(T, m))
#define PTR(T, m, D) ptr(OFF(T, m), D)
#define INL(T, m, D) inl(OFF(T, m), D)
// Expands to three constructor arguments: the offset of the kind code, the offset of the union
// storage, and the storage size.
#define UNION_OF(T, code, storage) OFF(T, code), uint32_t(OFF(T, storage)), uint32_t(sizeof(T::storage))
// Storage offset and size are both 0 here. The arithmetic operands are separate members of the
// record, not one union block.
#define CONDITIONS_OF(T, code) OFF(T, code), 0u, 0u

// Resets one uint32 member after the owned members are released.
#define RESET_U32(T, m, v) [](void *r) { static_cast<T *>(r)->m = (v); }

// dSQLStruct and dAssignSQLStruct each clear their own server member. These asserts pin the two
// types to the same offsets for server and command text.
static_assert(offsetof(QXSQLStruct, server) == offsetof(QXAssignSQLStruct, server), "shared SQL layout");
static_assert(offsetof(QXSQLStruct, command) == offsetof(QXAssignSQLStruct, sqlCommand), "shared SQL layout");
// Server information is described with the same value row as a field value. A change to either C
// type must keep this equal size and value offset.
static_assert(sizeof(QXServerInfoStruct) == sizeof(QXFieldValueStruct) &&
                  offsetof(QXServerInfoStruct, value) == offsetof(QXFieldValueStruct, value),
              "server information has the layout of a field value");
// The display instance list row inlines a ListView-sized description at the offset of count. That
// only works while items sits 8 bytes past count.
static_assert(offsetof(QXDisplayInstanceList, items) == offsetof(QXDisplayInstanceList, count) + 8,
              "the instances of a display instance list are laid out as a list");

// Arithmetic: the left operand does not exist for negate (6); every other
// operation code, known or not, has both.
int arithmeticArm(uint32_t operation) { return operation == QX_ARITH_OP_NEGATE ? 1 : 0; }
// Archive destination: bit 0 holds a form name inline, which wins over bits 2 and 3.
int archiveArm(uint32_t archiveType) {
  // Example: archiveType with the form bit set gives -1 whatever bits 2 and 3 hold, so dirPath is
  // never read as text. With the form bit clear and a directory bit set, the result is arm 0, and
  // dirPath is released as text.
  return (archiveType & QX_ARCHIVE_FORM) == 0 && (archiveType & QX_ARCHIVE_DIRECTORY) != 0 ? 0 : -1;
}

// Arithmetic records (over operands or over assignments): both operands,
// except for negate, which has only the right one; its copy leaves the left
// one zero.
template <class T>
UnionDesc arithmeticOperands(const TypeDesc &operand) {
  // arithmeticArm is passed as the selector, so arms are chosen by it and not by the code lists.
  // Example: add gives 0, which selects both operands; negate gives 1, which selects only
  // operandRight; a code in neither list still gives 0.
  return UnionDesc{CONDITIONS_OF(T, operation),
                   {
                       {{QX_ARITH_OP_ADD, QX_ARITH_OP_SUBTRACT, QX_ARITH_OP_MULTIPLY, QX_ARITH_OP_DIVIDE,
                         QX_ARITH_OP_MODULO},
                        {INL(T, operandLeft, operand), INL(T, operandRight, operand)}},
                       {{QX_ARITH_OP_NEGATE}, {INL(T, operandRight, operand)}},
                   },
                   arithmeticArm};
}

// One template serves both arithmetic record types. Each instantiation gets its own afterCopy
// lambda, bound to that T.
template <class T>
TypeDesc arithmetic(const char *name, const UnionDesc &operands) {
  TypeDesc t = record(name, sizeof(T), {tagged(operands)});
  // The negate arm lists only operandRight, so operandLeft is zeroed after a copy. Whatever the
  // copy left there then never shows up in the new record.
  t.afterCopy = [](void *r) {
    auto *op = static_cast<T *>(r);
    if (op->operation == QX_ARITH_OP_NEGATE) std::memset(&op->operandLeft, 0, sizeof op->operandLeft);
  };
  return t;
}

}  // namespace

// ---- Items of lists that have no type of their own -------------------------

extern const TypeDesc dTextItem, dFuncCurrencyStruct, dDiaryStruct, dEntryListFieldValueStruct,
    dStatisticsResultStruct, dCurrencyPart, dAssignList, dNotifyAdvancedStruct, dFilterStatusStruct,
    dMessageStruct, dSetFieldsActionStruct, dPushFieldsActionStruct, dMacroParmStruct,
    dActiveLinkMacroStruct, dFieldCharacteristicsStruct, dCOMMethodParmStruct, dCharLimits,
    dEnumQuery, dDecimalLimits, dTableLimits, dDisplayInstanceArray, dCharMenuQueryStruct,
    dCharMenuFileStruct, dCharMenuSQLStruct, dContainerInfo, dEntryListStruct, dUserInfoStruct,
    dGroupInfoStruct, dServerInfoStruct, dFullTextInfoStruct, dSignalStruct;

// The description has the size of one char pointer, with a text row at offset 0. A list of these
// is an array of bare strings, each released as text.
const TypeDesc dTextItem QX_EARLY = record("TextItem", sizeof(char *), {text(0)});

// ---- Flat lists ------------------------------------------------------------

const TypeDesc dNameList QX_EARLY = list<QXNameList>("NameList", dFlat, 10);
// Same flat shape as the name list, but with the default step of 0.
const TypeDesc dAccessNameList QX_EARLY = list<QXAccessNameList>("AccessNameList", dFlat);
const TypeDesc dServerNameList QX_EARLY = list<QXServerNameList>("ServerNameList", dFlat);
const TypeDesc dEntryIdList QX_EARLY = list<QXEntryIdList>("EntryIdList", dFlat);
// The only list here with a step of 100; the name lists above use 10.
const TypeDesc dInternalIdList QX_EARLY = list<QXInternalIdList>("InternalIdList", dFlat, 100);
const TypeDesc dUnsignedIntList QX_EARLY = list<QXUnsignedIntList>("UnsignedIntList", dFlat);
const TypeDesc dBooleanList QX_EARLY = list<QXBooleanList>("BooleanList", dFlat);
const TypeDesc dTimestampList QX_EARLY = list<QXTimestampList>("TimestampList", dFlat);
const TypeDesc dCoordList QX_EARLY = list<QXCoordList>("CoordList", dFlat);
const TypeDesc dSortList QX_EARLY = list<QXSortList>("SortList", dFlat);
const TypeDesc dPermissionList QX_EARLY = list<QXPermissionList>("PermissionList", dFlat);
const TypeDesc dEntryListFieldList QX_EARLY = list<QXEntryListFieldList>("EntryListFieldList", dFlat);
const TypeDesc dIndexList QX_EARLY = list<QXIndexList>("IndexList", dFlat);
const TypeDesc dStatusHistoryList QX_EARLY = list<QXStatusHistoryList>("StatusHistoryList", dFlat);
const TypeDesc dContainerTypeList QX_EARLY = list<QXContainerTypeList>("ContainerTypeList", dFlat);
const TypeDesc dContainerOwnerObjList QX_EARLY = list<QXContainerOwnerObjList>("ContainerOwnerObjList", dFlat);
const TypeDesc dFieldMappingList QX_EARLY = list<QXFieldMappingList>("FieldMappingList", dFlat);
const TypeDesc dRoleInfoList QX_EARLY = list<QXRoleInfoList>("RoleInfoList", dFlat);
const TypeDesc dEnumItemList QX_EARLY = list<QXEnumItemList>("EnumItemList", dFlat);
const TypeDesc dServerInfoRequestList QX_EARLY = list<QXServerInfoRequestList>("ServerInfoRequestList", dFlat);
const TypeDesc dFullTextInfoRequestList QX_EARLY = list<QXFullTextInfoRequestList>("FullTextInfoRequestList", dFlat);
const TypeDesc dLocalizedRequestList QX_EARLY = list<QXLocalizedRequestList>("LocalizedRequestList", dFlat);
const TypeDesc dLocaleList QX_EARLY = list<QXLocaleList>("LocaleList", dFlat);
const TypeDesc dDisplayList QX_EARLY = list<QXDisplayList>("DisplayList", dFlat);
// A struct item owns a name list held inline. Its list below is built with a step of 10.
const TypeDesc dStructItemStruct QX_EARLY =
    record("StructItemStruct", sizeof(QXStructItemStruct), {INL(QXStructItemStruct, selectedElements, dNameList)});
const TypeDesc dStructItemList QX_EARLY = list<QXStructItemList>("StructItemList", dStructItemStruct, 10);
const TypeDesc dCurrencyDetailList QX_EARLY = list<QXCurrencyDetailList>("CurrencyDetailList", dFlat);
const TypeDesc dReferenceTypeList QX_EARLY = list<QXReferenceTypeList>("ReferenceTypeList", dFlat);

// Lists of lists: each item is itself a list description, so releasing one walks two levels, first
// the outer items and then each inner list's items.
const TypeDesc dBooleanListList QX_EARLY = list<QXBooleanListList>("BooleanListList", dBooleanList);
const TypeDesc dEntryIdListList QX_EARLY = list<QXEntryIdListList>("EntryIdListList", dEntryIdList);
const TypeDesc dInternalIdListList QX_EARLY = list<QXInternalIdListList>("InternalIdListList", dInternalIdList);
const TypeDesc dEntryListFieldListList QX_EARLY =
    list<QXEntryListFieldListList>("EntryListFieldListList", dEntryListFieldList);
const TypeDesc dIndexListList QX_EARLY = list<QXIndexListList>("IndexListList", dIndexList);
const TypeDesc dSortListList QX_EARLY = list<QXSortListList>("SortListList", dSortList);
const TypeDesc dPermissionListList QX_EARLY = list<QXPermissionListList>("PermissionListList", dPermissionList);
const TypeDesc dContainerOwnerObjListList QX_EARLY =
    list<QXContainerOwnerObjListList>("ContainerOwnerObjListList", dContainerOwnerObjList);

// ---- Values ----------------------------------------------------------------

// The value arm of a data type without searching the arms: values are the
// union walked most (every field of every entry copied, sent or freed). The
// types of the last arm own nothing and select none, as the search does.
static int SelectValueArm(uint32_t dataType) {
  // Return values are arm indices into uValue and must follow its arm order. Example:
  // QX_DATA_TYPE_ATTACH returns 2, the arm holding the attachment pointer. Adding or reordering an
  // arm there needs the matching change here.
  switch (dataType) {
    case QX_DATA_TYPE_CHAR:
    case QX_DATA_TYPE_DIARY:
    case QX_DATA_TYPE_DECIMAL:
    case QX_DATA_TYPE_VIEW:
    case QX_DATA_TYPE_DISPLAY:
      return 0;
    case QX_DATA_TYPE_BYTES:
      return 1;
    case QX_DATA_TYPE_ATTACH:
      return 2;
    case QX_DATA_TYPE_CURRENCY:
      return 3;
    case QX_DATA_TYPE_COORDS:
      return 4;
    // Every code not listed gives -1, including those listed in uValue's last arm.
    default:
      return -1;
  }
}

// True only for the codes that get an arm above: the five text types, bytes, attachment, currency
// and coordinates.
bool valueOwnsMemory(uint32_t dataType) { return SelectValueArm(dataType) >= 0; }

// SelectValueArm is given as the selector, so its indices, not the code lists, decide the arm. The
// lists are kept in the same order.
const UnionDesc uValue QX_EARLY {UNION_OF(QXValueStruct, dataType, value),
                       {
                           {{QX_DATA_TYPE_CHAR, QX_DATA_TYPE_DIARY, QX_DATA_TYPE_DECIMAL, QX_DATA_TYPE_VIEW,
                             QX_DATA_TYPE_DISPLAY},
                            {TEXT(QXValueStruct, value.text)}},
                           {{QX_DATA_TYPE_BYTES}, {PTR(QXValueStruct, value.byteList, dByteList)}},
                           {{QX_DATA_TYPE_ATTACH}, {PTR(QXValueStruct, value.attachment, dAttachStruct)}},
                           {{QX_DATA_TYPE_CURRENCY}, {PTR(QXValueStruct, value.currency, dCurrencyStruct)}},
                           {{QX_DATA_TYPE_COORDS}, {PTR(QXValueStruct, value.coordList, dCoordList)}},
                           {{0, 1, 2, 3, 6, 7, 8, 13, 14, 30, 31, 32, 33, 34, 35, 36, 37, 40}, {}},
                       },
                       SelectValueArm};
// dValueStruct is marked zeroed, so a cleared value ends all zero. Its data type goes back to the
// code 0, which the last arm lists.
const TypeDesc dValueStruct QX_EARLY = zeroed(record("ValueStruct", sizeof(QXValueStruct), {tagged(uValue)}));
// A value list inlines whole value records; a list of those lists adds one more level.
const TypeDesc dValueList QX_EARLY = list<QXValueList>("ValueList", dValueStruct);
const TypeDesc dValueListList QX_EARLY = list<QXValueListList>("ValueListList", dValueList);

// The only call here that passes true as the third argument to bytes. The byte count comes from
// the count member.
const TypeDesc dByteList QX_EARLY = record("ByteList", sizeof(QXByteList), {bytes(OFF(QXByteList, bytes), OFF(QXByteList, count), true)});

// No selector function is given. The arm is found by matching locationType against the code lists,
// as in every union below that passes nullptr.
const UnionDesc uLoc QX_EARLY {UNION_OF(QXLocStruct, locationType, u),
                     {
                         {{QX_LOC_FILENAME}, {TEXT(QXLocStruct, u.fileName)}},
                         {{QX_LOC_BUFFER},
                          {bytes(OFF(QXLocStruct, u.buf.buffer), OFF(QXLocStruct, u.buf.bufferSize), false)}},
                         {{QX_LOC_NONE}, {}},
                     },
                     nullptr};
// Releasing follows the uLoc arms. Copying goes through copyAttachmentLocation, which copies a
// buffer only when it is non-null with a non-zero size, and a file name only when it is non-null.
const TypeDesc dLocStruct QX_EARLY = [] {
  TypeDesc t = taggedRecord("LocStruct", sizeof(QXLocStruct), uLoc);
  t.copyHook = copyAttachmentLocation;
  return t;
}();
// The attachment's name is text. Its location is inlined, so clearing the attachment also runs the
// location's own clear.
const TypeDesc dAttachStruct QX_EARLY = zeroed(
    record("AttachStruct", sizeof(QXAttachStruct),
           {TEXT(QXAttachStruct, name), INL(QXAttachStruct, location, dLocStruct)}));
// The buffer length is read from bufferSize; the flag is false, as in the location's buffer arm.
const TypeDesc dBufStruct QX_EARLY =
    record("BufStruct", sizeof(QXBufStruct), {bytes(OFF(QXBufStruct, buffer), OFF(QXBufStruct, bufferSize), false)});

// Each functional currency owns only its value text; the list inlines these records.
const TypeDesc dFuncCurrencyStruct QX_EARLY =
    record("FuncCurrencyStruct", sizeof(QXFuncCurrencyStruct), {TEXT(QXFuncCurrencyStruct, value)});
const TypeDesc dFuncCurrencyList QX_EARLY = list<QXFuncCurrencyList>("FuncCurrencyList", dFuncCurrencyStruct);
// A currency owns its value text and, inline, its list of functional currencies.
const TypeDesc dCurrencyStruct QX_EARLY =
    record("CurrencyStruct", sizeof(QXCurrencyStruct),
           {TEXT(QXCurrencyStruct, value), INL(QXCurrencyStruct, functionalCurrencies, dFuncCurrencyList)});

// A field value inlines the value record, so its ownership is exactly uValue's arm for the data
// type.
const TypeDesc dFieldValueStruct QX_EARLY =
    record("FieldValueStruct", sizeof(QXFieldValueStruct), {INL(QXFieldValueStruct, value, dValueStruct)});
// Field value lists are reused inside entry-list values, menus and lists of lists.
const TypeDesc dFieldValueList QX_EARLY = list<QXFieldValueList>("FieldValueList", dFieldValueStruct);
const TypeDesc dFieldValueListList QX_EARLY = list<QXFieldValueListList>("FieldValueListList", dFieldValueList);

// After the value is released, propertyTag is set to 0 by the afterClear hook.
const TypeDesc dPropStruct QX_EARLY = withAfterClear(
    record("PropStruct", sizeof(QXPropStruct), {INL(QXPropStruct, value, dValueStruct)}),
    RESET_U32(QXPropStruct, propertyTag, 0));
// Property lists also hold the properties of display instances and field characteristics.
const TypeDesc dPropList QX_EARLY = list<QXPropList>("PropList", dPropStruct);
const TypeDesc dPropListList QX_EARLY = list<QXPropListList>("PropListList", dPropList);

// Items are bare char pointers described by dTextItem.
const TypeDesc dTextStringList QX_EARLY = list<QXTextStringList>("TextStringList", dTextItem);
// A diary entry owns only its text; the diary list inlines these records.
const TypeDesc dDiaryStruct QX_EARLY = record("DiaryStruct", sizeof(QXDiaryStruct), {TEXT(QXDiaryStruct, text)});
const TypeDesc dDiaryList QX_EARLY = list<QXDiaryList>("DiaryList", dDiaryStruct);

// entryId is an inline list, while entryValues points to a separate field value list. The pointer
// row and the inline row are walked differently.
const TypeDesc dEntryListFieldValueStruct QX_EARLY =
    record("EntryListFieldValueStruct", sizeof(QXEntryListFieldValueStruct),
           {INL(QXEntryListFieldValueStruct, entryId, dEntryIdList),
            PTR(QXEntryListFieldValueStruct, entryValues, dFieldValueList)});
const TypeDesc dEntryListFieldValueList QX_EARLY =
    list<QXEntryListFieldValueList>("EntryListFieldValueList", dEntryListFieldValueStruct);

// A statistics result owns its group values as an inline value list plus one inline value for the
// result.
const TypeDesc dStatisticsResultStruct QX_EARLY =
    record("StatisticsResultStruct", sizeof(QXStatisticsResultStruct),
           {INL(QXStatisticsResultStruct, groupValues, dValueList),
            INL(QXStatisticsResultStruct, result, dValueStruct)});
const TypeDesc dStatisticsResultList QX_EARLY = list<QXStatisticsResultList>("StatisticsResultList", dStatisticsResultStruct);

// The two text rows drive releasing. Copying goes through copyStatusEntry, which frees the copied
// message text if the appended text cannot be copied.
const TypeDesc dStatusStruct QX_EARLY = [] {
  TypeDesc t = record("StatusStruct", sizeof(QXStatusStruct),
                      {TEXT(QXStatusStruct, messageText), TEXT(QXStatusStruct, appendedText)});
  t.copyHook = copyStatusEntry;
  return t;
}();
const TypeDesc dStatusList QX_EARLY = [] {
  // Built by hand because the members are numItems and statusList. The list template needs them
  // named count and items, so the same layout checks are written out here.
  static_assert(offsetof(QXStatusList, numItems) == offsetof(ListView, count), "list layout");
  static_assert(offsetof(QXStatusList, statusList) == offsetof(ListView, items), "list layout");
  // No capacity step is set, so it stays at whatever TypeDesc gives by default.
  TypeDesc t{"StatusList", sizeof(QXStatusList), Shape::List, {}};
  t.item = &dStatusStruct;
  t.itemSize = sizeof(QXStatusStruct);
  return t;
}();

// ---- Qualifiers, operands, arithmetic and assignments ----------------------

const TypeDesc dCurrencyPart QX_EARLY = record("CurrencyPart", sizeof(QXCurrencyPart), {});

// The value-set arm inlines a whole value list, while arithmetic, currency field and query are
// held by pointer. The last arm lists codes that own nothing.
const UnionDesc uOperand QX_EARLY {UNION_OF(QXFieldValueOrArithStruct, tag, u),
                         {
                             {{QX_VALUE}, {INL(QXFieldValueOrArithStruct, u.value, dValueStruct)}},
                             {{QX_ARITHMETIC}, {PTR(QXFieldValueOrArithStruct, u.arithOp, dArithOpStruct)}},
                             {{QX_VALUE_SET}, {INL(QXFieldValueOrArithStruct, u.valueSet, dValueList)}},
                             {{QX_CURRENCY_FLD, QX_CURRENCY_FLD_TRAN, QX_CURRENCY_FLD_DB, QX_CURRENCY_FLD_CURRENT},
                              {PTR(QXFieldValueOrArithStruct, u.currencyField, dCurrencyPart)}},
                             {{QX_QUERY}, {PTR(QXFieldValueOrArithStruct, u.query, dQueryOperand)}},
                             {{QX_FIELD, QX_STAT_HISTORY, QX_FIELD_TRAN, QX_FIELD_DB, QX_LOCAL_VARIABLE,
                               QX_FIELD_CURRENT, 12, 26},
                              {}},
                         },
                         nullptr};
// An operand owns only through its union; nothing else in it is listed.
const TypeDesc dFieldValueOrArithStruct QX_EARLY =
    record("FieldValueOrArithStruct", sizeof(QXFieldValueOrArithStruct), {tagged(uOperand)});

// Both operands are inline, so releasing a relation releases both sides. The qualifier tree code
// frees relations through this description.
const TypeDesc dRelOpStruct QX_EARLY = record("RelOpStruct", sizeof(QXRelOpStruct),
                                     {INL(QXRelOpStruct, operandLeft, dFieldValueOrArithStruct),
                                      INL(QXRelOpStruct, operandRight, dFieldValueOrArithStruct)});

// There are no rows: clearing and copying go entirely through clearQualifierTree and
// copyQualifierTree. Both walk the tree with an explicit list, so a deep tree does not deepen the
// stack.
const TypeDesc dQualifierStruct QX_EARLY = [] {
  TypeDesc t = record("QualifierStruct", sizeof(QXQualifierStruct), {});
  // The clear hook empties the root in place and leaves its operation at QX_COND_OP_NONE. The root
  // record itself is not freed.
  t.clearHook = clearQualifierTree;
  // On failure the copy hook releases the partial copy and leaves the destination all zero.
  t.copyHook = copyQualifierTree;
  return t;
}();
const TypeDesc dQualifierList QX_EARLY = [] {
  TypeDesc t = list<QXQualifierList>("QualifierList", dQualifierStruct);
  // The only description in this file that sets releaseArrayWhenEmpty.
  t.releaseArrayWhenEmpty = true;
  return t;
}();

// A query operand points to a qualifier; that qualifier's tree is released by the hooks above.
const TypeDesc dQueryOperand QX_EARLY =
    record("QueryOperand", sizeof(QXQueryOperand), {PTR(QXQueryOperand, qualifier, dQualifierStruct)});

// The arithmetic union is built before the record that uses it, and both are file-scope objects
// with the same early priority.
const UnionDesc uArith QX_EARLY = arithmeticOperands<QXArithOpStruct>(dFieldValueOrArithStruct);
const TypeDesc dArithOpStruct QX_EARLY = arithmetic<QXArithOpStruct>("ArithOpStruct", uArith);

// Each assignment kind owns one member. Value is inline; process is text; the others are pointers
// to descriptions defined below.
const UnionDesc uAssign QX_EARLY {UNION_OF(QXAssignStruct, assignType, u),
                        {
                            {{QX_ASSIGN_TYPE_VALUE}, {INL(QXAssignStruct, u.value, dValueStruct)}},
                            {{QX_ASSIGN_TYPE_FIELD}, {PTR(QXAssignStruct, u.field, dAssignFieldStruct)}},
                            {{QX_ASSIGN_TYPE_PROCESS}, {TEXT(QXAssignStruct, u.process)}},
                            {{QX_ASSIGN_TYPE_ARITH}, {PTR(QXAssignStruct, u.arithOp, dArithOpAssignStruct)}},
                            {{QX_ASSIGN_TYPE_FUNCTION}, {PTR(QXAssignStruct, u.function, dFunctionAssignStruct)}},
                            {{QX_ASSIGN_TYPE_DDE}, {PTR(QXAssignStruct, u.dde, dDDEStruct)}},
                            {{QX_ASSIGN_TYPE_SQL}, {PTR(QXAssignStruct, u.sql, dAssignSQLStruct)}},
                            {{QX_ASSIGN_TYPE_FILTER_API}, {PTR(QXAssignStruct, u.filterApi, dAssignFilterApiStruct)}},
                            {{QX_ASSIGN_TYPE_NONE}, {}},
                        },
                        nullptr};
// As a tagged record, a cleared assignment keeps the empty state of code 0 with nothing owned.
const TypeDesc dAssignStruct QX_EARLY = taggedRecord("AssignStruct", sizeof(QXAssignStruct), uAssign);
const TypeDesc dAssignList QX_EARLY = list<QXAssignList>("AssignList", dAssignStruct);

// Only the currency field arm owns anything, through a pointer to a currency part.
const UnionDesc uAssignField QX_EARLY {UNION_OF(QXAssignFieldStruct, tag, u),
                             {
                                 {{QX_CURRENCY_FLD}, {PTR(QXAssignFieldStruct, u.currencyField, dCurrencyPart)}},
                                 {{QX_FIELD, QX_STAT_HISTORY}, {}},
                             },
                             nullptr};
// After clearing, tag is set to QX_FIELD, a code whose arm owns nothing. A later walk of the union
// then reads no stale currency pointer.
const TypeDesc dAssignFieldStruct QX_EARLY =
    withAfterClear(record("AssignFieldStruct", sizeof(QXAssignFieldStruct),
                          {INL(QXAssignFieldStruct, qualifier, dQualifierStruct), tagged(uAssignField)}),
                   RESET_U32(QXAssignFieldStruct, tag, QX_FIELD));

// Arithmetic over assignments uses the same negate rule and afterCopy as arithmetic over operands,
// with assignments as the operands.
const UnionDesc uArithAssign QX_EARLY = arithmeticOperands<QXArithOpAssignStruct>(dAssignStruct);
const TypeDesc dArithOpAssignStruct QX_EARLY = arithmetic<QXArithOpAssignStruct>("ArithOpAssignStruct", uArithAssign);

// A function assignment owns its parameters as an inline assignment list, and each of those may
// own further assignments.
const TypeDesc dFunctionAssignStruct QX_EARLY =
    record("FunctionAssignStruct", sizeof(QXFunctionAssignStruct),
           {INL(QXFunctionAssignStruct, parameterList, dAssignList)});
// All five members are text, each released on its own.
const TypeDesc dDDEStruct QX_EARLY =
    record("DDEStruct", sizeof(QXDDEStruct),
           {TEXT(QXDDEStruct, serviceName), TEXT(QXDDEStruct, topic), TEXT(QXDDEStruct, item),
            TEXT(QXDDEStruct, pathToProgram), TEXT(QXDDEStruct, command)});
// The SQL records share one release: the command text goes and the server
// name is emptied.
const TypeDesc dSQLStruct QX_EARLY = withAfterClear(record("SQLStruct", sizeof(QXSQLStruct), {TEXT(QXSQLStruct, command)}),
                                           [](void *r) { static_cast<QXSQLStruct *>(r)->server[0] = '\0'; });
// Only the command text is owned. The server name is an inline array, so clearing just sets its
// first character to '\0'.
const TypeDesc dAssignSQLStruct QX_EARLY =
    withAfterClear(record("AssignSQLStruct", sizeof(QXAssignSQLStruct), {TEXT(QXAssignSQLStruct, sqlCommand)}),
                   [](void *r) { static_cast<QXAssignSQLStruct *>(r)->server[0] = '\0'; });
// Once the input values are released, the whole record is zeroed.
const TypeDesc dAssignFilterApiStruct QX_EARLY =
    zeroed(record("AssignFilterApiStruct", sizeof(QXAssignFilterApiStruct),
                  {INL(QXAssignFilterApiStruct, inputValues, dAssignList)}));
// A field assignment inlines one assignment.
const TypeDesc dFieldAssignStruct QX_EARLY =
    record("FieldAssignStruct", sizeof(QXFieldAssignStruct), {INL(QXFieldAssignStruct, assignment, dAssignStruct)});
const TypeDesc dFieldAssignList QX_EARLY = list<QXFieldAssignList>("FieldAssignList", dFieldAssignStruct);
// A push owns both a target field assignment, with its qualifier, and a source assignment, both
// inline.
const TypeDesc dPushFieldsStruct QX_EARLY =
    record("PushFieldsStruct", sizeof(QXPushFieldsStruct),
           {INL(QXPushFieldsStruct, target, dAssignFieldStruct), INL(QXPushFieldsStruct, source, dAssignStruct)});
const TypeDesc dPushFieldsList QX_EARLY = list<QXPushFieldsList>("PushFieldsList", dPushFieldsStruct);

// ---- Workflow actions ------------------------------------------------------

const TypeDesc dNotifyAdvancedStruct QX_EARLY =
    record("NotifyAdvancedStruct", sizeof(QXNotifyAdvancedStruct),
           {TEXT(QXNotifyAdvancedStruct, from), TEXT(QXNotifyAdvancedStruct, replyTo), TEXT(QXNotifyAdvancedStruct, cc),
            TEXT(QXNotifyAdvancedStruct, bcc), TEXT(QXNotifyAdvancedStruct, organization),
            TEXT(QXNotifyAdvancedStruct, mailboxName), TEXT(QXNotifyAdvancedStruct, headerTemplate),
            TEXT(QXNotifyAdvancedStruct, footerTemplate), TEXT(QXNotifyAdvancedStruct, contentTemplate)});
// Besides three texts, a notify action owns an inline id list. The advanced settings are held by
// pointer, with nine texts of their own.
const TypeDesc dNotifyAction QX_EARLY =
    record("NotifyAction", sizeof(QXNotifyAction),
           {TEXT(QXNotifyAction, user), TEXT(QXNotifyAction, notifyText), TEXT(QXNotifyAction, subjectText),
            INL(QXNotifyAction, fieldIdList, dInternalIdList),
            PTR(QXNotifyAction, notifyAdvanced, dNotifyAdvancedStruct)});
// A filter status and a message each own only their message text.
const TypeDesc dFilterStatusStruct QX_EARLY =
    record("FilterStatusStruct", sizeof(QXFilterStatusStruct), {TEXT(QXFilterStatusStruct, messageText)});
const TypeDesc dMessageStruct QX_EARLY = record("MessageStruct", sizeof(QXMessageStruct), {TEXT(QXMessageStruct, messageText)});
// Set-fields and push-fields actions each wrap one inline list.
const TypeDesc dSetFieldsActionStruct QX_EARLY =
    record("SetFieldsActionStruct", sizeof(QXSetFieldsActionStruct),
           {INL(QXSetFieldsActionStruct, fieldList, dFieldAssignList)});
const TypeDesc dPushFieldsActionStruct QX_EARLY =
    record("PushFieldsActionStruct", sizeof(QXPushFieldsActionStruct),
           {INL(QXPushFieldsActionStruct, pushFieldsList, dPushFieldsList)});
// Both pair lists are released before the record is zeroed.
const TypeDesc dCallGuideStruct QX_EARLY =
    zeroed(record("CallGuideStruct", sizeof(QXCallGuideStruct),
                  {INL(QXCallGuideStruct, inputValueFieldPairs, dFieldAssignList),
                   INL(QXCallGuideStruct, outputValueFieldPairs, dFieldAssignList)}));
// A macro owns its text and its parameters; each parameter owns only its value text.
const TypeDesc dMacroParmStruct QX_EARLY = record("MacroParmStruct", sizeof(QXMacroParmStruct), {TEXT(QXMacroParmStruct, value)});
const TypeDesc dMacroParmList QX_EARLY = list<QXMacroParmList>("MacroParmList", dMacroParmStruct);
const TypeDesc dActiveLinkMacroStruct QX_EARLY =
    record("ActiveLinkMacroStruct", sizeof(QXActiveLinkMacroStruct),
           {TEXT(QXActiveLinkMacroStruct, macroText), INL(QXActiveLinkMacroStruct, macroParms, dMacroParmList)});
// The field characteristics own the menu name text and an inline property list.
const TypeDesc dFieldCharacteristicsStruct QX_EARLY =
    record("FieldCharacteristicsStruct", sizeof(QXFieldCharacteristicsStruct),
           {TEXT(QXFieldCharacteristicsStruct, charMenu), INL(QXFieldCharacteristicsStruct, props, dPropList)});
// The dialog owns two pair lists, a qualifier, a message, a sort list and two texts. All are
// released before the record is zeroed.
const TypeDesc dOpenDialogStruct QX_EARLY =
    zeroed(record("OpenDialogStruct", sizeof(QXOpenDialogStruct),
                  {INL(QXOpenDialogStruct, inputValueFieldPairs, dFieldAssignList),
                   INL(QXOpenDialogStruct, outputValueFieldPairs, dFieldAssignList),
                   TEXT(QXOpenDialogStruct, targetLocation), INL(QXOpenDialogStruct, query, dQualifierStruct),
                   INL(QXOpenDialogStruct, msg, dMessageStruct), TEXT(QXOpenDialogStruct, reportString),
                   INL(QXOpenDialogStruct, sortOrderList, dSortList)}));

// Code 2 inlines a value and code 1 owns nothing. Other codes appear in neither list.
const UnionDesc uCOMValue QX_EARLY {UNION_OF(QXCOMValueStruct, valueType, u),
                          {{{2}, {INL(QXCOMValueStruct, u.value, dValueStruct)}}, {{1}, {}}},
                          nullptr};
// The IId text and the value arm are released first, then valueType is set to 0.
const TypeDesc dCOMValueStruct QX_EARLY = withAfterClear(
    record("COMValueStruct", sizeof(QXCOMValueStruct), {TEXT(QXCOMValueStruct, valueIId), tagged(uCOMValue)}),
    RESET_U32(QXCOMValueStruct, valueType, 0));
// A parameter owns its name text and an inline COM value.
const TypeDesc dCOMMethodParmStruct QX_EARLY =
    record("COMMethodParmStruct", sizeof(QXCOMMethodParmStruct),
           {TEXT(QXCOMMethodParmStruct, parmName), INL(QXCOMMethodParmStruct, parmValue, dCOMValueStruct)});
const TypeDesc dCOMMethodParmList QX_EARLY = list<QXCOMMethodParmList>("COMMethodParmList", dCOMMethodParmStruct);
// A method owns two texts, a COM value and its parameter list; methodType is then reset to 0.
const TypeDesc dCOMMethodStruct QX_EARLY =
    withAfterClear(record("COMMethodStruct", sizeof(QXCOMMethodStruct),
                          {TEXT(QXCOMMethodStruct, methodName), TEXT(QXCOMMethodStruct, methodIId),
                           INL(QXCOMMethodStruct, methodValue, dCOMValueStruct),
                           INL(QXCOMMethodStruct, parameterList, dCOMMethodParmList)}),
                   RESET_U32(QXCOMMethodStruct, methodType, 0));
const TypeDesc dCOMMethodList QX_EARLY = list<QXCOMMethodList>("COMMethodList", dCOMMethodStruct);
// An automation owns three texts and a method list. Releasing it goes down through methods,
// parameters and COM values to plain values.
const TypeDesc dAutomationStruct QX_EARLY =
    record("AutomationStruct", sizeof(QXAutomationStruct),
           {TEXT(QXAutomationStruct, autoServerName), TEXT(QXAutomationStruct, clsId), TEXT(QXAutomationStruct, action),
            INL(QXAutomationStruct, methodList, dCOMMethodList)});

// Each filter action kind owns one member, inline or text. Goto and exit-guide own nothing.
const UnionDesc uFilterAction QX_EARLY {
    UNION_OF(QXFilterActionStruct, action, u),
    {
        {{QX_FILTER_NOTIFY}, {INL(QXFilterActionStruct, u.notify, dNotifyAction)}},
        {{QX_FILTER_MESSAGE}, {INL(QXFilterActionStruct, u.message, dFilterStatusStruct)}},
        {{QX_FILTER_LOG}, {TEXT(QXFilterActionStruct, u.logFile)}},
        {{QX_FILTER_FIELDS}, {INL(QXFilterActionStruct, u.setFields, dSetFieldsActionStruct)}},
        {{QX_FILTER_PROCESS}, {TEXT(QXFilterActionStruct, u.process)}},
        {{QX_FILTER_FIELDP}, {INL(QXFilterActionStruct, u.pushFields, dPushFieldsActionStruct)}},
        {{QX_FILTER_SQL}, {INL(QXFilterActionStruct, u.sqlCommand, dSQLStruct)}},
        {{QX_FILTER_CALLGUIDE}, {INL(QXFilterActionStruct, u.callGuide, dCallGuideStruct)}},
        {{QX_FILTER_GOTOGUIDELABEL}, {TEXT(QXFilterActionStruct, u.gotoGuide.label)}},
        {{QX_FILTER_GOTO, QX_FILTER_EXITGUIDE}, {}},
    },
    nullptr};
// A filter action clears to code 0 with nothing owned, the tagged-record empty state.
const TypeDesc dFilterActionStruct QX_EARLY =
    taggedRecord("FilterActionStruct", sizeof(QXFilterActionStruct), uFilterAction);
const TypeDesc dFilterActionList QX_EARLY = list<QXFilterActionList>("FilterActionList", dFilterActionStruct);
// A list of action lists: both levels are walked when one is released.
const TypeDesc dFilterActionListList QX_EARLY = list<QXFilterActionListList>("FilterActionListList", dFilterActionList);

// Each active link action kind owns one member, inline or text. The four kinds in the last arm own
// nothing.
const UnionDesc uActiveLinkAction QX_EARLY {
    UNION_OF(QXActiveLinkActionStruct, action, u),
    {
        {{QX_ACTIVE_LINK_MACRO}, {INL(QXActiveLinkActionStruct, u.macro, dActiveLinkMacroStruct)}},
        {{QX_ACTIVE_LINK_FIELDS}, {INL(QXActiveLinkActionStruct, u.setFields, dSetFieldsActionStruct)}},
        {{QX_ACTIVE_LINK_PROCESS}, {TEXT(QXActiveLinkActionStruct, u.process)}},
        {{QX_ACTIVE_LINK_MESSAGE}, {INL(QXActiveLinkActionStruct, u.message, dMessageStruct)}},
        {{QX_ACTIVE_LINK_SET_CHAR},
         {INL(QXActiveLinkActionStruct, u.characteristics, dFieldCharacteristicsStruct)}},
        {{QX_ACTIVE_LINK_DDE}, {INL(QXActiveLinkActionStruct, u.dde, dDDEStruct)}},
        {{QX_ACTIVE_LINK_FIELDP}, {INL(QXActiveLinkActionStruct, u.pushFields, dPushFieldsActionStruct)}},
        {{QX_ACTIVE_LINK_SQL}, {INL(QXActiveLinkActionStruct, u.sqlCommand, dSQLStruct)}},
        {{QX_ACTIVE_LINK_AUTO}, {INL(QXActiveLinkActionStruct, u.automation, dAutomationStruct)}},
        {{QX_ACTIVE_LINK_OPENDLG}, {INL(QXActiveLinkActionStruct, u.openDlg, dOpenDialogStruct)}},
        {{QX_ACTIVE_LINK_CALLGUIDE}, {INL(QXActiveLinkActionStruct, u.callGuide, dCallGuideStruct)}},
        {{QX_ACTIVE_LINK_GOTOGUIDELABEL}, {TEXT(QXActiveLinkActionStruct, u.gotoGuide.label)}},
        {{QX_ACTIVE_LINK_WAIT}, {TEXT(QXActiveLinkActionStruct, u.waitAction.continueButtonTitle)}},
        {{QX_ACTIVE_LINK_COMMITCHANGES, QX_ACTIVE_LINK_CLOSEWND, QX_ACTIVE_LINK_EXITGUIDE,
          QX_ACTIVE_LINK_GOTOACTION},
         {}},
    },
    nullptr};
// Cleared the same way as filter actions: code 0 with nothing owned.
const TypeDesc dActiveLinkActionStruct QX_EARLY =
    taggedRecord("ActiveLinkActionStruct", sizeof(QXActiveLinkActionStruct), uActiveLinkAction);
// Lists of active link actions, and lists of those lists, have no capacity step.
const TypeDesc dActiveLinkActionList QX_EARLY = list<QXActiveLinkActionList>("ActiveLinkActionList", dActiveLinkActionStruct);
const TypeDesc dActiveLinkActionListList QX_EARLY =
    list<QXActiveLinkActionListList>("ActiveLinkActionListList", dActiveLinkActionList);

// ---- Fields, forms and views -----------------------------------------------

const TypeDesc dCharLimits QX_EARLY = record("CharLimits", sizeof(QXCharLimits), {TEXT(QXCharLimits, pattern)});
// An enum query owns only its qualifier, which is released through the qualifier hooks.
const TypeDesc dEnumQuery QX_EARLY = record("EnumQuery", sizeof(QXEnumQuery), {INL(QXEnumQuery, qualifier, dQualifierStruct)});
// Regular and custom styles own a list; the query style owns an inline query.
const UnionDesc uEnumLimits QX_EARLY {UNION_OF(QXEnumLimits, listStyle, u),
                            {
                                {{QX_ENUM_STYLE_REGULAR}, {INL(QXEnumLimits, u.enumRegularLimits, dNameList)}},
                                {{QX_ENUM_STYLE_CUSTOM}, {INL(QXEnumLimits, u.enumCustomLimits, dEnumItemList)}},
                                {{QX_ENUM_STYLE_QUERY}, {INL(QXEnumLimits, u.enumQueryLimits, dEnumQuery)}},
                            },
                            nullptr};
// Enum limits have no reset after clearing: only the arm's member is released.
const TypeDesc dEnumLimits QX_EARLY = record("EnumLimits", sizeof(QXEnumLimits), {tagged(uEnumLimits)});
// Both range bounds are text.
const TypeDesc dDecimalLimits QX_EARLY =
    record("DecimalLimits", sizeof(QXDecimalLimits), {TEXT(QXDecimalLimits, lowRange), TEXT(QXDecimalLimits, highRange)});
// Currency limits are zeroed after their two texts and two detail lists are released.
const TypeDesc dCurrencyLimits QX_EARLY =
    zeroed(record("CurrencyLimits", sizeof(QXCurrencyLimits),
                  {TEXT(QXCurrencyLimits, lowRange), TEXT(QXCurrencyLimits, highRange),
                   INL(QXCurrencyLimits, functionalCurrencies, dCurrencyDetailList),
                   INL(QXCurrencyLimits, allowableCurrencies, dCurrencyDetailList)}));
// Table limits own only a qualifier.
const TypeDesc dTableLimits QX_EARLY =
    record("TableLimits", sizeof(QXTableLimits), {INL(QXTableLimits, qualifier, dQualifierStruct)});

// Enum and bitmask limits share dEnumLimits. The last arm lists codes with no limit data.
const UnionDesc uFieldLimit QX_EARLY {UNION_OF(QXFieldLimitStruct, dataType, u),
                            {
                                {{QX_DATA_TYPE_CHAR}, {INL(QXFieldLimitStruct, u.charLimit, dCharLimits)}},
                                {{QX_DATA_TYPE_ENUM}, {INL(QXFieldLimitStruct, u.enumLimit, dEnumLimits)}},
                                {{QX_DATA_TYPE_BITMASK}, {INL(QXFieldLimitStruct, u.bitmaskLimit, dEnumLimits)}},
                                {{QX_DATA_TYPE_DECIMAL}, {INL(QXFieldLimitStruct, u.decimalLimit, dDecimalLimits)}},
                                {{QX_DATA_TYPE_CURRENCY}, {INL(QXFieldLimitStruct, u.currencyLimit, dCurrencyLimits)}},
                                {{QX_DATA_TYPE_TABLE}, {INL(QXFieldLimitStruct, u.tableLimit, dTableLimits)}},
                                {{0, 2, 3, 5, 11, 13, 34, 42, 43}, {}},
                            },
                            nullptr};
// A cleared field limit goes back to code 0 with nothing owned.
const TypeDesc dFieldLimitStruct QX_EARLY =
    taggedRecord("FieldLimitStruct", sizeof(QXFieldLimitStruct), uFieldLimit);
const TypeDesc dFieldLimitList QX_EARLY = list<QXFieldLimitList>("FieldLimitList", dFieldLimitStruct);

// A display instance owns its properties.
const TypeDesc dDisplayInstanceStruct QX_EARLY =
    record("DisplayInstanceStruct", sizeof(QXDisplayInstanceStruct),
           {INL(QXDisplayInstanceStruct, properties, dPropList)});
// The {count, items} part of a display instance list.
const TypeDesc dDisplayInstanceArray QX_EARLY = [] {
  // The description has the size of ListView, not of a C type. It covers only the count and items
  // members inside a display instance list.
  TypeDesc t{"DisplayInstanceArray", sizeof(ListView), Shape::List, {}};
  t.item = &dDisplayInstanceStruct;
  t.itemSize = sizeof(QXDisplayInstanceStruct);
  return t;
}();
// Two inline rows: common properties, and the instances read as a list starting at the offset of
// count.
const TypeDesc dDisplayInstanceList QX_EARLY =
    record("DisplayInstanceList", sizeof(QXDisplayInstanceList),
           {INL(QXDisplayInstanceList, commonProperties, dPropList), INL(QXDisplayInstanceList, count, dDisplayInstanceArray)});
// Lists of display instance lists have no capacity step.
const TypeDesc dDisplayInstanceListList QX_EARLY =
    list<QXDisplayInstanceListList>("DisplayInstanceListList", dDisplayInstanceList);

// A field's info owns a default value, permissions, limits, display instances and two texts. The
// limit and display rows each walk deeper structures.
const TypeDesc dFieldInfoStruct QX_EARLY =
    record("FieldInfoStruct", sizeof(QXFieldInfoStruct),
           {INL(QXFieldInfoStruct, defaultValue, dValueStruct), INL(QXFieldInfoStruct, permissionList, dPermissionList),
            INL(QXFieldInfoStruct, limits, dFieldLimitStruct),
            INL(QXFieldInfoStruct, displayInstanceList, dDisplayInstanceList), TEXT(QXFieldInfoStruct, helpText),
            TEXT(QXFieldInfoStruct, changeHistory)});
// Field info lists inline whole field info records.
const TypeDesc dFieldInfoList QX_EARLY = list<QXFieldInfoList>("FieldInfoList", dFieldInfoStruct);

// A view's info owns its properties and two texts.
const TypeDesc dVuiInfoStruct QX_EARLY =
    record("VuiInfoStruct", sizeof(QXVuiInfoStruct),
           {INL(QXVuiInfoStruct, properties, dPropList), TEXT(QXVuiInfoStruct, helpText),
            TEXT(QXVuiInfoStruct, changeHistory)});
const TypeDesc dVuiInfoList QX_EARLY = list<QXVuiInfoList>("VuiInfoList", dVuiInfoStruct);

// Only a join owns anything, its join qualifier. The other schema kinds own nothing.
const UnionDesc uCompoundSchema QX_EARLY {UNION_OF(QXCompoundSchema, schemaType, u),
                                {
                                    {{QX_SCHEMA_JOIN}, {INL(QXCompoundSchema, u.join.joinQualifier, dQualifierStruct)}},
                                    {{QX_SCHEMA_NONE, QX_SCHEMA_REGULAR, QX_SCHEMA_VIEW, QX_SCHEMA_DIALOG,
                                      QX_SCHEMA_VENDOR},
                                     {}},
                                },
                                nullptr};
// A cleared compound schema goes back to code 0 with nothing owned.
const TypeDesc dCompoundSchema QX_EARLY =
    taggedRecord("CompoundSchema", sizeof(QXCompoundSchema), uCompoundSchema);
const TypeDesc dCompoundSchemaList QX_EARLY = list<QXCompoundSchemaList>("CompoundSchemaList", dCompoundSchema);

// Each mapping owns an id list and is then zeroed, as is each inheritance record that holds the
// mappings.
const TypeDesc dDataMappingInfoStruct QX_EARLY =
    zeroed(record("DataMappingInfoStruct", sizeof(QXDataMappingInfoStruct),
                  {INL(QXDataMappingInfoStruct, fieldIds, dInternalIdList)}));
const TypeDesc dDataMappingInfoList QX_EARLY = list<QXDataMappingInfoList>("DataMappingInfoList", dDataMappingInfoStruct);
const TypeDesc dSchemaInheritanceStruct QX_EARLY =
    zeroed(record("SchemaInheritanceStruct", sizeof(QXSchemaInheritanceStruct),
                  {INL(QXSchemaInheritanceStruct, dataMappings, dDataMappingInfoList)}));
// Inheritance lists and lists of those lists both inline their items.
const TypeDesc dSchemaInheritanceList QX_EARLY =
    list<QXSchemaInheritanceList>("SchemaInheritanceList", dSchemaInheritanceStruct);
const TypeDesc dSchemaInheritanceListList QX_EARLY =
    list<QXSchemaInheritanceListList>("SchemaInheritanceListList", dSchemaInheritanceList);

// Written out in full rather than with UNION_OF, but it gives the same three arguments. The
// archiveArm selector, not the lists, picks the arm.
const UnionDesc uArchiveDest QX_EARLY {OFF(QXArchiveInfoStruct, archiveType), uint32_t(OFF(QXArchiveInfoStruct, archiveDest)),
                             uint32_t(sizeof(QXArchiveInfoStruct::archiveDest)),
                             {
                                 {{4u, 8u, 12u}, {TEXT(QXArchiveInfoStruct, archiveDest.dirPath)}},
                                 {{0u, QX_ARCHIVE_FORM, QX_ARCHIVE_FORM | 4u, QX_ARCHIVE_FORM | 8u, 2u}, {}},
                             },
                             archiveArm};
// The record owns the directory arm's text and a qualifier, and is zeroed after both are released.
const TypeDesc dArchiveInfoStruct QX_EARLY =
    zeroed(record("ArchiveInfoStruct", sizeof(QXArchiveInfoStruct),
                  {tagged(uArchiveDest), INL(QXArchiveInfoStruct, query, dQualifierStruct)}));
const TypeDesc dArchiveInfoList QX_EARLY = list<QXArchiveInfoList>("ArchiveInfoList", dArchiveInfoStruct);
// An audit record owns only its qualifier and is zeroed after clearing.
const TypeDesc dAuditInfoStruct QX_EARLY =
    zeroed(record("AuditInfoStruct", sizeof(QXAuditInfoStruct), {INL(QXAuditInfoStruct, query, dQualifierStruct)}));
const TypeDesc dAuditInfoList QX_EARLY = list<QXAuditInfoList>("AuditInfoList", dAuditInfoStruct);

// ---- Character menus, containers and references ----------------------------

const UnionDesc uMenuItem QX_EARLY {UNION_OF(QXCharMenuItemStruct, itemType, u),
                          {
                              {{QX_MENU_TYPE_VALUE}, {TEXT(QXCharMenuItemStruct, u.value)}},
                              {{QX_MENU_TYPE_MENU}, {PTR(QXCharMenuItemStruct, u.subMenu, dCharMenuStruct)}},
                              {{QX_MENU_TYPE_NONE}, {}},
                          },
                          nullptr};
// Releasing uses the arms: a value item owns text, and a sub-menu item owns a pointer to a menu.
// Copying goes through copyMenuItem, which copies item types above QX_MENU_TYPE_MENU flat with the
// union zeroed.
const TypeDesc dCharMenuItemStruct QX_EARLY = [] {
  // A menu item ends all zero after clearing.
  TypeDesc t = zeroed(record("CharMenuItemStruct", sizeof(QXCharMenuItemStruct), {tagged(uMenuItem)}));
  t.copyHook = copyMenuItem;
  return t;
}();
// A list menu inlines its items, and each item may point to a further menu.
const TypeDesc dCharMenuList QX_EARLY = list<QXCharMenuList>("CharMenuList", dCharMenuItemStruct);
// The query, file and SQL menus each own one member: a qualifier or a text.
const TypeDesc dCharMenuQueryStruct QX_EARLY =
    record("CharMenuQueryStruct", sizeof(QXCharMenuQueryStruct), {INL(QXCharMenuQueryStruct, qualifier, dQualifierStruct)});
const TypeDesc dCharMenuFileStruct QX_EARLY =
    record("CharMenuFileStruct", sizeof(QXCharMenuFileStruct), {TEXT(QXCharMenuFileStruct, filename)});
const TypeDesc dCharMenuSQLStruct QX_EARLY =
    record("CharMenuSQLStruct", sizeof(QXCharMenuSQLStruct), {TEXT(QXCharMenuSQLStruct, sqlCommand)});
// A server-side menu owns two texts, two field value lists and a qualifier list.
const TypeDesc dCharMenuSSStruct QX_EARLY =
    record("CharMenuSSStruct", sizeof(QXCharMenuSSStruct),
           {TEXT(QXCharMenuSSStruct, serverName), TEXT(QXCharMenuSSStruct, schemaName),
            INL(QXCharMenuSSStruct, keywordList, dFieldValueList), INL(QXCharMenuSSStruct, parameterList, dFieldValueList),
            INL(QXCharMenuSSStruct, qualifierList, dQualifierList)});
// Five menu kinds own one inline member each. None and data dictionary own nothing.
const UnionDesc uMenu QX_EARLY {UNION_OF(QXCharMenuStruct, menuType, u),
                      {
                          {{QX_CHAR_MENU_LIST}, {INL(QXCharMenuStruct, u.listMenu, dCharMenuList)}},
                          {{QX_CHAR_MENU_QUERY}, {INL(QXCharMenuStruct, u.queryMenu, dCharMenuQueryStruct)}},
                          {{QX_CHAR_MENU_FILE}, {INL(QXCharMenuStruct, u.fileMenu, dCharMenuFileStruct)}},
                          {{QX_CHAR_MENU_SQL}, {INL(QXCharMenuStruct, u.sqlMenu, dCharMenuSQLStruct)}},
                          {{QX_CHAR_MENU_SS}, {INL(QXCharMenuStruct, u.serverSideMenu, dCharMenuSSStruct)}},
                          {{QX_CHAR_MENU_NONE, QX_CHAR_MENU_DATA_DICTIONARY}, {}},
                      },
                      nullptr};
// Copying goes through copyMenu, which empties the destination for a menu type above the data
// dictionary type. Valid menus are copied by rows.
const TypeDesc dCharMenuStruct QX_EARLY = [] {
  TypeDesc t = taggedRecord("CharMenuStruct", sizeof(QXCharMenuStruct), uMenu);
  t.copyHook = copyMenu;
  return t;
}();
// Lists of menus inline whole menu records.
const TypeDesc dCharMenuStructList QX_EARLY = list<QXCharMenuStructList>("CharMenuStructList", dCharMenuStruct);

// A container's info owns its owner object list.
const TypeDesc dContainerInfo QX_EARLY =
    record("ContainerInfo", sizeof(QXContainerInfo), {INL(QXContainerInfo, ownerObjList, dContainerOwnerObjList)});
const TypeDesc dContainerInfoList QX_EARLY = list<QXContainerInfoList>("ContainerInfoList", dContainerInfo);

// The code and storage sit inside the nested reference member. Code 1 owns a group list and a
// value; code 0 owns nothing.
const UnionDesc uReference QX_EARLY {UNION_OF(QXReferenceStruct, reference.dataType, reference.u),
                           {
                               {{1},
                                {INL(QXReferenceStruct, reference.u.externalReference.groupList, dInternalIdList),
                                 INL(QXReferenceStruct, reference.u.externalReference.value, dValueStruct)}},
                               {{0}, {}},
                           },
                           nullptr};
// A reference owns a label and a description, besides its union arm, and is zeroed after clearing.
const TypeDesc dReferenceStruct QX_EARLY =
    zeroed(record("ReferenceStruct", sizeof(QXReferenceStruct),
                  {TEXT(QXReferenceStruct, label), TEXT(QXReferenceStruct, description), tagged(uReference)}));
const TypeDesc dReferenceList QX_EARLY = list<QXReferenceList>("ReferenceList", dReferenceStruct);
const TypeDesc dReferenceListList QX_EARLY = list<QXReferenceListList>("ReferenceListList", dReferenceList);

// Only code 1 is listed; it points to a form name list.
const UnionDesc uWorkflowConnect QX_EARLY {UNION_OF(QXWorkflowConnectStruct, type, u),
                                 {{{1}, {PTR(QXWorkflowConnectStruct, u.formList, dNameList)}}},
                                 nullptr};
// A cleared workflow connection goes back to code 0 with nothing owned.
const TypeDesc dWorkflowConnectStruct QX_EARLY =
    taggedRecord("WorkflowConnectStruct", sizeof(QXWorkflowConnectStruct), uWorkflowConnect);
const TypeDesc dWorkflowConnectList QX_EARLY = list<QXWorkflowConnectList>("WorkflowConnectList", dWorkflowConnectStruct);

// The file data is a byte block whose length is read from fileSize.
const TypeDesc dSupportFileInfoStruct QX_EARLY =
    record("SupportFileInfoStruct", sizeof(QXSupportFileInfoStruct),
           {bytes(OFF(QXSupportFileInfoStruct, fileData), OFF(QXSupportFileInfoStruct, fileSize), false)});
const TypeDesc dSupportFileInfoList QX_EARLY = list<QXSupportFileInfoList>("SupportFileInfoList", dSupportFileInfoStruct);

// An object's sub-objects are a list of the same records, so releasing recurses as deep as the
// object tree.
const TypeDesc dObjectInfoStruct QX_EARLY =
    record("ObjectInfoStruct", sizeof(QXObjectInfoStruct), {INL(QXObjectInfoStruct, subObjects, dObjectInfoList)});
// Object info lists use a capacity step of 10.
const TypeDesc dObjectInfoList QX_EARLY = list<QXObjectInfoList>("ObjectInfoList", dObjectInfoStruct, 10);

// ---- Entries, users, groups and the server ---------------------------------

const TypeDesc dEntryListStruct QX_EARLY =
    record("EntryListStruct", sizeof(QXEntryListStruct),
           {INL(QXEntryListStruct, entryId, dEntryIdList), TEXT(QXEntryListStruct, shortDescription)});
// Each entry owns its id list and its short description text.
const TypeDesc dEntryListList QX_EARLY = list<QXEntryListList>("EntryListList", dEntryListStruct);
// An entry block is a byte block whose length is read from blockSize.
const TypeDesc dEntryBlockStruct QX_EARLY =
    record("EntryBlockStruct", sizeof(QXEntryBlockStruct),
           {bytes(OFF(QXEntryBlockStruct, block), OFF(QXEntryBlockStruct, blockSize), false)});
const TypeDesc dEntryBlockList QX_EARLY = list<QXEntryBlockList>("EntryBlockList", dEntryBlockStruct);

// Call types 1 and 4 own a status list inside the entry id return. Types 5 and 6 own a text and a
// status list. Types 2, 3 and 7 own a status list directly, and 0 owns nothing.
const UnionDesc uBulk QX_EARLY {UNION_OF(QXBulkEntryReturn, callType, u),
                      {
                          {{1, 4}, {INL(QXBulkEntryReturn, u.entryIdReturn.callStatus, dStatusList)}},
                          {{5, 6},
                           {TEXT(QXBulkEntryReturn, u.textReturn.text),
                            INL(QXBulkEntryReturn, u.textReturn.callStatus, dStatusList)}},
                          {{2, 3, 7}, {INL(QXBulkEntryReturn, u.callStatus, dStatusList)}},
                          {{0}, {}},
                      },
                      nullptr};
// A bulk return is zeroed after its arm is released.
const TypeDesc dBulkEntryReturn QX_EARLY = zeroed(record("BulkEntryReturn", sizeof(QXBulkEntryReturn), {tagged(uBulk)}));
const TypeDesc dBulkEntryReturnList QX_EARLY = list<QXBulkEntryReturnList>("BulkEntryReturnList", dBulkEntryReturn);

// A user's info owns only the email address text.
const TypeDesc dUserInfoStruct QX_EARLY =
    record("UserInfoStruct", sizeof(QXUserInfoStruct), {TEXT(QXUserInfoStruct, emailAddress)});
const TypeDesc dUserInfoList QX_EARLY = list<QXUserInfoList>("UserInfoList", dUserInfoStruct);
// A group's info owns its name list.
const TypeDesc dGroupInfoStruct QX_EARLY =
    record("GroupInfoStruct", sizeof(QXGroupInfoStruct), {INL(QXGroupInfoStruct, groupName, dAccessNameList)});
const TypeDesc dGroupInfoList QX_EARLY = list<QXGroupInfoList>("GroupInfoList", dGroupInfoStruct);
// Uses the same inline value row as a field value; the layout assert at file scope keeps the two
// types in step.
const TypeDesc dServerInfoStruct QX_EARLY =
    record("ServerInfoStruct", sizeof(QXServerInfoStruct), {INL(QXServerInfoStruct, value, dValueStruct)});
const TypeDesc dServerInfoList QX_EARLY = list<QXServerInfoList>("ServerInfoList", dServerInfoStruct);

// The stopword type owns a value list, and the listed types own a single value. Types in neither
// list own nothing.
const UnionDesc uFullText QX_EARLY {UNION_OF(QXFullTextInfoStruct, infoType, u),
                          {
                              {{QX_FULLTEXT_STOPWORD}, {INL(QXFullTextInfoStruct, u.valueList, dValueList)}},
                              {{1, 3, 4, 5, 6}, {INL(QXFullTextInfoStruct, u.value, dValueStruct)}},
                          },
                          nullptr};
// Full text info has no reset after clearing.
const TypeDesc dFullTextInfoStruct QX_EARLY = record("FullTextInfoStruct", sizeof(QXFullTextInfoStruct), {tagged(uFullText)});
const TypeDesc dFullTextInfoList QX_EARLY = list<QXFullTextInfoList>("FullTextInfoList", dFullTextInfoStruct);
// A signal owns only its argument text; the signal list inlines these records.
const TypeDesc dSignalStruct QX_EARLY = record("SignalStruct", sizeof(QXSignalStruct), {TEXT(QXSignalStruct, signalArgument)});
const TypeDesc dSignalList QX_EARLY = list<QXSignalList>("SignalList", dSignalStruct);

}  // namespace qx::rec
