// Server maintenance settings kept by the loopback test server.
//
// Install() puts handlers for procedures 53 (set full-text information), 54
// (get it), 81 (cancel), 94 (form-cache check), 102 and 103 (alert
// registration), 104 (alert users), 106 and 107 (external candidates), 115
// (alert count) and 123 (currency ratio sets) on an RpcServer.
//
// A full-text set keeps each item by its type, as the item's bytes on the
// wire; a get answers the kept items of the asked types in the asked order
// (types never set are left out). The other procedures answer what the
// members below script and keep what they were asked.
//
// Tests read and set the members under `lock`. The object must live until
// the server it was installed on has stopped.
#ifndef QXTEST_MAINTENANCE_STORE_H
#define QXTEST_MAINTENANCE_STORE_H

#include <cstdint>
#include <utility>
#include <map>
#include <string>
#include <mutex>
#include <vector>

#include "qxtest/older_layouts.h"
#include "qxtest/rpc_server.h"

namespace qxtest {

class MaintenanceStore {
 public:
  MaintenanceStore() = default;
  MaintenanceStore(const MaintenanceStore &) = delete;
  MaintenanceStore &operator=(const MaintenanceStore &) = delete;

  void Install(RpcServer &server);
  // The calls of protocols 11 and 10, rewritten around the handlers.
  OlderLayouts older;

  std::mutex lock;
  std::map<uint32_t, std::vector<uint8_t>> fullText;  // type -> the item's bytes
  std::vector<std::vector<uint32_t>> fullTextAsked;    // per get, the types asked

  // Cancels as received: the connection and the request's cache id.
  struct CancelCall {
    uint64_t connection;
    int32_t cacheId;
  };
  std::vector<CancelCall> cancels;

  // Form-cache checks: the form and times asked, and the scripted answer
  // (each number is answered as itself, the lists as counted names).
  struct FormCacheAsked {
    std::string form;
    int32_t times[3];
  };
  std::vector<FormCacheAsked> formCacheAsked;
  int32_t formCacheNumbers[5] = {0, 0, 0, 0, 0};  // form, active links, changed, groups, user
  std::vector<std::string> changedMenus;
  std::vector<std::string> changedGuides;

  // Candidates: the kinds and form types asked; 106 answers one schema of
  // each type in `schemaTypes` (0, 1 or 4); 107 one plain mapping, one
  // integer limit {low, high} and the data type 2 per item of `fieldLimits`.
  std::vector<uint32_t> candidateKinds;
  std::vector<uint32_t> candidateFormTypes;
  std::vector<uint32_t> schemaTypes;
  std::vector<std::pair<int32_t, int32_t>> fieldLimits;

  // Ratio sets: per call the dates asked; the answer is one text per date,
  // "<date>:" followed by `ratioSet`.
  std::vector<std::vector<int32_t>> ratioDates;
  std::string ratioSet = "USDEUR0.9/USDJPY150";

  // Alert registrations as received (102 and 103), with the locale text of
  // the request's control record.
  struct Registration {
    uint32_t procedure;
    std::string client;
    uint32_t port;
    uint32_t flags;
    std::string server;
    std::string locale;
  };
  std::vector<Registration> alertRegistrations;
  std::vector<std::string> alertUsers;  // what 104 answers
  // Alert counts: the operation of each qualification received, and the
  // count answered.
  std::vector<uint32_t> alertCountOperations;
  uint32_t alertCount = 0;

 private:
  Reply SetFullText(const RpcCall &call);
  Reply GetFullText(const RpcCall &call);
  Reply Cancel(const RpcCall &call);
  Reply ValidateFormCache(const RpcCall &call);
  Reply SchemaCandidates(const RpcCall &call);
  Reply FieldCandidates(const RpcCall &call);
  Reply RatioSets(const RpcCall &call);
  Reply AlertRegistration(const RpcCall &call);
  Reply AlertUsers(const RpcCall &call);
  Reply AlertCount(const RpcCall &call);
};

}  // namespace qxtest

#endif
