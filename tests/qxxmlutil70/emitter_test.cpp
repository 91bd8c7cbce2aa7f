// The emitter's bytes, output documents, and the document frame: header and
// footer byte for byte in a UTF-8 and a windows-1252 process, and a file
// built from header, objects and footer that an outside reader accepts.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xercesc/dom/DOMCDATASection.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/output_buffer.h"
#include "common/xml_exception.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qxwin/codepage.h"
#include "qx/utl/charset.h"
#include "writer/doc_frame.h"
#include "writer/emitter.h"

using namespace qx::xml;
using xercesc::DOMDocument;
using xercesc::DOMElement;



namespace {

// Each test builds its nodes in a fresh DOM document from the "Core" implementation and releases
// it in TearDown, which frees every node created from it. The parser library is set up once for
// the suite, and the charset is reset to UTF-8 before every test, so text is written as UTF-8
// bytes.
class Emitter : public ::testing::Test {
 protected:
  // Runs once before any test of the suite, so the parser library is ready before SetUp asks the
  // registry for a DOM implementation.
  static void SetUpTestSuite() { InitXMLParser(nullptr); }
  void SetUp() override {
    // Set before every test because HeaderAndFooterBytes switches the process to the locale's code
    // page; if that test stopped before restoring UTF-8, later tests would still start from UTF-8.
    InitMbutilExt(CS_UTF8);
    auto *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    // The document element is never written; the document only serves as the owner of the
    // unattached nodes each test creates.
    doc_ = impl->createDocument(nullptr, u"holder", nullptr);
  }
  void TearDown() override { doc_->release(); }

  // Writes `node` at indent level `depth` into a fresh buffer and returns the bytes. The emitter's
  // return code is checked here, so each test only compares strings.
  std::string Write(int depth, const xercesc::DOMNode *node) {
    XmlOutputBuffer buffer(80);
    EXPECT_EQ(0, WriteDomNodeText(depth, node, &buffer));
    return buffer.GetText();
  }
  // The element is owned by doc_ but attached to nothing, so it can be written on its own as the
  // top node.
  DOMElement *Element(const char16_t *name) { return doc_->createElement(name); }

