// Fuzz target: the replies of protocols 11 and 10. Every stub of those
// versions decodes the input with its reply codec into a zeroed reply
// record, which is then freed with the same codec. A decode must fail
// cleanly or succeed, never read past the input, and never leak.
//
// Build with the API library's sources (api/rpc/*.cpp and the record
// library), -fsanitize=fuzzer,address,undefined.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rpc/wire_context.h"
#include "rpc/wire_procedures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  size_t count = 0;
  const StubInfo *stubs = StubTable(&count);
  // The first byte picks the stub among those of protocols 10 and 11.
  std::vector<const StubInfo *> older;
  for (size_t i = 0; i < count; ++i)
    if (stubs[i].version == 10 || stubs[i].version == 11) older.push_back(&stubs[i]);
  if (older.empty()) return 0;
  const StubInfo *stub = older[data[0] % older.size()];
  QXWireContext context;
  context.protocolVersion = stub->version;
  WireContextScope scope(&context);
  std::vector<char> input(data + 1, data + size);
  std::vector<char> reply(stub->replySize, 0);
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, input.data(), static_cast<uint32_t>(input.size()),
                      XDR_DECODE);
  stub->replyCodec(&stream, reply.data(), 0);
  XDR_DESTROY(&stream);
  qxrpc_xdr_free(nullptr, stub->replyCodec, reply.data());
  return 0;
}
