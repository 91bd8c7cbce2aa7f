// The loopback server's entry store: each procedure decodes its arguments
// with the server's own generated codecs, works on the maps under the lock
// and encodes its result the same way.
#include "qxtest/entry_store.h"

#include <rpc/rpc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "qxtest/server_records.h"
#include "tw_entry.h"
#include "tw_session.h"
#include "tw_wire.h"

namespace qxtest {

namespace {

tw_status *Missing() {
  static char text[] = "Entry does not exist";
  static char appended[] = "";
  static tw_status missing{2, 302, text, appended};
  return &missing;
}

Reply StatusOnly(tw_status *error) {
  tw_status_result_v12 result{};
  EmptyTexts(&result.control);
  result.status = {error != nullptr ? 1u : 0u, error};
  return Encoded(CODEC(tw_status_result_v12), &result);
}

// The key of the one entry an id list names ("form/" for none).
std::string KeyOf(const char *form, const tw_entry_id *ids, u_int count) {
  std::string id;
  if (count == 1) id.assign(ids[0], strnlen(ids[0], sizeof(tw_entry_id)));
  return EntryStore::Key(form, id);
}

// First-contact answers: the server's locale and version as texts, no
// encryption (policy 2), 0 for anything else.
tw_info_item InfoItem(uint32_t option) {
  tw_info_item item{};
  item.option = option;
  if (option == 55 || option == 4) {
    item.value.data_type = 4;
    item.value.tw_value_u.text = const_cast<char *>(option == 55 ? "en_US.UTF-8" : "12.1.0");
  } else {
    item.value.data_type = 2;
    item.value.tw_value_u.integer = option == 133 ? 2 : 0;
  }
  return item;
}

// Keeps a pair list's integers and attachments under `key`. Called with the
// lock held.
void Keep(EntryStore &store, const std::string &key, const tw_pair_list &list) {
  std::map<uint32_t, int32_t> &values = store.entries[key];
  for (u_int i = 0; i < list.tw_pair_list_len; ++i) {
    const tw_pair &pair = list.tw_pair_list_val[i];
    if (pair.value.data_type != 49) {
      values[pair.id] = pair.value.tw_value_u.integer;
      continue;
    }
    const tw_attach *in = pair.value.tw_value_u.attach;
    EntryStore::Attachment &kept = store.attachments[key][pair.id];
    kept = EntryStore::Attachment{in->name != nullptr ? in->name : "", in->original_size,
                                  in->compressed_size, in->location.type, {}};
    if (in->location.type == 2)
      kept.bytes.assign(in->location.tw_location_u.buffer.buffer_val,
                        in->location.tw_location_u.buffer.buffer_len);
  }
}

}  // namespace

std::string EntryStore::Key(const std::string &form, const std::string &id) {
  return form + "/" + id;
}

void EntryStore::Install(RpcServer &server) {
  using Serve = Reply (EntryStore::*)(const RpcCall &);
  static const struct {
    uint32_t procedure;
    Serve serve;
  } kProcedures[] = {
      {36, &EntryStore::Info},   {97, &EntryStore::Info},   {47, &EntryStore::Impersonate},
      {3, &EntryStore::Create},  {37, &EntryStore::Create}, {1, &EntryStore::Get},
      {2, &EntryStore::Set},     {4, &EntryStore::Delete},  {80, &EntryStore::Blob},
  };
  for (const auto &row : kProcedures) {
    Serve serve = row.serve;
    server.Handle(row.procedure, [this, serve](const RpcCall &call) { return (this->*serve)(call); });
  }
}

Reply EntryStore::Info(const RpcCall &call) {
  Decoded<tw_info_args_v12> args(CODEC(tw_info_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::vector<tw_info_item> items;
  for (u_int i = 0; i < args->options.options_len; ++i)
    items.push_back(InfoItem(args->options.options_val[i]));
  tw_info_result_v12 result{};
  EmptyTexts(&result.control);
  result.items = {static_cast<u_int>(items.size()), items.data()};
  return Encoded(CODEC(tw_info_result_v12), &result);
}

Reply EntryStore::Impersonate(const RpcCall &) { return StatusOnly(nullptr); }

Reply EntryStore::Create(const RpcCall &call) {
  Decoded<tw_create_entry_args_v12> args(CODEC(tw_create_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  tw_entry_id_result_v12 result{};
  EmptyTexts(&result.control);
  std::lock_guard<std::mutex> hold(lock);
  char id[sizeof(tw_entry_id)] = {};
  std::snprintf(id, sizeof id, "%015llu", static_cast<unsigned long long>(++created));
  Keep(*this, Key(args->form, id), args->values);
  std::memcpy(result.id, id, sizeof id);
  return Encoded(CODEC(tw_entry_id_result_v12), &result);
}

Reply EntryStore::Get(const RpcCall &call) {
  Decoded<tw_get_entry_args_v12> args(CODEC(tw_get_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::string key = KeyOf(args->form, args->id.id_val, args->id.id_len);
  const std::vector<uint32_t> fields(args->fields.fields_val,
                                     args->fields.fields_val + args->fields.fields_len);
  const bool wanted = args->wanted == 1;
  auto asked = [&](uint32_t id) {
    return wanted && (fields.empty() || std::find(fields.begin(), fields.end(), id) != fields.end());
  };
  std::lock_guard<std::mutex> hold(lock);
  tw_get_entry_result_v12 result{};
  EmptyTexts(&result.control);
  auto entry = entries.find(key);
  if (entry == entries.end()) {
    result.status = {1, Missing()};
    return Encoded(CODEC(tw_get_entry_result_v12), &result);
  }
  std::vector<tw_pair> pairs;
  std::deque<tw_attach> returned;  // stable addresses for the pairs
  for (const auto &[id, value] : entry->second) {
    if (!asked(id)) continue;
    tw_pair pair{};
    pair.id = id;
    pair.value.data_type = 2;
    pair.value.tw_value_u.integer = value;
    pairs.push_back(pair);
  }
  for (auto &[id, kept] : attachments[key]) {
    if (!asked(id)) continue;
    tw_attach &out = returned.emplace_back();
    out = tw_attach{};
    out.name = const_cast<char *>(kept.name.c_str());
    out.original_size = kept.originalSize;
    out.compressed_size = kept.compressedSize;
    out.location.type = kept.locationType;
    out.location.tw_location_u.buffer.buffer_len = static_cast<u_int>(kept.bytes.size());
    out.location.tw_location_u.buffer.buffer_val = kept.bytes.data();
    tw_pair pair{};
    pair.id = id;
    pair.value.data_type = 49;
    pair.value.tw_value_u.attach = &out;
    pairs.push_back(pair);
  }
  result.values = {static_cast<u_int>(pairs.size()), pairs.data()};
  return Encoded(CODEC(tw_get_entry_result_v12), &result);
}

Reply EntryStore::Set(const RpcCall &call) {
  Decoded<tw_set_entry_args_v12> args(CODEC(tw_set_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::string key = KeyOf(args->form, args->id.id_val, args->id.id_len);
  std::lock_guard<std::mutex> hold(lock);
  ++sets;
  if (entries.count(key) == 0) return StatusOnly(Missing());
  Keep(*this, key, args->values);
  return StatusOnly(nullptr);
}

Reply EntryStore::Delete(const RpcCall &call) {
  Decoded<tw_delete_entry_args_v12> args(CODEC(tw_delete_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::string key = KeyOf(args->form, args->id.id_val, args->id.id_len);
  std::lock_guard<std::mutex> hold(lock);
  attachments.erase(key);
  return StatusOnly(entries.erase(key) == 1 ? nullptr : Missing());
}

Reply EntryStore::Blob(const RpcCall &call) {
  Decoded<tw_get_blob_args_v12> args(CODEC(tw_get_blob_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  tw_text_result_v12 result{};
  EmptyTexts(&result.control);
  std::lock_guard<std::mutex> hold(lock);
  blobContinuations.push_back(args->control.long_2);
  blobReplySizes.push_back(args->control.flags_4);
  size_t offset = std::min(static_cast<size_t>(std::max(args->control.long_2, 0)), blob.size());
  size_t n = std::min(blobChunk, blob.size() - offset);
  result.text.text_len = static_cast<u_int>(n);
  result.text.text_val = blob.data() + offset;
  result.control.long_2 = static_cast<int>(offset + n);
  result.control.last_chunk = !blobNeverLast && offset + n >= blob.size();
  return Encoded(CODEC(tw_text_result_v12), &result);
}

}  // namespace qxtest
