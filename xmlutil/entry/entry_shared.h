// The elements that the entry documents share: entry ids and id lists,
// field ids, status lists, list parameters, entry lists, attachment
// locations and the document's root attributes, each with its writer and
// its reader. Readers look elements up by name in the whole document and
// give false when the element is missing; the operation reports that.
#ifndef QX_XMLUTIL_ENTRY_ENTRY_SHARED_H
#define QX_XMLUTIL_ENTRY_ENTRY_SHARED_H

#include <cstdint>
#include <string>
#include <vector>

#include "entry/dom_adapter.h"
#include "entry/entry_heap.h"
#include "qx/qxrecords.h"

namespace qx::xml {

// The parts of an id list joined by "|" (each part read up to 15 bytes);
// empty for an empty list. Any length: the readers accept any.
std::string JoinEntryId(const QXEntryIdList &ids);
// Fills the list from an id text; empty parts are skipped and longer parts
// cut to 15 bytes. The list's previous array is not freed.
void SplitEntryId(const std::string &text, QXEntryIdList *ids);

void WriteFieldIds(dom::DOMElement *parent, const QXInternalIdList &ids);
// False (and nothing written) for a null or empty list.
bool WriteStatusList(dom::DOMElement *parent, const QXStatusList *list);
void WriteEntryListFields(dom::DOMElement *parent, const QXEntryListFieldList &fields);
void WriteSortList(dom::DOMElement *parent, const QXSortList &sorts);
void WriteEntryListList(dom::DOMElement *parent, const QXEntryListList &entries);

// Root attributes: `form` into the 255-byte name (empty when absent) and
// the version (atoi of `qxDocVersion`, untouched when absent).
bool ReadRootAttributes(const dom::DOMDocument *doc, const XMLCh *rootName, char *form, int32_t *version);
bool ReadEntryId(const dom::DOMDocument *doc, QXEntryIdList *ids);
bool ReadEntryIdListList(const dom::DOMDocument *doc, QXEntryIdListList *lists);
bool ReadFieldIds(const dom::DOMDocument *doc, QXInternalIdList *ids);
bool ReadGetTimeAndOption(const dom::DOMDocument *doc, QXTimestamp *getTime, int32_t *option);
bool ReadEntryListFields(const dom::DOMDocument *doc, QXEntryListFieldList *fields);
bool ReadSortList(const dom::DOMDocument *doc, QXSortList *sorts);
bool ReadEntryListList(const dom::DOMDocument *doc, QXEntryListList *entries);
// Null out-parameters are skipped; missing elements leave theirs untouched.
void ReadListParameters(const dom::DOMDocument *doc, const XMLCh *request, const XMLCh *reply, uint32_t *first,
                        uint32_t *max, uint32_t *matches);
bool ReadBlobFieldId(const dom::DOMDocument *doc, QXInternalId *fieldId);
bool ReadAttachLocation(const dom::DOMDocument *doc, QXLocStruct *location);

// Fills one list item per element of that name, in document order, with
// `fill(element, item)`; a false from `fill` ends the walk.
enum class ReadResult { kNone, kRead, kStopped };
template <class List, class Fill>
ReadResult ReadEach(const dom::DOMDocument *doc, const XMLCh *name, List *list, Fill &&fill) {
  std::vector<dom::DOMElement *> elements = dom::ElementsByName(doc, name);
  if (elements.empty()) return ReadResult::kNone;
  SetItems(list, elements.size());
  for (size_t i = 0; i < elements.size(); ++i)
    if (!fill(elements[i], list->items[i])) return ReadResult::kStopped;
  return ReadResult::kRead;
}

// The environment switch that prints the child nodes of `entryId` elements
// to standard output while entry id lists are read; off unless set to 1.
constexpr char kEntryIdTraceVariable[] = "QX_XML_TRACE_ENTRY_IDS";

}  // namespace qx::xml

#endif
