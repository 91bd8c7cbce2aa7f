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
#include "tw_bulk.h"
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

using Values = std::map<uint32_t, int32_t>;
using Attachments = std::map<uint32_t, EntryStore::Attachment>;

// Keeps a pair list's integers and attachments in the maps of one entry.
void Keep(Values &values, Attachments &attachments, const tw_pair_list &list) {
  for (u_int i = 0; i < list.tw_pair_list_len; ++i) {
    const tw_pair &pair = list.tw_pair_list_val[i];
    if (pair.value.data_type != 49) {
      values[pair.id] = pair.value.tw_value_u.integer;
      continue;
    }
    const tw_attach *in = pair.value.tw_value_u.attach;
    EntryStore::Attachment &kept = attachments[pair.id];
    kept = EntryStore::Attachment{in->name != nullptr ? in->name : "", in->original_size,
                                  in->compressed_size, in->location.type, {}};
    if (in->location.type == 2)
      kept.bytes.assign(in->location.tw_location_u.buffer.buffer_val,
                        in->location.tw_location_u.buffer.buffer_len);
  }
}

// The reply of a read: the values and attachments of one entry that `asked`
// takes.
template <typename Asked>
Reply ValuesReply(const Values &values, Attachments &attachments, Asked asked) {
  tw_get_entry_result_v12 result{};
  EmptyTexts(&result.control);
  std::vector<tw_pair> pairs;
  std::deque<tw_attach> returned;  // stable addresses for the pairs
  for (const auto &[id, value] : values) {
    if (!asked(id)) continue;
    tw_pair pair{};
    pair.id = id;
    pair.value.data_type = 2;
    pair.value.tw_value_u.integer = value;
    pairs.push_back(pair);
  }
  for (auto &[id, kept] : attachments) {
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

// Which fields a read asks for: every one, or those listed; none when the
// values are not wanted.
struct AskedFields {
  std::vector<uint32_t> fields;
  bool wanted;
  bool operator()(uint32_t id) const {
    return wanted && (fields.empty() || std::find(fields.begin(), fields.end(), id) != fields.end());
  }
};

// The work of one call, with the store's lock held: a new entry (its id
// into `id`, 16 bytes), a change and a removal (null, or the error).
void NewEntry(EntryStore &store, const char *form, const tw_pair_list &values, char *id) {
  char made[sizeof(tw_entry_id)] = {};
  std::snprintf(made, sizeof made, "%015llu", static_cast<unsigned long long>(++store.created));
  std::string key = EntryStore::Key(form, made);
  Keep(store.entries[key], store.attachments[key], values);
  std::memcpy(id, made, sizeof made);
}

tw_status *Change(EntryStore &store, const std::string &key, const tw_pair_list &values) {
  ++store.sets;
  if (store.entries.count(key) == 0) return Missing();
  Keep(store.entries[key], store.attachments[key], values);
  return nullptr;
}

tw_status *Remove(EntryStore &store, const std::string &key) {
  store.attachments.erase(key);
  return store.entries.erase(key) == 1 ? nullptr : Missing();
}

// The reply of a read of the entry a request names: the values it asks
// for, with `overlay` laid over the entry's own (which stay as they were).
// Called with the lock held.
template <typename Args>
Reply ReadEntry(EntryStore &store, const Args &args, const tw_pair_list *overlay) {
  std::string key = KeyOf(args.form, args.id.id_val, args.id.id_len);
  auto entry = store.entries.find(key);
  if (entry == store.entries.end()) {
    tw_get_entry_result_v12 result{};
    EmptyTexts(&result.control);
    result.status = {1, Missing()};
    return Encoded(CODEC(tw_get_entry_result_v12), &result);
  }
  AskedFields asked{{args.fields.fields_val, args.fields.fields_val + args.fields.fields_len},
                    args.wanted == 1};
  if (overlay == nullptr) return ValuesReply(entry->second, store.attachments[key], asked);
  Values values = entry->second;
  Attachments laid = store.attachments[key];
  Keep(values, laid, *overlay);
  return ValuesReply(values, laid, asked);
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
      {134, &EntryStore::EndBulk}, {136, &EntryStore::ServiceEntry},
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
  NewEntry(*this, args->form, args->values, result.id);
  return Encoded(CODEC(tw_entry_id_result_v12), &result);
}

Reply EntryStore::Get(const RpcCall &call) {
  Decoded<tw_get_entry_args_v12> args(CODEC(tw_get_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  return ReadEntry(*this, *args.operator->(), nullptr);
}

Reply EntryStore::Set(const RpcCall &call) {
  Decoded<tw_set_entry_args_v12> args(CODEC(tw_set_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::string key = KeyOf(args->form, args->id.id_val, args->id.id_len);
  std::lock_guard<std::mutex> hold(lock);
  return StatusOnly(Change(*this, key, args->values));
}

Reply EntryStore::Delete(const RpcCall &call) {
  Decoded<tw_delete_entry_args_v12> args(CODEC(tw_delete_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::string key = KeyOf(args->form, args->id.id_val, args->id.id_len);
  std::lock_guard<std::mutex> hold(lock);
  return StatusOnly(Remove(*this, key));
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

// Each queued call is served as its own procedure would be, in order; the
// XML calls echo their first text as the output document.
Reply EntryStore::EndBulk(const RpcCall &call) {
  Decoded<tw_end_bulk_args_v12> args(CODEC(tw_end_bulk_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  const u_int count = args->calls.calls_len;
  std::vector<tw_bulk_return> results(count);
  std::vector<BulkCall> seen;
  std::lock_guard<std::mutex> hold(lock);
  for (u_int i = 0; i < count; ++i) {
    tw_bulk_call &in = args->calls.calls_val[i];
    tw_bulk_return &out = results[i];
    out = tw_bulk_return{};
    out.type = in.type;
    tw_control_v12 *control = nullptr;
    switch (in.type) {
      case 1:
      case 4: {
        auto &made = out.tw_bulk_return_u.entry;
        EmptyTexts(&made.control);
        const char *form = in.type == 1 ? in.tw_bulk_call_u.create.form : in.tw_bulk_call_u.merge.form;
        const tw_pair_list &values =
            in.type == 1 ? in.tw_bulk_call_u.create.values : in.tw_bulk_call_u.merge.values;
        control = in.type == 1 ? &in.tw_bulk_call_u.create.control : &in.tw_bulk_call_u.merge.control;
        NewEntry(*this, form, values, made.id);
        break;
      }
      case 2:
      case 3:
      case 7: {
        auto &done = out.tw_bulk_return_u.status;
        EmptyTexts(&done.control);
        tw_status *error = nullptr;
        if (in.type == 2) {
          auto &set = in.tw_bulk_call_u.set;
          control = &set.control;
          error = Change(*this, KeyOf(set.form, set.id.id_val, set.id.id_len), set.values);
        } else if (in.type == 3) {
          auto &remove = in.tw_bulk_call_u.remove;
          control = &remove.control;
          error = Remove(*this, KeyOf(remove.form, remove.id.id_val, remove.id.id_len));
        } else {
          control = &in.tw_bulk_call_u.xml_delete.control;
        }
        done.status = {error != nullptr ? 1u : 0u, error};
        break;
      }
      case 5:
      case 6: {
        auto &text = out.tw_bulk_return_u.text;
        EmptyTexts(&text.control);
        tw_text *texts = in.type == 5 ? in.tw_bulk_call_u.xml_create.texts : in.tw_bulk_call_u.xml_set.texts;
        control = in.type == 5 ? &in.tw_bulk_call_u.xml_create.control : &in.tw_bulk_call_u.xml_set.control;
        text.text = {static_cast<u_int>(std::strlen(texts[0])), texts[0]};
        break;
      }
      default:
        break;
    }
    seen.push_back({in.type, control != nullptr ? control->user : "",
                    control != nullptr ? control->locale : ""});
  }
  bulkRequests.push_back(std::move(seen));
  tw_end_bulk_result_v12 result{};
  EmptyTexts(&result.control);
  result.results = {count, results.data()};
  return Encoded(CODEC(tw_end_bulk_result_v12), &result);
}

// A service reads the entry with the input values laid over its own, which
// stay as they were.
Reply EntryStore::ServiceEntry(const RpcCall &call) {
  Decoded<tw_service_entry_args_v12> args(CODEC(tw_service_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  ++services;
  return ReadEntry(*this, *args.operator->(), &args->values);
}

}  // namespace qxtest
