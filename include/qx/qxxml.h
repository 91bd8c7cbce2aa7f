/* The XML conversion library qxxmlutil70: its document records and exports.
 *
 * Every export takes the caller's status list as its last parameter, reports
 * problems as entries of it and returns the highest message type in it (0 ok,
 * 1 warning, 2 error), or 4 where a status list is required and missing;
 * the Push exports of entry documents are the exception said below. No
 * exception leaves an export. Texts handed out live on the C heap shared by
 * the kit's libraries and are released with the Free...Internal exports. */
#ifndef QX_QXXML_H
#define QX_QXXML_H

#include "qx/qxdefs.h"
#include "qx/qxrecords.h"
#include "qx/qxstatus.h"

QX_EXTERN_C_BEGIN

/* Kinds of QXXMLOutputDoc.docType. */
#define QX_XML_OUTPUT_STRING 1u     /* the text is returned as a new string */
#define QX_XML_OUTPUT_FILE 2u       /* the text is appended to a file */
#define QX_XML_OUTPUT_DESCRIPTOR 4u /* the text is written to an open descriptor */

/* Kinds of QXXMLInputDoc.docType. */
#define QX_XML_INPUT_TEXT 1u /* the document text is in memory */
#define QX_XML_INPUT_FILE 2u /* a file name */
#define QX_XML_INPUT_URL 3u  /* a URL (system identifier) */

/* Where a writing export puts its document. Kind 1: `u.text` receives a new
 * string (any previous value is overwritten, not released); kind 2:
 * `u.fileName` names the file the text is appended to; kind 4: `u.fd` is the
 * descriptor written to (neither positioned nor closed). */
typedef struct QXXMLOutputDoc {
  uint32_t docType;
  union {
    char *text;
    const char *fileName;
    int fd;
  } u;
} QXXMLOutputDoc;

/* A document to read: kind 1 text, kind 2 file name, kind 3 URL. The library
 * releases the text of kind 1 in FreeQXXMLInputDocInternal. */
typedef struct QXXMLInputDoc {
  uint32_t docType;
  char *doc;
} QXXMLInputDoc;

/* One parser instance (SAX2 reader, parse handler, transformer); one thread
 * at a time. */
typedef struct QXXMLParserHandle {
  void *instance;
} QXXMLParserHandle;

/* The objects of a parsed definition document, read with the Get...FromXML
 * exports. */
typedef struct QXXMLParsedStream {
  void *first;
} QXXMLParsedStream;

/* Kinds of parsed objects; also the item types of filter and object lists. */
#define QX_XML_OBJ_FORM 0x40000001u
#define QX_XML_OBJ_FILTER 0x40000005u
#define QX_XML_OBJ_ACTIVE_LINK 0x40000006u
#define QX_XML_OBJ_MENU 0x40000008u
#define QX_XML_OBJ_ESCALATION 0x40000009u
#define QX_XML_OBJ_DSO_MAPPING 0x4000000au
#define QX_XML_OBJ_CONTAINER 0x4000000cu
#define QX_XML_OBJ_DSO_POOL 0x4000000du
#define QX_XML_OBJ_VUI 0x4000000eu
#define QX_XML_OBJ_FIELD 0x4000000fu
#define QX_XML_OBJ_APPLICATION 0x40000010u /* filter lists only */
#define QX_XML_OBJ_FORM_DATA 0x4000001eu
#define QX_XML_OBJ_LOCK_BLOCK 0x4000001fu

/* ---- start-up and parsing ---- */
QX_EXPORT int InitXMLParser(QXStatusList *status);
QX_EXPORT int CreateXMLParserHandle(QXXMLParserHandle *handle, QXStatusList *status);
QX_EXPORT int ParseXMLDocument(QXXMLParserHandle *handle, const QXXMLInputDoc *input, const QXStructItemList *filter,
                               QXXMLParsedStream *stream, QXStructItemList *items, QXNameList *names,
                               QXStatusList *status);
QX_EXPORT int GetListXMLObjects(QXXMLParserHandle *handle, const QXXMLInputDoc *input, QXStructItemList *items,
                                QXStatusList *status);

/* ---- document frame ---- */
QX_EXPORT int SetDocHeaderToXML(QXXMLOutputDoc *doc, unsigned char wrapper, QXStatusList *status);
QX_EXPORT int SetDocFooterToXML(QXXMLOutputDoc *doc, unsigned char wrapper, QXStatusList *status);

