// Users, groups and roles of the server, the caller's own rights, the user
// on whose behalf later calls run, and the states of named applications.
#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "ops/entry_engine.h"
#include "ops/users_internal.h"
#include "ops/validate.h"
#include "qx/api/server.h"
#include "qx/api/users.h"
#include "qx/qxfree.h"
#include "qxcrypto/key_set.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_user_records.h"
#include "session/connection_state.h"
#include "session/password_fields.h"
#include "session/session_state.h"

namespace {

using qxapi::recording::CallArgs;

constexpr uint32_t kServerVersionOption = 4;

// Copies at most sizeof(QXName) - 1 characters and always ends the name with a terminator; a null
// or empty source gives an empty name. With a 255-byte QXName, a 300-character source keeps its
// first 254 characters and is cut without any status entry.
void CopyName(QXName &to, const char *from) {
  size_t length = from != nullptr ? strnlen(from, sizeof(QXName) - 1) : 0;
  if (length > 0) std::memcpy(to, from, length);
  to[length] = '\0';
}

// A body whose request and reply are the records of its procedure.
template <typename Args, typename Result>
class UserBody : public EntryBody {
 public:
  // The entry engine reads the control record, the request and the reply's status through these
  // three overrides, so Args must have a `control` member and Result a `status` member.
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<Result *>(reply)->status;
  }

 protected:
  // The engine passes the reply as an untyped pointer; this gives it the procedure's result type.
  static Result *ReplyOf(void *reply) { return static_cast<Result *>(reply); }
  // Value-initialized, so every field the body does not set goes out as zero or null.
  Args args_{};
};

// A call that hands one list of its reply to the caller: the list's count is
// cleared at entry, the reply's list moves to the caller.
template <typename Args, typename Result, typename List, List Result::*Member,
          void (*Print)(const List *), void (*Free)(List *, QXBoolean)>
class ListBody : public UserBody<Args, Result> {
 public:
  // The caller's list may be null; the reply's list is then freed instead of handed over.
  explicit ListBody(List *list) : list_(list) {}
  // Only the count is cleared, so a call that fails before HandOver leaves the caller with an
  // empty list; the items pointer is left as it was.
  void ClearOutputs() override {
    if (list_ != nullptr) list_->count = 0;
  }
  void HandOver(QXSessionState *, void *reply) override {
    Result *got = this->ReplyOf(reply);
    // A list the caller does not take is freed here.
    if (list_ != nullptr)
      *list_ = got->*Member;
    else
      Free(&(got->*Member), 0);
    // Emptying the reply's member leaves the items with one owner: the caller's list, or nobody
    // after Free.
    got->*Member = List{};
  }
  void PrintResults() override { Print(list_); }

 protected:
  List *list_;
};

// Sends nothing but the control record and receives three flags about the caller's own rights.
class VerifyUserBody : public UserBody<ControlArgs, VerifyUserResult> {
 public:
  VerifyUserBody(QXBoolean *admin, QXBoolean *subAdmin, QXBoolean *customize)
      : flags_{admin, subAdmin, customize} {}
  // Each flag the caller passed reads false unless a reply arrives.
  void ClearOutputs() override {
    for (QXBoolean *flag : flags_)
      if (flag != nullptr) *flag = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckControlRecord(control, status);
  }
  void HandOver(QXSessionState *, void *reply) override {
    const VerifyUserResult *got = ReplyOf(reply);
    const QXBoolean given[] = {got->admin, got->subAdmin, got->customize};
    // The order of `given` matches `flags_`: admin, sub-admin, customize. Null pointers are
    // skipped.
    for (int i = 0; i < 3; ++i)
      if (flags_[i] != nullptr) *flags_[i] = given[i];
  }
  void PrintResults() override { qxapi::PrintResultsQXVerifyUser(flags_[0], flags_[1], flags_[2]); }

 private:
  QXBoolean *flags_[3];
};

