/* Servers of a session: their ports and programs, the list of known servers,
 * server information and the character sets of a connection. */
#ifndef QX_API_SERVER_H
#define QX_API_SERVER_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

/* Server-information option ids of QXGetServerInfo (a few of them). */
#define QX_SERVER_INFO_DB_TYPE 1u         /* database kind, text */
#define QX_SERVER_INFO_VERSION 4u         /* server version, text */
#define QX_SERVER_INFO_SERVER_LANGUAGE 55u /* server locale, text */

/* Sets the TCP port (0: none; else 1 to 65535) and the private RPC program
 * (0, 390600, 390619 to 390669 or 390680 to 390694) of one server; later
 * calls to it make new clients. ERROR 8201 or 8202 with the refused number. */
QX_EXPORT int32_t QXSetServerPort(QXControlStruct *control, const char *serverName, int32_t port,
                                  int32_t program, QXStatusList *status);

/* The server names of the "ServerList" setting; an empty list when it is
 * not set. */
QX_EXPORT int32_t QXGetListServer(QXControlStruct *control, QXServerNameList *serverList,
                                  QXStatusList *status);

/* Asks the server of `control` for the options of `optionIds`; `values`
 * receives one item per option (free with FreeQXServerInfoList). */
QX_EXPORT int32_t QXGetServerInfo(QXControlStruct *control, const QXServerInfoRequestList *optionIds,
                                  QXServerInfoList *values, QXStatusList *status);

/* The name of the character set that texts to and from the server of
 * `control` are converted to (server) or from (client), into `nameBuffer`
 * (at least 64 bytes). */
QX_EXPORT int32_t QXGetServerCharSet(QXControlStruct *control, char *nameBuffer,
                                     QXStatusList *status);
QX_EXPORT int32_t QXGetClientCharSet(QXControlStruct *control, char *nameBuffer,
                                     QXStatusList *status);

QX_EXTERN_C_END

#endif
