// Searching the entries of a form against the loopback server over TCP: the
// server's store evaluates the qualifier, cuts its replies into chunks and
// packs entry blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <zlib.h>

#include "qx/api/entry_lists.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/compress.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"
#include "session/session_state.h"
#include "session_workdir.h"

namespace {

std::string Id(int n) {
  char id[16];
  std::snprintf(id, sizeof id, "%015d", n);
  return id;
}

class EntryListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.Install(server_);
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(workDir_.Enter("qxentrylists"));
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "127.0.0.1");
    std::strcpy(control_.charset, "UTF-8");
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
    // Entries 1 to 5: field 8 holds the entry's number, field 9 whether it
    // is odd.
    std::lock_guard<std::mutex> hold(store_.lock);
    for (int n = 1; n <= 5; ++n)
      store_.entries[qxtest::EntryStore::Key("Form", Id(n))] = {{8, n}, {9, n % 2}};
  }
  void TearDown() override {
    QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
    server_.Stop();
    unsetenv("QXTCPPORT");
    ASSERT_TRUE(workDir_.Leave());
  }
  QXSessionState *Session() { return qxapi::FindSession(control_.sessionId); }
  size_t CallsOf(uint32_t procedure) {
    size_t n = 0;
    for (const qxtest::RpcCall &call : server_.Calls()) n += call.procedure == procedure;
    return n;
  }
  int32_t FirstNumber() const {
    return status_.numItems > 0 ? status_.statusList[0].messageNum : 0;
  }

  qxtest::RpcServer server_;
  qxtest::EntryStore store_;
  qxtest::SessionWorkDir workDir_;
  QXControlStruct control_;
  QXStatusList status_{};
};

// A qualifier "field `field` `operation` `value`".
struct Comparison {
  Comparison(uint32_t field, uint32_t operation, int32_t value) {
    relation.operation = operation;
    relation.operandLeft.tag = 1;
    relation.operandLeft.u.fieldId = field;
    relation.operandRight.tag = 2;
    relation.operandRight.u.value.dataType = static_cast<QXDataType>(2);
    relation.operandRight.u.value.value.integerValue = value;
    qualifier.operation = 4;
    qualifier.u.relationalOperation = &relation;
  }
  QXRelOpStruct relation{};
  QXQualifierStruct qualifier{};
};

std::vector<std::string> IdsOf(const QXEntryListList &list) {
  std::vector<std::string> ids;
  for (uint32_t i = 0; i < list.count; ++i) {
    EXPECT_EQ(list.items[i].entryId.count, 1u);
    ids.push_back(list.items[i].entryId.items[0]);
  }
  return ids;
}

TEST_F(EntryListsTest, ListsWithAndWithoutQualifierWindowAndMatchCount) {
  QXEntryListList list{};
  uint32_t matches = 99;
  ASSERT_EQ(QXGetListEntry(&control_, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list, &matches,
                           &status_),
            0);
  EXPECT_EQ(IdsOf(list), (std::vector<std::string>{Id(1), Id(2), Id(3), Id(4), Id(5)}));
  EXPECT_STREQ(list.items[0].shortDescription, ("Entry " + Id(1)).c_str());
  EXPECT_EQ(matches, 5u);
  EXPECT_EQ(Session()->lastMatchCount, 5u);
  FreeQXEntryListList(&list, 0);

  // The odd entries, from the second match on, at most one: the match count
  // counts all of them, the last match count too.
  Comparison odd(9, QX_REL_OP_EQUAL, 1);
  ASSERT_EQ(QXGetListEntry(&control_, "Form", &odd.qualifier, nullptr, nullptr, 1, 1, 0, &list,
                           &matches, &status_),
            0);
  EXPECT_EQ(IdsOf(list), (std::vector<std::string>{Id(3)}));
  EXPECT_EQ(matches, 3u);
  EXPECT_EQ(Session()->lastMatchCount, 3u);
  FreeQXEntryListList(&list, 0);
  // Without a match-count out-parameter it is the number returned.
  ASSERT_EQ(QXGetListEntry(&control_, "Form", &odd.qualifier, nullptr, nullptr, 0, 2, 0, &list,
                           nullptr, &status_),
            0);
  EXPECT_EQ(IdsOf(list), (std::vector<std::string>{Id(1), Id(3)}));
  EXPECT_EQ(Session()->lastMatchCount, 2u);
  FreeQXEntryListList(&list, 0);
}

