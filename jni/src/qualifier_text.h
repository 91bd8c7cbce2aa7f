// Qualification text in the bridge: the parser that turns text into a
// qualifier tree without asking the server, the formatter that writes a tree
// back as text, and the readers of date and time literals. The parser runs
// the API's precedence engine with tokens, literals and errors of its own.
//
// Both work inside one native call: the native puts a QualifierParseContext
// into the thread's qualifier slot, and the parser, the formatter and the
// lookup callbacks read it from there.
#ifndef QX_JNI_QUALIFIER_TEXT_H
#define QX_JNI_QUALIFIER_TEXT_H

#include <jni.h>
#include <stdint.h>

#include "qx/api/session.h"
#include "qx/qxrecords.h"

// One field as the parser sees it.
struct QualifierFieldRecord {
  uint32_t fieldId;
  char name[255];
  QXDataType dataType;
  QXFieldLimitStruct limits;
};

struct QualifierFieldList {
  uint32_t count;
  QualifierFieldRecord *records;
};

// The lookups a QXQualifierHelper answers. The field record is new
// (FreeQualifierFieldRecord); the alias a new text (QXHeapFree).
typedef QualifierFieldRecord *(*QualifierFieldLookup)(const char *name, int which);
typedef char *(*QualifierEnumAliasLookup)(const char *fieldIdText, uint32_t value);
typedef int32_t (*QualifierEnumValueLookup)(const char *fieldIdText, const char *alias);

struct QualifierParseContext {
  char locale[65];
  char charset[16];
  char timeZone[65];
  char customDateFormat[33];
  char customTimeFormat[33];
  char separators[16];
  // Kept in the record; the engine tracks its parentheses itself.
  uint8_t parenthesisKinds[64];
  uint8_t parseFlag;
  uint32_t lastFieldId;
  int32_t mode;
  jobject helper;
  jclass helperClass;
  jmethodID getLocalField;
  jmethodID getRemoteField;
  jmethodID getEnumAliasFromValue;
  jmethodID getEnumValueFromAlias;
  QualifierFieldLookup lookupField;
  QualifierEnumAliasLookup lookupAlias;
  QualifierEnumValueLookup lookupValue;
};

namespace qxjni {

// Message numbers of the parser and formatter.
constexpr int32_t kQualCurrencyText = 982;
constexpr int32_t kQualNoMemory = 154;
constexpr int32_t kQualNoWordMemory = 300;
constexpr int32_t kQualUnclosedQuote = 1580;
constexpr int32_t kQualTextAfterQualifier = 1581;
constexpr int32_t kQualBadTokenAfterRelation = 1582;
constexpr int32_t kQualNoRelationalOperator = 1583;
constexpr int32_t kQualOperandExpected = 1584;
constexpr int32_t kQualTooManyParentheses = 1585;
constexpr int32_t kQualParenthesesOpen = 1586;
constexpr int32_t kQualUnknownField = 1587;
constexpr int32_t kQualUnknownAlias = 1588;
constexpr int32_t kQualTwoDecimalSeparators = 8735;
constexpr int32_t kQualNoContext = 8747;

// The token kinds of NextQualifierTextToken.
enum QualifierTextToken : int32_t {
  kQtEnd = 0,
  kQtOpen = 1,
  kQtClose = 2,
  kQtEqual = 3,
  kQtNotEqual = 4,
  kQtLess = 5,
  kQtLessEqual = 6,
  kQtGreater = 7,
  kQtGreaterEqual = 8,
  kQtLike = 9,
  kQtPlus = 10,
  kQtMinus = 11,
  kQtTimes = 12,
  kQtDivide = 13,
  kQtModulo = 14,
  kQtAnd = 15,
  kQtOr = 16,
  kQtNot = 17,
  kQtNull = 18,
  kQtNumber = 19,
  kQtText = 20,
  kQtName = 21,
  kQtDollarName = 22,
  kQtExternal = 26,
};

// The context of the calling thread, or null.
QualifierParseContext *CurrentQualifierContext();
// Puts a context into the slot (null takes it out).
void SetQualifierContext(QualifierParseContext *context);

// ---- tables --------------------------------------------------------------

constexpr int kQualifierKeywordCount = 44;  // 43 keywords and NULL
constexpr int kQualifierKeywordNull = -1;
constexpr int kQualifierKeywordNone = -2;
enum QualifierWord { kWordLike, kWordAnd, kWordOr, kWordNot, kWordUser, kWordTime, kQualifierWordCount };

struct LocaleSeparatorRow {
  const char *locale;
  const char *decimal;
  const char *grouping;
};
constexpr int kLocaleSeparatorRows = 105;

// Fills the keyword and word tables; called once at load.
void InitQualifierKeywords();
const char *QualifierWordText(QualifierWord word);
// The keyword name of a number 0-42, "NULL" for -1, else null.
const char *KeywordNumberToName(int number);
// 0-42, -1 for NULL, -2 for none.
int LookupQualifierKeyword(const char *text, bool timeKeywordsOnly, bool dollarFormsOnly);
const LocaleSeparatorRow *FindSeparatorRow(const char *locale);
// The row of a locale, the en_US row when it has none.
const LocaleSeparatorRow &SeparatorRowOrDefault(const char *locale);
const LocaleSeparatorRow *LocaleSeparatorTable();

// ---- parser ---------------------------------------------------------------

int32_t ParseQualifierText(QXControlStruct *control, const char *text, QXQualifierStruct *qualifier,
                           int32_t *errorOffset, const QualifierFieldList *localFields,
                           const QualifierFieldList *remoteFields, int32_t mode);

// Reads one token of text; *value (owned) holds the literal or name.
int32_t NextQualifierTextToken(const QXControlStruct *control, const char *text, int32_t *kind,
                               QXValueStruct *value, const char **next);

// The relation flags an operand's resolution sets.
struct OperandFlags {
  const QualifierFieldRecord *enumField = nullptr;
  bool time = false;
  bool date = false;
  bool timeOfDay = false;
  bool currency = false;
};

// Resolves a literal, name or keyword token into *operand. *fieldRecord
// receives the record of the field met (owned by the list, or new from the
// lookup callback when *callbackRecord is set).
int32_t ResolveOperand(int32_t kind, QXValueStruct *tokenValue, QXFieldValueOrArithStruct *operand,
                       const QualifierFieldRecord **fieldRecord, bool *callbackRecord, OperandFlags *flags,
                       const QualifierFieldList *localFields, const QualifierFieldList *remoteFields);

// The alias of an enumeration value (a new text, QXHeapFree), or null.
char *EnumValueToAlias(uint32_t fieldId, uint32_t value, const QXFieldLimitStruct *limits);
int32_t EnumAliasToValue(uint32_t fieldId, const char *alias, int length, const QXFieldLimitStruct *limits);

int32_t ParseCurrencyText(const QXControlStruct *control, const char *text, QXValueStruct *result);

void FreeQualifierFieldRecord(QualifierFieldRecord *record);

// ---- formatter -----------------------------------------------------------

// *text receives a new text (QXHeapFree). Result 0 or an error number.
int32_t FormatQualifierText(QXControlStruct *control, const QXQualifierStruct *qualifier, char **text,
                            const QualifierFieldList *localFields, const QualifierFieldList *remoteFields,
                            int noOuterParentheses, int32_t mode, int noPrefixes);

// ---- date and time literals ------------------------------------------------

bool ParseTimestampText(const char *text, int32_t *seconds);
bool ParseDateText(const char *text, int32_t *julianDay);
bool ParseTimeOfDayText(const char *text, int32_t *seconds);

}  // namespace qxjni

#endif
