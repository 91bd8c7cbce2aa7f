// Users, groups, roles, application states and impersonation against the
// loopback server over TCP.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "info_server.h"
#include "qx/api/users.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "qxtest/user_store.h"

namespace {

using namespace sessiontest;
using UserCall = qxtest::UserStore::Call;

// Fixture that installs the user store's handlers on the session fixture's RPC server. Tests seed
// store fields under store_.lock before the calls that read them, then read back what the handlers
// recorded through Calls.
class UsersTest : public SessionServerTest {
 protected:
  void SetUp() override {
    SessionServerTest::SetUp();
    // The store goes on after the base SetUp has brought up server_, so every request a test sends
    // reaches these handlers.
    store_.Install(server_.rpc());
  }
  void TearDown() override {
    SessionServerTest::TearDown();
    server_.rpc().Stop();  // no handler runs after the store is gone
    // Logging tests set QXAPILOGGING; clearing it here keeps logging from carrying into later
    // tests.
    unsetenv("QXAPILOGGING");
  }

  // Copies, under the lock, the recorded calls of one procedure number in the order they arrived,
  // so a test can inspect them while the server thread keeps appending.
  std::vector<UserCall> Calls(uint32_t procedure) {
    std::lock_guard<std::mutex> hold(store_.lock);
    std::vector<UserCall> out;
    for (const UserCall &c : store_.calls)
      if (c.procedure == procedure) out.push_back(c);
    return out;
  }
  int32_t Verify() {
    // Only the admin flag is asked for; impersonation tests use this as a call that runs under the
    // current user and moves control_.cacheId.
    QXBoolean admin = 0;
    return QXVerifyUser(&control_, &admin, nullptr, nullptr, &status_);
  }
  // The text of a password block sent enciphered under key block 1.
  static std::string Deciphered(std::string block) {
    const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
    const qx::crypto::TextKey key{qx::crypto::kKeyBlockSize, keys->keyBlock[0]};
    // Sets the block to the password block's length plus one, so the decryption works in place
    // with room for a terminator.
    block.resize(qx::crypto::kPasswordBlockChars + 1);
    // A failed decryption gives a marker text that matches no expected password, so the comparison
    // fails with a readable value.
    if (qx::crypto::DecryptTextFromBase64(&key, block.data()) != 0) return "<not deciphered>";
    // c_str stops at the first zero byte, dropping whatever follows the deciphered text in the
    // padded block.
    return block.c_str();
  }
  // Every file the session's recording wrote, joined.
  std::string Logs() {
    std::string all;
    // A work directory that cannot be opened yields an empty string; the log tests then judge that
    // through their find checks.
    if (DIR *dir = opendir(workDir_.path().c_str())) {
      while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Only names longer than four characters that end in .log count. readdir gives no fixed
        // order, so callers only search the joined text.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0) {
          std::ifstream in(workDir_.path() + "/" + name);
          std::stringstream text;
          text << in.rdbuf();
          all += text.str();
        }
      }
      closedir(dir);
    }
    return all;
  }

  qxtest::UserStore store_;
};

// ---- rights, lists and states ----------------------------------------------

TEST_F(UsersTest, VerifyUserFillsOnlyTheGivenFlags) {
  Open();
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    // Seeded under the lock because the server thread reads the rights while answering.
    store_.rights[0] = 1;
    store_.rights[1] = 1;
    store_.rights[2] = 0;
  }
  // Each flag starts at 7, so a flag the call did not write would show as neither 0 nor 1.
  QXBoolean flags[3] = {7, 7, 7};
  ASSERT_EQ(QXVerifyUser(&control_, &flags[0], &flags[1], &flags[2], &status_), 0);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 1);
  EXPECT_EQ(flags[2], 0);
  QXBoolean subAdmin = 7;
  // Only the sub-admin pointer is given; the null admin and third flags must be skipped, not
  // written.
  ASSERT_EQ(QXVerifyUser(&control_, nullptr, &subAdmin, nullptr, &status_), 0);
  EXPECT_EQ(subAdmin, 1);
  EXPECT_EQ(Calls(32).size(), 2u);
  EXPECT_EQ(control_.cacheId, 501);  // the reply's cache id is written back
}

