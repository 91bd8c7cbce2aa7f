/* Plain calls on the server: the rows of an SQL statement and a process.
 *
 * QXGetListSQL returns at most `maxRows` rows (0: no limit) into `rows`
 * (required, ERROR 105; an empty statement is ERROR 261) and the number of
 * matches when `matches` is given. QXExecuteProcess runs a command on the
 * server (an empty command is ERROR 117); the server waits for it and
 * answers its return status and output only when either out-parameter is
 * given. */
#ifndef QX_API_SERVER_CALLS_H
#define QX_API_SERVER_CALLS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXGetListSQL(QXControlStruct *control, const char *sql, uint32_t maxRows,
                               QXValueListList *rows, uint32_t *matches, QXStatusList *status);
QX_EXPORT int32_t QXExecuteProcess(QXControlStruct *control, const char *command,
                                   int32_t *returnStatus, char **output, QXStatusList *status);

QX_EXTERN_C_END

#endif
