// Complex entries read from an instance document through a mapping document:
// the tree of items, the particles of the walk, the value table, currency and
// attachment parts, the password and status-history fields, the document
// dumps and hostile input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "entry/complex_mapping.h"
#include "entry/complex_reader.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "qx/utl/compress.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "complex_get_view.h"
#include "password_checks.h"
#include "reader/parse_handler.h"
#include "xml_test_support.h"

namespace {

using qx::xml::QXXMLException;

// Times written in UTC for the length of a test.
struct ScopedUtc {
  std::string previous;
  bool had;
  // had records whether TZ was set, because getenv gives null for an unset variable and the
  // destructor must then unset TZ, not set it to a saved value.
  ScopedUtc() : had(std::getenv("TZ") != nullptr) {
    if (had) previous = std::getenv("TZ");
    setenv("TZ", "UTC", 1);
    // tzset makes the C library read TZ again, so time conversions in the code under test use UTC
    // from here on. The destructor calls it again after restoring.
    tzset();
  }
  ~ScopedUtc() {
    if (had) {
      setenv("TZ", previous.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
};

// "number text" of the first status entry, or "none".
std::string ErrorOf(const QXStatusList &status) {
  // Only the first status entry is read, and "none" marks a call that reported nothing.
  if (status.numItems == 0) return "none";
  // The appended text follows the catalogue text and " : ".
  const QXStatusStruct &entry = status.statusList[0];
  std::string text = entry.appendedText ? entry.appendedText : "";
  // Without a " : " separator the whole appended text is used.
  size_t after = text.find(" : ");
  // Every number of the XML library's own range has its text in the
  // catalogue.
  const char *missing =
      entry.messageNum >= 8900 && text.rfind("Message not in catalog", 0) == 0 ? "(no catalogue text) " : "";
  // The result is the number, a space and the text, e.g. "8961 <a>"; the tests compare whole
  // strings in this form.
  return missing + std::to_string(entry.messageNum) + " " +
         (after == std::string::npos ? text : text.substr(after + 3));
}

// One read through an export, its result and status list released at the end.
struct Read {
  bool setItems;
  ComplexEntryList list{7, reinterpret_cast<void *>(0x1)};  // garbage the export must overwrite
  QXStatusList status{0, nullptr};
  int rc;
  Read(const std::string &mapping, const std::string &instance, bool set = false, const char *tag = nullptr)
      : setItems(set) {
    // The create and set exports share one signature, so the conditional picks which one to call.
    // Both fill list and status, and tag is passed on, null unless given.
    rc = (set ? GetComplexEntrySetFromXML : GetComplexEntryCreateFromXML)(mapping.c_str(), instance.c_str(), tag,
                                                                         &list, &status);
  }
  ~Read() {
    // The list is released with the flag for the export that built it, because create items and
    // set items have different structures. The destructor runs whether or not the read succeeded.
    FreeComplexEntryList(&list, setItems ? QX_COMPLEX_SET_ITEMS : QX_COMPLEX_CREATE_ITEMS);
    FreeQXStatusList(&status, 0);
  }
  // Items() is for create reads and SetItems() for set reads; the caller must use the one that
  // matches setItems.
  ComplexEntryItem *Items() const { return static_cast<ComplexEntryItem *>(list.items); }
  ComplexEntrySetItem *SetItems() const { return static_cast<ComplexEntrySetItem *>(list.items); }
  // The single value of the single item.
  const QXValueStruct &OnlyValue() const {
    EXPECT_EQ(1u, list.count);
    EXPECT_EQ(1u, Items()[0].fieldValues.count);
    return Items()[0].fieldValues.items[0].value;
  }
  std::string Error() const { return ErrorOf(status); }
};

// "id=text" of each value, joined by ";"; the text by data type.
std::string Describe(const QXValueStruct &v) {
  // Each data type gets a prefix and the union member it uses: 2 integer, 3 real, 4 and 10 text, 7
  // time in seconds since 1970, 13 day number and 14 seconds of the day. Any other type shows only
  // its number, e.g. "type12" for a currency value.
  switch (v.dataType) {
    case 0: return "NULL";
    case 2: return "i" + std::to_string(v.value.integerValue);
    case 3: return "r" + std::to_string(v.value.realValue);
    case 4: return "c" + std::string(v.value.text);
    case 7: return "t" + std::to_string(v.value.timeValue);
    case 10: return "d" + std::string(v.value.text);
    case 13: return "day" + std::to_string(v.value.dateValue);
    case 14: return "tod" + std::to_string(v.value.timeOfDay);
    default: return "type" + std::to_string(v.dataType);
  }
}
std::string Describe(const QXFieldValueList &values) {
  std::string all;
  for (uint32_t k = 0; k < values.count; ++k)
    all += (k ? ";" : "") + std::to_string(values.items[k].fieldId) + "=" + Describe(values.items[k].value);
  return all;
}

// A mapping of one form "F" (keys 1, 0) around the declarations of its
// element "doc".
std::string OneForm(const std::string &declarations, const std::string &docAttributes = "") {
  // Both key ids are empty. docAttributes goes straight into the start tag of doc, e.g. "
  // all=\"true\"" or " minOccurs=\"0\"".
  return "<qxDocMapping><formMapping><form formName=\"F\" primaryKeyId=\"\" foreignKeyId=\"\"/>"
         "<element name=\"doc\"" + docAttributes + ">" + declarations + "</element></formMapping></qxDocMapping>";
}
std::string Field(const std::string &name, int id, const std::string &type, const std::string &extra = "") {
  // extra goes into the element's start tag, which is how minOccurs, default, nillable or xmlType
  // reach a single field.
  return "<element name=\"" + name + "\" dataType=\"" + type + "\"" + extra + "><fieldMapping qxFieldId=\"" +
         std::to_string(id) + "\"/></element>";
}

class ComplexEntries : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    QXStatusList status{0, nullptr};
    // The parser is set up once for the whole suite, and a failure here stops the suite before any
    // test runs.
    ASSERT_EQ(0, InitXMLParser(&status));
    FreeQXStatusList(&status, 0);
  }
  // Each test starts with the UTF-8 client character set, whatever the test before it set.
  void SetUp() override { InitMbutilExt(CS_UTF8); }
};

// ---- the tree of items ------------------------------------------------------

const char kOrderMapping[] =
    "<xsd:qxDocMapping xmlns:xsd=\"urn:example:map\">"
    " <xsd:formMapping><xsd:form formName=\"Order\" primaryKeyId=\"179\" foreignKeyId=\"\"/>"
    "  <xsd:element name=\"order\">"
    "   <xsd:attribute name=\"id\" use=\"required\" dataType=\"string\"><xsd:fieldMapping qxFieldId=\"179\"/>"
    "   </xsd:attribute>"
    "   <xsd:element name=\"customer\" dataType=\"string\"><xsd:fieldMapping qxFieldId=\"8\"/></xsd:element>"
    "   <xsd:formMapping><xsd:form formName=\"Line\" primaryKeyId=\"\" foreignKeyId=\"536870913\""
    "      distinguishingKeyId=\"536870914\"/>"
    "    <xsd:element name=\"line\">"
    "     <xsd:element name=\"key\" dataType=\"string\"><xsd:fieldMapping qxFieldId=\"1\"/></xsd:element>"
    "     <xsd:element name=\"pos\" dataType=\"int\"><xsd:fieldMapping qxFieldId=\"536870914\"/></xsd:element>"
    "     <xsd:element name=\"note\" minOccurs=\"0\" dataType=\"string\"><xsd:fieldMapping qxFieldId=\"9\"/>"
    "     </xsd:element>"
    "    </xsd:element></xsd:formMapping>"
    "  </xsd:element></xsd:formMapping></xsd:qxDocMapping>";

std::string OrderInstance(int lines) {
  // Each line has key Kk and pos k but no note, which the mapping declares optional.
  std::string text = "<order id=\"A-1\">\n  <customer>Ann</customer>\n";
  for (int k = 1; k <= lines; ++k)
    text += "  <line><key>K" + std::to_string(k) + "</key><pos>" + std::to_string(k) + "</pos></line>\n";
  return text + "</order>";
}

TEST_F(ComplexEntries, OrderWithThreeLinesGivesOneItemWithThreeChildren) {
  Read read(kOrderMapping, OrderInstance(3));
  ASSERT_EQ(0, read.rc) << read.Error();
  ASSERT_EQ(1u, read.list.count);
  const ComplexEntryItem &order = read.Items()[0];
  EXPECT_STREQ("Order", order.formName);
  // The top item has no parent, and each line below points back to it.
  EXPECT_EQ(nullptr, order.parent);
  EXPECT_EQ(179u, order.primaryKeyId);
  EXPECT_EQ("cA-1", Describe(order.primaryKeyValue));
  EXPECT_EQ(179u, order.distinguishingKeyId);  // none given: the primary key
  EXPECT_EQ("179=cA-1;8=cAnn", Describe(order.fieldValues));
  ASSERT_EQ(3u, order.children.count);
  // children.items is untyped; for a create read it holds ComplexEntryItem records like the top
  // list.
  auto *lines = static_cast<ComplexEntryItem *>(order.children.items);
  for (uint32_t k = 0; k < 3; ++k) {
    const ComplexEntryItem &line = lines[k];
    SCOPED_TRACE(k);
    EXPECT_STREQ("Line", line.formName);
    EXPECT_EQ(&order, line.parent);
    EXPECT_EQ(536870913u, line.foreignKeyId);
    EXPECT_EQ(1u, line.primaryKeyId);
    EXPECT_EQ(0u, line.primaryKeyValue.dataType);  // id 1: left NULL for creation
    EXPECT_EQ(536870914u, line.distinguishingKeyId);
    EXPECT_EQ("i" + std::to_string(k + 1), Describe(line.distinguishingKeyValue));
    // Only mapped fields appear in fieldValues, in document order. The foreign key id 536870913 is
    // recorded but gets no value from the instance.
    EXPECT_EQ("1=cK" + std::to_string(k + 1) + ";536870914=i" + std::to_string(k + 1), Describe(line.fieldValues));
    EXPECT_EQ(0u, line.children.count);
  }
}

TEST_F(ComplexEntries, ModificationItemsCopyEveryKey) {
  // The true argument selects the set export, whose items keep the primary key value that creation
  // leaves NULL.
  Read read(kOrderMapping, OrderInstance(2), true);
  ASSERT_EQ(0, read.rc) << read.Error();
  ASSERT_EQ(1u, read.list.count);
  const ComplexEntrySetItem &order = read.SetItems()[0];
  ASSERT_EQ(2u, order.children.count);
  auto *lines = static_cast<ComplexEntrySetItem *>(order.children.items);
  EXPECT_EQ("cK2", Describe(lines[1].primaryKeyValue));
  EXPECT_EQ("i2", Describe(lines[1].distinguishingKeyValue));
  EXPECT_EQ(&order, lines[1].parent);
}

TEST_F(ComplexEntries, ManyRepeatedElementsKeepEveryRecordAndValue) {
  // 1000 lines check that the children array grows without losing order or parent pointers; the
  // last line keeps both.
  Read read(kOrderMapping, OrderInstance(1000));
  ASSERT_EQ(0, read.rc) << read.Error();
  const ComplexEntryItem &order = read.Items()[0];
  ASSERT_EQ(1000u, order.children.count);
  auto *lines = static_cast<ComplexEntryItem *>(order.children.items);
  EXPECT_EQ("1=cK1000;536870914=i1000", Describe(lines[999].fieldValues));
  EXPECT_EQ(&order, lines[999].parent);

  // Values of one record grow past every doubling.
  QXFieldValueList values{0, nullptr};
  // Each AppendFieldValue call adds one entry at the end of values and returns it, so the ids set
  // here must come back in the same order.
  for (uint32_t k = 0; k < 1000; ++k) qx::xml::AppendFieldValue(&values)->fieldId = k;
  ASSERT_EQ(1000u, values.count);
  for (uint32_t k = 0; k < 1000; ++k) ASSERT_EQ(k, values.items[k].fieldId);
  // FreeQXFieldValueList releases the array that the appends allocated.
  FreeQXFieldValueList(&values, 0);
}

// ---- particles --------------------------------------------------------------

struct ParticleCase {
  const char *name;
  std::string mapping;
  std::string instance;
  std::string expected;  // the values of the single item, "no item", or the error
};

TEST_F(ComplexEntries, Particles) {
  const std::string ab = Field("a", 1, "string") + Field("b", 2, "string");
  const std::string optionalB = Field("a", 1, "string") + Field("b", 2, "string", " minOccurs=\"0\"");
  // The choice's own fieldMapping, id 5, receives the name of the alternative found, so <y> gives
  // 5=cy as well as 7=i7.
  const std::string choice =
      "<choice><fieldMapping qxFieldId=\"5\"/>" + Field("x", 6, "int") + Field("y", 7, "int") + "</choice>";
  // When the optional choice matches nothing, its name field is still stored, as NULL, before the
  // next element's value.
  const std::string optionalChoice =
      "<choice minOccurs=\"0\"><fieldMapping qxFieldId=\"5\"/>" + Field("x", 6, "int") + "</choice>" +
      Field("z", 8, "string");
  // Attribute q is declared qualified in urn:q, so only p:q matches and the unqualified q is
  // ignored. d is absent, and its default fills both its field mappings, 10 and 11.
  const std::string attributes =
      "<attribute name=\"code\" use=\"required\" dataType=\"int\"><fieldMapping qxFieldId=\"3\"/></attribute>"
      "<attribute name=\"q\" form=\"qualified\" targetNamespace=\"urn:q\" dataType=\"string\">"
      "<fieldMapping qxFieldId=\"4\"/></attribute>"
      "<attribute name=\"d\" default=\"dflt\" dataType=\"string\"><fieldMapping qxFieldId=\"10\"/>"
      "<fieldMapping qxFieldId=\"11\"/></attribute>";
  // A nested form whose element sub is required. It may be left unmatched when its parent ends,
  // but any other element where sub is expected fails with an error naming sub.
  const std::string nestedForm =
      "<formMapping><form formName=\"G\" primaryKeyId=\"\" foreignKeyId=\"\"/><element name=\"sub\"/></formMapping>";
  // minOccurs makes a declaration optional only when it is exactly "0", so "00" stays required. A
  // repeated element outside a form mapping is not taken again, and the walk fails at the next
  // declaration. With all="true" children may come in any order but each at most once. An empty
  // element takes its declared default.
  const std::vector<ParticleCase> rows = {
      {"sequence", OneForm(ab), "<doc><a>1</a><b>2</b></doc>", "1=c1;2=c2"},
      {"optional element absent", OneForm(optionalB), "<doc><a>1</a></doc>", "1=c1"},
      {"optional form element absent", "<qxDocMapping>" + Field("top", 1, "string") +
           "<formMapping><form formName=\"G\" primaryKeyId=\"\" foreignKeyId=\"\"/>"
           "<element name=\"opt\" minOccurs=\"0\"/></formMapping></qxDocMapping>",
       "<top>t</top>", "no item"},
      {"form mapping left over at the end of its parent", OneForm(Field("a", 1, "string") + nestedForm),
       "<doc><a>1</a></doc>", "1=c1"},
      {"required form element before another element", OneForm(Field("a", 1, "string") + nestedForm),
       "<doc><a>1</a><zzz/></doc>", "8961 <sub>"},
      {"minOccurs 00 is required", OneForm(Field("a", 1, "string") + Field("b", 2, "string", " minOccurs=\"00\"")),
       "<doc><a>1</a></doc>", "8961 <b>"},
      {"required element absent before another", OneForm(ab), "<doc><b>2</b></doc>", "8961 <a>"},
      {"undeclared element", OneForm(ab), "<doc><a>1</a><b>2</b><c/></doc>", "8962 <c>"},
      {"element repeated outside a form mapping", OneForm(ab), "<doc><a>1</a><a>1</a><b>2</b></doc>",
       "8961 <b>"},
      {"choice records the chosen name", OneForm(choice), "<doc><y>7</y></doc>", "5=cy;7=i7"},
      {"required choice without a match", OneForm(choice + Field("z", 8, "string")), "<doc><z>1</z></doc>",
       "8961 <choice>"},
      {"optional choice without a match", OneForm(optionalChoice), "<doc><z>z</z></doc>", "5=NULL;8=cz"},
      {"all in any order", OneForm(ab, " all=\"true\""), "<doc><b>2</b><a>1</a></doc>", "1=c1;2=c2"},
      {"all with a repeated child", OneForm(ab, " all=\"true\""), "<doc><b>2</b><a>1</a><b>3</b></doc>",
       "8962 <b>"},
      {"all with a required child absent", OneForm(ab, " all=\"true\""), "<doc><b>2</b></doc>", "8961 <a>"},
      {"attributes", OneForm(attributes),
       "<doc xmlns:p=\"urn:q\" code=\"42\" q=\"unqualified\" p:q=\"qualified\"/>",
       "3=i42;4=cqualified;10=cdflt;11=cdflt"},
      {"required attribute absent", OneForm(attributes), "<doc/>", "8969 <code>"},
      {"element default and nil", OneForm(Field("a", 1, "string", " default=\"dv\"") +
                                          Field("b", 2, "string", " default=\"dv\"")),
       "<doc xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a/><b i:nil=\"false\"/></doc>",
       "1=cdv;2=NULL"},
      {"currency parts make one value",
       OneForm("<element name=\"amount\"><fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyValue\"/></element>"
               "<element name=\"cur\"><fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyCode\"/></element>"),
       "<doc><amount>12.50</amount><cur>EURO</cur></doc>", "20=type12"},
      {"wrong mapping root", "<mapping/>", "<doc/>", "8966 <encountered: mapping, expected: qxDocMapping>"},
      {"form mapping without form",
       "<qxDocMapping><formMapping><element name=\"doc\"/></formMapping></qxDocMapping>", "<doc/>",
       "8966 <encountered: element, expected: form>"},
      {"form mapping without element",
       "<qxDocMapping><formMapping><form formName=\"F\" primaryKeyId=\"\" foreignKeyId=\"\"/></formMapping>"
       "</qxDocMapping>",
       "<doc/>", "8966 <expected: element;>"},
      {"form without key", "<qxDocMapping><formMapping><form formName=\"F\" foreignKeyId=\"\"/>"
                           "<element name=\"doc\"/></formMapping></qxDocMapping>",
       "<doc/>", "8967 <element: form, missing attribute: primaryKeyId>"},
      {"unknown field part", OneForm("<element name=\"a\"><fieldMapping qxFieldId=\"1\" qxFieldPart=\"bogus\"/>"
                                     "</element>"),
       "<doc><a>1</a></doc>", "8944 bogus"},
      {"no data type", OneForm("<element name=\"a\"><fieldMapping qxFieldId=\"1\"/></element>"),
       "<doc><a>1</a></doc>", "8959 <>"},
      {"bad dateTime", OneForm(Field("a", 1, "dateTime")), "<doc><a>yesterday</a></doc>", "8957 yesterday"},
  };
  for (const ParticleCase &row : rows) {
    Read read(row.mapping, row.instance);
    std::string got;
    // A failed read must give rc 2 and leave the list empty with a null items pointer. A
    // successful read with no items is shown as "no item".
    if (read.rc != 0) {
      got = read.Error();
      EXPECT_EQ(2, read.rc) << row.name;
      EXPECT_EQ(0u, read.list.count) << row.name;
      EXPECT_EQ(nullptr, read.list.items) << row.name;
    } else if (read.list.count == 0) {
      got = "no item";
    } else {
      got = Describe(read.Items()[0].fieldValues);
    }
    EXPECT_EQ(row.expected, got) << row.name;
  }
}

// ---- values -----------------------------------------------------------------

TEST_F(ComplexEntries, ValueTable) {
  struct Row {
    const char *type;
    const char *text;
    std::string expected;
  };
  // Only "true" and "TRUE" give 1, so "True" gives 0, and int reads the leading digits of "12ab".
  // Large integer and long values stay as text (c) and decimal text (d), and float accepts a
  // comma. The +05:30 offset is taken off: 1078142400 - 19800 = 1078122600. Day numbers put gYear
  // 2004, its 1 January, 60 below 2004-03-01, and 12:30:00 is 12*3600 + 30*60 = 45000 seconds.
  const std::vector<Row> rows = {
      {"boolean", "TRUE", "i1"},
      {"boolean", "true", "i1"},
      {"boolean", "false", "i0"},
      {"boolean", "True", "i0"},
      {"int", "12ab", "i12"},
      {"short", "-7", "i-7"},
      {"integer", "123456789012345678901234", "c123456789012345678901234"},
      {"NCName", "abc", "cabc"},
      {"long", "9007199254740993", "d9007199254740993"},
      {"decimal", "1.50", "d1.50"},
      {"double", "2.5", "r2.500000"},
      {"float", "1,5", "r1.500000"},
      {"dateTime", "2004-03-01T12:00:00Z", "t1078142400"},
      {"dateTime", "2004-03-01T12:00:00+05:30", "t1078122600"},
      {"date", "2004-03-01", "day2453066"},
      {"date", "2004-03-01Z", "day2453066"},
      {"gYear", "2004", "day2453006"},
      {"time", "12:30:00", "tod45000"},
      {"date", "2004-13-01", "8957"},
      {"time", "25:00:00", "8957"},
      {"duration", "P1D", "cP1D"},
      {"hexBinary", "00", "8959 <hexBinary>"},
  };
  for (const Row &row : rows) {
    QXValueStruct value{};
    std::string got;
    try {
      // The arguments 0, 8, "" and nullptr are the same in every row; only the text and the type
      // name change.
      qx::xml::ComplexTextToValue(row.text, row.type, 0, 8, "", nullptr, &value);
      got = Describe(value);
    } catch (const QXXMLException &e) {
      // The message is added only when the expected string has a space, so rows expecting just
      // "8957" check the number alone.
      got = std::to_string(e.code()) + (row.expected.find(' ') == std::string::npos ? "" : " " + std::string(e.message()));
    }
    EXPECT_EQ(row.expected, got) << row.type << " " << row.text;
    // Each value, text ones included, is released before the next row.
    FreeQXValueStruct(&value, 0);
  }
  // The same table gives the texts back.
  for (const Row &row : {Row{"int", "-7", ""}, Row{"date", "2004-03-01", ""}, Row{"dateTime", "2004-03-01T12:00:00Z", ""},
                         Row{"gYearMonth", "2004-03", ""}, Row{"double", "0.5", ""}, Row{"decimal", "1.50", ""}}) {
    // A text turned into a value and back through ComplexValueToText comes out unchanged, e.g.
    // decimal "1.50" keeps its trailing zero and gYearMonth "2004-03" keeps its form.
    QXValueStruct value{};
    qx::xml::ComplexTextToValue(row.text, row.type, 0, 8, "", nullptr, &value);
    std::string text;
    qx::xml::ComplexValueToText(8, value, 0, row.type, &text);
    EXPECT_EQ(row.text, text) << row.type;
    FreeQXValueStruct(&value, 0);
  }
}

// Written texts go by the value's data type; the declaration's type name
// only picks the date kind.
TEST_F(ComplexEntries, ValueTexts) {
  ScopedUtc utc;
  // The diary text, fields separated by control characters, is written unchanged for data type 5.
  char diary[] = "1078142400\x04" "bob\x04" "note\x03";
  struct Row {
    QXValueStruct value;
    const char *typeName;
    std::string expected;
  };
  // v makes a value of the given data type and lets the row's lambda set the union member; it is
  // generic because the lambdas have different types.
  auto v = [](QXDataType type, auto assign) {
    QXValueStruct value{};
    value.dataType = type;
    assign(value);
    return value;
  };
  // An integer (2) is written as digits whatever the type name, "boolean" included, and a time (7)
  // is written in UTC with Z. Day number 2453066 is written as "2004" under gYear but refused
  // under string. Enum (6) and keyword (1) values have no text form and give 8959 with an empty
  // name.
  const std::vector<Row> rows = {
      {v(0, [](QXValueStruct &) {}), "int", ""},
      {v(2, [](QXValueStruct &x) { x.value.integerValue = -12; }), "string", "-12"},
      {v(2, [](QXValueStruct &x) { x.value.integerValue = 1; }), "boolean", "1"},
      {v(3, [](QXValueStruct &x) { x.value.realValue = -0.25; }), "double", "-0.25"},
      {v(5, [&](QXValueStruct &x) { x.value.text = diary; }), "string", diary},
      {v(7, [](QXValueStruct &x) { x.value.timeValue = 1078142400; }), "", "2004-03-01T12:00:00Z"},
      {v(13, [](QXValueStruct &x) { x.value.dateValue = 2453066; }), "gYear", "2004"},
      {v(13, [](QXValueStruct &x) { x.value.dateValue = 2453066; }), "string", "8959 <string>"},
      {v(14, [](QXValueStruct &x) { x.value.timeOfDay = 45000; }), "time", "12:30:00Z"},
      {v(6, [](QXValueStruct &x) { x.value.enumValue = 1; }), "int", "8959 <>"},
      {v(1, [](QXValueStruct &x) { x.value.keyword = 1; }), "string", "8959 <>"},
  };
  for (const Row &row : rows) {
    std::string text;
    try {
      qx::xml::ComplexValueToText(8, row.value, 0, row.typeName, &text);
    } catch (const QXXMLException &e) {
      text = std::to_string(e.code()) + " " + e.message();
    }
    EXPECT_EQ(row.expected, text) << row.value.dataType << " " << row.typeName;
  }  // A small real keeps its digits (no fixed six decimals).
  std::string text;
  // The check goes through strtod, so any text that reads back exactly as 1e-9 passes.
  qx::xml::ComplexValueToText(8, v(3, [](QXValueStruct &x) { x.value.realValue = 1e-9; }), 0, "double", &text);
  EXPECT_EQ(1e-9, std::strtod(text.c_str(), nullptr)) << text;
}

TEST_F(ComplexEntries, CurrencyPartsFillOneValue) {
  // Three elements feed one field, 20, through qxFieldPart, so only one value is built; data type
  // 12 holds a currency structure.
  Read read(OneForm("<element name=\"amount\" dataType=\"decimal\">"
                    "<fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyValue\"/></element>"
                    "<element name=\"cur\"><fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyCode\"/></element>"
                    "<element name=\"on\"><fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyConversionDate\"/>"
                    "</element>"),
            "<doc><amount>12.50</amount><cur>EURO</cur><on>2004-03-01T12:00:00Z</on></doc>");
  ASSERT_EQ(0, read.rc) << read.Error();
  ASSERT_EQ(12u, read.OnlyValue().dataType);
  const QXCurrencyStruct &currency = *read.OnlyValue().value.currency;
  EXPECT_STREQ("12.50", currency.value);
  // The four-letter "EURO" is cut to a three-byte code.
  EXPECT_STREQ("EUR", currency.currencyCode);
  // The conversion date is kept in seconds since 1970, 1078142400 for 2004-03-01T12:00:00Z.
  EXPECT_EQ(1078142400, currency.conversionDate);
}

std::string AttachmentMapping() {
  // all="true" lets the parts come in any order, which the size checks below use. data and size
  // are optional, and defaultAttachName names the attachment when its file element has no text.
  return OneForm(
      "<element name=\"file\"><fieldMapping qxFieldId=\"30\" qxFieldPart=\"attachmentName\"/></element>"
      "<element name=\"data\" minOccurs=\"0\"><fieldMapping qxFieldId=\"30\" qxFieldPart=\"attachmentData\""
      " defaultAttachName=\"unnamed\"/></element>"
      "<element name=\"size\" minOccurs=\"0\"><fieldMapping qxFieldId=\"30\" qxFieldPart=\"attachmentOrigSize\"/>"
      "</element>",
      " all=\"true\"");
}

TEST_F(ComplexEntries, AttachmentDataIsStoredAsACompressedBlock) {
  // "hello hello hello!" in base64, then its size.
  Read read(AttachmentMapping(), "<doc><file>h.txt</file><data>aGVsbG8gaGVsbG8gaGVsbG8h</data><size>18</size></doc>");
  ASSERT_EQ(0, read.rc) << read.Error();
  // Data type 11 is an attachment, and location type 2 keeps the compressed data in memory.
  ASSERT_EQ(11u, read.OnlyValue().dataType);
  const QXAttachStruct &attachment = *read.OnlyValue().value.attachment;
  EXPECT_STREQ("h.txt", attachment.name);
  EXPECT_EQ(18, attachment.originalSize);
  ASSERT_EQ(2u, attachment.location.locationType);
  const unsigned char *block = attachment.location.u.buf.buffer;
  // The block is at least 12 bytes, its length equals compressedSize and it starts with four fixed
  // bytes. cmpexpandbuffer allocates the expanded copy, released with free, and it must give back
  // all 18 bytes.
  ASSERT_GE(attachment.location.u.buf.bufferSize, 12u);
  EXPECT_EQ(static_cast<int32_t>(attachment.location.u.buf.bufferSize), attachment.compressedSize);
  EXPECT_EQ(0, std::memcmp(block, "\x1f\x8c\x02\x00", 4));
  char *expanded = nullptr;
  int length = 0;
  ASSERT_EQ(0, cmpexpandbuffer(block, static_cast<int>(attachment.location.u.buf.bufferSize), &expanded, &length));
  EXPECT_EQ("hello hello hello!", std::string(expanded, static_cast<size_t>(length)));
  std::free(expanded);

  // Without a name element the mapping's default name; a size that differs
  // from the decoded data in either order is refused.
  Read unnamed(AttachmentMapping(), "<doc><file/><data>aGk=</data></doc>");
  ASSERT_EQ(0, unnamed.rc) << unnamed.Error();
  EXPECT_STREQ("unnamed", unnamed.OnlyValue().value.attachment->name);
  // A size of 3 is checked against the decoded data whether it comes after the data or before it,
  // so the check waits until both parts are read. Either way the read fails with status 160 and no
  // items.
  for (const char *instance : {"<doc><file>a</file><data>aGk=</data><size>3</size></doc>",
                               "<doc><file>a</file><size>3</size><data>aGk=</data></doc>"}) {
    Read bad(AttachmentMapping(), instance);
    EXPECT_EQ("160 Original size element does not match the decoded attachment data", bad.Error()) << instance;
    EXPECT_EQ(0u, bad.list.count);
  }
  Read garbled(AttachmentMapping(), "<doc><file>a</file><data>aG@k=</data></doc>");
  // Data that is not valid base64 is refused as a value error naming the part.
  EXPECT_EQ("8957 <attachmentData>", garbled.Error());
  EXPECT_EQ(0u, garbled.list.count);
}

TEST_F(ComplexEntries, StatusHistoryTimesBecomeSeconds) {
  // Control characters travel as private-use code points (0x04 as U+F8E3).
  const std::string mapping = OneForm(Field("history", 15, "string"));
  // Field 15 holds the history. Each entry is a time, U+F8E3, a user and U+F8E2; times become
  // seconds since 1970, and the two marks become the bytes 0x04 and 0x03.
  struct Row {
    const char *text;
    std::string expected;
  };
  // A final user without its closing mark is dropped while its time is kept, and any text after
  // the last closing mark is dropped.
  const std::vector<Row> rows = {
      {"2004-03-01T12:00:00Z&#xF8E3;bob&#xF8E2;2004-03-01T12:00:01Z&#xF8E3;ann&#xF8E2;",
       "1078142400\x04" "bob\x03" "1078142401\x04" "ann\x03"},
      {"2004-03-01T12:00:00Z&#xF8E3;bob", "1078142400\x04"},  // the user part without its end is dropped
      {"2004-03-01T12:00:00Z&#xF8E3;bob&#xF8E2;tail", "1078142400\x04" "bob\x03"},
  };
  for (const Row &row : rows) {
    Read read(mapping, std::string("<doc><history>") + row.text + "</history></doc>");
    ASSERT_EQ(0, read.rc) << read.Error();
    const QXValueStruct &v = read.OnlyValue();
    ASSERT_EQ(4u, v.dataType);
    EXPECT_EQ(row.expected, v.value.text) << row.text;
  }
  Read bad(mapping, "<doc><history>noon&#xF8E3;bob&#xF8E2;</history></doc>");
  // A time that does not parse fails the read, and the message quotes the time text.
  EXPECT_EQ("8957 noon", bad.Error());
  EXPECT_EQ(0u, bad.list.count);
}

TEST_F(ComplexEntries, PasswordField) {
  // Field id 102 is treated as a password whichever element carries it.
  const std::string mapping = OneForm(Field("pw", 102, "string"));
  // password reads one instance with the given tag, stores the error text and returns the stored
  // value, or an empty string when the read failed.
  auto password = [&](const std::string &text, const char *tag, std::string *error) {
    Read read(mapping, "<doc><pw>" + text + "</pw></doc>", false, tag);
    *error = read.Error();
    return read.rc == 0 ? std::string(read.OnlyValue().value.text) : std::string();
  };
  std::string error;
  // A password block is deciphered with the general key.
  EXPECT_EQ("s3cret", password(passwordcheck::EncipherUnder(1, "s3cret"), nullptr, &error));
  // A block that does not decipher is an error, never a password.
  std::string broken = passwordcheck::EncipherUnder(1, "s3cret");
  // Replacing the character at index 40 with a different letter spoils the enciphered block.
  broken[40] = broken[40] == 'A' ? 'B' : 'A';
  EXPECT_EQ("", password(broken, nullptr, &error));
  EXPECT_NE("none", error);
  // With the creation and modification tags a plain text is stored as its digest.
  EXPECT_TRUE(passwordcheck::HashMatches(password("s3cret", "XMLCE", &error), "s3cret")) << error;
  // HashMatches checks that the stored text is a digest of "s3cret". Only the XMLCE and XMLSE tags
  // do this, and any other tag keeps the plain text.
  EXPECT_TRUE(passwordcheck::HashMatches(password("s3cret", "XMLSE", &error), "s3cret")) << error;
  EXPECT_EQ("s3cret", password("s3cret", "OTHER", &error));
  // A 30-character text of an older server is unscrambled.
  char scrambled[31] = "pw-of-old";
  // Scrambling must yield exactly 30 characters, which the next line checks; the array holds those
  // and a terminator.
  qx::crypto::ScrambleText(qx::crypto::GetKeySet()->scramblerKey1, scrambled);
  ASSERT_EQ(30u, std::strlen(scrambled));
  std::string escaped;
  // The scrambled bytes may include '<' or '&', which are escaped so the instance remains
  // well-formed XML.
  for (char c : std::string(scrambled)) escaped += c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c);
  EXPECT_EQ("pw-of-old", password(escaped, nullptr, &error)) << error;
}

// ---- dumps ------------------------------------------------------------------

struct InTempDir {
  std::string dir, previous;
  InTempDir() {
    char pattern[] = "/tmp/qxcomplexXXXXXX";
    dir = mkdtemp(pattern);
    char here[4096];
    // The current directory is saved so the destructor can go back to it before removing the
    // temporary one; the dumps land in the current directory.
    previous = getcwd(here, sizeof here);
    EXPECT_EQ(0, chdir(dir.c_str()));
  }
  ~InTempDir() {
    EXPECT_EQ(0, chdir(previous.c_str()));
    std::system(("rm -rf " + dir).c_str());
  }
};

TEST_F(ComplexEntries, DumpsAreOwnerOnlyMaskedAndFollowNoLink) {
  InTempDir temp;
  // User field 101 and password field 102, with a default, so the dumps can be searched for both
  // the password and its default.
  const std::string mapping = OneForm(Field("user", 101, "string") + Field("pw", 102, "string", " default=\"dfl-pw\""));
  const std::string instance = "<doc><user>ann</user><pw>Pa55word</pw></doc>";
  {
    Read read(mapping, instance);
    ASSERT_EQ(0, read.rc);
  }
  struct stat info;
  EXPECT_NE(0, stat("qxCreateInput.xml", &info));  // no logging variable: no file

  // With QXXMLLOGGING set, the create and set reads dump their mapping and input. The symlink
  // planted under the set input's name must not be followed.
  setenv("QXXMLLOGGING", "1", 1);
  symlink("target.xml", "qxSetInput.xml");
  {
    Read create(mapping, instance);
    ASSERT_EQ(0, create.rc);
    Read set(mapping, instance, true);
    ASSERT_EQ(0, set.rc);
  }
  unsetenv("QXXMLLOGGING");
  // Each dump is owner-only, mode 0600, and both the password and the mapping's password default
  // are replaced by eight asterisks. The user name stays, as the check after the loop shows.
  for (const char *name : {"qxCreateMapping.xml", "qxCreateInput.xml", "qxSetMapping.xml"}) {
    ASSERT_EQ(0, lstat(name, &info)) << name;
    EXPECT_EQ(0600u, info.st_mode & 0777) << name;
    std::string text = xmltest::ReadFile(name);
    EXPECT_EQ(std::string::npos, text.find("Pa55word")) << name;
    EXPECT_EQ(std::string::npos, text.find("dfl-pw")) << name;
    EXPECT_NE(std::string::npos, text.find("********")) << name;
  }
  EXPECT_NE(std::string::npos, xmltest::ReadFile("qxCreateInput.xml").find("ann"));
  // The link is left alone and nothing is written through it.
  ASSERT_EQ(0, lstat("qxSetInput.xml", &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // target.xml does not exist, so nothing was written through the link.
  EXPECT_NE(0, stat("target.xml", &info));
}

// ---- hostile input and arguments --------------------------------------------

TEST_F(ComplexEntries, HostileDocumentsFailCleanly) {
  // The secret file is the target of the external entity used below.
  std::string secret = xmltest::TempFile("complex_secret.txt", "TOP-SECRET");
  std::string laughs = xmltest::EntityBomb("doc", "<doc><a>", "</a></doc>");
  std::string deepMapping = "<qxDocMapping>";
  // 10000 nested, unclosed element declarations; the row expects 8941 for them, not 8940.
  for (int i = 0; i < 10000; ++i) deepMapping += "<element name=\"doc\">";
  const std::string mapping = OneForm(Field("a", 1, "string"));
  struct Row {
    const char *name;
    std::string mapping, instance;
    int32_t number;
  };
  const std::vector<Row> rows = {
      {"laughs", mapping, laughs, 8940},
      {"unclosed", mapping, "<doc><a>1</doc>", 8940},
      {"empty instance", mapping, "", 8940},
      {"empty mapping", "", "<doc/>", 8940},
      {"unknown encoding", mapping, "<?xml version=\"1.0\" encoding=\"no-such-set\"?><doc/>", 8940},
      {"broken UTF-8", mapping, "<doc><a>\xC3\x28\xFF</a></doc>", 8940},
      {"mapping 10000 deep", deepMapping, "<doc/>", 8941},
  };
  // Every hostile document must give rc 2, exactly one status entry with the expected number, and
  // no items.
  for (const Row &row : rows) {
    Read read(row.mapping, row.instance);
    EXPECT_EQ(2, read.rc) << row.name;
    ASSERT_EQ(1u, read.status.numItems) << row.name;
    EXPECT_EQ(row.number, read.status.statusList[0].messageNum) << row.name << ": " << read.Error();
    EXPECT_EQ(0u, read.list.count) << row.name;
  }
  // An external entity reads nothing.
  Read external(mapping, "<!DOCTYPE doc [<!ENTITY x SYSTEM \"file://" + secret + "\">]><doc><a>&x;</a></doc>");
  // The read may succeed or fail, but the secret text must appear neither in a value nor in the
  // error.
  if (external.rc == 0 && external.list.count) {
    EXPECT_EQ(std::string::npos, Describe(external.Items()[0].fieldValues).find("TOP-SECRET"));
  }
  EXPECT_EQ(std::string::npos, external.Error().find("TOP-SECRET"));
  std::remove(secret.c_str());

  // Declarations nested through choices are refused cleanly, never by stack.
  std::string deepDecl, deepInstance;
  // 200 levels of element and choice, each choice with an empty fieldMapping; the instance nests e
  // to the same depth.
  for (int i = 0; i < 200; ++i) deepDecl += "<element name=\"e\"><choice><fieldMapping/>";
  for (int i = 0; i < 200; ++i) deepDecl += "</choice></element>";
  for (int i = 0; i < 200; ++i) deepInstance += "<e>";
  for (int i = 0; i < 200; ++i) deepInstance += "</e>";
  Read deep("<qxDocMapping>" + deepDecl + "</qxDocMapping>", deepInstance);
  EXPECT_EQ(2, deep.rc);
  EXPECT_EQ(0u, deep.list.count);

  ComplexEntryList list{0, nullptr};
  // A null status pointer gives rc 4, and no status can be reported.
  EXPECT_EQ(4, GetComplexEntryCreateFromXML("<a/>", "<a/>", nullptr, &list, nullptr));
  QXStatusList status{0, nullptr};
  // A null mapping is reported as 8940 with rc 2.
  EXPECT_EQ(2, GetComplexEntrySetFromXML(nullptr, "<a/>", nullptr, &list, &status));
  EXPECT_EQ(8940, status.statusList[0].messageNum);
  FreeQXStatusList(&status, 0);
}

// ---- writing ----------------------------------------------------------------

// Entries built by hand for the writer; texts and arrays live as long as the
// builder.
class Entries {
 public:
  // texts_ owns the string, and the value points into its buffer. Appending to a deque leaves
  // earlier elements in place, so pointers handed out by earlier calls stay valid.
  QXFieldValueStruct Text(uint32_t id, const std::string &text) {
    QXFieldValueStruct v{};
    v.fieldId = id;
    v.value.dataType = 4;
    texts_.push_back(text);
    v.value.value.text = &texts_.back()[0];
    return v;
  }
  static QXFieldValueStruct Int(uint32_t id, int32_t n) {
    QXFieldValueStruct v{};
    v.fieldId = id;
    v.value.dataType = 2;
    v.value.value.integerValue = n;
    return v;
  }
  // A zeroed value has data type 0, the NULL value.
  static QXFieldValueStruct Null(uint32_t id) {
    QXFieldValueStruct v{};
    v.fieldId = id;
    return v;
  }
  // The values and children are kept in the builder, and the item only points at them. childCount
  // counts child lists, one per nested form mapping.
  ComplexEntryGetItem Item(std::vector<QXFieldValueStruct> values, std::vector<ComplexEntryGetList> children = {}) {
    values_.push_back(std::move(values));
    lists_.push_back(std::move(children));
    ComplexEntryGetItem item{};
    item.fieldValues = QXFieldValueList{static_cast<uint32_t>(values_.back().size()), values_.back().data()};
    item.childCount = static_cast<uint32_t>(lists_.back().size());
    item.children = lists_.back().data();
    return item;
  }
  ComplexEntryGetList List(std::vector<ComplexEntryGetItem> items) {
    items_.push_back(std::move(items));
    return ComplexEntryGetList{static_cast<uint32_t>(items_.back().size()), items_.back().data()};
  }
  QXFieldValueList Values(std::vector<QXFieldValueStruct> values) {
    values_.push_back(std::move(values));
    return QXFieldValueList{static_cast<uint32_t>(values_.back().size()), values_.back().data()};
  }

 private:
  std::deque<std::string> texts_;
  std::deque<std::vector<QXFieldValueStruct>> values_;
  std::deque<std::vector<ComplexEntryGetItem>> items_;
  std::deque<std::vector<ComplexEntryGetList>> lists_;
};

// One write through the export; the text and status list are released at
// the end.
struct Written {
  char *text = reinterpret_cast<char *>(0x1);  // garbage the export must overwrite
  QXStatusList status{0, nullptr};
  int rc;
  Written(const std::string &mapping, const std::vector<ComplexEntryGetList> &top,
          const QXFieldValueList *credentials = nullptr, unsigned char header = 0) {
    // An empty top vector is passed as null. header chooses whether an XML declaration is written,
    // as the call with 1 shows.
    rc = GetComplexEntryGetToXML(mapping.c_str(), top.empty() ? nullptr : top.data(), credentials, header, &text,
                                 &status);
  }
  ~Written() {
    // The export's text is released with free; when no text was made it is null.
    std::free(text);
    FreeQXStatusList(&status, 0);
  }
  std::string Text() const { return text ? text : "(null)"; }
  // The text, or the error as "number text".
  std::string Result() const { return rc == 0 ? Text() : ErrorOf(status); }
};

// xmllint reads every text as well-formed XML (one run for all).
bool WellFormed(const std::vector<std::string> &texts) {
  // Each text goes into its own temporary file, and one xmllint run checks them all; system
  // returns 0 only when every file parses. The files are removed whatever the result, and the
  // check needs xmllint on the PATH.
  std::vector<std::string> paths;
  std::string command = "xmllint --noout";
  for (const std::string &text : texts) {
    paths.push_back(xmltest::TempFile("complex_out" + std::to_string(paths.size()) + ".xml", text));
    command += " " + paths.back();
  }
  int rc = std::system(command.c_str());
  for (const std::string &path : paths) std::remove(path.c_str());
  return rc == 0;
}
bool WellFormed(const std::string &text) { return WellFormed(std::vector<std::string>{text}); }

// The declarations every document element carries. The DOM keeps attributes
// sorted by name, so xsd comes before xsi.
const char kNs[] = " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

TEST_F(ComplexEntries, WrittenOrderHasItsLinesInListOrder) {
  Entries e;
  // One order with lines K1 to K3; only the third has a note, and it contains "<" to test
  // escaping.
  std::vector<ComplexEntryGetList> top = {e.List({e.Item(
      {e.Text(179, "A-1"), e.Text(8, "Ann")},
      {e.List({e.Item({e.Text(1, "K1"), e.Int(536870914, 1)}), e.Item({e.Text(1, "K2"), e.Int(536870914, 2)}),
               e.Item({e.Text(1, "K3"), e.Int(536870914, 3), e.Text(9, "a < b")})})})})};
  // Header 1 writes a declaration naming DeclaredCharsetName, padded with 29 spaces, then a line
  // break; nesting is shown by tabs.
  Written out(kOrderMapping, top, nullptr, 1);
  ASSERT_EQ(0, out.rc) << ErrorOf(out.status);
  // A field the item does not carry, such as note in the first two lines, is written as an empty
  // element. An explicit NULL in an optional declaration is left out instead, as the NULL row
  // below shows.
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"" + qx::xml::DeclaredCharsetName() + "\"?>" + std::string(29, ' ') +
                "\n<order id=\"A-1\"" + kNs + ">\n"
                "\t<customer>Ann</customer>\n"
                "\t<line>\n\t\t<key>K1</key>\n\t\t<pos>1</pos>\n\t\t<note/>\n\t</line>\n"
                "\t<line>\n\t\t<key>K2</key>\n\t\t<pos>2</pos>\n\t\t<note/>\n\t</line>\n"
                "\t<line>\n\t\t<key>K3</key>\n\t\t<pos>3</pos>\n\t\t<note>a &lt; b</note>\n\t</line>\n"
                "</order>\n",
            out.Text());
  EXPECT_TRUE(WellFormed(out.Text()));
  // What was written reads back to the same entries.
  Read back(kOrderMapping, out.Text());
  // Reading the written text back gives the same values, the escaped "a &lt; b" included.
  ASSERT_EQ(0, back.rc) << back.Error();
  ASSERT_EQ(1u, back.list.count);
  ASSERT_EQ(3u, back.Items()[0].children.count);
  EXPECT_EQ("1=cK3;536870914=i3;9=ca < b",
            Describe(static_cast<ComplexEntryItem *>(back.Items()[0].children.items)[2].fieldValues));
}

struct WriterCase {
  const char *name;
  std::string mapping;
  std::vector<ComplexEntryGetList> top;
  std::string expected;  // the text without header, or the error
};

// A mapping of one form "F" whose element "doc" holds the declarations,
// around a form "L" whose element "line" may repeat.
std::string DocWithLines(const std::string &lineAttributes, const std::string &docDecls = "") {
  // lineAttributes go into the start tag of line, so each row sets minOccurs or maxOccurs of the
  // repeated form element.
  return "<qxDocMapping><formMapping><form formName=\"F\" primaryKeyId=\"\" foreignKeyId=\"\"/>"
         "<element name=\"doc\">" + docDecls +
         "<formMapping><form formName=\"L\" primaryKeyId=\"\" foreignKeyId=\"\"/>"
         "<element name=\"line\"" + lineAttributes + ">" + Field("n", 1, "int") +
         "</element></formMapping></element></formMapping></qxDocMapping>";
}

TEST_F(ComplexEntries, WriterCases) {
  ScopedUtc utc;
  Entries e;
  // doc wraps values and child lists into one top list holding one item. lines(count) gives that
  // item one child list of count lines, with n running from 1 to count.
  auto doc = [&](std::vector<QXFieldValueStruct> values, std::vector<ComplexEntryGetList> children = {}) {
    return std::vector<ComplexEntryGetList>{e.List({e.Item(std::move(values), std::move(children))})};
  };
  auto lines = [&](int count) {
    std::vector<ComplexEntryGetItem> items;
    for (int k = 1; k <= count; ++k) items.push_back(e.Item({Entries::Int(1, k)}));
    return doc({}, {e.List(items)});
  };
  const std::string line = "\t<line>\n\t\t<n>1</n>\n\t</line>\n";
  // a is nillable, b plain, c optional and d plain; the NULL row passes NULL for a, b and c only.
  const std::string nullDecls = Field("a", 1, "string", " nillable=\"true\"") + Field("b", 2, "string") +
                                Field("c", 3, "string", " minOccurs=\"0\"") + Field("d", 4, "string");
  // ns0 and ns1 are given to namespaces in order of first use, and an unqualified declaration gets
  // no prefix.
  const std::string namespaced =
      "<qxDocMapping><formMapping><form formName=\"F\" primaryKeyId=\"\" foreignKeyId=\"\"/>"
      "<element name=\"doc\" targetNamespace=\"urn:one\">" + Field("a", 1, "string") +
      "<element name=\"b\" targetNamespace=\"urn:two\"><element name=\"c\"/></element>" +
      "<element name=\"d\" form=\"unqualified\"/>"
      "<attribute name=\"q\"><textValue>v</textValue></attribute>"
      "<attribute name=\"u\" form=\"unqualified\"/>"
      "</element></formMapping></qxDocMapping>";
  // When writing, field 5 names the alternative, so "y" writes element y and a name that matches
  // none writes nothing.
  const std::string choice = "<choice><fieldMapping qxFieldId=\"5\"/>" + Field("x", 6, "int") +
                             Field("y", 7, "int") + "</choice>";
  // Username and password elements with no credentials list are written empty.
  const std::string credentials =
      "<element name=\"user\" qxUsername=\"true\"/><element name=\"pw\" qxPassword=\"true\"/>";
  // Too few entries for minOccurs give 8964, and too many for maxOccurs below the top give 8963.
  // At the top level only as many items as maxOccurs allows are written. With no top entries the
  // write succeeds with a null text, shown as "(null)". Attributes come out sorted by name, and an
  // empty status-history entry is written as time 0. substr(14) drops OneForm's "<qxDocMapping>"
  // so the attribute can go in.
  const std::vector<WriterCase> rows = {
      {"no entries without minOccurs", DocWithLines(""), lines(0), "8964 <line>"},
      {"no entries with minOccurs 0", DocWithLines(" minOccurs=\"0\""), lines(0), "<doc" + std::string(kNs) + "/>\n"},
      {"minOccurs 2", DocWithLines(" minOccurs=\"2\""), lines(1), "8964 <line>"},
      {"more entries than maxOccurs below the top", DocWithLines(" maxOccurs=\"2\""), lines(3), "8963 <line>"},
      {"maxOccurs unbounded", DocWithLines(" maxOccurs=\"unbounded\""), lines(2),
       "<doc" + std::string(kNs) + ">\n" + line + "\t<line>\n\t\t<n>2</n>\n\t</line>\n</doc>\n"},
      {"the top level writes what fits", OneForm("", " maxOccurs=\"1\""),
       {e.List({e.Item({}), e.Item({})})}, "<doc" + std::string(kNs) + "/>\n"},
      {"no entries at the top level", OneForm("", " minOccurs=\"0\""), {e.List({})}, "(null)"},
      {"no top-level lists at all", OneForm("", " minOccurs=\"0\""), {}, "(null)"},
      {"a child list the entry does not have", DocWithLines(" minOccurs=\"0\""),
       doc({}), "<doc" + std::string(kNs) + "/>\n"},
      {"NULL values by declaration", OneForm(nullDecls), doc({Entries::Null(1), Entries::Null(2), Entries::Null(3)}),
       "<doc" + std::string(kNs) + ">\n\t<a xsi:nil=\"true\"/>\n\t<b/>\n\t<d/>\n</doc>\n"},
      // A declaration's targetNamespace stays in force for its later siblings.
      {"namespaces", namespaced, doc({e.Text(1, "1")}),
       "<ns0:doc ns1:q=\"v\" u=\"\" xmlns:ns0=\"urn:one\" xmlns:ns1=\"urn:two\"" + std::string(kNs) +
           ">\n\t<ns0:a>1</ns0:a>\n\t<ns1:b>\n\t\t<ns1:c/>\n\t</ns1:b>\n\t<d/>\n</ns0:doc>\n"},
      {"xsi:type", "<qxDocMapping generateXsiType=\"true\">" + OneForm(Field("day", 1, "date") + Field("s", 2, "")).substr(14),
       doc({[] { QXFieldValueStruct v{}; v.fieldId = 1; v.value.dataType = 13; v.value.value.dateValue = 2453066; return v; }(),
            e.Text(2, "t")}),
       "<doc" + std::string(kNs) + ">\n\t<day xsi:type=\"xsd:date\">2004-03-01</day>\n\t<s>t</s>\n</doc>\n"},
      {"choice", OneForm(choice), doc({e.Text(5, "y"), Entries::Int(7, 7)}),
       "<doc" + std::string(kNs) + ">\n\t<y>7</y>\n</doc>\n"},
      {"choice of no alternative", OneForm(choice), doc({e.Text(5, "z")}), "<doc" + std::string(kNs) + "/>\n"},
      {"choice without its field mapping", OneForm("<choice>" + Field("x", 6, "int") + "</choice>"), doc({}),
       "8966 <encountered: element, expected: fieldMapping>"},
      {"attributes with and without a value",
       OneForm("<attribute name=\"n\" dataType=\"int\"><fieldMapping qxFieldId=\"1\"/></attribute>"
               "<attribute name=\"m\"><fieldMapping qxFieldId=\"2\"/></attribute>"),
       doc({Entries::Int(1, 42)}), "<doc m=\"\" n=\"42\"" + std::string(kNs) + "/>\n"},
      {"text value and imported XML",
       OneForm("<element name=\"t\"><textValue>fixed</textValue></element>" +
               Field("x", 1, "string", " xmlType=\"true\"")),
       doc({e.Text(1, "<p q=\"1\">in</p>")}),
       "<doc" + std::string(kNs) + ">\n\t<t>fixed</t>\n\t<x>\n\t\t<p q=\"1\">in</p>\n\t</x>\n</doc>\n"},
      {"status history", OneForm(Field("h", 15, "string")),
       doc({e.Text(15, "1078142400\x04" "bob\x03" "\x03" "1078142401\x04" "ann\x03")}),
       "<doc" + std::string(kNs) +
           ">\n\t<h>2004-03-01T12:00:00Z&#xF8E3;bob&#xF8E2;1970-01-01T00:00:00Z&#xF8E3;&#xF8E2;"
           "2004-03-01T12:00:01Z&#xF8E3;ann&#xF8E2;</h>\n</doc>\n"},
      {"malformed status history", OneForm(Field("h", 15, "string")), doc({e.Text(15, "1078142400bob\x03")}), "2 *"},
      {"a value without a text form", OneForm(Field("k", 1, "int")),
       doc({[] { QXFieldValueStruct v{}; v.fieldId = 1; v.value.dataType = 6; return v; }()}), "8959 <>"},
      {"field mapping without a field id", OneForm("<element name=\"a\"><fieldMapping/></element>"), doc({}),
       "8967 <element: fieldMapping, missing attribute: qxFieldId>"},
      {"element without a name", OneForm("<element/>"), doc({}), "8967 <element: element, missing attribute: name>"},
      {"wrong mapping root", "<mapping/>", doc({}), "8966 <encountered: mapping, expected: qxDocMapping>"},
      {"credentials without a list", OneForm(credentials), doc({}),
       "<doc" + std::string(kNs) + ">\n\t<user/>\n\t<pw/>\n</doc>\n"},
  };
  std::vector<std::string> written;
  for (const WriterCase &row : rows) {
    Written out(row.mapping, row.top);
    // A trailing "*" leaves the catalogue text open.
    if (row.expected.back() == '*') {
      EXPECT_EQ(row.expected.substr(0, row.expected.size() - 1), out.Result().substr(0, row.expected.size() - 1))
          << row.name;
    } else {
      EXPECT_EQ(row.expected, out.Result()) << row.name;
    }
    // Successful non-null texts are collected for one xmllint run at the end, and a failed write
    // must leave the text null.
    if (out.rc == 0 && out.text) written.push_back(out.Text());
    if (out.rc != 0) {
      EXPECT_EQ(nullptr, out.text) << row.name;
    }
  }
  EXPECT_TRUE(WellFormed(written));
}

TEST_F(ComplexEntries, WrittenPasswordsAndCredentials) {
  Entries e;
  const std::string mapping =
      OneForm(Field("pw", 102, "string") + "<element name=\"user\" qxUsername=\"true\"/>"
              "<element name=\"mine\" qxPassword=\"true\"/>");
  std::vector<ComplexEntryGetList> top = {e.List({e.Item({e.Text(102, "s3cret")})})};
  // Credential id 1 fills the qxUsername element and id 2 the qxPassword element, written as
  // given.
  QXFieldValueList credentials = e.Values({e.Text(1, "ann"), e.Text(2, "Pa55word")});
  Written out(mapping, top, &credentials);
  ASSERT_EQ(0, out.rc) << ErrorOf(out.status);
  // The password field is written enciphered, never in clear, and reads
  // back; the caller's own credentials are written as given.
  EXPECT_EQ(std::string::npos, out.Text().find("s3cret"));
  EXPECT_NE(std::string::npos, out.Text().find("<user>ann</user>"));
  EXPECT_NE(std::string::npos, out.Text().find("<mine>Pa55word</mine>"));
  // Read back with 102 as the password field and the credential elements as plain fields 1 and 2,
  // the enciphered text deciphers to "s3cret".
  Read back(OneForm(Field("pw", 102, "string") + Field("user", 1, "string") + Field("mine", 2, "string")),
            out.Text());
  ASSERT_EQ(0, back.rc) << back.Error();
  EXPECT_EQ("102=cs3cret;1=cann;2=cPa55word", Describe(back.Items()[0].fieldValues));

  // A password the block cannot take is an error, not a clear text.
  std::vector<ComplexEntryGetList> tooLong = {e.List({e.Item({e.Text(102, std::string(31, 'p'))})})};
  // The 31-character password makes the write fail with rc 2 and a null text.
  Written refused(mapping, tooLong, &credentials);
  EXPECT_EQ(2, refused.rc);
  EXPECT_EQ(nullptr, refused.text);
}

// Read, listed, written: the instance comes back in canonical form.
TEST_F(ComplexEntries, RoundTripThroughThreeLevels) {
  ScopedUtc utc;
  const std::string mapping =
      "<qxDocMapping generateXsiType=\"false\">"
      "<formMapping><form formName=\"Order\" primaryKeyId=\"179\" foreignKeyId=\"\"/>"
      " <element name=\"order\" targetNamespace=\"urn:example:order\">"
      "  <attribute name=\"id\" form=\"unqualified\" dataType=\"string\"><fieldMapping qxFieldId=\"179\"/>"
      "  </attribute>"
      "  <element name=\"placed\" dataType=\"dateTime\"><fieldMapping qxFieldId=\"3\"/></element>"
      "  <element name=\"money\" all=\"true\">"
      "   <element name=\"amount\"><fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyValue\"/></element>"
      "   <element name=\"code\"><fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyCode\"/></element>"
      "   <element name=\"rated\"><fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyConversionDate\"/>"
      "   </element>"
      "  </element>"
      "  <formMapping><form formName=\"Line\" primaryKeyId=\"\" foreignKeyId=\"536870913\"/>"
      "   <element name=\"line\" maxOccurs=\"unbounded\">"
      "    <attribute name=\"no\" form=\"unqualified\" dataType=\"int\"><fieldMapping qxFieldId=\"536870914\"/>"
      "    </attribute>"
      "    <choice><fieldMapping qxFieldId=\"5\"/>"
      "     <element name=\"sku\" dataType=\"string\"><fieldMapping qxFieldId=\"6\"/></element>"
      "     <element name=\"service\" dataType=\"date\"><fieldMapping qxFieldId=\"7\"/></element>"
      "    </choice>"
      "    <element name=\"at\" minOccurs=\"0\" dataType=\"time\"><fieldMapping qxFieldId=\"8\"/></element>"
      "    <formMapping><form formName=\"Part\" primaryKeyId=\"\" foreignKeyId=\"536870915\"/>"
      "     <element name=\"part\" minOccurs=\"0\" targetNamespace=\"urn:example:part\">"
      "      <element name=\"file\"><fieldMapping qxFieldId=\"30\" qxFieldPart=\"attachmentName\"/></element>"
      "      <element name=\"size\"><fieldMapping qxFieldId=\"30\" qxFieldPart=\"attachmentOrigSize\"/>"
      "      </element>"
      "      <element name=\"data\"><fieldMapping qxFieldId=\"30\" qxFieldPart=\"attachmentData\"/></element>"
      "      <element name=\"weight\" dataType=\"double\"><fieldMapping qxFieldId=\"31\"/></element>"
      "     </element>"
      "    </formMapping>"
      "   </element>"
      "  </formMapping>"
      " </element>"
      "</formMapping></qxDocMapping>";
  const std::string data =
      "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZy4gVGhlIHF1aWNrIGJy\n"
      "b3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZy4g\n";  // base64.encodebytes of the 90 bytes
  // The instance already uses the writer's prefixes, order and nesting, so its canonical form can
  // match the written text.
  const std::string instance =
      "<ns0:order xmlns:ns0=\"urn:example:order\" xmlns:ns1=\"urn:example:part\" id=\"A-1\">\n"
      " <ns0:placed>2004-03-01T12:00:00Z</ns0:placed>\n"
      " <ns0:money><ns0:amount>12.50</ns0:amount><ns0:code>EUR</ns0:code>"
      "<ns0:rated>2004-02-29T08:00:00Z</ns0:rated></ns0:money>\n"
      " <ns0:line no=\"1\"><ns0:sku>S-9</ns0:sku><ns0:at>12:30:00Z</ns0:at>\n"
      "  <ns1:part><ns1:file>a.txt</ns1:file><ns1:size>90</ns1:size><ns1:data>" + data +
      "</ns1:data><ns1:weight>0.5</ns1:weight></ns1:part>\n"
      "  <ns1:part><ns1:file>b.txt</ns1:file><ns1:size>0</ns1:size><ns1:data></ns1:data>"
      "<ns1:weight>-2.25</ns1:weight></ns1:part>\n"
      " </ns0:line>\n"
      " <ns0:line no=\"2\"><ns0:service>2004-03-02</ns0:service><ns0:at>00:00:01Z</ns0:at></ns0:line>\n"
      "</ns0:order>\n";
  Read read(mapping, instance);
  ASSERT_EQ(0, read.rc) << read.Error();
  QXXMLFormMapping forms{};
  QXStatusList status{0, nullptr};
  // GetComplexEntryGetFromXML builds the form tree from the mapping alone: Order, with Line below
  // it and Part below Line. FreeFormMapping releases it at the end.
  ASSERT_EQ(0, GetComplexEntryGetFromXML(mapping.c_str(), &forms, &status)) << ErrorOf(status);
  ASSERT_EQ(1u, forms.childCount);
  ASSERT_EQ(1u, forms.children[0].childCount);
  EXPECT_STREQ("Part", forms.children[0].children[0].formName);
  // ComplexGetView arranges the read's items into the lists the writer takes, following the form
  // tree; read and forms must stay alive while it is used.
  xmltest::ComplexGetView view(forms, read.list);
  std::vector<ComplexEntryGetList> top(view.TopLevel(), view.TopLevel() + 1);
  Written out(mapping, top, nullptr, 1);
  ASSERT_EQ(0, out.rc) << ErrorOf(out.status);
  EXPECT_TRUE(WellFormed(out.Text())) << out.Text();
  EXPECT_TRUE(xmltest::CanonicallyEqual(instance, out.Text()));
  // The base64 data is written back character for character, line breaks included.
  EXPECT_NE(std::string::npos, out.Text().find("<ns1:data>" + data + "</ns1:data>")) << out.Text();
  qx::xml::FreeFormMapping(&forms);
  FreeQXStatusList(&status, 0);
}

TEST_F(ComplexEntries, WriterDumpsAreOwnerOnlyAndMasked) {
  InTempDir temp;
  Entries e;
  const std::string mapping = OneForm(Field("pw", 102, "string", " default=\"dfl-pw\"") +
                                      "<element name=\"mine\" qxPassword=\"true\"/>"
                                      "<attribute name=\"a\" qxPassword=\"true\"/>");
  std::vector<ComplexEntryGetList> top = {e.List({e.Item({e.Text(102, "s3cret")})})};
  QXFieldValueList credentials = e.Values({e.Text(2, "Pa55word")});
  {
    Written out(mapping, top, &credentials);
    ASSERT_EQ(0, out.rc);
  }
  struct stat info;
  EXPECT_NE(0, stat("qxGetOutput.xml", &info));  // no logging variable: no file

  // Setting QX_LOG_XML_PARSE turns on the output dump qxGetOutput.xml. The symlink planted under
  // the mapping dump's name must be left alone.
  setenv("QX_LOG_XML_PARSE", "", 1);
  symlink("target.xml", "qxGetMapping.xml");
  std::string written;
  {
    Written out(mapping, top, &credentials);
    ASSERT_EQ(0, out.rc);
    written = out.Text();
  }
  unsetenv("QX_LOG_XML_PARSE");
  // Only the dump is masked: password fields, qxPassword elements and qxPassword attributes alike.
  EXPECT_NE(std::string::npos, written.find("Pa55word"));  // the caller's own text keeps it
  ASSERT_EQ(0, lstat("qxGetOutput.xml", &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  std::string dumped = xmltest::ReadFile("qxGetOutput.xml");
  EXPECT_EQ(std::string::npos, dumped.find("Pa55word")) << dumped;
  EXPECT_NE(std::string::npos, dumped.find("<mine>********</mine>")) << dumped;
  EXPECT_NE(std::string::npos, dumped.find("a=\"********\"")) << dumped;
  EXPECT_NE(std::string::npos, dumped.find("<pw>********</pw>")) << dumped;
  // The mapping dump was not written through the link; without the link it
  // appears, owner-only, with the password default masked.
  ASSERT_EQ(0, lstat("qxGetMapping.xml", &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_NE(0, stat("target.xml", &info));
  ASSERT_EQ(0, unlink("qxGetMapping.xml"));
  // QXXMLLOG turns on the mapping dump. With the link gone, the file is created owner-only, the
  // password default is masked and the field id is kept.
  setenv("QXXMLLOG", "1", 1);
  {
    Written out(mapping, top, &credentials);
    ASSERT_EQ(0, out.rc);
  }
  unsetenv("QXXMLLOG");
  ASSERT_EQ(0, lstat("qxGetMapping.xml", &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  dumped = xmltest::ReadFile("qxGetMapping.xml");
  EXPECT_EQ(std::string::npos, dumped.find("dfl-pw")) << dumped;
  EXPECT_NE(std::string::npos, dumped.find("qxFieldId=\"102\"")) << dumped;
}

TEST_F(ComplexEntries, WriterAndFormListRefuseHostileInput) {
  std::string deepMapping = "<qxDocMapping>";
  for (int i = 0; i < 10000; ++i) deepMapping += "<element name=\"doc\">";
  std::string deepDecl;
  // 300 levels of element and choice, each choice with a complete field mapping this time.
  for (int i = 0; i < 300; ++i) deepDecl += "<element name=\"e\"><choice><fieldMapping qxFieldId=\"1\"/>";
  for (int i = 0; i < 300; ++i) deepDecl += "</choice></element>";
  struct Row {
    const char *name;
    std::string mapping;
    int32_t number;
  };
  const std::vector<Row> rows = {
      {"laughs", xmltest::EntityBomb("qxDocMapping", "<qxDocMapping><element name=\"", "\"/></qxDocMapping>"), 8940},
      {"unclosed", "<qxDocMapping><element name=\"a\"></qxDocMapping>", 8940},
      {"empty", "", 8940},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such-set\"?><qxDocMapping/>", 8940},
      {"10000 deep", deepMapping, 8941},
      {"declarations nested through choices", "<qxDocMapping>" + deepDecl + "</qxDocMapping>", 8941},
  };
  for (const Row &row : rows) {
    Written out(row.mapping, {});
    // Each hostile mapping must give rc 2, one status entry with the expected number and a null
    // text.
    EXPECT_EQ(2, out.rc) << row.name;
    ASSERT_EQ(1u, out.status.numItems) << row.name;
    EXPECT_EQ(row.number, out.status.statusList[0].messageNum) << row.name << ": " << ErrorOf(out.status);
    EXPECT_EQ(nullptr, out.text) << row.name;
  }
  char *text = nullptr;
  // A null status pointer gives 4, and a null mapping gives rc 2 with 8940.
  EXPECT_EQ(4, GetComplexEntryGetToXML("<qxDocMapping/>", nullptr, nullptr, 0, &text, nullptr));
  QXStatusList status{0, nullptr};
  EXPECT_EQ(2, GetComplexEntryGetToXML(nullptr, nullptr, nullptr, 0, &text, &status));
  EXPECT_EQ(8940, status.statusList[0].messageNum);

  QXXMLFormMapping forms{};
  // The form-list export does the same: 4 without a status list, and for the deep mapping rc 2
  // with 8941 and no form tree.
  EXPECT_EQ(4, GetComplexEntryGetFromXML("<qxDocMapping/>", &forms, nullptr));
  EXPECT_EQ(2, GetComplexEntryGetFromXML(deepMapping.c_str(), &forms, &status));
  ASSERT_EQ(1u, status.numItems);
  EXPECT_EQ(8941, status.statusList[0].messageNum);
  EXPECT_EQ(nullptr, forms.children);
  FreeQXStatusList(&status, 0);
}

}  // namespace
