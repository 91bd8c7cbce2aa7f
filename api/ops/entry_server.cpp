// The server-information and character-set entry points.
#include "ops/entry_engine.h"
#include "ops/option_list_body.h"
#include "ops/validate.h"
#include "qx/api/server.h"
#include "qx/qxfree.h"
#include "qx/utl/charset.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_server_info.h"
#include "session/connection_state.h"

namespace {

// Adds an error with this number and an empty text to the status list, and returns AppendStatus's
// result as the call's code.
int32_t Fail(QXStatusList *status, int32_t number) {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, ""));
}

// These are the traits OptionListBody<ServerInfoCall> is built from: the id list, the output list
// and the reply type, two flags, and the checker, freer and printer it uses. What each flag
// changes is decided inside OptionListBody.
struct ServerInfoCall {
  using Ids = QXServerInfoRequestList;
  using List = QXServerInfoList;
  using Result = ServerInfoResult;
  static constexpr bool kOutputRequired = true;
  static constexpr bool kChecksControl = false;
  static constexpr auto CheckIds = CheckServerInfoRequest;
  static constexpr auto Free = FreeQXServerInfoList;
  static constexpr auto Print = qxapi::PrintResultsQXGetServerInfo;
};

// Serves both character-set calls. server_ chooses which of the session's wire character sets is
// written as a name into the caller's buffer. The reply is not read.
class CharSetBody : public EntryBody {
 public:
  CharSetBody(char *name, bool server) : name_(name), server_(server) {}
  // The caller's buffer is emptied before anything else runs, so a call that fails leaves an empty
  // string. A null buffer is left alone here and reported by Check.
  void ClearOutputs() override {
    if (name_ != nullptr) name_[0] = '\0';
  }
  // The only requirement is an output buffer; the control record is not looked at here.
  int32_t Check(QXControlStruct *, QXStatusList *status) override {
    return name_ == nullptr ? Fail(status, kMsgNoOutput) : 0;
  }
  void HandOver(QXSessionState *session, void *) override {
    mbcharsetname(server_ ? session->wire.serverCharset : session->wire.clientCharset, name_);
  }
  // The character-set name is printed whatever the logging flags.
  bool ResultsWhateverFlags() const override { return true; }
  void PrintResults() override {
    if (server_) qxapi::PrintResultsQXGetServerCharSet(name_);
    else qxapi::PrintResultsQXGetClientCharSet(name_);
  }

 private:
  char *name_;
  bool server_;
};

}  // namespace

extern "C" {

// The shared option-list body does the work with ServerInfoCall's traits, and RunEntry drives it
// under this call's row.
QX_EXPORT int32_t QXGetServerInfo(QXControlStruct *control,
                                  const QXServerInfoRequestList *optionIds,
                                  QXServerInfoList *values, QXStatusList *status) {
  OptionListBody<ServerInfoCall> body(optionIds, values);
  return RunEntry(Entry_QXGetServerInfo, control, status, body);
}

QX_EXPORT int32_t QXGetServerCharSet(QXControlStruct *control, char *nameBuffer,
                                     QXStatusList *status) {
  // true selects the server's character set.
  CharSetBody body(nameBuffer, true);
  return RunEntry(Entry_QXGetServerCharSet, control, status, body);
}

QX_EXPORT int32_t QXGetClientCharSet(QXControlStruct *control, char *nameBuffer,
                                     QXStatusList *status) {
  // false selects the client's character set.
  CharSetBody body(nameBuffer, false);
  return RunEntry(Entry_QXGetClientCharSet, control, status, body);
}

}  // extern "C"
