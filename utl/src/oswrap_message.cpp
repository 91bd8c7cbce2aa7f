// The FormatMessage wrapper.
#include <cstring>

#include "qx/utl/osutf8.h"
#include "utf8mode.h"
#include "wide_text.h"

extern "C" DWORD mbformatmessage(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPSTR buffer, DWORD size,
                                 va_list *args) {
  if (!qxutl::Utf8Mode()) return FormatMessageA(flags, source, id, language, buffer, size, args);

  // Inserts count only when arguments are given and the caller did not ask to ignore them.
  const bool inserts = args && !(flags & FORMAT_MESSAGE_IGNORE_INSERTS);
  qxutl::WideArgument text;
  LPCVOID wide_source = source;
  if ((flags & FORMAT_MESSAGE_FROM_STRING) && source) {
    text.Set(static_cast<const char *>(source));
    wide_source = text.CallText();
  }
  // The insert texts are UTF-8: the W call would read them as UTF-16. The
  // message is fetched without inserts, and they are put in afterwards.
  DWORD wide_flags = (flags | FORMAT_MESSAGE_ALLOCATE_BUFFER) & ~FORMAT_MESSAGE_ARGUMENT_ARRAY;
  if (inserts) wide_flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
  LPWSTR message = nullptr;
  // The W call allocates the message itself, so no length is needed beforehand.
  DWORD count = FormatMessageW(wide_flags, wide_source, id, language, reinterpret_cast<LPWSTR>(&message), 0,
                               inserts ? nullptr : args);
  if (count == 0) {
    if (message) LocalFree(message);
    return 0;
  }
  std::string utf8 = qxutl::WideToUtf8(message, count);
  LocalFree(message);
  if (inserts) {
    LPSTR filled = nullptr;
    // The UTF-8 message becomes the pattern of an A call, so the caller's UTF-8 insert texts are
    // copied in byte for byte; the caller's argument-array flag decides how args is read.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                 (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY),
                             utf8.c_str(), 0, 0, reinterpret_cast<LPSTR>(&filled), 0, args);
    if (n == 0) return 0;
    utf8.assign(filled, n);
    LocalFree(filled);
  }
  char *dest = buffer;
  size_t room = size;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // Four bytes for each unit or byte of the longer count, plus the terminator, so the finished
    // text fits in the allocation.
    room = 4 * static_cast<size_t>(utf8.size() > count ? utf8.size() : count) + 1;
    dest = static_cast<char *>(LocalAlloc(LPTR, room));
    if (!dest) {
      SetLastError(ERROR_OUTOFMEMORY);
      return 0;
    }
    *reinterpret_cast<char **>(buffer) = dest;
  }
  if (!dest || room == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (utf8.size() + 1 > room) {
    // Cut on a character boundary and terminated; the call fails.
    size_t cut = room - 1;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    // Example: room 5 with text "abc" followed by a two-byte character at bytes 3 and 4: cut
    // starts at 4, a continuation byte, and drops back to 3, so "abc" is kept.
    std::memcpy(dest, utf8.data(), cut);
    dest[cut] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dest, utf8.c_str(), utf8.size() + 1);
  // Success returns the byte count without the terminator.
  return static_cast<DWORD>(utf8.size());
}