TEST_F(EntryListsTest, ChunkedRepliesAreJoinedInOrderWithTheFirstChunksMatchCount) {
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.listChunk = 2;
  }
  Session()->connectionsReset = 1;  // a cancel left from before is cleared at the start
  QXEntryListList list{};
  uint32_t matches = 0;
  ASSERT_EQ(QXGetListEntry(&control_, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list, &matches,
                           &status_),
            0);
  EXPECT_EQ(IdsOf(list), (std::vector<std::string>{Id(1), Id(2), Id(3), Id(4), Id(5)}));
  EXPECT_EQ(matches, 5u);  // later chunks report 6 and 7
  EXPECT_EQ(CallsOf(5), 3u);
  std::lock_guard<std::mutex> hold(store_.lock);
  EXPECT_EQ(store_.listContinuations, (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(store_.listReplySizes, (std::vector<uint32_t>{500000, 500000, 500000}));
  FreeQXEntryListList(&list, 0);
}

TEST_F(EntryListsTest, MissingOutputsAndBadStatisticsAreRefusedWithoutACall) {
  QXStatisticsResultList results{};
  QXEntryBlockList blocks{};
  struct Case {
    const char *what;
    std::function<int32_t()> call;
    int32_t number;
  };
  const Case cases[] = {
      {"list without out list",
       [&] { return QXGetListEntry(&control_, "Form", nullptr, nullptr, nullptr, 0, 0, 0, nullptr,
                                   nullptr, &status_); }, 105},
      {"statistic 0",
       [&] { return QXGetEntryStatistics(&control_, "Form", nullptr, nullptr, 0, nullptr,
                                         &results, &status_); }, 126},
      {"statistic 6",
       [&] { return QXGetEntryStatistics(&control_, "Form", nullptr, nullptr, 6, nullptr,
                                         &results, &status_); }, 126},
      {"statistics without out list",
       [&] { return QXGetEntryStatistics(&control_, "Form", nullptr, nullptr, 1, nullptr, nullptr,
                                         &status_); }, 105},
      {"blocks without out list",
       [&] { return QXGetListEntryBlocks(&control_, "Form", nullptr, nullptr, nullptr, 0, 0, 0, 0,
                                         nullptr, nullptr, nullptr, &status_); }, 105},
  };
  (void)blocks;
  server_.ClearCalls();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(FirstNumber(), c.number);
  }
  EXPECT_TRUE(server_.Calls().empty());
}

TEST_F(EntryListsTest, StatisticsCountAndSumGroupedOverTheMatches) {
  QXStatisticsResultList results{};
  ASSERT_EQ(QXGetEntryStatistics(&control_, "Form", nullptr, nullptr, 1, nullptr, &results,
                                 &status_),
            0);
  ASSERT_EQ(results.count, 1u);
  EXPECT_EQ(results.items[0].result.value.integerValue, 5);
  FreeQXStatisticsResultList(&results, 0);

  // The sum of field 8 over entries 2 to 5, grouped by field 9.
  Comparison aboveOne(8, QX_REL_OP_GREATER, 1);
  QXFieldValueOrArithStruct target{};
  target.tag = 1;
  target.u.fieldId = 8;
  QXInternalId nine = 9;
  QXInternalIdList groupBy{1, &nine};
  ASSERT_EQ(QXGetEntryStatistics(&control_, "Form", &aboveOne.qualifier, &target, 2, &groupBy,
                                 &results, &status_),
            0);
  ASSERT_EQ(results.count, 2u);
  EXPECT_EQ(results.items[0].groupValues.items[0].value.integerValue, 0);
  EXPECT_EQ(results.items[0].result.value.integerValue, 2 + 4);
  EXPECT_EQ(results.items[1].groupValues.items[0].value.integerValue, 1);
  EXPECT_EQ(results.items[1].result.value.integerValue, 3 + 5);
  FreeQXStatisticsResultList(&results, 0);
}

