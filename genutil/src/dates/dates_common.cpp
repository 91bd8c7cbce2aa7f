// The locked clock, the picture token table and the time readers that the
// date-time, date and time values share.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "dates/dates_internal.h"
#include "mbutil/mbcore.h"
#include "mbutil/mblocale_internal.h"
#include "qx/cmn/mbutil.h"
#include "qx/cmn/osthread.h"
#include "qx/cmn/ostimezone.h"

namespace qxcmn {
namespace dates {

namespace {

// Clock that Time reads instead of time() when set. SetClock writes it under the date-time lock
// and Time reads it under the same lock, so a read never sees a half-made change.
long (*g_clock)(long *) = nullptr;

// Holds the class's lock (when made) and the library's date-time lock.
class ClockLock {
 public:
  // The date-time lock is taken in the initializer, before the body waits on the class lock, so
  // every caller takes the two locks in the same order. A null classLock (ModuleInit not yet run)
  // leaves only the date-time lock held.
  explicit ClockLock(_osmutex *classLock) : class_(classLock), tz_(DateTimeLock()) {
    if (class_ != nullptr) OSMutexWait(class_);
  }
  // The body releases the class lock first. tz_ is destroyed afterwards, so the date-time lock is
  // let go last, in reverse order of taking.
  ~ClockLock() {
    if (class_ != nullptr) OSMutexRelease(class_);
  }
  ClockLock(const ClockLock &) = delete;
  ClockLock &operator=(const ClockLock &) = delete;

