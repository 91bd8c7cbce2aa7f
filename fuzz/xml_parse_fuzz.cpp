// libFuzzer target: outside bytes through every parse path of the XML
// library (the definition parse with its version peek and upgrade, the
// object list, the DOM import, and the upgrade through the XSLT processor).
// The first byte picks the path; the rest is the document.
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/value_text.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "writer/transforms.h"

namespace {

QXXMLParserHandle *Handle() {
  static QXXMLParserHandle *handle = [] {
    static QXXMLParserHandle h{nullptr};
    InitXMLParser(nullptr);
    QXStatusList status{0, nullptr};
    CreateXMLParserHandle(&h, &status);
    FreeQXStatusList(&status, 0);
    return &h;
  }();
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  QXXMLParserHandle *handle = Handle();
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  QXXMLInputDoc input{QX_XML_INPUT_TEXT, &text[0]};
  QXStatusList status{0, nullptr};
  switch (data[0] % 4) {
    case 0: {
      QXXMLParsedStream stream{nullptr};
      QXStructItemList items{0, nullptr};
      QXNameList names{0, nullptr};
      ParseXMLDocument(handle, &input, nullptr, &stream, &items, &names, &status);
      FreeQXXMLParsedStreamInternal(&stream, 0);
      FreeQXStructItemList(&items, 0);
      FreeQXNameList(&names, 0);
      break;
    }
    case 1: {
      QXStructItemList items{0, nullptr};
      GetListXMLObjects(handle, &input, &items, &status);
      FreeQXStructItemList(&items, 0);
      break;
    }
    case 2: {
      auto *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
      xercesc::DOMDocument *target = impl->createDocument(nullptr, u"target", nullptr);
      try {
        xercesc::DOMNode *node = nullptr;
        std::u16string wide = qx::xml::FromLocal(text);
        qx::xml::ImportXmlTextAsNode(reinterpret_cast<const XMLCh *>(wide.c_str()), target, &node);
      } catch (const qx::xml::QXXMLException &) {
      }
      target->release();
      break;
    }
    default: {
      xalanc::XalanTransformer transformer;
      std::string out;
      qx::xml::UpgradeInputDoc(&transformer, data[0] & 0x80 ? 7 : 8, input, &out, &status);
      break;
    }
  }
  FreeQXStatusList(&status, 0);
  return 0;
}
