// Descriptions of the API records: one TypeDesc per record type says which
// members a record owns, so that one routine releases and one routine copies
// every record of the family.
//
// A record is either a list ({uint32 count; items}, items an owned array) or
// a plain record whose owned members are described by fields:
//   Text    an owned NUL-terminated string
//   Bytes   an owned byte buffer whose length is a uint32 member
//   Ptr     an owned record of another type, allocated on its own
//   Inline  a record of another type held by value
//   Union   members that exist only for some values of a kind code
// Everything not described (numbers, codes, fixed texts) is held by value.
#ifndef QX_API_RECORDS_RECORD_DESC_H
#define QX_API_RECORDS_RECORD_DESC_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qx::rec {

struct TypeDesc;
struct UnionDesc;

enum class FieldKind : uint8_t { Text, Bytes, Ptr, Inline, Union };

struct Field {
  FieldKind kind;
  uint32_t offset;               // of the member (Text, Bytes, Ptr, Inline)
  const TypeDesc *type;          // Ptr, Inline
  uint32_t lengthOffset;         // Bytes: the uint32 length member
  bool releaseOnlyWithLength;    // Bytes: a zero length owns no buffer
  const UnionDesc *unionDesc;    // Union
};

struct Arm {
  std::vector<uint32_t> codes;   // the kind codes that select this arm
  std::vector<Field> fields;     // offsets from the start of the record
};

struct UnionDesc {
  uint32_t codeOffset;           // the uint32 kind code
  uint32_t storageOffset;        // the union's bytes (size 0: members do not overlap)
  uint32_t storageSize;
  std::vector<Arm> arms;
  int (*select)(uint32_t code);  // arm index or -1; null: search the arms' codes

  const Arm *armFor(uint32_t code) const;
};

enum class Shape : uint8_t { Record, List };

struct TypeDesc {
  const char *name;
  size_t size;
  Shape shape;
  std::vector<Field> fields;                 // Record
  const TypeDesc *item = nullptr;            // List: type of the items
  size_t itemSize = 0;                       // List
  uint32_t capacityStep = 0;                 // List: 0 exact, else rounded up
  bool releaseArrayWhenEmpty = false;        // List: release a non-null array whatever count says
  bool zeroWhenCleared = false;              // Record: the empty state is all zero
  const UnionDesc *resetCode = nullptr;      // Record: the empty state has this kind code 0
  void (*afterClear)(void *record) = nullptr;  // sets the rest of the empty state
  void (*clearHook)(void *record) = nullptr;   // replaces the generic release
  int (*copyHook)(void *destination, const void *source) = nullptr;  // replaces the generic copy
  void (*afterCopy)(void *destination) = nullptr;  // runs after the generic copy, also after a failure

  bool ownsNothing() const {
    return shape == Shape::Record && fields.empty() && !zeroWhenCleared && resetCode == nullptr && afterClear == nullptr &&
           clearHook == nullptr;
  }
};

// The list layout shared by every list type.
struct ListView {
  uint32_t count;
  void *items;
};

// Releases what the record owns and leaves it in its empty state.
void clearRecord(const TypeDesc &type, void *record);
// Releases the record's members, then the record itself when freeStruct.
void freeRecord(const TypeDesc &type, void *record, bool freeStruct);
// Deep copy; 0, 300, 131 or 206. On failure the destination is left empty.
int copyRecord(const TypeDesc &type, void *destination, const void *source);
// The copy of the members as the description gives them, without the type's
// copy hook (for hooks that handle a special case and leave the rest).
int copyRecordMembers(const TypeDesc &type, void *destination, const void *source);
// The number of array slots a list copy allocates for count items.
size_t listCapacity(const TypeDesc &type, uint32_t count);

// Qualifier trees are walked without recursion at any depth. The other
// nested records (sub-menus, object information below object information,
// arithmetic over arithmetic, assignments inside assignments) are walked
// recursively: their producers (decoders, parsers, readers) refuse nesting
// deeper than this, which the walkers handle within the default stack.
constexpr int kMaxRecordNesting = 1000;

// Whether a value of this data type owns memory (its text, bytes,
// attachment, currency or coordinates); one that does not is copied and
// released as its plain bytes.
bool valueOwnsMemory(uint32_t dataType);

// A type with no owned members, for the items of flat lists.
extern const TypeDesc dFlat;

// One row per record type of qx/qxrecord_registry.def.
enum class FreeKind : uint8_t { Exported, Internal, None };

struct RegistryRow {
  const char *name;          // without the QX prefix
  const TypeDesc *type;
  FreeKind freeKind;
  void (*freeRoutine)(void *record, unsigned char freeStruct);      // null unless exported
  int32_t (*copyRoutine)(void *destination, const void *source);   // null unless exported
  uint32_t copyOrdinal;      // 0 when no copy is exported
};

extern const RegistryRow kRecordRegistry[];
extern const size_t kRecordRegistrySize;

#define QX_RECORD(type, free, copy, ordinal) extern const TypeDesc d##type;
#include "qx/qxrecord_registry.def"
#undef QX_RECORD

}  // namespace qx::rec

#endif  // QX_API_RECORDS_RECORD_DESC_H
