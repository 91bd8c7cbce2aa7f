// Clients of the runtime against the loopback test server over real TCP:
// calls, refusals, time-outs, closed connections and creation errors.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "loopback_port.h"
#include "qxrpc/qxrpc.h"
#include "qxtest/rpc_server.h"

namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;
using std::chrono::seconds;
using qxtest::AcceptStat;
using qxtest::AuthStat;
using qxtest::Reply;

constexpr uint32_t kProgram = 390600;
constexpr uint32_t kVersion = 12;

struct UintList {
  uint32_t count;
  uint32_t *items;
};

bool_t XdrUintList(XDR *x, UintList *list) {
  return qxrpc_xdr_array(x, reinterpret_cast<char **>(&list->items), &list->count,
                         QXRPC_NO_MAXIMUM, sizeof(uint32_t),
                         reinterpret_cast<xdrproc_t>(qxrpc_xdr_u_int));
}

bool_t XdrVoid(XDR *, void *) { return TRUE; }

// Arguments whose encoder writes `words` numbers and then fails.
struct FailingArgs {
  uint32_t words;
};

bool_t XdrFailingArgs(XDR *x, FailingArgs *args) {
  for (uint32_t i = 0; i < args->words; ++i)
    if (!qxrpc_xdr_u_int(x, &i)) return FALSE;
  return FALSE;
}

const xdrproc_t kUintList = reinterpret_cast<xdrproc_t>(XdrUintList);
const xdrproc_t kVoid = reinterpret_cast<xdrproc_t>(XdrVoid);
const timeval kFiveSeconds = {5, 0};

class RpcClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    instance_ = CreateRpcInstance(nullptr, 64, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(instance_, nullptr);
    SelectRpcInstance(instance_);
  }
  void TearDown() override {
    for (CLIENT *client : clients_) CLNT_DESTROY(client);
    server_.Stop();
    DestroyRpcInstance(instance_);
  }

  // A client on 127.0.0.1:port through the explicit-address path. The
  // address buffer is freed before the client is used: the client keeps its
  // own copy.
  CLIENT *Connect(uint16_t port, uint32_t program = kProgram, uint32_t version = kVersion) {
    struct netconfig *tcp = qxrpc_getnetconfigent(instance_, "tcp");
    EXPECT_NE(tcp, nullptr);
    auto *bind = static_cast<struct t_bind *>(
        qxrpc_t_alloc(instance_, -1, QXRPC_T_BIND, QXRPC_T_ADDR));
    EXPECT_NE(bind, nullptr);
    EXPECT_GE(bind->addr.maxlen, sizeof(sockaddr_in));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::memcpy(bind->addr.buf, &address, sizeof address);
    bind->addr.len = sizeof address;
    CLIENT *client =
        qxrpc_clnt_tli_create(instance_, -1, tcp, &bind->addr, program, version, 0, 0);
    std::memset(bind->addr.buf, 0, bind->addr.maxlen);
    EXPECT_EQ(qxrpc_t_free(instance_, bind, QXRPC_T_BIND), 0);
    qxrpc_freenetconfigent(instance_, tcp);
    if (client != nullptr) clients_.push_back(client);
    return client;
  }
  CLIENT *Connect() { return Connect(server_.port()); }

  static enum clnt_stat CallNull(CLIENT *client, timeval timeout = {5, 0}) {
    return CLNT_CALL(client, 0, kVoid, nullptr, kVoid, nullptr, timeout);
  }

  // Calls on a connection whose peer is gone: each fails to send or to
  // receive, and each write on the dead socket may raise SIGPIPE.
  static void ExpectCallsFail(CLIENT *client, int count) {
    for (int i = 0; i < count; ++i) {
      enum clnt_stat status = CallNull(client);
      EXPECT_TRUE(status == RPC_CANTSEND || status == RPC_CANTRECV) << status;
    }
  }

  // Whether SIGPIPE is in the thread's mask, and whether one is pending.
  static void ExpectSigpipe(bool blocked, bool pending) {
    sigset_t mask, waiting;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), blocked ? 1 : 0);
    sigpending(&waiting);
    EXPECT_EQ(sigismember(&waiting, SIGPIPE), pending ? 1 : 0);
  }

  // The client's error text without the two leading characters that the
  // empty prefix leaves (": ").
  std::string ErrorText(CLIENT *client) {
    const char *text = qxrpc_clnt_sperror(instance_, client, "");
    EXPECT_EQ(std::string(text).substr(0, 7), ": RPC: ");
    return std::string(text + 2);
  }

  qxtest::RpcServer server_;
  QXRpcInstance *instance_ = nullptr;
  std::vector<CLIENT *> clients_;
};

