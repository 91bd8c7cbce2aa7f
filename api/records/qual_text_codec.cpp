// The compact text codecs: every item is followed by one backslash, a text
// item is preceded by its length item (counted in the codec character set).
#include "records/qual_text_codec.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "qx/api/qualtext.h"
#include "qx/qxfree.h"
#include "qx/utl/charset.h"
#include "qx/utl/mbstring.h"
#include "records/record_desc.h"
#include "records/record_heap.h"

namespace qx::qual {
namespace {

using rec::kMaxRecordNesting;

// A negative value means no codec set: text lengths are plain client byte counts. Each thread has
// its own setting.
thread_local int32_t t_codecCharset = -1;
// Detail text for the last codec error of this thread; every top-level encoder and decoder clears
// it first.
thread_local std::string t_detail;

// Longest tail of the input copied into a detail text, for values and for operands.
constexpr size_t kValueDetailCut = 225;
constexpr size_t kOperandDetailCut = 220;
// Unit in which HandOut sizes encoded blocks.
constexpr size_t kEncodeStep = 1024;

CharsetCode ClientCharset() { return InitMbutilExt(-1); }

// "(<what> -- <up to cut bytes of rest>)".
void SetDetail(const char *what, const char *rest, size_t cut) {
  t_detail = "(";
  t_detail += what;
  if (rest) {
    t_detail += " -- ";
    // Example: what "value format" and rest "7\abc" give "(value format -- 7\abc)". Only the first
    // cut bytes of rest are copied.
    t_detail.append(rest, strnlen(rest, cut));
  }
  t_detail += ")";
}
void SetDetailPlain(const char *text) { t_detail = text; }

// ---- numbers with the 32-bit semantics of the stored texts -------------

const char *SkipSpace(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  return p;
}

// Sign and digits as a 64-bit magnitude, saturating; *end after the digits.
bool ScanInteger(const char *p, bool *negative, uint64_t *magnitude) {
  p = SkipSpace(p);
  *negative = false;
  if (*p == '+' || *p == '-') *negative = (*p++ == '-');
  uint64_t m = 0;
  bool any = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    any = true;
    if (m < (uint64_t{1} << 40)) m = m * 10 + static_cast<uint64_t>(*p - '0');
  }
  *magnitude = m;
  return any;
}

// atol of a 32-bit long: out-of-range texts saturate.
int32_t ToLong(const char *p) {
  bool neg;
  uint64_t m;
  if (!ScanInteger(p, &neg, &m)) return 0;
  // Example: "-2147483648" gives INT32_MIN exactly. "-2147483649" and every larger magnitude also
  // give INT32_MIN. A text without digits reads 0.
  if (neg) return m > uint64_t{2147483648u} ? INT32_MIN : static_cast<int32_t>(-static_cast<int64_t>(m));
  return m > uint64_t{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(m);
}

// strtoul of a 32-bit unsigned long: overflow gives the maximum, a minus
// sign negates modulo 2^32.
uint32_t ToULong(const char *p) {
  bool neg;
  uint64_t m;
  if (!ScanInteger(p, &neg, &m)) return 0;
  // Example: "4294967296" gives UINT32_MAX. "-1" gives 4294967295 through the modulo negation
  // below.
  if (m > UINT32_MAX) return UINT32_MAX;
  uint32_t u = static_cast<uint32_t>(m);
  return neg ? 0u - u : u;
}

// A decimal real: [sign] digits [. digits] [e [sign] digits]; words such as
// inf or nan and hexadecimal forms read as 0, and so does a number beyond
// the range of a double: the text form has no word for infinity, so such a
// value could not be written back.
double ToReal(const char *p) {
  p = SkipSpace(p);
  std::string s;
  if (*p == '+' || *p == '-') s += *p++;
  bool digits = false;
  while (*p >= '0' && *p <= '9') s += *p++, digits = true;
  if (*p == '.') {
    s += *p++;
    while (*p >= '0' && *p <= '9') s += *p++, digits = true;
  }
  if (!digits) return 0.0;
  // The exponent is kept only when a digit follows; "2e" and "2e+" read as 2.
  if (*p == 'e' || *p == 'E') {
    std::string e(1, 'e');
    const char *q = p + 1;
    if (*q == '+' || *q == '-') e += *q++;
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') e += *q++;
      s += e;
    }
  }
  double value = std::strtod(s.c_str(), nullptr);
  // Example: "1e400" overflows to infinity and so reads as 0.
  return std::isfinite(value) ? value : 0.0;
}

// ---- writer ---------------------------------------------------------------

class Writer {
 public:
  // The encoded text built so far; each writer call appends whole items to it.
  std::string out;
  // Every item, including an empty one, ends with exactly one backslash.
  void item(std::string_view text) {
    out.append(text);
    out += '\\';
  }
  void u(uint32_t n) { fmt("%u", n); }
  void l(int32_t n) { fmt("%d", n); }
  // Ten significant digits, so a real with more precision comes back rounded after a round trip.
  void real(double d) { fmt("%.10lg", d); }
  // Set when a text could not be written so that it decodes again.
  int32_t failed = 0;
  // L\T\ with L counted in the codec character set. A text that ends
  // inside a character of the client set is refused: its last bytes would
  // join the backslash after it when the text is read back.
  void text(const char *t) {
    // A null text is written like an empty one, as "0\" followed by an empty item.
    size_t len = t ? std::strlen(t) : 0;
    bool cut = false;
    fmt("%zu", CodecTextLength(t ? t : "", len, &cut));
    item(std::string_view(t ? t : "", len));
    // Only the first failure is kept. Writing goes on, and the encoders check failed after the
    // whole tree is written.
    if (cut && failed == 0) {
      SetDetail("text ends inside a character", t, kValueDetailCut);
      failed = kMsgMalformed;
    }
  }

 private:
  template <class... A>
  void fmt(const char *f, A... a) {
    char b[64];
    // Every format used here is one number, which fits the 64-byte buffer.
    int n = std::snprintf(b, sizeof b, f, a...);
    item(std::string_view(b, static_cast<size_t>(n)));
  }
};

// Each byte becomes two lowercase hex digits, high nibble first.
std::string Hex(const unsigned char *bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 15];
  }
  return s;
}

// The data types written through Writer::text, matching the text case of WriteValueItem and the
// reader.
bool IsTextType(uint32_t t) { return t == 4 || t == 5 || t == 10 || t == 42 || t == 43; }

