// The pointer list: growth, limits, cursor movement, callbacks and full
// 64-bit items.
#include "qx/utl/ptrlist.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Items = std::vector<intptr_t>;

// A list owned by the test, destroyed without a release callback.
struct List {
  // Capacity 0 or any negative value gives the default of 10 slots (see the Growth cases); p stays
  // null when creation fails, which the destructor checks before destroying.
  explicit List(int capacity = 0) : p(PointerListCreate(capacity)) {}
  // Builds an empty default-capacity list, then appends each item in order, so the cursor ends on
  // the last one.
  List(std::initializer_list<intptr_t> items) : List() {
    for (intptr_t i : items) PointerListAppend(p, i);
  }
  // With no release callback, destroying frees only the list; items the test allocated must be
  // released by the test itself.
  ~List() {
    if (p) PointerListDestroy(p, nullptr, nullptr);
  }
  // Copies only the used slots, read straight from the list's public fields, so comparisons ignore
  // spare capacity.
  Items items() const { return Items(p->items, p->items + p->count); }
  // Every slot from count to capacity holds 0.
  bool spareSlotsZero() const {
    // Checked after every operation because growth, removal and clear are all expected to leave
    // unused slots zeroed.
    for (int i = p->count; i < p->capacity; ++i)
      if (p->items[i] != 0) return false;
    return true;
  }
  PointerList *p;
};

// Each case starts from a fresh list of the given created capacity, runs its operations, then
// checks the resulting capacity and count.
TEST(PointerList, Growth) {
  const struct {
    const char *name;
    int created;
    // Operations to run on the new list; their return values are checked separately below.
    std::function<void(PointerList *)> ops;
    int capacity;
    int count;
  } cases[] = {
      {"default capacity", 0, [](PointerList *) {}, 10, 0},
      {"negative capacity", -4, [](PointerList *) {}, 10, 0},
      {"ten appends fit", 0, [](PointerList *l) { for (int i = 1; i <= 10; ++i) PointerListAppend(l, i); }, 10, 10},
      {"eleventh append: +1/5 +5", 0, [](PointerList *l) { for (int i = 1; i <= 11; ++i) PointerListAppend(l, i); },
       17, 11},
      {"eighteenth append", 0, [](PointerList *l) { for (int i = 1; i <= 18; ++i) PointerListPush(l, i); }, 25, 18},
      {"put at 50, step raised to 10", 10, [](PointerList *l) { PointerListPut(l, 50, 5); }, 60, 51},
      {"put at 1000, step 1000/5 lowered to 100", 1000, [](PointerList *l) { PointerListPut(l, 1000, 5); }, 1100,
       1001},
      {"put at 300, step 200/5", 200, [](PointerList *l) { PointerListPut(l, 300, 5); }, 340, 301},
      {"put below capacity", 10, [](PointerList *l) { PointerListPut(l, 9, 5); }, 10, 10},
      {"insert into a full list grows as a put at capacity", 10,
       [](PointerList *l) {
         for (int i = 1; i <= 10; ++i) PointerListAppend(l, i);
         PointerListInsertAt(l, 3, 99);
       },
       20, 11},
      {"insert past the end is a put", 10, [](PointerList *l) { PointerListInsertAt(l, 12, 7); }, 22, 13},
  };
  // Cases share nothing, so their order does not matter.
  for (const auto &c : cases) {
    List l(c.created);
    // A failed create would leave a null list to every later call, so the case stops here.
    ASSERT_NE(l.p, nullptr) << c.name;
    c.ops(l.p);
    EXPECT_EQ(PointerListCapacity(l.p), c.capacity) << c.name;
    EXPECT_EQ(PointerListCount(l.p), c.count) << c.name;
    // Growth must zero the new slots, for example slots 11 to 16 after the eleventh append raises
    // capacity from 10 to 17 (10 + 10/5 + 5).
    EXPECT_TRUE(l.spareSlotsZero()) << c.name;
  }

  // Skipped slots of a put hold 0; the shifted insert keeps the order.
  List put(10);
  // Put at 50 on a 10-slot list grows to index plus a step: 10/5 = 2 is raised to 10, giving 60
  // slots, and moves the cursor to the put index.
  ASSERT_EQ(PointerListPut(put.p, 50, 5), 0);
  EXPECT_EQ(PointerListCursor(put.p), 50);
  // Slots 10 to 49 are skipped by the put and must read 0, just like the original slots 0 to 9
  // that were never written.
  Items expected(51, 0);
  expected[50] = 5;
  EXPECT_EQ(put.items(), expected);
  List ins(10);
  for (int i = 1; i <= 10; ++i) PointerListAppend(ins.p, i);
  // The list is full at 10 items, so this insert first grows it (step 10/5 = 2 raised to 10,
  // capacity 20), then shifts items 4 to 10 one slot right.
  ASSERT_EQ(PointerListInsertAt(ins.p, 3, 99), 0);
  EXPECT_EQ(ins.items(), (Items{1, 2, 3, 99, 4, 5, 6, 7, 8, 9, 10}));
  // After an insert the cursor sits on the inserted item.
  EXPECT_EQ(PointerListCursor(ins.p), 3);
}

