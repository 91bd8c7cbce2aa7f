// Formatted output, number parsers, file-name wrappers and strftime of the
// utility library, with the UTF-8 mode on (the library's own engine) and off
// (the C library).
#include "qx/utl/mbprintf.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "qx/utl/utf8mode.h"

namespace {

using Printer = int (*)(char *, size_t, const char *, ...);

void SetIcuLocale(const char *name) {
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(name, &status);
  ASSERT_TRUE(U_SUCCESS(status));
}

class ModeGuard {
 public:
  explicit ModeGuard(bool on) { mbsetutf8mode(on ? 1 : 0); }
  ~ModeGuard() { mbsetutf8mode(0); }
};

// One formatting case: `call` formats with the given printer into a buffer.
// `standard` marks formats that use nothing of the engine's own rules, so
// that with the mode off they must agree with the C library.
struct FormatCase {
  const char *format;
  const char *expected;  // mode on, ICU default locale `locale`
  bool standard;
  const char *locale;
  int (*call)(Printer, char *, size_t);
};

#define ROW(expected, standard, locale, format, ...)                                                     \
  FormatCase {                                                                                          \
    format, expected, standard, locale,                                                                 \
        [](Printer p, char *b, size_t n) { return p(b, n, format __VA_OPT__(, ) __VA_ARGS__); }         \
  }

constexpr bool kOwn = false;   // relies on the engine's own rules
constexpr bool kStd = true;    // plain C semantics
const char *const kEn = "en_US";

const FormatCase kFormatCases[] = {
    // widths, signs, precision
    ROW("  -42", kStd, kEn, "%5d", -42),
    ROW("-0042", kStd, kEn, "%05d", -42),
    ROW("42   |", kStd, kEn, "%-05d|", 42),
    ROW("-00042", kStd, kEn, "%.5d", -42),
    ROW(" 7|+7|+7", kStd, kEn, "% d|%+ d|% +d", 7, 7, 7),
    ROW("7   |5|5", kStd, kEn, "%*d|%.*d|%d", -4, 7, -1, 5, 5),
    ROW("4464|65535", kStd, kEn, "%hd|%hu", 70000, -1),
    ROW("-9223372036854775808|18446744073709551615", kStd, kEn, "%lld|%llu", LLONG_MIN, ULLONG_MAX),
    ROW("-1234567890123|ffffffffff", kStd, kEn, "%ld|%lx", -1234567890123L, 0xFFFFFFFFFFUL),
    ROW("ff|FF|0XFF|17", kStd, kEn, "%x|%X|%#X|%o", 255, 255, 255, 15),
    ROW("ab   |  abc|x", kStd, kEn, "%-5s|%5.3s|%c", "ab", "abcdef", 'x' | 0x100),
    ROW("%|    %", kOwn, kEn, "%%|%5%"),
    // the engine's own integer rules
    ROW("+5", kOwn, kEn, "%+u", 5u),
    ROW("0x0", kOwn, kEn, "%#x", 0u),
    ROW("0", kOwn, kEn, "%.0d", 0),
    ROW("0xff", kOwn, kEn, "%#+x", 255u),
    ROW("10", kOwn, kEn, "%#o", 8u),
    ROW("5", kOwn, kEn, "%.-3d", 5),
    ROW("0x1234|0x7fffdeadbeef0000", kOwn, kEn, "%p|%p", (void *)0x1234, (void *)0x7fffdeadbeef0000ULL),
    // texts: quote flag, null pointers, zero padding of texts
    ROW("'abc'|'NULL'|(null)", kOwn, kEn, "%'s|%'s|%s", "abc", (const char *)nullptr, (const char *)nullptr),
    ROW("'abc'  |", kOwn, kEn, "%'-7s|", "abc"),
    ROW("00ab", kOwn, kEn, "%04s", "ab"),
    // a precision never splits a UTF-8 character
    ROW("||\xE2\x82\xAC|\xE2\x82\xAC" "u", kOwn, kEn, "%.0s|%.2s|%.3s|%.4s", "\xE2\x82\xAC" "uro",
        "\xE2\x82\xAC" "uro", "\xE2\x82\xAC" "uro", "\xE2\x82\xAC" "uro"),
    // suppression and unknown letters
    ROW("2", kOwn, kEn, "%!d%d", 1, 2),
    ROW("64d|x", kOwn, kEn, "%I64d|%s", "x"),
    ROW("a|b", kOwn, kEn, "a|%Lb"),
    ROW("a", kOwn, kEn, "a%"),
    // invalid UTF-8: a stray byte counts as one character; a multibyte
    // conversion letter is consumed whole, also when cut short
    ROW("\xFF\xFE|\xC3", kOwn, kEn, "%.2s|%.1s", "\xFF\xFE" "ab", "\xC3"),
    ROW("a|b", kOwn, kEn, "a|%\xE2\x82\xAC" "b"),
    ROW("a", kOwn, kEn, "a%\xE2\x82"),
    // floating point through the locale's number format
    ROW("3.14|2|3.142|-0.5", kOwn, kEn, "%f|%f|%.3f|%f", 3.14159, 2.0, 3.14159, -0.5),
    ROW("     3.1|3.1     |       2", kOwn, kEn, "%8.1f|%-8.1f|%+08f", 3.14159, 3.14159, 2.0),
    ROW("1.235E4|1.23E4|3.14", kOwn, kEn, "%.3e|%g|%g", 12345.678, 12345.678, 3.14159),
    ROW("1.E20|1.E20", kOwn, kEn, "%G|%E", 1e20, 1e20),
    ROW("3,50|1234567,12", kOwn, "de_DE", "%.2f|%f", 3.5, 1234567.125),
};

TEST(MbPrintf, FormatTableWithUtf8Mode) {
  ModeGuard mode(true);
  for (const FormatCase &c : kFormatCases) {
    SetIcuLocale(c.locale);
    char buffer[128];
    std::memset(buffer, 'Z', sizeof buffer);
    int n = c.call(mbsnprintf, buffer, sizeof buffer);
    EXPECT_STREQ(c.expected, buffer) << c.format;
    EXPECT_EQ((int)std::strlen(c.expected), n) << c.format;
  }
}

TEST(MbPrintf, StandardFormatsAgreeWithCLibraryWhenModeIsOff) {
  ModeGuard mode(false);
  int compared = 0;
  for (const FormatCase &c : kFormatCases) {
    if (!c.standard) continue;
    char ours[128], theirs[128];
    int a = c.call(mbsnprintf, ours, sizeof ours);
    int b = c.call(std::snprintf, theirs, sizeof theirs);
    EXPECT_STREQ(theirs, ours) << c.format;
    EXPECT_EQ(b, a) << c.format;
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

// %n stores the count at the requested width; %!n consumes its pointer and
// stores nothing.
TEST(MbPrintf, CountConversion) {
  ModeGuard mode(true);
  char buffer[32];
  int n = -1, untouched = -1, after = -1;
  short h = -1;
  long long ll = -1;
  EXPECT_EQ(6, mbsnprintf(buffer, sizeof buffer, "ab%ncd%hn%!nef%lln%n", &n, &h, &untouched, &ll, &after));
  EXPECT_STREQ("abcdef", buffer);
  EXPECT_EQ(2, n);
  EXPECT_EQ(4, h);
  EXPECT_EQ(6, ll);
  EXPECT_EQ(6, after);
  EXPECT_EQ(-1, untouched);
}

struct Truncation {
  size_t size;
  const char *format;
  const char *arg;
  const char *written;
  int bounded;   // mbsnprintf
  int strict;    // mb_snprintf
};

// Results and bytes written at the edge of the buffer, with a canary behind
// the given size.
TEST(MbPrintf, TruncationAtBufferSize) {
  const Truncation cases[] = {
      {10, "%s", "fifteen-bytes!!", "fifteen-b", 15, -1},
      {16, "%s", "fifteen-bytes!!", "fifteen-bytes!!", 15, 15},
      {15, "%s", "fifteen-bytes!!", "fifteen-bytes!", 15, -1},
      {1, "%s", "abc", "", 3, -1},
      // a character that does not fit whole is left out, and nothing after it
      // is written either
      {5, "ab%sd", "\xE2\x82\xAC" "c", "ab", 7, -1},
      {5, "%5d", "", "1234", 5, -1},
  };
  for (bool on : {true, false}) {
    ModeGuard mode(on);
    for (const Truncation &c : cases) {
      if (!on && std::strchr(c.arg, '\xE2')) continue;  // the C library cuts bytes
      for (int strict = 0; strict < 2; ++strict) {
        char buffer[32];
        std::memset(buffer, 'Z', sizeof buffer);
        Printer p = strict ? mb_snprintf : mbsnprintf;
        int n = std::strcmp(c.format, "%5d") == 0 ? p(buffer, c.size, c.format, 12345) : p(buffer, c.size, c.format, c.arg);
        EXPECT_STREQ(c.written, buffer) << c.format << " size " << c.size << " mode " << on;
        // with the mode off the C runtime's bounded form answers -1 when cut
        int expected = strict ? c.strict : (on ? c.bounded : (c.strict));
        EXPECT_EQ(expected, n) << c.format << " size " << c.size << " mode " << on << " strict " << strict;
        EXPECT_EQ('Z', buffer[c.size]) << c.format;
      }
    }
  }
}

TEST(MbPrintf, SizeZeroWritesNothing) {
  for (bool on : {true, false}) {
    ModeGuard mode(on);
    char buffer[4] = {'Z', 'Z', 'Z', 'Z'};
    EXPECT_EQ(-1, mbsnprintf(buffer, 0, "%s", "abc"));
    EXPECT_EQ(-1, mb_snprintf(buffer, 0, "%s", "abc"));
    EXPECT_EQ('Z', buffer[0]);
  }
}

TEST(MbPrintf, UnboundedFormsAndStreams) {
  ModeGuard mode(true);
  SetIcuLocale(kEn);
  char buffer[64];
  EXPECT_EQ(8, mbsprintf(buffer, "%s=%-3d|", "k\xC3\xA9", 7));
  EXPECT_STREQ("k\xC3\xA9=7  |", buffer);

  FILE *f = std::tmpfile();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(12, mbfprintf(f, "%03d %'s%5s", 7, "x", "\xE2\x82\xAC"));
  std::rewind(f);
  char read[32] = {};
  ASSERT_EQ(12u, std::fread(read, 1, sizeof read, f));
  EXPECT_STREQ("007 'x'  \xE2\x82\xAC", read);
  std::fclose(f);
}

// A sink that cannot write accounts for nothing: the result says so.
TEST(MbPrintf, FailingStreamCountsNothing) {
  char path[] = "/tmp/qxprintfXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  FILE *readonly = std::fopen(path, "r");
  ASSERT_NE(nullptr, readonly);
  {
    ModeGuard mode(true);
    EXPECT_EQ(0, mbfprintf(readonly, "abc%5d", 1));
  }
  std::fclose(readonly);
  std::remove(path);
}

// ---- number parsers -------------------------------------------------------

struct ParseCase {
  const char *text;
  int base;
  int64_t value;
  size_t end;  // bytes consumed
  bool erange;
  bool mode_on_only;
};

TEST(MbNumberParsers, IntegerTable) {
  const ParseCase cases[] = {
      {"  12abc", 10, 12, 4, false, false},
      {"99999999999", 10, INT32_MAX, 11, true, false},
      {"-99999999999", 10, INT32_MIN, 12, true, false},
      {"-5", 10, -5, 2, false, false},
      {"0x1F", 16, 31, 4, false, false},
      {"1fz", 16, 31, 2, false, false},
      {"017", 0, 15, 3, false, false},
      {"0x10", 0, 16, 4, false, false},
      {"zz", 36, 0, 0, false, true},
      {"abc", 10, 0, 0, false, false},
      // decimal text that does not start with a digit is read in the
      // locale's form; the word ends at a backslash
      {" -1234\\5", 10, -1234, 6, false, true},
  };
  SetIcuLocale(kEn);
  for (bool on : {true, false}) {
    ModeGuard mode(on);
    for (const ParseCase &c : cases) {
      if (c.mode_on_only && !on) continue;
      errno = 0;
      char *end = nullptr;
      int32_t v = mbstrtol(c.text, &end, c.base);
      EXPECT_EQ(c.value, v) << c.text << " mode " << on;
      EXPECT_EQ(c.end, (size_t)(end - c.text)) << c.text << " mode " << on;
      EXPECT_EQ(c.erange, errno == ERANGE) << c.text << " mode " << on;
      if (c.base == 10) {
        EXPECT_EQ(c.value, mbatoi(c.text)) << c.text;
        EXPECT_EQ(c.value, mbatol(c.text)) << c.text;
      }
    }
    errno = 0;
    EXPECT_EQ(0xFFFFFFFFu, mbstrtoul("-1", nullptr, 10)) << on;
    EXPECT_EQ(0, errno);
    EXPECT_EQ(0xFFFFFFFFu, mbstrtoul("4294967296", nullptr, 10)) << on;
    EXPECT_EQ(ERANGE, errno);
    EXPECT_EQ(4294967295u, mbstrtoul("4294967295", nullptr, 0)) << on;
  }
}

TEST(MbNumberParsers, DoublesFollowTheLocale) {
  ModeGuard mode(true);
  SetIcuLocale(kEn);
  char *end = nullptr;
  const char *text = "1.5\\2";
  EXPECT_DOUBLE_EQ(1.5, mbstrtod(text, &end));
  EXPECT_EQ(text + 3, end);
  text = "  x";
  EXPECT_DOUBLE_EQ(0.0, mbstrtod(text, &end));
  EXPECT_EQ(text + 2, end);
  SetIcuLocale("de_DE");
  EXPECT_DOUBLE_EQ(-2.25, mbatof("-2,25"));
  SetIcuLocale(kEn);
}

// ---- file names and strftime ------------------------------------------------

TEST(MbFiles, Utf8NamesCreateRenameRemove) {
  ModeGuard mode(true);
  char dir[] = "/tmp/qxfilesXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string a = std::string(dir) + "/caf\xC3\xA9.txt";
  std::string b = std::string(dir) + "/na\xC3\xAFve.txt";
  FILE *f = mbfopen(a.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fputs("x", f);
  std::fclose(f);
  EXPECT_EQ(0, access(a.c_str(), F_OK));
  EXPECT_EQ(0, mbrename(a.c_str(), b.c_str()));
  f = mbfreopen(b.c_str(), "r", std::tmpfile());
  ASSERT_NE(nullptr, f);
  EXPECT_EQ('x', std::fgetc(f));
  std::fclose(f);
  EXPECT_EQ(0, mbremove(b.c_str()));
  EXPECT_NE(0, access(b.c_str(), F_OK));
  EXPECT_EQ(-1, mbremove(b.c_str()));
  rmdir(dir);
}

TEST(MbFiles, StrftimeFitsOrGivesEmpty) {
  struct tm t = {};
  t.tm_year = 124;
  t.tm_mon = 1;
  t.tm_mday = 29;
  for (bool on : {true, false}) {
    ModeGuard mode(on);
    char buffer[16];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(10u, mbstrftime(buffer, 11, "%Y-%m-%d", &t));
    EXPECT_STREQ("2024-02-29", buffer);
    EXPECT_EQ(0u, mbstrftime(buffer, 10, "%Y-%m-%d", &t));
    if (on) {
      EXPECT_STREQ("", buffer);
    }
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(0u, mbstrftime(buffer, 0, "%Y", &t));
    EXPECT_EQ('Z', buffer[0]);
  }
  ModeGuard mode(true);
  char buffer[16];
  EXPECT_EQ(7u, mbstrftime(buffer, sizeof buffer, "\xE2\x82\xAC%Y", &t));
  EXPECT_STREQ("\xE2\x82\xAC" "2024", buffer);
}

}  // namespace
