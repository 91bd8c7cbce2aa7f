// Keyword substitution ($WORD$, $-n$, $--1$) in every mode, answered by the
// default keyword source (no server).
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "qx/qxfree.h"
#include "qx/api/qualtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  // The first byte picks the mode from 1 to 4: a byte of 7 gives 1 + 7 % 4 = 4, and a byte of 8
  // gives 1.
  int32_t mode = 1 + in.Byte() % 4;
  std::string text = in.Rest();
  qxfuzz::BoundedRun bound(text.size());
  QXControlStruct control{};
  // The control and context get fixed user, schema and server names, so every run sees the same
  // ones; every other field stays zeroed.
  std::strcpy(control.user, "joe");
  QualifierLoadContext context{};
  std::strcpy(context.schema, "Orders");
  std::strcpy(context.server, "srv1");
  char work[256];
  QXValueStruct value{};
  char *allocated = nullptr;
  int32_t error = 0;
  ExpandKeywords(&control, work, text.c_str(), &value, &context, "dflt", mode, &allocated, &error);
  // Both outputs are released whatever ExpandKeywords returned; allocated starts null, so a run
  // that allocates nothing hands null here.
  QXHeapFree(allocated);
  FreeQXValueStruct(&value, 0);
  return 0;
}