TEST_F(UsersTest, GroupListSendsTheUserAndTheEncipheredPassword) {
  Open();
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    // Each entry is id, type, names and class, as the checks below read them back: group 3 has two
    // names, group 7 has type 2 and class 4.
    store_.groups = {{3, 1, {"Admins", "Root"}, 0}, {7, 2, {"Staff"}, 4}};
  }
  QXGroupInfoList groups{};
  ASSERT_EQ(QXGetListGroup(&control_, "Joe", "pw", &groups, &status_), 0);
  ASSERT_EQ(groups.count, 2u);
  EXPECT_EQ(groups.items[0].groupId, 3u);
  ASSERT_EQ(groups.items[0].groupName.count, 2u);
  EXPECT_STREQ(groups.items[0].groupName.items[1], "Root");
  EXPECT_EQ(groups.items[1].groupType, 2u);
  EXPECT_EQ(groups.items[1].groupClass, 4u);
  FreeQXGroupInfoList(&groups, 0);

  // No user and no password: both travel empty.
  ASSERT_EQ(QXGetListGroup(&control_, nullptr, nullptr, &groups, &status_), 0);
  FreeQXGroupInfoList(&groups, 0);

  std::vector<UserCall> seen = Calls(33);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].user, "Joe");
  // A protocol-12 server always gets the password enciphered.
  ASSERT_EQ(seen[0].password.size(), 120u);
  // The 120-character block deciphers under key block 1 to the plain password the caller gave.
  EXPECT_EQ(Deciphered(seen[0].password), "pw");
  EXPECT_EQ(seen[1].user, "");
  EXPECT_EQ(seen[1].password, "");
}

TEST_F(UsersTest, ListCallsRefuseBadArgumentsBeforeAnyRequest) {
  Open();
  QXGroupInfoList groups{};
  QXUserInfoList users{};
  QXRoleInfoList roles{};
  // A user name of 255 characters is refused with 103 before anything is sent.
  std::string longName(255, 'u');
  struct Case {
    const char *what;
    std::function<int32_t()> call;
    int32_t number;
  };
  const Case cases[] = {
      {"group list missing", [&] { return QXGetListGroup(&control_, "Joe", nullptr, nullptr, &status_); }, 105},
      {"user name of 255", [&] { return QXGetListGroup(&control_, longName.c_str(), nullptr, &groups, &status_); }, 103},
      {"password above 30 bytes",
       [&] { return QXGetListGroup(&control_, "Joe", std::string(31, 'p').c_str(), &groups, &status_); }, 9015},
      {"user list missing", [&] { return QXGetListUser(&control_, 0, 0, nullptr, &status_); }, 105},
      {"list kind 4", [&] { return QXGetListUser(&control_, 4, 0, &users, &status_); }, 235},
      {"role list missing", [&] { return QXGetListRole(&control_, "App", "Joe", nullptr, nullptr, &status_); }, 105},
      {"role password above 30 bytes",
       [&] { return QXGetListRole(&control_, "App", "Joe", std::string(31, 'p').c_str(), &roles, &status_); }, 9015},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case returns 2, with the case's number somewhere in the status list.
    EXPECT_EQ(c.call(), 2);
    EXPECT_TRUE(HasEntry(status_, c.number));
  }
  std::lock_guard<std::mutex> hold(store_.lock);
  // None of the refused calls reached the server.
  EXPECT_TRUE(store_.calls.empty());
  // A missing status list gives 4 rather than 2.
  EXPECT_EQ(QXGetListUser(&control_, 0, 0, &users, nullptr), 4);
}

TEST_F(UsersTest, UserAndRoleListsReachTheCaller) {
  Open();
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.users = {{"Joe", 100, 200, 2, "joe@example.org"}};
    // -5u wraps to a large unsigned value; the role id must come back as that same value.
    store_.roles = {{-5u, "Approver", 1}};
    // A type-1 entry numbered 66 rides on the replies, so both list calls below return 1 instead
    // of 0.
    store_.replyStatus = {{1, 66, "note"}};
  }
  QXUserInfoList users{};
  EXPECT_EQ(QXGetListUser(&control_, 3, 99, &users, &status_), 1);  // the server's warning
  ASSERT_EQ(users.count, 1u);
  EXPECT_STREQ(users.items[0].userName, "Joe");
  EXPECT_EQ(users.items[0].lastAccess, 200);
  EXPECT_STREQ(users.items[0].emailAddress, "joe@example.org");
  EXPECT_TRUE(HasEntry(status_, 66));
  FreeQXUserInfoList(&users, 0);

  QXRoleInfoList roles{};
  EXPECT_EQ(QXGetListRole(&control_, "App", "Joe", "pw", &roles, &status_), 1);
  ASSERT_EQ(roles.count, 1u);
  EXPECT_EQ(roles.items[0].roleId, -5u);
  EXPECT_STREQ(roles.items[0].roleName, "Approver");
  FreeQXRoleInfoList(&roles, 0);

  std::vector<UserCall> listed = Calls(46);
  ASSERT_EQ(listed.size(), 1u);
  // The list kind and the since value reach the server as the caller passed them: 3 and 99.
  EXPECT_EQ(listed[0].kind, 3u);
  EXPECT_EQ(listed[0].since, 99);
  std::vector<UserCall> asked = Calls(126);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].application, "App");
  EXPECT_EQ(asked[0].user, "Joe");
  EXPECT_EQ(Deciphered(asked[0].password), "pw");
}

