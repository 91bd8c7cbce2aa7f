// Builds, images and inspects records of any registered type by walking the
// record descriptions, so that tests run over every row of the registry.
#ifndef QX_TESTS_QXAPI70_RECORD_FIXTURE_H
#define QX_TESTS_QXAPI70_RECORD_FIXTURE_H

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "qx/qxfree.h"
#include "records/record_desc.h"
#include "records/record_heap.h"

namespace fixture {

using qx::rec::Arm;
using qx::rec::Field;
using qx::rec::FieldKind;
using qx::rec::ListView;
using qx::rec::Shape;
using qx::rec::TypeDesc;
using qx::rec::UnionDesc;

// Returns the address offset bytes into the record; field offsets from the descriptions are always
// taken relative to the record that holds the field.
inline char *bytesAt(void *record, uint32_t offset) { return static_cast<char *>(record) + offset; }

// The union field a record is tagged by (its first one), or null.
inline const UnionDesc *topUnion(const TypeDesc &type) {
  // Fields are searched in declaration order, so a record with several unions is tagged by the
  // earliest one.
  for (const Field &f : type.fields)
    if (f.kind == FieldKind::Union) return f.unionDesc;
  return nullptr;
}

// Every kind code that the description names for a union.
inline std::vector<uint32_t> codesOf(const UnionDesc &u) {
  std::vector<uint32_t> codes;
  for (const Arm &arm : u.arms) codes.insert(codes.end(), arm.codes.begin(), arm.codes.end());
  return codes;
}

// The kind codes a row is exercised with: those of its own union or of its
// items' union; a single variant for untagged records.
inline std::vector<uint32_t> variantsOf(const TypeDesc &type) {
  // A list row takes its variants from its item type, so type.item must be set for every list
  // description.
  const TypeDesc &tagged = type.shape == Shape::List ? *type.item : type;
  if (const UnionDesc *u = topUnion(tagged)) return codesOf(*u);
  // These six codes match the counter_ % 6 cycle that fillQualifier uses when no code is forced.
  if (&tagged == &qx::rec::dQualifierStruct) return {0, 1, 2, 3, 4, 5};
  return {0};
}

// Fills records with texts, byte buffers, nested records and lists. Numbers
// and fixed texts get a byte pattern; union members are chosen in turn.
class Builder {
 public:
  // Depth counts nesting through lists, owned pointers, inline members and qualifier children; at
  // maxDepth lists become empty and owned pointers stay null.
  explicit Builder(int maxDepth = 3) : maxDepth_(maxDepth) {}

  // forcedCode applies to the record's own union, or to every item's union
  // when the record is a list.
  void fill(const TypeDesc &type, void *record, int64_t forcedCode = -1) { fillAt(type, record, 0, forcedCode); }

  // The record comes zeroed from heapCalloc before fill runs, and the caller owns it together with
  // everything fill allocates below it.
  void *make(const TypeDesc &type, int64_t forcedCode = -1) {
    void *record = qx::rec::heapCalloc(1, type.size);
    fill(type, record, forcedCode);
    return record;
  }

 private:
  void fillAt(const TypeDesc &type, void *record, int depth, int64_t forcedCode) {
    if (type.shape == Shape::List) return fillList(type, record, depth, forcedCode);
    // Qualifier nodes skip the field walk; fillQualifier picks their members from operation.
    if (&type == &qx::rec::dQualifierStruct) return fillQualifier(static_cast<QXQualifierStruct *>(record), depth, forcedCode);
    // Records that a hook copies member by member start from zero, so that
    // their padding compares equal in an image.
    std::memset(record, type.copyHook != nullptr ? 0 : 0x5A, type.size);
    for (const Field &f : type.fields) fillField(f, record, depth, forcedCode);
  }

  void fillList(const TypeDesc &type, void *record, int depth, int64_t forcedCode) {
    ListView &list = *static_cast<ListView *>(record);
    // Lists above the depth limit alternate between 2 and 3 items as counter_ advances; at the
    // limit the count is 0 and items stays null.
    list.count = depth < maxDepth_ ? 2 + static_cast<uint32_t>(counter_++ % 2) : 0;
    list.items = nullptr;
    if (list.count == 0) return;
    list.items = qx::rec::heapCalloc(list.count, type.itemSize);
    for (uint32_t i = 0; i < list.count; ++i) {
      // Items are packed at itemSize strides; with itemSize 24, item 2 starts 48 bytes in.
      void *item = static_cast<char *>(list.items) + i * type.itemSize;
      // Items that own nothing get a distinct byte per index (0x30 for item 0, 0x31 for item 1),
      // so swapped or dropped items change the image.
      if (type.item->ownsNothing())
        std::memset(item, 0x30 + static_cast<int>(i), type.itemSize);
      else
        fillAt(*type.item, item, depth + 1, depth == 0 ? forcedCode : -1);
    }
  }

