// The two objects of a definition document that no element table describes:
// form data, whose mapping and data blocks are kept as XML text rebuilt
// from the events, and lock blocks, whose enciphered definition is kept as
// the bytes of its base64 text. Each reader pushes itself once per open
// element, so that the handler stack bounds their nesting too.
#ifndef QX_XMLUTIL_READER_TEXT_OBJECTS_H
#define QX_XMLUTIL_READER_TEXT_OBJECTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "reader/parse_handler.h"

namespace qx::xml {

struct FormDataStore {
  QXName formName;
  std::string mapping, data;
  int32_t version;
};

struct LockBlockStore {
  std::string name;
  QXObjectInfoList objects;
  // The decoded bytes followed by one zero byte; `length` counts the
  // bytes without it, since they may hold zero bytes of their own.
  std::vector<unsigned char> definition;
  uint32_t length;
  int32_t version;
  int32_t encoding;  // -1: no encoding named; 0: none known or no definition
};

// Free and name hooks of the two kinds.
void FreeFormDataStore(void *definition);
void FreeLockBlockStore(void *definition);
const char *FormDataName(const void *definition);
const char *LockBlockName(const void *definition);

class TextObjectReader : public XmlElementHandler {
 public:
  // `filtered`: whether a kept object goes through the parse's object filter.
  TextObjectReader(XmlParseContext *context, uint32_t kind, bool filtered)
      : XmlElementHandler(context), kind_(kind), filtered_(filtered) {}
  // The reader of an object element, or null.
  static TextObjectReader *For(int32_t element, TextObjectReader *formData, TextObjectReader *lockBlock);
  // The node the next object fills; `application` names its application.
  void BeginObject(ParsedObject *node, const char *application);
  // Lists each object read as {kind, name} rather than keeping it.
  void ListInto(QXStructItemList *items) { items_ = items; }

  void PushChildHandler(int32_t id) override;
  void PopIfOwnEnd(int32_t id) override;

 protected:
  virtual void *NewDefinition() = 0;
  // The object element's attributes: the document version and what every
  // object element may carry.
  void ReadObjectAttributes(const xercesc::Attributes &attributes, int32_t *version);

  ParsedObject *node_ = nullptr;
  std::string application_;
  int32_t open_ = 0;  // elements open inside the object, its own included

 private:
  QXStructItemList *items_ = nullptr;
  uint32_t kind_;
  bool filtered_;
};

class FormDataReader : public TextObjectReader {
 public:
  explicit FormDataReader(XmlParseContext *context) : TextObjectReader(context, 0x4000001eu, true) {}
  void StartElement(int32_t id, const xercesc::Attributes &attributes) override;
  void EndElement(int32_t id) override;
  void Characters(const char *text, size_t length) override;

 private:
  void *NewDefinition() override;
  FormDataStore &Store() { return *static_cast<FormDataStore *>(node_->definition); }
  std::string *Target();  // the text the events inside a block go to, or null

  std::string name_;
  bool inMapping_ = false, inData_ = false, inText_ = false;
};

// Every lock block stays in the parsed stream, whatever the object filter.
class LockBlockReader : public TextObjectReader {
 public:
  explicit LockBlockReader(XmlParseContext *context) : TextObjectReader(context, 0x4000001fu, false) {}
  void StartElement(int32_t id, const xercesc::Attributes &attributes) override;
  void EndElement(int32_t id) override;
  void Characters(const char *text, size_t length) override;

 private:
  void *NewDefinition() override;
  LockBlockStore &Store() { return *static_cast<LockBlockStore *>(node_->definition); }

  struct Pending {
    std::string type, subType, name;
  };
  std::vector<Pending> pending_;
  std::string text_;
};

}  // namespace qx::xml

#endif
