// Message texts by number, system error texts, version texts and the
// message-range test.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "qx/qxstatus.h"
#include "qx/utl/catalog.h"
#include "session_text.h"
#include "status_text.h"

namespace {

// The catalog opened by name when the shared handle is not open.
const char kCatalogName[] = "qxsystem.cat";

// The catalog handle for one call: QXCatalogHandle, or the catalog opened
// for this call when the handle is not open. False when neither is.
bool CatalogForCall(CatalogHandle *handle, bool *opened_here) {
  *opened_here = false;
  // -1 is the handle's initial value and means that no catalog is held open for the process.
  if (QXCatalogHandle != -1) {
    *handle = QXCatalogHandle;
    return true;
  }
  // Only a result of 0 from mbcatopen counts as success, and 0 is then the handle used. The caller
  // must close it afterwards, because it is not kept in QXCatalogHandle.
  if (mbcatopen(kCatalogName, 0) != 0) return false;
  *handle = 0;
  *opened_here = true;
  return true;
}

}  // namespace

extern "C" {

QX_EXPORT int32_t QXCatalogHandle = -1;

// The buffer must hold kSessionTextSize bytes and is zeroed first, so any path leaves it
// terminated. Numbers 120000 to 120999 are looked up in set 20 after subtracting 119000, so 120005
// becomes entry 1005 of set 20. All other numbers are looked up in set 1 as they are.
void GetErrorMessageText(int32_t number, char *buffer) {
  if (!buffer) return;
  std::memset(buffer, 0, qxapi::kSessionTextSize);
  CatalogHandle handle;
  bool opened_here;
  if (!CatalogForCall(&handle, &opened_here)) {
    std::snprintf(buffer, qxapi::kSessionTextSize, "%s%d", "Cannot open catalog; Message number = ", number);
    return;
  }
  uint32_t set = 1;
  int32_t in_set = number;
  if (number >= 120000 && number <= 120999) {
    set = 20;
    in_set = number - 119000;
  }
  std::string text = qxapi::TakeCatalogText(mbcatgets(handle, set, in_set, ""));
  if (!text.empty()) {
    qxapi::CopyCut(buffer, text.c_str(), qxapi::kStatusTextMax);
  } else {
    // When the message is missing, the text is the fallback prefix from set 1, entry 1 (or the
    // built-in English prefix), followed by the number.
    text = qxapi::TakeCatalogText(mbcatgets(handle, 1, 1, "Message not in catalog; Message number = "));
    qxapi::CopyCut(buffer, text.c_str(), qxapi::kStatusTextMax);
    size_t n = std::strlen(buffer);
    // The number is appended only when the prefix is at most 242 bytes long. Otherwise the text
    // ends with the prefix alone.
    if (n <= 242) std::snprintf(buffer + n, qxapi::kSessionTextSize - n, "%d", number);
  }
  if (opened_here) mbcatclose(handle);
}

// Returns the session's catalog text buffer, which the next call overwrites. The result is null
// when there is no session buffer, no catalog, or the entry is empty.
char *GetCatalogMessage(uint32_t set, int32_t number) {
  char *buffer = qxapi::CurrentSessionText(qxapi::kSessionCatalogText);
  if (!buffer) return nullptr;
  buffer[0] = '\0';
  CatalogHandle handle;
  bool opened_here;
  if (!CatalogForCall(&handle, &opened_here)) return nullptr;
  std::string text = qxapi::TakeCatalogText(mbcatgets(handle, set, number, ""));
  qxapi::CopyCut(buffer, text.c_str(), qxapi::kStatusTextMax);
  if (opened_here) mbcatclose(handle);
  return buffer[0] ? buffer : nullptr;
}

// Closes any open shared handle first, then stores whatever mbcatopen returns as the new shared
// handle and returns it.
int32_t ReopenCatalog(void) {
  if (QXCatalogHandle != -1) mbcatclose(QXCatalogHandle);
  QXCatalogHandle = mbcatopen(kCatalogName, 0);
  return QXCatalogHandle;
}

char *GetErrnoText(const char *path) {
  // errno is read before anything else, because the later calls may change it.
  const int error = errno;
  char *buffer = qxapi::CurrentSessionText(qxapi::kSessionErrnoText);
  // Without a session buffer, the path itself is returned, so the caller always gets text to show.
  if (!buffer) return const_cast<char *>(path);
  const char *system_text = strerrordesc_np(error);
  if (system_text) {
    if (path && *path)
      std::snprintf(buffer, qxapi::kSessionTextSize, "%s : %s", system_text, path);
    else
      std::snprintf(buffer, qxapi::kSessionTextSize, "%s", system_text);
  } else {
    qxapi::CopyCut(buffer, path ? path : "", qxapi::kStatusTextMax);
  }
  return buffer;
}

// Rewrites a leading "major.minor[.maintenance]" into fixed widths and keeps the rest. For
// example, "7.6.04 Patch 002" gives " 7.06.04 patch 002": each number is at most 99, and only the
// first "Patch" is lowercased. A text that does not start that way, such as "7" or "100.1", is
// returned unchanged.
char *NormalizeVersionText(const char *text) {
  if (!text) return nullptr;
  char *buffer = qxapi::CurrentSessionText(qxapi::kSessionVersionText);
  if (!buffer) return const_cast<char *>(text);
  // Reads a number of up to `limit`; false when there are no digits.
  auto read_number = [](const char *&p, int limit, int *value) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      v = v * 10 + (*p++ - '0');
      if (v > limit) return false;
    }
    *value = static_cast<int>(v);
    return true;
  };
  const char *p = text;
  int major = 0, minor = 0, maintenance = 0;
  if (!read_number(p, 99, &major) || major < 1 || *p++ != '.' || !read_number(p, 99, &minor))
    return const_cast<char *>(text);
  bool has_maintenance = false;
  // A dot without a digit after it is not a maintenance number. For example, "7.6." gives " 7.06",
  // and the skip below drops that trailing dot.
  if (*p == '.') {
    const char *q = p + 1;
    if (std::isdigit(static_cast<unsigned char>(*q))) {
      if (!read_number(q, 99, &maintenance)) return const_cast<char *>(text);
      has_maintenance = true;
    }
  }
  std::string out(16, '\0');
  int n = has_maintenance ? std::snprintf(&out[0], out.size(), "%2d.%02d.%02d", major, minor, maintenance)
                          : std::snprintf(&out[0], out.size(), "%2d.%02d", major, minor);
  out.resize(static_cast<size_t>(n));
  const char *rest = text;
  while (*rest && (std::isdigit(static_cast<unsigned char>(*rest)) || *rest == '.')) ++rest;
  std::string tail(rest);
  size_t patch = tail.find("Patch");
  if (patch != std::string::npos) tail[patch] = 'p';
  out += tail;
  qxapi::CopyCut(buffer, out.c_str(), qxapi::kStatusTextMax);
  return buffer;
}

// Returns 1 for 50 to 89 and for 8031 to 8200, both ends included, and 0 otherwise.
int InMessageRanges(int32_t number) { return (number >= 50 && number <= 89) || (number >= 8031 && number <= 8200); }

}  // extern "C"
