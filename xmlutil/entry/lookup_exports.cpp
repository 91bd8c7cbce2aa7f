// The lookup exports: the first parsed object of a kind, name and
// application, its values delivered into the caller's out-parameters.
// Every delivery is one of four: a 32-bit value copied, a fixed text copied,
// a new heap copy of a text, or a deep copy by the record's description.
#include <cstdlib>
#include <cstring>

#include "common/export_guard.h"
#include "common/xml_exception.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "reader/object_readers.h"
#include "reader/parsed_object.h"
#include "reader/text_objects.h"
#include "records/record_desc.h"

namespace qx::xml {

// The two error codes Lookup reports when no object matches: 8945 is sent with the requested name
// as its text, and 8836 is what GetLockBlockFromXML passes as its `missing` code, sent with an
// empty text.
enum : int32_t { kErrNoSuchObject = 8945, kErrNoLockBlock = 8836 };

// The first object of the chain with the kind and name, and the
// application when one is given.
const ParsedObject *FindParsedObject(const ParsedObject *first, const char *name, uint32_t kind,
                                     const char *application) {
  // Walks the chain through `next` and returns at the first match, so a later object with the same
  // kind, name and application is never reached.
  for (const ParsedObject *o = first; o; o = o->next) {
    // Objects of another kind, kinds ParsedKindOf rejects, and objects without a definition are
    // skipped, because every caller casts and reads `definition` as its store type.
    if (o->kind != kind || !ParsedKindOf(kind) || !o->definition) continue;
    // A null name is compared as an empty text, so it matches only objects whose name is empty;
    // the comparison is case-sensitive.
    if (std::strcmp(ParsedObjectName(o), name ? name : "") != 0) continue;
    // A null or empty application matches any owner; any other application must equal `ownerName`
    // exactly.
    if (application && *application && std::strcmp(o->ownerName, application) != 0) continue;
    return o;
  }
  // No object in the chain passed all three tests.
  return nullptr;
}

namespace {

// Delivers values into out-parameters; the first failure is kept and ends
// the deliveries after it.
class Delivery {
 public:
  // Copies a whole T by assignment; a null source gives a value-initialized T, which is zero for
  // the integer types. Nothing is written when `out` is null or an earlier delivery failed.
  template <class T>
  void Value(T *out, const T *from) {
    if (out && !rc_) *out = from ? *from : T{};
  }
  // `room` defaults to the size of QXName and must be the size of the caller's buffer, since every
  // byte of it is written. At most `room - 1` bytes are copied, so the result always ends in a
  // zero byte. With room 4 and "abcdef", strnlen gives 3, "abc" is copied, and byte 3 stays zero.
  void Fixed(char *out, const char *from, size_t room = sizeof(QXName)) {
    if (!out || rc_) return;
    // Clearing the whole buffer first both terminates the copied text and leaves none of the
    // caller's earlier bytes behind it.
    std::memset(out, 0, room);
    if (from) std::memcpy(out, from, strnlen(from, room - 1));
  }
  // Makes a new zero-filled copy of strlen + 1 bytes with QXHeapCalloc, which the caller then
  // owns. A null source gives a null pointer, not an empty string.
  void Heap(char **out, const char *from) {
    if (!out || rc_) return;
    *out = nullptr;
    if (!from) return;
    size_t n = std::strlen(from) + 1;
    *out = static_cast<char *>(QXHeapCalloc(n, 1));
    // A failed allocation leaves `*out` null and keeps kErrNoMemory, so every delivery after this
    // one is skipped.
    if (!*out) {
      rc_ = kErrNoMemory;
      return;
    }
    std::memcpy(*out, from, n);
  }
  // `type` describes the record's layout, and `type.size` is how many bytes are written. A null
  // source zero-fills the record; otherwise copyRecord's result is kept, and a nonzero result
  // stops the deliveries that follow.
  void Deep(const rec::TypeDesc &type, void *out, const void *from) {
    if (!out || rc_) return;
    if (!from) {
      std::memset(out, 0, type.size);
      return;
    }
    rc_ = rec::copyRecord(type, out, from);
  }
  // The seven trailing out-parameters that most lookups share, filled from the CommonArgs in this
  // order; the `diary` text is what the caller receives as changeHistory.
  void Tail(const rows::CommonArgs &c, char *owner, char *lastChangedBy, QXTimestamp *modified, char **helpText,
            char **changeHistory, QXPropList *properties, int32_t *version) {
    Fixed(owner, c.owner);
    Fixed(lastChangedBy, c.lastChangedBy);
    Value(modified, c.modified);
    Heap(helpText, c.helpText);
    Heap(changeHistory, c.diary);
    Deep(rec::dPropList, properties, c.properties);
    Value(version, c.version);
  }
  // Returns zero when every delivery succeeded; otherwise it appends the kept code to the status
  // list and returns AppendError's result.
  int Result(QXStatusList *status) const { return rc_ ? AppendError(status, rc_) : 0; }