/* ---- definition objects ----
 * Each writes one workflow object as an object element of the definition
 * format. `header` 1 wraps it in the declaration and a root element. Every
 * pointer may be null: the member is then absent. `version`, when given,
 * is written as qxDocVersion; below 9 the document is converted to that
 * version. Nothing reaches the output document after an error. */
QX_EXPORT int SetSchemaToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name,
                             const QXCompoundSchema *schema, const QXPermissionList *permissions,
                             const QXInternalIdList *subAdmins, const QXEntryListFieldList *resultFields,
                             const QXSortList *sort, const QXIndexList *indexes, const QXArchiveInfoStruct *archive,
                             const QXAuditInfoStruct *audit, const char *defaultView, const int32_t *nextFieldId,
                             const int32_t *coreVersion, const int32_t *upgradeVersion,
                             const QXFieldInfoList *fields, const QXVuiInfoList *views, const char *owner,
                             const char *lastChangedBy, const QXTimestamp *modified, const char *helpText,
                             const char *changeDiary, const QXPropList *properties, const int32_t *version,
                             QXStatusList *status);
QX_EXPORT int SetFilterToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const int32_t *order,
                             const QXWorkflowConnectStruct *connect, const uint32_t *executeMask,
                             const uint32_t *enabled, const QXQualifierStruct *query,
                             const QXFilterActionList *ifActions, const QXFilterActionList *elseActions,
                             const char *owner, const char *lastChangedBy, const QXTimestamp *modified,
                             const char *helpText, const char *changeDiary, const QXPropList *properties,
                             const int32_t *version, QXStatusList *status);
QX_EXPORT int SetActiveLinkToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const int32_t *order,
                                 const QXWorkflowConnectStruct *connect, const QXInternalIdList *groups,
                                 const uint32_t *executeMask, const QXInternalId *controlField,
                                 const QXInternalId *focusField, const uint32_t *enabled,
                                 const QXQualifierStruct *query, const QXActiveLinkActionList *ifActions,
                                 const QXActiveLinkActionList *elseActions, const QXSupportFileInfoList *supportFiles,
                                 const char *owner, const char *lastChangedBy, const QXTimestamp *modified,
                                 const char *helpText, const char *changeDiary, const QXPropList *properties,
                                 const int32_t *version, QXStatusList *status);
QX_EXPORT int SetEscalationToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name,
                                 const QXEscalationTmStruct *time, const QXWorkflowConnectStruct *connect,
                                 const uint32_t *enabled, const QXQualifierStruct *query,
                                 const QXFilterActionList *ifActions, const QXFilterActionList *elseActions,
                                 const char *owner, const char *lastChangedBy, const QXTimestamp *modified,
                                 const char *helpText, const char *changeDiary, const QXPropList *properties,
                                 const int32_t *version, QXStatusList *status);
QX_EXPORT int SetContainerToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name,
                                const QXPermissionList *permissions, const QXInternalIdList *subAdmins,
                                const QXContainerOwnerObjList *owners, const char *label, const char *description,
                                const uint32_t *type, const QXReferenceList *references, const char *owner,
                                const char *lastChangedBy, const QXTimestamp *modified, const char *helpText,
                                const char *changeDiary, const QXPropList *properties, const int32_t *version,
                                QXStatusList *status);
QX_EXPORT int SetMenuToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const uint32_t *refresh,
                           const QXCharMenuStruct *menu, const char *owner, const char *lastChangedBy,
                           const QXTimestamp *modified, const char *helpText, const char *changeDiary,
                           const QXPropList *properties, const int32_t *version, QXStatusList *status);
QX_EXPORT int SetVUIToXML(QXXMLOutputDoc *doc, unsigned char header, const char *formName,
                          const QXVuiInfoList *views, const QXFieldInfoList *fields, const QXTimestamp *modified,
                          const int32_t *version, QXStatusList *status);
