// Entry documents: a hand-written document for each push (one byte for
// byte with its header), every operation pushed and pulled back equal by
// record image, the reader's error table row by row, base64 lines, the
// diary and status-history texts, and hostile input.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "entry/entry_fields.h"
#include "entry/qualifier_doc.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "record_fixture.h"
#include "pull_every_part.h"
#include "records/record_owner.h"
#include "xml_test_support.h"

namespace {

using qx::rec::Owner;

// Renders a record as text through its type descriptor, so two records built apart can be compared
// by contents with EXPECT_EQ.
template <class T>
std::string Image(const T &record) {
  return fixture::image(qx::rec::RecordType<T>::desc(), &record);
}

// Owns one status list and frees it on scope exit, whatever path the test takes.
struct Status {
  QXStatusList list{};
  ~Status() { FreeQXStatusList(&list, 0); }
  // "type number text" per entry; the text as the caller gave it, without
  // the catalog text that the shown text starts with.
  std::string Entries() const {
    std::string all;
    for (uint32_t i = 0; i < list.numItems; ++i) {
      const QXStatusStruct &e = list.statusList[i];
      std::string shown = e.appendedText ? e.appendedText : "";
      std::string prefix = std::string(e.messageText ? e.messageText : "") + " : ";
      // When appended text was given, the shown text starts with the catalog text and " : ", and
      // that prefix is removed. For example, a catalog text "Bad" with shown text "Bad : x" gives
      // "x".
      if (shown.compare(0, prefix.size(), prefix) == 0) shown.erase(0, prefix.size());
      // A shown text equal to the catalog text means nothing was appended, so the line ends right
      // after the number, as in "2 339 ".
      if (e.messageText && shown == e.messageText) shown.clear();
      all += std::to_string(e.messageType) + " " + std::to_string(e.messageNum) + " " + shown + "\n";
    }
    return all;
  }
};

// A string output document whose text, allocated by the push, is freed when the Out goes out of
// scope.
struct Out {
  QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
  ~Out() { std::free(doc.u.text); }
  // Gives an empty string when the push left the text null.
  std::string Text() const { return doc.u.text ? doc.u.text : ""; }
};

// An input document over text the struct itself holds. doc.doc points into the member string, so
// the In must stay where it is until the pull has finished.
struct In {
  std::string text;
  QXXMLInputDoc doc{QX_XML_INPUT_TEXT, nullptr};
  // The string is moved in first and only then pointed at, so the pointer refers to the member and
  // not to the argument.
  explicit In(std::string t) : text(std::move(t)) { doc.doc = &text[0]; }
};

// Copies the text and its terminator into memory from QXHeapAlloc, the allocator these tests use
// for every part a record points to.
char *HeapText(const std::string &text) {
  char *copy = static_cast<char *>(QXHeapAlloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Allocates one extra slot and zeroes all of them. Because strncpy copies at most
// QX_MAX_ENTRYID_SIZE - 1 bytes, every part keeps its terminating zero, and longer parts are cut.
void SetIds(QXEntryIdList *ids, std::vector<std::string> parts) {
  ids->count = static_cast<uint32_t>(parts.size());
  ids->items = static_cast<QXEntryId *>(QXHeapCalloc(parts.size() + 1, sizeof(QXEntryId)));
  for (size_t i = 0; i < parts.size(); ++i) std::strncpy(ids->items[i], parts[i].c_str(), QX_MAX_ENTRYID_SIZE - 1);
}

// Field ids are copied one by one into a zeroed array that has one slot to spare.
void SetFieldIds(QXInternalIdList *ids, std::vector<uint32_t> values) {
  ids->count = static_cast<uint32_t>(values.size());
  ids->items = static_cast<QXInternalId *>(QXHeapCalloc(values.size() + 1, sizeof(QXInternalId)));
  for (size_t i = 0; i < values.size(); ++i) ids->items[i] = values[i];
}

// One value per data type the field writer knows. `asRead` gives what a
// reader makes of the document: the diary as its first entry's text and no
// status-history field.
void SetAllTypes(QXFieldValueList *list, bool asRead, int seed = 0) {
  std::vector<QXFieldValueStruct> items;
  // Zeroes an item, sets its id and type, and lets `set` fill the value union. The item is then
  // copied by value into the vector, and the heap parts it points to go along with the copy.
  auto add = [&](QXInternalId id, QXDataType type, auto set) {
    QXFieldValueStruct item;
    std::memset(&item, 0, sizeof item);
    item.fieldId = id;
    item.value.dataType = type;
    set(item.value);
    items.push_back(item);
  };
  // The seed changes the text and the integer, so rows built with different seeds differ by image.
  std::string s = std::to_string(seed);
  // The text has characters that need escaping and a two-byte UTF-8 é.
  add(8, QX_DATA_TYPE_CHAR, [&](QXValueStruct &v) { v.value.text = HeapText("text <&> \xC3\xA9 " + s); });
  if (!asRead)
    add(15, QX_DATA_TYPE_CHAR, [&](QXValueStruct &v) { v.value.text = HeapText("500\x04u1\x03\x03" "600\x04u2\x03"); });
  // With seed 0 this is -2147483647; each larger seed moves one further toward the int32 minimum.
  add(2, QX_DATA_TYPE_INTEGER, [&](QXValueStruct &v) { v.value.integerValue = -2147483647 - seed; });
  add(3, QX_DATA_TYPE_REAL, [](QXValueStruct &v) { v.value.realValue = 3.14159265358979; });
  add(4, QX_DATA_TYPE_DIARY, [&](QXValueStruct &v) {
    // The pushed diary has two records of the form "time \x04 user \x04 text \x03". The reader
    // returns only the first record's text, newline included.
    v.value.text = HeapText(asRead ? "first\nline" : "500\x04" "u1\x04" "first\nline\x03" "600\x04" "u2\x04" "second\x03");
  });
  add(5, QX_DATA_TYPE_ENUM, [](QXValueStruct &v) { v.value.enumValue = 3; });
  add(6, QX_DATA_TYPE_TIME, [](QXValueStruct &v) { v.value.timeValue = 1700000000; });
  add(7, QX_DATA_TYPE_DECIMAL, [](QXValueStruct &v) { v.value.text = HeapText("-12.50"); });
  add(9, QX_DATA_TYPE_ATTACH, [](QXValueStruct &v) {
    v.value.attachment = static_cast<QXAttachStruct *>(QXHeapCalloc(1, sizeof(QXAttachStruct)));
    v.value.attachment->name = HeapText("notes.txt");
    v.value.attachment->originalSize = 1000;
    v.value.attachment->compressedSize = 600;
  });
  add(10, QX_DATA_TYPE_DATE, [](QXValueStruct &v) { v.value.dateValue = 2460000; });
  add(11, QX_DATA_TYPE_TIME_OF_DAY, [](QXValueStruct &v) { v.value.timeOfDay = 86399; });
  add(12, QX_DATA_TYPE_ULONG, [](QXValueStruct &v) { v.value.unsignedValue = 4294967295u; });
  // The vector's items are copied into a zeroed heap array with memcpy. From here on the list owns
  // the text, attachment and other parts they point to.
  list->count = static_cast<uint32_t>(items.size());
  list->items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(items.size(), sizeof(QXFieldValueStruct)));
  std::memcpy(list->items, items.data(), items.size() * sizeof(QXFieldValueStruct));
}

// A reply status list with one warning.
struct ReplyStatus {
  // The warning has type 1 and number 72; the text and appended text fill the expected
  // kStatusList.
  char text[8] = "msg";
  char appended[8] = "more";
  // The entry points at this struct's own arrays, and the list points at the entry, so the struct
  // must stay in place while the list is in use.
  QXStatusStruct entry{1, 72, text, appended};
  QXStatusList list{1, &entry};
};

// The attributes of every pushed root, in the order the writer puts them: sorted by name.
constexpr char kRootAttributes[] =
    " form=\"HD:Case\" qxDocVersion=\"6.0\" xmlns=\"urn:mirovex:schemas:qxs\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
// How the one-warning reply status list is written inside each reply element.
constexpr char kStatusList[] =
    "<statusList><status type=\"1\" number=\"72\"><msgText>msg</msgText><msgAppendText>more</msgAppendText></status>"
    "</statusList>";

class EntryDocs : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    Status status;
    // Every test depends on parser set-up, so its failure stops the suite here with the status
    // entries freed by Status.
    ASSERT_EQ(0, InitXMLParser(&status.list));
  }
  // UTF-8 before each test, so é is written as two bytes whichever test ran last.
  void SetUp() override { InitMbutilExt(CS_UTF8); }
};

// ---- golden documents --------------------------------------------------------

struct Golden {
  // Also names the root element, which is "qx" followed by this name.
  const char *name;
  // Takes the output document, the reply status list and the status list for the push's own
  // entries.
  std::function<int(QXXMLOutputDoc *, const QXStatusList *, QXStatusList *)> push;
  // The body between the root's start and end tags, compared canonically with what was written.
  std::string expected;
};

