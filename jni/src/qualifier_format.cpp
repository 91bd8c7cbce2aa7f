// The bridge's qualification formatter, in two passes: the tree is written
// with every field by its id, then that text is read with the parser's
// tokenizer and operand resolution and each field reference is written
// again with the field's name. The text reads back through the parser.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "qualifier_text.h"
#include "qx/qxfree.h"
#include "qx/utl/mbstring.h"

namespace qxjni {
namespace {

// Formats into a 512-byte stack buffer. Because vsnprintf returns the length it would have
// written, the result is clamped to 511 bytes, so a 600-byte expansion keeps only its first 511
// bytes. A negative return gives an empty string.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return std::string(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// Each occurrence of the quote character is written twice, so with a single quote "it's" becomes
// "it''s". ReadQuoted in the parser turns such a pair back into one character.
std::string Doubled(const char *text, char quote) {
  std::string out;
  for (const char *p = text; *p; ++p) {
    out += *p;
    if (*p == quote) out += quote;
  }
  return out;
}

// Linear search by id that returns the first matching record. A null list yields nullptr.
const QualifierFieldRecord *RecordOf(const QualifierFieldList *list, uint32_t id) {
  for (uint32_t i = 0; list && i < list->count; ++i)
    if (list->records[i].fieldId == id) return &list->records[i];
  return nullptr;
}

// The name of a field for the text: "WEIGHT" for 99, the id when the name is
// empty or a blank; false without a record.
bool FieldNameForId(uint32_t id, const QualifierFieldList *list, std::string *out) {
  // Id 99 is answered before any lookup, so it is named even when the list is null or has no
  // record for it.
  if (id == 99) {
    *out = "WEIGHT";
    return true;
  }
  const QualifierFieldRecord *r = RecordOf(list, id);
  if (!r) return false;
  *out = !r->name[0] || std::strcmp(r->name, " ") == 0 ? Format("%ld", static_cast<long>(id)) : r->name;
  return true;
}

// The alias of a status value from the status field (7) of a list, or the
// value in decimal.
std::string StatusAlias(uint32_t value, const QualifierFieldList *list) {
  // List style 1 indexes the regular items by the value itself, bounds-checked against the count.
  // Style 2 searches the custom items for a matching itemNumber. Any other case falls through to
  // decimal, so value 3 against two regular items gives "3".
  if (const QualifierFieldRecord *status = RecordOf(list, 7))
    if (status->limits.dataType == QX_DATA_TYPE_ENUM) {
      const QXEnumLimits &e = status->limits.u.enumLimit;
      if (e.listStyle == 1 && value < e.u.enumRegularLimits.count) return e.u.enumRegularLimits.items[value];
      if (e.listStyle == 2)
        for (uint32_t i = 0; i < e.u.enumCustomLimits.count; ++i)
          if (e.u.enumCustomLimits.items[i].itemNumber == value) return e.u.enumCustomLimits.items[i].itemName;
    }
  return Format("%ld", static_cast<long>(value));
}

// A value of 1 gives the user word; every other value gives the time word.
const char *UserOrTime(uint32_t which) { return QualifierWordText(which == 1 ? kWordUser : kWordTime); }

// A reference "-n" (n below 43) or "--1" between dollar signs: its keyword
// number; -2 for "--2" and anything else that is not a reference.
bool ParseKeywordReference(const std::string &s, int *number) {
  // The comma expression stores -1 and yields true in one statement.
  if (s == "--1") return *number = -1, true;
  // The text must be a '-' followed only by digits. A lone "-" fails the size test, and a second
  // '-' fails the digit test.
  if (s.size() < 2 || s[0] != '-' || s.find_first_not_of("0123456789", 1) != std::string::npos) return false;
  long n = std::strtol(s.c_str() + 1, nullptr, 10);
  // The keyword number must stay below kQualifierKeywordCount - 1, so "-5" yields 5 only when that
  // bound exceeds 5.
  if (n >= kQualifierKeywordCount - 1) return false;
  *number = static_cast<int>(n);
  return true;
}

// Keyword references by number in the text so far become their names.
void NormalizeKeywordReferences(std::string &out) {
  // Text with no '$' is left untouched without building a copy.
  size_t at = out.find('$');
  if (at == std::string::npos) return;
  std::string result = out.substr(0, at);
  while (at < out.size()) {
    if (out[at] != '$') {
      result += out[at++];
      continue;
    }
    // The content between this '$' and the next must be 1 to 254 bytes long and parse as a
    // reference. Otherwise only this '$' is copied and scanning resumes at the next byte, so its
    // would-be closing '$' may still open a later pair.
    size_t close = out.find('$', at + 1);
    int number;
    if (close != std::string::npos && close - at - 1 >= 1 && close - at - 1 <= 254 &&
        ParseKeywordReference(out.substr(at + 1, close - at - 1), &number)) {
      // The reference is replaced by the keyword's name between dollar signs, and scanning resumes
      // after the closing '$'.
      result += Format("%c%s%c", '$', KeywordNumberToName(number), '$');
      at = close + 1;
      continue;
    }
    result += '$';
    ++at;
  }
  out = result;
}

// Every double quote doubled, so that every text reads back.
void WriteQuotedText(std::string &out, const char *text) {
  // A null text adds a single blank and no quotes.
  if (!text) {
    out += ' ';
    return;
  }
  // The quoted text is padded with a blank on each side so it stays apart from neighbouring
  // tokens.
  out += " \"" + Doubled(text, '"') + "\" ";
}

// Reals of extreme magnitude are written with "%lg"; where that gives an
// exponent, which the parser cannot read, the same significant digits are
// written in fixed notation instead.
void WriteRealNumber(std::string &out, double value, int precision) {
  // A value counts as extreme when it is nonzero with magnitude under 1e-6, or has magnitude above
  // 999999999. Zero always takes the fixed path.
  bool extreme = (value != 0 && std::fabs(value) < 1e-6) || std::fabs(value) > 999999999;
  if (!extreme) {
    // Without a field precision, %lf gives six decimals.
    out += precision < 0 ? Format("%lf", value) : Format("%.*lf", precision, value);
    return;
  }
  std::string text = precision < 0 ? Format("%lg", value) : Format("%.*lg", precision + 1, value);
  if (text.find_first_of("eE") != std::string::npos && std::isfinite(value)) {
    // Worked case: 1.5e-7 with precision -1 prints "1.5e-07" under %lg. That gives 6 significant
    // digits and an exponent of -7, so 6-1+7 = 12 decimals, written "0.000000150000". With 1.23e10
    // the exponent is 10, so max(0, 5-10) = 0 decimals, written "12300000000".
    int significant = precision < 0 ? 6 : precision + 1;
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    text = Format("%.*lf", std::max(0, significant - 1 - exponent), value);
  }
  out += text;
}

// Writes the tree into out with every field by id. ctx_->lastFieldId remembers the field written
// most recently, and value() looks it up in the list to pick how a literal is written. Left
// operands are therefore written before right ones so that a literal follows the field it is
// compared with.
class FirstPass {
 public:
  FirstPass(QualifierParseContext *ctx, const QualifierFieldList *local, const QualifierFieldList *remote, int32_t mode,
            bool noPrefixes)
      : ctx_(ctx), local_(local), remote_(remote), mode_(mode), noPrefixes_(noPrefixes) {}

