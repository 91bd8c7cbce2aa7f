// The formatted-output engine of UTF-8 mode.
//
// A field is written as: leading pad, sign, prefix, precision zeros, body,
// suffix, trailing pad. Integers are turned into digits in a fixed buffer;
// floating-point numbers are formatted by ICU's number format of the default
// locale (so its decimal separator and digits are used), created at the first
// such conversion of a call and kept for the rest of it.
#include "format/format_engine.h"

#include <unicode/numfmt.h>

#include <climits>
#include <cstring>
#include <memory>

#include "format/number_format.h"
#include "format/utf8_text.h"

namespace qxutl {

namespace {

// Set by the '!' flag. The conversion's arguments are still fetched, but FormatEngine writes
// nothing for it, and for "n" it stores nothing.
constexpr uint16_t kSuppress = 1;
// Set by '#'. Only the x and X conversions read it, to add the "0x" or "0X" prefix.
constexpr uint16_t kAlternate = 2;
// Lies outside the range of a char, so it cannot collide with the 'h' or 'l' values that `length`
// also holds.
constexpr int kLongLong = 'l' + 256;
constexpr size_t kDigitBuffer = 88;
// Upper bound for widths and precisions. Longer digit runs are clamped to it, not wrapped.
constexpr int32_t kMaxNumber = INT32_MAX;

// Wrapping the va_list lets ParseFormatSpec take it by reference, so each conversion continues
// from the argument where the previous one stopped.
struct Args {
  va_list ap;
};

// One parsed conversion.
struct FormatSpec {
  char conversion = 0;
  // Repeat counts for the parts EmitField writes, in the order given by the field layout.
  int32_t leading_pad = 0, sign_count = 0, zero_count = 0, suffix_count = 0, trailing_pad = 0;
  // -1 means no precision was given.
  int32_t precision = -1;
  int32_t width = 0;
  int length = 0;  // 0, 'h', 'l' or kLongLong
  uint16_t flags = 0;
  const char *body = nullptr;
  size_t body_length = 0;
  unsigned base = 10;
  // `zero_char` fills the precision zeros. `leading_char` becomes '0' only for text fields with
  // the zero flag.
  char leading_char = ' ', trailing_char = ' ', zero_char = '0', sign_char = 0, suffix_char = 0;
  // Holds at most "0x" or "0X" plus its terminator, and is measured with strlen.
  char prefix[4] = {0, 0, 0, 0};
  // Integer digits are written backwards from the end of this buffer; float text and single
  // characters are written from its start.
  char digits[kDigitBuffer];
  void *store_target = nullptr;  // the pointer argument of "n"
};

// Flags that only decide how padding is placed, so they are not kept in FormatSpec.
struct ParseFlags {
  bool left = false, zero = false, quote = false;
};

// The number formatter of one engine call.
class FloatFormatter {
 public:
  // Writes the text of `value` for conversion `letter` into `out` (UTF-8, at
  // most size - 1 bytes, terminated) and returns its length.
  size_t Format(double value, char letter, int32_t precision, char *out, size_t size) {
    // Created on the first float of a FormatEngine call and reused for the rest of it. If creation
    // yields null, the text stays empty and only padding is written.
    if (!nf_) nf_ = CreateNumberFormat();
    icu::UnicodeString text;
    if (nf_) {
      nf_->setGroupingUsed(false);
      nf_->setMinimumFractionDigits(precision >= 0 ? precision : 0);
      // With no precision, fractions take 0 to 2 digits: %f of 3.14159 gives "3.14" and of 2.5
      // gives "2.5". With precision 3 it gives "3.142".
      nf_->setMaximumFractionDigits(precision >= 0 ? precision : 2);
      const bool upper = letter == 'E' || letter == 'G';
      if (letter == 'f') {
        text = Fixed(value);
      } else if (letter == 'e' || letter == 'E') {
        text = Scientific(value);
        if (upper) Upper(text);
      } else {
        icu::UnicodeString fixed = Fixed(value);
        icu::UnicodeString sci = Scientific(value);
        // For g and G, the shorter of the two notations wins; a tie keeps the fixed form.
        if (sci.length() < fixed.length()) {
          text = sci;
          if (upper) Upper(text);
        } else {
          text = fixed;
        }
      }
    }
    std::string utf8 = ToUtf8(text);
    // Keeps at most size - 1 bytes so the terminator always fits in `out`.
    size_t n = Utf8CutLength(utf8.data(), utf8.size(), size - 1);
    std::memcpy(out, utf8.data(), n);
    out[n] = '\0';
    return n;
  }

