// A growable array of pointer-size items with a cursor.
//
// Counts are 16-bit, so a list never passes 32767 items: growth that would
// is refused like a failed allocation. A cursor left beyond the items (Clear
// keeps it) counts as "no current item".
#include "qx/utl/ptrlist.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

// Used by PointerListCreate when the requested capacity is zero or negative.
constexpr int kDefaultCapacity = 10;

// A cursor of -1, or one left at or past count after Clear or a removal, fails this test, so it
// reads as "no current item".
bool ValidIndex(const PointerList *list, int index) { return index >= 0 && index < list->count; }

bool HasCurrent(const PointerList *list) { return ValidIndex(list, list->cursor); }

// Reallocates to `capacity` slots (at most the maximum) and zeroes the new
// ones. The list is unchanged on failure.
bool Grow(PointerList *list, long capacity) {
  // Example: at capacity 32767 an append asks for 32767 + 6553 + 5, which is clamped back to
  // 32767. That is not above the current capacity, so the call returns false and the caller
  // reports QX_PL_NO_MEMORY.
  capacity = std::min<long>(capacity, QX_PL_MAX_ITEMS);
  if (capacity <= list->capacity) return false;
  // realloc leaves the old block in place when it fails, so list->items stays valid and the list
  // is unchanged.
  auto *items = static_cast<intptr_t *>(realloc(list->items, sizeof(intptr_t) * static_cast<size_t>(capacity)));
  if (items == nullptr) return false;
  // New slots are zeroed so that gaps left by PointerListPut past count read as 0. Release, copy
  // and for-each skip those zero slots.
  memset(items + list->capacity, 0, sizeof(intptr_t) * static_cast<size_t>(capacity - list->capacity));
  list->items = items;
  list->capacity = static_cast<int16_t>(capacity);
  return true;
}

// Growth for an append: one fifth plus five.
bool GrowForAppend(PointerList *list) {
  if (list->count < list->capacity) return true;
  // Example: capacity 10 grows to 10 + 2 + 5 = 17, then 17 to 17 + 3 + 5 = 25.
  return Grow(list, list->capacity + list->capacity / 5 + 5);
}

// Growth for storing at an index at or beyond the capacity: the index plus a
// step of a fifth of the capacity, kept between 10 and 100.
bool GrowForIndex(PointerList *list, int index) {
  if (index < list->capacity) return true;
  // An index at or beyond the maximum is refused before any growth arithmetic happens.
  if (index >= QX_PL_MAX_ITEMS) return false;
  // Example: capacity 17 and index 40 give step clamp(3, 10, 100) = 10, so the list grows to 50
  // slots.
  const int step = std::clamp(list->capacity / 5, 10, 100);
  return Grow(list, static_cast<long>(index) + step);
}

intptr_t RemoveIndex(PointerList *list, int index) {
  const intptr_t item = list->items[index];
  // Later items move down one slot. The vacated last slot is then zeroed, so every slot at or past
  // count stays 0.
  memmove(list->items + index, list->items + index + 1, sizeof(intptr_t) * static_cast<size_t>(list->count - index - 1));
  list->items[list->count - 1] = 0;
  --list->count;
  return item;
}

// Calls the release callback on the non-zero items, last to first.
int ReleaseAll(PointerList *list, PointerListReleaseFn release, void *value) {
  if (release == nullptr) return 0;
  for (int i = list->count - 1; i >= 0; --i) {
    if (list->items[i] == 0) continue;
    // A negative result stops the walk and is passed up. Items already released stay in the list,
    // and Destroy and Clear then return without freeing or emptying it.
    const int rc = release(list->items[i], value);
    if (rc < 0) return rc;
  }
  return 0;
}

// Index of the first item that matches the key, or -1. Lacks passes the key
// first, find and remove-match pass the item first.
int FirstMatch(const PointerList *list, intptr_t key, PointerListMatchFn match, void *value, bool keyFirst) {
  for (int i = 0; i < list->count; ++i) {
    const intptr_t item = list->items[i];
    // A null match compares raw values. A callback matches when it returns 0, with the key and
    // item order chosen by keyFirst.
    const bool same = match == nullptr ? item == key
                      : keyFirst       ? match(key, item, value) == 0
                                       : match(item, key, value) == 0;
    if (same) return i;
  }
  return -1;
}

}  // namespace