TEST_F(EntryDocs, EveryPushWritesTheHandWrittenDocument) {
  Owner<QXEntryIdList> ab, single;
  SetIds(ab.get(), {"a", "b"});
  SetIds(single.get(), {"000000000000001"});
  Owner<QXInternalIdList> fieldIds;
  // Field ids are written space-separated in one element, so the request shows "1 536 7".
  SetFieldIds(fieldIds.get(), {1, 536, 7});
  Owner<QXFieldValueList> values;
  values->count = 3;
  values->items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(3, sizeof(QXFieldValueStruct)));
  values->items[0] = {1, {QX_DATA_TYPE_CHAR, {}}};
  values->items[0].value.value.text = HeapText("a<b");
  values->items[1] = {536, {QX_DATA_TYPE_ULONG, {}}};
  // The ULONG maximum comes out as "-1" in the written field.
  values->items[1].value.value.unsignedValue = 4294967295u;
  values->items[2] = {7, {QX_DATA_TYPE_CURRENCY, {}}};  // not written
  // Shows only fields 1 and 536: the CHAR value with `<` escaped and the ULONG as "-1". Field 7 is
  // left out.
  const std::string fields =
      "<field id=\"1\" type=\"CHAR\"><value>a&lt;b</value></field><field id=\"536\" type=\"ULONG\"><value>-1</value></field>";
  Owner<QXLocStruct> location;
  location->locationType = QX_LOC_FILENAME;
  location->u.fileName = HeapText("/tmp/blob.bin");
  Owner<QXEntryListFieldList> listFields;
  listFields->count = 1;
  listFields->items = static_cast<QXEntryListFieldStruct *>(QXHeapCalloc(1, sizeof(QXEntryListFieldStruct)));
  // The fields are field id, column width and separator, written as the element's text and its two
  // attributes.
  listFields->items[0] = {536, 30, "|"};
  Owner<QXSortList> sorts;
  sorts->count = 1;
  sorts->items = static_cast<QXSortStruct *>(QXHeapCalloc(1, sizeof(QXSortStruct)));
  // Field id then sort order; in the written element the order is the attribute and the field id
  // is the text.
  sorts->items[0] = {7, 2};
  Owner<QXEntryListList> entryList;
  entryList->count = 1;
  entryList->items = static_cast<QXEntryListStruct *>(QXHeapCalloc(1, sizeof(QXEntryListStruct)));
  // An id of several parts is written as one text with "|" between the parts, here "a|b".
  SetIds(&entryList->items[0].entryId, {"a", "b"});
  entryList->items[0].shortDescription = HeapText("Printer down");
  Owner<QXEntryListFieldValueList> withFields;
  withFields->count = 1;
  withFields->items = static_cast<QXEntryListFieldValueStruct *>(QXHeapCalloc(1, sizeof(QXEntryListFieldValueStruct)));
  SetIds(&withFields->items[0].entryId, {"e1"});
  withFields->items[0].entryValues = static_cast<QXFieldValueList *>(QXHeapCalloc(1, sizeof(QXFieldValueList)));
  CopyQXFieldValueList(withFields->items[0].entryValues, values.get());
  Owner<QXEntryIdListList> idLists;
  idLists->count = 3;
  idLists->items = static_cast<QXEntryIdList *>(QXHeapCalloc(3, sizeof(QXEntryIdList)));
  SetIds(&idLists->items[0], {"e1"});
  SetIds(&idLists->items[1], {"e2"});
  SetIds(&idLists->items[2], {"e3", "x"});
  // Only entries whose flag is set appear in the reply, so e2 has no `entry` element in the
  // expected text.
  QXBoolean flags[3] = {1, 0, 1};
  QXBooleanList exist{3, flags};
  Owner<QXFieldValueListList> valueLists;
  valueLists->count = 3;
  valueLists->items = static_cast<QXFieldValueList *>(QXHeapCalloc(3, sizeof(QXFieldValueList)));
  for (int i = 0; i < 3; ++i) CopyQXFieldValueList(&valueLists->items[i], values.get());

  const std::string S = kStatusList;
  const std::vector<Golden> cases = {
      {"GetEntry",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         // Request: entry id and field ids. Reply: the entry with its fields, then the reply
         // status list.
         return PushGetEntryToXML(d, 0, "HD:Case", ab.get(), fieldIds.get(), values.get(), nullptr, r, s);
       },
       "<getEntryRequest><entryId>a|b</entryId><fieldIds>1 536 7</fieldIds></getEntryRequest>"
       "<getEntryReply><entry id=\"a|b\">" + fields + "</entry>" + S + "</getEntryReply>"},
      {"CreateEntry",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         return PushCreateEntryToXML(d, 0, "HD:Case", values.get(), "000000000000042", nullptr, r, s);
       },
       "<createEntryRequest>" + fields + "</createEntryRequest>"
       "<createEntryReply><entryId>000000000000042</entryId>" + S + "</createEntryReply>"},
      {"SetEntry",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         // With this reply list, holding one warning, the SetEntry, DeleteEntry and MergeEntry
         // replies end with the word Failure after the status list. The round trip below passes no
         // reply list and finds Success.
         return PushSetEntryToXML(d, 0, "HD:Case", single.get(), values.get(), 1700000000, 2, nullptr, r, s);
       },
       "<setEntryRequest><entry id=\"000000000000001\">" + fields + "</entry><entryGetTime>1700000000</entryGetTime>"
       "<entryOption>2</entryOption></setEntryRequest><setEntryReply>" + S + "Failure</setEntryReply>"},
      {"DeleteEntry",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         // The delete option 7 appears nowhere in the expected document.
         return PushDeleteEntryToXML(d, 0, "HD:Case", ab.get(), 7, nullptr, r, s);
       },
       "<deleteEntryRequest><entryId>a|b</entryId></deleteEntryRequest><deleteEntryReply>" + S +
           "Failure</deleteEntryReply>"},
      {"MergeEntry",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         // The merge type is an attribute of the request. The new entry id goes in the reply, as
         // it does for CreateEntry.
         return PushMergeEntryToXML(d, 0, "HD:Case", values.get(), 4, "000000000000009", nullptr, r, s);
       },
       "<mergeEntryRequest mergeType=\"4\">" + fields + "</mergeEntryRequest>"
       "<mergeEntryReply><entryId>000000000000009</entryId>" + S + "Failure</mergeEntryReply>"},
      {"GetEntryBlob",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         // The field id stands on both the request and the reply. A file-name location is written
         // as locType 1 with the name as text.
         return PushGetEntryBlobToXML(d, 0, "HD:Case", ab.get(), 536, location.get(), nullptr, r, s);
       },
       "<getEntryBlobRequest fieldId=\"536\"><entryId>a|b</entryId></getEntryBlobRequest>"
       "<getEntryBlobReply fieldId=\"536\" id=\"a|b\"><attachValue locType=\"1\"><fileName>/tmp/blob.bin</fileName>"
       "</attachValue>" + S + "</getEntryBlobReply>"},
      {"GetListEntry",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         // With a null qualifier the request has no `qualifier` element. The maximum 4294967295 is
         // written as "-1" in the maxRetrival attribute.
         return PushGetListEntryToXML(d, 0, "HD:Case", nullptr, listFields.get(), sorts.get(), 10, 4294967295u,
                                      entryList.get(), 12, nullptr, r, s);
       },
       "<getListEntryRequest chunkSize=\"10\" maxRetrival=\"-1\">"
       "<entryFieldIdList columnWidth=\"30\" separator=\"|\">536</entryFieldIdList>"
       "<sortFieldId sortOrder=\"2\">7</sortFieldId></getListEntryRequest>"
       "<getListEntryReply numMatches=\"12\"><entryList id=\"a|b\">Printer down</entryList>" + S +
           "</getListEntryReply>"},
      {"GetListEntryWithFields",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         // Same request layout as GetListEntry; each reply row is an `entry` holding that row's
         // field values.
         return PushGetListEntryWithFieldsToXML(d, 0, "HD:Case", nullptr, listFields.get(), sorts.get(), 0, 5,
                                                withFields.get(), 1, nullptr, r, s);
       },
       "<getListEntryWithFieldsRequest chunkSize=\"0\" maxRetrival=\"5\">"
       "<entryFieldIdList columnWidth=\"30\" separator=\"|\">536</entryFieldIdList>"
       "<sortFieldId sortOrder=\"2\">7</sortFieldId></getListEntryWithFieldsRequest>"
       "<getListEntryWithFieldsReply numMatches=\"1\"><entry id=\"e1\">" + fields + "</entry>" + S +
           "</getListEntryWithFieldsReply>"},
      {"GetMultipleEntries",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         // The request lists all three id lists. The reply writes the entries for e1 and e3|x
         // only, because the middle flag is 0.
         return PushGetMultipleEntriesToXML(d, 0, "HD:Case", idLists.get(), fieldIds.get(), &exist, valueLists.get(),
                                            nullptr, r, s);
       },
       "<getMultipleEntriesRequest><entryId>e1</entryId><entryId>e2</entryId><entryId>e3|x</entryId>"
       "<fieldIds>1 536 7</fieldIds></getMultipleEntriesRequest><getMultipleEntriesReply>"
       "<entry id=\"e1\">" + fields + "</entry><entry id=\"e3|x\">" + fields + "</entry>" + S +
           "</getMultipleEntriesReply>"},
  };
  for (const Golden &c : cases) {
    SCOPED_TRACE(c.name);
    ReplyStatus reply;
    Status status;
    Out out;
    // Without the header flag the push writes the root directly, so a non-zero return points at
    // the operation's own writer, named by the trace.
    ASSERT_EQ(0, c.push(&out.doc, &reply.list, &status.list)) << status.Entries();
    std::string root = std::string("qx") + c.name;
    std::string text = out.Text();
    // Position 0 must hold the tab and the root start tag with all its attributes, so nothing at
    // all is written before the root.
    EXPECT_EQ(0u, text.find("\t<" + root + kRootAttributes + ">")) << text;
    // Compared canonically as a whole, so the layout is checked only by the start and end tests
    // around it.
    EXPECT_TRUE(xmltest::CanonicallyEqual(text, "<" + root + kRootAttributes + ">" + c.expected + "</" + root + ">"));
    // The two list documents end without the empty line, the others with it.
    bool list = root.find("GetList") != std::string::npos;
    // For example, the GetEntry text ends "</getEntryReply>\n\n</qxGetEntry>\n", while
    // GetListEntry ends with one newline before its root end tag.
    EXPECT_EQ(list ? "Reply>\n</" + root + ">\n" : "Reply>\n\n</" + root + ">\n",
              text.substr(text.rfind("Reply>")));
    std::string check = xmltest::TempFile("entry_doc.xml", text);
    // xmllint checks that the written text is well-formed XML. The XPath then reads qxDocVersion
    // from the root and must find 6.0.
    EXPECT_EQ(0, std::system(("xmllint --noout " + check).c_str()));
    EXPECT_EQ(0, std::system(("test \"$(xmllint --xpath 'string(/*/@qxDocVersion)' " + check + ")\" = 6.0").c_str()));
    std::remove(check.c_str());
  }
}

// With the header flag the document stands between the declaration with its
// 29 blanks and `root`, and the `root` end tag; byte for byte.
TEST_F(EntryDocs, HeaderFlagWrapsTheDocumentByteForByte) {
  Owner<QXFieldValueList> values;
  values->count = 1;
  values->items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(1, sizeof(QXFieldValueStruct)));
  // A REAL entry value is written with 17 significant digits, which gives "3.1415926500000002" for
  // this double.
  values->items[0] = {536, {QX_DATA_TYPE_REAL, {}}};
  values->items[0].value.value.realValue = 3.14159265;
  const std::string body =
      "\t<qxCreateEntry" + std::string(kRootAttributes) + ">\n"
      "\t\t<createEntryRequest>\n"
      "\t\t\t<field id=\"536\" type=\"REAL\">\n"
      "\t\t\t\t<value>3.1415926500000002</value>\n"
      "\t\t\t</field>\n"
      "\t\t</createEntryRequest>\n"
      "\t\t<createEntryReply>\n"
      "\t\t\t<entryId></entryId>\n"
      "\t\t</createEntryReply>\n"
      "\n"
      "</qxCreateEntry>\n";
  for (unsigned char header : {0, 1}) {
    Status status;
    Out out;
    QXStatusList empty{0, nullptr};
    // A null new entry id gives an empty `entryId`. The empty reply status list adds no
    // `statusList` element, and the blank line still comes before the root end tag.
    ASSERT_EQ(0, PushCreateEntryToXML(&out.doc, header, "HD:Case", values.get(), nullptr, nullptr, &empty, &status.list));
    // With the header, the body keeps its tabs and stands between the header (declaration, 29
    // blanks, newline, `<root>`) and the footer `</root>`. Without it, the text is the body alone.
    EXPECT_EQ(header ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + std::string(29, ' ') + "\n<root>\n" + body +
                           "</root>\n"
                     : body,
              out.Text());
  }
}

// Attributes are written in the order of the parser library's attribute map,
// which keeps them sorted by name: `status` gets `type` before `number` but
// writes `number` first. The whole text, byte for byte.
TEST_F(EntryDocs, AttributesStandInTheOrderOfTheAttributeMap) {
  Owner<QXEntryIdList> ab;
  SetIds(ab.get(), {"a", "b"});
  Owner<QXLocStruct> location;
  location->locationType = QX_LOC_FILENAME;
  location->u.fileName = HeapText("/tmp/blob.bin");
  ReplyStatus reply;
  Status status;
  Out out;
  ASSERT_EQ(0, PushGetEntryBlobToXML(&out.doc, 0, "HD:Case", ab.get(), 536, location.get(), nullptr, &reply.list,
                                     &status.list));
  // The written `status` element has `number` before `type`.
  EXPECT_EQ("\t<qxGetEntryBlob" + std::string(kRootAttributes) + ">\n"
            "\t\t<getEntryBlobRequest fieldId=\"536\">\n"
            "\t\t\t<entryId>a|b</entryId>\n"
            "\t\t</getEntryBlobRequest>\n"
            "\t\t<getEntryBlobReply fieldId=\"536\" id=\"a|b\">\n"
            "\t\t\t<attachValue locType=\"1\">\n"
            "\t\t\t\t<fileName>/tmp/blob.bin</fileName>\n"
            "\t\t\t</attachValue>\n"
            "\t\t\t<statusList>\n"
            "\t\t\t\t<status number=\"72\" type=\"1\">\n"
            "\t\t\t\t\t<msgText>msg</msgText>\n"
            "\t\t\t\t\t<msgAppendText>more</msgAppendText>\n"
            "\t\t\t\t</status>\n"
            "\t\t\t</statusList>\n"
            "\t\t</getEntryBlobReply>\n"
            "\n"
            "</qxGetEntryBlob>\n",
            out.Text());
}

// ---- round trips ---------------------------------------------------------------

// The field values of a pull equal by image what was pushed, less field 15
// and with the diary as its first entry's text.
void ExpectValuesRead(const QXFieldValueList &got, int seed = 0) {
  // Built with asRead set, so it lacks field 15 and holds only the diary's first text, matching
  // what a pull gives.
  Owner<QXFieldValueList> expected;
  SetAllTypes(expected.get(), true, seed);
  EXPECT_EQ(Image(*expected.get()), Image(got));
}

struct Pushed {
  Status status;
  Out out;
  std::string Text() const { return out.Text(); }
};

