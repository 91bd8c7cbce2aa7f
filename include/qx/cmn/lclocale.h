// Regional settings: the Japanese eras, the locale record that the date,
// time, decimal and currency classes read (formats, separators, markers,
// names, eras, number settings), the process-wide locale, and the empty
// locale facets.
#ifndef QX_CMN_LCLOCALE_H
#define QX_CMN_LCLOCALE_H

#include <stdint.h>

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

// The locale query of the operating system in the ANSI code page: the
// characters written with the terminator, 0 on failure.
QX_EXPORT long OSGetLocaleInfo(unsigned long lcid, unsigned long type, char *buf, int size);

// One era of the Japanese calendar: a name, the year it starts and the number of years it lasts.
// CLCLocale keeps three of these in its era slots.
class QX_EXPORT CEmperor {
 public:
  CEmperor();
  CEmperor(CGNString name, long firstYear, long numYears);
  CEmperor(const CEmperor &other);
  CEmperor &operator=(const CEmperor &other);
  ~CEmperor();

  // Set takes the same three values as the three-argument constructor and replaces all of them.
  void Set(CGNString name, long firstYear, long numYears);
  unsigned char Emperor(CGNString &out) const;
  long GetFirstYear() const;
  unsigned char IsEmpty() const;
  long EmperorYrFromGregorianYr(long year) const;

 private:
  CGNString m_name;
  // The first year and the year count are stored in 32 bits, although the interface passes and
  // returns long.
  int32_t m_firstYear;
  int32_t m_numYears;
};

// Neither enum declares any enumerators. The int32_t base lets each hold any 32-bit value that the
// locale code casts into it, so callers compare against plain numbers.
enum languageClass : int32_t {};
enum languageName : int32_t {};

// The accessors are const and return copies or fill out-parameters. The setters and the Init
// family are the only ways the shown interface changes the record.
class QX_EXPORT CLCLocale {
 public:
  CLCLocale();
  CLCLocale(const CLCLocale &other);
  CLCLocale &operator=(const CLCLocale &other);
  ~CLCLocale();

  void InitDefault();
  unsigned char Init();
  // The eleven out-parameters match the parameters of Customize in order and type. Values read
  // here can therefore be passed straight back to Customize.
  void GetDefaults(CGNString &timeFormat, CGNString &shortDateFormat, CGNString &longDateFormat, long &longOrShort,
                   CGNString &grouping, long &negativeNumFormat, unsigned char &leadingZero, CGNString &decimalSymbol,
                   CGNString &negativeSign, CGNString &groupSeparator, CGNString &localeName);
  void SetLocale(CGNString name);
  void Customize(CGNString timeFormat, CGNString shortDateFormat, CGNString longDateFormat, long longOrShort,
                 CGNString grouping, long negativeNumFormat, unsigned char leadingZero, CGNString decimalSymbol,
                 CGNString negativeSign, CGNString groupSeparator, CGNString localeName);
  void InitControlPanelDateSettings();
  void InitControlPanelTimeSettings();

  unsigned char TimeFormatString(CGNString &out) const;
  unsigned char DateSep(CGNString &out) const;
  unsigned char TimeSep(CGNString &out) const;
  unsigned char GetDecDecimalSymbol(CGNString &out) const;
  unsigned char GetDecDigitGroupSeparator(CGNString &out) const;
  unsigned char GetDecNegativeSign(CGNString &out) const;
  unsigned char GetDecNumDigitsInGroup(CGNString &out) const;
  unsigned char MonthName(long index, CGNString &out) const;
  unsigned char MonthAbbrev(long index, CGNString &out) const;
  unsigned char DayName(long index, CGNString &out) const;
  unsigned char DayAbbrev(long index, CGNString &out) const;
  // Emperor names the era in a slot. GetEmperorSlot returns the whole era record for the same slot
  // numbers.
  unsigned char Emperor(long slot, CGNString &out) const;
  // A copy of era slot 0-2 (an empty era for any other slot).
  CEmperor GetEmperorSlot(long slot) const;
  CGNString GetAMString() const;
  CGNString GetPMString() const;
  long GetCalendarType() const;
  // The 24-hour setting (1: the clock runs to 23) and the marker position
  // (1: the AM/PM marker precedes the time).
  long GetTimeFormat24() const;
  long GetAMPMPrefix() const;
  long LongOrShort() const;
  long GetDecNegativeNumFormat() const;
  // The value comes from the 32-bit m_lcid and is widened to unsigned long.
  unsigned long GetLocaleId() const;
  unsigned char GetDecDisplayLeadingZeroes() const;
  unsigned char Customized() const;
  unsigned char IsMultiByte() const;
  unsigned char IsUnicode() const;
  languageClass GetLang() const;
  languageName GetLangName() const;
  unsigned char LocaleIsEnglish() const;
  unsigned char LocaleIsJapanese() const;

