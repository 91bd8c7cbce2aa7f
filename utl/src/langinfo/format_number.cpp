// mbformatnumber: a plain number text regrouped by the C library's locale.
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/utl/langinfo.h"

namespace {

// The digits of a number text. Any number of digits is kept.
struct ParsedNumber {
  std::string integer_digits;
  std::string fraction_digits;
  bool has_fraction = false;
  bool negative = false;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `text` with `group` as the group character and `decimal` as the
// decimal character. False when it is not a number.
bool ParseNumberText(const std::string &text, char group, char decimal, ParsedNumber &out) {
  if (text.empty()) return true;
  size_t start = 0;
  while (start < text.size() && !IsDigit(text[start]) && text[start] != decimal) ++start;
  if (start == text.size()) return false;
  size_t stop = start;
  while (stop < text.size() && (IsDigit(text[stop]) || text[stop] == group || text[stop] == decimal)) ++stop;
  const std::string prefix = text.substr(0, start);
  const std::string number = text.substr(start, stop - start);
  const std::string suffix = text.substr(stop);
  auto has = [](const std::string &s, char c) { return s.find(c) != std::string::npos; };
  out.negative = has(prefix, '-') || has(suffix, '-') || (has(prefix, '(') && has(suffix, ')'));
  if (number.size() == 1 && number[0] == decimal) return false;
  size_t point = number.find(decimal);
  std::string integer = number.substr(0, point);
  if (point != std::string::npos) {
    out.has_fraction = true;
    out.fraction_digits = number.substr(point + 1);
    for (char c : out.fraction_digits)
      if (!IsDigit(c)) return false;
  }
  for (char c : integer)
    if (c != group) out.integer_digits.push_back(c);
  return true;
}

// Whether a separator follows a digit that has `right` digits to its right,
// under the C grouping text: sizes from the right, the last one repeating,
// CHAR_MAX (or a negative size) ending the grouping.
bool GroupEndsAt(const char *grouping, size_t right) {
  if (!grouping || grouping[0] <= 0 || grouping[0] == CHAR_MAX || right == 0) return false;
  size_t boundary = 0;
  int size = 0;
  for (const char *g = grouping;; ) {
    if (*g != '\0') {
      if (*g < 0 || *g == CHAR_MAX) return false;
      size = *g++;
    }
    if (size <= 0) return false;
    boundary += (size_t)size;
    if (boundary == right) return true;
    if (boundary > right) return false;
  }
}

std::string FormatGroupedNumber(const ParsedNumber &n, const struct lconv &lc) {
  // Separators are written whole, also when they are multibyte characters.
  const std::string thousands = lc.thousands_sep ? lc.thousands_sep : "";
  const std::string point = (lc.decimal_point && *lc.decimal_point) ? lc.decimal_point : ".";
  std::string out;
  if (n.negative) out.push_back('-');
  const size_t count = n.integer_digits.size();
  for (size_t i = 0; i < count; ++i) {
    out.push_back(n.integer_digits[i]);
    if (GroupEndsAt(lc.grouping, count - 1 - i)) out += thousands;
  }
  if (count == 0) out.push_back('0');
  if (n.has_fraction && !n.fraction_digits.empty()) out += point + n.fraction_digits;
  return out;
}

}  // namespace

extern "C" char *mbformatnumber(const char *text) {
  if (!text) return nullptr;
  try {
    ParsedNumber number;
    if (!ParseNumberText(text, ',', '.', number)) return nullptr;
    std::string result = FormatGroupedNumber(number, *std::localeconv());
    char *out = static_cast<char *>(std::malloc(result.size() + 1));
    if (out) std::memcpy(out, result.c_str(), result.size() + 1);
    return out;
  } catch (...) {
    return nullptr;
  }
}
