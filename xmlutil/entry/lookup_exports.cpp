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
#include "records/record_desc.h"

namespace qx::xml {

enum : int32_t { kErrNoSuchObject = 8945 };

// The first object of the chain with the kind and name, and the
// application when one is given.
const ParsedObject *FindParsedObject(const ParsedObject *first, const char *name, uint32_t kind,
                                     const char *application) {
  for (const ParsedObject *o = first; o; o = o->next) {
    if (o->kind != kind || !ParsedKindOf(kind) || !o->definition) continue;
    if (std::strcmp(ParsedObjectName(o), name ? name : "") != 0) continue;
    if (application && *application && std::strcmp(o->ownerName, application) != 0) continue;
    return o;
  }
  return nullptr;
}

namespace {

// Delivers values into out-parameters; the first failure is kept and ends
// the deliveries after it.
class Delivery {
 public:
  template <class T>
  void Value(T *out, const T *from) {
    if (out && !rc_) *out = from ? *from : T{};
  }
  void Fixed(char *out, const char *from, size_t room = sizeof(QXName)) {
    if (!out || rc_) return;
    std::memset(out, 0, room);
    if (from) std::strncpy(out, from, room - 1);
  }
  void Heap(char **out, const char *from) {
    if (!out || rc_) return;
    *out = nullptr;
    if (!from) return;
    size_t n = std::strlen(from) + 1;
    *out = static_cast<char *>(QXHeapCalloc(n, 1));
    if (!*out) {
      rc_ = kErrNoMemory;
      return;
    }
    std::memcpy(*out, from, n);
  }
  void Deep(const rec::TypeDesc &type, void *out, const void *from) {
    if (!out || rc_) return;
    if (!from) {
      std::memset(out, 0, type.size);
      return;
    }
    rc_ = rec::copyRecord(type, out, from);
  }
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
  int Result(QXStatusList *status) const { return rc_ ? AppendError(status, rc_) : 0; }

 private:
  int rc_ = 0;
};

// Finds the object of the kind and hands its bundle to `deliver`.
template <class Store, class Deliver>
int Lookup(const QXXMLParsedStream *stream, const char *name, const char *application, uint32_t kind,
           QXStatusList *status, Deliver &&deliver) {
  return GuardExport(status, [&]() -> int {
    const ParsedObject *found =
        FindParsedObject(stream ? static_cast<const ParsedObject *>(stream->first) : nullptr, name, kind, application);
    if (!found) return AppendError(status, kErrNoSuchObject, name ? name : "");
    Delivery d;
    deliver(d, static_cast<const Store *>(found->definition)->args);
    return d.Result(status);
  });
}

}  // namespace
}  // namespace qx::xml

using namespace qx::xml;
using namespace qx::xml::rows;
namespace rec = qx::rec;

extern "C" int GetMenuFromXML(const QXXMLParsedStream *stream, const char *name, const char *application,
                              uint32_t *refresh, QXCharMenuStruct *menu, char *owner, char *lastChangedBy,
                              QXTimestamp *modified, char **helpText, char **changeHistory, QXPropList *properties,
                              int32_t *version, QXStatusList *status) {
  return Lookup<MenuStore>(stream, name, application, 0x40000008u, status, [&](Delivery &d, const MenuArgs &a) {
    d.Value(refresh, a.refresh);
    d.Deep(rec::dCharMenuStruct, menu, a.menu);
    d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory, properties, version);
  });
}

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
                                  d.Value(type, a.type);
                                  d.Deep(rec::dReferenceList, references, a.references);
                                  d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory,
                                         properties, version);
                                });
}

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
                                   d.Fixed(fromServer, a.fromServer, QX_MAX_SERVER_SIZE);
                                   d.Fixed(toForm, a.toForm);
                                   d.Fixed(toServer, a.toServer, QX_MAX_SERVER_SIZE);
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
                                   d.Heap(mapping, a.mapping);
                                   d.Heap(returnMapping, a.returnMapping);
                                   d.Heap(matchQualification, a.matchQualification);
                                   d.Tail(a.common, owner, lastChangedBy, modified, helpText, changeHistory,
                                          properties, version);
                                 });
}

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