// Both creation and growth are capped at QX_PL_MAX_ITEMS; failures report QX_PL_NO_MEMORY and
// leave the list untouched.
TEST(PointerList, SixteenBitLimitAndBadIndexes) {
  // A too-large requested capacity makes creation fail outright rather than clamping.
  EXPECT_EQ(PointerListCreate(QX_PL_MAX_ITEMS + 1), nullptr);
  List l(0);
  // From a 10-slot list the put's growth would pass the limit, so capacity lands exactly on
  // QX_PL_MAX_ITEMS.
  ASSERT_EQ(PointerListPut(l.p, QX_PL_MAX_ITEMS - 1, 1), 0);
  EXPECT_EQ(PointerListCount(l.p), QX_PL_MAX_ITEMS);
  EXPECT_EQ(PointerListCapacity(l.p), QX_PL_MAX_ITEMS);
  // Append, put at the limit and insert all need one more slot than the cap allows, so each fails.
  EXPECT_EQ(PointerListAppend(l.p, 2), QX_PL_NO_MEMORY);
  EXPECT_EQ(PointerListPut(l.p, QX_PL_MAX_ITEMS, 2), QX_PL_NO_MEMORY);
  EXPECT_EQ(PointerListInsertAt(l.p, 0, 2), QX_PL_NO_MEMORY);
  // None of the failed calls changed the count or the items.
  EXPECT_EQ(PointerListCount(l.p), QX_PL_MAX_ITEMS);
  // Last is the 1 put at the top slot; First is one of the skipped, zeroed slots.
  EXPECT_EQ(PointerListLast(l.p), 1);
  EXPECT_EQ(PointerListFirst(l.p), 0);

  // Appending up to the limit: the last growth stops at 32767 slots.
  List full(0);
  // ASSERT inside the loop ends the test at the first failing append instead of logging thousands
  // of failures.
  for (int i = 0; i < QX_PL_MAX_ITEMS; ++i) ASSERT_EQ(PointerListAppend(full.p, i + 1), 0);
  EXPECT_EQ(PointerListCapacity(full.p), QX_PL_MAX_ITEMS);
  // Push fails at the cap just as append does.
  EXPECT_EQ(PointerListPush(full.p, 1), QX_PL_NO_MEMORY);

  // Valid indexes here are 0 and 1 only.
  List small{1, 2};
  // Put and insert accept indexes at or past the end, where they grow the list, but reject
  // negative ones.
  EXPECT_EQ(PointerListPut(small.p, -1, 9), QX_PL_OUT_OF_RANGE);
  EXPECT_EQ(PointerListInsertAt(small.p, -1, 9), QX_PL_OUT_OF_RANGE);
  // 2 equals the count, so it is already out of range for calls that need an existing item.
  for (int bad : {-1, 2, 100}) {
    EXPECT_EQ(PointerListGoTo(small.p, bad), QX_PL_OUT_OF_RANGE) << bad;
    EXPECT_EQ(PointerListSetAt(small.p, bad, 9), QX_PL_OUT_OF_RANGE) << bad;
    EXPECT_EQ(PointerListSeek(small.p, bad), QX_PL_OUT_OF_RANGE) << bad;
    EXPECT_EQ(PointerListRemoveAt(small.p, bad), QX_PL_OUT_OF_RANGE) << bad;
    // Swap reports failure as 0, not QX_PL_OUT_OF_RANGE; the CursorRules script shows it returns 1
    // on success.
    EXPECT_EQ(PointerListSwap(small.p, 0, bad), 0) << bad;
  }
  // None of the rejected calls moved or changed an item.
  EXPECT_EQ(small.items(), (Items{1, 2}));
}

