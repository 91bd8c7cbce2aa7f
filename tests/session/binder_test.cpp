// A session against the loopback server over TCP on 127.0.0.1: first
// contact, connection reuse, queue and program choice, time-outs, the retry
// after a broken connection, the protocol step-down, character sets and the
// sign-off at termination.
#include <gtest/gtest.h>
#include <rpc/rpc.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/regconfig.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "qxtest/rpc_server.h"
#include "qxwin/qxwin.h"
#include "info_server.h"
#include "loopback_port.h"
#include "session_workdir.h"
#include "tw_session.h"
#include "tw_wire.h"

namespace {

using namespace sessiontest;

class BinderTest : public SessionServerTest {};

TEST_F(BinderTest, FirstContactAsksPolicyThenProfileThenTheCallersOptions) {
  Open();
  QXServerInfoList values{};
  ASSERT_EQ(Ask({1}, &values), 0);
  ASSERT_EQ(values.count, 1u);
  EXPECT_EQ(values.items[0].operation, 1u);
  EXPECT_EQ(values.items[0].value.value.integerValue, 10);
  FreeQXServerInfoList(&values, 0);

  std::vector<Seen> seen = server_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].procedure, 97u);
  EXPECT_EQ(seen[0].options, (std::vector<uint32_t>{133, 129, 132, 168}));
  EXPECT_EQ(seen[1].procedure, 36u);
  EXPECT_EQ(seen[1].options, (std::vector<uint32_t>{55, 140, 139, 4, 246}));
  EXPECT_EQ(seen[2].procedure, 36u);
  EXPECT_EQ(seen[2].options, std::vector<uint32_t>{1});
  for (const Seen &s : seen) {
    EXPECT_EQ(s.program, kFastProgram);
    EXPECT_EQ(s.version, 12u);
  }
  EXPECT_EQ(seen[2].user, "Demo");
  EXPECT_EQ(control_.cacheId, 77);
  EXPECT_EQ(control_.operationTime, 12345);

  // The next call carries the cache id the server gave.
  server_.nextCacheId = 78;
  ASSERT_EQ(Ask({2}), 0);
  EXPECT_EQ(server_.seen().back().cacheId, 77);
  EXPECT_EQ(control_.cacheId, 78);
}

TEST_F(BinderTest, FirstContactNarrowsItsOptionsTwiceThenFails) {
  Open();
  server_.unknownOptions = {246};
  ASSERT_EQ(Ask({1}), 0);
  std::vector<Seen> seen = server_.seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].options.size(), 5u);
  EXPECT_EQ(seen[2].options, (std::vector<uint32_t>{55, 140, 139, 4}));
  EXPECT_EQ(seen[3].options, std::vector<uint32_t>{1});
  QXTermination(&control_, &status_);
  FreeQXStatusList(&status_, 0);

  // A server that knows none of them: three requests, then the bind fails
  // with the server's error.
  server_.unknownOptions = {55};
  server_.rpc().ClearCalls();
  size_t before = server_.seen().size();
  Open();
  EXPECT_EQ(Ask({1}), 2);
  EXPECT_TRUE(HasEntry(status_, 123));
  seen = server_.seen();
  ASSERT_EQ(seen.size() - before, 4u);
  EXPECT_EQ(seen[before + 3].options, std::vector<uint32_t>{55});
}

TEST_F(BinderTest, OneIdentityKeepsItsConnectionAnotherPasswordMakesAnother) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  ASSERT_EQ(Ask({2}), 0);
  EXPECT_EQ(server_.procedures(), (std::vector<uint32_t>{97, 36, 36, 36}));
  EXPECT_EQ(server_.rpc().ConnectionCount(), 1u);

  std::strcpy(control_.password, "other");
  ASSERT_EQ(Ask({3}), 0);
  // A new connection of the session: its own policy hand-shake, no second
  // first contact (the server's profile is known).
  EXPECT_EQ(server_.procedures(), (std::vector<uint32_t>{97, 36, 36, 36, 97, 36}));
}

