// The frame of the command log: command heads, pause records and the timing
// lines of the result records, with the session's recording clock.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "qx/utl/mbstring.h"
#include "recording/command_log.h"
#include "recording/command_out.h"
#include "session/session_state.h"

namespace qxapi::recording {

namespace {

// The clock every session reads; while it stays null, Now falls back to the operating system's
// time of day, and SetRecordingClock is the only writer.
ClockFunction gClock = nullptr;

QXTimeOfDay Now() {
  QXTimeOfDay now{};
  if (gClock != nullptr) gClock(&now);
  else osgettimeofday(&now);
  return now;
}

// The local date and time of a clock reading, rounded to the nearest second.
void DateText(const QXTimeOfDay &time, char (&text)[31]) {
  // Rounds half up on the microseconds: 100 s and 600000 µs give 101, while exactly 500000 µs
  // stays at 100.
  int32_t seconds = time.tv_sec + (time.tv_usec > 500000 ? 1 : 0);
  struct tm local {};
  // Left empty when the conversion fails, so the timing line then shows empty parentheses after
  // the number.
  text[0] = '\0';
  if (oslocaltime_r(&seconds, &local) != nullptr)
    std::strftime(text, sizeof text, "%a %b %d %Y %H:%M:%S", &local);
}

// Adds the microseconds as a fraction: 5 s and 250000 µs give 5.25.
double Seconds(const QXTimeOfDay &time) { return time.tv_sec + time.tv_usec * 0.000001; }

}  // namespace

void SetRecordingClock(ClockFunction clock) { gClock = clock; }

FILE *CommandDestination(const QXSessionState *session) {
  if (session == nullptr) return nullptr;
  // With kOneLogFile set, commands are interleaved with results in the result log instead of going
  // to a separate command log.
  return (session->loggingFlags & kOneLogFile) != 0 ? session->resultLog : session->commandLog;
}

void BeginCommandRecord(QXSessionState *session, const char *apiName, const char *code) {
  RecordingHold hold(session);
  mbstrlcpy(session->apiName, apiName, sizeof session->apiName);
  // The pause record is written before the head, so in the log it sits ahead of the command it
  // precedes.
  RecordPause(true);
  if (FILE *file = CommandDestination(session)) std::fprintf(file, "#\n# %s\n#\n%s\n", apiName, code);
}

}  // namespace qxapi::recording

using namespace qxapi::recording;

void RecordCommand(const char *format, ...) {
  QXSessionState *session = GetSessionState(nullptr, nullptr);
  qxapi::RecordingHold hold(session);
  FILE *file = CommandDestination(session);
  // With no session or no open destination, the format is never expanded.
  if (file == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
}

void RecordCommandHead(const char *apiName, const char *code, const char *headText) {
  QXSessionState *session = GetSessionState(nullptr, nullptr);
  if (session == nullptr) return;
  qxapi::RecordingHold hold(session);
  BeginCommandRecord(session, apiName, code);
  RecordCommand("%s\n", headText != nullptr ? headText : "");
}

void RecordPause(bool write) {
  QXSessionState *session = GetSessionState(nullptr, nullptr);
  if (session == nullptr) return;
  qxapi::RecordingHold hold(session);
  const int32_t flags = session->loggingFlags;
  // Without any clock flag, neither a start time nor a pause is recorded.
  if ((flags & kClockFlags) == 0) return;
  session->innerCallActive = 0;
  QXTimeOfDay now = Now();
  // A zero start second means no call is being timed, so this call becomes the outer one; a call
  // that starts while another is timed gets its own inner start instead and never writes a pause.
  if (session->callStartTime.tv_sec == 0) {
    session->callStartTime = now;
  } else {
    session->innerCallStartTime = now;
    session->innerCallActive = 1;
  }
  // Only an outer call writes a pause, and only with a pause flag set and `write` true.
  if ((flags & (kPauseSeconds | kPauseMilliseconds)) == 0 || !write || session->innerCallActive) return;

  // The pause is this call's start minus the last call's finish, with a borrow: a start of
  // 10.200000 and a finish of 8.900000 give 2 s and -700000 µs, which becomes 1 s and 300000 µs;
  // that is 1300 in milliseconds, or 1 in seconds after rounding.
  int64_t seconds = int64_t{session->callStartTime.tv_sec} - session->lastFinishTime.tv_sec;
  int64_t micros = int64_t{session->callStartTime.tv_usec} - session->lastFinishTime.tv_usec;
  if (micros < 0) {
    --seconds;
    micros += 1000000;
  }
  const bool inSeconds = (flags & kPauseSeconds) != 0;
  int64_t pause = inSeconds ? seconds + (micros + 500000) / 1000000 : seconds * 1000 + (micros + 500) / 1000;
  // A zero or negative pause writes no record.
  if (pause <= 0) return;
  if (pause > INT32_MAX) pause = INT32_MAX;  // a clock that never started
  // The short code of the record names the unit, "st" for seconds and "msst" for milliseconds.
  RecordCommand(inSeconds ? "#\n# (Pause)\n#\nst\n%d\n" : "#\n# (Pause)\n#\nmsst\n%d\n",
                static_cast<int32_t>(pause));
}

void RecordTiming() {
  QXSessionState *session = GetSessionState(nullptr, nullptr);
  if (session == nullptr) return;
  qxapi::RecordingHold hold(session);
  const int32_t flags = session->loggingFlags;
  FILE *file = session->resultLog;
  if ((flags & kClockFlags) != 0) {
    QXTimeOfDay finish = Now();
    // An inner call is measured from its own start, so the outer start is left for the outer
    // call's timing.
    QXTimeOfDay start = session->innerCallActive ? session->innerCallStartTime : session->callStartTime;
    if ((flags & kTimingLines) != 0 && file != nullptr) {
      char startText[31], finishText[31];
      DateText(start, startText);
      DateText(finish, finishText);
      std::fprintf(file, "Start Time:    %u.%06u (%s)\n", static_cast<uint32_t>(start.tv_sec),
                   static_cast<uint32_t>(start.tv_usec), startText);
      std::fprintf(file, "Finish Time:   %u.%06u (%s)\n", static_cast<uint32_t>(finish.tv_sec),
                   static_cast<uint32_t>(finish.tv_usec), finishText);
      std::fprintf(file, "Elapsed Time:  %f\n", Seconds(finish) - Seconds(start));
    }
    // Ending an inner call only clears its flag; ending an outer call keeps its finish for the
    // next pause and zeroes the start, so the next RecordPause opens a new outer call.
    if (session->innerCallActive) {
      session->innerCallActive = 0;
    } else {
      session->lastFinishTime = finish;
      session->callStartTime = QXTimeOfDay{};
    }
  }
  // In a shared log file a blank line ends every result record, even when no clock flag is set.
  if ((flags & kOneLogFile) != 0 && file != nullptr) std::fputs("\n", file);
}

namespace {

// Gives the two local decoders a call name and a started clock, while writing no command head and
// no pause.
void DecoderHook(const char *apiName) {
  QXSessionState *session = GetSessionState(nullptr, nullptr);
  if (session == nullptr) return;
  qxapi::RecordingHold hold(session);
  mbstrlcpy(session->apiName, apiName, sizeof session->apiName);
  RecordPause(false);  // starts the clock, writes nothing
}

}  // namespace

void RecordQXDecodeDiary(const char *) { DecoderHook("QXDecodeDiary"); }
void RecordQXDecodeStatusHistory(const char *) { DecoderHook("QXDecodeStatusHistory"); }