QX_EXPORT int SetDSOMappingToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const char *fromForm,
                                 const char *fromServer, const char *toForm, const char *toServer,
                                 const uint32_t *enabled, const uint32_t *updateCode, const uint32_t *transferMode,
                                 const uint32_t *mapType, const uint32_t *returnMapType, const uint32_t *defaultMap,
                                 const uint32_t *duplicateAction, const uint32_t *patternMatch,
                                 const uint32_t *requiredFields, const int32_t *retryTime, const char *mapping,
                                 const char *returnMapping, const char *matchQualification, const char *owner,
                                 const char *lastChangedBy, const QXTimestamp *modified, const char *helpText,
                                 const char *changeDiary, const QXPropList *properties, const int32_t *version,
                                 QXStatusList *status);
QX_EXPORT int SetDSOPoolToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const uint32_t *enabled,
                              const uint32_t *defaultPool, const int32_t *threadCount, const char *connection,
                              const char *owner, const char *lastChangedBy, const QXTimestamp *modified,
                              const char *helpText, const char *changeDiary, const QXPropList *properties,
                              const int32_t *version, QXStatusList *status);
QX_EXPORT int SetFieldToXML(QXXMLOutputDoc *doc, unsigned char header, const char *fieldName,
                            const QXInternalId *fieldId, const QXFieldMappingStruct *mapping,
                            const QXDataType *dataType, const uint32_t *entryMode, const uint32_t *createMode,
                            const uint32_t *fieldOption, const QXValueStruct *defaultValue,
                            const QXPermissionList *permissions, const QXFieldLimitStruct *limits,
                            const QXDisplayInstanceList *displayInstances, const char *owner,
                            const char *lastChangedBy, const QXTimestamp *modified, const char *helpText,
                            const char *changeHistory, const int32_t *version, QXStatusList *status);

/* ---- objects of a parsed stream, by kind, name and application ----
 * Every out-parameter may be null; texts marked char ** are new heap copies
 * (null when the object has none), fixed texts are copied into the caller's
 * QXName. The last seven out-parameters are the common tail: owner, last
 * changer, modified date, help text, change history, properties, version. */
QX_EXPORT int GetMenuFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                             uint32_t *refresh, QXCharMenuStruct *menu, char *owner, char *lastChangedBy,
                             QXTimestamp *modified, char **helpText, char **changeHistory, QXPropList *properties,
                             int32_t *version, QXStatusList *status);
QX_EXPORT int GetContainerFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                  QXPermissionList *permissions, QXInternalIdList *subAdmins,
                                  QXContainerOwnerObjList *owners, char **label, char **description, uint32_t *type,
                                  QXReferenceList *references, char *owner, char *lastChangedBy,
                                  QXTimestamp *modified, char **helpText, char **changeHistory,
                                  QXPropList *properties, int32_t *version, QXStatusList *status);
QX_EXPORT int GetDSOMappingFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                   char *fromForm, char *fromServer, char *toForm, char *toServer, uint32_t *enabled,
                                   uint32_t *updateCode, uint32_t *transferMode, uint32_t *mapType,
                                   uint32_t *returnMapType, uint32_t *defaultMap, uint32_t *duplicateAction,
                                   uint32_t *patternMatch, uint32_t *requiredFields, int32_t *retryTime,
                                   char **mapping, char **returnMapping, char **matchQualification, char *owner,
                                   char *lastChangedBy, QXTimestamp *modified, char **helpText,
                                   char **changeHistory, QXPropList *properties, int32_t *version,
                                   QXStatusList *status);
QX_EXPORT int GetDSOPoolFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                uint32_t *enabled, uint32_t *defaultPool, int32_t *threadCount, char **connection,
                                char *owner, char *lastChangedBy, QXTimestamp *modified, char **helpText,
                                char **changeHistory, QXPropList *properties, int32_t *version,
                                QXStatusList *status);
QX_EXPORT int GetSchemaFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                               QXCompoundSchema *schema, QXPermissionList *permissions, QXInternalIdList *subAdmins,
                               QXEntryListFieldList *resultFields, QXSortList *sort, QXIndexList *indexes,
                               QXArchiveInfoStruct *archive, QXAuditInfoStruct *audit, char *defaultView,
                               int32_t *nextFieldId, int32_t *coreVersion, int32_t *upgradeVersion,
                               QXFieldInfoList *fields, QXVuiInfoList *views, char *owner, char *lastChangedBy,
                               QXTimestamp *modified, char **helpText, char **changeHistory, QXPropList *properties,
                               int32_t *version, QXStatusList *status);
