// The loopback server's entry store: each procedure decodes its arguments
// with the server's own generated codecs, works on the maps under the lock
// and encodes its result the same way.
#include "qxtest/entry_store.h"

#include <rpc/rpc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <deque>
#include <fstream>
#include <type_traits>
#include <utility>

#include <zlib.h>

#include "qxcrypto/key_set.h"
#include "qxtest/crypto_half.h"
#include "qxtest/server_records.h"
#include "qxtest/transfer_store.h"
#include "tw_bulk.h"
#include "tw_entry.h"
#include "tw_lists.h"
#include "tw_older_lists.h"
#include "tw_session.h"
#include "tw_wire.h"

namespace qxtest {

namespace {

// The request words and bulk requests that tests read are kept for the
// latest calls only, so that a long run of the server stays flat.
constexpr size_t kRequestsKept = 4096;
// Once the vector holds kRequestsKept (4096) items, the oldest half (2048) is erased before the
// new item is appended. A full vector therefore drops to 2049 items and then grows back, so tests
// always see the newest calls in arrival order.
template <typename T, typename V>
void KeepRecent(std::vector<T> &kept, V &&item) {
  if (kept.size() >= kRequestsKept) kept.erase(kept.begin(), kept.begin() + kRequestsKept / 2);
  kept.push_back(std::forward<V>(item));
}

// Every caller gets the same static status record, and replies point at it rather than copying it.
// Callers must not free or change it. It is the error used for any entry, XML entry or key that is
// not found.
tw_status *Missing() {
  static char text[] = "Entry does not exist";
  static char appended[] = "";
  static tw_status missing{2, 302, text, appended};
  return &missing;
}

// Blank texts and the store's cache id for a reply's control record.
void Stamp(const EntryStore &store, tw_control_v12 *control) {
  EmptyTexts(control);
  control->cache_id = store.CacheId();
}

// A null error encodes as a status list of length 0. Any other error encodes as a list of length 1
// that points at that record.
Reply StatusOnly(const EntryStore &store, tw_status *error) {
  tw_status_result_v12 result{};
  Stamp(store, &result.control);
  result.status = {error != nullptr ? 1u : 0u, error};
  return Encoded(CODEC(tw_status_result_v12), &result);
}

// The key of the one entry an id list names ("form/" for none).
std::string KeyOf(const char *form, const tw_entry_id *ids, u_int count) {
  std::string id;
  // An id counts only when the list holds exactly one. strnlen is bounded by the id's fixed size
  // because an id that fills every byte has no terminator. For zero or several ids the key ends in
  // "/", which no created entry has.
  if (count == 1) id.assign(ids[0], strnlen(ids[0], sizeof(tw_entry_id)));
  return EntryStore::Key(form, id);
}

// First-contact answers: the server's locale, version and alert-events form
// as texts, no encryption (policy 2), the localized flag (option 140) as
// set, 0 for anything else.
tw_info_item InfoItem(uint32_t option, const std::string &locale, const std::string &alertForm,
                      const std::string &version, int32_t localized) {
  // Options 55, 4 and 139 answer with texts (data type 4). Every other option answers with an
  // integer (data type 2).
  tw_info_item item{};
  item.option = option;
  if (option == 55 || option == 4 || option == 139) {
    item.value.data_type = 4;
    // The text points into the caller's strings without copying. Info keeps those strings alive
    // until the result has been encoded.
    item.value.tw_value_u.text = const_cast<char *>(option == 55    ? locale.c_str()
                                                    : option == 139 ? alertForm.c_str()
                                                                    : version.c_str());
  } else {
    item.value.data_type = 2;
    item.value.tw_value_u.integer = option == 133 ? 2 : option == 140 ? localized : 0;
  }
  return item;
}

using Values = EntryStore::Fields;
using Attachments = std::map<uint32_t, EntryStore::Attachment>;

// A record's XDR bytes.
std::string Encode(xdrproc_t codec, void *record) {
  // xdr_sizeof sizes the buffer first, so the memory stream fits the encoded record exactly and
  // the returned string holds nothing else.
  std::string bytes(xdr_sizeof(codec, record), '\0');
  XDR stream;
  xdrmem_create(&stream, bytes.data(), static_cast<u_int>(bytes.size()), XDR_ENCODE);
  codec(&stream, record);
  xdr_destroy(&stream);
  return bytes;
}

// Wire values decoded from kept ones for one reply, released with it.
class WireValues {
 public:
  WireValues() = default;
  WireValues(const WireValues &) = delete;
  WireValues &operator=(const WireValues &) = delete;
  // The destructor frees what XDR decoding allocated for each kept value. This is why a WireValues
  // has to outlive the encoding of any reply built from its values.
  ~WireValues() {
    for (tw_value &value : values_) xdr_free(CODEC(tw_value), reinterpret_cast<char *>(&value));
  }
  // The wire form of `kept` (the null value if it does not decode).
  tw_value Of(const StoredValue &kept) {
    // The deque keeps every decoded value, with its allocations, until the destructor runs.
    tw_value &value = values_.emplace_back();
    value = tw_value{};
    // The bytes are copied because xdrmem_create needs a writable buffer while `kept` is const.
    std::string copy = kept.wire();
    XDR stream;
    xdrmem_create(&stream, copy.data(), static_cast<u_int>(copy.size()), XDR_DECODE);
    // A failed decode may have allocated part of the value. That part is freed and the value is
    // reset to the zero-initialised (null) value, so the destructor never frees it twice.
    if (!xdr_tw_value(&stream, &value)) {
      xdr_free(CODEC(tw_value), reinterpret_cast<char *>(&value));
      value = tw_value{};
    }
    xdr_destroy(&stream);
    return value;
  }

