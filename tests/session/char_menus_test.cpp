// Character menus created, read, changed, listed, read several at once and
// deleted against the loopback server's definition store, with the requests
// as the server reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "definition_session.h"
#include "qx/api/char_menus.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "tw_menus.h"

namespace {

// menu_ points into items_, so the fixture holds a two-item list Red=r, Blue=b. A copy of the
// fixture would still point at the old items.
class CharMenusTest : public qxtest::DefinitionSessionTest {
 protected:
  CharMenusTest() {
    std::strcpy(items_[0].label, "Red");
    items_[0].itemType = 1;
    items_[0].u.value = const_cast<char *>("r");
    std::strcpy(items_[1].label, "Blue");
    items_[1].itemType = 1;
    items_[1].u.value = const_cast<char *>("b");
    menu_.menuType = 1;
    menu_.u.listMenu = {2, items_};
  }
  // Refresh defaults to 2, and help is "Help", which the test of several menus reads back.
  int32_t Create(const char *name, uint32_t refresh = 2) {
    return QXCreateCharMenu(&control_, name, refresh, &menu_, "Help", nullptr, nullptr, nullptr,
                            &status_);
  }
  // Always changes "Colors"; a null argument means that part is left as it is.
  int32_t Set(const char *newName, uint32_t *refresh, QXCharMenuStruct *menu,
              const char *help = nullptr) {
    return QXSetCharMenu(&control_, "Colors", newName, refresh, menu, help, nullptr, nullptr,
                         nullptr, &status_);
  }
  std::string ReadFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  QXCharMenuItemStruct items_[2]{};
  QXCharMenuStruct menu_{};
};

TEST_F(CharMenusTest, CreateThenGetAsksForTheGivenOutputs) {
  ASSERT_EQ(Create("Colors"), 0);
  auto created = Last<tw_create_menu_args_v12>(18, CODEC(tw_create_menu_args_v12));
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)->refresh, 2u);
  ASSERT_EQ((*created)->menu.type, 1u);
  EXPECT_EQ((*created)->menu.tw_menu_u.items.tw_menu_items_len, 2u);
  EXPECT_EQ((*created)->props.tw_pair_list_len, 0u);

  uint32_t refresh = 0;
  QXCharMenuStruct got{};
  // Starts as "x" so that "Demo" below shows the owner was written.
  char owner[255] = "x";
  QXTimestamp time = 0;
  ASSERT_EQ(QXGetCharMenu(&control_, "Colors", &refresh, &got, nullptr, &time, owner, nullptr,
                          nullptr, nullptr, &status_),
            0);
  auto sent = Last<tw_name_option_args_v12>(16, CODEC(tw_name_option_args_v12));
  ASSERT_TRUE(sent);
  // The option carries bits only for the outputs passed in; when the call below passes none, it is
  // 0.
  EXPECT_EQ((*sent)->option, 0x1u | 0x10u);
  EXPECT_EQ(refresh, 2u);
  EXPECT_GT(time, 0);
  EXPECT_STREQ(owner, "Demo");
  ASSERT_EQ(got.menuType, 1u);
  ASSERT_EQ(got.u.listMenu.count, 2u);
  EXPECT_STREQ(got.u.listMenu.items[1].label, "Blue");
  EXPECT_STREQ(got.u.listMenu.items[1].u.value, "b");
  FreeQXCharMenuStruct(&got, 0);
  // The caller's menu is sent as a copy and stays as it was.
  EXPECT_STREQ(menu_.u.listMenu.items[0].u.value, "r");

  // A server that sends every member: what nobody asked for is freed.
  store_.answerEverything = true;
  // All outputs are null while the store answers everything, so the call must free every member
  // itself.
  ASSERT_EQ(QXGetCharMenu(&control_, "Colors", nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, &status_),
            0);
  sent = Last<tw_name_option_args_v12>(16, CODEC(tw_name_option_args_v12));
  EXPECT_EQ((*sent)->option, 0u);
  store_.answerEverything = false;

  EXPECT_EQ(QXGetCharMenu(&control_, "Missing", nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, &status_),
            2);
  // A missing name fails with the store's no-such-menu number.
  EXPECT_EQ(FirstNumber(), qxtest::DefinitionStore::kNoSuchMenu);
}

