// The request steps of the version fallback: one table of rows per
// procedure and step (version_steps.def) and one engine that walks a
// request from the layout of its stub down to the server's version.
//
// The kit keeps one in-memory record per procedure for every layout: a
// layout that differs only in the generation of its control record, in the
// width of a name or in a trailing member has its own codec, so a step
// fills the older generation's fields, checks what the older layout cannot
// carry, and swaps the stub. A step never cuts a name that identifies a
// user or group: a name that does not fit is refused with 103.
//
// A refusal turns the call into the failed-call pseudo stub: nothing is
// sent, and the caller gets one ERROR with the step's number.
#ifndef QX_API_COMPAT_VERSION_STEPS_H
#define QX_API_COMPAT_VERSION_STEPS_H

#include <cstdint>

#include "qx/qxrecords.h"
#include "rpc/wire_procedures.h"

struct QXSessionState;
struct QXControlStruct;

namespace qx::compat {

constexpr int32_t kMsgNameTooLong = 103;
constexpr int32_t kMsgCallNotSupported = 288;
constexpr int32_t kMsgNoOlderStub = 91;

// The pseudo stub of a refused call: procedure 0, no codecs.
const StubInfo *FailedCallStub();

// Stores `number` as the session's refusal and makes *stub the failed-call
// stub. Returns `number`.
int32_t QXFailCall(QXSessionState *session, const StubInfo **stub, int32_t number);

// Whether every value of `values` (none when null) has a data type that
// protocol 7 knows: not 12 to 14, 37, 42 or 43.
bool FieldValuesKnownToV7(const QXFieldValueList *values);

// Wipes and frees the session's copy of the last SQL or process command
// whose password block a step to protocol 7 rewrote (session end).
void ReleasePasswordBlock(QXSessionState *session);

// Whether protocol `version` offers `procedure`.
bool ProcedureInVersion(uint32_t procedure, uint32_t version);

// Rewrites the control record's client-identity block "n:identity:host"
// in place for servers below protocol 10: the identity's n bytes (n
// clamped to what follows the colon), then zero bytes; the byte count
// stays. A block that is not such a text is left alone.
void StripLengthPrefix(QXByteList *block);

// Walks the request `args` of *stub down to protocol `version`, step by
// step, with the caller's control record (the password source of the older
// control records). 0 with *stub the stub of `version`; otherwise the
// refusal's number, with *stub the failed-call stub.
int32_t StepRequestDown(QXSessionState *session, const QXControlStruct *caller,
                        const StubInfo **stub, void *args, uint32_t version);

// The pseudo stub of GetListSchemaWithAlias (101) for protocol-7 servers:
// a full QXGetListSchema call with the request's criteria (no property
// list), made on this thread under the session's re-entrant call lock. The
// reply block of `stub` gets the names, one empty alias per name, and the
// inner call's status entries. Null without a session or reply block.
void *EmulateGetListSchemaWithAlias(QXSessionState *session, QXControlStruct *control,
                                    const StubInfo *stub, void *args);

// The status list inside the reply of `stub`, from the stub table's
// placement column; null for stubs whose reply has none (98, the pseudo
// stubs).
QXStatusList *LocateReplyStatus(const StubInfo *stub, void *reply);

}  // namespace qx::compat

#endif
