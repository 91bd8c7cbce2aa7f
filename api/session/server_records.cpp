// Server records, profiles and user records of a session, the version
// lookup, and the exported server-port and server-list calls.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "connection_state.h"
#include "qx/api/server.h"
#include "qx/qxfree.h"
#include "qx/utl/osprim.h"
#include "qx/utl/regconfig.h"

namespace qxapi {

namespace {

// Cuts to size - 1 characters and terminates; memmove allows `to` and `from` to overlap.
void CopyCut(char *to, size_t size, const char *from) {
  size_t length = strnlen(from, size - 1);
  std::memmove(to, from, length);
  to[length] = '\0';
}

// The last-used record is tried first with a full compare. The list compare stops at sizeof name -
// 1 characters, so a name longer than the field still finds the record stored under its cut form.
QXServerRecord *FindExistingRecord(QXSessionState *session, const char *serverName) {
  if (session->lastServerRecord != nullptr &&
      std::strcmp(session->lastServerRecord->name, serverName) == 0)
    return session->lastServerRecord;
  for (QXServerRecord *r = session->serverRecords; r != nullptr; r = r->next)
    if (std::strncmp(r->name, serverName, sizeof r->name - 1) == 0) return r;
  return nullptr;
}

}  // namespace

// Creates a record on first use with the newest main version and the default second version, at
// the head of the list; either way it becomes lastServerRecord. Null only when allocation fails.
QXServerRecord *FindServerRecord(QXSessionState *session, const char *serverName) {
  QXServerRecord *record = FindExistingRecord(session, serverName);
  if (record == nullptr) {
    record = static_cast<QXServerRecord *>(std::calloc(1, sizeof(QXServerRecord)));
    if (record == nullptr) return nullptr;
    CopyCut(record->name, sizeof record->name, serverName);
    record->mainVersion = kNewestVersion;
    record->secondVersion = kSecondVersion;
    record->next = session->serverRecords;
    session->serverRecords = record;
  }
  session->lastServerRecord = record;
  return record;
}

// Never creates a profile; null means none is known for that name.
QXServerProfile *FindServerProfile(QXSessionState *session, const char *serverName) {
  if (session->lastServerProfile != nullptr &&
      std::strcmp(session->lastServerProfile->name, serverName) == 0)
    return session->lastServerProfile;
  for (QXServerProfile *p = session->serverProfiles; p != nullptr; p = p->next)
    if (std::strcmp(p->name, serverName) == 0) return p;
  return nullptr;
}

// Linear search without a cache; the first record whose server matches wins.
QXUserRecord *FindUserRecord(QXSessionState *session, const char *serverName) {
  for (QXUserRecord *u = session->userRecords; u != nullptr; u = u->next)
    if (std::strcmp(u->server, serverName) == 0) return u;
  return nullptr;
}

// Current connections of the fast and admin queues are checked before those queues' full lists, so
// the version of the connection in use wins. kProgramClassSecond reads secondVersion, any other
// class reads mainVersion.
uint32_t LookupServerVersion(QXSessionState *session, const QXControlStruct *control,
                             int programClass, bool *found) {
  auto versionOf = [&](const QXServerConnection *c) {
    return programClass == kProgramClassSecond ? c->secondVersion : c->mainVersion;
  };
  for (int queue : {kQueueFast, kQueueAdmin}) {
    const QXServerConnection *c = session->currentConnection[queue];
    if (c != nullptr && std::strcmp(c->server, control->server) == 0) {
      *found = true;
      return versionOf(c);
    }
  }
  for (int queue : {kQueueFast, kQueueAdmin})
    for (const QXServerConnection *c = session->connections[queue]; c != nullptr; c = c->next)
      if (std::strcmp(c->server, control->server) == 0) {
        *found = true;
        return versionOf(c);
      }
  *found = false;
  // No connection to the server: found is false and the class's default version is returned.
  return programClass == kProgramClassSecond ? kSecondVersion : kNewestVersion;
}

// On success the profile is filled and the major version returned. On failure all fields stay zero
// and the offending value comes back, e.g. -1 when a number does not start with a digit.
int32_t ParseServerVersion(const char *text, QXServerProfile *profile) {
  profile->majorVersion = profile->minorVersion = profile->maintVersion = profile->patchLevel = 0;
  const char *p = text;
  // Each number is capped at 1000000 so the later int32 casts stay in range.
  auto number = [&p]() {
    if (*p < '0' || *p > '9') return -1L;
    char *end;
    long value = std::strtol(p, &end, 10);
    p = end;
    return value > 1000000 ? 1000000L : value;
  };
  long major = number();
  // Example: "7.5.2 Patch 3" gives 7, 5, 2 and patch level 3 and returns 7. "100.1" returns 100
  // with all fields zero.
  if (major < 1 || major > 99) return static_cast<int32_t>(major);
  // A major version with no minor part, such as "12", returns 0 and sets no field.
  if (*p != '.') return 0;
  ++p;
  long minor = number();
  if (minor < 0 || minor > 99) return static_cast<int32_t>(minor);
  long maint = 0;
  if (*p == '.') {
    ++p;
    maint = number();
    if (maint < 0 || maint > 99) return static_cast<int32_t>(maint);
  }
  while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
  // Searches the text after the numeric part, lower case first, then capitalised; other spellings
  // leave the patch level 0.
  const char *patch = std::strstr(p, "patch");
  if (patch == nullptr) patch = std::strstr(p, "Patch");
  if (patch != nullptr) {
    patch += 5;
    while (*patch == ' ' || *patch == '\t') ++patch;
    long level = std::strtol(patch, nullptr, 10);
    if (level < 0) return static_cast<int32_t>(level);
    profile->patchLevel = static_cast<int32_t>(level);
  }
  profile->majorVersion = static_cast<int32_t>(major);
  profile->minorVersion = static_cast<int32_t>(minor);
  profile->maintVersion = static_cast<int32_t>(maint);
  return static_cast<int32_t>(major);
}

}  // namespace qxapi

