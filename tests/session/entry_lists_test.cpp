// Searching the entries of a form against the loopback server over TCP: the
// server's store evaluates the qualifier, cuts its replies into chunks and
// packs entry blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <map>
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
#include "tw_lists.h"
#include "ops/entry_lists.h"
#include "session/session_state.h"
#include "entry_session.h"
#include "session_workdir.h"

namespace {

// Formats n as a fifteen-digit, zero-padded decimal, for example Id(7) gives "000000000000007".
// Every id of a non-negative int has the same width, so string order matches numeric order. The
// buffer of 16 holds the fifteen digits and the terminating NUL.
std::string Id(int n) {
  char id[16];
  std::snprintf(id, sizeof id, "%015d", n);
  return id;
}

// Fixture for the entry-list calls. It seeds the loopback server's store with five entries of form
// "Form" and gives helpers to reach the session state, count the calls the server received and
// read the first status number.
class EntryListsTest : public qxtest::EntrySessionTest {
 protected:
  // The base SetUp runs first so that server_ and control_ are ready. The entries are then written
  // while server_.lock is held, because the server reads the same store when it answers calls.
  void SetUp() override {
    EntrySessionTest::SetUp();
    // Entries 1 to 5: field 8 holds the entry's number, field 9 whether it
    // is odd.
    std::lock_guard<std::mutex> hold(server_.lock);
    // For example, n = 3 stores field 8 = 3 and field 9 = 1, and n = 4 stores field 8 = 4 and
    // field 9 = 0. The odd entries are therefore 1, 3 and 5.
    for (int n = 1; n <= 5; ++n)
      server_.entries[qxtest::EntryStore::Key("Form", Id(n))] = {{8, n}, {9, n % 2}};
  }
  // Looks up the session state by control_.sessionId and returns a raw pointer. The tests use it
  // to read lastMatchCount and to set connectionsReset directly.
  QXSessionState *Session() { return qxapi::FindSession(control_.sessionId).get(); }
  // Counts the calls the server recorded with the given procedure number. Each comparison adds 0
  // or 1, so the result is the number of matching calls since the last ClearCalls.
  size_t CallsOf(uint32_t procedure) {
    size_t n = 0;
    for (const qxtest::RpcCall &call : server_.server.Calls()) n += call.procedure == procedure;
    return n;
  }
  // Returns the messageNum of the first status item, or 0 when the status list is empty, so a test
  // can call it without indexing an empty list.
  int32_t FirstNumber() const {
    return status_.numItems > 0 ? status_.statusList[0].messageNum : 0;
  }
};

// A qualifier "field `field` `operation` `value`".
struct Comparison {
  // Builds the relation with its left operand as a field id (tag 1) and its right operand as an
  // integer value (tag 2), then points qualifier at relation. Because qualifier holds the address
  // of this object's own relation, a copied or moved Comparison would still point at the original.
  // Each test therefore keeps one in place for as long as its qualifier is used.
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
  // Both members are value-initialized, so every union member and field that the constructor does
  // not set is zero.
  QXRelOpStruct relation{};
  QXQualifierStruct qualifier{};
};

// Collects the single id part of each item in list order. An item whose id does not have exactly
// one part is reported as a test failure, but its first part is still taken.
std::vector<std::string> IdsOf(const QXEntryListList &list) {
  std::vector<std::string> ids;
  for (uint32_t i = 0; i < list.count; ++i) {
    EXPECT_EQ(list.items[i].entryId.count, 1u);
    ids.push_back(list.items[i].entryId.items[0]);
  }
  return ids;
}

TEST_F(EntryListsTest, ListsWithAndWithoutQualifierWindowAndMatchCount) {
  // A null qualifier selects every entry. With a start of 0 and a maximum of 0 the call returns
  // all five entries.
  QXEntryListList list{};
  // Starts at 99 so the check below proves that the call overwrote it.
  uint32_t matches = 99;
  ASSERT_EQ(QXGetListEntry(&control_, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list, &matches,
                           &status_),
            0);
  EXPECT_EQ(IdsOf(list), (std::vector<std::string>{Id(1), Id(2), Id(3), Id(4), Id(5)}));
  EXPECT_STREQ(list.items[0].shortDescription, ("Entry " + Id(1)).c_str());
  EXPECT_EQ(matches, 5u);
  // The session keeps the match count of its last list call, and it is checked after each call.
  EXPECT_EQ(Session()->lastMatchCount, 5);
  FreeQXEntryListList(&list, 0);

  // The odd entries, from the second match on, at most one: the match count
  // counts all of them, the last match count too.
  Comparison odd(9, QX_REL_OP_EQUAL, 1);
  // The odd entries are 1, 3 and 5. A start of 1 skips entry 1 and a maximum of 1 keeps only entry
  // 3, while the match count stays 3.
  ASSERT_EQ(QXGetListEntry(&control_, "Form", &odd.qualifier, nullptr, nullptr, 1, 1, 0, &list,
                           &matches, &status_),
            0);
  EXPECT_EQ(IdsOf(list), (std::vector<std::string>{Id(3)}));
  EXPECT_EQ(matches, 3u);
  EXPECT_EQ(Session()->lastMatchCount, 3);
  FreeQXEntryListList(&list, 0);
  // Without a match-count out-parameter it is the number returned.
  ASSERT_EQ(QXGetListEntry(&control_, "Form", &odd.qualifier, nullptr, nullptr, 0, 2, 0, &list,
                           nullptr, &status_),
            0);
  // With a start of 0 and a maximum of 2 the call returns entries 1 and 3. Since no match count
  // was asked for, lastMatchCount becomes the 2 returned.
  EXPECT_EQ(IdsOf(list), (std::vector<std::string>{Id(1), Id(3)}));
  EXPECT_EQ(Session()->lastMatchCount, 2);
  FreeQXEntryListList(&list, 0);
}

TEST_F(EntryListsTest, ChunkedRepliesAreJoinedInOrderWithTheFirstChunksMatchCount) {
  {
    std::lock_guard<std::mutex> hold(server_.lock);
    // The server cuts each list reply into chunks of two entries, so the five entries arrive as 2,
    // 2 and 1, one call per chunk.
    server_.listChunk = 2;
  }
  Session()->connectionsReset = 1;  // a cancel left from before is cleared at the start
  QXEntryListList list{};
  uint32_t matches = 0;
  ASSERT_EQ(QXGetListEntry(&control_, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list, &matches,
                           &status_),
            0);
  EXPECT_EQ(IdsOf(list), (std::vector<std::string>{Id(1), Id(2), Id(3), Id(4), Id(5)}));
  EXPECT_EQ(matches, 5u);  // later chunks report 6 and 7
  // Procedure 5 is the list call the server counts. Five entries at two per chunk need three
  // calls.
  EXPECT_EQ(CallsOf(5), 3u);
  std::lock_guard<std::mutex> hold(server_.lock);
  // Each follow-up request carries the number of entries already received: 0, then 2, then 4.
  EXPECT_EQ(server_.listContinuations, (std::vector<int32_t>{0, 2, 4}));
  // Every one of the three requests asks for the same reply size.
  EXPECT_EQ(server_.listReplySizes, (std::vector<uint32_t>{500000, 500000, 500000}));
  FreeQXEntryListList(&list, 0);
}

// A cancel that arrives while a chunk is on its way stops the fetch before
// the next call: the call fails and hands out nothing.
TEST_F(EntryListsTest, CancelBetweenChunksEndsTheFetchBeforeTheNextCall) {
  // The handler below captures this pointer so that it can set the session's cancel flag while it
  // answers.
  QXSessionState *session = Session();
  // Replaces the server's answer to procedure 5 with a reply built by hand. The reply holds one
  // entry and a match count of 2, and is marked as not the last chunk. While building it, the
  // handler sets the session's connectionsReset flag, as a cancel arriving mid-chunk would.
  server_.server.Handle(5, [session](const qxtest::RpcCall &) {
    // A writable empty string gives every text field of the control part a non-null value before
    // encoding.
    static char empty[] = "";
    tw_list_entry_result_v12 result{};
    for (char **text : {&result.control.user, &result.control.password, &result.control.spare,
                        &result.control.locale, &result.control.charset,
                        &result.control.time_zone, &result.control.date_format,
                        &result.control.time_format, &result.control.separators})
      *text = empty;
    std::string id = Id(1);
    char description[] = "Entry";
    tw_entry_list_item item{};
    // The id buffer is viewed as an array of one tw_entry_id. The string id lives until the reply
    // has been encoded below.
    item.ids = {1, reinterpret_cast<tw_entry_id *>(id.data())};
    item.description = description;
    result.entries = {1, &item};
    result.matches = 2;
    result.control.long_2 = 1;
    result.control.last_chunk = 0;  // more would follow
    // The flag is set with release order before the reply goes out, so the client sees the cancel
    // once this chunk has arrived and before it would send the next call.
    __atomic_store_n(&session->connectionsReset, 1, __ATOMIC_RELEASE);
    // xdr_sizeof gives the exact encoded size, and the buffer is sized to it so the memory stream
    // can hold the whole encoded result.
    std::vector<uint8_t> bytes(xdr_sizeof(reinterpret_cast<xdrproc_t>(xdr_tw_list_entry_result_v12),
                                          &result));
    XDR stream;
    xdrmem_create(&stream, reinterpret_cast<char *>(bytes.data()),
                  static_cast<u_int>(bytes.size()), XDR_ENCODE);
    EXPECT_TRUE(xdr_tw_list_entry_result_v12(&stream, &result));
    xdr_destroy(&stream);
    return qxtest::Reply::Success(bytes);
  });
  QXEntryListList list{};
  uint32_t matches = 0;
  // The call returns 2. The checks below show that only the first call was made and that the out
  // list stays empty, with a null items pointer.
  EXPECT_EQ(QXGetListEntry(&control_, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list, &matches,
                           &status_),
            2);
  EXPECT_EQ(CallsOf(5), 1u);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.items, nullptr);
}

