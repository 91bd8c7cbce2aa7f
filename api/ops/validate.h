// Argument checks of the API entry points.
//
// Every check runs on the client before anything is recorded or sent. It
// returns 0 when its argument passes; otherwise it has appended one or more
// ERROR entries to `status` and returns the result of the last append: the
// message type of the list's first entry (2, or 3 when memory ran out).
// Entry points stop at the first check that returns 2 or more.
//
// A few checks quietly repair the caller's records before the call goes out
// (null texts that the wire needs as empty texts, unused operands, ...); each
// such check says so below. A repair that has to allocate an empty text
// appends 154 when that fails.
//
// `optional` lets a null or empty argument pass.
#ifndef QX_API_OPS_VALIDATE_H
#define QX_API_OPS_VALIDATE_H

#include <cstdint>

#include "qx/api/session.h"
#include "qx/qxrecords.h"
#include "qx/qxstatus.h"

// The length of `text` as the server will count it: 0 for a null text or
// when the calling thread has no current session; the byte length when the
// session's client and server character sets are equal; otherwise the
// greater of the byte length and the length after conversion to the server
// set (3 * length + 1 when no memory is left for the conversion, so that the
// text counts as too long).
uint32_t ServerCharLength(const char *text);

// ---- Control record and names ----
// Looks up the session of `control` (3 without one, no entry of its own).
int32_t CheckControlRecord(QXControlStruct *control, QXStatusList *status);
int32_t CheckName(const char *name, bool optional, QXStatusList *status);
int32_t CheckControlAndName(QXControlStruct *control, const char *name, bool optional, QXStatusList *status);
int32_t CheckControlAndRename(QXControlStruct *control, const char *name, const char *newName,
                              QXStatusList *status);
int32_t CheckControlAndListArgs(QXControlStruct *control, const char *name, bool outputMissing,
                                QXStatusList *status);
int32_t CheckServerName(const char *name, bool optional, QXStatusList *status);
// Only the rule shared by every list: a count without items is refused.
int32_t CheckItemsPresent(uint32_t count, const void *items, QXStatusList *status);

// ---- Entries and values ----
int32_t CheckEntryId(const QXEntryIdList *id, bool emptyIdCode, QXStatusList *status);
int32_t CheckEntryIdListList(const QXEntryIdListList *list, bool optional, QXStatusList *status);
// Repairs: a value whose data type needs a pointer and has none becomes the
// null value.
int32_t CheckValue(QXValueStruct *value, QXStatusList *status);
int32_t CheckValueList(QXValueList *values, QXStatusList *status);
int32_t CheckFieldValueList(QXFieldValueList *list, bool optional, QXStatusList *status);
int32_t CheckEntryListFieldList(const QXEntryListFieldList *list, QXStatusList *status);
int32_t CheckSortList(const QXSortList *list, QXStatusList *status);
int32_t CheckNameList(const QXNameList *list, bool optional, QXStatusList *status);
int32_t CheckEnumItemList(const QXEnumItemList *list, bool optional, QXStatusList *status);

// ---- Qualifiers ----
int32_t CheckQualifier(QXQualifierStruct *qualifier, bool optional, QXStatusList *status);
int32_t CheckRelOp(QXRelOpStruct *op, QXStatusList *status);
int32_t CheckFieldValueOrArith(QXFieldValueOrArithStruct *operand, QXStatusList *status);
// Repairs: the unused left operand of a negation gets tag 1.
int32_t CheckArithOp(QXArithOpStruct *op, QXStatusList *status);
int32_t CheckQueryValue(QXQueryOperand *query, QXStatusList *status);

// ---- Assignments ----
int32_t CheckAssign(QXAssignStruct *assign, QXStatusList *status);
int32_t CheckAssignField(QXAssignFieldStruct *assign, QXStatusList *status);
int32_t CheckFieldAssignList(QXFieldAssignList *list, QXStatusList *status);
int32_t CheckPushFieldsList(QXPushFieldsList *list, QXStatusList *status);
// Repairs: the unused left operand of a negation gets tag 0.
int32_t CheckArithOpAssign(QXArithOpAssignStruct *op, QXStatusList *status);
int32_t CheckFunctionAssign(QXFunctionAssignStruct *function, QXStatusList *status);
int32_t CheckAssignSQL(const QXAssignSQLStruct *sql, QXStatusList *status);
int32_t CheckFilterApiAssign(QXAssignFilterApiStruct *call, QXStatusList *status);
// Repairs: a null item, and the null command of action 3, become empty texts.
int32_t CheckDDE(QXDDEStruct *dde, QXStatusList *status);

