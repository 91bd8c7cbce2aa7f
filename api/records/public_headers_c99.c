/* Compiles the public record headers as C99, so that C callers can use them. */
#include "qx/qxfree.h"
#include "qx/qxrecords.h"
#include "qx/qxtypes.h"
#include "qx/api/dates.h"
#include "qx/api/qualtext.h"
#include "qx/api/session_config.h"
#include "qx/api/codecs.h"
#include "qx/api/support_file.h"
#include "qx/api/users.h"
#include "qx/api/alerts.h"
#include "qx/api/server_admin.h"
#include "qx/api/forms.h"
#include "qx/api/fields.h"
#include "qx/api/vuis.h"
#include "qx/api/containers.h"

typedef char qx_record_headers_compile_as_c99[sizeof(QXFieldInfoStruct) > 0 ? 1 : -1];