TEST_F(UsersTest, ApplicationStatesAreListedSetAndRead) {
  Open();
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.stateNames = {"Running", "Stopped"};
  }
  QXNameList names{};
  ASSERT_EQ(QXGetListApplicationState(&control_, &names, &status_), 0);
  ASSERT_EQ(names.count, 2u);
  EXPECT_STREQ(names.items[1], "Stopped");
  FreeQXNameList(&names, 0);
  // Names nobody takes are not kept.
  ASSERT_EQ(QXGetListApplicationState(&control_, nullptr, &status_), 0);

  ASSERT_EQ(QXSetApplicationState(&control_, "App", "Running", &status_), 0);
  char state[255];
  // Filling the buffer with 'x' makes the check prove the call wrote its own terminator.
  std::memset(state, 'x', sizeof state);
  ASSERT_EQ(QXGetApplicationState(&control_, "App", state, &status_), 0);
  EXPECT_STREQ(state, "Running");

  // A state that fills the whole field comes back as its first 254 characters.
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    // 255 characters equal the size of state; with the terminator only 254 fit.
    store_.states["Full"] = std::string(255, 's');
  }
  ASSERT_EQ(QXGetApplicationState(&control_, "Full", state, &status_), 0);
  EXPECT_EQ(std::string(state), std::string(254, 's'));
  // Only the set request counts under 129; the reads go under their own procedure number.
  std::vector<UserCall> set = Calls(129);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].application, "App");
  EXPECT_EQ(set[0].state, "Running");
}

// ---- impersonation -----------------------------------------------------------

TEST_F(UsersTest, EndingAnImpersonationNoCallRanUnderSendsNothing) {
  Open();
  // Empty, then a name, then null. Because no call ran under Ann, none of the three sends
  // procedure 47.
  ASSERT_EQ(QXSetImpersonatedUser(&control_, "", &status_), 0);
  ASSERT_EQ(QXSetImpersonatedUser(&control_, "Ann", &status_), 0);
  ASSERT_EQ(QXSetImpersonatedUser(&control_, nullptr, &status_), 0);
  EXPECT_TRUE(Calls(47).empty());
  // A missing status list gives 4.
  EXPECT_EQ(QXSetImpersonatedUser(&control_, "Ann", nullptr), 4);
}

TEST_F(UsersTest, ASecondNameFirstEndsTheFirstWithItsCacheId) {
  Open();
  ASSERT_EQ(Verify(), 0);  // the session's own cache id: 500
  int32_t own = control_.cacheId;
  ASSERT_EQ(QXSetImpersonatedUser(&control_, "Ann", &status_), 0);
  ASSERT_EQ(Verify(), 0);  // runs under Ann: 501
  int32_t underAnn = control_.cacheId;
  EXPECT_NE(underAnn, own);
  // Naming Bob while Ann is held first sends the end for Ann.
  ASSERT_EQ(QXSetImpersonatedUser(&control_, "Bob", &status_), 0);
  std::vector<UserCall> ended = Calls(47);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].user, "Ann");
  EXPECT_EQ(ended[0].endCacheId, underAnn);
  // The cache id of before the impersonation is back.
  EXPECT_EQ(control_.cacheId, own);
  // Bob ran no call: clearing sends nothing more.
  ASSERT_EQ(QXSetImpersonatedUser(&control_, nullptr, &status_), 0);
  // Still the single end for Ann; clearing Bob added none.
  EXPECT_EQ(Calls(47).size(), 1u);
}

TEST_F(UsersTest, FailedEndKeepsTheImpersonationAndTheCallersStatusList) {
  Open();
  ASSERT_EQ(QXSetImpersonatedUser(&control_, "Ann", &status_), 0);
  ASSERT_EQ(Verify(), 0);
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.refuseEnd = true;
  }
  // The note 42 already in the list shows that the failed end returns 2 yet leaves the caller's
  // list as it was, with nothing appended.
  AppendStatus(&status_, QX_MSG_NOTE, 42, "kept");
  EXPECT_EQ(QXSetImpersonatedUser(&control_, nullptr, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 42);
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.refuseEnd = false;
  }
  // Still held: the next end tells the server again.
  size_t refused = Calls(47).size();
  ASSERT_GE(refused, 1u);
  ASSERT_EQ(QXSetImpersonatedUser(&control_, nullptr, &status_), 0);
  std::vector<UserCall> ended = Calls(47);
  // Exactly one more end, and it is still for Ann.
  ASSERT_EQ(ended.size(), refused + 1);
  EXPECT_EQ(ended.back().user, "Ann");
}

