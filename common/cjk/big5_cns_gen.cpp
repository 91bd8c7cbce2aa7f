// Generates common/cjk/big5_cns.def, the Big5 <-> CNS 11643 range table that
// the utility library (qxutl70) and the class library (qxcmn70) both use.
//
// Build and run once on a glibc system:
//     g++ -O2 -o /tmp/big5_cns_gen common/cjk/big5_cns_gen.cpp
//     /tmp/big5_cns_gen > common/cjk/big5_cns.def
//
// Every Big5 character is taken through glibc iconv (BIG5 -> UCS-4BE ->
// EUC-TW). Each library lays its own rows over that correspondence (the rows
// it has always mapped its own way, kUtlRows and kCmnRows), and builds its two
// tables from the result:
//   - forward (Big5 -> CNS, ordered by Big5 index): runs of characters whose
//     CNS indexes rise by one within one plane become one row;
//   - reverse (CNS -> Big5, the CNS index across planes, (plane - 1) * 8836 +
//     index): qxutl70 inverts the mapping (where two Big5 characters reach one
//     CNS character, glibc's reverse choice wins) and ends with one row that no
//     lookup reaches; qxcmn70 keeps every forward row, ordered by CNS index,
//     the lower Big5 index first.
// The two libraries' tables share most rows: the output lists each table's
// rows once, in an order that keeps both libraries' orders, with a column per
// library saying which tables the row belongs to.
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kBig5Count = 94 * 157;
constexpr int kPlaneSize = 8836;

struct Row {
  int big5First, big5Last, cnsFirst, cnsLast, plane;
  bool operator==(const Row &o) const {
    return big5First == o.big5First && big5Last == o.big5Last && cnsFirst == o.cnsFirst &&
           cnsLast == o.cnsLast && plane == o.plane;
  }
};

struct Cns {
  int plane = 0;  // 0: no mapping
  int index = 0;  // within the plane
};

// The rows each library lays over glibc's correspondence: {Big5 first, Big5
// last, CNS first, CNS last (within the plane), plane}; plane 0 removes the
// mapping of the Big5 range.
constexpr Row kUtlRows[] = {
    {0, 147, 0, 147, 1},         {148, 148, 149, 149, 1},     {149, 149, 148, 148, 1},
    {408, 440, 3102, 3134, 1},   {441, 470, 0, 0, 0},         {471, 1882, 3290, 4701, 1},
    {5872, 5872, 470, 470, 2},   {6180, 6180, 2, 2, 4},       {6182, 6182, 3, 3, 4},
    {6184, 6184, 9, 9, 4},       {6187, 6187, 49, 49, 4},     {13932, 13932, 3218, 3218, 3},
    {13938, 13938, 4007, 4007, 3},
};
constexpr Row kCmnRows[] = {
    {0, 147, 0, 147, 1},          {148, 148, 149, 149, 1},      {149, 149, 148, 148, 1},
    {234, 407, 282, 455, 1},      {471, 1882, 3290, 4701, 1},   {5872, 5881, 470, 479, 1},
    {6180, 6180, 2, 2, 4},        {6290, 6290, 3323, 3323, 1},  {6280, 6289, 0, 9, 2},
    {9574, 9574, 3093, 3093, 2},  {9575, 11211, 3293, 4929, 2}, {13932, 13932, 3218, 3218, 3},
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

// glibc's correspondence with `own` laid over it.
std::vector<Cns> Mapping(const std::vector<Cns> &glibc, const Row *own, size_t count) {
  std::vector<Cns> forward = glibc;
  for (size_t i = 0; i < count; ++i)
    for (int b = own[i].big5First; b <= own[i].big5Last; ++b)
      forward[b] = {own[i].plane, own[i].plane ? own[i].cnsFirst + (b - own[i].big5First) : 0};
  return forward;
}

std::vector<Row> ForwardRows(const std::vector<Cns> &forward) {
  std::vector<Row> rows;
  for (int b = 0; b < kBig5Count;) {
    if (!forward[b].plane) {
      ++b;
      continue;
    }
    int e = b;
    while (e + 1 < kBig5Count && forward[e + 1].plane == forward[b].plane &&
           forward[e + 1].index == forward[e].index + 1)
      ++e;
    rows.push_back({b, e, forward[b].index, forward[e].index, forward[b].plane});
    b = e + 1;
  }
  return rows;
}

// qxutl70's reverse table: the inverse mapping, glibc's choice among two Big5
// characters of one CNS character, then the unreachable row.
std::vector<Row> UtlReverse(const std::vector<Cns> &forward, iconv_t t2u, iconv_t u2b) {
  std::map<int, int> reverse;  // CNS index across planes -> Big5 index
  for (int b = 0; b < kBig5Count; ++b) {
    if (!forward[b].plane) continue;
    int g = (forward[b].plane - 1) * kPlaneSize + forward[b].index;
    auto it = reverse.find(g);
    if (it == reverse.end())
      reverse[g] = b;
    else if (GlibcReverse(t2u, u2b, forward[b].plane, forward[b].index) == b)
      it->second = b;
  }
  std::vector<Row> rows;
  for (auto it = reverse.begin(); it != reverse.end();) {
    auto first = it, last = it;
    for (auto next = std::next(it);
         next != reverse.end() && next->first == last->first + 1 && next->second == last->second + 1; ++next)
      last = next;
    rows.push_back({first->second, last->second, first->first, last->first, 0});
    it = std::next(last);
  }
  rows.push_back({6290, 6290, 3323, 3323, 0});
  return rows;
}

// qxcmn70's reverse table: every forward row, ordered by CNS index.
std::vector<Row> CmnReverse(const std::vector<Row> &forward) {
  std::vector<Row> rows;
  for (const Row &r : forward) {
    int g = (r.plane - 1) * kPlaneSize;
    rows.push_back({r.big5First, r.big5Last, g + r.cnsFirst, g + r.cnsLast, 0});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
    return a.cnsFirst != b.cnsFirst ? a.cnsFirst < b.cnsFirst : a.big5First < b.big5First;
  });
  return rows;
}

