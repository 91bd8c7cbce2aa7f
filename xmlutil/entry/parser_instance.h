// What a QXXMLParserHandle points to: one SAX2 reader, the parse handler
// registered with it, and the transformer of its upgrades.
#ifndef QX_XMLUTIL_ENTRY_PARSER_INSTANCE_H
#define QX_XMLUTIL_ENTRY_PARSER_INSTANCE_H

#include <xercesc/sax2/SAX2XMLReader.hpp>

#include <cstdint>
#include <string>

#include "reader/parse_handler.h"

namespace xalanc_1_12 {
class XalanTransformer;
}

namespace qx::xml {

struct XmlParserInstance {
  xercesc::SAX2XMLReader *reader;
  XmlParseHandler *handler;
  xalanc_1_12::XalanTransformer *transformer;
};

// 0 once the parser libraries run; 8938 after a failed start-up. Starts them
// when no InitXMLParser ran yet.
int EnsureParserStarted();
// How many times the parser libraries were started (at most once).
int ParserStartCount();

// The format version a document's first 1023 bytes name through
// "qxDocVersion" (9 without it; digits read as unsigned, none gives 0), and
// its declaration: the text up to the first "?>" when it holds "<?xml".
uint32_t PeekDocumentVersion(const char *peek, std::string *declaration);

// Reads a complex-entry mapping document into `result` (the mapping mode of
// the definition reader); a failed read leaves `result` empty. Returns 0, 2
// with the entries appended, or 4 without a status list.
int ReadMappingDocument(const char *document, QXXMLFormMapping *result, QXStatusList *status);

}  // namespace qx::xml

#endif
