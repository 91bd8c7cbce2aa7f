/*
 * Maps parsed-object kind codes and element ids to the rows of parsed_kinds.def, each giving a
 * kind's free and name hooks. Lookups, naming and list release all scan that one table.
 */
#include "reader/parsed_object.h"

#include <cstdlib>

#include "reader/object_readers.h"
#include "reader/text_objects.h"

namespace qx::xml {
namespace {

using rows::BundleName;
using rows::FreeContainerStore;
using rows::FreeDsoMappingStore;
using rows::FreeDsoPoolStore;
using rows::FieldStoreName;
using rows::FreeMenuStore;
using rows::FreeStore;

// One row per QX_PARSED_KIND entry, in file order; both lookups return the first match, so a
// repeated code or element is never reached.
const ParsedKindRow kRows[] = {
#define QX_PARSED_KIND(code, element, freeHook, nameHook) {code, N_##element, freeHook, nameHook},
#include "reader/parsed_kinds.def"
#undef QX_PARSED_KIND
};

}  // namespace

const ParsedKindRow *ParsedKindOf(uint32_t kind) {
  for (const ParsedKindRow &row : kRows)
    if (row.kind == kind) return &row;
  return nullptr;
}

const ParsedKindRow *ParsedKindOfElement(int32_t element) {
  for (const ParsedKindRow &row : kRows)
    if (row.element == element) return &row;
  return nullptr;
}

const char *ParsedObjectName(const ParsedObject *object) {
  const ParsedKindRow *row = ParsedKindOf(object->kind);
  // Without a row or a definition the result is "", never null.
  return row && object->definition ? row->name(object->definition) : "";
}

void FreeParsedObjectList(ParsedObject *head) {
  while (head) {
    // Saved before the node is freed.
    ParsedObject *next = head->next;
    if (head->definition) {
      // The hook frees only the record's members; a kind without a row gets just its block freed.
      if (const ParsedKindRow *row = ParsedKindOf(head->kind)) row->freeDefinition(head->definition);
      std::free(head->definition);
    }
    std::free(head);
    head = next;
  }
}

}  // namespace qx::xml
