// Regional settings: eras, the locale record with its defaults, the reads of
// the operating system's regional settings, customization and the global
// locale.
#include "qx/cmn/lclocale.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "mbutil/mbcore.h"
#include "qx/cmn/localeinfo.h"
#include "qx/cmn/mblocale.h"
#include "qxwin/locale.h"
#include "qxwin/profile.h"

// Passes the id, type and buffer straight to GetLocaleInfoA, narrowing only the integer types.
long OSGetLocaleInfo(unsigned long lcid, unsigned long type, char *buf, int size) {
  return GetLocaleInfoA(static_cast<LCID>(lcid), static_cast<LCTYPE>(type), buf, size);
}

// ---- eras -------------------------------------------------------------------

CEmperor::CEmperor() : m_firstYear(0), m_numYears(0) {}
// The long year arguments are narrowed to the 32-bit fields.
CEmperor::CEmperor(CGNString name, long firstYear, long numYears)
    : m_name(name), m_firstYear(static_cast<int32_t>(firstYear)), m_numYears(static_cast<int32_t>(numYears)) {}
CEmperor::CEmperor(const CEmperor &other) = default;
CEmperor &CEmperor::operator=(const CEmperor &other) = default;
CEmperor::~CEmperor() = default;

void CEmperor::Set(CGNString name, long firstYear, long numYears) {
  m_name = name;
  m_firstYear = static_cast<int32_t>(firstYear);
  m_numYears = static_cast<int32_t>(numYears);
}

// Returns 1 even when the name is empty.
unsigned char CEmperor::Emperor(CGNString &out) const {
  out = m_name;
  return 1;
}

long CEmperor::GetFirstYear() const { return m_firstYear; }

// An era counts as empty only when the name and both years are unset. The era lookups in CLCLocale
// stop at the first empty slot.
unsigned char CEmperor::IsEmpty() const { return m_name.IsEmpty() && m_firstYear == 0 && m_numYears == 0; }

// Returns the 1-based year inside this era, or 0 outside it; m_numYears of 0 leaves the era
// open-ended. For first year 1926 and 63 years: 1926 gives 1, 1988 gives 63, and 1989 gives 0
// because 1926 + 63 = 1989.
long CEmperor::EmperorYrFromGregorianYr(long year) const {
  if (year < m_firstYear) return 0;
  if (m_numYears != 0 && year >= static_cast<long>(m_firstYear) + m_numYears) return 0;
  return year - m_firstYear + 1;
}

// ---- the locale record ------------------------------------------------------