TEST_F(RpcClientTest, CallsByExplicitAddress) {
  // Procedure 36 answers with the list it received, each value doubled.
  server_.Handle(36, [](const qxtest::RpcCall &call) {
    Bytes results;
    uint32_t count = qxtest::GetUint32(call.arguments, 0);
    qxtest::PutUint32(results, count);
    for (uint32_t i = 0; i < count; ++i)
      qxtest::PutUint32(results, 2 * qxtest::GetUint32(call.arguments, 4 + 4 * i));
    return Reply::Success(results).InFragments(6);
  });
  CLIENT *client = Connect();
  ASSERT_NE(client, nullptr) << qxrpc_clnt_spcreateerror(instance_, "");

  EXPECT_EQ(CallNull(client), RPC_SUCCESS);

  uint32_t values[] = {1, 2, 0x80000000u};
  UintList arguments{3, values};
  UintList results{0, nullptr};
  ASSERT_EQ(CLNT_CALL(client, 36, kUintList, &arguments, kUintList, &results, kFiveSeconds),
            RPC_SUCCESS);
  ASSERT_EQ(results.count, 3u);
  EXPECT_EQ(results.items[0], 2u);
  EXPECT_EQ(results.items[1], 4u);
  EXPECT_EQ(results.items[2], 0u);
  EXPECT_TRUE(CLNT_FREERES(client, kUintList, &results));
  EXPECT_EQ(results.items, nullptr);

  std::vector<qxtest::RpcCall> calls = server_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].program, kProgram);
  EXPECT_EQ(calls[0].version, kVersion);
  EXPECT_EQ(calls[0].procedure, 0u);
  EXPECT_TRUE(calls[0].arguments.empty());
  EXPECT_EQ(calls[1].procedure, 36u);
  EXPECT_EQ(calls[1].arguments,
            (Bytes{0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0x80, 0, 0, 0}));
  EXPECT_EQ(calls[0].connection, calls[1].connection);

  // The connection does not leak into child processes.
  int fd = -1;
  ASSERT_TRUE(CLNT_CONTROL(client, CLGET_FD, reinterpret_cast<char *>(&fd)));
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

// Arguments larger than the call's own space move to a block the thread
// keeps for its next large call: a run of sizes up and down sends each
// call's own bytes, never a rest of the one before.
TEST_F(RpcClientTest, LargeArgumentsOfChangingSizeGoOutExactly) {
  server_.Handle(37, [](const qxtest::RpcCall &) { return Reply::Success({}); });
  CLIENT *client = Connect();
  ASSERT_NE(client, nullptr) << qxrpc_clnt_spcreateerror(instance_, "");
  const uint32_t sizes[] = {3000, 10, 2000, 6000, 1};  // words: 12 KB, local, kept, grown, local
  for (uint32_t words : sizes) {
    std::vector<uint32_t> values(words);
    for (uint32_t i = 0; i < words; ++i) values[i] = words * 7 + i;
    UintList arguments{words, values.data()};
    server_.ClearCalls();
    ASSERT_EQ(CLNT_CALL(client, 37, kUintList, &arguments, kVoid, nullptr, kFiveSeconds), RPC_SUCCESS)
        << words;
    Bytes expected;
    qxtest::PutUint32(expected, words);
    for (uint32_t value : values) qxtest::PutUint32(expected, value);
    std::vector<qxtest::RpcCall> calls = server_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, expected) << words;
  }
}

