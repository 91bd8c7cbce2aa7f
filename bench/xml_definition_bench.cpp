// Definition documents: writing forms, filters and active links through the
// object exports, and reading them back (ParseXMLDocument, then the lookup of
// every object), against bare Xerces-C DOM and SAX2 parsing of the same
// bytes (about 50 MB). BM_WriteDefinitions/1 writes half the objects, /2
// all of them: the second must take at most 2.2 times the first. The last
// lines print write and read throughput over DOM parse throughput (goals:
// 0.5 and 0.7 or more) and read throughput over SAX2 throughput.
#include <benchmark/benchmark.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "workflow_parts.h"

namespace {

constexpr int kForms = 240;
constexpr int kFieldsPerForm = 200;
constexpr int kWorkflowPerForm = 4;

// The records of every object, built once. All forms share one field list
// and all filters and active links share their action lists: the writer
// only reads them.
struct Corpus : WorkflowParts {
  std::vector<QXFieldInfoStruct> fields;
  QXFieldInfoList fieldList{};
  QXInternalId notifyIds[3] = {1, 7, 536870913};
  std::vector<QXFilterActionStruct> filterActions;
  QXFilterActionList filterList{};
  std::vector<QXActiveLinkActionStruct> linkActions;
  QXActiveLinkActionList linkList{};
  std::vector<std::string> names;

