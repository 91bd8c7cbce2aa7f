// The loopback ONC RPC test server: record marking, call parsing, replies.
#include "qxtest/rpc_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qxtest {

namespace {

// Message-type and reply-status words of the ONC RPC header. ParseCall accepts only kCall, and
// BuildRecordBody writes kReply after the xid for every reply except Raw ones.
constexpr uint32_t kCall = 0;
constexpr uint32_t kReply = 1;
constexpr uint32_t kMsgAccepted = 0;
constexpr uint32_t kMsgDenied = 1;
constexpr uint32_t kRpcVersion = 2;
// In a record-marking header the top bit flags the final fragment and the low 31 bits give that
// fragment's byte length.
constexpr uint32_t kLastFragment = 0x80000000u;
constexpr size_t kMaxRecord = 64u * 1024 * 1024;  // a call larger than this closes the connection
// Upper bound on the credential and verifier bodies; Reader::Opaque fails the whole call when a
// declared length is larger.
constexpr uint32_t kMaxAuthBody = 400;

// Loops because recv may return fewer bytes than asked. EINTR retries, while an error or a zero
// return (peer closed) fails the read.
bool ReadFull(int fd, uint8_t *data, size_t size) {
  while (size > 0) {
    ssize_t got = recv(fd, data, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Same loop for sending. MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of
// raising SIGPIPE, so the connection thread just stops.
bool WriteFull(int fd, const uint8_t *data, size_t size) {
  while (size > 0) {
    ssize_t put = send(fd, data, size, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Reads one record (all its fragments). False on end of stream, error or a
// record beyond kMaxRecord.
bool ReadRecord(int fd, std::vector<uint8_t> &record) {
  record.clear();
  for (;;) {
    uint8_t mark[4];
    if (!ReadFull(fd, mark, 4)) return false;
    // The header is big-endian. Fragments are appended in order, so fragments of 4, 4 and 2 bytes
    // read as one 10-byte record.
    uint32_t header = (uint32_t{mark[0]} << 24) | (uint32_t{mark[1]} << 16) |
                      (uint32_t{mark[2]} << 8) | mark[3];
    size_t length = header & ~kLastFragment;
    // Checked before resizing, so the lengths of all fragments together can never grow the buffer
    // past kMaxRecord.
    if (record.size() + length > kMaxRecord) return false;
    size_t at = record.size();
    record.resize(at + length);
    // A zero-length fragment is accepted and only contributes its last-fragment bit.
    if (length > 0 && !ReadFull(fd, record.data() + at, length)) return false;
    if ((header & kLastFragment) != 0) return true;
  }
}

// Sequential XDR decoder over a borrowed buffer; data_ is a reference, so the vector must outlive
// the Reader. Every advance is checked first, so at_ never exceeds data_.size() and the
// subtractions cannot wrap.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t> &data) : data_(data) {}
  bool U32(uint32_t &value) {
    if (data_.size() - at_ < 4) return false;
    value = GetUint32(data_, at_);
    at_ += 4;
    return true;
  }
  bool Opaque(std::vector<uint8_t> &out, uint32_t maximum) {
    uint32_t length = 0;
    if (!U32(length) || length > maximum) return false;
    // Rounds up to a multiple of four: length 5 gives padded 8. Only the first length bytes are
    // copied and the pad bytes are skipped.
    size_t padded = (static_cast<size_t>(length) + 3) & ~size_t{3};
    if (data_.size() - at_ < padded) return false;
    out.assign(data_.begin() + static_cast<std::ptrdiff_t>(at_),
               data_.begin() + static_cast<std::ptrdiff_t>(at_ + length));
    at_ += padded;
    return true;
  }
  size_t offset() const { return at_; }

 private:
  const std::vector<uint8_t> &data_;
  size_t at_ = 0;
};

// Reads the call header in wire order: xid, message type, RPC version, program, version,
// procedure, then credential and verifier, each as a flavor plus an opaque body. A short read or a
// non-call type returns false, and Serve then drops the connection.
bool ParseCall(const std::vector<uint8_t> &record, RpcCall &call) {
  Reader in(record);
  uint32_t type = 0;
  if (!in.U32(call.xid) || !in.U32(type) || type != kCall) return false;
  if (!in.U32(call.rpcVersion) || !in.U32(call.program) || !in.U32(call.version) ||
      !in.U32(call.procedure))
    return false;
  if (!in.U32(call.credentialFlavor) || !in.Opaque(call.credential, kMaxAuthBody)) return false;
  if (!in.U32(call.verifierFlavor) || !in.Opaque(call.verifier, kMaxAuthBody)) return false;
  // Everything after the verifier becomes the arguments; call.record keeps the whole record as
  // received.
  call.record = record;
  call.arguments.assign(record.begin() + static_cast<std::ptrdiff_t>(in.offset()), record.end());
  return true;
}

// The xid is written first. A Raw reply appends its bytes right after it, so the caller supplies
// the message type and everything that follows.
std::vector<uint8_t> BuildRecordBody(uint32_t xid, const Reply &reply) {
  std::vector<uint8_t> body;
  PutUint32(body, xid);
  if (reply.kind == Reply::Kind::Raw) {
    body.insert(body.end(), reply.bytes.begin(), reply.bytes.end());
    return body;
  }
  PutUint32(body, kReply);
  // Denied replies carry the reject status, then either the supported version range (RPC mismatch)
  // or the auth status.
  if (reply.kind == Reply::Kind::Denied) {
    PutUint32(body, kMsgDenied);
    PutUint32(body, static_cast<uint32_t>(reply.reject));
    if (reply.reject == RejectStat::RpcMismatch) {
      PutUint32(body, reply.low);
      PutUint32(body, reply.high);
    } else {
      PutUint32(body, static_cast<uint32_t>(reply.auth));
    }
    return body;
  }
  // Accepted replies send the verifier as flavor 0 with a zero-length body.
  PutUint32(body, kMsgAccepted);
  PutUint32(body, 0);  // verifier: AUTH_NONE, empty
  PutUint32(body, 0);
  PutUint32(body, static_cast<uint32_t>(reply.accept));
  // Only Success appends result bytes and only ProgMismatch appends the version range; any other
  // accept status ends at the status word.
  if (reply.accept == AcceptStat::Success) {
    body.insert(body.end(), reply.bytes.begin(), reply.bytes.end());
  } else if (reply.accept == AcceptStat::ProgMismatch) {
    PutUint32(body, reply.low);
    PutUint32(body, reply.high);
  }
  return body;
}

// Splits the body into fragments of fragmentSize bytes, and zero means one fragment. The do-while
// emits at least one header, so an empty body still gets one header with only the last bit set.
// For example, 10 bytes with fragmentSize 4 give headers for 4, 4 and 2 bytes, and the last
// carries kLastFragment.
std::vector<uint8_t> MarkRecord(const std::vector<uint8_t> &body, size_t fragmentSize) {
  std::vector<uint8_t> out;
  size_t step = fragmentSize == 0 ? std::max<size_t>(body.size(), 1) : fragmentSize;
  size_t at = 0;
  do {
    size_t length = std::min(step, body.size() - at);
    bool last = at + length == body.size();
    PutUint32(out, static_cast<uint32_t>(length) | (last ? kLastFragment : 0));
    out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
               body.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < body.size());
  return out;
}

// Checks kServedPrograms only; Decide also accepts programs added through ServeProgram.
bool Served(uint32_t program) {
  return std::find(std::begin(kServedPrograms), std::end(kServedPrograms), program) !=
         std::end(kServedPrograms);
}

}  // namespace

// Appends the value most significant byte first.
void PutUint32(std::vector<uint8_t> &out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// XDR opaque layout: a length word, the bytes, then zero padding to a multiple of four. Size 5
// appends 3 zero bytes and size 8 appends none.
void PutOpaque(std::vector<uint8_t> &out, const void *data, size_t size) {
  PutUint32(out, static_cast<uint32_t>(size));
  const auto *bytes = static_cast<const uint8_t *>(data);
  out.insert(out.end(), bytes, bytes + size);
  out.resize(out.size() + ((4 - size % 4) % 4), 0);
}

// Performs no bounds check, so callers must ensure offset + 4 <= in.size(), as Reader::U32 does.
uint32_t GetUint32(const std::vector<uint8_t> &in, size_t offset) {
  return (uint32_t{in[offset]} << 24) | (uint32_t{in[offset + 1]} << 16) |
         (uint32_t{in[offset + 2]} << 8) | in[offset + 3];
}

// Only the results are set; kind and status keep the Reply defaults.
Reply Reply::Success(std::vector<uint8_t> results) {
  Reply reply;
  reply.bytes = std::move(results);
  return reply;
}

Reply Reply::Refuse(AcceptStat status) {
  Reply reply;
  reply.accept = status;
  return reply;
}

// Builds on Refuse and adds the version range that BuildRecordBody writes after a ProgMismatch
// status.
Reply Reply::ProgramMismatch(uint32_t low, uint32_t high) {
  Reply reply = Refuse(AcceptStat::ProgMismatch);
  reply.low = low;
  reply.high = high;
  return reply;
}

Reply Reply::RpcMismatch(uint32_t low, uint32_t high) {
  Reply reply;
  reply.kind = Kind::Denied;
  reply.reject = RejectStat::RpcMismatch;
  reply.low = low;
  reply.high = high;
  return reply;
}

Reply Reply::AuthError(AuthStat why) {
  Reply reply;
  reply.kind = Kind::Denied;
  reply.reject = RejectStat::AuthError;
  reply.auth = why;
  return reply;
}

// afterXid is everything that follows the xid; BuildRecordBody adds no header fields of its own.
Reply Reply::Raw(std::vector<uint8_t> afterXid) {
  Reply reply;
  reply.kind = Kind::Raw;
  reply.bytes = std::move(afterXid);
  return reply;
}

// Answer writes these bytes exactly as given, with no xid and no record marking.
Reply Reply::Wire(std::vector<uint8_t> bytes) {
  Reply reply;
  reply.kind = Kind::Wire;
  reply.bytes = std::move(bytes);
  return reply;
}

// Close makes Answer return false, so Serve ends the connection without sending anything.
Reply Reply::CloseConnection() {
  Reply reply;
  reply.kind = Kind::Close;
  return reply;
}

// Silence sends nothing but keeps the connection reading further calls.
Reply Reply::Silence() {
  Reply reply;
  reply.kind = Kind::Silence;
  return reply;
}

// One accepted socket and the thread serving it. It is shared between connections_ and that
// thread; serial counts accepts from 1 and becomes RpcCall::connection.
struct RpcServer::Connection {
  int fd = -1;
  uint64_t serial = 0;
  std::thread thread;
  bool done = false;  // the thread has finished (guarded by RpcServer::lock_)
};

RpcServer::RpcServer() = default;

RpcServer::~RpcServer() { Stop(); }

// Holds lock_ for the whole setup so it cannot interleave with Stop, and a second Start while
// running fails.
bool RpcServer::Start(uint16_t port) {
  std::lock_guard<std::mutex> hold(lock_);
  if (running_) return false;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A restarted server takes its port again while the old connections are
  // still in TIME_WAIT. Loopback only, as always.
  int reuse = 1;
  // Port 0 lets the kernel choose one; getsockname reads the bound port back so port_ holds the
  // real value.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  // The wake_ pipe is what lets Stop interrupt the acceptor's blocking poll.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
      bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  listener_ = fd;
  port_ = ntohs(address.sin_port);
  running_ = true;
  stopping_ = false;
  connectionSerial_ = 0;
  // The acceptor starts last, after every field it reads has been set.
  acceptor_ = std::thread(&RpcServer::AcceptLoop, this);
  return true;
}

// Order matters: Stop marks stopping, wakes the acceptor and shuts the sockets so blocked recv
// calls return. It then joins the acceptor so no connection is added, and joins each connection
// thread outside the lock, since Serve needs lock_ to finish.
void RpcServer::Stop() {
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!running_) return;
    stopping_ = true;
    if (wake_[1] >= 0) {
      char byte = 0;
      (void)!write(wake_[1], &byte, 1);
    }
    for (auto &connection : connections_) shutdown(connection->fd, SHUT_RDWR);
  }
  // Wakes any Serve sleeping in WaitStopping on a delayed reply, so it breaks out at once instead
  // of waiting out the delay.
  changed_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The swap leaves connections_ empty for a later Start.
    connections.swap(connections_);
  }
  for (auto &connection : connections) {
    if (connection->thread.joinable()) connection->thread.join();
    close(connection->fd);
  }
  // Descriptors are closed only after every thread has been joined, so no thread can use a closed
  // or reused fd.
  std::lock_guard<std::mutex> hold(lock_);
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
  listener_ = wake_[0] = wake_[1] = -1;
  running_ = false;
}

void RpcServer::ServeProgram(uint32_t program) {
  std::lock_guard<std::mutex> hold(lock_);
  extraPrograms_.push_back(program);
}

void RpcServer::SetVersions(uint32_t low, uint32_t high) {
  std::lock_guard<std::mutex> hold(lock_);
  lowVersion_ = low;
  highVersion_ = high;
}

// Program 0 registers for any program; Decide tries the exact program first and then 0.
void RpcServer::Handle(uint32_t procedure, Handler handler) { Handle(0, procedure, std::move(handler)); }

void RpcServer::Handle(uint32_t program, uint32_t procedure, Handler handler) {
  std::lock_guard<std::mutex> hold(lock_);
  handlers_[{program, procedure}] = std::move(handler);
}

// Replies are queued per procedure, regardless of program, after any already queued; each matching
// call consumes one.
void RpcServer::Script(uint32_t procedure, std::vector<Reply> replies) {
  std::lock_guard<std::mutex> hold(lock_);
  auto &queue = scripts_[procedure];
  for (auto &reply : replies) queue.push_back(std::move(reply));
}

void RpcServer::SetEnvelope(std::shared_ptr<Envelope> envelope) {
  std::lock_guard<std::mutex> hold(lock_);
  envelope_ = std::move(envelope);
}

std::vector<RpcCall> RpcServer::Calls() const {
  std::lock_guard<std::mutex> hold(lock_);
  return std::vector<RpcCall>(calls_.begin(), calls_.end());
}

// Also resets callCount_, so WaitForCalls counts from zero again.
void RpcServer::ClearCalls() {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.clear();
  callCount_ = 0;
}

// Shrinking the limit drops the oldest entries; a limit of 0 disables the log, though CallCount
// still rises.
void RpcServer::SetCallLogLimit(size_t limit) {
  std::lock_guard<std::mutex> hold(lock_);
  callLogLimit_ = limit;
  while (calls_.size() > callLogLimit_) calls_.pop_front();
}

size_t RpcServer::CallLogLimit() const {
  std::lock_guard<std::mutex> hold(lock_);
  return callLogLimit_;
}

uint64_t RpcServer::CallCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return callCount_;
}

// count is compared with the total since Start or the last ClearCalls, not with the log size; the
// result is false on timeout.
bool RpcServer::WaitForCalls(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, timeout, [&] { return callCount_ >= count; });
}

// Counts every connection accepted since Start, closed ones included, not the number currently
// open.
uint64_t RpcServer::ConnectionCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return connectionSerial_;
}