extern "C" {

QX_EXPORT PointerList *PointerListCreate(int capacity) {
  if (capacity <= 0) capacity = kDefaultCapacity;
  if (capacity > QX_PL_MAX_ITEMS) return nullptr;
  auto *list = static_cast<PointerList *>(malloc(sizeof(PointerList)));
  if (list == nullptr) return nullptr;
  list->items = static_cast<intptr_t *>(calloc(static_cast<size_t>(capacity), sizeof(intptr_t)));
  if (list->items == nullptr) {
    free(list);
    return nullptr;
  }
  // -1 marks "no current item" until a store or a move sets the cursor.
  list->cursor = -1;
  list->count = 0;
  list->capacity = static_cast<int16_t>(capacity);
  return list;
}

QX_EXPORT int PointerListDestroy(PointerList *list, PointerListReleaseFn release, void *value) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (int rc = ReleaseAll(list, release, value)) return rc;
  free(list->items);
  free(list);
  return 0;
}

QX_EXPORT int PointerListCount(const PointerList *list) { return list ? list->count : QX_PL_NO_LIST; }

QX_EXPORT int PointerListCapacity(const PointerList *list) { return list ? list->capacity : QX_PL_NO_LIST; }

QX_EXPORT int PointerListCursor(const PointerList *list) { return list ? list->cursor : QX_PL_NO_LIST; }

QX_EXPORT int PointerListAppend(PointerList *list, intptr_t item) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (!GrowForAppend(list)) return QX_PL_NO_MEMORY;
  list->items[list->count] = item;
  // Each append moves the cursor onto the new item.
  list->cursor = list->count;
  ++list->count;
  return 0;
}

QX_EXPORT int PointerListPut(PointerList *list, int index, intptr_t item) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (index < 0) return QX_PL_OUT_OF_RANGE;
  if (!GrowForIndex(list, index)) return QX_PL_NO_MEMORY;
  list->items[index] = item;
  list->cursor = static_cast<int16_t>(index);
  // Storing past the end extends count over the gap. Example: with count 3, Put at 7 makes count 8
  // and leaves slots 3 to 6 as 0.
  if (index >= list->count) list->count = static_cast<int16_t>(index + 1);
  return 0;
}

QX_EXPORT int PointerListAppendUnique(PointerList *list, intptr_t item, PointerListMatchFn match) {
  if (list == nullptr) return QX_PL_NO_LIST;
  // Lacks is called with a null value, so the match callback gets no context here.
  if (!PointerListLacks(list, item, match, nullptr)) return QX_PL_PRESENT;
  return PointerListAppend(list, item);
}

QX_EXPORT int PointerListInsertSorted(PointerList *list, intptr_t item, PointerListOrderFn order, void *value) {
  if (list == nullptr) return QX_PL_NO_LIST;
  for (int i = 0; i < list->count; ++i) {
    const intptr_t other = list->items[i];
    // Only a return of exactly -1 places the item first. Without a callback, an item equal to
    // existing ones goes after them.
    const bool before = order ? order(item, other, value) == -1 : other > item;
    if (before) return PointerListInsertAt(list, i, item);
  }
  return PointerListAppend(list, item);
}

QX_EXPORT intptr_t PointerListCurrent(const PointerList *list) {
  if (list == nullptr) return QX_PL_NO_LIST;
  // Returns 0 with no current item, which cannot be told apart from a stored 0.
  return HasCurrent(list) ? list->items[list->cursor] : 0;
}

QX_EXPORT intptr_t PointerListGoTo(PointerList *list, int index) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (!ValidIndex(list, index)) return QX_PL_OUT_OF_RANGE;
  list->cursor = static_cast<int16_t>(index);
  return list->items[index];
}

QX_EXPORT intptr_t PointerListFirst(PointerList *list) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (list->count == 0) return 0;
  list->cursor = 0;
  return list->items[0];
}

