// The loopback server's definition texts: requests read with the server's
// own generated codecs, exports cut into chunks, import chunks gathered.
#include "qxtest/transfer_store.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "qxtest/definition_store.h"
#include "qxtest/rule_store.h"
#include "qxtest/server_records.h"
#include "tw_transfer.h"

namespace qxtest {

namespace {

using Call = TransferStore::Call;

// Writes the four bytes with the most significant first, so 1 becomes three zero bytes followed by
// a byte of value 1.
std::string BigEndian(uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
  return out;
}

template <typename Args>
Call Received(uint32_t procedure, const Args &args) {
  Call call;
  call.procedure = procedure;
  for (u_int i = 0; i < args.items.items_len; ++i) {
    const tw_struct_item &in = args.items.items_val[i];
    TransferStore::Item item;
    item.type = in.type;
    // The fixed-size name ends at its first zero byte, or at the array's full size when there is
    // none.
    item.name.assign(in.name, strnlen(in.name, sizeof in.name));
    for (u_int j = 0; j < in.elements.elements_len; ++j)
      item.elements.emplace_back(in.elements.elements_val[j].text.text_val,
                                 in.elements.elements_val[j].text.text_len);
    call.items.push_back(item);
  }
  call.cacheId = args.control.cache_id;
  // Besides the chunk members also read by the support store, the time_out member is kept here.
  call.timeout = args.control.time_out;
  call.responseSize = args.control.flags_4;
  call.continuation = args.control.long_2;
  call.lastChunk = args.control.last_chunk;
  return call;
}

// ---- definition text ---------------------------------------------------------

using Records = std::map<std::string, std::vector<uint8_t>>;

// The kinds of objects a definition text carries: the item type, the word of
// its "begin" line and where the objects are kept.
struct Kind {
  uint32_t type;
  const char *word;
  // In every entry of kKinds exactly one of the two member pointers is set. The lookups choose the
  // store by testing `definitions` for null.
  Records DefinitionStore::*definitions;  // null for the rules
  Records RuleStore::*rules;              // null for the definitions
};
// Type 1 (form) is the only kind whose text also carries field and vui lines.
const Kind kKinds[] = {
    {1, "form", &DefinitionStore::forms, nullptr},
    {5, "filter", nullptr, &RuleStore::filters},
    {6, "active link", nullptr, &RuleStore::activeLinks},
    {8, "menu", &DefinitionStore::menus, nullptr},
    {9, "escalation", nullptr, &RuleStore::escalations},
    {12, "container", &DefinitionStore::containers, nullptr},
};

const Kind *KindOf(uint32_t type) {
  for (const Kind &k : kKinds)
    if (k.type == (type & ~0x40000000u)) return &k;
  return nullptr;
}

const Kind *KindNamed(const std::string &word) {
  // The whole rest of the "begin " line must equal a word. An unknown word leaves the block's kind
  // null, and StoreDefinitions later skips that block.
  for (const Kind &k : kKinds)
    if (word == k.word) return &k;
  return nullptr;
}

// Writes two lowercase digits per byte, so {0x0a, 0xff} becomes "0aff". Unhex accepts only
// lowercase digits, which matches this output.
std::string Hex(const std::vector<uint8_t> &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// False for odd lengths and other characters.
bool Unhex(const std::string &text, std::vector<uint8_t> *bytes) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (text.size() % 2 != 0) return false;
  // On failure `bytes` holds the bytes decoded before the bad pair.
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

// One object of a definition text as read.
struct Block {
  const Kind *kind = nullptr;
  std::string name;
  std::vector<uint8_t> record;
  std::map<uint32_t, std::vector<uint8_t>> fields, vuis;
  bool ok = true;
};

// Each "begin " line opens a new block and "end" closes it. Lines outside a block, and lines
// without ": ", are ignored. A block that has no "end" is still returned, with the lines that
// followed it up to the next "begin ".
std::vector<Block> ReadBlocks(const std::string &text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  std::string line;
  Block *open = nullptr;
  while (std::getline(in, line)) {
    // Stripping a trailing CR makes CRLF texts read the same as LF texts.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 6, "begin ") == 0) {
      blocks.emplace_back();
      // Taking `blocks.back()` right after each emplace_back keeps `open` valid even when the
      // vector moves its elements.
      open = &blocks.back();
      open->kind = KindNamed(line.substr(6));
      continue;
    }
    if (open == nullptr) continue;
    if (line == "end") {
      open = nullptr;
      continue;
    }
    size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    std::vector<uint8_t> bytes;
    if (key == "name") {
      open->name = value;
    } else if (key == "record") {
      // `ok` stays false once any hex value fails, so one bad line is enough to skip the whole
      // block.
      open->ok = open->ok && Unhex(value, &open->record);
    } else if (key.compare(0, 6, "field ") == 0 || key.compare(0, 4, "vui ") == 0) {
      bool field = key[0] == 'f';
      // The id is read as decimal after "field " or "vui ", and a key with no digits there gives
      // id 0.
      uint32_t id = static_cast<uint32_t>(std::strtoul(key.c_str() + (field ? 6 : 4), nullptr, 10));
      open->ok = open->ok && Unhex(value, &bytes);
      (field ? open->fields : open->vuis)[id] = bytes;
    }
  }
  return blocks;
}

// The text an import sent: the kit's compressed container expanded, or the
// text itself without its terminating zero byte. Empty when the container
// does not expand or its check sum differs.
std::string ImportedText(const std::string &data) {
  // A container has a four-byte mark, the expanded length as four little-endian bytes, a raw
  // deflate stream and a trailing little-endian CRC-32 of the expanded text, so it is at least 12
  // bytes long. Anything else is taken as plain text cut at its first zero byte.
  if (data.size() < 12 || data.compare(0, 4, std::string("\x1f\x8c\x02\x00", 4)) != 0) {
    size_t end = data.find('\0');
    return end == std::string::npos ? data : data.substr(0, end);
  }
  auto little = [&](size_t at) {
    uint32_t v = 0;
    // Reads the four bytes at `at` with the least significant byte first.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(data[at + i]);
    return v;
  };
  uint32_t length = little(4);
  std::string text(length, '\0');
  z_stream z{};
  // A window of -15 selects raw deflate with no zlib header, matching CompressedContainer.
  if (inflateInit2(&z, -15) != Z_OK) return std::string();
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + 8));
  // The input stops before the trailing four CRC bytes.
  z.avail_in = static_cast<uInt>(data.size() - 12);
  z.next_out = reinterpret_cast<Bytef *>(text.data());
  z.avail_out = length;
  // One Z_FINISH call into a buffer of exactly the announced length. The result is kept only if
  // the stream ended, filled that length exactly and its CRC matches the trailer.
  int rc = inflate(&z, Z_FINISH);
  bool whole = rc == Z_STREAM_END && z.total_out == length &&
               crc32(0, reinterpret_cast<const Bytef *>(text.data()), length) == little(data.size() - 4);
  inflateEnd(&z);
  return whole ? text : std::string();
}