struct Merged {
  bool utl, cmn;
  Row row;
};

// One list of the rows of `a` and `b`: the longest run of rows common to both
// once, the others where their own list has them, so that each list is the
// merged list's rows of its column, in its own order.
std::vector<Merged> Merge(const std::vector<Row> &a, const std::vector<Row> &b) {
  size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  std::vector<Merged> out;
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      out.push_back({true, true, a[i]});
      ++i;
      ++j;
    } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
      out.push_back({true, false, a[i++]});
    } else {
      out.push_back({false, true, b[j++]});
    }
  }
  return out;
}

}  // namespace

int main() {
  iconv_t b2u = iconv_open("UCS-4BE", "BIG5"), u2t = iconv_open("EUC-TW", "UCS-4BE");
  iconv_t t2u = iconv_open("UCS-4BE", "EUC-TW"), u2b = iconv_open("BIG5", "UCS-4BE");
  std::vector<Cns> glibc(kBig5Count);
  for (int b = 0; b < kBig5Count; ++b) glibc[b] = ThroughUcs(b2u, u2t, b);

  std::vector<Cns> utl = Mapping(glibc, kUtlRows, sizeof kUtlRows / sizeof kUtlRows[0]);
  std::vector<Cns> cmn = Mapping(glibc, kCmnRows, sizeof kCmnRows / sizeof kCmnRows[0]);
  std::vector<Row> utlForward = ForwardRows(utl), cmnForward = ForwardRows(cmn);
  std::vector<Merged> forward = Merge(utlForward, cmnForward);
  std::vector<Merged> reverse = Merge(UtlReverse(utl, t2u, u2b), CmnReverse(cmnForward));

  std::printf(
      "// The Big5 <-> CNS 11643 range tables of qxutl70 and qxcmn70, printed by\n"
      "// common/cjk/big5_cns_gen.cpp (glibc 2.36 iconv with each library's own rows\n"
      "// laid over it); regenerate, do not edit.\n"
      "//\n"
      "// A Big5 character with lead L (A1-FE) and trail T has the index\n"
      "// (L - A1) * 157 + (T - 40) for T in 40-7E and (L - A1) * 157 + 63 + (T - A1)\n"
      "// for T in A1-FE; a CNS character the index (row - A1) * 94 + (cell - A1)\n"
      "// within its plane.\n"
      "//\n"
      "// QX_BIG5_CNS(utl, cmn, Big5 first, Big5 last, CNS first, CNS last, plane):\n"
      "// the forward rows, CNS within the plane, ordered by Big5 index.\n"
      "// QX_CNS_BIG5(utl, cmn, Big5 first, Big5 last, CNS first, CNS last): the\n"
      "// reverse rows, CNS across planes ((plane - 1) * 8836 + index).\n"
      "// utl and cmn are 1 where the row belongs to that library's table.\n");
  for (const Merged &r : forward)
    std::printf("QX_BIG5_CNS(%d, %d, %d, %d, %d, %d, %d)\n", r.utl, r.cmn, r.row.big5First, r.row.big5Last,
                r.row.cnsFirst, r.row.cnsLast, r.row.plane);
  for (const Merged &r : reverse)
    std::printf("QX_CNS_BIG5(%d, %d, %d, %d, %d, %d)\n", r.utl, r.cmn, r.row.big5First, r.row.big5Last,
                r.row.cnsFirst, r.row.cnsLast);
  std::fprintf(stderr, "%zu forward rows (%zu of qxutl70, %zu of qxcmn70), %zu reverse rows\n", forward.size(),
               utlForward.size(), cmnForward.size(), reverse.size());
  return 0;
}