QX_EXPORT intptr_t PointerListNext(PointerList *list) {
  if (list == nullptr) return QX_PL_NO_LIST;
  // From cursor -1 this steps onto item 0; at the last item it refuses and leaves the cursor as it
  // is.
  if (list->cursor + 1 >= list->count) return QX_PL_NOT_FOUND;
  return list->items[++list->cursor];
}

QX_EXPORT intptr_t PointerListPrevious(PointerList *list) {
  if (list == nullptr) return QX_PL_NO_LIST;
  // A cursor equal to count steps back onto the last item. A cursor further out, for example one
  // kept through Clear, is refused.
  if (list->cursor < 1 || list->cursor > list->count) return QX_PL_NOT_FOUND;
  return list->items[--list->cursor];
}

QX_EXPORT intptr_t PointerListLast(PointerList *list) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (list->count == 0) return 0;
  list->cursor = static_cast<int16_t>(list->count - 1);
  return list->items[list->cursor];
}

QX_EXPORT int PointerListSetCurrent(PointerList *list, intptr_t item) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (!HasCurrent(list)) return QX_PL_NOT_FOUND;
  list->items[list->cursor] = item;
  return 0;
}

QX_EXPORT int PointerListSetAt(PointerList *list, int index, intptr_t item) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (!ValidIndex(list, index)) return QX_PL_OUT_OF_RANGE;
  list->cursor = static_cast<int16_t>(index);
  list->items[index] = item;
  return 0;
}

QX_EXPORT int PointerListSetFirst(PointerList *list, intptr_t item) {
  if (list == nullptr) return QX_PL_NO_LIST;
  // On an empty list, count becomes 1. Slot 0 always exists because creation requires a capacity
  // of at least 1.
  if (list->count == 0) list->count = 1;
  list->cursor = 0;
  list->items[0] = item;
  return 0;
}

QX_EXPORT int PointerListSeek(PointerList *list, int index) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (!ValidIndex(list, index)) return QX_PL_OUT_OF_RANGE;
  list->cursor = static_cast<int16_t>(index);
  return 0;
}

QX_EXPORT int PointerListSetNext(PointerList *list, intptr_t item) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (list->cursor + 1 >= list->count) return QX_PL_NOT_FOUND;
  list->items[++list->cursor] = item;
  return 0;
}

QX_EXPORT int PointerListSetPrevious(PointerList *list, intptr_t item) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (list->cursor < 1 || list->cursor > list->count) return QX_PL_NOT_FOUND;
  list->items[--list->cursor] = item;
  return 0;
}

QX_EXPORT int PointerListSetLast(PointerList *list, intptr_t item) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (list->count == 0) list->count = 1;
  list->cursor = static_cast<int16_t>(list->count - 1);
  list->items[list->cursor] = item;
  return 0;
}

QX_EXPORT int PointerListInsertAt(PointerList *list, int index, intptr_t item) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (index < 0) return QX_PL_OUT_OF_RANGE;
  if (index >= list->count) return PointerListPut(list, index, item);
  // A middle insert needs one more slot. GrowForIndex at the current capacity adds at least 10.
  if (list->count == list->capacity && !GrowForIndex(list, list->capacity)) return QX_PL_NO_MEMORY;
  memmove(list->items + index + 1, list->items + index, sizeof(intptr_t) * static_cast<size_t>(list->count - index));
  list->items[index] = item;
  list->cursor = static_cast<int16_t>(index);
  ++list->count;
  return 0;
}

QX_EXPORT intptr_t PointerListRemoveAt(PointerList *list, int index) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (!ValidIndex(list, index)) return QX_PL_OUT_OF_RANGE;
  const intptr_t item = RemoveIndex(list, index);
  // The cursor lands on the item before the removed one, so removing index 0 leaves it at -1.
  list->cursor = static_cast<int16_t>(index - 1);
  return item;
}

