// The texts FormatMessage gives with FORMAT_MESSAGE_FROM_SYSTEM: the Windows
// errors and automation codes that the platform itself returns.
#ifndef QXWIN_SYSTEM_TEXT_H
#define QXWIN_SYSTEM_TEXT_H

#include "qxwin/qxwin.h"

namespace qxwin {

// The text of a code (ASCII, without a line end), or null when there is none.
const char *SystemMessageText(DWORD code);

}  // namespace qxwin

#endif
