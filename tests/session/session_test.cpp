// Opening and ending sessions, the session handle, separate runtime
// instances, settings that show at start and the recording logs.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qxrpc/qxrpc.h"
#include "forked_child.h"
#include "session_workdir.h"

namespace {

constexpr int32_t kNoSession = 161;

bool HasEntry(const QXStatusList &status, uint32_t type, int32_t number) {
  for (uint32_t i = 0; i < status.numItems; ++i)
    if (status.statusList[i].messageType == type && status.statusList[i].messageNum == number)
      return true;
  return false;
}

// Every test runs in a fresh temporary working directory (the logs are
// written there) with the session variables unset.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workDir_.Enter("qxsession"));
    dir_ = workDir_.path();
    std::memset(&control_, 0, sizeof control_);
  }
  void TearDown() override {
    if (control_.sessionId != 0) QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
    ASSERT_TRUE(workDir_.Leave());
  }
  static bool Exists(const std::string &name) { return access(name.c_str(), F_OK) == 0; }
  static mode_t Mode(const std::string &name) {
    struct stat st {};
    stat(name.c_str(), &st);
    return st.st_mode & 0777;
  }

  qxtest::SessionWorkDir workDir_;
  std::string dir_;
  QXControlStruct control_;
  QXStatusList status_ = {0, nullptr};
};

// Each session call refuses a null argument in its own way: a null status list gives
// QX_RETURN_BAD_STATUS and opens nothing (sessionId stays 0, the thread has no current instance),
// while a null control record gives QX_RETURN_ERROR.
TEST_F(SessionTest, NullStatusListOrControlRecord) {
  EXPECT_EQ(QXInitialization(&control_, nullptr), QX_RETURN_BAD_STATUS);
  EXPECT_EQ(control_.sessionId, 0u);
  EXPECT_EQ(CurrentRpcInstance(), nullptr);
  EXPECT_EQ(QXInitialization(nullptr, &status_), QX_RETURN_ERROR);
  EXPECT_EQ(QXTermination(&control_, nullptr), QX_RETURN_BAD_STATUS);
}

// QXStopRecording serves as the probe because it has to look the handle up; any handle that names
// no live session must give QX_RETURN_FATAL with kNoSession on the status list.
TEST_F(SessionTest, HandleNamesALiveSessionOnly) {
  ASSERT_EQ(QXInitialization(&control_, &status_), QX_RETURN_OK);
  ASSERT_NE(control_.sessionId, 0u);
  EXPECT_EQ(QXStopRecording(&control_, &status_), QX_RETURN_OK) << "the lookup accepts the handle";

  QXControlStruct other = control_;
  struct Case {
    const char *name;
    uintptr_t handle;
  };
  // The four handles were never handed out: zero, a number 1000 past the live one, a value that
  // needs more than 32 bits, and a real address in this process.
  const Case invented[] = {{"zero", 0},
                           {"never given", control_.sessionId + 1000},
                           {"beyond 32 bits", uintptr_t{1} << 40},
                           {"an address", reinterpret_cast<uintptr_t>(&control_)}};
  for (const Case &c : invented) {
    SCOPED_TRACE(c.name);
    other.sessionId = c.handle;
    EXPECT_EQ(QXStopRecording(&other, &status_), QX_RETURN_FATAL);
    EXPECT_TRUE(HasEntry(status_, QX_MSG_ERROR, kNoSession));
  }
  // A null control record on termination gives QX_RETURN_FATAL with kNoSession, not the
  // QX_RETURN_ERROR that initialization gives for it.
  EXPECT_EQ(QXTermination(nullptr, &status_), QX_RETURN_FATAL) << "null names no session";
  EXPECT_TRUE(HasEntry(status_, QX_MSG_ERROR, kNoSession));

  // The number is saved first because a successful termination zeroes control_.sessionId; a copy
  // that still carries the old number must then be refused.
  uintptr_t ended = control_.sessionId;
  ASSERT_EQ(QXTermination(&control_, &status_), QX_RETURN_OK);
  other.sessionId = ended;
  EXPECT_EQ(QXTermination(&other, &status_), QX_RETURN_FATAL);
  EXPECT_TRUE(HasEntry(status_, QX_MSG_ERROR, kNoSession));
}

