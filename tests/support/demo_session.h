// A session for user "Demo" on a loopback server, in a working directory
// and registry of its own: the set-up of the tests that talk to a server,
// whether it runs in the test's process or as the test-server program.
#ifndef QX_TESTS_SUPPORT_DEMO_SESSION_H
#define QX_TESTS_SUPPORT_DEMO_SESSION_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "session_workdir.h"

namespace qxtest {

// A session for user "Demo" (UTF-8) on the server at `port` of 127.0.0.1,
// in a fresh working directory `name` and registry; ended by
// EndDemoSession.
inline void BeginDemoSession(SessionWorkDir &workDir, const char *name, uint16_t port, QXControlStruct *control,
                             QXStatusList *status) {
  ASSERT_TRUE(workDir.Enter(name));
  setenv("QXREGISTRYDIR", workDir.path().c_str(), 1);
  setenv("QXTCPPORT", std::to_string(port).c_str(), 1);
  std::memset(control, 0, sizeof *control);
  std::strcpy(control->user, "Demo");
  std::strcpy(control->server, "127.0.0.1");
  std::strcpy(control->charset, "UTF-8");
  ASSERT_LT(QXInitialization(control, status), 2);
}
inline void EndDemoSession(SessionWorkDir &workDir, QXControlStruct *control, QXStatusList *status) {
  QXTermination(control, status);
  FreeQXStatusList(status, 0);
  unsetenv("QXTCPPORT");
  ASSERT_TRUE(workDir.Leave());
}

}  // namespace qxtest

#endif
