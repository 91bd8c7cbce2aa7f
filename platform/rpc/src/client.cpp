// Clients, transport entries, address buffers and error texts.
#include <fcntl.h>
#include <netconfig.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "runtime.h"

namespace qxrpc {

SigpipeGuard::SigpipeGuard() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &old_);
}

SigpipeGuard::~SigpipeGuard() {
  if (!wasPending_) {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const struct timespec now = {0, 0};
      sigtimedwait(&pipe, nullptr, &now);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace qxrpc

namespace {

using qxrpc::SigpipeGuard;

// Clients keep libtirpc's operations except the call, which runs under a
// SigpipeGuard. libtirpc shares one operations table per transport kind, so
// one wrapped table per original table is enough; a slot is taken the first
// time a kind of client is seen and kept for the life of the process.
constexpr size_t kOpsSlots = 8;

struct OpsSlot {
  const CLIENT::clnt_ops *original = nullptr;
  CLIENT::clnt_ops wrapped {};
};

std::array<OpsSlot, kOpsSlots> gSlots;
std::mutex gSlotsLock;

template <size_t N>
enum clnt_stat GuardedCall(CLIENT *client, rpcproc_t procedure, xdrproc_t encodeArgs, void *args,
                           xdrproc_t decodeResult, void *result, struct timeval timeout) {
  SigpipeGuard guard;
  return gSlots[N].original->cl_call(client, procedure, encodeArgs, args, decodeResult, result,
                                     timeout);
}

template <size_t... I>
constexpr std::array<decltype(&GuardedCall<0>), sizeof...(I)> MakeCalls(
    std::index_sequence<I...>) {
  return {&GuardedCall<I>...};
}
constexpr auto kGuardedCalls = MakeCalls(std::make_index_sequence<kOpsSlots>{});

// Replaces the client's operations by the guarded table of its kind. Returns
// false (client left unusable for the kit) only if more kinds of clients turn
// up than there are slots.
bool GuardClient(CLIENT *client) {
  std::lock_guard<std::mutex> hold(gSlotsLock);
  for (size_t i = 0; i < kOpsSlots; ++i) {
    OpsSlot &slot = gSlots[i];
    if (slot.original == client->cl_ops || &slot.wrapped == client->cl_ops) {
      client->cl_ops = &slot.wrapped;
      return true;
    }
    if (slot.original == nullptr) {
      slot.original = client->cl_ops;
      slot.wrapped = *client->cl_ops;
      slot.wrapped.cl_call = kGuardedCalls[i];
      client->cl_ops = &slot.wrapped;
      return true;
    }
  }
  return false;
}

void SetCreateError(QXRpcInstance *instance, enum clnt_stat status, int error) {
  QXRpcCreateError *record = qxrpc::CreateErrorRecord(instance);
  std::memset(record, 0, sizeof *record);
  record->cf_stat = status;
  record->cf_error.re_status = status;
  record->cf_error.re_errno = error;
}

// Finishes a client that libtirpc made (or reports its creation error).
CLIENT *Finish(QXRpcInstance *instance, CLIENT *client) {
  if (client == nullptr) {
    *qxrpc::CreateErrorRecord(instance) = rpc_createerr;
    return nullptr;
  }
  if (!GuardClient(client)) {
    CLNT_DESTROY(client);
    SetCreateError(instance, RPC_SYSTEMERROR, 0);
    return nullptr;
  }
  int fd = -1;
  if (CLNT_CONTROL(client, CLGET_FD, reinterpret_cast<char *>(&fd)) && fd >= 0) {
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  return client;
}

// Error texts are built in a buffer of the calling thread, in the standard
// "<prefix>: RPC: <status>[; detail]" form.
constexpr size_t kTextSize = 256;
thread_local char tText[kTextSize];

class TextBuffer {
 public:
  explicit TextBuffer(const char *prefix) {
    Add(prefix != nullptr ? prefix : "");
    Add(": ");
  }
  void Add(const char *part) {
    size_t room = kTextSize - 1 - used_;
    size_t length = std::min(std::strlen(part), room);
    std::memcpy(tText + used_, part, length);
    used_ += length;
  }
  template <typename... Args>
  void Format(const char *format, Args... args) {
    char part[kTextSize];
    std::snprintf(part, sizeof part, format, args...);
    Add(part);
  }
  void AddErrno(int error) {
    char part[kTextSize];
    Add(strerror_r(error, part, sizeof part));
  }
  char *Finish() {
    tText[used_] = '\0';
    return tText;
  }

 private:
  size_t used_ = 0;
};

// Texts of enum auth_stat, by value.
constexpr std::array<const char *, 8> kAuthTexts = {
    "Authentication OK",          "Invalid client credential", "Server rejected credential",
    "Invalid client verifier",    "Server rejected verifier",  "Client credential too weak",
    "Invalid server verifier",    "Failed (unspecified error)",
};

bool KnownTransport(const char *nettype) {
  return nettype != nullptr && (strcasecmp(nettype, "tcp") == 0 || strcasecmp(nettype, "udp") == 0);
}

}  // namespace

extern "C" {

QX_EXPORT CLIENT *qxrpc_clnt_create(QXRpcInstance *instance, const char *host, uint32_t program,
                                    uint32_t version, const char *nettype) {
  if (host == nullptr || *host == '\0') {
    SetCreateError(instance, RPC_UNKNOWNHOST, 0);
    return nullptr;
  }
  if (!KnownTransport(nettype)) {
    SetCreateError(instance, RPC_UNKNOWNPROTO, 0);
    return nullptr;
  }
  SigpipeGuard guard;  // the rpcbind exchange writes to sockets too
  return Finish(instance, ::clnt_create(host, program, version, nettype));
}

QX_EXPORT CLIENT *qxrpc_clnt_tli_create(QXRpcInstance *instance, int fd,
                                        const struct netconfig *nconf, struct netbuf *address,
                                        uint32_t program, uint32_t version, uint32_t sendSize,
                                        uint32_t receiveSize) {
  if (nconf == nullptr) {
    SetCreateError(instance, RPC_UNKNOWNPROTO, 0);
    return nullptr;
  }
  if (address == nullptr || address->buf == nullptr || address->len == 0 ||
      address->len > address->maxlen) {
    SetCreateError(instance, RPC_UNKNOWNADDR, 0);
    return nullptr;
  }
  SigpipeGuard guard;
  return Finish(instance,
                ::clnt_tli_create(fd, nconf, address, program, version, sendSize, receiveSize));
}

QX_EXPORT struct netconfig *qxrpc_getnetconfigent(QXRpcInstance *, const char *netid) {
  if (netid == nullptr) return nullptr;
  return ::getnetconfigent(netid);
}

QX_EXPORT void qxrpc_freenetconfigent(QXRpcInstance *, struct netconfig *nconf) {
  if (nconf != nullptr) ::freenetconfigent(nconf);
}

QX_EXPORT void *qxrpc_t_alloc(QXRpcInstance *instance, int, int structType, int fields) {
  if (structType != QXRPC_T_BIND) return nullptr;
  auto *bind = static_cast<struct t_bind *>(qxrpc::InstanceAlloc(instance, sizeof(struct t_bind)));
  if (bind == nullptr) return nullptr;
  std::memset(bind, 0, sizeof *bind);
  if ((fields & QXRPC_T_ADDR) != 0) {
    bind->addr.buf = qxrpc::InstanceAlloc(instance, sizeof(struct sockaddr_storage));
    if (bind->addr.buf == nullptr) {
      qxrpc::InstanceRelease(instance, bind);
      return nullptr;
    }
    std::memset(bind->addr.buf, 0, sizeof(struct sockaddr_storage));
    bind->addr.maxlen = sizeof(struct sockaddr_storage);
  }
  return bind;
}

QX_EXPORT int qxrpc_t_free(QXRpcInstance *instance, void *block, int structType) {
  if (structType != QXRPC_T_BIND) return -1;
  if (block == nullptr) return 0;
  auto *bind = static_cast<struct t_bind *>(block);
  if (bind->addr.buf != nullptr) qxrpc::InstanceRelease(instance, bind->addr.buf);
  qxrpc::InstanceRelease(instance, bind);
  return 0;
}

QX_EXPORT QXRpcCreateError *qxrpc_rpc_createerr(QXRpcInstance *instance) {
  return qxrpc::CreateErrorRecord(instance);
}

QX_EXPORT char *qxrpc_clnt_spcreateerror(QXRpcInstance *instance, const char *prefix) {
  const QXRpcCreateError &error = *qxrpc::CreateErrorRecord(instance);
  TextBuffer text(prefix);
  text.Add(::clnt_sperrno(error.cf_stat));
  if (error.cf_stat == RPC_PMAPFAILURE) {
    text.Add(" - ");
    text.Add(::clnt_sperrno(error.cf_error.re_status));
  } else if (error.cf_stat == RPC_SYSTEMERROR) {
    text.Add(" - ");
    text.AddErrno(error.cf_error.re_errno);
  }
  return text.Finish();
}

QX_EXPORT char *qxrpc_clnt_sperror(QXRpcInstance *, CLIENT *client, const char *prefix) {
  TextBuffer text(prefix);
  if (client == nullptr) {
    text.Add("RPC: no client");
    return text.Finish();
  }
  struct rpc_err error;
  std::memset(&error, 0, sizeof error);
  CLNT_GETERR(client, &error);
  text.Add(::clnt_sperrno(error.re_status));
  switch (error.re_status) {
    case RPC_CANTSEND:
    case RPC_CANTRECV:
      text.Add("; errno = ");
      text.AddErrno(error.re_errno);
      break;
    case RPC_VERSMISMATCH:
    case RPC_PROGVERSMISMATCH:
      text.Format("; low version = %u, high version = %u",
                  static_cast<unsigned>(error.re_vers.low), static_cast<unsigned>(error.re_vers.high));
      break;
    case RPC_AUTHERROR:
      text.Add("; why = ");
      if (static_cast<unsigned>(error.re_why) < kAuthTexts.size()) {
        text.Add(kAuthTexts[error.re_why]);
      } else {
        text.Format("(unknown authentication error - %d)", static_cast<int>(error.re_why));
      }
      break;
    case RPC_SUCCESS:
    case RPC_CANTENCODEARGS:
    case RPC_CANTDECODERES:
    case RPC_TIMEDOUT:
    case RPC_PROGUNAVAIL:
    case RPC_PROCUNAVAIL:
    case RPC_CANTDECODEARGS:
    case RPC_SYSTEMERROR:
    case RPC_UNKNOWNHOST:
    case RPC_UNKNOWNPROTO:
    case RPC_PMAPFAILURE:
    case RPC_PROGNOTREGISTERED:
    case RPC_FAILED:
      break;
    default:
      text.Format("; s1 = %u, s2 = %u", static_cast<unsigned>(error.re_lb.s1),
                  static_cast<unsigned>(error.re_lb.s2));
  }
  return text.Finish();
}

}  // extern "C"
