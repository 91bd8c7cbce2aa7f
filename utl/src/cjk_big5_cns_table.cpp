// Range tables between Big5 and CNS 11643 (as written in EUC-TW).
//
// A Big5 character with lead L (A1-FE) and trail T has the index
// (L - A1) * 157 + (T - 40) for T in 40-7E, and (L - A1) * 157 + 63 + (T - A1)
// for T in A1-FE. A CNS character has the index (row - A1) * 94 + (cell - A1)
// within its plane; kCnsBig5RangeTable adds (plane - 1) * 8836.
//
// The rows are those of this library in common/cjk/big5_cns.def, the one
// table (and its generator) that this library and qxcmn70 share; see there.
#include "cjk.h"

namespace qxutl {

#define QX_ROW_1(...) {__VA_ARGS__},
#define QX_ROW_0(...)

// {first Big5, last Big5, first CNS, last CNS (within the plane), plane},
// ordered by Big5 index.
const Big5CnsRange kBig5CnsRangeTable[] = {
#define QX_BIG5_CNS(utl, cmn, ...) QX_ROW_##utl(__VA_ARGS__)
#define QX_CNS_BIG5(utl, cmn, ...)
#include "../../common/cjk/big5_cns.def"
#undef QX_BIG5_CNS
#undef QX_CNS_BIG5
};
const size_t kBig5CnsRangeCount = sizeof kBig5CnsRangeTable / sizeof kBig5CnsRangeTable[0];

// {first Big5, last Big5, first CNS, last CNS (plane included)}, ordered by
// CNS index except the last row, which lies inside an earlier one.
const CnsBig5Range kCnsBig5RangeTable[] = {
#define QX_BIG5_CNS(utl, cmn, ...)
#define QX_CNS_BIG5(utl, cmn, ...) QX_ROW_##utl(__VA_ARGS__)
#include "../../common/cjk/big5_cns.def"
#undef QX_BIG5_CNS
#undef QX_CNS_BIG5
};
const size_t kCnsBig5RangeCount = sizeof kCnsBig5RangeTable / sizeof kCnsBig5RangeTable[0];
const size_t kCnsBig5OrderedCount = kCnsBig5RangeCount - 1;

#undef QX_ROW_1
#undef QX_ROW_0

}  // namespace qxutl
