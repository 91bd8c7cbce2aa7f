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
  // Each member points at the caller's out-parameter for that part of the trailer, and null means
  // the caller did not ask for it. The text members are char *const *, pointing at the caller's
  // char pointer.
  char *const *helpText = nullptr;
  const QXTimestamp *timestamp = nullptr;
  const char *owner = nullptr;
  const char *lastChanged = nullptr;
  char *const *changeDiary = nullptr;
};

// The same members of a multiple-object call, one list item per object.
struct ObjectTrailerLists {
  // Each list, when given, holds one item per object of the multiple-object call, and any of the
  // five may be given without the others.
  const QXTextStringList *helpTexts = nullptr;
  const QXTimestampList *timestamps = nullptr;
  const QXNameList *owners = nullptr;
  const QXNameList *lastChanged = nullptr;
  const QXTextStringList *changeDiaries = nullptr;
  // Gives the trailer of object i, built from item i of each list. This is what TrailerSlot::At
  // hands out, so a trailer row of a MultipleResults struct turns into the ObjectTrailer member of
  // the one-object struct.
  ObjectTrailer At(uint32_t i) const;
};

// How one member of a server object's results is given: as the single
// out-parameter of the call for one object, and as the list of the
// multiple-object call, whose item `i` stands for the same member of object
// `i`.
template <typename T, typename L>
struct RecordSlot {
  using One = const T *;
  using Many = const L *;
  // Returns the address of item i, or null when the list was not given, has no item array, or has
  // count not above i. A list shorter than the object count therefore reads as "not given" for the
  // later objects. For example, with count 3, At(list, 2) is &items[2] and At(list, 3) is null.
  static One At(Many list, uint32_t i) { return list != nullptr && i < list->count && list->items != nullptr ? &list->items[i] : nullptr; }
};
// The one-object form of a name is the name as a C string (const char *), not a pointer to a list
// item, so that it matches a name out-parameter such as defaultVui in SchemaResults.
struct NameSlot {  // a name (QXName out-parameter) per object
  using One = const char *;
  using Many = const QXNameList *;
  // Reuses RecordSlot's null and bounds checks on the QXName list, then returns the name itself.
  // Object i of a missing or short list gets null.
  static One At(Many list, uint32_t i) { return RecordSlot<QXName, QXNameList>::At(list, i) != nullptr ? list->items[i] : nullptr; }
};
using TextSlot = RecordSlot<char *, QXTextStringList>;       // an owned text per object
using UnsignedSlot = RecordSlot<uint32_t, QXUnsignedIntList>;
using IdSlot = RecordSlot<QXInternalId, QXInternalIdList>;
// Unlike the other slots, both forms are structs of pointers. The Many form is held by value, so a
// trailer has no single null and each of its parts is given or missing on its own.
struct TrailerSlot {
  using One = ObjectTrailer;
  using Many = ObjectTrailerLists;
  // Takes the lists by reference and returns a fresh ObjectTrailer for object i.
  static One At(const Many &lists, uint32_t i) { return lists.At(i); }
};

// The members of each kind of server object, one row each:
// X(slot, member).
#define QX_SCHEMA_RESULTS(X)                                              \
  X(QX_SLOT(QXCompoundSchema, QXCompoundSchemaList), schema)               \
  X(QX_SLOT(QXPermissionList, QXPermissionListList), permissions)          \
  X(QX_SLOT(QXInternalIdList, QXInternalIdListList), subAdminGroups)       \
  X(QX_SLOT(QXEntryListFieldList, QXEntryListFieldListList), listFields)   \
  X(QX_SLOT(QXSortList, QXSortListList), sortList)                         \
  X(QX_SLOT(QXIndexList, QXIndexListList), indexes)                        \
  X(QX_SLOT(QXArchiveInfoStruct, QXArchiveInfoList), archive)              \
  X(QX_SLOT(QXAuditInfoStruct, QXAuditInfoList), audit)                    \
  X(NameSlot, defaultVui)                                                  \
  X(TrailerSlot, trailer)                                                  \
  X(QX_SLOT(QXPropList, QXPropListList), properties)

