/* Entry operations whose arguments and results are XML texts: the server
 * reads and writes the documents; the client passes the texts through. */
#ifndef QX_API_XML_ENTRY_H
#define QX_API_XML_ENTRY_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

/* Each call sends its texts, in parameter order, to the server; a null text
 * goes as an empty one. The text that carries the entry's values (text 2 of
 * a create, text 4 of a set) is enciphered under the key set's XML key text
 * before it leaves the client; when it cannot be enciphered the call fails
 * with that error and sends nothing. `output` (may be null) receives the
 * server's document with its encoding declaration naming the client's
 * character set; the caller frees it with free(). While the session's bulk
 * entry transaction is open, create, set and delete are queued (output
 * stays null) and a get is sent at once. */
QX_EXPORT int32_t QXXMLCreateEntry(QXControlStruct *control, const char *text1, const char *text2,
                                   const char *text3, const char *text4, char **output,
                                   QXStatusList *status);
QX_EXPORT int32_t QXXMLSetEntry(QXControlStruct *control, const char *text1, const char *text2,
                                const char *text3, const char *text4, const char *text5,
                                const char *text6, char **output, QXStatusList *status);
QX_EXPORT int32_t QXXMLGetEntry(QXControlStruct *control, const char *text1, const char *text2,
                                const char *text3, const char *text4, char **output,
                                QXStatusList *status);
QX_EXPORT int32_t QXXMLDeleteEntry(QXControlStruct *control, const char *text1, const char *text2,
                                   const char *text3, const char *text4, const char *text5,
                                   QXStatusList *status);

QX_EXTERN_C_END

#endif
