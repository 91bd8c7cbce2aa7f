// Service installation, service status and the event log. This system has
// neither a service manager nor an event log: every call goes through the
// utility library's wrappers, which fail with last error 120, so the calls
// here report failure honestly and the status paths find no handle.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx/utl/osutf8.h"
#include "server_util.h"

namespace {

constexpr DWORD kAllAccess = 0xF003F;   // manager and service: all access
constexpr DWORD kOwnProcess = 0x10;
constexpr DWORD kStateStopped = 1;
constexpr DWORD kStateStartPending = 2;
constexpr DWORD kStateStopPending = 3;
constexpr DWORD kServiceSpecificError = 1066;
constexpr DWORD kDefaultWaitHint = 20000;
constexpr WORD kEventError = 1;
constexpr DWORD kErrorEventId = 0x1010000;

struct ServiceStatus {
  // The fields follow the order of the initializer lists at 137 and 174: type, state, accepted
  // controls, Win32 exit code, service exit code, checkpoint and wait hint.
  DWORD serviceType, currentState, controlsAccepted, win32ExitCode, serviceExitCode, checkPoint, waitHint;
};

// One service set: its status, status handle, event source and name.
struct ServiceSet {
  ServiceStatus status{};
  SERVICE_STATUS_HANDLE handle = 0;
  HANDLE source = nullptr;
  std::string name;
  // Only the first set writes this, and SetServiceStateWithHint records the requested state here
  // even when ApplyState finds no handle.
  DWORD lastState = 0;
};
// g_first serves the functions without the Ex suffix and g_second serves the Ex ones; no function
// touches both.
ServiceSet g_first, g_second;

void Report(HANDLE source, WORD type, const char *first, const char *second) {
  // A null event source means the registration returned nothing, so the report is dropped without
  // any sign.
  if (!source) return;
  const char *texts[2] = {first, second};
  // Error events get kErrorEventId and other types get id 0. The string count is 2 only when a
  // second text exists, so a null second string is never counted.
  mbreportevent(source, type, 0, type == kEventError ? kErrorEventId : 0, nullptr, second ? 2 : 1, 0, texts,
                nullptr);
}

// An event of the given type with the text and, for a non-zero code, the
// code written with the set's own form.
void ReportWithCode(HANDLE source, int type, const char *text, const char *codeFormat, int code) {
  char number[32];
  // The number is formatted even for code 0, but then only the text is sent. For example, text
  // "x", code 3 and "Return code: %d" report "x" and "Return code: 3".
  std::snprintf(number, sizeof number, codeFormat, code);
  Report(source, static_cast<WORD>(type), text, code ? number : nullptr);
}

// An error event with the last system error written with the set's own form.
void ReportErrorCode(HANDLE source, const char *codeFormat, const char *text) {
  char code[48];
  // The formatted code becomes the first string and the caller's text the second, the reverse of
  // ReportWithCode's order.
  std::snprintf(code, sizeof code, codeFormat, static_cast<int>(GetLastError()));
  Report(source, kEventError, code, text);
}

// The status change both sets make; false without a status handle.
bool ApplyState(ServiceSet &set, DWORD state, DWORD exitCode, DWORD waitHint) {
  if (!set.handle) return false;
  set.status.currentState = state;
  // A zero exit code leaves any earlier exit codes in place, so once set they stay through later
  // state changes.
  if (exitCode) {
    set.status.win32ExitCode = kServiceSpecificError;
    set.status.serviceExitCode = exitCode;
  }
  set.status.controlsAccepted = 5;  // stop and shutdown
  // Each pending call advances the checkpoint and uses the caller's hint, or 20000 when the hint
  // is 0. For example, two start-pending calls with hint 0 give checkpoints 1 and 2, each with
  // hint 20000.
  if (state == kStateStartPending || state == kStateStopPending) {
    ++set.status.checkPoint;
    set.status.waitHint = waitHint ? waitHint : kDefaultWaitHint;
  } else {
    set.status.checkPoint = 0;
    set.status.waitHint = 0;
  }
  // Only the in-memory status changes; nothing here passes it on to the system.
  return true;
}

int ManagerMissing() {
  // The returned handle is not kept, and the last error is set to not-implemented whatever the
  // open call left.
  mbopenscmanager(nullptr, nullptr, kAllAccess);
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return 0;
}

}  // namespace

