/*
 * Builds, for each object element kind read through rows, a zero-filled store whose argument
 * bundle points at the store's own members, and drives ObjectReader through one object at a time.
 * BeginObject looks the element up in the kind table, frees what a reused node still holds, makes
 * the store and starts the row reader on the kind's rows with the store's arena. When the row
 * reader finishes the object at its own end tag, PopIfOwnEnd settles the node. In list mode it
 * appends {kind, name} and frees the store. Otherwise it keeps the node if the object filter
 * requests it, pruning a view document first, or frees the store and zeroes the node's kind.
 */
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

// Points the modified, properties and version members of a bundle at the store's CommonStore, so
// every maker that has one wires them the same way.
void WireCommon(CommonArgs *args, CommonStore *store) {
  args->modified = &store->modified;
  args->properties = &store->properties;
  args->version = &store->version;
}

// Allocates with calloc so every member starts at zero, then constructs the store in place in that
// block. FreeStore later runs only the destructor and the block goes back through std::free, so
// new and delete must not be used. Out of memory throws rather than returning null.
template <class Store>
void *NewStore() {
  void *block = std::calloc(1, sizeof(Store));
  if (!block) throw QXXMLException(kErrNoMemory);
  return new (block) Store();
}

// Each maker wires the bundle's pointers before returning, so the rows that write through args
// land in the store's members. A pointer not wired here keeps the zero bytes from calloc.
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

// Field and view stores have no CommonStore, so their version and modified pointers are wired one
// by one.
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

// A template over the bundle type because active links, filters and escalations have different
// Args types sharing connect, enabled, query and common, all aimed at the store's WorkflowStore.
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
  // The row set the row reader is begun with for this kind.
  const RowSet *rows;
  void *(*make)();
  // Byte offset of the store's ReadArena from the store's start; BeginObject reaches the arena
  // through the untyped definition pointer with it.
  size_t arenaOffset;
};

// Searched linearly by StoreKindOf. An element not listed here is not read by ObjectReader, since
// Reads returns false for it.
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

// Returns null for an element not in the table. BeginObject uses the result without a check, so
// Reads must be true first.
const StoreKind *StoreKindOf(int32_t element) {
  for (const StoreKind &k : kStoreKinds)
    if (k.element == element) return &k;
  return nullptr;
}

// A view document keeps only the views the object filter selects for its
// form, when it selects any, and of its fields those shown in a kept view,
// with the display instances of the kept views. What is dropped stays in
// the store's arena until the store goes.
void PruneToSelectedViews(VuiStore &s, const QXStructItemList *filter) {
  // No filter, or one without items, keeps the document whole.
  if (!filter || !filter->items) return;
  // A missing form name compares as the empty string.
  const char *form = s.args.formName ? s.args.formName : "";
  const QXNameList *selected = nullptr;
  // Only the first filter item with the view kind's code and this form's name counts.
  for (uint32_t i = 0; i < filter->count && !selected; ++i)
    if (filter->items[i].itemType == 0x4000000eu && std::strcmp(filter->items[i].itemName, form) == 0)
      selected = &filter->items[i].selectedElements;
  // An item that selects no views also leaves the document whole.
  if (!selected || selected->count == 0 || !selected->items) return;
  uint32_t kept = 0;
  // Compacts in place in the original order. Views A, B, C with only B selected leave count 1,
  // holding B.
  for (uint32_t v = 0; s.views.items && v < s.views.count; ++v) {
    bool listed = false;
    for (uint32_t k = 0; k < selected->count && !listed; ++k)
      listed = std::strncmp(s.views.items[v].viewName, selected->items[k], QX_MAX_NAME_SIZE) == 0;
    if (listed) s.views.items[kept++] = s.views.items[v];
  }
  s.views.count = kept;
  // With nothing kept, items is nulled; the array itself stays in the arena.
  if (!kept) s.views.items = nullptr;
  // Looks a view id up among the kept views only, so display instances of dropped views count as
  // not shown.
  auto shown = [&](QXInternalId id) {
    for (uint32_t v = 0; v < kept; ++v)
      if (s.views.items[v].viewId == id) return true;
    return false;
  };
  uint32_t fields = 0;
  for (uint32_t f = 0; s.fields.items && f < s.fields.count; ++f) {
    QXDisplayInstanceList &list = s.fields.items[f].displayInstanceList;
    uint32_t instances = 0;
    for (uint32_t d = 0; list.items && d < list.count; ++d)
      if (shown(list.items[d].vuiId)) list.items[instances++] = list.items[d];
    list.count = instances;
    if (!instances) list.items = nullptr;
    // A field keeps a place only if at least one instance remains in a kept view.
    if (instances) s.fields.items[fields++] = s.fields.items[f];
  }
  s.fields.count = fields;
}

}  // namespace

