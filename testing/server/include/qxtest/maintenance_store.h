// Server maintenance settings kept by the loopback test server.
//
// Install() puts handlers for procedures 53 (set full-text information) and
// 54 (get it) on an RpcServer. A set keeps each item by its type, as the
// item's bytes on the wire; a get answers the kept items of the asked types
// in the asked order (types never set are left out).
//
// Tests read and set the members under `lock`. The object must live until
// the server it was installed on has stopped.
#ifndef QXTEST_MAINTENANCE_STORE_H
#define QXTEST_MAINTENANCE_STORE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "qxtest/rpc_server.h"

namespace qxtest {

class MaintenanceStore {
 public:
  MaintenanceStore() = default;
  MaintenanceStore(const MaintenanceStore &) = delete;
  MaintenanceStore &operator=(const MaintenanceStore &) = delete;

  void Install(RpcServer &server);

  std::mutex lock;
  std::map<uint32_t, std::vector<uint8_t>> fullText;  // type -> the item's bytes
  std::vector<std::vector<uint32_t>> fullTextAsked;    // per get, the types asked

 private:
  Reply SetFullText(const RpcCall &call);
  Reply GetFullText(const RpcCall &call);
};

}  // namespace qxtest

#endif
