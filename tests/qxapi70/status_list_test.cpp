// Status lists: order of appended entries, their texts from the catalog,
// merging, and the catalog text helpers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/charset.h"
#include "qx/utl/utf8mode.h"

// Gives the calling thread a current session (a real one), or ends it.
namespace {
// Kept for the whole program so that SetSession can tell from sessionId whether a session is open,
// zero meaning none; this makes repeated calls with the same flag harmless.
QXControlStruct g_control;
void SetSession(bool on) {
  // Whatever initialization or termination writes into this list is freed before returning, so no
  // test sees these entries.
  QXStatusList status = {0, nullptr};
  if (on && g_control.sessionId == 0) QXInitialization(&g_control, &status);
  if (!on && g_control.sessionId != 0) QXTermination(&g_control, &status);
  FreeQXStatusList(&status, 0);
}
}  // namespace

namespace {

using qxtest::InChild;
using qxtest::UseEnglishCatalogs;
using qxtest::TempDir;

// At 300 bytes this is longer than the 255-byte cut, so message 300 comes back as 255 'L's, and
// the 103 case shows the joined text cut to 255 bytes as well.
const std::string kLong300(300, 'L');
// 254 ASCII bytes and a two-byte character across the 255-byte cut.
const std::string kUtf8Across = std::string(254, 'u') + "\xC3\xA9" + "tail";

// Every test in this program reads one catalog of its own.
class CatalogEnvironment : public ::testing::Environment {
 public:
  // The first list holds (set, number, text) rows in the code page. The second list holds message
  // 5 again in UTF-8, which the UTF-8 mode test expects. Message 1 is the prefix used for numbers
  // that have no text.
  void SetUp() override {
    dir_ = new TempDir();
    UseEnglishCatalogs(dir_->path(),
                       {{1, 1, "No text for message "},
                        {1, 5, "caf\xE9"},
                        {1, 103, "Name too long"},
                        {1, 149, "No user name"},
                        {1, 300, kLong300},
                        {1, 301, kUtf8Across},
                        {1, 8914, "Server log text"},
                        {1, 9999, "Last of set one"},
                        {20, 1001, "Text of 120001"},
                        {255, 84, "QXRPC"}},
                       {{1, 5, "caf\xC3\xA9"}});
  }
  // The directory lives until every test has run, because each test reads these catalogs.
  void TearDown() override { delete dir_; }

 private:
  TempDir *dir_ = nullptr;
};
// Registering at static initialization makes gtest run SetUp before the first test; gtest takes
// ownership of the environment object.
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new CatalogEnvironment);

// Frees every entry's two texts and then the array at scope end. A test that plants a bogus array
// pointer must leave it replaced or null by the end.
struct OwnedList : QXStatusList {
  OwnedList() : QXStatusList{0, nullptr} {}
  // free(nullptr) does nothing, so an empty list with a null array and entries without texts are
  // both fine.
  ~OwnedList() {
    for (uint32_t i = 0; i < numItems; ++i) {
      std::free(statusList[i].messageText);
      std::free(statusList[i].appendedText);
    }
    std::free(statusList);
  }
  // "type/number" of every entry.
  std::string Order() const {
    std::string out;
    for (uint32_t i = 0; i < numItems; ++i)
      out += (i ? " " : "") + std::to_string(statusList[i].messageType) + "/" +
             std::to_string(statusList[i].messageNum);
    return out;
  }
};

std::string Str(const char *s) { return s ? s : "<null>"; }

