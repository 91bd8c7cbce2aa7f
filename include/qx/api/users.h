/* Users, groups and roles of a server, the caller's own rights, the user on
 * whose behalf later calls run, and the states of named applications.
 *
 * QXVerifyUser fills the given flags (administrator, sub-administrator,
 * customize); flags not wanted may be null. The list calls hand over lists
 * that the caller frees with FreeQXGroupInfoList, FreeQXUserInfoList,
 * FreeQXRoleInfoList and FreeQXNameList. QXGetListUser takes a list kind of
 * 0 to 3. QXGetApplicationState writes the current state into a buffer of
 * 255 bytes (at most 254 characters and a zero byte).
 *
 * QXSetImpersonatedUser makes the following calls to the control record's
 * server run on behalf of `userName`; null or empty ends the impersonation
 * (the server is told when a call ran under it).
 *
 * QXCreateUser, QXDeleteUser, QXCreateGroup and QXDeleteGroup are
 * server-utility calls: each opens a private session to `server` (on
 * `port` when not 0), sends its request without a control record, and ends
 * the session again. `access` is the access text (up to 16 characters).
 * QXCreateUser sends `words9` (four words, may be null) as 0 and its last
 * three words; `groupIds` may be null. */
#ifndef QX_API_USERS_H
#define QX_API_USERS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXVerifyUser(QXControlStruct *control, QXBoolean *adminFlag,
                               QXBoolean *subAdminFlag, QXBoolean *customizeFlag,
                               QXStatusList *status);
QX_EXPORT int32_t QXGetListGroup(QXControlStruct *control, const char *userName,
                                 const char *password, QXGroupInfoList *groupList,
                                 QXStatusList *status);
QX_EXPORT int32_t QXGetListUser(QXControlStruct *control, uint32_t listKind,
                                QXTimestamp changedSince, QXUserInfoList *userList,
                                QXStatusList *status);
QX_EXPORT int32_t QXGetListRole(QXControlStruct *control, const char *applicationName,
                                const char *userName, const char *password,
                                QXRoleInfoList *roleList, QXStatusList *status);
QX_EXPORT int32_t QXGetListApplicationState(QXControlStruct *control, QXNameList *stateNameList,
                                            QXStatusList *status);
QX_EXPORT int32_t QXGetApplicationState(QXControlStruct *control, const char *applicationName,
                                        char *currentStateName, QXStatusList *status);
QX_EXPORT int32_t QXSetApplicationState(QXControlStruct *control, const char *applicationName,
                                        const char *stateName, QXStatusList *status);
QX_EXPORT int32_t QXSetImpersonatedUser(QXControlStruct *control, const char *userName,
                                        QXStatusList *status);
QX_EXPORT int32_t QXCreateUser(const char *server, int32_t port, const char *access,
                               const char *userName, const char *text5, const char *text6,
                               const QXInternalIdList *groupIds, uint32_t value8,
                               const uint32_t *words9, const char *text10, const char *text11,
                               const char *text12, QXStatusList *status);
QX_EXPORT int32_t QXDeleteUser(const char *server, int32_t port, const char *access,
                               const char *userName, QXStatusList *status);
QX_EXPORT int32_t QXCreateGroup(const char *server, int32_t port, const char *access,
                                const char *groupName, QXInternalId groupId, uint32_t value1,
                                uint32_t value2, const char *text, QXStatusList *status);
QX_EXPORT int32_t QXDeleteGroup(const char *server, int32_t port, const char *access,
                                const char *groupName, QXStatusList *status);

/* Exported by ordinal only (845, 846): procedure 132 or 133 with `name`
 * (null: empty); the server's entry ids into `resultList`, which the caller
 * frees with FreeQXEntryIdList. */
QX_EXPORT int32_t QXCallProcedure132(QXControlStruct *control, const char *name,
                                     QXEntryIdList *resultList, QXStatusList *status);
QX_EXPORT int32_t QXCallProcedure133(QXControlStruct *control, const char *name,
                                     QXEntryIdList *resultList, QXStatusList *status);

QX_EXTERN_C_END

#endif
