// The frame of a definition document: the declaration with its 29 blanks,
// the optional root wrapper, and the procedure by which every object export
// writes one object element.
#ifndef QX_XMLUTIL_WRITER_DOC_FRAME_H
#define QX_XMLUTIL_WRITER_DOC_FRAME_H

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "common/output_buffer.h"
#include "qx/qxxml.h"

namespace qx::xml {

// The declaration naming the process's character set, then exactly 29
// blanks; with the wrapper "\n<root>\n" follows.
std::string DocHeaderText(bool wrapper);
const char *DocFooterText(bool wrapper);

// Writes the object element's contents into the DOM; 0 or a message number.
using ObjectWriter = std::function<int(xercesc::DOMDocument *, xercesc::DOMElement *)>;

// The object-export procedure: header (with wrapper) when asked, the object
// element `elementName` with its namespace attributes filled by `writer` and
// written at depth 1, footer, the downgrade to `*version` when it is below 9
// (compared unsigned), and the emit into `doc`. Returns 0 or the result of
// the error entry; the caller's document receives nothing after a failure.
int ExportObject(QXXMLOutputDoc *doc, bool withHeader, const char *elementName, const int32_t *version,
                 const ObjectWriter &writer, QXStatusList *status);

}  // namespace qx::xml

#endif