TEST_F(EntryDocs, EveryOperationReadsBackWhatWasPushed) {
  Owner<QXEntryIdList> ids;
  // The second part contains the separator, so it is written as "x|y" inside "000000000000001|x|y"
  // and read back as two parts.
  SetIds(ids.get(), {"000000000000001", "x|y"});  // a part with the separator splits in two
  Owner<QXFieldValueList> values;
  SetAllTypes(values.get(), false);
  Owner<QXInternalIdList> fieldIds;
  // The largest id shows the field id list survives the full unsigned 32-bit range.
  SetFieldIds(fieldIds.get(), {1, 536, 4294967295u});
  ReplyStatus reply;
  Owner<QXEntryIdList> idsRead;
  // The id as the reader gives it back: the three parts the joined text splits into.
  SetIds(idsRead.get(), {"000000000000001", "x", "y"});
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0;
  // Pushes into a fresh Out and returns a copy of the text, because the Out and its text are freed
  // when the lambda returns.
  auto pushed = [](const std::function<int(QXXMLOutputDoc *, QXStatusList *)> &push) {
    Status status;
    Out out;
    EXPECT_EQ(0, push(&out.doc, &status.list)) << status.Entries();
    return out.Text();
  };

  {  // GetEntry
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      // Pushed with the header flag, so this pull also reads a document wrapped in the declaration
      // and `<root>`.
      return PushGetEntryToXML(d, 1, "HD:Case", ids.get(), fieldIds.get(), values.get(), nullptr, &reply.list, s);
    }));
    Owner<QXEntryIdList> id;
    Owner<QXInternalIdList> f;
    Owner<QXFieldValueList> v;
    Status status;
    ASSERT_EQ(0, PullGetEntryFromXML(&in.doc, form, id.get(), f.get(), v.get(), &version, &status.list)) << status.Entries();
    EXPECT_STREQ("HD:Case", form);
    // The "6.0" in qxDocVersion comes back as 6.
    EXPECT_EQ(6, version);
    EXPECT_EQ(Image(*idsRead.get()), Image(*id.get()));
    EXPECT_EQ(Image(*fieldIds.get()), Image(*f.get()));
    ExpectValuesRead(*v.get());
  }
  {  // CreateEntry: only the first part of the new id
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      return PushCreateEntryToXML(d, 0, "HD:Case", values.get(), "000000000000042", nullptr, nullptr, s);
    }));
    Owner<QXFieldValueList> v;
    // Starts with other text, so the check shows the pull overwrote it.
    QXEntryId newId = "garbage";
    Status status;
    ASSERT_EQ(0, PullCreateEntryFromXML(&in.doc, form, v.get(), newId, &version, &status.list));
    EXPECT_STREQ("000000000000042", newId);
    ExpectValuesRead(*v.get());
  }
  {  // SetEntry
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      // A null reply status list gives "Success" at the end of the reply. The negative time and
      // the option must both come back.
      return PushSetEntryToXML(d, 0, "HD:Case", ids.get(), values.get(), -5, 3, nullptr, nullptr, s);
    }));
    EXPECT_NE(std::string::npos, in.text.find("Success</setEntryReply>"));
    Owner<QXEntryIdList> id;
    Owner<QXFieldValueList> v;
    // Preset to values differing from those pushed, so only a real read passes the checks below.
    QXTimestamp time = 1;
    int32_t option = 1;
    Status status;
    ASSERT_EQ(0, PullSetEntryFromXML(&in.doc, form, id.get(), v.get(), &time, &option, &version, &status.list));
    EXPECT_EQ(Image(*idsRead.get()), Image(*id.get()));
    ExpectValuesRead(*v.get());
    EXPECT_EQ(-5, time);
    EXPECT_EQ(3, option);
  }
  {  // DeleteEntry: the option is neither written nor read
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      return PushDeleteEntryToXML(d, 0, "HD:Case", ids.get(), 9, nullptr, &reply.list, s);
    }));
    Owner<QXEntryIdList> id;
    // 77 must survive the pull, because no option is written or read for DeleteEntry.
    int32_t option = 77;
    Status status;
    ASSERT_EQ(0, PullDeleteEntryFromXML(&in.doc, form, id.get(), &option, &version, &status.list));
    EXPECT_EQ(Image(*idsRead.get()), Image(*id.get()));
    EXPECT_EQ(77, option);
  }
  {  // MergeEntry: the merge type comes back from the request element
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      return PushMergeEntryToXML(d, 0, "HD:Case", values.get(), 4, "000000000000009", nullptr, &reply.list, s);
    }));
    Owner<QXFieldValueList> v;
    int32_t mergeType = 0;
    QXEntryId newId = "";
    Status status;
    ASSERT_EQ(0, PullMergeEntryFromXML(&in.doc, form, v.get(), &mergeType, newId, &version, &status.list));
    EXPECT_EQ(4, mergeType);
    EXPECT_STREQ("000000000000009", newId);
    ExpectValuesRead(*v.get());
  }
  {  // GetEntryBlob: 1 MB in the buffer, and a file name written as text
    Owner<QXLocStruct> location;
    location->locationType = QX_LOC_BUFFER;
    location->u.buf.bufferSize = 1 << 20;
    location->u.buf.buffer = static_cast<unsigned char *>(QXHeapAlloc(1 << 20));
    // Adding i >> 9 changes the byte pattern every 512 bytes, so blocks far apart in the megabyte
    // are not all the same.
    for (uint32_t i = 0; i < (1u << 20); ++i) location->u.buf.buffer[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    Owner<QXLocStruct> file;
    file->locationType = QX_LOC_FILENAME;
    // A path with a blank must come back whole.
    file->u.fileName = HeapText("/var/tmp/a b.bin");
    // Both a buffer location and a file-name location must come back equal by image.
    for (const QXLocStruct *sent : {static_cast<const QXLocStruct *>(location.get()), static_cast<const QXLocStruct *>(file.get())}) {
      In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
        return PushGetEntryBlobToXML(d, 0, "HD:Case", ids.get(), 4294967295u, sent, nullptr, nullptr, s);
      }));
      Owner<QXEntryIdList> id;
      QXInternalId fieldId = 0;
      Owner<QXLocStruct> got;
      Status status;
      ASSERT_EQ(0, PullGetEntryBlobFromXML(&in.doc, form, id.get(), &fieldId, got.get(), &version, &status.list));
      EXPECT_EQ(4294967295u, fieldId);
      EXPECT_EQ(Image(*idsRead.get()), Image(*id.get()));
      EXPECT_EQ(Image(*sent), Image(*got.get()));
    }
  }
  // The list operations: fields, sorts, parameters, and rows of both kinds.
  Owner<QXEntryListFieldList> listFields;
  listFields->count = 2;
  listFields->items = static_cast<QXEntryListFieldStruct *>(QXHeapCalloc(2, sizeof(QXEntryListFieldStruct)));
  // The widest field id, a column width of 0, and a separator nine characters long.
  listFields->items[0] = {536, 30, "|"};
  listFields->items[1] = {4294967295u, 0, "123456789"};
  Owner<QXSortList> sorts;
  sorts->count = 2;
  sorts->items = static_cast<QXSortStruct *>(QXHeapCalloc(2, sizeof(QXSortStruct)));
  sorts->items[0] = {7, 2};
  sorts->items[1] = {8, 1};
  // A qualifier left as Owner creates it, pushed and compared by image after the pull.
  Owner<QXQualifierStruct> qualifier;
  {  // GetListEntry
    Owner<QXEntryListList> rows;
    rows->count = 2;
    rows->items = static_cast<QXEntryListStruct *>(QXHeapCalloc(2, sizeof(QXEntryListStruct)));
    SetIds(&rows->items[0].entryId, {"a", "b"});
    // A short description containing markup must be escaped and read back as it was.
    rows->items[0].shortDescription = HeapText("Printer <down>");
    SetIds(&rows->items[1].entryId, {"c"});
    rows->items[1].shortDescription = HeapText("x");
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      // 100 goes into the chunkSize attribute and comes back as `first`. The maximum and the match
      // count must both survive.
      return PushGetListEntryToXML(d, 0, "HD:Case", qualifier.get(), listFields.get(), sorts.get(), 100, 4294967295u,
                                   rows.get(), 2000, nullptr, &reply.list, s);
    }));
    Owner<QXQualifierStruct> q;
    Owner<QXEntryListFieldList> f;
    Owner<QXSortList> so;
    Owner<QXEntryListList> r;
    uint32_t first = 0, max = 0, matches = 0;
    Status status;
    ASSERT_EQ(0, PullGetListEntryFromXML(&in.doc, form, q.get(), f.get(), so.get(), &first, &max, r.get(), &matches,
                                         &version, &status.list))
        << status.Entries();
    EXPECT_EQ(Image(*qualifier.get()), Image(*q.get()));
    EXPECT_EQ(Image(*listFields.get()), Image(*f.get()));
    EXPECT_EQ(Image(*sorts.get()), Image(*so.get()));
    EXPECT_EQ(Image(*rows.get()), Image(*r.get()));
    EXPECT_EQ(100u, first);
    EXPECT_EQ(4294967295u, max);
    EXPECT_EQ(2000u, matches);
  }
  {  // GetListEntryWithFields
    Owner<QXEntryListFieldValueList> rows;
    rows->count = 2;
    rows->items = static_cast<QXEntryListFieldValueStruct *>(QXHeapCalloc(2, sizeof(QXEntryListFieldValueStruct)));
    Owner<QXEntryListFieldValueList> expected;
    expected->count = 2;
    expected->items = static_cast<QXEntryListFieldValueStruct *>(QXHeapCalloc(2, sizeof(QXEntryListFieldValueStruct)));
    for (int i = 0; i < 2; ++i) {
      SetIds(&rows->items[i].entryId, {"r" + std::to_string(i)});
      SetIds(&expected->items[i].entryId, {"r" + std::to_string(i)});
      rows->items[i].entryValues = static_cast<QXFieldValueList *>(QXHeapCalloc(1, sizeof(QXFieldValueList)));
      expected->items[i].entryValues = static_cast<QXFieldValueList *>(QXHeapCalloc(1, sizeof(QXFieldValueList)));
      SetAllTypes(rows->items[i].entryValues, false, i);
      SetAllTypes(expected->items[i].entryValues, true, i);
    }
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      return PushGetListEntryWithFieldsToXML(d, 0, "HD:Case", qualifier.get(), listFields.get(), sorts.get(), 1, 2,
                                             rows.get(), 3, nullptr, nullptr, s);
    }));
    Owner<QXEntryListFieldValueList> r;
    uint32_t first = 0, max = 0, matches = 0;
    Status status;
    // Null out-parameters skip the qualifier, list fields and sorts; only the rows, the parameters
    // and the match count are read.
    ASSERT_EQ(0, PullGetListEntryWithFieldsFromXML(&in.doc, form, nullptr, nullptr, nullptr, &first, &max, r.get(),
                                                   &matches, &version, &status.list))
        << status.Entries();
    // Each row is compared with the list built by SetAllTypes for reading, since field 15 and the
    // later diary records do not come back.
    EXPECT_EQ(Image(*expected.get()), Image(*r.get()));
    EXPECT_EQ(3u, matches);
  }
  {  // GetMultipleEntries: entries whose flag is 0 are left out
    Owner<QXEntryIdListList> lists;
    lists->count = 3;
    lists->items = static_cast<QXEntryIdList *>(QXHeapCalloc(3, sizeof(QXEntryIdList)));
    Owner<QXFieldValueListList> valueLists;
    valueLists->count = 3;
    valueLists->items = static_cast<QXFieldValueList *>(QXHeapCalloc(3, sizeof(QXFieldValueList)));
    Owner<QXFieldValueListList> expected;
    expected->count = 2;
    expected->items = static_cast<QXFieldValueList *>(QXHeapCalloc(2, sizeof(QXFieldValueList)));
    for (int i = 0; i < 3; ++i) {
      // Each id list has two parts, so every entryId is written joined as "eN|j".
      SetIds(&lists->items[i], {"e" + std::to_string(i), "j"});
      SetAllTypes(&valueLists->items[i], false, i);
    }
    // The expected values are those of seeds 0 and 2, the entries whose flags are 1.
    SetAllTypes(&expected->items[0], true, 0);
    SetAllTypes(&expected->items[1], true, 2);
    QXBoolean flags[3] = {1, 0, 1};
    QXBooleanList exist{3, flags};
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      return PushGetMultipleEntriesToXML(d, 0, "HD:Case", lists.get(), fieldIds.get(), &exist, valueLists.get(),
                                         nullptr, &reply.list, s);
    }));
    Owner<QXEntryIdListList> l;
    Owner<QXInternalIdList> f;
    Owner<QXFieldValueListList> v;
    Status status;
    ASSERT_EQ(0, PullGetMultipleEntriesFromXML(&in.doc, form, l.get(), f.get(), v.get(), &version, &status.list))
        << status.Entries();
    // All three id lists come back, flagged or not, because they stand in the request. Only the
    // values follow the flags.
    EXPECT_EQ(Image(*lists.get()), Image(*l.get()));
    EXPECT_EQ(Image(*fieldIds.get()), Image(*f.get()));
    EXPECT_EQ(Image(*expected.get()), Image(*v.get()));
  }
}

// ---- reading errors ---------------------------------------------------------------

// Pulls the document with every out-parameter asked for; the status entries
// as "type number text" lines.
int PullAll(const std::string &op, const std::string &document, Status *status) {
  In in(document);
  // Maps the operation's name to its index in the shared pull table. An unknown name is a test
  // failure.
  size_t index = xmltest::PullOperationIndex(op.c_str());
  if (index == xmltest::kPullOperationCount) ADD_FAILURE() << op;
  return xmltest::PullEveryPart(index, &in.doc, &status->list);
}

struct ErrorRow {
  // Names the pull operation that PullAll runs.
  const char *op;
  std::string document;
  int rc;
  // The expected output of Status::Entries: one "type number text" line per entry.
  const char *entries;
};

