// Complex-entry input: an instance document read through its mapping into a
// tree of entries to create or modify. Value texts convert through one table
// of XML Schema type names, in both directions (the writer takes the texts
// of values from it); currency and attachment fields are assembled from
// their parts; the password and status-history fields have their own forms.
#include "entry/complex_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLDateTime.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <type_traits>

#include "common/export_guard.h"
#include "common/output_buffer.h"
#include "common/secure_parser.h"
#include "common/value_text.h"
#include "common/xml_exception.h"
#include "common/xml_names.h"
#include "common/xml_text.h"
#include "entry/dom_adapter.h"
#include "entry/entry_fields.h"
#include "entry/parser_instance.h"
#include "qx/qxfree.h"
#include "qx/utl/compress.h"
#include "qx/utl/mbstring.h"
#include "qxcrypto/base64.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "writer/emitter.h"

namespace qx::xml {

namespace {

using xercesc::DOMDocument;

// Field id whose texts take the password forms in both directions: deciphered, hashed or
// unscrambled on reading, enciphered on writing.
constexpr uint32_t kPasswordField = 102;
// Error text for status 160, raised when an attachment's original-size part and the length of its
// decoded data disagree, whichever of the two parts arrives first.
constexpr const char *kSizeMismatch = "Original size element does not match the decoded attachment data";

// ---- whole values ----------------------------------------------------------

struct ValueContext {
  uint32_t fieldId;
  const char *operationTag;
};

char *HeapText(const std::string &text) { return HeapCopy(text); }

// Fields 15 and 102 have texts of their own; every other field keeps its text.
std::string StatusHistoryText(const std::string &text);
std::string PasswordText(const std::string &text, const char *operationTag);

// The password copy is zeroed after its heap copy is made, so the local string does not keep the
// clear text once this returns.
void CharacterValue(const ValueContext &context, int32_t, const std::string &text, QXValueStruct *value) {
  if (context.fieldId == kStatusHistoryField) {
    value->value.text = HeapText(StatusHistoryText(text));
  } else if (context.fieldId == kPasswordField) {
    std::string password = PasswordText(text, context.operationTag);
    value->value.text = HeapText(password);
    std::fill(password.begin(), password.end(), '\0');
  } else {
    value->value.text = HeapText(text);
  }
}

// Only "true" and "TRUE" map to 1 here; every other text, "false" included, goes to dom::AtoI.
void IntegerValue(const ValueContext &, int32_t, const std::string &text, QXValueStruct *value) {
  value->value.integerValue = text == "true" || text == "TRUE" ? 1 : dom::AtoI(text);
}

// Decimal, long and unsignedLong values stay as text, so digits beyond the range of an integer or
// real are not lost.
void DecimalValue(const ValueContext &, int32_t, const std::string &text, QXValueStruct *value) {
  value->value.text = HeapText(text);
}

void RealValue(const ValueContext &, int32_t, const std::string &text, QXValueStruct *value) {
  value->value.realValue = RealOf(text);
}

void TimestampValue(const ValueContext &, int32_t, const std::string &text, QXValueStruct *value) {
  ParseXsdDateTime(text.c_str(), &value->value.timeValue);
}

// Checks the text with the parser library's XML Schema parser of its kind;
// 8957 with the text when it is not of that form.
void CheckXsdForm(int32_t kind, const std::string &text) {
  // The text is widened first because the parser library's date-time class takes UTF-16 input.
  std::u16string wide = FromLocal(text);
  // Any exception from the parser library is turned into this module's error carrying the
  // offending text, so callers see a single error type.
  try {
    xercesc::XMLDateTime parsed(wide.c_str());
    switch (kind) {
      case N_date: parsed.parseDate(); break;
      case N_gYearMonth: parsed.parseYearMonth(); break;
      case N_gYear: parsed.parseYear(); break;
      case N_gMonthDay: parsed.parseMonthDay(); break;
      case N_gDay: parsed.parseDay(); break;
      case N_gMonth: parsed.parseMonth(); break;
      // Every kind other than the six date kinds is checked as a time; N_time is the only other
      // kind that reaches this function.
      default: parsed.parseTime(); break;
    }
  } catch (...) {
    throw QXXMLException(kErrDateTime, text.c_str());
  }
}

// The date part of a date text: a time zone after the fixed-width fields is
// dropped (a day is a day in every zone).
std::string WithoutZone(int32_t kind, const std::string &text) {
  // Fixed widths of the zone-free forms: "YYYY-MM-DD" is 10, "YYYY-MM" and "--MM-DD" are 7, "YYYY"
  // is 4 and "---DD" is 5. A date text with "+hh:mm" appended is cut back to its first 10
  // characters; every other kind keeps the whole text.
  size_t core = kind == N_date ? 10 : kind == N_gYearMonth || kind == N_gMonthDay ? 7 : kind == N_gYear ? 4
                : kind == N_gDay                                                ? 5
                                                                                : text.size();
  return text.size() > core ? text.substr(0, core) : text;
}

// The form is checked against the untouched text first, then the zone-free text is turned into a
// day number; a conversion failure reports the original text.
void DateValue(const ValueContext &, int32_t kind, const std::string &text, QXValueStruct *value) {
  CheckXsdForm(kind, text);
  if (int rc = XsdDateKindToJulianDay(kind, WithoutZone(kind, text).c_str(), &value->value.dateValue))
    throw QXXMLException(rc, text.c_str());
}

// The form is checked before parsing, so a malformed time raises the date-time error and is never
// parsed.
void TimeOfDayValue(const ValueContext &, int32_t kind, const std::string &text, QXValueStruct *value) {
  CheckXsdForm(kind, text);
  ParseXsdTime(text.c_str(), &value->value.timeOfDay);
}

// ---- value texts -----------------------------------------------------------

// What a value's text depends on besides the value.
struct TextContext {
  // Selects the status-history and password forms on writing.
  uint32_t fieldId;
  // Which part of a currency or attachment value is asked for; whole-value converters ignore it.
  int32_t part;
  int32_t kind;                 // name id of the declaration's type name
  const std::string &typeName;  // for error texts
};

std::string CharacterText(const TextContext &context, const QXValueStruct &value);
std::string AttachmentText(const TextContext &context, const QXValueStruct &value);
std::string CurrencyText(const TextContext &context, const QXValueStruct &value);

std::string EmptyText(const TextContext &, const QXValueStruct &) { return {}; }
std::string TextOf(const TextContext &, const QXValueStruct &value) { return value.value.text ? value.value.text : ""; }
std::string IntegerText(const TextContext &, const QXValueStruct &value) {
  return dom::NumberText(value.value.integerValue);
}
std::string RealValueText(const TextContext &, const QXValueStruct &value) { return RealText(value.value.realValue); }
// Shared by whole timestamps, currency conversion dates and status-history items; the 64-byte
// buffer holds any dateTime text the formatter writes.
std::string TimestampText(int32_t timestamp) {
  char text[64];
  FormatXsdDateTime(timestamp, sizeof text, text);
  return text;
}
std::string TimestampText(const TextContext &, const QXValueStruct &value) {
  return TimestampText(value.value.timeValue);
}
// The date kind comes from the declaration's type name, not from the row.
std::string DateText(const TextContext &context, const QXValueStruct &value) {
  char text[64];
  // A failure reports the type name in angle brackets, the same form that an unknown type name
  // gets on reading.
  if (int rc = FormatXsdDateKind(context.kind, value.value.dateValue, text, sizeof text))
    throw QXXMLException(rc, ("<" + context.typeName + ">").c_str());
  return text;
}
std::string TimeOfDayText(const TextContext &, const QXValueStruct &value) {
  char text[64];
  if (int rc = FormatXsdTime(value.value.timeOfDay, sizeof text, text)) throw QXXMLException(rc);
  return text;
}

// One row per XML Schema built-in type name the mapping may give, and rows
// without a name for the data types that are only written. Reading finds a
// row by the type name; writing takes the first row of the value's data type.
constexpr XmlNameId kWrittenOnly = static_cast<XmlNameId>(-2);
// A null toValue marks a row that can only be written; FindComplexType passes such rows over.
struct ComplexType {
  XmlNameId name;
  QXDataType dataType;
  // Receives the row's own name id as its kind, which lets the date and time converters choose the
  // matching parser.
  void (*toValue)(const ValueContext &, int32_t kind, const std::string &, QXValueStruct *);
  std::string (*toText)(const TextContext &, const QXValueStruct &);
};

#define QX_CHARACTER_TYPE(id) {N_##id, 4, CharacterValue, CharacterText}
#define QX_INTEGER_TYPE(id) {N_##id, 2, IntegerValue, IntegerText}
#define QX_DECIMAL_TYPE(id) {N_##id, 10, DecimalValue, TextOf}
#define QX_DATE_TYPE(id) {N_##id, 13, DateValue, DateText}
// Row order matters for writing: TypeOfValue takes the first row of a data type, so type 4 writes
// through the string row, type 2 through boolean, type 10 through decimal and type 3 through
// float. Integer-like names such as integer or positiveInteger are read as character texts, not
// numbers.
constexpr ComplexType kComplexTypes[] = {
    QX_CHARACTER_TYPE(string), QX_CHARACTER_TYPE(normalizedString), QX_CHARACTER_TYPE(anyURI),
    QX_CHARACTER_TYPE(duration), QX_CHARACTER_TYPE(ENTITIES), QX_CHARACTER_TYPE(ENTITY), QX_CHARACTER_TYPE(ID),
    QX_CHARACTER_TYPE(IDREF), QX_CHARACTER_TYPE(IDREFS), QX_CHARACTER_TYPE(integer), QX_CHARACTER_TYPE(language),
    QX_CHARACTER_TYPE(name), QX_CHARACTER_TYPE(NCName), QX_CHARACTER_TYPE(negativeInteger),
    QX_CHARACTER_TYPE(NMTOKEN), QX_CHARACTER_TYPE(NMTOKENS), QX_CHARACTER_TYPE(nonNegativeInteger),
    QX_CHARACTER_TYPE(nonPositiveInteger), QX_CHARACTER_TYPE(NOTATION), QX_CHARACTER_TYPE(positiveInteger),
    QX_CHARACTER_TYPE(QName),
    QX_INTEGER_TYPE(boolean), QX_INTEGER_TYPE(byte), QX_INTEGER_TYPE(short), QX_INTEGER_TYPE(int),
    QX_INTEGER_TYPE(unsignedByte), QX_INTEGER_TYPE(unsignedShort), QX_INTEGER_TYPE(unsignedInt),
    QX_DECIMAL_TYPE(decimal), QX_DECIMAL_TYPE(long), QX_DECIMAL_TYPE(unsignedLong),
    {N_float, 3, RealValue, RealValueText}, {N_double, 3, RealValue, RealValueText},
    {N_dateTime, 7, TimestampValue, TimestampText},
    QX_DATE_TYPE(date), QX_DATE_TYPE(gYearMonth), QX_DATE_TYPE(gYear), QX_DATE_TYPE(gMonthDay), QX_DATE_TYPE(gDay),
    QX_DATE_TYPE(gMonth),
    {N_time, 14, TimeOfDayValue, TimeOfDayText},
    {kWrittenOnly, 0, nullptr, EmptyText}, {kWrittenOnly, 5, nullptr, TextOf},
    {kWrittenOnly, 11, nullptr, AttachmentText}, {kWrittenOnly, 12, nullptr, CurrencyText},
};
#undef QX_CHARACTER_TYPE
#undef QX_INTEGER_TYPE
#undef QX_DECIMAL_TYPE
#undef QX_DATE_TYPE

// A name that is not in the name table gets an id that matches no row here, so the result is null
// and the caller raises an unknown-type error.
const ComplexType *FindComplexType(const std::string &name) {
  int32_t id = XmlNameTable::Get().Lookup(name.c_str());
  for (const ComplexType &row : kComplexTypes)
    if (row.name == id && row.toValue) return &row;
  return nullptr;
}

// Linear scan over the table; a data type with no row gives null, which ComplexValueToText
// reports.
const ComplexType *TypeOfValue(QXDataType dataType) {
  for (const ComplexType &row : kComplexTypes)
    if (row.dataType == dataType) return &row;
  return nullptr;
}

// ---- special character fields ----------------------------------------------

// Items "<dateTime>" 0x04 "<user>" 0x03 become "<seconds>" 0x04 "<user>" 0x03.
// A missing 0x04 drops the rest; a missing 0x03 drops that item's user part.
std::string StatusHistoryText(const std::string &text) {
  // The XML output buffer collects the rewritten items; each item adds its seconds, a 0x04, the
  // user and a 0x03.
  XmlOutputBuffer out(XmlOutputBuffer::kSmallStep);
  size_t at = 0;
  while (at < text.size()) {
    size_t separator = text.find('\x04', at);
    if (separator == std::string::npos) break;
    int32_t seconds = 0;
    // The time is parsed from the text between the item start and its 0x04; seconds stays 0 when
    // the parser leaves it unset.
    ParseXsdDateTime(text.substr(at, separator - at).c_str(), &seconds);
    out.Append(dom::NumberText(seconds).c_str());
    out.AppendChar('\x04');
    size_t end = text.find('\x03', separator + 1);
    if (end == std::string::npos) break;
    // The length end - separator counts the user characters plus the closing 0x03, so the
    // terminator is copied with the user.
    out.Write(text.data() + separator + 1, static_cast<int64_t>(end - separator), false);
    at = end + 1;
  }
  // An empty buffer yields an empty string without asking the buffer for its text.
  return out.IsEmpty() ? std::string() : std::string(out.GetText(), out.GetLength());
}

// Zeroes a secret buffer on every way out.
struct Scrubbed {
  // One character more than a password block, zero-initialised so the copied text is always
  // terminated.
  char text[qx::crypto::kPasswordBlockChars + 1] = {};
  ~Scrubbed() {
    // Writes go through a volatile pointer so the compiler keeps the zeroing even though the
    // buffer is never read again.
    volatile char *p = text;
    for (size_t k = 0; k < sizeof text; ++k) p[k] = 0;
  }
};

// Runs a cipher with the general password key of the kit's key set (9015
// when the key set is unavailable); a non-zero result is raised. The key
// copy is zeroed on every way out.
template <class Cipher>
void WithGeneralKey(Cipher &&cipher) {
  // Local type whose destructor clears the key block, including when the cipher or the throw below
  // unwinds the stack.
  struct Key {
    uint8_t block[qx::crypto::kKeyBlockSize] = {};
    ~Key() {
      volatile uint8_t *p = block;
      for (size_t k = 0; k < sizeof block; ++k) p[k] = 0;
    }
  } key;
  // Key block 1 of the key set is the general password key; when it cannot be fetched the cipher
  // is never run.
  bool haveKey = qx::crypto::GetKeyBlock(1, key.block);
  // The cipher returns a status code and writes its result through references it captures, so this
  // function returns nothing.
  int32_t rc = haveKey ? cipher(qx::crypto::TextKey{qx::crypto::kKeyBlockSize, key.block})
                       : qx::crypto::kKeySetUnavailable;
  if (rc) throw QXXMLException(rc, qx::crypto::KeySetErrorText(rc).c_str());
}

// The stored form of a password text: a 120-character block is deciphered
// (a failed decipher is an error, never a password), with the operation tags
// "XMLCE"/"XMLSE" a text becomes its salted digest, and a 30-character text
// of an older server is unscrambled.
std::string PasswordText(const std::string &text, const char *operationTag) {
  Scrubbed buffer;
  // The copy is cut to one block's worth of characters, so a longer text is treated by the length
  // of its prefix.
  mbstrncpy(buffer.text, text.c_str(), static_cast<int>(qx::crypto::kPasswordBlockChars));
  size_t length = std::strlen(buffer.text);
  const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
  // A null tag counts as untagged.
  bool tagged = operationTag && (std::strcmp(operationTag, "XMLCE") == 0 || std::strcmp(operationTag, "XMLSE") == 0);
  // The block-length test comes first, so a 120-character text is deciphered even under "XMLCE" or
  // "XMLSE" and is not hashed.
  if (length == qx::crypto::kPasswordBlockChars) {
    WithGeneralKey([&](const qx::crypto::TextKey &key) { return qx::crypto::DecryptTextFromBase64(&key, buffer.text); });
  } else if (tagged) {
    if (int32_t rc = qx::crypto::HashPassword(buffer.text)) throw QXXMLException(rc);
  } else if (length == qx::crypto::kProtectedTextMax) {
    if (!keys)
      throw QXXMLException(qx::crypto::kKeySetUnavailable,
                           qx::crypto::KeySetErrorText(qx::crypto::kKeySetUnavailable).c_str());
    qx::crypto::UnscrambleText(keys->scramblerKey1, buffer.text);
  }
  // A text that fits none of the three cases is returned as it was given.
  return buffer.text;
}

// The password field written: enciphered under the general key into a
// 120-character block, never in clear (a text the block cannot take is an
// error).
std::string EncipheredPassword(const std::string &text) {
  // The output buffer is scrubbed when this returns; the string returned is a separate copy of the
  // block.
  Scrubbed out;
  WithGeneralKey([&](const qx::crypto::TextKey &key) { return qx::crypto::EncryptTextToBase64(text.c_str(), &key, out.text); });
  return out.text;
}

// The stored status history "<seconds>" 0x04 "<user>" 0x03 ... written with
// the times as dateTime texts; a malformed text is error 2.
std::string WrittenStatusHistory(const char *text) {
  // Both lists start empty so the decoder and the free calls see valid empty lists even when
  // decoding stops early.
  QXStatusHistoryList list{0, nullptr};
  QXStatusList scratch{0, nullptr};
  uint32_t rc = DecodeStatusHistoryText(text, &list, &scratch);
  // The scratch status list is not used and is freed at once; the history list is freed on every
  // exit, including the throw below.
  FreeQXStatusList(&scratch, 0);
  std::unique_ptr<QXStatusHistoryList, void (*)(QXStatusHistoryList *)> owned(
      &list, [](QXStatusHistoryList *l) { FreeQXStatusHistoryList(l, 0); });
  if (rc) throw QXXMLException(2);
  std::string out;
  // For example the stored item "<seconds>" 0x04 "<user>" 0x03 comes out as a dateTime text, 0x04,
  // the user and 0x03.
  for (uint32_t k = 0; k < list.count; ++k) {
    out += TimestampText(list.items[k].timestamp);
    out += '\x04';
    out += list.items[k].user;
    out += '\x03';
  }
  return out;
}

std::string CharacterText(const TextContext &context, const QXValueStruct &value) {
  // A null text is written as an empty string, which for the password field means an enciphered
  // empty password.
  const char *text = value.value.text ? value.value.text : "";
  if (context.fieldId == kStatusHistoryField) return WrittenStatusHistory(text);
  if (context.fieldId == kPasswordField) return EncipheredPassword(text);
  return text;
}

std::string CurrencyText(const TextContext &context, const QXValueStruct &value) {
  const QXCurrencyStruct *currency = value.value.currency;
  if (!currency) return {};
  switch (context.part) {
    case kCurrencyValue: return currency->value ? currency->value : "";
    // strnlen bounds the code at 3 characters, so a full code without a terminator is still read
    // correctly.
    case kCurrencyCode: return std::string(currency->currencyCode, strnlen(currency->currencyCode, 3));
    // The conversion date is written in the same dateTime form as a whole timestamp.
    case kCurrencyDate: return TimestampText(currency->conversionDate);
    default: return {};
  }
}

// An attachment held in a buffer is the compressed block: its data part is
// the expanded bytes in base64 lines.
std::string AttachmentText(const TextContext &context, const QXValueStruct &value) {
  const QXAttachStruct *attachment = value.value.attachment;
  if (!attachment) return {};
  switch (context.part) {
    case kAttachName: return attachment->name ? attachment->name : "";
    case kAttachOrigSize: return dom::NumberText(attachment->originalSize);
    case kAttachData: break;
    default: return {};
  }
  // Only location type 2, a block held in memory, yields data text; any other location gives an
  // empty data part.
  if (attachment->location.locationType != 2) return {};
  const auto &buffer = attachment->location.u.buf;
  char *expanded = nullptr;
  int length = 0;
  // The expander takes an int length, so a larger block is refused before the cast can overflow.
  if (buffer.bufferSize > INT32_MAX) throw QXXMLException(kErrNoMemory);
  // An empty block is not expanded, which leaves a null pointer and length 0 for the encoder.
  if (buffer.bufferSize) {
    if (int rc = cmpexpandbuffer(buffer.buffer, static_cast<int>(buffer.bufferSize), &expanded, &length))
      throw QXXMLException(rc);
  }
  // The expanded bytes are freed on every exit, including a failed encode.
  std::unique_ptr<char, decltype(&std::free)> data(expanded, &std::free);
  char *lines = nullptr;
  if (int32_t rc = qx::crypto::Base64EncodeLines(reinterpret_cast<const uint8_t *>(expanded),
                                                 static_cast<size_t>(length), &lines))
    throw QXXMLException(rc);
  std::string text = lines ? lines : "";
  std::free(lines);
  return text;
}

// ---- currency and attachment parts -----------------------------------------

QXCurrencyStruct *CurrencyOf(QXValueStruct *value) {
  // Any value that is not already a currency with its struct is freed and replaced by a fresh
  // empty currency, so the value, code and date parts build up on one value across calls in any
  // order.
  if (value->dataType != 12 || !value->value.currency) {
    FreeQXValueStruct(value, 0);
    std::memset(value, 0, sizeof *value);
    value->value.currency = NewItems<QXCurrencyStruct>(1);
    value->dataType = 12;
  }
  return value->value.currency;
}

QXAttachStruct *AttachmentOf(QXValueStruct *value) {
  // As with currencies, parts build up on one attachment; originalSize -1 marks a size that no
  // part has set yet.
  if (value->dataType != 11 || !value->value.attachment) {
    FreeQXValueStruct(value, 0);
    std::memset(value, 0, sizeof *value);
    value->value.attachment = NewItems<QXAttachStruct>(1);
    value->value.attachment->originalSize = -1;
    value->dataType = 11;
  }
  return value->value.attachment;
}

void SetOriginalSize(QXAttachStruct *attachment, int32_t size) {
  // The first size to arrive is kept and later ones must match. For example an original-size part
  // of 100 followed by data that decodes to 99 bytes raises 160, and the check holds the same way
  // in the opposite order.
  if (attachment->originalSize == -1) {
    attachment->originalSize = size;
  } else if (attachment->originalSize != size) {
    throw QXXMLException(160, kSizeMismatch);
  }
}

// Base64 text: the alphabet, white space between groups and a final padding.
// The decoder itself passes other characters over, which would turn a damaged
// text into different data; such a text is refused with 8957 instead.
void CheckBase64(const std::string &text) {
  // Once an "=" has been seen, only more "=" or white space may follow; "QQ==" passes but "QQ=A"
  // is refused.
  bool padding = false;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    bool alphabet = std::isalnum(c) || c == '+' || c == '/';
    if (c == '=') {
      padding = true;
    } else if (!alphabet || padding) {
      throw QXXMLException(kErrDateTime, "<attachmentData>");
    }
  }
}

void AttachmentData(QXAttachStruct *attachment, const std::string &text, const std::string &attachName) {
  // The given attachment name is used only when no name part has set one yet.
  if (!attachment->name) attachment->name = HeapText(attachName);
  CheckBase64(text);
  uint8_t *bytes = nullptr;
  uint32_t count = 0;
  if (int32_t rc = qx::crypto::Base64Decode(text.c_str(), &bytes, &count)) throw QXXMLException(rc);
  std::unique_ptr<uint8_t, decltype(&std::free)> decoded(bytes, &std::free);
  // The decoded length must fit the int32 size field and the compressor's int length.
  if (count > INT32_MAX) throw QXXMLException(kErrNoMemory);
  attachment->location.locationType = 2;
  // The decoded byte count is the original size, checked against any original-size part already
  // read.
  SetOriginalSize(attachment, static_cast<int32_t>(count));
  char *block = nullptr;
  int blockLength = 0;
  if (int rc = cmpcompressbuffer(0, decoded.get(), static_cast<int>(count), &block, &blockLength))
    throw QXXMLException(rc);
  std::unique_ptr<char, decltype(&std::free)> compressed(block, &std::free);
  // The old block is released and the fields cleared before allocating, so a failed allocation
  // leaves an empty buffer and no freed pointer behind.
  QXHeapFree(attachment->location.u.buf.buffer);
  attachment->location.u.buf.buffer = nullptr;
  attachment->location.u.buf.bufferSize = 0;
  if (blockLength > 0) {
    // The compressed block is copied into memory from the QX heap so that FreeQXValueStruct can
    // release it with the rest of the value; the compressor's own block is freed by the
    // unique_ptr.
    auto *kept = static_cast<unsigned char *>(QXHeapAlloc(static_cast<size_t>(blockLength)));
    if (!kept) throw QXXMLException(kErrNoMemory);
    std::memcpy(kept, block, static_cast<size_t>(blockLength));
    attachment->location.u.buf.buffer = kept;
  }
  attachment->location.u.buf.bufferSize = static_cast<uint32_t>(blockLength);
  // A zero-length block leaves the buffer null with both sizes 0.
  attachment->compressedSize = blockLength;
}

void PartValue(int32_t part, const std::string &text, const std::string &attachName, QXValueStruct *value) {
  switch (part) {
    case kCurrencyValue: {
      QXCurrencyStruct *currency = CurrencyOf(value);
      // The pointer is cleared after freeing so that, if HeapText throws, the currency does not
      // keep a freed pointer.
      QXHeapFree(currency->value);
      currency->value = nullptr;
      currency->value = HeapText(text);
      break;
    }
    case kCurrencyCode: {
      QXCurrencyStruct *currency = CurrencyOf(value);
      std::memset(currency->currencyCode, 0, sizeof currency->currencyCode);
      // Codes longer than 3 characters are cut, so "EURO" becomes "EUR"; shorter codes are
      // zero-padded.
      std::memcpy(currency->currencyCode, text.c_str(), std::min<size_t>(text.size(), 3));
      break;
    }
    case kCurrencyDate: ParseXsdDateTime(text.c_str(), &CurrencyOf(value)->conversionDate); break;
    case kAttachName: {
      QXAttachStruct *attachment = AttachmentOf(value);
      QXHeapFree(attachment->name);
      attachment->name = nullptr;
      attachment->name = HeapText(text);
      break;
    }
    case kAttachOrigSize: SetOriginalSize(AttachmentOf(value), dom::AtoI(text)); break;
    case kAttachData: AttachmentData(AttachmentOf(value), text, attachName); break;
    // A part number that names no currency or attachment part is refused.
    default: throw QXXMLException(kErrDateKind);
  }
}

// ---- building the caller's list --------------------------------------------

template <class Item>
void ReleaseItems(ComplexEntryList *list) {
  auto *items = static_cast<Item *>(list->items);
  // Children are released before their parent; a null items array is allowed so a list that was
  // never filled can be released.
  for (uint32_t k = 0; items && k < list->count; ++k) {
    ReleaseItems<Item>(&items[k].children);
    FreeQXFieldValueList(&items[k].fieldValues, 0);
    FreeQXValueStruct(&items[k].primaryKeyValue, 0);
    FreeQXValueStruct(&items[k].distinguishingKeyValue, 0);
  }
  QXHeapFree(items);
  // The list is left empty, so releasing it a second time does nothing.
  list->items = nullptr;
  list->count = 0;
}

// The last value of the record with that field id, deep-copied.
void CopyKeyValue(const QXFieldValueList &values, uint32_t fieldId, QXValueStruct *key) {
  // Every record with the field id is visited, so the last one wins; with no match the key is left
  // as it was.
  for (uint32_t k = 0; k < values.count; ++k) {
    if (values.items[k].fieldId != fieldId) continue;
    FreeQXValueStruct(key, 0);
    std::memset(key, 0, sizeof *key);
    // A failed deep copy is raised as std::bad_alloc, which ReadDoc catches in order to release
    // the partly built list.
    if (CopyQXValueStruct(key, &values.items[k].value) != 0) throw std::bad_alloc();
  }
}

// Creation items leave keys of id 1 NULL; modification items copy every key.
template <class Item>
void BuildList(FormEntryRecordList &records, Item *parent, ComplexEntryList *out, bool keyOneCopied) {
  out->count = 0;
  out->items = nullptr;
  if (records.Count() == 0) return;
  // The items and count are stored in out before any item is filled, so on a throw ReadDoc's
  // release can reach the items already built.
  Item *items = NewItems<Item>(records.Count());
  out->items = items;
  out->count = static_cast<uint32_t>(records.Count());
  for (size_t k = 0; k < records.Count(); ++k) {
    FormEntryRecord &record = records.At(k);
    Item &item = items[k];
    std::memcpy(item.formName, record.formName, sizeof record.formName);
    item.foreignKeyId = record.foreignKeyId;
    item.parent = parent;
    item.primaryKeyId = record.primaryKeyId;
    item.distinguishingKeyId = record.distinguishingKeyId;
    // Keys are deep-copied because the field values they come from move into the item below and
    // are freed with it separately.
    if (keyOneCopied || record.primaryKeyId != 1)
      CopyKeyValue(record.values, record.primaryKeyId, &item.primaryKeyValue);
    if (keyOneCopied || record.distinguishingKeyId != 1)
      CopyKeyValue(record.values, record.distinguishingKeyId, &item.distinguishingKeyValue);
    // The record's value list is moved into the item and the record's list emptied, so freeing the
    // record later does not free the item's values.
    item.fieldValues = record.values;
    record.values = QXFieldValueList{0, nullptr};
    // Children point back at this item, whose address is stable because the items array is never
    // resized.
    BuildList(*record.children, &item, &item.children, keyOneCopied);
  }
}

// ---- document dumps --------------------------------------------------------

// The instance names the mapping binds to the password field or marks as a
// password; their texts and the declarations' defaults are masked.
std::set<std::u16string> SecretNames(const DOMDocument *mapping) {
  // Names are compared as UTF-16 strings taken straight from the mapping's name attributes.
  std::set<std::u16string> names;
  for (const DOMElement *field : dom::ElementsByName(mapping, u"fieldMapping")) {
    const DOMNode *decl = field->getParentNode();
    // A fieldMapping bound to field 102 marks its enclosing declaration, which must be an element
    // node.
    if (ToLocal(field->getAttribute(u"qxFieldId")) == "102" && decl && decl->getNodeType() == DOMNode::ELEMENT_NODE)
      names.insert(static_cast<const DOMElement *>(decl)->getAttribute(u"name"));
  }
  for (const XMLCh *kind : {u"element", u"attribute"})
    for (const DOMElement *decl : dom::ElementsByName(mapping, kind))
      if (ToLocal(decl->getAttribute(u"qxPassword")) == "true") names.insert(decl->getAttribute(u"name"));
  return names;
}

void MaskTree(DOMNode *root, const std::set<std::u16string> &names, bool mapping) {
  // An explicit stack walks the tree without recursion, so a deeply nested document cannot exhaust
  // the call stack.
  std::vector<DOMNode *> stack{root};
  while (!stack.empty()) {
    DOMNode *node = stack.back();
    stack.pop_back();
    if (node->getNodeType() != DOMNode::ELEMENT_NODE) continue;
    auto *element = static_cast<DOMElement *>(node);
    if (mapping) {
      // In the mapping only a declaration's default value is masked; its name stays readable.
      if (names.count(element->getAttribute(u"name")) && element->hasAttribute(u"default"))
        element->setAttribute(u"default", u"********");
    } else {
      // In the instance, the whole text content of a named element is replaced, and the values of
      // named attributes are replaced too.
      if (names.count(dom::NameOf(element))) element->setTextContent(u"********");
      xercesc::DOMNamedNodeMap *attributes = element->getAttributes();
      for (XMLSize_t k = 0; attributes && k < attributes->getLength(); ++k)
        if (names.count(dom::NameOf(attributes->item(k)))) attributes->item(k)->setNodeValue(u"********");
    }
    // Children are pushed after masking, so for a masked element the walk sees only the new text
    // node.
    for (DOMNode *child = element->getFirstChild(); child; child = child->getNextSibling()) stack.push_back(child);
  }
}

}  // namespace
void WriteDumpFile(const char *name, const DOMNode *root);
namespace {

void WriteDump(const char *name, const DOMDocument *doc, const std::set<std::u16string> &secrets, bool mapping) {
  // Masking works on a deep clone, so the documents that are parsed further keep their real texts.
  dom::OwnedDocument copy(static_cast<DOMDocument *>(doc->cloneNode(true)));
  MaskTree(copy->getDocumentElement(), secrets, mapping);
  WriteDumpFile(name, copy->getDocumentElement());
}

}  // namespace