TEST_F(BinderTest, QueueAndProgramChoice) {
  // A private program of 390600 sends every call to the admin queue.
  Open(nullptr, "390600");
  ASSERT_EQ(Ask({1}), 0);
  for (const Seen &s : server_.seen()) EXPECT_EQ(s.program, kAdminProgram);
  QXTermination(&control_, &status_);
  FreeQXStatusList(&status_, 0);
  unsetenv("QXRPC");
  unsetenv("QXTCPPORT");

  // Any other private program takes the fast and list queues.
  server_.rpc().ServeProgram(390650);
  size_t before = server_.seen().size();
  Open(nullptr, "390650");
  ASSERT_EQ(Ask({1}), 0);
  std::vector<Seen> seen = server_.seen();
  ASSERT_GT(seen.size(), before);
  for (size_t i = before; i < seen.size(); ++i) EXPECT_EQ(seen[i].program, 390650u);
  QXTermination(&control_, &status_);
  FreeQXStatusList(&status_, 0);
  unsetenv("QXRPC");
  unsetenv("QXTCPPORT");

  // The port and program of one server.
  ASSERT_LT(QXInitialization(&control_, &status_), 2);
  EXPECT_EQ(QXSetServerPort(&control_, "127.0.0.1", server_.port(), 390600, &status_), 0);
  before = server_.seen().size();
  ASSERT_EQ(Ask({1}), 0);
  seen = server_.seen();
  ASSERT_GT(seen.size(), before);
  for (size_t i = before; i < seen.size(); ++i) EXPECT_EQ(seen[i].program, kAdminProgram);

  // Refused programs and ports name the refused number.
  EXPECT_EQ(QXSetServerPort(&control_, "127.0.0.1", 1, 390670, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 8201, "390670"));
  EXPECT_EQ(QXSetServerPort(&control_, "127.0.0.1", 70000, 0, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 8202, "70000"));
}

// A client that cannot be made gives 90 with the server and the cause, on
// every way a port is chosen: the explicit ports used to leave the runtime's
// creation error unset ("RPC: Success").
TEST_F(BinderTest, ClientThatCannotBeMadeGives90WithItsCause) {
  const int closedPort = qxtest::ClosedLoopbackPort();
  ASSERT_NE(closedPort, 0);

  enum class Port { Variable, SetServerPort, Portmapper };
  struct Case {
    const char *server;
    Port port;
    const char *text;
  };
  const Case cases[] = {
      {"no-such-host.invalid", Port::Variable, "no-such-host.invalid : RPC: Unknown host"},
      {"no-such-host.invalid", Port::SetServerPort, "no-such-host.invalid : RPC: Unknown host"},
      {"no-such-host.invalid", Port::Portmapper, "no-such-host.invalid : RPC: Unknown host"},
      {"127.0.0.1", Port::Variable, "127.0.0.1 : RPC: Remote system error - Connection refused"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    if (c.port == Port::Variable) {
      setenv("QXTCPPORT", std::to_string(closedPort).c_str(), 1);
    } else {
      unsetenv("QXTCPPORT");
    }
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
    std::strcpy(control_.server, c.server);
    if (c.port == Port::SetServerPort) {
      ASSERT_EQ(QXSetServerPort(&control_, c.server, closedPort, 0, &status_), 0);
    }
    EXPECT_EQ(Ask({1}), 2);
    ASSERT_GE(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageNum, 90);
    ASSERT_NE(status_.statusList[0].appendedText, nullptr);
    const std::string appended = status_.statusList[0].appendedText;
    EXPECT_EQ(appended.substr(appended.size() - std::min(appended.size(), std::strlen(c.text))),
              c.text)
        << appended;
    QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
  }
  unsetenv("QXTCPPORT");
}

// A QXTCPPORT that is no port refuses the session as QXSetServerPort refuses
// the port: cut to 16 bits it reached another port (65536 + p reached p).
TEST_F(BinderTest, PortSettingOutOfRangeRefusesTheSession) {
  const std::string wrapped = std::to_string(65536 + server_.port());
  for (const std::string &value : {wrapped, std::string("99999"), std::string("-5")}) {
    SCOPED_TRACE(value);
    setenv("QXTCPPORT", value.c_str(), 1);
    EXPECT_EQ(QXInitialization(&control_, &status_), 2);
    EXPECT_TRUE(HasEntry(status_, 8202, value.c_str()));
    EXPECT_EQ(control_.sessionId, 0u);
    EXPECT_GE(Ask({1}), 2);  // no session: nothing reaches a server
    FreeQXStatusList(&status_, 0);
  }
  unsetenv("QXTCPPORT");
  EXPECT_TRUE(server_.seen().empty());
}

TEST_F(BinderTest, TimeOutGivesTheCallersNumberWithTheServerName) {
  Open("1:1:1");
  ASSERT_EQ(Ask({1}), 0);
  server_.rpc().Script(36, {Reply::Silence()});
  EXPECT_EQ(Ask({1}), 2);
  EXPECT_TRUE(HasEntry(status_, 93, "127.0.0.1"));
  // The next call makes a new client and succeeds.
  EXPECT_EQ(Ask({1}), 0);
}

TEST_F(BinderTest, BrokenConnectionIsRetriedOnceThen91) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  size_t calls = server_.rpc().Calls().size();
  server_.rpc().Script(36, {Reply::CloseConnection()});
  EXPECT_EQ(Ask({1}), 0);  // the retry gets through
  EXPECT_EQ(server_.rpc().Calls().size(), calls + 2);

  calls = server_.rpc().Calls().size();
  server_.rpc().Script(36, {Reply::CloseConnection(), Reply::CloseConnection()});
  EXPECT_EQ(Ask({1}), 2);
  EXPECT_TRUE(HasEntry(status_, 91));
  EXPECT_EQ(server_.rpc().Calls().size(), calls + 2);
}