// Steps share one list, so each row's expected cursor and items depend on every row before it.
TEST(PointerList, CursorRules) {
  List l;
  // Lambdas capture p by reference, so every step acts on this same list.
  PointerList *p = l.p;
  // One scripted run: each step's result, then the cursor and the items.
  const struct {
    const char *step;
    std::function<intptr_t()> call;
    intptr_t result;
    int cursor;
    Items items;
  } script[] = {
      {"new list", [] { return intptr_t{0}; }, 0, -1, {}},
      {"current of empty", [&] { return PointerListCurrent(p); }, 0, -1, {}},
      {"first of empty", [&] { return PointerListFirst(p); }, 0, -1, {}},
      {"last of empty", [&] { return PointerListLast(p); }, 0, -1, {}},
      {"set current of empty", [&] { return intptr_t(PointerListSetCurrent(p, 5)); }, -1, -1, {}},
      {"pop of empty", [&] { return PointerListPop(p); }, -1, -1, {}},
      {"set first of empty", [&] { return intptr_t(PointerListSetFirst(p, 10)); }, 0, 0, {10}},
      {"append", [&] { return intptr_t(PointerListAppend(p, 20)); }, 0, 1, {10, 20}},
      {"append", [&] { return intptr_t(PointerListAppend(p, 30)); }, 0, 2, {10, 20, 30}},
      {"next at last", [&] { return PointerListNext(p); }, -1, 2, {10, 20, 30}},
      {"set next at last", [&] { return intptr_t(PointerListSetNext(p, 9)); }, -1, 2, {10, 20, 30}},
      {"first", [&] { return PointerListFirst(p); }, 10, 0, {10, 20, 30}},
      {"previous at first", [&] { return PointerListPrevious(p); }, -1, 0, {10, 20, 30}},
      {"set previous at first", [&] { return intptr_t(PointerListSetPrevious(p, 9)); }, -1, 0, {10, 20, 30}},
      {"next", [&] { return PointerListNext(p); }, 20, 1, {10, 20, 30}},
      {"set next", [&] { return intptr_t(PointerListSetNext(p, 31)); }, 0, 2, {10, 20, 31}},
      {"set previous", [&] { return intptr_t(PointerListSetPrevious(p, 21)); }, 0, 1, {10, 21, 31}},
      {"set current", [&] { return intptr_t(PointerListSetCurrent(p, 22)); }, 0, 1, {10, 22, 31}},
      {"previous", [&] { return PointerListPrevious(p); }, 10, 0, {10, 22, 31}},
      {"last", [&] { return PointerListLast(p); }, 31, 2, {10, 22, 31}},
      {"go to", [&] { return PointerListGoTo(p, 1); }, 22, 1, {10, 22, 31}},
      {"seek", [&] { return intptr_t(PointerListSeek(p, 0)); }, 0, 0, {10, 22, 31}},
      {"set at", [&] { return intptr_t(PointerListSetAt(p, 2, 30)); }, 0, 2, {10, 22, 30}},
      {"set first", [&] { return intptr_t(PointerListSetFirst(p, 11)); }, 0, 0, {11, 22, 30}},
      {"set last", [&] { return intptr_t(PointerListSetLast(p, 33)); }, 0, 2, {11, 22, 33}},
      {"insert at", [&] { return intptr_t(PointerListInsertAt(p, 1, 15)); }, 0, 1, {11, 15, 22, 33}},
      {"put", [&] { return intptr_t(PointerListPut(p, 5, 55)); }, 0, 5, {11, 15, 22, 33, 0, 55}},
      {"find", [&] { return intptr_t(PointerListFind(p, 22, nullptr, nullptr)); }, 2, 2, {11, 15, 22, 33, 0, 55}},
      {"find none", [&] { return intptr_t(PointerListFind(p, 99, nullptr, nullptr)); }, -1, 2,
       {11, 15, 22, 33, 0, 55}},
      {"remove at", [&] { return PointerListRemoveAt(p, 2); }, 22, 1, {11, 15, 33, 0, 55}},
      {"remove match", [&] { return PointerListRemoveMatch(p, 33, nullptr, nullptr); }, 33, 1, {11, 15, 0, 55}},
      {"remove match none", [&] { return PointerListRemoveMatch(p, 99, nullptr, nullptr); }, -1, 1,
       {11, 15, 0, 55}},
      {"pop", [&] { return PointerListPop(p); }, 55, 2, {11, 15, 0}},
      {"swap", [&] { return intptr_t(PointerListSwap(p, 0, 2)); }, 1, 2, {0, 15, 11}},
      {"remove first", [&] { return PointerListRemoveAt(p, 0); }, 0, -1, {15, 11}},
      {"current without one", [&] { return PointerListCurrent(p); }, 0, -1, {15, 11}},
      {"next from none", [&] { return PointerListNext(p); }, 15, 0, {15, 11}},
      {"last", [&] { return PointerListLast(p); }, 11, 1, {15, 11}},
      {"clear keeps the cursor", [&] { return intptr_t(PointerListClear(p, nullptr, nullptr)); }, 0, 1, {}},
      {"current after clear", [&] { return PointerListCurrent(p); }, 0, 1, {}},
      {"set current after clear", [&] { return intptr_t(PointerListSetCurrent(p, 5)); }, -1, 1, {}},
      {"next after clear", [&] { return PointerListNext(p); }, -1, 1, {}},
      {"append after clear", [&] { return intptr_t(PointerListAppend(p, 7)); }, 0, 0, {7}},
  };
  // The call runs before the cursor and items are read, so each row records the state after its
  // own step.
  for (const auto &s : script) {
    // Reads that find no item return 0 (current, first and last of an empty list), while moves and
    // writes that cannot apply return -1; the rows show which is which.
    EXPECT_EQ(s.call(), s.result) << s.step;
    EXPECT_EQ(PointerListCursor(p), s.cursor) << s.step;
    EXPECT_EQ(l.items(), s.items) << s.step;
    // Removal, pop and clear must zero the freed slots, for example the slot left by popping 55.
    EXPECT_TRUE(l.spareSlotsZero()) << s.step;
  }
}