bool ComplexDumpRequested() {
  // Any of these three variables, set to any value, turns the dumps on.
  for (const char *name : {"QX_LOG_XML_PARSE", "QXXMLLOG", "QXXMLLOGGING"})
    if (std::getenv(name)) return true;
  return false;
}

void WriteDumpFile(const char *name, const DOMNode *root) {
  XmlOutputBuffer buffer(XmlOutputBuffer::kSmallStep);
  // Nothing is written when the tree cannot be serialised.
  if (WriteDomNodeText(0, root, &buffer)) return;
  // O_NOFOLLOW refuses a symbolic link as the last path part, and O_TRUNC replaces an older dump.
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // The 0600 mode given to open applies only to a new file, so fchmod also sets it on one that
  // already existed; failures to open or chmod are silent.
  if (::fchmod(fd, 0600) == 0) buffer.WriteToDescriptor(fd);
  ::close(fd);
}

void WriteMappingDump(const char *name, const DOMDocument *mapping) {
  WriteDump(name, mapping, SecretNames(mapping), true);
}

void ComplexTextToValue(const std::string &text, const std::string &dataType, int32_t part, uint32_t fieldId,
                        const std::string &attachName, const char *operationTag, QXValueStruct *value) {
  // Part values are built up incrementally on the existing value, so this path does not free it
  // first.
  if (part != kWholeValue) return PartValue(part, text, attachName, value);
  const ComplexType *type = FindComplexType(dataType);
  if (!type) throw QXXMLException(kErrDateKind, ("<" + dataType + ">").c_str());
  // A whole value replaces any earlier content; the data type is set only after toValue succeeds,
  // so on a throw it stays as the memset left it.
  FreeQXValueStruct(value, 0);
  std::memset(value, 0, sizeof *value);
  type->toValue(ValueContext{fieldId, operationTag}, type->name, text, value);
  value->dataType = type->dataType;
}