// Each row X(slot, member) becomes one member: slot::One in FieldResults and slot::Many in
// MultipleFieldResults, in row order. Names and unsigned members use the ready-made slots, and the
// other rows pair a single struct with its list type through QX_SLOT.
#define QX_FIELD_RESULTS(X)                                                   \
  X(NameSlot, name)                                                            \
  X(QX_SLOT(QXFieldMappingStruct, QXFieldMappingList), mapping)                \
  X(UnsignedSlot, dataType)                                                    \
  X(UnsignedSlot, option)                                                      \
  X(UnsignedSlot, createMode)                                                  \
  X(UnsignedSlot, bitOption)                                                   \
  X(QX_SLOT(QXValueStruct, QXValueList), defaultValue)                         \
  X(QX_SLOT(QXPermissionList, QXPermissionListList), permissions)              \
  X(QX_SLOT(QXFieldLimitStruct, QXFieldLimitList), limit)                      \
  X(QX_SLOT(QXDisplayInstanceList, QXDisplayInstanceListList), display)        \
  X(TrailerSlot, trailer)

// The refresh code is a plain unsigned out-parameter, so its Many form is a QXUnsignedIntList with
// one number per menu.
#define QX_CHAR_MENU_RESULTS(X)                              \
  X(UnsignedSlot, refreshCode)                                \
  X(QX_SLOT(QXCharMenuStruct, QXCharMenuStructList), menu)    \
  X(TrailerSlot, trailer)                                     \
  X(QX_SLOT(QXPropList, QXPropListList), properties)

// actions and elseActions have the same slot type, so the struct members are told apart only by
// their names.
#define QX_FILTER_RESULTS(X)                                              \
  X(UnsignedSlot, order)                                                   \
  X(QX_SLOT(QXWorkflowConnectStruct, QXWorkflowConnectList), schemas)      \
  X(UnsignedSlot, operations)                                              \
  X(UnsignedSlot, enable)                                                  \
  X(QX_SLOT(QXQualifierStruct, QXQualifierList), query)                    \
  X(QX_SLOT(QXFilterActionList, QXFilterActionListList), actions)          \
  X(QX_SLOT(QXFilterActionList, QXFilterActionListList), elseActions)      \
  X(TrailerSlot, trailer)                                                  \
  X(QX_SLOT(QXPropList, QXPropListList), properties)

// groups is itself a list per object, so its Many form is a list of lists. controlField and
// focusField are single internal ids, taken from a QXInternalIdList in the multiple-object call.
#define QX_ACTIVE_LINK_RESULTS(X)                                             \
  X(UnsignedSlot, order)                                                       \
  X(QX_SLOT(QXWorkflowConnectStruct, QXWorkflowConnectList), schemas)          \
  X(QX_SLOT(QXInternalIdList, QXInternalIdListList), groups)                   \
  X(UnsignedSlot, executeMask)                                                 \
  X(IdSlot, controlField)                                                      \
  X(IdSlot, focusField)                                                        \
  X(UnsignedSlot, enable)                                                      \
  X(QX_SLOT(QXQualifierStruct, QXQualifierList), query)                        \
  X(QX_SLOT(QXActiveLinkActionList, QXActiveLinkActionListList), actions)      \
  X(QX_SLOT(QXActiveLinkActionList, QXActiveLinkActionListList), elseActions)  \
  X(TrailerSlot, trailer)                                                      \
  X(QX_SLOT(QXPropList, QXPropListList), properties)

// The escalation time uses its own struct and list. The other rows match the filter rows from
// schemas onward.
#define QX_ESCALATION_RESULTS(X)                                          \
  X(QX_SLOT(QXEscalationTmStruct, QXEscalationTmList), time)               \
  X(QX_SLOT(QXWorkflowConnectStruct, QXWorkflowConnectList), schemas)      \
  X(UnsignedSlot, enable)                                                  \
  X(QX_SLOT(QXQualifierStruct, QXQualifierList), query)                    \
  X(QX_SLOT(QXFilterActionList, QXFilterActionListList), actions)          \
  X(QX_SLOT(QXFilterActionList, QXFilterActionListList), elseActions)      \
  X(TrailerSlot, trailer)                                                  \
  X(QX_SLOT(QXPropList, QXPropListList), properties)

