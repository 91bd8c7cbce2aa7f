// The DDE client functions against a server in the same process (through
// the platform's broker): the three transactions, time-outs, refused and
// failed connections and the texts they leave, and the instance's life.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qx/cmn/osdde.h"
#include "qx/cmn/osresource.h"
#include "qxwin/dde.h"
#include "qxwin/message.h"

namespace {

std::string Of(const CGNString &s) { return static_cast<const char *>(s); }

// The server: topic "Main" only; EXECUTE records the command ("bad" is
// refused), POKE stores a value, REQUEST answers it ("empty" gives no
// bytes, "slow" answers after 1.5 s).
DWORD g_server = 0;
std::mutex g_seen_lock;
std::vector<std::string> g_executed;
std::map<std::string, std::string> g_values;

std::string Query(HSZ hsz) {
  char text[256] = "";
  DdeQueryStringA(g_server, hsz, text, sizeof text, CP_WINANSI);
  return text;
}

std::string Bytes(HDDEDATA data) {
  DWORD size = 0;
  const BYTE *bytes = DdeAccessData(data, &size);
  std::string out(reinterpret_cast<const char *>(bytes), size);
  DdeUnaccessData(data);
  return out;
}

std::atomic<int> g_busy{0};  // callbacks still running, on broker threads too

HDDEDATA Server(UINT type, UINT, HCONV, HSZ topic, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  struct Busy {
    Busy() { ++g_busy; }
    ~Busy() { --g_busy; }
  } busy;
  if (type == XTYP_REQUEST && Query(item) == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::lock_guard<std::mutex> hold(g_seen_lock);
  switch (type) {
    case XTYP_CONNECT:
      return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(Query(topic) == "Main"));
    case XTYP_EXECUTE: {
      std::string command = Bytes(data);
      g_executed.push_back(command);
      return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(command.rfind("bad", 0) == 0 ? DDE_FNOTPROCESSED : DDE_FACK));
    }
    case XTYP_POKE:
      g_values[Query(item)] = Bytes(data);
      return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
    case XTYP_REQUEST: {
      std::string name = Query(item);
      std::string value = name == "empty" ? std::string() : g_values[name];
      const BYTE *bytes = reinterpret_cast<const BYTE *>(value.c_str());
      return DdeCreateDataHandle(g_server, bytes, name == "empty" ? 0 : static_cast<DWORD>(value.size() + 1), 0,
                                 item, CF_TEXT, 0);
    }
  }
  return nullptr;
}

