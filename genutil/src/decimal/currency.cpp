// Currency amounts: a decimal portion and a trailing three-letter code in
// one text, split on demand and converted through the decimal base.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/cmn/cgndecimal.h"

namespace {
char *NewText(const std::string &s) {
  // The copy lives on the C heap and is released with free; the result is null when allocation
  // fails.
  char *out = static_cast<char *>(std::malloc(s.size() + 1));
  if (out != nullptr) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}
std::string Trim(const std::string &s) {
  // Only spaces are trimmed, not tabs; a text of spaces alone gives an empty string.
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}
}  // namespace

CGNCurrency::CGNCurrency() : m_split(0) { Init(); }
CGNCurrency::CGNCurrency(const CGNString &text) : CGNCurrency() { m_buffer = text; }
CGNCurrency::CGNCurrency(const CGNCurrency &other) : CGNDecimal(), m_split(0) {
  Init();
  *this = other;
}
CGNCurrency::CGNCurrency(CLCLocale *locale) : CGNDecimal(locale), m_split(0) { Init(); }
CGNCurrency::~CGNCurrency() = default;

void CGNCurrency::Init() {
  m_displayCurrency.Empty();
  m_buffer.Empty();
  m_codePortion.Empty();
  m_split = 0;
  InitValue();
}
void CGNCurrency::Empty() { Init(); }

// The value is empty only when both the whole text and its split-off amount are empty.
unsigned char CGNCurrency::IsEmpty() const { return m_rawBuffer.IsEmpty() && m_buffer.IsEmpty() ? 1 : 0; }

CGNCurrency &CGNCurrency::operator=(const CGNCurrency &other) {
  if (this == &other) return *this;
  m_displayCurrency = other.m_displayCurrency;
  m_buffer = other.m_buffer;
  m_codePortion = other.m_codePortion;
  CGNDecimal::operator=(other);
  // The split is marked stale, so the next access splits this object's own text again.
  m_split = 0;
  return *this;
}

CGNCurrency &CGNCurrency::operator=(const CGNString &text) {
  // An empty text resets every field; any other text is stored whole and split later.
  if (text.IsEmpty()) {
    Init();
  } else {
    m_buffer = text;
    m_split = 0;
  }
  return *this;
}

// Only the whole texts are compared, so "10 usd" and "10 USD" are unequal.
unsigned char CGNCurrency::operator==(const CGNCurrency &other) const { return m_buffer == other.m_buffer; }
CGNString CGNCurrency::GetBuffer() const { return m_buffer; }
void CGNCurrency::SetBuffer(CGNString &text) {
  m_buffer = text;
  m_split = 0;
}
CGNString &CGNCurrency::GetDisplayCurrency() { return m_displayCurrency; }

CGNString &CGNCurrency::GetCodePortion() {
  // The text is split on first use and again after any change marks it stale.
  if (!IsEmpty() && !m_split) SplitIfNeeded();
  return m_codePortion;
}
CGNString &CGNCurrency::GetDecimalPortion() {
  if (!IsEmpty() && !m_split) SplitIfNeeded();
  return m_rawBuffer;
}

// A run of exactly three trailing letters becomes the code and the rest, trimmed, the amount: "
// 12.50 usd " gives "12.50" and "usd"; "12.5" gives "12.5" and an empty code. Both outputs are
// heap texts that the caller frees.
unsigned char CGNCurrency::ParseCurrency(char *text, char **decimal, char **code) {
  if (text == nullptr || decimal == nullptr || code == nullptr) return 0;
  *decimal = *code = nullptr;
  std::string s = text;
  std::string t = Trim(s);
  // A text of spaces alone fails; an empty text succeeds with two empty outputs.
  if (!s.empty() && t.empty()) return 0;
  size_t letters = 0;
  while (letters < 3 && letters < t.size() && std::isalpha(static_cast<unsigned char>(t[t.size() - 1 - letters])))
    ++letters;
  std::string codeText = letters == 3 ? t.substr(t.size() - 3) : "";
  std::string decimalText = Trim(t.substr(0, t.size() - codeText.size()));
  // "ab" gives an empty amount and, with fewer than three letters, an empty code.
  if (letters == t.size() && letters < 3) decimalText.clear();  // one or two letters alone
  *decimal = NewText(decimalText);
  *code = NewText(codeText);
  // When either allocation fails, both outputs are freed and set to null, so the caller frees
  // nothing.
  if (*decimal == nullptr || *code == nullptr) {
    std::free(*decimal);
    std::free(*code);
    *decimal = *code = nullptr;
    return 0;
  }
  return 1;
}

