// The date and time settings file of the locale record, the format lists
// offered for choosing a format, and the short locale string.
#include <cstdlib>
#include <string>

#include "qx/cmn/lclocale.h"
#include "qxwin/profile.h"

namespace {

// Loads the date and time fields of a CLCLocale from one section of a private profile file, and
// hands out fixed lists of format patterns and a shortened locale string. LoadIniDateTimeSettings
// passes each field's current value as the fallback, so a key that is absent leaves its field
// unchanged. The older layout's two date keys are converted through the two Convert methods, which
// run only after DateSeparator has been read. The format lists are static arrays returned by
// pointer.
constexpr unsigned kValueRoom = 1024;  // reads take at most 1023 bytes

// GetPrivateProfileStringA copies the fallback into value when the section or key is absent, so
// value is always filled.
CGNString ReadText(const char *section, const char *key, const CGNString &fallback, const char *file) {
  char value[kValueRoom];
  GetPrivateProfileStringA(section, key, static_cast<const char *>(fallback), value, sizeof value, file);
  return CGNString(value);
}

// The fallback goes in as decimal text, so an absent key returns it unchanged; stored text that
// atol cannot parse, such as "abc", gives 0 and not the fallback.
long ReadNumber(const char *section, const char *key, long fallback, const char *file) {
  std::string text = std::to_string(fallback);
  CGNString value = ReadText(section, key, CGNString(text.c_str()), file);
  return std::atol(static_cast<const char *>(value));
}

void Write(const char *section, const char *key, const CGNString &value, const char *file) {
  WritePrivateProfileStringA(section, key, static_cast<const char *>(value), file);
}

// Four entries with no end marker, so callers of TimeFormats must stop after four; the two date
// lists below end with an empty string.
const char *kTimeFormats[] = {"h:mm:ss tt", "hh:mm:ss tt", "H:mm:ss", "HH:mm:ss"};

const char *kShortDateFormats[] = {
    "MM/dd/yyyy", "MM/dd/yy", "MM/d/yyyy", "MM/d/yy", "M/dd/yyyy", "M/dd/yy", "M/d/yyyy", "M/d/yy",
    "dd/MM/yyyy", "dd/MM/yy", "dd/M/yyyy", "dd/M/yy", "d/MM/yyyy", "d/MM/yy", "d/M/yyyy", "d/M/yy",
    "yyyy/MM/dd", "yyyy/MM/d", "yyyy/M/dd", "yyyy/M/d", "yy/MM/dd", "yy/MM/d", "yy/M/dd", "yy/M/d",
    "",
};

const char *kLongDateFormats[] = {
    "dd MMMM, yyyy", "dd MMMM, yy", "dd MMM, yyyy", "dd MMM, yy", "d MMMM, yyyy", "d MMMM, yy", "d MMM, yyyy",
    "d MMM, yy", "MMMM dd, yyyy", "MMMM dd, yy", "MMMM d, yyyy", "MMMM d, yy", "MMM dd, yyyy", "MMM dd, yy",
    "MMM d, yyyy", "MMM d, yy",
    "dddd, MMMM dd, yyyy", "dddd, MMMM dd, yy", "dddd, MMMM d, yyyy", "dddd, MMMM d, yy", "dddd, dd MMMM, yyyy",
    "dddd, dd MMMM, yy", "dddd, d MMMM, yyyy", "dddd, d MMMM, yy", "dddd, MMM dd, yyyy", "dddd, MMM dd, yy",
    "dddd, MMM d, yyyy", "dddd, MMM d, yy", "dddd, dd MMM, yyyy", "dddd, dd MMM, yy", "dddd, d MMM, yyyy",
    "dddd, d MMM, yy",
    "ddd, MMMM dd, yyyy", "ddd, MMMM dd, yy", "ddd, MMMM d, yyyy", "ddd, MMMM d, yy", "ddd, dd MMMM, yyyy",
    "ddd, dd MMMM, yy", "ddd, d MMMM, yyyy", "ddd, d MMMM, yy", "ddd, MMM dd, yyyy", "ddd, MMM dd, yy",
    "ddd, MMM d, yyyy", "ddd, MMM d, yy", "ddd, dd MMM, yyyy", "ddd, dd MMM, yy", "ddd, d MMM, yyyy",
    "ddd, d MMM, yy",
    "",
};

static_assert(sizeof kTimeFormats / sizeof kTimeFormats[0] == 4, "4 time formats, no end marker");
static_assert(sizeof kShortDateFormats / sizeof kShortDateFormats[0] == 24 + 1, "24 short formats and the end");
static_assert(sizeof kLongDateFormats / sizeof kLongDateFormats[0] == 48 + 1, "48 long formats and the end");

}  // namespace

