// Process primitives: locks, thread-local slots, host lookup, local time.
#include "qx/utl/osprim.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The calling thread's lookup storage: results stay valid until the same
// thread's next lookup.
struct HostStorage {
  // The record the reentrant lookups fill; its name, alias and address pointers point into buffer,
  // which is why both live in the same thread's storage.
  struct hostent entry;
  // Starts at 1024 bytes and is doubled by LookupInto on ERANGE; it keeps its grown size for the
  // thread's later lookups.
  std::vector<char> buffer = std::vector<char>(1024);
  // The record handed back by osgethostbyaddr, rewritten by each such call on the thread.
  QXHostEntry kit_entry;
  // Holds the dotted text oshostaddress returns, overwritten by the thread's next such call.
  char dotted[INET_ADDRSTRLEN];
};
thread_local HostStorage t_host;

// Maps a resolver h_error value to the matching QX socket code; any value not listed, NO_RECOVERY
// included, gives QX_WSANO_RECOVERY.
int WsaError(int h_error) {
  switch (h_error) {
    case HOST_NOT_FOUND: return QX_WSAHOST_NOT_FOUND;
    case TRY_AGAIN: return QX_WSATRY_AGAIN;
    case NO_DATA: return QX_WSANO_DATA;
    default: return QX_WSANO_RECOVERY;
  }
}

// Fills the thread's entry through one of the reentrant lookups, growing the
// work buffer while it is too small. Returns the entry or null with the
// socket error code in *error.
template <class Lookup>
struct hostent *LookupInto(Lookup lookup, int *error) {
  for (;;) {
    struct hostent *result = nullptr;
    int h_error = 0;
    int rc = lookup(&t_host.entry, t_host.buffer.data(), t_host.buffer.size(), &result, &h_error);
    // Growth stops at 1 MiB: from 1024 the buffer doubles ten times to 1048576, and an ERANGE at
    // that size falls through and is reported as QX_WSANO_RECOVERY.
    if (rc == ERANGE && t_host.buffer.size() < (1u << 20)) {
      t_host.buffer.resize(t_host.buffer.size() * 2);
      continue;
    }
    // An rc of 0 with a null result means no entry; the resolver's own h_error then picks the
    // code, while any other failing rc maps as NO_RECOVERY.
    if (rc == 0 && result) return result;
    *error = WsaError(rc == 0 ? h_error : NO_RECOVERY);
    return nullptr;
  }
}

struct hostent *ByName(const char *name, int *error) {
  return LookupInto(
      [name](struct hostent *e, char *b, size_t n, struct hostent **r, int *h) {
        return gethostbyname_r(name, e, b, n, r, h);
      },
      error);
}

// Copies pointers only, so the target shares the thread's lookup buffer and stays valid until this
// thread's next lookup; type and length are narrowed to 16 bits.
void CopyEntry(const struct hostent *from, QXHostEntry *to) {
  to->h_name = from->h_name;
  to->h_aliases = from->h_aliases;
  to->h_addrtype = static_cast<int16_t>(from->h_addrtype);
  to->h_length = static_cast<int16_t>(from->h_length);
  to->h_addr_list = from->h_addr_list;
}

}  // namespace

extern "C" {

void osmutexinit(CRITICAL_SECTION *cs) { InitializeCriticalSection(cs); }
void osmutexlock(CRITICAL_SECTION *cs) { EnterCriticalSection(cs); }
void osmutexunlock(CRITICAL_SECTION *cs) { LeaveCriticalSection(cs); }
void osmutexdestroy(CRITICAL_SECTION *cs) { DeleteCriticalSection(cs); }

// Returns the TlsAlloc index and also stores it in *slot when slot is given.
uint32_t ostlsalloc(uint32_t *slot) {
  DWORD index = TlsAlloc();
  if (slot) *slot = index;
  return index;
}
void *ostlsget(uint32_t slot) { return TlsGetValue(slot); }
int ostlsset(uint32_t slot, void *value) { return TlsSetValue(slot, value); }
int ostlsfree(uint32_t slot) { return TlsFree(slot); }

QXHostEntry *osgethostbyname_r(const char *name, QXHostEntry *entry, char *, int, int *error) {
  // Stays at not-found when name or entry is null, so that case reports QX_WSAHOST_NOT_FOUND
  // without a lookup.
  int code = QX_WSAHOST_NOT_FOUND;
  struct hostent *found = (name && entry) ? ByName(name, &code) : nullptr;
  if (!found) {
    if (error) *error = code;
    return nullptr;
  }
  CopyEntry(found, entry);
  return entry;
}

QXHostEntry *osgethostbyaddr(const char *address, int length, int family) {
  if (!address || length <= 0) return nullptr;
  // Failure shows only as a null result; the mapped code stays local.
  int error = 0;
  struct hostent *found = LookupInto(
      [&](struct hostent *e, char *b, size_t n, struct hostent **r, int *h) {
        return gethostbyaddr_r(address, static_cast<socklen_t>(length), family, e, b, n, r, h);
      },
      &error);
  if (!found) return nullptr;
  CopyEntry(found, &t_host.kit_entry);
  return &t_host.kit_entry;
}

char *oshostaddress(const char *name) {
  if (!name) return nullptr;
  int error = 0;
  struct hostent *found = ByName(name, &error);
  // Only an IPv4 entry with at least one address yields text, and the first address is the one
  // used.
  if (!found || found->h_addrtype != AF_INET || !found->h_addr_list || !found->h_addr_list[0]) return nullptr;
  if (!inet_ntop(AF_INET, found->h_addr_list[0], t_host.dotted, sizeof t_host.dotted)) return nullptr;
  return t_host.dotted;
}

struct tm *oslocaltime_r(const int32_t *seconds, struct tm *out) {
  if (!seconds || !out) return nullptr;
  // The 32-bit count of seconds is widened to time_t before the conversion.
  time_t t = static_cast<time_t>(*seconds);
  struct tm local;
  if (!localtime_r(&t, &local)) return nullptr;
  // Only the nine members of the record are the caller's.
  out->tm_sec = local.tm_sec;
  out->tm_min = local.tm_min;
  out->tm_hour = local.tm_hour;
  out->tm_mday = local.tm_mday;
  out->tm_mon = local.tm_mon;
  out->tm_year = local.tm_year;
  out->tm_wday = local.tm_wday;
  out->tm_yday = local.tm_yday;
  out->tm_isdst = local.tm_isdst;
  return out;
}

void osgettimeofday(QXTimeOfDay *now) {
  if (!now) return;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  now->tv_sec = static_cast<int32_t>(ts.tv_sec);
  // Truncates to whole milliseconds: a tv_nsec of 123456789 gives a tv_usec of 123000.
  now->tv_usec = static_cast<int32_t>(ts.tv_nsec / 1000000) * 1000;
}

}  // extern "C"
