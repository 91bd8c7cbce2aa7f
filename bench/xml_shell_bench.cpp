// The XML library's output path: its own serialisation (WriteDomNodeText and
// EmitOutputDoc) of a 50 MB DOM against Xerces' DOMLSSerializer on the same
// DOM, and XmlOutputBuffer appends from 1 to 100 MB, which must take linear
// time. The "ratio" counter of BM_OwnAgainstSerializer is the serializer's
// time over ours: 0.7 or more passes.
#include <benchmark/benchmark.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include <chrono>
#include <cstdlib>
#include <string>

#include "common/output_buffer.h"
#include "dom_serializer.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"
#include "writer/emitter.h"

using namespace qx::xml;

namespace {

// A form-like tree: fields with attributes, texts that need escaping now and
// then, and a few non-ASCII names; about 50 MB once written.
xercesc::DOMDocument *LargeDocument() {
  static xercesc::DOMDocument *doc = [] {
    InitXMLParser(nullptr);
    InitMbutilExt(CS_UTF8);
    auto *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    xercesc::DOMDocument *d = impl->createDocument(nullptr, u"form", nullptr);
    xercesc::DOMElement *fields = d->createElement(u"fields");
    d->getDocumentElement()->appendChild(fields);
    for (int i = 0; i < 190000; ++i) {
      xercesc::DOMElement *field = d->createElement(u"field");
      std::u16string id = u"5360000";
      id += static_cast<char16_t>(u'0' + i % 10);
      field->setAttribute(u"fieldID", id.c_str());
      field->setAttribute(u"xsi:type", u"character");
      auto child = [&](const char16_t *name, const char16_t *text) {
        xercesc::DOMElement *e = d->createElement(name);
        e->appendChild(d->createTextNode(text));
        field->appendChild(e);
      };
      child(u"name", i % 50 == 0 ? u"Caf\u00e9 name" : u"Short Description");
      child(u"helpText", u"Enter the summary of the request & keep it below <100> characters.");
      child(u"maximumLength", u"254");
      child(u"entryMode", u"optional");
      fields->appendChild(field);
    }
    return d;
  }();
  return doc;
}

size_t OwnWrite(xercesc::DOMDocument *doc) {
  XmlOutputBuffer buffer(XmlOutputBuffer::kDocumentStep);
  WriteDomNodeText(1, doc->getDocumentElement(), &buffer);
  QXXMLOutputDoc out{QX_XML_OUTPUT_STRING, {nullptr}};
  EmitOutputDoc(&buffer, &out);
  size_t length = std::char_traits<char>::length(out.u.text);
  FreeQXXMLOutputDocInternal(&out, 0);
  return length;
}

// One writer over the large DOM, with its output size.
void RunWriter(benchmark::State &state, size_t (*write)(xercesc::DOMDocument *)) {
  xercesc::DOMDocument *doc = LargeDocument();
  size_t bytes = 0;
  for (auto _ : state) bytes = write(doc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
void BM_OwnWriteAndEmit(benchmark::State &state) { RunWriter(state, OwnWrite); }
void BM_DomLsSerializer(benchmark::State &state) { RunWriter(state, qxbench::SerializerWrite); }
BENCHMARK(BM_OwnWriteAndEmit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DomLsSerializer)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both on the same DOM in one iteration; ratio = serializer time / ours.
void BM_OwnAgainstSerializer(benchmark::State &state) {
  xercesc::DOMDocument *doc = LargeDocument();
  double own = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(OwnWrite(doc));
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(qxbench::SerializerWrite(doc));
    auto t2 = std::chrono::steady_clock::now();
    own += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = own > 0 ? theirs / own : 0;
}
BENCHMARK(BM_OwnAgainstSerializer)->Unit(benchmark::kMillisecond)->Iterations(3);

// Appends of 1 KB lines up to n MB: time per byte stays flat.
void BM_BufferAppend(benchmark::State &state) {
  const std::string line(1023, 'x');
  const int64_t total = state.range(0) << 20;
  for (auto _ : state) {
    XmlOutputBuffer buffer(XmlOutputBuffer::kDocumentStep);
    for (int64_t written = 0; written < total; written += 1024) {
      buffer.Append(line.c_str());
      buffer.AppendChar('\n');
    }
    benchmark::DoNotOptimize(buffer.GetText());
  }
  state.SetBytesProcessed(state.iterations() * total);
  state.SetComplexityN(total);
}
BENCHMARK(BM_BufferAppend)->RangeMultiplier(10)->Range(1, 100)->Arg(50)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
