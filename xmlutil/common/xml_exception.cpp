/*
 * Builds the library's exception from a message number and a fixed 256-byte text, filled either
 * from a caller's string or from a parser locator's line and column. It also maps DOM exception
 * codes to their English names. Every constructor leaves message_ terminated, so message() is
 * always a valid C string even when nothing was formatted.
 */
#include "common/xml_exception.h"

#include <xercesc/sax/Locator.hpp>

#include <cstdio>
#include <cstring>

namespace qx::xml {

QXXMLException::QXXMLException(int32_t code, const char *message) : code_(code) {
  // snprintf cuts a longer message to 255 bytes plus the terminator, and a null message gives an
  // empty text.
  std::snprintf(message_, sizeof message_, "%s", message ? message : "");
}

QXXMLException::QXXMLException(int32_t code, const xercesc::Locator *locator) : code_(code) {
  // Cleared first so that a null locator still leaves a terminated, empty message.
  message_[0] = '\0';
  if (locator)
    std::snprintf(message_, sizeof message_, "line: %d, column %d", static_cast<int>(locator->getLineNumber()),
                  static_cast<int>(locator->getColumnNumber()));
}

QXXMLException::QXXMLException(int32_t code, const char *name, const xercesc::Locator *locator) : code_(code) {
  message_[0] = '\0';
  if (locator)
    std::snprintf(message_, sizeof message_, "%s, line: %d, column %d", name ? name : "",
                  static_cast<int>(locator->getLineNumber()), static_cast<int>(locator->getColumnNumber()));
}

const char *DomExceptionText(int code) {
  static const char *const kTexts[] = {"Index size error",
                                       "DOMString size error",
                                       "Hierarchy request error",
                                       "Wrong document error",
                                       "Invalid character error",
                                       "No data allowed error",
                                       "No modification allowed error",
                                       "Not found error",
                                       "Not supported error",
                                       "Inuse attribute error",
                                       "Invalid state error",
                                       "Syntax error",
                                       "Invalid modification error",
                                       "Namespace error",
                                       "Invalid access error"};
  // Codes count from 1, so code 3 reads kTexts[2], "Hierarchy request error"; 0, negatives and
  // anything above 15 give "" instead of indexing outside the table.
  return code >= 1 && code <= 15 ? kTexts[code - 1] : "";
}

}  // namespace qx::xml
