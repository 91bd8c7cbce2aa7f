// Provisional: writes and reads the empty qualifier (operation 0) only,
// until the element trees of every operation and operand are built here.
#include "entry/qualifier_doc.h"

#include <cstring>

namespace qx::xml {

int WriteQualifier(dom::DOMDocument *, dom::DOMElement *parent, const QXQualifierStruct *, QXStatusList *) {
  dom::AppendElement(parent, u"qxQualifierStruct");
  return 0;
}

bool ReadQualifier(const dom::DOMElement *, QXQualifierStruct *out, QXStatusList *, int32_t) {
  std::memset(out, 0, sizeof *out);
  return true;
}

}  // namespace qx::xml