// AppendStatus returns the highest type in the list so far: 1 after the warning, 2 once an error
// arrives, still 2 after a note, and 7 after type 7. Order shows the types descending, and within
// a type the last entry appended comes first.
TEST(AppendStatus, HighestTypeFirstAndLastAppendedFirstWithinAType) {
  OwnedList list;
  EXPECT_EQ(AppendStatus(&list, QX_MSG_WARNING, 10, nullptr), 1u);
  EXPECT_EQ(AppendStatus(&list, QX_MSG_ERROR, 11, nullptr), 2u);
  EXPECT_EQ(AppendStatus(&list, QX_MSG_NOTE, 12, nullptr), 2u);
  EXPECT_EQ(AppendStatus(&list, QX_MSG_ERROR, 13, nullptr), 2u);
  EXPECT_EQ(AppendStatus(&list, 7, 14, nullptr), 7u);  // higher values sort above errors
  EXPECT_EQ(AppendStatus(&list, QX_MSG_NOTE, 15, nullptr), 7u);
  EXPECT_EQ(list.Order(), "7/14 2/13 2/11 1/10 0/15 0/12");
}

TEST(AppendStatus, EntryTextsFromTheCatalogAndTheAppendedText) {
  struct Case {
    int32_t number;
    const char *appended;
    std::string message;
    std::string shown;
  };
  // The message field is the catalog text; shown is the appended text, which is the catalog text,
  // " : " and the argument. An empty argument counts as none. 5555 lies inside the ranges but has
  // no text, so it gets message 1's text followed by the number.
  const Case cases[] = {
      {149, "x", "No user name", "No user name : x"},
      {149, nullptr, "No user name", "No user name"},
      {149, "", "No user name", "No user name"},
      {8914, "log line", "", "log line"},  // never a catalog text
      {0, "abc", "", "abc"},
      {0, nullptr, "", "<null>"},
      {10000, "n", "", "n"},  // outside the catalog's ranges
      {9999, nullptr, "Last of set one", "Last of set one"},
      {120001, nullptr, "Text of 120001", "Text of 120001"},  // set 20, number 1001
      {5555, nullptr, "No text for message 5555", "No text for message 5555"},
      {300, nullptr, std::string(255, 'L'), std::string(255, 'L')},
      // A single-byte client character set cuts at the byte.
      {301, nullptr, std::string(254, 'u') + "\xC3", std::string(254, 'u') + "\xC3"},
      {103, kLong300.c_str(), "Name too long", ("Name too long : " + kLong300).substr(0, 255)},
  };
  for (const Case &c : cases) {
    OwnedList list;
    // A single error entry makes the highest type 2.
    ASSERT_EQ(AppendStatus(&list, QX_MSG_ERROR, c.number, c.appended), 2u);
    EXPECT_EQ(Str(list.statusList[0].messageText), c.message) << c.number;
    EXPECT_EQ(Str(list.statusList[0].appendedText), c.shown) << c.number;
  }
}

// With numItems at 0, the array pointer is never read or freed. A null list returns
// QX_RETURN_BAD_STATUS cast to the unsigned result.
TEST(AppendStatus, StaleArrayOfAnEmptyListAndMissingList) {
  OwnedList list;
  list.statusList = reinterpret_cast<QXStatusStruct *>(0x10);  // never read or freed
  EXPECT_EQ(AppendStatus(&list, QX_MSG_NOTE, 0, "first"), 0u);
  EXPECT_EQ(list.numItems, 1u);
  EXPECT_EQ(AppendStatus(nullptr, QX_MSG_ERROR, 1, nullptr), static_cast<uint32_t>(QX_RETURN_BAD_STATUS));
}

// The largest 32-bit value is written in full as decimal.
TEST(AppendStatus, NumberAsAppendedText) {
  OwnedList list;
  EXPECT_EQ(AppendStatusNumber(&list, QX_MSG_WARNING, 0, 4294967295u), 1u);
  EXPECT_STREQ(list.statusList[0].appendedText, "4294967295");
}

