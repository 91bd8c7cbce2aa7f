// The version stylesheets: hand-written version-9 documents carried down to
// 8 and 7, and version-7 and -8 documents carried up, each compared with a
// hand-written expected document after canonicalisation by Python.
#include <gtest/gtest.h>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>

#include <cstring>
#include <string>

#include "common/output_buffer.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "qxwin/codepage.h"
#include "writer/doc_frame.h"
#include "writer/transforms.h"
#include "xml_test_support.h"

using namespace qx::xml;

namespace {

std::string Data(const char *name) { return xmltest::ReadFile(std::string(QX_XML_TEST_DATA) + "/" + name); }

class Transforms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(0, InitXMLParser(nullptr)); }
  void SetUp() override { InitMbutilExt(CS_UTF8); }
  void TearDown() override { FreeQXStatusList(&status_, 0); }

  std::string Downgrade(uint32_t version, const std::string &text) {
    XmlOutputBuffer buffer(XmlOutputBuffer::kDocumentStep);
    buffer.Append(text.c_str());
    EXPECT_EQ(0, DowngradeOutputDoc(version, &buffer, &status_));
    EXPECT_EQ(0u, status_.numItems);
    return buffer.GetText();
  }
  std::string Upgrade(uint32_t version, const QXXMLInputDoc &input) {
    xalanc::XalanTransformer transformer;
    std::string out;
    EXPECT_EQ(0, UpgradeInputDoc(&transformer, version, input, &out, &status_));
    EXPECT_EQ(0u, status_.numItems);
    return out;
  }

  QXStatusList status_{0, nullptr};
};

TEST_F(Transforms, DownToEightAndSeven) {
  std::string v9 = Data("v9_workflow.xml");
  EXPECT_TRUE(xmltest::CanonicallyEqual(Data("v8_expected.xml"), Downgrade(8, v9)));
  EXPECT_TRUE(xmltest::CanonicallyEqual(Data("v7_expected.xml"), Downgrade(7, v9)));
  EXPECT_TRUE(xmltest::CanonicallyEqual(Data("v7_expected.xml"), Downgrade(3, v9)));
  // Nine and above, and negative numbers read unsigned, leave the text.
  for (uint32_t version : {9u, 12u, static_cast<uint32_t>(-1)}) EXPECT_EQ(v9, Downgrade(version, v9));
}

// Seven is reached in one pass with the rules of both steps: its bytes are
// those of the version-8 text carried down once more, as that pass has
// nothing of the first step left to do.
TEST_F(Transforms, SevenInOnePassHasTheBytesOfEightCarriedDown) {
  std::string v9 = Data("v9_workflow.xml");
  std::string v7 = Downgrade(7, v9);
  EXPECT_EQ(Downgrade(7, Downgrade(8, v9)), v7);
  EXPECT_NE(Downgrade(8, v9), v7);
}

TEST_F(Transforms, ADocumentWithItsHeaderKeepsTheHeader) {
  std::string header = DocHeaderText(false);
  std::string out = Downgrade(7, header + "\n" + Data("v9_workflow.xml"));
  ASSERT_EQ(header, out.substr(0, header.size()));
  EXPECT_TRUE(xmltest::CanonicallyEqual(Data("v7_expected.xml"), out.substr(header.size())));
}

TEST_F(Transforms, OutputInAWindows1252ProcessIsInThatCharset) {
  setenv("LC_ALL", "en_US", 1);
  QXResetCodePageCache();
  InitMbutilExt(0);
  std::string v9 = Data("v9_workflow.xml");  // ASCII only: é is a reference
  std::string out = Downgrade(8, v9);
  EXPECT_NE(std::string::npos, out.find("<name>Caf\xe9</name>"));
  unsetenv("LC_ALL");
  QXResetCodePageCache();
  InitMbutilExt(CS_UTF8);
}

