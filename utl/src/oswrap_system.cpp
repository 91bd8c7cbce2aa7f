// Wrappers of the system, profile, message and locale calls, and the wide
// text array conversion.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "qx/utl/osutf8.h"
#include "utf8mode.h"
#include "wide_text.h"

using qxutl::OptionalWide;
using qxutl::ToUtf8Text;
using qxutl::Utf8Mode;

namespace {

// Compared with the caller's dwOSVersionInfoSize to tell the plain record from the extended one.
constexpr DWORD kPlainVersionSize = 148;
constexpr DWORD kExtendedVersionSize = 156;
constexpr LCTYPE kFontSignature = 0x58;

// Copies the fields the plain and extended wide records share; the service-pack text is converted
// within the caller's fixed field.
template <class Wide>
void CopyVersionNumbers(const Wide &wide, OSVERSIONINFOA *info) {
  info->dwMajorVersion = wide.dwMajorVersion;
  info->dwMinorVersion = wide.dwMinorVersion;
  info->dwBuildNumber = wide.dwBuildNumber;
  info->dwPlatformId = wide.dwPlatformId;
  ToUtf8Text(reinterpret_cast<LPCWSTR>(wide.szCSDVersion), info->szCSDVersion, sizeof info->szCSDVersion);
}

// A name call in UTF-8 mode: the wide call into a scratch buffer of the
// caller's size, then the name converted with the room `room_of` gives for
// the returned size (never more than the caller's buffer).
template <class RoomOf>
BOOL NameCall(BOOL (*wide_call)(LPWSTR, LPDWORD), LPSTR buffer, LPDWORD size, RoomOf room_of) {
  // The caller's size in units; a zero or null size gives a one-unit scratch and a null buffer for
  // the wide call.
  DWORD room = size ? *size : 0;
  std::vector<WCHAR> scratch(room ? room : 1, 0);
  BOOL ok = wide_call(buffer && room ? scratch.data() : nullptr, size);
  if (ok && buffer) {
    // With the computer-name rule a returned length of 5 gives a room of 6; with the user-name
    // rule the room is always the caller's size.
    DWORD n = room_of(*size);
    ToUtf8Text(scratch.data(), buffer, static_cast<int>(n < room ? n : room));
  }
  return ok;
}

using WideDateTimeCall = int (*)(LCID, DWORD, const SYSTEMTIME *, LPCWSTR, LPWSTR, int);

// A date or time call in UTF-8 mode: the picture converted, the text into a
// scratch buffer of the caller's count, then converted into the caller's
// buffer; the wide call's result.
int DateTimeCall(WideDateTimeCall call, LCID locale, DWORD flags, const SYSTEMTIME *when, LPCSTR picture, LPSTR out,
                 int size) {
  OptionalWide p(picture);
  bool with_buffer = out && size > 0;
  // One unit for each unit of the caller's count, or a single unit when no buffer is given, which
  // the wide call then does not see.
  std::vector<WCHAR> scratch(with_buffer ? static_cast<size_t>(size) : 1, 0);
  int n = call(locale, flags, when, p.get(), with_buffer ? scratch.data() : nullptr, with_buffer ? size : 0);
  // The text is converted only when the call wrote something and a buffer exists; the result stays
  // the wide call's unit count.
  if (n > 0 && with_buffer) ToUtf8Text(scratch.data(), out, size);
  return n;
}

}  // namespace

extern "C" {

int mbgetdateformat(LCID locale, DWORD flags, const SYSTEMTIME *date, LPCSTR picture, LPSTR out, int size) {
  if (!Utf8Mode()) return GetDateFormatA(locale, flags, date, picture, out, size);
  return DateTimeCall(GetDateFormatW, locale, flags, date, picture, out, size);
}

int mbgettimeformat(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR out, int size) {
  if (!Utf8Mode()) return GetTimeFormatA(locale, flags, time, picture, out, size);
  return DateTimeCall(GetTimeFormatW, locale, flags, time, picture, out, size);
}

BOOL mbgetversionex(LPOSVERSIONINFOA info) {
  if (!Utf8Mode()) return GetVersionExA(info);
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A plain record gets only the shared fields; any other size must be at least the extended one.
  if (info->dwOSVersionInfoSize == kPlainVersionSize) {
    OSVERSIONINFOW wide{};
    wide.dwOSVersionInfoSize = sizeof wide;
    BOOL ok = GetVersionExW(&wide);
    if (ok) CopyVersionNumbers(wide, info);
    return ok;
  }
  // Never written beyond the caller's record.
  if (info->dwOSVersionInfoSize < kExtendedVersionSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  OSVERSIONINFOEXW wide{};
  // The wide record declares its own size, since the call reads it to decide how much to fill.
  wide.dwOSVersionInfoSize = sizeof wide;
  BOOL ok = GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&wide));
  if (ok) {
    // Treated as the extended record only after its declared size was checked to be at least the
    // extended size.
    auto *ex = reinterpret_cast<OSVERSIONINFOEXA *>(info);
    CopyVersionNumbers(wide, info);
    ex->wServicePackMajor = wide.wServicePackMajor;
    ex->wServicePackMinor = wide.wServicePackMinor;
    ex->wSuiteMask = wide.wSuiteMask;
    ex->wProductType = wide.wProductType;
    ex->wReserved = wide.wReserved;
  }
  return ok;
}