TEST(AppendStatus, TextsInTheModesCharacterSet) {
  EXPECT_EQ(InChild([] {
              OwnedList list;
              AppendStatus(&list, QX_MSG_ERROR, 5, nullptr);
              return Str(list.statusList[0].messageText);
            }),
            "caf\xE9");
  EXPECT_EQ(InChild([] {
              mbsetutf8mode(1);
              OwnedList list;
              AppendStatus(&list, QX_MSG_ERROR, 5, "x");
              return Str(list.statusList[0].messageText) + "|" + Str(list.statusList[0].appendedText);
            }),
            "caf\xC3\xA9|caf\xC3\xA9 : x");
  // A UTF-8 client with the mode off: the code page text arrives as UTF-8,
  // and texts are never cut inside a character.
  EXPECT_EQ(InChild([] {
              // Message 5 was appended first, so it sits behind 301 at index 1. Message 301 is cut
              // to its 254 ASCII bytes because the two-byte character crosses byte 255.
              InitMbutilExt(CS_UTF8);
              OwnedList list;
              AppendStatus(&list, QX_MSG_ERROR, 5, nullptr);
              AppendStatus(&list, QX_MSG_ERROR, 301, nullptr);
              return Str(list.statusList[1].messageText) + "|" + Str(list.statusList[0].messageText);
            }),
            "caf\xC3\xA9|" + std::string(254, 'u'));
}

// Builds a list by appending (type, number) pairs in the given order.
void Fill(OwnedList *list, const std::vector<std::pair<uint32_t, int32_t>> &entries) {
  // Every entry gets the appended text "t"; Order ignores texts.
  for (const auto &e : entries) AppendStatus(list, e.first, e.second, "t");
}

// Types 2 and above form one class. In the second block, second's 2/6 comes first, then first's
// own order 5/5 2/4 2/3. Then come the warnings 1/9 1/8 and 1/2, and the notes 0/7 and 0/1. The
// first list is emptied, leaving zero items and a null array.
TEST(MergeStatusLists, ByClassSecondBeforeFirstEachInItsOrder) {
  {
    OwnedList server, caller;
    Fill(&server, {{0, 20}, {2, 10}});  // ERROR a, NOTE b
    Fill(&caller, {{1, 30}});           // WARNING c
    EXPECT_EQ(MergeStatusLists(&server, &caller, &caller), &caller);
    EXPECT_EQ(caller.Order(), "2/10 1/30 0/20");
    EXPECT_EQ(server.numItems, 0u);
    EXPECT_EQ(server.statusList, nullptr);
  }
  {
    OwnedList first, second;
    Fill(&first, {{0, 1}, {1, 2}, {2, 3}, {2, 4}, {5, 5}});
    Fill(&second, {{2, 6}, {0, 7}, {1, 8}, {1, 9}});
    MergeStatusLists(&first, &second, &second);
    EXPECT_EQ(second.Order(), "2/6 5/5 2/4 2/3 1/9 1/8 1/2 0/7 0/1");
    EXPECT_EQ(first.numItems, 0u);
  }
}

// With one list empty, the result takes the other's entries and the source is emptied. With both
// empty, the result's array becomes null even if it was stale. A null first list returns the
// second unchanged.
TEST(MergeStatusLists, OneOrNoListWithEntries) {
  {
    OwnedList first, second;
    Fill(&first, {{1, 1}});
    MergeStatusLists(&first, &second, &second);
    EXPECT_EQ(second.Order(), "1/1");
    EXPECT_EQ(first.numItems, 0u);
  }
  {
    OwnedList first, second, result;
    Fill(&second, {{2, 2}});
    MergeStatusLists(&first, &second, &result);
    EXPECT_EQ(result.Order(), "2/2");
    EXPECT_EQ(second.numItems, 0u);
  }
  {
    OwnedList first, second, result;
    result.numItems = 0;
    result.statusList = reinterpret_cast<QXStatusStruct *>(0x10);
    MergeStatusLists(&first, &second, &result);
    EXPECT_EQ(result.statusList, nullptr);
  }
  OwnedList only;
  Fill(&only, {{0, 3}});
  EXPECT_EQ(MergeStatusLists(nullptr, &only, &only), &only);
  EXPECT_EQ(only.Order(), "0/3");
}

