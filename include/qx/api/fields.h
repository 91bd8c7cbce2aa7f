/* Fields of a form on the server: read one (QXGetField) or several
 * (QXGetMultipleFields, whose exists list is required), change, create,
 * delete one or several, list the ids of a form's fields, and
 * QXGetNameListForSchema, the server's name list of a form.
 *
 * The Get calls ask only for the outputs given; what they hand back is the
 * caller's to free with the FreeQX routines. Name, owner and last-changed
 * outputs are buffers of 255 bytes; a field without a name is named by its
 * id in decimal. QXSetField changes only the inputs given (WARNING 54 and
 * no call when there are none); its set-field options take bit 0x1 or 0x2,
 * never both (ERROR 182). QXCreateField writes the id the server gave into
 * *fieldId. QXDeleteMultipleFields requires its id list (ERROR 233). */
#ifndef QX_API_FIELDS_H
#define QX_API_FIELDS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXGetField(QXControlStruct *control, const char *form, QXInternalId fieldId,
                             char *name, QXFieldMappingStruct *mapping, uint32_t *dataType,
                             uint32_t *option, uint32_t *createMode, uint32_t *bitOption,
                             QXValueStruct *defaultValue, QXPermissionList *permissions,
                             QXFieldLimitStruct *limit, QXDisplayInstanceList *display,
                             char **helpText, QXTimestamp *timestamp, char *owner,
                             char *lastChanged, char **changeDiary, QXStatusList *status);
QX_EXPORT int32_t QXSetField(QXControlStruct *control, const char *form, QXInternalId fieldId,
                             const char *newName, QXFieldMappingStruct *mapping,
                             uint32_t *option, uint32_t *createMode, uint32_t *bitOption,
                             QXValueStruct *defaultValue, QXPermissionList *permissions,
                             QXFieldLimitStruct *limit, QXDisplayInstanceList *display,
                             const char *helpText, const char *owner, const char *changeDiary,
                             uint32_t setOptions, QXStatusList *status);
QX_EXPORT int32_t QXCreateField(QXControlStruct *control, const char *form, QXInternalId *fieldId,
                                QXBoolean reservedId, const char *name,
                                QXFieldMappingStruct *mapping, uint32_t dataType, uint32_t option,
                                uint32_t createMode, uint32_t bitOption,
                                QXValueStruct *defaultValue, QXPermissionList *permissions,
                                QXFieldLimitStruct *limit, QXDisplayInstanceList *display,
                                const char *helpText, const char *owner, const char *changeDiary,
                                QXStatusList *status);
QX_EXPORT int32_t QXDeleteField(QXControlStruct *control, const char *form, QXInternalId fieldId,
                                uint32_t option, QXStatusList *status);
QX_EXPORT int32_t QXDeleteMultipleFields(QXControlStruct *control, const char *form,
                                         QXInternalIdList *fieldIds, uint32_t option,
                                         QXStatusList *status);
QX_EXPORT int32_t QXGetListField(QXControlStruct *control, const char *form, uint32_t fieldType,
                                 QXTimestamp changedSince, QXInternalIdList *fieldIds,
                                 QXStatusList *status);
QX_EXPORT int32_t QXGetNameListForSchema(QXControlStruct *control, const char *form,
                                         QXNameList *names, QXStatusList *status);
QX_EXPORT int32_t QXGetMultipleFields(
    QXControlStruct *control, const char *form, QXInternalIdList *fieldIds, QXBooleanList *exists,
    QXInternalIdList *ids, QXNameList *names, QXFieldMappingList *mappings,
    QXUnsignedIntList *dataTypes, QXUnsignedIntList *options, QXUnsignedIntList *createModes,
    QXUnsignedIntList *bitOptions, QXValueList *defaultValues, QXPermissionListList *permissions,
    QXFieldLimitList *limits, QXDisplayInstanceListList *display, QXTextStringList *helpTexts,
    QXTimestampList *timestamps, QXAccessNameList *owners, QXAccessNameList *lastChanged,
    QXTextStringList *changeDiaries, QXStatusList *status);

QX_EXTERN_C_END

#endif