namespace {

// The starting m_lcid. For this id, Init takes the language abbreviation from the profile's "intl"
// section instead of asking the operating system.
constexpr unsigned long kUserDefault = 1024;
// The default room, in characters, for each read; Init also uses it as the size of its profile
// buffer.
constexpr int kReadRoom = 256;

// {language code, class, name}; codes compare without case, over their own
// length, with the first two characters of the language abbreviation.
struct LanguageRow {
  const char *code;
  int32_t langClass, langName;
};
// Init takes the first row whose code matches, so order matters. "no" and "nb" map to the same
// name, and when no row matches, the class and name stay 0.
constexpr LanguageRow kLanguages[] = {
    {"da", 4, 11}, {"nl", 4, 12}, {"en", 4, 13}, {"fi", 4, 14}, {"fr", 4, 15},  {"de", 4, 16},
    {"is", 4, 17}, {"it", 4, 18}, {"no", 4, 19}, {"nb", 4, 19}, {"pt", 4, 20},  {"es", 4, 21},
    {"sv", 4, 22}, {"cs", 2, 2},  {"hu", 2, 3},  {"pl", 2, 4},  {"ro", 2, 5},   {"el", 5, 23},
    {"et", 9, 27}, {"lv", 9, 28}, {"lt", 9, 29}, {"sk", 9, 6},  {"sl", 9, 7},   {"be", 3, 8},
    {"bg", 3, 9},  {"ru", 3, 10}, {"tr", 6, 24}, {"ar", 8, 26}, {"jp", 10, 30}, {"ko", 12, 32},
    {"zh", 11, 31}, {"zh-tw", 13, 33},
};
// Catches a row being added or dropped without the count being checked.
static_assert(sizeof kLanguages / sizeof kLanguages[0] == 32, "32 languages");
// The name values of the "en" and "jp" rows above, used by the English and Japanese tests.
constexpr int32_t kEnglish = 13, kJapanese = 30;

// Shift_JIS texts of the built-in eras, the AM/PM markers and unit words.
constexpr char kHeisei[] = "\x95\xbd\x90\xac";
constexpr char kShowa[] = "\x8f\xba\x98\x61";

// A Shift_JIS constant in the strings' code set (in a UTF-8 process, the
// UTF-8 of its characters); a code set that cannot hold the characters
// keeps the Shift_JIS bytes, as they always were.
CGNString FromShiftJis(const char *sjis) {
  // If the conversion fails, the result is built from the raw Shift_JIS bytes instead of the
  // converted text.
  std::string text;
  return CGNString(qxcmn::TextFromCodeSet(sjis, "shift_jis", text) ? text.c_str() : sjis);
}

// The English names InitDefault installs until Init reads the operating system's own.
const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char *const kMonthAbbrevs[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char *const kDayAbbrevs[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// One read of the operating system's settings, in the strings' own code
// set (room in characters): false leaves the field. A digit-group
// separator that begins with a no-break space (U+00A0) is read as a blank.
bool Read(unsigned long lcid, unsigned long type, CGNString &out, int room = kReadRoom) {
  std::u16string wide;
  if (!qxcmn::LocaleText(lcid, type, wide, room)) return false;
  if (type == LOCALE_STHOUSAND && !wide.empty() && wide[0] == u'\u00a0') wide = u" ";
  std::string text;
  // The UTF-16 text is converted to the strings' code set before it is stored.
  qxcmn::FromWide(wide.data(), wide.size(), text);
  // Stored through c_str, so an embedded NUL would cut the text short.
  out = text.c_str();
  return true;
}

// Parses with atoi, so text that does not start with a number stores 0 while still returning true;
// a read of "2" stores 2.
template <class Int>
bool ReadNumber(unsigned long lcid, unsigned long type, Int &out, int room = kReadRoom) {
  CGNString text;
  if (!Read(lcid, type, text, room)) return false;
  out = static_cast<Int>(std::atoi(static_cast<const char *>(text)));
  return true;
}

// The systems of the Windows 95 family and Win32s are never found here.
bool OSisWin95OrWin32s() { return false; }

}  // namespace

// Builds a record with no language, not customized and on the user-default id, holding only
// InitDefault's values. Nothing is read from the operating system until Init or SetLocale runs.
CLCLocale::CLCLocale()
    : m_isMultiByte(0),
      m_isUnicode(0),
      m_langClass(languageClass(0)),
      m_langName(languageName(0)),
      m_customized(0),
      m_lcid(kUserDefault) {
  InitDefault();
}

CLCLocale::CLCLocale(const CLCLocale &other) = default;
CLCLocale &CLCLocale::operator=(const CLCLocale &other) = default;
CLCLocale::~CLCLocale() = default;

// US-English defaults that stay in place for every field a later read fails to fill.
void CLCLocale::InitDefault() {
  m_timeFormat24 = 0;
  m_ampmPrefix = 0;
  m_timeLeadingZero = 0;
  m_timeSep = ":";
  m_calendarType = 1;
  m_optionalCalendar = 0;
  m_dateSep = "/";
  m_timeFormat = "hh:mm:ss tt";
  m_shortDateFormat = "M/d/yy";
  m_longDateFormat = "dddd, MMMM dd, yyyy";
  m_shortDateOrder = 0;
  m_longDateOrder = 0;
  m_century = 0;
  m_dayLeadingZero = 0;
  m_monthLeadingZero = 0;
  m_amString = "AM";
  m_pmString = "PM";
  for (int i = 0; i < 12; ++i) {
    m_monthNames[i] = kMonths[i];
    m_monthAbbrevs[i] = kMonthAbbrevs[i];
  }
  // The thirteenth slot is for calendars with a thirteenth month; Init fills it from
  // LOCALE_SMONTHNAME13 when that read succeeds.
  m_monthNames[12] = "";
  m_monthAbbrevs[12] = "";
  for (int i = 0; i < 7; ++i) {
    m_dayNames[i] = kDays[i];
    m_dayAbbrevs[i] = kDayAbbrevs[i];
  }
  m_longOrShort = 0;
  m_decNegativeNumFormat = 0;
  m_decLeadingZero = 0;
  m_decDecimalSymbol = ".";
  m_decNegativeSign = "-";
  m_decGrouping = "";
  m_decGroupSeparator = ",";
}

// The settings read from the operating system, in the order Init reads
// them; the groups say which rows the control-panel rereads take again.
enum : unsigned { kInitOnly = 0, kDateGroup = 1, kTimeGroup = 2 };

// Table-driven read of the numeric and text settings. With kInitOnly every row is read; with a
// group, only the rows carrying that bit are read. Because kInitOnly is 0, rows tagged with it are
// skipped by every group reread. For example, ReadSettings(kTimeGroup) touches only the time
// separator, time format, 24-hour flag, marker position and time leading zero.
void CLCLocale::ReadSettings(unsigned group) {
  struct Row {
    LCTYPE type;
    CGNString CLCLocale::*text;
    int32_t CLCLocale::*number;
    unsigned char CLCLocale::*flag;
    unsigned groups;
  };
  // Each row sets exactly one of the text, number or flag member pointers, so each row feeds
  // exactly one field.
  static const Row kRows[] = {
      {LOCALE_ICALENDARTYPE, nullptr, &CLCLocale::m_calendarType, nullptr, kInitOnly},
      {LOCALE_IOPTIONALCALENDAR, nullptr, &CLCLocale::m_optionalCalendar, nullptr, kInitOnly},
      {LOCALE_SDATE, &CLCLocale::m_dateSep, nullptr, nullptr, kDateGroup},
      {LOCALE_STIME, &CLCLocale::m_timeSep, nullptr, nullptr, kTimeGroup},
      {LOCALE_STIMEFORMAT, &CLCLocale::m_timeFormat, nullptr, nullptr, kTimeGroup},
      {LOCALE_SSHORTDATE, &CLCLocale::m_shortDateFormat, nullptr, nullptr, kDateGroup},
      {LOCALE_SLONGDATE, &CLCLocale::m_longDateFormat, nullptr, nullptr, kDateGroup},
      {LOCALE_IDATE, nullptr, &CLCLocale::m_shortDateOrder, nullptr, kDateGroup},
      {LOCALE_ILDATE, nullptr, &CLCLocale::m_longDateOrder, nullptr, kDateGroup},
      {LOCALE_ITIME, nullptr, &CLCLocale::m_timeFormat24, nullptr, kTimeGroup},
      {LOCALE_ITIMEMARKPOSN, nullptr, &CLCLocale::m_ampmPrefix, nullptr, kTimeGroup},
      {LOCALE_ICENTURY, nullptr, &CLCLocale::m_century, nullptr, kDateGroup},
      {LOCALE_ITLZERO, nullptr, &CLCLocale::m_timeLeadingZero, nullptr, kTimeGroup},
      {LOCALE_IDAYLZERO, nullptr, &CLCLocale::m_dayLeadingZero, nullptr, kDateGroup},
      {LOCALE_IMONLZERO, nullptr, &CLCLocale::m_monthLeadingZero, nullptr, kDateGroup},
      {LOCALE_SGROUPING, &CLCLocale::m_decGrouping, nullptr, nullptr, kInitOnly},
      {LOCALE_INEGNUMBER, nullptr, &CLCLocale::m_decNegativeNumFormat, nullptr, kInitOnly},
      {LOCALE_ILZERO, nullptr, nullptr, &CLCLocale::m_decLeadingZero, kInitOnly},  // a 3-byte read
      {LOCALE_SDECIMAL, &CLCLocale::m_decDecimalSymbol, nullptr, nullptr, kInitOnly},
      {LOCALE_STHOUSAND, &CLCLocale::m_decGroupSeparator, nullptr, nullptr, kInitOnly},
  };
  for (const Row &r : kRows) {
    // A group reread skips rows outside that group and keeps whatever those fields already hold.
    if (group != kInitOnly && (r.groups & group) == 0) continue;
    if (r.text != nullptr) Read(m_lcid, r.type, this->*r.text);
    if (r.number != nullptr) ReadNumber(m_lcid, r.type, this->*r.number);
    // Flags are read through ReadNumber with a room of 3 instead of the default.
    if (r.flag != nullptr) ReadNumber(m_lcid, r.type, this->*r.flag, 3);
  }
}

// Refreshes the AM and PM markers; a failed read keeps the current marker.
void CLCLocale::ReadMarkers() {
  if (OSisWin95OrWin32s() && m_langName == kJapanese) return;
  Read(m_lcid, LOCALE_S1159, m_amString);
  Read(m_lcid, LOCALE_S2359, m_pmString);
}

// A customized record keeps its own date values; only an uncustomized one rereads the date rows.
void CLCLocale::InitControlPanelDateSettings() {
  if (!m_customized) ReadSettings(kDateGroup);
}

// The time reread also refreshes the AM/PM markers, since they belong to the time display.
void CLCLocale::InitControlPanelTimeSettings() {
  if (m_customized) return;
  ReadSettings(kTimeGroup);
  ReadMarkers();
}

// Fills the record in a fixed order: language, numeric and text settings, markers, day and month
// names, then the built-in eras. Last, when this record is not customized, it copies the global
// locale's customization. Returns true only when a language abbreviation was found.
unsigned char CLCLocale::Init() {
  m_langClass = languageClass(0);
  m_langName = languageName(0);
  // The short-circuit keeps the user-default id from being passed to Read. A failed read for any
  // other id also falls back to the profile.
  if (m_lcid == kUserDefault || !Read(m_lcid, LOCALE_SABBREVLANGNAME, m_langAbbrev)) {
    char lang[kReadRoom];
    GetProfileStringA("intl", "sLanguage", "", lang, sizeof lang);
    m_langAbbrev = lang;
  }
  std::string two = static_cast<const char *>(m_langAbbrev);
  if (two.size() > 2) two.resize(2);
  for (const LanguageRow &row : kLanguages) {
    size_t n = std::strlen(row.code);
    // Only the first two characters of the abbreviation are compared, without case. "ENU" becomes
    // "EN", matches the "en" row and gives class 4 and name 13.
    if (n > two.size() || strncasecmp(row.code, two.c_str(), n) != 0) continue;
    m_langClass = languageClass(row.langClass);
    m_langName = languageName(row.langName);
    break;
  }
  // Classes 10, 11 and 13 are those of the "jp", "zh" and "zh-tw" rows.
  m_isMultiByte = m_langClass == 10 || m_langClass == 11 || m_langClass == 13;

  ReadSettings(kInitOnly);
  if (OSisWin95OrWin32s() && m_langName == kJapanese) {
    m_amString = FromShiftJis("\x8c\xdf\x91\x4f");
    m_pmString = FromShiftJis("\x8c\xdf\x8c\xe3");
  }
  ReadMarkers();
  for (int i = 0; i < 7; ++i) {
    Read(m_lcid, LOCALE_SDAYNAME1 + i, m_dayNames[i]);
    Read(m_lcid, LOCALE_SABBREVDAYNAME1 + i, m_dayAbbrevs[i]);
  }
  for (int i = 0; i < 12; ++i) {
    Read(m_lcid, LOCALE_SMONTHNAME1 + i, m_monthNames[i]);
    Read(m_lcid, LOCALE_SABBREVMONTHNAME1 + i, m_monthAbbrevs[i]);
  }
  Read(m_lcid, LOCALE_SMONTHNAME13, m_monthNames[12]);
  Read(m_lcid, LOCALE_SABBREVMONTHNAME13, m_monthAbbrevs[12]);

  // Both values are set on every Init after the settings read, so the calendar type ends as 1
  // whatever was read above.
  m_longOrShort = 0;
  m_calendarType = 1;
  // Slot 0 is open-ended from 1989 and slot 1 runs 63 years from 1926. Slot 2 is not set here, so
  // a default-constructed third slot stops the era lookups.
  m_emperors[0].Set(FromShiftJis(kHeisei), 1989, 0);
  m_emperors[1].Set(FromShiftJis(kShowa), 1926, 63);

  if (!m_customized) {
    CLCGlobalLocale *global = CLCGlobalLocale::Instance();
    // Instance publishes the global pointer before calling its Init, so during the global's own
    // Init this call returns this record. The comparison keeps it from copying its own values. The
    // call also creates the global on first use.
    if (global != this && global->Customized()) {
      CGNString timeFormat, shortDate, longDate, grouping, decimal, sign, separator, name;
      long longOrShort = 0, negative = 0;
      unsigned char zero = 0;
      global->TimeFormatString(timeFormat);
      global->DateFormatString(1, shortDate);
      global->DateFormatString(2, longDate);
      longOrShort = global->LongOrShort();
      global->GetDecNumDigitsInGroup(grouping);
      negative = global->GetDecNegativeNumFormat();
      zero = global->GetDecDisplayLeadingZeroes();
      global->GetDecDecimalSymbol(decimal);
      global->GetDecNegativeSign(sign);
      global->GetDecDigitGroupSeparator(separator);
      name = global->m_localeName;
      // Customize marks this record customized, so later control-panel rereads leave the copied
      // values in place.
      Customize(timeFormat, shortDate, longDate, longOrShort, grouping, negative, zero, decimal, sign, separator,
                name);
    }
  }
  return !m_langAbbrev.IsEmpty();
}

// Runs Init first, so the values copied out are fresh from the operating system, plus any global
// customization, rather than the record's current fields.
void CLCLocale::GetDefaults(CGNString &timeFormat, CGNString &shortDateFormat, CGNString &longDateFormat,
                            long &longOrShort, CGNString &grouping, long &negativeNumFormat,
                            unsigned char &leadingZero, CGNString &decimalSymbol, CGNString &negativeSign,
                            CGNString &groupSeparator, CGNString &localeName) {
  Init();
  timeFormat = m_timeFormat;
  shortDateFormat = m_shortDateFormat;
  longDateFormat = m_longDateFormat;
  longOrShort = m_longOrShort;
  grouping = m_decGrouping;
  negativeNumFormat = m_decNegativeNumFormat;
  leadingZero = m_decLeadingZero;
  decimalSymbol = m_decDecimalSymbol;
  negativeSign = m_decNegativeSign;
  groupSeparator = m_decGroupSeparator;
  localeName = m_localeName;
}

// Order matters: the lcid must be known before Init reads with it.
void CLCLocale::SetLocale(CGNString name) {
  m_localeName = name;
  mbOpenLocale(static_cast<const char *>(name), 2, nullptr);
  m_lcid = static_cast<uint32_t>(LocaleInfo::GetLcidOfLocale(static_cast<const char *>(name)));
  Init();
}

// Empty format and symbol texts keep the current values, but the long/short choice, grouping,
// negative format and leading-zero flag are replaced every time. The locale switch runs first, so
// its Init cannot overwrite the values applied after it.
void CLCLocale::Customize(CGNString timeFormat, CGNString shortDateFormat, CGNString longDateFormat,
                          long longOrShort, CGNString grouping, long negativeNumFormat, unsigned char leadingZero,
                          CGNString decimalSymbol, CGNString negativeSign, CGNString groupSeparator,
                          CGNString localeName) {
  if (localeName != m_localeName) SetLocale(localeName);
  if (!timeFormat.IsEmpty()) {
    m_timeFormat = timeFormat;
    const char *text = static_cast<const char *>(timeFormat);
    m_timeFormat24 = std::strchr(text, 'H') != nullptr ? 1 : 0;
    // Skips the leading run of time-field letters and blanks. "HH:mm:ss" sets the 24-hour flag and
    // a ':' separator, "hh.mm tt" gives '.', and a format that starts with a quote or holds only
    // those characters keeps the old separator.
    const char *sep = text + std::strspn(text, " hHmst");
    // The separator is that whole character, of however many bytes.
    if (*sep != '\0' && *sep != '\'')
      m_timeSep = std::string(sep, static_cast<size_t>(qxcmn::TextCharBytes(sep))).c_str();
  }
  if (!shortDateFormat.IsEmpty()) m_shortDateFormat = shortDateFormat;
  if (!longDateFormat.IsEmpty()) m_longDateFormat = longDateFormat;
  m_longOrShort = static_cast<int32_t>(longOrShort);
  m_decGrouping = grouping;
  m_decNegativeNumFormat = static_cast<int32_t>(negativeNumFormat);
  m_decLeadingZero = leadingZero;
  if (!decimalSymbol.IsEmpty()) m_decDecimalSymbol = decimalSymbol;
  if (!negativeSign.IsEmpty()) m_decNegativeSign = negativeSign;
  if (!groupSeparator.IsEmpty()) m_decGroupSeparator = groupSeparator;
  m_customized = 1;
}

// Each generated getter copies one text field out and returns 1.
#define QX_COPY_OUT(name, field)                     \
  unsigned char CLCLocale::name(CGNString &out) const { \
    out = field;                                     \
    return 1;                                        \
  }
QX_COPY_OUT(TimeFormatString, m_timeFormat)
QX_COPY_OUT(DateSep, m_dateSep)
QX_COPY_OUT(TimeSep, m_timeSep)
QX_COPY_OUT(GetDecDecimalSymbol, m_decDecimalSymbol)
QX_COPY_OUT(GetDecDigitGroupSeparator, m_decGroupSeparator)
QX_COPY_OUT(GetDecNegativeSign, m_decNegativeSign)
QX_COPY_OUT(GetDecNumDigitsInGroup, m_decGrouping)
#undef QX_COPY_OUT

#define QX_COPY_INDEXED(name, field)                             \
  unsigned char CLCLocale::name(long index, CGNString &out) const { \
    out = field[index];                                          \
    return 1;                                                    \
  }
QX_COPY_INDEXED(MonthName, m_monthNames)
QX_COPY_INDEXED(MonthAbbrev, m_monthAbbrevs)
QX_COPY_INDEXED(DayName, m_dayNames)
QX_COPY_INDEXED(DayAbbrev, m_dayAbbrevs)
#undef QX_COPY_INDEXED

unsigned char CLCLocale::Emperor(long slot, CGNString &out) const { return m_emperors[slot].Emperor(out); }
// A slot outside 0 to 2 yields an empty era instead of reading past the array.
CEmperor CLCLocale::GetEmperorSlot(long slot) const {
  return slot >= 0 && slot < 3 ? m_emperors[slot] : CEmperor();
}
CGNString CLCLocale::GetAMString() const { return m_amString; }
CGNString CLCLocale::GetPMString() const { return m_pmString; }
long CLCLocale::GetCalendarType() const { return m_calendarType; }
long CLCLocale::GetTimeFormat24() const { return m_timeFormat24; }
long CLCLocale::GetAMPMPrefix() const { return m_ampmPrefix; }
long CLCLocale::LongOrShort() const { return m_longOrShort; }
long CLCLocale::GetDecNegativeNumFormat() const { return m_decNegativeNumFormat; }
unsigned long CLCLocale::GetLocaleId() const { return m_lcid; }
unsigned char CLCLocale::GetDecDisplayLeadingZeroes() const { return m_decLeadingZero; }
unsigned char CLCLocale::Customized() const { return m_customized; }
unsigned char CLCLocale::IsMultiByte() const { return m_isMultiByte; }
unsigned char CLCLocale::IsUnicode() const { return m_isUnicode; }
languageClass CLCLocale::GetLang() const { return m_langClass; }
languageName CLCLocale::GetLangName() const { return m_langName; }
unsigned char CLCLocale::LocaleIsEnglish() const { return m_langName == kEnglish; }
unsigned char CLCLocale::LocaleIsJapanese() const { return m_langName == kJapanese; }

void CLCLocale::SetDateSep(CGNString value) { m_dateSep = value; }
void CLCLocale::SetTimeSep(CGNString value) { m_timeSep = value; }
void CLCLocale::SetCalendarType(long value) { m_calendarType = static_cast<int32_t>(value); }
void CLCLocale::SetLongOrShort(long value) { m_longOrShort = static_cast<int32_t>(value); }
void CLCLocale::SetCustomized(unsigned char value) { m_customized = value; }

// Uses the stored long/short choice.
unsigned char CLCLocale::DateFormatString(CGNString &out) const { return DateFormatString(m_longOrShort, out); }

// Only 2 selects the long format; any other value gives the short one.
unsigned char CLCLocale::DateFormatString(long which, CGNString &out) const {
  out = which == 2 ? m_longDateFormat : m_shortDateFormat;
  return 1;
}

// Same choice as the getter: 2 sets the long format and anything else sets the short one.
void CLCLocale::SetDateFormatString(long which, CGNString value) {
  (which == 2 ? m_longDateFormat : m_shortDateFormat) = value;
}

// Zero selects AM and any other value selects PM.
unsigned char CLCLocale::AMPMMarker(long which, CGNString &out) const {
  out = which != 0 ? m_pmString : m_amString;
  return 1;
}

void CLCLocale::SetAMPMMarker(long which, CGNString value) { (which != 0 ? m_pmString : m_amString) = value; }

// Eras are tried in slot order, the open-ended one first. 1989 yields the slot-0 name and 1; 1925
// is covered by neither built-in era, so the result is 0 and name is untouched.
unsigned char CLCLocale::EmperorFromGregorianYr(long year, CGNString &name) const {
  for (const CEmperor &era : m_emperors) {
    if (era.IsEmpty()) break;
    if (era.EmperorYrFromGregorianYr(year) != 0) return era.Emperor(name);
  }
  return 0;
}

// A year no era covers comes back unchanged. 1930 misses slot 0 because it is before 1989, and
// slot 1 gives 1930 - 1926 + 1 = 5.
long CLCLocale::EmperorYrFromGregorianYr(long year) const {
  for (const CEmperor &era : m_emperors) {
    if (era.IsEmpty()) break;
    if (long y = era.EmperorYrFromGregorianYr(year)) return y;
  }
  return year;
}

// The inverse of the era year, with no range check: era year 5 of the 1926 era gives 1926 + 5 - 1
// = 1930.
long CLCLocale::GregorianYrFromEmperorYr(CEmperor era, long eraYear) const {
  return era.GetFirstYear() + eraYear - 1;
}

// Unit words exist only for Japanese locales; every other locale gets an empty text.
void CLCLocale::UnitChar(const char *word, CGNString &out) const {
  if (LocaleIsJapanese())
    out = FromShiftJis(word);
  else
    out = "";
}
void CLCLocale::YearChar(CGNString &out) const { UnitChar("\x94\x4e", out); }
void CLCLocale::MonthChar(CGNString &out) const { UnitChar("\x8c\x8e", out); }
void CLCLocale::DayChar(CGNString &out) const { UnitChar("\x93\xfa", out); }
void CLCLocale::HourChar(CGNString &out) const { UnitChar("\x8e\x9e", out); }
void CLCLocale::MinuteChar(CGNString &out) const { UnitChar("\x95\xaa", out); }
void CLCLocale::SecondChar(CGNString &out) const { UnitChar("\x95\x62", out); }

// out needs room for three chars. "ENU" gives "EN", an empty abbreviation gives an empty suffix,
// and a one-character abbreviation copies its terminator into out[1].
void CLCLocale::GetFileSuffix(char *out) const {
  const char *abbrev = static_cast<const char *>(m_langAbbrev);
  out[0] = abbrev[0];
  out[1] = abbrev[0] != '\0' ? abbrev[1] : '\0';
  out[2] = '\0';
}

// Replaces each '.' with the regional symbol. It returns true and rewrites text only when that
// symbol is not ".". For example, "1.5" with "," becomes "1,5" and returns true, while text
// without a '.' is left alone and returns false.
unsigned char CLCLocale::RegionalizeDecimalSeparator(CGNString &text) const {
  std::string in = static_cast<const char *>(text), out;
  bool changed = false;
  for (char c : in) {
    if (c == '.') {
      out += static_cast<const char *>(m_decDecimalSymbol);
      changed = changed || m_decDecimalSymbol != ".";
    } else {
      out += c;
    }
  }
  if (changed) text = out.c_str();
  return changed;
}

// ---- the global locale and the facets ---------------------------------------

CLCGlobalLocale *CLCGlobalLocale::m_pInstance = nullptr;

// Creates the global on first use and sets the pointer before Init, so the Instance call inside
// Init sees this object.
CLCGlobalLocale *CLCGlobalLocale::Instance() {
  if (m_pInstance == nullptr) {
    m_pInstance = new CLCGlobalLocale();
    m_pInstance->Init();
  }
  return m_pInstance;
}

// After Free, the next Instance call builds and initializes a new global.
void CLCGlobalLocale::Free() {
  delete m_pInstance;
  m_pInstance = nullptr;
  LocaleInfo::Free();
}

CLCDateTime::CLCDateTime() : m_words{0, 0} {}
CLCDateTime::~CLCDateTime() {}
// Assignment copies both stored words.
CLCDateTime &CLCDateTime::operator=(const CLCDateTime &other) {
  m_words[0] = other.m_words[0];
  m_words[1] = other.m_words[1];
  return *this;
}
CLCDecimal::CLCDecimal() {}
CLCDecimal::~CLCDecimal() {}
CLCDecimal &CLCDecimal::operator=(const CLCDecimal &) { return *this; }
CLCMoney::CLCMoney() : m_word(0) {}
CLCMoney::~CLCMoney() {}
CLCMoney &CLCMoney::operator=(const CLCMoney &other) {
  m_word = other.m_word;
  return *this;
}
CLCNumber::CLCNumber() : m_word(0) {}
CLCNumber::~CLCNumber() {}
CLCNumber &CLCNumber::operator=(const CLCNumber &other) {
  m_word = other.m_word;
  return *this;
}
