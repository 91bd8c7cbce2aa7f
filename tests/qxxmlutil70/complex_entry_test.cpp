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
#include <string>
#include <vector>

#include "common/xml_exception.h"
#include "entry/complex_mapping.h"
#include "entry/complex_reader.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "qx/utl/compress.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "password_checks.h"
#include "xml_test_support.h"

namespace {

using qx::xml::QXXMLException;

// One read through an export, its result and status list released at the end.
struct Read {
  bool setItems;
  ComplexEntryList list{7, reinterpret_cast<void *>(0x1)};  // garbage the export must overwrite
  QXStatusList status{0, nullptr};
  int rc;
  Read(const std::string &mapping, const std::string &instance, bool set = false, const char *tag = nullptr)
      : setItems(set) {
    rc = (set ? GetComplexEntrySetFromXML : GetComplexEntryCreateFromXML)(mapping.c_str(), instance.c_str(), tag,
                                                                         &list, &status);
  }
  ~Read() {
    FreeComplexEntryList(&list, setItems ? QX_COMPLEX_SET_ITEMS : QX_COMPLEX_CREATE_ITEMS);
    FreeQXStatusList(&status, 0);
  }
  ComplexEntryItem *Items() const { return static_cast<ComplexEntryItem *>(list.items); }
  ComplexEntrySetItem *SetItems() const { return static_cast<ComplexEntrySetItem *>(list.items); }
  // The single value of the single item.
  const QXValueStruct &OnlyValue() const {
    EXPECT_EQ(1u, list.count);
    EXPECT_EQ(1u, Items()[0].fieldValues.count);
    return Items()[0].fieldValues.items[0].value;
  }
  std::string Error() const {
    if (status.numItems == 0) return "none";
    // The appended text follows the catalogue text and " : ".
    const QXStatusStruct &entry = status.statusList[0];
    std::string text = entry.appendedText ? entry.appendedText : "";
    size_t after = text.find(" : ");
    return std::to_string(entry.messageNum) + " " + (after == std::string::npos ? text : text.substr(after + 3));
  }
};

// "id=text" of each value, joined by ";"; the text by data type.
std::string Describe(const QXValueStruct &v) {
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
  return "<qxDocMapping><formMapping><form formName=\"F\" primaryKeyId=\"\" foreignKeyId=\"\"/>"
         "<element name=\"doc\"" + docAttributes + ">" + declarations + "</element></formMapping></qxDocMapping>";
}
std::string Field(const std::string &name, int id, const std::string &type, const std::string &extra = "") {
  return "<element name=\"" + name + "\" dataType=\"" + type + "\"" + extra + "><fieldMapping qxFieldId=\"" +
         std::to_string(id) + "\"/></element>";
}

class ComplexEntries : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    QXStatusList status{0, nullptr};
    ASSERT_EQ(0, InitXMLParser(&status));
    FreeQXStatusList(&status, 0);
  }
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
  EXPECT_EQ(nullptr, order.parent);
  EXPECT_EQ(179u, order.primaryKeyId);
  EXPECT_EQ("cA-1", Describe(order.primaryKeyValue));
  EXPECT_EQ(179u, order.distinguishingKeyId);  // none given: the primary key
  EXPECT_EQ("179=cA-1;8=cAnn", Describe(order.fieldValues));
  ASSERT_EQ(3u, order.children.count);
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
    EXPECT_EQ("1=cK" + std::to_string(k + 1) + ";536870914=i" + std::to_string(k + 1), Describe(line.fieldValues));
    EXPECT_EQ(0u, line.children.count);
  }
}

