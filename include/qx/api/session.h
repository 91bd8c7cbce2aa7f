/* Sessions of the client API: the caller's control record and the calls that
 * open and end a session and switch call recording. */
#ifndef QX_API_SESSION_H
#define QX_API_SESSION_H

#include "qx/qxdefs.h"
#include "qx/qxstatus.h"
#include "qx/qxtypes.h"

QX_EXTERN_C_BEGIN

/* The record every API call starts from; owned by the caller. */
typedef struct QXControlStruct {
  int32_t cacheId;             /* server cache id of the last call */
  QXTimestamp operationTime;   /* time of the operation */
  char user[255];              /* login name, NUL-terminated */
  char password[31];           /* at most 30 characters */
  char locale[65];
  char charset[16];            /* client character-set name */
  char timeZone[65];
  char customDateFormat[33];
  char customTimeFormat[33];
  char separators[18];
  uintptr_t sessionId;         /* the session's number; 0 when none */
  char authentication[2048];
  QXServerName server;         /* the server the call goes to */
} QXControlStruct;

/* Opens a session and stores its number in control->sessionId. Returns the
 * highest message type of `status` (0 to 2), 3, or 4 without a status list. */
QX_EXPORT int32_t QXInitialization(QXControlStruct *control, QXStatusList *status);

/* As QXInitialization, with the names of the command and result logs (null:
 * the default names) and whether the session's own start and end are
 * recorded. A session that `control` still names is not ended; its client
 * host text carries over to the new session. */
QX_EXPORT int32_t QXInitializationWithLogs(QXControlStruct *control, const char *commandLogName,
                                           const char *resultLogName, int32_t recordSessionCalls,
                                           QXStatusList *status);

/* Ends the session: closes its connections and logs and frees it; clears
 * control->sessionId and the calling thread's current session. */
QX_EXPORT int32_t QXTermination(QXControlStruct *control, QXStatusList *status);

/* Drops the session's RPC clients to control->server; the session, its
 * connections and identities stay, and the next call makes new clients. */
QX_EXPORT int32_t QXCloseNetworkConnections(QXControlStruct *control, QXStatusList *status);

/* Opens the logs that are not open yet (null names: "qxapicmd.log" and
 * "qxapires.log", created with mode 0600) and turns recording on; 2 when a
 * log cannot be opened. */
QX_EXPORT int32_t QXStartRecording(QXControlStruct *control, const char *commandLogName,
                                   const char *resultLogName, QXStatusList *status);

/* Turns recording off and closes both logs. */
QX_EXPORT int32_t QXStopRecording(QXControlStruct *control, QXStatusList *status);

/* Fills `buffer` (at least 260 bytes) with the directory of the API library,
 * with its trailing '/'; 0 when it cannot. */
QX_EXPORT int32_t QXGetApiDllDirectory(char *buffer);

QX_EXTERN_C_END

#endif
