/* The library's current code set. */
#ifndef QX_CMN_MBUTIL_H
#define QX_CMN_MBUTIL_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Makes a code set (a CharsetCode) current for the library's multibyte text
 * handling; returns the previous one. */
QX_EXPORT int InitMbutilExt(int code);

QX_EXTERN_C_END

#endif