 private:
  icu::UnicodeString Fixed(double value) {
    // Both notations share one formatter, so each call sets every option it depends on again.
    nf_->setScientificNotation(false);
    nf_->setDecimalSeparatorAlwaysShown(false);
    icu::UnicodeString s;
    nf_->format(value, s);
    return s;
  }
  icu::UnicodeString Scientific(double value) {
    nf_->setScientificNotation(true);
    nf_->setDecimalSeparatorAlwaysShown(true);
    icu::UnicodeString s;
    nf_->format(value, s);
    return s;
  }
  // findAndReplace changes every lowercase 'e' in the text, not only the exponent mark.
  static void Upper(icu::UnicodeString &s) { s.findAndReplace(u"e", u"E"); }

  std::unique_ptr<icu::DecimalFormat> nf_;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Advances `p` past every digit. No digits gives 0; "99999999999" gives 2147483647 and consumes
// all eleven digits.
int32_t ReadNumber(const char *&p) {
  int64_t n = 0;
  while (IsDigit(*p)) {
    n = n * 10 + (*p - '0');
    if (n > kMaxNumber) n = kMaxNumber;
    ++p;
  }
  return (int32_t)n;
}

// Writes the digits of `magnitude` in `base` at the end of the digit buffer.
void WriteDigits(FormatSpec &spec, uint64_t magnitude, bool upper) {
  const char *alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char *end = spec.digits + kDigitBuffer - 1;
  *end = '\0';
  char *p = end;
  do {
    *--p = alphabet[magnitude % spec.base];
    magnitude /= spec.base;
  } while (magnitude != 0);
  spec.body = p;
  spec.body_length = (size_t)(end - p);
}

// For %08.3d of -42: two digits, precision adds one zero, and the sign makes the length 4. Width 8
// with the zero flag adds four more zeros, giving "-0000042".
void FinishInteger(FormatSpec &spec, const ParseFlags &pf, bool negative) {
  int32_t digits = (int32_t)spec.body_length;
  if (spec.precision > digits) spec.zero_count = spec.precision - digits;
  if (negative) spec.sign_char = '-';
  const bool has_prefix = spec.prefix[0] != '\0';
  // A '+' or ' ' flag is dropped once a "0x" prefix is present.
  if (has_prefix && (spec.conversion == 'x' || spec.conversion == 'X' || spec.conversion == 'p'))
    spec.sign_char = 0;
  spec.sign_count = spec.sign_char ? 1 : 0;
  int64_t length = (int64_t)digits + spec.zero_count + spec.sign_count + (int64_t)std::strlen(spec.prefix);
  if (length >= spec.width) return;
  int32_t pad = (int32_t)(spec.width - length);
  if (pf.left) {
    spec.trailing_pad = pad;
  } else if (pf.zero) {
    spec.zero_count += pad;
  } else {
    spec.leading_pad = pad;
  }
}

// Precision cuts the text to that many bytes via Utf8CutLength. The quote flag puts single quotes
// in the sign and suffix slots, so they count toward the width.
void FinishText(FormatSpec &spec, const ParseFlags &pf, const char *text, size_t length) {
  if (spec.precision >= 0) length = Utf8CutLength(text, length, (size_t)spec.precision);
  spec.body = text;
  spec.body_length = length;
  int64_t field = (int64_t)length;
  if (pf.quote) {
    spec.sign_char = '\'';
    spec.sign_count = 1;
    spec.suffix_char = '\'';
    spec.suffix_count = 1;
    field += 2;
  }
  if (field >= spec.width) return;
  int32_t pad = (int32_t)(spec.width - field);
  if (pf.left) {
    spec.trailing_pad = pad;
  } else {
    spec.leading_pad = pad;
    spec.leading_char = pf.zero ? '0' : ' ';
  }
}

// Sign and prefix from the flags are cleared; a minus sign comes only from the formatter's text.
// The zero flag still pads with spaces here.
void FinishFloat(FormatSpec &spec, const ParseFlags &pf) {
  spec.sign_char = 0;
  spec.prefix[0] = '\0';
  if ((int64_t)spec.body_length >= spec.width) return;
  int32_t pad = (int32_t)(spec.width - (int64_t)spec.body_length);
  if (pf.left) spec.trailing_pad = pad;
  else spec.leading_pad = pad;
}

// Parses the conversion at `p` (a '%'), fetches its arguments and fills
// `spec`. Returns the number of format bytes consumed.
size_t ParseFormatSpec(const char *format, FormatSpec &spec, Args &args, FloatFormatter &floats) {
  const char *p = format + 1;
  ParseFlags pf;
  // Each conversion starts with an empty body at the buffer's end, so "n" and unknown letters
  // write nothing.
  spec.body = spec.digits + kDigitBuffer - 1;
  spec.digits[kDigitBuffer - 1] = '\0';

  // Flags may come in any order and may repeat.
  for (;; ++p) {
    switch (*p) {
      case '-': pf.left = true; continue;
      case '+': spec.sign_char = '+'; continue;
      // '+' beats ' ' whichever comes first.
      case ' ': if (spec.sign_char != '+') spec.sign_char = ' '; continue;
      case '#': spec.flags |= kAlternate; continue;
      case '0': pf.zero = true; continue;
      case '\'': pf.quote = true; continue;
      case '!': spec.flags |= kSuppress; continue;
      default: break;
    }
    break;
  }

  if (*p == '*') {
    int w = va_arg(args.ap, int);
    ++p;
    if (w < 0) {
      pf.left = true;
      // Negating INT_MIN would overflow, so that width is clamped instead.
      spec.width = (w == INT_MIN) ? kMaxNumber : -w;
    } else {
      spec.width = w;
    }
  } else {
    spec.width = ReadNumber(p);
  }

  // A bare '.' reads no digits and gives precision 0. A negative precision, whether written or
  // from '*', also becomes 0.
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      int v = va_arg(args.ap, int);
      ++p;
      spec.precision = v < 0 ? 0 : v;
    } else {
      bool negative = false;
      if (*p == '-') {
        negative = true;
        ++p;
      }
      int32_t v = ReadNumber(p);
      spec.precision = negative ? 0 : v;
    }
  }