HDDEDATA Ignore(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

class Dde : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The kit's English texts, beside the library.
    HMODULE self = QXModuleFromAddress(reinterpret_cast<const void *>(&OSDDESend));
    CGNString path;
    texts_ = OSAttachLocaleResDLL(static_cast<long>(reinterpret_cast<intptr_t>(self)), "qxcmnres.dll", path, 0x0409);
    ASSERT_NE(texts_, 0);
    ASSERT_EQ(DdeInitializeA(&g_server, Server, 0, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ name = DdeCreateStringHandleA(g_server, "QXTEST", CP_WINANSI);
    DdeNameService(g_server, name, nullptr, DNS_REGISTER);
    DdeFreeStringHandle(g_server, name);
  }
  static void TearDownTestSuite() {
    for (int i = 0; i < 500 && g_busy.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    DdeUninitialize(g_server);
    OSDetachLocaleResDLL(texts_);
  }
  void TearDown() override { EXPECT_EQ(OSDDEUnInit(), 1); }

  static std::string Text(long id) {
    CGNString t;
    OSLoadString(t, id);
    return Of(t);
  }
  static unsigned char Send(const char *service, const char *topic, const char *item, unsigned long kind,
                            const char *data, CGNString &result, unsigned long transactionSeconds = 5,
                            const char *commandLine = "", unsigned long connectSeconds = 0) {
    return OSDDESend(CGNString(service), CGNString(topic), CGNString(item), kind, CGNString(commandLine),
                     CGNString(data), connectSeconds, transactionSeconds, result);
  }
  static long texts_;
};
long Dde::texts_ = 0;

TEST_F(Dde, TransactionsReachTheServer) {
  CGNString result("stale");
  EXPECT_EQ(Send("QXTEST", "Main", "", 1, "[open]", result), 0);  // no instance yet
  EXPECT_EQ(Of(result), "");

  CGNString none;
  long instance = -1;
  EXPECT_EQ(OSDDEInit(0, nullptr, none, &instance), 1);
  EXPECT_NE(instance, 0);
  EXPECT_EQ(OSDDESupported(), 1);

  EXPECT_EQ(Send("QXTEST", "Main", "ignored", 1, "[open]", result), 1);
  EXPECT_EQ(Of(result), "");
  EXPECT_EQ(Send("qxtest", "Main", "", 2, "x", result), 1);  // service names match without case
  EXPECT_EQ(Send("QXTEST", "Main", "name", 2, "Ann", result), 1);
  EXPECT_EQ(Send("QXTEST", "Main", "name", 3, "", result), 1);
  EXPECT_EQ(Of(result), "Ann");
  EXPECT_EQ(Send("QXTEST", "Main", "empty", 3, "", result), 1);
  EXPECT_EQ(Of(result), "");
  {
    std::lock_guard<std::mutex> hold(g_seen_lock);
    EXPECT_EQ(g_executed, (std::vector<std::string>{std::string("[open]\0", 7)}));  // with its NUL
  }

  for (unsigned long kind : {0ul, 4ul}) {
    EXPECT_EQ(Send("QXTEST", "Main", "", kind, "", result), 0);
    EXPECT_EQ(Of(result), Text(25221));
  }
  // A refused command and a time-out: the call fails with text 25224.
  EXPECT_EQ(Send("QXTEST", "Main", "", 1, "bad", result), 0);
  EXPECT_EQ(Of(result), "The DDE transaction failed (error 16393): EXECUTE to service QXTEST, topic Main, "
                        "item (empty), data bad");
  EXPECT_EQ(Send("QXTEST", "Main", "slow", 3, "", result, 1), 0);
  EXPECT_EQ(Of(result), "The DDE transaction failed (error 16386): REQUEST to service QXTEST, topic Main, "
                        "item slow, data (empty)");
}

TEST_F(Dde, FailedConnections) {
  CGNString none, result;
  long instance = 0;
  ASSERT_EQ(OSDDEInit(0, nullptr, none, &instance), 1);
  auto expect = [](const char *service, const char *topic, const char *line) {
    return std::string("No DDE conversation could be opened (error 16394): service ") + service + ", topic " + topic +
           ", item (empty), data (empty), command line " + line;
  };
  EXPECT_EQ(Send("NOPE", "Main", "", 1, "", result), 0);
  EXPECT_EQ(Of(result), expect("NOPE", "Main", ""));
  EXPECT_EQ(Send("QXTEST", "Other", "", 3, "", result), 0);  // the server refuses the topic
  EXPECT_EQ(Of(result), expect("QXTEST", "Other", ""));

  auto timed = [&](const char *line, unsigned long seconds) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send("NOPE", "Main", "", 1, "", result, 5, line, seconds), 0);
    EXPECT_EQ(Of(result), expect("NOPE", "Main", line));
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  EXPECT_LT(timed("qx-no-such-program", 5), 1000);  // no start, no retries
  // Started, but it serves nothing: retries until two whole seconds have
  // turned, that is between one and two seconds.
  long waited = timed("true", 2);
  EXPECT_GE(waited, 900);
  EXPECT_LT(waited, 4000);
}

TEST_F(Dde, TheInstanceAndItsServiceName) {
  EXPECT_EQ(OSDDEUnInit(), 1);
  EXPECT_EQ(OSDDEUnInit(), 1);
  CGNString self("QXSELF"), result;
  long first = 0, second = 0;
  ASSERT_EQ(OSDDEInit(0, reinterpret_cast<void *>(&Server), self, &first), 1);
  // The client answers for its own name now.
  EXPECT_EQ(Send("QXSELF", "Main", "name", 2, "Bo", result), 1);
  EXPECT_EQ(OSDDEUnInit(), 1);
  CGNString none;
  ASSERT_EQ(OSDDEInit(0, reinterpret_cast<void *>(&Ignore), none, &second), 1);
  EXPECT_NE(second, first);  // a fresh instance
  EXPECT_EQ(Send("QXSELF", "Main", "name", 3, "", result), 0);  // the name went with the old one
}

}  // namespace
