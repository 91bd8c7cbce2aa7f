// Keyword kinds of the definition format (keywords.def): words to numbers for
// the reader, and the rows the writers take their words from.
#ifndef QX_XMLUTIL_COMMON_KEYWORDS_H
#define QX_XMLUTIL_COMMON_KEYWORDS_H

#include <cstddef>
#include <cstdint>

#include "common/xml_names.h"

#include <xercesc/sax/Locator.hpp>

namespace qx::xml {

struct KeywordRow {
  int32_t kind;
  XmlNameId word;
  uint32_t value;
};

constexpr int32_t kKeywordKinds = 43;

// Every row, kind by kind.
const KeywordRow *KeywordRows(size_t *count);

// The number the word stands for in the kind. A word outside the kind's
// vocabulary (matching is exact and case-sensitive) throws QXXMLException
// 8943 "line: %d, column %d" from the locator (empty without one).
uint32_t KeywordToEnum(int32_t kind, const char *word, const xercesc::Locator *locator);

}  // namespace qx::xml

#endif
