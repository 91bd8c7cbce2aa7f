// Definition texts from outside: the chunks of an export as the server
// sends them (the first with its header) joined and finished into the
// caller's text, and an import text's character set read from its head.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "ops/definition_text.h"
#include "qx/qxfree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::BoundedRun bound(size);
  qxfuzz::Input input(data, size);
  // Choices: the client and server sets, then chunk lengths as they come.
  CharsetCode client = input.Byte() % 66;
  CharsetCode server = input.Byte() % 66;
  std::string rest = input.Rest();
  ImportCharset(rest.c_str(), client);

  ExportData joined;
  size_t at = 0;
  bool refused = false;
  while (at < rest.size() && !refused) {
    size_t chunk = 1 + static_cast<uint8_t>(rest[at]) * 4;
    ++at;
    if (chunk > rest.size() - at) chunk = rest.size() - at;
    refused = joined.Collect(rest.data() + at, chunk) != 0;
    at += chunk;
  }
  char *text = nullptr;
  size_t length = 0;
  if (!refused && joined.Finish(client, server, &text, &length) == 0) QXHeapFree(text);
  return 0;
}