TEST_F(Transforms, UpFromSevenAndEight) {
  std::string v7 = Data("v7_input.xml");
  QXXMLInputDoc input{QX_XML_INPUT_TEXT, &v7[0]};
  EXPECT_TRUE(xmltest::CanonicallyEqual(Data("v7_upgraded.xml"), Upgrade(7, input)));
  std::string v8 = Data("v8_input.xml");
  input.doc = &v8[0];
  EXPECT_TRUE(xmltest::CanonicallyEqual(Data("v8_upgraded.xml"), Upgrade(8, input)));

  // From a file, in windows-1252.
  std::string latin = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><root><form xmlns=\"urn:mirovex:schemas:qxs\">"
                      "<name>Caf\xe9</name></form></root>";
  std::string path = xmltest::TempFile("latin.xml", latin);
  QXXMLInputDoc file{QX_XML_INPUT_FILE, &path[0]};
  EXPECT_NE(std::string::npos, Upgrade(8, file).find("Caf\xc3\xa9"));
  std::remove(path.c_str());
}

// An outside document names the definition namespace by a default or a
// prefix, and holds its objects as the document element or in a `root` or
// an `application`, in that namespace or in none: the rules reach the
// objects in every form, at 7 and at 8.
TEST_F(Transforms, UpgradeRulesReachObjectsInEveryFrame) {
  const std::string ns = " xmlns=\"urn:mirovex:schemas:qxs\"";
  // A filter and a query menu, each with `declare` in its start tag, every
  // element name behind `prefix`.
  auto objects = [](const std::string &declare, const std::string &prefix) {
    std::string text =
        "<filter" + declare + "><name>F</name><ifActions><action><setFieldList><setField>1</setField>"
        "</setFieldList></action><action><notify><text>t</text></notify></action></ifActions></filter>"
        "<menu" + declare + " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"queryMenu\">"
        "<name>M</name></menu>";
    for (size_t at = 0; !prefix.empty() && (at = text.find('<', at)) != std::string::npos; ++at)
      text.insert(text[at + 1] == '/' ? at + 2 : at + 1, prefix);
    return text;
  };
  const std::string filterAlone = objects(ns, "").substr(0, objects(ns, "").find("<menu"));
  struct Case {
    const char *frame;
    std::string doc;
    bool menu;
  };
  const Case cases[] = {
      {"root", "<root>" + objects(ns, "") + "</root>", true},
      {"root in the namespace", "<root" + ns + ">" + objects("", "") + "</root>", true},
      {"application", "<root><application name=\"A\">" + objects(ns, "") + "</application></root>", true},
      {"application in the namespace", "<root><application name=\"A\"" + ns + ">" + objects("", "") +
                                           "</application></root>", true},
      {"the object alone", filterAlone, false},
      {"a prefix", "<root><q:application name=\"A\" xmlns:q=\"urn:mirovex:schemas:qxs\">" + objects("", "q:") +
                       "</q:application></root>", true},
  };
  for (const Case &c : cases) {
    for (uint32_t version : {7u, 8u}) {
      SCOPED_TRACE(std::string(c.frame) + " at " + std::to_string(version));
      std::string doc = c.doc;
      QXXMLInputDoc input{QX_XML_INPUT_TEXT, &doc[0]};
      std::string out = Upgrade(version, input);
      EXPECT_NE(std::string::npos, out.find("<bcc")) << out;
      EXPECT_EQ(version == 7, out.find("<setFields") != std::string::npos) << out;
      if (c.menu) {
        EXPECT_EQ(version == 7, out.find("<sampleForm") != std::string::npos) << out;
      }
    }
  }
}

TEST_F(Transforms, UpgradeFailuresAreReported) {
  xalanc::XalanTransformer transformer;
  std::string out = "untouched";
  char text[] = "<root>";
  QXXMLInputDoc kind4{4, text};
  EXPECT_EQ(2, UpgradeInputDoc(&transformer, 7, kind4, &out, &status_));
  ASSERT_EQ(1u, status_.numItems);
  EXPECT_EQ(8952, status_.statusList[0].messageNum);
  std::string appended = status_.statusList[0].appendedText;
  EXPECT_EQ(" 4", appended.substr(appended.size() - 2)) << appended;
  EXPECT_EQ("untouched", out);
  FreeQXStatusList(&status_, 0);

  QXXMLInputDoc broken{QX_XML_INPUT_TEXT, text};
  EXPECT_EQ(2, UpgradeInputDoc(&transformer, 8, broken, &out, &status_));
  ASSERT_EQ(1u, status_.numItems);
  EXPECT_EQ(8940, status_.statusList[0].messageNum);
  EXPECT_NE(nullptr, std::strstr(status_.statusList[0].appendedText, ", line: "));
}

}  // namespace
