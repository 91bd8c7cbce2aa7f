// The nine entry operations as entry documents. Each operation is one table
// of rows {side, element, argument slots, writer, reader, texts}, in the
// order its elements are appended; one engine writes a document from the
// rows (push) and one reads the request back (pull). The exports only lay
// their arguments into the slots.
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/export_guard.h"
#include "common/output_buffer.h"
#include "common/secure_parser.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "entry/entry_fields.h"
#include "entry/entry_heap.h"
#include "entry/entry_operations.h"
#include "entry/entry_shared.h"
#include "entry/qualifier_doc.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "writer/doc_frame.h"
#include "writer/emitter.h"

namespace qx::xml {
namespace {

// Appended texts of the missing-element entries and the write failures.
constexpr char kFieldsNotProper[] = "Elements are not Proper for Field Element of the input XML Document.";
// This text is used as the write failure of the GetEntryBlob attachValue row. It is appended when
// WriteAttachLocation returns a nonzero code.
constexpr char kNoAttachData[] = "Could not load the attached data into XML document.";

// Side chooses whether a row's writer appends under the request element or under the reply
// element.
enum class Side : uint8_t { Request, Reply };
// What a reader's failure does: an error ends the read; a warning lets it
// go on, or ends it as well.
enum class Miss : uint8_t { Error, Warning, WarningEnds };

struct Row;
// Each write or read call shares one Context. op gives the readers the root and request element
// names of the current operation.
struct Context {
  const struct Operation *op;
  dom::DOMDocument *doc;
  // On pull this is null, because ReadOperation builds its Context without a reply status list.
  const QXStatusList *replyStatus;  // push only
  QXStatusList *status;
};
using Slots = void *const *;
// Writers give 0 or a message number; readers give null, or the appended
// text of their failure (usually the row's `missing`).
using Writer = int (*)(const Row &, Context &, dom::DOMElement *parent, Slots);
using Reader = const char *(*)(const Row &, Context &, Slots);

// A Row ties one element or attribute name to argument slots and to the writer and reader
// functions that use them. The table order is the order in which the elements are appended.
struct Row {
  Side side;
  const XMLCh *element;  // element or attribute name the writer or reader uses
  // These are indexes into the slot array that the export builds. A writer or reader uses only the
  // ones it needs, and -1 makes Slot return null.
  int8_t a, b, c;        // argument slots; -1 none
  Writer write;
  Reader read;
  const char *missing;   // appended text when the reader finds nothing
  Miss miss;
  // When this is null, WriteOperation appends an empty text with the writer's error code.
  const char *writeFailure;  // appended text when the writer fails
};

// A negative index gives null without touching the array. Otherwise the void* is cast back to the
// type the row's function expects.
template <class T>
T *Slot(Slots s, int8_t i) {
  return i < 0 ? nullptr : static_cast<T *>(s[i]);
}

// A null list counts the same as an empty one.
bool HasEntries(const QXStatusList *list) { return list && list->numItems; }

// ---- writers ----------------------------------------------------------------

int WEntryId(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  // Nothing is written when the id list is null or has no items; otherwise its parts are joined
  // into one element.
  auto *ids = Slot<const QXEntryIdList>(s, r.a);
  if (ids && ids->count) dom::AppendTextElement(parent, r.element, JoinEntryId(*ids).c_str());
  return 0;
}

// The new id of a create or merge: always written, empty when absent.
int WNewEntryId(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  const char *id = Slot<const char>(s, r.a);
  // strnlen reads at most QX_MAX_ENTRYID_SIZE - 1 bytes, so the id is written even when no
  // terminator falls within that length.
  dom::AppendTextElement(parent, r.element, id ? std::string(id, strnlen(id, QX_MAX_ENTRYID_SIZE - 1)).c_str() : "");
  return 0;
}

int WFieldIds(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  if (auto *ids = Slot<const QXInternalIdList>(s, r.a)) WriteFieldIds(parent, *ids);
  return 0;
}

int WFields(const Row &r, Context &cx, dom::DOMElement *parent, Slots s) {
  // Decoding errors in diary or status-history values go to cx.status, and the writing still
  // returns 0.
  if (auto *values = Slot<const QXFieldValueList>(s, r.a)) WriteEntryFieldList(*values, parent, cx.status);
  return 0;
}

// `entry`, always: the id (slot a) as `id`, the values (slot b) inside.
int WEntry(const Row &r, Context &cx, dom::DOMElement *parent, Slots s) {
  // The entry element is appended before either slot is checked, so it appears even when both the
  // id and the values are null.
  dom::DOMElement *entry = dom::AppendElement(parent, r.element);
  auto *ids = Slot<const QXEntryIdList>(s, r.a);
  if (ids && ids->count) dom::SetAttribute(entry, u"id", JoinEntryId(*ids).c_str());
  if (auto *values = Slot<const QXFieldValueList>(s, r.b)) WriteEntryFieldList(*values, entry, cx.status);
  return 0;
}

int WStatusList(const Row &, Context &cx, dom::DOMElement *parent, Slots) {
  // This writes the reply status list passed to the export, not the call's own status.
  WriteStatusList(parent, cx.replyStatus);
  return 0;
}

int WResult(const Row &, Context &cx, dom::DOMElement *parent, Slots) {
  // The row has a null element name, so the word is appended as text directly inside the reply
  // element.
  dom::AppendText(parent, HasEntries(cx.replyStatus) ? "Failure" : "Success");
  return 0;
}

int WNumberElement(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  if (auto *n = Slot<const int32_t>(s, r.a)) dom::AppendNumberElement(parent, r.element, *n);
  return 0;
}

// The attribute goes on the request or reply element itself, which is why GetEntryBlob's fieldId
// appears on both of them.
int WNumberAttribute(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  if (auto *n = Slot<const int32_t>(s, r.a)) dom::SetNumberAttribute(parent, r.element, *n);
  return 0;
}

int WIdAttribute(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  auto *ids = Slot<const QXEntryIdList>(s, r.a);
  if (ids && ids->count) dom::SetAttribute(parent, r.element, JoinEntryId(*ids).c_str());
  return 0;
}

int WAttachValue(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  auto *location = Slot<const QXLocStruct>(s, r.a);
  // A missing location writes nothing. Any nonzero code from WriteAttachLocation makes
  // WriteOperation stop with this row's writeFailure text.
  return location ? WriteAttachLocation(parent, *location) : 0;
}

int WQualifier(const Row &r, Context &cx, dom::DOMElement *parent, Slots s) {
  auto *qualifier = Slot<const QXQualifierStruct>(s, r.a);
  if (!qualifier) return 0;
  // The qualifier element is appended before WriteQualifier runs, so it stays in the document if
  // that call fails. Its code stops the whole write.
  return WriteQualifier(cx.doc, dom::AppendElement(parent, r.element), qualifier, cx.status);
}

int WEntryListFields(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  if (auto *fields = Slot<const QXEntryListFieldList>(s, r.a)) WriteEntryListFields(parent, *fields);
  return 0;
}

int WSortList(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  if (auto *sorts = Slot<const QXSortList>(s, r.a)) WriteSortList(parent, *sorts);
  return 0;
}

int WEntryListList(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  if (auto *entries = Slot<const QXEntryListList>(s, r.a)) WriteEntryListList(parent, *entries);
  return 0;
}

// One `entry` per row of the list with field values.
int WEntryListWithFields(const Row &r, Context &cx, dom::DOMElement *parent, Slots s) {
  auto *rows = Slot<const QXEntryListFieldValueList>(s, r.a);
  for (uint32_t i = 0; rows && i < rows->count; ++i) {
    dom::DOMElement *entry = dom::AppendElement(parent, r.element);
    dom::SetAttribute(entry, u"id", JoinEntryId(rows->items[i].entryId).c_str());
    // Each row always gets an id attribute, but field children only when its entryValues pointer
    // is set.
    if (rows->items[i].entryValues) WriteEntryFieldList(*rows->items[i].entryValues, entry, cx.status);
  }
  return 0;
}

// One `entryId` per requested entry.
int WEntryIdPerList(const Row &r, Context &, dom::DOMElement *parent, Slots s) {
  auto *lists = Slot<const QXEntryIdListList>(s, r.a);
  for (uint32_t i = 0; lists && i < lists->count; ++i)
    dom::AppendTextElement(parent, r.element, JoinEntryId(lists->items[i]).c_str());
  return 0;
}

// An `entry` for each existing entry (flags in slot a, ids in b, values in
// c); written only when all three are given.
int WExistingEntries(const Row &r, Context &cx, dom::DOMElement *parent, Slots s) {
  auto *exist = Slot<const QXBooleanList>(s, r.a);
  auto *ids = Slot<const QXEntryIdListList>(s, r.b);
  auto *values = Slot<const QXFieldValueListList>(s, r.c);
  if (!exist || !ids || !values) return 0;
  // The loop stops at the shortest of the three lists. For example, with three flags, two id lists
  // and five value lists, only indices 0 and 1 are looked at.
  for (uint32_t i = 0; i < exist->count && i < ids->count && i < values->count; ++i) {
    if (!exist->items[i]) continue;
    dom::DOMElement *entry = dom::AppendElement(parent, r.element);
    dom::SetAttribute(entry, u"id", JoinEntryId(ids->items[i]).c_str());
    WriteEntryFieldList(values->items[i], entry, cx.status);
  }
  return 0;
}

// ---- readers ----------------------------------------------------------------

// A shared element reader filling slot a; a null slot is not looked for.
template <class T, bool (*Read)(const dom::DOMDocument *, T *)>
const char *RShared(const Row &r, Context &cx, Slots s) {
  auto *out = Slot<T>(s, r.a);
  // A null slot means the caller did not ask for this part, so the read counts as successful. Only
  // Read returning false yields the row's missing text.
  return !out || Read(cx.doc, out) ? nullptr : r.missing;
}
constexpr auto REntryId = RShared<QXEntryIdList, ReadEntryId>;
constexpr auto RFieldIds = RShared<QXInternalIdList, ReadFieldIds>;
constexpr auto RAttachLocation = RShared<QXLocStruct, ReadAttachLocation>;
constexpr auto REntryListFields = RShared<QXEntryListFieldList, ReadEntryListFields>;
constexpr auto RSortList = RShared<QXSortList, ReadSortList>;
constexpr auto REntryListList = RShared<QXEntryListList, ReadEntryListList>;
constexpr auto REntryIdListList = RShared<QXEntryIdListList, ReadEntryIdListList>;

// The first part of the id into the caller's 16-byte id (empty without one).
const char *RNewEntryId(const Row &r, Context &cx, Slots s) {
  // A null output skips the read entirely, so the entryId element is not required then.
  char *out = Slot<char>(s, r.a);
  if (!out) return nullptr;
  QXEntryIdList ids{0, nullptr};
  bool found = ReadEntryId(cx.doc, &ids);
  // When a first id part exists, QX_MAX_ENTRYID_SIZE bytes are copied from it. An empty list
  // copies only the terminator. When nothing is found, out is not touched.
  if (found) std::memcpy(out, ids.count ? ids.items[0] : "", ids.count ? QX_MAX_ENTRYID_SIZE : 1);
  // The temporary list is released in every case, found or not.
  FreeQXEntryIdList(&ids, 0);
  return found ? nullptr : r.missing;
}

// The reader uses slot b: GetEntry's reply row keeps the values in slot 2, while create and merge
// set both a and b to 0.
const char *RDocumentFields(const Row &r, Context &cx, Slots s) {
  auto *values = Slot<QXFieldValueList>(s, r.b);
  if (!values) return nullptr;
  // Every field element anywhere in the document is collected, whatever its parent. This is why
  // GetEntry picks up the fields nested inside entry.
  std::vector<dom::DOMElement *> fields = dom::ElementsByName(cx.doc, u"field");
  // The range constructor turns the element pointers into the node pointers ReadEntryField takes.
  // An empty list makes it return false, so the row's missing text is reported.
  return ReadEntryField({fields.begin(), fields.end()}, values) ? nullptr : r.missing;
}

// Every `entry` in turn into the id (slot a) and values (slot b); the last
// one stands, and what earlier ones gave is released.
const char *RSetEntry(const Row &r, Context &cx, Slots s) {
  std::vector<dom::DOMElement *> entries = dom::ElementsByName(cx.doc, r.element);
  // A document with no entry element fails with the row's missing text before any slot is touched.
  if (entries.empty()) return r.missing;
  auto *ids = Slot<QXEntryIdList>(s, r.a);
  auto *values = Slot<QXFieldValueList>(s, r.b);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (ids) {
      // From the second entry on, the earlier result is released before it is refilled. For
      // example, with three entries, the ids are freed twice and only the third entry's id is
      // kept.
      if (i) FreeQXEntryIdList(ids, 0);
      std::string id;
      dom::Attribute(entries[i], u"id", &id);
      SplitEntryId(id, ids);
    }
    if (values) {
      if (i) FreeQXFieldValueList(values, 0);
      // An entry without children returns the general field text rather than the row's missing
      // text. Values from earlier entries have already been released by then.
      if (!ReadEntryField(dom::ChildNodes(entries[i]), values)) return kFieldsNotProper;
    }
  }
  return nullptr;
}

const char *RGetTimeAndOption(const Row &r, Context &cx, Slots s) {
  auto *time = Slot<QXTimestamp>(s, r.a);
  auto *option = Slot<int32_t>(s, r.b);
  // These defaults are stored even when the elements are missing, so the caller always gets 0 for
  // anything that was not read.
  QXTimestamp t = 0;
  int32_t o = 0;
  bool found = ReadGetTimeAndOption(cx.doc, &t, &o);
  if (time) *time = t;
  if (option) *option = o;
  return found ? nullptr : r.missing;
}

// The merge type from the root, else from the request element, which is
// where the writer puts it.
const char *RMergeType(const Row &r, Context &cx, Slots s);

const char *RBlobFieldId(const Row &r, Context &cx, Slots s) {
  // ReadBlobFieldId always gets a target, so the element is required even when the caller passes
  // no fieldId.
  QXInternalId ignored = 0;
  auto *fieldId = Slot<QXInternalId>(s, r.a);
  return ReadBlobFieldId(cx.doc, fieldId ? fieldId : &ignored) ? nullptr : r.missing;
}

const char *RListParameters(const Row &r, Context &cx, Slots s);

const char *RQualifier(const Row &r, Context &cx, Slots s) {
  auto *qualifier = Slot<QXQualifierStruct>(s, r.a);
  if (!qualifier) return nullptr;
  const dom::DOMElement *element = dom::FirstElementByName(cx.doc, u"qxQualifierStruct");
  // A missing qxQualifierStruct element and a failed ReadQualifier both report the row's missing
  // text.
  return element && ReadQualifier(element, qualifier, cx.status, 0) ? nullptr : r.missing;
}

// One row per `entry`: its `id` and the values of its children.
const char *REntryListWithFields(const Row &r, Context &cx, Slots s) {
  auto *rows = Slot<QXEntryListFieldValueList>(s, r.a);
  if (!rows) return nullptr;
  // Each entry gets a newly allocated value list that its row owns, even when reading its fields
  // fails.
  ReadResult read = ReadEach(cx.doc, r.element, rows, [](const dom::DOMElement *entry, QXEntryListFieldValueStruct &row) {
    std::string id;
    dom::Attribute(entry, u"id", &id);
    SplitEntryId(id, &row.entryId);
    row.entryValues = NewItems<QXFieldValueList>(1);
    return ReadEntryField(dom::ChildNodes(entry), row.entryValues);
  });
  // Any outcome other than kRead is treated as a failure, and the row's WarningEnds setting then
  // ends the read.
  return read == ReadResult::kRead ? nullptr : r.missing;
}

// One value list per `entry`, from its children.
const char *REntryValueLists(const Row &r, Context &cx, Slots s) {
  auto *lists = Slot<QXFieldValueListList>(s, r.c);
  if (!lists) return nullptr;
  // Each entry element fills the matching list of slot c with the values of its own children.
  ReadResult read = ReadEach(cx.doc, r.element, lists, [](const dom::DOMElement *entry, QXFieldValueList &list) {
    return ReadEntryField(dom::ChildNodes(entry), &list);
  });
  // Only kStopped fails here, so a document with no entry elements still reads successfully.
  return read == ReadResult::kStopped ? kFieldsNotProper : nullptr;
}

// ---- the nine tables ----------------------------------------------------------

constexpr Side Q = Side::Request, P = Side::Reply;
// These short names keep the tables compact. Request and reply placement decides which element a
// row's writer appends under.
constexpr Miss E = Miss::Error;

// GetEntry: 0 entry id, 1 field ids, 2 field values.
constexpr Row kGetEntry[] = {
    {Q, u"entryId", 0, -1, -1, WEntryId, REntryId, "Element entryId is missing for this GetEntry Document.", E, nullptr},
    {Q, u"fieldIds", 1, -1, -1, WFieldIds, RFieldIds, "Element fieldIds is missing for this GetEntry Document.", E, nullptr},
    {P, u"entry", 0, 2, -1, WEntry, RDocumentFields, kFieldsNotProper, E, nullptr},
    {P, u"statusList", -1, -1, -1, WStatusList, nullptr, nullptr, E, nullptr},
};
// CreateEntry: 0 field values, 1 new entry id.
constexpr Row kCreateEntry[] = {
    {Q, u"field", 0, 0, -1, WFields, RDocumentFields, kFieldsNotProper, E, nullptr},
    {P, u"entryId", 1, -1, -1, WNewEntryId, RNewEntryId, "Element entryId is missing for this Create Document.", E, nullptr},
    {P, u"statusList", -1, -1, -1, WStatusList, nullptr, nullptr, E, nullptr},
};
// SetEntry: 0 entry id, 1 field values, 2 get time, 3 option.
constexpr Row kSetEntry[] = {
    {Q, u"entry", 0, 1, -1, WEntry, RSetEntry, "Element entry is missing for this SetEntry Document.", E, nullptr},
    {Q, u"entryGetTime", 2, 3, -1, WNumberElement, RGetTimeAndOption,
     "Elements entryGetTime or entryOption is missing in this XML document.", E, nullptr},
    {Q, u"entryOption", 3, -1, -1, WNumberElement, nullptr, nullptr, E, nullptr},
    {P, u"statusList", -1, -1, -1, WStatusList, nullptr, nullptr, E, nullptr},
    {P, nullptr, -1, -1, -1, WResult, nullptr, nullptr, E, nullptr},
};
// DeleteEntry: 0 entry id, 1 delete option (neither written nor read).
constexpr Row kDeleteEntry[] = {
    {Q, u"entryId", 0, -1, -1, WEntryId, REntryId, "Element entryId is missing for this DeleteEntry Document.", E, nullptr},
    {P, u"statusList", -1, -1, -1, WStatusList, nullptr, nullptr, E, nullptr},
    {P, nullptr, -1, -1, -1, WResult, nullptr, nullptr, E, nullptr},
};
// MergeEntry: 0 field values, 1 merge type, 2 new entry id.
constexpr Row kMergeEntry[] = {
    {Q, u"mergeType", 1, -1, -1, WNumberAttribute, RMergeType, nullptr, E, nullptr},
    {Q, u"field", 0, 0, -1, WFields, RDocumentFields, kFieldsNotProper, E, nullptr},
    {P, u"entryId", 2, -1, -1, WNewEntryId, RNewEntryId, "Element entryId is missing for this Merge Document.", E, nullptr},
    {P, u"statusList", -1, -1, -1, WStatusList, nullptr, nullptr, E, nullptr},
    {P, nullptr, -1, -1, -1, WResult, nullptr, nullptr, E, nullptr},
};
// GetEntryBlob: 0 entry id, 1 field id, 2 location.
constexpr Row kGetEntryBlob[] = {
    {Q, u"fieldId", 1, -1, -1, WNumberAttribute, nullptr, nullptr, E, nullptr},
    {Q, u"entryId", 0, -1, -1, WEntryId, REntryId, "Element entryId is missing for this GetEntryBlob Document.", E, nullptr},
    {P, u"fieldId", 1, -1, -1, WNumberAttribute, RBlobFieldId, "Could not find the Field Id from the request Node.", E,
     nullptr},
    {P, u"id", 0, -1, -1, WIdAttribute, nullptr, nullptr, E, nullptr},
    {P, u"attachValue", 2, -1, -1, WAttachValue, RAttachLocation, "Element AttachValue is missign in XML document.", E,
     kNoAttachData},
    {P, u"statusList", -1, -1, -1, WStatusList, nullptr, nullptr, E, nullptr},
};
// GetListEntry: 0 qualifier, 1 entry-list fields, 2 sort list, 3 first
// retrieve, 4 maximum retrieve, 5 entry list, 6 number of matches.
#define QX_LIST_REQUEST_ROWS                                                                                        \
  {Q, u"chunkSize", 3, 4, 6, WNumberAttribute, RListParameters, nullptr, E, nullptr},                              \
      {Q, u"maxRetrival", 4, -1, -1, WNumberAttribute, nullptr, nullptr, E, nullptr},                              \
      {Q, u"qualifier", 0, -1, -1, WQualifier, RQualifier, "There is not Qualifier Value in the XML Document.", E, \
       ""},                                                                                                         \
      {Q, u"entryFieldIdList", 1, -1, -1, WEntryListFields, REntryListFields,                                      \
       "The Element entryFieldIdList is missing in the XML document.", E, nullptr},                                \
      {Q, u"sortFieldId", 2, -1, -1, WSortList, RSortList, "Could not buidl the Sort List from XML document.",     \
       Miss::Warning, nullptr},                                                                                     \
      {P, u"numMatches", 6, -1, -1, WNumberAttribute, nullptr, nullptr, E, nullptr}
// The request rows shared through the macro come first. The chunkSize row's reader fills slots 3,
// 4 and 6 together, which is why maxRetrival and numMatches have no reader of their own.
constexpr Row kGetListEntry[] = {
    QX_LIST_REQUEST_ROWS,
    {P, u"entryList", 5, -1, -1, WEntryListList, REntryListList, "Could not build the QXEntryListList from XML document.",
     Miss::WarningEnds, nullptr},
    {P, u"statusList", -1, -1, -1, WStatusList, nullptr, nullptr, E, nullptr},
};
// GetListEntryWithFields: as GetListEntry, 5 the entry list with values.
constexpr Row kGetListEntryWithFields[] = {
    QX_LIST_REQUEST_ROWS,
    {P, u"entry", 5, -1, -1, WEntryListWithFields, REntryListWithFields,
     "Could not build the QXEntryListFieldValueList from XML document.", Miss::WarningEnds, nullptr},
    {P, u"statusList", -1, -1, -1, WStatusList, nullptr, nullptr, E, nullptr},
};
#undef QX_LIST_REQUEST_ROWS
// GetMultipleEntries: 0 entry id lists, 1 field ids, 2 existence flags,
// 3 field value lists.
constexpr Row kGetMultipleEntries[] = {
    {Q, u"entryId", 0, -1, -1, WEntryIdPerList, REntryIdListList,
     "Element EntryId is missing for this GetMultipleEntries Document.", E, nullptr},
    {Q, u"fieldIds", 1, -1, -1, WFieldIds, RFieldIds, "Element fieldIds is missing for this GetMultipleEntries Document.",
     E, nullptr},
    {P, u"entry", 2, 0, 3, WExistingEntries, REntryValueLists, kFieldsNotProper, E, nullptr},
    {P, u"statusList", -1, -1, -1, WStatusList, nullptr, nullptr, E, nullptr},
};

// An Operation names the document's root, request and reply elements, the text used when the root
// is missing, and its row table.
struct Operation {
  const XMLCh *root;
  const XMLCh *request;
  const XMLCh *reply;
  const char *missingRoot;
  // When set, WriteOperation adds a newline text under the root after all rows have been written.
  bool closingLine;  // a line break after the reply
  const Row *rows;
  size_t rowCount;
};

// The macro builds the root name as "qx" followed by the operation name, and counts the rows with
// sizeof. For example, GetEntry gives root qxGetEntry and a rowCount of 4.
#define QX_OP(name, request, reply, rows, closing)                                                             \
  Operation {                                                                                                  \
    u"qx" #name, request, reply, "Element qx" #name " is missing for this " #name " Request.", closing, rows, \
        sizeof rows / sizeof rows[0]                                                                           \
  }
// The array is indexed directly by OperationId in WriteOperation, ReadOperation and PushEntryDoc,
// so its order must follow the numeric values of the ids.
const Operation kOperations[kOperationCount] = {
    QX_OP(GetEntry, u"getEntryRequest", u"getEntryReply", kGetEntry, true),
    QX_OP(CreateEntry, u"createEntryRequest", u"createEntryReply", kCreateEntry, true),
    QX_OP(SetEntry, u"setEntryRequest", u"setEntryReply", kSetEntry, true),
    QX_OP(DeleteEntry, u"deleteEntryRequest", u"deleteEntryReply", kDeleteEntry, true),
    QX_OP(MergeEntry, u"mergeEntryRequest", u"mergeEntryReply", kMergeEntry, true),
    QX_OP(GetEntryBlob, u"getEntryBlobRequest", u"getEntryBlobReply", kGetEntryBlob, true),
    QX_OP(GetListEntry, u"getListEntryRequest", u"getListEntryReply", kGetListEntry, false),
    QX_OP(GetListEntryWithFields, u"getListEntryWithFieldsRequest", u"getListEntryWithFieldsReply",
          kGetListEntryWithFields, false),
    QX_OP(GetMultipleEntries, u"getMultipleEntriesRequest", u"getMultipleEntriesReply", kGetMultipleEntries, true),
};
#undef QX_OP

const char *RMergeType(const Row &r, Context &cx, Slots s) {
  auto *type = Slot<int32_t>(s, r.a);
  if (!type) return nullptr;
  std::string text;
  // The root attribute takes precedence. The request element is only searched when the root does
  // not carry the attribute.
  const dom::DOMElement *root = dom::FirstElementByName(cx.doc, cx.op->root);
  const dom::DOMElement *request = dom::FirstElementByName(cx.doc, cx.op->request);
  // If neither element has the attribute, *type keeps its earlier value. This reader never reports
  // a failure.
  if ((root && dom::Attribute(root, r.element, &text)) || (request && dom::Attribute(request, r.element, &text)))
    *type = dom::AtoI(text);
  return nullptr;
}

const char *RListParameters(const Row &r, Context &cx, Slots s) {
  // Each of the three outputs may be null. The request and reply names tell the shared reader
  // which elements to search.
  ReadListParameters(cx.doc, cx.op->request, cx.op->reply, Slot<uint32_t>(s, r.a), Slot<uint32_t>(s, r.b),
                     Slot<uint32_t>(s, r.c));
  return nullptr;
}

}  // namespace

