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
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "record_fixture.h"
#include "records/record_owner.h"
#include "xml_test_support.h"

namespace {

using qx::rec::Owner;

template <class T>
std::string Image(const T &record) {
  return fixture::image(qx::rec::RecordType<T>::desc(), &record);
}

struct Status {
  QXStatusList list{};
  ~Status() { FreeQXStatusList(&list, 0); }
  QXStatusList *operator&() { return &list; }
  std::string Entries() const {
    std::string all;
    for (uint32_t i = 0; i < list.numItems; ++i)
      all += std::to_string(list.statusList[i].messageType) + " " + std::to_string(list.statusList[i].messageNum) + " " +
             (list.statusList[i].appendedText ? list.statusList[i].appendedText : "") + "\n";
    return all;
  }
};

struct Out {
  QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
  ~Out() { std::free(doc.u.text); }
  std::string Text() const { return doc.u.text ? doc.u.text : ""; }
};

struct In {
  std::string text;
  QXXMLInputDoc doc{QX_XML_INPUT_TEXT, nullptr};
  explicit In(std::string t) : text(std::move(t)) { doc.doc = &text[0]; }
};

char *HeapText(const std::string &text) {
  char *copy = static_cast<char *>(QXHeapAlloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void SetIds(QXEntryIdList *ids, std::vector<std::string> parts) {
  ids->count = static_cast<uint32_t>(parts.size());
  ids->items = static_cast<QXEntryId *>(QXHeapCalloc(parts.size() + 1, sizeof(QXEntryId)));
  for (size_t i = 0; i < parts.size(); ++i) std::strncpy(ids->items[i], parts[i].c_str(), QX_MAX_ENTRYID_SIZE - 1);
}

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
  auto add = [&](QXInternalId id, QXDataType type, auto set) {
    QXFieldValueStruct item;
    std::memset(&item, 0, sizeof item);
    item.fieldId = id;
    item.value.dataType = type;
    set(item.value);
    items.push_back(item);
  };
  std::string s = std::to_string(seed);
  add(8, QX_DATA_TYPE_CHAR, [&](QXValueStruct &v) { v.value.text = HeapText("text <&> \xC3\xA9 " + s); });
  if (!asRead)
    add(15, QX_DATA_TYPE_CHAR, [&](QXValueStruct &v) { v.value.text = HeapText("500\x04u1\x03\x03" "600\x04u2\x03"); });
  add(2, QX_DATA_TYPE_INTEGER, [&](QXValueStruct &v) { v.value.integerValue = -2147483647 - seed; });
  add(3, QX_DATA_TYPE_REAL, [](QXValueStruct &v) { v.value.realValue = 3.14159265358979; });
  add(4, QX_DATA_TYPE_DIARY, [&](QXValueStruct &v) {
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
  list->count = static_cast<uint32_t>(items.size());
  list->items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(items.size(), sizeof(QXFieldValueStruct)));
  std::memcpy(list->items, items.data(), items.size() * sizeof(QXFieldValueStruct));
}

// A reply status list with one warning.
struct ReplyStatus {
  char text[8] = "msg";
  char appended[8] = "more";
  QXStatusStruct entry{1, 72, text, appended};
  QXStatusList list{1, &entry};
};

constexpr char kRootAttributes[] =
    " form=\"HD:Case\" qxDocVersion=\"6.0\" xmlns=\"urn:mirovex:schemas:qxs\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
constexpr char kStatusList[] =
    "<statusList><status type=\"1\" number=\"72\"><msgText>msg</msgText><msgAppendText>more</msgAppendText></status>"
    "</statusList>";

class EntryDocs : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    Status status;
    ASSERT_EQ(0, InitXMLParser(&status.list));
  }
  void SetUp() override { InitMbutilExt(CS_UTF8); }
};

// ---- golden documents --------------------------------------------------------

struct Golden {
  const char *name;
  std::function<int(QXXMLOutputDoc *, const QXStatusList *, QXStatusList *)> push;
  std::string expected;
};

TEST_F(EntryDocs, EveryPushWritesTheHandWrittenDocument) {
  Owner<QXEntryIdList> ab, single;
  SetIds(ab.get(), {"a", "b"});
  SetIds(single.get(), {"000000000000001"});
  Owner<QXInternalIdList> fieldIds;
  SetFieldIds(fieldIds.get(), {1, 536, 7});
  Owner<QXFieldValueList> values;
  values->count = 3;
  values->items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(3, sizeof(QXFieldValueStruct)));
  values->items[0] = {1, {QX_DATA_TYPE_CHAR, {}}};
  values->items[0].value.value.text = HeapText("a<b");
  values->items[1] = {536, {QX_DATA_TYPE_ULONG, {}}};
  values->items[1].value.value.unsignedValue = 4294967295u;
  values->items[2] = {7, {QX_DATA_TYPE_CURRENCY, {}}};  // not written
  const std::string fields =
      "<field id=\"1\" type=\"CHAR\"><value>a&lt;b</value></field><field id=\"536\" type=\"ULONG\"><value>-1</value></field>";
  Owner<QXLocStruct> location;
  location->locationType = QX_LOC_FILENAME;
  location->u.fileName = HeapText("/tmp/blob.bin");
  Owner<QXEntryListFieldList> listFields;
  listFields->count = 1;
  listFields->items = static_cast<QXEntryListFieldStruct *>(QXHeapCalloc(1, sizeof(QXEntryListFieldStruct)));
  listFields->items[0] = {536, 30, "|"};
  Owner<QXSortList> sorts;
  sorts->count = 1;
  sorts->items = static_cast<QXSortStruct *>(QXHeapCalloc(1, sizeof(QXSortStruct)));
  sorts->items[0] = {7, 2};
  Owner<QXEntryListList> entryList;
  entryList->count = 1;
  entryList->items = static_cast<QXEntryListStruct *>(QXHeapCalloc(1, sizeof(QXEntryListStruct)));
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
         return PushSetEntryToXML(d, 0, "HD:Case", single.get(), values.get(), 1700000000, 2, nullptr, r, s);
       },
       "<setEntryRequest><entry id=\"000000000000001\">" + fields + "</entry><entryGetTime>1700000000</entryGetTime>"
       "<entryOption>2</entryOption></setEntryRequest><setEntryReply>" + S + "Failure</setEntryReply>"},
      {"DeleteEntry",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         return PushDeleteEntryToXML(d, 0, "HD:Case", ab.get(), 7, nullptr, r, s);
       },
       "<deleteEntryRequest><entryId>a|b</entryId></deleteEntryRequest><deleteEntryReply>" + S +
           "Failure</deleteEntryReply>"},
      {"MergeEntry",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         return PushMergeEntryToXML(d, 0, "HD:Case", values.get(), 4, "000000000000009", nullptr, r, s);
       },
       "<mergeEntryRequest mergeType=\"4\">" + fields + "</mergeEntryRequest>"
       "<mergeEntryReply><entryId>000000000000009</entryId>" + S + "Failure</mergeEntryReply>"},
      {"GetEntryBlob",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
         return PushGetEntryBlobToXML(d, 0, "HD:Case", ab.get(), 536, location.get(), nullptr, r, s);
       },
       "<getEntryBlobRequest fieldId=\"536\"><entryId>a|b</entryId></getEntryBlobRequest>"
       "<getEntryBlobReply fieldId=\"536\" id=\"a|b\"><attachValue locType=\"1\"><fileName>/tmp/blob.bin</fileName>"
       "</attachValue>" + S + "</getEntryBlobReply>"},
      {"GetListEntry",
       [&](QXXMLOutputDoc *d, const QXStatusList *r, QXStatusList *s) {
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
    ASSERT_EQ(0, c.push(&out.doc, &reply.list, &status.list)) << status.Entries();
    std::string root = std::string("qx") + c.name;
    std::string text = out.Text();
    EXPECT_EQ(0u, text.find("\t<" + root + kRootAttributes + ">")) << text;
    EXPECT_TRUE(xmltest::CanonicallyEqual(text, "<" + root + kRootAttributes + ">" + c.expected + "</" + root + ">"));
    // The two list documents end without the empty line, the others with it.
    bool list = root.find("GetList") != std::string::npos;
    EXPECT_EQ(list ? "Reply>\n</" + root + ">\n" : "Reply>\n\n</" + root + ">\n",
              text.substr(text.rfind("Reply>")));
    std::string check = xmltest::TempFile("entry_doc.xml", text);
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
    ASSERT_EQ(0, PushCreateEntryToXML(&out.doc, header, "HD:Case", values.get(), nullptr, nullptr, &empty, &status.list));
    EXPECT_EQ(header ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + std::string(29, ' ') + "\n<root>\n" + body +
                           "</root>\n"
                     : body,
              out.Text());
  }
}

