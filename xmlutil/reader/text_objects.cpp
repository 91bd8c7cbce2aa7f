/*
 * Reads the two text-kept objects, form data and lock blocks, from parser events into heap stores
 * hung on a ParsedObject node. BeginObject first frees whatever definition a node still holds,
 * then lets the subclass allocate a fresh store and reset its per-object state. Each open element
 * pushes the reader once and pops it at its end; when the object element's own end brings the open
 * count back to zero, the node is listed, kept or emptied. Form data rebuilds the elements inside
 * its mapping and data blocks as escaped XML text, while lock blocks gather their name, decode the
 * base64 definition and build the object list when that list closes.
 */
#include "reader/text_objects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/value_text.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "qx/qxfree.h"
#include "qx/utl/charset.h"
#include "qx/utl/mbstring.h"
#include "qxcrypto/base64.h"
#include "reader/object_readers.h"

namespace qx::xml {
namespace {

// calloc supplies a zeroed block and placement new constructs Store in it. The block is later
// released by an explicit destructor call (the Free hooks) followed by std::free, which is the
// order BeginObject and PopIfOwnEnd use.
template <class Store>
void *NewStore() {
  void *block = std::calloc(1, sizeof(Store));
  if (!block) throw QXXMLException(kErrNoMemory);
  return new (block) Store();
}

// The whole buffer is cleared and at most QX_MAX_NAME_SIZE - 1 bytes are copied. The last byte is
// then set to zero, so a longer name is cut and the terminator is always present.
void CopyName(char *to, const std::string &from) {
  std::memset(to, 0, QX_MAX_NAME_SIZE);
  mbstrncpy(to, from.c_str(), QX_MAX_NAME_SIZE - 1);
  to[QX_MAX_NAME_SIZE - 1] = '\0';
}

// Text as the content of a rebuilt element: markup characters become
// references, and control bytes other than TAB, LF and CR the reference to
// their private-use stand-in (the byte plus 0xF8DF).
void AppendEscaped(std::string &to, const char *text, size_t length, bool attribute) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // For example, byte 0x01 becomes &#xF8E0; because 0x01 + 0xF8DF = 0xF8E0. TAB, LF and CR pass
    // through unchanged, as do bytes from 0x20 up.
    if (c >= 0x01 && c <= 0x1F && c != '\t' && c != '\n' && c != '\r') {
      char ref[16];
      std::snprintf(ref, sizeof ref, "&#x%X;", c + 0xF8DFu);
      to += ref;
    } else if (c == '&') {
      to += "&amp;";
    } else if (c == '<') {
      to += "&lt;";
    } else if (c == '>' && !attribute) {
      to += "&gt;";
    } else if (c == '"' && attribute) {
      to += "&quot;";
    } else {
      to += static_cast<char>(c);
    }
  }
}

}  // namespace

// Only the destructor runs here; the block itself is released afterwards by the caller with
// std::free.
void FreeFormDataStore(void *definition) { static_cast<FormDataStore *>(definition)->~FormDataStore(); }
void FreeLockBlockStore(void *definition) {
  auto *store = static_cast<LockBlockStore *>(definition);
  // The object list was allocated with QXHeapCalloc when the list ended, so it is freed separately
  // before the store's members are destroyed.
  FreeQXObjectInfoList(&store->objects, 0);
  store->~LockBlockStore();
}
const char *FormDataName(const void *definition) { return static_cast<const FormDataStore *>(definition)->formName; }
const char *LockBlockName(const void *definition) {
  return static_cast<const LockBlockStore *>(definition)->name.c_str();
}

// ---- the shared object frame ----

TextObjectReader *TextObjectReader::For(int32_t element, TextObjectReader *formData, TextObjectReader *lockBlock) {
  // For example, a formData element yields the form-data reader, lockBlock the lock-block reader,
  // and every other element null.
  return element == N_formData ? formData : element == N_lockBlock ? lockBlock : nullptr;
}

void TextObjectReader::BeginObject(ParsedObject *node, const char *application) {
  if (node->definition) {  // what a failed read left in a reused node
    // The kind's free hook runs the destructor, then std::free releases the block. A kind without
    // a row only has its block released.
    if (const ParsedKindRow *row = ParsedKindOf(node->kind)) row->freeDefinition(node->definition);
    std::free(node->definition);
    node->definition = nullptr;
  }
  node_ = node;
  application_ = application ? application : "";
  // NewDefinition also clears the subclass's own fields, because one reader object serves every
  // object of its kind in the document.
  node->definition = NewDefinition();
  node->kind = kind_;
  std::snprintf(node->ownerName, sizeof node->ownerName, "%s", application_.c_str());
  // The object element's own push raises this count to 1, so it returns to zero only at that
  // element's end.
  open_ = 0;
}

