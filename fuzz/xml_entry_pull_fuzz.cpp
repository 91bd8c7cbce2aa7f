// libFuzzer target: outside bytes as an entry document, read by the Pull
// export of each of the nine operations with every out-parameter asked for.
// The first byte picks the operation; the rest is the document. Everything
// read is released again, so leaks show.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "../tests/qxxmlutil70/pull_every_part.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = [] {
    InitXMLParser(nullptr);
    return true;
  }();
  (void)started;
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  QXXMLInputDoc in{QX_XML_INPUT_TEXT, &text[0]};
  QXStatusList status{0, nullptr};
  xmltest::PullEveryPart(data[0] % xmltest::kPullOperationCount, &in, &status);
  FreeQXStatusList(&status, 0);
  return 0;
}
