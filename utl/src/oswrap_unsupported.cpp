// Wrappers of calls that have no meaning on this system (events, pipes,
// services, event logs, device contexts, logons, file mappings, semaphores,
// graphic objects): they fail in both modes with ERROR_CALL_NOT_IMPLEMENTED.
#include "qx/utl/osutf8.h"

namespace {
// NotHere sets the thread's last error to ERROR_CALL_NOT_IMPLEMENTED and returns the failure value
// the caller passes. Each wrapper therefore names its own sentinel in one expression. The explicit
// template argument fixes the return type where a literal such as nullptr or FALSE would deduce a
// different one.
template <class Result>
Result NotHere(Result failure) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return failure;
}
}  // namespace

extern "C" {

HANDLE mbopenevent(DWORD, BOOL, LPCSTR) { return NotHere<HANDLE>(nullptr); }
HANDLE mbcreateevent(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR) { return NotHere<HANDLE>(nullptr); }
HANDLE mbcreatenamedpipe(LPCSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPSECURITY_ATTRIBUTES) {
  // Unlike the other handle-returning wrappers here, this one fails with INVALID_HANDLE_VALUE, the
  // value a failed named-pipe creation gives. A caller that tests only for null would take this
  // failure for success.
  return NotHere(INVALID_HANDLE_VALUE);
}
HDC mbcreatedc(LPCSTR, LPCSTR, LPCSTR, const DEVMODEA *) { return NotHere<HDC>(nullptr); }
BOOL mbreportevent(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCSTR *, LPVOID) { return NotHere<BOOL>(FALSE); }
HANDLE mbregistereventsource(LPCSTR, LPCSTR) { return NotHere<HANDLE>(nullptr); }
SC_HANDLE mbopenscmanager(LPCSTR, LPCSTR, DWORD) { return NotHere<SC_HANDLE>(nullptr); }
SC_HANDLE mbopenservice(SC_HANDLE, LPCSTR, DWORD) { return NotHere<SC_HANDLE>(nullptr); }
BOOL mbchangeserviceconfig(SC_HANDLE, DWORD, DWORD, DWORD, LPCSTR, LPCSTR, LPDWORD, LPCSTR, LPCSTR, LPCSTR, LPCSTR) {
  return NotHere<BOOL>(FALSE);
}
SC_HANDLE mbcreateservice(SC_HANDLE, LPCSTR, LPCSTR, DWORD, DWORD, DWORD, DWORD, LPCSTR, LPCSTR, LPDWORD, LPCSTR,
                          LPCSTR, LPCSTR) {
  return NotHere<SC_HANDLE>(nullptr);
}
SERVICE_STATUS_HANDLE mbregisterservicectrlhandler(LPCSTR, LPHANDLER_FUNCTION) {
  // Zero is converted to the status-handle type as its failure value.
  return NotHere<SERVICE_STATUS_HANDLE>(0);
}
BOOL mbqueryserviceconfig(SC_HANDLE, LPQUERY_SERVICE_CONFIGA, DWORD, LPDWORD) { return NotHere<BOOL>(FALSE); }
// The return type is a plain int, so the argument 0 deduces it and no template argument is needed.
int mbgetobject(HGDIOBJ, int, LPVOID) { return NotHere(0); }
BOOL mblogonuser(LPCSTR, LPCSTR, LPCSTR, DWORD, DWORD, HANDLE *) { return NotHere<BOOL>(FALSE); }
HANDLE mbopeneventlog(LPCSTR, LPCSTR) { return NotHere<HANDLE>(nullptr); }
HANDLE mbopenfilemapping(DWORD, BOOL, LPCSTR) { return NotHere<HANDLE>(nullptr); }
HANDLE mbcreatefilemapping(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD, LPCSTR) {
  return NotHere<HANDLE>(nullptr);
}
HANDLE mbcreatesemaphore(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCSTR) { return NotHere<HANDLE>(nullptr); }
BOOL mbwaitnamedpipe(LPCSTR, DWORD) { return NotHere<BOOL>(FALSE); }

}  // extern "C"