// Pushing once per open element keeps open_ equal to the current depth inside the object.
void TextObjectReader::PushChildHandler(int32_t) {
  context_->Push(this);
  ++open_;
}

void TextObjectReader::PopIfOwnEnd(int32_t) {
  context_->Pop();
  // A nested end only pops the reader. A null node_ means no object is pending, so nothing is
  // settled.
  if (--open_ > 0 || !node_) return;
  ParsedObject *node = node_;
  node_ = nullptr;
  const ParsedKindRow *row = ParsedKindOf(node->kind);
  // In list mode the object's kind and name are appended, and the node is then emptied below.
  // Otherwise, an unfiltered reader, or a filtered one whose object the parse filter requests,
  // keeps the node by returning early.
  if (items_) {
    rows::ObjectReader::AppendTo(*items_, node->kind, row->name(node->definition));
  } else if (!filtered_ || IsObjectRequested(node->kind, row->name(node->definition), node->ownerName,
                                              context_->filter)) {
    return;
  }
  // A node not kept is emptied for the next object.
  row->freeDefinition(node->definition);
  std::free(node->definition);
  node->definition = nullptr;
  node->kind = 0;
}

void TextObjectReader::ReadObjectAttributes(const xercesc::Attributes &attributes, int32_t *version) {
  for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
    std::string name = ToLocal(attributes.getQName(i));
    // strtol reads the version in base 10, and text without digits gives 0. The version, namespace
    // and schema attributes are accepted without effect; any other attribute is refused.
    if (name == "qxDocVersion") {
      *version = static_cast<int32_t>(std::strtol(ToLocal(attributes.getValue(i)).c_str(), nullptr, 10));
    } else if (name != "version" && name != "xmlns" && name != "xmlns:xsi" && name != "xsi:schemaLocation" &&
               name != "xsi:type") {
      RejectAttribute(name.c_str());
    }
  }
}

// ---- form data ----

void *FormDataReader::NewDefinition() {
  name_.clear();
  inMapping_ = inData_ = inText_ = false;
  return NewStore<FormDataStore>();
}

std::string *FormDataReader::Target() {
  return inMapping_ ? &Store().mapping : inData_ ? &Store().data : nullptr;
}

void FormDataReader::StartElement(int32_t id, const xercesc::Attributes &attributes) {
  current_ = id;
  // Set at every start tag and cleared at every end tag. Text is therefore taken only up to the
  // next end tag.
  inText_ = true;
  // Inside a block, each element, including a nested dataMapping or dataBlock, is rebuilt as a
  // start tag from the context's element name with escaped attribute values, rather than switching
  // blocks.
  if (std::string *to = Target()) {
    *to += '<';
    *to += context_->elementName;
    for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
      *to += ' ';
      *to += ToLocal(attributes.getQName(i));
      *to += "=\"";
      std::string value = ToLocal(attributes.getValue(i));
      AppendEscaped(*to, value.data(), value.size(), true);
      *to += '"';
    }
    *to += '>';
    return;
  }
  switch (id) {
    case N_dataMapping:
      inMapping_ = true;
      inData_ = false;
      return;
    case N_dataBlock:
      inData_ = true;
      inMapping_ = false;
      return;
    case N_formName:
      name_.clear();
      return;
    case N_formData:
      // The object element is accepted only at depth 1. Both blocks start with the context's
      // declaration, so each rebuilt text begins with the document's declaration.
      if (open_ != 1) RejectElement();
      Store().mapping = context_->declaration;
      Store().data = context_->declaration;
      ReadObjectAttributes(attributes, &Store().version);
      return;
    default:
      RejectElement();
  }
}

void FormDataReader::Characters(const char *text, size_t) {
  if (!inText_) return;  // text after an end tag, up to the next start tag
  size_t length = std::strlen(text);
  if (std::string *to = Target()) {
    AppendEscaped(*to, text, length, false);
  } else if (current_ == N_formName) {
    name_.append(text, length);
  } else if (current_ != N_formData) {
    RejectElement();
  }
}

