// The test server's rewriting of older-protocol calls into protocol 12 and
// of protocol-12 replies back. Every older layout is read with the
// server's own generated codecs (tw_wire.x, tw_older.x); the rewrite works
// on the bytes, member by member, so that the protocol-12 handler reads
// exactly what the client sent.
#include "qxtest/older_layouts.h"

#include <rpc/rpc.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "qxcrypto/text_cipher.h"
#include "qxtest/server_records.h"
#include "tw_older.h"
#include "tw_older_admin.h"
#include "tw_older_rules.h"
#include "tw_older_definitions.h"
#include "tw_older_menus.h"
#include "tw_older_v7.h"

namespace qxtest {

namespace {

using Bytes = std::vector<uint8_t>;

enum class Generation { G1, G2, G3 };

Generation GenerationOf(uint32_t version) {
  return version <= 10 ? Generation::G1 : version == 11 ? Generation::G2 : Generation::G3;
}

// Decodes a T at `at`; `end` receives the offset after it.
template <typename T>
bool DecodeAt(xdrproc_t codec, const Bytes &in, size_t at, T *out, size_t *end) {
  std::memset(out, 0, sizeof *out);
  if (at > in.size()) return false;
  Bytes copy(in.begin() + static_cast<std::ptrdiff_t>(at), in.end());
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(copy.data()), static_cast<u_int>(copy.size()),
                XDR_DECODE);
  bool done = codec(&stream, out);
  *end = at + xdr_getpos(&stream);
  xdr_destroy(&stream);
  if (!done) xdr_free(codec, reinterpret_cast<char *>(out));
  return done;
}

template <typename T>
void Append(Bytes &out, xdrproc_t codec, T *record) {
  Reply encoded = Encoded(codec, record);
  out.insert(out.end(), encoded.bytes.begin(), encoded.bytes.end());
}

std::string Fixed(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

// The older generations' password field: scrambled under the operation
// time, at most 30 bytes.
std::string Unscrambled(const char *field, int32_t operationTime) {
  char text[31] = {};
  std::memcpy(text, field, 30);
  qx::crypto::UnscrambleText(qx::crypto::OperationTimeScrambleKey(operationTime), text);
  return text;
}

char *Text(std::string &kept) { return const_cast<char *>(kept.c_str()); }

// The numbers every generation shares.
template <typename To, typename From>
void CopyNumbers(To &to, const From &from) {
  to.cache_id = from.cache_id;
  to.operation_time = from.operation_time;
  to.authentication = from.authentication;
  to.server_log_kinds = from.server_log_kinds;
  to.session_variable_8 = from.session_variable_8;
  to.session_variable_7 = from.session_variable_7;
  to.time_out = from.time_out;
  to.long_1 = from.long_1;
  to.flags_1 = from.flags_1;
  to.flags_2 = from.flags_2;
  to.flags_3 = from.flags_3;
  to.flags_4 = from.flags_4;
  to.long_2 = from.long_2;
  to.last_chunk = from.last_chunk;
}

// An older control record at `at`, written as a generation-3 one.
bool ControlToNewest(const Bytes &in, size_t at, Generation g, size_t *end, Bytes &out,
                     OlderCall *seen) {
  tw_control_v12 newest{};
  EmptyTexts(&newest);
  std::string user, password, locale;
  auto note = [&](int32_t cacheId) {
    if (seen == nullptr) return;
    seen->user = user;
    seen->password = password;
    seen->locale = locale;
    seen->cacheId = cacheId;
  };
  if (g == Generation::G1) {
    tw_control_v7 older;
    if (!DecodeAt(CODEC(tw_control_v7), in, at, &older, end)) return false;
    CopyNumbers(newest, older);
    user = Fixed(older.user, sizeof older.user);
    password = Unscrambled(older.password, older.operation_time);
    locale = Fixed(older.locale, sizeof older.locale);
    newest.user = Text(user);
    newest.locale = Text(locale);
    note(older.cache_id);
    Append(out, CODEC(tw_control_v12), &newest);
    xdr_free(CODEC(tw_control_v7), reinterpret_cast<char *>(&older));
    return true;
  }
  tw_control_v11 older;
  if (!DecodeAt(CODEC(tw_control_v11), in, at, &older, end)) return false;
  CopyNumbers(newest, older);
  user = Fixed(older.user, sizeof older.user);
  password = Unscrambled(older.password, older.operation_time);
  locale = older.locale;
  newest.user = Text(user);
  newest.locale = older.locale;
  newest.charset = older.charset;
  newest.time_zone = older.time_zone;
  newest.date_format = older.date_format;
  newest.time_format = older.time_format;
  newest.separators = older.separators;
  newest.client_properties = older.client_properties;
  note(older.cache_id);
  Append(out, CODEC(tw_control_v12), &newest);
  xdr_free(CODEC(tw_control_v11), reinterpret_cast<char *>(&older));
  return true;
}

// A generation-3 control record at `at`, written in generation `g`.
bool ControlFromNewest(const Bytes &in, size_t at, Generation g, size_t *end, Bytes &out) {
  tw_control_v12 newest;
  if (!DecodeAt(CODEC(tw_control_v12), in, at, &newest, end)) return false;
  if (g == Generation::G1) {
    tw_control_v7 older{};
    CopyNumbers(older, newest);
    std::strncpy(older.locale, newest.locale, sizeof older.locale - 1);
    Append(out, CODEC(tw_control_v7), &older);
  } else {
    tw_control_v11 older{};
    CopyNumbers(older, newest);
    older.locale = newest.locale;
    older.charset = newest.charset;
    older.time_zone = newest.time_zone;
    older.date_format = newest.date_format;
    older.time_format = newest.time_format;
    older.separators = newest.separators;
    older.client_properties = newest.client_properties;
    Append(out, CODEC(tw_control_v11), &older);
  }
  xdr_free(CODEC(tw_control_v12), reinterpret_cast<char *>(&newest));
  return true;
}

void Rest(const Bytes &in, size_t from, Bytes &out) {
  if (from < in.size()) out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(from), in.end());
}

// How a procedure's older records differ from protocol 12.
enum class Form {
  Control,       // the control record only
  NoControl,     // no control record: the bytes are the same
  Name31,        // a fixed 31-byte user name right after the control record
  NameThen31,    // a 255-byte name, then a fixed 31-byte user name
  Groups,        // reply: group names of 31 bytes
  Bulk,          // queued calls or results, each with its control record
  Vui,           // reply: the view locale in 16 bytes, owner and last changer in 31
  Vuis,          // reply: the same as lists
  Container,     // reply: owner and last changer in 31 bytes
  Containers,    // reply: the same as lists
  Users,         // reply: user names in 31 bytes
  SetSchema,     // form kinds of 256-character table names, no audit, owner of 31
  CreateSchema,
  Schema,        // reply: the same, owners in 31 bytes
  Schemas,
  SetField,      // no option word after the create mode, attachment limits of two words
  CreateField,
  Field,         // reply: the same, owners in 31 bytes
  Fields,
  ListEntryV8,   // protocols 9 and 8: no locale flag
  ListSchemaV8,  // no property list
  ListSchemaAliasV8,
  ListContainerV8,
  DeleteContainerV8,  // no delete option
  Menu,          // reply: menu owner and last changer in 31 bytes
  Menus,         // reply: the same as lists
  Names31,       // reply: a name list of 31-byte names
  SchemaCandidates,  // reply: form kinds of 256-character table names
  FieldCandidates,   // request: the same; reply: attachment limits of two words
  Filter,        // reply: filter owner and last changer in 31 bytes
  Filters,       // reply: the same as lists
  ActiveLink,    // reply: active-link owner and last changer in 31 bytes
  ActiveLinks,
  Escalation,    // reply: escalation owner and last changer in 31 bytes
  Escalations,
  ListGroupV8,   // a password of at most 31 characters
  GroupsV7,      // reply: no category word after each group
  CreateUserV7,  // no control record, and none of the members protocol 10 appends
  CreateGroupV7,
  SetSchemaV8,   // protocols 8 and 9: no inheritance, archive or index names
  CreateSchemaV8,
  SchemaV8,
  SchemasV8,
  SetFieldV8,    // protocols 8 and 9: table limits without the sample form and server
  CreateFieldV8,
  FieldV8,
  FieldsV8,
  MenuV8,        // protocols 8 and 9: query menus without the sample form and server
  MenusV8,
  SetMenuV8,
  CreateMenuV8,
  ListMenuV7,    // the changed-since time alone
  MenuBodyV8,    // a menu alone
  QueryMenuV8,   // a query menu alone
  MenuItemsV8,   // reply: the items of an expanded query menu
  ExportV8,      // protocols 8 and 9: no workflow lock
  FieldCandidatesV8,  // reply: table limits without the sample form and server
  ListWorkflowV8,  // protocols 8 and 9: rule lists without the property list
  FilterV9,      // set and create requests, get replies: filter actions of 9
  FiltersV9,     // get-several replies: the same as lists
  FilterV8,      // filter actions of 8
  FiltersV8,
  ActiveLinkV8,  // active-link actions of 8 and 9
  ActiveLinksV8,
  EscalationV9,  // escalations: filter actions of 9
  EscalationsV9,
  EscalationV8,  // filter actions of 8
  EscalationsV8,
  ListEntryV7,   // protocol 7: the version-7 qualifier, no match-count word
  ListUserV7,    // protocol 7: no changed-since time
};

struct Row {
  uint32_t procedure;
  Form request;
  Form reply;
};

const Row kRows[] = {
    {1, Form::Control, Form::Control},     {2, Form::Control, Form::Control},
    {3, Form::Control, Form::Control},     {4, Form::Control, Form::Control},
    {5, Form::Control, Form::Control},     {6, Form::Control, Form::Control},
    {32, Form::Control, Form::Control},    {33, Form::Name31, Form::Groups},
    {36, Form::Control, Form::Control},    {37, Form::Control, Form::Control},
    {47, Form::Name31, Form::Control},     {57, Form::Control, Form::Control},
    {67, Form::Control, Form::Control},    {68, Form::Control, Form::Control},
    {69, Form::Control, Form::Control},    {71, Form::Control, Form::Control},
    {72, Form::Control, Form::Control},    {73, Form::Control, Form::Control},
    {80, Form::Control, Form::Control},    {90, Form::NoControl, Form::NoControl},
    {91, Form::NoControl, Form::NoControl}, {92, Form::NoControl, Form::NoControl},
    {93, Form::NoControl, Form::NoControl}, {97, Form::Control, Form::Control},
    {126, Form::NameThen31, Form::Control}, {127, Form::Control, Form::Control},
    {128, Form::Control, Form::Control},   {129, Form::Control, Form::Control},
    {132, Form::Control, Form::Control},   {133, Form::Control, Form::Control},
    {134, Form::Bulk, Form::Bulk},         {135, Form::Control, Form::Control},
    {46, Form::Control, Form::Users},
    // The definition procedures. An owner of at most 31 characters reads
    // the same as one of at most 255.
    {10, Form::Control, Form::Control},    {11, Form::Control, Form::Control},
    {15, Form::Control, Form::Control},    {43, Form::Control, Form::Control},
    {56, Form::Control, Form::Control},    {60, Form::Control, Form::Control},
    {62, Form::Control, Form::Vui},        {63, Form::Control, Form::Control},
    {64, Form::Control, Form::Control},    {65, Form::Control, Form::Control},
    {66, Form::Control, Form::Control},    {74, Form::Control, Form::Container},
    {75, Form::Control, Form::Control},    {76, Form::Control, Form::Control},
    {77, Form::Control, Form::Control},    {78, Form::Control, Form::Control},
    {85, Form::Control, Form::Containers}, {88, Form::Control, Form::Vuis},
    {101, Form::Control, Form::Control},
    {7, Form::Control, Form::Schema},      {8, Form::SetSchema, Form::Control},
    {9, Form::CreateSchema, Form::Control}, {86, Form::Control, Form::Schemas},
    {12, Form::Control, Form::Field},      {13, Form::SetField, Form::Control},
    {14, Form::CreateField, Form::Control}, {79, Form::Control, Form::Fields},
    // The character-menu procedures: menu owners of at most 31 characters
    // read the same as ones of at most 255.
    {16, Form::Control, Form::Menu},       {17, Form::Control, Form::Control},
    {18, Form::Control, Form::Control},    {19, Form::Control, Form::Control},
    {20, Form::Control, Form::Control},    {45, Form::Control, Form::Control},
    {55, Form::Control, Form::Control},    {59, Form::Control, Form::Control},
    {61, Form::Control, Form::Control},    {87, Form::Control, Form::Menus},
    {108, Form::Control, Form::Control},   {118, Form::Control, Form::Control},
    {125, Form::Control, Form::Control},
    // The administration procedures.
    {34, Form::Control, Form::Control},    {35, Form::Control, Form::Control},
    {124, Form::Control, Form::Control},   {53, Form::Control, Form::Control},
    {54, Form::Control, Form::Control},    {81, Form::Control, Form::Control},
    {94, Form::Control, Form::Control},    {102, Form::Control, Form::Control},
    {103, Form::Control, Form::Control},   {104, Form::Control, Form::Names31},
    {106, Form::Control, Form::SchemaCandidates},
    {107, Form::FieldCandidates, Form::FieldCandidates},
    {115, Form::Control, Form::Control},   {123, Form::Control, Form::Control},
    // The filter procedures: owners of at most 31 characters read the same
    // as ones of at most 255.
    {21, Form::Control, Form::Filter},     {22, Form::Control, Form::Control},
    {23, Form::Control, Form::Control},    {24, Form::Control, Form::Control},
    {25, Form::Control, Form::Control},    {83, Form::Control, Form::Filters},
    {38, Form::Control, Form::ActiveLink}, {39, Form::Control, Form::Control},
    {40, Form::Control, Form::Control},    {41, Form::Control, Form::Control},
    {42, Form::Control, Form::Control},    {82, Form::Control, Form::ActiveLinks},
    {48, Form::Control, Form::Escalation}, {49, Form::Control, Form::Control},
    {50, Form::Control, Form::Control},    {51, Form::Control, Form::Control},
    {52, Form::Control, Form::Control},    {84, Form::Control, Form::Escalations},
};

// The requests of protocols 9 and 8 that differ from protocol 10.
const std::pair<uint32_t, Form> kBelow10[] = {
    {5, Form::ListEntryV8},         {11, Form::ListSchemaV8}, {101, Form::ListSchemaAliasV8},
    {78, Form::ListContainerV8},    {77, Form::DeleteContainerV8},
    {33, Form::ListGroupV8},        {90, Form::CreateUserV7},  {92, Form::CreateGroupV7},
    {8, Form::SetSchemaV8},         {9, Form::CreateSchemaV8},
    {13, Form::SetFieldV8},         {14, Form::CreateFieldV8},
    {73, Form::ListEntryV8},
    {17, Form::SetMenuV8},          {18, Form::CreateMenuV8},  {19, Form::DeleteContainerV8},
    {20, Form::ListMenuV7},         {55, Form::QueryMenuV8},   {118, Form::MenuBodyV8},
    {34, Form::ExportV8},
    {24, Form::DeleteContainerV8},  {41, Form::DeleteContainerV8}, {51, Form::DeleteContainerV8},
    {25, Form::ListWorkflowV8},     {42, Form::ListWorkflowV8},    {52, Form::ListWorkflowV8},
    {22, Form::FilterV9},           {23, Form::FilterV9},
    {39, Form::ActiveLinkV8},       {40, Form::ActiveLinkV8},
    {49, Form::EscalationV9},       {50, Form::EscalationV9},
};

// The requests of protocol 8 that differ from protocol 9.
const std::pair<uint32_t, Form> kBelow9[] = {
    {22, Form::FilterV8},           {23, Form::FilterV8},
    {49, Form::EscalationV8},       {50, Form::EscalationV8},
};

// The requests of protocol 7 that differ from protocol 8 in more than the
// bounds of their names (a name within the older bound reads the same).
const std::pair<uint32_t, Form> kBelow8[] = {
    {5, Form::ListEntryV7},         {46, Form::ListUserV7},
};

// The replies of protocol 7 that differ from protocol 8.
const std::pair<uint32_t, Form> kRepliesBelow8[] = {
    {5, Form::ListEntryV7},
};

// The replies of protocols 9 and 8 that differ from protocol 10.
const std::pair<uint32_t, Form> kRepliesBelow10[] = {
    {33, Form::GroupsV7},           {7, Form::SchemaV8},       {86, Form::SchemasV8},
    {12, Form::FieldV8},            {79, Form::FieldsV8},
    {16, Form::MenuV8},             {87, Form::MenusV8},       {55, Form::MenuItemsV8},
    {108, Form::MenuBodyV8},        {118, Form::MenuBodyV8},
    {107, Form::FieldCandidatesV8},
    {21, Form::FilterV9},           {83, Form::FiltersV9},
    {38, Form::ActiveLinkV8},       {82, Form::ActiveLinksV8},
    {48, Form::EscalationV9},       {84, Form::EscalationsV9},
};

// The replies of protocol 8 that differ from protocol 9.
const std::pair<uint32_t, Form> kRepliesBelow9[] = {
    {21, Form::FilterV8},           {83, Form::FiltersV8},
    {48, Form::EscalationV8},       {84, Form::EscalationsV8},
};

Form ReplyForm(const Row &row, uint32_t version) {
  if (version <= 7)
    for (const auto &[procedure, form] : kRepliesBelow8)
      if (procedure == row.procedure) return form;
  if (version <= 8)
    for (const auto &[procedure, form] : kRepliesBelow9)
      if (procedure == row.procedure) return form;
  if (version <= 9)
    for (const auto &[procedure, form] : kRepliesBelow10)
      if (procedure == row.procedure) return form;
  return row.reply;
}

Form RequestForm(const Row &row, uint32_t version) {
  if (version <= 7)
    for (const auto &[procedure, form] : kBelow8)
      if (procedure == row.procedure) return form;
  if (version <= 8)
    for (const auto &[procedure, form] : kBelow9)
      if (procedure == row.procedure) return form;
  if (version <= 9)
    for (const auto &[procedure, form] : kBelow10)
      if (procedure == row.procedure) return form;
  return row.request;
}

const Row *RowOf(uint32_t procedure) {
  for (const Row &row : kRows)
    if (row.procedure == procedure) return &row;
  return nullptr;
}

constexpr size_t kName31Wire = 32;    // opaque[31] and its padding
constexpr size_t kNameWire = 256;     // opaque[255] and its padding

bool Widen(const Bytes &in, size_t at, Bytes &out) {
  if (in.size() < at + kName31Wire) return false;
  Bytes name(kNameWire, 0);
  std::memcpy(name.data(), in.data() + at, 31);
  out.insert(out.end(), name.begin(), name.end());
  return true;
}

bool BulkToNewest(const Bytes &in, Generation g, Bytes &out, OlderCall *seen) {
  size_t at = 0;
  if (!ControlToNewest(in, 0, g, &at, out, seen)) return false;
  if (in.size() < at + 4) return false;
  uint32_t count = GetUint32(in, at);
  PutUint32(out, count);
  at += 4;
  for (uint32_t i = 0; i < count; ++i) {
    size_t end = 0;
    bool read;
    if (g == Generation::G1) {
      tw_bulk_call_v10 call;
      read = DecodeAt(CODEC(tw_bulk_call_v10), in, at, &call, &end);
      if (read) xdr_free(CODEC(tw_bulk_call_v10), reinterpret_cast<char *>(&call));
    } else {
      tw_bulk_call_v11 call;
      read = DecodeAt(CODEC(tw_bulk_call_v11), in, at, &call, &end);
      if (read) xdr_free(CODEC(tw_bulk_call_v11), reinterpret_cast<char *>(&call));
    }
    if (!read) return false;
    PutUint32(out, GetUint32(in, at));
    OlderCall item;
    size_t body = 0;
    if (!ControlToNewest(in, at + 4, g, &body, out, &item)) return false;
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(body),
               in.begin() + static_cast<std::ptrdiff_t>(end));
    if (seen != nullptr) {
      seen->itemUsers.push_back(item.user);
      seen->itemLocales.push_back(item.locale);
    }
    at = end;
  }
  return at == in.size();
}

