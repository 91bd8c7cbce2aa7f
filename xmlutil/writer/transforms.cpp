#include "writer/transforms.h"

#include <xalanc/XalanSourceTree/XalanSourceTreeContentHandler.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeDOMSupport.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeDocument.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeElement.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeHelper.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeParserLiaison.hpp>
#include <xalanc/XalanTransformer/XalanParsedSource.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <type_traits>
#include <vector>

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

// The writer's own DOM built straight into the processor's tree, node for
// node as a parse of the text the emitter writes for it would give: the
// emitter's line breaks and TABs as text, each character as it would come
// back from its escaped form in the process's character set, the namespace
// declarations as attributes. A DOM whose text would not come back the same
// way (other node kinds, characters the set cannot hold or the parser
// refuses, an unbound prefix) is not fed: the feed stops and says so, the
// half-built tree is dropped, and that DOM goes the way of the text.
class DomFeed {
 public:
  // Builds into `document` (empty) the tree of the emitter's text: the
  // object element alone, or at depth 1 inside <root> with the wrapper;
  // `utf8` when the process's character set is UTF-8. False when the
  // element cannot be fed; the document is then to be dropped.
  bool Feed(xalanc::XalanSourceTreeDocument *document, const xercesc::DOMElement *object, bool wrapper, bool utf8) {
    document_ = document;
    utf8_ = utf8;
    nesting_ = 0;
    bindings_.clear();
    text_.clear();
    Place top{nullptr, nullptr};
    if (!wrapper) return Element(object, 1, false, top);
    static const XMLCh kRoot[] = {u'r', u'o', u'o', u't', 0};
    attrs_.count = 0;
    Place inside{document_->createElementNode(u"", kRoot, kRoot, attrs_, nullptr, nullptr, nullptr, true), nullptr};
    document_->appendChildNode(inside.parent);
    Text(u"\n", 1);
    nesting_ = 1;
    bool fed = Element(object, 1, true, inside);
    Flush(inside);
    return fed;
  }

 private:
  // Where the next node of the tree goes: under `parent` (the document
  // when null), after `last` (first when null). Nodes are made in document
  // order, which gives them their order in the tree; the document element
  // gets the declaration of the xml prefix, as a parse gives it.
  struct Place {
    xalanc::XalanSourceTreeElement *parent;
    xalanc::XalanNode *last;
  };

  template <typename Node>
  void Append(Place &place, Node *node) {
    if (place.last)
      xalanc::XalanSourceTreeHelper::appendSibling(place.last, node);
    else if (place.parent)
      place.parent->appendChildNode(node);
    else if constexpr (std::is_same_v<Node, xalanc::XalanSourceTreeElement>)
      document_->appendChildNode(node);  // text is made inside an element only
    place.last = node;
  }
  struct Binding {
    std::u16string prefix;
    const XMLCh *uri;
  };

  // The attributes of one start tag, as the namespace-aware SAX reader
  // reports them with the declarations kept. The items are kept from one
  // element to the next, so their texts keep their storage.
  class Attrs : public xercesc::Attributes {
   public:
    struct Item {
      const XMLCh *uri;
      std::u16string local;
      const XMLCh *qname;
      std::u16string value;
    };
    std::vector<Item> items;
    size_t count = 0;

    Item &Add() {
      if (count == items.size()) items.emplace_back();
      Item &item = items[count++];
      item.local.clear();
      item.value.clear();
      return item;
    }

