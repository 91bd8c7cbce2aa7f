// Enciphered sessions against the loopback server's own (OpenSSL) half of
// the key exchange and of the envelope: the exchange of procedures 97, 95
// and 96, calls as procedure OR 0x8000, key renewal, a server that turns
// encryption off, and replies that cannot be deciphered.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <rpc/rpc.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "forked_child.h"
#include "info_server.h"
#include "qxtest/crypto_half.h"
#include "tw_key_exchange.h"
#include "tw_session.h"

namespace {

using namespace sessiontest;
using qxtest::CryptoHalf;
using qxtest::kEncipheredProcedure;
using qxtest::Spoil;

constexpr uint32_t kInfo = 36;
constexpr uint32_t kInfoEnciphered = kInfo | kEncipheredProcedure;

class EncryptionTest : public SessionServerTest {
 protected:
  void SetUp() override {
    SessionServerTest::SetUp();
    half_ = std::make_shared<CryptoHalf>();
    ASSERT_TRUE(half_->ok());
    CryptoHalf::Install(server_.rpc(), half_);
    // Procedure 97 tells the policy, the public key and the algorithms.
    server_.rpc().Handle(97, [this](const RpcCall &call) { return Policy(call); });
  }

  Reply Policy(const RpcCall &call) {
    return PolicyReply(call, half_->PublicKey(), policy_, dataAlgorithm_, CryptoHalf::kKeyAlgorithm);
  }

  // The procedures the server received, in order, from the n-th call on.
  std::vector<uint32_t> Procedures(size_t from = 0) {
    std::vector<uint32_t> out;
    std::vector<RpcCall> calls = server_.rpc().Calls();
    for (size_t i = from; i < calls.size(); ++i) out.push_back(calls[i].procedure);
    return out;
  }
  size_t CallCount() { return server_.rpc().Calls().size(); }

  std::shared_ptr<CryptoHalf> half_;
  int32_t policy_ = 1;  // required
  int32_t dataAlgorithm_ = CryptoHalf::kDataAlgorithm;
};

TEST_F(EncryptionTest, KeyExchangeRunsAndCallsTravelEnciphered) {
  Open();
  QXServerInfoList values{};
  ASSERT_EQ(Ask({1}, &values), 0);
  ASSERT_EQ(values.count, 1u);
  EXPECT_EQ(values.items[0].value.value.integerValue, 10);
  FreeQXServerInfoList(&values, 0);

  // Policy in the clear, the exchange, then the first contact and the call
  // enciphered.
  EXPECT_EQ(Procedures(), (std::vector<uint32_t>{97, 95, 96, kInfoEnciphered, kInfoEnciphered}));
  EXPECT_EQ(half_->Exchanges(), 1);

  // What the server deciphered is the plain request: the independent codec
  // reads all of it and writes the same bytes back.
  std::vector<qxtest::OpenedCall> opened = half_->Opened();
  ASSERT_EQ(opened.size(), 2u);
  for (const qxtest::OpenedCall &call : opened) {
    EXPECT_EQ(call.procedure, kInfo);
    tw_info_args_v12 args;
    ASSERT_TRUE(Decode(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), call.plain, &args));
    EXPECT_STREQ(args.control.user, "Demo");
    EXPECT_EQ(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), &args), call.plain);
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), reinterpret_cast<char *>(&args));
  }
  tw_info_args_v12 last;
  ASSERT_TRUE(Decode(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), opened[1].plain, &last));
  EXPECT_EQ(std::vector<uint32_t>(last.options.options_val,
                                  last.options.options_val + last.options.options_len),
            std::vector<uint32_t>{1});
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), reinterpret_cast<char *>(&last));

  // On the wire the request is the envelope alone: no user name, no
  // password text.
  for (const RpcCall &call : server_.rpc().Calls()) {
    if (call.procedure != kInfoEnciphered) continue;
    std::string wire(call.arguments.begin(), call.arguments.end());
    EXPECT_EQ(wire.find("Demo"), std::string::npos);
  }

  // Later calls reuse the key.
  ASSERT_EQ(Ask({2}), 0);
  EXPECT_EQ(half_->Exchanges(), 1);
  EXPECT_EQ(Procedures().back(), kInfoEnciphered);
}

