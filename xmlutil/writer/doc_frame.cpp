/*
 * Builds the text that frames a definition document and runs each object export. Header and footer
 * strings go to the output document through a small buffer. ExportObject builds a Xerces DOM, lets
 * the caller's writer fill it, and then writes it out as text or hands it to the downgrade
 * transforms before calling EmitOutputDoc. Every path runs inside GuardExport with the caller's
 * status list.
 */
#include "writer/doc_frame.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include <memory>

#include "common/export_guard.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "writer/emitter.h"
#include "writer/transforms.h"

namespace qx::xml {
namespace {

constexpr char kBlanks29[] = "                             ";
// The size counts the terminating null, so 30 means exactly 29 blanks.
static_assert(sizeof kBlanks29 == 30, "the header ends in exactly 29 blanks");

int EmitFrame(QXXMLOutputDoc *doc, const std::string &text, QXStatusList *status) {
  return GuardExport(status, [&] {
    XmlOutputBuffer buffer(XmlOutputBuffer::kSmallStep);
    // An empty footer (no wrapper) writes nothing but still goes through EmitOutputDoc.
    buffer.Write(text.data(), static_cast<int64_t>(text.size()), false);
    int rc = EmitOutputDoc(&buffer, doc);
    return rc ? AppendError(status, rc) : 0;
  });
}

struct DocumentReleaser {
  // Lets unique_ptr return the DOM with release() on every exit, including error returns inside
  // the guard.
  void operator()(xercesc::DOMDocument *d) const { d->release(); }
};

}  // namespace

std::string DocHeaderText(bool wrapper) {
  std::string text = "<?xml version=\"1.0\" encoding=\"" + DeclaredCharsetName() + "\"?>" + kBlanks29;
  if (wrapper) text += "\n<root>\n";
  return text;
}

const char *DocFooterText(bool wrapper) { return wrapper ? "</root>\n" : ""; }

int ExportObject(QXXMLOutputDoc *doc, bool withHeader, const char *elementName, const int32_t *version,
                 const ObjectWriter &writer, QXStatusList *status) {
  return GuardExport(status, [&]() -> int {
    XmlOutputBuffer buffer(XmlOutputBuffer::kDocumentStep);
    if (withHeader) buffer.Append(DocHeaderText(true).c_str());

    static const XMLCh kCore[] = {u'C', u'o', u'r', u'e', 0};
    xercesc::DOMImplementation *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(kCore);
    std::u16string element = FromLocal(elementName);
    // The document element takes elementName, and a second element of the same name hangs beneath
    // it; only that inner element is written.
    std::unique_ptr<xercesc::DOMDocument, DocumentReleaser> dom(impl->createDocument(nullptr, element.c_str(), nullptr));
    xercesc::DOMElement *object = dom->createElement(element.c_str());
    dom->getDocumentElement()->appendChild(object);
    object->setAttribute(u"xmlns", u"urn:mirovex:schemas:qxs");
    object->setAttribute(u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance");
    object->setAttribute(u"xsi:schemaLocation", u"urn:mirovex:schemas:qxs qxs.xsd");

    int rc = writer(dom.get(), object);
    if (rc) return AppendError(status, rc);
    // The comparison is unsigned, so -1 becomes 4294967295 and no downgrade happens; a null
    // version means none either.
    bool downgrade = version && static_cast<uint32_t>(*version) < 9;
    // The transform reads the DOM itself where it can, not its text.
    rc = downgrade ? DowngradeObjectDom(static_cast<uint32_t>(*version), object, withHeader, &buffer, status)
                   : kDomNotFed;
    // A positive transform code is returned as it stands. kDomNotFed sends the DOM through the
    // text path below, while 0 means the transform has already filled the buffer.
    if (rc >= 1) return rc;
    if (rc == kDomNotFed) {
      rc = WriteDomNodeText(1, object, &buffer);
      if (rc) return AppendError(status, rc);
      if (withHeader) buffer.Append(DocFooterText(true));
      if (downgrade) {
        rc = DowngradeOutputDoc(static_cast<uint32_t>(*version), &buffer, status);
        if (rc >= 1) return rc;
      }
    }
    rc = EmitOutputDoc(&buffer, doc);
    return rc ? AppendError(status, rc) : 0;
  });
}

}  // namespace qx::xml

extern "C" int SetDocHeaderToXML(QXXMLOutputDoc *doc, unsigned char wrapper, QXStatusList *status) {
  // Only the byte 1 selects the wrapper; 2 gives the plain header.
  return qx::xml::GuardExport(status, [&] { return qx::xml::EmitFrame(doc, qx::xml::DocHeaderText(wrapper == 1), status); });
}

extern "C" int SetDocFooterToXML(QXXMLOutputDoc *doc, unsigned char wrapper, QXStatusList *status) {
  return qx::xml::GuardExport(status, [&] { return qx::xml::EmitFrame(doc, qx::xml::DocFooterText(wrapper == 1), status); });
}
