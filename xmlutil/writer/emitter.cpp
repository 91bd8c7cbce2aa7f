/*
 * Writes Xerces DOM nodes into an XmlOutputBuffer as 8-bit text in the process character set, and
 * hands the finished buffer to the caller's output document. WriteDomNodeText dispatches on node
 * type. Elements recurse through WriteChildren, one depth level deeper each time. Text and
 * attribute values pass through AppendEscapedText, which uses one table built on first use. A
 * QXXMLException thrown while writing becomes its code at the entry points, and the first non-zero
 * code stops the walk.
 */
#include "writer/emitter.h"

#include <xercesc/dom/DOMCDATASection.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/control_chars.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"

namespace qx::xml {
namespace {

using xercesc::DOMNode;

// What each byte is written as; null for bytes written as they are.
struct EscapeTable {
  const char *text[256];
  // Storage for the generated control-byte references; each needs at most 9 characters plus the
  // terminator.
  char refs[32][10];
  EscapeTable() : text(), refs() {
    text[static_cast<unsigned char>('"')] = "&quot;";
    text[static_cast<unsigned char>('&')] = "&amp;";
    text[static_cast<unsigned char>('<')] = "&lt;";
    text[static_cast<unsigned char>('>')] = "&gt;";
    // A carriage return written raw would come back as a line feed (XML
    // end-of-line handling); its character reference comes back as itself.
    text[0x0D] = "&#13;";
    for (int c = 0x01; c <= 0x1F; ++c) {
      if (c == 0x09 || c == 0x0A || c == 0x0D) continue;
      // Byte 0x01 becomes "&#xF8E0;" and 0x1F becomes "&#xF8FE;". TAB and LF stay raw, and CR
      // keeps "&#13;".
      std::snprintf(refs[c], sizeof refs[c], "&#x%X;", c + 0xF8DF);
      text[c] = refs[c];
    }
  }
};

const EscapeTable &Escapes() {
  // A function-local static is built once, on the first call, and C++11 makes that initialisation
  // thread-safe.
  static const EscapeTable table;
  return table;
}

// The node's text in the process character set, in a scratch string.
const std::string &LocalText(const XMLCh *text, std::string *scratch) {
  scratch->clear();
  // A null value yields an empty string.
  if (text) AppendLocal(scratch, text, std::char_traits<char16_t>::length(text));
  return *scratch;
}

void Indent(int32_t depth, XmlOutputBuffer *buffer) {
  static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  while (depth > 0) {
    // Tabs go out in chunks of at most 16, so depth 20 writes 16 tabs, then 4.
    int32_t n = depth > 16 ? 16 : depth;
    buffer->Write(kTabs, n, false);
    depth -= n;
  }
}

int WriteChildren(int32_t depth, const DOMNode *node, XmlOutputBuffer *buffer) {
  for (const DOMNode *child = node->getFirstChild(); child; child = child->getNextSibling()) {
    int rc = WriteDomNodeText(depth, child, buffer);
    if (rc) return rc;
  }
  return 0;
}

int WriteElement(int32_t depth, const DOMNode *node, XmlOutputBuffer *buffer) {
  std::string name;
  // Element and attribute names are converted but not escaped; only attribute values are escaped.
  LocalText(node->getNodeName(), &name);
  Indent(depth, buffer);
  buffer->AppendChar('<');
  buffer->Write(name.data(), static_cast<int64_t>(name.size()), false);
  if (const xercesc::DOMNamedNodeMap *attributes = node->getAttributes()) {
    std::string scratch;
    for (XMLSize_t i = 0, n = attributes->getLength(); i < n; ++i) {
      const DOMNode *attribute = attributes->item(i);
      buffer->AppendChar(' ');
      const std::string &attrName = LocalText(attribute->getNodeName(), &scratch);
      buffer->Write(attrName.data(), static_cast<int64_t>(attrName.size()), false);
      buffer->Write("=\"", 2, false);
      const std::string &value = LocalText(attribute->getNodeValue(), &scratch);
      int rc = AppendEscapedText(value.data(), value.size(), buffer);
      if (rc) return rc;
      buffer->AppendChar('"');
    }
  }
  const DOMNode *first = node->getFirstChild();
  if (!first) {
    buffer->Write("/>\n", 3, false);
    return 0;
  }
  bool textMode = first->getNodeType() == DOMNode::TEXT_NODE;
  // When the first child is text, only ">" is written and the closing tag below gets no indent, so
  // "<a>x</a>" stays on one line. Otherwise the children start on their own indented lines.
  buffer->Write(">\n", textMode ? 1 : 2, false);
  int rc = WriteChildren(depth + 1, node, buffer);
  if (rc) return rc;
  if (!textMode) Indent(depth, buffer);
  buffer->Write("</", 2, false);
  buffer->Write(name.data(), static_cast<int64_t>(name.size()), false);
  buffer->Write(">\n", 2, false);
  return 0;
}

int WriteText(const DOMNode *node, XmlOutputBuffer *buffer) {
  // The scratch strings are thread-local, so repeated text nodes reuse their storage without
  // sharing it across threads.
  thread_local std::string local;
  thread_local std::u16string restored;
  const XMLCh *value = node->getNodeValue();
  if (!value) return 0;
  size_t length = std::char_traits<char16_t>::length(value);
  local.clear();
  size_t i = 0;
  while (i < length && !IsMappedControl(value[i])) ++i;
  // The value is copied and passed to RestoreControlChars only when some character satisfies
  // IsMappedControl; otherwise it is converted straight from the node.
  if (i < length) {
    restored.assign(value, length);
    RestoreControlChars(&restored[0], length);
    AppendLocal(&local, restored.data(), length);
  } else {
    AppendLocal(&local, value, length);
  }
  return AppendEscapedText(local.data(), local.size(), buffer);
}

// A CDATA section's value goes out unchanged, except that each "]]>" in it
// closes the section and opens the next, so the document stays well-formed.
void WriteCData(const DOMNode *node, XmlOutputBuffer *buffer) {
  std::string value;
  LocalText(node->getNodeValue(), &value);
  buffer->Write("<![CDATA[", 9, false);
  size_t from = 0;
  // Each "]]>" is cut after its "]]", so "a]]>b" becomes <![CDATA[a]]]]><![CDATA[>b]]>. The search
  // then resumes at the ">".
  for (size_t at; (at = value.find("]]>", from)) != std::string::npos; from = at + 2) {
    buffer->Write(value.data() + from, static_cast<int64_t>(at + 2 - from), false);
    buffer->Write("]]><![CDATA[", 12, false);
  }
  buffer->Write(value.data() + from, static_cast<int64_t>(value.size() - from), false);
  buffer->Write("]]>", 3, false);
}

}  // namespace

int AppendEscapedText(const char *text, size_t length, XmlOutputBuffer *buffer) {
  try {
    const EscapeTable &table = Escapes();
    // run marks where the pending unescaped bytes start, so plain stretches go out in one Write
    // each. For example, "a<b" writes "a", then "&lt;", then "b".
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
      const char *escaped = table.text[static_cast<unsigned char>(text[i])];
      if (!escaped) continue;
      buffer->Write(text + run, static_cast<int64_t>(i - run), false);
      buffer->Append(escaped);
      run = i + 1;
    }
    buffer->Write(text + run, static_cast<int64_t>(length - run), false);
    return 0;
  } catch (const QXXMLException &e) {
    return e.code();
  }
}

