// Field values in entry documents: the `field` element of each value, the
// decoders of the diary and status-history texts it is written from, and
// the attachment location carried by `attachValue`.
#ifndef QX_XMLUTIL_ENTRY_ENTRY_FIELDS_H
#define QX_XMLUTIL_ENTRY_ENTRY_FIELDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "entry/dom_adapter.h"
#include "qx/qxrecords.h"

namespace qx::xml {

// The field that holds the encoded status history; written as
// `statusHistory` elements and skipped on reading.
constexpr QXInternalId kStatusHistoryField = 15;

// Status-history text: records "<time>" 0x04 "<user>" 0x03, or 0x03 alone.
// Diary text: records "<time>" 0x04 "<user>" 0x04 "<text>" 0x03. Both give
// 0 or the highest type of the status list after an error: 155 (no output),
// 340 / 339 (malformed), 154 (no memory); 4 without a status list. A failed
// decode leaves the output empty.
uint32_t DecodeStatusHistoryText(const char *text, QXStatusHistoryList *out, QXStatusList *status);
uint32_t DecodeDiaryText(const char *text, QXDiaryList *out, QXStatusList *status);

// The shortest text that reads back to the same double, whatever the locale,
// and a decimal text read with the "C" conventions (a single comma stands for
// the point in texts of old comma-locale writers).
std::string RealText(double value);
double RealOf(std::string text);

// Appends one `field` element per value of a supported data type; values
// of other types are left out. Decoder errors go to the status list and the
// writing goes on with the next value.
void WriteEntryFieldList(const QXFieldValueList &values, dom::DOMElement *parent, QXStatusList *status);

// Fills `out` from the `field` nodes of the list (other nodes are passed
// over); field 15 is skipped. False when the list holds no node at all.
bool ReadEntryField(const std::vector<const dom::DOMNode *> &nodes, QXFieldValueList *out);

// An attachment location as an `attachValue` element appended to `parent`:
// `locType`, then for buffers `origSize` and the base64 text in one CDATA
// section of `buffer`, for other kinds `fileName` with the name. 0, or 300
// when the text cannot be built (nothing is appended then).
int WriteAttachLocation(dom::DOMElement *parent, const QXLocStruct &location);
// Reads the location children of an `attachValue` element whose `locType`
// is given: the file name from the text or CDATA of `fileName` (kind 1), the
// decoded CDATA of `buffer` (kind 2). Later content replaces earlier.
void ReadLocationChildren(const dom::DOMElement *attachValue, QXLocStruct *location, bool stopAtFirst);

}  // namespace qx::xml

#endif
