// What each API call prints between the return code and the status list of
// its result record: one PrintResults<Call> per call, taking the call's
// out-parameters (null: not given by the caller, printed not at all).
#ifndef QX_API_RECORDING_RESULT_LOG_CALLS_H
#define QX_API_RECORDING_RESULT_LOG_CALLS_H

#include <cstdint>

#include "qx/qxrecords.h"

namespace qxapi {

// The trailer of server objects: help text, last update time, owner, last
// changer and change diary.
struct ObjectTrailer {
  char *const *helpText = nullptr;
  const QXTimestamp *timestamp = nullptr;
  const char *owner = nullptr;
  const char *lastChanged = nullptr;
  char *const *changeDiary = nullptr;
};

// The same members of a multiple-object call, one list item per object.
struct ObjectTrailerLists {
  const QXTextStringList *helpTexts = nullptr;
  const QXTimestampList *timestamps = nullptr;
  const QXNameList *owners = nullptr;
  const QXNameList *lastChanged = nullptr;
  const QXTextStringList *changeDiaries = nullptr;
  ObjectTrailer At(uint32_t i) const;
};

struct SchemaResults {
  const QXCompoundSchema *schema = nullptr;
  const QXPermissionList *permissions = nullptr;
  const QXInternalIdList *subAdminGroups = nullptr;
  const QXEntryListFieldList *listFields = nullptr;
  const QXSortList *sortList = nullptr;
  const QXIndexList *indexes = nullptr;
  const QXArchiveInfoStruct *archive = nullptr;
  const QXAuditInfoStruct *audit = nullptr;
  const char *defaultVui = nullptr;
  ObjectTrailer trailer;
  const QXPropList *properties = nullptr;
};
struct MultipleSchemaResults {
  const QXBooleanList *exists = nullptr;
  const QXNameList *names = nullptr;
  const QXCompoundSchemaList *schemas = nullptr;
  const QXPermissionListList *permissions = nullptr;
  const QXInternalIdListList *subAdminGroups = nullptr;
  const QXEntryListFieldListList *listFields = nullptr;
  const QXSortListList *sortLists = nullptr;
  const QXIndexListList *indexes = nullptr;
  const QXArchiveInfoList *archives = nullptr;
  const QXAuditInfoList *audits = nullptr;
  const QXNameList *defaultVuis = nullptr;
  ObjectTrailerLists trailers;
  const QXPropListList *properties = nullptr;
};

struct FieldResults {
  const char *name = nullptr;
  const QXFieldMappingStruct *mapping = nullptr;
  const uint32_t *dataType = nullptr;
  const uint32_t *option = nullptr;
  const uint32_t *createMode = nullptr;
  const uint32_t *bitOption = nullptr;
  const QXValueStruct *defaultValue = nullptr;
  const QXPermissionList *permissions = nullptr;
  const QXFieldLimitStruct *limit = nullptr;
  const QXDisplayInstanceList *display = nullptr;
  ObjectTrailer trailer;
};
struct MultipleFieldResults {
  const QXBooleanList *exists = nullptr;
  const QXInternalIdList *fieldIds = nullptr;
  const QXNameList *names = nullptr;
  const QXFieldMappingList *mappings = nullptr;
  const QXUnsignedIntList *dataTypes = nullptr;
  const QXUnsignedIntList *options = nullptr;
  const QXUnsignedIntList *createModes = nullptr;
  const QXUnsignedIntList *bitOptions = nullptr;
  const QXValueList *defaultValues = nullptr;
  const QXPermissionListList *permissions = nullptr;
  const QXFieldLimitList *limits = nullptr;
  const QXDisplayInstanceListList *displays = nullptr;
  ObjectTrailerLists trailers;
};

struct CharMenuResults {
  const uint32_t *refreshCode = nullptr;
  const QXCharMenuStruct *menu = nullptr;
  ObjectTrailer trailer;
  const QXPropList *properties = nullptr;
};
struct MultipleCharMenuResults {
  const QXBooleanList *exists = nullptr;
  const QXNameList *names = nullptr;
  const QXUnsignedIntList *refreshCodes = nullptr;
  const QXCharMenuStructList *menus = nullptr;
  ObjectTrailerLists trailers;
  const QXPropListList *properties = nullptr;
};

struct FilterResults {
  const uint32_t *order = nullptr;
  const QXWorkflowConnectStruct *schemas = nullptr;
  const uint32_t *operations = nullptr;
  const uint32_t *enable = nullptr;
  const QXQualifierStruct *query = nullptr;
  const QXFilterActionList *actions = nullptr;
  const QXFilterActionList *elseActions = nullptr;
  ObjectTrailer trailer;
  const QXPropList *properties = nullptr;
};
struct MultipleFilterResults {
  const QXBooleanList *exists = nullptr;
  const QXNameList *names = nullptr;
  const QXUnsignedIntList *orders = nullptr;
  const QXWorkflowConnectList *schemas = nullptr;
  const QXUnsignedIntList *operations = nullptr;
  const QXUnsignedIntList *enables = nullptr;
  const QXQualifierList *queries = nullptr;
  const QXFilterActionListList *actions = nullptr;
  const QXFilterActionListList *elseActions = nullptr;
  ObjectTrailerLists trailers;
};

struct ActiveLinkResults {
  const uint32_t *order = nullptr;
  const QXWorkflowConnectStruct *schemas = nullptr;
  const QXInternalIdList *groups = nullptr;
  const uint32_t *executeMask = nullptr;
  const QXInternalId *controlField = nullptr;
  const QXInternalId *focusField = nullptr;
  const uint32_t *enable = nullptr;
  const QXQualifierStruct *query = nullptr;
  const QXActiveLinkActionList *actions = nullptr;
  const QXActiveLinkActionList *elseActions = nullptr;
  ObjectTrailer trailer;
  const QXPropList *properties = nullptr;
};
struct MultipleActiveLinkResults {
  const QXBooleanList *exists = nullptr;
  const QXNameList *names = nullptr;
  const QXUnsignedIntList *orders = nullptr;
  const QXWorkflowConnectList *schemas = nullptr;
  const QXInternalIdListList *groups = nullptr;
  const QXUnsignedIntList *executeMasks = nullptr;
  const QXInternalIdList *controlFields = nullptr;
  const QXInternalIdList *focusFields = nullptr;
  const QXUnsignedIntList *enables = nullptr;
  const QXQualifierList *queries = nullptr;
  const QXActiveLinkActionListList *actions = nullptr;
  const QXActiveLinkActionListList *elseActions = nullptr;
  ObjectTrailerLists trailers;
  const QXPropListList *properties = nullptr;
};

struct EscalationResults {
  const QXEscalationTmStruct *time = nullptr;
  const QXWorkflowConnectStruct *schemas = nullptr;
  const uint32_t *enable = nullptr;
  const QXQualifierStruct *query = nullptr;
  const QXFilterActionList *actions = nullptr;
  const QXFilterActionList *elseActions = nullptr;
  ObjectTrailer trailer;
  const QXPropList *properties = nullptr;
};
struct MultipleEscalationResults {
  const QXBooleanList *exists = nullptr;
  const QXNameList *names = nullptr;
  const QXEscalationTmList *times = nullptr;
  const QXWorkflowConnectList *schemas = nullptr;
  const QXUnsignedIntList *enables = nullptr;
  const QXQualifierList *queries = nullptr;
  const QXFilterActionListList *actions = nullptr;
  const QXFilterActionListList *elseActions = nullptr;
  ObjectTrailerLists trailers;
  const QXPropListList *properties = nullptr;
};

struct VuiResults {
  const char *name = nullptr;
  const char *locale = nullptr;
  const uint32_t *type = nullptr;
  const QXPropList *properties = nullptr;
  ObjectTrailer trailer;
};
struct MultipleVuiResults {
  const QXBooleanList *exists = nullptr;
  const QXInternalIdList *vuiIds = nullptr;
  const QXNameList *names = nullptr;
  const QXLocaleList *locales = nullptr;
  const QXUnsignedIntList *types = nullptr;
  ObjectTrailerLists trailers;
};

struct ContainerResults {
  const QXPermissionList *permissions = nullptr;
  const QXInternalIdList *subAdminGroups = nullptr;
  const QXContainerOwnerObjList *owners = nullptr;
  char *const *label = nullptr;
  char *const *description = nullptr;
  const uint32_t *type = nullptr;
  const QXReferenceList *references = nullptr;
  ObjectTrailer trailer;
  const QXPropList *properties = nullptr;
};
struct MultipleContainerResults {
  const QXBooleanList *exists = nullptr;
  const QXNameList *names = nullptr;
  const QXPermissionListList *permissions = nullptr;
  const QXInternalIdListList *subAdminGroups = nullptr;
  const QXContainerOwnerObjListList *owners = nullptr;
  const QXTextStringList *labels = nullptr;
  const QXTextStringList *descriptions = nullptr;
  const QXUnsignedIntList *types = nullptr;
  const QXReferenceListList *references = nullptr;
  ObjectTrailerLists trailers;
  const QXPropListList *properties = nullptr;
};

struct MultipleEntryPointResults {
  const QXNameList *names = nullptr;
  const QXUnsignedIntList *types = nullptr;
  const QXNameList *ownerApplications = nullptr;
  const QXPermissionListList *permissions = nullptr;
  const QXContainerOwnerObjListList *owners = nullptr;
  const QXReferenceListList *references = nullptr;
  const QXTimestampList *timestamps = nullptr;
  const QXPropListList *properties = nullptr;
};

struct FormCacheResults {
  const QXTimestamp *formLastChanged = nullptr;
  const int32_t *activeLinks = nullptr;
  const int32_t *changedActiveLinks = nullptr;
  const QXNameList *changedMenus = nullptr;
  const QXTimestamp *groupsLastChanged = nullptr;
  const QXTimestamp *userLastChanged = nullptr;
  const QXNameList *changedGuides = nullptr;
};

struct AlertMessageResults {
  const QXTimestamp *timestamp = nullptr;
  const uint32_t *sourceType = nullptr;
  const uint32_t *priority = nullptr;
  char *const *alertText = nullptr;
  char *const *sourceTag = nullptr;
  char *const *serverName = nullptr;
  char *const *serverAddress = nullptr;
  char *const *formName = nullptr;
  char *const *objectId = nullptr;
};

// Entries.
void PrintResultsQXGetEntry(const QXFieldValueList *values);
void PrintResultsQXServiceEntry(const QXFieldValueList *values);
void PrintResultsQXGetMultipleEntries(const QXFieldValueListList *values);
void PrintResultsQXCreateEntry(const char *entryId);
void PrintResultsQXMergeEntry(const char *entryId);
void PrintResultsQXGetListEntry(const QXEntryListList *entries, const uint32_t *matches);
void PrintResultsQXGetListEntryWithFields(const QXEntryListFieldValueList *entries,
                                          const uint32_t *matches);
void PrintResultsQXGetListEntryBlocks(const QXEntryBlockList *blocks, const uint32_t *matches);
void PrintResultsQXGetEntryStatistics(const QXStatisticsResultList *results);
void PrintResultsQXEndBulkEntryTransaction(const QXBulkEntryReturnList *results);
// SQL and processes.
void PrintResultsQXGetListSQL(const QXValueListList *values, const uint32_t *matches);
void PrintResultsQXGetListSQLForActiveLink(const QXValueListList *values, const uint32_t *matches,
                                           char *const *returnedCommand);
void PrintResultsQXExecuteProcess(const int32_t *returnStatus, char *const *output);
void PrintResultsQXExecuteProcessForActiveLink(const int32_t *returnStatus, char *const *output,
                                               char *const *returnedCommand);
// Local codecs.
void PrintResultsQXLoadQXQualifierStruct(const QXQualifierStruct *qualifier);
void PrintResultsQXDecodeQXQualifierStruct(const QXQualifierStruct *qualifier);
void PrintResultsQXDecodeQXAssignStruct(const QXAssignStruct *assign);
void PrintResultsQXEncodeQXQualifierStruct(char *const *text);
void PrintResultsQXEncodeQXAssignStruct(char *const *text);
void PrintResultsQXEncodeDiary(char *const *text);
void PrintResultsQXEncodeStatusHistory(char *const *text);
void PrintResultsQXDecodeDiary(const QXDiaryList *list);
void PrintResultsQXDecodeStatusHistory(const QXStatusHistoryList *list);
// Forms, fields and menus.
void PrintResultsQXGetSchema(const SchemaResults &results);
void PrintResultsQXGetMultipleSchemas(const MultipleSchemaResults &results);
void PrintResultsQXGetListSchema(const QXNameList *names);
void PrintResultsQXGetListSchemaWithAlias(const QXNameList *names, const QXNameList *aliases);
void PrintResultsQXGetField(const FieldResults &results);
void PrintResultsQXGetMultipleFields(const MultipleFieldResults &results);
void PrintResultsQXGetListField(const QXInternalIdList *fieldIds);
void PrintResultsQXGetMultipleExtFieldCandidates(const QXFieldMappingList *mappings,
                                                 const QXFieldLimitList *limits,
                                                 const QXUnsignedIntList *dataTypes);
void PrintResultsQXGetCharMenu(const CharMenuResults &results);
void PrintResultsQXGetMultipleCharMenus(const MultipleCharMenuResults &results);
void PrintResultsQXGetListCharMenu(const QXNameList *names);
void PrintResultsQXExpandCharMenu(const QXCharMenuStruct *menu);
// Workflow.
void PrintResultsQXGetFilter(const FilterResults &results);
void PrintResultsQXGetMultipleFilters(const MultipleFilterResults &results);
void PrintResultsQXGetListFilter(const QXNameList *names);
void PrintResultsQXGetActiveLink(const ActiveLinkResults &results);
void PrintResultsQXGetMultipleActiveLinks(const MultipleActiveLinkResults &results);
void PrintResultsQXGetListActiveLink(const QXNameList *names);
void PrintResultsQXGetEscalation(const EscalationResults &results);
void PrintResultsQXGetMultipleEscalations(const MultipleEscalationResults &results);
void PrintResultsQXGetListEscalation(const QXNameList *names);
// Views and containers.
void PrintResultsQXGetVUI(const VuiResults &results);
void PrintResultsQXGetMultipleVUIs(const MultipleVuiResults &results);
void PrintResultsQXCreateVUI(const QXInternalId *vuiId);
void PrintResultsQXGetListVUI(const QXInternalIdList *vuiIds);
void PrintResultsQXGetContainer(const ContainerResults &results);
void PrintResultsQXGetMultipleContainers(const MultipleContainerResults &results);
void PrintResultsQXGetListContainer(const QXContainerInfoList *containers);
void PrintResultsQXGetMultipleEntryPoints(const MultipleEntryPointResults &results);
// Users, groups and the server.
void PrintResultsQXGetListGroup(const QXGroupInfoList *groups);
void PrintResultsQXGetListRole(const QXRoleInfoList *roles);
void PrintResultsQXGetListUser(const QXUserInfoList *users);
void PrintResultsQXVerifyUser(const QXBoolean *admin, const QXBoolean *subAdmin,
                              const QXBoolean *customize);
void PrintResultsQXGetListServer(const QXServerNameList *servers);
void PrintResultsQXGetServerInfo(const QXServerInfoList *info);
void PrintResultsQXGetServerStatistics(const QXServerInfoList *statistics);
void PrintResultsQXGetFullTextInfo(const QXFullTextInfoList *info);
void PrintResultsQXGetServerCharSet(const char *name);
void PrintResultsQXGetClientCharSet(const char *name);
// Session, localized texts and application states.
void PrintResultsQXGetSessionConfiguration(const QXValueStruct *value);
void PrintResultsQXGetLocalizedValue(const QXValueStruct *value, const QXTimestamp *timestamp);
void PrintResultsQXGetMultipleLocalizedValues(const QXLocalizedRequestList *requests,
                                              const QXValueList *values,
                                              const QXTimestampList *timestamps);
void PrintResultsQXGetListApplicationState(const QXNameList *states);
void PrintResultsQXGetApplicationState(const char *state);
void PrintResultsQXValidateFormCache(const FormCacheResults &results);
// Alerts and currencies.
void PrintResultsQXCreateAlertEvent(const char *entryId);
void PrintResultsQXGetListAlertUser(const QXAccessNameList *users);
void PrintResultsQXGetAlertCount(const int32_t *count);
void PrintResultsQXDecodeAlertMessage(const AlertMessageResults &results);
void PrintResultsQXGetCurrencyRatio(const QXValueStruct *value);
void PrintResultsQXGetMultipleCurrencyRatioSets(const QXTextStringList *sets);

}  // namespace qxapi

#endif