TEST_F(EntryDocs, EachMissingElementGivesItsTextAndType) {
  // The smallest field element that satisfies the field reader. The rows add it only when a
  // document must get past the field check.
  const std::string F = "<field id=\"1\" type=\"INT\"><value>1</value></field>";
  // The qualifier, list fields and sort field the list readers need before they reach the rows.
  const std::string list = "<qualifier><qxQualifierStruct/></qualifier><entryFieldIdList>1</entryFieldIdList>"
                           "<sortFieldId>1</sortFieldId>";
  const std::vector<ErrorRow> rows = {
      {"GetEntry", "<x/>", 2, "2 8941 Element qxGetEntry is missing for this GetEntry Request.\n"},
      {"CreateEntry", "<x/>", 2, "2 8941 Element qxCreateEntry is missing for this CreateEntry Request.\n"},
      {"SetEntry", "<x/>", 2, "2 8941 Element qxSetEntry is missing for this SetEntry Request.\n"},
      {"DeleteEntry", "<x/>", 2, "2 8941 Element qxDeleteEntry is missing for this DeleteEntry Request.\n"},
      {"MergeEntry", "<x/>", 2, "2 8941 Element qxMergeEntry is missing for this MergeEntry Request.\n"},
      {"GetEntryBlob", "<x/>", 2, "2 8941 Element qxGetEntryBlob is missing for this GetEntryBlob Request.\n"},
      {"GetListEntry", "<x/>", 2, "2 8941 Element qxGetListEntry is missing for this GetListEntry Request.\n"},
      {"GetListEntryWithFields", "<x/>", 2,
       "2 8941 Element qxGetListEntryWithFields is missing for this GetListEntryWithFields Request.\n"},
      {"GetMultipleEntries", "<x/>", 2,
       "2 8941 Element qxGetMultipleEntries is missing for this GetMultipleEntries Request.\n"},
      {"GetEntry", "<qxGetEntry/>", 2, "2 8941 Element entryId is missing for this GetEntry Document.\n"},
      {"GetEntry", "<qxGetEntry><entryId>a</entryId></qxGetEntry>", 2,
       "2 8941 Element fieldIds is missing for this GetEntry Document.\n"},
      {"GetEntry", "<qxGetEntry><entryId>a</entryId><fieldIds>1</fieldIds></qxGetEntry>", 2,
       "2 8941 Elements are not Proper for Field Element of the input XML Document.\n"},
      {"GetEntry", "<qxGetEntry><entryId>a</entryId><fieldIds>1</fieldIds>" + F + "</qxGetEntry>", 0, ""},
      {"CreateEntry", "<qxCreateEntry>" + F + "</qxCreateEntry>", 2,
       "2 8941 Element entryId is missing for this Create Document.\n"},
      {"MergeEntry", "<qxMergeEntry>" + F + "</qxMergeEntry>", 2,
       "2 8941 Element entryId is missing for this Merge Document.\n"},
      {"DeleteEntry", "<qxDeleteEntry/>", 2, "2 8941 Element entryId is missing for this DeleteEntry Document.\n"},
      {"GetEntryBlob", "<qxGetEntryBlob/>", 2, "2 8941 Element entryId is missing for this GetEntryBlob Document.\n"},
      {"GetEntryBlob", "<qxGetEntryBlob><entryId>a</entryId></qxGetEntryBlob>", 2,
       "2 8941 Could not find the Field Id from the request Node.\n"},
      {"GetEntryBlob", "<qxGetEntryBlob><getEntryBlobRequest fieldId=\"1\"><entryId>a</entryId></getEntryBlobRequest></qxGetEntryBlob>",
       2, "2 8941 Element AttachValue is missign in XML document.\n"},
      {"GetMultipleEntries", "<qxGetMultipleEntries/>", 2,
       "2 8941 Element EntryId is missing for this GetMultipleEntries Document.\n"},
      {"GetMultipleEntries", "<qxGetMultipleEntries><entryId>a</entryId></qxGetMultipleEntries>", 2,
       "2 8941 Element fieldIds is missing for this GetMultipleEntries Document.\n"},
      {"GetMultipleEntries", "<qxGetMultipleEntries><entryId>a</entryId><fieldIds>1</fieldIds><entry id=\"a\"/></qxGetMultipleEntries>",
       2, "2 8941 Elements are not Proper for Field Element of the input XML Document.\n"},
      {"SetEntry", "<qxSetEntry/>", 2, "2 8941 Element entry is missing for this SetEntry Document.\n"},
      {"SetEntry", "<qxSetEntry><entry id=\"a\"/></qxSetEntry>", 2,
       "2 8941 Elements are not Proper for Field Element of the input XML Document.\n"},
      {"SetEntry", "<qxSetEntry><entry id=\"a\">" + F + "</entry><entryGetTime>1</entryGetTime></qxSetEntry>", 2,
       "2 8941 Elements entryGetTime or entryOption is missing in this XML document.\n"},
      {"GetListEntry", "<qxGetListEntry/>", 2, "2 8941 There is not Qualifier Value in the XML Document.\n"},
      {"GetListEntry", "<qxGetListEntry><qxQualifierStruct/></qxGetListEntry>", 2,
       "2 8941 The Element entryFieldIdList is missing in the XML document.\n"},
      // A missing sort list is a warning only; a missing entry list ends the read.
      {"GetListEntry", "<qxGetListEntry><qxQualifierStruct/><entryFieldIdList>1</entryFieldIdList><entryList/></qxGetListEntry>",
       0, "1 8941 Could not buidl the Sort List from XML document.\n"},
      {"GetListEntry", "<qxGetListEntry>" + list + "</qxGetListEntry>", 2,
       "1 8941 Could not build the QXEntryListList from XML document.\n"},
      {"GetListEntryWithFields", "<qxGetListEntryWithFields>" + list + "</qxGetListEntryWithFields>", 2,
       "1 8941 Could not build the QXEntryListFieldValueList from XML document.\n"},
      {"GetListEntryWithFields", "<qxGetListEntryWithFields>" + list + "<entry id=\"a\"/></qxGetListEntryWithFields>", 2,
       "1 8941 Could not build the QXEntryListFieldValueList from XML document.\n"},
  };
  // Each row gives the return code and the exact status lines. In the missing-element rows, type 2
  // with number 8941 names both the element and the operation.
  for (const ErrorRow &row : rows) {
    Status status;
    EXPECT_EQ(row.rc, PullAll(row.op, row.document, &status)) << row.op << " " << row.document;
    EXPECT_EQ(row.entries, status.Entries()) << row.op << " " << row.document;
  }
}

// The readers' own rules: last wins, defaults, empty parts, versions.
TEST_F(EntryDocs, ReadersTakeTheLastTextAndFillDefaults) {
  // A chunkSize that is not a number, an empty sortFieldId, an entryList without an id attribute,
  // and no maxRetrival and no reply element at all.
  In in("<qxGetListEntry form=\"F\" qxDocVersion=\"6.0\"><getListEntryRequest chunkSize=\"x\"><qxQualifierStruct/>"
        "<entryFieldIdList>5</entryFieldIdList><sortFieldId/><entryId>a||b</entryId><entryId>c|d</entryId>"
        "</getListEntryRequest><entryList>d</entryList></qxGetListEntry>");
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0;
  uint32_t first = 9, max = 9, matches = 9;
  Owner<QXQualifierStruct> q;
  Owner<QXEntryListFieldList> fields;
  Owner<QXSortList> sorts;
  Owner<QXEntryListList> entries;
  Status status;
  ASSERT_EQ(0, PullGetListEntryFromXML(&in.doc, form, q.get(), fields.get(), sorts.get(), &first, &max, entries.get(),
                                       &matches, &version, &status.list));
  EXPECT_EQ(6, version);
  // A text that is not a number reads as 0 rather than failing the pull.
  EXPECT_EQ(0u, first);  // not a number
  EXPECT_EQ(9u, max);    // absent: untouched
  EXPECT_EQ(9u, matches);  // no reply element
  ASSERT_EQ(1u, fields->count);
  // Without attributes, a list field gets column width 20 and a single blank as separator.
  EXPECT_EQ(20u, fields->items[0].columnWidth);
  EXPECT_STREQ(" ", fields->items[0].separator);
  EXPECT_EQ(5u, fields->items[0].fieldId);
  ASSERT_EQ(1u, sorts->count);
  // An empty sortFieldId still gives one sort entry, with order 1 and field id 0.
  EXPECT_EQ(1u, sorts->items[0].sortOrder);
  EXPECT_EQ(0u, sorts->items[0].fieldId);
  ASSERT_EQ(1u, entries->count);
  // An `entryList` element without an id attribute gives a row with no id parts.
  EXPECT_EQ(0u, entries->items[0].entryId.count);

  // Two entryId elements: the last gives the id; empty parts are skipped.
  In twice("<qxDeleteEntry><entryId>a||b</entryId><entryId>c||d|</entryId></qxDeleteEntry>");
  Owner<QXEntryIdList> ids;
  version = 4;
  // A null option pointer is accepted, because DeleteEntry reads no option.
  ASSERT_EQ(0, PullDeleteEntryFromXML(&twice.doc, form, ids.get(), nullptr, &version, &status.list));
  ASSERT_EQ(2u, ids->count);
  EXPECT_STREQ("c", ids->items[0]);
  EXPECT_STREQ("d", ids->items[1]);
  EXPECT_EQ(4, version);  // no qxDocVersion: untouched
  // With no form attribute the form comes back as an empty string.
  EXPECT_STREQ("", form);
}

// The child nodes of entry ids go to standard output only behind the switch.
TEST_F(EntryDocs, EntryIdTraceIsOffUnlessSwitchedOn) {
  const std::string document = "<qxGetMultipleEntries><entryId>a|b</entryId><fieldIds>1</fieldIds></qxGetMultipleEntries>";
  // Unset, "0" and "1" in turn; of these three settings only "1" prints the trace.
  for (const char *setting : {static_cast<const char *>(nullptr), "0", "1"}) {
    if (setting)
      setenv("QX_XML_TRACE_ENTRY_IDS", setting, 1);
    else
      unsetenv("QX_XML_TRACE_ENTRY_IDS");
    In in(document);
    char form[QX_MAX_NAME_SIZE];
    int32_t version = 0;
    Owner<QXEntryIdListList> lists;
    Status status;
    // The output is captured so that it can be compared, and the flush makes sure buffered output
    // reaches the capture first.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, PullGetMultipleEntriesFromXML(&in.doc, form, lists.get(), nullptr, nullptr, &version, &status.list));
    std::fflush(stdout);
    // Type 3 is the DOM's number for a text node. It is printed before the node's text, "a|b".
    EXPECT_EQ(setting && *setting == '1' ? "Entry Child Node Type:  3\na|b\n" : "",
              testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, lists->count);
    EXPECT_EQ(2u, lists->items[0].count);
  }
  unsetenv("QX_XML_TRACE_ENTRY_IDS");
}

// Field elements as other writers may write them.
TEST_F(EntryDocs, FieldReaderRules) {
  // The attachment carries two CDATA sections in `buffer`. Only the last one, which gives "abc"
  // below, is used.
  const std::string attach =
      "<field id=\"20\" type=\"ATTACH\"><attachValue fileName=\"n\" locType=\"2\" origSize=\"9\">"
      "<buffer><![CDATA[!!!]]><![CDATA[YWJj]]></buffer></attachValue></field>";
  // Covers a lowercase type name, two values, a field 15, an unknown type, a comma decimal with a
  // leading blank, an INT inside CDATA, a 300-character type name, a diary without content, the
  // attachment, and references to private-use characters.
  In in("<qxGetEntry><entryId>a</entryId><fieldIds>1</fieldIds>"
        "<field id=\"1\" type=\"char\"><value>first</value><value>second</value></field>"
        "<field id=\"15\" type=\"CHAR\"/>"
        "<field id=\"2\" type=\"NoSuchType\"><value>1</value></field>"
        "<field id=\"3\" type=\"REAL\"><value> 2,5</value></field>"
        "<field id=\"4\" type=\"INT\"><value><![CDATA[7]]></value></field>"
        "<field id=\"5\" type=\"" + std::string(300, 'T') + "\"/>"
        "<field id=\"6\" type=\"DIARY\"><diary><user>u</user></diary></field>" + attach +
        // Control bytes come back from the private-use characters the
        // writer maps them to.
        "<field id=\"7\" type=\"CHAR\"><value>a&#xF8E0;b&#xF8FE;&#xF8E8;</value></field>"
        "<field id=\"8\" type=\"DIARY\"><diary><diaryContent>&#xF8E1;</diaryContent></diary></field>"
        "</qxGetEntry>");
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0;
  Owner<QXFieldValueList> values;
  Status status;
  ASSERT_EQ(0, PullGetEntryFromXML(&in.doc, form, nullptr, nullptr, values.get(), &version, &status.list));
  // Nine values from ten field elements, because field 15 is dropped and every later index moves
  // back by one.
  ASSERT_EQ(9u, values->count);  // field 15 skipped
  // With two `value` elements, the first one is taken.
  EXPECT_STREQ("first", values->items[0].value.value.text);
  // An unknown type name gives data type 0; the same happens for the 300-character name below.
  EXPECT_EQ(0u, values->items[1].value.dataType);
  // A leading blank and a decimal comma still read as 2.5.
  EXPECT_EQ(2.5, values->items[2].value.value.realValue);
  EXPECT_EQ(QX_DATA_TYPE_INTEGER, values->items[3].value.dataType);
  EXPECT_EQ(0, values->items[3].value.value.integerValue);  // CDATA is not a text node
  EXPECT_EQ(0u, values->items[4].value.dataType);
  // A diary without `diaryContent` gives an empty text, not null.
  EXPECT_STREQ("", values->items[5].value.value.text);
  const QXAttachStruct *a = values->items[6].value.value.attachment;
  ASSERT_NE(nullptr, a);
  EXPECT_STREQ("n", a->name);
  EXPECT_EQ(9, a->originalSize);
  ASSERT_EQ(QX_LOC_BUFFER, a->location.locationType);
  // The bytes of the last CDATA section only; origSize comes from the attribute.
  ASSERT_EQ(3u, a->location.u.buf.bufferSize);  // the last CDATA section stands
  EXPECT_EQ(0, std::memcmp("abc", a->location.u.buf.buffer, 3));
  // U+F8E8 is no stand-in: it stays as it is.
  EXPECT_STREQ("a\x01" "b\x1F" "\xEF\xA3\xA8", values->items[7].value.value.text);
  // The reference inside a diary's content is turned back into its control byte, as it is in a
  // CHAR value.
  EXPECT_STREQ("\x02", values->items[8].value.value.text);
}

// ---- texts -------------------------------------------------------------------------