  // Children of an AND or OR with the same operation are written without their own parentheses, so
  // (a AND b) AND c becomes "(a AND b AND c)". A NOT child keeps its parentheses.
  void node(const QXQualifierStruct *q, bool noParentheses) {
    if (!noParentheses) out += '(';
    switch (q->operation) {
      case 1:
      case 2: {
        const char *word = QualifierWordText(q->operation == 1 ? kWordAnd : kWordOr);
        node(q->u.andor.left, q->u.andor.left->operation == q->operation);
        out += Format(" %s ", word);
        node(q->u.andor.right, q->u.andor.right->operation == q->operation);
        break;
      }
      case 3:
        out += "NOT ";
        node(q->u.notQualifier, false);
        break;
      case 4: relation(*q->u.relationalOperation); break;
      case 5: {
        // The remote list is preferred when present. With a remote list the field is written
        // between dollar signs; otherwise it is written in single quotes.
        const QualifierFieldList *list = remote_ ? remote_ : local_;
        std::string name;
        // Single quotes in the name are doubled. An id with no record is written as its number.
        name = FieldNameForId(q->u.fieldId, list, &name) ? Doubled(name.c_str(), '\'')
                                                        : Format("%lu", static_cast<unsigned long>(q->u.fieldId));
        out += "EXTERNAL";
        out += remote_ ? "($" + name + "$)" : "('" + name + "')";
        break;
      }
      default: break;
    }
    if (!noParentheses) out += ')';
  }