 private:
  // The first failure code, or zero while every delivery has succeeded.
  int rc_ = 0;
};

// The bundle a store delivers from: its argument bundle, or the store
// itself for the kinds read without element tables.
template <class Store>
auto BundleOf(const Store &s) -> decltype((s.args)) {
  // The double parentheses make decltype give a const reference to the `args` member rather than
  // its declared type, so the bundle is handed on without a copy.
  return s.args;
}
// For these two store types the non-template overloads are chosen over the template, so their
// lambdas receive the store itself.
inline const FormDataStore &BundleOf(const FormDataStore &s) { return s; }
inline const LockBlockStore &BundleOf(const LockBlockStore &s) { return s; }

// Finds the object of the kind and hands its bundle to `deliver`. No such
// object gives 8945 with the name, or `missing` with an empty text.
template <class Store, class Deliver>
int Lookup(const QXXMLParsedStream *stream, const char *name, const char *application, uint32_t kind,
           QXStatusList *status, Deliver &&deliver, int32_t missing = kErrNoSuchObject) {
  // The search and all deliveries run inside GuardExport with the caller's status list.
  return GuardExport(status, [&]() -> int {
    // A null stream searches an empty chain and so ends in the missing-object error.
    const ParsedObject *found =
        FindParsedObject(stream ? static_cast<const ParsedObject *>(stream->first) : nullptr, name, kind, application);
    // The name is sent only with 8945 and a non-null name; otherwise the text is empty. For
    // example, a missing lock block named "x" gives 8836 with "".
    if (!found) return AppendError(status, missing, missing == kErrNoSuchObject && name ? name : "");
    // A fresh Delivery is made per call, so its kept code always starts at zero.
    Delivery d;
    // The cast is only sound because FindParsedObject matched the kind each caller passes, and
    // that kind's definitions are objects of the caller's Store type.
    deliver(d, BundleOf(*static_cast<const Store *>(found->definition)));
    // The status list gains an entry here only when a delivery failed.
    return d.Result(status);
  });
}

}  // namespace
}  // namespace qx::xml

using namespace qx::xml;
using namespace qx::xml::rows;
namespace rec = qx::rec;

// Deliveries run in the order listed. A null out-parameter is skipped, and after the first failure
// the remaining out-parameters are left as the caller set them.
extern "C" int GetMenuFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                              uint32_t *refresh, QXCharMenuStruct *menu, char *owner, char *lastChangedBy,
                              QXTimestamp *modified, char **helpText, char **changeHistory, QXPropList *properties,
                              int32_t *version, QXStatusList *status) {
  // The menu is deep-copied by its record description, while the refresh value is copied as a
  // plain 32-bit value.
  return Lookup<MenuStore>(stream, name, application, 0x40000008u, status, [&](Delivery &d, const MenuArgs &a) {
    d.Value(refresh, a.refresh);
    d.Deep(rec::dCharMenuStruct, menu, a.menu);
    d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory, properties, version);
  });
}

