/*
 * Starting programs and waiting for them. The command line is split into
 * arguments by the Windows rules (blanks separate, double quotes group,
 * backslashes escape a quote) and the program runs directly, never through a
 * shell. Without an application name the first argument is searched on $PATH
 * (a relative or empty entry there is skipped, so never the current
 * directory).
 */
#ifndef QXWIN_PROCESSES_H
#define QXWIN_PROCESSES_H

#include "qxwin/files.h"

#ifdef __cplusplus
extern "C" {
#endif

#define STARTF_USESTDHANDLES 0x00000100
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u

typedef struct QXStartupInfoA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct QXStartupInfoW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct QXProcessInformation {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

/* Windows semantics. With STARTF_USESTDHANDLES the standard handles are file
 * handles of CreateFile. The environment block is "name=value" texts each
 * ended by a NUL, the block by another (UTF-16 with
 * CREATE_UNICODE_ENVIRONMENT); NULL: the caller's environment. The handles
 * returned are closed with CloseHandle. */
QXWIN_API BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_security,
                              LPSECURITY_ATTRIBUTES thread_security, BOOL inherit, DWORD flags, LPVOID environment,
                              LPCSTR directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION info);
QXWIN_API BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES process_security,
                              LPSECURITY_ATTRIBUTES thread_security, BOOL inherit, DWORD flags, LPVOID environment,
                              LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info);
/* CreateProcessA with every text passed on as the bytes it is, not read as
 * ANSI code-page text: the command line, program and folder names reach the
 * system exactly as the file functions take paths. */
QXWIN_API BOOL QXCreateProcessNative(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_security,
                                     LPSECURITY_ATTRIBUTES thread_security, BOOL inherit, DWORD flags,
                                     LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup,
                                     LPPROCESS_INFORMATION info);
/* A process handle is signalled when the process has ended. */
QXWIN_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
/* STILL_ACTIVE while it runs; its exit status, or 128 + the signal number
 * that ended it. */
QXWIN_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD code);
/* Closes a process handle without waiting: a thread waits for the child
 * and reaps it when it ends, so no finished child is left behind. */
QXWIN_API void QXCloseProcessDetached(HANDLE process);
/* Kills a running process and waits for it; its exit code is then `code`. */
QXWIN_API BOOL TerminateProcess(HANDLE process, UINT code);

#ifdef __cplusplus
}
#endif

#endif
