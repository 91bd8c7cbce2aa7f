// Every row of the entry-point table taken through the common steps: no
// status list, no session, a refused argument. Each row names an invoker
// here, so a new row without one fails the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "qx/api/alerts.h"
#include "qx/api/bulk.h"
#include "qx/api/char_menus.h"
#include "qx/api/workflow.h"
#include "qx/api/containers.h"
#include "qx/api/definition_transfer.h"
#include "qx/api/server_calls.h"
#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qx/api/fields.h"
#include "qx/api/forms.h"
#include "qx/api/vuis.h"
#include "qx/api/xml_entry.h"
#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/api/server_admin.h"
#include "qx/api/server_maintenance.h"
#include "qx/api/users.h"
#include "qx/api/session_config.h"
#include "qx/api/support_file.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "session_workdir.h"

namespace {

// One row of the entry-point table: the exported name as text and the ordinal the row gives it.
// SetUp skips a row whose ordinal is 0 before looking for its invoker, so such rows are never
// called.
struct Row {
  const char *name;
  unsigned ordinal;
};

// The library's exported table of {ordinal, name, address}.
struct QXOrdinalEntry {
  uint32_t ordinal;
  const char *name;
  const void *address;
};
// Declared extern "C" so the unmangled library symbol is linked. RowOrdinalIsTheExportedOrdinal
// walks it until an entry with a null name, so the table must end with such an entry or the walk
// runs past its end.
extern "C" const QXOrdinalEntry qxapi70_ordinal_table[];

// Each QX_ENTRY line of ops/entry_points.def becomes one {"name", ordinal} row. The name is
// stringized by the macro, and any further macro arguments are dropped. The #undef keeps the macro
// from leaking into later code. Ordering and duplicates are as in the .def file, and every row
// becomes one instance of each test below.
const Row kRows[] = {
#define QX_ENTRY(name, ordinal, ...) {#name, ordinal},
#include "ops/entry_points.def"
#undef QX_ENTRY
};

// One entry point called with every output given. `Fill` puts garbage into
// the outputs, `Cleared` tells whether the call cleared them; `refused` calls
// it with an argument its checks refuse, which gives `refusedNumber`.
struct Invoker {
  std::function<int32_t(QXControlStruct *, QXStatusList *)> call;
  std::function<void()> fill;
  std::function<bool()> cleared;
  // Left empty for entry points whose argument checks refuse nothing.
  // RefusedArgumentGivesOneErrorAndTwoWithoutContactingAServer then skips, and the log test stops
  // after the no-status-list call.
  std::function<int32_t(QXControlStruct *, QXStatusList *)> refused;
  // Rows built with four values, such as QXGetServerInfo and every CharSetInvoker row, keep this
  // default. Their refused call must therefore report message 155.
  int32_t refusedNumber = 155;
};

// Output shared by the QXGetServerInfo and QXGetServerStatistics rows. The globals outlive each
// test, but every test calls a row's fill just before its call, so a value left by another row is
// overwritten first.
QXServerInfoList infoValues;
uint32_t infoOption = 4;
// A one-item request list whose item pointer is the address of infoOption. The list and the option
// must both stay alive while a call reads them, which namespace-scope globals do.
QXServerInfoRequestList infoRequest{1, &infoOption};
char charsetName[64];
uint32_t statisticId = 1;
QXServerInfoRequestList statisticRequest{1, &statisticId};
// One option item of the character data type with a zeroed value. It makes a non-empty list for
// QXSetServerInfo's normal call, while noOptions, with a count of 0, is the list its refused call
// passes.
QXServerInfoStruct setOption{151, {QX_DATA_TYPE_CHAR, {0}}};
QXServerInfoList setOptions{1, &setOption};
QXServerInfoList noOptions{0, nullptr};
// A one-item signal list for QXSignal's call. noSignals, with a count of 0 and no items, is what
// the refused call passes, and that row expects 122 for it.
QXSignalStruct signalItem{1, nullptr};
QXSignalList signals{1, &signalItem};
QXSignalList noSignals{0, nullptr};
uint32_t badStatisticId = 75;
// A one-item request list naming statistic 75. The QXGetServerStatistics row passes it in place of
// statisticRequest and expects 256.
QXServerInfoRequestList badStatisticRequest{1, &badStatisticId};
QXEntryId createdId;
QXFieldValueList gotValues;
QXFieldValueStruct integerEight{8, {}};
// A one-item field-value list built from 8 and an empty value. QXSetEntry and QXServiceEntry pass
// it as input, and QXMergeEntry's normal call passes it where its refused call passes null.
QXFieldValueList oneValue{1, &integerEight};
// A 15-character entry id. entryIdOne wraps it as a one-item id list for the get, set, delete,
// BLOB and service rows.
QXEntryId entryOne = "000000000000001";
QXEntryIdList entryIdOne{1, &entryOne};
// 255 'f' characters. Rows put it where a form, user, tag or new name goes, and they then expect
// 103. The std::string must stay alive while calls hold c_str(), which a global ensures.
const std::string longForm(255, 'f');
// Input and output of QXGetEntryBLOB. The fill points its buffer at the struct itself with size 3,
// so cleared holds only once a call has set the buffer to null and the size to 0.
QXLocStruct blobLocation;
QXLocalizedRequestStruct localizedRequest{"Greeting", 0, 0, 0};
// A one-item list over localizedRequest, for the multiple-value call. The single-value row passes
// localizedRequest directly.
QXLocalizedRequestList localizedRequests{1, &localizedRequest};
QXValueStruct localizedValue;
QXTimestamp localizedTime;
QXValueList localizedValues;
QXTimestampList localizedTimes;

// The control record of `c` without its user name, which the control-record
// check refuses.
QXControlStruct WithoutUser(const QXControlStruct *c) {
  // Works on a copy, so control_ keeps its user. This matters because the no-status-list test
  // compares control_ byte for byte before and after the call. Only the first character is zeroed,
  // which empties the C string.
  QXControlStruct copy = *c;
  copy.user[0] = '\0';
  return copy;
}
// An entry call made as XML texts, whose output (when it has one) is
// cleared; the control-record check refuses a record without a user.
char *xmlOutput;
template <typename Call>
Invoker XMLEntryInvoker(Call call) {
  // The fill points xmlOutput at its own address, a non-null value no call returns. Only a call
  // that sets the output to null makes cleared true. Every row built here shares this one global.
  return {[call](QXControlStruct *c, QXStatusList *s) { return call(c, s); },
          [] { xmlOutput = reinterpret_cast<char *>(&xmlOutput); },
          [] { return xmlOutput == nullptr; },
          [call](QXControlStruct *c, QXStatusList *s) {
            // The refused call gets a user-less copy and must report 149. That number is fixed in
            // this helper, so every XML row expects it.
            QXControlStruct refused = WithoutUser(c);
            return call(&refused, s);
          },
          149};
}
QXFieldValueList serviceValues;
QXBulkEntryReturnList bulkResults;
QXTimestamp supportUpdated;
QXInternalIdList supportIds;

// A support-file store call whose stream is refused (none given).
Invoker SupportStoreInvoker(int32_t (*entry)(QXControlStruct *, uint32_t, const char *,
                                             QXInternalId, QXInternalId, FILE *,
                                             QXStatusList *)) {
  // Each normal call creates a temporary file, writes "content" into it and hands it to the entry
  // point with type 1, "AL", ids 0 and 1. The file is closed once the entry returns. The refused
  // call passes a null stream with the same arguments and expects 295. There is no output, so fill
  // does nothing and cleared is always true.
  return {[entry](QXControlStruct *c, QXStatusList *s) {
            FILE *stream = std::tmpfile();
            std::fputs("content", stream);
            int32_t result = entry(c, 1, "AL", 0, 1, stream, s);
            std::fclose(stream);
            return result;
          },
          [] {},
          [] { return true; },
          [entry](QXControlStruct *c, QXStatusList *s) { return entry(c, 1, "AL", 0, 1, nullptr, s); },
          295};
}
// One export item of type 1 named "Form", with an empty sub-list. exportItems wraps it for
// QXExport and QXExportToFile.
QXStructItemStruct exportItem{1, "Form", {0, nullptr}};
QXStructItemList exportItems{1, &exportItem};
char *exportedText;

// An export to a stream (refused: none given).
Invoker ExportToFileInvoker() {
  // The temporary stream is closed after the call whatever it returned. The refused call differs
  // only in passing null for the stream, so any other argument the check refused would also show
  // up in the normal call.
  return {[](QXControlStruct *c, QXStatusList *s) {
            FILE *file = std::tmpfile();
            int32_t result = QXExportToFile(c, &exportItems, nullptr, 0, nullptr, file, s);
            std::fclose(file);
            return result;
          },
          [] {},
          [] { return true; },
          [](QXControlStruct *c, QXStatusList *s) {
            return QXExportToFile(c, &exportItems, nullptr, 0, nullptr, nullptr, s);
          },
          295};
}

// An import or un-import (refused: an empty text).
Invoker ImportInvoker(int32_t (*entry)(QXControlStruct *, const QXStructItemList *, const char *,
                                       uint32_t, QXStatusList *)) {
  // The normal call imports the text "text"; the refused call passes "" with everything else the
  // same. Both pass a null item list, so the check under test is the text's emptiness.
  return {[entry](QXControlStruct *c, QXStatusList *s) { return entry(c, nullptr, "text", 0, s); },
          [] {},
          [] { return true; },
          [entry](QXControlStruct *c, QXStatusList *s) { return entry(c, nullptr, "", 0, s); },
          156};
}
QXFullTextInfoList fullTextGot;
uint32_t fullTextType = 1;
// A one-item request for full-text info type 1. badFullTextTypes asks for type 10, which the
// QXGetFullTextInfo row refuses with 654.
QXFullTextInfoRequestList fullTextTypes{1, &fullTextType};
uint32_t badFullTextType = 10;
QXFullTextInfoRequestList badFullTextTypes{1, &badFullTextType};
QXFullTextInfoStruct fullTextItem{1, {}};
// A one-item list of type 1 with an empty value, passed by QXSetFullTextInfo's normal call. The
// refused call passes null instead and expects 651.
QXFullTextInfoList fullTextItems{1, &fullTextItem};
QXCompoundSchemaList candidateSchemas;
// Value-initialised, so every member is zero. QXGetMultipleExtFieldCandidates gets its address in
// the normal call and null in the refused one.
QXCompoundSchema candidateForm{};
QXFieldMappingList candidateMappings;
QXFieldLimitList candidateLimits;
QXUnsignedIntList candidateTypes;
QXTextStringList ratioSets;
QXTimestamp formCacheTime;
// 16 characters. The QXCreateAlertEvent fill copies "stale" plus its terminator into it, which
// fits, and cleared needs only the first byte to be zero.
char alertEntryId[16];
QXAccessNameList alertUsers;
uint32_t alertCount;
// A qualifier built from 99 and an empty body. QXGetAlertCount's refused call passes it and
// expects 142, while the normal call passes null and so counts without a qualifier.
QXQualifierStruct badAlertQualifier{99, {}};
QXEntryListList listed;
QXStatisticsResultList statistics;
QXEntryBlockList entryBlocks;
QXBooleanList existing;
QXEntryListFieldValueList withFields;
// The three output flags of QXVerifyUser. The fill sets every byte to 7, so any flag left unset by
// the call fails cleared.
QXBoolean userFlags[3];
QXGroupInfoList groupList;
QXUserInfoList userList;
QXRoleInfoList roleList;
QXNameList stateNames;
char stateName[255];

// Shared by QXGetServerCharSet and QXGetClientCharSet. The fill writes 'x' into all 64 bytes with
// no terminator, cleared checks that the first byte became '\0', and the refused call passes a
// null buffer. No number is given, so the refused call must report the default, 155.
Invoker CharSetInvoker(int32_t (*entry)(QXControlStruct *, char *, QXStatusList *)) {
  return {[entry](QXControlStruct *c, QXStatusList *s) { return entry(c, charsetName, s); },
          [] { std::memset(charsetName, 'x', sizeof charsetName); },
          [] { return charsetName[0] == '\0'; },
          [entry](QXControlStruct *c, QXStatusList *s) { return entry(c, nullptr, s); }};
}

// Outputs of the form calls.
QXCompoundSchema formKind;
QXSchemaInheritanceList formInheritance;
QXPermissionList formPermissions;
QXInternalIdList formSubAdmins;
QXEntryListFieldList formListFields;
QXSortList formSort;
QXIndexList formIndexes;
QXArchiveInfoStruct formArchive;
QXAuditInfoStruct formAudit;
char formDefaultVui[255], formOwner[255], formLastChanged[255];
char *formHelp, *formDiary;
QXTimestamp formTime;
QXPropList formProps;
QXNameList formNames, formAliases;
// Claims two items but points at none. The QXGetMultipleSchemas row passes it as the type list of
// its refused call and expects 165, while the normal call passes no type list at all.
QXUnsignedIntList noFormTypes{2, nullptr};
// Every output list of QXGetMultipleSchemas, grouped in one object. This lets the row's fill and
// cleared loop over each count instead of naming the globals twice.
struct MultipleSchemaLists {
  QXBooleanList exists;
  QXNameList names;
  QXCompoundSchemaList schemas;
  QXSchemaInheritanceListList inheritance;
  QXPermissionListList permissions;
  QXInternalIdListList subAdmins;
  QXEntryListFieldListList listFields;
  QXSortListList sort;
  QXIndexListList indexes;
  QXArchiveInfoList archives;
  QXAuditInfoList audits;
  QXNameList defaultVuis;
  QXTextStringList help;
  QXTimestampList times;
  QXAccessNameList owners, lastChanged;
  QXTextStringList diaries;
  QXPropListList props;
} multipleSchemas;
// Passes every output in multipleSchemas in the order the entry point takes them. The caller
// chooses only the type list, so the normal and refused calls differ in nothing else.
int32_t GetMultipleSchemasInto(QXControlStruct *c, QXUnsignedIntList *types, QXStatusList *s) {
  MultipleSchemaLists &m = multipleSchemas;
  return QXGetMultipleSchemas(c, 0, types, nullptr, nullptr, &m.exists, &m.names, &m.schemas,
                              &m.inheritance, &m.permissions, &m.subAdmins, &m.listFields,
                              &m.sort, &m.indexes, &m.archives, &m.audits, &m.defaultVuis,
                              &m.help, &m.times, &m.owners, &m.lastChanged, &m.diaries,
                              &m.props, s);
}
// Passes every QXGetSchema output global. The fill and cleared of the QXGetSchema row test the
// non-string ones, and the three 255-byte name buffers are passed but not checked. Only the form
// name varies between the normal and refused calls.
int32_t GetSchemaNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXGetSchema(c, name, &formKind, &formInheritance, &formPermissions, &formSubAdmins,
                     &formListFields, &formSort, &formIndexes, &formArchive, &formAudit,
                     formDefaultVui, &formHelp, &formTime, formOwner, formLastChanged,
                     &formDiary, &formProps, s);
}

