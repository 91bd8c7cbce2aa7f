// The loopback server's localized values: the requests are read with the
// server's own generated codecs and answered from the table of texts.
#include "qxtest/localized_values.h"

#include "qxtest/server_records.h"
#include "tw_localized.h"

namespace qxtest {

namespace {

using Call = LocalizedValues::Call;

// Copies the control fields into the recorded call; both handlers run it before they read the
// requests themselves.
void ReadControl(const tw_control_v12 &control, Call *call) {
  call->logKinds = control.server_log_kinds;
  call->variable7 = control.session_variable_7;
  call->variable8 = control.session_variable_8;
  call->flags3 = control.flags_3;
  call->timeout = control.time_out;
}

void ReadRequest(const tw_localized_request &request, Call *call) {
  // Each call adds one entry to the four parallel lists, so index i of names, types, ifElse and
  // actionIndexes describes the same request. strnlen stops at the array's size, so a name that
  // fills the array without a terminator is still read within it.
  call->names.emplace_back(request.name, strnlen(request.name, sizeof request.name));
  call->types.push_back(request.kind.message_type);
  // Only a nonzero message type carries the item part of the union; a type of 0 records zero for
  // both if-else and action index.
  bool item = request.kind.message_type != 0;
  call->ifElse.push_back(item ? request.kind.tw_localized_kind_u.item.if_else : 0);
  call->actionIndexes.push_back(item ? request.kind.tw_localized_kind_u.item.action_index : 0);
}

// The reply's status entries; `held` keeps their texts alive.
tw_status_list StatusOf(const std::vector<LocalizedValues::Status> &entries,
                        std::vector<tw_status> *held) {
  static char empty[] = "";
  for (const LocalizedValues::Status &e : entries)
    held->push_back({e.type, e.number, const_cast<char *>(e.text.c_str()), empty});
  // An empty list goes out as count 0 with a null pointer.
  return {static_cast<u_int>(held->size()), held->empty() ? nullptr : held->data()};
}

}  // namespace

void LocalizedValues::Install(RpcServer &server) {
  // Procedure 99 answers one value and 114 several; both handlers share lock, calls and texts.
  server.Handle(99, [this](const RpcCall &call) { return One(call); });
  server.Handle(114, [this](const RpcCall &call) { return Many(call); });
}

Reply LocalizedValues::One(const RpcCall &rpc) {
  Decoded<tw_get_localized_value_args_v12> args(CODEC(tw_get_localized_value_args_v12),
                                                rpc.arguments);
  // Arguments that fail to decode return kGarbage before the lock is taken, so the call is not
  // recorded.
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  Call call;
  call.procedure = rpc.procedure;
  ReadControl(args->control, &call);
  ReadRequest(args->request, &call);
  call.wanted = args->wanted;
  calls.push_back(call);

  auto given = texts.find(call.names[0]);
  // A name missing from texts is answered with "text of " plus the name, so "Title" gives "text of
  // Title".
  std::string text = given != texts.end() ? given->second : "text of " + call.names[0];
  std::vector<tw_status> held;
  tw_get_localized_value_result_v12 result{};
  EmptyTexts(&result.control);
  result.control.cache_id = cacheId;
  // Bit 1 of wanted asks for the value and bit 2 for the timestamp, and sendUnasked fills both
  // anyway. For example, wanted 2 returns only the timestamp.
  if ((call.wanted & 1) != 0 || sendUnasked) {
    result.value.data_type = 4;
    result.value.tw_value_u.text = const_cast<char *>(text.c_str());
  }
  if ((call.wanted & 2) != 0 || sendUnasked) result.timestamp = timestamp;
  result.status = StatusOf(replyStatus, &held);
  return Encoded(CODEC(tw_get_localized_value_result_v12), &result);
}

Reply LocalizedValues::Many(const RpcCall &rpc) {
  Decoded<tw_get_multiple_localized_values_args_v12> args(
      CODEC(tw_get_multiple_localized_values_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  Call call;
  call.procedure = rpc.procedure;
  ReadControl(args->control, &call);
  const tw_localized_request_list &requests = args->requests;
  for (u_int i = 0; i < requests.tw_localized_request_list_len; ++i)
    ReadRequest(requests.tw_localized_request_list_val[i], &call);
  call.wanted = args->wanted;
  calls.push_back(call);

  std::vector<std::string> values;
  std::vector<tw_value> wire(call.names.size());
  std::vector<int> stamps;
  // The reserve keeps values from reallocating, so the c_str pointers already stored in wire stay
  // valid.
  values.reserve(call.names.size());
  for (size_t i = 0; i < call.names.size(); ++i) {
    auto given = texts.find(call.names[i]);
    values.push_back(given != texts.end() ? given->second : "text of " + call.names[i]);
    wire[i].data_type = 4;
    wire[i].tw_value_u.text = const_cast<char *>(values.back().c_str());
    // Timestamps rise by one for each name: a timestamp of 100 with three names gives 100, 101 and
    // 102.
    stamps.push_back(timestamp + static_cast<int>(i));
  }
  std::vector<tw_status> held;
  tw_get_multiple_localized_values_result_v12 result{};
  EmptyTexts(&result.control);
  result.control.cache_id = cacheId;
  // The lists point into local vectors, which stay alive until Encoded returns.
  if ((call.wanted & 1) != 0 || sendUnasked) result.values = {static_cast<u_int>(wire.size()), wire.data()};
  if ((call.wanted & 2) != 0 || sendUnasked)
    result.timestamps = {static_cast<u_int>(stamps.size()), stamps.data()};
  result.status = StatusOf(replyStatus, &held);
  return Encoded(CODEC(tw_get_multiple_localized_values_result_v12), &result);
}

}  // namespace qxtest