    XMLSize_t getLength() const override { return count; }
    const XMLCh *getURI(const XMLSize_t i) const override { return i < count ? items[i].uri : nullptr; }
    const XMLCh *getLocalName(const XMLSize_t i) const override {
      return i < count ? items[i].local.c_str() : nullptr;
    }
    const XMLCh *getQName(const XMLSize_t i) const override { return i < count ? items[i].qname : nullptr; }
    const XMLCh *getType(const XMLSize_t i) const override {
      return i < count ? xercesc::XMLUni::fgCDATAString : nullptr;
    }
    const XMLCh *getValue(const XMLSize_t i) const override {
      return i < count ? items[i].value.c_str() : nullptr;
    }
    bool getIndex(const XMLCh *const uri, const XMLCh *const localPart, XMLSize_t &index) const override {
      for (index = 0; index < count; ++index)
        if (xercesc::XMLString::equals(items[index].uri, uri) &&
            xercesc::XMLString::equals(items[index].local.c_str(), localPart))
          return true;
      return false;
    }
    int getIndex(const XMLCh *const uri, const XMLCh *const localPart) const override {
      XMLSize_t i;
      return getIndex(uri, localPart, i) ? static_cast<int>(i) : -1;
    }
    bool getIndex(const XMLCh *const qName, XMLSize_t &index) const override {
      for (index = 0; index < count; ++index)
        if (xercesc::XMLString::equals(items[index].qname, qName)) return true;
      return false;
    }
    int getIndex(const XMLCh *const qName) const override {
      XMLSize_t i;
      return getIndex(qName, i) ? static_cast<int>(i) : -1;
    }
    const XMLCh *getType(const XMLCh *const uri, const XMLCh *const localPart) const override {
      return getType(static_cast<XMLSize_t>(getIndex(uri, localPart)));
    }
    const XMLCh *getType(const XMLCh *const qName) const override {
      return getType(static_cast<XMLSize_t>(getIndex(qName)));
    }
    const XMLCh *getValue(const XMLCh *const uri, const XMLCh *const localPart) const override {
      return getValue(static_cast<XMLSize_t>(getIndex(uri, localPart)));
    }
    const XMLCh *getValue(const XMLCh *const qName) const override {
      return getValue(static_cast<XMLSize_t>(getIndex(qName)));
    }
  };

  static bool IsDeclaration(const XMLCh *name) {
    return xercesc::XMLString::startsWith(name, u"xmlns") && (name[5] == 0 || name[5] == u':');
  }

