// A session of the API library for targets whose decoder is an exported
// call on a control record: made once, with a private registry and working
// directory, never connected to a server.
#ifndef QX_FUZZ_FUZZ_SESSION_H
#define QX_FUZZ_FUZZ_SESSION_H

#include <unistd.h>

#include <cstdlib>

#include "fuzz_support.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/utl/charset.h"

namespace qxfuzz {

inline QXControlStruct *Session() {
  static QXControlStruct control = [] {
    const std::string &dir = ScratchDirectory();
    setenv("QXREGISTRYDIR", dir.c_str(), 1);
    if (chdir(dir.c_str()) != 0) std::abort();
    InitMbutilExt(CS_UTF8);
    QXControlStruct made{};
    QXStatusList status{};
    if (QXInitialization(&made, &status) >= 2) std::abort();
    FreeQXStatusList(&status, 0);
    return made;
  }();
  return &control;
}

}  // namespace qxfuzz

#endif
