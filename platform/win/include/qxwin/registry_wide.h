/*
 * Wide (UTF-16) forms of the registry calls of qxwin.h. Key, value and class
 * names and string data go through the ANSI forms in the ANSI code page.
 */
#ifndef QXWIN_REGISTRY_WIDE_H
#define QXWIN_REGISTRY_WIDE_H

#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

QXWIN_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM sam, PHKEY result);
QXWIN_API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR cls, DWORD options,
                                  REGSAM sam, void *security, PHKEY result, LPDWORD disposition);
/* String data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) is UTF-16 with sizes in
 * bytes; other data passes unchanged. */
QXWIN_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE *data,
                                 DWORD size);
QXWIN_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD size);

#ifdef __cplusplus
}
#endif

#endif