// Here the trailer row comes after properties, so VuiResults has the two in the opposite order
// from the other kinds.
#define QX_VUI_RESULTS(X)                           \
  X(NameSlot, name)                                  \
  X(QX_SLOT(QXLocale, QXLocaleList), locale)         \
  X(UnsignedSlot, type)                              \
  X(QX_SLOT(QXPropList, QXPropListList), properties) \
  X(TrailerSlot, trailer)

// label and description are owned texts (TextSlot), so their one-object members are char *const *,
// pointers to the caller's char pointer.
#define QX_CONTAINER_RESULTS(X)                                              \
  X(QX_SLOT(QXPermissionList, QXPermissionListList), permissions)             \
  X(QX_SLOT(QXInternalIdList, QXInternalIdListList), subAdminGroups)          \
  X(QX_SLOT(QXContainerOwnerObjList, QXContainerOwnerObjListList), owners)    \
  X(TextSlot, label)                                                          \
  X(TextSlot, description)                                                    \
  X(UnsignedSlot, type)                                                       \
  X(QX_SLOT(QXReferenceList, QXReferenceListList), references)                \
  X(TrailerSlot, trailer)                                                     \
  X(QX_SLOT(QXPropList, QXPropListList), properties)

// Macros inside the row lists expand only where the lists are used, so QX_SLOT must be defined
// before the first QX_OBJECT_RESULTS below, not before the lists.
#define QX_SLOT(T, L) RecordSlot<T, L>
// The {} value-initializes each member: pointer members start null, and an ObjectTrailer member
// gets its own null defaults. A member the caller leaves unset thus reads as "not given".
#define QX_ONE_MEMBER(slot, member) slot::One member{};
// The same for the list members of the multiple-object struct. An unset list is null, and
// RecordSlot::At then yields null for every object.
#define QX_MANY_MEMBER(slot, member) slot::Many member{};
// Results<Kind> holds the out-parameters of the one-object call;
// MultipleResults<Kind> the lists of the multiple-object call, with which
// objects exist and the names (or ids) they were asked by.
#define QX_OBJECT_RESULTS(Kind, ROWS)                 \
  struct Kind##Results {                              \
    ROWS(QX_ONE_MEMBER)                               \
  };                                                  \
  struct Multiple##Kind##Results {                    \
    const QXBooleanList *exists = nullptr;            \
    const QXNameList *names = nullptr;                \
    const QXInternalIdList *ids = nullptr;            \
    ROWS(QX_MANY_MEMBER)                              \
    Kind##Results At(uint32_t i) const;               \
  };
// Each line makes two structs. For example, the row X(NameSlot, defaultVui) gives SchemaResults a
// const char *defaultVui and MultipleSchemaResults a const QXNameList *defaultVui. The exists,
// names and ids lists belong only to the multiple form, and At(i) gathers item i of every row list
// into one SchemaResults.
QX_OBJECT_RESULTS(Schema, QX_SCHEMA_RESULTS)
QX_OBJECT_RESULTS(Field, QX_FIELD_RESULTS)
QX_OBJECT_RESULTS(CharMenu, QX_CHAR_MENU_RESULTS)
QX_OBJECT_RESULTS(Filter, QX_FILTER_RESULTS)
QX_OBJECT_RESULTS(ActiveLink, QX_ACTIVE_LINK_RESULTS)
QX_OBJECT_RESULTS(Escalation, QX_ESCALATION_RESULTS)
QX_OBJECT_RESULTS(Vui, QX_VUI_RESULTS)
QX_OBJECT_RESULTS(Container, QX_CONTAINER_RESULTS)
#undef QX_OBJECT_RESULTS
#undef QX_ONE_MEMBER
#undef QX_MANY_MEMBER