TEST_F(EncryptionTest, AnOlderServerExchangesKeysInItsOwnRecords) {
  server_.rpc().SetVersions(7, 10);
  Open();
  QXServerInfoList values{};
  ASSERT_EQ(Ask({1}, &values), 0);
  ASSERT_EQ(values.count, 1u);
  FreeQXServerInfoList(&values, 0);
  // After the step-down to protocol 10 the exchange runs in the first
  // control-record generation and the calls travel enciphered.
  std::vector<uint32_t> atTen;
  for (const RpcCall &call : server_.rpc().Calls())
    if (call.version == 10) atTen.push_back(call.procedure);
  EXPECT_EQ(atTen, (std::vector<uint32_t>{97, 95, 96, kInfoEnciphered, kInfoEnciphered}));
  std::vector<qxtest::OpenedCall> opened = half_->Opened();
  ASSERT_EQ(opened.size(), 2u);
  tw_info_args_v7 args;
  ASSERT_TRUE(Decode(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v7), opened[1].plain, &args));
  EXPECT_EQ(std::string(args.control.user, strnlen(args.control.user, sizeof args.control.user)),
            "Demo");
  EXPECT_EQ(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v7), &args), opened[1].plain);
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v7), reinterpret_cast<char *>(&args));
}

TEST_F(EncryptionTest, AServerWithoutThePolicyProcedureIsReachedInTheClear) {
  server_.rpc().Handle(97, [](const RpcCall &) {
    return Reply::Refuse(qxtest::AcceptStat::ProcUnavail);
  });
  Open();
  ASSERT_EQ(Ask({1}), 0);
  EXPECT_EQ(Procedures(), (std::vector<uint32_t>{97, 97, kInfo, kInfo}));
  EXPECT_EQ(half_->Exchanges(), 0);
}

TEST_F(EncryptionTest, OptionalPolicyWithAnUnknownAlgorithmRunsInTheClear) {
  policy_ = 0;
  dataAlgorithm_ = 77;
  Open();
  ASSERT_EQ(Ask({1}), 0);
  EXPECT_EQ(status_.numItems, 0u);  // the built-in provider gives no warning
  EXPECT_EQ(Procedures(), (std::vector<uint32_t>{97, kInfo, kInfo}));
}

TEST_F(EncryptionTest, OptionalPolicyWithTheOutsideLibraryWarnsAndRunsInTheClear) {
  // The outside library knows neither the server's key algorithm nor its
  // data algorithm. It binds for the life of the process: in a child, whose
  // calls reach the server that runs here.
  policy_ = 0;
  Open();
  int code = qxtest::ExitCodeInChild([&] {
    int code = 0;
    if (dlopen(QX_FAKE_FULL_PROVIDER, RTLD_NOW) == nullptr) code = 10;
    QXControlStruct control = control_;
    control.sessionId = 0;
    QXStatusList status{};
    if (code == 0 && QXInitialization(&control, &status) >= 2) code = 11;
    uint32_t option = 1;
    QXServerInfoRequestList request{1, &option};
    QXServerInfoList values{};
    if (code == 0 && QXGetServerInfo(&control, &request, &values, &status) != 1) code = 12;
    if (code == 0 && (!HasEntry(status, 9006) || !HasEntry(status, 9007))) code = 13;
    if (code == 0 && values.count != 1) code = 14;
    FreeQXServerInfoList(&values, 0);
    QXTermination(&control, &status);
    FreeQXStatusList(&status, 0);
    return code;
  });
  EXPECT_EQ(code, 0);
  std::vector<uint32_t> procedures = Procedures();
  ASSERT_GE(procedures.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(procedures.begin(), procedures.begin() + 3),
            (std::vector<uint32_t>{97, kInfo, kInfo}));
  EXPECT_EQ(half_->Exchanges(), 0);
}

