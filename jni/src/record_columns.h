// Converter units described by rows: one column per member of a record,
// saying where the member lies, how it travels to Java (an owned text, a
// fixed-size name, a number, a field id, or a nested record or list through
// another converter) and which Java member reads it back. One engine runs
// every unit: to Java it converts the columns in order into the arguments of
// one constructor call (or, for a unit without a full constructor, stores
// them into the fields); from Java it zeroes the record and reads column by
// column. Tagged unions are one row per kind (UnionUnit), the row number
// being the kind, as in the Java classes, whose field of kind k is row k.
#ifndef QX_JNI_RECORD_COLUMNS_H
#define QX_JNI_RECORD_COLUMNS_H

#include <jni.h>
#include <stddef.h>
#include <stdint.h>

#include "member_runtime.h"

namespace qxjni {

// How a member travels.
enum class Carry : uint8_t {
  Text,         // char * (owned copy)         <-> String
  Fixed,        // char[size], a name           <-> String
  FixedName,    // char[size]                   <-> NameID
  FixedServer,  // char[size]                   <-> ServerNameID
  Word,         // uint32_t                     <-> long, zero-extended
  SignedWord,   // int32_t                      <-> long, sign-extended
  Int,          // 32 bits                      <-> int
  Flag,         // QXBoolean                    <-> boolean
  IdNumber,     // QXInternalId                 <-> long
  IdObject,     // QXInternalId                 <-> InternalID
  FieldIdObject,  // QXInternalId               <-> FieldID
  Nested,       // a member record or list through its converter
};

// Converters of a member in place: to Java (null for nothing), and from
// Java into the zeroed member (called with a null object too).
using ToJava = jobject (*)(const void *member);
using FromJava = void (*)(jobject object, void *member);

// Where a member is read back from: a field or a no-argument getter, of the
// unit's class or of `owner` (a base class), whose Java type is `type`
// ('L' an object, 'J', 'I' or 'Z').
struct Source {
  int row;
  bool field;
  char type;
  const ClassCache *owner;
};
constexpr Source Field(int row, char type = 'L', const ClassCache *owner = nullptr) { return {row, true, type, owner}; }
constexpr Source Getter(int row, char type, const ClassCache *owner = nullptr) { return {row, false, type, owner}; }

struct Column {
  Carry carry;
  uint32_t offset;
  Source source;
  uint32_t size;  // Fixed*: the buffer's bytes
  ToJava toJava;  // Nested
  FromJava fromJava;
  // Only when the 32-bit word at whenOffset holds whenValue (-1: always);
  // otherwise the argument is zero or null and nothing is read.
  int32_t whenOffset;
  uint32_t whenValue;
};

constexpr Column Col(Carry carry, size_t offset, Source source, uint32_t size = 0) {
  return {carry, static_cast<uint32_t>(offset), source, size, nullptr, nullptr, -1, 0};
}
constexpr Column Sub(size_t offset, Source source, ToJava to, FromJava from) {
  return {Carry::Nested, static_cast<uint32_t>(offset), source, 0, to, from, -1, 0};
}
constexpr Column When(Column c, size_t tagOffset, uint32_t value) {
  c.whenOffset = static_cast<int32_t>(tagOffset);
  c.whenValue = value;
  return c;
}

struct Unit {
  const ClassCache *cls;
  int constructor;  // the constructor taking one argument per column; -1: `plain`, then the fields are set
  int plain;        // the constructor without arguments
  const Column *columns;
  int count;
  size_t size;  // of the record
};

// The object of a record; null for a null record.
jobject NewUnitObject(const Unit &u, const void *record);
// Zeroes the record and fills it from the object; nothing more for a null
// object or one of another class.
void GetUnitRecord(const Unit &u, jobject object, void *record);

// Lists (a 32-bit count, then the items): an array of `refsPerItem` local
// references per element, stopping at the first element not built (null
// for a null list); and an array into a list of zero-filled items, a null
// element leaving its item zero (an empty or null array leaves the list
// empty).
jobjectArray NewItemArray(const ClassCache &c, const void *list, size_t itemSize, ToJava make);
void GetItemList(jobjectArray array, void *list, size_t itemSize, FromJava fill);

// One row per kind: kinds 1 to count - 1; row 0 is unused.
struct Arm {
  enum How : uint8_t { None, Text, InPlace, Owned } how;
  size_t size;     // Owned: the member record's bytes
  int textSetter;  // Text: the setter called with the String
  ToJava toJava;
  FromJava fromJava;
};

struct UnionUnit {
  const ClassCache *cls;
  int plain;       // constructor without arguments
  int setKind;     // setter of the kind
  int getKind;     // getter of the kind
  int kindRows;    // rows 0 .. kindRows - 1: the kind, then one field per kind
  uint32_t memberOffset;  // of the union in the record; the kind is the first word
  const Arm *arms;
  int count;
};

// A kind outside the rows converts nothing past the kind itself. Unions
// nest (assignments of assignments): past kMaxUnionDepth levels nothing
// more is converted, so that a hostile chain cannot exhaust the stack.
constexpr int kMaxUnionDepth = 256;
jobject NewUnionObject(const UnionUnit &u, const void *record);
void GetUnionRecord(const UnionUnit &u, jobject object, void *record, size_t size);

}  // namespace qxjni

#endif