bool BulkFromNewest(const Bytes &in, Generation g, Bytes &out) {
  size_t at = 0;
  if (!ControlFromNewest(in, 0, g, &at, out)) return false;
  tw_status_list status;
  size_t end = 0;
  if (!DecodeAt(CODEC(tw_status_list), in, at, &status, &end)) return false;
  xdr_free(CODEC(tw_status_list), reinterpret_cast<char *>(&status));
  out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
             in.begin() + static_cast<std::ptrdiff_t>(end));
  at = end;
  if (in.size() < at + 4) return false;
  uint32_t count = GetUint32(in, at);
  PutUint32(out, count);
  at += 4;
  for (uint32_t i = 0; i < count; ++i) {
    tw_bulk_return item;
    if (!DecodeAt(CODEC(tw_bulk_return), in, at, &item, &end)) return false;
    xdr_free(CODEC(tw_bulk_return), reinterpret_cast<char *>(&item));
    PutUint32(out, GetUint32(in, at));
    size_t body = 0;
    if (!ControlFromNewest(in, at + 4, g, &body, out)) return false;
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(body),
               in.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  return true;
}

// The group list with 31-byte names; below protocol 10 without the category
// word of each group.
bool GroupsFromNewest(const Bytes &in, Generation g, bool withCategory, Bytes &out) {
  tw_get_list_group_result_v12 newest;
  size_t end = 0;
  if (!DecodeAt(CODEC(tw_get_list_group_result_v12), in, 0, &newest, &end)) return false;
  std::vector<tw_group_info_v10> groups(newest.groups.groups_len);
  std::vector<std::vector<char>> names(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    const tw_group_info_v12 &from = newest.groups.groups_val[i];
    names[i].assign(size_t{from.names.names_len} * sizeof(tw_name31), 0);
    for (u_int j = 0; j < from.names.names_len; ++j)
      std::memcpy(names[i].data() + j * sizeof(tw_name31), from.names.names_val[j], 30);
    groups[i] = {from.id, from.type,
                 {from.names.names_len, reinterpret_cast<tw_name31 *>(names[i].data())},
                 from.category};
  }
  Bytes control;
  size_t controlEnd = 0;
  bool done = ControlFromNewest(in, 0, g, &controlEnd, control);
  if (done) {
    out = control;
    PutUint32(out, static_cast<uint32_t>(groups.size()));
    for (tw_group_info_v10 &group : groups) {
      if (withCategory) {
        Append(out, CODEC(tw_group_info_v10), &group);
      } else {
        tw_group_info_v7 older{group.id, group.type, {group.names.names_len, group.names.names_val}};
        Append(out, CODEC(tw_group_info_v7), &older);
      }
    }
    Append(out, CODEC(tw_status_list), &newest.status);
  }
  xdr_free(CODEC(tw_get_list_group_result_v12), reinterpret_cast<char *>(&newest));
  return done;
}

// Whether `in` holds exactly one T.
template <typename T>
bool Whole(xdrproc_t codec, const Bytes &in) {
  T record;
  size_t end = 0;
  if (!DecodeAt(codec, in, 0, &record, &end)) return false;
  xdr_free(codec, reinterpret_cast<char *>(&record));
  return end == in.size();
}

char kEmpty[] = "";

// The user and group creation of protocols 7 to 9, with the members that
// protocol 10 appends left empty.
bool CreateUserToNewest(const Bytes &in, Bytes &out) {
  tw_create_user_args_v7 older;
  size_t end = 0;
  if (!DecodeAt(CODEC(tw_create_user_args_v7), in, 0, &older, &end)) return false;
  tw_create_user_args_v12 newest{older.host, older.access, older.user, older.argument_5,
                                 older.argument_6, older.argument_8,
                                 {older.numbers.numbers_len, older.numbers.numbers_val},
                                 {older.groups.groups_len, older.groups.groups_val},
                                 kEmpty, kEmpty, kEmpty};
  bool whole = end == in.size();
  if (whole) Append(out, CODEC(tw_create_user_args_v12), &newest);
  xdr_free(CODEC(tw_create_user_args_v7), reinterpret_cast<char *>(&older));
  return whole;
}

bool CreateGroupToNewest(const Bytes &in, Bytes &out) {
  tw_create_group_args_v7 older;
  size_t end = 0;
  if (!DecodeAt(CODEC(tw_create_group_args_v7), in, 0, &older, &end)) return false;
  tw_create_group_args_v12 newest{older.host, older.access,  older.name, older.group_id,
                                  older.value, 0, kEmpty};
  bool whole = end == in.size();
  if (whole) Append(out, CODEC(tw_create_group_args_v12), &newest);
  xdr_free(CODEC(tw_create_group_args_v7), reinterpret_cast<char *>(&older));
  return whole;
}

// ---- replies whose older form has narrower names ----------------------------

