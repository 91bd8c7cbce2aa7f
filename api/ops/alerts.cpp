// Alerts: splitting a received alert message into its parts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/api/alerts.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/compress.h"
#include "recording/command_log.h"
#include "recording/result_log.h"
#include "recording/result_log_calls.h"
#include "session/session_state.h"

namespace {

// A compressed message starts with these four bytes, then a big-endian 32-bit word that must equal
// the whole message length.
constexpr char kCompressedMark[] = "2059";
constexpr uint32_t kPrefixLength = 8;  // the mark and the length word
constexpr char kFieldEnd = '\\';

int32_t Fail(QXStatusList *status, int32_t number) {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, ""));
}

// The call's result is the type of the first status entry, or QX_RETURN_OK when the list is empty.
int32_t FirstType(const QXStatusList *status) {
  return status->numItems > 0 && status->statusList != nullptr
             ? static_cast<int32_t>(status->statusList[0].messageType)
             : QX_RETURN_OK;
}

// Where each field of a message goes: a number, a text whose length is the
// field before it, or neither.
struct AlertOutputs {
  int32_t *numbers[17] = {};
  char **texts[17] = {};
};

// Fields 6, 8, 10, 12, 14 and 16 are texts. Each text's byte count is the number in the field just
// before it, for example field 6's length is field 5.
bool IsTextField(int field) { return field >= 6 && field % 2 == 0; }

// The decimal number of `length` bytes at `at`.
long ParseNumber(const char *at, size_t length) {
  // Copied so strtol sees a terminated text. A field without digits reads as 0.
  std::string digits(at, length);
  return std::strtol(digits.c_str(), nullptr, 10);
}

// Decodes the plain text of a message into the given outputs; errors go to
// the status list.
void DecodePlain(const char *text, size_t length, const AlertOutputs &out, QXStatusList *status) {
  // A message with fewer backslashes than its version's field count is refused before any field is
  // parsed.
  size_t backslashes = 0;
  for (size_t i = 0; i < length; ++i)
    if (text[i] == kFieldEnd) ++backslashes;
  // The version is field 1, the text between the first and second backslash.
  const char *first = static_cast<const char *>(std::memchr(text, kFieldEnd, length));
  long version = 0;
  if (first != nullptr) {
    size_t start = static_cast<size_t>(first - text) + 1;
    const char *end = static_cast<const char *>(std::memchr(text + start, kFieldEnd, length - start));
    if (end != nullptr) version = ParseNumber(text + start, static_cast<size_t>(end - text) - start);
  }
  // Version 1 has 15 fields and so no field 16 (server address). Version 2 has 17. Any other
  // version is refused.
  int fields = version == 1 ? 15 : version == 2 ? 17 : 0;
  if (fields == 0 || backslashes < static_cast<size_t>(fields)) {
    Fail(status, QX_MSG_BAD_ALERT_MESSAGE);
    return;
  }
  size_t at = 0;
  long previous = 0;
  for (int field = 0; field < fields; ++field) {
    // Parsing stops at the first entry in the status list.
    if (status->numItems > 0) return;
    size_t size = 0;
    if (IsTextField(field)) {
      // The byte exactly `previous` bytes ahead must be the backslash that ends the text. For
      // example, "5\hello\" gives "hello"; a text may itself contain backslashes.
      if (previous < 0 || static_cast<unsigned long>(previous) >= length - at ||
          text[at + static_cast<size_t>(previous)] != kFieldEnd) {
        Fail(status, QX_MSG_BAD_ALERT_MESSAGE);
        return;
      }
      size = static_cast<size_t>(previous);
      if (out.texts[field] != nullptr) {
        char *copy = static_cast<char *>(std::malloc(size + 1));
        if (copy == nullptr) {
          Fail(status, kMsgNoMemory);
          return;
        }
        std::memcpy(copy, text + at, size);
        copy[size] = '\0';
        *out.texts[field] = copy;
      }
    } else {
      const char *end = static_cast<const char *>(std::memchr(text + at, kFieldEnd, length - at));
      if (end == nullptr) {
        Fail(status, QX_MSG_BAD_ALERT_MESSAGE);
        return;
      }
      size = static_cast<size_t>(end - (text + at));
      previous = ParseNumber(text + at, size);
      // Field 0 must equal the total byte count of the text being decoded. A 120-byte message must
      // start with "120\".
      if (field == 0 && (previous < 0 || static_cast<unsigned long>(previous) != length)) {
        Fail(status, QX_MSG_BAD_ALERT_MESSAGE);
        return;
      }
      if (out.numbers[field] != nullptr) *out.numbers[field] = static_cast<int32_t>(previous);
    }
    // Skips the field and its closing backslash.
    at += size + 1;
  }
}

}  // namespace

