// The definition-file rewriter over a definition file of the input's bytes.
#include <cstdio>

#include "fuzz_support.h"
#include "qx/utl/defrewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::BoundedRun bound(size);
  FILE *definition = std::tmpfile();
  FILE *scratch = std::tmpfile();
  if (definition != nullptr && scratch != nullptr &&
      std::fwrite(data, 1, size, definition) == size && std::fflush(definition) == 0) {
    std::rewind(definition);
    defrenameserver(definition, scratch, nullptr, "srv1");
  }
  // Each file is closed only if it was opened, since either tmpfile call can fail on its own.
  if (definition != nullptr) std::fclose(definition);
  if (scratch != nullptr) std::fclose(scratch);
  return 0;
}
