// Copy and release of a field-value list of character values, the most
// common large record, against a deep copy of the same texts in standard
// containers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx/qxfree.h"

namespace {

QXFieldValueList makeList(uint32_t count) {
  QXFieldValueList list{count, static_cast<QXFieldValueStruct *>(QXHeapCalloc(count, sizeof(QXFieldValueStruct)))};
  for (uint32_t i = 0; i < count; ++i) {
    char text[64];
    int length = std::snprintf(text, sizeof text, "value of entry field %u", i);
    list.items[i].fieldId = 536870913u + i;
    list.items[i].value.dataType = QX_DATA_TYPE_CHAR;
    list.items[i].value.value.text = static_cast<char *>(QXHeapAlloc(size_t(length) + 1));
    std::memcpy(list.items[i].value.value.text, text, size_t(length) + 1);
  }
  return list;
}

void BM_CopyAndFreeFieldValueList(benchmark::State &state) {
  QXFieldValueList source = makeList(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    QXFieldValueList copy;
    CopyQXFieldValueList(&copy, &source);
    benchmark::DoNotOptimize(copy.items);
    FreeQXFieldValueList(&copy, 0);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  FreeQXFieldValueList(&source, 0);
}

// The same copy and release written out by hand for this one record shape,
// with the same allocations: the cost of walking the record descriptions is
// the difference to the benchmark above.
void BM_HandWrittenFieldValueListCopy(benchmark::State &state) {
  QXFieldValueList source = makeList(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    auto *items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(source.count, sizeof(QXFieldValueStruct)));
    for (uint32_t i = 0; i < source.count; ++i) {
      items[i] = source.items[i];
      size_t size = std::strlen(source.items[i].value.value.text) + 1;
      items[i].value.value.text = static_cast<char *>(QXHeapAlloc(size));
      std::memcpy(items[i].value.value.text, source.items[i].value.value.text, size);
    }
    benchmark::DoNotOptimize(items);
    for (uint32_t i = 0; i < source.count; ++i) QXHeapFree(items[i].value.value.text);
    QXHeapFree(items);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  FreeQXFieldValueList(&source, 0);
}

struct Item {
  uint32_t fieldId;
  std::string text;
};

void BM_BaselineVectorOfStrings(benchmark::State &state) {
  std::vector<Item> source;
  for (int64_t i = 0; i < state.range(0); ++i)
    source.push_back({536870913u + uint32_t(i), "value of entry field " + std::to_string(i)});
  for (auto _ : state) {
    std::vector<Item> copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_CopyAndFreeFieldValueList)->Arg(1000)->Arg(100000);
BENCHMARK(BM_HandWrittenFieldValueListCopy)->Arg(1000)->Arg(100000);
BENCHMARK(BM_BaselineVectorOfStrings)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