int AppendEscapedText(const char *text, XmlOutputBuffer *buffer) {
  // A null text writes nothing and returns 0.
  return text ? AppendEscapedText(text, std::strlen(text), buffer) : 0;
}

int WriteDomNodeText(int32_t depth, const DOMNode *node, XmlOutputBuffer *buffer) {
  if (!node) return 0;
  try {
    switch (node->getNodeType()) {
      case DOMNode::ELEMENT_NODE:
        return WriteElement(depth, node, buffer);
      case DOMNode::TEXT_NODE:
        return WriteText(node, buffer);
      case DOMNode::CDATA_SECTION_NODE:
        WriteCData(node, buffer);
        return 0;
      case DOMNode::ENTITY_REFERENCE_NODE:
        // An entity reference is written as its children, one level deeper; the reference itself
        // never appears.
        return WriteChildren(depth + 1, node, buffer);
      case DOMNode::PROCESSING_INSTRUCTION_NODE: {
        auto *pi = static_cast<const xercesc::DOMProcessingInstruction *>(node);
        buffer->Append("<?");
        buffer->Append(ToLocal(pi->getTarget()).c_str());
        buffer->AppendChar(' ');
        buffer->Append(ToLocal(pi->getData()).c_str());
        buffer->Append("?>");
        return 0;
      }
      case DOMNode::COMMENT_NODE:
        buffer->Append("<!--");
        buffer->Append(ToLocal(node->getNodeValue()).c_str());
        buffer->Append("-->");
        return 0;
      case DOMNode::DOCUMENT_NODE:
        // The declaration names the character set the text is written in.
        buffer->Append(("<?xml version=\"1.0\" encoding=\"" + DeclaredCharsetName() + "\" ?>\n").c_str());
        return WriteChildren(depth, node, buffer);
      // Attributes, document types and other node kinds produce no output.
      default:
        return 0;
    }
  } catch (const QXXMLException &e) {
    return e.code();
  }
}

int EmitOutputDoc(XmlOutputBuffer *buffer, QXXMLOutputDoc *doc) {
  // A null document returns the same code as an unknown kind.
  if (!doc) return kErrDocKind;
  switch (doc->docType) {
    case QX_XML_OUTPUT_STRING:
      // The string kind takes over the buffer's text; the file and descriptor kinds write the text
      // out.
      return buffer->DetachText(&doc->u.text);
    case QX_XML_OUTPUT_FILE:
      return buffer->WriteToFile(doc->u.fileName);
    case QX_XML_OUTPUT_DESCRIPTOR:
      return buffer->WriteToDescriptor(doc->u.fd);
    default:
      return kErrDocKind;
  }
}

}  // namespace qx::xml
