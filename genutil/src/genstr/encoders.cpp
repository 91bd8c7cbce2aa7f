// CGNString members that rewrite a whole string for another medium: entity
// encoding for HTML and XML, JavaScript string escapes, quote doubling,
// backslash escapes, UTF-8 and URL conversions, the Japanese width
// conversions used for XML tag names and the charset declaration of an HTML
// page.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mbutil/mbcore.h"
#include "qx/cmn/cgnstring.h"
#include "qx/cmn/mbconvert.h"
#include "qx/cmn/mblocale.h"
#include "qx/cmn/mbutil.h"

using qxcmn::FromWide;
using qxcmn::ToWide;

namespace {

// One replacement step of an encoder: every `what` becomes `with`.
struct Step {
  const char *what;
  const char *with;
};

// The encoders: steps run in order over the whole text, "&" always first so
// that the entities written by later steps are never encoded again.
const Step kHtml[] = {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\r\n", "<br>"}, {"\n", "<br>"}};
const Step kHtmlTextArea[] = {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}};
const Step kHtmlQuoted[] = {{"&", "&amp;"}, {"\r", "&#13;"}, {"\n", "&#10;"}, {"\"", "&quot;"}};
const Step kXml[] = {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"'", "&apos;"}, {"\"", "&quot;"}};
const Step kJavaScript[] = {{"\\", "\\\\"}, {"\r", "\\r"}, {"\n", "\\n"}, {"\"", "\\\""}, {"'", "\\'"}};
const Step kJavaScriptFlat[] = {{"\\", "\\\\"}, {"\r", " "}, {"\n", " "}, {"\"", "\\\""}, {"'", "\\'"}};

// Replaces every occurrence of what (not empty) in text, scanning left to
// right and resuming after each match; false when nothing was found.
template <class Text>
bool ReplaceAll(Text &text, const Text &what, const Text &with) {
  if (text.empty() || what.empty()) return false;
  Text out;
  size_t from = 0, found = 0;
  for (size_t at; (at = text.find(what, from)) != Text::npos; from = at + what.size(), ++found) {
    out.append(text, from, at - from);
    out += with;
  }
  if (found == 0) return false;
  out.append(text, from, Text::npos);
  text.swap(out);
  return true;
}

std::u16string Wide(const char *s) {
  std::u16string out;
  if (s != nullptr) ToWide(s, std::strlen(s), out);
  return out;
}

// The UTF-16 unit of one byte of the current code set, 0 when it is none.
char16_t UnitOfByte(char c) {
  std::u16string unit;
  if (c == '\0' || !ToWide(&c, 1, unit) || unit.size() != 1) return 0;
  return unit[0];
}

// Full-width digits, small and capital letters as Shift_JIS byte pairs, and
// their ASCII partners position by position.
const char kFullWidth[] =
    "\x82\x4F\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57\x82\x58"
    "\x82\x81\x82\x82\x82\x83\x82\x84\x82\x85\x82\x86\x82\x87\x82\x88\x82\x89\x82\x8A"
    "\x82\x8B\x82\x8C\x82\x8D\x82\x8E\x82\x8F\x82\x90\x82\x91\x82\x92\x82\x93\x82\x94"
    "\x82\x95\x82\x96\x82\x97\x82\x98\x82\x99\x82\x9A"
    "\x82\x60\x82\x61\x82\x62\x82\x63\x82\x64\x82\x65\x82\x66\x82\x67\x82\x68\x82\x69"
    "\x82\x6A\x82\x6B\x82\x6C\x82\x6D\x82\x6E\x82\x6F\x82\x70\x82\x71\x82\x72\x82\x73"
    "\x82\x74\x82\x75\x82\x76\x82\x77\x82\x78\x82\x79";
const char kAscii[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

const char kCharsetDeclaration[] = "content=\"text/html; charset=";
const char kDeclarationEnd[] = "\">";

}  // namespace

// ---- encoders ----

// Runs replacement steps over the UTF-16 copy in a multibyte code set (so no
// byte of a double-byte character is taken for a markup character) and over
// the bytes otherwise.
void CGNString::RunSteps(const void *steps, unsigned count) {
  const Step *table = static_cast<const Step *>(steps);
  if (m_numBytes == 0) return;
  if (mbIsMultiByte()) {
    EnsureWide();
    std::u16string text(reinterpret_cast<const char16_t *>(m_wzBuffer), m_numChars);
    bool changed = false;
    for (unsigned i = 0; i < count && !text.empty(); ++i)
      changed |= ReplaceAll(text, Wide(table[i].what), Wide(table[i].with));
    if (changed) SetWide(reinterpret_cast<const unsigned short *>(text.data()), static_cast<unsigned>(text.size()));
  } else {
    FreeWide();
    std::string text(m_data, m_numBytes);
    bool changed = false;
    for (unsigned i = 0; i < count && !text.empty(); ++i)
      changed |= ReplaceAll(text, std::string(table[i].what), std::string(table[i].with));
    if (changed) SetBytes(text.data(), static_cast<unsigned>(text.size()));
  }
}