// The password of the group and role lists travels enciphered into its
// 120-character block, or as given to servers that expect it so.
class SendsPassword {
 protected:
  // The password is borrowed from the caller and is neither copied nor freed, so it must outlive
  // the body.
  explicit SendsPassword(const char *password) : password_(password) {}
  // Wiping on destruction keeps the enciphered block out of freed memory, even when Release did
  // not run.
  ~SendsPassword() { Wipe(); }
  // The password to send into `*sent`; 0, or 2 with the error appended.
  int32_t PreparePassword(QXSessionState *session, bool encipher, bool transcode,
                          const char *appended, char **sent, QXStatusList *status) {
    *sent = nullptr;
    // With no password, `*sent` stays null and the request carries none.
    if (password_ == nullptr) return 0;
    if (!encipher) {
      *sent = const_cast<char *>(password_);
      return 0;
    }
    const char *text = password_;
    char *converted = nullptr;
    if (transcode) {
      int32_t error = qxapi::TranscodePassword(session, password_, &converted);
      if (error != 0) {
        Free(converted);
        return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, error, appended));
      }
      // A transcode that gives no converted text leaves the caller's password to be enciphered.
      if (converted != nullptr) text = converted;
    }
    int32_t error = qxapi::EncipherUserPassword(text, block_);
    // The converted plaintext is wiped and freed as soon as it is enciphered, whether or not
    // enciphering succeeded.
    Free(converted);
    if (error != 0) {
      // A failed encipher may have left part of a block behind, so the block is cleared before the
      // error is reported.
      Wipe();
      return static_cast<int32_t>(
          AppendStatus(status, QX_MSG_ERROR, error, qx::crypto::KeySetErrorText(error).c_str()));
    }
    *sent = block_;
    return 0;
  }
  void Wipe() { OPENSSL_cleanse(block_, sizeof block_); }
  const char *password_;

 private:
  // Clears only up to the first terminator before freeing; null is ignored.
  static void Free(char *text) {
    if (text == nullptr) return;
    OPENSSL_cleanse(text, std::strlen(text));
    std::free(text);
  }
  char block_[qxapi::kUserPasswordBlock] = {};
};

using GroupListBody = ListBody<GetListGroupArgs, GetListGroupResult, QXGroupInfoList,
                               &GetListGroupResult::groups, qxapi::PrintResultsQXGetListGroup,
                               FreeQXGroupInfoList>;