TEST_F(EncryptionTest, ARejectedKeyIsRenewedOnce) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  size_t before = CallCount();
  half_->ForgetKeys();
  ASSERT_EQ(Ask({1}), 0) << status_.numItems;
  EXPECT_EQ(Procedures(before),
            (std::vector<uint32_t>{kInfoEnciphered, 97, 95, 96, kInfoEnciphered}));
  EXPECT_EQ(half_->Exchanges(), 2);
  // The renewal inside the call sends procedure 95 with the client
  // properties, as every call of the session to this server.
  std::vector<RpcCall> calls = server_.rpc().Calls();
  ASSERT_EQ(calls[before + 2].procedure, 95u);
  tw_exchange_key_args_v12 args;
  ASSERT_TRUE(Decode(reinterpret_cast<xdrproc_t>(xdr_tw_exchange_key_args_v12), calls[before + 2].arguments, &args));
  Seen renewal;
  ReadControl(args.control, &renewal);
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_exchange_key_args_v12), reinterpret_cast<char *>(&args));
  EXPECT_EQ(renewal.properties.count(2), 1u);
  EXPECT_EQ(renewal.controlUser, "Demo");
}

TEST_F(EncryptionTest, AKeyRejectedAgainAfterRenewalFailsWith9002) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  size_t before = CallCount();
  server_.rpc().Script(kInfoEnciphered, {Reply::AuthError(qxtest::AuthStat::RejectedCred),
                                         Reply::AuthError(qxtest::AuthStat::RejectedCred)});
  QXServerInfoList values{};
  EXPECT_EQ(Ask({1}, &values), 2);
  EXPECT_EQ(values.count, 0u);
  EXPECT_TRUE(HasEntry(status_, 9002));
  EXPECT_EQ(Procedures(before),
            (std::vector<uint32_t>{kInfoEnciphered, 97, 95, 96, kInfoEnciphered}));
  FreeQXStatusList(&status_, 0);
  // The next call makes a new client and goes through.
  EXPECT_EQ(Ask({1}), 0);
}

TEST_F(EncryptionTest, AServerThatTurnsEncryptionOffIsFollowed) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  size_t before = CallCount();
  half_->SetEncryptionOff(true);
  ASSERT_EQ(Ask({1}), 0);
  ASSERT_EQ(Ask({2}), 0);
  // Refused with bad credentials, sent again in the clear, and the
  // connection stays in the clear.
  EXPECT_EQ(Procedures(before), (std::vector<uint32_t>{kInfoEnciphered, kInfo, kInfo}));
  EXPECT_EQ(half_->Exchanges(), 1);
  // The refused request, deciphered, is byte for byte the request that then
  // went in the clear.
  std::vector<RpcCall> calls = server_.rpc().Calls();
  std::vector<qxtest::OpenedCall> opened = half_->Opened();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back().plain, calls[before + 1].arguments);
}

TEST_F(EncryptionTest, ARenewalThatFindsEncryptionOffSendsInTheClear) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  size_t before = CallCount();
  half_->ForgetKeys();
  policy_ = 2;
  ASSERT_EQ(Ask({1}), 0);
  EXPECT_EQ(Procedures(before), (std::vector<uint32_t>{kInfoEnciphered, 97, kInfo}));
}

TEST_F(EncryptionTest, AWrongProofFailsTheBindWith9002AfterOneRetry) {
  half_->SetWrongProof(true);
  Open();
  EXPECT_EQ(Ask({1}), 2);
  EXPECT_TRUE(HasEntry(status_, 9002));
  EXPECT_EQ(Procedures(), (std::vector<uint32_t>{97, 95, 96, 97, 95, 96}));
}

TEST_F(EncryptionTest, ARequestThatCannotBeEncipheredIsNotSent) {
  server_.serverLocale = "en_US.ISO8859-1";
  Open();
  ASSERT_EQ(Ask({1}), 0);
  size_t before = CallCount();
  // A time-zone text that is not UTF-8 cannot be encoded for the server.
  std::strcpy(control_.timeZone, "UTC\xff");
  QXServerInfoList values{};
  EXPECT_EQ(Ask({1}, &values), 2);
  EXPECT_EQ(values.count, 0u);
  // The encoding fails while the request is measured: it "encodes to
  // nothing".
  EXPECT_TRUE(HasEntry(status_, 9008));
  EXPECT_EQ(CallCount(), before);  // nothing went out, in the clear or not
}

