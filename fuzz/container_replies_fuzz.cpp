// Fuzz target: the replies of the container procedures at protocol 12
// (get 74, set 75, create 76, delete 77, list 78, get several 85). The
// first byte picks the stub; the rest is decoded with its reply codec into
// a zeroed reply record, which is then freed with the same codec. A decode
// must fail cleanly or succeed, never read past the input, and never leak.
//
// Build with the API library's sources (api/rpc/*.cpp and the record
// library), -fsanitize=fuzzer,address,undefined.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rpc/wire_context.h"
#include "rpc/wire_procedures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  size_t count = 0;
  const StubInfo *stubs = StubTable(&count);
  std::vector<const StubInfo *> picked;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = stubs[i].procedure;
    if (stubs[i].version == 12 && ((p >= 74 && p <= 78) || p == 85)) picked.push_back(&stubs[i]);
  }
  if (picked.empty()) return 0;
  const StubInfo *stub = picked[data[0] % picked.size()];
  QXWireContext context;
  context.protocolVersion = stub->version;
  WireContextScope scope(&context);
  std::vector<char> input(data + 1, data + size);
  input.push_back(0);  // never a zero-size stream
  std::vector<char> reply(stub->replySize, 0);
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, input.data(), static_cast<uint32_t>(size - 1),
                      XDR_DECODE);
  stub->replyCodec(&stream, reply.data(), 0);
  XDR_DESTROY(&stream);
  qxrpc_xdr_free(nullptr, stub->replyCodec, reply.data());
  return 0;
}
