// The loopback server's workflow rules: requests read with the server's own
// generated codecs, rules kept as the XDR bytes of their records. One set of
// handlers serves the three families through a traits row each.
#include "qxtest/rule_store.h"

#include <cstring>
#include <memory>

#include "qxtest/server_records.h"
#include "tw_rules.h"

namespace qxtest {

namespace {

// Copies text (null counts as empty) plus a trailing NUL into keep and returns a counted string
// into it whose length includes the NUL, so "ab" gives length 3. keep must stay alive and
// unchanged until the value is encoded.
tw_counted Counted(const char *text, std::string &keep) {
  keep.assign(text != nullptr ? text : "");
  keep.push_back('\0');
  return {static_cast<u_int>(keep.size()), keep.data()};
}

// Whether a rule's forms name `form`.
bool AttachedTo(const tw_workflow_connect &forms, const std::string &form) {
  // An empty form matches every rule, so List without a form returns every decodable name.
  if (form.empty()) return true;
  // Only the type 1 form list is searched; any other type never matches a non-empty form.
  if (forms.type != 1 || forms.tw_workflow_connect_u.forms == nullptr) return false;
  const tw_form_names &names = *forms.tw_workflow_connect_u.forms;
  for (u_int i = 0; i < names.tw_form_names_len; ++i) {
    const tw_counted &name = names.tw_form_names_val[i];
    // Compares up to the first NUL within the counted length, so the stored terminator is not part
    // of the name.
    if (form == std::string(name.tw_counted_val, strnlen(name.tw_counted_val, name.tw_counted_len)))
      return true;
  }
  return false;
}

// The lists of a get-several reply, each filled from the asked records (or
// left empty when its bit of the wanted mask is clear).
struct Columns {
  // Owns each column's storage so the pointers placed in the result stay valid until Columns is
  // destroyed, after Answer has encoded them.
  std::vector<std::shared_ptr<void>> keep;
  // The column is built for every item even when unwanted; wanted only decides whether its length
  // is reported, so an unwanted list goes out empty. Missing rules contribute default-constructed
  // records.
  template <typename Item, typename List, typename Record, typename Get>
  void Put(List *list, const std::vector<Record> &items, bool wanted, Get get) {
    auto store = std::make_shared<std::vector<Item>>();
    for (const Record &r : items) store->push_back(get(r));
    keep.push_back(store);
    *list = {wanted ? static_cast<u_int>(store->size()) : 0u, store->data()};
  }
  // tw_name is a fixed-size array that cannot be returned by value, so each one is copied with
  // memcpy.
  template <typename List, typename Record, typename Get>
  void PutNames(List *list, const std::vector<Record> &items, bool wanted, Get get) {
    auto store = std::make_shared<std::vector<tw_name>>(items.size());
    for (size_t i = 0; i < items.size(); ++i) std::memcpy((*store)[i], get(items[i]), sizeof(tw_name));
    keep.push_back(store);
    *list = {wanted ? static_cast<u_int>(store->size()) : 0u, store->data()};
  }
};

// The bits of each family: its own members of the change mask (in the
// order of the definition), then enable, query, actions, else-actions,
// help, owner, diary, properties; and of the get mask: query, actions,
// else-actions, help, diary, properties, owner, last changed.
struct FilterTraits {
  using Record = tw_filter_record;
  using Definition = tw_filter_definition;
  using GetResult = tw_get_filter_result_v12;
  using SetArgs = tw_set_filter_args_v12;
  using CreateArgs = tw_create_filter_args_v12;
  // Filters use change bits 0x2-0x8 for their own fields and enable at 0x10, so Apply places query
  // at 0x20 through props at 0x800.
  static constexpr uint32_t kEnableBit = 0x10;
  // Filters have no own get bits, so the shared get bits start at 0x1.
  static constexpr uint32_t kGetShift = 0;
  static void ApplyOwn(const Definition &d, uint32_t mask, Record *r) {
    if (mask & 0x2) r->order = d.order;
    if (mask & 0x4) r->forms = d.forms;
    if (mask & 0x8) r->operations = d.operations;
  }
  using Multiple = tw_multiple_filters_result_v12;
  // 0x4 << 7 = 0x200, the bit after else-actions at 0x100. Help, timestamps, owners, last-changed,
  // diaries and props then take 0x200 through 0x4000.
  static constexpr uint32_t kFirstTrailerList = 0x4u << 7;
  static void FillOwn(const std::vector<Record> &items, uint32_t w, Multiple *m, Columns &c) {
    c.Put<u_int>(&m->orders, items, w & 0x4, [](const Record &r) { return r.order; });
    c.Put<tw_workflow_connect>(&m->forms, items, w & 0x8, [](const Record &r) { return r.forms; });
    c.Put<u_int>(&m->operations, items, w & 0x10, [](const Record &r) { return r.operations; });
    c.Put<u_int>(&m->enables, items, w & 0x20, [](const Record &r) { return r.enable; });
    c.Put<tw_qualifier>(&m->queries, items, w & 0x40, [](const Record &r) { return r.query; });
    c.Put<tw_filter_actions>(&m->actions, items, w & 0x80, [](const Record &r) { return r.actions; });
    c.Put<tw_filter_actions>(&m->else_actions, items, w & 0x100,
                             [](const Record &r) { return r.else_actions; });
  }
  // Filters have no own fields to strip on a get.
  static void KeepOwn(uint32_t, Record *) {}
};
struct ActiveLinkTraits {
  using Record = tw_active_link_record;
  using Definition = tw_active_link_definition;
  using GetResult = tw_get_active_link_result_v12;
  using SetArgs = tw_set_active_link_args_v12;
  using CreateArgs = tw_create_active_link_args_v12;
  // Enable at 0x80 follows the focus field at 0x40, which puts props at 0x4000.
  static constexpr uint32_t kEnableBit = 0x80;
  // Get bit 0x1 is groups (see KeepOwn), so the shared get bits shift up by one and query is 0x2.
  static constexpr uint32_t kGetShift = 1;
  static void ApplyOwn(const Definition &d, uint32_t mask, Record *r) {
    if (mask & 0x2) r->order = d.order;
    if (mask & 0x4) r->forms = d.forms;
    if (mask & 0x8) r->groups = d.groups;
    if (mask & 0x10) r->execute_mask = d.execute_mask;
    if (mask & 0x20) r->control_field = d.control_field;
    if (mask & 0x40) r->focus_field = d.focus_field;
  }
  using Multiple = tw_multiple_active_links_result_v12;
  // 0x4 << 10 = 0x1000, the bit after else-actions at 0x800.
  static constexpr uint32_t kFirstTrailerList = 0x4u << 10;
  static void FillOwn(const std::vector<Record> &items, uint32_t w, Multiple *m, Columns &c) {
    c.Put<u_int>(&m->orders, items, w & 0x4, [](const Record &r) { return r.order; });
    c.Put<tw_workflow_connect>(&m->forms, items, w & 0x8, [](const Record &r) { return r.forms; });
    c.Put<tw_ids>(&m->groups, items, w & 0x10, [](const Record &r) { return r.groups; });
    c.Put<u_int>(&m->execute_masks, items, w & 0x20, [](const Record &r) { return r.execute_mask; });
    c.Put<u_int>(&m->control_fields, items, w & 0x40, [](const Record &r) { return r.control_field; });
    c.Put<u_int>(&m->focus_fields, items, w & 0x80, [](const Record &r) { return r.focus_field; });
    c.Put<u_int>(&m->enables, items, w & 0x100, [](const Record &r) { return r.enable; });
    c.Put<tw_qualifier>(&m->queries, items, w & 0x200, [](const Record &r) { return r.query; });
    c.Put<tw_active_link_actions>(&m->actions, items, w & 0x400,
                                  [](const Record &r) { return r.actions; });
    c.Put<tw_active_link_actions>(&m->else_actions, items, w & 0x800,
                                  [](const Record &r) { return r.else_actions; });
  }
  // Groups are the active link's own get field, stripped unless bit 0x1 is wanted.
  static void KeepOwn(uint32_t wanted, Record *r) {
    if (!(wanted & 0x1)) r->groups = {};
  }
};
struct EscalationTraits {
  using Record = tw_escalation_record;
  using Definition = tw_escalation_definition;
  using GetResult = tw_get_escalation_result_v12;
  using SetArgs = tw_set_escalation_args_v12;
  using CreateArgs = tw_create_escalation_args_v12;
  // Enable at 0x8 follows forms at 0x4.
  static constexpr uint32_t kEnableBit = 0x8;
  static constexpr uint32_t kGetShift = 0;
  static void ApplyOwn(const Definition &d, uint32_t mask, Record *r) {
    if (mask & 0x2) r->time = d.time;
    if (mask & 0x4) r->forms = d.forms;
  }
  using Multiple = tw_multiple_escalations_result_v12;
  // 0x4 << 6 = 0x100, the bit after else-actions at 0x80.
  static constexpr uint32_t kFirstTrailerList = 0x4u << 6;
  static void FillOwn(const std::vector<Record> &items, uint32_t w, Multiple *m, Columns &c) {
    c.Put<tw_escalation_time>(&m->times, items, w & 0x4, [](const Record &r) { return r.time; });
    c.Put<tw_workflow_connect>(&m->forms, items, w & 0x8, [](const Record &r) { return r.forms; });
    c.Put<u_int>(&m->enables, items, w & 0x10, [](const Record &r) { return r.enable; });
    c.Put<tw_qualifier>(&m->queries, items, w & 0x20, [](const Record &r) { return r.query; });
    c.Put<tw_filter_actions>(&m->actions, items, w & 0x40, [](const Record &r) { return r.actions; });
    c.Put<tw_filter_actions>(&m->else_actions, items, w & 0x80,
                             [](const Record &r) { return r.else_actions; });
  }
  static void KeepOwn(uint32_t, Record *) {}
};

// Specializes Codecs<T> so the generic handlers pick each family's record, result, set, create and
// multiple codecs from its traits type.
#define RULE_CODECS(T, record, result, set, create, multiple)                             \
  template <>                                                                             \
  struct Codecs<T> {                                                                      \
    static xdrproc_t Record() { return CODEC(record); }                                   \
    static xdrproc_t Result() { return CODEC(result); }                                   \
    static xdrproc_t Set() { return CODEC(set); }                                         \
    static xdrproc_t Create() { return CODEC(create); }                                   \
    static xdrproc_t MultipleCodec() { return CODEC(multiple); }                          \
  };
template <typename T>
struct Codecs;
RULE_CODECS(FilterTraits, tw_filter_record, tw_get_filter_result_v12, tw_set_filter_args_v12,
            tw_create_filter_args_v12, tw_multiple_filters_result_v12)
RULE_CODECS(ActiveLinkTraits, tw_active_link_record, tw_get_active_link_result_v12,
            tw_set_active_link_args_v12, tw_create_active_link_args_v12,
            tw_multiple_active_links_result_v12)
RULE_CODECS(EscalationTraits, tw_escalation_record, tw_get_escalation_result_v12,
            tw_set_escalation_args_v12, tw_create_escalation_args_v12,
            tw_multiple_escalations_result_v12)
#undef RULE_CODECS

template <typename T>
void Apply(const typename T::Definition &d, uint32_t mask, typename T::Record *r,
           std::string keep[2]) {
  // Applies own fields first, then the shared fields on consecutive bits from kEnableBit; for
  // filters, mask 0x30 sets enable and query. Help and diary become counted strings backed by
  // keep, which must outlive the encoding of r.
  T::ApplyOwn(d, mask, r);
  const uint32_t b = T::kEnableBit;
  if (mask & b) r->enable = d.enable;
  if (mask & (b << 1)) r->query = d.query;
  if (mask & (b << 2)) r->actions = d.actions;
  if (mask & (b << 3)) r->else_actions = d.else_actions;
  if (mask & (b << 4)) r->help = Counted(d.help, keep[0]);
  if (mask & (b << 5)) SetName(r->owner, d.owner);
  if (mask & (b << 6)) r->diary = Counted(d.diary, keep[1]);
  if (mask & (b << 7)) r->props = d.props;
}

template <typename T>
void KeepWanted(uint32_t wanted, typename T::Record *r) {
  // Clears the fields the get mask does not ask for so they encode empty; the timestamp and the
  // remaining own fields are always kept.
  T::KeepOwn(wanted, r);
  const uint32_t w = wanted >> T::kGetShift;
  if (!(w & 0x1)) r->query = tw_qualifier{};
  if (!(w & 0x2)) r->actions = {};
  if (!(w & 0x4)) r->else_actions = {};
  if (!(w & 0x8)) r->help = {};
  if (!(w & 0x10)) r->diary = {};
  if (!(w & 0x20)) r->props = {};
  if (!(w & 0x40)) SetName(r->owner, "");
  if (!(w & 0x80)) SetName(r->last_changed, "");
}

template <typename T>
struct Handlers {
  using C = Codecs<T>;
  // store supplies the lock, cacheId and clock, and records points at this family's map from name
  // to encoded record. Installed lambdas copy only these pointers, so both must outlive the
  // server's use of them.
  RuleStore *store;
  RuleStore::Records *records;

