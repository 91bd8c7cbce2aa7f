/*
 * Carries the SAX2 side of XML reading: XmlParseHandler takes parser events, turns names into ids
 * and text into the process character set, and forwards each event to the element handler on top
 * of the context's stack. A Begin call picks one of four modes. startDocument then starts and
 * pushes that mode's root handler, and endDocument clears the mode again. The definition root
 * gathers ParsedObject nodes that the caller takes with TakeParsedStream, and the object-list root
 * only records {kind, name} items. The options and mapping roots fill a record the caller
 * supplied. Parser problems become status entries, while structure errors throw.
 */
#include "reader/parse_handler.h"

#include <xercesc/sax/SAXParseException.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/control_chars.h"
#include "common/keywords.h"
#include "common/secure_parser.h"
#include "common/xml_exception.h"
#include "common/xml_names.h"
#include "common/xml_text.h"
#include "qx/qxfree.h"
#include "qx/utl/mbstring.h"
#include "reader/object_readers.h"
#include "reader/text_objects.h"

namespace qx::xml {

// ---- context and base handler ----

void XmlParseContext::Push(XmlElementHandler *handler) {
  // With depth starting at -1, pushes fill indices 0 to 127. A push with depth already at 127
  // throws before writing past the array.
  if (depth + 1 >= kHandlerStackSize) throw QXXMLException(kErrUnexpectedElement, elementName, locator);
  stack[++depth] = handler;
}

// Each Reject call throws with the current element or attribute name and the locator, for the
// position.
void XmlElementHandler::RejectElement() const {
  throw QXXMLException(kErrUnexpectedElement, context_->elementName, context_->locator);
}

void XmlElementHandler::RejectAttribute(const char *name) const {
  throw QXXMLException(kErrUnexpectedAttribute, name, context_->locator);
}

void XmlElementHandler::RejectText() const { throw QXXMLException(kErrUnexpectedText, context_->locator); }

// ---- document element ----

DocumentElementHandler::DocumentElementHandler(XmlParseContext *context)
    : XmlElementHandler(context),
      objects_(new rows::ObjectReader(context)),
      formData_(new FormDataReader(context)),
      lockBlock_(new LockBlockReader(context)) {}

DocumentElementHandler::~DocumentElementHandler() = default;

// Resets for a new definition parse, freeing any list a previous parse left behind.
void DocumentElementHandler::Begin() {
  current_ = 0;
  FreeParsedObjectList(context_->head);
  context_->head = nullptr;
  tail_ = nullptr;
  applicationName_.Clear();
}

// A tail that a skipped object left with kind 0 is zeroed and handed out again, so a run of
// skipped objects costs a single node.
ParsedObject *DocumentElementHandler::NewParsedObject() {
  if (tail_ && tail_->kind == 0) {
    std::memset(tail_, 0, sizeof *tail_);
    return tail_;
  }
  auto *node = static_cast<ParsedObject *>(std::calloc(1, sizeof(ParsedObject)));
  if (!node) throw QXXMLException(kErrNoMemory);
  (tail_ ? tail_->next : context_->head) = node;
  tail_ = node;
  return node;
}

// Unlinks and frees every kind-0 node, walking a pointer to the link so the head needs no special
// case, and leaves tail_ on the last kept node.
void DocumentElementHandler::PruneSkippedObjects() {
  if (!tail_) return;
  ParsedObject **link = &context_->head;
  tail_ = nullptr;
  while (ParsedObject *node = *link) {
    if (node->kind == 0) {
      *link = node->next;
      std::free(node);
    } else {
      tail_ = node;
      link = &node->next;
    }
  }
}

void DocumentElementHandler::PushChildHandler(int32_t id) {
  // Objects stand in the root or in an application, or are the document
  // element themselves (a single object written without the frame); any
  // other element is refused by StartElement.
  if (current_ != 0 && current_ != N_root && current_ != N_application) return;
  // Form-data and lock-block elements go to the text readers, and the rest to the row reader when
  // it reads them. In both cases the reader pushes itself, so the start tag then reaches the
  // reader.
  if (TextObjectReader *reader = TextObjectReader::For(id, formData_.get(), lockBlock_.get())) {
    reader->BeginObject(NewParsedObject(), applicationName_.GetText());
    reader->PushChildHandler(id);
    return;
  }
  // Elements no reader takes fall through to StartElement, which refuses all but root and
  // application.
  if (!rows::ObjectReader::Reads(id)) return;
  objects_->BeginObject(id, NewParsedObject(), applicationName_.GetText());
  objects_->PushChildHandler(id);
}

void DocumentElementHandler::StartElement(int32_t id, const xercesc::Attributes &attributes) {
  current_ = id;
  if (id == N_application) {
    for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
      std::string name = ToLocal(attributes.getQName(i));
      if (name != "name") RejectAttribute(name.c_str());
      // Each attribute must be called name. A repeated name attribute appends to the same buffer.
      applicationName_.Append(ToLocal(attributes.getValue(i)).c_str());
    }
  } else if (id != N_root) {
    RejectElement();
  }
}

