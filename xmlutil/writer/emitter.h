// The library's own serialisation of DOM trees: one TAB per nesting level, a
// line break after each element that holds elements, text on its element's
// line. Every writing export ends in EmitOutputDoc.
#ifndef QX_XMLUTIL_WRITER_EMITTER_H
#define QX_XMLUTIL_WRITER_EMITTER_H

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>

#include "common/output_buffer.h"
#include "qx/qxxml.h"

namespace qx::xml {

// Appends the escaped form of an 8-bit text: & < > " as entities, CR as
// "&#13;", control bytes other than TAB, LF and CR as references to
// U+F8E0..U+F8FE. 0, or 300.
int AppendEscapedText(const char *text, XmlOutputBuffer *buffer);
int AppendEscapedText(const char *text, size_t length, XmlOutputBuffer *buffer);
// Appends a node and its descendants at the given depth: 0 or the first
// non-zero code of the escaping.
int WriteDomNodeText(int32_t depth, const xercesc::DOMNode *node, XmlOutputBuffer *buffer);
// Hands the buffer's text to the output document: 0, 8952 (kind other than
// 1, 2, 4), 8954 (file), 301 (descriptor).
int EmitOutputDoc(XmlOutputBuffer *buffer, QXXMLOutputDoc *doc);

}  // namespace qx::xml

#endif