// The text is written into a 256-byte buffer and the bytes after it are zeroed. A negative number
// gets the default text followed by the number.
TEST(CatalogHelpers, ErrorMessageTextFillsTheBuffer) {
  char buffer[256];
  std::memset(buffer, 'X', sizeof buffer);
  GetErrorMessageText(149, buffer);
  EXPECT_STREQ(buffer, "No user name");
  EXPECT_EQ(buffer[255], '\0');  // the rest is cleared
  GetErrorMessageText(120001, buffer);
  EXPECT_STREQ(buffer, "Text of 120001");
  GetErrorMessageText(-7, buffer);
  EXPECT_STREQ(buffer, "No text for message -7");
}

// Without a session, GetCatalogMessage returns null and the other two return their argument
// pointer itself. With a session, GetErrnoText joins the system text, " : " and the path. An empty
// path gives only the system text. An unknown errno gives only the path, and for a null path an
// empty text.
TEST(CatalogHelpers, SessionBuffersAndNoSession) {
  SetSession(false);
  const char *path = "/some/file";
  const char *version = "7.1.00";
  EXPECT_EQ(GetCatalogMessage(255, 84), nullptr);
  EXPECT_EQ(GetErrnoText(path), path);
  EXPECT_EQ(NormalizeVersionText(version), version);

  SetSession(true);
  EXPECT_STREQ(GetCatalogMessage(255, 84), "QXRPC");
  EXPECT_EQ(GetCatalogMessage(255, 85), nullptr);  // missing: empty

  errno = ENOENT;
  EXPECT_STREQ(GetErrnoText(path), "No such file or directory : /some/file");
  errno = ENOENT;
  EXPECT_STREQ(GetErrnoText(""), "No such file or directory");
  errno = 99999;  // outside the system's list
  EXPECT_STREQ(GetErrnoText(path), "/some/file");
  errno = 99999;
  EXPECT_STREQ(GetErrnoText(nullptr), "");
  SetSession(false);
}

// The minor number is padded to two digits, a one-digit major gets a leading space, the first
// "Patch" is lowercased and a trailing dot is dropped. Any text these cases refuse (major 0 or
// 100, minor 100, no minor, leading letter) comes back as the same pointer.
TEST(CatalogHelpers, VersionTexts) {
  SetSession(true);
  struct Case {
    const char *in;
    const char *out;  // null: the text comes back unchanged
  };
  const Case cases[] = {
      {"7.1.00 Patch 3", " 7.01.00 patch 3"},
      {"12.5", "12.05"},
      {"7.1 build 3 Patch 1 Patch 2", " 7.01 build 3 patch 1 Patch 2"},
      {"7.1.", " 7.01"},
      {"0.1", nullptr},
      {"100.1", nullptr},
      {"7.100", nullptr},
      {"7", nullptr},
      {"v7.1", nullptr},
  };
  for (const Case &c : cases) {
    char *got = NormalizeVersionText(c.in);
    if (c.out)
      EXPECT_STREQ(got, c.out) << c.in;
    else
      EXPECT_EQ(got, c.in) << c.in;
  }
  SetSession(false);
}

TEST(CatalogHelpers, MessageRangesAndReopen) {
  struct Case {
    int32_t n;
    int in;
  };
  // The inclusive ranges are 50 to 89 and 8031 to 8200, checked just inside and just outside each
  // bound.
  const Case cases[] = {{49, 0}, {50, 1}, {89, 1}, {90, 0}, {8030, 0}, {8031, 1}, {8200, 1}, {8201, 0}};
  for (const Case &c : cases) EXPECT_EQ(InMessageRanges(c.n) != 0, c.in != 0) << c.n;
  EXPECT_EQ(ReopenCatalog(), 0);
  EXPECT_EQ(QXCatalogHandle, 0);
  EXPECT_EQ(ReopenCatalog(), 0);
}

}  // namespace
