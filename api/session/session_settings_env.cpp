// Reading the session settings from the environment, and the recording logs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/qxfree.h"
#include "connection_state.h"
#include "qx/utl/osprim.h"
#include "session_settings.h"
#include "session_state.h"

namespace qxapi {

namespace {

// Logging flags this code acts on.
constexpr int32_t kOneLogFile = 0x10;
// With this flag the logs keep stdio buffering; without it they are unbuffered and each record
// reaches the file at once.
constexpr int32_t kBufferedLogs = 0x40;

// Environment variables whose names the catalog (set 255) may replace.
struct Variable {
  // Number of the message in set 255 whose text, when present, replaces defaultName as the
  // variable's name.
  int32_t catalogNumber;
  const char *defaultName;
};
constexpr Variable kPrivateProgram = {84, "QXRPC"};
constexpr Variable kTransport = {85, "QXPROTOCOL"};
constexpr Variable kChunkSize = {86, "QXRPC_RESPONSE_SIZE"};
constexpr Variable kTcpPort = {87, "QXTCPPORT"};
constexpr Variable kLogging = {88, "QXAPILOGGING"};

// Null when the chosen variable is unset; the std::string only builds the name, and the returned
// pointer is the environment's own.
const char *ReadVariable(const Variable &variable) {
  const char *name = GetCatalogMessage(255, variable.catalogNumber);
  std::string chosen = name != nullptr ? name : variable.defaultName;
  return std::getenv(chosen.c_str());
}

// The process's count of sessions that recorded, for the log names.
uint32_t gLogNumber = 0;

// Opens a log for appending, created with mode 0600 (a log may hold what a
// call sent), close-on-exec.
FILE *OpenLog(const char *name, bool buffered) {
  // O_APPEND keeps every write at the end of the file; the mode applies only when the file is
  // created.
  int fd = open(name, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE *file = fdopen(fd, "a+");
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  if (!buffered) setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// Leaves both members null, so a second call or a later CloseLogs finds nothing left to close.
void CloseLog(FILE *&file, char *&name) {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  std::free(name);
  name = nullptr;
}

// Opens one log unless open; false when it cannot.
bool OpenLogOnce(FILE *&file, char *&storedName, const char *name, const char *defaultName,
                 bool buffered) {
  // An already open log keeps its file and name; a new name passed in is ignored.
  if (file != nullptr) return true;
  const char *path = name != nullptr ? name : defaultName;
  FILE *opened = OpenLog(path, buffered);
  if (opened == nullptr) return false;
  // The stored name is a heap copy that CloseLog frees.
  char *copy = strdup(path);
  if (copy == nullptr) {
    std::fclose(opened);
    return false;
  }
  file = opened;
  storedName = copy;
  return true;
}

int32_t FirstType(const QXStatusList *status) {
  return status->numItems == 0 ? 0 : static_cast<int32_t>(status->statusList[0].messageType);
}

}  // namespace

void ReadApiTimeouts(QXSessionState *session) {
  ApiTimeouts timeouts = ParseApiTimeouts(std::getenv("QXAPITIMEOUTS"));
  session->normalTimeout = timeouts.normal;
  session->longTimeout = timeouts.longer;
  session->extraLongTimeout = timeouts.extraLong;
}

// Runs as a session call on the session InitializeSession has just registered. It returns the type
// of the first status entry, so a bad private program or port makes the result that entry's type
// instead of 0.
int32_t ReadEnvironment(QXControlStruct *control, const char *commandLogName,
                        const char *resultLogName, QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;

  const int32_t loggingFlags = ParseLoggingFlags(ReadVariable(kLogging));
  {
    RecordingHold hold(session);
    session->loggingFlags = loggingFlags;
    // The flags and the recording state are set together under the hold.
    if (loggingFlags == 0) SetRecordingOn(session, false);
  }
  if (loggingFlags != 0) {
    osmutexlock(&LogNumberLock);
    uint32_t n = gLogNumber++;
    osmutexunlock(&LogNumberLock);
    std::string command, result;
    // The process's first recording session (n is 0), or a caller that names either log, keeps the
    // given or default names. Later sessions get numbered files, e.g. the third gets
    // qxapicmd_2.log and qxapires_2.log.
    if (commandLogName == nullptr && resultLogName == nullptr && n != 0) {
      command = "qxapicmd_" + std::to_string(n) + ".log";
      result = "qxapires_" + std::to_string(n) + ".log";
      commandLogName = command.c_str();
      resultLogName = result.c_str();
    }
    // Failures to open the logs are dropped here and do not reach the caller's status.
    QXStatusList ignored = {0, nullptr};
    QXStartRecording(control, commandLogName, resultLogName, &ignored);
    FreeQXStatusList(&ignored, 0);
  }

  session->responseChunkSize = ParseResponseChunkSize(ReadVariable(kChunkSize));

  // Reset first so an unset or unparsable variable leaves the session's private program at 0.
  session->privateProgram = 0;
  if (const char *program = ReadVariable(kPrivateProgram)) {
    uint32_t value = 0;
    if (ParsePrivateProgram(program, &value)) {
      session->privateProgram = value;
      session->usePrivateProgram = 1;
    } else {
      AppendStatus(status, QX_MSG_WARNING, kMsgBadPrivateProgram, program);
    }
  }

  // A port out of range is refused as QXSetServerPort refuses it: cut to 16
  // bits it would name another port.
  if (const char *port = ReadVariable(kTcpPort)) {
    int32_t value = ParseTcpPort(port);
    if (value == kBadTcpPort) {
      AppendStatus(status, QX_MSG_ERROR, kMsgBadPort, port);
    } else {
      session->tcpPort = value;
    }
  }
  // Replaces the "tcp" that InitializeSession set with whatever ParseTransport makes of the
  // variable.
  std::strcpy(session->transport, ParseTransport(ReadVariable(kTransport)));
  return FirstType(status);
}

// Takes the recording hold so no record is written while the files close.
void CloseLogs(QXSessionState *session) {
  RecordingHold hold(session);
  CloseLog(session->commandLog, session->commandLogName);
  CloseLog(session->resultLog, session->resultLogName);
}

}  // namespace qxapi

extern "C" {

QX_EXPORT int32_t QXStartRecording(QXControlStruct *control, const char *commandLogName,
                                   const char *resultLogName, QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  // A call of another thread may be writing a record meanwhile.
  qxapi::RecordingHold hold(session);
  // With kOneLogFile set, only the result log is opened and the command log stays closed.
  const bool buffered = (session->loggingFlags & qxapi::kBufferedLogs) != 0;
  if ((session->loggingFlags & qxapi::kOneLogFile) == 0 &&
      !qxapi::OpenLogOnce(session->commandLog, session->commandLogName, commandLogName,
                          "qxapicmd.log", buffered))
    return QX_RETURN_ERROR;
  if (!qxapi::OpenLogOnce(session->resultLog, session->resultLogName, resultLogName,
                          "qxapires.log", buffered)) {
    // The command log is closed as well when the result log cannot open, even one opened by an
    // earlier call.
    qxapi::CloseLog(session->commandLog, session->commandLogName);
    return QX_RETURN_ERROR;
  }
  // Pauses of the first recorded call count from here.
  if (!session->recordingOn) osgettimeofday(&session->lastFinishTime);
  qxapi::SetRecordingOn(session, true);
  return QX_RETURN_OK;
}

QX_EXPORT int32_t QXStopRecording(QXControlStruct *control, QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  qxapi::RecordingHold hold(session);
  // Clearing the flags means a later QXStartRecording opens both logs, unbuffered, until flags are
  // set again.
  qxapi::SetRecordingOn(session, false);
  session->loggingFlags = 0;
  qxapi::CloseLogs(session);
  return QX_RETURN_OK;
}

}  // extern "C"