 private:
  std::deque<tw_value> values_;
};

// Keeps a pair list's values and attachments in the maps of one entry.
void Keep(Values &values, Attachments &attachments, const tw_pair_list &list) {
  // Non-attachment values are re-encoded into XDR bytes and replace any value kept under the same
  // field id. Attachments (data type 49, read through the attach member) go to the separate
  // attachment map instead.
  for (u_int i = 0; i < list.tw_pair_list_len; ++i) {
    const tw_pair &pair = list.tw_pair_list_val[i];
    if (pair.value.data_type != 49) {
      values[pair.id] =
          StoredValue::FromWire(Encode(CODEC(tw_value), const_cast<tw_value *>(&pair.value)));
      continue;
    }
    const tw_attach *in = pair.value.tw_value_u.attach;
    // operator[] creates the slot when it is missing. The following assignment replaces every
    // member, so bytes from an earlier attachment under this id are dropped.
    EntryStore::Attachment &kept = attachments[pair.id];
    kept = EntryStore::Attachment{in->name != nullptr ? in->name : "", in->original_size,
                                  in->compressed_size, in->location.type, {}};
    // Only location type 2 carries its bytes in the buffer member. Attachments of any other
    // location type are kept with an empty byte string.
    if (in->location.type == 2)
      kept.bytes.assign(in->location.tw_location_u.buffer.buffer_val,
                        in->location.tw_location_u.buffer.buffer_len);
  }
}

// The reply of a read: the values and attachments of one entry that `asked`
// takes.
template <typename Asked>
Reply ValuesReply(const EntryStore &store, const Values &values, Attachments &attachments,
                  Asked asked) {
  // Values come first in ascending field id order, then attachments, again in id order. Both
  // filters use the same `asked`.
  tw_get_entry_result_v12 result{};
  Stamp(store, &result.control);
  std::vector<tw_pair> pairs;
  std::deque<tw_attach> returned;  // stable addresses for the pairs
  WireValues wire;
  for (const auto &[id, value] : values) {
    if (!asked(id)) continue;
    // The decoded value stays owned by `wire`, which lives until Encoded has run at the end of
    // this function.
    pairs.push_back(tw_pair{id, wire.Of(value)});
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
    // The name and bytes point into the kept attachment without copying. This is why `attachments`
    // is taken non-const, and it must stay unchanged until the reply is encoded.
    out.location.tw_location_u.buffer.buffer_val = kept.bytes.data();
    tw_pair pair{};
    pair.id = id;
    pair.value.data_type = 49;
    pair.value.tw_value_u.attach = &out;
    pairs.push_back(pair);
  }
  // `pairs` is fully built by this point, so its data pointer no longer moves.
  result.values = {static_cast<u_int>(pairs.size()), pairs.data()};
  return Encoded(CODEC(tw_get_entry_result_v12), &result);
}

// Which fields a read asks for: every one, or those listed; none when the
// values are not wanted.
struct AskedFields {
  std::vector<uint32_t> fields;
  bool wanted;
  bool operator()(uint32_t id) const {
    // For example, fields {3, 7} with wanted set passes only ids 3 and 7. An empty list passes
    // every id, and wanted unset passes none.
    return wanted && (fields.empty() || std::find(fields.begin(), fields.end(), id) != fields.end());
  }
};

// The work of one call, with the store's lock held: a new entry (its id
// into `id`, 16 bytes), a change and a removal (null, or the error).
void NewEntry(EntryStore &store, const char *form, const tw_pair_list &values, char *id) {
  // The counter is incremented before formatting, so the first id is "000000000000001". Zero
  // padding to 15 digits makes string order match creation order in Search.
  char made[sizeof(tw_entry_id)] = {};
  std::snprintf(made, sizeof made, "%015llu", static_cast<unsigned long long>(++store.created));
  std::string key = EntryStore::Key(form, made);
  // operator[] creates the entry's value map and attachment map even when `values` is empty. The
  // new entry therefore exists with no fields.
  Keep(store.entries[key], store.attachments[key], values);
  // The whole buffer is copied, including its terminator, so the caller's id is always terminated.
  std::memcpy(id, made, sizeof made);
}

tw_status *Change(EntryStore &store, const std::string &key, const tw_pair_list &values) {
  // sets counts every attempt, including attempts on entries that do not exist, because the count
  // comes before the check.
  ++store.sets;
  // Set never creates an entry. Only NewEntry adds keys to entries.
  if (store.entries.count(key) == 0) return Missing();
  Keep(store.entries[key], store.attachments[key], values);
  return nullptr;
}

tw_status *Remove(EntryStore &store, const std::string &key) {
  // Attachments are erased whatever the outcome. The reply depends only on whether the entry map
  // held the key.
  store.attachments.erase(key);
  return store.entries.erase(key) == 1 ? nullptr : Missing();
}

// The reply of a read of the entry a request names: the values it asks
// for, with `overlay` laid over the entry's own (which stay as they were).
// Called with the lock held.
template <typename Args>
Reply ReadEntry(EntryStore &store, const Args &args, const tw_pair_list *overlay) {
  // The key uses the request's form and its single id. With zero or several ids it matches
  // nothing, and the reply carries the Missing status.
  std::string key = KeyOf(args.form, args.id.id_val, args.id.id_len);
  auto entry = store.entries.find(key);
  if (entry == store.entries.end()) {
    tw_get_entry_result_v12 result{};
    Stamp(store, &result.control);
    result.status = {1, Missing()};
    return Encoded(CODEC(tw_get_entry_result_v12), &result);
  }
  AskedFields asked{{args.fields.fields_val, args.fields.fields_val + args.fields.fields_len},
                    args.wanted == 1};
  // With no overlay and no entry-id field, the reply is built straight from the kept maps.
  // Otherwise both maps are copied at 233-234, so neither the overlay nor field 1 reaches the
  // stored entry.
  if (overlay == nullptr && !store.entryIdField)
    return ValuesReply(store, entry->second, store.attachments[key], asked);
  Values values = entry->second;
  Attachments laid = store.attachments[key];
  if (overlay != nullptr) Keep(values, laid, *overlay);
  if (!store.entryIdField) return ValuesReply(store, values, laid, asked);
  // Field 1 (the entry id) comes first, asked for or not.
  values[1] = std::string(args.id.id_val[0], strnlen(args.id.id_val[0], sizeof(tw_entry_id)));
  // Field 1 passes whenever values are wanted, even if unlisted. For example, fields {5} with
  // wanted set returns fields 1 and 5.
  return ValuesReply(store, values, laid,
                     [&asked](uint32_t id) { return asked.wanted && (id == 1 || asked(id)); });
}

// ---- entry calls made as XML texts --------------------------------------------

// What one XML entry call answers: its document (none for a delete) and its
// error (null when none).
struct XMLAnswer {
  // For a create or set this is the small entry element; for a read it is the stored document.
  // xmlReply replaces it when set.
  std::string document;
  tw_status *error = nullptr;
};

// Null texts become empty strings, so every index below count can be read.
std::string Text(const char *text) { return text != nullptr ? text : ""; }

// The work of one XML entry call, with the store's lock held.
XMLAnswer ServeXML(EntryStore &store, uint32_t procedure, bool bulk, const tw_text *texts,
                   size_t count) {
  // The call is recorded for tests at the end, whatever the outcome.
  EntryStore::XMLCall call{procedure, bulk, {}, false, {}};
  for (size_t i = 0; i < count; ++i) call.texts.push_back(Text(texts[i]));
  // `sealed` is the index of the text holding encrypted values: 1 for 119, 3 for 120, and `count`
  // (none) otherwise. For 120 with 6 texts, texts[3] is opened.
  size_t sealed = procedure == 119 ? 1 : procedure == 120 ? 3 : count;
  if (sealed < count) {
    const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
    // Without a key set, deciphered is false and nothing is opened. `values`, which 119 and 120
    // store, then stays as it was constructed.
    call.deciphered = keys != nullptr &&
                      CryptoHalf::OpenKeyText(call.texts[sealed], keys->identityKeyText,
                                              &call.values);
  }
  XMLAnswer answer;
  // The id comes from the second text when there is one. 119 ignores it and takes a fresh counter
  // value in the NewEntry format. Both share `created`, so XML and regular ids never repeat one
  // another.
  std::string id = count > 1 ? call.texts[1] : "";
  if (procedure == 119) {
    char made[sizeof(tw_entry_id)] = {};
    std::snprintf(made, sizeof made, "%015llu",
                  static_cast<unsigned long long>(++store.created));
    id = made;
  }
  // The form is the first text. XML entries live in xmlEntries, apart from the regular entries, so
  // searches never see them.
  std::string key = EntryStore::Key(call.texts.empty() ? "" : call.texts[0], id);
  auto kept = store.xmlEntries.find(key);
  // 119 stores unconditionally, overwriting any entry. 120 replaces only an existing entry. 121
  // returns the stored document. Any other procedure erases the entry.
  switch (procedure) {
    case 119: store.xmlEntries[key] = call.values; break;
    case 120:
      if (kept == store.xmlEntries.end()) answer.error = Missing();
      else kept->second = call.values;
      break;
    case 121:
      if (kept == store.xmlEntries.end()) answer.error = Missing();
      else answer.document = kept->second;
      break;
    default:
      if (kept == store.xmlEntries.end()) answer.error = Missing();
      else store.xmlEntries.erase(kept);
      break;
  }
  // 119 and 120 answer with an element naming the id. For 120 this happens even when the entry was
  // missing and the error is set.
  if (procedure == 119 || procedure == 120) answer.document = "<entry id=\"" + id + "\"/>";
  // A configured xmlReply replaces the document of every procedure except 122, including the
  // document a 121 read found.
  if (procedure != 122 && !store.xmlReply.empty()) answer.document = store.xmlReply;
  // `call` is moved only here, after its values have been stored.
  KeepRecent(store.xmlCalls, std::move(call));
  return answer;
}

// Points a text result at an answer (which must outlive it).
void FillText(const EntryStore &store, tw_text_result_v12 *result, XMLAnswer &answer) {
  // The result borrows the answer's document bytes. The answer must live until the result is
  // encoded, which is why EndBulk keeps its answers in a deque.
  Stamp(store, &result->control);
  result->text = {static_cast<u_int>(answer.document.size()), answer.document.data()};
  result->status = {answer.error != nullptr ? 1u : 0u, answer.error};
}

}  // namespace

// ---- kept values ----------------------------------------------------------------

namespace {

// The value is taken by copy so Encode gets a writable record.
std::string WireOf(tw_value value) { return Encode(CODEC(tw_value), &value); }

}  // namespace

// The default is the encoding of a zero-initialised tw_value. Its type word is 0, which Multiple
// treats as a value the entry lacks.
StoredValue::StoredValue() : bytes_(WireOf(tw_value{})) {}

// The integer is encoded at once, so a StoredValue holds only bytes, never pointers.
StoredValue::StoredValue(int32_t integer) {
  tw_value value{};
  value.data_type = 2;
  value.tw_value_u.integer = integer;
  bytes_ = WireOf(value);
}

// The text is copied into the encoding, so `text` need not outlive the value.
StoredValue::StoredValue(const std::string &text) {
  tw_value value{};
  value.data_type = 4;
  value.tw_value_u.text = const_cast<char *>(text.c_str());
  bytes_ = WireOf(value);
}

// A null pointer is kept as the empty text.
StoredValue::StoredValue(const char *text) : StoredValue(std::string(text != nullptr ? text : "")) {}

// The bytes are not checked here. Bytes that do not decode read back as the null value through
// WireValues::Of.
StoredValue StoredValue::FromWire(std::string bytes) {
  StoredValue value;
  value.bytes_ = std::move(bytes);
  return value;
}

uint32_t StoredValue::type() const {
  // Fewer than 4 bytes cannot carry a discriminant, so the type is reported as 0.
  if (bytes_.size() < 4) return 0;
  const auto *b = reinterpret_cast<const unsigned char *>(bytes_.data());
  // The first XDR word is the union discriminant in big-endian order. For example, the bytes 00 00
  // 00 04 give type 4.
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

bool StoredValue::Number(int64_t *number) const {
  switch (type()) {
    // Only these types are read as numbers. Any other type returns false without decoding.
    case 1: case 2: case 6: case 7: case 8: case 13: case 14: case 40: break;
    default: return false;
  }
  WireValues wire;
  tw_value value = wire.Of(*this);
  // The member read follows the decoded type: keyword for 1, integer for 2 and 7, day_or_seconds
  // for 13 and 14, and number for the others. A failed decode leaves type 0 and lands in the
  // default branch, which reads the zeroed member.
  switch (value.data_type) {
    case 1: *number = value.tw_value_u.keyword; break;
    case 2: case 7: *number = value.tw_value_u.integer; break;
    case 13: case 14: *number = value.tw_value_u.day_or_seconds; break;
    default: *number = value.tw_value_u.number; break;
  }
  return true;
}

bool StoredValue::Text(std::string *text) const {
  switch (type()) {
    // Only these types are read as text. Any other type returns false without decoding.
    case 4: case 5: case 10: case 42: case 43: break;
    default: return false;
  }
  WireValues wire;
  tw_value value = wire.Of(*this);
  // The text member is read only when the decoded type matches the type word. A failed decode
  // therefore yields an empty text, and the call still returns true.
  const char *kept = value.data_type == type() ? value.tw_value_u.text : nullptr;
  text->assign(kept != nullptr ? kept : "");
  return true;
}

std::ostream &operator<<(std::ostream &out, const StoredValue &value) {
  int64_t number = 0;
  std::string text;
  out << "type " << value.type();
  // For example, the integer 5 prints as "type 2 5", a text prints quoted, and anything else
  // prints its byte count.
  if (value.Number(&number)) return out << " " << number;
  if (value.Text(&text)) return out << " \"" << text << "\"";
  return out << " (" << value.wire().size() << " bytes)";
}

std::string EntryStore::Key(const std::string &form, const std::string &id) {
  // For example, form "A" and id "000000000000001" give "A/000000000000001". Search relies on the
  // "/" separator: the prefix "A/" never matches keys of form "AB".
  return form + "/" + id;
}

void EntryStore::Install(RpcServer &server) {
  using Serve = Reply (EntryStore::*)(const RpcCall &);
  // Several procedure numbers share a handler: 36 and 97 both reach Info, 3 and 37 both reach
  // Create, and 119-122 all reach XMLEntry, which switches on call.procedure.
  static const struct {
    uint32_t procedure;
    Serve serve;
  } kProcedures[] = {
      {36, &EntryStore::Info},   {97, &EntryStore::Info},   {47, &EntryStore::Impersonate},
      {3, &EntryStore::Create},  {37, &EntryStore::Create}, {1, &EntryStore::Get},
      {2, &EntryStore::Set},     {4, &EntryStore::Delete},  {80, &EntryStore::Blob},
      {134, &EntryStore::EndBulk}, {136, &EntryStore::ServiceEntry},
      {119, &EntryStore::XMLEntry}, {120, &EntryStore::XMLEntry},
      {121, &EntryStore::XMLEntry}, {122, &EntryStore::XMLEntry},
      {5, &EntryStore::List},
      {6, &EntryStore::Statistics},
      {135, &EntryStore::Blocks},
      {67, &EntryStore::Multiple},
      {73, &EntryStore::WithFields},
  };
  for (const auto &row : kProcedures) {
    Serve serve = row.serve;
    // Each handler is registered through older.Wrap with its own procedure number before the
    // server sees it.
    server.Handle(row.procedure,
                  older.Wrap(row.procedure,
                             [this, serve](const RpcCall &call) { return (this->*serve)(call); }));
  }
}

namespace {

// ---- searches ---------------------------------------------------------------

// An entry of a form as the searches see it.
struct Found {
  // The id is the key with its "form/" prefix removed. `values` points into store.entries and is
  // valid only while the lock is held and the map is unchanged.
  std::string id;
  const EntryStore::Fields *values;
};

bool Operand(const tw_operand &operand, const Found &entry, int64_t *value) {
  // Tag 1 reads a field of the entry as a number. Tag 2 accepts only integer constants (data type
  // 2). Anything else returns false, so the comparison fails.
  if (operand.tag == 1) {
    auto kept = entry.values->find(operand.tw_operand_u.field_id);
    return kept != entry.values->end() && kept->second.Number(value);
  }
  if (operand.tag == 2 && operand.tw_operand_u.value.data_type == 2) {
    *value = operand.tw_operand_u.value.tw_value_u.integer;
    return true;
  }
  return false;
}

// Comparisons of integers joined by AND, OR and NOT; anything else matches
// nothing.
bool Matches(const tw_qualifier *qualifier, const Found &entry) {
  // A null qualifier matches nothing, while operation 0 matches everything.
  if (qualifier == nullptr) return false;
  const auto &u = qualifier->tw_qualifier_u;
  switch (qualifier->operation) {
    case 0: return true;
    case 1: return Matches(u.both.left, entry) && Matches(u.both.right, entry);
    case 2: return Matches(u.both.left, entry) || Matches(u.both.right, entry);
    case 3: return !Matches(u.negated, entry);
    case 4: {
      int64_t left = 0, right = 0;
      if (u.relation == nullptr || !Operand(u.relation->left, entry, &left) ||
          !Operand(u.relation->right, entry, &right))
        return false;
      // For example, field 7 holding 10 under operation 2 against the constant 5 gives 10 > 5, a
      // match.
      switch (u.relation->operation) {
        case 1: return left == right;
        case 2: return left > right;
        case 3: return left >= right;
        case 4: return left < right;
        case 5: return left <= right;
        case 6: return left != right;
        default: return false;
      }
    }
    default: return false;
  }
}

// The matching entries of `form` in id order. Called with the lock held.
std::vector<Found> Search(EntryStore &store, const char *form, const tw_qualifier *qualifier) {
  // The entries are kept in an ordered map, so every key starting with "form/" forms one
  // contiguous run from lower_bound. The loop stops at the first key outside it. Id order is
  // string order, which follows creation order for the 15-digit ids.
  std::vector<Found> found;
  std::string prefix = EntryStore::Key(form, "");
  for (auto it = store.entries.lower_bound(prefix);
       it != store.entries.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    Found entry{it->first.substr(prefix.size()), &it->second};
    if (Matches(qualifier, entry)) found.push_back(entry);
  }
  return found;
}

// The entries from the first retrieved on, at most `max` (0: all).
std::vector<Found> Window(std::vector<Found> found, uint32_t first, uint32_t max) {
  // `first` is clamped to the count. For example, 10 found with first 8 and max 5 leaves 2
  // entries; max 0 keeps the rest.
  found.erase(found.begin(), found.begin() + std::min<size_t>(first, found.size()));
  if (max != 0 && found.size() > max) found.resize(max);
  return found;
}

// A kept value of an entry; the null value when the entry has none.
StoredValue ValueOf(const Found &entry, uint32_t field) {
  // The value is copied out, so the result stays valid after the lock is released.
  auto kept = entry.values->find(field);
  return kept != entry.values->end() ? kept->second : StoredValue();
}

// The data of a value in the packed text: a number, a text, or a real with
// its digits; empty for the other data types.
std::string PackedData(const StoredValue &value) {
  // Numbers print in decimal and texts as they are. Type 3 is read through the real member with 17
  // significant digits, which is enough to give back the same double.
  int64_t number = 0;
  std::string text;
  if (value.Number(&number)) return std::to_string(number);
  if (value.Text(&text)) return text;
  if (value.type() == 3) {
    WireValues wire;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.17g", wire.Of(value).tw_value_u.real);
    return digits;
  }
  return "";
}

// A compressed block in the kit's container.
std::string Compress(const std::string &data) { return CompressedContainer(data); }

// Sets the continuation word and last-chunk flag of a chunked reply.
void Chunk(tw_control_v12 *control, size_t next, size_t total) {
  // long_2 carries the position the client sends back as its continuation. For example, next 40
  // with total 40 sets last_chunk.
  control->long_2 = static_cast<int>(next);
  control->last_chunk = next >= total;
}

// The field ids are copied in request order, so replies follow the order the client asked for.
std::vector<uint32_t> FieldIds(const tw_entry_list_field *fields, u_int count) {
  std::vector<uint32_t> ids;
  for (u_int i = 0; i < count; ++i) ids.push_back(fields[i].field_id);
  return ids;
}

}  // namespace

// The continuation and the flags_4 word of each call are kept for tests.
Reply EntryStore::List(const RpcCall &call) {
  Decoded<tw_list_entry_args_v12> args(CODEC(tw_list_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  KeepRecent(listContinuations, args->control.long_2);
  KeepRecent(listReplySizes, args->control.flags_4);
  std::vector<Found> all = Search(*this, args->form, &args->qualifier);
  std::vector<Found> found = Window(all, args->first, args->max);
  // The continuation is an index into the windowed entries. Negative values count as 0, and values
  // past the end give an empty chunk.
  size_t from = std::min(static_cast<size_t>(std::max(args->control.long_2, 0)), found.size());
  // listChunk 0 returns all the remaining entries in one reply.
  size_t count = listChunk == 0 ? found.size() - from : std::min(listChunk, found.size() - from);
  std::vector<std::string> descriptions;
  std::vector<tw_entry_list_item> items(count);
  // All descriptions are built before any pointer is taken, so growing the vector cannot move a
  // string that an item already points at.
  for (size_t i = 0; i < count; ++i) descriptions.push_back("Entry " + found[from + i].id);
  for (size_t i = 0; i < count; ++i) {
    // The id points into the Found strings, which live until the result is encoded.
    items[i].ids = {1, reinterpret_cast<tw_entry_id *>(found[from + i].id.data())};
    items[i].description = descriptions[i].data();
  }
  tw_list_entry_result_v12 result{};
  Stamp(*this, &result.control);
  result.entries = {static_cast<u_int>(count), items.data()};
  // For example, listChunk 10, from 20 and 25 matches gives 25 + 2 = 27.
  result.matches = static_cast<u_int>(all.size() + (listChunk == 0 ? 0 : from / listChunk));
  Chunk(&result.control, from + count, found.size());
  return Encoded(CODEC(tw_list_entry_result_v12), &result);
}

// Statistic 1 counts, 2 sums, 3 averages as a real, 4 takes the lowest value and any other takes
// the highest.
Reply EntryStore::Statistics(const RpcCall &call) {
  Decoded<tw_statistics_args_v12> args(CODEC(tw_statistics_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // Groups by the integer of the first group-by field (one group without).
  std::map<int32_t, std::vector<int64_t>> groups;
  for (const Found &entry : Search(*this, args->form, &args->qualifier)) {
    int32_t group = 0;
    // The group is the first group-by field's number cut to 32 bits. An entry without that field,
    // or a request without group-by fields, falls into group 0.
    if (args->group_by.group_by_len > 0) {
      auto kept = entry.values->find(args->group_by.group_by_val[0]);
      int64_t number = 0;
      if (kept != entry.values->end() && kept->second.Number(&number)) group = static_cast<int32_t>(number);
    }
    int64_t value = 0;
    bool has = Operand(args->target, entry, &value);
    std::vector<int64_t> &values = groups[group];
    // A count includes every matching entry, even one whose target has no value, by pushing 0. The
    // other statistics use only entries that have a value.
    if (has || args->statistic == 1) values.push_back(value);
  }
  std::vector<tw_statistics_item> items;
  // The deque keeps the group values at fixed addresses, since each item points at its own.
  std::deque<tw_value> groupValues;
  for (const auto &[group, values] : groups) {
    tw_statistics_item item{};
    if (args->group_by.group_by_len > 0) {
      tw_value &g = groupValues.emplace_back();
      g = tw_value{};
      g.data_type = 2;
      g.tw_value_u.integer = group;
      item.group_values = {1, &g};
    }
    // low and high start at the first value, or 0 for an empty group. For example, values 2, 4 and
    // 9 give sum 15, mean 5.0, low 2 and high 9.
    int64_t sum = 0, low = values.empty() ? 0 : values[0], high = low;
    for (int64_t v : values) sum += v, low = std::min(low, v), high = std::max(high, v);
    item.result.data_type = 2;
    switch (args->statistic) {
      case 1: item.result.tw_value_u.integer = static_cast<int>(values.size()); break;
      case 2: item.result.tw_value_u.integer = static_cast<int>(sum); break;
      case 3:
        item.result.data_type = 3;
        item.result.tw_value_u.real = values.empty() ? 0.0 : double(sum) / values.size();
        break;
      case 4: item.result.tw_value_u.integer = static_cast<int>(low); break;
      default: item.result.tw_value_u.integer = static_cast<int>(high); break;
    }
    items.push_back(item);
  }
  tw_statistics_result_v12 result{};
  Stamp(*this, &result.control);
  // Groups come out in ascending order of the group number. No matching entries give no items.
  result.results = {static_cast<u_int>(items.size()), items.data()};
  return Encoded(CODEC(tw_statistics_result_v12), &result);
}

// Each block holds the XDR of up to entriesPerBlock entries, compressed. blockOverride, when set,
// replaces every block's bytes. returned is the windowed count and matches is the full search
// count.
Reply EntryStore::Blocks(const RpcCall &call) {
  Decoded<tw_list_entry_blocks_args_v12> args(CODEC(tw_list_entry_blocks_args_v12),
                                              call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  std::vector<Found> all = Search(*this, args->form, &args->qualifier);
  std::vector<Found> found = Window(all, args->first, args->max);
  std::vector<uint32_t> fields = FieldIds(args->fields.fields_val, args->fields.fields_len);
  std::vector<std::string> blocks;
  // An entriesPerBlock of 0 is treated as 1. For example, 5 entries at 2 per block give blocks of
  // 2, 2 and 1 entries.
  size_t per = std::max<size_t>(entriesPerBlock, 1);
  for (size_t from = 0; from < found.size(); from += per) {
    // A fresh WireValues per block keeps its decoded values only until that block is encoded.
    WireValues wire;
    std::vector<std::vector<tw_pair>> pairs;
    std::vector<tw_entry_values> entries;
    size_t to = std::min(found.size(), from + per);
    // The reservation keeps every row in place while the lists point at their data.
    pairs.reserve(to - from);
    // The deque gives each list a fixed address, because the entries hold pointers to the lists.
    std::deque<tw_pair_list> lists;
    for (size_t i = from; i < to; ++i) {
      std::vector<tw_pair> &row = pairs.emplace_back();
      // Every asked field appears for every entry. A field the entry lacks is sent as the null
      // value under its own id.
      for (uint32_t field : fields) row.push_back(tw_pair{field, wire.Of(ValueOf(found[i], field))});
      tw_pair_list &list = lists.emplace_back();
      list = {static_cast<u_int>(row.size()), row.data()};
      entries.push_back(tw_entry_values{
          {1, reinterpret_cast<tw_entry_id *>(found[i].id.data())}, &list});
    }
    tw_entry_values_list block{{static_cast<u_int>(entries.size()), entries.data()}};
    blocks.push_back(blockOverride.empty()
                         ? Compress(Encode(CODEC(tw_entry_values_list), &block))
                         : blockOverride);
  }
  std::vector<tw_entry_block> wire;
  for (std::string &bytes : blocks)
    wire.push_back(tw_entry_block{{static_cast<u_int>(bytes.size()), bytes.data()}});
  tw_list_entry_blocks_result_v12 result{};
  Stamp(*this, &result.control);
  result.blocks = {static_cast<u_int>(wire.size()), wire.data()};
  result.returned = static_cast<u_int>(found.size());
  result.matches = static_cast<u_int>(all.size());
  return Encoded(CODEC(tw_list_entry_blocks_result_v12), &result);
}

Reply EntryStore::Multiple(const RpcCall &call) {
  Decoded<tw_multiple_entries_args_v12> args(CODEC(tw_multiple_entries_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // multipleCalls counts every decoded call, for tests.
  ++multipleCalls;
  const std::vector<uint32_t> fields(args->fields.fields_val,
                                     args->fields.fields_val + args->fields.fields_len);
  std::vector<u_char> exists;
  // The values of every entry in order, each as (field id, value); a value
  // the entry lacks is the null value with field id 0.
  std::vector<std::pair<uint32_t, StoredValue>> stream;
  for (u_int i = 0; i < args->ids.ids_len; ++i) {
    const tw_entry_id_list &id = args->ids.ids_val[i];
    std::string key = KeyOf(args->form, id.ids.ids_val, id.ids.ids_len);
    auto entry = entries.find(key);
    // Each requested id gets an exists flag, even ids given as zero or several ids, which never
    // match.
    exists.push_back(entry != entries.end());
    for (uint32_t field : fields) {
      StoredValue value;
      if (entry != entries.end()) value = ValueOf(Found{"", &entry->second}, field);
      // A value the entry lacks, or that comes from a missing entry, keeps field id 0, so the
      // client can tell it from a real field.
      stream.emplace_back(value.type() != 0 ? field : 0, value);
    }
  }
  // Chunks of at most multipleChunkBytes; a text that does not fit is cut.
  std::vector<std::vector<std::pair<uint32_t, StoredValue>>> chunks(1);
  // A multipleChunkBytes of 0 means no limit. `room` is the budget left in the current chunk.
  size_t budget = multipleChunkBytes == 0 ? SIZE_MAX : multipleChunkBytes, room = budget;
  auto next = [&] {
    chunks.emplace_back();
    room = budget;
  };
  // When values are not wanted, an empty stream is walked, leaving one empty chunk.
  for (auto &[field, value] : args->wanted == 1 ? stream : decltype(stream){}) {
    std::string rest;
    // Texts of type 4 cost their length. For example, with a budget of 10 and room 10, a 25-byte
    // text splits into pieces of 10, 10 and 5 over three chunks, leaving room 5.
    if (value.type() == 4 && value.Text(&rest)) {
      while (rest.size() > room) {
        // With no room left, the loop only opens a new chunk and never adds an empty piece.
        if (room > 0) {
          chunks.back().emplace_back(field, StoredValue(rest.substr(0, room)));
          rest.erase(0, room);
        }
        next();
      }
      chunks.back().emplace_back(field, StoredValue(rest));
      room -= rest.size();
      continue;
    }
    // Any other value costs 4 bytes. It opens a new chunk when fewer than 4 bytes remain, unless
    // the current chunk is still empty.
    if (room < 4 && !chunks.back().empty()) next();
    chunks.back().emplace_back(field, value);
    room -= std::min<size_t>(room, 4);
  }
  // The continuation selects a chunk index. Negative values count as 0, and values past the end
  // give the last chunk.
  size_t index = std::min(static_cast<size_t>(std::max(args->control.long_2, 0)), chunks.size() - 1);
  auto &chunk = chunks[index];
  // The chunk's pairs are cut into lists of one per field count, measured from the chunk's first
  // pair. With no fields, each pair forms a list of its own.
  size_t per = std::max<size_t>(fields.size(), 1);
  std::vector<tw_pair> pairs;
  WireValues wire;
  for (auto &[field, value] : chunk) pairs.push_back(tw_pair{field, wire.Of(value)});
  std::vector<tw_pair_list> lists;
  for (size_t from = 0; from < pairs.size(); from += per)
    lists.push_back({static_cast<u_int>(std::min(per, pairs.size() - from)), pairs.data() + from});
  tw_multiple_entries_result_v12 result{};
  Stamp(*this, &result.control);
  result.exists = {static_cast<u_int>(exists.size()), exists.data()};
  result.values = {static_cast<u_int>(lists.size()), lists.data()};
  result.chunk_values = static_cast<int>(pairs.size());
  result.per_entry = static_cast<int>(fields.size());
  // The next index goes back to the client as its continuation, and the last chunk sets
  // last_chunk.
  Chunk(&result.control, index + 1, chunks.size());
  return Encoded(CODEC(tw_multiple_entries_result_v12), &result);
}

// The entries of 73 for a server below protocol 10: up to `listChunk`
// entries from the continuation word on, each with its values in the order
// of the field ids (field 1: the entry id as a character value).
Reply StructuredWithFields(EntryStore &store, int32_t continuation, size_t matches,
                           const std::vector<Found> &found, const std::vector<uint32_t> &fields) {
  // The continuation is an entry index, as in List, clamped to the windowed count.
  size_t from = std::min(static_cast<size_t>(std::max(continuation, 0)), found.size());
  size_t count = store.listChunk == 0 ? found.size() - from
                                      : std::min(store.listChunk, found.size() - from);
  WireValues wire;
  std::vector<std::vector<tw_pair>> pairs(count);
  std::vector<tw_pair_list> lists(count);
  std::vector<tw_entry_values> entries(count);
  for (size_t i = 0; i < count; ++i) {
    const Found &entry = found[from + i];
    for (uint32_t field : fields)
      pairs[i].push_back(
          tw_pair{field, wire.Of(field == 1 ? StoredValue(entry.id) : ValueOf(entry, field))});
    lists[i] = {static_cast<u_int>(pairs[i].size()), pairs[i].data()};
    // The id is shared with the Found string, which outlives the encoding, and is cast only
    // because the wire record is non-const.
    entries[i].ids = {1, reinterpret_cast<tw_entry_id *>(const_cast<char *>(entry.id.data()))};
    entries[i].values = &lists[i];
  }
  tw_with_fields_result_v9 result{};
  EmptyTexts(&result.control);
  result.control.cache_id = store.CacheId();
  result.entries = {static_cast<u_int>(count), entries.data()};
  result.matches = static_cast<u_int>(matches);
  result.chunk_values = static_cast<int>(count * fields.size());
  // A perEntryOverride of 0 or more replaces the real field count in the reply.
  result.per_entry = store.perEntryOverride >= 0 ? store.perEntryOverride
                                                 : static_cast<int>(fields.size());
  Chunk(&result.control, from + count, found.size());
  return Encoded(CODEC(tw_with_fields_result_v9), &result);
}

Reply EntryStore::WithFields(const RpcCall &call) {
  Decoded<tw_list_entry_args_v12> args(CODEC(tw_list_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // packedCalls counts every decoded call, whichever reply form it gets.
  ++packedCalls;
  std::vector<Found> all = Search(*this, args->form, &args->qualifier);
  std::vector<Found> found = Window(all, args->first, args->max);
  std::vector<uint32_t> fields = FieldIds(args->fields.fields_val, args->fields.fields_len);
  // With no field ids, only the entry id (field 1) is returned.
  if (fields.empty()) fields.push_back(1);
  // The packed text: counts and field ids one per line, then per entry its
  // id line and "type\length\data" plus one separator byte per value.
  std::string text = std::to_string(found.size()) + "\n" + std::to_string(all.size()) + "\n" +
                     std::to_string(fields.size()) + "\n";
  for (uint32_t field : fields) text += std::to_string(field) + "\n";
  for (const Found &entry : found) {
    text += entry.id + "\n";
    for (uint32_t field : fields) {
      // Field 1 is skipped here because the id line already carries it. An integer 42 under field
      // 7 then adds "2\2\42 " after the id line.
      if (field == 1) continue;
      StoredValue value = ValueOf(entry, field);
      std::string data = PackedData(value);
      text += std::to_string(value.type()) + "\\" + std::to_string(data.size()) + "\\" + data +
              " ";
    }
  }
  // Clients below protocol 10 get the structured reply instead, and the packed text is not used.
  if (call.olderVersion != 0 && call.olderVersion < 10)
    return StructuredWithFields(*this, args->control.long_2, all.size(), found, fields);
  std::string bytes = packedOverride.empty() ? Compress(text) : packedOverride;
  // Here the continuation is a byte offset into the compressed bytes. For example, 100 bytes with
  // packedChunk 40 and continuation 80 send 20 bytes and mark the last chunk.
  size_t from = std::min(static_cast<size_t>(std::max(args->control.long_2, 0)), bytes.size());
  size_t count = packedChunk == 0 ? bytes.size() - from : std::min(packedChunk, bytes.size() - from);
  tw_text_result_v12 result{};
  Stamp(*this, &result.control);
  result.text = {static_cast<u_int>(count), bytes.data() + from};
  Chunk(&result.control, from + count, bytes.size());
  return Encoded(CODEC(tw_text_result_v12), &result);
}

Reply EntryStore::Info(const RpcCall &call) {
  Decoded<tw_info_args_v12> args(CODEC(tw_info_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::string version = versionText;
  // The version file is read again on every call, and a non-empty first line replaces versionText.
  // Tests can therefore change the reported version between calls.
  if (!versionFile.empty()) {
    std::ifstream in(versionFile);
    std::string line;
    if (std::getline(in, line) && !line.empty()) version = line;
  }
  std::vector<tw_info_item> items;
  for (u_int i = 0; i < args->options.options_len; ++i)
    items.push_back(InfoItem(args->options.options_val[i], serverLocale, alertForm, version, localizedServer));
  tw_info_result_v12 result{};
  Stamp(*this, &result.control);
  result.items = {static_cast<u_int>(items.size()), items.data()};
  return Encoded(CODEC(tw_info_result_v12), &result);
}

// Impersonation always succeeds, with an empty status.
Reply EntryStore::Impersonate(const RpcCall &) { return StatusOnly(*this, nullptr); }

Reply EntryStore::Create(const RpcCall &call) {
  Decoded<tw_create_entry_args_v12> args(CODEC(tw_create_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  tw_entry_id_result_v12 result{};
  // The result is stamped before the lock is taken. NewEntry then writes the new id straight into
  // result.id.
  Stamp(*this, &result.control);
  std::lock_guard<std::mutex> hold(lock);
  NewEntry(*this, args->form, args->values, result.id);
  return Encoded(CODEC(tw_entry_id_result_v12), &result);
}

Reply EntryStore::Get(const RpcCall &call) {
  Decoded<tw_get_entry_args_v12> args(CODEC(tw_get_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // args.operator->() gives the decoded record, whose type picks ReadEntry's template argument.
  return ReadEntry(*this, *args.operator->(), nullptr);
}

Reply EntryStore::Set(const RpcCall &call) {
  Decoded<tw_set_entry_args_v12> args(CODEC(tw_set_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  // The key depends only on the decoded arguments, so it is built before the lock is taken.
  std::string key = KeyOf(args->form, args->id.id_val, args->id.id_len);
  std::lock_guard<std::mutex> hold(lock);
  return StatusOnly(*this, Change(*this, key, args->values));
}

Reply EntryStore::Delete(const RpcCall &call) {
  Decoded<tw_delete_entry_args_v12> args(CODEC(tw_delete_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  // The key is built before the lock, as in Set.
  std::string key = KeyOf(args->form, args->id.id_val, args->id.id_len);
  std::lock_guard<std::mutex> hold(lock);
  return StatusOnly(*this, Remove(*this, key));
}

Reply EntryStore::Blob(const RpcCall &call) {
  Decoded<tw_get_blob_args_v12> args(CODEC(tw_get_blob_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  tw_text_result_v12 result{};
  Stamp(*this, &result.control);
  std::lock_guard<std::mutex> hold(lock);
  // The continuation and the flags_4 word of each call are kept for tests.
  KeepRecent(blobContinuations, args->control.long_2);
  KeepRecent(blobReplySizes, args->control.flags_4);
  size_t offset = std::min(static_cast<size_t>(std::max(args->control.long_2, 0)), blob.size());
  // For example, a 1000-byte blob with blobChunk 300 and continuation 900 sends 100 bytes, sets
  // long_2 to 1000 and marks the last chunk. blobChunk 0 always sends nothing.
  size_t n = std::min(blobChunk, blob.size() - offset);
  result.text.text_len = static_cast<u_int>(n);
  result.text.text_val = blob.data() + offset;
  result.control.long_2 = static_cast<int>(offset + n);
  // blobNeverLast keeps last_chunk false even at the end.
  result.control.last_chunk = !blobNeverLast && offset + n >= blob.size();
  return Encoded(CODEC(tw_text_result_v12), &result);
}

// Each queued call is served as its own procedure would be, in order.
Reply EntryStore::EndBulk(const RpcCall &call) {
  Decoded<tw_end_bulk_args_v12> args(CODEC(tw_end_bulk_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  const u_int count = args->calls.calls_len;
  // Each result keeps its call's type. A call of an unknown type returns that type alone, with an
  // empty body.
  std::vector<tw_bulk_return> results(count);
  std::vector<BulkCall> seen;
  // The deque keeps each answer at a fixed address, because the text results point at their
  // documents until the final encoding.
  std::deque<XMLAnswer> answers;  // stable addresses for the results
  // The lock is held across the whole batch, so its calls run in order with no other call in
  // between.
  std::lock_guard<std::mutex> hold(lock);
  for (u_int i = 0; i < count; ++i) {
    tw_bulk_call &in = args->calls.calls_val[i];
    tw_bulk_return &out = results[i];
    out = tw_bulk_return{};
    out.type = in.type;
    tw_control_v12 *control = nullptr;
    switch (in.type) {
      // Types 1 and 4 both make a new entry through NewEntry, with the form and values of their
      // own member.
      case 1:
      case 4: {
        auto &made = out.tw_bulk_return_u.entry;
        Stamp(*this, &made.control);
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
        Stamp(*this, &done.control);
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
          auto &remove = in.tw_bulk_call_u.xml_delete;
          control = &remove.control;
          // The XML delete reads 5 texts, and only its error is returned.
          error = ServeXML(*this, 122, true, remove.texts, 5).error;
        }
        done.status = {error != nullptr ? 1u : 0u, error};
        break;
      }
      case 5:
      case 6: {
        auto &text = out.tw_bulk_return_u.text;
        Stamp(*this, &text.control);
        tw_text *texts = in.type == 5 ? in.tw_bulk_call_u.xml_create.texts : in.tw_bulk_call_u.xml_set.texts;
        control = in.type == 5 ? &in.tw_bulk_call_u.xml_create.control : &in.tw_bulk_call_u.xml_set.control;
        // An XML create reads 4 texts and an XML set reads 6, the same counts XMLEntry uses.
        answers.push_back(ServeXML(*this, in.type == 5 ? 119 : 120, true, texts, in.type == 5 ? 4 : 6));
        FillText(*this, &text, answers.back());
        break;
      }
      default:
        break;
    }
    // Each call is recorded with its type and the user and locale of its control record; unknown
    // types record empty texts.
    seen.push_back({in.type, control != nullptr ? control->user : "",
                    control != nullptr ? control->locale : ""});
  }
  // The batch is kept as one entry in bulkRequests.
  KeepRecent(bulkRequests, std::move(seen));
  tw_end_bulk_result_v12 result{};
  Stamp(*this, &result.control);
  result.results = {count, results.data()};
  return Encoded(CODEC(tw_end_bulk_result_v12), &result);
}

Reply EntryStore::XMLEntry(const RpcCall &call) {
  // The null typed pointer only selects the argument record type, while `count` is how many texts
  // ServeXML reads: 6 for 120, 5 for 122 and 4 otherwise.
  auto serve = [&](auto *record, xdrproc_t codec, size_t count) -> Reply {
    using Args = std::remove_pointer_t<decltype(record)>;
    Decoded<Args> args(codec, call.arguments);
    if (!args.ok()) return kGarbage;
    std::lock_guard<std::mutex> hold(lock);
    XMLAnswer answer = ServeXML(*this, call.procedure, false, args->texts, count);
    // A delete answers with a status only. The other procedures answer with a text result
    // borrowing `answer`, which lives until Encoded returns.
    if (call.procedure == 122) return StatusOnly(*this, answer.error);
    tw_text_result_v12 result{};
    FillText(*this, &result, answer);
    return Encoded(CODEC(tw_text_result_v12), &result);
  };
  switch (call.procedure) {
    case 120:
      return serve(static_cast<tw_xml_set_entry_args_v12 *>(nullptr),
                   CODEC(tw_xml_set_entry_args_v12), 6);
    case 122:
      return serve(static_cast<tw_xml_delete_entry_args_v12 *>(nullptr),
                   CODEC(tw_xml_delete_entry_args_v12), 5);
    default:
      return serve(static_cast<tw_xml_entry_args_v12 *>(nullptr), CODEC(tw_xml_entry_args_v12), 4);
  }
}

// A service reads the entry with the input values laid over its own, which
// stay as they were.
Reply EntryStore::ServiceEntry(const RpcCall &call) {
  Decoded<tw_service_entry_args_v12> args(CODEC(tw_service_entry_args_v12), call.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  // services counts each decoded call before the read, even when the entry turns out to be
  // missing.
  ++services;
  return ReadEntry(*this, *args.operator->(), &args->values);
}

}  // namespace qxtest
