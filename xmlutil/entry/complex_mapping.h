// Complex-entry mapping documents: a document in XML Schema vocabulary,
// annotated with form and field mappings, that ties one instance document to
// a tree of entries of several forms. ComplexEntryMapping holds what reading
// and writing share (the particle kinds, the structural checks and errors,
// the namespace table); the reading walk matches an instance against the
// declarations with one pair of cursors and builds a tree of
// FormEntryRecords, the writing walk (ComplexEntryWriter) steps the same
// declaration cursor alone.
#ifndef QX_XMLUTIL_ENTRY_COMPLEX_MAPPING_H
#define QX_XMLUTIL_ENTRY_COMPLEX_MAPPING_H

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qx/qxrecords.h"

namespace qx::xml {

using xercesc::DOMElement;
using xercesc::DOMNode;

// Errors of the walk; their texts name the item in angle brackets.
enum : int32_t {
  kErrRequiredAbsent = 8961,
  kErrUnexpectedInstance = 8962,
  kErrTooManyEntries = 8963,  // writing: more entries than maxOccurs
  kErrTooFewEntries = 8964,   // writing: fewer entries than minOccurs
  kErrMappingElement = 8966,
  kErrMappingAttribute = 8967,
  kErrRequiredAttribute = 8969,
};

// Parts of currency and attachment fields (qxFieldPart).
enum FieldPart : int32_t {
  kWholeValue = 0,
  kCurrencyValue = 1,
  kCurrencyCode = 2,
  kCurrencyDate = 3,
  kAttachName = 4,
  kAttachOrigSize = 5,
  kAttachData = 6,
};

// Nesting of declarations and instance elements the walk follows; deeper
// documents are refused with 8941.
constexpr int32_t kMaxWalkDepth = 256;

class FormEntryRecordList;

// One entry of one form found in the instance.
struct FormEntryRecord {
  char formName[256];
  uint32_t foreignKeyId;
  FormEntryRecord *parent;
  uint32_t primaryKeyId;
  uint32_t distinguishingKeyId;
  QXFieldValueList values;  // on the API heap
  std::unique_ptr<FormEntryRecordList> children;

  FormEntryRecord();
  ~FormEntryRecord();
  FormEntryRecord(const FormEntryRecord &) = delete;
  FormEntryRecord &operator=(const FormEntryRecord &) = delete;
};

// The records of one level; records keep their address while the list grows.
class FormEntryRecordList {
 public:
  virtual ~FormEntryRecordList() = default;
  FormEntryRecord *Append();
  void RemoveLast() { records_.pop_back(); }
  size_t Count() const { return records_.size(); }
  FormEntryRecord &At(size_t i) { return *records_[i]; }

 private:
  std::vector<std::unique_ptr<FormEntryRecord>> records_;
};

// A new zero item at the end of the list (the array grows geometrically);
// throws QXXMLException 300 when no memory is left.
QXFieldValueStruct *AppendFieldValue(QXFieldValueList *list);

// The kinds of declaration the walk steps over.
enum class Particle { kElement, kAttribute, kChoice, kFormMapping, kOther };

class ComplexEntryMapping {
 public:
  ComplexEntryMapping() = default;
  virtual ~ComplexEntryMapping() = default;

  // "ns<index>:" of the namespace, added to the table when new.
  std::string NamespacePrefix(const std::string &ns);
  // The attribute's text when the node is an element, else "".
  static std::string GetAttributeIfElement(const DOMNode *node, const XMLCh *name);
  static void ExpectElement(const DOMNode *node, const XMLCh *name);
  static void RequireAttribute(const DOMElement *element, const XMLCh *name);
  static void NextElementSibling(const DOMNode *&node);
  // The code of a qxFieldPart text; 8944 with the text for an unknown one.
  static int32_t FieldPartCode(const std::string &text);
  static void ReadFieldMapping(const DOMElement *mapping, uint32_t *fieldId, int32_t *part, std::string *attachName);
  // The kind of a declaration node (kOther for anything but the four).
  static Particle ParticleOf(const DOMNode *decl);
  static const DOMNode *FirstElementChild(const DOMNode *node);
  // The `form` declaration that must open a formMapping (8966).
  static const DOMElement *FormOf(const DOMElement *formMapping);
  // Only the exact text "0" of minOccurs makes a particle optional.
  static bool IsOptional(const DOMNode *decl);
  // Throws the walk error `code` with the text wrapped as "<text>".
  [[noreturn]] static void Raise(int32_t code, const std::string &text);
  // Refuses declarations nested deeper than the walk follows (8941).
  static void CheckDepth(int32_t depth, const DOMNode *at);

  void set_operation_tag(const char *tag) { operationTag_ = tag; }
  const char *operation_tag() const { return operationTag_; }
  bool generate_xsi_type() const { return generateXsiType_; }
  const std::vector<std::string> &namespaces() const { return namespaces_; }

  // Runs the walk from the first declaration under the mapping root over
  // the instance root, appending top-level records to `top`.
  void WalkDocument(const DOMElement *mappingRoot, const DOMElement *instanceRoot, FormEntryRecordList *top);

 protected:
  // Converts one value text into the item's value (ComplexTextToValue with
  // the operation tag).
  virtual void TextToValue(const std::string &text, const std::string &dataType, int32_t part, uint32_t fieldId,
                           const std::string &attachName, QXValueStruct *value);

  void set_generate_xsi_type(bool on) { generateXsiType_ = on; }

 private:
  using Cursor = const DOMNode *;
  void WalkParticle(Cursor &c, Cursor &i, bool &matched, FormEntryRecord *r, FormEntryRecordList *l, int32_t depth);
  void ReadFormMapping(const DOMElement *f, Cursor &i, FormEntryRecord *parent, FormEntryRecordList *list,
                       int32_t depth);
  void ReadElementMappings(const DOMElement *d, const DOMElement *i, FormEntryRecord *r);
  void ReadAttributeDecl(const DOMElement *a, const DOMElement *i, FormEntryRecord *r);
  void ReadChoice(const DOMElement *h, Cursor &i, bool &matched, FormEntryRecord *r, FormEntryRecordList *l,
                  int32_t depth);
  void ReadAll(const DOMElement *d, const DOMElement *i, bool &matched, FormEntryRecord *r, FormEntryRecordList *l,
               int32_t depth);
  // The item a field mapping fills: the first with its field id for a part,
  // else a new one.
  QXFieldValueStruct *ItemFor(FormEntryRecord *r, uint32_t fieldId, int32_t part);

  const char *operationTag_ = nullptr;
  std::vector<std::string> namespaces_;
  bool generateXsiType_ = false;
};

}  // namespace qx::xml

#endif