void ComplexValueToText(uint32_t fieldId, const QXValueStruct &value, int32_t part, const std::string &dataType,
                        std::string *text) {
  // The row is chosen by the value's data type, while the kind passed on comes from the
  // declaration's type name, which only DateText uses.
  const ComplexType *type = TypeOfValue(value.dataType);
  if (!type) throw QXXMLException(kErrDateKind, "<>");
  *text = type->toText(TextContext{fieldId, part, XmlNameTable::Get().Lookup(dataType.c_str()), dataType}, value);
}

void ComplexEntryMapping::TextToValue(const std::string &text, const std::string &dataType, int32_t part,
                                     uint32_t fieldId, const std::string &attachName, QXValueStruct *value) {
  // The reader's operation tag decides whether a password text is hashed.
  ComplexTextToValue(text, dataType, part, fieldId, attachName, operation_tag(), value);
}

void ComplexEntryReader::ParseMappingAndInput(const char *mapping, const char *instance, FormEntryRecordList *top,
                                              const char *mappingDump, const char *instanceDump) {
  LockedDownDomParser parser(true);
  // The instance is parsed first; adoptDocument takes each document from the parser so that the
  // same parser can parse the mapping next.
  parser.ParseText(instance, std::strlen(instance), nullptr);
  dom::OwnedDocument instanceDoc(parser.adoptDocument());
  parser.ParseText(mapping, std::strlen(mapping), nullptr);
  dom::OwnedDocument mappingDoc(parser.adoptDocument());
  // A document or root that fails to parse is reported here with one general error before any dump
  // is written.
  if (!instanceDoc || !mappingDoc || !instanceDoc->getDocumentElement() || !mappingDoc->getDocumentElement())
    throw QXXMLException(kErrUnexpectedText, "");
  if (ComplexDumpRequested()) {
    // One set of secret names, taken from the mapping, masks both dumps, so instance elements
    // bound to the password field are hidden as well.
    std::set<std::u16string> secrets = SecretNames(mappingDoc.get());
    WriteDump(mappingDump, mappingDoc.get(), secrets, true);
    WriteDump(instanceDump, instanceDoc.get(), secrets, false);
  }
  const DOMElement *root = mappingDoc->getDocumentElement();
  // The mapping root must be qxDocMapping before the walk pairs the mapping with the instance
  // root.
  ExpectElement(root, u"qxDocMapping");
  WalkDocument(root, instanceDoc->getDocumentElement(), top);
}

