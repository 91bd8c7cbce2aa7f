// The loopback server's users, groups, roles and application states: the
// requests are read with the server's own generated codecs and answered
// from the store's tables.
#include "qxtest/user_store.h"

#include <algorithm>
#include <cstring>

#include "qxtest/server_records.h"
#include "tw_users.h"

namespace qxtest {

namespace {

using Call = UserStore::Call;

// Fixed-size fields may fill their whole array with no zero byte, so at most `size` bytes are
// read.
std::string Fixed(const char *text, size_t size) { return std::string(text, strnlen(text, size)); }
std::string Text(const char *text) { return text != nullptr ? text : ""; }

template <size_t N>
void PutName(char (&to)[N], const std::string &from) {
  // The name is zero-filled and at most N-1 bytes are copied, so it always ends in a zero byte.
  // With N of 4, "abcdef" becomes "abc".
  std::memset(to, 0, N);
  std::memcpy(to, from.data(), std::min(from.size(), N - 1));
}

// The parts every reply shares: the control record with the next cache id,
// and the status entries (their texts kept alive by `held`).
struct ReplyParts {
  // The entries point at the texts of the store's Status entries, which must therefore outlive the
  // encoding. The data pointer is taken only after all the pushes.
  std::vector<tw_status> held;
  tw_status_list Status(const std::vector<UserStore::Status> &entries) {
    static char empty[] = "";
    for (const UserStore::Status &e : entries)
      held.push_back({e.type, e.number, const_cast<char *>(e.text.c_str()), empty});
    return {static_cast<u_int>(held.size()), held.empty() ? nullptr : held.data()};
  }
};

// A name in a vector (arrays are not copyable on their own).
struct NameSlot {
  tw_name name;
};
// The assert rules out padding, so a vector of slots can be passed to the codec as an array of
// `tw_name`.
static_assert(sizeof(NameSlot) == sizeof(tw_name), "a slot is one name");

// The names as the wire list of `tw_name`s that `slots` holds.
void PutNames(const std::vector<std::string> &names, std::vector<NameSlot> *slots) {
  slots->resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) PutName((*slots)[i].name, names[i]);
}

template <typename Result>
Reply Answer(xdrproc_t codec, Result *result, UserStore &store) {
  EmptyTexts(&result->control);
  // Each answered call takes the next cache id and advances it. Replies that do not go through
  // Answer leave the counter unchanged.
  result->control.cache_id = store.nextCacheId++;
  ReplyParts parts;
  result->status = parts.Status(store.replyStatus);
  return Encoded(codec, result);
}

// Decodes the request of `T`, keeps the call as `read` fills it.
template <typename T, typename Read>
bool Take(xdrproc_t codec, const RpcCall &rpc, Call *call, Read read) {
  // On a failed decode only `false` comes back. Otherwise the cache id is copied before `read`
  // fills in the procedure's own members.
  Decoded<T> args(codec, rpc.arguments);
  if (!args.ok()) return false;
  call->cacheId = args->control.cache_id;
  read(*args.operator->());
  return true;
}

}  // namespace

void UserStore::Install(RpcServer &server) {
  // All fourteen procedures go to Serve, which dispatches on the procedure number.
  for (uint32_t procedure : {32u, 33u, 46u, 47u, 90u, 91u, 92u, 93u, 126u, 127u, 128u, 129u, 132u, 133u})
    server.Handle(procedure,
                  older.Wrap(procedure, [this](const RpcCall &call) { return Serve(call); }));
}

