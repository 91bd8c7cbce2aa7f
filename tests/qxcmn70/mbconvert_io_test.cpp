// Conversion of strings, lines, blocks and files between code sets, and the
// small text conversions: full-width numbers, the byte sum, URL escapes,
// half-width kana and UTF-8 to the ANSI code page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qx/cmn/mbconvert.h"
#include "qx/cmn/mbutil.h"

namespace {

std::string Convert(const std::string &in, int from, int to) {
  std::vector<char> out(5 * in.size() + 4);
  convertStrExt(reinterpret_cast<const unsigned char *>(in.c_str()), from, out.data(), to);
  return out.data();
}

// Makes one code set current for a test and restores the previous after.
class CodeSet : public ::testing::Test {
 protected:
  void Use(int code) { InitMbutilExt(code); }
  void SetUp() override {
    InitMbutil();
    before_ = InitMbutilExt(0);
    char dir[] = "/tmp/qxcmn_filesXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    InitMbutilExt(before_);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const char *name) const { return dir_ + "/" + name; }
  void Write(const char *name, const std::string &bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const char *name) const {
    std::stringstream s;
    s << std::ifstream(Path(name), std::ios::binary).rdbuf();
    return s.str();
  }
  int before_ = 0;
  std::string dir_;
};

TEST(ConvertStrExt, EveryPairAndTheCopies) {
  struct Case {
    int from, to;
    std::string in, out;
  } cases[] = {
      {3, 5, "\x1B$B\x30\x21\x1B(B", "\x88\x9F"}, {3, 4, "\x1B$B\x30\x21\x1B(B", "\xB0\xA1"},
      {4, 5, "\xB0\xA1", "\x88\x9F"},             {4, 3, "\xB0\xA1", "\x1B$B\x30\x21\x1B(B"},
      {5, 4, "\x88\x9F", "\xB0\xA1"},             {5, 3, "\x88\x9F", "\x1B$B\x30\x21\x1B(B"},
      {9, 10, "\xA1\x40", "\xA1\xA1"},            {10, 9, "\xA1\xA1", "\xA1\x40"},
      {14, 23, "\xA6", "\x8C"},                   {23, 14, "\x8C", "\xA6"},
      {17, 24, "\xB0", "\xC0"},                   {24, 17, "\xC0", "\xB0"},
      {9, 24, "\xA1\x40", "\xA1\x40"},            {5, 5, "\x88\x9F", "\x88\x9F"},
  };
  for (const Case &c : cases) EXPECT_EQ(Convert(c.in, c.from, c.to), c.out) << c.from << "->" << c.to;
}

TEST_F(CodeSet, UnixAndWindowsCodingFollowTheProcessCodeSet) {
  char src[] = "\xB0\xA1", dst[8];
  EXPECT_STREQ(UnixCodingToWindowsCodingExt(src, dst), "\xB0\xA1");  // Western: a copy
  Use(CS_EUC);
  EXPECT_STREQ(UnixCodingToWindowsCodingExt(src, dst), "\x88\x9F");
  char sjis[] = "\x88\x9F";
  EXPECT_STREQ(WindowsCodingToUnixCodingExt(sjis, dst), "\xB0\xA1");
  EXPECT_EQ(UnixCodingToWindowsCodingExt(nullptr, dst), nullptr);
  EXPECT_EQ(mbconvertnativestring(dst, sjis, CS_2022_JP), 1);  // EUC-JP process: 88 9F read as EUC
  EXPECT_EQ(mbconvertnativestring(nullptr, sjis, 3), 0);
}

TEST_F(CodeSet, FullWidthNumbersBecomeAscii) {
  struct Case {
    int code;
    std::string in, out;
  } cases[] = {
      {5, "\x82\x51\x82\x4F\x82\x4F\x82\x56\x81\x5E\x82\x50\x82\x51", "2007/12"},
      {5, "\x88\x9F\x82\x58\x81\x46", "\x88\x9F" "9:"},
      {4, "\xA3\xB1\xA1\xA1\xA1\xCA\x8E\xA1\xA1\xCB", "1 (.)"},
      {9, "\xA2\xAF\xA1\x4F\xA1\x5D", "0.("},
      {10, "\xA1\xA8\xA1\x52", ":\xA1" "R"},  // A152 is no EUC-TW character: never matched
      {8, "\xA3\xB1", "\xA3\xB1"},  // no table: copied
  };
  for (const Case &c : cases) {
    Use(c.code);
    std::vector<unsigned char> out(c.in.size() + 1);
    EXPECT_EQ(ConvertMBNumberToSBNumber(reinterpret_cast<const unsigned char *>(c.in.c_str()), out.data()), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out.data())), c.out) << c.code;
  }
}