  void fillQualifier(QXQualifierStruct *node, int depth, int64_t forcedCode) {
    std::memset(node, 0, sizeof *node);
    // A forced code fixes only this node's operation; children are always built with -1.
    uint32_t op = forcedCode >= 0 ? uint32_t(forcedCode) : uint32_t(counter_++ % 6);
    // At the depth limit, codes 1 through 4 are replaced by QX_COND_OP_FIELD, which allocates no
    // child.
    if (depth >= maxDepth_ && op >= 1 && op <= 4) op = QX_COND_OP_FIELD;
    node->operation = op;
    auto child = [&]() {
      auto *c = static_cast<QXQualifierStruct *>(qx::rec::heapCalloc(1, sizeof(QXQualifierStruct)));
      fillQualifier(c, depth + 1, -1);
      return c;
    };
    switch (op) {
      case QX_COND_OP_AND:
      case QX_COND_OP_OR:
        node->u.andor.left = child();
        node->u.andor.right = child();
        break;
      case QX_COND_OP_NOT:
        node->u.notQualifier = child();
        break;
      case QX_COND_OP_REL_OP: {
        auto *rel = static_cast<QXRelOpStruct *>(qx::rec::heapCalloc(1, sizeof(QXRelOpStruct)));
        // The relational record is filled through its description first, and then its operation is
        // set to QX_REL_OP_LIKE, whatever code the walk chose.
        fillAt(qx::rec::dRelOpStruct, rel, depth + 1, -1);
        rel->operation = QX_REL_OP_LIKE;
        node->u.relationalOperation = rel;
        break;
      }
      case QX_COND_OP_FIELD:
        node->u.fieldId = 536870913u;
        break;
      default:
        break;
    }
  }

  void fillField(const Field &f, void *record, int depth, int64_t forcedCode) {
    switch (f.kind) {
      case FieldKind::Text: {
        char *&text = *reinterpret_cast<char **>(bytesAt(record, f.offset));
        text = nullptr;
        // counter_ is shared by every field, so which texts come out null depends on everything
        // filled before them; a fresh Builder leaves its first text non-null.
        if (counter_++ % 5 == 4) break;  // now and then a null text
        // The counter has already been incremented here, so a check made at 0 yields "text 1".
        std::string value = "text " + std::to_string(counter_);
        text = static_cast<char *>(qx::rec::heapAlloc(value.size() + 1));
        std::memcpy(text, value.c_str(), value.size() + 1);
        break;
      }
      case FieldKind::Bytes: {
        *reinterpret_cast<uint32_t *>(bytesAt(record, f.lengthOffset)) = 3;
        auto *bytes = static_cast<unsigned char *>(qx::rec::heapAlloc(3));
        bytes[0] = 1, bytes[1] = 2, bytes[2] = static_cast<unsigned char>(counter_++);
        *reinterpret_cast<void **>(bytesAt(record, f.offset)) = bytes;
        break;
      }
      case FieldKind::Ptr: {
        void *&owned = *reinterpret_cast<void **>(bytesAt(record, f.offset));
        owned = nullptr;
        // Owned pointers at the depth limit stay null, which bounds recursion through
        // self-referencing types.
        if (depth >= maxDepth_) break;
        owned = qx::rec::heapCalloc(1, f.type->size);
        fillAt(*f.type, owned, depth + 1, -1);
        break;
      }
      case FieldKind::Inline:
        fillAt(*f.type, bytesAt(record, f.offset), depth + 1, -1);
        break;
      case FieldKind::Union: {
        const UnionDesc &u = *f.unionDesc;
        std::vector<uint32_t> codes = codesOf(u);
        // Without a forced code the arms rotate; with codes {7, 9, 11} and counter_ at 4 the
        // choice is 4 % 3 = 1, code 9.
        uint32_t code = forcedCode >= 0 ? uint32_t(forcedCode) : codes[counter_++ % codes.size()];
        // Shared storage is cleared before any member is written, so bytes left by other arms
        // cannot appear in the image.
        if (u.storageSize != 0) std::memset(bytesAt(record, u.storageOffset), 0, u.storageSize);
        *reinterpret_cast<uint32_t *>(bytesAt(record, u.codeOffset)) = code;
        // armFor may return null for a code that no arm names; then only the code is written and
        // no member is filled.
        const Arm *selected = u.armFor(code);
        // Members that exist only in other arms (no shared storage) stay zero.
        for (const Arm &arm : u.arms) {
          if (&arm == selected) continue;
          for (const Field &other : arm.fields) {
            bool alsoSelected = false;
            if (selected)
              for (const Field &s : selected->fields) alsoSelected |= s.offset == other.offset;
            // An unselected inline member is zeroed only if it does not share an offset with a
            // member of the selected arm, since the selected arm fills that space itself.
            if (!alsoSelected && other.kind == FieldKind::Inline && u.storageSize == 0)
              std::memset(bytesAt(record, other.offset), 0, other.type->size);
          }
        }
        if (selected)
          for (const Field &s : selected->fields) fillField(s, record, depth, -1);
        break;
      }
    }
  }

