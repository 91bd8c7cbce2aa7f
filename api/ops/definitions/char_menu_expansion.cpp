// The expansion of a character menu of any type into one tree of labels and
// values: one step per menu type, each either walking the menu on the
// client (items, menu files, SQL rows) or asking the server (query,
// server-side and data-dictionary menus). Steps for a menu of another
// server work on a copy of the caller's control record with cache id 0.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ops/definitions/char_menu_expansion.h"
#include "ops/definitions/definition_body.h"
#include "ops/regular_file.h"
#include "ops/definitions/menu_tree.h"
#include "ops/definitions/server_calls.h"
#include "qx/api/char_menus.h"
#include "qx/api/server.h"
#include "qx/api/server_calls.h"
#include "qx/qxfree.h"
#include "qx/utl/mbstring.h"
#include "qxcrypto/text_cipher.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_menu_records.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

using namespace definitions;
using qxapi::recording::CallArgs;

// Message numbers handed to Refuse or AppendStatus by the steps below when a step cannot go on.
constexpr int32_t kMsgFileNotFound = 67;
constexpr int32_t kMsgNoQueryPart = 112;
constexpr int32_t kMsgNoMemory = 154;
constexpr int32_t kMsgUnknownMenuType = 206;
constexpr int32_t kMsgTempFile = 316;
// Compared with a file menu's fileLocation: only this value fetches the menu file from the server,
// and any other value reads it from the local disk.
constexpr uint32_t kServerFileLocation = 1;
// The single server-info option requested before a statement that already starts with '+' is
// converted for the server's protocol.
constexpr uint32_t kVersionOption = 4;

// ---- procedures 55 and 118 ---------------------------------------------------

class ExpandQueryMenuBody : public DefinitionBody<ExpandQueryMenuArgs, ExpandQueryMenuResult> {
 public:
  // Both pointers stay the caller's; the body reads the query and fills the list but frees
  // neither.
  ExpandQueryMenuBody(QXCharMenuQueryStruct *query, QXCharMenuList *out)
      : query_(query), out_(out) {}
  void ClearOutputs() override { ZeroCounts(out_); }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    // The query part is checked by wrapping it in a menu record of type 2, the type whose union
    // member is queryMenu, so CheckCharMenu applies its query-menu rules to it.
    if (query_ == nullptr) return Refuse(status, kMsgNoQueryPart);
    QXCharMenuStruct asMenu{};
    asMenu.menuType = 2;
    asMenu.u.queryMenu = *query_;
    if ((result = CheckCharMenu(&asMenu, false, 0, status)) >= QX_RETURN_ERROR) return result;
    // Struct assignment, so any pointers inside the request still refer to the caller's query data
    // rather than to a copy.
    args_.query = *query_;
    return result;
  }
  // The queue is the same for every session and cache id.
  int CacheIdQueue(const QXSessionState *, int) const override { return kQueueFast; }
  void HandOver(QXSessionState *, void *reply) override {
    // Take moves the reply's item list into the caller's list, using xdr_QXCharMenuList for the
    // record's layout.
    Take(out_, &ReplyOf(reply)->items, xdr_QXCharMenuList);
  }

 private:
  QXCharMenuQueryStruct *query_;
  QXCharMenuList *out_;
};

// The request carries a copy of the definition and an empty status list.
class ExpandDataDictionaryBody : public DefinitionBody<CharMenuResult, CharMenuResult> {
 public:
  ExpandDataDictionaryBody(QXCharMenuStruct *definition, QXCharMenuStruct *out)
      : definition_(definition), out_(out) {}
  void ClearOutputs() override {
    if (out_ != nullptr) out_->menuType = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    if ((result = CheckCharMenu(definition_, true, 0, status)) >= QX_RETURN_ERROR) return result;
    // Only a type 6 definition goes to the server. Anything else, a null definition included, is
    // answered here with menuType 1 and a list that the memset left at zero items, and nothing_
    // ends the call before a request is built.
    if (out_ != nullptr && (definition_ == nullptr || definition_->menuType != 6)) {
      std::memset(out_, 0, sizeof *out_);
      out_->menuType = 1;
      nothing_ = true;
    }
    return result;
  }
  // No request is sent when there is nowhere to put the answer or when Check has already given
  // one.
  bool EndsAfterChecks() const override { return out_ == nullptr || nothing_; }
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    // Prepare deep-copies the definition into the request. On failure args_.menu is reset so that
    // Release works on an empty record and not on a partial copy.
    int32_t code = CopyQXCharMenuStruct(&args_.menu, definition_);
    if (code == 0) return 0;
    args_.menu = QXCharMenuStruct{};
    Refuse(status, code);
    return QX_RETURN_ERROR;
  }
  // Frees the copy made in Prepare once the request is done.
  void Release() override { FreeQXCharMenuStruct(&args_.menu, 0); }
  void HandOver(QXSessionState *, void *reply) override {
    Take(out_, &ReplyOf(reply)->menu, xdr_QXCharMenuStruct);
  }

 private:
  QXCharMenuStruct *definition_;
  QXCharMenuStruct *out_;
  bool nothing_ = false;
};

