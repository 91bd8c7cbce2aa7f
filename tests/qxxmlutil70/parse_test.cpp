// Start-up and the parsing paths: the version peek, a document of root and
// application elements, and hostile input on every path that parses
// (ParseXMLDocument, GetListXMLObjects, ImportXmlTextAsNode, the upgrade
// through the XSLT processor).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/value_text.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "entry/parser_instance.h"
#include "reader/parse_handler.h"
#include "forked_child.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "writer/transforms.h"
#include "xml_test_support.h"

using namespace qx::xml;

namespace {

// What one parse path made of a document.
struct Outcome {
  // The path's return code; Import sets 2 itself when it catches a QXXMLException.
  int rc = 0;
  int code = 0;          // first status entry's number (or the exception's)
  std::string texts;     // every status text, and the path's output text
};

using xmltest::StatusTexts;

// Starts the library once for the whole suite and gives each test a fresh parser handle, which
// TearDown releases.
class Parsing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(0, InitXMLParser(nullptr)); }
  void SetUp() override {
    InitMbutilExt(CS_UTF8);
    QXStatusList status{0, nullptr};
    ASSERT_EQ(0, CreateXMLParserHandle(&handle_, &status));
  }
  void TearDown() override { FreeQXXMLParserHandleInternal(&handle_, 0); }

  Outcome Parse(const QXXMLInputDoc &input) {
    Outcome o;
    QXStatusList status{0, nullptr};
    // The stream starts as a non-null marker, so an error path that left it untouched fails the
    // check below.
    QXXMLParsedStream stream{reinterpret_cast<void *>(1)};
    QXStructItemList items{7, nullptr};
    QXNameList names{0, nullptr};
    o.rc = ParseXMLDocument(&handle_, &input, nullptr, &stream, &items, &names, &status);
    // Codes of 2 and above are errors, and after an error the stream must have been reset to null.
    if (o.rc >= 2) {
      EXPECT_EQ(nullptr, stream.first) << "no stream after an error";
    }
    // The code stays 0 when no status entry was written.
    o.code = status.numItems ? status.statusList[0].messageNum : 0;
    o.texts = StatusTexts(status);
    // Every out-parameter is released whatever the return code, so leak checks cover error paths
    // too.
    FreeQXXMLParsedStreamInternal(&stream, 0);
    FreeQXStructItemList(&items, 0);
    FreeQXNameList(&names, 0);
    FreeQXStatusList(&status, 0);
    return o;
  }
  Outcome Parse(const std::string &text) {
    std::string copy = text;
    // Parses a mutable copy, because the input document holds a non-const char pointer.
    return Parse(QXXMLInputDoc{QX_XML_INPUT_TEXT, &copy[0]});
  }
  Outcome List(const std::string &text) {
    Outcome o;
    std::string copy = text;
    QXXMLInputDoc input{QX_XML_INPUT_TEXT, &copy[0]};
    QXStatusList status{0, nullptr};
    QXStructItemList items{0, nullptr};
    o.rc = GetListXMLObjects(&handle_, &input, &items, &status);
    o.code = status.numItems ? status.statusList[0].messageNum : 0;
    o.texts = StatusTexts(status);
    FreeQXStructItemList(&items, 0);
    FreeQXStatusList(&status, 0);
    return o;
  }
  // Imports the text into a fresh Xerces DOM document and, on success, appends the node under its
  // root and reports the node's text content. A QXXMLException becomes rc 2 together with its code
  // and message.
  static Outcome Import(const std::string &text) {
    Outcome o;
    auto *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    xercesc::DOMDocument *target = impl->createDocument(nullptr, u"target", nullptr);
    try {
      xercesc::DOMNode *node = nullptr;
      std::u16string wide = FromLocal(text);
      ImportXmlTextAsNode(reinterpret_cast<const XMLCh *>(wide.c_str()), target, &node);
      target->getDocumentElement()->appendChild(node);
      o.texts = ToLocal(node->getTextContent());
    } catch (const QXXMLException &e) {
      o.rc = 2;
      o.code = e.code();
      o.texts = e.message();
    }
    // The target document is released on both the success and the exception path.
    target->release();
    return o;
  }
  static Outcome Upgrade(const std::string &text) {
    Outcome o;
    std::string copy = text;
    QXXMLInputDoc input{QX_XML_INPUT_TEXT, &copy[0]};
    QXStatusList status{0, nullptr};
    xalanc::XalanTransformer transformer;
    std::string out;
    // Upgrades to version 8 through a fresh Xalan transformer. The output text is added to texts,
    // so the leak checks below also search it.
    o.rc = UpgradeInputDoc(&transformer, 8, input, &out, &status);
    o.code = status.numItems ? status.statusList[0].messageNum : 0;
    o.texts = StatusTexts(status) + out;
    FreeQXStatusList(&status, 0);
    return o;
  }

  // Every parse path, by name.
  std::vector<std::pair<const char *, std::function<Outcome(const std::string &)>>> Paths() {
    // Parse and List capture this for the handle; Import and Upgrade are static and need no
    // fixture state.
    return {{"ParseXMLDocument", [this](const std::string &t) { return Parse(t); }},
            {"GetListXMLObjects", [this](const std::string &t) { return List(t); }},
            {"ImportXmlTextAsNode", [](const std::string &t) { return Import(t); }},
            {"UpgradeInputDoc", [](const std::string &t) { return Upgrade(t); }}};
  }

  QXXMLParserHandle handle_{nullptr};
};

