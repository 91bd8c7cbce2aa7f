// The bare baseline of the XML benchmarks: Xerces' DOMLSSerializer writing a
// document's element tree into memory as UTF-8.
#ifndef QX_BENCH_DOM_SERIALIZER_H
#define QX_BENCH_DOM_SERIALIZER_H

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include <cstddef>

namespace qxbench {

// The length of the serialized text.
inline size_t SerializerWrite(xercesc::DOMDocument *doc) {
  auto *impl = static_cast<xercesc::DOMImplementationLS *>(
      xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS"));
  xercesc::DOMLSSerializer *serializer = impl->createLSSerializer();
  xercesc::DOMLSOutput *output = impl->createLSOutput();
  xercesc::MemBufFormatTarget target(1 << 20);
  output->setByteStream(&target);
  output->setEncoding(u"UTF-8");
  serializer->write(doc->getDocumentElement(), output);
  size_t length = target.getLen();
  output->release();
  serializer->release();
  return length;
}

}  // namespace qxbench

#endif
