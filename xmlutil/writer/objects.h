// Workflow objects as element tables. An object export gathers its
// arguments into one of the bundles below, in the export's own order; the
// bundle's rows then write the object element. Every pointer may be null:
// the member is then absent, as the rows say.
#ifndef QX_XMLUTIL_WRITER_OBJECTS_H
#define QX_XMLUTIL_WRITER_OBJECTS_H

#include <cstddef>

#include "qx/qxrecords.h"
#include "writer/rows.h"

namespace qx::xml::rows {

// The members every object carries. They stand in each bundle's tail, the
// version last, in the order the exports take them.
struct CommonArgs {
  const char *owner;
  const char *lastChangedBy;
  const QXTimestamp *modified;
  const char *helpText;
  const char *diary;
  const QXPropList *properties;
  const int32_t *version;
};

// Owner, last changer, modified date, help text, change history and object
// properties of a CommonArgs, in this order.
extern const RowSet kCommonRows;
// Items of a QXInternalIdList as `groupID` elements.
extern const ListSpec kGroupIds;
// A QXDaySchedule as `daysOfMonth`, `daysOfWeek`, `hoursOfDay`, `minute`.
extern const RowSet kDayScheduleRows;
// The version attribute and the shared members of a bundle.
#define QX_VERSION(Args) \
  { N_qxDocVersion, offsetof(Args, common.version), Conv::Signed, When::Always, kAttr | kPtr, nullptr, nullptr }
#define QX_COMMON(Args) N(N_unknown, offsetof(Args, common), kCommonRows)

struct MenuArgs {
  const char *name;
  const uint32_t *refresh;
  const QXCharMenuStruct *menu;
  CommonArgs common;
};

struct ContainerArgs {
  const char *name;
  const QXPermissionList *permissions;
  const QXInternalIdList *subAdmins;
  const QXContainerOwnerObjList *owners;
  const char *label;
  const char *description;
  const uint32_t *type;
  const QXReferenceList *references;
  CommonArgs common;
};

struct DsoMappingArgs {
  const char *name;
  const char *fromForm;
  const char *fromServer;
  const char *toForm;
  const char *toServer;
  const uint32_t *enabled;
  const uint32_t *updateCode;
  const uint32_t *transferMode;
  const uint32_t *mapType;
  const uint32_t *returnMapType;
  const uint32_t *defaultMap;
  const uint32_t *duplicateAction;
  const uint32_t *patternMatch;
  const uint32_t *requiredFields;
  const int32_t *retryTime;
  const char *mapping;
  const char *returnMapping;
  const char *matchQualification;
  CommonArgs common;
};

struct DsoPoolArgs {
  const char *name;
  const uint32_t *enabled;
  const uint32_t *defaultPool;
  const int32_t *threadCount;
  const char *connection;
  CommonArgs common;
};

struct FormArgs {
  const char *name;
  const QXCompoundSchema *schema;
  const QXPermissionList *permissions;
  const QXInternalIdList *subAdmins;
  const QXEntryListFieldList *resultFields;
  const QXSortList *sort;
  const QXIndexList *indexes;
  const QXArchiveInfoStruct *archive;
  const QXAuditInfoStruct *audit;
  const char *defaultView;
  const int32_t *nextFieldId;
  const int32_t *coreVersion;
  const int32_t *upgradeVersion;
  const QXFieldInfoList *fields;
  const QXVuiInfoList *views;
  CommonArgs common;
};

struct ActiveLinkArgs {
  const char *name;
  const int32_t *order;
  const QXWorkflowConnectStruct *connect;
  const QXInternalIdList *groups;
  const uint32_t *executeMask;
  const QXInternalId *controlField;
  const QXInternalId *focusField;
  const uint32_t *enabled;
  const QXQualifierStruct *query;
  const QXActiveLinkActionList *ifActions;
  const QXActiveLinkActionList *elseActions;
  const QXSupportFileInfoList *supportFiles;
  CommonArgs common;
};

struct FilterArgs {
  const char *name;
  const int32_t *order;
  const QXWorkflowConnectStruct *connect;
  const uint32_t *executeMask;
  const uint32_t *enabled;
  const QXQualifierStruct *query;
  const QXFilterActionList *ifActions;
  const QXFilterActionList *elseActions;
  CommonArgs common;
};

struct EscalationArgs {
  const char *name;
  const QXEscalationTmStruct *time;
  const QXWorkflowConnectStruct *connect;
  const uint32_t *enabled;
  const QXQualifierStruct *query;
  const QXFilterActionList *ifActions;
  const QXFilterActionList *elseActions;
  CommonArgs common;
};

struct VuiArgs {
  const char *formName;
  const QXVuiInfoList *views;
  const QXFieldInfoList *fields;
  const QXTimestamp *modified;
  const int32_t *version;
};

// A single field: its record and the version of the document.
struct FieldArgs {
  const QXFieldInfoStruct *field;
  const int32_t *version;
};

extern const RowSet kFormObject;
extern const RowSet kActiveLinkObject;
extern const RowSet kFilterObject;
extern const RowSet kEscalationObject;
extern const RowSet kMenuObject;
extern const RowSet kContainerObject;
extern const RowSet kDsoMappingObject;
extern const RowSet kDsoPoolObject;
extern const RowSet kVuiObject;
extern const RowSet kFieldObject;
// The rows of an archive record (its reader completes the record when the
// element ends).
extern const RowSet kArchiveRows;
// The rows of a field's definition element (its reader gives the limits the
// field's data type).
extern const RowSet kFieldDefinitionRows;
// The arms of a field's limits, one per data type: the reader accepts the
// limit elements of every data type inside a field and converts only those
// of the field's own.
extern const ArmSet kFieldLimitArms;
// The list styles of enumeration limits: the reader keeps the list of each
// style it meets, and the last style's list is the record's.
extern const ArmSet kEnumLimitStyles;
// The rows of a workflow connection (its reader sets the kind).
extern const RowSet kWorkflowConnectRows;
// The rows of a character menu below a menu item: its items (its reader
// makes it a list menu).
extern const RowSet kSubMenu;

// A field record into its `field` element: `definition` with the field's
// members; 110 for a data type without a word.
int WriteFieldElement(Ctx &ctx, xercesc::DOMElement *field, const void *info);
// A field record as the field part of a view document: its id and the
// display instances of the listed views.
int WriteFieldDisplayInstances(Ctx &ctx, xercesc::DOMElement *field, const QXVuiInfoList *views,
                               const QXFieldInfoStruct *info);

}  // namespace qx::xml::rows

#endif
