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
// (nothing is appended then); the caller reports the number.
int WriteQualifier(dom::DOMDocument *doc, dom::DOMElement *parent, const QXQualifierStruct *qualifier,
                   QXStatusList *status);

// Reads the tree under a qualifier element into `out` (which the caller
// passes empty). True when read; false when the tree is not well formed,
// after an entry in the status list. What was built stays in `out` for the
// caller's free routine. `depth` is the element's nesting level, 0 at the top.
bool ReadQualifier(const dom::DOMElement *element, QXQualifierStruct *out, QXStatusList *status, int32_t depth);

}  // namespace qx::xml

#endif
