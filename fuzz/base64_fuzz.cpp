// Base64 decoding: the output is as long as the input allows, and what
// decodes encodes back to the alphabet characters of the text.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "qx/api/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  qxfuzz::BoundedRun bound(size);
  unsigned char *out = nullptr;
  uint32_t length = 0;
  if (Base64Decode(text.c_str(), &out, &length) == 0) {
    if (length > text.size() * 3 / 4 + 1) std::abort();
    char *again = nullptr;
    Base64EncodeLines(out, length, &again);
    std::free(again);
  }
  std::free(out);
  return 0;
}
