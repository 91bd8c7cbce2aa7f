// Date and time literals of qualifications, read over ICU in the locale and
// time zone of the caller: the custom formats first, then a fixed order of
// strategies built from the locale's own patterns and a few fixed ones.
// Results are seconds since 1970, Julian day numbers and seconds since
// midnight. Zones are those of the system's tz database, read as the C
// library reads them and given to ICU as rule-based zones; ICU's own zone
// data serves only IDs that database does not hold.
//
// Locale, zone and calendar are made once per literal and shared by its
// attempts; each attempt works on its own copy of the calendar, so the
// results are those of building them afresh. The formats of the strategies
// are built once per locale and pattern (or style) on each thread and kept:
// a text that is no date tries dozens of them, and building each anew
// (mostly copying its locale's symbols) cost more than all the parsing.
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtrule.h>
#include <unicode/locid.h>
#include <unicode/rbtz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/ucnv.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qualifier_text.h"
#include "qx/utl/charset.h"
#include "tz_rules.h"

using icu::Calendar;
using icu::DateFormat;
using icu::Locale;
using icu::SimpleDateFormat;
using icu::TimeZone;
using icu::UnicodeString;

namespace qxjni {

void PrintUnicodeText(const UnicodeString &text) {
  std::string out;
  text.toUTF8String(out);
  std::fputs(out.c_str(), stdout);
}

UnicodeString NativeTextToUnicode(const char *text) {
  char name[64] = {};
  mbianacharsetname(name, mbnativecharset());
  MapToWindowsCharsetName(name);
  UErrorCode status = U_ZERO_ERROR;
  UConverter *converter = ucnv_open(name[0] ? name : "UTF-8", &status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    converter = ucnv_open("UTF-8", &status);
  }
  UnicodeString out;
  if (U_SUCCESS(status) && text) {
    int32_t length = static_cast<int32_t>(std::strlen(text));
    std::vector<UChar> buffer(static_cast<size_t>(length) * 2 + 2);
    int32_t n = ucnv_toUChars(converter, buffer.data(), static_cast<int32_t>(buffer.size()), text, length, &status);
    if (U_SUCCESS(status)) out.setTo(buffer.data(), n);
  }
  if (converter) ucnv_close(converter);
  return out;
}

// The zone of an ID, or null (with a line on standard output) when ICU
// answers with a zone of another ID, as it does for IDs it does not know.
TimeZone *CreateCheckedTimeZone(const UnicodeString &id) {
  TimeZone *zone = TimeZone::createTimeZone(id);
  UnicodeString own;
  if (zone && zone->getID(own) == id) return zone;
  std::fputs("Error: TimeZone::createTimeZone(", stdout);
  PrintUnicodeText(id);
  std::fputs(") returned zone with ID ", stdout);
  PrintUnicodeText(own);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  delete zone;
  return nullptr;
}

namespace {

// A change of a rule text as ICU's yearly rule of a day: a weekday of the
// Nth (5: last) week of a month, or a fixed date; the time, which may pass
// the day's end or come before its start, is on the clock in effect before
// the change. A day of the year becomes the date it has in a common year
// (from March on, a day of the n form comes one day late in leap years).
icu::DateTimeRule *YearlyDay(const qxwin::tz::RuleText::Change &change) {
  int32_t ms = static_cast<int32_t>(change.time * 1000);
  if (change.form == 'M')
    return new icu::DateTimeRule(change.month - 1, change.week == 5 ? -1 : change.week, change.weekday + 1, ms,
                                 icu::DateTimeRule::WALL_TIME);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int day = change.form == 'J' ? change.day - 1 : change.day, month = 0;
  if (day > 364) day = 364, ms += 86400000;  // day 365 of the n form: the day after 31 December
  while (day >= kDays[month]) day -= kDays[month++];
  return new icu::DateTimeRule(month, day + 1, ms, icu::DateTimeRule::WALL_TIME);
}

// An ICU zone of `id` with the rules of a zone of the system's database:
// each change of its table, then the yearly changes of its footer. A zone
// file gives a type's whole offset and whether it is daylight time; the
// standard part of a daylight type is the offset of the standard type
// nearest before it (after it when none is before).
TimeZone *ZoneOfHistory(const UnicodeString &id, const qxwin::tz::ZoneHistory &zone) {
  const size_t count = zone.times.size();
  // Position 0 is the type before the first change, k the one from change k-1 on.
  auto typeAt = [&](size_t k) { return zone.types[k == 0 ? 0 : zone.kinds[k - 1]]; };
  auto standardAt = [&](size_t k) -> long {
    for (size_t j = k + 1; j-- > 0;)
      if (!typeAt(j).dst) return typeAt(j).offset;
    for (size_t j = k + 1; j <= count; ++j)
      if (!typeAt(j).dst) return typeAt(j).offset;
    return typeAt(k).offset - 3600;
  };
  qxwin::tz::RuleText footer;
  bool hasFooter = !zone.footer.empty() && qxwin::tz::ReadRuleText(zone.footer.c_str(), &footer);

  UErrorCode status = U_ZERO_ERROR;
  int32_t initialRaw = static_cast<int32_t>(standardAt(0)) * 1000;
  int32_t initialSave = static_cast<int32_t>(typeAt(0).offset * 1000 - initialRaw);
  if (count == 0 && hasFooter) initialRaw = static_cast<int32_t>(footer.standard * 1000), initialSave = 0;
  auto *result = new icu::RuleBasedTimeZone(id, new icu::InitialTimeZoneRule(id, initialRaw, initialSave));
  // One rule per pair of standard offset and daylight saving, holding all its changes.
  std::map<std::pair<int32_t, int32_t>, std::vector<UDate>> changes;
  for (size_t k = 1; k <= count; ++k) {
    int32_t raw = static_cast<int32_t>(standardAt(k)) * 1000;
    changes[{raw, static_cast<int32_t>(typeAt(k).offset * 1000 - raw)}].push_back(zone.times[k - 1] * 1000.0);
  }
  for (const auto &[offsets, starts] : changes)
    result->addTransitionRule(new icu::TimeArrayTimeZoneRule(id, offsets.first, offsets.second, starts.data(),
                                                             static_cast<int32_t>(starts.size()),
                                                             icu::DateTimeRule::UTC_TIME),
                              status);
  if (hasFooter && footer.has_daylight) {
    int32_t raw = static_cast<int32_t>(footer.standard * 1000);
    int32_t save = static_cast<int32_t>((footer.daylight - footer.standard) * 1000);
    int32_t year = 1900;
    if (count > 0) {
      time_t last = static_cast<time_t>(zone.times.back());
      struct tm parts;
      if (gmtime_r(&last, &parts) != nullptr) year = parts.tm_year + 1900;
    }
    result->addTransitionRule(new icu::AnnualTimeZoneRule(id, raw, save, YearlyDay(footer.to_daylight), year,
                                                          icu::AnnualTimeZoneRule::MAX_YEAR),
                              status);
    result->addTransitionRule(new icu::AnnualTimeZoneRule(id, raw, 0, YearlyDay(footer.to_standard), year,
                                                          icu::AnnualTimeZoneRule::MAX_YEAR),
                              status);
  }
  result->complete(status);
  if (U_SUCCESS(status)) return result;
  delete result;
  return nullptr;
}

// A zone of the system's database as ICU sees it: a rule-based zone is
// costly to build and to copy (a copy works out all its changes again), and
// every attempt at a literal copies its zone, so the copies share one
// built zone, which no one changes once it is complete.
class SystemZone : public icu::BasicTimeZone {
 public:
  explicit SystemZone(std::shared_ptr<const icu::RuleBasedTimeZone> rules)
      : icu::BasicTimeZone(IdOf(*rules)), rules_(std::move(rules)) {}