TEST_F(BinderTest, GarbledReplyIsAFailureAfterTheRetryNeverAnEmptySuccess) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  // An accepted reply whose results stop inside the control record.
  server_.rpc().Script(36, {Reply::Success({0, 0, 0, 1, 0, 0}), Reply::Success({0, 0, 0, 1, 0, 0})});
  QXServerInfoList values{};
  QXServerInfoRequestList request{1, nullptr};
  uint32_t option = 1;
  request.items = &option;
  EXPECT_EQ(QXGetServerInfo(&control_, &request, &values, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 91));
  EXPECT_EQ(values.count, 0u);
  EXPECT_EQ(values.items, nullptr);
}

TEST_F(BinderTest, StepsDownToTheOnlyVersionServedAndStaysThere) {
  server_.rpc().SetVersions(9, 9);
  Open();
  ASSERT_EQ(Ask({1}), 0);
  std::vector<RpcCall> calls = server_.rpc().Calls();
  ASSERT_GE(calls.size(), 6u);
  // Three refusals, then everything at 9.
  EXPECT_EQ(calls[0].version, 12u);
  EXPECT_EQ(calls[1].version, 11u);
  EXPECT_EQ(calls[2].version, 10u);
  for (size_t i = 3; i < calls.size(); ++i) EXPECT_EQ(calls[i].version, 9u);
  EXPECT_EQ(server_.seen().back().user, "Demo");
  // The older control record carries the password scrambled under the key
  // of its operation time.
  EXPECT_EQ(server_.seen().back().password, "secret");

  server_.rpc().ClearCalls();
  ASSERT_EQ(Ask({2}), 0);
  calls = server_.rpc().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].version, 9u);
}

TEST_F(BinderTest, EveryVersionRefusedGives90AndTheNextCallStartsAt12) {
  server_.rpc().SetVersions(13, 14);
  Open();
  EXPECT_EQ(Ask({1}), 2);
  EXPECT_TRUE(HasEntry(status_, 90, "127.0.0.1"));
  std::vector<RpcCall> calls = server_.rpc().Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().version, 7u);

  server_.rpc().ClearCalls();
  EXPECT_EQ(Ask({1}), 2);
  calls = server_.rpc().Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().version, 12u);
}