TEST_F(ComplexEntries, ModificationItemsCopyEveryKey) {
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
  Read read(kOrderMapping, OrderInstance(1000));
  ASSERT_EQ(0, read.rc) << read.Error();
  const ComplexEntryItem &order = read.Items()[0];
  ASSERT_EQ(1000u, order.children.count);
  auto *lines = static_cast<ComplexEntryItem *>(order.children.items);
  EXPECT_EQ("1=cK1000;536870914=i1000", Describe(lines[999].fieldValues));
  EXPECT_EQ(&order, lines[999].parent);

  // Values of one record grow past every doubling.
  QXFieldValueList values{0, nullptr};
  for (uint32_t k = 0; k < 1000; ++k) qx::xml::AppendFieldValue(&values)->fieldId = k;
  ASSERT_EQ(1000u, values.count);
  for (uint32_t k = 0; k < 1000; ++k) ASSERT_EQ(k, values.items[k].fieldId);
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
  const std::string choice =
      "<choice><fieldMapping qxFieldId=\"5\"/>" + Field("x", 6, "int") + Field("y", 7, "int") + "</choice>";
  const std::string optionalChoice =
      "<choice minOccurs=\"0\"><fieldMapping qxFieldId=\"5\"/>" + Field("x", 6, "int") + "</choice>" +
      Field("z", 8, "string");
  const std::string attributes =
      "<attribute name=\"code\" use=\"required\" dataType=\"int\"><fieldMapping qxFieldId=\"3\"/></attribute>"
      "<attribute name=\"q\" form=\"qualified\" targetNamespace=\"urn:q\" dataType=\"string\">"
      "<fieldMapping qxFieldId=\"4\"/></attribute>"
      "<attribute name=\"d\" default=\"dflt\" dataType=\"string\"><fieldMapping qxFieldId=\"10\"/>"
      "<fieldMapping qxFieldId=\"11\"/></attribute>";
  const std::string nestedForm =
      "<formMapping><form formName=\"G\" primaryKeyId=\"\" foreignKeyId=\"\"/><element name=\"sub\"/></formMapping>";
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
      qx::xml::ComplexTextToValue(row.text, row.type, 0, 8, "", nullptr, &value);
      got = Describe(value);
    } catch (const QXXMLException &e) {
      got = std::to_string(e.code()) + (row.expected.find(' ') == std::string::npos ? "" : " " + std::string(e.message()));
    }
    EXPECT_EQ(row.expected, got) << row.type << " " << row.text;
    FreeQXValueStruct(&value, 0);
  }
  // The same table gives the texts back.
  for (const Row &row : {Row{"int", "-7", ""}, Row{"date", "2004-03-01", ""}, Row{"dateTime", "2004-03-01T12:00:00Z", ""}}) {
    QXValueStruct value{};
    qx::xml::ComplexTextToValue(row.text, row.type, 0, 8, "", nullptr, &value);
    std::string text;
    EXPECT_TRUE(qx::xml::ComplexValueToText(row.type, value, &text));
    EXPECT_EQ(row.text, text) << row.type;
    FreeQXValueStruct(&value, 0);
  }
}

TEST_F(ComplexEntries, CurrencyPartsFillOneValue) {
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
  EXPECT_STREQ("EUR", currency.currencyCode);
  EXPECT_EQ(1078142400, currency.conversionDate);
}

std::string AttachmentMapping() {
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
  ASSERT_EQ(11u, read.OnlyValue().dataType);
  const QXAttachStruct &attachment = *read.OnlyValue().value.attachment;
  EXPECT_STREQ("h.txt", attachment.name);
  EXPECT_EQ(18, attachment.originalSize);
  ASSERT_EQ(2u, attachment.location.locationType);
  const unsigned char *block = attachment.location.u.buf.buffer;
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
  for (const char *instance : {"<doc><file>a</file><data>aGk=</data><size>3</size></doc>",
                               "<doc><file>a</file><size>3</size><data>aGk=</data></doc>"}) {
    Read bad(AttachmentMapping(), instance);
    EXPECT_EQ("160 Original size element does not match the decoded attachment data", bad.Error()) << instance;
    EXPECT_EQ(0u, bad.list.count);
  }
  Read garbled(AttachmentMapping(), "<doc><file>a</file><data>aG@k=</data></doc>");
  EXPECT_EQ("8957 <attachmentData>", garbled.Error());
  EXPECT_EQ(0u, garbled.list.count);
}

TEST_F(ComplexEntries, StatusHistoryTimesBecomeSeconds) {
  // Control characters travel as private-use code points (0x04 as U+F8E3).
  const std::string mapping = OneForm(Field("history", 15, "string"));
  struct Row {
    const char *text;
    std::string expected;
  };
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
  EXPECT_EQ("8957 noon", bad.Error());
  EXPECT_EQ(0u, bad.list.count);
}