// Outputs of the field calls.
char fieldName[255], fieldOwner[255], fieldLastChanged[255];
QXFieldMappingStruct fieldMapping;
uint32_t fieldType, fieldOption, fieldMode, fieldBits;
QXValueStruct fieldDefault;
QXPermissionList fieldPermissions;
QXFieldLimitStruct fieldLimit;
QXDisplayInstanceList fieldDisplay;
char *fieldHelp, *fieldDiary;
QXTimestamp fieldTime;
QXInternalIdList fieldIdList;
QXInternalId createdFieldId;
QXBooleanList fieldExists;
QXNameList fieldNames;
// Asks for field 8 of the given form and passes every QXGetField output. The row's normal call
// gives "F" and its refused call gives longForm.
int32_t GetFieldOf(QXControlStruct *c, const char *form, QXStatusList *s) {
  return QXGetField(c, form, 8, fieldName, &fieldMapping, &fieldType, &fieldOption, &fieldMode,
                    &fieldBits, &fieldDefault, &fieldPermissions, &fieldLimit, &fieldDisplay,
                    &fieldHelp, &fieldTime, fieldOwner, fieldLastChanged, &fieldDiary, s);
}
// Of the output lists, only the existence flags can be chosen; the id and name lists are fixed
// globals. The refused call passes null for the flags and expects 292.
int32_t GetMultipleFieldsOf(QXControlStruct *c, QXBooleanList *exists, QXStatusList *s) {
  return QXGetMultipleFields(c, "F", nullptr, exists, &fieldIdList, &fieldNames, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, s);
}

// Outputs of the view calls.
char vuiName[255], vuiLocale[65], vuiOwner[255], vuiLastChanged[255];
uint32_t vuiType;
QXPropList vuiProps;
char *vuiHelp, *vuiDiary;
QXTimestamp vuiTime;
QXInternalIdList vuiIds;
QXInternalId createdVuiId;
// Asks for VUI 1 of the given form. The row checks vuiProps and the two text pointers, while the
// name, locale, type and time outputs are filled but not checked.
int32_t GetVUIOf(QXControlStruct *c, const char *form, QXStatusList *s) {
  return QXGetVUI(c, form, 1, vuiName, vuiLocale, &vuiType, &vuiProps, &vuiHelp, &vuiTime,
                  vuiOwner, vuiLastChanged, &vuiDiary, s);
}

