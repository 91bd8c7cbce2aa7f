#include "writer/transforms.h"

#include <xalanc/XalanSourceTree/XalanSourceTreeContentHandler.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeDOMSupport.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeDocument.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeParserLiaison.hpp>
#include <xalanc/XalanTransformer/XalanParsedSource.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xalanc/XalanTransformer/XercesDOMWrapperParsedSource.hpp>
#include <xalanc/XercesParserLiaison/XercesDOMSupport.hpp>
#include <xalanc/XercesParserLiaison/XercesParserLiaison.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

#include "common/export_guard.h"
#include "common/secure_parser.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "writer/doc_frame.h"

namespace qx::xml {
namespace {

using xalanc::XalanCompiledStylesheet;
using xalanc::XalanTransformer;

constexpr int kSheetCount = 4;

// The built-in sheets, compiled on first use and shared by every thread:
// a compiled sheet is only read while it transforms, and each thread runs it
// with a transformer of its own. The compiling transformer owns them; the
// one instance goes when the library is unloaded (or the process ends),
// after the XSLT library's own state, which the library never terminates.
class CompiledSheets {
 public:
  static const XalanCompiledStylesheet *Get(Stylesheet sheet) {
    static CompiledSheets sheets;
    return sheets.Compiled(sheet);
  }

 private:
  const XalanCompiledStylesheet *Compiled(Stylesheet sheet) {
    auto &slot = compiled_[static_cast<int>(sheet)];
    if (const XalanCompiledStylesheet *done = slot.load(std::memory_order_acquire)) return done;
    std::lock_guard<std::mutex> lock(lock_);
    if (const XalanCompiledStylesheet *done = slot.load(std::memory_order_relaxed)) return done;
    std::istringstream text(BuiltinStylesheet(sheet));
    const XalanCompiledStylesheet *compiled = nullptr;
    if (compiler_.compileStylesheet(xalanc::XSLTInputSource(text), compiled) != 0 || !compiled)
      throw QXXMLException(kErrParse, compiler_.getLastError());
    slot.store(compiled, std::memory_order_release);
    return compiled;
  }

  std::mutex lock_;
  XalanTransformer compiler_;
  std::atomic<const XalanCompiledStylesheet *> compiled_[kSheetCount] = {};
};

// Builds the XSLT processor's own tree from a SAX reader, counting nesting
// as the locked-down DOM parser does.
class TreeBuilder : public xalanc::XalanSourceTreeContentHandler {
 public:
  explicit TreeBuilder(xalanc::MemoryManager &manager) : XalanSourceTreeContentHandler(manager) {}

  void startElement(const XMLCh *const uri, const XMLCh *const localname, const XMLCh *const qname,
                    const xercesc::Attributes &attrs) override {
    if (++depth_ > kMaxElementNesting)
      throw QXXMLException(kErrUnexpectedElement, (ToLocal(qname) + ", nesting too deep").c_str());
    XalanSourceTreeContentHandler::startElement(uri, localname, qname, attrs);
  }
  void endElement(const XMLCh *const uri, const XMLCh *const localname, const XMLCh *const qname) override {
    --depth_;
    XalanSourceTreeContentHandler::endElement(uri, localname, qname);
  }
  void startDocument() override {
    depth_ = 0;
    XalanSourceTreeContentHandler::startDocument();
  }

 private:
  int32_t depth_ = 0;
};

// The reader for the processor's tree: locked down, with namespaces and the
// namespace declarations as attributes (the tree's namespace nodes), and no
// schema: the schema location the documents carry is never read.
std::unique_ptr<xercesc::SAX2XMLReader> CreateTreeReader(xercesc::ErrorHandler *errors) {
  std::unique_ptr<xercesc::SAX2XMLReader> reader = CreateLockedDownSaxReader();
  reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
  reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpacePrefixes, true);
  reader->setFeature(xercesc::XMLUni::fgXercesSchema, false);
  reader->setFeature(xercesc::XMLUni::fgXercesLoadSchema, false);
  reader->setErrorHandler(errors);
  return reader;
}

// What one thread needs to run the sheets and that depends on no document:
// its transformer, the locked-down parser that reads the transforms' input,
// and the bridge from that parser's documents to the XSLT processor; for
// the writer's own text, which needs no DOM, the reader, tree builder and
// DOM support of the processor's own tree, which is cheaper to build and to
// transform. Built on a thread's first transform and kept until the thread
// ends.
struct ThreadTransforms {
  XalanTransformer transformer;
  LockedDownDomParser parser{true};
  xalanc::XercesParserLiaison liaison;
  xalanc::XercesDOMSupport support{liaison};
  std::unique_ptr<xercesc::SAX2XMLReader> reader{CreateTreeReader(parser.getErrorHandler())};
  TreeBuilder builder{xalanc::XalanMemMgrs::getDefaultXercesMemMgr()};
  xalanc::XalanSourceTreeParserLiaison treeLiaison;
  xalanc::XalanSourceTreeDOMSupport treeSupport{treeLiaison};
};

// A document of the processor's own tree, run with the thread's support.
class TreeSource : public xalanc::XalanParsedSource {
 public:
  TreeSource(ThreadTransforms &current, xalanc::XalanDocument *document) : current_(current), document_(document) {}

  xalanc::XalanDocument *getDocument() const override { return document_; }
  xalanc::XalanParsedSourceHelper *createHelper(xalanc::MemoryManager &manager) const override {
    return new (manager.allocate(sizeof(Helper))) Helper(current_);
  }
  const xalanc::XalanDOMString &getURI() const override { return uri_; }

