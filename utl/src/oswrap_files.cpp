// Wrappers of the file, module and temporary-name calls.
#include <cstring>
#include <vector>

#include "qx/utl/osutf8.h"
#include "utf8mode.h"
#include "wide_text.h"

using qxutl::OptionalWide;
using qxutl::ToUtf8Text;
using qxutl::Utf8Mode;

namespace {

// The caller's find record from the wide one: the numbers as they are, the
// names converted within their rooms.
void CopyFindData(const WIN32_FIND_DATAW &wide, WIN32_FIND_DATAA *data) {
  data->dwFileAttributes = wide.dwFileAttributes;
  data->ftCreationTime = wide.ftCreationTime;
  data->ftLastAccessTime = wide.ftLastAccessTime;
  data->ftLastWriteTime = wide.ftLastWriteTime;
  data->nFileSizeHigh = wide.nFileSizeHigh;
  data->nFileSizeLow = wide.nFileSizeLow;
  data->dwReserved0 = wide.dwReserved0;
  data->dwReserved1 = wide.dwReserved1;
  // Each name is converted with the size of the caller's fixed field as its room.
  ToUtf8Text(wide.cFileName, data->cFileName, sizeof data->cFileName);
  ToUtf8Text(wide.cAlternateFileName, data->cAlternateFileName, sizeof data->cAlternateFileName);
}

// A zero-filled UTF-16 scratch buffer of `units` units (none for 0).
struct Scratch {
  std::vector<WCHAR> units;
  explicit Scratch(size_t n) : units(n, 0) {}
  // A zero-size scratch hands out null, so the wide call gets no buffer when the caller passed
  // none.
  LPWSTR get() { return units.empty() ? nullptr : units.data(); }
};

}  // namespace

extern "C" {

HANDLE mbcreatefile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                    DWORD flags, HANDLE template_file) {
  // Outside UTF-8 mode each wrapper passes its arguments straight to the A call; in UTF-8 mode the
  // narrow names are converted to UTF-16 and the W call is made instead.
  if (!Utf8Mode()) return CreateFileA(name, access, share, security, disposition, flags, template_file);
  OptionalWide wide(name);
  return CreateFileW(wide.get(), access, share, security, disposition, flags, template_file);
}

BOOL mbmovefileex(LPCSTR existing, LPCSTR target, DWORD flags) {
  if (!Utf8Mode()) return MoveFileExA(existing, target, flags);
  OptionalWide from(existing), to(target);
  return MoveFileExW(from.get(), to.get(), flags);
}

HANDLE mbfindfirstfile(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!Utf8Mode()) return FindFirstFileA(pattern, data);
  OptionalWide wide(pattern);
  WIN32_FIND_DATAW found;
  // A null record stays null for the W call; otherwise the wide record is filled and converted
  // only when a valid handle came back.
  HANDLE h = FindFirstFileW(wide.get(), data ? &found : nullptr);
  if (h != INVALID_HANDLE_VALUE && data) CopyFindData(found, data);
  return h;
}

BOOL mbfindnextfile(HANDLE find, LPWIN32_FIND_DATAA data) {
  if (!Utf8Mode()) return FindNextFileA(find, data);
  WIN32_FIND_DATAW found;
  BOOL ok = FindNextFileW(find, data ? &found : nullptr);
  // The caller's record is rewritten only when the W call found a next entry.
  if (ok && data) CopyFindData(found, data);
  return ok;
}

UINT mbgettempfilename(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!Utf8Mode()) return GetTempFileNameA(dir, prefix, unique, out);
  OptionalWide d(dir), p(prefix);
  // The name is built in MAX_PATH UTF-16 units and converted into out with MAX_PATH bytes of room,
  // so out must hold MAX_PATH bytes.
  Scratch name(MAX_PATH);
  UINT n = GetTempFileNameW(d.get(), p.get(), unique, name.get());
  if (n != 0 && out) ToUtf8Text(name.get(), out, MAX_PATH);
  return n;
}