void DocumentElementHandler::Characters(const char *, size_t) {
  // Text is accepted only when no element, root or application is current.
  if (current_ != 0 && current_ != N_application && current_ != N_root) RejectText();
}

void DocumentElementHandler::EndElement(int32_t id) {
  if (id == N_application) {
    // Clearing the name gives later objects directly in root an empty owner.
    applicationName_.Clear();
    current_ = N_root;
    return;
  }
  if (id == N_root)
    PruneSkippedObjects();
  else
    RejectElement();
  current_ = 0;
}

void DocumentElementHandler::PopIfOwnEnd(int32_t id) {
  if (id != N_root) return;
  PruneSkippedObjects();
  context_->Pop();
}

// ---- object list ----

ObjectListHandler::ObjectListHandler(XmlParseContext *context)
    : XmlElementHandler(context),
      objects_(new rows::ObjectReader(context)),
      formData_(new FormDataReader(context)),
      lockBlock_(new LockBlockReader(context)) {}

ObjectListHandler::~ObjectListHandler() {
  // Frees whatever the last object read into the scratch node left, such as after a failed read.
  if (const ParsedKindRow *row = ParsedKindOf(scratch_.kind)) row->freeDefinition(scratch_.definition);
  std::free(scratch_.definition);
}

void ObjectListHandler::Begin(QXStructItemList *items) {
  current_ = 0;
  items_ = items;
  objects_->ListInto(items);
  // All three readers append to the same caller list.
  formData_->ListInto(items);
  lockBlock_->ListInto(items);
}

// Each object is read whole, listed, and let go.
void ObjectListHandler::PushChildHandler(int32_t id) {
  if (TextObjectReader *reader = TextObjectReader::For(id, formData_.get(), lockBlock_.get())) {
    // Every object reads into the one scratch node. The row reader's BeginObject frees what an
    // earlier object left there.
    reader->BeginObject(&scratch_, "");
    reader->PushChildHandler(id);
    return;
  }
  if (!rows::ObjectReader::Reads(id)) return;
  objects_->BeginObject(id, &scratch_, "");
  objects_->PushChildHandler(id);
}

void ObjectListHandler::StartElement(int32_t id, const xercesc::Attributes &attributes) {
  current_ = id;
  // An object kind without a reader yet is refused rather than left out.
  if (ParsedKindOfElement(id)) RejectElement();
  // Only application elements add an item, of kind kApplicationItem, named by the name attribute
  // or empty without one. With no list nothing is recorded.
  if (id != N_application || !items_) return;
  std::string name;
  for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i)
    if (ToLocal(attributes.getQName(i)) == "name") name = ToLocal(attributes.getValue(i));
  objects_->AppendItem(kApplicationItem, name.c_str());
}

// ---- options document ----

namespace {
// The only element ids an options document may hold; any other is refused at its start and at its
// end.
bool IsOptionsElement(int32_t id) {
  switch (id) {
    case N_qxOptions:
    case N_getOptions:
    case N_setOptions:
    case N_maxReturnEntries:
    case N_startAtEntry:
    case N_type:
    case N_documentType:
      return true;
    default:
      return false;
  }
}
}  // namespace