QX_EXPORT int GetFilterFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                               int32_t *order, QXWorkflowConnectStruct *connect, uint32_t *executeMask,
                               uint32_t *enabled, QXQualifierStruct *query, QXFilterActionList *ifActions,
                               QXFilterActionList *elseActions, char *owner, char *lastChangedBy,
                               QXTimestamp *modified, char **helpText, char **changeHistory, QXPropList *properties,
                               int32_t *version, QXStatusList *status);
QX_EXPORT int GetActiveLinkFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                   int32_t *order, QXWorkflowConnectStruct *connect, QXInternalIdList *groups,
                                   uint32_t *executeMask, QXInternalId *controlField, QXInternalId *focusField,
                                   uint32_t *enabled, QXQualifierStruct *query, QXActiveLinkActionList *ifActions,
                                   QXActiveLinkActionList *elseActions, QXSupportFileInfoList *supportFiles,
                                   char *owner, char *lastChangedBy, QXTimestamp *modified, char **helpText,
                                   char **changeHistory, QXPropList *properties, int32_t *version,
                                   QXStatusList *status);
QX_EXPORT int GetEscalationFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                   QXEscalationTmStruct *time, QXWorkflowConnectStruct *connect, uint32_t *enabled,
                                   QXQualifierStruct *query, QXFilterActionList *ifActions,
                                   QXFilterActionList *elseActions, char *owner, char *lastChangedBy,
                                   QXTimestamp *modified, char **helpText, char **changeHistory,
                                   QXPropList *properties, int32_t *version, QXStatusList *status);
/* The view document of a form, by the form's name. */
QX_EXPORT int GetVUIFromXML(const QXXMLParsedStream *stream, const char *formName, const char *application,
                            QXVuiInfoList *views, QXFieldInfoList *fields, QXTimestamp *modified, int32_t *version,
                            QXStatusList *status);
/* A field object by its field name. */
QX_EXPORT int GetFieldFromXML(const QXXMLParsedStream *stream, const char *fieldName, const char *application,
                              QXInternalId *fieldId, QXFieldMappingStruct *mapping, QXDataType *dataType,
                              uint32_t *entryMode, uint32_t *createMode, uint32_t *fieldOption,
                              QXValueStruct *defaultValue, QXPermissionList *permissions, QXFieldLimitStruct *limits,
                              QXDisplayInstanceList *displayInstances, char *owner, char *lastChangedBy,
                              QXTimestamp *modified, char **helpText, char **changeHistory, int32_t *version,
                              QXStatusList *status);
/* The form data of a form, by the form's name: the mapping and data blocks
 * as XML text. */
QX_EXPORT int GetSchemaDataFromXML(const QXXMLParsedStream *stream, const char *formName, const char *application,
                                   char **mapping, char **data, int32_t *version, QXStatusList *status);
/* A lock block by its name, in any application. The definition bytes stay
 * the stream's (followed by one zero byte); encoding is -1 when the document
 * names none. */
QX_EXPORT int GetLockBlockFromXML(const QXXMLParsedStream *stream, const char *name, QXObjectInfoList *objects,
                                  const unsigned char **definition, int32_t *version, int32_t *encoding,
                                  QXStatusList *status);

/* ---- options documents ----
 * The values of a get or set options document: set type 1 "setAll",
 * 2 "setFirst"; document type 1 "full", 2 "partial"; 0 when not given. */
typedef struct QXXMLOptionsDoc {
  int32_t maxReturnEntries;
  int32_t startAtEntry;
  uint32_t setType;
  uint32_t documentType;
  uint32_t reserved[3];
} QXXMLOptionsDoc;
QX_EXPORT int GetOptionsDocFromXML(const char *document, QXXMLOptionsDoc *result, QXStatusList *status);

/* The forms, keys and field ids of a complex-entry mapping document: one
 * record per formMapping, nested as the document nests them. The arrays are
 * the caller's. */
typedef struct QXXMLFormMapping {
  uint32_t reserved[3];
  QXName formName;
  uint32_t mapType; /* 0 field, 1 value, 2 reference, 3 date, 4 functional */
  uint32_t primaryKeyId;
  uint32_t distinguishingKeyId;
  uint32_t foreignKeyId;
  uint32_t fieldIdCount;
  uint32_t *fieldIds;
  uint32_t childCount;
  struct QXXMLFormMapping *children;
} QXXMLFormMapping;

