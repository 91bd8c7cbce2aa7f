// The test server's rewriting of older-protocol calls into protocol 12 and
// of protocol-12 replies back. Every older layout is read with the
// server's own generated codecs (tw_wire.x, tw_older.x); the rewrite works
// on the bytes, member by member, so that the protocol-12 handler reads
// exactly what the client sent.
#include "qxtest/older_layouts.h"

#include <arpa/inet.h>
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
#include "tw_older_rules_v7.h"
#include "tw_older_v7_definitions.h"

namespace qxtest {

namespace {

using Bytes = std::vector<uint8_t>;

// Rewrites calls that arrive in older protocol layouts into the protocol-12 layout the handlers
// read, and rewrites their protocol-12 replies back. The control record has three layouts, chosen
// by GenerationOf: versions 10 and below share the first, version 11 has the second, and anything
// above has the third. Each procedure has a Row naming how its request and reply differ;
// RequestForm and ReplyForm let per-version tables override the row for versions 7, 8 and 9, and
// OlderRequestToNewest and NewestReplyToOlder dispatch on the resulting Form. Most rewrites decode
// the source record, move its members into the target struct while borrowing strings and lists,
// keep any narrowed or widened copies in a Kept arena until the target is encoded, and append that
// encoding; others splice raw bytes. OlderLayouts::Serve runs the two rewrites around a
// protocol-12 handler and logs each rewritten call.
enum class Generation { G1, G2, G3 };

// Example: version 9 gives G1, 11 gives G2, and 12 or more gives G3. ControlToNewest and
// ControlFromNewest treat every generation other than G1 with the version-11 layout.
Generation GenerationOf(uint32_t version) {
  return version <= 10 ? Generation::G1 : version == 11 ? Generation::G2 : Generation::G3;
}

// Decodes a T at `at`; `end` receives the offset after it.
template <typename T>
bool DecodeAt(xdrproc_t codec, const Bytes &in, size_t at, T *out, size_t *end) {
  // The record is zeroed first so that the XDR decoder allocates every pointer member itself; an
  // xdr_free after a failure then frees only what the decoder filled in.
  std::memset(out, 0, sizeof *out);
  // An offset past the buffer fails at once. An offset equal to the size decodes from an empty
  // stream, which succeeds only for a record with nothing to read.
  if (at > in.size()) return false;
  // A decoding stream only reads its buffer.
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(const_cast<uint8_t *>(in.data() + at)),
                static_cast<u_int>(in.size() - at), XDR_DECODE);
  // The stream position after decoding, added to `at`, is the absolute offset of the next record.
  // It is written even on failure, and callers then ignore it.
  bool done = codec(&stream, out);
  *end = at + xdr_getpos(&stream);
  xdr_destroy(&stream);
  // A caller that gets false owns nothing. A caller that gets true must xdr_free the record once
  // it no longer borrows from it.
  if (!done) xdr_free(codec, reinterpret_cast<char *>(out));
  return done;
}

// Encodes `record` at the end of `out` (nothing when it does not encode).
template <typename T>
void Append(Bytes &out, xdrproc_t codec, T *record) {
  size_t at = out.size();
  // xdr_sizeof sizes the space in advance, so the memory stream cannot run out.
  out.resize(at + xdr_sizeof(codec, record));
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(out.data() + at),
                static_cast<u_int>(out.size() - at), XDR_ENCODE);
  bool done = codec(&stream, record);
  // The buffer is trimmed to the bytes actually written; on failure it goes back to its old size,
  // so `out` is left as it was.
  out.resize(done ? at + xdr_getpos(&stream) : at);
  xdr_destroy(&stream);
}

// Reads a fixed char array that may lack a NUL: at most `size` bytes, stopping at the first NUL.
std::string Fixed(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

// The older generations' password field: scrambled under the operation
// time, at most 30 bytes.
std::string Unscrambled(const char *field, int32_t operationTime) {
  // The 31st byte stays zero, so the text ends after the 30 copied bytes at the latest, even when
  // the field holds no NUL.
  char text[31] = {};
  std::memcpy(text, field, 30);
  // The text is unscrambled in place with a key derived from the operation time carried in the
  // same control record; the returned string stops at the first NUL.
  qx::crypto::UnscrambleText(qx::crypto::OperationTimeScrambleKey(operationTime), text);
  return text;
}

// Hands a kept std::string to a char* member of an XDR record. The string must outlive the Append
// that encodes the record; encoding only reads it.
char *Text(std::string &kept) { return const_cast<char *>(kept.c_str()); }

// The numbers every generation shares.
template <typename To, typename From>
void CopyNumbers(To &to, const From &from) {
  // Works for any pair of control structs that name these members, so it serves both directions:
  // ControlToNewest and ControlFromNewest share it.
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
  // EmptyTexts prepares the string members before any are overwritten; the generation-1 path
  // leaves the ones it has no source for as EmptyTexts set them.
  tw_control_v12 newest{};
  EmptyTexts(&newest);
  // The converted texts live in these strings, and `newest` points into them, so they must live
  // until the Append below.
  std::string user, password, locale;
  // Copies the converted credentials and the cache id into the call log record; a null `seen`
  // skips it.
  auto note = [&](int32_t cacheId) {
    if (seen == nullptr) return;
    seen->user = user;
    seen->password = password;
    seen->locale = locale;
    seen->cacheId = cacheId;
  };
  // Generation 1 carries the user and the locale as fixed arrays and the password scrambled.
  // Generation 2 has a fixed user and a scrambled password too, but the locale and the other texts
  // are strings, which are borrowed straight into the newest record.
  if (g == Generation::G1) {
    tw_control_v7 older;
    if (!DecodeAt(CODEC(tw_control_v7), in, at, &older, end)) return false;
    CopyNumbers(newest, older);
    user = Fixed(older.user, sizeof older.user);
    // Nothing here assigns the password to the newest record: the unscrambled text goes only to
    // `seen`.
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
  // `older` is freed only after Append, because in this branch `newest` points at its decoded
  // strings.
  xdr_free(CODEC(tw_control_v11), reinterpret_cast<char *>(&older));
  return true;
}

// A generation-3 control record at `at`, written in generation `g`.
bool ControlFromNewest(const Bytes &in, size_t at, Generation g, size_t *end, Bytes &out) {
  // Used for replies: the handler's protocol-12 control record is rewritten in the caller's
  // generation, and `end` tells the caller where the reply body starts.
  tw_control_v12 newest;
  if (!DecodeAt(CODEC(tw_control_v12), in, at, &newest, end)) return false;
  if (g == Generation::G1) {
    tw_control_v7 older{};
    CopyNumbers(older, newest);
    // The record was zeroed by {}, and strncpy copies at most one byte less than the array, so the
    // locale stays NUL-terminated; a longer locale is cut.
    std::strncpy(older.locale, newest.locale, sizeof older.locale - 1);
    // A generation-1 reply carries only the numbers and the locale back; its user and password
    // stay zero.
    Append(out, CODEC(tw_control_v7), &older);
  } else {
    tw_control_v11 older{};
    CopyNumbers(older, newest);
    // These string members point into `newest`, which is freed only after the Append below.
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
  // Copies the tail of `in` from `from` on; an offset at or past the end copies nothing.
  if (from < in.size()) out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(from), in.end());
}

// The T at `at` copied to `out` as it is, once it decodes; `end` receives
// the offset after it.
template <typename T>
bool CopyDecodable(xdrproc_t codec, const Bytes &in, size_t at, Bytes &out, size_t *end) {
  // Decoding checks that the bytes form a valid T and finds where it ends; the decoded record is
  // then discarded and the original bytes are copied unchanged.
  T record;
  if (!DecodeAt(codec, in, at, &record, end)) return false;
  xdr_free(codec, reinterpret_cast<char *>(&record));
  out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
             in.begin() + static_cast<std::ptrdiff_t>(*end));
  return true;
}

// How a procedure's older records differ from protocol 12.
enum class Form {
  // For this form the bytes after the control record are copied unchanged in both directions.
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
  // The create request with the same differences as SetSchema; its body has the form and the
  // definition, without a mask or new name.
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
  StatisticsV7,  // protocol 7: the version-7 qualifier and operand
  ListGroupV7,   // protocol 7: the user name alone
  ExportV7,      // protocol 7: items of a type and a 31-byte name, no view type
  ImportV7,      // protocol 7: the same items
  FormCacheV7,   // protocol 7: two times; reply: 31-byte menu names, no guides
  FilterV7,      // protocol 7: the version-7 rule forms
  ActiveLinkV7,
  EscalationV7,
  RuleNamesV7,   // reply: a rule list's names in 31 bytes
  // Protocol 7's definition records.
  ListSchemaV7,     // the form list without field ids
  NamesV7,          // reply: the names of a list reply in 31 bytes
  VuiV7,            // reply: a view without locale and type
  SetVuiV7,         // requests: the same
  CreateVuiV7,
  ContainerV7,      // reply: one owner object, references by 31-byte names
  SetContainerV7,   // requests: the same
  CreateContainerV7,
  ListContainerV7,  // request: one owner object; reply: containers in 31 bytes
  SetSchemaV7,      // forms, fields and menus in their version-7 forms
  CreateSchemaV7,
  SchemaV7,
  SetFieldV7,
  CreateFieldV7,
  FieldV7,
  FieldsV7,
  FormIdsV7,        // request: no changed-since time
  SetMenuV7,
  CreateMenuV7,
  MenuV7,
  QueryMenuV7,      // a query menu alone
  MenuItemsV7,      // reply: the items of an expanded query menu
};

// The forms used for one procedure at every older version, unless a per-version table below names
// the procedure for that version.
struct Row {
  // Matched against the procedure number given to Wrap; RowOf returns the first row that matches.
  uint32_t procedure;
  Form request;
  Form reply;
};

// Only procedures listed here can be rewritten: RowOf gives null for any other,
// OlderRequestToNewest then fails, and Serve answers such a call as garbage.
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
    {116, Form::Control, Form::Control},   {117, Form::Control, Form::Control},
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
    {6, Form::StatisticsV7},        {73, Form::ListEntryV7},       {33, Form::ListGroupV7},
    {34, Form::ExportV7},           {35, Form::ImportV7},          {94, Form::FormCacheV7},
    {22, Form::FilterV7},           {23, Form::FilterV7},
    {39, Form::ActiveLinkV7},       {40, Form::ActiveLinkV7},
    {49, Form::EscalationV7},       {50, Form::EscalationV7},
    {11, Form::ListSchemaV7},       {63, Form::SetVuiV7},         {64, Form::CreateVuiV7},
    {75, Form::SetContainerV7},     {76, Form::CreateContainerV7}, {78, Form::ListContainerV7},
    {8, Form::SetSchemaV7},         {9, Form::CreateSchemaV7},    {13, Form::SetFieldV7},
    {14, Form::CreateFieldV7},      {79, Form::FormIdsV7},        {17, Form::SetMenuV7},
    {18, Form::CreateMenuV7},       {55, Form::QueryMenuV7},
};

// The replies of protocol 7 that differ from protocol 8.
const std::pair<uint32_t, Form> kRepliesBelow8[] = {
    {5, Form::ListEntryV7},
    {60, Form::Names31},            {94, Form::FormCacheV7},
    {21, Form::FilterV7},           {38, Form::ActiveLinkV7},  {48, Form::EscalationV7},
    {25, Form::RuleNamesV7},        {42, Form::RuleNamesV7},   {52, Form::RuleNamesV7},
    {11, Form::NamesV7},            {20, Form::NamesV7},          {62, Form::VuiV7},
    {74, Form::ContainerV7},        {78, Form::ListContainerV7},
    {7, Form::SchemaV7},            {12, Form::FieldV7},          {79, Form::FieldsV7},
    {16, Form::MenuV7},             {55, Form::MenuItemsV7},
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

// The tables are checked from the oldest version up, so a procedure listed in several takes the
// entry for the oldest version that applies. Example: procedure 21 is FilterV7 at version 7 from
// kRepliesBelow8, FilterV8 at 8, FilterV9 at 9, and the row's Filter at 10 and 11.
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

// The same order for requests. Example: procedure 5 is ListEntryV7 at version 7; at 8 it is absent
// from kBelow9, so the search falls through to kBelow10 and gives ListEntryV8, as at 9; at 10 and
// 11 it is the row's Control.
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

// A linear scan over kRows.
const Row *RowOf(uint32_t procedure) {
  for (const Row &row : kRows)
    if (row.procedure == procedure) return &row;
  return nullptr;
}

constexpr size_t kName31Wire = 32;    // opaque[31] and its padding
constexpr size_t kNameWire = 256;     // opaque[255] and its padding

// Turns the padded 31-byte name at `at` into a 256-byte one: the 31 name bytes followed by zeros,
// which also serve as the padding. It needs all 32 wire bytes at `at` although it copies 31;
// callers then skip kName31Wire.
bool Widen(const Bytes &in, size_t at, Bytes &out) {
  if (in.size() < at + kName31Wire) return false;
  Bytes name(kNameWire, 0);
  std::memcpy(name.data(), in.data() + at, 31);
  out.insert(out.end(), name.begin(), name.end());
  return true;
}

// A bulk request is a control record, a count, then `count` queued calls, each a leading word
// followed by its own control record and the call's body. Each call is decoded whole with its
// generation's codec only to learn where it ends. The leading word is then copied, the call's
// control record rewritten, and its body copied unchanged.
bool BulkToNewest(const Bytes &in, Generation g, Bytes &out, OlderCall *seen) {
  size_t at = 0;
  if (!ControlToNewest(in, 0, g, &at, out, seen)) return false;
  if (in.size() < at + 4) return false;
  // GetUint32 reads the big-endian count at `at`; the check above made sure four bytes are there.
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
    // The item's control record starts after its leading word; `body` is where the item's own
    // arguments begin, and they run up to the `end` found by the whole-item decode.
    if (!ControlToNewest(in, at + 4, g, &body, out, &item)) return false;
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(body),
               in.begin() + static_cast<std::ptrdiff_t>(end));
    if (seen != nullptr) {
      // Each queued call's user and locale are logged next to those of the outer call.
      seen->itemUsers.push_back(item.user);
      seen->itemLocales.push_back(item.locale);
    }
    at = end;
  }
  // Bytes after the last queued call fail the rewrite, so the count must match the bytes exactly.
  return at == in.size();
}

