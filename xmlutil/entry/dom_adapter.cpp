/*
 * Builds and reads the entry documents through the parser library's DOM: new documents come from
 * the "Core" implementation, and the builders convert 8-bit text to UTF-16 with FromLocal before
 * adding nodes. The readers turn node values back with ToLocal, optionally restoring control
 * bytes. WalkNamed gives the by-name lookups one walk over the tree without recursion. Numbers
 * cross as "%ld" text going out and as truncated strtoll results coming in.
 */
#include "entry/dom_adapter.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMCDATASection.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdio>
#include <cstdlib>

#include "common/control_chars.h"
#include "common/xml_text.h"

namespace qx::xml::dom {

OwnedDocument NewDocument(const XMLCh *rootName) {
  static const XMLCh kCore[] = {u'C', u'o', u'r', u'e', 0};
  xercesc::DOMImplementation *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(kCore);
  return OwnedDocument(impl->createDocument(nullptr, rootName, nullptr));
}

DOMElement *AppendElement(DOMNode *parent, const XMLCh *name) {
  // A parent that is itself a document has no owner document, so it creates the element directly.
  DOMElement *element = parent->getOwnerDocument() ? parent->getOwnerDocument()->createElement(name)
                                                   : static_cast<DOMDocument *>(parent)->createElement(name);
  parent->appendChild(element);
  return element;
}

DOMElement *AppendTextElement(DOMNode *parent, const XMLCh *name, const char *text) {
  DOMElement *element = AppendElement(parent, name);
  if (text) AppendText(element, text);
  return element;
}

void AppendText(DOMNode *parent, const char *text) {
  // Null text still adds a node, an empty one.
  std::u16string wide = FromLocal(text ? text : "");
  parent->appendChild(parent->getOwnerDocument()->createTextNode(wide.c_str()));
}

void AppendCData(DOMNode *parent, const char *text) {
  std::u16string wide = FromLocal(text ? text : "");
  parent->appendChild(parent->getOwnerDocument()->createCDATASection(wide.c_str()));
}

void SetAttribute(DOMElement *element, const XMLCh *name, const char *value) {
  element->setAttribute(name, FromLocal(value ? value : "").c_str());
}

std::string NumberText(int32_t value) {
  // 16 bytes hold the longest result, "-2147483648" plus the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  return text;
}

void SetNumberAttribute(DOMElement *element, const XMLCh *name, int32_t value) {
  SetAttribute(element, name, NumberText(value).c_str());
}

DOMElement *AppendNumberElement(DOMNode *parent, const XMLCh *name, int32_t value) {
  return AppendTextElement(parent, name, NumberText(value).c_str());
}

const XMLCh *NameOf(const DOMNode *node) {
  const XMLCh *name = node->getLocalName();
  return name ? name : node->getNodeName();
}

bool NameIs(const DOMNode *node, const XMLCh *name) {
  // Non-element nodes never match, even when their node name is equal.
  return node->getNodeType() == DOMNode::ELEMENT_NODE && xercesc::XMLString::equals(NameOf(node), name);
}

namespace {

// Walks the document's elements in document order, without recursion so that
// deep documents cost no stack, until `visit` returns false.
template <class Visit>
void WalkNamed(const DOMDocument *doc, const XMLCh *name, Visit &&visit) {
  const DOMNode *root = doc->getDocumentElement();
  const DOMNode *node = root;
  while (node) {
    // The visitor receives a non-const element although the document is const.
    if (NameIs(node, name) && !visit(const_cast<DOMElement *>(static_cast<const DOMElement *>(node)))) return;
    if (const DOMNode *child = node->getFirstChild()) {
      node = child;
      continue;
    }
    while (node && node != root && !node->getNextSibling()) node = node->getParentNode();
    node = node && node != root ? node->getNextSibling() : nullptr;
  }
}

}  // namespace

std::vector<DOMElement *> ElementsByName(const DOMDocument *doc, const XMLCh *name) {
  std::vector<DOMElement *> found;
  // Collects every match by never stopping the walk.
  WalkNamed(doc, name, [&](DOMElement *e) {
    found.push_back(e);
    return true;
  });
  return found;
}

DOMElement *FirstElementByName(const DOMDocument *doc, const XMLCh *name) {
  DOMElement *found = nullptr;
  // Returning false ends the walk at the first match in document order.
  WalkNamed(doc, name, [&](DOMElement *e) {
    found = e;
    return false;
  });
  return found;
}

bool Attribute(const DOMElement *element, const XMLCh *name, std::string *value) {
  // Telling a missing attribute apart from an empty one is left to the return value; `value` is
  // untouched when the attribute is missing.
  const xercesc::DOMAttr *attr = element->getAttributeNode(name);
  if (!attr) return false;
  *value = ToLocal(attr->getValue());
  return true;
}

std::string ValueOf(const DOMNode *node) {
  const XMLCh *value = node->getNodeValue();
  return value ? ToLocal(value) : std::string();
}

std::string RestoredText(const XMLCh *text) {
  if (!text) return {};
  // Copied because RestoreControlChars rewrites the text in place and the DOM value is const.
  std::u16string copy(text);
  RestoreControlChars(copy.data(), copy.size());
  return ToLocal(copy.c_str());
}

namespace {

bool IsTextOfKind(const DOMNode *node, unsigned kinds) {
  switch (node->getNodeType()) {
    case DOMNode::TEXT_NODE: return (kinds & kTextNodes) != 0;
    case DOMNode::CDATA_SECTION_NODE: return (kinds & kCDataNodes) != 0;
    default: return false;
  }
}

}  // namespace

// Scans backwards, so with mixed children the text nearest the end wins; kRestored is not applied
// here.
bool LastChildText(const DOMNode *parent, unsigned kinds, std::string *text) {
  for (const DOMNode *child = parent->getLastChild(); child; child = child->getPreviousSibling())
    if (IsTextOfKind(child, kinds)) {
      *text = ValueOf(child);
      return true;
    }
  return false;
}

bool FirstChildText(const DOMNode *parent, unsigned kinds, std::string *text) {
  for (const DOMNode *child = parent->getFirstChild(); child; child = child->getNextSibling())
    if (IsTextOfKind(child, kinds)) {
      *text = kinds & kRestored ? RestoredText(child->getNodeValue()) : ValueOf(child);
      return true;
    }
  return false;
}

std::vector<const DOMNode *> ChildNodes(const DOMNode *parent) {
  std::vector<const DOMNode *> nodes;
  // Every child node, text and comments included, in order.
  for (const DOMNode *child = parent->getFirstChild(); child; child = child->getNextSibling()) nodes.push_back(child);
  return nodes;
}

int32_t AtoI(const std::string &text) {
  // strtoll's 64-bit result keeps only its low 32 bits: "4294967295" gives -1 and "4294967296"
  // gives 0.
  return static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10)));
}

}  // namespace qx::xml::dom
