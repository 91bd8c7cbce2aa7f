// Keywords written between dollar signs: the localized word table, lookup,
// the client-side values and the substitution in texts.
#ifndef QX_API_RECORDS_KEYWORDS_H
#define QX_API_RECORDS_KEYWORDS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qx/api/qualtext.h"
#include "qx/api/session.h"
#include "qx/qxstatus.h"

namespace qx::kw {

constexpr int32_t kKeywordCount = 43;  // numbers 0 to 42
constexpr int32_t kNullKeyword = -1;
constexpr int32_t kMsgKeywordNoMemory = 154;
constexpr size_t kKeywordValueSize = 256;  // 255 bytes of text

// The words of the qualification language kept in the same table.
enum OperatorWord : int { kWordLike, kWordAnd, kWordOr, kWordNot, kWordUser, kWordTime };
enum CurrencyPartWord : int { kPartValue, kPartType, kPartDate };

// Builds the table once per process: 0, or the highest message type of
// status after error 154 was appended (no memory).
uint32_t LoadKeywordTable(QXStatusList *status);
// The words; null while the table cannot be built.
const char *KeywordWord(int32_t number);  // 0 to 42
const char *NullWord();
const char *OperatorWordText(OperatorWord which);
const char *CurrencyPartWordText(CurrencyPartWord which);

// Whether name (length bytes) is a keyword; *number receives its number
// (also for "-n" with n above 42, which is not a keyword).
bool LookupKeyword(const char *name, size_t length, int32_t *number);

// What the client knows only through the server or the session. The default
// source answers every question with a failure (empty values).
class KeywordSource {
 public:
  virtual ~KeywordSource() = default;
  // Names and ids of the groups of the control record's user.
  virtual bool groups(QXControlStruct *control, std::vector<std::pair<std::string, int32_t>> *out);
  // The character value of a server-information option.
  virtual bool serverInfoText(QXControlStruct *control, uint32_t option, std::string *out);
  // The server's time (server-information option 116).
  virtual bool serverTime(QXControlStruct *control, QXTimestamp *out);
  virtual std::string lastEntryId();
  virtual int32_t lastMatchCount();
  virtual bool bulkTransactionOpen();
};
// Installs the source (null: the default one); the caller keeps it alive.
void SetKeywordSource(KeywordSource *source);

// The platform's descriptions for HARDWARE and OS, replaceable in tests.
struct PlatformInfo {
  std::string machine;  // as uname reports it
  std::string release;
};
void SetPlatformInfoForTest(const PlatformInfo *info);

// The value text of keyword `number` into buffer (256 bytes).
char *GetKeywordValue(QXControlStruct *control, int32_t number, const char *defaultText,
                      const QualifierLoadContext *context, const char *otherText, int32_t *error, char *buffer);

}  // namespace qx::kw

#endif
