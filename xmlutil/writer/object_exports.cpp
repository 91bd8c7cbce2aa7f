// The object exports: each gathers its arguments into its bundle and runs
// the object-export procedure with the bundle's rows.
#include <cstring>

#include "common/export_guard.h"
#include "entry/parser_instance.h"
#include "qx/qxxml.h"
#include "writer/doc_frame.h"
#include "writer/objects.h"

namespace qx::xml::rows {
namespace {

// Every export below goes through here. The bundle is passed to WriteRows by address, so Args must
// be the very type whose offsetof values built the row set: MenuArgs with kMenuObject, FieldArgs
// with kFieldObject, and so on. A mismatched pair would make the rows read members at the wrong
// offsets. The bundle lives only for the caller's call.
template <class Args>
int ExportRows(QXXMLOutputDoc *doc, unsigned char header, XmlNameId element, const RowSet &rows, const Args &args,
               const int32_t *version, QXStatusList *status) {
  // The lambda's return value is the export's result code. The start-up branch shows that failures
  // are recorded in status through AppendError, and that code is returned as well.
  return GuardExport(status, [&] {
    // A caller that skipped the start-up call still gets a started library.
    if (int rc = EnsureParserStarted()) return AppendError(status, rc);
    // Only a header byte of exactly 1 asks for the header: 1 gives true, while 0, 2 or 255 give
    // false. The element name is looked up by id, for example N_filter for filters.
    return ExportObject(
        doc, header == 1, XmlNameTable::Name(element), version,
        [&](xercesc::DOMDocument *dom, xercesc::DOMElement *object) {
          // A fresh Ctx is built over the DOM document that ExportObject hands in, so nothing
          // carries over from one export to the next.
          Ctx ctx(dom);
          // The rows append the object's children under the element that ExportObject made. The
          // first nonzero code from WriteRows becomes the export's result.
          return WriteRows(ctx, object, rows, &args);
        },
        status);
  });
}

// Reads an optional scalar argument. A null pointer yields a value-initialised T:
// ValueOr<uint32_t>(nullptr) is 0, and a null QXTimestamp pointer gives a zeroed timestamp.
template <class T>
T ValueOr(const T *p) {
  // Copies the pointed-to value, so later changes by the caller do not reach the record.
  return p ? *p : T{};
}

// Copies at most room - 1 bytes and never writes the last byte, so the terminator comes from the
// zeroing the caller did first. With room 5 and "abcdefg", the buffer holds "abcd" followed by
// that zero. A null or empty name leaves the buffer untouched.
void CopyName(char *to, size_t room, const char *from) {
  if (from && *from) std::strncpy(to, from, room - 1);
}

}  // namespace
}  // namespace qx::xml::rows

using namespace qx::xml;
using namespace qx::xml::rows;

// Every argument is a pointer that may be null, and the form's rows decide for each member whether
// a null or empty value still writes an element. version goes into the bundle, where the rows
// write it, and is also passed to ExportObject.
extern "C" int SetSchemaToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name,
                              const QXCompoundSchema *schema, const QXPermissionList *permissions,
                              const QXInternalIdList *subAdmins, const QXEntryListFieldList *resultFields,
                              const QXSortList *sort, const QXIndexList *indexes, const QXArchiveInfoStruct *archive,
                              const QXAuditInfoStruct *audit, const char *defaultView, const int32_t *nextFieldId,
                              const int32_t *coreVersion, const int32_t *upgradeVersion,
                              const QXFieldInfoList *fields, const QXVuiInfoList *views, const char *owner,
                              const char *lastChangedBy, const QXTimestamp *modified, const char *helpText,
                              const char *changeDiary, const QXPropList *properties, const int32_t *version,
                              QXStatusList *status) {
  // The bundle is filled by position, so the order must follow FormArgs' members. The inner braces
  // fill its common part, owner through version, in the order the common rows read it.
  FormArgs args{name,        schema,      permissions, subAdmins,      resultFields,
                sort,        indexes,     archive,     audit,          defaultView,
                nextFieldId, coreVersion, upgradeVersion, fields,      views,
                {owner, lastChangedBy, modified, helpText, changeDiary, properties, version}};
  // N_form names the object element, and kFormObject is the row set built from FormArgs offsets,
  // so the two must be used together.
  return ExportRows(doc, header, N_form, kFormObject, args, version, status);
}

