// Locale items of mblanginfo (built once per process, so each locale runs in
// a child process) and number regrouping with mbformatnumber under C library
// locales generated for the test.
#include "qx/utl/langinfo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unicode/uloc.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qx/utl/utf8mode.h"
#include "temp_registry.h"

namespace {

// Runs `body` in a child process and expects no failure there.
template <typename Body>
void InChild(Body body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "see the child's failures above";
}

void SetIcuLocale(const char *name) {
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(name, &status);
  ASSERT_TRUE(U_SUCCESS(status));
}

struct Item {
  int item;
  const char *text;
};

// Checks items in a child process, with the given HKCU hive (none: no
// overrides).
void ExpectItems(const char *locale, bool utf8, const std::vector<Item> &items, const char *hkcu = nullptr) {
  InChild([&] {
    qxtest::TempRegistry registry;
    if (hkcu) registry.Write("HKCU.reg", hkcu);
    SetIcuLocale(locale);
    mbsetutf8mode(utf8);
    for (const Item &i : items) EXPECT_STREQ(i.text, mblanginfo(i.item)) << locale << " item " << i.item;
  });
}

TEST(LangInfo, TwelveHourClockAndMonthFirst) {
  ExpectItems("en_US", true,
              {{2, "%m/%e/%y"},
               {3, "%l:%M:%S %p"},
               {1, "%m/%e/%y %l:%M:%S %p"},
               {6, "Monday"},
               {12, "Sunday"},
               {13, "Mon"},
               {19, "Sun"},
               {20, "January"},
               {31, "December"},
               {32, "Jan"},
               {43, "Dec"},
               {53, "AM"},
               {54, "PM"}});
}

TEST(LangInfo, DayFirstWithCenturyAndUtf8Names) {
  ExpectItems("ru_RU", true,
              {{2, "%d.%m.%Y"},
               {3, "%H:%M:%S"},
               {1, "%d.%m.%Y %H:%M:%S"},
               {6, "\xD0\xBF\xD0\xBE\xD0\xBD\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xBD\xD0\xB8\xD0\xBA"},
               {13, "\xD0\xBF\xD0\xBD"}});
}

TEST(LangInfo, YearFirst) {
  ExpectItems("ja_JP", true, {{2, "%Y/%m/%d"}, {3, "%k:%M:%S"}, {20, "1\xE6\x9C\x88"}});
}

TEST(LangInfo, CodePageNamesWithModeOff) {
  ExpectItems("de_DE", false, {{22, "M\xE4rz"}, {2, "%d.%m.%y"}, {8, "Mittwoch"}});
}

// The formats follow the user's settings in the registry store.
TEST(LangInfo, FormatsFollowRegistryOverrides) {
  const char *day_month_year =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n"
      "\"iDate\"=\"1\"\n\"sDate\"=\".\"\n\"iDayLZero\"=\"1\"\n\"iCentury\"=\"1\"\n"
      "\"iTime\"=\"0\"\n\"sTime\"=\":\"\n\"iTLZero\"=\"0\"\n\"s1159\"=\"vorm.\"\n";
  ExpectItems("en_US", true,
              {{2, "%d.%m.%Y"}, {3, "%l:%M:%S %p"}, {1, "%d.%m.%Y %l:%M:%S %p"}, {53, "vorm."}, {6, "Monday"}},
              day_month_year);
  // Settings read off an overridden short-date picture; an order outside
  // 0..2 leaves the date format empty.
  const char *picture =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n"
      "\"sShortDate\"=\"yyyy-M-d\"\n\"sTimeFormat\"=\"HH.mm.ss\"\n";
  ExpectItems("en_US", true, {{2, "%Y-%m-%e"}, {3, "%H.%M.%S"}}, picture);
  const char *bad_order =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n\"iDate\"=\"7\"\n";
  ExpectItems("en_US", true, {{2, ""}, {1, " %l:%M:%S %p"}}, bad_order);
}

TEST(LangInfo, UnknownItemsAreEmpty) {
  ExpectItems("en_US", true,
              {{0, ""}, {4, ""}, {5, ""}, {44, ""}, {48, ""}, {52, ""}, {55, ""}, {-1, ""}, {1000, ""}});
}

// The first calls of many threads build the cache once: every thread sees
// the same texts.
TEST(LangInfo, ConcurrentFirstCalls) {
  InChild([] {
    SetIcuLocale("en_US");
    mbsetutf8mode(1);
    std::vector<const char *> seen(16);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = mblanginfo(6); });
    for (std::thread &t : threads) t.join();
    for (const char *s : seen) EXPECT_EQ(seen[0], s);
    EXPECT_STREQ("Monday", seen[0]);
  });
}

// ---- number regrouping ------------------------------------------------------

// Generates C library locales into a private directory once for the suite.
class FormatNumber : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/qxlocalesXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    locale_dir_ = dir;
    for (const char *name : {"en_US", "de_DE", "fr_FR", "en_IN"}) {
      std::string cmd = "localedef -i " + std::string(name) + " -f UTF-8 " + locale_dir_ + "/" + name +
                        ".UTF-8 >/dev/null 2>&1";
      // localedef warns on some sources but still writes the locale.
      (void)std::system(cmd.c_str());
    }
    setenv("LOCPATH", locale_dir_.c_str(), 1);
  }
  static void TearDownTestSuite() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::system(("rm -rf " + locale_dir_).c_str());
  }
  static std::string locale_dir_;
};
std::string FormatNumber::locale_dir_;

std::string Regroup(const char *text) {
  char *out = mbformatnumber(text);
  if (!out) return "<absent>";
  std::string s = out;
  std::free(out);
  return s;
}

struct RegroupCase {
  const char *locale;
  const char *input;
  const char *expected;
};

TEST_F(FormatNumber, RegroupingTable) {
  const RegroupCase cases[] = {
      {"C", "1,234,567.80", "1234567.80"},
      {"C", "(12)", "-12"},
      {"C", "-.5", "-0.5"},
      {"C", "12-", "-12"},
      {"C", "", "0"},
      {"C", "abc", "<absent>"},
      {"C", ".", "<absent>"},
      {"C", "1.2.3", "<absent>"},
      {"C", "$ 1,234.5 USD", "1234.5"},
      {"C", "7.", "7"},
      {"en_US.UTF-8", "1,234,567.80", "1,234,567.80"},
      {"en_US.UTF-8", "1234567", "1,234,567"},
      {"en_US.UTF-8", "123456", "123,456"},
      {"en_US.UTF-8", "999", "999"},
      {"en_US.UTF-8", "-1234.5", "-1,234.5"},
      {"en_US.UTF-8", "12345678901234567890123456789012345678901234567890",
       "12,345,678,901,234,567,890,123,456,789,012,345,678,901,234,567,890"},
      {"de_DE.UTF-8", "1,234,567.80", "1.234.567,80"},
      // a multibyte thousands separator is written whole
      {"fr_FR.UTF-8", "1234567.5", "1\xE2\x80\xAF" "234\xE2\x80\xAF" "567,5"},
      {"en_IN.UTF-8", "1234567", "12,34,567"},
  };
  for (const RegroupCase &c : cases) {
    ASSERT_NE(nullptr, std::setlocale(LC_NUMERIC, c.locale)) << c.locale << " was not generated";
    EXPECT_EQ(c.expected, Regroup(c.input)) << c.locale << " " << c.input;
  }
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(nullptr, mbformatnumber(nullptr));
}

}  // namespace