  std::string out;

 private:
  void relation(const QXRelOpStruct &r) {
    // Index 0 is unused, so only operations 1 to 6 pick an operator from the table, and operation
    // 7 is written as the LIKE word.
    static const char *const kOperators[] = {nullptr, " = ", " > ", " >= ", " < ", " <= ", " != "};
    operand(r.operandLeft, local_);
    if (r.operation >= 1 && r.operation <= 6) out += kOperators[r.operation];
    if (r.operation == 7) out += Format(" %s ", QualifierWordText(kWordLike));
    // The right operand is typed against the remote list when the left operand is tag 99 or 56,
    // and against the local list otherwise.
    bool remote = r.operandLeft.tag == 99 || r.operandLeft.tag == 56;
    operand(r.operandRight, remote ? remote_ : local_);
  }

  // Besides writing the quoted reference, this records the id so that the literal on the other
  // side of the relation is typed by this field.
  void field(const char *prefix, const std::string &idText, uint32_t id) {
    out += "'";
    out += prefix;
    out += idText + "'";
    ctx_->lastFieldId = id;
  }

  void operand(const QXFieldValueOrArithStruct &o, const QualifierFieldList *list) {
    // Tags 6 and 54 to 56 carry a currency part pointer rather than a plain field id.
    uint32_t id = o.tag == 6 || (o.tag >= 54 && o.tag <= 56) ? o.u.currencyField->fieldId : o.u.fieldId;
    std::string idText;
    if (o.tag == 6 || (o.tag >= 54 && o.tag <= 56)) {
      const QXCurrencyPart &c = *o.u.currencyField;
      // Part 4 is written with its currency code after the dot. Other parts are written as
      // numbers, so field 12 part 2 gives "12.2". Tags not listed here leave idText empty.
      idText = c.partTag == 4 ? Format("%lu.%s", static_cast<unsigned long>(c.fieldId), c.currencyCode)
                              : Format("%lu.%lu", static_cast<unsigned long>(c.fieldId),
                                       static_cast<unsigned long>(c.partTag));
    } else if (o.tag == 1 || o.tag == 50 || o.tag == 51 || o.tag == 99) {
      idText = Format("%lu", static_cast<unsigned long>(o.u.fieldId));
    }
    switch (o.tag) {
      // Tags 1 and 6 get the TR. prefix only in mode 2 and only when prefixes are wanted. Tags
      // 50/54 and 51/55 are always prefixed unless noPrefixes is set.
      case 1: case 6: field(mode_ == 2 && !noPrefixes_ ? "TR." : "", idText, id); break;
      case 50: case 54: field(noPrefixes_ ? "" : "TR.", idText, id); break;
      case 51: case 55: field(noPrefixes_ ? "" : "DB.", idText, id); break;
      case 56: case 99:
        out += "$" + idText + "$";
        ctx_->lastFieldId = id;
        break;
      case 2: value(o.u.value, list); break;
      case 3: {
        // Operation 6 is the unary minus. Its left operand is skipped, so negating 5 writes "( -
        // 5)".
        static const char *const kArith[] = {nullptr, " + ", " - ", " * ", " / ", " % ", " - "};
        const QXArithOpStruct &a = *o.u.arithOp;
        out += "(";
        if (a.operation != 6) operand(a.operandLeft, list);
        if (a.operation >= 1 && a.operation <= 6) out += kArith[a.operation];
        operand(a.operandRight, list);
        out += ")";
        break;
      }
      case 4: {
        std::string history;
        std::string alias = StatusAlias(o.u.statusHistory.enumValue, list);
        const char *which = UserOrTime(o.u.statusHistory.userOrTime);
        // The reference is written as name-of-field-15, status alias and user/time word joined by
        // dots. The id 15 is used when the list has no such field.
        if (FieldNameForId(15, list, &history)) out += Format("'%s.%s.%s'", history.c_str(), alias.c_str(), which);
        else out += Format("'%lu.%s.%s'", 15ul, alias.c_str(), which);
        break;
      }
      default: break;
    }
  }

