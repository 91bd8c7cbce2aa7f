// Wall-clock and tick-count timing: stopwatches that write one line each,
// the process performance file and accumulating counters.
#ifndef QX_CMN_PERF_H
#define QX_CMN_PERF_H

#include <cstdio>

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

// The local time now as seconds since 1970 and microseconds (whole
// milliseconds) within the second.
QX_EXPORT void OSGetTime(long &seconds, long &microseconds);
QX_EXPORT long OSGetMsTimeDiff(long s0, long us0, long s1, long us1);
QX_EXPORT long OSGetMsTimeDiff(long s0, long us0);
QX_EXPORT void OSSetPerf(unsigned char on);
QX_EXPORT unsigned char OSGetPerf();
// The system tick count split into seconds and microseconds; leaves both
// outputs unchanged while the performance flag is off.
QX_EXPORT void OSPerfTime(long &seconds, long &microseconds);

// A stopwatch with an optional message; dormant until EnableLog(1).
class QX_EXPORT OSTime {
 public:
  OSTime();
  OSTime(const char *message);
  OSTime(const CGNString &message);
  OSTime(const OSTime &other);
  ~OSTime();
  OSTime &operator=(const OSTime &other);

  void Reset();
  static void EnableLog(unsigned char on);
  static unsigned char LogEnabled();
  void SetTraceMsg(const char *message);
  void SetTraceMsg(const CGNString &message);
  void SetVaTraceMsg(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void Log(const char *message);
  void Log(const CGNString &message);
  void VaLog(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void Log();
  void SetLogHandler(void (*handler)(const char *line));

  static unsigned char m_logEnabled;
  static int m_startTime;

 private:
  explicit OSTime(CGNString *message);

  int m_startSeconds;
  int m_startMicroseconds;
  CGNString *m_message;
  void (*m_handler)(const char *line);
};

// A stopwatch whose lines go to the process performance file.
class QX_EXPORT CGNPerf : public OSTime {
 public:
  CGNPerf();
  CGNPerf(const char *message);
  CGNPerf(const CGNString &message);
  static unsigned char OpenFile(const char *path);
  static void CloseFile();
  static unsigned char ChangeFile(const char *path);
  static void LogHandler(const char *line);
  static FILE *perfFile;
};

// Adds the milliseconds of its lifetime to a counter; nested instances on
// one counter add nothing of their own. The callback receives a pointer to
// two longs {seconds, microseconds} (or null) and 55 at the start, 66 at
// the end.
class QX_EXPORT CGNCummPerf {
 public:
  CGNCummPerf();
  explicit CGNCummPerf(long *counter);
  ~CGNCummPerf();
  static void SetPerfCallBack(void (*callback)(void *, int));
  static void (*m_pcb)(void *, int);

 private:
  CGNCummPerf(const CGNCummPerf &) = delete;
  CGNCummPerf &operator=(const CGNCummPerf &) = delete;

  int m_saved;
  long *m_counter;
  unsigned char m_counting;
  long m_startSeconds;
  long m_startMicroseconds;
};

#endif
