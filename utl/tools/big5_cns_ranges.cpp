// Generates the Big5 <-> CNS 11643 range tables of utl/src/cjk_big5_cns_table.cpp.
//
// Build and run once on a glibc system:
//     g++ -O2 -o big5_cns_ranges utl/tools/big5_cns_ranges.cpp && ./big5_cns_ranges
// Every Big5 character is taken through glibc iconv (BIG5 -> UCS-4BE -> EUC-TW).
// The rows that the kit has always used and that differ from glibc (or that
// glibc does not map) are then laid over the result; they are listed in
// kFixedRows below. Consecutive characters whose CNS indexes are consecutive in
// one plane become one range. The reverse table is the inverse of the forward
// mapping (where two Big5 characters reach one CNS character, glibc's reverse
// choice wins), ordered by the CNS index with the plane included, followed by
// one duplicate row that is never reached.
#include <iconv.h>

#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kBig5Count = 94 * 157;
constexpr int kPlaneSize = 8836;

struct Cns {
  int plane = 0;  // 0: no mapping
  int index = 0;  // within the plane
};

bool Convert(iconv_t cd, const unsigned char *in, size_t n, unsigned char *out, size_t *outn) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in));
  char *op = reinterpret_cast<char *>(out);
  size_t il = n, ol = *outn;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
  *outn -= ol;
  return il == 0;
}

void Big5Bytes(int b, unsigned char *out) {
  int t = b % 157;
  out[0] = static_cast<unsigned char>(0xA1 + b / 157);
  out[1] = static_cast<unsigned char>(t < 63 ? 0x40 + t : 0xA1 + (t - 63));
}

Cns ThroughUcs(iconv_t b2u, iconv_t u2t, int b) {
  unsigned char in[2], u[8], e[8];
  Big5Bytes(b, in);
  size_t un = sizeof u, en = sizeof e;
  if (!Convert(b2u, in, 2, u, &un) || un != 4 || !Convert(u2t, u, 4, e, &en)) return {};
  if (en == 2) return {1, (e[0] - 0xA1) * 94 + (e[1] - 0xA1)};
  if (en == 4 && e[0] == 0x8E) return {e[1] - 0xA0, (e[2] - 0xA1) * 94 + (e[3] - 0xA1)};
  return {};
}

int GlibcReverse(iconv_t t2u, iconv_t u2b, int plane, int index) {
  unsigned char in[4], u[8], b[8];
  size_t n = 0;
  if (plane != 1) {
    in[n++] = 0x8E;
    in[n++] = static_cast<unsigned char>(0xA0 + plane);
  }
  in[n++] = static_cast<unsigned char>(0xA1 + index / 94);
  in[n++] = static_cast<unsigned char>(0xA1 + index % 94);
  size_t un = sizeof u, bn = sizeof b;
  if (!Convert(t2u, in, n, u, &un) || un != 4 || !Convert(u2b, u, 4, b, &bn) || bn != 2) return -1;
  int t = b[1] <= 0x7E ? b[1] - 0x40 : b[1] - 0xA1 + 63;
  return (b[0] - 0xA1) * 157 + t;
}

// {first Big5, last Big5, first CNS, plane}; last CNS follows from the length.
// A plane of 0 removes the mapping of the Big5 range.
struct FixedRow {
  int first, last, cns, plane;
};
constexpr FixedRow kFixedRows[] = {
    {0, 147, 0, 1},        {148, 148, 149, 1},    {149, 149, 148, 1},
    {408, 440, 3102, 1},   {441, 470, 0, 0},      {471, 1882, 3290, 1},
    {5872, 5872, 470, 2},  {6180, 6180, 2, 4},    {6182, 6182, 3, 4},
    {6184, 6184, 9, 4},    {6187, 6187, 49, 4},   {13932, 13932, 3218, 3},
    {13938, 13938, 4007, 3},
};

}  // namespace

int main() {
  iconv_t b2u = iconv_open("UCS-4BE", "BIG5"), u2t = iconv_open("EUC-TW", "UCS-4BE");
  iconv_t t2u = iconv_open("UCS-4BE", "EUC-TW"), u2b = iconv_open("BIG5", "UCS-4BE");
  std::vector<Cns> forward(kBig5Count);
  for (int b = 0; b < kBig5Count; ++b) forward[b] = ThroughUcs(b2u, u2t, b);
  for (const FixedRow &r : kFixedRows)
    for (int b = r.first; b <= r.last; ++b) forward[b] = {r.plane, r.plane ? r.cns + (b - r.first) : 0};

  std::printf("// Big5 -> CNS: {first Big5, last Big5, first CNS, last CNS, plane}\n");
  int rows = 0;
  for (int b = 0; b < kBig5Count;) {
    if (!forward[b].plane) { ++b; continue; }
    int e = b;
    while (e + 1 < kBig5Count && forward[e + 1].plane == forward[b].plane &&
           forward[e + 1].index == forward[e].index + 1)
      ++e;
    std::printf("    {%d, %d, %d, %d, %d},\n", b, e, forward[b].index, forward[e].index, forward[b].plane);
    ++rows;
    b = e + 1;
  }
  std::fprintf(stderr, "forward rows: %d\n", rows);

  std::map<int, int> reverse;  // global CNS index -> Big5 index
  for (int b = 0; b < kBig5Count; ++b) {
    if (!forward[b].plane) continue;
    int g = (forward[b].plane - 1) * kPlaneSize + forward[b].index;
    auto it = reverse.find(g);
    if (it == reverse.end()) {
      reverse[g] = b;
    } else {
      int glibc = GlibcReverse(t2u, u2b, forward[b].plane, forward[b].index);
      std::fprintf(stderr, "CNS %d reached from Big5 %d and %d; glibc gives %d\n", g, it->second, b, glibc);
      if (glibc == b) it->second = b;
    }
  }
  std::printf("// CNS -> Big5: {first Big5, last Big5, first CNS, last CNS}\n");
  rows = 0;
  for (auto it = reverse.begin(); it != reverse.end();) {
    auto first = it, last = it;
    for (auto next = std::next(it); next != reverse.end() && next->first == last->first + 1 &&
                                    next->second == last->second + 1;
         ++next)
      last = next;
    std::printf("    {%d, %d, %d, %d},\n", first->second, last->second, first->first, last->first);
    ++rows;
    it = std::next(last);
  }
  std::printf("    {6290, 6290, 3323, 3323},\n");
  std::fprintf(stderr, "reverse rows: %d\n", rows + 1);
  return 0;
}