  Reply Create(const RpcCall &rpc) {
    Decoded<typename T::CreateArgs> args(C::Create(), rpc.arguments);
    // Undecodable arguments answer kGarbage before the lock is taken.
    if (!args.ok()) return kGarbage;
    std::lock_guard<std::mutex> hold(store->lock);
    // A name already present is refused, and the stored rule stays unchanged.
    if (records->count(args->name) != 0) return StatusAnswer(store->cacheId, RuleStore::kRuleExists);
    typename T::Record r{};
    std::string keep[2];
    // ~0u applies every field of the definition; an empty owner is then replaced by the calling
    // user.
    Apply<T>(args->definition, ~0u, &r, keep);
    if (args->definition.owner[0] == '\0') SetName(r.owner, args->control.user);
    SetName(r.last_changed, args->control.user);
    // The clock is shared by all three families, and each create or set takes the next value.
    r.timestamp = store->clock++;
    (*records)[args->name] = RecordBytes(C::Record(), &r);
    return StatusAnswer(store->cacheId, 0);
  }

  Reply Get(const RpcCall &rpc) {
    Decoded<tw_name_option_args_v12> args(CODEC(tw_name_option_args_v12), rpc.arguments);
    if (!args.ok()) return kGarbage;
    std::lock_guard<std::mutex> hold(store->lock);
    typename T::GetResult result{};
    auto found = records->find(args->name);
    // A missing rule still answers with the empty result carrying kNoSuchRule.
    if (found == records->end())
      return Answer(C::Result(), &result, store->cacheId, RuleStore::kNoSuchRule);
    Decoded<typename T::Record> stored(C::Record(), found->second);
    if (!stored.ok()) return Reply::Refuse(AcceptStat::SystemErr);
    // Shallow copy pointing into stored's decoded data, which lives until Answer has encoded it.
    result.record = *stored.operator->();
    KeepWanted<T>(args->option, &result.record);
    return Answer(C::Result(), &result, store->cacheId, 0);
  }

