// Range tables between Big5 and CNS 11643 planes 1 to 4: the rows of this
// library in common/cjk/big5_cns.def, the one table (and its generator) that
// this library and qxutl70 share; see there.
#include "mbutil/convert.h"

namespace qxcmn {

#define QX_ROW_1(...) {__VA_ARGS__},
#define QX_ROW_0(...)

// {Big5 first, Big5 last, CNS first, CNS last (within the plane), plane}
const Big5CnsRow kBig5CnsRows[] = {
#define QX_BIG5_CNS(utl, cmn, ...) QX_ROW_##cmn(__VA_ARGS__)
#define QX_CNS_BIG5(utl, cmn, ...)
#include "../../../common/cjk/big5_cns.def"
#undef QX_BIG5_CNS
#undef QX_CNS_BIG5
};
const size_t kBig5CnsRowCount = sizeof kBig5CnsRows / sizeof kBig5CnsRows[0];

// {Big5 first, Big5 last, CNS first, CNS last}, CNS across planes:
// (plane - 1) * 8836 + the index within the plane.
const CnsBig5Row kCnsBig5Rows[] = {
#define QX_BIG5_CNS(utl, cmn, ...)
#define QX_CNS_BIG5(utl, cmn, ...) QX_ROW_##cmn(__VA_ARGS__)
#include "../../../common/cjk/big5_cns.def"
#undef QX_BIG5_CNS
#undef QX_CNS_BIG5
};
const size_t kCnsBig5RowCount = sizeof kCnsBig5Rows / sizeof kCnsBig5Rows[0];

#undef QX_ROW_1
#undef QX_ROW_0

}  // namespace qxcmn
