// Line forms (CR LF for the client, LF for the server) and the byte budget
// of a text stored in the other coding of its Windows/Unix pair.
#include "qx/cmn/lineformat.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qx/cmn/mbconvert.h"
#include "qxwin/codepage.h"

namespace {

constexpr char kCr = '\r', kLf = '\n', kBreak = '\x01';

}  // namespace

int CGNString::ClientFormat() {
  unsigned n = GetNumByteNeeded();
  if (n == 0) return 0;
  const char *in = m_data;
  std::string out;
  out.reserve(2 * static_cast<size_t>(n) + 1);
  for (unsigned i = 0; i < n; ++i) {
    if (in[i] == kLf && (i == 0 || in[i - 1] != kCr)) out += kCr;
    out += in[i] == kBreak ? kLf : in[i];
  }
  SetBytes(out.data(), static_cast<unsigned>(out.size()));
  return static_cast<int>(out.size());
}

int CGNString::ServerFormat() {
  unsigned n = GetNumByteNeeded();
  if (n == 0) return 0;
  const char *in = m_data;
  std::string out;
  out.reserve(n + 10);
  for (unsigned i = 0; i < n; ++i)
    if (!(in[i] == kCr && i + 1 < n && in[i + 1] == kLf)) out += in[i];
  SetBytes(out.data(), static_cast<unsigned>(out.size()));
  return static_cast<int>(out.size());
}

int CGNString::GetNumLines() {
  unsigned n = GetNumByteNeeded();
  const char *in = m_data;
  int lines = 0;
  for (unsigned i = 1; i < n; ++i) lines += in[i] == kLf;
  return lines;
}

int OSDosToUnix(char *buffer) {
  if (buffer == nullptr) return 0;
  char *out = buffer;
  for (const char *p = buffer; *p != '\0'; ++p)
    if (!(p[0] == kCr && p[1] == kLf)) *out++ = *p;
  *out = '\0';
  return 1;
}

int OSFindPlatformStringLength(char *text, int n) {
  unsigned language = GetUserDefaultLangID() & 0x3FF;
  if (language != 0x11 && language != 0x12 && language != 0x04) return n;
  if (text == nullptr || n < 0) return 0;
  // Room for the Unix form of n bytes (a half-width kana doubles).
  size_t room = (static_cast<size_t>(n) + 1) * 3 + 2;
  std::vector<char> windows(room, 0), unix(room, 0);
  size_t length = strnlen(text, static_cast<size_t>(n));
  std::memcpy(windows.data(), text, length);
  WindowsCodingToUnixCodingExt(windows.data(), unix.data());
  unix[static_cast<size_t>(n)] = '\0';  // a plain byte cut, which may split a character
  std::memset(windows.data(), 0, static_cast<size_t>(n));
  UnixCodingToWindowsCodingExt(unix.data(), windows.data());
  return static_cast<int>(std::strlen(windows.data()));
}

int FindUTF8StringLength(char *text, int n) {
  if (text == nullptr || n <= 0) return 0;
  CGNString utf8(text);
  utf8.ConvertToUTF8(nullptr);
  // The cut goes back to the start of a UTF-8 character, so the kept bytes
  // always convert back.
  unsigned cut = std::min(static_cast<unsigned>(n), utf8.GetLength());
  const char *bytes = utf8;
  while (cut > 0 && cut < utf8.GetLength() && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  CGNString left;
  left.CopyNBytes(bytes, cut);
  left.ConvertFromUTF8();
  return static_cast<int>(left.GetLength());
}

int OSClientFormatString(CGNString &text) { return text.ClientFormat(); }
int OSServerFormatString(CGNString &text) { return text.ServerFormat(); }
int OSClientGetNumLines(CGNString &text) { return text.GetNumLines(); }