  void value(const QXValueStruct &v, const QualifierFieldList *list) {
    // The record of the field written last types this literal. A null list or an unknown id leaves
    // field null.
    const QualifierFieldRecord *field = RecordOf(list, ctx_->lastFieldId);
    QXDataType type = v.dataType;
    // An integer compared with an enumeration field is written through the enum branch, so it can
    // come out as an alias.
    if (field && field->dataType == QX_DATA_TYPE_ENUM && type == QX_DATA_TYPE_INTEGER) type = QX_DATA_TYPE_ENUM;
    switch (type) {
      case QX_DATA_TYPE_NULL: out += Format(" %c%s%c ", '$', KeywordNumberToName(kQualifierKeywordNull), '$'); break;
      case QX_DATA_TYPE_KEYWORD: {
        const char *name = KeywordNumberToName(static_cast<int>(v.value.keyword));
        // A keyword number with no name is written as "$-n$". NormalizeKeywordReferences can
        // rename it later.
        out += name ? Format("%c%s%c", '$', name, '$') : Format("$-%d$", static_cast<int>(v.value.keyword));
        break;
      }
      case QX_DATA_TYPE_INTEGER: out += Format("%ld", static_cast<long>(v.value.integerValue)); break;
      case QX_DATA_TYPE_REAL: {
        // A field's precision is used only when its limits are real and the field is not a table.
        bool real = field && field->dataType != QX_DATA_TYPE_TABLE && field->limits.dataType == QX_DATA_TYPE_REAL;
        WriteRealNumber(out, v.value.realValue, real ? field->limits.u.realLimit.precision : -1);
        break;
      }
      case QX_DATA_TYPE_CHAR: case QX_DATA_TYPE_DIARY: case QX_DATA_TYPE_VIEW: case QX_DATA_TYPE_DISPLAY:
        // Earlier "$-n$" references are renamed before the literal is appended, so this call does
        // not scan the new text's contents.
        NormalizeKeywordReferences(out);
        WriteQuotedText(out, v.value.text);
        break;
      case QX_DATA_TYPE_ENUM: {
        uint32_t number = v.dataType == QX_DATA_TYPE_ENUM ? v.value.enumValue : static_cast<uint32_t>(v.value.integerValue);
        // With no record the number is written bare. Fields typed from TRIM through TABLE, or
        // whose limits are not an enumeration, add nothing here. Otherwise an alias is tried
        // before the decimal number.
        if (!field) {
          out += Format("%lu", static_cast<unsigned long>(number));
        } else if ((field->dataType >= QX_DATA_TYPE_TRIM && field->dataType <= QX_DATA_TYPE_TABLE) ||
                   field->limits.dataType != QX_DATA_TYPE_ENUM) {
        } else if (char *alias = EnumValueToAlias(field->fieldId, number, &field->limits)) {
          // The alias is heap memory from EnumValueToAlias and is freed once copied into the text.
          out += "\"" + Doubled(alias, '"') + "\"";
          QXHeapFree(alias);
        } else {
          out += Format("%ld", static_cast<long>(number));
        }
        break;
      }
      case QX_DATA_TYPE_TIME: {
        // The process's local time, as the text is read back in the caller's zone.
        time_t seconds = v.value.timeValue;
        // ctime_r needs at least 26 bytes, and its trailing newline is cut. If it fails, the
        // buffer stays empty and "" is written.
        char text[32] = {};
        if (ctime_r(&seconds, text)) text[std::strcspn(text, "\n")] = '\0';
        out += Format("\"%s\"", text);
        break;
      }
      case QX_DATA_TYPE_DECIMAL: out += v.value.text ? v.value.text : ""; break;
      case QX_DATA_TYPE_CURRENCY:
        // The currency is written as "value code" in double quotes, the shape that
        // ParseCurrencyText reads back. A null currency writes nothing.
        if (v.value.currency)
          out += "\"" + std::string(v.value.currency->value ? v.value.currency->value : "") + " " +
                 v.value.currency->currencyCode + "\"";
        break;
      // Dates and times of day are written as quoted integers.
      case QX_DATA_TYPE_DATE: out += Format("\"%d\"", v.value.dateValue); break;
      case QX_DATA_TYPE_TIME_OF_DAY: out += Format("\"%d\"", v.value.timeOfDay); break;
      default: break;
    }
  }