TEST_F(RpcClientTest, RefusalsGiveTheirCallStatusAndText) {
  struct Case {
    const char *name;
    Reply reply;
    enum clnt_stat status;
    const char *text;
  };
  Bytes garbled = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // accepted, success
                   0, 0, 0, 9, 0, 0, 0, 1};                                      // 9 items, one sent
  const Case cases[] = {
      {"PROC_UNAVAIL", Reply::Refuse(AcceptStat::ProcUnavail), RPC_PROCUNAVAIL,
       "RPC: Procedure unavailable"},
      {"GARBAGE_ARGS", Reply::Refuse(AcceptStat::GarbageArgs), RPC_CANTDECODEARGS,
       "RPC: Server can't decode arguments"},
      {"SYSTEM_ERR", Reply::Refuse(AcceptStat::SystemErr), RPC_SYSTEMERROR,
       "RPC: Remote system error"},
      {"PROG_UNAVAIL", Reply::Refuse(AcceptStat::ProgUnavail), RPC_PROGUNAVAIL,
       "RPC: Program unavailable"},
      {"PROG_MISMATCH", Reply::ProgramMismatch(7, 9), RPC_PROGVERSMISMATCH,
       "RPC: Program/version mismatch; low version = 7, high version = 9"},
      {"RPC_MISMATCH", Reply::RpcMismatch(2, 2), RPC_VERSMISMATCH,
       "RPC: Incompatible versions of RPC; low version = 2, high version = 2"},
      {"AUTH_TOOWEAK", Reply::AuthError(AuthStat::TooWeak), RPC_AUTHERROR,
       "RPC: Authentication error; why = Client credential too weak"},
      {"AUTH_BADCRED", Reply::AuthError(AuthStat::BadCred), RPC_AUTHERROR,
       "RPC: Authentication error; why = Invalid client credential"},
      {"garbled results", Reply::Raw(garbled), RPC_CANTDECODERES,
       "RPC: Can't decode result"},
  };
  CLIENT *client = Connect();
  ASSERT_NE(client, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server_.Script(36, {c.reply});
    uint32_t one = 1;
    UintList arguments{1, &one};
    UintList results{0, nullptr};
    EXPECT_EQ(CLNT_CALL(client, 36, kUintList, &arguments, kUintList, &results, kFiveSeconds),
              c.status);
    CLNT_FREERES(client, kUintList, &results);
    EXPECT_EQ(results.items, nullptr);
    EXPECT_EQ(ErrorText(client), c.text);
  }
  // Refusals do not break the connection.
  EXPECT_EQ(CallNull(client), RPC_SUCCESS);
  EXPECT_EQ(server_.ConnectionCount(), 1u);
}

TEST_F(RpcClientTest, ArgumentsThatFailToEncodeSendNothing) {
  server_.Handle(36, [](const qxtest::RpcCall &call) { return Reply::Success(call.arguments); });
  CLIENT *client = Connect();
  ASSERT_NE(client, nullptr);
  // Nothing encoded, a few words, and more than a record fragment of the
  // connection's buffer (which a stream client would have sent already).
  for (uint32_t words : {0u, 3u, 100000u}) {
    SCOPED_TRACE(words);
    FailingArgs args{words};
    EXPECT_EQ(CLNT_CALL(client, 36, reinterpret_cast<xdrproc_t>(XdrFailingArgs), &args, kVoid,
                        nullptr, kFiveSeconds),
              RPC_CANTENCODEARGS);
    EXPECT_EQ(ErrorText(client), "RPC: Can't encode arguments");
  }
  // The connection carries the next call, and the server saw only that one.
  uint32_t seven = 7;
  UintList arguments{1, &seven};
  UintList results{0, nullptr};
  ASSERT_EQ(CLNT_CALL(client, 36, kUintList, &arguments, kUintList, &results, kFiveSeconds),
            RPC_SUCCESS);
  ASSERT_EQ(results.count, 1u);
  EXPECT_EQ(results.items[0], 7u);
  CLNT_FREERES(client, kUintList, &results);
  EXPECT_EQ(ErrorText(client), "RPC: Success");
  std::vector<qxtest::RpcCall> calls = server_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments, (Bytes{0, 0, 0, 1, 0, 0, 0, 7}));
  EXPECT_EQ(server_.ConnectionCount(), 1u);
}

TEST_F(RpcClientTest, ServerChecksProgramAndVersionRange) {
  server_.SetVersions(8, 10);
  struct Case {
    uint32_t program;
    uint32_t version;
    enum clnt_stat status;
  };
  const Case cases[] = {
      {390620, 9, RPC_SUCCESS},
      {390635, 8, RPC_SUCCESS},
      {390696, 10, RPC_SUCCESS},
      {390600, 12, RPC_PROGVERSMISMATCH},
      {390600, 7, RPC_PROGVERSMISMATCH},
      {390601, 9, RPC_PROGUNAVAIL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.program) + " v" + std::to_string(c.version));
    CLIENT *client = Connect(server_.port(), c.program, c.version);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(CallNull(client), c.status);
    if (c.status == RPC_PROGVERSMISMATCH) {
      struct rpc_err error;
      CLNT_GETERR(client, &error);
      EXPECT_EQ(error.re_vers.low, 8u);
      EXPECT_EQ(error.re_vers.high, 10u);
    }
  }
}

TEST_F(RpcClientTest, ClientTimeOutOverridesTheCallTimeOut) {
  server_.Script(0, {Reply::Success().After(seconds(3))});
  CLIENT *client = Connect();
  ASSERT_NE(client, nullptr);
  timeval oneSecond{1, 0};
  ASSERT_TRUE(CLNT_CONTROL(client, CLSET_TIMEOUT, reinterpret_cast<char *>(&oneSecond)));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CallNull(client, timeval{25, 0}), RPC_TIMEDOUT);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The reply comes after 3 s: a time-out at all shows the client's 1 s
  // was used; the bound above only rules out the call's 25 s on a busy machine.
  EXPECT_GE(elapsed, milliseconds(900));
  EXPECT_LT(elapsed, seconds(20));
  EXPECT_EQ(ErrorText(client), "RPC: Timed out");
}

