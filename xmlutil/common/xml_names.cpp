/*
 * Builds, once per process, a chained hash table over the vocabulary generated from xml_names.def,
 * and maps names in 8-bit or UTF-16 form to their ids. Name goes the other way by indexing row
 * id-1, so rows are taken to be listed in id order.
 */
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
  // Example: "ab" sums 97 + 98 = 195, bucket 195; a name with bytes above 127 can sum negative,
  // and the remainder then stays negative.
  return sum % kXmlNameBuckets;
}

XmlNameTable::XmlNameTable() : nodes_(), buckets_() {
  // Each node goes to the head of its bucket's chain, in table order.
  int32_t n = 0;
  for (const Row &row : kRows) {
    int32_t bucket = Hash(row.name);
    if (bucket < 0) continue;  // cannot happen: the vocabulary is ASCII
    // Each node is pushed onto the head of its chain, so within one bucket later rows are found
    // before earlier ones.
    nodes_[n] = {row.name, row.id, buckets_[bucket]};
    buckets_[bucket] = &nodes_[n++];
  }
}

const XmlNameTable &XmlNameTable::Get() {
  // A function-local static, built on the first Get call with the language's thread-safe
  // initialization and shared afterwards.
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

int32_t XmlNameTable::Lookup(const char16_t *name) const {
  if (!name) return -1;
  int32_t sum = 0;
  for (const char16_t *p = name; *p; ++p) {
    // Any non-ASCII unit ends the lookup at once, which also keeps the sum non-negative, so the
    // bucket index below needs no sign check.
    if (*p >= 0x80) return -1;
    sum += static_cast<int32_t>(*p);
  }
  for (const Node *node = buckets_[sum % kXmlNameBuckets]; node; node = node->next) {
    const char *a = node->name;
    const char16_t *b = name;
    while (*a && static_cast<char16_t>(*a) == *b) ++a, ++b;
    if (*a == '\0' && *b == 0) return node->id;
  }
  return -1;
}

const char *XmlNameTable::Name(int32_t id) {
  return id >= 1 && id <= kXmlNameCount ? kRows[id - 1].name : nullptr;
}

}  // namespace qx::xml
