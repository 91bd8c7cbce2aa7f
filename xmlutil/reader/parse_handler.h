// The definition reader's core: one SAX2 handler that turns each event into
// a name id (XmlNameTable) and hands it to the element handler on top of a
// bounded stack. Element handlers push the handlers of their child elements
// and pop themselves at their own end tag.
#ifndef QX_XMLUTIL_READER_PARSE_HANDLER_H
#define QX_XMLUTIL_READER_PARSE_HANDLER_H

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "common/output_buffer.h"
#include "qx/qxrecords.h"
#include "qx/qxxml.h"
#include "reader/parsed_object.h"

namespace qx::xml {

namespace rows {
class ObjectReader;
}
class XmlElementHandler;
class TextObjectReader;

enum class XmlParseMode : int32_t { kNone = 0, kObjectList = 1, kDefinition = 2, kMapping = 3, kOptions = 4 };

constexpr int32_t kHandlerStackSize = 128;
// The item kind of an application element in an object list.
constexpr uint32_t kApplicationItem = 0x40000010u;

// What every element handler reaches of its parse.
struct XmlParseContext {
  int32_t depth = -1;
  XmlElementHandler *stack[kHandlerStackSize] = {};
  const QXStructItemList *filter = nullptr;
  ParsedObject *head = nullptr;
  const xercesc::Locator *locator = nullptr;
  const char *elementName = nullptr;  // set while startElement/endElement run
  char declaration[1024] = {};

  // Pushes a child handler; a 129th handler throws 8941 naming the element.
  void Push(XmlElementHandler *handler);
  void Pop() { --depth; }
};

class XmlElementHandler {
 public:
  explicit XmlElementHandler(XmlParseContext *context) : context_(context) {}
  virtual ~XmlElementHandler() = default;
  virtual void ResetLists() {}
  virtual void PushChildHandler(int32_t id) = 0;
  virtual void PopIfOwnEnd(int32_t id) = 0;
  virtual void StartElement(int32_t id, const xercesc::Attributes &attributes) = 0;
  virtual void EndElement(int32_t id) = 0;
  virtual void Characters(const char *text, size_t length) = 0;

 protected:
  [[noreturn]] void RejectElement() const;            // 8941 with the element's name
  [[noreturn]] void RejectAttribute(const char *name) const;  // 8942
  [[noreturn]] void RejectText() const;               // 8944

  XmlParseContext *context_;
  int32_t current_ = -1;
};

// The root of a definition parse: accepts `root` and `application`, keeps
// the application's name, and starts an object handler per object element.
class DocumentElementHandler : public XmlElementHandler {
 public:
  explicit DocumentElementHandler(XmlParseContext *context);
  ~DocumentElementHandler() override;
  // Frees a list the caller never took and starts an empty one.
  void Begin();
  void PushChildHandler(int32_t id) override;
  void PopIfOwnEnd(int32_t id) override;
  void StartElement(int32_t id, const xercesc::Attributes &attributes) override;
  void EndElement(int32_t id) override;
  void Characters(const char *text, size_t length) override;

  // The node for the next object: the tail again when it was not requested,
  // else a new zeroed node at the end.
  ParsedObject *NewParsedObject();
  void PruneSkippedObjects();

 private:
  ParsedObject *tail_ = nullptr;
  XmlOutputBuffer applicationName_{XmlOutputBuffer::kSmallStep};
  std::unique_ptr<rows::ObjectReader> objects_;
  std::unique_ptr<TextObjectReader> formData_, lockBlock_;
};

// The root of an object-list parse. It accepts any element; the object
// elements themselves are read by the object handlers.
class ObjectListHandler : public XmlElementHandler {
 public:
  explicit ObjectListHandler(XmlParseContext *context);
  ~ObjectListHandler() override;
  void Begin(QXStructItemList *items);
  void PushChildHandler(int32_t id) override;
  void PopIfOwnEnd(int32_t) override {}
  void StartElement(int32_t id, const xercesc::Attributes &attributes) override;
  void EndElement(int32_t) override { current_ = 0; }
  void Characters(const char *, size_t) override {}

