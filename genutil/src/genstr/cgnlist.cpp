// CGNList and its owning lists.
#include "qx/cmn/cgnlist.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "mbutil/mbcore.h"

// ---- CGNList ----

CGNList::CGNList() : CGNList(10, 10) {}

CGNList::CGNList(unsigned int initial, unsigned int growBy)
    : m_items(nullptr), m_count(0), m_capacity(0), m_growBy(growBy == 0 ? 10 : growBy) {
  if (initial != 0) {
    // The first array is rounded up to whole steps: 15 with step 10 gives 20 slots; 0 allocates
    // nothing.
    unsigned int slots = (initial + m_growBy - 1) / m_growBy * m_growBy;
    m_items = new long[slots];
    m_capacity = slots;
  }
}

CGNList::CGNList(const CGNList &other) : m_items(nullptr), m_count(0), m_capacity(0), m_growBy(other.m_growBy) {
  CopyFrom(other);
}

CGNList &CGNList::operator=(const CGNList &other) {
  if (this == &other) return *this;
  Free();
  m_growBy = other.m_growBy;
  CopyFrom(other);
  return *this;
}

// Expects an empty list, as after Free or in a constructor; capacity is copied but only the used
// slots are filled.
void CGNList::CopyFrom(const CGNList &other) {
  if (other.m_capacity != 0) {
    m_items = new long[other.m_capacity];
    m_capacity = other.m_capacity;
    std::memcpy(m_items, other.m_items, sizeof(long) * static_cast<size_t>(other.m_count));
    m_count = other.m_count;
  }
}

CGNList::~CGNList() { delete[] m_items; }

void CGNList::Free() {
  delete[] m_items;
  m_items = nullptr;
  m_count = 0;
  m_capacity = 0;
}

unsigned char CGNList::SwapItems(int i, int j) {
  if (i < 0 || j < 0 || i >= m_count || j >= m_count) return 0;
  std::swap(m_items[i], m_items[j]);
  return 1;
}

// An empty list gives null even when an array is allocated.
long *CGNList::GetItemListPtr() const { return m_count == 0 ? nullptr : m_items; }

int CGNList::GetCount() const { return m_count; }

long CGNList::GetItem(int i) const {
  // An index out of range gives 0, which cannot be told from a stored 0.
  if (m_items == nullptr || i < 0 || i >= m_count) return 0;
  return m_items[i];
}

unsigned char CGNList::AllocateItemList(unsigned int n) {
  if (n <= m_capacity) return 1;
  // The new size is rounded past n to whole steps: 11 or 10 with step 10 gives 20. On allocation
  // failure the list is left as it was.
  unsigned int slots = (n + m_growBy) / m_growBy * m_growBy;
  long *items = new (std::nothrow) long[slots];
  if (items == nullptr) return 0;
  if (m_count > 0) std::memcpy(items, m_items, sizeof(long) * static_cast<size_t>(m_count));
  delete[] m_items;
  m_items = items;
  m_capacity = slots;
  return 1;
}

unsigned char CGNList::AddItem(long item) { return InsertItem(m_count, item); }

unsigned char CGNList::InsertItem(int i, long item) {
  if (i < 0 || i > m_count) return 0;
  if (!AllocateItemList(static_cast<unsigned int>(m_count) + 1)) return 0;
  // The tail moves up one slot; memmove is used because the ranges overlap.
  std::memmove(m_items + i + 1, m_items + i, sizeof(long) * static_cast<size_t>(m_count - i));
  m_items[i] = item;
  ++m_count;
  return 1;
}

unsigned char CGNList::SetItem(int i, long item) {
  if (i < 0 || i >= m_count) return 0;
  m_items[i] = item;
  return 1;
}

void CGNList::DeleteItem(int i) {
  if (i < 0 || i >= m_count) return;
  // The tail moves down one slot to close the gap; capacity is kept.
  std::memmove(m_items + i, m_items + i + 1, sizeof(long) * static_cast<size_t>(m_count - i - 1));
  --m_count;
}

// ---- owning lists ----

