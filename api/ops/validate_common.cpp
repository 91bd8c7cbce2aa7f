// Text lengths in the server's character set, the shared refusal helpers,
// and the checks of control records and names.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ops/validate_rules.h"
#include "qx/qxfree.h"
#include "qx/utl/charset.h"
#include "rpc/wire_context.h"
#include "session/session_state.h"

namespace {

// The client and server character sets of the current call: those of the
// session's wire context while one is current; before the session has a
// context both are the client's, so lengths are byte counts.
void CallCharsets(CharsetCode *client, CharsetCode *server) {
  // With no current wire context both codes become CS_UTF8, so ServerCharLength finds them equal
  // and returns the plain byte count.
  const QXWireContext *context = CurrentWireContext();
  if (context != nullptr) {
    *client = context->clientCharset;
    *server = context->serverCharset;
  } else {
    *client = *server = CS_UTF8;
  }
}

// Saturates instead of truncating, so a length of 2^32 or more becomes UINT32_MAX rather than
// wrapping to a small value.
constexpr uint32_t Clamp(size_t length) {
  return length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
}

}  // namespace

uint32_t ServerCharLength(const char *text) {
  // A null text, or no current session, gives 0 before any character set is read.
  if (text == nullptr || qxapi::CurrentSession() == nullptr) return 0;
  size_t bytes = std::strlen(text);
  CharsetCode client = 0;
  CharsetCode server = 0;
  CallCharsets(&client, &server);
  if (client == server) return Clamp(bytes);
  // Keeps 3 * bytes + 1 from overflowing size_t; a text that long is reported as UINT32_MAX.
  if (bytes > (SIZE_MAX - 1) / 3) return UINT32_MAX;
  // Three bytes of output are allowed per input byte, plus a terminator; for example, 10 input
  // bytes get 31 bytes of room.
  size_t room = 3 * bytes + 1;
  char *converted = static_cast<char *>(std::malloc(room));
  // If allocation fails, the room size is returned as the length, and that is always larger than
  // the byte count.
  if (converted == nullptr) return Clamp(room);
  convertStrExt(text, client, converted, server);
  // Bounded by room, so the scan stops at the end of the buffer even if the conversion wrote no
  // terminator.
  size_t convertedBytes = strnlen(converted, room);
  std::free(converted);
  // The larger of the two counts is returned, so a conversion that shrinks the text never reports
  // less than its client byte count.
  return Clamp(std::max(bytes, convertedBytes));
}

namespace qxcheck {

// The value AppendStatus returns becomes the non-zero refusal code that every check below
// propagates unchanged.
int32_t Refuse(QXStatusList *status, int32_t number, const char *appended) {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, appended));
}

int32_t RefuseNumber(QXStatusList *status, int32_t number, uint32_t value) {
  return static_cast<int32_t>(AppendStatusNumber(status, QX_MSG_ERROR, number, value));
}

uint32_t Length(Text text, bool bytes) {
  if (text.text == nullptr) return 0;
  // A fixed buffer of size bytes with no terminator inside is reported as UINT32_MAX, which
  // exceeds any smaller maximum; a size of 0 skips this scan.
  if (text.size != 0 && std::memchr(text.text, '\0', text.size) == nullptr) return UINT32_MAX;
  // With bytes set, a raw strlen count is used; otherwise the length goes through
  // ServerCharLength.
  return bytes ? Clamp(std::strlen(text.text)) : ServerCharLength(text.text);
}

int32_t ApplyRule(Text text, const TextRule &rule, QXStatusList *status, const char *appended) {
  // An empty or null text is refused only when the rule has a non-zero emptyNumber, and it is
  // never length-checked.
  if (IsEmpty(text.text)) return rule.emptyNumber != 0 ? Refuse(status, rule.emptyNumber, appended) : 0;
  // The appended text accompanies both the empty and the too-long refusal.
  if (Length(text, rule.bytes) > rule.maximum) return Refuse(status, rule.longNumber, appended);
  return 0;
}

