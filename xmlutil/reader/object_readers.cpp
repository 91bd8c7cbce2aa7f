#include "reader/object_readers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/value_text.h"
#include "common/xml_exception.h"
#include "qx/qxfree.h"

namespace qx::xml::rows {
namespace {

void WireCommon(CommonArgs *args, CommonStore *store) {
  args->modified = &store->modified;
  args->properties = &store->properties;
  args->version = &store->version;
}

template <class Store>
void *NewStore() {
  void *block = std::calloc(1, sizeof(Store));
  if (!block) throw QXXMLException(kErrNoMemory);
  return new (block) Store();
}

void *NewMenu() {
  auto *s = static_cast<MenuStore *>(NewStore<MenuStore>());
  s->args.refresh = &s->refresh;
  s->args.menu = &s->menu;
  WireCommon(&s->args.common, &s->common);
  return s;
}

void *NewContainer() {
  auto *s = static_cast<ContainerStore *>(NewStore<ContainerStore>());
  s->args.permissions = &s->permissions;
  s->args.subAdmins = &s->subAdmins;
  s->args.owners = &s->owners;
  s->args.type = &s->type;
  s->args.references = &s->references;
  WireCommon(&s->args.common, &s->common);
  return s;
}

void *NewDsoMapping() {
  auto *s = static_cast<DsoMappingStore *>(NewStore<DsoMappingStore>());
  auto &a = s->args;
  a.enabled = &s->enabled;
  a.updateCode = &s->updateCode;
  a.transferMode = &s->transferMode;
  a.mapType = &s->mapType;
  a.returnMapType = &s->returnMapType;
  a.defaultMap = &s->defaultMap;
  a.duplicateAction = &s->duplicateAction;
  a.patternMatch = &s->patternMatch;
  a.requiredFields = &s->requiredFields;
  a.retryTime = &s->retryTime;
  WireCommon(&a.common, &s->common);
  return s;
}

void *NewDsoPool() {
  auto *s = static_cast<DsoPoolStore *>(NewStore<DsoPoolStore>());
  s->args.enabled = &s->enabled;
  s->args.defaultPool = &s->defaultPool;
  s->args.threadCount = &s->threadCount;
  WireCommon(&s->args.common, &s->common);
  return s;
}

void *NewForm() {
  auto *s = static_cast<FormStore *>(NewStore<FormStore>());
  auto &a = s->args;
  a.schema = &s->schema;
  a.permissions = &s->permissions;
  a.subAdmins = &s->subAdmins;
  a.resultFields = &s->resultFields;
  a.sort = &s->sort;
  a.indexes = &s->indexes;
  a.nextFieldId = &s->nextFieldId;
  a.coreVersion = &s->coreVersion;
  a.upgradeVersion = &s->upgradeVersion;
  a.fields = &s->fields;
  a.views = &s->views;
  WireCommon(&a.common, &s->common);
  return s;
}

void *NewField() {
  auto *s = static_cast<FieldStore *>(NewStore<FieldStore>());
  s->args.field = &s->field;
  s->args.version = &s->version;
  return s;
}

void *NewVui() {
  auto *s = static_cast<VuiStore *>(NewStore<VuiStore>());
  s->args.views = &s->views;
  s->args.fields = &s->fields;
  s->args.modified = &s->modified;
  s->args.version = &s->version;
  return s;
}

template <class Args>
void WireWorkflow(Args &a, WorkflowStore &s) {
  a.connect = &s.connect;
  a.enabled = &s.enabled;
  a.query = &s.query;
  WireCommon(&a.common, &s.common);
}

void *NewActiveLink() {
  auto *s = static_cast<ActiveLinkStore *>(NewStore<ActiveLinkStore>());
  auto &a = s->args;
  a.order = &s->order;
  a.groups = &s->groups;
  a.executeMask = &s->executeMask;
  a.controlField = &s->controlField;
  a.focusField = &s->focusField;
  a.ifActions = &s->ifActions;
  a.elseActions = &s->elseActions;
  a.supportFiles = &s->supportFiles;
  WireWorkflow(a, s->shared);
  return s;
}

void *NewFilter() {
  auto *s = static_cast<FilterStore *>(NewStore<FilterStore>());
  auto &a = s->args;
  a.order = &s->order;
  a.executeMask = &s->executeMask;
  a.ifActions = &s->ifActions;
  a.elseActions = &s->elseActions;
  WireWorkflow(a, s->shared);
  return s;
}

void *NewEscalation() {
  auto *s = static_cast<EscalationStore *>(NewStore<EscalationStore>());
  auto &a = s->args;
  a.time = &s->time;
  a.ifActions = &s->ifActions;
  a.elseActions = &s->elseActions;
  WireWorkflow(a, s->shared);
  return s;
}

// One row per object kind read through a store: the element, the kind
// code, the writer's rows of the object, the store's maker and the offset
// of its arena.
struct StoreKind {
  int32_t element;
  uint32_t kind;
  const RowSet *rows;
  void *(*make)();
  size_t arenaOffset;
};

const StoreKind kStoreKinds[] = {
    {N_menu, 0x40000008u, &kMenuObject, NewMenu, offsetof(MenuStore, arena)},
    {N_container, 0x4000000cu, &kContainerObject, NewContainer, offsetof(ContainerStore, arena)},
    {N_distributedMapping, 0x4000000au, &kDsoMappingObject, NewDsoMapping, offsetof(DsoMappingStore, arena)},
    {N_distributedPool, 0x4000000du, &kDsoPoolObject, NewDsoPool, offsetof(DsoPoolStore, arena)},
    {N_form, 0x40000001u, &kFormObject, NewForm, offsetof(FormStore, arena)},
    {N_field, 0x4000000fu, &kFieldObject, NewField, offsetof(FieldStore, arena)},
    {N_vui, 0x4000000eu, &kVuiObject, NewVui, offsetof(VuiStore, arena)},
    {N_activeLink, 0x40000006u, &kActiveLinkObject, NewActiveLink, offsetof(ActiveLinkStore, arena)},
    {N_filter, 0x40000005u, &kFilterObject, NewFilter, offsetof(FilterStore, arena)},
    {N_escalation, 0x40000009u, &kEscalationObject, NewEscalation, offsetof(EscalationStore, arena)},
};

const StoreKind *StoreKindOf(int32_t element) {
  for (const StoreKind &k : kStoreKinds)
    if (k.element == element) return &k;
  return nullptr;
}

}  // namespace

const char *FieldStoreName(const void *definition) {
  return static_cast<const FieldStore *>(definition)->field.fieldName;
}

void FreeMenuStore(void *d) { FreeStore<MenuStore>(d); }
void FreeContainerStore(void *d) { FreeStore<ContainerStore>(d); }
void FreeDsoMappingStore(void *d) { FreeStore<DsoMappingStore>(d); }
void FreeDsoPoolStore(void *d) { FreeStore<DsoPoolStore>(d); }

const char *BundleName(const void *definition) {
  const char *name;
  std::memcpy(&name, definition, sizeof name);
  return name ? name : "";
}

bool ObjectReader::Reads(int32_t element) { return StoreKindOf(element) != nullptr; }

void ObjectReader::BeginObject(int32_t element, ParsedObject *node, const char *application) {
  const StoreKind *k = StoreKindOf(element);
  if (node->definition) {  // what a failed read left in a reused node
    if (const ParsedKindRow *row = ParsedKindOf(node->kind)) row->freeDefinition(node->definition);
    std::free(node->definition);
    node->definition = nullptr;
  }
  node_ = node;
  node->definition = k->make();
  node->kind = k->kind;
  std::snprintf(node->ownerName, sizeof node->ownerName, "%s", application ? application : "");
  Begin(*k->rows, node->definition,
        reinterpret_cast<ReadArena *>(static_cast<char *>(node->definition) + k->arenaOffset));
}

void ObjectReader::PopIfOwnEnd(int32_t id) {
  RowReader::PopIfOwnEnd(id);
  if (!Done() || !node_) return;
  ParsedObject *node = node_;
  node_ = nullptr;
  if (items_) {
    AppendItem(node->kind, BundleName(node->definition));
  } else if (IsObjectRequested(node->kind, BundleName(node->definition), node->ownerName, context_->filter)) {
    return;
  }
  // A node not kept is emptied for the next object.
  if (const ParsedKindRow *row = ParsedKindOf(node->kind)) row->freeDefinition(node->definition);
  std::free(node->definition);
  node->definition = nullptr;
  node->kind = 0;
}

void ObjectReader::AppendTo(QXStructItemList &list, uint32_t kind, const char *name) {
  // Room doubles: a count that is 0 or a power of two fills the array.
  if ((list.count & (list.count - 1)) == 0) {
    size_t room = list.count ? size_t{list.count} * 2 : 1;
    auto *grown = static_cast<QXStructItemStruct *>(QXHeapCalloc(room, sizeof(QXStructItemStruct)));
    if (!grown) throw QXXMLException(kErrNoMemory);
    if (list.count) std::memcpy(grown, list.items, list.count * sizeof(QXStructItemStruct));
    QXHeapFree(list.items);
    list.items = grown;
  }
  QXStructItemStruct *grown = list.items;
  grown[list.count].itemType = kind;
  std::snprintf(grown[list.count].itemName, sizeof grown[list.count].itemName, "%s", name);
  ++list.count;
}

}  // namespace qx::xml::rows
