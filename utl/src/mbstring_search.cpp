// Searching and tokenising without matching inside a character.
#include <cstring>
#include <string>

#include "mbstring_internal.h"
#include "qx/utl/mbstring.h"

namespace qxutl {
namespace {

char *Mutable(const char *p) { return const_cast<char *>(p); }

// Steps over the character at p: at least one byte, so walks always end.
size_t Step(const CharsetDescriptor &d, const char *p) {
  int len = CharLen(d, p);
  return len > 0 ? static_cast<size_t>(len) : 1;
}

// strchr for a byte that never occurs inside a multibyte character; where
// such a byte can still begin a longer character (UTF-8: a letter followed
// by combining marks), the hit must be a whole one-byte character.
const char *StrChrChecked(const char *text, const CharsetDescriptor &d, int byte) {
  // In a set flagged kFlagConfirm, a strchr hit is accepted only if CharLen there is 1. Otherwise
  // the search resumes after the character that holds it.
  const char *p = std::strchr(text, byte);
  if (byte == 0 || !(d.flags & kFlagConfirm)) return p;
  while (p) {
    int len = CharLen(d, p);
    if (len == 1) return p;
    if (len <= 0) return nullptr;
    p = std::strchr(p + len, byte);
  }
  return nullptr;
}

// The first character that begins with the byte, walking characters.
const char *WalkChr(const CharsetDescriptor &d, const char *text, int byte) {
  // Stepping character by character keeps a trailing byte of a multibyte character from matching.
  for (const char *p = text; *p; p += Step(d, p)) {
    if (U(p)[0] == byte) return p;
  }
  return nullptr;
}

const char *Chr(const CharsetDescriptor &d, const char *text, int byte) {
  // Byte 0 finds the terminator, as it does with strchr.
  if (byte == 0) return text + std::strlen(text);
  if (d.byte_class[byte] & kClassSearchSafe) return StrChrChecked(text, d, byte);
  return WalkChr(d, text, byte);
}

// Calls fn(p) at each character start until it returns true or the walk
// ends at the terminator or at a byte that begins no character.
template <typename Fn>
const char *EachChar(const CharsetDescriptor &d, const char *text, Fn fn) {
  const char *p = text;
  while (*p) {
    int len = CharLen(d, p);
    if (len <= 0) return nullptr;
    if (fn(p, len)) return p;
    p += len;
  }
  return nullptr;
}

bool InSet(const CharsetDescriptor &d, const char *set, const char *c, int len) {
  return EachChar(d, set, [&](const char *s, int slen) {
           return slen == len && std::memcmp(s, c, static_cast<size_t>(len)) == 0;
         }) != nullptr;
}

// True when every byte of set is flagged kClassSearchSafe for the descriptor.
bool AllSearchSafe(const CharsetDescriptor &d, const char *set) {
  for (const char *s = set; *s; ++s) {
    if (!(d.byte_class[U(s)[0]] & kClassSearchSafe)) return false;
  }
  return true;
}

const char *Pbrk(const CharsetDescriptor &d, const char *text, const char *set) {
  // strpbrk is used only when no set byte can occur inside a multibyte character and no hit needs
  // confirming. Otherwise each whole text character is compared with the whole characters of set.
  if (IsSingleByte(d) || (AllSearchSafe(d, set) && !(d.flags & kFlagConfirm)))
    return std::strpbrk(text, set);
  return EachChar(d, text, [&](const char *p, int len) { return InSet(d, set, p, len); });
}

size_t Cspn(const CharsetDescriptor &d, const char *text, const char *set) {
  if (IsSingleByte(d)) return std::strcspn(text, set);
  const char *hit = Pbrk(d, text, set);
  return hit ? static_cast<size_t>(hit - text) : std::strlen(text);
}

const char *Str(const CharsetDescriptor &d, const char *text, const char *pattern) {
  if (!*pattern) return text;
  // Empty pattern: text itself. strstr is used when the pattern's first byte is search-safe.
  // Otherwise only character starts are tried, so a hit never begins inside a character.
  if (IsSingleByte(d) || (d.byte_class[U(pattern)[0]] & kClassSearchSafe)) return std::strstr(text, pattern);
  size_t n = std::strlen(pattern);
  return EachChar(d, text, [&](const char *p, int) { return std::strncmp(p, pattern, n) == 0; });
}

// Byte length of the leading run of characters whose bytes occur in set, found with Str. The run
// also ends at a byte that begins no character.
size_t Spn(const CharsetDescriptor &d, const char *text, const char *set) {
  if (IsSingleByte(d)) return std::strspn(text, set);
  size_t run = 0;
  EachChar(d, text, [&](const char *p, int len) {
    std::string c(p, static_cast<size_t>(len));
    if (!Str(d, set, c.c_str())) return true;
    run += static_cast<size_t>(len);
    return false;
  });
  return run;
}

// Per-thread position used by mbstrtok, and by mbstrtok_r when holder is null.
thread_local char *t_token_holder = nullptr;

}  // namespace
}  // namespace qxutl

