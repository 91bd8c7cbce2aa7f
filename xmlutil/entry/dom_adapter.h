// A thin layer over the parser library's W3C DOM for the entry documents.
// Documents are owned by a handle that releases them; names are compared
// without namespaces (getLocalName is null for nodes made or parsed without
// namespace processing, so the node name stands in); text crosses between
// the DOM's UTF-16 and the client character set explicitly, never through
// the parser library's default transcoder.
#ifndef QX_XMLUTIL_ENTRY_DOM_ADAPTER_H
#define QX_XMLUTIL_ENTRY_DOM_ADAPTER_H

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx::xml::dom {

using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNode;

struct DocumentReleaser {
  void operator()(DOMDocument *doc) const {
    if (doc) doc->release();
  }
};
using OwnedDocument = std::unique_ptr<DOMDocument, DocumentReleaser>;

// A new document whose document element is `rootName`, without namespace
// and without document type.
OwnedDocument NewDocument(const XMLCh *rootName);

// ---- building ----
DOMElement *AppendElement(DOMNode *parent, const XMLCh *name);
// An element holding one text node with the 8-bit text (none for null).
DOMElement *AppendTextElement(DOMNode *parent, const XMLCh *name, const char *text);
void AppendText(DOMNode *parent, const char *text);
void AppendCData(DOMNode *parent, const char *text);
void SetAttribute(DOMElement *element, const XMLCh *name, const char *value);
// "%ld" of a 32-bit value: unsigned values keep their bits, so 4294967295
// is written as -1.
void SetNumberAttribute(DOMElement *element, const XMLCh *name, int32_t value);
DOMElement *AppendNumberElement(DOMNode *parent, const XMLCh *name, int32_t value);
std::string NumberText(int32_t value);

// ---- reading ----
// The local name, or the node name when the node has none.
const XMLCh *NameOf(const DOMNode *node);
bool NameIs(const DOMNode *node, const XMLCh *name);
// The elements of that name in the whole document, in document order. One
// walk of the tree per call: callers look a name up once, never per item.
std::vector<DOMElement *> ElementsByName(const DOMDocument *doc, const XMLCh *name);
DOMElement *FirstElementByName(const DOMDocument *doc, const XMLCh *name);
// True when the attribute is present; its value in the client character set.
bool Attribute(const DOMElement *element, const XMLCh *name, std::string *value);
// The node's value in the client character set.
std::string ValueOf(const DOMNode *node);

// The text in the client character set, with the private-use stand-ins of
// control bytes turned back into those bytes.
std::string RestoredText(const XMLCh *text);

// Which child nodes give text; with kRestored, the text as RestoredText
// gives it.
enum TextKinds : unsigned { kTextNodes = 1, kCDataNodes = 2, kAnyText = 3, kRestored = 4 };
// The value of the last (or first) child of those kinds; false when there
// is none.
bool LastChildText(const DOMNode *parent, unsigned kinds, std::string *text);
bool FirstChildText(const DOMNode *parent, unsigned kinds, std::string *text);
// The element children of a node with that name, or all child nodes.
std::vector<const DOMNode *> ChildNodes(const DOMNode *parent);

// C conversions of number texts: leading blanks, a sign, digits up to the
// first other character, 0 when there are none; 32 bits kept.
int32_t AtoI(const std::string &text);

}  // namespace qx::xml::dom

#endif
