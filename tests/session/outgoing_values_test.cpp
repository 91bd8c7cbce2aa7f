// The field values that set, create and merge send: a copy of the caller's
// values whose password fields reach the server hashed (login password) or
// enciphered under key block 5 (stored password value), while the caller's
// list stays as it was.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "info_server.h"
#include "password_checks.h"
#include "qx/api/entry.h"
#include "tw_entry.h"

namespace {

using sessiontest::SessionServerTest;

// A fake server records, for each set, create and merge request the session sends, the procedure
// number and the decoded text values; the tests then compare that record with what the caller
// passed in. SetUp registers handlers for procedures 3, 37 and 2 before Open, so every such
// request sent after the session opens is caught. The handlers may run on another thread, so the
// record sits behind a mutex and received() hands back a copy. The macro casts a generated XDR
// routine to the generic xdrproc_t that Decode, Encode and xdr_free take.
#define CODEC(name) reinterpret_cast<xdrproc_t>(xdr_##name)

// The text values of each set, create and merge request the server took.
struct Received {
  uint32_t procedure;
  // Keyed by field id, holding only values whose data type is character; a repeated id keeps the
  // last value decoded.
  std::map<uint32_t, std::string> texts;
};

class OutgoingValuesTest : public SessionServerTest {
 protected:
  void SetUp() override {
    SessionServerTest::SetUp();
    server_.rpc().Handle(3, [this](const qxtest::RpcCall &call) { return Take<tw_create_entry_args_v12>(call, CODEC(tw_create_entry_args_v12)); });
    // A merge request is a create request followed by the merge type.
    server_.rpc().Handle(37, [this](const qxtest::RpcCall &call) { return Take<tw_create_entry_args_v12>(call, CODEC(tw_create_entry_args_v12)); });
    server_.rpc().Handle(2, [this](const qxtest::RpcCall &call) { return Take<tw_set_entry_args_v12>(call, CODEC(tw_set_entry_args_v12)); });
    Open();
  }

  // The copy is taken under the lock, so a test can read it while handlers still append.
  std::vector<Received> received() {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
  }

 private:
  template <class Args>
  qxtest::Reply Take(const qxtest::RpcCall &call, xdrproc_t codec) {
    Args args{};
    // Arguments that fail to decode get a GARBAGE_ARGS refusal and are not recorded.
    if (!qxtest::Decode(codec, call.arguments, &args)) return qxtest::Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    Received seen{call.procedure, {}};
    for (u_int i = 0; i < args.values.tw_pair_list_len; ++i) {
      const tw_pair &pair = args.values.tw_pair_list_val[i];
      if (pair.value.data_type == QX_DATA_TYPE_CHAR) seen.texts[pair.id] = pair.value.tw_value_u.text;
    }
    // The texts were already copied into std::string, so the decoded buffers can be released
    // before the reply is built.
    xdr_free(codec, reinterpret_cast<char *>(&args));
    {
      std::lock_guard<std::mutex> hold(lock_);
      received_.push_back(seen);
    }
    // A set request (2) is answered with a status result; create and merge are answered with an
    // entry id.
    if (call.procedure == 2) {
      tw_status_result_v12 result{};
      qxtest::EmptyTexts(&result.control);
      return qxtest::Reply::Success(qxtest::Encode(CODEC(tw_status_result_v12), &result));
    }
    tw_entry_id_result_v12 result{};
    qxtest::EmptyTexts(&result.control);
    // Copies the 15 digits and the terminating NUL, 16 bytes in all.
    std::memcpy(result.id, "000000000000042", 16);
    return qxtest::Reply::Success(qxtest::Encode(CODEC(tw_entry_id_result_v12), &result));
  }

  std::mutex lock_;
  std::vector<Received> received_;
};

// The item points at the caller's buffer instead of copying it, so a test can later check that
// very buffer.
QXFieldValueStruct TextValue(uint32_t field, char *text) {
  QXFieldValueStruct item{};
  item.fieldId = field;
  item.value.dataType = QX_DATA_TYPE_CHAR;
  item.value.value.text = text;
  return item;
}

TEST_F(OutgoingValuesTest, PasswordFieldsGoOutEncipheredAndTheCallersListStaysUnchanged) {
  char plain[] = "plain text", login[] = "secret", stored[] = "stored value";
  QXFieldValueStruct items[] = {TextValue(8, plain), TextValue(102, login), TextValue(123, stored)};
  QXFieldValueList values{3, items};
  char id[16] = "000000000000001";
  // The 16-byte char array is read as a single entry id.
  QXEntryIdList idList{1, reinterpret_cast<QXEntryId *>(id)};
  QXEntryId created;

  // Each pair holds the procedure its call must reach; the second loop matches recorded requests
  // to these by index, so the server must see them in this order.
  const std::vector<std::pair<uint32_t, std::function<int32_t()>>> calls = {
      {3, [&] { return QXCreateEntry(&control_, "Form", &values, created, &status_); }},
      {2, [&] { return QXSetEntry(&control_, "Form", &idList, &values, 0, 0, &status_); }},
      {37, [&] { return QXMergeEntry(&control_, "Form", &values, 1, created, &status_); }},
  };
  for (const auto &call : calls) {
    SCOPED_TRACE(call.first);
    // On failure, prints the first status message number, or 0 when status_ holds none.
    ASSERT_EQ(call.second(), 0) << (status_.numItems > 0 ? status_.statusList[0].messageNum : 0);
    // The caller's list, items and texts are the same as before.
    EXPECT_EQ(values.count, 3u);
    // Comparing pointers rather than contents checks that the session did not swap its own array
    // or strings into the caller's list.
    EXPECT_EQ(values.items, items);
    EXPECT_EQ(items[1].value.value.text, login);
    EXPECT_STREQ(login, "secret");
    EXPECT_EQ(items[2].value.value.text, stored);
    EXPECT_STREQ(stored, "stored value");
  }

  std::vector<Received> seen = received();
  ASSERT_EQ(seen.size(), 3u);
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].procedure);
    EXPECT_EQ(seen[i].procedure, calls[i].first);
    EXPECT_EQ(seen[i].texts[8], "plain text");
    EXPECT_TRUE(passwordcheck::HashMatches(seen[i].texts[102], "secret")) << seen[i].texts[102];
    // The enciphered form is 120 characters long even though the plain value, "stored value", has
    // 12.
    EXPECT_EQ(seen[i].texts[123].size(), 120u);
    EXPECT_EQ(passwordcheck::DecipherUnder(5, seen[i].texts[123]), "stored value");
  }
}

// A stored value of 120 characters that no key deciphers is not sent.
TEST_F(OutgoingValuesTest, PasswordValueThatCannotBeEncipheredStopsTheCallBeforeSending) {
  std::string garbage(120, 'A');
  QXFieldValueStruct items[] = {TextValue(123, &garbage[0])};
  QXFieldValueList values{1, items};
  QXEntryId created;
  // Besides the result, the test requires that no request was recorded and that the caller's
  // 120-character buffer is left as it was.
  EXPECT_EQ(QXCreateEntry(&control_, "Form", &values, created, &status_), 2);
  EXPECT_TRUE(sessiontest::HasEntry(status_, 9004));
  EXPECT_TRUE(received().empty());
  EXPECT_EQ(garbage, std::string(120, 'A'));
}

}  // namespace
