// Reading date and time texts: the first pattern that fits, the whole
// pattern list twice (a leading weekday and nothing after it that fits), the
// lenient date reader, and a long run of unknown words, next to a single
// strptime call as a floor for one pattern.
#include <benchmark/benchmark.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "qx/api/dates.h"

namespace {

void PinLocale() {
  static bool done = false;
  if (done) return;
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("en_US", &status);
  setenv("TZ", "UTC", 1);
  tzset();
  done = true;
}

void BM_ParseDateTime(benchmark::State &state, const char *text) {
  PinLocale();
  for (auto _ : state) {
    int32_t value = 0;
    unsigned char timeOfDay = 0;
    benchmark::DoNotOptimize(ParseDateTimeText(text, 1, &value, &timeOfDay));
  }
}
BENCHMARK_CAPTURE(BM_ParseDateTime, FirstPattern, "1/5/2007 10:30:05 PM");
BENCHMARK_CAPTURE(BM_ParseDateTime, WholeListTwice, "Friday 5 of January");

void BM_StrptimeOnePattern(benchmark::State &state) {
  PinLocale();
  for (auto _ : state) {
    struct tm t {};
    benchmark::DoNotOptimize(strptime("1/5/2007 10:30:05 PM", "%m/%d/%Y %I:%M:%S %p", &t));
  }
}
BENCHMARK(BM_StrptimeOnePattern);

void BM_ParseDateToJulianDay(benchmark::State &state) {
  PinLocale();
  for (auto _ : state) {
    int32_t day = 0;
    benchmark::DoNotOptimize(ParseDateToJulianDay(2036, "Tuesday, December 25, 2007", &day));
  }
}
BENCHMARK(BM_ParseDateToJulianDay);

// Unknown words make the reader retry; the work must grow with the text,
// not explode.
void BM_ParseDateUnknownWords(benchmark::State &state) {
  PinLocale();
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += "Foo Bar ";
  for (auto _ : state) {
    int32_t day = 0;
    benchmark::DoNotOptimize(ParseDateToJulianDay(2036, text.c_str(), &day));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseDateUnknownWords)->RangeMultiplier(4)->Range(4, 1024)->Complexity();

}  // namespace

BENCHMARK_MAIN();
