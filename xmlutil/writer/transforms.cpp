#include "writer/transforms.h"

#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xalanc/XalanTransformer/XercesDOMWrapperParsedSource.hpp>
#include <xalanc/XercesParserLiaison/XercesDOMSupport.hpp>
#include <xalanc/XercesParserLiaison/XercesParserLiaison.hpp>

#include <cstring>
#include <sstream>

#include "common/export_guard.h"
#include "common/secure_parser.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "writer/doc_frame.h"

namespace qx::xml {
namespace {

using xalanc::XalanTransformer;

// Applies one stylesheet to a parsed document; the UTF-8 result, or throws
// QXXMLException 8940 with the processor's message.
std::string Apply(XalanTransformer *transformer, Stylesheet sheet, const xercesc::DOMDocument *document) {
  std::istringstream sheetText(BuiltinStylesheet(sheet));
  const xalanc::XalanCompiledStylesheet *compiled = nullptr;
  if (transformer->compileStylesheet(xalanc::XSLTInputSource(sheetText), compiled) != 0 || !compiled)
    throw QXXMLException(kErrParse, transformer->getLastError());
  struct Release {
    XalanTransformer *t;
    const xalanc::XalanCompiledStylesheet *s;
    ~Release() { t->destroyStylesheet(s); }
  } release{transformer, compiled};

  xalanc::XercesParserLiaison liaison;
  xalanc::XercesDOMSupport support(liaison);
  xalanc::XercesDOMWrapperParsedSource source(document, liaison, support);
  std::ostringstream out;
  xalanc::XSLTResultTarget target(out);
  if (transformer->transform(source, compiled, target) != 0)
    throw QXXMLException(kErrParse, transformer->getLastError());
  return out.str();
}

// Parses the text (in `encoding`) and applies the sheet.
std::string ApplyToText(XalanTransformer *transformer, Stylesheet sheet, const std::string &text,
                        const char *encoding) {
  LockedDownDomParser parser(true);
  parser.ParseText(text.data(), text.size(), encoding);
  return Apply(transformer, sheet, parser.getDocument());
}

// The length of a leading XML declaration and the blanks behind it; 0 when
// the text does not start with one.
size_t DeclarationLength(const std::string &text) {
  if (text.compare(0, 5, "<?xml") != 0) return 0;
  size_t end = text.find("?>");
  if (end == std::string::npos) return 0;
  end += 2;
  while (end < text.size() && text[end] == ' ') ++end;
  return end;
}

}  // namespace

int DowngradeOutputDoc(uint32_t version, XmlOutputBuffer *buffer, QXStatusList *status) {
  if (version >= 9) return 0;
  std::string text = buffer->GetText();
  size_t declaration = DeclarationLength(text);
  std::string body = text.substr(declaration);
  try {
    XalanTransformer transformer;
    // The first step reads the writer's text in the process's character
    // set; the second reads the first one's UTF-8 output.
    std::string result = ApplyToText(&transformer, Stylesheet::kDowngradeTo8, body, ProcessCharsetName().c_str());
    if (version <= 7) result = ApplyToText(&transformer, Stylesheet::kDowngradeTo7, result, "UTF-8");
    result = Utf8ToLocalXml(result);
    if (declaration) result = DocHeaderText(false) + (result.empty() || result[0] != '\n' ? "\n" : "") + result;
    buffer->Clear();
    buffer->Write(result.data(), static_cast<int64_t>(result.size()), false);
    return 0;
  } catch (const QXXMLException &e) {
    return AppendError(status, kErrParse, e.message());
  }
}

int UpgradeInputDoc(XalanTransformer *transformer, uint32_t version, const QXXMLInputDoc &input, std::string *out,
                    QXStatusList *status) {
  if (version >= 9) return 0;
  if (input.docType < QX_XML_INPUT_TEXT || input.docType > QX_XML_INPUT_URL) {
    char kind[16];
    std::snprintf(kind, sizeof kind, "%u", input.docType);
    return AppendError(status, kErrDocKind, kind);
  }
  try {
    LockedDownDomParser parser(true);
    parser.ParseInput(input, nullptr);
    std::string text;
    if (version <= 7) {
      text = Apply(transformer, Stylesheet::kUpgradeTo8, parser.getDocument());
      text = ApplyToText(transformer, Stylesheet::kUpgradeTo9, text, "UTF-8");
    } else {
      text = Apply(transformer, Stylesheet::kUpgradeTo9, parser.getDocument());
    }
    *out = std::move(text);
    return 0;
  } catch (const QXXMLException &e) {
    return AppendError(status, e.code(), e.message());
  }
}

}  // namespace qx::xml