void CGNString::EncodeHtmlString() { RunSteps(kHtml, sizeof kHtml / sizeof *kHtml); }
void CGNString::EncodeHtmlStringTextArea() { RunSteps(kHtmlTextArea, sizeof kHtmlTextArea / sizeof *kHtmlTextArea); }
void CGNString::EncodeHtmlQuotedString() { RunSteps(kHtmlQuoted, sizeof kHtmlQuoted / sizeof *kHtmlQuoted); }
void CGNString::EncodeXMLString() { RunSteps(kXml, sizeof kXml / sizeof *kXml); }
void CGNString::EncodeJavaScriptQuotedString(unsigned char flatten) {
  if (flatten)
    RunSteps(kJavaScriptFlat, sizeof kJavaScriptFlat / sizeof *kJavaScriptFlat);
  else
    RunSteps(kJavaScript, sizeof kJavaScript / sizeof *kJavaScript);
}
void CGNString::EncodeReplace(const char *what, const char *with) {
  if (what == nullptr || *what == '\0') return;
  const Step step = {what, with != nullptr ? with : ""};
  RunSteps(&step, 1);
}

// ---- quotes and backslash escapes ----

void CGNString::ExpandQuotes(char q) {
  char16_t unit = UnitOfByte(q);
  if (unit == 0 || m_numBytes == 0) return;
  EnsureWide();
  std::u16string text;
  text.reserve(2 * m_numChars + 1);
  for (unsigned i = 0; i < m_numChars; ++i) {
    text += static_cast<char16_t>(m_wzBuffer[i]);
    if (m_wzBuffer[i] == unit) text += unit;
  }
  SetWide(reinterpret_cast<const unsigned short *>(text.data()), static_cast<unsigned>(text.size()));
}

void CGNString::UnexpandQuotes(char q) {
  char16_t unit = UnitOfByte(q);
  if (unit == 0 || m_numBytes == 0) return;
  EnsureWide();
  std::u16string text;
  for (unsigned i = 0; i < m_numChars; ++i) {
    text += static_cast<char16_t>(m_wzBuffer[i]);
    if (m_wzBuffer[i] == unit && i + 1 < m_numChars && m_wzBuffer[i + 1] == unit) ++i;
  }
  SetWide(reinterpret_cast<const unsigned short *>(text.data()), static_cast<unsigned>(text.size()));
}

namespace {

// Control characters and their escape letters; the first four are both
// written and read, form feed and the double quote are only written, tab is
// only read.
struct Escape {
  char16_t unit;
  char16_t letter;
  bool write, read;
};
const Escape kEscapes[] = {{u'\n', u'n', true, true}, {u'\r', u'r', true, true}, {u'\b', u'b', true, true},
                           {u'\\', u'\\', true, true}, {u'\f', u'f', true, false}, {u'"', u'"', true, false},
                           {u'\t', u't', false, true}};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value of the leading digits among count units at p.
int LeadingNumber(const char16_t *p, size_t count) {
  int value = 0;
  for (size_t i = 0; i < count && IsDigit(p[i]); ++i) value = value * 10 + (p[i] - u'0');
  return value;
}

}  // namespace

void CGNString::ExpandSpecials() {
  if (m_numBytes == 0) return;
  EnsureWide();
  std::u16string text;
  for (unsigned i = 0; i < m_numChars; ++i) {
    char16_t c = static_cast<char16_t>(m_wzBuffer[i]);
    const Escape *escape = nullptr;
    for (const Escape &e : kEscapes)
      if (e.write && e.unit == c) escape = &e;
    if (escape != nullptr) {
      text += u'\\';
      text += escape->letter;
    } else {
      text += c;
    }
  }
  SetWide(reinterpret_cast<const unsigned short *>(text.data()), static_cast<unsigned>(text.size()));
}