  Reply Set(const RpcCall &rpc) {
    Decoded<typename T::SetArgs> args(C::Set(), rpc.arguments);
    if (!args.ok()) return kGarbage;
    std::lock_guard<std::mutex> hold(store->lock);
    auto found = records->find(args->name);
    if (found == records->end()) return StatusAnswer(store->cacheId, RuleStore::kNoSuchRule);
    Decoded<typename T::Record> stored(C::Record(), found->second);
    if (!stored.ok()) return Reply::Refuse(AcceptStat::SystemErr);
    typename T::Record next = *stored.operator->();
    std::string keep[2];
    // Only fields whose mask bit is set change; the rest keep their stored values.
    Apply<T>(args->definition, args->mask, &next, keep);
    SetName(next.last_changed, args->control.user);
    next.timestamp = store->clock++;
    std::vector<uint8_t> bytes = RecordBytes(C::Record(), &next);
    // Mask bit 0x1 requests a rename: the old entry is erased and the updated record stored under
    // new_name.
    if ((args->mask & 0x1) == 0) {
      found->second = std::move(bytes);
    } else {
      records->erase(found);
      (*records)[args->new_name] = std::move(bytes);
    }
    return StatusAnswer(store->cacheId, 0);
  }

  Reply Delete(const RpcCall &rpc) {
    Decoded<tw_name_option_args_v12> args(CODEC(tw_name_option_args_v12), rpc.arguments);
    if (!args.ok()) return kGarbage;
    std::lock_guard<std::mutex> hold(store->lock);
    // erase returns the number of entries removed, which is 1 when the rule existed.
    return StatusAnswer(store->cacheId, records->erase(args->name) == 1 ? 0 : RuleStore::kNoSuchRule);
  }