// Calls on a null list mostly return -2; copy returns a null list, and lacks, swap and free item
// of a 0 item return 0.
TEST(PointerList, AbsentList) {
  const struct {
    const char *name;
    std::function<intptr_t()> call;
    intptr_t result;
  } cases[] = {
      {"destroy", [] { return intptr_t(PointerListDestroy(nullptr, nullptr, nullptr)); }, -2},
      {"count", [] { return intptr_t(PointerListCount(nullptr)); }, -2},
      {"capacity", [] { return intptr_t(PointerListCapacity(nullptr)); }, -2},
      {"cursor", [] { return intptr_t(PointerListCursor(nullptr)); }, -2},
      {"append", [] { return intptr_t(PointerListAppend(nullptr, 1)); }, -2},
      {"put", [] { return intptr_t(PointerListPut(nullptr, 0, 1)); }, -2},
      {"append unique", [] { return intptr_t(PointerListAppendUnique(nullptr, 1, nullptr)); }, -2},
      {"insert sorted", [] { return intptr_t(PointerListInsertSorted(nullptr, 1, nullptr, nullptr)); }, -2},
      {"current", [] { return PointerListCurrent(nullptr); }, -2},
      {"go to", [] { return PointerListGoTo(nullptr, 0); }, -2},
      {"first", [] { return PointerListFirst(nullptr); }, -2},
      {"next", [] { return PointerListNext(nullptr); }, -2},
      {"previous", [] { return PointerListPrevious(nullptr); }, -2},
      {"last", [] { return PointerListLast(nullptr); }, -2},
      {"set current", [] { return intptr_t(PointerListSetCurrent(nullptr, 1)); }, -2},
      {"set at", [] { return intptr_t(PointerListSetAt(nullptr, 0, 1)); }, -2},
      {"set first", [] { return intptr_t(PointerListSetFirst(nullptr, 1)); }, -2},
      {"seek", [] { return intptr_t(PointerListSeek(nullptr, 0)); }, -2},
      {"set next", [] { return intptr_t(PointerListSetNext(nullptr, 1)); }, -2},
      {"set previous", [] { return intptr_t(PointerListSetPrevious(nullptr, 1)); }, -2},
      {"set last", [] { return intptr_t(PointerListSetLast(nullptr, 1)); }, -2},
      {"insert at", [] { return intptr_t(PointerListInsertAt(nullptr, 0, 1)); }, -2},
      {"remove at", [] { return PointerListRemoveAt(nullptr, 0); }, -2},
      {"remove match", [] { return PointerListRemoveMatch(nullptr, 1, nullptr, nullptr); }, -2},
      {"clear", [] { return intptr_t(PointerListClear(nullptr, nullptr, nullptr)); }, -2},
      {"copy", [] { return reinterpret_cast<intptr_t>(PointerListCopy(nullptr, nullptr, nullptr)); }, 0},
      {"find", [] { return intptr_t(PointerListFind(nullptr, 1, nullptr, nullptr)); }, -2},
      {"for each", [] { return PointerListForEach(nullptr, nullptr, nullptr); }, -2},
      {"push", [] { return intptr_t(PointerListPush(nullptr, 1)); }, -2},
      {"pop", [] { return PointerListPop(nullptr); }, -2},
      {"sort", [] { return intptr_t(PointerListSort(nullptr, nullptr, nullptr)); }, -2},
      {"lacks", [] { return intptr_t(PointerListLacks(nullptr, 1, nullptr, nullptr)); }, 0},
      {"swap", [] { return intptr_t(PointerListSwap(nullptr, 0, 0)); }, 0},
      {"free item", [] { return intptr_t(PointerListFreeItem(0, nullptr)); }, 0},
  };
  // Each case carries its own expected result, because these calls do not all report a null list
  // the same way.
  for (const auto &c : cases) EXPECT_EQ(c.call(), c.result) << c.name;
}

