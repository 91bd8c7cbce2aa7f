// Server definitions kept in memory by the loopback test server: forms,
// each with its whole definition as the get reply carries it.
//
// Install() puts handlers for the form procedures on an RpcServer: get (7,
// members whose bit of the wanted mask is clear come back empty), set (8,
// only the members of the change mask; bit 0x1 renames), create (9),
// delete (10), list names (11, with `extraNames` after the stored ones),
// several at once (86, one item per asked name, or per stored form when no
// name is asked; only the lists of the wanted mask are filled) and list
// names with aliases (101, the alias of `aliases`, else the name). A form
// that does not exist is refused with ERROR kNoSuchForm, a second form of a
// name with ERROR kFormExists. The raw requests are the RpcServer's calls.
//
// Tests read and set the members under `lock`. The object must live until
// the server it was installed on has stopped.
#ifndef QXTEST_DEFINITION_STORE_H
#define QXTEST_DEFINITION_STORE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qxtest/rpc_server.h"

namespace qxtest {

class DefinitionStore {
 public:
  static constexpr int32_t kNoSuchForm = 303;
  static constexpr int32_t kFormExists = 8460;

  DefinitionStore() = default;
  DefinitionStore(const DefinitionStore &) = delete;
  DefinitionStore &operator=(const DefinitionStore &) = delete;

  void Install(RpcServer &server);

  std::mutex lock;
  // Each form's record (tw_form_record) as XDR bytes, by name.
  std::map<std::string, std::vector<uint8_t>> forms;
  std::map<std::string, std::string> aliases;
  std::vector<std::string> extraNames;
  int32_t clock = 1700000000;  // the time stamp of the next change
  int32_t cacheId = 91;

 private:
  Reply GetSchema(const RpcCall &call);
  Reply SetSchema(const RpcCall &call);
  Reply CreateSchema(const RpcCall &call);
  Reply DeleteSchema(const RpcCall &call);
  Reply ListSchema(const RpcCall &call, bool withAliases);
  Reply GetMultipleSchemas(const RpcCall &call);
};

}  // namespace qxtest

#endif
