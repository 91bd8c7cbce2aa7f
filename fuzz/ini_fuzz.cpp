// INI files of the private-profile calls. The document must write back the
// very bytes it was read from, and a change must leave a file whose look-ups
// give what was written.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace qxwin::ini;
  std::string_view text(reinterpret_cast<const char *>(data), size);
  qxfuzz::BoundedRun bound(size);
  Document doc = Parse(text);
  if (Format(doc) != text) {
    std::fprintf(stderr, "an INI document does not write back its bytes\n");
    std::abort();
  }
  std::vector<std::string> keys, lines;
  for (const std::string &section : SectionNames(doc)) {
    KeyNames(doc, section, &keys);
    SectionLines(doc, section, &lines);
    std::string value;
    for (const std::string &key : keys) Value(doc, section, key, &value);
  }
  SetValue(&doc, "Fuzz", "key", "value");
  std::string value;
  if (!Value(Parse(Format(doc)), "fuzz", "KEY", &value) || value != "value") {
    std::fprintf(stderr, "a written value does not read back\n");
    std::abort();
  }
  RemoveSection(&doc, "fuzz");
  return 0;
}
