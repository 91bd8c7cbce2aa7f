/* The XML library's conversions under the API library's own names. The API
 * library does not link the XML library: the first XML call loads it and
 * binds its exports once per process (ERROR 8953 when the library or one
 * of its exports is missing; the next call tries again).
 *
 * Every wrapper takes the caller's control record first and the caller's
 * status list last; between them it takes the parameters of the XML
 * library's export it forwards to, in their order (see qx/qxxml.h), each
 * passed as one word (QXXMLArg: a pointer, or an integer or flag widened).
 * Results 0 and 1 become 0 (a WARNING stays in the list); 2 or more come
 * back unchanged. QXParseXMLDocument and QXGetListXMLObjects parse with the
 * session's own parser, which QXTermination releases. */
#ifndef QX_API_XML_H
#define QX_API_XML_H

#include "qx/api/session.h"
#include "qx/qxxml.h"

QX_EXTERN_C_BEGIN

/* The words of a wrapper of P parameters (control record and status list
 * included). */
#define QX_API_XML_PARAMS_3 QXXMLArg
#define QX_API_XML_PARAMS_4 QX_API_XML_PARAMS_3, QXXMLArg
#define QX_API_XML_PARAMS_5 QX_API_XML_PARAMS_4, QXXMLArg
#define QX_API_XML_PARAMS_6 QX_API_XML_PARAMS_5, QXXMLArg
#define QX_API_XML_PARAMS_7 QX_API_XML_PARAMS_6, QXXMLArg
#define QX_API_XML_PARAMS_8 QX_API_XML_PARAMS_7, QXXMLArg
#define QX_API_XML_PARAMS_9 QX_API_XML_PARAMS_8, QXXMLArg
#define QX_API_XML_PARAMS_10 QX_API_XML_PARAMS_9, QXXMLArg
#define QX_API_XML_PARAMS_11 QX_API_XML_PARAMS_10, QXXMLArg
#define QX_API_XML_PARAMS_12 QX_API_XML_PARAMS_11, QXXMLArg
#define QX_API_XML_PARAMS_13 QX_API_XML_PARAMS_12, QXXMLArg
#define QX_API_XML_PARAMS_14 QX_API_XML_PARAMS_13, QXXMLArg
#define QX_API_XML_PARAMS_15 QX_API_XML_PARAMS_14, QXXMLArg
#define QX_API_XML_PARAMS_16 QX_API_XML_PARAMS_15, QXXMLArg
#define QX_API_XML_PARAMS_17 QX_API_XML_PARAMS_16, QXXMLArg
#define QX_API_XML_PARAMS_18 QX_API_XML_PARAMS_17, QXXMLArg
#define QX_API_XML_PARAMS_19 QX_API_XML_PARAMS_18, QXXMLArg
#define QX_API_XML_PARAMS_20 QX_API_XML_PARAMS_19, QXXMLArg
#define QX_API_XML_PARAMS_21 QX_API_XML_PARAMS_20, QXXMLArg
#define QX_API_XML_PARAMS_22 QX_API_XML_PARAMS_21, QXXMLArg
#define QX_API_XML_PARAMS_23 QX_API_XML_PARAMS_22, QXXMLArg
#define QX_API_XML_PARAMS_24 QX_API_XML_PARAMS_23, QXXMLArg
#define QX_API_XML_PARAMS_25 QX_API_XML_PARAMS_24, QXXMLArg
#define QX_API_XML_PARAMS_26 QX_API_XML_PARAMS_25, QXXMLArg
#define QX_API_XML_PARAMS_27 QX_API_XML_PARAMS_26, QXXMLArg
#define QX_API_XML_PARAMS_28 QX_API_XML_PARAMS_27, QXXMLArg
#define QX_API_XML_PARAMS_29 QX_API_XML_PARAMS_28, QXXMLArg

#define QX_XML_BOUND(name)
#define QX_XML_WRAPPER(name, ordinal, bound, kind, parameters, insert) \
  QX_EXPORT int name(QXControlStruct *control, QX_API_XML_PARAMS_##parameters, QXStatusList *status);
#define QX_XML_FREE(name, ordinal, bound, kind, record) \
  QX_EXPORT void name(record *item, unsigned char freeStruct);
#include "qx/api/xml_wrappers.def"
#undef QX_XML_FREE
#undef QX_XML_WRAPPER
#undef QX_XML_BOUND

QX_EXTERN_C_END

#endif /* QX_API_XML_H */
