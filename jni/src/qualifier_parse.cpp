// The bridge's qualification parser: its tokens (numbers read with the
// separators of the caller's locale, keywords in dollar signs, EXTERNAL),
// field names resolved against the caller's field lists or through the
// QXQualifierHelper callbacks, status-history and currency-part references,
// and the literals converted to the type of the field they are compared
// with. The precedence engine is the API's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qualifier_text.h"
#include "qx/qxfree.h"
#include "qx/utl/mbstring.h"
#include "qx/utl/osprim.h"
#include "records/qual_engine.h"

namespace qxjni {

// 0xFFFFFFFF marks the thread-local slot as not yet allocated.
extern uint32_t g_qualifierSlot;

// Returns nullptr until SetQualifierContext has allocated the slot. Each thread reads its own
// value from the slot.
QualifierParseContext *CurrentQualifierContext() {
  if (g_qualifierSlot == 0xFFFFFFFFu) return nullptr;
  return static_cast<QualifierParseContext *>(ostlsget(g_qualifierSlot));
}

void SetQualifierContext(QualifierParseContext *context) {
  // The slot is allocated on the first set, so only a set makes later gets return a context.
  if (g_qualifierSlot == 0xFFFFFFFFu) ostlsalloc(&g_qualifierSlot);
  ostlsset(g_qualifierSlot, context);
}

// The limits are freed before the block that holds them, and a null record is ignored.
void FreeQualifierFieldRecord(QualifierFieldRecord *record) {
  if (!record) return;
  FreeQXFieldLimitStruct(&record->limits, 0);
  QXHeapFree(record);
}

namespace {

// ---- tokens -------------------------------------------------------------------

struct Symbol {
  const char *text;
  int32_t kind;
};
// Longer forms first.
constexpr Symbol kSymbols[] = {{"==", kQtEqual}, {"!=", kQtNotEqual}, {"<>", kQtNotEqual}, {"<=", kQtLessEqual},
                               {">=", kQtGreaterEqual}, {"&&", kQtAnd}, {"||", kQtOr},   {"=", kQtEqual},
                               {"<", kQtLess},   {">", kQtGreater},  {"(", kQtOpen},     {")", kQtClose},
                               {"+", kQtPlus},   {"-", kQtMinus},    {"*", kQtTimes},    {"/", kQtDivide},
                               {"%", kQtModulo}, {"!", kQtNot}};

// An entry with word -1 is spelled by its own text. Any other entry is spelled by
// QualifierWordText.
struct WordToken {
  int word;  // a QualifierWord, or -1 with the text below
  const char *text;
  int32_t kind;
};
// Entries are tried in order and matched case-insensitively against the start of the text.
constexpr WordToken kWords[] = {{kWordLike, nullptr, kQtLike}, {kWordAnd, nullptr, kQtAnd},
                                {kWordOr, nullptr, kQtOr},     {kWordNot, nullptr, kQtNot},
                                {-1, "NULL", kQtNull},         {-1, "EXTERNAL", kQtExternal}};

// '-', '.', '$', '&' and '|' do not end a bare word, so "TR.5" and "a-b" are each read as one
// word.
bool EndsBareWord(char c) { return c == '\0' || std::strchr("()=!<>+*/%\"' \t\n", c) != nullptr; }

// Returns nullptr when allocation fails. The copy is always terminated.
char *HeapText(const char *s, size_t n) {
  char *t = static_cast<char *>(QXHeapAlloc(n + 1));
  if (!t) return nullptr;
  std::memcpy(t, s, n);
  t[n] = '\0';
  return t;
}

void SetText(QXValueStruct *v, char *text, QXDataType type = QX_DATA_TYPE_CHAR) {
  v->dataType = type;
  v->value.text = text;
}

// Zeroing after the free lets the value be reused or freed again.
void ClearValue(QXValueStruct *v) {
  FreeQXValueStruct(v, 0);
  std::memset(v, 0, sizeof *v);
}

// The text between quote characters at p (on the opening quote); a doubled
// quote stands for one. 1580 with *next at the end of the text.
int32_t ReadQuoted(const char *p, std::string *out, const char **next) {
  // Each segment up to the next quote is kept. A quote followed by another quote adds one quote
  // and continues after the pair, so 'it''s' reads as it's.
  char quote = *p++;
  out->clear();
  for (;;) {
    const char *q = std::strchr(p, quote);
    if (!q) {
      *next = p + std::strlen(p);
      return kQualUnclosedQuote;
    }
    out->append(p, q);
    if (q[1] != quote) {
      *next = q + 1;
      return 0;
    }
    out->push_back(quote);
    p = q + 2;
  }
}

// A bare word made a number: grouping bytes removed, the decimal separator
// made '.'. Ten digits that do not fit 32 bits become a decimal.
int32_t ReadNumber(std::string word, const LocaleSeparatorRow &row, QXValueStruct *value) {
  // Only the first byte of each separator is used.
  char decimal = row.decimal[0], grouping = row.grouping[0];
  // With ',' as grouping, "1,234" becomes "1234" before the decimal check.
  word.erase(std::remove(word.begin(), word.end(), grouping), word.end());
  size_t at = word.find(decimal);
  bool isDecimal = at != std::string::npos;
  if (isDecimal) {
    if (word.find(decimal, at + 1) != std::string::npos) return kQualTwoDecimalSeparators;
    word[at] = '.';
  } else if (word.size() < 10 || (word.size() == 10 && (word[0] == '1' || word[0] == '2'))) {
    long number = std::atol(word.c_str());
    if (number <= INT32_MAX) {
      value->dataType = QX_DATA_TYPE_INTEGER;
      value->value.integerValue = static_cast<int32_t>(number);
      return 0;
    }
  }
  // The decimal keeps the normalized text with '.' as its separator.
  char *text = HeapText(word.data(), word.size());
  if (!text) return kQualNoWordMemory;
  SetText(value, text, QX_DATA_TYPE_DECIMAL);
  return 0;
}

// Every byte after the first is a digit, '-' or a separator of the row.
bool IsLocaleNumber(const std::string &word, const LocaleSeparatorRow &row) {
  // The loop starts at index 1, so the first byte of the word is not checked.
  for (size_t i = 1; i < word.size(); ++i) {
    char c = word[i];
    if (!(c >= '0' && c <= '9') && c != '-' && c != row.decimal[0] && c != row.grouping[0]) return false;
  }
  return true;
}

// Reads one token at text after skipping whitespace. Symbols come first, then quoted forms, then
// the words of kWords, then bare words as numbers or names. The value is zeroed on entry so that
// every return leaves it freeable, and *next marks where reading stopped.
int32_t NextToken(const LocaleSeparatorRow &row, const char *text, int32_t *kind, QXValueStruct *value,
                  const char **next) {
  std::memset(value, 0, sizeof *value);
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  *next = p;
  if (!*p) {
    *kind = kQtEnd;
    return 0;
  }
  // Two-byte entries are listed before their one-byte prefixes, so "<=" is not read as "<". A lone
  // '&' or '|' matches no entry and falls through to the bare-word reading.
  if (std::strchr("=!<>&|()+-*/%", *p))
    for (const Symbol &s : kSymbols)
      if (s.text[0] == *p && (!s.text[1] || s.text[1] == p[1])) {
        *kind = s.kind;
        *next = p + (s.text[1] ? 2 : 1);
        return 0;
      }
  // Single quotes give a name. Double quotes give text unless the content is a keyword; in that
  // case, and for dollar quotes, the keyword lookup decides between NULL and a dollar name.
  if (*p == '"' || *p == '\'' || *p == '$') {
    std::string content;
    char quote = *p;
    if (int32_t rc = ReadQuoted(p, &content, next)) return rc;
    int keyword = kQualifierKeywordNone;
    if (quote == '\'') {
      *kind = kQtName;
    } else if (quote == '"' && LookupQualifierKeyword(content.c_str(), false, true) < 0) {
      *kind = kQtText;
    } else {
      keyword = LookupQualifierKeyword(content.c_str(), false, false);
      *kind = keyword == kQualifierKeywordNull ? kQtNull : kQtDollarName;
      if (keyword == kQualifierKeywordNull) return 0;
    }
    // A keyword is carried by its number. Otherwise the content is carried as heap text.
    if (keyword >= 0) {
      value->dataType = QX_DATA_TYPE_KEYWORD;
      value->value.keyword = static_cast<uint32_t>(keyword);
      return 0;
    }
    char *t = HeapText(content.data(), content.size());
    if (!t) return kQualNoWordMemory;
    SetText(value, t);
    return 0;
  }
  // Words are tried before bare words, so a name that starts with one of these words is split at
  // the word's end.
  for (const WordToken &w : kWords) {
    const char *word = w.word >= 0 ? QualifierWordText(static_cast<QualifierWord>(w.word)) : w.text;
    int n = static_cast<int>(std::strlen(word));
    if (mbstrnicmp(p, word, n) == 0) {
      *kind = w.kind;
      *next = p + n;
      return 0;
    }
  }
  const char *end = p;
  while (!EndsBareWord(*end)) ++end;
  std::string word(p, end);
  *next = end;
  if (IsLocaleNumber(word, row)) {
    *kind = kQtNumber;
    return ReadNumber(word, row, value);
  }
  char *t = HeapText(word.data(), word.size());
  if (!t) return kQualNoWordMemory;
  *kind = kQtName;
  SetText(value, t);
  return 0;
}

// ---- fields ---------------------------------------------------------------------

std::string TrimEnd(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}
// Skips only blanks and tabs, not line breaks.
const char *SkipBlanks(const char *s) {
  while (*s == ' ' || *s == '\t') ++s;
  return s;
}
// An empty string is not all digits.
bool AllDigits(const std::string &s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// Returns the first record with the id, or nullptr for a null list.
const QualifierFieldRecord *InList(const QualifierFieldList *list, uint32_t id) {
  for (uint32_t i = 0; list && i < list->count; ++i)
    if (list->records[i].fieldId == id) return &list->records[i];
  return nullptr;
}

// Names are compared exactly and case-sensitively. The first-byte test only rejects early.
const QualifierFieldRecord *ByName(const QualifierFieldList *list, const char *name) {
  for (uint32_t i = 0; list && i < list->count; ++i) {
    const QualifierFieldRecord &r = list->records[i];
    if (r.name[0] == name[0] && std::strcmp(r.name, name) == 0) return &r;
  }
  return nullptr;
}

// Field records the callback made for one resolution, freed with it unless
// handed on.
struct CallbackRecords {
  // Every record the callback returned during one resolution, kept so the destructor can free
  // those not handed on.
  std::vector<QualifierFieldRecord *> records;
  ~CallbackRecords() {
    for (QualifierFieldRecord *r : records) FreeQualifierFieldRecord(r);
  }
  // A null answer is not stored. Without a context or lookupField callback, nothing is asked.
  QualifierFieldRecord *ask(const std::string &name, int which) {
    QualifierParseContext *ctx = CurrentQualifierContext();
    if (!ctx || !ctx->lookupField) return nullptr;
    QualifierFieldRecord *r = ctx->lookupField(name.c_str(), which);
    if (r) records.push_back(r);
    return r;
  }
  // Keeps r alive past this resolution (the caller frees it).
  void release(const QualifierFieldRecord *r) {
    // Nulling the entry keeps the destructor from freeing it. FreeQualifierFieldRecord ignores
    // null.
    for (auto &x : records)
      if (x == r) x = nullptr;
  }
};

// Kinds 50, 51 and 99 map to their currency forms 54, 55 and 56, and every other kind maps to 6.
// FirstPass writes each pair with the same prefix.
uint32_t CurrencyTag(uint32_t fieldKind) {
  switch (fieldKind) {
    case 50: return 54;
    case 51: return 55;
    case 99: return 56;
    default: return 6;
  }
}

// The operand of a field of the given kind: the currency tag with a new
// currency reference for a currency field, else the kind with the id.
int32_t SetFieldOperand(QXFieldValueOrArithStruct *operand, uint32_t fieldKind, uint32_t fieldId, bool currency,
                        uint32_t part = 0, const char *code = "") {
  // A currency field gets a zeroed part block. With the defaults it is part 0 with an empty code,
  // meaning the whole field. strncpy copies at most size-1 bytes into the zeroed block, so the
  // code stays terminated.
  if (!currency) {
    operand->tag = fieldKind;
    operand->u.fieldId = fieldId;
    return 0;
  }
  auto *c = static_cast<QXCurrencyPart *>(QXHeapCalloc(1, sizeof(QXCurrencyPart)));
  if (!c) return kQualNoMemory;
  c->fieldId = fieldId;
  c->partTag = part;
  std::strncpy(c->currencyCode, code, sizeof c->currencyCode - 1);
  operand->tag = CurrencyTag(fieldKind);
  operand->u.currencyField = c;
  return 0;
}

// For an enumeration the record itself is kept, so the record must outlive the flags.
void SetTypeFlags(const QualifierFieldRecord &r, OperandFlags *flags) {
  switch (r.dataType) {
    case QX_DATA_TYPE_ENUM: flags->enumField = &r; break;
    case QX_DATA_TYPE_TIME: flags->time = true; break;
    case QX_DATA_TYPE_CURRENCY: flags->currency = true; break;
    case QX_DATA_TYPE_DATE: flags->date = true; break;
    case QX_DATA_TYPE_TIME_OF_DAY: flags->timeOfDay = true; break;
    default: break;
  }
}

struct CurrencyPartWord {
  const char *word;
  const char *number;
  uint32_t part;
};
// Part 0 is reached only through the number "0", since it has no word.
constexpr CurrencyPartWord kCurrencyParts[] = {
    {nullptr, "0", 0}, {"VALUE", "1", 1}, {"TYPE", "2", 2}, {"DATE", "3", 3}};

// "field.part" of a currency field: true with *record and the part when the
// text is such a reference.
bool ReadCurrencyPart(const std::string &name, const QualifierFieldList *list, bool withList, int which,
                      CallbackRecords &asked, const QualifierFieldRecord **record, uint32_t *part,
                      std::string *code) {
  // The name splits at its last dot. A name with no dot, or nothing after it, is not a part
  // reference.
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 >= name.size()) return false;
  std::string field = TrimEnd(name.substr(0, dot));
  const QualifierFieldRecord *found = nullptr;
  if (withList) {
    // With lists, a record matches by its exact name or by its decimal id. Without them the
    // callback is asked, and the record is kept in asked.
    for (uint32_t i = 0; list && i < list->count && !found; ++i)
      if (field == list->records[i].name || field == std::to_string(list->records[i].fieldId))
        found = &list->records[i];
  } else {
    found = asked.ask(field, which);
  }
  if (!found || found->dataType != QX_DATA_TYPE_CURRENCY) return false;
  std::string after = SkipBlanks(name.c_str() + dot + 1);
  // The part is read as a number or a case-insensitive word, so "Price.VALUE" and "Price.1" both
  // give part 1. Any other three bytes become a currency code with part 4.
  for (const CurrencyPartWord &w : kCurrencyParts)
    if (after == w.number || (w.word && strcasecmp(after.c_str(), w.word) == 0)) {
      *record = found;
      *part = w.part;
      return true;
    }
  if (after.size() != 3) return false;
  *record = found;
  *part = 4;
  *code = after;
  return true;
}

// "history.value.USER" after the status-history field's name (rest begins at
// the first '.').
int32_t ReadStatusHistory(const char *rest, const QualifierFieldRecord *status, QXFieldValueOrArithStruct *operand,
                          OperandFlags *flags) {
  // rest such as ".Open.USER" splits at its last dot into alias "Open" and the user/time form
  // "USER".
  if (*rest != '.') return kQualOperandExpected;
  std::string body = rest + 1;
  size_t last = body.rfind('.');
  if (!status || last == std::string::npos) return kQualOperandExpected;
  std::string valueText = body.substr(0, last);
  size_t from = valueText.find_first_not_of(" \t");
  std::string alias = TrimEnd(from == std::string::npos ? std::string() : valueText.substr(from));
  int32_t value;
  // An all-digit alias is taken as the value. Otherwise it is matched against the status field's
  // limits, with length set to the alias size so a prefix comparison is used.
  if (AllDigits(alias)) {
    value = std::atoi(alias.c_str());
  } else {
    value = EnumAliasToValue(15, alias.c_str(), static_cast<int>(alias.size()), &status->limits);
    if (value < 0) return kQualUnknownAlias;
  }
  const char *which = SkipBlanks(body.c_str() + last + 1);
  struct UserOrTime {
    QualifierWord word;
    char digit;
    uint32_t number;
  } const forms[] = {{kWordUser, '1', 1}, {kWordTime, '2', 2}};
  uint32_t userOrTime = 0;
  // Each form accepts its word case-insensitively or its digit. The first form that matches ends
  // the loop, and only blanks may follow.
  for (const UserOrTime &f : forms) {
    const char *w = QualifierWordText(f.word);
    int n = static_cast<int>(std::strlen(w));
    if (mbstrnicmp(which, w, n) == 0) userOrTime = f.number, which += n;
    else if (*which == f.digit) userOrTime = f.number, which += 1;
    if (userOrTime) break;
  }
  if (!userOrTime || *SkipBlanks(which)) return kQualOperandExpected;
  // The time form sets the time flag so the literal compared with it is read as a timestamp.
  if (userOrTime == 2) flags->time = true;
  operand->tag = 4;
  operand->u.statusHistory.enumValue = static_cast<uint32_t>(value);
  operand->u.statusHistory.userOrTime = userOrTime;
  return 0;
}

}  // namespace

// Without a control block the default separator row is used.
int32_t NextQualifierTextToken(const QXControlStruct *control, const char *text, int32_t *kind,
                               QXValueStruct *value, const char **next) {
  return NextToken(SeparatorRowOrDefault(control ? control->locale : nullptr), text, kind, value, next);
}

// With a positive length only that many bytes are compared, so an item "Openly" matches alias
// "Open" with length 4. Style 1 returns the item's index and style 2 its itemNumber. The
// lookupValue callback is asked next with the id in decimal and the alias cut to length. -1 means
// no match.
int32_t EnumAliasToValue(uint32_t fieldId, const char *alias, int length, const QXFieldLimitStruct *limits) {
  auto matches = [&](const char *name) {
    return length > 0 ? std::strncmp(name, alias, static_cast<size_t>(length)) == 0 : std::strcmp(name, alias) == 0;
  };
  if (limits && limits->dataType == QX_DATA_TYPE_ENUM) {
    const QXEnumLimits &e = limits->u.enumLimit;
    if (e.listStyle == 1) {
      for (uint32_t i = 0; i < e.u.enumRegularLimits.count; ++i)
        if (matches(e.u.enumRegularLimits.items[i])) return static_cast<int32_t>(i);
    } else if (e.listStyle == 2) {
      for (uint32_t i = 0; i < e.u.enumCustomLimits.count; ++i) {
        const QXEnumItemStruct &item = e.u.enumCustomLimits.items[i];
        if (matches(item.itemName) || std::strcmp(item.itemName, alias) == 0)
          return static_cast<int32_t>(item.itemNumber);
      }
    }
  }
  QualifierParseContext *ctx = CurrentQualifierContext();
  if (ctx && ctx->lookupValue) {
    char id[16];
    std::snprintf(id, sizeof id, "%ld", static_cast<long>(fieldId));
    std::string shortAlias = length > 0 ? std::string(alias, strnlen(alias, static_cast<size_t>(length))) : alias;
    int32_t v = ctx->lookupValue(id, shortAlias.c_str());
    if (v >= 0) return v;
  }
  return -1;
}

// The lookupAlias callback is preferred over the limits. A name from the limits is returned as a
// heap copy, which the caller frees with QXHeapFree. There is no result without a context.
char *EnumValueToAlias(uint32_t fieldId, uint32_t value, const QXFieldLimitStruct *limits) {
  QualifierParseContext *ctx = CurrentQualifierContext();
  if (!ctx) return nullptr;
  if (ctx->lookupAlias) {
    char id[16];
    std::snprintf(id, sizeof id, "%ld", static_cast<long>(fieldId));
    if (char *alias = ctx->lookupAlias(id, value)) return alias;
  }
  const char *name = nullptr;
  if (limits && limits->dataType == QX_DATA_TYPE_ENUM) {
    const QXEnumLimits &e = limits->u.enumLimit;
    if (e.listStyle == 1 && value < e.u.enumRegularLimits.count) name = e.u.enumRegularLimits.items[value];
    if (e.listStyle == 2)
      for (uint32_t i = 0; i < e.u.enumCustomLimits.count && !name; ++i)
        if (e.u.enumCustomLimits.items[i].itemNumber == value) name = e.u.enumCustomLimits.items[i].itemName;
  }
  return name ? HeapText(name, std::strlen(name)) : nullptr;
}

// Turns one token into an operand. NULL, numbers and text become values. Keywords become keyword
// values. Names are tried in order as a listed field, a status-history reference, a currency part
// and a field id. A record from the callback is handed out with *callbackRecord set, and the
// caller then frees it.
int32_t ResolveOperand(int32_t kind, QXValueStruct *tokenValue, QXFieldValueOrArithStruct *operand,
                       const QualifierFieldRecord **fieldRecord, bool *callbackRecord, OperandFlags *flags,
                       const QualifierFieldList *localFields, const QualifierFieldList *remoteFields) {
  *fieldRecord = nullptr;
  *callbackRecord = false;
  QualifierParseContext *ctx = CurrentQualifierContext();
  int32_t mode = ctx ? ctx->mode : 0;
  uint32_t fieldKind;
  const QualifierFieldList *list;
  switch (kind) {
    case kQtNull:
      operand->tag = 2;
      std::memset(&operand->u.value, 0, sizeof operand->u.value);
      return 0;
    case kQtNumber:
    case kQtText:
      operand->tag = 2;
      // The token's value is moved, and the token is zeroed so a later free of it does not free
      // the moved text.
      operand->u.value = *tokenValue;
      std::memset(tokenValue, 0, sizeof *tokenValue);
      return 0;
    case kQtName:
      // parseFlag is 1 while ParseQualifierText runs and 0 while formatting, so quoted names
      // become kind 99 only when parsing in mode 2.
      fieldKind = mode == 2 && ctx && ctx->parseFlag ? 99 : 1;
      list = localFields;
      break;
    case kQtDollarName:
      fieldKind = 99;
      list = mode == 2 || mode == 3 ? localFields : remoteFields;
      break;
    default: return kQualTextAfterQualifier;
  }
  // The callback is consulted only when neither list is given. When the chosen list is null but
  // the other is set, lookups simply find nothing.
  const bool withList = list != nullptr || (localFields || remoteFields);
  // The callback is told 2 for dollar names and 1 for others.
  const int which = kind == kQtDollarName ? 2 : 1;
  int keyword = tokenValue->dataType == QX_DATA_TYPE_KEYWORD
                    ? static_cast<int>(tokenValue->value.keyword)
                    : LookupQualifierKeyword(tokenValue->value.text, false, true);
  if (keyword >= 0) {
    ClearValue(tokenValue);
    operand->tag = 2;
    operand->u.value.dataType = QX_DATA_TYPE_KEYWORD;
    operand->u.value.value.keyword = static_cast<uint32_t>(keyword);
    // Keywords 2 to 4 set the time flag, so text on the other side is converted as a timestamp.
    if (keyword >= 2 && keyword <= 4) flags->time = true;
    return 0;
  }
  std::string name = tokenValue->value.text ? tokenValue->value.text : "";
  // 1. The transaction and database prefixes.
  if (name.compare(0, 3, "TR.") == 0 || name.compare(0, 3, "DB.") == 0) {
    // The prefixes are accepted only in mode 2. "TR.Status" becomes kind 50 with name "Status",
    // and "DB." gives kind 51.
    if (mode != 2) return kQualTextAfterQualifier;
    fieldKind = name[0] == 'T' ? 50 : 51;
    name.erase(0, 3);
  }
  CallbackRecords asked;
  const QualifierFieldRecord *history = nullptr, *status = nullptr, *match = nullptr;
  // 2. The name in the list, or the callback's answer.
  if (withList) {
    // Records 7 and 15 are fetched only when the name is not a field, for the status-history check
    // below.
    match = ByName(list, name.c_str());
    if (!match) {
      status = InList(list, 7);
      history = InList(list, 15);
    }
  } else {
    match = asked.ask(name, which);
  }
  // Hands the record out. A callback record is released from asked so that it survives this
  // function.
  auto hand = [&](const QualifierFieldRecord *r) {
    *fieldRecord = r;
    *callbackRecord = !withList;
    if (!withList) asked.release(r);
  };
  if (match) {
    if (int32_t rc = SetFieldOperand(operand, fieldKind, match->fieldId, match->dataType == QX_DATA_TYPE_CURRENCY))
      return rc;
    SetTypeFlags(*match, flags);
    hand(match);
    return 0;
  }
  // 3. Without a list the callback knows the status-history field by its name's first part.
  if (!withList) {
    // The callback is asked for the part before the first dot. Only when that is field 15 is the
    // status field asked for as "7".
    const QualifierFieldRecord *first = asked.ask(name.substr(0, name.find('.')), which);
    if (first && first->fieldId == 15) {
      history = first;
      status = asked.ask("7", which);
    }
  }
  // 4. A status-history reference.
  if (history && kind == kQtName) {
    size_t length = 0;
    size_t n = std::strlen(history->name);
    // The name must start with the history field's name not followed by a digit, or its leading
    // number must be 15. "15.Open.1" thus gives rest ".Open.1". A failure here returns at once,
    // without trying currency parts.
    if (n && name.compare(0, n, history->name) == 0 && !(name.size() > n && name[n] >= '0' && name[n] <= '9'))
      length = n;
    else if (std::atoi(name.c_str()) == 15)
      length = 2;
    if (length) {
      if (int32_t rc = ReadStatusHistory(name.c_str() + length, status, operand, flags)) return rc;
      hand(history);
      return 0;
    }
  }
  // 5. A part of a currency field.
  const QualifierFieldRecord *currency = nullptr;
  uint32_t part = 0;
  std::string code;
  if (ReadCurrencyPart(name, list, withList, which, asked, &currency, &part, &code)) {
    if (int32_t rc = SetFieldOperand(operand, fieldKind, currency->fieldId, true, part, code.c_str())) return rc;
    flags->currency = true;
    hand(currency);
    return 0;
  }
  // 6. A field id.
  if (!AllDigits(name)) return kQualUnknownField;
  uint32_t id = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
  const QualifierFieldRecord *byId = nullptr;
  if (withList) {
    // With lists, an id absent from a non-empty list still becomes a plain field operand of that
    // kind, with no record and no flags.
    if (!list || list->count == 0) return kQualUnknownField;
    byId = InList(list, id);
  } else {
    // Without lists, the id must match a record the callback already returned during this
    // resolution, for example the one asked by name above. The last match wins.
    for (const QualifierFieldRecord *r : asked.records)
      if (r && r->fieldId == id) byId = r;
    if (!byId) return kQualUnknownField;
  }
  if (!byId) {
    operand->tag = fieldKind;
    operand->u.fieldId = id;
    return 0;
  }
  if (int32_t rc = SetFieldOperand(operand, fieldKind, id, byId->dataType == QX_DATA_TYPE_CURRENCY)) return rc;
  SetTypeFlags(*byId, flags);
  hand(byId);
  return 0;
}

// Reads a leading run of digits, '-', ',', '.' and blanks, dropping the blanks, followed by a code
// of exactly three bytes. With grouping ',' and decimal '.', "1,234.50 XYZ" gives value "1234.50"
// and code "XYZ". No number or no code leaves result zeroed and returns 0.
int32_t ParseCurrencyText(const QXControlStruct *control, const char *text, QXValueStruct *result) {
  std::memset(result, 0, sizeof *result);
  if (!text) return 0;
  const char *p = text;
  std::string number;
  for (; *p && std::strchr("0123456789-,. ", *p); ++p)
    if (*p != ' ') number.push_back(*p);
  if (number.empty()) return 0;
  std::string code = TrimEnd(p);
  while (!code.empty() && code.back() == ' ') code.pop_back();
  if (code.empty()) return 0;
  if (code.size() != 3) return kQualCurrencyText;
  const LocaleSeparatorRow &row = SeparatorRowOrDefault(control ? control->locale : nullptr);
  number.erase(std::remove(number.begin(), number.end(), row.grouping[0]), number.end());
  size_t at = number.find(row.decimal[0]);
  if (at != std::string::npos) {
    if (number.find(row.decimal[0], at + 1) != std::string::npos) return kQualCurrencyText;
    number[at] = '.';
  }
  auto *c = static_cast<QXCurrencyStruct *>(QXHeapCalloc(1, sizeof(QXCurrencyStruct)));
  char *value = c ? HeapText(number.data(), number.size()) : nullptr;
  if (!value) {
    QXHeapFree(c);
    return kQualNoWordMemory;
  }
  c->value = value;
  // Four bytes copy the three-byte code and its terminator.
  std::memcpy(c->currencyCode, code.c_str(), 4);
  result->dataType = QX_DATA_TYPE_CURRENCY;
  result->value.currency = c;
  return 0;
}

namespace {

// ---- literal conversions ----------------------------------------------------------

// Calls f on every character value of an operand, into arithmetic; the first
// error stops.
template <class F>
int32_t ForEachText(QXFieldValueOrArithStruct *o, F &f) {
  // Only character values and the operands of arithmetic nodes are visited, and the first nonzero
  // code stops the walk.
  if (o->tag == 2 && o->u.value.dataType == QX_DATA_TYPE_CHAR) return f(&o->u.value);
  if (o->tag == 3 && o->u.arithOp) {
    if (int32_t rc = ForEachText(&o->u.arithOp->operandLeft, f)) return rc;
    return ForEachText(&o->u.arithOp->operandRight, f);
  }
  return 0;
}

// A keyword of the time forms, or the reader's value, in place of the text.
template <class Reader>
int32_t ConvertTimeKind(QXValueStruct *v, QXDataType type, bool emptyIsZero, Reader read) {
  // Keywords of the time forms replace the text, and the NULL keyword clears it. Empty text
  // becomes integer 0 only when emptyIsZero is set. Text the reader cannot parse stays as it is,
  // since the function returns 0 in every case.
  int keyword = LookupQualifierKeyword(v->value.text, true, false);
  int32_t number;
  if (keyword >= 0) {
    ClearValue(v);
    v->dataType = QX_DATA_TYPE_KEYWORD;
    v->value.keyword = static_cast<uint32_t>(keyword);
  } else if (keyword == kQualifierKeywordNull) {
    ClearValue(v);
  } else if (emptyIsZero && !*v->value.text) {
    ClearValue(v);
    v->dataType = QX_DATA_TYPE_INTEGER;
  } else if (read(v->value.text, &number)) {
    ClearValue(v);
    v->dataType = type;
    if (type == QX_DATA_TYPE_TIME) v->value.timeValue = number;
    else if (type == QX_DATA_TYPE_DATE) v->value.dateValue = number;
    else v->value.timeOfDay = number;
  }
  return 0;
}

// The enumeration step converts only the first character literal it finds, on either side, and an
// unknown alias is an error. The later converters run in order over every character literal. Each
// success changes the type away from CHAR, so a later converter skips literals already converted,
// while text a reader left unchanged can still be tried by the next.
int32_t ConvertComparisonLiterals(const QXControlStruct *control, QXRelOpStruct *rel, const OperandFlags &f) {
  if (f.enumField && f.time && f.date && f.timeOfDay && f.currency) return 0;
  if (f.enumField) {
    for (QXFieldValueOrArithStruct *o : {&rel->operandLeft, &rel->operandRight}) {
      if (o->tag != 2 || o->u.value.dataType != QX_DATA_TYPE_CHAR) continue;
      int32_t v = EnumAliasToValue(f.enumField->fieldId, o->u.value.value.text, 0, &f.enumField->limits);
      if (v < 0) return kQualUnknownAlias;
      ClearValue(&o->u.value);
      o->u.value.dataType = QX_DATA_TYPE_ENUM;
      o->u.value.value.enumValue = static_cast<uint32_t>(v);
      break;
    }
  }
  auto time = [](QXValueStruct *v) { return ConvertTimeKind(v, QX_DATA_TYPE_TIME, true, ParseTimestampText); };
  auto date = [](QXValueStruct *v) { return ConvertTimeKind(v, QX_DATA_TYPE_DATE, false, ParseDateText); };
  auto timeOfDay = [](QXValueStruct *v) {
    return ConvertTimeKind(v, QX_DATA_TYPE_TIME_OF_DAY, false, ParseTimeOfDayText);
  };
  auto currency = [control](QXValueStruct *v) {
    QXValueStruct result;
    if (int32_t rc = ParseCurrencyText(control, v->value.text, &result)) return rc;
    ClearValue(v);
    *v = result;
    return 0;
  };
  // ForEachText takes its functor by reference, so the converter is passed as a reference here.
  auto both = [rel](auto &convert) {
    if (int32_t rc = ForEachText(&rel->operandLeft, convert)) return rc;
    return ForEachText(&rel->operandRight, convert);
  };
  if (f.time)
    if (int32_t rc = both(time)) return rc;
  if (f.date)
    if (int32_t rc = both(date)) return rc;
  if (f.timeOfDay)
    if (int32_t rc = both(timeOfDay)) return rc;
  if (f.currency)
    if (int32_t rc = both(currency)) return rc;
  return 0;
}

// ---- the parser ---------------------------------------------------------------------

class BridgeParser : public qx::qual::QualifierEngine<BridgeParser> {
 public:
  // The separator row comes from the control block's locale, or from the context's locale when
  // there is no control block.
  BridgeParser(QXControlStruct *control, QualifierParseContext *ctx, const char *text,
               const QualifierFieldList *local, const QualifierFieldList *remote)
      : control_(control),
        ctx_(ctx),
        row_(SeparatorRowOrDefault(control ? control->locale : ctx->locale)),
        p_(text),
        local_(local),
        remote_(remote) {}

