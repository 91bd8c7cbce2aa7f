// The multiple-entries value stream: the input is a run of reply chunks as
// the server sends them (each decoded by the reply codec); their values are
// joined and split into one list per entry, as the call does.
#include <cstring>

#include "fuzz_support.h"
#include "fuzz_xdr.h"
#include "ops/entry_lists.h"
#include "qx/qxfree.h"
#include "rpc/wire_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QXWireContext context;
  WireContextScope current(&context);
  qxfuzz::BoundedRun bound(size);
  qxfuzz::XdrInput input(data, size);
  MultipleValueStream values;
  uint32_t entries = 0;
  bool first = true, taken = true;
  for (int chunks = 0; chunks < 64 && taken; ++chunks) {
    MultipleEntriesResult chunk;
    std::memset(&chunk, 0, sizeof chunk);
    bool decoded = xdr_GetMultipleEntriesResult_v12(input.stream(), &chunk) != 0;
    if (decoded) {
      if (first) entries = chunk.exists.count;
      first = false;
      taken = values.Take(&chunk.values, chunk.chunkValues, chunk.perEntry) == 0 && chunk.control.controlByte != 1;
    }
    qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_GetMultipleEntriesResult_v12), &chunk);
    if (!decoded) break;
  }
  QXFieldValueListList lists{};
  QXInternalIdList fieldIds{};
  if (values.Split(entries, &fieldIds, &lists) == 0) FreeQXFieldValueListList(&lists, 0);
  return 0;
}
