// Menus built on the client: menu files read line by line, the names a
// menu file is looked for under, and SQL result rows folded into a tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ops/definitions/menu_tree.h"
#include "menu_shape.h"
#include "qx/qxfree.h"
#include "qx/qxtypes.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

namespace {

using qxtest::MenuShape;

struct Menu {
  QXCharMenuStruct menu{};
  ~Menu() { FreeQXCharMenuStruct(&menu, 0); }
};

// The file's text through ReadMenuFile: its result and the menu's shape.
std::pair<int32_t, std::string> Read(const std::string &text, Menu *out) {
  FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  int32_t result = menus::ReadMenuFile(file, &out->menu);
  std::fclose(file);
  return {result, MenuShape(out->menu)};
}

TEST(MenuFileTest, LinesBecomeItemsByDepth) {
  const std::string long300(300, 'x');
  struct Case {
    const char *what;
    std::string text;
    int32_t result;
    std::string shape;
  } cases[] = {
      {"label only, CR LF", "Red\r\nBlue\n", 0, "Red=Red,Blue=Blue"},
      {"label and value", "Red\\1\nBlue\\2\\3", 0, "Red=1,Blue=2\\3"},
      {"comments and empty lines", "# colors\n\nRed\n\t#not a comment\n", 0,
       "Red{#not a comment=#not a comment}"},
      {"three extra tabs nest one level", "Colors\n\t\t\tRed\n\tBlue\nSizes\n", 0,
       "Colors{Red=Red,Blue=Blue},Sizes=Sizes"},
      {"back up several levels", "A\n\tB\n\t\tC\nD\n", 0, "A{B{C=C}},D=D"},
      {"indented first line", "\tRed\n", 130, ""},
      {"indented after a comment only", "# x\n\tRed\n", 130, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Menu menu;
    auto got = Read(c.text, &menu);
    EXPECT_EQ(got.first, c.result);
    if (c.result == 0) {
      EXPECT_EQ(got.second, c.shape);
    }
  }

  // A 300-character line: label and value cut to 254 bytes.
  Menu menu;
  ASSERT_EQ(Read(long300 + "\n", &menu).first, 0);
  ASSERT_EQ(menu.menu.u.listMenu.count, 1u);
  EXPECT_EQ(std::strlen(menu.menu.u.listMenu.items[0].label), 254u);
  EXPECT_EQ(std::strlen(menu.menu.u.listMenu.items[0].u.value), 254u);
  // With a backslash the value may have 255 bytes.
  Menu split;
  ASSERT_EQ(Read("L\\" + long300, &split).first, 0);
  EXPECT_EQ(std::strlen(split.menu.u.listMenu.items[0].u.value), 255u);
}

// Fifteen levels hold; a sixteenth is refused, also for deep files.
TEST(MenuFileTest, SixteenthLevelIsRefused) {
  std::string text;
  for (size_t level = 0; level < menus::kMaxMenuLevels; ++level)
    text += std::string(level, '\t') + "L" + std::to_string(level) + "\n";
  Menu fifteen;
  EXPECT_EQ(Read(text, &fifteen).first, 0);
  Menu sixteen;
  EXPECT_EQ(Read(text + std::string(menus::kMaxMenuLevels, '\t') + "Deep\n", &sixteen).first, 130);
  std::string deep;
  for (size_t level = 0; level < 100000; ++level) deep += std::string(level % 64, '\t') + "x\n";
  Menu many;
  EXPECT_EQ(Read(deep, &many).first, 130);
}

TEST(MenuFileTest, CandidatesFollowTheLocaleParts) {
  using V = std::vector<std::string>;
  EXPECT_EQ(menus::MenuFileCandidates("colors", "fr_FR.ISO8859-1@euro", true),
            (V{"colors.fr_FR", "colors.fr", "colors"}));
  EXPECT_EQ(menus::MenuFileCandidates("colors", "fr", true), (V{"colors.fr", "colors"}));
  EXPECT_EQ(menus::MenuFileCandidates("colors", "", true), (V{"colors"}));
  EXPECT_EQ(menus::MenuFileCandidates("colors", "fr_FR", false), (V{"colors"}));
}

// SQL rows: a row is a list of values; columns count from 1.
struct Rows {
  std::vector<std::vector<QXValueStruct>> cells;
  std::vector<QXValueList> rows;
  QXValueListList list{};
  std::vector<std::string> texts;
  Rows(std::initializer_list<std::vector<std::string>> table) {
    texts.reserve(64);
    for (const auto &row : table) {
      std::vector<QXValueStruct> values;
      for (const std::string &text : row) {
        texts.push_back(text);
        QXValueStruct v{};
        v.dataType = QX_DATA_TYPE_CHAR;
        v.value.text = const_cast<char *>(texts.back().c_str());
        values.push_back(v);
      }
      cells.push_back(values);
    }
    for (auto &row : cells) rows.push_back({static_cast<uint32_t>(row.size()), row.data()});
    list = {static_cast<uint32_t>(rows.size()), rows.data()};
  }
};

TEST(MenuFromSQLRowsTest, RowsFoldIntoLevels) {
  struct Case {
    const char *what;
    std::vector<int32_t> labels;
    int32_t value;
    Rows rows;
    std::string shape;
  } cases[] = {
      {"one level", {1}, 2, {{"A", "1"}, {"A", "2"}, {"B", "3"}}, "A=1,A=2,B=3"},
      {"two levels", {1, 2}, 2, {{"A", "1"}, {"A", "2"}, {"B", "3"}}, "A{1=1,2=2},B{3=3}"},
      {"adjacent duplicates", {1}, 2, {{"A", "1"}, {"A", "1"}, {"B", "2"}}, "A=1,B=2"},
      {"separated duplicates", {1}, 2, {{"A", "1"}, {"B", "2"}, {"A", "1"}}, "A=1,B=2,A=1"},
      {"empty second label folds", {1, 2}, 3, {{"A", "", "9"}, {"B", "x", "8"}}, "A=9,B{x=8}"},
      {"column 0 and past the row", {1}, 5, {{"A", "1"}}, "A="},
      {"no label columns", {}, 1, {{"A"}}, "=A"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    int32_t labels[5] = {};
    for (size_t i = 0; i < c.labels.size(); ++i) labels[i] = c.labels[i];
    Menu menu;
    ASSERT_EQ(menus::MenuFromSQLRows(&c.rows.list, labels, c.value, &menu.menu), 0);
    EXPECT_EQ(MenuShape(menu.menu), c.shape);
  }
  Menu none;
  QXValueListList empty{};
  int32_t labels[5] = {1};
  EXPECT_EQ(menus::MenuFromSQLRows(&empty, labels, 1, &none.menu), 0);
  EXPECT_EQ(none.menu.menuType, 0u);
}

// Times: local time for labels, UTC for values, with TZ set here.
TEST(MenuFromSQLRowsTest, TimesAreLocalAsLabelsAndUtcAsValues) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  setenv("QXDATE", "%Y-%m-%d %H:%M", 1);
  QXValueStruct cells[2]{};
  cells[0].dataType = QX_DATA_TYPE_TIME;
  cells[0].value.timeValue = 86400;  // 1970-01-02 00:00 UTC
  cells[1] = cells[0];
  QXValueList row{2, cells};
  QXValueListList rows{1, &row};
  int32_t labels[5] = {1};
  Menu menu;
  ASSERT_EQ(menus::MenuFromSQLRows(&rows, labels, 2, &menu.menu), 0);
  EXPECT_EQ(MenuShape(menu.menu), "1970-01-01 19:00=1970-01-02 00:00");
  unsetenv("QXDATE");
  setenv("TZ", "UTC", 1);
  tzset();
}

// The password block of a "+" command crosses protocol 12 both ways: the
// 30-character scramble becomes the 120-character cipher and back, the
// statement behind it unchanged; a command shorter than its block, or a
// step between forms that agree, leaves the command alone.
TEST(PasswordBlockTest, CrossesProtocolTwelveBothWays) {
  using namespace qx::crypto;
  const KeySet *keys = GetKeySet();
  ASSERT_NE(keys, nullptr);
  const uint32_t scramble = ScrambleKeyFromText(keys->menuKeyText);
  char block[31] = "secret";
  ScrambleText(scramble, block);
  const std::string older = "+" + std::string(block) + "select a from t";

  std::string newer;
  ASSERT_TRUE(menus::ConvertPasswordBlock(older, 11, 12, &newer));
  ASSERT_EQ(newer.size(), older.size() + 90);
  EXPECT_EQ(newer.substr(121), "select a from t");
  // The server's side reads the cipher with key block 1.
  uint8_t key1[kKeyBlockSize];
  ASSERT_TRUE(GetKeyBlock(1, key1));
  const TextKey key{kKeyBlockSize, key1};
  char cipher[kPasswordBlockChars + 1] = {};
  std::memcpy(cipher, newer.data() + 1, kPasswordBlockChars);
  ASSERT_EQ(DecryptTextFromBase64(&key, cipher), 0);
  EXPECT_STREQ(cipher, "secret");

  std::string back;
  ASSERT_TRUE(menus::ConvertPasswordBlock(newer, 12, 10, &back));
  EXPECT_EQ(back, older);

  std::string unchanged;
  EXPECT_FALSE(menus::ConvertPasswordBlock(older, 12, 12, &unchanged));
  EXPECT_FALSE(menus::ConvertPasswordBlock(older, 9, 11, &unchanged));
  EXPECT_FALSE(menus::ConvertPasswordBlock("+short", 11, 12, &unchanged));
  EXPECT_FALSE(menus::ConvertPasswordBlock(older, 12, 11, &unchanged));  // not 120 long
  EXPECT_TRUE(unchanged.empty());

  // 30 blanks stand for no password.
  std::string blank;
  ASSERT_TRUE(menus::ConvertPasswordBlock("+" + std::string(30, ' ') + "x", 11, 12, &blank));
  std::memcpy(cipher, blank.data() + 1, kPasswordBlockChars);
  cipher[kPasswordBlockChars] = '\0';
  ASSERT_EQ(DecryptTextFromBase64(&key, cipher), 0);
  EXPECT_STREQ(cipher, "");
}

}  // namespace
