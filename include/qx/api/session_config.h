/* Settings of a session (session variables, session configuration and the
 * server-log settings), localized message texts and values from a server,
 * message texts by number, and the two date conversions.
 *
 * Session variables, each read and written as a QXValueStruct of one data
 * type (2 integer, 4 character, 40 unsigned):
 *     1 largest reply size (2)            2 normal time-out, seconds (2)
 *     3 long time-out (2)                 4 extra-long time-out (2)
 *     5 private RPC program (40)          6 keep the session at termination (2)
 *     7, 8 words sent in every request's control record (2)
 *     9 control-record flag, 0 or 1 (2)
 *    10 command-log file name (4, read only; null when none is open)
 *    11 result-log file name (4, read only; null when none is open)
 *  1955 first-contact retry flag (2)      1956 matches of the last entry list (2)
 *  1957 id of the entry last created or merged (4, read only)
 *  1958 private-program flag (2)          1959 a value kept for the caller (40)
 *  1960 client identity text, up to 128 characters (4)
 *  1961 refuse a server's redirect to another server, 0 or 1 (2)
 * Ids 6, 9, 1955 and 1961 keep the low byte of the integer. */
#ifndef QX_API_SESSION_CONFIG_H
#define QX_API_SESSION_CONFIG_H

#include <stdio.h>

#include "qx/api/dates.h"
#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

#define QX_SESSION_VAR_RESPONSE_SIZE 1
#define QX_SESSION_VAR_NORMAL_TIMEOUT 2
#define QX_SESSION_VAR_LONG_TIMEOUT 3
#define QX_SESSION_VAR_EXTRA_LONG_TIMEOUT 4
#define QX_SESSION_VAR_PRIVATE_PROGRAM 5
#define QX_SESSION_VAR_KEEP_SESSION 6
#define QX_SESSION_VAR_CONTROL_WORD_7 7
#define QX_SESSION_VAR_CONTROL_WORD_8 8
#define QX_SESSION_VAR_CONTROL_FLAG 9
#define QX_SESSION_VAR_COMMAND_LOG 10
#define QX_SESSION_VAR_RESULT_LOG 11
#define QX_SESSION_VAR_FIRST_CONTACT_RETRY 1955
#define QX_SESSION_VAR_LAST_MATCH_COUNT 1956
#define QX_SESSION_VAR_LAST_ENTRY_ID 1957
#define QX_SESSION_VAR_USE_PRIVATE_PROGRAM 1958
#define QX_SESSION_VAR_STORED_VALUE 1959
#define QX_SESSION_VAR_CLIENT_IDENTITY 1960
#define QX_SESSION_VAR_REFUSE_REDIRECTS 1961

/* Sets variable `id` from `value`. An unknown or read-only id, or a value of
 * another data type (for id 9 also one other than 0 or 1), returns 2 without
 * a status entry and changes nothing. */
QX_EXPORT int32_t QXSetSessionVariable(QXControlStruct *control, int32_t id,
                                       const QXValueStruct *value, QXStatusList *status);
/* Variable `id` into `value`; a text is a new copy (free it with
 * FreeQXValueStruct). An unknown id returns 2 without a status entry. */
QX_EXPORT int32_t QXGetSessionVariable(QXControlStruct *control, int32_t id,
                                       QXValueStruct *value, QXStatusList *status);
/* The same for ids 1 to 9 and 1960 (set) or 1 to 11 and 1960 (get); any
 * other id gives ERROR 8948 with the id as appended text. */
QX_EXPORT int32_t QXSetSessionConfiguration(QXControlStruct *control, int32_t id,
                                            const QXValueStruct *value, QXStatusList *status);
QX_EXPORT int32_t QXGetSessionConfiguration(QXControlStruct *control, int32_t id,
                                            QXValueStruct *value, QXStatusList *status);

/* Server-log settings. `logKinds` (bits 0x01, 0x02, 0x10 ask for the
 * server's logs) is sent with every request; `where` bit 1 writes the
 * server's log texts to `file`, bit 2 keeps them in the status list. The
 * file stays the caller's: it is not closed by the session. */
QX_EXPORT int32_t QXSetLogging(QXControlStruct *control, uint32_t logKinds, uint32_t where,
                               FILE *file, QXStatusList *status);

/* Masks of wanted outputs in the localized-value requests. */
#define QX_LOCALIZED_WANT_VALUE 1u
#define QX_LOCALIZED_WANT_TIMESTAMP 2u

/* The localized value of one message from the server (value and time stamp
 * optional). A plain message named "90" to "94" is answered locally with an
 * empty value. A server that does not serve localized values gives 9056. */
QX_EXPORT int32_t QXGetLocalizedValue(QXControlStruct *control,
                                      const QXLocalizedRequestStruct *request,
                                      QXValueStruct *value, QXTimestamp *timestamp,
                                      QXStatusList *status);
/* The same for a list of messages, one value and time stamp per request. */
QX_EXPORT int32_t QXGetMultipleLocalizedValues(QXControlStruct *control,
                                               const QXLocalizedRequestList *requests,
                                               QXValueList *values, QXTimestampList *timestamps,
                                               QXStatusList *status);

/* The catalog text of message `number` in a new 256-byte buffer (free it
 * with QXHeapFree); null when no memory is left. */
QX_EXPORT char *QXGetTextForErrorMessage(int32_t number);

/* Calendar date to Julian day number and back (see qx/api/dates.h); no
 * session is needed, the control record is not read. */
QX_EXPORT int32_t QXDateToJulianDate(QXControlStruct *control, QXDateStruct date,
                                     int32_t *julianDay, QXStatusList *status);
QX_EXPORT int32_t QXJulianDateToDate(QXControlStruct *control, int32_t julianDay,
                                     QXDateStruct *date, QXStatusList *status);

QX_EXTERN_C_END

#endif /* QX_API_SESSION_CONFIG_H */