// The label, the description and the two texts in the tail are new heap copies owned by the
// caller; the three lists and the references are deep copies.
extern "C" int GetContainerFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                   QXPermissionList *permissions, QXInternalIdList *subAdmins,
                                   QXContainerOwnerObjList *owners, char **label, char **description, uint32_t *type,
                                   QXReferenceList *references, char *owner, char *lastChangedBy,
                                   QXTimestamp *modified, char **helpText, char **changeHistory,
                                   QXPropList *properties, int32_t *version, QXStatusList *status) {
  return Lookup<ContainerStore>(stream, name, application, 0x4000000cu, status,
                                [&](Delivery &d, const ContainerArgs &a) {
                                  d.Deep(rec::dPermissionList, permissions, a.permissions);
                                  d.Deep(rec::dInternalIdList, subAdmins, a.subAdmins);
                                  d.Deep(rec::dContainerOwnerObjList, owners, a.owners);
                                  d.Heap(label, a.label);
                                  d.Heap(description, a.description);
                                  // If any of the three list copies above failed, `type` and
                                  // everything after it stay unwritten.
                                  d.Value(type, a.type);
                                  d.Deep(rec::dReferenceList, references, a.references);
                                  d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory,
                                         properties, version);
                                });
}

// Both form names fill QXName-sized buffers, while both server names fill QX_MAX_SERVER_SIZE bytes
// each.
extern "C" int GetDSOMappingFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                    char *fromForm, char *fromServer, char *toForm, char *toServer,
                                    uint32_t *enabled, uint32_t *updateCode, uint32_t *transferMode,
                                    uint32_t *mapType, uint32_t *returnMapType, uint32_t *defaultMap,
                                    uint32_t *duplicateAction, uint32_t *patternMatch, uint32_t *requiredFields,
                                    int32_t *retryTime, char **mapping, char **returnMapping,
                                    char **matchQualification, char *owner, char *lastChangedBy,
                                    QXTimestamp *modified, char **helpText, char **changeHistory,
                                    QXPropList *properties, int32_t *version, QXStatusList *status) {
  return Lookup<DsoMappingStore>(stream, name, application, 0x4000000au, status,
                                 [&](Delivery &d, const DsoMappingArgs &a) {
                                   d.Fixed(fromForm, a.fromForm);
                                   // The caller's server buffers must hold QX_MAX_SERVER_SIZE
                                   // bytes, since Fixed zeroes that many bytes before copying.
                                   d.Fixed(fromServer, a.fromServer, QX_MAX_SERVER_SIZE);
                                   d.Fixed(toForm, a.toForm);
                                   d.Fixed(toServer, a.toServer, QX_MAX_SERVER_SIZE);
                                   // The ten flags and codes below are each copied as single
                                   // values; a null source in the bundle gives zero.
                                   d.Value(enabled, a.enabled);
                                   d.Value(updateCode, a.updateCode);
                                   d.Value(transferMode, a.transferMode);
                                   d.Value(mapType, a.mapType);
                                   d.Value(returnMapType, a.returnMapType);
                                   d.Value(defaultMap, a.defaultMap);
                                   d.Value(duplicateAction, a.duplicateAction);
                                   d.Value(patternMatch, a.patternMatch);
                                   d.Value(requiredFields, a.requiredFields);
                                   d.Value(retryTime, a.retryTime);
                                   // The three mapping and qualification texts are separate heap
                                   // copies; each one whose source is null comes back as a null
                                   // pointer.
                                   d.Heap(mapping, a.mapping);
                                   d.Heap(returnMapping, a.returnMapping);
                                   d.Heap(matchQualification, a.matchQualification);
                                   d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory,
                                          properties, version);
                                 });
}

