// Termination of a session that is kept past it, the sign-off of the list
// programs, and the id of the last entry a session made, driven through the
// session state behind the control record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "entry_session.h"
#include "info_server.h"
#include "qx/api/bulk.h"
#include "qx/api/entry.h"
#include "qx/api/session_config.h"
#include "records/record_heap.h"
#include "server_codec.h"
#include "tw_entry.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

using namespace sessiontest;

class KeptSessionTest : public SessionServerTest {
 protected:
  QXSessionState *Session() { return qxapi::FindSession(control_.sessionId).get(); }

  std::vector<Seen> SignOffs() {
    std::vector<Seen> out;
    for (const Seen &s : server_.seen())
      if (s.procedure == 47) out.push_back(s);
    return out;
  }
};

TEST_F(KeptSessionTest, KeptSessionSignsOffItsIdentityAndKeepsEverything) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  QXSessionState *session = Session();
  ASSERT_NE(session, nullptr);
  session->keepSessionOnTermination = 1;
  QXServerConnection *connection = session->connections[kQueueFast];
  ASSERT_NE(connection, nullptr);
  uintptr_t handle = control_.sessionId;

  control_.cacheId = 41;
  EXPECT_EQ(QXTermination(&control_, &status_), 0);
  EXPECT_EQ(control_.sessionId, handle);
  EXPECT_EQ(Session(), session);
  EXPECT_EQ(session->connections[kQueueFast], connection);
  EXPECT_EQ(server_.rpc().ConnectionCount(), 1u);
  std::vector<Seen> signOffs = SignOffs();
  ASSERT_EQ(signOffs.size(), 1u);
  EXPECT_EQ(signOffs[0].program, kFastProgram);
  EXPECT_EQ(signOffs[0].signOffCacheId, 41);
  EXPECT_EQ(signOffs[0].user, "Demo");

  // Later calls run on the same connection.
  EXPECT_EQ(Ask({1}), 0);
  EXPECT_EQ(server_.rpc().ConnectionCount(), 1u);

  // Without a cache id nothing is sent.
  control_.cacheId = 0;
  EXPECT_EQ(QXTermination(&control_, &status_), 0);
  EXPECT_EQ(SignOffs().size(), 1u);

  // A refused sign-off is reported; the session still stays.
  control_.cacheId = 41;
  server_.rpc().Script(47, {qxtest::Reply::Refuse(qxtest::AcceptStat::SystemErr),
                            qxtest::Reply::Refuse(qxtest::AcceptStat::SystemErr)});
  EXPECT_EQ(QXTermination(&control_, &status_), 2);
  EXPECT_EQ(Session(), session);

  // Once the variable is cleared the session ends as usual.
  session->keepSessionOnTermination = 0;
  EXPECT_EQ(QXTermination(&control_, &status_), 0);
  EXPECT_EQ(control_.sessionId, 0u);
}

TEST_F(KeptSessionTest, ListConnectionSignsOffEachListProgramInUse) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  QXSessionState *session = Session();
  ASSERT_NE(session, nullptr);
  for (uint32_t program : {390635u, 390637u}) server_.rpc().ServeProgram(program);

  // A list-queue connection of the same identity with ids on programs
  // 390635 (slot 0), 390637 (slot 2) and 390600 (slot 35); slot 1 holds no
  // id and slot 3 the id 0, which is not signed off.
  auto *list = static_cast<QXServerConnection *>(std::calloc(1, sizeof(QXServerConnection)));
  *list = *session->connections[kQueueFast];
  list->key1 = list->key2 = nullptr;
  list->next = nullptr;
  std::fill(std::begin(list->cachedIds), std::end(list->cachedIds), -1);
  list->cachedIds[0] = 5;
  list->cachedIds[2] = 6;
  list->cachedIds[3] = 0;
  list->cachedIds[35] = 9;
  session->connections[kQueueList] = list;

  EXPECT_EQ(QXTermination(&control_, &status_), 0);
  EXPECT_EQ(control_.sessionId, 0u);
  std::vector<std::pair<uint32_t, int32_t>> got;
  for (const Seen &s : SignOffs()) got.emplace_back(s.program, s.signOffCacheId);
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, int32_t>>{
                     {kFastProgram, 77}, {390635u, 5}, {390637u, 6}, {kAdminProgram, 9}}));
}