/* ---- entry documents ----
 * Push<Op>ToXML writes one entry operation, its request and its reply (with
 * the reply's status list), as an entry document to an output document of
 * kind 1, 2 or 4; header 1 puts the XML declaration and a `root` wrapper
 * around it. `unused` keeps its place and is not read. A null list or record
 * leaves its elements out. Pull<Op>FromXML reads the request of such a
 * document back: the form name into a QXName buffer, the document version,
 * and every out-parameter that is not null; what it fills lives on the API
 * heap (qx/qxfree.h). Both return 0 or 2 (PullSetEntryFromXML: the read's
 * result), 4 without a status list. A Push export returns 0 whenever the
 * document is written, even when a diary or status-history text that does
 * not decode left its error entry (339, 340, 154 or 155, type 2) in the list
 * and its field was written without items: look at the list, not only at
 * the result. */
QX_EXPORT int PushGetEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                const QXEntryIdList *entryId, const QXInternalIdList *fieldIds,
                                const QXFieldValueList *values, void *unused, const QXStatusList *replyStatus,
                                QXStatusList *status);
QX_EXPORT int PullGetEntryFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdList *entryId,
                                  QXInternalIdList *fieldIds, QXFieldValueList *values, int32_t *version,
                                  QXStatusList *status);
QX_EXPORT int PushCreateEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                   const QXFieldValueList *values, const char *newEntryId, void *unused,
                                   const QXStatusList *replyStatus, QXStatusList *status);
QX_EXPORT int PullCreateEntryFromXML(const QXXMLInputDoc *input, char *form, QXFieldValueList *values,
                                     char *newEntryId, int32_t *version, QXStatusList *status);
QX_EXPORT int PushSetEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                const QXEntryIdList *entryId, const QXFieldValueList *values, QXTimestamp getTime,
                                int32_t option, void *unused, const QXStatusList *replyStatus, QXStatusList *status);
QX_EXPORT int PullSetEntryFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdList *entryId,
                                  QXFieldValueList *values, QXTimestamp *getTime, int32_t *option, int32_t *version,
                                  QXStatusList *status);
QX_EXPORT int PushDeleteEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                   const QXEntryIdList *entryId, int32_t option, void *unused,
                                   const QXStatusList *replyStatus, QXStatusList *status);
QX_EXPORT int PullDeleteEntryFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdList *entryId,
                                     int32_t *option, int32_t *version, QXStatusList *status);
QX_EXPORT int PushMergeEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                  const QXFieldValueList *values, int32_t mergeType, const char *newEntryId,
                                  void *unused, const QXStatusList *replyStatus, QXStatusList *status);
QX_EXPORT int PullMergeEntryFromXML(const QXXMLInputDoc *input, char *form, QXFieldValueList *values,
                                    int32_t *mergeType, char *newEntryId, int32_t *version, QXStatusList *status);
QX_EXPORT int PushGetEntryBlobToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                    const QXEntryIdList *entryId, QXInternalId fieldId, const QXLocStruct *location,
                                    void *unused, const QXStatusList *replyStatus, QXStatusList *status);
QX_EXPORT int PullGetEntryBlobFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdList *entryId,
                                      QXInternalId *fieldId, QXLocStruct *location, int32_t *version,
                                      QXStatusList *status);
QX_EXPORT int PushGetListEntryWithFieldsToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                              const QXQualifierStruct *qualifier,
                                              const QXEntryListFieldList *entryListFields, const QXSortList *sortList,
                                              uint32_t firstRetrieve, uint32_t maxRetrieve,
                                              const QXEntryListFieldValueList *entries, uint32_t numMatches,
                                              void *unused, const QXStatusList *replyStatus, QXStatusList *status);
QX_EXPORT int PullGetListEntryWithFieldsFromXML(const QXXMLInputDoc *input, char *form, QXQualifierStruct *qualifier,
                                                QXEntryListFieldList *entryListFields, QXSortList *sortList,
                                                uint32_t *firstRetrieve, uint32_t *maxRetrieve,
                                                QXEntryListFieldValueList *entries, uint32_t *numMatches,
                                                int32_t *version, QXStatusList *status);
QX_EXPORT int PushGetMultipleEntriesToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                          const QXEntryIdListList *entryIds, const QXInternalIdList *fieldIds,
                                          const QXBooleanList *existence, const QXFieldValueListList *values,
                                          void *unused, const QXStatusList *replyStatus, QXStatusList *status);
