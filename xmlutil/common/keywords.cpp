/*
 * Holds the keyword table built from keywords.def and maps a word of a given kind to its number.
 */
#include "common/keywords.h"

#include "common/xml_exception.h"

namespace qx::xml {
namespace {

const KeywordRow kRows[] = {
#define QX_KEYWORD(kind, ident, value) {kind, N_##ident, value},
#include "common/keywords.def"
#undef QX_KEYWORD
};

}  // namespace

const KeywordRow *KeywordRows(size_t *count) {
  *count = sizeof kRows / sizeof kRows[0];
  return kRows;
}

uint32_t KeywordToEnum(int32_t kind, const char *word, const xercesc::Locator *locator) {
  // Lookup gives a positive id only for a known name. The rows are then scanned linearly for that
  // kind and id, and any miss throws.
  int32_t id = XmlNameTable::Get().Lookup(word);
  if (id > 0) {
    for (const KeywordRow &row : kRows)
      if (row.kind == kind && row.word == id) return row.value;
  }
  throw QXXMLException(kErrKeyword, locator);
}

}  // namespace qx::xml
