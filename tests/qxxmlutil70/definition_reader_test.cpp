// The definition reader: hand-written documents read to the values they
// hold, the object filter and the object list, the error numbers of bad
// documents, objects written by the definition writer read back, and
// definitions of every kind generated from the element tables
// (definition_generator.h) written, parsed and looked up again.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "entry/parser_instance.h"
#include "record_fixture.h"
#include "reader/parsed_object.h"
#include "common/output_buffer.h"
#include "writer/transforms.h"
#include "records/record_owner.h"
#include "definition_generator.h"
#include "xml_test_support.h"

namespace {

using xmltest::StatusTexts;

// Fixture for the reader tests. Each test gets its own parser handle, and the stream, item list
// and status list of its latest Parse are kept in members. Parse frees the previous results before
// it starts, and TearDown frees whatever is left. A test may therefore parse several documents in
// turn, but its lookups only ever see the most recent one.
class DefinitionReader : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any handle is made. Every test here relies on it having
  // returned 0, including those of the ReadBack and GeneratedDefinitions fixtures that derive from
  // this one.
  static void SetUpTestSuite() { ASSERT_EQ(0, InitXMLParser(nullptr)); }
  // CS_UTF8 is chosen before each handle is created. The documents in these tests carry two-,
  // three- and four-byte UTF-8 sequences in their names and texts.
  void SetUp() override {
    InitMbutilExt(CS_UTF8);
    QXStatusList status{0, nullptr};
    // The status of the handle's creation goes to a local list. Only a zero return lets the test
    // go on.
    ASSERT_EQ(0, CreateXMLParserHandle(&handle_, &status));
  }
  // Frees the last parse's stream, items and status, then the handle. The members start empty, so
  // the same four calls run whether or not the test parsed anything.
  void TearDown() override {
    FreeQXXMLParsedStreamInternal(&stream_, 0);
    FreeQXStructItemList(&items_, 0);
    FreeQXStatusList(&status_, 0);
    FreeQXXMLParserHandleInternal(&handle_, 0);
  }

  // Parses into stream_ and items_; the result of the parse.
  int Parse(const std::string &text, const QXStructItemList *filter = nullptr) {
    // Results of an earlier Parse are released first, so items_ and status_ hold only this parse's
    // objects and messages. Code() and the item checks read those.
    FreeQXXMLParsedStreamInternal(&stream_, 0);
    FreeQXStructItemList(&items_, 0);
    FreeQXStatusList(&status_, 0);
    // QXXMLInputDoc takes a writable char pointer, so the text is copied into a local string. Its
    // buffer lives until the parse returns.
    std::string copy = text;
    QXXMLInputDoc input{QX_XML_INPUT_TEXT, &copy[0]};
    int rc = ParseXMLDocument(&handle_, &input, filter, &stream_, &items_, nullptr, &status_);
    // A return of 2 or more is a failed parse. Every caller of Parse then also has it checked that
    // no parsed object was left in the stream.
    if (rc >= 2) {
      EXPECT_EQ(nullptr, stream_.first);
    }
    return rc;
  }
  // The number of the first status message, or 0 when the parse gave none. The bad-document cases
  // compare it with the number each case expects.
  int Code() const { return status_.numItems ? status_.statusList[0].messageNum : 0; }

  // All four members start empty. The frees in Parse and TearDown take that as nothing to release.
  QXXMLParserHandle handle_{};
  QXXMLParsedStream stream_{nullptr};
  QXStructItemList items_{0, nullptr};
  QXStatusList status_{0, nullptr};
};

// Wraps object elements in a root and an application named App. Lookups with App or with a null
// application find the objects inside; lookups with another application name find nothing.
std::string Doc(const std::string &body) { return "<root><application name=\"App\">" + body + "</application></root>"; }

