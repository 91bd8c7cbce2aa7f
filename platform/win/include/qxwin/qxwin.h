/*
 * The kit's stand-in for the Windows calls its code makes: types, result
 * codes, last error, recursive locks, thread-local slots, modules (loading a
 * library by name and binding it by name or by ordinal), temporary paths and
 * the file-backed registry store.
 *
 * The functions keep the Windows names, arguments and result conventions, so
 * the kit's code reads as it would on Windows; they are implemented over
 * POSIX, glibc and ICU in libqxplatform.so.
 */
#ifndef QXWIN_QXWIN_H
#define QXWIN_QXWIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QXWIN_API __attribute__((visibility("default")))

/* ---- basic types ---------------------------------------------------- */
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef char CHAR;
typedef uint16_t WCHAR; /* UTF-16 code unit (glibc's wchar_t is UTF-32) */
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef BYTE *LPBYTE;
typedef DWORD *LPDWORD;
typedef LONG LSTATUS;
typedef void *HANDLE;
typedef struct QXModule *HMODULE;
typedef HMODULE HINSTANCE;
typedef struct QXRegKey *HKEY;
typedef HKEY *PHKEY;
typedef DWORD REGSAM;
typedef void (*FARPROC)(void);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260

/* ---- result codes ---------------------------------------------------- */
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_BADDB 1009L

/* ---- last error (per thread) ----------------------------------------- */
QXWIN_API DWORD GetLastError(void);
QXWIN_API void SetLastError(DWORD code);

/* ---- recursive locks ------------------------------------------------- */
typedef struct QXCriticalSection {
  /* Storage for a recursive pthread mutex; sized and aligned for glibc's. */
  union {
    unsigned char bytes[64];
    long double align_;
    void *align_ptr_;
  } storage;
  int initialized;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

QXWIN_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
QXWIN_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin);
QXWIN_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
QXWIN_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
QXWIN_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
QXWIN_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);

/* ---- thread-local slots ---------------------------------------------- */
#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)
QXWIN_API DWORD TlsAlloc(void);
QXWIN_API LPVOID TlsGetValue(DWORD index);
QXWIN_API BOOL TlsSetValue(DWORD index, LPVOID value);
QXWIN_API BOOL TlsFree(DWORD index);

/* ---- modules --------------------------------------------------------- */
/* True when the "name" argument of GetProcAddress is an ordinal. */
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)
#define MAKEINTRESOURCEA(n) ((LPCSTR)(uintptr_t)(WORD)(n))

/* "X.dll" and "X" load "libX.so": from the directories of the dynamic
 * loader's path, then from the directory of libqxplatform.so (where the kit
 * libraries live). A name holding '/' is used as it stands. The current
 * directory is never searched. */
QXWIN_API HMODULE LoadLibraryA(LPCSTR name);
QXWIN_API BOOL FreeLibrary(HMODULE module);
/* By name, or by ordinal when IS_INTRESOURCE(name): the ordinal is searched in
 * the table "<base>_ordinal_table" that each kit library exports. */
QXWIN_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
/* The handle of a library already loaded into the process, or of the main
 * program for NULL. */
QXWIN_API HMODULE GetModuleHandleA(LPCSTR name);
/* The full path of a loaded library (NULL: the program). Returns the length
 * copied; when the path does not fit, it is cut, terminated, and last error
 * is ERROR_INSUFFICIENT_BUFFER. */
QXWIN_API DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);
/* The handle of the loaded library that holds the given address. */
QXWIN_API HMODULE QXModuleFromAddress(const void *address);

/* ---- temporary paths ------------------------------------------------- */
/* $TMPDIR or /tmp, with a trailing '/'. Returns the length, or the needed
 * room (with the terminator) when it does not fit. */
QXWIN_API DWORD GetTempPathA(DWORD size, LPSTR buffer);
/* Creates "<dir>/<prefix up to 3 chars><hex>.tmp" exclusively (unique == 0),
 * or names it from `unique` without creating it. Returns the number used, or
 * 0 on failure. The buffer must hold MAX_PATH bytes. */
QXWIN_API UINT GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR out);

/* ---- registry store ---------------------------------------------------- */
/* The classes root is HKEY_LOCAL_MACHINE "Software\Classes". */
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

QXWIN_API LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM sam, PHKEY result);
QXWIN_API LSTATUS RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result);
QXWIN_API LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR cls, DWORD options,
                                  REGSAM sam, void *security, PHKEY result, LPDWORD disposition);
QXWIN_API LSTATUS RegCreateKeyA(HKEY key, LPCSTR sub_key, PHKEY result);
QXWIN_API LSTATUS RegCloseKey(HKEY key);
QXWIN_API LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD size);
QXWIN_API LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data,
                                 DWORD size);
QXWIN_API LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
QXWIN_API LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key);
QXWIN_API LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                                LPSTR cls, LPDWORD cls_size, void *last_write);
QXWIN_API LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                                LPDWORD type, LPBYTE data, LPDWORD data_size);

#ifdef __cplusplus
}
#endif

#endif /* QXWIN_QXWIN_H */
