// The class library's date and decimal values against bare ICU in the same
// run: picture-driven and free-form reading of 100 000 date texts in four
// formats against SimpleDateFormat::parse with the matching pattern,
// display against SimpleDateFormat::format, and 30-digit decimal
// conversions against ICU's number formatter and unum_parseDecimal. Each
// benchmark times both sides and reports ours/ICU as the counter "ratio".
#include <benchmark/benchmark.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/cgndecimal.h"
#include "qx/cmn/lclocale.h"

namespace {

// Each side of each iteration handles 4 formats times kTexts, that is 400000 texts.
constexpr int kTexts = 100000;

struct Format {
  const char *picture;  // the regional picture
  const char *pattern;  // the same in ICU's letters
};
// The pictures and patterns match except in the fourth entry, where the picture's dddd is ICU's
// EEEE.
const Format kFormats[] = {{"M/d/yyyy", "M/d/yyyy"},
                           {"MMMM d, yyyy", "MMMM d, yyyy"},
                           {"d-MMM-yyyy", "d-MMM-yyyy"},
                           {"dddd, MMMM dd, yyyy", "EEEE, MMMM dd, yyyy"}};

// Runs its body only once per process. It points QXREGISTRYDIR at a fresh temporary directory, and
// puts both the process and ICU on UTC and the en_US locale, so both sides see the same times and
// names.
void Settings() {
  static bool done = false;
  if (done) return;
  done = true;
  char dir[] = "/tmp/qxdatesbenchXXXXXX";
  if (mkdtemp(dir) != nullptr) setenv("QXREGISTRYDIR", dir, 1);
  setenv("TZ", "UTC", 1);
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("en_US", &status);
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  // The global locale is given "M/d/yyyy" and "dddd, MMMM dd, yyyy", the pictures of the first and
  // fourth formats, among other settings.
  CLCGlobalLocale::Instance()->Customize("h:mm:ss tt", "M/d/yyyy", "dddd, MMMM dd, yyyy", 0, "3;0", 1, 1, ",", "-",
                                         ".", "");
}

// Instants of 1971 to 2037, at midnight.
std::vector<double> Instants() {
  std::mt19937 random(7);
  std::vector<double> out;
  // Whole days from 365 to 365 + 24089 after the epoch, in seconds. For example, a draw of 0 gives
  // 31536000, which is 1971-01-01 00:00 UTC.
  for (int i = 0; i < kTexts; ++i) out.push_back(86400.0 * (365 + random() % (365 * 66)));
  return out;
}

// Creation status is not checked. With leniency off, parse accepts only texts that fit the pattern
// exactly.
std::unique_ptr<icu::SimpleDateFormat> Icu(const char *pattern) {
  UErrorCode status = U_ZERO_ERROR;
  auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), icu::Locale("en_US"), status);
  f->setLenient(false);
  return f;
}

// The texts of every format, as ICU writes them.
struct Texts {
  // Each text is held as UTF-8 for our side and as UTF-16 for ICU, so neither side pays for
  // conversion in the timed loops.
  std::vector<std::string> utf8[4];
  std::vector<icu::UnicodeString> wide[4];
};
const Texts &TextsOnce() {
  static Texts t;
  // Filled on the first call and reused afterwards. An empty first vector means it is not yet
  // filled.
  if (!t.utf8[0].empty()) return t;
  std::vector<double> instants = Instants();
  for (int f = 0; f < 4; ++f) {
    auto icu = Icu(kFormats[f].pattern);
    for (double s : instants) {
      icu::UnicodeString u;
      // ICU's UDate is in milliseconds, hence the factor of 1000.
      icu->format(s * 1000.0, u);
      std::string bytes;
      u.toUTF8String(bytes);
      t.utf8[f].push_back(bytes);
      t.wide[f].push_back(u);
    }
  }
  return t;
}

