// The exports that need no server: dates as Julian day numbers and back,
// message texts from the catalog, and the API heap.
#include <gtest/gtest.h>

#include <cstring>

#include "catalog_files.h"
#include "qx/api/session_config.h"
#include "qx/qxfree.h"

namespace {

class CatalogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = new qxtest::TempDir();
    qxtest::UseEnglishCatalogs(dir_->path(),
                               {{1, 1, "Message not in catalog; Message number = "},
                                {1, 8948, "Unknown session variable"},
                                {1, 9056, "No localized values here"},
                                {20, 1005, "Text of 120005"}},
                               {{1, 8948, "Unknown session variable"}});
  }
  void TearDown() override { delete dir_; }

 private:
  qxtest::TempDir *dir_ = nullptr;
};
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new CatalogEnvironment);

struct DateCase {
  int32_t year, month, day;
  int32_t julianDay;
};

// Known days: the epoch of the day count, the change of calendars, a leap
// day of the old calendar that the new one lacks, and common reference days.
const DateCase kDates[] = {
    {-4712, 1, 1, 0},
    {1, 1, 1, 1721424},
    {1500, 2, 29, 2268992},
    {1582, 10, 4, 2299160},
    {1582, 10, 15, 2299161},
    {1858, 11, 17, 2400001},
    {1970, 1, 1, 2440588},
    {2000, 1, 1, 2451545},
    {2024, 2, 29, 2460370},
    {9999, 1, 1, 5373120},
    {9999, 12, 31, 5373484},
};

TEST(DateExports, KnownDaysBothWays) {
  for (const DateCase &c : kDates) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    QXStatusList status{};
    AppendStatus(&status, QX_MSG_NOTE, 1, "");  // emptied by the call
    int32_t day = -1;
    EXPECT_EQ(QXDateToJulianDate(nullptr, QXDateStruct{c.year, c.month, c.day}, &day, &status), 0);
    EXPECT_EQ(day, c.julianDay);
    EXPECT_EQ(status.numItems, 0u);
    QXDateStruct date{};
    EXPECT_EQ(QXJulianDateToDate(nullptr, c.julianDay, &date, &status), 0);
    EXPECT_EQ(date.year, c.year);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
    FreeQXStatusList(&status, 0);
  }
}

TEST(DateExports, NoStatusListOrNoOutput) {
  int32_t day = 0;
  QXDateStruct date{};
  EXPECT_EQ(QXDateToJulianDate(nullptr, QXDateStruct{2000, 1, 1}, &day, nullptr), QX_RETURN_BAD_STATUS);
  EXPECT_EQ(QXJulianDateToDate(nullptr, 2451545, &date, nullptr), QX_RETURN_BAD_STATUS);
  EXPECT_EQ(day, 0);
  QXStatusList status{};
  EXPECT_EQ(QXDateToJulianDate(nullptr, QXDateStruct{2000, 1, 1}, nullptr, &status), QX_RETURN_ERROR);
  ASSERT_EQ(status.numItems, 1u);
  EXPECT_EQ(status.statusList[0].messageNum, 155);
  EXPECT_EQ(QXJulianDateToDate(nullptr, 2451545, nullptr, &status), QX_RETURN_ERROR);
  EXPECT_EQ(status.numItems, 1u);  // emptied first
  FreeQXStatusList(&status, 0);
}

TEST(ErrorText, CatalogTextInANewBufferOfTheApiHeap) {
  struct Case {
    int32_t number;
    const char *text;
  };
  const Case cases[] = {
      {8948, "Unknown session variable"},
      {120005, "Text of 120005"},  // the numbers of set 20
      {4711, "Message not in catalog; Message number = 4711"},
  };
  for (const Case &c : cases) {
    char *text = QXGetTextForErrorMessage(c.number);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
    QXHeapFree(text);
  }
  QXHeapFree(nullptr);  // nothing to free
}

}  // namespace
