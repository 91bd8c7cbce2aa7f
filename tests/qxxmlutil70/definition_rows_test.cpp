// Every arm of every tagged record the definition writer knows, written
// once: each gives its own element, and all the documents together pass an
// outside well-formedness check and use only names of the vocabulary.
#include <gtest/gtest.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/output_buffer.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "writer/emitter.h"
#include "writer/expressions.h"
#include "writer/objects.h"
#include "xml_test_support.h"

using namespace qx::xml;
using namespace qx::xml::rows;

namespace {

// Zeroed records that pointer members of the records under test point to;
// the writer only reads them.
alignas(16) unsigned char g_zeros[4096];

// Pairs a label with one written document; the label goes into failure messages, and CheckAll
// concatenates the texts.
struct Written {
  std::string what;
  std::string text;
};

// Each test collects its documents in docs_ through Keep or Export and must call CheckAll after
// the last one, since the outside checks only look at what has been collected by then.
class EveryRow : public ::testing::Test {
 protected:
  // The parser is set up once for the suite, while the UTF-8 charset is set again before every
  // test.
  static void SetUpTestSuite() { InitXMLParser(nullptr); }
  void SetUp() override { InitMbutilExt(CS_UTF8); }

  // The row over the record inside a `holder` element.
  std::string RowText(const Row &row, const void *record, int *rc) {
    // The `holder` element is the parent the row writes into, so an arm that writes nothing leaves
    // just `<holder/>`, which the unknown-code check relies on.
    auto *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    xercesc::DOMDocument *dom = impl->createDocument(nullptr, u"holder", nullptr);
    Ctx ctx(dom);
    *rc = WriteRow(ctx, dom->getDocumentElement(), row, record);
    XmlOutputBuffer buffer(80);
    // The text is serialized from the document element, so every kept row document is wrapped in
    // `holder`.
    WriteDomNodeText(0, dom->getDocumentElement(), &buffer);
    std::string text = buffer.GetText();
    // The text is already copied into a std::string here, so releasing the document, and every
    // node it owns, comes last.
    dom->release();
    return text;
  }

  // The element is matched as a plain substring, not parsed; a null element skips the check. The
  // text is kept even when the check fails, so CheckAll still sees it.
  void Keep(const std::string &what, const std::string &text, const char *element) {
    if (element) {
      EXPECT_NE(std::string::npos, text.find(element)) << what << "\n" << text;
    }
    docs_.push_back({what, text});
  }

  // Runs one writer call into string output, expects a zero return, frees the status list whatever
  // it holds, and keeps the text. When no text was produced, an empty string is kept, so any
  // element check on it fails.
  template <class Call>
  void Export(const std::string &what, const char *element, Call call) {
    QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
    QXStatusList status{0, nullptr};
    EXPECT_EQ(0, call(&doc, &status)) << what;
    FreeQXStatusList(&status, 0);
    Keep(what, doc.u.text ? doc.u.text : "", element);
    // Freed only after Keep has copied the text; a null text makes this a no-op.
    std::free(doc.u.text);
  }

  // All documents at once: xmllint reads them well-formed, and Python finds
  // only names of the vocabulary among their elements and attributes.
  void CheckAll() {
    // Wrapping every document in one `all` root lets the many documents be read as a single
    // well-formed file.
    std::string all = "<all>\n";
    for (const Written &w : docs_) all += w.text;
    all += "</all>\n";
    std::string path = xmltest::TempFile("every_row.xml", all);
    // xmllint must be on the PATH; a nonzero exit, meaning a parse error or a failed launch, fails
    // the expectation.
    EXPECT_EQ(0, std::system(("xmllint --noout " + path).c_str()));
    // The script reads this file and keeps the quoted third argument of each QX_XML_NAME(number,
    // word, "name") line: a line QX_XML_NAME(3, foo, "bar") adds "bar" to the vocabulary.
    std::string names = std::string(QX_XML_NAMES_DEF);
    std::string script =
        "import re, sys, xml.etree.ElementTree as E\n"
        "names = set(re.findall(r'QX_XML_NAME\\(\\d+, \\w+, \"([^\"]+)\"\\)', open(sys.argv[1]).read()))\n"
        "XSI = '{http://www.w3.org/2001/XMLSchema-instance}'\n"
        "bad = set()\n"
        "for e in E.parse(sys.argv[2]).getroot().iter():\n"
        "    if e.tag == 'all' or e.tag == 'holder': continue\n"
        "    tag = e.tag.split('}')[-1]\n"
        "    if tag not in names: bad.add(tag)\n"
        "    for a in e.attrib:\n"
        "        n = 'xsi:' + a[len(XSI):] if a.startswith(XSI) else a\n"
        "        if n not in names: bad.add(n)\n"
        "print(sorted(bad)) if bad else None\n"
        "sys.exit(1 if bad else 0)\n";
    // In the script, the wrapper tags `all` and `holder` are skipped, namespaced tags lose their
    // `{uri}` part, and attributes in the schema-instance namespace are renamed back to
    // `xsi:name`. The vocabulary must therefore list those attributes with the `xsi:` prefix.
    std::string ps = xmltest::TempFile("names.py", script);
    // The names file goes first and the documents second, matching sys.argv[1] and sys.argv[2] in
    // the script.
    EXPECT_EQ(0, std::system((xmltest::Python() + " " + ps + " " + names + " " + path).c_str()));
    // EXPECT failures do not return early, so the temporary files are removed even when a check
    // fails.
    std::remove(path.c_str());
    std::remove(ps.c_str());
  }

