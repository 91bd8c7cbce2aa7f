// Menus of every type expanded into one tree of labels and values against
// the loopback server: items copied, menu files from the client disk and
// from the server, SQL rows, query, server-side and data-dictionary menus;
// and the plain server calls the expansion goes through.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "definition_session.h"
#include "qx/api/char_menus.h"
#include "qx/api/server_calls.h"
#include "menu_shape.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "tw_menus.h"

namespace {

using qxtest::MenuShape;

// Counts the entries whose names do not start with '.', so "." and ".." are skipped. A directory
// that cannot be opened counts as 0. The server-file test uses it to show that the temporary
// directory is left empty.
size_t FilesIn(const std::string &dir) {
  size_t count = 0;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) count += e->d_name[0] != '.';
    closedir(d);
  }
  return count;
}

// Adds one out menu that every expansion refills and the destructor frees, so a test that stops
// after any expansion still releases what was built.
class MenuExpansionTest : public qxtest::DefinitionSessionTest {
 protected:
  ~MenuExpansionTest() override { FreeQXCharMenuStruct(&out_, 0); }
  // Stores a list menu of "label=value" items under `name`.
  void StoreMenu(const char *name, std::initializer_list<std::pair<const char *, const char *>> items) {
    // The list only borrows the labels' values: each value points at the caller's string. Both
    // must live until the record is encoded at the last line.
    std::vector<tw_menu_item> list;
    for (const auto &item : items) {
      tw_menu_item one{};
      // The item is zero-initialised and at most size-1 bytes are copied, so the label stays
      // terminated; a longer label is cut short.
      std::strncpy(one.label, item.first, sizeof one.label - 1);
      // Type 1 with the value member set is the wire form of a plain label=value item, as itemType
      // 1 with u.value is on the client side.
      one.body.type = 1;
      one.body.tw_menu_item_body_u.value = const_cast<char *>(item.second);
      list.push_back(one);
    }
    tw_menu_record record{};
    record.refresh = 1;
    record.menu.type = 1;
    record.menu.tw_menu_u.items = {static_cast<u_int>(list.size()), list.data()};
    // The record is encoded into bytes at once, so the vector may go out of scope afterwards.
    // Storing a name again replaces the earlier menu.
    store_.menus[name] = qxtest::Encoded(CODEC(tw_menu_record), &record).bytes;
  }
  // The out menu is freed first: the call takes it as empty.
  int32_t Expand(QXCharMenuStruct *menu) {
    FreeQXCharMenuStruct(&out_, 0);
    // Returns the call's result (0 or 2 in these tests); status_ receives the messages that
    // FirstNumber reads.
    return QXExpandCharMenu(&control_, menu, &out_, &status_);
  }

  // Starts zeroed, with menuType 0, the same state that a failed expansion is checked to leave
  // behind.
  QXCharMenuStruct out_{};
};

// The second item is a submenu whose child is another list menu; the expansion copies both levels,
// which shows up as nested braces in the shape.
TEST_F(MenuExpansionTest, ListMenusAreCopiedAndANullOutMenuEndsAfterTheChecks) {
  QXCharMenuItemStruct items[2]{};
  std::strcpy(items[0].label, "Red");
  items[0].itemType = 1;
  items[0].u.value = const_cast<char *>("r");
  QXCharMenuStruct child{};
  child.menuType = 1;
  // The child's list is the first element of the same array with count 1, so it sees only "Red"
  // even though items[1] is filled afterwards; the submenu therefore never contains itself.
  child.u.listMenu = {1, items};
  std::strcpy(items[1].label, "More");
  items[1].itemType = 2;
  items[1].u.subMenu = &child;
  QXCharMenuStruct menu{};
  menu.menuType = 1;
  menu.u.listMenu = {2, items};
  ASSERT_EQ(Expand(&menu), 0);
  EXPECT_EQ(MenuShape(out_), "Red=r,More{Red=r}");
  // With a null out menu the call still returns 0: the input passes its checks and nothing is
  // built.
  EXPECT_EQ(QXExpandCharMenu(&control_, &menu, nullptr, &status_), 0);
  QXCharMenuStruct unknown{};
  unknown.menuType = 9;
  // An unknown type is refused even with a null out menu, so the type check runs before the early
  // return for a null out menu.
  EXPECT_EQ(QXExpandCharMenu(&control_, &unknown, nullptr, &status_), 2);
}

