// Mail character sets and MIME encoded words: the name and code tables, Q
// and B (ISO-2022-JP) header encoding, and quoted-printable line reading.
#include <strings.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "charset_internal.h"
#include "qx/utl/mbstring.h"
#include "qx/utl/mime.h"

namespace {

using qxutl::ConvertBounded;
using qxutl::ConvertIcu;
using qxutl::Descriptor;
using qxutl::IsValidCode;

constexpr int kJis = CS_2022_JP;
constexpr char kEsc = '\x1B';
const char kDefaultName[] = "iso-8859-1";
// A word is closed after this many encoded characters (Q) ...
constexpr size_t kQWordChars = 50;
// ... or when its line passes this length (B).
constexpr size_t kBLineLimit = 71;
// Source bytes taken for each run of B words.
constexpr int kBChunk = 20;
const char kWordJoin[] = "\n \t";

// One row per MIME name: whether the name is given for the code, and whether
// the name is read back as the code.
enum : unsigned { kGive = 1, kRead = 2, kBoth = 3 };
struct MimeName {
  const char *name;
  CharsetCode code;
  unsigned use;
};
const MimeName kMimeNames[] = {
    {"us-ascii", 0, kRead},          {"iso-2022-jp", 3, kBoth},     {"iso-2022-cn", 7, kBoth},
    {"iso-2022-cn", 9, kGive},       {"iso-2022-cn-gb", 7, kRead},  {"iso-2022-cn-ext", 7, kRead},
    {"iso-2022-cn-bg5", 9, kRead},   {"iso-2022-kr", 11, kGive},    {"iso-2022-kr", 12, kBoth},
    {"iso-8859-2", 14, kBoth},       {"iso-8859-3", 15, kBoth},     {"iso-8859-4", 16, kBoth},
    {"iso-8859-5", 17, kBoth},       {"iso-8859-6", 18, kBoth},     {"iso-8859-7", 19, kBoth},
    {"iso-8859-8", 20, kBoth},       {"iso-8859-9", 21, kBoth},     {"iso-8859-10", 22, kBoth},
    {"cp-1250", 23, kBoth},          {"cp-1251", 24, kBoth},        {"cp-1253", 25, kBoth},
    {"cp-1254", 26, kBoth},          {"cp-1255", 27, kBoth},        {"cp-1256", 28, kBoth},
    {"cp-1257", 29, kBoth},          {"cp-1258", 30, kBoth},        {"UTF-8", 65, kGive},
};

// Codes that are variants of one set.
const std::vector<std::vector<CharsetCode>> kVariantGroups = {{4, 5}, {7, 10}, {8, 9}, {11, 12, 13}, {17, 24}};

bool InGroup(const std::vector<CharsetCode> &group, CharsetCode code) {
  for (CharsetCode c : group)
    if (c == code) return true;
  return false;
}

// ---- encoding ----

const char kHexDigits[] = "0123456789ABCDEF";

// Bytes a Q word carries as =XX: controls, blank, non-ASCII, '=', and also
// '?' and '_', which a reader would take as the end of the word and a blank.
bool NeedsQuoting(unsigned char b) { return b < 0x21 || b > 0x7E || b == '=' || b == '?' || b == '_'; }

// The ICU name of a single-byte or UTF-8 set, which is also a name mail
// readers know; null for other sets.
const char *PlainSetName(CharsetCode code) {
  if (!IsValidCode(code)) return nullptr;
  bool plain = code == CS_WESTERN || code == CS_8859_1 || code == CS_8859_15 || code == CS_UTF8 ||
               (code >= CS_8859_2 && code <= CS_1258);
  return plain ? Descriptor(code).icu_name : nullptr;
}

// Converts with ICU; true when every character of the text exists in the
// target set, which the way back to the source set shows.
bool ConvertsExactly(const std::string &text, const char *from, const char *to, std::string *out) {
  std::vector<char> there(4 * text.size() + 4), back(4 * text.size() + 4);
  size_t n = 0, m = 0;
  if (ConvertIcu(from, to, text.data(), text.size(), there.data(), there.size(), there.size(), Descriptor(CS_UTF8),
                 &n) != qxutl::ConvertStatus::kOk ||
      ConvertIcu(to, from, there.data(), n, back.data(), back.size(), back.size(), Descriptor(CS_UTF8), &m) !=
          qxutl::ConvertStatus::kOk)
    return false;
  out->assign(there.data(), n);
  return std::string(back.data(), m) == text;
}

// The bytes and label of a Q-encoded header. The bytes are converted into
// the set the mail code's label names when every character exists there;
// otherwise they stay in the source set, labelled with its own name (a
// windows-125x text holding characters that the ISO set lacks), so that a
// reader decodes the text the caller gave. Other sets convert as they always
// have, under the mail code's label.
std::string LabelledBytes(const char *text, CharsetCode mail, CharsetCode source, std::string *label) {
  *label = mbmimecharsetname(mail);
  const char *from = PlainSetName(source);
  const char *named = *label == kDefaultName ? "ISO-8859-1" : PlainSetName(mail);
  if (from != nullptr && named != nullptr) {
    std::string bytes;
    if (std::strcmp(from, named) == 0 || ConvertsExactly(text, from, named, &bytes))
      return std::strcmp(from, named) == 0 ? std::string(text) : bytes;
    *label = from;
    return text;
  }
  size_t len = std::strlen(text);
  std::vector<char> converted(3 * len + 4);
  ConvertBounded(text, source, converted.data(), converted.size(), mail);
  return converted.data();
}

std::string EncodeQ(const char *text, CharsetCode mail, CharsetCode source) {
  std::string label;
  const std::string bytes = LabelledBytes(text, mail, source, &label);
  if (bytes.empty()) return std::string();
  const std::string opener = "=?" + label + "?Q?";
  std::string out = opener;
  size_t count = 0;
  for (const char *p = bytes.c_str(); *p; ++p) {
    unsigned char b = static_cast<unsigned char>(*p);
    if (NeedsQuoting(b)) {
      out += '=';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0x0F];
      count += 3;
    } else {
      out += static_cast<char>(b);
      count += 1;
    }
    // A break after the last byte would leave an empty word.
    if (count >= kQWordChars && p[1]) {
      out += "?=";
      out += kWordJoin;
      out += opener;
      count = 0;
    }
  }
  out += "?=";
  return out;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// One group of 1 to 3 bytes as 4 base64 characters.
std::string Base64Group(const char *p, size_t n) {
  unsigned v = static_cast<unsigned char>(p[0]) << 16;
  if (n > 1) v |= static_cast<unsigned char>(p[1]) << 8;
  if (n > 2) v |= static_cast<unsigned char>(p[2]);
  std::string s(4, '=');
  s[0] = kBase64[(v >> 18) & 63];
  s[1] = kBase64[(v >> 12) & 63];
  if (n > 1) s[2] = kBase64[(v >> 6) & 63];
  if (n > 2) s[3] = kBase64[v & 63];
  return s;
}

// Appends an ISO-2022-JP text as B words: the bytes before the first escape
// as they are, then base64 groups of 3 bytes. A group is cut before an
// escape, and the word is closed there; a word is also closed when its line
// passes the limit. Every continuation word starts with the encoded escape
// sequence that opened the word, so it decodes in the right mode.
void EncodeWordsBase64Jis(std::string &out, const std::string &jis, const char *name) {
  size_t start = jis.find(kEsc);
  if (start == std::string::npos) {
    out += jis;
    return;
  }
  out.append(jis, 0, start);
  const size_t name_len = std::strlen(name);
  const std::string opener = std::string("=?") + name + "?B?";
  const std::string next = std::string("?=") + kWordJoin + opener;
  out += opener;
  size_t line = start + 5 + name_len;
  bool fresh = true, take_prefix = true;
  std::string prefix;
  bool double_byte = false;
  size_t run_start = 0;  // first byte after the last escape sequence
  for (size_t i = start; i < jis.size();) {
    size_t n = std::min<size_t>(3, jis.size() - i);
    if (jis[i] == kEsc && !fresh) {
      out += next;
      line = name_len + 6;
      take_prefix = true;
    }
    bool closed = false;
    if (n > 1 && jis[i + 1] == kEsc) {
      n = 1;
      closed = true;
    } else if (n > 2 && jis[i + 2] == kEsc) {
      n = 2;
      closed = true;
    }
    std::string group = Base64Group(jis.data() + i, n);
    out += group;
    if (take_prefix) {
      prefix = group;
      take_prefix = false;
    }
    if (jis[i] == kEsc && n == 3) {
      double_byte = jis[i + 1] == '$';
      run_start = i + 3;
    }
    i += n;
    line += 4;
    fresh = false;
    // A break for length never splits a double-byte character between two
    // words: when the next group would pass the limit and end inside a
    // character, the word is closed one group early (the break after that
    // group is only a fallback).
    bool inside_char = double_byte && (i - run_start) % 2 != 0;
    bool next_full = i + 3 <= jis.size() && std::memchr(jis.data() + i, kEsc, 3) == nullptr;
    bool early = double_byte && !inside_char && next_full && line <= kBLineLimit && line + 4 > kBLineLimit;
    if (i < jis.size() && ((line > kBLineLimit && !inside_char) || early || closed)) {
      out += next + prefix;
      line = name_len + 10;
      fresh = true;
    }
  }
  out += "?=";
}

std::string EncodeB(const char *text, CharsetCode source) {
  const char *name = mbmimecharsetname(kJis);
  std::string out;
  char chunk[kBChunk + 1];
  for (const char *p = text; *p;) {
    size_t left = std::strlen(p);
    int n = mbstrncpyi(chunk, p, kBChunk);
    if (n <= 0) {
      // A character longer than a chunk, or a byte that starts none: take it
      // whole so the loop moves on.
      int c = mb_mblen(p, left > INT_MAX ? INT_MAX : static_cast<int>(left));
      n = c > 0 ? c : 1;
    }
    std::string piece(p, static_cast<size_t>(n));
    std::vector<char> jis(5 * piece.size() + 16);
    ConvertBounded(piece.c_str(), source, jis.data(), jis.size(), kJis);
    EncodeWordsBase64Jis(out, jis.data(), name);
    out += kWordJoin;
    p += n;
  }
  const size_t join = sizeof kWordJoin - 1;
  if (out.size() >= join) out.resize(out.size() - join);
  return out;
}

bool EncodeHeader(const char *text, CharsetCode mail, CharsetCode source, std::string *out) {
  try {
    if (!text || !*text)
      out->clear();
    else
      *out = mail == kJis ? EncodeB(text, source) : EncodeQ(text, mail, source);
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

// ---- quoted-printable reading ----

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsPlain(unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); }

// Appends the decoded line to out; stops at CR, LF, the end, or a soft line
// break. Control characters and bytes from 7F are dropped.
void QuotedPrintableDecodeLine(std::string &out, const char *p) {
  for (;;) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!c || c == '\r' || c == '\n') return;
    if (c != '=') {
      if (IsPlain(c)) out += static_cast<char>(c);
      ++p;
      continue;
    }
    unsigned char a = static_cast<unsigned char>(p[1]);
    if (!a || a == '\r' || a == '\n') return;  // soft line break
    int high = HexValue(a);
    if (high >= 0) {
      int low = HexValue(static_cast<unsigned char>(p[2]));
      if (low >= 0) {
        out += static_cast<char>(high * 16 + low);
        p += 3;
      } else {
        out += static_cast<char>(a);  // the character after it is read on its own
        p += 2;
      }
      continue;
    }
    out += '=';
    if (IsPlain(a)) out += static_cast<char>(a);
    p += 2;
  }
}

