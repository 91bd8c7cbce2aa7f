// Prints the Big5 <-> CNS 11643 range tables of
// genutil/src/mbutil/big5_cns_table.cpp (pasted between its markers).
//
//     g++ -O2 -o /tmp/big5_cns genutil/tools/big5_cns_ranges.cpp && /tmp/big5_cns
//
// Each Big5 character goes through glibc iconv (BIG5 -> UCS-4BE -> EUC-TW);
// the ranges this library has always mapped its own way (kOwnRows) are laid
// over the result. Runs of characters whose CNS indexes rise by one within
// one plane become one row. The reverse table inverts the forward one, keyed
// by the cross-plane CNS index ((plane - 1) * 8836 + index); where two Big5
// characters reach one CNS character both rows are kept, the lower Big5
// index first, so a lookup (first containing row) takes the lower one.
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBig5Count = 94 * 157;
constexpr int kPlane = 8836;

struct Row {
  int big5First, big5Last, cnsFirst, cnsLast, plane;
};

// The library's own ranges: {Big5 first, Big5 last, CNS first, CNS last,
// plane}; plane 0 removes a mapping.
constexpr Row kOwnRows[] = {
    {0, 147, 0, 147, 1},         {148, 148, 149, 149, 1},   {149, 149, 148, 148, 1},
    {234, 407, 282, 455, 1},     {471, 1882, 3290, 4701, 1}, {5872, 5881, 470, 479, 1},
    {6180, 6180, 2, 2, 4},       {6290, 6290, 3323, 3323, 1}, {6280, 6289, 0, 9, 2},
    {9574, 9574, 3093, 3093, 2},  {9575, 11211, 3293, 4929, 2}, {13932, 13932, 3218, 3218, 3},
};

int Convert(iconv_t cd, const unsigned char *in, size_t n, unsigned char *out, size_t room) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in));
  char *op = reinterpret_cast<char *>(out);
  size_t il = n, ol = room;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return -1;
  return static_cast<int>(room - ol);
}

}  // namespace

int main() {
  iconv_t toUcs = iconv_open("UCS-4BE", "BIG5"), toCns = iconv_open("EUC-TW", "UCS-4BE");
  std::vector<int> plane(kBig5Count, 0), index(kBig5Count, 0);
  for (int b = 0; b < kBig5Count; ++b) {
    int t = b % 157;
    unsigned char in[2] = {static_cast<unsigned char>(0xA1 + b / 157),
                           static_cast<unsigned char>(t < 63 ? 0x40 + t : 0x62 + t)};
    unsigned char u[8], e[8];
    if (Convert(toUcs, in, 2, u, sizeof u) != 4) continue;
    int n = Convert(toCns, u, 4, e, sizeof e);
    if (n == 2) {
      plane[b] = 1;
      index[b] = (e[0] - 0xA1) * 94 + (e[1] - 0xA1);
    } else if (n == 4 && e[0] == 0x8E) {
      plane[b] = e[1] - 0xA0;
      index[b] = (e[2] - 0xA1) * 94 + (e[3] - 0xA1);
    }
  }
  for (const Row &r : kOwnRows)
    for (int b = r.big5First; b <= r.big5Last; ++b) {
      plane[b] = r.plane;
      index[b] = r.cnsFirst + (b - r.big5First);
    }

  std::vector<Row> forward;
  for (int b = 0; b < kBig5Count; ++b) {
    if (plane[b] == 0) continue;
    Row &last = forward.empty() ? forward.emplace_back(Row{b, b, index[b], index[b], plane[b]}) : forward.back();
    if (&last != &forward.back() || last.big5First == b) continue;
    if (last.big5Last == b - 1 && last.plane == plane[b] && last.cnsLast == index[b] - 1) {
      last.big5Last = b;
      last.cnsLast = index[b];
    } else {
      forward.push_back({b, b, index[b], index[b], plane[b]});
    }
  }
  std::printf("// Big5 -> CNS: {Big5 first, Big5 last, CNS first, CNS last, plane}\n");
  for (const Row &r : forward)
    std::printf("    {%d, %d, %d, %d, %d},\n", r.big5First, r.big5Last, r.cnsFirst, r.cnsLast, r.plane);

  std::vector<Row> reverse;
  for (const Row &r : forward) {
    int g = (r.plane - 1) * kPlane;
    reverse.push_back({r.big5First, r.big5Last, g + r.cnsFirst, g + r.cnsLast, 0});
  }
  std::stable_sort(reverse.begin(), reverse.end(), [](const Row &a, const Row &b) {
    return a.cnsFirst != b.cnsFirst ? a.cnsFirst < b.cnsFirst : a.big5First < b.big5First;
  });
  std::printf("// CNS -> Big5: {Big5 first, Big5 last, CNS first, CNS last}\n");
  for (const Row &r : reverse)
    std::printf("    {%d, %d, %d, %d},\n", r.big5First, r.big5Last, r.cnsFirst, r.cnsLast);
  std::fprintf(stderr, "%zu forward rows, %zu reverse rows\n", forward.size(), reverse.size());
  return 0;
}
