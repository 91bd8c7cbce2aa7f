// The alert calls that talk to the server: creating an alert event (an
// entry of the server's alert-events form), registering and deregistering
// the caller's port for alerts, listing the registered users and counting
// the waiting alerts.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/api/alerts.h"
#include "qx/qxfree.h"
#include "qx/utl/osprim.h"
#include "qxwin/profile.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_entry_records.h"
#include "rpc/wire_maintenance_records.h"
#include "rpc/wire_shared_records.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

// Refusal number for a null or empty alert text, added by CreateAlertEventBody::Check.
constexpr int32_t kMsgNoAlertText = 162;
// The host-name buffer holds 65 bytes plus one, so gethostname may fill index 0 to 64 and index 65
// still terminates the text.
constexpr size_t kHostNameMax = 65;
constexpr size_t kLanguageMax = 64;
constexpr QXDataType kTypeInteger = 2;

// The fields of an alert event, in the order they are sent.
constexpr QXInternalId kUserField = 2;
constexpr QXInternalId kTextField = 704;
constexpr QXInternalId kPriorityField = 705;
// text1 to text4 of QXCreateAlertEvent go to these ids in this order.
constexpr QXInternalId kOptionalFields[4] = {4, 703, 701, 702};

// The dotted IPv4 address of `name`, or the name itself when it does not
// resolve (`orEmpty`: an empty text then).
std::string AddressText(const char *name, bool orEmpty) {
  const char *address = oshostaddress(name);
  if (address != nullptr) return address;
  return orEmpty ? std::string() : std::string(name);
}

// The address of this machine's host name. When gethostname fails the name becomes empty, and that
// empty name still goes through AddressText.
std::string LocalAddressText() {
  char host[kHostNameMax + 1] = "";
  if (gethostname(host, kHostNameMax) != 0) host[0] = '\0';
  // Forced because a truncated host name need not end in a zero byte.
  host[kHostNameMax] = '\0';
  return AddressText(host, false);
}

// The locale an alert registration sends: none for an English user
// language, the language with ";SJIS" for a Japanese one.
std::string AlertLocale() {
  char language[kLanguageMax + 1] = "";
  // The default "" and the zeroed buffer make a missing profile entry an empty language, which
  // AlertLocale returns unchanged.
  GetProfileStringA("intl", "sLanguage", "", language, sizeof language);
  std::string text(language);
  // The English tests come first. For example, "enu" or "English (United States)" gives "", "jpn"
  // gives "jpn;SJIS", and "deu" is returned as it is.
  if (text == "enu" || text == "ENU" || text.find("English") != std::string::npos ||
      text.find("en_US") != std::string::npos)
    return std::string();
  // These are substring tests, so any language text containing one of these marks gets the suffix.
  for (const char *japanese : {"ja", "JA", "Ja", "jpn", "JPN"})
    if (text.find(japanese) != std::string::npos) return text + ";SJIS";
  return text;
}

