/*
 * Locale handles: a list of open locales, one of them current. Each handle
 * names a locale (language, country, modifier), carries a character set, a
 * time-zone name, the TZ environment text and the C run-time locale text
 * that go with it. Selecting a handle sets the process's C run-time locale
 * and its TZ variable.
 *
 * Specification text: language ["_" country] ["." charset] ["@" modifier]
 * ["#" time-zone name]. Handle name: language "_" country ["_" modifier].
 *
 * Opening, selecting and closing handles must be serialised by the callers;
 * the environment and locale changes themselves run under the library's
 * date-time lock.
 */
#ifndef QX_CMN_MBLOCALE_H
#define QX_CMN_MBLOCALE_H

#include <stdint.h>

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

struct MBLocaleHdl;
/* Called with the handle (or null), the failing operation and a message. */
typedef int (*MBLocaleErrorCallback)(struct MBLocaleHdl *hdl, const char *operation, const char *message);

enum { MBLOCALE_OK = 0, MBLOCALE_NO_CHARSET = 2, MBLOCALE_TOO_LONG = 15 };

typedef struct MBLocaleHdl {
  struct MBLocaleHdl *next;
  struct MBLocaleHdl *prev;
  char *name;
  char *charsetName;
  char *tzName;   /* null when the handle has none */
  char *tzString; /* "TZ=" and a value; a value longer than the field lives
                     after the record, in the same allocation */
  char *crtLocale;
  int32_t reserved1;
  MBLocaleErrorCallback errorCallback;
  void *buffer; /* 512 bytes, owned by the current handle only */
  uint32_t bufferSize;
  int32_t reserved2;
  int32_t charsetCode;
  uint8_t isCJK;
  uint8_t isDefault;
  int32_t kind;
  int32_t status;
  char nameText[17];
  char charsetText[41];
  char tzNameText[32];
  char tzText[16];
  char crtLocaleText[57];
} MBLocaleHdl;

/* {handle-name prefix, C run-time language}; ends with an empty row. */
typedef struct {
  char prefix[8];
  char language[10];
} CrtLanguageRow;
QX_EXPORT extern const CrtLanguageRow CrtLanguageTable[];

/* {locale-name prefix, character-set name}; ends with an empty row. */
typedef struct {
  char prefix[8];
  char charset[16];
} HtmlCharsetRow;
QX_EXPORT extern const HtmlCharsetRow HtmlCharsetTable[];

QX_EXPORT MBLocaleHdl *mbOpenLocale(const char *spec, int kind, MBLocaleErrorCallback callback);
QX_EXPORT MBLocaleHdl *mbFindLocale(const char *name, int kind);
QX_EXPORT MBLocaleHdl *mbSetLocaleHdl(MBLocaleHdl *hdl);
QX_EXPORT MBLocaleHdl *mbCloseLocale(const char *spec, int kind);
QX_EXPORT MBLocaleHdl *mbCloseLocaleHdl(MBLocaleHdl *hdl);
QX_EXPORT MBLocaleHdl *mbCloseLocaleAll(void);
QX_EXPORT unsigned long mbGetLCID(const char *name);
QX_EXPORT unsigned mbGetLocaleName(char *out, unsigned length, MBLocaleHdl *hdl);
QX_EXPORT const char *mbDefaultCodePageForLocale(const char *name);
QX_EXPORT unsigned mbGetCodeSet(const char *name);
QX_EXPORT int mbGetLocaleCodeSet(void);
/* Converts s from the ANSI code page of a locale (the current handle's when
 * null) to UTF-8 in a new text (free it with free); 1 or 0. */
QX_EXPORT int mbConvertToUTF8(const char *s, char **out, const char *locale);

QX_EXTERN_C_END

#endif