// Outputs of the container calls.
QXPermissionList containerPermissions;
QXInternalIdList containerSubAdmins;
QXContainerOwnerObjList containerOwners;
QXReferenceList containerReferences;
QXPropList containerProps;
QXContainerInfoList containerInfos;
char *containerLabel, *containerDescription, *containerHelp, *containerDiary;
char containerOwner[255], containerLastChanged[255];
uint32_t containerType;
QXTimestamp containerTime;
// Passes every container output global, with null for the second argument. The row's fill and
// cleared cover the lists, the type and the four text pointers.
int32_t GetContainerNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXGetContainer(c, name, nullptr, &containerPermissions, &containerSubAdmins,
                        &containerOwners, &containerLabel, &containerDescription, &containerType,
                        &containerReferences, &containerHelp, containerOwner, &containerTime,
                        containerLastChanged, &containerDiary, &containerProps, s);
}
QXBooleanList containerExists;
QXPropListList containerPropLists;
// Claims one type but points at none. The QXGetMultipleContainers row passes it as the refused
// type list and expects 165.
QXContainerTypeList brokenContainerTypes{1, nullptr};
// Requests only the existence flags and the property lists and leaves the rest null, so those two
// counts are all the row's cleared checks.
int32_t GetMultipleContainersOf(QXControlStruct *c, QXContainerTypeList *types, QXStatusList *s) {
  return QXGetMultipleContainers(c, 0, nullptr, types, 0, nullptr, nullptr, &containerExists,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &containerPropLists, s);
}
QXNameList entryPointNames;
QXUnsignedIntList entryPointTypes;
QXPropListList entryPointProps;
// The normal call passes an empty tag and the refused call passes longForm. Only the names, types
// and property lists are requested, and they are the counts the row checks.
int32_t GetMultipleEntryPointsTagged(QXControlStruct *c, const char *tag, QXStatusList *s) {
  return QXGetMultipleEntryPoints(c, 0, nullptr, nullptr, tag, nullptr, 0, &entryPointNames,
                                  &entryPointTypes, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, &entryPointProps, s);
}
uint32_t menuRefresh;
QXCharMenuStruct menuGot, menuExpanded;
// A menu of type 1 with an empty list, given to both QXCreateCharMenu calls. Only the refresh
// value differs between them: 1 normally and 4 when refused, which is expected to give 207.
QXCharMenuStruct emptyListMenu{1, {}};
QXNameList menuNames;
QXBooleanList menuExists;
QXCharMenuStructList menuLists;
// A name list claiming one name with no storage. The multiple char-menu, filter, active-link and
// escalation rows use it as their refused name list and expect 165.
QXNameList brokenNames{1, nullptr};
QXCharMenuSSStruct serverSideMenu{"Remote", {}, {}, {}, nullptr, nullptr};
// All members zero, so it has no name. QXExpandSSMenu's refused call passes it and expects 130,
// where the normal call passes serverSideMenu named "Remote".
QXCharMenuSSStruct unnamedMenu{};
// Only the refresh value and the menu are requested, and these are the two fields the row's fill
// sets and cleared reads. A null name is the refused argument.
int32_t GetCharMenuNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXGetCharMenu(c, name, &menuRefresh, &menuGot, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, s);
}
int32_t CreateCharMenuWith(QXControlStruct *c, uint32_t refresh, QXStatusList *s) {
  return QXCreateCharMenu(c, "M", refresh, &emptyListMenu, nullptr, nullptr, nullptr, nullptr, s);
}
// Only the existence flags and the menu lists are requested. names is null in the normal call and
// brokenNames in the refused one.
int32_t GetMultipleCharMenusOf(QXControlStruct *c, QXNameList *names, QXStatusList *s) {
  return QXGetMultipleCharMenus(c, 0, names, &menuExists, nullptr, nullptr, &menuLists, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, s);
}
QXCharMenuStruct menuToExpand{1, {}};
// A menu of type 9. QXExpandCharMenu's refused call passes it and expects 206, where menuToExpand,
// of type 1, is the normal input.
QXCharMenuStruct badMenuType{9, {}};
QXValueListList sqlRows;
int32_t processStatus;
// Shared by QXExecuteProcess and QXExecuteProcessForActiveLink. Both fills point it at
// processStatus, a non-null value only a clearing call replaces.
char *processOutput;
// Workflow rules.
uint32_t ruleOrder;
// Outputs shared by the filter, active-link and escalation get rows. One fill, FillRuleOutputs,
// serves all three, and each row's own cleared check reads only the outputs its call was given.
QXWorkflowConnectStruct ruleConnect;
QXFilterActionList ruleFilterActions;
QXActiveLinkActionList ruleLinkActions;
QXEscalationTmStruct ruleTime;
QXNameList ruleNames;
QXFilterActionStruct processAction{5, {}};
// A one-action filter list built from action type 5. QXCreateFilter and QXCreateEscalation both
// get it as their action list.
QXFilterActionList oneFilterAction{1, &processAction};
QXActiveLinkActionStruct linkProcessAction{3, {}};
// A one-action active-link list built from action type 3, passed by CreateActiveLinkMasked.
QXActiveLinkActionList oneLinkAction{1, &linkProcessAction};
QXEscalationTmStruct hourly{1, {3600}};
// Sets the order, connect type, both action counts and escalation time type to non-zero values.
// Each of the three get rows then requires a subset of them to read 0 after the call.
void FillRuleOutputs() {
  ruleOrder = 5;
  ruleConnect.type = 3;
  ruleFilterActions.count = ruleLinkActions.count = 3;
  ruleTime.escalationTmType = 2;
}
// The filter get is handed the order, connect and filter-action outputs, so these are what must
// read 0. ruleLinkActions and ruleTime stay as filled.
bool FilterOutputsCleared() {
  return ruleOrder == 0 && ruleConnect.type == 0 && ruleFilterActions.count == 0;
}
// Checks the same order and connect outputs as for filters, but the link actions in place of the
// filter actions, matching what GetActiveLinkNamed passes.
bool ActiveLinkOutputsCleared() {
  return ruleOrder == 0 && ruleConnect.type == 0 && ruleLinkActions.count == 0;
}
// The escalation get receives a time rather than an order. ruleOrder is not checked here and may
// stay 5 after this row.
bool EscalationOutputsCleared() {
  return ruleTime.escalationTmType == 0 && ruleConnect.type == 0 && ruleFilterActions.count == 0;
}
// Only the order, connect and filter-action outputs are passed. A null name is the refused
// argument and is expected to give 102.
int32_t GetFilterNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXGetFilter(c, name, &ruleOrder, &ruleConnect, nullptr, nullptr, nullptr,
                     &ruleFilterActions, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, s);
}
int32_t GetActiveLinkNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXGetActiveLink(c, name, &ruleOrder, &ruleConnect, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &ruleLinkActions, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, s);
}
int32_t GetEscalationNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXGetEscalation(c, name, &ruleTime, &ruleConnect, nullptr, nullptr, &ruleFilterActions,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
}
// Renames the given filter to "N" and changes nothing else. The refused call gives longForm as the
// current name and expects 103. The two following helpers do the same for active links and
// escalations.
int32_t SetFilterNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXSetFilter(c, name, "N", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, s);
}
int32_t SetActiveLinkNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXSetActiveLink(c, name, "N", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         s);
}
int32_t SetEscalationNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXSetEscalation(c, name, "N", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, s);
}
// Creates filter "F" with order 1 in the normal call and 1001 in the refused one, which is
// expected to give 169. Every other argument is the same, so the order is the only value the check
// can refuse.
int32_t CreateFilterOrdered(QXControlStruct *c, uint32_t order, QXStatusList *s) {
  return QXCreateFilter(c, "F", order, nullptr, 0, 1, nullptr, &oneFilterAction, nullptr,
                        nullptr, nullptr, nullptr, nullptr, s);
}
// The mask is the only varying argument: 1 normally and 0x200000 when refused, with 187 expected.
int32_t CreateActiveLinkMasked(QXControlStruct *c, uint32_t mask, QXStatusList *s) {
  // A local one-group list built on each call. It lives only until the entry point returns, and
  // the entry must not hold on to it.
  QXInternalId group = 1;
  QXInternalIdList groups{1, &group};
  return QXCreateActiveLink(c, "A", 1, nullptr, &groups, mask, nullptr, nullptr, 1, nullptr,
                            &oneLinkAction, nullptr, nullptr, nullptr, nullptr, nullptr, s);
}
// All three multiple-rule helpers fill only ruleNames. Their rows' fills and cleared checks
// therefore use just that count, shared with the three list rows.
int32_t GetMultipleFiltersOf(QXControlStruct *c, QXNameList *names, QXStatusList *s) {
  return QXGetMultipleFilters(c, 0, names, nullptr, &ruleNames, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, s);
}
int32_t GetMultipleActiveLinksOf(QXControlStruct *c, QXNameList *names, QXStatusList *s) {
  return QXGetMultipleActiveLinks(c, 0, names, nullptr, &ruleNames, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
}
int32_t GetMultipleEscalationsOf(QXControlStruct *c, QXNameList *names, QXStatusList *s) {
  return QXGetMultipleEscalations(c, 0, names, nullptr, &ruleNames, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, s);
}
// Creates escalation "E" at the given time. The normal call passes hourly and the refused call
// passes null, which is expected to give 247.
int32_t CreateEscalationAt(QXControlStruct *c, QXEscalationTmStruct *time, QXStatusList *s) {
  return QXCreateEscalation(c, "E", time, nullptr, 1, nullptr, &oneFilterAction, nullptr,
                            nullptr, nullptr, nullptr, nullptr, s);
}
int32_t CreateContainerNamed(QXControlStruct *c, const char *name, QXStatusList *s) {
  return QXCreateContainer(c, name, nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, 0,
                           nullptr, nullptr, nullptr, nullptr, s);
}
// Renames container "C" to newName. The normal call passes "D", and the refused one passes
// longForm with 103 expected.
int32_t SetContainerNamed(QXControlStruct *c, const char *newName, QXStatusList *s) {
  return QXSetContainer(c, "C", newName, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, 0, nullptr, nullptr, nullptr, nullptr, s);
}

// Built once, on the first call, as a function-local static, and keyed by the entry-point name
// that SetUp looks up. Every lambda reaches only the globals above, which are shared between rows
// and between tests, so each test relies on fill to set known values before a call.
const std::map<std::string, Invoker> &Invokers() {
  static const std::map<std::string, Invoker> invokers = {
      {"QXGetServerInfo",
       {[](QXControlStruct *c, QXStatusList *s) {
          // With a null third argument this becomes the refused call, which carries no number of
          // its own and so must give 155.
          return QXGetServerInfo(c, &infoRequest, &infoValues, s);
        },
        [] { infoValues = {7, reinterpret_cast<QXServerInfoStruct *>(&infoValues)}; },
        [] { return infoValues.count == 0 && infoValues.items == nullptr; },
        [](QXControlStruct *c, QXStatusList *s) { return QXGetServerInfo(c, &infoRequest, nullptr, s); }}},
      {"QXGetServerCharSet", CharSetInvoker(QXGetServerCharSet)},
      {"QXGetClientCharSet", CharSetInvoker(QXGetClientCharSet)},
      {"QXCreateEntry",
       {[](QXControlStruct *c, QXStatusList *s) {
          // The entry id is written into createdId, a fixed-size id buffer. The fill sets every
          // byte of it to 'x', so cleared sees '\0' only if the call wrote a terminator at the
          // start.
          return QXCreateEntry(c, "Form", nullptr, createdId, s);
        },
        [] { std::memset(createdId, 'x', sizeof createdId); },
        [] { return createdId[0] == '\0'; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXCreateEntry(c, longForm.c_str(), nullptr, createdId, s);
        },
        103}},
      {"QXGetEntry",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Reads the entry into gotValues. The fill points that list at itself with a count of 3,
          // and cleared needs both the count and the pointer reset.
          return QXGetEntry(c, "Form", &entryIdOne, nullptr, &gotValues, s);
        },
        [] { gotValues = {3, reinterpret_cast<QXFieldValueStruct *>(&gotValues)}; },
        [] { return gotValues.count == 0 && gotValues.items == nullptr; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetEntry(c, longForm.c_str(), &entryIdOne, nullptr, &gotValues, s);
        },
        103}},
      {"QXSetEntry",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXSetEntry(c, "Form", &entryIdOne, &oneValue, 0, 0, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXSetEntry(c, longForm.c_str(), &entryIdOne, &oneValue, 0, 0, s);
        },
        103}},
      {"QXMergeEntry",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Merges oneValue into "Form", with the new id written to createdId. The refused call
          // passes a null value list instead and expects 104.
          return QXMergeEntry(c, "Form", &oneValue, 1, createdId, s);
        },
        [] { std::memset(createdId, 'x', sizeof createdId); },
        [] { return createdId[0] == '\0'; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXMergeEntry(c, "Form", nullptr, 1, createdId, s);
        },
        104}},
      {"QXGetEntryBLOB",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Sets the location type on every call, not only in fill, so each call passes a
          // buffer-type location.
          blobLocation.locationType = 2;
          return QXGetEntryBLOB(c, "Form", &entryIdOne, 20, &blobLocation, s);
        },
        [] {
          blobLocation.locationType = 2;
          blobLocation.u.buf = {3, reinterpret_cast<unsigned char *>(&blobLocation)};
        },
        [] { return blobLocation.u.buf.buffer == nullptr && blobLocation.u.buf.bufferSize == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          // A zeroed location. Passing it is expected to give 8700, while the same call with
          // blobLocation is the normal one.
          QXLocStruct none{};
          return QXGetEntryBLOB(c, "Form", &entryIdOne, 20, &none, s);
        },
        8700}},
      {"QXGetListEntry",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Only listed is requested, and cleared checks only its count. The refused call passes
          // null for it and expects 105, the number every list row here expects for a missing list
          // output.
          return QXGetListEntry(c, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &listed, nullptr, s);
        },
        [] { listed = {3, reinterpret_cast<QXEntryListStruct *>(&listed)}; },
        [] { return listed.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListEntry(c, "Form", nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, s);
        },
        105}},
      {"QXGetEntryStatistics",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetEntryStatistics(c, "Form", nullptr, nullptr, 1, nullptr, &statistics, s);
        },
        [] { statistics = {3, reinterpret_cast<QXStatisticsResultStruct *>(&statistics)}; },
        [] { return statistics.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          // The normal call passes 1 and the refused call passes 6 in the same position, and the
          // row expects 126 for that value.
          return QXGetEntryStatistics(c, "Form", nullptr, nullptr, 6, nullptr, &statistics, s);
        },
        126}},
      {"QXGetListEntryBlocks",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetListEntryBlocks(c, "Form", nullptr, nullptr, nullptr, 0, 0, 0, 0, &entryBlocks,
                                      nullptr, nullptr, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListEntryBlocks(c, "Form", nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr,
                                      nullptr, nullptr, s);
        },
        105}},
      {"QXGetMultipleEntries",
       {[](QXControlStruct *c, QXStatusList *s) {
          // A one-item list of id lists built on each call, around entryIdOne. The refused call
          // rebuilds it too, so only the missing existence-flag output differs.
          QXEntryIdListList ids{1, &entryIdOne};
          return QXGetMultipleEntries(c, "Form", &ids, nullptr, &existing, nullptr, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          QXEntryIdListList ids{1, &entryIdOne};
          return QXGetMultipleEntries(c, "Form", &ids, nullptr, nullptr, nullptr, s);
        },
        292}},
      {"QXGetListEntryWithFields",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetListEntryWithFields(c, "Form", nullptr, nullptr, nullptr, 0, 0, 0,
                                          &withFields, nullptr, s);
        },
        [] { withFields = {3, reinterpret_cast<QXEntryListFieldValueStruct *>(&withFields)}; },
        [] { return withFields.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListEntryWithFields(c, "Form", nullptr, nullptr, nullptr, 0, 0, 0, nullptr,
                                          nullptr, s);
        },
        105}},
      {"QXXMLCreateEntry", XMLEntryInvoker([](QXControlStruct *c, QXStatusList *s) {
         return QXXMLCreateEntry(c, "Form", "<v/>", "", "", &xmlOutput, s);
       })},
      {"QXXMLSetEntry", XMLEntryInvoker([](QXControlStruct *c, QXStatusList *s) {
         return QXXMLSetEntry(c, "Form", "1", "", "<v/>", "", "", &xmlOutput, s);
       })},
      {"QXXMLGetEntry", XMLEntryInvoker([](QXControlStruct *c, QXStatusList *s) {
         return QXXMLGetEntry(c, "Form", "1", "", "", &xmlOutput, s);
       })},
      {"QXXMLDeleteEntry", XMLEntryInvoker([](QXControlStruct *c, QXStatusList *s) {
         // This entry has no output argument. Resetting the shared pointer before the call lets
         // the XML helper's cleared check hold whatever earlier rows left in it.
         xmlOutput = nullptr;  // no output
         return QXXMLDeleteEntry(c, "Form", "1", "", "", "", s);
       })},
      {"QXDeleteEntry",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteEntry(c, "Form", &entryIdOne, 0, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteEntry(c, "Form", nullptr, 0, s); },
        106}},
      {"QXGetLocalizedValue",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetLocalizedValue(c, &localizedRequest, &localizedValue, &localizedTime, s);
        },
        [] {
          // The fill gives the value a data type of 4 and a text pointer at itself, and sets the
          // time to 9. cleared needs all three back at zero.
          localizedValue.dataType = 4;
          localizedValue.value.text = reinterpret_cast<char *>(&localizedValue);
          localizedTime = 9;
        },
        [] { return localizedValue.dataType == 0 && localizedValue.value.text == nullptr && localizedTime == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          // The refused call has no user, so it must report 149, the same number the XML rows
          // expect.
          QXControlStruct refused = WithoutUser(c);
          return QXGetLocalizedValue(&refused, &localizedRequest, &localizedValue, &localizedTime, s);
        },
        149}},
      {"QXGetMultipleLocalizedValues",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetMultipleLocalizedValues(c, &localizedRequests, &localizedValues, &localizedTimes, s);
        },
        [] {
          // The fill touches only the two counts, and those are all cleared reads back.
          localizedValues.count = 3;
          localizedTimes.count = 3;
        },
        [] { return localizedValues.count == 0 && localizedTimes.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          QXControlStruct refused = WithoutUser(c);
          return QXGetMultipleLocalizedValues(&refused, &localizedRequests, &localizedValues,
                                              &localizedTimes, s);
        },
        149}},
      {"QXServiceEntry",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXServiceEntry(c, "Form", &entryIdOne, &oneValue, nullptr, &serviceValues, s);
        },
        [] { serviceValues = {3, reinterpret_cast<QXFieldValueStruct *>(&serviceValues)}; },
        [] { return serviceValues.count == 0 && serviceValues.items == nullptr; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXServiceEntry(c, longForm.c_str(), &entryIdOne, &oneValue, nullptr,
                                &serviceValues, s);
        },
        103}},
      {"QXEndBulkEntryTransaction",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Ends a bulk transaction with the send option, returning results into bulkResults. The
          // refused call uses a user-less record with the same option.
          return QXEndBulkEntryTransaction(c, QX_BULK_ENTRY_SEND, &bulkResults, s);
        },
        [] { bulkResults = {3, reinterpret_cast<QXBulkEntryReturn *>(&bulkResults)}; },
        [] { return bulkResults.count == 0 && bulkResults.items == nullptr; },
        [](QXControlStruct *c, QXStatusList *s) {
          QXControlStruct refused = WithoutUser(c);
          return QXEndBulkEntryTransaction(&refused, QX_BULK_ENTRY_SEND, &bulkResults, s);
        },
        149}},
      {"QXGetSupportFile",
       {[](QXControlStruct *c, QXStatusList *s) {
          // The normal call passes 1 and the refused call passes 2 as the first argument; the row
          // expects 296. QXDeleteSupportFile below varies the same argument and expects the same
          // number.
          return QXGetSupportFile(c, 1, "AL", 0, 1, nullptr, &supportUpdated, s);
        },
        [] { supportUpdated = 9; },
        [] { return supportUpdated == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetSupportFile(c, 2, "AL", 0, 1, nullptr, &supportUpdated, s);
        },
        296}},
      {"QXSetSupportFile", SupportStoreInvoker(QXSetSupportFile)},
      {"QXCreateSupportFile", SupportStoreInvoker(QXCreateSupportFile)},
      {"QXDeleteSupportFile",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteSupportFile(c, 1, "AL", 0, 1, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteSupportFile(c, 2, "AL", 0, 1, s); },
        296}},
      {"QXGetListSupportFile",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Lists support files into supportIds. The refused call drops that output and expects
          // 105.
          return QXGetListSupportFile(c, 1, "AL", 0, 0, &supportIds, s);
        },
        [] { supportIds.count = 3; },
        [] { return supportIds.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListSupportFile(c, 1, "AL", 0, 0, nullptr, s);
        },
        105}},
      {"QXVerifyUser",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXVerifyUser(c, &userFlags[0], &userFlags[1], &userFlags[2], s);
        },
        [] { std::memset(userFlags, 7, sizeof userFlags); },
        [] { return userFlags[0] == 0 && userFlags[1] == 0 && userFlags[2] == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          // Only the first flag is passed here, and the record has no user. The expected 149
          // follows the same user-less pattern as the other rows that use WithoutUser.
          QXControlStruct refused = WithoutUser(c);
          return QXVerifyUser(&refused, &userFlags[0], nullptr, nullptr, s);
        },
        149}},
      {"QXGetListGroup",
       {[](QXControlStruct *c, QXStatusList *s) { return QXGetListGroup(c, "Joe", nullptr, &groupList, s); },
        [] { groupList.count = 3; },
        [] { return groupList.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          // The user-name position gets longForm, and the row expects 103 as for a long form name.
          return QXGetListGroup(c, longForm.c_str(), nullptr, &groupList, s);
        },
        103}},
      {"QXGetListUser",
       {[](QXControlStruct *c, QXStatusList *s) { return QXGetListUser(c, 0, 0, &userList, s); },
        [] { userList.count = 3; },
        [] { return userList.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) { return QXGetListUser(c, 4, 0, &userList, s); },
        235}},
      {"QXGetListRole",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Lists the roles of "App" for "Joe". The refused call passes null for the role list and
          // expects 105.
          return QXGetListRole(c, "App", "Joe", nullptr, &roleList, s);
        },
        [] { roleList.count = 3; },
        [] { return roleList.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListRole(c, "App", "Joe", nullptr, nullptr, s);
        },
        105}},
      // The application-state calls check no argument: nothing is refused.
      {"QXGetListApplicationState",
       {[](QXControlStruct *c, QXStatusList *s) { return QXGetListApplicationState(c, &stateNames, s); },
        [] { stateNames.count = 3; },
        [] { return stateNames.count == 0; },
        nullptr}},
      {"QXGetApplicationState",
       {[](QXControlStruct *c, QXStatusList *s) { return QXGetApplicationState(c, "App", stateName, s); },
        [] {},
        [] { return true; },
        nullptr}},
      {"QXSetApplicationState",
       {[](QXControlStruct *c, QXStatusList *s) { return QXSetApplicationState(c, "App", "On", s); },
        [] {},
        [] { return true; },
        nullptr}},
      {"QXSetServerInfo",
       {[](QXControlStruct *c, QXStatusList *s) { return QXSetServerInfo(c, &setOptions, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXSetServerInfo(c, &noOptions, s); },
        216}},
      {"QXSignal",
       {[](QXControlStruct *c, QXStatusList *s) { return QXSignal(c, &signals, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXSignal(c, &noSignals, s); },
        122}},
      {"QXGetSchema",
       {[](QXControlStruct *c, QXStatusList *s) { return GetSchemaNamed(c, "F", s); },
        [] {
          // The fill marks each non-string output with a non-zero value and the two text pointers
          // with charsetName's address. cleared then requires all of them reset.
          formKind.schemaType = 2;
          formInheritance.count = formPermissions.count = formSubAdmins.count = 3;
          formListFields.count = formSort.count = formIndexes.count = formProps.count = 3;
          formArchive.enable = formAudit.enable = 1;
          formHelp = formDiary = charsetName;
        },
        [] {
          return formKind.schemaType == 0 && formInheritance.count == 0 &&
                 formPermissions.count == 0 && formSubAdmins.count == 0 &&
                 formListFields.count == 0 && formSort.count == 0 && formIndexes.count == 0 &&
                 formProps.count == 0 && formArchive.enable == 0 && formAudit.enable == 0 &&
                 formHelp == nullptr && formDiary == nullptr;
        },
        [](QXControlStruct *c, QXStatusList *s) { return GetSchemaNamed(c, longForm.c_str(), s); },
        103}},
      {"QXSetSchema",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXSetSchema(c, "F", "G", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXSetSchema(c, "F", longForm.c_str(), nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, s);
        },
        103}},
      {"QXCreateSchema",
       {[](QXControlStruct *c, QXStatusList *s) {
          // A zeroed schema whose type is set to 1, rebuilt on each call. The refused call passes
          // no schema and expects 265.
          QXCompoundSchema regular{};
          regular.schemaType = 1;
          return QXCreateSchema(c, "F", &regular, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXCreateSchema(c, "F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, s);
        },
        265}},
      {"QXDeleteSchema",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteSchema(c, "F", 0, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteSchema(c, nullptr, 0, s); },
        102}},
      {"QXGetListSchema",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetListSchema(c, 0, 0, nullptr, nullptr, nullptr, &formNames, s);
        },
        [] { formNames.count = 3; },
        [] { return formNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListSchema(c, 0, 0, nullptr, nullptr, nullptr, nullptr, s);
        },
        105}},
      {"QXGetListSchemaWithAlias",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetListSchemaWithAlias(c, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                          &formNames, &formAliases, s);
        },
        [] { formNames.count = formAliases.count = 3; },
        [] { return formNames.count == 0 && formAliases.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          // Differs from the normal call in two places: longForm in the third position and a null
          // alias list. The row expects 103 for this combination.
          return QXGetListSchemaWithAlias(c, 0, 0, longForm.c_str(), nullptr, nullptr, nullptr,
                                          &formNames, nullptr, s);
        },
        103}},
      {"QXGetMultipleSchemas",
       {[](QXControlStruct *c, QXStatusList *s) { return GetMultipleSchemasInto(c, nullptr, s); },
        [] {
          // Takes the address of every count in multipleSchemas and sets each to 3.
          MultipleSchemaLists &m = multipleSchemas;
          for (uint32_t *count :
               {&m.exists.count, &m.names.count, &m.schemas.count, &m.inheritance.count,
                &m.permissions.count, &m.subAdmins.count, &m.listFields.count, &m.sort.count,
                &m.indexes.count, &m.archives.count, &m.audits.count, &m.defaultVuis.count,
                &m.help.count, &m.times.count, &m.owners.count, &m.lastChanged.count,
                &m.diaries.count, &m.props.count})
            *count = 3;
        },
        [] {
          // Walks every count by value and fails at the first one that is not 0, so a single list
          // the call left unset is enough to fail the row.
          MultipleSchemaLists &m = multipleSchemas;
          for (uint32_t count :
               {m.exists.count, m.names.count, m.schemas.count, m.inheritance.count,
                m.permissions.count, m.subAdmins.count, m.listFields.count, m.sort.count,
                m.indexes.count, m.archives.count, m.audits.count, m.defaultVuis.count,
                m.help.count, m.times.count, m.owners.count, m.lastChanged.count,
                m.diaries.count, m.props.count})
            if (count != 0) return false;
          return true;
        },
        [](QXControlStruct *c, QXStatusList *s) {
          return GetMultipleSchemasInto(c, &noFormTypes, s);
        },
        165}},
      {"QXGetField",
       {[](QXControlStruct *c, QXStatusList *s) { return GetFieldOf(c, "F", s); },
        [] {
          // The fill marks the mapping, default value, permission, display and limit outputs, and
          // points help and diary at charsetName. The name and time outputs are passed but not
          // checked.
          fieldMapping.fieldType = 2;
          fieldDefault.dataType = QX_DATA_TYPE_INTEGER;
          fieldPermissions.count = fieldDisplay.count = fieldDisplay.commonProperties.count = 3;
          fieldLimit.dataType = QX_DATA_TYPE_INTEGER;
          fieldHelp = fieldDiary = charsetName;
        },
        [] {
          return fieldMapping.fieldType == 0 && fieldDefault.dataType == 0 &&
                 fieldPermissions.count == 0 && fieldDisplay.count == 0 &&
                 fieldDisplay.commonProperties.count == 0 && fieldLimit.dataType == 0 &&
                 fieldHelp == nullptr && fieldDiary == nullptr;
        },
        [](QXControlStruct *c, QXStatusList *s) { return GetFieldOf(c, longForm.c_str(), s); },
        103}},
      {"QXSetField",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXSetField(c, "F", 8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, "Help", nullptr, nullptr, 0, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          // A mode of 3, as a local whose address is passed in the mode position. The row expects
          // 119 for it, while the normal call leaves mode null and sets only the help text.
          uint32_t mode = 3;
          return QXSetField(c, "F", 8, nullptr, nullptr, nullptr, &mode, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, s);
        },
        119}},
      {"QXCreateField",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXCreateField(c, "F", &createdFieldId, 0, "Field", nullptr, 4, 1, 1, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          // A data type of 44 where the normal call passes 4, with 110 expected; the other
          // arguments match.
          return QXCreateField(c, "F", &createdFieldId, 0, "Field", nullptr, 44, 1, 1, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
        },
        110}},
      {"QXDeleteField",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteField(c, "F", 8, 0, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteField(c, "", 8, 0, s); },
        102}},
      {"QXDeleteMultipleFields",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXDeleteMultipleFields(c, "F", &fieldIdList, 0, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          // A null id list where the normal call passes fieldIdList, with 233 expected.
          return QXDeleteMultipleFields(c, "F", nullptr, 0, s);
        },
        233}},
      {"QXGetListField",
       {[](QXControlStruct *c, QXStatusList *s) { return QXGetListField(c, "F", 0, 0, &fieldIdList, s); },
        [] { fieldIdList.count = 3; },
        [] { return fieldIdList.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) { return QXGetListField(c, "F", 0, 0, nullptr, s); },
        105}},
      {"QXGetNameListForSchema",
       {[](QXControlStruct *c, QXStatusList *s) { return QXGetNameListForSchema(c, "F", &fieldNames, s); },
        [] { fieldNames.count = 3; },
        [] { return fieldNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) { return QXGetNameListForSchema(c, "F", nullptr, s); },
        105}},
      {"QXGetMultipleFields",
       {[](QXControlStruct *c, QXStatusList *s) { return GetMultipleFieldsOf(c, &fieldExists, s); },
        [] { fieldExists.count = fieldIdList.count = fieldNames.count = 3; },
        [] { return fieldExists.count == 0 && fieldIdList.count == 0 && fieldNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) { return GetMultipleFieldsOf(c, nullptr, s); },
        292}},
      {"QXGetVUI",
       {[](QXControlStruct *c, QXStatusList *s) { return GetVUIOf(c, "F", s); },
        [] {
          vuiProps.count = 3;
          vuiHelp = vuiDiary = charsetName;
        },
        [] { return vuiProps.count == 0 && vuiHelp == nullptr && vuiDiary == nullptr; },
        [](QXControlStruct *c, QXStatusList *s) { return GetVUIOf(c, longForm.c_str(), s); },
        103}},
      {"QXSetVUI",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXSetVUI(c, "F", 1, "V", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXSetVUI(c, "F", 1, longForm.c_str(), nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, s);
        },
        103}},
      {"QXCreateVUI",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXCreateVUI(c, "F", &createdVuiId, "V", nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr, s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXCreateVUI(c, "F", nullptr, "V", nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr, s);
        },
        178}},
      {"QXDeleteVUI",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteVUI(c, "F", 1, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteVUI(c, nullptr, 1, s); },
        102}},
      {"QXGetListVUI",
       {[](QXControlStruct *c, QXStatusList *s) { return QXGetListVUI(c, "F", 0, &vuiIds, s); },
        [] { vuiIds.count = 3; },
        [] { return vuiIds.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) { return QXGetListVUI(c, "F", 0, nullptr, s); },
        105}},
      {"QXGetMultipleVUIs",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Shares fieldExists with QXGetMultipleFields and vuiIds with QXGetListVUI. There is no
          // refused call, so only the first two tests check this row.
          return QXGetMultipleVUIs(c, "F", nullptr, 0, &fieldExists, &vuiIds, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
        },
        [] { fieldExists.count = vuiIds.count = 3; },
        [] { return fieldExists.count == 0 && vuiIds.count == 0; },
        nullptr}},
      {"QXGetContainer",
       {[](QXControlStruct *c, QXStatusList *s) { return GetContainerNamed(c, "C", s); },
        [] {
          // The type is set to 3 in the same chain as the counts. The four text pointers share
          // charsetName's address as a non-null marker.
          containerPermissions.count = containerSubAdmins.count = containerOwners.count = 3;
          containerReferences.count = containerProps.count = containerType = 3;
          containerLabel = containerDescription = containerHelp = containerDiary = charsetName;
        },
        [] {
          return containerPermissions.count == 0 && containerSubAdmins.count == 0 &&
                 containerOwners.count == 0 && containerReferences.count == 0 &&
                 containerProps.count == 0 && containerType == 0 && containerLabel == nullptr &&
                 containerDescription == nullptr && containerHelp == nullptr &&
                 containerDiary == nullptr;
        },
        [](QXControlStruct *c, QXStatusList *s) {
          return GetContainerNamed(c, longForm.c_str(), s);
        },
        103}},
      {"QXSetContainer",
       {[](QXControlStruct *c, QXStatusList *s) { return SetContainerNamed(c, "D", s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return SetContainerNamed(c, longForm.c_str(), s);
        },
        103}},
      {"QXCreateContainer",
       {[](QXControlStruct *c, QXStatusList *s) { return CreateContainerNamed(c, "C", s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return CreateContainerNamed(c, longForm.c_str(), s);
        },
        103}},
      {"QXGetListContainer",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetListContainer(c, 0, nullptr, 0, nullptr, nullptr, &containerInfos, s);
        },
        [] { containerInfos.count = 3; },
        [] { return containerInfos.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListContainer(c, 0, nullptr, 0, nullptr, nullptr, nullptr, s);
        },
        105}},
      {"QXDeleteContainer",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteContainer(c, "C", 0, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteContainer(c, nullptr, 0, s); },
        102}},
      {"QXGetMultipleContainers",
       {[](QXControlStruct *c, QXStatusList *s) { return GetMultipleContainersOf(c, nullptr, s); },
        [] { containerExists.count = containerPropLists.count = 3; },
        [] { return containerExists.count == 0 && containerPropLists.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          // The only difference from the normal call is a type list that claims one type and has
          // none.
          return GetMultipleContainersOf(c, &brokenContainerTypes, s);
        },
        165}},
      {"QXExport",
       {[](QXControlStruct *c, QXStatusList *s) {
          // The text a successful call returns is released with the library's heap free, and the
          // global is reset to null. This way no allocation outlives the call.
          int32_t result = QXExport(c, &exportItems, nullptr, 0, nullptr, &exportedText, s);
          QXHeapFree(exportedText);
          exportedText = nullptr;
          return result;
        },
        [] { exportedText = reinterpret_cast<char *>(1); },
        [] { return exportedText == nullptr; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXExport(c, &exportItems, nullptr, 0, nullptr, nullptr, s);
        },
        155}},
      {"QXExportToFile", ExportToFileInvoker()},
      {"QXImport", ImportInvoker(QXImport)},
      {"QXUnImport", ImportInvoker(QXUnImport)},
      {"QXGetFullTextInfo",
       {[](QXControlStruct *c, QXStatusList *s) {
          // The returned list is released with FreeQXFullTextInfoList right after the call, before
          // the result is returned.
          int32_t result = QXGetFullTextInfo(c, &fullTextTypes, &fullTextGot, s);
          FreeQXFullTextInfoList(&fullTextGot, 0);
          return result;
        },
        [] { fullTextGot.count = 3; },
        [] { return fullTextGot.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetFullTextInfo(c, &badFullTextTypes, &fullTextGot, s);
        },
        654}},
      {"QXSetFullTextInfo",
       {[](QXControlStruct *c, QXStatusList *s) { return QXSetFullTextInfo(c, &fullTextItems, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXSetFullTextInfo(c, nullptr, s); },
        651}},
      {"QXValidateFormCache",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXValidateFormCache(c, "F", 0, 0, 0, &formCacheTime, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, s);
        },
        [] { formCacheTime = 9; },
        [] { return formCacheTime == 0; },
        nullptr}},
      {"QXGetListExtSchemaCandidates",
       {[](QXControlStruct *c, QXStatusList *s) {
          // The normal call passes 1, and the refused call passes 6 with 233 expected. The
          // returned candidates are freed right after the normal call.
          int32_t result = QXGetListExtSchemaCandidates(c, 1, &candidateSchemas, s);
          FreeQXCompoundSchemaList(&candidateSchemas, 0);
          return result;
        },
        [] { candidateSchemas.count = 3; },
        [] { return candidateSchemas.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListExtSchemaCandidates(c, 6, &candidateSchemas, s);
        },
        233}},
      {"QXGetMultipleExtFieldCandidates",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Each of the three returned lists is freed after the call. The refused call skips the
          // frees, since it is expected to stop in the argument check.
          int32_t result = QXGetMultipleExtFieldCandidates(c, &candidateForm, &candidateMappings,
                                                           &candidateLimits, &candidateTypes, s);
          FreeQXFieldMappingList(&candidateMappings, 0);
          FreeQXFieldLimitList(&candidateLimits, 0);
          FreeQXUnsignedIntList(&candidateTypes, 0);
          return result;
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetMultipleExtFieldCandidates(c, nullptr, &candidateMappings, &candidateLimits,
                                                 &candidateTypes, s);
        },
        233}},
      {"QXGetMultipleCurrencyRatioSets",
       {[](QXControlStruct *c, QXStatusList *s) {
          int32_t result = QXGetMultipleCurrencyRatioSets(c, nullptr, &ratioSets, s);
          FreeQXTextStringList(&ratioSets, 0);
          return result;
        },
        [] { ratioSets.count = 3; },
        [] { return ratioSets.count == 0; },
        nullptr}},
      {"QXCreateAlertEvent",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Creates an alert for user "Demo" with text "text" and writes the new entry id into
          // alertEntryId. The refused call passes a null text and expects 162.
          return QXCreateAlertEvent(c, "Demo", "text", 1, nullptr, nullptr, nullptr, nullptr,
                                    alertEntryId, s);
        },
        [] { std::strcpy(alertEntryId, "stale"); },
        [] { return alertEntryId[0] == '\0'; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXCreateAlertEvent(c, "Demo", nullptr, 1, nullptr, nullptr, nullptr, nullptr,
                                    alertEntryId, s);
        },
        162}},
      {"QXRegisterForAlerts",
       {[](QXControlStruct *c, QXStatusList *s) { return QXRegisterForAlerts(c, 1800, 0, s); },
        [] {},
        [] { return true; },
        nullptr}},
      {"QXDeregisterForAlerts",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeregisterForAlerts(c, 1800, s); },
        [] {},
        [] { return true; },
        nullptr}},
      {"QXGetListAlertUser",
       {[](QXControlStruct *c, QXStatusList *s) {
          int32_t result = QXGetListAlertUser(c, &alertUsers, s);
          FreeQXAccessNameList(&alertUsers, 0);
          return result;
        },
        [] {},
        [] { return true; },
        nullptr}},
      {"QXGetAlertCount",
       {[](QXControlStruct *c, QXStatusList *s) { return QXGetAlertCount(c, nullptr, &alertCount, s); },
        [] { alertCount = 7; },
        [] { return alertCount == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          // The normal call passes no qualifier; the refused one passes badAlertQualifier.
          return QXGetAlertCount(c, &badAlertQualifier, &alertCount, s);
        },
        142}},
      {"QXGetMultipleEntryPoints",
       {[](QXControlStruct *c, QXStatusList *s) { return GetMultipleEntryPointsTagged(c, "", s); },
        [] { entryPointNames.count = entryPointTypes.count = entryPointProps.count = 3; },
        [] {
          return entryPointNames.count == 0 && entryPointTypes.count == 0 &&
                 entryPointProps.count == 0;
        },
        [](QXControlStruct *c, QXStatusList *s) {
          return GetMultipleEntryPointsTagged(c, longForm.c_str(), s);
        },
        103}},
      {"QXGetCharMenu",
       {[](QXControlStruct *c, QXStatusList *s) { return GetCharMenuNamed(c, "M", s); },
        [] {
          // The row checks the refresh value and the menu type of menuGot, the only outputs
          // GetCharMenuNamed requests.
          menuRefresh = 5;
          menuGot.menuType = 3;
        },
        [] { return menuRefresh == 0 && menuGot.menuType == 0; },
        [](QXControlStruct *c, QXStatusList *s) { return GetCharMenuNamed(c, nullptr, s); },
        102}},
      {"QXSetCharMenu",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXSetCharMenu(c, "M", "N", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               s);
        },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXSetCharMenu(c, longForm.c_str(), "N", nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, s);
        },
        103}},
      {"QXCreateCharMenu",
       {[](QXControlStruct *c, QXStatusList *s) { return CreateCharMenuWith(c, 1, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return CreateCharMenuWith(c, 4, s); },
        207}},
      {"QXDeleteCharMenu",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteCharMenu(c, "M", 0, s); },
        [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteCharMenu(c, nullptr, 0, s); },
        102}},
      {"QXGetListCharMenu",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetListCharMenu(c, 0, nullptr, nullptr, nullptr, &menuNames, s);
        },
        [] { menuNames.count = 3; },
        [] { return menuNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListCharMenu(c, 0, nullptr, nullptr, nullptr, nullptr, s);
        },
        105}},
      {"QXGetMultipleCharMenus",
       {[](QXControlStruct *c, QXStatusList *s) { return GetMultipleCharMenusOf(c, nullptr, s); },
        [] { menuExists.count = menuLists.count = 3; },
        [] { return menuExists.count == 0 && menuLists.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return GetMultipleCharMenusOf(c, &brokenNames, s);
        },
        165}},
      {"QXExpandSSMenu",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Expands serverSideMenu into menuExpanded. QXExpandCharMenu shares that output, and
          // both fills set its type to 4.
          return QXExpandSSMenu(c, &serverSideMenu, &menuExpanded, s);
        },
        [] { menuExpanded.menuType = 4; },
        [] { return menuExpanded.menuType == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXExpandSSMenu(c, &unnamedMenu, &menuExpanded, s);
        },
        130}},
      {"QXExpandCharMenu",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXExpandCharMenu(c, &menuToExpand, &menuExpanded, s);
        },
        [] { menuExpanded.menuType = 4; },
        [] { return menuExpanded.menuType == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXExpandCharMenu(c, &badMenuType, &menuExpanded, s);
        },
        206}},
      {"QXGetListSQL",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetListSQL(c, "select 1", 0, &sqlRows, nullptr, s);
        },
        [] { sqlRows.count = 3; },
        [] { return sqlRows.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          // An empty SQL text where the normal call passes "select 1", with 261 expected.
          return QXGetListSQL(c, "", 0, &sqlRows, nullptr, s);
        },
        261}},
      {"QXExecuteProcess",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXExecuteProcess(c, "run", &processStatus, &processOutput, s);
        },
        [] {
          processStatus = 3;
          processOutput = reinterpret_cast<char *>(&processStatus);
        },
        [] { return processStatus == 0 && processOutput == nullptr; },
        [](QXControlStruct *c, QXStatusList *s) {
          // A null command with the same outputs, expected to give 117.
          return QXExecuteProcess(c, nullptr, &processStatus, &processOutput, s);
        },
        117}},
      {"QXGetFilter",
       {[](QXControlStruct *c, QXStatusList *s) { return GetFilterNamed(c, "R", s); }, FillRuleOutputs,
        FilterOutputsCleared,
        [](QXControlStruct *c, QXStatusList *s) { return GetFilterNamed(c, nullptr, s); }, 102}},
      {"QXSetFilter",
       {[](QXControlStruct *c, QXStatusList *s) { return SetFilterNamed(c, "R", s); }, [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return SetFilterNamed(c, longForm.c_str(), s); },
        103}},
      {"QXCreateFilter",
       {[](QXControlStruct *c, QXStatusList *s) { return CreateFilterOrdered(c, 1, s); }, [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return CreateFilterOrdered(c, 1001, s); }, 169}},
      {"QXDeleteFilter",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteFilter(c, "R", 0, s); }, [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteFilter(c, nullptr, 0, s); },
        102}},
      {"QXGetListFilter",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Lists filters into ruleNames. The list rows for active links and escalations have the
          // same shape, with the same 105 for a null output.
          return QXGetListFilter(c, nullptr, 0, nullptr, &ruleNames, s);
        },
        [] { ruleNames.count = 3; }, [] { return ruleNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListFilter(c, nullptr, 0, nullptr, nullptr, s);
        },
        105}},
      {"QXGetActiveLink",
       {[](QXControlStruct *c, QXStatusList *s) { return GetActiveLinkNamed(c, "R", s); }, FillRuleOutputs,
        ActiveLinkOutputsCleared,
        [](QXControlStruct *c, QXStatusList *s) { return GetActiveLinkNamed(c, nullptr, s); }, 102}},
      {"QXSetActiveLink",
       {[](QXControlStruct *c, QXStatusList *s) { return SetActiveLinkNamed(c, "R", s); }, [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return SetActiveLinkNamed(c, longForm.c_str(), s); },
        103}},
      {"QXCreateActiveLink",
       {[](QXControlStruct *c, QXStatusList *s) { return CreateActiveLinkMasked(c, 1, s); }, [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return CreateActiveLinkMasked(c, 0x200000, s); }, 187}},
      {"QXDeleteActiveLink",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteActiveLink(c, "R", 0, s); }, [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteActiveLink(c, nullptr, 0, s); },
        102}},
      {"QXGetListActiveLink",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetListActiveLink(c, nullptr, 0, nullptr, &ruleNames, s);
        },
        [] { ruleNames.count = 3; }, [] { return ruleNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListActiveLink(c, nullptr, 0, nullptr, nullptr, s);
        },
        105}},
      {"QXGetEscalation",
       {[](QXControlStruct *c, QXStatusList *s) { return GetEscalationNamed(c, "R", s); }, FillRuleOutputs,
        EscalationOutputsCleared,
        [](QXControlStruct *c, QXStatusList *s) { return GetEscalationNamed(c, nullptr, s); }, 102}},
      {"QXSetEscalation",
       {[](QXControlStruct *c, QXStatusList *s) { return SetEscalationNamed(c, "R", s); }, [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return SetEscalationNamed(c, longForm.c_str(), s); },
        103}},
      {"QXCreateEscalation",
       {[](QXControlStruct *c, QXStatusList *s) { return CreateEscalationAt(c, &hourly, s); }, [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return CreateEscalationAt(c, nullptr, s); }, 247}},
      {"QXDeleteEscalation",
       {[](QXControlStruct *c, QXStatusList *s) { return QXDeleteEscalation(c, "R", 0, s); }, [] {},
        [] { return true; },
        [](QXControlStruct *c, QXStatusList *s) { return QXDeleteEscalation(c, nullptr, 0, s); },
        102}},
      {"QXGetListEscalation",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXGetListEscalation(c, nullptr, 0, nullptr, &ruleNames, s);
        },
        [] { ruleNames.count = 3; }, [] { return ruleNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListEscalation(c, nullptr, 0, nullptr, nullptr, s);
        },
        105}},
      {"QXGetMultipleFilters",
       {[](QXControlStruct *c, QXStatusList *s) { return GetMultipleFiltersOf(c, nullptr, s); },
        [] { ruleNames.count = 3; }, [] { return ruleNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) { return GetMultipleFiltersOf(c, &brokenNames, s); },
        165}},
      {"QXGetMultipleActiveLinks",
       {[](QXControlStruct *c, QXStatusList *s) { return GetMultipleActiveLinksOf(c, nullptr, s); },
        [] { ruleNames.count = 3; }, [] { return ruleNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) { return GetMultipleActiveLinksOf(c, &brokenNames, s); },
        165}},
      {"QXGetMultipleEscalations",
       {[](QXControlStruct *c, QXStatusList *s) { return GetMultipleEscalationsOf(c, nullptr, s); },
        [] { ruleNames.count = 3; }, [] { return ruleNames.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) { return GetMultipleEscalationsOf(c, &brokenNames, s); },
        165}},
      {"QXGetListSQLForActiveLink",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Only the row output varies between the normal and refused calls, so the refused call's
          // 105 is the missing-list number.
          return QXGetListSQLForActiveLink(c, "A", 1, 0, 0, nullptr, nullptr, 0, &sqlRows,
                                           nullptr, nullptr, s);
        },
        [] { sqlRows.count = 3; }, [] { return sqlRows.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetListSQLForActiveLink(c, "A", 1, 0, 0, nullptr, nullptr, 0, nullptr,
                                           nullptr, nullptr, s);
        },
        105}},
      {"QXExecuteProcessForActiveLink",
       {[](QXControlStruct *c, QXStatusList *s) {
          return QXExecuteProcessForActiveLink(c, "A", 1, 0, 0, 0, nullptr, nullptr,
                                               &processStatus, &processOutput, nullptr, s);
        },
        [] {
          processStatus = 3;
          processOutput = reinterpret_cast<char *>(&processStatus);
        },
        [] { return processStatus == 0 && processOutput == nullptr; }, nullptr}},
      {"QXGetServerStatistics",
       {[](QXControlStruct *c, QXStatusList *s) {
          // Shares infoValues with QXGetServerInfo. The fill sets only the count, so cleared
          // checks only the count.
          return QXGetServerStatistics(c, &statisticRequest, &infoValues, s);
        },
        [] { infoValues.count = 3; },
        [] { return infoValues.count == 0; },
        [](QXControlStruct *c, QXStatusList *s) {
          return QXGetServerStatistics(c, &badStatisticRequest, &infoValues, s);
        },
        256}},
  };
  // The same map is returned to every caller for the life of the process.
  return invokers;
}

