// Localized message texts served by the loopback test server.
//
// Install() puts handlers for procedures 99 (one localized value) and 114
// (a list of them) on an RpcServer. The value of a message is its text from
// `texts`, or "text of <name>" for a name not listed; its time stamp is
// `timestamp` (plus the request's place in a list). A value or time stamp
// goes back only when the request's mask asks for it, unless `sendUnasked`
// is set. Every call is kept with what its control record carried.
//
// Tests read and set the members under `lock`. The object must live until
// the server it was installed on has stopped.
#ifndef QXTEST_LOCALIZED_VALUES_H
#define QXTEST_LOCALIZED_VALUES_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qxtest/rpc_server.h"

namespace qxtest {

class LocalizedValues {
 public:
  // One localized-value call as received.
  struct Call {
    uint32_t procedure = 0;
    std::vector<std::string> names;
    std::vector<uint32_t> types;
    std::vector<int32_t> ifElse;
    std::vector<int32_t> actionIndexes;
    uint32_t wanted = 0;
    // From the control record: the log-type mask, the words of session
    // variables 7 and 8, the third flag word and the time-out.
    uint32_t logKinds = 0, variable7 = 0, variable8 = 0, flags3 = 0, timeout = 0;
  };
  // A status entry every reply carries.
  struct Status {
    uint32_t type;
    int32_t number;
    std::string text;
  };

  LocalizedValues() = default;
  LocalizedValues(const LocalizedValues &) = delete;
  LocalizedValues &operator=(const LocalizedValues &) = delete;

  void Install(RpcServer &server);

  std::mutex lock;
  std::map<std::string, std::string> texts;
  int32_t timestamp = 1700000000;
  int32_t cacheId = 91;
  bool sendUnasked = false;
  std::vector<Status> replyStatus;
  std::vector<Call> calls;

 private:
  Reply One(const RpcCall &call);
  Reply Many(const RpcCall &call);
};

}  // namespace qxtest

#endif