// Gets the group list from ListBody and the password handling from SendsPassword; both bases take
// their pointers from the caller.
class GetListGroupBody : public GroupListBody, SendsPassword {
 public:
  GetListGroupBody(const char *user, const char *password, QXGroupInfoList *groups)
      : GroupListBody(groups), SendsPassword(password), user_(user) {}
  CallArgs RecordedArgs() const override { return {user_, password_}; }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Kept for Prepare, which needs the server named in the control record.
    control_ = control;
    int32_t result = CheckControlAndListArgs(control, user_, list_ == nullptr, status);
    // The user name is copied whatever the check returned.
    CopyName(args_.user, user_);
    return result;
  }
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    // Without a password there is nothing to encipher, so the server's version is not looked up.
    if (password_ == nullptr) return 0;
    bool found = false;
    uint32_t protocol =
        qxapi::LookupServerVersion(session, control_, kProgramClassMain, &found);
    // Stays zeroed for every protocol other than 8 and 9, and also when the asked version could
    // not be parsed.
    QXServerProfile server{};
    // Only servers of protocols 8 and 9 are told apart by their version.
    if (protocol == 8 || protocol == 9) {
      // A profile already held for this server avoids an extra round trip for its version.
      const QXServerProfile *known = qxapi::FindServerProfile(session, control_->server);
      if (known != nullptr) {
        server = *known;
      } else {
        int32_t asked = AskServerVersion(&server, status);
        // A warning from the version query lets the call go on; anything worse ends it with that
        // code.
        if (asked > QX_RETURN_WARNING) return asked;
      }
    }
    // Whether the block is enciphered depends on the protocol and server profile. The text is
    // transcoded first, and the appended text names that step in any error entry.
    return PreparePassword(session, qxapi::GroupPasswordEnciphered(protocol, server), true,
                           "QXGetListGroup: TranscodePassword", &args_.password, status);
  }
  // The enciphered block is cleared as soon as the call is over.
  void Release() override { Wipe(); }

 private:
  // Asks the server for one info option. A version is parsed only when exactly one value of
  // character type with text comes back; otherwise `server` stays as it was.
  int32_t AskServerVersion(QXServerProfile *server, QXStatusList *status) {
    uint32_t option = kServerVersionOption;
    QXUnsignedIntList options{1, &option};
    QXServerInfoList values{};
    int32_t result = qxapi::CallServerInfo(false, control_, status, &options, &values, true);
    if (result <= QX_RETURN_WARNING && values.count == 1 &&
        values.items[0].value.dataType == QX_DATA_TYPE_CHAR &&
        values.items[0].value.value.text != nullptr)
      qxapi::ParseServerVersion(values.items[0].value.value.text, server);
    // The info list is freed on every path, parsed or not.
    FreeQXServerInfoList(&values, 0);
    // Returns the query's own code, so a reply without a usable version still counts as success.
    return result;
  }
  const char *user_;
  QXControlStruct *control_ = nullptr;
};

using UserListBody = ListBody<GetListUserArgs, GetListUserResult, QXUserInfoList,
                              &GetListUserResult::users, qxapi::PrintResultsQXGetListUser,
                              FreeQXUserInfoList>;

class GetListUserBody : public UserListBody {
 public:
  GetListUserBody(uint32_t kind, QXTimestamp since, QXUserInfoList *users) : UserListBody(users) {
    args_.listKind = kind;
    args_.changedSince = since;
  }
  CallArgs RecordedArgs() const override { return {args_.listKind, args_.changedSince}; }
  // Checks run in order (control record, output list, list kind), and the first failure stops the
  // rest, so at most one of this body's errors is appended.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlRecord(control, status);
    if (result == 0 && list_ == nullptr) result = Refuse(status, qxapi::kMsgNoUserList);
    // The kind is unsigned, so this one comparison bounds it; any value above kLastUserListKind is
    // refused.
    if (result == 0 && args_.listKind > qxapi::kLastUserListKind)
      result = Refuse(status, qxapi::kMsgBadUserListKind);
    return result;
  }

 private:
  // Appends an error entry with empty text and returns its return code.
  static int32_t Refuse(QXStatusList *status, int32_t number) {
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, ""));
  }
};

using RoleListBody = ListBody<GetListRoleArgs, GetListRoleResult, QXRoleInfoList,
                              &GetListRoleResult::roles, qxapi::PrintResultsQXGetListRole,
                              FreeQXRoleInfoList>;

class GetListRoleBody : public RoleListBody, SendsPassword {
 public:
  GetListRoleBody(const char *application, const char *user, const char *password,
                  QXRoleInfoList *roles)
      : RoleListBody(roles), SendsPassword(password), application_(application), user_(user) {}
  CallArgs RecordedArgs() const override { return {application_, user_}; }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // The list check is given only whether the caller passed a list, and the user name is checked
    // along with the control record.
    int32_t result = CheckControlAndListArgs(control, user_, list_ == nullptr, status);
    CopyName(args_.application, application_);
    CopyName(args_.user, user_);
    return result;
  }
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    // Unlike the group list, the password is always enciphered and never transcoded, without any
    // server lookup.
    return PreparePassword(session, true, false, "", &args_.password, status);
  }
  void Release() override { Wipe(); }

 private:
  const char *application_;
  const char *user_;
};

