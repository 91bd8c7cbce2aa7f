// The alert calls against the loopback server over TCP: alert events, the
// registration of the caller's port, the registered users and the count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "entry_session.h"
#include "qx/api/alerts.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/osprim.h"
#include "qxtest/maintenance_store.h"
#include "qxtest/rpc_server.h"
#include "qxtest/server_records.h"
#include "tw_entry.h"

namespace {

using qxtest::MaintenanceStore;

// The server reads and writes store_, so the destructor stops the server in its body, before
// store_ is destroyed.
class AlertCallsTest : public qxtest::EntrySessionTest {
 protected:
  AlertCallsTest() { store_.Install(server_.server); }
  ~AlertCallsTest() override { server_.server.Stop(); }

  MaintenanceStore store_;
};

TEST_F(AlertCallsTest, AlertEventSendsSevenValuesInOrderToTheFormTheServerNamed) {
  server_.alertForm = "Site Alerts";
  char entryId[16] = "stale";
  // The absent arguments are null, and the call still sends seven values.
  ASSERT_EQ(QXCreateAlertEvent(&control_, "Demo", "Disk full", 3, "first", nullptr, "third",
                               nullptr, entryId, &status_),
            0);
  EXPECT_NE(entryId[0], '\0');
  const qxtest::RpcCall *created = nullptr;
  std::vector<qxtest::RpcCall> calls = server_.server.Calls();
  // The last call with procedure 3 is taken as the entry creation. Its arguments are then decoded
  // with the protocol-12 codec.
  for (const qxtest::RpcCall &call : calls)
    if (call.procedure == 3) created = &call;
  ASSERT_NE(created, nullptr);
  qxtest::Decoded<tw_create_entry_args_v12> args(CODEC(tw_create_entry_args_v12),
                                                 created->arguments);
  ASSERT_TRUE(args.ok());
  EXPECT_STREQ(args->form, "Site Alerts");
  struct Expected {
    uint32_t id;
    uint32_t type;
    const char *text;  // the text of a character value
  } expected[] = {{2, 4, "Demo"}, {704, 4, "Disk full"}, {705, 2, nullptr}, {4, 4, "first"},
                  {703, 0, nullptr}, {701, 4, "third"}, {702, 0, nullptr}};
  ASSERT_EQ(args->values.tw_pair_list_len, 7u);
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const tw_pair &pair = args->values.tw_pair_list_val[i];
    EXPECT_EQ(pair.id, expected[i].id);
    EXPECT_EQ(pair.value.data_type, expected[i].type);
    if (expected[i].text != nullptr) {
      EXPECT_STREQ(pair.value.tw_value_u.text, expected[i].text);
    }
  }
  EXPECT_EQ(args->values.tw_pair_list_val[2].value.tw_value_u.integer, 3);

  // An empty alert text is refused with return code 2 and message 162, apparently before anything
  // is sent.
  EXPECT_EQ(QXCreateAlertEvent(&control_, "Demo", "", 3, nullptr, nullptr, nullptr, nullptr,
                               entryId, &status_),
            2);
  EXPECT_EQ(status_.statusList[0].messageNum, 162);
}

TEST_F(AlertCallsTest, RegistrationSendsAddressesPortAndTheLocaleOfTheUserLanguage) {
  struct Case {
    const char *language;
    // The locale is taken from the user-language file in the work directory. "jpn" adds its
    // charset, "enu" sends an empty locale, and "deu" is sent as it is.
    const char *locale;
  } cases[] = {{"jpn", "jpn;SJIS"}, {"enu", ""}, {"deu", "deu"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.language);
    qxtest::WriteUserLanguage(workDir_.path(), c.language);
    ASSERT_EQ(QXRegisterForAlerts(&control_, 1800, 5, &status_), 0);
    // The server thread writes alertRegistrations, so it is read only under the store's lock.
    std::lock_guard<std::mutex> hold(store_.lock);
    const MaintenanceStore::Registration &got = store_.alertRegistrations.back();
    EXPECT_EQ(got.procedure, 102u);
    EXPECT_EQ(got.locale, c.locale);
    EXPECT_EQ(got.port, 1800u);
    EXPECT_EQ(got.flags, 5u);
    EXPECT_EQ(got.server, "127.0.0.1");
  }
  char host[66] = "";
  ASSERT_EQ(gethostname(host, 65), 0);
  const char *address = oshostaddress(host);
  // The expected client address is the host's address, or the host name when it has none.
  // Deregistration must send the same value.
  const std::string local = address != nullptr ? address : host;

  // Deregistration is procedure 103, with flags 0 and an empty server field, unlike registration.
  ASSERT_EQ(QXDeregisterForAlerts(&control_, 1800, &status_), 0);
  std::lock_guard<std::mutex> hold(store_.lock);
  const MaintenanceStore::Registration &gone = store_.alertRegistrations.back();
  EXPECT_EQ(gone.procedure, 103u);
  EXPECT_EQ(gone.client, local);
  EXPECT_EQ(gone.port, 1800u);
  EXPECT_EQ(gone.flags, 0u);
  EXPECT_EQ(gone.server, "");
}

TEST_F(AlertCallsTest, AlertUsersAndCountComeFromTheServer) {
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.alertUsers = {"Demo", "Mary"};
    store_.alertCount = 17;
  }
  QXAccessNameList users{};
  ASSERT_EQ(QXGetListAlertUser(&control_, &users, &status_), 0);
  ASSERT_EQ(users.count, 2u);
  EXPECT_STREQ(users.items[1], "Mary");
  FreeQXAccessNameList(&users, 0);

  uint32_t count = 5;
  // No qualification: an empty one goes out.
  ASSERT_EQ(QXGetAlertCount(&control_, nullptr, &count, &status_), 0);
  EXPECT_EQ(count, 17u);
  // A relation in the protocol-7 form, which the server reads with its own
  // protocol-7 codec.
  QXRelOpStruct relation{};
  relation.operation = 1;
  relation.operandLeft.tag = 1;
  relation.operandLeft.u.fieldId = 7;
  relation.operandRight.tag = 2;
  relation.operandRight.u.value.dataType = QX_DATA_TYPE_INTEGER;
  relation.operandRight.u.value.value.integerValue = 2;
  QXQualifierStruct qualifier{};
  qualifier.operation = 4;
  qualifier.u.relationalOperation = &relation;
  ASSERT_EQ(QXGetAlertCount(&control_, &qualifier, &count, &status_), 0);
  std::lock_guard<std::mutex> hold(store_.lock);
  // The store records the qualifier operation of each call: 0 for the empty qualifier and then 4
  // for the relation.
  EXPECT_EQ(store_.alertCountOperations, (std::vector<uint32_t>{0, 4}));
}

}  // namespace
