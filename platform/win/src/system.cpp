// System information, message boxes, debug output and wide module calls.
#include "qxwin/system.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "qxwin/message.h"

namespace {

using qxwin::WideString;

struct Release {
  DWORD major = 0, minor = 0, build = 0;
};

// Reads the kernel release from uname as major.minor.build: "6.5.0-generic" gives 6, 5 and 0.
// Parts that do not parse, or a failed uname, stay 0.
Release KernelRelease() {
  Release r;
  struct utsname u;
  if (uname(&u) == 0) {
    unsigned a = 0, b = 0, c = 0;
    std::sscanf(u.release, "%u.%u.%u", &a, &b, &c);
    r.major = a;
    r.minor = b;
    r.build = c;
  }
  return r;
}

// Fills the members both record forms share; the service-pack text stays
// empty.
template <class Info>
void FillVersion(Info *info) {
  Release r = KernelRelease();
  info->dwMajorVersion = r.major;
  info->dwMinorVersion = r.minor;
  info->dwBuildNumber = r.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
}

// The record form is picked by dwOSVersionInfoSize. The extended record begins with the plain
// members, so FillVersion works on either. Any other size fails with ERROR_INSUFFICIENT_BUFFER and
// nothing is written.
template <class Plain, class Extended>
BOOL GetVersionT(Plain *info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->dwOSVersionInfoSize == sizeof(Plain)) {
    FillVersion(info);
    return TRUE;
  }
  if (info->dwOSVersionInfoSize == sizeof(Extended)) {
    auto *ex = reinterpret_cast<Extended *>(info);
    FillVersion(ex);
    ex->wServicePackMajor = ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = 1;  // a workstation
    ex->wReserved = 0;
    return TRUE;
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}

// At most 255 bytes are fetched and the last byte is forced to a terminator, so a truncated host
// name still ends properly. "host.lan" gives "host".
std::string HostName() {
  char name[256] = "";
  if (gethostname(name, sizeof name - 1) != 0) return {};
  name[sizeof name - 1] = '\0';
  // The computer name is the first label.
  if (char *dot = std::strchr(name, '.')) *dot = '\0';
  return name;
}

// sysconf may return -1, in which case 4096 bytes are used. The password entry of the effective
// uid comes first, then the USER variable, then an empty name.
std::string UserName() {
  long room = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(room > 0 ? static_cast<size_t>(room) : 4096);
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
  if (const char *user = std::getenv("USER")) return user;
  return {};
}

// Copies `text` for the computer-name convention (size without terminator).
template <class CharT>
BOOL CopyName(const std::basic_string<CharT> &text, CharT *buffer, LPDWORD size, bool count_terminator,
              DWORD too_small) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An empty name is an error only for computer names (count_terminator false); an empty user name
  // still copies a lone terminator.
  if (text.empty() && !count_terminator) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // The needed room always includes the terminator. For "host" with *size 4, the call fails and
  // sets *size to 5. With *size 5 it copies 5 characters and reports 4 for a computer name or 5
  // for a user name.
  if (!buffer || *size < text.size() + 1) {
    *size = static_cast<DWORD>(text.size() + 1);
    SetLastError(too_small);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(CharT));
  *size = static_cast<DWORD>(text.size() + (count_terminator ? 1 : 0));
  return TRUE;
}

// Wide text goes to UTF-8, not to the ANSI code page, since it only feeds stderr, the debug file
// and the module calls below. A null pointer gives an empty string.
std::string FromWide(LPCWSTR text) { return text ? qxwin::WideToUtf8(text, qxwin::WideLength(text)) : std::string(); }

void MessageLine(const std::string &text, const std::string &caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// Each call appends its text, with no line end added, to the file named by QXDEBUGOUTPUT, opening
// and closing it every time. Output is dropped when the variable is unset or empty, or the file
// cannot be opened.
void DebugOutput(const std::string &utf8) {
  const char *path = std::getenv("QXDEBUGOUTPUT");
  if (!path || !*path) return;
  if (FILE *f = std::fopen(path, "ab")) {
    std::fwrite(utf8.data(), 1, utf8.size(), f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

BOOL GetVersionExA(LPOSVERSIONINFOA info) { return GetVersionT<OSVERSIONINFOA, OSVERSIONINFOEXA>(info); }
BOOL GetVersionExW(LPOSVERSIONINFOW info) { return GetVersionT<OSVERSIONINFOW, OSVERSIONINFOEXW>(info); }

// Computer names report ERROR_BUFFER_OVERFLOW when the buffer is too small and exclude the
// terminator from the returned count.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  std::string name = HostName();
  return CopyName(qxwin::Utf8ToAnsi(name.data(), name.size()), buffer, size, false, ERROR_BUFFER_OVERFLOW);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  std::string name = HostName();
  return CopyName(qxwin::Utf8ToWide(name.data(), name.size()), buffer, size, false, ERROR_BUFFER_OVERFLOW);
}

// User names report ERROR_INSUFFICIENT_BUFFER and include the terminator in the returned count.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  std::string name = UserName();
  return CopyName(qxwin::Utf8ToAnsi(name.data(), name.size()), buffer, size, true, ERROR_INSUFFICIENT_BUFFER);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  std::string name = UserName();
  return CopyName(qxwin::Utf8ToWide(name.data(), name.size()), buffer, size, true, ERROR_INSUFFICIENT_BUFFER);
}

// No window is shown: the text goes to stderr as "caption: text", with "Error" as the default
// caption, and the result is IDOK whatever buttons the style asks for.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  MessageLine(text ? qxwin::AnsiToUtf8(text, std::strlen(text)) : std::string(),
              caption ? qxwin::AnsiToUtf8(caption, std::strlen(caption)) : std::string("Error"));
  return IDOK;
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
  MessageLine(FromWide(text), caption ? FromWide(caption) : std::string("Error"));
  return IDOK;
}

void OutputDebugStringA(LPCSTR text) {
  if (text) DebugOutput(qxwin::AnsiToUtf8(text, std::strlen(text)));
}

void OutputDebugStringW(LPCWSTR text) {
  if (text) DebugOutput(FromWide(text));
}

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The converted name's temporary string lives until the ANSI call returns, so its c_str() stays
  // valid during the call.
  return LoadLibraryA(FromWide(name).c_str());
}

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryExA(FromWide(name).c_str(), file, flags);
}

HMODULE GetModuleHandleW(LPCWSTR name) { return GetModuleHandleA(name ? FromWide(name).c_str() : nullptr); }

DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size) {
  char full[4096];
  DWORD n = GetModuleFileNameA(module, full, sizeof full);
  // A result that fills the whole 4096-byte buffer is treated as a failure, because the path may
  // have been cut short.
  if (n == 0 || n >= sizeof full) return 0;
  WideString wide = qxwin::Utf8ToWide(full, n);
  if (!path || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // When the path does not fit, it is truncated to size-1 characters plus a terminator and the
  // result is size. Size 5 and an 8-character path give 4 characters, a return of 5 and
  // ERROR_INSUFFICIENT_BUFFER.
  if (wide.size() >= size) {
    std::memcpy(path, wide.data(), (size - 1) * sizeof(WCHAR));
    path[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(path, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  SetLastError(ERROR_SUCCESS);
  // On success the count excludes the terminator.
  return static_cast<DWORD>(wide.size());
}

}  // extern "C"