// A raw line that ends in '=' before its line break (CR LF or LF).
bool EndsInSoftBreak(const char *line) {
  size_t n = std::strlen(line);
  if (n < 2 || line[n - 1] != '\n') return false;
  --n;
  if (n > 0 && line[n - 1] == '\r') --n;
  return n > 0 && line[n - 1] == '=';
}

// A line read by fgets without the CR of a CR LF line end.
void DropCarriageReturn(char *line) {
  size_t n = std::strlen(line);
  if (n >= 2 && line[n - 1] == '\n' && line[n - 2] == '\r') {
    line[n - 2] = '\n';
    line[n - 1] = '\0';
  }
}

char *ReadDecoded(char *buf, int size, FILE *file, CharsetCode from, int transfer, CharsetCode to) {
  const size_t room = 3 * static_cast<size_t>(size);
  std::vector<char> line(static_cast<size_t>(size));
  if (!std::fgets(line.data(), size, file)) return nullptr;
  std::string text;
  if (transfer == QX_MIME_QUOTED_PRINTABLE) {
    for (;;) {
      QuotedPrintableDecodeLine(text, line.data());
      if (!EndsInSoftBreak(line.data())) break;
      // Joining stops when the next line might not fit; it is then read by
      // the next call. At the end of the file the text decoded so far counts.
      if (text.size() + line.size() + 1 > room) break;
      if (!std::fgets(line.data(), size, file)) break;
    }
    text += '\n';
  } else {
    DropCarriageReturn(line.data());
    text = line.data();
  }
  std::vector<char> converted(room);
  ConvertBounded(text.c_str(), from, converted.data(), converted.size(), to);
  int n = mbstrncpyi(buf, converted.data(), size - 1);
  buf[n] = '\0';
  return buf;
}

}  // namespace

