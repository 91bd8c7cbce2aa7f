// The list of objects a definition parse hands to its caller, and what each
// kind of object owns (parsed_kinds.def).
#ifndef QX_XMLUTIL_READER_PARSED_OBJECT_H
#define QX_XMLUTIL_READER_PARSED_OBJECT_H

#include <cstdint>

#include "common/xml_names.h"
#include "qx/qxrecords.h"

namespace qx::xml {

struct ParsedObject {
  uint32_t kind;        // a parsed-object kind code; 0 marks a node not requested
  QXName ownerName;     // name of the enclosing application element, or empty
  void *definition;     // the object's definition record (layout by kind), malloc'd
  ParsedObject *next;
};

struct ParsedKindRow {
  uint32_t kind;
  XmlNameId element;
  void (*freeDefinition)(void *definition);  // members only; the block is freed after
  const char *(*name)(const void *definition);
};

// The row of a kind code, or of an object element; null when none.
const ParsedKindRow *ParsedKindOf(uint32_t kind);
const ParsedKindRow *ParsedKindOfElement(int32_t element);

// The object's name by its kind ("" without a definition).
const char *ParsedObjectName(const ParsedObject *object);

// Frees every node of the list and what its definition owns.
void FreeParsedObjectList(ParsedObject *head);

}  // namespace qx::xml

#endif
