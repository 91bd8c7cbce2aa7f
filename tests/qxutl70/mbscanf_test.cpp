// The UTF-8 scanner over texts, files and pipes, and its selectors.
#include "qx/utl/mbscanf.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "qx/utl/utf8mode.h"

namespace {

// Sets the ICU default locale that the table's locale column relies on; ASSERT_TRUE inside this
// void helper only leaves the helper, so a failure is recorded but the calling test keeps running.
void SetIcuLocale(const char *name) {
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(name, &status);
  ASSERT_TRUE(U_SUCCESS(status));
}

// Targets of one scan, preset so that a value that was not stored shows.
struct Out {
  // Every target starts at a sentinel, so a rendered -7777 (or -77) means the scanner did not
  // store there, as in the row scanning "x" with "%d".
  int i = -7777, j = -7777, k = -7777, m = -7777, n = -7777;
  short h = -77;
  long l = -7777;
  float f = -77.0f;
  double d = -77.0;
  void *p = nullptr;
  // "~~~~" marks an untouched buffer; because %c writes no terminator, the tildes after the stored
  // bytes stay visible, as in " ~~~" for " x".
  char s[32] = "~~~~";
  char t[32] = "~~~~";
};

// Renders integers exactly for comparison with the expected text.
std::string V(long long v) { return std::to_string(v); }
// %g keeps short decimals readable, so 0.75 renders as "0.75" and 3.25 as "3.25".
std::string F(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// One table row: count is the scanner's expected return value and expected is what render makes of
// the targets afterwards.
struct ScanCase {
  const char *input;
  const char *format;
  const char *locale;
  int count;
  const char *expected;
  // Both function pointers come from lambdas that capture nothing, which is what lets them convert
  // to plain function pointers.
  int (*call)(const char *, Out &);
  std::string (*render)(const Out &);
};

// Removes the parentheses around an argument group, so a whole argument list can travel through
// SROW as one macro parameter.
#define UNPACK(...) __VA_ARGS__
// The format literal is pasted into the lambda body rather than captured, which keeps the lambda
// capture-free; RENDER is an expression over o.
#define SROW(locale, input, count, expected, format, ARGS, RENDER)                            \
  ScanCase {                                                                                  \
    input, format, locale, count, expected,                                                   \
        [](const char *in, Out &o) { return mbsscanf(in, format, UNPACK ARGS); },             \
        [](const Out &o) { return std::string(RENDER); }                                      \
  }

const char *const kEn = "en_US";

// Rows only interact through the ICU locale, which ScanTable sets again for each row.
const ScanCase kScanCases[] = {
    // conversions and white space
    SROW(kEn, "12 abc", 2, "12|abc", "%d %s", (&o.i, o.s), V(o.i) + "|" + o.s),
    SROW(kEn, "x", 0, "-7777", "%d", (&o.i), V(o.i)),
    SROW(kEn, " \t\n 7\xE3\x80\x80" "8", 2, "7|8", " %d %d", (&o.i, &o.j), V(o.i) + "|" + V(o.j)),
    SROW(kEn, "-5|+5", 1, "-5|-7777", "%d|%d", (&o.i, &o.j), V(o.i) + "|" + V(o.j)),
    SROW(kEn, "5 6", 1, "5|-7777", "%d %y %d", (&o.i, &o.j), V(o.i) + "|" + V(o.j)),
    SROW(kEn, "\xEF\xBC\x94\xEF\xBC\x92", 1, "42", "%d", (&o.i), V(o.i)),
    // %% matches without counting
    SROW(kEn, "50%7", 2, "50|7", "%d%%%d", (&o.i, &o.j), V(o.i) + "|" + V(o.j)),
    SROW(kEn, "50x7", 1, "50|-7777", "%d%%%d", (&o.i, &o.j), V(o.i) + "|" + V(o.j)),
    // texts, widths in UTF-8 bytes, scan sets
    SROW(kEn, "abcdefgh", 2, "abcde|fgh", "%5s%s", (o.s, o.t), std::string(o.s) + "|" + o.t),
    SROW(kEn, "\xE2\x82\xAC" "uro", 2, "\xE2\x82\xAC|uro", "%3s%s", (o.s, o.t), std::string(o.s) + "|" + o.t),
    SROW(kEn, "   ", 1, "", "%s", (o.s), std::string(o.s)),
    SROW(kEn, "]a]b", 2, "]a]|b", "%[]a]%s", (o.s, o.t), std::string(o.s) + "|" + o.t),
    SROW(kEn, "ab cd,12", 2, "ab cd|12", "%[^,],%d", (o.s, &o.i), std::string(o.s) + "|" + V(o.i)),
    SROW(kEn, "\xC3\xA9t\xC3\xA9!", 1, "\xC3\xA9t\xC3\xA9", "%[t\xC3\xA9]", (o.s), std::string(o.s)),
    SROW(kEn, "abc", 0, "~~~~", "%[abc", (o.s), std::string(o.s)),
    // %c: a one-byte width cannot take a two-byte character, which stops the
    // scan; a width of 2 takes it (no terminator is written)
    SROW(kEn, "\xC3\xA9x", 0, "~~~~", "%c", (o.s), std::string(o.s)),
    SROW(kEn, "\xC3\xA9x", 2, "\xC3\xA9~~|x~~~", "%2c%c", (o.s, o.t), std::string(o.s) + "|" + o.t),
    SROW(kEn, " x", 1, " ~~~", "%c", (o.s), std::string(o.s)),
    SROW(kEn, "", 0, "~~~~", "%c", (o.s), std::string(o.s)),
    // %n counts bytes consumed and is not counted itself
    SROW(kEn, "ab", 1, "ab|2", "%s%n", (o.s, &o.n), std::string(o.s) + "|" + V(o.n)),
    SROW(kEn, "\xC3\xA9 9", 1, "2|9", "%*s%hn%d", (&o.h, &o.i), V(o.h) + "|" + V(o.i)),
    // octal, hexadecimal, prefixes, pointers: stored and counted
    SROW(kEn, "1f 17 0x10 010 -12", 5, "31|15|16|8|-12", "%x %o %i %i %i", (&o.i, &o.j, &o.k, &o.m, &o.n),
         V(o.i) + "|" + V(o.j) + "|" + V(o.k) + "|" + V(o.m) + "|" + V(o.n)),
    SROW(kEn, "0x7fffdeadbeef0000", 1, "7fffdeadbeef0000", "%p", (&o.p),
         [&] { char b[32]; std::snprintf(b, sizeof b, "%llx", (unsigned long long)(uintptr_t)o.p); return std::string(b); }()),
    SROW(kEn, "0xg", 0, "-7777", "%i", (&o.i), V(o.i)),
    // sizes
    SROW(kEn, "70000 -1234567890123 4000000000", 3, "4464|-1234567890123|4000000000", "%hd %ld %u",
         (&o.h, &o.l, &o.i), V(o.h) + "|" + V(o.l) + "|" + V((unsigned)o.i)),
    SROW(kEn, "3.5 -0.25 1.5\\", 3, "3.5|-0.25|1.5", "%f %lf %Le", (&o.f, &o.d, &o.d),
         F(o.f) + "|" + "-0.25|" + F(o.d)),
    SROW(kEn, "12.75x", 2, "12|0.75", "%d%f", (&o.i, &o.f), V(o.i) + "|" + F(o.f)),
    // the locale's decimal separator
    SROW("de_DE", "3,25 7", 2, "3.25|7", "%lf %d", (&o.d, &o.i), F(o.d) + "|" + V(o.i)),
    SROW("de_DE", "3.25", 1, "3", "%lf", (&o.d), F(o.d)),
    // invalid UTF-8 reads as the end of the input
    SROW(kEn, "12\xFF" "34", 2, "12|", "%d%s", (&o.i, o.s), V(o.i) + "|" + o.s),
};

// A fresh Out per row restores all sentinels; the failure messages name the format and input of
// the row that failed.
TEST(MbScanf, ScanTable) {
  for (const ScanCase &c : kScanCases) {
    SetIcuLocale(c.locale);
    Out o;
    EXPECT_EQ(c.count, c.call(c.input, o)) << c.format << " on " << c.input;
    EXPECT_EQ(c.expected, c.render(o)) << c.format << " on " << c.input;
  }
  // Puts en_US back so a de_DE row at the end of the table does not leak into later tests.
  SetIcuLocale(kEn);
}

// The next read of a stream sees exactly the bytes the scanner did not use.
TEST(MbScanf, StreamsGetUnreadBytesBack) {
  SetIcuLocale(kEn);
  FILE *f = std::tmpfile();
  ASSERT_NE(nullptr, f);
  std::fputs("42 rest", f);
  // Rewinding after writing makes the scanner read from the first byte.
  std::rewind(f);
  int v = 0;
  EXPECT_EQ(1, mbfscanf(f, "%d", &v));
  EXPECT_EQ(42, v);
  // The space that ended the number must be given back, so the next plain read sees it.
  EXPECT_EQ(' ', std::getc(f));
  char word[8] = {};
  // %3s skips the leading space and stops after three bytes, leaving "t" unread.
  EXPECT_EQ(1, mbfscanf(f, "%3s", word));
  EXPECT_STREQ("res", word);
  EXPECT_EQ('t', std::getc(f));
  std::fclose(f);

  int fds[2];
  // A pipe cannot be repositioned, so this repeats the give-back check on a stream where seeking
  // is not available.
  ASSERT_EQ(0, pipe(fds));
  const char data[] = "7\xC3\xA9!";
  ASSERT_EQ((ssize_t)(sizeof data - 1), write(fds[1], data, sizeof data - 1));
  // Closing the write end lets the reader hit EOF after '!'.
  close(fds[1]);
  FILE *p = fdopen(fds[0], "r");
  ASSERT_NE(nullptr, p);
  char c[4] = {};
  v = 0;
  // the two-byte character does not fit %c: it stays in the pipe's stream
  EXPECT_EQ(1, mbfscanf(p, "%d%c", &v, c));
  EXPECT_EQ(7, v);
  // Both bytes of the character rejected by %c, then '!', then EOF, come back in order.
  EXPECT_EQ(0xC3, std::getc(p));
  EXPECT_EQ(0xA9, std::getc(p));
  EXPECT_EQ('!', std::getc(p));
  EXPECT_EQ(EOF, std::getc(p));
  std::fclose(p);
}

// In both modes a negative choice follows the UTF-8 mode, 0 always picks the standard function and
// 1 always picks the mb function.
TEST(MbScanf, SelectorsFollowChoiceAndMode) {
  for (bool on : {false, true}) {
    mbsetutf8mode(on);
    EXPECT_EQ(on ? (QXSscanfFunction)mbsscanf : (QXSscanfFunction)std::sscanf, mbselectsscanf(-1));
    EXPECT_EQ(on ? (QXFscanfFunction)mbfscanf : (QXFscanfFunction)std::fscanf, mbselectfscanf(-1));
    EXPECT_EQ(on ? (QXScanfFunction)mbscanf : (QXScanfFunction)std::scanf, mbselectscanf(-5));
    EXPECT_EQ((QXSscanfFunction)std::sscanf, mbselectsscanf(0));
    EXPECT_EQ((QXSscanfFunction)mbsscanf, mbselectsscanf(1));
  }
  // With the mode off, choice 1 still yields a working mbsscanf.
  mbsetutf8mode(0);
  int v = 0;
  EXPECT_EQ(1, mbselectsscanf(1)("5", "%d", &v));
  EXPECT_EQ(5, v);
}

}  // namespace