void OptionsDocHandler::Begin(QXXMLOptionsDoc *result) {
  current_ = 0;
  result_ = result;
  // Zero-fills the result, so values the document leaves out read as 0.
  std::memset(result_, 0, sizeof *result_);
}

void OptionsDocHandler::StartElement(int32_t id, const xercesc::Attributes &) {
  if (!IsOptionsElement(id)) RejectElement();
  current_ = id;
}

void OptionsDocHandler::EndElement(int32_t id) {
  if (!IsOptionsElement(id)) RejectElement();
  current_ = 0;
}

void OptionsDocHandler::PopIfOwnEnd(int32_t id) {
  if (id == N_qxOptions) context_->Pop();
}

void OptionsDocHandler::Characters(const char *text, size_t) {
  switch (current_) {
    case N_maxReturnEntries:
      // Values are parsed from the text piece as delivered. Text without digits gives 0.
      result_->maxReturnEntries = static_cast<int32_t>(std::strtol(text, nullptr, 10));
      return;
    case N_startAtEntry:
      result_->startAtEntry = static_cast<int32_t>(std::strtol(text, nullptr, 10));
      return;
    case N_type:
      // Only the two keywords set a value, 1 or 2; any other word leaves 0.
      if (std::strcmp(text, "setAll") == 0) result_->setType = 1;
      if (std::strcmp(text, "setFirst") == 0) result_->setType = 2;
      return;
    case N_documentType:
      if (std::strcmp(text, "full") == 0) result_->documentType = 1;
      if (std::strcmp(text, "partial") == 0) result_->documentType = 2;
      return;
    // Text directly inside the container elements, or outside any element, is ignored.
    case 0:
    case N_qxOptions:
    case N_getOptions:
    case N_setOptions:
      return;
    default:
      RejectElement();
  }
}

// ---- mapping document ----

namespace {
// Room for one more element of a {count, array} pair: arrays grow by 10.
template <class T>
T *Grown(T *items, uint32_t count) {
  // Reallocates only when count is a multiple of 10. At 0 it allocates 10, at 10 it allocates 20
  // and copies 10, and at 1 to 9 it returns the array unchanged. Callers must raise count right
  // after each call.
  if (count % 10 != 0) return items;
  auto *grown = static_cast<T *>(QXHeapCalloc(count + 10, sizeof(T)));
  if (!grown) throw QXXMLException(kErrNoMemory);
  if (count) std::memcpy(grown, items, count * sizeof(T));
  QXHeapFree(items);
  return grown;
}
}  // namespace

void FreeFormMapping(QXXMLFormMapping *mapping) {
  // Children are freed recursively before their array, and the record is then zeroed, so a second
  // call frees nothing.
  for (uint32_t i = 0; mapping->children && i < mapping->childCount; ++i) FreeFormMapping(&mapping->children[i]);
  QXHeapFree(mapping->children);
  QXHeapFree(mapping->fieldIds);
  std::memset(mapping, 0, sizeof *mapping);
}

void MappingDocHandler::Begin(QXXMLFormMapping *result) {
  current_ = 0;
  result_ = result;
  std::memset(result_, 0, sizeof *result_);
  // -1 means no formMapping is open yet; the first one becomes the result itself.
  level_ = -1;
}