// Only the connection text is heap-allocated here; the two flags and the thread count are plain
// value copies.
extern "C" int GetDSOPoolFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                 uint32_t *enabled, uint32_t *defaultPool, int32_t *threadCount, char **connection,
                                 char *owner, char *lastChangedBy, QXTimestamp *modified, char **helpText,
                                 char **changeHistory, QXPropList *properties, int32_t *version,
                                 QXStatusList *status) {
  return Lookup<DsoPoolStore>(stream, name, application, 0x4000000du, status, [&](Delivery &d, const DsoPoolArgs &a) {
    d.Value(enabled, a.enabled);
    d.Value(defaultPool, a.defaultPool);
    d.Value(threadCount, a.threadCount);
    d.Heap(connection, a.connection);
    d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory, properties, version);
  });
}

// Deliveries run in the order listed. If the field list copy fails, for example, the schema
// through upgradeVersion has already been filled, while the views and the whole tail stay
// untouched.
extern "C" int GetSchemaFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                QXCompoundSchema *schema, QXPermissionList *permissions, QXInternalIdList *subAdmins,
                                QXEntryListFieldList *resultFields, QXSortList *sort, QXIndexList *indexes,
                                QXArchiveInfoStruct *archive, QXAuditInfoStruct *audit, char *defaultView,
                                int32_t *nextFieldId, int32_t *coreVersion, int32_t *upgradeVersion,
                                QXFieldInfoList *fields, QXVuiInfoList *views, char *owner, char *lastChangedBy,
                                QXTimestamp *modified, char **helpText, char **changeHistory, QXPropList *properties,
                                int32_t *version, QXStatusList *status) {
  // Nine of these outputs are record-described deep copies; the default view name is a
  // QXName-sized fixed copy.
  return Lookup<FormStore>(stream, name, application, 0x40000001u, status, [&](Delivery &d, const FormArgs &a) {
    d.Deep(rec::dCompoundSchema, schema, a.schema);
    d.Deep(rec::dPermissionList, permissions, a.permissions);
    d.Deep(rec::dInternalIdList, subAdmins, a.subAdmins);
    d.Deep(rec::dEntryListFieldList, resultFields, a.resultFields);
    d.Deep(rec::dSortList, sort, a.sort);
    d.Deep(rec::dIndexList, indexes, a.indexes);
    d.Deep(rec::dArchiveInfoStruct, archive, a.archive);
    d.Deep(rec::dAuditInfoStruct, audit, a.audit);
    // The default view name is cut to QXName size minus one byte.
    d.Fixed(defaultView, a.defaultView);
    d.Value(nextFieldId, a.nextFieldId);
    d.Value(coreVersion, a.coreVersion);
    d.Value(upgradeVersion, a.upgradeVersion);
    d.Deep(rec::dFieldInfoList, fields, a.fields);
    d.Deep(rec::dVuiInfoList, views, a.views);
    d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory, properties, version);
  });
}

// The if and else action lists are delivered as two separate deep copies by the same description.
extern "C" int GetFilterFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                int32_t *order, QXWorkflowConnectStruct *connect, uint32_t *executeMask,
                                uint32_t *enabled, QXQualifierStruct *query, QXFilterActionList *ifActions,
                                QXFilterActionList *elseActions, char *owner, char *lastChangedBy,
                                QXTimestamp *modified, char **helpText, char **changeHistory, QXPropList *properties,
                                int32_t *version, QXStatusList *status) {
  return Lookup<FilterStore>(stream, name, application, 0x40000005u, status, [&](Delivery &d, const FilterArgs &a) {
    d.Value(order, a.order);
    d.Deep(rec::dWorkflowConnectStruct, connect, a.connect);
    d.Value(executeMask, a.executeMask);
    d.Value(enabled, a.enabled);
    // The qualifier is deep-copied before the action lists, so a failed query copy leaves both
    // action lists unwritten.
    d.Deep(rec::dQualifierStruct, query, a.query);
    d.Deep(rec::dFilterActionList, ifActions, a.ifActions);
    d.Deep(rec::dFilterActionList, elseActions, a.elseActions);
    d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory, properties, version);
  });
}