BOOL mbgetcomputername(LPSTR buffer, LPDWORD size) {
  if (!Utf8Mode()) return GetComputerNameA(buffer, size);
  // The room is the returned length + 1, never more than the caller's.
  return NameCall(GetComputerNameW, buffer, size, [](DWORD returned) { return returned + 1; });
}

BOOL mbgetusername(LPSTR buffer, LPDWORD size) {
  if (!Utf8Mode()) return GetUserNameA(buffer, size);
  // GetUserNameW reports a count that includes the terminator, so the maximum here leaves the room
  // at the caller's size.
  return NameCall(GetUserNameW, buffer, size, [](DWORD) { return ~DWORD{0}; });
}

int mbloadstring(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!Utf8Mode()) return LoadStringA(instance, id, buffer, size);
  bool with_buffer = buffer && size > 0;
  std::vector<WCHAR> scratch(with_buffer ? static_cast<size_t>(size) : 1, 0);
  int n = LoadStringW(instance, id, with_buffer ? scratch.data() : nullptr, with_buffer ? size : 0);
  // Converted even when nothing was loaded; the zero-filled scratch then gives empty text.
  if (with_buffer) ToUtf8Text(scratch.data(), buffer, size);
  return n;
}

int mbmessagebox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (!Utf8Mode()) return MessageBoxA(owner, text, caption, type);
  OptionalWide t(text), c(caption);
  return MessageBoxW(owner, t.get(), c.get(), type);
}

void mboutputdebugstring(LPCSTR text) {
  if (!Utf8Mode()) return OutputDebugStringA(text);
  OptionalWide t(text);
  OutputDebugStringW(t.get());
}

DWORD mbgetprofilestring(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size) {
  if (!Utf8Mode()) return GetProfileStringA(section, key, default_value, buffer, size);
  OptionalWide s(section), k(key), d(default_value);
  // Scratch in units of the caller's size; converted whenever a buffer was given, while the W
  // call's count is returned.
  std::vector<WCHAR> scratch(size ? size : 1, 0);
  DWORD n = GetProfileStringW(s.get(), k.get(), d.get(), buffer && size ? scratch.data() : nullptr, size);
  if (buffer && size) ToUtf8Text(scratch.data(), buffer, static_cast<int>(size));
  return n;
}

int mbgetlocaleinfo(LCID locale, LCTYPE type, LPSTR data, int size) {
  // Numeric results and the font signature go to the A call as they are; only text results are
  // converted.
  if (!Utf8Mode() || (type & LOCALE_RETURN_NUMBER) || type == kFontSignature)
    return GetLocaleInfoA(locale, type, data, size);
  if (size != 0) {
    if (size < 0 || !data) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // The caller's buffer is emptied first, so a failed call leaves empty text.
    data[0] = '\0';
    auto *scratch = new (std::nothrow) WCHAR[static_cast<size_t>(size)]();
    if (!scratch) {
      SetLastError(ERROR_OUTOFMEMORY);
      return 0;
    }
    int n = GetLocaleInfoW(locale, type, scratch, size);
    // On success the result is what ToUtf8Text reports for the converted text, not the W call's
    // unit count.
    if (n > 0) n = ToUtf8Text(scratch, data, size);
    delete[] scratch;
    return n;
  }
  // Size query: the UTF-8 bytes of the text, with the terminator.
  int units = GetLocaleInfoW(locale, type, nullptr, 0);
  if (units <= 0) return 0;
  // Three bytes per UTF-16 unit plus one: 10 units give a 31-byte probe, enough for the UTF-8
  // form.
  size_t room = 3 * static_cast<size_t>(units) + 1;
  auto *probe = new (std::nothrow) char[room];
  if (!probe) {
    SetLastError(ERROR_OUTOFMEMORY);
    return 0;
  }
  // The sized path above does the conversion, so the count matches what a sized call would return.
  int n = mbgetlocaleinfo(locale, type, probe, static_cast<int>(room));
  delete[] probe;
  return n;
}

char **mbwidestringarray(int count, const WCHAR *const *texts, UINT codepage) {
  if (count < 0) return nullptr;
  // count + 1 zeroed pointers, so the array ends in a null entry; a count of 0 gives just that
  // entry.
  auto **out = static_cast<char **>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char *)));
  if (!out || count == 0) return out;
  for (int i = 0; i < count; ++i) {
    // A null array or a null text leaves a null entry at that index.
    if (!texts || !texts[i]) continue;
    size_t length = qxutl::WideLength(texts[i]);
    // Four bytes per unit plus four zeroed bytes; the conversion is given one byte less, so the
    // last byte stays zero. Example: 5 units give 24 bytes, at most 23 written.
    size_t room = 4 * length + 4;
    out[i] = static_cast<char *>(std::calloc(room, 1));
    // A failed allocation leaves that entry null without stopping the others.
    if (out[i])
      WideCharToMultiByte(codepage, 0, texts[i], static_cast<int>(length), out[i], static_cast<int>(room - 1),
                          nullptr, nullptr);
  }
  return out;
}

}  // extern "C"
