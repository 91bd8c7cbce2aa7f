// Bulk entry transactions, service entries and the entry calls made as XML
// texts against the loopback server over TCP; the server keeps the entries
// of the test in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx/api/bulk.h"
#include "qx/api/entry.h"
#include "qx/api/session.h"
#include "qx/api/xml_entry.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/compress.h"
#include "entry_session.h"
#include "server_codec.h"
#include "subprocess.h"
#include "tw_bulk.h"

namespace {

using qxtest::AttachValue;
using qxtest::BufferAttach;

// Builds one field value. The struct starts zeroed, so every member not set here stays zero. The
// type code is set next to integerValue, and the tests read these values back through
// integerValue.
QXFieldValueStruct Integer(uint32_t fieldId, int32_t value) {
  QXFieldValueStruct item{};
  item.fieldId = fieldId;
  item.value.dataType = static_cast<QXDataType>(2);
  item.value.value.integerValue = value;
  return item;
}

// The procedures the server was called with since the last clear, in order.
std::vector<uint32_t> Procedures(const qxtest::RpcServer &server) {
  // Reads every call the server has logged. Tests call ClearCalls first, so the list starts at the
  // point they are checking.
  std::vector<uint32_t> out;
  for (const qxtest::RpcCall &call : server.Calls()) out.push_back(call.procedure);
  return out;
}

// Adds helpers on top of the base fixture's control_, status_ and server_. The server keeps its
// entries, bulk requests and XML calls behind server_.lock, because it answers on its own thread.
class EntryBulkTest : public qxtest::EntrySessionTest {
 protected:
  // A new entry with field 8 = `value`, made at once; its id.
  std::string Made(int32_t value) {
    // Uses EXPECT rather than ASSERT, so a failed create still returns whatever id came back,
    // possibly empty, and the test goes on.
    QXFieldValueStruct item = Integer(8, value);
    QXFieldValueList values{1, &item};
    QXEntryId id{};
    EXPECT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
    return id;
  }
  // Creates with field 8 = `value`, queued: returns 0 and an empty id.
  void QueueCreate(QXControlStruct *control, int32_t value) {
    QXFieldValueStruct item = Integer(8, value);
    QXFieldValueList values{1, &item};
    QXEntryId id;
    // Filling the id with 'x' first means the check that it is "" shows the queued call cleared it
    // rather than leaving it untouched.
    std::memset(id, 'x', sizeof id);
    EXPECT_EQ(QXCreateEntry(control, "Form", &values, id, &status_), 0);
    EXPECT_STREQ(id, "");
  }
  size_t EntryCount() {
    // The server thread may still be changing the map, so the count is read under its lock.
    std::lock_guard<std::mutex> hold(server_.lock);
    return server_.entries.size();
  }

};

TEST_F(EntryBulkTest, QueuedCallsGoAsOneRequestAndTheirResultsComeBackInCallOrder) {
  std::string first = Made(1);
  std::string second = Made(2);
  QXEntryId firstId, secondId;
  std::strcpy(firstId, first.c_str());
  std::strcpy(secondId, second.c_str());
  QXEntryIdList firstList{1, &firstId}, secondList{1, &secondId};
  // No entry with this id is ever made, so deleting it fails on the server with message 302,
  // inside its own bulk result.
  QXEntryId missing = "000000000000099";
  QXEntryIdList missingList{1, &missing};
  // Clears the log after the two creates. The later check that the log is {1} then shows that only
  // the read went out while calls were queued.
  server_.server.ClearCalls();

  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  QueueCreate(&control_, 3);
  QXFieldValueStruct nine = Integer(8, 9);
  QXFieldValueList changeToNine{1, &nine};
  EXPECT_EQ(QXSetEntry(&control_, "Form", &firstList, &changeToNine, 0, 0, &status_), 0);
  EXPECT_EQ(QXDeleteEntry(&control_, "Form", &secondList, 0, &status_), 0);
  QXFieldValueStruct four = Integer(8, 4);
  QXFieldValueList mergeFour{1, &four};
  QXEntryId merged;
  std::memset(merged, 'x', sizeof merged);
  // A queued merge answers like a queued create: return 0 and an empty id, because the id is only
  // known once the batch is sent.
  EXPECT_EQ(QXMergeEntry(&control_, "Form", &mergeFour, 1, merged, &status_), 0);
  EXPECT_STREQ(merged, "");
  EXPECT_EQ(QXDeleteEntry(&control_, "Form", &missingList, 0, &status_), 0);
  // Reads run at once while the transaction is open; nothing changed yet.
  QXFieldValueList got{};
  // Reads are not queued. The entry still holds 1 because the queued set to 9 has not been sent
  // yet.
  ASSERT_EQ(QXGetEntry(&control_, "Form", &firstList, nullptr, &got, &status_), 0);
  ASSERT_EQ(got.count, 1u);
  EXPECT_EQ(got.items[0].value.value.integerValue, 1);
  FreeQXFieldValueList(&got, 0);
  EXPECT_EQ(EntryCount(), 2u);
  EXPECT_EQ(Procedures(server_.server), std::vector<uint32_t>{1});

  QXBulkEntryReturnList results{};
  ASSERT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 0);
  EXPECT_EQ(status_.numItems, 0u);
  // All five queued calls travel in the single call to procedure 134.
  EXPECT_EQ(Procedures(server_.server), (std::vector<uint32_t>{1, 134}));
  // Results come back in call order: create, set, delete, merge, failed delete. Their callType
  // values 1, 2, 3, 4, 3 match the types the server logged at the end.
  ASSERT_EQ(results.count, 5u);
  EXPECT_EQ(results.items[0].callType, 1u);
  // The two entries made earlier took ids ...1 and ...2, so the queued create gets ...3 and the
  // merge gets ...4.
  EXPECT_STREQ(results.items[0].u.entryIdReturn.entryId, "000000000000003");
  EXPECT_EQ(results.items[0].u.entryIdReturn.callStatus.numItems, 0u);
  EXPECT_EQ(results.items[1].callType, 2u);
  EXPECT_EQ(results.items[1].u.callStatus.numItems, 0u);
  EXPECT_EQ(results.items[2].callType, 3u);
  EXPECT_EQ(results.items[2].u.callStatus.numItems, 0u);
  EXPECT_EQ(results.items[3].callType, 4u);
  EXPECT_STREQ(results.items[3].u.entryIdReturn.entryId, "000000000000004");
  // The failed call's error comes back in its own result only.
  EXPECT_EQ(results.items[4].callType, 3u);
  ASSERT_EQ(results.items[4].u.callStatus.numItems, 1u);
  // The 302 appears only in this result. status_ stayed empty above, so one queued call failing
  // does not fail the whole request.
  EXPECT_EQ(results.items[4].u.callStatus.statusList[0].messageNum, 302);
  FreeQXBulkEntryReturnList(&results, 0);