TEST_F(EntryDocs, BufferIsWrittenInBase64LinesAsPythonWritesThem) {
  Owner<QXLocStruct> location;
  location->locationType = QX_LOC_BUFFER;
  location->u.buf.bufferSize = 100;
  location->u.buf.buffer = static_cast<unsigned char *>(QXHeapAlloc(100));
  std::string bytes;
  // Fills the buffer and keeps a copy of the same bytes, which Python encodes for comparison.
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>(location->u.buf.buffer[i] = static_cast<unsigned char>(i * 37 + 11));
  Status status;
  Out out;
  // A null entry id list is accepted; only the buffer location matters to this test.
  ASSERT_EQ(0, PushGetEntryBlobToXML(&out.doc, 0, "F", nullptr, 1, location.get(), nullptr, nullptr, &status.list));
  std::string text = out.Text();
  size_t open = text.find("<![CDATA["), close = text.find("]]>");
  ASSERT_NE(std::string::npos, open);
  // The base64 text between "<![CDATA[" (9 characters) and the first "]]>".
  std::string base64 = text.substr(open + 9, close - open - 9);
  std::string in = xmltest::TempFile("b64.bin", bytes), outPath = in + ".txt";
  // base64.encodebytes writes lines of at most 76 characters, each ending in a newline. The
  // emitter's text must match it exactly.
  ASSERT_EQ(0, std::system((xmltest::Python() + " -c \"import base64,sys; open(sys.argv[2],'w').write("
                            "base64.encodebytes(open(sys.argv[1],'rb').read()).decode())\" " + in + " " + outPath).c_str()));
  std::string expected = xmltest::ReadFile(outPath);
  std::remove(in.c_str());
  std::remove(outPath.c_str());
  EXPECT_EQ(expected, base64);
  EXPECT_EQ(76u, base64.find('\n'));
  // 100 bytes give 136 base64 characters, split as a line of 76 and a line of 60, each followed by
  // a newline: 138 in all.
  EXPECT_EQ(76u + 1 + 60 + 1, base64.size());
  EXPECT_NE(std::string::npos, text.find("origSize=\"100\""));
}

struct DecodeRow {
  bool diary;
  std::string text;
  // The decoder's expected return code: 0 when the text decodes, 2 when it does not.
  uint32_t rc;
  std::string items;  // "time user text;" per item, or the error number
};

std::string DecodedItems(bool diary, const std::string &text, uint32_t *rc) {
  Status status;
  std::string items;
  if (diary) {
    // The count starts at 7 and items at null, so the rows show that the decoder sets the count,
    // also when it fails.
    QXDiaryList list{7, nullptr};
    *rc = qx::xml::DecodeDiaryText(text.c_str(), &list, &status.list);
    for (uint32_t i = 0; i < list.count; ++i)
      items += std::to_string(list.items[i].timestamp) + " " + list.items[i].user + " " + list.items[i].text + ";";
    FreeQXDiaryList(&list, 0);
  } else {
    QXStatusHistoryList list{7, nullptr};
    *rc = qx::xml::DecodeStatusHistoryText(text.c_str(), &list, &status.list);
    for (uint32_t i = 0; i < list.count; ++i)
      items += std::to_string(list.items[i].timestamp) + " " + list.items[i].user + ";";
    FreeQXStatusHistoryList(&list, 0);
  }
  // After the items comes the first status entry's number, for example "340" for a status history
  // that fails to decode.
  if (status.list.numItems) items += std::to_string(status.list.statusList[0].messageNum);
  return items;
}

TEST_F(EntryDocs, DiaryAndStatusHistoryTexts) {
  const std::string longUser(300, 'u');
  // Status history records are "time \x04 user \x03". An empty record gives time 0 and an empty
  // user, and a record without its separator or end fails with 340. A 300-character user is cut to
  // 254 characters. Diary records need time, user and text separated by \x04; missing parts give
  // 339.
  const std::vector<DecodeRow> rows = {
      {false, "", 0, ""},
      {false, "\x03", 0, "0 ;"},
      {false, "500\x04u1\x03" "600\x04u2\x03", 0, "500 u1;600 u2;"},
      {false, "500\x04u1\x03\x03" "7\x04\x03", 0, "500 u1;0 ;7 ;"},
      {false, "500\x03", 2, "340"},
      {false, "500\x04u1", 2, "340"},
      {false, "1\x04" + longUser + "\x03", 0, "1 " + longUser.substr(0, 254) + ";"},
      {true, "", 0, ""},
      {true, "500\x04u1\x04hello\x03" "600\x04u2\x04\x03", 0, "500 u1 hello;600 u2 ;"},
      {true, "500\x04u1\x03", 2, "339"},
      {true, "500\x04u1\x04t", 2, "339"},
      // The second separator must stand before the record's end.
      {true, "500\x04u1\x03" "600\x04u2\x04t\x03", 2, "339"},
  };
  for (const DecodeRow &row : rows) {
    uint32_t rc = 9;
    EXPECT_EQ(row.items, DecodedItems(row.diary, row.text, &rc)) << row.diary << " " << row.text;
    EXPECT_EQ(row.rc, rc) << row.text;
  }
  QXDiaryList list{0, nullptr};
  // With a status list of null the decode returns 4 even though the text is valid.
  EXPECT_EQ(4u, qx::xml::DecodeDiaryText("1\x04u\x04t\x03", &list, nullptr));
  Status status;
  // With a list of null and a status list given, the decode returns 2 and reports 155.
  EXPECT_EQ(2u, qx::xml::DecodeDiaryText("1\x04u\x04t\x03", nullptr, &status.list));
  EXPECT_EQ(155, status.list.statusList[0].messageNum);
}

// Diary and status history as elements, read by Python; a text that does
// not decode is reported, and the push still succeeds and writes the rest.
TEST_F(EntryDocs, DiaryAndStatusHistoryAreWrittenAsElements) {
  Owner<QXFieldValueList> values;
  values->count = 3;
  values->items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(3, sizeof(QXFieldValueStruct)));
  values->items[0] = {15, {QX_DATA_TYPE_CHAR, {}}};
  // The first record is empty, so it is written with date 0 and an empty `user` element.
  values->items[0].value.value.text = HeapText("\x03" "600\x04u2\x03");
  values->items[1] = {4, {QX_DATA_TYPE_DIARY, {}}};
  values->items[1].value.value.text = HeapText("500\x04u1\x04" "a & b\x03" "600\x04u2\x04second\x03");
  values->items[2] = {5, {QX_DATA_TYPE_DIARY, {}}};
  // This diary lacks its text separator and fails to decode (339). The field is written as an
  // empty element, and the push still returns 0.
  values->items[2].value.value.text = HeapText("500\x04u1\x03");
  Status status;
  Out out;
  ASSERT_EQ(0, PushCreateEntryToXML(&out.doc, 0, "F", values.get(), "1", nullptr, nullptr, &status.list));
  // Type 2, number 339, and no appended text.
  EXPECT_EQ("2 339 \n", status.Entries());
  EXPECT_TRUE(xmltest::CanonicallyEqual(
      out.Text(),
      "<qxCreateEntry form=\"F\" qxDocVersion=\"6.0\" xmlns=\"urn:mirovex:schemas:qxs\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><createEntryRequest>"
      "<field id=\"15\" type=\"CHAR\"><statusHistory><date>0</date><user/></statusHistory>"
      "<statusHistory><date>600</date><user>u2</user></statusHistory></field>"
      "<field id=\"4\" type=\"DIARY\"><diary><date>500</date><user>u1</user><diaryContent>a &amp; b</diaryContent></diary>"
      "<diary><date>600</date><user>u2</user><diaryContent>second</diaryContent></diary></field>"
      "<field id=\"5\" type=\"DIARY\"/></createEntryRequest>"
      "<createEntryReply><entryId>1</entryId></createEntryReply></qxCreateEntry>"));
}

// ---- bad input ------------------------------------------------------------------

// A listener on a free loopback port, to see that no document reaches out.
struct Listener {
  // A non-blocking socket, so the accept in Connected returns at once whether or not a peer has
  // connected.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int port = 0;
  Listener() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0 from the zeroed address, so bind takes a free loopback port, and
    // getsockname reads back which one.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(fd, 4);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
  // A non-blocking accept fails when no connection is waiting, so this is true only if something
  // connected to the port.
  bool Connected() const { return accept(fd, nullptr, nullptr) >= 0; }
};

TEST_F(EntryDocs, HostileDocumentsReadNothingFromOutside) {
  std::string secret = xmltest::TempFile("secret.txt", "TOP-SECRET");
  Listener listener;
  ASSERT_GT(listener.port, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port) + "/x";
  // The entity's system id as a file URL, as a bare path, and as an HTTP URL pointing at the
  // listener.
  for (const std::string &system : {"file://" + secret, secret, url}) {
    In in("<!DOCTYPE qxDeleteEntry [<!ENTITY x SYSTEM \"" + system + "\">]><qxDeleteEntry form=\"a&x;b\">"
          "<entryId>&x;e</entryId></qxDeleteEntry>");
    char form[QX_MAX_NAME_SIZE];
    int32_t version = 0;
    Owner<QXEntryIdList> ids;
    Status status;
    int rc = PullDeleteEntryFromXML(&in.doc, form, ids.get(), nullptr, &version, &status.list);
    // Either the entity expands to nothing and only the literal text remains, or the pull fails
    // with 2. In neither case may the file's text show up.
    if (rc == 0) {
      EXPECT_STREQ("ab", form) << system;
      ASSERT_EQ(1u, ids->count);
      EXPECT_STREQ("e", ids->items[0]);
    } else {
      EXPECT_EQ(2, rc);
      EXPECT_EQ(std::string::npos, status.Entries().find("TOP-SECRET"));
    }
  }
  // The external DTD itself is not fetched either.
  In dtd("<!DOCTYPE qxDeleteEntry SYSTEM \"" + url + "\"><qxDeleteEntry/>");
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0;
  Status status;
  // The external DTD's URL points at the listener; the pull must succeed and no connection may
  // arrive.
  EXPECT_EQ(0, PullDeleteEntryFromXML(&dtd.doc, form, nullptr, nullptr, &version, &status.list));
  EXPECT_FALSE(listener.Connected());
  std::remove(secret.c_str());
}

TEST_F(EntryDocs, MalformedDocumentsFailCleanlyAndFillNothing) {
  // Each level refers to the previous one ten times.
  std::string laughs = xmltest::EntityBomb("qxGetEntry", "<qxGetEntry form=\"", "\"/>");
  // 10000 nested elements inside the qualifier.
  std::string nested = "<qxGetListEntry><qualifier><qxQualifierStruct>";
  for (int i = 0; i < 10000; ++i) nested += "<not>";
  // 10000 nested `valueList` elements inside a field.
  std::string valueList = "<qxGetEntry><entryId>a</entryId><fieldIds>1</fieldIds><field id=\"1\" type=\"CHAR\">";
  for (int i = 0; i < 10000; ++i) valueList += "<valueList>";
  // Empty elements count as a level while they last, and no more: each one
  // must not buy the elements after it a level of nesting.
  std::string emptyThenDeep = "<qxGetEntry>";
  // 60000 empty elements before 50000 nested ones. This is refused only if each empty element
  // returns its level when it closes.
  for (int i = 0; i < 60000; ++i) emptyThenDeep += "<b/>";
  for (int i = 0; i < 50000; ++i) emptyThenDeep += "<b>";
  for (int i = 0; i < 50000; ++i) emptyThenDeep += "</b>";
  emptyThenDeep += "</qxGetEntry>";
  struct Row {
    const char *name;
    std::string document;
    int32_t number;
  };
  // Parse failures give 8940: entity expansion, an unclosed element, empty input, garbage, a
  // UTF-16 byte-order mark before 8-bit text, an unknown encoding, and broken UTF-8. The three
  // deep documents are refused with 8941 instead.
  const std::vector<Row> rows = {
      {"laughs", laughs, 8940},
      {"unclosed", "<qxGetEntry><entryId>a</qxGetEntry>", 8940},
      {"empty", "", 8940},
      {"not xml", "\x01\x02garbage", 8940},
      {"UTF-16 mark before 8-bit text", "\xFF\xFE<qxGetEntry/>", 8940},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such-set\"?><qxGetEntry/>", 8940},
      {"broken UTF-8", "<qxGetEntry form=\"\xC3\x28\xFF\"/>", 8940},
      {"qualifier 10000 deep", nested, 8941},
      {"value list 10000 deep", valueList, 8941},
      {"60000 empty elements, then 50000 deep", emptyThenDeep, 8941},
  };
  for (const Row &row : rows) {
    In in(row.document);
    // Preset so that the check shows a failed pull writes no form.
    char form[QX_MAX_NAME_SIZE] = "untouched";
    int32_t version = 0;
    Owner<QXEntryIdList> ids;
    Owner<QXInternalIdList> fieldIds;
    Owner<QXFieldValueList> values;
    Status status;
    EXPECT_EQ(2, PullGetEntryFromXML(&in.doc, form, ids.get(), fieldIds.get(), values.get(), &version, &status.list))
        << row.name;
    ASSERT_EQ(1u, status.list.numItems) << row.name;
    EXPECT_EQ(row.number, status.list.statusList[0].messageNum) << row.name << ": " << status.Entries();
    EXPECT_STREQ("untouched", form) << row.name;
    // The sum of the three counts must be 0, so none of the lists received anything.
    EXPECT_EQ(0u, ids->count + fieldIds->count + values->count) << row.name;
  }
  // Empty elements give back the level they take: a thousand of them, then
  // 200 levels, stay within the bound.
  std::string siblings = "<qxDeleteEntry form=\"F\"><entryId>a</entryId>";
  for (int i = 0; i < 1000; ++i) siblings += "<b/>";
  for (int i = 0; i < 200; ++i) siblings += "<c>";
  for (int i = 0; i < 200; ++i) siblings += "</c>";
  In in(siblings + "</qxDeleteEntry>");
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0;
  Status status;
  // 1000 empty siblings followed by 200 levels must read with no status entries, shown if the
  // return differs.
  EXPECT_EQ(0, PullDeleteEntryFromXML(&in.doc, form, nullptr, nullptr, &version, &status.list)) << status.Entries();
}