TEST_F(BinderTest, TextsTravelInTheServersCharacterSet) {
  server_.serverLocale = "en_US.windows-1252";
  Open();
  std::strcpy(control_.user, "M\xc3\xbcller");
  ASSERT_EQ(Ask({1}), 0);
  EXPECT_EQ(server_.seen().back().user, "M\xfcller");  // 4d fc 6c 6c 65 72

  char name[64] = "";
  EXPECT_EQ(QXGetClientCharSet(&control_, name, &status_), 0);
  EXPECT_STREQ(name, "UTF-8");
}

TEST_F(BinderTest, ServerLocaleIso88592IsReadAsWindows1250) {
  server_.serverLocale = "pl_PL.iso-8859-2";
  Open();
  char name[64] = "";
  ASSERT_EQ(QXGetServerCharSet(&control_, name, &status_), 0);
  EXPECT_NE(std::strstr(name, "1250"), nullptr) << name;
}

TEST_F(BinderTest, RequestAboveTheServersLimitNeverLeaves) {
  server_.requestLimit = 400;
  Open();
  ASSERT_EQ(Ask({1}), 0);
  size_t calls = server_.rpc().Calls().size();
  std::vector<uint32_t> many(200, 1);
  EXPECT_EQ(Ask(many), 2);
  EXPECT_TRUE(HasEntry(status_, 9008));
  EXPECT_EQ(server_.rpc().Calls().size(), calls);
}

TEST_F(BinderTest, TerminationSignsOffEachConnectionAndFreesThemAll) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  std::strcpy(control_.password, "other");
  server_.nextCacheId = 88;
  ASSERT_EQ(Ask({1}), 0);
  EXPECT_EQ(QXTermination(&control_, &status_), 0);
  EXPECT_EQ(control_.sessionId, 0u);
  std::vector<int32_t> signOffs;
  for (const Seen &s : server_.seen())
    if (s.procedure == 47) {
      EXPECT_EQ(s.user, "Demo");
      signOffs.push_back(s.signOffCacheId);
    }
  std::sort(signOffs.begin(), signOffs.end());
  EXPECT_EQ(signOffs, (std::vector<int32_t>{77, 88}));
  // The caller's record keeps its own identity.
  EXPECT_STREQ(control_.password, "other");
}

// The sign-off runs on a record of its own, yet carries what every call of
// the session carries: a UTF-8 client's non-ASCII user name reaches a
// windows-1252 server in that server's bytes, in the control record and in
// the argument alike.
TEST_F(BinderTest, SignOffCarriesTheSessionsCharacterSetLocaleTimeZoneAndProperties) {
  server_.serverLocale = "en_US.windows-1252";
  std::strcpy(control_.user, "D\xc3\xa9mo");
  std::strcpy(control_.locale, "fr_FR");
  std::strcpy(control_.timeZone, "Europe/Paris");
  Open();
  ASSERT_EQ(Ask({1}), 0);
  ASSERT_EQ(QXTermination(&control_, &status_), 0);
  std::vector<Seen> seen = server_.seen();
  ASSERT_GE(seen.size(), 2u);
  const Seen &call = seen[seen.size() - 2];
  const Seen &signOff = seen.back();
  ASSERT_EQ(call.procedure, 36u);
  ASSERT_EQ(signOff.procedure, 47u);
  EXPECT_EQ(call.controlUser, "D\xe9mo");
  EXPECT_EQ(signOff.controlUser, call.controlUser);
  EXPECT_EQ(signOff.user, "D\xe9mo");
  EXPECT_EQ(call.charset, "UTF-8");
  EXPECT_EQ(signOff.charset, call.charset);
  EXPECT_EQ(call.locale, "fr_FR");
  EXPECT_EQ(signOff.locale, call.locale);
  EXPECT_EQ(call.timeZone, "Europe/Paris");
  EXPECT_EQ(signOff.timeZone, call.timeZone);
  ASSERT_EQ(call.properties.count(2), 1u);
  EXPECT_EQ(signOff.properties, call.properties);
}

