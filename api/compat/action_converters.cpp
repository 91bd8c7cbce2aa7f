/*
 * Implements the converters declared in the header. Action converters copy an item or list word
 * for word, then blank the members that the two layouts do not share; TrimOf and each family's
 * TrimAction choose those members. Menu converters deep-copy through the record descriptors, then
 * walk the copy to blank the query-menu samples. The Step…Down functions pass a request's action
 * and else-action lists through a per-session QXActionScratch. That record is made on first use
 * and reused by later steps, and ReleaseActionScratch must free it so the arrays and deep copies
 * it owns are released.
 */
#include "compat/action_converters.h"

#include <cstring>
#include <new>
#include <vector>

#include "qx/qxfree.h"
#include "records/record_desc.h"
#include "session/session_state.h"

#include "compat/record_converters_v7.h"

namespace qx::rec {
// The menu descriptors that ConvertMenuRecord hands to copyRecord and clearRecord, so that one
// template serves every menu record.
extern const TypeDesc dCharMenuStruct, dCharMenuList, dCharMenuItemStruct, dCharMenuQueryStruct,
    dCharMenuStructList;
}  // namespace qx::rec

namespace qx::compat {

namespace {

// ---- What a step leaves empty ---------------------------------------------------

// The members one layout pair does not share: those that protocol 10 added
// (sample names of set fields, push fields and call guides, the call guide's
// field lists, the change-field option word), and those that protocol 9
// added to the filter notify (behaviour, permission, advanced block).
struct Trim {
  // Set when either end of the step is protocol 10, so one trim serves the step down and the step
  // up.
  bool version10Members;
  // Set when either end is 8. TrimOf(9, 8) and TrimOf(8, 9) both give {false, true}, and so does
  // TrimOf(8, 7).
  bool notifyMembers;
};
// Worked values: TrimOf(10, 9) is {true, false}, TrimOf(9, 10) is {true, false}, TrimOf(9, 8) is
// {false, true}.
constexpr Trim TrimOf(uint32_t from, uint32_t to) { return {from == 10 || to == 10, from == 8 || to == 8}; }

// Zeroes the whole fixed-size arrays, not just the first byte, so no bytes of the old names stay
// in the target. Inside this function, sizeof on the reference parameters gives the array sizes.
void ClearSamples(QXServerName &server, QXName &name) {
  std::memset(server, 0, sizeof server);
  std::memset(name, 0, sizeof name);
}

// The field lists are reset to {} without being freed: the target is a shallow copy, and the lists
// still belong to the source.
void ClearCallGuide(QXCallGuideStruct &guide) {
  guide.inputValueFieldPairs = QXFieldAssignList{};
  guide.outputValueFieldPairs = QXFieldAssignList{};
  ClearSamples(guide.sampleServer, guide.sampleGuide);
}

// The action kinds of every layout from 8 to 12: filters 0 to 11, active
// links 0 to 17.
struct FilterFamily {
  using Item = QXFilterActionStruct;
  using List = QXFilterActionList;
  // Highest filter kind accepted. ConvertAction rejects a larger kind before copying.
  static constexpr uint32_t kLastKind = 11;
  // Kind 1 (notify) is trimmed only on a step that touches 8. Kinds 4, 6 and 9 carry the
  // protocol-10 samples and call guide. Every other kind passes unchanged.
  static void TrimAction(Item &a, Trim trim) {
    switch (a.action) {
      case 1:
        if (trim.notifyMembers) {
          a.u.notify.notifyBehavior = 0;
          a.u.notify.notifyPermission = 0;
          // Only the pointer is dropped: the advanced block is shared with the source and is not
          // freed here.
          a.u.notify.notifyAdvanced = nullptr;
        }
        break;
      case 4:
        if (trim.version10Members) ClearSamples(a.u.setFields.sampleServer, a.u.setFields.sampleSchema);
        break;
      case 6:
        if (trim.version10Members) ClearSamples(a.u.pushFields.sampleServer, a.u.pushFields.sampleSchema);
        break;
      case 9:
        if (trim.version10Members) ClearCallGuide(a.u.callGuide);
        break;
      default:
        break;
    }
  }
};

struct ActiveLinkFamily {
  using Item = QXActiveLinkActionStruct;
  using List = QXActiveLinkActionList;
  static constexpr uint32_t kLastKind = 17;
  // Active links have no protocol-9 members, so only a step that touches 10 trims anything. Kinds
  // 2 and 7 lose their samples, kind 5 its option word, and kind 13 its call guide.
  static void TrimAction(Item &a, Trim trim) {
    if (!trim.version10Members) return;
    switch (a.action) {
      case 2: ClearSamples(a.u.setFields.sampleServer, a.u.setFields.sampleSchema); break;
      case 5: a.u.characteristics.option = 0; break;
      case 7: ClearSamples(a.u.pushFields.sampleServer, a.u.pushFields.sampleSchema); break;
      case 13: ClearCallGuide(a.u.callGuide); break;
      default: break;
    }
  }
};

// The order matters. The target is cleared before the kind check, so a rejected action leaves it
// all zero. The struct is then copied whole, pointers shared, and trimmed. For example, a filter
// action of kind 12 returns 310 with the target zeroed.
template <typename F>
int ConvertAction(const typename F::Item *source, typename F::Item *target, Trim trim) {
  if (source == nullptr || target == nullptr) return kActionMissing;
  std::memset(static_cast<void *>(target), 0, sizeof *target);
  if (source->action > F::kLastKind) return kActionUnknownKind;
  *target = *source;
  F::TrimAction(*target, trim);
  return kActionConvertOk;
}

// A list of shallow item copies: only the item array is the target's own.
template <typename F>
int ConvertActionList(const typename F::List *source, typename F::List *target, Trim trim) {
  if (source == nullptr || target == nullptr) return kActionMissing;
  *target = typename F::List{};
  // A zero count gives an empty list even when items is non-null. A non-zero count with null items
  // is reported as missing.
  if (source->count == 0) return kActionConvertOk;
  if (source->items == nullptr) return kActionMissing;
  // The target stays {} until every item has converted. A failing item frees only this array,
  // because the item pointers inside it are shared with the source.
  auto *items = static_cast<typename F::Item *>(QXHeapCalloc(source->count, sizeof(typename F::Item)));
  if (items == nullptr) return kActionNoMemory;
  for (uint32_t i = 0; i < source->count; ++i) {
    int rc = ConvertAction<F>(&source->items[i], &items[i], trim);
    if (rc != kActionConvertOk) {
      QXHeapFree(items);
      return rc;
    }
  }
  target->items = items;
  target->count = source->count;
  return kActionConvertOk;
}

// Maps an item type to its family, so the macro can pick the family from the type name alone.
template <typename T>
struct FamilyOf;
template <>
struct FamilyOf<QXFilterActionStruct> {
  using Family = FilterFamily;
};
template <>
struct FamilyOf<QXActiveLinkActionStruct> {
  using Family = ActiveLinkFamily;
};

// ---- Character menus ---------------------------------------------------------------

// A deep copy's failure as a converter's number.
int CopyResult(int copied) {
  switch (copied) {
    case QX_COPY_OK: return kActionConvertOk;
    case QX_COPY_NO_MEMORY: return kActionNoMemory;
    default: return kActionUnknownKind;  // an item kind or menu type no layout has
  }
}

// The query menus of a copied menu tree lose (down) or start without (up)
// the sample form and server of protocol 10; the tree is walked from a work
// list, never by recursion.
void TrimMenuTree(QXCharMenuStruct *root) {
  // A LIFO work list. Only list menus add children: their non-null sub-menu items are pushed, and
  // other menu types are just trimmed or passed over. The root must be non-null.
  std::vector<QXCharMenuStruct *> work{root};
  while (!work.empty()) {
    QXCharMenuStruct *menu = work.back();
    work.pop_back();
    if (menu->menuType == QX_CHAR_MENU_QUERY) {
      ClearSamples(menu->u.queryMenu.sampleServer, menu->u.queryMenu.sampleSchema);
    } else if (menu->menuType == QX_CHAR_MENU_LIST) {
      const QXCharMenuList &items = menu->u.listMenu;
      for (uint32_t i = 0; items.items != nullptr && i < items.count; ++i)
        if (items.items[i].itemType == QX_MENU_TYPE_MENU && items.items[i].u.subMenu != nullptr)
          work.push_back(items.items[i].u.subMenu);
    }
  }
}

// A query record has no sub-menus, so only its own sample names are blanked.
void TrimQuery(QXCharMenuQueryStruct *query) { ClearSamples(query->sampleServer, query->sampleSchema); }
void TrimItem(QXCharMenuItemStruct *item) {
  // A plain item has nothing to trim. A sub-menu item trims its whole tree.
  if (item->itemType == QX_MENU_TYPE_MENU && item->u.subMenu != nullptr) TrimMenuTree(item->u.subMenu);
}
void TrimItems(QXCharMenuList *items) {
  for (uint32_t i = 0; items->items != nullptr && i < items->count; ++i) TrimItem(&items->items[i]);
}
void TrimMenus(QXCharMenuStructList *menus) {
  // Each top-level menu is the root of its own walk.
  for (uint32_t i = 0; menus->items != nullptr && i < menus->count; ++i) TrimMenuTree(&menus->items[i]);
}

// A menu type above 6 or an item kind above 2 has no arm in any layout.
bool KnownMenuType(const QXCharMenuStruct &menu) { return menu.menuType <= QX_CHAR_MENU_DATA_DICTIONARY; }

// Shared deep copy: the target is cleared, then filled by copyRecord through the descriptor. A
// failure code or a thrown bad_alloc makes clearRecord release whatever the partial copy
// allocated, and the target is zeroed again so the caller never frees half a tree. Only a complete
// copy is trimmed.
template <typename T, void (*TrimCopy)(T *)>
int ConvertMenuRecord(const qx::rec::TypeDesc &type, const T *source, T *target) {
  if (source == nullptr || target == nullptr) return kActionMissing;
  std::memset(static_cast<void *>(target), 0, sizeof *target);
  int rc;
  try {
    rc = CopyResult(qx::rec::copyRecord(type, target, source));
  } catch (const std::bad_alloc &) {
    rc = kActionNoMemory;
  }
  if (rc != kActionConvertOk) {
    qx::rec::clearRecord(type, target);
    std::memset(static_cast<void *>(target), 0, sizeof *target);
    return rc;
  }
  TrimCopy(target);
  return kActionConvertOk;
}

int ConvertMenu(const QXCharMenuStruct *source, QXCharMenuStruct *target) {
  // The check runs only when both pointers are present, so null arguments fall through to
  // ConvertMenuRecord and give kActionMissing. Only the root's type is checked here; any other
  // copy failure comes back through CopyResult.
  if (source != nullptr && target != nullptr && !KnownMenuType(*source)) {
    std::memset(target, 0, sizeof *target);
    return kActionUnknownKind;
  }
  return ConvertMenuRecord<QXCharMenuStruct, TrimMenuTree>(qx::rec::dCharMenuStruct, source, target);
}

// ---- The scratch record of the request steps ------------------------------------------

}  // namespace

}  // namespace qx::compat

