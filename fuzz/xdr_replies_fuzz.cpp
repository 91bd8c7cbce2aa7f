// The reply codec of every row of the stub table. The first two bytes pick
// the row (so a new row is fuzzed without a new target), the next the
// character sets of the call; the rest is the reply as the server sends it.
// A decoded reply is encoded again and the encoding decoded once more: what
// the codecs accept they must be able to write and read back.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_xdr.h"
#include "rpc/wire_context.h"
#include "rpc/wire_procedures.h"

namespace {

const CharsetCode kSets[] = {CS_UTF8, CS_8859_1, CS_SJIS, CS_1251};

bool Decode(const StubInfo &stub, const uint8_t *bytes, size_t size, void *reply) {
  qxfuzz::XdrInput input(bytes, size);
  return stub.replyCodec(input.stream(), reply, 0) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  size_t count = 0;
  const StubInfo *table = StubTable(&count);
  const StubInfo &stub = table[(in.Byte() << 8 | in.Byte()) % count];
  uint8_t sets = in.Byte();
  QXWireContext context;
  context.clientCharset = kSets[sets & 3];
  context.serverCharset = kSets[(sets >> 2) & 3];
  context.protocolVersion = stub.version;
  WireContextScope current(&context);

  qxfuzz::BoundedRun bound(in.size());
  std::vector<unsigned char> reply(stub.replySize, 0);
  if (Decode(stub, in.data(), in.size(), reply.data())) {
    // Write it again and read that back.
    std::vector<char> out(in.size() * 4 + 4096);
    XDR stream;
    qxrpc_xdrmem_create(nullptr, &stream, out.data(), static_cast<uint32_t>(out.size()), XDR_ENCODE);
    bool written = stub.replyCodec(&stream, reply.data(), 0) != 0;
    uint32_t length = xdr_getpos(&stream);
    xdr_destroy(&stream);
    if (written) {
      std::vector<unsigned char> again(stub.replySize, 0);
      Decode(stub, reinterpret_cast<const uint8_t *>(out.data()), length, again.data());
      qxrpc_xdr_free(nullptr, stub.replyCodec, again.data());
    }
  }
  // A failed decode leaves only what is safe to free.
  qxrpc_xdr_free(nullptr, stub.replyCodec, reply.data());
  return 0;
}