TEST_F(EntryListsTest, EntryBlocksCarryTheMatchesAndOpenLocally) {
  Comparison odd(9, QX_REL_OP_EQUAL, 1);
  QXEntryListFieldStruct field8{8, 10, ""};
  QXEntryListFieldList fields{1, &field8};
  QXEntryBlockList blocks{};
  uint32_t returned = 0, matches = 0;
  ASSERT_EQ(QXGetListEntryBlocks(&control_, "Form", &odd.qualifier, &fields, nullptr, 4096, 0, 0,
                                 0, &blocks, &returned, &matches, &status_),
            0);
  EXPECT_EQ(returned, 3u);
  EXPECT_EQ(matches, 3u);
  EXPECT_EQ(Session()->lastMatchCount, 3u);
  ASSERT_EQ(blocks.count, 2u);  // two entries per block

  QXEntryListFieldValueList entries{};
  ASSERT_EQ(QXGetEntryBlock(&blocks, 1, &entries, &status_), 0);
  ASSERT_EQ(entries.count, 1u);
  EXPECT_STREQ(entries.items[0].entryId.items[0], Id(5).c_str());
  ASSERT_NE(entries.items[0].entryValues, nullptr);
  ASSERT_EQ(entries.items[0].entryValues->count, 1u);
  EXPECT_EQ(entries.items[0].entryValues->items[0].fieldId, 8u);
  EXPECT_EQ(entries.items[0].entryValues->items[0].value.value.integerValue, 5);
  FreeQXEntryListFieldValueList(&entries, 0);
  ASSERT_EQ(QXGetEntryBlock(&blocks, 0, &entries, &status_), 0);
  EXPECT_EQ(entries.count, 2u);
  FreeQXEntryListFieldValueList(&entries, 0);

  // Index at the count, no block list, no out list.
  struct Case {
    QXEntryBlockList *blocks;
    uint32_t index;
    QXEntryListFieldValueList *out;
    int32_t number;
    const char *appended;
  };
  for (const Case &c : {Case{&blocks, 2, &entries, 441, "entryBlockList"},
                        Case{nullptr, 0, &entries, 442, "entryBlockList"},
                        Case{&blocks, 0, nullptr, 105, "range"}}) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(QXGetEntryBlock(c.blocks, c.index, c.out, &status_), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(FirstNumber(), c.number);
    std::string text = status_.statusList[0].appendedText;
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), std::strlen(c.appended))),
              c.appended);
  }
  EXPECT_EQ(QXGetEntryBlock(&blocks, 0, &entries, nullptr), 4);
  FreeQXEntryBlockList(&blocks, 0);
}

TEST_F(EntryListsTest, DamagedOrUndecodableEntryBlocksGiveTheirNumbers) {
  // A block whose deflate stream is damaged, and a sound block whose bytes
  // are no entry list (a count of a billion entries and nothing after it).
  char *packed = nullptr;
  int packedLength = 0;
  const char garbage[] = "\x3b\x9a\xca\x00";
  ASSERT_EQ(cmpcompressbuffer(6, garbage, 4, &packed, &packedLength), 0);
  std::string undecodable(packed, packedLength);
  std::free(packed);
  std::string damaged = undecodable;
  damaged[9] = static_cast<char>(damaged[9] ^ 0x55);
  for (const auto &[bytes, number] :
       {std::pair<std::string, int32_t>{damaged, QX_CMP_DAMAGED}, {undecodable, 9009}}) {
    SCOPED_TRACE(number);
    QXEntryBlockStruct block{static_cast<uint32_t>(bytes.size()),
                             reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.data()))};
    QXEntryBlockList blocks{1, &block};
    QXEntryListFieldValueList entries{};
    EXPECT_EQ(QXGetEntryBlock(&blocks, 0, &entries, &status_), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(FirstNumber(), number);
    EXPECT_EQ(entries.count, 0u);
    EXPECT_EQ(entries.items, nullptr);
  }
}

}  // namespace