// Slot 0 holds the lists a step from 10 made, slot 1 those a step from 9
// made; each holds the actions and the else-actions.
struct QXActionScratch {
  // Index [slot][0] holds the actions and [slot][1] the else-actions. These slots own only their
  // item arrays; the items share texts and sub-lists with the lists they were converted from.
  QXFilterActionList filters[2][2];
  QXActiveLinkActionList links[2][2];
  // The deep copies a step from 8 made: each owns everything it points to.
  QXFilterActionList filters7[2];
  // Released with clearRecord, not QXHeapFree, because these slots own their whole contents.
  QXActiveLinkActionList links7[2];
};

namespace qx::compat {

// Expanded once per entry of action_converters.def. The entry (QXFilterAction, 10, 9), for
// example, defines ConvertQXFilterActionStructV10ToV9 and ConvertQXFilterActionListV10ToV9, which
// apply TrimOf(10, 9).
#define QX_ACTION_CONVERTER(Type, From, To)                                                     \
  int Convert##Type##StructV##From##ToV##To(const Type##Struct *source, Type##Struct *target) { \
    return ConvertAction<FamilyOf<Type##Struct>::Family>(source, target, TrimOf(From, To));       \
  }                                                                                             \
  int Convert##Type##ListV##From##ToV##To(const Type##List *source, Type##List *target) {       \
    return ConvertActionList<FamilyOf<Type##Struct>::Family>(source, target, TrimOf(From, To));   \
  }