void MappingDocHandler::StartElement(int32_t id, const xercesc::Attributes &attributes) {
  current_ = id;
  if (id == N_formMapping) {
    if (level_ < 0) {
      level_ = 0;
      levels_[0] = result_;
      return;
    }
    // The stack holds the path from the result to the open record; a
    // deeper document is refused rather than written past it.
    if (level_ + 1 >= kHandlerStackSize) RejectElement();
    QXXMLFormMapping *parent = levels_[level_];
    // Growing may move the parent's children array. Every record on the level stack above the
    // parent is already closed, so no open pointer is lost.
    parent->children = Grown(parent->children, parent->childCount);
    levels_[++level_] = &parent->children[parent->childCount++];
    return;
  }
  // form and fieldMapping attributes go to the open record, or to the result when none is open.
  QXXMLFormMapping *record = level_ >= 0 ? levels_[level_] : result_;
  if (id == N_form) {
    for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
      std::string name = ToLocal(attributes.getQName(i));
      std::string value = ToLocal(attributes.getValue(i));
      if (name == "formName") {
        std::memset(record->formName, 0, sizeof record->formName);
        // Zero-filled first and copied to one less than the buffer, so the name stays terminated.
        mbstrncpy(record->formName, value.c_str(), sizeof record->formName - 1);
      } else if (name == "mapType") {
        record->mapType = KeywordToEnum(42, value.c_str(), context_->locator);
      } else if (name == "primaryKeyId") {
        // Ids parse in base 10; text without digits gives 0.
        record->primaryKeyId = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      } else if (name == "distinguishingKeyId") {
        record->distinguishingKeyId = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      } else if (name == "foreignKeyId") {
        record->foreignKeyId = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      } else {
        RejectAttribute(name.c_str());
      }
    }
  } else if (id == N_fieldMapping) {
    for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
      std::string name = ToLocal(attributes.getQName(i));
      // Each qxFieldId appends one id. The other three allowed attributes are accepted and not
      // stored.
      if (name == "qxFieldId") {
        record->fieldIds = Grown(record->fieldIds, record->fieldIdCount);
        record->fieldIds[record->fieldIdCount++] =
            static_cast<uint32_t>(std::strtoul(ToLocal(attributes.getValue(i)).c_str(), nullptr, 10));
      } else if (name != "qxFieldPart" && name != "dataType" && name != "defaultAttachName") {
        RejectAttribute(name.c_str());
      }
    }
  }
}

void MappingDocHandler::EndElement(int32_t id) {
  // Closing a formMapping returns to its parent; closing the outermost leaves level_ at -1.
  if (id == N_formMapping && level_ >= 0) --level_;
  current_ = 0;
}

void MappingDocHandler::PopIfOwnEnd(int32_t id) {
  if (id == N_qxDocMapping) context_->Pop();
}

// ---- the SAX2 handler ----

XmlParseHandler::XmlParseHandler()
    : document_(&context_), objectList_(&context_), options_(&context_), mapping_(&context_) {}

// Frees a definition list the caller never took.
XmlParseHandler::~XmlParseHandler() { FreeParsedObjectList(context_.head); }

void XmlParseHandler::BeginObjectList(QXStructItemList *items, QXStatusList *status) {
  items_ = items;
  // Starts the caller's list empty; the first appended item then allocates it.
  if (items_) *items_ = QXStructItemList{0, nullptr};
  mode_ = XmlParseMode::kObjectList;
  status_ = status;
}

void XmlParseHandler::BeginDefinitionParse(const QXStructItemList *filter, const char *declaration,
                                           QXStatusList *status) {
  context_.filter = filter;
  mode_ = XmlParseMode::kDefinition;
  status_ = status;
  // Copies at most one less than the buffer and terminates explicitly. A null declaration becomes
  // empty.
  mbstrncpy(context_.declaration, declaration ? declaration : "", sizeof context_.declaration - 1);
  context_.declaration[sizeof context_.declaration - 1] = '\0';
}

void XmlParseHandler::BeginOptionsRead(QXXMLOptionsDoc *result, QXStatusList *status) {
  options_result_ = result;
  mode_ = XmlParseMode::kOptions;
  status_ = status;
}

void XmlParseHandler::BeginMappingRead(QXXMLFormMapping *result, QXStatusList *status) {
  mapping_result_ = result;
  mode_ = XmlParseMode::kMapping;
  status_ = status;
}

ParsedObject *XmlParseHandler::TakeParsedStream() {
  ParsedObject *head = context_.head;
  // Ownership moves to the caller, so the destructor and DiscardParse then find no list.
  context_.head = nullptr;
  return head;
}

void XmlParseHandler::DiscardParse() {
  FreeParsedObjectList(context_.head);
  context_.head = nullptr;
  document_.Begin();
  context_.depth = -1;
  context_.elementName = nullptr;
  mode_ = XmlParseMode::kNone;
  status_ = nullptr;
}

