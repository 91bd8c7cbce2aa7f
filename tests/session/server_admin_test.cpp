// Server statistics, the two-digit year cutoff and the currency-ratio lookup
// against the loopback server over TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "info_server.h"
#include "qx/api/server_admin.h"
#include "tw_admin.h"

namespace {

using namespace sessiontest;

// Adds handlers that record what procedures 44 and 100 receive, so the tests can check what
// reached the server.
class ServerAdminTest : public SessionServerTest {
 protected:
  void SetUp() override {
    SessionServerTest::SetUp();
    // Registered on the base fixture's server after its SetUp, and each handler reports success
    // with an empty status.
    server_.rpc().Handle(44, [this](const RpcCall &call) { return SetInfo(call); });
    server_.rpc().Handle(100, [this](const RpcCall &call) { return Signal(call); });
  }
  void TearDown() override {
    SessionServerTest::TearDown();
    server_.rpc().Stop();  // no handler runs after the test's members are gone
  }

  // Procedure 44: keeps the option values it got as texts.
  Reply SetInfo(const RpcCall &call) {
    // Decoding failure is refused at the RPC level, and nothing is recorded.
    tw_set_info_args_v12 args;
    if (!Decode(reinterpret_cast<xdrproc_t>(xdr_tw_set_info_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (u_int i = 0; i < args.items.tw_info_list_len; ++i) {
        const tw_info_item &item = args.items.tw_info_list_val[i];
        // A type-4 value with non-null text is copied as text, and any other value is recorded as
        // its integer in decimal. Copying into std::string keeps the value after xdr_free releases
        // the arguments.
        setValues_.push_back({item.option, item.value.data_type == 4 && item.value.tw_value_u.text
                                               ? item.value.tw_value_u.text
                                               : std::to_string(item.value.tw_value_u.integer)});
      }
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_set_info_args_v12), reinterpret_cast<char *>(&args));
    tw_status_result_v12 result{};
    EmptyTexts(&result.control);
    return Reply::Success(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_status_result_v12), &result));
  }

