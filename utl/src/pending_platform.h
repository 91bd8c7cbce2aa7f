// Platform calls that other pieces of the platform library provide. They are
// referenced weakly, so that a wrapper over a call not yet in the build fails
// with ERROR_CALL_NOT_IMPLEMENTED instead of keeping the library from
// linking.
#ifndef QX_UTL_SRC_PENDING_PLATFORM_H
#define QX_UTL_SRC_PENDING_PLATFORM_H

#include "qxwin/codepage.h"
#include "qxwin/locale.h"
#include "qxwin/qxwin.h"

#pragma weak GetLocaleInfoA
#pragma weak GetLocaleInfoW
#pragma weak GetACP
#pragma weak RegOpenKeyExA
#pragma weak RegCreateKeyExA
#pragma weak RegSetValueExA
#pragma weak RegQueryValueExA

namespace qxutl {
// True when the platform call `fn` is in the build; else sets the last error.
template <class Fn>
bool Linked(Fn *fn) {
  if (fn) return true;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}
}  // namespace qxutl

#endif
