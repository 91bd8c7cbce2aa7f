/*
 * The locales the library offers for choosing: the candidate names in a
 * fixed order, those the locale identifier table supports, their display
 * texts from the Windows locale names, and the catalogue of {name, display
 * text, identifier} with look-ups both ways.
 */
#ifndef QX_CMN_LOCALEINFO_H
#define QX_CMN_LOCALEINFO_H

#include <stdint.h>

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* 1: language names only (3 characters or fewer); 2: names with a country
 * (4 or more); any other value: all. */
typedef enum MBLocaleSelect { MBLOCALE_LANGUAGES = 1, MBLOCALE_COUNTRIES = 2, MBLOCALE_ALL = 0 } MBLocaleSelect;

/* The 136 candidates and a null entry. */
QX_EXPORT extern const char *const LocaleNameTable[];

/* Index and count -1 start a walk. */
QX_EXPORT unsigned mbGetNextLocaleEx(char *out, int len, int32_t *index, int32_t *count, MBLocaleSelect select);
QX_EXPORT unsigned mbGetNextLocale(char *out, int len, int32_t *index, int32_t *count);
/* Style 1: English names; 2: the English language name, then the names in
 * the interface's language when that is not English; else the interface's. */
QX_EXPORT unsigned mbDisplayLocale(char *out, int len, const char *name, int style);
QX_EXPORT unsigned cpDisplayLocale(char *out, int len, const char *name, int style);

QX_EXTERN_C_END

#ifdef __cplusplus
#include "qx/cmn/cgnlist.h"
#include "qx/cmn/cgnstring.h"

class QX_EXPORT LocaleInfo {
 public:
  LocaleInfo(const CGNString &locale, const CGNString &description, long lcid);
  LocaleInfo(const LocaleInfo &other);
  LocaleInfo &operator=(const LocaleInfo &other);

  static long GetLocaleInfoCount(MBLocaleSelect select);
  static LocaleInfo *GetLocaleInfoItem(long index);
  static unsigned char GetLocaleFromLocaleDescription(CGNString &description, CGNString &locale,
                                                      MBLocaleSelect select);
  static unsigned char GetLocaleDescriptionFromLocale(CGNString &locale, CGNString &description,
                                                      MBLocaleSelect select);
  static unsigned char GetLocale(long lcid, CGNString &locale);
  // The identifier of the first entry of that name (without case), or 1024.
  static long GetLcidOfLocale(const char *locale);
  static void Free();

  CGNString m_locale;
  CGNString m_description;
  int32_t m_lcid;
  static CGNList m_localeInfoList;

 private:
  ~LocaleInfo();
};
#endif

#endif