  SystemZone *clone() const override { return new SystemZone(*this); }
  bool operator==(const TimeZone &other) const override {
    return TimeZone::operator==(other) && *rules_ == *static_cast<const SystemZone &>(other).rules_;
  }
  UBool hasSameRules(const TimeZone &other) const override {
    const auto *same = dynamic_cast<const SystemZone *>(&other);
    return rules_->hasSameRules(same != nullptr ? *same->rules_ : other);
  }
  int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                    UErrorCode &status) const override {
    return rules_->getOffset(era, year, month, day, dayOfWeek, millis, status);
  }
  int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                    int32_t monthLength, UErrorCode &status) const override {
    return rules_->getOffset(era, year, month, day, dayOfWeek, millis, monthLength, status);
  }
  void getOffset(UDate date, UBool local, int32_t &raw, int32_t &dst, UErrorCode &status) const override {
    rules_->getOffset(date, local, raw, dst, status);
  }
  void getOffsetFromLocal(UDate date, UTimeZoneLocalOption nonExisting, UTimeZoneLocalOption duplicated, int32_t &raw,
                          int32_t &dst, UErrorCode &status) const override {
    rules_->getOffsetFromLocal(date, nonExisting, duplicated, raw, dst, status);
  }
  void setRawOffset(int32_t) override {}  // the system's rules are not changed here
  int32_t getRawOffset() const override { return rules_->getRawOffset(); }
  UBool useDaylightTime() const override { return rules_->useDaylightTime(); }
  UBool inDaylightTime(UDate date, UErrorCode &status) const override { return rules_->inDaylightTime(date, status); }
  UBool getNextTransition(UDate base, UBool inclusive, icu::TimeZoneTransition &result) const override {
    return rules_->getNextTransition(base, inclusive, result);
  }
  UBool getPreviousTransition(UDate base, UBool inclusive, icu::TimeZoneTransition &result) const override {
    return rules_->getPreviousTransition(base, inclusive, result);
  }
  int32_t countTransitionRules(UErrorCode &status) const override { return rules_->countTransitionRules(status); }
  void getTimeZoneRules(const icu::InitialTimeZoneRule *&initial, const icu::TimeZoneRule *rules[], int32_t &count,
                        UErrorCode &status) const override {
    rules_->getTimeZoneRules(initial, rules, count, status);
  }
  UClassID getDynamicClassID() const override { return &kClassId; }

