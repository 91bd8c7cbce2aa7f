// Compressed blocks against bare zlib raw deflate and inflate at the same
// level, on 1 MB and 64 MB of text-like records and of random bytes.
//
// After the runs it prints, per case and direction, bare zlib's fastest time
// over the block's (the block's speed as a multiple of zlib's) and the
// compressed size over the original size.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "qx/utl/compress.h"

namespace {

constexpr size_t kMiB = 1u << 20;
enum Kind { kText = 0, kRandom = 1 };
const char *const kKindNames[] = {"text", "random"};

// Records as a server export might hold them (field names, ids, dates, short
// texts and numbers, varied enough to compress about 4:1), or random bytes,
// which deflate stores.
std::vector<unsigned char> MakeInput(size_t size, Kind kind) {
  static const char *forms[] = {"HelpDesk:Case", "Asset:Item", "Change:Request", "People:Person", "Task:Work"};
  static const char *words[] = {"printer", "network", "password", "reset", "laptop", "urgent", "closed",
                                "assigned", "waiting", "customer", "server", "restart", "access", "request",
                                "update", "failed", "resolved", "monitor", "license", "mail"};
  std::vector<unsigned char> out;
  out.reserve(size + 512);
  uint64_t x = 88172645463325252ull;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  if (kind == kRandom) {
    out.resize(size);
    for (unsigned char &c : out) c = static_cast<unsigned char>(next() >> 32);
    return out;
  }
  char line[512];
  for (unsigned id = 1; out.size() < size; ++id) {
    const uint64_t r = next();
    int n = snprintf(line, sizeof line, "%s\\%09u\\2026-%02u-%02u %02u:%02u:%02u\\%u\\", forms[r % 5], id,
                     static_cast<unsigned>(1 + (r >> 8) % 12), static_cast<unsigned>(1 + (r >> 12) % 28),
                     static_cast<unsigned>((r >> 17) % 24), static_cast<unsigned>((r >> 22) % 60),
                     static_cast<unsigned>((r >> 28) % 60), static_cast<unsigned>((r >> 34) % 5));
    const int words_in_text = 3 + static_cast<int>((r >> 40) % 8);
    for (int w = 0; w < words_in_text; ++w) {
      n += snprintf(line + n, sizeof line - n, "%s ", words[next() % 20]);
    }
    n += snprintf(line + n, sizeof line - n, "\\%llu.%02llu\n", static_cast<unsigned long long>(next() % 100000),
                  static_cast<unsigned long long>(next() % 100));
    out.insert(out.end(), line, line + n);
  }
  out.resize(size);
  return out;
}

// A case is (level, MiB, kind), the benchmark's three arguments.
using Case = std::tuple<int, int, int>;

Case CaseOf(const benchmark::State &state) {
  return Case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
}

size_t InputSize(const Case &c) { return static_cast<size_t>(std::get<1>(c)) * kMiB; }

const std::vector<unsigned char> &Input(const Case &c) {
  static std::map<std::pair<int, int>, std::vector<unsigned char>> inputs;
  auto &in = inputs[{std::get<1>(c), std::get<2>(c)}];
  if (in.empty()) in = MakeInput(InputSize(c), static_cast<Kind>(std::get<2>(c)));
  return in;
}

std::vector<unsigned char> ZlibDeflate(const std::vector<unsigned char> &in, int level) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> out(deflateBound(&zs, in.size()));
  zs.next_in = const_cast<Bytef *>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

const std::vector<unsigned char> &ZlibStream(const Case &c) {
  static std::map<Case, std::vector<unsigned char>> streams;
  auto &s = streams[c];
  if (s.empty()) s = ZlibDeflate(Input(c), std::get<0>(c));
  return s;
}

const std::vector<unsigned char> &Block(const Case &c) {
  static std::map<Case, std::vector<unsigned char>> blocks;
  auto &b = blocks[c];
  if (b.empty()) {
    const auto &in = Input(c);
    char *p = nullptr;
    int n = 0;
    if (cmpcompressbuffer(std::get<0>(c), in.data(), static_cast<int>(in.size()), &p, &n) == 0) b.assign(p, p + n);
    free(p);
  }
  return b;
}

void Finish(benchmark::State &state, size_t compressed) {
  const size_t size = InputSize(CaseOf(state));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["ratio"] = static_cast<double>(compressed) / size;
}

void BM_BlockCompress(benchmark::State &state) {
  const auto &in = Input(CaseOf(state));
  const unsigned level = static_cast<unsigned>(state.range(0));
  int n = 0;
  for (auto _ : state) {
    char *p = nullptr;
    if (cmpcompressbuffer(level, in.data(), static_cast<int>(in.size()), &p, &n) != 0) state.SkipWithError("failed");
    benchmark::DoNotOptimize(p);
    free(p);
  }
  Finish(state, static_cast<size_t>(n));
}

void BM_ZlibCompress(benchmark::State &state) {
  const auto &in = Input(CaseOf(state));
  const int level = static_cast<int>(state.range(0));
  size_t n = 0;
  for (auto _ : state) {
    // The same work as the block: one deflate into a buffer allocated for
    // the worst case.
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const size_t bound = deflateBound(&zs, in.size());
    auto *out = static_cast<unsigned char *>(malloc(bound));
    zs.next_in = const_cast<Bytef *>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(bound);
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("failed");
    n = zs.total_out;
    deflateEnd(&zs);
    benchmark::DoNotOptimize(out);
    free(out);
  }
  Finish(state, n);
}

void BM_BlockExpand(benchmark::State &state) {
  const auto &block = Block(CaseOf(state));
  const int size = static_cast<int>(InputSize(CaseOf(state)));
  for (auto _ : state) {
    char *p = nullptr;
    int n = 0;
    if (cmpexpandbuffer(block.data(), static_cast<int>(block.size()), &p, &n) != 0 || n != size)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(p);
    free(p);
  }
  Finish(state, block.size());
}

void BM_ZlibExpand(benchmark::State &state) {
  const auto &stream = ZlibStream(CaseOf(state));
  const size_t size = InputSize(CaseOf(state));
  for (auto _ : state) {
    auto *out = static_cast<unsigned char *>(malloc(size + 1));
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    zs.next_in = const_cast<Bytef *>(stream.data());
    zs.avail_in = static_cast<uInt>(stream.size());
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(size);
    if (inflate(&zs, Z_FINISH) != Z_STREAM_END || zs.total_out != size) state.SkipWithError("failed");
    inflateEnd(&zs);
    benchmark::DoNotOptimize(out);
    free(out);
  }
  Finish(state, stream.size());
}

// On a shared machine the least CPU time of several runs is the steadiest
// measure of the work itself; the comparison below uses it.
double Fastest(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void Configure(benchmark::internal::Benchmark *b) {
  b->ArgsProduct({{1, 6}, {1, 64}, {kText, kRandom}})
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ComputeStatistics("min", Fastest);
}

BENCHMARK(BM_BlockCompress)->Apply(Configure);
BENCHMARK(BM_ZlibCompress)->Apply(Configure);
BENCHMARK(BM_BlockExpand)->Apply(Configure);
BENCHMARK(BM_ZlibExpand)->Apply(Configure);

// Console output plus a closing table of bare zlib time over block time.
class CompareReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Aggregate || r.aggregate_name != "min") continue;
      const std::string name = r.run_name.function_name + "/" + r.run_name.args;
      times_[name] = r.GetAdjustedCPUTime();
      ratios_[name] = r.counters.count("ratio") ? double(r.counters.at("ratio")) : 0;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char *dir : {"Compress", "Expand"}) {
      for (int level : {1, 6}) {
        for (int mib : {1, 64}) {
          for (int kind : {kText, kRandom}) {
            const std::string suffix = std::string(dir) + "/" + std::to_string(level) + "/" + std::to_string(mib) +
                                       "/" + std::to_string(kind);
            const std::string block = "BM_Block" + suffix, zlib = "BM_Zlib" + suffix;
            if (!times_.count(block) || !times_.count(zlib) || times_[block] <= 0) continue;
            printf("%-8s level %d, %2d MB %-6s: block speed / zlib speed %.2f, compressed/original block %.4f, "
                   "zlib %.4f\n",
                   dir, level, mib, kKindNames[kind], times_[zlib] / times_[block], ratios_[block], ratios_[zlib]);
          }
        }
      }
    }
  }

 private:
  std::map<std::string, double> times_, ratios_;
};

}  // namespace

int main(int argc, char **argv) {
  // Repetitions of the block and bare zlib runs are interleaved so that a
  // change of load on the machine hits both alike; a flag given on the
  // command line still decides.
  std::vector<char *> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CompareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