  Corpus() : WorkflowParts("a default & more") {
    // Runs once per process, because Records() keeps a single function-local static Corpus; the
    // parser and the UTF-8 character set are set up before any record is filled or written.
    InitXMLParser(nullptr);
    InitMbutilExt(CS_UTF8);
    // Every form shares these 200 field records, so the size of the document grows only with the
    // number of forms.
    fields.resize(kFieldsPerForm);
    for (int i = 0; i < kFieldsPerForm; ++i) {
      QXFieldInfoStruct &f = fields[i];
      FillField(&f, i);
      std::strcpy(f.lastChangedBy, "Admin");
      f.timestamp = 1700000000 + i;
      // The string literals are cast to char* only to fit the struct members; the Corpus is never
      // passed to a Free function, so they are never released.
      f.limits.u.charLimit.pattern = const_cast<char *>("[a-z]*");
      f.helpText = const_cast<char *>("Help text of the field, with <markup> in it.");
    }
    fieldList = {kFieldsPerForm, fields.data()};


    // Filter action kinds 1 to 11, one action each. Only kind 1 (a notification) and kind 4 (a set
    // fields) get a payload; the other kinds keep the zeroed members from a{}.
    for (uint32_t kind = 1; kind <= 11; ++kind) {
      QXFilterActionStruct a{};
      a.action = kind;
      if (kind == 1) {
        a.u.notify.user = const_cast<char *>("Demo");
        a.u.notify.notifyText = const_cast<char *>("Entry $1$ changed");
        a.u.notify.fieldIdListType = 2;
        // The notification lists three field ids: the count 3 matches the length of notifyIds.
        a.u.notify.fieldIdList = {3, notifyIds};
        a.u.notify.notifyAdvanced = &advanced;
      } else if (kind == 4) {
        a.u.setFields.fieldList = {1, &assign};
      }
      filterActions.push_back(a);
    }
    // The list points into filterActions, so the vector must not grow after this line.
    filterList = {static_cast<uint32_t>(filterActions.size()), filterActions.data()};
    // Active link action kinds 1 to 17. Kinds 2, 6 and 10 get a payload; the rest stay zeroed.
    for (uint32_t kind = 1; kind <= 17; ++kind) {
      QXActiveLinkActionStruct a{};
      a.action = kind;
      if (kind == 2) a.u.setFields.fieldList = {1, &assign};
      if (kind == 6) a.u.dde.action = 1;  // a DDE action has a kind the reader knows
      if (kind == 10) a.u.openDlg.query = qualifier;
      linkActions.push_back(a);
    }
    linkList = {static_cast<uint32_t>(linkActions.size()), linkActions.data()};
    // The names are kept for the life of the Corpus, so the c_str() pointers that WriteObjects
    // passes stay valid: "Form 0" through "Form 239".
    for (int i = 0; i < kForms; ++i) names.push_back("Form " + std::to_string(i));
  }
};

Corpus &Records() {
  // Built on the first call. main reaches it through Document() before any benchmark runs, so
  // building the corpus is never timed.
  static Corpus corpus;
  return corpus;
}

// Returns the length of the text in doc and appends it to `all` when one is given. A doc without
// text counts as 0 and appends nothing. The text is then freed and the pointer reset, so the same
// doc can take the next export.
size_t Take(QXXMLOutputDoc *doc, std::string *all) {
  size_t n = doc->u.text ? std::strlen(doc->u.text) : 0;
  if (all) all->append(doc->u.text, n);
  std::free(doc->u.text);
  doc->u.text = nullptr;
  return n;
}

// Writes the first `forms` forms with their filters and active links; the
// bytes written, and the texts when asked.
size_t WriteObjects(int forms, std::string *all) {
  Corpus &c = Records();
  // One output doc serves every export; Take empties it after each call.
  QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
  // A single status list is passed to every export and freed once, after the loop.
  QXStatusList status{0, nullptr};
  // The same mask, enabled flag and order go by pointer to every filter and active link.
  uint32_t mask = 0x7, enabled = 1;
  int32_t order = 500;
  size_t bytes = 0;
  // Each form gives 1 schema text and 4 filter plus 4 active link texts, so 9 texts. At 240 forms
  // that is 2,160 texts; at 120 forms, 1,080.
  for (int i = 0; i < forms; ++i) {
    const char *name = c.names[i].c_str();
    // Only the name, the field list and "Demo" are given; every other argument is null.
    SetSchemaToXML(&doc, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, &c.fieldList, nullptr, "Demo", nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, &status);
    bytes += Take(&doc, all);
    for (int k = 0; k < kWorkflowPerForm; ++k) {
      // The same action list is passed for both the if and the else actions.
      SetFilterToXML(&doc, 0, name, &order, nullptr, &mask, &enabled, &c.qualifier, &c.filterList, &c.filterList,
                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status);
      bytes += Take(&doc, all);
      SetActiveLinkToXML(&doc, 0, name, &order, nullptr, nullptr, &mask, nullptr, nullptr, &enabled, &c.qualifier,
                         &c.linkList, &c.linkList, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &status);
      bytes += Take(&doc, all);
    }
  }
  FreeQXStatusList(&status, 0);
  return bytes;
}

// All objects as one document.
const std::string &Document() {
  // The lambda runs once. It concatenates every object text between the XML declaration with an
  // opening <root> and the closing </root>, so the parsers see a single well-formed document.
  static const std::string text = [] {
    std::string all = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    WriteObjects(kForms, &all);
    all += "</root>\n";
    return all;
  }();
  return text;
}

// Rates are in bytes per second and times in seconds per iteration. The benchmarks set them and
// main reads them. A value left at 0 means its benchmark did not run, and main then skips the line
// that needs it.
double g_writeRate = 0, g_readRate = 0, g_domRate = 0, g_saxRate = 0, g_halfTime = 0, g_fullTime = 0;

// Takes one object out of the stream by its kind and name, and frees it.
void LookUp(const QXXMLParsedStream &stream, const QXStructItemStruct &item, QXStatusList *status) {
  // The item type selects the matching Get...FromXML call. Items of any other type are skipped.
  switch (item.itemType) {
    case 0x40000001u: {
      // The list starts empty, so the Free call after the lookup gets a defined value even if the
      // lookup fills nothing.
      QXFieldInfoList fields{0, nullptr};
      GetSchemaFromXML(&stream, item.itemName, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, &fields, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, status);
      FreeQXFieldInfoList(&fields, 0);
      break;
    }
    case 0x40000005u: {
      QXQualifierStruct query{};
      QXFilterActionList ifActions{0, nullptr}, elseActions{0, nullptr};
      GetFilterFromXML(&stream, item.itemName, nullptr, nullptr, nullptr, nullptr, nullptr, &query, &ifActions,
                       &elseActions, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, status);
      FreeQXQualifierStruct(&query, 0);
      FreeQXFilterActionList(&ifActions, 0);
      FreeQXFilterActionList(&elseActions, 0);
      break;
    }
    case 0x40000006u: {
      QXQualifierStruct query{};
      QXActiveLinkActionList ifActions{0, nullptr}, elseActions{0, nullptr};
      GetActiveLinkFromXML(&stream, item.itemName, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &query, &ifActions, &elseActions, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, status);
      FreeQXQualifierStruct(&query, 0);
      FreeQXActiveLinkActionList(&ifActions, 0);
      FreeQXActiveLinkActionList(&elseActions, 0);
      break;
    }
    default:
      break;
  }
}

void BM_WriteDefinitions(benchmark::State &state) {
  // range 1 gives 240 * 1 / 2 = 120 forms, and range 2 gives 240 forms.
  int forms = kForms * static_cast<int>(state.range(0)) / 2;
  size_t bytes = 0;
  // Wall time of the whole loop, not the library's own timer, so both write runs and main's ratios
  // use the same clock.
  auto start = std::chrono::steady_clock::now();
  // No string is passed, so the texts are only measured and freed, never kept.
  for (auto _ : state) bytes += WriteObjects(forms, nullptr);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  double perIteration = seconds / static_cast<double>(state.iterations());
  (state.range(0) == 1 ? g_halfTime : g_fullTime) = perIteration;
  // Only the full run sets the write rate that main compares with the DOM rate.
  if (state.range(0) == 2) g_writeRate = static_cast<double>(bytes) / seconds;
}
BENCHMARK(BM_WriteDefinitions)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadDefinitions(benchmark::State &state) {
  // A mutable copy of the document, so &text[0] yields the char* that QXXMLInputDoc takes.
  std::string text = Document();
  QXXMLParserHandle handle{nullptr};
  QXStatusList status{0, nullptr};
  // The handle is created once, outside the timed loop, and freed at the end.
  CreateXMLParserHandle(&handle, &status);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    QXXMLInputDoc input{QX_XML_INPUT_TEXT, &text[0]};
    QXXMLParsedStream stream{nullptr};
    QXStructItemList items{0, nullptr};
    // A result of 2 or more stops the benchmark. The message lists every status number with its
    // text, an empty text standing in for a null one.
    if (ParseXMLDocument(&handle, &input, nullptr, &stream, &items, nullptr, &status) >= 2) {
      std::string why = "the document does not read:";
      for (uint32_t i = 0; i < status.numItems; ++i)
        why += std::string(" ") + std::to_string(status.statusList[i].messageNum) + " " +
               (status.statusList[i].messageText ? status.statusList[i].messageText : "");
      state.SkipWithError(why.c_str());
      // Leaves the loop at once after SkipWithError, as Google Benchmark requires.
      break;
    }
    // Every parsed item is looked up, so the read cost covers the full extraction of each object
    // and not just the parse.
    for (uint32_t i = 0; i < items.count; ++i) LookUp(stream, items.items[i], &status);
    FreeQXStructItemList(&items, 0);
    FreeQXXMLParsedStreamInternal(&stream, 0);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // With Iterations(2) the bytes counted are twice the document size.
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
  g_readRate = static_cast<double>(text.size() * state.iterations()) / seconds;
  FreeQXStatusList(&status, 0);
  FreeQXXMLParserHandleInternal(&handle, 0);
}
BENCHMARK(BM_ReadDefinitions)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_XercesDomParse(benchmark::State &state) {
  const std::string &text = Document();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A new parser per iteration builds a fresh DOM; its destructor releases the DOM before the
    // next iteration.
    xercesc::XercesDOMParser parser;
    parser.setDoNamespaces(true);
    parser.setLoadExternalDTD(false);
    xercesc::MemBufInputSource input(reinterpret_cast<const XMLByte *>(text.data()), text.size(), "definitions");
    parser.parse(input);
    // Keeps the built document from being optimised away.
    benchmark::DoNotOptimize(parser.getDocument());
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
  g_domRate = static_cast<double>(text.size() * state.iterations()) / seconds;
}
BENCHMARK(BM_XercesDomParse)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_XercesSax2(benchmark::State &state) {
  const std::string &text = Document();
  // DefaultHandler ignores every event, so this run times the bare SAX2 scan.
  xercesc::DefaultHandler handler;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The unique_ptr deletes each reader at the end of its iteration.
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    xercesc::MemBufInputSource input(reinterpret_cast<const XMLByte *>(text.data()), text.size(), "definitions");
    reader->parse(input);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
  g_saxRate = static_cast<double>(text.size() * state.iterations()) / seconds;
}
BENCHMARK(BM_XercesSax2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Builds the corpus and the document before any benchmark starts, so no benchmark times their
  // construction.
  std::printf("document: %zu bytes\n", Document().size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The ratio is the full write time over the half write time; the goal is at most 2.2.
  if (g_halfTime > 0 && g_fullTime > 0) std::printf("doubling the objects: %.2f times as long\n", g_fullTime / g_halfTime);
  if (g_domRate > 0) std::printf("write throughput / DOM parse throughput: %.2f\n", g_writeRate / g_domRate);
  if (g_domRate > 0) std::printf("read throughput / DOM parse throughput: %.2f\n", g_readRate / g_domRate);
  if (g_saxRate > 0) std::printf("read throughput / SAX2 parse throughput: %.2f\n", g_saxRate > 0 ? g_readRate / g_saxRate : 0);
  return 0;
}