int32_t EmptyForNull(char **text, QXStatusList *status) {
  // An existing pointer is left as it is, even one to an empty string; only null is replaced by a
  // one-byte empty string from QXHeapAlloc.
  if (*text != nullptr) return 0;
  char *empty = static_cast<char *>(QXHeapAlloc(1));
  if (empty == nullptr) return Refuse(status, kMsgNoMemory);
  empty[0] = '\0';
  *text = empty;
  return 0;
}

bool OneOf(uint32_t value, const uint32_t *codes, size_t count) {
  return std::find(codes, codes + count, value) != codes + count;
}

}  // namespace qxcheck

using namespace qxcheck;

namespace {

// The texts of a control record in the order they are checked.
struct ControlTextRule {
  Text (*field)(const QXControlStruct &);
  TextRule rule;
  const char *appended;
};
// Only the server row has no appended text; the user, password and authentication rows share the
// number 103.
const ControlTextRule kControlTexts[] = {
    {[](const QXControlStruct &c) { return Fixed(c.user); }, {0, 254, 103, false}, "User"},
    {[](const QXControlStruct &c) { return Fixed(c.password); }, {0, 30, 103, false}, "Password"},
    {[](const QXControlStruct &c) { return Fixed(c.authentication); },
     {0, 2047, 103, false},
     "Authentication String"},
    {[](const QXControlStruct &c) { return Fixed(c.server); }, {150, UINT32_MAX, 0, false}, nullptr},
};

}  // namespace

int32_t CheckControlRecord(QXControlStruct *control, QXStatusList *status) {
  qxapi::SessionRef session = GetSessionState(control, status);
  // Without session state the call returns QX_RETURN_FATAL before any field is examined.
  if (session == nullptr) return QX_RETURN_FATAL;
  // A control record is required, and its user may be empty only when the session has a
  // userNameSource.
  if (control == nullptr || (control->user[0] == '\0' && session->userNameSource == nullptr))
    return Refuse(status, kMsgNoControlRecord);
  // The first refusal ends the loop, so an over-long user hides any fault in the password or later
  // fields.
  for (const ControlTextRule &row : kControlTexts) {
    int32_t result = ApplyRule(row.field(*control), row.rule, status, row.appended);
    if (result != 0) return result;
  }
  Text charset = Fixed(control->charset);
  // The charset is optional; once set, it must be terminated within its fixed buffer and accepted
  // by mbcharsetcode, or it is refused with 8853.
  if (!IsEmpty(control->charset) &&
      (Length(charset, true) == UINT32_MAX || mbcharsetcode(control->charset) < 0))
    return Refuse(status, 8853);
  return 0;
}

int32_t CheckName(const char *name, bool optional, QXStatusList *status) {
  return ApplyRule(Ptr(name), optional ? kOptionalNameRule : kNameRule, status);
}

int32_t CheckServerName(const char *name, bool optional, QXStatusList *status) {
  return ApplyRule(Ptr(name), optional ? kOptionalServerRule : kServerRule, status);
}

int32_t CheckControlAndName(QXControlStruct *control, const char *name, bool optional, QXStatusList *status) {
  int32_t result = CheckControlRecord(control, status);
  return result != 0 ? result : CheckName(name, optional, status);
}

int32_t CheckControlAndRename(QXControlStruct *control, const char *name, const char *newName,
                              QXStatusList *status) {
  int32_t result = CheckControlRecord(control, status);
  // Each step runs only after the previous one passed, so the new name, which is optional, is
  // examined only once the record and old name pass.
  if (result == 0) result = CheckName(name, false, status);
  if (result == 0) result = CheckName(newName, true, status);
  return result;
}

int32_t CheckControlAndListArgs(QXControlStruct *control, const char *name, bool outputMissing,
                                QXStatusList *status) {
  int32_t result = CheckControlRecord(control, status);
  if (result == 0) result = CheckName(name, true, status);
  // The refusal with 105 comes only after the record and the optional name have passed.
  if (result == 0 && outputMissing) result = Refuse(status, 105);
  return result;
}

int32_t CheckItemsPresent(uint32_t count, const void *items, QXStatusList *status) {
  // A null items pointer passes whenever count is 0.
  return (count > 0 && items == nullptr) ? Refuse(status, kMsgItemsMissing) : 0;
}
