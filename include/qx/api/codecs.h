/* Local codecs: the texts in which the server stores status histories and
 * diaries, the compact texts of qualifiers and assignments, and the parsing
 * of a qualification typed by a user. None of these calls talks to the
 * server, except that QXLoadQXQualifierStruct reads the form's field and view
 * definitions.
 *
 * Every call empties `status` first (4 without one), needs a session (3
 * without one) and returns the highest message type of `status`. Texts and
 * records handed out come from the API heap: free texts with QXHeapFree and
 * records with their FreeQX routines. */
#ifndef QX_API_CODECS_H
#define QX_API_CODECS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"
#include "qx/utl/charset.h"

QX_EXTERN_C_BEGIN

/* The character set argument of the compact codecs that stands for the
 * session's server character set. */
#define QX_CODEC_SERVER_CHARSET (-2)

/* Status history: one record per item, in item order: the time in decimal,
 * byte 4, the user (at most 254 bytes), byte 3; an item without user is the
 * byte 3 alone. A null or empty list gives a null text and 0. ERROR 155 for
 * a missing out text. */
QX_EXPORT int32_t QXEncodeStatusHistory(QXControlStruct *control, const QXStatusHistoryList *list,
                                        char **text, QXStatusList *status);
/* The reverse; ERROR 340 for a malformed text (the list stays empty). */
QX_EXPORT int32_t QXDecodeStatusHistory(QXControlStruct *control, const char *text,
                                        QXStatusHistoryList *list, QXStatusList *status);

/* Diary: one record per entry: the time in decimal, byte 4, the user (at
 * most 254 bytes), byte 4, the entry text, byte 3. */
QX_EXPORT int32_t QXEncodeDiary(QXControlStruct *control, const QXDiaryList *list, char **text,
                                QXStatusList *status);
/* The reverse; ERROR 339 for a malformed text (the list stays empty). */
QX_EXPORT int32_t QXDecodeDiary(QXControlStruct *control, const char *text, QXDiaryList *list,
                                QXStatusList *status);

/* Compact texts of qualifiers and assignments. `charset` is the character
 * set whose bytes the length items count (-1: the bytes as they are;
 * QX_CODEC_SERVER_CHARSET: the session's server character set). A codec
 * error is an ERROR with the codec's number and the place it happened as
 * appended text. A decoded qualifier followed by more text gives WARNING
 * 8036 with the offset (return 1). The forms without C count in the
 * server's character set. */
QX_EXPORT int32_t QXEncodeQXQualifierStructC(QXControlStruct *control, CharsetCode charset,
                                             QXQualifierStruct *qualifier, char **text,
                                             QXStatusList *status);
QX_EXPORT int32_t QXDecodeQXQualifierStructC(QXControlStruct *control, CharsetCode charset, const char *text,
                                             QXQualifierStruct *qualifier, QXStatusList *status);
QX_EXPORT int32_t QXEncodeQXAssignStructC(QXControlStruct *control, CharsetCode charset, QXAssignStruct *assign,
                                          char **text, QXStatusList *status);
QX_EXPORT int32_t QXDecodeQXAssignStructC(QXControlStruct *control, CharsetCode charset, const char *text,
                                          QXAssignStruct *assign, QXStatusList *status);
QX_EXPORT int32_t QXEncodeQXQualifierStruct(QXControlStruct *control, QXQualifierStruct *qualifier, char **text,
                                            QXStatusList *status);
QX_EXPORT int32_t QXDecodeQXQualifierStruct(QXControlStruct *control, const char *text,
                                            QXQualifierStruct *qualifier, QXStatusList *status);
QX_EXPORT int32_t QXEncodeQXAssignStruct(QXControlStruct *control, QXAssignStruct *assign, char **text,
                                         QXStatusList *status);
QX_EXPORT int32_t QXDecodeQXAssignStruct(QXControlStruct *control, const char *text, QXAssignStruct *assign,
                                         QXStatusList *status);

/* Parses a qualification text ('Status' = "Open" AND ...) against the fields
 * of `form` as the view `vuiLabel` names them (null or empty: the form's
 * default view). A null text, or one of blanks and tabs only, gives an
 * empty qualifier and 0. ERROR 213 for a missing out record; a parse error
 * is an ERROR with the parser's number and the place as appended text. */
QX_EXPORT int32_t QXLoadQXQualifierStruct(QXControlStruct *control, const char *form, const char *vuiLabel,
                                          const char *text, QXQualifierStruct *qualifier,
                                          QXStatusList *status);

QX_EXTERN_C_END

#endif