// ---- the steps -----------------------------------------------------------------

// The control record a step for a menu of `server` works on: the caller's
// own for "@", an empty server or the caller's server; else a copy for the
// other server with cache id 0.
class ChosenControl {
 public:
  // For example, with the caller on "alpha", a menu server of null, "", "@" or "alpha" keeps the
  // caller's record, while "beta" gets a copy pointing at "beta". The comparison is an exact
  // strcmp, so a name that differs only in case counts as another server.
  ChosenControl(QXControlStruct *caller, const char *server) : control_(caller) {
    if (server == nullptr || server[0] == '\0' || std::strcmp(server, "@") == 0 ||
        std::strcmp(server, caller->server) == 0)
      return;
    // control_ then points into this object, so get() is valid only while this ChosenControl
    // lives. A copy of the object would still point at the original's copy_.
    copy_ = *caller;
    copy_.cacheId = 0;
    // A server name longer than the field is cut to fit, and it always ends with a terminator.
    std::snprintf(copy_.server, sizeof copy_.server, "%s", server);
    control_ = &copy_;
  }
  QXControlStruct *get() { return control_; }

 private:
  QXControlStruct *control_;
  QXControlStruct copy_{};
};

// Frees everything the menu owns, then zeroes it, which leaves menuType 0, the type
// ExpandCharMenuLocal treats as nothing to do.
void EmptyMenu(QXCharMenuStruct *menu) {
  FreeQXCharMenuStruct(menu, 0);
  std::memset(menu, 0, sizeof *menu);
}

// Keeps results of QX_RETURN_ERROR and above, and turns every lower result, such as a warning,
// into 0.
int32_t Below2(int32_t result) { return result < QX_RETURN_ERROR ? 0 : result; }

uint32_t ProtocolOf(QXSessionState *session) { return session->wire.protocolVersion; }

// A server file written to a temporary file that is gone once closed.
FILE *TemporaryCopy(const char *text, QXStatusList *status) {
  // TMPDIR is used only when it is set and not empty; otherwise the file goes to /tmp. mkstemp
  // rewrites the six X's inside the string, hence &name[0].
  const char *dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") +
                     "/TempQXCharMenu_XXXXXX";
  int fd = mkstemp(&name[0]);
  if (fd < 0) {
    AppendStatus(status, QX_MSG_ERROR, kMsgTempFile, GetErrnoText(name.c_str()));
    return nullptr;
  }
  // The name is removed at once; the open descriptor keeps the data readable until fclose.
  unlink(name.c_str());
  FILE *file = fdopen(fd, "w+");
  if (file == nullptr) {
    close(fd);
    AppendStatus(status, QX_MSG_ERROR, kMsgTempFile, GetErrnoText(name.c_str()));
    return nullptr;
  }
  const size_t length = std::strlen(text);
  // The whole text must be written and flushed before the rewind, so the menu reader starts at the
  // first byte of a complete copy.
  if (std::fwrite(text, 1, length, file) != length || std::fflush(file) != 0) {
    std::fclose(file);
    AppendStatus(status, QX_MSG_ERROR, kMsgTempFile, GetErrnoText(""));
    return nullptr;
  }
  std::rewind(file);
  return file;
}

// The lookup and the read of the flag both happen under connectionListLock, so the profile pointer
// is never used after the unlock.
bool LocalizedServer(QXSessionState *session, const char *server) {
  osmutexlock(&session->connectionListLock);
  QXServerProfile *profile = qxapi::FindServerProfile(session, server);
  bool localized = profile != nullptr && profile->localizedServer != 0;
  osmutexunlock(&session->connectionListLock);
  return localized;
}

