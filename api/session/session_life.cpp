// Opening and ending sessions.
#include <dlfcn.h>
#include <openssl/crypto.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "qx/api/users.h"
#include "qx/qxfree.h"
#include "qx/utl/osprim.h"
#include "qxcrypto/encrypt_provider.h"
#include "connection_state.h"
#include "recording/command_log.h"
#include "recording/result_log.h"
#include "ops/xml_binding.h"
#include "compat/action_converters.h"
#include "compat/version_steps.h"
#include "session_state.h"

namespace qxapi {

namespace {

// Frees a session at its last reference: its logs, provider binding,
// runtime instance, reply blocks and locks.
void FreeSession(QXSessionState *session) {
  CloseLogs(session);
  ReleaseBulkQueue(session);
  if (session->stubReplyBuffers != nullptr) {
    for (uint32_t i = 0; i < session->stubReplyBufferCount; ++i)
      std::free(session->stubReplyBuffers[i]);
    std::free(session->stubReplyBuffers);
  }
  OPENSSL_cleanse(session->groupPassword31, sizeof session->groupPassword31);
  qx::compat::ReleaseActionScratch(session);
  qx::compat::ReleasePasswordBlock(session);
  if (session->providerStarted) qx::crypto::ProviderTerm(&session->providerData);
  if (session->rpcInstance != nullptr) {
    DestroyRpcInstance(session->rpcInstance);
    SelectRpcInstance(nullptr);
  }
  osmutexdestroy(&session->callLock);
  osmutexdestroy(&session->connectionListLock);
  osmutexdestroy(&session->recordingLock);
  session->magic = 0;
  std::free(session);
}

// The last steps of every end of a session that has left the table: the
// caller's handle and the thread's current session cleared, then the
// caller's reference dropped, which frees the session (the calls of other
// threads have returned by now).
void FinishEnd(QXControlStruct *control, SessionRef &held) {
  QXSessionState *session = held;
  if (control != nullptr && control->sessionId == session->number) control->sessionId = 0;
  if (CurrentSession() == session) SetCurrentSession(nullptr);
  held.reset();
}

// The result record of a session call recorded with the session calls.
int32_t RecordSessionResult(QXSessionState *session, int32_t code, const QXStatusList *status) {
  if (qxapi::RecordingOn(session) && session->recordSessionCalls)
    return RecordEarlyResult(session, code, status);
  return code;
}

int32_t Fail(QXStatusList *status, int32_t number, const char *appended = "") {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, appended));
}

}  // namespace

int32_t InitializeSession(QXControlStruct *control, const char *commandLogName,
                          const char *resultLogName, bool recordSessionCalls,
                          QXStatusList *status) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  if (control == nullptr) return Fail(status, kMsgNoControlRecord);

  auto *created = static_cast<QXSessionState *>(std::calloc(1, sizeof(QXSessionState)));
  if (created == nullptr) return Fail(status, kMsgNoMemory);
  osmutexinit(&created->callLock);
  osmutexinit(&created->connectionListLock);
  osmutexinit(&created->recordingLock);
  created->magic = QX_SESSION_MAGIC;
  created->destroy = FreeSession;
  new (&created->wire) QXWireContext();
  if (!RegisterSession(created)) {
    FreeSession(created);
    return Fail(status, kMsgNoMemory);
  }
  SessionRef session = AcquireSession(created);
  control->sessionId = session->number;

  ReadApiTimeouts(session);
  session->exportSwitch = 1;
  session->recordSessionCalls = recordSessionCalls ? 1 : 0;
  session->listEntryWithFieldsV9Reply = 0;
  session->codecCharset = -1;
  session->firstContactRetry = 1;
  std::strcpy(session->transport, "tcp");

  int32_t result = QX_RETURN_OK;
  int32_t error = qx::crypto::LoadEncryptProvider();
  if (error == 0 && !qx::crypto::EncryptProviderBoundFromLibrary())
    qx::crypto::InstallBuiltinEncryptProvider();
  if (error == 0) {
    error = qx::crypto::ProviderInit(&session->providerData);
    session->providerStarted = error == 0;
  }
  if (error != 0) {
    result = Fail(status, error);
  } else {
    GetSessionState(control, nullptr);
    SelectRpcInstance(nullptr);
    session->rpcInstance =
        CreateRpcInstance(nullptr, 64, std::malloc, std::free, 0, 0, 0, 0, 0, 0, 0, 0);
    if (session->rpcInstance == nullptr) {
      result = Fail(status, kMsgNoRpcInstance);
    } else {
      SelectRpcInstance(session->rpcInstance);
      result = ReadEnvironment(control, commandLogName, resultLogName, status);
    }
  }
  if (result >= QX_RETURN_ERROR) {
    // Another thread may have found the number in `control` meanwhile.
    if (TakeOutOfTable(session)) {
      WaitForOtherCalls(session);
      FinishEnd(control, session);
    }
    return result;
  }
  // Pauses count from here: the first from the end of the opening call.
  if (qxapi::RecordingOn(session)) {
    RecordingHold hold(session);
    osgettimeofday(&session->lastFinishTime);
  }
  if (qxapi::RecordingOn(session) && session->recordSessionCalls) {
    RecordQXInitialization({});
    RecordSessionResult(session, result, status);
  }
  return result;
}

}  // namespace qxapi

