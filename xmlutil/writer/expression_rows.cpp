// Rows of typed values, properties, qualifiers, operands and assignments.
// Several records point back to each other (a qualifier holds operands,
// an operand a query with a qualifier, an assignment further assignments),
// so the tables are declared first and refer to each other by address.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/value_text.h"
#include "common/xml_exception.h"
#include "qx/qxrecords.h"
#include "qxcrypto/base64.h"
#include "writer/expressions.h"

namespace qx::xml::rows {

using xercesc::DOMElement;

// These sets are declared ahead because the arm tables below refer to them by address before their
// definitions near the end.
extern const RowSet kAndOr, kRelOp, kArith, kQueryValue;
extern const RowSet kProcess, kArithAssign, kFunction, kAssignSql, kFilterApi;

namespace {

// ---- words ------------------------------------------------------------------
constexpr XmlNameId kByteListTypeW[] = {N_userDefined, N_windowsBitmap, N_JPEG, N_TIFF,
                                        N_TARGA, N_PCX, N_localizedFile, N_authenticationString};
constexpr WordTable kByteListTypes = Words(0, kByteListTypeW);
constexpr XmlNameId kStatusInfoW[] = {N_user};
constexpr WordTable kStatusInfo = Words(1, kStatusInfoW, N_time);
constexpr XmlNameId kRelOpW[] = {N_equal, N_greater, N_greaterEqual, N_less, N_lessEqual, N_notEqual, N_like, N_in};
constexpr WordTable kRelOps = Words(1, kRelOpW);
constexpr XmlNameId kArithW[] = {N_add, N_subtract, N_multiply, N_divide, N_modulo, N_negate};
constexpr WordTable kArithOps = Words(1, kArithW);
constexpr XmlNameId kPartW[] = {N_field, N_value, N_type, N_date, N_functional};
constexpr WordTable kCurrencyParts = Words(0, kPartW);
constexpr XmlNameId kQueryMatchW[] = {N_error, N_first, N_set};
constexpr WordTable kQueryMatch = Words(1, kQueryMatchW);
constexpr XmlNameId kNoMatchW[] = {N_error, N_setNull, N_noAction, N_submit};
constexpr WordTable kNoMatch = Words(1, kNoMatchW);
constexpr XmlNameId kMultiMatchW[] = {N_error, N_setNull, N_useFirstMatch, N_displayPickList,
                                      N_modifyAll, N_noAction, N_useLocale};
constexpr WordTable kMultiMatch = Words(1, kMultiMatchW);
constexpr XmlNameId kDdeActionW[] = {N_execute, N_poke, N_request};
constexpr WordTable kDdeActions = Words(1, kDdeActionW);
constexpr XmlNameId kFunctionW[] = {
    N_date,        N_time,          N_month,        N_day,           N_year,          N_workday,
    N_hour,        N_minute,        N_second,       N_truncate,      N_round,         N_convert,
    N_length,      N_upper,         N_lower,        N_substring,     N_left,          N_right,
    N_leftTrim,    N_rightTrim,     N_leftPad,      N_rightPad,      N_replace,       N_strstr,
    N_min,         N_max,           N_columnSum,    N_columnCount,   N_columnAvg,     N_columnMin,
    N_columnMax,   N_dateAdd,       N_dateDiff,     N_dateName,      N_dateNum,       N_currencyConvert,
    N_currencySetDate, N_currencySetType, N_currencySetValue, N_lengthC, N_leftC,   N_rightC,
    N_leftPadC,    N_rightPadC,     N_strstrc,      N_substringc,    N_encrypt,       N_decrpyt};
// The count must stay 48 so that the table, which starts at 1, covers function codes 1 to 48.
// Adding or removing a word shifts every later code.
static_assert(sizeof kFunctionW / sizeof kFunctionW[0] == 48, "function codes 1 to 48");
constexpr WordTable kFunctions = Words(1, kFunctionW);

// ---- hooks ------------------------------------------------------------------

// Base64 in lines of 76 characters; the element is appended only when the
// text could be made.
int AppendBase64(Ctx &ctx, DOMElement *parent, XmlNameId name, const unsigned char *bytes, uint32_t count,
                 DOMElement **made) {
  char *text = nullptr;
  // A null byte pointer is encoded as zero bytes, whatever the count says. On a non-zero code
  // nothing is appended and *made keeps the caller's value.
  int32_t rc = qx::crypto::Base64EncodeLines(bytes, bytes ? count : 0, &text);
  if (rc) return rc;
  *made = ctx.Append(parent, name);
  // A byteList puts its text in a child bytes element, and only when that text is non-empty; any
  // other name carries the text directly.
  if (name != N_byteList) ctx.AddText(*made, text);
  else if (text && *text) ctx.AppendText(*made, N_bytes, text);
  // The encoded text is released with std::free after it has been copied into the DOM.
  std::free(text);
  return 0;
}

int WriteByteList(Ctx &ctx, DOMElement *parent, const void *member) {
  const auto *list = static_cast<const QXByteList *>(member);
  DOMElement *element = nullptr;
  int rc = AppendBase64(ctx, parent, N_byteList, list->bytes, list->count, &element);
  // The type attribute is set only after a successful encode and only for codes that
  // kByteListTypes has.
  if (!rc && kByteListTypes.Has(list->type)) ctx.SetAttr(element, N_type, kByteListTypes.Word(list->type));
  return rc;
}

int WriteAttachment(Ctx &ctx, DOMElement *element, const void *member) {
  const auto *a = static_cast<const QXAttachStruct *>(member);
  char number[16];
  // Both sizes become decimal attributes before the name child is appended.
  std::snprintf(number, sizeof number, "%ld", static_cast<long>(a->originalSize));
  ctx.SetAttr(element, N_originalSize, number);
  std::snprintf(number, sizeof number, "%ld", static_cast<long>(a->compressedSize));
  ctx.SetAttr(element, N_compressedSize, number);
  ctx.AppendText(element, N_attachmentName, a->name);
  // Location type 1 writes a file name and type 2 writes the buffer as Base64 under
  // attachmentData. Any other type leaves only the sizes and the name.
  if (a->location.locationType == 1) {
    ctx.AppendText(element, N_fileName, a->location.u.fileName);
  } else if (a->location.locationType == 2) {
    DOMElement *data = nullptr;
    return AppendBase64(ctx, element, N_attachmentData, a->location.u.buf.buffer, a->location.u.buf.bufferSize,
                        &data);
  }
  return 0;
}

// ---- rows -------------------------------------------------------------------
constexpr uint32_t kV = offsetof(QXValueStruct, value);

constexpr Row kCurrencyR[] = {
    R(N_currencyValue, offsetof(QXCurrencyStruct, value), Conv::Text),
    R(N_code, offsetof(QXCurrencyStruct, currencyCode), Conv::Name),
    R(N_conversionDate, offsetof(QXCurrencyStruct, conversionDate), Conv::Signed),
};
// kCurrencyRows at the end exports this set under another name.
constexpr RowSet kCurrency = Set(kCurrencyR);
constexpr Row kCoordinateR[] = {R(N_X, offsetof(QXCoordStruct, x), Conv::Unsigned),
                                R(N_Y, offsetof(QXCoordStruct, y), Conv::Unsigned)};
constexpr RowSet kCoordinate = Set(kCoordinateR);
constexpr Row kCoordinateItem = N(N_coordinate, 0, kCoordinate);
// Coordinate items are reached by stepping sizeof(QXCoordStruct) through the array.
constexpr ListSpec kCoordinates = {&kCoordinateItem, sizeof(QXCoordStruct)};

constexpr uint8_t kTextish = kTextIfNonEmpty;
constexpr uint8_t kRecord = kPtr | kEmptyIfNull;
// The arms are keyed by QXValueStruct::dataType, with codes 0 to 14 and 40 to 43. Every arm reads
// the same member at kV, so its row's conversion alone decides how that union member is read. Text
// arms carry kTextIfNonEmpty, and pointer arms carry kRecord.
constexpr Arm kValueArms[] = {
    {0, R(N_nullValue, kV, Conv::Empty)},
    {1, R(N_keywordValue, kV, Conv::Unsigned)},
    {2, R(N_integerValue, kV, Conv::Signed)},
    {3, R(N_realValue, kV, Conv::Real)},
    {4, R(N_characterValue, kV, Conv::Text, When::Always, kTextish)},
    {5, R(N_diaryValue, kV, Conv::Text, When::Always, kTextish)},
    {6, R(N_enumValue, kV, Conv::Unsigned)},
    {7, R(N_timeValue, kV, Conv::Signed)},
    {8, R(N_maskValue, kV, Conv::Unsigned)},
    {9, H(N_byteList, kV, Conv::Hook, WriteByteList, When::Always, kRecord)},
    {10, R(N_decimalValue, kV, Conv::Text, When::Always, kTextish)},
    {11, H(N_attachmentValue, kV, Conv::Into, WriteAttachment, When::Always, kRecord)},
    {12, N(N_currency, kV, kCurrency, When::Always, kRecord)},
    {13, R(N_dateValue, kV, Conv::Signed)},
    {14, R(N_timeOfDayValue, kV, Conv::Signed)},
    {40, R(N_unsignedLongValue, kV, Conv::Unsigned)},
    {41, L(N_coordinateList, kV, kCoordinates, When::Always, kRecord)},
    {42, R(N_viewValue, kV, Conv::Text, When::Always, kTextish)},
    {43, R(N_displayValue, kV, Conv::Text, When::Always, kTextish)},
};

// A property pairs a nested typed value, chosen through kValue, with its signed tag.
constexpr Row kPropertyR[] = {
    A(N_value, offsetof(QXPropStruct, value), kValue),
    R(N_tag, offsetof(QXPropStruct, propertyTag), Conv::Signed),
};
constexpr RowSet kProperty = Set(kPropertyR);
constexpr Row kPropertyItem = N(N_property, 0, kProperty);

constexpr Row kStatusHistoryR[] = {
    R(N_statusState, offsetof(QXStatusHistoryValue, enumValue), Conv::Signed),
    W(N_statusInfo, offsetof(QXStatusHistoryValue, userOrTime), kStatusInfo),
};

constexpr Row kCurrencyPartR[] = {
    R(N_fieldID, offsetof(QXCurrencyPart, fieldId), Conv::Signed),
    W(N_partType, offsetof(QXCurrencyPart, partTag), kCurrencyParts),
    R(N_currencyCode, offsetof(QXCurrencyPart, currencyCode), Conv::Name, When::NonEmpty),
};
constexpr RowSet kCurrencyPart = Set(kCurrencyPartR);

// Qualifiers.
constexpr uint32_t kQ = offsetof(QXQualifierStruct, u);
// The arms are keyed by operation. The and/or arms sit at offset 0 because kAndOrR takes its
// offsets from the start of QXQualifierStruct through u.andor. Not recurses straight into
// kQualifier.
constexpr Arm kQualifierArms[] = {
    {1, N(N_and, 0, kAndOr)},
    {2, N(N_or, 0, kAndOr)},
    {3, A(N_not, kQ, kQualifier, When::Always, kRecord)},
    {4, N(N_relationalOperation, kQ, kRelOp, When::Always, kRecord)},
    {5, R(N_fieldID, kQ, Conv::Signed)},
};
constexpr Row kAndOrR[] = {
    A(N_left, offsetof(QXQualifierStruct, u.andor.left), kQualifier, When::Always, kRecord),
    A(N_right, offsetof(QXQualifierStruct, u.andor.right), kQualifier, When::Always, kRecord),
};
constexpr Row kRelOpR[] = {
    W(N_operation, offsetof(QXRelOpStruct, operation), kRelOps),
    A(N_left, offsetof(QXRelOpStruct, operandLeft), kOperand),
    A(N_right, offsetof(QXRelOpStruct, operandRight), kOperand),
};
// Only the left operand carries When::NotNegate; the right operand is always written.
constexpr Row kArithR[] = {
    W(N_operation, offsetof(QXArithOpStruct, operation), kArithOps),
    A(N_left, offsetof(QXArithOpStruct, operandLeft), kOperand, When::NotNegate),
    A(N_right, offsetof(QXArithOpStruct, operandRight), kOperand),
};
// The query qualification is the only row here flagged kHoldError.
constexpr Row kQueryValueR[] = {
    R(N_formName, offsetof(QXQueryOperand, schema), Conv::Name),
    R(N_serverName, offsetof(QXQueryOperand, server), Conv::Name),
    A(N_queryQualification, offsetof(QXQueryOperand, qualifier), kQualifier, When::Always, kPtr | kHoldError),
    R(N_valueFieldID, offsetof(QXQueryOperand, valueField), Conv::Signed),
    W(N_multipleMatchOption, offsetof(QXQueryOperand, multiValueCode), kQueryMatch),
};

constexpr uint32_t kO = offsetof(QXFieldValueOrArithStruct, u);
constexpr Row kValueItem = A(N_value, 0, kValue);
constexpr ListSpec kValueItems = {&kValueItem, sizeof(QXValueStruct)};
// The arms are keyed by tag. Tags 6 and 54 to 56 share kCurrencyPart and differ only in element
// name. statusHistoryValue (4) has no kRecord flag, unlike the currency arms.
constexpr Arm kOperandArms[] = {
    {1, R(N_fieldID, kO, Conv::Signed)},
    {2, A(N_value, kO, kValue)},
    {3, N(N_arithmeticOperation, kO, kArith, When::Always, kRecord)},
    {4, N(N_statusHistoryValue, kO, kStatusHistoryRows)},
    {5, L(N_valueList, kO, kValueItems)},
    {6, N(N_currencyPart, kO, kCurrencyPart, When::Always, kRecord)},
    {50, R(N_transactionValueFieldID, kO, Conv::Signed)},
    {51, R(N_databaseValueFieldID, kO, Conv::Signed)},
    {52, R(N_variable, kO, Conv::Signed)},
    {53, N(N_queryValue, kO, kQueryValue, When::Always, kRecord)},
    {54, N(N_currencyPartTransaction, kO, kCurrencyPart, When::Always, kRecord)},
    {55, N(N_currencyPartDatabase, kO, kCurrencyPart, When::Always, kRecord)},
    {56, N(N_currencyPartCurrent, kO, kCurrencyPart, When::Always, kRecord)},
    {99, R(N_currentValueFieldID, kO, Conv::Signed)},
};

// Assignments.
constexpr uint32_t kA = offsetof(QXAssignStruct, u);
// The arms are keyed by assignType. Arms 2 to 8 except process carry kRecord, while value and
// process do not.
constexpr Arm kAssignArms[] = {
    {1, A(N_value, kA, kValue)},
    {2, N(N_field, kA, kAssignFieldRows, When::Always, kRecord)},
    {3, N(N_process, kA, kProcess)},
    {4, N(N_arithmetic, kA, kArithAssign, When::Always, kRecord)},
    {5, N(N_function, kA, kFunction, When::Always, kRecord)},
    {6, N(N_dde, kA, kDdeRows, When::Always, kRecord)},
    {7, N(N_sql, kA, kAssignSql, When::Always, kRecord)},
    {8, N(N_filterAPI, kA, kFilterApi, When::Always, kRecord)},
};
// The command row sits at offset 0 of the arm's member, so the union member itself is the text.
constexpr Row kProcessR[] = {R(N_command, 0, Conv::Text)};
constexpr Row kArithAssignR[] = {
    W(N_operation, offsetof(QXArithOpAssignStruct, operation), kArithOps),
    A(N_left, offsetof(QXArithOpAssignStruct, operandLeft), kAssign, When::NotNegate),
    A(N_right, offsetof(QXArithOpAssignStruct, operandRight), kAssign),
};
constexpr Row kParameterItem = A(N_functionParameter, 0, kAssign);
// Function parameters and filter-API inputs are each an assignment, so their lists recurse into
// kAssign with a stride of sizeof(QXAssignStruct).
constexpr ListSpec kParameters = {&kParameterItem, sizeof(QXAssignStruct)};
// The parameter list is written only under When::NonZero.
constexpr Row kFunctionR[] = {
    W(N_functionType, offsetof(QXFunctionAssignStruct, functionCode), kFunctions),
    L(N_functionParameterList, offsetof(QXFunctionAssignStruct, parameterList), kParameters, When::NonZero),
};
// Each text row is guarded by When::NonNull, while the action word is always written.
constexpr Row kDdeR[] = {
    R(N_serviceName, offsetof(QXDDEStruct, serviceName), Conv::Text, When::NonNull),
    R(N_topic, offsetof(QXDDEStruct, topic), Conv::Text, When::NonNull),
    R(N_item, offsetof(QXDDEStruct, item), Conv::Text, When::NonNull),
    W(N_action, offsetof(QXDDEStruct, action), kDdeActions),
    R(N_pathToProgram, offsetof(QXDDEStruct, pathToProgram), Conv::Text, When::NonNull),
    R(N_command, offsetof(QXDDEStruct, command), Conv::Text, When::NonNull),
};
constexpr Row kAssignSqlR[] = {
    R(N_serverName, offsetof(QXAssignSQLStruct, server), Conv::Name),
    R(N_sqlCommand, offsetof(QXAssignSQLStruct, sqlCommand), Conv::Text),
    R(N_valueIndex, offsetof(QXAssignSQLStruct, valueIndex), Conv::Signed),
    W(N_noMatchOption, offsetof(QXAssignSQLStruct, noMatchOption), kNoMatch),
    W(N_multipleMatchOption, offsetof(QXAssignSQLStruct, multiMatchOption), kMultiMatch),
};
constexpr Row kInputItem = A(N_inputValue, 0, kAssign);
constexpr ListSpec kInputs = {&kInputItem, sizeof(QXAssignStruct)};
// The input list is guarded by When::Listed, and the name and value index are unconditional.
constexpr Row kFilterApiR[] = {
    R(N_serviceName, offsetof(QXAssignFilterApiStruct, serviceName), Conv::Name),
    L(N_inputValueList, offsetof(QXAssignFilterApiStruct, inputValues), kInputs, When::Listed),
    R(N_valueIndex, offsetof(QXAssignFilterApiStruct, valueIndex), Conv::Signed),
};
constexpr uint32_t kAF = offsetof(QXAssignFieldStruct, u);
constexpr Arm kAssignFieldTagArms[] = {
    {1, R(N_fieldID, kAF, Conv::Signed)},
    {4, N(N_statusHistoryValue, kAF, kStatusHistoryRows)},
    {6, N(N_currencyPart, kAF, kCurrencyPart, When::Always, kRecord)},
};
// The arm set reads tag at its own offset, while its arms take offsets from the struct start
// through kAF. Only tags 1, 4 and 6 have arms.
constexpr ArmSet kAssignFieldTag = Arms(kAssignFieldTagArms, offsetof(QXAssignFieldStruct, tag));
// In this order the tag-chosen part sits between the qualification and the two match options.
constexpr Row kAssignFieldR[] = {
    R(N_serverName, offsetof(QXAssignFieldStruct, server), Conv::Name),
    R(N_formName, offsetof(QXAssignFieldStruct, schema), Conv::Name),
    A(N_qualification, offsetof(QXAssignFieldStruct, qualifier), kQualifier, When::Qualified),
    A(N_unknown, 0, kAssignFieldTag),
    W(N_noMatchOption, offsetof(QXAssignFieldStruct, noMatchOption), kNoMatch),
    W(N_multipleMatchOption, offsetof(QXAssignFieldStruct, multiMatchOption), kMultiMatch),
};
constexpr Row kFieldAssignR[] = {
    R(N_fieldID, offsetof(QXFieldAssignStruct, fieldId), Conv::Signed),
    A(N_fieldValue, offsetof(QXFieldAssignStruct, assignment), kAssign),
};
constexpr Arm kComValueArms[] = {
    {1, R(N_fieldID, offsetof(QXCOMValueStruct, u.fieldId), Conv::Signed)},
    {2, A(N_value, offsetof(QXCOMValueStruct, u.value), kValue)},
};
// The arms are keyed by valueType: 1 gives a field ID and 2 a typed value.
constexpr ArmSet kComValueByType = Arms(kComValueArms, offsetof(QXCOMValueStruct, valueType));
constexpr Row kComValueR[] = {
    R(N_valueIdentifier, offsetof(QXCOMValueStruct, valueIId), Conv::Text),
    R(N_transID, offsetof(QXCOMValueStruct, transId), Conv::Signed),
    A(N_unknown, 0, kComValueByType),
};

}  // namespace

// These definitions give external linkage to the sets the other row files use. Each arm set names
// the member whose value picks its arm.
const ArmSet kValue = Arms(kValueArms, offsetof(QXValueStruct, dataType));
const ArmSet kQualifier = Arms(kQualifierArms, offsetof(QXQualifierStruct, operation));
const ArmSet kOperand = Arms(kOperandArms, offsetof(QXFieldValueOrArithStruct, tag));
const ArmSet kAssign = Arms(kAssignArms, offsetof(QXAssignStruct, assignType));
const ListSpec kPropertyItems = {&kPropertyItem, sizeof(QXPropStruct)};
const RowSet kStatusHistoryRows = Set(kStatusHistoryR);
const RowSet kFieldAssignRows = Set(kFieldAssignR);
const RowSet kAssignFieldRows = Set(kAssignFieldR);
const RowSet kDdeRows = Set(kDdeR);
const RowSet kComValueRows = Set(kComValueR);
// This is a copy of the file-local kCurrency set.
const RowSet kCurrencyRows = kCurrency;
const RowSet kAndOr = Set(kAndOrR);
const RowSet kRelOp = Set(kRelOpR);
const RowSet kArith = Set(kArithR);
const RowSet kQueryValue = Set(kQueryValueR);
const RowSet kProcess = Set(kProcessR);
const RowSet kArithAssign = Set(kArithAssignR);
const RowSet kFunction = Set(kFunctionR);
const RowSet kAssignSql = Set(kAssignSqlR);
const RowSet kFilterApi = Set(kFilterApiR);

// Parses repeated records of the form time\x04user\x04text\x03 and appends one changeEntry per
// record. For "1000\x04user1\x04hi\x03" it writes one entry whose modifiedDate is formatted from
// 1000, whose userName is user1, and whose entry child holds hi.
int WriteChangeHistory(Ctx &ctx, DOMElement *element, const void *diary) {
  const char *at = static_cast<const char *>(diary);
  // A null diary writes nothing and succeeds.
  if (!at) return 0;
  std::string piece;
  char date[400];
  while (*at) {
    const char *sep1 = std::strchr(at, '\x04');
    // Trailing text without a separator ends the walk with 0, and the entries already appended
    // stay.
    if (!sep1) return 0;
    DOMElement *entry = ctx.Append(element, N_changeEntry);
    piece.assign(at, sep1);
    // atoi turns a non-numeric time into 0.
    FormatXsdDateTime(static_cast<int32_t>(std::atoi(piece.c_str())), 325, date);
    ctx.SetAttr(entry, N_modifiedDate, date);
    const char *sep2 = std::strchr(sep1 + 1, '\x04');
    // A missing separator or terminator returns kErrChangeDiary after the entry element and its
    // date are already in the DOM.
    if (!sep2) return kErrChangeDiary;
    piece.assign(sep1 + 1, sep2);
    ctx.SetAttr(entry, N_userName, piece.c_str());
    const char *end = std::strchr(sep2 + 1, '\x03');
    if (!end) return kErrChangeDiary;
    piece.assign(sep2 + 1, end);
    ctx.AppendText(entry, N_entry, piece.c_str());
    // The walk continues past the \x03 to the next record.
    at = end + 1;
  }
  return 0;
}

}  // namespace qx::xml::rows
