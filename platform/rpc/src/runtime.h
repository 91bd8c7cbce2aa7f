// Internal pieces shared by the runtime's source files.
#ifndef QXRPC_SRC_RUNTIME_H
#define QXRPC_SRC_RUNTIME_H

#include "qxrpc/qxrpc.h"

namespace qxrpc {

// The record that holds the creation error for calls made with `instance`:
// the instance's own when it is live, else (null or not live) the calling
// thread's current instance, else a per-thread fallback record.
QXRpcCreateError *CreateErrorRecord(QXRpcInstance *instance);

// Reserves and frees the instance's own blocks (malloc/free without a live
// instance).
void *InstanceAlloc(QXRpcInstance *instance, size_t size);
void InstanceRelease(QXRpcInstance *instance, void *block);

// Blocks SIGPIPE in the calling thread for its lifetime; a SIGPIPE raised
// meanwhile by a write on a closed socket is discarded before the old mask
// comes back, so it never reaches the process. Only a failed write raises
// one: after NothingFailed (every write went through) the guard just
// restores the mask, and leaves it alone when the caller had SIGPIPE
// blocked already.
class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard &) = delete;
  SigpipeGuard &operator=(const SigpipeGuard &) = delete;
  void NothingFailed() { mayHaveRaised_ = false; }

 private:
  sigset_t old_;
  bool mayHaveRaised_ = true;
  bool alreadyBlocked_;
  bool wasPending_;
};

}  // namespace qxrpc

#endif