int32_t ExpandFileMenu(QXSessionState *session, QXControlStruct *control, QXCharMenuStruct *menu,
                       QXStatusList *status) {
  // A null filename is treated as empty. The name is copied into a std::string because EmptyMenu
  // frees the menu's own string before the error messages below use it.
  const std::string fileName =
      menu->u.fileMenu.filename != nullptr ? menu->u.fileMenu.filename : "";
  std::vector<std::string> candidates = menus::MenuFileCandidates(
      fileName.c_str(), control->locale, LocalizedServer(session, control->server));
  FILE *file = nullptr;
  if (menu->u.fileMenu.fileLocation == kServerFileLocation) {
    char *text = nullptr;
    int32_t fetched = QX_RETURN_ERROR;
    for (size_t i = 0; i < candidates.size(); ++i) {
      // Only the last candidate reports into the caller's status; earlier ones write to a
      // throwaway list that is freed right away. An earlier candidate is accepted only on an exact
      // 0, while the last one is accepted on anything below an error. For example, with three
      // candidates where the first two fail, only the third's messages reach the caller.
      const bool bare = i + 1 == candidates.size();
      QXStatusList own{};
      fetched = QXFetchServerFile(control, candidates[i].c_str(), &text, bare ? status : &own);
      FreeQXStatusList(&own, 0);
      if (bare ? fetched < QX_RETURN_ERROR : fetched == 0) break;
      QXHeapFree(text);
      text = nullptr;
    }
    // With no candidates at all, fetched keeps QX_RETURN_ERROR, so the menu is emptied without any
    // status message.
    if (fetched >= QX_RETURN_ERROR) {
      EmptyMenu(menu);
      return fetched;
    }
    // A fetch that yields no text becomes an empty file, which ReadMenuFile then reads.
    file = TemporaryCopy(text != nullptr ? text : "", status);
    QXHeapFree(text);
    if (file == nullptr) return QX_RETURN_ERROR;  // the menu stays as it was
  } else {
    // Only a regular file is read: a named pipe or a device never holds the call.
    for (const std::string &name : candidates) {
      const int fd = qxapi::OpenRegularFile(name.c_str());
      // An fd that opens but cannot become a FILE is closed, and the next candidate is tried.
      if (fd >= 0 && (file = fdopen(fd, "r")) != nullptr) break;
      if (fd >= 0) close(fd);
    }
    if (file == nullptr) {
      EmptyMenu(menu);
      // The message carries the file name as the menu gave it, not any candidate path that was
      // tried.
      return static_cast<int32_t>(
          AppendStatus(status, QX_MSG_ERROR, kMsgFileNotFound, GetErrnoText(fileName.c_str())));
    }
  }
  // The menu is emptied only once a file is open, so that ReadMenuFile fills an empty record.
  EmptyMenu(menu);
  int32_t code = menus::ReadMenuFile(file, menu);
  std::fclose(file);
  if (code == 0) return 0;
  // Only the menu-structure message names the file; every other code is reported with empty text.
  AppendStatus(status, QX_MSG_ERROR, code,
               code == menus::kMsgMenuStructure ? fileName.c_str() : "");
  return QX_RETURN_ERROR;
}

