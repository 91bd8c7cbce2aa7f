// A console reporter that ends the run with the speed of the kit's path over
// the speed of its bare counterpart (bare time / kit time) for the pairs of
// benchmarks it is given: real time for benchmarks timed on the wall clock,
// else CPU time. Each benchmark's time is the least of its runs
// (repetitions included): on a shared machine the least time is the
// steadiest measure of the work itself. Both run in one process, one after
// the other, so they see the same machine.
#ifndef QX_BENCH_SPEED_RATIO_H
#define QX_BENCH_SPEED_RATIO_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct SpeedPair {
  const char *label;
  const char *kit;  // benchmark names with their arguments, e.g. "BM_Entry/0"
  const char *bare;
};

class SpeedRatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit SpeedRatioReporter(std::vector<SpeedPair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // Benchmarks timed on the wall clock (calls to a server thread) compare
      // real time, the others the CPU time of their one thread.
      double time = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
      auto [at, added] = times_.emplace(BaseName(run.benchmark_name()), time);
      if (!added && time < at->second) at->second = time;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const SpeedPair &pair : pairs_) {
      auto kit = times_.find(pair.kit);
      auto bare = times_.find(pair.bare);
      if (kit == times_.end() || bare == times_.end() || kit->second <= 0) continue;
      std::printf("%s: speed ratio (bare time / kit time) %.2f\n", pair.label,
                  bare->second / kit->second);
    }
  }

 private:
  // The name without the "repeats:" and "real_time" parts.
  static std::string BaseName(const std::string &name) {
    std::string base;
    size_t start = 0;
    while (start <= name.size()) {
      size_t end = name.find('/', start);
      if (end == std::string::npos) end = name.size();
      std::string part = name.substr(start, end - start);
      if (part.rfind("repeats:", 0) != 0 && part != "real_time")
        base += (base.empty() ? "" : "/") + part;
      start = end + 1;
    }
    return base;
  }

  std::vector<SpeedPair> pairs_;
  std::map<std::string, double> times_;
};

// Runs the benchmarks named on the command line with the reporter.
inline int RunWithSpeedRatios(int argc, char **argv, std::vector<SpeedPair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SpeedRatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

#endif
