/*
 * Builds the RPC stub table from procedure_stubs.def, one row per procedure and protocol version,
 * giving argument and reply sizes, codecs, flags and the offset of the reply's status list.
 * FindStub finds a row through an index built on first use. CallStub takes the buffer for the
 * row's slot, zeroes it, and calls either directly with a fixed timeout or through ClntCall. On
 * failure it frees the buffer's contents, zeroes the buffer again and returns null.
 */
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "rpc/wire_container_records.h"
#include "rpc/wire_entry_records.h"
#include "rpc/wire_field_records.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_menu_records.h"
#include "rpc/wire_rule_records.h"
#include "rpc/wire_vui_records.h"
#include "rpc/wire_key_exchange.h"
#include "rpc/wire_procedures.h"
#include "rpc/wire_server_info.h"
#include "rpc/wire_admin_records.h"
#include "rpc/wire_user_records.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_transfer_records.h"
#include "rpc/wire_maintenance_records.h"
#include "session/session_state.h"

namespace {

// One enumerator per .def row, in the same order, so each row's slot equals its index in kStubs.
enum StubRow : uint32_t {
#define QX_STUB(op, proc, version, ...) Row_##op##_##version,
#include "rpc/procedure_stubs.def"
#undef QX_STUB
  StubRowCount
};
static_assert(StubRowCount <= kStubTableSize, "stub slots must lie below the table size");

// The offset of a reply record's status list, when it has one.
template <typename R, typename = void>
struct StatusPlacement {
  static constexpr size_t value = kNoReplyStatus;
};
template <typename R>
struct StatusPlacement<R, std::void_t<decltype(&R::status)>> {
  static constexpr size_t value = offsetof(R, status);
};

const StubInfo kStubs[] = {
#define QX_STUB(op, proc, version, Args, argCodec, Reply, replyCodec, flags)                   \
  {#op,           proc, version, Row_##op##_##version, sizeof(Args), AsProc<Args>(argCodec), \
   sizeof(Reply), AsProc<Reply>(replyCodec), flags, StatusPlacement<Reply>::value},
#include "rpc/procedure_stubs.def"
#undef QX_STUB
};

}  // namespace

namespace {
// The stubs by version and procedure, made once: every call looks up its
// stub, and one per version step.
constexpr uint32_t kIndexedProcedures = 256;
constexpr uint32_t kIndexedVersions = 16;
struct StubIndex {
  const StubInfo *stubs[kIndexedVersions][kIndexedProcedures] = {};
  StubIndex() {
    for (const StubInfo &stub : kStubs) {
      // Rows beyond 16 versions or 256 procedures are never indexed, and a later row for a pair
      // that is already taken is reachable only through StubTable.
      if (stub.version >= kIndexedVersions || stub.procedure >= kIndexedProcedures) continue;
      const StubInfo *&slot = stubs[stub.version][stub.procedure];
      if (slot == nullptr) slot = &stub;  // the first row holds
    }
  }
};
}  // namespace

// Returns null for a pair outside the index or for a pair with no row.
const StubInfo *FindStub(uint32_t procedure, uint32_t version) {
  static const StubIndex index;
  if (version >= kIndexedVersions || procedure >= kIndexedProcedures) return nullptr;
  return index.stubs[version][procedure];
}

const StubInfo *StubTable(size_t *count) {
  *count = StubRowCount;
  return kStubs;
}

void *CallStub(const StubInfo *stub, void *args, CLIENT *client) {
  void *reply = GetStubResultBuffer(stub->replySize, stub->slot, kStubTableSize);
  if (reply == nullptr) return nullptr;
  // Zeroed first so decoding starts from null pointers and zero counts.
  std::memset(reply, 0, stub->replySize);
  int result;
  if ((stub->flags & StubDirect) != 0) {
    timeval wait{kStubCallSeconds, 0};
    // Only RPC_SUCCESS counts as success on this path; on the other path, ClntCall's 0 means
    // success.
    result = CLNT_CALL(client, stub->procedure, stub->argCodec, static_cast<caddr_t>(args),
                       stub->replyCodec, static_cast<caddr_t>(reply), wait) == RPC_SUCCESS
                 ? 0
                 : 1;
  } else {
    result = ClntCall(client, stub->procedure, stub->argCodec, args, stub->replyCodec, reply);
  }
  if (result == 0) return reply;
  // What a failed decode left behind.
  qxrpc_xdr_free(nullptr, stub->replyCodec, reply);
  // Zeroed again so the buffer holds no pointers to freed memory.
  std::memset(reply, 0, stub->replySize);
  return nullptr;
}