 private:
  static UnicodeString IdOf(const TimeZone &zone) {
    UnicodeString id;
    return zone.getID(id);
  }
  static inline char kClassId = 0;
  std::shared_ptr<const icu::RuleBasedTimeZone> rules_;
};

// The zones of the system's database built by the calling thread, by name
// or by the value of TZ, kept as the C library keeps the rules it has read:
// building one reads its file and works out all its changes.
TimeZone *KeptSystemZone(const std::string &key, bool (*history)(const std::string &, qxwin::tz::ZoneHistory *),
                         const std::string &name, const std::string &id) {
  thread_local std::map<std::string, std::unique_ptr<SystemZone>> kept;
  auto found = kept.find(key);
  if (found != kept.end()) return found->second->clone();
  qxwin::tz::ZoneHistory zone;
  if (!history(name, &zone)) return nullptr;
  std::unique_ptr<TimeZone> rules(ZoneOfHistory(NativeTextToUnicode(id.c_str()), zone));
  if (!rules) return nullptr;
  auto made = std::make_unique<SystemZone>(
      std::shared_ptr<const icu::RuleBasedTimeZone>(static_cast<icu::RuleBasedTimeZone *>(rules.release())));
  constexpr size_t kMostZones = 64;  // names come from callers: bounded
  if (kept.size() >= kMostZones) return made.release();
  return kept.emplace(key, std::move(made)).first->second->clone();
}

