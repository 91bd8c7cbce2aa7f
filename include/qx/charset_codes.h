/* The character-set codes that libqxutl70 and libqxcmn70 share: both
 * libraries number code sets alike, though each keeps its own table of what
 * a code means. */
#ifndef QX_CHARSET_CODES_H
#define QX_CHARSET_CODES_H

#include "qx/qxdefs.h"

/* A character-set code. */
typedef int32_t CharsetCode;

#define CS_WESTERN 0
#define CS_8859_1 1
#define CS_8859_15 2
#define CS_2022_JP 3
#define CS_EUC 4
#define CS_SJIS 5
#define CS_GB2312 7
#define CS_EUC_C 8
#define CS_BIG5 9
#define CS_EUC_H 10
#define CS_KSC_5601_87 11
#define CS_KSC_5601_92 12
#define CS_EUC_K 13
#define CS_8859_2 14
#define CS_8859_3 15
#define CS_8859_4 16
#define CS_8859_5 17
#define CS_8859_6 18
#define CS_8859_7 19
#define CS_8859_8 20
#define CS_8859_9 21
#define CS_8859_10 22
#define CS_1250 23
#define CS_1251 24
#define CS_1253 25
#define CS_1254 26
#define CS_1255 27
#define CS_1256 28
#define CS_1257 29
#define CS_1258 30
#define CS_8859_11 31
#define CS_8859_13 33
#define CS_8859_14 34
#define CS_874 40
#define CS_2022_CN 41
#define CS_2022_KR 42
#define CS_UTF16 64
#define CS_UTF8 65

#endif