QX_EXPORT int PullGetMultipleEntriesFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdListList *entryIds,
                                            QXInternalIdList *fieldIds, QXFieldValueListList *values,
                                            int32_t *version, QXStatusList *status);
QX_EXPORT int PushGetListEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                    const QXQualifierStruct *qualifier, const QXEntryListFieldList *entryListFields,
                                    const QXSortList *sortList, uint32_t firstRetrieve, uint32_t maxRetrieve,
                                    const QXEntryListList *entries, uint32_t numMatches, void *unused,
                                    const QXStatusList *replyStatus, QXStatusList *status);
QX_EXPORT int PullGetListEntryFromXML(const QXXMLInputDoc *input, char *form, QXQualifierStruct *qualifier,
                                      QXEntryListFieldList *entryListFields, QXSortList *sortList,
                                      uint32_t *firstRetrieve, uint32_t *maxRetrieve, QXEntryListList *entries,
                                      uint32_t *numMatches, int32_t *version, QXStatusList *status);

/* ---- frees: a nonzero flag releases the record itself too ---- */
QX_EXPORT void FreeQXXMLInputDocInternal(QXXMLInputDoc *doc, unsigned char freeStruct);
QX_EXPORT void FreeQXXMLOutputDocInternal(QXXMLOutputDoc *doc, unsigned char freeStruct);
QX_EXPORT void FreeQXXMLParsedStreamInternal(QXXMLParsedStream *stream, unsigned char freeStruct);
QX_EXPORT void FreeQXXMLParserHandleInternal(QXXMLParserHandle *handle, unsigned char freeStruct);

/* ---- arguments as words ----
 * The API library passes this library's arguments as words (QXXMLArg: a
 * pointer, or an integer or flag widened); QX_XML_ARGS_n names n of them. */
typedef uintptr_t QXXMLArg;
#define QX_XML_ARGS_3 QXXMLArg, QXXMLArg, QXXMLArg
#define QX_XML_ARGS_4 QX_XML_ARGS_3, QXXMLArg
#define QX_XML_ARGS_5 QX_XML_ARGS_4, QXXMLArg
#define QX_XML_ARGS_6 QX_XML_ARGS_5, QXXMLArg
#define QX_XML_ARGS_7 QX_XML_ARGS_6, QXXMLArg
#define QX_XML_ARGS_8 QX_XML_ARGS_7, QXXMLArg
#define QX_XML_ARGS_9 QX_XML_ARGS_8, QXXMLArg
#define QX_XML_ARGS_10 QX_XML_ARGS_9, QXXMLArg
#define QX_XML_ARGS_11 QX_XML_ARGS_10, QXXMLArg
#define QX_XML_ARGS_12 QX_XML_ARGS_11, QXXMLArg
#define QX_XML_ARGS_13 QX_XML_ARGS_12, QXXMLArg
#define QX_XML_ARGS_14 QX_XML_ARGS_13, QXXMLArg
#define QX_XML_ARGS_15 QX_XML_ARGS_14, QXXMLArg
#define QX_XML_ARGS_16 QX_XML_ARGS_15, QXXMLArg
#define QX_XML_ARGS_17 QX_XML_ARGS_16, QXXMLArg
#define QX_XML_ARGS_18 QX_XML_ARGS_17, QXXMLArg
#define QX_XML_ARGS_19 QX_XML_ARGS_18, QXXMLArg
#define QX_XML_ARGS_20 QX_XML_ARGS_19, QXXMLArg
#define QX_XML_ARGS_21 QX_XML_ARGS_20, QXXMLArg
#define QX_XML_ARGS_22 QX_XML_ARGS_21, QXXMLArg
#define QX_XML_ARGS_23 QX_XML_ARGS_22, QXXMLArg
#define QX_XML_ARGS_24 QX_XML_ARGS_23, QXXMLArg
#define QX_XML_ARGS_25 QX_XML_ARGS_24, QXXMLArg
#define QX_XML_ARGS_26 QX_XML_ARGS_25, QXXMLArg
#define QX_XML_ARGS_27 QX_XML_ARGS_26, QXXMLArg
#define QX_XML_ARGS_28 QX_XML_ARGS_27, QXXMLArg