bool Wanted(const Block &block, const std::vector<TransferStore::Item> &items) {
  // An empty item list accepts every block. Otherwise a block needs an item of the same kind and
  // name.
  if (items.empty()) return true;
  for (const TransferStore::Item &item : items)
    if (KindOf(item.type) == block.kind && item.name == block.name) return true;
  return false;
}

}  // namespace

// Builds the container that ImportedText reads back: the mark, the little-endian length, the raw
// deflate stream and the little-endian CRC of `data`. deflateBound sizes the buffer so that one
// Z_FINISH call can hold the whole stream.
std::string CompressedContainer(const std::string &data) {
  auto little = [](std::string &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string block("\x1f\x8c\x02\x00", 4);
  little(block, static_cast<uint32_t>(data.size()));
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string deflated(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef *>(deflated.data());
  z.avail_out = static_cast<uInt>(deflated.size());
  deflate(&z, Z_FINISH);
  deflated.resize(z.total_out);
  deflateEnd(&z);
  block += deflated;
  little(block, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.data()),
                                            static_cast<uInt>(data.size()))));
  return block;
}

void TransferStore::Install(RpcServer &server) {
  // Calls of the older protocols are rewritten around each handler.
  server.Handle(34, older.Wrap(34, [this](const RpcCall &call) { return Export(call); }));
  // Procedure 35 both keeps the upload in `imported` and stores its definitions. Procedure 124
  // only keeps the upload in `unimported`.
  server.Handle(35, older.Wrap(35, [this](const RpcCall &call) { return Import(call, &imported); }));
  server.Handle(124, older.Wrap(124, [this](const RpcCall &call) { return Import(call, &unimported); }));
}

