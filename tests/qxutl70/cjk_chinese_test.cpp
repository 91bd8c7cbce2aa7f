// Big5 <-> EUC-TW converters of libqxutl70.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "cjk_test_support.h"
#include "qx/utl/cjk.h"

namespace {

using cjktest::Bytes;
using cjktest::Hex;

std::string ToEucTw(const std::string &big5) {
  char out[64];
  return mbbig5toeuctwstr(big5.c_str(), out);
}
std::string ToBig5(const std::string &euctw) {
  char out[64];
  return mbeuctwtobig5str(euctw.c_str(), out);
}

std::string Big5Of(int index) {
  const int t = index % 157;
  return {static_cast<char>(0xA1 + index / 157), static_cast<char>(t < 63 ? 0x40 + t : 0xA1 + t - 63)};
}
std::string EucTwOf(int plane, int index) {
  std::string s;
  if (plane != 1) s = {'\x8E', static_cast<char>(0xA0 + plane)};
  s.push_back(static_cast<char>(0xA1 + index / 94));
  s.push_back(static_cast<char>(0xA1 + index % 94));
  return s;
}

// The correspondences the kit has always used, with the bytes worked out by
// hand from the index rules.
TEST(CjkChinese, FixedCorrespondences) {
  struct {
    const char *big5, *euctw;
  } const both_ways[] = {
      {"A1 40", "A1 A1"},              // index 0
      {"A1 F5", "A2 D6"},              // 147
      {"A1 F6", "A2 D8"},              // 148 <-> 149
      {"A1 F7", "A2 D7"},              // 149 <-> 148
      {"A3 C0", "C2 A1"},              // 408 <-> 3102
      {"A3 E0", "C2 C1"},              // 440 <-> 3134
      {"A4 40", "C4 A1"},              // 471 <-> 3290
      {"AC FD", "D3 A2"},              // 1882 <-> 4701
      {"C8 79", "8E A4 A1 A3"},        // 6180 <-> plane 4, 2
      {"C8 7B", "8E A4 A1 A4"},        // 6182 <-> plane 4, 3
      {"C8 7D", "8E A4 A1 AA"},        // 6184 <-> plane 4, 9
      {"C8 A2", "8E A4 A1 D2"},        // 6187 <-> plane 4, 49
      {"F9 D6", "8E A3 C3 B7"},        // 13932 <-> plane 3, 3218
      {"F9 DC", "8E A3 CB DC"},        // 13938 <-> plane 3, 4007
      {"61 A4 40 0A", "61 C4 A1 0A"},  // single bytes pass through
  };
  for (const auto &c : both_ways) {
    EXPECT_EQ(Hex(ToEucTw(Bytes(c.big5))), Hex(Bytes(c.euctw))) << c.big5;
    EXPECT_EQ(Hex(ToBig5(Bytes(c.euctw))), Hex(Bytes(c.big5))) << c.euctw;
  }
  // 5872 opens the plane-2 ranges, one way: plane 2 index 470 belongs to
  // Big5 6751 (CC 40) on the way back.
  EXPECT_EQ(Hex(ToEucTw(Bytes("C6 A1"))), "8E A2 A6 A1");
  EXPECT_EQ(Hex(ToBig5(Bytes("8E A2 A6 A1"))), "CC 40");
  EXPECT_EQ(Hex(ToEucTw(Bytes("CC 40"))), "8E A2 A6 A1");
  // The duplicate row for Big5 6290 is never reached: plane 1 3323 is 504.
  EXPECT_EQ(Hex(ToBig5(Bytes("C4 C2"))), "A4 61");
}

TEST(CjkChinese, InvalidInputBecomesQuestionMarks) {
  struct {
    const char *name;
    char *(*fn)(const char *, char *);
    const char *in, *out;
  } const cases[] = {
      {"index between rows", mbbig5toeuctwstr, "A3 E1", "3F 3F"},  // 441
      {"last index without row", mbbig5toeuctwstr, "A3 FE", "3F 3F"},  // 470
      {"bad Big5 trail", mbbig5toeuctwstr, "A4 30 61", "3F 3F 61"},
      {"Big5 lead at end", mbbig5toeuctwstr, "61 A4", "61 3F 3F"},
      {"Big5 single bytes", mbbig5toeuctwstr, "80 A0 FF", "80 A0 FF"},
      {"bad EUC-TW cell", mbeuctwtobig5str, "C4 41 62", "3F 3F 62"},
      {"bad row, plane 2", mbeuctwtobig5str, "8E A2 41 A1 62", "3F 3F 62"},
      {"bad row, bad plane", mbeuctwtobig5str, "8E FF 41 A1 62", "3F 3F 62"},
      {"plane byte below A1", mbeuctwtobig5str, "8E 41 C4 A1", "3F 3F"},
      {"plane byte A1 is plane 1", mbeuctwtobig5str, "8E A1 C4 A1", "A4 40"},
      {"plane without row", mbeuctwtobig5str, "8E AF A1 A1", "3F 3F"},
      {"four bytes cut", mbeuctwtobig5str, "61 8E A2 A6", "61 3F 3F"},
      {"lead at end", mbeuctwtobig5str, "61 C4", "61 3F 3F"},
      {"EUC-TW single bytes", mbeuctwtobig5str, "80 A0 FF", "80 A0 FF"},
  };
  for (const auto &c : cases) {
    char out[64];
    EXPECT_EQ(Hex(c.fn(Bytes(c.in).c_str(), out)), Hex(Bytes(c.out))) << c.name;
  }
}

// The fixed correspondences as the converter must give them: CNS plane and
// index, plane 0 for "no character", or nothing for "not fixed".
std::optional<std::pair<int, int>> FixedCns(int b) {
  if (b <= 147) return std::make_pair(1, b);
  if (b == 148) return std::make_pair(1, 149);
  if (b == 149) return std::make_pair(1, 148);
  if (b >= 408 && b <= 440) return std::make_pair(1, 3102 + b - 408);
  if (b >= 441 && b <= 470) return std::make_pair(0, 0);
  if (b >= 471 && b <= 1882) return std::make_pair(1, 3290 + b - 471);
  if (b == 5872) return std::make_pair(2, 470);
  const std::map<int, std::pair<int, int>> singles = {
      {6180, {4, 2}}, {6182, {4, 3}}, {6184, {4, 9}}, {6187, {4, 49}}, {13932, {3, 3218}}, {13938, {3, 4007}}};
  const auto it = singles.find(b);
  if (it != singles.end()) return it->second;
  return std::nullopt;
}

// Every other Big5 character converts as glibc converts it (through
// Unicode), or to "??" where glibc has no EUC-TW character for it.
TEST(CjkChinese, EveryBig5CharacterAgreesWithTheFixedRowsOrIconv) {
  const cjktest::Iconverter to_ucs("BIG5", "UCS-4BE"), to_euctw("UCS-4BE", "EUC-TW");
  int mapped = 0;
  for (int b = 0; b < 94 * 157; ++b) {
    const std::string big5 = Big5Of(b);
    std::string expected = "??";
    if (const auto fixed = FixedCns(b)) {
      if (fixed->first) expected = EucTwOf(fixed->first, fixed->second);
    } else if (const auto ucs = to_ucs(big5)) {
      if (const auto euctw = to_euctw(*ucs)) expected = *euctw;
    }
    ASSERT_EQ(Hex(ToEucTw(big5)), Hex(expected)) << "Big5 index " << b;
    mapped += expected != "??";
  }
  EXPECT_GT(mapped, 13000);
}

// The way back inverts the way there: every EUC-TW character of planes 1-7
// that becomes a Big5 character comes back from it, and every Big5 character
// comes back to a Big5 character with the same CNS character.
TEST(CjkChinese, TheWayBackInvertsTheWayThere) {
  int mapped = 0;
  for (int plane = 1; plane <= 7; ++plane) {
    for (int index = 0; index < 8836; ++index) {
      const std::string euctw = EucTwOf(plane, index);
      const std::string big5 = ToBig5(euctw);
      if (big5 == "??") continue;
      ++mapped;
      ASSERT_EQ(Hex(ToEucTw(big5)), Hex(euctw)) << "plane " << plane << " index " << index;
    }
  }
  EXPECT_GT(mapped, 13000);
  for (int b = 0; b < 94 * 157; ++b) {
    const std::string euctw = ToEucTw(Big5Of(b));
    if (euctw == "??") continue;
    ASSERT_EQ(Hex(ToEucTw(ToBig5(euctw))), Hex(euctw)) << "Big5 index " << b;
  }
}

}  // namespace
