/*
 * Message tables and local memory: catalogs opened as data files and the
 * FormatMessage calls that read them.
 *
 * A library name ending ".dll" that is loaded with LOAD_LIBRARY_AS_DATAFILE
 * names a message catalog made by gencat, with ".cat" in place of ".dll"
 * ("qxcatalog_DEU_W.dll" -> "qxcatalog_DEU_W.cat"). The file is searched in
 * the directories of $QXCATALOGPATH (separated by ':'), then in the directory
 * of libqxutl70.so; never in the current directory. A name holding '/' is
 * used as it stands. Texts of a catalog whose name ends "_W" are UTF-8; other
 * catalogs hold text in the ANSI code page.
 *
 * Message identifiers address a catalog text by set and number:
 * id = ((set + 256) << 16) | number. A found text is returned followed by
 * "\r\n", as message tables store their lines; a missing one gives 0 with
 * last error ERROR_MR_MID_NOT_FOUND.
 */
#ifndef QXWIN_MESSAGE_H
#define QXWIN_MESSAGE_H

#include <stdarg.h>

#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void *HLOCAL;
typedef uintptr_t DWORD_PTR;

/* ---- local memory (one heap per process: malloc and free) ------------- */
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
QXWIN_API HLOCAL LocalAlloc(UINT flags, size_t bytes);
/* Returns NULL on success, as on Windows. */
QXWIN_API HLOCAL LocalFree(HLOCAL block);

/* ---- libraries loaded as data ------------------------------------------ */
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
/* With LOAD_LIBRARY_AS_DATAFILE and a name ending ".dll": opens the catalog
 * (see above); a missing or damaged file gives NULL with ERROR_MOD_NOT_FOUND.
 * Otherwise the same as LoadLibraryA. `file` must be NULL. FreeLibrary
 * releases either kind. Like a library, a catalog file that is already open
 * gives the same handle again and counts one more user; it is closed when
 * its last user frees it. */
QXWIN_API HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
/* True when `module` is an open catalog of LoadLibraryExA. */
QXWIN_API BOOL QXIsCatalogModule(HMODULE module);
/* Drops one user of a catalog; FALSE when `module` is no catalog. */
QXWIN_API BOOL QXCloseCatalogModule(HMODULE module);

/* ---- FormatMessage ------------------------------------------------------- */
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

/* Identifier of catalog message (set, number). */
#define QX_CATALOG_MESSAGE_ID(set, number) ((((DWORD)(set) + 256u) << 16) | ((DWORD)(number) & 0xFFFFu))

/* Windows semantics. Sources: FROM_HMODULE (a catalog module), FROM_STRING
 * (the text at `source`), FROM_SYSTEM (the texts of the Windows errors and
 * automation codes that the platform gives, in English, ending "\r\n"). Inserts %1..%99 (optionally "%n!s!") are replaced
 * by the texts of the arguments: a DWORD_PTR array of text pointers with
 * FORMAT_MESSAGE_ARGUMENT_ARRAY, else a va_list of text pointers. Without
 * arguments, or with IGNORE_INSERTS, inserts are copied as they are.
 * With ALLOCATE_BUFFER, `buffer` is taken as a pointer to a pointer that
 * receives a LocalAlloc block of at least `size` characters. Returns the
 * characters stored, without the terminator; 0 on failure with last error
 * (ERROR_MR_MID_NOT_FOUND, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
 * ERROR_OUTOFMEMORY). */
QXWIN_API DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                               LPSTR buffer, DWORD size, va_list *arguments);
QXWIN_API DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                               LPWSTR buffer, DWORD size, va_list *arguments);

/* ---- string tables --------------------------------------------------------
 * A catalog module stands in for a library of string resources: string
 * number `id` (0 to 65535) is its text (QX_CATALOG_STRING_SET, id). The set
 * lies above every set that a message identifier can address, so one file
 * can hold a message table and a string table. LoadStringA/W copy at most
 * size - 1 characters (bytes for A) and a terminator and return the number
 * copied. A missing text, or a module that is no catalog, gives 0 with
 * ERROR_RESOURCE_NAME_NOT_FOUND and an empty text in the buffer; a null
 * buffer or a size below 1 gives 0 with ERROR_INVALID_PARAMETER. */
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define QX_CATALOG_STRING_SET 65280
QXWIN_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
QXWIN_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