  Reply List(const RpcCall &rpc) {
    Decoded<tw_list_workflow_args_v12> args(CODEC(tw_list_workflow_args_v12), rpc.arguments);
    if (!args.ok()) return kGarbage;
    std::lock_guard<std::mutex> hold(store->lock);
    // keep is sized to the record count before the loop, so it never reallocates and the pointers
    // Counted hands out stay valid; i rises at most once per record.
    std::vector<std::string> keep(records->size());
    std::vector<tw_counted> names;
    size_t i = 0;
    for (const auto &entry : *records) {
      Decoded<typename T::Record> stored(C::Record(), entry.second);
      // Records that fail to decode or are not attached to the asked form are skipped.
      if (!stored.ok() || !AttachedTo(stored->forms, args->form)) continue;
      names.push_back(Counted(entry.first.c_str(), keep[i++]));
    }
    tw_counted_names_result_v12 result{};
    result.names = {static_cast<u_int>(names.size()), names.data()};
    return Answer(CODEC(tw_counted_names_result_v12), &result, store->cacheId, 0);
  }

  Reply GetMultiple(const RpcCall &rpc) {
    Decoded<tw_get_multiple_args_v12> args(CODEC(tw_get_multiple_args_v12), rpc.arguments);
    if (!args.ok()) return kGarbage;
    std::lock_guard<std::mutex> hold(store->lock);
    std::vector<std::string> asked;
    for (u_int i = 0; i < args->names.names_len; ++i)
      asked.emplace_back(args->names.names_val[i], strnlen(args->names.names_val[i], sizeof(tw_name)));
    // An empty name list asks for every rule, in map order.
    if (asked.empty())
      for (const auto &entry : *records) asked.push_back(entry.first);
    using Record = typename T::Record;
    // Each Decoded sits behind a unique_ptr so it stays in place as the vector grows, since the
    // copies in items point into it.
    std::vector<std::unique_ptr<Decoded<Record>>> decoded;
    std::vector<Record> items(asked.size());
    std::vector<u_char> exists(asked.size());
    std::vector<std::string> names(asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
      names[i] = asked[i];
      auto found = records->find(asked[i]);
      // An unknown name keeps a default record with exists 0, so every column still has one entry
      // per asked name.
      if (found == records->end()) continue;
      decoded.push_back(std::make_unique<Decoded<Record>>(C::Record(), found->second));
      if (!decoded.back()->ok()) return Reply::Refuse(AcceptStat::SystemErr);
      items[i] = *decoded.back()->operator->();
      exists[i] = 1;
    }
    const uint32_t w = args->mask;
    typename T::Multiple m{};
    Columns c;
    // Get-several mask: 0x1 returns the exists flags, 0x2 the asked names, and own columns start
    // at 0x4.
    m.exists = {(w & 0x1) ? static_cast<u_int>(exists.size()) : 0u, exists.data()};
    std::vector<tw_name> askedNames(asked.size());
    for (size_t i = 0; i < asked.size(); ++i) SetName(askedNames[i], asked[i].c_str());
    m.names = {(w & 0x2) ? static_cast<u_int>(askedNames.size()) : 0u, askedNames.data()};
    T::FillOwn(items, w, &m, c);
    // For filters t is 0x200, so mask 0x600 returns the help and timestamp lists.
    const uint32_t t = T::kFirstTrailerList;
    c.Put<tw_counted>(&m.help, items, w & t, [](const Record &r) { return r.help; });
    c.Put<int>(&m.timestamps, items, w & (t << 1), [](const Record &r) { return r.timestamp; });
    c.PutNames(&m.owners, items, w & (t << 2), [](const Record &r) { return r.owner; });
    c.PutNames(&m.last_changed, items, w & (t << 3), [](const Record &r) { return r.last_changed; });
    c.Put<tw_counted>(&m.diaries, items, w & (t << 4), [](const Record &r) { return r.diary; });
    c.Put<tw_pair_list>(&m.props, items, w & (t << 5), [](const Record &r) { return r.props; });
    return Answer(C::MultipleCodec(), &m, store->cacheId, 0);
  }