  // Procedure 100: keeps the signals it got.
  Reply Signal(const RpcCall &call) {
    // Records each signal's kind and argument in order. The signal test expects an argument sent
    // as null to arrive as empty text.
    tw_signal_args_v12 args;
    if (!Decode(reinterpret_cast<xdrproc_t>(xdr_tw_signal_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (u_int i = 0; i < args.signals.signals_len; ++i)
        signals_.push_back({args.signals.signals_val[i].kind, args.signals.signals_val[i].argument});
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_signal_args_v12), reinterpret_cast<char *>(&args));
    tw_status_result_v12 result{};
    EmptyTexts(&result.control);
    return Reply::Success(Encode(reinterpret_cast<xdrproc_t>(xdr_tw_status_result_v12), &result));
  }

  std::mutex lock_;
  // Option id with its value as text, in the order received, guarded by lock_.
  std::vector<std::pair<uint32_t, std::string>> setValues_;
  std::vector<std::pair<uint32_t, std::string>> signals_;
};

// Option 151 is a password, and the client must send an enciphered copy while leaving the caller's
// buffer and pointer untouched.
TEST_F(ServerAdminTest, SetServerInfoEnciphersPasswordsInACopy) {
  Open();
  char clear[] = "Secret7";
  QXServerInfoStruct items[1] = {};
  items[0].operation = 151;
  items[0].value.dataType = QX_DATA_TYPE_CHAR;
  items[0].value.value.text = clear;
  QXServerInfoList options{1, items};
  ASSERT_EQ(QXSetServerInfo(&control_, &options, &status_), 0);
  // The caller's value is left as given.
  EXPECT_EQ(items[0].value.value.text, clear);
  EXPECT_STREQ(clear, "Secret7");
  std::lock_guard<std::mutex> hold(lock_);
  ASSERT_EQ(setValues_.size(), 1u);
  EXPECT_EQ(setValues_[0].first, 151u);
  const std::string &sent = setValues_[0].second;
  EXPECT_FALSE(sent.empty());
  EXPECT_EQ(sent.find("Secret7"), std::string::npos);
  // npos means every sent character is in the Base64 alphabet, and the stream operator prints the
  // value if one is not.
  EXPECT_EQ(sent.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos)
      << sent;
}

// The empty list gives 216 and an integer for the text option 151 gives 219. Neither reaches
// procedure 44, so setValues_ stays empty.
TEST_F(ServerAdminTest, SetServerInfoRefusedBeforeTheServer) {
  Open();
  QXServerInfoList empty{};
  EXPECT_EQ(QXSetServerInfo(&control_, &empty, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 216));
  QXServerInfoStruct item{};
  item.operation = 151;
  item.value.dataType = 2;  // a text option given an integer
  QXServerInfoList wrong{1, &item};
  EXPECT_EQ(QXSetServerInfo(&control_, &wrong, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 219));
  std::lock_guard<std::mutex> hold(lock_);
  EXPECT_TRUE(setValues_.empty());
}

// The server answers statistic 3 with the configured 41. The 740 expected for 74 comes from the
// info server's own answer for that id.
TEST_F(ServerAdminTest, StatisticsAskProcedure57AndHandOverTheValues) {
  Open();
  server_.integerOptions[3] = 41;
  uint32_t ids[] = {3, 74};
  QXServerInfoRequestList request{2, ids};
  QXServerInfoList statistics{};
  // The nonzero count checks that the call overwrites the out-list instead of reading or appending
  // to it.
  statistics.count = 9;  // garbage the call clears
  ASSERT_EQ(QXGetServerStatistics(&control_, &request, &statistics, &status_), 0);
  std::vector<Seen> seen = server_.seen();
  ASSERT_FALSE(seen.empty());
  // Statistics go to procedure 57 with the requested ids in order.
  EXPECT_EQ(seen.back().procedure, 57u);
  EXPECT_EQ(seen.back().options, (std::vector<uint32_t>{3, 74}));
  ASSERT_EQ(statistics.count, 2u);
  EXPECT_EQ(statistics.items[0].operation, 3u);
  EXPECT_EQ(statistics.items[0].value.value.integerValue, 41);
  EXPECT_EQ(statistics.items[1].value.value.integerValue, 740);
  FreeQXServerInfoList(&statistics, 0);

  // Without an out-list the reply's list is dropped; the call still runs.
  EXPECT_EQ(QXGetServerStatistics(&control_, &request, nullptr, &status_), 0);
  EXPECT_EQ(server_.seen().back().procedure, 57u);
}

TEST_F(ServerAdminTest, StatisticsRefusedBeforeTheServer) {
  Open();
  size_t before = server_.seen().size();
  struct Case {
    std::vector<uint32_t> ids;
    int32_t number;
  };
  // The empty list gives 122. Each of ids 0, 75 and 99 gives 256, and in {5, 99} the one bad id
  // refuses the whole request.
  for (const Case &c : std::vector<Case>{{{}, 122}, {{0}, 256}, {{75}, 256}, {{5, 99}, 256}}) {
    std::vector<uint32_t> ids = c.ids;
    QXServerInfoRequestList request{static_cast<uint32_t>(ids.size()), ids.data()};
    QXServerInfoList statistics{};
    EXPECT_EQ(QXGetServerStatistics(&control_, &request, &statistics, &status_), 2);
    EXPECT_TRUE(HasEntry(status_, c.number)) << c.number;
    EXPECT_EQ(statistics.count, 0u);
  }
  // None of the refused requests reached the server.
  EXPECT_EQ(server_.seen().size(), before);
  // Without a status list the call can only report through its result, and all arguments null give
  // 4.
  EXPECT_EQ(QXGetServerStatistics(&control_, nullptr, nullptr, nullptr), 4);
}

// What the argument checks refuse never reaches the server: every item is
// examined, each refusal names its id, and the last one is the result.
TEST_F(ServerAdminTest, RefusedServerInformationRequestsSendNothing) {
  Open();
  using Ids = std::vector<uint32_t>;
  auto info = [this](Ids ids) {
    QXServerInfoRequestList request{static_cast<uint32_t>(ids.size()), ids.data()};
    QXServerInfoList values{};
    int32_t result = QXGetServerInfo(&control_, &request, &values, &status_);
    // Every refused request must leave the out-list empty.
    EXPECT_EQ(values.count, 0u);
    return result;
  };
  auto statistics = [this](Ids ids) {
    QXServerInfoRequestList request{static_cast<uint32_t>(ids.size()), ids.data()};
    QXServerInfoList values{};
    return QXGetServerStatistics(&control_, &request, &values, &status_);
  };
  auto set = [this](Ids ids) {
    // Value-initialized items give each operation a zero value and type, so only the operation ids
    // decide the refusal.
    std::vector<QXServerInfoStruct> items(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) items[i].operation = ids[i];
    QXServerInfoList options{static_cast<uint32_t>(items.size()), items.data()};
    return QXSetServerInfo(&control_, &options, &status_);
  };
  const struct {
    const char *what;
    std::function<int32_t(Ids)> call;
    Ids ids;
    std::vector<std::string> entries;  // number:appended id
  } rows[] = {
      {"option 0", info, {0}, {"123:0"}},
      {"option 0 after a good one", info, {4, 0}, {"123:0"}},
      {"option 0 and option 10", info, {0, 10}, {"123:0", "218:10"}},
      {"no options", info, {}, {"122:"}},
      {"statistic 0 and 75", statistics, {3, 0, 75}, {"256:0", "256:75"}},
      {"setting option 0 and a read-only one", set, {0, 1}, {"123:0", "217:1"}},
  };
  // The call count and cacheId are taken before any refusal, so the checks after the loop prove
  // none of them reached the server or changed the session.
  const size_t calls = server_.rpc().Calls().size();
  const uint32_t cacheId = control_.cacheId;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(row.ids), 2);
    std::vector<std::string> got;
    for (uint32_t i = 0; i < status_.numItems; ++i) {
      const QXStatusStruct &entry = status_.statusList[i];
      EXPECT_EQ(entry.messageType, QX_MSG_ERROR);
      // The appended text follows the message text after " : ".
      std::string appended = entry.appendedText != nullptr ? entry.appendedText : "";
      // The id is the text after the last " : ". An entry without one, such as the 122 for an
      // empty list, yields ":" with nothing after it.
      size_t cut = appended.rfind(" : ");
      got.push_back(std::to_string(entry.messageNum) + ":" +
                    (cut == std::string::npos ? "" : appended.substr(cut + 3)));
    }
    std::vector<std::string> wanted = row.entries;
    // Both sides are sorted, so the order of the status entries is not checked, only which entries
    // appear.
    std::sort(got.begin(), got.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(got, wanted);
  }
  EXPECT_EQ(server_.rpc().Calls().size(), calls);
  EXPECT_EQ(control_.cacheId, cacheId);
  // The missing list is refused like the empty one.
  QXServerInfoList values{};
  EXPECT_EQ(QXGetServerInfo(&control_, nullptr, &values, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 122));
  EXPECT_EQ(server_.rpc().Calls().size(), calls);
}

