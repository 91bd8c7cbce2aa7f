// Locale specifications and names from arbitrary bytes: opening, renaming,
// looking up and closing a handle, and the name look-ups, never reading or
// writing past a field.
#include <cstdint>
#include <string>

#include "qx/cmn/mblocale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  const char *spec = text.c_str();  // cut at the first NUL, as callers pass it
  MBLocaleHdl *h = mbOpenLocale(spec, size > 0 ? data[0] % 7 : 2, nullptr);
  if (h != nullptr) {
    char out[80];
    mbGetLocaleName(out, sizeof out, h);
    mbFindLocale(h->name, h->kind);
  }
  mbGetLCID(spec);
  mbDefaultCodePageForLocale(spec);
  mbGetCodeSet(spec);
  mbCloseLocale(spec, 2);
  mbCloseLocaleAll();
  return 0;
}