  DOMDocument *doc_ = nullptr;
};

// One tab per depth level. An element with only text stays on one line, an element with element
// children puts each child on its own line, and a childless element is written self-closing.
TEST_F(Emitter, LayoutOfNestedElementsTextAndEmptyElements) {
  DOMElement *a = Element(u"a");
  DOMElement *b = Element(u"b");
  b->appendChild(doc_->createTextNode(u"x&y"));
  a->appendChild(b);
  // At depth 1, `<a>` gets one tab, its child `b` gets two, and `</a>` goes back to one. The `&`
  // in the text becomes `&amp;`.
  EXPECT_EQ("\t<a>\n\t\t<b>x&amp;y</b>\n\t</a>\n", Write(1, a));
  EXPECT_EQ("\t\t<c/>\n", Write(2, Element(u"c")));
  // The same tree at depth 0: no tab before `<a>` or `</a>`, and one tab before `<b>`.
  EXPECT_EQ("<a>\n\t<b>x&amp;y</b>\n</a>\n", Write(0, a)) << "no indent before the end tag at depth 0";
}

TEST_F(Emitter, EscapingOfTextAndAttributes) {
  struct Row {
    const char16_t *text;
    const char *written;
  };
  // Tab and LF pass through and CR becomes &#13;. Other control bytes become references to
  // private-use characters, with 0x01 giving U+F8E0 and 0x1F giving U+F8FE. Non-ASCII text is
  // written as UTF-8 bytes. Double quotes and angle brackets are escaped, apostrophes are not.
  // U+F8E1 is written as the same reference the mapping uses, while U+F8E8 passes as its three
  // UTF-8 bytes.
  const Row rows[] = {
      {u"\u0001", "&#xF8E0;"},
      // A raw CR would be read back as LF.
      {u"a\tb\nc\rd", "a\tb\nc&#13;d"},
      {u"\r\n", "&#13;\n"},
      {u"\u00e9", "\xc3\xa9"},
      {u"it's \"q\" <b>", "it's &quot;q&quot; &lt;b&gt;"},
      {u"\uF8E1", "&#xF8E1;"},  // read back as byte 0x02, written as it was read
      {u"\uF8E8", "\xef\xa3\xa8"},  // never produced by the mapping: left alone
      {u"\u001f", "&#xF8FE;"},
  };
  for (const Row &row : rows) {
    DOMElement *e = Element(u"v");
    e->appendChild(doc_->createTextNode(row.text));
    // Each row's text is the only child of `<v>` at depth 0, so the expected line is the escaped
    // text between the tags, followed by the newline after the end tag.
    EXPECT_EQ(std::string("<v>") + row.written + "</v>\n", Write(0, e));
  }
  DOMElement *e = Element(u"v");
  // The `&` and the double quotes in an attribute value are escaped as they are in text.
  e->setAttribute(u"name", u"A&B \"q\"");
  e->setAttribute(u"id", u"1");
  // Attributes follow the DOM's attribute map, which keeps them by name.
  EXPECT_EQ("<v id=\"1\" name=\"A&amp;B &quot;q&quot;\"/>\n", Write(0, e));
}

// Python's ElementTree reads the written bytes from a file and must see U+F8E0 as the root's text.
// This ties the reference the emitter writes to what a standard reader makes of it.
TEST_F(Emitter, ControlByteReadsBackAsPrivateUseCharacter) {
  // An outside reader sees the reference as U+F8E0.
  DOMElement *e = Element(u"v");
  e->appendChild(doc_->createTextNode(u"\u0001"));
  // The process id in the name keeps test binaries that run at the same time from sharing a file.
  std::string path = "/tmp/qxxml_ctl_" + std::to_string(getpid()) + ".xml";
  FILE *f = std::fopen(path.c_str(), "wb");
  std::string text = Write(0, e);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  // Python exits with 0 only when the root text equals U+F8E0, so std::system returns 0 exactly in
  // that case.
  std::string cmd = "python3 -c \"import xml.etree.ElementTree as E,sys; "
                    "sys.exit(0 if E.parse('" + path + "').getroot().text == '\\uf8e0' else 1)\"";
  EXPECT_EQ(0, std::system(cmd.c_str()));
  std::remove(path.c_str());
}

// A CDATA section cannot hold "]]>". The emitter ends the section after "]]" and opens a new one
// starting with ">". The section is placed on a new line, and a reader keeps that newline as part
// of the text.
TEST_F(Emitter, CDataHoldingItsEndMarkerStaysWellFormed) {
  DOMElement *e = Element(u"v");
  e->appendChild(doc_->createCDATASection(u"a]]>b]]>"));
  std::string text = Write(0, e);
  // Trace for "a]]>b]]>": the sections hold "a]]", then ">b]]", then ">". Joined, they give back
  // the original string.
  EXPECT_EQ("<v>\n<![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>]]></v>\n", text);
  std::string path = "/tmp/qxxml_cdata_" + std::to_string(getpid()) + ".xml";
  FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  // xmllint checks that the split sections form well-formed XML. Python then checks that the
  // joined text, with its leading newline, equals the original.
  EXPECT_EQ(0, std::system(("xmllint --noout " + path).c_str()));
  std::string check = "python3 -c \"import xml.etree.ElementTree as E,sys; "
                      "sys.exit(0 if E.parse('" + path + "').getroot().text == '\\na]]>b]]>' else 1)\"";
  EXPECT_EQ(0, std::system(check.c_str()));
  std::remove(path.c_str());
}

// EmitOutputDoc hands the buffer's text to the target named by docType: a heap string, an open
// descriptor, or a named file.
TEST_F(Emitter, OutputDocumentKinds) {
  XmlOutputBuffer buffer(80);
  QXXMLOutputDoc doc{};
  // Kinds 3, 5 and 0 are refused with kErrDocKind and leave u.text null. The buffer holds text in
  // every round, so the refusal does not depend on the buffer being empty.
  for (uint32_t kind : {3u, 5u, 0u}) {
    buffer.Append("text");
    doc.docType = kind;
    doc.u.text = nullptr;
    EXPECT_EQ(kErrDocKind, EmitOutputDoc(&buffer, &doc));
    EXPECT_EQ(nullptr, doc.u.text) << "nothing written for kind " << kind;
    buffer.Clear();
  }
  // An empty buffer still gives a heap string "" rather than null. FreeQXXMLOutputDocInternal
  // frees it and sets the pointer back to null.
  doc.docType = QX_XML_OUTPUT_STRING;
  EXPECT_EQ(0, EmitOutputDoc(&buffer, &doc));
  ASSERT_NE(nullptr, doc.u.text);
  EXPECT_STREQ("", doc.u.text);
  FreeQXXMLOutputDocInternal(&doc, 0);
  EXPECT_EQ(nullptr, doc.u.text);

  // The write end of a pipe serves as the descriptor target. Reading after closing that end
  // returns exactly the 8 bytes written, with no terminator or newline added.
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  buffer.Append("<piped/>");
  doc.docType = QX_XML_OUTPUT_DESCRIPTOR;
  doc.u.fd = fds[1];
  EXPECT_EQ(0, EmitOutputDoc(&buffer, &doc));
  close(fds[1]);
  char got[32] = {};
  EXPECT_EQ(8, read(fds[0], got, sizeof got));
  EXPECT_STREQ("<piped/>", got);
  close(fds[0]);

  // Writing to the closed descriptor fails with kErrWriteDescriptor. The buffer still holds
  // "<piped/>", so the failure comes from the write itself.
  doc.u.fd = fds[1];  // closed now
  EXPECT_EQ(kErrWriteDescriptor, EmitOutputDoc(&buffer, &doc));
  doc.docType = QX_XML_OUTPUT_FILE;
  // The parent directory does not exist, so the file cannot be opened and the result is
  // kErrOpenOutput.
  doc.u.fileName = "/nonexistent-dir/out.xml";
  EXPECT_EQ(kErrOpenOutput, EmitOutputDoc(&buffer, &doc));
}

// Header and footer through the exports, as strings.
std::string Header(unsigned char wrapper) {
  // The header is written as a heap string. "(null)" stands for a result that left the text null,
  // so a failed comparison shows that case plainly.
  QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
  QXStatusList status{0, nullptr};
  EXPECT_EQ(0, SetDocHeaderToXML(&doc, wrapper, &status));
  std::string text = doc.u.text ? doc.u.text : "(null)";
  FreeQXXMLOutputDocInternal(&doc, 0);
  return text;
}

// Every header puts exactly this run of 29 spaces after the XML declaration, whatever the encoding
// name.
const char kBlanks[] = "                             ";  // 29

// Wrapper 0 gives only the declaration and its blanks. Wrapper 1 adds a newline and the `<root>`
// start tag, which the footer later closes.
TEST_F(Emitter, HeaderAndFooterBytes) {
  EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kBlanks, Header(0));
  EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kBlanks + "\n<root>\n", Header(1));

  // A windows-1252 process (the ANSI code page of an English locale).
  setenv("LC_ALL", "en_US", 1);
  // The code page is cached, so it is reset after LC_ALL changes. InitMbutilExt(0) then takes the
  // charset from the locale, as the windows-1252 declaration shows. Both are restored afterwards
  // so later tests write UTF-8 again.
  QXResetCodePageCache();
  InitMbutilExt(0);
  EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"windows-1252\"?>") + kBlanks + "\n<root>\n", Header(1));
  unsetenv("LC_ALL");
  QXResetCodePageCache();
  InitMbutilExt(CS_UTF8);

  QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
  QXStatusList status{0, nullptr};
  // With wrapper 1 the footer is the `</root>` end tag and a newline. With wrapper 0 it is an
  // empty string, not null.
  EXPECT_EQ(0, SetDocFooterToXML(&doc, 1, &status));
  EXPECT_STREQ("</root>\n", doc.u.text);
  FreeQXXMLOutputDocInternal(&doc, 0);
  EXPECT_EQ(0, SetDocFooterToXML(&doc, 0, &status));
  EXPECT_STREQ("", doc.u.text);
  FreeQXXMLOutputDocInternal(&doc, 0);

  // For kinds 3 and 5 the header export returns 2, writes nothing, and adds one status entry with
  // kErrDocKind. The list is freed each round so the count of 1 is checked afresh.
  for (uint32_t kind : {3u, 5u}) {
    doc = QXXMLOutputDoc{kind, {nullptr}};
    EXPECT_EQ(2, SetDocHeaderToXML(&doc, 1, &status));
    EXPECT_EQ(nullptr, doc.u.text);
    ASSERT_EQ(1u, status.numItems);
    EXPECT_EQ(kErrDocKind, status.statusList[0].messageNum);
    FreeQXStatusList(&status, 0);
  }
}

