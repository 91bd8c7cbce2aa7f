/* Containers on the server: read one or several, change, create and delete
 * one, and list the containers of some types.
 *
 * QXGetContainer asks only for the outputs given; the owner and
 * last-changed outputs are buffers of 255 bytes, and the owner comes before
 * the last update time. QXSetContainer changes only the inputs given
 * (WARNING 54 and no call when there are none; a new name equal to the
 * container's is no change, and the remove flag is always sent). The
 * container type, remove flag, attribute selector and delete option are
 * the server's values, passed through. QXGetMultipleContainers reads the
 * named containers (every one when no name is given) as parallel lists;
 * its owners output comes before the last update times.
 *
 * QXGetMultipleEntryPoints reads the entry points of the named applications
 * (of every one when no name is given); the names and types outputs are
 * required (ERROR 105), the display tag is at most 254 characters (ERROR
 * 103), and the view type (0 when null) and selector pass through. */
#ifndef QX_API_CONTAINERS_H
#define QX_API_CONTAINERS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXGetContainer(QXControlStruct *control, const char *name,
                                 QXReferenceTypeList *referenceTypes,
                                 QXPermissionList *permissions, QXInternalIdList *subAdminGroups,
                                 QXContainerOwnerObjList *owners, char **label,
                                 char **description, uint32_t *type, QXReferenceList *references,
                                 char **helpText, char *owner, QXTimestamp *timestamp,
                                 char *lastChanged, char **changeDiary, QXPropList *properties,
                                 QXStatusList *status);
QX_EXPORT int32_t QXSetContainer(QXControlStruct *control, const char *name, const char *newName,
                                 QXPermissionList *permissions, QXInternalIdList *subAdminGroups,
                                 QXContainerOwnerObjList *owners, const char *label,
                                 const char *description, uint32_t *type,
                                 QXReferenceList *references, QXBoolean removeFlag,
                                 const char *helpText, const char *owner,
                                 const char *changeDiary, QXPropList *properties,
                                 QXStatusList *status);
QX_EXPORT int32_t QXCreateContainer(QXControlStruct *control, const char *name,
                                    QXPermissionList *permissions,
                                    QXInternalIdList *subAdminGroups,
                                    QXContainerOwnerObjList *owners, const char *label,
                                    const char *description, uint32_t type,
                                    QXReferenceList *references, QXBoolean removeFlag,
                                    const char *helpText, const char *owner,
                                    const char *changeDiary, QXPropList *properties,
                                    QXStatusList *status);
QX_EXPORT int32_t QXDeleteContainer(QXControlStruct *control, const char *name,
                                    uint32_t deleteOption, QXStatusList *status);
QX_EXPORT int32_t QXGetListContainer(QXControlStruct *control, QXTimestamp changedSince,
                                     QXContainerTypeList *types, uint32_t attributes,
                                     QXContainerOwnerObjList *owners, QXPropList *properties,
                                     QXContainerInfoList *containers, QXStatusList *status);
QX_EXPORT int32_t QXGetMultipleContainers(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names,
    QXContainerTypeList *types, uint32_t attributes, QXContainerOwnerObjList *owners,
    QXReferenceTypeList *referenceTypes, QXBooleanList *exists, QXNameList *outNames,
    QXPermissionListList *permissions, QXInternalIdListList *subAdminGroups,
    QXContainerOwnerObjListList *ownerObjects, QXTextStringList *labels,
    QXTextStringList *descriptions, QXUnsignedIntList *outTypes, QXReferenceListList *references,
    QXTextStringList *helpTexts, QXAccessNameList *ownerNames, QXTimestampList *timestamps,
    QXAccessNameList *lastChanged, QXTextStringList *changeDiaries, QXPropListList *properties,
    QXStatusList *status);

QX_EXPORT int32_t QXGetMultipleEntryPoints(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *applications,
    QXReferenceTypeList *referenceTypes, const char *displayTag, uint32_t *viewType,
    uint32_t selector, QXNameList *names, QXUnsignedIntList *types,
    QXTextStringList *displayLabels, QXNameList *ownerApplications,
    QXTextStringList *ownerApplicationLabels, QXPermissionListList *permissions,
    QXContainerOwnerObjListList *owners, QXTextStringList *descriptions,
    QXReferenceListList *references, QXTextStringList *helpTexts, QXTimestampList *timestamps,
    QXPropListList *properties, QXStatusList *status);

QX_EXTERN_C_END

#endif
