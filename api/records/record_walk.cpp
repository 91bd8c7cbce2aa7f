// The one release routine and the one copy routine of the record family,
// driven by the record descriptions.
#include <cstring>
#include <limits>

#include "qx/qxtypes.h"
#include "records/record_desc.h"
#include "records/record_heap.h"

namespace qx::rec {
namespace {

// Returns a reference to the T stored `offset` bytes into the record, so every walker can read and
// write a member by its descriptor offset alone. The offset must name a member of type T.
template <class T>
T &member(void *record, uint32_t offset) {
  return *reinterpret_cast<T *>(static_cast<char *>(record) + offset);
}

template <class T>
const T &member(const void *record, uint32_t offset) {
  return *reinterpret_cast<const T *>(static_cast<const char *>(record) + offset);
}

// Address of item `index` in an array of `size`-byte items; for example, index 3 with size 16 is
// base plus 48.
void *at(void *base, size_t index, size_t size) { return static_cast<char *>(base) + index * size; }

// Reads the uint32 selector code stored in the record and maps it to an arm. A null result means
// no arm is active.
const Arm *selectedArm(const UnionDesc &u, const void *record) {
  return u.armFor(member<uint32_t>(record, u.codeOffset));
}

void clearFields(const std::vector<Field> &fields, void *record);

// Releases what one member owns and leaves it null, so clearing the same record twice frees
// nothing twice.
void clearField(const Field &f, void *record) {
  switch (f.kind) {
    case FieldKind::Text: {
      char *&text = member<char *>(record, f.offset);
      heapFree(text);
      text = nullptr;
      break;
    }
    case FieldKind::Bytes: {
      void *&bytes = member<void *>(record, f.offset);
      uint32_t &length = member<uint32_t>(record, f.lengthOffset);
      // With releaseOnlyWithLength set and a length of 0, the pointer is nulled without being
      // freed.
      if (!f.releaseOnlyWithLength || length != 0) heapFree(bytes);
      bytes = nullptr;
      length = 0;
      break;
    }
    case FieldKind::Ptr: {
      void *&owned = member<void *>(record, f.offset);
      // freeRecord returns at once on a null pointer. Otherwise it clears the pointee and then
      // frees the pointee itself.
      freeRecord(*f.type, owned, true);
      owned = nullptr;
      break;
    }
    case FieldKind::Inline:
      clearRecord(*f.type, static_cast<char *>(record) + f.offset);
      break;
    case FieldKind::Union:
      // Arm fields use offsets in the same record, and only the arm picked by the current code is
      // cleared.
      if (const Arm *arm = selectedArm(*f.unionDesc, record)) clearFields(arm->fields, record);
      break;
  }
}

void clearFields(const std::vector<Field> &fields, void *record) {
  for (const Field &f : fields) clearField(f, record);
}

// Drops the owned pointers that a bitwise copy took over from the source
// (from field `first` on), so that the destination never refers to the
// source's memory.
void detachFields(const std::vector<Field> &fields, size_t first, void *record);

// The fields do not describe the pointers of list types or of types with a copy hook, so such
// records are zeroed whole instead of walked.
void detachRecord(const TypeDesc &type, void *record) {
  if (type.shape == Shape::List || type.copyHook != nullptr) {
    std::memset(record, 0, type.size);
    return;
  }
  detachFields(type.fields, 0, record);
}

void detachFields(const std::vector<Field> &fields, size_t first, void *record) {
  for (size_t i = first; i < fields.size(); ++i) {
    const Field &f = fields[i];
    switch (f.kind) {
      case FieldKind::Text:
      case FieldKind::Bytes:
      case FieldKind::Ptr:
        // Only the pointer is nulled. A Bytes length keeps its copied value.
        member<void *>(record, f.offset) = nullptr;
        break;
      case FieldKind::Inline:
        detachRecord(*f.type, static_cast<char *>(record) + f.offset);
        break;
      case FieldKind::Union:
        if (const Arm *arm = selectedArm(*f.unionDesc, record)) detachFields(arm->fields, 0, record);
        break;
    }
  }
}

int copyFields(const std::vector<Field> &fields, void *destination, const void *source);

// Each branch nulls the destination pointer before it allocates, so a failed field is empty rather
// than a second owner of the source's memory.
int copyField(const Field &f, void *destination, const void *source) {
  switch (f.kind) {
    case FieldKind::Text: {
      const char *text = member<const char *>(source, f.offset);
      member<char *>(destination, f.offset) = nullptr;
      if (text == nullptr) return QX_COPY_OK;
      // The size counts the terminator, so "ab" needs 3 bytes.
      size_t size = std::strlen(text) + 1;
      char *copy = static_cast<char *>(heapAlloc(size));
      if (copy == nullptr) return QX_COPY_NO_MEMORY;
      std::memcpy(copy, text, size);
      member<char *>(destination, f.offset) = copy;
      return QX_COPY_OK;
    }
    case FieldKind::Bytes: {
      const void *bytes = member<const void *>(source, f.offset);
      uint32_t length = member<uint32_t>(source, f.lengthOffset);
      member<void *>(destination, f.offset) = nullptr;
      // A null or zero-length source gives a null pointer. The length was already copied bitwise
      // by the caller.
      if (bytes == nullptr || length == 0) return QX_COPY_OK;
      void *copy = heapAlloc(length);
      if (copy == nullptr) return QX_COPY_NO_MEMORY;
      std::memcpy(copy, bytes, length);
      member<void *>(destination, f.offset) = copy;
      return QX_COPY_OK;
    }
    case FieldKind::Ptr: {
      const void *owned = member<const void *>(source, f.offset);
      member<void *>(destination, f.offset) = nullptr;
      if (owned == nullptr) return QX_COPY_OK;
      // The block is zeroed, and copyRecord clears it on failure, so freeRecord can release it
      // safely in either state.
      void *copy = heapCalloc(1, f.type->size);
      if (copy == nullptr) return QX_COPY_NO_MEMORY;
      int rc = copyRecord(*f.type, copy, owned);
      if (rc != QX_COPY_OK) {
        freeRecord(*f.type, copy, true);
        return rc;
      }
      member<void *>(destination, f.offset) = copy;
      return QX_COPY_OK;
    }
    case FieldKind::Inline:
      return copyRecord(*f.type, static_cast<char *>(destination) + f.offset,
                        static_cast<const char *>(source) + f.offset);
    case FieldKind::Union:
      // The arm comes from the source's code, and the bitwise copy has already put the same code
      // in the destination.
      if (const Arm *arm = selectedArm(*f.unionDesc, source)) {
        return copyFields(arm->fields, destination, source);
      }
      return QX_COPY_OK;
  }
  return QX_COPY_OK;
}

// Copies the members in order over a bitwise copy of the source. When one
// fails, it is left empty and the members after it, which still hold the
// source's pointers, are detached, so the record can be released as it is.
int copyFields(const std::vector<Field> &fields, void *destination, const void *source) {
  for (size_t i = 0; i < fields.size(); ++i) {
    int rc = copyField(fields[i], destination, source);
    if (rc != QX_COPY_OK) {
      // Field i is already null or cleared. The later fields still hold source pointers and must
      // not be freed from the destination.
      detachFields(fields, i + 1, destination);
      return rc;
    }
  }
  return QX_COPY_OK;
}

int copyList(const TypeDesc &type, void *destination, const void *source) {
  const ListView &from = *static_cast<const ListView *>(source);
  ListView &to = *static_cast<ListView *>(destination);
  // The destination starts empty, so every early return leaves a valid empty list.
  to.count = 0;
  to.items = nullptr;
  if (from.count == 0 || from.items == nullptr) return QX_COPY_OK;
  size_t capacity = listCapacity(type, from.count);
  // A capacity of 0 is reported as an allocation failure.
  if (capacity == 0) return QX_COPY_NO_MEMORY;
  void *items = heapCalloc(capacity, type.itemSize);
  if (items == nullptr) return QX_COPY_NO_MEMORY;
  const TypeDesc &item = *type.item;
  // Items that own nothing and have no copy hook are duplicated with one bitwise copy.
  if (item.ownsNothing() && item.copyHook == nullptr) {
    std::memcpy(items, from.items, from.count * type.itemSize);
  } else {
    for (uint32_t i = 0; i < from.count; ++i) {
      int rc = copyRecord(item, at(items, i, type.itemSize), at(from.items, i, type.itemSize));
      if (rc != QX_COPY_OK) {
        // Item i left itself empty; release the items before it, then the array.
        for (uint32_t j = 0; j < i; ++j) clearRecord(item, at(items, j, type.itemSize));
        heapFree(items);
        return rc;
      }
    }
  }
  // The array is set only after every item copied, so a failure leaves the destination empty.
  to.count = from.count;
  to.items = items;
  return QX_COPY_OK;
}

}  // namespace

// A select callback gives an arm index, where a negative value means none. Without one, arms are
// scanned in order and the first matching code wins. A matched arm with no fields counts as no
// arm.
const Arm *UnionDesc::armFor(uint32_t code) const {
  if (select != nullptr) {
    int index = select(code);
    return index < 0 ? nullptr : &arms[static_cast<size_t>(index)];
  }
  for (const Arm &arm : arms) {
    for (uint32_t c : arm.codes) {
      if (c == code) return arm.fields.empty() ? nullptr : &arm;
    }
  }
  return nullptr;
}

// An empty record type of size 0. init_priority(200) builds it before static objects that use
// default priority.
const TypeDesc dFlat __attribute__((init_priority(200))){"Flat", 0, Shape::Record, {}};

// Rounds up to the next multiple of the step strictly above count. With step 8, count 5 gives 8,
// count 8 gives 16, and count 0 gives 8.
size_t listCapacity(const TypeDesc &type, uint32_t count) {
  if (type.capacityStep == 0) return count;
  size_t step = type.capacityStep;
  return (count / step) * step + step;
}

// A clear hook replaces all of the descriptor-driven work for the type.
void clearRecord(const TypeDesc &type, void *record) {
  if (type.clearHook != nullptr) {
    type.clearHook(record);
    return;
  }
  if (type.shape == Shape::List) {
    ListView &list = *static_cast<ListView *>(record);
    // An array with count 0 is freed only when releaseArrayWhenEmpty is set.
    if (list.items != nullptr && (list.count != 0 || type.releaseArrayWhenEmpty)) {
      if (!type.item->ownsNothing()) {
        for (uint32_t i = 0; i < list.count; ++i) clearRecord(*type.item, at(list.items, i, type.itemSize));
      }
      heapFree(list.items);
    }
    list.count = 0;
    list.items = nullptr;
    return;
  }
  clearFields(type.fields, record);
  // Runs after the fields are released and also wipes the plain members.
  if (type.zeroWhenCleared) std::memset(record, 0, type.size);
  // Resets the union selector so the cleared record selects the arm for code 0.
  if (type.resetCode != nullptr) member<uint32_t>(record, type.resetCode->codeOffset) = 0;
  if (type.afterClear != nullptr) type.afterClear(record);
}

// Pass freeStruct false for records embedded in another record or not allocated on the heap.
void freeRecord(const TypeDesc &type, void *record, bool freeStruct) {
  if (record == nullptr) return;
  clearRecord(type, record);
  if (freeStruct) heapFree(record);
}

int copyRecord(const TypeDesc &type, void *destination, const void *source) {
  // A null destination or source counts as a successful copy that does nothing.
  if (destination == nullptr || source == nullptr) return QX_COPY_OK;
  if (type.copyHook != nullptr) return type.copyHook(destination, source);
  return copyRecordMembers(type, destination, source);
}

int copyRecordMembers(const TypeDesc &type, void *destination, const void *source) {
  if (type.shape == Shape::List) return copyList(type, destination, source);
  // The bitwise copy brings over the plain members. copyFields then replaces each owned pointer
  // with a deep copy. memmove tolerates overlapping blocks.
  std::memmove(destination, source, type.size);
  int rc = copyFields(type.fields, destination, source);
  // On failure the partial copy is released, leaving an empty record. afterCopy still runs in that
  // case.
  if (rc != QX_COPY_OK) clearRecord(type, destination);
  if (type.afterCopy != nullptr) type.afterCopy(destination);
  return rc;
}

}  // namespace qx::rec
