// The encoding pseudo-attribute of an XML declaration: rewriting it to name a
// character set, and reading it.
#include "qx/utl/xmlencoding.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/utl/mbstring.h"

namespace {

// Only the start of a document is searched for its declaration.
constexpr int kDeclarationWindow = 80;
// Extra room of the rewritten text beyond the original length.
constexpr size_t kRewriteSlack = 80;
constexpr size_t kNameRoom = 64;

bool IsXmlSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

const char *SkipSpaces(const char *p) {
  while (*p && IsXmlSpace(*p)) ++p;
  return p;
}

// The value of the first pseudo-attribute whose name starts with "encodin";
// false when the declaration ends, is malformed or holds an overlong value.
bool FindEncodingValue(const char *p, const char **value, size_t *len) {
  for (;;) {
    p = SkipSpaces(p);
    if (!IsLetter(*p)) return false;  // also "?>" and the end of the text
    const char *name = p;
    while (IsLetter(*p)) ++p;
    p = SkipSpaces(p);
    if (*p != '=') return false;
    p = SkipSpaces(p + 1);
    if (*p != '"' && *p != '\'') return false;
    const char *start = p + 1;
    const char *end = mbstrchr(start, *p);
    if (!end) return false;
    size_t n = static_cast<size_t>(end - start);
    if (n > QX_XML_ENCODING_MAX) return false;
    if (std::strncmp(name, "encodin", 7) == 0) {
      *value = start;
      *len = n;
      return true;
    }
    p = end + 1;
  }
}

}  // namespace

extern "C" {

void mbxmlsetencoding(const char *text, CharsetCode code, char **result) {
  if (!result) return;
  *result = nullptr;
  if (!text) return;

  char window[kDeclarationWindow + 1] = {};
  mbstrncpy(window, text, kDeclarationWindow);
  if (!mbstrstr(window, "?xml version=")) return;
  const char *attribute = mbstrstr(window, "encoding=");
  if (!attribute) return;
  const char *open = mbstrchr(attribute + 9, '"');
  if (!open) return;
  const char *close = mbstrchr(open + 1, '"');
  if (!close) return;
  const char *mark = mbstrstr(close + 1, "?>");
  if (!mark) return;

  char name[kNameRoom] = {};
  mbianacharsetname(name, code);
  MapToWindowsCharsetName(name);

  // The window is a prefix of text, so its offsets hold in text too.
  size_t head = static_cast<size_t>(attribute - window);
  size_t after_value = static_cast<size_t>(close + 1 - window);
  size_t after_mark = static_cast<size_t>(mark + 2 - window);
  const char *rest = text + after_mark;
  while (*rest == ' ') ++rest;

  std::string out;
  out.append(text, head);
  out.append("encoding=\"").append(name).append("\"");
  out.append(text + after_value, after_mark - after_value);
  out.append(rest);

  size_t room = std::strlen(text) + kRewriteSlack;
  if (room < out.size() + 1) room = out.size() + 1;
  char *copy = static_cast<char *>(std::calloc(room, 1));
  if (!copy) return;
  std::memcpy(copy, out.data(), out.size());
  *result = copy;
}

void mbxmlgetencoding(const char *text, char *out) {
  if (!out) return;
  out[0] = '\0';
  if (!text) return;
  const char *p = text;
  if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  p = SkipSpaces(p);
  if (mbstrnicmp(p, "<?xml", 5) != 0) return;
  const char *value = nullptr;
  size_t len = 0;
  if (!FindEncodingValue(p + 5, &value, &len)) return;
  std::string v(value, len);
  int n = mbstrncpyi(out, v.c_str(), static_cast<int>(len));
  out[n] = '\0';
}

}  // extern "C"