using StateListBody = ListBody<ControlArgs, NameListResult, QXNameList, &NameListResult::names,
                               qxapi::PrintResultsQXGetListApplicationState, FreeQXNameList>;

class GetListApplicationStateBody : public StateListBody {
 public:
  using StateListBody::StateListBody;
  // Accepts every argument. A null stateNameList is allowed; the received names are then freed in
  // HandOver.
  int32_t Check(QXControlStruct *, QXStatusList *) override { return 0; }
};

class GetApplicationStateBody : public UserBody<ApplicationArgs, GetApplicationStateResult> {
 public:
  // The state buffer, when given, must hold at least sizeof(QXName) bytes, because HandOver writes
  // its last byte.
  GetApplicationStateBody(const char *application, char *state)
      : application_(application), state_(state) {}
  CallArgs RecordedArgs() const override { return {application_}; }
  // Nothing is refused; a null application name goes out as an empty name.
  int32_t Check(QXControlStruct *, QXStatusList *) override {
    CopyName(args_.application, application_);
    return 0;
  }
  void HandOver(QXSessionState *, void *reply) override {
    // A caller without a buffer gets no state, and the reply is left untouched.
    if (state_ == nullptr) return;
    // At most 254 characters; the caller's 255th byte always ends the text.
    const QXName &got = ReplyOf(reply)->state;
    size_t length = strnlen(got, sizeof(QXName) - 1);
    std::memcpy(state_, got, length);
    // For a 10-character state, 10 bytes are copied and byte 10 becomes the terminator.
    state_[length] = '\0';
    state_[sizeof(QXName) - 1] = '\0';
  }
  void PrintResults() override { qxapi::PrintResultsQXGetApplicationState(state_); }

 private:
  const char *application_;
  char *state_;
};

// Sends the application and state names; the reply carries only a status list.
class SetApplicationStateBody : public UserBody<SetApplicationStateArgs, StatusResult> {
 public:
  SetApplicationStateBody(const char *application, const char *state)
      : application_(application), state_(state) {}
  CallArgs RecordedArgs() const override { return {application_, state_}; }
  // Neither name is checked; null names go out empty and long ones are cut by CopyName.
  int32_t Check(QXControlStruct *, QXStatusList *) override {
    CopyName(args_.application, application_);
    CopyName(args_.state, state_);
    return 0;
  }

 private:
  const char *application_;
  const char *state_;
};

// ---- impersonation ----------------------------------------------------------

bool SameIdentity(const QXServerConnection *c, const QXControlStruct *control) {
  // A connection belongs to the control record's identity only when user, password, server and
  // authentication all match exactly.
  return std::strcmp(c->user, control->user) == 0 &&
         std::strcmp(c->password, control->password) == 0 &&
         std::strcmp(c->server, control->server) == 0 &&
         std::strcmp(c->authentication, control->authentication) == 0;
}

// Tells the server that the impersonation held in `user` ends: procedure 47
// with the held name and the cache id under it, into a private status list.
bool EndImpersonation(QXControlStruct *control, const QXUserRecord *user) {
  // Messages from ending the impersonation go to this private list and are discarded, so they
  // never reach the caller's status.
  QXStatusList status{};
  SetImpersonatedUserArgs args{};
  // The bind's result is not checked: a failed bind fails the call.
  qxapi::LoadRPCControlStruct(control, kQueueFast, kProgramClassMain, &args.control, true,
                              &status);
  // The whole held-name field is copied, terminator and trailing bytes included, so both fields
  // must have the same size.
  std::memcpy(args.user, user->impersonatedUser, sizeof args.user);
  args.cacheId = user->cacheId;
  qxapi::CallRequest request{FindStub(47, kNewestVersion), qxapi::kEndImpersonationSeconds,
                             qxapi::kEndImpersonationTimeoutError, kQueueFast,
                             kProgramClassMain, &args.control, &args};
  void *reply = nullptr;
  // Succeeds only when a stub for the procedure exists and the call returns a reply; the reply's
  // own status is not examined.
  bool done = request.stub != nullptr && qxapi::CallServerLocked(control, request, &reply, &status);
  if (done) FreeQXStatusList(&static_cast<StatusResult *>(reply)->status, 0);
  // The wire control record is released on both outcomes.
  qxapi::ReleaseWireControl(&args.control);
  FreeQXStatusList(&status, 0);
  return done;
}