#include "compat/action_converters.def"
#undef QX_ACTION_CONVERTER

// Both directions share one body: the same members are blanked and the same types checked
// whichever way the step goes.
int ConvertQXCharMenuStructV10ToV9(const QXCharMenuStruct *source, QXCharMenuStruct *target) {
  return ConvertMenu(source, target);
}
int ConvertQXCharMenuStructV9ToV10(const QXCharMenuStruct *source, QXCharMenuStruct *target) {
  return ConvertMenu(source, target);
}
int ConvertQXCharMenuItemListV10ToV9(const QXCharMenuList *source, QXCharMenuList *target) {
  return ConvertMenuRecord<QXCharMenuList, TrimItems>(qx::rec::dCharMenuList, source, target);
}
int ConvertQXCharMenuItemListV9ToV10(const QXCharMenuList *source, QXCharMenuList *target) {
  return ConvertMenuRecord<QXCharMenuList, TrimItems>(qx::rec::dCharMenuList, source, target);
}
int ConvertQXCharMenuItemV10ToV9(const QXCharMenuItemStruct *source, QXCharMenuItemStruct *target) {
  return ConvertMenuRecord<QXCharMenuItemStruct, TrimItem>(qx::rec::dCharMenuItemStruct, source,
                                                           target);
}
int ConvertQXCharMenuItemV9ToV10(const QXCharMenuItemStruct *source, QXCharMenuItemStruct *target) {
  return ConvertMenuRecord<QXCharMenuItemStruct, TrimItem>(qx::rec::dCharMenuItemStruct, source,
                                                           target);
}
int ConvertQXCharMenuQueryStructV10ToV9(const QXCharMenuQueryStruct *source,
                                        QXCharMenuQueryStruct *target) {
  return ConvertMenuRecord<QXCharMenuQueryStruct, TrimQuery>(qx::rec::dCharMenuQueryStruct, source,
                                                             target);
}
int ConvertQXCharMenuQueryStructV9ToV10(const QXCharMenuQueryStruct *source,
                                        QXCharMenuQueryStruct *target) {
  return ConvertMenuRecord<QXCharMenuQueryStruct, TrimQuery>(qx::rec::dCharMenuQueryStruct, source,
                                                             target);
}
// Every top-level menu type is checked before anything is allocated. One unknown type returns 310
// with the target empty.
int ConvertQXCharMenuListV9ToV10(const QXCharMenuStructList *source, QXCharMenuStructList *target) {
  if (source != nullptr && target != nullptr)
    for (uint32_t i = 0; source->items != nullptr && i < source->count; ++i)
      if (!KnownMenuType(source->items[i])) {
        *target = QXCharMenuStructList{};
        return kActionUnknownKind;
      }
  return ConvertMenuRecord<QXCharMenuStructList, TrimMenus>(qx::rec::dCharMenuStructList, source,
                                                            target);
}