int32_t ExpandSQLMenu(QXSessionState *session, QXControlStruct *control, QXCharMenuStruct *menu,
                      QXStatusList *status) {
  QXCharMenuSQLStruct &sql = menu->u.sqlMenu;
  const uint32_t before = ProtocolOf(session);
  std::string command = sql.sqlCommand != nullptr ? sql.sqlCommand : "";
  if (command.empty() || command[0] != '+') {
    if (before < 8) {
      // Older servers take the caller's password in front of the statement.
      char block[qx::crypto::kProtectedTextMax + 1] = {};
      if (control->password[0] == '\0') {
        std::memset(block, ' ', qx::crypto::kProtectedTextMax);
      } else {
        std::snprintf(block, sizeof block, "%s", control->password);
        int sum = AccumulateAsciiForStr(command.c_str());
        if (sum == -1) return Refuse(status, kMsgNoMemory);
        qx::crypto::ScrambleText(static_cast<uint32_t>(sum), block);
      }
      // The prefixed statement lives only in the local command; sql.sqlCommand in the menu keeps
      // the caller's text.
      command = "+" + std::string(block) + command;
    }
  } else {
    // Only a statement that already starts with '+' reaches this branch. When the info call fails
    // or returns no entries, its result is passed back and the menu stays unexpanded, even when
    // that result is 0.
    QXServerInfoRequestList ask{1, const_cast<uint32_t *>(&kVersionOption)};
    QXServerInfoList info{};
    int32_t asked = QXGetServerInfo(control, &ask, &info, status);
    const bool answered = info.count > 0;
    FreeQXServerInfoList(&info, 0);
    if (asked >= QX_RETURN_ERROR || !answered) return asked;
    const uint32_t after = ProtocolOf(session);
    std::string converted;
    // When conversion applies, the converted statement replaces sqlCommand in the menu as a heap
    // copy and is also the one sent.
    if (menus::ConvertPasswordBlock(command, before, after, &converted)) {
      char *text = static_cast<char *>(QXHeapAlloc(converted.size() + 1));
      if (text == nullptr) return Refuse(status, kMsgNoMemory);
      std::memcpy(text, converted.c_str(), converted.size() + 1);
      QXHeapFree(sql.sqlCommand);
      sql.sqlCommand = text;
      command = converted;
    }
  }
  QXValueListList rows{};
  int32_t listed = QXGetListSQL(control, command.c_str(), 0, &rows, nullptr, status);
  if (listed >= QX_RETURN_ERROR) {
    FreeQXValueListList(&rows, 0);
    return listed;
  }
  // The label and value indexes are saved first because sql is a reference into the menu's union,
  // which EmptyMenu frees and zeroes.
  int32_t labels[QX_MAX_MENU_LABEL_FIELDS];
  std::memcpy(labels, sql.labelIndex, sizeof labels);
  const int32_t value = sql.valueIndex;
  EmptyMenu(menu);
  int32_t code = menus::MenuFromSQLRows(&rows, labels, value, menu);
  FreeQXValueListList(&rows, 0);
  if (code == 0) return 0;
  AppendStatus(status, QX_MSG_ERROR, code, "");
  return QX_RETURN_ERROR;
}

// A menu the server expands: `expand` gets a copy of the definition and
// fills the emptied menu itself.
template <typename Expand>
int32_t ExpandOnServer(QXCharMenuStruct *menu, QXStatusList *status, Expand expand) {
  // The copy keeps the definition alive while expand writes its answer into the emptied menu. A
  // copy failure leaves the menu untouched.
  QXCharMenuStruct copy{};
  int32_t code = CopyQXCharMenuStruct(&copy, menu);
  if (code != 0) return Refuse(status, code);
  EmptyMenu(menu);
  int32_t result = expand(&copy);
  FreeQXCharMenuStruct(&copy, 0);
  return result;
}

}  // namespace

int32_t ExpandCharMenuLocal(QXSessionState *session, QXControlStruct *control,
                            QXCharMenuStruct *menu, QXStatusList *status) {
  switch (menu->menuType) {
    // Type 0 is already empty, and every failed step leaves a menu in that state.
    case 0: return 0;
    case 1: {
      QXCharMenuList &list = menu->u.listMenu;
      // Submenus of items with itemType 2 are expanded in order. Any non-zero result, a warning
      // included, stops the loop, and the submenus already expanded stay that way.
      for (uint32_t i = 0; i < list.count; ++i) {
        QXCharMenuItemStruct &item = list.items[i];
        if (item.itemType != 2 || item.u.subMenu == nullptr) continue;
        int32_t result = ExpandCharMenuLocal(session, control, item.u.subMenu, status);
        if (result != 0) return result;
      }
      return 0;
    }
    case 2: {
      ChosenControl chosen(control, menu->u.queryMenu.server);
      QXCharMenuList items{};
      int32_t result = QXExpandQueryMenu(chosen.get(), &menu->u.queryMenu, &items, status);
      // On failure the menu is left as it was. Only a successful expansion replaces it with a type
      // 1 list that takes over the returned items.
      if (result >= QX_RETURN_ERROR) {
        FreeQXCharMenuList(&items, 0);
        return result;
      }
      EmptyMenu(menu);
      menu->menuType = 1;
      menu->u.listMenu = items;
      return 0;
    }
    // File menus use the caller's control record as it stands.
    case 3: return Below2(ExpandFileMenu(session, control, menu, status));
    case 4: {
      ChosenControl chosen(control, menu->u.sqlMenu.server);
      return Below2(ExpandSQLMenu(session, chosen.get(), menu, status));
    }
    case 5: {
      ChosenControl chosen(control, menu->u.serverSideMenu.serverName);
      // ExpandOnServer empties the menu, and QXExpandSSMenu then writes the server's answer
      // straight into it.
      int32_t result = ExpandOnServer(menu, status, [&](QXCharMenuStruct *copy) {
        return QXExpandSSMenu(chosen.get(), &copy->u.serverSideMenu, menu, status);
      });
      // A server that answers with a query or SQL menu has it expanded
      // once more, for the caller's own server; that result is not used.
      if (menu->menuType == 2 || menu->menuType == 4)
        ExpandCharMenuLocal(session, control, menu, status);
      return Below2(result);
    }
    case 6: {
      ChosenControl chosen(control, menu->u.dataDictionaryMenu.server);
      return Below2(ExpandOnServer(menu, status, [&](QXCharMenuStruct *copy) {
        return ExpandDataDictionaryMenu(chosen.get(), copy, menu, status);
      }));
    }
    default:
      // An unknown type is cleared to 0 before the refusal.
      menu->menuType = 0;
      return Refuse(status, kMsgUnknownMenuType);
  }
}

