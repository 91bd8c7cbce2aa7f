// The records of the search procedures and the qualifier forms pinned by
// hand-written bytes in both directions, and read by the test server's own
// codecs.
#include "wire_fixture.h"

#include <functional>

#include "rpc/wire_entry_records.h"
#include "rpc/wire_qualifiers.h"
#include "qxtest/older_layouts.h"
#include "tw_lists.h"
#include "tw_older_v7.h"

namespace {

// This lets string literals fill the records' char * fields.
char *S(const char *text) { return const_cast<char *>(text); }

// The protocol-12 blank control record is 96 zero bytes and then a last-chunk word of 1.
const std::string kBlank = "00x96 00000001 ";
// Generation 1 has 136 zero bytes before the last-chunk word.
const std::string kBlank1 = "00x136 00000001 ";  // generation 1 (protocols 7 to 10)
// The form name "F" is counted and padded to a word.
const std::string kForm = "00000001 'F' 000000 ";
// Field 8 equal to the integer 5: relational, present, EQUAL, field tag 1
// with id 8, value tag 2 with data type 2 and 5.
const std::string kEightIsFive =
    "00000004 00000001  00000001  00000001 00000008  00000002 00000002 00000005 ";
// No entry-list fields; sorted by field 3 descending.
const std::string kFieldsAndSort = "00000000  00000001 00000003 00000002 ";
const std::string kWindow = "00000001 0000000a 00000001 00000001";  // first 1, max 10, locale, matches

// These live at file scope because records built inside fill lambdas keep pointers to them after
// the lambdas return.
QXEntryId entryId = "000000000000001";
QXSortStruct byThree{3, 2};
// EightIsFive rewrites this global on each call, and the qualifier it returns points here.
QXRelOpStruct eightIsFive;
QXInternalId nine = 9;
QXInternalId eight = 8;

// A relational operation of a field against a value.
QXRelOpStruct FieldAgainst(uint32_t operation, QXInternalId field, const QXValueStruct &value) {
  QXRelOpStruct relation{};
  relation.operation = operation;
  // Operand tag 1 carries a field id and tag 2 a value, as kEightIsFive spells out.
  relation.operandLeft.tag = 1;
  relation.operandLeft.u.fieldId = field;
  relation.operandRight.tag = 2;
  relation.operandRight.u.value = value;
  return relation;
}

QXValueStruct Integer(int32_t number) {
  QXValueStruct value{};
  // Data type 2 is the integer type used throughout the pinned bytes.
  value.dataType = static_cast<QXDataType>(2);
  value.value.integerValue = number;
  return value;
}

QXQualifierStruct EightIsFive() {
  // Qualifier operation 4 is the relational arm, pointing at the global relation.
  eightIsFive = FieldAgainst(QX_REL_OP_EQUAL, 8, Integer(5));
  QXQualifierStruct q{};
  q.operation = 4;
  q.u.relationalOperation = &eightIsFive;
  return q;
}

void Search(ListEntryArgs *r) {
  r->form = S("F");
  r->qualifier = EightIsFive();
  r->sort = {1, &byThree};
  r->firstRetrieve = 1;
  r->maxRetrieve = 10;
  r->useLocale = 1;
  r->wantMatches = 1;
}

// The record is zeroed and given its last-chunk byte before the fill, so the blank prefix matches.
// The bytes are returned so the caller can hand them to ExpectServerAgrees.
template <typename T>
Bytes Pinned(Codec<T> codec, const std::function<void(T *)> &fill, const std::string &tail,
             const std::string &blank = kBlank) {
  T record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  fill(&record);
  Bytes bytes = Hex(blank + tail);
  ExpectBothWays(codec, &record, bytes);
  return bytes;
}

// This expands one server type name into the codec and record-size argument pair that
// ExpectServerAgrees takes.
#define SERVER(name) reinterpret_cast<xdrproc_t>(xdr_##name), sizeof(name)

using WireEntryLists = WireTest;

TEST_F(WireEntryLists, SearchRequestsAndRepliesPinnedAndReadByTheServer) {
  ExpectServerAgrees(SERVER(tw_list_entry_args_v12),
                     Pinned<ListEntryArgs>(xdr_GetListEntryArgs_v12, Search,
                                           kForm + kEightIsFive + kFieldsAndSort + kWindow));
  // The block-size number goes between the sort list and the window.
  ExpectServerAgrees(SERVER(tw_list_entry_blocks_args_v12),
                     Pinned<ListEntryArgs>(xdr_GetListEntryBlocksArgs_v12, [](ListEntryArgs *r) {
                       Search(r);
                       r->blockSize = 7;
                     }, kForm + kEightIsFive + kFieldsAndSort + "00000007 " + kWindow));
  // The layout is: one entry with one 16-byte id, then "Entry" counted 5 and padded 3, then 3
  // matches and an empty status list.
  QXEntryListStruct item{{1, &entryId}, S("Entry")};
  ExpectServerAgrees(SERVER(tw_list_entry_result_v12),
                     Pinned<ListEntryResult>(xdr_GetListEntryResult_v12, [&](ListEntryResult *r) {
                       r->entries = {1, &item};
                       r->matches = 3;
                     }, "00000001 00000001 '000000000000001' 00 00000005 'Entry' 000000 "
                        "00000003 00000000"));
  // The three block bytes are counted and padded with one zero.
  unsigned char abc[] = {'a', 'b', 'c'};
  QXEntryBlockStruct block{3, abc};
  ExpectServerAgrees(SERVER(tw_list_entry_blocks_result_v12),
                     Pinned<ListEntryBlocksResult>(xdr_GetListEntryBlocksResult_v12,
                                                   [&](ListEntryBlocksResult *r) {
                                                     r->blocks = {1, &block};
                                                     r->returned = 2;
                                                     r->matches = 5;
                                                   },
                                                   "00000001 00000003 'abc' 00 00000002 00000005 "
                                                   "00000000"));
  // Statistics: no qualifier, the sum of field 8 grouped by field 9.
  ExpectServerAgrees(SERVER(tw_statistics_args_v12),
                     Pinned<EntryStatisticsArgs>(xdr_GetEntryStatisticsArgs_v12,
                                                 [](EntryStatisticsArgs *r) {
                                                   r->form = S("F");
                                                   r->target.tag = 1;
                                                   r->target.u.fieldId = 8;
                                                   // The bytes are a zero word for no qualifier, target
                                                   // tag 1 with field 8, statistic 2, then a group-by
                                                   // list of one field, 9.
                                                   r->statistic = 2;
                                                   r->groupBy = {1, &nine};
                                                 },
                                                 kForm + "00000000 00000001 00000008 00000002 "
                                                         "00000001 00000009"));
  QXValueStruct groupValue{};
  groupValue.dataType = static_cast<QXDataType>(2);
  groupValue.value.integerValue = 9;
  QXStatisticsResultStruct sum{};
  sum.groupValues = {1, &groupValue};
  sum.result.dataType = static_cast<QXDataType>(2);
  sum.result.value.integerValue = 12;
  ExpectServerAgrees(SERVER(tw_statistics_result_v12),
                     Pinned<EntryStatisticsResult>(xdr_GetEntryStatisticsResult_v12,
                                                   [&](EntryStatisticsResult *r) {
                                                     // The layout is one result whose group value is
                                                     // integer 9, with result integer 12 (0xc), then an
                                                     // empty status list.
                                                     r->results = {1, &sum};
                                                   },
                                                   "00000001 00000001 00000002 00000009 "
                                                   "00000002 0000000c 00000000"));
  QXEntryIdList one{1, &entryId};
  ExpectServerAgrees(SERVER(tw_multiple_entries_args_v12),
                     Pinned<MultipleEntriesArgs>(xdr_GetMultipleEntriesArgs_v12,
                                                 [&](MultipleEntriesArgs *r) {
                                                   r->form = S("F");
                                                   // The ids are a list of id lists: outer count 1,
                                                   // inner count 1, then the 16-byte id.
                                                   r->ids = {1, &one};
                                                   r->fieldIds = {1, &eight};
                                                   r->wanted = 1;
                                                 },
                                                 kForm + "00000001 00000001 '000000000000001' 00 "
                                                         "00000001 00000008 00000001"));
  QXBoolean flags[] = {1, 0};
  QXFieldValueStruct value{8, {}};
  value.value.dataType = static_cast<QXDataType>(2);
  value.value.value.integerValue = 5;
  QXFieldValueList values{1, &value};
  ExpectServerAgrees(SERVER(tw_multiple_entries_result_v12),
                     Pinned<MultipleEntriesResult>(xdr_GetMultipleEntriesResult_v12,
                                                   [&](MultipleEntriesResult *r) {
                                                     r->exists = {2, flags};
                                                     r->values = {1, &values};
                                                     r->chunkValues = 1;
                                                     // These two flags are the two 00000001 words before
                                                     // the final empty status list.
                                                     r->perEntry = 1;
                                                   },
                                                   "00000002 00000001 00000000 "
                                                   "00000001 00000001 00000008 00000002 00000005 "
                                                   "00000001 00000001 00000000"));
}

// The arms of qualifiers and operands, one row each.
// Protocol 7: "field 7 = 'x' AND NOT field 8 < 3", first 10, max 20, in the
// version-7 qualifier form, with a generation-1 control record and no
// locale flag or match-count word. The test server reads it and hands its
// protocol-12 handler the same search (a protocol-7 reply always counts).
QXRelOpStruct sevenIsX, eightBelowThree;
// These are globals for the same reason as above: the fill lambda links them by pointer into the
// record it returns.
QXQualifierStruct sevenIsXQ, eightBelowThreeQ, notEightBelowThree;

TEST_F(WireEntryLists, AProtocol7SearchIsPinnedReadAndWidenedByTheServer) {
  const std::string qualifier =
      "00000001 "                                                  // AND
      "00000001  00000004 00000001 00000001 "                      // left: =
      "00000001 00000007  00000002 00000004 00000001 'x' 000000 "  // field 7, 'x'
      "00000001  00000003 00000001 "                               // right: NOT
      "00000004 00000001 00000004 "                                // <
      "00000001 00000008  00000002 00000002 00000003 ";            // field 8, 3
  // After the qualifier come two empty lists, then first 10 (0xa) and max 20 (0x14), with no
  // locale or match words.
  const std::string tail = kForm + qualifier + "00000000 00000000 0000000a 00000014";
  auto fill = [](ListEntryArgs *r) {
    QXValueStruct x{};
    x.dataType = static_cast<QXDataType>(QX_DATA_TYPE_CHAR);
    x.value.text = S("x");
    sevenIsX = FieldAgainst(QX_REL_OP_EQUAL, 7, x);
    eightBelowThree = FieldAgainst(QX_REL_OP_LESS, 8, Integer(3));
    // Operation 4 makes a relational qualifier; 3 below is NOT and 1 is AND.
    sevenIsXQ = QXQualifierStruct{4, {}};
    sevenIsXQ.u.relationalOperation = &sevenIsX;
    eightBelowThreeQ = QXQualifierStruct{4, {}};
    eightBelowThreeQ.u.relationalOperation = &eightBelowThree;
    notEightBelowThree = QXQualifierStruct{3, {}};
    notEightBelowThree.u.notQualifier = &eightBelowThreeQ;
    r->form = S("F");
    r->qualifier.operation = 1;
    r->qualifier.u.andor.left = &sevenIsXQ;
    r->qualifier.u.andor.right = &notEightBelowThree;
    r->firstRetrieve = 10;
    r->maxRetrieve = 20;
    r->useLocale = 1;    // not in the version-7 layout
    r->wantMatches = 1;  // nor this
  };
  ListEntryArgs record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  fill(&record);
  // The version-7 request starts with the 136-byte generation-1 blank rather than kBlank.
  const Bytes bytes = Hex(kBlank1 + tail);
  bool ok = false;
  EXPECT_EQ(Encode(xdr_GetListEntryArgs_v7, &record, &ok), bytes);
  ASSERT_TRUE(ok);
  ExpectServerAgrees(SERVER(tw_list_entry_args_v7), bytes);

  std::vector<uint8_t> newest;
  // The test server turns the protocol-7 bytes into its newest request layout.
  ASSERT_TRUE(qxtest::OlderRequestToNewest(5, 7, bytes, &newest, nullptr));
  // The last 17 characters, the first and max words, are dropped from tail and re-added with two
  // more words: locale 0 and matches 1.
  const Bytes body = Hex(tail.substr(0, tail.size() - 17) + " 0000000a 00000014 00000000 00000001");
  ASSERT_GE(newest.size(), body.size());
  // Only the tail end is compared, because the control record in front differs between the
  // layouts.
  EXPECT_EQ(Bytes(newest.end() - static_cast<std::ptrdiff_t>(body.size()), newest.end()), body);

  // The version-7 entry list: descriptions of at most 129 characters.
  QXEntryListStruct item{{1, &entryId}, S("Entry")};
  ExpectServerAgrees(SERVER(tw_list_entry_result_v7),
                     Pinned<ListEntryResult>(xdr_GetListEntryResult_v7, [&](ListEntryResult *r) {
                       r->entries = {1, &item};
                       r->matches = 3;
                     }, "00000001 00000001 '000000000000001' 00 00000005 'Entry' 000000 "
                        "00000003 00000000", kBlank1));
  // At 130 bytes the description is one past the protocol-7 limit.
  std::string long130(130, 'd');
  item.shortDescription = &long130[0];
  ListEntryResult tooLong;
  std::memset(&tooLong, 0, sizeof tooLong);
  tooLong.entries = {1, &item};
  Encode(xdr_GetListEntryResult_v7, &tooLong, &ok);
  EXPECT_FALSE(ok);
}

// A version-7 search reads as protocol 12's but for a query operand's form
// name (31 bytes against 255): the server widens a search with a query, even
// one inside an arithmetic operand under a NOT, into what the kit itself
// sends at protocol 12.
TEST_F(WireEntryLists, TheServerWidensAProtocol7QueryOperandWhereverItSits) {
  QXQueryOperand query{};
  // The query's form name is what the two layouts size differently: 31 bytes at protocol 7 against
  // 255.
  std::strcpy(query.schema, "Q");
  query.valueField = 9;
  query.multiValueCode = 2;
  QXArithOpStruct plus{};
  plus.operation = 1;
  plus.operandLeft.tag = 1;
  plus.operandLeft.u.fieldId = 7;
  // Tag 53 makes this operand the query.
  plus.operandRight.tag = 53;
  plus.operandRight.u.query = &query;
  QXRelOpStruct below = FieldAgainst(QX_REL_OP_LESS, 8, Integer(3));
  // Tag 3 puts the arithmetic operation holding the query on the relation's left side.
  below.operandLeft.tag = 3;
  below.operandLeft.u.arithOp = &plus;
  QXQualifierStruct relation{4, {}};
  relation.u.relationalOperation = &below;
  ListEntryArgs record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  record.form = S("F");
  record.qualifier.operation = 3;
  record.qualifier.u.notQualifier = &relation;
  record.maxRetrieve = 20;
  record.wantMatches = 1;  // a protocol-7 reply always counts
  bool ok = false;
  const Bytes older = Encode(xdr_GetListEntryArgs_v7, &record, &ok);
  ASSERT_TRUE(ok);
  const Bytes newest = Encode(xdr_GetListEntryArgs_v12, &record, &ok);
  ASSERT_TRUE(ok);
  std::vector<uint8_t> got;
  ASSERT_TRUE(qxtest::OlderRequestToNewest(5, 7, older, &got, nullptr));
  // Hex text makes a mismatch readable in the failure message.
  EXPECT_EQ(ToHexText(got), ToHexText(newest));
}

// The test server's protocol-7 entry list, rewritten from its protocol-12
// reply: the ids are kept, a description is cut to 129 bytes (or at a NUL,
// where a decoded text ends), and the number of matches and the status list
// follow as they were. A reply that would not decode is not rewritten.
TEST_F(WireEntryLists, TheServerNarrowsAProtocol12EntryListForProtocol7) {
  // The status list holds one note: type 2, number 100 (0x64), "Note", and an empty appended text.
  const std::string status = "00000001 00000002 00000064 00000004 'Note' 00000000 ";
  const std::string newest =
      "00000002 "
      "00000001 '000000000000001' 00 000000c8 64x200 "  // a description of 200 bytes
      "00000002 '000000000000002' 00 '000000000000003' 00 00000005 'ab' 00 'cd' 000000 "
      "00000003 " + status;
  // The 200-byte description is cut to 129 (0x81) and padded by three. The second description ends
  // at its NUL, so the count drops from 5 to 2.
  const std::string older =
      "00000002 "
      "00000001 '000000000000001' 00 00000081 64x129 000000 "
      "00000002 '000000000000002' 00 '000000000000003' 00 00000002 'ab' 0000 "
      "00000003 " + status;
  std::vector<uint8_t> got;
  // The rewrite also swaps the 96-byte blank for the 136-byte generation-1 blank, as the
  // comparison below shows.
  ASSERT_TRUE(qxtest::NewestReplyToOlder(5, 7, Hex(kBlank + newest), &got));
  ExpectServerAgrees(SERVER(tw_list_entry_result_v7), got);
  EXPECT_EQ(ToHexText(got), ToHexText(Hex(kBlank1 + older)));

  const struct {
    const char *what;
    std::string bytes;
  } garbled[] = {
      {"ids cut short", "00000001 00000002 '000000000000001' 00"},
      {"a description over 255 bytes", "00000001 00000000 00000100 00x256 00000000 00000000"},
      {"a description cut short", "00000001 00000000 00000008 'abcd'"},
      {"no number of matches", "00000001 00000000 00000000"},
      {"a status list cut short", "00000000 00000003 00000001 00000002"},
  };
  for (const auto &row : garbled) {
    SCOPED_TRACE(row.what);
    // Each of these inputs ends before a complete reply or breaks the 255-byte bound, so the
    // rewrite must refuse it.
    EXPECT_FALSE(qxtest::NewestReplyToOlder(5, 7, Hex(kBlank + row.bytes), &got));
  }
}

struct QualifierRow {
  const char *what;
  std::function<QXQualifierStruct()> make;
  const char *bytes;
};

// These globals are filled by the row lambdas, and the qualifiers returned point into them.
QXQualifierStruct fieldFive{};
QXArithOpStruct plusOne{};
QXCurrencyPart usd{8, 4, "USD"};
QXRelOpStruct relation{};

TEST_F(WireEntryLists, QualifierAndOperandArmsPinnedBothWays) {
  const QualifierRow rows[] = {
      {"none", [] { return QXQualifierStruct{}; }, "00000000"},
      {"field", [] {
         QXQualifierStruct q{};
         q.operation = 5;
         q.u.fieldId = 0x11;
         return q;
       }, "00000005 00000011"},
      {"AND with a missing right side", [] {
         // The NOT row reuses fieldFive, so it depends on this row running first.
         fieldFive = QXQualifierStruct{};
         fieldFive.operation = 5;
         fieldFive.u.fieldId = 5;
         QXQualifierStruct q{};
         q.operation = 1;
         q.u.andor.left = &fieldFive;
         return q;
       }, "00000001 00000001 00000005 00000005 00000000"},
      {"NOT", [] {
         QXQualifierStruct q{};
         q.operation = 3;
         // The layout is NOT 3, then a presence word 1, then field qualifier 5 with id 5.
         q.u.notQualifier = &fieldFive;
         return q;
       }, "00000003 00000001 00000005 00000005"},
      {"arithmetic, status history, currency and variable operands", [] {
         // The left operand is variable 3 under tag 52 (0x34), and the right is a status history
         // under tag 4. The relation compares the arithmetic result with a currency field under
         // tag 6.
         plusOne = QXArithOpStruct{};
         plusOne.operation = 1;
         plusOne.operandLeft.tag = 52;
         plusOne.operandLeft.u.variableNumber = 3;
         plusOne.operandRight.tag = 4;
         plusOne.operandRight.u.statusHistory = {2, 1};
         relation = QXRelOpStruct{};
         relation.operation = QX_REL_OP_LESS;
         relation.operandLeft.tag = 3;
         relation.operandLeft.u.arithOp = &plusOne;
         relation.operandRight.tag = 6;
         relation.operandRight.u.currencyField = &usd;
         QXQualifierStruct q{};
         q.operation = 4;
         q.u.relationalOperation = &relation;
         return q;
       },
       "00000004 00000001 00000004 "
       "00000003 00000001 00000001 00000034 00000003 00000004 00000002 00000001 "
       "00000006 00000001 00000008 00000004 'USD' 00"},
  };
  for (const QualifierRow &row : rows) {
    SCOPED_TRACE(row.what);
    QXQualifierStruct q = row.make();
    ExpectBothWays(xdr_QXQualifierStruct, &q, Hex(row.bytes));
  }
}

TEST_F(WireEntryLists, UnknownQualifierOperationAndOperandTagAreRefused) {
  // The first input is qualifier operation 9. The second is a relation whose left operand has tag
  // 7; neither is known, so both decodes must fail.
  for (const char *bytes : {"00000009", "00000004 00000001 00000001 00000007 00000000 00000000"}) {
    SCOPED_TRACE(bytes);
    Decoded<QXQualifierStruct> q(xdr_QXQualifierStruct);
    EXPECT_FALSE(Decode(xdr_QXQualifierStruct, Hex(bytes), &q.record));
  }
  QXQualifierStruct bad{};
  // Operation 6 is refused on encode as well as on decode.
  bad.operation = 6;
  bool ok = true;
  Encode(xdr_QXQualifierStruct, &bad, &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