void CGNCurrency::SplitIfNeeded() {
  // The split flag is set only on success, so a failed split is tried again on the next call.
  if (m_split) return;
  char *decimal = nullptr, *code = nullptr;
  // The text is copied because ParseCurrency takes a writable pointer; both outputs are freed
  // after they are copied into the members.
  std::string buffer = static_cast<const char *>(m_buffer);
  if (ParseCurrency(&buffer[0], &decimal, &code)) {
    m_split = 1;
    m_rawBuffer = decimal;
    m_codePortion = code;
  } else {
    m_rawBuffer.Empty();
    m_codePortion.Empty();
  }
  std::free(decimal);
  std::free(code);
}

unsigned char CGNCurrency::FormatCurrency(bool regional, unsigned char useGrouping) {
  SplitIfNeeded();
  // With no amount, only the code is shown.
  if (m_rawBuffer.IsEmpty()) {
    m_displayCurrency = m_codePortion;
    return 1;
  }
  // The conversion writes the amount into the display buffer inherited from the decimal base; the
  // code is appended after it.
  unsigned char converted = regional ? ConvertToRegionalLocale(useGrouping) : ConvertToCLocale(1);
  if (!converted) {
    // An amount that is no number is shown as it stands, and the caller
    // learns that it was not converted.
    ResetDisplayBuffer();
    return 0;
  }
  ShowWithCode(m_displayBuffer);
  return 1;
}

unsigned char CGNCurrency::FormatCurrencyToCLocale() { return FormatCurrency(false, 0); }
unsigned char CGNCurrency::FormatCurrencyToRegional(unsigned char useGrouping) {
  return FormatCurrency(true, useGrouping);
}

void CGNCurrency::UpdateDecimalPortion(CGNString &decimal) {
  SplitIfNeeded();
  m_displayCurrency.Empty();
  // The whole text is rebuilt as amount, space and code, so decimal "7" with code "usd" gives "7
  // usd"; the display text is cleared and the split marked stale.
  m_rawBuffer = decimal;
  m_buffer = decimal;
  if (!m_codePortion.IsEmpty()) {
    m_buffer += " ";
    m_buffer += m_codePortion;
  }
  m_split = 0;
}

void CGNCurrency::UpdateCodePortion(CGNString &code) {
  SplitIfNeeded();
  m_displayCurrency.Empty();
  m_codePortion = code;
  // An empty code leaves the whole text as the amount alone.
  m_buffer = m_rawBuffer;
  if (!code.IsEmpty()) {
    m_buffer += " ";
    m_buffer += code;
  }
  m_split = 0;
}

void CGNCurrency::ResetDisplayBuffer() {
  if (m_rawBuffer.IsEmpty()) {
    m_displayCurrency = m_codePortion;
    return;
  }
  ShowWithCode(m_rawBuffer);
}

void CGNCurrency::ShowWithCode(const CGNString &amount) {
  // The stored code itself is made upper case, so later reads of the code portion also return
  // upper case.
  m_codePortion.ToUpper();
  m_displayCurrency = amount;
  if (!m_codePortion.IsEmpty()) {
    m_displayCurrency += " ";
    m_displayCurrency += m_codePortion;
  }
}
