// Build version notes from arbitrary files: the ELF section and note walk
// never reads past the file, whatever its headers claim.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qx/cmn/oskeepawake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = [] {
    char name[] = "/tmp/qxfuzz-version-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::string made(name);
    static std::string removed = made;
    std::atexit([] { unlink(removed.c_str()); });
    return made;
  }();
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  COSBuildVersion version(path.c_str());
  if (version.Init()) version.GetVersionString();
  return 0;
}