void CLCLocale::LoadIniDateTimeSettings(const char *section, CGNString &file) {
  // A customized locale keeps every field: nothing is read, converted or written back.
  if (m_customized || section == nullptr) return;
  const char *path = static_cast<const char *>(file);
  // Read before the conversions below because ConvertOldImportShortDateFormat builds its result
  // from m_dateSep.
  m_dateSep = ReadText(section, "DateSeparator", m_dateSep, path);
  // The older layout's formats are converted once and the keys zeroed.
  CGNString old = ReadText(section, "LongDateFormat", CGNString(""), path);
  // Writing "0" back makes the next load skip this conversion. The converted format goes under the
  // new key, so the read of that key further down returns it.
  if (!old.IsEmpty() && old != "0") {
    ConvertOldImportLongDateFormat(old);
    Write(section, "LongDateFormat", CGNString("0"), path);
    Write(section, "NewLongDateFormat", m_longDateFormat, path);
  }
  old = ReadText(section, "ShortDateFormat", CGNString(""), path);
  if (!old.IsEmpty() && old != "0") {
    ConvertOldImportShortDateFormat(old);
    Write(section, "ShortDateFormat", CGNString("0"), path);
    Write(section, "NewShortDateFormat", m_shortDateFormat, path);
  }
  m_longDateFormat = ReadText(section, "newLongDateFormat", m_longDateFormat, path);
  m_shortDateFormat = ReadText(section, "newShortDateFormat", m_shortDateFormat, path);
  m_calendarType = static_cast<int32_t>(ReadNumber(section, "CalendarType", m_calendarType, path));
  m_longOrShort = static_cast<int32_t>(ReadNumber(section, "DateDisplayMode", m_longOrShort, path));
  m_timeSep = ReadText(section, "TimeSeparator", m_timeSep, path);
  m_amString = ReadText(section, "AMString", m_amString, path);
  m_pmString = ReadText(section, "PMString", m_pmString, path);
  m_timeFormat24 = static_cast<int32_t>(ReadNumber(section, "24HourTimeFormat", m_timeFormat24, path));
  m_ampmPrefix = static_cast<int32_t>(ReadNumber(section, "AMPMPrefix", m_ampmPrefix, path));
}

// Any text that does not begin with "ddd' " gets the month-first default. With that prefix, a
// sixth character 'd' picks day-first and 'y' picks year-first, so "ddd' y..." becomes "dddd, yyyy
// MMMM d". text[5] is within the string because all five prefix characters matched.
void CLCLocale::ConvertOldImportLongDateFormat(CGNString &old) {
  const char *text = static_cast<const char *>(old);
  const char *result = "dddd, MMMM d, yyyy";
  if (std::string(text).compare(0, 5, "ddd' ") == 0) {
    switch (text[5]) {
      case 'd': result = "dddd, d MMMM, yyyy"; break;
      case 'y': result = "dddd, yyyy MMMM d"; break;
      default: break;
    }
  }
  m_longDateFormat = result;
}

// Only the first character of the old format decides the order. With m_dateSep "/", an old
// "dd/MM/yy" becomes "d/M/yy", "yy..." becomes "yy/M/d", and anything else becomes "M/d/yy". The
// caller passes only non-empty text.
void CLCLocale::ConvertOldImportShortDateFormat(CGNString &old) {
  std::string s = static_cast<const char *>(m_dateSep);
  std::string result;
  switch (static_cast<const char *>(old)[0]) {
    case 'd': result = "d" + s + "M" + s + "yy"; break;
    case 'y': result = "yy" + s + "M" + s + "d"; break;
    default: result = "M" + s + "d" + s + "yy"; break;
  }
  m_shortDateFormat = result.c_str();
}

const char **CLCLocale::TimeFormats() { return kTimeFormats; }
const char **CLCLocale::ShortDateFormats() { return kShortDateFormats; }
const char **CLCLocale::LongDateFormats() { return kLongDateFormats; }

// Keeps the first five characters of a name that is six or more long, so "es_ES_T" becomes "es_ES"
// while "en_US" and "en" are unchanged; always returns 1.
unsigned char CLCLocale::GetShortLocaleString(CGNString &locale) {
  std::string text = static_cast<const char *>(locale);
  if (text.size() >= 6) locale = text.substr(0, 5).c_str();
  return 1;
}
