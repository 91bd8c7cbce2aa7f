// Time-zone strings of the locale handles: the zone table, TZ texts built
// from it and the Windows settings, zone changes of the handles, the walk
// over the zones, display texts and the zone catalogue.
#include "qx/cmn/mbtimezone.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "mbutil/mbcore.h"
#include "mbutil/mblocale_internal.h"
#include "qxwin/registry_info.h"
#include "qxwin/timezone.h"

extern "C" {

const TimeZoneRow TimeZoneTable[] = {
#define QX_TIME_ZONE(offset, standard, daylight, zone, key) {offset, standard, daylight, zone, key},
#include "mbutil/time_zones.def"
#undef QX_TIME_ZONE
    {0, "STD", "DST", nullptr, "GMT"},
};
static_assert(sizeof TimeZoneTable / sizeof TimeZoneTable[0] == 74 + 1, "74 zones and the end row");

}  // extern "C"

namespace qxcmn {
namespace {

// The end row is left out, so every loop over 0..kZoneCount reads only rows that have a zone name.
constexpr size_t kZoneCount = sizeof TimeZoneTable / sizeof TimeZoneTable[0] - 1;
constexpr const TimeZoneRow *kEndRow = &TimeZoneTable[kZoneCount];
// mbSetTZoneHdl copies at most this many bytes and writes a terminator after them, so tzNameText
// needs room for 32 bytes.
constexpr size_t kTzNameChars = 31;
constexpr size_t kTzTextRoom = sizeof(MBLocaleHdl::tzText);  // every handle's TZ text has this room
// cpDisplayTZone refuses any buffer shorter than this.
constexpr int kDisplayMinimum = 30;

// "GMT" is stored as this zone; its TZ text stays "TZ=GMT-0", whatever the
// zone's own rules are today.
constexpr char kGmtStandIn[] = "Africa/Casablanca";

// Linear strcmp search where the first matching row wins. A null or unknown zone gives nullptr.
const TimeZoneRow *RowOfZone(const char *zone) {
  if (zone == nullptr) return nullptr;
  for (size_t i = 0; i < kZoneCount; ++i)
    if (std::strcmp(TimeZoneTable[i].zone, zone) == 0) return &TimeZoneTable[i];
  return nullptr;
}

// Returns the first row with exactly this offset in seconds, or the end row when none matches, so
// the result can always be dereferenced.
const TimeZoneRow *RowOfOffset(long offset) {
  for (size_t i = 0; i < kZoneCount; ++i)
    if (TimeZoneTable[i].offset == offset) return &TimeZoneTable[i];
  return kEndRow;
}

// Number of rows at this offset. The zone walk uses it as the limit for its per-offset index.
int CountAt(long offset) {
  int n = 0;
  for (size_t i = 0; i < kZoneCount; ++i) n += TimeZoneTable[i].offset == offset ? 1 : 0;
  return n;
}

// Seconds east of UTC of the C run-time library's local time.
long LocalOffset() {
  // mktime reads the process time-zone state, so it runs under the same lock as the other date and
  // time code.
  std::lock_guard<std::recursive_mutex> lock(DateTimeLock());
  struct tm day {};
  day.tm_year = 70;
  day.tm_mday = 2;
  // tm_isdst of -1 lets the library decide about daylight time. Using 2 January keeps the time_t
  // positive for any offset east below a day.
  day.tm_isdst = -1;
  // mktime gives the UTC seconds of local midnight on 2 January 1970. For UTC+1 that is 82800, and
  // 86400 - 82800 = 3600 seconds east.
  return 86400 - static_cast<long>(std::mktime(&day));
}

// Reads the "TZI" value of a Windows zone key into *tzi.
bool ReadZoneKey(const char *key_name, TIME_ZONE_INFORMATION *tzi) {
  HKEY key = nullptr;
  if (mbOpenTimeZoneKey(&key, key_name) != ERROR_SUCCESS) return false;
  REG_TZI_FORMAT value;
  DWORD size = sizeof value, type = 0;
  // The stored value must be exactly one REG_TZI_FORMAT. On any failure *tzi stays as the caller
  // left it.
  bool ok = RegQueryValueExA(key, "TZI", nullptr, &type, reinterpret_cast<BYTE *>(&value), &size) == ERROR_SUCCESS &&
            size == sizeof value;
  RegCloseKey(key);
  if (!ok) return false;
  tzi->Bias = value.Bias;
  tzi->StandardBias = value.StandardBias;
  tzi->DaylightBias = value.DaylightBias;
  tzi->StandardDate = value.StandardDate;
  tzi->DaylightDate = value.DaylightDate;
  return true;
}

// Writes the status to the handle returned by CurrentLocaleHandle.
void SetStatus(int status) { CurrentLocaleHandle()->status = status; }

}  // namespace
}  // namespace qxcmn

