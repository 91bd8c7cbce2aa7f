// Status lists: appending entries in message-type order and merging lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "records/record_heap.h"
#include "status_text.h"

namespace {

// Returns a fresh heapAlloc copy cut to kStatusTextMax bytes at a character boundary. It is null
// only when the allocation fails, so an empty text still gives a one-byte string.
char *DupCut(const std::string &text) {
  size_t n = qxapi::CutLength(text.c_str(), qxapi::kStatusTextMax);
  char *out = static_cast<char *>(qx::rec::heapAlloc(n + 1));
  if (out) {
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  }
  return out;
}

bool HasEntries(const QXStatusList *list) { return list->numItems != 0 && list->statusList != nullptr; }

// The class of an entry in a merge: 0 errors, 1 warnings, 2 the rest.
int MergeClass(uint32_t type) { return type >= QX_MSG_ERROR ? 0 : type == QX_MSG_WARNING ? 1 : 2; }

// Gives `to` the array and empties `from`, so the array keeps a single owner; `to`'s old contents
// are overwritten, not freed.
void MoveInto(QXStatusList *from, QXStatusList *to) {
  if (from == to) return;
  *to = *from;
  from->numItems = 0;
  from->statusList = nullptr;
}

}  // namespace

extern "C" {

// Inserts one entry in falling message-type order and returns the list's highest type, or
// QX_RETURN_FATAL when growing the array or copying a text fails.
uint32_t AppendStatus(QXStatusList *list, uint32_t type, int32_t number, const char *appended) {
  if (!list) return QX_RETURN_BAD_STATUS;
  // An empty list's pointer is stale: dropped, not freed.
  if (list->numItems == 0) list->statusList = nullptr;
  // Counts of 0x10000000 and more are refused there.
  if (!qx::rec::growArray(reinterpret_cast<void **>(&list->statusList), sizeof(QXStatusStruct), list->numItems + 1))
    return QX_RETURN_FATAL;
  QXStatusStruct *grown = list->statusList;
  uint32_t at = 0;
  while (at < list->numItems && grown[at].messageType > type) ++at;
  std::memmove(&grown[at + 1], &grown[at], (list->numItems - at) * sizeof(QXStatusStruct));
  ++list->numItems;

  char catalog[256] = "";
  // Numbers outside these ranges, and 8914, leave catalog empty.
  bool has_text = (number >= 1 && number <= 9999 && number != 8914) || (number >= 120000 && number <= 120999);
  if (has_text) GetErrorMessageText(number, catalog);
  QXStatusStruct &entry = grown[at];
  entry.messageType = type;
  entry.messageNum = number;
  entry.messageText = DupCut(catalog);
  entry.appendedText = nullptr;
  bool failed = entry.messageText == nullptr;
  const bool with_appended = appended && *appended;
  // A catalog text "A" and an appended "B" give "A : B"; either one alone is used as it is; when
  // both are empty, appendedText stays null.
  std::string full;
  if (with_appended && *catalog)
    full = std::string(catalog) + " : " + appended;
  else if (with_appended)
    full = appended;
  else
    full = catalog;
  if (!full.empty()) {
    entry.appendedText = DupCut(full);
    failed = failed || entry.appendedText == nullptr;
  }
  // A failed copy still leaves the entry counted in the list.
  return failed ? QX_RETURN_FATAL : grown[0].messageType;
}

// Sends the value's decimal digits as the appended text, so 42 with catalog text T gives "T : 42".
uint32_t AppendStatusNumber(QXStatusList *list, uint32_t type, int32_t number, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  return AppendStatus(list, type, number, text);
}

// Moves the entries of both lists into result and empties first and second; any null argument
// changes nothing.
QXStatusList *MergeStatusLists(QXStatusList *first, QXStatusList *second, QXStatusList *result) {
  if (!first || !second || !result) return result;
  if (HasEntries(first) && HasEntries(second)) {
    size_t total = static_cast<size_t>(first->numItems) + second->numItems;
    auto *merged = static_cast<QXStatusStruct *>(qx::rec::heapAlloc(total * sizeof(QXStatusStruct)));
    if (!merged) {
      // Keep the more serious list (the second on a tie) and say that the
      // other one was lost.
      QXStatusList *keep = first->statusList[0].messageType > second->statusList[0].messageType ? first : second;
      QXStatusList *drop = keep == first ? second : first;
      FreeQXStatusList(drop, 0);
      MoveInto(keep, result);
      AppendStatus(result, QX_MSG_ERROR, 154, nullptr);
      return result;
    }
    size_t n = 0;
    // Errors come first, then warnings, then the rest, and within each class second's entries
    // precede first's. Example: first [E1,W1] and second [W2,N2] give [E1,W2,W1,N2].
    for (int cls = 0; cls < 3; ++cls)
      for (const QXStatusList *src : {second, first})
        for (uint32_t i = 0; i < src->numItems; ++i)
          if (MergeClass(src->statusList[i].messageType) == cls) merged[n++] = src->statusList[i];
    // The entries were copied bitwise, so merged now owns their texts and only the old arrays are
    // freed.
    qx::rec::heapFree(first->statusList);
    qx::rec::heapFree(second->statusList);
    first->numItems = second->numItems = 0;
    first->statusList = second->statusList = nullptr;
    result->numItems = static_cast<uint32_t>(total);
    result->statusList = merged;
    return result;
  }
  if (HasEntries(first)) {
    MoveInto(first, result);
  } else if (HasEntries(second)) {
    MoveInto(second, result);
  } else if (result != second) {
    result->numItems = 0;
    result->statusList = nullptr;
  }
  return result;
}

}  // extern "C"