// Each test takes one row of kRows as its parameter. SetUp fills invoker_ from the map, and
// TearDown ends any session a test left open.
class EntryPointsTest : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    // Each test runs inside its own work directory; later tests build log paths from
    // workDir_.path().
    ASSERT_TRUE(workDir_.Enter("qxentry"));
    // Points QXREGISTRYDIR at the test's own work directory, overwriting any value already set.
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    // Zeroed first, so the session and cache ids start at 0 and TearDown terminates only a session
    // a test opened. The user "Demo" is what WithoutUser removes for the user-less refused calls.
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "127.0.0.1");
    // Skipping here still runs TearDown. invoker_ stays null, and sessionId is 0, so no
    // termination is attempted.
    if (GetParam().ordinal == 0) GTEST_SKIP() << "not exported: reached through other calls";
    auto found = Invokers().find(GetParam().name);
    // A row with no entry in Invokers() fails here, naming the row.
    ASSERT_NE(found, Invokers().end()) << GetParam().name << " has no invoker";
    invoker_ = &found->second;
  }
  void TearDown() override {
    // Only a non-zero session id is terminated. Tests that plant a fake id set it back to 0 before
    // they end for this reason.
    if (control_.sessionId != 0) QXTermination(&control_, &status_);
    // Freed after termination, so entries that QXTermination adds are released too.
    FreeQXStatusList(&status_, 0);
    ASSERT_TRUE(workDir_.Leave());
  }

  qxtest::SessionWorkDir workDir_;
  QXControlStruct control_;
  QXStatusList status_{};
  const Invoker *invoker_ = nullptr;
};