TEST_F(BinderTest, ClosingTheNetworkDropsTheClientsButKeepsTheSession) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  ASSERT_EQ(server_.rpc().ConnectionCount(), 1u);
  size_t before = server_.seen().size();
  EXPECT_EQ(QXCloseNetworkConnections(&control_, &status_), 0);
  EXPECT_NE(control_.sessionId, 0u);
  // Nothing is signed off: the connection's identity and cache id stay.
  EXPECT_EQ(server_.seen().size(), before);

  // The next call reconnects over a new TCP connection, without a new first
  // contact or key hand-shake.
  ASSERT_EQ(Ask({1}), 0);
  EXPECT_EQ(server_.rpc().ConnectionCount(), 2u);
  std::vector<Seen> seen = server_.seen();
  ASSERT_EQ(seen.size(), before + 1);
  EXPECT_EQ(seen.back().procedure, 36u);
  EXPECT_EQ(seen.back().options, std::vector<uint32_t>{1});
  EXPECT_EQ(seen.back().cacheId, 77);

  // A server never reached has no clients to drop.
  std::strcpy(control_.server, "127.0.0.2");
  EXPECT_EQ(QXCloseNetworkConnections(&control_, &status_), 0);
  std::strcpy(control_.server, "127.0.0.1");

  // Termination still signs off the connection.
  EXPECT_EQ(QXTermination(&control_, &status_), 0);
  seen = server_.seen();
  EXPECT_EQ(seen.back().procedure, 47u);
  EXPECT_EQ(seen.back().signOffCacheId, 77);

  EXPECT_EQ(QXCloseNetworkConnections(&control_, nullptr), 4);
  EXPECT_EQ(QXCloseNetworkConnections(&control_, &status_), 3);
  EXPECT_TRUE(HasEntry(status_, 161));
  EXPECT_EQ(QXCloseNetworkConnections(nullptr, &status_), 3);
}

TEST_F(BinderTest, ClosingTheNetworkDuringACallLetsItFinishButStopsItsRetry) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  server_.infoDelayMs = 500;
  size_t calls = server_.rpc().Calls().size();
  int32_t result = -1;
  // One server-information call on a thread of its own.
  auto askAside = [&] {
    return std::thread([&] {
      QXControlStruct control = control_;
      QXStatusList status{};
      uint32_t option = 1;
      QXServerInfoRequestList request{1, &option};
      QXServerInfoList values{};
      result = QXGetServerInfo(&control, &request, &values, &status);
      FreeQXServerInfoList(&values, 0);
      FreeQXStatusList(&status, 0);
    });
  };
  std::thread call = askAside();
  EXPECT_TRUE(server_.rpc().WaitForCalls(calls + 1, std::chrono::milliseconds(5000)));
  // The client is dropped only after the call in flight has its answer.
  EXPECT_EQ(QXCloseNetworkConnections(&control_, &status_), 0);
  call.join();
  EXPECT_EQ(result, 0);
  server_.infoDelayMs = 0;
  EXPECT_EQ(Ask({1}), 0);
  EXPECT_EQ(server_.rpc().ConnectionCount(), 2u);

  // A call in flight that then fails is not retried once the caller has
  // closed the network.
  calls = server_.rpc().Calls().size();
  // The close comes well within the delay, even on a busy machine.
  server_.rpc().Script(36, {Reply::CloseConnection().After(std::chrono::milliseconds(2000))});
  std::thread failing = askAside();
  EXPECT_TRUE(server_.rpc().WaitForCalls(calls + 1, std::chrono::milliseconds(5000)));
  EXPECT_EQ(QXCloseNetworkConnections(&control_, &status_), 0);
  failing.join();
  EXPECT_EQ(result, 2);
  EXPECT_EQ(server_.rpc().Calls().size(), calls + 1);
}

TEST_F(BinderTest, FailedSignOffStillClosesEverything) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  server_.rpc().Script(47, {Reply::Refuse(qxtest::AcceptStat::SystemErr),
                            Reply::Refuse(qxtest::AcceptStat::SystemErr)});
  EXPECT_EQ(QXTermination(&control_, &status_), 2);
  EXPECT_EQ(control_.sessionId, 0u);
}