TEST_F(SessionTest, TerminationClearsHandleThreadSessionAndInstance) {
  ASSERT_EQ(QXInitialization(&control_, &status_), QX_RETURN_OK);
  // The status helpers write into the thread's current session's buffer.
  const char path[] = "somewhere";
  // While a session is current, GetErrnoText returns a pointer other than its argument; after
  // termination it returns the argument itself, which shows that the thread's current session was
  // cleared.
  EXPECT_NE(GetErrnoText(path), path);
  EXPECT_NE(CurrentRpcInstance(), nullptr);
  ASSERT_EQ(QXTermination(&control_, &status_), QX_RETURN_OK);
  EXPECT_EQ(control_.sessionId, 0u);
  EXPECT_EQ(GetErrnoText(path), path) << "the thread has no current session";
  EXPECT_EQ(CurrentRpcInstance(), nullptr);
}

TEST_F(SessionTest, TwoSessionsHaveSeparateRuntimeInstances) {
  QXControlStruct second;
  std::memset(&second, 0, sizeof second);
  ASSERT_EQ(QXInitialization(&control_, &status_), QX_RETURN_OK);
  QXRpcInstance *first = CurrentRpcInstance();
  // The second initialization makes the second session's instance current. Ending the second
  // session must leave the first usable, and TearDown then ends the first.
  ASSERT_EQ(QXInitialization(&second, &status_), QX_RETURN_OK);
  QXRpcInstance *next = CurrentRpcInstance();
  EXPECT_NE(first, nullptr);
  EXPECT_NE(next, nullptr);
  EXPECT_NE(first, next);
  EXPECT_NE(control_.sessionId, second.sessionId);
  EXPECT_EQ(QXTermination(&second, &status_), QX_RETURN_OK);
  EXPECT_EQ(QXStopRecording(&control_, &status_), QX_RETURN_OK) << "the other session lives on";
}

TEST_F(SessionTest, RefusedPrivateProgramWarnsAndStarts) {
  // Per the settings test, ParsePrivateProgram rejects 390670. The session still starts:
  // QX_RETURN_WARNING with a single warning item 68, whose appended text ends with the number
  // after " : " (9 characters).
  setenv("QXRPC", "390670", 1);
  EXPECT_EQ(QXInitialization(&control_, &status_), QX_RETURN_WARNING);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_WARNING);
  EXPECT_EQ(status_.statusList[0].messageNum, 68);
  ASSERT_NE(status_.statusList[0].appendedText, nullptr);
  std::string shown = status_.statusList[0].appendedText;
  EXPECT_EQ(shown.substr(shown.size() - 9), " : 390670") << shown;
  EXPECT_NE(control_.sessionId, 0u);
}

// The log numbering counts every session of the process that records, so
// its whole sequence is one test.
TEST_F(SessionTest, LogNamesPerSessionCreatedPrivate) {
  // A value of 1 writes both logs. The first recording session of the process gets the unnumbered
  // names, and each file is created with mode 0600 (owner read and write only).
  setenv("QXAPILOGGING", "1", 1);
  ASSERT_EQ(QXInitialization(&control_, &status_), QX_RETURN_OK);
  EXPECT_TRUE(Exists("qxapicmd.log"));
  EXPECT_TRUE(Exists("qxapires.log"));
  EXPECT_EQ(Mode("qxapicmd.log"), 0600u);
  EXPECT_EQ(Mode("qxapires.log"), 0600u);

  QXControlStruct second;
  std::memset(&second, 0, sizeof second);
  // The second recording session gets the suffix _1, so the count belongs to the process and not
  // to the session.
  ASSERT_EQ(QXInitialization(&second, &status_), QX_RETURN_OK);
  EXPECT_TRUE(Exists("qxapicmd_1.log"));
  EXPECT_TRUE(Exists("qxapires_1.log"));
  EXPECT_EQ(Mode("qxapires_1.log"), 0600u);
  EXPECT_EQ(QXTermination(&second, &status_), QX_RETURN_OK);

  // One log file only (flag 0x10): no command log.
  setenv("QXAPILOGGING", "16", 1);
  std::memset(&second, 0, sizeof second);
  // The counter still moves on to _2 even though only the result log is written.
  ASSERT_EQ(QXInitialization(&second, &status_), QX_RETURN_OK);
  EXPECT_FALSE(Exists("qxapicmd_2.log"));
  EXPECT_TRUE(Exists("qxapires_2.log"));
  EXPECT_EQ(QXTermination(&second, &status_), QX_RETURN_OK);

  // Names the caller gives win over the numbering.
  std::memset(&second, 0, sizeof second);
  ASSERT_EQ(QXInitializationWithLogs(&second, "mine_cmd.log", "mine_res.log", 0, &status_),
            QX_RETURN_OK);
  EXPECT_TRUE(Exists("mine_res.log"));
  EXPECT_FALSE(Exists("qxapires_3.log"));
  EXPECT_EQ(QXTermination(&second, &status_), QX_RETURN_OK);
  // Unset so that later tests in the same process do not record.
  unsetenv("QXAPILOGGING");
}

