// The bounded conversion that the library uses inside (its character-set
// conversion calls it) and the range tables. Both are hidden from the export
// list, so this test compiles them in.
#include "../../utl/src/cjk_big5_cns_table.cpp"
#include "../../utl/src/cjk_convert.cpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cjk_test_support.h"

namespace {

using cjktest::Bytes;
using cjktest::Hex;
using qxutl::CjkResult;
using qxutl::CjkRoute;

const CjkRoute kAllRoutes[] = {CjkRoute::kSjisToEuc, CjkRoute::kEucToSjis, CjkRoute::kSjisToJis,
                               CjkRoute::kJisToSjis, CjkRoute::kJisToEuc,  CjkRoute::kEucToJis,
                               CjkRoute::kBig5ToEucTw, CjkRoute::kEucTwToBig5};

// Converts the first `length` bytes of `text` (npos means all of it) into a buffer sized by
// CjkOutputRoom, so any conversion must report complete. The strlen check requires the converter
// to write a terminator exactly at r.length and no zero byte before it.
std::string Full(CjkRoute route, const std::string &text, size_t length = std::string::npos) {
  std::vector<char> out(qxutl::CjkOutputRoom(route, text.size()));
  const CjkResult r = qxutl::ConvertCjk(route, text.data(), std::min(length, text.size()), out.data(), out.size());
  EXPECT_TRUE(r.complete);
  // This only holds for output without zero bytes, which is why the random test builds its input
  // from bytes 1 to 255.
  EXPECT_EQ(r.length, std::strlen(out.data()));
  return std::string(out.data(), r.length);
}

// Converts into a heap block of exactly `room` bytes, so that ASan reports
// any write past the room.
std::pair<std::string, CjkResult> Bounded(CjkRoute route, const std::string &text, size_t room) {
  // A zero-byte allocation is avoided, but with room 0 the converter gets nullptr so that it must
  // write nothing at all.
  std::unique_ptr<char[]> out(new char[room ? room : 1]);
  const CjkResult r = qxutl::ConvertCjk(route, text.c_str(), text.size(), room ? out.get() : nullptr, room);
  // With no room there is no terminator to inspect, and the caller only looks at the complete
  // flag.
  if (room == 0) return {std::string(), r};
  // Strictly less, because one byte of the room is kept for the terminator: room 5 allows at most
  // 4 bytes of text plus '\0'.
  EXPECT_LT(r.length, room);
  EXPECT_EQ(out[r.length], '\0');
  return {std::string(out.get(), r.length), r};
}

struct Sample {
  CjkRoute route;
  const char *text;
};

// One sample per route, each mixing single bytes with multi-byte characters so that the cuts fall
// in many places inside characters and escapes.
const Sample kSamples[] = {
    {CjkRoute::kSjisToEuc, "61 82 A0 B1 88 9F 62"},
    {CjkRoute::kEucToSjis, "61 A4 A2 8E B1 8F B0 A1 62"},
    {CjkRoute::kSjisToJis, "61 82 A0 62 B1 63 82 A2 82 A4"},
    {CjkRoute::kJisToSjis, "61 1B 24 42 24 22 24 24 1B 28 4A 62"},
    {CjkRoute::kJisToEuc, "61 1B 24 42 24 22 0A 24 24"},
    {CjkRoute::kEucToJis, "A4 A2 61 8E B1 62 A4 A4"},
    {CjkRoute::kBig5ToEucTw, "61 A4 40 C6 A1 A3 E1 62 F9 D6"},
    {CjkRoute::kEucTwToBig5, "61 C4 A1 8E A2 A6 A1 62 8E A3 CB DC"},
};

// With too little room the output is the whole conversion of a shorter
// input: never a half character, and ISO-2022-JP output still returns to
// single-byte mode.
TEST(CjkBounded, CutOutputIsTheConversionOfAPrefix) {
  for (const Sample &s : kSamples) {
    const std::string text = Bytes(s.text);
    const std::string full = Full(s.route, text);
    // If the full output is n bytes, room n+1 is the first room that holds it with its terminator,
    // so it is the only value expected to be complete. Rooms 0 to n must all report a cut.
    for (size_t room = 0; room <= full.size() + 1; ++room) {
      const auto cut = Bounded(s.route, text, room);
      if (room > full.size()) {
        EXPECT_TRUE(cut.second.complete);
        EXPECT_EQ(cut.first, full);
        continue;
      }
      EXPECT_FALSE(cut.second.complete) << s.text << " room " << room;
      // Tries every prefix length k below the input size. For k = 0, Full gives the empty string,
      // which matches the cuts at room 0 and room 1.
      bool is_prefix_conversion = false;
      for (size_t k = 0; k < text.size() && !is_prefix_conversion; ++k)
        is_prefix_conversion = Full(s.route, text, k) == cut.first;
      EXPECT_TRUE(is_prefix_conversion) << s.text << " room " << room << ": " << Hex(cut.first);
    }
  }
}

TEST(CjkBounded, ExactRoomAndLength) {
  // Shift_JIS to ISO-2022-JP at its worst: kana and ASCII alternating.
  std::string text;
  for (int i = 0; i < 50; ++i) text += "\xB1" "a";
  text += "\xB1";
  // Fifty kana-ASCII pairs plus a final kana make 101 bytes. The equality shows that CjkOutputRoom
  // is exact for this input, not merely large enough.
  EXPECT_EQ(Full(CjkRoute::kSjisToJis, text).size() + 1, qxutl::CjkOutputRoom(CjkRoute::kSjisToJis, text.size()));

  // Only `length` bytes are read: the block has no terminator and ends in
  // a lead byte.
  const std::string sjis = Bytes("82 A0 82");
  // The block is exactly three bytes with no terminator, so ASan flags any read beyond `length`.
  std::unique_ptr<char[]> block(new char[sjis.size()]);
  std::memcpy(block.get(), sjis.data(), sjis.size());
  char out[16];
  const CjkResult r = qxutl::ConvertCjk(CjkRoute::kSjisToEuc, block.get(), sjis.size(), out, sizeof out);
  EXPECT_TRUE(r.complete);
  // The final 82 has no trail byte in the block and is copied alone rather than read past.
  EXPECT_EQ(Hex(std::string(out, r.length)), "A4 A2 82");
  // With length 2 only the first pair is converted: two bytes of output.
  EXPECT_EQ(qxutl::ConvertCjk(CjkRoute::kSjisToEuc, block.get(), 2, out, sizeof out).length, 2u);
}

// Random bytes never need more room than CjkOutputRoom promises.
TEST(CjkBounded, OutputRoomCoversAnyInput) {
  // A fixed seed makes every failing input reproducible. Hex(text) prints it.
  std::mt19937 rng(1234);
  for (CjkRoute route : kAllRoutes) {
    for (int round = 0; round < 3000; ++round) {
      std::string text(rng() % 24, '\0');
      // Bytes run from 1 to 255, never zero, so the strlen check in Full stays valid.
      for (char &c : text) c = static_cast<char>(1 + rng() % 255);
      const std::string out = Full(route, text);
      // Strictly less, because the promised room includes the terminator.
      ASSERT_LT(out.size(), qxutl::CjkOutputRoom(route, text.size())) << Hex(text);
    }
  }
}

TEST(CjkBounded, RoutesForCharsetCodes) {
  struct {
    int from, to;
    bool known;
    CjkRoute route;
  } const pairs[] = {
      {5, 4, true, CjkRoute::kSjisToEuc},   {4, 5, true, CjkRoute::kEucToSjis},
      {5, 3, true, CjkRoute::kSjisToJis},   {3, 5, true, CjkRoute::kJisToSjis},
      {3, 4, true, CjkRoute::kJisToEuc},    {4, 3, true, CjkRoute::kEucToJis},
      {9, 10, true, CjkRoute::kBig5ToEucTw}, {10, 9, true, CjkRoute::kEucTwToBig5},
      {4, 4, false, {}}, {5, 65, false, {}}, {9, 4, false, {}}, {7, 9, false, {}},
  };
  for (const auto &p : pairs) {
    // Initialized so that the variable is defined even when the lookup returns false. For unknown
    // pairs only the return value is checked.
    CjkRoute route{};
    EXPECT_EQ(qxutl::CjkRouteFor(p.from, p.to, &route), p.known) << p.from << "->" << p.to;
    if (p.known) {
      EXPECT_EQ(route, p.route) << p.from << "->" << p.to;
    }
  }
}

TEST(CjkBounded, RangeTablesAreWellFormed) {
  using qxutl::kBig5CnsRangeCount;
  using qxutl::kBig5CnsRangeTable;
  using qxutl::kCnsBig5OrderedCount;
  using qxutl::kCnsBig5RangeCount;
  using qxutl::kCnsBig5RangeTable;
  for (size_t i = 0; i < kBig5CnsRangeCount; ++i) {
    const auto &r = kBig5CnsRangeTable[i];
    EXPECT_LE(r.first_big5, r.last_big5) << i;
    // Equal spans on both sides mean each range maps by a fixed offset: Big5 index first_big5 + d
    // corresponds to CNS first_cns + d.
    EXPECT_EQ(r.last_big5 - r.first_big5, r.last_cns - r.first_cns) << i;
    EXPECT_GE(r.plane, 1);
    EXPECT_LE(r.plane, 4);
    // 8836 is 94 × 94, the number of cells in one CNS plane.
    EXPECT_LT(r.last_cns, 8836);
    if (i) {
      EXPECT_LT(kBig5CnsRangeTable[i - 1].last_big5, r.first_big5) << i;
    }
  }
  // 94 × 157 is the number of Big5 lead-by-trail positions, the same bound the Chinese test loops
  // over.
  EXPECT_LT(kBig5CnsRangeTable[kBig5CnsRangeCount - 1].last_big5, 94 * 157);
  for (size_t i = 0; i < kCnsBig5RangeCount; ++i) {
    const auto &r = kCnsBig5RangeTable[i];
    EXPECT_EQ(r.last_big5 - r.first_big5, r.last_cns - r.first_cns) << i;
    // Only the first kCnsBig5OrderedCount rows must be in ascending CNS order. The single row
    // after them stands outside that order.
    if (i && i < kCnsBig5OrderedCount) {
      EXPECT_LT(kCnsBig5RangeTable[i - 1].last_cns, r.first_cns) << i;
    }
  }
  const auto &last = kCnsBig5RangeTable[kCnsBig5RangeCount - 1];
  // That extra row maps Big5 6290 to plane-1 CNS 3323. The Chinese test shows it is never reached,
  // because 3323 already converts to Big5 504.
  EXPECT_EQ(kCnsBig5OrderedCount + 1, kCnsBig5RangeCount);
  EXPECT_EQ(last.first_big5, 6290);
  EXPECT_EQ(last.last_big5, 6290);
  EXPECT_EQ(last.first_cns, 3323);
  EXPECT_EQ(last.last_cns, 3323);
}

}  // namespace