  // A text the escaped form brings back unchanged, but for the mapping of
  // control characters: ASCII in any set, and in UTF-8 all but lone
  // surrogates and the two non-characters the parser refuses.
  bool Representable(const XMLCh *text) const {
    if (!text) return true;
    for (const XMLCh *p = text; *p; ++p) {
      XMLCh c = *p;
      if (c < 0x80) continue;
      if (!utf8_ || c == 0xFFFE || c == 0xFFFF || (c >= 0xDC00 && c <= 0xDFFF)) return false;
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (p[1] < 0xDC00 || p[1] > 0xDFFF) return false;
        ++p;
      }
    }
    return true;
  }

  bool Name(const XMLCh *name) const {
    return Representable(name) && xercesc::XMLChar1_0::isValidName(name, xercesc::XMLString::stringLen(name));
  }

  // The namespace of a prefix in scope; null when unbound.
  const XMLCh *Lookup(std::u16string_view prefix) const {
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
      if (it->prefix == prefix) return it->uri;
    if (prefix.empty()) return u"";
    if (prefix == u"xml") return xercesc::XMLUni::fgXMLURIName;
    return nullptr;
  }

  static std::u16string_view Prefix(const XMLCh *qname) {
    const XMLCh *colon = xercesc::XMLString::findAny(qname, u":");
    return colon ? std::u16string_view(qname, static_cast<size_t>(colon - qname)) : std::u16string_view();
  }
  static const XMLCh *Local(const XMLCh *qname) {
    const XMLCh *colon = xercesc::XMLString::findAny(qname, u":");
    return colon ? colon + 1 : qname;
  }

  // Pushes the element's declarations; returns how many.
  size_t Bind(const xercesc::DOMNamedNodeMap *attributes) {
    size_t pushed = 0;
    for (XMLSize_t i = 0, n = attributes ? attributes->getLength() : 0; i < n; ++i) {
      const xercesc::DOMNode *attribute = attributes->item(i);
      const XMLCh *name = attribute->getNodeName();
      if (!IsDeclaration(name)) continue;
      bindings_.push_back({name[5] ? std::u16string(name + 6) : std::u16string(), attribute->getNodeValue()});
      ++pushed;
    }
    return pushed;
  }

  void Unbind(size_t pushed) { bindings_.resize(bindings_.size() - pushed); }

  // A character as the parser gives back its escaped form: control
  // characters come back as their private-use code points, and in an
  // attribute TAB and LF come back as blanks (CR is written as a reference).
  static void AppendValue(std::u16string *out, const XMLCh *text, bool attribute) {
    if (!text) return;
    for (const XMLCh *p = text; *p; ++p) {
      XMLCh c = *p;
      if (c < 0x20) {
        if (c == u'\t' || c == u'\n')
          c = attribute ? u' ' : c;
        else if (c != u'\r')
          c = static_cast<XMLCh>(c + 0xF8DF);
      }
      out->push_back(c);
    }
  }

  // Text goes to the tree in one node per run, as a parser reports it.
  void Text(const XMLCh *chars, size_t count) { text_.append(chars, count); }
  void Flush(Place &place) {
    if (text_.empty()) return;
    Append(place, document_->createTextNode(text_.data(), static_cast<xalanc::XalanDOMString::size_type>(text_.size()),
                                            place.parent, place.last));
    text_.clear();
  }

  void Tabs(int32_t depth) {
    static const XMLCh kTabs[] = u"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    for (; depth > 0; depth -= 16) Text(kTabs, depth > 16 ? 16 : depth);
  }

  // The start tag's attributes into attrs_; false when one cannot be fed.
  bool Attributes(const xercesc::DOMNamedNodeMap *attributes) {
    attrs_.count = 0;
    for (XMLSize_t i = 0, n = attributes ? attributes->getLength() : 0; i < n; ++i) {
      const xercesc::DOMNode *attribute = attributes->item(i);
      const XMLCh *name = attribute->getNodeName();
      const XMLCh *value = attribute->getNodeValue();
      if (!Name(name) || !Representable(value)) return false;
      Attrs::Item &item = attrs_.Add();
      if (IsDeclaration(name)) {
        item.uri = name[5] ? xercesc::XMLUni::fgXMLNSURIName : u"";
      } else {
        std::u16string_view prefix = Prefix(name);
        item.uri = prefix.empty() ? u"" : Lookup(prefix);
        if (!item.uri) return false;
      }
      item.local = Local(name);
      item.qname = name;
      AppendValue(&item.value, value, true);
    }
    return true;
  }

  // One element at `depth`; `inside` when it has a parent element, whose
  // text then holds the indent before it and the line break after it.
  // False, at the first node that cannot be fed.
  bool Element(const xercesc::DOMNode *node, int32_t depth, bool inside, Place &outer) {
    const XMLCh *qname = node->getNodeName();
    if (++nesting_ > kMaxElementNesting)
      throw QXXMLException(kErrUnexpectedElement, (ToLocal(qname) + ", nesting too deep").c_str());
    const xercesc::DOMNamedNodeMap *attributes = node->getAttributes();
    size_t pushed = Bind(attributes);
    const XMLCh *uri = Name(qname) ? Lookup(Prefix(qname)) : nullptr;
    if (!uri || !Attributes(attributes)) {
      Unbind(pushed);
      return false;
    }
    if (inside) Tabs(depth);
    Flush(outer);
    xalanc::XalanSourceTreeElement *element =
        document_->createElementNode(uri, Local(qname), qname, attrs_, outer.parent, outer.last, nullptr, !outer.parent);
    Append(outer, element);
    Place place{element, nullptr};
    const xercesc::DOMNode *first = node->getFirstChild();
    bool textMode = first && first->getNodeType() == xercesc::DOMNode::TEXT_NODE;
    if (first && !textMode) Text(u"\n", 1);
    bool fed = true;
    for (const xercesc::DOMNode *child = first; fed && child; child = child->getNextSibling()) {
      xercesc::DOMNode::NodeType type = child->getNodeType();
      if (type == xercesc::DOMNode::ELEMENT_NODE) {
        fed = Element(child, depth + 1, true, place);
      } else if (type == xercesc::DOMNode::TEXT_NODE && Representable(child->getNodeValue())) {
        AppendValue(&text_, child->getNodeValue(), false);
      } else {
        fed = false;
      }
    }
    if (fed && first && !textMode) Tabs(depth);
    Flush(place);
    if (fed && inside) Text(u"\n", 1);
    Unbind(pushed);
    --nesting_;
    return fed;
  }

  xalanc::XalanSourceTreeDocument *document_ = nullptr;
  bool utf8_ = false;
  int32_t nesting_ = 0;
  std::vector<Binding> bindings_;
  Attrs attrs_;
  std::u16string text_;
};

