// Server maintenance calls against the loopback server over TCP.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "entry_session.h"
#include "qx/api/server_maintenance.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qxtest/maintenance_store.h"
#include "qxtest/rpc_server.h"
#include "qxtest/server_records.h"

namespace {

using qxtest::MaintenanceStore;

// The fixture builds on EntrySessionTest, whose control_, status_ and server_ the tests use; the
// store is installed on the loopback server at construction, and Stop runs in the destructor body,
// which C++ runs before members such as store_ are destroyed.
class ServerMaintenanceTest : public qxtest::EntrySessionTest {
 protected:
  ServerMaintenanceTest() { store_.Install(server_.server); }
  ~ServerMaintenanceTest() override { server_.server.Stop(); }

  // The store is shared with the server's handlers, so every read of its fields below takes
  // store_.lock first.
  MaintenanceStore store_;
};

// The value is zero-initialised before it is typed, so the union bytes the integer does not cover
// stay zero.
QXValueStruct Integer(int32_t value) {
  QXValueStruct out{};
  out.dataType = QX_DATA_TYPE_INTEGER;
  out.value.integerValue = value;
  return out;
}

TEST_F(ServerMaintenanceTest, FullTextSettingsGoToTheServerAndComeBackByType) {
  // The value structs only point into these arrays, so the texts must stay alive until the set
  // call has returned.
  char words[2][4] = {"the", "and"};
  QXValueStruct stopWords[2] = {};
  for (int i = 0; i < 2; ++i) {
    stopWords[i].dataType = QX_DATA_TYPE_CHAR;
    stopWords[i].value.text = words[i];
  }
  // The union member filled must match infoType: type 2 carries a list of two text values, and
  // type 4 carries a single integer.
  QXFullTextInfoStruct items[2] = {};
  items[0].infoType = 2;
  items[0].u.valueList = {2, stopWords};
  items[1].infoType = 4;
  items[1].u.value = Integer(1);
  QXFullTextInfoList settings{2, items};
  ASSERT_EQ(QXSetFullTextInfo(&control_, &settings, &status_), 0);

  uint32_t asked[] = {4, 2, 5};
  QXFullTextInfoRequestList types{3, asked};
  // The out list starts with count 7 and no items, so the count of 2 checked below can only come
  // from the reply.
  QXFullTextInfoList got{7, nullptr};
  ASSERT_EQ(QXGetFullTextInfo(&control_, &types, &got, &status_), 0);
  // Replies follow the order asked (4 before 2), and a type that was never set is left out rather
  // than returned empty.
  ASSERT_EQ(got.count, 2u);  // type 5 was never set
  EXPECT_EQ(got.items[0].infoType, 4u);
  EXPECT_EQ(got.items[0].u.value.value.integerValue, 1);
  ASSERT_EQ(got.items[1].infoType, 2u);
  ASSERT_EQ(got.items[1].u.valueList.count, 2u);
  EXPECT_STREQ(got.items[1].u.valueList.items[0].value.text, "the");
  EXPECT_STREQ(got.items[1].u.valueList.items[1].value.text, "and");
  // The caller owns the reply's nested lists and texts and releases them through this call.
  FreeQXFullTextInfoList(&got, 0);

  // No out list: the reply is asked for and dropped.
  EXPECT_EQ(QXGetFullTextInfo(&control_, &types, nullptr, &status_), 0);
  std::lock_guard<std::mutex> hold(store_.lock);
  // Two requests are recorded: the one above, and the one with no out list, which is still sent to
  // the server.
  ASSERT_EQ(store_.fullTextAsked.size(), 2u);
  // All three asked types reach the server, 5 included.
  EXPECT_EQ(store_.fullTextAsked[0], (std::vector<uint32_t>{4, 2, 5}));
}

}  // namespace

namespace {

TEST_F(ServerMaintenanceTest, CancelGoesOutOnAPrivateSessionWithTheCallersCacheId) {
  // The caller's session has a connection of its own first.
  uint32_t type = 1;
  QXFullTextInfoRequestList types{1, &type};
  // This call opens the caller's own connection, and its id is read from the last recorded call.
  ASSERT_EQ(QXGetFullTextInfo(&control_, &types, nullptr, &status_), 0);
  std::vector<qxtest::RpcCall> before = server_.server.Calls();
  ASSERT_FALSE(before.empty());
  const uint64_t callers = before.back().connection;
  // The copy is taken before the cancel so the session id can be compared afterwards.
  QXControlStruct kept = control_;

  // The server must see this cache id in the cancel record, even though the cancel travels on
  // another connection.
  control_.cacheId = 4321;
  ASSERT_EQ(QXCancel(&control_, &status_), 0);
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    ASSERT_EQ(store_.cancels.size(), 1u);
    EXPECT_EQ(store_.cancels[0].cacheId, 4321);
    EXPECT_NE(store_.cancels[0].connection, callers);
  }
  EXPECT_EQ(control_.sessionId, kept.sessionId);  // the caller's session, untouched
  // The caller's session goes on over its own connection.
  ASSERT_EQ(QXGetFullTextInfo(&control_, &types, nullptr, &status_), 0);
  // After the cancel, the caller's next call still arrives on its original connection.
  EXPECT_EQ(server_.server.Calls().back().connection, callers);

