/*
 * The encoding pseudo-attribute of an XML declaration, and currency lists
 * written as backslash-separated text.
 *
 * Currency-list text: the decimal item count and a backslash, then for each
 * item its code, a backslash, its precision as a signed decimal number and a
 * backslash. Two items (USD, 2; JPY, 0) read 2\USD\2\JPY\0\ .
 */
#ifndef QX_UTL_XMLENCODING_H
#define QX_UTL_XMLENCODING_H

#include "qx/qxdefs.h"
#include "qx/qxrecords.h"
#include "qx/utl/charset.h"

QX_EXTERN_C_BEGIN

/* Room mbxmlgetencoding needs in its out buffer; the value is at most
 * QX_XML_ENCODING_MAX bytes. */
#define QX_XML_ENCODING_ROOM 326
#define QX_XML_ENCODING_MAX 325

/* Results of the currency-list functions. */
#define QX_CURRENCY_NO_ROOM (-3)
#define QX_CURRENCY_NOT_A_LIST 402
#define QX_CURRENCY_NO_MEMORY 300

/* Rewrites the encoding of the XML declaration found in the first 80 bytes of
 * text to name code (its IANA name, ISO-8859 names given as the matching
 * windows-125x name). *result receives a new text (free) or null when the
 * declaration has no double-quoted encoding followed by "?>" there, or
 * memory runs out. Spaces between "?>" and what follows are dropped. */
QX_EXPORT void mbxmlsetencoding(const char *text, CharsetCode code, char **result);

/* Copies the encoding value of the XML declaration at the start of text (a
 * UTF-8 byte-order mark and white space may come first) into out, which
 * holds QX_XML_ENCODING_ROOM bytes; an empty text when there is none. */
QX_EXPORT void mbxmlgetencoding(const char *text, char *out);

/* Clears all size bytes of buffer and writes list as text at *offset, which
 * moves to the end of what was written. 0, also for an absent list (nothing
 * written); QX_CURRENCY_NO_ROOM when the text does not fit in size bytes with
 * its terminator: the buffer is then left cleared and *offset unchanged. */
QX_EXPORT int currencylisttostring(const QXCurrencyDetailList *list, int *offset, int size, char *buffer);

/* Reads a currency-list text into list (count and a calloc'd item array the
 * caller frees). Reading stops at the first missing field, keeping the items
 * read; a negative count gives an empty list. Codes keep at most 3 bytes of
 * whole characters. 0; QX_CURRENCY_NOT_A_LIST when text has no backslash;
 * QX_CURRENCY_NO_MEMORY when the items cannot be allocated. */
QX_EXPORT int stringtocurrencylist(const char *text, QXCurrencyDetailList *list);

QX_EXTERN_C_END

#endif