// Every document starts with an empty handler stack. A parse begun without a Begin call throws.
void XmlParseHandler::startDocument() {
  context_.depth = -1;
  nesting_ = 0;
  switch (mode_) {
    case XmlParseMode::kObjectList:
      objectList_.Begin(items_);
      context_.Push(&objectList_);
      break;
    case XmlParseMode::kDefinition:
      document_.Begin();
      context_.Push(&document_);
      break;
    case XmlParseMode::kOptions:
      options_.Begin(options_result_);
      context_.Push(&options_);
      break;
    case XmlParseMode::kMapping:
      mapping_.Begin(mapping_result_);
      context_.Push(&mapping_);
      break;
    default:
      throw QXXMLException(kErrUnexpectedText);
  }
}

void XmlParseHandler::endDocument() {
  // The next document needs a new Begin call, and parser reports after this point are dropped.
  status_ = nullptr;
  mode_ = XmlParseMode::kNone;
}

void XmlParseHandler::startElement(const XMLCh *const, const XMLCh *const, const XMLCh *const qname,
                                   const xercesc::Attributes &attributes) {
  context_.elementName = NameText(qname);
  // Element nesting is counted apart from the handler stack, so elements that push no handler are
  // bounded as well.
  if (++nesting_ > kMaxElementNesting)
    throw QXXMLException(kErrUnexpectedElement, context_.elementName, context_.locator);
  int32_t id = XmlNameTable::Get().Lookup(qname);
  if (context_.depth < 0) throw QXXMLException(kErrUnexpectedElement, context_.elementName, context_.locator);
  // The top handler may push a child handler. StartElement then goes to whichever handler is now
  // on top, so a new object reader sees its own start tag.
  context_.stack[context_.depth]->PushChildHandler(id);
  context_.stack[context_.depth]->StartElement(id, attributes);
  context_.elementName = nullptr;
}

void XmlParseHandler::endElement(const XMLCh *const, const XMLCh *const, const XMLCh *const qname) {
  context_.elementName = NameText(qname);
  --nesting_;
  int32_t id = XmlNameTable::Get().Lookup(qname);
  if (context_.depth >= 0) {
    XmlElementHandler *top = context_.stack[context_.depth];
    top->EndElement(id);
    // EndElement runs before PopIfOwnEnd, so a handler finishes the element before popping itself;
    // the next end tag then goes to its parent.
    top->PopIfOwnEnd(id);
  }
  context_.elementName = nullptr;
}

// The element's name in the process character set, for messages and for
// the readers that rebuild markup. One buffer serves every event: once it
// has grown to the longest name, no event allocates.
const char *XmlParseHandler::NameText(const XMLCh *qname) {
  nameText_.clear();
  AppendLocal(&nameText_, qname, xercesc::XMLString::stringLen(qname));
  return nameText_.c_str();
}

void XmlParseHandler::characters(const XMLCh *const chars, const XMLSize_t length) {
  if (context_.depth < 0) return;
  // Characters are mapped back before conversion. When null comes back, the original characters
  // are converted instead.
  XMLCh *restored = UnmapPrivateUseControls(chars, length);
  std::string text = ToLocal(restored ? restored : chars, length);
  std::free(restored);
  // The length passed is the count of UTF-16 units from the parser, not the length of the
  // converted text.
  context_.stack[context_.depth]->Characters(text.c_str(), length);
}

void XmlParseHandler::setDocumentLocator(const xercesc::Locator *const locator) { context_.locator = locator; }

void XmlParseHandler::Report(uint32_t type, const xercesc::SAXParseException &e) {
  // Without a status list parser problems are dropped. Otherwise the message is recorded with the
  // line and column appended.
  if (!status_) return;
  char where[64];
  std::snprintf(where, sizeof where, ", line: %d, column: %d", static_cast<int>(e.getLineNumber()),
                static_cast<int>(e.getColumnNumber()));
  AppendStatus(status_, type, kErrParse, (ToLocal(e.getMessage()) + where).c_str());
}

void XmlParseHandler::warning(const xercesc::SAXParseException &e) { Report(QX_MSG_WARNING, e); }
void XmlParseHandler::error(const xercesc::SAXParseException &e) { Report(QX_MSG_ERROR, e); }
// Fatal errors are recorded as plain errors, the same as errors.
void XmlParseHandler::fatalError(const xercesc::SAXParseException &e) { Report(QX_MSG_ERROR, e); }

}  // namespace qx::xml
