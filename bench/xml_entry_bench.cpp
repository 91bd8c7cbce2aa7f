// Entry documents at size: PushGetListEntryWithFieldsToXML of 10,000 entries
// with 20 fields each (about 50 MB) and PullGetListEntryWithFieldsFromXML of
// that text, against a bare XercesDOMParser parse of the same text and a
// DOMLSSerializer of the parsed tree. Counters: "ratio" of
// BM_PullAgainstBareParse is the bare parse's time over the pull's (0.7 or
// more passes); "growth" of BM_PullTwiceTheEntries is the time for 20,000
// entries over the time for 10,000 (2.2 or less: no document-wide search
// inside a loop).
#include <benchmark/benchmark.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "qx/qxfree.h"
#include "dom_serializer.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"

namespace {

// Copies the text with its terminating null into a block from QXHeapAlloc.
char *HeapText(const std::string &text) {
  char *copy = static_cast<char *>(QXHeapAlloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Rows of 20 fields: texts, numbers, times and reals in turn.
const QXEntryListFieldValueList &Rows(int entries) {
  // Rows are cached by entry count, so 10,000 and 20,000 rows are each built once. The map keeps
  // every entry at a fixed address, so the returned references stay valid.
  static std::map<int, QXEntryListFieldValueList> made;
  auto found = made.find(entries);
  if (found != made.end()) return found->second;
  // Sets up the parser and the UTF-8 character set before the first rows are built.
  InitXMLParser(nullptr);
  InitMbutilExt(CS_UTF8);
  QXEntryListFieldValueList rows{static_cast<uint32_t>(entries), nullptr};
  // QXHeapCalloc zeroes every row, so any member not set below stays zero.
  rows.items = static_cast<QXEntryListFieldValueStruct *>(QXHeapCalloc(entries, sizeof *rows.items));
  for (int i = 0; i < entries; ++i) {
    QXEntryListFieldValueStruct &row = rows.items[i];
    row.entryId.count = 1;
    row.entryId.items = static_cast<QXEntryId *>(QXHeapCalloc(1, sizeof(QXEntryId)));
    // The id is the index padded to 15 digits: i = 42 gives "000000000000042". snprintf stops at
    // the size of QXEntryId.
    std::snprintf(row.entryId.items[0], sizeof(QXEntryId), "%015d", i);
    row.entryValues = static_cast<QXFieldValueList *>(QXHeapCalloc(1, sizeof(QXFieldValueList)));
    row.entryValues->count = 20;
    row.entryValues->items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(20, sizeof(QXFieldValueStruct)));
    for (int f = 0; f < 20; ++f) {
      QXFieldValueStruct &item = row.entryValues->items[f];
      // Field ids run from 536870900 to 536870919, one per column.
      item.fieldId = 536870900u + f;
      // Columns cycle by f % 4. With f = 0, 4, ..., 16 the five text columns come out; 1, 5, ...
      // give integers, 2, 6, ... give times, and 3, 7, ... give reals.
      switch (f % 4) {
        case 0:
          item.value.dataType = QX_DATA_TYPE_CHAR;
          // Every text holds & and < that the writer must escape, plus 120 'x' characters to add
          // bulk.
          item.value.value.text = HeapText("Printer on floor 3 does not print & shows <error> " + std::to_string(i) +
                                           std::string(120, 'x'));
          break;
        case 1: item.value.dataType = QX_DATA_TYPE_INTEGER; item.value.value.integerValue = i * f; break;
        case 2: item.value.dataType = QX_DATA_TYPE_TIME; item.value.value.timeValue = 1700000000 + i; break;
        default: item.value.dataType = QX_DATA_TYPE_REAL; item.value.value.realValue = i / 7.0; break;
      }
    }
  }
  // Stores a shallow copy of the list in the cache and returns the cached entry. Only the pointers
  // are copied, so the rows themselves are never duplicated.
  return made[entries] = rows;
}

std::string Push(int entries) {
  QXXMLOutputDoc out{QX_XML_OUTPUT_STRING, {nullptr}};
  QXStatusList status{0, nullptr};
  // Pushes all the rows as the entries of form "HD:Case"; the last count given is the number of
  // entries.
  PushGetListEntryWithFieldsToXML(&out, 0, "HD:Case", nullptr, nullptr, nullptr, 0, 0, &Rows(entries),
                                  static_cast<uint32_t>(entries), nullptr, nullptr, &status);
  // The text is copied, or taken as empty when null, before the output doc is freed.
  std::string text = out.u.text ? out.u.text : "";
  FreeQXXMLOutputDocInternal(&out, 0);
  FreeQXStatusList(&status, 0);
  return text;
}

const std::string &PushedText(int entries) {
  static std::map<int, std::string> texts;
  auto found = texts.find(entries);
  // The first request for a count pushes it and stores it; later requests reuse it.
  return found != texts.end() ? found->second : (texts[entries] = Push(entries));
}

size_t Pull(const std::string &text) {
  QXXMLInputDoc in{QX_XML_INPUT_TEXT, const_cast<char *>(text.c_str())};
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0;
  // These receive what the pull reads back; only the row count is used.
  uint32_t first = 0, max = 0, matches = 0;
  QXEntryListFieldValueList rows{0, nullptr};
  QXStatusList status{0, nullptr};
  PullGetListEntryWithFieldsFromXML(&in, form, nullptr, nullptr, nullptr, &first, &max, &rows, &matches, &version,
                                    &status);
  // Read before the free, which may clear the list.
  size_t count = rows.count;
  FreeQXEntryListFieldValueList(&rows, 0);
  FreeQXStatusList(&status, 0);
  return count;
}

// The parser's own document stays valid until the next parse.
xercesc::DOMDocument *BareParse(const std::string &text, xercesc::XercesDOMParser *parser) {
  // The final false keeps ownership of the bytes with the string, so the parser does not release
  // them.
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte *>(text.data()), text.size(), u"", false);
  parser->parse(source);
  return parser->getDocument();
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_PushWithFields(benchmark::State &state) {
  // Builds the rows before the timed loop.
  Rows(10000);
  size_t bytes = 0;
  // Keeps the size of the last push, which is the same in every iteration.
  for (auto _ : state) bytes = Push(10000).size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PushWithFields)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PullWithFields(benchmark::State &state) {
  const std::string &text = PushedText(10000);
  for (auto _ : state) benchmark::DoNotOptimize(Pull(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PullWithFields)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareDomParse(benchmark::State &state) {
  const std::string &text = PushedText(10000);
  // A single parser serves every iteration; each parse replaces the document of the one before.
  xercesc::XercesDOMParser parser;
  for (auto _ : state) benchmark::DoNotOptimize(BareParse(text, &parser));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SerializerOfParsedTree(benchmark::State &state) {
  const std::string &text = PushedText(10000);
  xercesc::XercesDOMParser parser;
  // Parsed once, outside the loop, so only the serializer is timed.
  xercesc::DOMDocument *doc = BareParse(text, &parser);
  for (auto _ : state) benchmark::DoNotOptimize(qxbench::SerializerWrite(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SerializerOfParsedTree)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both on the same text in one iteration; ratio = bare parse time / pull time.
void BM_PullAgainstBareParse(benchmark::State &state) {
  const std::string &text = PushedText(10000);
  double pull = 0, parse = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Pull(text));
    pull += Seconds(t0);
    // The parser is constructed before t1 is taken, so its construction is not part of the parse
    // time.
    xercesc::XercesDOMParser parser;
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(BareParse(text, &parser));
    parse += Seconds(t1);
  }
  // Yields 0 when no pull time was measured.
  state.counters["ratio"] = pull > 0 ? parse / pull : 0;
}
BENCHMARK(BM_PullAgainstBareParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// growth = time of 20,000 entries / time of 10,000.
void BM_PullTwiceTheEntries(benchmark::State &state) {
  // The first call for 20,000 also builds those rows and pushes them, before the timed loop.
  const std::string &once = PushedText(10000), &twice = PushedText(20000);
  double one = 0, two = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Pull(once));
    one += Seconds(t0);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Pull(twice));
    two += Seconds(t1);
  }
  // Yields 0 when no time was measured for 10,000 entries.
  state.counters["growth"] = one > 0 ? two / one : 0;
}
BENCHMARK(BM_PullTwiceTheEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