// The bulk reply: the control record, a status list, a count, then per result a leading word, its
// control record and the rest of the result. The control records are rewritten in the caller's
// generation; everything else is copied unchanged once it decodes.
bool BulkFromNewest(const Bytes &in, Generation g, Bytes &out) {
  size_t at = 0;
  if (!ControlFromNewest(in, 0, g, &at, out)) return false;
  size_t end = 0;
  // Here the status list precedes the count, and is copied as it is.
  if (!CopyDecodable<tw_status_list>(CODEC(tw_status_list), in, at, out, &end)) return false;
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
  // The 31-byte names must outlive the Append calls below, so they live in `names`, one buffer per
  // group, while the group records point into them.
  std::vector<tw_group_info_v10> groups(newest.groups.groups_len);
  std::vector<std::vector<char>> names(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    const tw_group_info_v12 &from = newest.groups.groups_val[i];
    // Each buffer holds the group's names back to back, sizeof(tw_name31) bytes each, zero-filled.
    names[i].assign(size_t{from.names.names_len} * sizeof(tw_name31), 0);
    for (u_int j = 0; j < from.names.names_len; ++j)
      std::memcpy(names[i].data() + j * sizeof(tw_name31), from.names.names_val[j], 30);
    groups[i] = {from.id, from.type,
                 {from.names.names_len, reinterpret_cast<tw_name31 *>(names[i].data())},
                 from.category};
  }
  Bytes control;
  size_t controlEnd = 0;
  // The control record goes into a separate buffer first, so a failure here leaves `out`
  // untouched.
  bool done = ControlFromNewest(in, 0, g, &controlEnd, control);
  if (done) {
    out = control;
    PutUint32(out, static_cast<uint32_t>(groups.size()));
    for (tw_group_info_v10 &group : groups) {
      // withCategory is true for Form::Groups, used at protocols 10 and 11; below 10 the reply
      // form is GroupsV7, which writes each group without its category word.
      if (withCategory) {
        Append(out, CODEC(tw_group_info_v10), &group);
      } else {
        tw_group_info_v7 older{group.id, group.type, {group.names.names_len, group.names.names_val}};
        Append(out, CODEC(tw_group_info_v7), &older);
      }
    }
    // The status list follows the groups, re-encoded from the decoded reply.
    Append(out, CODEC(tw_status_list), &newest.status);
  }
  // The decoded reply is freed last, after every Append that read from it.
  xdr_free(CODEC(tw_get_list_group_result_v12), reinterpret_cast<char *>(&newest));
  return done;
}

// Whether `in` holds exactly one T.
template <typename T>
bool Whole(xdrproc_t codec, const Bytes &in) {
  // Used to check a request against its older codec before its bytes are rewritten piece by piece:
  // any byte after the record makes it fail.
  T record;
  size_t end = 0;
  if (!DecodeAt(codec, in, 0, &record, &end)) return false;
  xdr_free(codec, reinterpret_cast<char *>(&record));
  return end == in.size();
}

// An empty C string for string members an older layout lacks; encoding only reads it.
char kEmpty[] = "";

// The user and group creation of protocols 7 to 9, with the members that
// protocol 10 appends left empty.
bool CreateUserToNewest(const Bytes &in, Bytes &out) {
  tw_create_user_args_v7 older;
  size_t end = 0;
  if (!DecodeAt(CODEC(tw_create_user_args_v7), in, 0, &older, &end)) return false;
  // This call has no control record below protocol 10, so the whole argument is one older record.
  // Its members move into the newest layout in order, and the three string members protocol 10
  // appends are empty.
  tw_create_user_args_v12 newest{older.host, older.access, older.user, older.argument_5,
                                 older.argument_6, older.argument_8,
                                 {older.numbers.numbers_len, older.numbers.numbers_val},
                                 {older.groups.groups_len, older.groups.groups_val},
                                 kEmpty, kEmpty, kEmpty};
  // A request with bytes after the record fails, and nothing is appended.
  bool whole = end == in.size();
  if (whole) Append(out, CODEC(tw_create_user_args_v12), &newest);
  // `older` is freed after the Append because `newest` borrows its strings and lists.
  xdr_free(CODEC(tw_create_user_args_v7), reinterpret_cast<char *>(&older));
  return whole;
}

bool CreateGroupToNewest(const Bytes &in, Bytes &out) {
  tw_create_group_args_v7 older;
  size_t end = 0;
  if (!DecodeAt(CODEC(tw_create_group_args_v7), in, 0, &older, &end)) return false;
  // The same for groups: the two members protocol 10 appends become 0 and an empty string.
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
  // Copies up to the first NUL within N - 1 bytes; the memset leaves the rest zero, the last byte
  // included. Example: an owner of 40 characters cut to N = 31 keeps its first 30.
  std::memset(to, 0, N);
  std::memcpy(to, from, strnlen(from, N - 1));
}

// A list of fixed texts cut to the older width; the items live in `kept`.
template <size_t N, size_t W>
char (*CutList(const char (*from)[W], u_int count, Kept &kept))[N] {
  // One zero-filled buffer holds all `count` items. The extra byte means the buffer, and so the
  // returned pointer, exists even for an empty list.
  kept.emplace_back(size_t{count} * N + 1, 0);
  // The pointer stays valid while `kept` grows: each buffer is its own vector, and when the outer
  // vector reallocates, the inner vectors are moved with their heap storage.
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
  // The whole reply is decoded as Newest first; ControlFromNewest then decodes the control record
  // again from offset 0 and writes the older one.
  if (!DecodeAt(newestCodec, in, 0, &newest, &end)) return false;
  size_t controlEnd = 0;
  // On a control failure nothing is appended, since ControlFromNewest appends only after it has
  // decoded.
  bool done = ControlFromNewest(in, 0, g, &controlEnd, out);
  if (done) {
    // `body` starts zeroed, so the members that `narrow` leaves alone are zero.
    Body body{};
    // `kept` holds the narrowed lists `body` points into; it lives until this block ends, after
    // both Appends.
    Kept kept;
    narrow(newest, body, kept);
    Append(out, bodyCodec, &body);
    // The status list is re-encoded from the decoded reply.
    Append(out, CODEC(tw_status_list), &newest.status);
  }
  // Freed last: `body` borrows strings and lists from `newest`.
  xdr_free(newestCodec, reinterpret_cast<char *>(&newest));
  return done;
}

void NarrowVui(const tw_vui_record &from, tw_vui_record_v11 &to) {
  // The name is copied at the older array's size; the locale, owner and last changer are cut at
  // their first NUL to the older widths.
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
  // Every member but the owner and the last changer is borrowed from the decoded reply; those two
  // are cut to the older width.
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

// Only the arms of types 2, 3 and 5 carry data. For the view and vendor arms, the 256-byte older
// table name goes into the front of the wider array, and the rest of that array is left as it was.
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

// The reverse: the table names are cut to the older width with a NUL, and the key field and the
// vendor name are copied at the older arrays' size.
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
  // The whole union is copied bytewise first, which the static_assert above allows. Only the
  // attachment arm, data type 11, is then rebuilt, with the third member protocol 12 adds set to
  // 0.
  std::memcpy(&to.tw_field_limit_u, &from.tw_field_limit_v10_u, sizeof to.tw_field_limit_u);
  if (from.data_type == 11) {
    const tw_attach_limits_v10 &in = from.tw_field_limit_v10_u.attachment;
    to.tw_field_limit_u.attachment = {in.max_size, in.type, 0};
  }
}

void NarrowLimit(const tw_field_limit &from, tw_field_limit_v10 &to) {
  to.data_type = from.data_type;
  // The reverse: the bytewise copy, then the attachment arm rebuilt without that third member.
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
  // The bytewise copy takes the smaller union's size. For data type 33 the table arm is then
  // rebuilt from the columns, qualifier, row limit, form and server, replacing the bytewise copy.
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
  // The target union is zeroed first, so the bytes past the smaller union stay zero for every arm.
  std::memset(&to.tw_field_limit_v10_u, 0, sizeof to.tw_field_limit_v10_u);
  std::memcpy(&to.tw_field_limit_v10_u, &from.tw_field_limit_v8_u,
              std::min(sizeof to.tw_field_limit_v10_u, sizeof from.tw_field_limit_v8_u));
  if (from.data_type != 33) return;
  const tw_table_limits_v8 &in = from.tw_field_limit_v8_u.table;
  tw_table_limits &out = to.tw_field_limit_v10_u.table;
  // For the table arm the whole record is reset before its members are set, clearing what the
  // bytewise copy left in it.
  out = tw_table_limits{};
  out.columns = in.columns;
  out.qualifier = in.qualifier;
  out.max_rows = in.max_rows;
  std::memcpy(out.form, in.form, sizeof out.form);
  std::memcpy(out.server, in.server, sizeof out.server);
}

void WidenLimit(const tw_field_limit_v8 &from, tw_field_limit &to) {
  tw_field_limit_v10 middle;
  // Two steps: protocol 8's limit to protocol 10's, then 10's to 12's; NarrowLimit below takes the
  // same path backwards.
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
  // Protocol 11's definition has no audit member, so the audit becomes a zeroed tw_audit; every
  // other member, the owner string included, is borrowed.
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
  // For a get reply: the default view name is copied at the older size and the owner and last
  // changer cut; protocol 12's audit is not carried.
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
  // Only the field count, the field ids and the unique flag are carried. Widening leaves the other
  // members of the index zero; narrowing drops them.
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
  // Protocols 8 and 9 lack inheritance, archive and audit, so they become empty records; the
  // indexes are copied into `kept` in protocol 12's layout.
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
  // The narrowed index list lives in `kept`, which must outlive the encoding of `to`.
  to.indexes = NarrowIndexes(from.indexes, kept);
  std::memcpy(to.default_vui, from.default_vui, sizeof to.default_vui);
  TW_SAME(to, from, help);
  TW_SAME(to, from, timestamp);
  Cut(from.owner, to.owner);
  Cut(from.last_changed, to.last_changed);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}

// Serves both protocol 11's and protocol 8's field record: NarrowLimit is overloaded on the target
// limit type, so To chooses the limit path.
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
  // bit_option, which the older bodies lack, becomes 0; the limit is widened by the overload for
  // From's limit type.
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
  // One zero-filled buffer per list, as in CutList; `narrow` fills each item in place, so members
  // it leaves alone are zero.
  kept.emplace_back(size_t{count} * sizeof(To) + 1, 0);
  auto *items = reinterpret_cast<To *>(kept.back().data());
  for (u_int i = 0; i < count; ++i) narrow(from[i], items[i]);
  return items;
}

// ---- menus of protocols 8 and 9 -------------------------------------------------

