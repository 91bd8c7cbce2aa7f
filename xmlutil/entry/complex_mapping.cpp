/*
 * Reads an instance document against a complex-entry mapping document and builds a tree of
 * FormEntryRecords holding field values. WalkDocument starts a pair of cursors, c on declarations
 * and i on instance nodes, and WalkParticle advances them together. Matching element declarations
 * descend into their children, choice declarations pick one branch, and formMapping declarations
 * open new records. Any mismatch is raised through Raise as a QXXMLException. Field and attribute
 * mappings of matched elements add items to the current record through ItemFor and
 * AppendFieldValue, and TextToValue converts each text.
 */
#include "entry/complex_mapping.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdio>
#include <cstring>
#include <new>

#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "entry/dom_adapter.h"
#include "qx/qxfree.h"
#include "qx/utl/mbstring.h"

namespace qx::xml {

namespace {

using xercesc::XMLString;

// The mapping vocabulary.
constexpr const XMLCh *kElement = u"element";
constexpr const XMLCh *kAttribute = u"attribute";
constexpr const XMLCh *kChoice = u"choice";
constexpr const XMLCh *kFormMapping = u"formMapping";
constexpr const XMLCh *kForm = u"form";
constexpr const XMLCh *kFieldMapping = u"fieldMapping";
constexpr const XMLCh *kName = u"name";
constexpr const XMLCh *kMinOccurs = u"minOccurs";

bool IsElement(const DOMNode *node) { return node && node->getNodeType() == DOMNode::ELEMENT_NODE; }

// Unchecked cast: the node must already be known to be an element.
const DOMElement *AsElement(const DOMNode *node) { return static_cast<const DOMElement *>(node); }

std::string Local(const DOMNode *node) { return ToLocal(dom::NameOf(node)); }

bool DeclNameIs(const DOMNode *decl, const DOMNode *instance) {
  return XMLString::equals(AsElement(decl)->getAttribute(kName), dom::NameOf(instance));
}

// An absent or empty attribute gives whenEmpty, otherwise the text goes through dom::AtoI; for
// example, an empty primaryKeyId gives the default 1.
uint32_t DecimalAttribute(const DOMElement *element, const XMLCh *name, uint32_t whenEmpty) {
  std::string text = ToLocal(element->getAttribute(name));
  return text.empty() ? whenEmpty : static_cast<uint32_t>(dom::AtoI(text));
}

// The text of an instance value with mapped control characters restored.
std::string ValueText(const XMLCh *text) { return dom::RestoredText(text); }

struct PartName {
  const char *text;
  int32_t code;
};
// The qxFieldPart texts and their codes; FieldPartCode searches them in order.
constexpr PartName kPartNames[] = {
    {"currencyValue", kCurrencyValue},   {"currencyCode", kCurrencyCode},
    {"currencyConversionDate", kCurrencyDate}, {"attachmentName", kAttachName},
    {"attachmentOrigSize", kAttachOrigSize}, {"attachmentData", kAttachData},
};

}  // namespace

// children is allocated here, so r->children.get() is non-null for every constructed record.
FormEntryRecord::FormEntryRecord()
    : formName{}, foreignKeyId(0), parent(nullptr), primaryKeyId(0), distinguishingKeyId(0), values{0, nullptr},
      children(new FormEntryRecordList) {}

// Releases the value list on the API heap; the children list is freed by its unique_ptr after this
// body.
FormEntryRecord::~FormEntryRecord() { FreeQXFieldValueList(&values, 0); }

FormEntryRecord *FormEntryRecordList::Append() {
  records_.push_back(std::make_unique<FormEntryRecord>());
  return records_.back().get();
}

QXFieldValueStruct *AppendFieldValue(QXFieldValueList *list) {
  // Capacity is the next power of two from 16: grow when the count reaches it.
  uint32_t n = list->count;
  // Grows when count is 0 or a power of two of at least 16: 0 allocates 16 slots, 16 grows to 32,
  // 32 to 64. Those are exactly the counts at which the array is full, and a count such as 20
  // already has room.
  if (n == 0 || (n >= 16 && (n & (n - 1)) == 0)) {
    size_t capacity = n == 0 ? 16 : size_t{n} * 2;
    void *grown = QXHeapRealloc(list->items, capacity * sizeof(QXFieldValueStruct));
    // On failure the old array stays in place and count is unchanged.
    if (!grown) throw QXXMLException(kErrNoMemory);
    list->items = static_cast<QXFieldValueStruct *>(grown);
  }
  QXFieldValueStruct *item = &list->items[n];
  // Zeroed so that the value stays empty until a mapping fills it.
  std::memset(item, 0, sizeof *item);
  list->count = n + 1;
  return item;
}

void ComplexEntryMapping::Raise(int32_t code, const std::string &text) {
  // Example: the text "choice" becomes the message "<choice>".
  std::string wrapped = "<" + text + ">";
  throw QXXMLException(code, wrapped.c_str());
}

bool ComplexEntryMapping::IsOptional(const DOMNode *decl) { return GetAttributeIfElement(decl, kMinOccurs) == "0"; }

const DOMNode *ComplexEntryMapping::FirstElementChild(const DOMNode *node) {
  const DOMNode *child = node->getFirstChild();
  while (child && !IsElement(child)) child = child->getNextSibling();
  return child;
}

Particle ComplexEntryMapping::ParticleOf(const DOMNode *decl) {
  struct Row {
    const XMLCh *name;
    Particle kind;
  };
  static const Row kRows[] = {{kElement, Particle::kElement},
                              {kAttribute, Particle::kAttribute},
                              {kChoice, Particle::kChoice},
                              {kFormMapping, Particle::kFormMapping}};
  if (!IsElement(decl)) return Particle::kOther;
  for (const Row &row : kRows)
    if (dom::NameIs(decl, row.name)) return row.kind;
  return Particle::kOther;
}

const DOMElement *ComplexEntryMapping::FormOf(const DOMElement *formMapping) {
  const DOMNode *form = FirstElementChild(formMapping);
  ExpectElement(form, kForm);
  return AsElement(form);
}

void ComplexEntryMapping::CheckDepth(int32_t depth, const DOMNode *at) {
  if (depth > kMaxWalkDepth) Raise(kErrUnexpectedElement, at ? Local(at) : std::string());
}

std::string ComplexEntryMapping::NamespacePrefix(const std::string &ns) {
  // A linear search keeps indexes stable: the first namespace seen is "ns0:", the next new one
  // "ns1:", and a repeat gets its earlier index.
  size_t index = 0;
  while (index < namespaces_.size() && namespaces_[index] != ns) ++index;
  if (index == namespaces_.size()) namespaces_.push_back(ns);
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%s%d:", "ns", static_cast<int>(index));
  return prefix;
}

std::string ComplexEntryMapping::GetAttributeIfElement(const DOMNode *node, const XMLCh *name) {
  return IsElement(node) ? ToLocal(AsElement(node)->getAttribute(name)) : std::string();
}

void ComplexEntryMapping::ExpectElement(const DOMNode *node, const XMLCh *name) {
  if (IsElement(node) && XMLString::equals(dom::NameOf(node), name)) return;
  // A missing node gives "<expected: form;>" and a wrong one "<encountered: x, expected: form>".
  if (!node) Raise(kErrMappingElement, "expected: " + ToLocal(name) + ";");
  Raise(kErrMappingElement, "encountered: " + Local(node) + ", expected: " + ToLocal(name));
}

void ComplexEntryMapping::RequireAttribute(const DOMElement *element, const XMLCh *name) {
  if (element->hasAttribute(name)) return;
  Raise(kErrMappingAttribute, "element: " + Local(element) + ", missing attribute: " + ToLocal(name));
}

void ComplexEntryMapping::NextElementSibling(const DOMNode *&node) {
  // Steps at least once, so node must be non-null on entry; it ends on the next element sibling or
  // null.
  do node = node->getNextSibling();
  while (node && !IsElement(node));
}

int32_t ComplexEntryMapping::FieldPartCode(const std::string &text) {
  for (const PartName &row : kPartNames)
    if (text == row.text) return row.code;
  // An unknown part raises 8944 with its bare text, not wrapped by Raise.
  throw QXXMLException(kErrUnexpectedText, text.c_str());
}

void ComplexEntryMapping::ReadFieldMapping(const DOMElement *mapping, uint32_t *fieldId, int32_t *part,
                                           std::string *attachName) {
  // Without qxFieldId the item gets field id 0.
  *fieldId = DecimalAttribute(mapping, u"qxFieldId", 0);
  *part = mapping->hasAttribute(u"qxFieldPart") ? FieldPartCode(ToLocal(mapping->getAttribute(u"qxFieldPart")))
                                                 : kWholeValue;
  if (attachName) *attachName = ToLocal(mapping->getAttribute(u"defaultAttachName"));
}

QXFieldValueStruct *ComplexEntryMapping::ItemFor(FormEntryRecord *r, uint32_t fieldId, int32_t part) {
  // The parts of one currency or attachment field share one item: later parts find the item the
  // first part created. A whole value always gets a new item.
  if (part != kWholeValue)
    for (uint32_t k = 0; k < r->values.count; ++k)
      if (r->values.items[k].fieldId == fieldId) return &r->values.items[k];
  QXFieldValueStruct *item = AppendFieldValue(&r->values);
  item->fieldId = fieldId;
  return item;
}

void ComplexEntryMapping::WalkDocument(const DOMElement *mappingRoot, const DOMElement *instanceRoot,
                                       FormEntryRecordList *top) {
  // Only the exact text "true" sets the flag.
  generateXsiType_ = ToLocal(mappingRoot->getAttribute(u"generateXsiType")) == "true";
  Cursor c = FirstElementChild(mappingRoot);
  Cursor i = instanceRoot;
  bool matched = false;
  // Runs at least once and stops when either cursor runs out; there is no current record, so
  // records go straight to top.
  do WalkParticle(c, i, matched, nullptr, top, 0);
  while (c && i);
}

void ComplexEntryMapping::WalkParticle(Cursor &c, Cursor &i, bool &matched, FormEntryRecord *r,
                                       FormEntryRecordList *l, int32_t depth) {
  CheckDepth(depth, i ? i : c);
  // Text, comments and other non-element nodes are skipped one at a time on either side without
  // matching; the caller's loop brings the walk back.
  bool cOther = c && !IsElement(c), iOther = i && !IsElement(i);
  if (cOther || iOther) {
    if (cOther) c = c->getNextSibling();
    if (iOther) i = i->getNextSibling();
    return;
  }
  if (!c && !i) return;
  // The instance is used up: only optional element and choice declarations may remain, while other
  // particles such as formMapping are passed over.
  if (c && !i) {
    if (dom::NameIs(c, kElement) && !IsOptional(c)) Raise(kErrRequiredAbsent, GetAttributeIfElement(c, kName));
    if (dom::NameIs(c, kChoice) && !IsOptional(c)) Raise(kErrRequiredAbsent, "choice");
    c = c->getNextSibling();
    return;
  }
  // The declarations are used up but an instance element is left, and nothing can match it.
  if (!c) Raise(kErrUnexpectedInstance, Local(i));

  const DOMElement *decl = AsElement(c);
  const Particle kind = ParticleOf(c);
  // A name match consumes one declaration and one instance element; their children are walked as
  // their own cursor pair until both run out.
  if (kind == Particle::kElement && DeclNameIs(c, i)) {
    matched = true;
    const DOMElement *instance = AsElement(i);
    if (r) ReadElementMappings(decl, instance, r);
    Cursor c1 = c->getFirstChild(), i1 = i->getFirstChild();
    if (c1 || i1) {
      // With all="true" the children may appear in any order, and ReadAll matches them by name.
      if (ToLocal(decl->getAttribute(u"all")) == "true") {
        ReadAll(decl, instance, matched, r, l, depth + 1);
      } else {
        while (c1 || i1) WalkParticle(c1, i1, matched, r, l, depth + 1);
      }
    }
    i = i->getNextSibling();
    c = c->getNextSibling();
  } else if (kind == Particle::kChoice) {
    // Only the declaration is consumed here; i moves only when ReadChoice's chosen branch matches.
    ReadChoice(decl, i, matched, r, l, depth + 1);
    c = c->getNextSibling();
  } else if (kind == Particle::kFormMapping) {
    // With no current record, new records go to l without a parent; inside a record they go to
    // that record's children with the record as parent.
    if (l && !r) {
      ReadFormMapping(decl, i, nullptr, l, depth + 1);
    } else {
      ReadFormMapping(decl, i, r, r ? r->children.get() : l, depth + 1);
    }
    c = c->getNextSibling();
  } else if (kind == Particle::kElement) {
    // The declaration names a different element than the instance: only an optional one may be
    // skipped, else 8961 names the declaration.
    if (!IsOptional(c)) Raise(kErrRequiredAbsent, GetAttributeIfElement(c, kName));
    c = c->getNextSibling();
  } else {
    c = c->getNextSibling();
  }
}

void ComplexEntryMapping::ReadFormMapping(const DOMElement *f, Cursor &i, FormEntryRecord *parent,
                                          FormEntryRecordList *list, int32_t depth) {
  // The three required attributes are checked first, so a missing one raises 8967 naming the form
  // element and the attribute.
  const DOMElement *formDecl = FormOf(f);
  RequireAttribute(formDecl, u"formName");
  RequireAttribute(formDecl, u"primaryKeyId");
  RequireAttribute(formDecl, u"foreignKeyId");
  std::string formName = ToLocal(formDecl->getAttribute(u"formName"));
  uint32_t primary = DecimalAttribute(formDecl, u"primaryKeyId", 1);
  // distinguishingKeyId defaults to the primary key, which itself is 1 when its text is empty.
  uint32_t distinguishing = DecimalAttribute(formDecl, u"distinguishingKeyId", primary);
  uint32_t foreign = DecimalAttribute(formDecl, u"foreignKeyId", 0);
  Cursor e = formDecl;
  // The element declaration must be the next element sibling after form.
  NextElementSibling(e);
  ExpectElement(e, kElement);

  auto append = [&] {
    FormEntryRecord *record = list->Append();
    mbstrncpy(record->formName, formName.c_str(), 254);
    record->foreignKeyId = foreign;
    record->parent = parent;
    record->primaryKeyId = primary;
    record->distinguishingKeyId = distinguishing;
    return record;
  };
  FormEntryRecord *record = append();
  bool matched = false;
  Cursor c = e;
  // Each pass walks the element declaration e against the current instance element. When e is
  // consumed and the next instance element has the same name, a new record is appended and the
  // walk restarts at e. Example: three <item> siblings under one formMapping yield three records.
  for (;;) {
    WalkParticle(c, i, matched, record, nullptr, depth);
    if (!c && !i) break;
    // c is still set when the declaration was not consumed yet, for example after i skipped a text
    // node, so the same declaration is tried again.
    if (c) continue;
    // Blank text between repeated instance elements is passed over.
    while (i && !IsElement(i)) i = i->getNextSibling();
    if (!i || !DeclNameIs(e, i)) break;
    record = append();
    c = e;
  }
  // When no element matched at all, the record appended on entry is removed, so an absent optional
  // form leaves no empty entry.
  if (!matched) list->RemoveLast();
}

void ComplexEntryMapping::ReadElementMappings(const DOMElement *d, const DOMElement *i, FormEntryRecord *r) {
  std::string dataType = ToLocal(d->getAttribute(u"dataType"));
  for (const DOMNode *child = d->getFirstChild(); child; child = child->getNextSibling()) {
    if (dom::NameIs(child, kFieldMapping)) {
      uint32_t fieldId;
      int32_t part;
      std::string attachName;
      ReadFieldMapping(AsElement(child), &fieldId, &part, &attachName);
      QXFieldValueStruct *item = ItemFor(r, fieldId, part);
      std::string text;
      // The value text is the first child's node value, with control characters restored.
      if (const DOMNode *first = i->getFirstChild()) text = ValueText(first->getNodeValue());
      // Empty text falls back to the declaration's default, unless the instance carries an
      // attribute named nil with a non-empty value; then the item stays empty.
      if (text.empty()) {
        std::u16string nil;
        const xercesc::DOMNamedNodeMap *attributes = i->getAttributes();
        for (XMLSize_t k = 0; attributes && k < attributes->getLength(); ++k) {
          const DOMNode *attribute = attributes->item(k);
          if (XMLString::equals(dom::NameOf(attribute), u"nil")) {
            nil = attribute->getNodeValue();
            break;
          }
        }
        if (nil.empty()) text = ToLocal(d->getAttribute(u"default"));
      }
      // Empty text leaves the item's value as it was, which is zero for a new item.
      if (!text.empty()) TextToValue(text, dataType, part, fieldId, attachName, &item->value);
    } else if (dom::NameIs(child, kAttribute)) {
      ReadAttributeDecl(AsElement(child), i, r);
    }
  }
}

void ComplexEntryMapping::ReadAttributeDecl(const DOMElement *a, const DOMElement *i, FormEntryRecord *r) {
  RequireAttribute(a, kName);
  const XMLCh *name = a->getAttribute(kName);
  std::string dataType = ToLocal(a->getAttribute(u"dataType"));
  // With form="qualified" the attribute is found by targetNamespace and name, otherwise by its
  // plain name.
  const xercesc::DOMAttr *found =
      ToLocal(a->getAttribute(kForm)) == "qualified"
          ? i->getAttributeNodeNS(a->getAttribute(u"targetNamespace"), name)
          : i->getAttributeNode(name);
  for (const DOMNode *child = a->getFirstChild(); child; child = child->getNextSibling()) {
    if (!dom::NameIs(child, kFieldMapping)) continue;
    // These checks run once per fieldMapping child, so they apply only when at least one exists;
    // an absent attribute with no default ends the whole declaration.
    if (!found && ToLocal(a->getAttribute(u"use")) == "required") Raise(kErrRequiredAttribute, ToLocal(name));
    if (!found && !a->hasAttribute(u"default")) return;
    uint32_t fieldId;
    int32_t part;
    std::string attachName;
    ReadFieldMapping(AsElement(child), &fieldId, &part, &attachName);
    QXFieldValueStruct *item = ItemFor(r, fieldId, part);
    std::string text = found ? ValueText(found->getValue()) : ToLocal(a->getAttribute(u"default"));
    if (!text.empty()) TextToValue(text, dataType, part, fieldId, attachName, &item->value);
  }
}

void ComplexEntryMapping::ReadChoice(const DOMElement *h, Cursor &i, bool &matched, FormEntryRecord *r,
                                     FormEntryRecordList *l, int32_t depth) {
  // Every fieldMapping ahead of the matching element adds an item, and only the last of them
  // receives the chosen element's name as a string.
  ExpectElement(FirstElementChild(h), kFieldMapping);
  QXFieldValueStruct *last = nullptr;
  const DOMNode *chosen = nullptr;
  for (const DOMNode *child = FirstElementChild(h); child; NextElementSibling(child)) {
    if (dom::NameIs(child, kElement) && DeclNameIs(child, i)) {
      chosen = child;
      break;
    }
    if (dom::NameIs(child, kFieldMapping) && r) {
      uint32_t fieldId;
      int32_t part;
      ReadFieldMapping(AsElement(child), &fieldId, &part, nullptr);
      last = AppendFieldValue(&r->values);
      last->fieldId = fieldId;
    }
  }
  if (!chosen) {
    if (!IsOptional(h)) Raise(kErrRequiredAbsent, "choice");
    return;
  }
  // Example: for a choice between <a> and <b> and the instance <b>, the last fieldMapping's item
  // gets the text "b".
  if (last) TextToValue(Local(i), "string", kWholeValue, 0, std::string(), &last->value);
  Cursor c = chosen;
  // Walking from the chosen declaration matches i and moves it past the element.
  WalkParticle(c, i, matched, r, l, depth);
}

void ComplexEntryMapping::ReadAll(const DOMElement *d, const DOMElement *i, bool &matched, FormEntryRecord *r,
                                  FormEntryRecordList *l, int32_t depth) {
  std::vector<const DOMNode *> children;
  // The instance children are collected first, so each declaration can search them in any order.
  for (const DOMNode *child = FirstElementChild(i); child; NextElementSibling(child)) children.push_back(child);
  std::vector<bool> used(children.size(), false);
  size_t usedCount = 0;
  for (const DOMNode *m = FirstElementChild(d); m; NextElementSibling(m)) {
    RequireAttribute(AsElement(m), kName);
    size_t k = 0;
    while (k < children.size() && !DeclNameIs(m, children[k])) ++k;
    if (k == children.size()) {
      if (!IsOptional(m)) Raise(kErrRequiredAbsent, GetAttributeIfElement(m, kName));
      continue;
    }
    Cursor c = m, instance = children[k];
    // Fresh cursors are used and their moves are discarded, because position means nothing inside
    // an all group.
    WalkParticle(c, instance, matched, r, l, depth);
    if (!used[k]) ++usedCount;
    used[k] = true;
  }
  // Every instance child must have been claimed by a declaration; the first unclaimed one raises
  // 8962.
  if (usedCount == children.size()) return;
  for (size_t k = 0; k < children.size(); ++k)
    if (!used[k]) Raise(kErrUnexpectedInstance, Local(children[k]));
}

}  // namespace qx::xml