TEST_F(BinderTest, BadRequestsNeverReachTheServer) {
  Open();
  uint32_t ten = 10;
  QXServerInfoRequestList empty{0, nullptr}, noArray{2, nullptr}, optionTen{1, &ten};
  QXServerInfoList values{};
  struct Case {
    QXControlStruct *control;
    const QXServerInfoRequestList *request;
    QXServerInfoList *values;
    int32_t result;
    int32_t number;
  } cases[] = {
      {nullptr, &optionTen, &values, 3, 161},  {&control_, nullptr, &values, 2, 122},
      {&control_, &optionTen, nullptr, 2, 155}, {&control_, &empty, &values, 2, 122},
      {&control_, &noArray, &values, 2, 165},   {&control_, &optionTen, &values, 2, 218},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(QXGetServerInfo(c.control, c.request, c.values, &status_), c.result);
    EXPECT_TRUE(HasEntry(status_, c.number));
  }
  EXPECT_EQ(QXGetServerInfo(&control_, &optionTen, &values, nullptr), 4);
  std::memset(control_.user, 0, sizeof control_.user);
  uint32_t one = 1;
  QXServerInfoRequestList request{1, &one};
  EXPECT_EQ(QXGetServerInfo(&control_, &request, &values, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 149));
  EXPECT_TRUE(server_.seen().empty());
}

TEST_F(BinderTest, TwoThreadsOfOneSessionTakeTurns) {
  Open();
  std::atomic<int> failures{0};
  auto run = [&] {
    QXControlStruct control = control_;
    QXStatusList status{};
    uint32_t option = 1;
    QXServerInfoRequestList request{1, &option};
    for (int i = 0; i < 25; ++i) {
      QXServerInfoList values{};
      if (QXGetServerInfo(&control, &request, &values, &status) != 0 || values.count != 1 ||
          values.items[0].value.value.integerValue != 10)
        ++failures;
      FreeQXServerInfoList(&values, 0);
    }
    FreeQXStatusList(&status, 0);
  };
  std::thread first(run), second(run);
  first.join();
  second.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(BinderTest, ServerListComesFromTheSettings) {
  Open();
  QXServerNameList list{};
  EXPECT_EQ(QXGetListServer(&control_, &list, &status_), 0);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(QXGetListServer(&control_, nullptr, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 155));

  std::string longName(70, 'x');
  std::string value = std::string("alpha") + '\0' + "beta" + '\0' + longName + '\0' + '\0';
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Mirovex\\QXServer", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  ASSERT_EQ(RegSetValueExA(key, "ServerList", 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE *>(value.data()),
                           static_cast<DWORD>(value.size())),
            0);
  RegCloseKey(key);
  ASSERT_EQ(QXGetListServer(&control_, &list, &status_), 0);
  ASSERT_EQ(list.count, 3u);
  EXPECT_STREQ(list.items[0], "alpha");
  EXPECT_STREQ(list.items[1], "beta");
  EXPECT_EQ(std::string(list.items[2]), longName.substr(0, 64));
  std::free(list.items);
}

// The identity's host digits worked out from the host's official name: one
// digit per byte, the last twelve, padded with '0'.
std::string HostDigits(const std::string &host) {
  std::string digits;
  for (char c : host) digits += static_cast<char>('0' + static_cast<signed char>(c) % 10);
  if (digits.size() > 12) digits = digits.substr(digits.size() - 12);
  digits.resize(12, '0');
  return digits;
}

std::string OfficialHostName() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  hostent *entry = gethostbyname(name);
  return entry != nullptr && entry->h_name != nullptr ? entry->h_name : "";
}

std::string StoredIdentityText() {
  char stored[QX_REG_SERVER_STRING_SIZE] = "";
  if (regreadserverstring(nullptr, "apiSourceID", stored) == 0) return "";
  char *plain = nullptr;
  std::string text;
  if (qx::crypto::DecryptTextWithKey(0, stored, qx::crypto::GetKeySet()->identityKeyText,
                                     &plain) == 0 && plain != nullptr)
    text = plain;
  std::free(plain);
  return text;
}

void StoreIdentityValue(const std::string &value) {
  ASSERT_NE(regcreateserverkey(nullptr), 0);
  ASSERT_NE(regwriteserverstring(nullptr, "apiSourceID", value.c_str()), 0);
}