// A zero-terminated copy in QXHeapAlloc memory, or null when allocation fails; `text` must not be
// null. The copies are freed with the value list in Release.
char *CopyText(const char *text) {
  size_t length = std::strlen(text);
  auto *copy = static_cast<char *>(QXHeapAlloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// Keeps the caller's pointers without copying them. Prepare builds a seven-entry value list owned
// by values_, and Release frees it. Because Release also runs from the destructor, a Prepare that
// fails halfway leaves nothing allocated.
class CreateAlertEventBody : public EntryBody {
 public:
  CreateAlertEventBody(const char *user, const char *text, int32_t priority,
                       const char *const (&optional)[4], char *entryId)
      : user_(user), text_(text), priority_(priority), entryId_(entryId) {
    // Only the four pointers are copied; the texts stay the caller's.
    std::memcpy(optional_, optional, sizeof optional_);
  }
  // Release sets values_ to null, so a second run here after an earlier Release does nothing.
  ~CreateAlertEventBody() override { Release(); }
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {user_, text_, priority_, optional_[0], optional_[1], optional_[2], optional_[3]};
  }
  void ClearOutputs() override {
    // A call that fails before HandOver leaves the caller an empty entry id.
    if (entryId_ != nullptr) entryId_[0] = '\0';
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t code = CheckControlAndName(control, user_, false, status);
    // A name check at error level stops here, so the text check adds no second entry.
    if (code >= QX_RETURN_ERROR) return code;
    if (text_ == nullptr || text_[0] == '\0')
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoAlertText, ""));
    // The name check's code is returned, so a warning from it outlives a valid text.
    return code;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  // The form the server named for alert events at first contact, and the
  // seven values, each text a copy of its own.
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    const QXServerProfile *profile = session->lastServerProfile;
    // The profile's text is borrowed, not copied. Without a profile from first contact the request
    // names an empty form.
    args_.form = const_cast<char *>(profile != nullptr ? profile->alertForm : "");
    // calloc leaves every entry all zero; an entry skipped at the null-text test is sent in that
    // state.
    values_ = static_cast<QXFieldValueStruct *>(std::calloc(7, sizeof(QXFieldValueStruct)));
    if (values_ == nullptr) return NoMemory(status);
    // The request points at values_ before the fill, so Release can reach every copy even after an
    // early return.
    args_.values = {7, values_};
    // Slot 2 is null because the priority is filled from priority_ below, not from a text.
    const char *texts[7] = {user_, text_, nullptr, optional_[0], optional_[1], optional_[2],
                            optional_[3]};
    const QXInternalId ids[7] = {kUserField,        kTextField,        kPriorityField,
                                 kOptionalFields[0], kOptionalFields[1], kOptionalFields[2],
                                 kOptionalFields[3]};
    for (int i = 0; i < 7; ++i) {
      values_[i].fieldId = ids[i];
      if (ids[i] == kPriorityField) {
        values_[i].value.dataType = kTypeInteger;
        values_[i].value.value.integerValue = priority_;
        continue;
      }
      if (texts[i] == nullptr) continue;  // a null value
      values_[i].value.dataType = QX_DATA_TYPE_CHAR;
      values_[i].value.value.text = CopyText(texts[i]);
      // Copies made so far stay in values_, and Release frees them.
      if (values_[i].value.value.text == nullptr) return NoMemory(status);
    }
    return 0;
  }
  void Release() override {
    if (values_ == nullptr) return;
    QXFieldValueList values{7, values_};
    FreeQXFieldValueList(&values, 0);
    values_ = nullptr;
    // The request no longer points at the freed entries.
    args_.values = QXFieldValueList{};
  }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<EntryIdResult *>(reply);
    if (entryId_ != nullptr) {
      // Copies the reply's whole fixed-size id and forces its last byte to zero. `entryId` must
      // hold sizeof got->id bytes.
      std::memcpy(entryId_, got->id, sizeof got->id);
      entryId_[sizeof got->id - 1] = '\0';
    }
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<EntryIdResult *>(reply)->status;
  }
  void PrintResults() override { qxapi::PrintResultsQXCreateAlertEvent(entryId_); }

 private:
  static int32_t NoMemory(QXStatusList *status) {
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, ""));
  }

  const char *user_;
  const char *text_;
  int32_t priority_;
  const char *optional_[4];
  char *entryId_;
  CreateEntryArgs args_{};
  QXFieldValueStruct *values_ = nullptr;
};

// Registering and deregistering: the local address, the port, and for a
// registration the flags, the server's address and the alert locale.
class AlertRegistrationBody : public EntryBody {
 public:
  AlertRegistrationBody(uint32_t port, uint32_t flags, bool registering)
      : port_(port), flags_(flags), registering_(registering) {}
  qxapi::recording::CallArgs RecordedArgs() const override {
    if (registering_) return {port_, flags_};
    return {port_};
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Kept for Prepare, which reads control_->server when registering. Check must therefore run
    // before Prepare, or control_ is still null.
    control_ = control;
    return CheckControlRecord(control, status);
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  int32_t Prepare(QXSessionState *, QXStatusList *) override {
    // The texts live in members so their c_str pointers stay valid for as long as args_ refers to
    // them.
    client_ = LocalAddressText();
    args_.clientAddress = const_cast<char *>(client_.c_str());
    args_.port = port_;
    // A deregistration always sends flags 0, whatever was passed.
    args_.flags = registering_ ? flags_ : 0;
    if (registering_) {
      // With orEmpty set, a server name that does not resolve sends an empty address instead of
      // the name.
      server_ = AddressText(control_->server, true);
      args_.serverAddress = const_cast<char *>(server_.c_str());
      locale_ = AlertLocale();
      // Only a registration replaces the request control record's locale with the alert locale.
      args_.control.locale = const_cast<char *>(locale_.c_str());
    }
    return 0;
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<StatusResult *>(reply)->status;
  }

 private:
  uint32_t port_;
  uint32_t flags_;
  bool registering_;
  QXControlStruct *control_ = nullptr;
  AlertRegistrationArgs args_{};
  std::string client_;
  std::string server_;
  std::string locale_;
};

class ListAlertUserBody : public EntryBody {
 public:
  explicit ListAlertUserBody(QXAccessNameList *users) : users_(users) {}
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckControlRecord(control, status);
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<NameListResult *>(reply);
    if (users_ == nullptr) return;  // the reply block frees what nobody takes
    *users_ = QXAccessNameList{got->names.count, got->names.items};
    got->names = QXNameList{};
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<NameListResult *>(reply)->status;
  }
  void PrintResults() override { qxapi::PrintResultsQXGetListAlertUser(users_); }

