// Message catalog files: the input is the catalog file, opened as a data
// library and read through FormatMessage. The first byte picks the text form
// (ANSI or UTF-8 catalog) and the set, the second the message number.
#include <string>

#include "fuzz_support.h"
#include "qxwin/message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  uint8_t first = in.Byte();
  uint8_t number = in.Byte();
  bool utf8 = (first & 1) != 0;
  std::string base = qxfuzz::ScratchDirectory() + (utf8 ? "/fuzz_W" : "/fuzz");
  if (!qxfuzz::WriteFile(base + ".cat", in.data(), in.size())) return 0;
  qxfuzz::BoundedRun bound(in.size());
  HMODULE module = LoadLibraryExA((base + ".dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return 0;
  char narrow[512];
  WCHAR wide[512];
  for (DWORD set = 1; set <= 3; ++set) {
    DWORD id = ((set + (first >> 1) % 4 + 256) << 16) | number;
    FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module, id, 0, narrow,
                   sizeof narrow, nullptr);
    FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module, id + 1, 0, wide,
                   sizeof wide / sizeof wide[0], nullptr);
  }
  QXCloseCatalogModule(module);
  return 0;
}
