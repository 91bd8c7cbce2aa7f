// An active link's SQL and process run on the server for a client that
// executes the active link (procedures 116 and 117). The server may answer
// with message 9100 and a redirect text "n\server" + one separator + the
// command: the call then runs the command once on the named server with a
// copy of the control record. The text is parsed strictly, and a session
// that refuses redirects (session variable 1961) sends nothing there.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ops/definitions/definition_body.h"
#include "ops/definitions/menu_tree.h"
#include "ops/validate.h"
#include "qx/api/server.h"
#include "qx/api/server_calls.h"
#include "qx/api/workflow.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_rule_records.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

using namespace definitions;
using qxapi::recording::CallArgs;

// Returned by the SQL call's Check when the caller passes no row list to fill.
constexpr int32_t kMsgNoOutList = 105;
// A reply carries a redirect when any entry of its status list has this number, whatever that
// entry's message type.
constexpr int32_t kMsgRedirect = 9100;
// The single option asked of the target server before a password block in the command is
// converted.
constexpr uint32_t kVersionOption = 4;
// Upper bound for the server name length n that a redirect may announce.
constexpr size_t kLongestServerName = sizeof(QXServerName) - 1;

// The redirect of a reply: its server and command.
struct Redirect {
  std::string server;
  std::string command;
};

// "n\server" + separator + command, with 1 <= n <= 64, the server name of
// exactly n characters and a separator after it.
bool ParseRedirect(const char *text, Redirect *out) {
  // A null text, as when the first value of the SQL reply is not a character value, parses as
  // malformed.
  if (text == nullptr) return false;
  const size_t length = std::strlen(text);
  size_t digits = 0;
  size_t n = 0;
  // Reads at most three leading digits: for "1234\x" the loop stops at '4', which is not a
  // backslash, so the text is refused.
  while (digits < length && text[digits] >= '0' && text[digits] <= '9' && digits < 3)
    n = n * 10 + static_cast<size_t>(text[digits++] - '0');
  if (digits == 0 || digits >= length || text[digits] != '\\') return false;
  const size_t start = digits + 1;
  // The rest after the backslash must hold n name characters plus one separator of any kind;
  // digits < length keeps length - start from wrapping. For "5\alpha:cmd" (length 11) start is 2,
  // 6 <= 9, server is "alpha" and command is "cmd"; "5\alpha:" gives an empty command.
  if (n == 0 || n > kLongestServerName || n + 1 > length - start) return false;
  out->server.assign(text + start, n);
  out->command.assign(text + start + n + 1);
  return true;
}

bool HasRedirect(const QXStatusList &list) {
  // Scans every entry, not only the first, so a redirect behind other messages is still found.
  for (uint32_t i = 0; i < list.numItems; ++i)
    if (list.statusList[i].messageNum == kMsgRedirect) return true;
  return false;
}

// The caller's control record aimed at the redirect's server, without its
// cache id.
QXControlStruct RedirectedControl(const QXControlStruct &control, const Redirect &to) {
  QXControlStruct copy = control;
  // The cache id is cleared so the call on the named server does not carry the cache id of the
  // original server.
  copy.cacheId = 0;
  // The server field is zeroed before the copy so that no bytes of the old name remain after the
  // shorter new one.
  std::memset(copy.server, 0, sizeof copy.server);
  std::memcpy(copy.server, to.server.data(), to.server.size());
  return copy;
}

// A redirect that cannot be followed: one ERROR, nothing sent.
int32_t RefuseRedirect(QXStatusList *status, const char *why) {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgRedirect, why));
}

bool SameServer(const QXControlStruct &control, const Redirect &to) {
  // Case-insensitive, so a redirect naming the current server in other letter case still counts as
  // the same server when redirects are refused.
  return strcasecmp(control.server, to.server.c_str()) == 0;
}

// What both calls share: the request, the redirect taken from the reply,
// and the checks of following it.
template <typename Result>
class ActiveLinkRunBody : public DefinitionBody<ActiveLinkCallArgs, Result> {
 public:
  ActiveLinkRunBody(const char *name, uint32_t actionIndex, int32_t selector,
                    QXFieldValueList *keywords, QXFieldValueList *parameters)
      : name_(name), keywords_(keywords), parameters_(parameters) {
    auto &a = this->args_;
    // Copies at most one byte less than the field, so a longer name is cut short.
    if (name != nullptr) std::strncpy(a.name, name, sizeof a.name - 1);
    a.argument3 = actionIndex;
    a.argument4 = selector;
    // Assigning the list struct copies its count and item pointer, not the items; an empty or null
    // list leaves the request's default in place.
    if (keywords != nullptr && keywords->count > 0) a.first = *keywords;
    if (parameters != nullptr && parameters->count > 0) a.second = *parameters;
  }
  bool Redirected() const override { return redirected_; }
  // The cache id is kept for the fast queue, for the list queue on servers
  // older than protocol 7.
  int CacheIdQueue(const QXSessionState *session, int) const override {
    return session->wire.protocolVersion < 7 ? kQueueList : kQueueFast;
  }

