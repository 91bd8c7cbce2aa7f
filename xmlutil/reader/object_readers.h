// Workflow objects read from their object elements: each kind's store holds
// the writer's argument bundle of the kind with its pointers wired to the
// store's own members, so that the kind's rows read straight into it; the
// blocks the rows add (texts, lists, nested records) belong to the store's
// arena.
#ifndef QX_XMLUTIL_READER_OBJECT_READERS_H
#define QX_XMLUTIL_READER_OBJECT_READERS_H

#include <cstdint>

#include "reader/parse_handler.h"
#include "reader/row_reader.h"
#include "writer/objects.h"

namespace qx::xml::rows {

// What the members of CommonArgs point to.
struct CommonStore {
  QXTimestamp modified;
  QXPropList properties;
  int32_t version;
};

struct MenuStore {
  MenuArgs args;
  uint32_t refresh;
  QXCharMenuStruct menu;
  CommonStore common;
  ReadArena arena;
};

struct ContainerStore {
  ContainerArgs args;
  QXPermissionList permissions;
  QXInternalIdList subAdmins;
  QXContainerOwnerObjList owners;
  uint32_t type;
  QXReferenceList references;
  CommonStore common;
  ReadArena arena;
};

struct DsoMappingStore {
  DsoMappingArgs args;
  uint32_t enabled, updateCode, transferMode, mapType, returnMapType, defaultMap, duplicateAction, patternMatch,
      requiredFields;
  int32_t retryTime;
  CommonStore common;
  ReadArena arena;
};

struct DsoPoolStore {
  DsoPoolArgs args;
  uint32_t enabled, defaultPool;
  int32_t threadCount;
  CommonStore common;
  ReadArena arena;
};

struct FormStore {
  FormArgs args;
  QXCompoundSchema schema;
  QXPermissionList permissions;
  QXInternalIdList subAdmins;
  QXEntryListFieldList resultFields;
  QXSortList sort;
  QXIndexList indexes;
  int32_t nextFieldId, coreVersion, upgradeVersion;
  QXFieldInfoList fields;
  QXVuiInfoList views;
  CommonStore common;
  ReadArena arena;
};

struct FieldStore {
  FieldArgs args;
  QXFieldInfoStruct field;
  int32_t version;
  ReadArena arena;
};

struct VuiStore {
  VuiArgs args;
  QXVuiInfoList views;
  QXFieldInfoList fields;
  QXTimestamp modified;
  int32_t version;
  ReadArena arena;
};

// What active links, filters and escalations share.
struct WorkflowStore {
  QXWorkflowConnectStruct connect;
  uint32_t enabled;
  QXQualifierStruct query;
  CommonStore common;
};

struct ActiveLinkStore {
  ActiveLinkArgs args;
  int32_t order;
  QXInternalIdList groups;
  uint32_t executeMask;
  QXInternalId controlField, focusField;
  QXActiveLinkActionList ifActions, elseActions;
  QXSupportFileInfoList supportFiles;
  WorkflowStore shared;
  ReadArena arena;
};

struct FilterStore {
  FilterArgs args;
  int32_t order;
  uint32_t executeMask;
  QXFilterActionList ifActions, elseActions;
  WorkflowStore shared;
  ReadArena arena;
};

struct EscalationStore {
  EscalationArgs args;
  QXEscalationTmStruct time;
  QXFilterActionList ifActions, elseActions;
  WorkflowStore shared;
  ReadArena arena;
};

// The free hook of a kind read through a store.
template <class Store>
void FreeStore(void *definition) {
  static_cast<Store *>(definition)->~Store();
}
// The name of a field object: its field's name.
const char *FieldStoreName(const void *definition);

// Free and name hooks of the kinds read through stores.
void FreeMenuStore(void *definition);
void FreeContainerStore(void *definition);
void FreeDsoMappingStore(void *definition);
void FreeDsoPoolStore(void *definition);
// The name text the bundle's first member points to ("" without one).
const char *BundleName(const void *definition);

// Reads one object element into a parsed-object node, then keeps it or
// marks it skipped by the parse's object filter.
class ObjectReader : public RowReader {
 public:
  using RowReader::RowReader;
  // Whether the element starts an object this reader reads.
  static bool Reads(int32_t element);
  // The node the next object fills; `application` names its application.
  void BeginObject(int32_t element, ParsedObject *node, const char *application);
  void PopIfOwnEnd(int32_t id) override;
  // Lists each object read as {kind, name} rather than keeping it.
  void ListInto(QXStructItemList *items) { items_ = items; }
  // Appends {kind, name} to the list.
  void AppendItem(uint32_t kind, const char *name) { AppendTo(*items_, kind, name); }
  static void AppendTo(QXStructItemList &list, uint32_t kind, const char *name);

 private:
  ParsedObject *node_ = nullptr;
  QXStructItemList *items_ = nullptr;
};

}  // namespace qx::xml::rows

#endif