extern "C" {

QX_EXPORT int32_t QXInitialization(QXControlStruct *control, QXStatusList *status) {
  return qxapi::InitializeSession(control, nullptr, nullptr, true, status);
}

QX_EXPORT int32_t QXInitializationWithLogs(QXControlStruct *control, const char *commandLogName,
                                           const char *resultLogName, int32_t recordSessionCalls,
                                           QXStatusList *status) {
  uintptr_t previous = control != nullptr ? control->sessionId : 0;
  if (control != nullptr) control->sessionId = 0;
  int32_t result = qxapi::InitializeSession(control, commandLogName, resultLogName,
                                            recordSessionCalls != 0, status);
  if (result < QX_RETURN_ERROR && previous != 0) {
    // Only from a session that is still live.
    qxapi::SessionRef old = qxapi::FindSession(previous);
    qxapi::SessionRef now = qxapi::FindSession(control->sessionId);
    if (old != nullptr && now != nullptr)
      std::memcpy(now->clientHost, old->clientHost, sizeof now->clientHost);
  }
  return result;
}

QX_EXPORT int32_t QXTermination(QXControlStruct *control, QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  if (qxapi::RecordingOn(session) && session->recordSessionCalls) RecordQXTermination({});
  const bool keep = session->keepSessionOnTermination != 0;

  if (!keep) {
    // Out of the table at once: every later call of the session fails. The
    // calls that found it before run to their end first; nothing is closed
    // or freed under them.
    if (!qxapi::TakeOutOfTable(session))
      return qxapi::RecordSessionResult(session, qxapi::Fail(status, kMsgNoSession), status);
    qxapi::WaitForOtherCalls(session);
  }

  // Let connection set-ups in flight finish, for at most the normal time-out.
  osmutexlock(&session->connectionListLock);
  int waits = 0;
  while (session->setUpsInFlight != 0 && waits <= session->normalTimeout) {
    osmutexunlock(&session->connectionListLock);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    osmutexlock(&session->connectionListLock);
    ++waits;
  }
  if (waits > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2000));

  osmutexunlock(&session->connectionListLock);
  // An impersonation that a call ran under is ended with the server first;
  // its status entries are not the caller's.
  if (control->cacheId != 0) {
    QXStatusList ended{};
    QXSetImpersonatedUser(control, nullptr, &ended);
    FreeQXStatusList(&ended, 0);
  }
  // A kept session signs off its current identity and keeps everything else.
  if (keep)
    return qxapi::RecordSessionResult(session, qxapi::SignOffKeptSession(session, control),
                                      status);
  // Takes the call lock, then the list lock.
  int32_t result = qxapi::RecordSessionResult(session, qxapi::CloseAllConnections(session), status);
  qxapi::ReleaseSessionXMLParser(session);
  qxapi::FinishEnd(control, session);
  return result;
}

QX_EXPORT int32_t QXGetApiDllDirectory(char *buffer) {
  if (buffer == nullptr) return 0;
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&QXGetApiDllDirectory), &info) == 0 ||
      info.dli_fname == nullptr)
    return 0;
  char *real = realpath(info.dli_fname, nullptr);
  if (real == nullptr) return 0;
  std::string path(real);
  std::free(real);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 >= MAX_PATH) return 0;
  std::memcpy(buffer, path.data(), slash + 1);
  buffer[slash + 1] = '\0';
  return 1;
}

}  // extern "C"
