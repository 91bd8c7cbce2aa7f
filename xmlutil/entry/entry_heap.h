// Records that the entry readers fill live on the API heap, so that the
// caller's free routines release them. A failed allocation throws
// std::bad_alloc, which the exports report as 300.
#ifndef QX_XMLUTIL_ENTRY_ENTRY_HEAP_H
#define QX_XMLUTIL_ENTRY_ENTRY_HEAP_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "qx/qxfree.h"

namespace qx::xml {

template <class T>
T *NewItems(size_t count) {
  if (!count) return nullptr;
  auto *items = static_cast<T *>(QXHeapCalloc(count, sizeof(T)));
  if (!items) throw std::bad_alloc();
  return items;
}

// Gives the list `count` zeroed items.
template <class List>
void SetItems(List *list, size_t count) {
  list->items = NewItems<typename std::remove_pointer<decltype(list->items)>::type>(count);
  list->count = static_cast<uint32_t>(count);
}

inline char *HeapCopy(const std::string &text) {
  char *copy = static_cast<char *>(QXHeapAlloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace qx::xml

#endif
