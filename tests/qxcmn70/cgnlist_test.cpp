// Item lists: block growth, positions, owning copies, parsing and splitting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx/cmn/cgnlist.h"

namespace {

// Exposes the allocated slots, which the growth rules are about.
struct Probe : CGNList {
  using CGNList::CGNList;
  // Reads the protected slot count so growth can be asserted.
  unsigned int Slots() const { return m_capacity; }
};

std::vector<std::string> Texts(const CGNStringList &list) {
  std::vector<std::string> out;
  // GetItem returns a CGNString pointer, whose text is copied out through its const char *
  // conversion.
  for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(static_cast<const char *>(*list.GetItem(i)));
  return out;
}

TEST(CGNList, GrowsInWholeBlocks) {
  Probe list(0, 0);
  EXPECT_EQ(list.Slots(), 0u);
  // Slots grow in blocks of ten: the 1st, 11th and 21st AddItem each add a block, giving 10, 20
  // and 30.
  list.AddItem(1);
  EXPECT_EQ(list.Slots(), 10u);
  for (long i = 2; i <= 11; ++i) list.AddItem(i);
  EXPECT_EQ(list.Slots(), 20u);
  for (long i = 12; i <= 21; ++i) list.AddItem(i);
  EXPECT_EQ(list.Slots(), 30u);
  EXPECT_EQ(list.GetItem(20), 21);
  EXPECT_EQ(Probe(25, 10).Slots(), 30u);
  Probe ten(10, 10);
  // Going from 10 to 20 ends at 30 slots; the later request for 5 leaves 30 in place.
  EXPECT_TRUE(ten.AllocateItemList(20));
  EXPECT_EQ(ten.Slots(), 30u);
  EXPECT_TRUE(ten.AllocateItemList(5));
  EXPECT_EQ(ten.Slots(), 30u);
  // The list pointer is null while the count is zero, even with slots allocated.
  EXPECT_EQ(ten.GetItemListPtr(), nullptr);  // slots but no items
  ten.Free();
  EXPECT_EQ(ten.Slots(), 0u);
}

TEST(CGNList, PositionsInsideAndOutside) {
  CGNList list;
  EXPECT_FALSE(list.SetItem(0, 5));
  // Insert takes 0 to count and Set takes 0 to count minus 1. The list goes [1], [1,3], [1,2,3],
  // then [1,2,4] after the set and [4,2,1] after the swap.
  EXPECT_TRUE(list.InsertItem(0, 1));
  EXPECT_TRUE(list.InsertItem(list.GetCount(), 3));  // appends
  EXPECT_TRUE(list.InsertItem(1, 2));
  EXPECT_FALSE(list.InsertItem(4, 9));
  EXPECT_FALSE(list.InsertItem(-1, 9));
  EXPECT_FALSE(list.SetItem(list.GetCount(), 9));
  EXPECT_TRUE(list.SetItem(2, 4));
  EXPECT_TRUE(list.SwapItems(1, 1));
  EXPECT_TRUE(list.SwapItems(0, 2));
  EXPECT_FALSE(list.SwapItems(-1, 0));
  EXPECT_FALSE(list.SwapItems(0, 3));
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItemListPtr()[0], 4);
  EXPECT_EQ(list.GetItem(1), 2);
  EXPECT_EQ(list.GetItem(2), 1);
  // Reads outside the list return 0 rather than failing.
  EXPECT_EQ(list.GetItem(3), 0);
  EXPECT_EQ(list.GetItem(-1), 0);
  // Deleting past the end changes nothing; deleting 0 leaves [2,1].
  list.DeleteItem(7);
  list.DeleteItem(0);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(0), 2);
  CGNList copy(list);
  // The copy owns its own items, so changing it leaves the original at 2.
  copy.SetItem(0, 99);
  EXPECT_EQ(list.GetItem(0), 2);
  list = copy;
  CGNList &same = list;  // assigned to itself, through a second name
  list = same;
  EXPECT_EQ(list.GetItem(0), 99);
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(CGNStringList, OwnsCopiesOfItsTexts) {
  CGNStringList list;
  CGNString text("one");
  list.AddItem(text);
  text = "changed";
  list.AddItem("two");
  // A null text is stored as an empty string.
  list.AddItem(static_cast<const char *>(nullptr));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "two", ""}));
  EXPECT_FALSE(list.InsertItem(9, CGNString("x")));
  EXPECT_EQ(list.GetItem(9), nullptr);
  // Removes the empty item; the later delete at 5 is out of range and does nothing.
  list.DeleteItem(2);
  list.DeleteItem(5);

  CGNStringList copy(list);
  copy.GetItem(0)->operator=("uno");
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "two"}));
  copy += list;
  copy += copy;  // adding a list to itself does nothing
  EXPECT_EQ(Texts(copy), (std::vector<std::string>{"uno", "two", "one", "two"}));
  copy = list;
  EXPECT_EQ(Texts(copy), Texts(list));

  // The match is case-sensitive, so "Two" is added beside "two".
  EXPECT_FALSE(list.AddUnique(CGNString("two")));
  EXPECT_TRUE(list.AddUnique(CGNString("Two")));
  list.AddItem("d");
  // An existing match is moved to the position rather than duplicated: "d" goes from last to
  // first.
  EXPECT_TRUE(list.InsertUnique(0, CGNString("d")));  // moves it to the front
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"d", "one", "two", "Two"}));
  // Moving "Two" from index 3 to 1 while passing the item itself by reference still works.
  EXPECT_TRUE(list.InsertUnique(1, *list.GetItem(3)));  // an item of the list itself
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"d", "Two", "one", "two"}));
  // The sort is by byte value, so the capital letter comes before every lowercase item.
  list.Sort();
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Two", "d", "one", "two"}));
  list.FreeListItems();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(CGNStringList, ParseFromAppendsPiecesAndDropsOnlyAnEmptyLastOne) {
  struct Row {
    const char *text;
    std::vector<std::string> expect;
  } rows[] = {{"a;b;;c;", {"old", "a", "b", "", "c"}},
              {"a;b", {"old", "a", "b"}},
              {";", {"old", ""}},
              {"", {"old"}}};
  for (const auto &row : rows) {
    CGNStringList list;
    list.AddItem("old");
    // Pieces are appended after "old" and the total count is returned. Only an empty final piece
    // is dropped, so ";" still yields one empty piece.
    EXPECT_EQ(list.ParseFrom(CGNString(row.text), ';'), static_cast<int>(row.expect.size()));
    EXPECT_EQ(Texts(list), row.expect) << row.text;
  }
}