// The zone of an ID from the system's tz database, read as the C library
// reads it; an ID the database does not hold (or a path) as ICU gives it.
TimeZone *CreateSystemTimeZone(const std::string &name) {
  if (!name.empty() && name[0] != '/' && name.find("..") == std::string::npos) {
    auto byName = [](const std::string &n, qxwin::tz::ZoneHistory *out) { return qxwin::tz::HistoryOfZoneName(n, out); };
    if (TimeZone *zone = KeptSystemZone("n" + name, byName, name, name)) return zone;
  }
  return CreateCheckedTimeZone(NativeTextToUnicode(name.c_str()));
}

// The process zone as the C library takes it from TZ (UTC for a TZ it cannot
// read), named by its zone name or rule text.
TimeZone *CreateProcessTimeZone() {
  const char *tz = std::getenv("TZ");
  std::string id = tz == nullptr ? "localtime" : *tz == '\0' ? "UTC" : tz[0] == ':' ? tz + 1 : tz;
  if (tz == nullptr) {
    char target[4096];
    const char *marker = "/zoneinfo/";
    if (realpath("/etc/localtime", target) != nullptr && std::strstr(target, marker) != nullptr)
      id = std::strstr(target, marker) + std::strlen(marker);
  }
  auto ofProcess = [](const std::string &, qxwin::tz::ZoneHistory *out) {
    qxwin::tz::HistoryOfProcessZone(out);  // left as UTC when TZ cannot be read
    return true;
  };
  TimeZone *zone = KeptSystemZone(tz == nullptr ? std::string("u") : "p" + std::string(tz), ofProcess, id, id);
  return zone != nullptr ? zone : TimeZone::createDefault();
}

constexpr double kNothingParsed = -999999999999999.0;

// The caller's locale, zone and formats, from the context of the parse.
struct LiteralSettings {
  std::string locale, zone, dateFormat, timeFormat;
  LiteralSettings() {
    if (const QualifierParseContext *ctx = CurrentQualifierContext()) {
      locale = ctx->locale;
      zone = ctx->timeZone;
      dateFormat = ctx->customDateFormat;
      timeFormat = ctx->customTimeFormat;
    }
  }
};

std::string Collapsed(std::string p) {
  size_t a = p.find_first_not_of(' '), b = p.find_last_not_of(' ');
  p = a == std::string::npos ? std::string() : p.substr(a, b - a + 1);
  for (size_t at; (at = p.find("  ")) != std::string::npos;) p.erase(at, 1);
  return p;
}