// The refresh-code and nothing-to-change rules, each refused before any
// call: rows {new name, refresh code, menu given, help, result, number}.
TEST_F(CharMenusTest, SetRefusesBadRefreshCodesAndNothingToChange) {
  ASSERT_EQ(Create("Colors"), 0);
  // These are variables because the refresh code is passed by pointer; 4 and 0 are the values
  // refused here.
  uint32_t four = 4, zero = 0;
  struct Case {
    const char *what;
    const char *newName;
    uint32_t *refresh;
    bool withMenu;
    int32_t result;
    int32_t number;
  } cases[] = {
      {"nothing given", nullptr, nullptr, false, 1, 54},
      {"same name only", "Colors", nullptr, false, 1, 54},
      {"refresh code 4", nullptr, &four, false, 2, 207},
      {"refresh code 0 with a rename", "Shades", &zero, true, 2, 207},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Set(c.newName, c.refresh, c.withMenu ? &menu_ : nullptr), c.result);
    EXPECT_EQ(FirstNumber(), c.number);
  }
  // None of the refused calls reached the server.
  EXPECT_EQ(CallsOf(17), 0u);
  // Create applies the same refresh rule: code 4 gives 207, and only the fixture's first create
  // ever reached the server.
  EXPECT_EQ(QXCreateCharMenu(&control_, "Other", 4, &menu_, nullptr, nullptr, nullptr, nullptr,
                             &status_),
            2);
  EXPECT_EQ(FirstNumber(), 207);
  EXPECT_EQ(CallsOf(18), 1u);
}