// The cache id saved when the impersonation began goes back into the
// control record and the identity's connections of every queue.
void RestoreCacheId(QXSessionState *session, QXControlStruct *control, int32_t saved) {
  control->cacheId = saved;
  osmutexlock(&session->connectionListLock);
  // Every queue from kQueueAdmin to kQueueList is visited, but the break means only the first
  // matching connection in each queue gets the saved id.
  for (int queue = kQueueAdmin; queue <= kQueueList; ++queue)
    for (QXServerConnection *c = session->connections[queue]; c != nullptr; c = c->next)
      if (SameIdentity(c, control)) {
        c->cacheId = saved;
        break;
      }
  osmutexunlock(&session->connectionListLock);
}

// Runs under the session's call lock, which QXSetImpersonatedUser takes.
int32_t SetImpersonatedUser(QXSessionState *session, QXControlStruct *control, const char *name,
                            QXStatusList *status) {
  // A null or empty name ends any impersonation and sets no new one.
  bool clearing = name == nullptr || name[0] == '\0';
  QXUserRecord *user = qxapi::FindUserRecord(session, control->server);
  // A held impersonation is ended both when clearing and when it is replaced by a new name. A
  // record whose name is already empty is left alone here.
  if (user != nullptr && (clearing || user->impersonatedUser[0] != '\0')) {
    // Only a record that holds a cache id is reported to the server; one set but never used is
    // dropped locally.
    if (user->cacheId != 0) {
      // On failure the record keeps its name and cache id, and no cache id is restored.
      if (!EndImpersonation(control, user)) return QX_RETURN_ERROR;
    }
    user->impersonatedUser[0] = '\0';
    user->cacheId = 0;
    // Example: if the control record's cache id was 17 when impersonation began, 17 goes back into
    // the record and into matching connections.
    RestoreCacheId(session, control, user->impersonationWord);
  }
  if (clearing) return QX_RETURN_OK;
  // The first impersonation on a server gets a zeroed record at the head of the session's list;
  // the server name is cut to the field's size.
  if (user == nullptr) {
    user = static_cast<QXUserRecord *>(std::calloc(1, sizeof(QXUserRecord)));
    if (user == nullptr)
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, ""));
    std::snprintf(user->server, sizeof user->server, "%s", control->server);
    user->next = session->userRecords;
    session->userRecords = user;
  }
  CopyName(user->impersonatedUser, name);
  // Starting with no cache id means ending this impersonation before any call has set one skips
  // the server call.
  user->cacheId = 0;
  // The caller's current cache id is saved so that RestoreCacheId can put it back when the
  // impersonation ends.
  user->impersonationWord = control->cacheId;
  return QX_RETURN_OK;
}


// ---- server-utility calls ------------------------------------------------------

