// Platform functions that other pieces of this library provide. They are
// referenced weakly so that this piece links and degrades gracefully (the
// value is absent) while a piece is not yet part of the build.
#ifndef QXWIN_SRC_PENDING_LINKS_H
#define QXWIN_SRC_PENDING_LINKS_H

#include "qxwin/locale.h"
#include "qxwin/qxwin.h"

#pragma weak RegOpenKeyExA
#pragma weak RegQueryValueExA
#pragma weak RegCloseKey
#pragma weak GetLocaleInfoA

#endif