// The value item(s) after the data type.
int32_t WriteValueItem(Writer &w, const QXValueStruct &v) {
  const auto &x = v.value;
  switch (v.dataType) {
    case 0: return 0;
    case 1: w.u(x.keyword); return 0;
    case 2: w.l(x.integerValue); return 0;
    case 3: w.real(x.realValue); return 0;
    case 4: case 5: case 10: case 42: case 43: w.text(x.text); return 0;
    case 6: case 8: case 40: w.u(x.enumValue); return 0;
    // The signed time, date and time-of-day values are written as their 32-bit unsigned pattern,
    // and the reader casts them back. Example: -1 is written 4294967295 and reads back as -1.
    case 7: w.u(static_cast<uint32_t>(x.timeValue)); return 0;
    case 13: w.u(static_cast<uint32_t>(x.dateValue)); return 0;
    case 14: w.u(static_cast<uint32_t>(x.timeOfDay)); return 0;
    case 9: {
      // Written as type, count, then one hex item. A null list, or one without bytes, gives type
      // or count 0 and an empty item, which ReadHexBytes accepts for count 0.
      const QXByteList *b = x.byteList;
      w.u(b ? b->type : 0);
      uint32_t n = (b && b->bytes) ? b->count : 0;
      w.u(n);
      w.item(n ? Hex(b->bytes, n) : std::string());
      return 0;
    }
    case 11: {
      const QXAttachStruct *a = x.attachment;
      // A null attachment writes only the single item 0.
      if (!a) {
        w.l(0);
        return 0;
      }
      w.l(a->originalSize);
      w.l(a->compressedSize);
      w.item(a->name ? a->name : "");
      return 0;
    }
    // The currency record is first encoded to its own text, then written as one length-counted
    // text item, so the backslashes inside it do not end the item.
    case 12: {
      std::string t;
      if (int32_t rc = EncodeCurrencyText(x.currency, &t)) return rc;
      w.text(t.c_str());
      return 0;
    }
    case 41: {
      const QXCoordList *c = x.coordList;
      uint32_t n = (c && c->items) ? c->count : 0;
      w.u(n);
      // A zero count is followed by one empty item, which the reader requires.
      if (!n) w.item("");
      for (uint32_t i = 0; i < n; ++i) {
        w.l(c->items[i].x);
        w.l(c->items[i].y);
      }
      return 0;
    }
    // Any other type writes the first 32-bit word of the value union, which the reader's default
    // case stores back as unsignedValue.
    default: {
      uint32_t first;
      std::memcpy(&first, &x, sizeof first);
      w.u(first);
      return 0;
    }
  }
}

// The type item is always written, even when the value that follows fails.
void WriteValue(Writer &w, const QXValueStruct &v, int32_t *rc) {
  w.u(v.dataType);
  *rc = WriteValueItem(w, v);
}

// Operand tags whose only payload is a field id.
bool IsFieldTag(uint32_t t) { return t == 1 || (t >= 13 && t <= 26) || t == 50 || t == 51 || t == 99; }
// Operand tags whose payload is a currency-part record.
bool IsCurrencyFieldTag(uint32_t t) { return t == 6 || (t >= 54 && t <= 56); }

int32_t WriteQualifier(Writer &w, const QXQualifierStruct *q, int depth);

void WriteCurrencyPart(Writer &w, const QXCurrencyPart *c) {
  QXCurrencyPart empty{};
  // A null currency part is written as an all-zero part with no code.
  if (!c) c = &empty;
  w.u(c->fieldId);
  w.u(c->partTag);
  if (c->partTag == 4) w.text(c->currencyCode);
}

int32_t WriteOperand(Writer &w, const QXFieldValueOrArithStruct &o, int depth) {
  // Depth grows by one for each nested operand, arithmetic step or embedded query, which bounds
  // the recursion.
  if (depth > kMaxRecordNesting) {
    SetDetailPlain("(nesting too deep)");
    return kMsgMalformed;
  }
  w.u(o.tag);
  if (IsFieldTag(o.tag)) {
    w.u(o.u.fieldId);
    return 0;
  }
  if (IsCurrencyFieldTag(o.tag)) {
    WriteCurrencyPart(w, o.u.currencyField);
    return 0;
  }
  switch (o.tag) {
    case 2: {
      int32_t rc;
      WriteValue(w, o.u.value, &rc);
      return rc;
    }
    case 3: {
      const QXArithOpStruct *a = o.u.arithOp;
      // Operation 6 carries only the right operand, on both the writing and the reading side.
      if (!a || a->operation < 1 || a->operation > 6) return kMsgBadArithOp;
      w.u(a->operation);
      if (a->operation != 6)
        if (int32_t rc = WriteOperand(w, a->operandLeft, depth + 1)) return rc;
      return WriteOperand(w, a->operandRight, depth + 1);
    }
    case 4:
      w.u(o.u.statusHistory.enumValue);
      w.u(o.u.statusHistory.userOrTime);
      return 0;
    case 5:
      w.u(o.u.valueSet.count);
      for (uint32_t i = 0; i < o.u.valueSet.count; ++i) {
        int32_t rc;
        WriteValue(w, o.u.valueSet.items[i], &rc);
        if (rc) return rc;
      }
      return 0;
    case 52: w.u(o.u.variableNumber); return 0;
    case 53: {
      const QXQueryOperand *q = o.u.query;
      if (!q) return kMsgNullInput;
      w.text(q->schema);
      w.text(q->server);
      w.u(q->valueField);
      w.u(q->multiValueCode);
      // A missing or empty sub-qualifier is written as the single item 0, which ReadQualifier
      // reads as an empty qualifier.
      if (!q->qualifier || q->qualifier->operation == 0) {
        w.u(0);
        return 0;
      }
      return WriteQualifier(w, q->qualifier, depth + 1);
    }
    default: return kMsgBadOperandTag;
  }
}

int32_t WriteQualifier(Writer &w, const QXQualifierStruct *q, int depth) {
  if (depth > kMaxRecordNesting) {
    SetDetailPlain("(nesting too deep)");
    return kMsgMalformed;
  }
  // Operations 1 and 2 carry two sub-qualifiers, 3 carries one, 4 a relation and 5 a field id. 0
  // and anything above 5 are refused.
  if (!q || q->operation == 0 || q->operation > 5) return kMsgBadQualifierOp;
  w.u(q->operation);
  switch (q->operation) {
    case 1: case 2:
      if (int32_t rc = WriteQualifier(w, q->u.andor.left, depth + 1)) return rc;
      return WriteQualifier(w, q->u.andor.right, depth + 1);
    case 3: return WriteQualifier(w, q->u.notQualifier, depth + 1);
    case 4: {
      const QXRelOpStruct *r = q->u.relationalOperation;
      if (!r) return kMsgNullInput;
      if (r->operation < 1 || r->operation > 8) return kMsgBadRelOp;
      w.u(r->operation);
      if (int32_t rc = WriteOperand(w, r->operandLeft, depth + 1)) return rc;
      return WriteOperand(w, r->operandRight, depth + 1);
    }
    // Operation 5 writes just the field id.
    default: w.u(q->u.fieldId); return 0;
  }
}

int32_t WriteAssign(Writer &w, const QXAssignStruct &a, int depth);

int32_t WriteAssignList(Writer &w, const QXAssignList &list, int depth) {
  // Each element is written one level deeper than the list's owner.
  for (uint32_t i = 0; i < list.count; ++i)
    if (int32_t rc = WriteAssign(w, list.items[i], depth + 1)) return rc;
  return 0;
}