namespace {

int32_t Fail(QXStatusList *status, int32_t number, const char *appended = "") {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, appended));
}

// Accepts 0, kProgramAdmin and two fixed ranges; any other number is refused before a lock is
// taken.
bool PrivateProgramAllowed(uint32_t program) {
  return program == 0 || program == kProgramAdmin || (program >= 390619 && program <= 390669) ||
         (program >= 390680 && program <= 390694);
}

}  // namespace

extern "C" {

QX_EXPORT int32_t QXSetServerPort(QXControlStruct *control, const char *serverName, int32_t port,
                                  int32_t program, QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  char number[16];
  if (!PrivateProgramAllowed(static_cast<uint32_t>(program))) {
    std::snprintf(number, sizeof number, "%d", program);
    return Fail(status, kMsgBadProgram, number);
  }
  // A port outside 0 to 65535 is refused rather than cut to 16 bits.
  if (port < 0 || port > 65535) {
    std::snprintf(number, sizeof number, "%d", port);
    return Fail(status, kMsgBadPort, number);
  }
  // Call lock before list lock, the order QXCloseNetworkConnections also uses.
  osmutexlock(&session->callLock);
  osmutexlock(&session->connectionListLock);
  int32_t result = QX_RETURN_OK;
  QXServerRecord *record = qxapi::FindServerRecord(session, serverName != nullptr ? serverName : "");
  if (record == nullptr) {
    result = Fail(status, kMsgNoMemory);
  } else if (record->port != port || record->privateProgram != static_cast<uint32_t>(program)) {
    // The second client is dropped only on a port change and the main client on either change.
    if (record->port != port && record->secondClient != nullptr) {
      CLNT_DESTROY(record->secondClient);
      record->secondClient = nullptr;
    }
    if (record->mainClient != nullptr) {
      CLNT_DESTROY(record->mainClient);
      record->mainClient = nullptr;
    }
    record->privateProgram = static_cast<uint32_t>(program);
    record->port = port;
  }
  osmutexunlock(&session->connectionListLock);
  osmutexunlock(&session->callLock);
  return result;
}

QX_EXPORT int32_t QXGetListServer(QXControlStruct *control, QXServerNameList *serverList,
                                  QXStatusList *status) {
  if (serverList != nullptr) {
    serverList->count = 0;
    serverList->items = nullptr;
  }
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  if (serverList == nullptr) return Fail(status, kMsgNoOutput);
  uint32_t size = 0;
  // The first read passes no buffer and only learns the size; zero means no list is stored and the
  // empty list is returned.
  regreadservermultistring(nullptr, "ServerList", nullptr, &size);
  if (size == 0) return QX_RETURN_OK;
  // The extra zeroed byte makes sure the data ends in a NUL even if the stored list does not.
  char *buffer = static_cast<char *>(std::calloc(size + 1, 1));
  if (buffer == nullptr) return Fail(status, kMsgNoMemory);
  uint32_t got = size;
  if (!regreadservermultistring(nullptr, "ServerList", buffer, &got)) {
    std::free(buffer);
    return QX_RETURN_OK;
  }
  uint32_t count = 0;
  // Counts strings up to the first empty one or the end of the data.
  for (const char *p = buffer; p < buffer + size && *p != '\0'; p += std::strlen(p) + 1) ++count;
  if (count > 0) {
    serverList->items = static_cast<QXServerName *>(std::calloc(count, sizeof(QXServerName)));
    if (serverList->items == nullptr) {
      std::free(buffer);
      return Fail(status, kMsgNoMemory);
    }
    const char *p = buffer;
    for (uint32_t i = 0; i < count; ++i, p += std::strlen(p) + 1)
    {
      // A name longer than QXServerName is cut to fit and terminated.
      std::strncpy(serverList->items[i], p, sizeof(QXServerName) - 1);
      serverList->items[i][sizeof(QXServerName) - 1] = '\0';
    }
    serverList->count = count;
  }
  std::free(buffer);
  // The type of the first status entry, or 0 when no entry was added.
  return status->numItems > 0 ? static_cast<int32_t>(status->statusList[0].messageType) : 0;
}

}  // extern "C"