// A server-utility request on a private session of its own: no connection
// is bound and the request carries no control record. `host` is the
// request's first member, filled with the local host name.
int32_t RunUtility(const char *server, int32_t port, uint32_t procedure, char **host, void *args,
                   QXStatusList *status) {
  // With no status list nothing is done, not even a session created.
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  // Earlier entries in the caller's status list are freed; QXSetImpersonatedUser keeps them.
  FreeQXStatusList(status, 0);
  auto *priv = static_cast<QXControlStruct *>(std::calloc(1, sizeof(QXControlStruct)));
  if (priv == nullptr)
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, ""));
  int32_t result = QXInitialization(priv, status);
  // A failed initialization only frees the record, because no session exists to terminate.
  if (result >= QX_RETURN_ERROR) {
    std::free(priv);
    return result;
  }
  // The private session always ends, whatever ended the call.
  auto end = [priv](int32_t code) {
    QXStatusList ended{};
    QXTermination(priv, &ended);
    FreeQXStatusList(&ended, 0);
    OPENSSL_cleanse(priv, sizeof *priv);
    std::free(priv);
    return code;
  };
  // A port of 0 leaves the server's port as initialization set it.
  if (port != 0) {
    result = QXSetServerPort(priv, server, port, 0, status);
    if (result >= QX_RETURN_ERROR) return end(result);
  }
  qxapi::SessionRef session = GetSessionState(priv, status);
  if (session == nullptr) return end(QX_RETURN_FATAL);

  char hostName[257] = {};
  // One byte is held back and the name is then cut at kUtilityHostMax, so the request always
  // carries a terminated name of bounded length.
  gethostname(hostName, sizeof hostName - 1);
  hostName[qxapi::kUtilityHostMax] = '\0';
  *host = hostName;
  std::snprintf(priv->server, sizeof priv->server, "%s", server != nullptr ? server : "");

  osmutexlock(&session->callLock);
  // The call runs on a blank fast-queue connection unless the session has one.
  QXServerConnection *previous = session->currentConnection[kQueueFast];
  QXServerConnection *blank = nullptr;
  if (previous == nullptr) {
    blank = static_cast<QXServerConnection *>(std::calloc(1, sizeof(QXServerConnection)));
    if (blank == nullptr) {
      osmutexunlock(&session->callLock);
      return end(static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, "")));
    }
    // The blank connection declares the oldest version.
    blank->mainVersion = kOldestVersion;
    session->currentConnection[kQueueFast] = blank;
  }
  qxapi::CallRequest request{FindStub(procedure, kNewestVersion), session->normalTimeout,
                             qxapi::kUtilityTimeoutError, kQueueFast, kProgramClassMain, nullptr, args};
  void *reply = nullptr;
  result = QX_RETURN_ERROR;
  if (request.stub != nullptr && qxapi::CallServerLocked(priv, request, &reply, status)) {
    MergeStatusLists(&static_cast<StatusListResult *>(reply)->status, status, status);
    // The call's result is the type of the first status entry after merging, or 0 when there is
    // none.
    result = status->numItems > 0 ? static_cast<int32_t>(status->statusList[0].messageType) : 0;
  } else if (status->numItems == 0 || status->statusList[0].messageType < QX_MSG_ERROR) {
    AppendStatus(status, QX_MSG_ERROR, kMsgCallFailed, "");
  }
  // The previous connection is restored and the blank one freed before the lock is released;
  // freeing a null blank does nothing.
  session->currentConnection[kQueueFast] = previous;
  std::free(blank);
  osmutexunlock(&session->callLock);
  return end(result);
}

// ---- procedures 132 and 133 -----------------------------------------------------

