// Qualifier trees in entry documents: the `qxQualifierStruct` element of the
// list requests, written from a QXQualifierStruct and read back into one.
#ifndef QX_XMLUTIL_ENTRY_QUALIFIER_DOC_H
#define QX_XMLUTIL_ENTRY_QUALIFIER_DOC_H

#include <cstdint>

#include "entry/dom_adapter.h"
#include "qx/qxrecords.h"

namespace qx::xml {

// Deepest qualifier or value nesting that is written or read; deeper trees
// fail cleanly instead of exhausting the stack.
constexpr int32_t kMaxQualifierDepth = 256;

// Builds a `qxQualifierStruct` element holding the tree and appends it to
// `parent` once it is complete. 0, or the message number of the failure
// (nothing is appended then; 8941 for a tree deeper than the limit); the
// caller reports the number.
int WriteQualifier(dom::DOMDocument *doc, dom::DOMElement *parent, const QXQualifierStruct *qualifier,
                   QXStatusList *status);

// Reads the tree under a qualifier element into `out` (which the caller
// passes empty). True when read; false when the tree is not well formed, and
// `out` is then released and left empty. Only a tree deeper than the limit
// leaves an entry (8941) in the status list; the caller reports the others.
// `depth` is the element's nesting level, 0 at the top.
bool ReadQualifier(const dom::DOMElement *element, QXQualifierStruct *out, QXStatusList *status, int32_t depth);

// The code of a keyword of entry documents (operators, byte-list types,
// status-history parts, multiple-match options share one table); 0 for any
// other text. Case matters.
uint32_t EntryKeywordToCode(const char *text);

}  // namespace qx::xml

#endif
