// Multibyte string functions: one table of cases run in each client
// character set, plus the cases particular to one set.
#include "qx/utl/mbstring.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text_codec.h"

namespace {

// A five-character text a X b Y c in one character set: X and Y are
// multibyte characters where the set has them, and Y's trail byte is a
// backslash (0x5C) where the set allows that.
struct Charset {
  const char *name;
  // Passed to InitMbutilExt and to the *type functions that take a set explicitly.
  int code;
  std::vector<std::string> chars;  // the five characters
  // Only the ASCII letters a, b and c differ from the original text.
  std::string upper;               // the text as mbstrupr leaves it
};

// Lets gtest print a parameter by its set name.
std::ostream &operator<<(std::ostream &os, const Charset &c) { return os << c.name; }

// Shift_JIS offsets are 0,1,3,4,6 with the end at 7; the Utf8 row's X is three bytes yet one
// character.
const Charset kCharsets[] = {
    {"windows1252", 0, {"a", "\xE9", "b", "\xFC", "c"}, "A\xE9" "B\xFC" "C"},
    {"ShiftJis", 5, {"a", "\x82\xA0", "b", "\x95\x5C", "c"}, "A\x82\xA0" "B\x95\x5C" "C"},
    {"Big5", 9, {"a", "\xA4\xA4", "b", "\xA5\x5C", "c"}, "A\xA4\xA4" "B\xA5\x5C" "C"},
    // e with a combining acute accent is one character.
    {"Utf8", 65, {"a", "e\xCC\x81", "b", "\xE4\xB8\xAD", "c"}, "AE\xCC\x81" "B\xE4\xB8\xAD" "C"},
};

// Each test gets text_ built from its set's five characters, plus starts_ holding six offsets: the
// five character starts and the end.
class EveryCharset : public testing::TestWithParam<Charset> {
 protected:
  void SetUp() override {
    // Selects the client set for every call in the test that does not name a set itself.
    InitMbutilExt(GetParam().code);
    for (const std::string &c : GetParam().chars) {
      starts_.push_back(text_.size());
      text_ += c;
    }
    // The end entry makes At(5) the text length and lets Boundary return it.
    starts_.push_back(text_.size());  // the end
  }
  const std::string &Char(int i) const { return GetParam().chars[i]; }
  // Byte offset of character i (5: the end).
  int At(int i) const { return static_cast<int>(starts_[i]); }
  // The largest character boundary at or below n.
  int Boundary(int n) const {
    int b = 0;
    for (size_t s : starts_)
      if (static_cast<int>(s) <= n) b = static_cast<int>(s);
    return b;
  }
  bool IsBoundary(int n) const { return Boundary(n) == n; }
  // Bytes of characters from up to but not including to; Chars(0, 5) is the whole text.
  std::string Chars(int from, int to) const { return text_.substr(At(from), At(to) - At(from)); }