// Callbacks record what they were given.
struct Log {
  // Each entry holds the item passed in; the second field is always 0 in the callbacks below.
  std::vector<std::pair<intptr_t, intptr_t>> calls;
  // The release callback returns -7 for this item and the visit callback returns twice the item,
  // so the tests can see where a walk stopped.
  intptr_t stopAt = 0;  // item at which a release or visit callback stops
};

TEST(PointerList, ReleaseAndVisitCallbacks) {
  // Release callbacks return an int; a negative result stops a destroy or clear and becomes its
  // return value.
  auto release = [](intptr_t item, void *value) -> int {
    Log *log = static_cast<Log *>(value);
    log->calls.push_back({item, 0});
    return item == log->stopAt ? -7 : 0;
  };
  // Visit callbacks return an intptr_t, and the first non-zero one ends the for-each walk.
  auto visit = [](intptr_t item, void *value) -> intptr_t {
    Log *log = static_cast<Log *>(value);
    log->calls.push_back({item, 0});
    return item == log->stopAt ? item * 2 : 0;
  };
  // Reduces a log to the sequence of items the callback saw, in call order.
  auto items = [](const Log &log) {
    Items v;
    for (auto &c : log.calls) v.push_back(c.first);
    return v;
  };

  // Destroy and clear walk the non-zero items from the last; a negative
  // result stops them and leaves the list as it was.
  PointerList *p = PointerListCreate(0);
  // The 0 item shows that release walks skip zero items.
  for (intptr_t i : {1, 0, 3, 4}) PointerListAppend(p, i);
  // Moves the cursor to 1 so the later check can show that clear does not reset it.
  PointerListSeek(p, 1);
  Log log;
  log.stopAt = 3;
  // Walking from the last item, 4 is released, then 3 returns -7; the list is not freed, which
  // lets the test keep using p.
  EXPECT_EQ(PointerListDestroy(p, release, &log), -7);
  EXPECT_EQ(items(log), (Items{4, 3}));
  log = Log();
  log.stopAt = 3;
  EXPECT_EQ(PointerListClear(p, release, &log), -7);
  // The stopped clear left all four items in place, including 4, which its release callback had
  // already seen.
  EXPECT_EQ(PointerListCount(p), 4);
  log = Log();
  EXPECT_EQ(PointerListClear(p, release, &log), 0);
  // A full clear releases 4, 3 and 1 in reverse order and skips the 0.
  EXPECT_EQ(items(log), (Items{4, 3, 1}));
  EXPECT_EQ(PointerListCount(p), 0);
  // Clear empties the list but leaves the cursor at 1, past the end.
  EXPECT_EQ(PointerListCursor(p), 1);
  // The list now holds 5, 0, 6.
  for (intptr_t i : {5, 0, 6}) PointerListAppend(p, i);

  // For each walks from the first and returns the first non-zero result.
  log = Log();
  log.stopAt = 6;
  // The walk skips 0 and visits 5 (result 0), then 6, whose result 12 ends the walk and is
  // returned.
  EXPECT_EQ(PointerListForEach(p, visit, &log), 12);
  EXPECT_EQ(items(log), (Items{5, 6}));
  log = Log();
  // With no stopAt match, every visit returns 0 and so does the walk.
  EXPECT_EQ(PointerListForEach(p, visit, &log), 0);

  log = Log();
  // A successful destroy frees p, which is not used after this.
  EXPECT_EQ(PointerListDestroy(p, release, &log), 0);
  EXPECT_EQ(items(log), (Items{6, 5}));

  // Allocated items released with the library's own release callback.
  PointerList *owned = PointerListCreate(2);
  // The capacity of 2 forces growth on the third append; each strdup copy is owned by the list
  // from here on.
  for (const char *s : {"one", "two", "three"}) PointerListAppend(owned, reinterpret_cast<intptr_t>(strdup(s)));
  PointerListAppend(owned, 0);
  // PointerListFreeItem releases each string; the trailing 0 item is skipped like any zero item in
  // these walks.
  EXPECT_EQ(PointerListDestroy(owned, PointerListFreeItem, nullptr), 0);
}