/* ---- complex entries ----
 * A mapping document ties one instance document to entries of several
 * forms. The readers give a tree of items: `items` of a ComplexEntryList
 * points to `count` ComplexEntryItems (creation) or ComplexEntrySetItems
 * (modification), zero-filled on the API heap; release the tree with
 * FreeComplexEntryList. */
typedef struct ComplexEntryList {
  uint32_t count;
  void *items; /* null when count is 0 */
} ComplexEntryList;

typedef struct ComplexEntryItem {
  char formName[320];
  uint32_t foreignKeyId;
  struct ComplexEntryItem *parent; /* null at the top level */
  ComplexEntryList children;       /* of ComplexEntryItems */
  QXFieldValueList fieldValues;
  uint32_t primaryKeyId;
  QXValueStruct primaryKeyValue; /* NULL when the primary key id is 1 */
  uint32_t distinguishingKeyId;
  QXValueStruct distinguishingKeyValue; /* NULL when that id is 1 */
  unsigned char reserved[16];
} ComplexEntryItem;

typedef struct ComplexEntrySetItem {
  char formName[320];
  uint32_t primaryKeyId;
  QXValueStruct primaryKeyValue;
  uint32_t distinguishingKeyId;
  QXValueStruct distinguishingKeyValue;
  uint32_t foreignKeyId;
  struct ComplexEntrySetItem *parent; /* null at the top level */
  ComplexEntryList children;          /* of ComplexEntrySetItems */
  QXFieldValueList fieldValues;
} ComplexEntrySetItem;

/* Item kinds of FreeComplexEntryList. */
#define QX_COMPLEX_CREATE_ITEMS 0u
#define QX_COMPLEX_SET_ITEMS 1u

/* Read the instance text through the mapping text (both zero-terminated XML
 * documents) into `list`. `operationTag` is null or "XMLCE"/"XMLSE" (the
 * password field is then stored as its salted digest). Return 0 or 2, 4
 * without a status list; after an error the list is empty. */
QX_EXPORT int GetComplexEntryCreateFromXML(const char *mapping, const char *instance, const char *operationTag,
                                           ComplexEntryList *list, QXStatusList *status);
QX_EXPORT int GetComplexEntrySetFromXML(const char *mapping, const char *instance, const char *operationTag,
                                        ComplexEntryList *list, QXStatusList *status);
/* Releases the items of the list, their children, values and key values,
 * and leaves the list empty; the list record itself stays the caller's. */
QX_EXPORT void FreeComplexEntryList(ComplexEntryList *list, uint32_t itemKind);

/* Retrieved entries to write as one instance document. The caller gives
 * one ComplexEntryGetList per formMapping that lies outside every form, in
 * document order; each item gives one per formMapping inside its form's
 * element, `childCount` of them at `children` (a mapping with more
 * formMappings there writes the rest as empty lists). */
typedef struct ComplexEntryGetList {
  uint32_t count;
  struct ComplexEntryGetItem *items;
} ComplexEntryGetList;

typedef struct ComplexEntryGetItem {
  unsigned char reserved[8]; /* not read */
  QXFieldValueList fieldValues;
  uint32_t childCount;
  ComplexEntryGetList *children;
} ComplexEntryGetItem;

/* Writes the entries as an instance document shaped by the mapping text.
 * `credentials` (or null) holds the user name (field id 1) and password
 * (field id 2) as character values; declarations marked qxUsername or
 * qxPassword "true" receive them as given, in clear, since the caller asked
 * for its own credentials in the document. With `header` 1 the text starts
 * with the XML declaration. `*text` receives a new text (free() it), or
 * null when the mapping writes no element or an error occurred. Return 0 or
 * 2, 4 without a status list. */
QX_EXPORT int GetComplexEntryGetToXML(const char *mapping, const ComplexEntryGetList *topLevel,
                                      const QXFieldValueList *credentials, unsigned char header, char **text,
                                      QXStatusList *status);
/* The forms, keys and field ids of a mapping text (see QXXMLFormMapping).
 * Return 0 or 2, 4 without a status list; after an error the record is
 * empty. */
QX_EXPORT int GetComplexEntryGetFromXML(const char *mapping, QXXMLFormMapping *result, QXStatusList *status);

QX_EXTERN_C_END

#endif /* QX_QXXML_H */
