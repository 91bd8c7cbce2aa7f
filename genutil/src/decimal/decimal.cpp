// Decimal numbers as text: one digit record, one parser and one writer;
// every conversion is a parse with one pair of separators and a write with
// another. The separators are texts: in a UTF-8 process the locale's may
// be characters of several bytes (U+2019 for some locales), recognised
// and written whole; the one-byte interfaces pass one-byte texts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qx/cmn/cgndecimal.h"

namespace {

// The most digits the parser stores in either the integer or the fraction part of a record.
constexpr size_t kMaxDigits = 255;

using Separator = std::string;

Separator Text(const CGNString &s) { return static_cast<const char *>(s); }
// A zero byte gives an empty separator, which At never matches.
Separator Text(char c) { return c != '\0' ? Separator(1, c) : Separator(); }

// The one-byte form of a separator for the interfaces that take a char: the
// separator itself when it is one byte long; a separator of several bytes
// has none (0).
char OneByte(const CGNString &s) {
  const char *p = static_cast<const char *>(s);
  // "," gives ','; an empty text or a text of two or more bytes gives 0.
  return p[0] != '\0' && p[1] == '\0' ? p[0] : '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a non-empty separator stands at s[at].
bool At(const std::string &s, size_t at, const Separator &sep) {
  return !sep.empty() && s.compare(at, sep.size(), sep) == 0;
}

Separator LocaleSymbol() {
  // The locale is read again on each call, so a change to the global locale is seen at once.
  CGNString s;
  CLCGlobalLocale::Instance()->GetDecDecimalSymbol(s);
  return Text(s);
}
Separator LocaleGroup() {
  CGNString s;
  CLCGlobalLocale::Instance()->GetDecDigitGroupSeparator(s);
  return Text(s);
}

// The group boundaries of a grouping text such as "3;0" or "3;2;0", and the
// size that repeats past the last one (0: none).
void Boundaries(const char *grouping, std::vector<size_t> &fixed, size_t &repeat) {
  // "3;0" gives boundaries {3} repeating every 3; "3;2;0" gives {3, 5} repeating every 2; a text
  // without '0' gives fixed boundaries only. Semicolons and other bytes are skipped, and a null
  // text gives no boundaries.
  fixed.clear();
  repeat = 0;
  size_t last = 0, size = 0;
  for (const char *p = grouping; p != nullptr && *p != '\0'; ++p) {
    if (*p == ';') continue;
    if (*p == '0') {
      repeat = size;
      break;
    }
    if (*p >= '1' && *p <= '9') {
      size = static_cast<size_t>(*p - '0');
      last += size;
      fixed.push_back(last);
    }
  }
}

bool IsBoundary(size_t after, const std::vector<size_t> &fixed, size_t repeat) {
  // after is the count of integer digits still to come; with {3} repeating 3, a separator follows
  // the digit that leaves 3, 6, 9 and so on.
  if (after == 0 || fixed.empty()) return false;
  if (std::find(fixed.begin(), fixed.end(), after) != fixed.end()) return true;
  return repeat > 0 && after > fixed.back() && (after - fixed.back()) % repeat == 0;
}

std::string Write(const DecimalNumberT &n, const Separator &groupSeparator, const Separator &decimalSymbol,
                  const char *grouping, bool useGrouping) {
  std::vector<size_t> fixed;
  size_t repeat = 0;
  // With grouping "3;2;0", 1234567 writes as "12,34,567": separators follow the digits that leave
  // 5 and 3.
  if (useGrouping) Boundaries(grouping, fixed, repeat);
  std::string out;
  if (n.negative) out += '-';
  size_t length = std::strlen(n.integerDigits);
  for (size_t i = 0; i < length; ++i) {
    out += n.integerDigits[i];
    if (useGrouping && IsBoundary(length - i - 1, fixed, repeat)) out += groupSeparator;
  }
  // An empty integer part writes "0", so a record holding only fraction 5 writes "0.5".
  if (length == 0) out += '0';
  if (n.fractionDigits[0] != '\0') {
    out += decimalSymbol;
    out += n.fractionDigits;
  }
  return out;
}

// A new C-heap copy of s, of at least room bytes.
char *HeapCopy(const std::string &s, size_t room) {
  // The buffer is at least room bytes and at least the text with its terminator; the caller frees
  // it with free.
  size_t size = std::max(room, s.size() + 1);
  char *out = static_cast<char *>(std::malloc(size));
  if (out != nullptr) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// The parser: blanks around, a sign or parentheses, then digits with the
// group separator before the first decimal symbol and digits after it.
int Parse(const char *text, DecimalNumberT *out, const Separator &groupSeparator, const Separator &decimalSymbol,
          int *consumed) {
  if (consumed != nullptr) *consumed = 0;
  if (text == nullptr || out == nullptr) return -1;
  // The record is zeroed first; an empty text returns 0 with that zeroed record, so it reads as a
  // valid zero.
  std::memset(out, 0, sizeof *out);
  std::string s = text;
  if (s.empty()) return 0;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t start = s.find_first_not_of(' ');
  // A text of spaces alone fails.
  if (start == std::string::npos) return -1;
  size_t first = start;
  while (first < s.size() && !IsDigit(s[first]) && !At(s, first, decimalSymbol)) ++first;
  if (first == s.size()) return -1;
  // The number runs over digits and whole separators; the first decimal
  // symbol splits it.
  size_t end = first, split = std::string::npos;
  while (end < s.size()) {
    if (IsDigit(s[end])) {
      ++end;
    } else if (At(s, end, decimalSymbol)) {
      if (split == std::string::npos) split = end;
      end += decimalSymbol.size();
    } else if (At(s, end, groupSeparator)) {
      end += groupSeparator.size();
    } else {
      break;
    }
  }
  // consumed counts bytes from the start of the text, leading blanks and prefix included, and is
  // set before the sign checks, so it is reported even when the parse then fails.
  if (consumed != nullptr) *consumed = static_cast<int>(end);
  std::string prefix = s.substr(start, first - start), suffix = s.substr(end);
  // "(12)" and "-12" or "12-" read as negative; "+12", "$12" or "- 12" (prefix "- ") fail.
  if (!prefix.empty() && !suffix.empty()) {
    if (prefix != "(" || suffix != ")") return -1;
    out->negative = -1;
  } else if (!prefix.empty() || !suffix.empty()) {
    if ((prefix.empty() ? suffix : prefix) != "-") return -1;
    out->negative = -1;
  }
  if (split == first && end - first == decimalSymbol.size()) return -1;  // the symbol alone
  size_t integerCount = 0, fractionCount = 0;
  if (split != std::string::npos) {
    for (size_t i = split + decimalSymbol.size(); i < end; ++i) {
      // A second decimal symbol or a group separator in the fraction fails here, since its bytes
      // are not digits: "1.2.3" returns -1.
      if (!IsDigit(s[i]) || fractionCount == kMaxDigits) return -1;
      out->fractionDigits[fractionCount++] = s[i];
    }
  } else {
    split = end;
  }
  for (size_t i = first; i < split;) {
    // Group separators are skipped wherever they stand in the integer part, not checked against
    // any grouping, so "1,2,3" reads as 123.
    if (At(s, i, groupSeparator)) {
      i += groupSeparator.size();
      continue;
    }
    if (!IsDigit(s[i]) || integerCount == kMaxDigits) return -1;
    out->integerDigits[integerCount++] = s[i++];
  }
  return 0;
}

// This is a character check, not a parse: only spaces, one leading '-', digits and '.' pass, so
// "1.2.3" passes and "1,234" does not; a null text passes.
bool IsCText(const char *text) {
  if (text == nullptr) return true;
  const char *p = text;
  while (*p == ' ') ++p;
  const char *end = p + std::strlen(p);
  while (end > p && end[-1] == ' ') --end;
  if (p < end && *p == '-') ++p;
  for (; p < end; ++p)
    if (!IsDigit(*p) && *p != '.') return false;
  return true;
}

char *ToC(const char *text, Separator groupSeparator, Separator decimalSymbol, bool textIsRegional) {
  if (text == nullptr) return nullptr;
  // A text not marked regional that looks like C text is read with "," and "."; otherwise with the
  // given separators, so "1.234,5" with group "." and symbol "," gives "1234.5".
  if (!textIsRegional && IsCText(text)) {
    groupSeparator = ",";
    decimalSymbol = ".";
  }
  DecimalNumberT number;
  if (Parse(text, &number, groupSeparator, decimalSymbol, nullptr) != 0) return nullptr;
  // The result always uses '.' and no grouping; a failed parse gives null.
  return HeapCopy(Write(number, ",", ".", nullptr, false), 2 * std::strlen(text) + 6);
}

char *ToRegional(const char *text, const Separator &groupSeparator, const Separator &decimalSymbol,
                 const char *grouping, bool useGrouping) {
  if (text == nullptr) return nullptr;
  Separator readGroup = groupSeparator, readSymbol = decimalSymbol;
  // An input that looks like C text is read as C text; "1234.5" with group ".", symbol "," and
  // grouping "3;0" writes as "1.234,5".
  if (IsCText(text)) {
    readGroup = ",";
    readSymbol = ".";
  }
  DecimalNumberT number;
  if (Parse(text, &number, readGroup, readSymbol, nullptr) != 0) return nullptr;
  std::string written = Write(number, groupSeparator, decimalSymbol, grouping, useGrouping);
  return HeapCopy(written, 2 * std::strlen(text) + 6);
}

}  // namespace

CGNDecimal::CGNDecimal() : m_negativeNumFormat(0), m_leadingZero(0) {}
CGNDecimal::CGNDecimal(const CGNString &text) : CGNDecimal() { m_rawBuffer = text; }
CGNDecimal::CGNDecimal(CLCLocale *locale) : CGNDecimal() {
  // The locale is only initialised; it is not stored, and conversions read the global locale.
  if (locale != nullptr) locale->Init();
}
CGNDecimal::CGNDecimal(const CGNDecimal &other) : CGNDecimal() { *this = other; }
CGNDecimal &CGNDecimal::operator=(const CGNDecimal &other) {
  if (this == &other) return *this;
  // All fields are cleared before the copy, so every cached setting comes from the other object.
  InitValue();
  m_displayBuffer = other.m_displayBuffer;
  m_rawBuffer = other.m_rawBuffer;
  m_grouping = other.m_grouping;
  m_negativeNumFormat = other.m_negativeNumFormat;
  m_leadingZero = other.m_leadingZero;
  m_decimalSymbol = other.m_decimalSymbol;
  m_negativeSign = other.m_negativeSign;
  m_groupSeparator = other.m_groupSeparator;
  return *this;
}
CGNDecimal::~CGNDecimal() = default;

void CGNDecimal::InitValue() {
  m_displayBuffer.Empty();
  m_rawBuffer.Empty();
  m_grouping.Empty();
  m_decimalSymbol.Empty();
  m_negativeSign.Empty();
  m_groupSeparator.Empty();
  m_negativeNumFormat = 0;
  m_leadingZero = 0;
}

void CGNDecimal::SetRawBuffer(char *text) { m_rawBuffer = text != nullptr ? text : ""; }
CGNString &CGNDecimal::GetRawBuffer() { return m_rawBuffer; }
unsigned char CGNDecimal::IsEmpty() const { return m_rawBuffer.IsEmpty(); }
void CGNDecimal::GetDisplayBuffer(CGNString &out) const { out = m_displayBuffer; }

char CGNDecimal::GetDecimalSymbol() {
  CGNString s;
  CLCGlobalLocale::Instance()->GetDecDecimalSymbol(s);
  // A separator of several bytes gives 0.
  return OneByte(s);
}
char CGNDecimal::GetDigitGroupSeparator() {
  CGNString s;
  CLCGlobalLocale::Instance()->GetDecDigitGroupSeparator(s);
  return OneByte(s);
}

void CGNDecimal::GetLocaleSettings() {
  // The cached settings are refreshed from the global locale; each conversion calls this first.
  CLCLocale *l = CLCGlobalLocale::Instance();
  l->GetDecNumDigitsInGroup(m_grouping);
  m_negativeNumFormat = l->GetDecNegativeNumFormat();
  m_leadingZero = l->GetDecDisplayLeadingZeroes();
  l->GetDecDecimalSymbol(m_decimalSymbol);
  l->GetDecNegativeSign(m_negativeSign);
  l->GetDecDigitGroupSeparator(m_groupSeparator);
}

char CGNDecimal::GetRegionalThousandSep() {
  GetLocaleSettings();
  return OneByte(m_groupSeparator);
}
char CGNDecimal::GetRegionalDecimalSymbol() {
  GetLocaleSettings();
  return OneByte(m_decimalSymbol);
}
char CGNDecimal::GetCLocaleThousandSep() const { return ','; }
char CGNDecimal::GetCLocaleDecimalSymbol() const { return '.'; }

// A byte is the separator only where the separator is that one byte.
unsigned char CGNDecimal::IsThousandsSeparator(char c) { return Text(c) == LocaleGroup() ? 1 : 0; }

int CGNDecimal::IsCLocale(char *text) { return IsCText(text) ? 1 : 0; }

int CGNDecimal::ParseNumber(char *text, DecimalNumberT *out, char groupSeparator, char decimalSymbol,
                            int *consumed) {
  return Parse(text, out, Text(groupSeparator), Text(decimalSymbol), consumed);
}

// The caller must supply a buffer large enough for the written text and its terminator; the result
// is always 0.
int CGNDecimal::FormatNumber(char *out, DecimalNumberT *number, char groupSeparator, char decimalSymbol,
                             char *grouping, unsigned char useGrouping) {
  std::string s = Write(*number, Text(groupSeparator), Text(decimalSymbol), grouping, useGrouping != 0);
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}

char *CGNDecimal::CvtToC(char *text, char groupSeparator, char decimalSymbol, unsigned char textIsRegional) {
  // The result is a heap text that the caller frees, or null when the text does not parse.
  return ToC(text, Text(groupSeparator), Text(decimalSymbol), textIsRegional != 0);
}

char *CGNDecimal::CvtToRegional(char *text, char groupSeparator, char decimalSymbol, char *grouping,
                                unsigned char useGrouping) {
  return ToRegional(text, Text(groupSeparator), Text(decimalSymbol), grouping, useGrouping != 0);
}

unsigned char CGNDecimal::ConvertToCLocale(unsigned char textIsRegional) {
  m_displayBuffer.Empty();
  GetLocaleSettings();
  // The whole text takes part: a number cut after its first bytes would be
  // another number.
  std::string raw = static_cast<const char *>(m_rawBuffer);
  // The full separator texts are passed, so locale separators of several bytes are read whole.
  char *r = ToC(raw.c_str(), Text(m_groupSeparator), Text(m_decimalSymbol), textIsRegional != 0);
  // On failure the display text stays empty.
  if (r == nullptr) return 0;
  m_displayBuffer = r;
  std::free(r);
  return 1;
}

unsigned char CGNDecimal::ConvertToRegionalLocale(unsigned char useGrouping) {
  m_displayBuffer.Empty();
  GetLocaleSettings();
  std::string raw = static_cast<const char *>(m_rawBuffer), grouping = static_cast<const char *>(m_grouping);
  char *r = ToRegional(raw.c_str(), Text(m_groupSeparator), Text(m_decimalSymbol), grouping.c_str(), useGrouping != 0);
  if (r == nullptr) return 0;
  m_displayBuffer = r;
  std::free(r);
  return 1;
}

// Shifts the decimal point of the display text: "12.345" with 2 gives "1234.5", with 4 gives
// "123450", and "12.5" with -3 gives "0.0125". The text is read with the locale's separators and
// rewritten without grouping.
void CGNDecimal::ApplyExponent(int exponent) {
  if (exponent == 0 || m_displayBuffer.IsEmpty()) return;
  const Separator symbol = LocaleSymbol(), group = LocaleGroup();
  std::string text = static_cast<const char *>(m_displayBuffer);
  DecimalNumberT number;
  // A text that is no number, or a shift that would pass the record's 255
  // digits in a part, leaves the converted text as it is.
  if (Parse(text.c_str(), &number, group, symbol, nullptr) != 0) return;
  std::string integer = number.integerDigits, fraction = number.fractionDigits;
  if (exponent > static_cast<int>(kMaxDigits) || exponent < -static_cast<int>(kMaxDigits)) return;
  if (exponent > 0) {
    size_t e = static_cast<size_t>(exponent), moved = std::min(e, fraction.size());
    integer += fraction.substr(0, moved);
    fraction.erase(0, moved);
    integer.append(e - moved, '0');
  } else {
    size_t k = static_cast<size_t>(-exponent);
    if (integer.size() >= k) {
      fraction = integer.substr(integer.size() - k) + fraction;
      integer.resize(integer.size() - k);
    } else {
      fraction = std::string(k - integer.size(), '0') + integer + fraction;
      integer.clear();
    }
  }
  if (integer.size() > kMaxDigits || fraction.size() > kMaxDigits) return;
  std::memset(number.integerDigits, 0, sizeof number.integerDigits);
  std::memset(number.fractionDigits, 0, sizeof number.fractionDigits);
  std::memcpy(number.integerDigits, integer.data(), integer.size());
  std::memcpy(number.fractionDigits, fraction.data(), fraction.size());
  m_displayBuffer = Write(number, group, symbol, nullptr, false).c_str();
}

int CGNDecimal::IsValid(const char *text) {
  // Returns 0 for a valid text and -1 otherwise; an empty text counts as valid.
  if (text == nullptr) return -1;
  std::string copy = text;
  DecimalNumberT number;
  return Parse(copy.c_str(), &number, LocaleGroup(), LocaleSymbol(), nullptr) == 0 ? 0 : -1;
}

// Returns the bytes up to the end of the number, not the count of fraction digits: "  12.50 kg"
// gives 7 even though the trailing text makes the parse fail.
int CGNDecimal::DetermineNumDecimalChars(const char *text) {
  if (text == nullptr) return 0;
  std::string copy = text;
  DecimalNumberT number;
  int consumed = 0;
  Parse(copy.c_str(), &number, LocaleGroup(), LocaleSymbol(), &consumed);
  return consumed;
}

// ---- the handles -------------------------------------------------------------------

CGNNumber::CGNNumber() : m_number(new (std::nothrow) CLCNumber()) {}
// Each handle owns an object made with nothrow new, which leaves the pointer null when allocation
// fails; deleting a null pointer does nothing.
CGNNumber::~CGNNumber() { delete m_number; }
CGNLocale::CGNLocale() : m_locale(new (std::nothrow) CLCLocale()) {}
CGNLocale::~CGNLocale() { delete m_locale; }
CLCLocale *CGNLocale::GetLocale() const { return m_locale; }
CGNMoney::CGNMoney() : m_money(new (std::nothrow) CLCMoney()) {}
CGNMoney::~CGNMoney() { delete m_money; }
