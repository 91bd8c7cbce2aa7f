// Currency lists as backslash-separated text: the count, then code and
// precision of every item, each field followed by a backslash.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/utl/mbstring.h"
#include "qx/utl/xmlencoding.h"

namespace {

constexpr char kSeparator = '\\';
// Room the count needs at the offset before anything is written.
constexpr int kCountRoom = 5;
constexpr int kCodeBytes = QX_MAX_CURRENCY_CODE_SIZE - 1;

// Decimal prefix of text as an int, clamped to the int range (atoi without
// its undefined overflow).
int ParseInt(const char *text) {
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Appends one formatted piece at *pos; false when it does not fit before the
// terminator.
bool Put(char *buffer, int size, int *pos, const std::string &piece) {
  if (piece.size() >= static_cast<size_t>(size - *pos)) return false;
  std::memcpy(buffer + *pos, piece.data(), piece.size());
  *pos += static_cast<int>(piece.size());
  return true;
}

std::string Item(const QXCurrencyDetailStruct &item) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%.*s%c%d%c", QX_MAX_CURRENCY_CODE_SIZE, item.currencyCode,
                        kSeparator, item.precision, kSeparator);
  return std::string(text, static_cast<size_t>(n));
}

}  // namespace

extern "C" {

int currencylisttostring(const QXCurrencyDetailList *list, int *offset, int size, char *buffer) {
  if (!buffer || size <= 0) return QX_CURRENCY_NO_ROOM;
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (!list) return 0;
  if (!offset || *offset < 0 || *offset >= size - kCountRoom) return QX_CURRENCY_NO_ROOM;
  if (list->count > 0 && !list->items) return QX_CURRENCY_NO_ROOM;

  int pos = *offset;
  bool fits = Put(buffer, size, &pos, std::to_string(list->count) + kSeparator);
  for (uint32_t i = 0; fits && i < list->count; ++i) fits = Put(buffer, size, &pos, Item(list->items[i]));
  if (!fits) {
    std::memset(buffer, 0, static_cast<size_t>(size));
    return QX_CURRENCY_NO_ROOM;
  }
  *offset = pos;
  return 0;
}

int stringtocurrencylist(const char *text, QXCurrencyDetailList *list) {
  if (list) {
    list->count = 0;
    list->items = nullptr;
  }
  if (!list || !text) return QX_CURRENCY_NOT_A_LIST;
  const char *p = mbstrchr(text, kSeparator);
  if (!p) return QX_CURRENCY_NOT_A_LIST;
  int wanted = ParseInt(text);
  if (wanted <= 0) return 0;

  // Every item needs at least the backslash after its code: never allocate
  // for more items than the text can hold.
  ++p;
  size_t present = 0;
  for (const char *q = p; (q = mbstrchr(q, kSeparator)) != nullptr; ++q) ++present;
  size_t count = static_cast<size_t>(wanted) < present ? static_cast<size_t>(wanted) : present;
  if (count == 0) return 0;
  auto *items = static_cast<QXCurrencyDetailStruct *>(std::calloc(count, sizeof(QXCurrencyDetailStruct)));
  if (!items) return QX_CURRENCY_NO_MEMORY;
  list->items = items;

  for (size_t i = 0; i < count; ++i) {
    const char *code_end = mbstrchr(p, kSeparator);
    if (!code_end) break;
    const char *precision = code_end + 1;
    const char *precision_end = mbstrchr(precision, kSeparator);
    if (!precision_end && !*precision) break;  // the text ends before the precision
    std::string code(p, static_cast<size_t>(code_end - p));
    mbstrncpy(items[i].currencyCode, code.c_str(), kCodeBytes);
    items[i].precision = ParseInt(precision);
    ++list->count;
    if (!precision_end) break;
    p = precision_end + 1;
  }
  if (list->count == 0) {
    std::free(items);
    list->items = nullptr;
  }
  return 0;
}

}  // extern "C"
