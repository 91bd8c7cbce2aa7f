// Dates under other locales and with catalog texts. The locale tables are
// built once per process, so every case runs in a child process of its own
// and this program's own process never touches them.
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "catalog_files.h"
#include "qx/api/dates.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/utl/charset.h"
#include "qx/utl/utf8mode.h"

// Gives the calling thread a current session (a real one), whose text
// buffer carries the catalog texts.
namespace {
void StartSession() {
  static QXControlStruct control;
  QXStatusList status = {0, nullptr};
  QXInitialization(&control, &status);
  FreeQXStatusList(&status, 0);
}
}  // namespace

namespace {

using qxtest::InChild;
using qxtest::TempDir;

void SetIcuLocale(const char *name) {
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(name, &status);
}

// A catalog (set 2 names, set 255 variable names) in `dir`, the user's
// settings `settings` (lines of the International key) and the ICU locale.
void Prepare(const TempDir &dir, const char *locale, const std::vector<qxtest::CatalogText> &texts,
             const std::string &settings) {
  for (const char *name : {"QXDATE", "QXDATEONLY", "QXTIMEONLY"}) unsetenv(name);
  qxtest::UseEnglishCatalogs(dir.path(), texts, texts);
  std::ofstream(dir.File("HKCU.reg"), std::ios::app) << settings;
  SetIcuLocale(locale);
}

std::string JulianText(int32_t julianDay) {
  char buffer[QX_JULIAN_DATE_TEXT_SIZE];
  FormatJulianDateText(julianDay, buffer);
  return buffer;
}

// "result value" of ParseDateTimeText.
std::string Stamp(const char *text) {
  int32_t value = 0;
  unsigned char timeOfDay = 0;
  const int ok = ParseDateTimeText(text, 0, &value, &timeOfDay);
  return std::to_string(ok) + " " + std::to_string(value);
}

std::string Day(const char *text) {
  int32_t day = 0;
  int rc = ParseDateToJulianDay(2036, text, &day);
  return rc ? "error " + std::to_string(rc) : std::to_string(day);
}

TEST(DateLocales, DayFirstLocaleWithItsOwnNames) {
  TempDir dir;
  std::string out = InChild([&] {
    Prepare(dir, "de_DE", {}, "\"iDate\"=\"1\"\n\"sDate\"=\".\"\n\"iCentury\"=\"1\"\n\"iDayLZero\"=\"1\"\n");
    std::string r;
    r += Day("25.12.2007") + " " + Day("25. Dezember 2007") + " " + Day("Dez. 25 2007") + "|";
    setenv("QXDATEONLY", "%D|%A|%B", 1);
    r += JulianText(2454460) + "|";
    unsetenv("QXDATEONLY");
    r += Stamp("25.12.2007 22:30:05");
    return r;
  });
  // Day first throughout: the reader, the %D form and the date-time patterns.
  EXPECT_EQ("2454460 2454460 2454460|25/12/07|Dienstag|Dezember|1 1198621805", out);
}

TEST(DateLocales, CatalogNamesTheVariablesAndTheNames) {
  TempDir dir;
  std::string out = InChild([&] {
    Prepare(dir, "en_US",
            {{255, 101, "MYDATE"}, {255, 102, "MYDATEONLY"}, {2, 5115, "Janvier"}, {2, 2781, "Lundi"},
             {2, 2787, "Dimanche"}},
            "");
    StartSession();
    setenv("QXDATE", "%Y", 1);  // renamed: no longer read
    setenv("MYDATE", "%d.%m.%Y|%H", 1);
    setenv("MYDATEONLY", "%D", 1);
    std::string r;
    struct tm t {};
    t.tm_year = 107;
    t.tm_mday = 5;
    t.tm_hour = 22;
    char buffer[64];
    FormatDateTimeText(buffer, sizeof buffer, &t);
    r += std::string(buffer) + "|" + JulianText(2454106) + "|";  // the day comes first in MYDATE
    char name[QX_DATE_NAME_SIZE];
    for (int32_t day : {2454106, 2454830, 2453373, 2454831}) {
      GetDateNameText(day == 2454106 ? QX_DATE_KIND_MONTHS : QX_DATE_KIND_WEEKDAY, day, name);
      r += std::string(name) + " ";
    }
    r += Stamp("05.01.2007|22");
    return r;
  });
  EXPECT_EQ("05.01.2007|22|05/01/07|Janvier Lundi Dimanche Tuesday 1 1168034400", out);
}

TEST(DateLocales, ConcurrentFirstCallsBuildTheTablesOnce) {
  TempDir dir;
  std::string out = InChild([&] {
    Prepare(dir, "en_US", {}, "\"sShortDate\"=\"dddd MMMM\"\n");
    std::vector<std::string> texts(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < texts.size(); ++i)
      threads.emplace_back([&texts, i] { texts[i] = JulianText(2454830) + "|" + Day("Dec 29 2008"); });
    for (std::thread &t : threads) t.join();
    std::string r = texts[0];
    for (const std::string &t : texts)
      if (t != texts[0]) r += " differs: " + t;
    return r;
  });
  EXPECT_EQ("Monday December|2454830", out);
}

TEST(DateLocales, Utf8PicturesAreCutOnCharacterBoundaries) {
  TempDir dir;
  std::string out = InChild([&] {
    Prepare(dir, "en_US", {}, "");
    mbsetutf8mode(1);
    InitMbutilExt(CS_UTF8);  // the client character set
    // 29 bytes and a two-byte character: the character does not fit in the
    // 30 bytes of text and is left out whole.
    setenv("QXDATEONLY", (std::string(29, 'x') + "\xC3\xA9").c_str(), 1);
    std::string r = JulianText(2454830) + "|";
    setenv("QXDATEONLY", (std::string(28, 'x') + "\xC3\xA9" "d").c_str(), 1);
    r += JulianText(2454830);
    return r;
  });
  EXPECT_EQ(std::string(29, 'x') + "|" + std::string(28, 'x') + "\xC3\xA9", out);
}

}  // namespace