using namespace qxcmn;

extern "C" {

void mbBuildTZString(MBLocaleHdl *hdl) {
  if (hdl == nullptr || hdl->tzString == nullptr) return;
  // The C run-time offset only seeds the presets. GetTimeZoneInformation overwrites them when it
  // fills the structure.
  long offset = LocalOffset();
  TIME_ZONE_INFORMATION tzi{};
  // Bias is in minutes west of UTC, so an offset of 3600 seconds east becomes -60.
  tzi.Bias = static_cast<LONG>(-offset / 60);
  tzi.StandardDate = SYSTEMTIME{0, 10, 0, 5, 2, 0, 0, 0};
  tzi.DaylightDate = SYSTEMTIME{0, 4, 0, 1, 2, 0, 0, 0};
  tzi.DaylightBias = -60;
  {
    std::lock_guard<std::recursive_mutex> lock(DateTimeLock());  // the process zone is read through TZ
    GetTimeZoneInformation(&tzi);
  }
  // Back from minutes west to seconds east: a Bias of 300 gives -18000.
  offset = -static_cast<long>(tzi.Bias) * 60;
  bool daylight = tzi.DaylightDate.wMonth != 0;
  // Names come from the first table row with that offset. With no match the end row gives "STD",
  // and an empty daylight name falls back to "DST".
  const TimeZoneRow *row = RowOfOffset(offset);
  std::string standard = row->standard, summer = *row->daylight ? row->daylight : "DST";
  if (const TimeZoneRow *own = RowOfZone(hdl->tzName)) {
    offset = own->offset;
    standard = own->standard;
    daylight = *own->daylight != '\0';
    summer = daylight ? own->daylight : "DST";
    hdl->tzString[3] = '\0';
    if (std::strcmp(own->zone, kGmtStandIn) != 0 && ReadZoneKey(own->windowsKey, &tzi)) {
      offset = -static_cast<long>(tzi.Bias) * 60;
      daylight = tzi.DaylightDate.wMonth != 0;
    }
  }
  if (!daylight) summer.clear();
  // When the handle has no zone of its own, any tzString of four or more characters (such as one
  // taken from the environment) is left as it is, and the values worked out above go unused.
  if (std::strlen(hdl->tzString) >= 4) return;  // the environment's value stays
  unsigned long whole = static_cast<unsigned long>(offset < 0 ? -offset : offset);
  unsigned hours = static_cast<unsigned>(whole / 3600), minutes = static_cast<unsigned>(whole % 3600 / 60);
  // TZ texts count hours west of UTC, so east offsets get "-". For example, 19800 gives hours 5
  // and minutes 30, written "-5:30". An offset of -18000 gives "5" with no sign.
  const char *sign = offset < 0 ? "" : "-";
  // Minutes are written only when they are not zero, so whole-hour zones give forms such as
  // "TZ=<std>-1<dst>".
  if (minutes != 0)
    std::snprintf(hdl->tzString, kTzTextRoom, "TZ=%s%s%u:%02u%s", standard.c_str(), sign, hours, minutes,
                  summer.c_str());
  else
    std::snprintf(hdl->tzString, kTzTextRoom, "TZ=%s%s%u%s", standard.c_str(), sign, hours, summer.c_str());
}

// name is the base of the key. flat picks the "Windows" path without the " Standard Time" suffix,
// or the "Windows NT" path with it. The return value is the registry status.
long mbOpenTimeZoneKey(struct QXRegKey **key, const char *name) {
  if (key == nullptr || name == nullptr) return ERROR_INVALID_PARAMETER;
  EnsureInitialised();
  const bool flat = TimeZoneKeyPresent();
  auto open = [&](const std::string &part, bool suffix) {
    std::string path = std::string("SOFTWARE\\Microsoft\\Windows") + (flat ? "" : " NT") +
                       "\\CurrentVersion\\Time Zones\\" + part + (suffix && !flat ? " Standard Time" : "");
    return static_cast<long>(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key));
  };
  // When the first open fails, one old name is tried: an exact match in kRenames, or "GTB…"
  // rewritten as "GFT…". That open's status is returned. Names with no rename return the first
  // error.
  long first = open(name, true);
  if (first == ERROR_SUCCESS) return first;
  // Older Windows releases named some zone keys differently.
  static const struct {
    const char *name, *old;
    // Whether the old name also gets " Standard Time"; this has an effect only on the "Windows NT"
    // path.
    bool suffix;
  } kRenames[] = {
      {"Greenwich", "GMT", false},       {"Central European", "Warsaw", false},
      {"Central Europe", "Prague Bratislava", false}, {"China", "Beijing", false},
      {"Arab", "Saudi Arabia", true},    {"SE Asia", "Bangkok", true},
      {"AUS Eastern", "Sydney", true},
  };
  for (const auto &r : kRenames)
    if (std::strcmp(name, r.name) == 0) return open(r.old, r.suffix);
  if (std::strncmp(name, "GTB", 3) == 0) return open(std::string("GFT") + (name + 3), true);
  return first;
}