  std::lock_guard<std::mutex> hold(server_.lock);
  EXPECT_EQ(server_.entries["Form/" + first], (qxtest::EntryStore::Fields{{8, 9}}));
  EXPECT_EQ(server_.entries.count("Form/" + second), 0u);
  EXPECT_EQ(server_.entries["Form/000000000000003"], (qxtest::EntryStore::Fields{{8, 3}}));
  EXPECT_EQ(server_.entries["Form/000000000000004"], (qxtest::EntryStore::Fields{{8, 4}}));
  ASSERT_EQ(server_.bulkRequests.size(), 1u);
  std::vector<uint32_t> types;
  for (const auto &call : server_.bulkRequests[0]) types.push_back(call.type);
  // bulkRequests holds one list per bulk request the server received, with the type of each call
  // in order.
  EXPECT_EQ(types, (std::vector<uint32_t>{1, 2, 3, 4, 3}));
}

TEST_F(EntryBulkTest, DiscardAndAnEmptyQueueSendNothingAndCloseTheTransaction) {
  server_.server.ClearCalls();
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  QueueCreate(&control_, 1);
  QueueCreate(&control_, 2);
  QXBulkEntryReturnList results{};
  // Discarding drops both queued creates. The result list stays empty and nothing goes to the
  // server.
  EXPECT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_DISCARD, &results, &status_), 0);
  EXPECT_EQ(results.count, 0u);
  // Nothing queued: sending is a discard too.
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  // Starts a second transaction with nothing queued. Sending it ends the transaction without a
  // call to 134.
  EXPECT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 0);
  EXPECT_EQ(results.count, 0u);
  EXPECT_EQ(EntryCount(), 0u);
  for (uint32_t procedure : Procedures(server_.server)) EXPECT_NE(procedure, 134u);
  // Closed: calls go out at once again.
  EXPECT_EQ(Made(5), "000000000000001");
  // Ending with no open transaction returns 2, with message 9711 as the only status.
  EXPECT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_DISCARD, &results, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 9711);
}