// Reads the name straight from the stored field record.
const char *FieldStoreName(const void *definition) {
  return static_cast<const FieldStore *>(definition)->field.fieldName;
}

// Each free hook only runs the store's destructor; the block itself is freed by the caller with
// std::free.
void FreeMenuStore(void *d) { FreeStore<MenuStore>(d); }
void FreeContainerStore(void *d) { FreeStore<ContainerStore>(d); }
void FreeDsoMappingStore(void *d) { FreeStore<DsoMappingStore>(d); }
void FreeDsoPoolStore(void *d) { FreeStore<DsoPoolStore>(d); }

// Copies the first pointer-sized bytes of the definition as a const char pointer. This holds only
// where the bundle sits at the store's start and its first member is the name pointer. memcpy
// avoids a type-punning cast.
const char *BundleName(const void *definition) {
  const char *name;
  std::memcpy(&name, definition, sizeof name);
  return name ? name : "";
}

bool ObjectReader::Reads(int32_t element) { return StoreKindOf(element) != nullptr; }

// Precondition: Reads(element) is true, since the kind row is used unchecked.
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
  // The owner name is copied, truncated to fit, and a null application becomes empty.
  std::snprintf(node->ownerName, sizeof node->ownerName, "%s", application ? application : "");
  // The arena is found at the kind's offset from the start of the store.
  Begin(*k->rows, node->definition,
        reinterpret_cast<ReadArena *>(static_cast<char *>(node->definition) + k->arenaOffset));
}

// The row reader's own end handling runs first. The node is settled only when that finished the
// object and a node is open.
void ObjectReader::PopIfOwnEnd(int32_t id) {
  RowReader::PopIfOwnEnd(id);
  if (!Done() || !node_) return;
  ParsedObject *node = node_;
  // Cleared before settling, so a later end tag cannot settle the same node twice.
  node_ = nullptr;
  // The name by the kind's own rule: a field's is in its field record.
  // Object lists name no field objects.
  if (items_) {
    // In list mode the object is never kept, and the node is freed below. Field objects, whose
    // code in the table is this one, are not listed.
    if (node->kind != 0x4000000fu) AppendItem(node->kind, ParsedObjectName(node));
  } else if (IsObjectRequested(node->kind, ParsedObjectName(node), node->ownerName, context_->filter)) {
    if (node->kind == 0x4000000eu) PruneToSelectedViews(*static_cast<VuiStore *>(node->definition), context_->filter);
    return;
  }
  // A node not kept is emptied for the next object.
  if (const ParsedKindRow *row = ParsedKindOf(node->kind)) row->freeDefinition(node->definition);
  std::free(node->definition);
  node->definition = nullptr;
  // Kind 0 marks the node as skipped. DocumentElementHandler hands such a tail node out again and
  // prunes such nodes at the root's end.
  node->kind = 0;
}

void ObjectReader::AppendTo(QXStructItemList &list, uint32_t kind, const char *name) {
  // Room doubles: a count that is 0 or a power of two fills the array.
  if ((list.count & (list.count - 1)) == 0) {
    // At count 4, room 8 is allocated, 4 items copied and the old block freed. Counts 5 to 7 then
    // need no allocation.
    size_t room = list.count ? size_t{list.count} * 2 : 1;
    auto *grown = static_cast<QXStructItemStruct *>(QXHeapCalloc(room, sizeof(QXStructItemStruct)));
    if (!grown) throw QXXMLException(kErrNoMemory);
    if (list.count) std::memcpy(grown, list.items, list.count * sizeof(QXStructItemStruct));
    QXHeapFree(list.items);
    list.items = grown;
  }
  QXStructItemStruct *grown = list.items;
  grown[list.count].itemType = kind;
  // The name is truncated to the item's name buffer.
  std::snprintf(grown[list.count].itemName, sizeof grown[list.count].itemName, "%s", name);
  ++list.count;
}

}  // namespace qx::xml::rows
