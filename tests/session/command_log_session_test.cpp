// A session that records its calls against the loopback server over TCP:
// the command log holds one record per call, in the order of the calls,
// with passwords masked and nothing for a call whose arguments are refused.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "info_server.h"
#include "qx/api/entry.h"
#include "tw_entry.h"

namespace {

using qxtest::EmptyTexts;
using qxtest::Encode;
using qxtest::Reply;
using qxtest::RpcCall;
using sessiontest::InfoServer;

// Turns an xdr_ function name into the xdrproc_t that Encode takes.
#define CODEC(name) reinterpret_cast<xdrproc_t>(xdr_##name)

// A success reply holding only an empty status; SetUp uses it for procedures 2 and 4.
Reply StatusOnly() {
  tw_status_result_v12 result{};
  EmptyTexts(&result.control);
  return Reply::Success(Encode(CODEC(tw_status_result_v12), &result));
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the header of one command-log record; Head("QXCreateEntry", "ce") gives "#\n#
// QXCreateEntry\n#\nce\n".
std::string Head(const char *call, const char *code) {
  return std::string("#\n# ") + call + "\n#\n" + code + "\n";
}

class CommandLogSessionTest : public ::testing::Test {
 protected:
  // The registry directory is the work directory, so the default logs land where CommandLog looks
  // for them. Procedure 3 answers with a fixed entry id, which later records repeat.
  void SetUp() override {
    ASSERT_TRUE(workDir_.Enter("qxcmdlog"));
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
    server_.rpc().Handle(3, [](const RpcCall &) {
      tw_entry_id_result_v12 result{};
      EmptyTexts(&result.control);
      std::strcpy(result.id, "000000000000001");
      return Reply::Success(Encode(CODEC(tw_entry_id_result_v12), &result));
    });
    server_.rpc().Handle(1, [](const RpcCall &) {
      tw_get_entry_result_v12 result{};
      EmptyTexts(&result.control);
      return Reply::Success(Encode(CODEC(tw_get_entry_result_v12), &result));
    });
    for (uint32_t procedure : {2u, 4u}) server_.rpc().Handle(procedure, [](const RpcCall &) { return StatusOnly(); });
    // Zeroed first so that every control field not set below starts empty.
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "127.0.0.1");
    std::strcpy(control_.charset, "UTF-8");
  }
  void TearDown() override {
    FreeQXStatusList(&status_, 0);
    // Unset so that later tests do not inherit the port or the logging setting.
    unsetenv("QXTCPPORT");
    unsetenv("QXAPILOGGING");
    ASSERT_TRUE(workDir_.Leave());
  }
  // The default command log: "qxapicmd.log" for the process's first
  // recording session, "qxapicmd_<n>.log" for later ones.
  std::string CommandLog() {
    // Returns an empty string when no log file has been made.
    std::string found;
    if (DIR *dir = opendir(workDir_.path().c_str())) {
      while (dirent *entry = readdir(dir))
        if (std::strncmp(entry->d_name, "qxapicmd", 8) == 0) found = entry->d_name;
      closedir(dir);
    }
    return found.empty() ? "" : ReadFile(workDir_.path() + "/" + found);
  }

  InfoServer server_;
  qxtest::SessionWorkDir workDir_;
  QXControlStruct control_;
  QXStatusList status_{};
};

TEST_F(CommandLogSessionTest, EntryCallsAreRecordedInOrderAndRefusedCallsNot) {
  setenv("QXAPILOGGING", "1", 1);
  ASSERT_LT(QXInitialization(&control_, &status_), 2);

  QXFieldValueStruct items[2]{};
  items[0].fieldId = 8;
  items[0].value.dataType = QX_DATA_TYPE_INTEGER;
  items[0].value.value.integerValue = 5;
  items[1].fieldId = 102;
  items[1].value.dataType = QX_DATA_TYPE_CHAR;
  items[1].value.value.text = const_cast<char *>("TopSecret");
  QXFieldValueList values{2, items};
  QXEntryId id;
  ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
  std::string init = Head("QXInitialization", "init");
  // After the form name come the count 2 and, for each item, its field id, a type code and the
  // value. The text value of field 102 is recorded as ****.
  std::string create = Head("QXCreateEntry", "ce") + "Form\n2\n8\n2\n5\n102\n4\n****\n";
  // Unbuffered: the records are in the file while the session runs.
  EXPECT_EQ(CommandLog(), init + create);

  QXEntryIdList idList{1, &id};
  QXFieldValueList got{};
  ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 0);
  FreeQXFieldValueList(&got, 0);
  QXFieldValueList change{1, items};
  items[0].value.value.integerValue = 6;
  ASSERT_EQ(QXSetEntry(&control_, "Form", &idList, &change, 1700000000, 0, &status_), 0);
  // Refused before anything reaches the server: no record.
  EXPECT_EQ(QXDeleteEntry(&control_, nullptr, &idList, 0, &status_), 2);
  QXEntryIdList noId{0, nullptr};
  EXPECT_EQ(QXDeleteEntry(&control_, "Form", &noId, 0, &status_), 2);
  ASSERT_EQ(QXDeleteEntry(&control_, "Form", &idList, 1, &status_), 0);
  ASSERT_EQ(QXTermination(&control_, &status_), 0);

  EXPECT_EQ(CommandLog(), init + create +
                              Head("QXGetEntry", "ge") + "Form\n1\n000000000000001\n0\n" +
                              Head("QXSetEntry", "se") + "Form\n1\n000000000000001\n1\n8\n2\n6\n1700000000\n0\n" +
                              Head("QXDeleteEntry", "de") + "Form\n1\n000000000000001\n1\n" +
                              Head("QXTermination", "term"));
}

TEST_F(CommandLogSessionTest, BufferedLogsReachTheFileWhenTheSessionEnds) {
  setenv("QXAPILOGGING", "65", 1);  // 0x40 | 0x01
  ASSERT_LT(QXInitializationWithLogs(&control_, "cmd.log", "res.log", 1, &status_), 2);
  QXFieldValueList none{0, nullptr};
  QXEntryId id;
  ASSERT_EQ(QXCreateEntry(&control_, "Form", &none, id, &status_), 0);
  // The log is buffered, so nothing has been written yet, even after the create.
  EXPECT_EQ(ReadFile(workDir_.path() + "/cmd.log"), "");
  ASSERT_EQ(QXTermination(&control_, &status_), 0);
  EXPECT_EQ(ReadFile(workDir_.path() + "/cmd.log"), Head("QXInitialization", "init") + Head("QXCreateEntry", "ce") + "Form\n0\n" +
                              Head("QXTermination", "term"));
}

TEST_F(CommandLogSessionTest, SessionCallsAreRecordedOnlyWhenAsked) {
  setenv("QXAPILOGGING", "1", 1);
  // Without recording of the session calls: only the other calls.
  ASSERT_LT(QXInitializationWithLogs(&control_, "cmd.log", "res.log", 0, &status_), 2);
  EXPECT_EQ(QXCloseNetworkConnections(&control_, &status_), 0);
  ASSERT_EQ(QXTermination(&control_, &status_), 0);
  // With the last argument 0, initialisation and termination leave no record, while
  // QXCloseNetworkConnections is still recorded.
  EXPECT_EQ(ReadFile(workDir_.path() + "/cmd.log"), Head("QXCloseNetworkConnections", "cnc"));
}

}  // namespace