 protected:
  // Takes the redirect text out of a reply whose status names message 9100,
  // and releases the whole reply (its status list is not merged).
  bool TakeRedirect(Result *reply, const char *text, bool_t (*codec)(XDR *, Result *)) {
    if (!HasRedirect(reply->status)) return false;
    // The redirect is recorded even when the text fails to parse; MayFollow then refuses it as
    // malformed.
    redirected_ = true;
    // The text is parsed into redirect_ before Drop releases the reply, because the text belongs
    // to that reply.
    parsed_ = ParseRedirect(text, &redirect_);
    Drop(codec, reply);
    return true;
  }
  // 0 when the redirect may be followed, else the refusal's result.
  int32_t MayFollow(QXSessionState *session, const QXControlStruct &control,
                    QXStatusList *status) const {
    // A malformed redirect is refused first, whatever the session's setting.
    if (!parsed_) return RefuseRedirect(status, "malformed redirect");
    // The refusal flag blocks only other servers; a redirect back to the same server is still
    // followed.
    if (session->refuseRedirects != 0 && !SameServer(control, redirect_))
      return RefuseRedirect(status, "redirects to other servers are refused");
    return 0;
  }

  const char *name_;
  QXFieldValueList *keywords_;
  QXFieldValueList *parameters_;
  bool redirected_ = false;
  bool parsed_ = false;
  Redirect redirect_;
};

// ---- QXGetListSQLForActiveLink ----------------------------------------------------

class SQLForActiveLinkBody : public ActiveLinkRunBody<ActiveLinkSQLResult> {
 public:
  SQLForActiveLinkBody(const char *name, uint32_t actionIndex, int32_t selector, QXTimestamp time,
                       QXFieldValueList *keywords, QXFieldValueList *parameters, uint32_t maxRows,
                       QXValueListList *rows, uint32_t *matches, char **command)
      : ActiveLinkRunBody(name, actionIndex, selector, keywords, parameters),
        rows_(rows),
        matches_(matches),
        command_(command) {
    args_.argument5 = time;
    args_.argument8 = maxRows;
    // Bit 0x1 is paired with the match count and 0x2 with the returned command.
    args_.wanted = MaskOf({{matches, 0x1}, {command, 0x2}});
  }
  void ClearOutputs() override {
    ZeroCounts(rows_);
    if (matches_ != nullptr) *matches_ = 0;
    if (command_ != nullptr) *command_ = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Kept so that later steps can append to the caller's status list.
    status_ = status;
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    return rows_ == nullptr ? Refuse(status, kMsgNoOutList) : result;
  }
  CallArgs RecordedArgs() const override {
    return {name_,       args_.argument3, args_.argument4, args_.argument5, keywords_,
            parameters_, args_.argument8, rows_,           matches_,        command_};
  }
  void HandOver(QXSessionState *, void *reply) override {
    ActiveLinkSQLResult *got = ReplyOf(reply);
    const QXValueListList &rows = got->rows;
    // The redirect text is the first value of the first row, taken only when that value is a
    // character value; otherwise null is passed and the redirect is malformed.
    const char *first = rows.count > 0 && rows.items[0].count > 0 &&
                                rows.items[0].items[0].dataType == QX_DATA_TYPE_CHAR
                            ? rows.items[0].items[0].value.text
                            : nullptr;
    // On a redirect no output is filled: rows, matches and command keep the values ClearOutputs
    // gave them.
    if (TakeRedirect(got, first, xdr_GetListSQLForActiveLinkResult_v12)) return;
    Take(rows_, &got->rows, xdr_QXValueListList);
    if (matches_ != nullptr) *matches_ = got->matches;
    TakeText(command_, &got->command);
  }
  int32_t FollowRedirect(QXSessionState *session, QXControlStruct *control,
                         QXStatusList *status) override {
    int32_t refused = MayFollow(session, *control, status);
    if (refused != 0) return refused;
    QXControlStruct copy = RedirectedControl(*control, redirect_);
    // Runs the redirect's command as plain SQL on the named server, with the caller's row limit
    // and outputs; command_ stays null, and this call's result becomes the entry's result.
    return QXGetListSQL(&copy, redirect_.command.c_str(), args_.argument8, rows_, matches_,
                        status);
  }
  void PrintResults() override {
    qxapi::PrintResultsQXGetListSQLForActiveLink(rows_, matches_, command_);
  }

 private:
  QXValueListList *rows_;
  uint32_t *matches_;
  char **command_;
};

// ---- QXExecuteProcessForActiveLink ----------------------------------------------------

