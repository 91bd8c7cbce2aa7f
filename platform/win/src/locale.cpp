// Locale information over ICU's data, with the user's overrides from the
// registry store (HKCU "Control Panel\International"), which apply to the
// process locale (LCID 0, 0x400, 0x800) unless LOCALE_NOUSEROVERRIDE is set.
//
// Names (days, months, AM/PM) come from ICU's date format symbols. Date and
// time pictures are ICU's short date, long date and medium time patterns
// rewritten into the Windows picture letters; the separators, orders and
// leading-zero settings are read off those pictures, so an overridden
// "sShortDate" also changes "iDate", "sDate", "iDayLZero" and the like unless
// they are overridden themselves.
#include "qxwin/locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qxwin/registry_w.h"
#include "utf16.h"

// Reported by RunQuery for a type this file cannot answer, or for LOCALE_RETURN_NUMBER on a text
// type.
#define ERROR_INVALID_FLAGS 1004L

namespace {

// The key under HKEY_CURRENT_USER whose string values ReadOverride reads as the user's overrides.
constexpr const char *kInternationalKey = "Control Panel\\International";

// ---- the locale a query is about ------------------------------------------

bool ResolveLocale(LCID lcid, icu::Locale &out) {
  // The three default values all mean ICU's default locale. Any other LCID is mapped through ICU,
  // and fails when ICU knows no name for it or builds a bogus locale.
  if (lcid == 0 || lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT) {
    out = icu::Locale::getDefault();
    return true;
  }
  char name[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = uloc_getLocaleForLCID(lcid, name, sizeof name, &status);
  if (U_FAILURE(status) || n <= 0) return false;
  out = icu::Locale(name);
  return !out.isBogus();
}

// Only these LCIDs get user overrides; an explicit LCID, even that of the user's own locale, gets
// ICU's data alone.
bool IsDefaultLcid(LCID lcid) {
  return lcid == 0 || lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT;
}

// ---- code-page text ---------------------------------------------------------

std::string ToAcp(const std::u16string &text) {
  // Measures first, then converts into a string of exactly that size. Empty input or a failed
  // measure gives an empty string, and no terminator is added here.
  if (text.empty()) return std::string();
  const LPCWSTR src = reinterpret_cast<LPCWSTR>(text.data());
  int n = WideCharToMultiByte(CP_ACP, 0, src, (int)text.size(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_ACP, 0, src, (int)text.size(), &out[0], n, nullptr, nullptr);
  return out;
}

std::u16string U16(const icu::UnicodeString &s) {
  // Copies ICU's UTF-16 units as they are.
  return std::u16string(reinterpret_cast<const char16_t *>(s.getBuffer()), (size_t)s.length());
}

// ICU's pictures and separators use Unicode space separators (U+00A0 and
// U+202F in en_US times and the French group separator, U+2009 elsewhere)
// that the ANSI code pages cannot hold or that parsers do not read as a
// blank: they become a plain blank, as a no-break space always did. The
// ideographic space stays, a character of the East Asian code pages.
std::u16string BlankSpaceSeparators(std::u16string text) {
  for (char16_t &c : text)
    if (c != u' ' && c != u'\u3000' && u_charType(c) == U_SPACE_SEPARATOR) c = u' ';
  return text;
}

// ---- user overrides -----------------------------------------------------

bool ReadOverride(const char *name, std::u16string &out) {
  // Types without a value name are never overridden.
  if (!name) return false;
  std::u16string key, value_name;
  qxwin::Utf8ToUtf16(kInternationalKey, &key);
  qxwin::Utf8ToUtf16(name, &value_name);
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(key.c_str()), 0, KEY_QUERY_VALUE, &handle) !=
      ERROR_SUCCESS)
    return false;
  WCHAR buffer[256];
  // The size is given in bytes, one unit short of the buffer.
  DWORD size = sizeof buffer - sizeof(WCHAR);
  DWORD type = 0;
  LSTATUS rc = RegQueryValueExW(handle, reinterpret_cast<LPCWSTR>(value_name.c_str()), nullptr, &type,
                                reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(handle);
  // Any status other than success, or a type other than REG_SZ or REG_EXPAND_SZ, leaves the
  // default in force. REG_EXPAND_SZ text is taken without expanding variables.
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // Bytes become UTF-16 units: "d.M" stored with its terminator is 8 bytes, which is 4 units and
  // then 3 once the zero is dropped.
  size_t units = size / sizeof(WCHAR);
  while (units > 0 && buffer[units - 1] == 0) --units;  // the stored terminator
  out.assign(reinterpret_cast<const char16_t *>(buffer), units);
  return true;
}

// ---- pictures -----------------------------------------------------------

// Rewrites an ICU date/time pattern into a Windows picture: d, dd, ddd, dddd,
// M..MMMM, yy, yyyy, h, hh, H, HH, m, mm, s, ss, tt, g; quoted literals stay.
std::u16string PictureFromPattern(const icu::UnicodeString &pattern) {
  std::u16string out;
  const int32_t n = pattern.length();
  // Walks the pattern in runs of one repeated letter and maps each run by its length. "EEEE, MMMM
  // d, y" becomes "dddd, MMMM d, yyyy", and "h:mm:ss a" becomes "h:mm:ss tt".
  for (int32_t i = 0; i < n;) {
    char16_t c = pattern.charAt(i);
    // A quoted literal is copied along with its quotes. An unclosed quote copies through to the
    // end, and "''" is copied as two quotes.
    if (c == u'\'') {
      int32_t j = i + 1;
      while (j < n && pattern.charAt(j) != u'\'') ++j;
      for (int32_t k = i; k <= j && k < n; ++k) out.push_back(pattern.charAt(k));
      i = j + 1;
      continue;
    }
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
      out.push_back(c);
      ++i;
      continue;
    }
    int32_t run = 1;
    while (i + run < n && pattern.charAt(i + run) == c) ++run;
    i += run;
    auto repeat = [&out](char16_t letter, int32_t count) { out.append((size_t)count, letter); };
    switch (c) {
      case u'd': repeat(u'd', run > 2 ? 2 : run); break;
      // Weekday fields give ddd for up to three letters and dddd for four or more; E, c and e all
      // count as weekdays.
      case u'E': case u'c': case u'e': repeat(u'd', run >= 4 ? 4 : 3); break;
      case u'M': case u'L': repeat(u'M', run > 4 ? 4 : run); break;
      // Only a two-letter year stays yy; y, yyy and yyyy all become yyyy.
      case u'y': case u'Y': case u'u': repeat(u'y', run == 2 ? 2 : 4); break;
      // K is written as h and k as H, keeping the 12- or 24-hour clock of the pattern.
      case u'h': case u'K': repeat(u'h', run > 2 ? 2 : run); break;
      case u'H': case u'k': repeat(u'H', run > 2 ? 2 : run); break;
      case u'm': repeat(u'm', run > 2 ? 2 : run); break;
      case u's': repeat(u's', run > 2 ? 2 : run); break;
      // Any day-period field, whether a, b or B, becomes the AM/PM marker tt.
      case u'a': case u'b': case u'B': repeat(u't', 2); break;
      case u'G': repeat(u'g', run > 2 ? 2 : run); break;
      default: break;  // letters without a Windows counterpart are dropped
    }
  }
  // Literal blanks left at either end by dropped letters go too.
  while (!out.empty() && out.back() == u' ') out.pop_back();
  while (!out.empty() && out.front() == u' ') out.erase(out.begin());
  return out;
}

// What a picture says about its fields: the order of day, month and year, the
// first separator, leading zeros, century, 24-hour clock.
struct PictureFacts {
  int order = -1;  // 0 M-d-y, 1 d-M-y, 2 y-M-d
  std::u16string separator;
  // Each flag is 0 or 1. The day, month and century flags come from the first field of that kind,
  // while hour24 and hour_zero come from the last hour field.
  int day_zero = 0, month_zero = 0, century = 0;
  int hour24 = 0, hour_zero = 0;
};

// The first numeric day, first M run and first y run fix the order. "M/d/yyyy" gives order 0,
// separator "/", century 1 and both zero flags 0. "dd.MM.yyyy" gives order 1, separator "." and
// both zero flags 1.
PictureFacts FactsOf(const std::u16string &picture) {
  PictureFacts f;
  size_t pos_d = std::u16string::npos, pos_m = pos_d, pos_y = pos_d;
  bool seen_field = false;
  for (size_t i = 0; i < picture.size();) {
    char16_t c = picture[i];
    // Quoted text is skipped whole and never yields a separator or a field.
    if (c == u'\'') {
      size_t j = picture.find(u'\'', i + 1);
      i = (j == std::u16string::npos) ? picture.size() : j + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (letter) {
      switch (c) {
        case u'd':
          // ddd and dddd are weekday names, so only d or dd marks the day position.
          if (run <= 2 && pos_d == std::u16string::npos) { pos_d = i; f.day_zero = run == 2; }
          break;
        case u'M':
          if (pos_m == std::u16string::npos) { pos_m = i; f.month_zero = run >= 2; }
          break;
        case u'y':
          if (pos_y == std::u16string::npos) { pos_y = i; f.century = run >= 3; }
          break;
        // A later hour field overrides an earlier one for both the clock and the leading-zero
        // flag.
        case u'H': f.hour24 = 1; f.hour_zero = run >= 2; break;
        case u'h': f.hour24 = 0; f.hour_zero = run >= 2; break;
        default: break;
      }
      // Any letter, including t or g, counts as a field for the separator rule.
      seen_field = true;
    } else if (seen_field && f.separator.empty()) {
      // The separator is the literal text between the first two fields.
      size_t j = i;
      while (j < picture.size()) {
        char16_t d = picture[j];
        if ((d >= u'a' && d <= u'z') || (d >= u'A' && d <= u'Z') || d == u'\'') break;
        ++j;
      }
      // Text that runs to the end of the picture is not taken as a separator, so the trailing dot
      // of "yyyy." yields none.
      if (j < picture.size()) f.separator = picture.substr(i, j - i);
      i = j;
      continue;
    }
    i += run;
  }
  // Any other arrangement, or a missing field, leaves order at -1, which Order later reports as 0.
  if (pos_d != std::u16string::npos && pos_m != std::u16string::npos && pos_y != std::u16string::npos) {
    if (pos_m < pos_d && pos_d < pos_y) f.order = 0;
    else if (pos_d < pos_m && pos_m < pos_y) f.order = 1;
    else if (pos_y < pos_m && pos_m < pos_d) f.order = 2;
  }
  return f;
}

// A date style asks for a date pattern; otherwise the time style is used. A null or non-simple
// formatter leaves the pattern empty, so the picture is empty too.
icu::UnicodeString IcuPattern(const icu::Locale &loc, icu::DateFormat::EStyle date, icu::DateFormat::EStyle time) {
  std::unique_ptr<icu::DateFormat> fmt(
      date != icu::DateFormat::kNone ? icu::DateFormat::createDateInstance(date, loc)
                                     : icu::DateFormat::createTimeInstance(time, loc));
  icu::UnicodeString pattern;
  if (auto *sdf = dynamic_cast<icu::SimpleDateFormat *>(fmt.get())) sdf->toPattern(pattern);
  return pattern;
}

// ---- the answers ----------------------------------------------------------

// The 3-letter language abbreviations of the Windows locale list (no ICU
// equivalent); a locale missing here gets its ISO 639-2 code in capitals.
struct AbbrevRow {
  const char *locale;
  const char *abbrev;
};
// Rows are searched in order. For a language without a row for its own country, the first row of
// that language wins.
constexpr AbbrevRow kAbbrevNames[] = {
    {"ar_SA", "ARA"}, {"bg_BG", "BGR"}, {"ca_ES", "CAT"}, {"cs_CZ", "CSY"}, {"da_DK", "DAN"},
    {"de_DE", "DEU"}, {"de_AT", "DEA"}, {"de_CH", "DES"}, {"de_LU", "DEL"}, {"el_GR", "ELL"},
    {"en_US", "ENU"}, {"en_GB", "ENG"}, {"en_AU", "ENA"}, {"en_CA", "ENC"}, {"en_NZ", "ENZ"},
    {"en_IE", "ENI"}, {"es_ES", "ESN"}, {"es_MX", "ESM"}, {"fi_FI", "FIN"}, {"fr_FR", "FRA"},
    {"fr_BE", "FRB"}, {"fr_CA", "FRC"}, {"fr_CH", "FRS"}, {"he_IL", "HEB"}, {"hr_HR", "HRV"},
    {"hu_HU", "HUN"}, {"id_ID", "IND"}, {"it_IT", "ITA"}, {"it_CH", "ITS"}, {"ja_JP", "JPN"},
    {"ko_KR", "KOR"}, {"nb_NO", "NOR"}, {"nl_NL", "NLD"}, {"nl_BE", "NLB"}, {"pl_PL", "PLK"},
    {"pt_BR", "PTB"}, {"pt_PT", "PTG"}, {"ro_RO", "ROM"}, {"ru_RU", "RUS"}, {"sk_SK", "SKY"},
    {"sl_SI", "SLV"}, {"sv_SE", "SVE"}, {"th_TH", "THA"}, {"tr_TR", "TRK"}, {"uk_UA", "UKR"},
    {"vi_VN", "VIT"}, {"zh_CN", "CHS"}, {"zh_TW", "CHT"}, {"zh_HK", "ZHH"}, {"zh_SG", "ZHI"},
};

std::u16string AbbrevLanguage(const icu::Locale &loc) {
  std::string lang = loc.getLanguage();
  std::string full = lang + "_" + loc.getCountry();
  // A Traditional Chinese script locale without a country is looked up as zh_TW.
  if (std::strcmp(loc.getScript(), "Hant") == 0 && loc.getCountry()[0] == '\0') full = "zh_TW";
  const char *found = nullptr;
  for (const AbbrevRow &row : kAbbrevNames)
    if (full == row.locale) { found = row.abbrev; break; }
  // The second pass matches only the language before '_', so "de_LI" gets "DEU" from the first de
  // row and "fr_LU" gets "FRA".
  if (!found)
    for (const AbbrevRow &row : kAbbrevNames)
      if (std::strncmp(row.locale, lang.c_str(), lang.size()) == 0 && row.locale[lang.size()] == '_') {
        found = row.abbrev;
        break;
      }
  std::u16string out;
  if (found) {
    for (const char *p = found; *p; ++p) out.push_back((char16_t)*p);
    return out;
  }
  // Falls back to ICU's three-letter language code in capitals; an empty code gives an empty
  // answer.
  for (const char *p = loc.getISO3Language(); *p; ++p) out.push_back((char16_t)std::toupper((unsigned char)*p));
  return out;
}

// Decimal digits with an optional minus, widened unit by unit to UTF-16.
std::u16string Number(long value) {
  std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

std::u16string GroupingOf(const icu::Locale &loc) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(loc, status));
  auto *df = dynamic_cast<icu::DecimalFormat *>(nf.get());
  // No decimal formatter, or no grouping, gives "0". Groups of three give "3;0", and a primary
  // size of 3 with a secondary of 2 gives "3;2;0". A secondary of 0, or one equal to the primary,
  // is not written.
  if (U_FAILURE(status) || !df || !df->isGroupingUsed()) return u"0";
  int32_t primary = df->getGroupingSize(), secondary = df->getSecondaryGroupingSize();
  std::u16string out = Number(primary);
  if (secondary > 0 && secondary != primary) out += u";" + Number(secondary);
  return out + u";0";
}

// Where a type's user override is kept, and how the answer is found without
// one. Derived answers read the (possibly overridden) picture they come from.
enum class Source { kLanguage, kLanguageName, kAbbrevLanguage, kList, kDecimal, kThousand, kGrouping,
                    kCurrency, kDateSep, kTimeSep, kShortDate, kLongDate, kTimeFormat, kDateOrder,
                    kLongDateOrder, kTime24, kCentury, kHourZero, kDayZero, kMonthZero, kAm, kPm,
                    kCalendarType, kOptionalCalendar, kDecimalZero, kNegativeNumber, kMarkFirst,
                    kEnglishLanguage, kCountry, kEnglishCountry };

// Links a Windows LCTYPE to its override value name and to the source of its default.
struct TypeRow {
  LCTYPE type;
  const char *value_name;  // under HKCU "Control Panel\International", or null
  Source source;
};

// Answer scans these rows in order for every type other than day and month names.
constexpr TypeRow kTypes[] = {
    {LOCALE_ILANGUAGE, nullptr, Source::kLanguage},
    {LOCALE_SLANGUAGE, nullptr, Source::kLanguageName},
    {LOCALE_SABBREVLANGNAME, "sLanguage", Source::kAbbrevLanguage},
    {LOCALE_SLIST, "sList", Source::kList},
    {LOCALE_SDECIMAL, "sDecimal", Source::kDecimal},
    {LOCALE_STHOUSAND, "sThousand", Source::kThousand},
    {LOCALE_SGROUPING, "sGrouping", Source::kGrouping},
    {LOCALE_SCURRENCY, "sCurrency", Source::kCurrency},
    {LOCALE_SDATE, "sDate", Source::kDateSep},
    {LOCALE_STIME, "sTime", Source::kTimeSep},
    {LOCALE_SSHORTDATE, "sShortDate", Source::kShortDate},
    {LOCALE_SLONGDATE, "sLongDate", Source::kLongDate},
    {LOCALE_STIMEFORMAT, "sTimeFormat", Source::kTimeFormat},
    {LOCALE_IDATE, "iDate", Source::kDateOrder},
    {LOCALE_ILDATE, "iLDate", Source::kLongDateOrder},
    {LOCALE_ITIME, "iTime", Source::kTime24},
    {LOCALE_ICENTURY, "iCentury", Source::kCentury},
    {LOCALE_ITLZERO, "iTLZero", Source::kHourZero},
    {LOCALE_IDAYLZERO, "iDayLZero", Source::kDayZero},
    {LOCALE_IMONLZERO, "iMonLZero", Source::kMonthZero},
    {LOCALE_S1159, "s1159", Source::kAm},
    {LOCALE_S2359, "s2359", Source::kPm},
    {LOCALE_ICALENDARTYPE, "iCalendarType", Source::kCalendarType},
    {LOCALE_IOPTIONALCALENDAR, nullptr, Source::kOptionalCalendar},
    {LOCALE_ILZERO, "iLZero", Source::kDecimalZero},
    {LOCALE_INEGNUMBER, "iNegNumber", Source::kNegativeNumber},
    {LOCALE_ITIMEMARKPOSN, "iTimePrefix", Source::kMarkFirst},
    {LOCALE_SENGLANGUAGE, nullptr, Source::kEnglishLanguage},
    {LOCALE_SCOUNTRY, "sCountry", Source::kCountry},
    {LOCALE_SENGCOUNTRY, nullptr, Source::kEnglishCountry},
};

// Answers queries for one locale and builds its ICU objects afresh for each answer. overrides is
// true only for a default LCID queried without LOCALE_NOUSEROVERRIDE.
class Provider {
 public:
  Provider(const icu::Locale &loc, bool overrides) : loc_(loc), overrides_(overrides) {}