// A name out, a list of entry ids back. No argument check and no recording.
int32_t CallNameProcedure(QXControlStruct *control, uint32_t procedure, const char *name,
                          QXEntryIdList *result, QXStatusList *status) {
  // Like RunUtility, a missing status list ends the call at once, and earlier entries in a given
  // list are freed.
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  qxapi::SessionRef session = GetSessionState(control, status);
  if (session == nullptr) return QX_RETURN_FATAL;
  ApplicationArgs args{};
  // The name is cut to QXName's size; a null name goes out empty.
  CopyName(args.application, name);
  osmutexlock(&session->callLock);
  int32_t code = qxapi::BindConnection(control, kQueueFast, kProgramClassMain, &args.control,
                                       status);
  // The server is called only when binding a fast-queue connection gave less than an error.
  if (code < QX_RETURN_ERROR) {
    qxapi::CallRequest request{FindStub(procedure, kNewestVersion), session->normalTimeout,
                               93, kQueueFast, kProgramClassMain, &args.control, &args};
    void *reply = nullptr;
    if (request.stub != nullptr && qxapi::CallServerLocked(control, request, &reply, status)) {
      auto *got = static_cast<EntryIdListResult *>(reply);
      // The reply's cache id and operation time go into the caller's control record before
      // StoreCacheId keeps them for the queue.
      control->cacheId = got->control.cacheId;
      control->operationTime = got->control.operationTime;
      MergeStatusLists(&got->status, status, status);
      // A caller without a result list does not want the ids.
      if (result != nullptr)
        *result = got->ids;
      else
        FreeQXEntryIdList(&got->ids, 0);
      got->ids = QXEntryIdList{};
      qxapi::StoreCacheId(session, control, kQueueFast);
      // As in RunUtility, the code is the first status entry's type, or 0.
      code = status->numItems > 0 ? static_cast<int32_t>(status->statusList[0].messageType) : 0;
    } else {
      if (status->numItems == 0 || status->statusList[0].messageType < QX_MSG_ERROR)
        AppendStatus(status, QX_MSG_ERROR, kMsgCallFailed, "");
      code = QX_RETURN_ERROR;
    }
  }
  // Released whether or not the bind succeeded, and before the call lock is given up.
  qxapi::ReleaseWireControl(&args.control);
  osmutexunlock(&session->callLock);
  return code;
}

// Maps null to an empty string literal; the const is cast away only to fit the request's field,
// and the callee must not write through it.
char *OrEmpty(const char *text) { return const_cast<char *>(text != nullptr ? text : ""); }

}  // namespace

