// Element tables of the definition format and the one engine that writes
// them into a DOM tree.
//
// Every record of a workflow definition (and every argument bundle of an
// object export) is described by rows: {element name id, member offset,
// conversion, condition, flags, auxiliary table}. Tagged records (values,
// qualifiers, operands, assignments, actions, limits, menus) are arm sets:
// one row per kind code. The rows are data a reader can walk as well: the
// name id says which element, the offset which member, the conversion how
// its text is formed, the auxiliary table the words or nested rows.
//
// The engine appends nodes in row order and stops at the first non-zero code
// of a nested step, leaving what it appended; the export then discards the
// whole document, so partial trees never reach the caller.
#ifndef QX_XMLUTIL_WRITER_ROWS_H
#define QX_XMLUTIL_WRITER_ROWS_H

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/xml_names.h"

namespace qx::xml::rows {

// How a member becomes nodes.
enum class Conv : uint8_t {
  Text,      // char * member: the text (null gives an empty text)
             // A scalar row named N_unknown adds its text to the parent itself.
  Name,      // fixed char array member: the text up to its first zero byte
  Signed,    // 32-bit member, "%ld" of the signed value
  Unsigned,  // 32-bit member, "%lu"
  UnsignedBlank,  // 32-bit member, "%lu " (the digits, then one blank)
  Real,      // double member, "%lf" in the process's numeric locale
  Word,      // 32-bit code through a WordTable (empty text outside it)
  Mask,      // 32-bit mask: the words of its set bits, blank-separated
             // (the table's fallback word when none is set)
  BitNumbers,  // 32-bit mask: "%ld" of (bit + first) per set bit below
               // `count`, blank-separated
  Flag,      // one byte: "true" or "false"
  Flag32,    // 32-bit word: "true" when not 0, else "false"
  DateTime,  // 32-bit timestamp in the XML Schema dateTime form
  Empty,     // an element without content
  Nested,    // held or pointed-to record: an element holding its RowSet
  Arms,      // tagged record: an element holding the arm of its code
  List,      // {count, items}: an element holding one item row per item
  Into,      // a hook fills the new element
  Hook,      // a hook appends to the parent itself (name unused)
};

// When a row is written; a row whose condition fails writes nothing.
enum class When : uint8_t {
  Always,
  NonNull,    // text or pointer member (after kPtr) present
  NonEmpty,   // text present and not empty
  NonZero,    // 32-bit member not 0
  Listed,     // list with a count above 0 and an item array
  Known,      // code has a word in the row's WordTable
  Qualified,  // qualifier record whose operation is not 0
  NotNegate,  // the record's first word (an operation code) is not 6
  TextNotEmpty,  // the scalar text the row forms is not empty
};

enum RowFlag : uint8_t {
  kAttr = 1,          // an attribute of the parent rather than an element
  kPtr = 2,           // the member holds a pointer to the value; null skips
  kTextIfNonEmpty = 4,  // the element is always written, its text only when not empty
  kHoldError = 8,     // a nested error is returned after the remaining rows
  kEmptyIfNull = 16,  // with kPtr: a null pointer gives an empty element
  kRequired = 32,     // the reader refuses a record without the element (8943):
                      // its empty text names no keyword of the row's kind
};

// A member of any alignment, read as T.
template <class T>
T Load(const void *member) {
  T v;
  std::memcpy(&v, member, sizeof v);
  return v;
}

// The layout every {count, items} list shares.
struct AnyList {
  uint32_t count;
  void *items;
};

class Ctx;
using HookFn = int (*)(Ctx &ctx, xercesc::DOMElement *element, const void *member);

struct Row;
struct RowSet {
  const Row *rows;
  size_t count;
};

// Codes first .. first + count - 1 (after masking the member with `mask`);
// N_unknown marks a code without a word. Codes outside write `fallback`
// (N_unknown: an empty text).
struct WordTable {
  uint32_t first;
  uint32_t count;
  const XmlNameId *words;
  XmlNameId fallback;
  uint32_t mask;
  const uint32_t *bits;  // Mask: the bit of each word, in text order (null: word i is bit i)
  // The code the reader gives the fallback word: -1 for the rule ("none"
  // 0, any other word the code after the table's last).
  int32_t fallbackCode = -1;
  const char *Word(uint32_t code) const;
  bool Has(uint32_t code) const { return Word(code) != nullptr; }
};

struct Arm;
// Arms of a tagged record: the code is the 32-bit word at `codeOffset` of the
// record; a code without an arm writes `other` when given, else returns
// `missing` (0: writes nothing).
struct ArmSet {
  const Arm *arms;
  size_t count;
  uint32_t codeOffset;
  int missing;
  const Row *other;
};

// A list {uint32_t count; T *items} whose items are written by `item`
// (offsets relative to the item) one after another, `itemSize` apart.
struct ListSpec {
  const Row *item;
  uint32_t itemSize;
};

struct Row {
  XmlNameId name;
  uint32_t offset;
  Conv conv;
  When when;
  uint8_t flags;
  const void *aux;  // WordTable, RowSet, ArmSet or ListSpec; Into and Hook:
                    // the RowSet the reader reads what the hook writes by,
                    // over the row's member (null: not read by rows)
  HookFn hook;      // Into and Hook
};

// Row builders for the tables.
constexpr Row R(XmlNameId name, uint32_t offset, Conv conv, When when = When::Always, uint8_t flags = 0,
                const void *aux = nullptr) {
  return {name, offset, conv, when, flags, aux, nullptr};
}
constexpr Row W(XmlNameId name, uint32_t offset, const WordTable &words, When when = When::Always, uint8_t flags = 0) {
  return {name, offset, Conv::Word, when, flags, &words, nullptr};
}
constexpr Row N(XmlNameId name, uint32_t offset, const RowSet &rows, When when = When::Always, uint8_t flags = 0) {
  return {name, offset, Conv::Nested, when, flags, &rows, nullptr};
}
constexpr Row A(XmlNameId name, uint32_t offset, const ArmSet &arms, When when = When::Always, uint8_t flags = 0) {
  return {name, offset, Conv::Arms, when, flags, &arms, nullptr};
}
constexpr Row L(XmlNameId name, uint32_t offset, const ListSpec &list, When when = When::Always, uint8_t flags = 0) {
  return {name, offset, Conv::List, when, flags, &list, nullptr};
}
constexpr Row H(XmlNameId name, uint32_t offset, Conv conv, HookFn hook, When when = When::Always, uint8_t flags = 0,
                const RowSet *readAs = nullptr) {
  return {name, offset, conv, when, flags, readAs, hook};
}

struct Arm {
  uint32_t code;
  Row row;  // offsets relative to the tagged record
};

// The document being built, with the element names turned into UTF-16 once.
class Ctx {
 public:
  explicit Ctx(xercesc::DOMDocument *doc) : doc_(doc) {}
  xercesc::DOMDocument *doc() const { return doc_; }
  xercesc::DOMElement *Append(xercesc::DOMElement *parent, XmlNameId name);
  xercesc::DOMElement *AppendText(xercesc::DOMElement *parent, XmlNameId name, const char *text);
  void AddText(xercesc::DOMElement *element, const char *text);
  void SetAttr(xercesc::DOMElement *element, XmlNameId name, const char *text);