// Storage of the narrowed lists while the older reply is encoded.
using Kept = std::vector<std::vector<char>>;

// A fixed text cut to the older width: at most N - 1 bytes and a NUL.
template <size_t N, size_t W>
void Cut(const char (&from)[W], char (&to)[N]) {
  std::memset(to, 0, N);
  std::memcpy(to, from, strnlen(from, N - 1));
}

// A list of fixed texts cut to the older width; the items live in `kept`.
template <size_t N, size_t W>
char (*CutList(const char (*from)[W], u_int count, Kept &kept))[N] {
  kept.emplace_back(size_t{count} * N + 1, 0);
  auto *items = reinterpret_cast<char (*)[N]>(kept.back().data());
  for (u_int i = 0; i < count; ++i) Cut(from[i], items[i]);
  return items;
}

// A protocol-12 reply {control, ..., status} rewritten as the older control
// record, the part between written in its older form `Body` by `narrow`,
// and the status list.
template <typename Newest, typename Body, typename Narrow>
bool NarrowReply(const Bytes &in, Generation g, Bytes &out, xdrproc_t newestCodec,
                 xdrproc_t bodyCodec, Narrow narrow) {
  Newest newest;
  size_t end = 0;
  if (!DecodeAt(newestCodec, in, 0, &newest, &end)) return false;
  size_t controlEnd = 0;
  bool done = ControlFromNewest(in, 0, g, &controlEnd, out);
  if (done) {
    Body body{};
    Kept kept;
    narrow(newest, body, kept);
    Append(out, bodyCodec, &body);
    Append(out, CODEC(tw_status_list), &newest.status);
  }
  xdr_free(newestCodec, reinterpret_cast<char *>(&newest));
  return done;
}

void NarrowVui(const tw_vui_record &from, tw_vui_record_v11 &to) {
  std::memcpy(to.name, from.name, sizeof to.name);
  Cut(from.locale, to.locale);
  to.type = from.type;
  to.props = from.props;
  to.help = from.help;
  to.timestamp = from.timestamp;
  Cut(from.owner, to.owner);
  Cut(from.last_changed, to.last_changed);
  to.diary = from.diary;
}

void NarrowContainer(const tw_container_record &from, tw_container_record_v11 &to) {
  to.perms = from.perms;
  to.sub_admins.sub_admins_len = from.sub_admins.sub_admins_len;
  to.sub_admins.sub_admins_val = from.sub_admins.sub_admins_val;
  to.owners = from.owners;
  to.label = from.label;
  to.description = from.description;
  to.type = from.type;
  to.refs = from.refs;
  to.help = from.help;
  to.timestamp = from.timestamp;
  Cut(from.owner, to.owner);
  Cut(from.last_changed, to.last_changed);
  to.diary = from.diary;
  to.props = from.props;
}

// Copies a counted list member of the same name and item type.
#define TW_SAME_LIST(to, from, member) \
  (to).member.member##_len = (from).member.member##_len; \
  (to).member.member##_val = (from).member.member##_val
// Cuts a counted list of fixed texts to the older width.
#define TW_CUT_LIST(to, from, member, kept)                 \
  (to).member.member##_len = (from).member.member##_len;   \
  (to).member.member##_val = CutList<sizeof *(to).member.member##_val>( \
      (from).member.member##_val, (from).member.member##_len, kept)


// ---- form kinds and field limits of protocols 10 and 11 ----------------------

constexpr size_t kOlderTableName = 256;

void WidenSchema(const tw_compound_v8 &from, tw_compound &to) {
  to.type = from.type;
  const auto &in = from.tw_compound_v8_u;
  auto &out = to.tw_compound_u;
  if (from.type == 2) out.join = in.join;
  if (from.type == 3) {
    std::memcpy(out.view.table_name, in.view.table_name, kOlderTableName);
    std::memcpy(out.view.key_field, in.view.key_field, sizeof out.view.key_field);
  }
  if (from.type == 5) {
    std::memcpy(out.vendor.vendor_name, in.vendor.vendor_name, sizeof out.vendor.vendor_name);
    std::memcpy(out.vendor.table_name, in.vendor.table_name, kOlderTableName);
  }
}

void NarrowSchema(const tw_compound &from, tw_compound_v8 &to) {
  to.type = from.type;
  const auto &in = from.tw_compound_u;
  auto &out = to.tw_compound_v8_u;
  if (from.type == 2) out.join = in.join;
  if (from.type == 3) {
    Cut(in.view.table_name, out.view.table_name);
    std::memcpy(out.view.key_field, in.view.key_field, sizeof out.view.key_field);
  }
  if (from.type == 5) {
    std::memcpy(out.vendor.vendor_name, in.vendor.vendor_name, sizeof out.vendor.vendor_name);
    Cut(in.vendor.table_name, out.vendor.table_name);
  }
}

// Every arm but the attachment's has the same type in both unions.
static_assert(sizeof(tw_field_limit::tw_field_limit_u) ==
              sizeof(tw_field_limit_v10::tw_field_limit_v10_u));

void WidenLimit(const tw_field_limit_v10 &from, tw_field_limit &to) {
  to.data_type = from.data_type;
  std::memcpy(&to.tw_field_limit_u, &from.tw_field_limit_v10_u, sizeof to.tw_field_limit_u);
  if (from.data_type == 11) {
    const tw_attach_limits_v10 &in = from.tw_field_limit_v10_u.attachment;
    to.tw_field_limit_u.attachment = {in.max_size, in.type, 0};
  }
}

void NarrowLimit(const tw_field_limit &from, tw_field_limit_v10 &to) {
  to.data_type = from.data_type;
  std::memcpy(&to.tw_field_limit_v10_u, &from.tw_field_limit_u, sizeof to.tw_field_limit_v10_u);
  if (from.data_type == 11) {
    const tw_attach_limits &in = from.tw_field_limit_u.attachment;
    to.tw_field_limit_v10_u.attachment = {in.max_size, in.type};
  }
}

// Limits of protocols 8 and 9: those of protocol 10 but the table's, which
// has no sample form and server. Every other arm has the same type in both
// unions and fits either.
void TableToV8(const tw_field_limit_v10 &from, tw_field_limit_v8 &to) {
  to.data_type = from.data_type;
  std::memcpy(&to.tw_field_limit_v8_u, &from.tw_field_limit_v10_u,
              std::min(sizeof to.tw_field_limit_v8_u, sizeof from.tw_field_limit_v10_u));
  if (from.data_type != 33) return;
  const tw_table_limits &in = from.tw_field_limit_v10_u.table;
  tw_table_limits_v8 &out = to.tw_field_limit_v8_u.table;
  out = {in.columns, in.qualifier, in.max_rows, {}, {}};
  std::memcpy(out.form, in.form, sizeof out.form);
  std::memcpy(out.server, in.server, sizeof out.server);
}

void TableFromV8(const tw_field_limit_v8 &from, tw_field_limit_v10 &to) {
  to.data_type = from.data_type;
  std::memset(&to.tw_field_limit_v10_u, 0, sizeof to.tw_field_limit_v10_u);
  std::memcpy(&to.tw_field_limit_v10_u, &from.tw_field_limit_v8_u,
              std::min(sizeof to.tw_field_limit_v10_u, sizeof from.tw_field_limit_v8_u));
  if (from.data_type != 33) return;
  const tw_table_limits_v8 &in = from.tw_field_limit_v8_u.table;
  tw_table_limits &out = to.tw_field_limit_v10_u.table;
  out = tw_table_limits{};
  out.columns = in.columns;
  out.qualifier = in.qualifier;
  out.max_rows = in.max_rows;
  std::memcpy(out.form, in.form, sizeof out.form);
  std::memcpy(out.server, in.server, sizeof out.server);
}

void WidenLimit(const tw_field_limit_v8 &from, tw_field_limit &to) {
  tw_field_limit_v10 middle;
  TableFromV8(from, middle);
  WidenLimit(middle, to);
}

void NarrowLimit(const tw_field_limit &from, tw_field_limit_v8 &to) {
  tw_field_limit_v10 middle;
  NarrowLimit(from, middle);
  TableToV8(middle, to);
}

// The members that a definition keeps in every protocol.
#define TW_SAME(to, from, member) (to).member = (from).member

void WidenDefinition(const tw_schema_definition_v11 &from, tw_schema_definition &to) {
  WidenSchema(from.schema, to.schema);
  TW_SAME(to, from, inheritance);
  TW_SAME(to, from, permissions);
  TW_SAME(to, from, sub_admin);
  TW_SAME(to, from, list_fields);
  TW_SAME(to, from, sort);
  TW_SAME(to, from, indexes);
  TW_SAME(to, from, archive);
  to.audit = tw_audit{};
  TW_SAME(to, from, default_vui);
  TW_SAME(to, from, help);
  TW_SAME(to, from, owner);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}

void NarrowForm(const tw_form_record &from, tw_form_record_v11 &to) {
  NarrowSchema(from.schema, to.schema);
  TW_SAME(to, from, inheritance);
  TW_SAME(to, from, permissions);
  TW_SAME(to, from, sub_admin);
  TW_SAME(to, from, list_fields);
  TW_SAME(to, from, sort);
  TW_SAME(to, from, indexes);
  TW_SAME(to, from, archive);
  std::memcpy(to.default_vui, from.default_vui, sizeof to.default_vui);
  TW_SAME(to, from, help);
  TW_SAME(to, from, timestamp);
  Cut(from.owner, to.owner);
  Cut(from.last_changed, to.last_changed);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}

// Indexes of protocols 8 and 9 have no name and no trailing word; the
// copies live in `kept`.
template <typename To, typename From>
To *CopyIndexes(const From *from, u_int count, Kept &kept) {
  kept.emplace_back(size_t{count} * sizeof(To) + 1, 0);
  auto *items = reinterpret_cast<To *>(kept.back().data());
  for (u_int i = 0; i < count; ++i) {
    items[i].field_count = from[i].field_count;
    std::memcpy(items[i].field_ids, from[i].field_ids, sizeof items[i].field_ids);
    items[i].unique = from[i].unique;
  }
  return items;
}

tw_index_list WidenIndexes(const tw_index_list_v7 &from, Kept &kept) {
  return {from.tw_index_list_v7_len,
          CopyIndexes<tw_index>(from.tw_index_list_v7_val, from.tw_index_list_v7_len, kept)};
}

tw_index_list_v7 NarrowIndexes(const tw_index_list &from, Kept &kept) {
  return {from.tw_index_list_len,
          CopyIndexes<tw_index_v7>(from.tw_index_list_val, from.tw_index_list_len, kept)};
}

void WidenDefinitionV8(const tw_schema_definition_v8 &from, tw_schema_definition &to,
                       Kept &kept) {
  WidenSchema(from.schema, to.schema);
  to.inheritance = {};
  TW_SAME(to, from, permissions);
  TW_SAME(to, from, sub_admin);
  TW_SAME(to, from, list_fields);
  TW_SAME(to, from, sort);
  to.indexes = WidenIndexes(from.indexes, kept);
  to.archive = tw_archive{};
  to.audit = tw_audit{};
  TW_SAME(to, from, default_vui);
  TW_SAME(to, from, help);
  TW_SAME(to, from, owner);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}

void NarrowFormV8(const tw_form_record &from, tw_form_record_v8 &to, Kept &kept) {
  NarrowSchema(from.schema, to.schema);
  TW_SAME(to, from, permissions);
  TW_SAME(to, from, sub_admin);
  TW_SAME(to, from, list_fields);
  TW_SAME(to, from, sort);
  to.indexes = NarrowIndexes(from.indexes, kept);
  std::memcpy(to.default_vui, from.default_vui, sizeof to.default_vui);
  TW_SAME(to, from, help);
  TW_SAME(to, from, timestamp);
  Cut(from.owner, to.owner);
  Cut(from.last_changed, to.last_changed);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}

template <typename To>
void NarrowField(const tw_field_record &from, To &to) {
  std::memcpy(to.name, from.name, sizeof to.name);
  TW_SAME(to, from, mapping);
  TW_SAME(to, from, data_type);
  TW_SAME(to, from, option);
  TW_SAME(to, from, create_mode);
  TW_SAME(to, from, default_value);
  TW_SAME(to, from, permissions);
  NarrowLimit(from.limit, to.limit);
  TW_SAME(to, from, display);
  TW_SAME(to, from, help);
  TW_SAME(to, from, timestamp);
  Cut(from.owner, to.owner);
  Cut(from.last_changed, to.last_changed);
  TW_SAME(to, from, diary);
}

