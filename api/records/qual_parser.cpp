// The API's parser of qualifications: the shared precedence engine with the
// API's tokens, keyword expansion and field table.
#include "records/qual_parser.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "qx/api/dates.h"
#include "qx/qxfree.h"
#include "records/keywords.h"
#include "records/qual_engine.h"
#include "records/qual_tokens.h"
#include "records/record_desc.h"
#include "records/record_heap.h"

namespace qx::qual {
namespace {

// What the fields and keywords of one relation ask of its values.
struct RelationMarks {
  // Points into the field table, which must outlive the parse; its names map enumeration text in
  // coerce.
  const QualifierFieldEntry *enumField = nullptr;
  bool time = false;
  bool date = false;
  bool timeOfDay = false;
  // The relation is coerced only when at least one mark is set.
  bool any() const { return enumField || time || date || timeOfDay; }
};

template <class T>
T *HeapRecord() {
  // One block the size of T from rec::heapCalloc, or nullptr when allocation fails.
  return static_cast<T *>(rec::heapCalloc(1, sizeof(T)));
}

// The empty string is not a number here, so an empty word is never taken as a field id.
bool AllDigits(const std::string &s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// Supplies the token source, record allocation and relation hooks that QualifierEngine calls while
// it builds the tree.
class Parser : public QualifierEngine<Parser> {
 public:
  Parser(QXControlStruct *control, const QualifierLoadContext *context, const QualifierFieldTable &table,
         const char *text)
      : control_(control), context_(context), table_(table), p_(text) {}

  const char *cursor() const { return p_; }
  int32_t deferred() const { return deferred_; }

  // ---- hooks of the engine ----
  using Marks = RelationMarks;
  struct Token {
    int32_t code = kTokEnd;
    QXValueStruct value{};
    const char *start = nullptr;
  };

  // The blanks are skipped only to record where the token starts for giveBack; NextQualifierToken
  // moves p_ itself. A nonzero deferred error replaces any earlier one, so the last one wins.
  int32_t next(Token *t) {
    const char *q = p_;
    while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n') ++q;
    t->start = q;
    int32_t deferred = 0;
    int32_t rc = NextQualifierToken(control_, &p_, context_, &t->code, &t->value, &deferred);
    if (deferred) deferred_ = deferred;
    return rc;
  }
  // Rewinds to the token's start so the engine reads it again. The value is freed and zeroed so
  // that a later drop does not free it a second time.
  void giveBack(Token *t) {
    p_ = t->start;
    FreeQXValueStruct(&t->value, 0);
    std::memset(&t->value, 0, sizeof t->value);
  }
  void drop(Token *t) {
    FreeQXValueStruct(&t->value, 0);
    std::memset(&t->value, 0, sizeof t->value);
  }

  template <class T>
  T *newRecord() {
    return HeapRecord<T>();
  }
  void freeRecord(void *block) { rec::heapFree(block); }
  // The engine's flag argument is not used by this parser.
  int32_t primary(Token *t, QXFieldValueOrArithStruct *op, RelationMarks *marks, bool) {
    return parsePrimary(t, op, marks);
  }
  int32_t relationParsed(QXRelOpStruct *rel, RelationMarks *marks) { return marks->any() ? coerce(rel, *marks) : 0; }
  // The API's tokens have no EXTERNAL.
  int32_t external(QXQualifierStruct *) { return kMsgOperandExpected; }

 private:
  // ---- primaries ----
  int32_t parsePrimary(Token *t, QXFieldValueOrArithStruct *op, RelationMarks *marks) {
    // NULL becomes a value operand whose value member is left as the caller supplied it.
    if (t->code == kTokNull) {
      op->tag = 2;
      return 0;
    }
    if (t->code == kTokNumber || t->code == kTokValue) {
      op->tag = 2;
      // Ownership of the token's value moves to the operand; zeroing the token keeps drop from
      // freeing it.
      op->u.value = t->value;
      std::memset(&t->value, 0, sizeof t->value);
      return expandValue(&op->u.value, marks);
    }
    // Every other token is treated as a word to resolve as a field reference; a token without text
    // resolves the empty word.
    std::string word = t->value.value.text ? t->value.value.text : "";
    drop(t);
    return resolveField(word, op, marks);
  }

  // Expands keywords inside a character value in place and marks keyword values that need time
  // coercion. Expansion errors are only deferred and do not stop the parse.
  int32_t expandValue(QXValueStruct *v, RelationMarks *marks) {
    if (v->dataType == QX_DATA_TYPE_CHAR) {
      char work[kw::kKeywordValueSize];
      char *allocated = nullptr;
      int32_t error = 0;
      char *written = v->value.text;
      const char *out = ExpandKeywords(control_, work, written, v, context_, nullptr, QX_KEYWORD_MODE_VALUE,
                                       &allocated, &error);
      if (error) deferred_ = error;
      // The expansion turned the value into another type, so the old text buffer is freed.
      if (v->dataType != QX_DATA_TYPE_CHAR) {
        rec::heapFree(written);
      } else if (out != written) {
        size_t n = std::strlen(out);
        char *copy = static_cast<char *>(rec::heapAlloc(n + 1));
        if (copy) {
          std::memcpy(copy, out, n + 1);
          rec::heapFree(written);
          v->value.text = copy;
        } else {
          deferred_ = kw::kMsgKeywordNoMemory;
        }
      }
      // The expander's own allocation is released whether or not it was used.
      rec::heapFree(allocated);
    }
    // Keyword numbers 2 to 4 mark the relation for the time coercion in coerce.
    if (v->dataType == QX_DATA_TYPE_KEYWORD && v->value.keyword >= 2 && v->value.keyword <= 4) marks->time = true;
    return 0;
  }

  // Exact, case-sensitive match; with duplicate names the first entry in table order wins.
  const QualifierFieldEntry *byName(const std::string &name) const {
    for (const auto &e : table_)
      if (e.referenceName == name) return &e;
    return nullptr;
  }
  const QualifierFieldEntry *byId(QXInternalId id) const {
    for (const auto &e : table_)
      if (e.fieldId == id) return &e;
    return nullptr;
  }

  // Only the enumeration, time, date and time-of-day types mark a relation; other types leave the
  // marks unchanged.
  static void markType(const QualifierFieldEntry &e, RelationMarks *marks) {
    switch (e.dataType) {
      case QX_DATA_TYPE_ENUM: marks->enumField = &e; break;
      case QX_DATA_TYPE_TIME: marks->time = true; break;
      case QX_DATA_TYPE_DATE: marks->date = true; break;
      case QX_DATA_TYPE_TIME_OF_DAY: marks->timeOfDay = true; break;
      default: break;
    }
  }

  // A currency field becomes a tag-6 operand holding a new currency-part record with the part and
  // code, and it sets no marks. Every other field becomes a tag-1 field id and is marked by its
  // type.
  static int32_t setField(const QualifierFieldEntry &e, QXFieldValueOrArithStruct *op, RelationMarks *marks,
                          uint32_t part = 0, const std::string &code = {}) {
    if (e.dataType == QX_DATA_TYPE_CURRENCY) {
      auto *c = HeapRecord<QXCurrencyPart>();
      if (!c) return kw::kMsgKeywordNoMemory;
      c->fieldId = e.fieldId;
      c->partTag = part;
      std::strncpy(c->currencyCode, code.c_str(), sizeof c->currencyCode - 1);
      op->tag = 6;
      op->u.currencyField = c;
      return 0;
    }
    op->tag = 1;
    op->u.fieldId = e.fieldId;
    markType(e, marks);
    return 0;
  }

  // Resolution order: exact reference name, status-history reference on field 15, currency part,
  // then a decimal id. Only a word that fits none of these is an unknown field.
  int32_t resolveField(const std::string &word, QXFieldValueOrArithStruct *op, RelationMarks *marks) {
    if (const QualifierFieldEntry *e = byName(word)) return setField(*e, op, marks);
    if (const QualifierFieldEntry *history = byId(15)) {
      const std::string &name = history->referenceName;
      size_t after = 0;
      if (!name.empty() && word.compare(0, name.size(), name) == 0) after = name.size();
      else if (word.compare(0, 3, "15.") == 0) after = 2;
      if (after) return statusHistory(word.substr(after), op, marks);
    }
    if (int32_t rc = currencyPart(word, op); rc >= 0) return rc;
    if (AllDigits(word)) {
      QXInternalId id = static_cast<QXInternalId>(std::strtoul(word.c_str(), nullptr, 10));
      if (const QualifierFieldEntry *e = byId(id)) return setField(*e, op, marks);
      // A numeric id that is not in the table is still accepted as a plain field reference, with
      // no type and so no marks.
      op->tag = 1;
      op->u.fieldId = id;
      return 0;
    }
    return kMsgUnknownField;
  }

  // ".status.part" after the status-history field's name.
  int32_t statusHistory(const std::string &rest, QXFieldValueOrArithStruct *op, RelationMarks *marks) {
    // Example ".3.1": last is 2, status "3" and part "1", which selects the user part of status
    // value 3. A rest with a single dot has last 0 and is refused.
    size_t last = rest.rfind('.');
    if (rest.empty() || rest[0] != '.' || last == 0) return kMsgBadStatusHistory;
    std::string status = TrimRight(rest.substr(1, last - 1));
    std::string part = rest.substr(last + 1);
    uint32_t value;
    if (AllDigits(status)) {
      value = static_cast<uint32_t>(std::strtoul(status.c_str(), nullptr, 10));
    } else {
      // A status given by name is looked up among the enumeration names of field 7.
      const QualifierFieldEntry *statusField = byId(7);
      if (!statusField) return kMsgNoStatusField;
      bool found = false;
      for (const auto &n : statusField->enumNames)
        if (n.first == status) {
          value = n.second;
          found = true;
          break;
        }
      if (!found) return kMsgUnknownEnumName;
    }
    const char *userWord = kw::OperatorWordText(kw::kWordUser);
    const char *timeWord = kw::OperatorWordText(kw::kWordTime);
    size_t used = 0;
    uint32_t which = 0;
    // Matches the operator word case-insensitively at the start of part; a null or empty word
    // never matches.
    auto prefix = [&part](const char *w) { return w && *w && strncasecmp(part.c_str(), w, std::strlen(w)) == 0; };
    if (prefix(userWord)) which = 1, used = std::strlen(userWord);
    else if (prefix(timeWord)) which = 2, used = std::strlen(timeWord);
    else if (!part.empty() && (part[0] == '1' || part[0] == '2')) which = static_cast<uint32_t>(part[0] - '0'), used = 1;
    // After the user word, the time word or the digit, only blanks may follow.
    if (!which || part.find_first_not_of(' ', used) != std::string::npos) return kMsgBadStatusHistory;
    if (which == 2) marks->time = true;
    op->tag = 4;
    op->u.statusHistory.enumValue = value;
    op->u.statusHistory.userOrTime = which;
    return 0;
  }

  // "field.part" of a currency field: the result, or -1 when the word is not
  // such a reference.
  int32_t currencyPart(const std::string &word, QXFieldValueOrArithStruct *op) {
    // Example "Price.2" on a currency field named Price gives part tag 2. A three-character part
    // such as "USD" becomes part 4 with that code. Returning -1 lets resolveField try the word as
    // a decimal id.
    size_t dot = word.rfind('.');
    if (dot == std::string::npos) return -1;
    std::string field = TrimRight(word.substr(0, dot));
    const QualifierFieldEntry *entry = nullptr;
    for (const auto &e : table_)
      if (e.referenceName == field || std::to_string(e.fieldId) == field) {
        entry = &e;
        break;
      }
    if (!entry || entry->dataType != QX_DATA_TYPE_CURRENCY) return -1;
    // Blanks and tabs after the dot are skipped; a part made only of blanks becomes the empty
    // string and matches nothing.
    std::string part = word.substr(word.find_first_not_of(" \t", dot + 1) == std::string::npos
                                       ? word.size()
                                       : word.find_first_not_of(" \t", dot + 1));
    struct PartWord {
      const char *number;
      const char *word;
      uint32_t tag;
    };
    const PartWord parts[] = {{"0", nullptr, 0},
                              {"1", kw::CurrencyPartWordText(kw::kPartValue), 1},
                              {"2", kw::CurrencyPartWordText(kw::kPartType), 2},
                              {"3", kw::CurrencyPartWordText(kw::kPartDate), 3}};
    // Currency fields set no marks, so a local marks object is passed.
    RelationMarks unused;
    for (const PartWord &p : parts)
      if (part == p.number || (p.word && strcasecmp(part.c_str(), p.word) == 0))
        return setField(*entry, op, &unused, p.tag);
    if (part.size() == 3) return setField(*entry, op, &unused, 4, part);
    return -1;
  }

  // ---- values compared with enumeration, time and date fields ----
  int32_t coerce(QXRelOpStruct *rel, const RelationMarks &marks) {
    // The first character value operand whose text equals an enumeration name becomes that enum
    // value, and the rest of this step is skipped. A character value with no matching name fails
    // the relation. The step does not run when all three time marks are also set.
    if (marks.enumField && !(marks.time && marks.date && marks.timeOfDay)) {
      for (QXFieldValueOrArithStruct *o : {&rel->operandLeft, &rel->operandRight}) {
        if (o->tag != 2 || o->u.value.dataType != QX_DATA_TYPE_CHAR) continue;
        const std::string text = o->u.value.value.text ? o->u.value.value.text : "";
        for (const auto &n : marks.enumField->enumNames) {
          if (n.first == text) {
            FreeQXValueStruct(&o->u.value, 0);
            o->u.value.dataType = QX_DATA_TYPE_ENUM;
            o->u.value.value.enumValue = n.second;
            goto enumDone;
          }
        }
        return kMsgUnknownEnumName;
      }
    }
  enumDone:
    // Each side is parsed with the flag true unless the other side is an arithmetic operand (tag
    // 3).
    if (marks.time) {
      if (int32_t rc = coerceTimes(&rel->operandLeft, rel->operandRight.tag != 3)) return rc;
      if (int32_t rc = coerceTimes(&rel->operandRight, rel->operandLeft.tag != 3)) return rc;
    }
    // Only texts that parse as dates are converted; any other text stays a character value without
    // an error.
    if (marks.date) forEachText(&rel->operandLeft, &rel->operandRight, [](QXValueStruct *v) {
      int32_t day;
      if (ParseDateToJulianDay(-1, v->value.text, &day) == 0) {
        FreeQXValueStruct(v, 0);
        v->dataType = QX_DATA_TYPE_DATE;
        v->value.dateValue = day;
      }
    });
    if (marks.timeOfDay) forEachText(&rel->operandLeft, &rel->operandRight, [](QXValueStruct *v) {
      int32_t seconds;
      if (ParseTimeOfDayText(v->value.text, &seconds)) {
        FreeQXValueStruct(v, 0);
        v->dataType = QX_DATA_TYPE_TIME_OF_DAY;
        v->value.timeOfDay = seconds;
      }
    });
    return 0;
  }

  // Applies f to each character value, including values nested at any depth inside arithmetic
  // operands.
  template <class F>
  static void forEachText(QXFieldValueOrArithStruct *o, F f) {
    if (o->tag == 2 && o->u.value.dataType == QX_DATA_TYPE_CHAR) f(&o->u.value);
    if (o->tag == 3 && o->u.arithOp) {
      forEachText(&o->u.arithOp->operandLeft, f);
      forEachText(&o->u.arithOp->operandRight, f);
    }
  }
  template <class F>
  static void forEachText(QXFieldValueOrArithStruct *a, QXFieldValueOrArithStruct *b, F f) {
    forEachText(a, f);
    forEachText(b, f);
  }

  // Character values inside arithmetic are always parsed with the flag set. A text that does not
  // parse fails the relation with kMsgBadTimeText. A time-of-day result becomes an integer value
  // instead of a time.
  static int32_t coerceTimes(QXFieldValueOrArithStruct *o, bool otherSideNotArithmetic) {
    if (o->tag == 3 && o->u.arithOp) {
      if (int32_t rc = coerceTimes(&o->u.arithOp->operandLeft, true)) return rc;
      return coerceTimes(&o->u.arithOp->operandRight, true);
    }
    if (o->tag != 2 || o->u.value.dataType != QX_DATA_TYPE_CHAR) return 0;
    int32_t value;
    unsigned char isTimeOfDay = 0;
    if (!ParseDateTimeText(o->u.value.value.text, otherSideNotArithmetic ? 1 : 0, &value, &isTimeOfDay))
      return kMsgBadTimeText;
    FreeQXValueStruct(&o->u.value, 0);
    if (isTimeOfDay) {
      o->u.value.dataType = QX_DATA_TYPE_INTEGER;
      o->u.value.value.integerValue = value;
    } else {
      o->u.value.dataType = QX_DATA_TYPE_TIME;
      o->u.value.value.timeValue = value;
    }
    return 0;
  }

  QXControlStruct *control_;
  const QualifierLoadContext *context_;
  const QualifierFieldTable &table_;
  const char *p_;
  int32_t deferred_ = 0;
};

}  // namespace

// A null text yields the empty qualifier and result 0. The error position is set even on success.
// Unclosed parentheses, and anything but whitespace after the qualifier, are errors that leave the
// built tree attached.
int32_t LoadQualifierFromText(QXControlStruct *control, const QualifierLoadContext *context,
                              const QualifierFieldTable &table, const char *text, QXQualifierStruct *qualifier,
                              int32_t *errorPosition, int32_t *deferredError) {
  std::memset(qualifier, 0, sizeof *qualifier);
  *errorPosition = 0;
  *deferredError = 0;
  if (!text) return 0;
  if (kw::LoadKeywordTable(nullptr) != 0) return kw::kMsgKeywordNoMemory;
  Parser parser(control, context, table, text);
  int32_t rc = parser.parseTop(qualifier);
  *errorPosition = static_cast<int32_t>(parser.cursor() - text);
  *deferredError = parser.deferred();
  if (rc) return rc;
  if (parser.depth() > 0) return kMsgParenthesesOpen;
  const char *rest = parser.cursor();
  while (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n') ++rest;
  return *rest ? kMsgTextAfterQualifier : 0;
}

}  // namespace qx::qual