TEST(PointerList, MatchOrderAndCopyCallbacks) {
  // Items are numbers; the match callback compares them modulo the value
  // and records the order of its arguments.
  struct Ctx {
    intptr_t modulo;
    std::vector<std::pair<intptr_t, intptr_t>> calls;
  };
  // Returns 0 for a match, matching the 0 result of equal items under the default comparison.
  auto match = [](intptr_t a, intptr_t b, void *value) -> int {
    Ctx *c = static_cast<Ctx *>(value);
    c->calls.push_back({a, b});
    return a % c->modulo == b % c->modulo ? 0 : 1;
  };
  List l{11, 22, 33};
  Ctx ctx{10, {}};
  // 42 mod 10 matches 22 mod 10, so find returns index 1.
  EXPECT_EQ(PointerListFind(l.p, 42, match, &ctx), 1);
  EXPECT_EQ(ctx.calls.front(), std::make_pair(intptr_t{11}, intptr_t{42}));  // (item, key)
  ctx.calls.clear();
  // 43 matches 33, so the list does not lack it and the result is 0; lacks passes its arguments in
  // the reverse order from find.
  EXPECT_EQ(PointerListLacks(l.p, 43, match, &ctx), 0);
  EXPECT_EQ(ctx.calls.front(), std::make_pair(intptr_t{43}, intptr_t{11}));  // (key, item)
  // Nothing ends in 4, so the list lacks 44.
  EXPECT_EQ(PointerListLacks(l.p, 44, match, &ctx), 1);
  EXPECT_EQ(PointerListLacks(l.p, 22, nullptr, nullptr), 0);
  // 53 matches 33, which is removed and returned.
  EXPECT_EQ(PointerListRemoveMatch(l.p, 53, match, &ctx), 33);
  EXPECT_EQ(l.items(), (Items{11, 22}));

  // Append unique: without a callback by equality; a callback gets no value.
  EXPECT_EQ(PointerListAppendUnique(l.p, 22, nullptr), QX_PL_PRESENT);
  // 23 differs from every item, so it is appended.
  EXPECT_EQ(PointerListAppendUnique(l.p, 23, nullptr), 0);
  // Matches only when no value was passed, so a PRESENT result below also shows that append unique
  // passes a null value.
  auto sameTens = [](intptr_t a, intptr_t b, void *value) -> int { return value == nullptr && a / 10 == b / 10 ? 0 : 1; };
  // 15 and 11 share their tens digit, so 15 is reported present and not appended.
  EXPECT_EQ(PointerListAppendUnique(l.p, 15, sameTens), QX_PL_PRESENT);
  EXPECT_EQ(l.items(), (Items{11, 22, 23}));

  // Sorted insertion: before the first item the callback answers -1 for.
  auto descending = [](intptr_t a, intptr_t b, void *value) -> int {
    // Counts calls through the caller's value to show it reaches the callback.
    ++*static_cast<int *>(value);
    // Called as (new item, list item): 25 against 30 gives 1, against 20 gives -1, so 25 goes
    // before 20.
    return a > b ? -1 : 1;
  };
  int calls = 0;
  List d{30, 20, 10};
  // 25 lands between 30 and 20; 5 gets no -1 from any item and is appended; 40 gets -1 from 30 and
  // goes first.
  EXPECT_EQ(PointerListInsertSorted(d.p, 25, descending, &calls), 0);
  EXPECT_EQ(PointerListInsertSorted(d.p, 5, descending, &calls), 0);
  EXPECT_EQ(PointerListInsertSorted(d.p, 40, descending, &calls), 0);
  EXPECT_EQ(d.items(), (Items{40, 30, 25, 20, 10, 5}));
  // The cursor follows the last insertion, 40 at index 0.
  EXPECT_EQ(PointerListCursor(d.p), 0);
  EXPECT_GT(calls, 0);
  // Only -1 means "before": other negative answers do not.
  auto minusTwo = [](intptr_t, intptr_t, void *) -> int { return -2; };
  // -2 against every item is not "before", so 1 is appended at the end.
  EXPECT_EQ(PointerListInsertSorted(d.p, 1, minusTwo, nullptr), 0);
  EXPECT_EQ(PointerListLast(d.p), 1);

  // Sorting with the caller's value.
  auto byDirection = [](intptr_t a, intptr_t b, void *value) -> int {
    // Flips ascending to descending through the value passed to the sort.
    const int dir = *static_cast<int *>(value);
    // Returning 0 for ties keeps both 5s; the expected output shows each.
    return a < b ? -dir : a > b ? dir : 0;
  };
  List s{5, -3, 9, 0, 5, 1};
  int up = 1, down = -1;
  // dir -1 makes larger values compare first, giving descending order.
  EXPECT_EQ(PointerListSort(s.p, byDirection, &down), 0);
  EXPECT_EQ(s.items(), (Items{9, 5, 5, 1, 0, -3}));
  EXPECT_EQ(PointerListSort(s.p, byDirection, &up), 0);
  EXPECT_EQ(s.items(), (Items{-3, 0, 1, 5, 5, 9}));

  // Copy: same cursor, count and capacity; callback results as items;
  // spare slots 0.
  List src(12);
  // String literals are not owned by src, which is destroyed without a release callback.
  for (const char *t : {"a", "bb", "ccc"}) PointerListAppend(src.p, reinterpret_cast<intptr_t>(t));
  PointerListAppend(src.p, 0);
  // Copy must carry this cursor over.
  PointerListSeek(src.p, 1);
  // Each non-zero item becomes a new strdup copy that the copy list owns.
  auto dup = [](intptr_t item, void *value) -> intptr_t {
    ++*static_cast<int *>(value);
    return reinterpret_cast<intptr_t>(strdup(reinterpret_cast<const char *>(item)));
  };
  int copies = 0;
  // Four items but only three callback calls: the 0 item is copied as 0 without calling dup.
  PointerList *copy = PointerListCopy(src.p, dup, &copies);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(PointerListCursor(copy), 1);
  EXPECT_EQ(PointerListCount(copy), 4);
  EXPECT_EQ(PointerListCapacity(copy), 12);
  EXPECT_EQ(copies, 3);
  EXPECT_STREQ(reinterpret_cast<const char *>(PointerListGoTo(copy, 2)), "ccc");
  // The copy holds new allocations, not the source pointers.
  EXPECT_NE(PointerListGoTo(copy, 2), PointerListGoTo(src.p, 2));
  EXPECT_EQ(PointerListGoTo(copy, 3), 0);
  for (int i = 4; i < 12; ++i) EXPECT_EQ(copy->items[i], 0);
  // Frees the strdup copies; src keeps the literals.
  EXPECT_EQ(PointerListDestroy(copy, PointerListFreeItem, nullptr), 0);
  // With no callback, items are copied as they are, so both lists hold the same pointers.
  PointerList *same = PointerListCopy(src.p, nullptr, nullptr);
  EXPECT_EQ(Items(same->items, same->items + same->count), src.items());
  PointerListDestroy(same, nullptr, nullptr);
}