// FilterArgs gathers the filter's arguments in its member order. The common members come last in
// the inner braces, as in every bundle with a common block.
extern "C" int SetFilterToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const int32_t *order,
                              const QXWorkflowConnectStruct *connect, const uint32_t *executeMask,
                              const uint32_t *enabled, const QXQualifierStruct *query,
                              const QXFilterActionList *ifActions, const QXFilterActionList *elseActions,
                              const char *owner, const char *lastChangedBy, const QXTimestamp *modified,
                              const char *helpText, const char *changeDiary, const QXPropList *properties,
                              const int32_t *version, QXStatusList *status) {
  // The execute mask and enabled flag stay pointers in the bundle; the rows decide how a null one
  // is treated.
  FilterArgs args{name,      order,       connect,
                  executeMask, enabled,   query,
                  ifActions, elseActions, {owner, lastChangedBy, modified, helpText, changeDiary, properties, version}};
  return ExportRows(doc, header, N_filter, kFilterObject, args, version, status);
}

// The active-link bundle adds the group list, control and focus fields, and support files to the
// filter-like members. All of them stay pointers, so the caller's data is only read while the
// export runs.
extern "C" int SetActiveLinkToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const int32_t *order,
                                  const QXWorkflowConnectStruct *connect, const QXInternalIdList *groups,
                                  const uint32_t *executeMask, const QXInternalId *controlField,
                                  const QXInternalId *focusField, const uint32_t *enabled,
                                  const QXQualifierStruct *query, const QXActiveLinkActionList *ifActions,
                                  const QXActiveLinkActionList *elseActions,
                                  const QXSupportFileInfoList *supportFiles, const char *owner,
                                  const char *lastChangedBy, const QXTimestamp *modified, const char *helpText,
                                  const char *changeDiary, const QXPropList *properties, const int32_t *version,
                                  QXStatusList *status) {
  ActiveLinkArgs args{name,       order,     connect,     groups,       executeMask,
                      controlField, focusField, enabled,   query,        ifActions,
                      elseActions, supportFiles,
                      {owner, lastChangedBy, modified, helpText, changeDiary, properties, version}};
  return ExportRows(doc, header, N_activeLink, kActiveLinkObject, args, version, status);
}

// The escalation bundle carries a time record in place of an order and execute mask. Otherwise it
// follows the filter's order.
extern "C" int SetEscalationToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name,
                                  const QXEscalationTmStruct *time, const QXWorkflowConnectStruct *connect,
                                  const uint32_t *enabled, const QXQualifierStruct *query,
                                  const QXFilterActionList *ifActions, const QXFilterActionList *elseActions,
                                  const char *owner, const char *lastChangedBy, const QXTimestamp *modified,
                                  const char *helpText, const char *changeDiary, const QXPropList *properties,
                                  const int32_t *version, QXStatusList *status) {
  EscalationArgs args{name,      time,        connect,
                      enabled,   query,       ifActions,
                      elseActions, {owner, lastChangedBy, modified, helpText, changeDiary, properties, version}};
  return ExportRows(doc, header, N_escalation, kEscalationObject, args, version, status);
}

// The container type pointer is read by kContainerTypes, whose arm set lists only codes 1 to 5 and
// carries kErrContainerType for the rest.
extern "C" int SetContainerToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name,
                                 const QXPermissionList *permissions, const QXInternalIdList *subAdmins,
                                 const QXContainerOwnerObjList *owners, const char *label, const char *description,
                                 const uint32_t *type, const QXReferenceList *references, const char *owner,
                                 const char *lastChangedBy, const QXTimestamp *modified, const char *helpText,
                                 const char *changeDiary, const QXPropList *properties, const int32_t *version,
                                 QXStatusList *status) {
  // The member order here must follow ContainerArgs, which the container rows address by offset.
  ContainerArgs args{name, permissions, subAdmins, owners, label, description, type, references,
                     {owner, lastChangedBy, modified, helpText, changeDiary, properties, version}};
  return ExportRows(doc, header, N_container, kContainerObject, args, version, status);
}

// MenuArgs keeps refresh and menu as pointers. The menu rows write the menu type as an xsi:type
// attribute and choose the menu's body by its menuType.
extern "C" int SetMenuToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const uint32_t *refresh,
                            const QXCharMenuStruct *menu, const char *owner, const char *lastChangedBy,
                            const QXTimestamp *modified, const char *helpText, const char *changeDiary,
                            const QXPropList *properties, const int32_t *version, QXStatusList *status) {
  MenuArgs args{name, refresh, menu, {owner, lastChangedBy, modified, helpText, changeDiary, properties, version}};
  return ExportRows(doc, header, N_menu, kMenuObject, args, version, status);
}

// The view bundle has no common block: it carries only the form name, views, fields, modified time
// and version. The field list is written only when fields is non-null, and each field's display
// instances are limited to the views in views.
extern "C" int SetVUIToXML(QXXMLOutputDoc *doc, unsigned char header, const char *formName,
                           const QXVuiInfoList *views, const QXFieldInfoList *fields, const QXTimestamp *modified,
                           const int32_t *version, QXStatusList *status) {
  VuiArgs args{formName, views, fields, modified, version};
  return ExportRows(doc, header, N_vui, kVuiObject, args, version, status);
}