// The parser library's DOM refuses what its scanner lets through: a
// document type named with two colons is a name to the scanner (namespaces
// are off) but no qualified name to the DOM, which throws while building.
TEST_F(EntryDocs, ADomExceptionWhileBuildingGivesItsCodeAndMessage) {
  // The document type name has two colons, which the DOM rejects while the document is built.
  In in("<!DOCTYPE a:b:c><qxDeleteEntry form=\"F\"><entryId>a</entryId></qxDeleteEntry>");
  char form[QX_MAX_NAME_SIZE] = "untouched";
  int32_t version = 0;
  Owner<QXEntryIdList> ids;
  Status status;
  EXPECT_EQ(2, PullDeleteEntryFromXML(&in.doc, form, ids.get(), nullptr, &version, &status.list));
  ASSERT_EQ(1u, status.list.numItems);
  const std::string entry = status.Entries();
  // The entry starts with the DOM code's name, and after it comes the DOM's own message, checked
  // by length below.
  EXPECT_EQ(0u, entry.find("2 8940 DOMCode: Namespace error; ")) << entry;
  EXPECT_GT(entry.size(), std::string("2 8940 DOMCode: Namespace error; \n").size()) << "the DOM's own message";
  EXPECT_STREQ("untouched", form);
  EXPECT_EQ(0u, ids->count);
}

TEST_F(EntryDocs, DocumentKindsAndStatusLists) {
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0;
  // Input kinds 4 and 5 are refused with 8952, and the kind's number is the appended text.
  for (uint32_t kind : {4u, 5u}) {
    QXXMLInputDoc in{kind, const_cast<char *>("<qxDeleteEntry/>")};
    Status status;
    EXPECT_EQ(2, PullDeleteEntryFromXML(&in, form, nullptr, nullptr, &version, &status.list));
    EXPECT_EQ("2 8952 " + std::to_string(kind) + "\n", status.Entries());
  }
  {  // a file that does not exist; and one that does
    std::string path = xmltest::TempFile("delete.xml", "<qxDeleteEntry form=\"F\"><entryId>a</entryId></qxDeleteEntry>");
    // The file kind takes a path, read while the file exists. Once the file is removed, the same
    // document fails with 8940, the number used for parse failures.
    QXXMLInputDoc in{QX_XML_INPUT_FILE, &path[0]};
    Owner<QXEntryIdList> ids;
    Status status;
    EXPECT_EQ(0, PullDeleteEntryFromXML(&in, form, ids.get(), nullptr, &version, &status.list));
    EXPECT_EQ(1u, ids->count);
    std::remove(path.c_str());
    EXPECT_EQ(2, PullDeleteEntryFromXML(&in, form, nullptr, nullptr, &version, &status.list));
    ASSERT_EQ(1u, status.list.numItems);
    EXPECT_EQ(8940, status.list.statusList[0].messageNum);
  }
  {  // output kind 3 writes nothing
    QXXMLOutputDoc out{3, {nullptr}};
    Status status;
    // Output kind 3 is refused with 8952 and no appended text, and leaves u.text null.
    EXPECT_EQ(2, PushDeleteEntryToXML(&out, 0, "F", nullptr, 0, nullptr, nullptr, &status.list));
    EXPECT_EQ("2 8952 \n", status.Entries());
    EXPECT_EQ(nullptr, out.u.text);
  }
  {  // the caller's earlier entries go; a null status list gives 4
    Status status;
    // Adds an entry before the push; a successful push leaves the list empty.
    AppendStatus(&status.list, QX_MSG_ERROR, 1, "old");
    Out out;
    EXPECT_EQ(0, PushDeleteEntryToXML(&out.doc, 0, "F", nullptr, 0, nullptr, nullptr, &status.list));
    EXPECT_EQ(0u, status.list.numItems);
    In in(out.Text());
    // With no status list, both the pull and the push return 4.
    EXPECT_EQ(4, PullDeleteEntryFromXML(&in.doc, form, nullptr, nullptr, &version, nullptr));
    EXPECT_EQ(4, PushDeleteEntryToXML(&out.doc, 0, "F", nullptr, 0, nullptr, nullptr, nullptr));
  }
}

// Texts beyond the records' sizes are cut or carried whole, never overflow.
TEST_F(EntryDocs, LongTextsOverflowNothing) {
  Owner<QXEntryIdList> ids;
  std::vector<std::string> parts;
  // 30 parts, more than fit in any one entry id text.
  for (int i = 0; i < 30; ++i) parts.push_back("00000000000000" + std::to_string(i % 10));
  SetIds(ids.get(), parts);
  // The first part fills all of its bytes with 'z' and has no terminator. The writer must stop at
  // the record's size, and the reader cuts the part to 15 characters.
  std::memset(ids->items[0], 'z', QX_MAX_ENTRYID_SIZE);  // no terminator
  Status status;
  Out out;
  // A form name of 400 characters, which is read back cut to 254.
  ASSERT_EQ(0, PushDeleteEntryToXML(&out.doc, 0, std::string(400, 'f').c_str(), ids.get(), 0, nullptr, nullptr,
                                    &status.list));
  In in(out.Text());
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0;
  Owner<QXEntryIdList> back;
  ASSERT_EQ(0, PullDeleteEntryFromXML(&in.doc, form, back.get(), nullptr, &version, &status.list));
  EXPECT_EQ(std::string(254, 'f'), form);
  ASSERT_EQ(30u, back->count);
  EXPECT_EQ(std::string(15, 'z'), back->items[0]);
  EXPECT_STREQ(parts[29].c_str(), back->items[29]);

  // A part of 40 characters is cut to 15, and the part after the separator still comes back as a
  // second part.
  In longPart("<qxDeleteEntry><entryId>" + std::string(40, 'p') + "|q</entryId></qxDeleteEntry>");
  Owner<QXEntryIdList> cut;
  ASSERT_EQ(0, PullDeleteEntryFromXML(&longPart.doc, form, cut.get(), nullptr, &version, &status.list));
  ASSERT_EQ(2u, cut->count);
  EXPECT_EQ(std::string(15, 'p'), cut->items[0]);
}

// ---- qualifier trees ------------------------------------------------------------

template <class T>
T *NewRecord() {
  // A zeroed record from the library's allocator, so null and zero fields are the default for
  // every part not set.
  return static_cast<T *>(QXHeapCalloc(1, sizeof(T)));
}

// A value of each data type the qualifier reader knows, varied by `seed`.
constexpr QXDataType kQualifierValueTypes[] = {
    QX_DATA_TYPE_NULL,   QX_DATA_TYPE_KEYWORD, QX_DATA_TYPE_INTEGER, QX_DATA_TYPE_REAL,        QX_DATA_TYPE_CHAR,
    QX_DATA_TYPE_DIARY,  QX_DATA_TYPE_ENUM,    QX_DATA_TYPE_TIME,    QX_DATA_TYPE_BITMASK,     QX_DATA_TYPE_BYTES,
    QX_DATA_TYPE_DECIMAL, QX_DATA_TYPE_ATTACH, QX_DATA_TYPE_DATE,    QX_DATA_TYPE_TIME_OF_DAY, QX_DATA_TYPE_ULONG,
    QX_DATA_TYPE_COORDS, QX_DATA_TYPE_VIEW,    QX_DATA_TYPE_DISPLAY};

// Sets the value for `type`. For QX_DATA_TYPE_NULL and any other type not listed, only dataType is
// set and the union keeps its zeroes.
void SetQualifierValue(QXValueStruct *v, QXDataType type, int seed) {
  v->dataType = type;
  switch (type) {
    case QX_DATA_TYPE_KEYWORD: v->value.keyword = 3; break;
    case QX_DATA_TYPE_INTEGER: v->value.integerValue = -7 - seed; break;
    case QX_DATA_TYPE_REAL: v->value.realValue = 2.5 + seed; break;
    // An empty text is written as an element without text and reads as "".
    case QX_DATA_TYPE_CHAR: v->value.text = HeapText(seed % 2 ? "" : "a<b & \xC3\xA9"); break;
    case QX_DATA_TYPE_DIARY: v->value.text = HeapText("notes " + std::to_string(seed)); break;
    case QX_DATA_TYPE_ENUM: v->value.enumValue = 4; break;
    case QX_DATA_TYPE_TIME: v->value.timeValue = -1; break;
    // The top and bottom bits, so the full unsigned range must come back.
    case QX_DATA_TYPE_BITMASK: v->value.bitmask = 0x80000001u; break;
    case QX_DATA_TYPE_BYTES:
      v->value.byteList = NewRecord<QXByteList>();
      v->value.byteList->type = 2;
      v->value.byteList->count = 5;
      v->value.byteList->bytes = static_cast<unsigned char *>(QXHeapAlloc(5));
      // Bytes 0x00 and 0xFF come first, so the base64 encoding must carry both extremes.
      std::memcpy(v->value.byteList->bytes, "\x00\xFF" "abc", 5);
      break;
    case QX_DATA_TYPE_DECIMAL: v->value.text = HeapText("-12.50"); break;
    case QX_DATA_TYPE_ATTACH: {
      QXAttachStruct *a = v->value.attachment = NewRecord<QXAttachStruct>();
      a->name = HeapText("n.txt");
      a->originalSize = 100;
      // A compressed size of -1 must come back as written.
      a->compressedSize = -1;
      if (seed % 2) {
        a->location.locationType = QX_LOC_FILENAME;
        a->location.u.fileName = HeapText("/tmp/a b.txt");
      } else {  // more than one line of base64
        a->location.locationType = QX_LOC_BUFFER;
        a->location.u.buf.bufferSize = 100;
        a->location.u.buf.buffer = static_cast<unsigned char *>(QXHeapAlloc(100));
        for (int i = 0; i < 100; ++i) a->location.u.buf.buffer[i] = static_cast<unsigned char>(i * 37);
      }
      break;
    }
    case QX_DATA_TYPE_DATE: v->value.dateValue = 2460000; break;
    case QX_DATA_TYPE_TIME_OF_DAY: v->value.timeOfDay = 86399; break;
    case QX_DATA_TYPE_ULONG: v->value.unsignedValue = 4294967295u; break;
    case QX_DATA_TYPE_COORDS:
      v->value.coordList = NewRecord<QXCoordList>();
      v->value.coordList->count = 2;
      v->value.coordList->items = static_cast<QXCoordStruct *>(QXHeapCalloc(2, sizeof(QXCoordStruct)));
      v->value.coordList->items[0] = {-5, 7};
      // The int32 maximum and minimum, one in each coordinate.
      v->value.coordList->items[1] = {2147483647, -2147483647 - 1};
      break;
    case QX_DATA_TYPE_VIEW: v->value.text = HeapText("<b>view</b>"); break;
    case QX_DATA_TYPE_DISPLAY: v->value.text = HeapText("display"); break;
    default: break;
  }
}

// 18 value types; SetOperand picks one by seed modulo this count.
constexpr size_t kValueTypeCount = sizeof kQualifierValueTypes / sizeof kQualifierValueTypes[0];
// Operand tags in the order leaves take them. Tags 1, 50, 51 and 99 carry a field id, and the
// others each fill their own member.
constexpr uint32_t kOperandTags[] = {1, 2, 3, 4, 5, 50, 51, 52, 53, 99};

// Declared early because SetOperand and NewLeaf call each other: a query operand holds a leaf.
QXQualifierStruct *NewLeaf(int seed);

void SetOperand(QXFieldValueOrArithStruct *o, uint32_t tag, int seed) {
  o->tag = tag;
  switch (tag) {
    // For example, seed 20 gives 20 % 18 = 2, an INTEGER value of -27.
    case 2: SetQualifierValue(&o->u.value, kQualifierValueTypes[seed % kValueTypeCount], seed); break;
    case 3: {
      QXArithOpStruct *a = o->u.arithOp = NewRecord<QXArithOpStruct>();
      // Operations 1 to 6; the seed picks one.
      a->operation = 1 + seed % 6;
      if (a->operation != 6) SetOperand(&a->operandLeft, 1, seed);  // negate has no left operand
      // The right operand always holds a value, using seed + 2 so it differs from the left.
      SetOperand(&a->operandRight, 2, seed + 2);
      break;
    }
    // The enum value is the seed, and the user-or-time code alternates between 1 and 2.
    case 4: o->u.statusHistory = {static_cast<uint32_t>(seed), 1u + seed % 2}; break;
    case 5:
      // A value set holds one value of every type, so each type is also written inside a list.
      o->u.valueSet.count = kValueTypeCount;
      o->u.valueSet.items = static_cast<QXValueStruct *>(QXHeapCalloc(kValueTypeCount, sizeof(QXValueStruct)));
      for (size_t i = 0; i < kValueTypeCount; ++i) SetQualifierValue(&o->u.valueSet.items[i], kQualifierValueTypes[i], seed);
      break;
    case 52: o->u.variableNumber = static_cast<uint32_t>(seed); break;
    case 53: {
      QXQueryOperand *q = o->u.query = NewRecord<QXQueryOperand>();
      std::strcpy(q->schema, "Form \xC3\xA9");
      std::strcpy(q->server, "srv");
      // Every fourth seed leaves the query without a qualifier, so both the present and the absent
      // case are pushed.
      q->qualifier = seed % 4 ? NewLeaf(seed + 1) : nullptr;
      q->valueField = 8;
      // Codes 1 to 3.
      q->multiValueCode = 1 + seed % 3;
      break;
    }
    default: o->u.fieldId = 1000u + static_cast<uint32_t>(seed); break;  // 1, 50, 51, 99
  }
}