  // Calls of the older protocols are rewritten around each handler.
  void Install(RpcServer &server, OlderLayouts &older, uint32_t first, uint32_t multiple) {
    // Each lambda captures its own copy of this Handlers, which holds only the store and records
    // pointers.
    Handlers self = *this;
    // Handle without a program registers under 0, so these answer for any served program; Wrap
    // adapts older-protocol calls for that procedure.
    auto serve = [&](uint32_t procedure, Handler handler) {
      server.Handle(procedure, older.Wrap(procedure, std::move(handler)));
    };
    // Procedures first through first + 4 are get, set, create, delete and list, in that order.
    serve(first, [self](const RpcCall &call) mutable { return self.Get(call); });
    serve(first + 1, [self](const RpcCall &call) mutable { return self.Set(call); });
    serve(first + 2, [self](const RpcCall &call) mutable { return self.Create(call); });
    serve(first + 3, [self](const RpcCall &call) mutable { return self.Delete(call); });
    serve(first + 4, [self](const RpcCall &call) mutable { return self.List(call); });
    serve(multiple, [self](const RpcCall &call) mutable { return self.GetMultiple(call); });
  }
};


// The status of a redirected reply: WARNING 9100.
tw_status_list RedirectStatus(tw_status *entry) {
  // A static writable empty string gives the status's text fields a char pointer without per-call
  // storage; entry belongs to the caller and must outlive encoding.
  static char empty[] = "";
  *entry = {1, 9100, empty, empty};
  return {1, entry};
}

// Answers with the configured sqlRows, or, when redirect is set, one row holding the redirect text
// plus the redirect status.
Reply SQLForActiveLink(RuleStore &store, const RpcCall &rpc) {
  Decoded<tw_sql_for_active_link_args_v12> args(CODEC(tw_sql_for_active_link_args_v12),
                                                rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(store.lock);
  // Copied under the lock, so the text.data() pointers stay valid while the result is encoded in
  // this function.
  std::vector<std::vector<std::string>> rows = store.sqlRows;
  if (!store.redirect.empty()) rows = {{store.redirect}};
  std::vector<std::vector<tw_value>> values(rows.size());
  std::vector<tw_value_row> lists(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (std::string &text : rows[r]) {
      tw_value value{};
      value.data_type = 4;
      value.tw_value_u.text = text.data();
      values[r].push_back(value);
    }
    // Each row list points into its values vector, which is fully built before the pointer is
    // taken.
    lists[r] = {static_cast<u_int>(values[r].size()), values[r].data()};
  }
  tw_sql_for_active_link_result_v12 result{};
  result.rows = {static_cast<u_int>(lists.size()), lists.data()};
  // matches reports the number of rows returned.
  result.matches = static_cast<u_int>(lists.size());
  std::string keep;
  result.command = Counted(store.redirect.empty() ? store.returnedCommand.c_str() : "", keep);
  Reply reply = Answer(CODEC(tw_sql_for_active_link_result_v12), &result, store.cacheId, 0);
  // Without a redirect the Answer reply is returned. Otherwise it is dropped and the result
  // re-encoded through Encoded with the status list set.
  if (store.redirect.empty()) return reply;
  tw_status entry{};
  result.status = RedirectStatus(&entry);
  return Encoded(CODEC(tw_sql_for_active_link_result_v12), &result);
}

// Same pattern as SQLForActiveLink: a redirected answer returns status 0, the redirect text as
// output and an empty command.
Reply ProcessForActiveLink(RuleStore &store, const RpcCall &rpc) {
  Decoded<tw_process_for_active_link_args_v12> args(CODEC(tw_process_for_active_link_args_v12),
                                                    rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(store.lock);
  tw_process_for_active_link_result_v12 result{};
  const bool redirected = !store.redirect.empty();
  std::string keep[2];
  result.return_status = redirected ? 0 : store.processStatus;
  result.output = Counted(redirected ? store.redirect.c_str() : store.processOutput.c_str(), keep[0]);
  result.command = Counted(redirected ? "" : store.returnedCommand.c_str(), keep[1]);
  Reply reply = Answer(CODEC(tw_process_for_active_link_result_v12), &result, store.cacheId, 0);
  if (!redirected) return reply;
  tw_status entry{};
  result.status = RedirectStatus(&entry);
  return Encoded(CODEC(tw_process_for_active_link_result_v12), &result);
}

}  // namespace

// Procedure numbers: filters 21-25 and 83, active links 38-42 and 82, escalations 48-52 and 84,
// then 116 and 117; every one is wrapped by older.
void RuleStore::Install(RpcServer &server) {
  Handlers<FilterTraits>{this, &filters}.Install(server, older, 21, 83);
  Handlers<ActiveLinkTraits>{this, &activeLinks}.Install(server, older, 38, 82);
  Handlers<EscalationTraits>{this, &escalations}.Install(server, older, 48, 84);
  server.Handle(116, older.Wrap(116, [this](const RpcCall &call) { return SQLForActiveLink(*this, call); }));
  server.Handle(117,
                older.Wrap(117, [this](const RpcCall &call) { return ProcessForActiveLink(*this, call); }));
}

}  // namespace qxtest
