// Recursive-descent parser of qualifications. AND and OR group to the left,
// NOT binds tighter than AND and AND tighter than OR; in operands * / % bind
// tighter than + and -. Parentheses are tracked on one stack that tells a
// parenthesis opened where a qualifier could start from one opened inside an
// operand, so that "('x') + 1 = 2" reads as arithmetic.
#include "records/qual_parser.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "qx/api/dates.h"
#include "qx/qxfree.h"
#include "records/keywords.h"
#include "records/qual_tokens.h"
#include "records/record_desc.h"
#include "records/record_heap.h"

namespace qx::qual {
namespace {

constexpr int kMaxParentheses = 64;
constexpr uint8_t kQualifierLevel = 1;
constexpr uint8_t kArithmeticLevel = 0;

// What the fields and keywords of one relation ask of its values.
struct RelationMarks {
  const QualifierFieldEntry *enumField = nullptr;
  bool time = false;
  bool date = false;
  bool timeOfDay = false;
  bool any() const { return enumField || time || date || timeOfDay; }
};

template <class T>
T *HeapRecord() {
  return static_cast<T *>(rec::heapCalloc(1, sizeof(T)));
}

bool AllDigits(const std::string &s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

class Parser {
 public:
  Parser(QXControlStruct *control, const QualifierLoadContext *context, const QualifierFieldTable &table,
         const char *text)
      : control_(control), context_(context), table_(table), text_(text), p_(text) {}

  int32_t parseTop(QXQualifierStruct *q) { return parseNode(q, nullptr, 0, 0); }
  const char *cursor() const { return p_; }
  int depth() const { return depth_; }
  int32_t deferred() const { return deferred_; }

 private:
  // ---- tokens ----
  struct Token {
    int32_t code = kTokEnd;
    QXValueStruct value{};
    const char *start = nullptr;
  };

  int32_t next(Token *t) {
    const char *q = p_;
    while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n') ++q;
    t->start = q;
    int32_t deferred = 0;
    int32_t rc = NextQualifierToken(control_, &p_, context_, &t->code, &t->value, &deferred);
    if (deferred) deferred_ = deferred;
    return rc;
  }
  void giveBack(Token *t) {
    p_ = t->start;
    FreeQXValueStruct(&t->value, 0);
    std::memset(&t->value, 0, sizeof t->value);
  }
  void drop(Token *t) {
    FreeQXValueStruct(&t->value, 0);
    std::memset(&t->value, 0, sizeof t->value);
  }

  bool innermostArithmetic() const { return depth_ > 0 && parens_[depth_ - 1] == kArithmeticLevel; }

  // ---- qualifiers ----
  int32_t parseNode(QXQualifierStruct *node, QXQualifierStruct *pending, int depthAtEntry, int nesting) {
    if (nesting > rec::kMaxRecordNesting) return kMsgTooManyParentheses;
    Token t;
    if (int32_t rc = next(&t)) return rc;
    if (t.code == kTokEnd) return 0;
    if (t.code == kTokOpen) {
      if (depth_ >= kMaxParentheses) return kMsgTooManyParentheses;
      parens_[depth_++] = kQualifierLevel;
      if (int32_t rc = parseNode(node, nullptr, depth_, nesting + 1)) return rc;
    } else if (t.code == kTokNot) {
      auto *child = HeapRecord<QXQualifierStruct>();
      if (!child) return kw::kMsgKeywordNoMemory;
      node->operation = 3;
      node->u.notQualifier = child;
      if (int32_t rc = parseNode(child, node, depth_, nesting + 1)) return rc;
    } else {
      giveBack(&t);
      auto *rel = HeapRecord<QXRelOpStruct>();
      if (!rel) return kw::kMsgKeywordNoMemory;
      node->operation = 4;
      node->u.relationalOperation = rel;
      RelationMarks marks;
      if (int32_t rc = parseRelation(rel, &marks, nesting)) return rc;
      if (marks.any())
        if (int32_t rc = coerce(rel, marks)) return rc;
    }
    return afterRelation(node, pending, depthAtEntry, nesting);
  }

  int32_t afterRelation(QXQualifierStruct *node, QXQualifierStruct *pending, int depthAtEntry, int nesting) {
    Token t;
    if (int32_t rc = next(&t)) return rc;
    switch (t.code) {
      case kTokEnd: return 0;
      case kTokClose:
        if (depth_ == 0) {
          giveBack(&t);
          return kMsgBadTokenAfterRelation;
        }
        return parens_[--depth_] == kArithmeticLevel ? kMsgTextAfterQualifier : 0;
      case kTokAnd:
      case kTokOr: {
        QXQualifierStruct *point = node;
        if (pending) {
          uint32_t op = pending->operation;
          if (t.code == kTokOr || op == 1 || op == 3 || (op == 2 && depth_ < depthAtEntry)) point = pending;
        }
        auto *left = HeapRecord<QXQualifierStruct>();
        auto *right = HeapRecord<QXQualifierStruct>();
        if (!left || !right) {
          rec::heapFree(left);
          rec::heapFree(right);
          return kw::kMsgKeywordNoMemory;
        }
        *left = *point;
        point->operation = t.code == kTokAnd ? 1 : 2;
        point->u.andor.left = left;
        point->u.andor.right = right;
        return parseNode(right, pending ? pending : node, depth_, nesting + 1);
      }
      default:
        giveBack(&t);
        return kMsgBadTokenAfterRelation;
    }
  }

  // ---- relations and operands ----
  int32_t parseRelation(QXRelOpStruct *rel, RelationMarks *marks, int nesting) {
    if (int32_t rc = parseOperand(true, &rel->operandLeft, &rel->operandLeft, marks, nesting + 1)) return rc;
    if (innermostArithmetic()) return kMsgParenthesesOpen;
    Token t;
    if (int32_t rc = next(&t)) return rc;
    static const int32_t kRelational[][2] = {{kTokEqual, 1},        {kTokGreater, 2}, {kTokGreaterEqual, 3},
                                             {kTokLess, 4},         {kTokLessEqual, 5}, {kTokNotEqual, 6},
                                             {kTokLike, 7}};
    rel->operation = 0;
    for (const auto &r : kRelational)
      if (t.code == r[0]) rel->operation = static_cast<uint32_t>(r[1]);
    if (!rel->operation) {
      giveBack(&t);
      return kMsgNoRelationalOperator;
    }
    if (int32_t rc = parseOperand(false, &rel->operandRight, &rel->operandRight, marks, nesting + 1)) return rc;
    return innermostArithmetic() ? kMsgParenthesesOpen : 0;
  }

  // Parses into *op; *root is the operand that holds the current chain of
  // arithmetic (its top node), or op itself when a new chain starts.
  int32_t parseOperand(bool left, QXFieldValueOrArithStruct *op, QXFieldValueOrArithStruct *root,
                       RelationMarks *marks, int nesting) {
    if (nesting > rec::kMaxRecordNesting) return kMsgTooManyParentheses;
    Token t;
    if (int32_t rc = next(&t)) return rc;
    switch (t.code) {
      case kTokOpen:
        if (depth_ >= kMaxParentheses) return kMsgTooManyParentheses;
        parens_[depth_++] = kArithmeticLevel;
        if (int32_t rc = parseOperand(left, op, op, marks, nesting + 1)) return rc;
        break;
      case kTokMinus: giveBack(&t); break;
      case kTokNull:
      case kTokNumber:
      case kTokValue:
      case kTokFieldWord:
        if (int32_t rc = parsePrimary(&t, op, marks)) return rc;
        break;
      default: drop(&t); giveBack(&t); return kMsgOperandExpected;
    }
    bool closed = false;
    Token n;
    for (;;) {
      if (int32_t rc = next(&n)) return rc;
      if (n.code != kTokClose || depth_ == 0) break;
      if (parens_[depth_ - 1] == kQualifierLevel && !left) {
        giveBack(&n);
        return 0;
      }
      if (parens_[--depth_] == kArithmeticLevel) return 0;
      closed = true;
    }
    static const int32_t kArith[][2] = {{kTokPlus, 1},   {kTokMinus, 2},  {kTokTimes, 3},
                                        {kTokDivide, 4}, {kTokModulo, 5}};
    uint32_t operation = 0;
    for (const auto &a : kArith)
      if (n.code == a[0]) operation = static_cast<uint32_t>(a[1]);
    if (!operation) {
      giveBack(&n);
      return 0;
    }
    auto *node = HeapRecord<QXArithOpStruct>();
    if (!node) return kw::kMsgKeywordNoMemory;
    if (operation == 2 && op->tag == 0) operation = 6;  // a minus with nothing before it negates
    node->operation = operation;
    const QXArithOpStruct *top = root->tag == 3 && root != op ? root->u.arithOp : nullptr;
    // A negation always applies to the term after it, so it never takes the
    // chain before it as an operand.
    bool joinChain = top && operation != 6 && (operation <= 2 || closed || top->operation >= 3);
    if (joinChain) {
      node->operandLeft = *root;
      root->tag = 3;
      root->u.arithOp = node;
    } else {
      node->operandLeft = *op;
      std::memset(op, 0, sizeof *op);
      op->tag = 3;
      op->u.arithOp = node;
      if (!top) root = op;
    }
    return parseOperand(left, &node->operandRight, root, marks, nesting + 1);
  }

  // ---- primaries ----
  int32_t parsePrimary(Token *t, QXFieldValueOrArithStruct *op, RelationMarks *marks) {
    if (t->code == kTokNull) {
      op->tag = 2;
      return 0;
    }
    if (t->code == kTokNumber || t->code == kTokValue) {
      op->tag = 2;
      op->u.value = t->value;
      std::memset(&t->value, 0, sizeof t->value);
      return expandValue(&op->u.value, marks);
    }
    std::string word = t->value.value.text ? t->value.value.text : "";
    drop(t);
    return resolveField(word, op, marks);
  }

  int32_t expandValue(QXValueStruct *v, RelationMarks *marks) {
    if (v->dataType == QX_DATA_TYPE_CHAR) {
      char work[kw::kKeywordValueSize];
      char *allocated = nullptr;
      int32_t error = 0;
      char *written = v->value.text;
      const char *out = ExpandKeywords(control_, work, written, v, context_, nullptr, QX_KEYWORD_MODE_VALUE,
                                       &allocated, &error);
      if (error) deferred_ = error;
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
      rec::heapFree(allocated);
    }
    if (v->dataType == QX_DATA_TYPE_KEYWORD && v->value.keyword >= 2 && v->value.keyword <= 4) marks->time = true;
    return 0;
  }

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

  static void markType(const QualifierFieldEntry &e, RelationMarks *marks) {
    switch (e.dataType) {
      case QX_DATA_TYPE_ENUM: marks->enumField = &e; break;
      case QX_DATA_TYPE_TIME: marks->time = true; break;
      case QX_DATA_TYPE_DATE: marks->date = true; break;
      case QX_DATA_TYPE_TIME_OF_DAY: marks->timeOfDay = true; break;
      default: break;
    }
  }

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
      op->tag = 1;
      op->u.fieldId = id;
      return 0;
    }
    return kMsgUnknownField;
  }