int WriteOperation(OperationId id, dom::DOMDocument *doc, void *const *slots, const QXStatusList *replyStatus,
                   QXStatusList *status) {
  const Operation &op = kOperations[id];
  Context cx{&op, doc, replyStatus, status};
  // The root must already exist. PushEntryDoc creates it with its attributes and leading line
  // break before calling this.
  dom::DOMElement *root = doc->getDocumentElement();
  dom::DOMElement *request = dom::AppendElement(root, op.request);
  // Both elements are appended before any row runs, so an operation whose rows write nothing still
  // produces empty request and reply elements.
  dom::DOMElement *reply = dom::AppendElement(root, op.reply);
  for (size_t i = 0; i < op.rowCount; ++i) {
    const Row &row = op.rows[i];
    int rc = row.write(row, cx, row.side == Side::Request ? request : reply, slots);
    // The first nonzero writer code stops the loop, and none of the later rows are written.
    if (rc) return AppendError(status, rc, row.writeFailure ? row.writeFailure : "");
  }
  if (op.closingLine) dom::AppendText(root, "\n");
  return 0;
}

int ReadOperation(OperationId id, dom::DOMDocument *doc, char *form, int32_t *version, void *const *slots,
                  QXStatusList *status) {
  const Operation &op = kOperations[id];
  Context cx{&op, doc, nullptr, status};
  // The root element and its form and version attributes are read before any row is tried.
  if (!ReadRootAttributes(doc, op.root, form, version))
    return AppendError(status, kErrUnexpectedElement, op.missingRoot);
  for (size_t i = 0; i < op.rowCount; ++i) {
    const Row &row = op.rows[i];
    // Rows without a reader, such as statusList, Success/Failure and the attribute-only rows, are
    // skipped.
    if (!row.read) continue;
    const char *failure = row.read(row, cx, slots);
    if (!failure) continue;
    // An Error ends the read with the unexpected-element code.
    if (row.miss == Miss::Error) return AppendError(status, kErrUnexpectedElement, failure);
    // A Warning records the text and goes on to the next row, unless the row is WarningEnds.
    AppendStatus(status, QX_MSG_WARNING, kErrUnexpectedElement, failure);
    if (row.miss == Miss::WarningEnds) return QX_RETURN_ERROR;
  }
  return 0;
}

