// What each record of the API owns: one description per record type. The
// release and copy routines of every type are built from these rows.
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "qx/qxrecords.h"
#include "records/record_desc.h"
#include "records/record_special.h"

namespace qx::rec {
namespace {

Field text(size_t offset) { return Field{FieldKind::Text, uint32_t(offset), nullptr, 0, false, nullptr}; }
Field bytes(size_t offset, size_t lengthOffset, bool releaseOnlyWithLength) {
  return Field{FieldKind::Bytes, uint32_t(offset), nullptr, uint32_t(lengthOffset), releaseOnlyWithLength,
               nullptr};
}
Field ptr(size_t offset, const TypeDesc &type) {
  return Field{FieldKind::Ptr, uint32_t(offset), &type, 0, false, nullptr};
}
Field inl(size_t offset, const TypeDesc &type) {
  return Field{FieldKind::Inline, uint32_t(offset), &type, 0, false, nullptr};
}
Field tagged(const UnionDesc &u) { return Field{FieldKind::Union, 0, nullptr, 0, false, &u}; }

TypeDesc record(const char *name, size_t size, std::initializer_list<Field> fields) {
  return TypeDesc{name, size, Shape::Record, fields};
}

// A tagged record whose empty state is kind code 0 with nothing owned.
TypeDesc taggedRecord(const char *name, size_t size, const UnionDesc &u) {
  TypeDesc t = record(name, size, {tagged(u)});
  t.resetCode = &u;
  return t;
}

// A record whose empty state is all zero.
TypeDesc zeroed(TypeDesc t) {
  t.zeroWhenCleared = true;
  return t;
}

TypeDesc withAfterClear(TypeDesc t, void (*after)(void *)) {
  t.afterClear = after;
  return t;
}

template <class L>
TypeDesc list(const char *name, const TypeDesc &item, uint32_t capacityStep = 0) {
  TypeDesc t{name, sizeof(L), Shape::List, {}};
  t.item = &item;
  t.itemSize = sizeof(*std::declval<L>().items);
  t.capacityStep = capacityStep;
  static_assert(offsetof(L, count) == offsetof(ListView, count), "list layout");
  static_assert(offsetof(L, items) == offsetof(ListView, items), "list layout");
  return t;
}

#define OFF(T, m) offsetof(T, m)
#define TEXT(T, m) text(OFF(T, m))
#define PTR(T, m, D) ptr(OFF(T, m), D)
#define INL(T, m, D) inl(OFF(T, m), D)
#define UNION_OF(T, code, storage) OFF(T, code), uint32_t(OFF(T, storage)), uint32_t(sizeof(T::storage))
#define CONDITIONS_OF(T, code) OFF(T, code), 0u, 0u

// Resets one uint32 member after the owned members are released.
#define RESET_U32(T, m, v) [](void *r) { static_cast<T *>(r)->m = (v); }

static_assert(offsetof(QXSQLStruct, server) == offsetof(QXAssignSQLStruct, server), "shared SQL layout");
static_assert(offsetof(QXSQLStruct, command) == offsetof(QXAssignSQLStruct, sqlCommand), "shared SQL layout");
static_assert(sizeof(QXServerInfoStruct) == sizeof(QXFieldValueStruct) &&
                  offsetof(QXServerInfoStruct, value) == offsetof(QXFieldValueStruct, value),
              "server information has the layout of a field value");
static_assert(offsetof(QXDisplayInstanceList, items) == offsetof(QXDisplayInstanceList, count) + 8,
              "the instances of a display instance list are laid out as a list");

// Arithmetic: the left operand does not exist for negate (6); every other
// operation code, known or not, has both.
int arithmeticArm(uint32_t operation) { return operation == QX_ARITH_OP_NEGATE ? 1 : 0; }
// Archive destination: bit 0 holds a form name inline, which wins over bits 2 and 3.
int archiveArm(uint32_t archiveType) {
  return (archiveType & QX_ARCHIVE_FORM) == 0 && (archiveType & QX_ARCHIVE_DIRECTORY) != 0 ? 0 : -1;
}

// Arithmetic records (over operands or over assignments): both operands,
// except for negate, which has only the right one; its copy leaves the left
// one zero.
template <class T>
UnionDesc arithmeticOperands(const TypeDesc &operand) {
  return UnionDesc{CONDITIONS_OF(T, operation),
                   {
                       {{QX_ARITH_OP_ADD, QX_ARITH_OP_SUBTRACT, QX_ARITH_OP_MULTIPLY, QX_ARITH_OP_DIVIDE,
                         QX_ARITH_OP_MODULO},
                        {INL(T, operandLeft, operand), INL(T, operandRight, operand)}},
                       {{QX_ARITH_OP_NEGATE}, {INL(T, operandRight, operand)}},
                   },
                   arithmeticArm};
}

template <class T>
TypeDesc arithmetic(const char *name, const UnionDesc &operands) {
  TypeDesc t = record(name, sizeof(T), {tagged(operands)});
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

const TypeDesc dTextItem = record("TextItem", sizeof(char *), {text(0)});

// ---- Flat lists ------------------------------------------------------------

const TypeDesc dNameList = list<QXNameList>("NameList", dFlat, 10);
const TypeDesc dAccessNameList = list<QXAccessNameList>("AccessNameList", dFlat);
const TypeDesc dServerNameList = list<QXServerNameList>("ServerNameList", dFlat);
const TypeDesc dEntryIdList = list<QXEntryIdList>("EntryIdList", dFlat);
const TypeDesc dInternalIdList = list<QXInternalIdList>("InternalIdList", dFlat, 100);
const TypeDesc dUnsignedIntList = list<QXUnsignedIntList>("UnsignedIntList", dFlat);
const TypeDesc dBooleanList = list<QXBooleanList>("BooleanList", dFlat);
const TypeDesc dTimestampList = list<QXTimestampList>("TimestampList", dFlat);
const TypeDesc dCoordList = list<QXCoordList>("CoordList", dFlat);
const TypeDesc dSortList = list<QXSortList>("SortList", dFlat);
const TypeDesc dPermissionList = list<QXPermissionList>("PermissionList", dFlat);
const TypeDesc dEntryListFieldList = list<QXEntryListFieldList>("EntryListFieldList", dFlat);
const TypeDesc dIndexList = list<QXIndexList>("IndexList", dFlat);
const TypeDesc dStatusHistoryList = list<QXStatusHistoryList>("StatusHistoryList", dFlat);
const TypeDesc dContainerTypeList = list<QXContainerTypeList>("ContainerTypeList", dFlat);
const TypeDesc dContainerOwnerObjList = list<QXContainerOwnerObjList>("ContainerOwnerObjList", dFlat);
const TypeDesc dFieldMappingList = list<QXFieldMappingList>("FieldMappingList", dFlat);
const TypeDesc dRoleInfoList = list<QXRoleInfoList>("RoleInfoList", dFlat);
const TypeDesc dEnumItemList = list<QXEnumItemList>("EnumItemList", dFlat);
const TypeDesc dServerInfoRequestList = list<QXServerInfoRequestList>("ServerInfoRequestList", dFlat);
const TypeDesc dFullTextInfoRequestList = list<QXFullTextInfoRequestList>("FullTextInfoRequestList", dFlat);
const TypeDesc dLocalizedRequestList = list<QXLocalizedRequestList>("LocalizedRequestList", dFlat);
const TypeDesc dLocaleList = list<QXLocaleList>("LocaleList", dFlat);
const TypeDesc dDisplayList = list<QXDisplayList>("DisplayList", dFlat);
const TypeDesc dStructItemStruct =
    record("StructItemStruct", sizeof(QXStructItemStruct), {INL(QXStructItemStruct, selectedElements, dNameList)});
const TypeDesc dStructItemList = list<QXStructItemList>("StructItemList", dStructItemStruct, 10);
const TypeDesc dCurrencyDetailList = list<QXCurrencyDetailList>("CurrencyDetailList", dFlat);
const TypeDesc dReferenceTypeList = list<QXReferenceTypeList>("ReferenceTypeList", dFlat);

const TypeDesc dBooleanListList = list<QXBooleanListList>("BooleanListList", dBooleanList);
const TypeDesc dEntryIdListList = list<QXEntryIdListList>("EntryIdListList", dEntryIdList);
const TypeDesc dInternalIdListList = list<QXInternalIdListList>("InternalIdListList", dInternalIdList);
const TypeDesc dEntryListFieldListList =
    list<QXEntryListFieldListList>("EntryListFieldListList", dEntryListFieldList);
const TypeDesc dIndexListList = list<QXIndexListList>("IndexListList", dIndexList);
const TypeDesc dSortListList = list<QXSortListList>("SortListList", dSortList);
const TypeDesc dPermissionListList = list<QXPermissionListList>("PermissionListList", dPermissionList);
const TypeDesc dContainerOwnerObjListList =
    list<QXContainerOwnerObjListList>("ContainerOwnerObjListList", dContainerOwnerObjList);

// ---- Values ----------------------------------------------------------------

const UnionDesc uValue{UNION_OF(QXValueStruct, dataType, value),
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
                       nullptr};
const TypeDesc dValueStruct = zeroed(record("ValueStruct", sizeof(QXValueStruct), {tagged(uValue)}));
const TypeDesc dValueList = list<QXValueList>("ValueList", dValueStruct);
const TypeDesc dValueListList = list<QXValueListList>("ValueListList", dValueList);

const TypeDesc dByteList = record("ByteList", sizeof(QXByteList), {bytes(OFF(QXByteList, bytes), OFF(QXByteList, count), true)});

const UnionDesc uLoc{UNION_OF(QXLocStruct, locationType, u),
                     {
                         {{QX_LOC_FILENAME}, {TEXT(QXLocStruct, u.fileName)}},
                         {{QX_LOC_BUFFER},
                          {bytes(OFF(QXLocStruct, u.buf.buffer), OFF(QXLocStruct, u.buf.bufferSize), false)}},
                         {{QX_LOC_NONE}, {}},
                     },
                     nullptr};
const TypeDesc dLocStruct = [] {
  TypeDesc t = taggedRecord("LocStruct", sizeof(QXLocStruct), uLoc);
  t.copyHook = copyAttachmentLocation;
  return t;
}();
const TypeDesc dAttachStruct = zeroed(
    record("AttachStruct", sizeof(QXAttachStruct),
           {TEXT(QXAttachStruct, name), INL(QXAttachStruct, location, dLocStruct)}));
const TypeDesc dBufStruct =
    record("BufStruct", sizeof(QXBufStruct), {bytes(OFF(QXBufStruct, buffer), OFF(QXBufStruct, bufferSize), false)});

const TypeDesc dFuncCurrencyStruct =
    record("FuncCurrencyStruct", sizeof(QXFuncCurrencyStruct), {TEXT(QXFuncCurrencyStruct, value)});
const TypeDesc dFuncCurrencyList = list<QXFuncCurrencyList>("FuncCurrencyList", dFuncCurrencyStruct);
const TypeDesc dCurrencyStruct =
    record("CurrencyStruct", sizeof(QXCurrencyStruct),
           {TEXT(QXCurrencyStruct, value), INL(QXCurrencyStruct, functionalCurrencies, dFuncCurrencyList)});

const TypeDesc dFieldValueStruct =
    record("FieldValueStruct", sizeof(QXFieldValueStruct), {INL(QXFieldValueStruct, value, dValueStruct)});
const TypeDesc dFieldValueList = list<QXFieldValueList>("FieldValueList", dFieldValueStruct);
const TypeDesc dFieldValueListList = list<QXFieldValueListList>("FieldValueListList", dFieldValueList);

const TypeDesc dPropStruct = withAfterClear(
    record("PropStruct", sizeof(QXPropStruct), {INL(QXPropStruct, value, dValueStruct)}),
    RESET_U32(QXPropStruct, propertyTag, 0));
const TypeDesc dPropList = list<QXPropList>("PropList", dPropStruct);
const TypeDesc dPropListList = list<QXPropListList>("PropListList", dPropList);

const TypeDesc dTextStringList = list<QXTextStringList>("TextStringList", dTextItem);
const TypeDesc dDiaryStruct = record("DiaryStruct", sizeof(QXDiaryStruct), {TEXT(QXDiaryStruct, text)});
const TypeDesc dDiaryList = list<QXDiaryList>("DiaryList", dDiaryStruct);

const TypeDesc dEntryListFieldValueStruct =
    record("EntryListFieldValueStruct", sizeof(QXEntryListFieldValueStruct),
           {INL(QXEntryListFieldValueStruct, entryId, dEntryIdList),
            PTR(QXEntryListFieldValueStruct, entryValues, dFieldValueList)});
const TypeDesc dEntryListFieldValueList =
    list<QXEntryListFieldValueList>("EntryListFieldValueList", dEntryListFieldValueStruct);

const TypeDesc dStatisticsResultStruct =
    record("StatisticsResultStruct", sizeof(QXStatisticsResultStruct),
           {INL(QXStatisticsResultStruct, groupValues, dValueList),
            INL(QXStatisticsResultStruct, result, dValueStruct)});
const TypeDesc dStatisticsResultList = list<QXStatisticsResultList>("StatisticsResultList", dStatisticsResultStruct);

const TypeDesc dStatusStruct = [] {
  TypeDesc t = record("StatusStruct", sizeof(QXStatusStruct),
                      {TEXT(QXStatusStruct, messageText), TEXT(QXStatusStruct, appendedText)});
  t.copyHook = copyStatusEntry;
  return t;
}();
const TypeDesc dStatusList = [] {
  static_assert(offsetof(QXStatusList, numItems) == offsetof(ListView, count), "list layout");
  static_assert(offsetof(QXStatusList, statusList) == offsetof(ListView, items), "list layout");
  TypeDesc t{"StatusList", sizeof(QXStatusList), Shape::List, {}};
  t.item = &dStatusStruct;
  t.itemSize = sizeof(QXStatusStruct);
  return t;
}();

// ---- Qualifiers, operands, arithmetic and assignments ----------------------

const TypeDesc dCurrencyPart = record("CurrencyPart", sizeof(QXCurrencyPart), {});

const UnionDesc uOperand{UNION_OF(QXFieldValueOrArithStruct, tag, u),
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
const TypeDesc dFieldValueOrArithStruct =
    record("FieldValueOrArithStruct", sizeof(QXFieldValueOrArithStruct), {tagged(uOperand)});

const TypeDesc dRelOpStruct = record("RelOpStruct", sizeof(QXRelOpStruct),
                                     {INL(QXRelOpStruct, operandLeft, dFieldValueOrArithStruct),
                                      INL(QXRelOpStruct, operandRight, dFieldValueOrArithStruct)});

const TypeDesc dQualifierStruct = [] {
  TypeDesc t = record("QualifierStruct", sizeof(QXQualifierStruct), {});
  t.clearHook = clearQualifierTree;
  t.copyHook = copyQualifierTree;
  return t;
}();
const TypeDesc dQualifierList = [] {
  TypeDesc t = list<QXQualifierList>("QualifierList", dQualifierStruct);
  t.releaseArrayWhenEmpty = true;
  return t;
}();

const TypeDesc dQueryOperand =
    record("QueryOperand", sizeof(QXQueryOperand), {PTR(QXQueryOperand, qualifier, dQualifierStruct)});

const UnionDesc uArith = arithmeticOperands<QXArithOpStruct>(dFieldValueOrArithStruct);
const TypeDesc dArithOpStruct = arithmetic<QXArithOpStruct>("ArithOpStruct", uArith);

const UnionDesc uAssign{UNION_OF(QXAssignStruct, assignType, u),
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
const TypeDesc dAssignStruct = taggedRecord("AssignStruct", sizeof(QXAssignStruct), uAssign);
const TypeDesc dAssignList = list<QXAssignList>("AssignList", dAssignStruct);

const UnionDesc uAssignField{UNION_OF(QXAssignFieldStruct, tag, u),
                             {
                                 {{QX_CURRENCY_FLD}, {PTR(QXAssignFieldStruct, u.currencyField, dCurrencyPart)}},
                                 {{QX_FIELD, QX_STAT_HISTORY}, {}},
                             },
                             nullptr};
const TypeDesc dAssignFieldStruct =
    withAfterClear(record("AssignFieldStruct", sizeof(QXAssignFieldStruct),
                          {INL(QXAssignFieldStruct, qualifier, dQualifierStruct), tagged(uAssignField)}),
                   RESET_U32(QXAssignFieldStruct, tag, QX_FIELD));

const UnionDesc uArithAssign = arithmeticOperands<QXArithOpAssignStruct>(dAssignStruct);
const TypeDesc dArithOpAssignStruct = arithmetic<QXArithOpAssignStruct>("ArithOpAssignStruct", uArithAssign);

const TypeDesc dFunctionAssignStruct =
    record("FunctionAssignStruct", sizeof(QXFunctionAssignStruct),
           {INL(QXFunctionAssignStruct, parameterList, dAssignList)});
const TypeDesc dDDEStruct =
    record("DDEStruct", sizeof(QXDDEStruct),
           {TEXT(QXDDEStruct, serviceName), TEXT(QXDDEStruct, topic), TEXT(QXDDEStruct, item),
            TEXT(QXDDEStruct, pathToProgram), TEXT(QXDDEStruct, command)});
// The SQL records share one release: the command text goes and the server
// name is emptied.
const TypeDesc dSQLStruct = withAfterClear(record("SQLStruct", sizeof(QXSQLStruct), {TEXT(QXSQLStruct, command)}),
                                           [](void *r) { static_cast<QXSQLStruct *>(r)->server[0] = '\0'; });
const TypeDesc dAssignSQLStruct =
    withAfterClear(record("AssignSQLStruct", sizeof(QXAssignSQLStruct), {TEXT(QXAssignSQLStruct, sqlCommand)}),
                   [](void *r) { static_cast<QXAssignSQLStruct *>(r)->server[0] = '\0'; });
const TypeDesc dAssignFilterApiStruct =
    zeroed(record("AssignFilterApiStruct", sizeof(QXAssignFilterApiStruct),
                  {INL(QXAssignFilterApiStruct, inputValues, dAssignList)}));
const TypeDesc dFieldAssignStruct =
    record("FieldAssignStruct", sizeof(QXFieldAssignStruct), {INL(QXFieldAssignStruct, assignment, dAssignStruct)});
const TypeDesc dFieldAssignList = list<QXFieldAssignList>("FieldAssignList", dFieldAssignStruct);
const TypeDesc dPushFieldsStruct =
    record("PushFieldsStruct", sizeof(QXPushFieldsStruct),
           {INL(QXPushFieldsStruct, target, dAssignFieldStruct), INL(QXPushFieldsStruct, source, dAssignStruct)});
const TypeDesc dPushFieldsList = list<QXPushFieldsList>("PushFieldsList", dPushFieldsStruct);

// ---- Workflow actions ------------------------------------------------------

const TypeDesc dNotifyAdvancedStruct =
    record("NotifyAdvancedStruct", sizeof(QXNotifyAdvancedStruct),
           {TEXT(QXNotifyAdvancedStruct, from), TEXT(QXNotifyAdvancedStruct, replyTo), TEXT(QXNotifyAdvancedStruct, cc),
            TEXT(QXNotifyAdvancedStruct, bcc), TEXT(QXNotifyAdvancedStruct, organization),
            TEXT(QXNotifyAdvancedStruct, mailboxName), TEXT(QXNotifyAdvancedStruct, headerTemplate),
            TEXT(QXNotifyAdvancedStruct, footerTemplate), TEXT(QXNotifyAdvancedStruct, contentTemplate)});
const TypeDesc dNotifyAction =
    record("NotifyAction", sizeof(QXNotifyAction),
           {TEXT(QXNotifyAction, user), TEXT(QXNotifyAction, notifyText), TEXT(QXNotifyAction, subjectText),
            INL(QXNotifyAction, fieldIdList, dInternalIdList),
            PTR(QXNotifyAction, notifyAdvanced, dNotifyAdvancedStruct)});
const TypeDesc dFilterStatusStruct =
    record("FilterStatusStruct", sizeof(QXFilterStatusStruct), {TEXT(QXFilterStatusStruct, messageText)});
const TypeDesc dMessageStruct = record("MessageStruct", sizeof(QXMessageStruct), {TEXT(QXMessageStruct, messageText)});
const TypeDesc dSetFieldsActionStruct =
    record("SetFieldsActionStruct", sizeof(QXSetFieldsActionStruct),
           {INL(QXSetFieldsActionStruct, fieldList, dFieldAssignList)});
const TypeDesc dPushFieldsActionStruct =
    record("PushFieldsActionStruct", sizeof(QXPushFieldsActionStruct),
           {INL(QXPushFieldsActionStruct, pushFieldsList, dPushFieldsList)});
const TypeDesc dCallGuideStruct =
    zeroed(record("CallGuideStruct", sizeof(QXCallGuideStruct),
                  {INL(QXCallGuideStruct, inputValueFieldPairs, dFieldAssignList),
                   INL(QXCallGuideStruct, outputValueFieldPairs, dFieldAssignList)}));
const TypeDesc dMacroParmStruct = record("MacroParmStruct", sizeof(QXMacroParmStruct), {TEXT(QXMacroParmStruct, value)});
const TypeDesc dMacroParmList = list<QXMacroParmList>("MacroParmList", dMacroParmStruct);
const TypeDesc dActiveLinkMacroStruct =
    record("ActiveLinkMacroStruct", sizeof(QXActiveLinkMacroStruct),
           {TEXT(QXActiveLinkMacroStruct, macroText), INL(QXActiveLinkMacroStruct, macroParms, dMacroParmList)});
const TypeDesc dFieldCharacteristicsStruct =
    record("FieldCharacteristicsStruct", sizeof(QXFieldCharacteristicsStruct),
           {TEXT(QXFieldCharacteristicsStruct, charMenu), INL(QXFieldCharacteristicsStruct, props, dPropList)});
const TypeDesc dOpenDialogStruct =
    zeroed(record("OpenDialogStruct", sizeof(QXOpenDialogStruct),
                  {INL(QXOpenDialogStruct, inputValueFieldPairs, dFieldAssignList),
                   INL(QXOpenDialogStruct, outputValueFieldPairs, dFieldAssignList),
                   TEXT(QXOpenDialogStruct, targetLocation), INL(QXOpenDialogStruct, query, dQualifierStruct),
                   INL(QXOpenDialogStruct, msg, dMessageStruct), TEXT(QXOpenDialogStruct, reportString),
                   INL(QXOpenDialogStruct, sortOrderList, dSortList)}));

const UnionDesc uCOMValue{UNION_OF(QXCOMValueStruct, valueType, u),
                          {{{2}, {INL(QXCOMValueStruct, u.value, dValueStruct)}}, {{1}, {}}},
                          nullptr};
const TypeDesc dCOMValueStruct = withAfterClear(
    record("COMValueStruct", sizeof(QXCOMValueStruct), {TEXT(QXCOMValueStruct, valueIId), tagged(uCOMValue)}),
    RESET_U32(QXCOMValueStruct, valueType, 0));
const TypeDesc dCOMMethodParmStruct =
    record("COMMethodParmStruct", sizeof(QXCOMMethodParmStruct),
           {TEXT(QXCOMMethodParmStruct, parmName), INL(QXCOMMethodParmStruct, parmValue, dCOMValueStruct)});
const TypeDesc dCOMMethodParmList = list<QXCOMMethodParmList>("COMMethodParmList", dCOMMethodParmStruct);
const TypeDesc dCOMMethodStruct =
    withAfterClear(record("COMMethodStruct", sizeof(QXCOMMethodStruct),
                          {TEXT(QXCOMMethodStruct, methodName), TEXT(QXCOMMethodStruct, methodIId),
                           INL(QXCOMMethodStruct, methodValue, dCOMValueStruct),
                           INL(QXCOMMethodStruct, parameterList, dCOMMethodParmList)}),
                   RESET_U32(QXCOMMethodStruct, methodType, 0));
const TypeDesc dCOMMethodList = list<QXCOMMethodList>("COMMethodList", dCOMMethodStruct);
const TypeDesc dAutomationStruct =
    record("AutomationStruct", sizeof(QXAutomationStruct),
           {TEXT(QXAutomationStruct, autoServerName), TEXT(QXAutomationStruct, clsId), TEXT(QXAutomationStruct, action),
            INL(QXAutomationStruct, methodList, dCOMMethodList)});

const UnionDesc uFilterAction{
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
const TypeDesc dFilterActionStruct =
    taggedRecord("FilterActionStruct", sizeof(QXFilterActionStruct), uFilterAction);
const TypeDesc dFilterActionList = list<QXFilterActionList>("FilterActionList", dFilterActionStruct);
const TypeDesc dFilterActionListList = list<QXFilterActionListList>("FilterActionListList", dFilterActionList);

const UnionDesc uActiveLinkAction{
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
const TypeDesc dActiveLinkActionStruct =
    taggedRecord("ActiveLinkActionStruct", sizeof(QXActiveLinkActionStruct), uActiveLinkAction);
const TypeDesc dActiveLinkActionList = list<QXActiveLinkActionList>("ActiveLinkActionList", dActiveLinkActionStruct);
const TypeDesc dActiveLinkActionListList =
    list<QXActiveLinkActionListList>("ActiveLinkActionListList", dActiveLinkActionList);

// ---- Fields, forms and views -----------------------------------------------

const TypeDesc dCharLimits = record("CharLimits", sizeof(QXCharLimits), {TEXT(QXCharLimits, pattern)});
const TypeDesc dEnumQuery = record("EnumQuery", sizeof(QXEnumQuery), {INL(QXEnumQuery, qualifier, dQualifierStruct)});
const UnionDesc uEnumLimits{UNION_OF(QXEnumLimits, listStyle, u),
                            {
                                {{QX_ENUM_STYLE_REGULAR}, {INL(QXEnumLimits, u.enumRegularLimits, dNameList)}},
                                {{QX_ENUM_STYLE_CUSTOM}, {INL(QXEnumLimits, u.enumCustomLimits, dEnumItemList)}},
                                {{QX_ENUM_STYLE_QUERY}, {INL(QXEnumLimits, u.enumQueryLimits, dEnumQuery)}},
                            },
                            nullptr};
const TypeDesc dEnumLimits = record("EnumLimits", sizeof(QXEnumLimits), {tagged(uEnumLimits)});
const TypeDesc dDecimalLimits =
    record("DecimalLimits", sizeof(QXDecimalLimits), {TEXT(QXDecimalLimits, lowRange), TEXT(QXDecimalLimits, highRange)});
const TypeDesc dCurrencyLimits =
    zeroed(record("CurrencyLimits", sizeof(QXCurrencyLimits),
                  {TEXT(QXCurrencyLimits, lowRange), TEXT(QXCurrencyLimits, highRange),
                   INL(QXCurrencyLimits, functionalCurrencies, dCurrencyDetailList),
                   INL(QXCurrencyLimits, allowableCurrencies, dCurrencyDetailList)}));
const TypeDesc dTableLimits =
    record("TableLimits", sizeof(QXTableLimits), {INL(QXTableLimits, qualifier, dQualifierStruct)});

const UnionDesc uFieldLimit{UNION_OF(QXFieldLimitStruct, dataType, u),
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
const TypeDesc dFieldLimitStruct =
    taggedRecord("FieldLimitStruct", sizeof(QXFieldLimitStruct), uFieldLimit);
const TypeDesc dFieldLimitList = list<QXFieldLimitList>("FieldLimitList", dFieldLimitStruct);

const TypeDesc dDisplayInstanceStruct =
    record("DisplayInstanceStruct", sizeof(QXDisplayInstanceStruct),
           {INL(QXDisplayInstanceStruct, properties, dPropList)});
// The {count, items} part of a display instance list.
const TypeDesc dDisplayInstanceArray = [] {
  TypeDesc t{"DisplayInstanceArray", sizeof(ListView), Shape::List, {}};
  t.item = &dDisplayInstanceStruct;
  t.itemSize = sizeof(QXDisplayInstanceStruct);
  return t;
}();
const TypeDesc dDisplayInstanceList =
    record("DisplayInstanceList", sizeof(QXDisplayInstanceList),
           {INL(QXDisplayInstanceList, commonProperties, dPropList), INL(QXDisplayInstanceList, count, dDisplayInstanceArray)});
const TypeDesc dDisplayInstanceListList =
    list<QXDisplayInstanceListList>("DisplayInstanceListList", dDisplayInstanceList);

const TypeDesc dFieldInfoStruct =
    record("FieldInfoStruct", sizeof(QXFieldInfoStruct),
           {INL(QXFieldInfoStruct, defaultValue, dValueStruct), INL(QXFieldInfoStruct, permissionList, dPermissionList),
            INL(QXFieldInfoStruct, limits, dFieldLimitStruct),
            INL(QXFieldInfoStruct, displayInstanceList, dDisplayInstanceList), TEXT(QXFieldInfoStruct, helpText),
            TEXT(QXFieldInfoStruct, changeHistory)});
const TypeDesc dFieldInfoList = list<QXFieldInfoList>("FieldInfoList", dFieldInfoStruct);

const TypeDesc dVuiInfoStruct =
    record("VuiInfoStruct", sizeof(QXVuiInfoStruct),
           {INL(QXVuiInfoStruct, properties, dPropList), TEXT(QXVuiInfoStruct, helpText),
            TEXT(QXVuiInfoStruct, changeHistory)});
const TypeDesc dVuiInfoList = list<QXVuiInfoList>("VuiInfoList", dVuiInfoStruct);

const UnionDesc uCompoundSchema{UNION_OF(QXCompoundSchema, schemaType, u),
                                {
                                    {{QX_SCHEMA_JOIN}, {INL(QXCompoundSchema, u.join.joinQualifier, dQualifierStruct)}},
                                    {{QX_SCHEMA_NONE, QX_SCHEMA_REGULAR, QX_SCHEMA_VIEW, QX_SCHEMA_DIALOG,
                                      QX_SCHEMA_VENDOR},
                                     {}},
                                },
                                nullptr};
const TypeDesc dCompoundSchema =
    taggedRecord("CompoundSchema", sizeof(QXCompoundSchema), uCompoundSchema);
const TypeDesc dCompoundSchemaList = list<QXCompoundSchemaList>("CompoundSchemaList", dCompoundSchema);

const TypeDesc dDataMappingInfoStruct =
    zeroed(record("DataMappingInfoStruct", sizeof(QXDataMappingInfoStruct),
                  {INL(QXDataMappingInfoStruct, fieldIds, dInternalIdList)}));
const TypeDesc dDataMappingInfoList = list<QXDataMappingInfoList>("DataMappingInfoList", dDataMappingInfoStruct);
const TypeDesc dSchemaInheritanceStruct =
    zeroed(record("SchemaInheritanceStruct", sizeof(QXSchemaInheritanceStruct),
                  {INL(QXSchemaInheritanceStruct, dataMappings, dDataMappingInfoList)}));
const TypeDesc dSchemaInheritanceList =
    list<QXSchemaInheritanceList>("SchemaInheritanceList", dSchemaInheritanceStruct);
const TypeDesc dSchemaInheritanceListList =
    list<QXSchemaInheritanceListList>("SchemaInheritanceListList", dSchemaInheritanceList);

const UnionDesc uArchiveDest{OFF(QXArchiveInfoStruct, archiveType), uint32_t(OFF(QXArchiveInfoStruct, archiveDest)),
                             uint32_t(sizeof(QXArchiveInfoStruct::archiveDest)),
                             {
                                 {{4u, 8u, 12u}, {TEXT(QXArchiveInfoStruct, archiveDest.dirPath)}},
                                 {{0u, QX_ARCHIVE_FORM, QX_ARCHIVE_FORM | 4u, QX_ARCHIVE_FORM | 8u, 2u}, {}},
                             },
                             archiveArm};
const TypeDesc dArchiveInfoStruct =
    zeroed(record("ArchiveInfoStruct", sizeof(QXArchiveInfoStruct),
                  {tagged(uArchiveDest), INL(QXArchiveInfoStruct, query, dQualifierStruct)}));
const TypeDesc dArchiveInfoList = list<QXArchiveInfoList>("ArchiveInfoList", dArchiveInfoStruct);
const TypeDesc dAuditInfoStruct =
    zeroed(record("AuditInfoStruct", sizeof(QXAuditInfoStruct), {INL(QXAuditInfoStruct, query, dQualifierStruct)}));
const TypeDesc dAuditInfoList = list<QXAuditInfoList>("AuditInfoList", dAuditInfoStruct);

// ---- Character menus, containers and references ----------------------------

const UnionDesc uMenuItem{UNION_OF(QXCharMenuItemStruct, itemType, u),
                          {
                              {{QX_MENU_TYPE_VALUE}, {TEXT(QXCharMenuItemStruct, u.value)}},
                              {{QX_MENU_TYPE_MENU}, {PTR(QXCharMenuItemStruct, u.subMenu, dCharMenuStruct)}},
                              {{QX_MENU_TYPE_NONE}, {}},
                          },
                          nullptr};
const TypeDesc dCharMenuItemStruct = [] {
  TypeDesc t = zeroed(record("CharMenuItemStruct", sizeof(QXCharMenuItemStruct), {tagged(uMenuItem)}));
  t.copyHook = copyMenuItem;
  return t;
}();
const TypeDesc dCharMenuList = list<QXCharMenuList>("CharMenuList", dCharMenuItemStruct);
const TypeDesc dCharMenuQueryStruct =
    record("CharMenuQueryStruct", sizeof(QXCharMenuQueryStruct), {INL(QXCharMenuQueryStruct, qualifier, dQualifierStruct)});
const TypeDesc dCharMenuFileStruct =
    record("CharMenuFileStruct", sizeof(QXCharMenuFileStruct), {TEXT(QXCharMenuFileStruct, filename)});
const TypeDesc dCharMenuSQLStruct =
    record("CharMenuSQLStruct", sizeof(QXCharMenuSQLStruct), {TEXT(QXCharMenuSQLStruct, sqlCommand)});
const TypeDesc dCharMenuSSStruct =
    record("CharMenuSSStruct", sizeof(QXCharMenuSSStruct),
           {TEXT(QXCharMenuSSStruct, serverName), TEXT(QXCharMenuSSStruct, schemaName),
            INL(QXCharMenuSSStruct, keywordList, dFieldValueList), INL(QXCharMenuSSStruct, parameterList, dFieldValueList),
            INL(QXCharMenuSSStruct, qualifierList, dQualifierList)});
const UnionDesc uMenu{UNION_OF(QXCharMenuStruct, menuType, u),
                      {
                          {{QX_CHAR_MENU_LIST}, {INL(QXCharMenuStruct, u.listMenu, dCharMenuList)}},
                          {{QX_CHAR_MENU_QUERY}, {INL(QXCharMenuStruct, u.queryMenu, dCharMenuQueryStruct)}},
                          {{QX_CHAR_MENU_FILE}, {INL(QXCharMenuStruct, u.fileMenu, dCharMenuFileStruct)}},
                          {{QX_CHAR_MENU_SQL}, {INL(QXCharMenuStruct, u.sqlMenu, dCharMenuSQLStruct)}},
                          {{QX_CHAR_MENU_SS}, {INL(QXCharMenuStruct, u.serverSideMenu, dCharMenuSSStruct)}},
                          {{QX_CHAR_MENU_NONE, QX_CHAR_MENU_DATA_DICTIONARY}, {}},
                      },
                      nullptr};
const TypeDesc dCharMenuStruct = [] {
  TypeDesc t = taggedRecord("CharMenuStruct", sizeof(QXCharMenuStruct), uMenu);
  t.copyHook = copyMenu;
  return t;
}();
const TypeDesc dCharMenuStructList = list<QXCharMenuStructList>("CharMenuStructList", dCharMenuStruct);

const TypeDesc dContainerInfo =
    record("ContainerInfo", sizeof(QXContainerInfo), {INL(QXContainerInfo, ownerObjList, dContainerOwnerObjList)});
const TypeDesc dContainerInfoList = list<QXContainerInfoList>("ContainerInfoList", dContainerInfo);

const UnionDesc uReference{UNION_OF(QXReferenceStruct, reference.dataType, reference.u),
                           {
                               {{1},
                                {INL(QXReferenceStruct, reference.u.externalReference.groupList, dInternalIdList),
                                 INL(QXReferenceStruct, reference.u.externalReference.value, dValueStruct)}},
                               {{0}, {}},
                           },
                           nullptr};
const TypeDesc dReferenceStruct =
    zeroed(record("ReferenceStruct", sizeof(QXReferenceStruct),
                  {TEXT(QXReferenceStruct, label), TEXT(QXReferenceStruct, description), tagged(uReference)}));
const TypeDesc dReferenceList = list<QXReferenceList>("ReferenceList", dReferenceStruct);
const TypeDesc dReferenceListList = list<QXReferenceListList>("ReferenceListList", dReferenceList);

const UnionDesc uWorkflowConnect{UNION_OF(QXWorkflowConnectStruct, type, u),
                                 {{{1}, {PTR(QXWorkflowConnectStruct, u.formList, dNameList)}}},
                                 nullptr};
const TypeDesc dWorkflowConnectStruct =
    taggedRecord("WorkflowConnectStruct", sizeof(QXWorkflowConnectStruct), uWorkflowConnect);
const TypeDesc dWorkflowConnectList = list<QXWorkflowConnectList>("WorkflowConnectList", dWorkflowConnectStruct);

const TypeDesc dSupportFileInfoStruct =
    record("SupportFileInfoStruct", sizeof(QXSupportFileInfoStruct),
           {bytes(OFF(QXSupportFileInfoStruct, fileData), OFF(QXSupportFileInfoStruct, fileSize), false)});
const TypeDesc dSupportFileInfoList = list<QXSupportFileInfoList>("SupportFileInfoList", dSupportFileInfoStruct);

const TypeDesc dObjectInfoStruct =
    record("ObjectInfoStruct", sizeof(QXObjectInfoStruct), {INL(QXObjectInfoStruct, subObjects, dObjectInfoList)});
const TypeDesc dObjectInfoList = list<QXObjectInfoList>("ObjectInfoList", dObjectInfoStruct, 10);

// ---- Entries, users, groups and the server ---------------------------------

const TypeDesc dEntryListStruct =
    record("EntryListStruct", sizeof(QXEntryListStruct),
           {INL(QXEntryListStruct, entryId, dEntryIdList), TEXT(QXEntryListStruct, shortDescription)});
const TypeDesc dEntryListList = list<QXEntryListList>("EntryListList", dEntryListStruct);
const TypeDesc dEntryBlockStruct =
    record("EntryBlockStruct", sizeof(QXEntryBlockStruct),
           {bytes(OFF(QXEntryBlockStruct, block), OFF(QXEntryBlockStruct, blockSize), false)});
const TypeDesc dEntryBlockList = list<QXEntryBlockList>("EntryBlockList", dEntryBlockStruct);

const UnionDesc uBulk{UNION_OF(QXBulkEntryReturn, callType, u),
                      {
                          {{1, 4}, {INL(QXBulkEntryReturn, u.entryIdReturn.callStatus, dStatusList)}},
                          {{5, 6},
                           {TEXT(QXBulkEntryReturn, u.textReturn.text),
                            INL(QXBulkEntryReturn, u.textReturn.callStatus, dStatusList)}},
                          {{2, 3, 7}, {INL(QXBulkEntryReturn, u.callStatus, dStatusList)}},
                          {{0}, {}},
                      },
                      nullptr};
const TypeDesc dBulkEntryReturn = zeroed(record("BulkEntryReturn", sizeof(QXBulkEntryReturn), {tagged(uBulk)}));
const TypeDesc dBulkEntryReturnList = list<QXBulkEntryReturnList>("BulkEntryReturnList", dBulkEntryReturn);

const TypeDesc dUserInfoStruct =
    record("UserInfoStruct", sizeof(QXUserInfoStruct), {TEXT(QXUserInfoStruct, emailAddress)});
const TypeDesc dUserInfoList = list<QXUserInfoList>("UserInfoList", dUserInfoStruct);
const TypeDesc dGroupInfoStruct =
    record("GroupInfoStruct", sizeof(QXGroupInfoStruct), {INL(QXGroupInfoStruct, groupName, dAccessNameList)});
const TypeDesc dGroupInfoList = list<QXGroupInfoList>("GroupInfoList", dGroupInfoStruct);
const TypeDesc dServerInfoStruct =
    record("ServerInfoStruct", sizeof(QXServerInfoStruct), {INL(QXServerInfoStruct, value, dValueStruct)});
const TypeDesc dServerInfoList = list<QXServerInfoList>("ServerInfoList", dServerInfoStruct);

const UnionDesc uFullText{UNION_OF(QXFullTextInfoStruct, infoType, u),
                          {
                              {{QX_FULLTEXT_STOPWORD}, {INL(QXFullTextInfoStruct, u.valueList, dValueList)}},
                              {{1, 3, 4, 5, 6}, {INL(QXFullTextInfoStruct, u.value, dValueStruct)}},
                          },
                          nullptr};
const TypeDesc dFullTextInfoStruct = record("FullTextInfoStruct", sizeof(QXFullTextInfoStruct), {tagged(uFullText)});
const TypeDesc dFullTextInfoList = list<QXFullTextInfoList>("FullTextInfoList", dFullTextInfoStruct);
const TypeDesc dSignalStruct = record("SignalStruct", sizeof(QXSignalStruct), {TEXT(QXSignalStruct, signalArgument)});
const TypeDesc dSignalList = list<QXSignalList>("SignalList", dSignalStruct);

}  // namespace qx::rec