double Seconds(const std::function<void()> &run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times ours and ICU's side each iteration; the iteration time is ours.
void Compare(benchmark::State &state, const std::function<void()> &ours, const std::function<void()> &icu) {
  // Our side runs first and ICU's second. Only our time goes to SetIterationTime, which the
  // registrations' UseManualTime reports. The "ratio" is total ours over total ICU: for example,
  // 0.6 s against 0.3 s gives 2.0, meaning ours takes twice as long. It is 0 if ICU took no
  // measurable time.
  double oursTotal = 0, icuTotal = 0;
  for (auto _ : state) {
    double o = Seconds(ours);
    icuTotal += Seconds(icu);
    oursTotal += o;
    state.SetIterationTime(o);
  }
  state.counters["ratio"] = icuTotal > 0 ? oursTotal / icuTotal : 0;
  state.SetItemsProcessed(state.iterations() * kTexts * 4);
}

void ReadByPicture(benchmark::State &state) {
  Settings();
  const Texts &t = TextsOnce();
  // One ICU formatter per format, built outside the timed lambdas.
  std::vector<std::unique_ptr<icu::SimpleDateFormat>> icu;
  for (const Format &f : kFormats) icu.push_back(Icu(f.pattern));
  Compare(
      state,
      [&] {
        // The value and the rest string are reused across all texts. Each picture string is built
        // once per format, so building it is timed only four times.
        CGNDateTime v;
        CGNString rest;
        for (int f = 0; f < 4; ++f) {
          CGNString picture(kFormats[f].picture);
          for (const std::string &s : t.utf8[f]) benchmark::DoNotOptimize(v.GetDateFromStringUsingFormat(s.c_str(), rest, picture));
        }
      },
      [&] {
        for (int f = 0; f < 4; ++f)
          for (const icu::UnicodeString &s : t.wide[f]) {
            UErrorCode status = U_ZERO_ERROR;
            // The status is made fresh for each text because ICU calls do nothing when they are
            // given a status that has already failed.
            benchmark::DoNotOptimize(icu[f]->parse(s, status));
          }
      });
}

void FreeForm(benchmark::State &state) {
  Settings();
  const Texts &t = TextsOnce();
  std::vector<std::unique_ptr<icu::SimpleDateFormat>> icu;
  for (const Format &f : kFormats) icu.push_back(Icu(f.pattern));
  Compare(
      state,
      [&] {
        for (int f = 0; f < 4; ++f)
          for (const std::string &s : t.utf8[f]) {
            CGNDateTime v;
            // FromString is given no picture, while ICU still knows the exact pattern of each
            // text.
            benchmark::DoNotOptimize(v.FromString(s.c_str()));
          }
      },
      [&] {
        for (int f = 0; f < 4; ++f)
          for (const icu::UnicodeString &s : t.wide[f]) {
            UErrorCode status = U_ZERO_ERROR;
            benchmark::DoNotOptimize(icu[f]->parse(s, status));
          }
      });
}

void Display(benchmark::State &state) {
  Settings();
  std::vector<double> instants = Instants();
  std::vector<std::unique_ptr<icu::SimpleDateFormat>> icu;
  for (const Format &f : kFormats) icu.push_back(Icu(f.pattern));
  std::vector<CGNDateTime> values;
  values.reserve(instants.size());
  // Values are built from the same midnight instants, in whole seconds, before timing starts.
  for (double s : instants) values.emplace_back(static_cast<long>(s));
  Compare(
      state,
      [&] {
        for (int f = 0; f < 4; ++f) {
          // Display reads its picture from slot 1 of the global locale, so the slot is set for
          // each format before displaying. That setting call is part of our timed side.
          CLCGlobalLocale::Instance()->SetDateFormatString(1, kFormats[f].picture);
          for (CGNDateTime &v : values) benchmark::DoNotOptimize(v.FormatDateForDisplay(1));
        }
      },
      [&] {
        for (int f = 0; f < 4; ++f)
          for (double s : instants) {
            icu::UnicodeString u;
            benchmark::DoNotOptimize(icu[f]->format(s * 1000.0, u));
          }
      });
}

// 30-digit numbers with a fraction.
std::vector<std::string> Numbers() {
  // The first digit is 1 to 9, followed by 29 more digits, and the point is inserted at index 20.
  // That gives 20 integer digits and 10 fraction digits, as in 12345678901234567890.1234567890.
  std::mt19937 random(30);
  std::vector<std::string> out;
  for (int i = 0; i < kTexts; ++i) {
    std::string s(1, static_cast<char>('1' + random() % 9));
    for (int k = 0; k < 29; ++k) s += static_cast<char>('0' + random() % 10);
    s.insert(20, ".");
    out.push_back(s);
  }
  return out;
}

void DecimalToRegional(benchmark::State &state) {
  Settings();
  std::vector<std::string> numbers = Numbers();
  UErrorCode status = U_ZERO_ERROR;
  // German formatting with unlimited precision keeps every fraction digit, and uses a comma as the
  // decimal mark and dots for grouping.
  icu::number::LocalizedNumberFormatter icu =
      icu::number::NumberFormatter::withLocale(icu::Locale("de_DE"))
          .precision(icu::number::Precision::unlimited());
  Compare(
      state,
      [&] {
        // Four passes over the numbers match the item count of 4 times kTexts that Compare
        // reports.
        for (int r = 0; r < 4; ++r)
          for (const std::string &n : numbers) {
            // Constructing the value from text is part of the timed work on our side.
            CGNDecimal d{CGNString(n.c_str())};
            benchmark::DoNotOptimize(d.ConvertToRegionalLocale(1));
          }
      },
      [&] {
        for (int r = 0; r < 4; ++r)
          for (const std::string &n : numbers) {
            UErrorCode s = U_ZERO_ERROR;
            // toString forces the formatted result to be built, so the formatting cannot be
            // skipped.
            benchmark::DoNotOptimize(icu.formatDecimal(n.c_str(), s).toString(s));
          }
      });
  (void)status;
}

void DecimalToC(benchmark::State &state) {
  Settings();
  // The regional texts are made by our own ConvertToRegionalLocale before timing, so both sides
  // read the same input.
  std::vector<std::string> regional;
  for (const std::string &n : Numbers()) {
    CGNDecimal d{CGNString(n.c_str())};
    d.ConvertToRegionalLocale(1);
    CGNString out;
    d.GetDisplayBuffer(out);
    regional.push_back(static_cast<const char *>(out));
  }
  UErrorCode status = U_ZERO_ERROR;
  // Opens a plain decimal formatter for de_DE with no custom pattern.
  UNumberFormat *icu = unum_open(UNUM_DECIMAL, nullptr, 0, "de_DE", nullptr, &status);
  std::vector<icu::UnicodeString> wide;
  for (const std::string &s : regional) wide.push_back(icu::UnicodeString::fromUTF8(s));
  Compare(
      state,
      [&] {
        for (int r = 0; r < 4; ++r)
          for (const std::string &n : regional) {
            CGNDecimal d{CGNString(n.c_str())};
            benchmark::DoNotOptimize(d.ConvertToCLocale(1));
          }
      },
      [&] {
        // 128 bytes hold the 30 digits, a point and a sign with room to spare.
        char out[128];
        for (int r = 0; r < 4; ++r)
          for (const icu::UnicodeString &n : wide) {
            UErrorCode s = U_ZERO_ERROR;
            benchmark::DoNotOptimize(unum_parseDecimal(icu, n.getBuffer(), n.length(), nullptr, out, sizeof out, &s));
          }
      });
  unum_close(icu);
}

}  // namespace

// Times come from SetIterationTime. Because every iteration converts 400000 texts on each side,
// the count is fixed at 2.
BENCHMARK(ReadByPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(FreeForm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DecimalToRegional)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DecimalToC)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