  QualifierParseContext *ctx_;
  const QualifierFieldList *local_;
  // When set, this list also serves EXTERNAL nodes and the right side of relations whose left
  // operand is tag 99 or 56.
  const QualifierFieldList *remote_;
  int32_t mode_;
  bool noPrefixes_;
};

// Parts 1 to 3 map to the words the parser's kCurrencyParts accepts, and part 4 maps to its code.
// Part 0 gives nullptr, so no suffix is added.
const char *CurrencyPartText(const QXCurrencyPart &c) {
  static const char *const kParts[] = {nullptr, "VALUE", "TYPE", "DATE"};
  return c.partTag >= 1 && c.partTag <= 3 ? kParts[c.partTag] : c.partTag == 4 ? c.currencyCode : nullptr;
}

// The field reference of a name token written again with the field's name.
std::string NamedReference(const QXFieldValueOrArithStruct &o, const QualifierFieldRecord &r,
                           const QualifierFieldList *local, int32_t mode) {
  // Unlike FieldNameForId, any name that begins with a blank falls back to the id.
  std::string name = !r.name[0] || r.name[0] == ' ' ? Format("%lu", static_cast<unsigned long>(r.fieldId)) : r.name;
  if (o.tag == 6 || (o.tag >= 54 && o.tag <= 56))
    if (const char *part = CurrencyPartText(*o.u.currencyField)) name += std::string(".") + part;
  switch (o.tag) {
    // Every form but the status-history one starts with a blank. This stands in for the whitespace
    // before the token, which is replaced along with the token.
    case 1: return " '" + Doubled(name.c_str(), '\'') + "'";
    case 6: return " '" + name + "'";
    case 50: case 54: return Format(" %c%s%s%s%c", '\'', "TR", ".", name.c_str(), '\'');
    case 51: case 55: return Format(" %c%s%s%s%c", '\'', "DB", ".", name.c_str(), '\'');
    case 56: case 99:
      // Dollar references become quoted names in modes 2 and 3, keep the numeric id in mode 4, and
      // otherwise become the name between dollar signs.
      if (mode == 2 || mode == 3) return " '" + name + "'";
      if (mode == 4) return Format(" %c%lu%c", '$', static_cast<unsigned long>(r.fieldId), '$');
      return Format(" %c%s%c", '$', name.c_str(), '$');
    case 4:
      return Format("'%s.%s.%s'", name.c_str(), StatusAlias(o.u.statusHistory.enumValue, local).c_str(),
                    UserOrTime(o.u.statusHistory.userOrTime));
    default: return std::string();
  }
}

// Copies the first-pass text token by token. Each copied span runs from p to next, so the leading
// whitespace is kept. Only name and dollar-name tokens are resolved as the parser would and
// replaced by NamedReference. Any error is returned at once and leaves out partly built.
int32_t RewriteQualifierText(QXControlStruct *control, const std::string &text, std::string *out,
                             const QualifierFieldList *local, const QualifierFieldList *remote, int32_t mode) {
  QualifierParseContext *ctx = CurrentQualifierContext();
  if (!ctx) return kQualNoContext;
  // The mode is set so that ResolveOperand chooses lists and kinds as in parsing. parseFlag stays
  // 0, so a quoted name resolves as kind 1 rather than 99.
  ctx->mode = mode;
  out->clear();
  out->reserve(text.size() + 64);
  const char *p = text.c_str();
  for (;;) {
    const char *start = p;
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r') ++start;
    int32_t kind;
    QXValueStruct value;
    const char *next;
    int32_t rc = NextQualifierTextToken(control, p, &kind, &value, &next);
    if (rc) {
      FreeQXValueStruct(&value, 0);
      return rc;
    }
    if (kind == kQtEnd) {
      // The end token's span carries any trailing whitespace.
      out->append(p, next);
      return 0;
    }
    if (kind != kQtName && kind != kQtDollarName) {
      FreeQXValueStruct(&value, 0);
      out->append(p, next);
      p = next;
      continue;
    }
    QXFieldValueOrArithStruct operand{};
    const QualifierFieldRecord *record = nullptr;
    bool fromCallback = false;
    OperandFlags flags;
    rc = ResolveOperand(kind, &value, &operand, &record, &fromCallback, &flags, local, remote);
    FreeQXValueStruct(&value, 0);
    if (rc == 0) {
      // A resolution without a record, such as a keyword or an id missing from a non-empty list,
      // keeps the original token text.
      if (record) out->append(NamedReference(operand, *record, local, mode));
      else out->append(p, next);
    }
    FreeQXFieldValueOrArithStruct(&operand, 0);
    // Records that came from the callback belong to this loop once ResolveOperand hands them over,
    // so they are freed here.
    if (fromCallback) FreeQualifierFieldRecord(const_cast<QualifierFieldRecord *>(record));
    if (rc) return rc;
    p = next;
  }
}

// The copy is made on the QX heap so the caller frees it with QXHeapFree. A failed allocation
// gives nullptr.
char *HeapCopy(const std::string &s) {
  char *t = static_cast<char *>(QXHeapAlloc(s.size() + 1));
  if (t) std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

}  // namespace

// *text is cleared first so it stays null on the early return. A null qualifier gives an empty
// first pass. When the rewrite fails, the id-based text is returned with the nonzero code.
// kQualNoMemory replaces any code only when the copy cannot be allocated.
int32_t FormatQualifierText(QXControlStruct *control, const QXQualifierStruct *qualifier, char **text,
                            const QualifierFieldList *localFields, const QualifierFieldList *remoteFields,
                            int noOuterParentheses, int32_t mode, int noPrefixes) {
  *text = nullptr;
  QualifierParseContext *ctx = CurrentQualifierContext();
  if (!ctx) return kQualNoContext;
  ctx->mode = mode;
  ctx->parseFlag = 0;
  ctx->lastFieldId = 0;
  FirstPass first(ctx, localFields, remoteFields, mode, noPrefixes != 0);
  if (qualifier) first.node(qualifier, noOuterParentheses != 0);
  std::string final;
  int32_t rc = RewriteQualifierText(control, first.out, &final, localFields, remoteFields, mode);
  *text = HeapCopy(rc ? first.out : final);
  if (!*text) return kQualNoMemory;
  return rc;
}

}  // namespace qxjni
