// The library's own converters among Shift_JIS, EUC-JP and ISO-2022-JP, and
// between Big5 and EUC-TW.
//
// The Japanese converters share one shape: a decoder turns the source bytes
// into tokens (a JIS X 0208 pair, a half-width katakana byte, a single byte,
// or bytes copied unchanged because they do not form a character), and an
// encoder writes each token in the target encoding. Every pair of decoder and
// encoder is one row of kRoutes.
#include <algorithm>
#include <cstring>
#include <limits>

#include "cjk.h"

namespace qxutl {
namespace {

using Byte = uint8_t;

constexpr Byte kEsc = 0x1B;
constexpr Byte kSs2 = 0x8E;  // EUC single shift 2
constexpr Byte kToDoubleByte[] = {kEsc, '$', 'B'};
constexpr Byte kToSingleByte[] = {kEsc, '(', 'J'};

// Output bounded by the caller's room, one whole character at a time. With a
// null buffer it only counts.
class Output {
 public:
  Output(char *out, size_t room)
      : start_(reinterpret_cast<Byte *>(out)), left_(room ? room - 1 : 0), has_room_(room != 0), full_(room == 0) {}

  // Writes `n` bytes when they and `reserve` more bytes still fit.
  bool Put(const Byte *bytes, size_t n, size_t reserve = 0) {
    if (full_ || n + reserve > left_) {
      full_ = true;
      return false;
    }
    Write(bytes, n);
    return true;
  }
  bool Put2(Byte a, Byte b, size_t reserve = 0) {
    const Byte bytes[2] = {a, b};
    return Put(bytes, 2, reserve);
  }
  bool open() const { return !full_; }

  // Writes bytes that earlier Puts kept room for, even after a Put failed.
  void PutReserved(const Byte *bytes, size_t n) {
    if (n <= left_) Write(bytes, n);  // always, when the room was kept
  }

  CjkResult Finish() {
    if (start_ && has_room_) start_[written_] = 0;
    return {written_, !full_};
  }

 private:
  void Write(const Byte *bytes, size_t n) {
    if (start_) std::memcpy(start_ + written_, bytes, n);
    written_ += n;
    left_ -= n;
  }