TEST_F(EntryBulkTest, SecondBeginAndAnUnknownActionLeaveTheQueueAsItWas) {
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  QueueCreate(&control_, 1);
  // A second begin returns 2 with message 9710. The open transaction and its queued create stay as
  // they were.
  EXPECT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 9710);
  QueueCreate(&control_, 2);
  QXBulkEntryReturnList results{};
  // The action value 3 is not one the call accepts. It gets message 9712, sends nothing, and the
  // transaction stays open, as the send below shows.
  EXPECT_EQ(QXEndBulkEntryTransaction(&control_, 3, &results, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 9712);
  EXPECT_EQ(EntryCount(), 0u);
  // Still open with both calls.
  ASSERT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 0);
  ASSERT_EQ(results.count, 2u);
  EXPECT_STREQ(results.items[0].u.entryIdReturn.entryId, "000000000000001");
  EXPECT_STREQ(results.items[1].u.entryIdReturn.entryId, "000000000000002");
  FreeQXBulkEntryReturnList(&results, 0);
  EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(EntryBulkTest, QueuedCallsKeepTheirOwnControlRecordAndPreparedValues) {
  // A second caller's control record on the same session.
  QXControlStruct other = control_;
  std::strcpy(other.user, "Other");
  std::strcpy(other.locale, "de_DE");
  std::string bytes(5000, 'a');
  // Fills 5000 bytes with a repeating 23-letter pattern, so the later comparison checks real
  // content rather than one repeated byte.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  // Copies the bytes before they are overwritten. This copy is what the server should finally
  // hold.
  const std::string sent = bytes;
  QXAttachStruct attach = BufferAttach(bytes);
  QXFieldValueStruct item = AttachValue(20, &attach);
  QXFieldValueList values{1, &item};

  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  QXEntryId id;
  ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
  // The caller's buffer changes after queuing; the queued call keeps what
  // the call prepared.
  std::fill(bytes.begin(), bytes.end(), 'z');
  // The transaction was begun through control_, but a call through another control record on the
  // same session still joins the queue. It keeps that record's user and locale.
  QueueCreate(&other, 7);
  // The end goes without a result list: only the request's status returns.
  ASSERT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, nullptr, &status_), 0);

  std::lock_guard<std::mutex> hold(server_.lock);
  ASSERT_EQ(server_.bulkRequests.size(), 1u);
  ASSERT_EQ(server_.bulkRequests[0].size(), 2u);
  EXPECT_EQ(server_.bulkRequests[0][0].user, "Demo");
  EXPECT_EQ(server_.bulkRequests[0][1].user, "Other");
  EXPECT_EQ(server_.bulkRequests[0][1].locale, "de_DE");
  // The attachment is stored under the first created entry and field 20, with location type 2.
  const qxtest::EntryStore::Attachment &kept = server_.attachments["Form/000000000000001"][20];
  EXPECT_EQ(kept.locationType, 2u);
  char *expanded = nullptr;
  int length = 0;
  // The server keeps the attachment in a form cmpexpandbuffer expands back to `sent`. The expanded
  // buffer belongs to the caller and is released with std::free.
  ASSERT_EQ(cmpexpandbuffer(kept.bytes.data(), static_cast<int>(kept.bytes.size()), &expanded,
                            &length), 0);
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(std::string(expanded, static_cast<size_t>(length)), sent);
  std::free(expanded);
  EXPECT_EQ(server_.entries["Form/000000000000002"], (qxtest::EntryStore::Fields{{8, 7}}));
}