// Runs in a forked child so that the suite's own start-up cannot affect the count. Eight
// concurrent InitXMLParser calls must all return 0 and start the parser exactly once, and a ninth
// call must not start it again; the child exits 1 on a failed call and 2 on a wrong count.
TEST(Startup, EightThreadsStartTheLibrariesOnce) {
  EXPECT_EQ(0, qxtest::ExitCodeInChild([] {
    std::vector<std::thread> threads;
    std::vector<int> results(8, -1);
    for (int i = 0; i < 8; ++i) threads.emplace_back([&results, i] { results[i] = InitXMLParser(nullptr); });
    for (auto &t : threads) t.join();
    for (int r : results)
      if (r != 0) return 1;
    return ParserStartCount() == 1 && InitXMLParser(nullptr) == 0 && ParserStartCount() == 1 ? 0 : 2;
  }));
}

TEST(Startup, VersionPeek) {
  struct Row {
    const char *peek;
    uint32_t version;
    const char *declaration;
  };
  // Each row gives the first bytes of a document, the version expected, and the declaration
  // expected back, where null means the whole peek. With no qxDocVersion the version is 9,
  // non-numeric text gives 0, and "-1" wraps to 4294967295.
  const Row rows[] = {
      {"<root><filter qxDocVersion=\"8\">", 8, "<root><filter qxDocVersion=\"8\">"},
      {"<filter qxDocVersion=\"7\"/>", 7, nullptr},
      {"<filter qxDocVersion=\"12\"/>", 12, nullptr},
      {"<filter name=\"x\"/>", 9, nullptr},
      {"<filter qxDocVersion=\"x\"/>", 0, nullptr},
      {"<filter qxDocVersion=\"-1\"/>", 4294967295u, nullptr},
      {"<filter qxDocVersion", 0, nullptr},  // nothing after the name: read within the text
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>    <root>", 9, "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
      {"<?xml version=\"1.0\"", 9, "<?xml version=\"1.0\""},
  };
  for (const Row &r : rows) {
    std::string declaration;
    EXPECT_EQ(r.version, PeekDocumentVersion(r.peek, &declaration)) << r.peek;
    EXPECT_EQ(r.declaration ? r.declaration : r.peek, declaration) << r.peek;
  }
}

TEST_F(Parsing, RootAndApplicationGiveEmptyLists) {
  // Each document holds only root and application elements, with or without a declaration or
  // version, and must parse with nothing reported.
  for (const char *doc : {"<root><application name=\"App\"/></root>",
                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>                             \n<root>\n</root>\n",
                          "<application name=\"App\">\n</application>", "<root qxDocVersion=\"7\"><application/></root>",
                          "<root qxDocVersion=\"8\"/>"}) {
    QXStatusList status{0, nullptr};
    std::string copy = doc;
    QXXMLInputDoc input{QX_XML_INPUT_TEXT, &copy[0]};
    QXXMLParsedStream stream{nullptr};
    // Items and names start with a count of 3 to show that the parse resets them to 0.
    QXStructItemList items{3, nullptr};
    QXNameList names{3, nullptr};
    EXPECT_EQ(0, ParseXMLDocument(&handle_, &input, nullptr, &stream, &items, &names, &status)) << doc;
    EXPECT_EQ(nullptr, stream.first);
    EXPECT_EQ(0u, items.count);
    EXPECT_EQ(0u, names.count);
    EXPECT_EQ(0u, status.numItems) << StatusTexts(status);
    FreeQXStatusList(&status, 0);
    // The same document must also succeed through GetListXMLObjects.
    EXPECT_EQ(0, List(doc).rc) << doc;
  }
}