class LastCreatedIdTest : public qxtest::EntrySessionTest {
 protected:
  // Session variable 1957.
  std::string LastCreated() {
    QXValueStruct value{};
    QXStatusList status{};
    EXPECT_EQ(QXGetSessionVariable(&control_, 1957, &value, &status), 0);
    std::string text = value.dataType == QX_DATA_TYPE_CHAR && value.value.text != nullptr
                           ? value.value.text
                           : "(none)";
    FreeQXValueStruct(&value, 0);
    FreeQXStatusList(&status, 0);
    return text;
  }
};

TEST_F(LastCreatedIdTest, CreateAndMergeKeepTheIdOnlyWhenTheyWereAnsweredWithoutError) {
  EXPECT_EQ(LastCreated(), "");
  QXFieldValueStruct item{};
  item.fieldId = 8;
  item.value.dataType = static_cast<QXDataType>(2);
  QXFieldValueList values{1, &item};
  QXEntryId id;
  ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
  EXPECT_EQ(LastCreated(), "000000000000001");
  ASSERT_EQ(QXMergeEntry(&control_, "Form", &values, 1, id, &status_), 0);
  EXPECT_EQ(LastCreated(), "000000000000002");
  // A queued create leaves it alone, and so does the transaction's end.
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
  ASSERT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, nullptr, &status_), 0);
  EXPECT_EQ(LastCreated(), "000000000000002");
  // An id that comes with an error reaches the caller but not the session;
  // a warning does not stop it.
  static char text[] = "";
  for (uint32_t type : {2u, 1u}) {
    server_.server.Handle(37, [type](const qxtest::RpcCall &) {
      tw_status entry{type, 4711, text, text};
      tw_entry_id_result_v12 result{};
      qxtest::EmptyTexts(&result.control);
      std::memcpy(result.id, type == 2 ? "000000000000042" : "000000000000043", 16);
      result.status = {1, &entry};
      return qxtest::Reply::Success(
          qxtest::Encode(reinterpret_cast<xdrproc_t>(xdr_tw_entry_id_result_v12), &result));
    });
    EXPECT_EQ(QXMergeEntry(&control_, "Form", &values, 1, id, &status_), static_cast<int32_t>(type));
    EXPECT_STREQ(id, type == 2 ? "000000000000042" : "000000000000043");
    EXPECT_EQ(LastCreated(), type == 2 ? "000000000000002" : "000000000000043");
  }
}

TEST_F(LastCreatedIdTest, QueueingThatRunsOutOfMemoryQueuesNothing) {
  QXFieldValueStruct item{};
  item.fieldId = 8;
  item.value.dataType = static_cast<QXDataType>(2);
  QXFieldValueList values{1, &item};
  QXEntryId id;
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  QXSessionState *session = qxapi::FindSession(control_.sessionId).get();
  ASSERT_NE(session, nullptr);
  // Each allocation of the record heap fails in turn, until a call gets
  // through without one failing.
  bool queued = false;
  int refused = 0;
  for (uint64_t n = 1; n < 50 && !queued; ++n) {
    SCOPED_TRACE(n);
    uint32_t before = session->bulkCount;
    qx::rec::heapFailAt(n);
    int32_t result = QXCreateEntry(&control_, "Form", &values, id, &status_);
    qx::rec::heapFailAt(0);
    queued = result == 0;
    if (queued) {
      EXPECT_EQ(session->bulkCount, before + 1);
      continue;
    }
    ++refused;
    EXPECT_EQ(result, 2);
    EXPECT_EQ(session->bulkCount, before);
    ASSERT_GE(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageNum, 154);
  }
  EXPECT_TRUE(queued);
  EXPECT_GT(refused, 0);
  QXBulkEntryReturnList results{};
  ASSERT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 0);
  EXPECT_EQ(results.count, 1u);
  FreeQXBulkEntryReturnList(&results, 0);
}

}  // namespace
