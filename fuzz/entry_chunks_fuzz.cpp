// The structured chunks of an entry list with field values: the input is a
// run of chunks in their wire form; each is joined to the list as the call
// does, an entry that a boundary cut in two mended.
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
  QXEntryListFieldValueList joined{};
  QXEntryIdList lastId{};
  for (int chunks = 0; chunks < 64; ++chunks) {
    QXEntryListFieldValueList chunk{};
    bool decoded = xdr_QXEntryListFieldValueList(input.stream(), &chunk) != 0;
    bool joins = decoded && JoinEntryListChunks(&chunk, &lastId, &joined) == 0;
    qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_QXEntryListFieldValueList), &chunk);
    if (!joins) break;
  }
  FreeQXEntryIdList(&lastId, 0);
  FreeQXEntryListFieldValueList(&joined, 0);
  return 0;
}
