/*
 * The registry store's wide forms, and its test hook.
 *
 * Names and the data of string values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ)
 * are UTF-16 here and UTF-8 in the hive file; sizes of data are in bytes and
 * sizes of names in WCHARs, as in the A forms. Other value types pass
 * unchanged. A name, or string data being written, that is not well-formed
 * UTF-16 (an unpaired surrogate, an odd byte count) is refused with
 * ERROR_INVALID_PARAMETER; stored text that is not valid UTF-8 reads back with
 * U+FFFD in place of the bad bytes.
 *
 * The A forms pass names and data through as bytes.
 */
#ifndef QXWIN_REGISTRY_W_H
#define QXWIN_REGISTRY_W_H

#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

QXWIN_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM sam, PHKEY result);
QXWIN_API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR cls, DWORD options,
                                  REGSAM sam, void *security, PHKEY result, LPDWORD disposition);
QXWIN_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD size);
QXWIN_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE *data,
                                 DWORD size);
QXWIN_API LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                                LPDWORD type, LPBYTE data, LPDWORD data_size);

/* For tests only (the suites run as root, where file permissions never
 * fail): from now on every read, or every write, of a hive file fails as if
 * the system call had set that errno (0 = no longer). */
QXWIN_API void QXRegistryTestInjectError(int read_errno, int write_errno);

#ifdef __cplusplus
}
#endif

#endif
