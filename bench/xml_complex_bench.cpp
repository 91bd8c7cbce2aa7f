// Complex entries at size: GetComplexEntryCreateFromXML of an order with
// 50,000 lines (about 50 MB) against a bare XercesDOMParser parse of the same
// text, and GetComplexEntryGetToXML of the entries read, reported the same
// way. Counters: "ratio" of BM_CreateAgainstBareParse and
// BM_GetAgainstBareParse is the bare parse's time over the read's or the
// write's (0.5 or more passes); "growth" of BM_CreateTwiceTheLines and
// BM_GetTwiceTheLines is the time for 100,000 lines over the time for 50,000
// (2.2 or less: no append is quadratic). The pairs are timed in thread CPU
// time; the machine may be shared.
#include <benchmark/benchmark.h>
#include <time.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "../tests/qxxmlutil70/complex_get_view.h"

namespace {

const char kMapping[] =
    "<qxDocMapping><formMapping><form formName=\"Order\" primaryKeyId=\"179\" foreignKeyId=\"\"/>"
    "<element name=\"order\">"
    "<attribute name=\"id\" dataType=\"string\"><fieldMapping qxFieldId=\"179\"/></attribute>"
    "<formMapping><form formName=\"Line\" primaryKeyId=\"\" foreignKeyId=\"536870913\"/>"
    "<element name=\"line\">"
    "<element name=\"key\" dataType=\"string\"><fieldMapping qxFieldId=\"1\"/></element>"
    "<element name=\"pos\" dataType=\"int\"><fieldMapping qxFieldId=\"536870914\"/></element>"
    "<element name=\"when\" dataType=\"dateTime\"><fieldMapping qxFieldId=\"536870915\"/></element>"
    "<element name=\"note\" dataType=\"string\"><fieldMapping qxFieldId=\"536870916\"/></element>"
    "</element></formMapping></element></formMapping></qxDocMapping>";

// About 1 KB a line.
const std::string &Instance(int lines) {
  static std::map<int, std::string> made;
  auto found = made.find(lines);
  if (found != made.end()) return found->second;
  InitXMLParser(nullptr);
  InitMbutilExt(CS_UTF8);
  std::string text = "<order id=\"A-1\">\n";
  const std::string note = "Printer on floor 3 does not print &amp; shows &lt;error&gt; " + std::string(900, 'x');
  for (int k = 0; k < lines; ++k)
    text += " <line><key>K" + std::to_string(k) + "</key><pos>" + std::to_string(k) +
            "</pos><when>2004-03-01T12:00:00Z</when><note>" + note + "</note></line>\n";
  return made[lines] = text + "</order>";
}

size_t Create(const std::string &text) {
  ComplexEntryList list{0, nullptr};
  QXStatusList status{0, nullptr};
  GetComplexEntryCreateFromXML(kMapping, text.c_str(), nullptr, &list, &status);
  size_t count = list.count ? static_cast<ComplexEntryItem *>(list.items)[0].children.count : 0;
  FreeComplexEntryList(&list, QX_COMPLEX_CREATE_ITEMS);
  FreeQXStatusList(&status, 0);
  return count;
}

size_t BareParse(const std::string &text) {
  xercesc::XercesDOMParser parser;
  parser.setDoNamespaces(true);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte *>(text.data()), text.size(), u"", false);
  parser.parse(source);
  return parser.getDocument() != nullptr;
}

// The calling thread's CPU seconds: on a loaded machine the ratios and
// growths then measure the work, not the waits for a processor.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_CreateFromXML(benchmark::State &state) {
  const std::string &text = Instance(50000);
  for (auto _ : state) benchmark::DoNotOptimize(Create(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_CreateFromXML)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs `first` and `second` alternately, once each per iteration, and sets
// the counter to the time of `second` over the time of `first`.
template <class First, class Second>
void TimedPair(benchmark::State &state, const char *counter, First &&first, Second &&second) {
  double one = 0, two = 0;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    benchmark::DoNotOptimize(first());
    double t1 = CpuSeconds();
    benchmark::DoNotOptimize(second());
    one += t1 - t0;
    two += CpuSeconds() - t1;
  }
  state.counters[counter] = one > 0 ? two / one : 0;
}

// Both on the same text; ratio = bare parse time / read time.
void BM_CreateAgainstBareParse(benchmark::State &state) {
  const std::string &text = Instance(50000);
  TimedPair(state, "ratio", [&] { return Create(text); }, [&] { return BareParse(text); });
}
BENCHMARK(BM_CreateAgainstBareParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// growth = time of 100,000 lines / time of 50,000.
void BM_CreateTwiceTheLines(benchmark::State &state) {
  const std::string &once = Instance(50000), &twice = Instance(100000);
  TimedPair(state, "growth", [&] { return Create(once); }, [&] { return Create(twice); });
}
BENCHMARK(BM_CreateTwiceTheLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The entries of an instance read once and kept, seen as the writer's lists.
struct ReadEntries {
  ComplexEntryList list{0, nullptr};
  QXXMLFormMapping forms{};
  std::unique_ptr<xmltest::ComplexGetView> view;
  explicit ReadEntries(const std::string &text) {
    QXStatusList status{0, nullptr};
    GetComplexEntryCreateFromXML(kMapping, text.c_str(), nullptr, &list, &status);
    FreeQXStatusList(&status, 0);
    GetComplexEntryGetFromXML(kMapping, &forms, &status);
    FreeQXStatusList(&status, 0);
    view = std::make_unique<xmltest::ComplexGetView>(forms, list);
  }
  ~ReadEntries() { FreeComplexEntryList(&list, QX_COMPLEX_CREATE_ITEMS); }
};

const ReadEntries &Entries(int lines) {
  static std::map<int, std::unique_ptr<ReadEntries>> read;
  std::unique_ptr<ReadEntries> &entries = read[lines];
  if (!entries) entries = std::make_unique<ReadEntries>(Instance(lines));
  return *entries;
}

// The length of the text written.
size_t Get(const ReadEntries &entries) {
  char *text = nullptr;
  QXStatusList status{0, nullptr};
  GetComplexEntryGetToXML(kMapping, entries.view->TopLevel(), nullptr, 1, &text, &status);
  size_t length = text ? std::strlen(text) : 0;
  std::free(text);
  FreeQXStatusList(&status, 0);
  return length;
}

void BM_GetToXML(benchmark::State &state) {
  const ReadEntries &entries = Entries(50000);
  size_t length = 0;
  for (auto _ : state) benchmark::DoNotOptimize(length = Get(entries));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
  state.counters["MB"] = static_cast<double>(length) / 1e6;
}
BENCHMARK(BM_GetToXML)->Unit(benchmark::kMillisecond)->Iterations(3);

// ratio = bare parse time of the instance / write time of its entries.
void BM_GetAgainstBareParse(benchmark::State &state) {
  const std::string &text = Instance(50000);
  const ReadEntries &entries = Entries(50000);
  TimedPair(state, "ratio", [&] { return Get(entries); }, [&] { return BareParse(text); });
}
BENCHMARK(BM_GetAgainstBareParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// growth = write time of 100,000 lines / write time of 50,000.
void BM_GetTwiceTheLines(benchmark::State &state) {
  const ReadEntries &once = Entries(50000), &twice = Entries(100000);
  TimedPair(state, "growth", [&] { return Get(once); }, [&] { return Get(twice); });
}
BENCHMARK(BM_GetTwiceTheLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