// A new record of type T that lives in `kept`.
template <typename T>
T *KeptRecord(Kept &kept) {
  // Zero-filled storage for one T, used for child menus and nested records that must outlive the
  // function that made them.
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
// Count and Items give the item list the same names in both layouts; the non-const forms return
// references so MenuAcross can set them.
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
  // The widths are taken from the target, so these members must be equally wide in the two layouts
  // for the copy to stay inside the source.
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
  // Only the item list (type 1) and the query (type 2) are converted; types 3 to 6 are assigned as
  // they are, and any other type keeps only its type word.
  to.type = from.type;
  auto &out = Arms(to);
  const auto &in = Arms(from);
  switch (from.type) {
    case 1: {
      using Item = std::remove_reference_t<decltype(*Items(out.items))>;
      Count(out.items) = Count(in.items);
      Items(out.items) = NarrowList<Item>(
          Items(in.items), Count(in.items), kept, [&kept](const auto &item, Item &converted) {
            // Labels are copied at the target's size.
            std::memcpy(converted.label, item.label, sizeof converted.label);
            converted.body.type = item.body.type;
            if (item.body.type == 1) Arms(converted.body).value = Arms(item.body).value;
            // A child menu is converted recursively into a new record in `kept`; a null child
            // stays null, as the zeroed item left it.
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

// Some older bodies read as protocol 12's as they are, but for words
// protocol 12 adds at their end: when `same` holds of the decoded body, its
// bytes serve, followed by the `count` words `added`.
template <typename Older>
struct AsIs {
  // Null means the body is always rebuilt member by member.
  bool (*same)(const Older &older) = nullptr;
  // The words written after the copied body, at most two; the protocol-7 entry list passes 0 and
  // 1.
  uint32_t added[2] = {};
  // How many of `added` are written, from 0 to 2.
  size_t count = 0;
};

// An older request {control, body}: the control record and the body
// written in protocol 12's layout by `widen` (or copied, as `asIs` allows).
// The body must end the bytes.
template <typename Older, typename Newest, typename Widen>
bool WidenRequest(const Bytes &in, Generation g, Bytes &out, OlderCall *seen,
                  xdrproc_t olderCodec, xdrproc_t newestCodec, Widen widen,
                  const AsIs<Older> &asIs = {}) {
  size_t at = 0;
  // The control record is rewritten first; the body is then decoded from where it ends.
  if (!ControlToNewest(in, 0, g, &at, out, seen)) return false;
  Older older;
  size_t end = 0;
  if (!DecodeAt(olderCodec, in, at, &older, &end)) return false;
  // The body must run to the last byte: extra bytes fail the rewrite, and then neither branch
  // below appends a body.
  bool whole = end == in.size();
  // When `same` holds, the client's body bytes are copied exactly and the added words supply what
  // protocol 12 appends after them.
  if (whole && asIs.same != nullptr && asIs.same(older)) {
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at), in.end());
    for (size_t i = 0; i < asIs.count; ++i) PutUint32(out, asIs.added[i]);
  } else if (whole) {
    Newest newest{};
    widen(older, newest);
    // `newest` borrows from `older`, so it is encoded before `older` is freed below.
    Append(out, newestCodec, &newest);
  }
  xdr_free(olderCodec, reinterpret_cast<char *>(&older));
  return whole;
}

// The field requests of protocols 8 to 11, whose bodies differ in their
// limit's form only.
template <typename Older>
bool WidenSetField(const Bytes &in, Generation g, Bytes &out, OlderCall *seen, xdrproc_t codec) {
  // The same member moves serve protocols 8 and 11; WidenFieldDefinition picks the limit
  // conversion by the type of Older's limit.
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
  // As for the set request, with the create body's own head members.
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
  // `kept` belongs to the caller, since the item lists and child menus MenuAcross builds must
  // outlive the Append inside WidenRequest.
  return WidenRequest<Older, Newest>(
      in, g, out, seen, olderCodec, newestCodec, [&kept](const Older &from, Newest &to) {
        TW_SAME(to, from, name);
        // Only the set body has a mask and a new name; the if constexpr keeps the create
        // instantiation from naming members it lacks.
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
  // Zero-filled storage for one T in `kept`, for records of the qualifier tree.
  kept.emplace_back(sizeof(T), 0);
  return reinterpret_cast<T *>(kept.back().data());
}

// Declared ahead because the tree is mutually recursive: a query operand holds a qualifier, and a
// relation holds operands.
tw_qualifier *WidenQualifier(const tw_qualifier_v7 *from, Kept &kept);

tw_relop *WidenRelop(const tw_relop_v7 *from, Kept &kept);

void WidenOperand(const tw_operand_v7 &from, tw_operand &to, Kept &kept) {
  // Tags without a case carry a field id. Tag 3 widens its relation into `kept`; a query (tag 53)
  // is rebuilt in `kept` with its qualifier widened recursively, its form name copied at the older
  // array's size into the zeroed wider one.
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
  // Null stays null; otherwise the relation is rebuilt in `kept`.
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
  // Operations 1 and 2 hold two sub-qualifiers, 3 one, and 4 a relation; any other operation
  // carries nothing.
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
  // Null stays null; otherwise the qualifier is rebuilt in `kept`.
  if (from == nullptr) return nullptr;
  auto *to = Keep<tw_qualifier>(kept);
  WidenQualifier(*from, *to, kept);
  return to;
}

// Export and import items of protocol 7 in protocol 12's form: the name in
// 255 bytes, no selected elements.
tw_struct_item *WidenItems(const tw_struct_item_v7 *from, u_int count, Kept &kept) {
  // Each name lands in the front of the zeroed 255-byte array; the members of protocol 12's item
  // that are not set stay zero.
  return NarrowList<tw_struct_item>(from, count, kept,
                                    [](const tw_struct_item_v7 &item, tw_struct_item &wide) {
                                      wide.type = item.type;
                                      std::memcpy(wide.name, item.name, sizeof item.name);
                                    });
}

// Whether a version-7 qualifier and operand (either may be null) hold no
// query operand: the only arm whose bytes differ from protocol 12's (its
// form name is 31 bytes there). Walked without recursion.
bool WithoutQuery(const tw_qualifier_v7 *root, const tw_operand_v7 *operand = nullptr) {
  // Two explicit stacks replace recursion, and operands are drained before the next qualifier is
  // taken. Example: for A AND NOT B, the AND pushes A and B; each relation met pushes its two
  // operands; the walk ends when both stacks are empty, or at the first query operand.
  std::vector<const tw_qualifier_v7 *> qualifiers{root};
  std::vector<const tw_operand_v7 *> operands;
  if (operand != nullptr) operands.push_back(operand);
  // A null relation adds nothing; otherwise both of its operands are queued.
  auto relation = [&operands](const tw_relop_v7 *relop) {
    if (relop == nullptr) return;
    operands.push_back(&relop->left);
    operands.push_back(&relop->right);
  };
  while (!qualifiers.empty() || !operands.empty()) {
    if (!operands.empty()) {
      const tw_operand_v7 *at = operands.back();
      operands.pop_back();
      // A query operand's form name is narrower in protocol 7, so a body holding one cannot be
      // copied as it is.
      if (at->tag == 53) return false;
      if (at->tag == 3) relation(at->tw_operand_v7_u.arith);
      continue;
    }
    const tw_qualifier_v7 *at = qualifiers.back();
    qualifiers.pop_back();
    // A null sub-qualifier is skipped.
    if (at == nullptr) continue;
    const auto &arm = at->tw_qualifier_v7_u;
    switch (at->operation) {
      case 1: case 2:
        qualifiers.push_back(arm.both.left);
        qualifiers.push_back(arm.both.right);
        break;
      case 3: qualifiers.push_back(arm.negated); break;
      case 4: relation(arm.relation); break;
      default: break;
    }
  }
  return true;
}

bool OlderRequest(Form form, const Bytes &in, Generation g, Bytes &out, OlderCall *seen) {
  // Shared by the cases that build records; it lives until this function returns, after each case
  // has appended its encoding.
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
            // final_word, which the older set body lacks, is 0.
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
      // The body members carry over by name; the members the older body lacks stay zero from
      // `newest{}`.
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
      // Protocol 7's body differs from protocol 12's only in its qualifier's query forms and in
      // the two words that follow, so a body without a query operand is copied byte for byte.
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
          },
          // No locale flag; the number of matches.
          {[](const tw_list_entry_body_v7 &from) { return WithoutQuery(&from.qualifier); },
           {0, 1}, 2});
    case Form::StatisticsV7:
      // The check for copying covers the target operand too; no words are added, so a body without
      // a query operand passes through unchanged.
      return WidenRequest<tw_statistics_body_v7, tw_statistics_body_v12>(
          in, g, out, seen, CODEC(tw_statistics_body_v7), CODEC(tw_statistics_body_v12),
          [&kept](const tw_statistics_body_v7 &from, tw_statistics_body_v12 &to) {
            TW_SAME(to, from, form);
            WidenQualifier(from.qualifier, to.qualifier, kept);
            WidenOperand(from.target, to.target, kept);
            TW_SAME(to, from, statistic);
            TW_SAME_LIST(to, from, group_by);
          },
          {[](const tw_statistics_body_v7 &from) {
             return WithoutQuery(&from.qualifier, &from.target);
           }});
    case Form::ExportV7:
      // The view type, which protocol 7 lacks, stays zero.
      return WidenRequest<tw_export_body_v7, tw_export_body_v12>(
          in, g, out, seen, CODEC(tw_export_body_v7), CODEC(tw_export_body_v12),
          [&kept](const tw_export_body_v7 &from, tw_export_body_v12 &to) {
            to.items.items_len = from.items.items_len;
            to.items.items_val = WidenItems(from.items.items_val, from.items.items_len, kept);
            TW_SAME(to, from, display_tag);
          });
    case Form::ImportV7:
      return WidenRequest<tw_import_body_v7, tw_import_body_v12>(
          in, g, out, seen, CODEC(tw_import_body_v7), CODEC(tw_import_body_v12),
          [&kept](const tw_import_body_v7 &from, tw_import_body_v12 &to) {
            to.items.items_len = from.items.items_len;
            to.items.items_val = WidenItems(from.items.items_val, from.items.items_len, kept);
            TW_SAME_LIST(to, from, buffer);
            TW_SAME(to, from, option);
          });
    case Form::FormCacheV7:
      // Only the form and the first two times are moved.
      return WidenRequest<tw_form_cache_body_v7, tw_form_cache_body_v12>(
          in, g, out, seen, CODEC(tw_form_cache_body_v7), CODEC(tw_form_cache_body_v12),
          [](const tw_form_cache_body_v7 &from, tw_form_cache_body_v12 &to) {
            TW_SAME(to, from, form);
            TW_SAME(to, from, time_1);
            TW_SAME(to, from, time_2);
            // The third time protocol 7 lacks: none.
          });
    case Form::ListSchemaV8:
      // The members the older body lacks, such as its property list, stay zero.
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
      // Only the form kind is moved, widened by WidenSchema.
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
      // Unlike WidenRequest, the menu need not end the bytes: the status list after it is copied
      // unchanged by Rest.
      if (!DecodeAt(CODEC(tw_menu_v8), in, at, &older, &end)) return false;
      tw_menu newest{};
      // The converted items and child menus live in `kept` until the Append has run.
      MenuAcross(older, newest, kept);
      Append(out, CODEC(tw_menu), &newest);
      xdr_free(CODEC(tw_menu_v8), reinterpret_cast<char *>(&older));
      Rest(in, end, out);
      return true;
    }
    case Form::ListWorkflowV8:
      // Only the form and the changed-since time are moved.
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
            // Only the name is carried; the delete option protocol 10 adds stays zero.
            TW_SAME(to, from, name);
          });
    default:
      // Any other form has no request rewrite here.
      return false;
  }
}

// The lists that every older form of the several-forms reply shares; the
// inheritance, index and archive lists differ and are the caller's.
template <typename Body>
void NarrowSchemaLists(const tw_multiple_schemas_result_v12 &from, Body &to, Kept &kept) {
  // Each form kind is narrowed item by item into `kept`, the owners and last changers are cut to
  // the older width, and the other lists are borrowed.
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
  // NarrowField copies into the body's fixed arrays or borrows, so this narrowing needs no storage
  // of its own.
  return NarrowReply<tw_get_field_result_v12, Body>(
      in, g, out, CODEC(tw_get_field_result_v12), codec,
      [](const tw_get_field_result_v12 &from, Body &to, Kept &) { NarrowField(from.field, to); });
}

template <typename Body, typename Limit>
bool NarrowFieldsReply(const Bytes &in, Generation g, Bytes &out, xdrproc_t codec) {
  // Limit chooses protocol 10's or protocol 8's limit layout; each limit is narrowed with the
  // matching NarrowLimit overload into `kept`.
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
// Gives each action union and action list of protocols 8 to 12 the same Body, Count, Items and
// SetItems names, so the movers below are written once for every layout.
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
  // The generic case: a member whose type is the same in both layouts is assigned, borrowing any
  // pointers.
  to = from;
}
void Move(const tw_notify_v8 &from, tw_notify &to) {
  // The three members protocol 12 appends become 0, 0 and null.
  to = {from.user, from.text, from.priority, from.mechanism, from.mechanism_xref, from.subject,
        from.field_list_type, {from.field_ids.field_ids_len, from.field_ids.field_ids_val},
        0, 0, nullptr};
}
void Move(const tw_notify &from, tw_notify_v8 &to) {
  // Going back, those three members are dropped.
  to = {from.user, from.text, from.priority, from.mechanism, from.mechanism_xref, from.subject,
        from.field_list_type, {from.field_ids.field_ids_len, from.field_ids.field_ids_val}};
}
void Move(const tw_field_assigns &from, tw_set_fields &to) {
  // The older set-fields arm is a bare assignment list; protocol 12 wraps it in a record whose
  // other members stay zero.
  to = tw_set_fields{};
  to.fields = from;
}
void Move(const tw_set_fields &from, tw_field_assigns &to) { to = from.fields; }
// The push lists of the older unions are anonymous counted arrays.
template <typename P>
auto Move(const P &from, tw_push_fields &to) -> decltype(from.push_fields_len, void()) {
  // Chosen only for types with push_fields_len, the anonymous counted arrays of the older unions;
  // the other members of tw_push_fields stay zero.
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
  // The server and the guide are copied at the target's size; the members protocol 12 adds stay
  // zero.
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
  // The leading member protocol 12 adds is 0.
  to = {0, from.field_id, from.menu, from.props, from.focus, from.access};
}
void Move(const tw_characteristics &from, tw_characteristics_v8 &to) {
  to = {from.field_id, from.menu, from.props, from.focus, from.access};
}

// One case per action kind: the same-named arm is moved with the Move overload for its two types.
#define TW_MOVE(kind, arm) \
  case kind:               \
    Move(in.arm, out.arm); \
    break;

template <typename From, typename To>
void MoveFilterAction(const From &from, To &to) {
  // The target is reset first, so a kind without a case keeps its kind word and gets an empty
  // body.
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
  // Kind 11 has no case here: like any unknown kind, it keeps its kind word and gets an empty
  // body.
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
  // A function object, so MoveActions can take the mover as a type and build it with Mover{}.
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
  // The target list's item type comes from its Items overload; the moved items live in `kept`.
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
  // Viable only when To has a timestamp, as a get reply's record does; the call passes 0, an int,
  // so this overload wins whenever it is viable.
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
  // Both action lists are moved with the family's mover into `kept`.
  MoveActions<Mover>(from.actions, to.actions, kept);
  MoveActions<Mover>(from.else_actions, to.else_actions, kept);
  MoveRuleTail(from, to, 0);
}

template <typename From, typename To>
void MoveFilterRule(const From &from, To &to, Kept &kept) {
  // Each rule mover works for requests and replies of any layout that names these members.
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
  // Whether each rule exists, and its name, are borrowed as they are.
  TW_SAME_LIST(to, from, exists);
  TW_SAME_LIST(to, from, names);
}
template <typename Mover, typename From, typename To>
void MoveRulesTail(const From &from, To &to, Kept &kept) {
  TW_SAME_LIST(to, from, enables);
  TW_SAME_LIST(to, from, queries);
  // Each rule's action lists are moved too, so the lists of lists and the actions inside them all
  // live in `kept`.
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
  // Overloaded on the decoded protocol-12 reply type; Body is the older layout it writes.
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
  // NarrowReply supplies the Kept that every moved action list lives in.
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
  // The head is decoded only to find where the definition starts; its bytes are copied unchanged.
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
  // The definition starts right after the head and must end the bytes.
  if (!DecodeAt(olderCodec, in, head, &older, &end)) return false;
  bool whole = end == in.size();
  if (whole) {
    Newest newest{};
    // `kept` lives until the encoded definition has been appended.
    Kept kept;
    move(older, newest, kept);
    Append(out, newestCodec, &newest);
  }
  xdr_free(olderCodec, reinterpret_cast<char *>(&older));
  return whole;
}

// ---- the rules of protocol 7 ------------------------------------------------
//
// Every record of a protocol-7 rule has a protocol-12 counterpart whose
// members carry the same names: one set of templates moves a record either
// way (widening a request, narrowing a reply). Names take the target's
// width; what one side has and the other lacks stays empty (a filter
// action, assignment or qualifier that protocol 7 lacks becomes kind 0).

