/*
 * Dynamic Data Exchange inside one process: a broker with the DDE
 * management calls that clients and servers of this process use. Instances
 * hold a callback; a server instance registers service names; a client
 * connects to a service and topic (the server's callback accepts or refuses
 * XTYP_CONNECT) and runs synchronous transactions, each answered by the
 * server's callback on a thread of its own so the client's time-out holds.
 * String handles compare without ASCII case. Error codes are kept per
 * instance (DdeGetLastError).
 */
#ifndef QXWIN_DDE_H
#define QXWIN_DDE_H

#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void *HSZ;
typedef void *HCONV;
typedef void *HDDEDATA;
typedef uintptr_t ULONG_PTR;
typedef struct QXConvContext CONVCONTEXT, *PCONVCONTEXT;
typedef HDDEDATA (*PFNCALLBACK)(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                ULONG_PTR data1, ULONG_PTR data2);

#define CP_WINANSI 1004
#define CF_TEXT 1
#define DNS_REGISTER 0x0001
#define DNS_UNREGISTER 0x0002
#define APPCMD_CLIENTONLY 0x00000010L
#define DDE_FACK 0x8000
#define DDE_FNOTPROCESSED 0x0000
#define TIMEOUT_ASYNC 0xFFFFFFFFu

#define XTYP_CONNECT 0x1062
#define XTYP_EXECUTE 0x4050
#define XTYP_POKE 0x4090
#define XTYP_REQUEST 0x20B0

#define DMLERR_NO_ERROR 0
#define DMLERR_DATAACKTIMEOUT 0x4002
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_EXECACKTIMEOUT 0x4005
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_MEMORY_ERROR 0x4008
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_POKEACKTIMEOUT 0x400B

/* *instance 0 makes a new instance; an existing one is re-initialised with
 * the new callback. Returns DMLERR_NO_ERROR or an error code. */
QXWIN_API UINT DdeInitializeA(DWORD *instance, PFNCALLBACK callback, DWORD flags, DWORD reserved);
QXWIN_API BOOL DdeUninitialize(DWORD instance);
QXWIN_API UINT DdeGetLastError(DWORD instance);
QXWIN_API HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int code_page);
QXWIN_API BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz);
/* The text of a string handle; the length without the terminator. */
QXWIN_API DWORD DdeQueryStringA(DWORD instance, HSZ hsz, LPSTR buffer, DWORD size, int code_page);
QXWIN_API HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);
QXWIN_API HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT context);
QXWIN_API BOOL DdeDisconnect(HCONV conv);
QXWIN_API HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE *data, DWORD size, DWORD offset, HSZ item,
                                       UINT format, UINT command);
QXWIN_API BOOL DdeFreeDataHandle(HDDEDATA data);
QXWIN_API LPBYTE DdeAccessData(HDDEDATA data, DWORD *size);
QXWIN_API BOOL DdeUnaccessData(HDDEDATA data);
/* Synchronous only. The data handle given passes to the broker. Returns the
 * server's data for XTYP_REQUEST, (HDDEDATA)1 for an acknowledged EXECUTE or
 * POKE, NULL on failure (time-out, refusal, no conversation). */
QXWIN_API HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conv, HSZ item, UINT format, UINT type,
                                        DWORD timeout_ms, DWORD *result);

/* Starts a command line (no shell); 33 on success, 2 when the program is
 * missing, 0 otherwise, as the old start call answers. */
QXWIN_API UINT WinExec(LPCSTR command_line, UINT show);

#ifdef __cplusplus
}
#endif

#endif