// ---- Workflow actions ----
int32_t CheckFilterActionList(QXFilterActionList *list, bool escalation, bool elseList, QXStatusList *status);
// Repairs (notify): a null subject becomes an empty text; field-list type 0
// empties the field list.
int32_t CheckFilterAction(QXFilterActionStruct *action, bool escalation, bool elseList, QXStatusList *status);
int32_t CheckActiveLinkActionList(QXActiveLinkActionList *list, QXStatusList *status);
// Repairs: null macro parameter values and the null character menu of a
// field-characteristics action become empty texts.
int32_t CheckActiveLinkAction(QXActiveLinkActionStruct *action, QXStatusList *status);
int32_t CheckSetFieldsAction(QXSetFieldsActionStruct *action, QXStatusList *status);
int32_t CheckPushFieldsAction(QXPushFieldsActionStruct *action, QXStatusList *status);
int32_t CheckSQLAction(const QXSQLStruct *sql, QXStatusList *status);
int32_t CheckGotoAction(const QXGotoActionStruct *action, QXStatusList *status);
int32_t CheckGotoGuideLabel(const char *label, QXStatusList *status);
int32_t CheckWaitAction(const char *title, QXStatusList *status);
// Repairs (in a filter): an empty server name becomes "@".
int32_t CheckCallGuideAction(QXCallGuideStruct *call, bool inFilter, QXStatusList *status);
int32_t CheckOpenDialogAction(QXOpenDialogStruct *dialog, QXStatusList *status);
int32_t CheckAutomation(QXAutomationStruct *automation, QXStatusList *status);
int32_t CheckCOMMethodList(QXCOMMethodList *list, bool optional, QXStatusList *status);
int32_t CheckCOMMethod(QXCOMMethodStruct *method, QXStatusList *status);
int32_t CheckCOMMethodParmList(QXCOMMethodParmList *list, bool optional, QXStatusList *status);
int32_t CheckCOMMethodParm(QXCOMMethodParmStruct *parm, QXStatusList *status);
// Non-zero when the value is refused; appends only for a too long
// interface id (the caller appends 8706 for every refusal).
int32_t CheckCOMValue(QXCOMValueStruct *value, QXStatusList *status);
// Returns a message number (0: passes) and appends nothing.
int32_t CheckEscalationTime(const QXEscalationTmStruct *time);

// ---- Forms, fields and properties ----
int32_t CheckCompoundSchema(QXCompoundSchema *schema, bool optional, QXStatusList *status);
int32_t CheckIndexList(const QXIndexList *list, QXStatusList *status);
int32_t CheckArchiveInfo(const QXArchiveInfoStruct *archive, QXStatusList *status);
int32_t CheckPropList(QXPropList *list, bool optional, QXStatusList *status);
int32_t CheckDisplayInstanceList(QXDisplayInstanceList *list, bool optional, QXStatusList *status);
// Refuses a missing list with WARNING 50.
int32_t CheckPermissionList(const QXPermissionList *list, bool optional, QXStatusList *status);
int32_t CheckFieldMapping(const QXFieldMappingStruct *mapping, bool optional, QXStatusList *status);
// Repairs (character): a null pattern becomes an empty text.
int32_t CheckFieldLimit(QXFieldLimitStruct *limit, QXStatusList *status);

// ---- Character menus ----
int32_t CheckCharMenu(QXCharMenuStruct *menu, bool optional, uint32_t depth, QXStatusList *status);
int32_t CheckCharMenuItemList(QXCharMenuList *items, uint32_t depth, QXStatusList *status);
int32_t CheckCharMenuItem(QXCharMenuItemStruct *item, uint32_t depth, QXStatusList *status);
int32_t CheckServerSideMenu(const QXCharMenuSSStruct *menu, QXStatusList *status);

// ---- Containers ----
int32_t CheckContainerOwnerObjList(const QXContainerOwnerObjList *list, QXStatusList *status);
int32_t CheckReferenceList(QXReferenceList *list, QXStatusList *status);
int32_t CheckReference(QXReferenceStruct *reference, QXStatusList *status);
int32_t CheckExternalReferenceValue(QXExtReferenceStruct *value, QXStatusList *status);

// ---- Import, export and administration ----
int32_t CheckStructItemList(const QXStructItemList *list, bool import, QXStatusList *status);
int32_t CheckServerInfoRequest(const QXServerInfoRequestList *list, QXStatusList *status);
int32_t CheckServerStatisticsRequest(const QXServerInfoRequestList *list, QXStatusList *status);
int32_t CheckServerInfoList(const QXServerInfoList *list, QXStatusList *status);
// Protects the password-type options of a list to set, in place: for
// servers below protocol 10 each password (at most 30 characters, else 103
// "Password") is scrambled; from protocol 10 it is enciphered into its
// base64 block, and options that hold lists take one password per
// ';'-separated item. A prefix before the password stays as it is.
int32_t PrepareServerInfoPasswords(QXServerInfoList *list, uint32_t protocolVersion, QXStatusList *status);
int32_t CheckFullTextInfoList(const QXFullTextInfoList *list, QXStatusList *status);
int32_t CheckFullTextInfoRequest(const QXFullTextInfoRequestList *list, QXStatusList *status);
int32_t CheckSignalList(const QXSignalList *list, QXStatusList *status);

#endif