  // The text for one type; false for a type this provider does not know.
  bool Answer(LCTYPE type, std::u16string &out) {
    // Each run of name types is taken as consecutive from name 1, so the offset is the index:
    // LOCALE_SDAYNAME1 + 2 gives Wednesday.
    if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) return DayName(type - LOCALE_SDAYNAME1, false, out);
    if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
      return DayName(type - LOCALE_SABBREVDAYNAME1, true, out);
    if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12)
      return MonthName(type - LOCALE_SMONTHNAME1, false, out);
    if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
      return MonthName(type - LOCALE_SABBREVMONTHNAME1, true, out);
    if (type == LOCALE_SMONTHNAME13 || type == LOCALE_SABBREVMONTHNAME13) {
      // The Gregorian calendar has no thirteenth month: an empty name.
      if (!MonthName(12, type == LOCALE_SABBREVMONTHNAME13, out)) out.clear();
      return true;
    }
    for (const TypeRow &row : kTypes) {
      if (row.type != type) continue;
      // An override wins over the default and is returned as stored, without BlankSpaceSeparators.
      if (overrides_ && ReadOverride(row.value_name, out)) return true;
      // Only defaults go through BlankSpaceSeparators.
      out = BlankSpaceSeparators(Default(row.source));
      return true;
    }
    return false;
  }

 private:
  // Goes back through Answer, so a derived value reads the overridden picture when there is one.
  // With sShortDate set to "dd.MM.yyyy", iDate answers 1 and sDate answers "." unless they have
  // overrides of their own. A failed Answer gives an empty picture.
  std::u16string Picture(LCTYPE type) {
    std::u16string p;
    Answer(type, p);
    return p;
  }

  std::u16string Default(Source source) {
    switch (source) {
      case Source::kLanguage: {
        char hex[8];
        // The low 16 bits of ICU's LCID as four hex digits: 0x0409 gives "0409", which RunQuery
        // reads back in base 16.
        std::snprintf(hex, sizeof hex, "%04x", (unsigned)(loc_.getLCID() & 0xFFFF));
        return std::u16string(hex, hex + 4);
      }
      case Source::kLanguageName: {  // in the language of the user interface (ICU's default)
        icu::UnicodeString name;
        loc_.getDisplayName(icu::Locale::getDefault(), name);
        return U16(name);
      }
      case Source::kAbbrevLanguage: return AbbrevLanguage(loc_);
      // The list separator avoids a decimal comma: a "," decimal separator gives ";", and anything
      // else gives ",".
      case Source::kList: return Symbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol) == u"," ? u";" : u",";
      case Source::kDecimal: return Symbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
      case Source::kThousand: return Symbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
      case Source::kGrouping: return GroupingOf(loc_);
      case Source::kCurrency: return Symbol(icu::DecimalFormatSymbols::kCurrencySymbol);
      case Source::kShortDate:
        return PictureFromPattern(IcuPattern(loc_, icu::DateFormat::kShort, icu::DateFormat::kNone));
      case Source::kLongDate:
        return PictureFromPattern(IcuPattern(loc_, icu::DateFormat::kLong, icu::DateFormat::kNone));
      case Source::kTimeFormat:
        return PictureFromPattern(IcuPattern(loc_, icu::DateFormat::kNone, icu::DateFormat::kMedium));
      // Separators, orders and flags are read off the pictures through FactsOf, so they follow any
      // picture override.
      case Source::kDateSep: return FactsOf(Picture(LOCALE_SSHORTDATE)).separator;
      case Source::kTimeSep: return FactsOf(Picture(LOCALE_STIMEFORMAT)).separator;
      case Source::kDateOrder: return Number(Order(FactsOf(Picture(LOCALE_SSHORTDATE)).order));
      case Source::kLongDateOrder: return Number(Order(FactsOf(Picture(LOCALE_SLONGDATE)).order));
      case Source::kTime24: return Number(FactsOf(Picture(LOCALE_STIMEFORMAT)).hour24);
      case Source::kCentury: return Number(FactsOf(Picture(LOCALE_SSHORTDATE)).century);
      case Source::kHourZero: return Number(FactsOf(Picture(LOCALE_STIMEFORMAT)).hour_zero);
      case Source::kDayZero: return Number(FactsOf(Picture(LOCALE_SSHORTDATE)).day_zero);
      case Source::kMonthZero: return Number(FactsOf(Picture(LOCALE_SSHORTDATE)).month_zero);
      case Source::kAm: return AmPm(0);
      case Source::kPm: return AmPm(1);
      case Source::kCalendarType: return u"1";  // Gregorian
      case Source::kOptionalCalendar: return u"0";
      case Source::kDecimalZero: return u"1";
      case Source::kNegativeNumber: return u"1";  // "-1.1"
      case Source::kMarkFirst: {
        std::u16string time = Picture(LOCALE_STIMEFORMAT);
        // Gives 1 when the marker tt comes before the first hour field, as in "tt h:mm:ss". It
        // gives 0 otherwise, or when either field is missing.
        size_t mark = time.find(u't'), hour = time.find_first_of(u"hH");
        return Number(mark != std::u16string::npos && hour != std::u16string::npos && mark < hour ? 1 : 0);
      }
      case Source::kEnglishLanguage: {
        icu::UnicodeString name;
        loc_.getDisplayLanguage(icu::Locale::getEnglish(), name);
        return U16(name);
      }
      case Source::kCountry: {
        icu::UnicodeString name;
        // The country's name in the locale's own language, unlike the English variant below.
        loc_.getDisplayCountry(loc_, name);
        return U16(name);
      }
      case Source::kEnglishCountry: {
        icu::UnicodeString name;
        loc_.getDisplayCountry(icu::Locale::getEnglish(), name);
        return U16(name);
      }
    }
    return std::u16string();
  }

  // Maps the unknown order -1 from FactsOf to 0, month-day-year.
  static int Order(int order) { return order < 0 ? 0 : order; }

  // Builds new DecimalFormatSymbols on each call; a failure gives an empty answer.
  std::u16string Symbol(icu::DecimalFormatSymbols::ENumberFormatSymbol which) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(loc_, status);
    if (U_FAILURE(status)) return std::u16string();
    return U16(symbols.getSymbol(which));
  }

  // out is set even when status reports failure; callers stop on a false result.
  bool Symbols(std::unique_ptr<icu::DateFormatSymbols> &out) {
    UErrorCode status = U_ZERO_ERROR;
    out.reset(new icu::DateFormatSymbols(loc_, status));
    return U_SUCCESS(status);
  }

  // index 0 = Monday .. 6 = Sunday
  bool DayName(unsigned index, bool abbreviated, std::u16string &out) {
    std::unique_ptr<icu::DateFormatSymbols> dfs;
    if (!Symbols(dfs)) return false;
    int32_t count = 0;
    const icu::UnicodeString *days =
        dfs->getWeekdays(count, icu::DateFormatSymbols::FORMAT,
                         abbreviated ? icu::DateFormatSymbols::ABBREVIATED : icu::DateFormatSymbols::WIDE);
    // ICU's weekday arrays put Sunday at 1. Monday (0) maps to 2, Saturday (5) to 7, and Sunday
    // (6) to 1.
    int32_t icu_index = index == 6 ? 1 : (int32_t)index + 2;  // ICU: 1 = Sunday
    if (!days || icu_index >= count) return false;
    out = U16(days[icu_index]);
    return true;
  }

  bool MonthName(unsigned index, bool abbreviated, std::u16string &out) {
    std::unique_ptr<icu::DateFormatSymbols> dfs;
    if (!Symbols(dfs)) return false;
    int32_t count = 0;
    const icu::UnicodeString *months =
        dfs->getMonths(count, icu::DateFormatSymbols::FORMAT,
                       abbreviated ? icu::DateFormatSymbols::ABBREVIATED : icu::DateFormatSymbols::WIDE);
    // index counts from 0 for January. When ICU lists 12 months, index 12 fails.
    if (!months || (int32_t)index >= count) return false;
    out = U16(months[index]);
    return true;
  }

  // which is 0 for AM and 1 for PM; missing symbols give an empty string.
  std::u16string AmPm(int which) {
    std::unique_ptr<icu::DateFormatSymbols> dfs;
    if (!Symbols(dfs)) return std::u16string();
    int32_t count = 0;
    const icu::UnicodeString *texts = dfs->getAmPmStrings(count);
    return (texts && which < count) ? U16(texts[which]) : std::u16string();
  }

  icu::Locale loc_;
  bool overrides_;
};

