// The tokenizer of the qualification language.
#include "records/qual_tokens.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx/qxfree.h"
#include "qx/utl/mbstring.h"
#include "records/keywords.h"
#include "records/record_heap.h"

namespace qx::qual {
namespace {

// How many bytes of text QualifierErrorContext shows on each side of the caret.
constexpr size_t kContextBytes = 15;

// A word runs until one of these characters, so '-', '.', '&' and '|' stay inside it: "a-b" is one
// word.
bool IsWordEnd(char c) { return c == '\0' || std::strchr("()=!<>+*/%\"' \t\n", c) != nullptr; }

// A decimal number: [sign] digits [. digits] [e [sign] digits], or
// [sign] . digits; words such as inf, nan or hexadecimal forms are no
// numbers here. The length read, or 0.
size_t ScanNumber(const char *p, double *out) {
  const char *q = p;
  if (*q == '+' || *q == '-') ++q;
  size_t digits = 0;
  while (*q >= '0' && *q <= '9') ++q, ++digits;
  if (*q == '.') {
    ++q;
    while (*q >= '0' && *q <= '9') ++q, ++digits;
  }
  // A lone sign or period has no digits and is no number, so the text falls through to the word
  // rules.
  if (!digits) return 0;
  // The exponent is taken only when a digit follows: "1e" reads as the number 1, and 'e' starts
  // the next token.
  if (*q == 'e' || *q == 'E') {
    const char *e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      q = e;
    }
  }
  // strtod parses a copy bounded to the scanned length, so it cannot read on into forms the
  // scanner refused, such as hexadecimal. For "2.5e3x" it parses "2.5e3", giving 2500 and a length
  // of 5.
  std::string text(p, static_cast<size_t>(q - p));
  *out = std::strtod(text.c_str(), nullptr);
  return text.size();
}

// Copies the text with its NUL onto the API heap. On allocation failure it returns false and
// leaves the value untouched.
bool SetText(QXValueStruct *value, const std::string &text) {
  char *t = static_cast<char *>(rec::heapAlloc(text.size() + 1));
  if (!t) return false;
  std::memcpy(t, text.c_str(), text.size() + 1);
  value->dataType = QX_DATA_TYPE_CHAR;
  value->value.text = t;
  return true;
}

// The match is a case-insensitive prefix of the rest of the text. A null or empty word never
// matches.
bool PrefixWord(const char *p, const char *word) {
  size_t n = word ? std::strlen(word) : 0;
  return n > 0 && strncasecmp(p, word, n) == 0;
}

}  // namespace

// Trace of 'it''s': the first quote found is followed by another, so "it" and one quote are kept
// and the search resumes at "s'". The next quote closes the text, giving "it's".
int32_t ReadQuotedText(const char **cursor, std::string *out) {
  const char *p = *cursor;
  char quote = *p++;
  out->clear();
  for (;;) {
    const char *close = mbstrchr(p, quote);
    if (!close) {
      *cursor = p + std::strlen(p);
      return kMsgUnclosedQuote;
    }
    out->append(p, static_cast<size_t>(close - p));
    if (close[1] == quote) {
      *out += quote;
      p = close + 2;
      continue;
    }
    *cursor = close + 1;
    return 0;
  }
}

