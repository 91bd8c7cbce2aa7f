// Comparison and case mapping that keep characters whole.
#include <strings.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <cctype>
#include <cstring>

#include "mbstring_internal.h"
#include "qx/utl/mbstring.h"

namespace qxutl {

// A negative limit means no limit. Characters are compared by simple case folding, and equal
// lengths of 0 end the walk as equal.
int Utf8CaseFoldCompare(int64_t limit, const char *a, const char *b) {
  while (limit != 0) {
    UChar32 ca = 0, cb = 0;
    int la = DecodeUtf8(a, limit, &ca);
    int lb = DecodeUtf8(b, limit, &cb);
    // Encoded length decides before code points: a 1-byte character sorts before a 2-byte one, and
    // an ended text sorts first.
    if (la != lb) return la < lb ? -1 : 1;
    if (la == 0) return 0;
    UChar32 fa = u_foldCase(ca, U_FOLD_CASE_DEFAULT), fb = u_foldCase(cb, U_FOLD_CASE_DEFAULT);
    if (fa != fb) return fa < fb ? -1 : 1;
    a += la;
    // Both advance by la, because la equals lb here.
    b += la;
    if (limit > 0) limit -= la;
  }
  return 0;
}

namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Walks both texts character by character; limit < 0 is no limit.
int WalkCompare(const CharsetDescriptor &d, const char *a, const char *b, int64_t limit) {
  int64_t used = 0;
  for (;;) {
    // The byte allowance per character is max_bytes without a limit, and otherwise the bytes left,
    // capped at max_bytes.
    int64_t allowed = limit < 0 ? d.max_bytes : limit - used;
    if (limit >= 0 && allowed > d.max_bytes) allowed = d.max_bytes;
    int la = allowed > 0 ? d.char_length(U(a), static_cast<int>(allowed)) : 0;
    int lb = allowed > 0 ? d.char_length(U(b), static_cast<int>(allowed)) : 0;
    // A character that is invalid or would cross the limit counts as length 0, which ends the
    // walk.
    if (la < 0 || (limit >= 0 && la > limit - used)) la = 0;
    if (lb < 0 || (limit >= 0 && lb > limit - used)) lb = 0;
    if (la != lb) return la < lb ? -1 : 1;
    if (la == 0) return 0;
    // Single bytes compare by the C library's tolower; longer characters compare byte by byte,
    // without case.
    if (la == 1) {
      int ca = std::tolower(U(a)[0]), cb = std::tolower(U(b)[0]);
      if (ca != cb) return ca < cb ? -1 : 1;
    } else {
      int c = Sign(std::memcmp(a, b, static_cast<size_t>(la)));
      if (c) return c;
    }
    a += la;
    b += la;
    used += la;
  }
}

// Maps each code point to its simple upper or lower case where the encoded
// length stays the same (other code points are kept, so the text stays
// intact); stops at a byte that begins no sequence and cuts the text there.
int Utf8CaseMapInPlace(bool upper, char *text, int64_t limit) {
  int64_t i = 0;
  while (limit < 0 || i < limit) {
    if (!text[i]) break;
    UChar32 cp;
    int len = DecodeUtf8(text + i, -1, &cp);
    // The text is cut at the first position that decodes to length 0.
    if (len == 0) {
      text[i] = '\0';
      break;
    }
    UChar32 mapped = upper ? u_toupper(cp) : u_tolower(cp);
    // A mapping is written only if its encoding has the same length, so later bytes never move:
    // U+0131 (2 bytes) to 'I' (1 byte) is skipped.
    if (mapped != cp && U8_LENGTH(mapped) == len) {
      int32_t off = 0;
      U8_APPEND_UNSAFE(reinterpret_cast<uint8_t *>(text + i), off, mapped);
    }
    i += len;
  }
  // This is the number of bytes walked, which is the new length when the text was cut.
  return static_cast<int>(i);
}

int CaseMapText(char *text, bool upper) {
  if (!text) return 0;
  const CharsetDescriptor &d = ClientDescriptor();
  if (IsUtf8(d)) return Utf8CaseMapInPlace(upper, text, -1);
  // Sets without a character-length rule of their own (ISO-2022, UTF-16)
  // are left as they are rather than cut.
  if (d.max_bytes == 0) return static_cast<int>(std::strlen(text));
  size_t i = 0;
  for (;;) {
    // A length of 0 or below ends the walk and terminates the text at i.
    int len = CharLen(d, text + i);
    if (len <= 0) {
      text[i] = '\0';
      break;
    }
    // Only single-byte characters are mapped, by the C library's toupper and tolower.
    if (len == 1) text[i] = static_cast<char>(upper ? std::toupper(U(text)[i]) : std::tolower(U(text)[i]));
    i += static_cast<size_t>(len);
  }
  return static_cast<int>(i);
}

int CaseMapChar(char *text, bool upper) {
  if (!text) return 0;
  const CharsetDescriptor &d = ClientDescriptor();
  int len = CharLen(d, text);
  // An invalid character is left unchanged and reported as one byte.
  if (len < 0) return 1;
  if (len == 1) {
    text[0] = static_cast<char>(upper ? std::toupper(U(text)[0]) : std::tolower(U(text)[0]));
  } else if (len > 1 && IsUtf8(d)) {
    Utf8CaseMapInPlace(upper, text, len);
  }
  return len;
}

}  // namespace
}  // namespace qxutl