// ---- parsing --------------------------------------------------------------------

namespace {

// The locked-down parser, handing each run of character data to the DOM
// builder in one piece. The scanner reports text around every character
// reference separately, and the builder appends each piece to the text node
// so far, which grows its buffer piece by piece: in documents of many
// escaped texts that costs time quadratic in their number.
class EntryDomParser : public LockedDownDomParser {
 public:
  EntryDomParser() : LockedDownDomParser(false) {}

  // Before CDATA is passed on, the text buffered so far is flushed, so that the two reach the
  // builder in document order.
  void docCharacters(const XMLCh *const chars, const XMLSize_t length, const bool cdataSection) override {
    if (cdataSection) {
      Flush();
      LockedDownDomParser::docCharacters(chars, length, true);
    } else {
      // Pieces of ordinary text, such as those split around character references, are gathered
      // here and handed over as one piece.
      pending_.append(chars, length);
    }
  }
  // Every other event flushes first, so the pending text lands in the node it belongs to, before
  // the next element, comment or instruction.
  void ignorableWhitespace(const XMLCh *const chars, const XMLSize_t length, const bool cdataSection) override {
    Flush();
    LockedDownDomParser::ignorableWhitespace(chars, length, cdataSection);
  }
  void startElement(const xercesc::XMLElementDecl &decl, const unsigned int urlId, const XMLCh *const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr> &attributes, const XMLSize_t count,
                    const bool isEmpty, const bool isRoot) override {
    Flush();
    LockedDownDomParser::startElement(decl, urlId, prefix, attributes, count, isEmpty, isRoot);
  }
  void endElement(const xercesc::XMLElementDecl &decl, const unsigned int urlId, const bool isRoot,
                  const XMLCh *const prefix) override {
    Flush();
    LockedDownDomParser::endElement(decl, urlId, isRoot, prefix);
  }
  void docComment(const XMLCh *const comment) override {
    Flush();
    LockedDownDomParser::docComment(comment);
  }
  void docPI(const XMLCh *const target, const XMLCh *const data) override {
    Flush();
    LockedDownDomParser::docPI(target, data);
  }
  // Text still pending at the end of the document is passed on before the base class completes the
  // document.
  void endDocument() override {
    Flush();
    LockedDownDomParser::endDocument();
  }

