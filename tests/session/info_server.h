// The loopback server with the server-information and sign-off procedures
// of a session's tests, and what it saw of each call.
#ifndef QX_TESTS_SESSION_INFO_SERVER_H
#define QX_TESTS_SESSION_INFO_SERVER_H

#include <gtest/gtest.h>
#include <rpc/rpc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qxcrypto/text_cipher.h"
#include "session_workdir.h"
#include "qxtest/rpc_server.h"
#include "server_codec.h"
#include "tw_session.h"
#include "tw_wire.h"

namespace sessiontest {
using qxtest::Reply;
using qxtest::RpcCall;

// Program numbers that the session tests compare with Seen::program of recorded calls.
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
  // Copied from the call by SeenOf, like the three fields above; the fields below are filled only
  // by the handler that decodes the arguments.
  uint64_t connection = 0;
  std::vector<uint32_t> options;
  std::string user;  // of the control record; of the argument for a sign-off
  // The user of a version-12 control record, set by ReadControl; Info copies it into user, while
  // SignOff keeps the two apart so a test can compare them.
  std::string controlUser;
  std::string charset;
  std::string locale;
  std::string timeZone;
  int32_t cacheId = 0;
  // The cache_id argument of a sign-off call, as opposed to cacheId, which comes from the control
  // record.
  int32_t signOffCacheId = 0;
  std::map<uint32_t, std::string> properties;  // client properties by tag
  std::string password;                        // older control records: unscrambled
  // The control record's authentication bytes, copied by length so zero bytes inside them are
  // kept.
  std::string authBlock;
};

// Fills only what the RPC layer hands over, leaving the decoded parts at their defaults for the
// handler to add.
inline Seen SeenOf(const RpcCall &call) {
  Seen seen;
  seen.procedure = call.procedure;
  seen.program = call.program;
  seen.version = call.version;
  seen.connection = call.connection;
  return seen;
}

// What a version-12 control record carries of the caller's identity.
inline void ReadControl(const tw_control_v12 &control, Seen *seen) {
  // A null text pointer is undefined for std::string, so it becomes the empty string here.
  auto text = [](const char *t) { return std::string(t != nullptr ? t : ""); };
  seen->controlUser = text(control.user);
  seen->charset = text(control.charset);
  seen->locale = text(control.locale);
  seen->timeZone = text(control.time_zone);
  seen->cacheId = control.cache_id;
  seen->authBlock.assign(control.authentication.bytes.bytes_val,
                         control.authentication.bytes.bytes_val + control.authentication.bytes.bytes_len);
  const tw_pair_list &props = control.client_properties;
  // Only properties of data type 4, the type that Info's text lambda writes, are kept; a tag that
  // repeats keeps its last text.
  for (u_int i = 0; i < props.tw_pair_list_len; ++i)
    if (props.tw_pair_list_val[i].value.data_type == 4)
      seen->properties[props.tw_pair_list_val[i].id] = text(props.tw_pair_list_val[i].value.tw_value_u.text);
}

// The loopback server with server-information procedures that answer from
// a table of option values.
class InfoServer {
 public:
  // Start comes before the handlers are registered; a failed start is an EXPECT failure and
  // construction still goes on. Procedures 36, 57 and 97 share Info, and 47 goes to SignOff.
  InfoServer() {
    EXPECT_TRUE(server_.Start());
    for (uint32_t procedure : {36u, 57u, 97u})
      server_.Handle(procedure, [this](const RpcCall &call) { return Info(call); });
    server_.Handle(47, [this](const RpcCall &call) { return SignOff(call); });
  }
  ~InfoServer() { server_.Stop(); }
  qxtest::RpcServer &rpc() { return server_; }
  uint16_t port() const { return server_.port(); }

