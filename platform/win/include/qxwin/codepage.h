/*
 * Code pages and the user's language: the ANSI code page of the process and
 * conversions between code-page text, UTF-8 and UTF-16 (through ICU).
 *
 * The ANSI code page is read once per process: the value "ACP" under
 * HKLM "SYSTEM\CurrentControlSet\Control\Nls\CodePage" when present, else it
 * follows the language of the process locale (LC_ALL > LC_CTYPE > LANG):
 * 932 Japanese, 936 Simplified Chinese, 949 Korean, 950 Traditional Chinese,
 * 1250-1258 for the central European, Cyrillic, Greek, Turkish, Hebrew,
 * Arabic, Baltic and Vietnamese languages, 874 Thai, else 1252. Never 65001.
 */
#ifndef QXWIN_CODEPAGE_H
#define QXWIN_CODEPAGE_H

#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef WORD LANGID;
typedef DWORD LCID;

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008

#define MAKELANGID(p, s) ((WORD)((((WORD)(s)) << 10) | (WORD)(p)))
#define PRIMARYLANGID(l) ((WORD)(l) & 0x3ff)
#define SUBLANGID(l) ((WORD)(l) >> 10)
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

QXWIN_API UINT GetACP(void);
/* The user's language: the LCID under HKCU "Control Panel\International"
 * value "Locale" (8 hex digits) when present, else the process locale's. */
QXWIN_API LANGID GetUserDefaultLangID(void);
QXWIN_API LCID GetUserDefaultLCID(void);
QXWIN_API LANGID GetSystemDefaultLangID(void);
/* The system's locale: the process locale's (LC_ALL > LC_CTYPE > LANG),
 * 0x0409 for the C locale. */
QXWIN_API LCID GetSystemDefaultLCID(void);
/* The calling thread's locale: the value SetThreadLocale gave this thread,
 * else the user's (GetUserDefaultLCID). SetThreadLocale(0) forgets the
 * thread's value; it returns TRUE. */
QXWIN_API LCID GetThreadLocale(void);
QXWIN_API BOOL SetThreadLocale(LCID locale);
/* Forgets the cached code page and language (tests change the locale). */
QXWIN_API void QXResetCodePageCache(void);

/* Windows semantics: lengths in bytes / UTF-16 units, -1 = terminated input
 * (the terminator is converted and counted), a size of 0 asks for the needed
 * room; 0 on failure with last error ERROR_INSUFFICIENT_BUFFER,
 * ERROR_INVALID_PARAMETER or ERROR_NO_UNICODE_TRANSLATION (1113). Invalid
 * input becomes U+FFFD (or '?' in a code page) unless MB_ERR_INVALID_CHARS. */
QXWIN_API int MultiByteToWideChar(UINT codepage, DWORD flags, LPCSTR src, int src_len, LPWSTR dst,
                                  int dst_len);
QXWIN_API int WideCharToMultiByte(UINT codepage, DWORD flags, LPCWSTR src, int src_len, LPSTR dst,
                                  int dst_len, LPCSTR default_char, BOOL *used_default);

#ifdef __cplusplus
}
#endif

#endif
