// Definition documents at the older versions of the format. Writing at
// version 8 or 7 runs the finished version-9 document through the version
// stylesheets, so the cost per object over version 9 is what matters:
// - BM_WriteKind/<kind>/<version>: 1,000 objects of one kind (0 a form with
//   fields, 1 a filter with actions, 2 an active link with actions), one
//   document each, at versions 9, 8 and 7;
// - BM_WriteAt7/<n>: n objects (the three kinds in turn) at version 7.
// The last lines give the time per object at 8 and 7 over the time at 9 for
// each kind (goal: at most 3), and the largest time per object at 7 over the
// smallest for 100, 1,000 and 10,000 objects (goal: at most 1.3). Each case
// runs three times, the runs of all cases in a random order, so that a spell
// in which the machine is slower falls on every version alike; the figures
// are medians of the CPU time, as the machine may be shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "workflow_parts.h"

namespace {

constexpr int kFieldsPerForm = 10;

// The records of the three kinds, built once; every object shares them and
// differs by its name only.
struct Records : WorkflowParts {
  std::vector<QXFieldInfoStruct> fields;
  QXFieldInfoList fieldList{};
  std::vector<QXFilterActionStruct> filterActions;
  QXFilterActionList filterList{};
  std::vector<QXActiveLinkActionStruct> linkActions;
  QXActiveLinkActionList linkList{};

  Records() : WorkflowParts("a value & more") {
    InitXMLParser(nullptr);
    InitMbutilExt(CS_UTF8);
    fields.resize(kFieldsPerForm);
    for (int i = 0; i < kFieldsPerForm; ++i) FillField(&fields[i], i);
    fieldList = {kFieldsPerForm, fields.data()};
    advanced.bcc = const_cast<char *>("bcc@example.invalid");

    // A notification (its copies go at 8), a message, a log file and a set
    // fields (reshaped at 7).
    for (uint32_t kind : {1u, 2u, 3u, 4u}) {
      QXFilterActionStruct a{};
      a.action = kind;
      if (kind == 1) {
        a.u.notify.user = const_cast<char *>("Demo");
        a.u.notify.notifyText = const_cast<char *>("Entry $1$ changed");
        a.u.notify.notifyAdvanced = &advanced;
      } else if (kind == 4) {
        a.u.setFields.fieldList = {1, &assign};
      }
      filterActions.push_back(a);
    }
    filterList = {static_cast<uint32_t>(filterActions.size()), filterActions.data()};
    // A set fields, a message, a change field (loses its options at 7) and
    // a commit.
    for (uint32_t kind : {2u, 4u, 5u, 11u}) {
      QXActiveLinkActionStruct a{};
      a.action = kind;
      if (kind == 2) a.u.setFields.fieldList = {1, &assign};
      linkActions.push_back(a);
    }
    linkList = {static_cast<uint32_t>(linkActions.size()), linkActions.data()};
  }
};

const Records &Data() {
  static const Records records;
  return records;
}

// Writes object `serial` of `kind` at `version` into a string document and
// releases it; false when the export fails.
bool WriteOne(int kind, int serial, int32_t version) {
  const Records &r = Data();
  std::string name = "Object " + std::to_string(serial);
  QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
  QXStatusList status{0, nullptr};
  uint32_t mask = 0x7, enabled = 1;
  int32_t order = 500;
  int rc = 0;
  if (kind == 0)
    rc = SetSchemaToXML(&doc, 0, name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, &r.fieldList, nullptr, "Demo", nullptr, nullptr,
                        nullptr, nullptr, nullptr, &version, &status);
  else if (kind == 1)
    rc = SetFilterToXML(&doc, 0, name.c_str(), &order, nullptr, &mask, &enabled, &r.qualifier, &r.filterList,
                        &r.filterList, "Demo", nullptr, nullptr, nullptr, nullptr, nullptr, &version, &status);
  else
    rc = SetActiveLinkToXML(&doc, 0, name.c_str(), &order, nullptr, nullptr, &mask, nullptr, nullptr, &enabled,
                            &r.qualifier, &r.linkList, &r.linkList, nullptr, "Demo", nullptr, nullptr, nullptr,
                            nullptr, nullptr, &version, &status);
  std::free(doc.u.text);
  FreeQXStatusList(&status, 0);
  return rc == 0;
}

// Writes `count` objects, of `kind` or (kind -1) of the three kinds in turn.
void WriteObjects(benchmark::State &state, int kind, int count, int32_t version) {
  for (auto _ : state)
    for (int i = 0; i < count; ++i)
      if (!WriteOne(kind < 0 ? i % 3 : kind, i, version)) {
        state.SkipWithError("an object is not written");
        return;
      }
  state.SetItemsProcessed(static_cast<int64_t>(count) * state.iterations());
}

void BM_WriteKind(benchmark::State &state) {
  WriteObjects(state, static_cast<int>(state.range(0)), 1000, static_cast<int32_t>(state.range(1)));
}
BENCHMARK(BM_WriteKind)
    ->ArgsProduct({{0, 1, 2}, {9, 8, 7}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

void BM_WriteAt7(benchmark::State &state) { WriteObjects(state, -1, static_cast<int>(state.range(0)), 7); }
BENCHMARK(BM_WriteAt7)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// The console report, then the ratios of the medians of the time per object.
class VersionRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      auto objects = run.counters.find("items_per_second");
      if (objects == run.counters.end() || objects->second.value <= 0) continue;
      // The counter is a rate: its inverse is the time per object.
      perObject_[run.run_name.function_name + "/" + run.run_name.args].push_back(1e6 / objects->second.value);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    static const char *const kKinds[] = {"forms", "filters", "active links"};
    for (int kind = 0; kind < 3; ++kind) {
      std::string base = "BM_WriteKind/" + std::to_string(kind) + "/";
      double at9 = Median(base + "9"), at8 = Median(base + "8"), at7 = Median(base + "7");
      if (at9 <= 0 || at8 <= 0 || at7 <= 0) continue;
      std::printf("%s: per object %.1f us at 9, %.1f at 8, %.1f at 7; time(8)/time(9) %.2f, "
                  "time(7)/time(9) %.2f (goal: at most 3)\n",
                  kKinds[kind], at9, at8, at7, at8 / at9, at7 / at9);
    }
    std::vector<double> flat;
    for (const char *n : {"100", "1000", "10000"})
      if (double t = Median(std::string("BM_WriteAt7/") + n); t > 0) flat.push_back(t);
    if (flat.size() == 3)
      std::printf("version 7, per object: %.1f us (100), %.1f (1,000), %.1f (10,000); largest/smallest %.2f "
                  "(goal: at most 1.3)\n",
                  flat[0], flat[1], flat[2],
                  *std::max_element(flat.begin(), flat.end()) / *std::min_element(flat.begin(), flat.end()));
  }

 private:
  double Median(const std::string &name) const {
    auto at = perObject_.find(name);
    if (at == perObject_.end() || at->second.empty()) return 0;
    std::vector<double> times = at->second;
    std::sort(times.begin(), times.end());
    size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> perObject_;
};

}  // namespace

int main(int argc, char **argv) {
  // The runs are interleaved unless the command line says otherwise.
  std::vector<char *> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // One object of each kind at version 7 first: what the process sets up
  // once is not a cost per object.
  for (int kind = 0; kind < 3; ++kind)
    if (!WriteOne(kind, 0, 7)) {
      std::fprintf(stderr, "an object is not written\n");
      return 1;
    }
  VersionRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
