/*
 * Converts name and text lists between the wire's counted texts and the API's fixed-size name
 * arrays and string lists. Each converter empties its target first and takes over its source list,
 * which is released and left as {0, null} on every path. The target is set only after every item
 * has converted. The workflow-connect routines reuse one list header in place for both forms. The
 * struct-item request builds its wire list from a copy, so the caller's names stay as they are.
 */
#include "compat/name_lists.h"

#include <cstdlib>
#include <cstring>

#include "records/record_heap.h"
#include "qx/qxfree.h"

namespace {

// One byte of QXName is kept for the NUL.
constexpr size_t kLongestName = sizeof(QXName) - 1;

// With null items only the header is reset, since std::free(nullptr) does nothing.
void FreeWireTexts(QXCountedTextList *wire) {
  if (wire->items != nullptr)
    for (uint32_t i = 0; i < wire->count; ++i) std::free(wire->items[i].text);
  std::free(wire->items);
  *wire = QXCountedTextList{};
}

}  // namespace

int32_t WireNamesToNameList(QXCountedTextList *wire, QXNameList *names) {
  *names = QXNameList{};
  if (wire == nullptr) return 0;
  // An empty list, or a list with no item array, is still consumed: its texts are freed and the
  // target stays empty with 0.
  if (wire->count == 0 || wire->items == nullptr) {
    FreeWireTexts(wire);
    return 0;
  }
  auto *items = static_cast<QXName *>(qx::rec::heapCalloc(wire->count, sizeof(QXName)));
  int32_t result = items == nullptr ? kMsgListNoMemory : 0;
  // The loop stops at the first failure, but the wire list is still released whole afterwards.
  for (uint32_t i = 0; result == 0 && i < wire->count; ++i) {
    // The count may or may not include the text's NUL: the name is the
    // text up to its NUL.
    const QXCountedText &text = wire->items[i];
    // Bounded by the stated length, so a missing NUL is never read past. For example, {4, "abc\0"}
    // and {3, "abc"} both give 3. A null text leaves the calloc'd name empty.
    size_t length = text.text != nullptr ? strnlen(text.text, text.length) : 0;
    // A 255-byte text gives 103, and the whole result is dropped.
    if (length > kLongestName) {
      result = kMsgNameTooLong;
    } else if (length > 0) {
      std::memcpy(items[i], text.text, length);
      items[i][length] = '\0';
    }
  }
  // The count is saved because FreeWireTexts resets the wire header.
  uint32_t count = wire->count;
  FreeWireTexts(wire);
  if (result != 0) {
    qx::rec::heapFree(items);
    return result;
  }
  *names = QXNameList{count, items};
  return 0;
}

int32_t NameListToWireNames(QXNameList *names, QXCountedTextList *wire) {
  *wire = QXCountedTextList{};
  if (names == nullptr) return 0;
  // The name list is consumed even when empty, as in the other direction.
  if (names->count == 0 || names->items == nullptr) {
    qx::rec::heapFree(names->items);
    *names = QXNameList{};
    return 0;
  }
  auto *items =
      static_cast<QXCountedText *>(qx::rec::heapCalloc(names->count, sizeof(QXCountedText)));
  int32_t result = items == nullptr ? kMsgListNoMemory : 0;
  for (uint32_t i = 0; result == 0 && i < names->count; ++i) {
    // Longer names are cut at 254 bytes. "abc" becomes {4, "abc\0"}.
    size_t length = strnlen(names->items[i], kLongestName);
    auto *text = static_cast<char *>(qx::rec::heapAlloc(length + 1));
    if (text == nullptr) {
      result = kMsgListNoMemory;
      // Later items keep their calloc'd {0, null}, which FreeWireTexts passes over.
      break;
    }
    std::memcpy(text, names->items[i], length);
    text[length] = '\0';
    items[i] = QXCountedText{static_cast<uint32_t>(length + 1), text};
  }
  QXCountedTextList built{names->count, items};
  // The source array is released on success and failure alike.
  qx::rec::heapFree(names->items);
  *names = QXNameList{};
  if (result != 0) {
    if (items != nullptr) FreeWireTexts(&built);
    return result;
  }
  *wire = built;
  return 0;
}