TEST_F(CodeSet, ByteSumIsTheSameInShiftJisAndEucJp) {
  EXPECT_EQ(AccumulateAsciiForStr("abc"), 294u);
  EXPECT_EQ(AccumulateAsciiForStr(""), 0u);
  EXPECT_EQ(AccumulateAsciiForStr(nullptr), 0u);
  Use(CS_SJIS);
  unsigned sjis = AccumulateAsciiForStr("a\x88\x9F\xB1");
  Use(CS_EUC);
  EXPECT_EQ(AccumulateAsciiForStr("a\xB0\xA1\x8E\xB1"), sjis);
  EXPECT_EQ(sjis, 'a' + 0xB0u + 0xA1u + 0x8Eu + 0xB1u);
}

TEST(UrlDecode, BothHexCasesAndTheLiteralRest) {
  struct Case {
    const char *in, *out;
    unsigned length;
  } cases[] = {{"a%20b", "a b", 3}, {"a%2fb", "a/b", 3}, {"a%2Fb", "a/b", 3}, {"50%", "50%", 3},
               {"%4", "%4", 2},     {"%g1", "%g1", 3},   {"a+b", "a+b", 3},   {"x%00y", "x", 1},
               {"", "", 0}};
  for (const Case &c : cases) {
    char *out = nullptr;
    EXPECT_EQ(mbUrlDecode(c.in, &out), c.length) << c.in;
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.out);
    std::free(out);
  }
}

TEST(HanToZenStr, WidensKanaAndFoldsSoundMarks) {
  char *out = nullptr;
  char *text = mbHanToZenStr("\xB6\xDE" "a\x88\x9F\xCA\xDF\xB1", &out);
  ASSERT_EQ(text, out);
  EXPECT_STREQ(text, "\x83\x4B" "a\x88\x9F\x83\x70\x83\x41");
  std::free(text);
  text = mbHanToZenStr("\x88", &out);  // a lone lead byte at the end is copied
  EXPECT_STREQ(text, "\x88");
  std::free(text);
}

TEST(Utf8, ToTheAnsiCodePage) {
  // The ANSI code page under LANG=C.UTF-8 is 1252.
  char *out = nullptr;
  ASSERT_EQ(mbConvertFromUTF8("abc\xC3\xA4", &out), 1);
  EXPECT_STREQ(out, "abc\xE4");
  std::free(out);
  EXPECT_EQ(mbConvertFromUTF8("abc\xC3", &out), 0);  // invalid UTF-8
}

