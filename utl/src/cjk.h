// Internal interface of the library's own Japanese and Chinese converters.
//
// The exported converters write without a bound (their callers size the
// output). Everything inside the library uses ConvertCjk instead, which never
// writes more than the room it is given and always terminates the output.
#ifndef QX_UTL_SRC_CJK_H
#define QX_UTL_SRC_CJK_H

#include <cstddef>
#include <cstdint>

namespace qxutl {

// One member per conversion pair the library does itself.
enum class CjkRoute : int {
  kSjisToEuc,
  kEucToSjis,
  kSjisToJis,
  kJisToSjis,
  kJisToEuc,
  kEucToJis,
  kBig5ToEucTw,
  kEucTwToBig5,
};

struct CjkResult {
  size_t length;  // bytes written before the terminating NUL
  bool complete;  // false when the output was cut for lack of room
};

// Converts `text` (at most `length` bytes; a NUL byte ends it sooner) along
// `route` into `out`, writing at most `room` bytes including the terminating
// NUL. When the room runs out the output ends on a character boundary (and an
// ISO-2022-JP output still returns to single-byte mode) and `complete` is
// false. `room` 0 writes nothing. Absent `text` counts as empty.
CjkResult ConvertCjk(CjkRoute route, const char *text, size_t length, char *out, size_t room);

// Room (terminating NUL included) that is always enough for a text of
// `length` bytes along `route`.
size_t CjkOutputRoom(CjkRoute route, size_t length);

// The route for a pair of character-set codes (3 ISO-2022-JP, 4 EUC-JP,
// 5 Shift_JIS, 9 Big5, 10 EUC-TW); false for every other pair.
bool CjkRouteFor(int from_code, int to_code, CjkRoute *route);

// Bytes the route writes for `text` (up to its NUL), terminator not counted.
size_t CjkOutputLength(CjkRoute route, const char *text);

// Shift_JIS lead and trail to JIS X 0208 row and cell, and back. Both work
// in place on one pair.
void SjisToJis(int *lead_row, int *trail_cell);
void JisToSjis(int *row_lead, int *cell_trail);

// Full-width Shift_JIS pair (lead << 8 | trail) of the half-width katakana
// byte A1-DF.
uint16_t WidenHalfWidthKana(unsigned byte);

// Range tables between Big5 and CNS 11643 (indexes as described in
// cjk_big5_cns_table.cpp).
struct Big5CnsRange {
  int32_t first_big5, last_big5, first_cns, last_cns, plane;
};
struct CnsBig5Range {
  int32_t first_big5, last_big5, first_cns, last_cns;
};
extern const Big5CnsRange kBig5CnsRangeTable[];
extern const size_t kBig5CnsRangeCount;
extern const CnsBig5Range kCnsBig5RangeTable[];
extern const size_t kCnsBig5RangeCount;
// Rows of kCnsBig5RangeTable in CNS order; the rows after them are never
// reached by a lookup.
extern const size_t kCnsBig5OrderedCount;

}  // namespace qxutl

#endif
