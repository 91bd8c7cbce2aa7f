/* Compiled as C99 with -pedantic-errors: the platform layer's headers, which
 * the utility and class headers include and C programs may include, must
 * stay plain C. */
#include "qxwin/automation.h"
#include "qxwin/codepage.h"
#include "qxwin/datetime.h"
#include "qxwin/dde.h"
#include "qxwin/files.h"
#include "qxwin/locale.h"
#include "qxwin/message.h"
#include "qxwin/processes.h"
#include "qxwin/profile.h"
#include "qxwin/qxwin.h"
#include "qxwin/registry_info.h"
#include "qxwin/registry_w.h"
#include "qxwin/system.h"
#include "qxwin/timezone.h"

typedef char qx_platform_headers_compile_as_c99[sizeof(VARIANT) > 0 ? 1 : -1];
