/*
 * Settings of the kit in the registry (HKEY_LOCAL_MACHINE): string values
 * under the server key "Software\Mirovex\QXServer" and values under a product
 * key "SOFTWARE\Mirovex\<product>\CurrentVersion". These functions return 1
 * for success and 0 for failure.
 *
 * Also the two blank-trimming functions.
 */
#ifndef QX_UTL_REGCONFIG_H
#define QX_UTL_REGCONFIG_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Size of the text regreadserverstring writes: at most 511 bytes and a NUL. */
#define QX_REG_SERVER_STRING_SIZE 512

/* A sub-key that is absent or empty means the server key itself. */
QX_EXPORT int regreadserverstring(const char *sub_key, const char *value_name, char *out);
/* With *size 0 or too small for the value, stores the size needed and
 * returns 0; call again with a buffer of that size. */
QX_EXPORT int regreadservermultistring(const char *sub_key, const char *value_name, char *buffer,
                                       uint32_t *size);
/* The key must exist already. */
QX_EXPORT int regwriteserverstring(const char *sub_key, const char *value_name, const char *text);
QX_EXPORT int regcreateserverkey(const char *sub_key);

/* Failures other than "not found" are reported as one line on standard
 * error. String values are NUL-terminated inside the buffer; a value that
 * does not fit with its terminator gives 0. */
QX_EXPORT int regreadproductvalue(const char *product, const char *value_name, void *buffer,
                                  uint32_t size);
QX_EXPORT int regwriteproductstring(const char *product, const char *value_name, const char *text);

/* Copies text without leading blanks and tabs and without trailing blanks,
 * tabs, newlines and periods into out; returns out. */
QX_EXPORT char *mbtrimcopy(char *out, const char *text);
/* Removes trailing, then leading blanks in place. */
QX_EXPORT void mbtrim(char *text);

QX_EXTERN_C_END

#endif