// The field definition members from the mapping to the diary.
template <typename To, typename From>
void WidenFieldDefinition(const From &from, To &to) {
  TW_SAME(to, from, mapping);
  TW_SAME(to, from, option);
  TW_SAME(to, from, create_mode);
  to.bit_option = 0;
  TW_SAME(to, from, default_value);
  TW_SAME(to, from, permissions);
  WidenLimit(from.limit, to.limit);
  TW_SAME(to, from, display);
  TW_SAME(to, from, help);
  TW_SAME(to, from, owner);
  TW_SAME(to, from, diary);
}

// A list of records narrowed item by item; the items live in `kept`.
template <typename To, typename From, typename Narrow>
To *NarrowList(const From *from, u_int count, Kept &kept, Narrow narrow) {
  kept.emplace_back(size_t{count} * sizeof(To) + 1, 0);
  auto *items = reinterpret_cast<To *>(kept.back().data());
  for (u_int i = 0; i < count; ++i) narrow(from[i], items[i]);
  return items;
}

// ---- menus of protocols 8 and 9 -------------------------------------------------

// A new record of type T that lives in `kept`.
template <typename T>
T *KeptRecord(Kept &kept) {
  kept.emplace_back(sizeof(T), 0);
  return reinterpret_cast<T *>(kept.back().data());
}

// The members of the two menu forms by the names rpcgen gave them.
auto &Arms(tw_menu &menu) { return menu.tw_menu_u; }
const auto &Arms(const tw_menu &menu) { return menu.tw_menu_u; }
auto &Arms(tw_menu_v8 &menu) { return menu.tw_menu_v8_u; }
const auto &Arms(const tw_menu_v8 &menu) { return menu.tw_menu_v8_u; }
auto &Arms(tw_menu_item_body &body) { return body.tw_menu_item_body_u; }
const auto &Arms(const tw_menu_item_body &body) { return body.tw_menu_item_body_u; }
auto &Arms(tw_menu_item_body_v8 &body) { return body.tw_menu_item_body_v8_u; }
const auto &Arms(const tw_menu_item_body_v8 &body) { return body.tw_menu_item_body_v8_u; }
u_int &Count(tw_menu_items &items) { return items.tw_menu_items_len; }
u_int Count(const tw_menu_items &items) { return items.tw_menu_items_len; }
u_int &Count(tw_menu_items_v8 &items) { return items.tw_menu_items_v8_len; }
u_int Count(const tw_menu_items_v8 &items) { return items.tw_menu_items_v8_len; }
tw_menu_item *&Items(tw_menu_items &items) { return items.tw_menu_items_val; }
const tw_menu_item *Items(const tw_menu_items &items) { return items.tw_menu_items_val; }
tw_menu_item_v8 *&Items(tw_menu_items_v8 &items) { return items.tw_menu_items_v8_val; }
const tw_menu_item_v8 *Items(const tw_menu_items_v8 &items) { return items.tw_menu_items_v8_val; }

// A query menu in the other form: the members both forms have (protocol
// 12's sample form and server stay empty or are left behind).
template <typename To, typename From>
void QueryAcross(const From &from, To &to) {
  std::memcpy(to.form, from.form, sizeof to.form);
  std::memcpy(to.server, from.server, sizeof to.server);
  to.qualifier = from.qualifier;
  std::memcpy(to.label_fields, from.label_fields, sizeof to.label_fields);
  to.value_field = from.value_field;
  to.sort_on_label = from.sort_on_label;
}

// A menu in the other form, child menus included (they live in `kept`);
// the arms that every layout shares are the same records.
template <typename To, typename From>
void MenuAcross(const From &from, To &to, Kept &kept) {
  to.type = from.type;
  auto &out = Arms(to);
  const auto &in = Arms(from);
  switch (from.type) {
    case 1: {
      using Item = std::remove_reference_t<decltype(*Items(out.items))>;
      Count(out.items) = Count(in.items);
      Items(out.items) = NarrowList<Item>(
          Items(in.items), Count(in.items), kept, [&kept](const auto &item, Item &converted) {
            std::memcpy(converted.label, item.label, sizeof converted.label);
            converted.body.type = item.body.type;
            if (item.body.type == 1) Arms(converted.body).value = Arms(item.body).value;
            if (item.body.type == 2 && Arms(item.body).child != nullptr) {
              Arms(converted.body).child = KeptRecord<To>(kept);
              MenuAcross(*Arms(item.body).child, *Arms(converted.body).child, kept);
            }
          });
      break;
    }
    case 2: QueryAcross(in.query, out.query); break;
    case 3: out.file = in.file; break;
    case 4: out.sql = in.sql; break;
    case 5: out.server_side = in.server_side; break;
    case 6: out.dictionary = in.dictionary; break;
    default: break;
  }
}

// An older request {control, body}: the control record and the body
// written in protocol 12's layout by `widen`. The body must end the bytes.
template <typename Older, typename Newest, typename Widen>
bool WidenRequest(const Bytes &in, Generation g, Bytes &out, OlderCall *seen,
                  xdrproc_t olderCodec, xdrproc_t newestCodec, Widen widen) {
  size_t at = 0;
  if (!ControlToNewest(in, 0, g, &at, out, seen)) return false;
  Older older;
  size_t end = 0;
  if (!DecodeAt(olderCodec, in, at, &older, &end)) return false;
  bool whole = end == in.size();
  if (whole) {
    Newest newest{};
    widen(older, newest);
    Append(out, newestCodec, &newest);
  }
  xdr_free(olderCodec, reinterpret_cast<char *>(&older));
  return whole;
}

// The field requests of protocols 8 to 11, whose bodies differ in their
// limit's form only.
template <typename Older>
bool WidenSetField(const Bytes &in, Generation g, Bytes &out, OlderCall *seen, xdrproc_t codec) {
  return WidenRequest<Older, tw_set_field_body_v12>(
      in, g, out, seen, codec, CODEC(tw_set_field_body_v12),
      [](const Older &from, tw_set_field_body_v12 &to) {
        TW_SAME(to, from, form);
        TW_SAME(to, from, id);
        TW_SAME(to, from, new_name);
        TW_SAME(to, from, mask);
        WidenFieldDefinition(from, to);
      });
}

template <typename Older>
bool WidenCreateField(const Bytes &in, Generation g, Bytes &out, OlderCall *seen,
                      xdrproc_t codec) {
  return WidenRequest<Older, tw_create_field_body_v12>(
      in, g, out, seen, codec, CODEC(tw_create_field_body_v12),
      [](const Older &from, tw_create_field_body_v12 &to) {
        TW_SAME(to, from, form);
        TW_SAME(to, from, id);
        TW_SAME(to, from, reserved);
        TW_SAME(to, from, name);
        TW_SAME(to, from, data_type);
        WidenFieldDefinition(from, to);
      });
}

// The set (with its change mask and new name) and create requests of a
// menu below protocol 10, widened to protocol 12.
template <typename Older, typename Newest>
bool WidenMenuDefinition(const Bytes &in, Generation g, Bytes &out, OlderCall *seen,
                         xdrproc_t olderCodec, xdrproc_t newestCodec, Kept &kept) {
  return WidenRequest<Older, Newest>(
      in, g, out, seen, olderCodec, newestCodec, [&kept](const Older &from, Newest &to) {
        TW_SAME(to, from, name);
        if constexpr (std::is_same_v<Older, tw_set_menu_body_v8>) {
          TW_SAME(to, from, mask);
          TW_SAME(to, from, new_name);
        }
        TW_SAME(to, from, refresh);
        MenuAcross(from.menu, to.menu, kept);
        TW_SAME(to, from, help);
        TW_SAME(to, from, owner);
        TW_SAME(to, from, diary);
        TW_SAME(to, from, props);
      });
}

// ---- the version-7 qualifier, widened to protocol 12's ----------------------

template <typename T>
T *Keep(Kept &kept) {
  kept.emplace_back(sizeof(T), 0);
  return reinterpret_cast<T *>(kept.back().data());
}

tw_qualifier *WidenQualifier(const tw_qualifier_v7 *from, Kept &kept);

tw_relop *WidenRelop(const tw_relop_v7 *from, Kept &kept);

void WidenOperand(const tw_operand_v7 &from, tw_operand &to, Kept &kept) {
  auto &f = from.tw_operand_v7_u;
  auto &t = to.tw_operand_u;
  to.tag = from.tag;
  switch (from.tag) {
    case 0: break;
    case 2: t.value = f.value; break;
    case 3: t.arith = WidenRelop(f.arith, kept); break;
    case 4: t.history = f.history; break;
    case 5:
      t.value_set.value_set_len = f.value_set.value_set_len;
      t.value_set.value_set_val = f.value_set.value_set_val;
      break;
    case 52: t.variable = f.variable; break;
    case 53:
      if (f.query != nullptr) {
        t.query = Keep<tw_query>(kept);
        std::memcpy(t.query->form, f.query->form, sizeof f.query->form);
        std::memcpy(t.query->server, f.query->server, sizeof f.query->server);
        t.query->qualifier = WidenQualifier(f.query->qualifier, kept);
        t.query->value_field = f.query->value_field;
        t.query->multi_match = f.query->multi_match;
      }
      break;
    default: t.field_id = f.field_id; break;
  }
}

tw_relop *WidenRelop(const tw_relop_v7 *from, Kept &kept) {
  if (from == nullptr) return nullptr;
  auto *to = Keep<tw_relop>(kept);
  to->operation = from->operation;
  WidenOperand(from->left, to->left, kept);
  WidenOperand(from->right, to->right, kept);
  return to;
}

void WidenQualifier(const tw_qualifier_v7 &from, tw_qualifier &to, Kept &kept) {
  auto &f = from.tw_qualifier_v7_u;
  auto &t = to.tw_qualifier_u;
  to.operation = from.operation;
  switch (from.operation) {
    case 1: case 2:
      t.both.left = WidenQualifier(f.both.left, kept);
      t.both.right = WidenQualifier(f.both.right, kept);
      break;
    case 3: t.negated = WidenQualifier(f.negated, kept); break;
    case 4: t.relation = WidenRelop(f.relation, kept); break;
    default: break;
  }
}

tw_qualifier *WidenQualifier(const tw_qualifier_v7 *from, Kept &kept) {
  if (from == nullptr) return nullptr;
  auto *to = Keep<tw_qualifier>(kept);
  WidenQualifier(*from, *to, kept);
  return to;
}

