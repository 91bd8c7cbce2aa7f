// Qualification text: a 2 KB qualification over a form of 300 fields, read
// by the bridge's parser and by the API's parser with the same field table
// (the two share their precedence engine; the goal is a ratio of the API's
// time to the bridge's of at least 0.7). Also the slowest date literal, a
// digits-only text that only the last strategy reads, a qualification with
// many texts that are no dates, next to one ICU SimpleDateFormat parse with
// the right pattern.
#include <benchmark/benchmark.h>
#include <unicode/smpdtfmt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qualifier_text.h"
#include "qx/qxfree.h"
#include "records/qual_parser.h"

namespace qxjni {
uint32_t g_qualifierSlot = 0xFFFFFFFFu;
}

namespace {

constexpr int kFields = 300;

struct Form {
  std::vector<QualifierFieldRecord> records;
  QualifierFieldList list{};
  qx::qual::QualifierFieldTable table;
  std::string text;
  Form() {
    records.resize(kFields);
    for (int i = 0; i < kFields; ++i) {
      QualifierFieldRecord &r = records[static_cast<size_t>(i)];
      std::memset(&r, 0, sizeof r);
      r.fieldId = 536870913u + static_cast<uint32_t>(i);
      std::snprintf(r.name, sizeof r.name, "Field%04d", i);
      r.dataType = QX_DATA_TYPE_INTEGER;
      table.push_back({r.fieldId, r.dataType, r.name, {}});
    }
    list = {kFields, records.data()};
    static const char *const kJoins[] = {" AND ", " OR ", " AND NOT "};
    for (int i = 0; text.size() < 2048; ++i) {
      char relation[96];
      std::snprintf(relation, sizeof relation, "%s('Field%04d' >= %d + 'Field%04d' * 2)", i ? kJoins[i % 3] : "",
                    (i * 37) % kFields, i, (i * 101 + 7) % kFields);
      text += relation;
    }
  }
};

const Form &TheForm() {
  static const Form form;
  return form;
}

void BM_BridgeParser(benchmark::State &state) {
  const Form &form = TheForm();
  QualifierParseContext context = {};
  QXControlStruct control = {};
  qxjni::SetQualifierContext(&context);
  for (auto _ : state) {
    QXQualifierStruct q;
    int32_t offset;
    int32_t rc = qxjni::ParseQualifierText(&control, form.text.c_str(), &q, &offset, &form.list, &form.list, 0);
    if (rc) state.SkipWithError("parse failed");
    FreeQXQualifierStruct(&q, 0);
  }
  qxjni::SetQualifierContext(nullptr);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(form.text.size()));
}
BENCHMARK(BM_BridgeParser);

void BM_ApiParser(benchmark::State &state) {
  const Form &form = TheForm();
  QXControlStruct control = {};
  QualifierLoadContext load = {};
  for (auto _ : state) {
    QXQualifierStruct q;
    int32_t position, deferred;
    int32_t rc = qx::qual::LoadQualifierFromText(&control, &load, form.table, form.text.c_str(), &q, &position,
                                                 &deferred);
    if (rc) state.SkipWithError("parse failed");
    FreeQXQualifierStruct(&q, 0);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(form.text.size()));
}
BENCHMARK(BM_ApiParser);

void BM_SlowestTimeLiteral(benchmark::State &state) {
  QualifierParseContext context = {};
  std::strcpy(context.locale, "en_US");
  std::strcpy(context.timeZone, "UTC");
  qxjni::SetQualifierContext(&context);
  for (auto _ : state) {
    int32_t seconds = 0;
    if (!qxjni::ParseTimestampText("1188208800", &seconds)) state.SkipWithError("not read");
    benchmark::DoNotOptimize(seconds);
  }
  qxjni::SetQualifierContext(nullptr);
}
BENCHMARK(BM_SlowestTimeLiteral)->Unit(benchmark::kMillisecond);

// A qualification that compares a time field with 20 texts that are no
// dates: every literal goes through every strategy of the date reader.
void BM_TimeFieldAgainstManyTexts(benchmark::State &state) {
  QualifierFieldRecord due;
  std::memset(&due, 0, sizeof due);
  due.fieldId = 536870913u;
  std::snprintf(due.name, sizeof due.name, "Due");
  due.dataType = QX_DATA_TYPE_TIME;
  QualifierFieldList fields{1, &due};
  std::string text;
  for (int i = 0; i < 20; ++i) text += std::string(i ? " OR " : "") + "'Due' = \"week " + std::to_string(i) + " plan\"";
  QualifierParseContext context = {};
  std::strcpy(context.locale, "en_US");
  std::strcpy(context.timeZone, "UTC");
  QXControlStruct control = {};
  qxjni::SetQualifierContext(&context);
  for (auto _ : state) {
    QXQualifierStruct q;
    int32_t offset;
    int32_t rc = qxjni::ParseQualifierText(&control, text.c_str(), &q, &offset, &fields, &fields, 0);
    if (rc) state.SkipWithError("parse failed");
    FreeQXQualifierStruct(&q, 0);
  }
  qxjni::SetQualifierContext(nullptr);
}
BENCHMARK(BM_TimeFieldAgainstManyTexts)->Unit(benchmark::kMillisecond);

void BM_OneIcuParse(benchmark::State &state) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString("dd.MM.yyyy HH:mm"), icu::Locale("en_US"), status);
  icu::UnicodeString text("27.08.2007 10:00");
  for (auto _ : state) {
    status = U_ZERO_ERROR;
    benchmark::DoNotOptimize(format.parse(text, status));
  }
}
BENCHMARK(BM_OneIcuParse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
