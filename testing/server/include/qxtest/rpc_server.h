// A loopback ONC RPC server for tests.
//
// It listens on 127.0.0.1 on an ephemeral or a given port, reads
// record-marked calls itself and keeps the calls it receives with their raw
// bytes (the latest ones, up to a limit, so that a long run stays flat), and
// answers as
// the test scripts it: any accept or reject status, result bytes, raw reply
// bytes, bytes straight onto the socket, stalls, fragmented records and
// closed connections. It serves a fixed set of programs over a configurable
// version range; procedure 0 answers with an empty success by default and
// every other procedure is PROC_UNAVAIL until a handler or a script serves
// it.
//
// Handlers run on the thread of the connection the call came in on; several
// connections are served at once.
#ifndef QXTEST_RPC_SERVER_H
#define QXTEST_RPC_SERVER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qxtest {

// Programs the server serves.
constexpr uint32_t kServedPrograms[] = {390600, 390620, 390635, 390696};

enum class AcceptStat : uint32_t {
  Success = 0,
  ProgUnavail = 1,
  ProgMismatch = 2,
  ProcUnavail = 3,
  GarbageArgs = 4,
  SystemErr = 5,
};

enum class RejectStat : uint32_t { RpcMismatch = 0, AuthError = 1 };

enum class AuthStat : uint32_t {
  Ok = 0,
  BadCred = 1,
  RejectedCred = 2,
  BadVerf = 3,
  RejectedVerf = 4,
  TooWeak = 5,
  InvalidResp = 6,
  Failed = 7,
};

// One call as received.
struct RpcCall {
  uint64_t connection = 0;  // serial of the connection it came in on (1, 2, ...)
  uint32_t xid = 0;
  uint32_t rpcVersion = 0;
  uint32_t program = 0;
  uint32_t version = 0;
  // A call of an older protocol rewritten for the protocol-12 handler: the
  // protocol it came in (0 for a call of protocol 12).
  uint32_t olderVersion = 0;
  uint32_t procedure = 0;
  uint32_t credentialFlavor = 0;
  std::vector<uint8_t> credential;
  uint32_t verifierFlavor = 0;
  std::vector<uint8_t> verifier;
  std::vector<uint8_t> record;     // the whole call record, fragments joined
  std::vector<uint8_t> arguments;  // the bytes after the call header
};

// What the server does with one call.
struct Reply {
  enum class Kind {
    Accepted,  // accepted reply with `accept` (results, or the version range)
    Denied,    // rejected reply with `reject` (version range, or `auth`)
    Raw,       // the call's xid, then `bytes`, as one record
    Wire,      // `bytes` onto the socket as they are, no record marking
    Close,     // close the connection without answering
    Silence,   // never answer; the connection stays open
  };
  Kind kind = Kind::Accepted;
  AcceptStat accept = AcceptStat::Success;
  RejectStat reject = RejectStat::RpcMismatch;
  AuthStat auth = AuthStat::Ok;
  uint32_t low = 0;  // version range of PROG_MISMATCH and RPC_MISMATCH
  uint32_t high = 0;
  std::vector<uint8_t> bytes;             // results (Accepted/Success), or Raw/Wire bytes
  std::chrono::milliseconds delay{0};     // wait before answering
  size_t fragmentSize = 0;                // split the record into fragments of this size
  bool closeAfter = false;                // close the connection after answering

  static Reply Success(std::vector<uint8_t> results = {});
  static Reply Refuse(AcceptStat status);
  static Reply ProgramMismatch(uint32_t low, uint32_t high);
  static Reply RpcMismatch(uint32_t low, uint32_t high);
  static Reply AuthError(AuthStat why);
  static Reply Raw(std::vector<uint8_t> afterXid);
  static Reply Wire(std::vector<uint8_t> bytes);
  static Reply CloseConnection();
  static Reply Silence();

  Reply &After(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
  }
  Reply &InFragments(size_t size) {
    fragmentSize = size;
    return *this;
  }
  Reply &ThenClose() {
    closeAfter = true;
    return *this;
  }
};

using Handler = std::function<Reply(const RpcCall &)>;

// The procedure bit of an enciphered call.
constexpr uint32_t kEncipheredProcedure = 0x8000;

