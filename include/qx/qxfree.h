/* Free and copy routines of the API records, and the API library's heap.
 *
 * Free routines: FreeQX<type>(record, freeStruct). A null record returns at
 * once. The owned members are released; with freeStruct nonzero (only the low
 * byte counts) the record itself goes too, else the record stays in its empty
 * state, so that a second call releases nothing.
 *
 * Copy routines: CopyQX<type>(destination, source) deep-copies source into
 * destination and returns QX_COPY_OK, QX_COPY_NO_MEMORY (300), or for
 * character menus QX_COPY_BAD_MENU_ITEM (131) / QX_COPY_BAD_MENU_TYPE (206).
 * A failed copy leaves the destination empty and shares nothing with the
 * source. A null source or destination returns 0.
 *
 * The routines are generated from the record registry, qx/qxrecord_registry.def. */
#ifndef QX_QXFREE_H
#define QX_QXFREE_H

#include "qx/qxdefs.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

/* The API library's heap: records handed to the free routines must come
 * from here, and records the library hands out can be released here. */
QX_EXPORT void *QXHeapAlloc(size_t size);
QX_EXPORT void *QXHeapRealloc(void *block, size_t size);
QX_EXPORT void QXHeapFree(void *block); /* a null block is ignored */
QX_EXPORT void *QXHeapCalloc(size_t count, size_t size);

#define QX_FREE_DECL_E(type) QX_EXPORT void FreeQX##type(QX##type *record, QXBoolean freeStruct);
#define QX_FREE_DECL_I(type)
#define QX_FREE_DECL_N(type)
#define QX_COPY_DECL_E(type) QX_EXPORT int32_t CopyQX##type(QX##type *destination, const QX##type *source);
#define QX_COPY_DECL_C(type) QX_COPY_DECL_E(type)
#define QX_COPY_DECL_N(type)
#define QX_RECORD(type, free, copy, ordinal) QX_FREE_DECL_##free(type) QX_COPY_DECL_##copy(type)
#include "qx/qxrecord_registry.def"
#undef QX_RECORD

/* Releases only the items of a list menu; a menu of another kind keeps its
 * members (only menuType is reset when the record stays). */
QX_EXPORT void FreeListQXCharMenuStruct(QXCharMenuStruct *record, QXBoolean freeStruct);

/* The copy of ordinal 1004: the body of CopyQXPermissionList, for any flat
 * list of 8-byte items. */
QX_EXPORT int32_t CopyQXEightByteList(QXPermissionList *destination, const QXPermissionList *source);

QX_EXTERN_C_END

#endif /* QX_QXFREE_H */