TEST_F(CodeSet, BlockReadsEndOnACharacter) {
  Use(CS_SJIS);
  Write("in", "abc\x88\x9F" "de");
  std::FILE *f = std::fopen(Path("in").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[5];
  EXPECT_EQ(mbfreadstring(buf, 4, f), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(mbfreadstring(buf, 4, f), 4u);
  EXPECT_STREQ(buf, "\x88\x9F" "de");
  EXPECT_EQ(mbfreadstring(buf, 4, f), 0u);
  std::fclose(f);
  // Characters longer than two bytes cut by the block's end go whole to the
  // next read: EUC-JP's three-byte 8F form, EUC-TW's four-byte 8E form.
  struct Row {
    int code;
    std::string bytes;
    unsigned n;
    std::vector<std::string> reads;
  } rows[] = {
      {CS_EUC, "ab\x8F\xB0\xA1z", 4, {"ab", "\x8F\xB0\xA1z"}},
      {CS_EUC, "abc\x8F\xB0\xA1", 5, {"abc", "\x8F\xB0\xA1"}},
      {CS_EUC_H, "a\x8E\xA2\xA1\xA1", 4, {"a", "\x8E\xA2\xA1\xA1"}},
      {CS_EUC_H, "abc\x8E\xA2\xA1\xA1xyz", 6, {"abc", "\x8E\xA2\xA1\xA1xy", "z"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.bytes);
    Use(r.code);
    Write("in", r.bytes);
    f = std::fopen(Path("in").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<char> block(r.n + 1);
    for (const std::string &want : r.reads) {
      EXPECT_EQ(mbfreadstring(block.data(), r.n, f), want.size());
      EXPECT_EQ(std::string(block.data()), want);
    }
    EXPECT_EQ(mbfreadstring(block.data(), r.n, f), 0u);
    std::fclose(f);
  }
}

TEST_F(CodeSet, WholeFilesInBlocks) {
  // More than one 21000-byte block, with double-byte characters across the
  // block edges and half-width kana that grow to two bytes.
  std::string sjis;
  for (int i = 0; i < 9000; ++i) sjis += i % 3 == 0 ? "a\x88\x9F" : i % 3 == 1 ? "\xB1" : "\x82\xA0";
  Write("in", sjis);
  Use(CS_EUC);
  ASSERT_EQ(mbconvertfile2native_ex(Path("in").c_str(), Path("out").c_str(), 0, CS_SJIS), 1);
  EXPECT_EQ(Read("out"), Convert(sjis, 5, 4));
  ASSERT_EQ(mbconvertfile2native_ex(Path("in").c_str(), Path("out").c_str(), 1, CS_SJIS), 1);
  EXPECT_EQ(Read("out").size(), 2 * Convert(sjis, 5, 4).size());

  EXPECT_EQ(mbconvertfile2native_ex(Path("in").c_str(), Path("other").c_str(), 0, CS_BIG5), 0);
  EXPECT_NE(access(Path("other").c_str(), F_OK), 0);  // nothing written
  EXPECT_EQ(mbconvertfile2native_ex(Path("missing").c_str(), Path("other").c_str(), 0, CS_SJIS), 0);
}

// 100,000 lines of Japanese and ASCII in Shift_JIS, EUC-JP and ISO-2022-JP,
// and of Chinese in EUC-TW (two- and four-byte characters), made here: the
// 21000-byte blocks end inside characters, escape sequences and kanji runs,
// and every file converts to exactly the bytes of converting it whole.
// A fixed sequence of numbers below n, from a seed.
struct Draw {
  unsigned x;
  unsigned operator()(unsigned n) {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % n;
  }
};

std::string JapaneseLines(unsigned seed) {
  Draw next{seed};
  std::string sjis;
  for (int line = 0; line < 100000; ++line) {
    for (unsigned run = next(6); run > 0; --run) {
      switch (next(3)) {
        case 0:
          for (unsigned k = next(8) + 1; k > 0; --k) sjis += static_cast<char>('a' + next(26));
          break;
        case 1:
          for (unsigned k = next(12) + 1; k > 0; --k) {  // kanji of JIS rows 16 to 47
            unsigned lead = 0x88 + next(0x98 - 0x88), trail = 0x40 + next(0xFC - 0x40);
            if (trail == 0x7F) trail = 0x80;
            if (lead == 0x88 && trail < 0x9F) trail = 0x9F;
            sjis += static_cast<char>(lead);
            sjis += static_cast<char>(trail);
          }
          break;
        default:
          sjis += static_cast<char>(0xA1 + next(0xDF - 0xA1 + 1));  // half-width kana
      }
    }
    sjis += '\n';
  }
  return sjis;
}

std::string ChineseLines(unsigned seed) {
  Draw next{seed};
  std::string euc;
  for (int line = 0; line < 100000; ++line) {
    for (unsigned run = next(6); run > 0; --run) {
      if (next(3) == 0) {
        euc += static_cast<char>('0' + next(10));
      } else if (next(2) == 0) {
        euc += static_cast<char>(0xC4 + next(0xFD - 0xC4));
        euc += static_cast<char>(0xA1 + next(94));
      } else {
        euc += "\x8E\xA2";
        euc += static_cast<char>(0xA1 + next(0xF2 - 0xA1));
        euc += static_cast<char>(0xA1 + next(94));
      }
    }
    euc += '\n';
  }
  return euc;
}

TEST_F(CodeSet, WholeFilesInBlocksConvertAsTheWholeText) {
  const std::string sjis = JapaneseLines(50);
  const std::string texts[] = {sjis, Convert(sjis, CS_SJIS, CS_EUC), Convert(sjis, CS_SJIS, CS_2022_JP),
                               ChineseLines(51)};
  struct Row {
    int text, from, process;
  } rows[] = {
      {0, CS_SJIS, CS_EUC},     {1, CS_EUC, CS_SJIS},     {2, CS_2022_JP, CS_SJIS},
      {2, CS_2022_JP, CS_EUC},  {3, CS_EUC_H, CS_BIG5},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.process));
    const std::string &text = texts[r.text];
    ASSERT_GT(text.size(), 500000u);  // many blocks
    Write("in", text);
    Use(r.process);
    ASSERT_EQ(mbconvertfile2native_ex(Path("in").c_str(), Path("out").c_str(), 0, r.from), 1);
    const std::string whole = Convert(text, r.from, r.process);
    const std::string blocks = Read("out");
    ASSERT_EQ(whole.size(), blocks.size());
    EXPECT_TRUE(whole == blocks) << "first difference at byte "
                                 << std::mismatch(whole.begin(), whole.end(), blocks.begin()).first - whole.begin();
  }
}

TEST_F(CodeSet, WholeFilesByLines) {
  Use(CS_EUC);
  std::string longLine(3000, 'x');
  Write("in", "\x88\x9F\r\n\r\n" + longLine + "\nlast");
  ASSERT_EQ(mbconvertfile2native(Path("in").c_str(), Path("out").c_str(), 0, CS_SJIS), 1);
  EXPECT_EQ(Read("out"), "\xB0\xA1\n\n" + std::string(2047, 'x') + "\n" + std::string(953, 'x') + "\nlast\n");

  // Back out to ISO-2022-JP: alternating kana and ASCII takes 4.5 bytes per
  // byte, more than the three the old buffers held.
  std::string euc;
  for (int i = 0; i < 500; ++i) euc += "\x8E\xB1" "a";
  Write("euc", euc + "\n");
  ASSERT_EQ(mbconvertnativefile(Path("euc").c_str(), Path("jis").c_str(), 0, CS_2022_JP), 1);
  EXPECT_EQ(Read("jis"), Convert(euc, 4, 3) + "\n");
}

TEST_F(CodeSet, LinesConvertOnTheWayInAndOut) {
  Use(CS_EUC);
  Write("in", "\x88\x9F\x88\x9F\x88\x9F\nz\n");
  std::FILE *f = std::fopen(Path("in").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[6];
  ASSERT_EQ(mbfgets(buf, 6, f, CS_SJIS), buf);
  // Five bytes read: the third character's lead byte comes alone, and its
  // trail byte starts the next read.
  EXPECT_STREQ(buf, "\xB0\xA1\xB0\xA1\x88");
  ASSERT_EQ(mbfgets(buf, 6, f, CS_SJIS), buf);
  EXPECT_STREQ(buf, "\x9F\n");
  ASSERT_EQ(mbfgets(buf, 6, f, CS_SJIS), buf);
  EXPECT_STREQ(buf, "z\n");
  EXPECT_EQ(mbfgets(buf, 6, f, CS_SJIS), nullptr);
  std::fclose(f);

  std::FILE *out = std::fopen(Path("out").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_GE(mbfputs("\xB0\xA1", out, CS_SJIS), 0);
  EXPECT_GE(mbfputs("\xB0\xA1", out, 0), 0);
  EXPECT_EQ(mbfputs(nullptr, out, 0), 0);
  std::fclose(out);
  EXPECT_EQ(Read("out"), "\x88\x9F\xB0\xA1");
}

}  // namespace