// Until both stores are connected, DefinitionText returns an empty text, StoreDefinitions does
// nothing and Export falls back to ExportData.
void TransferStore::Connect(DefinitionStore *definitions, RuleStore *rules) {
  definitions_ = definitions;
  rules_ = rules;
}

std::string TransferStore::DefinitionText(const std::vector<Item> &items) {
  std::string text;
  if (definitions_ == nullptr || rules_ == nullptr) return text;
  // Both DefinitionText and StoreDefinitions lock the definitions before the rules. Keeping this
  // order in both places avoids two callers each waiting on the other's lock.
  std::lock_guard<std::mutex> holdDefinitions(definitions_->lock);
  std::lock_guard<std::mutex> holdRules(rules_->lock);
  // Items are written in request order, and unknown types or missing names are skipped without a
  // trace. A form gives "begin form", "name: X", "record: 0aff", then its field and vui lines,
  // then "end".
  for (const Item &item : items) {
    const Kind *kind = KindOf(item.type);
    if (kind == nullptr) continue;
    const Records &records = kind->definitions != nullptr ? definitions_->*kind->definitions : rules_->*kind->rules;
    auto found = records.find(item.name);
    if (found == records.end()) continue;
    text += std::string("begin ") + kind->word + "\nname: " + item.name + "\nrecord: " + Hex(found->second) + "\n";
    if (kind->type == 1) {
      for (const auto &field : definitions_->fields[item.name])
        text += "field " + std::to_string(field.first) + ": " + Hex(field.second) + "\n";
      for (const auto &vui : definitions_->vuis[item.name])
        text += "vui " + std::to_string(vui.first) + ": " + Hex(vui.second) + "\n";
    }
    text += "end\n";
  }
  return text;
}

void TransferStore::StoreDefinitions(const std::string &text, const std::vector<Item> &items) {
  if (definitions_ == nullptr || rules_ == nullptr) return;
  std::lock_guard<std::mutex> holdDefinitions(definitions_->lock);
  std::lock_guard<std::mutex> holdRules(rules_->lock);
  for (Block &block : ReadBlocks(ImportedText(text))) {
    // A block is skipped when its kind is unknown, any hex value failed, it has no name, or it is
    // not among the requested items.
    if (block.kind == nullptr || !block.ok || block.name.empty() || !Wanted(block, items)) continue;
    Records &records = block.kind->definitions != nullptr ? definitions_->*block.kind->definitions
                                                          : rules_->*block.kind->rules;
    // An existing object of the same name is replaced. For forms the field and vui tables are
    // replaced whole, not merged.
    records[block.name] = block.record;
    if (block.kind->type == 1) {
      definitions_->fields[block.name] = block.fields;
      definitions_->vuis[block.name] = block.vuis;
    }
  }
}

std::string TransferStore::ExportData() { return Framed(exportText); }

