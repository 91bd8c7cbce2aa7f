#include "common/xml_names.h"

#include <cstring>

namespace qx::xml {
namespace {

struct Row {
  const char *name;
  int32_t id;
};

const Row kRows[] = {
#define QX_XML_NAME(id, ident, text) {text, id},
#include "common/xml_names.def"
#undef QX_XML_NAME
};
static_assert(sizeof kRows / sizeof kRows[0] == kXmlNameCount, "one row per name");

}  // namespace

int32_t XmlNameTable::Hash(const char *name) {
  int32_t sum = 0;
  for (const char *p = name; *p; ++p) sum += static_cast<signed char>(*p);
  return sum % kXmlNameBuckets;
}

XmlNameTable::XmlNameTable() : nodes_(), buckets_() {
  // Each node goes to the head of its bucket's chain, in table order.
  int32_t n = 0;
  for (const Row &row : kRows) {
    int32_t bucket = Hash(row.name);
    if (bucket < 0) continue;  // cannot happen: the vocabulary is ASCII
    nodes_[n] = {row.name, row.id, buckets_[bucket]};
    buckets_[bucket] = &nodes_[n++];
  }
}

const XmlNameTable &XmlNameTable::Get() {
  static const XmlNameTable table;
  return table;
}

int32_t XmlNameTable::Lookup(const char *name) const {
  if (!name) return -1;
  int32_t bucket = Hash(name);
  if (bucket < 0) return -1;
  for (const Node *node = buckets_[bucket]; node; node = node->next)
    if (std::strcmp(node->name, name) == 0) return node->id;
  return -1;
}

const char *XmlNameTable::Name(int32_t id) {
  return id >= 1 && id <= kXmlNameCount ? kRows[id - 1].name : nullptr;
}

}  // namespace qx::xml