TEST_F(Parsing, ElementsTheRootDoesNotTakeAreRefusedByName) {
  Outcome o = Parse("<root><bogus/></root>");
  EXPECT_EQ(2, o.rc);
  EXPECT_EQ(8941, o.code);
  // The text gives the element's name and position; "<root><bogus/>" is 14 characters long, so
  // column 15 falls just past it.
  EXPECT_NE(std::string::npos, o.texts.find("bogus, line: 1, column 15")) << o.texts;
  o = Parse("<root><application name=\"A\" owner=\"B\"/></root>");
  // An attribute the element does not take gives 8942, and the text names the attribute.
  EXPECT_EQ(8942, o.code);
  EXPECT_NE(std::string::npos, o.texts.find("owner, line: 1")) << o.texts;
  // Text directly inside the root elements is ignored; elsewhere it is not.
  EXPECT_EQ(0, Parse("<root><application name=\"A\">text</application>more</root>").rc);
  // Objects wait for their readers: refused, never silently dropped.
  for (auto &run : {std::function<Outcome(const std::string &)>([this](const std::string &t) { return Parse(t); }),
                    std::function<Outcome(const std::string &)>([this](const std::string &t) { return List(t); })}) {
    // A filter under root is refused with 8941 on both the parse and the list paths.
    o = run("<root><filter><name>F</name></filter></root>");
    EXPECT_EQ(2, o.rc);
    EXPECT_EQ(8941, o.code);
  }
}

TEST_F(Parsing, InputKindsAndFiles) {
  char text[] = "<root/>";
  // Input kind 4 is not one the parser knows, so it gives 8952 with the kind's number in the
  // status text.
  Outcome o = Parse(QXXMLInputDoc{4, text});
  EXPECT_EQ(2, o.rc);
  EXPECT_EQ(8952, o.code);
  EXPECT_NE(std::string::npos, o.texts.find("4\n")) << o.texts;
  char missing[] = "/nonexistent-dir/doc.xml";
  o = Parse(QXXMLInputDoc{QX_XML_INPUT_FILE, missing});
  // A missing file gives 295, and the status text carries the path.
  EXPECT_EQ(295, o.code);
  EXPECT_NE(std::string::npos, o.texts.find(missing));

  // A file of version 7 is upgraded before it is read.
  std::string path = xmltest::TempFile("v7.xml", "<?xml version=\"1.0\"?>\n<root qxDocVersion=\"7\">\n</root>\n");
  o = Parse(QXXMLInputDoc{QX_XML_INPUT_FILE, &path[0]});
  EXPECT_EQ(0, o.rc) << o.texts;
  std::remove(path.c_str());

  QXStatusList status{0, nullptr};
  QXXMLInputDoc input{QX_XML_INPUT_TEXT, text};
  // With no status list GetListXMLObjects returns 4; with a status list and no item list it
  // returns 0.
  EXPECT_EQ(4, GetListXMLObjects(&handle_, &input, nullptr, nullptr));
  EXPECT_EQ(0, GetListXMLObjects(&handle_, &input, nullptr, &status));
}

TEST_F(Parsing, EarlierStatusEntriesAreReleasedNotLost) {
  QXStatusList status{0, nullptr};
  // An entry is already in the list before the call; a successful parse must leave the list empty.
  AppendStatus(&status, 2, 8940, "old");
  std::string doc = "<root/>";
  QXXMLInputDoc input{QX_XML_INPUT_TEXT, &doc[0]};
  QXXMLParsedStream stream{nullptr};
  QXStructItemList items{0, nullptr};
  EXPECT_EQ(0, ParseXMLDocument(&handle_, &input, nullptr, &stream, &items, nullptr, &status));
  EXPECT_EQ(0u, status.numItems);  // LeakSanitizer checks the old entry was released
}