TEST_F(EntryBulkTest, RefusedPreparationQueuesNothing) {
  std::string missing = workDir_.path() + "/no-such-file.bin";
  QXAttachStruct attach{};
  attach.name = const_cast<char *>("gone.bin");
  // Location type 1 names a file. The path points into the work directory at a file that is never
  // created.
  attach.location.locationType = 1;
  attach.location.u.fileName = const_cast<char *>(missing.c_str());
  QXFieldValueStruct item = AttachValue(20, &attach);
  QXFieldValueList values{1, &item};
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  QXEntryId id;
  // The file cannot be read, so preparing the create fails with 342 and nothing is queued.
  EXPECT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 342);
  // An empty change list returns before anything is prepared.
  QXEntryId one = "000000000000001";
  QXEntryIdList oneList{1, &one};
  QXFieldValueList none{0, nullptr};
  // An empty change list returns 0 without queuing anything. The empty send below proves it.
  EXPECT_EQ(QXSetEntry(&control_, "Form", &oneList, &none, 0, 0, &status_), 0);
  // Clears the log just before the send, so an empty log afterward shows that no call to 134 was
  // made.
  server_.server.ClearCalls();
  QXBulkEntryReturnList results{};
  EXPECT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 0);
  EXPECT_EQ(results.count, 0u);
  EXPECT_TRUE(Procedures(server_.server).empty());
}