  std::string text_;
  std::vector<size_t> starts_;
};

// n runs one past the length so the clamping at the end is exercised too.
TEST_P(EveryCharset, CountsAndCutsOnCharacterBoundaries) {
  const char *t = text_.c_str();
  EXPECT_EQ(5, mbstrcharcount(t));
  int len = static_cast<int>(text_.size());
  for (int n = 0; n <= len + 1; ++n) {
    SCOPED_TRACE(n);
    int cut = Boundary(n);
    EXPECT_EQ(cut, mbidx(t, n));
    EXPECT_EQ(cut, mbidxtype(t, n, GetParam().code));
    EXPECT_EQ(cut, mbstrnlen(t, n));
    // Unlike the other cuts, mbbytelen clamps to the length, not to a character boundary.
    EXPECT_EQ(std::min(n, len), mbbytelen(t, n));

    // Four spare 'x' bytes after n show any write beyond the limit.
    std::vector<char> dst(n + 4, 'x');
    EXPECT_EQ(dst.data(), mbstrncpy(dst.data(), t, n));
    // For Shift_JIS at n=2: "a" copied, dst[1] set to NUL, dst[2] still 'x'.
    EXPECT_EQ(0, std::memcmp(dst.data(), t, cut));
    for (int i = cut; i < n; ++i) EXPECT_EQ('\0', dst[i]) << "fill at " << i;
    EXPECT_EQ('x', dst[n]);  // nothing beyond n

    std::fill(dst.begin(), dst.end(), 'x');
    // Returns the bytes copied; a single terminator is written only when cut < n, so a copy that
    // fills n exactly has none.
    EXPECT_EQ(cut, mbstrncpyi(dst.data(), t, n));
    EXPECT_EQ(cut < n ? '\0' : 'x', dst[cut]);
    if (cut + 1 < n) {
      EXPECT_EQ('x', dst[cut + 1]);  // one terminator, no fill
    }

    std::fill(dst.begin(), dst.end(), 'x');
    // Like strlcpy, the result is the full source length, while the destination holds only the cut
    // prefix, terminated.
    EXPECT_EQ(len, mbstrlcpy(dst.data(), t, n + 1));
    EXPECT_EQ(std::string(t, cut), dst.data());

    // A nonzero offset comes only from a character start inside the text; mid-character or end
    // positions give 0 and a null pointer.
    int next = mbnextcharoffset(t, n);
    if (IsBoundary(n) && n < len) {
      int i = 0;
      while (At(i) != n) ++i;
      EXPECT_EQ(At(i + 1), next);
      EXPECT_EQ(t + next, mbnextcharptr(t, n));
    } else {
      EXPECT_EQ(0, next);
      EXPECT_EQ(nullptr, mbnextcharptr(t, n));
    }
  }
  // The largest int limit returns the whole length.
  EXPECT_EQ(len, mbstrnlen(t, 2147483647));
  EXPECT_EQ(static_cast<int>(Char(1).size()), mbbytesinchar(t + At(1)));
  EXPECT_EQ(static_cast<int>(Char(3).size()), mbbytesinchartype(t + At(3), GetParam().code));
  // An empty text counts as zero bytes.
  EXPECT_EQ(0, mbbytesinchar(""));
}

TEST_P(EveryCharset, CutsCountedInCharacters) {
  const struct {
    int n;
    int kept;
  } trunc[] = {{-1, 0}, {0, 0}, {2, 2}, {5, 5}, {9, 5}};
  for (const auto &c : trunc) {
    std::string s = text_;
    EXPECT_EQ(&s[0], mbstrtruncchars(&s[0], c.n));
    EXPECT_EQ(Chars(0, c.kept), s.c_str()) << "truncchars " << c.n;
  }
  const struct {
    int n;
    int result;
    int from;
  } last[] = {{2, 2, 3}, {0, 0, 5}, {5, 5, 0}, {7, 5, 0}, {-3, 0, 5}};
  for (const auto &c : last) {
    std::string s = text_;
    EXPECT_EQ(c.result, mbstrkeeplast(&s[0], c.n)) << "keeplast " << c.n;
    EXPECT_EQ(Chars(c.from, 5), s.c_str()) << "keeplast " << c.n;
  }
  const struct {
    int start, end, result, from, to;
  } sub[] = {{1, 2, 2, 1, 3}, {0, -1, 5, 0, 5}, {3, 9, 2, 3, 5}, {5, 6, 0, 5, 5},
             {6, 7, 0, 0, 0}, {3, 1, 0, 3, 3},  {-1, 2, 5, 0, 5}};
  for (const auto &c : sub) {
    std::string s = text_;
    EXPECT_EQ(c.result, mbstrsubstr(&s[0], c.start, c.end)) << "substr " << c.start << "," << c.end;
    EXPECT_EQ(Chars(c.from, c.to), s.c_str()) << "substr " << c.start << "," << c.end;
  }
}

TEST_P(EveryCharset, SearchFindsWholeCharactersOnly) {
  const char *t = text_.c_str();
  EXPECT_EQ(t + At(2), mbstrchr(t, 'b'));
  EXPECT_EQ(t + At(2), mbstrchrex(t, 'b'));
  // Like strchr, searching for NUL finds the terminator.
  EXPECT_EQ(t + At(5), mbstrchr(t, 0));
  EXPECT_EQ(nullptr, mbstrchr(t, 'z'));
  // A trail byte is never a hit (Shift_JIS and Big5 Y ends in 0x5C).
  EXPECT_EQ(nullptr, mbstrchr(t, '\\'));
  EXPECT_EQ(nullptr, mbstrchrex(t, '\\'));
  EXPECT_EQ(nullptr, mbstrrchr(t, '\\'));
  // The rightmost hit lies in the second copy.
  std::string twice = text_ + text_;
  EXPECT_EQ(twice.c_str() + text_.size() + At(2), mbstrrchr(twice.c_str(), 'b'));
  EXPECT_EQ(twice.c_str() + twice.size(), mbstrrchr(twice.c_str(), 0));

  EXPECT_EQ(t + At(3), mbstrstr(t, Char(3).c_str()));
  // The index counts characters, so it is 3 even where At(3) is larger.
  EXPECT_EQ(3, mbstrstrindex(t, Char(3).c_str()));
  EXPECT_EQ(t, mbstrstr(t, ""));
  // An empty needle matches at the start.
  EXPECT_EQ(0, mbstrstrindex(t, ""));
  EXPECT_EQ(-1, mbstrstrindex(t, "zz"));
  EXPECT_EQ(nullptr, mbstrstr(t, "\\"));
  EXPECT_EQ(twice.c_str() + text_.size() + At(3), mbstrrstr(twice.c_str(), Char(3).c_str()));
  EXPECT_EQ(twice.c_str() + text_.size() + At(2), mbstrrstr(twice.c_str(), "b"));

  std::string set = Char(3) + "c";
  EXPECT_EQ(t + At(3), mbstrpbrk(t, set.c_str()));
  // mbstrcspn returns bytes, not characters: for Utf8 it is At(3) = 5, not 3.
  EXPECT_EQ(At(3), mbstrcspn(t, set.c_str()));
  // Neither a lone backslash nor z occurs as a whole character, so the span reaches the end.
  EXPECT_EQ(At(5), mbstrcspn(t, "\\z"));
  EXPECT_EQ(nullptr, mbstrpbrk(t, "\\"));
  std::string lead = "a" + Char(1);
  // Spans "a" then X, stopping before b.
  EXPECT_EQ(At(2), mbstrspn(t, lead.c_str()));
  EXPECT_EQ(0, mbstrspn(t, "\\"));
}

TEST_P(EveryCharset, TokensSplitAtWholeDelimiters) {
  // s is a X b Y c X X d with X as delimiter; the adjacent X X yield no empty token, so the tokens
  // are "a", "bYc", "d".
  std::string s = text_ + Char(1) + Char(1) + "d";
  std::string delim = Char(1);
  // A non-null value that is not a real pointer: since the first call passes a text, the holder's
  // old value must not be read.
  char *holder = reinterpret_cast<char *>(1);
  char *tok = mbstrtok_r(&s[0], delim.c_str(), &holder);
  EXPECT_STREQ("a", tok);
  tok = mbstrtok_r(nullptr, delim.c_str(), &holder);
  EXPECT_EQ(Chars(2, 5), tok);
  EXPECT_STREQ("d", mbstrtok_r(nullptr, delim.c_str(), &holder));
  EXPECT_EQ(nullptr, mbstrtok_r(nullptr, delim.c_str(), &holder));

  std::string u = text_;
  char *cursor = &u[0];
  std::string y = Char(3);
  // Returns the token start and leaves the cursor on the delimiter; the next call steps over it,
  // here to character 4.
  char *start = mbstrnexttoken(&cursor, y.c_str());
  EXPECT_EQ(&u[0], start);
  EXPECT_EQ(&u[0] + At(3), cursor);
  start = mbstrnexttoken(&cursor, y.c_str());
  EXPECT_EQ(&u[0] + At(4), start);
  EXPECT_EQ(&u[0] + At(5), cursor);
  // Once the cursor sits at the end, no further token exists.
  EXPECT_EQ(nullptr, mbstrnexttoken(&cursor, y.c_str()));
  EXPECT_EQ(text_, u);  // nothing written
}

TEST_P(EveryCharset, CaseAndComparison) {
  const char *t = text_.c_str();
  std::string s = text_;
  // Returns the byte length of the changed text.
  EXPECT_EQ(static_cast<int>(s.size()), mbstrupr(&s[0]));
  EXPECT_EQ(GetParam().upper, s);
  EXPECT_EQ(0, mbstricmp(t, GetParam().upper.c_str()));
  // Compares bytes up to At(4), that is a X b Y.
  EXPECT_EQ(0, mbstrnicmp(t, GetParam().upper.c_str(), At(4)));
  EXPECT_EQ(static_cast<int>(s.size()), mbstrlwr(&s[0]));
  EXPECT_EQ(text_, s);
  EXPECT_GT(0, mbstricmp(t, (text_ + "x").c_str()));
  EXPECT_LT(0, mbstricmp((text_ + "x").c_str(), t));
  // A null argument compares as equal here.
  EXPECT_EQ(0, mbstricmp(nullptr, t));
  // At(3) bytes cover a X b, which match; one more byte meets Y against 'z'.
  EXPECT_EQ(0, mbstrnicmp(t, (Chars(0, 3) + "zzz").c_str(), At(3)));
  EXPECT_NE(0, mbstrnicmp(t, (Chars(0, 3) + "zzz").c_str(), At(3) + 1));
  EXPECT_EQ(0, mbcharcmp(t + At(1), Char(1).c_str(), 18));
  EXPECT_NE(0, mbcharcmp(t + At(1), Char(3).c_str(), 18));
  std::string c = Char(0);
  // Returns the byte length of the character it changed, 1 for 'a'.
  EXPECT_EQ(1, mbcharupr(&c[0]));
  EXPECT_EQ("A", c);

  EXPECT_EQ(1, mbvalidatestring(t, nullptr, GetParam().code));
  int offset = -1;
  // 1 means every character is in the class; on failure offset is set to the byte offset of the
  // first character that is not.
  EXPECT_EQ(1, mbstrisclass(t, &offset, MB_CLASS_PRINTABLE));
  EXPECT_EQ(1, mbstrisclass(GetParam().upper.c_str(), &offset, MB_CLASS_NOT_LOWER));
  EXPECT_EQ(0, mbstrisclass(t, &offset, MB_CLASS_NOT_LOWER));
  EXPECT_EQ(0, offset);
  // The tab passes NOT_LOWER, so the failure is 'b' at byte 2.
  EXPECT_EQ(0, mbstrisclass("A\tb", &offset, MB_CLASS_NOT_LOWER));
  EXPECT_EQ(2, offset);
}

TEST_P(EveryCharset, PaddingCountsCharacters) {
  char *out = nullptr;
  std::string pad = Char(1) + "-";
  // Width counts characters: 8 minus 5 leaves 3, filled by the two-character pad once plus its
  // first character, on the left.
  ASSERT_EQ(1, mbstrpadleft(&out, text_.c_str(), 8, pad.c_str()));
  EXPECT_EQ(pad + Char(1) + text_, out);  // 3 characters missing: pad, then its first character
  std::free(out);
  // 9 minus 5 leaves 4 characters, exactly two pads on the right.
  ASSERT_EQ(1, mbstrpadright(&out, text_.c_str(), 9, pad.c_str()));
  EXPECT_EQ(text_ + pad + pad, out);
  std::free(out);
  ASSERT_EQ(1, mbstrpadright(&out, text_.c_str(), 3, pad.c_str()));
  EXPECT_EQ(text_, out);  // already wide enough: a copy
  std::free(out);
  // An empty pad yields a plain copy; every result is allocated and freed here with free.
  ASSERT_EQ(1, mbstrpadleft(&out, text_.c_str(), 8, ""));
  EXPECT_EQ(text_, out);
  std::free(out);
}

TEST_P(EveryCharset, InvalidAndCutTextEndsTheWalk) {
  // Code 0 has no multibyte lead byte to cut.
  if (GetParam().code == 0) GTEST_SKIP() << "every byte is a character";
  // The text cut inside Y: the lead byte alone at the end.
  std::string cut = text_.substr(0, At(3) + 1);
  const char *t = cut.c_str();
  EXPECT_EQ(3, mbstrcharcount(t));
  int offset = -1;
  EXPECT_EQ(0, mbvalidatestring(t, &offset, GetParam().code));
  EXPECT_EQ(At(3), offset);
  EXPECT_EQ(0, mbstrisclass(t, &offset, MB_CLASS_PRINTABLE));
  EXPECT_EQ(At(3), offset);
  // A lone lead byte counts as one byte here, yet no next character follows it.
  EXPECT_EQ(1, mbbytesinchar(t + At(3)));
  EXPECT_EQ(0, mbnextcharoffset(t, At(3)));
  EXPECT_EQ(At(3), mbidx(t, 100));
  std::string s = cut;
  // Case mapping stops at the bad byte and returns the bytes before it.
  EXPECT_EQ(At(3), mbstrupr(&s[0]));
  EXPECT_EQ(GetParam().upper.substr(0, At(3)), s.c_str());  // cut at the bad byte
  EXPECT_EQ(-1, mb_mblen(t + At(3), 18));
  EXPECT_EQ(nullptr, mbstrchr(t, '\\'));
  // The lead byte's own value is found at At(3), while the trail backslash is not.
  EXPECT_EQ(t + At(3), mbstrchr(t, t[At(3)]));
}

// Names each instance after its set, for example Charsets/EveryCharset.X/ShiftJis.
INSTANTIATE_TEST_SUITE_P(Charsets, EveryCharset, testing::ValuesIn(kCharsets),
                         [](const testing::TestParamInfo<Charset> &info) { return info.param.name; });

// ---- cases particular to one set ----
TEST(ShiftJis, BackslashAndCopyEdges) {
  InitMbutilExt(5);
  // A two-byte character ending in 0x5C, then a real 0x5C: all three searches must skip the trail
  // byte and land at offset 2.
  const char *t = "\x95\x5C\x5C";
  EXPECT_EQ(t + 2, mbstrchrex(t, 0x5C));
  EXPECT_EQ(t + 2, mbstrchr(t, 0x5C));
  EXPECT_EQ(t + 2, mbstrrchr(t, 0x5C));
  char dst[4] = {'x', 'x', 'x', 'x'};
  // n=2 stops before the two-byte character: "a", then NUL fill, with dst[2] untouched.
  mbstrncpy(dst, "\x61\x82\xA0", 2);
  EXPECT_EQ(0, std::memcmp(dst, "a\0x", 3));
  std::memset(dst, 'x', 4);
  // n=3 takes the whole character and writes no terminator, so dst[3] stays 'x'.
  mbstrncpy(dst, "\x61\x82\xA0", 3);
  EXPECT_EQ(0, std::memcmp(dst, "a\x82\xA0x", 4));
  std::memset(dst, 'x', 4);
  EXPECT_EQ(3, mbstrncpyi(dst, "\x61\x82\xA0\x62", 3));
  EXPECT_EQ('x', dst[3]);
  // A shorter source gets its terminator right after it.
  EXPECT_EQ(2, mbstrncpyi(dst, "\x61\x62", 3));
  EXPECT_EQ('\0', dst[2]);
  // Returns the source length 3, but only "a" fits, because the two-byte character plus a
  // terminator needs 3 more bytes.
  EXPECT_EQ(3, mbstrlcpy(dst, "\x61\x82\xA0", 3));
  EXPECT_STREQ("a", dst);
  // A full-width space delimiter: cut before it, go on after both bytes.
  char text[] = "ab\x81\x40" "cd";
  char *holder = nullptr;
  EXPECT_STREQ("ab", mbstrtok_r(text, "\x81\x40", &holder));
  // The holder points past both delimiter bytes, at "cd".
  EXPECT_EQ(text + 4, holder);
  EXPECT_STREQ("cd", mbstrtok_r(nullptr, "\x81\x40", &holder));
  char folded[16];
  // Wide digits and the colon become ASCII; other characters pass through unchanged.
  EXPECT_EQ(0, mbfoldwidedigits("\x82\x50\x82\x51\x81\x46x\x82\xA0", folded));
  EXPECT_STREQ("12:x\x82\xA0", folded);
  EXPECT_EQ(8, MaxStringLengthOnWinAndUnix("ab\xB1\xB2\x82\xA0"));  // kana widen in EUC-JP
  // Each set-specific test restores code 0 when it ends.
  InitMbutilExt(0);
}

// Receives the status of the uloc_setDefault call below.
UErrorCode status_ = U_ZERO_ERROR;

TEST(Utf8, CaseFoldingAndUnits) {
  InitMbutilExt(65);
  EXPECT_EQ(-1, mbstricmp("K", "\xE2\x84\xAA"));  // Kelvin sign: longer encoding
  // Case folding matches the two-byte uppercase and lowercase first letters.
  EXPECT_EQ(0, mbstricmp("\xC3\x84rger", "\xC3\xA4RGER"));
  // 6 bytes cover the first two-byte letter and "rger"; at 7, X and y differ.
  EXPECT_EQ(0, mbstrnicmp("\xC3\x84rgerX", "\xC3\xA4RGERy", 6));
  EXPECT_NE(0, mbstrnicmp("\xC3\x84rgerX", "\xC3\xA4RGERy", 7));
  char s[] = "stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9 \xC4\xB1";  // sharp s and dotless i keep their length
  EXPECT_EQ(static_cast<int>(std::strlen(s)), mbstrupr(s));
  EXPECT_STREQ("STRA\xC3\x9F" "E \xC3\x89T\xC3\x89 \xC4\xB1", s);
  char c[] = "\xC3\xA9x";
  // Returns 2, the byte length of the changed character.
  EXPECT_EQ(2, mbcharupr(c));
  EXPECT_STREQ("\xC3\x89x", c);
  char bad[] = "ab\xFF" "cd";
  // The invalid byte ends the text: 2 bytes are lowered and the rest is cut.
  EXPECT_EQ(2, mbstrlwr(bad));
  EXPECT_STREQ("ab", bad);
  // Units: a base with its marks; punctuation takes no marks.
  EXPECT_EQ(2, mbstrcharcount("e\xCC\x81\xCC\xA3x"));
  EXPECT_EQ(3, mbstrcharcount(".\xCC\x81x"));
  EXPECT_EQ(0, mbutf8idx("e\xCC\x81", 2));  // the mark lies beyond the limit
  EXPECT_EQ(3, mbutf8idx("e\xCC\x81x", 3));
  // An 'e' followed by a mark belongs to a larger unit, so it is not a hit.
  EXPECT_EQ(nullptr, mbstrchr("xe\xCC\x81", 'e'));
  char folded[32];
  mbfoldwidedigits("\xEF\xBC\x91\xEF\xBC\x9A\xE3\x80\x80z", folded);
  EXPECT_STREQ("1: z", folded);
  // mbstrcoll orders by the ICU default locale: "apple" comes before "Banana" here, unlike plain
  // byte order.
  uloc_setDefault("en_US", &status_);
  EXPECT_GT(0, mbstrcoll("apple", "Banana"));
  EXPECT_LT(0, mbstrcoll("\xC3\xA9t\xC3\xA9", "ete"));
  EXPECT_EQ(0, mbstrisclass("a\xE2\x80\x8B", nullptr, MB_CLASS_PRINTABLE));  // a format character
  InitMbutilExt(0);
}

TEST(Lengths, ConvertedLengthsAndChecksum) {
  InitMbutilExt(0);
  EXPECT_EQ(3, mbconvertedlength(0, "caf"));
  // From code 0 to UTF-8: "caf" stays 3 bytes and each of the two high bytes becomes 2, so 3 + 2×2
  // = 7.
  EXPECT_EQ(7, mbconvertedlength(65, "caf\xE9\xE9"));  // to UTF-8: the converted length
  EXPECT_EQ(4, mbconvertedlengthfromutf8(65, "caf\xE9"));
  InitMbutilExt(65);
  // From UTF-8 back to code 0, each two-byte sequence becomes one byte: 3 + 2 = 5.
  EXPECT_EQ(5, mbconvertedlength(0, "caf\xC3\xA9\xC3\xA9"));
  EXPECT_EQ(4, mbconvertedlengthfromutf8(5, "\xE6\x97\xA5\xE6\x9C\xAC"));  // measured as EUC-JP
  InitMbutilExt(0);
  // Sums bytes as unsigned values: 97 + 98 + 233 = 428.
  EXPECT_EQ('a' + 'b' + 0xE9, AccumulateAsciiForStr("ab\xE9"));
  EXPECT_EQ(0, AccumulateAsciiForStr(""));
  EXPECT_EQ(0, AccumulateAsciiForStr(nullptr));
}

TEST(Neutral, AbsentArguments) {
  InitMbutilExt(5);
  char buf[4] = "abc";
  EXPECT_EQ(nullptr, mbstrchr(nullptr, 'a'));
  EXPECT_EQ(nullptr, mbstrstr(nullptr, "a"));
  // A null needle returns the haystack itself.
  EXPECT_EQ(buf, mbstrstr(buf, nullptr));
  EXPECT_EQ(nullptr, mbstrpbrk(buf, nullptr));
  EXPECT_EQ(0, mbstrcspn(nullptr, "a"));
  // A null source leaves the destination untouched, as does the huge limit below.
  EXPECT_EQ(buf, mbstrncpy(buf, nullptr, 2));
  EXPECT_STREQ("abc", buf);
  EXPECT_EQ(buf, mbstrncpy(buf, "xy", 2147483647));
  EXPECT_STREQ("abc", buf);
  EXPECT_EQ(0, mbstrncpyi(nullptr, "a", 1));
  EXPECT_EQ(0, mbstrupr(nullptr));
  EXPECT_EQ(0, mbstrcharcount(nullptr));
  EXPECT_EQ(0, mbvalidatestring(nullptr, nullptr, 5));
  // A negative value is not a single-byte character.
  EXPECT_EQ(0, mbissinglechar(-1));
  EXPECT_EQ(0, mbnextcharoffset(buf, -1));
  EXPECT_EQ(0, mbidx(buf, 0));
  EXPECT_EQ(nullptr, mbstrtok_r(nullptr, " ", nullptr));
  char *cursor = nullptr;
  EXPECT_EQ(nullptr, mbstrnexttoken(&cursor, " "));
  EXPECT_EQ(0, mbstrpadleft(nullptr, "a", 3, "b"));
  InitMbutilExt(0);
}

TEST(Tokens, EachThreadKeepsItsOwnPosition) {
  for (int code : {0, 5}) {
    InitMbutilExt(code);
    // Two threads tokenise in lock step; a shared position would mix them.
    std::vector<std::string> got[2];
    // Each thread tokenises its own text with its own delimiter.
    std::string texts[2] = {"a b c d e f g h", "1,2,3,4,5,6,7,8"};
    const char *delims[2] = {" ", ","};
    // The parity of turn says whose call is next; each call advances it by one.
    std::atomic<int> turn{0}, done{0};
    auto run = [&](int i) {
      for (bool first = true;; first = false) {
        while (turn.load() % 2 != i) std::this_thread::yield();
        // The first call passes the text, later calls pass nullptr to continue.
        char *t = mbstrtok(first ? &texts[i][0] : nullptr, delims[i]);
        if (t) got[i].push_back(t);
        turn.fetch_add(1);
        if (!t) break;
      }
      // A finished thread keeps passing turns until both are done, so the other thread is never
      // left waiting on the parity.
      done.fetch_add(1);
      while (done.load() < 2) {
        if (turn.load() % 2 == i) turn.fetch_add(1);
        std::this_thread::yield();
      }
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}), got[0]) << code;
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}), got[1]) << code;
  }
  // The re-entrant form keeps each tokenisation in its own holder.
  InitMbutilExt(0);
  char x[] = "a b", y[] = "1 2";
  char *hx = nullptr, *hy = nullptr;
  EXPECT_STREQ("a", mbstrtok_r(x, " ", &hx));
  EXPECT_STREQ("1", mbstrtok_r(y, " ", &hy));
  EXPECT_STREQ("b", mbstrtok_r(nullptr, " ", &hx));
  EXPECT_STREQ("2", mbstrtok_r(nullptr, " ", &hy));
}

