// Decoding a reply of field values through the kit's converting codecs,
// next to the test server's generated codecs on the same bytes (no
// conversion), and with a conversion between UTF-8 and windows-1252.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "qxrpc/qxrpc.h"
#include "rpc/wire_context.h"
#include "rpc/wire_values.h"
#include "tw_wire.h"

namespace {

// The bytes of a field-value list of `count` character values.
std::vector<char> FieldValueBytes(int count) {
  // The texts live until encoding ends, because pairs point into them. Each text ends with a byte
  // above 0x7f, so a charset conversion has work to do.
  std::vector<std::string> texts(count);
  std::vector<QXFieldValueStruct> pairs(count);
  for (int i = 0; i < count; ++i) {
    texts[i] = "Customer name number " + std::to_string(i) + " M\xfcller";
    pairs[i].fieldId = 536870913u + i;
    pairs[i].value.dataType = QX_DATA_TYPE_CHAR;
    pairs[i].value.value.text = texts[i].data();
  }
  QXFieldValueList list{static_cast<uint32_t>(count), pairs.data()};
  // Equal charsets while the scope lives, so the bytes are written unconverted.
  QXWireContext same;
  same.clientCharset = same.serverCharset = CS_WESTERN;
  WireContextScope scope(&same);
  // Room of 64 bytes per value plus 64, so 64064 for 1000 values. It is then cut to the position
  // the encoder reached.
  std::vector<char> buffer(count * 64 + 64);
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, buffer.data(), buffer.size(), XDR_ENCODE);
  xdr_QXFieldValueList(&stream, &list);
  buffer.resize(xdr_getpos(&stream));
  xdr_destroy(&stream);
  return buffer;
}

// The server charset is fixed at CS_WESTERN. A client of CS_WESTERN decodes without conversion;
// CS_UTF8 makes the codec convert each text.
void Kit(benchmark::State &state, CharsetCode client) {
  std::vector<char> bytes = FieldValueBytes(static_cast<int>(state.range(0)));
  QXWireContext context;
  context.clientCharset = client;
  context.serverCharset = CS_WESTERN;
  WireContextScope scope(&context);
  for (auto _ : state) {
    QXFieldValueList list{};
    XDR stream;
    // A fresh stream over the same bytes each iteration. The decoded list is released with the
    // same procedure that filled it, so allocation and release are both timed.
    qxrpc_xdrmem_create(nullptr, &stream, bytes.data(), bytes.size(), XDR_DECODE);
    if (!xdr_QXFieldValueList(&stream, &list)) state.SkipWithError("decode failed");
    xdr_destroy(&stream);
    qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_QXFieldValueList), &list);
  }
  // Throughput counts the encoded size once per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void BM_KitDecodeEqualSets(benchmark::State &state) { Kit(state, CS_WESTERN); }
void BM_KitDecodeConverted(benchmark::State &state) { Kit(state, CS_UTF8); }

// The generated codec reads the same bytes through plain xdrmem_create, with no wire context, as
// the reference.
void BM_GeneratedDecode(benchmark::State &state) {
  std::vector<char> bytes = FieldValueBytes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tw_pair_list list{};
    XDR stream;
    xdrmem_create(&stream, bytes.data(), bytes.size(), XDR_DECODE);
    if (!xdr_tw_pair_list(&stream, &list)) state.SkipWithError("decode failed");
    xdr_destroy(&stream);
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_pair_list), reinterpret_cast<char *>(&list));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

}  // namespace

// All three decode the same 1000 values, so their times compare directly.
BENCHMARK(BM_GeneratedDecode)->Arg(1000);
BENCHMARK(BM_KitDecodeEqualSets)->Arg(1000);
BENCHMARK(BM_KitDecodeConverted)->Arg(1000);
BENCHMARK_MAIN();
