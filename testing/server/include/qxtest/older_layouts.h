// The older protocols of the test server's procedures: a call of protocol
// 11 or 10 (or older, for the procedures whose records only changed their
// control record) is read in its own layout with the server's generated
// codecs, rewritten into the protocol-12 layout, served by the protocol-12
// handler, and its reply rewritten into the call's layout.
//
// Each rewritten call is kept with what its control record carried (the
// password unscrambled) and the protocol-12 arguments the handler got; like
// the server's own call log, only the latest kCallLogLimit are kept, so that
// a long run neither grows without end nor copies its whole log.
#ifndef QXTEST_OLDER_LAYOUTS_H
#define QXTEST_OLDER_LAYOUTS_H

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "qxtest/rpc_server.h"

namespace qxtest {

struct OlderCall {
  uint32_t procedure = 0;
  uint32_t version = 0;
  std::string user;
  std::string password;  // unscrambled
  std::string locale;
  int32_t cacheId = 0;
  std::vector<uint8_t> newest;  // the arguments as the protocol-12 handler read them
  std::vector<std::string> itemUsers;    // bulk: the user of each queued call
  std::vector<std::string> itemLocales;  // bulk: the locale of each queued call
};

class OlderLayouts {
 public:
  // `newest` serves `procedure` for every protocol; calls older than 12 are
  // rewritten around it. A procedure the table below does not know is
  // served only at 12 (garbage arguments otherwise).
  Handler Wrap(uint32_t procedure, Handler newest);

  // The latest kCallLogLimit rewritten calls, oldest first.
  std::vector<OlderCall> Calls() const;
  void Clear();
  static constexpr size_t kCallLogLimit = RpcServer::kDefaultCallLogLimit;

 private:
  Reply Serve(uint32_t procedure, const RpcCall &call, const Handler &newest);

  mutable std::mutex lock_;
  std::deque<OlderCall> calls_;
};

// The rewrites by themselves, for tests of hand-worked bytes: the request
// of `procedure` in protocol `version` rewritten into protocol 12 (false
// when it does not decode), and a protocol-12 reply rewritten back.
bool OlderRequestToNewest(uint32_t procedure, uint32_t version, const std::vector<uint8_t> &in,
                          std::vector<uint8_t> *out, OlderCall *seen);
bool NewestReplyToOlder(uint32_t procedure, uint32_t version, const std::vector<uint8_t> &in,
                        std::vector<uint8_t> *out);

}  // namespace qxtest

#endif
