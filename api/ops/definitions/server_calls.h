// Calls of the API library that menus expand through and that it does not
// export.
#ifndef QX_API_OPS_DEFINITIONS_SERVER_CALLS_H
#define QX_API_OPS_DEFINITIONS_SERVER_CALLS_H

#include <cstdint>

#include "qx/api/session.h"
#include "qx/qxrecords.h"

// The whole text of a file of the server (procedure 45, in chunks): *text
// gets the bytes with a zero byte behind them (null when none came), freed
// with QXHeapFree.
int32_t QXFetchServerFile(QXControlStruct *control, const char *name, char **text,
                          QXStatusList *status);
// A query menu expanded by the server (procedure 55) into `items`.
int32_t QXExpandQueryMenu(QXControlStruct *control, QXCharMenuQueryStruct *query,
                          QXCharMenuList *items, QXStatusList *status);
// A data-dictionary menu expanded by the server (procedure 118) into `out`.
int32_t ExpandDataDictionaryMenu(QXControlStruct *control, QXCharMenuStruct *definition,
                                 QXCharMenuStruct *out, QXStatusList *status);

#endif