void ReplaceAll(std::string &s, const std::string &from, const std::string &to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

std::string PatternOf(const DateFormat *format) {
  std::string out;
  if (const auto *simple = dynamic_cast<const SimpleDateFormat *>(format)) {
    UnicodeString p;
    simple->toPattern(p);
    p.toUTF8String(out);
  }
  return out;
}

// The kept formats of the calling thread, by locale and pattern or style.
// A format is not safe to share (a parse changes its calendar) and a copy
// costs about what building one does (its symbols are copied), so each
// thread keeps its own and uses them in place; they go when the thread
// ends.
class FormatCache {
 public:
  // The format kept under `key`, made by `make` the first time; null when
  // it cannot be made. Valid until the next call on the same thread.
  template <typename Make>
  DateFormat *Get(const std::string &key, Make make) {
    auto found = formats_.find(key);
    if (found != formats_.end()) return found->second.get();
    std::unique_ptr<DateFormat> made(make());
    // Patterns come from the locales and the callers' custom formats: the
    // number kept is bounded, and past it a format lives for one use.
    if (formats_.size() >= kMaxFormats) {
      spare_ = std::move(made);
      return spare_.get();
    }
    return formats_.emplace(key, std::move(made)).first->second.get();
  }

 private:
  static constexpr size_t kMaxFormats = 1024;
  std::map<std::string, std::unique_ptr<DateFormat>> formats_;
  std::unique_ptr<DateFormat> spare_;
};

FormatCache &Formats() {
  thread_local FormatCache cache;
  return cache;
}

// The locale's format of a date style and a time style (-1: none), kept.
DateFormat *StyleFormat(const Locale &locale, int dateStyle, int timeStyle) {
  std::string key = std::string(locale.getName()) + "\x1f" + std::to_string(dateStyle) + "/" + std::to_string(timeStyle);
  return Formats().Get(key, [&]() -> DateFormat * {
    if (dateStyle < 0) return DateFormat::createTimeInstance(static_cast<DateFormat::EStyle>(timeStyle), locale);
    if (timeStyle < 0) return DateFormat::createDateInstance(static_cast<DateFormat::EStyle>(dateStyle), locale);
    return DateFormat::createDateTimeInstance(static_cast<DateFormat::EStyle>(dateStyle),
                                              static_cast<DateFormat::EStyle>(timeStyle), locale);
  });
}

// A format of `pattern` (native text) in `locale`, kept.
DateFormat *PatternFormat(const std::string &pattern, const Locale &locale) {
  std::string key = std::string(locale.getName()) + "\x1fp" + pattern;
  return Formats().Get(key, [&]() -> DateFormat * {
    UErrorCode status = U_ZERO_ERROR;
    auto *format = new SimpleDateFormat(NativeTextToUnicode(pattern.c_str()), locale, status);
    if (U_SUCCESS(status)) return format;
    delete format;
    return nullptr;
  });
}

// One literal's ICU objects, and the attempts of the strategies.
class LiteralReader {
 public:
  LiteralReader(const char *text, const LiteralSettings &s) : settings_(s), text_(NativeTextToUnicode(text)) {
    raw_ = text ? text : "";
    locale_ = s.locale.empty() ? Locale::getDefault() : Locale(s.locale.c_str());
    zone_.reset(s.zone.empty() ? CreateProcessTimeZone() : CreateSystemTimeZone(s.zone));
  }

  bool usable() const { return zone_ != nullptr; }

  // One strategy; *ms receives the milliseconds of the instant read.
  bool attempt(int strategy, const std::string &given, bool japanese, double *ms) {
    *ms = kNothingParsed;
    std::unique_ptr<Calendar> calendar = makeCalendar(japanese);
    if (!calendar) return false;
    const Locale &locale = japanese ? japaneseLocale() : locale_;
    switch (strategy) {
      case 0: return withPattern(given, *calendar, locale, ms);
      case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: {
        int k = strategy - 3;
        return withFormat(StyleFormat(locale, k / 3, k % 3 + 1), *calendar, locale, ms);
      }
      case 15:
        if (!sameLanguage(Locale::getJapanese())) return false;
        for (int s = 3; s <= 14; ++s)
          if (attempt(s, given, true, ms)) return true;
        return false;
      case 16:
        for (int d = 0; d <= 3; ++d)
          for (int t = 1; t <= 3; ++t)
            if (withPattern(swapClock(pattern(d, t)), *calendar, locale, ms)) return true;
        return false;
      case 17: return separatorSwap(*calendar, ms);
      case 18:
        if (settings_.locale != "it" && settings_.locale.find("it_") == std::string::npos) return false;
        for (int d = 0; d <= 3; ++d)
          for (int t = 0; t <= 3; ++t) {
            std::string p = pattern(d, t);
            ReplaceAll(p, ":", ".");
            if (withPattern(p, *calendar, locale_, ms)) return true;
          }
        return false;
      case 19: case 20: case 21: case 22: {
        return withFormat(StyleFormat(locale, strategy - 19, -1), *calendar, locale, ms);
      }
      case 23: case 24: case 25: {
        return withFormat(StyleFormat(locale, -1, strategy - 22), *calendar, locale, ms);
      }
      case 26:
        if (!sameLanguage(Locale::getKorean())) return false;
        return withPattern("yyyy-MM-dd a h:mm:ss", *calendar, locale_, ms) ||
               withPattern("yyyy'?' MM'?' dd'?' EEEE a h:mm:ss", *calendar, locale_, ms);
      case 27:
        if (!sameLanguage(Locale::getChinese())) return false;
        return withPattern("yyyy/MM/dd tt hh:mm", *calendar, locale_, ms) ||
               withPattern("yyyy'\xAA\x7E'MM'\xF1\x64'dd'\xF1\x54' tt hh:mm:ss", *calendar, locale_, ms);
      case 28:
        if (!digitsOnly()) return false;
        *ms = static_cast<double>(std::strtoll(raw_.c_str(), nullptr, 10)) * 1000.0;
        return true;
      case 29: case 30: case 31: case 32:
        return withPattern(pattern(strategy - 29, -1) + " G", *calendar, locale_, ms);
      case 33:
        for (int t = 1; t <= 3; ++t)
          if (withPattern(swapClock(pattern(-1, t)), *calendar, locale_, ms)) return true;
        return false;
      case 34: {
        if (!digitsOnly()) return false;
        UErrorCode status = U_ZERO_ERROR;
        long long day = std::strtoll(raw_.c_str(), nullptr, 10);
        if (day > INT32_MAX) return false;
        calendar->set(UCAL_JULIAN_DAY, static_cast<int32_t>(day));
        *ms = calendar->getTime(status);
        return U_SUCCESS(status);
      }
      default: return false;  // 1 and 2 read nothing here
    }
  }

  std::unique_ptr<Calendar> makeCalendar(bool japanese = false) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<Calendar> c(
        Calendar::createInstance(zone_->clone(), japanese ? japaneseLocale() : locale_, status));
    if (U_FAILURE(status)) return nullptr;
    c->setLenient(true);
    return c;
  }

 private:
  static const Locale &japaneseLocale() {
    static const Locale kJapanese("ja@calendar=japanese");
    return kJapanese;
  }

  bool sameLanguage(const Locale &other) const { return std::strcmp(locale_.getLanguage(), other.getLanguage()) == 0; }

  bool digitsOnly() const { return !raw_.empty() && raw_.find_first_not_of("0123456789") == std::string::npos; }

  // The locale's pattern of a date style and a time style (-1: none).
  std::string pattern(int dateStyle, int timeStyle) const {
    return PatternOf(StyleFormat(locale_, dateStyle, timeStyle));
  }

  // A 12-hour pattern made 24-hour, or the other way, as the locale's short
  // time pattern decides.
  std::string swapClock(std::string p) const {
    if (pattern(-1, DateFormat::kShort).find('a') != std::string::npos) {
      ReplaceAll(p, "h", "H");
      ReplaceAll(p, "a", "");
    } else {
      ReplaceAll(p, "H", "h");
      if (p.find("ss") != std::string::npos) ReplaceAll(p, "ss", "ss a");
      else ReplaceAll(p, "mm", "mm a");
    }
    return Collapsed(p);
  }

  bool separatorSwap(const Calendar &calendar, double *ms) {
    std::string shortDate = pattern(DateFormat::kShort, -1);
    const char *separator = shortDate.find('/') != std::string::npos   ? "/"
                            : shortDate.find('-') != std::string::npos ? "-"
                            : shortDate.find('.') != std::string::npos ? "."
                                                                        : nullptr;
    if (!separator) return false;
    for (const char *with : {"/", "-", "."})
      for (int t = 0; t <= 3; ++t) {
        std::string original = pattern(DateFormat::kShort, t);
        std::string p = original;
        ReplaceAll(p, separator, with);
        if (p != original && withPattern(p, calendar, locale_, ms)) return true;
      }
    return false;
  }

  bool store(UDate value, UErrorCode status, double *ms) {
    if (U_FAILURE(status)) return false;
    *ms = value;
    return value != kNothingParsed;
  }

  // A kept format made ready to read as a new one given `calendar` would:
  // the calendar is of the format's own locale, so its zone and leniency
  // are all that differ (giving a format a calendar rebuilds its symbols,
  // which costs what building the format does).
  static void Prepare(DateFormat *format, const Calendar &calendar) {
    format->setTimeZone(calendar.getTimeZone());
    format->setLenient(true);
  }

  bool withPattern(const std::string &pattern, const Calendar &calendar, const Locale &locale, double *ms) {
    DateFormat *format = PatternFormat(pattern, locale);
    if (format == nullptr) return false;
    Prepare(format, calendar);
    UErrorCode status = U_ZERO_ERROR;
    UDate value = format->parse(text_, status);
    return store(value, status, ms);
  }

  bool withFormat(DateFormat *format, const Calendar &calendar, const Locale &locale, double *ms) {
    if (!format) return false;
    Prepare(format, calendar);
    UErrorCode status = U_ZERO_ERROR;
    UDate value = format->parse(text_, status);
    if (U_SUCCESS(status) && value != 0) return store(value, status, ms);
    std::string p = Collapsed(PatternOf(format));
    ReplaceAll(p, " a", "a");
    return withPattern(p, calendar, locale, ms);
  }

  const LiteralSettings &settings_;
  UnicodeString text_;
  std::string raw_;
  Locale locale_;
  std::unique_ptr<TimeZone> zone_;
};

