// Number parsers (atoi, strtol, strtod and their kin) in both modes.
#include "format/number_parse.h"

#include <unicode/fmtable.h>
#include <unicode/parsepos.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "format/number_format.h"
#include "format/utf8_text.h"
#include "qx/utl/mbprintf.h"
#include "utf8mode.h"

namespace qxutl {

namespace {

const char *SkipSpace(const char *p) {
  while (std::isspace((unsigned char)*p)) ++p;
  return p;
}

size_t WordLength(const char *p) {
  size_t n = 0;
  while (p[n] && !std::isspace((unsigned char)p[n]) && p[n] != '\\') ++n;
  return n;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is above every accepted base, so the digit loop stops at any other byte.
  return 99;
}

// Parses the word at `p` with the default locale's number format. On success
// stores the value and the bytes consumed.
bool ParseWithIcu(const char *p, bool integer_only, icu::Formattable &value, size_t &consumed) {
  // A fresh format per call, because setParseIntegerOnly changes its state.
  std::unique_ptr<icu::DecimalFormat> nf = CreateNumberFormat();
  if (!nf) return false;
  nf->setParseIntegerOnly(integer_only);
  size_t length = WordLength(p);
  icu::UnicodeString text = FromUtf8(p, length);
  icu::ParsePosition pos(0);
  nf->parse(text, value, pos);
  // Index 0 means nothing was read; a set error index means the parse failed.
  if (pos.getIndex() == 0 || pos.getErrorIndex() >= 0) return false;
  // ICU reports the position in UTF-16 units of text; this maps it back to a byte count of p.
  consumed = Utf16OffsetToUtf8(p, length, pos.getIndex());
  return true;
}

}  // namespace

int64_t ParseInteger64(const char *text, const char **end, int base) {
  const char *p = SkipSpace(text);
  // Stays at the first non-space byte unless digits or an ICU parse are taken below.
  if (end) *end = p;
  // Bases 0 to 35 pass; others give 0.
  if (base < 0 || base >= 36) return 0;
  // With base 16 an optional 0x is skipped; if no hex digit follows, end still points at the 0.
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
  } else if (base == 0) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      // The leading 0 is not skipped, so it is read as an octal digit, and "0" alone gives 0 with
      // end after it.
      base = 8;
    } else {
      base = 10;
    }
  }
  // Only base 10 text that does not begin with an ASCII digit goes to ICU, for example "-12"; in
  // other bases a sign stops the digit loop at once and gives 0.
  if (base == 10 && !(*p >= '0' && *p <= '9')) {
    icu::Formattable value;
    size_t consumed = 0;
    if (!ParseWithIcu(p, true, value, consumed)) return 0;
    int64_t v = ToInt64(value);
    if (end) *end = p + consumed;
    return v;
  }
  uint64_t result = 0;
  const char *q = p;
  // Unsigned accumulation wraps modulo 2^64 without a range check; for example "7f" in base 16
  // gives 7 × 16 + 15 = 127.
  for (; DigitValue(*q) < base; ++q) result = result * (uint64_t)base + (uint64_t)DigitValue(*q);
  // End moves only when at least one digit was read.
  if (end && q != p) *end = q;
  return (int64_t)result;
}

double ParseDouble(const char *text, const char **end) {
  const char *p = SkipSpace(text);
  if (end) *end = p;
  icu::Formattable value;
  size_t consumed = 0;
  if (!ParseWithIcu(p, false, value, consumed)) return 0.0;
  if (end) *end = p + consumed;
  return ToDouble(value);
}

}  // namespace qxutl

namespace {

// errno is set only when the value is out of range; otherwise it is left as it was.
int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) {
    errno = ERANGE;
    return INT32_MAX;
  }
  if (v < INT32_MIN) {
    errno = ERANGE;
    return INT32_MIN;
  }
  return (int32_t)v;
}

// The C library's strtol with the 32-bit result of the kit's interface.
int32_t CStrtol32(const char *text, char **end, int base) {
  // Cleared so that the ERANGE test below reflects only this call.
  errno = 0;
  long long v = std::strtoll(text, end, base);
  // strtoll saturates at the long long bounds on overflow; those map to the 32-bit bounds here.
  if (errno == ERANGE) return v < 0 ? INT32_MIN : INT32_MAX;
  return Clamp32(v);
}

}  // namespace

extern "C" {

int32_t mbstrtol(const char *text, char **end, int base) {
  if (!qxutl::Utf8Mode()) return CStrtol32(text, end, base);
  const char *stop = text;
  int64_t v = qxutl::ParseInteger64(text, &stop, base);
  // When nothing is parsed, end is past the leading white space, not at text.
  if (end) *end = const_cast<char *>(stop);
  return Clamp32(v);
}

int32_t mbatoi(const char *text) { return mbstrtol(text, nullptr, 10); }

int32_t mbatol(const char *text) { return mbstrtol(text, nullptr, 10); }

uint32_t mbstrtoul(const char *text, char **end, int base) {
  if (!qxutl::Utf8Mode()) {
    // Take the magnitude and the sign apart, so that a value beyond 32 bits
    // is a range error in either direction and -n wraps as 32 bits.
    const char *p = text;
    while (std::isspace((unsigned char)*p)) ++p;
    bool negative = *p == '-';
    errno = 0;
    unsigned long long magnitude = std::strtoull(negative || *p == '+' ? p + 1 : p, end, base);
    // With no digits, end goes back to text, as the C functions do when nothing is converted.
    if (end && *end == (negative || *p == '+' ? p + 1 : p)) *end = const_cast<char *>(text);
    if (errno == ERANGE || magnitude > UINT32_MAX) {
      errno = ERANGE;
      return UINT32_MAX;
    }
    // A negated value wraps as 32 bits: "-1" gives 0 - 1 = 4294967295.
    return negative ? (uint32_t)(0u - (uint32_t)magnitude) : (uint32_t)magnitude;
  }
  const char *stop = text;
  int64_t v = qxutl::ParseInteger64(text, &stop, base);
  if (end) *end = const_cast<char *>(stop);
  // Only non-negative values above 32 bits are a range error; negatives keep their low 32 bits, so
  // -1 gives 4294967295.
  if (((uint64_t)v >> 32) > 0 && v >= 0) {
    errno = ERANGE;
    return UINT32_MAX;
  }
  return (uint32_t)(uint64_t)v;
}

double mbstrtod(const char *text, char **end) {
  if (!qxutl::Utf8Mode()) return std::strtod(text, end);
  const char *stop = text;
  double v = qxutl::ParseDouble(text, &stop);
  if (end) *end = const_cast<char *>(stop);
  return v;
}

double mbatof(const char *text) {
  if (!qxutl::Utf8Mode()) return std::atof(text);
  // Returns 0.0 when ICU reads nothing.
  return qxutl::ParseDouble(text, nullptr);
}

}  // extern "C"