// What one thread needs to run the sheets and that depends on no document:
// its transformer; the locked-down reader, tree builder and DOM support of
// the processor's own tree, which every input goes into; and the feed of
// the writer's own DOM into that tree. Built on a thread's first transform
// and kept until the thread ends.
struct ThreadTransforms {
  XalanTransformer transformer;
  std::unique_ptr<xercesc::SAX2XMLReader> reader{CreateTreeReader(LockedDownErrorHandler())};
  TreeBuilder builder{xalanc::XalanMemMgrs::getDefaultXercesMemMgr()};
  xalanc::XalanSourceTreeParserLiaison treeLiaison;
  xalanc::XalanSourceTreeDOMSupport treeSupport{treeLiaison};
  DomFeed feed;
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
// for the next document.
template <typename Step>
auto WithThreadTransforms(Step step) {
  ThreadTransforms &current = Current();
  try {
    return step(current);
  } catch (...) {
    t_transforms.reset();
    throw;
  }
}

// A stream that appends what is written to it to a string, so that the
// result is written once, into the string that is handed on.
class StringAppender : public std::streambuf {
 public:
  explicit StringAppender(std::string *out) : out_(out) {}

 protected:
  std::streamsize xsputn(const char *bytes, std::streamsize count) override {
    out_->append(bytes, static_cast<size_t>(count));
    return count;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    out_->push_back(traits_type::to_char_type(c));
    return c;
  }

