// Timers, stopwatches, the performance file and accumulating counters.
#include "qx/cmn/perf.h"

#include "genstr/vformat.h"
#include "mbutil/mblocale_internal.h"

#include <cstdarg>
#include <ctime>
#include <string>

namespace {

// Gates OSPerfTime. When it is 0, OSPerfTime leaves its outputs untouched.
unsigned char g_perf = 0;

// Consumes args, so each va_start must be matched by a single call to this function.
std::string Format(const char *format, va_list args) {
  std::string text;
  qxcmn::VFormat(text, format, args);
  return text;
}

}  // namespace

void OSGetTime(long &seconds, long &microseconds) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local;
  {
    // Locale handles change TZ under the same lock.
    std::lock_guard<std::recursive_mutex> lock(qxcmn::DateTimeLock());
    // The real-time seconds go to local time and back through mktime under the date-time lock. The
    // lock keeps a concurrent TZ change from splitting the conversion.
    localtime_r(&now.tv_sec, &local);
    local.tm_isdst = -1;  // daylight saving as mktime decides
    seconds = static_cast<long>(std::mktime(&local));
  }
  // Only whole milliseconds are kept. For example, tv_nsec 123456789 gives microseconds 123000.
  microseconds = (now.tv_nsec / 1000000) * 1000;
}

// For example, (10 s, 900000 us) to (12 s, 100000 us) gives -800 + 2000 = 1200 ms.
long OSGetMsTimeDiff(long s0, long us0, long s1, long us1) { return (us1 - us0) / 1000 + (s1 - s0) * 1000; }

long OSGetMsTimeDiff(long s0, long us0) {
  long s1 = 0, us1 = 0;
  OSGetTime(s1, us1);
  return OSGetMsTimeDiff(s0, us0, s1, us1);
}

void OSSetPerf(unsigned char on) { g_perf = on; }
unsigned char OSGetPerf() { return g_perf; }

void OSPerfTime(long &seconds, long &microseconds) {
  if (!g_perf) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Monotonic milliseconds. For example, 5 s 250 ms gives ticks 5250, then seconds 5 and
  // microseconds 250000.
  long long ticks = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  seconds = static_cast<long>(ticks / 1000);
  microseconds = static_cast<long>(ticks % 1000) * 1000;
}

// ---- OSTime ----

unsigned char OSTime::m_logEnabled = 0;
// Set each time logging is switched on or off. Log prints whole seconds elapsed since then.
int OSTime::m_startTime = 0;

// Reset records a start time only while logging is on. Otherwise both start fields stay 0.
OSTime::OSTime() : m_startSeconds(0), m_startMicroseconds(0), m_message(nullptr), m_handler(nullptr) { Reset(); }
OSTime::OSTime(const char *message) : OSTime() { SetTraceMsg(message); }
OSTime::OSTime(const CGNString &message) : OSTime() { SetTraceMsg(message); }

// Takes ownership of message. It is kept while logging is on and deleted at once otherwise.
OSTime::OSTime(CGNString *message) : OSTime() {
  if (m_logEnabled)
    m_message = message;
  else
    delete message;
}

// Copies get their own CGNString, so each object deletes only its own message.
OSTime::OSTime(const OSTime &other)
    : m_startSeconds(other.m_startSeconds), m_startMicroseconds(other.m_startMicroseconds),
      m_message(other.m_message != nullptr ? new CGNString(*other.m_message) : nullptr), m_handler(other.m_handler) {}

OSTime &OSTime::operator=(const OSTime &other) {
  if (this == &other) return *this;
  m_startSeconds = other.m_startSeconds;
  m_startMicroseconds = other.m_startMicroseconds;
  m_handler = other.m_handler;
  delete m_message;
  m_message = other.m_message != nullptr ? new CGNString(*other.m_message) : nullptr;
  return *this;
}

OSTime::~OSTime() {
  // While logging is on, every timer logs once more when it is destroyed.
  if (m_logEnabled) Log();
  delete m_message;
}

void OSTime::Reset() {
  if (!m_logEnabled) return;
  long s = 0, us = 0;
  OSGetTime(s, us);
  m_startSeconds = static_cast<int>(s);
  m_startMicroseconds = static_cast<int>(us);
  // Reset also clears the message, so a restarted timer logs without text until a new one is set.
  delete m_message;
  m_message = nullptr;
}

void OSTime::EnableLog(unsigned char on) {
  // Switching to the same state returns early and keeps the earlier m_startTime.
  if ((on != 0) == (m_logEnabled != 0)) return;
  m_startTime = static_cast<int>(std::time(nullptr));
  m_logEnabled = on != 0;
}

unsigned char OSTime::LogEnabled() { return m_logEnabled; }