// Opens enciphered calls (procedure number OR kEncipheredProcedure): Open
// gives the inner call (procedure without the bit, arguments deciphered),
// which is served like any call, or the reply for a call it cannot open;
// Seal enciphers the inner call's successful results in place.
class Envelope {
 public:
  virtual ~Envelope() = default;
  virtual bool Open(const RpcCall &call, RpcCall *inner, Reply *refusal) = 0;
  virtual void Seal(const RpcCall &call, Reply *reply) = 0;
};

// Big-endian XDR helpers for building result bytes by hand.
void PutUint32(std::vector<uint8_t> &out, uint32_t value);
void PutOpaque(std::vector<uint8_t> &out, const void *data, size_t size);  // counted, padded
uint32_t GetUint32(const std::vector<uint8_t> &in, size_t offset);

class RpcServer {
 public:
  RpcServer();
  ~RpcServer();
  RpcServer(const RpcServer &) = delete;
  RpcServer &operator=(const RpcServer &) = delete;

  // Listens on 127.0.0.1 on `port` (0: a free one) and starts serving; a
  // port that a stopped server used is taken again at once. False when the
  // socket cannot be made or bound, or the server already runs.
  bool Start(uint16_t port = 0);
  // Stops serving: closes the listener and every connection, waits for their
  // threads. Stalled answers are abandoned. Safe to call twice.
  void Stop();
  uint16_t port() const { return port_; }

  // Versions served for every program (default 7 to 12); calls outside get
  // PROG_MISMATCH with this range.
  void SetVersions(uint32_t low, uint32_t high);
  // Serves one more program (a private program number) besides the fixed set.
  void ServeProgram(uint32_t program);

  // Serves `procedure` of every served program (or of one program).
  void Handle(uint32_t procedure, Handler handler);
  void Handle(uint32_t program, uint32_t procedure, Handler handler);
  // Queues replies for `procedure`: each call takes the next one before any
  // handler is asked; version and program checks come first.
  void Script(uint32_t procedure, std::vector<Reply> replies);
  // Opens enciphered calls through `envelope` (null: they are served, or
  // refused, under their own number). A script for the enciphered number
  // still answers first.
  void SetEnvelope(std::shared_ptr<Envelope> envelope);

  // The calls received since the start or the last ClearCalls, oldest
  // first; only the latest CallLogLimit() of them are kept.
  std::vector<RpcCall> Calls() const;
  void ClearCalls();
  // How many calls are kept (default kDefaultCallLogLimit; 0 keeps none).
  // Counting goes on either way.
  void SetCallLogLimit(size_t limit);
  size_t CallLogLimit() const;
  static constexpr size_t kDefaultCallLogLimit = 1024;
  // The number of calls received since the start or the last ClearCalls,
  // kept or not.
  uint64_t CallCount() const;
  // Waits until at least `count` calls have arrived.
  bool WaitForCalls(size_t count, std::chrono::milliseconds timeout) const;
  // Connections accepted since Start().
  uint64_t ConnectionCount() const;
  // Closes every open connection now (the listener stays).
  void CloseConnections();

 private:
  struct Connection;
  void AcceptLoop();
  void Serve(std::shared_ptr<Connection> connection);
  Reply Decide(const RpcCall &call);
  bool Answer(Connection &connection, const RpcCall &call, const Reply &reply);
  bool WaitStopping(std::chrono::milliseconds wait);

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  bool running_ = false;
  bool stopping_ = false;
  std::thread acceptor_;
  std::vector<std::shared_ptr<Connection>> connections_;
  uint64_t connectionSerial_ = 0;
  uint32_t lowVersion_ = 7;
  uint32_t highVersion_ = 12;
  std::vector<uint32_t> extraPrograms_;
  std::map<std::pair<uint32_t, uint32_t>, Handler> handlers_;  // (program or 0, procedure)
  std::map<uint32_t, std::deque<Reply>> scripts_;
  std::deque<RpcCall> calls_;
  size_t callLogLimit_ = kDefaultCallLogLimit;
  uint64_t callCount_ = 0;
  std::shared_ptr<Envelope> envelope_;
};

}  // namespace qxtest

#endif