  // Returns a copy taken under lock_, the same lock the handlers hold while appending, so the
  // caller's vector does not change under it.
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
  }
  // Procedure numbers in the order the calls were recorded.
  std::vector<uint32_t> procedures() {
    std::vector<uint32_t> out;
    for (const Seen &s : seen()) out.push_back(s.procedure);
    return out;
  }

  // Public answer values read by Info on each call, so a test may change them between calls:
  // serverLocale answers option 55 and version answers option 4.
  std::string serverLocale = "en_US.UTF-8";
  std::string version = "12.1.0";
  // requestLimit answers option 246 and encryptionPolicy answers option 133.
  int32_t requestLimit = 0;
  int32_t encryptionPolicy = 2;
  // Integer options answered with these values (others: ten times the
  // option number).
  std::map<uint32_t, int32_t> integerOptions;
  // Options the server does not know: a request naming one gets ERROR 123.
  std::vector<uint32_t> unknownOptions;
  // Put into the control record of every Info answer; nothing here increments it, so all answers
  // carry 77 until a test stores another value.
  std::atomic<int32_t> nextCacheId{77};
  // Wait before answering a version-12 server-information call.
  std::atomic<int> infoDelayMs{0};

 private:
  // Decodes version 12 and later with a control record, and older versions with a user and a
  // scrambled password. The call is recorded before the answer is built, so answers refused for
  // unknown options still show up in seen(). Arguments that do not decode are refused with
  // GarbageArgs and not recorded.
  Reply Info(const RpcCall &call) {
    Seen seen = SeenOf(call);
    std::vector<uint32_t> options;
    bool decoded;
    if (call.version >= 12) {
      tw_info_args_v12 args;
      decoded = Decode(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), call.arguments, &args);
      if (decoded) {
        options.assign(args.options.options_val, args.options.options_val + args.options.options_len);
        ReadControl(args.control, &seen);
        seen.user = seen.controlUser;
      }
      // Freed after the options and texts have been copied into std types, on the failure path
      // too.
      xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), reinterpret_cast<char *>(&args));
    } else {
      tw_info_args_v7 args;
      decoded = Decode(reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v7), call.arguments, &args);
      if (decoded) {
        options.assign(args.options.options_val, args.options.options_val + args.options.options_len);
        // The v7 user is a fixed array; strnlen stops at its size, so a name that fills it without
        // a terminator is still read within bounds.
        seen.user.assign(args.control.user, strnlen(args.control.user, sizeof args.control.user));
        // Thirty bytes are copied into a 31-byte buffer whose last byte stays zero from the
        // initializer, so the unscrambled text is terminated.
        char password[31] = "";
        std::memcpy(password, args.control.password, 30);
        // The key comes from the control record's operation_time; the text is unscrambled in place
        // in the local buffer.
        qx::crypto::UnscrambleText(qx::crypto::OperationTimeScrambleKey(args.control.operation_time),
                                   password);
        seen.password = password;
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
    // Each option adds at most one string, so reserving options.size() keeps push_back from
    // reallocating, and the c_str pointers stored in earlier items stay valid until Encode.
    texts.reserve(options.size());
    // The single status entry sent when any requested option is listed in unknownOptions.
    tw_status error{2, 123, const_cast<char *>("Unknown option"), const_cast<char *>("")};
    bool unknown = false;
    for (uint32_t option : options) {
      // Once set, unknown stays true for the rest of the loop.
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
        // Options not handled above take the value from integerOptions if present, else ten times
        // the option number, so option 7 answers 70.
        default: {
          auto given = integerOptions.find(option);
          integer(given != integerOptions.end() ? given->second : static_cast<int32_t>(option) * 10);
          break;
        }
      }
      items.push_back(item);
    }
    // One unknown option empties the whole list, so the answer carries the error entry and no
    // values.
    if (unknown) items.clear();
    tw_status_list status{unknown ? 1u : 0u, unknown ? &error : nullptr};
    // Points into items and, through them, into texts; both are locals that outlive the Encode
    // calls below.
    tw_info_list list{static_cast<u_int>(items.size()), items.data()};
    if (call.version >= 12) {
      tw_info_result_v12 result{};
      EmptyTexts(&result.control);
      // The same cache id and a fixed operation time go into both answer versions.
      result.control.cache_id = nextCacheId;
      result.control.operation_time = 12345;
      result.items = list;
      result.status = status;
      Reply reply = Reply::Success(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_info_result_v12), &result));
      // Only version-12 answers are delayed; the older form below returns at once.
      reply.After(std::chrono::milliseconds(infoDelayMs.load()));
      return reply;
    }
    tw_info_result_v7 result{};
    result.control.cache_id = nextCacheId;
    result.control.operation_time = 12345;
    result.items = list;
    result.status = status;
    return Reply::Success(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_info_result_v7), &result));
  }

  // Decodes version-12 arguments whatever the call's version. The user comes from the argument
  // rather than the control record, and the argument's cache id goes to signOffCacheId. A decoded
  // call is answered with an empty success status.
  Reply SignOff(const RpcCall &call) {
    tw_set_impersonated_user_args_v12 args;
    if (!Decode(reinterpret_cast<xdrproc_t>(xdr_tw_set_impersonated_user_args_v12), call.arguments,
                &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    Seen seen = SeenOf(call);
    ReadControl(args.control, &seen);
    // Bounded by the array's size in case the name has no terminator.
    seen.user.assign(args.user, strnlen(args.user, sizeof args.user));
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

// True when any entry has the number and, if appended is given, an appended text containing it;
// entries without appended text then do not match.
inline bool HasEntry(const QXStatusList &status, int32_t number, const char *appended = nullptr) {
  for (uint32_t i = 0; i < status.numItems; ++i)
    if (status.statusList[i].messageNum == number &&
        (appended == nullptr || (status.statusList[i].appendedText != nullptr &&
                                 std::strstr(status.statusList[i].appendedText, appended))))
      return true;
  return false;
}

// The answer of procedure 97: the encryption policy (0 optional, 1
// required, 2 off), the server's public key and its algorithms.
inline Reply PolicyReply(const RpcCall &call, std::vector<uint8_t> key, int32_t policy,
                         int32_t dataAlgorithm, int32_t keyAlgorithm) {
  // The key bytes point into the by-value key parameter, which lives until Encode returns.
  tw_byte_list bytes{0, {static_cast<u_int>(key.size()), key.data()}};
  // Four items: the policy under option 133, the key as data type 9 under 129, and the two
  // algorithms under 132 and 168.
  tw_info_item items[4] = {};
  items[0].option = 133;
  items[0].value.data_type = 2;
  items[0].value.tw_value_u.integer = policy;
  items[1].option = 129;
  items[1].value.data_type = 9;
  items[1].value.tw_value_u.bytes = &bytes;
  items[2].option = 132;
  items[2].value.data_type = 2;
  items[2].value.tw_value_u.integer = dataAlgorithm;
  items[3].option = 168;
  items[3].value.data_type = 2;
  items[3].value.tw_value_u.integer = keyAlgorithm;
  // Versions below 11 get the v7 result with a zero-initialized control record; from 11 on they
  // get the v12 shape. Both leave the status list empty.
  if (call.version < 11) {
    tw_info_result_v7 result{};
    result.items = {4, items};
    return Reply::Success(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_info_result_v7), &result));
  }
  tw_info_result_v12 result{};
  EmptyTexts(&result.control);
  result.items = {4, items};
  return Reply::Success(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_info_result_v12), &result));
}

