/*
 * Files, directories and handles in the narrow (ANSI code page) and wide
 * (UTF-16) forms. Names on disk are UTF-8: an A name is converted from the
 * ANSI code page, a W name from UTF-16, and names read from disk go back the
 * same way.
 */
#ifndef QXWIN_FILES_H
#define QXWIN_FILES_H

#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define ERROR_FILE_EXISTS 80L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_NO_MORE_FILES 18L

typedef struct QXSecurityAttributes {
  DWORD nLength;
  void *lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct QXFileTime {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME;

typedef struct QXFindDataA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

typedef struct QXFindDataW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

/* Windows semantics; INVALID_HANDLE_VALUE and last error on failure. Share
 * modes, security attributes, flags and templates are accepted and not
 * used. */
QXWIN_API HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE template_file);
QXWIN_API HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE template_file);
QXWIN_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, void *overlapped);
QXWIN_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, void *overlapped);
/* Closes a file handle. */
QXWIN_API BOOL CloseHandle(HANDLE handle);
/* An anonymous pipe as two file handles. Reading the read end after every
 * write end has closed fails with ERROR_BROKEN_PIPE, as on Windows. */
#define ERROR_BROKEN_PIPE 109L
typedef HANDLE *PHANDLE;
QXWIN_API BOOL CreatePipe(PHANDLE read_end, PHANDLE write_end, LPSECURITY_ATTRIBUTES security, DWORD size);

QXWIN_API BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);
QXWIN_API BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);

/* Patterns may hold '*' and '?' in their last part. The alternate (8.3)
 * name is always empty. */
QXWIN_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
QXWIN_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
QXWIN_API BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
QXWIN_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
QXWIN_API BOOL FindClose(HANDLE find);

QXWIN_API DWORD GetTempPathW(DWORD size, LPWSTR buffer);
QXWIN_API UINT GetTempFileNameW(LPCWSTR dir, LPCWSTR prefix, UINT unique, LPWSTR out);

#ifdef __cplusplus
}
#endif

#endif