// A relational operation between two operands whose tags follow the seed.
QXQualifierStruct *NewLeaf(int seed) {
  QXQualifierStruct *q = NewRecord<QXQualifierStruct>();
  // Operation 4 makes the record a relation; the relation itself is one more record.
  q->operation = 4;
  QXRelOpStruct *r = q->u.relationalOperation = NewRecord<QXRelOpStruct>();
  // Relation codes 1 to 8; the keyword test below gives "equal" 1 up to "in" 8.
  r->operation = 1 + seed % 8;
  // The right tag sits three places after the left, so the two differ. For example, seed 0 pairs
  // tag 1 with tag 4.
  SetOperand(&r->operandLeft, kOperandTags[seed % 10], seed);
  SetOperand(&r->operandRight, kOperandTags[(seed + 3) % 10], seed + 1);
  return q;
}

// Levels cycle through AND, OR and NOT; each AND and OR holds a leaf on the
// right. The deepest level is a field operation.
void SetChain(QXQualifierStruct *q, int levels) {
  for (int i = 0; i < levels; ++i) {
    // Operation 1 at level 0, 2 at level 1, 3 at level 2, then the cycle repeats.
    q->operation = 1 + i % 3;
    QXQualifierStruct *next = NewRecord<QXQualifierStruct>();
    // NOT has a single child, so the chain goes on through it without a leaf.
    if (q->operation == 3) {
      q->u.notQualifier = next;
    } else {
      q->u.andor.left = next;
      q->u.andor.right = NewLeaf(i);
    }
    q = next;
  }
  // The deepest record is operation 5 with a field id.
  q->operation = 5;
  q->u.fieldId = 536;
}

using PushList = std::function<int(QXXMLOutputDoc *, const QXQualifierStruct *, QXStatusList *)>;
using PullList = std::function<int(QXXMLInputDoc *, QXQualifierStruct *, QXStatusList *)>;
struct ListOp {
  const char *name;
  PushList push;
  PullList pull;
};
// Built once. The pushes and pulls pass null or zero for every part except the qualifier.
const std::vector<ListOp> &ListOps() {
  static const std::vector<ListOp> ops = {
      {"GetListEntry",
       [](QXXMLOutputDoc *d, const QXQualifierStruct *q, QXStatusList *s) {
         return PushGetListEntryToXML(d, 0, "HD:Case", q, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, s);
       },
       [](QXXMLInputDoc *in, QXQualifierStruct *q, QXStatusList *s) {
         char form[QX_MAX_NAME_SIZE];
         int32_t version = 0;
         return PullGetListEntryFromXML(in, form, q, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &version, s);
       }},
      {"GetListEntryWithFields",
       [](QXXMLOutputDoc *d, const QXQualifierStruct *q, QXStatusList *s) {
         return PushGetListEntryWithFieldsToXML(d, 0, "HD:Case", q, nullptr, nullptr, 0, 0, nullptr, 0, nullptr,
                                                nullptr, s);
       },
       [](QXXMLInputDoc *in, QXQualifierStruct *q, QXStatusList *s) {
         char form[QX_MAX_NAME_SIZE];
         int32_t version = 0;
         return PullGetListEntryWithFieldsFromXML(in, form, q, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  &version, s);
       }},
  };
  return ops;
}

// Every operation, operand tag and value type, 50 levels deep, reads back
// equal by record image through both list operations.
TEST_F(EntryDocs, QualifierTreesReadBackWhatWasPushed) {
  Owner<QXQualifierStruct> sent;
  // 50 levels give leaves for seeds 0 to 49, so every operand tag and relation code appears
  // several times.
  SetChain(sent.get(), 50);
  for (const ListOp &op : ListOps()) {
    SCOPED_TRACE(op.name);
    Status status;
    Out out;
    ASSERT_EQ(0, op.push(&out.doc, sent.get(), &status.list)) << status.Entries();
    In in(out.Text());
    Owner<QXQualifierStruct> got;
    ASSERT_EQ(0, op.pull(&in.doc, got.get(), &status.list)) << status.Entries();
    // The qualifier must come back whole through each list operation's writer and reader.
    EXPECT_EQ(Image(*sent.get()), Image(*got.get()));
  }
}

// The tree stands in `qualifier` of the request, spelt as the definition
// documents spell qualifiers.
TEST_F(EntryDocs, QualifierIsWrittenInsideTheRequest) {
  // The tree is AND of "field 7 greaterEqual negate(10)" and NOT(field 3).
  Owner<QXQualifierStruct> q;
  q->operation = 1;
  q->u.andor.left = NewRecord<QXQualifierStruct>();
  q->u.andor.left->operation = 4;
  QXRelOpStruct *r = q->u.andor.left->u.relationalOperation = NewRecord<QXRelOpStruct>();
  // Relation code 3 is written as greaterEqual, and arithmetic code 6 below as negate.
  r->operation = 3;
  r->operandLeft.tag = 1;
  r->operandLeft.u.fieldId = 7;
  r->operandRight.tag = 3;
  r->operandRight.u.arithOp = NewRecord<QXArithOpStruct>();
  r->operandRight.u.arithOp->operation = 6;
  r->operandRight.u.arithOp->operandRight.tag = 2;
  r->operandRight.u.arithOp->operandRight.u.value.dataType = QX_DATA_TYPE_INTEGER;
  r->operandRight.u.arithOp->operandRight.u.value.value.integerValue = 10;
  q->u.andor.right = NewRecord<QXQualifierStruct>();
  q->u.andor.right->operation = 3;
  q->u.andor.right->u.notQualifier = NewRecord<QXQualifierStruct>();
  q->u.andor.right->u.notQualifier->operation = 5;
  q->u.andor.right->u.notQualifier->u.fieldId = 3;
  Status status;
  Out out;
  ASSERT_EQ(0, PushGetListEntryToXML(&out.doc, 0, "HD:Case", q.get(), nullptr, nullptr, 0, 0, nullptr, 0, nullptr,
                                     nullptr, &status.list));
  // With null lists and zero parameters, the request holds only the qualifier, and the reply is an
  // empty element with numMatches 0.
  EXPECT_TRUE(xmltest::CanonicallyEqual(
      out.Text(),
      "<qxGetListEntry" + std::string(kRootAttributes) +
          "><getListEntryRequest chunkSize=\"0\" maxRetrival=\"0\"><qualifier><qxQualifierStruct><and><left>"
          "<relationalOperation><operation>greaterEqual</operation><left><fieldID>7</fieldID></left><right>"
          "<arithmeticOperation><operation>negate</operation><right><value><integerValue>10</integerValue></value>"
          "</right></arithmeticOperation></right></relationalOperation></left><right><not><fieldID>3</fieldID></not>"
          "</right></and></qxQualifierStruct></qualifier></getListEntryRequest>"
          "<getListEntryReply numMatches=\"0\"/></qxGetListEntry>"))
      << out.Text();
}

// Reals in a qualifier are written as the definition documents write them,
// "%lf" with six places (not the shortest exact text of entry values).
TEST_F(EntryDocs, QualifierRealsAreWrittenWithSixPlaces) {
  Owner<QXQualifierStruct> q;
  q->operation = 4;
  QXRelOpStruct *r = q->u.relationalOperation = NewRecord<QXRelOpStruct>();
  r->operation = 4;
  r->operandLeft.tag = 1;
  r->operandLeft.u.fieldId = 536;
  r->operandRight.tag = 2;
  r->operandRight.u.value.dataType = QX_DATA_TYPE_REAL;
  // 0.1 written with "%lf" gives "0.100000".
  r->operandRight.u.value.value.realValue = 0.1;
  Status status;
  Out out;
  ASSERT_EQ(0, PushGetListEntryToXML(&out.doc, 0, "HD:Case", q.get(), nullptr, nullptr, 0, 0, nullptr, 0, nullptr,
                                     nullptr, &status.list));
  const std::string text = out.Text();
  const std::string block =
      "\t\t\t<qualifier>\n"
      "\t\t\t\t<qxQualifierStruct>\n"
      "\t\t\t\t\t<relationalOperation>\n"
      "\t\t\t\t\t\t<operation>less</operation>\n"
      "\t\t\t\t\t\t<left>\n"
      "\t\t\t\t\t\t\t<fieldID>536</fieldID>\n"
      "\t\t\t\t\t\t</left>\n"
      "\t\t\t\t\t\t<right>\n"
      "\t\t\t\t\t\t\t<value>\n"
      "\t\t\t\t\t\t\t\t<realValue>0.100000</realValue>\n"
      "\t\t\t\t\t\t\t</value>\n"
      "\t\t\t\t\t\t</right>\n"
      "\t\t\t\t\t</relationalOperation>\n"
      "\t\t\t\t</qxQualifierStruct>\n"
      "\t\t\t</qualifier>\n";
  // The block must appear exactly, tabs included, at the depth the qualifier has inside the
  // request.
  EXPECT_NE(std::string::npos, text.find(block)) << text;
}

// The readers' rules on hand-written trees; `check` sees the tree read.
struct QualifierCase {
  const char *name;
  // Placed inside `qualifier` of a GetListEntry request before the pull.
  std::string qualifier;  // content of `qualifier`
  // When false, the pull must fail with the qualifier message and leave the record zeroed.
  bool read;
  // Checks the tree that was read; it is null for the cases that must fail.
  std::function<void(const QXQualifierStruct &)> check;
};

// A relational operation "field 1 equal <right operand>".
std::string Compare(const std::string &right) {
  // The field on the left is always 1; only the right operand varies between cases.
  return "<qxQualifierStruct><relationalOperation><operation>equal</operation><left><fieldID>1</fieldID></left>"
         "<right>" + right + "</right></relationalOperation></qxQualifierStruct>";
}
const QXFieldValueOrArithStruct &RightOf(const QXQualifierStruct &q) {
  return q.u.relationalOperation->operandRight;
}
const QXValueStruct &ValueOf(const QXQualifierStruct &q) { return RightOf(q).u.value; }