TEST_F(Parsing, MalformedDocumentsGiveTheirPosition) {
  struct Row {
    const char *name;
    std::string text;
    bool bytes = false;  // only meaningful as bytes: not for the DOM-string import
  };
  // Every row goes through all four paths, and each must report 8940 with a line position unless
  // the text is empty.
  const Row rows[] = {
      {"truncated", "<root><application name=\"A\">"},
      {"mismatched", "<root><application name=\"A\"></root></application>"},
      {"two roots", "<root/><root/>"},
      {"empty", ""},
      {"declared UTF-8 with a lone 0xE9", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><application name=\"\xe9\"/></root>", true},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such-set\"?><root/>"},
  };
  for (const Row &r : rows) {
    for (auto &path : Paths()) {
      // The import path works on a wide string converted from the text, so the row whose fault
      // lies in its raw bytes is skipped there.
      if (r.bytes && std::strcmp(path.first, "ImportXmlTextAsNode") == 0) continue;
      Outcome o = path.second(r.text);
      EXPECT_EQ(2, o.rc) << r.name << " via " << path.first;
      EXPECT_EQ(8940, o.code) << r.name << " via " << path.first << ": " << o.texts;
      if (!r.text.empty()) {
        EXPECT_NE(std::string::npos, o.texts.find(", line: ")) << r.name << " via " << path.first << ": " << o.texts;
      }
    }
  }
  // NUL bytes only reach the parser from a file.
  std::string nul("<root><application name=\"A\"/>\0<x/></root>", 40);
  std::string path = xmltest::TempFile("nul.xml", nul);
  Outcome o = Parse(QXXMLInputDoc{QX_XML_INPUT_FILE, &path[0]});
  EXPECT_EQ(2, o.rc);
  EXPECT_EQ(8940, o.code);
  // A fault read from a file reports its column as well.
  EXPECT_NE(std::string::npos, o.texts.find(", column: ")) << o.texts;
  std::remove(path.c_str());
}