TEST_F(EntryListsTest, MissingOutputsAndBadStatisticsAreRefusedWithoutACall) {
  QXStatisticsResultList results{};
  QXEntryBlockList blocks{};
  // Each case pairs a call that is missing an output, or that names a statistic outside the
  // accepted range, with the status number it must report.
  struct Case {
    const char *what;
    std::function<int32_t()> call;
    int32_t number;
  };
  // The lambdas capture by reference, so each one uses the fixture's control_, status_ and the
  // local results when it runs in the loop.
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
  // Clears the call log so the final check sees only what these cases sent.
  server_.server.ClearCalls();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case fails with 2 and exactly one status item, checked before its number is read.
    EXPECT_EQ(c.call(), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(FirstNumber(), c.number);
  }
  // No case reached the server: each was refused before any call was sent.
  EXPECT_TRUE(server_.server.Calls().empty());
}

TEST_F(EntryListsTest, StatisticsCountAndSumGroupedOverTheMatches) {
  QXStatisticsResultList results{};
  // Statistic 1 with no qualifier and no target gives 5, the number of entries in the store.
  ASSERT_EQ(QXGetEntryStatistics(&control_, "Form", nullptr, nullptr, 1, nullptr, &results,
                                 &status_),
            0);
  ASSERT_EQ(results.count, 1u);
  EXPECT_EQ(results.items[0].result.value.integerValue, 5);
  FreeQXStatisticsResultList(&results, 0);

  // The sum of field 8 over entries 2 to 5, grouped by field 9.
  Comparison aboveOne(8, QX_REL_OP_GREATER, 1);
  // Tag 1 makes the target a field id, the same convention as the left operand of a Comparison.
  QXFieldValueOrArithStruct target{};
  target.tag = 1;
  target.u.fieldId = 8;
  QXInternalId nine = 9;
  // A group-by list of one field id, 9, so the results are split by whether the entry is odd.
  QXInternalIdList groupBy{1, &nine};
  // Field 8 > 1 keeps entries 2 to 5. Statistic 2 sums field 8 within each value of field 9: group
  // 0 gives 2 + 4 = 6 and group 1 gives 3 + 5 = 8, with group 0 listed first.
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
  // Asks for field 8 in each entry of the blocks.
  QXEntryListFieldStruct field8{8, 10, ""};
  QXEntryListFieldList fields{1, &field8};
  QXEntryBlockList blocks{};
  uint32_t returned = 0, matches = 0;
  // The three odd entries match. The blocks come back with two entries each, so entries 1 and 3
  // fill block 0 and entry 5 is alone in block 1.
  ASSERT_EQ(QXGetListEntryBlocks(&control_, "Form", &odd.qualifier, &fields, nullptr, 4096, 0, 0,
                                 0, &blocks, &returned, &matches, &status_),
            0);
  EXPECT_EQ(returned, 3u);
  EXPECT_EQ(matches, 3u);
  EXPECT_EQ(Session()->lastMatchCount, 3);
  ASSERT_EQ(blocks.count, 2u);  // two entries per block

  QXEntryListFieldValueList entries{};
  // QXGetEntryBlock unpacks one block by index into its own list of entries with their values. The
  // list is freed before the next unpack reuses it.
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
  // The three cases are an index equal to the block count (2 of 2), no block list, and no out
  // list. Each has the number it must report and the text its appended message must end with.
  for (const Case &c : {Case{&blocks, 2, &entries, 441, "entryBlockList"},
                        Case{nullptr, 0, &entries, 442, "entryBlockList"},
                        Case{&blocks, 0, nullptr, 105, "range"}}) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(QXGetEntryBlock(c.blocks, c.index, c.out, &status_), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(FirstNumber(), c.number);
    std::string text = status_.statusList[0].appendedText;
    // std::min keeps substr in range when the appended text is shorter than the expected ending,
    // so the comparison fails instead of throwing.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), std::strlen(c.appended))),
              c.appended);
  }
  // Without a status list the call returns 4 instead of 2.
  EXPECT_EQ(QXGetEntryBlock(&blocks, 0, &entries, nullptr), 4);
  FreeQXEntryBlockList(&blocks, 0);
}