  QXControlStruct gone = control_;
  // The session layer does not know this id, so cancel returns 3 with message 161 as its only
  // status entry.
  gone.sessionId = 0x7fff0001;
  EXPECT_EQ(QXCancel(&gone, &status_), 3);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 161);
}

TEST_F(ServerMaintenanceTest, ImpersonationOnConnectionsCallsEveryQueueClassOnce) {
  // The recorded calls are cleared first so that only the RPCs of this one API call are counted.
  server_.server.ClearCalls();
  ASSERT_EQ(QXSetImpersonatedUserOnConnections(&control_, "Other", &status_), 0);
  int calls = 0;
  for (const qxtest::RpcCall &call : server_.server.Calls()) {
    // Records of any procedure other than 47 are skipped.
    if (call.procedure != 47) continue;
    ++calls;
    // Each argument block is decoded with its codec; the user name passes through unchanged, and
    // cache_id is 0 in every block.
    qxtest::Decoded<tw_set_impersonated_user_args_v12> args(
        CODEC(tw_set_impersonated_user_args_v12), call.arguments);
    ASSERT_TRUE(args.ok());
    EXPECT_STREQ(args->user, "Other");
    EXPECT_EQ(args->cache_id, 0);
  }
  EXPECT_EQ(calls, 3);  // queue classes 0, 1 and 2, in turn
}

// The two calls outside the entry table end as its rows do: no status list
// gives 4, a session that does not exist 3 with ERROR 161 alone.
TEST_F(ServerMaintenanceTest, CancelAndImpersonationOnConnectionsRefuseLikeTheTableRows) {
  QXControlStruct gone = control_;
  gone.sessionId = 0x7fff0001;
  // Both calls are wrapped behind one signature so the loop can run the same refusal checks on
  // each of them.
  const struct {
    const char *what;
    std::function<int32_t(QXControlStruct *, QXStatusList *)> call;
  } calls[] = {
      {"cancel", [](QXControlStruct *c, QXStatusList *s) { return QXCancel(c, s); }},
      {"impersonation on connections",
       [](QXControlStruct *c, QXStatusList *s) {
         return QXSetImpersonatedUserOnConnections(c, "Other", s);
       }},
  };
  // The calls are cleared here so the final check proves that neither refusal sent anything to the
  // server.
  server_.server.ClearCalls();
  for (const auto &c : calls) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(&control_, nullptr), 4);
    // A warning placed in the list beforehand: after the refusal only the ERROR 161 is left, so
    // the earlier entry is not kept.
    AppendStatus(&status_, QX_MSG_WARNING, 4711, "left from an earlier call");
    EXPECT_EQ(c.call(&gone, &status_), 3);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
    EXPECT_EQ(status_.statusList[0].messageNum, 161);
  }
  EXPECT_TRUE(server_.server.Calls().empty());
}

TEST_F(ServerMaintenanceTest, FormCacheCheckHandsOverWhatWasAskedForAndFreesTheRest) {
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    // The five numbers come back in order as the form-changed time, the active-link count, the
    // changed count, the groups time and the user time.
    const int32_t numbers[5] = {1700000001, 12, 3, 1700000002, 1700000003};
    std::copy(numbers, numbers + 5, store_.formCacheNumbers);
    store_.changedMenus = {"Menu A", "Menu B"};
    store_.changedGuides = {"Guide"};
  }
  // Every output starts at 1, so any value left unwritten would fail its check.
  QXTimestamp formChanged = 1, groups = 1, user = 1;
  uint32_t activeLinks = 1, changed = 1;
  // The list starts with count 5 and no items; the reply replaces both with one name.
  QXNameList guides{5, nullptr};
  // The menu list is not asked for: the reply's names are released.
  ASSERT_EQ(QXValidateFormCache(&control_, "Orders", 10, 20, 30, &formChanged, &activeLinks,
                                &changed, nullptr, &groups, &user, &guides, &status_),
            0);
  EXPECT_EQ(formChanged, 1700000001);
  EXPECT_EQ(activeLinks, 12u);
  EXPECT_EQ(changed, 3u);
  EXPECT_EQ(groups, 1700000002);
  EXPECT_EQ(user, 1700000003);
  ASSERT_EQ(guides.count, 1u);
  EXPECT_STREQ(guides.items[0], "Guide");
  FreeQXNameList(&guides, 0);
  std::lock_guard<std::mutex> hold(store_.lock);
  ASSERT_EQ(store_.formCacheAsked.size(), 1u);
  EXPECT_EQ(store_.formCacheAsked[0].form, "Orders");
  // times[2] is the third time argument, 30, and the form name is passed as given.
  EXPECT_EQ(store_.formCacheAsked[0].times[2], 30);
}