// The control and focus fields are copied by assignment, while the groups, the query, both action
// lists and the support files are deep copies.
extern "C" int GetActiveLinkFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                    int32_t *order, QXWorkflowConnectStruct *connect, QXInternalIdList *groups,
                                    uint32_t *executeMask, QXInternalId *controlField, QXInternalId *focusField,
                                    uint32_t *enabled, QXQualifierStruct *query, QXActiveLinkActionList *ifActions,
                                    QXActiveLinkActionList *elseActions, QXSupportFileInfoList *supportFiles,
                                    char *owner, char *lastChangedBy, QXTimestamp *modified, char **helpText,
                                    char **changeHistory, QXPropList *properties, int32_t *version,
                                    QXStatusList *status) {
  return Lookup<ActiveLinkStore>(stream, name, application, 0x40000006u, status,
                                 [&](Delivery &d, const ActiveLinkArgs &a) {
                                   d.Value(order, a.order);
                                   d.Deep(rec::dWorkflowConnectStruct, connect, a.connect);
                                   d.Deep(rec::dInternalIdList, groups, a.groups);
                                   d.Value(executeMask, a.executeMask);
                                   // Both field ids are copied as whole QXInternalId values.
                                   d.Value(controlField, a.controlField);
                                   d.Value(focusField, a.focusField);
                                   d.Value(enabled, a.enabled);
                                   d.Deep(rec::dQualifierStruct, query, a.query);
                                   d.Deep(rec::dActiveLinkActionList, ifActions, a.ifActions);
                                   d.Deep(rec::dActiveLinkActionList, elseActions, a.elseActions);
                                   d.Deep(rec::dSupportFileInfoList, supportFiles, a.supportFiles);
                                   d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory,
                                          properties, version);
                                 });
}

// Unlike the workflow connection and the query, the time struct is copied by plain assignment, not
// through a record description.
extern "C" int GetEscalationFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                                    QXEscalationTmStruct *time, QXWorkflowConnectStruct *connect, uint32_t *enabled,
                                    QXQualifierStruct *query, QXFilterActionList *ifActions,
                                    QXFilterActionList *elseActions, char *owner, char *lastChangedBy,
                                    QXTimestamp *modified, char **helpText, char **changeHistory,
                                    QXPropList *properties, int32_t *version, QXStatusList *status) {
  return Lookup<EscalationStore>(stream, name, application, 0x40000009u, status,
                                 [&](Delivery &d, const EscalationArgs &a) {
                                   // Value copies the escalation time as one struct assignment.
                                   d.Value(time, a.time);
                                   d.Deep(rec::dWorkflowConnectStruct, connect, a.connect);
                                   d.Value(enabled, a.enabled);
                                   d.Deep(rec::dQualifierStruct, query, a.query);
                                   d.Deep(rec::dFilterActionList, ifActions, a.ifActions);
                                   d.Deep(rec::dFilterActionList, elseActions, a.elseActions);
                                   d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory,
                                          properties, version);
                                 });
}

// No properties, owner or texts are delivered here; the name matched is the form name passed as
// `formName`.
extern "C" int GetVUIFromXML(const QXXMLParsedStream *stream, const char *formName, const char *application,
                             QXVuiInfoList *views, QXFieldInfoList *fields, QXTimestamp *modified, int32_t *version,
                             QXStatusList *status) {
  // Only the two lists, the modification time and the version are delivered.
  return Lookup<VuiStore>(stream, formName, application, 0x4000000eu, status, [&](Delivery &d, const VuiArgs &a) {
    d.Deep(rec::dVuiInfoList, views, a.views);
    d.Deep(rec::dFieldInfoList, fields, a.fields);
    d.Value(modified, a.modified);
    d.Value(version, a.version);
  });
}