// ---- files ----
class TempFiles : public testing::Test {
 protected:
  // Builds a path inside this test's own temporary directory.
  std::string Path(const char *name) { return dir_ + "/" + name; }
  void SetUp() override {
    // mkdtemp replaces the X's to create a fresh directory.
    char tmpl[] = "/tmp/qxmbfileXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  // Binary mode keeps the bytes exactly as given.
  static void Write(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::string Read(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
  }
  std::string dir_;
};

// Code 5 is Shift_JIS, so 0x82 0xA0 is one two-byte character.
TEST_F(TempFiles, ReadWholeCharactersGivesBackACutLead) {
  InitMbutilExt(5);
  Write(Path("a"), "abc\x82\xA0xyz");
  FILE *f = std::fopen(Path("a").c_str(), "rb");
  // One byte more than the reads, for the terminator that STREQ needs.
  char buf[5];
  // The 4-byte read would split the character, so its lead byte is given back: 3 bytes are
  // returned and the stream stays at offset 3.
  EXPECT_EQ(3, mbfreadchars(buf, 4, f));  // the 4th byte is a lead byte
  EXPECT_STREQ("abc", buf);
  EXPECT_EQ(3, std::ftell(f));
  // The next read starts at the given-back lead byte and takes "\x82\xA0xy".
  EXPECT_EQ(4, mbfreadchars(buf, 4, f));
  EXPECT_STREQ("\x82\xA0xy", buf);
  EXPECT_EQ(1, mbfreadchars(buf, 4, f));  // short read at the end
  std::fclose(f);
  Write(Path("b"), std::string("a\0\x80" "b", 4));
  f = std::fopen(Path("b").c_str(), "rb");
  EXPECT_EQ(4, mbfreadchars(buf, 4, f));  // invalid bytes become '?'
  EXPECT_EQ(std::string("a??b"), std::string(buf, 4));
  std::fclose(f);
  InitMbutilExt(0);
}

TEST_F(TempFiles, LinesAndWholeFilesAreConverted) {
  InitMbutilExt(65);
  // A text longer than one 8192-byte block with a character on the edge.
  std::string utf8 = std::string(8191, 'a') + "\xE6\x97\xA5\n" + std::string(100, 'b') + "\xE6\x9C\xAC\n";
  // Iconv comes from text_codec.h; the file is written in Shift_JIS.
  std::string sjis = qxtest::Iconv(utf8, "UTF-8", "SHIFT_JIS");
  Write(Path("in"), sjis);
  // Fourth argument 5 is the source set; third argument 0 overwrites the output, and 1 appends, so
  // the second call leaves the text twice.
  ASSERT_EQ(1, mbconvertfile2native_ex(Path("in").c_str(), Path("out").c_str(), 0, 5));
  EXPECT_EQ(utf8, Read(Path("out")));
  ASSERT_EQ(1, mbconvertfile2native_ex(Path("in").c_str(), Path("out").c_str(), 1, 5));
  EXPECT_EQ(utf8 + utf8, Read(Path("out")));
  // A missing input file fails, and so do source codes 64 and 66.
  EXPECT_EQ(0, mbconvertfile2native_ex(Path("none").c_str(), Path("out2").c_str(), 0, 5));
  EXPECT_EQ(0, mbconvertfile2native_ex(Path("in").c_str(), Path("out2").c_str(), 0, 64));
  EXPECT_EQ(0, mbconvertfile2native_ex(Path("in").c_str(), Path("out2").c_str(), 0, 66));

  Write(Path("line"), qxtest::Iconv("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n", "UTF-8", "EUC-JP"));
  FILE *f = std::fopen(Path("line").c_str(), "rb");
  char buf[8];
  // Reads an EUC-JP line into UTF-8 within 7 usable bytes: two three-byte characters fit (6), a
  // third would need 9.
  EXPECT_EQ(buf, mbfgetsconv(buf, sizeof buf, f, 4));
  EXPECT_STREQ("\xE6\x97\xA5\xE6\x9C\xAC", buf);  // cut to whole characters within 7 bytes
  std::fclose(f);

  f = std::fopen(Path("put").c_str(), "wb");
  // Writes converted from the current set, UTF-8, to set 5; a 2000-byte text must come out whole
  // too.
  EXPECT_LE(0, mbfputsconv("\xE6\x97\xA5 x", f, 5));
  std::string long_text(2000, 'y');
  EXPECT_LE(0, mbfputsconv(long_text.c_str(), f, 5));
  std::fclose(f);
  EXPECT_EQ(qxtest::Iconv("\xE6\x97\xA5 x", "UTF-8", "SHIFT_JIS") + long_text, Read(Path("put")));
  InitMbutilExt(0);
}

}  // namespace