using namespace qxutl;

extern "C" {

char *mbstrchr(const char *text, int byte) {
  if (!text) return nullptr;
  return Mutable(Chr(ClientDescriptor(), text, byte & 0xFF));
}

// Always walks whole characters, even for bytes that strchr could find.
char *mbstrchrex(const char *text, int byte) {
  if (!text) return nullptr;
  byte &= 0xFF;
  if (byte == 0) return Mutable(text + std::strlen(text));
  return Mutable(WalkChr(ClientDescriptor(), text, byte));
}

char *mbstrrchr(const char *text, int byte) {
  if (!text) return nullptr;
  const CharsetDescriptor &d = ClientDescriptor();
  byte &= 0xFF;
  if (byte == 0) return Mutable(text + std::strlen(text));
  const char *last = nullptr;
  // Each search starts after the character at the last hit, so the loop ends at the final
  // occurrence.
  for (const char *p = Chr(d, text, byte); p; p = Chr(d, p + Step(d, p), byte)) last = p;
  return Mutable(last);
}

char *mbstrstr(const char *text, const char *pattern) {
  if (!text || !pattern) return Mutable(text);
  return Mutable(Str(ClientDescriptor(), text, pattern));
}

char *mbstrrstr(const char *text, const char *pattern) {
  if (!text || !pattern || !*pattern) return Mutable(text);
  const CharsetDescriptor &d = ClientDescriptor();
  const char *last = nullptr;
  if (d.byte_class[U(pattern)[0]] & kClassSearchSafe) {
    // Overlapping hits count: each next search starts where the pattern's
    // first byte occurs again inside the pattern.
    const char *again = std::strchr(pattern + 1, pattern[0]);
    // For example, pattern "aba" repeats its first byte at index 2, so step is 2. In "ababa", hits
    // are found at 0 and then at 2, and 2 is returned.
    size_t step = again ? static_cast<size_t>(again - pattern) : std::strlen(pattern);
    for (const char *p = std::strstr(text, pattern); p; p = std::strstr(p + step, pattern)) last = p;
    return Mutable(last);
  }
  size_t n = std::strlen(pattern);
  // Every character start is tried, and the last match wins.
  EachChar(d, text, [&](const char *p, int) {
    if (std::strncmp(p, pattern, n) == 0) last = p;
    return false;
  });
  return Mutable(last);
}

char *mbstrpbrk(const char *text, const char *set) {
  if (!text || !set) return nullptr;
  return Mutable(Pbrk(ClientDescriptor(), text, set));
}

int mbstrcspn(const char *text, const char *set) {
  if (!text) return 0;
  if (!set) return static_cast<int>(std::strlen(text));
  return static_cast<int>(Cspn(ClientDescriptor(), text, set));
}

int mbstrspn(const char *text, const char *set) {
  if (!text || !set) return 0;
  return static_cast<int>(Spn(ClientDescriptor(), text, set));
}

// Returns the hit's position counted in client characters, or -1 when mbstrstr finds nothing.
int mbstrstrindex(const char *text, const char *pattern) {
  const char *hit = mbstrstr(text, pattern);
  if (!hit) return -1;
  return static_cast<int>(MeasureChars(hit - text, ClientDescriptor(), text, -1).chars);
}

// Null text resumes from *holder. A NUL is written over the first byte of the delimiter that ends
// the token, and *holder moves past that whole delimiter character. *holder becomes null once only
// delimiters remain.
char *mbstrtok_r(char *text, const char *delimiters, char **holder) {
  if (!delimiters) return nullptr;
  const CharsetDescriptor &d = ClientDescriptor();
  if (!holder) holder = &t_token_holder;
  if (IsSingleByte(d)) return strtok_r(text, delimiters, holder);
  if (text) *holder = text;
  text = *holder;
  if (!text) return nullptr;
  text += Spn(d, text, delimiters);
  if (!*text) {
    *holder = nullptr;
    return nullptr;
  }
  char *end = text + Cspn(d, text, delimiters);
  if (!*end) {
    *holder = end;
  } else {
    size_t len = Step(d, end);
    *end = '\0';
    *holder = end + len;
  }
  return text;
}

char *mbstrtok(char *text, const char *delimiters) {
  return mbstrtok_r(text, delimiters, &t_token_holder);
}

// Leaves text unchanged. It returns the start of the next token and moves *cursor to the delimiter
// or terminator after it, so the token length is *cursor minus the result.
char *mbstrnexttoken(char **cursor, const char *delimiters) {
  if (!cursor || !*cursor || !delimiters) return nullptr;
  const CharsetDescriptor &d = ClientDescriptor();
  char *p = *cursor + Spn(d, *cursor, delimiters);
  if (!*p) {
    *cursor = p;
    return nullptr;
  }
  *cursor = p + Cspn(d, p, delimiters);
  return p;
}

}  // extern "C"