bool OlderRequest(Form form, const Bytes &in, Generation g, Bytes &out, OlderCall *seen) {
  Kept kept;
  switch (form) {
    case Form::SetSchemaV8:
      return WidenRequest<tw_set_schema_body_v8, tw_set_schema_body_v12>(
          in, g, out, seen, CODEC(tw_set_schema_body_v8), CODEC(tw_set_schema_body_v12),
          [&kept](const tw_set_schema_body_v8 &from, tw_set_schema_body_v12 &to) {
            TW_SAME(to, from, form);
            TW_SAME(to, from, mask);
            TW_SAME(to, from, new_name);
            WidenDefinitionV8(from.definition, to.definition, kept);
            to.final_word = 0;
          });
    case Form::CreateSchemaV8:
      return WidenRequest<tw_create_schema_body_v8, tw_create_schema_body_v12>(
          in, g, out, seen, CODEC(tw_create_schema_body_v8), CODEC(tw_create_schema_body_v12),
          [&kept](const tw_create_schema_body_v8 &from, tw_create_schema_body_v12 &to) {
            TW_SAME(to, from, form);
            WidenDefinitionV8(from.definition, to.definition, kept);
          });
    case Form::SetSchema:
      return WidenRequest<tw_set_schema_body_v11, tw_set_schema_body_v12>(
          in, g, out, seen, CODEC(tw_set_schema_body_v11), CODEC(tw_set_schema_body_v12),
          [](const tw_set_schema_body_v11 &from, tw_set_schema_body_v12 &to) {
            TW_SAME(to, from, form);
            TW_SAME(to, from, mask);
            TW_SAME(to, from, new_name);
            WidenDefinition(from.definition, to.definition);
            TW_SAME(to, from, final_word);
          });
    case Form::CreateSchema:
      return WidenRequest<tw_create_schema_body_v11, tw_create_schema_body_v12>(
          in, g, out, seen, CODEC(tw_create_schema_body_v11), CODEC(tw_create_schema_body_v12),
          [](const tw_create_schema_body_v11 &from, tw_create_schema_body_v12 &to) {
            TW_SAME(to, from, form);
            WidenDefinition(from.definition, to.definition);
          });
    case Form::SetField:
      return WidenSetField<tw_set_field_body_v11>(in, g, out, seen, CODEC(tw_set_field_body_v11));
    case Form::SetFieldV8:
      return WidenSetField<tw_set_field_body_v8>(in, g, out, seen, CODEC(tw_set_field_body_v8));
    case Form::CreateFieldV8:
      return WidenCreateField<tw_create_field_body_v8>(in, g, out, seen,
                                                       CODEC(tw_create_field_body_v8));
    case Form::CreateField:
      return WidenCreateField<tw_create_field_body_v11>(in, g, out, seen,
                                                        CODEC(tw_create_field_body_v11));
    case Form::ListEntryV8:
      return WidenRequest<tw_list_entry_body_v8, tw_list_entry_body_v12>(
          in, g, out, seen, CODEC(tw_list_entry_body_v8), CODEC(tw_list_entry_body_v12),
          [](const tw_list_entry_body_v8 &from, tw_list_entry_body_v12 &to) {
            TW_SAME(to, from, form);
            TW_SAME(to, from, qualifier);
            TW_SAME_LIST(to, from, fields);
            TW_SAME_LIST(to, from, sort);
            TW_SAME(to, from, first);
            TW_SAME(to, from, max);
            TW_SAME(to, from, want_matches);
          });
    case Form::ListEntryV7:
      return WidenRequest<tw_list_entry_body_v7, tw_list_entry_body_v12>(
          in, g, out, seen, CODEC(tw_list_entry_body_v7), CODEC(tw_list_entry_body_v12),
          [&kept](const tw_list_entry_body_v7 &from, tw_list_entry_body_v12 &to) {
            TW_SAME(to, from, form);
            WidenQualifier(from.qualifier, to.qualifier, kept);
            TW_SAME_LIST(to, from, fields);
            TW_SAME_LIST(to, from, sort);
            TW_SAME(to, from, first);
            TW_SAME(to, from, max);
            // The protocol-7 reply always carries the number of matches.
            to.want_matches = 1;
          });
    case Form::ListSchemaV8:
      return WidenRequest<tw_list_schema_body_v8, tw_list_schema_body_v12>(
          in, g, out, seen, CODEC(tw_list_schema_body_v8), CODEC(tw_list_schema_body_v12),
          [](const tw_list_schema_body_v8 &from, tw_list_schema_body_v12 &to) {
            TW_SAME(to, from, since);
            TW_SAME(to, from, name);
            TW_SAME(to, from, type);
            TW_SAME(to, from, field_ids);
          });
    case Form::ListSchemaAliasV8:
      return WidenRequest<tw_list_schema_alias_body_v8, tw_list_schema_alias_body_v12>(
          in, g, out, seen, CODEC(tw_list_schema_alias_body_v8),
          CODEC(tw_list_schema_alias_body_v12),
          [](const tw_list_schema_alias_body_v8 &from, tw_list_schema_alias_body_v12 &to) {
            TW_SAME(to, from, since);
            TW_SAME(to, from, name);
            TW_SAME(to, from, type);
            TW_SAME(to, from, field_ids);
            TW_SAME(to, from, second_name);
          });
    case Form::ListContainerV8:
      return WidenRequest<tw_list_container_body_v8, tw_list_container_body_v12>(
          in, g, out, seen, CODEC(tw_list_container_body_v8), CODEC(tw_list_container_body_v12),
          [](const tw_list_container_body_v8 &from, tw_list_container_body_v12 &to) {
            TW_SAME(to, from, since);
            TW_SAME_LIST(to, from, types);
            TW_SAME(to, from, attributes);
            TW_SAME(to, from, owners);
          });
    case Form::FieldCandidates:
      return WidenRequest<tw_field_candidates_request_v11, tw_field_candidates_request_v12>(
          in, g, out, seen, CODEC(tw_field_candidates_request_v11),
          CODEC(tw_field_candidates_request_v12),
          [](const tw_field_candidates_request_v11 &from, tw_field_candidates_request_v12 &to) {
            WidenSchema(from.form, to.form);
          });
    case Form::SetMenuV8:
      return WidenMenuDefinition<tw_set_menu_body_v8, tw_set_menu_body_v12>(
          in, g, out, seen, CODEC(tw_set_menu_body_v8), CODEC(tw_set_menu_body_v12), kept);
    case Form::CreateMenuV8:
      return WidenMenuDefinition<tw_create_menu_body_v8, tw_create_menu_body_v12>(
          in, g, out, seen, CODEC(tw_create_menu_body_v8), CODEC(tw_create_menu_body_v12), kept);
    case Form::ListMenuV7:
      return WidenRequest<tw_list_menu_body_v7, tw_list_menu_body_v12>(
          in, g, out, seen, CODEC(tw_list_menu_body_v7), CODEC(tw_list_menu_body_v12),
          [](const tw_list_menu_body_v7 &from, tw_list_menu_body_v12 &to) {
            TW_SAME(to, from, since);
          });
    case Form::QueryMenuV8:
      return WidenRequest<tw_menu_query_body_v8, tw_menu_query_body_v12>(
          in, g, out, seen, CODEC(tw_menu_query_body_v8), CODEC(tw_menu_query_body_v12),
          [](const tw_menu_query_body_v8 &from, tw_menu_query_body_v12 &to) {
            QueryAcross(from.query, to.query);
          });
    case Form::MenuBodyV8: {
      // The request of 118 is {control, menu, status}.
      size_t at = 0;
      if (!ControlToNewest(in, 0, g, &at, out, seen)) return false;
      tw_menu_v8 older;
      size_t end = 0;
      if (!DecodeAt(CODEC(tw_menu_v8), in, at, &older, &end)) return false;
      tw_menu newest{};
      MenuAcross(older, newest, kept);
      Append(out, CODEC(tw_menu), &newest);
      xdr_free(CODEC(tw_menu_v8), reinterpret_cast<char *>(&older));
      Rest(in, end, out);
      return true;
    }
    case Form::ListWorkflowV8:
      return WidenRequest<tw_list_workflow_body_v8, tw_list_workflow_body_v12>(
          in, g, out, seen, CODEC(tw_list_workflow_body_v8), CODEC(tw_list_workflow_body_v12),
          [](const tw_list_workflow_body_v8 &from, tw_list_workflow_body_v12 &to) {
            TW_SAME(to, from, form);
            TW_SAME(to, from, since);
          });
    case Form::ExportV8:
      return WidenRequest<tw_export_body_v8, tw_export_body_v12>(
          in, g, out, seen, CODEC(tw_export_body_v8), CODEC(tw_export_body_v12),
          [](const tw_export_body_v8 &from, tw_export_body_v12 &to) {
            TW_SAME_LIST(to, from, items);
            TW_SAME(to, from, display_tag);
            TW_SAME(to, from, vui_type);
          });
    case Form::DeleteContainerV8:
      return WidenRequest<tw_delete_container_body_v8, tw_name_option_body_v12>(
          in, g, out, seen, CODEC(tw_delete_container_body_v8), CODEC(tw_name_option_body_v12),
          [](const tw_delete_container_body_v8 &from, tw_name_option_body_v12 &to) {
            TW_SAME(to, from, name);
          });
    default:
      return false;
  }
}

// The lists that every older form of the several-forms reply shares; the
// inheritance, index and archive lists differ and are the caller's.
template <typename Body>
void NarrowSchemaLists(const tw_multiple_schemas_result_v12 &from, Body &to, Kept &kept) {
  TW_SAME_LIST(to, from, exists);
  TW_SAME_LIST(to, from, names);
  to.schemas.schemas_len = from.schemas.schemas_len;
  to.schemas.schemas_val = NarrowList<tw_compound_v8>(from.schemas.schemas_val,
                                                      from.schemas.schemas_len, kept, NarrowSchema);
  TW_SAME_LIST(to, from, permissions);
  TW_SAME_LIST(to, from, sub_admin);
  TW_SAME_LIST(to, from, list_fields);
  TW_SAME_LIST(to, from, sort);
  TW_SAME_LIST(to, from, default_vuis);
  TW_SAME_LIST(to, from, help);
  TW_SAME_LIST(to, from, timestamps);
  TW_CUT_LIST(to, from, owners, kept);
  TW_CUT_LIST(to, from, last_changed, kept);
  TW_SAME_LIST(to, from, diaries);
  TW_SAME_LIST(to, from, props);
}

// The field replies of protocols 8 to 11, whose bodies differ in their
// limits' form only.
template <typename Body>
bool NarrowFieldReply(const Bytes &in, Generation g, Bytes &out, xdrproc_t codec) {
  return NarrowReply<tw_get_field_result_v12, Body>(
      in, g, out, CODEC(tw_get_field_result_v12), codec,
      [](const tw_get_field_result_v12 &from, Body &to, Kept &) { NarrowField(from.field, to); });
}

template <typename Body, typename Limit>
bool NarrowFieldsReply(const Bytes &in, Generation g, Bytes &out, xdrproc_t codec) {
  return NarrowReply<tw_multiple_fields_result_v12, Body>(
      in, g, out, CODEC(tw_multiple_fields_result_v12), codec,
      [](const tw_multiple_fields_result_v12 &from, Body &to, Kept &kept) {
        TW_SAME_LIST(to, from, exists);
        TW_SAME_LIST(to, from, ids);
        TW_SAME_LIST(to, from, names);
        TW_SAME_LIST(to, from, mappings);
        TW_SAME_LIST(to, from, data_types);
        TW_SAME_LIST(to, from, options);
        TW_SAME_LIST(to, from, create_modes);
        TW_SAME_LIST(to, from, defaults);
        TW_SAME_LIST(to, from, permissions);
        to.limits.limits_len = from.limits.limits_len;
        to.limits.limits_val = NarrowList<Limit>(
            from.limits.limits_val, from.limits.limits_len, kept,
            [](const tw_field_limit &limit, Limit &older) { NarrowLimit(limit, older); });
        TW_SAME_LIST(to, from, display);
        TW_SAME_LIST(to, from, help);
        TW_SAME_LIST(to, from, timestamps);
        TW_CUT_LIST(to, from, owners, kept);
        TW_CUT_LIST(to, from, last_changed, kept);
        TW_SAME_LIST(to, from, diaries);
      });
}


// ---- the rules of every older protocol ---------------------------------------