// Every value except the version is read from the field record that `a.field` points to; this
// lookup has no properties out-parameter.
extern "C" int GetFieldFromXML(const QXXMLParsedStream *stream, const char *fieldName, const char *application,
                               QXInternalId *fieldId, QXFieldMappingStruct *mapping, QXDataType *dataType,
                               uint32_t *entryMode, uint32_t *createMode, uint32_t *fieldOption,
                               QXValueStruct *defaultValue, QXPermissionList *permissions, QXFieldLimitStruct *limits,
                               QXDisplayInstanceList *displayInstances, char *owner, char *lastChangedBy,
                               QXTimestamp *modified, char **helpText, char **changeHistory, int32_t *version,
                               QXStatusList *status) {
  return Lookup<FieldStore>(stream, fieldName, application, 0x4000000fu, status, [&](Delivery &d, const FieldArgs &a) {
    // Each source below is a member's address and so is never null; Value and Deep therefore
    // always copy, never zero-fill.
    const QXFieldInfoStruct &f = *a.field;
    d.Value(fieldId, &f.fieldId);
    // The field mapping is copied by assignment, while the default value, permissions, limits and
    // display instances are deep copies.
    d.Value(mapping, &f.fieldMapping);
    d.Value(dataType, &f.dataType);
    d.Value(entryMode, &f.entryMode);
    d.Value(createMode, &f.createMode);
    d.Value(fieldOption, &f.fieldOption);
    d.Deep(rec::dValueStruct, defaultValue, &f.defaultValue);
    d.Deep(rec::dPermissionList, permissions, &f.permissionList);
    d.Deep(rec::dFieldLimitStruct, limits, &f.limits);
    d.Deep(rec::dDisplayInstanceList, displayInstances, &f.displayInstanceList);
    d.Fixed(owner, f.owner);
    d.Fixed(lastChangedBy, f.lastChangedBy);
    // The field's `timestamp` member is what the caller receives as `modified`.
    d.Value(modified, &f.timestamp);
    d.Heap(helpText, f.helpText);
    d.Heap(changeHistory, f.changeHistory);
    // The version comes from the argument bundle, not from the field record.
    d.Value(version, a.version);
  });
}

// The lambda receives the store itself, whose mapping and data are held as strings.
extern "C" int GetSchemaDataFromXML(const QXXMLParsedStream *stream, const char *formName, const char *application,
                                    char **mapping, char **data, int32_t *version, QXStatusList *status) {
  return Lookup<FormDataStore>(stream, formName, application, 0x4000001eu, status,
                               [&](Delivery &d, const FormDataStore &s) {
                                 // `c_str()` is never null, so both outputs are always allocated;
                                 // an empty mapping comes back as a one-byte empty string, not as
                                 // a null pointer.
                                 d.Heap(mapping, s.mapping.c_str());
                                 d.Heap(data, s.data.c_str());
                                 d.Value(version, &s.version);
                               });
}

// No application is passed, so a lock block of any owner matches; a missing one gives 8836 with an
// empty text.
extern "C" int GetLockBlockFromXML(const QXXMLParsedStream *stream, const char *name, QXObjectInfoList *objects,
                                   const unsigned char **definition, int32_t *version, int32_t *encoding,
                                   QXStatusList *status) {
  return Lookup<LockBlockStore>(
      stream, name, nullptr, 0x4000001fu, status,
      [&](Delivery &d, const LockBlockStore &s) {
        d.Deep(rec::dObjectInfoList, objects, &s.objects);
        // An empty definition is delivered as a null pointer; otherwise the caller receives a
        // pointer to the store's own bytes, not a copy.
        const unsigned char *bytes = s.definition.empty() ? nullptr : s.definition.data();
        // Value copies only the pointer.
        d.Value(definition, &bytes);
        d.Value(version, &s.version);
        d.Value(encoding, &s.encoding);
      },
      kErrNoLockBlock);
}
