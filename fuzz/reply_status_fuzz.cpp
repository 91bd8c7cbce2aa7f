// The status list of an older reply: a reply of a protocol below 12, as the
// server sends it, decoded with the reply codec of its stub, and its status
// list found by the stub's locator and merged into the caller's list, as
// the call driver does before the reply is converted up. The first two bytes
// pick the stub among those of protocols 7 to 11.
#include <vector>

#include "compat/version_steps.h"
#include "fuzz_support.h"
#include "fuzz_xdr.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "rpc/wire_context.h"
#include "rpc/wire_procedures.h"

namespace {

std::vector<const StubInfo *> OlderStubs() {
  std::vector<const StubInfo *> older;
  size_t count = 0;
  const StubInfo *table = StubTable(&count);
  for (size_t i = 0; i < count; ++i)
    if (table[i].version < 12 && table[i].replyCodec != nullptr) older.push_back(&table[i]);
  return older;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::vector<const StubInfo *> stubs = OlderStubs();
  if (stubs.empty()) return 0;
  qxfuzz::Input in(data, size);
  const StubInfo &stub = *stubs[(in.Byte() << 8 | in.Byte()) % stubs.size()];
  QXWireContext context;
  context.clientCharset = CS_UTF8;
  context.serverCharset = CS_8859_1;
  context.protocolVersion = stub.version;
  WireContextScope current(&context);

  qxfuzz::BoundedRun bound(in.size());
  std::vector<unsigned char> reply(stub.replySize, 0);
  qxfuzz::XdrInput input(in.data(), in.size());
  if (stub.replyCodec(input.stream(), reply.data(), 0) != 0) {
    QXStatusList *found = qx::compat::LocateReplyStatus(&stub, reply.data());
    if (found != nullptr) {
      QXStatusList caller{};
      AppendStatus(&caller, QX_MSG_NOTE, 1, "before");
      QXStatusList merged{};
      MergeStatusLists(&caller, found, &merged);
      FreeQXStatusList(&merged, 0);
      FreeQXStatusList(&caller, 0);
    }
  }
  qxrpc_xdr_free(nullptr, stub.replyCodec, reply.data());
  return 0;
}