 private:
  // The base class is called once with the whole run, and the buffer is then emptied for the next
  // run.
  void Flush() {
    if (pending_.empty()) return;
    LockedDownDomParser::docCharacters(pending_.data(), pending_.size(), false);
    pending_.clear();
  }
  std::u16string pending_;
};

}  // namespace

int ParseInputDocToDom(const QXXMLInputDoc *input, dom::OwnedDocument *out, QXStatusList *status) {
  try {
    // A null input is thrown as an exception and reported through the general catch, like every
    // other non-DOM failure.
    if (!input) throw QXXMLException(kErrDocKind, "0");
    EntryDomParser parser;
    parser.ParseInput(*input, nullptr);
    out->reset(parser.adoptDocument());
    // A parse that yields no document, or a document without a root element, counts as a parse
    // error.
    if (!*out || !(*out)->getDocumentElement()) throw QXXMLException(kErrParse);
    return 0;
  } catch (const xercesc::DOMException &e) {
    // The DOM code's name and the message are joined into the appended text, for example "DOMCode:
    // <name>; <message>".
    std::string text = std::string("DOMCode: ") + DomExceptionText(e.code) + "; " + ToLocal(e.getMessage());
    return AppendError(status, kErrParse, text.c_str());
  } catch (...) {
    return AppendCurrentException(status);
  }
}

