/* Forms on the server: read one (QXGetSchema) or many
 * (QXGetMultipleSchemas), change, create and delete one, and list the
 * names of forms, with or without their aliases.
 *
 * The Get calls ask the server only for the outputs the caller gives (a
 * null out-parameter is neither asked for nor filled). Lists, texts and
 * records handed back are the caller's to free with the FreeQX routines.
 * Default view, owner and last-changed outputs are buffers of 255 bytes.
 * QXSetSchema changes only the inputs given; with nothing to change it
 * returns WARNING 54 without calling the server. Its last pointer is
 * reserved and ignored. */
#ifndef QX_API_FORMS_H
#define QX_API_FORMS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXGetSchema(QXControlStruct *control, const char *name, QXCompoundSchema *schema,
                              QXSchemaInheritanceList *inheritance, QXPermissionList *permissions,
                              QXInternalIdList *subAdminGroups, QXEntryListFieldList *listFields,
                              QXSortList *sortList, QXIndexList *indexes,
                              QXArchiveInfoStruct *archive, QXAuditInfoStruct *audit,
                              char *defaultVui, char **helpText, QXTimestamp *timestamp,
                              char *owner, char *lastChanged, char **changeDiary,
                              QXPropList *properties, QXStatusList *status);
QX_EXPORT int32_t QXSetSchema(QXControlStruct *control, const char *name, const char *newName,
                              QXCompoundSchema *schema, QXSchemaInheritanceList *inheritance,
                              QXPermissionList *permissions, QXInternalIdList *subAdminGroups,
                              QXEntryListFieldList *listFields, QXSortList *sortList,
                              QXIndexList *indexes, QXArchiveInfoStruct *archive,
                              QXAuditInfoStruct *audit, const char *defaultVui,
                              const char *helpText, const char *owner, const char *changeDiary,
                              QXPropList *properties, void *reserved, QXStatusList *status);
QX_EXPORT int32_t QXCreateSchema(QXControlStruct *control, const char *name,
                                 QXCompoundSchema *schema, QXSchemaInheritanceList *inheritance,
                                 QXPermissionList *permissions, QXInternalIdList *subAdminGroups,
                                 QXEntryListFieldList *listFields, QXSortList *sortList,
                                 QXIndexList *indexes, QXArchiveInfoStruct *archive,
                                 QXAuditInfoStruct *audit, const char *defaultVui,
                                 const char *helpText, const char *owner,
                                 const char *changeDiary, QXPropList *properties,
                                 QXStatusList *status);
QX_EXPORT int32_t QXDeleteSchema(QXControlStruct *control, const char *name, uint32_t option,
                                 QXStatusList *status);
QX_EXPORT int32_t QXGetListSchema(QXControlStruct *control, QXTimestamp changedSince,
                                  uint32_t formType, const char *name,
                                  QXInternalIdList *fieldIds, QXPropList *properties,
                                  QXNameList *names, QXStatusList *status);
QX_EXPORT int32_t QXGetListSchemaWithAlias(QXControlStruct *control, QXTimestamp changedSince,
                                           uint32_t formType, const char *name,
                                           QXInternalIdList *fieldIds, const char *secondName,
                                           QXPropList *properties, QXNameList *names,
                                           QXNameList *aliases, QXStatusList *status);
QX_EXPORT int32_t QXGetMultipleSchemas(
    QXControlStruct *control, QXTimestamp changedSince, QXUnsignedIntList *formTypes,
    QXNameList *names, QXInternalIdList *fieldIds, QXBooleanList *exists,
    QXNameList *schemaNames, QXCompoundSchemaList *schemas,
    QXSchemaInheritanceListList *inheritance, QXPermissionListList *permissions,
    QXInternalIdListList *subAdminGroups, QXEntryListFieldListList *listFields,
    QXSortListList *sortLists, QXIndexListList *indexes, QXArchiveInfoList *archives,
    QXAuditInfoList *audits, QXNameList *defaultVuis, QXTextStringList *helpTexts,
    QXTimestampList *timestamps, QXAccessNameList *owners, QXAccessNameList *lastChanged,
    QXTextStringList *changeDiaries, QXPropListList *properties, QXStatusList *status);

QX_EXTERN_C_END

#endif