// ---- round trips ---------------------------------------------------------------

// The field values of a pull equal by image what was pushed, less field 15
// and with the diary as its first entry's text.
void ExpectValuesRead(const QXFieldValueList &got, int seed = 0) {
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
  SetIds(ids.get(), {"000000000000001", "x|y"});  // a part with the separator splits in two
  Owner<QXFieldValueList> values;
  SetAllTypes(values.get(), false);
  Owner<QXInternalIdList> fieldIds;
  SetFieldIds(fieldIds.get(), {1, 536, 4294967295u});
  ReplyStatus reply;
  Owner<QXEntryIdList> idsRead;
  SetIds(idsRead.get(), {"000000000000001", "x", "y"});
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0;
  auto pushed = [](const std::function<int(QXXMLOutputDoc *, QXStatusList *)> &push) {
    Status status;
    Out out;
    EXPECT_EQ(0, push(&out.doc, &status.list)) << status.Entries();
    return out.Text();
  };

  {  // GetEntry
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      return PushGetEntryToXML(d, 1, "HD:Case", ids.get(), fieldIds.get(), values.get(), nullptr, &reply.list, s);
    }));
    Owner<QXEntryIdList> id;
    Owner<QXInternalIdList> f;
    Owner<QXFieldValueList> v;
    Status status;
    ASSERT_EQ(0, PullGetEntryFromXML(&in.doc, form, id.get(), f.get(), v.get(), &version, &status.list)) << status.Entries();
    EXPECT_STREQ("HD:Case", form);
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
    QXEntryId newId = "garbage";
    Status status;
    ASSERT_EQ(0, PullCreateEntryFromXML(&in.doc, form, v.get(), newId, &version, &status.list));
    EXPECT_STREQ("000000000000042", newId);
    ExpectValuesRead(*v.get());
  }
  {  // SetEntry
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
      return PushSetEntryToXML(d, 0, "HD:Case", ids.get(), values.get(), -5, 3, nullptr, nullptr, s);
    }));
    EXPECT_NE(std::string::npos, in.text.find("Success</setEntryReply>"));
    Owner<QXEntryIdList> id;
    Owner<QXFieldValueList> v;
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
    for (uint32_t i = 0; i < (1u << 20); ++i) location->u.buf.buffer[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    Owner<QXLocStruct> file;
    file->locationType = QX_LOC_FILENAME;
    file->u.fileName = HeapText("/var/tmp/a b.bin");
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
  listFields->items[0] = {536, 30, "|"};
  listFields->items[1] = {4294967295u, 0, "123456789"};
  Owner<QXSortList> sorts;
  sorts->count = 2;
  sorts->items = static_cast<QXSortStruct *>(QXHeapCalloc(2, sizeof(QXSortStruct)));
  sorts->items[0] = {7, 2};
  sorts->items[1] = {8, 1};
  Owner<QXQualifierStruct> qualifier;
  {  // GetListEntry
    Owner<QXEntryListList> rows;
    rows->count = 2;
    rows->items = static_cast<QXEntryListStruct *>(QXHeapCalloc(2, sizeof(QXEntryListStruct)));
    SetIds(&rows->items[0].entryId, {"a", "b"});
    rows->items[0].shortDescription = HeapText("Printer <down>");
    SetIds(&rows->items[1].entryId, {"c"});
    rows->items[1].shortDescription = HeapText("x");
    In in(pushed([&](QXXMLOutputDoc *d, QXStatusList *s) {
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
    ASSERT_EQ(0, PullGetListEntryWithFieldsFromXML(&in.doc, form, nullptr, nullptr, nullptr, &first, &max, r.get(),
                                                   &matches, &version, &status.list))
        << status.Entries();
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
      SetIds(&lists->items[i], {"e" + std::to_string(i), "j"});
      SetAllTypes(&valueLists->items[i], false, i);
    }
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
    EXPECT_EQ(Image(*lists.get()), Image(*l.get()));
    EXPECT_EQ(Image(*fieldIds.get()), Image(*f.get()));
    EXPECT_EQ(Image(*expected.get()), Image(*v.get()));
  }
}

}  // namespace