// The union of an action and the counted lists of actions, by layout.
#define TW_ACTION_LAYOUT(Action, List)                                             \
  auto &Body(Action &action) { return action.Action##_u; }                           \
  const auto &Body(const Action &action) { return action.Action##_u; }               \
  u_int Count(const List &list) { return list.List##_len; }                          \
  Action *Items(const List &list) { return list.List##_val; }                        \
  void SetItems(List &list, u_int count, Action *items) {                            \
    list.List##_len = count;                                                         \
    list.List##_val = items;                                                         \
  }
TW_ACTION_LAYOUT(tw_filter_action, tw_filter_actions)
TW_ACTION_LAYOUT(tw_filter_action_v9, tw_filter_actions_v9)
TW_ACTION_LAYOUT(tw_filter_action_v8, tw_filter_actions_v8)
TW_ACTION_LAYOUT(tw_active_link_action, tw_active_link_actions)
TW_ACTION_LAYOUT(tw_active_link_action_v8, tw_active_link_actions_v8)
#undef TW_ACTION_LAYOUT

// An action member moved between layouts; what the target layout has and
// the source lacks stays empty. Members of the same type are copied.
template <typename T>
void Move(const T &from, T &to) {
  to = from;
}
void Move(const tw_notify_v8 &from, tw_notify &to) {
  to = {from.user, from.text, from.priority, from.mechanism, from.mechanism_xref, from.subject,
        from.field_list_type, {from.field_ids.field_ids_len, from.field_ids.field_ids_val},
        0, 0, nullptr};
}
void Move(const tw_notify &from, tw_notify_v8 &to) {
  to = {from.user, from.text, from.priority, from.mechanism, from.mechanism_xref, from.subject,
        from.field_list_type, {from.field_ids.field_ids_len, from.field_ids.field_ids_val}};
}
void Move(const tw_field_assigns &from, tw_set_fields &to) {
  to = tw_set_fields{};
  to.fields = from;
}
void Move(const tw_set_fields &from, tw_field_assigns &to) { to = from.fields; }
// The push lists of the older unions are anonymous counted arrays.
template <typename P>
auto Move(const P &from, tw_push_fields &to) -> decltype(from.push_fields_len, void()) {
  to = tw_push_fields{};
  to.fields.fields_len = from.push_fields_len;
  to.fields.fields_val = from.push_fields_val;
}
template <typename P>
auto Move(const tw_push_fields &from, P &to) -> decltype(to.push_fields_len, void()) {
  to.push_fields_len = from.fields.fields_len;
  to.push_fields_val = from.fields.fields_val;
}
void Move(const tw_call_guide_v8 &from, tw_call_guide &to) {
  to = tw_call_guide{};
  std::memcpy(to.server, from.server, sizeof to.server);
  std::memcpy(to.guide, from.guide, sizeof to.guide);
  to.mode = from.mode;
  to.table_id = from.table_id;
}
void Move(const tw_call_guide &from, tw_call_guide_v8 &to) {
  std::memcpy(to.server, from.server, sizeof to.server);
  std::memcpy(to.guide, from.guide, sizeof to.guide);
  to.mode = from.mode;
  to.table_id = from.table_id;
}
void Move(const tw_characteristics_v8 &from, tw_characteristics &to) {
  to = {0, from.field_id, from.menu, from.props, from.focus, from.access};
}
void Move(const tw_characteristics &from, tw_characteristics_v8 &to) {
  to = {from.field_id, from.menu, from.props, from.focus, from.access};
}

#define TW_MOVE(kind, arm) \
  case kind:               \
    Move(in.arm, out.arm); \
    break;

template <typename From, typename To>
void MoveFilterAction(const From &from, To &to) {
  to = To{};
  to.kind = from.kind;
  const auto &in = Body(from);
  auto &out = Body(to);
  switch (from.kind) {
    TW_MOVE(1, notify) TW_MOVE(2, message) TW_MOVE(3, log_file) TW_MOVE(4, set_fields)
    TW_MOVE(5, process) TW_MOVE(6, push_fields) TW_MOVE(7, sql) TW_MOVE(8, go)
    TW_MOVE(9, call_guide) TW_MOVE(10, exit_guide_close_all) TW_MOVE(11, guide_label)
    default:
      break;
  }
}

template <typename From, typename To>
void MoveActiveLinkAction(const From &from, To &to) {
  to = To{};
  to.kind = from.kind;
  const auto &in = Body(from);
  auto &out = Body(to);
  switch (from.kind) {
    TW_MOVE(1, macro) TW_MOVE(2, set_fields) TW_MOVE(3, process) TW_MOVE(4, message)
    TW_MOVE(5, characteristics) TW_MOVE(6, dde) TW_MOVE(7, push_fields) TW_MOVE(8, sql)
    TW_MOVE(9, automation) TW_MOVE(10, open_dialog) TW_MOVE(12, close_all_windows)
    TW_MOVE(13, call_guide) TW_MOVE(14, exit_guide_close_all) TW_MOVE(15, guide_label)
    TW_MOVE(16, continue_title) TW_MOVE(17, go)
    default:
      break;
  }
}
#undef TW_MOVE

// The action mover of each family.
struct FilterActions {
  template <typename From, typename To>
  void operator()(const From &from, To &to) const {
    MoveFilterAction(from, to);
  }
};
struct ActiveLinkActions {
  template <typename From, typename To>
  void operator()(const From &from, To &to) const {
    MoveActiveLinkAction(from, to);
  }
};

// A list of actions moved item by item; the items live in `kept`.
template <typename Mover, typename FromList, typename ToList>
void MoveActions(const FromList &from, ToList &to, Kept &kept) {
  using Item = std::remove_pointer_t<decltype(Items(to))>;
  SetItems(to, Count(from), NarrowList<Item>(Items(from), Count(from), kept, Mover{}));
}

// The lists of action lists of a get-several reply.
#define TW_ACTION_LISTS(Mover, to, from, member, kept)                                     \
  (to).member.member##_len = (from).member.member##_len;                                   \
  (to).member.member##_val =                                                               \
      NarrowList<std::remove_pointer_t<decltype((to).member.member##_val)>>(               \
          (from).member.member##_val, (from).member.member##_len, kept,                    \
          [&kept](const auto &list, auto &older) { MoveActions<Mover>(list, older, kept); })

// The members after a rule's actions: a get reply's, with the owner and the
// last changer cut to the older width, or a request's.
template <typename From, typename To>
auto MoveRuleTail(const From &from, To &to, int) -> decltype(to.timestamp, void()) {
  TW_SAME(to, from, help);
  TW_SAME(to, from, timestamp);
  Cut(from.owner, to.owner);
  Cut(from.last_changed, to.last_changed);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}
template <typename From, typename To>
void MoveRuleTail(const From &from, To &to, long) {
  TW_SAME(to, from, help);
  TW_SAME(to, from, owner);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}

// A rule's enable word, query and action lists, then its trailer.
template <typename Mover, typename From, typename To>
void MoveRuleEnd(const From &from, To &to, Kept &kept) {
  TW_SAME(to, from, enable);
  TW_SAME(to, from, query);
  MoveActions<Mover>(from.actions, to.actions, kept);
  MoveActions<Mover>(from.else_actions, to.else_actions, kept);
  MoveRuleTail(from, to, 0);
}

template <typename From, typename To>
void MoveFilterRule(const From &from, To &to, Kept &kept) {
  TW_SAME(to, from, order);
  TW_SAME(to, from, forms);
  TW_SAME(to, from, operations);
  MoveRuleEnd<FilterActions>(from, to, kept);
}

template <typename From, typename To>
void MoveActiveLinkRule(const From &from, To &to, Kept &kept) {
  TW_SAME(to, from, order);
  TW_SAME(to, from, forms);
  TW_SAME(to, from, groups);
  TW_SAME(to, from, execute_mask);
  TW_SAME(to, from, control_field);
  TW_SAME(to, from, focus_field);
  MoveRuleEnd<ActiveLinkActions>(from, to, kept);
}

template <typename From, typename To>
void MoveEscalationRule(const From &from, To &to, Kept &kept) {
  TW_SAME(to, from, time);
  TW_SAME(to, from, forms);
  MoveRuleEnd<FilterActions>(from, to, kept);
}

// The lists of a get-several reply that every family shares: whether each
// rule exists and its name before the family's own lists, its query, action
// lists and trailer after them.
template <typename From, typename To>
void MoveRulesHead(const From &from, To &to) {
  TW_SAME_LIST(to, from, exists);
  TW_SAME_LIST(to, from, names);
}
template <typename Mover, typename From, typename To>
void MoveRulesTail(const From &from, To &to, Kept &kept) {
  TW_SAME_LIST(to, from, enables);
  TW_SAME_LIST(to, from, queries);
  TW_ACTION_LISTS(Mover, to, from, actions, kept);
  TW_ACTION_LISTS(Mover, to, from, else_actions, kept);
  TW_SAME_LIST(to, from, help);
  TW_SAME_LIST(to, from, timestamps);
  TW_CUT_LIST(to, from, owners, kept);
  TW_CUT_LIST(to, from, last_changed, kept);
  TW_SAME_LIST(to, from, diaries);
  TW_SAME_LIST(to, from, props);
}

// A protocol-12 rule reply in an older body, by family.
template <typename Body>
void NarrowRuleBody(const tw_get_filter_result_v12 &from, Body &to, Kept &kept) {
  MoveFilterRule(from.record, to, kept);
}
template <typename Body>
void NarrowRuleBody(const tw_get_active_link_result_v12 &from, Body &to, Kept &kept) {
  MoveActiveLinkRule(from.record, to, kept);
}
template <typename Body>
void NarrowRuleBody(const tw_get_escalation_result_v12 &from, Body &to, Kept &kept) {
  MoveEscalationRule(from.record, to, kept);
}
template <typename Body>
void NarrowRuleBody(const tw_multiple_filters_result_v12 &from, Body &to, Kept &kept) {
  MoveRulesHead(from, to);
  TW_SAME_LIST(to, from, orders);
  TW_SAME_LIST(to, from, forms);
  TW_SAME_LIST(to, from, operations);
  MoveRulesTail<FilterActions>(from, to, kept);
}
template <typename Body>
void NarrowRuleBody(const tw_multiple_active_links_result_v12 &from, Body &to, Kept &kept) {
  MoveRulesHead(from, to);
  TW_SAME_LIST(to, from, orders);
  TW_SAME_LIST(to, from, forms);
  TW_SAME_LIST(to, from, groups);
  TW_SAME_LIST(to, from, execute_masks);
  TW_SAME_LIST(to, from, control_fields);
  TW_SAME_LIST(to, from, focus_fields);
  MoveRulesTail<ActiveLinkActions>(from, to, kept);
}
template <typename Body>
void NarrowRuleBody(const tw_multiple_escalations_result_v12 &from, Body &to, Kept &kept) {
  MoveRulesHead(from, to);
  TW_SAME_LIST(to, from, times);
  TW_SAME_LIST(to, from, forms);
  MoveRulesTail<FilterActions>(from, to, kept);
}
#undef TW_ACTION_LISTS

template <typename Newest, typename Body>
bool NarrowRule(const Bytes &in, Generation g, Bytes &out, xdrproc_t newestCodec,
                xdrproc_t bodyCodec) {
  return NarrowReply<Newest, Body>(in, g, out, newestCodec, bodyCodec,
                                   [](const Newest &from, Body &to, Kept &kept) {
                                     NarrowRuleBody(from, to, kept);
                                   });
}

// A set or create request of protocols 9 and 8: the control record, the
// head that every protocol shares (the name; a set's mask and new name),
// and the rule's definition in its older layout, written in protocol 12's.
template <typename Older, typename Newest, typename Move>
bool WidenRuleRequest(const Bytes &in, Generation g, bool set, Bytes &out, OlderCall *seen,
                      xdrproc_t olderCodec, xdrproc_t newestCodec, Move move) {
  size_t at = 0;
  if (!ControlToNewest(in, 0, g, &at, out, seen)) return false;
  size_t head = 0;
  if (set) {
    tw_set_rule_head skipped;
    if (!DecodeAt(CODEC(tw_set_rule_head), in, at, &skipped, &head)) return false;
    xdr_free(CODEC(tw_set_rule_head), reinterpret_cast<char *>(&skipped));
  } else {
    tw_create_rule_head skipped;
    if (!DecodeAt(CODEC(tw_create_rule_head), in, at, &skipped, &head)) return false;
    xdr_free(CODEC(tw_create_rule_head), reinterpret_cast<char *>(&skipped));
  }
  out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
             in.begin() + static_cast<std::ptrdiff_t>(head));
  Older older;
  size_t end = 0;
  if (!DecodeAt(olderCodec, in, head, &older, &end)) return false;
  bool whole = end == in.size();
  if (whole) {
    Newest newest{};
    Kept kept;
    move(older, newest, kept);
    Append(out, newestCodec, &newest);
  }
  xdr_free(olderCodec, reinterpret_cast<char *>(&older));
  return whole;
}

bool RuleRequest(Form form, uint32_t procedure, const Bytes &in, Generation g, Bytes &out,
                 OlderCall *seen) {
  bool set = procedure == 22 || procedure == 39 || procedure == 49;
  auto filter = [](const auto &from, auto &to, Kept &kept) { MoveFilterRule(from, to, kept); };
  auto link = [](const auto &from, auto &to, Kept &kept) { MoveActiveLinkRule(from, to, kept); };
  auto escalation = [](const auto &from, auto &to, Kept &kept) {
    MoveEscalationRule(from, to, kept);
  };
  switch (form) {
    case Form::FilterV9:
      return WidenRuleRequest<tw_filter_definition_v9, tw_filter_definition>(
          in, g, set, out, seen, CODEC(tw_filter_definition_v9), CODEC(tw_filter_definition),
          filter);
    case Form::FilterV8:
      return WidenRuleRequest<tw_filter_definition_v8, tw_filter_definition>(
          in, g, set, out, seen, CODEC(tw_filter_definition_v8), CODEC(tw_filter_definition),
          filter);
    case Form::ActiveLinkV8:
      return WidenRuleRequest<tw_active_link_definition_v8, tw_active_link_definition>(
          in, g, set, out, seen, CODEC(tw_active_link_definition_v8),
          CODEC(tw_active_link_definition), link);
    case Form::EscalationV9:
      return WidenRuleRequest<tw_escalation_definition_v9, tw_escalation_definition>(
          in, g, set, out, seen, CODEC(tw_escalation_definition_v9),
          CODEC(tw_escalation_definition), escalation);
    case Form::EscalationV8:
      return WidenRuleRequest<tw_escalation_definition_v8, tw_escalation_definition>(
          in, g, set, out, seen, CODEC(tw_escalation_definition_v8),
          CODEC(tw_escalation_definition), escalation);
    default:
      return false;
  }
}

// The field-candidates replies of protocols 8 to 11, whose bodies differ in
// their limits' form only.
template <typename Body, typename Limit>
bool NarrowCandidatesReply(const Bytes &in, Generation g, Bytes &out, xdrproc_t codec) {
  return NarrowReply<tw_field_candidates_result_v12, Body>(
      in, g, out, CODEC(tw_field_candidates_result_v12), codec,
      [](const tw_field_candidates_result_v12 &from, Body &to, Kept &kept) {
        TW_SAME_LIST(to, from, mappings);
        to.limits.limits_len = from.limits.limits_len;
        to.limits.limits_val = NarrowList<Limit>(
            from.limits.limits_val, from.limits.limits_len, kept,
            [](const tw_field_limit &limit, Limit &older) { NarrowLimit(limit, older); });
        TW_SAME_LIST(to, from, data_types);
      });
}

bool OlderReply(Form form, const Bytes &in, Generation g, Bytes &out) {
  switch (form) {
    case Form::Vui:
      return NarrowReply<tw_get_vui_result_v12, tw_vui_record_v11>(
          in, g, out, CODEC(tw_get_vui_result_v12), CODEC(tw_vui_record_v11),
          [](const tw_get_vui_result_v12 &from, tw_vui_record_v11 &to, Kept &) {
            NarrowVui(from.vui, to);
          });
    case Form::Container:
      return NarrowReply<tw_get_container_result_v12, tw_container_record_v11>(
          in, g, out, CODEC(tw_get_container_result_v12), CODEC(tw_container_record_v11),
          [](const tw_get_container_result_v12 &from, tw_container_record_v11 &to, Kept &) {
            NarrowContainer(from.container, to);
          });
    case Form::Vuis:
      return NarrowReply<tw_multiple_vuis_result_v12, tw_multiple_vuis_body_v11>(
          in, g, out, CODEC(tw_multiple_vuis_result_v12), CODEC(tw_multiple_vuis_body_v11),
          [](const tw_multiple_vuis_result_v12 &from, tw_multiple_vuis_body_v11 &to, Kept &kept) {
            TW_SAME_LIST(to, from, exists);
            TW_SAME_LIST(to, from, ids);
            TW_SAME_LIST(to, from, names);
            TW_CUT_LIST(to, from, locales, kept);
            TW_SAME_LIST(to, from, types);
            TW_SAME_LIST(to, from, props);
            TW_SAME_LIST(to, from, help);
            TW_SAME_LIST(to, from, timestamps);
            TW_CUT_LIST(to, from, owners, kept);
            TW_CUT_LIST(to, from, last_changed, kept);
            TW_SAME_LIST(to, from, diaries);
          });
    case Form::Containers:
      return NarrowReply<tw_multiple_containers_result_v12, tw_multiple_containers_body_v11>(
          in, g, out, CODEC(tw_multiple_containers_result_v12),
          CODEC(tw_multiple_containers_body_v11),
          [](const tw_multiple_containers_result_v12 &from, tw_multiple_containers_body_v11 &to,
             Kept &kept) {
            TW_SAME_LIST(to, from, exists);
            TW_SAME_LIST(to, from, names);
            TW_SAME_LIST(to, from, perms);
            TW_SAME_LIST(to, from, sub_admins);
            TW_SAME_LIST(to, from, owners);
            TW_SAME_LIST(to, from, labels);
            TW_SAME_LIST(to, from, descriptions);
            TW_SAME_LIST(to, from, types);
            TW_SAME_LIST(to, from, refs);
            TW_SAME_LIST(to, from, help);
            TW_SAME_LIST(to, from, timestamps);
            TW_CUT_LIST(to, from, owner_names, kept);
            TW_CUT_LIST(to, from, last_changed, kept);
            TW_SAME_LIST(to, from, diaries);
            TW_SAME_LIST(to, from, props);
          });
    case Form::Users:
      return NarrowReply<tw_get_list_user_result_v12, tw_user_info_list_v10>(
          in, g, out, CODEC(tw_get_list_user_result_v12), CODEC(tw_user_info_list_v10),
          [](const tw_get_list_user_result_v12 &from, tw_user_info_list_v10 &to, Kept &kept) {
            to.tw_user_info_list_v10_len = from.users.users_len;
            to.tw_user_info_list_v10_val = NarrowList<tw_user_info_v10>(
                from.users.users_val, from.users.users_len, kept,
                [](const tw_user_info_v12 &user, tw_user_info_v10 &older) {
                  Cut(user.name, older.name);
                  older.connect_time = user.connect_time;
                  older.last_access = user.last_access;
                  older.notify = user.notify;
                  older.email = user.email;
                });
          });
    case Form::Schema:
      return NarrowReply<tw_get_schema_result_v12, tw_form_record_v11>(
          in, g, out, CODEC(tw_get_schema_result_v12), CODEC(tw_form_record_v11),
          [](const tw_get_schema_result_v12 &from, tw_form_record_v11 &to, Kept &) {
            NarrowForm(from.form, to);
          });
    case Form::Field:
      return NarrowFieldReply<tw_field_record_v11>(in, g, out, CODEC(tw_field_record_v11));
    case Form::FieldV8:
      return NarrowFieldReply<tw_field_record_v8>(in, g, out, CODEC(tw_field_record_v8));
    case Form::FieldsV8:
      return NarrowFieldsReply<tw_multiple_fields_body_v8, tw_field_limit_v8>(
          in, g, out, CODEC(tw_multiple_fields_body_v8));
    case Form::SchemaV8:
      return NarrowReply<tw_get_schema_result_v12, tw_form_record_v8>(
          in, g, out, CODEC(tw_get_schema_result_v12), CODEC(tw_form_record_v8),
          [](const tw_get_schema_result_v12 &from, tw_form_record_v8 &to, Kept &kept) {
            NarrowFormV8(from.form, to, kept);
          });
    case Form::SchemasV8:
      return NarrowReply<tw_multiple_schemas_result_v12, tw_multiple_schemas_body_v8>(
          in, g, out, CODEC(tw_multiple_schemas_result_v12), CODEC(tw_multiple_schemas_body_v8),
          [](const tw_multiple_schemas_result_v12 &from, tw_multiple_schemas_body_v8 &to,
             Kept &kept) {
            NarrowSchemaLists(from, to, kept);
            to.indexes.indexes_len = from.indexes.indexes_len;
            to.indexes.indexes_val = NarrowList<tw_index_list_v7>(
                from.indexes.indexes_val, from.indexes.indexes_len, kept,
                [&kept](const tw_index_list &list, tw_index_list_v7 &older) {
                  older = NarrowIndexes(list, kept);
                });
          });
    case Form::Schemas:
      return NarrowReply<tw_multiple_schemas_result_v12, tw_multiple_schemas_body_v11>(
          in, g, out, CODEC(tw_multiple_schemas_result_v12), CODEC(tw_multiple_schemas_body_v11),
          [](const tw_multiple_schemas_result_v12 &from, tw_multiple_schemas_body_v11 &to,
             Kept &kept) {
            NarrowSchemaLists(from, to, kept);
            TW_SAME_LIST(to, from, inheritance);
            TW_SAME_LIST(to, from, indexes);
            TW_SAME_LIST(to, from, archives);
          });
    case Form::Fields:
      return NarrowFieldsReply<tw_multiple_fields_body_v11, tw_field_limit_v10>(
          in, g, out, CODEC(tw_multiple_fields_body_v11));
    case Form::Menu:
      return NarrowReply<tw_get_menu_result_v12, tw_menu_record_v11>(
          in, g, out, CODEC(tw_get_menu_result_v12), CODEC(tw_menu_record_v11),
          [](const tw_get_menu_result_v12 &from, tw_menu_record_v11 &to, Kept &) {
            TW_SAME(to, from.record, refresh);
            TW_SAME(to, from.record, menu);
            TW_SAME(to, from.record, help);
            TW_SAME(to, from.record, timestamp);
            Cut(from.record.owner, to.owner);
            Cut(from.record.last_changed, to.last_changed);
            TW_SAME(to, from.record, diary);
            TW_SAME(to, from.record, props);
          });
    case Form::MenuV8:
      return NarrowReply<tw_get_menu_result_v12, tw_menu_record_v8>(
          in, g, out, CODEC(tw_get_menu_result_v12), CODEC(tw_menu_record_v8),
          [](const tw_get_menu_result_v12 &from, tw_menu_record_v8 &to, Kept &kept) {
            TW_SAME(to, from.record, refresh);
            MenuAcross(from.record.menu, to.menu, kept);
            TW_SAME(to, from.record, help);
            TW_SAME(to, from.record, timestamp);
            Cut(from.record.owner, to.owner);
            Cut(from.record.last_changed, to.last_changed);
            TW_SAME(to, from.record, diary);
            TW_SAME(to, from.record, props);
          });
    case Form::MenusV8:
      return NarrowReply<tw_multiple_menus_result_v12, tw_multiple_menus_body_v8>(
          in, g, out, CODEC(tw_multiple_menus_result_v12), CODEC(tw_multiple_menus_body_v8),
          [](const tw_multiple_menus_result_v12 &from, tw_multiple_menus_body_v8 &to,
             Kept &kept) {
            TW_SAME_LIST(to, from, exists);
            TW_SAME_LIST(to, from, names);
            TW_SAME_LIST(to, from, refresh);
            to.menus.menus_len = from.menus.menus_len;
            to.menus.menus_val = NarrowList<tw_menu_v8>(
                from.menus.menus_val, from.menus.menus_len, kept,
                [&kept](const tw_menu &menu, tw_menu_v8 &older) { MenuAcross(menu, older, kept); });
            TW_SAME_LIST(to, from, help);
            TW_SAME_LIST(to, from, timestamps);
            TW_CUT_LIST(to, from, owners, kept);
            TW_CUT_LIST(to, from, last_changed, kept);
            TW_SAME_LIST(to, from, diaries);
            TW_SAME_LIST(to, from, props);
          });
    case Form::MenuBodyV8:
      return NarrowReply<tw_menu_result_v12, tw_menu_body_v8>(
          in, g, out, CODEC(tw_menu_result_v12), CODEC(tw_menu_body_v8),
          [](const tw_menu_result_v12 &from, tw_menu_body_v8 &to, Kept &kept) {
            MenuAcross(from.menu, to.menu, kept);
          });
    case Form::MenuItemsV8:
      return NarrowReply<tw_expand_query_result_v12, tw_menu_items_body_v8>(
          in, g, out, CODEC(tw_expand_query_result_v12), CODEC(tw_menu_items_body_v8),
          [](const tw_expand_query_result_v12 &from, tw_menu_items_body_v8 &to, Kept &kept) {
            tw_menu list{};
            tw_menu_v8 older{};
            list.type = 1;
            list.tw_menu_u.items = from.items;
            MenuAcross(list, older, kept);
            to.items = older.tw_menu_v8_u.items;
          });
    case Form::Menus:
      return NarrowReply<tw_multiple_menus_result_v12, tw_multiple_menus_body_v11>(
          in, g, out, CODEC(tw_multiple_menus_result_v12), CODEC(tw_multiple_menus_body_v11),
          [](const tw_multiple_menus_result_v12 &from, tw_multiple_menus_body_v11 &to,
             Kept &kept) {
            TW_SAME_LIST(to, from, exists);
            TW_SAME_LIST(to, from, names);
            TW_SAME_LIST(to, from, refresh);
            TW_SAME_LIST(to, from, menus);
            TW_SAME_LIST(to, from, help);
            TW_SAME_LIST(to, from, timestamps);
            TW_CUT_LIST(to, from, owners, kept);
            TW_CUT_LIST(to, from, last_changed, kept);
            TW_SAME_LIST(to, from, diaries);
            TW_SAME_LIST(to, from, props);
          });
    case Form::Filter:
      return NarrowRule<tw_get_filter_result_v12, tw_filter_record_v11>(
          in, g, out, CODEC(tw_get_filter_result_v12), CODEC(tw_filter_record_v11));
    case Form::FilterV9:
      return NarrowRule<tw_get_filter_result_v12, tw_filter_record_v9>(
          in, g, out, CODEC(tw_get_filter_result_v12), CODEC(tw_filter_record_v9));
    case Form::FilterV8:
      return NarrowRule<tw_get_filter_result_v12, tw_filter_record_v8>(
          in, g, out, CODEC(tw_get_filter_result_v12), CODEC(tw_filter_record_v8));
    case Form::Filters:
      return NarrowRule<tw_multiple_filters_result_v12, tw_multiple_filters_body_v11>(
          in, g, out, CODEC(tw_multiple_filters_result_v12), CODEC(tw_multiple_filters_body_v11));
    case Form::FiltersV9:
      return NarrowRule<tw_multiple_filters_result_v12, tw_multiple_filters_body_v9>(
          in, g, out, CODEC(tw_multiple_filters_result_v12), CODEC(tw_multiple_filters_body_v9));
    case Form::FiltersV8:
      return NarrowRule<tw_multiple_filters_result_v12, tw_multiple_filters_body_v8>(
          in, g, out, CODEC(tw_multiple_filters_result_v12), CODEC(tw_multiple_filters_body_v8));
    case Form::ActiveLink:
      return NarrowRule<tw_get_active_link_result_v12, tw_active_link_record_v11>(
          in, g, out, CODEC(tw_get_active_link_result_v12), CODEC(tw_active_link_record_v11));
    case Form::ActiveLinkV8:
      return NarrowRule<tw_get_active_link_result_v12, tw_active_link_record_v8>(
          in, g, out, CODEC(tw_get_active_link_result_v12), CODEC(tw_active_link_record_v8));
    case Form::ActiveLinks:
      return NarrowRule<tw_multiple_active_links_result_v12, tw_multiple_active_links_body_v11>(
          in, g, out, CODEC(tw_multiple_active_links_result_v12),
          CODEC(tw_multiple_active_links_body_v11));
    case Form::ActiveLinksV8:
      return NarrowRule<tw_multiple_active_links_result_v12, tw_multiple_active_links_body_v8>(
          in, g, out, CODEC(tw_multiple_active_links_result_v12),
          CODEC(tw_multiple_active_links_body_v8));
    case Form::Escalation:
      return NarrowRule<tw_get_escalation_result_v12, tw_escalation_record_v11>(
          in, g, out, CODEC(tw_get_escalation_result_v12), CODEC(tw_escalation_record_v11));
    case Form::EscalationV9:
      return NarrowRule<tw_get_escalation_result_v12, tw_escalation_record_v9>(
          in, g, out, CODEC(tw_get_escalation_result_v12), CODEC(tw_escalation_record_v9));
    case Form::EscalationV8:
      return NarrowRule<tw_get_escalation_result_v12, tw_escalation_record_v8>(
          in, g, out, CODEC(tw_get_escalation_result_v12), CODEC(tw_escalation_record_v8));
    case Form::Escalations:
      return NarrowRule<tw_multiple_escalations_result_v12, tw_multiple_escalations_body_v11>(
          in, g, out, CODEC(tw_multiple_escalations_result_v12),
          CODEC(tw_multiple_escalations_body_v11));
    case Form::EscalationsV9:
      return NarrowRule<tw_multiple_escalations_result_v12, tw_multiple_escalations_body_v9>(
          in, g, out, CODEC(tw_multiple_escalations_result_v12),
          CODEC(tw_multiple_escalations_body_v9));
    case Form::EscalationsV8:
      return NarrowRule<tw_multiple_escalations_result_v12, tw_multiple_escalations_body_v8>(
          in, g, out, CODEC(tw_multiple_escalations_result_v12),
          CODEC(tw_multiple_escalations_body_v8));
    case Form::Names31:
      return NarrowReply<tw_name_list_result_v12, tw_name31_body>(
          in, g, out, CODEC(tw_name_list_result_v12), CODEC(tw_name31_body),
          [](const tw_name_list_result_v12 &from, tw_name31_body &to, Kept &kept) {
            TW_CUT_LIST(to, from, names, kept);
          });
    case Form::SchemaCandidates:
      return NarrowReply<tw_schema_candidates_result_v12, tw_schema_candidates_body_v11>(
          in, g, out, CODEC(tw_schema_candidates_result_v12),
          CODEC(tw_schema_candidates_body_v11),
          [](const tw_schema_candidates_result_v12 &from, tw_schema_candidates_body_v11 &to,
             Kept &kept) {
            to.schemas.schemas_len = from.schemas.schemas_len;
            to.schemas.schemas_val = NarrowList<tw_compound_v8>(
                from.schemas.schemas_val, from.schemas.schemas_len, kept, NarrowSchema);
          });
    case Form::FieldCandidates:
      return NarrowCandidatesReply<tw_field_candidates_body_v11, tw_field_limit_v10>(
          in, g, out, CODEC(tw_field_candidates_body_v11));
    case Form::ListEntryV7:
      return NarrowReply<tw_list_entry_result_v12, tw_list_entry_reply_body_v7>(
          in, g, out, CODEC(tw_list_entry_result_v12), CODEC(tw_list_entry_reply_body_v7),
          [](const tw_list_entry_result_v12 &from, tw_list_entry_reply_body_v7 &to, Kept &kept) {
            constexpr size_t kDescriptionChars = 129;
            to.entries.entries_len = from.entries.entries_len;
            to.entries.entries_val = NarrowList<tw_entry_list_item_v7>(
                from.entries.entries_val, from.entries.entries_len, kept,
                [&kept](const tw_entry_list_item &item, tw_entry_list_item_v7 &older) {
                  older.ids.ids_len = item.ids.ids_len;
                  older.ids.ids_val = item.ids.ids_val;
                  const char *text = item.description != nullptr ? item.description : "";
                  kept.emplace_back(text, text + strnlen(text, kDescriptionChars));
                  kept.back().push_back('\0');
                  older.description = kept.back().data();
                });
            to.matches = from.matches;
          });
    case Form::FieldCandidatesV8:
      return NarrowCandidatesReply<tw_field_candidates_body_v8, tw_field_limit_v8>(
          in, g, out, CODEC(tw_field_candidates_body_v8));
    default:
      return false;
  }
}
#undef TW_SAME_LIST
#undef TW_CUT_LIST
#undef TW_SAME

}  // namespace

bool OlderRequestToNewest(uint32_t procedure, uint32_t version, const std::vector<uint8_t> &in,
                          std::vector<uint8_t> *out, OlderCall *seen) {
  const Row *row = RowOf(procedure);
  if (row == nullptr) return false;
  Generation g = GenerationOf(version);
  out->clear();
  if (seen != nullptr) {
    seen->procedure = procedure;
    seen->version = version;
  }
  size_t at = 0;
  Form request = RequestForm(*row, version);
  switch (request) {
    case Form::NoControl:
      *out = in;
      return true;
    case Form::Bulk:
      return BulkToNewest(in, g, *out, seen);
    case Form::Control:
      if (!ControlToNewest(in, 0, g, &at, *out, seen)) return false;
      Rest(in, at, *out);
      return true;
    case Form::Name31:
      if (!ControlToNewest(in, 0, g, &at, *out, seen) || !Widen(in, at, *out)) return false;
      Rest(in, at + kName31Wire, *out);
      return true;
    case Form::NameThen31:
      if (!ControlToNewest(in, 0, g, &at, *out, seen) || in.size() < at + kNameWire) return false;
      out->insert(out->end(), in.begin() + static_cast<std::ptrdiff_t>(at),
                  in.begin() + static_cast<std::ptrdiff_t>(at + kNameWire));
      if (!Widen(in, at + kNameWire, *out)) return false;
      Rest(in, at + kNameWire + kName31Wire, *out);
      return true;
    case Form::SetSchema:
    case Form::CreateSchema:
    case Form::SetField:
    case Form::CreateField:
    case Form::ListEntryV8:
    case Form::ListEntryV7:
    case Form::ListSchemaV8:
    case Form::ListSchemaAliasV8:
    case Form::ListContainerV8:
    case Form::DeleteContainerV8:
    case Form::FieldCandidates:
    case Form::SetSchemaV8:
    case Form::CreateSchemaV8:
    case Form::SetFieldV8:
    case Form::CreateFieldV8:
    case Form::SetMenuV8:
    case Form::CreateMenuV8:
    case Form::ListMenuV7:
    case Form::QueryMenuV8:
    case Form::MenuBodyV8:
    case Form::ExportV8:
    case Form::ListWorkflowV8:
      return OlderRequest(request, in, g, *out, seen);
    case Form::FilterV9:
    case Form::FilterV8:
    case Form::ActiveLinkV8:
    case Form::EscalationV9:
    case Form::EscalationV8:
      return RuleRequest(request, procedure, in, g, *out, seen);
    case Form::ListGroupV8:
      return Whole<tw_get_list_group_args_v8>(CODEC(tw_get_list_group_args_v8), in) &&
             ControlToNewest(in, 0, g, &at, *out, seen) && Widen(in, at, *out) &&
             (Rest(in, at + kName31Wire, *out), true);
    case Form::ListUserV7: {
      // The changed-since time protocol 7 lacks: none.
      if (!Whole<tw_get_list_user_args_v7>(CODEC(tw_get_list_user_args_v7), in) ||
          !ControlToNewest(in, 0, g, &at, *out, seen))
        return false;
      Rest(in, at, *out);
      out->insert(out->end(), 4, 0);
      return true;
    }
    case Form::CreateUserV7:
      return CreateUserToNewest(in, *out);
    case Form::CreateGroupV7:
      return CreateGroupToNewest(in, *out);
    default:
      return false;
  }
}

bool NewestReplyToOlder(uint32_t procedure, uint32_t version, const std::vector<uint8_t> &in,
                        std::vector<uint8_t> *out) {
  const Row *row = RowOf(procedure);
  if (row == nullptr) return false;
  Generation g = GenerationOf(version);
  out->clear();
  size_t at = 0;
  Form reply = ReplyForm(*row, version);
  switch (reply) {
    case Form::NoControl:
      *out = in;
      return true;
    case Form::Bulk:
      return BulkFromNewest(in, g, *out);
    case Form::Groups:
    case Form::GroupsV7:
      return GroupsFromNewest(in, g, reply == Form::Groups, *out);
    case Form::Vui:
    case Form::Vuis:
    case Form::Container:
    case Form::Containers:
    case Form::Users:
    case Form::Schema:
    case Form::Schemas:
    case Form::Field:
    case Form::Fields:
    case Form::Menu:
    case Form::Menus:
    case Form::Filter:
    case Form::Filters:
    case Form::ActiveLink:
    case Form::ActiveLinks:
    case Form::Escalation:
    case Form::Escalations:
    case Form::Names31:
    case Form::SchemaCandidates:
    case Form::FieldCandidates:
      return OlderReply(row->reply, in, g, *out);
    case Form::SchemaV8:
    case Form::SchemasV8:
    case Form::FieldV8:
    case Form::FieldsV8:
    case Form::MenuV8:
    case Form::MenusV8:
    case Form::MenuItemsV8:
    case Form::MenuBodyV8:
    case Form::FieldCandidatesV8:
    case Form::ListEntryV7:
    case Form::FilterV9:
    case Form::FiltersV9:
    case Form::FilterV8:
    case Form::FiltersV8:
    case Form::ActiveLinkV8:
    case Form::ActiveLinksV8:
    case Form::EscalationV9:
    case Form::EscalationsV9:
    case Form::EscalationV8:
    case Form::EscalationsV8:
      return OlderReply(reply, in, g, *out);
    default:
      if (!ControlFromNewest(in, 0, g, &at, *out)) return false;
      Rest(in, at, *out);
      return true;
  }
}

Handler OlderLayouts::Wrap(uint32_t procedure, Handler newest) {
  return [this, procedure, newest](const RpcCall &call) { return Serve(procedure, call, newest); };
}

Reply OlderLayouts::Serve(uint32_t procedure, const RpcCall &call, const Handler &newest) {
  if (call.version >= 12) return newest(call);
  RpcCall inner = call;
  inner.version = 12;
  inner.olderVersion = call.version;
  OlderCall seen;
  if (!OlderRequestToNewest(procedure, call.version, call.arguments, &inner.arguments, &seen))
    return kGarbage;
  seen.newest = inner.arguments;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (calls_.size() >= kCallLogLimit) calls_.pop_front();
    calls_.push_back(std::move(seen));
  }
  Reply reply = newest(inner);
  if (reply.kind != Reply::Kind::Accepted || reply.accept != AcceptStat::Success) return reply;
  Bytes older;
  if (!NewestReplyToOlder(procedure, call.version, reply.bytes, &older))
    return Reply::Refuse(AcceptStat::SystemErr);
  reply.bytes = std::move(older);
  return reply;
}

std::vector<OlderCall> OlderLayouts::Calls() const {
  std::lock_guard<std::mutex> hold(lock_);
  return std::vector<OlderCall>(calls_.begin(), calls_.end());
}

void OlderLayouts::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.clear();
}

}  // namespace qxtest
