// Filters, active links and escalations kept in memory by the loopback
// test server, each with its whole definition as the get reply carries it.
//
// Install() puts handlers on an RpcServer for each family: get (21, 38,
// 48; members whose bit of the wanted mask is clear come back empty), set
// (22, 39, 49; only the members of the change mask, bit 0x1 renames),
// create (23, 40, 50), delete (24, 41, 51) and list (25, 42, 52; the rules
// attached to the asked form, every rule for an empty form name) and get
// several (83, 82, 84; one item per asked name, or per stored rule when no
// name is asked; only the lists of the wanted mask are filled). A rule
// that does not exist is refused with ERROR kNoSuchRule, a second rule of
// a name with ERROR kRuleExists. The raw requests are the RpcServer's calls.
//
// An active link's SQL (116) and process (117), scripted: the rows of
// `sqlRows` as character values with `returnedCommand`, or `processStatus`,
// `processOutput` and `returnedCommand`; while `redirect` is not empty the
// reply instead carries a WARNING 9100 and `redirect` as the first value
// (116) or as the process output (117).
//
// Tests read and set the records under `lock`. The object must live until
// the server it was installed on has stopped.
#ifndef QXTEST_RULE_STORE_H
#define QXTEST_RULE_STORE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qxtest/older_layouts.h"
#include "qxtest/rpc_server.h"

namespace qxtest {

class RuleStore {
 public:
  static constexpr int32_t kNoSuchRule = 305;
  static constexpr int32_t kRuleExists = 8460;

  // A family's records (tw_filter_record, tw_active_link_record,
  // tw_escalation_record) as XDR bytes, by name.
  using Records = std::map<std::string, std::vector<uint8_t>>;

  RuleStore() = default;
  RuleStore(const RuleStore &) = delete;
  RuleStore &operator=(const RuleStore &) = delete;

  void Install(RpcServer &server);

  // Protocols 11 and 10 of the definition procedures.
  OlderLayouts older;

  std::mutex lock;
  Records filters;
  Records activeLinks;
  Records escalations;
  int32_t clock = 1700000000;  // the time stamp of the next change
  int32_t cacheId = 92;
  std::vector<std::vector<std::string>> sqlRows;
  int32_t processStatus = 0;
  std::string processOutput;
  std::string returnedCommand;
  std::string redirect;
};

}  // namespace qxtest

#endif