int32_t WriteAssign(Writer &w, const QXAssignStruct &a, int depth) {
  if (depth > kMaxRecordNesting) {
    SetDetailPlain("(nesting too deep)");
    return kMsgMalformed;
  }
  // Types 0 to 8 are written as 100 to 108, which lets the reader tell them from the older form
  // whose leading item is a data type below 100.
  if (a.assignType > 8) return kMsgMalformed;
  w.u(a.assignType + 100);
  switch (a.assignType) {
    case 0: return 0;
    case 1: {
      int32_t rc;
      WriteValue(w, a.u.value, &rc);
      return rc;
    }
    case 2: {
      const QXAssignFieldStruct *f = a.u.field;
      if (!f) return kMsgNullInput;
      w.text(f->server);
      w.text(f->schema);
      w.u(f->tag);
      if (f->tag == 1) {
        // The field id is written signed; the reader reads it signed and casts it back, so the bit
        // pattern survives.
        w.l(static_cast<int32_t>(f->u.fieldId));
      } else if (f->tag == 6) {
        const QXCurrencyPart *c = f->u.currencyField;
        QXCurrencyPart empty{};
        if (!c) c = &empty;
        w.l(static_cast<int32_t>(c->fieldId));
        w.u(c->partTag);
        if (c->partTag == 4) w.text(c->currencyCode);
      } else if (f->tag == 4) {
        char b[32];
        // Both numbers share one item, separated by a blank; ReadAssignField splits the item at
        // the first blank.
        std::snprintf(b, sizeof b, "%u %u", f->u.statusHistory.enumValue, f->u.statusHistory.userOrTime);
        w.item(b);
      } else {
        return kMsgBadAssignFieldTag;
      }
      if (f->qualifier.operation == 0) {
        w.u(0);
      } else if (int32_t rc = WriteQualifier(w, &f->qualifier, depth + 1)) {
        return rc;
      }
      w.u(f->noMatchOption);
      w.u(f->multiMatchOption);
      return 0;
    }
    case 3: w.text(a.u.process); return 0;
    case 4: {
      const QXArithOpAssignStruct *o = a.u.arithOp;
      if (!o || o->operation < 1 || o->operation > 6) return kMsgBadArithOp;
      w.u(o->operation);
      if (o->operation != 6)
        if (int32_t rc = WriteAssign(w, o->operandLeft, depth + 1)) return rc;
      return WriteAssign(w, o->operandRight, depth + 1);
    }
    case 5: {
      const QXFunctionAssignStruct *f = a.u.function;
      if (!f) return kMsgNullInput;
      w.u(f->functionCode);
      w.u(f->parameterList.count);
      return WriteAssignList(w, f->parameterList, depth);
    }
    case 6: {
      const QXDDEStruct *d = a.u.dde;
      if (!d) return kMsgNullInput;
      w.text(d->serviceName);
      w.text(d->topic);
      w.u(d->action);
      w.text(d->pathToProgram);
      w.text(d->command);
      w.text(d->item);
      return 0;
    }
    case 7: {
      const QXAssignSQLStruct *s = a.u.sql;
      if (!s) return kMsgNullInput;
      w.text(s->server);
      w.text(s->sqlCommand);
      w.u(s->valueIndex);
      w.u(s->noMatchOption);
      w.u(s->multiMatchOption);
      return 0;
    }
    default: {
      const QXAssignFilterApiStruct *f = a.u.filterApi;
      if (!f) return kMsgNullInput;
      w.text(f->serviceName);
      w.u(f->inputValues.count);
      if (int32_t rc = WriteAssignList(w, f->inputValues, depth)) return rc;
      w.u(f->valueIndex);
      return 0;
    }
  }
}

// Hands the text to the caller in a block of whole 1024-byte steps plus the
// terminator, as the buffer-growing encoders have always sized it.
int32_t HandOut(const std::string &text, char **out) {
  // Example: a text of 1500 bytes gets (1500/1024+1)*1024+1 = 2049 bytes, and an empty text gets
  // 1025.
  size_t size = (text.size() / kEncodeStep + 1) * kEncodeStep + 1;
  char *block = static_cast<char *>(rec::heapAlloc(size));
  if (!block) return kMsgNoMemory;
  std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  *out = block;
  return 0;
}

// ---- reader ---------------------------------------------------------------

struct Reader {
  // Cursor into a NUL-terminated text. Most failed reads leave it partly advanced; only item and
  // text leave it unchanged.
  const char *p;

  // The bytes up to the next backslash; false (cursor unchanged) when no
  // backslash follows.
  bool item(std::string_view *out) {
    // The search is for the next backslash, so a plain item cannot contain one; text items avoid
    // this by being length-counted.
    const char *bs = std::strchr(p, '\\');
    if (!bs) return false;
    *out = std::string_view(p, static_cast<size_t>(bs - p));
    p = bs + 1;
    return true;
  }
  // The item is converted with ToULong without checking its characters, so an item with no digits
  // reads as 0 and still succeeds.
  bool u(uint32_t *n) {
    std::string_view s;
    if (!item(&s)) return false;
    *n = ToULong(std::string(s).c_str());
    return true;
  }
  bool l(int32_t *n) {
    std::string_view s;
    if (!item(&s)) return false;
    *n = ToLong(std::string(s).c_str());
    return true;
  }
  bool i(int32_t *n) { return l(n); }
  bool real(double *d) {
    std::string_view s;
    if (!item(&s)) return false;
    *d = ToReal(std::string(s).c_str());
    return true;
  }
  // L\T\: the length in codec bytes, the text in client bytes. A negative
  // length, a text shorter than its length or no backslash after it fail.
  bool text(std::string *out, size_t minLen = 0, size_t maxLen = SIZE_MAX) {
    // Example "3\abc\": declared 3, n 3, p[3] is a backslash, so "abc" is read. Because the bytes
    // are counted, the text may itself contain backslashes.
    const char *start = p;
    int32_t declared;
    if (!l(&declared) || declared < 0 || static_cast<size_t>(declared) < minLen ||
        static_cast<size_t>(declared) > maxLen) {
      p = start;
      return false;
    }
    size_t avail = std::strlen(p);
    // With a codec set in use, the declared codec length is turned into client bytes; a count that
    // cannot be reached exactly comes back as more than avail.
    size_t n = CodecLengthToClientBytes(p, avail, static_cast<size_t>(declared));
    if (n > avail || p[n] != '\\' || (n < static_cast<size_t>(declared) && CodecCharset() < 0)) {
      p = start;
      return false;
    }
    out->assign(p, n);
    p += n + 1;
    return true;
  }
  // A fixed-width text member: the text must fit with its terminator.
  bool fixed(char *dest, size_t cap, size_t minLen) {
    std::string s;
    // Reading with maxLen cap-1 ensures the text and its terminator fit the member.
    if (!text(&s, minLen, cap - 1) || s.size() >= cap) return false;
    std::memcpy(dest, s.c_str(), s.size() + 1);
    return true;
  }
};

