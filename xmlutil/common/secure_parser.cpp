/*
 * Builds the library's SAX and DOM parsers under one set of locks: a shared resolver that answers
 * every entity with an empty input, a shared security manager that bounds entity expansion, and
 * error handlers that turn parse errors into QXXMLException. LockedDownDomParser also counts
 * element depth in its start and end callbacks. MemoryTextSource lets that parser read text held
 * in memory.
 */
#include "common/secure_parser.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/xml_exception.h"
#include "common/xml_text.h"

namespace qx::xml {
namespace {

using xercesc::XMLUni;

// Every external entity and DTD resolves to an empty text: nothing outside
// the document is ever read, whatever its DOCTYPE names.
class EmptyEntityResolver : public xercesc::EntityResolver {
 public:
  // The parser takes the returned source and deletes it. The zero-length static buffer is not
  // adopted, so nothing is freed along with it.
  xercesc::InputSource *resolveEntity(const XMLCh *const, const XMLCh *const systemId) override {
    static const XMLByte kNothing[] = {0};
    return new xercesc::MemBufInputSource(kNothing, 0, systemId ? systemId : u"", false);
  }
};

EmptyEntityResolver &Resolver() {
  static EmptyEntityResolver resolver;
  return resolver;
}

xercesc::SecurityManager &Security() {
  // Created once on first use and kept for the life of the process, because every parser points at
  // this one manager.
  static xercesc::SecurityManager *manager = [] {
    auto *m = new xercesc::SecurityManager();
    m->setEntityExpansionLimit(kEntityExpansionLimit);
    return m;
  }();
  return *manager;
}

// The DOM parser's errors end the parse with 8940 and the position.
class ThrowingErrorHandler : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException &) override {}
  void error(const xercesc::SAXParseException &e) override { Raise(e); }
  void fatalError(const xercesc::SAXParseException &e) override { Raise(e); }
  void resetErrors() override {}

 private:
  [[noreturn]] static void Raise(const xercesc::SAXParseException &e) {
    std::string text = ToLocal(e.getMessage());
    char where[64];
    // The position goes into a 64-byte buffer, which is enough for two ints and the fixed words.
    std::snprintf(where, sizeof where, ", line: %d, column: %d", static_cast<int>(e.getLineNumber()),
                  static_cast<int>(e.getColumnNumber()));
    throw QXXMLException(kErrParse, (text + where).c_str());
  }
};

}  // namespace

std::unique_ptr<xercesc::SAX2XMLReader> CreateLockedDownSaxReader() {
  std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
  // Namespaces and validation are off, external DTDs are not loaded and default resolution is
  // disabled. Together with the resolver, this means no entity ever reaches outside the document.
  reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
  reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
  reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  reader->setProperty(XMLUni::fgXercesSecurityManager, &Security());
  reader->setEntityResolver(&Resolver());
  return reader;
}

xercesc::ErrorHandler *LockedDownErrorHandler() {
  static ThrowingErrorHandler errors;
  return &errors;
}

// Each DOM parser owns its own error handler through this struct, and the handler is freed with
// the parser.
struct LockedDownDomParser::Handlers {
  ThrowingErrorHandler errors;
};

LockedDownDomParser::LockedDownDomParser(bool namespaces) : handlers_(new Handlers) {
  setDoNamespaces(namespaces);
  setValidationScheme(Val_Never);
  setLoadExternalDTD(false);
  setDisableDefaultEntityResolution(true);
  setSecurityManager(&Security());
  // Entity references are expanded into their text rather than kept as reference nodes.
  setCreateEntityReferenceNodes(false);
  setEntityResolver(&Resolver());
  setErrorHandler(&handlers_->errors);
}

LockedDownDomParser::~LockedDownDomParser() = default;

void LockedDownDomParser::startDocument() {
  // A reused parser, or one whose last parse threw partway, starts each document at depth 0.
  depth_ = 0;
  XercesDOMParser::startDocument();
}

void LockedDownDomParser::startElement(const xercesc::XMLElementDecl &elemDecl, const unsigned int urlId,
                                       const XMLCh *const elemPrefix,
                                       const xercesc::RefVectorOf<xercesc::XMLAttr> &attrList,
                                       const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) {
  // Every start counts and every end uncounts, an empty element's too: the
  // DOM parser ends an empty element through endElement itself, and a
  // start that went uncounted would let each `<b/>` buy one level more.
  if (++depth_ > kMaxElementNesting)
    throw QXXMLException(kErrUnexpectedElement, (ToLocal(elemDecl.getFullName()) + ", nesting too deep").c_str());
  // For <a><b/></a>, the start of a gives depth 1 and the start of b gives 2. If the base class
  // reports the end of b, endElement brings the depth back to 1; otherwise the check below does.
  const int32_t opened = depth_;
  XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
  // An empty element whose end the parser did not report is closed here.
  if (isEmpty && depth_ == opened) --depth_;
}

void LockedDownDomParser::endElement(const xercesc::XMLElementDecl &elemDecl, const unsigned int urlId,
                                     const bool isRoot, const XMLCh *const elemPrefix) {
  --depth_;
  XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
}

MemoryTextSource::MemoryTextSource(const char *text, size_t length, const char *encoding)
    : MemBufInputSource(reinterpret_cast<const XMLByte *>(text ? text : ""), text ? length : 0, u"", false) {
  if (encoding) setEncoding(FromLocal(std::string(encoding)).c_str());
}

void LockedDownDomParser::ParseText(const char *text, size_t length, const char *encoding) {
  // The source only has to outlive this parse call.
  MemoryTextSource source(text, length, encoding);
  parse(source);
}

void LockedDownDomParser::ParseInput(const QXXMLInputDoc &input, const char *encoding) {
  switch (input.docType) {
    case QX_XML_INPUT_TEXT:
      ParseText(input.doc, input.doc ? std::strlen(input.doc) : 0, encoding);
      return;
    case QX_XML_INPUT_FILE:
    case QX_XML_INPUT_URL:
      // The file and URL kinds hand the name to the parser as a system id, which the parser opens
      // itself under the same locks.
      parse(input.doc ? input.doc : "");
      return;
    default: {
      char kind[16];
      // The unknown kind's number becomes the exception text, for example "7".
      std::snprintf(kind, sizeof kind, "%u", input.docType);
      throw QXXMLException(kErrDocKind, kind);
    }
  }
}

}  // namespace qx::xml
