// A session against the loopback server over TCP on 127.0.0.1: first
// contact, connection reuse, queue and program choice, time-outs, the retry
// after a broken connection, the protocol step-down, character sets and the
// sign-off at termination.
#include <gtest/gtest.h>
#include <rpc/rpc.h>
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
#include "qxtest/rpc_server.h"
#include "qxwin/qxwin.h"
#include "server_codec.h"
#include "session_workdir.h"
#include "tw_session.h"
#include "tw_wire.h"

namespace {

using qxtest::Reply;
using qxtest::RpcCall;

constexpr uint32_t kFastProgram = 390620;
constexpr uint32_t kAdminProgram = 390600;

using qxtest::Decode;
using qxtest::EmptyTexts;
using qxtest::Encode;

// What the server saw of one server-information or sign-off call.
struct Seen {
  uint32_t procedure = 0;
  uint32_t program = 0;
  uint32_t version = 0;
  uint64_t connection = 0;
  std::vector<uint32_t> options;
  std::string user;
  std::string charset;
  int32_t cacheId = 0;
  int32_t signOffCacheId = 0;
};

Seen SeenOf(const RpcCall &call) {
  Seen seen;
  seen.procedure = call.procedure;
  seen.program = call.program;
  seen.version = call.version;
  seen.connection = call.connection;
  return seen;
}

// The loopback server with server-information procedures that answer from
// a table of option values.
class InfoServer {
 public:
  InfoServer() {
    EXPECT_TRUE(server_.Start());
    for (uint32_t procedure : {36u, 57u, 97u})
      server_.Handle(procedure, [this](const RpcCall &call) { return Info(call); });
    server_.Handle(47, [this](const RpcCall &call) { return SignOff(call); });
  }
  ~InfoServer() { server_.Stop(); }
  qxtest::RpcServer &rpc() { return server_; }
  uint16_t port() const { return server_.port(); }

  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
  }
  std::vector<uint32_t> procedures() {
    std::vector<uint32_t> out;
    for (const Seen &s : seen()) out.push_back(s.procedure);
    return out;
  }

  std::string serverLocale = "en_US.UTF-8";
  std::string version = "12.1.0";
  int32_t requestLimit = 0;
  int32_t encryptionPolicy = 2;
  // Options the server does not know: a request naming one gets ERROR 123.
  std::vector<uint32_t> unknownOptions;
  std::atomic<int32_t> nextCacheId{77};