void OSTime::SetTraceMsg(const char *message) {
  if (!m_logEnabled) return;
  delete m_message;
  m_message = new CGNString(message);
}

void OSTime::SetTraceMsg(const CGNString &message) { SetTraceMsg(static_cast<const char *>(message)); }

void OSTime::SetVaTraceMsg(const char *format, ...) {
  if (!m_logEnabled || format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  // An empty formatted result leaves any previous message in place.
  if (!text.empty()) SetTraceMsg(text.c_str());
}

void OSTime::Log(const char *message) {
  if (!m_logEnabled) return;
  SetTraceMsg(message);
  Log();
}

void OSTime::Log(const CGNString &message) { Log(static_cast<const char *>(message)); }

void OSTime::VaLog(const char *format, ...) {
  if (!m_logEnabled || format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  // The text goes through "%s" so that any '%' in the formatted output is not read again as a
  // directive.
  SetVaTraceMsg("%s", text.c_str());
  Log();
}

void OSTime::Log() {
  if (!m_logEnabled) return;
  std::string line;
  // For message "load", 2 s since logging was switched and 15 ms elapsed, the line is "load : time
  // 2 : elapsed ms 15".
  if (m_message != nullptr) line = std::string(*m_message) + " : ";
  long elapsed = OSGetMsTimeDiff(m_startSeconds, m_startMicroseconds);
  char tail[96];
  std::snprintf(tail, sizeof tail, "time %ld : elapsed ms %ld\n", static_cast<long>(std::time(nullptr)) - m_startTime,
                elapsed);
  line += tail;
  // A handler replaces stdout entirely. The line goes to one place only.
  if (m_handler != nullptr) {
    m_handler(line.c_str());
  } else {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
}

void OSTime::SetLogHandler(void (*handler)(const char *)) { m_handler = handler; }

// ---- CGNPerf ----

FILE *CGNPerf::perfFile = nullptr;

CGNPerf::CGNPerf() { SetLogHandler(LogHandler); }
CGNPerf::CGNPerf(const char *message) : OSTime(message) { SetLogHandler(LogHandler); }
CGNPerf::CGNPerf(const CGNString &message) : OSTime(message) { SetLogHandler(LogHandler); }

unsigned char CGNPerf::OpenFile(const char *path) {
  CloseFile();
  if (path == nullptr) return 0;
  perfFile = std::fopen(path, "w");
  if (perfFile == nullptr) return 0;
  // Opening a file switches logging on for every OSTime timer, not only for CGNPerf objects.
  OSTime::EnableLog(1);
  return 1;
}

void CGNPerf::CloseFile() {
  if (perfFile != nullptr) std::fclose(perfFile);
  perfFile = nullptr;
}

unsigned char CGNPerf::ChangeFile(const char *path) {
  CloseFile();
  return OpenFile(path);
}

void CGNPerf::LogHandler(const char *line) {
  // With no file open, CGNPerf lines are dropped, not printed.
  if (perfFile != nullptr) std::fprintf(perfFile, "%s", line);
}

// ---- CGNCummPerf ----

void (*CGNCummPerf::m_pcb)(void *, int) = nullptr;

CGNCummPerf::CGNCummPerf() : CGNCummPerf(nullptr) {}

CGNCummPerf::CGNCummPerf(long *counter)
    : m_saved(0), m_counter(counter), m_counting(0), m_startSeconds(0), m_startMicroseconds(0) {
  if (m_counter == nullptr) return;
  // -1 marks a counter as being timed. A nested guard on the same counter sees -1 and takes no
  // time, so only the outermost guard measures.
  if (*m_counter != -1) {
    m_saved = static_cast<int>(*m_counter);
    *m_counter = -1;
    m_counting = 1;
    // When perf is off, the start stays 0 because OSPerfTime writes nothing.
    OSPerfTime(m_startSeconds, m_startMicroseconds);
    long start[2] = {m_startSeconds, m_startMicroseconds};
    if (m_pcb != nullptr) m_pcb(start, 55);
  } else if (m_pcb != nullptr) {
    m_pcb(nullptr, 55);
  }
}

CGNCummPerf::~CGNCummPerf() {
  if (m_counter == nullptr) return;
  // The counter is updated only if it still holds -1 and this guard started the timing.
  if (*m_counter == -1 && m_counting) {
    long stop[2] = {0, 0};
    OSPerfTime(stop[0], stop[1]);
    *m_counter = m_saved + OSGetMsTimeDiff(m_startSeconds, m_startMicroseconds, stop[0], stop[1]);
    if (m_pcb != nullptr) m_pcb(stop, 66);
  } else if (m_pcb != nullptr) {
    m_pcb(nullptr, 66);
  }
}

void CGNCummPerf::SetPerfCallBack(void (*callback)(void *, int)) { m_pcb = callback; }
