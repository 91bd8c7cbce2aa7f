/* Common definitions of the kit's public C headers. */
#ifndef QX_QXDEFS_H
#define QX_QXDEFS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QX_EXTERN_C_BEGIN extern "C" {
#define QX_EXTERN_C_END }
#else
#define QX_EXTERN_C_BEGIN
#define QX_EXTERN_C_END
#endif

/* Marks a function or object that a kit library exports. Which names a
 * library really exports is decided by its export list; everything else is
 * hidden. */
#define QX_EXPORT __attribute__((visibility("default")))

#endif /* QX_QXDEFS_H */