extern "C" {

int InstallService(const char *name, const char *binaryPath, const char *account, const char *password,
                   int autoStart, const char *dependency1, const char *dependency2, int enabled) {
  SC_HANDLE manager = mbopenscmanager(nullptr, nullptr, kAllAccess);
  if (!manager) return 0;
  // Not enabled gives 4; otherwise autoStart gives 2 and its absence gives 3.
  DWORD start = !enabled ? 4 : autoStart ? 2 : 3;
  // The dependencies: each non-empty name with its terminator, then an empty name.
  std::string dependencies;
  for (const char *d : {dependency1, dependency2})
    if (d && *d) dependencies.append(d).push_back('\0');
  // The list always ends with an empty name. For example, "a" and "" give "a\0\0", and two empty
  // names give a lone terminator.
  dependencies.push_back('\0');
  // A null or empty account passes neither account nor password, whatever password was given.
  const char *user = account && *account ? account : nullptr;
  const char *secret = user ? password : nullptr;
  // An existing service is reconfigured instead of created again, and its display name is set to
  // name just as on creation.
  if (SC_HANDLE service = mbopenservice(manager, name, kAllAccess))
    return mbchangeserviceconfig(service, kOwnProcess, start, 1, binaryPath, nullptr, nullptr,
                                 dependencies.data(), user, secret, name)
               ? 1
               : 0;
  return mbcreateservice(manager, name, name, kAllAccess, kOwnProcess, start, 1, binaryPath, nullptr, nullptr,
                         dependencies.data(), user, secret)
             ? 1
             : 0;
}

// These need the manager's service calls, which this system lacks: they
// fail with the wrapper's last error 120.
int RemoveService(const char *) { return ManagerMissing(); }
int StartServiceAndWait(const char *) { return ManagerMissing(); }
int IsServiceActive(const char *) { return ManagerMissing(); }
int ServiceBinaryPath(const char *, char *out) {
  // out is emptied so that callers reading it after the failure see an empty path.
  if (out) out[0] = '\0';
  return ManagerMissing();
}

// ---- first set ---------------------------------------------------------------

int RunService(const char *name, const ServiceTableEntry *dispatchTable) {
  (void)dispatchTable;
  // A null name is stored as empty. RegisterServiceHandler registers under this stored name, so
  // RunService must run first.
  g_first.name = name ? name : "";
  g_first.source = mbregistereventsource(nullptr, g_first.name.c_str());
  return 0;
}

int RegisterServiceHandler(ServiceControlHandler handler) {
  g_first.handle = mbregisterservicectrlhandler(g_first.name.c_str(), handler);
  if (!g_first.handle) return 0;
  // The status starts stopped with control 1 accepted. SetServiceState then makes it
  // start-pending, which gives checkpoint 1 and the default wait hint.
  g_first.status = {kOwnProcess, kStateStopped, 1, 0, 0, 0, 0};
  SetServiceState(kStateStartPending, 0);
  return 1;
}

int SetServiceStateWithHint(uint32_t state, uint32_t exitCode, uint32_t waitHint) {
  g_first.lastState = state;
  // ApplyState's result is ignored, so this returns 1 even without a status handle.
  ApplyState(g_first, state, exitCode, waitHint);
  return 1;
}

int SetServiceState(uint32_t state, uint32_t exitCode) { return SetServiceStateWithHint(state, exitCode, 0); }

void ReportLastError(const char *text) { ReportErrorCode(g_first.source, "Error code: %d", text); }

void ReportEventText(int type, const char *text, int code) {
  ReportWithCode(g_first.source, type, text, "Return code: %d", code);
}

void ReportErrorText(const char *text) { ReportEventText(kEventError, text, 0); }

void ReportErrorFormatted(const char *format, ...) {
  // vsnprintf truncates text longer than 1020 characters, and a null format reports an empty text.
  char text[1021];
  va_list args;
  va_start(args, format);
  text[0] = '\0';
  if (format != nullptr) std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ReportEventText(kEventError, text, 0);
}

void ReportTypedText(int type, const char *text) { ReportEventText(type, text, 0); }

// ---- second set --------------------------------------------------------------

int RunServiceEx(const char *name, ServiceMainFunction serviceMain) {
  (void)serviceMain;
  // The second set starts start-pending with controls 5 before any handler is registered; the
  // event source takes name directly.
  g_second.status = {kOwnProcess, kStateStartPending, 5, 0, 0, 0, 0};
  g_second.source = mbregistereventsource(nullptr, name ? name : "");
  return 0;
}

int RegisterServiceHandlerEx(ServiceControlHandler handler) {
  g_second.handle = mbregisterservicectrlhandler(g_second.name.c_str(), handler);
  if (!g_second.handle) {
    // On failure the error goes to the second set's own event source, formatted with its "System
    // Error Code" form.
    ReportSystemError("RegisterServiceCtrlHandler");
    return 0;
  }
  // -1 keeps the current state, start-pending after RunServiceEx, so this call only advances the
  // checkpoint and sets the default wait hint.
  SetServiceStateEx(-1, 0, 0);
  return 1;
}

int SetServiceStateEx(int32_t state, uint32_t waitHint, uint32_t exitCode) {
  // Without a status handle every request is accepted and does nothing.
  if (!g_second.handle) return 1;
  DWORD wanted = state == -1 ? g_second.status.currentState : static_cast<DWORD>(state);
  // A stop-pending request that arrives while start is still pending is ignored, and the status
  // stays as it was.
  if (g_second.status.currentState == kStateStartPending && wanted == kStateStopPending) return 1;
  ApplyState(g_second, wanted, exitCode, waitHint);
  return 1;
}

int StopServiceEx(void) {
  // A stop while start is still pending carries 172 as the service-specific exit code; otherwise 0
  // keeps any earlier code.
  if (g_second.handle) SetServiceStateEx(kStateStopped, 0, g_second.status.currentState == kStateStartPending ? 172 : 0);
  g_second.name.clear();
  // With the source cleared, later second-set reports are dropped by Report's null check.
  g_second.source = nullptr;
  return 1;
}

int KeepServiceStarting(void) { return 0; }

void ReportSystemError(const char *text) { ReportErrorCode(g_second.source, "System Error Code: %d --", text); }

void ReportEventEx(int type, const char *text, int code) {
  ReportWithCode(g_second.source, type, text, " Return code: %d", code);
}

}  // extern "C"

