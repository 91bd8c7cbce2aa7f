/* The operating-system wrappers of the utility library. Each has the
 * arguments and result of the Windows function it names, with 8-bit texts:
 * with the UTF-8 mode off it is the "A" function (texts in the ANSI code
 * page); with the mode on its texts are UTF-8 and it calls the "W" function,
 * converting at the boundary. Counts that the W function returns are in
 * UTF-16 units unless stated otherwise. Calls that have no meaning here fail
 * with last error ERROR_CALL_NOT_IMPLEMENTED (120) in both modes. */
#ifndef QX_UTL_OSUTF8_H
#define QX_UTL_OSUTF8_H

#include "qx/qxdefs.h"
#include "qxwin/codepage.h"
#include "qxwin/datetime.h"
#include "qxwin/files.h"
#include "qxwin/locale.h"
#include "qxwin/message.h"
#include "qxwin/processes.h"
#include "qxwin/profile.h"
#include "qxwin/registry_info.h"
#include "qxwin/system.h"

QX_EXTERN_C_BEGIN

/* In UTF-8 mode the result is the UTF-8 byte length of the message (without
 * the terminator); with FORMAT_MESSAGE_ALLOCATE_BUFFER the block stored
 * through `buffer` is a LocalAlloc block. Insert arguments are UTF-8 texts in
 * UTF-8 mode. */
QX_EXPORT DWORD mbformatmessage(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer,
                                DWORD size, va_list *arguments);

/* ---- files, modules, temporary names ----------------------------------- */
QX_EXPORT HANDLE mbcreatefile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE template_file);
QX_EXPORT BOOL mbmovefileex(LPCSTR existing, LPCSTR target, DWORD flags);
QX_EXPORT HANDLE mbfindfirstfile(LPCSTR pattern, LPWIN32_FIND_DATAA data);
QX_EXPORT BOOL mbfindnextfile(HANDLE find, LPWIN32_FIND_DATAA data);
/* `out` holds MAX_PATH bytes. */
QX_EXPORT UINT mbgettempfilename(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR out);
QX_EXPORT DWORD mbgettemppath(DWORD size, LPSTR buffer);
QX_EXPORT HMODULE mbloadlibrary(LPCSTR name);
QX_EXPORT HMODULE mbloadlibraryex(LPCSTR name, HANDLE file, DWORD flags);
QX_EXPORT DWORD mbgetmodulefilename(HMODULE module, LPSTR path, DWORD size);
QX_EXPORT HMODULE mbgetmodulehandle(LPCSTR name);

/* In UTF-8 mode the application name, command line, directory and the
 * startup record's texts are UTF-8; the environment block passes unchanged. */
QX_EXPORT BOOL mbcreateprocess(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_security,
                               LPSECURITY_ATTRIBUTES thread_security, BOOL inherit, DWORD flags,
                               LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup,
                               LPPROCESS_INFORMATION info);

/* ---- system, profile, messages ------------------------------------------- */
/* `info` is told by its size member: 148 the plain record, any other size
 * the extended record (156 bytes). */
QX_EXPORT BOOL mbgetversionex(LPOSVERSIONINFOA info);
QX_EXPORT BOOL mbgetcomputername(LPSTR buffer, LPDWORD size);
QX_EXPORT BOOL mbgetusername(LPSTR buffer, LPDWORD size);
QX_EXPORT int mbmessagebox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
QX_EXPORT void mboutputdebugstring(LPCSTR text);
QX_EXPORT int mbloadstring(HINSTANCE instance, UINT id, LPSTR buffer, int size);
QX_EXPORT DWORD mbgetprofilestring(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size);
/* Locale data; in UTF-8 mode the result counts UTF-8 bytes with the
 * terminator (a count of 0 asks for it). Numbers (LOCALE_RETURN_NUMBER) and
 * the font signature come from the A function in both modes. */
QX_EXPORT int mbgetlocaleinfo(LCID locale, LCTYPE type, LPSTR data, int size);
/* In UTF-8 mode the result is the wide call's count (UTF-16 units). */
QX_EXPORT int mbgetdateformat(LCID locale, DWORD flags, const SYSTEMTIME *date, LPCSTR picture, LPSTR out,
                              int size);
QX_EXPORT int mbgettimeformat(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR out,
                              int size);

/* ---- registry -------------------------------------------------------------- */
QX_EXPORT LSTATUS mbregopenkeyex(HKEY key, LPCSTR sub_key, DWORD options, REGSAM sam, PHKEY result);
QX_EXPORT LSTATUS mbregcreatekeyex(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR cls, DWORD options,
                                   REGSAM sam, void *security, PHKEY result, LPDWORD disposition);