using namespace qxutl;

extern "C" {

int mbstricmp(const char *a, const char *b) {
  // A null argument compares as equal.
  if (!a || !b) return 0;
  const CharsetDescriptor &d = ClientDescriptor();
  if (IsSingleByte(d)) return strcasecmp(a, b);
  if (IsUtf8(d)) return Utf8CaseFoldCompare(-1, a, b);
  return WalkCompare(d, a, b, -1);
}

int mbstrnicmp(const char *a, const char *b, int n) {
  if (!a || !b) return 0;
  const CharsetDescriptor &d = ClientDescriptor();
  // A negative n counts as 0; strncasecmp then compares nothing and returns 0.
  if (n < 0) n = 0;
  if (IsSingleByte(d) || n == 0) return strncasecmp(a, b, static_cast<size_t>(n));
  if (IsUtf8(d)) return Utf8CaseFoldCompare(n, a, b);
  return WalkCompare(d, a, b, n);
}

int mbcharcmp(const char *a, const char *b, int n) {
  if (!a || !b) return 0;
  const CharsetDescriptor &d = ClientDescriptor();
  // Single-byte sets compare only the first byte and ignore n.
  if (IsSingleByte(d)) return Sign(U(a)[0] - U(b)[0]);
  // A character may take at most n bytes and at most the set's max_bytes.
  int max = n < d.max_bytes ? n : d.max_bytes;
  int la = max > 0 ? d.char_length(U(a), max) : 0;
  int lb = max > 0 ? d.char_length(U(b), max) : 0;
  if (la < 0 || la > n) la = 0;
  if (lb < 0 || lb > n) lb = 0;
  // A character that is invalid or longer than n counts as length 0, so it sorts before a valid
  // one.
  if (la != lb) return Sign(la - lb);
  return Sign(std::memcmp(a, b, static_cast<size_t>(la)));
}

int mbstrcoll(const char *a, const char *b) {
  if (!a || !b) return 0;
  if (!IsUtf8(ClientDescriptor())) return strcoll(a, b);
  UErrorCode err = U_ZERO_ERROR;
  // A null locale opens the default locale's collator, once per call; any ICU error reports 0.
  UCollator *coll = ucol_open(nullptr, &err);
  if (U_FAILURE(err) || !coll) return 0;
  UCollationResult r = ucol_strcollUTF8(coll, a, -1, b, -1, &err);
  ucol_close(coll);
  if (U_FAILURE(err)) return 0;
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Each of these returns the byte count from CaseMapText or CaseMapChar.
int mbstrupr(char *text) { return CaseMapText(text, true); }
int mbstrlwr(char *text) { return CaseMapText(text, false); }
int mbcharupr(char *text) { return CaseMapChar(text, true); }
int mbcharlwr(char *text) { return CaseMapChar(text, false); }

}  // extern "C"