constexpr int kFieldStrategies[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                    1, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
constexpr int kDateStrategies[] = {0, 29, 30, 31, 32, 19, 20, 21, 22, 17, 34};
constexpr int kTimeOfDayStrategies[] = {0, 23, 24, 25, 33};

template <size_t N>
bool FirstSuccess(LiteralReader &reader, const int (&strategies)[N], const std::string &pattern, double *ms) {
  for (int s : strategies)
    if (reader.attempt(s, pattern, false, ms)) return true;
  return false;
}

}  // namespace

bool ParseDateTimeFields(const char *text, struct tm *out) {
  LiteralSettings s;
  LiteralReader reader(text, s);
  if (!reader.usable()) return false;
  std::string pattern =
      !s.dateFormat.empty() && !s.timeFormat.empty() ? s.dateFormat + " " + s.timeFormat : std::string();
  for (int strategy : kFieldStrategies) {
    double ms;
    if (!reader.attempt(strategy, pattern, false, &ms)) continue;
    // A count that time_t cannot hold (a long run of digits) is no date.
    const double whole = ms * 0.001;
    if (!(whole >= 0) || !(whole < static_cast<double>(std::numeric_limits<time_t>::max()))) continue;
    time_t seconds = static_cast<time_t>(whole);
    if (localtime_r(&seconds, out)) return true;
  }
  return false;
}