// A reply that cannot be deciphered is never an empty success: the key is
// renewed and the call sent again; twice in a row fails with 9002 and the
// provider's 9004.
struct SpoiledCase {
  const char *name;
  Spoil how;
};

class SpoiledReplyTest : public EncryptionTest, public ::testing::WithParamInterface<SpoiledCase> {};

TEST_P(SpoiledReplyTest, OnceRenewsTheKeyTwiceFails) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  size_t before = CallCount();
  half_->SpoilReplies(GetParam().how, 1);
  QXServerInfoList values{};
  ASSERT_EQ(Ask({3}, &values), 0);
  ASSERT_EQ(values.count, 1u);
  EXPECT_EQ(values.items[0].value.value.integerValue, 30);
  FreeQXServerInfoList(&values, 0);
  EXPECT_EQ(Procedures(before),
            (std::vector<uint32_t>{kInfoEnciphered, 97, 95, 96, kInfoEnciphered}));

  half_->SpoilReplies(GetParam().how, 2);
  EXPECT_EQ(Ask({3}, &values), 2);
  EXPECT_EQ(values.count, 0u);
  EXPECT_TRUE(HasEntry(status_, 9002));
  EXPECT_TRUE(HasEntry(status_, 9004));
}

INSTANTIATE_TEST_SUITE_P(Spoils, SpoiledReplyTest,
                         ::testing::Values(SpoiledCase{"WrongMac", Spoil::FlipByte},
                                           SpoiledCase{"ShortBlock", Spoil::CutShort},
                                           SpoiledCase{"NotWholeBlocks", Spoil::NotBlocks}),
                         [](const ::testing::TestParamInfo<SpoiledCase> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(EncryptionTest, AGarbledEnvelopeFailsTheCall) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  // A reply envelope whose payload count runs past the record's end.
  std::vector<uint8_t> garbled;
  qxtest::PutUint32(garbled, 1000);
  qxtest::PutUint32(garbled, 7);
  server_.rpc().Script(kInfoEnciphered, {Reply::Success(garbled), Reply::Success(garbled)});
  QXServerInfoList values{};
  EXPECT_EQ(Ask({1}, &values), 2);
  EXPECT_EQ(values.count, 0u);
  EXPECT_TRUE(HasEntry(status_, 91));  // the retry failed as well
}

TEST_F(EncryptionTest, TwoThreadsShareAnEncipheredSessionThroughARenewal) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  std::atomic<int> failures{0};
  auto worker = [&] {
    QXControlStruct control = control_;
    for (int i = 0; i < 20; ++i) {
      QXStatusList status{};
      uint32_t option = 1;
      QXServerInfoRequestList request{1, &option};
      QXServerInfoList values{};
      if (QXGetServerInfo(&control, &request, &values, &status) != 0 || values.count != 1)
        ++failures;
      FreeQXServerInfoList(&values, 0);
      FreeQXStatusList(&status, 0);
    }
  };
  std::thread first(worker);
  std::thread second(worker);
  half_->ForgetKeys();
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GE(half_->Exchanges(), 1);
  EXPECT_LE(half_->Exchanges(), 2);  // one renewal at most
}

// Recording on through an exchange, calls and a renewal: neither log holds
// the password or any part of the key material the server sent.
TEST_F(EncryptionTest, NoPasswordOrKeyTextReachesTheLogs) {
  Open();
  std::string commandLog = workDir_.path() + "/cmd.log";
  std::string resultLog = workDir_.path() + "/res.log";
  QXStatusList ignored{};
  ASSERT_EQ(QXStartRecording(&control_, commandLog.c_str(), resultLog.c_str(), &ignored), 0);
  FreeQXStatusList(&ignored, 0);
  ASSERT_EQ(Ask({1}), 0);
  half_->ForgetKeys();
  ASSERT_EQ(Ask({2}), 0);
  ASSERT_EQ(QXStopRecording(&control_, &ignored), 0);
  FreeQXStatusList(&ignored, 0);

  std::vector<uint8_t> key = half_->PublicKey();
  std::string keyText(key.begin(), key.begin() + 12);
  for (const std::string &path : {commandLog, resultLog}) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("secret"), std::string::npos) << path;
    EXPECT_EQ(text.find(keyText), std::string::npos) << path;
  }
}

}  // namespace
