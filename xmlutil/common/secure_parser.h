// Every parser of the library comes from here, locked down the same way: no
// external DTD and no external entity is ever fetched (an entity resolver
// answers every request with an empty text, and default resolution is off),
// a security manager bounds entity expansion, and element nesting is bounded.
// The DOM parser here also feeds the XSLT processor, so transforms read their
// input under the same rules.
#ifndef QX_XMLUTIL_COMMON_SECURE_PARSER_H
#define QX_XMLUTIL_COMMON_SECURE_PARSER_H

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qx/qxxml.h"

namespace qx::xml {

// Deepest element nesting any parse accepts.
constexpr int32_t kMaxElementNesting = 256;
// Entity expansions one document may make. The library's documents use
// none; the bound keeps hostile ones cheap to refuse.
constexpr unsigned kEntityExpansionLimit = 1000;

// A SAX2 reader with namespaces and validation off and the locks above. The
// caller registers its own content and error handlers (and must count
// nesting itself: see XmlParseHandler).
std::unique_ptr<xercesc::SAX2XMLReader> CreateLockedDownSaxReader();

// A text in memory as a parser's input, read in `encoding` when one is given
// (else as the text declares); a null text reads as empty.
class MemoryTextSource : public xercesc::MemBufInputSource {
 public:
  MemoryTextSource(const char *text, size_t length, const char *encoding);
};

// The error handler of the locked-down parsers, for a reader that builds
// its own tree: errors and fatal errors throw QXXMLException 8940
// "<message>, line: %d, column: %d". It keeps no state, so every reader may
// share it.
xercesc::ErrorHandler *LockedDownErrorHandler();

// A DOM parser with the locks above. Errors and fatal errors throw
// QXXMLException 8940 "<message>, line: %d, column: %d"; nesting deeper than
// kMaxElementNesting throws 8941 naming the element.
class LockedDownDomParser : public xercesc::XercesDOMParser {
 public:
  explicit LockedDownDomParser(bool namespaces);
  ~LockedDownDomParser() override;

  // Parses a text in memory; `encoding` (may be null) overrides what the
  // text declares.
  void ParseText(const char *text, size_t length, const char *encoding);
  // Parses an input document of kind 1, 2 or 3; throws QXXMLException 8952
  // with the kind's number for another kind.
  void ParseInput(const QXXMLInputDoc &input, const char *encoding);

  void startElement(const xercesc::XMLElementDecl &elemDecl, const unsigned int urlId, const XMLCh *const elemPrefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr> &attrList, const XMLSize_t attrCount,
                    const bool isEmpty, const bool isRoot) override;
  void endElement(const xercesc::XMLElementDecl &elemDecl, const unsigned int urlId, const bool isRoot,
                  const XMLCh *const elemPrefix) override;
  void startDocument() override;

 private:
  struct Handlers;
  std::unique_ptr<Handlers> handlers_;
  int32_t depth_ = 0;
};

}  // namespace qx::xml

#endif