void CGNString::UnexpandSpecials() {
  if (m_numBytes == 0) return;
  EnsureWide();
  const std::u16string in(reinterpret_cast<const char16_t *>(m_wzBuffer), m_numChars);
  std::u16string text;
  size_t i = 0;
  while (i < in.size()) {
    char16_t c = in[i];
    if (c != u'\\' || i + 1 == in.size()) {
      text += c;
      ++i;
      continue;
    }
    char16_t next = in[i + 1];
    const Escape *escape = nullptr;
    for (const Escape &e : kEscapes)
      if (e.read && e.letter == next) escape = &e;
    if (escape != nullptr) {
      text += escape->unit;
      i += 2;
    } else if (IsDigit(next)) {
      size_t taken = std::min<size_t>(3, in.size() - i - 1);
      int value = LeadingNumber(in.data() + i + 1, taken);
      if (value > 255) {
        taken = 2;
        value = LeadingNumber(in.data() + i + 1, taken);
      }
      if (value != 0) {
        char byte = static_cast<char>(value);
        std::u16string unit;
        ToWide(&byte, 1, unit);
        text += unit;
      }
      i += 1 + taken;
    } else {
      text += c;  // the escape stays; the next character is read normally
      ++i;
    }
  }
  SetWide(reinterpret_cast<const unsigned short *>(text.data()), static_cast<unsigned>(text.size()));
}

// ---- conversions ----

// Replaces the text by what a conversion of its bytes gives (a heap text
// freed here); a failed conversion leaves the string empty.
void CGNString::TakeConverted(char *converted, bool ok) {
  if (ok && converted != nullptr)
    SetBytes(converted, static_cast<unsigned>(std::strlen(converted)));
  else
    Empty();
  std::free(converted);
}

void CGNString::ConvertToUTF8(char *locale) {
  char *out = nullptr;
  bool ok = mbConvertToUTF8(m_data, &out, locale) != 0;
  TakeConverted(out, ok);
}

void CGNString::ConvertFromUTF8() {
  char *out = nullptr;
  bool ok = mbConvertFromUTF8(m_data, &out) != 0;
  TakeConverted(out, ok);
}

void CGNString::UrlDecode() {
  char *out = nullptr;
  mbUrlDecode(m_data, &out);
  TakeConverted(out, true);
}

void CGNString::ConvertSingleToDouble() {
  char *out = nullptr;
  mbHanToZenStr(m_data, &out);
  TakeConverted(out, true);
}

// Full-width digits and Latin letters to ASCII. The full-width table is
// read as text of the current code set; a pair that does not read as one
// non-ASCII character there (any code set but Shift_JIS) is left out, so no
// ASCII character is ever rewritten.
void CGNString::ConvertRomanjiToASCII() {
  if (m_numBytes == 0) return;
  std::u16string from, to;
  for (size_t k = 0; k + 1 < sizeof kAscii; ++k) {
    std::u16string unit;
    if (ToWide(kFullWidth + 2 * k, 2, unit) && unit.size() == 1 && unit[0] >= 0x80) {
      from += unit[0];
      to += static_cast<char16_t>(kAscii[k]);
    }
  }
  if (from.empty()) return;
  EnsureWide();
  std::u16string text(reinterpret_cast<const char16_t *>(m_wzBuffer), m_numChars);
  bool changed = false;
  for (char16_t &c : text) {
    size_t at = from.find(c);
    if (at != std::u16string::npos) {
      c = to[at];
      changed = true;
    }
  }
  if (changed) SetWide(reinterpret_cast<const unsigned short *>(text.data()), static_cast<unsigned>(text.size()));
}

void CGNString::ConvertSpecialAlphaNumForXMLTag() {
  if (!mbIsJapanese()) return;
  ConvertSingleToDouble();
  ConvertRomanjiToASCII();
}

// ---- charset declaration of an HTML page ----

CGNString CGNString::GetEncodingStringForHTML(CGNString &locale) {
  const char *name = locale.IsEmpty() ? nullptr : mbDefaultCodePageForLocale(locale);
  char charset[64] = "";
  if (name == nullptr) {
    SetCharset(charset, mbGetLocaleCodeSet());
    name = charset;
  }
  CGNString out(kCharsetDeclaration);
  out += name;
  out += kDeclarationEnd;
  return out;
}

void CGNString::ReplaceEncodingStringInHTML(CGNString &locale) {
  const char *start = qxcmn::FindOnBoundary(m_data, kCharsetDeclaration);
  if (start == nullptr) return;
  const char *end = qxcmn::FindOnBoundary(start, kDeclarationEnd);
  if (end == nullptr) return;
  end += std::strlen(kDeclarationEnd);
  CGNString declaration = GetEncodingStringForHTML(locale);
  std::string text(m_data, static_cast<size_t>(start - m_data));
  text.append(declaration, declaration.GetLength());
  text.append(end);
  SetBytes(text.data(), static_cast<unsigned>(text.size()));
}
