/*
 * System information, message boxes, debug output and the wide forms of the
 * module calls.
 */
#ifndef QXWIN_SYSTEM_H
#define QXWIN_SYSTEM_H

#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void *HWND;

#define VER_PLATFORM_WIN32_NT 2
#define ERROR_BUFFER_OVERFLOW 111L

typedef struct QXOsVersionInfoA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct QXOsVersionInfoW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct QXOsVersionInfoExA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

typedef struct QXOsVersionInfoExW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

/* The kernel's release "major.minor.build" (uname), platform
 * VER_PLATFORM_WIN32_NT, product type 1, no service pack. The record is told
 * by its size member: the plain or the extended record of its form; other
 * sizes fail with ERROR_INSUFFICIENT_BUFFER. */
QXWIN_API BOOL GetVersionExA(LPOSVERSIONINFOA info);
QXWIN_API BOOL GetVersionExW(LPOSVERSIONINFOW info);

/* The host name; on entry *size is the room in characters, on success the
 * length without the terminator; too small: ERROR_BUFFER_OVERFLOW with the
 * room needed. */
QXWIN_API BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
QXWIN_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
/* The login name of the effective user; on success *size counts the
 * terminator; too small: ERROR_INSUFFICIENT_BUFFER with the room needed. */
QXWIN_API BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
QXWIN_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

#define MB_OK 0x00000000
#define IDOK 1
/* No window here: "caption: text" goes to standard error as one line, and
 * the box is answered IDOK at once. */
QXWIN_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
QXWIN_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

/* Appends the text (in UTF-8) to the file named by $QXDEBUGOUTPUT, when it is
 * set; otherwise the text goes nowhere, as without a debugger. */
QXWIN_API void OutputDebugStringA(LPCSTR text);
QXWIN_API void OutputDebugStringW(LPCWSTR text);

/* Wide forms of the module calls of qxwin.h and message.h. */
QXWIN_API HMODULE LoadLibraryW(LPCWSTR name);
QXWIN_API HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
QXWIN_API HMODULE GetModuleHandleW(LPCWSTR name);
QXWIN_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);

#ifdef __cplusplus
}
#endif

#endif