bool ParseTimestampText(const char *text, int32_t *seconds) {
  struct tm fields = {};
  if (!ParseDateTimeFields(text, &fields)) return false;
  time_t t = mktime(&fields);
  if (t < 0 || t > INT32_MAX) return false;
  *seconds = static_cast<int32_t>(t);
  return true;
}

bool ParseDateText(const char *text, int32_t *julianDay) {
  LiteralSettings s;
  LiteralReader reader(text, s);
  double ms;
  if (!reader.usable() || !FirstSuccess(reader, kDateStrategies, s.dateFormat, &ms)) return false;
  std::unique_ptr<Calendar> calendar = reader.makeCalendar();
  if (!calendar) return false;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(ms, status);
  int32_t day = calendar->get(UCAL_JULIAN_DAY, status);
  if (U_FAILURE(status)) return false;
  *julianDay = day;
  return true;
}

bool ParseTimeOfDayText(const char *text, int32_t *seconds) {
  LiteralSettings s;
  LiteralReader reader(text, s);
  double ms;
  if (!reader.usable() || !FirstSuccess(reader, kTimeOfDayStrategies, s.timeFormat, &ms)) return false;
  std::unique_ptr<Calendar> calendar = reader.makeCalendar();
  if (!calendar) return false;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(ms, status);
  int32_t inDay = calendar->get(UCAL_MILLISECONDS_IN_DAY, status);
  if (U_FAILURE(status)) return false;
  *seconds = inDay / 1000;
  return true;
}

}  // namespace qxjni