// ---- typed formatted reports -----------------------------------------------------

long long ReportArg::asSigned() const {
  // Text and pointer kinds read as 0, and the cast truncates reals toward zero, so -2.7 gives -2.
  switch (kind_) {
    case Signed: return signed_;
    case Unsigned: return static_cast<long long>(unsigned_);
    case Real: return static_cast<long long>(real_);
    default: return 0;
  }
}

unsigned long long ReportArg::asUnsigned() const {
  // Signed values wrap modulo 2^64, so -1 reads as 18446744073709551615.
  return kind_ == Unsigned ? unsigned_ : static_cast<unsigned long long>(asSigned());
}

double ReportArg::asReal() const {
  switch (kind_) {
    case Real: return real_;
    case Unsigned: return static_cast<double>(unsigned_);
    default: return static_cast<double>(asSigned());
  }
}

namespace qxjni {

void FormatReportText(char *out, size_t size, const char *format, const ReportArg *args, int count) {
  if (out == nullptr || size == 0) return;
  std::string text;
  // One conversion's output, never longer than the whole result may be.
  std::vector<char> piece(size);
  auto put = [&](const std::string &spec, auto value) {
    std::snprintf(piece.data(), piece.size(), spec.c_str(), value);
    text.append(piece.data());
  };
  int next = 0;
  // Building stops once the text reaches size characters, because anything longer would be cut at
  // 296 anyway.
  for (const char *p = format ? format : ""; *p != '\0' && text.size() < size;) {
    if (*p != '%') {
      text.push_back(*p++);
      continue;
    }
    if (p[1] == '%') {
      text.push_back('%');
      p += 2;
      continue;
    }
    // Flags, width and precision are kept; "*" and length modifiers are
    // dropped, the value's own type choosing the length.
    std::string spec = "%";
    const char *q = p + 1;
    for (; *q != '\0' && std::strchr("-+ #0123456789.*hlLqjzt", *q) != nullptr; ++q)
      if (std::strchr("*hlLqjzt", *q) == nullptr) spec.push_back(*q);
    const char conversion = *q;
    // A trailing '%' with no conversion ends formatting, and the rest of the format is dropped.
    if (conversion == '\0') break;
    p = q + 1;
    // %n takes no argument, so the next conversion still gets the same argument.
    if (conversion == 'n') continue;  // writes nothing, reads nothing
    if (std::strchr("diouxXcpsfFeEgGaA", conversion) == nullptr) {
      text.append(spec).push_back(conversion);  // not a conversion: as written
      continue;
    }
    // Conversions beyond the supplied arguments print nothing, but their spec is still consumed.
    if (next >= count) continue;
    const ReportArg &arg = args[next++];
    // Text prints as a string under any conversion and keeps flags and width, so "%5d" with "ab"
    // gives "   ab".
    if (arg.kind() == ReportArg::Text) {
      put(spec + "s", arg.text() ? arg.text() : "(null)");
    } else if (conversion == 'p' || (conversion == 's' && arg.kind() == ReportArg::Pointer)) {
      put("%p", arg.pointer());
    } else if (conversion == 's') {
      // A number under %s prints in its default form, and the spec's flags and width are dropped.
      if (arg.kind() == ReportArg::Real)
        put("%g", arg.asReal());
      else if (arg.kind() == ReportArg::Unsigned)
        put("%llu", arg.asUnsigned());
      else
        put("%lld", arg.asSigned());
    } else if (conversion == 'd' || conversion == 'i') {
      put(spec + "lld", arg.asSigned());
    } else if (conversion == 'c') {
      put(spec + "c", static_cast<int>(arg.asSigned()));
    } else if (std::strchr("ouxX", conversion) != nullptr) {
      put(spec + "ll" + conversion, arg.asUnsigned());
    } else {
      // Only the floating conversions f F e E g G a A reach here.
      put(spec + conversion, arg.asReal());
    }
  }
  // The result is cut to size-1 characters and always terminated.
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace qxjni

void ReportTypedFormatted(const char *format, ReportArg a1, ReportArg a2, ReportArg a3, ReportArg a4, int type,
                          ReportArg a5) {
  // a5 follows the type parameter in the signature but is still the fifth argument, so "%d"
  // conversions take a1 to a5 in order.
  const ReportArg args[] = {a1, a2, a3, a4, a5};
  char text[2551];
  qxjni::FormatReportText(text, sizeof text, format, args, 5);
  ReportEventText(type, text, 0);
}

void ReportTypedFormatted(const char *format, ReportArg a1, ReportArg a2, ReportArg a3, int type, ReportArg a4) {
  const ReportArg args[] = {a1, a2, a3, a4};
  // The four-argument form allows 1020 characters against 2550 for the five-argument form.
  char text[1021];
  qxjni::FormatReportText(text, sizeof text, format, args, 4);
  ReportEventText(type, text, 0);
}