TEST_F(EntryListsTest, DamagedOrUndecodableEntryBlocksGiveTheirNumbers) {
  // A block whose deflate stream is damaged, and a sound block whose bytes
  // are no entry list (a count of a billion entries and nothing after it).
  char *packed = nullptr;
  int packedLength = 0;
  const char garbage[] = "\x3b\x9a\xca\x00";
  // Compresses the four bytes into a heap buffer. The buffer is copied into a string and released
  // with std::free.
  ASSERT_EQ(cmpcompressbuffer(6, garbage, 4, &packed, &packedLength), 0);
  std::string undecodable(packed, packedLength);
  std::free(packed);
  // The copy has byte 9 XORed with 0x55, so its deflate stream no longer decodes, while
  // undecodable stays a sound block of unusable content.
  std::string damaged = undecodable;
  damaged[9] = static_cast<char>(damaged[9] ^ 0x55);
  // The damaged block must report QX_CMP_DAMAGED, and the sound but undecodable one must report
  // 9009.
  for (const auto &[bytes, number] :
       {std::pair<std::string, int32_t>{damaged, QX_CMP_DAMAGED}, {undecodable, 9009}}) {
    SCOPED_TRACE(number);
    // The block points into the string's own bytes. The string keeps ownership, so blocks is not
    // freed here.
    QXEntryBlockStruct block{static_cast<uint32_t>(bytes.size()),
                             reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.data()))};
    QXEntryBlockList blocks{1, &block};
    QXEntryListFieldValueList entries{};
    EXPECT_EQ(QXGetEntryBlock(&blocks, 0, &entries, &status_), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(FirstNumber(), number);
    // A failed unpack leaves the out list empty, with a null items pointer.
    EXPECT_EQ(entries.count, 0u);
    EXPECT_EQ(entries.items, nullptr);
  }
}

// ---- several entries by id ----------------------------------------------------

class MultipleEntriesTest : public EntryListsTest {
 protected:
  // Asks about ids 1, 2, 3 and 9. The store holds no entry 9, so the fourth id is always the
  // missing one.
  void SetUp() override {
    EntryListsTest::SetUp();
    for (int n : {1, 2, 3, 9}) ids_.push_back(Id(n));
    // The id lists point into the buffers of the strings in ids_, which is fully built before any
    // pointer is taken. Changing ids_ afterwards could move those buffers.
    for (std::string &id : ids_) lists_.push_back({1, reinterpret_cast<QXEntryId *>(id.data())});
  }
  // Sets the byte size at which the server cuts multiple-entry replies, and writes text fields
  // into the stored entries. Both are done under server_.lock.
  void Seed(size_t chunkBytes, const std::map<std::string, std::map<uint32_t, std::string>> &texts) {
    std::lock_guard<std::mutex> hold(server_.lock);
    server_.multipleChunkBytes = chunkBytes;
    for (const auto &[id, fields] : texts)
      for (const auto &[field, text] : fields) server_.entries[qxtest::EntryStore::Key("Form", id)][field] = text;
  }
  // Asks the first `count` ids for `fields`.
  int32_t Get(size_t count, std::vector<QXInternalId> fields, bool wantValues = true) {
    // The field ids are kept in a member so that the pointer passed in fieldIds stays valid for
    // the whole call.
    fields_ = std::move(fields);
    QXEntryIdListList ids{static_cast<uint32_t>(count), lists_.data()};
    QXInternalIdList fieldIds{static_cast<uint32_t>(fields_.size()), fields_.data()};
    // Passing wantValues = false sends a null values pointer, so only the existence flags are
    // requested.
    return QXGetMultipleEntries(&control_, "Form", &ids, &fieldIds, &exists_,
                                wantValues ? &values_ : nullptr, &status_);
  }
  // Frees both outputs, which are zero-initialized if no call filled them, before the base
  // TearDown.
  void TearDown() override {
    FreeQXBooleanList(&exists_, 0);
    FreeQXFieldValueListList(&values_, 0);
    EntryListsTest::TearDown();
  }
  // Reads one value without bounds checks, so tests assert the counts first.
  const QXFieldValueStruct &At(uint32_t entry, uint32_t position) {
    return values_.items[entry].items[position];
  }