// The call gets no status list at all. The control record must come back byte for byte as it went
// in, and the outputs must read as cleared.
TEST_P(EntryPointsTest, NoStatusListGivesFourAfterClearingOutputsAndTouchesNothingElse) {
  // A non-zero id with no session behind it, so this call also runs without a real session.
  control_.sessionId = 0x7fff0001;  // names no session either
  // A non-zero cache id, so the byte comparison would catch the call resetting it.
  control_.cacheId = 55;
  QXControlStruct before = control_;
  invoker_->fill();
  EXPECT_EQ(invoker_->call(&control_, nullptr), QX_RETURN_BAD_STATUS);
  EXPECT_TRUE(invoker_->cleared());
  // Compares the whole struct, including the user and server strings set in SetUp.
  EXPECT_EQ(std::memcmp(&before, &control_, sizeof control_), 0);
  // Reset so that TearDown does not try to terminate the fake session.
  control_.sessionId = 0;
}

// A status list is given this time, but the session id names no session. The call must empty the
// list of earlier entries and report exactly one error, 161.
TEST_P(EntryPointsTest, NoSessionGivesThreeWithError161AndDropsEarlierEntries) {
  // A planted warning. If the call kept it, numItems would be 2 and the next assertion fails.
  AppendStatus(&status_, QX_MSG_WARNING, 4711, "left from an earlier call");
  control_.sessionId = 0x7fff0001;
  invoker_->fill();
  // Expected even though the outputs were filled with garbage; they must still be cleared on this
  // path.
  EXPECT_EQ(invoker_->call(&control_, &status_), QX_RETURN_FATAL);
  EXPECT_TRUE(invoker_->cleared());
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
  EXPECT_EQ(status_.statusList[0].messageNum, 161);
  // Cleared as in the previous test, so TearDown skips QXTermination.
  control_.sessionId = 0;
}

