// The loopback server's maintenance settings, read and answered with the
// server's own generated codecs.
#include "qxtest/maintenance_store.h"

#include <algorithm>
#include <cstring>

#include "qxtest/server_records.h"
#include "tw_maintenance.h"

namespace qxtest {

namespace {

// Implements the maintenance procedures of the loopback test server. Each handler decodes its
// protocol-12 arguments with the generated codec and returns kGarbage when they do not decode.
// Otherwise it records what it was asked, under `lock`, and answers from the configured members:
// full-text items, form-cache numbers, candidate lists, alert users and the alert count. Install
// registers every handler through `older`, so calls from older protocol versions are rewritten to
// protocol 12 before a handler sees them, and their replies are rewritten back. Replies are
// zero-initialized result records whose control texts EmptyTexts prepares, then encoded;
// GetFullText alone writes its reply bytes by hand.
std::vector<uint8_t> Bytes(const Reply &encoded) { return encoded.bytes; }

// Counted names pointing into `texts`, each with its NUL.
std::vector<tw_counted_text> Counted(std::vector<std::string> &texts) {
  std::vector<tw_counted_text> out;
  // Each entry borrows text.data(), so `texts` must stay alive and unchanged until the records are
  // encoded. The counted length includes the terminating NUL: "abc" gives 4.
  for (std::string &text : texts)
    out.push_back(tw_counted_text{{static_cast<u_int>(text.size() + 1), text.data()}});
  return out;
}

// The reply of the handlers that only record a call: a zeroed status result whose control texts
// EmptyTexts has prepared.
Reply EmptyStatus() {
  tw_status_result_v12 result{};
  EmptyTexts(&result.control);
  return Encoded(CODEC(tw_status_result_v12), &result);
}

}  // namespace

// Each lambda captures `this`, so the store must outlive the server it is installed in.
void MaintenanceStore::Install(RpcServer &server) {
  // Calls of the older protocols are rewritten around each handler.
  server.Handle(53, older.Wrap(53, [this](const RpcCall &call) { return SetFullText(call); }));
  server.Handle(54, older.Wrap(54, [this](const RpcCall &call) { return GetFullText(call); }));
  server.Handle(81, older.Wrap(81, [this](const RpcCall &call) { return Cancel(call); }));
  server.Handle(94, older.Wrap(94, [this](const RpcCall &call) { return ValidateFormCache(call); }));
  server.Handle(106, older.Wrap(106, [this](const RpcCall &call) { return SchemaCandidates(call); }));
  server.Handle(107, older.Wrap(107, [this](const RpcCall &call) { return FieldCandidates(call); }));
  server.Handle(123, older.Wrap(123, [this](const RpcCall &call) { return RatioSets(call); }));
  // Procedures 102 and 103 share one handler; AlertRegistration logs call.procedure, which tells
  // the two apart.
  server.Handle(102, older.Wrap(102, [this](const RpcCall &call) { return AlertRegistration(call); }));
  server.Handle(103, older.Wrap(103, [this](const RpcCall &call) { return AlertRegistration(call); }));
  server.Handle(104, older.Wrap(104, [this](const RpcCall &call) { return AlertUsers(call); }));
  server.Handle(115, older.Wrap(115, [this](const RpcCall &call) { return AlertCount(call); }));
}

Reply MaintenanceStore::SetFullText(const RpcCall &call) {
  Decoded<tw_set_fulltext_args_v12> args(CODEC(tw_set_fulltext_args_v12), call.arguments);
  // Arguments that fail to decode get kGarbage before the lock is taken, so a garbage call leaves
  // the store and its logs untouched; every handler below follows the same order.
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  for (u_int i = 0; i < args->items.tw_fulltext_list_len; ++i) {
    tw_fulltext_item *item = &args->items.tw_fulltext_list_val[i];
    // Each item is kept as its own encoding, keyed by its type; a later item of the same type, in
    // this call or a later one, replaces the earlier.
    fullText[item->type] = Bytes(Encoded(CODEC(tw_fulltext_item), item));
  }
  return EmptyStatus();
}

Reply MaintenanceStore::GetFullText(const RpcCall &call) {
  Decoded<tw_info_args_v12> args(CODEC(tw_info_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<uint32_t> asked(args->options.options_val,
                              args->options.options_val + args->options.options_len);
  // The requested types are logged per call, in the order they were asked.
  fullTextAsked.push_back(asked);
  // The reply by hand: the control record, the kept items, no status.
  tw_control_args_v12 head{};
  EmptyTexts(&head.control);
  std::vector<uint8_t> reply = Bytes(Encoded(CODEC(tw_control_args_v12), &head));
  std::vector<uint8_t> items;
  uint32_t count = 0;
  // Items come out in the order asked; a type never stored is skipped and a type asked twice is
  // written twice, so `count` can differ from the number of types asked.
  for (uint32_t type : asked) {
    auto found = fullText.find(type);
    if (found == fullText.end()) continue;
    items.insert(items.end(), found->second.begin(), found->second.end());
    ++count;
  }
  // The count word precedes the stored encodings, which are spliced in unchanged; a zero word then
  // closes the reply.
  PutUint32(reply, count);
  reply.insert(reply.end(), items.begin(), items.end());
  PutUint32(reply, 0);
  return Reply::Success(reply);
}

Reply MaintenanceStore::Cancel(const RpcCall &call) {
  Decoded<tw_control_args_v12> args(CODEC(tw_control_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // Each cancel is logged with the connection it came on and the cache id from its control record.
  cancels.push_back({call.connection, args->control.cache_id});
  return EmptyStatus();
}

Reply MaintenanceStore::ValidateFormCache(const RpcCall &call) {
  Decoded<tw_validate_form_cache_args_v12> args(CODEC(tw_validate_form_cache_args_v12),
                                                call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // The form and its three times are logged exactly as sent.
  formCacheAsked.push_back({args->form, {args->time_1, args->time_2, args->time_3}});
  tw_validate_form_cache_result_v12 result{};
  EmptyTexts(&result.control);
  // The five configured numbers are answered in this fixed order.
  result.form_last_changed = formCacheNumbers[0];
  result.active_links = formCacheNumbers[1];
  result.changed_active_links = formCacheNumbers[2];
  result.groups_last_changed = formCacheNumbers[3];
  result.user_last_changed = formCacheNumbers[4];
  // These records point into changedMenus and changedGuides; the lock keeps those strings steady
  // until Encoded has run below.
  std::vector<tw_counted_text> menus = Counted(changedMenus);
  std::vector<tw_counted_text> guides = Counted(changedGuides);
  result.changed_menus = {static_cast<u_int>(menus.size()), menus.data()};
  result.changed_guides = {static_cast<u_int>(guides.size()), guides.data()};
  return Encoded(CODEC(tw_validate_form_cache_result_v12), &result);
}

Reply MaintenanceStore::SchemaCandidates(const RpcCall &call) {
  Decoded<tw_control_uint_args_v12> args(CODEC(tw_control_uint_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  candidateKinds.push_back(args->value);
  // Only the type of each candidate is set; every other member of tw_compound stays zero.
  std::vector<tw_compound> schemas(schemaTypes.size());
  for (size_t i = 0; i < schemaTypes.size(); ++i) schemas[i].type = schemaTypes[i];
  tw_schema_candidates_result_v12 result{};
  EmptyTexts(&result.control);
  result.schemas = {static_cast<u_int>(schemas.size()), schemas.data()};
  return Encoded(CODEC(tw_schema_candidates_result_v12), &result);
}

Reply MaintenanceStore::FieldCandidates(const RpcCall &call) {
  Decoded<tw_field_candidates_args_v12> args(CODEC(tw_field_candidates_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  candidateFormTypes.push_back(args->form.type);
  size_t count = fieldLimits.size();
  std::vector<tw_field_mapping> mappings(count);
  std::vector<tw_field_limit> limits(count);
  // The three lists have one entry per configured limit: mapping type 1, data-type word 2, and the
  // integer arm filled from the pair in fieldLimits.
  std::vector<u_int> types(count, 2);
  for (size_t i = 0; i < count; ++i) {
    mappings[i].type = 1;
    limits[i].data_type = 2;
    limits[i].tw_field_limit_u.integer = {fieldLimits[i].first, fieldLimits[i].second};
  }
  tw_field_candidates_result_v12 result{};
  EmptyTexts(&result.control);
  result.mappings = {static_cast<u_int>(count), mappings.data()};
  result.limits = {static_cast<u_int>(count), limits.data()};
  result.data_types = {static_cast<u_int>(count), types.data()};
  return Encoded(CODEC(tw_field_candidates_result_v12), &result);
}

Reply MaintenanceStore::RatioSets(const RpcCall &call) {
  Decoded<tw_timestamp_list_args_v12> args(CODEC(tw_timestamp_list_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<int32_t> dates(args->times.times_val, args->times.times_val + args->times.times_len);
  ratioDates.push_back(dates);
  std::vector<std::string> texts;
  // Each name is the number in decimal, a colon, then ratioSet: 20 with ratioSet "R" gives "20:R".
  // An empty list of times gives an empty list of names.
  for (int32_t date : dates) texts.push_back(std::to_string(date) + ":" + ratioSet);
  std::vector<tw_counted_text> names = Counted(texts);
  tw_wire_names_result_v12 result{};
  EmptyTexts(&result.control);
  result.names = {static_cast<u_int>(names.size()), names.data()};
  return Encoded(CODEC(tw_wire_names_result_v12), &result);
}

Reply MaintenanceStore::AlertRegistration(const RpcCall &call) {
  Decoded<tw_alert_registration_args_v12> args(CODEC(tw_alert_registration_args_v12),
                                               call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // The procedure number is logged with the arguments, because 102 and 103 arrive here alike.
  alertRegistrations.push_back({call.procedure, args->client, args->port, args->flags,
                                args->server, args->control.locale});
  return EmptyStatus();
}

Reply MaintenanceStore::AlertUsers(const RpcCall &call) {
  Decoded<tw_control_args_v12> args(CODEC(tw_control_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<tw_name> names(alertUsers.size());
  for (size_t i = 0; i < alertUsers.size(); ++i) {
    // Each name is zeroed and then filled with at most sizeof - 1 bytes, so a longer user name is
    // cut and a NUL still ends it.
    std::memset(names[i], 0, sizeof names[i]);
    std::memcpy(names[i], alertUsers[i].data(), std::min(alertUsers[i].size(), sizeof names[i] - 1));
  }
  tw_name_list_result_v12 result{};
  EmptyTexts(&result.control);
  result.names = {static_cast<u_int>(names.size()), names.data()};
  return Encoded(CODEC(tw_name_list_result_v12), &result);
}

Reply MaintenanceStore::AlertCount(const RpcCall &call) {
  Decoded<tw_alert_count_args_v12> args(CODEC(tw_alert_count_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  alertCountOperations.push_back(args->qualifier.operation);
  tw_alert_count_result_v12 result{};
  EmptyTexts(&result.control);
  // The configured count is answered whatever qualifier was sent; only the qualifier's operation
  // is logged.
  result.count = alertCount;
  return Encoded(CODEC(tw_alert_count_result_v12), &result);
}

}  // namespace qxtest
