// The tokens of the qualification language and the context text of a parse
// error.
#ifndef QX_API_RECORDS_QUAL_TOKENS_H
#define QX_API_RECORDS_QUAL_TOKENS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "qx/api/qualtext.h"
#include "qx/api/session.h"

namespace qx::qual {

enum QualifierToken : int32_t {
  kTokEnd = 0,
  kTokOpen = 1,
  kTokClose = 2,
  kTokEqual = 3,
  kTokNotEqual = 4,
  kTokLess = 5,
  kTokLessEqual = 6,
  kTokGreater = 7,
  kTokGreaterEqual = 8,
  kTokLike = 9,
  kTokPlus = 10,
  kTokMinus = 11,
  kTokTimes = 12,
  kTokDivide = 13,
  kTokModulo = 14,
  kTokAnd = 15,
  kTokOr = 16,
  kTokNot = 17,
  kTokNull = 18,
  kTokNumber = 19,
  kTokValue = 20,
  kTokFieldWord = 21,
};

constexpr int32_t kMsgUnclosedQuote = 1580;

// Reads the quoted text at *cursor (which stands on the opening quote) up
// to the matching quote; a doubled quote inside stands for one. 0 with the
// cursor after the closing quote, or 1580 with the cursor at the end.
int32_t ReadQuotedText(const char **cursor, std::string *out);

// Reads the next token of text at *cursor. Tokens that carry a value fill
// *value (its text on the API heap; the caller releases it with the value's
// free routine). *deferredError receives 154 when a keyword expansion ran
// out of memory. Result 0 or 1580.
int32_t NextQualifierToken(QXControlStruct *control, const char **cursor, const QualifierLoadContext *context,
                           int32_t *token, QXValueStruct *value, int32_t *deferredError);

// "position N   (...before^after...)" for an error at position of text;
// empty for a position outside the text.
std::string QualifierErrorContext(int32_t position, const char *text);

}  // namespace qx::qual

#endif