TEST_F(UsersTest, TerminationEndsAnImpersonationACallRanUnder) {
  Open();
  ASSERT_EQ(QXSetImpersonatedUser(&control_, "Ann", &status_), 0);
  ASSERT_EQ(Verify(), 0);
  int32_t underAnn = control_.cacheId;
  // Termination sends the end for Ann, carrying the cache id of the call that ran under her.
  ASSERT_EQ(QXTermination(&control_, &status_), 0);
  std::vector<UserCall> ended = Calls(47);
  ASSERT_FALSE(ended.empty());
  EXPECT_EQ(ended[0].user, "Ann");
  EXPECT_EQ(ended[0].endCacheId, underAnn);
}

// ---- server-utility calls -------------------------------------------------------

TEST_F(UsersTest, ServerUtilityCallsSendTheirRequestsWithoutAControlRecord) {
  // No session of the caller's: each call opens and ends its own.
  setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
  char host[257] = {};
  // gethostname may leave no terminator when it cuts a name; the size minus one and the zeroed
  // array keep one.
  gethostname(host, sizeof host - 1);
  // The comparison below expects the recorded host to be the local name cut to its first 65
  // characters.
  host[65] = '\0';
  QXInternalId groupIds[] = {3, 9};
  // Two group ids, count 2; they arrive after the numeric words in the request.
  QXInternalIdList groupList{2, groupIds};
  uint32_t words[4] = {11, 22, 33, 44};
  // Port 0 with QXTCPPORT set still reaches the loopback server.
  EXPECT_EQ(QXCreateUser("127.0.0.1", 0, "acc", "Joe", nullptr, "six", &groupList, 8, words,
                         "ten", "eleven", nullptr, &status_),
            0);
  EXPECT_EQ(QXCreateUser("127.0.0.1", 0, "acc", "Ann", "five", nullptr, nullptr, 0, nullptr,
                         nullptr, nullptr, "twelve", &status_),
            0);
  EXPECT_EQ(QXDeleteUser("127.0.0.1", 0, nullptr, "Joe", &status_), 0);
  EXPECT_EQ(QXCreateGroup("127.0.0.1", server_.port(), "acc", "Staff", 7, 1, 2, "text",
                          &status_),
            0);
  EXPECT_EQ(QXDeleteGroup("127.0.0.1", 0, "acc", nullptr, &status_), 0);

  std::vector<UserCall> created = Calls(90);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].host, host);
  EXPECT_EQ(created[0].texts,
            (std::vector<std::string>{"acc", "Joe", "", "six", "ten", "eleven", ""}));
  // Value 8, then 0 and the last three words, then the group ids.
  EXPECT_EQ(created[0].numbers, (std::vector<uint32_t>{8, 0, 22, 33, 44, 3, 9}));
  EXPECT_EQ(created[1].texts,
            (std::vector<std::string>{"acc", "Ann", "five", "", "", "", "twelve"}));
  // With no words and no groups, five zeros travel: the value, the zero, and three word slots.
  EXPECT_EQ(created[1].numbers, (std::vector<uint32_t>{0, 0, 0, 0, 0}));
  std::vector<UserCall> deleted = Calls(91);
  ASSERT_EQ(deleted.size(), 1u);
  // The null account travels as an empty text.
  EXPECT_EQ(deleted[0].texts, (std::vector<std::string>{"", "Joe"}));
  std::vector<UserCall> group = Calls(92);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].texts, (std::vector<std::string>{"acc", "Staff", "text"}));
  EXPECT_EQ(group[0].numbers, (std::vector<uint32_t>{7, 1, 2}));
  // The group delete with a null name still sends one request under 93.
  EXPECT_EQ(Calls(93).size(), 1u);
  EXPECT_EQ(control_.sessionId, 0u);  // the caller's control record is untouched
}