// Returns nullptr when allocation fails; callers report that as kMsgNoMemory.
char *HeapText(const std::string &s) {
  char *t = static_cast<char *>(rec::heapAlloc(s.size() + 1));
  if (t) std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

template <class T>
T *HeapRecord() {
  return static_cast<T *>(rec::heapCalloc(1, sizeof(T)));
}

// Accepts either letter case, although Hex writes lowercase.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// count bytes as hex pairs, then a backslash.
int32_t ReadHexBytes(Reader &r, uint32_t count, unsigned char **bytes) {
  std::string_view s;
  // The item must hold exactly two digits per byte; for count 0 that is an empty item, and nothing
  // is allocated.
  if (!r.item(&s) || s.size() != size_t{count} * 2) return kMsgMalformed;
  if (!count) return 0;
  auto *b = static_cast<unsigned char *>(rec::heapAlloc(count));
  if (!b) return kMsgNoMemory;
  for (uint32_t k = 0; k < count; ++k) {
    int hi = HexDigit(s[2 * k]), lo = HexDigit(s[2 * k + 1]);
    if (hi < 0 || lo < 0) {
      rec::heapFree(b);
      return kMsgMalformed;
    }
    b[k] = static_cast<unsigned char>(hi * 16 + lo);
  }
  *bytes = b;
  return 0;
}

// Values inside assignments carry no locator after an attachment's name; every other value does.
enum class AttachForm { WithLocator, NameOnly };

// The value item(s) of data type `type` into v (v->dataType set first, so
// that a failure is released by the value's free routine).
int32_t ReadValueItem(Reader &r, uint32_t type, QXValueStruct *v, AttachForm attachForm) {
  // Types above 43 are refused before dataType is set, so the value stays empty.
  if (type > 43) return kMsgBadDataType;
  v->dataType = type;
  auto &x = v->value;
  switch (type) {
    case 0: return 0;
    // Read as written ("%u"), so that every keyword number reads back.
    case 1: return r.u(&x.keyword) ? 0 : kMsgMalformed;
    case 2: return r.l(&x.integerValue) ? 0 : kMsgMalformed;
    case 3: return r.real(&x.realValue) ? 0 : kMsgMalformed;
    case 4: case 5: case 10: case 42: case 43: {
      std::string s;
      if (!r.text(&s)) return kMsgMalformed;
      return (x.text = HeapText(s)) ? 0 : kMsgNoMemory;
    }
    case 7: {
      uint32_t t;
      if (!r.u(&t)) return kMsgMalformed;
      x.timeValue = static_cast<int32_t>(t);
      return 0;
    }
    case 13: case 14: {
      uint32_t t;
      if (!r.u(&t)) return kMsgMalformed;
      if (type == 13) x.dateValue = static_cast<int32_t>(t);
      else x.timeOfDay = static_cast<int32_t>(t);
      return 0;
    }
    case 9: {
      uint32_t listType, count;
      if (!r.u(&listType) || !r.u(&count)) return kMsgMalformed;
      // The count is checked against the remaining input before anything is allocated, so a huge
      // count cannot cause a huge allocation.
      if (size_t{count} * 2 > std::strlen(r.p)) return kMsgMalformed;
      auto *b = HeapRecord<QXByteList>();
      if (!b) return kMsgNoMemory;
      x.byteList = b;
      b->type = listType;
      if (int32_t rc = ReadHexBytes(r, count, &b->bytes)) return rc;
      // The count is stored only after the bytes are read, so a failed read leaves a list with no
      // counted bytes.
      b->count = count;
      return 0;
    }
    case 11: {
      int32_t orig, comp;
      std::string_view name;
      if (!r.l(&orig)) return kMsgMalformed;
      auto *a = HeapRecord<QXAttachStruct>();
      if (!a) return kMsgNoMemory;
      x.attachment = a;
      if (!r.l(&comp) || !r.item(&name)) return kMsgMalformed;
      a->originalSize = orig;
      a->compressedSize = comp;
      if (!(a->name = HeapText(std::string(name)))) return kMsgNoMemory;
      if (attachForm == AttachForm::NameOnly) {
        a->location.locationType = 2;
        return 0;
      }
      uint32_t locType;
      if (!r.u(&locType)) return kMsgMalformed;
      if (locType == 2) {
        a->location.locationType = 2;
        // A buffer locator carries comp bytes as hex; with comp 0 or below, no byte item follows.
        if (comp > 0) {
          if (static_cast<size_t>(comp) * 2 > std::strlen(r.p)) return kMsgMalformed;
          if (int32_t rc = ReadHexBytes(r, static_cast<uint32_t>(comp), &a->location.u.buf.buffer)) return rc;
          a->location.u.buf.bufferSize = static_cast<uint32_t>(comp);
        }
      } else if (locType > 2) {
        // Locator types above 2 are refused.
        return kMsgMalformed;
      } else {
        a->location.locationType = locType;  // a file locator carries no name here
      }
      return 0;
    }
    case 12: {
      std::string s;
      if (!r.text(&s)) return kMsgMalformed;
      auto *c = HeapRecord<QXCurrencyStruct>();
      if (!c) return kMsgNoMemory;
      x.currency = c;
      // The text item is itself a currency text in the format of EncodeCurrencyText.
      return DecodeCurrencyText(s.c_str(), c);
    }
    case 41: {
      uint32_t count;
      if (!r.u(&count)) return kMsgMalformed;
      auto *c = HeapRecord<QXCoordList>();
      if (!c) return kMsgNoMemory;
      x.coordList = c;
      if (count == 0) {
        std::string_view empty;
        // A zero count must be followed by one empty item, as WriteValueItem writes it.
        return r.item(&empty) && empty.empty() ? 0 : kMsgMalformed;
      }
      // Each coordinate pair takes at least four bytes ("0\0\"), which bounds the count before
      // allocation.
      if (size_t{count} * 4 > std::strlen(r.p)) return kMsgMalformed;
      c->items = static_cast<QXCoordStruct *>(rec::heapCalloc(count, sizeof(QXCoordStruct)));
      if (!c->items) return kMsgNoMemory;
      c->count = count;
      for (uint32_t k = 0; k < count; ++k)
        if (!r.l(&c->items[k].x) || !r.l(&c->items[k].y)) return kMsgMalformed;
      return 0;
    }
    // Reads the one word that WriteValueItem's default writes.
    default: {  // 6, 8, 40 and the other types: one unsigned word
      uint32_t n;
      if (!r.u(&n)) return kMsgMalformed;
      x.unsignedValue = n;
      return 0;
    }
  }
}

// "digits...\" after blanks and tabs.
bool StartsWithNumberItem(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  // A backslash anywhere later is enough here; the item itself may still hold characters other
  // than digits.
  return *p >= '0' && *p <= '9' && std::strchr(p, '\\');
}
const char *SkipBlanks(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

int32_t ReadValue(Reader &r, QXValueStruct *v) {
  r.p = SkipBlanks(r.p);
  const char *start = r.p;
  if (!StartsWithNumberItem(r.p)) {
    SetDetail("value format", start, kValueDetailCut);
    return kMsgMalformed;
  }
  uint32_t type;
  // Cannot fail, because StartsWithNumberItem found a backslash ahead.
  r.u(&type);
  int32_t rc = ReadValueItem(r, type, v, AttachForm::WithLocator);
  if (rc == kMsgMalformed) SetDetail("value format", start, kValueDetailCut);
  return rc;
}

int32_t ReadQualifier(Reader &r, QXQualifierStruct *q, int depth);

int32_t OperandError(const char *what, const char *at) {
  SetDetail(what, at, kOperandDetailCut);
  return kMsgMalformed;
}

int32_t ReadOperand(Reader &r, QXFieldValueOrArithStruct *o, int depth) {
  if (depth > kMaxRecordNesting) return OperandError("nesting too deep", r.p);
  const char *start = r.p;
  uint32_t tag;
  if (!r.u(&tag)) return OperandError("field/value/arith format", start);
  // Tags outside the accepted set fail with kMsgBadOperandTag and set no detail.
  if (!IsFieldTag(tag) && tag != 2 && tag != 3 && tag != 4 && tag != 5 && !(tag >= 50 && tag <= 56) &&
      tag != 6)
    return kMsgBadOperandTag;
  const char *at = r.p;
  if (IsFieldTag(tag)) {
    o->tag = tag;
    return r.u(&o->u.fieldId) ? 0 : OperandError("missing fva field id", at);
  }
  if (IsCurrencyFieldTag(tag)) {
    auto *c = HeapRecord<QXCurrencyPart>();
    if (!c) return kMsgNoMemory;
    o->tag = tag;
    o->u.currencyField = c;
    if (!r.u(&c->fieldId)) return OperandError("missing fva field id", at);
    if (!r.u(&c->partTag)) return OperandError("missing fva currency part tag", at);
    // Only part 4 carries a currency code, as WriteCurrencyPart writes it.
    if (c->partTag == 4 && !r.fixed(c->currencyCode, sizeof c->currencyCode, 0))
      return OperandError("missing fva currency code", at);
    return 0;
  }
  switch (tag) {
    case 2: {
      o->tag = 2;
      int32_t rc = ReadValue(r, &o->u.value);
      return rc;
    }
    case 3: {
      uint32_t op;
      if (!r.u(&op)) {
        SetDetail("missing arith op", at, kOperandDetailCut);
        return kMsgBadArithOp;
      }
      // An operation outside 1 to 6 is refused before any record is allocated.
      if (op < 1 || op > 6) return kMsgBadArithOp;
      auto *a = HeapRecord<QXArithOpStruct>();
      if (!a) return kMsgNoMemory;
      o->tag = 3;
      o->u.arithOp = a;
      a->operation = op;
      if (op != 6)
        if (int32_t rc = ReadOperand(r, &a->operandLeft, depth + 1)) return rc;
      return ReadOperand(r, &a->operandRight, depth + 1);
    }
    case 4: {
      o->tag = 4;
      if (!r.u(&o->u.statusHistory.enumValue) || !r.u(&o->u.statusHistory.userOrTime))
        return OperandError("missing fva stat hist", at);
      uint32_t part = o->u.statusHistory.userOrTime;
      // After both numbers are read, only parts 1 and 2 are accepted.
      return part == 1 || part == 2 ? 0 : kMsgBadStatHistPart;
    }
    case 5: {
      uint32_t count;
      // A value set needs at least two values, and two bytes of input for each, before allocation.
      if (!r.u(&count) || count < 2 || size_t{count} * 2 > std::strlen(r.p))
        return OperandError("bad value set", at);
      o->tag = 5;
      QXValueList &set = o->u.valueSet;
      set.items = static_cast<QXValueStruct *>(rec::heapCalloc(count, sizeof(QXValueStruct)));
      if (!set.items) return kMsgNoMemory;
      set.count = count;
      for (uint32_t k = 0; k < count; ++k)
        if (int32_t rc = ReadValue(r, &set.items[k])) return rc;
      return 0;
    }
    case 52:
      o->tag = 52;
      return r.u(&o->u.variableNumber) ? 0 : OperandError("missing local id", at);
    case 53: {
      auto *qo = HeapRecord<QXQueryOperand>();
      if (!qo) return kMsgNoMemory;
      o->tag = 53;
      o->u.query = qo;
      // Schema and server must be non-empty.
      if (!r.fixed(qo->schema, sizeof qo->schema, 1) || !r.fixed(qo->server, sizeof qo->server, 1) ||
          !r.u(&qo->valueField) || !r.u(&qo->multiValueCode))
        return OperandError("bad embedded query", at);
      // A sub-qualifier record is always allocated, even when it decodes to the empty qualifier.
      if (!(qo->qualifier = HeapRecord<QXQualifierStruct>())) return kMsgNoMemory;
      return ReadQualifier(r, qo->qualifier, depth + 1);
    }
    default: return kMsgBadOperandTag;
  }
}

int32_t ReadQualifier(Reader &r, QXQualifierStruct *q, int depth) {
  r.p = SkipBlanks(r.p);
  if (!StartsWithNumberItem(r.p)) {
    SetDetail("missing cond op", r.p, kOperandDetailCut);
    return kMsgMalformed;
  }
  // The depth is checked only after a number item was found, so a missing item reports "missing
  // cond op" first.
  if (depth > kMaxRecordNesting) {
    SetDetail("nesting too deep", r.p, kOperandDetailCut);
    return kMsgMalformed;
  }
  uint32_t op;
  r.u(&op);
  // Operation 0 is accepted here as the empty qualifier and reads nothing more.
  if (op > 5) return kMsgBadQualifierOp;
  q->operation = op;
  switch (op) {
    case 0: return 0;
    case 1: case 2:
      if (!(q->u.andor.left = HeapRecord<QXQualifierStruct>())) return kMsgNoMemory;
      if (int32_t rc = ReadQualifier(r, q->u.andor.left, depth + 1)) return rc;
      if (!(q->u.andor.right = HeapRecord<QXQualifierStruct>())) return kMsgNoMemory;
      return ReadQualifier(r, q->u.andor.right, depth + 1);
    case 3:
      if (!(q->u.notQualifier = HeapRecord<QXQualifierStruct>())) return kMsgNoMemory;
      return ReadQualifier(r, q->u.notQualifier, depth + 1);
    case 4: {
      auto *rel = HeapRecord<QXRelOpStruct>();
      if (!rel) return kMsgNoMemory;
      q->u.relationalOperation = rel;
      const char *at = r.p;
      uint32_t relOp;
      if (!r.u(&relOp)) {
        SetDetail("missing rel op", at, kOperandDetailCut);
        return kMsgMalformed;
      }
      if (relOp < 1 || relOp > 8) return kMsgBadRelOp;
      rel->operation = relOp;
      if (int32_t rc = ReadOperand(r, &rel->operandLeft, depth + 1)) return rc;
      return ReadOperand(r, &rel->operandRight, depth + 1);
    }
    // Operation 5 reads a field id.
    default:
      if (!r.u(&q->u.fieldId)) {
        SetDetail("missing cond op", r.p, kOperandDetailCut);
        return kMsgMalformed;
      }
      return 0;
  }
}

// ---- assignments ----------------------------------------------------------

int32_t AssignError(const char *what) {
  // Example: what "field" gives the detail "(bad assign value -- field)".
  std::string s = "bad assign value -- ";
  s += what;
  SetDetail(s.c_str(), nullptr, 0);
  return kMsgMalformed;
}

int32_t ReadAssign(Reader &r, QXAssignStruct *a, int depth);

// The older form: a value of data type `type` that is the whole rest.
int32_t ReadOldValueAssign(Reader &r, uint32_t type, QXAssignStruct *a) {
  const char *rest = r.p;
  QXValueStruct &v = a->u.value;
  switch (type) {
    case 0: break;
    // The keyword goes through ToLong and a cast, so "-1" becomes 4294967295.
    case 1: v.value.keyword = static_cast<uint32_t>(ToLong(rest)); break;
    case 13: v.value.dateValue = ToLong(rest); break;
    case 2: v.value.integerValue = ToLong(rest); break;
    case 7: v.value.timeValue = ToLong(rest); break;
    case 14: v.value.timeOfDay = ToLong(rest); break;
    case 3: v.value.realValue = ToReal(rest); break;
    case 6: case 8: v.value.enumValue = ToULong(rest); break;
    case 4: case 5: case 10: case 42: case 43:
      if (!(v.value.text = HeapText(rest))) return kMsgNoMemory;
      break;
    // The whole rest becomes the currency value text, and the code, date and functional currencies
    // stay empty.
    case 12: {
      auto *c = HeapRecord<QXCurrencyStruct>();
      if (!c) return kMsgNoMemory;
      a->assignType = 1;
      v.dataType = 12;
      v.value.currency = c;
      if (!(c->value = HeapText(rest))) return kMsgNoMemory;
      r.p = rest + std::strlen(rest);
      return 0;
    }
    default:
      // The detail copies the whole rest without a cut.
      SetDetail("bad assign value", rest, SIZE_MAX);
      return kMsgMalformed;
  }
  a->assignType = 1;
  v.dataType = type;
  r.p = rest + std::strlen(rest);
  return 0;
}

int32_t ReadAssignList(Reader &r, QXAssignList *list, uint32_t count, int depth) {
  if (!count) return 0;
  // Each assignment takes at least four bytes of input, which bounds the count before allocation.
  if (size_t{count} * 4 > std::strlen(r.p)) return kMsgMalformed;  // each assignment needs 4 bytes or more
  list->items = static_cast<QXAssignStruct *>(rec::heapCalloc(count, sizeof(QXAssignStruct)));
  if (!list->items) return kMsgNoMemory;
  list->count = count;
  for (uint32_t k = 0; k < count; ++k)
    if (int32_t rc = ReadAssign(r, &list->items[k], depth + 1)) return rc;
  return 0;
}

int32_t ReadAssignField(Reader &r, QXAssignStruct *a, int depth) {
  auto *f = HeapRecord<QXAssignFieldStruct>();
  if (!f) return kMsgNoMemory;
  a->assignType = 2;
  a->u.field = f;
  f->tag = 1;
  uint32_t tag;
  if (!r.fixed(f->server, sizeof f->server, 0) || !r.fixed(f->schema, sizeof f->schema, 0) || !r.u(&tag))
    return AssignError("field");
  if (tag != 1 && tag != 4 && tag != 6) return kMsgBadAssignFieldTag;
  f->tag = tag;
  if (tag == 1) {
    int32_t id;
    if (!r.l(&id)) return AssignError("field");
    f->u.fieldId = static_cast<uint32_t>(id);
  } else if (tag == 6) {
    auto *c = HeapRecord<QXCurrencyPart>();
    if (!c) return kMsgNoMemory;
    f->u.currencyField = c;
    int32_t id;
    if (!r.l(&id) || !r.u(&c->partTag)) return AssignError("field");
    c->fieldId = static_cast<uint32_t>(id);
    if (c->partTag == 4 && !r.fixed(c->currencyCode, sizeof c->currencyCode, 0)) return AssignError("field");
  } else {
    std::string_view s;
    if (!r.item(&s)) return AssignError("field");
    std::string t(s);
    // The status-history item must contain a blank; the numbers before and after it are the
    // enumeration value and the part.
    const char *blank = std::strchr(t.c_str(), ' ');
    if (!blank) return AssignError("field");
    f->u.statusHistory.enumValue = ToULong(t.c_str());
    f->u.statusHistory.userOrTime = ToULong(blank + 1);
  }
  // The qualifier is always read; the single item 0 gives the empty qualifier.
  if (int32_t rc = ReadQualifier(r, &f->qualifier, depth + 1)) return rc;
  if (!r.u(&f->noMatchOption)) return AssignError("missing no match -- field");
  // The no-match option must be 1 to 4 and the multi-match option 1 to 7.
  if (f->noMatchOption < 1 || f->noMatchOption > 4) return kMsgBadNoMatch;
  if (!r.u(&f->multiMatchOption)) {
    SetDetailPlain("(bad assign value -- missing multi match - field)");
    return kMsgMalformed;
  }
  if (f->multiMatchOption < 1 || f->multiMatchOption > 7) return kMsgBadMultiMatch;
  return 0;
}

int32_t ReadAssign(Reader &r, QXAssignStruct *a, int depth) {
  if (depth > kMaxRecordNesting) {
    SetDetailPlain("(nesting too deep)");
    return kMsgMalformed;
  }
  r.p = SkipBlanks(r.p);
  // A text that does not start with a digit after blanks is reported as missing input rather than
  // as malformed.
  if (!(*r.p >= '0' && *r.p <= '9')) {
    SetDetailPlain("(missing assign info)");
    return kMsgNullInput;
  }
  uint32_t lead;
  if (!r.u(&lead)) {
    SetDetailPlain("(missing assign info)");
    return kMsgMalformed;
  }
  // A leading item below 100 is a data type of the older form; 100 and above is an assignment kind
  // plus 100.
  if (lead < 100) return ReadOldValueAssign(r, lead, a);
  uint32_t kind = lead - 100;
  switch (kind) {
    // Lead 100 is the empty assignment and reads nothing more.
    case 0: return 0;
    case 1: {
      a->assignType = 1;
      uint32_t type;
      if (!r.u(&type)) return AssignError("value");
      int32_t rc = ReadValueItem(r, type, &a->u.value, AttachForm::NameOnly);
      if (rc == kMsgMalformed) {
        if (IsTextType(type)) return AssignError("char/diary");
        if (type == 12) return AssignError("currency");
        if (type == 11) return AssignError("value");
        SetDetailPlain("(bad assign value)");
      }
      return rc;
    }
    case 2: return ReadAssignField(r, a, depth);
    // The length is read first only to check it: more than 255, or nothing after it, fails with
    // kMsgBadProcess. The cursor is then rewound so that text reads the length again together with
    // the bytes.
    case 3: {
      a->assignType = 3;
      const char *start = r.p;
      int32_t len;
      if (!r.l(&len)) return AssignError("process");
      if (len > 255 || *r.p == '\0') return kMsgBadProcess;
      r.p = start;
      std::string s;
      if (!r.text(&s)) return AssignError("process");
      return (a->u.process = HeapText(s)) ? 0 : kMsgNoMemory;
    }
    case 4: {
      auto *o = HeapRecord<QXArithOpAssignStruct>();
      if (!o) return kMsgNoMemory;
      a->assignType = 4;
      a->u.arithOp = o;
      if (!r.u(&o->operation)) return AssignError("arithmetic");
      if (o->operation < 1 || o->operation > 6) return kMsgBadArithOp;
      if (o->operation != 6)
        if (int32_t rc = ReadAssign(r, &o->operandLeft, depth + 1)) return rc;
      return ReadAssign(r, &o->operandRight, depth + 1);
    }
    case 5: {
      auto *f = HeapRecord<QXFunctionAssignStruct>();
      if (!f) return kMsgNoMemory;
      a->assignType = 5;
      a->u.function = f;
      uint32_t count;
      if (!r.u(&f->functionCode)) return AssignError("function");
      // Function codes must lie in 1 to 48.
      if (f->functionCode < 1 || f->functionCode > 48) return kMsgBadFunctionCode;
      if (!r.u(&count)) return AssignError("function");
      int32_t rc = ReadAssignList(r, &f->parameterList, count, depth);
      // The generic function detail is set only when no deeper read left a detail of its own.
      return rc == kMsgMalformed && t_detail.empty() ? AssignError("function") : rc;
    }
    case 6: {
      auto *d = HeapRecord<QXDDEStruct>();
      if (!d) return kMsgNoMemory;
      a->assignType = 6;
      a->u.dde = d;
      std::string service, topic, path, command, item;
      if (!r.text(&service) || !r.text(&topic) || !r.u(&d->action)) return AssignError("dde");
      // The DDE action must be 1, 2 or 3.
      if (d->action < 1 || d->action > 3) return kMsgBadDdeAction;
      if (!r.text(&path) || !r.text(&command) || !r.text(&item)) return AssignError("dde");
      if (!(d->serviceName = HeapText(service)) || !(d->topic = HeapText(topic)) ||
          !(d->pathToProgram = HeapText(path)) || !(d->command = HeapText(command)) ||
          !(d->item = HeapText(item)))
        return kMsgNoMemory;
      return 0;
    }
    case 7: {
      auto *s = HeapRecord<QXAssignSQLStruct>();
      if (!s) return kMsgNoMemory;
      a->assignType = 7;
      a->u.sql = s;
      std::string command;
      // The SQL command must be at least one byte long.
      if (!r.fixed(s->server, sizeof s->server, 0) || !r.text(&command, 1) || !r.u(&s->valueIndex))
        return AssignError("sql");
      if (!(s->sqlCommand = HeapText(command))) return kMsgNoMemory;
      if (!r.u(&s->noMatchOption)) return AssignError("missing no match - sql");
      if (s->noMatchOption < 1 || s->noMatchOption > 4) return kMsgBadNoMatch;
      if (!r.u(&s->multiMatchOption)) return AssignError("missing multi match - sql");
      uint32_t m = s->multiMatchOption;
      // Multi-match options 0, 5 and 6 are refused; other values pass, including those above 7.
      if (m == 0 || m == 5 || m == 6) return kMsgBadMultiMatch;
      return 0;
    }
    case 8: {
      auto *f = HeapRecord<QXAssignFilterApiStruct>();
      if (!f) return kMsgNoMemory;
      a->assignType = 8;
      a->u.filterApi = f;
      uint32_t count;
      // The service name may hold at most 64 bytes plus its terminator.
      if (!r.fixed(f->serviceName, 65, 0)) {
        SetDetailPlain("(bad service name -- filter api)");
        return kMsgMalformed;
      }
      if (!r.u(&count)) {
        SetDetailPlain("(bad num items -- filter api)");
        return kMsgMalformed;
      }
      if (int32_t rc = ReadAssignList(r, &f->inputValues, count, depth)) {
        if (rc == kMsgMalformed && t_detail.empty()) SetDetailPlain("(bad num items -- filter api)");
        return rc;
      }
      if (!r.u(&f->valueIndex)) {
        SetDetailPlain("(bad value index -- filter api)");
        return kMsgMalformed;
      }
      return 0;
    }
    default:
      SetDetail("bad assign value", r.p, kValueDetailCut);
      return kMsgMalformed;
  }
}

// Currency-text items: at most 10 digits, then a backslash.
bool CurrencyNumber(const char *&p, uint32_t *n) {
  const char *q = p;
  while (*q >= '0' && *q <= '9') ++q;
  size_t digits = static_cast<size_t>(q - p);
  if (digits == 0 || digits > 10 || *q != '\\') return false;
  uint64_t v = std::strtoull(p, nullptr, 10);
  if (v > UINT32_MAX) return false;
  *n = static_cast<uint32_t>(v);
  p = q + 1;
  return true;
}
// Length item, then exactly that many bytes, then a backslash; minLen and maxLen bound the
// declared length.
bool CurrencyText(const char *&p, std::string *out, size_t minLen, size_t maxLen) {
  uint32_t len;
  if (!CurrencyNumber(p, &len) || len < minLen || len > maxLen) return false;
  if (strnlen(p, len) < len || p[len] != '\\') return false;
  out->assign(p, len);
  p += len + 1;
  return true;
}

}  // namespace

// ---- public pieces -------------------------------------------------------

CodecCharsetScope::CodecCharsetScope(int32_t charset) : previous_(t_codecCharset) { t_codecCharset = charset; }
// The setting in force before the scope is restored, so nested scopes unwind in order on the same
// thread.
CodecCharsetScope::~CodecCharsetScope() { t_codecCharset = previous_; }
int32_t CodecCharset() { return t_codecCharset; }
const std::string &CodecDetail() { return t_detail; }
void ClearCodecDetail() { t_detail.clear(); }

namespace {

// The length in the codec character set of one client character, converted
// on its own. ASCII is one byte in every codec set that can be counted.
size_t CharCodecLength(const char *c, size_t n, CharsetCode client, int32_t codec) {
  // Single ASCII bytes, and any character when the client and codec sets are the same, count their
  // own byte length without conversion.
  if ((n == 1 && static_cast<unsigned char>(*c) < 0x80) || client == codec) return n;
  char one[8] = {0};
  char out[3 * sizeof one + 1] = {0};
  // At most seven bytes are copied into the zeroed eight-byte buffer, so the single character
  // stays terminated for the conversion.
  std::memcpy(one, c, n < sizeof one ? n : sizeof one - 1);
  convertStrExt(one, client, out, codec);
  return std::strlen(out);
}

// Client text counted character by character in the codec character set,
// the same way when encoding and decoding, so that every text the encoder
// writes decodes again whatever characters it holds (a conversion of the
// whole text would stop at a byte invalid in the client set, and unmappable
// characters would count the length of a substitute). The walk takes at
// most `avail` bytes and stops before a character that would take the count
// past `limit`; characters that count nothing are taken where they stand.
struct CodecCount {
  size_t clientBytes = 0;
  size_t codecBytes = 0;
  bool cutCharacter = false;  // the last character runs past `avail`
};
CodecCount CountInCodec(const char *text, size_t avail, size_t limit, int32_t codec) {
  CharsetCode client = ClientCharset();
  CodecCount count;
  while (count.clientBytes < avail) {
    const char *c = text + count.clientBytes;
    size_t n = static_cast<size_t>(mbbytesinchartype(c, client));
    // The walk stops where the client set reports a character of no bytes.
    if (n == 0) break;
    // A character that would run past avail is cut to the bytes that remain, and the cut is
    // reported.
    if (n > avail - count.clientBytes) {
      count.cutCharacter = true;
      n = avail - count.clientBytes;
    }
    size_t cost = CharCodecLength(c, n, client, codec);
    // Stops before a character whose cost would exceed limit. A zero-cost character never fails
    // this test, so it is taken even when the limit is reached.
    if (cost > limit - count.codecBytes) break;
    count.clientBytes += n;
    count.codecBytes += cost;
  }
  return count;
}

}  // namespace

// No codec set at all, or a set convertible to UTF-8, counts as countable.
bool CodecCharsetCountable(int32_t charset) { return charset < 0 || mbcanconvert(charset, CS_UTF8) != 0; }

size_t CodecTextLength(const char *text, size_t len, bool *cutCharacter) {
  if (cutCharacter) *cutCharacter = false;
  int32_t codec = t_codecCharset;
  // Without a codec set, or for an empty text, the length is the byte length.
  if (codec < 0 || len == 0) return len;
  // Measured as the decoder will see it: followed by the backslash.
  std::string written(text, len);
  written += '\\';
  // Only the first len bytes are counted; the backslash is there so that a character reaching the
  // end of the text is measured as the decoder will meet it.
  CodecCount count = CountInCodec(written.c_str(), len, SIZE_MAX, codec);
  if (cutCharacter) *cutCharacter = count.cutCharacter;
  return count.codecBytes;
}

size_t CodecLengthToClientBytes(const char *text, size_t avail, size_t codecBytes) {
  int32_t codec = t_codecCharset;
  // Without a codec set, codec and client lengths are the same.
  if (codec < 0) return codecBytes;
  CodecCount count = CountInCodec(text, avail, codecBytes, codec);
  // Fewer codec bytes than declared: more than is there.
  return count.codecBytes == codecBytes ? count.clientBytes : avail + 1;
}

int32_t EncodeCurrencyText(const QXCurrencyStruct *c, std::string *out) {
  out->clear();
  // An empty record is the empty text, as the decoder reads it (an empty
  // code could not be read back).
  if (!c || ((!c->value || !*c->value) && !c->currencyCode[0] && c->conversionDate == 0 &&
             (!c->functionalCurrencies.items || c->functionalCurrencies.count == 0)))
    return 0;
  // Currency texts are counted in plain bytes, with no codec set conversion.
  auto text = [out](const char *t) {
    size_t len = t ? std::strlen(t) : 0;
    *out += std::to_string(len) + '\\';
    out->append(t ? t : "", len);
    *out += '\\';
  };
  text(c->value);
  text(c->currencyCode);
  *out += std::to_string(static_cast<uint32_t>(c->conversionDate)) + '\\';
  uint32_t n = c->functionalCurrencies.items ? c->functionalCurrencies.count : 0;
  *out += std::to_string(n) + '\\';
  for (uint32_t i = 0; i < n; ++i) {
    text(c->functionalCurrencies.items[i].value);
    text(c->functionalCurrencies.items[i].currencyCode);
  }
  return 0;
}

int32_t DecodeCurrencyText(const char *text, QXCurrencyStruct *c) {
  if (!text || !c) return kMsgNullInput;
  std::memset(c, 0, sizeof *c);
  // An empty text gives the empty record with result 0, the counterpart of the encoder's empty
  // output.
  if (!*text) return 0;
  const char *p = text;
  std::string value, code;
  uint32_t date, count;
  auto fail = [c](int32_t rc) {
    rec::clearRecord(rec::dCurrencyStruct, c);
    std::memset(c, 0, sizeof *c);
    return rc;
  };
  // The code must be 1 to 3 bytes long.
  if (!CurrencyText(p, &value, 0, SIZE_MAX) || !CurrencyText(p, &code, 1, 3) || !CurrencyNumber(p, &date))
    return fail(kMsgMalformed);
  const char *countAt = p;
  // A zero count must be written exactly "0\"; for example "00\" is refused.
  if (!CurrencyNumber(p, &count) || (count == 0 && p != countAt + 2)) return fail(kMsgMalformed);
  if (count > std::strlen(p) / 8) return fail(kMsgMalformed);  // each needs 8 bytes or more
  // From here on, fail clears everything allocated so far, so a failure leaves the record empty.
  if (!(c->value = HeapText(value))) return fail(kMsgNoMemory);
  std::memcpy(c->currencyCode, code.c_str(), code.size() + 1);
  c->conversionDate = static_cast<QXTimestamp>(date);
  if (count) {
    auto *items = static_cast<QXFuncCurrencyStruct *>(rec::heapCalloc(count, sizeof(QXFuncCurrencyStruct)));
    if (!items) return fail(kMsgNoMemory);
    c->functionalCurrencies.items = items;
    c->functionalCurrencies.count = count;
    for (uint32_t i = 0; i < count; ++i) {
      if (!CurrencyText(p, &value, 0, SIZE_MAX) || !CurrencyText(p, &code, 1, 3)) return fail(kMsgMalformed);
      if (!(items[i].value = HeapText(value))) return fail(kMsgNoMemory);
      std::memcpy(items[i].currencyCode, code.c_str(), code.size() + 1);
    }
  }
  // Text left after the last item makes the whole decode fail.
  if (*p) return fail(kMsgMalformed);
  return 0;
}

int32_t EncodeQualifierText(const QXQualifierStruct *q, char **out) {
  *out = nullptr;
  ClearCodecDetail();
  // A null or empty qualifier leaves *out null and returns 0.
  if (!q || q->operation == 0) return 0;
  Writer w;
  if (int32_t rc = WriteQualifier(w, q, 0)) return rc;
  // A text that ends inside a character fails the encode even though writing finished.
  if (w.failed) return w.failed;
  return HandOut(w.out, out);
}

int32_t EncodeAssignText(const QXAssignStruct *a, char **out) {
  *out = nullptr;
  ClearCodecDetail();
  // A null or empty assignment leaves *out null and returns 0.
  if (!a || a->assignType == 0) return 0;
  Writer w;
  if (int32_t rc = WriteAssign(w, *a, 0)) return rc;
  if (w.failed) return w.failed;
  return HandOut(w.out, out);
}

namespace {

// The frame of the top-level decoders: the record starts empty, a null
// cursor is refused with nullDetail, and a failure leaves the record empty
// and the cursor where it was.
template <class R, class Read, class Free>
int32_t DecodeTop(const char **cursor, R *record, const char *nullDetail, Read read, Free release) {
  ClearCodecDetail();
  if (!record) return kMsgNullInput;
  std::memset(record, 0, sizeof *record);
  if (!cursor || !*cursor) {
    if (nullDetail) SetDetailPlain(nullDetail);
    return kMsgNullInput;
  }
  Reader r{*cursor};
  // The read may leave partial records attached; release frees them before the record is zeroed
  // again.
  int32_t rc = read(r, record);
  if (rc) {
    release(record, 0);
    std::memset(record, 0, sizeof *record);
    return rc;
  }
  *cursor = r.p;
  return 0;
}

}  // namespace

int32_t DecodeQualifierText(const char **cursor, QXQualifierStruct *q) {
  return DecodeTop(cursor, q, "(missing cond op)",
                   [](Reader &r, QXQualifierStruct *rec) { return ReadQualifier(r, rec, 0); }, FreeQXQualifierStruct);
}

int32_t DecodeAssignText(const char **cursor, QXAssignStruct *a) {
  return DecodeTop(cursor, a, "(null input buffer)",
                   [](Reader &r, QXAssignStruct *rec) { return ReadAssign(r, rec, 0); }, FreeQXAssignStruct);
}

int32_t DecodeValue(const char **cursor, QXValueStruct *value) {
  return DecodeTop(cursor, value, nullptr, [](Reader &r, QXValueStruct *rec) { return ReadValue(r, rec); },
                   FreeQXValueStruct);
}

}  // namespace qx::qual

using namespace qx::qual;

extern "C" int32_t EncodeValueText(const QXValueStruct *value, uint32_t *position, uint32_t bufferSize,
                                   char *buffer) {
  ClearCodecDetail();
  if (!value || !position || !buffer) return kMsgNullInput;
  Writer w;
  int32_t rc;
  WriteValue(w, *value, &rc);
  if (rc) return rc;
  if (w.failed) return w.failed;
  // The value plus its terminator must fit between *position and bufferSize. Example: bufferSize
  // 10, position 4 and "2\5\" of 4 bytes need 5 of the 6 free bytes, so it fits.
  if (*position > bufferSize || w.out.size() + 1 > bufferSize - *position) return kCodecBufferShort;
  std::memcpy(buffer + *position, w.out.c_str(), w.out.size() + 1);
  *position += static_cast<uint32_t>(w.out.size());
  return 0;
}

extern "C" int32_t DecodeValueText(const char **cursor, QXValueStruct *value) {
  return DecodeValue(cursor, value);
}
