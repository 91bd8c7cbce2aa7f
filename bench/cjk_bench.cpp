// Shift_JIS to EUC-JP on a 4 MB Japanese text: the kit's own converter
// against glibc iconv. The last line of the output gives the ratio of their
// times.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qx/utl/cjk.h"

namespace {

// Mostly kanji and hiragana, with ASCII words, half-width katakana and line
// ends, as a Japanese document has them.
const std::string &SjisText() {
  // Built on the first call and shared by both benchmarks, so the timed loops never pay for it.
  // The fixed seed gives the same text on every run. The loop stops once the size reaches 4u << 20
  // = 4194304 bytes, and the last append can pass that by up to 3 bytes.
  static const std::string text = [] {
    std::mt19937 rng(42);
    std::string s;
    s.reserve(4u << 20);
    while (s.size() < (4u << 20)) {
      // Of each 100 picks, 50 give a kanji, 30 a hiragana, 15 the word "abc ", 4 one half-width
      // katakana byte and 1 a CR LF pair.
      const unsigned pick = rng() % 100;
      int row, cell;
      if (pick < 50) {
        // The row runs from 0x30 to 0x30 + 0x1E = 0x4E.
        row = 0x30 + static_cast<int>(rng() % 0x1F);  // JIS level-1 kanji (rows 30-4E are full)
        cell = 0x21 + static_cast<int>(rng() % 94);
      } else if (pick < 80) {
        row = 0x24;  // hiragana
        // The cell runs from 0x21 to 0x21 + 82 = 0x73.
        cell = 0x21 + static_cast<int>(rng() % 83);
      } else if (pick < 95) {
        s += "abc ";
        continue;
      } else if (pick < 99) {
        // A single byte from 0xB1 to 0xB1 + 0x2C = 0xDD.
        s.push_back(static_cast<char>(0xB1 + rng() % 0x2D));  // half-width katakana
        continue;
      } else {
        s += "\r\n";
        continue;
      }
      // Rewrites row and cell in place, and the two results are pushed as the character's two
      // bytes.
      mbjis2sjis(&row, &cell);
      s.push_back(static_cast<char>(row));
      s.push_back(static_cast<char>(cell));
    }
    return s;
  }();
  return text;
}

void BM_KitSjisToEuc(benchmark::State &state) {
  const std::string &in = SjisText();
  // Twice the input covers text where every byte grows to two, as half-width katakana do in
  // EUC-JP, and the extra byte leaves room for a terminator.
  std::vector<char> out(in.size() * 2 + 1);
  for (auto _ : state) {
    mbsjistoeucstr(in.c_str(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_IconvSjisToEuc(benchmark::State &state) {
  const std::string &in = SjisText();
  std::vector<char> out(in.size() * 2 + 1);
  iconv_t cd = iconv_open("EUC-JP", "SHIFT_JIS");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  for (auto _ : state) {
    // Resets the conversion state so each pass starts afresh.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv takes char ** by its POSIX signature, although it only reads the input.
    char *ip = const_cast<char *>(in.data());
    char *op = out.data();
    size_t il = in.size(), ol = out.size();
    // iconv moves ip, op, il and ol forward. A return of -1 means it stopped on input it refused,
    // so the run is marked as failed and the loop ends.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
      state.SkipWithError("iconv refused the text");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

BENCHMARK(BM_KitSjisToEuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvSjisToEuc)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Only plain iteration runs that did not fail are kept, keyed by function name, so aggregate
    // rows are skipped and a later run of the same name overwrites an earlier one.
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  void PrintRatio() const {
    const auto kit = seconds_.find("BM_KitSjisToEuc"), lib = seconds_.find("BM_IconvSjisToEuc");
    // Prints nothing if either benchmark is missing or failed, or if iconv's time is zero, which
    // would make the division meaningless.
    if (kit == seconds_.end() || lib == seconds_.end() || lib->second <= 0) return;
    // For example, with the kit at 2 ms and iconv at 4 ms this prints 0.500 and "2.00x faster".
    std::printf("kit / iconv time ratio (Shift_JIS -> EUC-JP, 4 MB): %.3f (%.2fx %s than iconv)\n",
                kit->second / lib->second,
                kit->second < lib->second ? lib->second / kit->second : kit->second / lib->second,
                kit->second < lib->second ? "faster" : "slower");
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs after all benchmarks have finished, so the ratio is the last line of output.
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
