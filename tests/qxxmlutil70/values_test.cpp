// Value texts of the definition format: dateTime and time with their zones,
// the six date kinds over Julian-calendar days, keywords, the vocabulary's
// hash table, and the object filter.
#include <gtest/gtest.h>
#include <xercesc/sax/Locator.hpp>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/control_chars.h"
#include "common/keywords.h"
#include "common/value_text.h"
#include "common/xml_exception.h"
#include "common/xml_names.h"

using namespace qx::xml;

namespace {

// Reads a table from the test data directory and skips empty lines and lines that start with '#'.
// Each remaining line is split on '|' into cells, and getline drops an empty last cell. A file
// that is missing or has no rows yields an empty vector, so each caller asserts that rows were
// found before it loops.
std::vector<std::vector<std::string>> Rows(const char *file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(std::string(QX_XML_TEST_DATA) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, '|');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// tzset runs after setenv so that the conversions between local time and instants pick up the new
// TZ at once and not the zone they cached earlier.
void UseZone(const char *zone) {
  setenv("TZ", zone, 1);
  tzset();
}

class Zone : public ::testing::Test {
 protected:
  // Every test puts the process back on UTC, so the zone one test chose never reaches the next.
  void TearDown() override { UseZone("UTC"); }
};

TEST_F(Zone, DateTimeTextsCarryTheOffsetOfTheirInstant) {
  auto rows = Rows("datetime_rows.txt");
  ASSERT_FALSE(rows.empty());
  for (const auto &row : rows) {
    UseZone(row[0].c_str());
    char text[325];
    FormatXsdDateTime(static_cast<int32_t>(std::stol(row[1])), sizeof text, text);
    EXPECT_EQ(row[2], text) << row[0] << " " << row[1];
    // And the text reads back as the instant it names.
    int32_t back = -2;
    // A row whose instant is -1 is expected to read back as 0. Every other instant must round-trip
    // exactly through its text.
    EXPECT_EQ(row[1] == "-1" ? 0 : std::stol(row[1]), ParseXsdDateTime(text, &back)) << text;
  }
}

TEST_F(Zone, TextsInAnyOffsetParseToOneInstantEverywhere) {
  for (const char *zone : {"UTC", "America/New_York", "Asia/Kolkata", "Europe/London", "Pacific/Chatham"}) {
    UseZone(zone);
    for (const char *text : {"2007-08-27T12:00:00-05:00", "2007-08-27T17:00:00Z", "2007-08-27T22:30:00+05:30",
                             "2007-08-27T17:00:00.123456Z", "2007-08-27T17:00:00.Z"}) {
      int32_t out = 0;
      // 1188234000 is 2007-08-27T17:00:00Z. Noon at -05:00 and 22:30 at +05:30 both land on that
      // instant. The fraction is dropped, an empty fraction is accepted, and the current zone
      // makes no difference.
      EXPECT_EQ(1188234000, ParseXsdDateTime(text, &out)) << zone << " " << text;
      EXPECT_EQ(1188234000, out);
    }
  }
  // Without a designator the text is local standard time, also in summer.
  UseZone("America/New_York");
  int32_t out = 0;
  // New York daylight time would be -04:00 in August, but the parse uses -05:00, so 12:00 becomes
  // 17:00Z, the same instant as above.
  EXPECT_EQ(1188234000, ParseXsdDateTime("2007-08-27T12:00:00", &out));
  // The day is not checked against the month: mktime carries it over.
  UseZone("UTC");
  EXPECT_EQ(ParseXsdDateTime("2007-03-02T00:00:00Z", &out), ParseXsdDateTime("2007-02-30T00:00:00Z", &out));
}

TEST_F(Zone, MalformedDateTimesAre8957WithTheText) {
  // Each of these texts is refused: hour 24, minute 60 and month 13, offsets of +14:00 and -13:00,
  // trailing characters, a two-digit, five-digit or signed year, a space instead of 'T', a
  // non-digit in the hour, and the empty text.
  for (const char *text : {"2007-08-27T24:00:00", "2007-08-27T12:00:00+14:00", "2007-08-27T12:00:00-13:00",
                           "2007-08-27T12:00:00Zx", "07-08-27T12:00:00", "2007-13-01T00:00:00",
                           "2007-08-27T12:60:00", "12007-08-27T12:00:00", "-2007-08-27T12:00:00", "",
                           "2007-08-27 12:00:00", "2007-08-27T1a:00:00"}) {
    int32_t out = 5;
    try {
      ParseXsdDateTime(text, &out);
      ADD_FAILURE() << "accepted " << text;
    } catch (const QXXMLException &e) {
      EXPECT_EQ(8957, e.code());
      EXPECT_STREQ(text, e.message());
      // The output is reset to 0 even though the call throws, so the 5 it held beforehand must not
      // survive.
      EXPECT_EQ(0, out);
    }
  }
}

TEST_F(Zone, TimesOfDayCountAsStandardTime) {
  char text[64];
  UseZone("America/New_York");
  // Seconds of the day are written with the zone's standard offset. New York gets -05:00, Kolkata
  // +05:30, and London's zero offset is written as 'Z'.
  FormatXsdTime(0, sizeof text, text);
  EXPECT_STREQ("00:00:00-05:00", text);
  UseZone("Asia/Kolkata");
  FormatXsdTime(3600, sizeof text, text);
  EXPECT_STREQ("01:00:00+05:30", text);
  UseZone("Europe/London");
  FormatXsdTime(86399, sizeof text, text);
  EXPECT_STREQ("23:59:59Z", text);

  UseZone("Europe/Paris");
  int32_t seconds = 0;
  // The result is not wrapped at one day. 23:30 at -05:00 is 04:30 UTC on the next day, which is
  // 102600 s, and Paris standard time adds 3600, giving 106200.
  ParseXsdTime("23:30:00-05:00", &seconds);
  EXPECT_EQ(106200, seconds);
  ParseXsdTime("10:00:00", &seconds);
  // With no designator the text counts as local time, so 10:00:00 gives 36000 unchanged.
  EXPECT_EQ(36000, seconds);
}

TEST(DateKinds, JulianDaysBothWays) {
  auto rows = Rows("julian_rows.txt");
  ASSERT_FALSE(rows.empty());
  for (const auto &row : rows) {
    int32_t day = -1;
    EXPECT_EQ(0, ParseIsoDateToJulianDay(row[0].c_str(), &day)) << row[0];
    EXPECT_EQ(std::stol(row[1]), day) << row[0];
    char text[32];
    FormatJulianDayIso(static_cast<int32_t>(std::stol(row[1])), text, sizeof text);
    EXPECT_EQ(row[0], text);
  }
  int32_t day = 0;
  // Well-formed texts such as 1582-10-10 and 1900-02-29 are refused with 8958, which is kept apart
  // from 8957 for text of the wrong shape, such as a one-digit month or an empty string.
  EXPECT_EQ(8958, ParseIsoDateToJulianDay("1582-10-10", &day));
  EXPECT_EQ(8958, ParseIsoDateToJulianDay("1900-02-29", &day));
  EXPECT_EQ(8957, ParseIsoDateToJulianDay("2007-8-27", &day));
  EXPECT_EQ(8957, ParseIsoDateToJulianDay("", &day));
}

TEST(DateKinds, KindsFormatAndParse) {
  int32_t day = 0;
  ASSERT_EQ(0, ParseIsoDateToJulianDay("2007-08-27", &day));
  struct Row {
    XmlNameId kind;
    const char *text;
  };
  // All six kinds are formatted from the one day number of 2007-08-27, each dropping the parts its
  // form lacks. gMonth keeps the trailing "--".
  for (const Row &r : {Row{N_date, "2007-08-27"}, Row{N_gDay, "---27"}, Row{N_gMonth, "--08--"},
                       Row{N_gMonthDay, "--08-27"}, Row{N_gYear, "2007"}, Row{N_gYearMonth, "2007-08"}}) {
    char text[256] = "?";
    EXPECT_EQ(0, FormatXsdDateKind(r.kind, day, text, sizeof text));
    EXPECT_STREQ(r.text, text);
  }
  char text[256] = "";
  // A kind that is not a date kind, such as time, is refused with 8959.
  EXPECT_EQ(8959, FormatXsdDateKind(N_time, day, text, sizeof text));
  int32_t bc = 0;
  // A year before year one is written as a signed four-digit year, here -0044.
  ASSERT_EQ(0, ParseIsoDateToJulianDay("-0044-03-15", &bc));
  EXPECT_EQ(0, FormatXsdDateKind(N_gYearMonth, bc, text, sizeof text));
  EXPECT_STREQ("-0044-03", text);

  // Missing parts are filled from 1000-01-01.
  struct Back {
    XmlNameId kind;
    const char *text;
    const char *full;
    int code;
  };
  for (const Back &b : {Back{N_gMonth, "--02--", "1000-02-01", 0}, Back{N_gDay, "---31", "1000-01-31", 0},
                        Back{N_gMonthDay, "--02-30", nullptr, 8958}, Back{N_gYear, "2007", "2007-01-01", 0},
                        Back{N_gYearMonth, "2007-08", "2007-08-01", 0}, Back{N_gYear, "20x7", nullptr, 8957}}) {
    // When a row expects a date, its result must equal the day number of the full ISO text. When
    // it expects an error, only the returned code is checked.
    int32_t got = 0, expected = 0;
    EXPECT_EQ(b.code, XsdDateKindToJulianDay(b.kind, b.text, &got)) << b.text;
    if (b.full) {
      ParseIsoDateToJulianDay(b.full, &expected);
      EXPECT_EQ(expected, got) << b.text;
    }
  }
}

class FixedLocator : public xercesc::Locator {
 public:
  const XMLCh *getPublicId() const override { return nullptr; }
  const XMLCh *getSystemId() const override { return nullptr; }
  XMLFileLoc getLineNumber() const override { return 12; }
  XMLFileLoc getColumnNumber() const override { return 34; }
};

TEST(Keywords, EveryRowReadsBackAndEachWordHasOneNumberPerKind) {
  size_t count = 0;
  const KeywordRow *rows = KeywordRows(&count);
  std::set<std::pair<int32_t, int32_t>> seen;
  std::set<int32_t> kinds;
  for (size_t i = 0; i < count; ++i) {
    const char *word = XmlNameTable::Name(rows[i].word);
    ASSERT_NE(nullptr, word);
    // No (kind, word) pair may appear twice, and each row's word must map back to its own value
    // under its kind.
    EXPECT_TRUE(seen.insert({rows[i].kind, rows[i].word}).second) << rows[i].kind << " " << word;
    EXPECT_EQ(rows[i].value, KeywordToEnum(rows[i].kind, word, nullptr)) << rows[i].kind << " " << word;
    kinds.insert(rows[i].kind);
  }
  // Kinds 1 to 43 must each have at least one row, except kinds 6, 7 and 19, which have none.
  for (int32_t kind = 1; kind <= 43; ++kind)
    EXPECT_EQ(kind != 6 && kind != 7 && kind != 19, kinds.count(kind) == 1) << kind;
}

TEST(Keywords, SpellingsAndKindsAsTheFormatHasThem) {
  struct Row {
    int32_t kind;
    const char *word;
    int64_t value;  // -1: refused
  };
  // Matching is exact and depends on the kind. "embedded" is accepted only for 42 and "embeded"
  // only for 14, and case, a leading space and kinds 0 and 44 are refused.
  const Row rows[] = {
      {42, "embedded", 1},    {42, "embeded", -1},      {14, "embeded", 1},     {14, "embedded", -1},
      {13, "integer", 2},     {13, "Integer", -1},      {2, "true", 1},         {10, "false", 0},
      {6, "true", -1},        {19, "none", -1},         {17, "decrpyt", 48},    {17, "substringc", 46},
      {17, "lengthC", 40},    {21, "onEvent", 1048576}, {20, "guide", 32},      {38, "view", 3},
      {38, "none", 0},        {36, "externalReport", 1}, {36, "vendor", 5},     {42, "functional", 4},
      {43, "date", 3},        {1, "every15Minutes", 3}, {39, "IDLocal", 9},     {13, "fieldauditcopylogkey3", 15},
      {13, "timeOfDayValue", 14}, {31, "menu", 7},      {41, "vendor", 8},      {9, "hidden", 2},
      {3, "in", 8},           {1, "dataDictionaryMenu", 6}, {44, "none", -1},   {0, "none", -1},
      {2, " true", -1},       {2, "notAName", -1},
  };
  FixedLocator locator;
  for (const Row &r : rows) {
    if (r.value >= 0) {
      EXPECT_EQ(static_cast<uint32_t>(r.value), KeywordToEnum(r.kind, r.word, &locator)) << r.kind << r.word;
      continue;
    }
    try {
      KeywordToEnum(r.kind, r.word, &locator);
      ADD_FAILURE() << r.kind << " accepted " << r.word;
    } catch (const QXXMLException &e) {
      EXPECT_EQ(8943, e.code());
      // With a locator the refusal message holds the locator's line and column.
      EXPECT_STREQ("line: 12, column 34", e.message());
    }
  }
  try {
    KeywordToEnum(2, "yes", nullptr);
    ADD_FAILURE();
  } catch (const QXXMLException &e) {
    // Without a locator the message is empty, but the call still throws.
    EXPECT_STREQ("", e.message());
  }
}

TEST(Names, LookupIsExactAndNonAsciiNamesAreUnknown) {
  const XmlNameTable &table = XmlNameTable::Get();
  // Every id from 1 to kXmlNameCount maps to its name and back, so no two names in the table
  // collide on lookup.
  for (int32_t id = 1; id <= kXmlNameCount; ++id) EXPECT_EQ(id, table.Lookup(XmlNameTable::Name(id)));
  EXPECT_EQ(19, table.Lookup("qxDocVersion"));
  // A stored name may contain spaces and '='. A trailing space, a change of case or the empty text
  // finds nothing.
  EXPECT_EQ(521, table.Lookup("property localize=true"));
  EXPECT_EQ(-1, table.Lookup("QXDocVersion"));
  EXPECT_EQ(-1, table.Lookup("root "));
  EXPECT_EQ(-1, table.Lookup(""));
  // Bytes above 0x7F count negative: such a sum names no bucket.
  EXPECT_LT(XmlNameTable::Hash("\xc3\xa9\xc3\xa9"), 0);
  EXPECT_EQ(-1, table.Lookup("\xc3\xa9\xc3\xa9"));
  EXPECT_EQ(-1, table.Lookup("r\xc3\xa9sum\xc3\xa9"));
}

// The parser's UTF-16 names find the same ids without being transcoded.
TEST(Names, Utf16LookupAgreesWithTheByteLookup) {
  const XmlNameTable &table = XmlNameTable::Get();
  for (int32_t id = 1; id <= kXmlNameCount; ++id) {
    const char *name = XmlNameTable::Name(id);
    // Every name is ASCII, so widening each byte to one UTF-16 unit gives the same characters.
    std::u16string wide(name, name + std::strlen(name));
    EXPECT_EQ(id, table.Lookup(wide.c_str())) << name;
    // One unit more or less is another name.
    EXPECT_NE(id, table.Lookup((wide + u"x").c_str())) << name;
    EXPECT_NE(id, table.Lookup(wide.substr(0, wide.size() - 1).c_str())) << name;
  }
  EXPECT_EQ(-1, table.Lookup(u""));
  // A null pointer is treated like the empty name and returns -1, not a crash.
  EXPECT_EQ(-1, table.Lookup(static_cast<const char16_t *>(nullptr)));
  EXPECT_EQ(-1, table.Lookup(u"QXDocVersion"));
  // A unit above 0x7F names nothing, also where its low byte would complete
  // a known name ("root" with its 't' carried in U+0174).
  EXPECT_EQ(-1, table.Lookup(u"roo\u0174"));
  EXPECT_EQ(-1, table.Lookup(u"r\u00e9sum\u00e9"));
}

TEST(ControlChars, PrivateUseCodePointsMapBack) {
  const char16_t none[] = u"ab\uF8E8\uF8E9\uF8ECz";
  // When no unit needs mapping, the function returns null and not a copy. The tab, newline and
  // return code points U+F8E8, U+F8E9 and U+F8EC count as needing nothing.
  EXPECT_EQ(nullptr, UnmapPrivateUseControls(reinterpret_cast<const XMLCh *>(none), 6));
  const char16_t some[] = u"\uF8E0x\uF8FE\uF8E8";
  XMLCh *copy = UnmapPrivateUseControls(reinterpret_cast<const XMLCh *>(some), 4);
  ASSERT_NE(nullptr, copy);
  // U+F8E0 becomes U+0001 and U+F8FE becomes U+001F, while U+F8E8 is kept. The copy is terminated
  // and is released with std::free.
  EXPECT_EQ(std::u16string(u"\u0001x\u001f\uF8E8"), std::u16string(reinterpret_cast<char16_t *>(copy)));
  std::free(copy);
}

TEST(ObjectFilter, ByKindAndNameOrByApplication) {
  QXStructItemStruct items[2] = {};
  items[0].itemType = 0x40000005u;
  std::snprintf(items[0].itemName, sizeof items[0].itemName, "F1");
  items[1].itemType = 0x40000010u;
  std::snprintf(items[1].itemName, sizeof items[1].itemName, "App");
  QXStructItemList filter{2, items};
  QXStructItemList empty{0, nullptr};
  // A null or empty filter lets every object through.
  EXPECT_TRUE(IsObjectRequested(0x40000001u, "any", nullptr, nullptr));
  EXPECT_TRUE(IsObjectRequested(0x40000001u, "any", nullptr, &empty));
  EXPECT_TRUE(IsObjectRequested(0x40000005u, "F1", nullptr, &filter));
  // The first item matches on both type and name, and the name match is case-sensitive.
  EXPECT_FALSE(IsObjectRequested(0x40000005u, "f1", nullptr, &filter));
  EXPECT_FALSE(IsObjectRequested(0x40000006u, "F1", nullptr, &filter));
  // The item of type 0x40000010 matches by application. An object under "App" passes whatever its
  // own type and name, and an object with no application does not.
  EXPECT_TRUE(IsObjectRequested(0x40000001u, "form", "App", &filter));
  EXPECT_FALSE(IsObjectRequested(0x40000001u, "form", "Other", &filter));
  EXPECT_FALSE(IsObjectRequested(0x40000001u, "form", nullptr, &filter));
}

}  // namespace
