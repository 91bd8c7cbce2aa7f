// Conversions between versions of the definition format with the built-in
// stylesheets: finished version-9 output down to 8 or 7, and input of
// version 7 or 8 up to 9 before it is parsed. The XSLT processor reads
// outside input through the library's locked-down parsers; the writer's own
// DOM goes into the processor's tree directly.
#ifndef QX_XMLUTIL_WRITER_TRANSFORMS_H
#define QX_XMLUTIL_WRITER_TRANSFORMS_H

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <string>

#include "common/output_buffer.h"
#include "qx/qxxml.h"

namespace xalanc_1_12 {
class XalanTransformer;
}

namespace qx::xml {

// kDowngradeTo7 carries version 9 down to 7 in one pass: it holds the rules
// of kDowngradeTo8 too. Likewise kUpgradeFrom7 carries 7 up to 9, with the
// rules of kUpgradeTo9 (from 8).
enum class Stylesheet { kUpgradeFrom7, kUpgradeTo9, kDowngradeTo8, kDowngradeTo7 };
const char *BuiltinStylesheet(Stylesheet sheet);

// Rewrites the version-9 text in the buffer into `version` (8, or 7 for 7 and
// below; 9 and above, compared unsigned, leave it), in one pass. A leading declaration is
// set aside and put back; the result is in the process's character set. A
// failed transform adds ERROR 8940 and leaves the text; returns 0 or the
// error entry's result.
int DowngradeOutputDoc(uint32_t version, XmlOutputBuffer *buffer, QXStatusList *status);

// The same for the object element the writer built, fed to the processor
// as the text the emitter writes for it (at depth 1, inside <root> behind
// the header when `wrapper` is set) would be read, without that text: the
// buffer's text is replaced by the result. An element whose text would not
// read back as it stands (other node kinds, characters the process's set
// cannot hold) is not fed: kDomNotFed, with the buffer left as it is, and
// that element goes through its text.
constexpr int kDomNotFed = -1;
int DowngradeObjectDom(uint32_t version, const xercesc::DOMElement *object, bool wrapper, XmlOutputBuffer *buffer,
                       QXStatusList *status);

// Rewrites an input document of `version` (below 9) into version 9 as UTF-8
// text without declaration. Returns 0, or the result of an error entry: 8952
// with the kind for an input of another kind than 1, 2, 3; 8940 for input
// that does not parse or a transform that fails.
int UpgradeInputDoc(xalanc_1_12::XalanTransformer *transformer, uint32_t version, const QXXMLInputDoc &input,
                    std::string *out, QXStatusList *status);

}  // namespace qx::xml

#endif