TEST_F(ServerMaintenanceTest, CandidateCallsRefuseBeforeTheSessionAndHandOverTheLists) {
  // The out lists start empty, and only the successful calls further down fill them.
  QXCompoundSchemaList schemas{};
  QXFieldMappingList mappings{};
  QXFieldLimitList limits{};
  QXUnsignedIntList dataTypes{};
  QXCompoundSchema form{};
  // The server records form type 4 in candidateFormTypes, as the last check shows.
  form.schemaType = 4;
  QXControlStruct gone = control_;
  gone.sessionId = 0x7fff0001;
  struct Case {
    const char *what;
    std::function<int32_t()> call;
    int32_t number;
  } refusals[] = {
      {"kind 6, no session", [&] { return QXGetListExtSchemaCandidates(&gone, 6, &schemas, &status_); }, 233},
      {"no schema list", [&] { return QXGetListExtSchemaCandidates(&control_, 1, nullptr, &status_); }, 105},
      {"no form", [&] {
         return QXGetMultipleExtFieldCandidates(&gone, nullptr, &mappings, &limits, &dataTypes, &status_);
       }, 233},
      {"no limit list", [&] {
         return QXGetMultipleExtFieldCandidates(&gone, &form, &mappings, nullptr, &dataTypes, &status_);
       }, 105},
  };
  // The "no limit list" case uses the unknown session yet expects 105, so that null check is made
  // before the session lookup.
  for (const Case &c : refusals) {
    SCOPED_TRACE(c.what);
    // Each case expects 2 with exactly one entry, so the previous case's entry does not remain.
    EXPECT_EQ(c.call(), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageNum, c.number);
  }

  {
    std::lock_guard<std::mutex> hold(store_.lock);
    // Two schema types and two integer limits are stored for the success path.
    store_.schemaTypes = {1, 4};
    store_.fieldLimits = {{-5, 5}, {0, 99}};
  }
  ASSERT_EQ(QXGetListExtSchemaCandidates(&control_, 3, &schemas, &status_), 0);
  ASSERT_EQ(schemas.count, 2u);
  EXPECT_EQ(schemas.items[1].schemaType, 4u);
  FreeQXCompoundSchemaList(&schemas, 0);
  // All three out lists come back with two items each, matching the two stored limits.
  ASSERT_EQ(QXGetMultipleExtFieldCandidates(&control_, &form, &mappings, &limits, &dataTypes, &status_), 0);
  ASSERT_EQ(limits.count, 2u);
  EXPECT_EQ(limits.items[1].u.integerLimit.highRange, 99);
  EXPECT_EQ(mappings.count, 2u);
  EXPECT_EQ(dataTypes.count, 2u);
  FreeQXFieldMappingList(&mappings, 0);
  FreeQXFieldLimitList(&limits, 0);
  FreeQXUnsignedIntList(&dataTypes, 0);
  std::lock_guard<std::mutex> hold(store_.lock);
  // Only kind 3 and form type 4 from the successful calls were recorded, so the four refusals sent
  // nothing.
  EXPECT_EQ(store_.candidateKinds, (std::vector<uint32_t>{3}));
  EXPECT_EQ(store_.candidateFormTypes, (std::vector<uint32_t>{4}));
}

TEST_F(ServerMaintenanceTest, RatioSetsComeOnePerDate) {
  QXTimestamp dates[2] = {100, 200};
  QXTimestampList asked{2, dates};
  QXTextStringList sets{};
  ASSERT_EQ(QXGetMultipleCurrencyRatioSets(&control_, &asked, &sets, &status_), 0);
  ASSERT_EQ(sets.count, 2u);
  // Each text starts with its date, so the sets come back in the order the dates were asked.
  EXPECT_STREQ(sets.items[0], "100:USDEUR0.9/USDJPY150");
  EXPECT_STREQ(sets.items[1], "200:USDEUR0.9/USDJPY150");
  FreeQXTextStringList(&sets, 0);
  // No dates and no out-list: an empty request, the answer dropped.
  EXPECT_EQ(QXGetMultipleCurrencyRatioSets(&control_, nullptr, nullptr, &status_), 0);
  std::lock_guard<std::mutex> hold(store_.lock);
  ASSERT_EQ(store_.ratioDates.size(), 2u);
  // Two requests are recorded, and the second, with no date list, carries no dates.
  EXPECT_TRUE(store_.ratioDates[1].empty());
}

}  // namespace