TEST_F(ServerAdminTest, TwoDigitYearCutoffReadsOption182) {
  Open();
  server_.integerOptions[182] = 2040;
  int32_t cutoff = 0;
  ASSERT_EQ(QXGetTwoDigitYearCutoff(&control_, &cutoff, &status_), 0);
  EXPECT_EQ(cutoff, 2040);
  EXPECT_EQ(server_.seen().back().options, (std::vector<uint32_t>{182}));

  // A server that does not know the option: its error is the result.
  server_.unknownOptions.push_back(182);
  cutoff = 7;
  EXPECT_EQ(QXGetTwoDigitYearCutoff(&control_, &cutoff, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 123));
  EXPECT_EQ(cutoff, 7);
}

TEST_F(ServerAdminTest, TwoDigitYearCutoffWithoutSessionOrStatus) {
  int32_t cutoff = 0;
  // No session was opened. A null status list gives 4, and with a status list the missing session
  // gives 3.
  EXPECT_EQ(QXGetTwoDigitYearCutoff(&control_, &cutoff, nullptr), 4);
  EXPECT_EQ(QXGetTwoDigitYearCutoff(&control_, &cutoff, &status_), 3);
}

TEST_F(ServerAdminTest, SignalSendsKindsAndArguments) {
  Open();
  char argument[] = "Form A";
  QXSignalStruct items[2] = {{1, argument}, {4, nullptr}};
  QXSignalList signals{2, items};
  ASSERT_EQ(QXSignal(&control_, &signals, &status_), 0);
  QXSignalList none{0, nullptr};
  // An empty signal list is refused with 122 before sending, so the handler records only the first
  // call's two signals.
  EXPECT_EQ(QXSignal(&control_, &none, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 122));
  std::lock_guard<std::mutex> hold(lock_);
  using Got = std::vector<std::pair<uint32_t, std::string>>;
  EXPECT_EQ(signals_, (Got{{1, "Form A"}, {4, ""}}));
}