TEST_F(SessionTest, LogThatCannotBeOpened) {
  // At session start a log that cannot be opened leaves recording off.
  ASSERT_EQ(QXInitializationWithLogs(&control_, "no/such/dir/cmd.log", nullptr, 0, &status_),
            QX_RETURN_OK);
  // The session exists even though its command log could not be opened.
  ASSERT_NE(control_.sessionId, 0u);
  // The result log failing closes the command log opened just before.
  EXPECT_EQ(QXStartRecording(&control_, "first_cmd.log", "no/such/dir/res.log", &status_),
            QX_RETURN_ERROR);
  // This failure reports QX_RETURN_ERROR with no status items at all.
  EXPECT_EQ(status_.numItems, 0u);
  // A later start with good paths succeeds, so the failed attempt left no log half-open.
  EXPECT_EQ(QXStartRecording(&control_, "second_cmd.log", "second_res.log", &status_),
            QX_RETURN_OK);
  EXPECT_TRUE(Exists("second_cmd.log")) << "the first command log was forgotten";
  EXPECT_TRUE(Exists("second_res.log"));
  EXPECT_EQ(QXStopRecording(&control_, &status_), QX_RETURN_OK);
}

TEST_F(SessionTest, FailedProviderStartFreesTheSession) {
  // In a child process: the incomplete encryption library, loaded first,
  // is the one the session start binds (and then refuses).
  EXPECT_EQ(qxtest::ExitCodeInChild([] {
              int code = 0;
              // Each failed step exits with its own code from 10 to 14, so the child's exit code
              // tells which check broke; the forked child keeps the loaded library out of the test
              // process.
              if (dlopen(QX_FAKE_PROVIDER, RTLD_NOW) == nullptr) code = 10;
              QXControlStruct control;
              std::memset(&control, 0, sizeof control);
              QXStatusList status = {0, nullptr};
              if (code == 0 && QXInitialization(&control, &status) != QX_RETURN_ERROR) code = 11;
              if (code == 0 && !HasEntry(status, QX_MSG_ERROR, 9011)) code = 12;
              // A refused start must leave sessionId 0 and no current instance.
              if (code == 0 && control.sessionId != 0) code = 13;
              if (code == 0 && CurrentRpcInstance() != nullptr) code = 14;
              FreeQXStatusList(&status, 0);
              return code;
            }),
            0);
}

TEST_F(SessionTest, ApiLibraryDirectory) {
  char buffer[260];
  ASSERT_EQ(QXGetApiDllDirectory(buffer), 1);
  std::string dir(buffer);
  ASSERT_FALSE(dir.empty());
  // The directory ends with '/', so a file name can be appended directly, as the next check does;
  // a null buffer makes the call return 0.
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(Exists(dir + "libqxapi70.so"));
  EXPECT_EQ(QXGetApiDllDirectory(nullptr), 0);
}

}  // namespace
