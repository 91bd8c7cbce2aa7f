// The code converters: bytes worked out by hand for the escapes and sound
// marks, Python's codecs for the Japanese encodings, the kana widening and
// the Cyrillic pair, and glibc iconv for every Big5 position.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qx/cmn/mbconvert.h"

namespace {

using Converter = char *(*)(const char *, char *);

// Runs a converter over a NUL-terminated copy of the input and reads its output up to the first
// NUL the converter wrote. The return value is not checked here. The buffer holds five bytes per
// input byte plus four, which covers the 4.5-to-1 worst case measured in
// WorstCaseOutputFitsFiveTimesTheSource.
std::string Apply(Converter f, const std::string &in) {
  // The filler is non-zero, so the string read back ends at a terminator the converter wrote and
  // not at a zero left in the buffer.
  std::vector<char> out(5 * in.size() + 4, '\x7F');
  f(in.c_str(), out.data());
  return std::string(out.data());
}

// The escapes are the ISO-2022-JP ones. ESC $ B (and, as the cases show, ESC K) switches to
// two-byte kanji mode, while ESC ( B or ESC ( J returns to single bytes. A JIS pair becomes EUC-JP
// by adding 0x80 to each byte, so 0x30 0x21 becomes 0xB0 0xA1.
TEST(Japanese, EscapesAndPairsByHand) {
  struct Case {
    Converter f;
    std::string in, out;
  } cases[] = {
      {SjisToJis, "\x82\xA0" "a", "\x1B$B\x24\x22\x1B(Ba"},
      {SjisToJis, "a\x88\x9F", "a\x1B$B\x30\x21\x1B(B"},  // closes before the terminator
      {SjisToJis, "\x88\x9F\n\x88\x9F", "\x1B$B\x30\x21\x1B(B\n\x1B$B\x30\x21\x1B(B"},
      {SjisToJis, "\xB1" "a", "\x1B$B\x25\x22\x1B(Ba"},  // half-width kana widened
      {SjisToJis, "\x82\x20", "\x82\x20"},                // invalid trail: kept, no mode change
      {EucJpToJis, "\xB0\xA1\x8E\xB1", "\x1B$B\x30\x21\x25\x22\x1B(B"},
      {JisToSjis, "\x1B$B\x30\x21\x1B(Ba", "\x88\x9F" "a"},
      {JisToSjis, "\x1B$B\x30\x21\n\x30\x21", "\x88\x9F\n\x30\x21"},  // a line feed returns to ASCII
      {JisToEucJp, "\x1B$B\x30\x21\x1B(J!", "\xB0\xA1!"},
      {JisToEucJp, "\x1BK\x30\x21", "\xB0\xA1"},
      {SjisToEucJp, "\x88\x9F\xB1\x82\x20z", "\xB0\xA1\x8E\xB1\x82\x20z"},
      {EucJpToSjis, "\xB0\xA1\x8E\xB1\x8E\x41\xB0\x41z", "\x88\x9F\xB1\x8E\x41\xB0\x41z"},
      // A lead byte just before the terminator is copied and nothing after
      // the terminator is read.
      {SjisToJis, "a\x88", "a\x88"},
      {EucJpToSjis, "\x8E", "\x8E"},
      {JisToSjis, "\x1B$", ""},
      {JisToSjis, "\x1B$B\x30", "\x30"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    // The input goes into an allocation exactly one terminator longer than its text. Any read past
    // the terminator then leaves the allocation, which matters for the cases that end on a lead
    // byte or inside an escape.
    std::unique_ptr<char[]> exact(new char[c.in.size() + 1]);
    std::memcpy(exact.get(), c.in.c_str(), c.in.size() + 1);
    std::vector<char> out(5 * c.in.size() + 4);
    // Each converter returns the output pointer it was given.
    EXPECT_EQ(c.f(exact.get(), out.data()), out.data());
    EXPECT_EQ(std::string(out.data()), c.out);
  }
}

TEST(Japanese, WorstCaseOutputFitsFiveTimesTheSource) {
  // Alternating half-width kana and ASCII: every kana opens kanji mode and
  // every ASCII byte closes it again: 9 bytes for every two.
  std::string in;
  for (int i = 0; i < 100; ++i) in += "\xB1" "a";
  std::vector<char> out(5 * in.size() + 4);
  SjisToJis(in.c_str(), out.data());
  // Each pair costs 9 bytes: ESC $ B (3), the widened kana (2), ESC ( B (3) and the 'a' (1). So
  // 100 pairs, 200 bytes in, give 900 bytes out.
  EXPECT_EQ(std::strlen(out.data()), 900u);
}

// HanToZenKana takes the half-width byte in hi, the position after it in *pos, and a mode. It
// writes a full-width Shift_JIS pair to hi and lo. In mode 5 it can absorb a following sound mark
// and advance *pos. For example, 0xB6 0xDE gives 0x83 0x4B with two bytes consumed, while 0xB1
// 0xDE gives 0x83 0x41 and leaves the mark unread.
TEST(Kana, SoundMarksInModeFive) {
  struct Case {
    const char *in;
    unsigned char hi, lo;
    size_t consumed;
  } cases[] = {{"\xB6\xDE", 0x83, 0x4B, 2}, {"\xCA\xDF", 0x83, 0x70, 2}, {"\xB3\xDE", 0x83, 0x94, 2},
               {"\xB1\xDE", 0x83, 0x41, 1}, {"\xB6\xDF", 0x83, 0x4A, 1}, {"\xCA", 0x83, 0x6E, 1},
               {"\xDE", 0x81, 0x4A, 1},     {"\xDF", 0x81, 0x4B, 1},     {"\xA1", 0x81, 0x42, 1}};
  for (const Case &c : cases) {
    // pos starts one byte past the kana, so a consumed count of 1 means *pos was not moved.
    const char *pos = c.in + 1;
    unsigned char hi = static_cast<unsigned char>(c.in[0]), lo = 0;
    HanToZenKana(&pos, &hi, &lo, 5);
    EXPECT_EQ(hi, c.hi) << c.in;
    EXPECT_EQ(lo, c.lo) << c.in;
    EXPECT_EQ(static_cast<size_t>(pos - c.in), c.consumed) << c.in;
  }
  const char *pos = &"\xB6\xDE"[1];
  unsigned char hi = 0xB6, lo = 0;
  // Only the kana byte is widened: 0xB6 gives the unvoiced lo 0x4A even though 0xDE follows.
  HanToZenKana(&pos, &hi, &lo, 1);  // mode 1 looks at nothing
  EXPECT_EQ(lo, 0x4A);
}

TEST(SingleByte, CyrillicAndCentralEuropeanPairs) {
  struct Case {
    Converter f;
    std::string in, out;
  } cases[] = {
      {Iso88595To1251, "\t\n\r", "\t\n\r"},  // passed through, not private characters
      {Iso88595To1251, "\x01\x0E\xB0\xF0", "\xA4\xA5\xC0\xB9"},
      {Cp1251To88595, "\xA4\xA5\xC0\xB9", "\x01\x0E\xB0\xF0"},
      {Cp1251To88595, "\xB4\xB5\xBB\x82", "???\x82"},  // their private codes are TAB, LF, CR
      {Iso88592To1250, "\x01\x08\xA6\xB7\t\n", "\xA6\xB6\x8C\xA1\t\n"},
      {Cp1250To88592, "\x8C\xA1\xA6\xB7\xBB\xC8", "\xA6\xB7\x01??\xC8"},
  };
  // A byte with no counterpart in the other code page comes out as '?'. Examples are 0xBB in the
  // Windows-1250 case and 0xB4, 0xB5 and 0xBB in the Windows-1251 case.
  for (const Case &c : cases) EXPECT_EQ(Apply(c.f, c.in), c.out) << testing::PrintToString(c.in);
}

// ---- against Python's codecs ----

class Python : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place. The array therefore holds the created directory's name,
  // which dir_ keeps for Py and TearDown.
  void SetUp() override {
    if (std::system("python3 -c 'import codecs' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    char dir[] = "/tmp/qxcmn_convertXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  // dir_ stays empty when SetUp skipped before creating a directory, so nothing is removed then.
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Runs a Python expression over the bytes `in` (as `b`) and returns the
  // bytes it gives.
  std::string Py(const std::string &expression, const std::string &in) {
    // The unnamed stream is destroyed at the end of this statement. That flushes and closes the
    // file before python3 reads it.
    std::ofstream(dir_ + "/in", std::ios::binary) << in;
    std::ofstream(dir_ + "/tool.py")
        << "import sys, unicodedata\nb = open(sys.argv[1], 'rb').read()\n"
        << "open(sys.argv[2], 'wb').write(" << expression << ")\n";
    std::string cmd = "python3 '" + dir_ + "/tool.py' '" + dir_ + "/in' '" + dir_ + "/out'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << expression;
    std::stringstream out;
    // The whole output file is read in binary, so zero and high bytes are kept.
    out << std::ifstream(dir_ + "/out", std::ios::binary).rdbuf();
    return out.str();
  }
  std::string dir_;
};

// A fixed seed makes the same 200 lines of 30 items on every run. About a quarter of the items are
// lowercase letters. Another quarter are hiragana with EUC bytes 0xA4 0xA1..0xF3. The rest are
// kanji with EUC rows 0xB0..0xCE and columns 0xA1..0xFE.
TEST_F(Python, RandomJisTextsThroughTheFourRoutes) {
  // Lines of hiragana (row 0x24) and first-level kanji (rows 0x30-0x4E)
  // mixed with ASCII, written as EUC-JP by adding 0x80 to each JIS byte.
  std::mt19937 random(34);
  std::string euc;
  for (int line = 0; line < 200; ++line) {
    for (int i = 0; i < 30; ++i) {
      int kind = random() % 4;
      if (kind == 0) {
        euc += static_cast<char>('a' + random() % 26);
      } else if (kind == 1) {
        euc += static_cast<char>(0xA4);
        euc += static_cast<char>(0xA1 + random() % 0x53);
      } else {
        euc += static_cast<char>(0xB0 + random() % 0x1F);
        euc += static_cast<char>(0xA1 + random() % 94);
      }
    }
    euc += '\n';
  }
  // Python gives the Shift_JIS and ISO-2022-JP forms. All six routes must then match them byte for
  // byte, escape placement included, in both directions.
  std::string sjis = Py("b.decode('euc_jp').encode('shift_jis')", euc);
  std::string jis = Py("b.decode('euc_jp').encode('iso2022_jp')", euc);
  ASSERT_FALSE(sjis.empty());
  EXPECT_EQ(Apply(EucJpToSjis, euc), sjis);
  EXPECT_EQ(Apply(SjisToEucJp, sjis), euc);
  EXPECT_EQ(Apply(SjisToJis, sjis), jis);
  EXPECT_EQ(Apply(EucJpToJis, euc), jis);
  EXPECT_EQ(Apply(JisToSjis, jis), sjis);
  EXPECT_EQ(Apply(JisToEucJp, jis), euc);
}

// Each byte 0xA1..0xDD is widened alone in mode 1 and must equal Python's NFKC result re-encoded
// to Shift_JIS. The range ends before 0xDE and 0xDF, which this library turns into the spacing
// marks 0x81 0x4A and 0x81 0x4B.
TEST_F(Python, HalfWidthKanaWidenLikeNfkcExceptTheSpacingSoundMarks) {
  std::string kana;
  for (int b = 0xA1; b <= 0xDD; ++b) kana += static_cast<char>(b);
  std::string expected = Py("unicodedata.normalize('NFKC', b.decode('shift_jis')).encode('shift_jis')", kana);
  std::string got;
  for (unsigned char b : kana) {
    const char *pos = "";
    unsigned char hi = b, lo = 0;
    HanToZenKana(&pos, &hi, &lo, 1);
    got += static_cast<char>(hi);
    got += static_cast<char>(lo);
  }
  EXPECT_EQ(got, expected);
}

// All 96 upper-half bytes 0xA0..0xFF must match Python going to Windows-1251. Python's result must
// then come back unchanged, so the upper half maps one to one.
TEST_F(Python, Iso88595To1251OverTheUpperHalf) {
  std::string upper;
  for (int b = 0xA0; b <= 0xFF; ++b) upper += static_cast<char>(b);
  EXPECT_EQ(Apply(Iso88595To1251, upper), Py("b.decode('iso8859_5').encode('cp1251')", upper));
  std::string back = Py("b.decode('iso8859_5').encode('cp1251')", upper);
  EXPECT_EQ(Apply(Cp1251To88595, back), upper);
}

// ---- Big5 and EUC-TW ----

std::string Big5Pair(int index) {
  // Positions run in rows of 157 trail bytes. The first 63 are 0x40..0x7E and the other 94 are
  // 0xA1..0xFE, because 0x62 + 63 = 0xA1. For example, index 148 is row 0, t = 148, giving 0xA1
  // 0xF6.
  int t = index % 157;
  return {static_cast<char>(0xA1 + index / 157), static_cast<char>(t < 63 ? 0x40 + t : 0x62 + t)};
}

std::string CnsBytes(int plane, int index) {
  std::string s;
  // Plane 1 needs no prefix. Other planes start with 0x8E and 0xA0 + plane, then the index splits
  // into row and column of 94. For example, plane 2, index 5 gives 8E A2 A1 A6.
  if (plane != 1) s += {'\x8E', static_cast<char>(0xA0 + plane)};
  s += static_cast<char>(0xA1 + index / 94);
  s += static_cast<char>(0xA1 + index % 94);
  return s;
}

TEST(Big5, RowsAtTheEdgesByHand) {
  EXPECT_EQ(Apply(Big5ToEucTw, Big5Pair(147)), CnsBytes(1, 147));
  EXPECT_EQ(Apply(Big5ToEucTw, Big5Pair(148)), CnsBytes(1, 149));
  EXPECT_EQ(Apply(Big5ToEucTw, Big5Pair(6180)), CnsBytes(4, 2));
  EXPECT_EQ(Apply(Big5ToEucTw, Big5Pair(6285)), CnsBytes(2, 5));
  EXPECT_EQ(Apply(Big5ToEucTw, "a\xA1\x30" "b"), "a??b");  // no Big5 index: both bytes become "??"
  EXPECT_EQ(Apply(EucTwToBig5, CnsBytes(1, 149)), Big5Pair(148));
  EXPECT_EQ(Apply(EucTwToBig5, CnsBytes(2, 3093)), Big5Pair(9374));  // two rows hold it: the first decides
  EXPECT_EQ(Apply(EucTwToBig5, CnsBytes(3, 1094)), Big5Pair(13936));
  EXPECT_EQ(Apply(EucTwToBig5, CnsBytes(7, 0)), "??");
  EXPECT_EQ(Apply(EucTwToBig5, "\xFE\xFE"), "??");
  EXPECT_EQ(Apply(EucTwToBig5, "x\x8E\xA2"), "x\x8E\xA2");  // cut at the terminator
}

// The ranges where this library maps Big5 its own way; every other Big5
// position must agree with glibc.
struct OwnRange {
  int first, last;
};
const OwnRange kOwnRanges[] = {{0, 147},       {148, 149},     {234, 407},     {471, 1882},
                               {5872, 5881},   {6180, 6180},   {6280, 6290},   {9574, 11211},
                               {13932, 13932}};

TEST(Big5, EveryPositionAgreesWithIconvOutsideTheOwnRanges) {
  iconv_t toUcs = iconv_open("UCS-4BE", "BIG5"), toCns = iconv_open("EUC-TW", "UCS-4BE");
  ASSERT_NE(toUcs, reinterpret_cast<iconv_t>(-1));
  int differences = 0, agreed = 0;
  for (int index = 0; index < 94 * 157; ++index) {
    std::string big5 = Big5Pair(index), glibc = "??";
    char ucs[8], cns[8];
    char *ip = &big5[0], *op = ucs;
    size_t il = 2, ol = sizeof ucs;
    // Each position starts from the initial conversion state, whatever the previous call left.
    iconv(toUcs, nullptr, nullptr, nullptr, nullptr);
    // ol == 4 means the two Big5 bytes gave exactly one four-byte character.
    if (iconv(toUcs, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 4) {
      char *up = ucs, *cp = cns;
      size_t ul = 4, cl = sizeof cns;
      iconv(toCns, nullptr, nullptr, nullptr, nullptr);
      if (iconv(toCns, &up, &ul, &cp, &cl) != static_cast<size_t>(-1)) glibc.assign(cns, sizeof cns - cl);
    }
    std::string ours = Apply(Big5ToEucTw, big5);
    if (ours == glibc) {
      ++agreed;
      continue;
    }
    bool own = false;
    // Both bounds of a range are inclusive.
    for (const OwnRange &r : kOwnRanges) own = own || (index >= r.first && index <= r.last);
    EXPECT_TRUE(own) << "Big5 index " << index;
    ++differences;
  }
  iconv_close(toUcs);
  iconv_close(toCns);
  EXPECT_GT(agreed, 13000);
  RecordProperty("differences", differences);
}

// ---- the detector ----

TEST(Detector, VerdictsFromTheFirstDecisiveBytes) {
  // Verdicts 3, 4 and 5 are the numbers mbGetCodeSet gives ISO-2022-JP, EUC-JP and Shift_JIS. For
  // example, 0xB0 0xA1 gives 6, but a following 0x88, which is no EUC-JP lead byte, makes it 5.
  struct Case {
    std::string bytes;
    int verdict;
  } cases[] = {
      {"plain ascii\n", 0},          {"a\x1B$B\x30\x21\x1B(B", 3}, {"\x1B$@", 3},     {"\x1BK", 3},
      {"abc\xB0", 5},                {"\x88\x9F", 5},              {"\xB0\xF0", 4},   {"\xB0\xA1", 6},
      {"\xB0\xA1\x88", 5},           {"\xF5", 4},                  {"\xE0\x40", 5},   {"\xE0\xFD", 4},
      {"\xE0\xA1", 6},               {"\x8E\xB1", 6},              {"\x8E\x41", 5},   {"\xB0\xE0\x41\xFD", 4},
      {"\xB0\xE0\x20\x88", 5},       {"", 0},
  };
  for (const Case &c : cases) {
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    // rewind moves to the start so the detector reads the bytes just written.
    std::rewind(f);
    EXPECT_EQ(DetectJPCodeType(f), c.verdict) << testing::PrintToString(c.bytes);
    std::fclose(f);
  }
  EXPECT_EQ(DetectJPCodeType(nullptr), 0);
}

}  // namespace
