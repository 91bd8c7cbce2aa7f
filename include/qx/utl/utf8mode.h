/* The process-wide UTF-8 mode of the utility library. */
#ifndef QX_UTL_UTF8MODE_H
#define QX_UTL_UTF8MODE_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Sets the mode from the low byte of `on` (non-zero: UTF-8 texts) and
 * returns the new mode, 1 or 0. */
QX_EXPORT int mbsetutf8mode(int on);

QX_EXTERN_C_END

#endif