TEST_F(CharMenusTest, SetSendsOnlyRealChanges) {
  ASSERT_EQ(Create("Colors"), 0);
  // Passing the same name is not a rename, so only the help bit, 0x8, is sent, with an empty new
  // name and no menu.
  ASSERT_EQ(Set("Colors", nullptr, nullptr, "New help"), 0);
  auto sent = Last<tw_set_menu_args_v12>(17, CODEC(tw_set_menu_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->mask, 0x8u);
  EXPECT_STREQ((*sent)->new_name, "");
  EXPECT_EQ((*sent)->menu.type, 0u);

  // A rename alone needs no other change.
  uint32_t three = 3;
  ASSERT_EQ(Set("Shades", nullptr, nullptr), 0);
  sent = Last<tw_set_menu_args_v12>(17, CODEC(tw_set_menu_args_v12));
  EXPECT_EQ((*sent)->mask, 0x1u);
  EXPECT_STREQ((*sent)->new_name, "Shades");
  // The store renamed the menu, so the next call addresses "Shades".
  ASSERT_EQ(store_.menus.count("Shades"), 1u);

  ASSERT_EQ(QXSetCharMenu(&control_, "Shades", nullptr, &three, &menu_, nullptr, nullptr,
                          nullptr, nullptr, &status_),
            0);
  sent = Last<tw_set_menu_args_v12>(17, CODEC(tw_set_menu_args_v12));
  // Giving a refresh code and a menu together sets two bits, 0x2 and 0x4, and the code 3 is sent
  // as given.
  EXPECT_EQ((*sent)->mask, 0x2u | 0x4u);
  EXPECT_EQ((*sent)->refresh, 3u);
}

TEST_F(CharMenusTest, ListAndDelete) {
  ASSERT_EQ(Create("Colors"), 0);
  ASSERT_EQ(Create("Sizes"), 0);
  QXName forms[] = {"Form A"};
  QXNameList formList{1, forms};
  QXNameList names{};
  // "since" 7 and the one-form list are sent as given; the active-link list not passed goes out
  // empty.
  ASSERT_EQ(QXGetListCharMenu(&control_, 7, &formList, nullptr, nullptr, &names, &status_), 0);
  ASSERT_EQ(names.count, 2u);
  EXPECT_STREQ(names.items[0], "Colors");
  EXPECT_STREQ(names.items[1], "Sizes");
  FreeQXNameList(&names, 0);
  auto sent = Last<tw_list_menu_args_v12>(20, CODEC(tw_list_menu_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->since, 7);
  EXPECT_EQ((*sent)->forms.forms_len, 1u);
  EXPECT_EQ((*sent)->active_links.active_links_len, 0u);

  // A null place for the names is refused with number 105, and no list call is made.
  EXPECT_EQ(QXGetListCharMenu(&control_, 0, nullptr, nullptr, nullptr, nullptr, &status_), 2);
  EXPECT_EQ(FirstNumber(), 105);
  EXPECT_EQ(CallsOf(20), 1u);

  ASSERT_EQ(QXDeleteCharMenu(&control_, "Colors", 3, &status_), 0);
  auto removed = Last<tw_name_option_args_v12>(19, CODEC(tw_name_option_args_v12));
  ASSERT_TRUE(removed);
  // The delete option 3 reaches the server unchanged, and the store drops the menu.
  EXPECT_EQ((*removed)->option, 3u);
  EXPECT_EQ(store_.menus.count("Colors"), 0u);
}

// Several menus at once: the mask of the given outputs, parallel lists,
// and one block per menu in the result log ("???" without the names).
TEST_F(CharMenusTest, GetSeveralSendsTheMaskAndLogsEachMenu) {
  ASSERT_EQ(Create("Colors"), 0);
  QXName asked[] = {"Colors", "Missing"};
  QXNameList askedList{2, asked};
  // Each pass starts a fresh recording and removes both logs at the end, so the second pass does
  // not append to the first one's file.
  for (bool withNames : {true, false}) {
    SCOPED_TRACE(withNames);
    const std::string command = workDir_.path() + "/menus.cmd";
    const std::string result = workDir_.path() + "/menus.res";
    ASSERT_EQ(QXStartRecording(&control_, command.c_str(), result.c_str(), &status_), 0);
    QXBooleanList exists{};
    QXNameList names{};
    QXUnsignedIntList refresh{};
    QXCharMenuStructList menus{};
    QXTextStringList help{};
    ASSERT_EQ(QXGetMultipleCharMenus(&control_, 0, &askedList, &exists,
                                     withNames ? &names : nullptr, &refresh, &menus, &help,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
              0);
    ASSERT_EQ(QXStopRecording(&control_, &status_), 0);
    auto sent = Last<tw_get_multiple_args_v12>(87, CODEC(tw_get_multiple_args_v12));
    ASSERT_TRUE(sent);
    // The names bit, 0x2, is set only when a place for the names is given; the other four outputs
    // are always passed here.
    EXPECT_EQ((*sent)->mask, (withNames ? 0x2u : 0u) | 0x1u | 0x4u | 0x8u | 0x10u);
    ASSERT_EQ(menus.count, 2u);
    EXPECT_EQ(menus.items[0].menuType, 1u);
    // The missing name still takes its slot, at type 0, so the lists stay parallel to the asked
    // names.
    EXPECT_EQ(menus.items[1].menuType, 0u);
    ASSERT_EQ(help.count, 2u);
    EXPECT_STREQ(help.items[0], "Help");
    // QX_SOURCE_DIR is a build-time definition pointing at the source tree, where the expected
    // result logs live.
    const std::string golden = std::string(QX_SOURCE_DIR) + "/tests/session/golden/" +
                               (withNames ? "multiple_menus_named.res" : "multiple_menus.res");
    EXPECT_EQ(ReadFile(result), ReadFile(golden));
    std::remove(result.c_str());
    std::remove(command.c_str());
    FreeQXBooleanList(&exists, 0);
    FreeQXNameList(&names, 0);
    FreeQXUnsignedIntList(&refresh, 0);
    FreeQXCharMenuStructList(&menus, 0);
    FreeQXTextStringList(&help, 0);
  }
}

}  // namespace