TEST_F(ComplexEntries, PasswordField) {
  const std::string mapping = OneForm(Field("pw", 102, "string"));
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
  broken[40] = broken[40] == 'A' ? 'B' : 'A';
  EXPECT_EQ("", password(broken, nullptr, &error));
  EXPECT_NE("none", error);
  // With the creation and modification tags a plain text is stored as its digest.
  EXPECT_TRUE(passwordcheck::HashMatches(password("s3cret", "XMLCE", &error), "s3cret")) << error;
  EXPECT_TRUE(passwordcheck::HashMatches(password("s3cret", "XMLSE", &error), "s3cret")) << error;
  EXPECT_EQ("s3cret", password("s3cret", "OTHER", &error));
  // A 30-character text of an older server is unscrambled.
  char scrambled[31] = "pw-of-old";
  qx::crypto::ScrambleText(qx::crypto::GetKeySet()->scramblerKey1, scrambled);
  ASSERT_EQ(30u, std::strlen(scrambled));
  std::string escaped;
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
  const std::string mapping = OneForm(Field("user", 101, "string") + Field("pw", 102, "string", " default=\"dfl-pw\""));
  const std::string instance = "<doc><user>ann</user><pw>Pa55word</pw></doc>";
  {
    Read read(mapping, instance);
    ASSERT_EQ(0, read.rc);
  }
  struct stat info;
  EXPECT_NE(0, stat("qxCreateInput.xml", &info));  // no logging variable: no file

  setenv("QXXMLLOGGING", "1", 1);
  symlink("target.xml", "qxSetInput.xml");
  {
    Read create(mapping, instance);
    ASSERT_EQ(0, create.rc);
    Read set(mapping, instance, true);
    ASSERT_EQ(0, set.rc);
  }
  unsetenv("QXXMLLOGGING");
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
  EXPECT_NE(0, stat("target.xml", &info));
}

// ---- hostile input and arguments --------------------------------------------

TEST_F(ComplexEntries, HostileDocumentsFailCleanly) {
  std::string secret = xmltest::TempFile("complex_secret.txt", "TOP-SECRET");
  std::string laughs = xmltest::EntityBomb("doc", "<doc><a>", "</a></doc>");
  std::string deepMapping = "<qxDocMapping>";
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
  for (const Row &row : rows) {
    Read read(row.mapping, row.instance);
    EXPECT_EQ(2, read.rc) << row.name;
    ASSERT_EQ(1u, read.status.numItems) << row.name;
    EXPECT_EQ(row.number, read.status.statusList[0].messageNum) << row.name << ": " << read.Error();
    EXPECT_EQ(0u, read.list.count) << row.name;
  }
  // An external entity reads nothing.
  Read external(mapping, "<!DOCTYPE doc [<!ENTITY x SYSTEM \"file://" + secret + "\">]><doc><a>&x;</a></doc>");
  if (external.rc == 0 && external.list.count) {
    EXPECT_EQ(std::string::npos, Describe(external.Items()[0].fieldValues).find("TOP-SECRET"));
  }
  EXPECT_EQ(std::string::npos, external.Error().find("TOP-SECRET"));
  std::remove(secret.c_str());

  // Declarations nested through choices are refused cleanly, never by stack.
  std::string deepDecl, deepInstance;
  for (int i = 0; i < 200; ++i) deepDecl += "<element name=\"e\"><choice><fieldMapping/>";
  for (int i = 0; i < 200; ++i) deepDecl += "</choice></element>";
  for (int i = 0; i < 200; ++i) deepInstance += "<e>";
  for (int i = 0; i < 200; ++i) deepInstance += "</e>";
  Read deep("<qxDocMapping>" + deepDecl + "</qxDocMapping>", deepInstance);
  EXPECT_EQ(2, deep.rc);
  EXPECT_EQ(0u, deep.list.count);

  ComplexEntryList list{0, nullptr};
  EXPECT_EQ(4, GetComplexEntryCreateFromXML("<a/>", "<a/>", nullptr, &list, nullptr));
  QXStatusList status{0, nullptr};
  EXPECT_EQ(2, GetComplexEntrySetFromXML(nullptr, "<a/>", nullptr, &list, &status));
  EXPECT_EQ(8940, status.statusList[0].messageNum);
  FreeQXStatusList(&status, 0);
}

}  // namespace