namespace {

// Binds the caller's server, copies the definition into the out menu and
// expands it there; a failed expansion leaves the out menu empty.
class ExpandCharMenuBody : public EntryBody {
 public:
  ExpandCharMenuBody(QXControlStruct *control, QXCharMenuStruct *menu, QXCharMenuStruct *out)
      : control_(control), menu_(menu), out_(out) {}
  void ClearOutputs() override {
    if (out_ != nullptr) out_->menuType = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Kept because HandOver receives no status list.
    status_ = status;
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    return CheckCharMenu(menu_, false, 0, status);
  }
  // Without an out menu the call ends after the checks and nothing is expanded.
  bool EndsAfterChecks() const override { return out_ == nullptr; }
  CallArgs RecordedArgs() const override { return {menu_}; }
  void HandOver(QXSessionState *session, void *) override {
    // The expansion runs on a deep copy in out_, so the caller's menu is never changed. Every step
    // uses the caller's control record, except where ChosenControl picks another server.
    int32_t code = CopyQXCharMenuStruct(out_, menu_);
    if (code != 0) {
      std::memset(out_, 0, sizeof *out_);
      Refuse(status_, code);
      failed_ = true;
      return;
    }
    // Any error empties out_. Only a failed copy marks the hand-over as failed; a failed expansion
    // shows only through the status list and the empty menu.
    if (ExpandCharMenuLocal(session, control_, out_, status_) >= QX_RETURN_ERROR) EmptyMenu(out_);
  }
  bool HandOverFailed() const override { return failed_; }
  void PrintResults() override { qxapi::PrintResultsQXExpandCharMenu(out_); }

 private:
  QXControlStruct *control_;
  QXCharMenuStruct *menu_;
  QXCharMenuStruct *out_;
  QXStatusList *status_ = nullptr;
  bool failed_ = false;
};

}  // namespace

int32_t QXExpandQueryMenu(QXControlStruct *control, QXCharMenuQueryStruct *query,
                          QXCharMenuList *items, QXStatusList *status) {
  ExpandQueryMenuBody body(query, items);
  // RunEntry drives the body's steps for this entry.
  return RunEntry(Entry_QXExpandQueryMenu, control, status, body);
}

int32_t ExpandDataDictionaryMenu(QXControlStruct *control, QXCharMenuStruct *definition,
                                 QXCharMenuStruct *out, QXStatusList *status) {
  ExpandDataDictionaryBody body(definition, out);
  return RunEntry(Entry_ExpandDataDictionaryMenu, control, status, body);
}

extern "C" QX_EXPORT int32_t QXExpandCharMenu(QXControlStruct *control, QXCharMenuStruct *menu,
                                              QXCharMenuStruct *expanded, QXStatusList *status) {
  ExpandCharMenuBody body(control, menu, expanded);
  return RunEntry(Entry_QXExpandCharMenu, control, status, body);
}