 private:
  class Helper : public xalanc::XalanParsedSourceHelper {
   public:
    explicit Helper(ThreadTransforms &current) : current_(current) {}
    xalanc::DOMSupport &getDOMSupport() override { return current_.treeSupport; }
    xalanc::XMLParserLiaison &getParserLiaison() override { return current_.treeLiaison; }

   private:
    ThreadTransforms &current_;
  };

  ThreadTransforms &current_;
  xalanc::XalanDocument *document_;
  xalanc::XalanDOMString uri_;
};

thread_local std::unique_ptr<ThreadTransforms> t_transforms;

ThreadTransforms &Current() {
  if (!t_transforms) t_transforms.reset(new ThreadTransforms);
  return *t_transforms;
}

// Runs `step` with this thread's set-up. A step that fails leaves the set-up
// of a parse or a transform that did not end: it is dropped and built again
// for the next document. A parsed document lives until the step returns.
template <typename Step>
std::string WithThreadTransforms(Step step) {
  ThreadTransforms &current = Current();
  try {
    std::string result = step(current);
    current.parser.resetDocumentPool();
    return result;
  } catch (...) {
    t_transforms.reset();
    throw;
  }
}

// Applies one stylesheet to a parsed source; the UTF-8 result, or throws
// QXXMLException 8940 with the processor's message.
std::string Run(XalanTransformer *transformer, Stylesheet sheet, const xalanc::XalanParsedSource &source) {
  const XalanCompiledStylesheet *compiled = CompiledSheets::Get(sheet);
  std::ostringstream out;
  xalanc::XSLTResultTarget target(out);
  if (transformer->transform(source, compiled, target) != 0)
    throw QXXMLException(kErrParse, transformer->getLastError());
  return out.str();
}

// Applies one stylesheet to a document of the locked-down DOM parser.
std::string Apply(ThreadTransforms &current, XalanTransformer *transformer, Stylesheet sheet,
                  const xercesc::DOMDocument *document) {
  return Run(transformer, sheet, xalanc::XercesDOMWrapperParsedSource(document, current.liaison, current.support));
}

// Reads a text that the library wrote (in `encoding`) into the processor's
// own tree and applies the sheet.
std::string ApplyToTree(ThreadTransforms &current, XalanTransformer *transformer, Stylesheet sheet,
                        const std::string &text, const char *encoding) {
  xalanc::XalanSourceTreeDocument document(xalanc::XalanMemMgrs::getDefaultXercesMemMgr(), false);
  current.builder.setDocument(&document);
  current.reader->setContentHandler(&current.builder);
  current.reader->setLexicalHandler(&current.builder);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte *>(text.data()), text.size(), u"", false);
  std::u16string name = FromLocal(std::string(encoding));
  source.setEncoding(name.c_str());
  current.reader->parse(source);
  current.builder.setDocument(nullptr);
  return Run(transformer, sheet, TreeSource(current, &document));
}

// The length of a leading XML declaration and the blanks behind it; 0 when
// the text does not start with one.
size_t DeclarationLength(const std::string &text) {
  if (text.compare(0, 5, "<?xml") != 0) return 0;
  size_t end = text.find("?>");
  if (end == std::string::npos) return 0;
  end += 2;
  while (end < text.size() && text[end] == ' ') ++end;
  return end;
}

}  // namespace

int DowngradeOutputDoc(uint32_t version, XmlOutputBuffer *buffer, QXStatusList *status) {
  if (version >= 9) return 0;
  std::string text = buffer->GetText();
  size_t declaration = DeclarationLength(text);
  std::string body = text.substr(declaration);
  try {
    // The step reads the writer's text in the process's character set.
    std::string result = WithThreadTransforms([&](ThreadTransforms &current) {
      return ApplyToTree(current, &current.transformer,
                         version <= 7 ? Stylesheet::kDowngradeTo7 : Stylesheet::kDowngradeTo8, body,
                         ProcessCharsetName().c_str());
    });
    result = Utf8ToLocalXml(result);
    if (declaration) result = DocHeaderText(false) + (result.empty() || result[0] != '\n' ? "\n" : "") + result;
    buffer->Clear();
    buffer->Write(result.data(), static_cast<int64_t>(result.size()), false);
    return 0;
  } catch (const QXXMLException &e) {
    return AppendError(status, kErrParse, e.message());
  }
}

int UpgradeInputDoc(XalanTransformer *transformer, uint32_t version, const QXXMLInputDoc &input, std::string *out,
                    QXStatusList *status) {
  if (version >= 9) return 0;
  if (input.docType < QX_XML_INPUT_TEXT || input.docType > QX_XML_INPUT_URL) {
    char kind[16];
    std::snprintf(kind, sizeof kind, "%u", input.docType);
    return AppendError(status, kErrDocKind, kind);
  }
  try {
    std::string text = WithThreadTransforms([&](ThreadTransforms &current) {
      current.parser.ParseInput(input, nullptr);
      if (version > 7) return Apply(current, transformer, Stylesheet::kUpgradeTo9, current.parser.getDocument());
      std::string to8 = Apply(current, transformer, Stylesheet::kUpgradeTo8, current.parser.getDocument());
      return ApplyToTree(current, transformer, Stylesheet::kUpgradeTo9, to8, "UTF-8");
    });
    *out = std::move(text);
    return 0;
  } catch (const QXXMLException &e) {
    return AppendError(status, e.code(), e.message());
  }
}

}  // namespace qx::xml
