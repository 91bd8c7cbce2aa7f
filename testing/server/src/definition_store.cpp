// The loopback server's form definitions: requests read with the server's
// own generated codecs, forms kept as the XDR bytes of their records.
#include "qxtest/definition_store.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qxtest/server_records.h"
#include "tw_containers.h"
#include "tw_fields.h"
#include "tw_forms.h"
#include "tw_menus.h"
#include "tw_vuis.h"

namespace qxtest {

namespace {

// Reads a fixed-size name up to its first NUL, or all of it when it has none, so an unterminated
// name is never read past the array.
std::string NameOf(const tw_name name) { return std::string(name, strnlen(name, sizeof(tw_name))); }

// A text as a counted text with its NUL, held by `keep`.
tw_counted Counted(const char *text, std::string &keep) {
  // A null text counts as empty. The count includes the NUL ("ab" gives 3), and the returned
  // pointer is valid only while `keep` is neither changed nor destroyed.
  keep.assign(text != nullptr ? text : "");
  keep.push_back('\0');
  return {static_cast<u_int>(keep.size()), keep.data()};
}

// The records of the asked names (every stored one when none is asked),
// decoded and held; exists[i] tells whether asked[i] was found. False when
// a stored record cannot be decoded.
template <typename Record>
struct AskedRecords {
  // The names in answer order: those asked, or else every stored name in the map's key order.
  std::vector<std::string> asked;
  // Owns each decoded record. The unique_ptr keeps every Decoded at a fixed address while the
  // vector grows, since items hold shallow copies that reach into them.
  std::vector<std::unique_ptr<Decoded<Record>>> records;
  // One entry per asked name, left zeroed for a name that was not found.
  std::vector<Record> items;
  // 1 for a found name and 0 otherwise, parallel to asked.
  std::vector<u_char> exists;