/* The data bytes pass unchanged in both modes. */
QX_EXPORT LSTATUS mbregsetvalueex(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data,
                                  DWORD size);
/* In UTF-8 mode string data (REG_SZ, REG_EXPAND_SZ) arrives as UTF-8. */
QX_EXPORT LSTATUS mbregqueryvalueex(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD size);

/* In UTF-8 mode the class text is converted with the room of the returned
 * class length + 1; every other out-parameter is the wide call's. */
QX_EXPORT LSTATUS mbregqueryinfokey(HKEY key, LPSTR cls, LPDWORD cls_size, LPDWORD reserved, LPDWORD sub_keys,
                                    LPDWORD max_sub_key, LPDWORD max_class, LPDWORD values,
                                    LPDWORD max_value_name, LPDWORD max_value_data, LPDWORD security,
                                    FILETIME *last_write);

/* ---- independent of the mode ---------------------------------------------- */
/* A new array of count + 1 pointers (the last NULL) holding each UTF-16 text
 * converted to `codepage` (CP_UTF8, CP_ACP or a Windows code page); NULL
 * texts stay NULL. The caller frees each text and the array with free(). */
QX_EXPORT char **mbwidestringarray(int count, const WCHAR *const *texts, UINT codepage);

/* ---- calls with no meaning here: ERROR_CALL_NOT_IMPLEMENTED ---------------- */
typedef void *SC_HANDLE;
typedef void *HDC;
typedef void *HGDIOBJ;
typedef void *PSID;
typedef uintptr_t SERVICE_STATUS_HANDLE;
typedef void (*LPHANDLER_FUNCTION)(DWORD control);
typedef struct QXDeviceModeA DEVMODEA;
typedef struct QXQueryServiceConfigA *LPQUERY_SERVICE_CONFIGA;

QX_EXPORT HANDLE mbopenevent(DWORD access, BOOL inherit, LPCSTR name);
QX_EXPORT HANDLE mbcreateevent(LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial, LPCSTR name);
QX_EXPORT HANDLE mbcreatenamedpipe(LPCSTR name, DWORD open_mode, DWORD pipe_mode, DWORD instances,
                                   DWORD out_size, DWORD in_size, DWORD timeout, LPSECURITY_ATTRIBUTES security);
QX_EXPORT HDC mbcreatedc(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA *mode);
QX_EXPORT BOOL mbreportevent(HANDLE log, WORD type, WORD category, DWORD event_id, PSID user, WORD count,
                             DWORD data_size, LPCSTR *texts, LPVOID data);
QX_EXPORT HANDLE mbregistereventsource(LPCSTR server, LPCSTR source);
QX_EXPORT SC_HANDLE mbopenscmanager(LPCSTR machine, LPCSTR database, DWORD access);
QX_EXPORT SC_HANDLE mbopenservice(SC_HANDLE manager, LPCSTR name, DWORD access);
QX_EXPORT BOOL mbchangeserviceconfig(SC_HANDLE service, DWORD type, DWORD start, DWORD error_control,
                                     LPCSTR binary_path, LPCSTR load_order_group, LPDWORD tag_id,
                                     LPCSTR dependencies, LPCSTR start_name, LPCSTR password,
                                     LPCSTR display_name);
QX_EXPORT SC_HANDLE mbcreateservice(SC_HANDLE manager, LPCSTR name, LPCSTR display_name, DWORD access,
                                    DWORD type, DWORD start, DWORD error_control, LPCSTR binary_path,
                                    LPCSTR load_order_group, LPDWORD tag_id, LPCSTR dependencies,
                                    LPCSTR start_name, LPCSTR password);
QX_EXPORT SERVICE_STATUS_HANDLE mbregisterservicectrlhandler(LPCSTR name, LPHANDLER_FUNCTION handler);
QX_EXPORT BOOL mbqueryserviceconfig(SC_HANDLE service, LPQUERY_SERVICE_CONFIGA config, DWORD size,
                                    LPDWORD needed);
QX_EXPORT int mbgetobject(HGDIOBJ object, int size, LPVOID data);
QX_EXPORT BOOL mblogonuser(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD logon_type, DWORD provider,
                           HANDLE *token);
QX_EXPORT HANDLE mbopeneventlog(LPCSTR server, LPCSTR source);
QX_EXPORT HANDLE mbopenfilemapping(DWORD access, BOOL inherit, LPCSTR name);
QX_EXPORT HANDLE mbcreatefilemapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                     DWORD size_high, DWORD size_low, LPCSTR name);
QX_EXPORT HANDLE mbcreatesemaphore(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum, LPCSTR name);
QX_EXPORT BOOL mbwaitnamedpipe(LPCSTR name, DWORD timeout);

QX_EXTERN_C_END

#endif
