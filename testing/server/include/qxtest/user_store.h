// Users, groups, roles and application states served by the loopback test
// server.
//
// Install() puts handlers on an RpcServer for procedures 32 (the caller's
// rights, from `rights`), 33 (the groups), 46 (the users), 126 (the roles),
// 127 to 129 (application states: the names of `stateNames`, the state of
// an application from `states`, set by 129) and 47 (impersonation ends and
// sign-offs). Every reply carries `replyStatus` and the next cache id
// (`nextCacheId`, counted up per reply; the server-utility procedures 90
// to 93 answer with the status list alone; 132 and 133 answer with
// `entryIds`). With `refuseEnd` set, procedure 47
// is refused as a system error. Every call is kept with the raw bytes of its
// arguments.
//
// Tests read and set the members under `lock`. The object must live until
// the server it was installed on has stopped.
#ifndef QXTEST_USER_STORE_H
#define QXTEST_USER_STORE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qxtest/older_layouts.h"
#include "qxtest/rpc_server.h"

namespace qxtest {

class UserStore {
 public:
  struct Call {
    uint32_t procedure = 0;
    int32_t cacheId = 0;       // of the request's control record
    std::string user;          // 33, 126: the user name; 47: the name that ends
    std::string application;   // 126, 128, 129; 132, 133: the name
    std::string state;         // 129
    std::string password;      // 33, 126: as sent
    uint32_t kind = 0;         // 46
    int32_t since = 0;         // 46
    int32_t endCacheId = 0;    // 47: the cache id sent after the name
    // 90 to 93: the local host name, then the texts and the numbers in
    // request order (90: access, user, texts 5, 6, 10, 11, 12; value 8, the
    // four words, the group ids. 91, 93: access, name. 92: access, name,
    // text; group id, two values).
    std::string host;
    std::vector<std::string> texts;
    std::vector<uint32_t> numbers;
    std::vector<uint8_t> arguments;
  };
  struct Group {
    uint32_t id, type;
    std::vector<std::string> names;
    uint32_t category;
  };
  struct User {
    std::string name;
    int32_t connectTime, lastAccess;
    uint32_t notify;
    std::string email;
  };
  struct Role {
    uint32_t id;
    std::string name;
    uint32_t type;
  };
  struct Status {
    uint32_t type;
    int32_t number;
    std::string text;
  };

  UserStore() = default;
  UserStore(const UserStore &) = delete;
  UserStore &operator=(const UserStore &) = delete;

  void Install(RpcServer &server);

  // Protocols 11 and 10, rewritten around the protocol-12 handlers.
  OlderLayouts older;

  std::mutex lock;
  uint8_t rights[3] = {1, 0, 1};
  std::vector<Group> groups;
  std::vector<User> users;
  std::vector<Role> roles;
  std::vector<std::string> stateNames;
  std::map<std::string, std::string> states;
  std::vector<std::string> entryIds;
  std::vector<Status> replyStatus;
  int32_t nextCacheId = 500;
  bool refuseEnd = false;
  std::vector<Call> calls;

 private:
  Reply Serve(const RpcCall &call);
};

}  // namespace qxtest

#endif