// In the file, lines starting with '#' are skipped and a backslash splits label from value. A
// trailing CR is dropped, and a leading tab nests the line under the item above it. A line without
// a backslash uses its label as its value. Worked through: "Red\1" followed by "\tDark\11" makes
// Red a submenu holding Dark=11, and Red's own value 1 no longer appears. "Blue" becomes
// Blue=Blue.
TEST_F(MenuExpansionTest, ClientFileMenus) {
  const std::string name = workDir_.path() + "/colors";
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the expansion reads it.
  std::ofstream(name) << "# colors\nRed\\1\r\n\tDark\\11\nBlue\n";
  QXCharMenuStruct menu{};
  menu.menuType = 3;
  menu.u.fileMenu.fileLocation = 2;
  menu.u.fileMenu.filename = const_cast<char *>(name.c_str());
  ASSERT_EQ(Expand(&menu), 0);
  EXPECT_EQ(MenuShape(out_), "Red{Dark=11},Blue=Blue");

  // A first line that starts with a tab has no item to nest under: result 2, number 130, and the
  // out menu is left empty.
  std::ofstream(name) << "\tRed\n";
  EXPECT_EQ(Expand(&menu), 2);
  EXPECT_EQ(FirstNumber(), 130);
  EXPECT_EQ(out_.menuType, 0u);

  // A name that does not give a regular file is not found, and a named pipe
  // with no writer or a directory never holds the call.
  const std::string pipe = workDir_.path() + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string &name : {workDir_.path() + "/missing", pipe, workDir_.path()}) {
    SCOPED_TRACE(name);
    // The loop variable shadows the outer name, and the filename pointer is valid only for the
    // current pass.
    menu.u.fileMenu.filename = const_cast<char *>(name.c_str());
    EXPECT_EQ(Expand(&menu), 2);
    EXPECT_EQ(FirstNumber(), 67);
    // Checked for null first, because building a std::string from a null pointer is undefined.
    ASSERT_NE(status_.statusList[0].appendedText, nullptr);
    EXPECT_NE(std::string(status_.statusList[0].appendedText).find(name), std::string::npos);
    EXPECT_EQ(out_.menuType, 0u);
  }
}

// A file of the server arrives in chunks, is read from a temporary file,
// and leaves nothing behind in the temporary directory.
TEST_F(MenuExpansionTest, ServerFileMenusLeaveNoTemporaryFile) {
  const std::string temp = workDir_.path() + "/tmp";
  // "mkdir -p" also succeeds when the directory already exists.
  ASSERT_EQ(system(("mkdir -p " + temp).c_str()), 0);
  setenv("TMPDIR", temp.c_str(), 1);
  store_.serverFiles["colors"] = "Red\\1\nGreen\\2\n\tLime\\21\nBlue\\3\n";
  // The file is 6+8+9+7 = 30 bytes, so at 5 bytes per answer it takes at least six calls, which
  // the check against 5 below relies on.
  store_.fileChunk = 5;
  QXCharMenuStruct menu{};
  menu.menuType = 3;
  menu.u.fileMenu.fileLocation = 1;
  menu.u.fileMenu.filename = const_cast<char *>("colors");
  ASSERT_EQ(Expand(&menu), 0);
  EXPECT_EQ(MenuShape(out_), "Red=1,Green{Lime=21},Blue=3");
  EXPECT_GT(CallsOf(45), 5u);
  EXPECT_EQ(FilesIn(temp), 0u);

  // The temporary file cannot be made: 316, nothing read.
  setenv("TMPDIR", (workDir_.path() + "/none").c_str(), 1);
  EXPECT_EQ(Expand(&menu), 2);
  EXPECT_EQ(FirstNumber(), 316);

  // TMPDIR still names the missing directory here, yet the number reported is the store's
  // no-such-file one, so the server's answer is handled before any temporary file is made.
  menu.u.fileMenu.filename = const_cast<char *>("unknown");
  EXPECT_EQ(Expand(&menu), 2);
  EXPECT_EQ(FirstNumber(), qxtest::DefinitionStore::kNoSuchFile);
  EXPECT_EQ(out_.menuType, 0u);
  // Unset so that later tests in the same process use the default temporary directory.
  unsetenv("TMPDIR");
}