TEST_F(RpcClientTest, ClosedConnectionFailsTheCallWithoutSigpipe) {
  // SIGPIPE keeps its default action (terminate) in this process: a write
  // on the closed socket that raised it would end the test program.
  struct sigaction current;
  sigaction(SIGPIPE, nullptr, &current);
  ASSERT_EQ(current.sa_handler, SIG_DFL);

  server_.Script(0, {Reply::CloseConnection()});
  CLIENT *client = Connect();
  ASSERT_NE(client, nullptr);
  // The server closes while the call waits for its reply.
  enum clnt_stat first = CallNull(client);
  EXPECT_TRUE(first == RPC_CANTRECV || first == RPC_CANTSEND) << first;
  // Later calls write on a socket whose peer is gone.
  for (int i = 0; i < 3; ++i) {
    enum clnt_stat again = CallNull(client);
    EXPECT_TRUE(again == RPC_CANTSEND || again == RPC_CANTRECV) << again;
    EXPECT_EQ(ErrorText(client).substr(0, 9), "RPC: Unab");
  }

  // The same when the server drops an idle connection between calls.
  CLIENT *second = Connect();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(CallNull(second), RPC_SUCCESS);
  server_.CloseConnections();
  ExpectCallsFail(second, 3);

  // The thread's signal mask is as before and no SIGPIPE is left pending.
  ExpectSigpipe(false, false);
}

// A caller that blocks SIGPIPE itself keeps that mask; a SIGPIPE it had
// pending before the calls is still pending after them, and none that the
// calls raised is left behind.
TEST_F(RpcClientTest, CallerThatBlocksSigpipeKeepsItsMaskAndItsOwnSignal) {
  server_.Script(0, {Reply::CloseConnection()});
  CLIENT *client = Connect();
  ASSERT_NE(client, nullptr);
  sigset_t pipe, before;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  enum clnt_stat first = CallNull(client);
  EXPECT_TRUE(first == RPC_CANTRECV || first == RPC_CANTSEND) << first;
  for (bool ownPending : {false, true}) {
    SCOPED_TRACE(ownPending ? "with the caller's own SIGPIPE pending" : "with none pending");
    if (ownPending) pthread_kill(pthread_self(), SIGPIPE);
    ExpectCallsFail(client, 3);
    ExpectSigpipe(true, ownPending);
  }
  const struct timespec now = {0, 0};
  while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST_F(RpcClientTest, CreationErrorsGoToTheInstance) {
  const uint16_t closed = qxtest::ClosedLoopbackPort();
  ASSERT_NE(closed, 0);
  EXPECT_EQ(Connect(closed), nullptr);
  QXRpcCreateError *error = qxrpc_rpc_createerr(instance_);
  EXPECT_EQ(error->cf_stat, RPC_SYSTEMERROR);
  EXPECT_EQ(std::string(qxrpc_clnt_spcreateerror(instance_, "")).find(": RPC: Remote system error"), 0u);

  struct Case {
    const char *host;
    const char *transport;
    enum clnt_stat status;
    const char *text;
  };
  const Case cases[] = {
      {"127.0.0.1", "sctp", RPC_UNKNOWNPROTO, ": RPC: Unknown protocol"},
      {"127.0.0.1", nullptr, RPC_UNKNOWNPROTO, ": RPC: Unknown protocol"},
      {"", "tcp", RPC_UNKNOWNHOST, ": RPC: Unknown host"},
      {nullptr, "tcp", RPC_UNKNOWNHOST, ": RPC: Unknown host"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.transport != nullptr ? c.transport : "(null)");
    EXPECT_EQ(qxrpc_clnt_create(instance_, c.host, kProgram, kVersion, c.transport), nullptr);
    EXPECT_EQ(qxrpc_rpc_createerr(instance_)->cf_stat, c.status);
    EXPECT_EQ(std::string(qxrpc_clnt_spcreateerror(instance_, "")).find(c.text), 0u)
        << qxrpc_clnt_spcreateerror(instance_, "");
  }

  EXPECT_EQ(qxrpc_clnt_tli_create(instance_, -1, nullptr, nullptr, kProgram, kVersion, 0, 0),
            nullptr);
  EXPECT_EQ(qxrpc_rpc_createerr(instance_)->cf_stat, RPC_UNKNOWNPROTO);
  EXPECT_EQ(qxrpc_t_alloc(instance_, -1, 2, QXRPC_T_ADDR), nullptr);
  EXPECT_EQ(qxrpc_t_free(instance_, nullptr, 2), -1);
}

}  // namespace