QX_EXPORT intptr_t PointerListRemoveMatch(PointerList *list, intptr_t key, PointerListMatchFn match, void *value) {
  if (list == nullptr) return QX_PL_NO_LIST;
  const int i = FirstMatch(list, key, match, value, false);
  return i < 0 ? QX_PL_NOT_FOUND : PointerListRemoveAt(list, i);
}

QX_EXPORT int PointerListClear(PointerList *list, PointerListReleaseFn release, void *value) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (int rc = ReleaseAll(list, release, value)) return rc;
  // Every slot up to capacity is zeroed, not just up to count, so a later Put past the end finds
  // zero gaps. The cursor is kept.
  memset(list->items, 0, sizeof(intptr_t) * static_cast<size_t>(list->capacity));
  list->count = 0;
  return 0;
}

QX_EXPORT PointerList *PointerListCopy(const PointerList *list, PointerListCopyFn copy, void *value) {
  if (list == nullptr) return nullptr;
  // The copy gets the same capacity, and so the same room before its first growth.
  PointerList *dup = PointerListCreate(list->capacity);
  if (dup == nullptr) return nullptr;
  for (int i = 0; i < list->count; ++i) {
    const intptr_t item = list->items[i];
    // An empty slot stays empty: copy callbacks get real items only.
    dup->items[i] = copy != nullptr && item != 0 ? copy(item, value) : item;
  }
  dup->count = list->count;
  // The cursor is copied too, so iteration in the copy resumes at the same item.
  dup->cursor = list->cursor;
  return dup;
}

QX_EXPORT int PointerListFind(PointerList *list, intptr_t key, PointerListMatchFn match, void *value) {
  if (list == nullptr) return QX_PL_NO_LIST;
  const int i = FirstMatch(list, key, match, value, false);
  if (i < 0) return QX_PL_NOT_FOUND;
  list->cursor = static_cast<int16_t>(i);
  return i;
}

QX_EXPORT intptr_t PointerListForEach(const PointerList *list, PointerListVisitFn visit, void *value) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (visit == nullptr) return 0;
  for (int i = 0; i < list->count; ++i) {
    if (list->items[i] == 0) continue;
    if (intptr_t rc = visit(list->items[i], value)) return rc;
  }
  return 0;
}

QX_EXPORT int PointerListPush(PointerList *list, intptr_t item) { return PointerListAppend(list, item); }

QX_EXPORT intptr_t PointerListPop(PointerList *list) {
  if (list == nullptr) return QX_PL_NO_LIST;
  if (list->count == 0) return QX_PL_NOT_FOUND;
  const intptr_t item = RemoveIndex(list, list->count - 1);
  // After a pop the cursor sits on the new last item, or at -1 once the list is empty.
  list->cursor = static_cast<int16_t>(list->count - 1);
  return item;
}

QX_EXPORT int PointerListSort(PointerList *list, PointerListOrderFn order, void *value) {
  if (list == nullptr) return QX_PL_NO_LIST;
  // A merge sort stays within the array even when the callback does not
  // give a consistent order.
  std::stable_sort(list->items, list->items + list->count, [order, value](intptr_t a, intptr_t b) {
    // Without a callback, items are ordered by their integer values.
    return order ? order(a, b, value) < 0 : a < b;
  });
  return 0;
}

QX_EXPORT int PointerListLacks(const PointerList *list, intptr_t key, PointerListMatchFn match, void *value) {
  // A null list reports 0, "not lacking", just as if the key were present.
  if (list == nullptr) return 0;
  return FirstMatch(list, key, match, value, true) < 0 ? 1 : 0;
}

QX_EXPORT int PointerListSwap(PointerList *list, int index1, int index2) {
  // Returns 1 after a swap and 0 for a null list or any out-of-range index; the cursor does not
  // move.
  if (list == nullptr || !ValidIndex(list, index1) || !ValidIndex(list, index2)) return 0;
  std::swap(list->items[index1], list->items[index2]);
  return 1;
}

QX_EXPORT int PointerListFreeItem(intptr_t item, void *value) {
  // Has the release-callback signature, for passing to Destroy or Clear when items came from
  // malloc.
  free(reinterpret_cast<void *>(item));
  return 0;
}

}  // extern "C"