MBLocaleHdl *mbSetTZoneHdl(MBLocaleHdl *hdl, const char *zone) {
  // A null handle means the current handle. A null zone only clears tzName and leaves tzString as
  // it is.
  if (hdl == nullptr) hdl = CurrentLocaleHandle();
  if (hdl == nullptr) return nullptr;
  if (zone == nullptr) {
    hdl->tzName = nullptr;
    return hdl;
  }
  const char *stored = std::strcmp(zone, "GMT") == 0 ? kGmtStandIn : zone;
  // Names longer than 31 bytes are cut off at 31.
  size_t n = strnlen(stored, kTzNameChars);
  std::memcpy(hdl->tzNameText, stored, n);
  hdl->tzNameText[n] = '\0';
  hdl->tzName = hdl->tzNameText;
  // Cutting to "TZ=" makes mbBuildTZString write a new text, and ApplyTZ then uses it.
  hdl->tzString[3] = '\0';
  mbBuildTZString(hdl);
  ApplyTZ(hdl);
  return hdl;
}

MBLocaleHdl *mbSetTZone(const char *spec, int kind, const char *zone) {
  // The status is reset first, so a later failure status comes only from this call.
  SetStatus(MBLOCALE_OK);
  if (spec == nullptr || *spec == '\0') {
    mbSetTZoneHdl(CurrentLocaleHandle(), zone);
    return CurrentLocaleHandle();
  }
  std::string name;
  int status = HandleNameOf(spec, &name);
  SetStatus(status);
  // Only MBLOCALE_TOO_LONG stops the call here. Other statuses from HandleNameOf stay recorded
  // while the lookup still goes on.
  if (status == MBLOCALE_TOO_LONG) return nullptr;
  MBLocaleHdl *found = mbFindLocale(name.c_str(), kind);
  if (found == nullptr) return nullptr;
  mbSetTZoneHdl(found, zone);
  // The current handle is returned even when the changed handle was another one.
  return CurrentLocaleHandle();
}

MBLocaleHdl *mbSetTZoneAll(const char *zone) {
  MBLocaleHdl *current = CurrentLocaleHandle();
  // Both neighbours are taken before any change. The walk then covers the whole list on both sides
  // of the current handle.
  MBLocaleHdl *next = current->next, *prev = current->prev;
  mbSetTZoneHdl(current, zone);
  for (; next != nullptr; next = next->next) mbSetTZoneHdl(next, zone);
  for (; prev != nullptr; prev = prev->prev) mbSetTZoneHdl(prev, zone);
  return current;
}

long mbGetTZoneOffset(const char *zone) {
  const TimeZoneRow *row = RowOfZone(zone);
  // A null or unknown zone gives the C run-time local offset in seconds east.
  return row != nullptr ? row->offset : LocalOffset();
}

