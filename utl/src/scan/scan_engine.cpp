// The UTF-8 scanner: format and input as code points, numbers read with the
// default locale's number format (its digits and decimal separator), and
// unread input returned to the source.
#include "scan/scan_engine.h"

#include <unicode/parsepos.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "format/number_format.h"
#include "format/utf8_text.h"

namespace qxutl {

namespace {

// Wraps the va_list so Scanner can hold it by reference and all conversions draw from one list in
// format order.
struct Args {
  va_list ap;
};

// Both reject kDone, so space and digit loops stop at it; any Unicode space or decimal digit
// counts, not only ASCII.
bool IsSpace(UChar32 c) { return c != kDone && u_isUWhiteSpace(c); }
bool IsDigit(UChar32 c) { return c != kDone && u_isdigit(c); }

// A value U8_APPEND cannot encode, such as a surrogate, appends nothing.
void AppendUtf8(std::string &out, UChar32 c) {
  char bytes[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t *>(bytes), n, 4, c, error);
  if (!error) out.append(bytes, (size_t)n);
}

size_t Utf8Length(UChar32 c) { return (size_t)U8_LENGTH(c); }

// The parts of the positive pattern of a number format that steer which
// input belongs to a number.
struct PatternShape {
  // Literal prefix and suffix around the numeric characters, matched against the input by
  // CollectNumberText.
  icu::UnicodeString leading, trailing;
  bool digits = false, point = false, exponent = false;
};

// Example: "#,##0.###%" gives an empty leading, trailing "%", digits and point set, exponent
// clear.
PatternShape ShapeOf(const icu::DecimalFormat &nf) {
  icu::UnicodeString pattern;
  nf.toPattern(pattern);
  // Only the positive subpattern counts; quote marks are then stripped.
  int32_t semi = pattern.indexOf(u';');
  if (semi >= 0) pattern.truncate(semi);
  pattern.findAndReplace(u"'", u"");
  PatternShape shape;
  auto numeric = [](char16_t c) { return c == u'#' || c == u'0' || c == u',' || c == u'.' || (c >= u'1' && c <= u'9'); };
  int32_t first = 0;
  while (first < pattern.length() && !numeric(pattern.charAt(first))) ++first;
  int32_t last = pattern.length();
  while (last > first && !numeric(pattern.charAt(last - 1)) && pattern.charAt(last - 1) != u'E') --last;
  shape.leading = pattern.tempSubString(0, first);
  shape.trailing = pattern.tempSubString(last);
  icu::UnicodeString body = pattern.tempSubString(first, last - first);
  shape.digits = body.indexOf(u'#') >= 0 || body.indexOf(u'0') >= 0;
  shape.point = body.indexOf(u'.') >= 0;
  shape.exponent = body.indexOf(u'E') >= 0 || body.indexOf(u'e') >= 0;
  return shape;
}

// The formatter and its shape are built on the first decimal conversion and reused for the rest of
// the scan.
class Scanner {
 public:
  Scanner(InputSource &source, Args &args) : in_(source), args_(args), start_(source.position()) {}

  int Run(const char *format);

 private:
  bool Conversion(const char *&f, const char *end, UChar32 &c);
  bool Text(char letter, bool suppress, size_t width, const std::vector<UChar32> *set, bool negate, UChar32 &c);
  bool Number(char letter, char size, bool suppress);
  bool RadixNumber(char letter, char size, bool suppress, bool allow_prefix);
  bool DecimalNumber(char letter, char size, bool suppress);
  void StoreInteger(char letter, char size, int64_t value);
  void CollectNumberText(icu::UnicodeString &work);
  bool EnsureFormatter();

