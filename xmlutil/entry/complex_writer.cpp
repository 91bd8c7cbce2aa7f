// Complex-entry output: the writing walk over the mapping's declarations,
// element placement by minOccurs and nillable, the namespace prefixes, and
// the exports that write entries and list a mapping's forms.
#include "entry/complex_writer.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/export_guard.h"
#include "common/output_buffer.h"
#include "common/secure_parser.h"
#include "common/value_text.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "entry/complex_reader.h"
#include "entry/dom_adapter.h"
#include "entry/parser_instance.h"
#include "qx/qxfree.h"
#include "writer/doc_frame.h"
#include "writer/emitter.h"

namespace qx::xml {

namespace {

// Bound to the xsi and xsd prefixes that WriteGetDoc declares on the document element; the xsi:nil
// and xsi:type attributes written below rely on those declarations.
constexpr const XMLCh *kXsiNamespace = u"http://www.w3.org/2001/XMLSchema-instance";
constexpr const XMLCh *kXsdNamespace = u"http://www.w3.org/2001/XMLSchema";
constexpr uint32_t kPasswordField = 102;

const DOMElement *AsElement(const DOMNode *node) { return static_cast<const DOMElement *>(node); }

std::string AttributeOf(const DOMElement *element, const XMLCh *name) { return ToLocal(element->getAttribute(name)); }

// Only the exact text "true" counts, so "1" or "TRUE" read as false.
bool IsTrue(const DOMElement *element, const XMLCh *name) { return AttributeOf(element, name) == "true"; }

// The character text of a credentials item, or null.
const char *Credential(const QXFieldValueList *credentials, uint32_t fieldId) {
  // The first item with the field id decides: if it is not character data (data type 4) the result
  // is null, even when a later item with the same id holds text.
  for (uint32_t k = 0; credentials && k < credentials->count; ++k) {
    const QXFieldValueStruct &item = credentials->items[k];
    if (item.fieldId == fieldId) return item.value.dataType == 4 ? item.value.value.text : nullptr;
  }
  return nullptr;
}

// Null `values` (outside every form) finds nothing, so top-level declarations take their text only
// from a textValue or the credentials.
const QXFieldValueStruct *FirstItem(const QXFieldValueList *values, uint32_t fieldId) {
  for (uint32_t k = 0; values && k < values->count; ++k)
    if (values->items[k].fieldId == fieldId) return &values->items[k];
  return nullptr;
}

const ComplexEntryGetList kNoEntries{0, nullptr};

}  // namespace

ComplexEntryWriter::Mapped ComplexEntryWriter::GetMappedText(const DOMElement *decl, const QXFieldValueList *values,
                                                             const std::string &dataType, bool askNil) const {
  // The first fieldMapping whose field is present, or the first textValue, gives the text; a
  // fieldMapping whose field is absent is passed over and the search goes on. Only when no child
  // gives text are the qxUsername and qxPassword flags tried.
  Mapped mapped;
  for (const DOMNode *child = FirstElementChild(decl); child; NextElementSibling(child)) {
    if (dom::NameIs(child, u"fieldMapping")) {
      const DOMElement *fieldMapping = AsElement(child);
      RequireAttribute(fieldMapping, u"qxFieldId");
      uint32_t fieldId;
      int32_t part;
      ReadFieldMapping(fieldMapping, &fieldId, &part, nullptr);
      const QXFieldValueStruct *item = FirstItem(values, fieldId);
      if (!item) continue;
      // With askNil, a NULL value (data type 0) reports nil and gives no text, so WriteElementDecl
      // can write xsi:nil or drop the element.
      if (askNil && item->value.dataType == 0) {
        mapped.nil = true;
        return mapped;
      }
      ComplexValueToText(fieldId, item->value, part, dataType, &mapped.text);
      mapped.hasText = true;
      // Field 102 values are marked secret so that WriteGetDoc masks them in the dump.
      mapped.secret = fieldId == kPasswordField;
      return mapped;
    }
    if (dom::NameIs(child, u"textValue")) {
      for (const DOMNode *text = child->getFirstChild(); text; text = text->getNextSibling())
        if (const XMLCh *value = text->getNodeValue()) AppendLocal(&mapped.text, value, xercesc::XMLString::stringLen(value));
      mapped.hasText = true;
      return mapped;
    }
  }
  const char *credential = nullptr;
  // Credentials field 1 serves qxUsername and field 2 serves qxPassword; a flag set with no
  // matching character item leaves the declaration without text.
  if (IsTrue(decl, u"qxUsername") && (credential = Credential(credentials_, 1))) {
    mapped.text = credential;
    mapped.hasText = true;
  } else if (IsTrue(decl, u"qxPassword") && (credential = Credential(credentials_, 2))) {
    // The caller's own password, asked for in clear; never dumped.
    mapped.text = credential;
    mapped.hasText = mapped.secret = true;
  }
  return mapped;
}

bool ComplexEntryWriter::QualifiedName(const std::string &ns, const DOMElement *decl, std::u16string *name) {
  // No namespace in scope, or form="unqualified", gives the plain declared name and false;
  // otherwise the name carries the namespace's prefix. Every prefix is declared once on the
  // document element at the end of WriteGetDoc, as xmlns:nsK for each entry of namespaces().
  if (ns.empty() || AttributeOf(decl, u"form") == "unqualified") {
    *name = decl->getAttribute(u"name");
    return false;
  }
  *name = FromLocal(NamespacePrefix(ns)) + decl->getAttribute(u"name");
  return true;
}

DOMElement *ComplexEntryWriter::WriteElementDecl(const DOMElement *decl, const EntryScope &scope, std::string &ns,
                                                 DOMElement *parent) {
  RequireAttribute(decl, u"name");
  std::string target = AttributeOf(decl, u"targetNamespace");
  // `ns` is a reference into the caller's copy, so a targetNamespace here also applies to this
  // element's children and to the later siblings in the same WriteParticles call.
  if (!target.empty()) ns = target;
  std::u16string name;
  DOMElement *element = QualifiedName(ns, decl, &name) ? output_->createElementNS(FromLocal(ns).c_str(), name.c_str())
                                                       : output_->createElement(name.c_str());

  std::string dataType = AttributeOf(decl, u"dataType");
  Mapped mapped = GetMappedText(decl, scope.values, dataType, true);
  if (mapped.hasText) {
    std::u16string text = FromLocal(mapped.text);
    DOMNode *content = nullptr;
    if (IsTrue(decl, u"xmlType")) {
      // With xmlType the mapped text is parsed as XML and imported as a node; if that fails or
      // gives no node, the element stays empty.
      if (ImportXmlTextAsNode(text.c_str(), output_, &content) && content) element->appendChild(content);
    } else {
      content = element->appendChild(output_->createTextNode(text.c_str()));
    }
    // Only a node that was actually added is recorded, so masking never touches a missing node.
    if (mapped.secret && content) secrets_.push_back(content);
  }

  bool typed = generate_xsi_type() && !dataType.empty();
  bool append = true;
  // A NULL value gives xsi:nil="true" without xsi:type on a nillable element. On an optional
  // element it gives no element. In any other case it gives an empty element that can still carry
  // xsi:type.
  if (mapped.nil && IsTrue(decl, u"nillable")) {
    element->setAttributeNS(kXsiNamespace, u"xsi:nil", u"true");
    typed = false;
  } else if (mapped.nil && IsOptional(decl)) {
    append = false;
  }
  if (append) {
    if (typed) element->setAttributeNS(kXsiNamespace, u"xsi:type", (u"xsd:" + FromLocal(dataType)).c_str());
    parent->appendChild(element);
  }
  // A dropped element is still returned; WriteElementWithChildren then writes its children into a
  // node that is never attached, so they vanish with it.
  return element;
}

void ComplexEntryWriter::WriteElementWithChildren(const DOMElement *decl, const EntryScope &scope, std::string &ns,
                                                  DOMElement *parent, int32_t depth) {
  DOMElement *element = WriteElementDecl(decl, scope, ns, parent);
  if (const DOMNode *first = FirstElementChild(decl)) WriteParticles(first, scope, ns, element, depth + 1);
}

void ComplexEntryWriter::WriteAttributeDecl(const DOMElement *decl, const EntryScope &scope, std::string &ns,
                                            DOMElement *parent) {
  RequireAttribute(decl, u"name");
  std::string target = AttributeOf(decl, u"targetNamespace");
  if (!target.empty()) ns = target;
  std::u16string name;
  bool qualified = QualifiedName(ns, decl, &name);
  Mapped mapped = GetMappedText(decl, scope.values, AttributeOf(decl, u"dataType"), true);
  // An attribute is written even without mapped text, with an empty value.
  std::u16string value = mapped.hasText ? FromLocal(mapped.text) : std::u16string();
  if (qualified) {
    parent->setAttributeNS(FromLocal(ns).c_str(), name.c_str(), value.c_str());
  } else {
    parent->setAttribute(name.c_str(), value.c_str());
  }
  if (mapped.secret) secrets_.push_back(parent->getAttributeNode(name.c_str()));
}

void ComplexEntryWriter::WriteChoice(const DOMElement *decl, const EntryScope &scope, const std::string &ns,
                                     DOMElement *parent, int32_t depth) {
  // The choice must begin with a fieldMapping followed by the element alternatives; the mapped
  // text (no data type, no nil check) names the alternative to write.
  const DOMNode *alternative = FirstElementChild(decl);
  ExpectElement(alternative, u"fieldMapping");
  NextElementSibling(alternative);
  ExpectElement(alternative, u"element");
  Mapped chosen = GetMappedText(decl, scope.values, std::string(), false);
  // Only the first element alternative whose name equals the mapped text is written; with no match
  // nothing is written for the choice.
  for (; alternative; NextElementSibling(alternative)) {
    if (ParticleOf(alternative) != Particle::kElement || AttributeOf(AsElement(alternative), u"name") != chosen.text)
      continue;
    // A copy, so a targetNamespace inside the chosen alternative cannot leak to the declarations
    // after the choice.
    std::string inner = ns;
    WriteElementWithChildren(AsElement(alternative), scope, inner, parent, depth + 1);
    return;
  }
}

void ComplexEntryWriter::WriteFormMapping(const DOMElement *decl, const ComplexEntryGetList &list,
                                          const std::string &ns, DOMElement *parent, int32_t depth) {
  const DOMElement *form = FormOf(decl);
  const DOMNode *element = form;
  NextElementSibling(element);
  // A list with null items counts as empty whatever its count says.
  const uint32_t count = list.items ? list.count : 0;
  int64_t maximum = count;
  if (ParticleOf(element) == Particle::kElement) {
    const DOMElement *e = AsElement(element);
    std::string minText = AttributeOf(e, u"minOccurs"), maxText = AttributeOf(e, u"maxOccurs");
    std::string name = AttributeOf(e, u"name");
    // Absent minOccurs means 1; absent or non-numeric maxOccurs (such as "unbounded") leaves the
    // maximum at the entry count. Example: minOccurs="0", maxOccurs="2" with 3 entries raises
    // kErrTooManyEntries when nested, but the first form mapping writes 2 and drops 1.
    int64_t minimum = minText.empty() ? 1 : dom::AtoI(minText);
    if (!maxText.empty() && std::isdigit(static_cast<unsigned char>(maxText[0])))
      maximum = static_cast<uint32_t>(dom::AtoI(maxText));
    if (count < minimum) Raise(kErrTooFewEntries, name);
    // The first form mapping of the document writes what fits and drops the
    // rest.
    if (count > maximum && !topLevel_) Raise(kErrTooManyEntries, name);
  }
  // Cleared after the first form mapping, so every later one, nested or not, enforces maxOccurs.
  topLevel_ = false;
  for (uint32_t k = 0; k < count && k < maximum; ++k) {
    const ComplexEntryGetItem &item = list.items[k];
    size_t cursor = 0;
    // Each entry gets a fresh cursor at 0, so its child lists are paired with the form mappings
    // inside its declarations in document order.
    EntryScope scope{&item.fieldValues, item.children, item.children ? item.childCount : 0, &cursor};
    // The declarations from the form onward are walked once per entry, repeating the element for
    // each entry.
    WriteParticles(form, scope, ns, parent, depth + 1);
  }
}

// `ns` by value: namespace changes made by this sibling list stay within it and its descendants.
void ComplexEntryWriter::WriteParticles(const DOMNode *decl, const EntryScope &scope, std::string ns,
                                        DOMElement *parent, int32_t depth) {
  CheckDepth(depth, decl);
  for (; decl; NextElementSibling(decl)) {
    const DOMElement *d = AsElement(decl);
    switch (ParticleOf(decl)) {
      case Particle::kElement: WriteElementWithChildren(d, scope, ns, parent, depth); break;
      case Particle::kAttribute: WriteAttributeDecl(d, scope, ns, parent); break;
      case Particle::kChoice: WriteChoice(d, scope, ns, parent, depth); break;
      case Particle::kFormMapping: {
        // One child list per form mapping; past the entry's lists an empty
        // list stands in.
        size_t index = (*scope.cursor)++;
        WriteFormMapping(d, index < scope.listCount ? scope.lists[index] : kNoEntries, ns, parent, depth);
        break;
      }
      case Particle::kOther: break;
    }
  }
}

void ComplexEntryWriter::WriteGetDoc(const char *mapping, const ComplexEntryGetList *topLevel,
                                     const QXFieldValueList *credentials, bool header, char **out) {
  *out = nullptr;
  const bool dump = ComplexDumpRequested();
  LockedDownDomParser parser(true);
  parser.ParseText(mapping, std::strlen(mapping), nullptr);
  dom::OwnedDocument mappingDoc(parser.adoptDocument());
  // A mapping text that parses to no document element fails as unexpected text.
  if (!mappingDoc || !mappingDoc->getDocumentElement()) throw QXXMLException(kErrUnexpectedText, "");
  if (dump) WriteMappingDump("qxGetMapping.xml", mappingDoc.get());

  credentials_ = credentials;
  const DOMElement *root = mappingDoc->getDocumentElement();
  ExpectElement(root, u"qxDocMapping");
  set_generate_xsi_type(IsTrue(root, u"generateXsiType"));
  topLevel_ = true;

  // Output is built under a throwaway root; its first child becomes the real document element, and
  // when the walk added no element *out stays null.
  dom::OwnedDocument output = dom::NewDocument(u"stub");
  output_ = output.get();
  secrets_.clear();
  DOMElement *stub = output->getDocumentElement();
  size_t cursor = 0;
  // The caller gives one list per top-level form mapping; its array has no
  // count of its own.
  EntryScope top{nullptr, topLevel, topLevel ? SIZE_MAX : 0, &cursor};
  if (const DOMNode *first = FirstElementChild(root)) WriteParticles(first, top, std::string(), stub, 0);

  DOMNode *documentNode = stub->getFirstChild();
  if (!documentNode || documentNode->getNodeType() != DOMNode::ELEMENT_NODE) return;
  auto *document = static_cast<DOMElement *>(documentNode);
  for (size_t k = 0; k < namespaces().size(); ++k) {
    std::string name = "xmlns:ns" + std::to_string(k);
    document->setAttributeNS(xercesc::XMLUni::fgXMLNSURIName, FromLocal(name).c_str(),
                             FromLocal(namespaces()[k]).c_str());
  }
  document->setAttributeNS(xercesc::XMLUni::fgXMLNSURIName, u"xmlns:xsi", kXsiNamespace);
  document->setAttributeNS(xercesc::XMLUni::fgXMLNSURIName, u"xmlns:xsd", kXsdNamespace);

  XmlOutputBuffer buffer(XmlOutputBuffer::kDocumentStep);
  if (header) buffer.Append((DocHeaderText(false) + "\n").c_str());
  if (int rc = WriteDomNodeText(0, document, &buffer)) throw QXXMLException(rc);
  QXXMLOutputDoc text{QX_XML_OUTPUT_STRING, {nullptr}};
  if (int rc = EmitOutputDoc(&buffer, &text)) throw QXXMLException(rc);
  // Owning the emitted text means an exception while dumping frees it; the caller receives it only
  // at the end.
  std::unique_ptr<char, decltype(&std::free)> owned(text.u.text, &std::free);
  if (dump) {
    // Masking happens after the text was emitted, so the returned document keeps the real
    // passwords and only the dump shows asterisks.
    for (DOMNode *secret : secrets_) secret->setNodeValue(u"********");
    WriteDumpFile("qxGetOutput.xml", document);
  }
  *out = owned.release();
}

}  // namespace qx::xml

extern "C" int GetComplexEntryGetToXML(const char *mapping, const ComplexEntryGetList *topLevel,
                                       const QXFieldValueList *credentials, unsigned char header, char **text,
                                       QXStatusList *status) {
  using namespace qx::xml;
  // Without a status list no error can be reported, so this is checked before anything else.
  if (!status) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  return GuardExport(status, [&]() -> int {
    if (!mapping || !text) return AppendError(status, kErrParse);
    *text = nullptr;
    if (int rc = EnsureParserStarted()) return AppendError(status, rc);
    ComplexEntryWriter writer;
    writer.WriteGetDoc(mapping, topLevel, credentials, header != 0, text);
    // An error status as the first item makes the call fail even though *text may already hold a
    // document.
    return status->numItems && status->statusList[0].messageType == 2 ? QX_RETURN_ERROR : QX_RETURN_OK;
  });
}

// Parses a mapping into the caller's form-mapping structure through the shared mapping reader.
extern "C" int GetComplexEntryGetFromXML(const char *mapping, QXXMLFormMapping *result, QXStatusList *status) {
  return qx::xml::ReadMappingDocument(mapping, result, status);
}