 private:
  xercesc::DOMDocument *doc_;
};

// Writes the rows over `record` into `parent`.
int WriteRows(Ctx &ctx, xercesc::DOMElement *parent, const RowSet &rows, const void *record);
int WriteRow(Ctx &ctx, xercesc::DOMElement *parent, const Row &row, const void *record);
// Writes the arm of the record's code into `parent`.
int WriteArms(Ctx &ctx, xercesc::DOMElement *parent, const ArmSet &arms, const void *record);

template <size_t N>
constexpr RowSet Set(const Row (&r)[N]) {
  return {r, N};
}
template <size_t N>
constexpr ArmSet Arms(const Arm (&a)[N], uint32_t codeOffset, int missing = 0, const Row *other = nullptr) {
  return {a, N, codeOffset, missing, other};
}
template <size_t N>
constexpr WordTable Words(uint32_t first, const XmlNameId (&w)[N], XmlNameId fallback = N_unknown,
                          uint32_t mask = 0xFFFFFFFFu, int32_t fallbackCode = -1) {
  return {first, N, w, fallback, mask, nullptr, fallbackCode};
}
// Words of the bits `b` of a mask, in the order they are written.
template <size_t N>
constexpr WordTable MaskWords(const XmlNameId (&w)[N], const uint32_t (&b)[N], XmlNameId none = N_unknown) {
  return {0, N, w, none, 0xFFFFFFFFu, b};
}
// Numbers of the set bits below `count`, each plus `add`.
constexpr WordTable BitNumbers(uint32_t add, uint32_t count) { return {add, count, nullptr, N_unknown, 0, nullptr}; }

}  // namespace qx::xml::rows

#endif