  // The position after the last consumed byte, used by ParseQualifierText as the error offset.
  const char *cursor() const { return p_; }

  struct Token {
    int32_t code = kQtEnd;
    QXValueStruct value{};
    const char *start = nullptr;
  };
  // The flags of one relation and the callback records that it keeps.
  struct Marks {
    OperandFlags flags;
    // Callback records kept until this relation's Marks is destroyed, so a flags.enumField
    // pointing at one stays valid while relationParsed runs.
    std::vector<QualifierFieldRecord *> owned;
    ~Marks() {
      for (QualifierFieldRecord *r : owned) FreeQualifierFieldRecord(r);
    }
    bool any() const { return flags.enumField || flags.time || flags.date || flags.timeOfDay || flags.currency; }
  };

  // Whitespace is skipped before start is set, so giveBack rewinds to the token's first byte.
  int32_t next(Token *t) {
    while (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r') ++p_;
    t->start = p_;
    return NextToken(row_, t->start, &t->code, &t->value, &p_);
  }
  void giveBack(Token *t) {
    p_ = t->start;
    ClearValue(&t->value);
  }
  template <class T>
  T *newRecord() {
    return static_cast<T *>(QXHeapCalloc(1, sizeof(T)));
  }
  void freeRecord(void *block) { QXHeapFree(block); }

  // The token's value is moved or freed either way. A callback record is kept in marks even when
  // resolution fails.
  int32_t primary(Token *t, QXFieldValueOrArithStruct *op, Marks *marks, bool) {
    const QualifierFieldRecord *record = nullptr;
    bool fromCallback = false;
    int32_t rc = ResolveOperand(t->code, &t->value, op, &record, &fromCallback, &marks->flags, local_, remote_);
    ClearValue(&t->value);
    if (fromCallback && record) marks->owned.push_back(const_cast<QualifierFieldRecord *>(record));
    if (rc) return rc;
    // In mode 4 a dollar name clears every conversion flag except enumField, so only alias
    // conversion applies.
    if (ctx_->mode == 4 && t->code == kQtDollarName)
      marks->flags.time = marks->flags.date = marks->flags.timeOfDay = marks->flags.currency = false;
    return 0;
  }

  int32_t relationParsed(QXRelOpStruct *rel, Marks *marks) {
    return marks->any() ? ConvertComparisonLiterals(control_, rel, marks->flags) : 0;
  }

  // The '(' must follow EXTERNAL with no blank between, and ')' must follow the name directly. A
  // currency part reference resolves to its field's id and drops the part. A numeric id must be
  // found in the list or among the records asked here. Drop frees the token's value on every
  // return.
  int32_t external(QXQualifierStruct *node) {
    if (*p_ != '(') return kQualTextAfterQualifier;
    ++p_;
    Token t;
    if (int32_t rc = next(&t)) return rc;
    struct Drop {
      Token &t;
      ~Drop() { ClearValue(&t.value); }
    } drop{t};
    // Keyword tokens carry no text, so they are rejected here.
    if ((t.code != kQtName && t.code != kQtDollarName) || t.value.dataType != QX_DATA_TYPE_CHAR)
      return kQualTextAfterQualifier;
    std::string name = t.value.value.text;
    if (name.compare(0, 3, "TR.") == 0 || name.compare(0, 3, "DB.") == 0) {
      if (ctx_->mode == 2) return kQualTextAfterQualifier;
      name.erase(0, 3);
    }
    const QualifierFieldList *list = remote_ ? remote_ : local_;
    const bool withList = local_ || remote_;
    CallbackRecords asked;
    const QualifierFieldRecord *match = nullptr;
    if (withList) {
      match = ByName(list, name.c_str());
    } else {
      match = asked.ask(name, 2);
      if (!match) match = asked.ask(name, 1);
    }
    uint32_t part = 0;
    std::string code;
    const QualifierFieldRecord *currency = nullptr;
    if (!match && ReadCurrencyPart(name, list, withList, 2, asked, &currency, &part, &code)) match = currency;
    uint32_t id;
    if (match) {
      id = match->fieldId;
    } else {
      if (!AllDigits(name)) return kQualUnknownField;
      id = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
      bool known = false;
      if (withList) known = InList(list, id) != nullptr;
      for (const QualifierFieldRecord *r : asked.records) known = known || (r && r->fieldId == id);
      if (!known) return kQualUnknownField;
    }
    if (*p_ != ')') return kQualTextAfterQualifier;
    ++p_;
    node->operation = 5;
    node->u.fieldId = id;
    return 0;
  }

 private:
  QXControlStruct *control_;
  QualifierParseContext *ctx_;
  const LocaleSeparatorRow &row_;
  const char *p_;
  const QualifierFieldList *local_;
  const QualifierFieldList *remote_;
};

}  // namespace

// The qualifier and offset are zeroed first. A null text or qualifier returns 0 with nothing
// parsed. The offset is set to where the cursor stopped even on success. Open parentheses or any
// non-blank text after the qualifier is an error.
int32_t ParseQualifierText(QXControlStruct *control, const char *text, QXQualifierStruct *qualifier,
                           int32_t *errorOffset, const QualifierFieldList *localFields,
                           const QualifierFieldList *remoteFields, int32_t mode) {
  if (qualifier) std::memset(qualifier, 0, sizeof *qualifier);
  if (errorOffset) *errorOffset = 0;
  QualifierParseContext *ctx = CurrentQualifierContext();
  if (!ctx) return kQualNoContext;
  if (!text || !qualifier) return 0;
  ctx->mode = mode;
  ctx->parseFlag = 1;
  BridgeParser parser(control, ctx, text, localFields, remoteFields);
  int32_t rc = parser.parseTop(qualifier);
  if (errorOffset) *errorOffset = static_cast<int32_t>(parser.cursor() - text);
  if (rc) return rc;
  if (parser.depth() > 0) return kQualParenthesesOpen;
  const char *rest = parser.cursor();
  while (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n') ++rest;
  return *rest ? kQualTextAfterQualifier : 0;
}

}  // namespace qxjni