// ---- the exports' frame -------------------------------------------------------

int PushEntryDoc(OperationId id, QXXMLOutputDoc *output, unsigned char header, const char *form,
                 void *const *slots, const QXStatusList *replyStatus, QXStatusList *status) {
  if (!status) return QX_RETURN_BAD_STATUS;
  // The caller's status list is emptied first, so it holds only what this call reports.
  FreeQXStatusList(status, 0);
  // All work runs inside GuardExport, which receives the status list. Per the heap header,
  // allocation failures are reported by the exports as 300.
  return GuardExport(status, [&]() -> int {
    XmlOutputBuffer buffer(XmlOutputBuffer::kDocumentStep);
    // The document header is added only when header is exactly 1. Any other value writes the bare
    // document.
    if (header == 1) buffer.Append(DocHeaderText(true).c_str());
    dom::OwnedDocument doc = dom::NewDocument(kOperations[id].root);
    dom::DOMElement *root = doc->getDocumentElement();
    dom::SetAttribute(root, u"form", form);
    root->setAttribute(u"qxDocVersion", u"6.0");
    root->setAttribute(u"xmlns", u"urn:mirovex:schemas:qxs");
    root->setAttribute(u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance");
    // A line break is placed directly after the root's start tag, before the request element.
    dom::AppendText(root, "\n");
    int rc = WriteOperation(id, doc.get(), slots, replyStatus, status);
    // Writer errors at QX_RETURN_ERROR or above stop the push before anything is serialised. Lower
    // results let the document be written out.
    if (rc >= QX_RETURN_ERROR) return rc;
    if ((rc = WriteDomNodeText(1, root, &buffer))) return AppendError(status, rc);
    // The footer is written only when the header was, so the output is always balanced.
    if (header == 1) buffer.Append(DocFooterText(true));
    // The serialised buffer is copied into the caller's output document only after everything has
    // been built.
    if ((rc = EmitOutputDoc(&buffer, output))) return AppendError(status, rc);
    return 0;
  });
}

int PullEntryDoc(OperationId id, const QXXMLInputDoc *input, char *form, int32_t *version, void *const *slots,
                 QXStatusList *status, bool passResult) {
  if (!status) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  return GuardExport(status, [&]() -> int {
    dom::OwnedDocument doc;
    // A parse failure returns its code directly, whatever passResult says.
    int rc = ParseInputDocToDom(input, &doc, status);
    if (rc) return rc;
    rc = ReadOperation(id, doc.get(), form, version, slots, status);
    // Without passResult, results below QX_RETURN_ERROR, meaning warnings the read continued past,
    // become 0. Errors are always passed through.
    return passResult || rc >= QX_RETURN_ERROR ? rc : 0;
  });
}

}  // namespace qx::xml
