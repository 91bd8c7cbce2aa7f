// The code-set table: one row per CharsetCode the library knows, with its
// names, its two process flags, its longest character and the forms its
// characters take. Every length rule, lead-byte test and converter name of
// the library is read from these rows.
#ifndef QXCMN_MBUTIL_CODESET_TABLE_H
#define QXCMN_MBUTIL_CODESET_TABLE_H

#include <cstdint>

namespace qxcmn {

// Up to three inclusive byte ranges; unused slots are empty (first > last).
struct ByteRanges {
  struct Range {
    uint8_t first, last;
  } r[3];
  constexpr bool Holds(unsigned b) const {
    for (const Range &x : r)
      if (b >= x.first && b <= x.last) return true;
    return false;
  }
};
constexpr ByteRanges::Range kNoRange{1, 0};

// One kind of character: the bytes it may start with, its length, and the
// bytes allowed at each following position.
struct CharForm {
  ByteRanges lead;
  uint8_t length;  // 0: unused slot
  ByteRanges trail[3];
};

struct CodeSetRow {
  int32_t code;
  const char *shortName;  // written by SetCodePage; "" for none
  const char *converter;  // ICU converter for the text classes
  bool multibyte;         // the process flags InitMbutilExt derives
  bool japanese;
  uint8_t maxLength;      // longest character in bytes
  CharForm forms[3];      // none: every byte is a character
};

// The row of a code; unknown codes get a single-byte row without a short
// name.
const CodeSetRow &CodeSetOf(int code);

// Length of the character at p in the row's rules (see mblenExt).
int RowCharLength(const CodeSetRow &row, const unsigned char *p, unsigned max);
// Length of the character at p, never below 1 and never past a NUL.
inline int RowCharBytes(const CodeSetRow &row, const unsigned char *p) {
  int n = RowCharLength(row, p, row.maxLength);
  return n < 1 ? 1 : n;
}
bool RowIsLeadByte(const CodeSetRow &row, unsigned b);

}  // namespace qxcmn

#endif
