// The definition writer: documents worked out by hand for each object
// export (one of them byte for byte), the error table, number texts in a
// point and a comma locale, and texts that need escaping.
#include <gtest/gtest.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>

#include <unistd.h>

#include <clocale>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/output_buffer.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "qx/utl/xmlencoding.h"
#include "writer/emitter.h"
#include "writer/expressions.h"
#include "writer/objects.h"
#include "writer/transforms.h"
#include "record_fixture.h"
#include "xml_test_support.h"

using namespace qx::xml;
using namespace qx::xml::rows;

namespace {

constexpr char kNs[] =
    " xmlns=\"urn:mirovex:schemas:qxs\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xsi:schemaLocation=\"urn:mirovex:schemas:qxs qxs.xsd\"";

// Owns the status list an export fills and frees it when the case's scope ends, so the list is
// released even when an ASSERT leaves the test early. FirstCode reads 0 for an empty list instead
// of indexing past it. The error cases check numItems first for that reason.
struct Status {
  QXStatusList list{};
  ~Status() { FreeQXStatusList(&list, 0); }
  int32_t FirstCode() const { return list.numItems ? list.statusList[0].messageNum : 0; }
};

// An export's text as a kind-1 document; `rc` receives its result.
struct Out {
  // Starts as a string-kind document with a null text pointer. Exports that fail must leave the
  // pointer null, and the error cases check exactly that.
  QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
  // free on a null pointer does nothing, so a failed export needs no special case here.
  ~Out() { std::free(doc.u.text); }
  // Maps a null text to "", so find and comparisons on a failed export's output never dereference
  // null.
  std::string Text() const { return doc.u.text ? doc.u.text : ""; }
};

// Copies into a fixed char array of a record with no bound. Callers pass short literals; the
// awkward-text case cuts its text to 200 characters before passing it here.
void SetName(char *to, const char *from) { std::strcpy(to, from); }

class DefinitionWriter : public ::testing::Test {
 public:
  // Runs once for the suite. TZ=UTC with tzset makes timestamps print in UTC, so a QXTimestamp of
  // 60 seconds reads 1970-01-01T00:01:00Z, as the required-field case expects.
  static void SetUpTestSuite() {
    InitXMLParser(nullptr);
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Resets the multibyte charset to UTF-8 before every case. Some cases switch to charset 0, and a
  // failed assertion can return before their own reset at the end.
  void SetUp() override { InitMbutilExt(CS_UTF8); }

  // The nodes one row writes into a holder element, as the emitter writes
  // them at depth 0 (the holder's own tags stripped).
  std::string RowText(const Row &row, const void *record, int *rc = nullptr) {
    // Builds a scratch DOM whose root is "holder" and writes one row into that root through a Ctx
    // bound to the same document. Each child of the holder is then serialised at depth 0, so the
    // first written element starts at column 0 and its children get one tab per level. The text is
    // copied into a std::string before dom->release(), because the nodes belong to the document.
    // WriteRow's result is handed out only when the caller passes rc.
    auto *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    xercesc::DOMDocument *dom = impl->createDocument(nullptr, u"holder", nullptr);
    Ctx ctx(dom);
    int result = WriteRow(ctx, dom->getDocumentElement(), row, record);
    if (rc) *rc = result;
    XmlOutputBuffer buffer(80);
    for (auto *n = dom->getDocumentElement()->getFirstChild(); n; n = n->getNextSibling())
      WriteDomNodeText(0, n, &buffer);
    std::string text = buffer.GetText();
    dom->release();
    return text;
  }
};

// ---- hand-worked documents -------------------------------------------------

TEST_F(DefinitionWriter, ColorsMenuByteForByteWithHeader) {
  // A two-level list menu: "Red" is a value item (itemType 1, written as itemValue), and "More" is
  // a submenu item (itemType 2) pointing at a one-item menu. The expected text shows the submenu
  // nested as menuItems inside its own menuItem.
  QXCharMenuStruct more{};
  more.menuType = 1;
  QXCharMenuItemStruct blue{};
  SetName(blue.label, "Blue");
  blue.itemType = 1;
  blue.u.value = const_cast<char *>("B");
  more.u.listMenu = {1, &blue};
  QXCharMenuItemStruct items[2]{};
  SetName(items[0].label, "Red");
  items[0].itemType = 1;
  items[0].u.value = const_cast<char *>("R");
  SetName(items[1].label, "More");
  items[1].itemType = 2;
  items[1].u.subMenu = &more;
  QXCharMenuStruct menu{};
  menu.menuType = 1;
  menu.u.listMenu = {2, items};

  Out out;
  Status status;
  // The second argument 1 gives the full document: an XML declaration and a root wrapper around
  // the object. The cases that pass 0 get the bare object element instead.
  ASSERT_EQ(0, SetMenuToXML(&out.doc, 1, "Colors", nullptr, &menu, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, &status.list));
  // Compared as exact bytes, with no canonicalising. The run of spaces after the declaration, the
  // newline, and the one-tab-per-depth indentation are all part of what the writer must produce.
  const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") +
                               "                             \n<root>\n"
                               "\t<menu" + kNs + " xsi:type=\"characterMenu\">\n"
                               "\t\t<menuName>Colors</menuName>\n"
                               "\t\t<characterMenu>\n"
                               "\t\t\t<menuItem>\n"
                               "\t\t\t\t<itemLabel>Red</itemLabel>\n"
                               "\t\t\t\t<itemValue>R</itemValue>\n"
                               "\t\t\t</menuItem>\n"
                               "\t\t\t<menuItem>\n"
                               "\t\t\t\t<itemLabel>More</itemLabel>\n"
                               "\t\t\t\t<menuItems>\n"
                               "\t\t\t\t\t<menuItem>\n"
                               "\t\t\t\t\t\t<itemLabel>Blue</itemLabel>\n"
                               "\t\t\t\t\t\t<itemValue>B</itemValue>\n"
                               "\t\t\t\t\t</menuItem>\n"
                               "\t\t\t\t</menuItems>\n"
                               "\t\t\t</menuItem>\n"
                               "\t\t</characterMenu>\n"
                               "\t</menu>\n"
                               "</root>\n";
  EXPECT_EQ(expected, out.Text());
}

TEST_F(DefinitionWriter, RequiredCharacterField) {
  // Field mapping type 1 is expected as <regular/>. Data type 4, entry mode 1, create mode 1 and
  // option 5 are expected as the words character, required, open and fieldauditlogkey1. The
  // timestamp of 60 prints as one minute past the epoch in UTC.
  QXFieldMappingStruct mapping{};
  mapping.fieldType = 1;
  QXInternalId id = 8;
  QXDataType type = 4;
  uint32_t entry = 1, create = 1, option = 5;
  QXTimestamp when = 60;
  Out out;
  Status status;
  ASSERT_EQ(0, SetFieldToXML(&out.doc, 0, "Summary", &id, &mapping, &type, &entry, &create, &option, nullptr, nullptr,
                             nullptr, nullptr, "Demo", "", &when, nullptr, nullptr, nullptr, &status.list));
  // CanonicallyEqual compares the documents as XML, so the indentation of the raw literal need not
  // match the writer's whitespace.
  EXPECT_TRUE(xmltest::CanonicallyEqual(out.Text(), std::string("<field") + kNs + R"(>
    <definition xsi:type="character">
      <fieldName>Summary</fieldName>
      <fieldID>8</fieldID>
      <owner>Demo</owner>
      <modifiedDate>1970-01-01T00:01:00Z</modifiedDate>
      <entryMode>required</entryMode>
      <createMode>open</createMode>
      <fieldOption>fieldauditlogkey1</fieldOption>
      <fieldMapping><regular/></fieldMapping>
    </definition>
  </field>)"));
}

// field 7 = field 8 + 1, as the qualification of a query menu.
TEST_F(DefinitionWriter, QualifierFieldEqualsFieldPlusOne) {
  // An expression tree for the qualifier. Operand tag 1 holds a field id, tag 2 a literal value,
  // and tag 3 points at a nested arithmetic operation. The relational "equal" therefore has field
  // 7 on the left and "field 8 add 1" on the right, and the expected document mirrors that
  // nesting.
  QXArithOpStruct plus{};
  plus.operation = 1;
  plus.operandLeft.tag = 1;
  plus.operandLeft.u.fieldId = 8;
  plus.operandRight.tag = 2;
  plus.operandRight.u.value.dataType = 2;
  plus.operandRight.u.value.value.integerValue = 1;
  QXRelOpStruct equal{};
  equal.operation = 1;
  equal.operandLeft.tag = 1;
  equal.operandLeft.u.fieldId = 7;
  equal.operandRight.tag = 3;
  equal.operandRight.u.arithOp = &plus;
  QXCharMenuStruct menu{};
  menu.menuType = 2;
  QXCharMenuQueryStruct &query = menu.u.queryMenu;
  SetName(query.schema, "Parts");
  SetName(query.server, "srv");
  // Only label-field slots 0 and 2 are set. The expected document has Lv1 and Lv3 but no Lv2
  // element, so a zero slot writes nothing.
  query.labelField[0] = 536870913;
  query.labelField[2] = 536870914;
  query.valueField = 1;
  query.sortOnLabel = 1;
  query.qualifier.operation = 4;
  query.qualifier.u.relationalOperation = &equal;
  // Passing a version puts qxDocVersion="9" on the root element. The cases that pass null get no
  // version attribute. sampleServer and sampleForm are written empty even though they were never
  // set.
  int32_t version = 9;

  Out out;
  Status status;
  ASSERT_EQ(0, SetMenuToXML(&out.doc, 0, "Q", nullptr, &menu, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            &version, &status.list));
  EXPECT_TRUE(xmltest::CanonicallyEqual(out.Text(), std::string("<menu") + kNs +
                                                        R"( qxDocVersion="9" xsi:type="queryMenu">
    <menuName>Q</menuName>
    <serverName>srv</serverName>
    <formName>Parts</formName>
    <menuLabelFieldIDLv1>536870913</menuLabelFieldIDLv1>
    <menuLabelFieldIDLv3>536870914</menuLabelFieldIDLv3>
    <menuValueFieldID>1</menuValueFieldID>
    <sortOnLabel>true</sortOnLabel>
    <qualifier>
      <relationalOperation>
        <operation>equal</operation>
        <left><fieldID>7</fieldID></left>
        <right>
          <arithmeticOperation>
            <operation>add</operation>
            <left><fieldID>8</fieldID></left>
            <right><value><integerValue>1</integerValue></value></right>
          </arithmeticOperation>
        </right>
      </relationalOperation>
    </qualifier>
    <sampleServer/>
    <sampleForm/>
  </menu>)"));
}

// Field 1000 set to upper("abc").
TEST_F(DefinitionWriter, UpperFunctionAssignment) {
  // Assign type 1 carries a literal value, which becomes the single function parameter. Function
  // code 14 is expected as "upper", and assign type 5 on the field points at the function. RowText
  // gives the exact tab-indented text of the setField row at depth 0.
  QXAssignStruct parameter{};
  parameter.assignType = 1;
  parameter.u.value.dataType = 4;
  parameter.u.value.value.text = const_cast<char *>("abc");
  QXFunctionAssignStruct upper{14, {1, &parameter}};
  QXFieldAssignStruct set{};
  set.fieldId = 1000;
  set.assignment.assignType = 5;
  set.assignment.u.function = &upper;
  EXPECT_EQ("<setField>\n"
            "\t<fieldID>1000</fieldID>\n"
            "\t<fieldValue>\n"
            "\t\t<function>\n"
            "\t\t\t<functionType>upper</functionType>\n"
            "\t\t\t<functionParameterList>\n"
            "\t\t\t\t<functionParameter>\n"
            "\t\t\t\t\t<value>\n"
            "\t\t\t\t\t\t<characterValue>abc</characterValue>\n"
            "\t\t\t\t\t</value>\n"
            "\t\t\t\t</functionParameter>\n"
            "\t\t\t</functionParameterList>\n"
            "\t\t</function>\n"
            "\t</fieldValue>\n"
            "</setField>\n",
            RowText(N(N_setField, 0, kFieldAssignRows), &set));
}

TEST_F(DefinitionWriter, DistributedMappingElementOrder) {
  // The document order differs from the argument order. owner, lastModifiedBy, modifiedDate,
  // helpText and changeHistory come first although they are passed late. Empty strings become
  // empty elements, and the signed retry time keeps its minus sign.
  uint32_t on = 1, off = 0, update = 3, transfer = 2, map = 2, returnMap = 0, duplicate = 1;
  int32_t retry = -5;
  QXTimestamp when = 0;
  Out out;
  Status status;
  // The match qualification holds both quote characters. They appear unescaped in the expected
  // element text, since quotes in element content need no escaping in XML.
  ASSERT_EQ(0, SetDSOMappingToXML(&out.doc, 0, "M", "FromForm", "fromSrv", "ToForm", "toSrv", &on, &update, &transfer,
                                  &map, &returnMap, &off, &duplicate, &on, &off, &retry, "1=2", "", "'1'=\"x\"",
                                  "Demo", "Admin", &when, "", "", nullptr, nullptr, &status.list));
  EXPECT_TRUE(xmltest::CanonicallyEqual(out.Text(), std::string("<distributedMapping") + kNs + R"(>
    <distributedMappingName>M</distributedMappingName>
    <owner>Demo</owner>
    <lastModifiedBy>Admin</lastModifiedBy>
    <modifiedDate>1970-01-01T00:00:00Z</modifiedDate>
    <helpText/>
    <changeHistory/>
    <fromServer>fromSrv</fromServer>
    <fromForm>FromForm</fromForm>
    <toServer>toSrv</toServer>
    <toForm>ToForm</toForm>
    <enabled>true</enabled>
    <updateCode>onReturn</updateCode>
    <transferMode>copy</transferMode>
    <mapType>fieldNames</mapType>
    <returnMapType>fieldIDs</returnMapType>
    <defaultMap>false</defaultMap>
    <duplicateAction>overwrite</duplicateAction>
    <patternMatch>true</patternMatch>
    <requiredFields>false</requiredFields>
    <retryTime>-5</retryTime>
    <mapping>1=2</mapping>
    <returnMapping/>
    <matchQualification>'1'="x"</matchQualification>
  </distributedMapping>)"));
}

TEST_F(DefinitionWriter, DistributedPoolPutsTheDefaultFlagLast) {
  // One flag variable is passed for both enabled and default. The expected document still puts
  // defaultPool after connection, away from where its argument sits.
  uint32_t on = 1;
  int32_t threads = 4;
  Out out;
  Status status;
  ASSERT_EQ(0, SetDSOPoolToXML(&out.doc, 0, "P", &on, &on, &threads, "conn", nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, &status.list));
  EXPECT_TRUE(xmltest::CanonicallyEqual(out.Text(), std::string("<distributedPool") + kNs + R"(>
    <distributedPoolName>P</distributedPoolName>
    <enabled>true</enabled>
    <threadCount>4</threadCount>
    <connection>conn</connection>
    <defaultPool>true</defaultPool>
  </distributedPool>)"));
}

TEST_F(DefinitionWriter, ContainerWithReferencesOfEachKind) {
  // A permission pair {3, 1} is expected as group 3 with viewRights "visible". An empty admin list
  // is written as the self-closed subAdminAccessList. An owner of type 3 with no name still gets
  // an empty ownerName element.
  QXPermissionStruct permission{3, 1};
  QXPermissionList permissions{1, &permission};
  QXInternalIdList admins{0, nullptr};
  QXContainerOwnerObject ownerObjects[2]{};
  ownerObjects[0].ownerType = 2;
  SetName(ownerObjects[0].ownerName, "F");
  ownerObjects[1].ownerType = 3;
  QXContainerOwnerObjList owners{2, ownerObjects};
  // Three reference shapes, picked by reference.dataType. Type 0 is internal and writes its name.
  // Type 1 is external and writes an access list and a value. Type 2 writes only the label and
  // description. A null label or description pointer becomes an empty element.
  QXReferenceStruct refs[3]{};
  refs[0].label = const_cast<char *>("L");
  refs[0].type = 3;
  refs[0].reference.dataType = 0;
  SetName(refs[0].reference.u.name, "Flt");
  // Group id 4294967295 is expected as -1, so access-list ids are written as signed 32-bit
  // numbers.
  QXInternalId groups[] = {1, 4294967295u};
  // Reference type 42 has no word in the expected output, so it is written as its number.
  refs[1].type = 42;
  refs[1].reference.dataType = 1;
  refs[1].reference.u.externalReference.groupList = {2, groups};
  refs[1].reference.u.externalReference.value.dataType = 4;
  refs[1].reference.u.externalReference.value.value.text = const_cast<char *>("http://x");
  refs[2].description = const_cast<char *>("D");
  refs[2].reference.dataType = 2;
  QXReferenceList references{3, refs};
  uint32_t type = 2;
  Out out;
  Status status;
  ASSERT_EQ(0, SetContainerToXML(&out.doc, 0, "App", &permissions, &admins, &owners, "", "About", &type, &references,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status.list));
  EXPECT_TRUE(xmltest::CanonicallyEqual(out.Text(), std::string("<container") + kNs + R"(>
    <containerName>App</containerName>
    <viewPermissionList>
      <viewPermission><groupID>3</groupID><viewRights>visible</viewRights></viewPermission>
    </viewPermissionList>
    <subAdminAccessList/>
    <ownerObjectList>
      <ownerObject><ownerType>form</ownerType><ownerName>F</ownerName></ownerObject>
      <ownerObject><ownerType>none</ownerType><ownerName></ownerName></ownerObject>
    </ownerObjectList>
    <description>About</description>
    <containerType>application</containerType>
    <referenceList>
      <reference><internalReference>
        <label>L</label><description></description><referenceType>filter</referenceType><referenceName>Flt</referenceName>
      </internalReference></reference>
      <reference><externalReference>
        <label></label><description></description><referenceType>42</referenceType>
        <accessList><groupID>1</groupID><groupID>-1</groupID></accessList>
        <referenceValue><characterValue>http://x</characterValue></referenceValue>
      </externalReference></reference>
      <reference><externalReference><label></label><description>D</description></externalReference></reference>
    </referenceList>
  </container>)"));
}

TEST_F(DefinitionWriter, ViewDocumentKeepsOnlyTheListedViewsOfEachField) {
  QXVuiInfoStruct view{};
  // The same 4294967295 is expected unsigned in the view's viewID but as -1 in the display
  // instance. Field id 2147483648 is expected as -2147483648.
  view.viewId = 4294967295u;
  SetName(view.viewName, "Default");
  view.vuiType = 2;
  QXVuiInfoList views{1, &view};
  QXPropStruct common{1, {}};
  common.value.dataType = 2;
  common.value.value.integerValue = 5;
  QXDisplayInstanceStruct instances[2]{};
  instances[0].vuiId = 4294967295u;
  // No view with id 7 is listed, so this display instance is dropped and only the instance for
  // view 4294967295 remains.
  instances[1].vuiId = 7;
  QXFieldInfoStruct field{};
  field.fieldId = 2147483648u;
  field.displayInstanceList = {{1, &common}, 2, instances};
  QXFieldInfoList fields{1, &field};
  Out out;
  Status status;
  ASSERT_EQ(0, SetVUIToXML(&out.doc, 0, "Form", &views, &fields, nullptr, nullptr, &status.list));
  EXPECT_TRUE(xmltest::CanonicallyEqual(out.Text(), std::string("<vui") + kNs + R"(>
    <formName>Form</formName>
    <views><view>
      <viewName>Default</viewName><viewID>4294967295</viewID><owner></owner><lastModifiedBy></lastModifiedBy>
      <modifiedDate>1970-01-01T00:00:00Z</modifiedDate><vuiType>web</vuiType>
    </view></views>
    <fields><field>
      <fieldID>-2147483648</fieldID>
      <displayInstanceList>
        <commonProperties><property><value><integerValue>5</integerValue></value><tag>1</tag></property></commonProperties>
        <displayInstance><viewID>-1</viewID><displayProperties/></displayInstance>
      </displayInstanceList>
    </field></fields>
  </vui>)"));

  // With null view and field lists the document holds the form name alone, with no empty views or
  // fields elements.
  Out bare;
  ASSERT_EQ(0, SetVUIToXML(&bare.doc, 0, "Form", nullptr, nullptr, nullptr, nullptr, &status.list));
  EXPECT_TRUE(xmltest::CanonicallyEqual(bare.Text(), std::string("<vui") + kNs + "><formName>Form</formName></vui>"));
}

TEST_F(DefinitionWriter, FilterNotifyListsFieldIdsWithTheirBlank) {
  QXInternalId ids[] = {1, 7};
  QXNotifyAdvancedStruct advanced{};
  advanced.cc = const_cast<char *>("boss");
  advanced.headerTemplate = const_cast<char *>("h");
  advanced.footerTemplate = const_cast<char *>("f");
  advanced.contentTemplate = const_cast<char *>("c");
  QXFilterActionStruct actions[2]{};
  actions[0].action = 1;
  QXNotifyAction &notify = actions[0].u.notify;
  notify.user = const_cast<char *>("Demo");
  notify.notifyText = const_cast<char *>("");
  notify.notifyPriority = 1;
  notify.notifyMechanism = 2;
  notify.subjectText = nullptr;
  // Field-id list type 2 is expected as "selected". Each id in the list is written followed by a
  // blank.
  notify.fieldIdListType = 2;
  notify.fieldIdList = {2, ids};
  notify.notifyAdvanced = &advanced;
  actions[1].action = 8;
  // A goto with its second member at -2 is expected as offsetForward -2, written signed.
  actions[1].u.gotoAction = {3, static_cast<uint32_t>(-2)};
  QXFilterActionList list{2, actions};
  int32_t order = 500;
  // Bits 0x2 and 0x4 give "modify submit". Bit 0x40 adds no word for a filter, as the mask-word
  // cases below also show.
  uint32_t mask = 0x2 | 0x4 | 0x40, enabled = 1;
  Out out;
  Status status;
  ASSERT_EQ(0, SetFilterToXML(&out.doc, 0, "F", &order, nullptr, &mask, &enabled, nullptr, &list, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status.list));
  // A raw-text search that pins the blank after each field id, independent of how the canonical
  // comparison treats element text.
  EXPECT_NE(std::string::npos, out.Text().find("<fieldID>1 </fieldID>")) << out.Text();
  EXPECT_TRUE(xmltest::CanonicallyEqual(out.Text(), std::string("<filter") + kNs + R"(>
    <filterName>F</filterName>
    <executionOrder>500</executionOrder>
    <executeOn>modify submit</executeOn>
    <enabled>true</enabled>
    <ifActions>
      <action><notify>
        <user>Demo</user><priority>1</priority><mechanism>2</mechanism><mechanismXRef>0</mechanismXRef>
        <subject></subject><behavior>0</behavior><permission>0</permission>
        <cc>boss</cc><headerTemplate>h</headerTemplate><contentTemplate>c</contentTemplate><footerTemplate>f</footerTemplate>
        <fieldIncludeType>selected</fieldIncludeType>
        <fieldIDList><fieldID>1 </fieldID><fieldID>7 </fieldID></fieldIDList>
      </notify></action>
      <action><goto><executionOrder><offsetForward>-2</offsetForward></executionOrder></goto></action>
    </ifActions>
  </filter>)"));
}

// Execute masks as words, and the escalation time of a day schedule.
TEST_F(DefinitionWriter, MaskWords) {
  struct Case {
    const char *what;
    uint32_t mask;
    bool activeLink;
    const char *element;
  };
  // Each case checks only the executeOn element, by substring search. A mask of 0 on an active
  // link gives "none", while 0x40 alone on a filter gives an empty element rather than "none".
  const Case cases[] = {
      {"menu choice before menu open", 0x1 | 0x40 | 0x80 | 0x100000 | 0x200000, true,
       "<executeOn>button menuChoice menuOpen onEvent</executeOn>"},
      {"no bit", 0, true, "<executeOn>none</executeOn>"},
      {"every filter bit", 0x7F, false, "<executeOn>getEntry modify submit delete merge guide</executeOn>"},
      {"filters never write none", 0x40, false, "<executeOn></executeOn>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Out out;
    Status status;
    int rc = c.activeLink ? SetActiveLinkToXML(&out.doc, 0, "A", nullptr, nullptr, nullptr, &c.mask, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, &status.list)
                          : SetFilterToXML(&out.doc, 0, "F", nullptr, nullptr, &c.mask, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           &status.list);
    ASSERT_EQ(0, rc);
    EXPECT_NE(std::string::npos, out.Text().find(c.element)) << out.Text();
  }

  QXEscalationTmStruct time{};
  time.escalationTmType = 2;
  // Day schedule, traced by bit number. Day-of-month bits 0 and 2 give "1 3"; bits 0 and 6 of the
  // week give "sunday saturday"; hour bit 0 gives "0". The high bits added to each mask
  // (0x80000000, 0x80, 0x1000000) produce no words.
  time.u.date = {0x5 | static_cast<int32_t>(0x80000000u), 0x41 | 0x80, 0x1 | 0x1000000, 30};
  QXName forms[2] = {"A", "B"};
  QXNameList formList{2, forms};
  // Connect type 1 carries a list of form names, written as formNameList in the order given.
  QXWorkflowConnectStruct connect{1, {&formList}};
  Out out;
  Status status;
  ASSERT_EQ(0, SetEscalationToXML(&out.doc, 0, "E", &time, &connect, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status.list));
  EXPECT_TRUE(xmltest::CanonicallyEqual(out.Text(), std::string("<escalation") + kNs + R"(>
    <escalationName>E</escalationName>
    <escalationTime><time>
      <daysOfMonth>1 3</daysOfMonth><daysOfWeek>sunday saturday</daysOfWeek><hoursOfDay>0</hoursOfDay><minute>30</minute>
    </time></escalationTime>
    <workflowConnect><formNameList><formName>A</formName><formName>B</formName></formNameList></workflowConnect>
  </escalation>)"));
}

TEST_F(DefinitionWriter, JoinFormWithHeaderIsOneString) {
  QXCompoundSchema schema{};
  // A join with option 1 is expected as "outer". The empty name passed to SetSchemaToXML produces
  // no formName element in the exact header document.
  schema.schemaType = 2;
  SetName(schema.u.join.joinMemberA, "Orders");
  SetName(schema.u.join.joinMemberB, "Lines");
  schema.u.join.option = 1;
  Out out;
  Status status;
  ASSERT_EQ(0, SetSchemaToXML(&out.doc, 1, "", &schema, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, &status.list));
  EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>                             \n<root>\n"
                        "\t<form") + kNs + ">\n"
                        "\t\t<compoundForm>\n"
                        "\t\t\t<joinForm>\n"
                        "\t\t\t\t<primaryFormName>Orders</primaryFormName>\n"
                        "\t\t\t\t<secondaryFormName>Lines</secondaryFormName>\n"
                        "\t\t\t\t<joinOption>outer</joinOption>\n"
                        "\t\t\t</joinForm>\n"
                        "\t\t</compoundForm>\n"
                        "\t</form>\n"
                        "</root>\n",
            out.Text());
}

TEST_F(DefinitionWriter, FormIndexHoldsAtMostSixteenFields) {
  QXIndexStruct index{};
  // The field count claims 1000, but only the QX_MAX_INDEX_FIELDS ids the array holds are filled.
  // The expected list has exactly that many, so the writer caps the count at the array size. An
  // empty field list is written as <fields/>.
  index.fieldCount = 1000;
  for (uint32_t i = 0; i < QX_MAX_INDEX_FIELDS; ++i) index.fieldIds[i] = 100 + i;
  SetName(index.indexName, "ix");
  QXIndexList indexes{1, &index};
  QXFieldInfoList noFields{0, nullptr};
  Out out;
  Status status;
  ASSERT_EQ(0, SetSchemaToXML(&out.doc, 0, "F", nullptr, nullptr, nullptr, nullptr, nullptr, &indexes, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, &noFields, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, &status.list));
  std::string ids;
  for (int i = 0; i < QX_MAX_INDEX_FIELDS; ++i) ids += "<fieldID>" + std::to_string(100 + i) + "</fieldID>";
  EXPECT_TRUE(xmltest::CanonicallyEqual(out.Text(), std::string("<form") + kNs +
                                                        "><formName>F</formName><formIndexList><formIndex>"
                                                        "<indexName>ix</indexName><uniqueIndex>false</uniqueIndex>"
                                                        "<fieldIDList>" + ids + "</fieldIDList></formIndex>"
                                                        "</formIndexList><fields/></form>"));
}

// The third of five fields has no type word: no document, one entry.
TEST_F(DefinitionWriter, FormFailingOnItsThirdFieldWritesNothing) {
  QXFieldInfoStruct fields[5]{};
  for (auto &f : fields) f.dataType = 2;
  // Two valid fields come before the failing one. The export still returns 2 with no text at all,
  // not a document cut short, and a single status entry of 110.
  fields[2].dataType = 1;
  QXFieldInfoList list{5, fields};
  Out out;
  Status status;
  EXPECT_EQ(2, SetSchemaToXML(&out.doc, 1, "F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, &list, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, &status.list));
  EXPECT_EQ(nullptr, out.doc.u.text);
  ASSERT_EQ(1u, status.list.numItems);
  EXPECT_EQ(110, status.FirstCode());
}

// Versions 8 and 7 of a filter: the hand-written older documents.
TEST_F(DefinitionWriter, OlderVersionsOfAFilter) {
  // cc and bcc are set but absent from the expected version-8 notify. At these versions the
  // advanced notify parts are dropped, and fieldIncludeType 0 reads "none".
  QXNotifyAdvancedStruct advanced{};
  advanced.cc = const_cast<char *>("c");
  advanced.bcc = const_cast<char *>("b");
  QXFilterActionStruct actions[2]{};
  actions[0].action = 1;
  actions[0].u.notify.user = const_cast<char *>("u");
  actions[0].u.notify.notifyAdvanced = &advanced;
  actions[1].action = 4;
  SetName(actions[1].u.setFields.sampleSchema, "S");
  QXFilterActionList list{2, actions};
  const std::string notify8 =
      "<notify><user>u</user><priority>0</priority><mechanism>0</mechanism><mechanismXRef>0</mechanismXRef>"
      "<subject></subject><behavior>0</behavior><permission>0</permission><fieldIncludeType>none</fieldIncludeType>"
      "</notify>";
  struct Case {
    int32_t version;
    std::string setFields;
  };
  // At version 8 a set-fields action keeps its sample server and form. At version 7 the action
  // holds only the setFieldList, with no setFields wrapper.
  const Case cases[] = {
      {8, "<action><setFields><setFieldList/><sampleServer/><sampleForm>S</sampleForm></setFields></action>"},
      {7, "<action><setFieldList/></action>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    Out out;
    Status status;
    ASSERT_EQ(0, SetFilterToXML(&out.doc, 1, "F", nullptr, nullptr, nullptr, nullptr, nullptr, &list, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, &c.version, &status.list));
    std::string text = out.Text();
    // The header form wraps the filter in a declaration and root. The filter element is cut out
    // from "<filter" through the end of "</filter>"; adding 9, the length of that closing tag,
    // includes the tag itself.
    size_t filter = text.find("<filter");
    ASSERT_NE(std::string::npos, filter) << text;
    size_t end = text.find("</filter>");
    ASSERT_NE(std::string::npos, end) << text;
    EXPECT_TRUE(xmltest::CanonicallyEqual(text.substr(filter, end + 9 - filter),
                                          std::string("<filter") + kNs + " qxDocVersion=\"" +
                                              std::to_string(c.version) + "\"><filterName>F</filterName><ifActions>" +
                                              "<action>" + notify8 + "</action>" + c.setFields +
                                              "</ifActions></filter>"));
  }
}

// At versions 8 and 7 the writer's tree goes to the transform directly
// where its text would read back as it stands, and through that text where
// it would not (a character beyond ASCII in a windows-1252 process, met
// deep inside after much of the tree went in). Either way the document is
// the version-9 document carried down from its text, and a tree that stops
// half-way leaves nothing behind for the next object.
TEST_F(DefinitionWriter, OlderVersionsGiveTheVersionNineTextCarriedDown) {
  struct Case {
    int charset;
    const char *value;
  };
  // Charset-0 cases with a byte beyond ASCII sit between plain ones. A case whose tree goes
  // through its text is therefore followed by one that goes directly, and any state left behind
  // would show in the next comparison.
  const Case cases[] = {
      {CS_UTF8, "plain"}, {CS_UTF8, "caf\xC3\xA9 \x01"}, {0, "plain"},
      {0, "caf\xE9"},     {0, "plain again"},             {0, "tab\there \x02"},
  };
  for (int32_t version : {8, 7}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(version) + " " + c.value);
      // Sets the process charset for this case. Charset 0 is the windows-1252 case.
      InitMbutilExt(c.charset);
      QXCharMenuItemStruct items[3]{};
      const char *values[] = {"one", "two", c.value};
      for (int i = 0; i < 3; ++i) {
        SetName(items[i].label, "Item");
        items[i].itemType = 1;
        items[i].u.value = const_cast<char *>(values[i]);
      }
      QXCharMenuStruct menu{};
      menu.menuType = 1;
      menu.u.listMenu = {3, items};
      // Writes the same menu at a given version into a fresh Out, so every call starts from a null
      // text pointer.
      auto write = [&](int32_t v) {
        Out out;
        Status status;
        EXPECT_EQ(0, SetMenuToXML(&out.doc, 1, "M", nullptr, &menu, "Demo", nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &v, &status.list));
        return out.Text();
      };
      std::string nine = write(9);
      const std::string mark = "qxDocVersion=\"9\"";
      size_t at = nine.find(mark);
      ASSERT_NE(std::string::npos, at) << nine;
      // The version-9 text gets the target version's attribute before downgrading. The downgraded
      // text must then equal the direct write at that version byte for byte.
      nine.replace(at, mark.size(), "qxDocVersion=\"" + std::to_string(version) + "\"");
      // The downgrade works on an output buffer, so the text is loaded into one started with the
      // document step size.
      XmlOutputBuffer buffer(XmlOutputBuffer::kDocumentStep);
      buffer.Append(nine.c_str());
      Status status;
      ASSERT_EQ(0, DowngradeOutputDoc(static_cast<uint32_t>(version), &buffer, &status.list));
      EXPECT_EQ(std::string(buffer.GetText()), write(version));
    }
  }
  // Restores UTF-8 for the cases that follow. SetUp also does this, in case the loop stops early.
  InitMbutilExt(CS_UTF8);
}

// Number texts under a point and a comma locale.
TEST_F(DefinitionWriter, NumberTexts) {
  struct Case {
    const char *what;
    // point is the expected text under a point locale and comma under a comma locale. An empty
    // comma text means the number has no separator, so the point text is expected in both.
    std::string point, comma;
    std::function<std::string(DefinitionWriter *)> write;
  };
  auto value = [](QXValueStruct v) {
    // The value is captured by copy in the closure, so RowText gets a pointer to a copy that lives
    // as long as the call.
    return [v](DefinitionWriter *t) { return t->RowText(A(N_value, 0, kValue), &v); };
  };
  QXValueStruct real{3, {}};
  real.value.realValue = 0.1;
  QXValueStruct enumeration{6, {}};
  enumeration.value.enumValue = 4294967295u;
  QXValueStruct negative{2, {}};
  negative.value.integerValue = -5;
  auto realLimits = [](double low, double high, int32_t precision) {
    return [=](DefinitionWriter *t) {
      QXFieldInfoStruct f{};
      f.dataType = 3;
      f.limits.dataType = 3;
      f.limits.u.realLimit = {low, high, precision};
      std::string text = t->RowText(H(N_field, 0, Conv::Into, WriteFieldElement), &f);
      size_t at = text.find("<limits>");
      // Keeps the text from "<limits>" up to "</limits>", so the search covers only the limit
      // children.
      return text.substr(at, text.find("</limits>") - at);
    };
  };
  auto controlField = [](DefinitionWriter *t) {
    QXInternalId control = 2147483648u;
    Out out;
    Status status;
    SetActiveLinkToXML(&out.doc, 0, "A", nullptr, nullptr, nullptr, nullptr, &control, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &status.list);
    std::string text = out.Text();
    size_t at = text.find("<controlFieldID>");
    // Keeps the text from the control field's opening tag onward, so the case can check the sign
    // of the written id.
    return text.substr(at, text.find("</controlFieldID>") - at);
  };
  const std::vector<Case> cases = {
      {"real value", "<realValue>0.100000</realValue>", "<realValue>0,100000</realValue>", value(real)},
      {"enumeration value", "<enumValue>4294967295</enumValue>", "", value(enumeration)},
      {"negative integer", "<integerValue>-5</integerValue>", "", value(negative)},
      {"precision 2", "<lowRange>0.50</lowRange>\n\t\t\t<highRange>99.25</highRange>",
       "<lowRange>0,50</lowRange>\n\t\t\t<highRange>99,25</highRange>", realLimits(0.5, 99.25, 2)},
      {"precision 16", "<lowRange>0.5000000000000000</lowRange>", "<lowRange>0,5000000000000000</lowRange>",
       realLimits(0.5, 1, 16)},
      {"precision 17", "<lowRange>0.3333333333</lowRange>\n\t\t\t<highRange>1e+20</highRange>\n\t\t\t<precision>17</precision>",
       "<lowRange>0,3333333333</lowRange>\n\t\t\t<highRange>1e+20</highRange>", realLimits(1.0 / 3, 1e20, 17)},
      {"precision -1", "<lowRange>2.5</lowRange>", "<lowRange>2,5</lowRange>", realLimits(2.5, 3, -1)},
      {"control field", "<controlFieldID>-2147483648", "", controlField},
  };
  auto runAll = [&](bool comma) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      // Picks the comma text only on the comma pass and only when the case gives one.
      const std::string &expected = comma && !c.comma.empty() ? c.comma : c.point;
      std::string text = c.write(this);
      EXPECT_NE(std::string::npos, text.find(expected)) << text;
    }
  };
  // C.UTF-8 uses a point as the decimal separator, so the first pass checks the point texts.
  std::setlocale(LC_NUMERIC, "C.UTF-8");
  runAll(false);

  // A German locale is generated into a private directory when the system
  // has none.
  std::string dir = xmltest::TempFile("locales", "");
  std::remove(dir.c_str());
  // When the system has no de_DE.UTF-8, one is generated into that directory. LOCPATH makes
  // setlocale look there. If generation fails the case is skipped after the point pass has already
  // run.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    if (std::system(("mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1")
                        .c_str()) != 0)
      GTEST_SKIP() << "no de_DE locale can be made";
    setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_NE(nullptr, std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
  }
  runAll(true);
  // Returns LC_NUMERIC to "C" and removes the generated locale, so later cases format numbers with
  // a point.
  std::setlocale(LC_NUMERIC, "C");
  std::system(("rm -rf " + dir).c_str());
  unsetenv("LOCPATH");
}

// Texts with every control byte, characters beyond ASCII, "]]>" and the
// markup characters give documents an outside reader accepts.
TEST_F(DefinitionWriter, AwkwardTextsStayWellFormed) {
  std::string controls;
  // Bytes 1 to 31. NUL is left out because the texts travel as C strings and would end there.
  for (int c = 1; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  const std::string texts[] = {controls, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "a]]>b", "& < > \" '",
                               "x\x03y\x04z"};
  for (int charset : {CS_UTF8, 0}) {
    InitMbutilExt(charset);
    for (const std::string &raw : texts) {
      // Under charset 0 each text also carries windows-1252 bytes beyond ASCII, so the writer must
      // convert them to produce valid UTF-8.
      std::string text = charset == CS_UTF8 ? raw : raw + " \xE9\x80\xFC";  // windows-1252 bytes
      QXCharMenuItemStruct item{};
      // Cut to 200 characters before the fixed-size label copy. The full text still goes to the
      // name, the value and the other string arguments.
      SetName(item.label, text.substr(0, 200).c_str());
      item.itemType = 1;
      item.u.value = const_cast<char *>(text.c_str());
      QXCharMenuStruct menu{};
      menu.menuType = 1;
      menu.u.listMenu = {1, &item};
      Out out;
      Status status;
      ASSERT_EQ(0, SetMenuToXML(&out.doc, 1, text.c_str(), nullptr, &menu, text.c_str(), nullptr, nullptr,
                                text.c_str(), nullptr, nullptr, nullptr, &status.list));
      std::string path = xmltest::TempFile("awkward.xml", out.Text());
      // xmllint exits with 0 only when the file parses as well-formed XML, and the document text
      // is printed when it does not.
      EXPECT_EQ(0, std::system(("xmllint --noout " + path + " 2>&1").c_str())) << out.Text();
      std::remove(path.c_str());
    }
  }
  InitMbutilExt(CS_UTF8);
}

TEST_F(DefinitionWriter, LongCurrencyListsAreWrittenWhole) {
  std::vector<QXCurrencyDetailStruct> items(10000);
  for (size_t i = 0; i < items.size(); ++i) {
    // The code is i written in base 26 with its low digit first. It stays distinct for every i
    // below 17576, so all 10000 codes differ; for example i = 27 gives "BBA". Precision cycles
    // through 0 to 4.
    std::snprintf(items[i].currencyCode, sizeof items[i].currencyCode, "%c%c%c", 'A' + static_cast<int>(i % 26),
                  'A' + static_cast<int>(i / 26 % 26), 'A' + static_cast<int>(i / 676 % 26));
    items[i].precision = static_cast<int32_t>(i % 5);
  }
  QXFieldInfoStruct f{};
  f.dataType = 12;
  f.limits.dataType = 12;
  f.limits.u.currencyLimit.allowableCurrencies = {static_cast<uint32_t>(items.size()), items.data()};
  std::string text = RowText(H(N_field, 0, Conv::Into, WriteFieldElement), &f);
  size_t at = text.find("<allowableCurrencies>") + std::strlen("<allowableCurrencies>");
  std::string list = text.substr(at, text.find("</allowableCurrencies>") - at);
  QXCurrencyDetailList back{0, nullptr};
  // Parsing the element text back must give all 10000 entries, and the last one must match. That
  // shows the list is neither truncated nor cut at a buffer boundary.
  ASSERT_EQ(0, stringtocurrencylist(list.c_str(), &back));
  ASSERT_EQ(items.size(), back.count);
  EXPECT_STREQ(items.back().currencyCode, back.items[back.count - 1].currencyCode);
  EXPECT_EQ(items.back().precision, back.items[back.count - 1].precision);
  std::free(back.items);
}

// ---- errors ----------------------------------------------------------------

// Each error of the table: the export returns 2 with one entry of the
// number, no kind of output document receives anything, and the caller's
// records are as they were (the kit's record image).
TEST_F(DefinitionWriter, ErrorsWriteNothingToAnyKindOfDocument) {
  // Field type 9 has no type word and must give 110. The default value is also the record imaged
  // before and after the call to show it stays unchanged.
  QXDataType badType = 9;
  QXValueStruct defaultValue{4, {}};
  defaultValue.value.text = const_cast<char *>("d");
  uint32_t badContainer = 6;
  QXReferenceStruct reference{};
  reference.label = const_cast<char *>("L");
  reference.reference.dataType = 1;
  reference.reference.u.externalReference.value = defaultValue;
  QXReferenceList references{1, &reference};
  // The text of a diary with two entries. The case name says it lacks the 0x03 that the export
  // needs, and 339 is expected. It is a writable array so that any write into it would show in the
  // final comparison.
  char brokenDiary[] = "60\x04" "Demo\x04" "created\x03" "61\x04" "Demo\x04" "cut";
  const std::string diaryBefore = brokenDiary;
  QXCharMenuItemStruct item{};
  SetName(item.label, "I");
  item.itemType = 1;
  item.u.value = const_cast<char *>("v");
  QXCharMenuStruct menu{};
  menu.menuType = 1;
  menu.u.listMenu = {1, &item};
  QXActiveLinkActionStruct linkActions[2][2]{};
  QXActiveLinkActionList linkLists[2];
  // In both action lists the first action is a valid message, so the failure happens at the second
  // action, of kind 0 or 18. Error 190 is expected for both.
  for (int i = 0; i < 2; ++i) {
    linkActions[i][0].action = 4;
    linkActions[i][0].u.message.messageText = const_cast<char *>("m");
    linkActions[i][1].action = i == 0 ? 0 : 18;
    linkLists[i] = {2, linkActions[i]};
  }
  QXFilterActionStruct filterActions[2]{};
  filterActions[0].action = 3;
  filterActions[0].u.logFile = const_cast<char *>("log");
  // The same filter action list gives 135 through a filter and 422 through an escalation. The
  // error number depends on the exporting object, not only on the action kind.
  filterActions[1].action = 12;
  QXFilterActionList filterList{2, filterActions};
  QXEscalationTmStruct time{1, {}};

  using Call = std::function<int(QXXMLOutputDoc *, QXStatusList *)>;
  // The returned call captures the local records by reference and the list index by value, so each
  // case reaches the right list when it runs later in the loop.
  auto activeLink = [&](int list) -> Call {
    return [&, list](QXXMLOutputDoc *d, QXStatusList *s) {
      return SetActiveLinkToXML(d, 1, "A", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, &linkLists[list], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, s);
    };
  };
  auto filterOrEscalation = [&](bool escalation) -> Call {
    return [&, escalation](QXXMLOutputDoc *d, QXStatusList *s) {
      if (escalation)
        return SetEscalationToXML(d, 1, "E", &time, nullptr, nullptr, nullptr, &filterList, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
      return SetFilterToXML(d, 1, "F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &filterList, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
    };
  };
  struct Case {
    const char *what;
    int32_t code;
    Call call;
    // The caller's record and its type description let fixture::image take a snapshot before the
    // calls and compare it after all three output kinds.
    const qx::rec::TypeDesc *type;  // of the caller's record
    const void *record;
  };
  const std::vector<Case> cases = {
      {"field type 9", 110,
       [&](QXXMLOutputDoc *d, QXStatusList *s) {
         return SetFieldToXML(d, 1, "F", nullptr, nullptr, &badType, nullptr, nullptr, nullptr, &defaultValue,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
       },
       &qx::rec::dValueStruct, &defaultValue},
      {"container type 6", 8809,
       [&](QXXMLOutputDoc *d, QXStatusList *s) {
         return SetContainerToXML(d, 1, "C", nullptr, nullptr, nullptr, nullptr, nullptr, &badContainer, &references,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
       },
       &qx::rec::dReferenceList, &references},
      {"diary without its 0x03", 339,
       [&](QXXMLOutputDoc *d, QXStatusList *s) {
         return SetMenuToXML(d, 1, "M", nullptr, &menu, nullptr, nullptr, nullptr, nullptr, brokenDiary, nullptr,
                             nullptr, s);
       },
       &qx::rec::dCharMenuStruct, &menu},
      {"active-link action kind 0", 190, activeLink(0), &qx::rec::dActiveLinkActionList, &linkLists[0]},
      {"active-link action kind 18", 190, activeLink(1), &qx::rec::dActiveLinkActionList, &linkLists[1]},
      {"filter action kind 12", 135, filterOrEscalation(false), &qx::rec::dFilterActionList, &filterList},
      {"escalation action kind 12", 422, filterOrEscalation(true), &qx::rec::dFilterActionList, &filterList},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before any call, so a change made by any of the three exports would show in the final
    // comparison.
    const std::string before = fixture::image(*c.type, c.record);
    Out text;
    Status status;
    EXPECT_EQ(2, c.call(&text.doc, &status.list));
    EXPECT_EQ(nullptr, text.doc.u.text);
    ASSERT_EQ(1u, status.list.numItems);
    EXPECT_EQ(c.code, status.FirstCode());

    // Removing the fresh temp file leaves a path that does not exist. After the failing export,
    // access must still report it missing.
    std::string path = xmltest::TempFile("never.xml", "");
    std::remove(path.c_str());
    QXXMLOutputDoc file{QX_XML_OUTPUT_FILE, {nullptr}};
    file.u.fileName = path.c_str();
    Status fileStatus;
    EXPECT_EQ(2, c.call(&file, &fileStatus.list));
    EXPECT_NE(0, access(path.c_str(), F_OK)) << "no file is created";

    // Closing the write end after the call means read returns 0 (end of file) if the export wrote
    // nothing. A single byte written would make read return 1.
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    QXXMLOutputDoc descriptor{QX_XML_OUTPUT_DESCRIPTOR, {nullptr}};
    descriptor.u.fd = fds[1];
    Status fdStatus;
    EXPECT_EQ(2, c.call(&descriptor, &fdStatus.list));
    close(fds[1]);
    char byte;
    EXPECT_EQ(0, read(fds[0], &byte, 1)) << "nothing is written to the descriptor";
    close(fds[0]);
    EXPECT_EQ(before, fixture::image(*c.type, c.record));
  }
  // The diary is compared to the copy taken before the table ran, across the three export calls of
  // its case.
  EXPECT_EQ(diaryBefore, brokenDiary) << "the caller's diary is only read";
}

}  // namespace
