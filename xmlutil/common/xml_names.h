// The vocabulary of the definition format (xml_names.def) and its hash table.
// Writer and reader both name elements, attributes and keywords by these ids;
// the reader turns each name it meets into its id once, through Lookup.
#ifndef QX_XMLUTIL_COMMON_XML_NAMES_H
#define QX_XMLUTIL_COMMON_XML_NAMES_H

#include <cstdint>

namespace qx::xml {

enum XmlNameId : int32_t {
  N_unknown = -1,
#define QX_XML_NAME(id, ident, text) N_##ident = id,
#include "common/xml_names.def"
#undef QX_XML_NAME
};

constexpr int32_t kXmlNameCount = 715;
constexpr int32_t kXmlNameBuckets = 719;
static_assert(N_year == kXmlNameCount, "the vocabulary holds 715 names");

class XmlNameTable {
 public:
  // The process-wide table, built on first use.
  static const XmlNameTable &Get();

  // The bucket of a name: the sum of its bytes taken as signed 8-bit values,
  // remainder by 719. A negative remainder names no bucket.
  static int32_t Hash(const char *name);
  // The id of the name (exact, case-sensitive), or -1.
  int32_t Lookup(const char *name) const;
  // The same for a zero-terminated UTF-16 name, as the parser hands it over:
  // hashed and compared unit by unit, without a transcoded copy. The
  // vocabulary is ASCII, so a name with any other unit is unknown.
  int32_t Lookup(const char16_t *name) const;
  // The text of an id, or null.
  static const char *Name(int32_t id);

 private:
  XmlNameTable();
  struct Node {
    const char *name;
    int32_t id;
    const Node *next;
  };
  Node nodes_[kXmlNameCount];
  const Node *buckets_[kXmlNameBuckets];
};

}  // namespace qx::xml

#endif