extern "C" {

CharsetCode mbmimecharsetcode(const char *name) {
  if (!name || !*name) return 0;
  if (mbcharsetcode(name) == CS_UTF8) return CS_UTF8;
  for (const MimeName &row : kMimeNames) {
    if ((row.use & kRead) && strcasecmp(name, row.name) == 0) return row.code;
  }
  return 0;
}

const char *mbmimecharsetname(CharsetCode code) {
  for (const MimeName &row : kMimeNames) {
    if ((row.use & kGive) && row.code == code) return row.name;
  }
  return kDefaultName;
}

CharsetCode mbmimecharsetfamily(CharsetCode code) {
  switch (code) {
    case 3: case 4: case 5: case 6: return CS_2022_JP;
    case 14: case 23: return CS_8859_2;
    case 17: case 24: return CS_8859_5;
    case 65: return code;
    default: break;
  }
  if ((code >= 7 && code <= 13) || code == 15 || code == 16 || (code >= 18 && code <= 22) ||
      (code >= 25 && code <= 30))
    return code;
  return 0;
}

CharsetCode mbmimecharsetpick(CharsetCode first, CharsetCode second) {
  if (first == 0) return 0;
  for (const auto &group : kVariantGroups) {
    if (InGroup(group, first) && InGroup(group, second)) return second;
  }
  return first;
}

const char *mbmimetransferencoding(CharsetCode code) { return code == CS_2022_JP ? "7bit" : "8bit"; }

char *mbmimeencodeheader(char *out, const char *text, CharsetCode mail, CharsetCode source) {
  if (!out) return out;
  std::string words;
  if (!EncodeHeader(text, mail, source, &words)) words.clear();
  std::memcpy(out, words.c_str(), words.size() + 1);
  return out;
}

int mbmimeencodeheaderlength(const char *text, CharsetCode mail, CharsetCode source) {
  std::string words;
  if (!EncodeHeader(text, mail, source, &words)) return -1;
  return words.size() > INT_MAX ? INT_MAX : static_cast<int>(words.size());
}

char *mbfgetsdecoded(char *buf, int size, FILE *file, CharsetCode from, int transfer, CharsetCode to) {
  if (!buf) return nullptr;
  if (transfer == QX_MIME_NO_READ) return buf;
  if (!file || size <= 0) return nullptr;
  try {
    return ReadDecoded(buf, size, file, from, transfer, to);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

}  // extern "C"
