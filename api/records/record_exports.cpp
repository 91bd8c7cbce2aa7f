// The exported free and copy routines, one per row of the record registry,
// and the registry table that tests walk.
#include <cstring>
#include <new>

#include "qx/qxfree.h"
#include "records/record_desc.h"
#include "records/record_heap.h"

namespace qx::rec {
namespace {

// No exception crosses an exported function; the walkers allocate through
// the C heap and report failure by code, so this only guards the unexpected.
int32_t copyExported(const TypeDesc &type, void *destination, const void *source, bool emptyFirst) {
  if (emptyFirst && destination != nullptr) std::memset(destination, 0, type.size);
  if (destination == nullptr || source == nullptr) return QX_COPY_OK;
  try {
    return copyRecord(type, destination, source);
  } catch (...) {
    return QX_COPY_NO_MEMORY;
  }
}

}  // namespace
}  // namespace qx::rec

#define QX_FREE_DEF_E(type)                                                    \
  QX_EXPORT void FreeQX##type(QX##type *record, QXBoolean freeStruct) {        \
    qx::rec::freeRecord(qx::rec::d##type, record, freeStruct != 0);            \
  }
#define QX_FREE_DEF_I(type)
#define QX_FREE_DEF_N(type)
#define QX_COPY_DEF_E(type)                                                    \
  QX_EXPORT int32_t CopyQX##type(QX##type *destination, const QX##type *source) { \
    return qx::rec::copyExported(qx::rec::d##type, destination, source, false); \
  }
#define QX_COPY_DEF_C(type)                                                    \
  QX_EXPORT int32_t CopyQX##type(QX##type *destination, const QX##type *source) { \
    return qx::rec::copyExported(qx::rec::d##type, destination, source, true); \
  }
#define QX_COPY_DEF_N(type)

extern "C" {

#define QX_RECORD(type, free, copy, ordinal) QX_FREE_DEF_##free(type) QX_COPY_DEF_##copy(type)
#include "qx/qxrecord_registry.def"
#undef QX_RECORD

// Releases only the items of a list menu; a menu of another kind that stays
// keeps its members. A menu that goes takes its members with it, since
// nothing could reach them afterwards.
QX_EXPORT void FreeListQXCharMenuStruct(QXCharMenuStruct *record, QXBoolean freeStruct) {
  if (record == nullptr) return;
  if (freeStruct != 0) {
    qx::rec::freeRecord(qx::rec::dCharMenuStruct, record, true);
    return;
  }
  if (record->menuType == QX_CHAR_MENU_LIST) qx::rec::clearRecord(qx::rec::dCharMenuList, &record->u.listMenu);
  record->menuType = QX_CHAR_MENU_NONE;
}

QX_EXPORT int32_t CopyQXEightByteList(QXPermissionList *destination, const QXPermissionList *source) {
  return CopyQXPermissionList(destination, source);
}

unsigned char GrowArray(void **arrayAddress, size_t elementSize, uint32_t count) {
  return qx::rec::growArray(arrayAddress, elementSize, count) ? 1 : 0;
}

}  // extern "C"

namespace qx::rec {

#define QX_FREE_KIND_E FreeKind::Exported
#define QX_FREE_KIND_I FreeKind::Internal
#define QX_FREE_KIND_N FreeKind::None
#define QX_FREE_PTR_E(type) reinterpret_cast<void (*)(void *, unsigned char)>(&FreeQX##type)
#define QX_FREE_PTR_I(type) nullptr
#define QX_FREE_PTR_N(type) nullptr
#define QX_COPY_PTR_E(type) reinterpret_cast<int32_t (*)(void *, const void *)>(&CopyQX##type)
#define QX_COPY_PTR_C(type) QX_COPY_PTR_E(type)
#define QX_COPY_PTR_N(type) nullptr
#define QX_COPY_ORD_E(ordinal) ordinal
#define QX_COPY_ORD_C(ordinal) ordinal
#define QX_COPY_ORD_N(ordinal) 0

const RegistryRow kRecordRegistry[] = {
#define QX_RECORD(type, free, copy, ordinal)                                                     \
  {#type, &d##type, QX_FREE_KIND_##free, QX_FREE_PTR_##free(type), QX_COPY_PTR_##copy(type), \
   QX_COPY_ORD_##copy(ordinal)},
#include "qx/qxrecord_registry.def"
#undef QX_RECORD
};
const size_t kRecordRegistrySize = sizeof kRecordRegistry / sizeof kRecordRegistry[0];

}  // namespace qx::rec
