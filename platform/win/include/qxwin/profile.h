/*
 * The Windows profile (WIN.INI). Section "intl" is the registry key
 * HKEY_CURRENT_USER "Control Panel\International", as Windows NT maps it;
 * "sLanguage" absent there is the three-letter language of the user's locale
 * (LOCALE_SABBREVLANGNAME). Other sections hold no values here.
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

#ifdef __cplusplus
}
#endif

#endif
