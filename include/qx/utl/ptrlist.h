/* A growable array of pointer-size items with a cursor.
 *
 * The items are opaque to the list: the caller decides whether they are
 * pointers or integers, and every operation that must look at them takes a
 * callback. A list holds at most 32767 items.
 *
 * Results: 0 done, or one of the QX_PL_* codes. Operations that return an
 * item return it in the same pointer-size result, so an item equal to a code
 * cannot be told from the code. A list has no lock: the caller serialises
 * access to one list; different lists may be used from different threads. */
#ifndef QX_UTL_PTRLIST_H
#define QX_UTL_PTRLIST_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

#define QX_PL_NOT_FOUND (-1)    /* no such item: end reached, empty, none matched */
#define QX_PL_NO_LIST (-2)      /* absent list */
#define QX_PL_NO_MEMORY (-3)    /* growing failed or would pass 32767 items */
#define QX_PL_PRESENT (-4)      /* the item is present already */
#define QX_PL_OUT_OF_RANGE (-5) /* index outside the items */

#define QX_PL_MAX_ITEMS 32767

typedef struct PointerList {
  int16_t cursor;   /* index of the current item, -1 for none */
  int16_t count;    /* number of items */
  int16_t capacity; /* number of slots */
  intptr_t *items;  /* capacity slots; those at and beyond count hold 0 */
} PointerList;

/* Called on each non-zero item, last to first; a negative result stops the
 * walk and is returned. */
typedef int (*PointerListReleaseFn)(intptr_t item, void *value);
/* Called on each non-zero item, first to last; a non-zero result stops the
 * walk and is returned. */
typedef intptr_t (*PointerListVisitFn)(intptr_t item, void *value);
/* 0 when the item matches. Find and remove-match call it as (item, key,
 * value), lacks as (key, item, value). */
typedef int (*PointerListMatchFn)(intptr_t a, intptr_t b, void *value);
/* Sorting: negative, 0 or positive as a comes before, with or after b.
 * Sorted insertion puts the new item a before b when the result is -1. */
typedef int (*PointerListOrderFn)(intptr_t a, intptr_t b, void *value);
/* The item to store in a copy. */
typedef intptr_t (*PointerListCopyFn)(intptr_t item, void *value);

/* A new list with `capacity` slots (0 or less: 10); null on no memory or a
 * capacity above 32767. */
QX_EXPORT PointerList *PointerListCreate(int capacity);
/* Releases the items with the callback (when given), then the list. A
 * negative callback result is returned with the list left intact. */
QX_EXPORT int PointerListDestroy(PointerList *list, PointerListReleaseFn release, void *value);
QX_EXPORT int PointerListCount(const PointerList *list);
QX_EXPORT int PointerListCapacity(const PointerList *list);
QX_EXPORT int PointerListCursor(const PointerList *list);

/* Adds after the last item; the cursor moves to it. */
QX_EXPORT int PointerListAppend(PointerList *list, intptr_t item);
/* Stores at `index`, growing the list when needed; the cursor moves there. */
QX_EXPORT int PointerListPut(PointerList *list, int index, intptr_t item);
/* QX_PL_PRESENT when an item matches (without a callback: is equal), else
 * appends. */
QX_EXPORT int PointerListAppendUnique(PointerList *list, intptr_t item, PointerListMatchFn match);
/* Inserts before the first item the new one orders before (without a
 * callback: before the first greater item, as signed integers), else
 * appends. */
QX_EXPORT int PointerListInsertSorted(PointerList *list, intptr_t item, PointerListOrderFn order, void *value);

/* Item at the cursor; 0 when there is none. */
QX_EXPORT intptr_t PointerListCurrent(const PointerList *list);
QX_EXPORT intptr_t PointerListGoTo(PointerList *list, int index);
QX_EXPORT intptr_t PointerListFirst(PointerList *list);
QX_EXPORT intptr_t PointerListNext(PointerList *list);
QX_EXPORT intptr_t PointerListPrevious(PointerList *list);
QX_EXPORT intptr_t PointerListLast(PointerList *list);

/* Replacing items (and moving the cursor as the name says). */
QX_EXPORT int PointerListSetCurrent(PointerList *list, intptr_t item);
QX_EXPORT int PointerListSetAt(PointerList *list, int index, intptr_t item);
QX_EXPORT int PointerListSetFirst(PointerList *list, intptr_t item);
QX_EXPORT int PointerListSeek(PointerList *list, int index);
QX_EXPORT int PointerListSetNext(PointerList *list, intptr_t item);
QX_EXPORT int PointerListSetPrevious(PointerList *list, intptr_t item);
QX_EXPORT int PointerListSetLast(PointerList *list, intptr_t item);

/* Inserts at `index`, moving the later items up; at or past the end it is
 * PointerListPut. */
QX_EXPORT int PointerListInsertAt(PointerList *list, int index, intptr_t item);
/* Removes and returns the item at `index`; the cursor moves to the item
 * before. */
QX_EXPORT intptr_t PointerListRemoveAt(PointerList *list, int index);
/* Removes and returns the first item that matches the key. */
QX_EXPORT intptr_t PointerListRemoveMatch(PointerList *list, intptr_t key, PointerListMatchFn match, void *value);
/* Releases the items with the callback (when given) and empties the list;
 * the cursor is left as it was. */
QX_EXPORT int PointerListClear(PointerList *list, PointerListReleaseFn release, void *value);
/* A new list with the same cursor, count and capacity, holding the
 * callback's copies of the items (without a callback, the same values). */
QX_EXPORT PointerList *PointerListCopy(const PointerList *list, PointerListCopyFn copy, void *value);
/* Index of the first item that matches the key (the cursor moves there), or
 * QX_PL_NOT_FOUND. */
QX_EXPORT int PointerListFind(PointerList *list, intptr_t key, PointerListMatchFn match, void *value);
QX_EXPORT intptr_t PointerListForEach(const PointerList *list, PointerListVisitFn visit, void *value);
QX_EXPORT int PointerListPush(PointerList *list, intptr_t item);
/* Removes and returns the last item; the cursor moves to the new last. */
QX_EXPORT intptr_t PointerListPop(PointerList *list);
/* Sorts in place (without a callback: as signed integers). */
QX_EXPORT int PointerListSort(PointerList *list, PointerListOrderFn order, void *value);
/* 1 when no item matches the key, 0 when one does or the list is absent. */
QX_EXPORT int PointerListLacks(const PointerList *list, intptr_t key, PointerListMatchFn match, void *value);
/* 1 when both indexes are items and they were swapped, else 0. */
QX_EXPORT int PointerListSwap(PointerList *list, int index1, int index2);
/* Frees an item that is a malloc'd block (nothing for 0): 0. Shaped as a
 * release callback; `value` is not used. */
QX_EXPORT int PointerListFreeItem(intptr_t item, void *value);

QX_EXTERN_C_END

#endif
