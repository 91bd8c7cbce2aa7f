/*
 * Turns the C structures of an entry document into DOM elements and reads them back. Entry ids
 * travel as one text with their parts joined by '|', and field ids as numbers separated by spaces;
 * the readers split those texts again and fill newly allocated item arrays. Repeated elements are
 * read through ReadEach, one callback per element, while single values come from the first element
 * of a name or from the last text among all elements of that name. Most readers return false when
 * their element is absent.
 */
#include "entry/entry_shared.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "entry/entry_fields.h"
#include "entry/entry_heap.h"
#include "qx/qxfree.h"

namespace qx::xml {
namespace {

// Copies at most capacity - 1 bytes and the terminator.
void CopyBounded(char *to, size_t capacity, const std::string &from) {
  // The capacity must be at least 1. Example: "abcdef" with capacity 4 copies "abc" and then the
  // terminator.
  size_t n = from.size() < capacity - 1 ? from.size() : capacity - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// The pieces of a text between separators, empty pieces skipped (as the C
// tokenizer splits, without its shared state).
std::vector<std::string> Split(const std::string &text, char separator) {
  std::vector<std::string> pieces;
  size_t at = 0;
  // The test is <= so that a last piece without a trailing separator is still reached; at = end +
  // 1 steps past each separator. Example: "a||b|" gives "a" and "b", and the empty pieces between
  // the bars and after the final bar are skipped.
  while (at <= text.size()) {
    size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    if (end > at) pieces.emplace_back(text, at, end - at);
    at = end + 1;
  }
  return pieces;
}

// The text of the last text child among all the elements: every element
// and every text child is read in turn, so the last one in document order
// stands.
bool LastText(const std::vector<dom::DOMElement *> &elements, std::string *text) {
  // Walks the elements backwards, so the first text found is the last one in document order; an
  // element without text does not stop the search.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (dom::LastChildText(*it, dom::kTextNodes, text)) return true;
  return false;
}

// Gives `absent` only when the attribute is missing.
int32_t NumberAttribute(const dom::DOMElement *element, const XMLCh *name, int32_t absent) {
  std::string text;
  return dom::Attribute(element, name, &text) ? dom::AtoI(text) : absent;
}

// Only the exact value "1" turns tracing on; "01" or "true" leave it off.
bool TraceEntryIds() {
  const char *value = std::getenv(kEntryIdTraceVariable);
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

// Each part is taken up to its terminator but never beyond QX_MAX_ENTRYID_SIZE - 1 bytes. Example:
// parts "A" and "B" give "A|B", and an empty list gives empty text.
std::string JoinEntryId(const QXEntryIdList &ids) {
  std::string text;
  for (uint32_t i = 0; i < ids.count; ++i) {
    if (i) text += '|';
    text.append(ids.items[i], strnlen(ids.items[i], QX_MAX_ENTRYID_SIZE - 1));
  }
  return text;
}

// Empty pieces are dropped, so "A||B" gives a count of 2, and each part is cut to fit
// QX_MAX_ENTRYID_SIZE with its terminator.
void SplitEntryId(const std::string &text, QXEntryIdList *ids) {
  std::vector<std::string> parts = Split(text, '|');
  QXEntryId *items = NewItems<QXEntryId>(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) CopyBounded(items[i], QX_MAX_ENTRYID_SIZE, parts[i]);
  ids->count = static_cast<uint32_t>(parts.size());
  ids->items = items;
}

// Nothing is written for an empty list, so ReadFieldIds then finds no fieldIds element and returns
// false. Example: ids 3 and 7 give the text "3 7".
void WriteFieldIds(dom::DOMElement *parent, const QXInternalIdList &ids) {
  if (!ids.count) return;
  std::string text;
  for (uint32_t i = 0; i < ids.count; ++i) {
    if (i) text += ' ';
    text += dom::NumberText(static_cast<int32_t>(ids.items[i]));
  }
  dom::AppendTextElement(parent, u"fieldIds", text.c_str());
}

// Returns false and appends nothing for a null or empty list; the statusList element is filled
// before it is attached to the parent.
bool WriteStatusList(dom::DOMElement *parent, const QXStatusList *list) {
  if (!list || !list->numItems) return false;
  dom::DOMElement *element = parent->getOwnerDocument()->createElement(u"statusList");
  for (uint32_t i = 0; i < list->numItems; ++i) {
    const QXStatusStruct &entry = list->statusList[i];
    dom::DOMElement *status = dom::AppendElement(element, u"status");
    dom::SetNumberAttribute(status, u"type", static_cast<int32_t>(entry.messageType));
    dom::SetNumberAttribute(status, u"number", entry.messageNum);
    dom::AppendTextElement(status, u"msgText", entry.messageText);
    dom::AppendTextElement(status, u"msgAppendText", entry.appendedText);
  }
  parent->appendChild(element);
  return true;
}

// The separator is measured with a bound of QX_MAX_SEPARATOR_SIZE because it may fill its array
// without a terminator.
void WriteEntryListFields(dom::DOMElement *parent, const QXEntryListFieldList &fields) {
  for (uint32_t i = 0; i < fields.count; ++i) {
    const QXEntryListFieldStruct &item = fields.items[i];
    dom::DOMElement *element = dom::AppendNumberElement(parent, u"entryFieldIdList", static_cast<int32_t>(item.fieldId));
    dom::SetNumberAttribute(element, u"columnWidth", static_cast<int32_t>(item.columnWidth));
    dom::SetAttribute(element, u"separator",
                      std::string(item.separator, strnlen(item.separator, QX_MAX_SEPARATOR_SIZE)).c_str());
  }
}

void WriteSortList(dom::DOMElement *parent, const QXSortList &sorts) {
  for (uint32_t i = 0; i < sorts.count; ++i) {
    dom::DOMElement *element = dom::AppendNumberElement(parent, u"sortFieldId", static_cast<int32_t>(sorts.items[i].fieldId));
    dom::SetNumberAttribute(element, u"sortOrder", static_cast<int32_t>(sorts.items[i].sortOrder));
  }
}

// The id attribute is left out when the joined id is empty, and ReadEntryListList then leaves that
// entry's id unset.
void WriteEntryListList(dom::DOMElement *parent, const QXEntryListList &entries) {
  for (uint32_t i = 0; i < entries.count; ++i) {
    dom::DOMElement *element = dom::AppendTextElement(parent, u"entryList", entries.items[i].shortDescription);
    std::string id = JoinEntryId(entries.items[i].entryId);
    if (!id.empty()) dom::SetAttribute(element, u"id", id.c_str());
  }
}

// Returns false without touching form or version when no root element exists. An absent form
// attribute gives an empty form, while an absent qxDocVersion leaves *version as it was.
bool ReadRootAttributes(const dom::DOMDocument *doc, const XMLCh *rootName, char *form, int32_t *version) {
  const dom::DOMElement *root = dom::FirstElementByName(doc, rootName);
  if (!root) return false;
  std::string text;
  if (form) CopyBounded(form, QX_MAX_NAME_SIZE, dom::Attribute(root, u"form", &text) ? text : std::string());
  if (version && dom::Attribute(root, u"qxDocVersion", &text)) *version = dom::AtoI(text);
  return true;
}

// Still returns true when no entryId element has text; the list is then empty with null items.
bool ReadEntryId(const dom::DOMDocument *doc, QXEntryIdList *ids) {
  std::vector<dom::DOMElement *> elements = dom::ElementsByName(doc, u"entryId");
  if (elements.empty()) return false;
  std::string text;
  if (LastText(elements, &text)) {
    SplitEntryId(text, ids);
  } else {
    ids->count = 0;
    ids->items = nullptr;
  }
  return true;
}

// True only when ReadEach reports kRead; an element without text leaves its list as ReadEach
// handed it over. With tracing on, each child's node type and value are printed.
bool ReadEntryIdListList(const dom::DOMDocument *doc, QXEntryIdListList *lists) {
  bool trace = TraceEntryIds();
  return ReadEach(doc, u"entryId", lists, [&](const dom::DOMElement *element, QXEntryIdList &list) {
    if (trace)
      for (const dom::DOMNode *child = element->getFirstChild(); child; child = child->getNextSibling())
        std::printf("Entry Child Node Type:  %d\n%s\n", static_cast<int>(child->getNodeType()), dom::ValueOf(child).c_str());
    std::string text;
    if (dom::LastChildText(element, dom::kTextNodes, &text)) SplitEntryId(text, &list);
    return true;
  }) == ReadResult::kRead;
}

// Without any text, SetItems is called with 0 items.
bool ReadFieldIds(const dom::DOMDocument *doc, QXInternalIdList *ids) {
  std::vector<dom::DOMElement *> elements = dom::ElementsByName(doc, u"fieldIds");
  if (elements.empty()) return false;
  std::string text;
  std::vector<std::string> pieces;
  if (LastText(elements, &text)) pieces = Split(text, ' ');
  SetItems(ids, pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) ids->items[i] = static_cast<QXInternalId>(dom::AtoI(pieces[i]));
  return true;
}

// Each value is set only when its element has text, yet the result is true whenever both elements
// exist, even if neither value was set.
bool ReadGetTimeAndOption(const dom::DOMDocument *doc, QXTimestamp *getTime, int32_t *option) {
  std::string text;
  const dom::DOMElement *time = dom::FirstElementByName(doc, u"entryGetTime");
  if (time && dom::LastChildText(time, dom::kTextNodes, &text)) *getTime = dom::AtoI(text);
  const dom::DOMElement *opt = dom::FirstElementByName(doc, u"entryOption");
  if (opt && dom::LastChildText(opt, dom::kTextNodes, &text)) *option = dom::AtoI(text);
  return time && opt;
}

bool ReadEntryListFields(const dom::DOMDocument *doc, QXEntryListFieldList *fields) {
  return ReadEach(doc, u"entryFieldIdList", fields, [](const dom::DOMElement *element, QXEntryListFieldStruct &item) {
    // Column width defaults to 20; the text starts as one space before the separator attribute is
    // looked up, and is then reused for the field id.
    item.columnWidth = static_cast<uint32_t>(NumberAttribute(element, u"columnWidth", 20));
    std::string text = " ";
    dom::Attribute(element, u"separator", &text);
    CopyBounded(item.separator, QX_MAX_SEPARATOR_SIZE, text);
    if (dom::LastChildText(element, dom::kTextNodes, &text)) item.fieldId = static_cast<QXInternalId>(dom::AtoI(text));
    return true;
  }) == ReadResult::kRead;
}

bool ReadSortList(const dom::DOMDocument *doc, QXSortList *sorts) {
  return ReadEach(doc, u"sortFieldId", sorts, [](const dom::DOMElement *element, QXSortStruct &item) {
    // Sort order defaults to 1, and unlike the other readers the field id comes from the first
    // text child rather than the last.
    item.sortOrder = static_cast<uint32_t>(NumberAttribute(element, u"sortOrder", 1));
    std::string text;
    if (dom::FirstChildText(element, dom::kTextNodes, &text)) item.fieldId = static_cast<QXInternalId>(dom::AtoI(text));
    return true;
  }) == ReadResult::kRead;
}

bool ReadEntryListList(const dom::DOMDocument *doc, QXEntryListList *entries) {
  return ReadEach(doc, u"entryList", entries, [](const dom::DOMElement *element, QXEntryListStruct &item) {
    std::string text;
    if (dom::Attribute(element, u"id", &text)) SplitEntryId(text, &item.entryId);
    // The short description is a heap copy made by HeapCopy for the list to own.
    if (dom::LastChildText(element, dom::kTextNodes, &text)) item.shortDescription = HeapCopy(text);
    return true;
  }) == ReadResult::kRead;
}

// Null outputs are skipped. chunkSize goes into *first with default 0, and *max keeps its incoming
// value when maxRetrival is absent, so it must already be set. numMatches is read from the reply
// element, with default 0.
void ReadListParameters(const dom::DOMDocument *doc, const XMLCh *request, const XMLCh *reply, uint32_t *first,
                        uint32_t *max, uint32_t *matches) {
  if (const dom::DOMElement *element = dom::FirstElementByName(doc, request)) {
    if (first) *first = static_cast<uint32_t>(NumberAttribute(element, u"chunkSize", 0));
    if (max) *max = static_cast<uint32_t>(NumberAttribute(element, u"maxRetrival", static_cast<int32_t>(*max)));
  }
  if (const dom::DOMElement *element = dom::FirstElementByName(doc, reply))
    if (matches) *matches = static_cast<uint32_t>(NumberAttribute(element, u"numMatches", 0));
}

// Without the request element the field id is reset to 0; with it, the current *fieldId serves as
// the default for a missing attribute.
bool ReadBlobFieldId(const dom::DOMDocument *doc, QXInternalId *fieldId) {
  const dom::DOMElement *request = dom::FirstElementByName(doc, u"getEntryBlobRequest");
  if (!request) {
    *fieldId = 0;
    return false;
  }
  *fieldId = static_cast<QXInternalId>(NumberAttribute(request, u"fieldId", static_cast<int32_t>(*fieldId)));
  return true;
}

bool ReadAttachLocation(const dom::DOMDocument *doc, QXLocStruct *location) {
  const dom::DOMElement *element = dom::FirstElementByName(doc, u"attachValue");
  if (!element) return false;
  // The location is zeroed first, so every member not read below stays 0; locType defaults to 0.
  std::memset(location, 0, sizeof *location);
  location->locationType = static_cast<uint32_t>(NumberAttribute(element, u"locType", 0));
  ReadLocationChildren(element, location, false);
  return true;
}

}  // namespace qx::xml
