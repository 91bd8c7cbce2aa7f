// A definition text of 10 MB exported from and imported into the loopback
// server's transfer store through the API library (in this process, over
// TCP on 127.0.0.1), next to bare zlib compressing and inflating the same
// bytes: the transfer should cost little beyond its compression. Each
// benchmark reports MB/s (bytes_per_second) and the compressed size as a
// fraction of the text (ratio).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "loopback_session.h"
#include "qx/api/definition_transfer.h"
#include "qx/api/session.h"
#include "qx/api/session_config.h"
#include "qx/qxfree.h"
#include "qx/utl/compress.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"
#include "qxtest/transfer_store.h"

namespace {

constexpr size_t kTextSize = 10 * 1024 * 1024;

// Definition-like lines: keywords, names and numbers that repeat with
// variations, as exported definitions do.
const std::string &Text() {
  static const std::string text = [] {
    std::string out;
    out.reserve(kTextSize + 128);
    for (unsigned i = 0; out.size() < kTextSize; ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "   field { id: %u; name: Field%u; type: %u; len: %u }\n",
                    536870000u + i, i, i % 13, (i * 7) % 255);
      out += line;
    }
    out.resize(kTextSize);
    return out;
  }();
  return text;
}

using Server = LoopbackServer<qxtest::EntryStore, qxtest::TransferStore>;

Server &TheServer() {
  static Server server;
  return server;
}

// A session on the loopback server for one benchmark.
class Session : public LoopbackSession {
 public:
  Session() : LoopbackSession(TheServer().rpc.port()) {
    if (!open()) std::abort();
  }
};

double CompressedRatio() {
  char *block = nullptr;
  int length = 0;
  cmpcompressbuffer(0, Text().data(), static_cast<int>(Text().size()), &block, &length);
  std::free(block);
  return static_cast<double>(length) / static_cast<double>(Text().size());
}

// The store keeps every call with its chunk: dropped off the clock, so a
// long run stays flat.
void ForgetCalls(benchmark::State &state) {
  state.PauseTiming();
  std::lock_guard<std::mutex> hold(TheServer().Get<qxtest::TransferStore>().lock);
  TheServer().Get<qxtest::TransferStore>().calls.clear();
  TheServer().Get<qxtest::TransferStore>().imported.clear();
  state.ResumeTiming();
}

void Report(benchmark::State &state) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
  state.counters["ratio"] = CompressedRatio();
}

void BM_Import(benchmark::State &state) {
  Session session;
  for (auto _ : state) {
    if (QXImport(session.control(), nullptr, Text().c_str(), 0, session.status()) >= 2)
      state.SkipWithError("import failed");
    ForgetCalls(state);
  }
  Report(state);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State &state) {
  {
    std::lock_guard<std::mutex> hold(TheServer().Get<qxtest::TransferStore>().lock);
    TheServer().Get<qxtest::TransferStore>().exportText = Text();
    TheServer().Get<qxtest::TransferStore>().compress = true;
  }
  Session session;
  QXStructItemStruct item{1, "Form", {0, nullptr}};
  QXStructItemList items{1, &item};
  for (auto _ : state) {
    char *text = nullptr;
    if (QXExport(session.control(), &items, nullptr, 0, nullptr, &text, session.status()) >= 2)
      state.SkipWithError("export failed");
    QXHeapFree(text);
    ForgetCalls(state);
  }
  Report(state);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress(benchmark::State &state) {
  std::vector<Bytef> out(compressBound(Text().size()));
  for (auto _ : state) {
    uLongf length = out.size();
    compress2(out.data(), &length, reinterpret_cast<const Bytef *>(Text().data()), Text().size(),
              Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State &state) {
  std::vector<Bytef> packed(compressBound(Text().size()));
  uLongf packedLength = packed.size();
  compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef *>(Text().data()),
            Text().size(), Z_DEFAULT_COMPRESSION);
  std::vector<Bytef> out(Text().size());
  for (auto _ : state) {
    uLongf length = out.size();
    uncompress(out.data(), &length, packed.data(), packedLength);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