namespace {

// Made on first use with calloc, so every slot starts as {0, null}. If allocation fails this
// returns null, and the next call tries again. The session must be non-null.
QXActionScratch *ScratchOf(QXSessionState *session) {
  if (session->actionScratch == nullptr)
    session->actionScratch = static_cast<QXActionScratch *>(QXHeapCalloc(1, sizeof(QXActionScratch)));
  return session->actionScratch;
}

// Converts one request list into its slot: the slot's previous array goes
// first, unless the request already holds it.
template <typename List, int (*Convert)(const List *, List *)>
int32_t IntoSlot(List *request, List *slot) {
  if (request == nullptr) return 0;
  // If the request already points at this slot, for example the same request stepped again,
  // converting it would free its own source. It is kept as it is.
  if (request->items != nullptr && request->items == slot->items) return 0;
  QXHeapFree(slot->items);
  *slot = List{};
  int32_t rc = Convert(request, slot);
  // Only a success redirects the request to the slot's array. After a failure the request keeps
  // its own list and the slot stays empty.
  if (rc == 0) *request = *slot;
  return rc;
}

// The same for the deep copies of the step from 8: the slot's previous
// lists are released whole; after a failure the slot is empty.
template <typename List, int (*Convert)(const List *, List *)>
int32_t IntoDeepSlot(const qx::rec::TypeDesc &type, List *request, List *slot) {
  if (request == nullptr) return 0;
  if (request->items != nullptr && request->items == slot->items) return 0;
  // The previous deep copy is released whole before the slot is reused.
  qx::rec::clearRecord(type, slot);
  *slot = List{};
  int32_t rc = Convert(request, slot);
  if (rc == 0) *request = *slot;
  return rc;
}

template <typename List, int (*Convert)(const List *, List *)>
int32_t BothIntoDeepSlots(QXSessionState *session, const qx::rec::TypeDesc &type,
                          List (QXActionScratch::*slots)[2], List *actions, List *elseActions) {
  QXActionScratch *scratch = ScratchOf(session);
  if (scratch == nullptr) return kActionNoMemory;
  // Binds the member array chosen by the caller, filters7 or links7, as the actions/else-actions
  // pair.
  List(&pair)[2] = scratch->*slots;
  int32_t rc = IntoDeepSlot<List, Convert>(type, actions, &pair[0]);
  // The else-actions are stepped only if the actions succeeded. A failure there leaves the actions
  // already redirected to the slot.
  if (rc == 0) rc = IntoDeepSlot<List, Convert>(type, elseActions, &pair[1]);
  return rc;
}

template <typename List, int (*Convert)(const List *, List *)>
int32_t BothIntoSlots(QXSessionState *session, List (QXActionScratch::*slots)[2][2], int slot,
                      List *actions, List *elseActions) {
  QXActionScratch *scratch = ScratchOf(session);
  if (scratch == nullptr) return kActionNoMemory;
  // The step's own pair: slot 0 for a step from 10, slot 1 for a step from 9.
  List(&pair)[2] = (scratch->*slots)[slot];
  int32_t rc = IntoSlot<List, Convert>(actions, &pair[0]);
  if (rc == 0) rc = IntoSlot<List, Convert>(elseActions, &pair[1]);
  return rc;
}

}  // namespace