 private:
  std::string *out_;
};

// Applies one stylesheet to a parsed source; the UTF-8 result, or throws
// QXXMLException 8940 with the processor's message.
std::string Run(XalanTransformer *transformer, Stylesheet sheet, const xalanc::XalanParsedSource &source) {
  const XalanCompiledStylesheet *compiled = CompiledSheets::Get(sheet);
  std::string result;
  StringAppender appender(&result);
  std::ostream out(&appender);
  xalanc::XSLTResultTarget target(out);
  if (transformer->transform(source, compiled, target) != 0)
    throw QXXMLException(kErrParse, transformer->getLastError());
  return result;
}

// Reads a document into the processor's own tree with the thread's
// locked-down reader (`parse` hands the reader its input) and applies the
// sheet.
template <typename Parse>
std::string ApplyToTree(ThreadTransforms &current, XalanTransformer *transformer, Stylesheet sheet, Parse parse) {
  xalanc::XalanSourceTreeDocument document(xalanc::XalanMemMgrs::getDefaultXercesMemMgr(), false);
  current.builder.setDocument(&document);
  current.reader->setContentHandler(&current.builder);
  current.reader->setLexicalHandler(&current.builder);
  parse(*current.reader);
  current.builder.setDocument(nullptr);
  return Run(transformer, sheet, TreeSource(current, &document));
}

// The same for a text in memory, read in `encoding` when one is given.
std::string ApplyToText(ThreadTransforms &current, XalanTransformer *transformer, Stylesheet sheet,
                        const char *text, size_t length, const char *encoding) {
  return ApplyToTree(current, transformer, sheet, [&](xercesc::SAX2XMLReader &reader) {
    MemoryTextSource source(text, length, encoding);
    reader.parse(source);
  });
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

bool IsUtf8(const std::string &charset) { return charset == "utf-8" || charset == "UTF-8"; }

// The transform of a version-9 document down to `version` (below 9) with
// the thread's set-up: `build` makes the processor's tree, given the
// process's character set, and runs the sheet it is given into its result;
// it returns false when it cannot make the tree. The result replaces the
// buffer's text, in the process's character set, behind the header when
// `declaration` is set; kDomNotFed leaves the buffer as it is.
template <typename Build>
int Downgrade(uint32_t version, bool declaration, XmlOutputBuffer *buffer, QXStatusList *status, Build build) {
  try {
    const std::string charset = ProcessCharsetName();
    const Stylesheet sheet = version <= 7 ? Stylesheet::kDowngradeTo7 : Stylesheet::kDowngradeTo8;
    std::string result;
    if (!WithThreadTransforms([&](ThreadTransforms &current) { return build(current, sheet, charset, &result); }))
      return kDomNotFed;
    if (!IsUtf8(charset)) result = Utf8ToLocalXml(result);
    buffer->Clear();
    if (declaration) {
      std::string header = DocHeaderText(false);
      if (result.empty() || result[0] != '\n') header += '\n';
      buffer->Write(header.data(), static_cast<int64_t>(header.size()), false);
    }
    buffer->Write(result.data(), static_cast<int64_t>(result.size()), false);
    return 0;
  } catch (const QXXMLException &e) {
    return AppendError(status, kErrParse, e.message());
  }
}

}  // namespace

int DowngradeOutputDoc(uint32_t version, XmlOutputBuffer *buffer, QXStatusList *status) {
  if (version >= 9) return 0;
  std::string text = buffer->GetText();
  size_t declaration = DeclarationLength(text);
  std::string body = text.substr(declaration);
  // The step reads the writer's text in the process's character set.
  return Downgrade(version, declaration != 0, buffer, status,
                   [&](ThreadTransforms &current, Stylesheet sheet, const std::string &charset, std::string *result) {
                     *result = ApplyToText(current, &current.transformer, sheet, body.data(), body.size(), charset.c_str());
                     return true;
                   });
}

int DowngradeObjectDom(uint32_t version, const xercesc::DOMElement *object, bool wrapper, XmlOutputBuffer *buffer,
                       QXStatusList *status) {
  if (version >= 9) return 0;
  return Downgrade(version, wrapper, buffer, status,
                   [&](ThreadTransforms &current, Stylesheet sheet, const std::string &charset, std::string *result) {
                     xalanc::XalanSourceTreeDocument document(xalanc::XalanMemMgrs::getDefaultXercesMemMgr(), false);
                     bool fed = current.feed.Feed(&document, object, wrapper, IsUtf8(charset));
                     if (fed) *result = Run(&current.transformer, sheet, TreeSource(current, &document));
                     return fed;
                   });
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
      // The input as the library's parsers read it: a text in memory, or a
      // file or URL by its name, with nothing outside it fetched.
      auto parse = [&](xercesc::SAX2XMLReader &reader) {
        if (input.docType == QX_XML_INPUT_TEXT) {
          MemoryTextSource source(input.doc, input.doc ? std::strlen(input.doc) : 0, nullptr);
          reader.parse(source);
        } else {
          reader.parse(input.doc ? input.doc : "");
        }
      };
      return ApplyToTree(current, transformer, version > 7 ? Stylesheet::kUpgradeTo9 : Stylesheet::kUpgradeFrom7,
                         parse);
    });
    *out = std::move(text);
    return 0;
  } catch (const QXXMLException &e) {
    return AppendError(status, e.code(), e.message());
  }
}

}  // namespace qx::xml
