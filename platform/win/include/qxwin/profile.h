/*
 * The Windows profile (WIN.INI). Section "intl" is the registry key
 * HKEY_CURRENT_USER "Control Panel\International", as Windows NT maps it;
 * "sLanguage" absent there is the three-letter language of the user's locale
 * (LOCALE_SABBREVLANGNAME). Other sections live in the private profile
 * "win.ini" of the registry store's settings folder.
 */
#ifndef QXWIN_PROFILE_H
#define QXWIN_PROFILE_H

#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Windows semantics: copies the value (or `default_value` when absent) into
 * `buffer`, cut to size - 1 characters and terminated; returns the
 * characters copied without the terminator. */
QXWIN_API DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size);
QXWIN_API DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR buffer,
                                  DWORD size);
/* Windows semantics: writes the value (a null value deletes the key, a null
 * key the section). TRUE on success. */
QXWIN_API BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

/*
 * Private profiles (INI files). A file name without a '/' lives in the
 * settings folder of the registry store. Sections and keys match without
 * ASCII case; values lose surrounding blanks and one pair of matching quotes.
 * A write creates the file and the section when needed, under a lock and
 * through a temporary file, and leaves the file's bytes alone when nothing
 * changes. Names and values holding a line break (and keys holding '=',
 * sections holding ']') are refused with ERROR_INVALID_PARAMETER, since they
 * would change the file's structure.
 *
 * Windows semantics for the buffers: a null section lists the section names
 * and a null key the section's keys, each terminated, the list ending with
 * a second terminator; a list cut short returns size - 2, a value cut short
 * size - 1. A null key deletes the section, a null value the key.
 */
QXWIN_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                                         DWORD size, LPCSTR file);
QXWIN_API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
/* The section's non-blank lines ("key=value"), as a list. */
QXWIN_API DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);
/* Replaces the section's lines by the list in data (null deletes it). */
QXWIN_API BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR data, LPCSTR file);
QXWIN_API DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file);

#ifdef __cplusplus
}
#endif

#endif