// Every numeric option arrives by pointer. The rows turn the code arguments (update code, transfer
// mode, both map types and duplicate action) into words. The texts mapping, returnMapping and
// matchQualification are written whenever they are non-null, even when empty.
extern "C" int SetDSOMappingToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const char *fromForm,
                                  const char *fromServer, const char *toForm, const char *toServer,
                                  const uint32_t *enabled, const uint32_t *updateCode, const uint32_t *transferMode,
                                  const uint32_t *mapType, const uint32_t *returnMapType, const uint32_t *defaultMap,
                                  const uint32_t *duplicateAction, const uint32_t *patternMatch,
                                  const uint32_t *requiredFields, const int32_t *retryTime, const char *mapping,
                                  const char *returnMapping, const char *matchQualification, const char *owner,
                                  const char *lastChangedBy, const QXTimestamp *modified, const char *helpText,
                                  const char *changeDiary, const QXPropList *properties, const int32_t *version,
                                  QXStatusList *status) {
  DsoMappingArgs args{name,          fromForm,   fromServer,      toForm,       toServer,       enabled,
                      updateCode,    transferMode, mapType,       returnMapType, defaultMap,    duplicateAction,
                      patternMatch,  requiredFields, retryTime,   mapping,      returnMapping,  matchQualification,
                      {owner, lastChangedBy, modified, helpText, changeDiary, properties, version}};
  return ExportRows(doc, header, N_distributedMapping, kDsoMappingObject, args, version, status);
}

// The pool's rows write defaultPool after connection, so the element order differs from the
// argument order.
extern "C" int SetDSOPoolToXML(QXXMLOutputDoc *doc, unsigned char header, const char *name, const uint32_t *enabled,
                               const uint32_t *defaultPool, const int32_t *threadCount, const char *connection,
                               const char *owner, const char *lastChangedBy, const QXTimestamp *modified,
                               const char *helpText, const char *changeDiary, const QXPropList *properties,
                               const int32_t *version, QXStatusList *status) {
  DsoPoolArgs args{name, enabled, defaultPool, threadCount, connection,
                   {owner, lastChangedBy, modified, helpText, changeDiary, properties, version}};
  return ExportRows(doc, header, N_distributedPool, kDsoPoolObject, args, version, status);
}

// The field's record is assembled from the arguments: given pointers are
// copied (texts and lists shallowly), absent ones leave their members zero.
extern "C" int SetFieldToXML(QXXMLOutputDoc *doc, unsigned char header, const char *fieldName,
                             const QXInternalId *fieldId, const QXFieldMappingStruct *mapping,
                             const QXDataType *dataType, const uint32_t *entryMode, const uint32_t *createMode,
                             const uint32_t *fieldOption, const QXValueStruct *defaultValue,
                             const QXPermissionList *permissions, const QXFieldLimitStruct *limits,
                             const QXDisplayInstanceList *displayInstances, const char *owner,
                             const char *lastChangedBy, const QXTimestamp *modified, const char *helpText,
                             const char *changeHistory, const int32_t *version, QXStatusList *status) {
  // Unlike the other exports, the field is assembled into a record of the library's own type,
  // because kFieldObject writes a QXFieldInfoStruct through FieldArgs.
  QXFieldInfoStruct info;
  // Zeroing first gives absent arguments zero members and gives each copied name its terminator,
  // which CopyName relies on.
  std::memset(&info, 0, sizeof info);
  CopyName(info.fieldName, sizeof info.fieldName, fieldName);
  info.fieldId = ValueOr(fieldId);
  // Absent structures stay zero. The field rows then omit defaultValue, fieldMapping and the
  // permission list, which are written only under When::NonZero.
  if (mapping) info.fieldMapping = *mapping;
  info.dataType = ValueOr(dataType);
  info.entryMode = ValueOr(entryMode);
  info.createMode = ValueOr(createMode);
  info.fieldOption = ValueOr(fieldOption);
  if (defaultValue) info.defaultValue = *defaultValue;
  if (permissions) info.permissionList = *permissions;
  if (limits) info.limits = *limits;
  if (displayInstances) info.displayInstanceList = *displayInstances;
  CopyName(info.owner, sizeof info.owner, owner);
  CopyName(info.lastChangedBy, sizeof info.lastChangedBy, lastChangedBy);
  info.timestamp = ValueOr(modified);
  // The record's text members are non-const, so the caller's pointers are stored as they are. The
  // texts are not copied and must stay valid until ExportRows returns.
  info.helpText = const_cast<char *>(helpText);
  info.changeHistory = const_cast<char *>(changeHistory);
  // The bundle holds the address of the local record, which lives until this function returns.
  // kFieldObject writes the field through that pointer.
  FieldArgs args{&info, version};
  return ExportRows(doc, header, N_field, kFieldObject, args, version, status);
}