namespace {

struct DocKind {
  const char *mappingDump;
  const char *instanceDump;
};
// Dump file names are relative, so the dumps land in the process's current directory.
constexpr DocKind kCreateDoc{"qxCreateMapping.xml", "qxCreateInput.xml"};
constexpr DocKind kSetDoc{"qxSetMapping.xml", "qxSetInput.xml"};

}  // namespace

template <class Item>
void ComplexEntryReader::ReadDoc(const char *mapping, const char *instance, ComplexEntryList *out) {
  // Set items copy every key and write the set dump names; create items use the create names and
  // leave keys of id 1 NULL.
  constexpr bool kSet = std::is_same<Item, ComplexEntrySetItem>::value;
  const DocKind &kind = kSet ? kSetDoc : kCreateDoc;
  FormEntryRecordList top;
  ParseMappingAndInput(mapping, instance, &top, kind.mappingDump, kind.instanceDump);
  try {
    BuildList<Item>(top, nullptr, out, kSet);
  } catch (...) {
    // Items built before the throw are released and out is left empty before the error moves on.
    ReleaseItems<Item>(out);
    throw;
  }
}

void ComplexEntryReader::ReadCreateDoc(const char *mapping, const char *instance, ComplexEntryList *out) {
  ReadDoc<ComplexEntryItem>(mapping, instance, out);
}