  void SetDateSep(CGNString value);
  void SetTimeSep(CGNString value);
  void SetCalendarType(long value);
  void SetLongOrShort(long value);
  void SetCustomized(unsigned char value);
  unsigned char DateFormatString(CGNString &out) const;
  unsigned char DateFormatString(long which, CGNString &out) const;
  void SetDateFormatString(long which, CGNString value);
  unsigned char AMPMMarker(long which, CGNString &out) const;
  void SetAMPMMarker(long which, CGNString value);

  unsigned char EmperorFromGregorianYr(long year, CGNString &name) const;
  long EmperorYrFromGregorianYr(long year) const;
  // The era is taken by value, so the caller's CEmperor is never changed by the conversion.
  long GregorianYrFromEmperorYr(CEmperor era, long eraYear) const;
  void YearChar(CGNString &out) const;
  void MonthChar(CGNString &out) const;
  void DayChar(CGNString &out) const;
  void HourChar(CGNString &out) const;
  void MinuteChar(CGNString &out) const;
  void SecondChar(CGNString &out) const;
  // No buffer length is passed, so the caller must size out for the longest suffix this writes.
  void GetFileSuffix(char *out) const;
  unsigned char RegionalizeDecimalSeparator(CGNString &text) const;

  // The date and time settings file and the format lists.
  void LoadIniDateTimeSettings(const char *section, CGNString &file);
  void ConvertOldImportLongDateFormat(CGNString &old);
  void ConvertOldImportShortDateFormat(CGNString &old);
  static const char **TimeFormats();
  static const char **ShortDateFormats();
  static const char **LongDateFormats();
  // This is static and reads no instance state; it works only on the text passed in.
  static unsigned char GetShortLocaleString(CGNString &locale);

 private:
  // This is a private helper with the same output form as YearChar through SecondChar, taking a
  // word instead of a fixed unit.
  void UnitChar(const char *word, CGNString &out) const;
  // Reads the settings of a group (0: all that Init reads) from the system.
  void ReadSettings(unsigned group);
  void ReadMarkers();

  unsigned char m_isMultiByte;
  unsigned char m_isUnicode;
  languageClass m_langClass;
  languageName m_langName;
  CGNString m_langAbbrev;
  int32_t m_timeFormat24;
  int32_t m_ampmPrefix;
  int32_t m_timeLeadingZero;
  CGNString m_timeSep;
  // These are the three era slots addressed by Emperor(slot), GetEmperorSlot and the Gregorian
  // year conversions.
  CEmperor m_emperors[3];
  // This flag is read by Customized and written by SetCustomized.
  unsigned char m_customized;
  CGNString m_localeName;
  uint32_t m_lcid;
  int32_t m_calendarType;
  int32_t m_optionalCalendar;
  CGNString m_dateSep;
  CGNString m_timeFormat;
  CGNString m_shortDateFormat;
  CGNString m_longDateFormat;
  int32_t m_shortDateOrder;
  int32_t m_longDateOrder;
  int32_t m_century;
  int32_t m_dayLeadingZero;
  int32_t m_monthLeadingZero;
  CGNString m_amString;
  CGNString m_pmString;
  // The month arrays hold 13 entries and the day arrays 7. An index passed to MonthName,
  // MonthAbbrev, DayName or DayAbbrev must fall within the matching array.
  CGNString m_monthNames[13];
  CGNString m_monthAbbrevs[13];
  CGNString m_dayNames[7];
  CGNString m_dayAbbrevs[7];
  int32_t m_longOrShort;
  int32_t m_decNegativeNumFormat;
  unsigned char m_decLeadingZero;
  CGNString m_decDecimalSymbol;
  CGNString m_decNegativeSign;
  CGNString m_decGrouping;
  CGNString m_decGroupSeparator;
};

// The derived class adds no data, so the shared instance is a full CLCLocale reached through
// Instance and released through Free.
class QX_EXPORT CLCGlobalLocale : public CLCLocale {
 public:
  static CLCGlobalLocale *Instance();
  static void Free();
  // The pointer is public, so code can read it directly without going through Instance.
  static CLCGlobalLocale *m_pInstance;
};

// Locale facets: placeholders of one or two words that their assignment
// copies.
class QX_EXPORT CLCDateTime {
 public:
  // This facet and the others below have empty-looking interfaces. CLCDateTime and the others with
  // fields copy them in their assignment operators.
  CLCDateTime();
  ~CLCDateTime();
  CLCDateTime &operator=(const CLCDateTime &other);

 private:
  // These two words are the only state of this facet, and its assignment copies both.
  long m_words[2];
};
// CLCDecimal declares no fields, so its assignment has nothing to copy.
class QX_EXPORT CLCDecimal {
 public:
  CLCDecimal();
  ~CLCDecimal();
  CLCDecimal &operator=(const CLCDecimal &other);
};
class QX_EXPORT CLCMoney {
 public:
  CLCMoney();
  ~CLCMoney();
  CLCMoney &operator=(const CLCMoney &other);

 private:
  // This single word is what CLCMoney's assignment copies.
  long m_word;
};
class QX_EXPORT CLCNumber {
 public:
  CLCNumber();
  ~CLCNumber();
  CLCNumber &operator=(const CLCNumber &other);

 private:
  // This single word is what CLCNumber's assignment copies.
  long m_word;
};

#endif