TEST_F(EntryDocs, QualifierReaderRules) {
  const std::string e9 = "\xC3\xA9";
  // "x" followed by 150 é, 301 bytes in all, to see how the 64-byte server name is cut.
  std::string splitName = "x";
  for (int i = 0; i < 150; ++i) splitName += e9;
  // Failing cases show what the reader needs. AND and OR need both sides, an operation element
  // needs text, non-negating arithmetic needs a left operand, integers and names need text, and
  // byte lists need a type and non-empty bytes. Cases that read show its defaults and last-wins
  // choices.
  const std::vector<QualifierCase> cases = {
      {"no operation", "<qxQualifierStruct/>", true, [](auto &q) { EXPECT_EQ(0u, q.operation); }},
      {"and without right", "<qxQualifierStruct><and><left/></and></qxQualifierStruct>", false, nullptr},
      {"and without left", "<qxQualifierStruct><and><right/></and></qxQualifierStruct>", false, nullptr},
      {"not holding a relation",
       "<qxQualifierStruct><not><relationalOperation><operation>like</operation><left><fieldID>2</fieldID></left>"
       "<right><variable>4</variable></right></relationalOperation></not></qxQualifierStruct>",
       true,
       [](auto &q) {
         ASSERT_EQ(3u, q.operation);
         ASSERT_EQ(4u, q.u.notQualifier->operation);
         EXPECT_EQ(7u, q.u.notQualifier->u.relationalOperation->operation);
         EXPECT_EQ(52u, q.u.notQualifier->u.relationalOperation->operandRight.tag);
         EXPECT_EQ(4u, q.u.notQualifier->u.relationalOperation->operandRight.u.variableNumber);
       }},
      // One keyword table for every kind: "add" and "first" as operators.
      {"arithmetic word as operator",
       "<qxQualifierStruct><relationalOperation><operation>add</operation><left/><right/></relationalOperation>"
       "</qxQualifierStruct>",
       true, [](auto &q) { EXPECT_EQ(1u, q.u.relationalOperation->operation); }},
      {"match word as operator",
       "<qxQualifierStruct><relationalOperation><operation>first</operation><left/><right/></relationalOperation>"
       "</qxQualifierStruct>",
       true, [](auto &q) { EXPECT_EQ(2u, q.u.relationalOperation->operation); }},
      {"unknown operator",
       "<qxQualifierStruct><relationalOperation><operation>Equal</operation><left/><right/></relationalOperation>"
       "</qxQualifierStruct>",
       true, [](auto &q) { EXPECT_EQ(0u, q.u.relationalOperation->operation); }},
      {"operator without text",
       "<qxQualifierStruct><relationalOperation><operation/><left/><right/></relationalOperation></qxQualifierStruct>",
       false, nullptr},
      {"negate without left",
       Compare("<arithmeticOperation><operation>negate</operation><right><fieldID>9</fieldID></right>"
               "</arithmeticOperation>"),
       true,
       [](auto &q) {
         const QXArithOpStruct *a = RightOf(q).u.arithOp;
         EXPECT_EQ(6u, a->operation);
         EXPECT_EQ(0u, a->operandLeft.tag);
         EXPECT_EQ(9u, a->operandRight.u.fieldId);
       }},
      {"add without left",
       Compare("<arithmeticOperation><operation>add</operation><right><fieldID>9</fieldID></right>"
               "</arithmeticOperation>"),
       false, nullptr},
      {"later operand child wins", Compare("<fieldID>5</fieldID><value><integerValue>6</integerValue></value>"), true,
       [](auto &q) {
         EXPECT_EQ(2u, RightOf(q).tag);
         EXPECT_EQ(6, ValueOf(q).value.integerValue);
       }},
      {"text in CDATA is not read", Compare("<fieldID><![CDATA[5]]></fieldID>"), false, nullptr},
      {"status history", Compare("<statusHistoryValue><statusState>-1</statusState><statusInfo>time</statusInfo>"
                                 "</statusHistoryValue>"),
       true,
       [](auto &q) {
         EXPECT_EQ(4294967295u, RightOf(q).u.statusHistory.enumValue);
         EXPECT_EQ(2u, RightOf(q).u.statusHistory.userOrTime);
       }},
      {"status history without part", Compare("<statusHistoryValue><statusState>1</statusState></statusHistoryValue>"),
       false, nullptr},
      {"names cut to their fields",
       Compare("<queryValue><formName>" + std::string(300, 'f') + "</formName><serverName>" + splitName +
               "</serverName><multipleMatchOption>set</multipleMatchOption><valueFieldID>4</valueFieldID>"
               "<queryQualification><fieldID>2</fieldID></queryQualification></queryValue>"),
       true,
       [&](auto &q) {
         const QXQueryOperand *query = RightOf(q).u.query;
         EXPECT_EQ(std::string(254, 'f'), query->schema);
         std::string server = "x";  // 64 bytes would split the 32nd character
         for (int i = 0; i < 31; ++i) server += e9;
         EXPECT_EQ(server, query->server);
         EXPECT_EQ(3u, query->multiValueCode);
         EXPECT_EQ(4u, query->valueField);
         EXPECT_EQ(5u, query->qualifier->operation);
       }},
      {"value list with another element",
       Compare("<valueList><value><integerValue>1</integerValue></value><other/><value><characterValue>c"
               "</characterValue></value></valueList>"),
       true,
       [](auto &q) {
         const QXValueList &list = RightOf(q).u.valueSet;
         ASSERT_EQ(3u, list.count);
         EXPECT_EQ(1, list.items[0].value.integerValue);
         EXPECT_STREQ("c", list.items[1].value.text);
         EXPECT_EQ(0u, list.items[2].dataType);
       }},
      // Typed values.
      {"empty value", Compare("<value/>"), true, [](auto &q) { EXPECT_EQ(0u, ValueOf(q).dataType); }},
      {"later value child wins", Compare("<value><integerValue>5</integerValue><characterValue>x</characterValue>"
                                         "</value>"),
       true, [](auto &q) { EXPECT_STREQ("x", ValueOf(q).value.text); }},
      {"character value without text", Compare("<value><characterValue/></value>"), true,
       [](auto &q) {
         EXPECT_EQ(QX_DATA_TYPE_CHAR, ValueOf(q).dataType);
         EXPECT_STREQ("", ValueOf(q).value.text);
       }},
      {"integer without text", Compare("<value><integerValue/></value>"), false, nullptr},
      {"real", Compare("<value><realValue>2.500000</realValue></value>"), true,
       [](auto &q) { EXPECT_EQ(2.5, ValueOf(q).value.realValue); }},
      // Written under a comma locale; read whatever the process's locale.
      {"real with a decimal comma", Compare("<value><realValue>0,500000</realValue></value>"), true,
       [](auto &q) { EXPECT_EQ(0.5, ValueOf(q).value.realValue); }},
      {"time of -1", Compare("<value><timeValue>-1</timeValue></value>"), true,
       [](auto &q) { EXPECT_EQ(-1, ValueOf(q).value.timeValue); }},
      {"currency is not read", Compare("<value><currency><currencyValue>1</currencyValue></currency></value>"), true,
       [](auto &q) { EXPECT_EQ(0u, ValueOf(q).dataType); }},
      {"byte list of an unknown type", Compare("<value><byteList type=\"GIF\"><bytes>YWJj</bytes></byteList></value>"),
       true,
       [](auto &q) {
         const QXByteList *b = ValueOf(q).value.byteList;
         EXPECT_EQ(0u, b->type);
         ASSERT_EQ(3u, b->count);
         EXPECT_EQ(0, std::memcmp("abc", b->bytes, 3));
       }},
      // The writer leaves `bytes` out of an empty list.
      {"byte list without bytes", Compare("<value><byteList type=\"TIFF\"/></value>"), true,
       [](auto &q) {
         EXPECT_EQ(3u, ValueOf(q).value.byteList->type);
         EXPECT_EQ(0u, ValueOf(q).value.byteList->count);
       }},
      {"byte list without type", Compare("<value><byteList><bytes>YWJj</bytes></byteList></value>"), false, nullptr},
      {"byte list with empty bytes", Compare("<value><byteList type=\"PCX\"><bytes/></byteList></value>"), false,
       nullptr},
      {"coordinates with another element",
       Compare("<value><coordinateList><coordinate><X>-3</X><Y>4</Y></coordinate><other/>"
               "<coordinate><X>5</X><Y>6</Y></coordinate></coordinateList></value>"),
       true,
       [](auto &q) {
         const QXCoordList *c = ValueOf(q).value.coordList;
         ASSERT_EQ(3u, c->count);
         EXPECT_EQ(-3, c->items[0].x);
         EXPECT_EQ(6, c->items[1].y);
         EXPECT_EQ(0, c->items[2].x);
         EXPECT_EQ(0, c->items[2].y);
       }},
      {"coordinate without Y", Compare("<value><coordinateList><coordinate><X>1</X></coordinate></coordinateList>"
                                       "</value>"),
       false, nullptr},
      {"attachment with file and data",
       Compare("<value><attachmentValue originalSize=\"3\" compressedSize=\"2\"><attachmentName>a</attachmentName>"
               "<fileName>/f</fileName><attachmentData>YWJj</attachmentData></attachmentValue></value>"),
       true,
       [](auto &q) {
         const QXAttachStruct *a = ValueOf(q).value.attachment;
         EXPECT_STREQ("a", a->name);
         EXPECT_EQ(QX_LOC_FILENAME, a->location.locationType);
         EXPECT_STREQ("/f", a->location.u.fileName);
         EXPECT_EQ(3, a->originalSize);
         EXPECT_EQ(2, a->compressedSize);
       }},
      {"attachment without name",
       Compare("<value><attachmentValue originalSize=\"3\" compressedSize=\"2\"><fileName>/f</fileName>"
               "</attachmentValue></value>"),
       false, nullptr},
      {"attachment without size",
       Compare("<value><attachmentValue originalSize=\"3\"><attachmentName>a</attachmentName>"
               "<attachmentData>YWJj</attachmentData></attachmentValue></value>"),
       false, nullptr},
  };
  for (const QualifierCase &c : cases) {
    SCOPED_TRACE(c.name);
    In in("<qxGetListEntry><getListEntryRequest><qualifier>" + c.qualifier +
          "</qualifier></getListEntryRequest></qxGetListEntry>");
    Owner<QXQualifierStruct> q;
    Status status;
    const PullList &pull = ListOps()[0].pull;
    // A failing case must give 2, the single qualifier message, and a record that is zero again,
    // so anything partly read has been released.
    if (!c.read) {
      EXPECT_EQ(2, pull(&in.doc, q.get(), &status.list));
      EXPECT_EQ("2 8941 There is not Qualifier Value in the XML Document.\n", status.Entries());
      EXPECT_EQ(Image(QXQualifierStruct{}), Image(*q.get()));  // what was read is released
      continue;
    }
    // The rest of the cases must read; their checks look at the tree.
    ASSERT_EQ(0, pull(&in.doc, q.get(), &status.list)) << status.Entries();
    c.check(*q.get());
  }
}

// Trees deeper than the limit are refused on both sides, before the stack
// is at risk: a tree of `not`s, each level one element or record deeper.
TEST_F(EntryDocs, QualifierDepthIsBounded) {
  // One level below the limit reads; the limit itself and 10000 are refused.
  for (int levels : {qx::xml::kMaxQualifierDepth - 1, qx::xml::kMaxQualifierDepth, 10000}) {
    SCOPED_TRACE(levels);
    qx::xml::dom::OwnedDocument doc = qx::xml::dom::NewDocument(u"qxQualifierStruct");
    qx::xml::dom::DOMNode *at = doc->getDocumentElement();
    // Each `not` is one element deeper than the one before.
    for (int i = 0; i < levels; ++i) at = qx::xml::dom::AppendElement(at, u"not");
    Owner<QXQualifierStruct> q;
    Status status;
    bool read = qx::xml::ReadQualifier(doc->getDocumentElement(), q.get(), &status.list, 0);
    EXPECT_EQ(levels < qx::xml::kMaxQualifierDepth, read);
    if (read) {
      int depth = 0;
      // Counts the NOT records, which must equal the number of `not` elements.
      for (const QXQualifierStruct *n = q.get(); n->operation == 3; n = n->u.notQualifier) ++depth;
      EXPECT_EQ(levels, depth);
      EXPECT_EQ("", status.Entries());
    } else {
      // The refusal names the 256-level bound, and the record is left with operation 0.
      EXPECT_EQ("2 8941 The qualifier is nested deeper than 256 levels.\n", status.Entries());
      EXPECT_EQ(0u, q->operation);
    }
  }
  // The writer counts as the reader does; a deeper tree writes nothing. A
  // query's qualifier stands two levels below its operand.
  for (int levels : {qx::xml::kMaxQualifierDepth - 1, qx::xml::kMaxQualifierDepth}) {
    SCOPED_TRACE(levels);
    Owner<QXQualifierStruct> q;
    QXQualifierStruct *at = q.get();
    for (int i = 0; i < levels; ++i) {
      at->operation = 3;
      at = at->u.notQualifier = NewRecord<QXQualifierStruct>();
    }
    Status status;
    Out out;
    // At the limit the push returns 2, with a status entry that has no appended text, and writes
    // no text.
    EXPECT_EQ(levels < qx::xml::kMaxQualifierDepth ? 0 : 2,
              PushGetListEntryToXML(&out.doc, 0, "F", q.get(), nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr,
                                    &status.list));
    if (levels >= qx::xml::kMaxQualifierDepth) {
      EXPECT_EQ("2 8941 \n", status.Entries());
      EXPECT_EQ(nullptr, out.doc.u.text);
    }
  }
  {
    Owner<QXQualifierStruct> q;
    QXQualifierStruct *at = q.get();
    // kMaxQualifierDepth - 3 NOT levels, followed by a relation whose query's qualifier lies three
    // levels deeper, adding up to the limit.
    for (int i = 0; i < qx::xml::kMaxQualifierDepth - 3; ++i) {
      at->operation = 3;
      at = at->u.notQualifier = NewRecord<QXQualifierStruct>();
    }
    at->operation = 4;  // the relation's operand is one level down, its query's qualifier three
    at->u.relationalOperation = NewRecord<QXRelOpStruct>();
    at->u.relationalOperation->operandRight.tag = 53;
    at->u.relationalOperation->operandRight.u.query = NewRecord<QXQueryOperand>();
    at->u.relationalOperation->operandRight.u.query->qualifier = NewRecord<QXQualifierStruct>();
    Status status;
    Out out;
    // This tree reaches the limit through the query's qualifier, so the push is refused with 2.
    EXPECT_EQ(2, PushGetListEntryToXML(&out.doc, 0, "F", q.get(), nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr,
                                       &status.list));
  }
}

// Every row of the keyword table, and texts outside it.
TEST_F(EntryDocs, EntryKeywordsShareOneTable) {
  // Codes repeat across kinds, so one table serves relations, arithmetic, byte-list types,
  // status-history parts and match options. Matching is exact: case, trailing blanks and unknown
  // words all give 0.
  const std::vector<std::pair<const char *, uint32_t>> rows = {
      {"equal", 1}, {"greater", 2}, {"greaterEqual", 3}, {"less", 4}, {"lessEqual", 5}, {"notEqual", 6},
      {"like", 7}, {"in", 8}, {"add", 1}, {"subtract", 2}, {"multiply", 3}, {"divide", 4}, {"modulo", 5},
      {"negate", 6}, {"userDefined", 0}, {"windowsBitmap", 1}, {"JPEG", 2}, {"TIFF", 3}, {"TARGA", 4},
      {"PCX", 5}, {"localizedFile", 6}, {"authenticationString", 7}, {"user", 1}, {"time", 2}, {"error", 1},
      {"first", 2}, {"set", 3},
      // not in the table
      {"Equal", 0}, {"jpeg", 0}, {"equal ", 0}, {"", 0}, {"GIF", 0}, {"greaterequal", 0}};
  for (const auto &row : rows) EXPECT_EQ(row.second, qx::xml::EntryKeywordToCode(row.first)) << row.first;
  // A null text also gives 0.
  EXPECT_EQ(0u, qx::xml::EntryKeywordToCode(nullptr));
}

}  // namespace