  // ".status.part" after the status-history field's name.
  int32_t statusHistory(const std::string &rest, QXFieldValueOrArithStruct *op, RelationMarks *marks) {
    size_t last = rest.rfind('.');
    if (rest.empty() || rest[0] != '.' || last == 0) return kMsgBadStatusHistory;
    std::string status = TrimRight(rest.substr(1, last - 1));
    std::string part = rest.substr(last + 1);
    uint32_t value;
    if (AllDigits(status)) {
      value = static_cast<uint32_t>(std::strtoul(status.c_str(), nullptr, 10));
    } else {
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
    auto prefix = [&part](const char *w) { return w && *w && strncasecmp(part.c_str(), w, std::strlen(w)) == 0; };
    if (prefix(userWord)) which = 1, used = std::strlen(userWord);
    else if (prefix(timeWord)) which = 2, used = std::strlen(timeWord);
    else if (!part.empty() && (part[0] == '1' || part[0] == '2')) which = static_cast<uint32_t>(part[0] - '0'), used = 1;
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
    RelationMarks unused;
    for (const PartWord &p : parts)
      if (part == p.number || (p.word && strcasecmp(part.c_str(), p.word) == 0))
        return setField(*entry, op, &unused, p.tag);
    if (part.size() == 3) return setField(*entry, op, &unused, 4, part);
    return -1;
  }

  // ---- values compared with enumeration, time and date fields ----
  int32_t coerce(QXRelOpStruct *rel, const RelationMarks &marks) {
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
    if (marks.time) {
      if (int32_t rc = coerceTimes(&rel->operandLeft, rel->operandRight.tag != 3)) return rc;
      if (int32_t rc = coerceTimes(&rel->operandRight, rel->operandLeft.tag != 3)) return rc;
    }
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
  const char *text_;
  const char *p_;
  uint8_t parens_[kMaxParentheses] = {};
  int depth_ = 0;
  int32_t deferred_ = 0;
};

}  // namespace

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