class ProcessForActiveLinkBody : public ActiveLinkRunBody<ActiveLinkProcessResult> {
 public:
  ProcessForActiveLinkBody(const char *name, uint32_t actionIndex, int32_t selector,
                           QXInternalId id, QXTimestamp time, QXFieldValueList *keywords,
                           QXFieldValueList *parameters, int32_t *returnStatus, char **output,
                           char **command)
      : ActiveLinkRunBody(name, actionIndex, selector, keywords, parameters),
        returnStatus_(returnStatus),
        output_(output),
        command_(command) {
    // The internal id travels in a signed field; RecordedArgs casts it back to unsigned.
    args_.argument5 = static_cast<int32_t>(id);
    args_.argument6 = time;
    // Bit 0x1 is paired with returnStatus, or with output when returnStatus is null; bit 0x2 with
    // the returned command.
    args_.wanted = MaskOf({{returnStatus != nullptr ? returnStatus : static_cast<void *>(output), 0x1},
                           {command, 0x2}});
  }
  void ClearOutputs() override {
    if (returnStatus_ != nullptr) *returnStatus_ = 0;
    if (output_ != nullptr) *output_ = nullptr;
    if (command_ != nullptr) *command_ = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    return CheckControlRecord(control, status);
  }
  CallArgs RecordedArgs() const override {
    return {name_,     args_.argument3, args_.argument4, static_cast<uint32_t>(args_.argument5),
            static_cast<uint32_t>(args_.argument6), keywords_, parameters_, returnStatus_,
            output_,   command_};
  }
  void HandOver(QXSessionState *session, void *reply) override {
    ActiveLinkProcessResult *got = ReplyOf(reply);
    // Here the redirect text is the output text of the reply.
    if (TakeRedirect(got, got->output.text, xdr_ExecuteProcessForActiveLinkResult_v12)) {
      // The protocol version at the time of the redirect is kept as the source version for
      // converting a password block in FollowRedirect.
      callVersion_ = session->wire.protocolVersion;
      return;
    }
    if (returnStatus_ != nullptr) *returnStatus_ = got->returnStatus;
    TakeText(output_, &got->output);
    TakeText(command_, &got->command);
  }
  int32_t FollowRedirect(QXSessionState *session, QXControlStruct *control,
                         QXStatusList *status) override {
    int32_t refused = MayFollow(session, *control, status);
    if (refused != 0) return refused;
    QXControlStruct copy = RedirectedControl(*control, redirect_);
    std::string command = redirect_.command;
    // A command opening with '+' holds a password block that must be converted before it is sent.
    if (!command.empty() && command[0] == '+') {
      // The password block takes the form of the target server's version.
      QXServerInfoRequestList ask{1, const_cast<uint32_t *>(&kVersionOption)};
      QXServerInfoList info{};
      // The target server is asked first, through the redirected control record.
      int32_t asked = QXGetServerInfo(&copy, &ask, &info, status);
      const bool answered = info.count > 0;
      FreeQXServerInfoList(&info, 0);
      // On an error, or when the server returns no information, the command is not run and the
      // result of that request is returned.
      if (asked >= QX_RETURN_ERROR || !answered) return asked;
      std::string converted;
      // Converts from the version stored at the redirect to the session's current protocol
      // version; when the conversion fails, the command goes unchanged.
      if (menus::ConvertPasswordBlock(command, callVersion_, session->wire.protocolVersion,
                                      &converted))
        command = converted;
    }
    // The process runs on the named server with the caller's returnStatus and output; command_
    // stays null.
    return QXExecuteProcess(&copy, command.c_str(), returnStatus_, output_, status);
  }
  void PrintResults() override {
    qxapi::PrintResultsQXExecuteProcessForActiveLink(returnStatus_, output_, command_);
  }

 private:
  int32_t *returnStatus_;
  char **output_;
  char **command_;
  // Zero until a redirect reply sets it in HandOver.
  uint32_t callVersion_ = 0;
};

}  // namespace

extern "C" {

// Runs the SQL of an active link's action through the shared entry steps; a redirect is followed
// through SQLForActiveLinkBody::FollowRedirect.
QX_EXPORT int32_t QXGetListSQLForActiveLink(QXControlStruct *control, const char *name,
                                            uint32_t actionIndex, int32_t selector,
                                            QXTimestamp time, QXFieldValueList *keywords,
                                            QXFieldValueList *parameters, uint32_t maxRows,
                                            QXValueListList *rows, uint32_t *matches,
                                            char **returnedCommand, QXStatusList *status) {
  SQLForActiveLinkBody body(name, actionIndex, selector, time, keywords, parameters, maxRows, rows,
                            matches, returnedCommand);
  return RunEntry(Entry_QXGetListSQLForActiveLink, control, status, body);
}

// Runs the process of an active link's action through the shared entry steps; a '+' command is
// converted before it is run on the named server.
QX_EXPORT int32_t QXExecuteProcessForActiveLink(QXControlStruct *control, const char *name,
                                                uint32_t actionIndex, int32_t selector,
                                                QXInternalId id, QXTimestamp time,
                                                QXFieldValueList *keywords,
                                                QXFieldValueList *parameters,
                                                int32_t *returnStatus, char **output,
                                                char **returnedCommand, QXStatusList *status) {
  ProcessForActiveLinkBody body(name, actionIndex, selector, id, time, keywords, parameters,
                                returnStatus, output, returnedCommand);
  return RunEntry(Entry_QXExecuteProcessForActiveLink, control, status, body);
}

}  // extern "C"