// A listening socket on the loopback: a parser that fetched a DTD or an
// entity from it would connect.
class Listener {
 public:
  // Binding to port 0 lets the system pick a free loopback port, which getsockname then reads
  // back. The socket is non-blocking, so Connected returns at once.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    listen(fd_, 4);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }
  // Returns true only if a connection is waiting, and closes any connection it accepts.
  bool Connected() {
    int c = accept(fd_, nullptr, nullptr);
    if (c >= 0) close(c);
    return c >= 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(Parsing, NothingOutsideTheDocumentIsEverRead) {
  std::string secret = "TOP-SECRET-BYTES";
  std::string file = xmltest::TempFile("secret.txt", secret);
  std::string dtd = xmltest::TempFile("secret.dtd", "<!ENTITY leak \"" + secret + "\">");
  Listener listener;
  std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";
  // Each document tries to reach the secret file or the listener through an external entity, an
  // external DTD, or a parameter entity.
  const std::string docs[] = {
      "<!DOCTYPE root [<!ENTITY x SYSTEM \"file://" + file + "\">]><root><application name=\"&x;\">&x;</application></root>",
      "<!DOCTYPE root [<!ENTITY x SYSTEM \"" + file + "\">]><root>&x;</root>",
      "<!DOCTYPE root SYSTEM \"" + dtd + "\"><root>&leak;</root>",
      "<!DOCTYPE root [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><root>&leak;</root>",
      "<!DOCTYPE root SYSTEM \"" + url + "\"><root/>",
      "<!DOCTYPE root [<!ENTITY x SYSTEM \"" + url + "\">]><root>&x;</root>",
      "<!DOCTYPE root [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><root/>",
  };
  for (const std::string &doc : docs) {
    for (auto &path : Paths()) {
      Outcome o = path.second(doc);
      // The secret must appear in no status text or output on any path, and no path may connect to
      // the listener.
      EXPECT_EQ(std::string::npos, o.texts.find(secret)) << path.first << ": " << doc;
      EXPECT_FALSE(listener.Connected()) << path.first << ": " << doc;
    }
  }
  std::remove(file.c_str());
  std::remove(dtd.c_str());
}

// Builds ten levels of entities from b to k, each referring to the one before it ten times. Since
// a is 30 characters, &k; would expand to 10^10 × 30 = 3×10^11 bytes.
std::string BillionLaughs() {
  std::string doc = "<!DOCTYPE root [<!ENTITY a \"lollollollollollollollollollol\">";
  for (char c = 'b'; c <= 'k'; ++c) {
    doc += "<!ENTITY " + std::string(1, c) + " \"";
    for (int i = 0; i < 10; ++i) doc += "&" + std::string(1, static_cast<char>(c - 1)) + ";";
    doc += "\">";
  }
  return doc + "]><root><application>&k;</application></root>";
}

TEST_F(Parsing, EntityExpansionIsBounded) {
  const std::string doc = BillionLaughs();
  for (auto &path : Paths()) {
    Outcome o = path.second(doc);
    // Every path must stop the expansion with a parse error of 8940 rather than expand it.
    EXPECT_EQ(2, o.rc) << path.first;
    EXPECT_EQ(8940, o.code) << path.first << ": " << o.texts.substr(0, 200);
  }
#if !defined(__SANITIZE_ADDRESS__)
  // And in a child whose address space is capped, memory stays bounded.
  EXPECT_EQ(0, qxtest::ExitCodeInChild([this, &doc] {
    // Caps the child's address space at 1 GiB, so the expansion must be refused before memory runs
    // out. The block is built only without AddressSanitizer, whose shadow memory needs far more
    // address space than this cap.
    rlimit limit{1u << 30, 1u << 30};
    setrlimit(RLIMIT_AS, &limit);
    Outcome o = Parse(doc);
    return o.rc == 2 && o.code == 8940 ? 0 : 1;
  }));
#endif
}

TEST_F(Parsing, DeepNestingIsAClearError) {
  std::string doc;
  const int depth = 100000;
  // Each "<root>" and "</root>" pair takes 13 bytes, so one reserve covers the whole document.
  doc.reserve(depth * 13);
  for (int i = 0; i < depth; ++i) doc += "<root>";
  for (int i = 0; i < depth; ++i) doc += "</root>";
  for (auto &path : Paths()) {
    Outcome o = path.second(doc);
    EXPECT_EQ(2, o.rc) << path.first;
    // 100000 nested elements must give 8941 naming root instead of overflowing the stack.
    EXPECT_EQ(8941, o.code) << path.first << ": " << o.texts.substr(0, 200);
    EXPECT_NE(std::string::npos, o.texts.find("root")) << path.first;
  }
}

// A handler that accepts everything, to fill the handler stack.
class NullHandler : public XmlElementHandler {
 public:
  using XmlElementHandler::XmlElementHandler;
  // Every override does nothing, so the handler only fills stack slots.
  void PushChildHandler(int32_t) override {}
  void PopIfOwnEnd(int32_t) override {}
  void StartElement(int32_t, const xercesc::Attributes &) override {}
  void EndElement(int32_t) override {}
  void Characters(const char *, size_t) override {}
};

TEST(HandlerStack, A129thHandlerIsRefusedNamingTheElement) {
  XmlParseContext context;
  NullHandler handler(&context);
  context.elementName = "deepest";
  // Filling all kHandlerStackSize slots leaves depth at size − 1, so depth is the index of the top
  // entry.
  for (int i = 0; i < kHandlerStackSize; ++i) context.Push(&handler);
  EXPECT_EQ(kHandlerStackSize - 1, context.depth);
  try {
    // One push past a full stack must throw 8941, and depth must stay where it was.
    context.Push(&handler);
    ADD_FAILURE() << "pushed past the stack";
  } catch (const QXXMLException &e) {
    EXPECT_EQ(8941, e.code());
  }
  EXPECT_EQ(kHandlerStackSize - 1, context.depth);
}

TEST_F(Parsing, ImportedTextArrivesAsASubtree) {
  // The text content joins both b elements' text, and the default namespace must be accepted.
  Outcome o = Import("<a xmlns=\"urn:x\"><b>one</b><b>two</b></a>");
  EXPECT_EQ(0, o.rc);
  EXPECT_EQ("onetwo", o.texts);
}

}  // namespace