  // gtest builds a fresh fixture for each test, so each CheckAll sees only its own test's
  // documents.
  std::vector<Written> docs_;
};

// Sets the pointer member at `offset` of a record to the zeroed records.
void PointAtZeros(void *record, size_t offset) {
  // The address is copied bytewise into the raw record, so the store does not depend on the byte
  // buffer being aligned for a pointer.
  void *zeros = g_zeros;
  std::memcpy(static_cast<char *>(record) + offset, &zeros, sizeof zeros);
}

// Writes each listed arm of the four tagged-record families once, checks that unlisted codes write
// nothing, and checks that the records and g_zeros are left unchanged.
TEST_F(EveryRow, TaggedRecordsOfExpressions) {
  struct Arm {
    const char *family;
    const ArmSet *arms;
    size_t size;  // of the tagged record
    // This is where the member of every arm sits; for arms in pointerCodes, it is the pointer set
    // to g_zeros.
    size_t unionOffset;
    std::vector<std::pair<uint32_t, const char *>> codes;  // code, element it gives
    std::vector<uint32_t> pointerCodes;                   // arms whose member is a pointer
  };
  // For pointer arms such as value 9 (byteList) or qualifier 4, the member points at zeroed memory
  // rather than being null, so the writer has a record to read.
  const std::vector<Arm> families = {
      {"value", &kValue, sizeof(QXValueStruct), offsetof(QXValueStruct, value),
       {{0, "<nullValue/>"}, {1, "<keywordValue>"}, {2, "<integerValue>"}, {3, "<realValue>"},
        {4, "<characterValue"}, {5, "<diaryValue"}, {6, "<enumValue>"}, {7, "<timeValue>"}, {8, "<maskValue>"},
        {9, "<byteList type=\"userDefined\""}, {10, "<decimalValue"}, {11, "<attachmentValue"}, {12, "<currency>"},
        {13, "<dateValue>"}, {14, "<timeOfDayValue>"}, {40, "<unsignedLongValue>"}, {41, "<coordinateList"},
        {42, "<viewValue"}, {43, "<displayValue"}},
       {9, 11, 12, 41}},
      {"qualifier", &kQualifier, sizeof(QXQualifierStruct), offsetof(QXQualifierStruct, u),
       {{1, "<and>"}, {2, "<or>"}, {3, "<not"}, {4, "<relationalOperation>"}, {5, "<fieldID>"}},
       {4}},
      {"operand", &kOperand, sizeof(QXFieldValueOrArithStruct), offsetof(QXFieldValueOrArithStruct, u),
       {{1, "<fieldID>"}, {2, "<value>"}, {3, "<arithmeticOperation>"}, {4, "<statusHistoryValue>"},
        {5, "<valueList"}, {6, "<currencyPart>"}, {50, "<transactionValueFieldID>"},
        {51, "<databaseValueFieldID>"}, {52, "<variable>"}, {53, "<queryValue>"},
        {54, "<currencyPartTransaction>"}, {55, "<currencyPartDatabase>"}, {56, "<currencyPartCurrent>"},
        {99, "<currentValueFieldID>"}},
       {3, 6, 53, 54, 55, 56}},
      {"assignment", &kAssign, sizeof(QXAssignStruct), offsetof(QXAssignStruct, u),
       {{1, "<value>"}, {2, "<field>"}, {3, "<process>"}, {4, "<arithmetic>"}, {5, "<function>"}, {6, "<dde>"},
        {7, "<sql>"}, {8, "<filterAPI>"}},
       {2, 4, 5, 6, 7, 8}},
  };
  for (const Arm &f : families) {
    for (const auto &[code, element] : f.codes) {
      // Each code gets a fresh zeroed record, so nothing carries over from the previous arm.
      std::vector<unsigned char> record(f.size, 0);
      // The code goes into the first four bytes, so the tag is taken to sit at offset 0 of each
      // tagged record.
      std::memcpy(record.data(), &code, sizeof code);
      for (uint32_t p : f.pointerCodes)
        if (p == code) PointAtZeros(record.data(), f.unionOffset);
      // The copy is compared after writing to show that the writer leaves the record untouched.
      const std::vector<unsigned char> before = record;
      int rc = -1;
      // Labels such as "value 9" or "operand 53" identify the arm in failure output.
      std::string what = std::string(f.family) + " " + std::to_string(code);
      Keep(what, RowText(A(N_unknown, 0, *f.arms), record.data(), &rc), element);
      EXPECT_EQ(0, rc) << what;
      EXPECT_EQ(before, record) << what;
    }
    // A code without an arm writes nothing.
    std::vector<unsigned char> record(f.size, 0);
    // Code 77 has no entry in any of the four families' code lists.
    uint32_t unknown = 77;
    std::memcpy(record.data(), &unknown, sizeof unknown);
    int rc = -1;
    // An empty `holder` is serialized as the self-closing tag plus a newline, so this exact match
    // shows that the arm wrote nothing.
    EXPECT_EQ("<holder/>\n", RowText(A(N_unknown, 0, *f.arms), record.data(), &rc)) << f.family;
  }
  // ASSERT stops the test before CheckAll if the writer changed any shared zero byte.
  for (unsigned char z : g_zeros) ASSERT_EQ(0, z);
  CheckAll();
}

TEST_F(EveryRow, ActionsOfEachKind) {
  // Index 0 of kElements is an empty placeholder, so the kind indexes the list directly: kind 4
  // expects "<setFields>".
  for (uint32_t kind = 1; kind <= 11; ++kind) {
    QXFilterActionStruct action{};
    action.action = kind;
    // A one-item list holds the action; the same list goes into two argument positions of the
    // filter call, and Keep only needs the element to occur at least once.
    QXFilterActionList list{1, &action};
    static const char *const kElements[] = {"",          "<notify>", "<message>", "<logToFile>",
                                            "<setFields>", "<runProcess>", "<pushFields>", "<sql>",
                                            "<goto>",    "<callGuide>", "<exitGuide>", "<gotoGuide>"};
    Export("filter action " + std::to_string(kind), kElements[kind], [&](QXXMLOutputDoc *d, QXStatusList *s) {
      return SetFilterToXML(d, 0, "F", nullptr, nullptr, nullptr, nullptr, nullptr, &list, &list, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, s);
    });
    // Time type 1 is the one that gives `<interval>` in the loop below; here it only supplies an
    // escalation time to go with the action.
    QXEscalationTmStruct time{1, {}};
    Export("escalation action " + std::to_string(kind), kElements[kind], [&](QXXMLOutputDoc *d, QXStatusList *s) {
      return SetEscalationToXML(d, 0, "E", &time, nullptr, nullptr, nullptr, &list, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, s);
    });
  }
  // There are 17 active-link kinds behind a placeholder at index 0; kind 16 expects the empty
  // element `<wait/>`.
  static const char *const kActiveLinkElements[] = {
      "",           "<macro>",        "<setFields>",   "<runProcess>", "<message>",     "<changeField>",
      "<dde>",      "<pushFields>",   "<sql>",         "<oleAutomation>", "<openWindow>", "<commitChanges>",
      "<closeWindow>", "<callGuide>", "<exitGuide>",   "<gotoGuide>",  "<wait/>",       "<goto>"};
  for (uint32_t kind = 1; kind <= 17; ++kind) {
    QXActiveLinkActionStruct action{};
    action.action = kind;
    QXActiveLinkActionList list{1, &action};
    Export("active-link action " + std::to_string(kind), kActiveLinkElements[kind],
           [&](QXXMLOutputDoc *d, QXStatusList *s) {
             return SetActiveLinkToXML(d, 0, "A", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, &list, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, s);
           });
  }
  for (uint32_t type = 1; type <= 2; ++type) {
    QXEscalationTmStruct time{};
    time.escalationTmType = type;
    Export("escalation time " + std::to_string(type), type == 1 ? "<interval>" : "<time>",
           [&](QXXMLOutputDoc *d, QXStatusList *s) {
             return SetEscalationToXML(d, 0, "E", &time, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
           });
  }
  CheckAll();
}

TEST_F(EveryRow, ObjectsOfEachKind) {
  // Types 0 and 5 are checked only by the root `<menu xmlns`; the others match a quoted value
  // ending in the menu type's name.
  static const char *const kMenuTypes[] = {"<menu xmlns", "characterMenu\"", "queryMenu\"", "fileMenu\"",
                                           "sqlMenu\"",   "<menu xmlns",     "dataDictionaryMenu\""};
  for (uint32_t type = 0; type <= 6; ++type) {
    // Only type 6 runs twice, with structType 1 and 2, and both runs share the label "menu 6".
    for (uint32_t structType = 1; structType <= (type == 6 ? 2u : 1u); ++structType) {
      QXCharMenuStruct menu{};
      menu.menuType = type;
      if (type == 6) menu.u.dataDictionaryMenu.structType = structType;
      Export("menu " + std::to_string(type), kMenuTypes[type], [&](QXXMLOutputDoc *d, QXStatusList *s) {
        return SetMenuToXML(d, 0, "M", nullptr, &menu, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            s);
      });
    }
  }
  // Limits of each data type: an element `limits` only for the types that
  // have a form; a field of each mapping kind.
  for (uint32_t type = 0; type <= 44; ++type) {
    QXFieldInfoStruct field{};
    // The field's own data type stays fixed; only the limits' data type varies across 0 to 44.
    field.dataType = 4;
    field.limits.dataType = type;
    // This cycles the mapping kinds 0 to 4 across the types; for example, type 7 gets mapping kind
    // 2.
    field.fieldMapping.fieldType = type % 5;
    // Fifteen types expect a `limits` element; type 7, for example, must write none.
    const bool hasLimits = type == 2 || type == 3 || type == 4 || type == 5 || type == 6 || type == 8 ||
                           type == 10 || type == 11 || type == 12 || type == 13 || type == 33 || type == 34 ||
                           type == 37 || type == 42 || type == 43;
    QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
    QXStatusList status{0, nullptr};
    QXFieldInfoList fields{1, &field};
    // ASSERT ends the test on a failing call before its text is read.
    ASSERT_EQ(0, SetSchemaToXML(&doc, 0, "F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, &fields, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, &status));
    std::string text = doc.u.text;
    std::free(doc.u.text);
    EXPECT_EQ(hasLimits, text.find("<limits") != std::string::npos) << "limits of type " << type << "\n" << text;
    // A null element skips Keep's check, since the presence of `limits` was already checked
    // against hasLimits above.
    Keep("limits " + std::to_string(type), text, nullptr);
  }
  static const char *const kContainerTypes[] = {"", "activeLinkGuide", "application", "packingList", "filterGuide",
                                                "webService"};
  for (uint32_t type = 1; type <= 5; ++type) {
    // There are three references, with data types 0, 1 and 2, so one of each is written inside
    // each container.
    QXReferenceStruct refs[3]{};
    for (uint32_t k = 0; k < 3; ++k) refs[k].reference.dataType = k;
    QXReferenceList references{3, refs};
    // The bare type name is matched anywhere in the text, so it may be found as an element or as
    // an attribute value.
    Export(std::string("container ") + kContainerTypes[type], kContainerTypes[type],
           [&](QXXMLOutputDoc *d, QXStatusList *s) {
             return SetContainerToXML(d, 0, "C", nullptr, nullptr, nullptr, nullptr, nullptr, &type, &references,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
           });
  }
  // Types 1 and 4 expect self-closing elements, so those form kinds write no content.
  static const char *const kFormTypes[] = {"", "<regularForm/>", "<joinForm>", "<viewForm>", "<dialogForm/>",
                                           "<vendorForm>"};
  for (uint32_t type = 1; type <= 5; ++type) {
    QXCompoundSchema schema{};
    schema.schemaType = type;
    Export(std::string("form ") + std::to_string(type), kFormTypes[type], [&](QXXMLOutputDoc *d, QXStatusList *s) {
      return SetSchemaToXML(d, 0, "F", &schema, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, s);
    });
  }
  // The same zero is passed to every numeric pointer argument, and the strings are all empty.
  uint32_t zero = 0;
  Export("distributed mapping", "<distributedMapping", [&](QXXMLOutputDoc *d, QXStatusList *s) {
    return SetDSOMappingToXML(d, 0, "M", "", "", "", "", &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero,
                              &zero, nullptr, "", "", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              s);
  });
  CheckAll();
}

}  // namespace