  if (*p == 'h') {
    spec.length = 'h';
    ++p;
  } else if (*p == 'l') {
    ++p;
    spec.length = 'l';
    if (*p == 'l') {
      spec.length = kLongLong;
      ++p;
    }
  }

  spec.conversion = *p;
  // The format ended inside the conversion. `conversion` is 0, so FormatEngine writes nothing; the
  // count stops at the terminator, and the loop ends.
  if (*p == '\0') return (size_t)(p - format);
  // A letter that is the lead of a multibyte character is consumed whole, so
  // that no stray continuation bytes are written after it.
  size_t letter_length = Utf8SequenceLength((unsigned char)*p);
  // A lead byte near the terminator consumes only the bytes that exist.
  for (size_t i = 1; i < letter_length; ++i)
    if (p[i] == '\0') {
      letter_length = i;
      break;
    }
  const size_t used = (size_t)(p - format) + letter_length;

  switch (spec.conversion) {
    case 'd':
    case 'i': {
      int64_t v;
      if (spec.length == kLongLong) v = va_arg(args.ap, long long);
      else if (spec.length == 'l') v = va_arg(args.ap, long);
      else if (spec.length == 'h') v = (short)va_arg(args.ap, int);
      else v = va_arg(args.ap, int);
      // Negating in unsigned arithmetic keeps INT64_MIN defined: its magnitude is
      // 9223372036854775808.
      uint64_t magnitude = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
      spec.base = 10;
      WriteDigits(spec, magnitude, false);
      FinishInteger(spec, pf, v < 0);
      break;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
      uint64_t v;
      if (spec.length == kLongLong) v = va_arg(args.ap, unsigned long long);
      else if (spec.length == 'l') v = va_arg(args.ap, unsigned long);
      else if (spec.length == 'h') v = (unsigned short)va_arg(args.ap, unsigned);
      else v = va_arg(args.ap, unsigned);
      spec.base = spec.conversion == 'u' ? 10 : spec.conversion == 'o' ? 8 : 16;
      // The prefix letter follows the conversion, giving "0x" for x and "0X" for X.
      if (spec.base == 16 && (spec.flags & kAlternate)) {
        spec.prefix[0] = '0';
        spec.prefix[1] = spec.conversion;
      }
      WriteDigits(spec, v, spec.conversion == 'X');
      FinishInteger(spec, pf, false);
      break;
    }
    case 'p': {
      uintptr_t v = (uintptr_t)va_arg(args.ap, void *);
      spec.base = 16;
      spec.prefix[0] = '0';
      spec.prefix[1] = 'x';
      WriteDigits(spec, v, false);
      FinishInteger(spec, pf, false);
      break;
    }
    case 'c': {
      int v = va_arg(args.ap, int);
      // The character always gives a one-byte body, even when it is 0.
      spec.digits[0] = (char)(unsigned char)v;
      FinishText(spec, pf, spec.digits, 1);
      break;
    }
    case 's': {
      const char *text = va_arg(args.ap, const char *);
      // A null string prints as "(null)", or as NULL inside quotes when the quote flag is set.
      if (!text) text = pf.quote ? "NULL" : "(null)";
      FinishText(spec, pf, text, std::strlen(text));
      break;
    }
    case '%':
      spec.digits[0] = '%';
      FinishText(spec, pf, spec.digits, 1);
      break;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G': {
      double v = va_arg(args.ap, double);
      // Float text is limited to kDigitBuffer - 1 bytes.
      spec.body_length = floats.Format(v, spec.conversion, spec.precision, spec.digits, kDigitBuffer);
      spec.body = spec.digits;
      FinishFloat(spec, pf);
      break;
    }
    case 'n':
      spec.store_target = va_arg(args.ap, void *);
      break;
    default:
      // No Finish step ran, so all pad counts stay 0 and a given width is ignored.
      spec.conversion = 1;  // a letter without meaning: consumed, nothing written
      spec.body_length = 0;
      break;
  }
  return used;
}

