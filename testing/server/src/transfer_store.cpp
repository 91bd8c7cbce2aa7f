// The loopback server's definition texts: requests read with the server's
// own generated codecs, exports cut into chunks, import chunks gathered.
#include "qxtest/transfer_store.h"

#include <zlib.h>

#include <algorithm>

#include "qxtest/server_records.h"
#include "tw_transfer.h"

namespace qxtest {

namespace {

using Call = TransferStore::Call;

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
    item.name.assign(in.name, strnlen(in.name, sizeof in.name));
    for (u_int j = 0; j < in.elements.elements_len; ++j)
      item.elements.emplace_back(in.elements.elements_val[j].text.text_val,
                                 in.elements.elements_val[j].text.text_len);
    call.items.push_back(item);
  }
  call.cacheId = args.control.cache_id;
  call.timeout = args.control.time_out;
  call.responseSize = args.control.flags_4;
  call.continuation = args.control.long_2;
  call.lastChunk = args.control.last_chunk;
  return call;
}

}  // namespace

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
  server.Handle(35, older.Wrap(35, [this](const RpcCall &call) { return Import(call, &imported); }));
  server.Handle(124, older.Wrap(124, [this](const RpcCall &call) { return Import(call, &unimported); }));
}

std::string TransferStore::ExportData() {
  std::string data = !dataOverride.empty() ? dataOverride
                     : compress            ? CompressedContainer(exportText)
                                           : exportText;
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

  std::string data = exportNothing ? std::string() : ExportData();
  size_t offset = std::min(static_cast<size_t>(std::max(call.continuation, 0)), data.size());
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

  if (call.continuation == 0) pending_.clear();
  pending_ += call.chunk;
  int32_t taken = call.continuation + 1;
  if (call.lastChunk == 1) {
    *done = pending_;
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
