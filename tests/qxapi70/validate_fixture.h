// Helpers of the argument-check tests: a live session with chosen client and
// server character sets, status lists read back in the order the entries were
// appended, and a table runner.
#ifndef QX_TESTS_QXAPI70_VALIDATE_FIXTURE_H
#define QX_TESTS_QXAPI70_VALIDATE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ops/validate.h"
#include "qx/qxfree.h"
#include "rpc/wire_context.h"
#include "session/connection_state.h"
#include "session/session_state.h"

// A registered session made the thread's current one, with a wire context of
// the given character sets.
class SessionScope {
 public:
  explicit SessionScope(CharsetCode client = CS_UTF8, CharsetCode server = CS_UTF8) : state_(new QXSessionState()) {
    state_->magic = QX_SESSION_MAGIC;
    qxapi::RegisterSession(state_.get());
    qxapi::SetCurrentSession(state_.get());
    wire_.clientCharset = client;
    wire_.serverCharset = server;
    previous_ = SelectWireContext(&wire_);
  }
  ~SessionScope() {
    SelectWireContext(previous_);
    qxapi::SetCurrentSession(nullptr);
    qxapi::UnregisterSession(state_.get());
  }
  QXSessionState *state() { return state_.get(); }

 private:
  std::unique_ptr<QXSessionState> state_;
  QXWireContext wire_;
  QXWireContext *previous_ = nullptr;
};

// A session whose current connection speaks `version`, and a control record
// naming it.
struct ConnectedSession {
  explicit ConnectedSession(uint32_t version, CharsetCode client = CS_UTF8, CharsetCode server = CS_UTF8) {
    connection.mainVersion = version;
    scope.state()->currentConnection[0] = &connection;
    scope.state()->callQueue = 0;
    scope.state()->wire.clientCharset = client;
    scope.state()->wire.serverCharset = server;
    control.sessionId = scope.state()->number;
  }
  SessionScope scope;
  QXServerConnection connection{};
  QXControlStruct control{};
};

// A status list freed at the end of the scope.
struct Status {
  QXStatusList list{};
  ~Status() { FreeQXStatusList(&list, 0); }
  QXStatusList *operator&() { return &list; }
};

// The entries in the order they were appended (entries of one type are
// inserted in front of each other), as "number" or "number text" with the
// appended text, separated by ", ". A warning is marked "W".
inline std::string Entries(const QXStatusList &list) {
  std::string out;
  for (uint32_t i = list.numItems; i-- > 0;) {
    const QXStatusStruct &e = list.statusList[i];
    if (!out.empty()) out += ", ";
    if (e.messageType == QX_MSG_WARNING) out += "W";
    out += std::to_string(e.messageNum);
    std::string catalog = e.messageText != nullptr ? e.messageText : "";
    std::string full = e.appendedText != nullptr ? e.appendedText : "";
    std::string appended;
    if (catalog.empty())
      appended = full;
    else if (full.size() > catalog.size() + 3 && full.compare(0, catalog.size() + 3, catalog + " : ") == 0)
      appended = full.substr(catalog.size() + 3);
    if (!appended.empty()) out += " " + appended;
  }
  return out;
}

// One row of a check table: the call, and the entries it must leave ("" for
// a pass). A refusal must return 2, a pass 0.
struct CheckCase {
  const char *name;
  std::function<int32_t(QXStatusList *)> check;
  std::string entries;
};

inline void RunCases(const std::vector<CheckCase> &cases) {
  for (const CheckCase &c : cases) {
    SCOPED_TRACE(c.name);
    Status status;
    int32_t result = c.check(&status.list);
    EXPECT_EQ(Entries(status.list), c.entries);
    EXPECT_EQ(result, c.entries.empty() ? 0 : 2);
  }
}

// A text of `count` copies of `unit`.
inline std::string Repeat(const char *unit, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// Fills a fixed field with `count` bytes of 'x' and, when they fit, a zero
// byte; a field filled to its size has no terminating zero.
template <size_t N>
void FillField(char (&field)[N], size_t count) {
  std::memset(field, 'x', count < N ? count : N);
  if (count < N) field[count] = '\0';
}

#endif