TEST(CGNStringList, SplitAtADelimiterText) {
  struct Row {
    const char *text, *delimiter;
    std::vector<std::string> expect;
  } rows[] = {{"a,,b", ",", {"a", "", "b"}},  {"a,", ",", {"a"}},          {"", ",", {}},
              {",a", ",", {"", "a"}},         {"a::b::", "::", {"a", "b"}}, {"abc", ",", {"abc"}}};
  for (const auto &row : rows) {
    CGNStringList list;
    list.AddItem("stale");
    CGNString text(row.text);
    // Split replaces what the list held ("stale" is gone), drops a trailing delimiter and leaves
    // the source text as it was.
    text.Split(list, row.delimiter);
    EXPECT_EQ(Texts(list), row.expect) << row.text;
    EXPECT_STREQ(static_cast<const char *>(text), row.text);
  }
  CGNStringList list;
  // The single-character overload splits the same way.
  CGNString("x|y").Split(list, static_cast<unsigned char>('|'));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"x", "y"}));
}

TEST(CGNStringListList, DeepCopies) {
  CGNStringList inner;
  inner.AddItem("a");
  CGNStringListList outer;
  EXPECT_TRUE(outer.AddItem(inner));
  inner.AddItem("b");
  // The second inner list is copied after "b" was added, so the lists hold two and one items.
  EXPECT_TRUE(outer.InsertItem(0, inner));
  EXPECT_FALSE(outer.InsertItem(5, inner));
  EXPECT_EQ(outer.GetItem(0)->GetCount(), 2);
  EXPECT_EQ(outer.GetItem(1)->GetCount(), 1);
  CGNStringListList copy(outer);
  // A deep copy: adding to the copy's inner list leaves outer's at one item.
  copy.GetItem(1)->AddItem("c");
  EXPECT_EQ(outer.GetItem(1)->GetCount(), 1);
  copy = outer;
  EXPECT_EQ(copy.GetItem(1)->GetCount(), 1);
  outer.DeleteItem(0);
  EXPECT_EQ(outer.GetCount(), 1);
  outer.Free();
  EXPECT_EQ(outer.GetItem(0), nullptr);
}

// Each call appends the vector's current size, so the values are the call order.
void Record(void *arg) { static_cast<std::vector<int> *>(arg)->push_back(static_cast<int>(static_cast<std::vector<int> *>(arg)->size())); }

TEST(CGNCleanupList, RunsEveryItemInOrderAndKeepsThem) {
  CGNCleanupList list;
  std::vector<int> calls;
  list.Execute();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(list.AddItem(Record, &calls));
  EXPECT_TRUE(list.AddItem(new CGNCleanupItem{Record, &calls}));
  // Running twice repeats both items in the order they were added, giving 0 to 3; the items stay
  // in the list until Free.
  list.Execute();
  list.Execute();
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list.GetItem(1)->arg, &calls);
  list.Free();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetItemListPtr(), nullptr);
  ReshandleLookupList handles;
  int record = 0;
  // The handle list stores the pointer's value as a long and returns it unchanged.
  EXPECT_TRUE(handles.AddItem(reinterpret_cast<long>(&record)));
  EXPECT_EQ(handles.GetItem(0), reinterpret_cast<long>(&record));
}

}  // namespace
