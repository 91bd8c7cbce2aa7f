/* Workflow rules on the server: filters, active links and escalations.
 *
 * The get calls ask only for the outputs given (the members outside the
 * wanted mask always come back); owner and last-changed outputs are buffers
 * of 255 bytes. The set calls change only the inputs given: a new name
 * equal to the rule's, with nothing else, is WARNING 54 with no call; an
 * absent enable travels as 1, an absent escalation time as an interval of
 * 300. The create calls need an action list (and an escalation time for
 * escalations); an active link without groups is created with WARNING 71.
 * Workflow connections must be of type 1 (ERROR 8923); orders above 1000
 * are ERROR 169, operation sets above 31 ERROR 115, execute masks above
 * 0x1fffff ERROR 187, enable values other than 0 and 1 ERROR 251, invalid
 * escalation times ERROR 247. The list calls return the rules of a form
 * (of every form when the form name is null or empty). */
#ifndef QX_API_WORKFLOW_H
#define QX_API_WORKFLOW_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXGetFilter(QXControlStruct *control, const char *name, uint32_t *order,
                              QXWorkflowConnectStruct *connect, uint32_t *operations,
                              uint32_t *enable, QXQualifierStruct *query,
                              QXFilterActionList *actions, QXFilterActionList *elseActions,
                              char **helpText, QXTimestamp *timestamp, char *owner,
                              char *lastChanged, char **changeDiary, QXPropList *properties,
                              QXStatusList *status);
QX_EXPORT int32_t QXSetFilter(QXControlStruct *control, const char *name, const char *newName,
                              uint32_t *order, QXWorkflowConnectStruct *connect,
                              uint32_t *operations, uint32_t *enable, QXQualifierStruct *query,
                              QXFilterActionList *actions, QXFilterActionList *elseActions,
                              const char *helpText, const char *owner, const char *changeDiary,
                              QXPropList *properties, QXStatusList *status);
QX_EXPORT int32_t QXCreateFilter(QXControlStruct *control, const char *name, uint32_t order,
                                 QXWorkflowConnectStruct *connect, uint32_t operations,
                                 uint32_t enable, QXQualifierStruct *query,
                                 QXFilterActionList *actions, QXFilterActionList *elseActions,
                                 const char *helpText, const char *owner,
                                 const char *changeDiary, QXPropList *properties,
                                 QXStatusList *status);
QX_EXPORT int32_t QXDeleteFilter(QXControlStruct *control, const char *name,
                                 uint32_t deleteOption, QXStatusList *status);
QX_EXPORT int32_t QXGetListFilter(QXControlStruct *control, const char *formName,
                                  QXTimestamp changedSince, QXPropList *properties,
                                  QXNameList *names, QXStatusList *status);

QX_EXPORT int32_t QXGetActiveLink(QXControlStruct *control, const char *name, uint32_t *order,
                                  QXWorkflowConnectStruct *connect, QXInternalIdList *groups,
                                  uint32_t *executeMask, QXInternalId *controlField,
                                  QXInternalId *focusField, uint32_t *enable,
                                  QXQualifierStruct *query, QXActiveLinkActionList *actions,
                                  QXActiveLinkActionList *elseActions, char **helpText,
                                  QXTimestamp *timestamp, char *owner, char *lastChanged,
                                  char **changeDiary, QXPropList *properties,
                                  QXStatusList *status);
QX_EXPORT int32_t QXSetActiveLink(QXControlStruct *control, const char *name,
                                  const char *newName, uint32_t *order,
                                  QXWorkflowConnectStruct *connect, QXInternalIdList *groups,
                                  uint32_t *executeMask, QXInternalId *controlField,
                                  QXInternalId *focusField, uint32_t *enable,
                                  QXQualifierStruct *query, QXActiveLinkActionList *actions,
                                  QXActiveLinkActionList *elseActions, const char *helpText,
                                  const char *owner, const char *changeDiary,
                                  QXPropList *properties, QXStatusList *status);
QX_EXPORT int32_t QXCreateActiveLink(QXControlStruct *control, const char *name, uint32_t order,
                                     QXWorkflowConnectStruct *connect, QXInternalIdList *groups,
                                     uint32_t executeMask, QXInternalId *controlField,
                                     QXInternalId *focusField, uint32_t enable,
                                     QXQualifierStruct *query, QXActiveLinkActionList *actions,
                                     QXActiveLinkActionList *elseActions, const char *helpText,
                                     const char *owner, const char *changeDiary,
                                     QXPropList *properties, QXStatusList *status);
QX_EXPORT int32_t QXDeleteActiveLink(QXControlStruct *control, const char *name,
                                     uint32_t deleteOption, QXStatusList *status);
QX_EXPORT int32_t QXGetListActiveLink(QXControlStruct *control, const char *formName,
                                      QXTimestamp changedSince, QXPropList *properties,
                                      QXNameList *names, QXStatusList *status);