void ComplexEntryReader::ReadSetDoc(const char *mapping, const char *instance, ComplexEntryList *out) {
  ReadDoc<ComplexEntrySetItem>(mapping, instance, out);
}

namespace {

using ReadDoc = void (ComplexEntryReader::*)(const char *, const char *, ComplexEntryList *);

int ReadComplexEntries(ReadDoc read, const char *mapping, const char *instance, const char *operationTag,
                       ComplexEntryList *list, QXStatusList *status) {
  // A null status list cannot take an error, so this code is returned without touching the list.
  if (!status) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  return GuardExport(status, [&]() -> int {
    if (!list || !mapping || !instance) return AppendError(status, kErrParse);
    // The list is emptied before parsing, so the caller sees an empty list whenever reading stops
    // early.
    list->count = 0;
    list->items = nullptr;
    if (int rc = EnsureParserStarted()) return AppendError(status, rc);
    ComplexEntryReader reader;
    // With no tag given, the reader keeps its default operation tag.
    if (operationTag) reader.set_operation_tag(operationTag);
    (reader.*read)(mapping, instance, list);
    // Status is an error when the first status item has message type 2, even if reading itself
    // completed.
    return status->numItems && status->statusList[0].messageType == 2 ? QX_RETURN_ERROR : QX_RETURN_OK;
  });
}

}  // namespace

}  // namespace qx::xml

extern "C" {

int GetComplexEntryCreateFromXML(const char *mapping, const char *instance, const char *operationTag,
                                 ComplexEntryList *list, QXStatusList *status) {
  return qx::xml::ReadComplexEntries(&qx::xml::ComplexEntryReader::ReadCreateDoc, mapping, instance, operationTag,
                                     list, status);
}

int GetComplexEntrySetFromXML(const char *mapping, const char *instance, const char *operationTag,
                              ComplexEntryList *list, QXStatusList *status) {
  return qx::xml::ReadComplexEntries(&qx::xml::ComplexEntryReader::ReadSetDoc, mapping, instance, operationTag, list,
                                     status);
}

// The item kind must match the function that filled the list; any value other than
// QX_COMPLEX_SET_ITEMS releases the list as creation items.
void FreeComplexEntryList(ComplexEntryList *list, uint32_t itemKind) {
  if (!list) return;
  if (itemKind == QX_COMPLEX_SET_ITEMS) {
    qx::xml::ReleaseItems<ComplexEntrySetItem>(list);
  } else {
    qx::xml::ReleaseItems<ComplexEntryItem>(list);
  }
}

}  // extern "C"