namespace {

template <typename T>
T *ItemAt(const CGNList &list, int i) {
  // Owning lists keep each item as a pointer stored in a long slot; an index out of range yields a
  // null pointer.
  return reinterpret_cast<T *>(list.GetItem(i));
}

// Adds an owned item at position i; deletes it when the list refuses it.
template <typename T>
unsigned char InsertOwned(CGNList &list, int i, T *item) {
  // The base call is named in full because the derived lists declare their own InsertItem, which
  // hides the slot version.
  if (list.CGNList::InsertItem(i, reinterpret_cast<long>(item))) return 1;
  delete item;
  return 0;
}

// Deletes the owned item at i and removes its slot.
template <typename T>
void DeleteOwned(CGNList &list, int i) {
  if (i < 0 || i >= list.GetCount()) return;
  delete ItemAt<T>(list, i);
  list.CGNList::DeleteItem(i);
}

template <typename T>
void DeleteAll(CGNList &list) {
  // Only the objects are deleted; the count and the array stay, so callers reset the count or free
  // the array afterwards.
  for (int i = 0; i < list.GetCount(); ++i) delete ItemAt<T>(list, i);
}

}  // namespace

CGNStringList::CGNStringList() : CGNList(10, 10) {}
CGNStringList::CGNStringList(unsigned int initial, unsigned int growBy) : CGNList(initial, growBy) {}

// Each string is copied anew, so the two lists share no items.
CGNStringList::CGNStringList(const CGNStringList &other) : CGNList(0, other.m_growBy) { *this += other; }

CGNStringList &CGNStringList::operator=(const CGNStringList &other) {
  if (this == &other) return *this;
  Free();
  return *this += other;
}

CGNStringList &CGNStringList::operator+=(const CGNStringList &other) {
  // Appending a list to itself leaves it unchanged rather than doubling it.
  if (this == &other) return *this;
  for (int i = 0; i < other.GetCount(); ++i) AddItem(*other.GetItem(i));
  return *this;
}

CGNStringList::~CGNStringList() { DeleteAll<CGNString>(*this); }

void CGNStringList::Free() {
  DeleteAll<CGNString>(*this);
  CGNList::Free();
}

unsigned char CGNStringList::AddItem(const CGNString &text) { return InsertItem(m_count, text); }
unsigned char CGNStringList::AddItem(const char *text) { return InsertOwned(*this, m_count, new CGNString(text)); }
unsigned char CGNStringList::InsertItem(int i, const CGNString &text) { return InsertOwned(*this, i, new CGNString(text)); }
CGNString *CGNStringList::GetItem(int i) { return ItemAt<CGNString>(*this, i); }
const CGNString *CGNStringList::GetItem(int i) const { return ItemAt<CGNString>(*this, i); }

void CGNStringList::DeleteItem(int i) { DeleteOwned<CGNString>(*this, i); }

void CGNStringList::FreeListItems() {
  while (m_count > 0) DeleteItem(0);
}

unsigned char CGNStringList::AddUnique(const CGNString &text) {
  // A duplicate under == is refused with 0.
  for (int i = 0; i < m_count; ++i)
    if (*GetItem(i) == text) return 0;
  return AddItem(text);
}

unsigned char CGNStringList::InsertUnique(int i, const CGNString &text) {
  CGNString copy(text);  // the text may be one of this list's items
  // An equal item already in the list is removed first, so the text moves rather than repeats: [a,
  // b, c] with InsertUnique(1, "c") gives [a, c, b].
  for (int k = 0; k < m_count; ++k) {
    if (*GetItem(k) == copy) {
      DeleteItem(k);
      break;
    }
  }
  return InsertItem(i, copy);
}

// Items are appended to those already present; "a,,b," adds "a", "" and "b", since empty pieces
// between delimiters are kept but a trailing empty piece is not. The result is the whole count.
int CGNStringList::ParseFrom(const CGNString &text, char delimiter) {
  std::string piece;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p == delimiter) {
      AddItem(piece.c_str());
      piece.clear();
    } else {
      piece += *p;
    }
  }
  if (!piece.empty()) AddItem(piece.c_str());
  return GetCount();
}

void CGNStringList::Sort() {
  if (m_count < 2) return;
  // Only the pointer slots are reordered, by strcoll under the current C locale; the strings
  // themselves stay where they are.
  std::qsort(m_items, static_cast<size_t>(m_count), sizeof(long), [](const void *a, const void *b) {
    const auto *x = *static_cast<CGNString *const *>(a);
    const auto *y = *static_cast<CGNString *const *>(b);
    return std::strcoll(*x, *y);
  });
}

CGNStringListList::CGNStringListList() : CGNList(10, 10) {}