  // Limit applied by fillList, fillQualifier and Ptr fields.
  int maxDepth_;
  // A single sequence for all fills, so successive records from one Builder differ, while a fresh
  // Builder repeats the same values.
  uint64_t counter_ = 0;
};

// A text image of a record: its bytes with every owned pointer masked, then
// the images of what it owns. Two records with equal images hold equal data.
inline std::string image(const TypeDesc &type, const void *record);

// raw is a copy of the record's bytes. Each pointer slot is zeroed in raw so that addresses never
// reach the hex, and what the pointer leads to is added to owned.
inline void imageFields(const std::vector<Field> &fields, const void *record, std::string &raw, std::string &owned) {
  for (const Field &f : fields) {
    const char *at = static_cast<const char *>(record) + f.offset;
    switch (f.kind) {
      case FieldKind::Text: {
        const char *text = *reinterpret_cast<const char *const *>(at);
        // "T-" keeps a null text distinct from an empty one, which images as "T[]".
        owned += text ? "T[" + std::string(text) + "]" : "T-";
        std::memset(&raw[f.offset], 0, sizeof(void *));
        break;
      }
      case FieldKind::Bytes: {
        const auto *bytes = *reinterpret_cast<const unsigned char *const *>(at);
        uint32_t length = *reinterpret_cast<const uint32_t *>(static_cast<const char *>(record) + f.lengthOffset);
        owned += "B[";
        // A null buffer images as "B[]" whatever length is stored.
        if (bytes)
          for (uint32_t i = 0; i < length; ++i) owned += std::to_string(bytes[i]) + ",";
        owned += "]";
        std::memset(&raw[f.offset], 0, sizeof(void *));
        break;
      }
      case FieldKind::Ptr: {
        const void *p = *reinterpret_cast<const void *const *>(at);
        owned += p ? "P(" + image(*f.type, p) + ")" : "P-";
        std::memset(&raw[f.offset], 0, sizeof(void *));
        break;
      }
      case FieldKind::Inline:
        owned += "I(" + image(*f.type, at) + ")";
        // The whole inline span is masked in raw because its own image, with its pointers masked,
        // is appended to owned.
        std::memset(&raw[f.offset], 0, f.type->size);
        break;
      case FieldKind::Union:
        // Only the arm selected by the stored code is masked and imaged. Its field offsets are
        // relative to this record, so they index the same raw.
        if (const Arm *arm = f.unionDesc->armFor(*reinterpret_cast<const uint32_t *>(
                static_cast<const char *>(record) + f.unionDesc->codeOffset)))
          imageFields(arm->fields, record, raw, owned);
        break;
    }
  }
}

inline std::string imageQualifier(const QXQualifierStruct *q) {
  // Operation codes that none of the cases name image as their number alone.
  std::string out = "Q" + std::to_string(q->operation);
  switch (q->operation) {
    case QX_COND_OP_AND:
    case QX_COND_OP_OR:
      out += q->u.andor.left ? "(" + imageQualifier(q->u.andor.left) + ")" : "-";
      out += q->u.andor.right ? "(" + imageQualifier(q->u.andor.right) + ")" : "-";
      break;
    case QX_COND_OP_NOT:
      out += q->u.notQualifier ? "(" + imageQualifier(q->u.notQualifier) + ")" : "-";
      break;
    case QX_COND_OP_REL_OP:
      out += q->u.relationalOperation ? "(" + image(qx::rec::dRelOpStruct, q->u.relationalOperation) + ")" : "-";
      break;
    case QX_COND_OP_FIELD:
      out += ":" + std::to_string(q->u.fieldId);
      break;
  }
  return out;
}

inline std::string image(const TypeDesc &type, const void *record) {
  if (&type == &qx::rec::dQualifierStruct) return imageQualifier(static_cast<const QXQualifierStruct *>(record));
  if (type.shape == Shape::List) {
    const ListView &list = *static_cast<const ListView *>(record);
    std::string out = "L" + std::to_string(list.count) + "{";
    // A null items pointer yields "L<count>{}" even when count is nonzero.
    for (uint32_t i = 0; list.items && i < list.count; ++i)
      out += image(*type.item, static_cast<const char *>(list.items) + i * type.itemSize) + ";";
    return out + "}";
  }
  // A type that owns nothing and has size 0 images as an empty string, with no "|" separator.
  if (type.ownsNothing() && type.size == 0) return "";
  std::string raw(static_cast<const char *>(record), type.size);
  std::string owned;
  imageFields(type.fields, record, raw, owned);
  std::string hex;
  // Two lowercase hex digits per byte; a 0x5A pattern byte becomes "5a".
  for (unsigned char c : raw) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  return hex + "|" + owned;
}

// Every owned pointer a record holds, directly or below.
inline void collectPointers(const TypeDesc &type, const void *record, std::set<const void *> &out);

inline void collectFields(const std::vector<Field> &fields, const void *record, std::set<const void *> &out) {
  for (const Field &f : fields) {
    const char *at = static_cast<const char *>(record) + f.offset;
    switch (f.kind) {
      case FieldKind::Text:
      case FieldKind::Bytes:
        // The set keeps each address once, so a buffer reached twice is counted once.
        if (const void *p = *reinterpret_cast<const void *const *>(at)) out.insert(p);
        break;
      case FieldKind::Ptr:
        if (const void *p = *reinterpret_cast<const void *const *>(at)) {
          out.insert(p);
          collectPointers(*f.type, p, out);
        }
        break;
      case FieldKind::Inline:
        collectPointers(*f.type, at, out);
        break;
      case FieldKind::Union:
        if (const Arm *arm = f.unionDesc->armFor(*reinterpret_cast<const uint32_t *>(
                static_cast<const char *>(record) + f.unionDesc->codeOffset)))
          collectFields(arm->fields, record, out);
        break;
    }
  }
}

inline void collectQualifier(const QXQualifierStruct *q, std::set<const void *> &out) {
  auto node = [&](const QXQualifierStruct *c) {
    // Children are both recorded and walked; the node passed in first is recorded only by its
    // parent.
    if (c) out.insert(c), collectQualifier(c, out);
  };
  switch (q->operation) {
    case QX_COND_OP_AND:
    case QX_COND_OP_OR:
      node(q->u.andor.left), node(q->u.andor.right);
      break;
    case QX_COND_OP_NOT:
      node(q->u.notQualifier);
      break;
    case QX_COND_OP_REL_OP:
      if (q->u.relationalOperation) {
        // The relational record is recorded and then walked through its description, matching how
        // fillQualifier built it.
        out.insert(q->u.relationalOperation);
        collectPointers(qx::rec::dRelOpStruct, q->u.relationalOperation, out);
      }
      break;
  }
}

inline void collectPointers(const TypeDesc &type, const void *record, std::set<const void *> &out) {
  if (&type == &qx::rec::dQualifierStruct) return collectQualifier(static_cast<const QXQualifierStruct *>(record), out);
  if (type.shape == Shape::List) {
    const ListView &list = *static_cast<const ListView *>(record);
    // The items block is recorded even when count is 0, so an allocation left behind by an empty
    // list is still counted.
    if (list.items) out.insert(list.items);
    if (list.count == 0) return;
    for (uint32_t i = 0; list.items && i < list.count; ++i)
      collectPointers(*type.item, static_cast<const char *>(list.items) + i * type.itemSize, out);
    return;
  }
  collectFields(type.fields, record, out);
}

// Counts the distinct blocks found below the record. The record's own block is not included; e.g.
// a record with two non-null texts and one null owned pointer gives 2.
inline size_t ownedPointerCount(const TypeDesc &type, const void *record) {
  std::set<const void *> pointers;
  collectPointers(type, record, pointers);
  return pointers.size();
}

}  // namespace fixture

#endif  // QX_TESTS_QXAPI70_RECORD_FIXTURE_H