// Cursor walk over the zones, grouped by offset. Start with all four cursors at -1 and call until
// 0 is returned. hours is the budget of whole-hour steps (at most 24), offset is in seconds, index
// is the next row at that offset, and count is the number of rows there. Returns the length of the
// copied name.
int mbGetNextTZone(char *out, int len, int32_t *hours, int32_t *offset, int32_t *index, int32_t *count) {
  SetStatus(MBLOCALE_OK);
  if (out == nullptr || len < 1 || hours == nullptr || offset == nullptr || index == nullptr || count == nullptr) {
    SetStatus(MBLOCALE_TOO_LONG);
    ReportThroughCurrent("mbGetNextTZone", "no room for a zone name");
    return 0;
  }
  // A negative hours starts at the local offset with a full 24-hour budget.
  if (*hours < 0) {
    *offset = static_cast<int32_t>(mbGetTZoneOffset(nullptr));
    *hours = 24;
  }
  if (*hours > 24) *hours = 24;
  // A negative index wraps any offset outside -11:00..+12:00 to the other end of that range.
  if (*index < 0) {
    *index = 0;
    if (*offset < -39600)
      *offset = 43200;
    else if (*offset > 43200)
      *offset = -39600;
  }
  // Rounding away from zero: 19800 becomes (19800+3599)/3600*3600 = 21600, and -12600 becomes
  // -14400.
  if (*count < 0) {
    // Rounded to whole hours away from zero.
    *offset = (*offset < 0 ? *offset - 3599 : *offset + 3599) / 3600 * 3600;
    *count = CountAt(*offset);
  }
  for (;;) {
    if (*hours <= 0) return 0;
    if (*index < *count) break;
    // When there are no rows left at this offset, the walk steps 15 minutes. Leaving a whole-hour
    // offset costs one hour of budget, except in +12:00..+13:59:59. After +14:00 the walk wraps to
    // -11:00.
    if (*offset % 3600 == 0 && !(*offset >= 43200 && *offset <= 50399) && --*hours == 0) return 0;
    *offset += 900;
    if (*offset > 50400) *offset = -39600;
    *count = CountAt(*offset);
    if (*count != 0) {
      *index = 0;
      break;
    }
  }
  int seen = 0;
  for (size_t i = 0; i < kZoneCount; ++i) {
    // Finds the index-th row at the offset and moves the index on. The copied name is cut to len-1
    // bytes.
    if (TimeZoneTable[i].offset != *offset || seen++ != *index) continue;
    ++*index;
    size_t n = std::strlen(TimeZoneTable[i].zone);
    if (n > static_cast<size_t>(len) - 1) n = static_cast<size_t>(len) - 1;
    std::memcpy(out, TimeZoneTable[i].zone, n);
    out[n] = '\0';
    return static_cast<int>(n);
  }
  // No row at that position. The status is set, the cursor is reported, and out is left empty.
  SetStatus(MBLOCALE_NO_CHARSET);
  char message[96];
  std::snprintf(message, sizeof message, "offset=%d, next=%d, max=%d", static_cast<int>(*offset),
                static_cast<int>(*index), static_cast<int>(*count));
  ReportThroughCurrent("mbGetNextTZone", message);
  out[0] = '\0';
  return 0;
}