// The copy uses a growth step of 10, not the source list's.
CGNStringListList::CGNStringListList(const CGNStringListList &other) : CGNList(0, 10) {
  for (int i = 0; i < other.GetCount(); ++i) AddItem(*other.GetItem(i));
}

CGNStringListList &CGNStringListList::operator=(const CGNStringListList &other) {
  if (this == &other) return *this;
  Free();
  for (int i = 0; i < other.GetCount(); ++i) AddItem(*other.GetItem(i));
  return *this;
}

CGNStringListList::~CGNStringListList() { DeleteAll<CGNStringList>(*this); }

void CGNStringListList::Free() {
  FreeListItems();
  CGNList::Free();
}

unsigned char CGNStringListList::AddItem(const CGNStringList &list) { return InsertItem(m_count, list); }

unsigned char CGNStringListList::InsertItem(int i, const CGNStringList &list) {
  // The list is copied, so the caller keeps its own list.
  return InsertOwned(*this, i, new CGNStringList(list));
}

CGNStringList *CGNStringListList::GetItem(int i) { return ItemAt<CGNStringList>(*this, i); }
const CGNStringList *CGNStringListList::GetItem(int i) const { return ItemAt<CGNStringList>(*this, i); }

void CGNStringListList::DeleteItem(int i) { DeleteOwned<CGNStringList>(*this, i); }

// The slots stay for Free; they no longer point at anything.
void CGNStringListList::FreeListItems() {
  DeleteAll<CGNStringList>(*this);
  m_count = 0;
}

CGNCleanupList::CGNCleanupList() : CGNList(10, 10) {}
CGNCleanupList::~CGNCleanupList() { DeleteAll<CGNCleanupItem>(*this); }

void CGNCleanupList::Free() {
  FreeListItems();
  CGNList::Free();
}

unsigned char CGNCleanupList::AddItem(void (*fn)(void *), void *arg) {
  return InsertOwned(*this, m_count, new CGNCleanupItem{fn, arg});
}

// The list takes ownership: the item is deleted when the list refuses it or is freed, so it must
// come from new.
unsigned char CGNCleanupList::AddItem(const CGNCleanupItem *item) {
  return InsertOwned(*this, m_count, const_cast<CGNCleanupItem *>(item));
}

CGNCleanupItem *CGNCleanupList::GetItem(int i) { return ItemAt<CGNCleanupItem>(*this, i); }
const CGNCleanupItem *CGNCleanupList::GetItem(int i) const { return ItemAt<CGNCleanupItem>(*this, i); }

// Items run in the order they were added, and those without a function are skipped; nothing is
// removed, so a second call runs them again.
void CGNCleanupList::Execute() const {
  for (int i = 0; i < m_count; ++i) {
    const CGNCleanupItem *item = GetItem(i);
    if (item != nullptr && item->fn != nullptr) item->fn(item->arg);
  }
}

void CGNCleanupList::FreeListItems() {
  DeleteAll<CGNCleanupItem>(*this);
  m_count = 0;
}

ReshandleLookupList::ReshandleLookupList() : CGNList(10, 10) {}
ReshandleLookupList::~ReshandleLookupList() = default;
long ReshandleLookupList::GetItem(int i) const { return CGNList::GetItem(i); }
unsigned char ReshandleLookupList::AddItem(long item) { return CGNList::AddItem(item); }

// ---- CGNString::Split ----

void CGNString::Split(CGNStringList &list, const char *delimiter) const {
  // The list is cleared first; with no delimiter the whole text becomes one item, or none when the
  // text is empty.
  list.Free();
  if (delimiter == nullptr || *delimiter == '\0') {
    if (GetLength() > 0) list.AddItem(*this);
    return;
  }
  std::string text(static_cast<const char *>(*this), GetLength());
  size_t length = std::strlen(delimiter);
  const char *p = text.c_str();
  // ":a" split on ":" gives "" and "a", but "a:" gives only "a", since the loop ends when the text
  // runs out.
  while (*p != '\0') {
    const char *at = qxcmn::FindOnBoundary(p, delimiter);
    if (at == nullptr) {
      list.AddItem(p);
      break;
    }
    list.AddItem(std::string(p, static_cast<size_t>(at - p)).c_str());
    p = at + length;
  }
}

void CGNString::Split(CGNStringList &list, unsigned char delimiter) const {
  // A zero byte makes an empty delimiter, so the whole text becomes one item.
  char text[2] = {static_cast<char>(delimiter), '\0'};
  Split(list, text);
}