// Gives up after five seconds, so it can return before every thread has finished.
void RpcServer::CloseConnections() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto &connection : connections_) shutdown(connection->fd, SHUT_RDWR);
  }
  // Wait for the connection threads to see it, so the next call finds the
  // connection closed.
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait_for(hold, std::chrono::seconds(5), [&] {
    return std::all_of(connections_.begin(), connections_.end(),
                       [](const std::shared_ptr<Connection> &c) { return c->done; });
  });
}

// Polls the listener and the wake pipe together. A byte on the pipe or a poll failure ends the
// loop, while a failed accept is simply retried.
void RpcServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN) != 0) return;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> hold(lock_);
    // Checked under lock_ because Stop sets stopping_ under it; a socket accepted after that point
    // is closed rather than added to a list Stop has already taken.
    if (stopping_) {
      close(fd);
      return;
    }
    // Forget connections whose thread has finished.
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        close((*it)->fd);
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    connection->serial = ++connectionSerial_;
    connections_.push_back(connection);
    // Started while lock_ is held. Serve takes lock_ only after reading a full record, so the new
    // thread just waits briefly.
    connection->thread = std::thread(&RpcServer::Serve, this, connection);
  }
}

// Returns true as soon as Stop sets stopping_ and false after the full wait.
bool RpcServer::WaitStopping(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, wait, [&] { return stopping_; });
}

