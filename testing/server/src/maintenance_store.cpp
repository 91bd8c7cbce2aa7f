// The loopback server's maintenance settings, read and answered with the
// server's own generated codecs.
#include "qxtest/maintenance_store.h"

#include "qxtest/server_records.h"
#include "tw_maintenance.h"

namespace qxtest {

namespace {

std::vector<uint8_t> Bytes(const Reply &encoded) { return encoded.bytes; }

}  // namespace

void MaintenanceStore::Install(RpcServer &server) {
  server.Handle(53, [this](const RpcCall &call) { return SetFullText(call); });
  server.Handle(54, [this](const RpcCall &call) { return GetFullText(call); });
}

Reply MaintenanceStore::SetFullText(const RpcCall &call) {
  Decoded<tw_set_fulltext_args_v12> args(CODEC(tw_set_fulltext_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  for (u_int i = 0; i < args->items.tw_fulltext_list_len; ++i) {
    tw_fulltext_item *item = &args->items.tw_fulltext_list_val[i];
    fullText[item->type] = Bytes(Encoded(CODEC(tw_fulltext_item), item));
  }
  tw_status_result_v12 result{};
  EmptyTexts(&result.control);
  return Encoded(CODEC(tw_status_result_v12), &result);
}

Reply MaintenanceStore::GetFullText(const RpcCall &call) {
  Decoded<tw_info_args_v12> args(CODEC(tw_info_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<uint32_t> asked(args->options.options_val,
                              args->options.options_val + args->options.options_len);
  fullTextAsked.push_back(asked);
  // The reply by hand: the control record, the kept items, no status.
  tw_control_args_v12 head{};
  EmptyTexts(&head.control);
  std::vector<uint8_t> reply = Bytes(Encoded(CODEC(tw_control_args_v12), &head));
  std::vector<uint8_t> items;
  uint32_t count = 0;
  for (uint32_t type : asked) {
    auto found = fullText.find(type);
    if (found == fullText.end()) continue;
    items.insert(items.end(), found->second.begin(), found->second.end());
    ++count;
  }
  PutUint32(reply, count);
  reply.insert(reply.end(), items.begin(), items.end());
  PutUint32(reply, 0);
  return Reply::Success(reply);
}

}  // namespace qxtest