  // Meant for a fresh object; a second call would append to asked and records again.
  bool Read(const tw_name *names, u_int count, const std::map<std::string, std::vector<uint8_t>> &store,
            xdrproc_t codec) {
    for (u_int i = 0; i < count; ++i) asked.push_back(NameOf(names[i]));
    if (asked.empty())
      for (const auto &entry : store) asked.push_back(entry.first);
    items.resize(asked.size());
    exists.resize(asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
      auto found = store.find(asked[i]);
      if (found == store.end()) continue;
      records.push_back(std::make_unique<Decoded<Record>>(codec, found->second));
      // Stops at the first stored record that does not decode; the callers then answer a system
      // error.
      if (!records.back()->ok()) return false;
      items[i] = *records.back()->operator->();
      exists[i] = 1;
    }
    return true;
  }
};

// The members of a definition request as the store's record.
void FromDefinition(const tw_schema_definition &d, tw_form_record *form, std::string *help,
                    std::string *diary) {
  // Shallow copies: the record's lists keep pointing into the decoded request, which must stay
  // alive until the record is encoded.
  form->schema = d.schema;
  form->inheritance = d.inheritance;
  form->permissions = d.permissions;
  form->sub_admin = d.sub_admin;
  form->list_fields = d.list_fields;
  form->sort = d.sort;
  form->indexes = d.indexes;
  form->archive = d.archive;
  form->audit = d.audit;
  SetName(form->default_vui, d.default_vui);
  // Help and diary go through Counted, so the stored texts are counted with their NUL and held by
  // the caller's strings.
  form->help = Counted(d.help, *help);
  SetName(form->owner, d.owner);
  form->diary = Counted(d.diary, *diary);
  form->props = d.props;
}

// Empties the members of a get reply whose bit of `wanted` is clear.
void KeepWanted(uint32_t wanted, tw_form_record *form) {
  // Bits 0x1 to 0x1000 keep schema, permissions, sub-admins, list fields, sort, indexes, help,
  // diary, properties, archive, audit, owner and last changer, in that order. Inheritance, default
  // view and timestamp always stay.
  if (!(wanted & 0x1)) form->schema = tw_compound{};
  if (!(wanted & 0x2)) form->permissions = {};
  if (!(wanted & 0x4)) form->sub_admin = {};
  if (!(wanted & 0x8)) form->list_fields = {};
  if (!(wanted & 0x10)) form->sort = {};
  if (!(wanted & 0x20)) form->indexes = {};
  if (!(wanted & 0x40)) form->help = {};
  if (!(wanted & 0x80)) form->diary = {};
  if (!(wanted & 0x100)) form->props = {};
  if (!(wanted & 0x200)) form->archive = tw_archive{};
  if (!(wanted & 0x400)) form->audit = tw_audit{};
  if (!(wanted & 0x800)) SetName(form->owner, "");
  if (!(wanted & 0x1000)) SetName(form->last_changed, "");
}

// Empties the members of a field's get reply whose bit of `wanted` is clear.
void KeepWantedOfField(uint32_t wanted, tw_field_record *field) {
  // Bits 0x1 to 0x100 keep mapping, default, permissions, limit, display, help, diary, owner and
  // last changer. Name, data type, options and timestamp always stay.
  if (!(wanted & 0x1)) field->mapping = tw_field_mapping{};
  if (!(wanted & 0x2)) field->default_value = tw_value{};
  if (!(wanted & 0x4)) field->permissions = {};
  if (!(wanted & 0x8)) field->limit = tw_field_limit{};
  if (!(wanted & 0x10)) field->display = tw_display_list{};
  if (!(wanted & 0x20)) field->help = {};
  if (!(wanted & 0x40)) field->diary = {};
  if (!(wanted & 0x80)) SetName(field->owner, "");
  if (!(wanted & 0x100)) SetName(field->last_changed, "");
}

void SetLocale(char *locale, const char *text) {
  // Clears all 65 bytes and copies at most 64, so the last byte always stays NUL; a null text
  // leaves the locale empty.
  std::memset(locale, 0, 65);
  if (text != nullptr) std::strncpy(locale, text, 64);
}

}  // namespace

void DefinitionStore::Install(RpcServer &server) {
  // Calls of the older protocols are rewritten around each handler.
  // A call that changes a definition gives the definitions a new cache id.
  static const uint32_t kChanges[] = {8, 9, 10, 13, 14, 43, 56, 63, 64, 65, 75, 76, 77, 17, 18, 19};
  // Registers one handler. Handlers of the kChanges procedures are first wrapped to raise cacheId,
  // so even a changing call that fails moves the cache id on.
  auto serve = [&](uint32_t procedure, Handler handler) {
    if (std::find(std::begin(kChanges), std::end(kChanges), procedure) != std::end(kChanges))
      handler = [this, handler = std::move(handler)](const RpcCall &call) {
        // Raised before the handler runs, so the changing call's own reply already carries the new
        // id.
        ++cacheId;
        return handler(call);
      };
    // older.Wrap receives the finished handler, so calls of the older protocols go through the
    // same counting and handler.
    server.Handle(procedure, older.Wrap(procedure, std::move(handler)));
  };
  serve(7, [this](const RpcCall &call) { return GetSchema(call); });
  serve(8, [this](const RpcCall &call) { return SetSchema(call); });
  serve(9, [this](const RpcCall &call) { return CreateSchema(call); });
  serve(10, [this](const RpcCall &call) { return DeleteSchema(call); });
  // Procedures 11 and 101 share ListSchema; only 101 answers aliases.
  serve(11, [this](const RpcCall &call) { return ListSchema(call, false); });
  serve(86, [this](const RpcCall &call) { return GetMultipleSchemas(call); });
  serve(101, [this](const RpcCall &call) { return ListSchema(call, true); });
  serve(12, [this](const RpcCall &call) { return GetField(call); });
  serve(13, [this](const RpcCall &call) { return SetField(call); });
  serve(14, [this](const RpcCall &call) { return CreateField(call); });
  serve(15, [this](const RpcCall &call) { return ListField(call); });
  serve(43, [this](const RpcCall &call) { return DeleteField(call); });
  serve(56, [this](const RpcCall &call) { return DeleteFields(call); });
  serve(60, [this](const RpcCall &call) { return FieldNames(call); });
  serve(79, [this](const RpcCall &call) { return GetMultipleFields(call); });
  serve(62, [this](const RpcCall &call) { return GetVui(call); });
  serve(63, [this](const RpcCall &call) { return SetVui(call); });
  serve(64, [this](const RpcCall &call) { return CreateVui(call); });
  serve(65, [this](const RpcCall &call) { return DeleteVui(call); });
  serve(66, [this](const RpcCall &call) { return ListVui(call); });
  serve(88, [this](const RpcCall &call) { return GetMultipleVuis(call); });
  serve(74, [this](const RpcCall &call) { return GetContainer(call); });
  serve(75, [this](const RpcCall &call) { return SetContainer(call); });
  serve(76, [this](const RpcCall &call) { return CreateContainer(call); });
  serve(77, [this](const RpcCall &call) { return DeleteContainer(call); });
  serve(78, [this](const RpcCall &call) { return ListContainer(call); });
  serve(85, [this](const RpcCall &call) { return GetMultipleContainers(call); });
  serve(125, [this](const RpcCall &call) { return GetMultipleEntryPoints(call); });
  serve(16, [this](const RpcCall &call) { return GetMenu(call); });
  serve(17, [this](const RpcCall &call) { return SetMenu(call); });
  serve(18, [this](const RpcCall &call) { return CreateMenu(call); });
  serve(19, [this](const RpcCall &call) { return DeleteMenu(call); });
  serve(20, [this](const RpcCall &call) { return ListMenu(call); });
  serve(87, [this](const RpcCall &call) { return GetMultipleMenus(call); });
  serve(59, [this](const RpcCall &call) { return ListSQL(call); });
  serve(61, [this](const RpcCall &call) { return Process(call); });
  serve(45, [this](const RpcCall &call) { return ServerFile(call); });
  serve(55, [this](const RpcCall &call) { return ExpandQuery(call); });
  serve(108, [this](const RpcCall &call) { return ExpandServerSide(call); });
  serve(118, [this](const RpcCall &call) { return ExpandDictionary(call); });
}

Reply DefinitionStore::GetSchema(const RpcCall &rpc) {
  Decoded<tw_name_option_args_v12> args(CODEC(tw_name_option_args_v12), rpc.arguments);
  // Undecodable arguments are refused as garbage before the lock is taken, in this and every
  // handler below.
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_get_schema_result_v12 result{};
  auto found = forms.find(args->name);
  if (found == forms.end()) {
    // An unknown name answers the zeroed result with kNoSuchForm.
    return Answer(CODEC(tw_get_schema_result_v12), &result, cacheId, kNoSuchForm);
  }
  // The decoded record is held until Answer encodes the result, which points into it; a record
  // that does not decode is a system error.
  Decoded<tw_form_record> form(CODEC(tw_form_record), found->second);
  if (!form.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  result.form = *form.operator->();
  // answerEverything ignores the option and sends every member.
  if (!answerEverything) KeepWanted(args->option, &result.form);
  return Answer(CODEC(tw_get_schema_result_v12), &result, cacheId, 0);
}

// Procedure 9 refuses an existing name with kFormExists; otherwise it stores the definition as a
// fresh record.
Reply DefinitionStore::CreateSchema(const RpcCall &rpc) {
  Decoded<tw_create_schema_args_v12> args(CODEC(tw_create_schema_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  if (forms.count(args->form) != 0) return StatusAnswer(cacheId, kFormExists);
  tw_form_record form{};
  std::string help, diary;
  FromDefinition(args->definition, &form, &help, &diary);
  // The owner falls back to the calling user when the definition gives none; the caller is always
  // recorded as last changer.
  if (form.owner[0] == '\0') SetName(form.owner, args->control.user);
  SetName(form.last_changed, args->control.user);
  // clock numbers every change across forms, fields, views, containers and menus, so each new
  // timestamp is larger than all earlier ones.
  form.timestamp = clock++;
  // Encoded while help, diary and the decoded request are still alive, since form points into
  // them.
  forms[args->form] = RecordBytes(CODEC(tw_form_record), &form);
  return StatusAnswer(cacheId, 0);
}

// Procedure 8 decodes the stored record, overwrites the members whose mask bit is set with those
// of the request, and stores the result, renamed when asked. An unknown form answers kNoSuchForm.
Reply DefinitionStore::SetSchema(const RpcCall &rpc) {
  Decoded<tw_set_schema_args_v12> args(CODEC(tw_set_schema_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  auto found = forms.find(args->form);
  if (found == forms.end()) return StatusAnswer(cacheId, kNoSuchForm);
  Decoded<tw_form_record> stored(CODEC(tw_form_record), found->second);
  if (!stored.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  tw_form_record given{};
  std::string help, diary;
  FromDefinition(args->definition, &given, &help, &diary);
  tw_form_record next = *stored.operator->();
  // The set mask is numbered differently from the get option: 0x1 is the rename, 0x2 the schema,
  // up to 0x2000 for the audit. Inheritance is never changed.
  const uint32_t mask = args->mask;
  if (mask & 0x2) next.schema = given.schema;
  if (mask & 0x4) next.permissions = given.permissions;
  if (mask & 0x8) next.sub_admin = given.sub_admin;
  if (mask & 0x10) next.list_fields = given.list_fields;
  if (mask & 0x20) next.sort = given.sort;
  if (mask & 0x40) next.indexes = given.indexes;
  if (mask & 0x80) next.help = given.help;
  // Owner and default view are copied as texts because tw_name is an array.
  if (mask & 0x100) SetName(next.owner, NameOf(given.owner).c_str());
  if (mask & 0x200) next.diary = given.diary;
  if (mask & 0x400) next.props = given.props;
  if (mask & 0x800) SetName(next.default_vui, NameOf(given.default_vui).c_str());
  if (mask & 0x1000) next.archive = given.archive;
  if (mask & 0x2000) next.audit = given.audit;
  // The last changer and the timestamp are updated whatever the mask.
  SetName(next.last_changed, args->control.user);
  next.timestamp = clock++;
  // Encoded before the rename check, so a refused rename leaves the stored form unchanged.
  std::vector<uint8_t> bytes = RecordBytes(CODEC(tw_form_record), &next);
  std::string name = args->form;
  // A rename needs bit 0x1 and a non-empty new name. A name held by another form is refused with
  // kFormExists, while renaming to the same name is allowed.
  if ((mask & 0x1) != 0 && args->new_name != nullptr && args->new_name[0] != '\0') {
    if (forms.count(args->new_name) != 0 && name != args->new_name)
      return StatusAnswer(cacheId, kFormExists);
    forms.erase(name);
    name = args->new_name;
  }
  forms[name] = std::move(bytes);
  return StatusAnswer(cacheId, 0);
}

Reply DefinitionStore::DeleteSchema(const RpcCall &rpc) {
  Decoded<tw_name_option_args_v12> args(CODEC(tw_name_option_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // kNoSuchForm when nothing was erased.
  return StatusAnswer(cacheId, forms.erase(args->name) == 1 ? 0 : kNoSuchForm);
}

// The arguments are decoded only to refuse malformed calls. The names are the stored forms in key
// order, followed by extraNames as given. With aliases, each name's alias comes from aliases, or
// is the name itself when none is set.
Reply DefinitionStore::ListSchema(const RpcCall &rpc, bool withAliases) {
  if (withAliases) {
    Decoded<tw_list_schema_alias_args_v12> args(CODEC(tw_list_schema_alias_args_v12),
                                                rpc.arguments);
    if (!args.ok()) return kGarbage;
  } else {
    Decoded<tw_list_schema_args_v12> args(CODEC(tw_list_schema_args_v12), rpc.arguments);
    if (!args.ok()) return kGarbage;
  }
  std::lock_guard<std::mutex> hold(lock);
  std::vector<std::string> names, aliasTexts;
  for (const auto &form : forms) names.push_back(form.first);
  names.insert(names.end(), extraNames.begin(), extraNames.end());
  for (const std::string &name : names) {
    auto alias = aliases.find(name);
    aliasTexts.push_back(alias != aliases.end() ? alias->second : name);
  }
  // Sized before any pointer is taken, so Counted's pointers into its strings never move; there
  // are two strings per name, the name and its alias.
  std::vector<std::string> keep(names.size() * 2);
  std::vector<tw_counted> nameItems, aliasItems;
  for (size_t i = 0; i < names.size(); ++i) {
    nameItems.push_back(Counted(names[i].c_str(), keep[2 * i]));
    aliasItems.push_back(Counted(aliasTexts[i].c_str(), keep[2 * i + 1]));
  }
  const u_int count = static_cast<u_int>(names.size());
  if (withAliases) {
    tw_list_schema_alias_result_v12 result{};
    result.names = {count, nameItems.data()};
    result.aliases = {count, aliasItems.data()};
    return Answer(CODEC(tw_list_schema_alias_result_v12), &result, cacheId, 0);
  }
  tw_list_schema_result_v12 result{};
  result.names = {count, nameItems.data()};
  return Answer(CODEC(tw_list_schema_result_v12), &result, cacheId, 0);
}

// Procedure 86 answers the asked forms, or all when none is asked, as parallel lists with one
// entry per name. A name that is not found gets a zeroed entry and exists 0, but still carries its
// name.
Reply DefinitionStore::GetMultipleSchemas(const RpcCall &rpc) {
  Decoded<tw_multiple_schemas_args_v12> args(CODEC(tw_multiple_schemas_args_v12),
                                             rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  AskedRecords<tw_form_record> found;
  if (!found.Read(args->names.names_val, args->names.names_len, forms, CODEC(tw_form_record)))
    return Reply::Refuse(AcceptStat::SystemErr);
  const std::vector<std::string> &asked = found.asked;
  const std::vector<tw_form_record> &items = found.items;
  std::vector<u_char> &exists = found.exists;
  const size_t n = asked.size();
  std::vector<tw_name> names(n);
  std::vector<tw_compound> schemas(n);
  std::vector<tw_inheritance_list> inheritance(n);
  std::vector<tw_permission_list> permissions(n);
  std::vector<tw_ids> subAdmin(n);
  std::vector<tw_entry_list_fields> listFields(n);
  std::vector<tw_sort_list> sort(n);
  std::vector<tw_index_list> indexes(n);
  std::vector<tw_archive> archives(n);
  std::vector<tw_audit> audits(n);
  std::vector<tw_name> defaultVuis(n), owners(n), lastChanged(n);
  std::vector<tw_counted> help(n), diaries(n);
  std::vector<int> timestamps(n);
  std::vector<tw_pair_list> props(n);
  for (size_t i = 0; i < n; ++i) {
    const tw_form_record &f = items[i];
    SetName(names[i], asked[i].c_str());
    schemas[i] = f.schema;
    inheritance[i] = f.inheritance;
    permissions[i] = f.permissions;
    subAdmin[i] = f.sub_admin;
    listFields[i] = f.list_fields;
    sort[i] = f.sort;
    indexes[i] = f.indexes;
    archives[i] = f.archive;
    audits[i] = f.audit;
    // Copied with memcpy because tw_name is an array.
    std::memcpy(defaultVuis[i], f.default_vui, sizeof(tw_name));
    help[i] = f.help;
    timestamps[i] = f.timestamp;
    std::memcpy(owners[i], f.owner, sizeof(tw_name));
    std::memcpy(lastChanged[i], f.last_changed, sizeof(tw_name));
    diaries[i] = f.diary;
    props[i] = f.props;
  }
  const uint32_t w = args->wanted;
  const u_int count = static_cast<u_int>(n);
  // A list whose bit of `wanted` is clear is sent with count 0. For example, wanted 0x3 with 4
  // names sends exists and names with 4 entries and every other optional list empty.
  auto pick = [count, w](uint32_t bit) { return (w & bit) != 0 ? count : 0u; };
  tw_multiple_schemas_result_v12 r{};
  r.exists = {pick(0x1), exists.data()};
  r.names = {pick(0x2), names.data()};
  r.schemas = {pick(0x4), schemas.data()};
  // The inheritance list is always sent in full, whatever `wanted` says.
  r.inheritance = {count, inheritance.data()};
  r.permissions = {pick(0x8), permissions.data()};
  r.sub_admin = {pick(0x10), subAdmin.data()};
  r.list_fields = {pick(0x20), listFields.data()};
  r.sort = {pick(0x40), sort.data()};
  r.indexes = {pick(0x80), indexes.data()};
  r.default_vuis = {pick(0x100), defaultVuis.data()};
  r.help = {pick(0x200), help.data()};
  r.timestamps = {pick(0x400), timestamps.data()};
  r.owners = {pick(0x800), owners.data()};
  r.last_changed = {pick(0x1000), lastChanged.data()};
  r.diaries = {pick(0x2000), diaries.data()};
  r.props = {pick(0x4000), props.data()};
  r.archives = {pick(0x8000), archives.data()};
  r.audits = {pick(0x10000), audits.data()};
  return Answer(CODEC(tw_multiple_schemas_result_v12), &r, cacheId, 0);
}

// Procedure 14 stores a field under the form name and an id, creating the form's field map when
// the name is new, and answers the id used.
Reply DefinitionStore::CreateField(const RpcCall &rpc) {
  Decoded<tw_create_field_args_v12> args(CODEC(tw_create_field_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_created_id_result_v12 result{};
  auto &form = fields[args->form];
  // Id 0 asks for the next free id: nextFieldId is taken and raised until an unused id turns up.
  // For example, nextFieldId 5 with 5 and 6 taken gives 7 and leaves nextFieldId at 8.
  uint32_t id = args->id;
  if (id == 0)
    while (form.count(id = nextFieldId++) != 0) {
    }
  // An explicit id that is already in use answers kFormExists with id 0 in the result.
  if (form.count(id) != 0)
    return Answer(CODEC(tw_created_id_result_v12), &result, cacheId, kFormExists);
  tw_field_record field{};
  std::string help, diary;
  SetName(field.name, args->name);
  field.mapping = args->mapping;
  field.data_type = args->data_type;
  field.option = args->option;
  field.create_mode = args->create_mode;
  field.bit_option = args->bit_option;
  field.default_value = args->default_value;
  field.permissions = args->permissions;
  field.limit = args->limit;
  field.display = args->display;
  field.help = Counted(args->help, help);
  field.timestamp = clock++;
  // The owner falls back to the calling user when the request gives none.
  SetName(field.owner, args->owner[0] != '\0' ? args->owner : args->control.user);
  SetName(field.last_changed, args->control.user);
  field.diary = Counted(args->diary, diary);
  form[id] = RecordBytes(CODEC(tw_field_record), &field);
  result.id = id;
  return Answer(CODEC(tw_created_id_result_v12), &result, cacheId, 0);
}

// Procedure 12 answers kNoSuchField when the form or the id is unknown. Otherwise it answers the
// stored field, trimmed by selector unless answerEverything is set.
Reply DefinitionStore::GetField(const RpcCall &rpc) {
  Decoded<tw_form_object_args_v12> args(CODEC(tw_form_object_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_get_field_result_v12 result{};
  auto form = fields.find(args->form);
  if (form == fields.end() || form->second.count(args->id) == 0)
    return Answer(CODEC(tw_get_field_result_v12), &result, cacheId, kNoSuchField);
  // operator[] only finds an existing entry here, since count has just confirmed it.
  Decoded<tw_field_record> field(CODEC(tw_field_record), form->second[args->id]);
  if (!field.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  result.field = *field.operator->();
  if (!answerEverything) KeepWantedOfField(args->selector, &result.field);
  return Answer(CODEC(tw_get_field_result_v12), &result, cacheId, 0);
}

// Procedure 13: mask bits 0x1 (name) to 0x800 (bit option) replace members; the data type is never
// changed.
Reply DefinitionStore::SetField(const RpcCall &rpc) {
  Decoded<tw_set_field_args_v12> args(CODEC(tw_set_field_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  auto form = fields.find(args->form);
  if (form == fields.end() || form->second.count(args->id) == 0)
    return StatusAnswer(cacheId, kNoSuchField);
  Decoded<tw_field_record> stored(CODEC(tw_field_record), form->second[args->id]);
  if (!stored.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  tw_field_record next = *stored.operator->();
  std::string help, diary;
  const uint32_t mask = args->mask;
  if (mask & 0x1) SetName(next.name, args->new_name);
  if (mask & 0x2) next.option = args->option;
  if (mask & 0x4) next.create_mode = args->create_mode;
  if (mask & 0x8) next.default_value = args->default_value;
  if (mask & 0x10) next.permissions = args->permissions;
  if (mask & 0x20) next.limit = args->limit;
  if (mask & 0x40) next.display = args->display;
  if (mask & 0x80) next.help = Counted(args->help, help);
  if (mask & 0x100) SetName(next.owner, args->owner);
  if (mask & 0x200) next.diary = Counted(args->diary, diary);
  if (mask & 0x400) next.mapping = args->mapping;
  if (mask & 0x800) next.bit_option = args->bit_option;
  SetName(next.last_changed, args->control.user);
  next.timestamp = clock++;
  form->second[args->id] = RecordBytes(CODEC(tw_field_record), &next);
  return StatusAnswer(cacheId, 0);
}

// Procedure 15 answers every id of the form. An unknown form gets an empty map entry through
// operator[] and answers an empty list.
Reply DefinitionStore::ListField(const RpcCall &rpc) {
  Decoded<tw_list_field_args_v12> args(CODEC(tw_list_field_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<u_int> ids;
  for (const auto &field : fields[args->form]) ids.push_back(field.first);
  tw_id_list_result_v12 result{};
  result.ids = {static_cast<u_int>(ids.size()), ids.data()};
  return Answer(CODEC(tw_id_list_result_v12), &result, cacheId, 0);
}

Reply DefinitionStore::DeleteField(const RpcCall &rpc) {
  Decoded<tw_form_object_args_v12> args(CODEC(tw_form_object_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // kNoSuchField when no field with that id existed.
  return StatusAnswer(cacheId, fields[args->form].erase(args->id) == 1 ? 0 : kNoSuchField);
}

// Procedure 56 erases every listed id that exists. A missing id makes the status kNoSuchField
// without undoing the other erasures.
Reply DefinitionStore::DeleteFields(const RpcCall &rpc) {
  Decoded<tw_delete_fields_args_v12> args(CODEC(tw_delete_fields_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  int32_t error = 0;
  for (u_int i = 0; i < args->ids.ids_len; ++i)
    if (fields[args->form].erase(args->ids.ids_val[i]) == 0) error = kNoSuchField;
  return StatusAnswer(cacheId, error);
}

// Procedure 60 decodes each stored field for its name, in the map's order. Any record that does
// not decode turns the whole answer into a system error.
Reply DefinitionStore::FieldNames(const RpcCall &rpc) {
  Decoded<tw_name_args_v12> args(CODEC(tw_name_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<std::unique_ptr<Decoded<tw_field_record>>> records;
  const auto &form = fields[args->name];
  std::vector<tw_name> names(form.size());
  size_t i = 0;
  for (const auto &field : form) {
    records.push_back(std::make_unique<Decoded<tw_field_record>>(CODEC(tw_field_record), field.second));
    if (!records.back()->ok()) return Reply::Refuse(AcceptStat::SystemErr);
    std::memcpy(names[i++], (*records.back())->name, sizeof(tw_name));
  }
  tw_name_list_result_v12 result{};
  result.names = {static_cast<u_int>(names.size()), names.data()};
  return Answer(CODEC(tw_name_list_result_v12), &result, cacheId, 0);
}

Reply DefinitionStore::GetMultipleFields(const RpcCall &rpc) {
  Decoded<tw_form_ids_args_v12> args(CODEC(tw_form_ids_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // Checked after decoding and locking; with the flag set the procedure is refused as unavailable.
  if (refuseMultipleFields) return Reply::Refuse(AcceptStat::ProcUnavail);
  auto &form = fields[args->form];
  std::vector<uint32_t> asked(args->ids.ids_val, args->ids.ids_val + args->ids.ids_len);
  // An empty id list asks for every field of the form, in its map's order.
  if (asked.empty())
    for (const auto &field : form) asked.push_back(field.first);
  const size_t n = asked.size();
  std::vector<std::unique_ptr<Decoded<tw_field_record>>> records;
  std::vector<tw_field_record> items(n);
  std::vector<u_char> exists(n);
  for (size_t i = 0; i < n; ++i) {
    auto found = form.find(asked[i]);
    if (found == form.end()) continue;
    records.push_back(std::make_unique<Decoded<tw_field_record>>(CODEC(tw_field_record), found->second));
    if (!records.back()->ok()) return Reply::Refuse(AcceptStat::SystemErr);
    // Shallow copies that point into records, which lives until the answer is encoded.
    items[i] = *records.back()->operator->();
    exists[i] = 1;
  }
  std::vector<u_int> ids(asked.begin(), asked.end()), types(n), options(n), modes(n), bits(n);
  std::vector<tw_name> names(n), owners(n), lastChanged(n);
  std::vector<tw_field_mapping> mappings(n);
  std::vector<tw_value> defaults(n);
  std::vector<tw_permission_list> permissions(n);
  std::vector<tw_field_limit> limits(n);
  std::vector<tw_display_list> display(n);
  std::vector<tw_counted> help(n), diaries(n);
  std::vector<int> timestamps(n);
  for (size_t i = 0; i < n; ++i) {
    const tw_field_record &f = items[i];
    std::memcpy(names[i], f.name, sizeof(tw_name));
    mappings[i] = f.mapping;
    types[i] = f.data_type;
    options[i] = f.option;
    modes[i] = f.create_mode;
    bits[i] = f.bit_option;
    defaults[i] = f.default_value;
    permissions[i] = f.permissions;
    limits[i] = f.limit;
    display[i] = f.display;
    help[i] = f.help;
    timestamps[i] = f.timestamp;
    std::memcpy(owners[i], f.owner, sizeof(tw_name));
    std::memcpy(lastChanged[i], f.last_changed, sizeof(tw_name));
    diaries[i] = f.diary;
  }
  const uint32_t w = args->selector;
  const u_int count = static_cast<u_int>(n);
  auto pick = [count, w](uint32_t bit) { return (w & bit) != 0 ? count : 0u; };
  tw_multiple_fields_result_v12 r{};
  // exists is always sent in full; every other list depends on its bit of selector, starting with
  // ids on 0x1.
  r.exists = {count, exists.data()};
  r.ids = {pick(0x1), ids.data()};
  r.names = {pick(0x2), names.data()};
  r.mappings = {pick(0x4), mappings.data()};
  r.data_types = {pick(0x8), types.data()};
  r.options = {pick(0x10), options.data()};
  r.create_modes = {pick(0x20), modes.data()};
  r.defaults = {pick(0x40), defaults.data()};
  r.permissions = {pick(0x80), permissions.data()};
  r.limits = {pick(0x100), limits.data()};
  r.display = {pick(0x200), display.data()};
  r.help = {pick(0x400), help.data()};
  r.timestamps = {pick(0x800), timestamps.data()};
  r.owners = {pick(0x1000), owners.data()};
  r.last_changed = {pick(0x2000), lastChanged.data()};
  r.diaries = {pick(0x4000), diaries.data()};
  r.bit_options = {pick(0x8000), bits.data()};
  return Answer(CODEC(tw_multiple_fields_result_v12), &r, cacheId, 0);
}

// Procedure 64 chooses the id as CreateField does, but from nextVuiId, and stores the view's
// locale, type and properties.
Reply DefinitionStore::CreateVui(const RpcCall &rpc) {
  Decoded<tw_create_vui_args_v12> args(CODEC(tw_create_vui_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_created_id_result_v12 result{};
  auto &form = vuis[args->form];
  uint32_t id = args->id;
  if (id == 0)
    while (form.count(id = nextVuiId++) != 0) {
    }
  if (form.count(id) != 0)
    return Answer(CODEC(tw_created_id_result_v12), &result, cacheId, kFormExists);
  tw_vui_record vui{};
  std::string help, diary;
  SetName(vui.name, args->name);
  SetLocale(vui.locale, args->locale);
  vui.type = args->type;
  vui.props = args->props;
  vui.help = Counted(args->help, help);
  vui.timestamp = clock++;
  SetName(vui.owner, args->owner[0] != '\0' ? args->owner : args->control.user);
  SetName(vui.last_changed, args->control.user);
  vui.diary = Counted(args->diary, diary);
  form[id] = RecordBytes(CODEC(tw_vui_record), &vui);
  result.id = id;
  return Answer(CODEC(tw_created_id_result_v12), &result, cacheId, 0);
}

// Procedure 62 answers kNoSuchVui for an unknown form or id.
Reply DefinitionStore::GetVui(const RpcCall &rpc) {
  Decoded<tw_form_object_args_v12> args(CODEC(tw_form_object_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_get_vui_result_v12 result{};
  auto form = vuis.find(args->form);
  if (form == vuis.end() || form->second.count(args->id) == 0)
    return Answer(CODEC(tw_get_vui_result_v12), &result, cacheId, kNoSuchVui);
  Decoded<tw_vui_record> vui(CODEC(tw_vui_record), form->second[args->id]);
  if (!vui.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  result.vui = *vui.operator->();
  // Selector bits 0x1 to 0x10 keep properties, help, diary, owner and last changer;
  // answerEverything keeps all of them.
  const uint32_t wanted = answerEverything ? ~0u : args->selector;
  if (!(wanted & 0x1)) result.vui.props = {};
  if (!(wanted & 0x2)) result.vui.help = {};
  if (!(wanted & 0x4)) result.vui.diary = {};
  if (!(wanted & 0x8)) SetName(result.vui.owner, "");
  if (!(wanted & 0x10)) SetName(result.vui.last_changed, "");
  return Answer(CODEC(tw_get_vui_result_v12), &result, cacheId, 0);
}

// Procedure 63: mask bits 0x1 to 0x40 replace name, properties, help, owner, diary, locale and
// type.
Reply DefinitionStore::SetVui(const RpcCall &rpc) {
  Decoded<tw_set_vui_args_v12> args(CODEC(tw_set_vui_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  auto form = vuis.find(args->form);
  if (form == vuis.end() || form->second.count(args->id) == 0)
    return StatusAnswer(cacheId, kNoSuchVui);
  Decoded<tw_vui_record> stored(CODEC(tw_vui_record), form->second[args->id]);
  if (!stored.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  tw_vui_record next = *stored.operator->();
  std::string help, diary;
  const uint32_t mask = args->mask;
  if (mask & 0x1) SetName(next.name, args->name);
  if (mask & 0x2) next.props = args->props;
  if (mask & 0x4) next.help = Counted(args->help, help);
  if (mask & 0x8) SetName(next.owner, args->owner);
  if (mask & 0x10) next.diary = Counted(args->diary, diary);
  if (mask & 0x20) SetLocale(next.locale, args->locale);
  if (mask & 0x40) next.type = args->type;
  SetName(next.last_changed, args->control.user);
  next.timestamp = clock++;
  form->second[args->id] = RecordBytes(CODEC(tw_vui_record), &next);
  return StatusAnswer(cacheId, 0);
}

Reply DefinitionStore::DeleteVui(const RpcCall &rpc) {
  Decoded<tw_delete_vui_args_v12> args(CODEC(tw_delete_vui_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // kNoSuchVui when no view with that id existed.
  return StatusAnswer(cacheId, vuis[args->form].erase(args->id) == 1 ? 0 : kNoSuchVui);
}

// Procedure 66 answers every view id of the form, or an empty list for an unknown form.
Reply DefinitionStore::ListVui(const RpcCall &rpc) {
  Decoded<tw_form_time_args_v12> args(CODEC(tw_form_time_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<u_int> ids;
  for (const auto &vui : vuis[args->form]) ids.push_back(vui.first);
  tw_id_list_result_v12 result{};
  result.ids = {static_cast<u_int>(ids.size()), ids.data()};
  return Answer(CODEC(tw_id_list_result_v12), &result, cacheId, 0);
}

// Procedure 88 answers parallel lists as procedure 79 does, except that exists is sent only when
// bit 0x400 is set.
Reply DefinitionStore::GetMultipleVuis(const RpcCall &rpc) {
  Decoded<tw_form_ids_args_v12> args(CODEC(tw_form_ids_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  auto &form = vuis[args->form];
  std::vector<uint32_t> asked(args->ids.ids_val, args->ids.ids_val + args->ids.ids_len);
  if (asked.empty())
    for (const auto &vui : form) asked.push_back(vui.first);
  const size_t n = asked.size();
  std::vector<std::unique_ptr<Decoded<tw_vui_record>>> records;
  std::vector<tw_vui_record> items(n);
  std::vector<u_char> exists(n);
  for (size_t i = 0; i < n; ++i) {
    auto found = form.find(asked[i]);
    if (found == form.end()) continue;
    records.push_back(std::make_unique<Decoded<tw_vui_record>>(CODEC(tw_vui_record), found->second));
    if (!records.back()->ok()) return Reply::Refuse(AcceptStat::SystemErr);
    items[i] = *records.back()->operator->();
    exists[i] = 1;
  }
  std::vector<u_int> ids(asked.begin(), asked.end()), types(n);
  std::vector<tw_name> names(n), owners(n), lastChanged(n);
  std::vector<tw_locale> locales(n);
  std::vector<tw_pair_list> props(n);
  std::vector<tw_counted> help(n), diaries(n);
  std::vector<int> timestamps(n);
  for (size_t i = 0; i < n; ++i) {
    const tw_vui_record &v = items[i];
    std::memcpy(names[i], v.name, sizeof(tw_name));
    std::memcpy(locales[i], v.locale, sizeof(tw_locale));
    types[i] = v.type;
    props[i] = v.props;
    help[i] = v.help;
    timestamps[i] = v.timestamp;
    std::memcpy(owners[i], v.owner, sizeof(tw_name));
    std::memcpy(lastChanged[i], v.last_changed, sizeof(tw_name));
    diaries[i] = v.diary;
  }
  const uint32_t w = args->selector;
  const u_int count = static_cast<u_int>(n);
  auto pick = [count, w](uint32_t bit) { return (w & bit) != 0 ? count : 0u; };
  tw_multiple_vuis_result_v12 r{};
  r.exists = {pick(0x400), exists.data()};
  r.ids = {pick(0x1), ids.data()};
  r.names = {pick(0x2), names.data()};
  r.locales = {pick(0x4), locales.data()};
  r.types = {pick(0x8), types.data()};
  r.props = {pick(0x10), props.data()};
  r.help = {pick(0x20), help.data()};
  r.timestamps = {pick(0x40), timestamps.data()};
  r.owners = {pick(0x80), owners.data()};
  r.last_changed = {pick(0x100), lastChanged.data()};
  r.diaries = {pick(0x200), diaries.data()};
  return Answer(CODEC(tw_multiple_vuis_result_v12), &r, cacheId, 0);
}

// ---- containers ---------------------------------------------------------------

namespace {

// The members of a set or create request whose bit of `mask` is set, into
// the stored record; `keep` holds the texts until the record is encoded.
template <typename Args>
void ApplyContainer(const Args &a, uint32_t mask, tw_container_record *c, std::string keep[4]) {
  // Mask bit 0x1, the rename, is left to the caller. Create passes all bits, so every member is
  // taken.
  if (mask & 0x2) c->perms = a.perms;
  // The request's and the record's sub-admin lists are different types with the same
  // count-and-pointer shape, so they are copied member by member.
  if (mask & 0x4) c->sub_admins = {a.sub_admins.sub_admins_len, a.sub_admins.sub_admins_val};
  if (mask & 0x8) c->owners = a.owners;
  if (mask & 0x10) c->type = a.type;
  if (mask & 0x20) c->refs = a.refs;
  if (mask & 0x40) c->label = Counted(a.label, keep[0]);
  if (mask & 0x80) c->description = Counted(a.description, keep[1]);
  if (mask & 0x100) c->help = Counted(a.help, keep[2]);
  if (mask & 0x200) SetName(c->owner, a.owner);
  if (mask & 0x400) c->diary = Counted(a.diary, keep[3]);
  if (mask & 0x800) c->props = a.props;
}

}  // namespace

// Procedure 76 answers kFormExists for a taken name. Otherwise it stores every member from the
// request.
Reply DefinitionStore::CreateContainer(const RpcCall &rpc) {
  Decoded<tw_create_container_args_v12> args(CODEC(tw_create_container_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  if (containers.count(args->name) != 0) return StatusAnswer(cacheId, kFormExists);
  tw_container_record c{};
  std::string keep[4];
  ApplyContainer(*args.operator->(), ~0u, &c, keep);
  // ApplyContainer has already copied the request's owner; only an empty one is replaced by the
  // calling user.
  if (args->owner[0] == '\0') SetName(c.owner, args->control.user);
  SetName(c.last_changed, args->control.user);
  c.timestamp = clock++;
  containers[args->name] = RecordBytes(CODEC(tw_container_record), &c);
  return StatusAnswer(cacheId, 0);
}

// Procedure 74 answers kNoSuchContainer for an unknown name. Mask bits 0x1 to 0x800 keep the
// members, and answerEverything keeps all of them.
Reply DefinitionStore::GetContainer(const RpcCall &rpc) {
  Decoded<tw_get_container_args_v12> args(CODEC(tw_get_container_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_get_container_result_v12 result{};
  auto found = containers.find(args->name);
  if (found == containers.end())
    return Answer(CODEC(tw_get_container_result_v12), &result, cacheId, kNoSuchContainer);
  Decoded<tw_container_record> stored(CODEC(tw_container_record), found->second);
  if (!stored.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  tw_container_record &c = result.container;
  c = *stored.operator->();
  const uint32_t wanted = answerEverything ? ~0u : args->mask;
  if (!(wanted & 0x1)) c.perms = {};
  if (!(wanted & 0x2)) c.sub_admins = {};
  if (!(wanted & 0x4)) c.owners = {};
  if (!(wanted & 0x8)) c.label = {};
  if (!(wanted & 0x10)) c.description = {};
  if (!(wanted & 0x20)) c.type = 0;
  if (!(wanted & 0x40)) c.refs = {};
  if (!(wanted & 0x80)) c.help = {};
  if (!(wanted & 0x100)) c.diary = {};
  if (!(wanted & 0x200)) c.props = {};
  if (!(wanted & 0x400)) SetName(c.owner, "");
  if (!(wanted & 0x800)) SetName(c.last_changed, "");
  return Answer(CODEC(tw_get_container_result_v12), &result, cacheId, 0);
}

// Procedure 75 applies the masked members to the stored record. With bit 0x1 the record moves to
// new_name, replacing whatever was stored under that name.
Reply DefinitionStore::SetContainer(const RpcCall &rpc) {
  Decoded<tw_set_container_args_v12> args(CODEC(tw_set_container_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  auto found = containers.find(args->name);
  if (found == containers.end()) return StatusAnswer(cacheId, kNoSuchContainer);
  Decoded<tw_container_record> stored(CODEC(tw_container_record), found->second);
  if (!stored.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  tw_container_record next = *stored.operator->();
  std::string keep[4];
  ApplyContainer(*args.operator->(), args->mask, &next, keep);
  SetName(next.last_changed, args->control.user);
  next.timestamp = clock++;
  std::vector<uint8_t> bytes = RecordBytes(CODEC(tw_container_record), &next);
  if ((args->mask & 0x1) == 0) {
    found->second = std::move(bytes);
  } else {
    containers.erase(found);
    containers[args->new_name] = std::move(bytes);
  }
  return StatusAnswer(cacheId, 0);
}

// kNoSuchContainer when nothing was erased.
Reply DefinitionStore::DeleteContainer(const RpcCall &rpc) {
  Decoded<tw_name_option_args_v12> args(CODEC(tw_name_option_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  return StatusAnswer(cacheId, containers.erase(args->name) == 1 ? 0 : kNoSuchContainer);
}

// Procedure 78 answers every stored container, in name order, whose type is among the asked types,
// with its name, type and owners.
Reply DefinitionStore::ListContainer(const RpcCall &rpc) {
  Decoded<tw_get_list_container_args_v12> args(CODEC(tw_get_list_container_args_v12),
                                               rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<std::unique_ptr<Decoded<tw_container_record>>> records;
  std::vector<tw_container_info> infos;
  const auto &types = args->types;
  for (const auto &entry : containers) {
    // Each decoded record is kept, so the owners lists copied into infos stay valid until the
    // answer is encoded.
    records.push_back(std::make_unique<Decoded<tw_container_record>>(CODEC(tw_container_record),
                                                                      entry.second));
    const tw_container_record &c = *records.back()->operator->();
    // An empty type list matches every container.
    bool wanted = types.types_len == 0;
    for (u_int i = 0; i < types.types_len; ++i)
      wanted = wanted || static_cast<u_int>(types.types_val[i]) == c.type;
    if (!wanted) continue;
    tw_container_info info{};
    SetName(info.name, entry.first.c_str());
    info.type = c.type;
    info.owners = c.owners;
    infos.push_back(info);
  }
  tw_get_list_container_result_v12 result{};
  result.containers = {static_cast<u_int>(infos.size()), infos.data()};
  return Answer(CODEC(tw_get_list_container_result_v12), &result, cacheId, 0);
}

// Procedure 85 answers parallel lists as procedure 86 does, each list under its bit of mask,
// exists included.
Reply DefinitionStore::GetMultipleContainers(const RpcCall &rpc) {
  Decoded<tw_get_multiple_containers_args_v12> args(CODEC(tw_get_multiple_containers_args_v12),
                                                    rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  AskedRecords<tw_container_record> found;
  if (!found.Read(args->names.names_val, args->names.names_len, containers, CODEC(tw_container_record)))
    return Reply::Refuse(AcceptStat::SystemErr);
  const std::vector<std::string> &asked = found.asked;
  const std::vector<tw_container_record> &items = found.items;
  std::vector<u_char> &exists = found.exists;
  const size_t n = asked.size();
  std::vector<tw_name> names(n), owners(n), lastChanged(n);
  std::vector<tw_permission_list> perms(n);
  std::vector<tw_ids> subAdmins(n);
  std::vector<tw_owner_obj_list> ownerObjects(n);
  std::vector<tw_counted> labels(n), descriptions(n), help(n), diaries(n);
  std::vector<u_int> types(n);
  std::vector<tw_reference_list> refs(n);
  std::vector<int> timestamps(n);
  std::vector<tw_pair_list> props(n);
  for (size_t i = 0; i < n; ++i) {
    const tw_container_record &c = items[i];
    SetName(names[i], asked[i].c_str());
    perms[i] = c.perms;
    subAdmins[i] = {c.sub_admins.sub_admins_len, c.sub_admins.sub_admins_val};
    ownerObjects[i] = c.owners;
    labels[i] = c.label;
    descriptions[i] = c.description;
    types[i] = c.type;
    refs[i] = c.refs;
    help[i] = c.help;
    timestamps[i] = c.timestamp;
    std::memcpy(owners[i], c.owner, sizeof(tw_name));
    std::memcpy(lastChanged[i], c.last_changed, sizeof(tw_name));
    diaries[i] = c.diary;
    props[i] = c.props;
  }
  const uint32_t w = args->mask;
  const u_int count = static_cast<u_int>(n);
  auto pick = [count, w](uint32_t bit) { return (w & bit) != 0 ? count : 0u; };
  tw_multiple_containers_result_v12 r{};
  r.exists = {pick(0x1), exists.data()};
  r.names = {pick(0x2), names.data()};
  r.perms = {pick(0x4), perms.data()};
  r.sub_admins = {pick(0x8), subAdmins.data()};
  r.owners = {pick(0x10), ownerObjects.data()};
  r.labels = {pick(0x20), labels.data()};
  r.descriptions = {pick(0x40), descriptions.data()};
  r.types = {pick(0x80), types.data()};
  r.refs = {pick(0x100), refs.data()};
  r.help = {pick(0x200), help.data()};
  r.timestamps = {pick(0x400), timestamps.data()};
  r.owner_names = {pick(0x800), owners.data()};
  r.last_changed = {pick(0x1000), lastChanged.data()};
  r.diaries = {pick(0x2000), diaries.data()};
  r.props = {pick(0x4000), props.data()};
  return Answer(CODEC(tw_multiple_containers_result_v12), &r, cacheId, 0);
}

// Procedure 125 answers the entry points whose application is one of the asked names (all when
// none is asked), in key order. Names and types are always sent; the other lists go under their
// bits of mask.
Reply DefinitionStore::GetMultipleEntryPoints(const RpcCall &rpc) {
  Decoded<tw_get_multiple_entry_points_args_v12> args(
      CODEC(tw_get_multiple_entry_points_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<std::string> asked;
  for (u_int i = 0; i < args->applications.applications_len; ++i)
    asked.push_back(NameOf(args->applications.applications_val[i]));
  std::vector<std::unique_ptr<Decoded<tw_entry_point_record>>> records;
  std::vector<std::pair<std::string, const tw_entry_point_record *>> matched;
  for (const auto &entry : entryPoints) {
    records.push_back(std::make_unique<Decoded<tw_entry_point_record>>(
        CODEC(tw_entry_point_record), entry.second));
    if (!records.back()->ok()) return Reply::Refuse(AcceptStat::SystemErr);
    const tw_entry_point_record *e = records.back()->operator->();
    bool wanted = asked.empty();
    // Compared as texts, up to the first NUL of the stored application name.
    for (const std::string &name : asked) wanted = wanted || name == NameOf(e->application);
    if (wanted) matched.emplace_back(entry.first, e);
  }
  const size_t n = matched.size();
  std::vector<tw_name> names(n), applications(n);
  std::vector<u_int> types(n);
  std::vector<tw_counted> labels(n), applicationLabels(n), descriptions(n), help(n);
  std::vector<tw_permission_list> perms(n);
  std::vector<tw_owner_obj_list> owners(n);
  std::vector<tw_reference_list> refs(n);
  std::vector<int> timestamps(n);
  std::vector<tw_pair_list> props(n);
  for (size_t i = 0; i < n; ++i) {
    const tw_entry_point_record &e = *matched[i].second;
    SetName(names[i], matched[i].first.c_str());
    std::memcpy(applications[i], e.application, sizeof(tw_name));
    types[i] = e.type;
    labels[i] = e.label;
    applicationLabels[i] = e.application_label;
    perms[i] = e.perms;
    owners[i] = e.owners;
    descriptions[i] = e.description;
    refs[i] = e.refs;
    help[i] = e.help;
    timestamps[i] = e.timestamp;
    props[i] = e.props;
  }
  const uint32_t w = args->mask;
  const u_int count = static_cast<u_int>(n);
  auto pick = [count, w](uint32_t bit) { return (w & bit) != 0 ? count : 0u; };
  tw_multiple_entry_points_result_v12 r{};
  r.names = {count, names.data()};
  r.types = {count, types.data()};
  r.labels = {pick(0x1), labels.data()};
  r.applications = {pick(0x2), applications.data()};
  r.application_labels = {pick(0x4), applicationLabels.data()};
  r.perms = {pick(0x8), perms.data()};
  r.owners = {pick(0x10), owners.data()};
  r.descriptions = {pick(0x20), descriptions.data()};
  r.refs = {pick(0x40), refs.data()};
  r.help = {pick(0x80), help.data()};
  r.timestamps = {pick(0x100), timestamps.data()};
  r.props = {pick(0x200), props.data()};
  return Answer(CODEC(tw_multiple_entry_points_result_v12), &r, cacheId, 0);
}

// ---- character menus -----------------------------------------------------------

namespace {

// The members of a set or create request whose bit of `mask` is set, into
// the stored record; `keep` holds the texts until the record is encoded.
template <typename Args>
void ApplyMenu(const Args &a, uint32_t mask, tw_menu_record *m, std::string keep[2]) {
  // Mask bit 0x1, the rename, is left to the caller; create passes all bits.
  if (mask & 0x2) m->refresh = a.refresh;
  if (mask & 0x4) m->menu = a.menu;
  if (mask & 0x8) m->help = Counted(a.help, keep[0]);
  if (mask & 0x10) SetName(m->owner, a.owner);
  if (mask & 0x20) m->diary = Counted(a.diary, keep[1]);
  if (mask & 0x40) m->props = a.props;
}

}  // namespace

// Procedure 18 answers kFormExists for a taken name; an empty owner in the request becomes the
// calling user.
Reply DefinitionStore::CreateMenu(const RpcCall &rpc) {
  Decoded<tw_create_menu_args_v12> args(CODEC(tw_create_menu_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  if (menus.count(args->name) != 0) return StatusAnswer(cacheId, kFormExists);
  tw_menu_record m{};
  std::string keep[2];
  ApplyMenu(*args.operator->(), ~0u, &m, keep);
  if (args->owner[0] == '\0') SetName(m.owner, args->control.user);
  SetName(m.last_changed, args->control.user);
  m.timestamp = clock++;
  menus[args->name] = RecordBytes(CODEC(tw_menu_record), &m);
  return StatusAnswer(cacheId, 0);
}

// Procedure 16: option bits 0x1 to 0x20 keep the menu, help, diary, properties, owner and last
// changer. Refresh and timestamp always stay, and answerEverything keeps all.
Reply DefinitionStore::GetMenu(const RpcCall &rpc) {
  Decoded<tw_name_option_args_v12> args(CODEC(tw_name_option_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_get_menu_result_v12 result{};
  auto found = menus.find(args->name);
  if (found == menus.end())
    return Answer(CODEC(tw_get_menu_result_v12), &result, cacheId, kNoSuchMenu);
  Decoded<tw_menu_record> stored(CODEC(tw_menu_record), found->second);
  if (!stored.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  tw_menu_record &m = result.record;
  m = *stored.operator->();
  const uint32_t wanted = answerEverything ? ~0u : args->option;
  if (!(wanted & 0x1)) m.menu = tw_menu{};
  if (!(wanted & 0x2)) m.help = {};
  if (!(wanted & 0x4)) m.diary = {};
  if (!(wanted & 0x8)) m.props = {};
  if (!(wanted & 0x10)) SetName(m.owner, "");
  if (!(wanted & 0x20)) SetName(m.last_changed, "");
  return Answer(CODEC(tw_get_menu_result_v12), &result, cacheId, 0);
}

// Procedure 17 works like SetContainer: bit 0x1 moves the record to new_name.
Reply DefinitionStore::SetMenu(const RpcCall &rpc) {
  Decoded<tw_set_menu_args_v12> args(CODEC(tw_set_menu_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  auto found = menus.find(args->name);
  if (found == menus.end()) return StatusAnswer(cacheId, kNoSuchMenu);
  Decoded<tw_menu_record> stored(CODEC(tw_menu_record), found->second);
  if (!stored.ok()) return Reply::Refuse(AcceptStat::SystemErr);
  tw_menu_record next = *stored.operator->();
  std::string keep[2];
  ApplyMenu(*args.operator->(), args->mask, &next, keep);
  SetName(next.last_changed, args->control.user);
  next.timestamp = clock++;
  std::vector<uint8_t> bytes = RecordBytes(CODEC(tw_menu_record), &next);
  if ((args->mask & 0x1) == 0) {
    found->second = std::move(bytes);
  } else {
    menus.erase(found);
    menus[args->new_name] = std::move(bytes);
  }
  return StatusAnswer(cacheId, 0);
}

Reply DefinitionStore::DeleteMenu(const RpcCall &rpc) {
  Decoded<tw_name_option_args_v12> args(CODEC(tw_name_option_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // kNoSuchMenu when nothing was erased.
  return StatusAnswer(cacheId, menus.erase(args->name) == 1 ? 0 : kNoSuchMenu);
}

// Procedure 20 answers every menu name, counted with its NUL. keep is sized first, so the pointers
// into it never move.
Reply DefinitionStore::ListMenu(const RpcCall &rpc) {
  Decoded<tw_list_menu_args_v12> args(CODEC(tw_list_menu_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<std::string> keep(menus.size());
  std::vector<tw_counted> names;
  size_t i = 0;
  for (const auto &entry : menus) names.push_back(Counted(entry.first.c_str(), keep[i++]));
  tw_counted_names_result_v12 result{};
  result.names = {static_cast<u_int>(names.size()), names.data()};
  return Answer(CODEC(tw_counted_names_result_v12), &result, cacheId, 0);
}

// Procedure 87 answers parallel lists as procedure 86 does, each under its bit of mask.
Reply DefinitionStore::GetMultipleMenus(const RpcCall &rpc) {
  Decoded<tw_get_multiple_args_v12> args(CODEC(tw_get_multiple_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  AskedRecords<tw_menu_record> found;
  if (!found.Read(args->names.names_val, args->names.names_len, menus, CODEC(tw_menu_record)))
    return Reply::Refuse(AcceptStat::SystemErr);
  const size_t n = found.asked.size();
  std::vector<tw_name> names(n), owners(n), lastChanged(n);
  std::vector<u_int> refresh(n);
  std::vector<tw_menu> definitions(n);
  std::vector<tw_counted> help(n), diaries(n);
  std::vector<int> timestamps(n);
  std::vector<tw_pair_list> props(n);
  for (size_t i = 0; i < n; ++i) {
    const tw_menu_record &m = found.items[i];
    SetName(names[i], found.asked[i].c_str());
    refresh[i] = m.refresh;
    definitions[i] = m.menu;
    help[i] = m.help;
    timestamps[i] = m.timestamp;
    std::memcpy(owners[i], m.owner, sizeof(tw_name));
    std::memcpy(lastChanged[i], m.last_changed, sizeof(tw_name));
    diaries[i] = m.diary;
    props[i] = m.props;
  }
  const uint32_t w = args->mask;
  const u_int count = static_cast<u_int>(n);
  auto pick = [count, w](uint32_t bit) { return (w & bit) != 0 ? count : 0u; };
  tw_multiple_menus_result_v12 r{};
  r.exists = {pick(0x1), found.exists.data()};
  r.names = {pick(0x2), names.data()};
  r.refresh = {pick(0x4), refresh.data()};
  r.menus = {pick(0x8), definitions.data()};
  r.help = {pick(0x10), help.data()};
  r.timestamps = {pick(0x20), timestamps.data()};
  r.owners = {pick(0x40), owners.data()};
  r.last_changed = {pick(0x80), lastChanged.data()};
  r.diaries = {pick(0x100), diaries.data()};
  r.props = {pick(0x200), props.data()};
  return Answer(CODEC(tw_multiple_menus_result_v12), &r, cacheId, 0);
}

// ---- server calls -----------------------------------------------------------------

Reply DefinitionStore::ListSQL(const RpcCall &rpc) {
  // Procedure 59 answers sqlRows as text values, at most max_rows rows when max_rows is not 0,
  // with the total number of rows as matches. For example, 5 rows with max_rows 2 send 2 rows and
  // matches 5. The query itself is not looked at.
  Decoded<tw_list_sql_args_v12> args(CODEC(tw_list_sql_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  size_t count = sqlRows.size();
  if (args->max_rows != 0 && args->max_rows < count) count = args->max_rows;
  std::vector<std::vector<tw_value>> cells(count);
  std::vector<tw_value_row> rows(count);
  for (size_t r = 0; r < count; ++r) {
    for (const std::string &text : sqlRows[r]) {
      tw_value v{};
      // Every cell is sent with data type 4 and its text member pointing into sqlRows, which the
      // lock keeps unchanged until the answer is encoded.
      v.data_type = 4;
      v.tw_value_u.text = const_cast<char *>(text.c_str());
      cells[r].push_back(v);
    }
    rows[r] = {static_cast<u_int>(cells[r].size()), cells[r].data()};
  }
  tw_list_sql_result_v12 result{};
  result.rows = {static_cast<u_int>(count), rows.data()};
  result.matches = static_cast<u_int>(sqlRows.size());
  return Answer(CODEC(tw_list_sql_result_v12), &result, cacheId, 0);
}

// Procedure 61 answers processStatus and processOutput when wait is set, and otherwise a zero
// status and no output.
Reply DefinitionStore::Process(const RpcCall &rpc) {
  Decoded<tw_process_args_v12> args(CODEC(tw_process_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_process_result_v12 result{};
  std::string keep;
  if (args->wait != 0) {
    result.return_status = processStatus;
    result.output = Counted(processOutput.c_str(), keep);
  }
  return Answer(CODEC(tw_process_result_v12), &result, cacheId, 0);
}

// Procedure 45 answers one chunk of the named serverFiles entry, starting at the offset in the
// control record's long_2. It returns the offset reached and a last-chunk flag, and fileChunk
// bounds the chunk size (0: the rest).
Reply DefinitionStore::ServerFile(const RpcCall &rpc) {
  Decoded<tw_file_args_v12> args(CODEC(tw_file_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_text_result_v12 result{};
  // An unknown name keeps this flag, with empty text and kNoSuchFile.
  result.control.last_chunk = 1;
  auto found = serverFiles.find(args->name);
  std::string chunk;
  if (found != serverFiles.end()) {
    const std::string &bytes = found->second;
    // A negative offset counts as 0, and an offset past the end as the end.
    size_t offset = std::min(static_cast<size_t>(std::max(args->control.long_2, 0)), bytes.size());
    // For example, a 10-byte entry, fileChunk 4 and offset 8 give 2 bytes, long_2 10 and the
    // last-chunk flag.
    chunk = bytes.substr(offset, fileChunk != 0 ? fileChunk : bytes.size());
    result.control.long_2 = static_cast<int>(offset + chunk.size());
    result.control.last_chunk = offset + chunk.size() >= bytes.size() ? 1 : 0;
  }
  // An empty chunk is sent with a null pointer.
  result.text = {static_cast<u_int>(chunk.size()), chunk.empty() ? nullptr : chunk.data()};
  const int32_t error = found == serverFiles.end() ? kNoSuchFile : 0;
  EmptyTexts(&result.control);
  // The control record keeps the long_2 and last-chunk values set above; its cache id and status
  // are filled in here by hand.
  result.control.cache_id = cacheId;
  OneError status(error);
  result.status = status.List();
  return Encoded(CODEC(tw_text_result_v12), &result);
}

// ---- the server's menu expansions ---------------------------------------------------

bool DefinitionStore::StoredMenu(const std::string &name,
                                 std::unique_ptr<Decoded<tw_menu_record>> *menu) {
  // The caller holds the lock. Returns false for an unknown name or a record that does not decode;
  // `menu` owns the decoded record, so an answer pointing into it stays valid until it is encoded.
  auto found = menus.find(name);
  if (found == menus.end()) return false;
  *menu = std::make_unique<Decoded<tw_menu_record>>(CODEC(tw_menu_record), found->second);
  return (*menu)->ok();
}

// Procedure 55 finds the menu named by the query's form, or answers kNoSuchMenu.
Reply DefinitionStore::ExpandQuery(const RpcCall &rpc) {
  Decoded<tw_expand_query_args_v12> args(CODEC(tw_expand_query_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_expand_query_result_v12 result{};
  std::unique_ptr<Decoded<tw_menu_record>> menu;
  if (!StoredMenu(NameOf(args->query.form), &menu))
    return Answer(CODEC(tw_expand_query_result_v12), &result, cacheId, kNoSuchMenu);
  // Only a menu of type 1 gives its items; any other type answers an empty list with status 0.
  if ((*menu)->menu.type == 1) result.items = (*menu)->menu.tw_menu_u.items;
  return Answer(CODEC(tw_expand_query_result_v12), &result, cacheId, 0);
}

// Procedure 108 answers the whole stored menu named in the request, or kNoSuchMenu.
Reply DefinitionStore::ExpandServerSide(const RpcCall &rpc) {
  Decoded<tw_expand_ss_args_v12> args(CODEC(tw_expand_ss_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_menu_result_v12 result{};
  std::unique_ptr<Decoded<tw_menu_record>> menu;
  if (!StoredMenu(NameOf(args->name), &menu))
    return Answer(CODEC(tw_menu_result_v12), &result, cacheId, kNoSuchMenu);
  result.menu = (*menu)->menu;
  return Answer(CODEC(tw_menu_result_v12), &result, cacheId, 0);
}

// Procedure 118 reads a menu from the request. Only type 6 is served, and it is answered with the
// stored menu named by dictionaryMenu; anything else answers kNoSuchMenu.
Reply DefinitionStore::ExpandDictionary(const RpcCall &rpc) {
  Decoded<tw_menu_result_v12> args(CODEC(tw_menu_result_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  tw_menu_result_v12 result{};
  std::unique_ptr<Decoded<tw_menu_record>> menu;
  if (args->menu.type != 6 || !StoredMenu(dictionaryMenu, &menu))
    return Answer(CODEC(tw_menu_result_v12), &result, cacheId, kNoSuchMenu);
  result.menu = (*menu)->menu;
  return Answer(CODEC(tw_menu_result_v12), &result, cacheId, 0);
}

}  // namespace qxtest
