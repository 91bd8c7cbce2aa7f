// A time of day without a date.
#include "dates/dates_internal.h"
#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/lclocale.h"

using namespace qxcmn::dates;

CGNTime::CGNTime()
    : m_hour(0),
      m_minute(0),
      m_second(0),
      m_parseHour(0),
      m_parseMinute(0),
      m_parseSecond(0),
      m_secsFromMidnight(0),
      m_timeRangeStatus(0) {}

// The parts are stored as given, without the range check that parseTime applies; 1, 30, 15 gives
// 3600 + 1800 + 15 = 5415 seconds from midnight, and the display text is then built from the
// stored parts.
CGNTime::CGNTime(int hour, int minute, int second) : CGNTime() {
  m_hour = hour;
  m_minute = minute;
  m_second = second;
  m_secsFromMidnight = hour * 3600L + minute * 60L + second;
  FormatForDisplay();
}

CGNTime::CGNTime(long secs) : CGNTime() {
  // The count is clamped into one day, so -5 becomes 0 and 90000 becomes 86399, which splits into
  // 23:59:59; 3725 splits into 1 hour, 2 minutes and 5 seconds.
  if (secs < 0) secs = 0;
  if (secs >= 86400) secs = 86399;
  m_hour = static_cast<int>(secs / 3600);
  m_minute = static_cast<int>(secs % 3600 / 60);
  m_second = static_cast<int>(secs % 60);
  m_secsFromMidnight = secs;
}

CGNTime::~CGNTime() = default;

// Midnight (0:00:00) also counts as empty, because emptiness is judged only from the stored parts
// and the second count.
unsigned char CGNTime::IsEmpty() const {
  return m_hour == 0 && m_minute == 0 && m_second == 0 && m_secsFromMidnight == 0 ? 1 : 0;
}

void CGNTime::Empty() {
  m_displayBuffer.Empty();
  m_hour = m_minute = m_second = 0;
  m_parseHour = m_parseMinute = m_parseSecond = 0;
  m_secsFromMidnight = 0;
}

unsigned char CGNTime::FromString(const CGNString &text) { return parseTime(text); }

unsigned char CGNTime::parseTime(CGNString text) {
  // Reading starts from the stored parts, so h, m and s hold them until ReadFreeTime writes its
  // own values.
  int h = m_hour, m = m_minute, s = m_second;
  if (int status = ReadFreeTime(text, h, m, s)) {
    // A nonzero status from the reader is kept as the range status, and the stored time is left
    // unchanged.
    m_timeRangeStatus = status;
    return 0;
  }
  // Parts that fail the range check are kept only in the parse fields for the caller to inspect;
  // the stored time and display text keep their old values.
  if (!VerifyTime(h, m, s)) {
    m_parseHour = h;
    m_parseMinute = m;
    m_parseSecond = s;
    return 0;
  }
  m_hour = h;
  m_minute = m;
  m_second = s;
  m_secsFromMidnight = h * 3600L + m * 60L + s;
  m_parseHour = m_parseMinute = m_parseSecond = 0;
  FormatForDisplay();
  return 1;
}

unsigned char CGNTime::GetTimeFromString(const CGNString &text, CGNString &rest) {
  int h = 0, m = 0, s = 0;
  // Only a result of 1 counts as success; a result of 3 is also recorded as the range status. The
  // parts go only to the parse fields, never to the stored time.
  int result = ReadLocaleTime(text, rest, h, m, s);
  if (result == 3) m_timeRangeStatus = 3;
  if (result != 1) return 0;
  m_parseHour = h;
  m_parseMinute = m;
  m_parseSecond = s;
  return 1;
}


unsigned char CGNTime::VerifyTime(int hour, int minute, int second) {
  // The status is reset to 1 before each check, so a later valid check clears an earlier 3;
  // 24:00:00 or 12:60:00 sets it to 3.
  m_timeRangeStatus = 1;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    m_timeRangeStatus = 3;
    return 0;
  }
  return 1;
}

void CGNTime::GetMinMaxTimeRange(CGNString &min, CGNString &max) {
  CGNTime lo(0, 0, 0), hi(23, 59, 59);
  lo.GetDisplayBuffer(min);
  hi.GetDisplayBuffer(max);
}

long CGNTime::GetSecondsFromMidnight() const { return m_secsFromMidnight; }
long CGNTime::GetTimeRangeStatus() const { return m_timeRangeStatus; }
void CGNTime::GetDisplayBuffer(CGNString &out) const { out = m_displayBuffer; }
int CGNTime::GetParseHour() const { return m_parseHour; }
int CGNTime::GetParseMinute() const { return m_parseMinute; }
int CGNTime::GetParseSecond() const { return m_parseSecond; }

unsigned char CGNTime::FormatForDisplay() {
  // The buffer is cleared first so that AddTimeString starts from an empty text.
  m_displayBuffer.Empty();
  return AddTimeString();
}


QX_DEFINE_TIME_TOKENS(CGNTime)
unsigned char CGNTime::TimeSep(CGNString &out) { return CGNDateTime::TimeSep(out); }
unsigned char CGNTime::Is12Hour() { return CGNDateTime::Is12Hour(); }