// Runs read, parse, log, decide, optional delay and answer for each record. The call is logged and
// waiters notified before Decide, so WaitForCalls sees a call even when its reply is delayed or
// never sent.
void RpcServer::Serve(std::shared_ptr<Connection> connection) {
  std::vector<uint8_t> record;
  while (ReadRecord(connection->fd, record)) {
    RpcCall call;
    if (!ParseCall(record, call)) break;  // not an RPC call: drop the connection
    call.connection = connection->serial;
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++callCount_;
      if (callLogLimit_ > 0) {
        if (calls_.size() == callLogLimit_) calls_.pop_front();
        calls_.push_back(call);
      }
    }
    changed_.notify_all();
    Reply reply = Decide(call);
    // Stop cuts a delay short, and the connection then ends without a reply.
    if (reply.delay.count() > 0 && WaitStopping(reply.delay)) break;
    if (!Answer(*connection, call, reply)) break;
  }
  // Uses shutdown rather than close; the fd is closed later by AcceptLoop or Stop after the thread
  // is joined.
  shutdown(connection->fd, SHUT_RDWR);
  {
    std::lock_guard<std::mutex> hold(lock_);
    connection->done = true;
  }
  changed_.notify_all();
}

// Precedence is RPC version, program, version range, scripted replies, envelope, handler, then
// defaults. Handlers and the envelope run after lock_ is released, so they do not execute under
// the server lock.
Reply RpcServer::Decide(const RpcCall &call) {
  Handler handler;
  std::shared_ptr<Envelope> envelope;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The mismatch reply gives kRpcVersion as both ends of the supported range.
    if (call.rpcVersion != kRpcVersion) return Reply::RpcMismatch(kRpcVersion, kRpcVersion);
    if (!Served(call.program) &&
        std::find(extraPrograms_.begin(), extraPrograms_.end(), call.program) ==
            extraPrograms_.end())
      return Reply::Refuse(AcceptStat::ProgUnavail);
    // Every served program is checked against one shared version range.
    if (call.version < lowVersion_ || call.version > highVersion_)
      return Reply::ProgramMismatch(lowVersion_, highVersion_);
    auto script = scripts_.find(call.procedure);
    if (script != scripts_.end() && !script->second.empty()) {
      Reply reply = std::move(script->second.front());
      script->second.pop_front();
      return reply;
    }
    // The envelope applies only when the procedure has the kEncipheredProcedure bit and one is
    // set; copying the shared_ptr keeps it alive if SetEnvelope replaces it mid-call.
    if ((call.procedure & kEncipheredProcedure) != 0) envelope = envelope_;
    auto found = handlers_.find({call.program, call.procedure});
    if (found == handlers_.end()) found = handlers_.find({0, call.procedure});
    if (found != handlers_.end()) handler = found->second;
  }
  if (envelope) {
    RpcCall inner;
    Reply reply;
    // Open fills either the inner call or, on failure, the reply to send instead.
    if (!envelope->Open(call, &inner, &reply)) return reply;
    // The inner call goes through Decide again, so version checks, scripts and handlers apply to
    // it; only an accepted Success reply is sealed.
    reply = Decide(inner);
    if (reply.kind == Reply::Kind::Accepted && reply.accept == AcceptStat::Success)
      envelope->Seal(call, &reply);
    return reply;
  }
  if (handler) return handler(call);
  // Procedure 0 with no handler answers Success with no results; any other unhandled procedure
  // gets ProcUnavail.
  if (call.procedure == 0) return Reply::Success();
  return Reply::Refuse(AcceptStat::ProcUnavail);
}

// Returns whether Serve should keep reading from this connection.
bool RpcServer::Answer(Connection &connection, const RpcCall &call, const Reply &reply) {
  switch (reply.kind) {
    case Reply::Kind::Close:
      return false;
    case Reply::Kind::Silence:
      return true;
    case Reply::Kind::Wire:
      if (!WriteFull(connection.fd, reply.bytes.data(), reply.bytes.size())) return false;
      break;
    default: {
      std::vector<uint8_t> wire = MarkRecord(BuildRecordBody(call.xid, reply), reply.fragmentSize);
      if (!WriteFull(connection.fd, wire.data(), wire.size())) return false;
    }
  }
  // closeAfter ends the connection once the reply has been written.
  return !reply.closeAfter;
}

}  // namespace qxtest