  Byte *start_;
  size_t written_ = 0;
  size_t left_;
  bool has_room_;
  bool full_;
};

// ---------------------------------------------------------------------------
// JIS arithmetic and half-width katakana.

// Int is int for bytes and int64_t for the exported forms, whose callers may
// pass any int.
template <class Int>
inline void SjisPairToJis(Int &c1, Int &c2) {
  const Int adjust = c2 < 0x9F ? 1 : 0;
  const Int row_offset = c1 < 0xA0 ? 0x70 : 0xB0;
  const Int cell_offset = c2 < 0x80 ? 0x1F : (c2 < 0x9F ? 0x20 : 0x7E);
  c1 = 2 * (c1 - row_offset) - adjust;
  c2 -= cell_offset;
}

template <class Int>
inline void JisPairToSjis(Int &row, Int &cell) {
  const bool odd = (row & 1) != 0;
  const Int lead = (row + 1) / 2 + (row < 0x5F ? 0x70 : 0xB0);
  cell += odd ? (cell < 0x60 ? 0x1F : 0x20) : 0x7E;
  row = lead;
}

// Shift_JIS pairs of the full-width forms of the half-width katakana A1-DF
// (JIS X 0201 to JIS X 0208); the two sound marks become their full-width
// spacing forms.
constexpr uint16_t kHalfWidthKanaTable[0xDF - 0xA1 + 1] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342,  // A1-A8
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B,  // A9-B0
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,  // B1-B8
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E,  // B9-C0
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C,  // C1-C8
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,  // C9-D0
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,  // D1-D8
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,          // D9-DF
};

inline bool IsSjisLead(Byte b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
inline bool IsHalfWidthKana(Byte b) { return b >= 0xA1 && b <= 0xDF; }
inline bool IsEucByte(Byte b) { return b >= 0xA1 && b <= 0xFE; }

// ---------------------------------------------------------------------------
// Japanese tokens, decoders and encoders.

enum class Kind : uint8_t {
  kSingle,  // one byte outside any double-byte character
  kCopy,    // two bytes copied unchanged (not a character of the source)
  kPair,    // JIS X 0208 row and cell
  kKana,    // half-width katakana byte A1-DF
};

struct Token {
  Kind kind;
  Byte a, b;
};

inline Token Single(Byte b) { return {Kind::kSingle, b, 0}; }
inline Token Copy(Byte a, Byte b) { return {Kind::kCopy, a, b}; }

// Each decoder reads one token from [p, end) and advances p. A multibyte
// sequence cut by the end of the text gives its lone first byte as a single
// byte; nothing past `end` is read.
struct SjisDecoder {
  bool Next(const Byte *&p, const Byte *end, Token &t) {
    if (p == end) return false;
    const Byte c = *p++;
    if (IsSjisLead(c) && p != end) {
      const Byte d = *p++;
      if (d >= 0x40 && d <= 0xFC) {
        int row = c, cell = d;
        SjisPairToJis(row, cell);
        t = {Kind::kPair, static_cast<Byte>(row), static_cast<Byte>(cell)};
      } else {
        t = Copy(c, d);
      }
    } else if (IsHalfWidthKana(c)) {
      t = {Kind::kKana, c, 0};
    } else {
      t = Single(c);
    }
    return true;
  }
};

struct EucDecoder {
  bool Next(const Byte *&p, const Byte *end, Token &t) {
    if (p == end) return false;
    const Byte c = *p++;
    if ((c == kSs2 || IsEucByte(c)) && p != end) {
      const Byte d = *p++;
      if (c == kSs2)
        t = IsHalfWidthKana(d) ? Token{Kind::kKana, d, 0} : Copy(c, d);
      else
        t = IsEucByte(d) ? Token{Kind::kPair, static_cast<Byte>(c - 0x80), static_cast<Byte>(d - 0x80)}
                         : Copy(c, d);
    } else {
      t = Single(c);
    }
    return true;
  }
};

struct JisDecoder {
  bool double_byte = false;

  bool Next(const Byte *&p, const Byte *end, Token &t) {
    while (p != end && *p == kEsc) {
      // ESC $ x and ESC ( x are three bytes, every other escape two. The
      // escape is only read as far as the text goes.
      ++p;
      if (p == end) return false;
      const Byte kind = *p++;
      double_byte = kind == '$' || kind == 'K';
      if ((kind == '$' || kind == '(') && p != end) ++p;
    }
    if (p == end) return false;
    const Byte c = *p++;
    if (c == '\r' || c == '\n') {
      double_byte = false;
      t = Single(c);
    } else if (double_byte && p != end) {
      t = {Kind::kPair, c, *p++};
    } else {
      t = Single(c);
    }
    return true;
  }
};

struct EucEncoder {
  bool Put(const Token &t, Output &out) {
    switch (t.kind) {
      case Kind::kPair:
        return out.Put2(static_cast<Byte>(t.a + 0x80), static_cast<Byte>(t.b + 0x80));
      case Kind::kKana:
        return out.Put2(kSs2, t.a);
      case Kind::kCopy:
        return out.Put2(t.a, t.b);
      case Kind::kSingle:
        break;
    }
    return out.Put(&t.a, 1);
  }
  void End(Output &) {}
};

struct SjisEncoder {
  bool Put(const Token &t, Output &out) {
    if (t.kind == Kind::kPair) {
      int lead = t.a, trail = t.b;
      JisPairToSjis(lead, trail);
      return out.Put2(static_cast<Byte>(lead), static_cast<Byte>(trail));
    }
    if (t.kind == Kind::kCopy) return out.Put2(t.a, t.b);
    return out.Put(&t.a, 1);  // half-width katakana is its own byte here
  }
  void End(Output &) {}
};

// Writes ESC $ B before double-byte characters and ESC ( J before the first
// single byte after them and at the end. While in double-byte mode it keeps
// room for the closing escape, so a cut output still ends in single-byte mode.
struct JisEncoder {
  bool double_byte = false;

  bool Put(const Token &t, Output &out) {
    Byte buf[5];
    size_t n = 0;
    switch (t.kind) {
      case Kind::kKana:
      case Kind::kPair: {
        int row = t.a, cell = t.b;
        if (t.kind == Kind::kKana) {
          const uint16_t wide = kHalfWidthKanaTable[t.a - 0xA1];
          row = wide >> 8;
          cell = wide & 0xFF;
          SjisPairToJis(row, cell);
        }
        if (!double_byte) n = Append(buf, kToDoubleByte);
        buf[n++] = static_cast<Byte>(row);
        buf[n++] = static_cast<Byte>(cell);
        if (!out.Put(buf, n, sizeof kToSingleByte)) return false;
        double_byte = true;
        return true;
      }
      case Kind::kCopy:  // copied without a change of mode
        return out.Put2(t.a, t.b, double_byte ? sizeof kToSingleByte : 0);
      case Kind::kSingle:
        break;
    }
    if (double_byte) n = Append(buf, kToSingleByte);
    buf[n++] = t.a;
    if (!out.Put(buf, n)) return false;
    double_byte = false;
    return true;
  }
  void End(Output &out) {
    if (double_byte) out.PutReserved(kToSingleByte, sizeof kToSingleByte);
    double_byte = false;
  }

 private:
  static size_t Append(Byte *buf, const Byte (&escape)[3]) {
    std::memcpy(buf, escape, 3);
    return 3;
  }
};

template <class Decoder, class Encoder>
void ConvertJapanese(const Byte *p, const Byte *end, Output &out) {
  Decoder decoder;
  Encoder encoder;
  Token t;
  while (decoder.Next(p, end, t))
    if (!encoder.Put(t, out)) break;
  encoder.End(out);
}

// ---------------------------------------------------------------------------
// Big5 and EUC-TW.

constexpr int kCnsPlaneSize = 8836;
constexpr Byte kQuestionMarks[] = {'?', '?'};

// First row whose last index is not below `index` (the tables are ordered),
// or null when `index` lies between rows or beyond the last one.
template <class Row>
const Row *FindRow(const Row *rows, size_t count, int32_t Row::*first, int32_t Row::*last,
                   int32_t index) {
  const Row *row = std::lower_bound(rows, rows + count, index,
                                    [last](const Row &r, int32_t i) { return r.*last < i; });
  if (row == rows + count || index < row->*first) return nullptr;
  return row;
}

bool PutCns(int plane, int index, Output &out) {
  const Byte row = static_cast<Byte>(0xA1 + index / 94), cell = static_cast<Byte>(0xA1 + index % 94);
  if (plane == 1) return out.Put2(row, cell);
  const Byte bytes[4] = {kSs2, static_cast<Byte>(0xA0 + plane), row, cell};
  return out.Put(bytes, 4);
}

void ConvertBig5ToEucTw(const Byte *p, const Byte *end, Output &out) {
  while (p != end && out.open()) {
    const Byte c = *p++;
    if (c <= 0xA0 || c == 0xFF) {
      out.Put(&c, 1);
      continue;
    }
    int32_t index = -1;
    if (p != end) {
      const Byte t = *p++;
      if (t >= 0x40 && t <= 0x7E)
        index = (c - 0xA1) * 157 + (t - 0x40);
      else if (IsEucByte(t))
        index = (c - 0xA1) * 157 + 63 + (t - 0xA1);
    }
    const Big5CnsRange *row =
        index < 0 ? nullptr
                  : FindRow(kBig5CnsRangeTable, kBig5CnsRangeCount, &Big5CnsRange::first_big5,
                            &Big5CnsRange::last_big5, index);
    if (row)
      PutCns(row->plane, row->first_cns + (index - row->first_big5), out);
    else
      out.Put(kQuestionMarks, 2);
  }
}

void ConvertEucTwToBig5(const Byte *p, const Byte *end, Output &out) {
  while (p != end && out.open()) {
    const Byte c = *p++;
    if (c != kSs2 && (c <= 0xA0 || c == 0xFF)) {
      out.Put(&c, 1);
      continue;
    }
    int32_t index = -1;
    if (c == kSs2) {
      // 8E, plane byte, row, cell; a sequence cut by the end is invalid.
      if (end - p >= 3) {
        const Byte plane = p[0], row = p[1], cell = p[2];
        if (IsEucByte(row) && IsEucByte(cell))
          index = (plane - 0xA1) * kCnsPlaneSize + (row - 0xA1) * 94 + (cell - 0xA1);
        p += 3;
      } else {
        p = end;
      }
    } else if (p != end) {
      const Byte cell = *p++;
      if (IsEucByte(cell)) index = (c - 0xA1) * 94 + (cell - 0xA1);
    }
    const CnsBig5Range *row =
        index < 0 ? nullptr
                  : FindRow(kCnsBig5RangeTable, kCnsBig5OrderedCount, &CnsBig5Range::first_cns,
                            &CnsBig5Range::last_cns, index);
    if (!row) {
      out.Put(kQuestionMarks, 2);
      continue;
    }
    const int32_t big5 = row->first_big5 + (index - row->first_cns);
    const int trail = 0x40 + big5 % 157;
    out.Put2(static_cast<Byte>(0xA1 + big5 / 157), static_cast<Byte>(trail > 0x7E ? trail + 0x22 : trail));
  }
}

// ---------------------------------------------------------------------------
// Routes.

using Converter = void (*)(const Byte *, const Byte *, Output &);

struct RouteRow {
  CjkRoute route;
  int from_code, to_code;
  Converter convert;
  // Worst case output for n input bytes: (n * times_2 + 1) / 2 + extra.
  size_t times_2, extra;
};

constexpr int kCodeJis = 3, kCodeEuc = 4, kCodeSjis = 5, kCodeBig5 = 9, kCodeEucTw = 10;

// Worst cases: a half-width katakana byte widens to two (Shift_JIS to
// EUC-JP); ISO-2022-JP alternating one-byte characters with double-byte ones
// takes 4.5 (from Shift_JIS) or 3 (from EUC-JP) times the input plus the
// closing escape; Big5 to plane 2-16 doubles; a cut EUC-TW sequence becomes
// two question marks.
constexpr RouteRow kRoutes[] = {
    {CjkRoute::kSjisToEuc, kCodeSjis, kCodeEuc, ConvertJapanese<SjisDecoder, EucEncoder>, 4, 0},
    {CjkRoute::kEucToSjis, kCodeEuc, kCodeSjis, ConvertJapanese<EucDecoder, SjisEncoder>, 2, 0},
    {CjkRoute::kSjisToJis, kCodeSjis, kCodeJis, ConvertJapanese<SjisDecoder, JisEncoder>, 9, 3},
    {CjkRoute::kJisToSjis, kCodeJis, kCodeSjis, ConvertJapanese<JisDecoder, SjisEncoder>, 2, 0},
    {CjkRoute::kJisToEuc, kCodeJis, kCodeEuc, ConvertJapanese<JisDecoder, EucEncoder>, 2, 0},
    {CjkRoute::kEucToJis, kCodeEuc, kCodeJis, ConvertJapanese<EucDecoder, JisEncoder>, 6, 3},
    {CjkRoute::kBig5ToEucTw, kCodeBig5, kCodeEucTw, ConvertBig5ToEucTw, 4, 0},
    {CjkRoute::kEucTwToBig5, kCodeEucTw, kCodeBig5, ConvertEucTwToBig5, 2, 1},
};

const RouteRow &RowOf(CjkRoute route) { return kRoutes[static_cast<int>(route)]; }

CjkResult Run(CjkRoute route, const char *text, size_t length, Output &out) {
  const Byte *p = reinterpret_cast<const Byte *>(text);
  const Byte *end = p ? p + strnlen(text, length) : p;
  RowOf(route).convert(p, end, out);
  return out.Finish();
}

}  // namespace

CjkResult ConvertCjk(CjkRoute route, const char *text, size_t length, char *out, size_t room) {
  if (!out) room = 0;
  Output output(out, room);
  return Run(route, text, length, output);
}

size_t CjkOutputLength(CjkRoute route, const char *text) {
  Output counter(nullptr, std::numeric_limits<size_t>::max());
  return Run(route, text, std::numeric_limits<size_t>::max(), counter).length;
}

size_t CjkOutputRoom(CjkRoute route, size_t length) {
  const RouteRow &row = RowOf(route);
  const size_t max = std::numeric_limits<size_t>::max();
  if (length > (max - 1) / row.times_2) return max;
  const size_t room = (length * row.times_2 + 1) / 2 + row.extra + 1;
  return room < length ? max : room;
}

bool CjkRouteFor(int from_code, int to_code, CjkRoute *route) {
  for (const RouteRow &row : kRoutes) {
    if (row.from_code == from_code && row.to_code == to_code) {
      if (route) *route = row.route;
      return true;
    }
  }
  return false;
}

void SjisToJis(int *lead_row, int *trail_cell) {
  if (!lead_row || !trail_cell) return;
  int64_t a = *lead_row, b = *trail_cell;
  SjisPairToJis(a, b);
  *lead_row = static_cast<int>(a);
  *trail_cell = static_cast<int>(b);
}

void JisToSjis(int *row_lead, int *cell_trail) {
  if (!row_lead || !cell_trail) return;
  int64_t a = *row_lead, b = *cell_trail;
  JisPairToSjis(a, b);
  *row_lead = static_cast<int>(a);
  *cell_trail = static_cast<int>(b);
}

uint16_t WidenHalfWidthKana(unsigned byte) {
  return byte >= 0xA1 && byte <= 0xDF ? kHalfWidthKanaTable[byte - 0xA1] : 0;
}

}  // namespace qxutl