// These types answer with a number: hexadecimal for LOCALE_ILANGUAGE, decimal for the rest. Only
// they may be combined with LOCALE_RETURN_NUMBER.
bool IsNumberType(LCTYPE type) {
  switch (type) {
    case LOCALE_ILANGUAGE: case LOCALE_IDATE: case LOCALE_ILDATE: case LOCALE_ITIME: case LOCALE_ICENTURY:
    case LOCALE_ITLZERO: case LOCALE_IDAYLZERO: case LOCALE_IMONLZERO: case LOCALE_ICALENDARTYPE:
    case LOCALE_IOPTIONALCALENDAR: case LOCALE_ILZERO: case LOCALE_INEGNUMBER: case LOCALE_ITIMEMARKPOSN:
      return true;
    default:
      return false;
  }
}

// Shared front of the A and W forms: resolves the locale and type, and gives
// either the text, a number (LOCALE_RETURN_NUMBER) or raw bytes (the font
// signature). Returns false with last error set.
struct Query {
  // kBytes carries no data; the A and W forms supply the zero bytes themselves.
  enum Kind { kText, kNumber, kBytes } kind = kText;
  std::u16string text;
  DWORD number = 0;
};

bool RunQuery(LCID lcid, LCTYPE type, Query &q) {
  const bool no_override = (type & LOCALE_NOUSEROVERRIDE) != 0;
  const bool as_number = (type & LOCALE_RETURN_NUMBER) != 0;
  // The flag bits are removed before the type is compared; LOCALE_USE_CP_ACP changes nothing here.
  type &= ~(LCTYPE)(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER | LOCALE_USE_CP_ACP);
  icu::Locale loc;
  // The locale is resolved first, so an unknown LCID fails with ERROR_INVALID_PARAMETER even when
  // the type is unknown too.
  if (!ResolveLocale(lcid, loc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The font signature bypasses the Provider and is answered as zero bytes.
  if (type == LOCALE_FONTSIGNATURE) {
    q.kind = Query::kBytes;
    return true;
  }
  if (as_number && !IsNumberType(type)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  // Overrides apply only to a default LCID queried without LOCALE_NOUSEROVERRIDE.
  Provider provider(loc, IsDefaultLcid(lcid) && !no_override);
  if (!provider.Answer(type, q.text)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  if (as_number) {
    // The digits are ASCII, so narrowing each unit keeps them intact; text that is not a number
    // gives 0.
    std::string digits(q.text.begin(), q.text.end());
    q.kind = Query::kNumber;
    // "0409" read in base 16 gives 1033; "1" read in base 10 gives 1.
    q.number = (DWORD)std::strtoul(digits.c_str(), nullptr, type == LOCALE_ILANGUAGE ? 16 : 10);
  }
  return true;
}

// 16 bytes, which the W form delivers as 8 WCHARs.
constexpr int kFontSignatureBytes = 16;

// Copies `count` units of `src` (already holding the terminator) into the
// caller's buffer with Windows' size rules.
template <typename Unit>
int Deliver(const Unit *src, int count, Unit *data, int size) {
  // A negative size, or a positive size with no buffer, is an invalid parameter. Size 0 asks only
  // for the needed count, for example 4 for "ENU" with its terminator.
  if (size < 0 || (size > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size == 0) return count;
  // A short buffer fails as a whole; nothing is copied and no partial text is returned.
  if (size < count) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, src, sizeof(Unit) * (size_t)count);
  // On success the count includes the terminator for text answers.
  return count;
}

}  // namespace

extern "C" {

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  Query q;
  if (!RunQuery(locale, type, q)) return 0;
  if (q.kind == Query::kBytes) {
    WCHAR zeros[kFontSignatureBytes / 2] = {};
    return Deliver(zeros, kFontSignatureBytes / 2, data, size);
  }
  if (q.kind == Query::kNumber) {
    // The DWORD's four bytes travel as two WCHARs, so the caller reads the number straight out of
    // the buffer.
    WCHAR units[sizeof(DWORD) / sizeof(WCHAR)];
    std::memcpy(units, &q.number, sizeof q.number);
    return Deliver(units, (int)(sizeof units / sizeof units[0]), data, size);
  }
  std::u16string text = q.text;
  // The terminator is counted and copied, so "ENU" returns 4.
  text.push_back(u'\0');
  return Deliver(reinterpret_cast<const WCHAR *>(text.data()), (int)text.size(), data, size);
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
  Query q;
  if (!RunQuery(locale, type, q)) return 0;
  if (q.kind == Query::kBytes) {
    char zeros[kFontSignatureBytes] = {};
    return Deliver(zeros, kFontSignatureBytes, data, size);
  }
  if (q.kind == Query::kNumber) {
    char bytes[sizeof(DWORD)];
    std::memcpy(bytes, &q.number, sizeof q.number);
    return Deliver(bytes, (int)sizeof bytes, data, size);
  }
  // Converted to the ANSI code page, so size and result count bytes: "." returns 2. A failed
  // conversion gives an empty string, which returns 1.
  std::string text = ToAcp(q.text);
  text.push_back('\0');
  return Deliver(text.data(), (int)text.size(), data, size);
}

}  // extern "C"
