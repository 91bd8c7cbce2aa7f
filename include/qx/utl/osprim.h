/* Process primitives: locks, thread-local slots, host lookup, local time and
 * time of day. */
#ifndef QX_UTL_OSPRIM_H
#define QX_UTL_OSPRIM_H

#include <time.h>

#include "qx/qxdefs.h"
#include "qxwin/qxwin.h"

QX_EXTERN_C_BEGIN

/* Recursive locks over the caller's CRITICAL_SECTION. */
QX_EXPORT void osmutexinit(CRITICAL_SECTION *cs);
QX_EXPORT void osmutexlock(CRITICAL_SECTION *cs);
QX_EXPORT void osmutexunlock(CRITICAL_SECTION *cs);
QX_EXPORT void osmutexdestroy(CRITICAL_SECTION *cs);

/* Thread-local slots. ostlsalloc stores the new index through `slot` and
 * returns it; 0xFFFFFFFF when no slot is free. */
QX_EXPORT uint32_t ostlsalloc(uint32_t *slot);
QX_EXPORT void *ostlsget(uint32_t slot);
QX_EXPORT int ostlsset(uint32_t slot, void *value);
QX_EXPORT int ostlsfree(uint32_t slot);

/* The host entry of the socket interface: 16-bit address type and length. */
typedef struct QXHostEntry {
  char *h_name;
  char **h_aliases;
  int16_t h_addrtype;
  int16_t h_length;
  char **h_addr_list;
} QXHostEntry;

/* Socket error codes of failed lookups. */
#define QX_WSAHOST_NOT_FOUND 11001
#define QX_WSATRY_AGAIN 11002
#define QX_WSANO_RECOVERY 11003
#define QX_WSANO_DATA 11004

/* Resolves `name` (IPv4). On success copies the entry into `entry` and
 * returns it; its texts and lists live in the calling thread's storage until
 * the thread's next lookup. On failure stores the socket error code through
 * `error` and returns NULL. `buffer` and `length` are not used. */
QX_EXPORT QXHostEntry *osgethostbyname_r(const char *name, QXHostEntry *entry, char *buffer, int length,
                                         int *error);
/* The entry of an address (thread's storage), or NULL. */
QX_EXPORT QXHostEntry *osgethostbyaddr(const char *address, int length, int family);
/* The dotted IPv4 text of the first address of `name` (thread's storage), or
 * NULL when the name is NULL, unknown or has no address. */
QX_EXPORT char *oshostaddress(const char *name);

/* Converts seconds since 1970-01-01 UTC to local time and stores the nine
 * members seconds .. daylight-saving flag of `out` (nothing else); returns
 * `out`, or NULL (record untouched) when the time cannot be converted. */
QX_EXPORT struct tm *oslocaltime_r(const int32_t *seconds, struct tm *out);

/* Seconds since 1970-01-01 UTC and microseconds (milliseconds x 1000). */
typedef struct QXTimeOfDay {
  int32_t tv_sec;
  int32_t tv_usec;
} QXTimeOfDay;
QX_EXPORT void osgettimeofday(QXTimeOfDay *now);

QX_EXTERN_C_END

#endif