struct MultipleEntryPointResults {
  // Written out by hand rather than through QX_OBJECT_RESULTS, so it has no one-object counterpart
  // and no At. Each member is one list from the call, null when the caller did not ask for it.
  const QXNameList *names = nullptr;
  const QXUnsignedIntList *types = nullptr;
  const QXTextStringList *displayLabels = nullptr;
  const QXNameList *ownerApplications = nullptr;
  const QXTextStringList *ownerApplicationLabels = nullptr;
  const QXPermissionListList *permissions = nullptr;
  const QXContainerOwnerObjListList *owners = nullptr;
  const QXTextStringList *descriptions = nullptr;
  const QXReferenceListList *references = nullptr;
  const QXTextStringList *helpTexts = nullptr;
  const QXTimestampList *timestamps = nullptr;
  const QXPropListList *properties = nullptr;
};

struct FormCacheResults {
  // Each member points at one out-parameter of the form-cache check, null when not given. The
  // active-link members are signed counts, and the changed menus and guides are name lists.
  const QXTimestamp *formLastChanged = nullptr;
  const int32_t *activeLinks = nullptr;
  const int32_t *changedActiveLinks = nullptr;
  const QXNameList *changedMenus = nullptr;
  const QXTimestamp *groupsLastChanged = nullptr;
  const QXTimestamp *userLastChanged = nullptr;
  const QXNameList *changedGuides = nullptr;
};

struct AlertMessageResults {
  // One pointer per out-parameter of the alert-message decoder. The text parts are char *const *,
  // that is, the caller's char pointer, and null ones are not printed.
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
// Same shape as PrintResultsQXGetEntry: a single field-value list, null when not asked for.
void PrintResultsQXServiceEntry(const QXFieldValueList *values);
void PrintResultsQXGetMultipleEntries(const QXFieldValueListList *values);
void PrintResultsQXCreateEntry(const char *entryId);
void PrintResultsQXMergeEntry(const char *entryId);
// The match count is a separate out-parameter, so it can be given without the entry list or the
// other way round.
void PrintResultsQXGetListEntry(const QXEntryListList *entries, const uint32_t *matches);
void PrintResultsQXGetListEntryWithFields(const QXEntryListFieldValueList *entries,
                                          const uint32_t *matches);
void PrintResultsQXGetListEntryBlocks(const QXEntryBlockList *blocks, const uint32_t *matches);
void PrintResultsQXGetEntryStatistics(const QXStatisticsResultList *results);
void PrintResultsQXEndBulkEntryTransaction(const QXBulkEntryReturnList *results);
// SQL and processes.
void PrintResultsQXGetListSQL(const QXValueListList *values, const uint32_t *matches);
// returnedCommand points at the caller's char pointer and is null when the caller did not ask for
// the command text.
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
// Takes the struct by reference, so the struct itself is never null. Whether each member was given
// is decided per member, and per object through the slot At functions.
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
// Each of the three flags is its own out-parameter and may be null independently of the others.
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
// The requests are passed alongside the values and timestamps returned for them.
void PrintResultsQXGetMultipleLocalizedValues(const QXLocalizedRequestList *requests,
                                              const QXValueList *values,
                                              const QXTimestampList *timestamps);
void PrintResultsQXGetListApplicationState(const QXNameList *states);
void PrintResultsQXGetApplicationState(const char *state);
// Takes all seven form-cache out-parameters together in FormCacheResults, and any of them may be
// null.
void PrintResultsQXValidateFormCache(const FormCacheResults &results);
// Alerts and currencies.
void PrintResultsQXCreateAlertEvent(const char *entryId);
void PrintResultsQXGetListAlertUser(const QXAccessNameList *users);
void PrintResultsQXGetAlertCount(const int32_t *count);
// All nine decoded parts of the alert arrive in one struct, and each may be null.
void PrintResultsQXDecodeAlertMessage(const AlertMessageResults &results);
void PrintResultsQXGetCurrencyRatio(const QXValueStruct *value);
// The currency ratio sets come back as one text per set.
void PrintResultsQXGetMultipleCurrencyRatioSets(const QXTextStringList *sets);

}  // namespace qxapi

#endif