int32_t WireTextsToTextList(QXCountedTextList *wire, QXTextStringList *texts) {
  *texts = QXTextStringList{};
  if (wire == nullptr) return 0;
  if (wire->count == 0 || wire->items == nullptr) {
    FreeWireTexts(wire);
    return 0;
  }
  auto *items = static_cast<char **>(qx::rec::heapCalloc(wire->count, sizeof(char *)));
  if (items == nullptr) {
    FreeWireTexts(wire);
    return kMsgListNoMemory;
  }
  // The text pointers move over without copying. Only the wire's array is freed, so the texts now
  // belong to the string list.
  for (uint32_t i = 0; i < wire->count; ++i) items[i] = wire->items[i].text;
  *texts = QXTextStringList{wire->count, items};
  std::free(wire->items);
  *wire = QXCountedTextList{};
  return 0;
}

void FreeWireStructItems(WireStructItemList *items) {
  // xdr_free, with the v8 item routine, releases the nested counted texts of every item before the
  // header is reset.
  qxrpc_xdr_free(nullptr, AsProc<WireStructItemList>(xdr_QXStructItemList_v8), items);
  *items = WireStructItemList{};
}

// The caller's items as wire items: each selected-element name list becomes
// a list of counted texts. 0, or 154 with `wire` left empty.
int32_t ConvertStructItemsRequest(const QXStructItemList *items, WireStructItemList *wire) {
  *wire = WireStructItemList{};
  if (items == nullptr || items->count == 0 || items->items == nullptr) return 0;
  // The wire list is set before the loop, so FreeWireStructItems on a failure releases the items
  // built so far. Items not yet reached are still zero from calloc.
  auto *out = static_cast<WireStructItem *>(std::calloc(items->count, sizeof(WireStructItem)));
  if (out == nullptr) return kMsgListNoMemory;
  *wire = WireStructItemList{items->count, out};
  for (uint32_t i = 0; i < items->count; ++i) {
    const QXStructItemStruct &item = items->items[i];
    out[i].itemType = item.itemType;
    std::memcpy(out[i].itemName, item.itemName, sizeof item.itemName);
    // The last byte is forced to NUL in case the caller's name fills the array.
    out[i].itemName[sizeof out[i].itemName - 1] = '\0';
    const QXNameList &names = item.selectedElements;
    if (names.count == 0 || names.items == nullptr) continue;
    // NameListToWireNames takes over its list: it gets a copy.
    QXNameList copy{names.count, static_cast<QXName *>(QXHeapAlloc(names.count * sizeof(QXName)))};
    if (copy.items == nullptr) {
      FreeWireStructItems(wire);
      return kMsgListNoMemory;
    }
    std::memcpy(copy.items, names.items, names.count * sizeof(QXName));
    // NameListToWireNames has already consumed the copy, even on failure, so it is not freed here.
    int32_t code = NameListToWireNames(&copy, &out[i].selectedElements);
    if (code != 0) {
      FreeWireStructItems(wire);
      return code;
    }
  }
  return 0;
}

// The list header {count, items} is shared by both forms: the converted
// list takes the header's place.
int32_t ConvertWorkflowConnectRequest(QXWorkflowConnectStruct *connect) {
  if (connect == nullptr || connect->u.formList == nullptr) return 0;
  static_assert(sizeof(QXCountedTextList) == sizeof(QXNameList), "one list header");
  QXCountedTextList wire{};
  int32_t code = NameListToWireNames(connect->u.formList, &wire);
  // The header is copied back even after a failure; the wire is then {}, so the list ends up
  // empty.
  std::memcpy(static_cast<void *>(connect->u.formList), &wire, sizeof wire);
  return code;
}

int32_t ConvertWorkflowConnectReply(QXWorkflowConnectStruct *connect) {
  if (connect == nullptr || connect->u.formList == nullptr) return 0;
  QXCountedTextList wire{};
  // A local copy is needed: WireNamesToNameList clears its target first, and the target is this
  // same header.
  std::memcpy(&wire, static_cast<void *>(connect->u.formList), sizeof wire);
  return WireNamesToNameList(&wire, connect->u.formList);
}

int32_t ConvertWorkflowConnectReplyList(QXWorkflowConnectList *list) {
  if (list == nullptr || list->items == nullptr) return 0;
  // Every item is converted, so that the whole list is freed as names.
  int32_t first = 0;
  for (uint32_t i = 0; i < list->count; ++i) {
    int32_t code = ConvertWorkflowConnectReply(&list->items[i]);
    // Only the first non-zero code is kept. Later items are still converted.
    if (first == 0) first = code;
  }
  return first;
}
