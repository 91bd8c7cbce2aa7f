// Handles that more than one piece of the platform layer knows.
#ifndef QXWIN_SRC_HANDLES_H
#define QXWIN_SRC_HANDLES_H

#include "qxwin/qxwin.h"

namespace qxwin {
// The descriptor behind a file handle of CreateFile, or -1.
int FileDescriptorOf(HANDLE handle);
// Closes a process or thread handle of CreateProcess; false for any other.
bool CloseProcessHandle(HANDLE handle);
}  // namespace qxwin

#endif
