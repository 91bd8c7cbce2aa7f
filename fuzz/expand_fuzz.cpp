// Compressed-block expansion, memory and file forms: the first byte picks
// the form, the rest is the block.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "fuzz_support.h"
#include "qx/utl/compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  bool fileForm = (in.Byte() & 1) != 0;
  // A block expands up to about a thousand times its size.
  qxfuzz::BoundedRun bound(in.size(), {32u << 20, 4096});
  char *out = nullptr;
  int outLength = 0;
  if (!fileForm) {
    cmpexpandbuffer(in.data(), static_cast<int>(in.size()), &out, &outLength);
  } else {
    int fd = memfd_create("block", 0);
    if (fd < 0) return 0;
    if (write(fd, in.data(), in.size()) == static_cast<ssize_t>(in.size()))
      cmpexpandfiletobuffer(fd, &out, &outLength);
    close(fd);
  }
  if (out != nullptr && outLength >= 0 && out[outLength] != '\0') std::abort();
  std::free(out);
  return 0;
}