// The label columns are 1-based. Column 1 gives the top label, column 2 the label under it, and
// the value also comes from column 2. Rows sharing a first label merge into one submenu:
// (A,1),(A,2),(B,3) give A{1=1,2=2},B{3=3}.
TEST_F(MenuExpansionTest, SqlMenusFoldTheRows) {
  store_.sqlRows = {{"A", "1"}, {"A", "2"}, {"B", "3"}};
  QXCharMenuStruct menu{};
  menu.menuType = 4;
  std::strcpy(menu.u.sqlMenu.server, "@");
  menu.u.sqlMenu.sqlCommand = const_cast<char *>("select a, b from t");
  menu.u.sqlMenu.labelIndex[0] = 1;
  menu.u.sqlMenu.labelIndex[1] = 2;
  menu.u.sqlMenu.valueIndex = 2;
  ASSERT_EQ(Expand(&menu), 0);
  EXPECT_EQ(MenuShape(out_), "A{1=1,2=2},B{3=3}");
  auto sent = Last<tw_list_sql_args_v12>(59, CODEC(tw_list_sql_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_STREQ((*sent)->command, "select a, b from t");
  // The expansion asks for every row (max 0) and no match count, unlike the plain QXGetListSQL
  // call below.
  EXPECT_EQ((*sent)->max_rows, 0u);
  EXPECT_EQ((*sent)->want_matches, 0u);
}

// A query menu on "@" runs on the caller's record and writes the cache id
// back; one on another server works on a copy.
TEST_F(MenuExpansionTest, QueryMenusPickTheirControlRecord) {
  StoreMenu("Colors", {{"Red", "1"}, {"Blue", "2"}});
  QXCharMenuStruct menu{};
  menu.menuType = 2;
  std::strcpy(menu.u.queryMenu.schema, "Colors");
  std::strcpy(menu.u.queryMenu.server, "@");
  menu.u.queryMenu.labelField[0] = 8;
  menu.u.queryMenu.valueField = 9;
  // Set to 5 so that the check below shows the store's cache id was written back. For the second
  // server, the same 5 shows the caller's record was left untouched.
  control_.cacheId = 5;
  ASSERT_EQ(Expand(&menu), 0);
  EXPECT_EQ(MenuShape(out_), "Red=1,Blue=2");
  EXPECT_EQ(control_.cacheId, store_.cacheId);
  auto sent = Last<tw_expand_query_args_v12>(55, CODEC(tw_expand_query_args_v12));
  ASSERT_TRUE(sent);
  // The label field is sent as given; the value field, 9, goes along in the same query.
  EXPECT_EQ((*sent)->query.label_fields[0], 8u);

  std::strcpy(menu.u.queryMenu.server, "localhost");
  control_.cacheId = 5;
  ASSERT_EQ(Expand(&menu), 0);
  EXPECT_EQ(control_.cacheId, 5);
  EXPECT_EQ(MenuShape(out_), "Red=1,Blue=2");
}

TEST_F(MenuExpansionTest, ServerSideAndDictionaryMenusAskTheServer) {
  StoreMenu("Remote", {{"One", "1"}});
  StoreMenu("Dictionary", {{"Form A", "Form A"}});
  QXCharMenuStruct menu{};
  menu.menuType = 5;
  std::strcpy(menu.u.serverSideMenu.menuName, "Remote");
  ASSERT_EQ(Expand(&menu), 0);
  EXPECT_EQ(MenuShape(out_), "One=1");
  // Server-side menus are fetched by name, and the name reaches the server unchanged.
  auto sent = Last<tw_expand_ss_args_v12>(108, CODEC(tw_expand_ss_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_STREQ((*sent)->name, "Remote");

  QXCharMenuStruct dictionary{};
  dictionary.menuType = 6;
  dictionary.u.dataDictionaryMenu.structType = 1;
  std::strcpy(dictionary.u.dataDictionaryMenu.server, "@");
  // Prints the first status number if the expansion fails.
  ASSERT_EQ(Expand(&dictionary), 0) << FirstNumber();
  EXPECT_EQ(MenuShape(out_), "Form A=Form A");
  auto asked = Last<tw_menu_result_v12>(118, CODEC(tw_menu_result_v12));
  ASSERT_TRUE(asked);
  // The request recorded for this call carries type 6 and an empty status list.
  EXPECT_EQ((*asked)->menu.type, 6u);
  EXPECT_EQ((*asked)->status.tw_status_list_len, 0u);

  std::strcpy(menu.u.serverSideMenu.menuName, "Unknown");
  // An unknown server-side name fails and leaves the out menu at type 0, as the other failures do.
  EXPECT_EQ(Expand(&menu), 2);
  EXPECT_EQ(out_.menuType, 0u);
}

TEST_F(MenuExpansionTest, PlainServerCalls) {
  store_.sqlRows = {{"a"}, {"b"}, {"c"}};
  QXValueListList rows{};
  uint32_t matches = 0;
  // With at most 2 rows asked of 3 stored, two rows come back, while the match count reports all
  // 3. Giving a match count pointer is what sets want_matches to 1.
  ASSERT_EQ(QXGetListSQL(&control_, "select x from t", 2, &rows, &matches, &status_), 0);
  EXPECT_EQ(rows.count, 2u);
  EXPECT_EQ(matches, 3u);
  FreeQXValueListList(&rows, 0);
  auto sent = Last<tw_list_sql_args_v12>(59, CODEC(tw_list_sql_args_v12));
  EXPECT_EQ((*sent)->want_matches, 1u);
  EXPECT_EQ((*sent)->max_rows, 2u);
  // An empty command is refused with number 261.
  EXPECT_EQ(QXGetListSQL(&control_, "", 0, &rows, nullptr, &status_), 2);
  EXPECT_EQ(FirstNumber(), 261);

  store_.processStatus = 7;
  store_.processOutput = "done";
  int32_t returned = 0;
  char *output = nullptr;
  // The store's status 7 and output text come back. The output is library heap memory that the
  // caller releases with QXHeapFree.
  ASSERT_EQ(QXExecuteProcess(&control_, "run", &returned, &output, &status_), 0);
  EXPECT_EQ(returned, 7);
  ASSERT_NE(output, nullptr);
  EXPECT_STREQ(output, "done");
  QXHeapFree(output);
  auto ran = Last<tw_process_args_v12>(61, CODEC(tw_process_args_v12));
  EXPECT_EQ((*ran)->wait, 1u);
  // With no places for the status or output, the call is sent with wait 0 instead of 1.
  ASSERT_EQ(QXExecuteProcess(&control_, "run", nullptr, nullptr, &status_), 0);
  ran = Last<tw_process_args_v12>(61, CODEC(tw_process_args_v12));
  EXPECT_EQ((*ran)->wait, 0u);
  // A null command is refused with number 117.
  EXPECT_EQ(QXExecuteProcess(&control_, nullptr, nullptr, nullptr, &status_), 2);
  EXPECT_EQ(FirstNumber(), 117);
}

// An SQL command with a password block reaches the server whole, while
// the command log shows a mask in its place, for the call and for the menu.
TEST_F(MenuExpansionTest, LogsMaskThePasswordBlock) {
  // The command is "+", then a 120-character block, then the SQL text. Both logs must lack the
  // block, while the command log shows "+****" where it stood.
  const std::string block(120, 'Q');
  const std::string command = "+" + block + "select a from t";
  const std::string commandLog = workDir_.path() + "/sql.cmd";
  const std::string resultLog = workDir_.path() + "/sql.res";
  ASSERT_EQ(QXStartRecording(&control_, commandLog.c_str(), resultLog.c_str(), &status_), 0);
  QXValueListList rows{};
  ASSERT_EQ(QXGetListSQL(&control_, command.c_str(), 0, &rows, nullptr, &status_), 0);
  FreeQXValueListList(&rows, 0);
  QXCharMenuStruct menu{};
  menu.menuType = 4;
  std::strcpy(menu.u.sqlMenu.server, "@");
  menu.u.sqlMenu.sqlCommand = const_cast<char *>(command.c_str());
  menu.u.sqlMenu.labelIndex[0] = 1;
  menu.u.sqlMenu.valueIndex = 1;
  QXCharMenuStruct got{};
  // Creating and reading back a menu that holds the same command sends the menu's SQL text through
  // the logs as well.
  ASSERT_EQ(QXCreateCharMenu(&control_, "Sql", 1, &menu, nullptr, nullptr, nullptr, nullptr,
                             &status_),
            0);
  ASSERT_EQ(QXGetCharMenu(&control_, "Sql", nullptr, &got, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, &status_),
            0);
  FreeQXCharMenuStruct(&got, 0);
  ASSERT_EQ(QXStopRecording(&control_, &status_), 0);
  auto sent = Last<tw_list_sql_args_v12>(59, CODEC(tw_list_sql_args_v12));
  ASSERT_TRUE(sent);
  // The server still received the command whole, block included.
  EXPECT_EQ(std::string((*sent)->command), command);
  for (const std::string &log : {commandLog, resultLog}) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find(block), std::string::npos) << log;
  }
  std::ifstream in(commandLog);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("+****"), std::string::npos);
}

}  // namespace
