// The registry hive files of the platform stand-in. A hive that parses must
// write out as a text that parses to the same hive.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace qxwin::reg;
  std::string_view text(reinterpret_cast<const char *>(data), size);
  qxfuzz::BoundedRun bound(size);
  Key root;
  if (ParseHive(Hive::kCurrentUser, text, &root) != 0) return 0;
  std::string written = FormatHive(Hive::kCurrentUser, root);
  Key again;
  if (ParseHive(Hive::kCurrentUser, written, &again) != 0 ||
      FormatHive(Hive::kCurrentUser, again) != written) {
    std::fprintf(stderr, "a written hive does not read back:\n%s\n", written.c_str());
    std::abort();
  }
  return 0;
}