void FormDataReader::EndElement(int32_t id) {
  inText_ = false;
  bool own = true;
  // A block closes only as the object's direct child (depth 2 at its end). A same-named element
  // deeper inside the block is copied as an end tag instead.
  if (id == N_dataMapping && inMapping_ && open_ == 2) {
    inMapping_ = false;
  } else if (id == N_dataBlock && inData_ && open_ == 2) {
    inData_ = false;
  } else if (id == N_formName && !Target()) {
    CopyName(Store().formName, name_);
  } else {
    own = false;
  }
  // Every end tag inside a block that does not close the block closes its rebuilt tag in the text.
  if (!own)
    if (std::string *to = Target()) *to += "</" + std::string(context_->elementName) + ">";
  current_ = 0;
}

// ---- lock blocks ----

void *LockBlockReader::NewDefinition() {
  pending_.clear();
  text_.clear();
  return NewStore<LockBlockStore>();
}

void LockBlockReader::StartElement(int32_t id, const xercesc::Attributes &attributes) {
  current_ = id;
  text_.clear();
  // Accepted positions: the object element at depth 1; encryptedDefinition, lockBlockName and
  // objectList at depth 2; each object at depth 3. Anything else is refused.
  if (id == N_lockBlock && open_ == 1) {
    ReadObjectAttributes(attributes, &Store().version);
    return;
  }
  if (id == N_encryptedDefinition && open_ == 2) {
    // The encoding stays -1 when no attribute is present. A named charset that mbcharsetcodeor0
    // does not know gives 0.
    Store().encoding = -1;
    for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
      std::string name = ToLocal(attributes.getQName(i));
      if (name != "encryptedEncoding") RejectAttribute(name.c_str());
      Store().encoding = mbcharsetcodeor0(ToLocal(attributes.getValue(i)).c_str());
    }
    return;
  }
  if (id == N_object && open_ == 3) {
    // Each object entry's attributes are kept as text until objectList closes, which is when they
    // are converted.
    Pending p;
    for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
      std::string name = ToLocal(attributes.getQName(i));
      std::string value = ToLocal(attributes.getValue(i));
      if (name == "type")
        p.type = value;
      else if (name == "subType")
        p.subType = value;
      else if (name == "name")
        p.name = value;
      else
        RejectAttribute(name.c_str());
    }
    pending_.push_back(std::move(p));
    return;
  }
  if ((id == N_lockBlockName || id == N_objectList) && open_ == 2) return;
  RejectElement();
}

void LockBlockReader::Characters(const char *text, size_t) {
  // Text is gathered only for the name and the enciphered definition. Container elements, and the
  // state between elements, accept text without effect.
  if (current_ == N_encryptedDefinition || current_ == N_lockBlockName) {
    text_ += text;
  } else if (current_ != 0 && current_ != N_lockBlock && current_ != N_object && current_ != N_objectList) {
    RejectElement();
  }
}

void LockBlockReader::EndElement(int32_t id) {
  LockBlockStore &store = Store();
  if (id == N_lockBlockName) {
    store.name = text_;
  } else if (id == N_encryptedDefinition) {
    uint8_t *bytes = nullptr;
    uint32_t count = 0;
    // A nonzero decode result is thrown as the error code. The decoded bytes are copied, then one
    // zero byte is appended, which length does not count.
    if (int32_t rc = qx::crypto::Base64Decode(text_.c_str(), &bytes, &count)) throw QXXMLException(rc);
    store.definition.assign(bytes, bytes + count);
    store.definition.push_back(0);
    store.length = count;
    std::free(bytes);
  } else if (id == N_objectList) {
    // A second objectList replaces the first list rather than adding to it.
    FreeQXObjectInfoList(&store.objects, 0);
    if (!pending_.empty()) {
      // One zeroed entry is allocated per object element, in document order. Entries skipped below
      // keep their slot but stay zero.
      auto *items = static_cast<QXObjectInfoStruct *>(QXHeapCalloc(pending_.size(), sizeof(QXObjectInfoStruct)));
      if (!items) throw QXXMLException(kErrNoMemory);
      store.objects = {static_cast<uint32_t>(pending_.size()), items};
      for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending &p = pending_[i];
        // An object without a type or a name stays all zero.
        if (p.type.empty() || p.name.empty()) continue;
        // Types are parsed with strtol in base 10, and an empty or non-numeric subType gives 0.
        items[i].type = static_cast<uint32_t>(std::strtol(p.type.c_str(), nullptr, 10));
        items[i].number = static_cast<uint32_t>(std::strtol(p.subType.c_str(), nullptr, 10));
        CopyName(items[i].name, p.name);
        // Every entry records the application passed to BeginObject as its second name.
        CopyName(items[i].secondName, application_);
      }
    }
    pending_.clear();
  }
  text_.clear();
  current_ = 0;
}

}  // namespace qx::xml