// A trivial object writer: one child element with text.
int WriteNote(DOMDocument *dom, DOMElement *object) {
  // Builds the object's content under `object`, the element ExportObject created. Returning 0
  // tells the export to write it.
  DOMElement *child = dom->createElement(u"name");
  child->appendChild(dom->createTextNode(u"caf\u00e9 & co"));
  object->appendChild(child);
  return 0;
}

// The four exports go to one file in order, and the file ends up holding all four parts, so each
// export appends to it. The file is removed first so that no earlier run's text comes first.
TEST_F(Emitter, HeaderObjectsAndFooterInOneFileAreWellFormed) {
  std::string path = "/tmp/qxxml_doc_" + std::to_string(getpid()) + ".xml";
  std::remove(path.c_str());
  QXXMLOutputDoc doc{QX_XML_OUTPUT_FILE, {nullptr}};
  doc.u.fileName = path.c_str();
  QXStatusList status{0, nullptr};
  ASSERT_EQ(0, SetDocHeaderToXML(&doc, 1, &status));
  // Each object is written at depth 1 under `<root>` as a `filter` element that carries the schema
  // namespace attributes, with the writer's child at depth 2.
  ASSERT_EQ(0, ExportObject(&doc, false, "filter", nullptr, WriteNote, &status));
  ASSERT_EQ(0, ExportObject(&doc, false, "filter", nullptr, WriteNote, &status));
  ASSERT_EQ(0, SetDocFooterToXML(&doc, 1, &status));
  EXPECT_EQ(0, std::system(("xmllint --noout " + path).c_str()));

  FILE *f = std::fopen(path.c_str(), "rb");
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(f);
  // The é of WriteNote comes out as its two UTF-8 bytes, and `&` as `&amp;`.
  std::string object =
      "\t<filter xmlns=\"urn:mirovex:schemas:qxs\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"urn:mirovex:schemas:qxs qxs.xsd\">\n\t\t<name>caf\xc3\xa9 &amp; co</name>\n\t</filter>\n";
  EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kBlanks + "\n<root>\n" + object + object +
                "</root>\n",
            text);
  std::remove(path.c_str());

  // A writer's failure becomes an error entry and nothing is written.
  QXXMLOutputDoc str{QX_XML_OUTPUT_STRING, {nullptr}};
  // A writer returning 110 makes ExportObject return 2, leave the string null, and report 110 as
  // the single status entry.
  EXPECT_EQ(2, ExportObject(&str, true, "field", nullptr, [](DOMDocument *, DOMElement *) { return 110; }, &status));
  EXPECT_EQ(nullptr, str.u.text);
  ASSERT_EQ(1u, status.numItems);
  EXPECT_EQ(110, status.statusList[0].messageNum);
  FreeQXStatusList(&status, 0);
}

}  // namespace
