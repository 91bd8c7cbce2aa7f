// The byte-level code converters: the three Japanese encodings into each
// other, Big5 and EUC-TW through range tables, and the two single-byte
// pairs. One engine per family; the exported routines write without a bound
// (their callers size the output), everything inside the library passes the
// room it has.
#ifndef QXCMN_MBUTIL_CONVERT_H
#define QXCMN_MBUTIL_CONVERT_H

#include <cstddef>
#include <cstdint>

namespace qxcmn {

enum class Route : int {
  kSjisToEuc,
  kEucToSjis,
  kSjisToJis,
  kEucToJis,
  kJisToSjis,
  kJisToEuc,
  kBig5ToEucTw,
  kEucTwToBig5,
  kIso88595To1251,
  kCp1251To88595,
  kIso88592To1250,
  kCp1250To88592,
};

struct ConvertResult {
  size_t length;  // bytes written before the terminator
  bool complete;  // false when the room ran out
};

// Converts the NUL-terminated src along route into out, writing at most room
// bytes including the terminator (room 0 writes nothing); a null out only
// counts. The output is cut on a character boundary when the room runs out.
ConvertResult Convert(Route route, const char *src, char *out, size_t room);
// Room that always suffices for a source of n bytes (terminator included).
size_t ConvertRoom(Route route, size_t n);
// The length of the longest prefix of src[0, n) that the route reads in
// whole units exactly as it reads them inside the longer text: no unit of
// it, and no look-ahead, reaches past n. *kanji tells whether an
// ISO-2022-JP source is in kanji mode after the prefix.
size_t WholeUnits(Route route, const char *src, size_t n, bool *kanji);

// The byte length the current code set's Windows/Unix counterpart gives the
// text: Shift_JIS counted as EUC-JP, Big5 as EUC-TW and back; the plain
// length for any other code set.
size_t CounterpartLength(int code, const char *text);

// Full-width Shift_JIS pair (lead << 8 | trail) of the half-width kana byte
// A1-DF.
uint16_t WideKana(unsigned byte);

struct Big5CnsRow {
  int32_t big5First, big5Last, cnsFirst, cnsLast, plane;
};
struct CnsBig5Row {
  int32_t big5First, big5Last, cnsFirst, cnsLast;
};
extern const Big5CnsRow kBig5CnsRows[];
extern const size_t kBig5CnsRowCount;
extern const CnsBig5Row kCnsBig5Rows[];
extern const size_t kCnsBig5RowCount;

}  // namespace qxcmn

#endif