  std::vector<std::string> ids_;
  std::vector<QXEntryIdList> lists_;
  std::vector<QXInternalId> fields_;
  QXBooleanList exists_{};
  QXFieldValueListList values_{};
};

TEST_F(MultipleEntriesTest, MissingExistenceListAndMissingIdsSendNothing) {
  // One id, but the call below passes no existence list.
  QXEntryIdListList ids{1, lists_.data()};
  server_.server.ClearCalls();
  // A missing existence list fails with 292 before anything is sent.
  EXPECT_EQ(QXGetMultipleEntries(&control_, "Form", &ids, nullptr, nullptr, &values_, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(FirstNumber(), 292);
  // A null id list succeeds with no status items and, like the case before it, sends no call.
  EXPECT_EQ(QXGetMultipleEntries(&control_, "Form", nullptr, nullptr, &exists_, &values_, &status_),
            0);
  EXPECT_EQ(status_.numItems, 0u);
  EXPECT_TRUE(server_.server.Calls().empty());
}

TEST_F(MultipleEntriesTest, ExistenceFlagsAloneTakeOneCall) {
  // A chunk size of 4 bytes, but without values only one call of procedure 67 is needed.
  Seed(4, {});
  server_.server.ClearCalls();
  ASSERT_EQ(Get(4, {8, 9}, false), 0);
  ASSERT_EQ(exists_.count, 4u);
  // Entries 1 to 3 exist and id 9 does not.
  EXPECT_EQ(std::vector<int>(exists_.items, exists_.items + 4), (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(CallsOf(67), 1u);
}

TEST_F(MultipleEntriesTest, ValuesOfTwoChunksSplitIntoOneListPerEntry) {
  Seed(12, {});  // three integers per chunk
  // Three entries with two integer fields give six values. At three per chunk that is two calls.
  ASSERT_EQ(Get(3, {8, 9}), 0);
  EXPECT_EQ(CallsOf(67), 2u);
  ASSERT_EQ(values_.count, 3u);
  for (uint32_t e = 0; e < 3; ++e) {
    ASSERT_EQ(values_.items[e].count, 2u);
    EXPECT_EQ(At(e, 0).fieldId, 8u);
    // Entry e holds e + 1 in field 8 and (e + 1) % 2 in field 9, for example 2 and 0 for e = 1.
    EXPECT_EQ(At(e, 0).value.value.integerValue, static_cast<int32_t>(e + 1));
    EXPECT_EQ(At(e, 1).fieldId, 9u);
    EXPECT_EQ(At(e, 1).value.value.integerValue, static_cast<int32_t>((e + 1) % 2));
  }
  // The missing entry's null values take the caller's field ids.
  FreeQXFieldValueListList(&values_, 0);
  FreeQXBooleanList(&exists_, 0);
  ASSERT_EQ(Get(4, {8, 9}), 0);
  ASSERT_EQ(values_.count, 4u);
  EXPECT_EQ(At(3, 0).fieldId, 8u);
  // The values for the missing id 9 have data type 0 but keep the requested field ids.
  EXPECT_EQ(At(3, 0).value.dataType, 0u);
  EXPECT_EQ(At(3, 1).fieldId, 9u);
}

TEST_F(MultipleEntriesTest, TextsCutAtChunkBoundariesAreJoinedButNeverField15) {
  struct Case {
    const char *what;
    size_t chunkBytes;
    std::vector<QXInternalId> fields;
    std::vector<std::vector<std::string>> texts;  // per entry, per field
  };
  // Chunk size 0 here; each case sets its own size before calling. Entries 1 and 2 get texts in
  // fields 20, 15 and 21.
  Seed(0, {{Id(1), {{20, "abcdefghij"}, {15, "abc"}, {21, "abc"}}},
           {Id(2), {{20, "klmnop"}, {15, "def"}, {21, "def"}}}});
  const Case cases[] = {
      // 4 bytes of field 8, then "abcd" | "efghij" | ...: each text is cut
      // at least once.
      {"long texts of field 20", 8, {8, 20}, {{"", "abcdefghij"}, {"", "klmnop"}}},
      // Field 15 ends a chunk and the next entry's field 15 begins the next.
      {"field 15 on both sides", 3, {15}, {{"abc"}, {"def"}}},
  };
  // Each case sets its chunk size, clears the call log and frees the previous outputs, so that
  // checks and frees never see an earlier case's results.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> hold(server_.lock);
      server_.multipleChunkBytes = c.chunkBytes;
    }
    server_.server.ClearCalls();
    FreeQXFieldValueListList(&values_, 0);
    FreeQXBooleanList(&exists_, 0);
    ASSERT_EQ(Get(2, c.fields), 0);
    // At least two calls show the reply was actually cut.
    EXPECT_GE(CallsOf(67), 2u);
    ASSERT_EQ(values_.count, 2u);
    for (uint32_t e = 0; e < 2; ++e)
      for (uint32_t k = 0; k < c.fields.size(); ++k)
        if (!c.texts[e][k].empty()) {
          EXPECT_STREQ(At(e, k).value.value.text, c.texts[e][k].c_str());
        }
  }
  // The same boundary on another field of one value per entry cannot be
  // told from a cut text: the joined stream is one value short, and the
  // call fails instead of shifting values between entries.
  {
    std::lock_guard<std::mutex> hold(server_.lock);
    server_.multipleChunkBytes = 3;
  }
  FreeQXFieldValueListList(&values_, 0);
  FreeQXBooleanList(&exists_, 0);
  // Asking only for field 21 with 3-byte chunks fails with 9009 and hands out no values.
  EXPECT_EQ(Get(2, {21}), 2);
  EXPECT_EQ(FirstNumber(), 9009);
  EXPECT_EQ(values_.count, 0u);
}

// ---- entry lists with field values ---------------------------------------------

std::string Packed(const std::string &text) {
  // Compresses the text into a heap buffer, as the server does for packed replies, and returns the
  // bytes as a string after freeing the buffer.
  char *block = nullptr;
  int length = 0;
  EXPECT_EQ(cmpcompressbuffer(6, text.data(), static_cast<int>(text.size()), &block, &length), 0);
  std::string bytes(block, length);
  std::free(block);
  return bytes;
}

// Fixture for QXGetListEntryWithFields, asking for fields 1, 8 and 20 of each matching entry.
class WithFieldsTest : public EntryListsTest {
 protected:
  void TearDown() override {
    FreeQXEntryListFieldValueList(&entries_, 0);
    EntryListsTest::TearDown();
  }
  // Frees the previous result first, so calling Get repeatedly within a test does not leak. A null
  // matches pointer asks for no match count.
  int32_t Get(QXQualifierStruct *qualifier, uint32_t *matches) {
    FreeQXEntryListFieldValueList(&entries_, 0);
    QXEntryListFieldList fields{3, fields_};
    return QXGetListEntryWithFields(&control_, "Form", qualifier, &fields, nullptr, 0, 0, 0,
                                    &entries_, matches, &status_);
  }
  QXEntryListFieldStruct fields_[3] = {{1, 10, ""}, {8, 10, ""}, {20, 10, ""}};
  QXEntryListFieldValueList entries_{};
};

TEST_F(WithFieldsTest, PackedTextInOneOrManyChunksGivesTheEntriesWithTheirValues) {
  {
    std::lock_guard<std::mutex> hold(server_.lock);
    // Entry 3 gets a UTF-8 text in field 20, which must come back byte for byte.
    server_.entries[qxtest::EntryStore::Key("Form", Id(3))][20] = "drei \xc3\xbc";
  }
  Comparison odd(9, QX_REL_OP_EQUAL, 1);
  // Chunk 0 sends the packed reply whole. Chunk 7 cuts it into pieces, which must give the same
  // entries.
  for (size_t chunk : {size_t{0}, size_t{7}}) {
    SCOPED_TRACE(chunk);
    {
      std::lock_guard<std::mutex> hold(server_.lock);
      server_.packedChunk = chunk;
      // The call counter is reset so that each pass counts only its own calls.
      server_.packedCalls = 0;
    }
    uint32_t matches = 0;
    ASSERT_EQ(Get(&odd.qualifier, &matches), 0);
    EXPECT_EQ(matches, 3u);
    EXPECT_EQ(Session()->lastMatchCount, 3);
    ASSERT_EQ(entries_.count, 3u);
    for (uint32_t e = 0; e < 3; ++e) {
      const QXEntryListFieldValueStruct &entry = entries_.items[e];
      // e = 0, 1, 2 stand for entries 1, 3 and 5.
      std::string id = Id(static_cast<int>(2 * e + 1));
      ASSERT_EQ(entry.entryId.count, 1u);
      EXPECT_STREQ(entry.entryId.items[0], id.c_str());
      ASSERT_EQ(entry.entryValues->count, 3u);
      const QXFieldValueStruct *v = entry.entryValues->items;
      EXPECT_EQ(v[0].fieldId, 1u);
      EXPECT_EQ(v[0].value.dataType, QX_DATA_TYPE_CHAR);
      // Field 1 comes back as text equal to the entry id.
      EXPECT_STREQ(v[0].value.value.text, id.c_str());
      EXPECT_EQ(v[1].value.dataType, QX_DATA_TYPE_INTEGER);
      EXPECT_EQ(v[1].value.value.integerValue, static_cast<int32_t>(2 * e + 1));
      EXPECT_EQ(v[2].fieldId, 20u);
    }
    // Item 1 is entry 3, the one whose field 20 holds the UTF-8 text.
    EXPECT_STREQ(entries_.items[1].entryValues->items[2].value.value.text, "drei \xc3\xbc");
    std::lock_guard<std::mutex> hold(server_.lock);
    // Unchunked needs one call, while 7-byte pieces need more than two.
    if (chunk == 0)
      EXPECT_EQ(server_.packedCalls, 1);
    else
      EXPECT_GT(server_.packedCalls, 2);
  }
}

TEST_F(WithFieldsTest, DamagedBlockAndMalformedTextGiveTheirNumbers) {
  // A packed reply whose byte 10 is then XORed with 0x5a, so its deflate stream is damaged.
  std::string damaged = Packed("1\n1\n1\n8\n000000000000001\n2\\1\\5 ");
  damaged[10] = static_cast<char>(damaged[10] ^ 0x5a);
  struct Case {
    const char *what;
    std::string bytes;
    int32_t number;
  };
  // Damaged or unpacked bytes report 160. Packed text that is cut short, or that gives a value
  // length past the end of the text, reports 9009.
  const Case cases[] = {
      {"damaged block", damaged, 160},
      {"not a block", "1\n1\n1\n8\n", 160},
      {"cut short", Packed("2\n5\n"), 9009},
      {"length beyond the text", Packed("1\n1\n1\n8\n000000000000001\n4\\99\\abc "), 9009},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> hold(server_.lock);
      // The server answers the list call with exactly these bytes.
      server_.packedOverride = c.bytes;
    }
    EXPECT_EQ(Get(nullptr, nullptr), 2);
    ASSERT_GE(status_.numItems, 1u);
    EXPECT_EQ(FirstNumber(), c.number);
    // A failed call hands out no entries.
    EXPECT_EQ(entries_.count, 0u);
    EXPECT_EQ(entries_.items, nullptr);
  }
}

// The parser itself, on texts written by hand.
struct ParseRow {
  const char *what;
  std::string text;
  int32_t result;
  // Run on the parsed list and match count of a successful row. Failing rows have no check.
  std::function<void(const QXEntryListFieldValueList &, uint32_t)> check;
};

// Reads one value without bounds checks. Rows assert the counts first where they need them.
const QXValueStruct &ValueAt(const QXEntryListFieldValueList &l, uint32_t e, uint32_t k) {
  return l.items[e].entryValues->items[k].value;
}

TEST(PackedEntryList, ParsesEveryValueFormAndRefusesWhatBreaksTheLayout) {
  using L = const QXEntryListFieldValueList &;
  // Traced through the checks below: 2 entries, 5 matches, and 2 fields with ids 1 and 8. Each
  // entry then has its id line and one value written as type, length and data separated by
  // backslashes, here "abc" and an empty text.
  const std::string twoEntries =
      std::string("2\n5\n2\n1\n8\n000000000000001\n4\\3\\abc ") + "000000000000002\n4\\0\\ ";
  const ParseRow rows[] = {
      {"two entries, fields 1 and 8", twoEntries, 0,
       [](L l, uint32_t matches) {
         EXPECT_EQ(matches, 5u);
         ASSERT_EQ(l.count, 2u);
         EXPECT_STREQ(ValueAt(l, 0, 0).value.text, "000000000000001");
         EXPECT_EQ(ValueAt(l, 0, 0).dataType, QX_DATA_TYPE_CHAR);
         EXPECT_STREQ(ValueAt(l, 0, 1).value.text, "abc");
         EXPECT_STREQ(ValueAt(l, 1, 0).value.text, "000000000000002");
         EXPECT_STREQ(ValueAt(l, 1, 1).value.text, "");
         EXPECT_EQ(l.items[1].entryValues->items[1].fieldId, 8u);
       }},
      {"entry id of two parts, one cut to 15", "1\n1\n1\n1\nA|BBBBBBBBBBBBBBBBBBBB\n", 0,
       [](L l, uint32_t) {
         ASSERT_EQ(l.items[0].entryId.count, 2u);
         EXPECT_STREQ(l.items[0].entryId.items[0], "A");
         EXPECT_STREQ(l.items[0].entryId.items[1], "BBBBBBBBBBBBBBB");
       }},
      {"reals: empty, and 1.5 as base64 of its XDR form",
       "2\n2\n1\n7\n1\n3\\0\\ 2\n3\\12\\P/gAAAAAAAA= ", 0,
       [](L l, uint32_t) {
         EXPECT_EQ(ValueAt(l, 0, 0).dataType, QX_DATA_TYPE_REAL);
         EXPECT_EQ(ValueAt(l, 0, 0).value.realValue, 0.0);
         EXPECT_EQ(ValueAt(l, 1, 0).value.realValue, 1.5);
       }},
      {"attachment, byte list, integer, unknown type",
       "1\n1\n4\n2\n3\n4\n5\n1\n11\\15\\100;40;file.txt 9\\7\\3\\3\\xyz 2\\2\\-7 77\\3\\??? ", 0,
       [](L l, uint32_t) {
         const QXAttachStruct *a = ValueAt(l, 0, 0).value.attachment;
         EXPECT_EQ(a->originalSize, 100);
         EXPECT_EQ(a->compressedSize, 40);
         EXPECT_STREQ(a->name, "file.txt");
         EXPECT_EQ(a->location.locationType, 0u);
         const QXByteList *b = ValueAt(l, 0, 1).value.byteList;
         EXPECT_EQ(b->type, 3u);
         ASSERT_EQ(b->count, 3u);
         EXPECT_EQ(std::string(reinterpret_cast<char *>(b->bytes), 3), "xyz");
         EXPECT_EQ(ValueAt(l, 0, 2).value.integerValue, -7);
         EXPECT_EQ(ValueAt(l, 0, 3).dataType, 77u);
       }},
      // Found by fuzzing: empty replies leaked a placeholder item or value.
      {"no entries: nothing allocated", "0\n0\n1\n1\n", 0,
       [](L l, uint32_t) {
         EXPECT_EQ(l.count, 0u);
         EXPECT_EQ(l.items, nullptr);
       }},
      {"no fields: an entry without values", "1\n0\n0\nX\n", 0,
       [](L l, uint32_t) {
         ASSERT_EQ(l.count, 1u);
         EXPECT_STREQ(l.items[0].entryId.items[0], "X");
         EXPECT_EQ(l.items[0].entryValues->count, 0u);
         EXPECT_EQ(l.items[0].entryValues->items, nullptr);
       }},
      {"not a number", "x\n0\n0\n", 9009, nullptr},
      {"more entries than the text can hold", "999999999\n0\n1\n8\n", 9009, nullptr},
      {"field given twice", "1\n1\n2\n8\n8\n1\n2\\1\\1 2\\1\\2 ", 9009, nullptr},
      {"value data beyond the text", "1\n1\n1\n8\n1\n4\\9\\abc ", 9009, nullptr},
      {"byte count beyond its data", "1\n1\n1\n8\n1\n9\\6\\3\\9\\xy ", 9009, nullptr},
      {"integer with trailing text", "1\n1\n1\n8\n1\n2\\2\\1x ", 9009, nullptr},
      {"entry id line without its end", "1\n1\n1\n1\n000000000000001", 9009, nullptr},
  };
  QXWireContext charsets;
  for (const ParseRow &row : rows) {
    SCOPED_TRACE(row.what);
    // A NUL-terminated copy, while the length passed leaves out the terminator.
    std::vector<char> text(row.text.begin(), row.text.end());
    text.push_back('\0');
    QXEntryListFieldValueList list{};
    uint32_t matches = 0;
    EXPECT_EQ(ParsePackedEntryList(charsets, text.data(), row.text.size(), &list, &matches),
              row.result);
    if (row.check) row.check(list, matches);
    // A failing parse must leave items null, which the free below then handles like an empty list.
    if (row.result != 0) {
      EXPECT_EQ(list.items, nullptr);
    }
    FreeQXEntryListFieldValueList(&list, 0);
  }
}

// Structured chunks joined entry by entry. A value is (field id, text) or,
// with an empty text and id 9, the integer 7; id 0 is a value not there yet.
using Piece = std::pair<uint32_t, std::string>;

// Builds one entry entirely from QXHeapCalloc and strdup memory, so the free routines can release
// it after the join takes it over. Id 9 gives the integer 7, id 0 leaves a zeroed value, and any
// other id gives a text.
QXEntryListFieldValueStruct HeapEntry(const std::string &id, const std::vector<Piece> &values) {
  QXEntryListFieldValueStruct entry{};
  entry.entryId.items = static_cast<QXEntryId *>(QXHeapCalloc(1, sizeof(QXEntryId)));
  entry.entryId.count = 1;
  // strncpy stops one byte short of the id buffer, and calloc left that last byte zero, so the id
  // is always terminated.
  std::strncpy(entry.entryId.items[0], id.c_str(), sizeof(QXEntryId) - 1);
  entry.entryValues = static_cast<QXFieldValueList *>(QXHeapCalloc(1, sizeof(QXFieldValueList)));
  entry.entryValues->items =
      static_cast<QXFieldValueStruct *>(QXHeapCalloc(values.size(), sizeof(QXFieldValueStruct)));
  entry.entryValues->count = static_cast<uint32_t>(values.size());
  for (size_t k = 0; k < values.size(); ++k) {
    QXFieldValueStruct &v = entry.entryValues->items[k];
    v.fieldId = values[k].first;
    if (v.fieldId == 9) {
      v.value.dataType = static_cast<QXDataType>(QX_DATA_TYPE_INTEGER);
      v.value.value.integerValue = 7;
    } else if (v.fieldId != 0) {
      v.value.dataType = static_cast<QXDataType>(QX_DATA_TYPE_CHAR);
      v.value.value.text = strdup(values[k].second.c_str());
    }
  }
  return entry;
}

// Copies the entry structs shallowly into a calloc'ed array. The chunk then owns their heap
// memory, and the vector's copies are not freed.
QXEntryListFieldValueList HeapChunk(std::vector<QXEntryListFieldValueStruct> entries) {
  QXEntryListFieldValueList chunk{};
  chunk.items = static_cast<QXEntryListFieldValueStruct *>(
      QXHeapCalloc(entries.size(), sizeof(QXEntryListFieldValueStruct)));
  chunk.count = static_cast<uint32_t>(entries.size());
  std::copy(entries.begin(), entries.end(), chunk.items);
  return chunk;
}

TEST(EntryListChunks, SharedEntryIdJoinsTheEntryAndMendsACutText) {
  struct Case {
    const char *what;
    std::vector<Piece> tail;  // entry 2 at the end of the first chunk
    std::vector<Piece> head;  // entry 2 at the start of the second chunk
    const char *text;         // field 8 of entry 2 when joined
  };
  for (const Case &c : {Case{"text cut", {{8, "hel"}, {0, ""}}, {{8, "lo"}, {9, ""}}, "hello"},
                        Case{"cut between values", {{8, "hel"}, {0, ""}}, {{0, ""}, {9, ""}},
                             "hel"},
                        // Found by fuzzing: a later chunk whose values are all
                        // still to come was read one value past its end.
                        Case{"nothing new in the later chunk", {{8, "hel"}, {9, ""}, {10, "x"}},
                             {{0, ""}, {0, ""}}, "hel"}}) {
    SCOPED_TRACE(c.what);
    // joined collects the entries across calls, and lastId keeps the id of the last entry joined
    // so the next chunk can be matched against it.
    QXEntryListFieldValueList joined{};
    QXEntryIdList lastId{};
    QXEntryListFieldValueList first =
        HeapChunk({HeapEntry(Id(1), {{8, "a"}, {9, ""}}), HeapEntry(Id(2), c.tail)});
    // The first chunk ends with entry 2, so lastId becomes its id.
    ASSERT_EQ(JoinEntryListChunks(&first, &lastId, &joined), 0);
    QXEntryListFieldValueList second =
        HeapChunk({HeapEntry(Id(2), c.head), HeapEntry(Id(3), {{8, "z"}, {9, ""}})});
    // The second chunk starts with the same id, so its head is merged into entry 2. A cut text is
    // mended, as in "hel" + "lo" = "hello", and the value still missing is filled by the integer 7
    // of field 9.
    ASSERT_EQ(JoinEntryListChunks(&second, &lastId, &joined), 0);
    // The join takes over every item of the chunk, leaving the chunk empty, so it is not freed
    // here.
    EXPECT_EQ(second.count, 0u);
    ASSERT_EQ(joined.count, 3u);
    EXPECT_STREQ(joined.items[1].entryId.items[0], Id(2).c_str());
    const QXFieldValueList &two = *joined.items[1].entryValues;
    EXPECT_STREQ(two.items[0].value.value.text, c.text);
    EXPECT_EQ(two.items[1].fieldId, 9u);
    EXPECT_EQ(two.items[1].value.value.integerValue, 7);
    EXPECT_STREQ(joined.items[2].entryId.items[0], Id(3).c_str());
    // After the join, lastId names entry 3, the last one joined.
    EXPECT_STREQ(lastId.items[0], Id(3).c_str());
    FreeQXEntryListFieldValueList(&joined, 0);
    FreeQXEntryIdList(&lastId, 0);
  }
  // Ids compare part by part; a missing one never equals.
  QXEntryId a[2] = {"A", "B"}, b[2] = {"A", "C"};
  // none is an empty id list, used for the equality checks below.
  QXEntryIdList ab{2, a}, ac{2, b}, none{0, nullptr};
  EXPECT_TRUE(EntryIdListsEqual(&ab, &ab));
  EXPECT_FALSE(EntryIdListsEqual(&ab, &ac));
  // Two empty lists are equal, but a null list never equals a non-empty one.
  EXPECT_TRUE(EntryIdListsEqual(&none, &none));
  EXPECT_FALSE(EntryIdListsEqual(&ab, nullptr));
}

// With recording on, the list and statistics calls write their command
// records (code, form, qualifier, window) and their result records.
TEST(MultipleValueStream, EmptyStreamsAllocateNothingAndMiscountedChunksAreRefused) {
  // No entries, and entries without values: nothing for the free routines
  // (which look only at counted items) to miss.
  for (uint32_t entries : {0u, 3u}) {
    SCOPED_TRACE(entries);
    MultipleValueStream stream;
    QXFieldValueListList chunk{};
    // An empty chunk is accepted, leaving the stream with no values.
    ASSERT_EQ(stream.Take(&chunk, 0, 0), 0);
    QXFieldValueListList out{};
    // Splitting into 0 entries allocates nothing. Splitting into 3 allocates three empty lists
    // with null items.
    ASSERT_EQ(stream.Split(entries, nullptr, &out), 0);
    EXPECT_EQ(out.count, entries);
    EXPECT_EQ(entries == 0, out.items == nullptr);
    for (uint32_t i = 0; i < out.count; ++i) EXPECT_EQ(out.items[i].items, nullptr);
    FreeQXFieldValueListList(&out, 0);
  }
  // A chunk holding another number of values than it says, or changing the
  // number per entry, is refused; values that do not fill the entries are
  // never split.
  QXFieldValueStruct one[1]{};
  one[0].fieldId = 8;
  one[0].value.dataType = QX_DATA_TYPE_INTEGER;
  QXFieldValueList list{1, one};
  QXFieldValueListList chunk{1, &list};
  MultipleValueStream miscounted;
  // The chunk holds one value but says two, so it is refused.
  EXPECT_EQ(miscounted.Take(&chunk, 2, 1), kMsgBlockUndecodable);
  MultipleValueStream changing;
  // Accepted: one value, one per entry.
  ASSERT_EQ(changing.Take(&chunk, 1, 1), 0);
  // Reset to the same one-value chunk before the second Take.
  list = {1, one};
  // Now two values per entry, against one before, so it is refused.
  EXPECT_EQ(changing.Take(&chunk, 1, 2), kMsgBlockUndecodable);
  QXFieldValueListList out{};
  // One value cannot fill two entries, so the split is refused and out stays null.
  EXPECT_EQ(changing.Split(2, nullptr, &out), kMsgBlockUndecodable);
  EXPECT_EQ(out.items, nullptr);
}

TEST_F(EntryListsTest, RecordedListAndStatisticsCalls) {
  const std::string commands = workDir_.path() + "/lists.cmd";
  const std::string results = workDir_.path() + "/lists.res";
  // Records commands and results into two files in the test's work directory.
  ASSERT_EQ(QXStartRecording(&control_, commands.c_str(), results.c_str(), &status_), 0);
  Comparison odd(9, QX_REL_OP_EQUAL, 1);
  QXEntryListList list{};
  uint32_t matches = 0;
  ASSERT_EQ(QXGetListEntry(&control_, "Form", &odd.qualifier, nullptr, nullptr, 0, 2, 0, &list,
                           &matches, &status_),
            0);
  FreeQXEntryListList(&list, 0);
  QXFieldValueOrArithStruct target{};
  target.tag = 1;
  target.u.fieldId = 8;
  QXStatisticsResultList stats{};
  ASSERT_EQ(QXGetEntryStatistics(&control_, "Form", nullptr, &target, 1, nullptr, &stats,
                                 &status_),
            0);
  FreeQXStatisticsResultList(&stats, 0);
  // Recording is stopped before the files are read below.
  ASSERT_EQ(QXStopRecording(&control_, &status_), 0);

  // Reads a whole file into a string, or returns an empty string if it cannot be opened, so the
  // find checks then fail and print the content.
  auto text = [](const std::string &path) {
    std::string all;
    if (FILE *file = std::fopen(path.c_str(), "r")) {
      for (int c; (c = std::fgetc(file)) != EOF;) all.push_back(static_cast<char>(c));
      std::fclose(file);
    }
    return all;
  };
  const std::string command = text(commands);
  const std::string result = text(results);
  // Each command record starts with a header naming the call, followed by its code and the form.
  EXPECT_NE(command.find("#\n# QXGetListEntry\n#\ngle\nForm\n"), std::string::npos) << command;
  EXPECT_NE(command.find("#\n# QXGetEntryStatistics\n#\nstat\nForm\n"), std::string::npos)
      << command;
  // The records appear in call order: list first, statistics second.
  EXPECT_LT(command.find("\ngle\n"), command.find("\nstat\n"));
  EXPECT_NE(result.find("QXGetListEntry results"), std::string::npos) << result;
  EXPECT_NE(result.find("QXGetEntryStatistics results"), std::string::npos) << result;
}

}  // namespace
