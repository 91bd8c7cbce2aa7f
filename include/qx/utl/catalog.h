/* The message catalog: numbered texts by set and number, from the
 * per-language catalog that is found and loaded once per process. */
#ifndef QX_UTL_CATALOG_H
#define QX_UTL_CATALOG_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* The handle callers keep for the catalog: 0 when open, -1 when not. */
typedef int32_t CatalogHandle;

/* Opens the catalog of the user's language, once per process. `name` selects
 * the family of catalog files ("qxsystem.cat": qxcatalog_*, any other name:
 * ntcatalog_*); `unused` is not read. Returns 0 when the catalog is open (now
 * or already), -1 when none could be loaded (the next call searches again). */
QX_EXPORT int mbcatopen(const char *name, int unused);

/* Does nothing: the catalog stays loaded for the rest of the process. */
QX_EXPORT int mbcatclose(CatalogHandle handle);

/* The text of message (set, number) in the mode's character set (UTF-8 in
 * UTF-8 mode, else the ANSI code page), without its line end; a copy of
 * `default_text` when the catalog is closed or the message is missing or
 * empty. The caller frees the result with LocalFree. NULL when there is
 * neither text nor default, or no memory. */
QX_EXPORT char *mbcatgets(CatalogHandle handle, uint32_t set, int32_t number, const char *default_text);

QX_EXTERN_C_END

#endif
