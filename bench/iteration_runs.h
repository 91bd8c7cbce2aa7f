// The runs of a report that time iterations (no aggregates, no failed runs),
// with the benchmark's name and its first argument taken apart, for the
// reporters that compare one benchmark across its arguments.
#ifndef QX_BENCH_ITERATION_RUNS_H
#define QX_BENCH_ITERATION_RUNS_H

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

// Calls each(name, argument, run) for "BM_x/<argument>/..." runs.
template <typename Each>
void ForEachIterationRun(const std::vector<benchmark::BenchmarkReporter::Run> &runs, Each each) {
  for (const benchmark::BenchmarkReporter::Run &run : runs) {
    if (run.error_occurred || run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) continue;
    std::string name = run.benchmark_name();
    size_t slash = name.find('/');
    if (slash == std::string::npos) continue;
    each(name.substr(0, slash), std::strtol(name.c_str() + slash + 1, nullptr, 10), run);
  }
}

#endif
