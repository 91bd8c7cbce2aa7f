#include "entry/entry_fields.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/export_guard.h"
#include "entry/entry_heap.h"
#include "qx/qxfree.h"
#include "qx/utl/mbstring.h"
#include "qxcrypto/base64.h"

namespace qx::xml {
namespace {

enum : int32_t { kErrNoOutput = 155, kErrNoMemoryDecode = 154, kErrStatusHistory = 340, kErrDiary = 339 };
constexpr char kRecordEnd = 0x03;
constexpr char kPartEnd = 0x04;

// ---- diary and status-history texts --------------------------------------

// One record of either text: its parts, found as whole characters of the
// client character set so that a trail byte is never taken for a separator.
struct Record {
  const char *start;
  const char *firstSep;   // null for the empty status-history record
  const char *secondSep;  // diary only
  const char *end;        // the 0x03
};

// Splits the next record at `p`; false when it is malformed.
bool NextRecord(const char *p, bool diary, Record *r) {
  r->start = p;
  r->end = mbstrchr(p, kRecordEnd);
  if (!r->end) return false;
  r->firstSep = r->secondSep = nullptr;
  if (!diary && r->end == p) return true;
  r->firstSep = mbstrchr(p, kPartEnd);
  if (!r->firstSep || r->firstSep > r->end) return false;
  if (!diary) return true;
  r->secondSep = mbstrchr(r->firstSep + 1, kPartEnd);
  return r->secondSep && r->secondSep < r->end;
}

int32_t TimeOf(const char *start) { return dom::AtoI(std::string(start, std::strcspn(start, "\x04\x03"))); }

void CopyUser(char *user, const char *from, const char *to) {
  size_t n = static_cast<size_t>(to - from);
  if (n > QX_MAX_NAME_SIZE - 1) n = QX_MAX_NAME_SIZE - 1;
  std::memcpy(user, from, n);
  user[n] = '\0';
}

uint32_t HighestType(const QXStatusList *status) { return status->numItems ? status->statusList[0].messageType : 0; }

// The shared frame of both decoders: checks and counts every record, then
// allocates the items and hands each record to `fill`.
template <class List, class Fill>
uint32_t DecodeRecords(const char *text, List *out, QXStatusList *status, bool diary, int32_t malformed, Fill &&fill) {
  if (!status) return QX_RETURN_BAD_STATUS;
  if (!out) return AppendStatus(status, QX_MSG_ERROR, kErrNoOutput, "");
  out->count = 0;
  out->items = nullptr;
  if (!text || !*text) return 0;
  uint32_t count = 0;
  Record r;
  for (const char *p = text; *p; p = r.end + 1, ++count)
    if (!NextRecord(p, diary, &r)) return AppendStatus(status, QX_MSG_ERROR, malformed, "");
  auto *items = static_cast<decltype(out->items)>(QXHeapCalloc(count, sizeof *out->items));
  if (!items) return AppendStatus(status, QX_MSG_ERROR, kErrNoMemoryDecode, "");
  uint32_t i = 0;
  for (const char *p = text; *p; p = r.end + 1, ++i) {
    NextRecord(p, diary, &r);
    if (!fill(r, &items[i])) {
      // The caller frees what was filled so far.
      out->count = i;
      out->items = items;
      return QX_RETURN_ERROR;
    }
  }
  out->count = count;
  out->items = items;
  return HighestType(status);
}

}  // namespace

uint32_t DecodeStatusHistoryText(const char *text, QXStatusHistoryList *out, QXStatusList *status) {
  return DecodeRecords(text, out, status, false, kErrStatusHistory, [](const Record &r, QXStatusHistoryStruct *item) {
    if (r.firstSep) {
      item->timestamp = TimeOf(r.start);
      CopyUser(item->user, r.firstSep + 1, r.end);
    }
    return true;
  });
}

uint32_t DecodeDiaryText(const char *text, QXDiaryList *out, QXStatusList *status) {
  bool noMemory = false;
  uint32_t rc = DecodeRecords(text, out, status, true, kErrDiary, [&](const Record &r, QXDiaryStruct *item) {
    item->timestamp = TimeOf(r.start);
    CopyUser(item->user, r.firstSep + 1, r.secondSep);
    size_t n = static_cast<size_t>(r.end - r.secondSep - 1);
    item->text = static_cast<char *>(QXHeapAlloc(n + 1));
    if (!item->text) return !(noMemory = true);
    std::memcpy(item->text, r.secondSep + 1, n);
    item->text[n] = '\0';
    return true;
  });
  if (!noMemory) return rc;
  // The texts allocated so far and the items go; the list stays empty.
  FreeQXDiaryList(out, 0);
  return AppendStatus(status, QX_MSG_ERROR, kErrNoMemoryDecode, "");
}

namespace {

// ---- field values -----------------------------------------------------------

// How a data type's value is written and read.
enum class Form { Text, Number, Real, Diary, Attach };

struct TypeRow {
  const char *name;
  QXDataType type;
  Form form;
};

// In the order the reader compares the names.
constexpr TypeRow kTypes[] = {
    {"CHAR", QX_DATA_TYPE_CHAR, Form::Text},          {"DIARY", QX_DATA_TYPE_DIARY, Form::Diary},
    {"INT", QX_DATA_TYPE_INTEGER, Form::Number},      {"ENUM", QX_DATA_TYPE_ENUM, Form::Number},
    {"REAL", QX_DATA_TYPE_REAL, Form::Real},          {"ULONG", QX_DATA_TYPE_ULONG, Form::Number},
    {"DECIMAL", QX_DATA_TYPE_DECIMAL, Form::Text},    {"TIME", QX_DATA_TYPE_TIME, Form::Number},
    {"DATE", QX_DATA_TYPE_DATE, Form::Number},        {"TIMEOFDAY", QX_DATA_TYPE_TIME_OF_DAY, Form::Number},
    {"ATTACH", QX_DATA_TYPE_ATTACH, Form::Attach},
};

const TypeRow *RowOfType(QXDataType type) {
  for (const TypeRow &row : kTypes)
    if (row.type == type) return &row;
  return nullptr;
}

const TypeRow *RowOfName(const std::string &name) {
  for (const TypeRow &row : kTypes)
    if (mbstricmp(name.c_str(), row.name) == 0) return &row;
  return nullptr;
}

// Every 32-bit member of the value union starts at the union's address, so
// one store serves integer, enumeration, time, date, time of day and
// unsigned values alike (the bits are kept).
int32_t NumberOf(const QXValueStruct &v) {
  int32_t n;
  std::memcpy(&n, &v.value, sizeof n);
  return n;
}
void SetNumber(QXValueStruct *v, int32_t n) { std::memcpy(&v->value, &n, sizeof n); }

}  // namespace

// Shortest text that reads back to the same double, whatever the locale.
std::string RealText(double value) {
  char text[40];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  return std::string(text, result.ptr);
}

// A decimal text as strtod reads it in the "C" locale; a comma stands for
// the point when the text has none (documents of old comma-locale writers).
double RealOf(std::string text) {
  if (text.find('.') == std::string::npos) {
    size_t comma = text.find(',');
    if (comma != std::string::npos) text[comma] = '.';
  }
  const char *p = text.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  if (*p == '+') ++p;
  double value = 0;
  std::from_chars(p, text.c_str() + text.size(), value);
  return value;
}

namespace {

// Decodes a diary or status-history text and appends one element per item;
// a text that does not decode has already been reported and writes none.
template <class List, class Item>
void WriteDecoded(const char *text, uint32_t (*decode)(const char *, List *, QXStatusList *),
                  void (*release)(List *, QXBoolean), const XMLCh *name, dom::DOMElement *field, QXStatusList *status,
                  Item &&writeItem) {
  List list{0, nullptr};
  if (decode(text, &list, status) < QX_RETURN_ERROR)
    for (uint32_t i = 0; i < list.count; ++i) {
      dom::DOMElement *item = dom::AppendElement(field, name);
      dom::AppendNumberElement(item, u"date", list.items[i].timestamp);
      dom::AppendTextElement(item, u"user", list.items[i].user);
      writeItem(item, list.items[i]);
    }
  release(&list, 0);
}

void WriteAttachment(const QXAttachStruct *attach, dom::DOMElement *field) {
  dom::AppendText(field, "\n");
  if (!attach) return;
  dom::DOMElement *element = dom::AppendElement(field, u"attachValue");
  if (attach->name) dom::SetAttribute(element, u"fileName", attach->name);
  dom::SetNumberAttribute(element, u"origSize", attach->originalSize);
  dom::SetNumberAttribute(element, u"compSize", attach->compressedSize);
}

}  // namespace

void WriteEntryFieldList(const QXFieldValueList &values, dom::DOMElement *parent, QXStatusList *status) {
  for (uint32_t i = 0; i < values.count; ++i) {
    const QXFieldValueStruct &item = values.items[i];
    const TypeRow *row = RowOfType(item.value.dataType);
    if (!row) continue;
    dom::DOMElement *field = dom::AppendElement(parent, u"field");
    dom::SetNumberAttribute(field, u"id", static_cast<int32_t>(item.fieldId));
    dom::SetAttribute(field, u"type", row->name);
    const QXValueStruct &v = item.value;
    switch (row->form) {
      case Form::Text:
        if (row->type == QX_DATA_TYPE_CHAR && item.fieldId == kStatusHistoryField)
          WriteDecoded(v.value.text, DecodeStatusHistoryText, FreeQXStatusHistoryList, u"statusHistory", field, status,
                       [](dom::DOMElement *, const QXStatusHistoryStruct &) {});
        else
          dom::AppendTextElement(field, u"value", v.value.text ? v.value.text : "");
        break;
      case Form::Number: dom::AppendNumberElement(field, u"value", NumberOf(v)); break;
      case Form::Real: dom::AppendTextElement(field, u"value", RealText(v.value.realValue).c_str()); break;
      case Form::Diary:
        WriteDecoded(v.value.text, DecodeDiaryText, FreeQXDiaryList, u"diary", field, status,
                     [](dom::DOMElement *item, const QXDiaryStruct &d) { dom::AppendTextElement(item, u"diaryContent", d.text); });
        break;
      case Form::Attach: WriteAttachment(v.value.attachment, field); break;
    }
  }
}

namespace {

// Replaces the location's content with a copy of the text.
void SetFileName(QXLocStruct *location, const std::string &name) {
  char *copy = HeapCopy(name);
  QXHeapFree(location->u.fileName);
  location->u.fileName = copy;
}

// Replaces the location's buffer with the decoded text; an undecodable text
// leaves it empty.
void SetBuffer(QXLocStruct *location, const std::string &base64) {
  QXHeapFree(location->u.buf.buffer);
  location->u.buf.buffer = nullptr;
  location->u.buf.bufferSize = 0;
  uint8_t *bytes = nullptr;
  uint32_t count = 0;
  if (qx::crypto::Base64Decode(base64.c_str(), &bytes, &count) != 0) return;
  if (count) {
    auto *copy = static_cast<unsigned char *>(QXHeapAlloc(count));
    if (!copy) {
      std::free(bytes);
      throw std::bad_alloc();
    }
    std::memcpy(copy, bytes, count);
    location->u.buf.buffer = copy;
    location->u.buf.bufferSize = count;
  }
  std::free(bytes);
}

}  // namespace

void ReadLocationChildren(const dom::DOMElement *attachValue, QXLocStruct *location, bool stopAtFirst) {
  for (const dom::DOMNode *child = attachValue->getFirstChild(); child; child = child->getNextSibling()) {
    bool delivered = false;
    std::string text;
    if (location->locationType == QX_LOC_FILENAME && dom::NameIs(child, u"fileName")) {
      // A name written as text reads back as well as one in CDATA.
      if ((delivered = dom::LastChildText(child, dom::kAnyText, &text))) SetFileName(location, text);
    } else if (location->locationType == QX_LOC_BUFFER && dom::NameIs(child, u"buffer")) {
      for (const dom::DOMNode *part = child->getFirstChild(); part; part = part->getNextSibling())
        if (part->getNodeType() == dom::DOMNode::CDATA_SECTION_NODE) {
          SetBuffer(location, dom::ValueOf(part));
          delivered = true;
        }
    }
    if (delivered && stopAtFirst) return;
  }
}

int WriteAttachLocation(dom::DOMElement *parent, const QXLocStruct &location) {
  dom::DOMDocument *doc = parent->getOwnerDocument();
  dom::DOMElement *element = doc->createElement(u"attachValue");
  dom::SetNumberAttribute(element, u"locType", static_cast<int32_t>(location.locationType));
  if (location.locationType == QX_LOC_BUFFER) {
    dom::SetNumberAttribute(element, u"origSize", static_cast<int32_t>(location.u.buf.bufferSize));
    char *text = nullptr;
    int32_t rc = qx::crypto::Base64EncodeLines(location.u.buf.buffer,
                                               location.u.buf.buffer ? location.u.buf.bufferSize : 0, &text);
    if (rc) {
      element->release();
      return rc;
    }
    dom::AppendCData(dom::AppendElement(element, u"buffer"), text);
    std::free(text);
  } else {
    dom::AppendTextElement(element, u"fileName", location.u.fileName);
  }
  parent->appendChild(element);
  return 0;
}

namespace {

// The text of the first `value`, or of the first `diary`'s `diaryContent`,
// and the first `attachValue`: whichever of them comes first.
struct FieldContent {
  bool hasText = false;
  std::string text;
  const dom::DOMElement *attachValue = nullptr;
};

FieldContent ContentOf(const dom::DOMNode *field) {
  FieldContent c;
  for (const dom::DOMNode *child = field->getFirstChild(); child; child = child->getNextSibling()) {
    if (dom::NameIs(child, u"value")) {
      c.hasText = dom::FirstChildText(child, dom::kTextNodes | dom::kRestored, &c.text);
      return c;
    }
    if (dom::NameIs(child, u"diary")) {
      for (const dom::DOMNode *part = child->getFirstChild(); part; part = part->getNextSibling())
        if (dom::NameIs(part, u"diaryContent")) {
          c.hasText = dom::FirstChildText(part, dom::kTextNodes | dom::kRestored, &c.text);
          break;
        }
      return c;
    }
    if (dom::NameIs(child, u"attachValue")) {
      c.attachValue = static_cast<const dom::DOMElement *>(child);
      return c;
    }
  }
  return c;
}

int32_t NumberAttribute(const dom::DOMElement *element, const XMLCh *name) {
  std::string text;
  return dom::Attribute(element, name, &text) ? dom::AtoI(text) : 0;
}

void ReadAttachment(const dom::DOMElement *attachValue, QXValueStruct *v) {
  auto *attach = NewItems<QXAttachStruct>(1);
  v->dataType = QX_DATA_TYPE_ATTACH;
  v->value.attachment = attach;
  if (!attachValue) return;
  std::string name;
  if (dom::Attribute(attachValue, u"fileName", &name)) attach->name = HeapCopy(name);
  attach->location.locationType = static_cast<uint32_t>(NumberAttribute(attachValue, u"locType"));
  attach->compressedSize = NumberAttribute(attachValue, u"compSize");
  attach->originalSize = NumberAttribute(attachValue, u"origSize");
  ReadLocationChildren(attachValue, &attach->location, true);
}

void ReadValue(const TypeRow &row, const dom::DOMNode *field, QXValueStruct *v) {
  FieldContent c = ContentOf(field);
  switch (row.form) {
    case Form::Text:
    case Form::Diary:
      // A value without text reads as the empty text.
      v->value.text = HeapCopy(c.text);
      break;
    case Form::Number: SetNumber(v, dom::AtoI(c.text)); break;
    case Form::Real: v->value.realValue = RealOf(c.text); break;
    case Form::Attach: return ReadAttachment(c.attachValue, v);
  }
  v->dataType = row.type;
}

}  // namespace

bool ReadEntryField(const std::vector<const dom::DOMNode *> &nodes, QXFieldValueList *out) {
  if (nodes.empty()) return false;
  uint32_t count = 0;
  for (const dom::DOMNode *node : nodes) count += dom::NameIs(node, u"field") ? 1 : 0;
  SetItems(out, count);
  uint32_t at = 0;
  for (const dom::DOMNode *node : nodes) {
    if (!dom::NameIs(node, u"field")) continue;
    auto *field = static_cast<const dom::DOMElement *>(node);
    QXInternalId id = static_cast<QXInternalId>(NumberAttribute(field, u"id"));
    if (id == kStatusHistoryField) {
      --out->count;
      continue;
    }
    QXFieldValueStruct &item = out->items[at++];
    item.fieldId = id;
    std::string type;
    dom::Attribute(field, u"type", &type);
    if (const TypeRow *row = RowOfName(type)) ReadValue(*row, field, &item.value);
  }
  return true;
}

}  // namespace qx::xml
