// The Windows time-zone keys that the registry store answers from the
// time-zone provider when its hive holds no such key.
#ifndef QXWIN_TIMEZONE_KEYS_H
#define QXWIN_TIMEZONE_KEYS_H

#include <string>

#include "registry_store.h"

namespace qxwin::tz {

// When path (in hive) is the key <key> under "SOFTWARE\Microsoft\Windows[ NT]
// \CurrentVersion\Time Zones" and the provider knows the zone key: true, and *tzi (if
// not null) holds its 44-byte "TZI" value.
bool ProvidedZoneKey(reg::Hive hive, const reg::Path &path, std::string *tzi);

}  // namespace qxwin::tz

#endif