QX_EXPORT int32_t QXGetEscalation(QXControlStruct *control, const char *name,
                                  QXEscalationTmStruct *time, QXWorkflowConnectStruct *connect,
                                  uint32_t *enable, QXQualifierStruct *query,
                                  QXFilterActionList *actions, QXFilterActionList *elseActions,
                                  char **helpText, QXTimestamp *timestamp, char *owner,
                                  char *lastChanged, char **changeDiary, QXPropList *properties,
                                  QXStatusList *status);
QX_EXPORT int32_t QXSetEscalation(QXControlStruct *control, const char *name,
                                  const char *newName, QXEscalationTmStruct *time,
                                  QXWorkflowConnectStruct *connect, uint32_t *enable,
                                  QXQualifierStruct *query, QXFilterActionList *actions,
                                  QXFilterActionList *elseActions, const char *helpText,
                                  const char *owner, const char *changeDiary,
                                  QXPropList *properties, QXStatusList *status);
QX_EXPORT int32_t QXCreateEscalation(QXControlStruct *control, const char *name,
                                     QXEscalationTmStruct *time,
                                     QXWorkflowConnectStruct *connect, uint32_t enable,
                                     QXQualifierStruct *query, QXFilterActionList *actions,
                                     QXFilterActionList *elseActions, const char *helpText,
                                     const char *owner, const char *changeDiary,
                                     QXPropList *properties, QXStatusList *status);
QX_EXPORT int32_t QXDeleteEscalation(QXControlStruct *control, const char *name,
                                     uint32_t deleteOption, QXStatusList *status);
QX_EXPORT int32_t QXGetListEscalation(QXControlStruct *control, const char *formName,
                                      QXTimestamp changedSince, QXPropList *properties,
                                      QXNameList *names, QXStatusList *status);

/* Several rules at once (every rule when no name is given), as parallel
 * lists: only the lists given are asked for. */
QX_EXPORT int32_t QXGetMultipleFilters(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, QXBooleanList *exists,
    QXNameList *outNames, QXUnsignedIntList *orders, QXWorkflowConnectList *connects,
    QXUnsignedIntList *operations, QXUnsignedIntList *enables, QXQualifierList *queries,
    QXFilterActionListList *actions, QXFilterActionListList *elseActions,
    QXTextStringList *helpTexts, QXTimestampList *timestamps, QXAccessNameList *owners,
    QXAccessNameList *lastChanged, QXTextStringList *changeDiaries, QXPropListList *properties,
    QXStatusList *status);
QX_EXPORT int32_t QXGetMultipleActiveLinks(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, QXBooleanList *exists,
    QXNameList *outNames, QXUnsignedIntList *orders, QXWorkflowConnectList *connects,
    QXInternalIdListList *groups, QXUnsignedIntList *executeMasks,
    QXInternalIdList *controlFields, QXInternalIdList *focusFields, QXUnsignedIntList *enables,
    QXQualifierList *queries, QXActiveLinkActionListList *actions,
    QXActiveLinkActionListList *elseActions, QXTextStringList *helpTexts,
    QXTimestampList *timestamps, QXAccessNameList *owners, QXAccessNameList *lastChanged,
    QXTextStringList *changeDiaries, QXPropListList *properties, QXStatusList *status);
QX_EXPORT int32_t QXGetMultipleEscalations(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, QXBooleanList *exists,
    QXNameList *outNames, QXEscalationTmList *times, QXWorkflowConnectList *connects,
    QXUnsignedIntList *enables, QXQualifierList *queries, QXFilterActionListList *actions,
    QXFilterActionListList *elseActions, QXTextStringList *helpTexts,
    QXTimestampList *timestamps, QXAccessNameList *owners, QXAccessNameList *lastChanged,
    QXTextStringList *changeDiaries, QXPropListList *properties, QXStatusList *status);

/* An active link's SQL and process run on the server. A server may redirect
 * them to another server (message 9100): the call then runs the command
 * there once, through QXGetListSQL or QXExecuteProcess with a copy of the
 * control record; a malformed redirect, or one to another server while
 * session variable 1961 refuses redirects, is ERROR 9100 with nothing
 * sent. */
QX_EXPORT int32_t QXGetListSQLForActiveLink(QXControlStruct *control, const char *name,
                                            uint32_t actionIndex, int32_t selector,
                                            QXTimestamp time, QXFieldValueList *keywords,
                                            QXFieldValueList *parameters, uint32_t maxRows,
                                            QXValueListList *rows, uint32_t *matches,
                                            char **returnedCommand, QXStatusList *status);
QX_EXPORT int32_t QXExecuteProcessForActiveLink(QXControlStruct *control, const char *name,
                                                uint32_t actionIndex, int32_t selector,
                                                QXInternalId id, QXTimestamp time,
                                                QXFieldValueList *keywords,
                                                QXFieldValueList *parameters,
                                                int32_t *returnStatus, char **output,
                                                char **returnedCommand, QXStatusList *status);

QX_EXTERN_C_END

#endif