extern "C" {

QX_EXPORT int32_t QXVerifyUser(QXControlStruct *control, QXBoolean *adminFlag,
                               QXBoolean *subAdminFlag, QXBoolean *customizeFlag,
                               QXStatusList *status) {
  VerifyUserBody body(adminFlag, subAdminFlag, customizeFlag);
  return RunEntry(Entry_QXVerifyUser, control, status, body);
}

QX_EXPORT int32_t QXGetListGroup(QXControlStruct *control, const char *userName,
                                 const char *password, QXGroupInfoList *groupList,
                                 QXStatusList *status) {
  GetListGroupBody body(userName, password, groupList);
  return RunEntry(Entry_QXGetListGroup, control, status, body);
}

QX_EXPORT int32_t QXGetListUser(QXControlStruct *control, uint32_t listKind,
                                QXTimestamp changedSince, QXUserInfoList *userList,
                                QXStatusList *status) {
  GetListUserBody body(listKind, changedSince, userList);
  return RunEntry(Entry_QXGetListUser, control, status, body);
}

QX_EXPORT int32_t QXGetListRole(QXControlStruct *control, const char *applicationName,
                                const char *userName, const char *password,
                                QXRoleInfoList *roleList, QXStatusList *status) {
  GetListRoleBody body(applicationName, userName, password, roleList);
  return RunEntry(Entry_QXGetListRole, control, status, body);
}

QX_EXPORT int32_t QXGetListApplicationState(QXControlStruct *control, QXNameList *stateNameList,
                                            QXStatusList *status) {
  GetListApplicationStateBody body(stateNameList);
  return RunEntry(Entry_QXGetListApplicationState, control, status, body);
}

QX_EXPORT int32_t QXGetApplicationState(QXControlStruct *control, const char *applicationName,
                                        char *currentStateName, QXStatusList *status) {
  GetApplicationStateBody body(applicationName, currentStateName);
  return RunEntry(Entry_QXGetApplicationState, control, status, body);
}

QX_EXPORT int32_t QXSetApplicationState(QXControlStruct *control, const char *applicationName,
                                        const char *stateName, QXStatusList *status) {
  SetApplicationStateBody body(applicationName, stateName);
  return RunEntry(Entry_QXSetApplicationState, control, status, body);
}

QX_EXPORT int32_t QXSetImpersonatedUser(QXControlStruct *control, const char *userName,
                                        QXStatusList *status) {
  // The status list is required, but unlike the utility calls it is not cleared.
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  // Entries already in the status list stay.
  qxapi::SessionRef session = GetSessionState(control, status);
  if (session == nullptr) return QX_RETURN_FATAL;
  int32_t checked = CheckControlRecord(control, status);
  if (checked >= QX_RETURN_ERROR) return checked;
  // The session's RPC instance is selected before the impersonation can need a server call.
  SelectRpcInstance(session->rpcInstance);
  // The user records are read by every call: changed under the call lock.
  osmutexlock(&session->callLock);
  int32_t result = SetImpersonatedUser(session, control, userName, status);
  osmutexunlock(&session->callLock);
  return result;
}

QX_EXPORT int32_t QXCreateUser(const char *server, int32_t port, const char *access,
                               const char *userName, const char *text5, const char *text6,
                               const QXInternalIdList *groupIds, uint32_t value8,
                               const uint32_t *words9, const char *text10, const char *text11,
                               const char *text12, QXStatusList *status) {
  // The first number always goes out as 0, and only words9[1] to words9[3] are copied, so a given
  // words9 must have at least four entries.
  uint32_t numbers[4] = {0, 0, 0, 0};
  if (words9 != nullptr) std::memcpy(numbers + 1, words9 + 1, 3 * sizeof numbers[0]);
  // `host` starts null and RunUtility fills it. Texts 5, 6 and 12 go out empty when null; the
  // others are passed as given.
  CreateUserArgs args{nullptr, const_cast<char *>(access), const_cast<char *>(userName),
                      OrEmpty(text5), OrEmpty(text6), value8, {4, numbers},
                      groupIds != nullptr ? *groupIds : QXInternalIdList{},
                      const_cast<char *>(text10), const_cast<char *>(text11), OrEmpty(text12)};
  return RunUtility(server, port, 90, &args.host, &args, status);
}

QX_EXPORT int32_t QXDeleteUser(const char *server, int32_t port, const char *access,
                               const char *userName, QXStatusList *status) {
  // Both names go out empty when null.
  UtilityNameArgs args{nullptr, OrEmpty(access), OrEmpty(userName)};
  return RunUtility(server, port, 91, &args.host, &args, status);
}

QX_EXPORT int32_t QXCreateGroup(const char *server, int32_t port, const char *access,
                                const char *groupName, QXInternalId groupId, uint32_t value1,
                                uint32_t value2, const char *text, QXStatusList *status) {
  // Unlike the delete calls, the names and text are passed as given, null included.
  CreateGroupArgs args{nullptr, const_cast<char *>(access), const_cast<char *>(groupName),
                       groupId, value1, value2, const_cast<char *>(text)};
  return RunUtility(server, port, 92, &args.host, &args, status);
}

QX_EXPORT int32_t QXDeleteGroup(const char *server, int32_t port, const char *access,
                                const char *groupName, QXStatusList *status) {
  UtilityNameArgs args{nullptr, OrEmpty(access), OrEmpty(groupName)};
  return RunUtility(server, port, 93, &args.host, &args, status);
}

// Exported by ordinal only.
QX_EXPORT int32_t QXCallProcedure132(QXControlStruct *control, const char *name,
                                     QXEntryIdList *resultList, QXStatusList *status) {
  // Procedures 132 and 133 share one path and differ only in the procedure number.
  return CallNameProcedure(control, 132, name, resultList, status);
}

QX_EXPORT int32_t QXCallProcedure133(QXControlStruct *control, const char *name,
                                     QXEntryIdList *resultList, QXStatusList *status) {
  return CallNameProcedure(control, 133, name, resultList, status);
}

}  // extern "C"