// A session of user "Demo" against the loopback server.
class SessionServerTest : public ::testing::Test {
 protected:
  // Enters a fresh work directory, points QXREGISTRYDIR at it and fills a zeroed control record,
  // whose sessionId stays 0 until Open succeeds.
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
    // Terminates only a session that was opened, then frees whatever status entries the test left.
    if (control_.sessionId != 0) QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
    ASSERT_TRUE(workDir_.Leave());
  }

  // Opens the session on the server's port.
  void Open(const char *timeouts = nullptr, const char *program = nullptr) {
    // setenv overwrites, and the environment outlives the test, so a QXAPITIMEOUTS or QXRPC value
    // set by an earlier Open remains unless it is replaced.
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
    if (timeouts != nullptr) setenv("QXAPITIMEOUTS", timeouts, 1);
    if (program != nullptr) setenv("QXRPC", program, 1);
    // A return of 0 or 1 passes; 2 or higher fails the test here.
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
  }

  // QXGetServerInfo for the given options; the values are freed.
  int32_t Ask(std::vector<uint32_t> options, QXServerInfoList *kept = nullptr) {
    // The request points into options, which lives until the call returns.
    QXServerInfoRequestList request{static_cast<uint32_t>(options.size()), options.data()};
    QXServerInfoList values{};
    int32_t result = QXGetServerInfo(&control_, &request, &values, &status_);
    // With kept, the caller owns the values and must free them.
    if (kept != nullptr)
      *kept = values;
    else
      FreeQXServerInfoList(&values, 0);
    return result;
  }

  // A new server per fixture, started in its constructor before SetUp runs.
  InfoServer server_;
  QXControlStruct control_;
  QXStatusList status_{};
  qxtest::SessionWorkDir workDir_;
};

}  // namespace sessiontest

#endif