int cpDisplayTZone(char *out, int len, const char *zone) {
  if (out == nullptr || len < kDisplayMinimum) {
    SetStatus(MBLOCALE_TOO_LONG);
    ReportThroughCurrent("cpDisplayTZone", "display buffer below 30 bytes");
    return 0;
  }
  const TimeZoneRow *row = RowOfZone(zone);
  // An unknown or null zone is shown with offset 0 and the end row's "STD".
  long offset = row != nullptr ? row->offset : 0;
  if (row == nullptr) row = kEndRow;
  unsigned long whole = static_cast<unsigned long>(offset < 0 ? -offset : offset);
  char head[64];
  // Only the first 11 characters are kept. 19800 gives "GMT+5:30" plus three spaces, and -36000
  // keeps "GMT-10:00" plus two spaces.
  std::snprintf(head, sizeof head, "GMT%c%u:%02u%s  ", offset < 0 ? '-' : '+', static_cast<unsigned>(whole / 3600),
                static_cast<unsigned>(whole % 3600 / 60), " ");
  if (zone != nullptr && std::strcmp(zone, kGmtStandIn) == 0) std::memset(head + 3, ' ', 8);
  std::string text(head, 11);
  text.append("(").append(row->standard).append(")");
  // Pads to 18 columns, so zone names line up whenever the prefix is shorter. For example, a
  // 16-character prefix gets 2 spaces.
  if (text.size() < 18) text.append(18 - text.size(), ' ');
  if (zone != nullptr) text.append(zone);
  if (text.size() > static_cast<size_t>(len) - 1) text.resize(static_cast<size_t>(len) - 1);
  std::memcpy(out, text.c_str(), text.size() + 1);
  SetStatus(MBLOCALE_OK);
  return static_cast<int>(text.size());
}

int mbDisplayTZone(char *out, int len, const char *zone) { return cpDisplayTZone(out, len, zone); }

}  // extern "C"

// Holds the address of every CLCTimeZoneInfo made by either constructor. It starts with room for
// 10 and grows by 10.
CGNList CLCTimeZoneInfo::m_infoList(10, 10);

CLCTimeZoneInfo::CLCTimeZoneInfo(const CGNString &zone, const CGNString &display)
    : m_timeZone(zone), m_display(display) {
  m_infoList.AddItem(reinterpret_cast<long>(this));
}

// A copy joins the list too, so Free deletes it like every other item.
CLCTimeZoneInfo::CLCTimeZoneInfo(const CLCTimeZoneInfo &other)
    : m_timeZone(other.m_timeZone), m_display(other.m_display) {
  m_infoList.AddItem(reinterpret_cast<long>(this));
}

// Copies the fields only. The object is already in the list from its construction.
CLCTimeZoneInfo &CLCTimeZoneInfo::operator=(const CLCTimeZoneInfo &other) {
  m_timeZone = other.m_timeZone;
  m_display = other.m_display;
  return *this;
}

// The destructor leaves the list as it is. Free deletes each listed item and then empties the
// list.
CLCTimeZoneInfo::~CLCTimeZoneInfo() = default;

// Fills the catalogue on the first call that finds the list empty. It walks every zone from the
// all -1 cursor and makes one item per zone with its display text. If a display text fails, that
// item gets an empty text and the walk ends.
long CLCTimeZoneInfo::GetInfoCount() {
  if (m_infoList.GetCount() == 0) {
    int32_t hours = -1, offset = -1, index = -1, count = -1;
    char zone[64], display[128];
    while (mbGetNextTZone(zone, sizeof zone, &hours, &offset, &index, &count) != 0) {
      int shown = mbDisplayTZone(display, sizeof display, zone);
      if (shown == 0) display[0] = '\0';
      new CLCTimeZoneInfo(CGNString(zone), CGNString(display));
      if (shown == 0) break;
    }
  }
  return m_infoList.GetCount();
}

// Does not fill the list, so GetInfoCount must run first for items to exist.
CLCTimeZoneInfo *CLCTimeZoneInfo::GetInfoItem(long index) {
  if (index < 0 || index >= m_infoList.GetCount()) return nullptr;
  return reinterpret_cast<CLCTimeZoneInfo *>(m_infoList.GetItem(static_cast<int>(index)));
}

// Linear search by exact zone name; the first item with that name wins.
CLCTimeZoneInfo *CLCTimeZoneInfo::GetInfoItemFromTimeZone(const char *zone) {
  if (zone == nullptr) return nullptr;
  for (int i = 0; i < m_infoList.GetCount(); ++i) {
    auto *item = reinterpret_cast<CLCTimeZoneInfo *>(m_infoList.GetItem(i));
    if (std::strcmp(static_cast<const char *>(item->m_timeZone), zone) == 0) return item;
  }
  return nullptr;
}

void CLCTimeZoneInfo::Free() {
  for (int i = 0; i < m_infoList.GetCount(); ++i) delete reinterpret_cast<CLCTimeZoneInfo *>(m_infoList.GetItem(i));
  m_infoList.Free();
}