int32_t StepFilterActionsDown(QXSessionState *session, uint32_t from, QXFilterActionList *actions,
                              QXFilterActionList *elseActions) {
  using L = QXFilterActionList;
  // Separate slots let a step chain from 10 down to 8 work. After 10→9 the request points into
  // slot 0, and 9→8 converts from there into slot 1. With one shared slot, the check in IntoSlot
  // would skip the second step.
  if (from == 10)
    return BothIntoSlots<L, ConvertQXFilterActionListV10ToV9>(session, &QXActionScratch::filters, 0,
                                                              actions, elseActions);
  if (from == 9)
    return BothIntoSlots<L, ConvertQXFilterActionListV9ToV8>(session, &QXActionScratch::filters, 1,
                                                             actions, elseActions);
  if (from == 8)
    return BothIntoDeepSlots<L, ConvertQXFilterActionListV8ToV7>(
        session, qx::rec::dFilterActionList, &QXActionScratch::filters7, actions, elseActions);
  // Any other version needs no step. The lists are left as they are, with 0.
  return 0;
}

// Protocols 9 and 8 share the active-link layout: the steps from 10 and
// from 8 rebuild the lists.
int32_t StepActiveLinkActionsDown(QXSessionState *session, uint32_t from,
                                  QXActiveLinkActionList *actions,
                                  QXActiveLinkActionList *elseActions) {
  if (from == 8)
    return BothIntoDeepSlots<QXActiveLinkActionList, ConvertQXActiveLinkActionListV8ToV7>(
        session, qx::rec::dActiveLinkActionList, &QXActionScratch::links7, actions, elseActions);
  // Active links have no 9→8 step, so a call from 9 returns 0 and the lists are unchanged.
  if (from != 10) return 0;
  return BothIntoSlots<QXActiveLinkActionList, ConvertQXActiveLinkActionListV10ToV9>(
      session, &QXActionScratch::links, 0, actions, elseActions);
}

// The shallow slots free only their item arrays, because their items' texts and sub-lists are
// shared. The deep slots are cleared whole. The session pointer is then nulled, so a later step
// makes a fresh record. The session must be non-null.
void ReleaseActionScratch(QXSessionState *session) {
  QXActionScratch *scratch = session->actionScratch;
  if (scratch == nullptr) return;
  for (auto &slot : scratch->filters)
    for (QXFilterActionList &list : slot) QXHeapFree(list.items);
  for (auto &slot : scratch->links)
    for (QXActiveLinkActionList &list : slot) QXHeapFree(list.items);
  for (QXFilterActionList &list : scratch->filters7) qx::rec::clearRecord(qx::rec::dFilterActionList, &list);
  for (QXActiveLinkActionList &list : scratch->links7)
    qx::rec::clearRecord(qx::rec::dActiveLinkActionList, &list);
  QXHeapFree(scratch);
  session->actionScratch = nullptr;
}

}  // namespace qx::compat