Reply UserStore::Serve(const RpcCall &rpc) {
  // The lock is held while the call is both decoded and answered. Undecodable or unknown
  // procedures get kGarbage and are not recorded. The raw arguments are kept alongside the decoded
  // members.
  std::lock_guard<std::mutex> hold(lock);
  Call call;
  call.procedure = rpc.procedure;
  call.arguments = rpc.arguments;
  bool read = false;
  switch (rpc.procedure) {
    case 32:
    case 127:
      // Procedures 32 and 127 carry only the control record, so only the cache id is kept.
      read = Take<tw_control_args_v12>(CODEC(tw_control_args_v12), rpc, &call,
                                       [](tw_control_args_v12 &) {});
      break;
    case 33:
      read = Take<tw_get_list_group_args_v12>(
          CODEC(tw_get_list_group_args_v12), rpc, &call, [&](tw_get_list_group_args_v12 &a) {
            call.user = Fixed(a.user, sizeof a.user);
            call.password = Text(a.password);
          });
      break;
    case 46:
      read = Take<tw_get_list_user_args_v12>(CODEC(tw_get_list_user_args_v12), rpc, &call,
                                             [&](tw_get_list_user_args_v12 &a) {
                                               call.kind = a.kind;
                                               call.since = a.since;
                                             });
      break;
    case 47:
      read = Take<tw_set_impersonated_user_args_v12>(
          CODEC(tw_set_impersonated_user_args_v12), rpc, &call,
          [&](tw_set_impersonated_user_args_v12 &a) {
            call.user = Fixed(a.user, sizeof a.user);
            call.endCacheId = a.cache_id;
          });
      break;
    case 126:
      read = Take<tw_get_list_role_args_v12>(
          CODEC(tw_get_list_role_args_v12), rpc, &call, [&](tw_get_list_role_args_v12 &a) {
            call.application = Fixed(a.application, sizeof a.application);
            call.user = Fixed(a.user, sizeof a.user);
            call.password = Text(a.password);
          });
      break;
    case 128:
    case 132:
    case 133:
      read = Take<tw_application_args_v12>(
          CODEC(tw_application_args_v12), rpc, &call, [&](tw_application_args_v12 &a) {
            call.application = Fixed(a.application, sizeof a.application);
          });
      break;
    case 129:
      read = Take<tw_set_application_state_args_v12>(
          CODEC(tw_set_application_state_args_v12), rpc, &call,
          [&](tw_set_application_state_args_v12 &a) {
            call.application = Fixed(a.application, sizeof a.application);
            call.state = Fixed(a.state, sizeof a.state);
          });
      break;
    case 90: {
      // Procedures 90 to 93 are decoded directly rather than through Take, so their records take
      // no cache id from the request.
      Decoded<tw_create_user_args_v12> a(CODEC(tw_create_user_args_v12), rpc.arguments);
      if (!(read = a.ok())) break;
      call.host = Text(a->host);
      call.texts = {Text(a->access), Text(a->user), Text(a->argument_5), Text(a->argument_6),
                    Text(a->argument_10), Text(a->argument_11), Text(a->argument_12)};
      // `numbers` holds argument_8 first, then the request's number list, then its group list, in
      // that order.
      call.numbers.push_back(a->argument_8);
      call.numbers.insert(call.numbers.end(), a->numbers.numbers_val,
                          a->numbers.numbers_val + a->numbers.numbers_len);
      call.numbers.insert(call.numbers.end(), a->groups.groups_val,
                          a->groups.groups_val + a->groups.groups_len);
      break;
    }
    case 91:
    case 93: {
      Decoded<tw_utility_name_args_v12> a(CODEC(tw_utility_name_args_v12), rpc.arguments);
      if (!(read = a.ok())) break;
      call.host = Text(a->host);
      call.texts = {Text(a->access), Text(a->name)};
      break;
    }
    case 92: {
      Decoded<tw_create_group_args_v12> a(CODEC(tw_create_group_args_v12), rpc.arguments);
      if (!(read = a.ok())) break;
      call.host = Text(a->host);
      call.texts = {Text(a->access), Text(a->name), Text(a->text)};
      call.numbers = {a->group_id, a->value_1, a->value_2};
      break;
    }
    default: break;
  }
  if (!read) return kGarbage;
  calls.push_back(call);

  switch (rpc.procedure) {
    case 32: {
      tw_verify_user_result_v12 result{};
      result.admin = rights[0];
      result.sub_admin = rights[1];
      result.customize = rights[2];
      return Answer(CODEC(tw_verify_user_result_v12), &result, *this);
    }
    case 33: {
      std::vector<tw_group_info_v12> items(groups.size());
      // Each group's name slots live in `names` until encoding, because `items` only points into
      // them.
      std::vector<std::vector<NameSlot>> names(groups.size());
      for (size_t i = 0; i < groups.size(); ++i) {
        PutNames(groups[i].names, &names[i]);
        items[i] = {groups[i].id, groups[i].type,
                    {static_cast<u_int>(names[i].size()),
                     reinterpret_cast<tw_name *>(names[i].data())},
                    groups[i].category};
      }
      tw_get_list_group_result_v12 result{};
      result.groups = {static_cast<u_int>(items.size()), items.data()};
      return Answer(CODEC(tw_get_list_group_result_v12), &result, *this);
    }
    case 46: {
      std::vector<tw_user_info_v12> items(users.size());
      for (size_t i = 0; i < users.size(); ++i) {
        PutName(items[i].name, users[i].name);
        items[i].connect_time = users[i].connectTime;
        items[i].last_access = users[i].lastAccess;
        items[i].notify = users[i].notify;
        // The email points into the user table, which cannot change while the lock is held.
        items[i].email = const_cast<char *>(users[i].email.c_str());
      }
      tw_get_list_user_result_v12 result{};
      result.users = {static_cast<u_int>(items.size()), items.data()};
      return Answer(CODEC(tw_get_list_user_result_v12), &result, *this);
    }
    case 47: {
      // With `refuseEnd` the call is refused at the RPC level with SystemErr, and no cache id is
      // used.
      if (refuseEnd) return Reply::Refuse(AcceptStat::SystemErr);
      tw_status_result_v12 result{};
      return Answer(CODEC(tw_status_result_v12), &result, *this);
    }
    case 90:
    case 91:
    case 92:
    case 93: {
      // These replies carry only a status list and no control record, so `nextCacheId` does not
      // move.
      tw_status_only result{};
      ReplyParts parts;
      result.status = parts.Status(replyStatus);
      return Encoded(CODEC(tw_status_only), &result);
    }
    case 126: {
      std::vector<tw_role_info> items(roles.size());
      for (size_t i = 0; i < roles.size(); ++i) {
        items[i].id = roles[i].id;
        PutName(items[i].name, roles[i].name);
        items[i].type = roles[i].type;
      }
      tw_get_list_role_result_v12 result{};
      result.roles = {static_cast<u_int>(items.size()), items.data()};
      return Answer(CODEC(tw_get_list_role_result_v12), &result, *this);
    }
    case 127: {
      std::vector<NameSlot> names;
      PutNames(stateNames, &names);
      tw_name_list_result_v12 result{};
      result.names = {static_cast<u_int>(names.size()), reinterpret_cast<tw_name *>(names.data())};
      return Answer(CODEC(tw_name_list_result_v12), &result, *this);
    }
    case 128: {
      tw_get_application_state_result_v12 result{};
      // An unknown application leaves the state all zero bytes.
      auto known = states.find(call.application);
      // A state may fill the whole field, with no zero byte.
      if (known != states.end())
        std::memcpy(result.state, known->second.data(),
                    std::min(known->second.size(), sizeof result.state));
      return Answer(CODEC(tw_get_application_state_result_v12), &result, *this);
    }
    case 132:
    case 133: {
      struct IdSlot {
        tw_entry_id id;
      };
      // Each id is zero-filled and truncated by PutName, as the names are.
      std::vector<IdSlot> wire(entryIds.size());
      for (size_t i = 0; i < entryIds.size(); ++i) PutName(wire[i].id, entryIds[i]);
      tw_entry_id_list_result_v12 result{};
      result.ids = {static_cast<u_int>(wire.size()), reinterpret_cast<tw_entry_id *>(wire.data())};
      return Answer(CODEC(tw_entry_id_list_result_v12), &result, *this);
    }
    // Only 129 can reach this point: the first switch rejected every other procedure that lacks
    // its own case. The stored state is what a later call to 128 returns, cut to the size of that
    // field.
    default: {  // 129
      states[call.application] = call.state;
      tw_status_result_v12 result{};
      return Answer(CODEC(tw_status_result_v12), &result, *this);
    }
  }
}

}  // namespace qxtest