TEST_F(EntryBulkTest, FailedSendClosesTheTransaction) {
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  QueueCreate(&control_, 1);
  // Replaces the server's handler for 134 with a refusal, so the send fails and the create never
  // reaches the store.
  server_.server.Handle(134, [](const qxtest::RpcCall &) {
    return qxtest::Reply::Refuse(qxtest::AcceptStat::SystemErr);
  });
  QXBulkEntryReturnList results{};
  EXPECT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 2);
  EXPECT_GE(status_.numItems, 1u);
  EXPECT_EQ(results.count, 0u);
  // The failed send already closed the transaction. A second end therefore gets 9711 rather than
  // another send attempt.
  EXPECT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 9711);
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(EntryBulkTest, SessionEndingWithAnOpenTransactionSendsNothing) {
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  QueueCreate(&control_, 1);
  QueueCreate(&control_, 2);
  server_.server.ClearCalls();
  // Ending the session drops the queue. No 134 appears in the log and no entry is stored.
  QXTermination(&control_, &status_);
  for (uint32_t procedure : Procedures(server_.server)) EXPECT_NE(procedure, 134u);
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(EntryBulkTest, ResultsOfEveryKindReachTheCallerAndDocumentsNameTheClientEncoding) {
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  QueueCreate(&control_, 1);
  // The server answers with one result of each shape.
  server_.server.Handle(134, [](const qxtest::RpcCall &) {
    // The XDR structs take writable char pointers, so the texts live in char arrays rather than
    // string literals.
    static char empty[] = "";
    static char document[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>";
    tw_status error{2, 302, empty, empty};
    tw_status note{0, 77, empty, empty};
    // Zero-initialised, so the last result, with type 0, carries nothing beyond its type.
    tw_bulk_return results[4]{};
    results[0].type = 6;
    qxtest::EmptyTexts(&results[0].tw_bulk_return_u.text.control);
    results[0].tw_bulk_return_u.text.text = {static_cast<u_int>(std::strlen(document)), document};
    results[1].type = 7;
    qxtest::EmptyTexts(&results[1].tw_bulk_return_u.status.control);
    results[1].tw_bulk_return_u.status.status = {1, &error};
    results[2].type = 4;
    qxtest::EmptyTexts(&results[2].tw_bulk_return_u.entry.control);
    // Copies 16 bytes: the 15 digits plus the terminating null.
    std::memcpy(results[2].tw_bulk_return_u.entry.id, "000000000000042", 16);
    results[3].type = 0;
    tw_end_bulk_result_v12 reply{};
    qxtest::EmptyTexts(&reply.control);
    reply.status = {1, &note};
    reply.results = {4, results};
    // The reply goes through the same XDR routine the client decodes with, so each result shape
    // reaches the client as the server would send it.
    return qxtest::Reply::Success(
        qxtest::Encode(reinterpret_cast<xdrproc_t>(xdr_tw_end_bulk_result_v12), &reply));
  });
  QXBulkEntryReturnList results{};
  ASSERT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 0);
  // The request's own status list is the caller's.
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 77);
  ASSERT_EQ(results.count, 4u);
  EXPECT_EQ(results.items[0].callType, 6u);
  // The server's document declared ISO-8859-1, but the caller receives it with a declaration
  // naming utf-8.
  EXPECT_STREQ(results.items[0].u.textReturn.text,
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>");
  EXPECT_EQ(results.items[0].u.textReturn.callStatus.numItems, 0u);
  EXPECT_EQ(results.items[1].callType, 7u);
  ASSERT_EQ(results.items[1].u.callStatus.numItems, 1u);
  EXPECT_EQ(results.items[1].u.callStatus.statusList[0].messageNum, 302);
  EXPECT_STREQ(results.items[2].u.entryIdReturn.entryId, "000000000000042");
  EXPECT_EQ(results.items[3].callType, 0u);
  FreeQXBulkEntryReturnList(&results, 0);
}

TEST_F(EntryBulkTest, ServiceEntryReturnsOutputValuesWithExpandedAttachments) {
  std::string bytes(3000, '\0');
  // i*13 wraps through all byte values, zero included. The buffer is therefore compared by
  // explicit length, never as a C string.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
  QXAttachStruct attach = BufferAttach(bytes);
  QXFieldValueStruct items[2] = {Integer(8, 5), AttachValue(20, &attach)};
  QXFieldValueList values{2, items};
  QXEntryId id;
  ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
  QXEntryIdList idList{1, &id};

  QXFieldValueStruct input = Integer(9, 7);
  QXFieldValueList inputs{1, &input};
  QXFieldValueList out{};
  // The three output values are stored field 8, input field 9 and attachment field 20, in that
  // order.
  ASSERT_EQ(QXServiceEntry(&control_, "Form", &idList, &inputs, nullptr, &out, &status_), 0);
  ASSERT_EQ(out.count, 3u);
  EXPECT_EQ(out.items[0].fieldId, 8u);
  EXPECT_EQ(out.items[0].value.value.integerValue, 5);
  EXPECT_EQ(out.items[1].fieldId, 9u);
  EXPECT_EQ(out.items[1].value.value.integerValue, 7);
  ASSERT_EQ(out.items[2].value.dataType, QX_DATA_TYPE_ATTACH);
  const QXAttachStruct *back = out.items[2].value.value.attachment;
  // The attachment comes back expanded: originalSize and the buffer both have the 3000 bytes
  // created above.
  EXPECT_EQ(back->originalSize, static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(back->location.u.buf.bufferSize, bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<char *>(back->location.u.buf.buffer), bytes.size()), bytes);
  FreeQXFieldValueList(&out, 0);
  // The input list still points at the caller's struct after the call.
  EXPECT_EQ(inputs.items, &input);  // the caller's input is left alone

  // Only the fields asked for; without an out list nothing comes back.
  QXInternalId nine = 9;
  QXInternalIdList onlyNine{1, &nine};
  // Asking only for field 9 returns just that field.
  ASSERT_EQ(QXServiceEntry(&control_, "Form", &idList, &inputs, &onlyNine, &out, &status_), 0);
  ASSERT_EQ(out.count, 1u);
  EXPECT_EQ(out.items[0].fieldId, 9u);
  FreeQXFieldValueList(&out, 0);
  // With no out list the call still returns 0.
  EXPECT_EQ(QXServiceEntry(&control_, "Form", &idList, nullptr, nullptr, nullptr, &status_), 0);
  // A null entry id asks nothing; a missing entry gives the server's error.
  server_.server.ClearCalls();
  EXPECT_EQ(QXServiceEntry(&control_, "Form", nullptr, &inputs, nullptr, &out, &status_), 0);
  // A null id list returns 0 without any server call, so the log stays empty.
  EXPECT_TRUE(Procedures(server_.server).empty());
  QXEntryId missing = "000000000000099";
  QXEntryIdList missingList{1, &missing};
  EXPECT_EQ(QXServiceEntry(&control_, "Form", &missingList, &inputs, nullptr, &out, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 302);

  std::lock_guard<std::mutex> hold(server_.lock);
  // The count is 4: the calls at 705, 722, 726 and 733 reached the server, and the null-id call
  // did not. Field 9 was never stored, so the entry still holds only field 8.
  EXPECT_EQ(server_.services, 4);
  EXPECT_EQ(server_.entries[std::string("Form/") + id], (qxtest::EntryStore::Fields{{8, 5}}));
}

// ---- entry calls made as XML texts -------------------------------------------

class XMLEntryTest : public EntryBulkTest {
 protected:
  // Returns a copy of the logged XML calls, taken under the server's lock.
  std::vector<qxtest::EntryStore::XMLCall> XMLCalls() {
    std::lock_guard<std::mutex> hold(server_.lock);
    return server_.xmlCalls;
  }
  // Sets the document the server gives back to later XML calls.
  void Reply(const std::string &document) {
    std::lock_guard<std::mutex> hold(server_.lock);
    server_.xmlReply = document;
  }
  // A new session whose client character set is `charset`.
  void Reopen(const char *charset) {
    // Ends the session and starts a new one with the given charset. ASSERT_LT 2 accepts a return
    // of 0 or 1.
    QXTermination(&control_, &status_);
    std::strcpy(control_.charset, charset);
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
  }
};

TEST_F(XMLEntryTest, TextsGoInOrderAndTheValuesTextOnlyEnciphered) {
  const std::string values = "<values><v id=\"8\">secret &amp; more</v></values>";
  // The output starts at its own address, which is not null. The ASSERT_NE below therefore shows
  // only that a pointer came back, and the STREQ shows that the call wrote it.
  char *output = reinterpret_cast<char *>(&output);  // cleared by the call
  ASSERT_EQ(QXXMLCreateEntry(&control_, "Form", values.c_str(), "mapping", nullptr, &output,
                             &status_), 0);
  EXPECT_EQ(status_.numItems, 0u);
  ASSERT_NE(output, nullptr);
  EXPECT_STREQ(output, "<entry id=\"000000000000001\"/>");  // no declaration: as it came
  // The returned text is the caller's to release with std::free.
  std::free(output);
  const std::string changed = "<values><v id=\"8\">changed</v></values>";
  ASSERT_EQ(QXXMLSetEntry(&control_, "Form", "000000000000001", "t3", changed.c_str(), "t5", "t6",
                          nullptr, &status_), 0);
  ASSERT_EQ(QXXMLGetEntry(&control_, "Form", "000000000000001", "t3", "t4", &output, &status_), 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output, changed);
  std::free(output);
  ASSERT_EQ(QXXMLDeleteEntry(&control_, "Form", "000000000000001", "t3", "t4", "t5", &status_), 0);

  std::vector<qxtest::EntryStore::XMLCall> calls = XMLCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].procedure, 119u);
  ASSERT_EQ(calls[0].texts.size(), 4u);
  EXPECT_EQ(calls[0].texts[0], "Form");
  EXPECT_EQ(calls[0].texts[2], "mapping");
  EXPECT_EQ(calls[0].texts[3], "");  // a missing text goes empty
  // Text 2 left the client enciphered, as base64 lines, and opens to the
  // caller's text with the server's own cipher code.
  EXPECT_EQ(calls[0].texts[1].find("secret"), std::string::npos);
  EXPECT_TRUE(calls[0].deciphered);
  EXPECT_EQ(calls[0].values, values);
  EXPECT_EQ(calls[1].procedure, 120u);
  EXPECT_EQ(calls[1].texts, (std::vector<std::string>{"Form", "000000000000001", "t3",
                                                      calls[1].texts[3], "t5", "t6"}));
  EXPECT_NE(calls[1].texts[3], changed);
  EXPECT_TRUE(calls[1].deciphered);
  EXPECT_EQ(calls[1].values, changed);
  EXPECT_EQ(calls[2].procedure, 121u);
  EXPECT_EQ(calls[2].texts, (std::vector<std::string>{"Form", "000000000000001", "t3", "t4"}));
  EXPECT_EQ(calls[3].procedure, 122u);
  EXPECT_EQ(calls[3].texts,
            (std::vector<std::string>{"Form", "000000000000001", "t3", "t4", "t5"}));

  // The server's error is merged; a reply without a document leaves the
  // output null, and no output parameter changes nothing of the result.
  output = reinterpret_cast<char *>(&output);
  EXPECT_EQ(QXXMLGetEntry(&control_, "Form", "000000000000001", "", "", &output, &status_), 2);
  EXPECT_EQ(output, nullptr);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 302);
  // status_ again holds exactly one entry, so each call's list replaces the last one instead of
  // adding to it.
  EXPECT_EQ(QXXMLGetEntry(&control_, "Form", "000000000000001", "", "", nullptr, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(QXXMLDeleteEntry(&control_, "Form", "000000000000001", "", "", "", &status_), 2);
  EXPECT_EQ(status_.statusList[0].messageNum, 302);
}

// The client's character set follows the process locale unless the control
// record asks for UTF-8; the process's code page is fixed at its first use,
// so the Japanese client runs in a child process.
TEST_F(XMLEntryTest, ReturnedDeclarationNamesTheClientCharacterSet) {
  // The parent finds no variable set. It reruns this same test in a child with a Japanese locale
  // and the expectation shift_jis, then makes its own check.
  const char *expected = std::getenv("QX_XML_CHARSET_CHILD");
  if (expected == nullptr) {
    EXPECT_EQ(qxtest::RunChildTest("", "XMLEntryTest.ReturnedDeclarationNamesTheClientCharacterSet",
                                   {"QX_XML_CHARSET_CHILD=shift_jis", "LC_ALL=ja_JP"}),
              0);
    expected = "windows-1252";  // this process: LANG=C.UTF-8
  }
  // An empty charset leaves the choice to the process locale.
  Reopen("");
  {
    std::lock_guard<std::mutex> hold(server_.lock);
    // Seeds a stored text so the get below succeeds and returns the canned reply.
    server_.xmlEntries["Form/1"] = "kept";
  }
  // The server's declaration says UTF-8. The client rewrites only the encoding name, to
  // `expected`.
  Reply("<?xml version=\"1.0\" encoding=\"UTF-8\"?><entry id=\"1\">text</entry>");
  char *output = nullptr;
  ASSERT_EQ(QXXMLGetEntry(&control_, "Form", "1", "", "", &output, &status_), 0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(std::string(output), std::string("<?xml version=\"1.0\" encoding=\"") + expected +
                                     "\"?><entry id=\"1\">text</entry>");
  std::free(output);
  // Without a declaration the document comes back as it is.
  Reply("<entry id=\"1\">text</entry>");
  ASSERT_EQ(QXXMLCreateEntry(&control_, "Form", "<v/>", "", "", &output, &status_), 0);
  ASSERT_NE(output, nullptr);
  EXPECT_STREQ(output, "<entry id=\"1\">text</entry>");
  std::free(output);
}

TEST_F(XMLEntryTest, BulkQueuesCreateSetAndDeleteButSendsGetAtOnce) {
  ASSERT_EQ(QXXMLCreateEntry(&control_, "Form", "<old/>", "", "", nullptr, &status_), 0);
  server_.server.ClearCalls();
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  // Non-null start value again. The queued create below sets it to null because it has no document
  // yet.
  char *output = reinterpret_cast<char *>(&output);
  EXPECT_EQ(QXXMLCreateEntry(&control_, "Form", "<made/>", "", "", &output, &status_), 0);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(QXXMLSetEntry(&control_, "Form", "000000000000001", "", "<set/>", "", "", &output,
                          &status_), 0);
  EXPECT_EQ(QXXMLDeleteEntry(&control_, "Form", "000000000000001", "", "", "", &status_), 0);
  // A plain create joins the same queue as the XML calls.
  QueueCreate(&control_, 4);
  // A read goes out at once and sees nothing of the queue yet.
  ASSERT_EQ(QXXMLGetEntry(&control_, "Form", "000000000000001", "", "", &output, &status_), 0);
  EXPECT_STREQ(output, "<old/>");
  std::free(output);
  // Only the get (121) went out while the transaction was open.
  EXPECT_EQ(Procedures(server_.server), std::vector<uint32_t>{121});

  QXBulkEntryReturnList results{};
  ASSERT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 0);
  EXPECT_EQ(Procedures(server_.server), (std::vector<uint32_t>{121, 134}));
  ASSERT_EQ(results.count, 4u);
  // Result types 5, 6, 7, 1 follow the queue order. The create before the transaction took id
  // ...1, so the queued XML create gets ...2 and the plain create gets ...3.
  EXPECT_EQ(results.items[0].callType, 5u);
  EXPECT_STREQ(results.items[0].u.textReturn.text, "<entry id=\"000000000000002\"/>");
  EXPECT_EQ(results.items[1].callType, 6u);
  EXPECT_STREQ(results.items[1].u.textReturn.text, "<entry id=\"000000000000001\"/>");
  EXPECT_EQ(results.items[2].callType, 7u);
  EXPECT_EQ(results.items[2].u.callStatus.numItems, 0u);
  EXPECT_EQ(results.items[3].callType, 1u);
  EXPECT_STREQ(results.items[3].u.entryIdReturn.entryId, "000000000000003");
  FreeQXBulkEntryReturnList(&results, 0);

  std::lock_guard<std::mutex> hold(server_.lock);
  ASSERT_EQ(server_.bulkRequests.size(), 1u);
  std::vector<uint32_t> types;
  for (const auto &call : server_.bulkRequests[0]) types.push_back(call.type);
  EXPECT_EQ(types, (std::vector<uint32_t>{5, 6, 7, 1}));
  // The queued texts were enciphered when the calls were made.
  ASSERT_EQ(server_.xmlCalls.size(), 5u);
  EXPECT_TRUE(server_.xmlCalls[2].bulk);
  EXPECT_TRUE(server_.xmlCalls[2].deciphered);
  EXPECT_EQ(server_.xmlCalls[2].values, "<made/>");
  EXPECT_NE(server_.xmlCalls[2].texts[1], "<made/>");
  EXPECT_EQ(server_.xmlCalls[3].values, "<set/>");
  // The queued set and then the delete both hit entry ...1, which is gone at the end.
  EXPECT_EQ(server_.xmlEntries.count("Form/000000000000001"), 0u);
  EXPECT_EQ(server_.xmlEntries["Form/000000000000002"], "<made/>");
}

// A key set that cannot be read, a missing file or a directory: the values
// are never sent in the clear, nothing is queued, and 9015 names the setting
// and the file. The key set is read once per process, so the calls run in a
// child process.
TEST_F(XMLEntryTest, UnusableKeySetFailsTheCallAndSendsNothing) {
  // The parent runs the child twice, once with a key set path that does not exist and once with a
  // directory.
  if (std::getenv("QX_XML_KEYSET_CHILD") == nullptr) {
    for (const std::string &file : {workDir_.path() + "/no-such-keyset", workDir_.path()}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(qxtest::RunChildTest("", "XMLEntryTest.UnusableKeySetFailsTheCallAndSendsNothing",
                                     {"QX_XML_KEYSET_CHILD=1", "QXKEYSETFILE=" + file}),
                0);
    }
    // The parent's work is done once both children pass.
    return;
  }
  server_.server.ClearCalls();
  char *output = nullptr;
  EXPECT_EQ(QXXMLCreateEntry(&control_, "Form", "<v/>", "", "", &output, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 9015);
  ASSERT_NE(status_.statusList[0].appendedText, nullptr);
  // The appended text names the setting and the file, as " : QXKEYSETFILE <path>: ".
  EXPECT_NE(std::string(status_.statusList[0].appendedText)
                .find(std::string(" : QXKEYSETFILE ") + std::getenv("QXKEYSETFILE") + ": "),
            std::string::npos)
      << status_.statusList[0].appendedText;
  EXPECT_EQ(output, nullptr);
  ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
  // Inside the transaction the set fails the same way and is not queued.
  EXPECT_EQ(QXXMLSetEntry(&control_, "Form", "1", "", "<v/>", "", "", &output, &status_), 2);
  EXPECT_EQ(status_.statusList[0].messageNum, 9015);
  // Texts that are not enciphered still go.
  EXPECT_EQ(QXXMLDeleteEntry(&control_, "Form", "1", "", "", "", &status_), 0);
  QXBulkEntryReturnList results{};
  ASSERT_EQ(QXEndBulkEntryTransaction(&control_, QX_BULK_ENTRY_SEND, &results, &status_), 0);
  ASSERT_EQ(results.count, 1u);
  EXPECT_EQ(results.items[0].callType, 7u);
  ASSERT_EQ(results.items[0].u.callStatus.numItems, 1u);
  EXPECT_EQ(results.items[0].u.callStatus.statusList[0].messageNum, 302);
  FreeQXBulkEntryReturnList(&results, 0);
  std::vector<uint32_t> sent = Procedures(server_.server);
  // Exactly one bulk request went out, and no create or set call was ever sent, enciphered or not.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 134u), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 119u), 0);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 120u), 0);
}

}  // namespace