TEST_F(DefinitionReader, PoolAndMappingReadToTheirValues) {
  ASSERT_EQ(0, Parse(Doc("<distributedPool qxDocVersion=\"9\"><distributedPoolName>P1</distributedPoolName>"
                         "<owner>Demo</owner><lastModifiedBy>Ann</lastModifiedBy>"
                         "<helpText>some help</helpText>"
                         "<enabled>true</enabled><threadCount>12</threadCount><connection>c=1</connection>"
                         "<defaultPool>false</defaultPool></distributedPool>"
                         "<distributedMapping><distributedMappingName>M1</distributedMappingName>"
                         "<fromServer>s1</fromServer><fromForm>F1</fromForm><toServer>s2</toServer><toForm>F2</toForm>"
                         "<enabled>false</enabled><updateCode>onReturn</updateCode><transferMode>copyDelete</transferMode>"
                         "<mapType>fieldNames</mapType><returnMapType>custom</returnMapType><defaultMap>true</defaultMap>"
                         "<duplicateAction>createNew</duplicateAction><patternMatch>true</patternMatch>"
                         "<requiredFields>false</requiredFields><retryTime>-5</retryTime>"
                         "<mapping>1=2</mapping><matchQualification>'1'=1</matchQualification>"
                         "</distributedMapping>")))
      << StatusTexts(status_);
  // There is one item per object, in document order. The kind codes are the ones the
  // generated-definition table uses: 0x4000000d for the pool and 0x4000000a for the mapping.
  ASSERT_EQ(2u, items_.count);
  EXPECT_EQ(0x4000000du, items_.items[0].itemType);
  EXPECT_STREQ("P1", items_.items[0].itemName);
  EXPECT_EQ(0x4000000au, items_.items[1].itemType);

  // Out values start at values the document cannot give: 9 for the flags, and 1 for the diary
  // pointer. A lookup that leaves a member untouched is therefore caught by the checks below.
  uint32_t enabled = 9, defaultPool = 9;
  int32_t threads = 0, version = 0;
  char *connection = nullptr, *help = nullptr, *diary = reinterpret_cast<char *>(1);
  QXName owner, changer;
  QXStatusList status{0, nullptr};
  // A null out-pointer asks for nothing; the rest are filled from the pool named P1 in application
  // App.
  ASSERT_EQ(0, GetDSOPoolFromXML(&stream_, "P1", "App", &enabled, &defaultPool, &threads, &connection, owner, changer,
                                 nullptr, &help, &diary, nullptr, &version, &status));
  EXPECT_EQ(1u, enabled);
  EXPECT_EQ(0u, defaultPool);
  EXPECT_EQ(12, threads);
  EXPECT_STREQ("c=1", connection);
  EXPECT_STREQ("Demo", owner);
  EXPECT_STREQ("Ann", changer);
  EXPECT_STREQ("some help", help);
  // The pool has no change history, so the diary comes back null, replacing the 1 it held.
  EXPECT_EQ(nullptr, diary);
  // The version is taken from the qxDocVersion attribute of the object element.
  EXPECT_EQ(9, version);
  // Texts come back as heap copies that the caller releases with QXHeapFree.
  QXHeapFree(connection);
  QXHeapFree(help);

  QXName fromForm, toServer;
  uint32_t codes[9] = {};
  int32_t retry = 0;
  char *mapping = nullptr, *returnMapping = reinterpret_cast<char *>(1), *match = nullptr;
  ASSERT_EQ(0, GetDSOMappingFromXML(&stream_, "M1", nullptr, fromForm, nullptr, nullptr, toServer, &codes[0],
                                    &codes[1], &codes[2], &codes[3], &codes[4], &codes[5], &codes[6], &codes[7],
                                    &codes[8], &retry, &mapping, &returnMapping, &match, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, &status));
  EXPECT_STREQ("F1", fromForm);
  EXPECT_STREQ("s2", toServer);
  // The nine codes follow the lookup's argument order, as the mapping lambda in Kinds passes them:
  // enabled, updateCode, transferMode, mapType, returnMapType, defaultMap, duplicateAction,
  // patternMatch and requiredFields. Traced through the document: false gives 0, onReturn 3,
  // copyDelete 3, fieldNames 2, custom 1, true 1, createNew 2, true 1 and false 0.
  const uint32_t expected[9] = {0, 3, 3, 2, 1, 1, 2, 1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(expected[i], codes[i]) << i;
  EXPECT_EQ(-5, retry);
  EXPECT_STREQ("1=2", mapping);
  // There is no returnMapping element, so the preset 1 is replaced by null.
  EXPECT_EQ(nullptr, returnMapping);
  EXPECT_STREQ("'1'=1", match);
  QXHeapFree(mapping);
  QXHeapFree(match);

  // Lookups by another application or name find nothing: 8945 with the name.
  EXPECT_EQ(2, GetDSOPoolFromXML(&stream_, "P1", "Other", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, &status));
  // A lookup searches one kind only, and M1 exists as a mapping, not as a pool. Each failed call
  // adds one message to the same status list, so the two calls leave two items.
  EXPECT_EQ(2, GetDSOPoolFromXML(&stream_, "M1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, &status));
  ASSERT_EQ(2u, status.numItems);
  EXPECT_EQ(8945, status.statusList[0].messageNum);
  EXPECT_EQ(8945, status.statusList[1].messageNum);
  // Each message text names the object that was not found after a colon and a blank, and ends with
  // a newline.
  const std::string texts = StatusTexts(status);
  EXPECT_NE(std::string::npos, texts.find(": P1\n")) << texts;
  EXPECT_NE(std::string::npos, texts.find(": M1\n")) << texts;
  FreeQXStatusList(&status, 0);
}

TEST_F(DefinitionReader, ContainerListsReferencesAndValues) {
  ASSERT_EQ(0, Parse(Doc(
                   "<container><containerName>Guide</containerName>"
                   "<viewPermissionList><viewPermission><groupID>3</groupID><viewRights>hidden</viewRights>"
                   "</viewPermission><viewPermission><groupID>4</groupID><viewRights>visible</viewRights>"
                   "</viewPermission></viewPermissionList>"
                   "<subAdminAccessList><groupID>7</groupID><groupID>8</groupID><groupID>9</groupID>"
                   "</subAdminAccessList>"
                   "<ownerObjectList><ownerObject><ownerType>form</ownerType><ownerName>HD</ownerName></ownerObject>"
                   "</ownerObjectList><label>L</label><description>D</description>"
                   "<containerType>filterGuide</containerType>"
                   "<referenceList><reference><internalReference><label>a</label><description>b</description>"
                   "<referenceType>none</referenceType><referenceName>F9</referenceName></internalReference>"
                   "</reference><reference><externalReference><label>x</label><description>y</description>"
                   "<referenceType>32771</referenceType><accessList><groupID>1</groupID></accessList>"
                   "<referenceValue><realValue>2,5</realValue></referenceValue></externalReference></reference>"
                   "</referenceList></container>")))
      << StatusTexts(status_);
  // These are value-initialised records. The lookup fills their lists, and the matching Free calls
  // at the end of the test release them.
  QXPermissionList permissions{};
  QXInternalIdList admins{};
  QXContainerOwnerObjList owners{};
  QXReferenceList references{};
  char *label = nullptr, *description = nullptr;
  uint32_t type = 0;
  QXStatusList status{0, nullptr};
  ASSERT_EQ(0, GetContainerFromXML(&stream_, "Guide", "", &permissions, &admins, &owners, &label, &description, &type,
                                   &references, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &status))
      << StatusTexts(status);
  // The viewRights word hidden reads as 2 and visible as 1. The three groupIDs of
  // subAdminAccessList come back in document order, so the last one is 9.
  ASSERT_EQ(2u, permissions.count);
  EXPECT_EQ(3, permissions.items[0].groupId);
  EXPECT_EQ(2u, permissions.items[0].permission);
  EXPECT_EQ(1u, permissions.items[1].permission);
  ASSERT_EQ(3u, admins.count);
  EXPECT_EQ(9, admins.items[2]);
  // The ownerType word form reads as 2. The containerType word filterGuide reads as 4, as checked
  // below.
  ASSERT_EQ(1u, owners.count);
  EXPECT_EQ(2u, owners.items[0].ownerType);
  EXPECT_STREQ("HD", owners.items[0].ownerName);
  EXPECT_STREQ("L", label);
  EXPECT_STREQ("D", description);
  EXPECT_EQ(4u, type);
  ASSERT_EQ(2u, references.count);
  // An internalReference gives reference data type 0 with its name in u.name, and referenceType
  // none gives type 0. An externalReference gives data type 1, and its numeric referenceType 32771
  // is kept as the number itself.
  EXPECT_EQ(0u, references.items[0].type);
  EXPECT_EQ(0u, references.items[0].reference.dataType);
  EXPECT_STREQ("F9", references.items[0].reference.u.name);
  EXPECT_EQ(1u, references.items[1].reference.dataType);
  EXPECT_EQ(32771u, references.items[1].type);
  const QXExtReferenceStruct &ext = references.items[1].reference.u.externalReference;
  ASSERT_EQ(1u, ext.groupList.count);
  // The realValue text 2,5 reads as 2.5, so the comma is taken as the decimal separator. The
  // value's data type is 3.
  EXPECT_EQ(3u, ext.value.dataType);
  EXPECT_DOUBLE_EQ(2.5, ext.value.value.realValue);
  FreeQXPermissionList(&permissions, 0);
  FreeQXInternalIdList(&admins, 0);
  FreeQXContainerOwnerObjList(&owners, 0);
  FreeQXReferenceList(&references, 0);
  QXHeapFree(label);
  QXHeapFree(description);
}

TEST_F(DefinitionReader, MenusOfEachShape) {
  ASSERT_EQ(0, Parse(Doc(
                   "<menu xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"characterMenu\">"
                   "<menuName>Chars</menuName><menuRefresh><refreshType>onFormOpen</refreshType></menuRefresh>"
                   "<characterMenu><menuItem><itemLabel>One</itemLabel><itemValue>1</itemValue></menuItem>"
                   "<menuItem><itemLabel>Sub</itemLabel><menuItems><menuItem><itemLabel>Two</itemLabel>"
                   "<itemValue>2</itemValue></menuItem></menuItems></menuItem></characterMenu></menu>"
                   "<menu xsi:type=\"fileMenu\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                   "<menuName>File</menuName><fileName fileLocation=\"client\">/tmp/m.txt</fileName></menu>"
                   "<menu xsi:type=\"queryMenu\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                   "<menuName>Query</menuName><serverName>srv</serverName><formName>HD</formName>"
                   "<menuLabelFieldIDLv2>8</menuLabelFieldIDLv2><menuValueFieldID>1</menuValueFieldID>"
                   "<sortOnLabel>true</sortOnLabel><qualifier><and><left><relationalOperation>"
                   "<operation>greaterEqual</operation><left><fieldID>7</fieldID></left>"
                   "<right><value><integerValue>10</integerValue></value></right></relationalOperation></left>"
                   "<right><not><fieldID>9</fieldID></not></right></and></qualifier>"
                   "<sampleServer/><sampleForm>S</sampleForm></menu>")))
      << StatusTexts(status_);
  QXCharMenuStruct menu{};
  uint32_t refresh = 0;
  QXStatusList status{0, nullptr};
  ASSERT_EQ(0, GetMenuFromXML(&stream_, "Chars", nullptr, &refresh, &menu, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, &status));
  // The refreshType word onFormOpen reads as 2.
  EXPECT_EQ(2u, refresh);
  // A characterMenu gives menu type 1, with its items in u.listMenu.
  ASSERT_EQ(1u, menu.menuType);
  const QXCharMenuList &list = menu.u.listMenu;
  ASSERT_EQ(2u, list.count);
  EXPECT_STREQ("One", list.items[0].label);
  EXPECT_STREQ("1", list.items[0].u.value);
  // An item with an itemValue has item type 1 and its text in u.value. An item that holds
  // menuItems has type 2 and points at a sub-menu whose list holds the nested items.
  ASSERT_EQ(2u, list.items[1].itemType);
  ASSERT_EQ(1u, list.items[1].u.subMenu->u.listMenu.count);
  EXPECT_STREQ("2", list.items[1].u.subMenu->u.listMenu.items[0].u.value);
  // The release reaches the sub-menu as well. The emptied record is then reused for the next
  // lookup.
  FreeQXCharMenuStruct(&menu, 0);

  ASSERT_EQ(0, GetMenuFromXML(&stream_, "File", nullptr, nullptr, &menu, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, &status));
  // A fileMenu gives menu type 3, and its fileLocation attribute client reads as 2.
  EXPECT_EQ(3u, menu.menuType);
  EXPECT_EQ(2u, menu.u.fileMenu.fileLocation);
  EXPECT_STREQ("/tmp/m.txt", menu.u.fileMenu.filename);
  FreeQXCharMenuStruct(&menu, 0);

  ASSERT_EQ(0, GetMenuFromXML(&stream_, "Query", nullptr, nullptr, &menu, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, &status));
  // A queryMenu gives menu type 2.
  ASSERT_EQ(2u, menu.menuType);
  const QXCharMenuQueryStruct &q = menu.u.queryMenu;
  EXPECT_STREQ("srv", q.server);
  EXPECT_STREQ("HD", q.schema);
  // menuLabelFieldIDLv2 fills only the second label slot; the first one stays 0.
  EXPECT_EQ(0, q.labelField[0]);
  EXPECT_EQ(8, q.labelField[1]);
  EXPECT_EQ(1, q.valueField);
  EXPECT_EQ(1, q.sortOnLabel);
  EXPECT_STREQ("S", q.sampleSchema);
  // The qualifier codes as read: and is 1, a relational operation is 4 (with greaterEqual as 3),
  // not is 3, and a bare field is 5. Operand tag 1 holds a field id and tag 2 holds a value.
  ASSERT_EQ(1u, q.qualifier.operation);
  const QXQualifierStruct *left = q.qualifier.u.andor.left;
  ASSERT_EQ(4u, left->operation);
  EXPECT_EQ(3u, left->u.relationalOperation->operation);
  EXPECT_EQ(1u, left->u.relationalOperation->operandLeft.tag);
  EXPECT_EQ(7, left->u.relationalOperation->operandLeft.u.fieldId);
  EXPECT_EQ(2u, left->u.relationalOperation->operandRight.tag);
  EXPECT_EQ(10, left->u.relationalOperation->operandRight.u.value.value.integerValue);
  const QXQualifierStruct *right = q.qualifier.u.andor.right;
  ASSERT_EQ(3u, right->operation);
  EXPECT_EQ(5u, right->u.notQualifier->operation);
  EXPECT_EQ(9, right->u.notQualifier->u.fieldId);
  FreeQXCharMenuStruct(&menu, 0);
  FreeQXStatusList(&status, 0);
}

// Declares the xsi namespace inside a start tag, so that xsi:type can choose the kind of a menu or
// of a field definition.
#define XSI " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
TEST_F(DefinitionReader, BadDocumentsGiveTheirNumbers) {
  struct Case {
    const char *body;
    int code;
    const char *text;  // part of the status text
  };
  // Each body is read inside Doc and must fail. By the cases: 8941 is an element its place does
  // not take, 8942 an unknown attribute, and 8943 a word, keyword or value that cannot be read.
  // 8944 is text or items beyond what the place holds, and 8957 a time that cannot be read. 190,
  // 135 and 422 are an action of no kind in an active link, a filter and an escalation. In the
  // first case, column 54 is just after <foo/>: that element follows the 30-byte Doc prefix and
  // the 17-byte pool tag, so it fills columns 48 to 53.
  const Case cases[] = {
      {"<distributedPool><foo/></distributedPool>", 8941, "foo, line: 1, column 54"},
      {"<distributedPool owner=\"x\"></distributedPool>", 8942, "owner, line: 1"},
      {"<distributedMapping><updateCode>weekly</updateCode></distributedMapping>", 8943, "weekly"},
      {"<distributedPool><enabled>yes</enabled></distributedPool>", 8943, "yes"},
      {"<distributedPool><modifiedDate>2020-13-99</modifiedDate></distributedPool>", 8957, "2020-13-99"},
      {"<container><viewPermissionList>stray</viewPermissionList></container>", 8944, "line: 1"},
      // Change histories and byte lists read through their own rules.
      {"<distributedPool><changeHistory><changeEntry modifiedDate=\"soon\"/></changeHistory></distributedPool>", 8957,
       "soon"},
      {"<distributedPool><changeHistory><changeEntry who=\"x\"/></changeHistory></distributedPool>", 8942, "who"},
      {"<distributedPool><changeHistory><note/></changeHistory></distributedPool>", 8941, "note"},
      {"<container><objectProperties><property><value><byteList type=\"GIF\"/></value></property>"
       "</objectProperties></container>",
       8943, "GIF"},
      // A menu item stands only inside a character menu or its sub-menus.
      {"<menu><menuItem/></menu>", 8941, "menuItem"},
      // A reference list holds references only.
      {"<container><referenceList><groupID>1</groupID></referenceList></container>", 8941, "groupID"},
      // Forms, fields and workflow objects.
      {"<form><compoundForm><foo/></compoundForm></form>", 8941, "foo, line: 1"},
      {"<form><formIndexList><formIndex><fieldIDList><fieldID>1</fieldID><fieldID>2</fieldID><fieldID>3</fieldID>"
       "<fieldID>4</fieldID><fieldID>5</fieldID><fieldID>6</fieldID><fieldID>7</fieldID><fieldID>8</fieldID>"
       "<fieldID>9</fieldID><fieldID>10</fieldID><fieldID>11</fieldID><fieldID>12</fieldID><fieldID>13</fieldID>"
       "<fieldID>14</fieldID><fieldID>15</fieldID><fieldID>16</fieldID><fieldID>17</fieldID>"
       "</fieldIDList></formIndex></formIndexList></form>",
       8944, "line: 1"},
      {"<form><formIndexList><formIndex><fieldIDList><fieldID><x/></fieldID></fieldIDList></formIndex>"
       "</formIndexList></form>",
       8941, "x, line"},
      {"<field><definition xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"integer\">"
       "<entryMode>sometimes</entryMode></definition></field>",
       8943, "sometimes"},
      {"<field><definition xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"text\"/></field>",
       8943, "xsi:type"},
      {"<form qxVersion=\"1\"/>", 8942, "qxVersion"},
      {"<filter><modifiedDate>yesterday</modifiedDate></filter>", 8957, "yesterday"},
      {"<activeLink><executeOn>submit sometimes</executeOn></activeLink>", 8943, "sometimes"},
      {"<escalation><escalationTime><time><daysOfMonth>1 32</daysOfMonth></time></escalationTime></escalation>",
       8943, "32"},
      {"<activeLink><ifActions><macro/></ifActions></activeLink>", 8941, "macro"},
      {"<filter><ifActions><action><setFields><setFieldList><setField><fieldID>1</fieldID><fieldValue><function>"
       "<functionType>decrypt</functionType></function></fieldValue></setField></setFieldList></setFields>"
       "</action></ifActions></filter>",
       8943, "decrypt"},
      {"<filter><ifActions><action><goto>7</goto></action></ifActions></filter>", 8944, "line: 1"},
      // A keyword the record needs, left out: its empty text is no keyword.
      {"<form><compoundForm><joinForm><primaryFormName>A</primaryFormName></joinForm></compoundForm></form>", 8943,
       "joinOption, line: 1"},
      {"<form><formIndexList><formIndex><indexName>i</indexName></formIndex></formIndexList></form>", 8943,
       "uniqueIndex"},
      {"<form><sortList><sort><fieldID>1</fieldID></sort></sortList></form>", 8943, "sortOrder"},
      {"<form><archive><type>1</type></archive></form>", 8943, "enabled"},
      {"<form><audit><style>1</style></audit></form>", 8943, "enabled"},
      {"<container><viewPermissionList><viewPermission><groupID>3</groupID></viewPermission></viewPermissionList>"
       "</container>",
       8943, "viewRights"},
      {"<container><ownerObjectList><ownerObject><ownerName>HD</ownerName></ownerObject></ownerObjectList>"
       "</container>",
       8943, "ownerType"},
      {"<field><definition xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"attachment\">"
       "<limits><maximumLength>5</maximumLength></limits></definition></field>",
       8943, "attachmentType"},
      {"<field><definition xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"column\">"
       "<limits><parentID>5</parentID></limits></definition></field>",
       8943, "dataSource"},
      {"<field><definition xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"integer\">"
       "<modifyPermissionList><modifyPermission><groupID>1</groupID></modifyPermission></modifyPermissionList>"
       "</definition></field>",
       8943, "modifyRights"},
      // A tagged record keeps one arm: its arms share their storage, so an
      // element of a second arm is refused, whether an earlier element or
      // the record's type chose the first.
      {"<menu" XSI " xsi:type=\"characterMenu\"><characterMenu><menuItem><itemLabel>A</itemLabel>"
       "<itemValue>R</itemValue><menuItems><menuItem><itemLabel>B</itemLabel><itemValue>2</itemValue></menuItem>"
       "</menuItems></menuItem></characterMenu></menu>",
       8941, "menuItems, line: 1"},
      {"<menu" XSI " xsi:type=\"characterMenu\"><characterMenu><menuItem><itemLabel>A</itemLabel><menuItems>"
       "<menuItem><itemLabel>B</itemLabel><itemValue>2</itemValue></menuItem></menuItems><itemValue>R</itemValue>"
       "</menuItem></characterMenu></menu>",
       8941, "itemValue, line: 1"},
      {"<menu" XSI " xsi:type=\"fileMenu\"><fileName>menu.txt</fileName><characterMenu><menuItem>"
       "<itemLabel>A</itemLabel><itemValue>1</itemValue></menuItem></characterMenu></menu>",
       8941, "characterMenu, line: 1"},
      {"<menu" XSI " xsi:type=\"dataDictionaryMenu\"><formItem><formType>all</formType></formItem>"
       "<fieldItem><formName>F</formName></fieldItem></menu>",
       8941, "fieldItem, line: 1"},
      {"<container><objectProperties><property><value><integerValue>1</integerValue><characterValue>abc"
       "</characterValue></value></property></objectProperties></container>",
       8941, "characterValue, line: 1"},
      {"<container><objectProperties><property><value><nullValue/><currency><currencyValue>1</currencyValue>"
       "</currency></value></property></objectProperties></container>",
       8941, "currency, line: 1"},
      {"<container><referenceList><reference><internalReference><referenceName>R</referenceName>"
       "</internalReference><externalReference><accessList><groupID>1</groupID></accessList></externalReference>"
       "</reference></referenceList></container>",
       8941, "externalReference, line: 1"},
      {"<menu" XSI " xsi:type=\"queryMenu\"><qualifier><fieldID>3</fieldID><and><left><fieldID>1</fieldID></left>"
       "</and></qualifier></menu>",
       8941, "and, line: 1"},
      {"<menu" XSI " xsi:type=\"queryMenu\"><qualifier><relationalOperation><operation>equal</operation><left>"
       "<fieldID>1</fieldID><queryValue><formName>F</formName></queryValue></left></relationalOperation></qualifier>"
       "</menu>",
       8941, "queryValue, line: 1"},
      {"<filter><ifActions><action><setFields><setFieldList><setField><fieldID>1</fieldID><fieldValue><process>"
       "<command>x</command></process><function><functionType>date</functionType></function></fieldValue>"
       "</setField></setFieldList></setFields></action></ifActions></filter>",
       8941, "function, line: 1"},
      {"<filter><ifActions><action><logToFile><fileName>f</fileName></logToFile><setFields><setFieldList>"
       "<setField><fieldID>1</fieldID></setField></setFieldList></setFields></action></ifActions></filter>",
       8941, "setFields, line: 1"},
      {"<activeLink><ifActions><action><runProcess><command>x</command></runProcess><openWindow/></action>"
       "</ifActions></activeLink>",
       8941, "openWindow, line: 1"},
      {"<escalation><escalationTime><interval>60</interval><time><minute>5</minute></time></escalationTime>"
       "</escalation>",
       8941, "time, line: 1"},
      // Limit elements of every data type are taken inside a field, but
      // nothing else, and a text element holds no elements.
      {"<field><definition" XSI " xsi:type=\"character\"><limits><maximumLength>5</maximumLength><foo/>"
       "</limits></definition></field>",
       8941, "foo, line: 1"},
      {"<field><definition" XSI " xsi:type=\"character\"><limits><lowRange><maximumLength>5</maximumLength>"
       "</lowRange></limits></definition></field>",
       8941, "maximumLength, line: 1"},
      {"<field><definition" XSI " xsi:type=\"integer\"><limits><custom><itemList><item><itemName>b</itemName>"
       "<foo/></item></itemList></custom></limits></definition></field>",
       8941, "foo, line: 1"},
      {"<field><definition" XSI " xsi:type=\"dateTime\"><limits><maximumLength>5</maximumLength></limits>"
       "</definition></field>",
       8941, "limits, line: 1"},
      {"<field><definition" XSI " xsi:type=\"integer\"><fieldMapping><regular/><join><formIndex>1</formIndex>"
       "</join></fieldMapping></definition></field>",
       8941, "join, line: 1"},
      {"<form><compoundForm><regularForm/><joinForm><joinOption>inner</joinOption></joinForm></compoundForm></form>",
       8941, "joinForm, line: 1"},
      // A menu's kind comes from its type alone; without one, a kind's
      // element is not guessed from.
      {"<menu><menuName>M</menuName><fileName>menu.txt</fileName></menu>", 8941, "fileName, line: 1"},
      {"<menu><serverName>s</serverName></menu>", 8941, "serverName, line: 1"},
      // An action of no kind, and a form of no type.
      {"<activeLink><ifActions><action/></ifActions></activeLink>", 190, "line: 1, column"},
      {"<filter><elseActions><action></action></elseActions></filter>", 135, "line: 1, column"},
      {"<escalation><ifActions><action/></ifActions></escalation>", 422, "line: 1, column"},
      {"<form><compoundForm/></form>", 8941, "compoundForm, line: 1"},
      // A word list is cut at every blank: an empty piece is no word.
      {"<filter><executeOn>getEntry  modify</executeOn></filter>", 8943, "getEntry  modify, line: 1"},
      {"<activeLink><executeOn>submit </executeOn></activeLink>", 8943, "submit , line: 1"},
      // A change entry takes its time from its own attribute, never 0.
      {"<distributedPool><changeHistory><changeEntry userName=\"u\"><entry>t</entry></changeEntry>"
       "</changeHistory></distributedPool>",
       8957, ""},
  };
  // Every case must return 2 and give its expected number first. Its status text must also name
  // the cause, with the line and column where the case asks for them.
  for (const Case &c : cases) {
    EXPECT_EQ(2, Parse(Doc(c.body))) << c.body;
    EXPECT_EQ(c.code, Code()) << c.body;
    EXPECT_NE(std::string::npos, StatusTexts(status_).find(c.text)) << c.body << "\n" << StatusTexts(status_);
  }
}

// The list of enumeration or bitmask limits as "style:items": names
// "1:a,b", items "2:b=2,c=3".
std::string EnumListText(const QXFieldLimitStruct &l) {
  // Only styles 1 and 2 add names. Any other style gives just its number and a colon, such as
  // "0:".
  const QXEnumLimits &e = l.u.enumLimit;
  std::string text = std::to_string(e.listStyle) + ":";
  if (e.listStyle == 1)
    for (uint32_t i = 0; i < e.u.enumRegularLimits.count; ++i)
      text += std::string(i ? "," : "") + e.u.enumRegularLimits.items[i];
  // Custom items print as name=number, so the items b=2 and c=3 give "2:b=2,c=3".
  if (e.listStyle == 2)
    for (uint32_t i = 0; i < e.u.enumCustomLimits.count; ++i)
      text += std::string(i ? "," : "") + e.u.enumCustomLimits.items[i].itemName + "=" +
              std::to_string(e.u.enumCustomLimits.items[i].itemNumber);
  return text;
}

// A field's limits hold the limits of its own data type. Limit elements of
// the other data types, in the limits or elsewhere in the field, are taken
// and dropped without touching them; an enumeration keeps the list of each
// style it meets, and the last style is the field's.
TEST_F(DefinitionReader, LimitsOfOtherDataTypesAreTakenAndDropped) {
  // Each case holds a label, the data type word of the definition, the elements that follow its
  // name, and a check on the limits the lookup returns.
  struct Case {
    const char *name;
    const char *type;
    const char *inside;  // the definition's elements after the name
    std::function<void(const QXFieldLimitStruct &)> check;
  };
  // The data type codes as read are: character 4, integer 2, enumeration 6, bitmask 8 and decimal
  // 10. The character cases show limit elements of other types (ranges, precision, lists,
  // currencies, attachment and table limits) being dropped. The character's own members keep their
  // read or zero values.
  const Case cases[] = {
      {"character with ranges", "character",
       "<limits><maximumLength>255</maximumLength><lowRange>1</lowRange><highRange>9</highRange>"
       "<precision>2</precision></limits>",
       [](const QXFieldLimitStruct &l) {
         EXPECT_EQ(4u, l.dataType);
         EXPECT_EQ(255, l.u.charLimit.maximumLength);
         EXPECT_EQ(0u, l.u.charLimit.menuStyle);
         EXPECT_EQ(nullptr, l.u.charLimit.pattern);
         EXPECT_STREQ("", l.u.charLimit.charMenu);
       }},
      {"character with every structured limit", "character",
       "<limits><regular><valueList><value>a</value><value>b</value></valueList></regular>"
       "<custom><itemList><item><itemName>c</itemName><itemNumber>3</itemNumber></item></itemList></custom>"
       "<allowableCurrencies>USD;2;EUR;2;</allowableCurrencies><maximumLength>10</maximumLength>"
       "<attachmentType>embeded</attachmentType><dataSource>dataField</dataSource></limits>",
       [](const QXFieldLimitStruct &l) {
         EXPECT_EQ(4u, l.dataType);
         EXPECT_EQ(10, l.u.charLimit.maximumLength);
         EXPECT_EQ(0u, l.u.charLimit.menuStyle);
         EXPECT_EQ(0u, l.u.charLimit.queryByExample);
         EXPECT_STREQ("", l.u.charLimit.charMenu);
         EXPECT_EQ(nullptr, l.u.charLimit.pattern);
         EXPECT_EQ(0u, l.u.charLimit.fullTextOption);
       }},
      {"character with a table's qualification", "character",
       "<limits><dataQualification><relationalOperation><operation>equal</operation><left><fieldID>1</fieldID>"
       "</left><right><value><integerValue>2</integerValue></value></right></relationalOperation>"
       "</dataQualification><numberOfColumns>4</numberOfColumns><maximumLength>12</maximumLength>"
       "<pattern>$DIGIT$</pattern></limits>",
       [](const QXFieldLimitStruct &l) {
         EXPECT_EQ(4u, l.dataType);
         EXPECT_EQ(12, l.u.charLimit.maximumLength);
         EXPECT_STREQ("$DIGIT$", l.u.charLimit.pattern);
         EXPECT_STREQ("", l.u.charLimit.charMenu);
       }},
      {"integer with unconverted words", "integer",
       "<limits><lowRange>-4</lowRange><menuStyle>sometimes</menuStyle><pattern>x</pattern>"
       "<highRange>40</highRange><maximumLength>7</maximumLength></limits>",
       [](const QXFieldLimitStruct &l) {
         EXPECT_EQ(2u, l.dataType);
         EXPECT_EQ(-4, l.u.integerLimit.lowRange);
         EXPECT_EQ(40, l.u.integerLimit.highRange);
       }},
      {"limit elements outside the limits", "character",
       "<lowRange>1</lowRange><limits><maximumLength>5</maximumLength></limits><maximumLength>9</maximumLength>"
       "<custom><itemList><item><itemName>c</itemName><itemNumber>3</itemNumber></item></itemList></custom>",
       [](const QXFieldLimitStruct &l) {
         EXPECT_EQ(4u, l.dataType);
         EXPECT_EQ(5, l.u.charLimit.maximumLength);
       }},
      {"enumeration, regular then custom", "enumeration",
       "<limits><lowRange>1</lowRange><regular><valueList><value>a</value></valueList></regular>"
       "<custom><itemList><item><itemName>b</itemName><itemNumber>2</itemNumber></item></itemList></custom>"
       "</limits>",
       [](const QXFieldLimitStruct &l) {
         EXPECT_EQ(6u, l.dataType);
         // Regular then custom: the custom list is the last style met, so the result is "2:b=2"
         // and the regular value a is not shown.
         EXPECT_EQ("2:b=2", EnumListText(l));
       }},
      {"enumeration, regular, custom, regular", "enumeration",
       "<limits><regular><valueList><value>a</value></valueList></regular>"
       "<custom><itemList><item><itemName>b</itemName><itemNumber>2</itemNumber></item>"
       "<item><itemName>c</itemName><itemNumber>3</itemNumber></item></itemList></custom>"
       "<regular><valueList><value>d</value></valueList></regular></limits>",
       [](const QXFieldLimitStruct &l) {
         EXPECT_EQ(6u, l.dataType);
         // The two regular lists add up to a and d, and the last style met is regular again, so
         // the result is "1:a,d". The custom items are left out of the result.
         EXPECT_EQ("1:a,d", EnumListText(l));
       }},
      {"bitmask, custom then regular", "bitmask",
       "<limits><custom><itemList><item><itemName>b</itemName><itemNumber>2</itemNumber></item></itemList>"
       "</custom><regular><valueList><value>a</value><value>z</value></valueList></regular></limits>",
       [](const QXFieldLimitStruct &l) {
         EXPECT_EQ(8u, l.dataType);
         // Bitmask limits follow the same rule: custom then regular gives "1:a,z".
         EXPECT_EQ("1:a,z", EnumListText(l));
       }},
      {"decimal with a character's limits", "decimal",
       "<limits><menuStyle>append</menuStyle><lowRange>0.5</lowRange><highRange>9.5</highRange>"
       "<precision>1</precision><menuNameReference>M</menuNameReference></limits>",
       [](const QXFieldLimitStruct &l) {
         // Decimal ranges stay texts as written, 0.5 and 9.5. A character's menu style and menu
         // name given here are dropped.
         EXPECT_EQ(10u, l.dataType);
         EXPECT_STREQ("0.5", l.u.decimalLimit.lowRange);
         EXPECT_STREQ("9.5", l.u.decimalLimit.highRange);
         EXPECT_EQ(1, l.u.decimalLimit.precision);
       }},
  };
  for (const Case &c : cases) {
    // Names the case in every failure reported below it.
    SCOPED_TRACE(c.name);
    int parsed = Parse(Doc(std::string("<field><definition" XSI " xsi:type=\"") + c.type +
                           "\"><fieldName>F</fieldName>" + c.inside + "</definition></field>"));
    EXPECT_EQ(0, parsed) << StatusTexts(status_);
    // A failed parse is already reported. Skipping the lookup keeps one bad case from hiding the
    // others.
    if (parsed != 0) continue;
    qx::rec::Owner<QXFieldLimitStruct> limits;
    // Only the limits are asked for; every other out-parameter is null.
    EXPECT_EQ(0, GetFieldFromXML(&stream_, "F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, limits.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &status_))
        << StatusTexts(status_);
    c.check(*limits.get());
  }
}

// A currency value read from a definition has its value text, an empty one
// when the document gives none: never a record without it.
TEST_F(DefinitionReader, CurrencyValuesHaveTheirValueText) {
  // The children of the currency element, the value text expected back, and the currency code
  // expected back.
  struct Case {
    const char *currency;  // the children of `currency`
    const char *value;
    const char *code;
  };
  // A currency with no currencyValue, or with no children at all, must still give an empty value
  // text. In the last case the code is empty too.
  const Case cases[] = {
      {"<currencyValue>12.50</currencyValue><code>USD</code>", "12.50", "USD"},
      {"<code>EUR</code><conversionDate>86400</conversionDate>", "", "EUR"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.currency);
    // The currency stands as the field's default value, which the lookup returns through its value
    // out-parameter.
    int parsed = Parse(Doc(std::string("<field><definition" XSI " xsi:type=\"currency\"><fieldName>F</fieldName>"
                                       "<defaultValue><currency>") +
                           c.currency + "</currency></defaultValue></definition></field>"));
    EXPECT_EQ(0, parsed) << StatusTexts(status_);
    if (parsed != 0) continue;
    qx::rec::Owner<QXValueStruct> value;
    EXPECT_EQ(0, GetFieldFromXML(&stream_, "F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 value.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, &status_))
        << StatusTexts(status_);
    EXPECT_EQ(QX_DATA_TYPE_CURRENCY, value.get()->dataType);
    // The currency pointer is read only when the data type says currency, since the value is a
    // union.
    const QXCurrencyStruct *currency =
        value.get()->dataType == QX_DATA_TYPE_CURRENCY ? value.get()->value.currency : nullptr;
    EXPECT_NE(nullptr, currency);
    if (currency == nullptr) continue;
    // A null value text is turned into a text that no case expects. It then fails the comparison
    // with a readable message instead of comparing a null pointer.
    EXPECT_STREQ(c.value, currency->value != nullptr ? currency->value : "(no value text)");
    EXPECT_STREQ(c.code, currency->currencyCode);
  }
}

TEST_F(DefinitionReader, NestingIsBoundedByTheHandlerStack) {
  std::string deep;
  // Ten thousand nested not elements go deeper than the reader nests, so the parse must fail with
  // 8941. A chain of one hundred levels must come back as one not qualifier per level around field
  // 4.
  for (int i = 0; i < 10000; ++i) deep += "<not>";
  deep += "<fieldID>1</fieldID>";
  for (int i = 0; i < 10000; ++i) deep += "</not>";
  EXPECT_EQ(2, Parse(Doc("<menu xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"queryMenu\">"
                         "<qualifier>" + deep + "</qualifier></menu>")));
  EXPECT_EQ(8941, Code());
  // Within the bound the chain is read whole.
  std::string ok;
  for (int i = 0; i < 100; ++i) ok += "<not>";
  ok += "<fieldID>4</fieldID>";
  for (int i = 0; i < 100; ++i) ok += "</not>";
  ASSERT_EQ(0, Parse(Doc("<menu xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"queryMenu\">"
                         "<menuName>Q</menuName><qualifier>" + ok + "</qualifier></menu>")))
      << StatusTexts(status_);
  QXCharMenuStruct menu{};
  ASSERT_EQ(0, GetMenuFromXML(&stream_, "Q", nullptr, nullptr, &menu, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, &status_));
  const QXQualifierStruct *q = &menu.u.queryMenu.qualifier;
  // Counts the not links (operation 3) down to the innermost qualifier, which must hold field 4.
  int depth = 0;
  while (q->operation == 3) q = q->u.notQualifier, ++depth;
  EXPECT_EQ(100, depth);
  EXPECT_EQ(4, q->u.fieldId);
  FreeQXCharMenuStruct(&menu, 0);
}

TEST_F(DefinitionReader, RepeatedElementsKeepTheLastAndNamesAreCut) {
  // 300 bytes is longer than a name holds, so the form name comes back cut to QX_MAX_NAME_SIZE - 1
  // bytes.
  std::string longName(300, 'n');
  // "é" twice at the cut: the name stops before a split character.
  std::string server = std::string(63, 's') + "\xC3\xA9";
  // threadCount appears twice, and the second one, 2x, wins: only its leading digits are read,
  // giving 2. The server name of 63 bytes plus a two-byte é comes back as the 63 bytes alone, with
  // the character dropped whole rather than split.
  ASSERT_EQ(0, Parse(Doc("<distributedPool><distributedPoolName>P</distributedPoolName>"
                         "<threadCount>1</threadCount><threadCount>2x</threadCount></distributedPool>"
                         "<menu xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"queryMenu\">"
                         "<menuName>Q</menuName><formName>" + longName + "</formName><serverName>" + server +
                         "</serverName></menu>")))
      << StatusTexts(status_);
  int32_t threads = 0;
  ASSERT_EQ(0, GetDSOPoolFromXML(&stream_, "P", nullptr, nullptr, nullptr, &threads, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, &status_));
  EXPECT_EQ(2, threads);
  QXCharMenuStruct menu{};
  ASSERT_EQ(0, GetMenuFromXML(&stream_, "Q", nullptr, nullptr, &menu, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, &status_));
  EXPECT_EQ(std::string(QX_MAX_NAME_SIZE - 1, 'n'), menu.u.queryMenu.schema);
  EXPECT_EQ(std::string(63, 's'), menu.u.queryMenu.server);
  FreeQXCharMenuStruct(&menu, 0);
}

TEST_F(DefinitionReader, FilterKeepsRequestedObjectsAndListsMatch) {
  // Two applications, a container, and a menu outside any application. The filters below select
  // objects by kind code and name.
  const std::string doc =
      "<root><application name=\"A1\"><distributedPool><distributedPoolName>P1</distributedPoolName>"
      "</distributedPool><container><containerName>C1</containerName></container></application>"
      "<application name=\"A2\"><distributedPool><distributedPoolName>P2</distributedPoolName></distributedPool>"
      "</application><menu><menuName>M</menuName></menu></root>";
  struct Case {
    std::vector<std::pair<uint32_t, const char *>> filter;  // empty: no filter list
    std::vector<std::string> kept;
  };
  // No filter keeps all four objects in document order. A filter keeps only the objects it names,
  // wherever they stand. A filter that names nothing present keeps no objects, and the parse still
  // returns 0.
  const Case cases[] = {
      {{}, {"P1", "C1", "P2", "M"}},
      {{{0x4000000du, "P2"}}, {"P2"}},
      {{{0x4000000du, "P1"}, {0x40000008u, "M"}}, {"P1", "M"}},
      {{{0x4000000cu, "nothing"}}, {}},
  };
  for (const Case &c : cases) {
    std::vector<QXStructItemStruct> items(c.filter.size());
    for (size_t i = 0; i < c.filter.size(); ++i) {
      items[i] = QXStructItemStruct{};
      items[i].itemType = c.filter[i].first;
      std::strcpy(items[i].itemName, c.filter[i].second);
    }
    // An empty case gives a list of count 0 with null items, which reads as no filter at all.
    QXStructItemList filter{static_cast<uint32_t>(items.size()), items.empty() ? nullptr : items.data()};
    ASSERT_EQ(0, Parse(doc, &filter)) << StatusTexts(status_);
    std::vector<std::string> kept;
    for (uint32_t i = 0; i < items_.count; ++i) kept.push_back(items_.items[i].itemName);
    EXPECT_EQ(c.kept, kept);
  }

  // The object list names applications and objects in document order.
  std::string copy = doc;
  QXXMLInputDoc input{QX_XML_INPUT_TEXT, &copy[0]};
  QXStructItemList listed{0, nullptr};
  QXStatusList status{0, nullptr};
  // The object list also names the applications (kind 0x40000010), each before the objects it
  // holds. The menu outside any application comes last, as it stands in the document.
  ASSERT_EQ(0, GetListXMLObjects(&handle_, &input, &listed, &status)) << StatusTexts(status);
  const std::vector<std::pair<uint32_t, std::string>> expected = {
      {0x40000010u, "A1"}, {0x4000000du, "P1"}, {0x4000000cu, "C1"}, {0x40000010u, "A2"},
      {0x4000000du, "P2"}, {0x40000008u, "M"}};
  std::vector<std::pair<uint32_t, std::string>> got;
  for (uint32_t i = 0; i < listed.count; ++i) got.emplace_back(listed.items[i].itemType, listed.items[i].itemName);
  EXPECT_EQ(expected, got);
  FreeQXStructItemList(&listed, 0);
  // A failed list leaves nothing behind.
  std::string bad = "<root><distributedPool><x/></distributedPool></root>";
  // The same input is pointed at a document with an unknown element. The list must fail with 2 and
  // leave no items behind.
  input.doc = &bad[0];
  EXPECT_EQ(2, GetListXMLObjects(&handle_, &input, &listed, &status));
  EXPECT_EQ(0u, listed.count);
  FreeQXStatusList(&status, 0);
}

// The object list and the parsed objects of a document of every kind, with
// applications around some, against the rows that check_object_list.py
// finds with xml.etree in the same document.
TEST_F(DefinitionReader, ObjectListsMatchAnIndependentWalk) {
  // One expected row: a kind, a name and an application, compared as a whole.
  struct Listed {
    uint32_t kind;
    std::string name, application;
    bool operator==(const Listed &o) const { return kind == o.kind && name == o.name && application == o.application; }
  };
  std::vector<Listed> rows;
  // Each data line reads kind|name|application, with the kind in hex. Blank lines and lines
  // starting with # are skipped.
  std::ifstream in(QX_XML_TEST_DATA "/object_list_rows.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find('|'), b = line.find('|', a + 1);
    rows.push_back({static_cast<uint32_t>(std::stoul(line.substr(0, a), nullptr, 16)), line.substr(a + 1, b - a - 1),
                    line.substr(b + 1)});
  }
  // A data file that does not open, or is cut short, yields fewer rows and fails here, before the
  // comparisons.
  ASSERT_EQ(17u, rows.size());
  auto print = [](const std::vector<Listed> &list) {
    std::string out;
    for (const Listed &l : list) out += std::to_string(l.kind) + "|" + l.name + "|" + l.application + "\n";
    return out;
  };

  std::string path = QX_XML_TEST_DATA "/object_list.xml";
  QXXMLInputDoc input{QX_XML_INPUT_FILE, &path[0]};
  QXStructItemList listed{0, nullptr};
  ASSERT_EQ(0, GetListXMLObjects(&handle_, &input, &listed, &status_)) << StatusTexts(status_);
  std::vector<Listed> flat, expectedFlat;
  // The object list carries no application, so both sides are compared with an empty one.
  for (uint32_t i = 0; i < listed.count; ++i) flat.push_back({listed.items[i].itemType, listed.items[i].itemName, ""});
  // Kind 0x4000000f is a field, which the object list leaves out.
  for (const Listed &r : rows)
    if (r.kind != 0x4000000fu) expectedFlat.push_back({r.kind, r.name, ""});  // fields are not listed
  EXPECT_EQ(print(expectedFlat), print(flat));
  FreeQXStructItemList(&listed, 0);

  // The parse keeps each object with the application around it.
  ASSERT_EQ(0, ParseXMLDocument(&handle_, &input, nullptr, &stream_, &items_, nullptr, &status_))
      << StatusTexts(status_);
  std::vector<Listed> parsed, expectedParsed;
  // The parsed stream is a chain of ParsedObject records linked by next. Each record keeps the
  // application around it in ownerName.
  for (auto *o = static_cast<const qx::xml::ParsedObject *>(stream_.first); o; o = o->next)
    parsed.push_back({o->kind, qx::xml::ParsedObjectName(o), o->ownerName});
  // Applications are listed, but they are not parsed objects of their own.
  for (const Listed &r : rows)
    if (r.kind != 0x40000010u) expectedParsed.push_back(r);
  EXPECT_EQ(print(expectedParsed), print(parsed));
  FreeQXXMLParsedStreamInternal(&stream_, 0);
  FreeQXStructItemList(&items_, 0);

  // A filter names a field by the name in its field record; lock blocks are
  // kept whatever the filter says.
  QXStructItemStruct wanted{};
  // The filter names the field Count, and the lock block Lock is kept along with it, so two items
  // result.
  wanted.itemType = 0x4000000fu;
  std::strcpy(wanted.itemName, "Count");
  QXStructItemList filter{1, &wanted};
  ASSERT_EQ(0, ParseXMLDocument(&handle_, &input, &filter, &stream_, &items_, nullptr, &status_))
      << StatusTexts(status_);
  ASSERT_EQ(2u, items_.count);
  EXPECT_STREQ("Count", items_.items[0].itemName);
  EXPECT_STREQ("Lock", items_.items[1].itemName);
}

// What the writer makes, the reader gives back.
TEST_F(DefinitionReader, WriterDocumentsReadBack) {
  QXCharMenuItemStruct inner[1] = {};
  // The label and the value carry é, markup characters and quotes. The writer must escape these
  // and the reader must restore them.
  std::strcpy(inner[0].label, "In\xC3\xA9 <&>");
  inner[0].itemType = 1;
  inner[0].u.value = const_cast<char *>("v\"2'");
  QXCharMenuStruct sub{};
  sub.menuType = 1;
  // The sub-menu is a list of one item with menu type 1. The reader must give that type back.
  sub.u.listMenu = {1, inner};
  QXCharMenuItemStruct outer[2] = {};
  std::strcpy(outer[0].label, "A");
  outer[0].itemType = 1;
  outer[0].u.value = const_cast<char *>("1");
  std::strcpy(outer[1].label, "B");
  // Item type 2 points at the sub-menu instead of holding a value.
  outer[1].itemType = 2;
  outer[1].u.subMenu = &sub;
  QXCharMenuStruct menu{};
  menu.menuType = 1;
  menu.u.listMenu = {2, outer};
  uint32_t refresh = 3;
  int32_t version = 9, threads = 4;
  uint32_t on = 1, off = 0;
  QXTimestamp when = 1600000000;

  QXXMLOutputDoc out{};
  // The writer returns its text in out.u.text. With header flag 0 the text is the object element
  // alone, so several objects can be joined inside one root.
  out.docType = QX_XML_OUTPUT_STRING;
  QXStatusList status{0, nullptr};
  ASSERT_EQ(0, SetMenuToXML(&out, 0, "Menu1", &refresh, &menu, "own", "chg", &when, "help", nullptr, nullptr,
                            &version, &status))
      << StatusTexts(status);
  std::string body = out.u.text;
  FreeQXXMLOutputDocInternal(&out, 0);
  // Reset after the free, so the second writer call starts on an empty output record.
  out = QXXMLOutputDoc{};
  out.docType = QX_XML_OUTPUT_STRING;
  // A change diary of two entries and properties of a text and of bytes.
  const std::string diary = "1600000000\x04" "ann\x04" "first <b>\x03" "1600000060\x04" "bo\x04" "second\x03";
  // Bytes 0, 0xFF and 0x80 must survive the text encoding of binary data.
  unsigned char raw[5] = {0, 0xFF, 'a', 0x80, 7};
  // A byte list of type 3 over all five bytes.
  QXByteList bytes{3, 5, raw};
  // Location type 2 carries a buffer. Only the first three bytes of raw are used, as set on the
  // next line.
  QXAttachStruct attachment{const_cast<char *>("a.bin"), 5, 4, {2, {}}};
  attachment.location.u.buf = {3, raw};
  // Location type 1 carries a file name instead of a buffer.
  QXAttachStruct byFile{const_cast<char *>("b.txt"), 1, 1, {1, {}}};
  byFile.location.u.fileName = const_cast<char *>("/x/b.txt");
  QXPropStruct props[4] = {};
  // Data type 11 is an attachment, as the value read back below shows. These two properties keep
  // tag 0.
  props[2].value.dataType = 11;
  props[2].value.value.attachment = &attachment;
  props[3].value.dataType = 11;
  props[3].value.value.attachment = &byFile;
  props[0].propertyTag = 20;
  props[0].value.dataType = 4;
  // A text with control byte 0x01 inside it.
  props[0].value.value.text = const_cast<char *>("t\x01x");
  props[1].propertyTag = 21;
  props[1].value.dataType = 9;
  props[1].value.value.byteList = &bytes;
  QXPropList properties{4, props};
  // The diary goes in as one text of entries: in each, the stamp, the user and the text are split
  // by 0x04 and the entry is closed by 0x03.
  ASSERT_EQ(0, SetDSOPoolToXML(&out, 0, "Pool1", &on, &off, &threads, "conn", nullptr, nullptr, &when, nullptr,
                               diary.c_str(), &properties, &version, &status))
      << StatusTexts(status);
  body += out.u.text;
  FreeQXXMLOutputDocInternal(&out, 0);

  // Both objects are parsed inside one root, then each is looked up by name.
  ASSERT_EQ(0, Parse("<root>" + body + "</root>")) << StatusTexts(status_) << body;
  QXCharMenuStruct back{};
  uint32_t refreshBack = 0;
  QXName owner, changer;
  QXTimestamp whenBack = 0;
  char *help = nullptr;
  int32_t versionBack = 0;
  ASSERT_EQ(0, GetMenuFromXML(&stream_, "Menu1", nullptr, &refreshBack, &back, owner, changer, &whenBack, &help,
                              nullptr, nullptr, &versionBack, &status));
  EXPECT_EQ(3u, refreshBack);
  EXPECT_STREQ("own", owner);
  EXPECT_STREQ("chg", changer);
  EXPECT_EQ(when, whenBack);
  EXPECT_STREQ("help", help);
  EXPECT_EQ(9, versionBack);
  ASSERT_EQ(2u, back.u.listMenu.count);
  const QXCharMenuStruct *subBack = back.u.listMenu.items[1].u.subMenu;
  ASSERT_NE(nullptr, subBack);
  // A sub-menu is a list menu: its copy and its release reach its items.
  EXPECT_EQ(1u, subBack->menuType);
  EXPECT_STREQ(inner[0].label, subBack->u.listMenu.items[0].label);
  EXPECT_STREQ("v\"2'", subBack->u.listMenu.items[0].u.value);
  FreeQXCharMenuStruct(&back, 0);
  QXHeapFree(help);

  uint32_t enabled = 0, defaultPool = 9;
  int32_t threadsBack = 0;
  char *connection = nullptr, *diaryBack = nullptr;
  QXPropList propertiesBack{0, nullptr};
  ASSERT_EQ(0, GetDSOPoolFromXML(&stream_, "Pool1", nullptr, &enabled, &defaultPool, &threadsBack, &connection,
                                 nullptr, nullptr, nullptr, nullptr, &diaryBack, &propertiesBack, nullptr, &status));
  // The diary returns byte for byte, with its separators and the <b> markup included.
  EXPECT_EQ(diary, diaryBack);
  ASSERT_EQ(4u, propertiesBack.count);
  const QXAttachStruct *a = propertiesBack.items[2].value.value.attachment;
  ASSERT_NE(nullptr, a);
  EXPECT_STREQ("a.bin", a->name);
  EXPECT_EQ(5, a->originalSize);
  EXPECT_EQ(4, a->compressedSize);
  ASSERT_EQ(2u, a->location.locationType);
  ASSERT_EQ(3u, a->location.u.buf.bufferSize);
  // Only the three bytes that the buffer size names are compared.
  EXPECT_EQ(0, std::memcmp(raw, a->location.u.buf.buffer, 3));
  const QXAttachStruct *f = propertiesBack.items[3].value.value.attachment;
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(1u, f->location.locationType);
  EXPECT_STREQ("/x/b.txt", f->location.u.fileName);
  EXPECT_EQ(20u, propertiesBack.items[0].propertyTag);
  EXPECT_STREQ("t\x01x", propertiesBack.items[0].value.value.text);
  const QXByteList *bytesBack = propertiesBack.items[1].value.value.byteList;
  ASSERT_NE(nullptr, bytesBack);
  EXPECT_EQ(3u, bytesBack->type);
  ASSERT_EQ(5u, bytesBack->count);
  EXPECT_EQ(0, std::memcmp(raw, bytesBack->bytes, 5));
  QXHeapFree(diaryBack);
  FreeQXPropList(&propertiesBack, 0);
  EXPECT_EQ(1u, enabled);
  EXPECT_EQ(0u, defaultPool);
  EXPECT_EQ(4, threadsBack);
  EXPECT_STREQ("conn", connection);
  QXHeapFree(connection);
  FreeQXStatusList(&status, 0);
}

}  // namespace

namespace {

// A 10 MB base64 text arrives in many pieces; every byte comes back.
TEST_F(DefinitionReader, LargeByteListsDecodeWhole) {
  std::string text;
  text.reserve(10u << 20);
  // Builds 10 MiB of the four-character group QUJD, with a newline after every 19th group. Each
  // group decodes to the three bytes ABC and the newlines are skipped, so the byte count must be
  // three times the number of groups.
  for (size_t i = 0; text.size() < (10u << 20); ++i) text += i % 19 == 18 ? "QUJD\n" : "QUJD";
  ASSERT_EQ(0, Parse(Doc("<distributedPool><distributedPoolName>P</distributedPoolName><objectProperties><property>"
                         "<value><byteList type=\"JPEG\"><bytes>" + text +
                         "</bytes></byteList></value><tag>1</tag></property></objectProperties></distributedPool>")))
      << StatusTexts(status_);
  QXPropList properties{0, nullptr};
  ASSERT_EQ(0, GetDSOPoolFromXML(&stream_, "P", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, &properties, nullptr, &status_));
  ASSERT_EQ(1u, properties.count);
  const QXByteList *bytes = properties.items[0].value.value.byteList;
  ASSERT_NE(nullptr, bytes);
  // The byteList type word JPEG reads as 2.
  EXPECT_EQ(2u, bytes->type);
  size_t groups = 0;
  // Each group holds exactly one Q, at its start, so counting Q counts the groups.
  for (char c : text) groups += c == 'Q';
  ASSERT_EQ(groups * 3, bytes->count);
  EXPECT_EQ(0, std::memcmp("ABCABC", bytes->bytes, 6));
  // The first six bytes and the last three show that no piece boundary lost or shifted a group.
  EXPECT_EQ(0, std::memcmp("ABC", bytes->bytes + bytes->count - 3, 3));
  FreeQXPropList(&properties, 0);
}

}  // namespace

namespace {

// A writer-made document of one or more objects, read back.
class ReadBack : public DefinitionReader {
 protected:
  // A fresh output record that asks for the text as a string.
  QXXMLOutputDoc NewOut() {
    QXXMLOutputDoc out{};
    out.docType = QX_XML_OUTPUT_STRING;
    return out;
  }
  // Takes the writer's text out of `out` into the body.
  void Keep(QXXMLOutputDoc &out) {
    // Appends the written object element to body_, frees the output and resets it for the next
    // writer call.
    body_ += out.u.text;
    FreeQXXMLOutputDocInternal(&out, 0);
    out = NewOut();
  }
  // All kept objects are parsed inside one root. On failure the message also shows the body.
  void ParseBody() { ASSERT_EQ(0, Parse("<root>" + body_ + "</root>")) << StatusTexts(status_) << body_; }

  std::string body_;
  // Status list for the writer and lookup calls of these tests, kept apart from status_, which
  // Parse uses. It is freed before the base fixture's TearDown.
  QXStatusList status{0, nullptr};
  void TearDown() override {
    FreeQXStatusList(&status, 0);
    DefinitionReader::TearDown();
  }
};

// The same by its record image: every byte, every owned text and list.
template <class T>
void ExpectSame(const T &expected, const T &actual, const char *what) {
  // Renders both records through their registered type description, so owned texts and lists are
  // compared by content, not by pointer. On a difference the report starts 80 characters before
  // the first differing position and shows 160 of each: a difference at position 200 shows
  // positions 120 to 279.
  const fixture::TypeDesc &type = qx::rec::RecordType<T>::desc();
  std::string a = fixture::image(type, &expected), b = fixture::image(type, &actual);
  if (a == b) return;
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  size_t from = at > 80 ? at - 80 : 0;
  ADD_FAILURE() << what << ": images differ at " << at << "\n  expected ..." << a.substr(from, 160)
                << "\n  actual   ..." << b.substr(from, 160);
}
template <class T>
using Owned = qx::rec::Owner<T>;

// Builds the qualifier "field = value": relational operation 1, with a field operand (tag 1) on
// the left and an integer value (tag 2, data type 2) on the right, wrapped in qualifier operation
// 4. The qualifier points at rel, which the caller must keep alive while the qualifier is used.
QXQualifierStruct FieldEquals(QXRelOpStruct *rel, QXInternalId field, int32_t value) {
  rel->operation = 1;
  rel->operandLeft.tag = 1;
  rel->operandLeft.u.fieldId = field;
  rel->operandRight.tag = 2;
  rel->operandRight.u.value.dataType = 2;
  rel->operandRight.u.value.value.integerValue = value;
  QXQualifierStruct q{};
  q.operation = 4;
  q.u.relationalOperation = rel;
  return q;
}

// Copies with strcpy, with no bound: every name passed here fits its target.
void Name(char *to, const char *from) { std::strcpy(to, from); }

// A field's identity, modes and the data type of its limits.
void FieldHead(QXFieldInfoStruct &f, QXInternalId id, const char *name, uint32_t mapping, QXDataType type,
               uint32_t entryMode) {
  // The limits' data type is set equal to the field's own. The reader keeps only the limits of the
  // field's own data type, so the two must agree for the field to come back the same.
  f.fieldId = id;
  Name(f.fieldName, name);
  f.fieldMapping.fieldType = mapping;
  f.dataType = type;
  f.entryMode = entryMode;
  f.createMode = 1;
  f.limits.dataType = type;
}

TEST_F(ReadBack, FormWithItsFieldsViewsAndSettings) {
  QXRelOpStruct joinRel{}, archiveRel{}, auditRel{}, tableRel{};
  QXCompoundSchema schema{};
  // Schema type 2 is a join form, with two member names, a join qualifier on field 7 and option 1.
  schema.schemaType = 2;
  Name(schema.u.join.joinMemberA, "Left \xC3\xA9");
  Name(schema.u.join.joinMemberB, "Right");
  schema.u.join.joinQualifier = FieldEquals(&joinRel, 7, 3);
  schema.u.join.option = 1;
  QXPermissionStruct perms[2] = {{3, 1}, {4, 2}};
  QXPermissionList permissions{2, perms};
  QXInternalId admins[2] = {11, 12};
  QXInternalIdList subAdmins{2, admins};
  QXEntryListFieldStruct results[1] = {{8, 20, " | "}};
  QXEntryListFieldList resultFields{1, results};
  QXSortStruct sorts[2] = {{8, 2}, {9, 1}};
  QXSortList sort{2, sorts};
  QXIndexStruct ix[1] = {};
  ix[0].fieldCount = 2;
  ix[0].fieldIds[0] = 8;
  // The index names field 8 and the id of the character field defined below.
  ix[0].fieldIds[1] = 536870913;
  ix[0].unique = 1;
  Name(ix[0].indexName, "ix1");
  QXIndexList indexes{1, ix};
  QXArchiveInfoStruct archive{};
  archive.enable = 1;
  archive.archiveType = 0x5;  // a form destination: bit 0x4 beside it names no directory
  Name(archive.archiveDest.formName, "Arch");
  archive.archiveTmInfo = {0x4001, 0x41, 0x800001, 5};
  // Each qualifier gets its own relational record, since FieldEquals keeps a pointer to the record
  // it is given.
  archive.query = FieldEquals(&archiveRel, 6, 1);
  Name(archive.archiveFrom, "Src");
  QXAuditInfoStruct audit{};
  audit.enable = 1;
  audit.auditType = 1;
  Name(audit.formName, "Aud");
  audit.query = FieldEquals(&auditRel, 5, 2);

  // Fields: a character field with everything a field carries, then the
  // limits of several data types.
  QXFieldInfoStruct fields[6] = {};
  QXFieldInfoStruct &c = fields[0];
  c.fieldId = 536870913;
  Name(c.fieldName, "Short Description");
  c.timestamp = 1600000000;
  c.fieldMapping.fieldType = 2;
  c.fieldMapping.u.join.formIndex = 1;
  c.fieldMapping.u.join.memberFieldId = 8;
  c.dataType = 4;
  c.entryMode = 1;
  c.createMode = 2;
  c.fieldOption = 5;
  c.defaultValue.dataType = 4;
  c.defaultValue.value.text = const_cast<char *>("d <&> \xE2\x82\xAC");
  QXPermissionStruct modify[1] = {{3, 2}};
  c.permissionList = {1, modify};
  c.limits.dataType = 4;
  c.limits.u.charLimit.maximumLength = 254;
  c.limits.u.charLimit.menuStyle = 1;
  c.limits.u.charLimit.queryByExample = 2;
  Name(c.limits.u.charLimit.charMenu, "Menu A");
  c.limits.u.charLimit.pattern = const_cast<char *>("$DIGIT$");
  c.limits.u.charLimit.fullTextOption = 1;
  QXPropStruct common[1] = {};
  common[0].propertyTag = 20;
  common[0].value.dataType = 2;
  common[0].value.value.integerValue = 9;
  QXPropStruct shown[1] = {};
  shown[0].propertyTag = 21;
  shown[0].value.dataType = 4;
  shown[0].value.value.text = const_cast<char *>("Label");
  // Two display instances; the second one has no properties.
  QXDisplayInstanceStruct instances[2] = {{1, {1, shown}}, {2, {0, nullptr}}};
  // The common properties come with the display instances. The generator's Normalise leaves them
  // out when there are no instances.
  c.displayInstanceList = {{1, common}, 2, instances};
  Name(c.owner, "Demo");
  Name(c.lastChangedBy, "Ann");
  c.helpText = const_cast<char *>("help");
  c.changeHistory = const_cast<char *>("1600000000\x04" "ann\x04" "made\x03");

  FieldHead(fields[1], 2, "Count", 1, 2, 2);
  // The integer limits span the whole 32-bit range; the lowest value is written as -2147483647 -
  // 1.
  fields[1].limits.u.integerLimit = {-2147483647 - 1, 2147483647};
  fields[1].defaultValue.dataType = 2;
  fields[1].defaultValue.value.integerValue = -7;

  FieldHead(fields[2], 3, "Ratio", 3, 3, 2);
  Name(fields[2].fieldMapping.u.externalFieldName, "ratio_col");
  fields[2].limits.u.realLimit.lowRange = -1.5;  // member by member: the padding stays zero
  fields[2].limits.u.realLimit.highRange = 99.25;
  fields[2].limits.u.realLimit.precision = 2;

  QXEnumItemStruct items[2] = {};
  Name(items[0].itemName, "Low");
  items[0].itemNumber = 10;
  Name(items[1].itemName, "High");
  items[1].itemNumber = 20;
  FieldHead(fields[3], 4, "Level", 1, 6, 1);
  fields[3].limits.u.enumLimit.listStyle = 2;
  fields[3].limits.u.enumLimit.u.enumCustomLimits = {2, items};

  // Both currencies are allowed, and only the second one is functional.
  QXCurrencyDetailStruct currencies[2] = {{"USD", 2}, {"EUR", 3}};
  FieldHead(fields[4], 5, "Price", 1, 12, 2);
  fields[4].limits.u.currencyLimit.lowRange = const_cast<char *>("0.00");
  fields[4].limits.u.currencyLimit.highRange = const_cast<char *>("1000.00");
  fields[4].limits.u.currencyLimit.precision = 2;
  fields[4].limits.u.currencyLimit.allowableCurrencies = {2, currencies};
  fields[4].limits.u.currencyLimit.functionalCurrencies = {1, currencies + 1};

  // Data type 33 carries table limits, the same code KeepWhatVersionCarries uses for tables.
  FieldHead(fields[5], 6, "Table", 1, 33, 3);
  QXTableLimits &table = fields[5].limits.u.tableLimit;
  table.numberOfColumns = 2;
  table.qualifier = FieldEquals(&tableRel, 1, 4);
  table.maximumRows = 50;
  Name(table.schema, "Other");
  Name(table.server, "srv");
  Name(table.sampleSchema, "Sample");
  Name(table.sampleServer, "srv2");
  QXFieldInfoList fieldList{6, fields};

  QXVuiInfoStruct views[2] = {};
  views[0].viewId = 1;
  Name(views[0].viewName, "Default");
  views[0].timestamp = 1600000001;
  Name(views[0].owner, "Demo");
  Name(views[0].locale, "de_DE");
  views[0].vuiType = 2;
  Name(views[0].lastChangedBy, "Ann");
  views[0].helpText = const_cast<char *>("view help");
  views[1].viewId = 2;
  Name(views[1].viewName, "Web");
  views[1].vuiType = 3;
  QXVuiInfoList viewList{2, views};
  int32_t next = 536870920, core = 3, upgrade = -1, version = 9;
  QXTimestamp when = 1600000002;

  QXXMLOutputDoc out = NewOut();
  ASSERT_EQ(0, SetSchemaToXML(&out, 0, "Join Form", &schema, &permissions, &subAdmins, &resultFields, &sort,
                              &indexes, &archive, &audit, "Default", &next, &core, &upgrade, &fieldList, &viewList,
                              "Demo", "Ann", &when, "form help", nullptr, nullptr, &version, &status))
      << StatusTexts(status);
  Keep(out);
  // The same form's fields and views as the objects of their own.
  ASSERT_EQ(0, SetVUIToXML(&out, 0, "Join Form", &viewList, &fieldList, &when, &version, &status));
  Keep(out);
  // Each field is also written as an object of its own, after the form and its view document. That
  // makes the eight objects the item count checks.
  for (const QXFieldInfoStruct &f : fields) {
    ASSERT_EQ(0, SetFieldToXML(&out, 0, f.fieldName, &f.fieldId, &f.fieldMapping, &f.dataType, &f.entryMode,
                               &f.createMode, &f.fieldOption, &f.defaultValue, &f.permissionList, &f.limits,
                               &f.displayInstanceList, f.owner, f.lastChangedBy, &f.timestamp, f.helpText,
                               f.changeHistory, &version, &status))
        << StatusTexts(status);
    Keep(out);
  }
  ParseBody();
  ASSERT_EQ(8u, items_.count);

  Owned<QXCompoundSchema> schemaBack;
  Owned<QXPermissionList> permissionsBack;
  Owned<QXInternalIdList> adminsBack;
  Owned<QXEntryListFieldList> resultsBack;
  Owned<QXSortList> sortBack;
  Owned<QXIndexList> indexesBack;
  Owned<QXArchiveInfoStruct> archiveBack;
  Owned<QXAuditInfoStruct> auditBack;
  Owned<QXFieldInfoList> fieldsBack;
  Owned<QXVuiInfoList> viewsBack;
  QXName defaultView;
  int32_t nextBack = 0, coreBack = 0, upgradeBack = 0, versionBack = 0;
  QXTimestamp whenBack = 0;
  char *help = nullptr;
  ASSERT_EQ(0, GetSchemaFromXML(&stream_, "Join Form", nullptr, schemaBack.get(), permissionsBack.get(),
                                adminsBack.get(), resultsBack.get(), sortBack.get(), indexesBack.get(),
                                archiveBack.get(), auditBack.get(), defaultView, &nextBack, &coreBack, &upgradeBack,
                                fieldsBack.get(), viewsBack.get(), nullptr, nullptr, &whenBack, &help, nullptr,
                                nullptr, &versionBack, &status))
      << StatusTexts(status);
  // Each record is compared through its whole image, owned texts and lists included.
  ExpectSame(schema, *schemaBack.get(), "form type");
  ExpectSame(permissions, *permissionsBack.get(), "permissions");
  ExpectSame(subAdmins, *adminsBack.get(), "sub-administrators");
  ExpectSame(resultFields, *resultsBack.get(), "result fields");
  ExpectSame(sort, *sortBack.get(), "sort");
  ExpectSame(indexes, *indexesBack.get(), "indexes");
  ExpectSame(archive, *archiveBack.get(), "archive");
  ExpectSame(audit, *auditBack.get(), "audit");
  ExpectSame(fieldList, *fieldsBack.get(), "fields");
  ExpectSame(viewList, *viewsBack.get(), "views");
  EXPECT_STREQ("Default", defaultView);
  EXPECT_EQ(next, nextBack);
  EXPECT_EQ(core, coreBack);
  EXPECT_EQ(upgrade, upgradeBack);
  EXPECT_EQ(when, whenBack);
  EXPECT_STREQ("form help", help);
  EXPECT_EQ(9, versionBack);
  QXHeapFree(help);

  // The view document: the views, and each field's id and display instances.
  Owned<QXVuiInfoList> vuiViews;
  Owned<QXFieldInfoList> vuiFields;
  // The view document gives each field's id and display instances, and only those are compared.
  ASSERT_EQ(0, GetVUIFromXML(&stream_, "Join Form", nullptr, vuiViews.get(), vuiFields.get(), &whenBack, &versionBack,
                             &status));
  ExpectSame(viewList, *vuiViews.get(), "view document views");
  ASSERT_EQ(6u, vuiFields->count);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(fields[i].fieldId, vuiFields->items[i].fieldId);
    ExpectSame(fields[i].displayInstanceList, vuiFields->items[i].displayInstanceList,
               "view document display instances");
  }

  // Each field object gives back its field.
  for (const QXFieldInfoStruct &f : fields) {
    Owned<QXFieldInfoStruct> back;
    QXFieldInfoStruct &b = *back.get();
    ASSERT_EQ(0, GetFieldFromXML(&stream_, f.fieldName, nullptr, &b.fieldId, &b.fieldMapping, &b.dataType,
                                 &b.entryMode, &b.createMode, &b.fieldOption, &b.defaultValue, &b.permissionList,
                                 &b.limits, &b.displayInstanceList, b.owner, b.lastChangedBy, &b.timestamp,
                                 &b.helpText, &b.changeHistory, &versionBack, &status))
        << f.fieldName << StatusTexts(status);
    Name(b.fieldName, f.fieldName);  // the name is the key, not an out-parameter
    ExpectSame(f, b, f.fieldName);
  }
}

// A field set to a character value.
void SetText(QXFieldAssignStruct &assign, QXInternalId field, const char *text) {
  // Assignment type 1 is a value, here of data type 4, a character value.
  assign.fieldId = field;
  assign.assignment.assignType = 1;
  assign.assignment.u.value.dataType = 4;
  assign.assignment.u.value.value.text = const_cast<char *>(text);
}

TEST_F(ReadBack, ActiveLinksFiltersAndEscalations) {
  QXRelOpStruct rel{};
  QXQualifierStruct query = FieldEquals(&rel, 7, 1);
  QXName formNames[2] = {"Form A", "Form \xC3\xA9"};
  QXNameList names{2, formNames};
  QXWorkflowConnectStruct connect{};
  // Connection type 1 holds a form list, here two names, one of them with é.
  connect.type = 1;
  connect.u.formList = &names;
  QXFieldAssignStruct assigns[2] = {};
  SetText(assigns[0], 8, "x <y> & z");
  SetText(assigns[1], 536870913, "\xE2\x82\xAC");
  QXMacroParmStruct parms[2] = {};
  Name(parms[0].name, "p1");
  parms[0].value = const_cast<char *>("v1");
  Name(parms[1].name, "p2");
  parms[1].value = const_cast<char *>("v 2");

  // Active-link actions of several kinds, then the closing one alone.
  QXActiveLinkActionStruct alIf[9] = {};
  alIf[0].action = 1;
  Name(alIf[0].u.macro.macroName, "Macro");
  alIf[0].u.macro.macroText = const_cast<char *>("text\nline");
  alIf[0].u.macro.macroParms = {2, parms};
  alIf[1].action = 2;
  alIf[1].u.setFields.fieldList = {2, assigns};
  Name(alIf[1].u.setFields.sampleServer, "srv");
  Name(alIf[1].u.setFields.sampleSchema, "Sample");
  alIf[2].action = 3;
  alIf[2].u.process = const_cast<char *>("PERFORM-ACTION-X");
  alIf[3].action = 4;
  alIf[3].u.message.messageType = 5;
  alIf[3].u.message.messageNum = 10000;
  alIf[3].u.message.messageText = const_cast<char *>("Done.");
  alIf[3].u.message.usePromptingPane = 1;
  alIf[4].action = 11;
  Name(alIf[4].u.commitChanges.schemaName, "Dialog");
  alIf[5].action = 12;
  alIf[5].u.closeWnd.closeAll = 1;
  alIf[6].action = 15;
  alIf[6].u.gotoGuide.label = const_cast<char *>("L1");
  alIf[7].action = 16;
  alIf[7].u.waitAction.continueButtonTitle = const_cast<char *>("Go on");
  alIf[8].action = 17;
  alIf[8].u.gotoAction = {2, 300};
  QXActiveLinkActionStruct alElse[1] = {};
  alElse[0].action = 14;
  alElse[0].u.exitGuide.closeAll = 1;
  QXActiveLinkActionList alIfList{9, alIf}, alElseList{1, alElse};
  unsigned char report[4] = {'R', 0, 0xFF, '\n'};
  QXSupportFileInfoStruct files[1] = {};
  files[0].fileType = 1;
  files[0].fileId = 3;
  files[0].fileData = report;
  files[0].fileSize = 4;
  QXSupportFileInfoList supportFiles{1, files};
  QXInternalId groupIds[2] = {0, 3};
  QXInternalIdList groups{2, groupIds};
  int32_t order = 12, version = 9;
  // Two bits of the execute mask, which must come back unchanged.
  uint32_t mask = 0x80 | 0x4, enabled = 1;
  QXInternalId control = 536870915, focus = 8;
  QXTimestamp when = 1600000000;

  // Filter actions of several kinds.
  QXNotifyAdvancedStruct advanced{};
  advanced.from = const_cast<char *>("me");
  advanced.cc = const_cast<char *>("boss");
  QXInternalId notifyIds[2] = {1, 7};
  QXFilterActionStruct fIf[7] = {};
  fIf[0].action = 1;
  QXNotifyAction &notify = fIf[0].u.notify;
  notify.user = const_cast<char *>("Demo");
  notify.notifyText = const_cast<char *>("Hello");
  notify.notifyPriority = 1;
  notify.notifyMechanism = 2;
  notify.subjectText = const_cast<char *>("Subject");
  notify.fieldIdListType = 2;
  notify.fieldIdList = {2, notifyIds};
  // The notify action points at its advanced fields: a sender and a copy address.
  notify.notifyAdvanced = &advanced;
  fIf[1].action = 2;
  fIf[1].u.message.messageType = 2;
  fIf[1].u.message.messageNum = 10001;
  fIf[1].u.message.messageText = const_cast<char *>("Stop");
  fIf[2].action = 3;
  fIf[2].u.logFile = const_cast<char *>("/tmp/log.txt");
  fIf[3].action = 4;
  fIf[3].u.setFields.fieldList = {1, assigns};
  fIf[4].action = 5;
  fIf[4].u.process = const_cast<char *>("run me");
  fIf[5].action = 8;
  fIf[5].u.gotoAction = {4, 2};
  fIf[6].action = 11;
  fIf[6].u.gotoGuide.label = const_cast<char *>("L2");
  QXFilterActionStruct fElse[1] = {};
  fElse[0].action = 10;
  fElse[0].u.exitGuide.closeAll = 1;
  QXFilterActionList fIfList{7, fIf}, fElseList{1, fElse};
  uint32_t filterMask = 0x2 | 0x4;

  QXEscalationTmStruct interval{};
  interval.escalationTmType = 1;
  interval.u.interval = 3600;
  QXEscalationTmStruct schedule{};
  schedule.escalationTmType = 2;
  schedule.u.date.monthday = 0x40004001;  // days 1, 15 and 31
  schedule.u.date.weekday = 0x22;
  schedule.u.date.hourmask = 0x800001;
  schedule.u.date.minute = 30;

  QXXMLOutputDoc out = NewOut();
  // The active link, the filter and the two escalations share the connection and the qualifier.
  // The filter and the escalations also share the if-actions.
  ASSERT_EQ(0, SetActiveLinkToXML(&out, 0, "AL", &order, &connect, &groups, &mask, &control, &focus, &enabled, &query,
                                  &alIfList, &alElseList, &supportFiles, "Demo", "Ann", &when, "help", nullptr,
                                  nullptr, &version, &status))
      << StatusTexts(status);
  Keep(out);
  ASSERT_EQ(0, SetFilterToXML(&out, 0, "FL", &order, &connect, &filterMask, &enabled, &query, &fIfList, &fElseList,
                              "Demo", nullptr, &when, nullptr, nullptr, nullptr, &version, &status))
      << StatusTexts(status);
  Keep(out);
  // ES1 runs on an interval and has no else actions. ES2 runs on a schedule and has no qualifier.
  ASSERT_EQ(0, SetEscalationToXML(&out, 0, "ES1", &interval, &connect, &enabled, &query, &fIfList, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, &version, &status));
  Keep(out);
  ASSERT_EQ(0, SetEscalationToXML(&out, 0, "ES2", &schedule, &connect, &enabled, nullptr, &fIfList, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, &version, &status));
  Keep(out);
  ParseBody();

  {
    int32_t orderBack = 0;
    Owned<QXWorkflowConnectStruct> connectBack;
    Owned<QXInternalIdList> groupsBack;
    uint32_t maskBack = 0, enabledBack = 0;
    QXInternalId controlBack = 0, focusBack = 0;
    Owned<QXQualifierStruct> queryBack;
    Owned<QXActiveLinkActionList> ifBack, elseBack;
    Owned<QXSupportFileInfoList> filesBack;
    ASSERT_EQ(0, GetActiveLinkFromXML(&stream_, "AL", nullptr, &orderBack, connectBack.get(), groupsBack.get(),
                                      &maskBack, &controlBack, &focusBack, &enabledBack, queryBack.get(), ifBack.get(),
                                      elseBack.get(), filesBack.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &status))
        << StatusTexts(status);
    EXPECT_EQ(order, orderBack);
    ExpectSame(connect, *connectBack.get(), "connection");
    ExpectSame(groups, *groupsBack.get(), "groups");
    EXPECT_EQ(mask, maskBack);
    EXPECT_EQ(control, controlBack);
    EXPECT_EQ(focus, focusBack);
    EXPECT_EQ(enabled, enabledBack);
    ExpectSame(query, *queryBack.get(), "run-if qualification");
    ExpectSame(alIfList, *ifBack.get(), "if actions");
    ExpectSame(alElseList, *elseBack.get(), "else actions");
    ExpectSame(supportFiles, *filesBack.get(), "support files");
  }
  {
    Owned<QXWorkflowConnectStruct> connectBack;
    uint32_t maskBack = 0;
    Owned<QXQualifierStruct> queryBack;
    Owned<QXFilterActionList> ifBack, elseBack;
    QXName owner;
    ASSERT_EQ(0, GetFilterFromXML(&stream_, "FL", nullptr, nullptr, connectBack.get(), &maskBack, nullptr,
                                  queryBack.get(), ifBack.get(), elseBack.get(), owner, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, &status))
        << StatusTexts(status);
    ExpectSame(connect, *connectBack.get(), "filter connection");
    EXPECT_EQ(filterMask, maskBack);
    ExpectSame(query, *queryBack.get(), "filter qualification");
    ExpectSame(fIfList, *ifBack.get(), "filter if actions");
    ExpectSame(fElseList, *elseBack.get(), "filter else actions");
    EXPECT_STREQ("Demo", owner);
  }
  const struct {
    const char *name;
    const QXEscalationTmStruct *time;
  } escalations[] = {{"ES1", &interval}, {"ES2", &schedule}};
  for (const auto &e : escalations) {
    QXEscalationTmStruct timeBack;
    // Every byte is zeroed, so the byte-wise comparison with the original sees only what the
    // lookup wrote.
    std::memset(&timeBack, 0, sizeof timeBack);
    Owned<QXFilterActionList> ifBack, elseBack;
    Owned<QXQualifierStruct> queryBack;
    ASSERT_EQ(0, GetEscalationFromXML(&stream_, e.name, nullptr, &timeBack, nullptr, nullptr, queryBack.get(),
                                      ifBack.get(), elseBack.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &status))
        << StatusTexts(status);
    EXPECT_EQ(0, std::memcmp(e.time, &timeBack, sizeof timeBack)) << e.name;
    ExpectSame(fIfList, *ifBack.get(), e.name);
    // Written without else actions, an escalation reads back with an empty else list.
    EXPECT_EQ(0u, elseBack.get()->count);
  }
}

// Documents written by hand, not by the writer, read to the values they say.
TEST_F(DefinitionReader, WorkflowDocumentsByHand) {
  ASSERT_EQ(0, Parse(Doc(
                   "<activeLink><activeLinkName>AL</activeLinkName><executeOn>submit modify</executeOn>"
                   "<workflowConnect><formNameList><formName>F1</formName></formNameList></workflowConnect>"
                   "</activeLink>"
                   "<escalation><escalationName>E</escalationName><escalationTime><time>"
                   "<daysOfMonth>1 15 31</daysOfMonth><daysOfWeek>monday</daysOfWeek><minute>7</minute>"
                   "</time></escalationTime></escalation>"
                   "<filter><filterName>F</filterName><ifActions><action><setFields><setFieldList><setField>"
                   "<fieldID>1</fieldID><fieldValue><function><functionType>decrpyt</functionType></function>"
                   "</fieldValue></setField>"
                   // The items of the three field lists read alike; a
                   // localized character value is a character value; an
                   // attachment's location wraps its place.
                   "<outputField><fieldID>2</fieldID><fieldValue><value><l10nCharacterValue>hi"
                   "</l10nCharacterValue></value></fieldValue></outputField>"
                   "<inputField><fieldID>3</fieldID><fieldValue><value><attachmentValue originalSize=\"3\">"
                   "<attachmentName>a.txt</attachmentName><location><fileName>/tmp/a.txt</fileName></location>"
                   "</attachmentValue></value></fieldValue></inputField>"
                   "</setFieldList></setFields></action></ifActions></filter>")))
      << StatusTexts(status_);
  uint32_t mask = 0;
  Owned<QXWorkflowConnectStruct> connect;
  ASSERT_EQ(0, GetActiveLinkFromXML(&stream_, "AL", "App", nullptr, connect.get(), nullptr, &mask, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, &status_));
  // The words submit and modify read as two bits that together give 12.
  EXPECT_EQ(12u, mask);
  EXPECT_EQ(1u, connect.get()->type);
  ASSERT_NE(nullptr, connect.get()->u.formList);
  ASSERT_EQ(1u, connect.get()->u.formList->count);
  EXPECT_STREQ("F1", connect.get()->u.formList->items[0]);

  QXEscalationTmStruct time{};
  ASSERT_EQ(0, GetEscalationFromXML(&stream_, "E", nullptr, &time, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status_));
  EXPECT_EQ(2u, time.escalationTmType);
  // Day n of the month is bit n - 1, so days 1, 15 and 31 set bits 0, 14 and 30.
  EXPECT_EQ(static_cast<int32_t>(1u | 1u << 14 | 1u << 30), time.u.date.monthday);
  // The word monday reads as bit 1.
  EXPECT_EQ(0x2, time.u.date.weekday);
  EXPECT_EQ(7u, time.u.date.minute);

  Owned<QXFilterActionList> actions;
  ASSERT_EQ(0, GetFilterFromXML(&stream_, "F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, actions.get(),
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status_));
  ASSERT_EQ(1u, actions.get()->count);
  const QXFieldAssignList &assigned = actions.get()->items[0].u.setFields.fieldList;
  // setField, outputField and inputField items all land in the one field list, in document order.
  ASSERT_EQ(3u, assigned.count);
  const QXAssignStruct &value = assigned.items[0].assignment;
  ASSERT_EQ(5u, value.assignType);
  EXPECT_EQ(48u, value.u.function->functionCode);
  EXPECT_EQ(2u, assigned.items[1].fieldId);
  // A localized character value comes back as a value of data type 4.
  ASSERT_EQ(1u, assigned.items[1].assignment.assignType);
  ASSERT_EQ(4u, assigned.items[1].assignment.u.value.dataType);
  EXPECT_STREQ("hi", assigned.items[1].assignment.u.value.value.text);
  EXPECT_EQ(3u, assigned.items[2].fieldId);
  // The attachment's location element wraps fileName, which gives location type 1.
  ASSERT_EQ(11u, assigned.items[2].assignment.u.value.dataType);
  const QXAttachStruct *attachment = assigned.items[2].assignment.u.value.value.attachment;
  ASSERT_NE(nullptr, attachment);
  EXPECT_STREQ("a.txt", attachment->name);
  EXPECT_EQ(3, attachment->originalSize);
  ASSERT_EQ(1u, attachment->location.locationType);
  EXPECT_STREQ("/tmp/a.txt", attachment->location.u.fileName);
}

TEST_F(DefinitionReader, FormAndFieldDocumentsByHand) {
  const std::string xsi = " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
  // An archive whose type names no form keeps no form name: the destination
  // is another member of the same place.
  ASSERT_EQ(0, Parse(Doc("<form><formName>F</formName><archive><enabled>true</enabled><type>4</type>"
                         "<formName>AAAAAAAAAAAAAAAAAAAAAAAA</formName></archive>"
                         "<compoundForm><viewForm><tableName>" + std::string(3000, 't') +
                         "</tableName><keyFieldName>k</keyFieldName></viewForm></compoundForm></form>"
                         "<field><definition" + xsi + " xsi:type=\"character\"><fieldName>C</fieldName>"
                         "<fieldID>9</fieldID><limits><maximumLength>255</maximumLength></limits>"
                         "</definition></field>")))
      << StatusTexts(status_);
  Owned<QXArchiveInfoStruct> archive;
  Owned<QXAuditInfoStruct> audit;
  Owned<QXCompoundSchema> schema;
  ASSERT_EQ(0, GetSchemaFromXML(&stream_, "F", nullptr, schema.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                archive.get(), audit.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status_))
      << StatusTexts(status_);
  // Archive type 4 lacks bit 0x1, so the form name in the document is not kept and the destination
  // stays empty.
  EXPECT_EQ(4u, archive.get()->archiveType);
  EXPECT_EQ(nullptr, archive.get()->archiveDest.dirPath);
  // A form without audit settings gives a zeroed record.
  EXPECT_EQ(0u, audit.get()->enable);
  EXPECT_EQ(0u, audit.get()->query.operation);
  // A view form's table name holds up to 2047 bytes.
  EXPECT_EQ(3u, schema.get()->schemaType);
  EXPECT_EQ(std::string(QX_MAX_TABLE_NAME_SIZE - 1, 't'), schema.get()->u.view.tableName);

  QXInternalId id = 0;
  QXDataType type = 0;
  Owned<QXFieldLimitStruct> limits;
  ASSERT_EQ(0, GetFieldFromXML(&stream_, "C", nullptr, &id, nullptr, &type, nullptr, nullptr, nullptr, nullptr,
                               nullptr, limits.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &status_));
  EXPECT_EQ(9u, id);
  EXPECT_EQ(4u, type);
  EXPECT_EQ(4u, limits.get()->dataType);
  EXPECT_EQ(255u, limits.get()->u.charLimit.maximumLength);
  EXPECT_EQ(0u, limits.get()->u.charLimit.menuStyle);
  EXPECT_EQ(nullptr, limits.get()->u.charLimit.pattern);
  // Looked up by its exact name only.
  EXPECT_EQ(2, GetFieldFromXML(&stream_, "c", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &status_));
  // The last message is the one read, since the list may already hold messages from earlier calls.
  EXPECT_EQ(8945, status_.statusList[status_.numItems - 1].messageNum);
}

// Form data keeps its two blocks as XML text, rebuilt well-formed; lock
// blocks keep their enciphered bytes whole.
TEST_F(DefinitionReader, FormDataAndLockBlocks) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  ASSERT_EQ(0, Parse(declaration + Doc(
                   "<formData qxDocVersion=\"9\"><formName>F</formName>"
                   "<dataMapping><map a=\"x&quot;y\">1</map></dataMapping>"
                   "<dataBlock><entry><v>a &lt; b &amp; &#xF8E0;</v><formName>inner</formName></entry></dataBlock>"
                   "</formData>"
                   "<lockBlock qxDocVersion=\"8\"><lockBlockName>L</lockBlockName>"
                   "<encryptedDefinition>AAEAAg==</encryptedDefinition>"
                   "<objectList><object type=\"5\" subType=\"2\" name=\"A\"/><object type=\"6\"/>"
                   "<object type=\"1\" name=\"B\"/></objectList></lockBlock>"
                   "<lockBlock><lockBlockName>M</lockBlockName>"
                   "<encryptedDefinition encryptedEncoding=\"no-such-set\">QQ==</encryptedDefinition></lockBlock>")))
      << StatusTexts(status_);
  ASSERT_EQ(3u, items_.count);
  // Form data is kind 0x4000001e and lock blocks are kind 0x4000001f. The second lock block makes
  // the third item.
  EXPECT_EQ(0x4000001eu, items_.items[0].itemType);
  EXPECT_STREQ("F", items_.items[0].itemName);
  EXPECT_EQ(0x4000001fu, items_.items[1].itemType);
  EXPECT_STREQ("L", items_.items[1].itemName);

  char *mapping = nullptr, *data = nullptr;
  int32_t version = 0;
  ASSERT_EQ(0, GetSchemaDataFromXML(&stream_, "F", "App", &mapping, &data, &version, &status_));
  // The mapping and data blocks come back as XML text with the document's declaration in front.
  // Escaped characters, the attribute's entity and the character reference all stay escaped.
  EXPECT_EQ(declaration + "<map a=\"x&quot;y\">1</map>", mapping);
  EXPECT_EQ(declaration + "<entry><v>a &lt; b &amp; &#xF8E0;</v><formName>inner</formName></entry>", data);
  EXPECT_EQ(9, version);
  QXHeapFree(mapping);
  QXHeapFree(data);

  Owned<QXObjectInfoList> objects;
  const unsigned char *bytes = nullptr;
  // Preset to 7, so the lookup's overwrite shows.
  int32_t encoding = 7;
  ASSERT_EQ(0, GetLockBlockFromXML(&stream_, "L", objects.get(), &bytes, &version, &encoding, &status_));
  ASSERT_NE(nullptr, bytes);
  // The encrypted definition decodes to the bytes 00 01 00 02. A zero byte follows them, and the
  // comparison includes it.
  EXPECT_EQ(0, std::memcmp("\x00\x01\x00\x02\x00", bytes, 5));
  EXPECT_EQ(8, version);
  // No encoding attribute gives -1. For lock block M, the unknown encoding name gives 0, as
  // checked further down.
  EXPECT_EQ(-1, encoding);
  ASSERT_EQ(3u, objects.get()->count);
  const QXObjectInfoStruct *o = objects.get()->items;
  EXPECT_EQ(5u, o[0].type);
  EXPECT_EQ(2u, o[0].number);
  EXPECT_STREQ("A", o[0].name);
  // Each listed object's second name is the application around the lock block.
  EXPECT_STREQ("App", o[0].secondName);
  // The object with no name comes back all zero, even though its element has a type attribute.
  EXPECT_EQ(0u, o[1].type);  // no name: all zero
  EXPECT_STREQ("", o[1].secondName);
  EXPECT_EQ(1u, o[2].type);
  EXPECT_EQ(0u, o[2].number);
  // The same bytes on every call, owned by the stream.
  const unsigned char *again = nullptr;
  ASSERT_EQ(0, GetLockBlockFromXML(&stream_, "L", nullptr, &again, nullptr, nullptr, &status_));
  // The stream keeps the decoded bytes and hands out the same pointer on every call, so they are
  // not freed here.
  EXPECT_EQ(bytes, again);
  ASSERT_EQ(0, GetLockBlockFromXML(&stream_, "M", nullptr, nullptr, nullptr, &encoding, &status_));
  EXPECT_EQ(0, encoding);

  // A missing lock block gives 2 with message 8836.
  EXPECT_EQ(2, GetLockBlockFromXML(&stream_, "N", nullptr, nullptr, nullptr, nullptr, &status_));
  EXPECT_EQ(8836, status_.statusList[status_.numItems - 1].messageNum);
}

TEST(OptionsDocument, ReadsItsFourValues) {
  ASSERT_EQ(0, InitXMLParser(nullptr));
  QXStatusList status{0, nullptr};
  QXXMLOptionsDoc options;
  // Every byte set to 0xFF shows which members the read leaves alone.
  std::memset(&options, 0xFF, sizeof options);
  ASSERT_EQ(0, GetOptionsDocFromXML("<qxOptions><getOptions><maxReturnEntries>100</maxReturnEntries>"
                                    "<startAtEntry>5</startAtEntry></getOptions><setOptions><type>setFirst</type>"
                                    "</setOptions><documentType>partial</documentType></qxOptions>",
                                    &options, &status))
      << StatusTexts(status);
  // The record's first seven 32-bit values must be 100 and 5, then 2 and 2 for the two words, then
  // three zeros. The zeros show that members without an element are cleared, not left at 0xFF.
  const int32_t expected[7] = {100, 5, 2, 2, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(expected, &options, sizeof expected));
  // A word with blanks around it is no word; an element outside the seven
  // ends the read.
  ASSERT_EQ(0, GetOptionsDocFromXML("<qxOptions><setOptions><type> setAll </type></setOptions></qxOptions>", &options,
                                    &status));
  // A word with blanks around it is no word: the type reads as 0, yet the read still returns 0.
  EXPECT_EQ(0u, options.setType);
  // An unknown element gives 2 and a single message, 8941.
  EXPECT_EQ(2, GetOptionsDocFromXML("<qxOptions><limit>1</limit></qxOptions>", &options, &status));
  ASSERT_EQ(1u, status.numItems);
  EXPECT_EQ(8941, status.statusList[0].messageNum);
  // An unclosed document gives 2. An empty one with no status list gives 4.
  EXPECT_EQ(2, GetOptionsDocFromXML("<qxOptions>", &options, &status));
  EXPECT_EQ(4, GetOptionsDocFromXML("<qxOptions/>", &options, nullptr));
  FreeQXStatusList(&status, 0);
}

TEST(MappingDocument, ReadsFormsKeysAndFieldIdsAsATree) {
  ASSERT_EQ(0, InitXMLParser(nullptr));
  QXStatusList status{0, nullptr};
  QXXMLFormMapping result;
  std::string ids;
  // Eleven field mappings, each with a dataType attribute of x that the read accepts.
  for (int i = 1; i <= 11; ++i) ids += "<fieldMapping qxFieldId=\"" + std::to_string(i) + "\" dataType=\"x\"/>";
  const std::string doc =
      "<qxDocMapping><xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"/><formMapping>"
      "<form formName=\"F\" mapType=\"value\" primaryKeyId=\"1\" foreignKeyId=\"7\"/>" + ids +
      "<formMapping><form formName=\"G\" mapType=\"functional\"/><fieldMapping qxFieldId=\"8\"/>"
      "</formMapping><formMapping><form formName=\"H\"/></formMapping></formMapping></qxDocMapping>";
  // The xsd:schema element is passed over. The inner formMapping elements become the children of
  // the outer one, in document order.
  ASSERT_EQ(0, qx::xml::ReadMappingDocument(doc.c_str(), &result, &status))
      << StatusTexts(status);
  EXPECT_STREQ("F", result.formName);
  // The mapType word value reads as 1 and functional as 4.
  EXPECT_EQ(1u, result.mapType);
  EXPECT_EQ(1u, result.primaryKeyId);
  EXPECT_EQ(7u, result.foreignKeyId);
  ASSERT_EQ(11u, result.fieldIdCount);
  for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(i + 1, result.fieldIds[i]);
  ASSERT_EQ(2u, result.childCount);
  EXPECT_STREQ("G", result.children[0].formName);
  EXPECT_EQ(4u, result.children[0].mapType);
  ASSERT_EQ(1u, result.children[0].fieldIdCount);
  EXPECT_EQ(8u, result.children[0].fieldIds[0]);
  EXPECT_STREQ("H", result.children[1].formName);
  // After the release, the same record is reused for each bad document.
  qx::xml::FreeFormMapping(&result);

  // Errors leave an empty record: a foreign attribute, a word of another
  // kind, and mappings nested deeper than the level stack.
  std::string deep;
  // 200 nested formMapping elements, more than the level stack holds.
  for (int i = 0; i < 200; ++i) deep += "<formMapping>";
  for (int i = 0; i < 200; ++i) deep += "</formMapping>";
  const struct {
    std::string doc;
    int code;
  } bad[] = {
      {"<qxDocMapping><formMapping><form formName=\"F\" owner=\"x\"/></formMapping></qxDocMapping>", 8942},
      {"<qxDocMapping><formMapping><form mapType=\"list\"/></formMapping></qxDocMapping>", 8943},
      {"<qxDocMapping><formMapping><fieldMapping qxFieldId=\"1\"/><fieldMapping id=\"2\"/></formMapping>"
       "</qxDocMapping>",
       8942},
      {"<qxDocMapping>" + deep + "</qxDocMapping>", 8941},
  };
  for (const auto &b : bad) {
    EXPECT_EQ(2, qx::xml::ReadMappingDocument(b.doc.c_str(), &result, &status)) << b.doc;
    ASSERT_GE(status.numItems, 1u);
    EXPECT_EQ(b.code, status.statusList[0].messageNum) << b.doc;
    // After each failure the record holds no field ids and no children.
    EXPECT_EQ(0u, result.fieldIdCount);
    EXPECT_EQ(nullptr, result.children);
  }
  FreeQXStatusList(&status, 0);
}

// A view document keeps the views its form's filter item selects, and the
// fields shown in them.
TEST_F(DefinitionReader, ViewDocumentPrunedToTheSelectedViews) {
  // Builds a view element with its name and id.
  auto view = [](const char *name, int id) {
    return "<view><viewName>" + std::string(name) + "</viewName><viewID>" + std::to_string(id) + "</viewID></view>";
  };
  // Builds a field element with one display instance for each view id given.
  auto field = [](int id, std::vector<int> views) {
    std::string f = "<field><fieldID>" + std::to_string(id) + "</fieldID><displayInstanceList>";
    for (int v : views) f += "<displayInstance><viewID>" + std::to_string(v) + "</viewID></displayInstance>";
    return f + "</displayInstanceList></field>";
  };
  // Views A, B and C have ids 1, 2 and 3. Field 10 is shown in B, 11 in B and C, 12 nowhere, and
  // 13 in A and C. Selecting A and C keeps views 1 and 3 and drops field 10 (B only) and field 12
  // (no view). It keeps field 11 with only its instance in view 3, and field 13 with both of its
  // instances.
  const std::string doc = Doc("<vui><formName>Form</formName><views>" + view("A", 1) + view("B", 2) + view("C", 3) +
                              "</views><fields>" + field(10, {2}) + field(11, {2, 3}) + field(12, {}) +
                              field(13, {1, 3}) + "</fields></vui>");
  QXName names[2] = {"A", "C"};
  QXStructItemStruct item{};
  // 0x4000000e is the view-document kind. The item's selectedElements lists the names of the views
  // to keep.
  item.itemType = 0x4000000e;
  std::strcpy(item.itemName, "Form");
  item.selectedElements = {2, names};
  QXStructItemList filter{1, &item};
  ASSERT_EQ(0, Parse(doc, &filter)) << StatusTexts(status_);
  // The document's item names the views the document holds.
  ASSERT_EQ(1u, items_.count);
  ASSERT_EQ(2u, items_.items[0].selectedElements.count);
  EXPECT_STREQ("A", items_.items[0].selectedElements.items[0]);
  EXPECT_STREQ("C", items_.items[0].selectedElements.items[1]);
  Owned<QXVuiInfoList> views;
  Owned<QXFieldInfoList> fields;
  ASSERT_EQ(0, GetVUIFromXML(&stream_, "Form", nullptr, views.get(), fields.get(), nullptr, nullptr, &status_));
  ASSERT_EQ(2u, views.get()->count);
  EXPECT_STREQ("A", views.get()->items[0].viewName);
  EXPECT_STREQ("C", views.get()->items[1].viewName);
  ASSERT_EQ(2u, fields.get()->count);
  EXPECT_EQ(11u, fields.get()->items[0].fieldId);
  ASSERT_EQ(1u, fields.get()->items[0].displayInstanceList.count);
  EXPECT_EQ(3u, fields.get()->items[0].displayInstanceList.items[0].vuiId);
  EXPECT_EQ(13u, fields.get()->items[1].fieldId);
  EXPECT_EQ(2u, fields.get()->items[1].displayInstanceList.count);

  // An item without selected names keeps everything.
  item.selectedElements = {0, nullptr};
  ASSERT_EQ(0, Parse(doc, &filter)) << StatusTexts(status_);
  // The owners are reset before reuse, so the second lookup fills empty records.
  views.reset();
  fields.reset();
  ASSERT_EQ(0, GetVUIFromXML(&stream_, "Form", nullptr, views.get(), fields.get(), nullptr, nullptr, &status_));
  EXPECT_EQ(3u, views.get()->count);
  EXPECT_EQ(4u, fields.get()->count);
  ASSERT_EQ(1u, items_.count);
  // With no selection, the item names all three views the document holds.
  EXPECT_EQ(3u, items_.items[0].selectedElements.count);
  // A document without views names none.
  ASSERT_EQ(0, Parse(Doc("<vui><formName>Empty</formName></vui>"))) << StatusTexts(status_);
  ASSERT_EQ(1u, items_.count);
  // A document without views gives an empty selection with null items.
  EXPECT_EQ(0u, items_.items[0].selectedElements.count);
  EXPECT_EQ(nullptr, items_.items[0].selectedElements.items);
}

}  // namespace

// ---- generated definitions: writer, parse and lookup agree ----------------

namespace {

namespace rows = qx::xml::rows;
namespace rec = qx::rec;

// How a bundle member comes back from its lookup call.
enum class How : uint8_t {
  Text,    // const char * in, char ** out (a heap copy, null when none)
  Fixed,   // const char * in, a fixed QXName out
  Number,  // pointer to a 32-bit value
  Record,  // pointer to a record of a registered type
  Plain,   // pointer to a record that owns nothing, of `bytes` bytes
};
// One member of a bundle: a label for messages, its byte offset in the Args record, how the lookup
// gives it back, the type description for Record members, and the byte count for Plain members.
struct Member {
  const char *what;
  size_t offset;
  How how;
  const fixture::TypeDesc *type;
  size_t bytes = 0;
};

// One kind of object: the rows of its bundle, the members its lookup gives
// back, and the calls that write and look it up.
struct KindCase {
  const char *label;
  uint32_t kind;
  const rows::RowSet *rows;
  size_t bundleSize;
  std::vector<Member> members;  // the first is the object's name
  // set writes the bundle as one object. get looks an object up by name and stores its results
  // through the pointers held in an out bundle of the same layout.
  int (*set)(QXXMLOutputDoc *doc, const void *bundle, QXStatusList *status);
  int (*get)(const QXXMLParsedStream *stream, const char *name, void *out, QXStatusList *status);
};

// Reads the pointer stored at the offset in the bundle, copying its bytes so no aligned load is
// needed. The lookup then writes through that pointer into the slot that OutBundle allocated.
template <class T>
T *At(void *bundle, size_t offset) {
  T *p;
  std::memcpy(&p, static_cast<char *>(bundle) + offset, sizeof p);
  return p;
}
// Unlike At, gives the address of the member itself. A lookup that returns a heap copy stores that
// pointer straight into the bundle.
char **TextAt(void *bundle, size_t offset) { return reinterpret_cast<char **>(static_cast<char *>(bundle) + offset); }

// The seven common members, in the order the writer calls take them after the kind's own
// arguments.
#define QX_TAIL(a) \
  a.common.owner, a.common.lastChangedBy, a.common.modified, a.common.helpText, a.common.diary, a.common.properties, \
      a.common.version
// The same seven members for the lookups: owner and lastChangedBy as fixed-name buffers, helpText
// and diary by the member's address, and the rest through their slots.
#define QX_OUT_TAIL(Args, o)                                                                                     \
  At<char>(o, offsetof(Args, common.owner)), At<char>(o, offsetof(Args, common.lastChangedBy)),                 \
      At<QXTimestamp>(o, offsetof(Args, common.modified)), TextAt(o, offsetof(Args, common.helpText)),          \
      TextAt(o, offsetof(Args, common.diary)), At<QXPropList>(o, offsetof(Args, common.properties)),            \
      At<int32_t>(o, offsetof(Args, common.version))
// The member expression as written, such as common.owner, becomes the member's label.
#define QX_M(Args, member, how, type) Member{#member, offsetof(Args, member), How::how, type}

template <class Args>
std::vector<Member> WithTail(std::vector<Member> members) {
  // The tail follows the kind's own members, so members.back() is the version, which the generated
  // test and DowngradedNineText both write through.
  const std::vector<Member> tail = {
      QX_M(Args, common.owner, Fixed, nullptr),         QX_M(Args, common.lastChangedBy, Fixed, nullptr),
      QX_M(Args, common.modified, Number, nullptr),     QX_M(Args, common.helpText, Text, nullptr),
      QX_M(Args, common.diary, Text, nullptr),          QX_M(Args, common.properties, Record, &rec::dPropList),
      QX_M(Args, common.version, Number, nullptr)};
  members.insert(members.end(), tail.begin(), tail.end());
  return members;
}

const std::vector<KindCase> &Kinds() {
  using namespace rows;
  // Ten kinds. Every get passes a null application, so each object is found by its name alone. The
  // view-document and field kinds have no common tail and end with their version member.
  static const std::vector<KindCase> kinds = {
      {"menu", 0x40000008u, &kMenuObject, sizeof(MenuArgs),
       WithTail<MenuArgs>({QX_M(MenuArgs, name, Text, nullptr), QX_M(MenuArgs, refresh, Number, nullptr),
                           QX_M(MenuArgs, menu, Record, &rec::dCharMenuStruct)}),
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const MenuArgs *>(b);
         // The bundle's members are already pointers, so they pass to the writer as they are.
         return SetMenuToXML(doc, 0, a.name, a.refresh, a.menu, QX_TAIL(a), st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         // The out-parameters are the slots of the out bundle; the name is the key.
         return GetMenuFromXML(s, name, nullptr, At<uint32_t>(o, offsetof(MenuArgs, refresh)),
                               At<QXCharMenuStruct>(o, offsetof(MenuArgs, menu)), QX_OUT_TAIL(MenuArgs, o), st);
       }},
      {"container", 0x4000000cu, &kContainerObject, sizeof(ContainerArgs),
       WithTail<ContainerArgs>({QX_M(ContainerArgs, name, Text, nullptr),
                                QX_M(ContainerArgs, permissions, Record, &rec::dPermissionList),
                                QX_M(ContainerArgs, subAdmins, Record, &rec::dInternalIdList),
                                QX_M(ContainerArgs, owners, Record, &rec::dContainerOwnerObjList),
                                QX_M(ContainerArgs, label, Text, nullptr), QX_M(ContainerArgs, description, Text, nullptr),
                                QX_M(ContainerArgs, type, Number, nullptr),
                                QX_M(ContainerArgs, references, Record, &rec::dReferenceList)}),
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const ContainerArgs *>(b);
         return SetContainerToXML(doc, 0, a.name, a.permissions, a.subAdmins, a.owners, a.label, a.description, a.type,
                                  a.references, QX_TAIL(a), st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         using A = ContainerArgs;
         return GetContainerFromXML(s, name, nullptr, At<QXPermissionList>(o, offsetof(A, permissions)),
                                    At<QXInternalIdList>(o, offsetof(A, subAdmins)),
                                    At<QXContainerOwnerObjList>(o, offsetof(A, owners)), TextAt(o, offsetof(A, label)),
                                    TextAt(o, offsetof(A, description)), At<uint32_t>(o, offsetof(A, type)),
                                    At<QXReferenceList>(o, offsetof(A, references)), QX_OUT_TAIL(A, o), st);
       }},
      {"distributed mapping", 0x4000000au, &kDsoMappingObject, sizeof(DsoMappingArgs),
       WithTail<DsoMappingArgs>(
           {QX_M(DsoMappingArgs, name, Text, nullptr), QX_M(DsoMappingArgs, fromForm, Fixed, nullptr),
            QX_M(DsoMappingArgs, fromServer, Fixed, nullptr), QX_M(DsoMappingArgs, toForm, Fixed, nullptr),
            QX_M(DsoMappingArgs, toServer, Fixed, nullptr), QX_M(DsoMappingArgs, enabled, Number, nullptr),
            QX_M(DsoMappingArgs, updateCode, Number, nullptr), QX_M(DsoMappingArgs, transferMode, Number, nullptr),
            QX_M(DsoMappingArgs, mapType, Number, nullptr), QX_M(DsoMappingArgs, returnMapType, Number, nullptr),
            QX_M(DsoMappingArgs, defaultMap, Number, nullptr), QX_M(DsoMappingArgs, duplicateAction, Number, nullptr),
            QX_M(DsoMappingArgs, patternMatch, Number, nullptr), QX_M(DsoMappingArgs, requiredFields, Number, nullptr),
            QX_M(DsoMappingArgs, retryTime, Number, nullptr), QX_M(DsoMappingArgs, mapping, Text, nullptr),
            QX_M(DsoMappingArgs, returnMapping, Text, nullptr),
            QX_M(DsoMappingArgs, matchQualification, Text, nullptr)}),
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const DsoMappingArgs *>(b);
         return SetDSOMappingToXML(doc, 0, a.name, a.fromForm, a.fromServer, a.toForm, a.toServer, a.enabled,
                                   a.updateCode, a.transferMode, a.mapType, a.returnMapType, a.defaultMap,
                                   a.duplicateAction, a.patternMatch, a.requiredFields, a.retryTime, a.mapping,
                                   a.returnMapping, a.matchQualification, QX_TAIL(a), st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         using A = DsoMappingArgs;
         return GetDSOMappingFromXML(
             s, name, nullptr, At<char>(o, offsetof(A, fromForm)), At<char>(o, offsetof(A, fromServer)),
             At<char>(o, offsetof(A, toForm)), At<char>(o, offsetof(A, toServer)), At<uint32_t>(o, offsetof(A, enabled)),
             At<uint32_t>(o, offsetof(A, updateCode)), At<uint32_t>(o, offsetof(A, transferMode)),
             At<uint32_t>(o, offsetof(A, mapType)), At<uint32_t>(o, offsetof(A, returnMapType)),
             At<uint32_t>(o, offsetof(A, defaultMap)), At<uint32_t>(o, offsetof(A, duplicateAction)),
             At<uint32_t>(o, offsetof(A, patternMatch)), At<uint32_t>(o, offsetof(A, requiredFields)),
             At<int32_t>(o, offsetof(A, retryTime)), TextAt(o, offsetof(A, mapping)),
             TextAt(o, offsetof(A, returnMapping)), TextAt(o, offsetof(A, matchQualification)), QX_OUT_TAIL(A, o), st);
       }},
      {"distributed pool", 0x4000000du, &kDsoPoolObject, sizeof(DsoPoolArgs),
       WithTail<DsoPoolArgs>({QX_M(DsoPoolArgs, name, Text, nullptr), QX_M(DsoPoolArgs, enabled, Number, nullptr),
                              QX_M(DsoPoolArgs, defaultPool, Number, nullptr),
                              QX_M(DsoPoolArgs, threadCount, Number, nullptr),
                              QX_M(DsoPoolArgs, connection, Text, nullptr)}),
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const DsoPoolArgs *>(b);
         return SetDSOPoolToXML(doc, 0, a.name, a.enabled, a.defaultPool, a.threadCount, a.connection, QX_TAIL(a), st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         using A = DsoPoolArgs;
         return GetDSOPoolFromXML(s, name, nullptr, At<uint32_t>(o, offsetof(A, enabled)),
                                  At<uint32_t>(o, offsetof(A, defaultPool)), At<int32_t>(o, offsetof(A, threadCount)),
                                  TextAt(o, offsetof(A, connection)), QX_OUT_TAIL(A, o), st);
       }},
      {"form", 0x40000001u, &kFormObject, sizeof(FormArgs),
       WithTail<FormArgs>(
           {QX_M(FormArgs, name, Text, nullptr), QX_M(FormArgs, schema, Record, &rec::dCompoundSchema),
            QX_M(FormArgs, permissions, Record, &rec::dPermissionList),
            QX_M(FormArgs, subAdmins, Record, &rec::dInternalIdList),
            QX_M(FormArgs, resultFields, Record, &rec::dEntryListFieldList),
            QX_M(FormArgs, sort, Record, &rec::dSortList), QX_M(FormArgs, indexes, Record, &rec::dIndexList),
            QX_M(FormArgs, archive, Record, &rec::dArchiveInfoStruct),
            QX_M(FormArgs, audit, Record, &rec::dAuditInfoStruct), QX_M(FormArgs, defaultView, Fixed, nullptr),
            QX_M(FormArgs, nextFieldId, Number, nullptr), QX_M(FormArgs, coreVersion, Number, nullptr),
            QX_M(FormArgs, upgradeVersion, Number, nullptr), QX_M(FormArgs, fields, Record, &rec::dFieldInfoList),
            QX_M(FormArgs, views, Record, &rec::dVuiInfoList)}),
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const FormArgs *>(b);
         return SetSchemaToXML(doc, 0, a.name, a.schema, a.permissions, a.subAdmins, a.resultFields, a.sort, a.indexes,
                               a.archive, a.audit, a.defaultView, a.nextFieldId, a.coreVersion, a.upgradeVersion,
                               a.fields, a.views, QX_TAIL(a), st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         using A = FormArgs;
         return GetSchemaFromXML(
             s, name, nullptr, At<QXCompoundSchema>(o, offsetof(A, schema)),
             At<QXPermissionList>(o, offsetof(A, permissions)), At<QXInternalIdList>(o, offsetof(A, subAdmins)),
             At<QXEntryListFieldList>(o, offsetof(A, resultFields)), At<QXSortList>(o, offsetof(A, sort)),
             At<QXIndexList>(o, offsetof(A, indexes)), At<QXArchiveInfoStruct>(o, offsetof(A, archive)),
             At<QXAuditInfoStruct>(o, offsetof(A, audit)), At<char>(o, offsetof(A, defaultView)),
             At<int32_t>(o, offsetof(A, nextFieldId)), At<int32_t>(o, offsetof(A, coreVersion)),
             At<int32_t>(o, offsetof(A, upgradeVersion)), At<QXFieldInfoList>(o, offsetof(A, fields)),
             At<QXVuiInfoList>(o, offsetof(A, views)), QX_OUT_TAIL(A, o), st);
       }},
      {"filter", 0x40000005u, &kFilterObject, sizeof(FilterArgs),
       WithTail<FilterArgs>({QX_M(FilterArgs, name, Text, nullptr), QX_M(FilterArgs, order, Number, nullptr),
                             QX_M(FilterArgs, connect, Record, &rec::dWorkflowConnectStruct),
                             QX_M(FilterArgs, executeMask, Number, nullptr), QX_M(FilterArgs, enabled, Number, nullptr),
                             QX_M(FilterArgs, query, Record, &rec::dQualifierStruct),
                             QX_M(FilterArgs, ifActions, Record, &rec::dFilterActionList),
                             QX_M(FilterArgs, elseActions, Record, &rec::dFilterActionList)}),
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const FilterArgs *>(b);
         return SetFilterToXML(doc, 0, a.name, a.order, a.connect, a.executeMask, a.enabled, a.query, a.ifActions,
                               a.elseActions, QX_TAIL(a), st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         using A = FilterArgs;
         return GetFilterFromXML(s, name, nullptr, At<int32_t>(o, offsetof(A, order)),
                                 At<QXWorkflowConnectStruct>(o, offsetof(A, connect)),
                                 At<uint32_t>(o, offsetof(A, executeMask)), At<uint32_t>(o, offsetof(A, enabled)),
                                 At<QXQualifierStruct>(o, offsetof(A, query)),
                                 At<QXFilterActionList>(o, offsetof(A, ifActions)),
                                 At<QXFilterActionList>(o, offsetof(A, elseActions)), QX_OUT_TAIL(A, o), st);
       }},
      {"active link", 0x40000006u, &kActiveLinkObject, sizeof(ActiveLinkArgs),
       WithTail<ActiveLinkArgs>(
           {QX_M(ActiveLinkArgs, name, Text, nullptr), QX_M(ActiveLinkArgs, order, Number, nullptr),
            QX_M(ActiveLinkArgs, connect, Record, &rec::dWorkflowConnectStruct),
            QX_M(ActiveLinkArgs, groups, Record, &rec::dInternalIdList),
            QX_M(ActiveLinkArgs, executeMask, Number, nullptr), QX_M(ActiveLinkArgs, controlField, Number, nullptr),
            QX_M(ActiveLinkArgs, focusField, Number, nullptr), QX_M(ActiveLinkArgs, enabled, Number, nullptr),
            QX_M(ActiveLinkArgs, query, Record, &rec::dQualifierStruct),
            QX_M(ActiveLinkArgs, ifActions, Record, &rec::dActiveLinkActionList),
            QX_M(ActiveLinkArgs, elseActions, Record, &rec::dActiveLinkActionList),
            QX_M(ActiveLinkArgs, supportFiles, Record, &rec::dSupportFileInfoList)}),
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const ActiveLinkArgs *>(b);
         return SetActiveLinkToXML(doc, 0, a.name, a.order, a.connect, a.groups, a.executeMask, a.controlField,
                                   a.focusField, a.enabled, a.query, a.ifActions, a.elseActions, a.supportFiles,
                                   QX_TAIL(a), st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         using A = ActiveLinkArgs;
         return GetActiveLinkFromXML(
             s, name, nullptr, At<int32_t>(o, offsetof(A, order)), At<QXWorkflowConnectStruct>(o, offsetof(A, connect)),
             At<QXInternalIdList>(o, offsetof(A, groups)), At<uint32_t>(o, offsetof(A, executeMask)),
             At<QXInternalId>(o, offsetof(A, controlField)), At<QXInternalId>(o, offsetof(A, focusField)),
             At<uint32_t>(o, offsetof(A, enabled)), At<QXQualifierStruct>(o, offsetof(A, query)),
             At<QXActiveLinkActionList>(o, offsetof(A, ifActions)),
             At<QXActiveLinkActionList>(o, offsetof(A, elseActions)),
             At<QXSupportFileInfoList>(o, offsetof(A, supportFiles)), QX_OUT_TAIL(A, o), st);
       }},
      {"escalation", 0x40000009u, &kEscalationObject, sizeof(EscalationArgs),
       WithTail<EscalationArgs>({QX_M(EscalationArgs, name, Text, nullptr),
                                 Member{"time", offsetof(EscalationArgs, time), How::Plain, nullptr, sizeof(QXEscalationTmStruct)},
                                 QX_M(EscalationArgs, connect, Record, &rec::dWorkflowConnectStruct),
                                 QX_M(EscalationArgs, enabled, Number, nullptr),
                                 QX_M(EscalationArgs, query, Record, &rec::dQualifierStruct),
                                 QX_M(EscalationArgs, ifActions, Record, &rec::dFilterActionList),
                                 QX_M(EscalationArgs, elseActions, Record, &rec::dFilterActionList)}),
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const EscalationArgs *>(b);
         return SetEscalationToXML(doc, 0, a.name, a.time, a.connect, a.enabled, a.query, a.ifActions, a.elseActions,
                                   QX_TAIL(a), st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         using A = EscalationArgs;
         return GetEscalationFromXML(s, name, nullptr, At<QXEscalationTmStruct>(o, offsetof(A, time)),
                                     At<QXWorkflowConnectStruct>(o, offsetof(A, connect)),
                                     At<uint32_t>(o, offsetof(A, enabled)), At<QXQualifierStruct>(o, offsetof(A, query)),
                                     At<QXFilterActionList>(o, offsetof(A, ifActions)),
                                     At<QXFilterActionList>(o, offsetof(A, elseActions)), QX_OUT_TAIL(A, o), st);
       }},
      {"view document", 0x4000000eu, &kVuiObject, sizeof(VuiArgs),
       {QX_M(VuiArgs, formName, Text, nullptr), QX_M(VuiArgs, views, Record, &rec::dVuiInfoList),
        QX_M(VuiArgs, fields, Record, &rec::dFieldInfoList), QX_M(VuiArgs, modified, Number, nullptr),
        QX_M(VuiArgs, version, Number, nullptr)},
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const VuiArgs *>(b);
         return SetVUIToXML(doc, 0, a.formName, a.views, a.fields, a.modified, a.version, st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         using A = VuiArgs;
         return GetVUIFromXML(s, name, nullptr, At<QXVuiInfoList>(o, offsetof(A, views)),
                              At<QXFieldInfoList>(o, offsetof(A, fields)), At<QXTimestamp>(o, offsetof(A, modified)),
                              At<int32_t>(o, offsetof(A, version)), st);
       }},
      // A field object is its field record: the lookup gives its members
      // one by one, into the record the comparison holds.
      {"field", 0x4000000fu, &kFieldObject, sizeof(FieldArgs),
       {QX_M(FieldArgs, field, Record, &rec::dFieldInfoStruct), QX_M(FieldArgs, version, Number, nullptr)},
       [](QXXMLOutputDoc *doc, const void *b, QXStatusList *st) {
         const auto &a = *static_cast<const FieldArgs *>(b);
         // A field object writes the members of its field record one by one, along with the
         // bundle's version.
         const QXFieldInfoStruct &f = *a.field;
         return SetFieldToXML(doc, 0, f.fieldName, &f.fieldId, &f.fieldMapping, &f.dataType, &f.entryMode,
                              &f.createMode, &f.fieldOption, &f.defaultValue, &f.permissionList, &f.limits,
                              &f.displayInstanceList, f.owner, f.lastChangedBy, &f.timestamp, f.helpText,
                              f.changeHistory, a.version, st);
       },
       [](const QXXMLParsedStream *s, const char *name, void *o, QXStatusList *st) {
         QXFieldInfoStruct &f = *At<QXFieldInfoStruct>(o, offsetof(FieldArgs, field));
         // The name is the lookup's key, so it is written into the out record first, where the
         // comparison sees it. snprintf keeps it inside fieldName.
         std::snprintf(f.fieldName, sizeof f.fieldName, "%s", name);  // the key, not an out-parameter
         return GetFieldFromXML(s, name, nullptr, &f.fieldId, &f.fieldMapping, &f.dataType, &f.entryMode,
                                &f.createMode, &f.fieldOption, &f.defaultValue, &f.permissionList, &f.limits,
                                &f.displayInstanceList, f.owner, f.lastChangedBy, &f.timestamp, &f.helpText,
                                &f.changeHistory, At<int32_t>(o, offsetof(FieldArgs, version)), st);
       }},
  };
  return kinds;
}

#undef QX_M
#undef QX_OUT_TAIL
#undef QX_TAIL

// The lookup's out-parameters, held in a bundle of the kind's layout.
class OutBundle {
 public:
  // Allocates a zeroed slot per member and stores its pointer in the bundle. The out bundle then
  // has the in bundle's layout with every pointer set.
  explicit OutBundle(const KindCase &k) : kind_(k), bytes_(k.bundleSize, 0) {
    for (const Member &m : k.members) {
      void *slot = nullptr;
      switch (m.how) {
        case How::Text:
          // The lookup stores its heap copy in the member itself, so no slot is made.
          continue;  // the lookup stores its heap copy into the member itself
        case How::Fixed:
          // A fixed name gets QX_MAX_NAME_SIZE bytes, the room of a name buffer.
          slot = std::calloc(1, QX_MAX_NAME_SIZE);
          break;
        case How::Number:
          // Number slots are 32 bits wide, the width Differences reads them at.
          slot = std::calloc(1, sizeof(uint32_t));
          break;
        case How::Record:
          // A record slot has the size its type description gives.
          slot = std::calloc(1, m.type->size);
          break;
        case How::Plain:
          slot = std::calloc(1, m.bytes);
          break;
      }
      std::memcpy(data() + m.offset, &slot, sizeof slot);
    }
  }
  // The owned contents of Record slots are released through the type description first, then every
  // slot is freed. Text members hold the lookup's heap copies, so they go back through QXHeapFree.
  ~OutBundle() {
    for (const Member &m : kind_.members) {
      void *slot = nullptr;
      std::memcpy(&slot, data() + m.offset, sizeof slot);
      if (m.how == How::Record) qx::rec::clearRecord(*m.type, slot);
      if (m.how == How::Text)
        QXHeapFree(slot);
      else
        std::free(slot);
    }
  }
  char *data() { return bytes_.data(); }

 private:
  // A reference into the static Kinds table, which outlives every bundle.
  const KindCase &kind_;
  std::vector<char> bytes_;
};

// Two lowercase hex digits per byte, high half first: the byte 0xA7 gives a7.
std::string Hex(const void *p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<const unsigned char *>(p)[i];
    out += "0123456789abcdef"[c >> 4];
    out += "0123456789abcdef"[c & 15];
  }
  return out;
}

// The differences between what went in and what came back, member by member.
std::string Differences(const KindCase &k, const char *in, const char *out) {
  std::string diff;
  for (const Member &m : k.members) {
    // The name is the key of the lookup, which never writes it back.
    if (&m == &k.members[0] && m.how == How::Text) continue;  // the name is the key of the lookup
    const void *a, *b;
    std::memcpy(&a, in + m.offset, sizeof a);
    std::memcpy(&b, out + m.offset, sizeof b);
    std::string x, y;
    switch (m.how) {
      case How::Text:
      case How::Fixed:
        // A fixed text has no null: an absent text reads as empty there.
        x = a ? "T[" + std::string(static_cast<const char *>(a)) + "]" : m.how == How::Fixed ? "T[]" : "T-";
        y = b ? "T[" + std::string(static_cast<const char *>(b)) + "]" : "T-";
        break;
      case How::Number:
        // A null number going in counts as 0; the out slot always exists.
        x = std::to_string(a ? *static_cast<const uint32_t *>(a) : 0);
        y = std::to_string(*static_cast<const uint32_t *>(b));
        break;
      case How::Record: {
        // A null record going in is compared as a zeroed record of its type.
        std::vector<char> zero(m.type->size, 0);
        x = fixture::image(*m.type, a ? a : zero.data());
        y = fixture::image(*m.type, b);
        break;
      }
      case How::Plain: {
        std::vector<char> zero(m.bytes, 0);
        // Plain records, which own nothing, are compared as raw bytes in hex.
        x = Hex(a ? a : zero.data(), m.bytes);
        y = Hex(b, m.bytes);
        break;
      }
    }
    if (x == y) continue;
    size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
    // The window starts 60 characters before the first difference and runs for 200: a difference
    // at position 100 is shown from position 40.
    size_t from = at > 60 ? at - 60 : 0;
    diff += std::string("  ") + m.what + " differs at " + std::to_string(at) + "\n    in  ..." + x.substr(from, 200) +
            "\n    out ..." + y.substr(from, 200) + "\n";
  }
  return diff;
}

}  // namespace

namespace {

using fixture::Field;
using fixture::FieldKind;
using fixture::Shape;
using fixture::TypeDesc;

// Every record type a record of `type` can hold, by its description.
void Close(const TypeDesc &type, std::set<const TypeDesc *> &out);
// Pointer and inline fields add their types. A union adds every arm, since any arm may be chosen.
void CloseFields(const std::vector<Field> &fields, std::set<const TypeDesc *> &out) {
  for (const Field &f : fields) {
    if (f.kind == FieldKind::Ptr || f.kind == FieldKind::Inline) Close(*f.type, out);
    if (f.kind == FieldKind::Union)
      for (const auto &arm : f.unionDesc->arms) CloseFields(arm.fields, out);
  }
}
void Close(const TypeDesc &type, std::set<const TypeDesc *> &out) {
  // The set stops the walk at types already met, so recursive types end.
  if (!out.insert(&type).second) return;
  // A qualifier's fields are not walked. Its nested qualifiers are this same type, and its
  // relational operation adds the relational record type.
  if (&type == &rec::dQualifierStruct) return Close(rec::dRelOpStruct, out);
  // A list adds its item type.
  if (type.shape == Shape::List) return Close(*type.item, out);
  CloseFields(type.fields, out);
}

// The record types a generated record holds: lists with items, records
// wherever they stand.
void Seen(const TypeDesc &type, const void *record, std::set<const TypeDesc *> &out);
// Like CloseFields, but over a real record. Null pointers are skipped, and of a union only the arm
// its code selects is walked; armFor finds it from the code at the union's codeOffset.
void SeenFields(const std::vector<Field> &fields, const void *record, std::set<const TypeDesc *> &out) {
  for (const Field &f : fields) {
    const char *at = static_cast<const char *>(record) + f.offset;
    if (f.kind == FieldKind::Inline) Seen(*f.type, at, out);
    if (f.kind == FieldKind::Ptr)
      if (const void *p = *reinterpret_cast<const void *const *>(at)) Seen(*f.type, p, out);
    if (f.kind == FieldKind::Union)
      if (const auto *arm = f.unionDesc->armFor(
              *reinterpret_cast<const uint32_t *>(static_cast<const char *>(record) + f.unionDesc->codeOffset)))
        SeenFields(arm->fields, record, out);
  }
}
void Seen(const TypeDesc &type, const void *record, std::set<const TypeDesc *> &out) {
  // A qualifier is walked by its operation: and and or go into both sides, not into the qualifier
  // inside it, and a relational operation into its relational record.
  if (&type == &rec::dQualifierStruct) {
    const auto *q = static_cast<const QXQualifierStruct *>(record);
    out.insert(&type);
    switch (q->operation) {
      case QX_COND_OP_AND:
      case QX_COND_OP_OR:
        if (q->u.andor.left) Seen(type, q->u.andor.left, out);
        if (q->u.andor.right) Seen(type, q->u.andor.right, out);
        break;
      case QX_COND_OP_NOT:
        if (q->u.notQualifier) Seen(type, q->u.notQualifier, out);
        break;
      case QX_COND_OP_REL_OP:
        if (q->u.relationalOperation) Seen(rec::dRelOpStruct, q->u.relationalOperation, out);
        break;
    }
    return;
  }
  if (type.shape == Shape::List) {
    const auto &list = *static_cast<const fixture::ListView *>(record);
    // An empty list is not counted as seen: its type counts only when it holds at least one item.
    if (list.count == 0 || !list.items) return;
    out.insert(&type);
    for (uint32_t i = 0; i < list.count; ++i)
      Seen(*type.item, static_cast<const char *>(list.items) + i * type.itemSize, out);
    return;
  }
  // A record adds its own type, then walks its fields.
  out.insert(&type);
  SeenFields(type.fields, record, out);
}

template <size_t N>
void Clear(char (&text)[N]) {
  // Zeroes the whole fixed array, not only up to its first null.
  std::memset(text, 0, N);
}

// What versions 8 and 7 of the format keep: the older documents read back
// through the upgrade sheets, which give the members those versions do not
// carry empty.
void KeepWhatVersionCarries(const KindCase &k, void *bundle, int32_t version) {
  if (version >= 9) return;
  auto filterActions = [&](QXFilterActionList *list, bool ifList, bool filter) {
    for (uint32_t i = 0; list && i < list->count; ++i) {
      QXFilterActionStruct &a = list->items[i];
      // Only filters, not escalations, and only the notify actions of their if-list that have
      // advanced fields, get cc and bcc emptied.
      if (a.action == 1 && filter && ifList && a.u.notify.notifyAdvanced) {
        a.u.notify.notifyAdvanced->cc = const_cast<char *>("");
        a.u.notify.notifyAdvanced->bcc = const_cast<char *>("");
      }
      // Version 8 stops here; version 7 also loses the sample names below.
      if (version > 7) continue;
      if (a.action == 4) Clear(a.u.setFields.sampleServer), Clear(a.u.setFields.sampleSchema);
      if (a.action == 6) Clear(a.u.pushFields.sampleServer), Clear(a.u.pushFields.sampleSchema);
      if (a.action == 9) Clear(a.u.callGuide.sampleServer), Clear(a.u.callGuide.sampleGuide);
    }
  };
  auto activeLinkActions = [&](QXActiveLinkActionList *list) {
    for (uint32_t i = 0; version <= 7 && list && i < list->count; ++i) {
      QXActiveLinkActionStruct &a = list->items[i];
      if (a.action == 2) Clear(a.u.setFields.sampleServer), Clear(a.u.setFields.sampleSchema);
      if (a.action == 7) Clear(a.u.pushFields.sampleServer), Clear(a.u.pushFields.sampleSchema);
      if (a.action == 13) Clear(a.u.callGuide.sampleServer), Clear(a.u.callGuide.sampleGuide);
      if (a.action == 5) a.u.characteristics.option = 0;
    }
  };
  switch (k.kind) {
    case 0x40000005u: {
      auto *a = static_cast<rows::FilterArgs *>(bundle);
      filterActions(const_cast<QXFilterActionList *>(a->ifActions), true, true);
      filterActions(const_cast<QXFilterActionList *>(a->elseActions), false, true);
      break;
    }
    case 0x40000009u: {
      auto *a = static_cast<rows::EscalationArgs *>(bundle);
      filterActions(const_cast<QXFilterActionList *>(a->ifActions), true, false);
      filterActions(const_cast<QXFilterActionList *>(a->elseActions), false, false);
      break;
    }
    case 0x40000006u: {
      auto *a = static_cast<rows::ActiveLinkArgs *>(bundle);
      activeLinkActions(const_cast<QXActiveLinkActionList *>(a->ifActions));
      activeLinkActions(const_cast<QXActiveLinkActionList *>(a->elseActions));
      break;
    }
    case 0x40000008u: {
      auto *menu = const_cast<QXCharMenuStruct *>(static_cast<rows::MenuArgs *>(bundle)->menu);
      if (version <= 7 && menu->menuType == 2) Clear(menu->u.queryMenu.sampleServer), Clear(menu->u.queryMenu.sampleSchema);
      break;
    }
    case 0x40000001u: {
      auto *a = static_cast<rows::FormArgs *>(bundle);
      if (version > 7) break;
      // The whole archive record is zeroed, its destination and query included.
      std::memset(const_cast<QXArchiveInfoStruct *>(a->archive), 0, sizeof(QXArchiveInfoStruct));
      for (uint32_t i = 0; a->fields && i < a->fields->count; ++i) {
        QXFieldLimitStruct &l = a->fields->items[i].limits;
        if (l.dataType == 33) Clear(l.u.tableLimit.sampleServer), Clear(l.u.tableLimit.sampleSchema);
      }
      break;
    }
  }
}

// The object written at version 9, then its text carried down to `version`
// (the route of a written tree that is not fed to the transform directly).
std::string DowngradedNineText(const KindCase &k, void *bundle, int32_t version) {
  // The version member comes last in every kind. It is set to 9 for the write and put back to the
  // asked version before returning, so the bundle compares unchanged afterwards.
  int32_t *own = *reinterpret_cast<int32_t **>(static_cast<char *>(bundle) + k.members.back().offset);
  *own = 9;
  QXXMLOutputDoc out{};
  out.docType = QX_XML_OUTPUT_STRING;
  QXStatusList status{0, nullptr};
  std::string down;
  if (k.set(&out, bundle, &status) == 0) {
    // The writer marks the document with the version asked for before it
    // carries it down.
    std::string nine = out.u.text;
    // Only the first occurrence of the version mark is rewritten.
    const std::string mark = "qxDocVersion=\"9\"";
    if (size_t at = nine.find(mark); at != std::string::npos)
      nine.replace(at, mark.size(), "qxDocVersion=\"" + std::to_string(version) + "\"");
    qx::xml::XmlOutputBuffer buffer(qx::xml::XmlOutputBuffer::kDocumentStep);
    buffer.Append(nine.c_str());
    // The re-marked version-9 text goes through DowngradeOutputDoc. On success the result is the
    // carried-down text; otherwise it stays empty.
    if (qx::xml::DowngradeOutputDoc(static_cast<uint32_t>(version), &buffer, &status) == 0) down = buffer.GetText();
  }
  // Any messages are appended, so a failed carry-down shows up in the mismatch report.
  if (status.numItems != 0) down += "\n(status: " + StatusTexts(status) + ")";
  FreeQXXMLOutputDocInternal(&out, 0);
  FreeQXStatusList(&status, 0);
  *own = version;
  return down;
}

// Objects of every kind made by the generator, written, parsed and looked
// up again, must come back equal by their record images; at versions 8 and
// 7 the same for what those versions keep. The generator must reach every
// row and arm of the element tables, and every registered record type the
// ten lookups give back.
class GeneratedDefinitions : public DefinitionReader, public ::testing::WithParamInterface<int32_t> {};

TEST_P(GeneratedDefinitions, WriteParseAndLookUpAgree) {
  const int32_t version = GetParam();
  // Each version gets its own seed, derived from the run's random seed, so a failure can be
  // repeated from the traced seed. A run seed of 1 with version 8 gives 7927.
  const uint64_t seed = ::testing::UnitTest::GetInstance()->random_seed() * 7919u + static_cast<uint64_t>(version);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", version " + std::to_string(version));
  // 1000 objects per kind, written 50 to a document: 20 documents per kind.
  const uint32_t perKind = 1000, perDocument = 50;
  gen::Generator generator(seed);
  std::set<const TypeDesc *> seen, reachable;
  gen::Reach all;
  // failures is never reset. After three failures, the remaining documents of every kind are
  // skipped and the lookups stop.
  int failures = 0;
  uint32_t serial = 0;
  for (const KindCase &k : Kinds()) {
    // The rows and arms each kind can reach, and the record types its lookup can give back, are
    // collected for the coverage checks at the end.
    all.FromRows(*k.rows);
    for (const Member &m : k.members)
      if (m.type) Close(*m.type, reachable);
    for (uint32_t done = 0; done < perKind && failures < 3; done += perDocument) {
      std::vector<std::pair<std::string, char *>> objects;
      std::string body, single;
      for (uint32_t i = 0; i < perDocument; ++i) {
        // A zeroed bundle, owned by the generator until Release.
        auto *bundle = static_cast<char *>(generator.Block(k.bundleSize));
        generator.Fill(*k.rows, bundle);
        // A field's name must fit its fixed buffer, so fields ask for the fixed form of the name.
        std::string name = generator.ObjectName(++serial, k.kind == 0x4000000fu);
        // A field's name lives inside its field record. Every other kind keeps its name as a text
        // pointer in its first member.
        if (k.kind == 0x4000000fu) {
          auto *field = *reinterpret_cast<QXFieldInfoStruct **>(bundle + offsetof(rows::FieldArgs, field));
          std::memset(field->fieldName, 0, sizeof field->fieldName);
          std::memcpy(field->fieldName, name.data(), name.size());
        } else {
          *reinterpret_cast<char **>(bundle + k.members[0].offset) = generator.Copy(name);
        }
        **reinterpret_cast<int32_t **>(bundle + k.members.back().offset) = version;
        // Members the asked version does not carry are emptied before the write, so what goes in
        // is what can come back. The record types are noted after this trim.
        KeepWhatVersionCarries(k, bundle, version);
        for (const Member &m : k.members)
          if (m.type)
            if (const void *p = *reinterpret_cast<const void *const *>(bundle + m.offset)) Seen(*m.type, p, seen);
        QXXMLOutputDoc out{};
        out.docType = QX_XML_OUTPUT_STRING;
        QXStatusList status{0, nullptr};
        // Written at the asked version with header flag 0, which gives the object element alone,
        // ready to join the body.
        int rc = k.set(&out, bundle, &status);
        if (rc != 0) {
          ADD_FAILURE() << k.label << " " << name << " not written: " << StatusTexts(status);
          ++failures;
        } else {
          body += out.u.text;
          // The first object's text is also kept alone, for the single-document check.
          if (objects.empty()) single = out.u.text;
          objects.emplace_back(name, bundle);
          // An older version is carried down from the writer's tree; the
          // first objects of each document must give the bytes of carrying
          // down the version-9 text, the route of a tree that does not take
          // the direct way.
          if (version < 9 && i < 3 && failures < 3) {
            // Compared byte for byte with the text the writer gave directly at the lower version.
            // The report shows the place where the two part.
            std::string down = DowngradedNineText(k, bundle, version);
            const std::string tree = out.u.text;
            if (down != tree) {
              size_t at = 0;
              while (at < down.size() && at < tree.size() && down[at] == tree[at]) ++at;
              const size_t from = at > 80 ? at - 80 : 0;
              ADD_FAILURE() << k.label << " " << name << ": the bytes part at " << at << "; from the tree:\n"
                            << tree.substr(from, 200) << "\nfrom the text:\n" << down.substr(from, 200);
              ++failures;
            }
          }
        }
        FreeQXXMLOutputDocInternal(&out, 0);
        FreeQXStatusList(&status, 0);
      }
      // All objects of the document are parsed at once. A failed parse is counted, and the lookups
      // below then fail too, until three failures stop them.
      if (Parse("<root>" + body + "</root>") != 0) {
        ADD_FAILURE() << k.label << ": the document does not parse: " << StatusTexts(status_);
        ++failures;
      }
      for (const auto &[name, bundle] : objects) {
        if (failures >= 3) break;
        // A fresh out bundle for each object. When it goes out of scope it frees everything the
        // lookup allocated.
        OutBundle back(k);
        QXStatusList status{0, nullptr};
        if (k.get(&stream_, name.c_str(), back.data(), &status) != 0) {
          ADD_FAILURE() << k.label << " " << name << " not found: " << StatusTexts(status);
          ++failures;
        } else if (std::string diff = Differences(k, bundle, back.data()); !diff.empty()) {
          ADD_FAILURE() << k.label << " " << name << " comes back different:\n" << diff;
          ++failures;
        }
        FreeQXStatusList(&status, 0);
      }
      // The first object also as its own document, the object element at
      // its top, as the writer gives it with header flag 0.
      if (!objects.empty() && failures < 3) {
        OutBundle back(k);
        QXStatusList status{0, nullptr};
        // The first object is parsed as a document of its own, without a root around it.
        if (Parse(single) != 0 || k.get(&stream_, objects[0].first.c_str(), back.data(), &status) != 0) {
          ADD_FAILURE() << k.label << " " << objects[0].first << ": its own document does not read: "
                        << StatusTexts(status_) << StatusTexts(status);
          ++failures;
        } else if (std::string diff = Differences(k, objects[0].second, back.data()); !diff.empty()) {
          ADD_FAILURE() << k.label << " " << objects[0].first << " comes back different from its own document:\n"
                        << diff;
          ++failures;
        }
        FreeQXStatusList(&status, 0);
      }
      // Releases every bundle and text of this document; objects points into them and is not used
      // afterwards.
      generator.Release();
    }
  }
  // Coverage is checked once, at version 9, over everything the generator reached for all kinds in
  // this run.
  if (version != 9) return;

  // Every row and arm of the element tables was generated.
  std::vector<std::string> missed;
  for (const rows::Row *row : all.rows)
    if (!generator.reached.rows.count(row))
      missed.push_back(std::string("row ") + (qx::xml::XmlNameTable::Name(row->name) ? qx::xml::XmlNameTable::Name(row->name) : "(unnamed)"));
  for (const auto &arm : all.arms)
    if (!generator.reached.arms.count(arm)) {
      // An arm is named by its code and by the element of the first arm of its set.
      const char *first = qx::xml::XmlNameTable::Name(arm.first->arms[0].row.name);
      missed.push_back("arm " + std::to_string(arm.second) + " of the arms of " + (first ? first : "(unnamed)"));
    }
  EXPECT_TRUE(missed.empty()) << ::testing::PrintToString(missed);

  // Every registered record type the lookups give back was generated, but
  // for the members the format has no element for: server-side menus (with
  // their keyword, parameter and qualifier lists) and the functional
  // currencies of a currency value.
  const std::set<std::string> noElement = {"CharMenuSSStruct", "FieldValueStruct", "FieldValueList", "QualifierList",
                                           "FuncCurrencyList"};
  std::vector<std::string> never;
  for (size_t i = 0; i < qx::rec::kRecordRegistrySize; ++i) {
    const qx::rec::RegistryRow &row = qx::rec::kRecordRegistry[i];
    // A type counts as missed when a lookup can give it back, no generated record held it, and it
    // is not in the list above.
    if (reachable.count(row.type) && !seen.count(row.type) && !noElement.count(row.name)) never.push_back(row.name);
  }
  EXPECT_TRUE(never.empty()) << ::testing::PrintToString(never);
}

// Each version runs the whole test with its own seed.
INSTANTIATE_TEST_SUITE_P(Versions, GeneratedDefinitions, ::testing::Values(9, 8, 7));

}  // namespace