// Starts a real session, then makes the refused call. It must return the error level with one
// error entry carrying the row's refusedNumber.
TEST_P(EntryPointsTest, RefusedArgumentGivesOneErrorAndTwoWithoutContactingAServer) {
  if (!invoker_->refused) GTEST_SKIP() << "checks no argument";
  // No server listens on this port: a call that went past the checks would
  // report a connection failure instead of the check's entry.
  setenv("QXTCPPORT", "1", 1);
  // Below the error level means initialization succeeded, possibly with warnings, and a session id
  // is now set for TearDown to end.
  ASSERT_LT(QXInitialization(&control_, &status_), QX_RETURN_ERROR);
  // Emptied so that the single entry checked afterwards can only come from the refused call.
  FreeQXStatusList(&status_, 0);
  EXPECT_EQ(invoker_->refused(&control_, &status_), QX_RETURN_ERROR);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
  EXPECT_EQ(status_.statusList[0].messageNum, invoker_->refusedNumber);
  // Restored so that later tests see no port setting.
  unsetenv("QXTCPPORT");
}

// With recording on, neither a call without a status list nor a refused
// argument leaves a record in the logs: they hold what a recording with no
// call at all holds.
TEST_P(EntryPointsTest, CallsEndedByTheCommonStepsWriteNoLogRecord) {
  // The port is set the same way as in the refused-argument test.
  setenv("QXTCPPORT", "1", 1);  // a call that went further would fail to connect
  ASSERT_LT(QXInitialization(&control_, &status_), QX_RETURN_ERROR);
  FreeQXStatusList(&status_, 0);
  // Returns the file's size, or -1 when stat fails, for instance when the file does not exist.
  auto logSize = [this](const char *name) {
    struct stat info {};
    return stat((workDir_.path() + "/" + name).c_str(), &info) == 0 ? info.st_size : off_t{-1};
  };
  // Records into the given command and result files around calls. The ASSERT_EQs leave only this
  // lambda when they fail, not the test, and their failures are still reported.
  auto record = [this](const char *command, const char *result, const std::function<void()> &calls) {
    ASSERT_EQ(QXStartRecording(&control_, (workDir_.path() + "/" + command).c_str(),
                               (workDir_.path() + "/" + result).c_str(), &status_),
              0);
    calls();
    ASSERT_EQ(QXStopRecording(&control_, &status_), 0);
  };
  // The baseline: the two files a recording with no calls at all produces.
  record("empty.cmd", "empty.res", [] {});
  record("calls.cmd", "calls.res", [this] {
    // The same checks as the no-status-list test, run while recording is on, so a failing call
    // shows up here as well as in the log sizes.
    QXControlStruct before = control_;
    invoker_->fill();
    EXPECT_EQ(invoker_->call(&control_, nullptr), QX_RETURN_BAD_STATUS);
    EXPECT_TRUE(invoker_->cleared());
    EXPECT_EQ(std::memcmp(&before, &control_, sizeof control_), 0);
    // Rows without an argument check stop after the no-status-list call.
    if (!invoker_->refused) return;
    EXPECT_EQ(invoker_->refused(&control_, &status_), QX_RETURN_ERROR);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageNum, invoker_->refusedNumber);
    // Emptied so the refused call's entry is not left in status_ after recording stops.
    FreeQXStatusList(&status_, 0);
  });
  // Makes sure the baseline file exists. Otherwise two missing files would both give -1 and
  // compare equal.
  EXPECT_GE(logSize("empty.cmd"), 0);
  // An equal size means the calls wrote nothing beyond what an empty recording holds.
  EXPECT_EQ(logSize("calls.cmd"), logSize("empty.cmd"));
  EXPECT_EQ(logSize("calls.res"), logSize("empty.res"));
  unsetenv("QXTCPPORT");
}

// The ordinal a row states is the one the library exports the name under.
TEST_P(EntryPointsTest, RowOrdinalIsTheExportedOrdinal) {
  const void *byName = nullptr;
  const void *byOrdinal = nullptr;
  // Scans the whole table. If a name or ordinal appears more than once, the last match wins.
  for (const QXOrdinalEntry *e = qxapi70_ordinal_table; e->name != nullptr; ++e) {
    if (std::strcmp(e->name, GetParam().name) == 0) byName = e->address;
    if (e->ordinal == GetParam().ordinal) byOrdinal = e->address;
  }
  // Fails when no entry in the table has the row's name.
  ASSERT_NE(byName, nullptr) << GetParam().name << " is not exported";
  // Fails when no entry has the row's ordinal, since byOrdinal is then null, or when the entry
  // with that ordinal has a different address.
  EXPECT_EQ(byOrdinal, byName) << GetParam().name << " @" << GetParam().ordinal;
}

// One instance per row of kRows, each named after the row's entry point, so a failure names the
// entry point directly.
INSTANTIATE_TEST_SUITE_P(EveryRow, EntryPointsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