// Writes the parts of a field; returns the bytes accounted for, or a
// negative sink result.
long EmitField(OutputSink sink, void *context, const FormatSpec &spec) {
  long total = 0;
  auto put = [&](const char *bytes, size_t length, size_t repeat) -> bool {
    if (length == 0 || repeat == 0) return true;
    long r = sink(context, bytes, length, repeat);
    if (r < 0) {
      total = r;
      return false;
    }
    total += r;
    return true;
  };
  if (!put(&spec.leading_char, 1, (size_t)spec.leading_pad)) return total;
  if (!put(&spec.sign_char, 1, (size_t)spec.sign_count)) return total;
  if (!put(spec.prefix, std::strlen(spec.prefix), 1)) return total;
  if (!put(&spec.zero_char, 1, (size_t)spec.zero_count)) return total;
  if (!put(spec.body, spec.body_length, 1)) return total;
  if (!put(&spec.suffix_char, 1, (size_t)spec.suffix_count)) return total;
  put(&spec.trailing_char, 1, (size_t)spec.trailing_pad);
  return total;
}

// Stores the bytes counted before this conversion, narrowed to the type chosen by the length
// modifier.
void StoreCount(const FormatSpec &spec, long total) {
  if (!spec.store_target) return;
  if (spec.length == kLongLong) *static_cast<long long *>(spec.store_target) = total;
  else if (spec.length == 'l') *static_cast<long *>(spec.store_target) = total;
  else if (spec.length == 'h') *static_cast<short *>(spec.store_target) = (short)total;
  else *static_cast<int *>(spec.store_target) = (int)total;
}

}  // namespace

// Stops at the first short write and never returns a negative value, so FormatEngine keeps going
// after a write failure.
long FileSink(void *context, const char *bytes, size_t length, size_t repeat) {
  FILE *stream = static_cast<FILE *>(context);
  long written = 0;
  for (size_t i = 0; i < repeat; ++i) {
    if (std::fwrite(bytes, 1, length, stream) != length) break;
    written += (long)length;
  }
  return written;
}

// With room 5, length 2 and repeat 3: two whole copies leave room 1, then at most one byte is
// copied, room becomes 0, and the result is 6. The full length is returned even when text is cut.
long BufferSink(void *context, const char *bytes, size_t length, size_t repeat) {
  BufferSinkState *state = static_cast<BufferSinkState *>(context);
  size_t left = repeat;
  while (left > 0 && state->room >= length) {
    std::memcpy(state->position, bytes, length);
    state->position += length;
    state->room -= (uint32_t)length;
    --left;
  }
  if (left > 0 && state->room > 0) {
    size_t n = Utf8CutLength(bytes, length, state->room);
    std::memcpy(state->position, bytes, n);
    state->position += n;
    // Whatever follows a cut copy would no longer be the text's next bytes.
    state->room = 0;
  }
  return (long)(length * repeat);
}

long FormatEngine(OutputSink sink, void *context, const char *format, va_list ap) {
  Args args;
  // Works on a copy, so the caller's va_list is left unused.
  va_copy(args.ap, ap);
  FloatFormatter floats;
  long total = 0;
  const char *p = format;
  while (*p) {
    // Literal text up to the next '%' goes to the sink as a single run.
    size_t run = std::strcspn(p, "%");
    if (run > 0) {
      long r = sink(context, p, run, 1);
      if (r < 0) break;
      total += r;
      p += run;
      // The format ended with literal text, so no conversion follows.
      if (*p == '\0') break;
    }
    FormatSpec spec;
    p += ParseFormatSpec(p, spec, args, floats);
    if (spec.conversion == 'n') {
      if (!(spec.flags & kSuppress)) StoreCount(spec, total);
    } else if (spec.conversion != 0 && !(spec.flags & kSuppress)) {
      long r = EmitField(sink, context, spec);
      // A negative sink result ends formatting; the total counted so far is returned.
      if (r < 0) break;
      total += r;
    }
  }
  va_end(args.ap);
  return total;
}

}  // namespace qxutl