 private:
  _osmutex *class_;
  // DateTimeLock is a recursive mutex, so a thread that already holds it (for example inside
  // CreateLock or SetClock) can build a ClockLock without deadlocking on it.
  std::lock_guard<std::recursive_mutex> tz_;
};

// Rows are expanded from the QX_DATE_TOKEN entries of date_tokens.def through the macro defined
// just above. The file is included again below with QX_TIME_TOKEN for the time table.
const DateTokenRow kDateTokens[] = {
#define QX_DATE_TOKEN(letter, run, action, dt, d, reader) \
  {letter, run, TokenAction::action, Token::dt, Token::d, Reader::reader},
#include "dates/date_tokens.def"
};
const TimeTokenRow kTimeTokens[] = {
#define QX_TIME_TOKEN(letter, run, action, dt, t) {letter, run, TokenAction::action, Token::dt, Token::t},
#include "dates/date_tokens.def"
};
// These counts must be changed together with date_tokens.def, or the build stops here.
static_assert(sizeof kDateTokens / sizeof kDateTokens[0] == 22, "M, d and y up to five, g up to two, W up to five");
static_assert(sizeof kTimeTokens / sizeof kTimeTokens[0] == 10, "H, h, m, s and t up to two");

// An exact run match wins. Otherwise the longest row of the letter is returned, and *run is
// lowered to it only when the picture's run is longer. Example: a letter whose rows stop at run 2,
// met 4 times, returns the run-2 row with *run = 2. The walker then consumes two letters and reads
// the next two as a fresh run.
template <class Row, size_t N>
const Row *FindRow(const Row (&rows)[N], char letter, int *run) {
  const Row *longest = nullptr;
  for (const Row &row : rows) {
    if (row.letter != letter) continue;
    if (row.run == *run) return &row;
    if (longest == nullptr || row.run > longest->run) longest = &row;
  }
  if (longest != nullptr && *run > longest->run) *run = longest->run;
  return longest;
}

bool StartsWith(const std::string &s, size_t pos, const CGNString &what) {
  size_t n = what.GetLengthInBytes();
  // An empty text never matches. ReadLocaleTime advances pos by the matched length, so matching an
  // empty AM, PM, separator or unit text would loop forever.
  return n > 0 && s.compare(pos, n, static_cast<const char *>(what)) == 0;
}

}  // namespace

void LocalTime(_osmutex *classLock, long t, struct tm &out) {
  ClockLock lock(classLock);
  // The thread zone is set under the lock just before conversion, because TZ changes are
  // process-wide and must not interleave with another thread's localtime_r.
  OSTimeZone::GetInstance()->SetThreadTZ();
  // The instants are those of a signed 32-bit count: anything outside it is
  // the latest instant, as a wrapped negative count would have been.
  time_t when = (t < 0 || t > kLatestInstant) ? static_cast<time_t>(kLatestInstant) : static_cast<time_t>(t);
  // A failed conversion yields an all-zero tm rather than leaving out partly written.
  if (localtime_r(&when, &out) == nullptr) std::memset(&out, 0, sizeof out);
}

long MkTime(_osmutex *classLock, struct tm *t) {
  ClockLock lock(classLock);
  OSTimeZone::GetInstance()->SetThreadTZ();
  // mktime normalises *t in place and fills tm_isdst and tm_wday. VerifyDay relies on that and on
  // the -1 failure value being passed through unchanged.
  return static_cast<long>(mktime(t));
}

long Time(_osmutex *classLock, long *out) {
  ClockLock lock(classLock);
  OSTimeZone *zone = OSTimeZone::GetInstance();
  CGNString system = zone->GetSystemTZ();
  // Time leaves the process zone at the system zone. LocalTime and MkTime set the thread zone
  // again on their next call.
  zone->SetTZ(static_cast<const char *>(system));
  // A custom clock is called with null, so its out parameter is never used; Time fills out itself.
  long now = g_clock != nullptr ? g_clock(nullptr) : static_cast<long>(time(nullptr));
  if (out != nullptr) *out = now;
  return now;
}

void SetClock(long (*clock)(long *)) {
  std::lock_guard<std::recursive_mutex> lock(DateTimeLock());
  g_clock = clock;
}

// The check and the creation run under the date-time lock, so two first callers cannot both create
// a mutex. An existing lock is kept. The result is 0 only when OSMutexCreate returned null.
unsigned char CreateLock(_osmutex *&lock) {
  std::lock_guard<std::recursive_mutex> guard(DateTimeLock());
  if (lock == nullptr) lock = OSMutexCreate();
  return lock != nullptr ? 1 : 0;
}

const DateTokenRow *FindDateToken(char letter, int *run) { return FindRow(kDateTokens, letter, run); }
const TimeTokenRow *FindTimeToken(char letter, int *run) { return FindRow(kTimeTokens, letter, run); }

int LongestDateRun(char letter) {
  // 1000 is longer than any row, so FindRow never matches exactly and cuts run to the letter's
  // longest row. A letter that is not in the table gives 0.
  int run = 1000;
  return FindDateToken(letter, &run) != nullptr ? run : 0;
}

bool DatePictureOfKind(long kind, CGNString &picture) {
  CLCLocale *locale = CLCGlobalLocale::Instance();
  if (kind == 0 || kind == 1 || kind == 2) {
    locale->DateFormatString(kind, picture);
    return true;
  }
  // Kind 3 takes the locale's picture without a kind argument. Any other unlisted kind empties the
  // picture and AddDateString then appends nothing.
  if (kind == 3) {
    locale->DateFormatString(picture);
    return true;
  }
  picture.Empty();
  return false;
}

int CharBytes(const char *p) { return TextCharBytes(p); }

unsigned char WriteNumber(CGNString &out, long value, bool twoDigits) {
  // "%02ld" is only a minimum width: 7 gives "07" and 1999 stays "1999".
  out.sprintf(twoDigits ? "%02ld" : "%ld", value);
  return 1;
}

// ---- time readers ----------------------------------------------------------------

int ExtractTimeWord(const CGNString &text, CGNString &word, CGNString &rest) {
  // The text is split at the first space or locale time separator after left-trimming. rest starts
  // one character past it and is capped at 128 characters. Example with ":" as separator: "10:30
  // PM" gives word "10", rest "30 PM" and a return of 2.
  CGNString t, sep;
  text.LeftTrim(t);
  CLCGlobalLocale::Instance()->TimeSep(sep);
  CGNString delimiters(" ");
  delimiters += sep;
  int p = t.FindFirstOf(delimiters);
  t.SubStr(word, 0, p);
  t.SubStr(rest, static_cast<unsigned int>(p) + 1, 128);
  return p;
}

// The leading run of spaces, digits and separators is the time part. The whole remainder must
// equal the AM text (1) or the PM text (2), ignoring case. Example: "30 pm" returns 2 with
// timePart "30 ", while "30 pm x" returns 0.
int FindAMPMMarker(const CGNString &text, CGNString &timePart) {
  CGNString t, sep, marker;
  text.LeftTrim(t);
  CLCLocale *locale = CLCGlobalLocale::Instance();
  locale->TimeSep(sep);
  CGNString set(" 0123456789");
  set += sep;
  int p = t.FindFirstNotOf(set);
  t.SubStr(timePart, 0, p);
  t.SubStr(marker, static_cast<unsigned int>(p), 128);
  if (marker.IsEmpty()) return 0;
  if (marker.IsEqualNoCase(locale->GetAMString())) return 1;
  if (marker.IsEqualNoCase(locale->GetPMString())) return 2;
  return 0;
}

namespace {
// A whole word as a decimal number; false when characters follow it.
bool WordNumber(const CGNString &word, int &value) {
  const char *s = static_cast<const char *>(word);
  char *end = nullptr;
  // strtol accepts leading spaces and a sign. A word is only accepted when strtol consumed all of
  // it.
  long v = std::strtol(s, &end, 10);
  if (end != nullptr && *end != '\0') return false;
  if (v > 1000000 || v < -1000000) return false;  // no hour or minute can be read from it
  value = static_cast<int>(v);
  return true;
}
bool StartsWithDigit(const CGNString &s) {
  const char *p = static_cast<const char *>(s);
  return p[0] >= '0' && p[0] <= '9';
}
}  // namespace

// A first word that is not numeric must be the AM or PM text, and the hour follows it. Otherwise a
// trailing marker is looked for. Example with ":" as separator: "3:05 pm" reads h=3 and m=5, and
// the PM marker turns the hour into 15.
int ReadFreeTime(const CGNString &text, int &hour, int &minute, int &second) {
  CLCLocale *locale = CLCGlobalLocale::Instance();
  int marker = 0;
  CGNString t, w, r;
  text.LeftTrim(t);
  int n = ExtractTimeWord(t, w, r);
  CGNString trimmed;
  t.LeftTrim(trimmed);
  // The delimiter position must fall inside the trimmed text. A negative position also fails here,
  // since the cast makes it huge.
  if (static_cast<unsigned int>(n) >= trimmed.GetNumChars()) return 5;
  t = r;
  if (!w.IsEmpty() && !StartsWithDigit(w)) {
    if (w.IsEqualNoCase(locale->GetAMString()) && !locale->GetAMString().IsEmpty())
      marker = 1;
    else if (w.IsEqualNoCase(locale->GetPMString()) && !locale->GetPMString().IsEmpty())
      marker = 2;
    else
      return 5;
    ExtractTimeWord(t, w, r);
    t = r;
  }
  if (marker == 0) {
    marker = FindAMPMMarker(t, r);
    t = r;
  }
  // Results go to the caller only after every step has passed, so a refusal with 5 leaves hour,
  // minute and second untouched.
  int h = hour, m = minute, s = second;
  if (!WordNumber(w, h)) return 5;
  if (ExtractTimeWord(t, w, r) == 0) {
    m = 0;
    s = 0;
  } else if (StartsWithDigit(w)) {
    if (!WordNumber(w, m)) return 5;
    t = r;
    if (ExtractTimeWord(t, w, r) == 0) {
      s = 0;
    } else if (StartsWithDigit(w)) {
      if (!WordNumber(w, s)) return 5;
    }
  }
  // "1 pm" becomes 13 and "12 am" becomes 0. "12 pm" stays 12, and an hour of 12 or more with PM
  // is kept as read.
  if (h < 12 && marker == 2) h += 12;
  if (h == 12 && marker == 1) h = 0;
  hour = h;
  minute = m;
  second = s;
  return 0;
}

// Bytes are scanned left to right. Numbers of one or two digits fill hour, minute and second in
// that order. Separators, spaces and the locale's hour, minute and second unit texts are skipped.
// rest is kept at the unread tail after each step, so a refusal shows where reading stopped.
int ReadLocaleTime(const CGNString &text, CGNString &rest, int &hour, int &minute, int &second) {
  CLCLocale *locale = CLCGlobalLocale::Instance();
  CGNString sep, units[3];
  locale->TimeSep(sep);
  locale->HourChar(units[0]);
  locale->MinuteChar(units[1]);
  locale->SecondChar(units[2]);
  CGNString am = locale->GetAMString(), pm = locale->GetPMString();
  bool prefix = locale->GetAMPMPrefix() == 1;
  const std::string s = static_cast<const char *>(text);
  int numbers[3] = {0, 0, 0};
  int count = 0;
  bool amSeen = false, pmSeen = false, markerAfter = false, lastSep = false;
  rest = text;
  size_t pos = 0;
  // Callers that reject a number reset pos to its first digit before refusing, so rest then begins
  // with that number.
  auto refuse = [&]() {
    rest = s.c_str() + pos;
    return 0;
  };
  while (pos < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (markerAfter) {
      if (c != ' ') return refuse();
      ++pos;
    } else if (c >= '0' && c <= '9') {
      size_t start = pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 3) ++pos;
      // The scan stops after three digits, so any longer run is caught here; "123" is refused at
      // its first digit.
      if (pos - start > 2) {
        pos = start;
        return refuse();
      }
      // Room for hour, minute and second: a fourth number is refused.
      if (count == 3) {
        pos = start;
        return refuse();
      }
      numbers[count++] = std::atoi(s.substr(start, pos - start).c_str());
      lastSep = false;
    } else if (StartsWith(s, pos, sep)) {
      pos += sep.GetLengthInBytes();
      lastSep = true;
    } else if (StartsWith(s, pos, am) || StartsWith(s, pos, pm)) {
      // AM is tested first, so a PM text that begins with the AM text is read as AM.
      bool isAm = StartsWith(s, pos, am);
      // The marker must come before any number when the locale puts it first (GetAMPMPrefix() ==
      // 1), and after the numbers otherwise. Once it trails, only spaces may follow.
      if (count == 0 ? !prefix : prefix) return refuse();
      (isAm ? amSeen : pmSeen) = true;
      if (count > 0) markerAfter = true;
      pos += (isAm ? am : pm).GetLengthInBytes();
      lastSep = false;
    } else if (c == ' ') {
      ++pos;
    } else if (StartsWith(s, pos, units[0]) || StartsWith(s, pos, units[1]) || StartsWith(s, pos, units[2])) {
      for (const CGNString &u : units)
        if (StartsWith(s, pos, u)) {
          pos += u.GetLengthInBytes();
          break;
        }
      lastSep = false;
    } else {
      return refuse();
    }
    rest = s.c_str() + pos;
  }
  // No number, or a trailing separator as in "10:", returns 0 with rest at the empty tail.
  if (count == 0 || lastSep) return 0;
  bool marker = amSeen || pmSeen;
  // Example: "13 PM" fails the 12-hour limit and returns 3 with rest reset to the whole text.
  if (numbers[0] > 23 || (marker && numbers[0] > 12) || numbers[1] > 59 || numbers[2] > 59) {
    rest = text;
    return 3;
  }
  // A marker in a 24-hour locale returns 0 and writes nothing.
  if (marker && locale->GetTimeFormat24() != 0) {
    rest = text;
    return 0;
  }
  if (numbers[0] == 12 && amSeen) numbers[0] = 0;
  if (numbers[0] < 12 && pmSeen) numbers[0] += 12;
  hour = numbers[0];
  minute = numbers[1];
  second = numbers[2];
  rest.Empty();
  return 1;
}

unsigned char MatchChar(const CGNString &text, CGNString &rest, char c) {
  const char *p = static_cast<const char *>(text);
  while (*p == ' ') ++p;
  // Only leading spaces are skipped. On a mismatch rest is left unchanged, and a '\0' c never
  // matches.
  if (*p == '\0' || *p != c) return 0;
  rest = p + 1;
  return 1;
}

CGNString BCMarker() {
  CGNString markers[6];
  YearMarkers(markers);
  // The first of the six year markers is used, with the literal as a fallback when it is empty.
  return markers[0].IsEmpty() ? CGNString("B.C.") : markers[0];
}

}  // namespace dates
}  // namespace qxcmn