extern "C" QX_EXPORT int32_t QXDecodeAlertMessage(
    QXControlStruct *control, const char *message, uint32_t messageLength, QXTimestamp *timestamp,
    int32_t *sourceType, int32_t *priority, char **alertText, char **sourceTag, char **serverName,
    char **serverAddress, char **formName, char **objectId, QXStatusList *status) {
  AlertOutputs out;
  out.numbers[2] = timestamp;
  out.numbers[3] = sourceType;
  out.numbers[4] = priority;
  out.texts[6] = alertText;
  out.texts[8] = sourceTag;
  out.texts[10] = serverName;
  out.texts[12] = formName;
  out.texts[14] = objectId;
  out.texts[16] = serverAddress;
  // Outputs are reset before the session check, so every early return leaves zeros and null texts.
  for (int32_t *number : out.numbers)
    if (number != nullptr) *number = 0;
  for (char **text : out.texts)
    if (text != nullptr) *text = nullptr;

  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  // Even a message that is not compressed must have at least 8 bytes.
  if (message == nullptr || messageLength < kPrefixLength) return Fail(status, QX_MSG_BAD_ALERT_MESSAGE);

  const char *text = message;
  size_t length = messageLength;
  char *expanded = nullptr;
  if (std::memcmp(message, kCompressedMark, 4) == 0) {
    const auto *word = reinterpret_cast<const unsigned char *>(message + 4);
    // For example, the bytes 00 00 01 00 announce 256, and messageLength must then be 256.
    uint32_t announced = (uint32_t{word[0]} << 24) | (uint32_t{word[1]} << 16) |
                         (uint32_t{word[2]} << 8) | uint32_t{word[3]};
    if (announced != messageLength) return Fail(status, QX_MSG_BAD_ALERT_MESSAGE);
    text = message + kPrefixLength;
    length = messageLength - kPrefixLength;
    int expandedLength = 0;
    // Only an expansion that returns 0 with a buffer replaces the text after the 8-byte prefix.
    if (cmpexpandbuffer(text, static_cast<int>(length), &expanded, &expandedLength) == 0 &&
        expanded != nullptr) {
      text = expanded;
      length = static_cast<size_t>(expandedLength);
    } else {
      // Bytes that do not expand are taken as they stand.
      std::free(expanded);
      expanded = nullptr;
    }
  }
  if (qxapi::RecordingOn(session)) {
    std::string recorded(text, length);
    RecordQXDecodeAlertMessage({recorded.c_str()});
  }
  DecodePlain(text, length, out, status);
  // Freed after decoding; the text outputs are separate copies, not pointers into this buffer.
  std::free(expanded);

  int32_t result = FirstType(status);
  if (qxapi::RecordingOn(session)) {
    qxapi::AlertMessageResults printed;
    printed.timestamp = timestamp;
    printed.sourceType = reinterpret_cast<const uint32_t *>(sourceType);
    printed.priority = reinterpret_cast<const uint32_t *>(priority);
    printed.alertText = alertText;
    printed.sourceTag = sourceTag;
    printed.serverName = serverName;
    printed.serverAddress = serverAddress;
    printed.formName = formName;
    printed.objectId = objectId;
    qxapi::WriteResultRecord(
        session, result, status,
        [](void *p) { qxapi::PrintResultsQXDecodeAlertMessage(*static_cast<qxapi::AlertMessageResults *>(p)); },
        &printed);
  }
  return result;
}