int32_t NextQualifierToken(QXControlStruct *control, const char **cursor, const QualifierLoadContext *context,
                           int32_t *token, QXValueStruct *value, int32_t *deferredError) {
  const char *p = *cursor;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  // Tokens without a value hand back a zeroed value.
  std::memset(value, 0, sizeof *value);
  if (!*p) {
    *token = kTokEnd;
    *cursor = p;
    return 0;
  }
  struct Single {
    char c;
    int32_t token;
  };
  // These are matched before numbers, so a '-' in front of digits is always a separate minus
  // token.
  static const Single kSingles[] = {{'(', kTokOpen},  {')', kTokClose},  {'+', kTokPlus},   {'-', kTokMinus},
                                    {'*', kTokTimes}, {'/', kTokDivide}, {'%', kTokModulo}};
  for (const Single &s : kSingles) {
    if (*p == s.c) {
      *token = s.token;
      *cursor = p + 1;
      return 0;
    }
  }
  switch (*p) {
    // "==" reads the same as "=", and '<' followed by '>' gives the same token as "!=".
    case '=':
      *token = kTokEqual;
      *cursor = p + (p[1] == '=' ? 2 : 1);
      return 0;
    case '!':
      *token = p[1] == '=' ? kTokNotEqual : kTokNot;
      *cursor = p + (p[1] == '=' ? 2 : 1);
      return 0;
    case '<':
      *token = p[1] == '=' ? kTokLessEqual : p[1] == '>' ? kTokNotEqual : kTokLess;
      *cursor = p + (p[1] == '=' || p[1] == '>' ? 2 : 1);
      return 0;
    case '>':
      *token = p[1] == '=' ? kTokGreaterEqual : kTokGreater;
      *cursor = p + (p[1] == '=' ? 2 : 1);
      return 0;
    case '"':
    case '\'': {
      std::string text;
      const char *q = p;
      if (int32_t rc = ReadQuotedText(&q, &text)) {
        *cursor = q;
        return rc;
      }
      // A quoted field name may go on with unquoted parts after a period,
      // as in 'Status History'.Fixed.TIME or 'Cost'.USD.
      if (*p == '\'' && *q == '.') {
        const char *end = q;
        while (!IsWordEnd(*end)) ++end;
        text.append(q, static_cast<size_t>(end - q));
        q = end;
      }
      // A failed copy does not stop the token. The result stays 0, and the error reaches the
      // caller through *deferredError.
      if (!SetText(value, text)) *deferredError = kw::kMsgKeywordNoMemory;
      *token = *p == '"' ? kTokValue : kTokFieldWord;
      *cursor = q;
      return 0;
    }
    default: break;
  }
  // Operator words and NULL, as case-insensitive prefixes of the rest.
  struct Prefix {
    const char *word;
    int32_t token;
  };
  // The operator words are tried before numbers and words. "&&" and "||" stand for AND and OR.
  const Prefix prefixes[] = {{kw::OperatorWordText(kw::kWordLike), kTokLike},
                             {kw::OperatorWordText(kw::kWordAnd), kTokAnd},
                             {"&&", kTokAnd},
                             {kw::OperatorWordText(kw::kWordOr), kTokOr},
                             {"||", kTokOr},
                             {kw::OperatorWordText(kw::kWordNot), kTokNot},
                             {"NULL", kTokNull}};
  for (const Prefix &w : prefixes) {
    if (PrefixWord(p, w.word)) {
      *token = w.token;
      *cursor = p + std::strlen(w.word);
      return 0;
    }
  }
  double number;
  if (size_t n = ScanNumber(p, &number)) {
    // A whole number within int32 becomes an integer and anything else a real: "3.0" gives integer
    // 3, and "3000000000" gives a real.
    if (number >= INT32_MIN && number <= INT32_MAX && number == std::trunc(number)) {
      value->dataType = QX_DATA_TYPE_INTEGER;
      value->value.integerValue = static_cast<int32_t>(number);
    } else {
      value->dataType = QX_DATA_TYPE_REAL;
      value->value.realValue = number;
    }
    *token = kTokNumber;
    *cursor = p + n;
    return 0;
  }
  // A word; "$KEYWORD$-" gives the minus back as its own token.
  const char *end = p;
  while (!IsWordEnd(*end)) ++end;
  size_t len = static_cast<size_t>(end - p);
  int32_t number32;
  // For "$NAME$- 1" the word is "$NAME$-" (len 8); when NAME (len-3 = 4 bytes) is a keyword, len
  // drops to 7, and the cursor stays on the '-'.
  if (len > 3 && p[0] == '$' && p[len - 2] == '$' && p[len - 1] == '-' &&
      kw::LookupKeyword(p + 1, len - 3, &number32))
    --len;
  std::string word(p, len);
  *cursor = p + len;
  *token = kTokFieldWord;
  if (!SetText(value, word)) {
    *deferredError = kw::kMsgKeywordNoMemory;
    return 0;
  }
  char work[kw::kKeywordValueSize];
  char *allocated = nullptr;
  int32_t error = 0;
  // The copied text is kept, since a whole keyword replaces the value's contents and the text must
  // then be released here.
  char *written = value->value.text;
  ExpandKeywords(control, work, written, value, context, nullptr, QX_KEYWORD_MODE_VALUE, &allocated, &error);
  // The expansion's own allocation is released whatever the outcome.
  rec::heapFree(allocated);
  if (error) *deferredError = error;
  if (value->dataType != QX_DATA_TYPE_CHAR) {
    // A whole keyword: the value now holds its number (or is null); the
    // written text is no longer needed.
    rec::heapFree(written);
    *token = kTokValue;
  }
  return 0;
}

std::string QualifierErrorContext(int32_t position, const char *text) {
  // A position equal to the text length is allowed and puts the caret at the end.
  if (!text || position < 0 || static_cast<size_t>(position) > std::strlen(text)) return {};
  size_t pos = static_cast<size_t>(position);
  char head[48];
  std::snprintf(head, sizeof head, "position %d   (", position);
  std::string out = head;
  // From position 16 on, the head is "..." plus the 15 bytes before the caret. Below 16 it is all
  // the bytes before the caret, with no ellipsis.
  if (pos >= 16) out += "..." + std::string(text + pos - kContextBytes, kContextBytes);
  else out.append(text, pos);
  out += "^";
  const char *rest = text + pos;
  size_t restLen = std::strlen(rest);
  // A tail longer than 15 bytes is cut with mbidx and marked with "...".
  size_t take = restLen <= kContextBytes ? restLen : static_cast<size_t>(mbidx(rest, kContextBytes));
  out.append(rest, take);
  out += take < restLen ? "...)" : ")";
  return out;
}

}  // namespace qx::qual