TEST_F(UsersTest, ServerUtilityPortArgumentNamesTheServersPort) {
  // Without a port setting only the argument leads to the server.
  unsetenv("QXTCPPORT");
  // The port argument alone leads to the server here; a null text again travels empty.
  EXPECT_EQ(QXCreateGroup("127.0.0.1", server_.port(), "acc", "Staff", 7, 1, 2, nullptr,
                          &status_),
            0);
  ASSERT_EQ(Calls(92).size(), 1u);
  EXPECT_EQ(Calls(92)[0].texts, (std::vector<std::string>{"acc", "Staff", ""}));
}

TEST_F(UsersTest, ServerUtilityCallsReturnTheServersStatus) {
  setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    // The reply carries an error entry numbered 301, so the delete returns 2.
    store_.replyStatus = {{2, 301, "no such user"}};
  }
  AppendStatus(&status_, QX_MSG_NOTE, 42, "old");
  EXPECT_EQ(QXDeleteUser("127.0.0.1", 0, "acc", "Nobody", &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);  // the list was emptied first
  EXPECT_EQ(status_.statusList[0].messageNum, 301);
  // A missing status list gives 4.
  EXPECT_EQ(QXDeleteUser("127.0.0.1", 0, "acc", "Nobody", nullptr), 4);
  // A server that does not answer: the call fails with 2.
  server_.rpc().Stop();
  // Emptied first, so a nonzero count shows only this call's own entries.
  FreeQXStatusList(&status_, 0);
  EXPECT_EQ(QXDeleteGroup("127.0.0.1", 0, "acc", "Staff", &status_), 2);
  EXPECT_GT(status_.numItems, 0u);
}

// ---- procedures 132 and 133 ------------------------------------------------------

TEST_F(UsersTest, NameProceduresHandBackTheServersEntryIds) {
  Open();
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    // The entry ids come back as the texts the store holds, in the same order.
    store_.entryIds = {"000000000000001", "000000000000042"};
  }
  QXEntryIdList ids{};
  ASSERT_EQ(QXCallProcedure132(&control_, "Name", &ids, &status_), 0);
  ASSERT_EQ(ids.count, 2u);
  EXPECT_STREQ(ids.items[1], "000000000000042");
  FreeQXEntryIdList(&ids, 0);
  // The reply's cache id, 500, is written back to control_.
  EXPECT_EQ(control_.cacheId, 500);
  // A caller without a result list still gets the call's status.
  ASSERT_EQ(QXCallProcedure133(&control_, nullptr, nullptr, &status_), 0);
  // The name given to 132 reaches the server; the null name given to 133 arrives empty.
  EXPECT_EQ(Calls(132).at(0).application, "Name");
  EXPECT_EQ(Calls(133).at(0).application, "");
  // A missing status list gives 4.
  EXPECT_EQ(QXCallProcedure132(&control_, "Name", &ids, nullptr), 4);
}

// ---- recording -----------------------------------------------------------------

TEST_F(UsersTest, PasswordsNeverReachTheLogs) {
  // Set before Open so the session records its calls to the work directory's logs.
  setenv("QXAPILOGGING", "1", 1);
  Open();
  QXGroupInfoList groups{};
  ASSERT_EQ(QXGetListGroup(&control_, "Joe", "hunter22", &groups, &status_), 0);
  QXRoleInfoList roles{};
  ASSERT_EQ(QXGetListRole(&control_, "App", "Joe", "hunter22", &roles, &status_), 0);
  // The enciphered block the server received; the logs must not hold it either.
  std::string sent = Calls(33).at(0).password;
  ASSERT_EQ(QXTermination(&control_, &status_), 0);
  std::string logs = Logs();
  EXPECT_NE(logs.find("Joe"), std::string::npos) << logs;
  // Neither the plain password nor its enciphered form may appear, though the user name does.
  EXPECT_EQ(logs.find("hunter22"), std::string::npos);
  EXPECT_EQ(logs.find(sent), std::string::npos);
}

TEST_F(UsersTest, RecordedRightsPrintOnlyTheGivenFlags) {
  setenv("QXAPILOGGING", "1", 1);
  Open();
  QXBoolean subAdmin = 0;
  ASSERT_EQ(QXVerifyUser(&control_, nullptr, &subAdmin, nullptr, &status_), 0);
  char state[255];
  ASSERT_EQ(QXGetApplicationState(&control_, "App", state, &status_), 0);
  ASSERT_EQ(QXTermination(&control_, &status_), 0);
  std::string logs = Logs();
  // Only the flag that was asked for is printed, and the state read is recorded.
  EXPECT_NE(logs.find("SubAdmin Flag: FALSE"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("Customize Flag:"), std::string::npos);
  EXPECT_NE(logs.find("Current State:"), std::string::npos);
}

}  // namespace