// The union bodies and the counted lists, by the names rpcgen gave them.
#define TW_UNION_BODY(T)                       \
  auto &U(T &v) { return v.T##_u; }            \
  const auto &U(const T &v) { return v.T##_u; }
// U gives each protocol-7 and protocol-12 union the same accessor, so the Across templates below
// serve both directions.
TW_UNION_BODY(tw_qualifier)
TW_UNION_BODY(tw_qualifier_v7)
TW_UNION_BODY(tw_operand)
TW_UNION_BODY(tw_operand_v7)
TW_UNION_BODY(tw_assign)
TW_UNION_BODY(tw_assign_v7)
TW_UNION_BODY(tw_workflow_connect)
TW_UNION_BODY(tw_workflow_connect_v7)
#undef TW_UNION_BODY
#define TW_LIST_ITEMS(List)                                       \
  u_int Count(const List &list) { return list.List##_len; }       \
  auto *Items(const List &list) { return list.List##_val; }       \
  template <typename Item>                                        \
  void SetItems(List &list, u_int count, Item *items) {           \
    list.List##_len = count;                                      \
    list.List##_val = items;                                      \
  }
TW_LIST_ITEMS(tw_field_assigns)
TW_LIST_ITEMS(tw_field_assigns_v7)
TW_LIST_ITEMS(tw_push_fields_v7)
TW_LIST_ITEMS(tw_filter_actions_v7)
TW_LIST_ITEMS(tw_active_link_actions_v7)
TW_LIST_ITEMS(tw_form_names)
TW_LIST_ITEMS(tw_form_names_v7)
#undef TW_LIST_ITEMS
// The push list of protocol 12 is a member of the push-fields record.
using PushList12 = decltype(tw_push_fields::fields);
// Protocol 12's push list is an unnamed struct type, reached by decltype; these overloads give it
// the names the macro gave the other lists.
u_int Count(const PushList12 &list) { return list.fields_len; }
tw_push_field *Items(const PushList12 &list) { return list.fields_val; }
void SetItems(PushList12 &list, u_int count, tw_push_field *items) {
  list.fields_len = count;
  list.fields_val = items;
}
// The protocol-7 action unions, under the same Body name as the later layouts.
auto &Body(tw_filter_action_v7 &action) { return action.tw_filter_action_v7_u; }
const auto &Body(const tw_filter_action_v7 &action) { return action.tw_filter_action_v7_u; }
auto &Body(tw_active_link_action_v7 &action) { return action.tw_active_link_action_v7_u; }
const auto &Body(const tw_active_link_action_v7 &action) {
  return action.tw_active_link_action_v7_u;
}

// A fixed name in the target's width.
template <size_t N, size_t W>
void Fit(const char (&from)[W], char (&to)[N]) {
  // Copies up to the first NUL within the smaller of the source width and the target width less
  // one, so it both widens and cuts into a zero-filled target. Example: 31 into 255 copies at most
  // 31 bytes; 255 into 31 at most 30.
  std::memset(to, 0, N);
  std::memcpy(to, from, strnlen(from, std::min(W, N - 1)));
}

// A record pointed to, moved into a new record that lives in `kept`.
template <typename To, typename From, typename MoveOne>
To *Across(const From *from, Kept &kept, MoveOne move) {
  // Null stays null; otherwise a new zeroed To in `kept`, filled by `move`.
  if (from == nullptr) return nullptr;
  auto *to = KeptRecord<To>(kept);
  move(*from, *to, kept);
  return to;
}
template <typename Pointer>
using Pointee = std::remove_pointer_t<Pointer>;

// A counted list moved item by item.
template <typename FromList, typename ToList, typename MoveOne>
void AcrossList(const FromList &from, ToList &to, Kept &kept, MoveOne move) {
  using Item = Pointee<decltype(Items(to))>;
  // The wrapper passes `kept` on to the three-argument mover, adapting it to NarrowList's
  // two-argument call.
  SetItems(to, Count(from),
           NarrowList<Item>(Items(from), Count(from), kept,
                            [&kept, move](const auto &a, Item &b) { move(a, b, kept); }));
}

// Declared first because operands hold queries, which hold qualifiers.
template <typename FQ, typename TQ>
void AcrossQualifier(const FQ &from, TQ &to, Kept &kept);

template <typename FO, typename TO>
void AcrossOperand(const FO &from, TO &to, Kept &kept) {
  // One template serves both directions: U picks the union of either type, and Pointee the
  // target's pointee type for each new record.
  const auto &f = U(from);
  auto &t = U(to);
  to.tag = from.tag;
  auto relop = [](const auto &a, auto &b, Kept &k) {
    b.operation = a.operation;
    AcrossOperand(a.left, b.left, k);
    AcrossOperand(a.right, b.right, k);
  };
  auto query = [](const auto &a, auto &b, Kept &k) {
    // The query's form name takes the target's width; the server is copied at the target's size.
    Fit(a.form, b.form);
    std::memcpy(b.server, a.server, sizeof b.server);
    b.qualifier = Across<Pointee<decltype(b.qualifier)>>(
        a.qualifier, k, [](const auto &c, auto &d, Kept &l) { AcrossQualifier(c, d, l); });
    b.value_field = a.value_field;
    b.multi_match = a.multi_match;
  };
  switch (from.tag) {
    case 0: break;
    case 2: t.value = f.value; break;
    case 3: t.arith = Across<Pointee<decltype(t.arith)>>(f.arith, kept, relop); break;
    case 4: t.history = f.history; break;
    case 5:
      t.value_set.value_set_len = f.value_set.value_set_len;
      t.value_set.value_set_val = f.value_set.value_set_val;
      break;
    case 52: t.variable = f.variable; break;
    case 53: t.query = Across<Pointee<decltype(t.query)>>(f.query, kept, query); break;
    // Tags 6 and 54 to 56 become tag 0 with no body, in either direction.
    case 6: case 54: case 55: case 56: to.tag = 0; break;  // no currency parts at 7
    // Every other tag carries a field id.
    default: t.field_id = f.field_id; break;
  }
}

template <typename FQ, typename TQ>
void AcrossQualifier(const FQ &from, TQ &to, Kept &kept) {
  const auto &f = U(from);
  auto &t = U(to);
  to.operation = from.operation;
  auto qualifier = [](const auto &a, auto &b, Kept &k) { AcrossQualifier(a, b, k); };
  auto relop = [](const auto &a, auto &b, Kept &k) {
    b.operation = a.operation;
    AcrossOperand(a.left, b.left, k);
    AcrossOperand(a.right, b.right, k);
  };
  switch (from.operation) {
    case 1: case 2:
      t.both.left = Across<TQ>(f.both.left, kept, qualifier);
      t.both.right = Across<TQ>(f.both.right, kept, qualifier);
      break;
    case 3: t.negated = Across<TQ>(f.negated, kept, qualifier); break;
    case 4: t.relation = Across<Pointee<decltype(t.relation)>>(f.relation, kept, relop); break;
    // Operation 0 carries nothing; any operation other than 0 to 4 becomes 0.
    case 0: break;
    default: to.operation = 0; break;  // a field's qualification: none at 7
  }
}

template <typename FA, typename TA>
void AcrossAssign(const FA &from, TA &to, Kept &kept);

template <typename FF, typename TF>
void AcrossAssignField(const FF &from, TF &to, Kept &kept) {
  // The server is copied at the target's size, the form name fitted, and the qualifier moved
  // across.
  std::memcpy(to.server, from.server, sizeof to.server);
  Fit(from.form, to.form);
  AcrossQualifier(from.qualifier, to.qualifier, kept);
  to.source = from.source;
  to.no_match = from.no_match;
  to.multi_match = from.multi_match;
}

template <typename FA, typename TA>
void AcrossAssign(const FA &from, TA &to, Kept &kept) {
  const auto &f = U(from);
  auto &t = U(to);
  to.type = from.type;
  auto assign = [](const auto &a, auto &b, Kept &k) { AcrossAssign(a, b, k); };
  auto field = [](const auto &a, auto &b, Kept &k) { AcrossAssignField(a, b, k); };
  auto arith = [assign](const auto &a, auto &b, Kept &k) {
    b.operation = a.operation;
    assign(a.left, b.left, k);
    assign(a.right, b.right, k);
  };
  auto function = [](const auto &a, auto &b, Kept &k) {
    b.code = a.code;
    using Item = Pointee<decltype(b.parameters.parameters_val)>;
    b.parameters.parameters_len = a.parameters.parameters_len;
    b.parameters.parameters_val =
        NarrowList<Item>(a.parameters.parameters_val, a.parameters.parameters_len, k,
                         [&k](const auto &c, Item &d) { AcrossAssign(c, d, k); });
  };
  // Types 2, 4 and 5 point to nested records, which are rebuilt in `kept`; an arithmetic
  // assignment's operands and a function's parameters recurse into AcrossAssign. Types 1, 3, 6 and
  // 7 are assigned as they are, and any type above 7 becomes 0.
  switch (from.type) {
    case 0: break;
    case 1: t.value = f.value; break;
    case 2: t.field = Across<Pointee<decltype(t.field)>>(f.field, kept, field); break;
    case 3: t.process = f.process; break;
    case 4: t.arith = Across<Pointee<decltype(t.arith)>>(f.arith, kept, arith); break;
    case 5: t.function = Across<Pointee<decltype(t.function)>>(f.function, kept, function); break;
    case 6: t.dde = f.dde; break;
    case 7: t.sql = f.sql; break;
    default: to.type = 0; break;  // a filter API call: none at 7
  }
}

// Field and push assignment lists.
template <typename FL, typename TL>
void AcrossFieldAssigns(const FL &from, TL &to, Kept &kept) {
  // Each assignment keeps its field id; the assignment itself is moved across.
  AcrossList(from, to, kept, [](const auto &a, auto &b, Kept &k) {
    b.field_id = a.field_id;
    AcrossAssign(a.assignment, b.assignment, k);
  });
}
template <typename FL, typename TL>
void AcrossPushFields(const FL &from, TL &to, Kept &kept) {
  AcrossList(from, to, kept, [](const auto &a, auto &b, Kept &k) {
    // Each push moves its target field and its source assignment.
    AcrossAssignField(a.target, b.target, k);
    AcrossAssign(a.source, b.source, k);
  });
}

// The action members whose forms differ: the notify, set and push fields,
// the macro, the field characteristics, the window and the call guide.
void AcrossArm(const tw_notify_v7 &from, tw_notify &to, Kept &) {
  // The three members protocol 12 adds become 0, 0 and null.
  to = {from.user, from.text, from.priority, from.mechanism, from.mechanism_xref, from.subject,
        from.field_list_type, {from.field_ids.field_ids_len, from.field_ids.field_ids_val},
        0, 0, nullptr};
}
void AcrossArm(const tw_notify &from, tw_notify_v7 &to, Kept &) {
  to = {from.user, from.text, from.priority, from.mechanism, from.mechanism_xref, from.subject,
        from.field_list_type, {from.field_ids.field_ids_len, from.field_ids.field_ids_val}};
}
void AcrossArm(const tw_field_assigns_v7 &from, tw_set_fields &to, Kept &kept) {
  // Protocol 12 wraps the assignment list in a set-fields record, and only that list is moved.
  AcrossFieldAssigns(from, to.fields, kept);
}
void AcrossArm(const tw_set_fields &from, tw_field_assigns_v7 &to, Kept &kept) {
  AcrossFieldAssigns(from.fields, to, kept);
}
void AcrossArm(const tw_push_fields_v7 &from, tw_push_fields &to, Kept &kept) {
  AcrossPushFields(from, to.fields, kept);
}
void AcrossArm(const tw_push_fields &from, tw_push_fields_v7 &to, Kept &kept) {
  AcrossPushFields(from.fields, to, kept);
}
template <typename FM, typename TM>
void AcrossMacro(const FM &from, TM &to, Kept &kept) {
  // The name and each parameter name are fitted to the target width; the text is borrowed.
  Fit(from.name, to.name);
  to.text = from.text;
  using Item = Pointee<decltype(to.parms.parms_val)>;
  to.parms.parms_len = from.parms.parms_len;
  to.parms.parms_val = NarrowList<Item>(from.parms.parms_val, from.parms.parms_len, kept,
                                        [](const auto &a, Item &b) {
                                          Fit(a.name, b.name);
                                          b.value = a.value;
                                        });
}
void AcrossArm(const tw_macro_v7 &from, tw_macro &to, Kept &kept) { AcrossMacro(from, to, kept); }
void AcrossArm(const tw_macro &from, tw_macro_v7 &to, Kept &kept) { AcrossMacro(from, to, kept); }
void AcrossArm(const tw_characteristics_v7 &from, tw_characteristics &to, Kept &) {
  to = {0, from.field_id, from.menu, from.props, from.focus, from.access};
}
void AcrossArm(const tw_characteristics &from, tw_characteristics_v7 &to, Kept &) {
  to = {from.field_id, from.menu, from.props, from.focus, from.access};
}
template <typename FD, typename TD>
void AcrossWindow(const FD &from, TD &to, Kept &kept) {
  std::memcpy(to.server, from.server, sizeof to.server);
  Fit(from.form, to.form);
  Fit(from.vui, to.vui);
  to.close_box = from.close_box;
  AcrossFieldAssigns(from.inputs, to.inputs, kept);
  AcrossFieldAssigns(from.outputs, to.outputs, kept);
}
void AcrossArm(const tw_open_dialog_v7 &from, tw_open_dialog &to, Kept &kept) {
  // After the reset the three strings protocol 7 lacks would be null pointers; they are set to
  // kEmpty instead.
  to = tw_open_dialog{};
  AcrossWindow(from, to, kept);
  to.target = kEmpty;
  to.message.text = kEmpty;
  to.report = kEmpty;
}
void AcrossArm(const tw_open_dialog &from, tw_open_dialog_v7 &to, Kept &kept) {
  // Going back, those members are dropped.
  AcrossWindow(from, to, kept);
}
template <typename FG, typename TG>
void AcrossGuide(const FG &from, TG &to) {
  // The server is copied at the target's size and the guide name fitted.
  std::memcpy(to.server, from.server, sizeof to.server);
  Fit(from.guide, to.guide);
  to.mode = from.mode;
}
void AcrossArm(const tw_call_guide_v7 &from, tw_call_guide &to, Kept &) {
  // The members protocol 12 adds stay zero.
  to = tw_call_guide{};
  AcrossGuide(from, to);
}
void AcrossArm(const tw_call_guide &from, tw_call_guide_v7 &to, Kept &) { AcrossGuide(from, to); }
// An arm of the same type both ways is assigned, borrowing its pointers.
template <typename T>
void AcrossArm(const T &from, T &to, Kept &) {
  to = from;
}

// One case per action kind, moved with the AcrossArm overload for its two types.
#define TW_ACROSS(kind, arm)          \
  case kind:                          \
    AcrossArm(in.arm, out.arm, kept); \
    break;

// Filter kinds 9 to 11 have no version-7 form: narrowed, they become kind 0.
template <typename From, typename To>
void AcrossFilterAction(const From &from, To &to, Kept &kept) {
  // Reset first, so kind 0 and the dropped kinds have empty bodies.
  to = To{};
  to.kind = from.kind;
  const auto &in = Body(from);
  auto &out = Body(to);
  switch (from.kind) {
    TW_ACROSS(1, notify) TW_ACROSS(2, message) TW_ACROSS(3, log_file)
    TW_ACROSS(4, set_fields) TW_ACROSS(5, process) TW_ACROSS(6, push_fields)
    TW_ACROSS(7, sql) TW_ACROSS(8, go)
    case 0: break;
    default: to.kind = 0; break;
  }
}

// The close-window action carries nothing at 7.
template <typename From, typename To>
void AcrossActiveLinkAction(const From &from, To &to, Kept &kept) {
  to = To{};
  to.kind = from.kind;
  const auto &in = Body(from);
  auto &out = Body(to);
  // Kinds 11 and 12 and any unknown kind have no case: the kind word is kept and the body stays
  // empty.
  switch (from.kind) {
    TW_ACROSS(1, macro) TW_ACROSS(2, set_fields) TW_ACROSS(3, process) TW_ACROSS(4, message)
    TW_ACROSS(5, characteristics) TW_ACROSS(6, dde) TW_ACROSS(7, push_fields) TW_ACROSS(8, sql)
    TW_ACROSS(9, automation) TW_ACROSS(10, open_dialog) TW_ACROSS(13, call_guide)
    TW_ACROSS(14, exit_guide_close_all) TW_ACROSS(15, guide_label)
    TW_ACROSS(16, continue_title) TW_ACROSS(17, go)
    default: break;
  }
}
#undef TW_ACROSS

// The forms of a rule: 31-byte names at 7, counted texts with their NUL at
// 12.
void AcrossForms(const tw_form_names_v7 &from, tw_form_names &to, Kept &kept) {
  // Each 31-byte name becomes a counted text whose bytes, with a NUL, live in a new `kept` buffer;
  // the count includes the NUL, so a six-byte name gives 7.
  AcrossList(from, to, kept, [](const tw_name31 &a, tw_counted &b, Kept &k) {
    size_t length = strnlen(a, sizeof(tw_name31));
    k.emplace_back(a, a + length);
    k.back().push_back('\0');
    b.tw_counted_len = static_cast<u_int>(length + 1);
    b.tw_counted_val = k.back().data();
  });
}
void AcrossForms(const tw_form_names &from, tw_form_names_v7 &to, Kept &kept) {
  // Going back: at most 30 bytes, stopping at the first NUL or at the counted length, in a zeroed
  // 31-byte slot.
  AcrossList(from, to, kept, [](const tw_counted &a, tw_name31 &b, Kept &) {
    std::memset(b, 0, sizeof b);
    std::memcpy(b, a.tw_counted_val,
                strnlen(a.tw_counted_val, std::min<size_t>(a.tw_counted_len, sizeof b - 1)));
  });
}
template <typename FC, typename TC>
void AcrossConnect(const FC &from, TC &to, Kept &kept) {
  to.type = from.type;
  // Only type 1 carries a form list, which is moved into `kept`; other types keep only their type.
  if (from.type != 1) return;
  U(to).forms = Across<Pointee<decltype(U(to).forms)>>(
      U(from).forms, kept, [](const auto &a, auto &b, Kept &k) { AcrossForms(a, b, k); });
}

// A rule's members either way, then its trailer.
template <typename Action, typename From, typename To>
void AcrossRuleEnd(const From &from, To &to, Kept &kept, Action action) {
  // The forms, enable word, query and both action lists are moved in the order of the record.
  AcrossConnect(from.forms, to.forms, kept);
  to.enable = from.enable;
  AcrossQualifier(from.query, to.query, kept);
  AcrossList(from.actions, to.actions, kept, action);
  AcrossList(from.else_actions, to.else_actions, kept, action);
  MoveRuleTail(from, to, 0);
}
// Generic lambdas, so one object serves both directions, with its argument types chosen at each
// call.
auto kFilterAction = [](const auto &a, auto &b, Kept &k) { AcrossFilterAction(a, b, k); };
auto kLinkAction = [](const auto &a, auto &b, Kept &k) { AcrossActiveLinkAction(a, b, k); };
template <typename From, typename To>
void AcrossFilterRule(const From &from, To &to, Kept &kept) {
  // The filter's own members, then what every rule family shares.
  TW_SAME(to, from, order);
  TW_SAME(to, from, operations);
  AcrossRuleEnd(from, to, kept, kFilterAction);
}
template <typename From, typename To>
void AcrossActiveLinkRule(const From &from, To &to, Kept &kept) {
  TW_SAME(to, from, order);
  TW_SAME(to, from, groups);
  TW_SAME(to, from, execute_mask);
  TW_SAME(to, from, control_field);
  TW_SAME(to, from, focus_field);
  AcrossRuleEnd(from, to, kept, kLinkAction);
}
template <typename From, typename To>
void AcrossEscalationRule(const From &from, To &to, Kept &kept) {
  TW_SAME(to, from, time);
  AcrossRuleEnd(from, to, kept, kFilterAction);
}

// A get reply or list reply of protocol 12, narrowed to protocol 7's.
bool RuleReplyV7(Form form, const Bytes &in, Generation g, Bytes &out) {
  // Protocol 7's get and name-list replies of the three rule families; any other form returns
  // false.
  switch (form) {
    case Form::FilterV7:
      return NarrowReply<tw_get_filter_result_v12, tw_filter_record_v7>(
          in, g, out, CODEC(tw_get_filter_result_v12), CODEC(tw_filter_record_v7),
          [](const tw_get_filter_result_v12 &from, tw_filter_record_v7 &to, Kept &kept) {
            AcrossFilterRule(from.record, to, kept);
          });
    case Form::ActiveLinkV7:
      return NarrowReply<tw_get_active_link_result_v12, tw_active_link_record_v7>(
          in, g, out, CODEC(tw_get_active_link_result_v12), CODEC(tw_active_link_record_v7),
          [](const tw_get_active_link_result_v12 &from, tw_active_link_record_v7 &to,
             Kept &kept) { AcrossActiveLinkRule(from.record, to, kept); });
    case Form::EscalationV7:
      return NarrowReply<tw_get_escalation_result_v12, tw_escalation_record_v7>(
          in, g, out, CODEC(tw_get_escalation_result_v12), CODEC(tw_escalation_record_v7),
          [](const tw_get_escalation_result_v12 &from, tw_escalation_record_v7 &to, Kept &kept) {
            AcrossEscalationRule(from.record, to, kept);
          });
    case Form::RuleNamesV7:
      return NarrowReply<tw_counted_names_result_v12, tw_rule_names_body_v7>(
          in, g, out, CODEC(tw_counted_names_result_v12), CODEC(tw_rule_names_body_v7),
          [](const tw_counted_names_result_v12 &from, tw_rule_names_body_v7 &to, Kept &kept) {
            using Names = decltype(to.names);
            // The counted names are viewed as a form-name list so AcrossForms can cut each one to
            // 31 bytes; the result is copied into the body's own list type.
            Names names{};
            tw_form_names counted{from.names.names_len, from.names.names_val};
            tw_form_names_v7 fixed{};
            AcrossForms(counted, fixed, kept);
            names.names_len = fixed.tw_form_names_v7_len;
            names.names_val = fixed.tw_form_names_v7_val;
            to.names = names;
          });
    default:
      return false;
  }
}

bool RuleRequest(Form form, uint32_t procedure, const Bytes &in, Generation g, Bytes &out,
                 OlderCall *seen) {
  // The three set procedures decode a set head, with its mask and new name; every other procedure
  // here a create head.
  bool set = procedure == 22 || procedure == 39 || procedure == 49;
  auto filter = [](const auto &from, auto &to, Kept &kept) { MoveFilterRule(from, to, kept); };
  auto link = [](const auto &from, auto &to, Kept &kept) { MoveActiveLinkRule(from, to, kept); };
  auto escalation = [](const auto &from, auto &to, Kept &kept) {
    MoveEscalationRule(from, to, kept);
  };
  // Protocol 7's rules go through the Across movers; those of protocols 8 and 9 go through the
  // Move templates.
  auto filterV7 = [](const auto &a, auto &b, Kept &k) { AcrossFilterRule(a, b, k); };
  auto linkV7 = [](const auto &a, auto &b, Kept &k) { AcrossActiveLinkRule(a, b, k); };
  auto escalationV7 = [](const auto &a, auto &b, Kept &k) { AcrossEscalationRule(a, b, k); };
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
    case Form::FilterV7:
      return WidenRuleRequest<tw_filter_definition_v7, tw_filter_definition>(
          in, g, set, out, seen, CODEC(tw_filter_definition_v7), CODEC(tw_filter_definition),
          filterV7);
    case Form::ActiveLinkV7:
      return WidenRuleRequest<tw_active_link_definition_v7, tw_active_link_definition>(
          in, g, set, out, seen, CODEC(tw_active_link_definition_v7),
          CODEC(tw_active_link_definition), linkV7);
    case Form::EscalationV7:
      return WidenRuleRequest<tw_escalation_definition_v7, tw_escalation_definition>(
          in, g, set, out, seen, CODEC(tw_escalation_definition_v7),
          CODEC(tw_escalation_definition), escalationV7);
    default:
      return false;
  }
}

// The field-candidates replies of protocols 8 to 11, whose bodies differ in
// their limits' form only.
template <typename Body, typename Limit>
bool NarrowCandidatesReply(const Bytes &in, Generation g, Bytes &out, xdrproc_t codec) {
  // The mappings and data types are borrowed; each limit is narrowed into `kept` with the
  // NarrowLimit overload for Limit.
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

// The entry list of protocol 12 in protocol 7's layout. The two differ in
// the bound of each description only (255 against 129 bytes), so the reply
// is rewritten on its bytes: the ids of each entry are copied, each
// description is cut to at most 129 bytes (at its first NUL, as a decoded
// text would end there), and the number of matches and the status list
// follow unchanged. Every length is checked as the decoder would.
bool ListEntryReplyToV7(const Bytes &in, Generation g, Bytes &out) {
  constexpr size_t kIdWire = sizeof(tw_entry_id);  // opaque[16]: no padding
  constexpr uint32_t kNewestDescription = 255;
  constexpr size_t kOlderDescription = 129;
  size_t at = 0;
  if (!ControlFromNewest(in, 0, g, &at, out)) return false;
  // The older body is never longer than the newest: it is written in place
  // and the rest cut off at the end.
  size_t start = out.size();
  // The body is written over space as long as the rest of the input, then trimmed after the match
  // count.
  out.resize(start + (in.size() - at));
  const uint8_t *from = in.data() + at;
  const uint8_t *const last = in.data() + in.size();
  uint8_t *to = out.data() + start;
  // Reads one big-endian word, failing when fewer than four bytes remain.
  auto read = [&from, last](uint32_t *value) {
    if (last - from < 4) return false;
    uint32_t word;
    std::memcpy(&word, from, 4);
    *value = ntohl(word);
    from += 4;
    return true;
  };
  // Needs no bound check: each piece written is no longer than the piece read, so the write
  // position stays within the space reserved above.
  auto put = [&to](uint32_t value) {
    uint32_t word = htonl(value);
    std::memcpy(to, &word, 4);
    to += 4;
  };
  uint32_t entries = 0;
  if (!read(&entries)) return false;
  put(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t ids = 0;
    // Dividing the remaining bytes avoids overflowing ids * kIdWire. Example: 40 bytes left allow
    // at most 2 ids.
    if (!read(&ids) || static_cast<size_t>(last - from) / kIdWire < ids) return false;
    put(ids);
    std::memcpy(to, from, ids * kIdWire);
    to += ids * kIdWire;
    from += ids * kIdWire;
    uint32_t length = 0;
    if (!read(&length) || length > kNewestDescription) return false;
    // XDR pads opaque data to a multiple of four bytes: a length of 5 takes 8.
    size_t padded = (size_t{length} + 3) & ~size_t{3};
    if (static_cast<size_t>(last - from) < padded) return false;
    // The kept length stops at the first NUL within min(length, 129). Example: a 200-byte
    // description without a NUL keeps 129 bytes, written with a length of 129 and padded to 132.
    size_t kept = strnlen(reinterpret_cast<const char *>(from),
                          std::min<size_t>(length, kOlderDescription));
    size_t keptPadded = (kept + 3) & ~size_t{3};
    put(static_cast<uint32_t>(kept));
    std::memcpy(to, from, kept);
    // The padding is written as zeros.
    std::memset(to + kept, 0, keptPadded - kept);
    to += keptPadded;
    from += padded;
  }
  uint32_t matches = 0;
  if (!read(&matches)) return false;
  put(matches);
  // The unused rest of the reserved space is cut off.
  out.resize(static_cast<size_t>(to - out.data()));
  size_t end = 0;
  // The status list after the match count is checked by decoding and copied unchanged.
  return CopyDecodable<tw_status_list>(CODEC(tw_status_list), in,
                                       static_cast<size_t>(from - in.data()), out, &end);
}

bool OlderReply(Form form, const Bytes &in, Generation g, Bytes &out) {
  // Forms with no case here return false, and Serve answers that with a system error.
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
            // Each user's name is cut to the older width; only the members listed are copied.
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
            // Each form's index list is narrowed into `kept`; inheritance and archives, which
            // protocols 8 and 9 lack, are not carried.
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
            // Protocol 11's menu record holds the same menu type, which is borrowed; only the
            // owner names are cut.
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
            // The menu is rebuilt with MenuAcross, because the query menus of protocols 8 and 9
            // lack the sample form and server.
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
            // The items are wrapped in a type-1 menu so that MenuAcross converts them, then taken
            // back out; the converted items live in `kept`.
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
      return ListEntryReplyToV7(in, g, out);
    case Form::FieldCandidatesV8:
      return NarrowCandidatesReply<tw_field_candidates_body_v8, tw_field_limit_v8>(
          in, g, out, CODEC(tw_field_candidates_body_v8));
    case Form::FormCacheV7:
      return NarrowReply<tw_validate_form_cache_result_v12, tw_form_cache_reply_body_v7>(
          in, g, out, CODEC(tw_validate_form_cache_result_v12), CODEC(tw_form_cache_reply_body_v7),
          [](const tw_validate_form_cache_result_v12 &from, tw_form_cache_reply_body_v7 &to,
             Kept &kept) {
            TW_SAME(to, from, form_last_changed);
            TW_SAME(to, from, active_links);
            TW_SAME(to, from, changed_active_links);
            // Each menu name in its 31 bytes, without a NUL when it fills them.
            to.changed_menus.changed_menus_len = from.changed_menus.changed_menus_len;
            to.changed_menus.changed_menus_val = NarrowList<tw_name31>(
                from.changed_menus.changed_menus_val, from.changed_menus.changed_menus_len, kept,
                [](const tw_counted_text &text, tw_name31 &name) {
                  const char *bytes = text.text.text_val;
                  // A missing text gives length 0.
                  size_t length = bytes != nullptr ? strnlen(bytes, text.text.text_len) : 0;
                  std::memcpy(name, bytes, std::min(length, sizeof name));
                });
            TW_SAME(to, from, groups_last_changed);
            TW_SAME(to, from, user_last_changed);
          });
    default:
      return false;
  }
}
// ---- protocol 7's definition records ------------------------------------------

// One owner object of protocol 7 as an owner list: none for type 0 and an
// empty name.
tw_owner_obj_list WidenOwner(const tw_owner_obj_v7 &from, Kept &kept) {
  tw_owner_obj_list to{};
  // A type-0 owner with an empty name becomes an empty list. Anything else becomes a list of one
  // owner in `kept`, its name copied at the older size into the zeroed wider array.
  if (from.type == 0 && strnlen(from.name, sizeof from.name) == 0) return to;
  auto *owner = Keep<tw_owner_obj>(kept);
  owner->type = from.type;
  std::memcpy(owner->name, from.name, sizeof from.name);
  to.tw_owner_obj_list_len = 1;
  to.tw_owner_obj_list_val = owner;
  return to;
}

// An owner list as protocol 7's one owner object: the first owner, or type
// 0 and an empty name.
tw_owner_obj_v7 NarrowOwner(const tw_owner_obj_list &from) {
  tw_owner_obj_v7 to{};
  // Owners after the first are dropped.
  if (from.tw_owner_obj_list_len == 0) return to;
  to.type = from.tw_owner_obj_list_val[0].type;
  Cut(from.tw_owner_obj_list_val[0].name, to.name);
  return to;
}

tw_reference_list WidenReferences(const tw_reference_list_v7 &from, Kept &kept) {
  tw_reference_list to{};
  u_int count = from.tw_reference_list_v7_len;
  // Kind 0 carries a 31-byte name, copied into the front of the zeroed wider one; every other kind
  // carries its external reference, assigned as it is.
  kept.emplace_back(size_t{count} * sizeof(tw_reference) + 1, 0);
  auto *items = reinterpret_cast<tw_reference *>(kept.back().data());
  for (u_int i = 0; i < count; ++i) {
    const tw_reference_v7 &older = from.tw_reference_list_v7_val[i];
    items[i].label = older.label;
    items[i].description = older.description;
    items[i].type = older.type;
    items[i].target.kind = older.target.kind;
    if (older.target.kind == 0)
      std::memcpy(items[i].target.tw_reference_target_u.name,
                  older.target.tw_reference_target_v7_u.name, sizeof(tw_name31));
    else
      items[i].target.tw_reference_target_u.external =
          older.target.tw_reference_target_v7_u.external;
  }
  to.tw_reference_list_len = count;
  to.tw_reference_list_val = items;
  return to;
}

tw_reference_list_v7 NarrowReferences(const tw_reference_list &from, Kept &kept) {
  tw_reference_list_v7 to{};
  u_int count = from.tw_reference_list_len;
  // The reverse: a kind-0 name is cut to 31 bytes, and other kinds keep their external reference.
  kept.emplace_back(size_t{count} * sizeof(tw_reference_v7) + 1, 0);
  auto *items = reinterpret_cast<tw_reference_v7 *>(kept.back().data());
  for (u_int i = 0; i < count; ++i) {
    const tw_reference &newer = from.tw_reference_list_val[i];
    items[i].label = newer.label;
    items[i].description = newer.description;
    items[i].type = newer.type;
    items[i].target.kind = newer.target.kind;
    if (newer.target.kind == 0)
      Cut(newer.target.tw_reference_target_u.name, items[i].target.tw_reference_target_v7_u.name);
    else
      items[i].target.tw_reference_target_v7_u.external =
          newer.target.tw_reference_target_u.external;
  }
  to.tw_reference_list_v7_len = count;
  to.tw_reference_list_v7_val = items;
  return to;
}

// The container definition members both requests share.
template <typename From, typename To>
void WidenContainerBody(const From &from, To &to, Kept &kept) {
  // The single owner object becomes an owner list and the references are widened, both into
  // `kept`; the other members are borrowed.
  TW_SAME(to, from, name);
  TW_SAME(to, from, mask);
  TW_SAME(to, from, perms);
  TW_SAME_LIST(to, from, sub_admins);
  to.owners = WidenOwner(from.owner_obj, kept);
  TW_SAME(to, from, label);
  TW_SAME(to, from, description);
  TW_SAME(to, from, type);
  to.refs = WidenReferences(from.refs, kept);
  TW_SAME(to, from, remove);
  TW_SAME(to, from, help);
  TW_SAME(to, from, owner);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}

// The empty locale of a view that protocol 7 sends.
char kNoLocale[] = "";

template <typename From, typename To>
void WidenVuiBody(const From &from, To &to) {
  // The view members that protocol 7 shares are borrowed.
  TW_SAME(to, from, form);
  TW_SAME(to, from, id);
  TW_SAME(to, from, name);
  // Protocol 7 knows neither a view locale nor a view type.
  to.locale = kNoLocale;
  to.type = 0;
  TW_SAME(to, from, props);
  TW_SAME(to, from, help);
  TW_SAME(to, from, owner);
  TW_SAME(to, from, diary);
}

// A fixed name of 31 bytes into one of 255, and back (cut to 30 bytes).
template <size_t N, size_t W>
void WidenName(const char (&from)[W], char (&to)[N]) {
  // Copies up to the first NUL within min(N, W) bytes into a zeroed target; 31 into 255 copies at
  // most 31.
  std::memset(to, 0, N);
  std::memcpy(to, from, strnlen(from, std::min(N, W)));
}

// Protocol 12's qualifier in its version-7 form; false for what that form
// lacks. The records live in `kept`.
bool NarrowQualifier(const tw_qualifier &from, tw_qualifier_v7 &to, Kept &kept);

// Null stays null and succeeds; otherwise a new record in `kept`, with the result of narrowing
// into it.
bool NarrowQualifier(const tw_qualifier *from, tw_qualifier_v7 **to, Kept &kept) {
  *to = nullptr;
  if (from == nullptr) return true;
  *to = Keep<tw_qualifier_v7>(kept);
  return NarrowQualifier(*from, **to, kept);
}

bool NarrowOperand(const tw_operand &from, tw_operand_v7 &to, Kept &kept);

// Null stays null; otherwise both operands must narrow, and the right one is tried only after the
// left has.
bool NarrowRelop(const tw_relop *from, tw_relop_v7 **to, Kept &kept) {
  *to = nullptr;
  if (from == nullptr) return true;
  *to = Keep<tw_relop_v7>(kept);
  (*to)->operation = from->operation;
  return NarrowOperand(from->left, (*to)->left, kept) &&
         NarrowOperand(from->right, (*to)->right, kept);
}

bool NarrowOperand(const tw_operand &from, tw_operand_v7 &to, Kept &kept) {
  const auto &f = from.tw_operand_u;
  auto &t = to.tw_operand_v7_u;
  to.tag = from.tag;
  // Protocol 7 knows only the tags listed; any other tag fails the narrowing. A query's form name
  // is cut to the older width and its qualifier narrowed in turn.
  switch (from.tag) {
    case 0: return true;
    case 2: t.value = f.value; return true;
    case 3: return NarrowRelop(f.arith, &t.arith, kept);
    case 4: t.history = f.history; return true;
    case 5:
      t.value_set.value_set_len = f.value_set.value_set_len;
      t.value_set.value_set_val = f.value_set.value_set_val;
      return true;
    case 52: t.variable = f.variable; return true;
    case 53:
      if (f.query == nullptr) return true;
      t.query = Keep<tw_query_v7>(kept);
      Cut(f.query->form, t.query->form);
      std::memcpy(t.query->server, f.query->server, sizeof t.query->server);
      t.query->value_field = f.query->value_field;
      t.query->multi_match = f.query->multi_match;
      return NarrowQualifier(f.query->qualifier, &t.query->qualifier, kept);
    case 1: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
    case 21: case 22: case 23: case 50: case 51: case 99:
      t.field_id = f.field_id;
      return true;
    default: return false;
  }
}

bool NarrowQualifier(const tw_qualifier &from, tw_qualifier_v7 &to, Kept &kept) {
  const auto &f = from.tw_qualifier_u;
  auto &t = to.tw_qualifier_v7_u;
  to.operation = from.operation;
  // Operations other than 0 to 4 fail.
  switch (from.operation) {
    case 0: return true;
    case 1: case 2:
      return NarrowQualifier(f.both.left, &t.both.left, kept) &&
             NarrowQualifier(f.both.right, &t.both.right, kept);
    case 3: return NarrowQualifier(f.negated, &t.negated, kept);
    case 4: return NarrowRelop(f.relation, &t.relation, kept);
    default: return false;
  }
}

// Field mappings, limits, form kinds and menus between their version-7 and
// newest forms.
void WidenMappingV7(const tw_field_mapping_v7 &from, tw_field_mapping &to) {
  to.type = from.type;
  // Type 2 copies the join and type 3 widens the external name; other types keep only the type
  // word.
  if (from.type == 2) to.tw_field_mapping_u.join = from.tw_field_mapping_v7_u.join;
  if (from.type == 3)
    WidenName(from.tw_field_mapping_v7_u.external_name, to.tw_field_mapping_u.external_name);
}

bool NarrowMappingV7(const tw_field_mapping &from, tw_field_mapping_v7 &to) {
  to.type = from.type;
  // Mapping types above 3 have no protocol-7 form, so the caller's reply fails.
  if (from.type > 3) return false;
  if (from.type == 2) to.tw_field_mapping_v7_u.join = from.tw_field_mapping_u.join;
  if (from.type == 3)
    Cut(from.tw_field_mapping_u.external_name, to.tw_field_mapping_v7_u.external_name);
  return true;
}

void WidenLimitV7(const tw_field_limit_v7 &from, tw_field_limit &to, Kept &kept) {
  const auto &f = from.tw_field_limit_v7_u;
  auto &t = to.tw_field_limit_u;
  // The character menu name is widened; both enumeration types 6 and 8 become style 1 with their
  // names widened to 255 bytes in `kept`. The attachment and column arms get 0 for the member
  // protocol 12 adds, and a table's qualifier is widened recursively.
  to.data_type = from.data_type;
  switch (from.data_type) {
    case 2: t.integer = f.integer; break;
    case 3: t.real = f.real; break;
    case 4:
      t.character = {f.character.max_length, f.character.menu_style,
                     f.character.query_by_example, {}, f.character.pattern,
                     f.character.full_text};
      WidenName(f.character.menu, t.character.menu);
      break;
    case 5: t.diary_full_text = f.diary_full_text; break;
    case 6: case 8: {
      u_int count = f.names.names_len;
      kept.emplace_back(size_t{count} * sizeof(tw_name) + 1, 0);
      auto *names = reinterpret_cast<tw_name *>(kept.back().data());
      for (u_int i = 0; i < count; ++i) WidenName(f.names.names_val[i], names[i]);
      t.enumeration.style = 1;
      t.enumeration.tw_enum_limits_u.names.names_len = count;
      t.enumeration.tw_enum_limits_u.names.names_val = names;
      break;
    }
    case 10: t.decimal = f.decimal; break;
    case 11: t.attachment = {f.attachment.max_size, f.attachment.type, 0}; break;
    case 33:
      t.table.columns = f.table.columns;
      WidenQualifier(f.table.qualifier, t.table.qualifier, kept);
      t.table.max_rows = f.table.max_rows;
      WidenName(f.table.form, t.table.form);
      std::memcpy(t.table.server, f.table.server, sizeof t.table.server);
      break;
    case 34: t.column = {f.column.parent, f.column.data_field, 0, f.column.length}; break;
    default: break;
  }
}

bool NarrowLimitV7(const tw_field_limit &from, tw_field_limit_v7 &to, Kept &kept) {
  const auto &f = from.tw_field_limit_u;
  auto &t = to.tw_field_limit_v7_u;
  to.data_type = from.data_type;
  switch (from.data_type) {
    // Types 0, 7 and 9 carry nothing. An enumeration that is not style 1 fails, as does any type
    // without a case.
    case 0: case 7: case 9: return true;
    case 2: t.integer = f.integer; return true;
    case 3: t.real = f.real; return true;
    case 4:
      t.character = {f.character.max_length, f.character.menu_style,
                     f.character.query_by_example, {}, f.character.pattern,
                     f.character.full_text};
      Cut(f.character.menu, t.character.menu);
      return true;
    case 5: t.diary_full_text = f.diary_full_text; return true;
    case 6: case 8: {
      if (f.enumeration.style != 1) return false;
      const auto &names = f.enumeration.tw_enum_limits_u.names;
      t.names.names_len = names.names_len;
      t.names.names_val = CutList<sizeof(tw_name31)>(names.names_val, names.names_len, kept);
      return true;
    }
    case 10: t.decimal = f.decimal; return true;
    case 11: t.attachment = {f.attachment.max_size, f.attachment.type}; return true;
    case 33:
      t.table.columns = f.table.columns;
      t.table.max_rows = f.table.max_rows;
      Cut(f.table.form, t.table.form);
      std::memcpy(t.table.server, f.table.server, sizeof t.table.server);
      return NarrowQualifier(f.table.qualifier, t.table.qualifier, kept);
    case 34: t.column = {f.column.parent, f.column.data_field, f.column.length}; return true;
    default: return false;
  }
}

// The empty text of the members protocol 7 lacks.
char kNoText[] = "";

void WidenSchemaV7(const tw_compound_v7 &from, tw_compound &to, Kept &kept) {
  const auto &f = from.tw_compound_v7_u;
  auto &t = to.tw_compound_u;
  to.type = from.type;
  // A join's member names are widened and its qualifier widened recursively into `kept`; the
  // view's table name is copied at the older size.
  if (from.type == 2) {
    WidenName(f.join.member_a, t.join.member_a);
    WidenName(f.join.member_b, t.join.member_b);
    WidenQualifier(f.join.qualifier, t.join.qualifier, kept);
    t.join.option = f.join.option;
  }
  if (from.type == 3) {
    std::memcpy(t.view.table_name, f.view.table_name, sizeof f.view.table_name);
    WidenName(f.view.key_field, t.view.key_field);
  }
  if (from.type == 5) {
    WidenName(f.vendor.vendor_name, t.vendor.vendor_name);
    std::memcpy(t.vendor.table_name, f.vendor.table_name, sizeof f.vendor.table_name);
  }
}

bool NarrowSchemaV7(const tw_compound &from, tw_compound_v7 &to, Kept &kept) {
  const auto &f = from.tw_compound_u;
  auto &t = to.tw_compound_v7_u;
  // A join fails when its qualifier cannot be narrowed. The view's trailing string becomes empty.
  // Any type above 5 fails, though the record is still filled as far as it goes.
  to.type = from.type;
  if (from.type == 2) {
    Cut(f.join.member_a, t.join.member_a);
    Cut(f.join.member_b, t.join.member_b);
    t.join.option = f.join.option;
    return NarrowQualifier(f.join.qualifier, t.join.qualifier, kept);
  }
  if (from.type == 3) {
    std::memcpy(t.view.table_name, f.view.table_name, sizeof t.view.table_name);
    Cut(f.view.key_field, t.view.key_field);
    t.view.trailing = kNoText;
  }
  if (from.type == 5) {
    Cut(f.vendor.vendor_name, t.vendor.vendor_name);
    std::memcpy(t.vendor.table_name, f.vendor.table_name, sizeof t.vendor.table_name);
  }
  return from.type <= 5;
}

void WidenMenuV7(const tw_menu_v7 &from, tw_menu &to, Kept &kept) {
  const auto &f = from.tw_menu_v7_u;
  auto &t = to.tw_menu_u;
  to.type = from.type;
  // Protocol 7 has one label field and one label index; they go into the first slots of protocol
  // 12's arrays, and the other slots stay zero.
  switch (from.type) {
    case 1: {
      u_int count = f.items.tw_menu_items_v7_len;
      kept.emplace_back(size_t{count} * sizeof(tw_menu_item) + 1, 0);
      auto *items = reinterpret_cast<tw_menu_item *>(kept.back().data());
      for (u_int i = 0; i < count; ++i) {
        const tw_menu_item_v7 &item = f.items.tw_menu_items_v7_val[i];
        WidenName(item.label, items[i].label);
        items[i].body.type = item.body.type;
        const auto &body = item.body.tw_menu_item_body_v7_u;
        if (item.body.type == 1) items[i].body.tw_menu_item_body_u.value = body.value;
        if (item.body.type == 2 && body.child != nullptr) {
          items[i].body.tw_menu_item_body_u.child = KeptRecord<tw_menu>(kept);
          WidenMenuV7(*body.child, *items[i].body.tw_menu_item_body_u.child, kept);
        }
      }
      t.items.tw_menu_items_len = count;
      t.items.tw_menu_items_val = items;
      break;
    }
    case 2:
      WidenName(f.query.form, t.query.form);
      std::memcpy(t.query.server, f.query.server, sizeof t.query.server);
      WidenQualifier(f.query.qualifier, t.query.qualifier, kept);
      t.query.label_fields[0] = f.query.label_field;
      t.query.value_field = f.query.value_field;
      t.query.sort_on_label = f.query.sort_on_label;
      break;
    case 3: t.file = f.file; break;
    case 4:
      std::memcpy(t.sql.server, f.sql.server, sizeof t.sql.server);
      t.sql.command = f.sql.command;
      t.sql.label_indexes[0] = f.sql.label_index;
      t.sql.value_index = f.sql.value_index;
      break;
    default: break;
  }
}

bool NarrowMenuV7(const tw_menu &from, tw_menu_v7 &to, Kept &kept) {
  const auto &f = from.tw_menu_u;
  auto &t = to.tw_menu_v7_u;
  to.type = from.type;
  // Only the first label field and index survive. Types above 4 fail, and a child menu that fails
  // fails the whole menu.
  switch (from.type) {
    case 0: return true;
    case 1: {
      u_int count = f.items.tw_menu_items_len;
      kept.emplace_back(size_t{count} * sizeof(tw_menu_item_v7) + 1, 0);
      auto *items = reinterpret_cast<tw_menu_item_v7 *>(kept.back().data());
      t.items.tw_menu_items_v7_len = count;
      t.items.tw_menu_items_v7_val = items;
      for (u_int i = 0; i < count; ++i) {
        const tw_menu_item &item = f.items.tw_menu_items_val[i];
        Cut(item.label, items[i].label);
        items[i].body.type = item.body.type;
        const auto &body = item.body.tw_menu_item_body_u;
        if (item.body.type == 1) items[i].body.tw_menu_item_body_v7_u.value = body.value;
        if (item.body.type == 2 && body.child != nullptr) {
          items[i].body.tw_menu_item_body_v7_u.child = KeptRecord<tw_menu_v7>(kept);
          if (!NarrowMenuV7(*body.child, *items[i].body.tw_menu_item_body_v7_u.child, kept))
            return false;
        }
      }
      return true;
    }
    case 2:
      Cut(f.query.form, t.query.form);
      std::memcpy(t.query.server, f.query.server, sizeof t.query.server);
      t.query.label_field = f.query.label_fields[0];
      t.query.value_field = f.query.value_field;
      t.query.sort_on_label = f.query.sort_on_label;
      return NarrowQualifier(f.query.qualifier, t.query.qualifier, kept);
    case 3: t.file = f.file; return true;
    case 4:
      std::memcpy(t.sql.server, f.sql.server, sizeof t.sql.server);
      t.sql.command = f.sql.command;
      t.sql.label_index = f.sql.label_indexes[0];
      t.sql.value_index = f.sql.value_index;
      return true;
    default: return false;
  }
}

template <typename From>
void WidenSchemaDefinitionV7(const From &from, tw_schema_definition &to, Kept &kept) {
  // Protocol 7 has no default view, so it becomes empty; the indexes are widened into `kept`, and
  // the members not set stay as the zeroed target had them.
  WidenSchemaV7(from.schema, to.schema, kept);
  TW_SAME(to, from, permissions);
  TW_SAME(to, from, sub_admin);
  TW_SAME(to, from, list_fields);
  TW_SAME(to, from, sort);
  to.indexes = WidenIndexes(from.indexes, kept);
  to.default_vui = kNoText;
  TW_SAME(to, from, help);
  TW_SAME(to, from, owner);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}

// The field definition members from the option to the diary.
template <typename From, typename To>
void WidenFieldDefinitionV7(const From &from, To &to, Kept &kept) {
  TW_SAME(to, from, option);
  TW_SAME(to, from, create_mode);
  TW_SAME(to, from, default_value);
  TW_SAME(to, from, permissions);
  // The limit is widened into `kept`.
  WidenLimitV7(from.limit, to.limit, kept);
  TW_SAME(to, from, display);
  TW_SAME(to, from, help);
  TW_SAME(to, from, owner);
  TW_SAME(to, from, diary);
}

template <typename From, typename To>
void WidenMenuDefinitionV7(const From &from, To &to, Kept &kept) {
  TW_SAME(to, from, name);
  TW_SAME(to, from, refresh);
  // The menu is widened recursively into `kept`; the other members are borrowed.
  WidenMenuV7(from.menu, to.menu, kept);
  TW_SAME(to, from, help);
  TW_SAME(to, from, owner);
  TW_SAME(to, from, diary);
  TW_SAME(to, from, props);
}

bool V7DefinitionRequest(Form form, const Bytes &in, Generation g, Bytes &out, OlderCall *seen) {
  // Lives until the matching WidenRequest has appended its encoding.
  Kept kept;
  switch (form) {
    case Form::ListSchemaV7:
      return WidenRequest<tw_list_schema_body_v7, tw_list_schema_body_v12>(
          in, g, out, seen, CODEC(tw_list_schema_body_v7), CODEC(tw_list_schema_body_v12),
          [](const tw_list_schema_body_v7 &from, tw_list_schema_body_v12 &to) {
            TW_SAME(to, from, since);
            TW_SAME(to, from, name);
            TW_SAME(to, from, type);
          });
    case Form::SetVuiV7:
      return WidenRequest<tw_set_vui_body_v7, tw_set_vui_body_v12>(
          in, g, out, seen, CODEC(tw_set_vui_body_v7), CODEC(tw_set_vui_body_v12),
          [](const tw_set_vui_body_v7 &from, tw_set_vui_body_v12 &to) {
            WidenVuiBody(from, to);
            TW_SAME(to, from, mask);
          });
    case Form::CreateVuiV7:
      return WidenRequest<tw_create_vui_body_v7, tw_create_vui_body_v12>(
          in, g, out, seen, CODEC(tw_create_vui_body_v7), CODEC(tw_create_vui_body_v12),
          [](const tw_create_vui_body_v7 &from, tw_create_vui_body_v12 &to) {
            WidenVuiBody(from, to);
          });
    case Form::SetContainerV7:
      return WidenRequest<tw_set_container_body_v7, tw_set_container_body_v12>(
          in, g, out, seen, CODEC(tw_set_container_body_v7), CODEC(tw_set_container_body_v12),
          [&kept](const tw_set_container_body_v7 &from, tw_set_container_body_v12 &to) {
            WidenContainerBody(from, to, kept);
            TW_SAME(to, from, new_name);
          });
    case Form::CreateContainerV7:
      return WidenRequest<tw_create_container_body_v7, tw_create_container_body_v12>(
          in, g, out, seen, CODEC(tw_create_container_body_v7),
          CODEC(tw_create_container_body_v12),
          [&kept](const tw_create_container_body_v7 &from, tw_create_container_body_v12 &to) {
            WidenContainerBody(from, to, kept);
          });
    case Form::ListContainerV7:
      return WidenRequest<tw_list_container_body_v7, tw_list_container_body_v12>(
          in, g, out, seen, CODEC(tw_list_container_body_v7), CODEC(tw_list_container_body_v12),
          [&kept](const tw_list_container_body_v7 &from, tw_list_container_body_v12 &to) {
            TW_SAME(to, from, since);
            TW_SAME_LIST(to, from, types);
            TW_SAME(to, from, attributes);
            to.owners = WidenOwner(from.owner_obj, kept);
          });
    case Form::SetSchemaV7:
      return WidenRequest<tw_set_schema_body_v7, tw_set_schema_body_v12>(
          in, g, out, seen, CODEC(tw_set_schema_body_v7), CODEC(tw_set_schema_body_v12),
          [&kept](const tw_set_schema_body_v7 &from, tw_set_schema_body_v12 &to) {
            TW_SAME(to, from, form);
            TW_SAME(to, from, mask);
            TW_SAME(to, from, new_name);
            WidenSchemaDefinitionV7(from.definition, to.definition, kept);
          });
    case Form::CreateSchemaV7:
      return WidenRequest<tw_create_schema_body_v7, tw_create_schema_body_v12>(
          in, g, out, seen, CODEC(tw_create_schema_body_v7), CODEC(tw_create_schema_body_v12),
          [&kept](const tw_create_schema_body_v7 &from, tw_create_schema_body_v12 &to) {
            TW_SAME(to, from, form);
            WidenSchemaDefinitionV7(from.definition, to.definition, kept);
          });
    case Form::SetFieldV7:
      // Protocol 7 sends no mapping with a changed field.
      return WidenRequest<tw_set_field_body_v7, tw_set_field_body_v12>(
          in, g, out, seen, CODEC(tw_set_field_body_v7), CODEC(tw_set_field_body_v12),
          [&kept](const tw_set_field_body_v7 &from, tw_set_field_body_v12 &to) {
            TW_SAME(to, from, form);
            TW_SAME(to, from, id);
            TW_SAME(to, from, new_name);
            TW_SAME(to, from, mask);
            WidenFieldDefinitionV7(from, to, kept);
          });
    case Form::CreateFieldV7:
      // Unlike the set body, the create body carries a mapping, which is widened.
      return WidenRequest<tw_create_field_body_v7, tw_create_field_body_v12>(
          in, g, out, seen, CODEC(tw_create_field_body_v7), CODEC(tw_create_field_body_v12),
          [&kept](const tw_create_field_body_v7 &from, tw_create_field_body_v12 &to) {
            TW_SAME(to, from, form);
            TW_SAME(to, from, id);
            TW_SAME(to, from, reserved);
            TW_SAME(to, from, name);
            WidenMappingV7(from.mapping, to.mapping);
            TW_SAME(to, from, data_type);
            WidenFieldDefinitionV7(from, to, kept);
          });
    case Form::SetMenuV7:
      return WidenRequest<tw_set_menu_body_v7, tw_set_menu_body_v12>(
          in, g, out, seen, CODEC(tw_set_menu_body_v7), CODEC(tw_set_menu_body_v12),
          [&kept](const tw_set_menu_body_v7 &from, tw_set_menu_body_v12 &to) {
            WidenMenuDefinitionV7(from, to, kept);
            TW_SAME(to, from, mask);
            TW_SAME(to, from, new_name);
          });
    case Form::CreateMenuV7:
      return WidenRequest<tw_create_menu_body_v7, tw_create_menu_body_v12>(
          in, g, out, seen, CODEC(tw_create_menu_body_v7), CODEC(tw_create_menu_body_v12),
          [&kept](const tw_create_menu_body_v7 &from, tw_create_menu_body_v12 &to) {
            WidenMenuDefinitionV7(from, to, kept);
          });
    case Form::QueryMenuV7:
      return WidenRequest<tw_menu_query_body_v7, tw_menu_query_body_v12>(
          in, g, out, seen, CODEC(tw_menu_query_body_v7), CODEC(tw_menu_query_body_v12),
          [&kept](const tw_menu_query_body_v7 &from, tw_menu_query_body_v12 &to) {
            // The query is wrapped in a type-2 menu so WidenMenuV7 widens it, then copied out by
            // value; its qualifier lives in `kept`.
            tw_menu_v7 older{};
            older.type = 2;
            older.tw_menu_v7_u.query = from.query;
            tw_menu newest{};
            WidenMenuV7(older, newest, kept);
            to.query = newest.tw_menu_u.query;
          });
    default:
      return false;
  }
}

bool V7DefinitionReply(Form form, const Bytes &in, Generation g, Bytes &out) {
  switch (form) {
    case Form::NamesV7:
      return NarrowReply<tw_list_schema_result_v12, tw_name31_body>(
          in, g, out, CODEC(tw_list_schema_result_v12), CODEC(tw_name31_body),
          [](const tw_list_schema_result_v12 &from, tw_name31_body &to, Kept &kept) {
            // Each name is cut to at most 30 bytes within its counted length, into a zeroed
            // 31-byte slot.
            u_int count = from.names.names_len;
            kept.emplace_back(size_t{count} * sizeof(tw_name31) + 1, 0);
            auto *names = reinterpret_cast<tw_name31 *>(kept.back().data());
            for (u_int i = 0; i < count; ++i) {
              const tw_counted &text = from.names.names_val[i];
              std::memcpy(names[i], text.tw_counted_val,
                          strnlen(text.tw_counted_val, std::min<u_int>(text.tw_counted_len, 30)));
            }
            to.names.names_len = count;
            to.names.names_val = names;
          });
    case Form::VuiV7:
      return NarrowReply<tw_get_vui_result_v12, tw_vui_record_v7>(
          in, g, out, CODEC(tw_get_vui_result_v12), CODEC(tw_vui_record_v7),
          [](const tw_get_vui_result_v12 &from, tw_vui_record_v7 &to, Kept &) {
            // The view locale and type, which protocol 7 lacks, are dropped.
            Cut(from.vui.name, to.name);
            to.props = from.vui.props;
            to.help = from.vui.help;
            to.timestamp = from.vui.timestamp;
            Cut(from.vui.owner, to.owner);
            Cut(from.vui.last_changed, to.last_changed);
            to.diary = from.vui.diary;
          });
    case Form::ContainerV7:
      return NarrowReply<tw_get_container_result_v12, tw_container_record_v7>(
          in, g, out, CODEC(tw_get_container_result_v12), CODEC(tw_container_record_v7),
          [](const tw_get_container_result_v12 &from, tw_container_record_v7 &to, Kept &kept) {
            const tw_container_record &c = from.container;
            to.perms = c.perms;
            to.sub_admins.sub_admins_len = c.sub_admins.sub_admins_len;
            to.sub_admins.sub_admins_val = c.sub_admins.sub_admins_val;
            to.owner_obj = NarrowOwner(c.owners);
            to.label = c.label;
            to.description = c.description;
            to.type = c.type;
            to.refs = NarrowReferences(c.refs, kept);
            to.help = c.help;
            to.timestamp = c.timestamp;
            Cut(c.owner, to.owner);
            Cut(c.last_changed, to.last_changed);
            to.diary = c.diary;
            to.props = c.props;
          });
    case Form::ListContainerV7:
      return NarrowReply<tw_get_list_container_result_v12, tw_container_infos_v7>(
          in, g, out, CODEC(tw_get_list_container_result_v12), CODEC(tw_container_infos_v7),
          [](const tw_get_list_container_result_v12 &from, tw_container_infos_v7 &to,
             Kept &kept) {
            // Each container's first owner is flattened into its name and type; further owners are
            // dropped.
            u_int count = from.containers.containers_len;
            kept.emplace_back(size_t{count} * sizeof(tw_container_info_v7) + 1, 0);
            auto *items = reinterpret_cast<tw_container_info_v7 *>(kept.back().data());
            for (u_int i = 0; i < count; ++i) {
              const tw_container_info &info = from.containers.containers_val[i];
              Cut(info.name, items[i].name);
              items[i].type = info.type;
              tw_owner_obj_v7 owner = NarrowOwner(info.owners);
              std::memcpy(items[i].owner_name, owner.name, sizeof owner.name);
              items[i].owner_type = static_cast<int>(owner.type);
            }
            to.containers.containers_len = count;
            to.containers.containers_val = items;
          });
    case Form::SchemaV7: {
      // `narrowed` carries a failure out of the lambda: NarrowReply has already written the reply,
      // but the call still returns false and Serve answers with a system error.
      bool narrowed = true;
      bool done = NarrowReply<tw_get_schema_result_v12, tw_form_record_v7>(
          in, g, out, CODEC(tw_get_schema_result_v12), CODEC(tw_form_record_v7),
          [&narrowed](const tw_get_schema_result_v12 &from, tw_form_record_v7 &to, Kept &kept) {
            const tw_form_record &f = from.form;
            narrowed = NarrowSchemaV7(f.schema, to.schema, kept);
            TW_SAME(to, f, permissions);
            TW_SAME(to, f, sub_admin);
            TW_SAME(to, f, list_fields);
            TW_SAME(to, f, sort);
            to.indexes = NarrowIndexes(f.indexes, kept);
            TW_SAME(to, f, help);
            TW_SAME(to, f, timestamp);
            Cut(f.owner, to.owner);
            Cut(f.last_changed, to.last_changed);
            TW_SAME(to, f, diary);
            TW_SAME(to, f, props);
          });
      return done && narrowed;
    }
    case Form::FieldV7: {
      bool narrowed = true;
      bool done = NarrowReply<tw_get_field_result_v12, tw_field_record_v7>(
          in, g, out, CODEC(tw_get_field_result_v12), CODEC(tw_field_record_v7),
          [&narrowed](const tw_get_field_result_v12 &from, tw_field_record_v7 &to, Kept &kept) {
            const tw_field_record &f = from.field;
            Cut(f.name, to.name);
            narrowed = NarrowMappingV7(f.mapping, to.mapping) &&
                       NarrowLimitV7(f.limit, to.limit, kept);
            TW_SAME(to, f, data_type);
            TW_SAME(to, f, option);
            TW_SAME(to, f, create_mode);
            TW_SAME(to, f, default_value);
            TW_SAME(to, f, permissions);
            TW_SAME(to, f, display);
            TW_SAME(to, f, help);
            TW_SAME(to, f, timestamp);
            Cut(f.owner, to.owner);
            Cut(f.last_changed, to.last_changed);
            TW_SAME(to, f, diary);
          });
      return done && narrowed;
    }
    case Form::FieldsV7: {
      bool narrowed = true;
      bool done = NarrowReply<tw_multiple_fields_result_v12, tw_multiple_fields_body_v7>(
          in, g, out, CODEC(tw_multiple_fields_result_v12), CODEC(tw_multiple_fields_body_v7),
          [&narrowed](const tw_multiple_fields_result_v12 &from, tw_multiple_fields_body_v7 &to,
                      Kept &kept) {
            TW_SAME_LIST(to, from, exists);
            TW_SAME_LIST(to, from, ids);
            TW_CUT_LIST(to, from, names, kept);
            to.mappings.mappings_len = from.mappings.mappings_len;
            to.mappings.mappings_val = NarrowList<tw_field_mapping_v7>(
                from.mappings.mappings_val, from.mappings.mappings_len, kept,
                [&narrowed](const tw_field_mapping &m, tw_field_mapping_v7 &older) {
                  // Every item is narrowed even after a failure; `narrowed` then stays false.
                  narrowed = NarrowMappingV7(m, older) && narrowed;
                });
            TW_SAME_LIST(to, from, data_types);
            TW_SAME_LIST(to, from, options);
            TW_SAME_LIST(to, from, create_modes);
            TW_SAME_LIST(to, from, defaults);
            TW_SAME_LIST(to, from, permissions);
            to.limits.limits_len = from.limits.limits_len;
            to.limits.limits_val = NarrowList<tw_field_limit_v7>(
                from.limits.limits_val, from.limits.limits_len, kept,
                [&narrowed, &kept](const tw_field_limit &l, tw_field_limit_v7 &older) {
                  narrowed = NarrowLimitV7(l, older, kept) && narrowed;
                });
            TW_SAME_LIST(to, from, display);
            TW_SAME_LIST(to, from, help);
            TW_SAME_LIST(to, from, timestamps);
            TW_CUT_LIST(to, from, owners, kept);
            TW_CUT_LIST(to, from, last_changed, kept);
            TW_SAME_LIST(to, from, diaries);
          });
      return done && narrowed;
    }
    case Form::MenuV7: {
      bool narrowed = true;
      bool done = NarrowReply<tw_get_menu_result_v12, tw_menu_record_v7>(
          in, g, out, CODEC(tw_get_menu_result_v12), CODEC(tw_menu_record_v7),
          [&narrowed](const tw_get_menu_result_v12 &from, tw_menu_record_v7 &to, Kept &kept) {
            TW_SAME(to, from.record, refresh);
            narrowed = NarrowMenuV7(from.record.menu, to.menu, kept);
            TW_SAME(to, from.record, help);
            TW_SAME(to, from.record, timestamp);
            Cut(from.record.owner, to.owner);
            Cut(from.record.last_changed, to.last_changed);
            TW_SAME(to, from.record, diary);
            TW_SAME(to, from.record, props);
          });
      return done && narrowed;
    }
    case Form::MenuItemsV7: {
      bool narrowed = true;
      bool done = NarrowReply<tw_expand_query_result_v12, tw_menu_items_body_v7>(
          in, g, out, CODEC(tw_expand_query_result_v12), CODEC(tw_menu_items_body_v7),
          [&narrowed](const tw_expand_query_result_v12 &from, tw_menu_items_body_v7 &to,
                      Kept &kept) {
            tw_menu list{};
            list.type = 1;
            list.tw_menu_u.items = from.items;
            tw_menu_v7 older{};
            // The expanded items are wrapped in a type-1 menu so NarrowMenuV7 narrows them, then
            // taken out; a failure makes the reply fail.
            narrowed = NarrowMenuV7(list, older, kept);
            to.items = older.tw_menu_v7_u.items;
          });
      return done && narrowed;
    }
    default:
      return false;
  }
}

#undef TW_SAME_LIST
#undef TW_CUT_LIST
#undef TW_SAME

}  // namespace

// The procedure's row and the version choose a Form. `out` is cleared and, on success, holds the
// protocol-12 arguments; on failure it may hold part of a rewrite, which Serve discards.
bool OlderRequestToNewest(uint32_t procedure, uint32_t version, const std::vector<uint8_t> &in,
                          std::vector<uint8_t> *out, OlderCall *seen) {
  const Row *row = RowOf(procedure);
  if (row == nullptr) return false;
  Generation g = GenerationOf(version);
  out->clear();
  // The procedure and version are noted first; the control rewrite fills in the user, password,
  // locale and cache id.
  if (seen != nullptr) {
    seen->procedure = procedure;
    seen->version = version;
  }
  size_t at = 0;
  Form request = RequestForm(*row, version);
  switch (request) {
    // Requests without a control record read the same in every older version.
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
      // The 32 wire bytes of the older name become 256.
      if (!ControlToNewest(in, 0, g, &at, *out, seen) || !Widen(in, at, *out)) return false;
      Rest(in, at + kName31Wire, *out);
      return true;
    case Form::NameThen31:
      // The 255-byte name passes through as its 256 wire bytes; the 31-byte user name after it is
      // widened.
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
    case Form::StatisticsV7:
    case Form::ExportV7:
    case Form::ImportV7:
    case Form::FormCacheV7:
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
    case Form::FilterV7:
    case Form::ActiveLinkV7:
    case Form::EscalationV7:
      return RuleRequest(request, procedure, in, g, *out, seen);
    // The whole request is checked against its older codec first; then, as for Name31, the control
    // is rewritten and the 31-byte name widened. The comma expression runs Rest and yields true.
    case Form::ListGroupV8:
      return Whole<tw_get_list_group_args_v8>(CODEC(tw_get_list_group_args_v8), in) &&
             ControlToNewest(in, 0, g, &at, *out, seen) && Widen(in, at, *out) &&
             (Rest(in, at + kName31Wire, *out), true);
    case Form::ListGroupV7:
      // The password protocol 7 lacks: an empty one.
      if (!Whole<tw_get_list_group_args_v7>(CODEC(tw_get_list_group_args_v7), in) ||
          !ControlToNewest(in, 0, g, &at, *out, seen) || !Widen(in, at, *out))
        return false;
      // Four zero bytes: an empty XDR string, whose length word is 0.
      out->insert(out->end(), 4, 0);
      return true;
    case Form::ListUserV7: {
      // The changed-since time protocol 7 lacks: none.
      if (!Whole<tw_get_list_user_args_v7>(CODEC(tw_get_list_user_args_v7), in) ||
          !ControlToNewest(in, 0, g, &at, *out, seen))
        return false;
      Rest(in, at, *out);
      // A zero time word after the copied body.
      out->insert(out->end(), 4, 0);
      return true;
    }
    case Form::ListSchemaV7:
    case Form::SetVuiV7:
    case Form::CreateVuiV7:
    case Form::SetContainerV7:
    case Form::CreateContainerV7:
    case Form::ListContainerV7:
    case Form::SetSchemaV7:
    case Form::CreateSchemaV7:
    case Form::SetFieldV7:
    case Form::CreateFieldV7:
    case Form::SetMenuV7:
    case Form::CreateMenuV7:
    case Form::QueryMenuV7:
      return V7DefinitionRequest(request, in, g, *out, seen);
    case Form::FormIdsV7:
      // The changed-since time protocol 7 lacks: none.
      if (!ControlToNewest(in, 0, g, &at, *out, seen)) return false;
      Rest(in, at, *out);
      out->insert(out->end(), 4, 0);
      return true;
    // No control record at all: only the body is rewritten.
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
  // Forms without a case, Control among them, get the control record rewritten and the rest of the
  // reply copied unchanged.
  switch (reply) {
    case Form::NoControl:
      *out = in;
      return true;
    case Form::Bulk:
      return BulkFromNewest(in, g, *out);
    case Form::NamesV7:
    case Form::VuiV7:
    case Form::ContainerV7:
    case Form::ListContainerV7:
    case Form::SchemaV7:
    case Form::FieldV7:
    case Form::FieldsV7:
    case Form::MenuV7:
    case Form::MenuItemsV7:
      return V7DefinitionReply(reply, in, g, *out);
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
      return OlderReply(reply, in, g, *out);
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
    case Form::FormCacheV7:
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
    case Form::FilterV7:
    case Form::ActiveLinkV7:
    case Form::EscalationV7:
    case Form::RuleNamesV7:
      return RuleReplyV7(reply, in, g, *out);
    default:
      if (!ControlFromNewest(in, 0, g, &at, *out)) return false;
      Rest(in, at, *out);
      return true;
  }
}

// The returned handler captures `this`, so the OlderLayouts must outlive the server it is
// installed in.
Handler OlderLayouts::Wrap(uint32_t procedure, Handler newest) {
  return [this, procedure, newest](const RpcCall &call) { return Serve(procedure, call, newest); };
}

Reply OlderLayouts::Serve(uint32_t procedure, const RpcCall &call, const Handler &newest) {
  // Protocol 12 and above go straight to the handler, without being rewritten or logged.
  if (call.version >= 12) return newest(call);
  RpcCall inner = call;
  // The handler reads version 12; the caller's version travels in olderVersion.
  inner.version = 12;
  inner.olderVersion = call.version;
  OlderCall seen;
  // A request that cannot be rewritten is answered as garbage before the handler runs, and is not
  // logged.
  if (!OlderRequestToNewest(procedure, call.version, call.arguments, &inner.arguments, &seen))
    return kGarbage;
  // The log keeps the rewritten arguments next to what was seen in the older request.
  seen.newest = inner.arguments;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The log is capped at kCallLogLimit entries, dropping the oldest first.
    if (calls_.size() >= kCallLogLimit) calls_.pop_front();
    calls_.push_back(std::move(seen));
  }
  Reply reply = newest(inner);
  // A refused or unsuccessful reply goes back unchanged; only a successful reply's bytes are
  // rewritten.
  if (reply.kind != Reply::Kind::Accepted || reply.accept != AcceptStat::Success) return reply;
  Bytes older;
  if (!NewestReplyToOlder(procedure, call.version, reply.bytes, &older))
    return Reply::Refuse(AcceptStat::SystemErr);
  reply.bytes = std::move(older);
  return reply;
}

std::vector<OlderCall> OlderLayouts::Calls() const {
  // A copy taken under the lock, so later calls do not change it.
  std::lock_guard<std::mutex> hold(lock_);
  return std::vector<OlderCall>(calls_.begin(), calls_.end());
}

void OlderLayouts::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.clear();
}

}  // namespace qxtest
