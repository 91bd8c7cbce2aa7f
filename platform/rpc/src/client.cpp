// Clients, transport entries, address buffers and error texts.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netconfig.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "runtime.h"

namespace qxrpc {

SigpipeGuard::SigpipeGuard() {
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &old_);
  // A SIGPIPE of this thread stays pending only while it is blocked: when
  // the old mask let it through, none was pending.
  alreadyBlocked_ = sigismember(&old_, SIGPIPE) == 1;
  wasPending_ = false;
  if (alreadyBlocked_) {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
}

SigpipeGuard::~SigpipeGuard() {
  if (mayHaveRaised_ && !wasPending_) {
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
  // Blocking SIGPIPE changed nothing when the caller had blocked it: the
  // mask is the caller's already.
  if (!alreadyBlocked_) pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace qxrpc

namespace {

using qxrpc::SigpipeGuard;

// A call's arguments encoded into memory before anything is sent. libtirpc's
// stream clients encode straight into the connection's record and, when an
// encoder fails, end the record and send what was encoded so far (and a
// large argument has sent whole fragments before that): the server gets a
// garbled call. Encoded here first, a call whose arguments cannot be encoded
// sends nothing at all, on any transport.
//
// Most requests fit in the object itself. A larger one moves to the heap,
// and that block stays with the calling thread for its next large request
// (up to kKeptBlockLimit bytes), so a run of calls with large arguments
// touches fresh memory once.
constexpr size_t kKeptBlockLimit = 16u << 20;

struct ThreadBlock {
  char *bytes = nullptr;
  size_t capacity = 0;
  ~ThreadBlock() { std::free(bytes); }
};
thread_local ThreadBlock tKeptBlock;

class EncodedArgs {
 public:
  EncodedArgs() {
    stream_.x_op = XDR_ENCODE;
    stream_.x_ops = &kOps;
    stream_.x_private = reinterpret_cast<char *>(this);
  }
  ~EncodedArgs() {
    if (bytes_ == local_) return;
    if (capacity_ > kKeptBlockLimit || tKeptBlock.capacity >= capacity_) {
      std::free(bytes_);
      return;
    }
    std::free(tKeptBlock.bytes);
    tKeptBlock.bytes = bytes_;
    tKeptBlock.capacity = capacity_;
  }
  EncodedArgs(const EncodedArgs &) = delete;
  EncodedArgs &operator=(const EncodedArgs &) = delete;

  // Runs `encode` over `args` into memory; false when it fails or memory
  // runs out.
  bool Encode(xdrproc_t encode, void *args) {
    return encode == nullptr || (encode(&stream_, args, 0) != 0 && !failed_);
  }
  // The encoder handed to libtirpc: the bytes encoded before.
  static bool_t Put(XDR *stream, EncodedArgs *self) {
    return self->size_ == 0 || XDR_PUTBYTES(stream, self->bytes_, self->size_);
  }

 private:
  static EncodedArgs *Of(XDR *stream) { return reinterpret_cast<EncodedArgs *>(stream->x_private); }

  // Room for `length` bytes at the position, which then moves past them.
  char *Reserve(u_int length) {
    size_t end = position_ + length;
    if (failed_ || end < position_) return nullptr;
    if (end > capacity_ && bytes_ == local_ && end <= tKeptBlock.capacity) {
      // The thread's kept block takes over.
      std::memcpy(tKeptBlock.bytes, local_, size_);
      bytes_ = tKeptBlock.bytes;
      capacity_ = tKeptBlock.capacity;
      tKeptBlock = {};
    }
    if (end > capacity_) {
      size_t grown = std::max<size_t>({end, capacity_ * 2, 512});
      char *moved = static_cast<char *>(
          bytes_ == local_ ? std::malloc(grown) : std::realloc(bytes_, grown));
      if (moved == nullptr) {
        failed_ = true;
        return nullptr;
      }
      if (bytes_ == local_) std::memcpy(moved, local_, size_);
      bytes_ = moved;
      capacity_ = grown;
    }
    char *at = bytes_ + position_;
    position_ = end;
    size_ = std::max(size_, end);
    return at;
  }

  static bool_t PutLong(XDR *stream, const long *value) {
    char *at = Of(stream)->Reserve(4);
    if (at == nullptr) return FALSE;
    uint32_t word = htonl(static_cast<uint32_t>(*value));
    std::memcpy(at, &word, 4);
    return TRUE;
  }
  static bool_t PutBytes(XDR *stream, const char *bytes, u_int length) {
    char *at = Of(stream)->Reserve(length);
    if (at == nullptr) return FALSE;
    if (length != 0) std::memcpy(at, bytes, length);
    return TRUE;
  }
  static u_int GetPosition(XDR *stream) { return static_cast<u_int>(Of(stream)->position_); }
  // Back over what was encoded (to write it again), never past its end.
  static bool_t SetPosition(XDR *stream, u_int position) {
    EncodedArgs *self = Of(stream);
    if (position > self->size_) return FALSE;
    self->position_ = position;
    return TRUE;
  }
  static int32_t *Inline(XDR *stream, u_int length) {
    EncodedArgs *self = Of(stream);
    if (length % 4 != 0 || self->position_ % 4 != 0) return nullptr;
    return reinterpret_cast<int32_t *>(self->Reserve(length));
  }
  static bool_t NoGetLong(XDR *, long *) { return FALSE; }
  static bool_t NoGetBytes(XDR *, char *, u_int) { return FALSE; }
  static void Destroy(XDR *) {}
  static bool_t Control(XDR *, int, void *) { return FALSE; }

  static const XDR::xdr_ops kOps;

  XDR stream_ {};
  // Most requests fit in the object itself; larger ones move to the heap.
  alignas(8) char local_[4096];
  char *bytes_ = local_;
  size_t capacity_ = sizeof local_;
  size_t size_ = 0;
  size_t position_ = 0;
  bool failed_ = false;
};

const XDR::xdr_ops EncodedArgs::kOps = {NoGetLong, PutLong,  NoGetBytes, PutBytes, GetPosition,
                                          SetPosition, Inline, Destroy,    Control};

// The error of the last call of a client whose arguments could not be
// encoded (the call never reached libtirpc, which therefore still holds the
// error of the call before); the next call of the client clears it.
//
// Calls whose arguments encode are the rule: while no client holds such an
// error, the count says so and a call takes no lock to clear one.
std::mutex gEncodeFailuresLock;
std::unordered_map<const CLIENT *, struct rpc_err> gEncodeFailures;
std::atomic<size_t> gEncodeFailureCount{0};

void NoteEncodeFailure(const CLIENT *client, bool failed) {
  if (!failed && gEncodeFailureCount.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> hold(gEncodeFailuresLock);
  if (!failed) {
    gEncodeFailures.erase(client);
    gEncodeFailureCount.store(gEncodeFailures.size(), std::memory_order_release);
    return;
  }
  struct rpc_err error;
  std::memset(&error, 0, sizeof error);
  error.re_status = RPC_CANTENCODEARGS;
  try {
    gEncodeFailures[client] = error;
  } catch (...) {
    // Without memory the client reports its previous error.
  }
  gEncodeFailureCount.store(gEncodeFailures.size(), std::memory_order_release);
}

bool EncodeFailure(const CLIENT *client, struct rpc_err *error) {
  if (gEncodeFailureCount.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> hold(gEncodeFailuresLock);
  auto found = gEncodeFailures.find(client);
  if (found == gEncodeFailures.end()) return false;
  *error = found->second;
  return true;
}

// Clients keep libtirpc's operations except the call (which encodes the
// arguments first and runs under a SigpipeGuard), the error query and the
// destruction (which see the encoding failures). libtirpc shares one
// operations table per transport kind, so one wrapped table per original
// table is enough; a slot is taken the first time a kind of client is seen
// and kept for the life of the process.
constexpr size_t kOpsSlots = 8;

struct OpsSlot {
  const CLIENT::clnt_ops *original = nullptr;
  CLIENT::clnt_ops wrapped {};
};

std::array<OpsSlot, kOpsSlots> gSlots;
std::mutex gSlotsLock;

template <size_t N>
struct Wrapped {
  static enum clnt_stat Call(CLIENT *client, rpcproc_t procedure, xdrproc_t encodeArgs, void *args,
                             xdrproc_t decodeResult, void *result, struct timeval timeout) {
    EncodedArgs encoded;
    const bool ok = encoded.Encode(encodeArgs, args);
    NoteEncodeFailure(client, !ok);
    if (!ok) return RPC_CANTENCODEARGS;
    SigpipeGuard guard;
    enum clnt_stat status = gSlots[N].original->cl_call(
        client, procedure, reinterpret_cast<xdrproc_t>(EncodedArgs::Put), &encoded, decodeResult,
        result, timeout);
    if (status == RPC_SUCCESS) guard.NothingFailed();
    return status;
  }
  static void GetError(CLIENT *client, struct rpc_err *error) {
    if (!EncodeFailure(client, error)) gSlots[N].original->cl_geterr(client, error);
  }
  static void Destroy(CLIENT *client) {
    NoteEncodeFailure(client, false);
    gSlots[N].original->cl_destroy(client);
  }
};

template <size_t N>
void InstallWrapped(CLIENT::clnt_ops &ops) {
  ops.cl_call = Wrapped<N>::Call;
  ops.cl_geterr = Wrapped<N>::GetError;
  ops.cl_destroy = Wrapped<N>::Destroy;
}

template <size_t... I>
constexpr std::array<void (*)(CLIENT::clnt_ops &), sizeof...(I)> MakeWrappers(
    std::index_sequence<I...>) {
  return {&InstallWrapped<I>...};
}
constexpr auto kWrappers = MakeWrappers(std::make_index_sequence<kOpsSlots>{});

// Replaces the client's operations by the wrapped table of its kind. False
// only when more kinds of clients turn up than there are slots; the caller
// then destroys the client.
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
      kWrappers[i](slot.wrapped);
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

// Client creation by host name. The host's rpcbind (protocol 3) gives the
// universal address of the program and version on the transport; rpcbind
// answers for the transport that the question arrives on, so it is asked
// over the client's own transport. Then the client is made on that address. libtirpc's own host-name path
// loses memory each time a program is not registered, which a kit that
// retries connections cannot afford.
constexpr rpcprog_t kRpcbindProgram = 100000;
constexpr rpcvers_t kRpcbindVersion = 3;
constexpr rpcproc_t kRpcbindGetAddress = 3;
constexpr uint16_t kRpcbindPort = 111;
constexpr struct timeval kRpcbindTimeout = {15, 0};
constexpr struct timeval kRpcbindRetry = {3, 0};  // datagram resend interval

struct NetconfigOwner {
  explicit NetconfigOwner(const char *netid) : entry(::getnetconfigent(netid)) {}
  ~NetconfigOwner() {
    if (entry != nullptr) ::freenetconfigent(entry);
  }
  struct netconfig *entry;
};

// Looks up and connects to program/version at one address of the host.
// Returns the client, or null with `error` set.
CLIENT *CreateAt(const sockaddr *host, socklen_t hostLength, bool stream, uint32_t program,
                 uint32_t version, QXRpcCreateError &error) {
  const bool v6 = host->sa_family == AF_INET6;
  const char *netid = stream ? (v6 ? "tcp6" : "tcp") : (v6 ? "udp6" : "udp");
  NetconfigOwner transport(netid);
  if (transport.entry == nullptr) {
    error.cf_stat = RPC_UNKNOWNPROTO;
    return nullptr;
  }
  sockaddr_storage rpcbind{};
  std::memcpy(&rpcbind, host, hostLength);
  if (v6) {
    reinterpret_cast<sockaddr_in6 *>(&rpcbind)->sin6_port = htons(kRpcbindPort);
  } else {
    reinterpret_cast<sockaddr_in *>(&rpcbind)->sin_port = htons(kRpcbindPort);
  }
  struct netbuf rpcbindAddress = {static_cast<unsigned>(sizeof rpcbind), hostLength, &rpcbind};
  CLIENT *lookup = ::clnt_tli_create(RPC_ANYFD, transport.entry, &rpcbindAddress,
                                     kRpcbindProgram, kRpcbindVersion, 0, 0);
  if (lookup == nullptr) {
    error.cf_stat = RPC_PMAPFAILURE;
    error.cf_error = rpc_createerr.cf_error;
    error.cf_error.re_status = rpc_createerr.cf_stat;  // why rpcbind was not reached
    return nullptr;
  }
  struct timeval timeout = kRpcbindTimeout;
  CLNT_CONTROL(lookup, CLSET_TIMEOUT, reinterpret_cast<char *>(&timeout));
  if (!stream) {
    struct timeval retry = kRpcbindRetry;
    CLNT_CONTROL(lookup, CLSET_RETRY_TIMEOUT, reinterpret_cast<char *>(&retry));
  }
  char empty[] = "";
  rpcb query = {program, version, const_cast<char *>(netid), empty, empty};
  char *universal = nullptr;
  enum clnt_stat status =
      CLNT_CALL(lookup, kRpcbindGetAddress, reinterpret_cast<xdrproc_t>(::xdr_rpcb), &query,
                reinterpret_cast<xdrproc_t>(::xdr_wrapstring), &universal, kRpcbindTimeout);
  if (status != RPC_SUCCESS) {
    error.cf_stat = RPC_PMAPFAILURE;
    CLNT_GETERR(lookup, &error.cf_error);
    CLNT_FREERES(lookup, reinterpret_cast<xdrproc_t>(::xdr_wrapstring), &universal);
    CLNT_DESTROY(lookup);
    return nullptr;
  }
  struct netbuf *address = nullptr;
  if (universal != nullptr && *universal != '\0')
    address = ::uaddr2taddr(transport.entry, universal);
  const bool registered = universal != nullptr && *universal != '\0';
  CLNT_FREERES(lookup, reinterpret_cast<xdrproc_t>(::xdr_wrapstring), &universal);
  CLNT_DESTROY(lookup);
  if (address == nullptr) {
    error.cf_stat = registered ? RPC_N2AXLATEFAILURE : RPC_PROGNOTREGISTERED;
    return nullptr;
  }
  CLIENT *client = ::clnt_tli_create(RPC_ANYFD, transport.entry, address, program, version, 0, 0);
  if (client == nullptr) error = rpc_createerr;
  std::free(address->buf);
  std::free(address);
  return client;
}

CLIENT *CreateByHost(const char *host, bool stream, uint32_t program, uint32_t version,
                     QXRpcCreateError &error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
    error.cf_stat = RPC_UNKNOWNHOST;
    return nullptr;
  }
  CLIENT *client = nullptr;
  error.cf_stat = RPC_UNKNOWNHOST;
  for (addrinfo *at = found; at != nullptr && client == nullptr; at = at->ai_next) {
    if (at->ai_family != AF_INET && at->ai_family != AF_INET6) continue;
    std::memset(&error, 0, sizeof error);
    client = CreateAt(at->ai_addr, at->ai_addrlen, stream, program, version, error);
  }
  freeaddrinfo(found);
  return client;
}

// The stream library gives every client one shared "none" credential, made
// by the first client it creates; it reads that credential's pointer before
// taking its lock, so two threads making their first clients at once both
// make one and one is lost. It is made here, once, before any client.
void MakeSharedNoneCredential() {
  static std::once_flag once;
  std::call_once(once, [] { ::authnone_create(); });
}

}  // namespace

extern "C" {

QX_EXPORT CLIENT *qxrpc_clnt_create(QXRpcInstance *instance, const char *host, uint32_t program,
                                    uint32_t version, const char *nettype) {
  MakeSharedNoneCredential();
  if (host == nullptr || *host == '\0') {
    SetCreateError(instance, RPC_UNKNOWNHOST, 0);
    return nullptr;
  }
  if (!KnownTransport(nettype)) {
    SetCreateError(instance, RPC_UNKNOWNPROTO, 0);
    return nullptr;
  }
  SigpipeGuard guard;  // the rpcbind exchange writes to sockets too
  QXRpcCreateError error;
  std::memset(&error, 0, sizeof error);
  CLIENT *client = CreateByHost(host, strcasecmp(nettype, "tcp") == 0, program, version, error);
  if (client == nullptr) {
    *qxrpc::CreateErrorRecord(instance) = error;
    return nullptr;
  }
  return Finish(instance, client);
}

QX_EXPORT CLIENT *qxrpc_clnt_tli_create(QXRpcInstance *instance, int fd,
                                        const struct netconfig *nconf, struct netbuf *address,
                                        uint32_t program, uint32_t version, uint32_t sendSize,
                                        uint32_t receiveSize) {
  MakeSharedNoneCredential();
  if (nconf == nullptr) {
    SetCreateError(instance, RPC_UNKNOWNPROTO, 0);
    return nullptr;
  }
  if (address == nullptr || address->buf == nullptr || address->len == 0) {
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
    const char *why = ::clnt_sperrno(error.cf_error.re_status);
    text.Add(std::strncmp(why, "RPC: ", 5) == 0 ? why + 5 : why);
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