 private:
  QXStructItemList *items_ = nullptr;
  std::unique_ptr<rows::ObjectReader> objects_;
  std::unique_ptr<TextObjectReader> formData_, lockBlock_;
  ParsedObject scratch_{};
};

// The root of an options document (mode 4): its four values, each read
// from the text piece as it arrives.
class OptionsDocHandler : public XmlElementHandler {
 public:
  using XmlElementHandler::XmlElementHandler;
  void Begin(QXXMLOptionsDoc *result);
  void PushChildHandler(int32_t) override {}
  void PopIfOwnEnd(int32_t id) override;
  void StartElement(int32_t id, const xercesc::Attributes &attributes) override;
  void EndElement(int32_t id) override;
  void Characters(const char *text, size_t length) override;

 private:
  QXXMLOptionsDoc *result_ = nullptr;
};

// The root of a complex-entry mapping document (mode 3): a record per
// formMapping, the path to the open one kept on a bounded level stack.
class MappingDocHandler : public XmlElementHandler {
 public:
  using XmlElementHandler::XmlElementHandler;
  void Begin(QXXMLFormMapping *result);
  void PushChildHandler(int32_t) override {}
  void PopIfOwnEnd(int32_t id) override;
  void StartElement(int32_t id, const xercesc::Attributes &attributes) override;
  void EndElement(int32_t id) override;
  void Characters(const char *, size_t) override {}

 private:
  QXXMLFormMapping *result_ = nullptr;
  QXXMLFormMapping *levels_[kHandlerStackSize] = {};
  int32_t level_ = -1;
};

// Releases what a mapping record holds, its children included.
void FreeFormMapping(QXXMLFormMapping *mapping);

class XmlParseHandler : public xercesc::DefaultHandler {
 public:
  XmlParseHandler();
  ~XmlParseHandler() override;

  void BeginObjectList(QXStructItemList *items, QXStatusList *status);
  void BeginDefinitionParse(const QXStructItemList *filter, const char *declaration, QXStatusList *status);
  void BeginOptionsRead(QXXMLOptionsDoc *result, QXStatusList *status);
  void BeginMappingRead(QXXMLFormMapping *result, QXStatusList *status);
  // Hands the parsed objects to the caller (mode 2).
  ParsedObject *TakeParsedStream();
  // Frees what a failed parse left (the objects read so far).
  void DiscardParse();

  void startDocument() override;
  void endDocument() override;
  void startElement(const XMLCh *const uri, const XMLCh *const localname, const XMLCh *const qname,
                    const xercesc::Attributes &attributes) override;
  void endElement(const XMLCh *const uri, const XMLCh *const localname, const XMLCh *const qname) override;
  void characters(const XMLCh *const chars, const XMLSize_t length) override;
  void ignorableWhitespace(const XMLCh *const, const XMLSize_t) override {}
  void setDocumentLocator(const xercesc::Locator *const locator) override;
  void warning(const xercesc::SAXParseException &e) override;
  void error(const xercesc::SAXParseException &e) override;
  void fatalError(const xercesc::SAXParseException &e) override;

 private:
  void Report(uint32_t type, const xercesc::SAXParseException &e);
  const char *NameText(const XMLCh *qname);

  XmlParseContext context_;
  std::string nameText_;
  XmlParseMode mode_ = XmlParseMode::kNone;
  int32_t nesting_ = 0;
  DocumentElementHandler document_;
  ObjectListHandler objectList_;
  OptionsDocHandler options_;
  QXXMLOptionsDoc *options_result_ = nullptr;
  MappingDocHandler mapping_;
  QXXMLFormMapping *mapping_result_ = nullptr;
  QXStructItemList *items_ = nullptr;
  QXStatusList *status_ = nullptr;
};

}  // namespace qx::xml

#endif
