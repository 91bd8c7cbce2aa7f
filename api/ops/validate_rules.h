// The building blocks the argument checks share: refusals, text rules with
// their message numbers as data, and the list walkers.
#ifndef QX_API_OPS_VALIDATE_RULES_H
#define QX_API_OPS_VALIDATE_RULES_H

#include <cstddef>
#include <cstdint>

#include "ops/validate.h"

namespace qxcheck {

constexpr int32_t kMsgNoMemory = 154;
constexpr int32_t kMsgItemsMissing = 165;

// Appends an ERROR entry; returns AppendStatus's result.
int32_t Refuse(QXStatusList *status, int32_t number, const char *appended = nullptr);
// The same with `value` in decimal as the appended text.
int32_t RefuseNumber(QXStatusList *status, int32_t number, uint32_t value);

inline bool IsEmpty(const char *text) { return text == nullptr || text[0] == '\0'; }

// A text argument: an owned pointer (size 0) or a fixed field of `size`
// bytes of a record, which is measured only up to its size.
struct Text {
  const char *text;
  size_t size;
};
inline Text Ptr(const char *text) { return Text{text, 0}; }
template <size_t N>
Text Fixed(const char (&field)[N]) {
  return Text{field, N};
}

// The length of a text in server characters (or in bytes). A fixed field
// without its terminating zero measures UINT32_MAX: too long for any limit.
uint32_t Length(Text text, bool bytes = false);

// A limit on one text: an empty (or null) text gets `emptyNumber` (0: an
// empty text passes); one longer than `maximum` gets `longNumber`.
struct TextRule {
  int32_t emptyNumber;
  uint32_t maximum;
  int32_t longNumber;
  bool bytes;  // measured in bytes rather than server characters
};

// Names of objects (at most 254) and servers (at most 64).
constexpr TextRule kNameRule{102, 254, 103, false};
constexpr TextRule kServerRule{102, 64, 103, false};
// The same limits on a text that may be empty.
constexpr TextRule kOptionalNameRule{0, 254, 103, false};
constexpr TextRule kOptionalServerRule{0, 64, 103, false};

int32_t ApplyRule(Text text, const TextRule &rule, QXStatusList *status, const char *appended = nullptr);

// A name or server name held in a fixed field of a record.
inline int32_t NameField(const QXName &name, bool optional, QXStatusList *status) {
  return ApplyRule(Fixed(name), optional ? kOptionalNameRule : kNameRule, status);
}
inline int32_t ServerField(const QXServerName &server, bool optional, QXStatusList *status) {
  return ApplyRule(Fixed(server), optional ? kOptionalServerRule : kServerRule, status);
}

// An empty text in place of a null one (154 when no memory is left).
int32_t EmptyForNull(char **text, QXStatusList *status);

// The rule of every list: a count without items.
template <class List>
bool ItemsMissing(const List *list) {
  return list != nullptr && list->count > 0 && list->items == nullptr;
}
template <class List>
bool NoItems(const List *list) {
  return list == nullptr || list->count == 0;
}

// Walks the items until the first that `check` refuses; its result.
template <class Item, class Check>
int32_t FirstRefusal(uint32_t count, Item *items, Check check) {
  for (uint32_t i = 0; i < count; ++i) {
    int32_t result = check(items[i]);
    if (result != 0) return result;
  }
  return 0;
}

// Walks every item; the result of the last refusal.
template <class Item, class Check>
int32_t LastRefusal(uint32_t count, Item *items, Check check) {
  int32_t last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t result = check(items[i]);
    if (result != 0) last = result;
  }
  return last;
}

// The list frame most checks share: a missing list gets `missingNumber`
// unless it is optional (0: a missing list always passes), a count without
// items 165; then the items until the first refusal, which is followed by
// `afterNumber` when one is given.
template <class List, class Check>
int32_t WalkList(List *list, int32_t missingNumber, bool optional, int32_t afterNumber, QXStatusList *status,
                 Check check) {
  if (NoItems(list)) return (optional || missingNumber == 0) ? 0 : Refuse(status, missingNumber);
  if (list->items == nullptr) return Refuse(status, kMsgItemsMissing);
  int32_t result = FirstRefusal(list->count, list->items, check);
  if (result != 0 && afterNumber != 0) return Refuse(status, afterNumber);
  return result;
}

// True when `value` is one of the `count` codes.
bool OneOf(uint32_t value, const uint32_t *codes, size_t count);
template <size_t N>
bool OneOf(uint32_t value, const uint32_t (&codes)[N]) {
  return OneOf(value, codes, N);
}
inline bool InRange(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

}  // namespace qxcheck

#endif