// Puts an eight-byte header before the body: the compression flag (1 or 0), then the length, both
// big-endian. `dataOverride` replaces the body, but the flag still follows `compress`. An
// `announcedLength` of 0 or more replaces the real size, so the header can disagree with the body.
std::string TransferStore::Framed(const std::string &text) {
  std::string data = !dataOverride.empty() ? dataOverride
                     : compress            ? CompressedContainer(text)
                                           : text;
  uint32_t length = announcedLength >= 0 ? static_cast<uint32_t>(announcedLength)
                                         : static_cast<uint32_t>(data.size());
  return BigEndian(compress ? 1 : 0) + BigEndian(length) + data;
}

Reply TransferStore::Export(const RpcCall &rpc) {
  Decoded<tw_export_args_v12> args(CODEC(tw_export_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  Call call = Received(34, *args.operator->());
  call.displayTag = args->display_tag != nullptr ? args->display_tag : "";
  call.vuiType = args->vui_type;
  call.lockType = args->lock.type;
  call.lockKey.assign(args->lock.key, strnlen(args->lock.key, sizeof args->lock.key));
  calls.push_back(call);

  // The data is rebuilt on each call, and the continuation picks the byte offset within it. With
  // `exportNothing` the single reply is empty, with long_2 0 and last_chunk 1.
  std::string data = exportNothing        ? std::string()
                     : definitions_ != nullptr ? Framed(DefinitionText(call.items))
                                             : ExportData();
  size_t offset = std::min(static_cast<size_t>(std::max(call.continuation, 0)), data.size());
  // `chunkSize` overrides the client's response size. With 20 bytes and chunk size 8,
  // continuations 0, 8 and 16 return 8, 8 and 4 bytes with long_2 values 8, 16 and 20, and the
  // third reply is the last.
  size_t size = chunkSize != 0 ? chunkSize : call.responseSize != 0 ? call.responseSize : data.size();
  std::string chunk = data.substr(offset, size);
  tw_text_result_v12 result{};
  EmptyTexts(&result.control);
  result.control.cache_id = cacheId;
  result.control.long_2 = static_cast<int>(offset + chunk.size());
  bool atEnd = offset + chunk.size() >= data.size();
  // The empty last chunk comes as a reply of its own after the data.
  result.control.last_chunk = atEnd && (!emptyLastChunk || chunk.empty()) ? 1 : 0;
  result.text = {static_cast<u_int>(chunk.size()), chunk.empty() ? nullptr : chunk.data()};
  // `exportError` is sent in the status of every chunk, not only the last one.
  OneError status(exportError);
  result.status = status.List();
  return Encoded(CODEC(tw_text_result_v12), &result);
}

Reply TransferStore::Import(const RpcCall &rpc, std::string *done) {
  Decoded<tw_import_args_v12> args(CODEC(tw_import_args_v12), rpc.arguments);
  if (!args.ok()) return kGarbage;
  std::lock_guard<std::mutex> hold(lock);
  Call call = Received(rpc.procedure, *args.operator->());
  call.chunk.assign(args->buffer.buffer_val, args->buffer.buffer_len);
  call.option = args->option;
  calls.push_back(call);

  // Both import procedures share one `pending_`, and continuation 0 discards whatever was gathered
  // before.
  if (call.continuation == 0) pending_.clear();
  pending_ += call.chunk;
  // As in the support store, the continuation counts chunks. The reply echoes one more than the
  // request, and 0 once the last chunk has arrived.
  int32_t taken = call.continuation + 1;
  if (call.lastChunk == 1) {
    *done = pending_;
    // StoreDefinitions takes the definition and rule locks while this store's lock is still held.
    if (done == &imported) StoreDefinitions(imported, call.items);
    pending_.clear();
    taken = 0;
  }
  tw_status_result_v12 result{};
  EmptyTexts(&result.control);
  result.control.cache_id = cacheId;
  result.control.long_2 = taken;
  return Encoded(CODEC(tw_status_result_v12), &result);
}

}  // namespace qxtest