 private:
  Reply Info(const RpcCall &call) {
    Seen seen = SeenOf(call);
    std::vector<uint32_t> options;
    bool decoded;
    if (call.version >= 12) {
      tw_info_args_v12 args;
      decoded = Decode(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), call.arguments, &args);
      if (decoded) {
        options.assign(args.options.options_val, args.options.options_val + args.options.options_len);
        seen.user = args.control.user != nullptr ? args.control.user : "";
        seen.charset = args.control.charset != nullptr ? args.control.charset : "";
        seen.cacheId = args.control.cache_id;
      }
      xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), reinterpret_cast<char *>(&args));
    } else {
      tw_info_args_v7 args;
      decoded = Decode(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v7), call.arguments, &args);
      if (decoded) {
        options.assign(args.options.options_val, args.options.options_val + args.options.options_len);
        seen.user.assign(args.control.user, strnlen(args.control.user, sizeof args.control.user));
      }
      xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v7), reinterpret_cast<char *>(&args));
    }
    if (!decoded) return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    seen.options = options;
    {
      std::lock_guard<std::mutex> hold(lock_);
      seen_.push_back(seen);
    }

    std::vector<tw_info_item> items;
    std::vector<std::string> texts;
    texts.reserve(options.size());
    tw_status error{2, 123, const_cast<char *>("Unknown option"), const_cast<char *>("")};
    bool unknown = false;
    for (uint32_t option : options) {
      for (uint32_t u : unknownOptions) unknown = unknown || u == option;
      tw_info_item item{};
      item.option = option;
      auto text = [&](const std::string &value) {
        texts.push_back(value);
        item.value.data_type = 4;
        item.value.tw_value_u.text = const_cast<char *>(texts.back().c_str());
      };
      auto integer = [&](int32_t value) {
        item.value.data_type = 2;
        item.value.tw_value_u.integer = value;
      };
      switch (option) {
        case 55: text(serverLocale); break;
        case 4: text(version); break;
        case 139: text(""); break;
        case 246: integer(requestLimit); break;
        case 133: integer(encryptionPolicy); break;
        default: integer(static_cast<int32_t>(option) * 10); break;
      }
      items.push_back(item);
    }
    if (unknown) items.clear();
    tw_status_list status{unknown ? 1u : 0u, unknown ? &error : nullptr};
    tw_info_list list{static_cast<u_int>(items.size()), items.data()};
    if (call.version >= 12) {
      tw_info_result_v12 result{};
      EmptyTexts(&result.control);
      result.control.cache_id = nextCacheId;
      result.control.operation_time = 12345;
      result.items = list;
      result.status = status;
      return Reply::Success(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_info_result_v12), &result));
    }
    tw_info_result_v7 result{};
    result.control.cache_id = nextCacheId;
    result.control.operation_time = 12345;
    result.items = list;
    result.status = status;
    return Reply::Success(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_info_result_v7), &result));
  }

  Reply SignOff(const RpcCall &call) {
    tw_set_impersonated_user_args_v12 args;
    if (!Decode(reinterpret_cast<xdrproc_t>(xdr_tw_set_impersonated_user_args_v12), call.arguments,
                &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    Seen seen = SeenOf(call);
    seen.user.assign(args.user, strnlen(args.user, sizeof args.user));
    seen.cacheId = args.control.cache_id;
    seen.signOffCacheId = args.cache_id;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_set_impersonated_user_args_v12),
             reinterpret_cast<char *>(&args));
    {
      std::lock_guard<std::mutex> hold(lock_);
      seen_.push_back(seen);
    }
    tw_status_result_v12 result{};
    EmptyTexts(&result.control);
    return Reply::Success(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_status_result_v12), &result));
  }

  qxtest::RpcServer server_;
  std::mutex lock_;
  std::vector<Seen> seen_;
};

bool HasEntry(const QXStatusList &status, int32_t number, const char *appended = nullptr) {
  for (uint32_t i = 0; i < status.numItems; ++i)
    if (status.statusList[i].messageNum == number &&
        (appended == nullptr || (status.statusList[i].appendedText != nullptr &&
                                 std::strstr(status.statusList[i].appendedText, appended))))
      return true;
  return false;
}

class BinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workDir_.Enter("qxbinder"));
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.password, "secret");
    std::strcpy(control_.server, "127.0.0.1");
    std::strcpy(control_.charset, "UTF-8");
  }
  void TearDown() override {
    if (control_.sessionId != 0) QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
    ASSERT_TRUE(workDir_.Leave());
  }

  // Opens the session on the server's port.
  void Open(const char *timeouts = nullptr, const char *program = nullptr) {
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
    if (timeouts != nullptr) setenv("QXAPITIMEOUTS", timeouts, 1);
    if (program != nullptr) setenv("QXRPC", program, 1);
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
  }

  // QXGetServerInfo for the given options; the values are freed.
  int32_t Ask(std::vector<uint32_t> options, QXServerInfoList *kept = nullptr) {
    QXServerInfoRequestList request{static_cast<uint32_t>(options.size()), options.data()};
    QXServerInfoList values{};
    int32_t result = QXGetServerInfo(&control_, &request, &values, &status_);
    if (kept != nullptr)
      *kept = values;
    else
      FreeQXServerInfoList(&values, 0);
    return result;
  }

  InfoServer server_;
  QXControlStruct control_;
  QXStatusList status_{};
  qxtest::SessionWorkDir workDir_;
};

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
      {nullptr, &optionTen, &values, 3, 161},  {&control_, nullptr, &values, 2, 155},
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

}  // namespace
