// The client stubs of the server's procedures, as one table (see
// procedure_stubs.def): a stub is a row of the table, and one routine calls
// any row. A stub takes its reply block from the session's table, zeroes it,
// and calls the procedure through ClntCall (or the client directly for the
// procedures of the key exchange), so that the request-size guard and the
// enciphered path apply in one place.
#ifndef QX_API_RPC_WIRE_PROCEDURES_H
#define QX_API_RPC_WIRE_PROCEDURES_H

#include <cstddef>
#include <cstdint>

#include "qxrpc/qxrpc.h"
#include "rpc/wire_core.h"

enum StubFlags : uint32_t {
  StubDirect = 1,     // calls the client itself
  StubNoControl = 2,  // no control record in request and reply
  StubPseudo = 4,     // answered locally; nothing is sent
};

// The status placement of a reply without a status list.
constexpr size_t kNoReplyStatus = ~size_t{0};

struct StubInfo {
  const char *operation;
  uint32_t procedure;
  uint32_t version;
  uint32_t slot;
  size_t argSize;
  xdrproc_t argCodec;
  size_t replySize;
  xdrproc_t replyCodec;
  uint32_t flags;
  // Where the reply's status list lies (from the reply record's `status`
  // member: the last member, the whole reply of 90 to 93, right after the
  // control record for 134), or kNoReplyStatus.
  size_t statusOffset;
};

// Size of the session's stub reply-block table (slots lie below it).
constexpr uint32_t kStubTableSize = 1083;
// The per-call time-out a stub passes; the client's own time-out governs.
constexpr int kStubCallSeconds = 25;

// The stub of `procedure` for protocol `version`, or null.
const StubInfo *FindStub(uint32_t procedure, uint32_t version);
// Every stub, for tests that walk the table.
const StubInfo *StubTable(size_t *count);

// Calls the stub: the zeroed reply block filled, or null when the call failed
// (a partly decoded reply is freed first).
void *CallStub(const StubInfo *stub, void *args, CLIENT *client);

// The call of every stub (defined by the call driver): 0 on success, 1 on a
// call error, 2 when the call was not made.
int ClntCall(CLIENT *client, uint32_t procedure, xdrproc_t argCodec, void *args,
             xdrproc_t replyCodec, void *reply);

// The reply's control record, or null for stubs without one (every reply
// record that has one begins with it).
inline WireControlRecord *ReplyControl(const StubInfo *stub, void *reply) {
  return (stub->flags & StubNoControl) != 0 ? nullptr : static_cast<WireControlRecord *>(reply);
}

#endif
