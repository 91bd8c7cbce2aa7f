// Values and their texts in definition documents: timestamps as XML Schema
// dateTime, times of day as time, Julian days as the six date kinds; the
// object filter of the reader; XML text imported as a DOM subtree.
#ifndef QX_XMLUTIL_COMMON_VALUE_TEXT_H
#define QX_XMLUTIL_COMMON_VALUE_TEXT_H

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstddef>
#include <cstdint>

#include "qx/qxrecords.h"

namespace qx::xml {

// YYYY-MM-DDThh:mm:ss in local time with the offset of that instant ("Z"
// only when it is 0). -1 is taken as 0.
void FormatXsdDateTime(int32_t timestamp, size_t capacity, char *out);
// hh:mm:ss with the zone's standard offset (the time counts as standard time).
int FormatXsdTime(int32_t seconds, size_t capacity, char *out);
// The Julian day in the kind named by the name id (date 127, gDay 269 ..
// gYearMonth 273): 0, or 8959 for another id.
int FormatXsdDateKind(int32_t kindId, int32_t julianDay, char *out, size_t capacity);
// "%.4d-%.2d-%.2d" of the day's date.
int FormatJulianDayIso(int32_t julianDay, char *out, size_t capacity);

bool IsValidXsdDateTime(const char *text);
// The timestamp of the text, also stored; throws QXXMLException 8957 with the
// text for a text not in the dateTime form (a leading "-" included: no such
// year fits a timestamp).
int32_t ParseXsdDateTime(const char *text, int32_t *out);
void ParseXsdTime(const char *text, int32_t *out);
// 0, 8957 (form) or 8958 (no such date).
int ParseIsoDateToJulianDay(const char *text, int32_t *julianDay);
int XsdDateKindToJulianDay(int32_t kindId, const char *text, int32_t *julianDay);

// True when the object stays in the parsed stream under the filter list.
bool IsObjectRequested(uint32_t kind, const char *name, const char *application, const QXStructItemList *filter);

// Parses the text with the locked-down parser (namespaces on) and imports
// its root element deeply into `target`; throws QXXMLException on bad input.
bool ImportXmlTextAsNode(const XMLCh *text, xercesc::DOMDocument *target, xercesc::DOMNode **out);

}  // namespace qx::xml

#endif