  InputSource &in_;
  Args &args_;
  // Position when the scan began; %n reports the distance from it.
  size_t start_;
  // Suppressed conversions and %n are not counted.
  int count_ = 0;
  std::unique_ptr<icu::DecimalFormat> nf_;
  UChar32 decimal_separator_ = kDone;
  PatternShape shape_;
};

// Advances f past one code point, always at least one byte; a malformed sequence gives U+FFFD.
UChar32 NextFormat(const char *&f, const char *end) {
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t *>(f), i, (int32_t)(end - f), c);
  f += i;
  return c < 0 ? 0xFFFD : c;
}

// Each format item reads one input code point; one that is read but not matched is pushed back
// before the scan stops, so the source ends at the first unread code point.
int Scanner::Run(const char *format) {
  const char *f = format;
  const char *end = format + std::strlen(format);
  while (f < end) {
    UChar32 a = NextFormat(f, end);
    UChar32 c;
    // A run of format spaces matches any run of input spaces, including none; afterwards a is the
    // next non-space format item and c the first non-space input.
    if (IsSpace(a)) {
      c = in_.next32PostInc();
      while (IsSpace(c)) c = in_.next32PostInc();
      a = kDone;
      while (f < end) {
        a = NextFormat(f, end);
        if (!IsSpace(a)) break;
        a = kDone;
      }
      // The format ended in spaces: the non-space input is returned and the scan ends.
      if (a == kDone) {
        in_.pushback(c);
        break;
      }
    } else {
      c = in_.next32PostInc();
    }
    // Example: "x=%d" on "y=3" stops before "y" and returns 0.
    if (a != u'%') {
      if (c == a) continue;
      in_.pushback(c);
      break;
    }
    if (!Conversion(f, end, c)) break;
  }
  return count_;
}

// Handles one conversion after its '%'; `c` is the input code point read
// for it. False when the scan stops.
bool Scanner::Conversion(const char *&f, const char *end, UChar32 &c) {
  bool suppress = false;
  if (f < end && *f == '*') {
    suppress = true;
    ++f;
  }
  size_t width = SIZE_MAX;
  bool has_width = false;
  while (f < end) {
    const char *save = f;
    UChar32 d = NextFormat(f, end);
    if (!u_isdigit(d)) {
      f = save;
      break;
    }
    if (!has_width) width = 0;
    has_width = true;
    // Past SIZE_MAX / 16, digits are consumed but ignored, so width * 10 + 9 cannot wrap.
    if (width < SIZE_MAX / 16) width = width * 10 + (size_t)u_charDigitValue(d);
  }
  char size = 0;
  if (f < end && (*f == 'h' || *f == 'l' || *f == 'L')) size = *f++;
  // A format that ends before its conversion letter stops the scan.
  if (f >= end) {
    in_.pushback(c);
    return false;
  }
  const char letter = *f++;
  // As in C, all conversions except %[, %c and %n skip input spaces first.
  if (letter != '[' && letter != 'c' && letter != 'n')
    while (IsSpace(c)) c = in_.next32PostInc();

  switch (letter) {
    case '%':
      if (c == u'%') return true;
      in_.pushback(c);
      return false;
    case 'c':
      return Text('c', suppress, has_width ? width : 1, nullptr, false, c);
    case 's':
      return Text('s', suppress, width, nullptr, false, c);
    case '[': {
      bool negate = false;
      if (f < end && *f == '^') {
        negate = true;
        ++f;
      }
      std::vector<UChar32> set;
      bool first = true;
      bool closed = false;
      // Each code point up to ']' is a literal member, with no ranges; a ']' first in the set is a
      // member.
      while (f < end) {
        UChar32 m = NextFormat(f, end);
        if (m == u']' && !first) {
          closed = true;
          break;
        }
        set.push_back(m);
        first = false;
      }
      if (!closed) {
        in_.pushback(c);
        return false;
      }
      return Text('[', suppress, width, &set, negate, c);
    }
    case 'n': {
      // Returned first, so the count excludes the look-ahead.
      in_.pushback(c);
      size_t consumed = in_.position() - start_;
      if (!suppress) {
        if (size == 'h') *va_arg(args_.ap, short *) = (short)consumed;
        else if (size == 'l') *va_arg(args_.ap, long *) = (long)consumed;
        else *va_arg(args_.ap, int *) = (int)consumed;
      }
      return true;
    }
    case 'd': case 'u': case 'i': case 'p': case 'o': case 'x': case 'e': case 'f': case 'g':
      // The mark lets a failed number reset the source to its first code point.
      in_.pushback(c);
      in_.mark();
      return Number(letter, size, suppress);
    default:
      in_.pushback(c);
      return false;
  }
}

// c, s and [: code points while the width (in UTF-8 bytes) allows.
bool Scanner::Text(char letter, bool suppress, size_t width, const std::vector<UChar32> *set, bool negate,
                   UChar32 &c) {
  std::string taken;
  // room counts UTF-8 bytes: %3s on "héllo" takes "h" and the two-byte "é", then stops with room
  // 0.
  size_t room = width;
  for (;;) {
    if (c == kDone) break;
    bool accept;
    if (letter == 's') {
      accept = !IsSpace(c);
    } else if (letter == '[') {
      bool member = false;
      for (UChar32 m : *set)
        if (m == c) {
          member = true;
          break;
        }
      accept = member != negate;
    } else {
      accept = true;
    }
    // A code point that does not fit whole ends the field and is pushed back.
    if (!accept || Utf8Length(c) > room) break;
    AppendUtf8(taken, c);
    room -= Utf8Length(c);
    if (room == 0) {
      c = kDone;  // consumed; nothing more is read
      break;
    }
    c = in_.next32PostInc();
  }
  in_.pushback(c);
  // A %c that takes nothing is a matching failure: there is nothing to store.
  if (letter == 'c' && taken.empty()) return false;
  if (suppress) return true;
  char *out = va_arg(args_.ap, char *);
  std::memcpy(out, taken.data(), taken.size());
  // %c stores no terminator, so its buffer needs only the bytes taken.
  if (letter != 'c') out[taken.size()] = '\0';
  ++count_;
  return true;
}

// Built once; false only when CreateNumberFormat gives none.
bool Scanner::EnsureFormatter() {
  if (nf_) return true;
  nf_ = CreateNumberFormat();
  if (!nf_) return false;
  icu::UnicodeString probe;
  // The separator is the first non-'0' unit: "0.25" gives '.', "0,25" gives ','.
  nf_->format(0.25, probe);
  int32_t i = 0;
  while (i < probe.length() && probe.charAt(i) == u'0') ++i;
  decimal_separator_ = i < probe.length() ? probe.charAt(i) : kDone;
  shape_ = ShapeOf(*nf_);
  return true;
}

bool Scanner::Number(char letter, char size, bool suppress) {
  if (letter == 'o') return RadixNumber(letter, size, suppress, false);
  if (letter == 'x') return RadixNumber(letter, size, suppress, false);
  if (letter == 'i' || letter == 'p') {
    // An optional sign and then 0 or 0x choose octal or hexadecimal digits.
    UChar32 c = in_.next32PostInc();
    if (c == u'+' || c == u'-') c = in_.next32PostInc();
    // Back at the mark: a leading 0 after any sign picks base 8 or 16 ("017", "0x1F"), anything
    // else is read as decimal.
    in_.reset();
    if (c == u'0') return RadixNumber(letter, size, suppress, true);
  }
  return DecimalNumber(letter, size, suppress);
}

bool Scanner::RadixNumber(char letter, char size, bool suppress, bool allow_prefix) {
  unsigned base = (letter == 'o') ? 8 : 16;
  UChar32 c = in_.next32PostInc();
  bool negative = false;
  if (c == u'+' || c == u'-') {
    negative = c == u'-';
    c = in_.next32PostInc();
  }
  bool any = false;
  if (allow_prefix) {
    // c is '0': a digit of its own unless an x follows.
    UChar32 d = in_.next32PostInc();
    if (d == u'x' || d == u'X') {
      base = 16;
      c = in_.next32PostInc();
    } else {
      base = 8;
      // The '0' already counts as a digit, so a lone "0" reads as 0.
      any = true;
      c = d;
    }
  }
  uint64_t value = 0;
  for (;;) {
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = (unsigned)(c - u'0');
    else if (c >= u'a' && c <= u'f') digit = (unsigned)(c - u'a' + 10);
    else if (c >= u'A' && c <= u'F') digit = (unsigned)(c - u'A' + 10);
    else break;
    // Only ASCII digits count; the first one beyond the base, like '8' in octal, ends the number.
    if (digit >= base) break;
    value = value * base + digit;
    any = true;
    c = in_.next32PostInc();
  }
  in_.pushback(c);
  // With no digits, as in "0x" followed by no hex digit, the sign and the prefix stay unread too.
  if (!any) {
    in_.reset();
    return false;
  }
  // Negated modulo 2^64: "-17" in octal gives -15 as int64_t.
  if (negative) value = (uint64_t)0 - value;
  if (!suppress) {
    StoreInteger(letter, size, (int64_t)value);
    ++count_;
  }
  return true;
}

void Scanner::CollectNumberText(icu::UnicodeString &work) {
  UChar32 c = in_.next32PostInc();
  // The prefix is matched only while the input equals it and is not a digit.
  for (int32_t i = 0; i < shape_.leading.length() && !IsDigit(c) && c == shape_.leading.char32At(i);
       i = shape_.leading.moveIndex32(i, 1)) {
    work.append(c);
    c = in_.next32PostInc();
  }
  // Only '-' is taken as a sign.
  if (c == u'-') {
    work.append(c);
    c = in_.next32PostInc();
  }
  auto digits = [&]() {
    while (IsDigit(c)) {
      work.append(c);
      c = in_.next32PostInc();
    }
  };
  if (shape_.digits) digits();
  if (shape_.point && c == decimal_separator_) {
    work.append(c);
    c = in_.next32PostInc();
    digits();
  }
  if (shape_.exponent && (c == u'e' || c == u'E')) {
    work.append(c);
    c = in_.next32PostInc();
    if (c == u'+' || c == u'-') {
      work.append(c);
      c = in_.next32PostInc();
    }
    digits();
  }
  for (int32_t i = 0; i < shape_.trailing.length() && c == shape_.trailing.char32At(i);
       i = shape_.trailing.moveIndex32(i, 1)) {
    work.append(c);
    c = in_.next32PostInc();
  }
  in_.pushback(c);
}

bool Scanner::DecimalNumber(char letter, char size, bool suppress) {
  if (!EnsureFormatter()) return false;
  const bool integer = !(letter == 'e' || letter == 'f' || letter == 'g');
  // Integer-only parsing stops at the separator; with grouping off, a group separator ends the
  // number.
  nf_->setParseIntegerOnly(integer);
  nf_->setGroupingUsed(false);
  icu::UnicodeString work;
  CollectNumberText(work);
  icu::Formattable value;
  icu::ParsePosition pos(0);
  nf_->parse(work, value, pos);
  // The source rewinds and rereads only the code points the parse used: with '.' as the separator,
  // %d on "12.5x" collects "12.5", parses two units and leaves ".5x".
  in_.reset();
  if (pos.getIndex() <= 0 || pos.getErrorIndex() >= 0) return false;
  for (int32_t units = pos.getIndex(); units > 0;) {
    UChar32 c = in_.next32PostInc();
    if (c == kDone) break;
    // ParsePosition counts UTF-16 units; a code point above U+FFFF uses two.
    units -= c > 0xFFFF ? 2 : 1;
  }
  if (!suppress) {
    // %e, %f and %g store a double with l or L, and a float otherwise.
    if (integer) {
      StoreInteger(letter, size, ToInt64(value));
    } else if (size == 'l' || size == 'L') {
      *va_arg(args_.ap, double *) = ToDouble(value);
    } else {
      *va_arg(args_.ap, float *) = (float)ToDouble(value);
    }
    ++count_;
  }
  return true;
}

void Scanner::StoreInteger(char letter, char size, int64_t value) {
  // The value is narrowed by a plain cast to the size's type; %p goes through uintptr_t.
  if (letter == 'p') {
    *va_arg(args_.ap, void **) = (void *)(uintptr_t)value;
  } else if (size == 'h') {
    *va_arg(args_.ap, short *) = (short)value;
  } else if (size == 'l') {
    *va_arg(args_.ap, long *) = (long)value;
  } else {
    *va_arg(args_.ap, int *) = (int)value;
  }
}

}  // namespace

int ScanEngine(const char *format, InputSource &source, va_list ap) {
  Args args;
  // The copy keeps the caller's va_list unadvanced.
  va_copy(args.ap, ap);
  Scanner scanner(source, args);
  int n = scanner.Run(format);
  va_end(args.ap);
  return n;
}

}  // namespace qxutl