// Checks the 30-character form: "AP", the host digits, then three packed
// values whose last letters of the 6-letter groups carry two bits only.
void ExpectIdentityForm(const std::string &id, const std::string &host) {
  static const std::string letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789#_";
  ASSERT_EQ(id.size(), 30u) << id;
  EXPECT_EQ(id.substr(0, 2), "AP");
  EXPECT_EQ(id.substr(2, 12), HostDigits(host));
  for (size_t i = 14; i < 30; ++i) EXPECT_NE(letters.find(id[i]), std::string::npos) << id;
  EXPECT_NE(std::string("AQgw").find(id[19]), std::string::npos) << id;
  EXPECT_NE(std::string("AQgw").find(id[25]), std::string::npos) << id;
}

TEST_F(BinderTest, IdentityIsMadeKeptEncipheredAndSentToServersThatTakeIt) {
  const std::string host = OfficialHostName();
  ASSERT_FALSE(host.empty());
  Open();
  ASSERT_EQ(Ask({1}), 0);
  std::vector<Seen> seen = server_.seen();
  ASSERT_EQ(seen.size(), 3u);
  // The policy and profile requests of first contact carry no properties.
  EXPECT_TRUE(seen[0].properties.empty());
  EXPECT_TRUE(seen[1].properties.empty());
  ASSERT_EQ(seen[2].properties.count(2), 1u);
  const std::string id = seen[2].properties[2];
  ExpectIdentityForm(id, host);

  char stored[QX_REG_SERVER_STRING_SIZE] = "";
  ASSERT_NE(regreadserverstring(nullptr, "apiSourceID", stored), 0);
  EXPECT_EQ(std::string(stored).find(id), std::string::npos);
  // The clear record ("1,<host>,<identity>") is not in the file; the host
  // name alone may be too short to look for in the enciphered text.
  EXPECT_EQ(std::string(stored).find("1," + host + ","), std::string::npos);
  EXPECT_EQ(StoredIdentityText(), "1," + host + "," + id);
  // The authentication block names this host by its address.
  hostent *entry = gethostbyname(host.c_str());
  ASSERT_NE(entry, nullptr);
  char address[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, entry->h_addr_list[0], address, sizeof address);
  EXPECT_EQ(seen[2].authBlock, std::string("0::") + address + '\0');

  // A later session reads the stored identity back.
  ASSERT_EQ(QXTermination(&control_, &status_), 0);
  control_.sessionId = 0;
  Open();
  ASSERT_EQ(Ask({1}), 0);
  EXPECT_EQ(server_.seen().back().properties[2], id);
}

TEST_F(BinderTest, StoredIdentityOfAnotherHostOrUnreadableIsReplaced) {
  const std::string host = OfficialHostName();
  ASSERT_FALSE(host.empty());
  const std::string oldId = "APOLDOLDOLDOLDOLDOLDOLDOLDOLDX";
  char *elsewhere = nullptr;
  ASSERT_EQ(qx::crypto::EncryptTextWithKey(0, ("1,elsewhere.invalid," + oldId).c_str(),
                                           qx::crypto::GetKeySet()->identityKeyText, &elsewhere),
            0);
  const std::string values[] = {elsewhere, "not an enciphered value"};
  std::free(elsewhere);
  std::vector<std::string> made;
  for (const std::string &value : values) {
    SCOPED_TRACE(value);
    StoreIdentityValue(value);
    if (control_.sessionId != 0) {
      ASSERT_EQ(QXTermination(&control_, &status_), 0);
      control_.sessionId = 0;
    }
    Open();
    ASSERT_EQ(Ask({1}), 0);
    const std::string id = server_.seen().back().properties[2];
    ExpectIdentityForm(id, host);
    EXPECT_NE(id, oldId);
    EXPECT_EQ(StoredIdentityText(), "1," + host + "," + id);
    made.push_back(id);
  }
  // Identities made one after the other differ in their counter.
  EXPECT_NE(made[0].substr(26), made[1].substr(26));
}

}  // namespace