// ---- currency ratios (local) -----------------------------------------------

TEST_F(ServerAdminTest, CurrencyRatioFindsTheEntryOfBothCodes) {
  Open();
  // Entries are separated by "/". Each starts with the from and to codes of three characters each,
  // followed by the ratio. For USD to JPY, "USDEUR0.9" fails on its second code, and the next
  // entry "USDJPY150" matches and yields "150".
  const char *set = "USDEUR0.9/USDJPY150";
  struct Case {
    const char *set, *from, *to, *ratio;  // ratio null: a null value
  };
  const Case cases[] = {
      {set, "USD", "JPY", "150"},
      {set, "USD", "EUR", "0.9"},
      {set, "EUR", "USD", nullptr},
      {set, "US", "JPY", nullptr},         // 2-letter code: no scan
      {set, "USDX", "JPY", nullptr},
      {"USDEUR1", "USD", "EUR", nullptr},  // shorter than 8 characters
      {"USDEUR0.9/USDJPY1", "USD", "JPY", nullptr},  // 7 characters behind the "/"
      {"USDEUR0.9/USDJPY15", "USD", "JPY", "15"},
      {"US/EUR1.5/X", "US/", "EUR", "1.5"},  // a "/" inside a code
      {nullptr, "USD", "EUR", nullptr},
  };
  for (const Case &c : cases) {
    QXValueStruct value{};
    value.dataType = 4;
    // Every case returns 0, so a missing or malformed entry shows only as a null value.
    ASSERT_EQ(QXGetCurrencyRatio(&control_, c.set, c.from, c.to, &value, &status_), 0)
        << c.from << c.to;
    if (c.ratio == nullptr) {
      // Data type 0 is the null value, and it is the only outcome when no entry matches.
      EXPECT_EQ(value.dataType, 0u) << (c.set ? c.set : "(null)") << " " << c.from << c.to;
    } else {
      // A match comes back as type 10 with text the caller must release with free.
      ASSERT_EQ(value.dataType, 10u) << c.set;
      EXPECT_STREQ(value.value.text, c.ratio);
      std::free(value.value.text);
    }
  }
}

TEST_F(ServerAdminTest, CurrencyRatioErrors) {
  QXValueStruct value{};
  value.dataType = 2;
  // Even when the call fails for want of a status list it still clears the value to type 0.
  EXPECT_EQ(QXGetCurrencyRatio(&control_, "USDEUR0.9", "USD", "EUR", &value, nullptr), 4);
  EXPECT_EQ(value.dataType, 0u);
  EXPECT_EQ(QXGetCurrencyRatio(&control_, "USDEUR0.9", "USD", "EUR", &value, &status_), 3);
  Open();
  // After Open, the only fault left is the null value pointer, and it is reported as 155.
  EXPECT_EQ(QXGetCurrencyRatio(&control_, "USDEUR0.9", "USD", "EUR", nullptr, &status_), 2);
  EXPECT_TRUE(HasEntry(status_, 155));
}

}  // namespace