DWORD mbgettemppath(DWORD size, LPSTR buffer) {
  if (!Utf8Mode()) return GetTempPathA(size, buffer);
  // With no buffer the scratch is empty and the W call sees a null buffer, so it returns the
  // length it needs.
  Scratch path(buffer ? size : 0);
  DWORD n = GetTempPathW(size, path.get());
  // A result of size or more is the length needed rather than written text, so nothing is
  // converted then; the count returned is the W call's, in UTF-16 units.
  if (n != 0 && n < size && buffer) ToUtf8Text(path.get(), buffer, static_cast<int>(size));
  return n;
}

HMODULE mbloadlibrary(LPCSTR name) {
  if (!Utf8Mode()) return LoadLibraryA(name);
  OptionalWide wide(name);
  return LoadLibraryW(wide.get());
}

HMODULE mbloadlibraryex(LPCSTR name, HANDLE file, DWORD flags) {
  if (!Utf8Mode()) return LoadLibraryExA(name, file, flags);
  OptionalWide wide(name);
  return LoadLibraryExW(wide.get(), file, flags);
}

DWORD mbgetmodulefilename(HMODULE module, LPSTR path, DWORD size) {
  if (!Utf8Mode()) return GetModuleFileNameA(module, path, size);
  // One unit more than the caller's size, zero-filled and never written by the W call, so the text
  // stays terminated even when the path is cut at size units.
  Scratch wide(static_cast<size_t>(size) + 1);
  DWORD n = GetModuleFileNameW(module, wide.get(), size);
  if (n != 0 && path) ToUtf8Text(wide.get(), path, static_cast<int>(size));
  return n;
}

HMODULE mbgetmodulehandle(LPCSTR name) {
  if (!Utf8Mode()) return GetModuleHandleA(name);
  OptionalWide wide(name);
  return GetModuleHandleW(wide.get());
}

BOOL mbcreateprocess(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_security,
                     LPSECURITY_ATTRIBUTES thread_security, BOOL inherit, DWORD flags, LPVOID environment,
                     LPCSTR directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION info) {
  if (!Utf8Mode())
    return CreateProcessA(application, command_line, process_security, thread_security, inherit, flags, environment,
                          directory, startup, info);
  OptionalWide app(application), dir(directory);
  // The wide call may write into its command line: a copy of its own.
  std::basic_string<WCHAR> line = qxutl::Utf8ToWide(command_line);
  // Zero-initialized, so every field not copied below stays zero.
  STARTUPINFOW wide_startup{};
  // The three strings are converted once and held by these objects until the W call returns, since
  // the wide record only points to them.
  OptionalWide reserved(startup ? startup->lpReserved : nullptr), desktop(startup ? startup->lpDesktop : nullptr),
      title(startup ? startup->lpTitle : nullptr);
  if (startup) {
    // cb is the size of the wide record, not the caller's, since the W call reads a STARTUPINFOW.
    wide_startup.cb = sizeof wide_startup;
    wide_startup.lpReserved = const_cast<LPWSTR>(reserved.get());
    wide_startup.lpDesktop = const_cast<LPWSTR>(desktop.get());
    wide_startup.lpTitle = const_cast<LPWSTR>(title.get());
    wide_startup.dwX = startup->dwX;
    wide_startup.dwY = startup->dwY;
    wide_startup.dwXSize = startup->dwXSize;
    wide_startup.dwYSize = startup->dwYSize;
    wide_startup.dwXCountChars = startup->dwXCountChars;
    wide_startup.dwYCountChars = startup->dwYCountChars;
    wide_startup.dwFillAttribute = startup->dwFillAttribute;
    wide_startup.dwFlags = startup->dwFlags;
    wide_startup.wShowWindow = startup->wShowWindow;
    wide_startup.cbReserved2 = startup->cbReserved2;
    wide_startup.lpReserved2 = startup->lpReserved2;
    wide_startup.hStdInput = startup->hStdInput;
    wide_startup.hStdOutput = startup->hStdOutput;
    wide_startup.hStdError = startup->hStdError;
  }
  // A null command line stays null rather than becoming an empty string.
  return CreateProcessW(app.get(), command_line ? &line[0] : nullptr, process_security, thread_security, inherit,
                        flags, environment, dir.get(), startup ? &wide_startup : nullptr, info);
}

}  // extern "C"