TEST(PointerList, ItemsKeepSixtyFourBits) {
  // Values that need more than 32 bits, both signed extremes, and a real address.
  const intptr_t big[] = {
      static_cast<intptr_t>(0x123456789ABCDEF0ll), INTPTR_MIN + 5, INTPTR_MAX - 1, intptr_t{1} << 40,
      intptr_t{1} << 33, -(intptr_t{1} << 40), reinterpret_cast<intptr_t>(&big),
  };
  List l;
  for (intptr_t v : big) ASSERT_EQ(PointerListAppend(l.p, v), 0);
  // After appends the cursor is on the last item, big[6].
  EXPECT_EQ(PointerListCurrent(l.p), big[6]);
  EXPECT_EQ(PointerListFirst(l.p), big[0]);
  EXPECT_EQ(PointerListNext(l.p), big[1]);
  EXPECT_EQ(PointerListGoTo(l.p, 2), big[2]);
  // Removing index 3 leaves big 0, 1, 2, 4, 5, 6; the pop then drops big[6], leaving big[5] at
  // index 4.
  EXPECT_EQ(PointerListRemoveAt(l.p, 3), big[3]);
  EXPECT_EQ(PointerListPop(l.p), big[6]);
  EXPECT_EQ(PointerListFind(l.p, big[5], nullptr, nullptr), 4);
  EXPECT_EQ(PointerListRemoveMatch(l.p, big[4], nullptr, nullptr), big[4]);
  // Values that agree in their low 32 bits stay apart.
  EXPECT_EQ(PointerListLacks(l.p, (intptr_t{1} << 41) + (big[0] & 0xFFFFFFFF), nullptr, nullptr), 1);

  // Default ordering compares full signed values.
  List sorted;
  // Default sorted insertion puts each value after those not greater, giving std::sort's ascending
  // signed order.
  for (intptr_t v : big) PointerListInsertSorted(sorted.p, v, nullptr, nullptr);
  Items expected(std::begin(big), std::end(big));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted.items(), expected);
  List byDefault;
  for (intptr_t v : big) PointerListAppend(byDefault.p, v);
  // Default sort must agree with the default insertion order.
  PointerListSort(byDefault.p, nullptr, nullptr);
  EXPECT_EQ(byDefault.items(), expected);
}

}  // namespace