 private:
  QXAccessNameList *users_;
  ControlArgs args_{};
};

class AlertCountBody : public EntryBody {
 public:
  AlertCountBody(QXQualifierStruct *qualifier, uint32_t *count)
      : qualifier_(qualifier), count_(count) {
    // No qualification: an empty one (operation 0).
    if (qualifier != nullptr) args_.qualifier = *qualifier;
  }
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {static_cast<const QXQualifierStruct *>(qualifier_)};
  }
  void ClearOutputs() override {
    if (count_ != nullptr) *count_ = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t code = CheckControlRecord(control, status);
    // The qualifier is checked only when the control record passed below error level.
    if (code < QX_RETURN_ERROR) code = CheckQualifier(qualifier_, true, status);
    return code;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  void HandOver(QXSessionState *, void *reply) override {
    // The count is written only from a reply handed over; otherwise it keeps the zero from
    // ClearOutputs.
    if (count_ != nullptr) *count_ = static_cast<GetAlertCountResult *>(reply)->count;
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<GetAlertCountResult *>(reply)->status;
  }
  void PrintResults() override {
    qxapi::PrintResultsQXGetAlertCount(reinterpret_cast<const int32_t *>(count_));
  }

 private:
  QXQualifierStruct *qualifier_;
  uint32_t *count_;
  GetAlertCountArgs args_{};
};

}  // namespace

extern "C" {

// The body lives on this stack frame. Its destructor frees the value list after RunEntry returns,
// whatever the outcome.
QX_EXPORT int32_t QXCreateAlertEvent(QXControlStruct *control, const char *user,
                                     const char *alertText, int32_t priority,
                                     const char *text1, const char *text2, const char *text3,
                                     const char *text4, char *entryId, QXStatusList *status) {
  const char *const optional[4] = {text1, text2, text3, text4};
  CreateAlertEventBody body(user, alertText, priority, optional, entryId);
  return RunEntry(Entry_QXCreateAlertEvent, control, status, body);
}

QX_EXPORT int32_t QXRegisterForAlerts(QXControlStruct *control, uint32_t port, uint32_t flags,
                                      QXStatusList *status) {
  AlertRegistrationBody body(port, flags, true);
  return RunEntry(Entry_QXRegisterForAlerts, control, status, body);
}

QX_EXPORT int32_t QXDeregisterForAlerts(QXControlStruct *control, uint32_t port,
                                        QXStatusList *status) {
  // The same body with registering false: it records only the port and sends no server address or
  // locale.
  AlertRegistrationBody body(port, 0, false);
  return RunEntry(Entry_QXDeregisterForAlerts, control, status, body);
}

QX_EXPORT int32_t QXGetListAlertUser(QXControlStruct *control, QXAccessNameList *users,
                                     QXStatusList *status) {
  ListAlertUserBody body(users);
  return RunEntry(Entry_QXGetListAlertUser, control, status, body);
}

QX_EXPORT int32_t QXGetAlertCount(QXControlStruct *control, QXQualifierStruct *qualifier,
                                  uint32_t *count, QXStatusList *status) {
  AlertCountBody body(qualifier, count);
  return RunEntry(Entry_QXGetAlertCount, control, status, body);
}

}  // extern "C"
