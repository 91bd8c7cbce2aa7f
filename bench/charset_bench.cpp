// Conversion of 1 MB texts with convertStrExt against ICU's ucnv_convertEx
// called directly on the same bytes (converters opened once, outside the
// timed loop).
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "qx/utl/charset.h"

namespace {

constexpr size_t kSize = 1 << 20;

// About 1 MB of text in the set: a repeated line of its letters.
std::string Text(int code) {
  std::string line;
  if (code == CS_SJIS) {
    // "日本語のテキスト、" and ASCII, in Shift_JIS.
    line = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x81\x41 sample text 123\n";
  } else {
    line = "Gr\xFC\xDF" "e, caf\xE9 \x80 5 \x97 na\xEFve \x9C" "uvre, plain ASCII words here.\n";
  }
  std::string text;
  while (text.size() + line.size() <= kSize) text += line;
  return text;
}

void KitConvert(benchmark::State &state, int from) {
  std::string text = Text(from);
  std::vector<char> out(3 * text.size() + 1);
  for (auto _ : state) {
    convertStrExt(text.c_str(), from, out.data(), CS_UTF8);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BareIcu(benchmark::State &state, int from) {
  std::string text = Text(from);
  std::vector<char> out(3 * text.size() + 1);
  UErrorCode err = U_ZERO_ERROR;
  UConverter *source = ucnv_open(from == CS_SJIS ? "Shift_JIS" : "windows-1252", &err);
  UConverter *target = ucnv_open("UTF-8", &err);
  UChar pivot[1024];
  for (auto _ : state) {
    char *t = out.data();
    const char *s = text.data();
    UChar *ps = pivot, *pt = pivot;
    err = U_ZERO_ERROR;
    ucnv_convertEx(target, source, &t, out.data() + 3 * text.size(), &s, text.data() + text.size(), pivot, &ps,
                   &pt, pivot + 1024, true, true, &err);
    *t = '\0';
    benchmark::DoNotOptimize(out.data());
  }
  ucnv_close(source);
  ucnv_close(target);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(KitConvert, windows1252_to_utf8, CS_WESTERN);
BENCHMARK_CAPTURE(BareIcu, windows1252_to_utf8, CS_WESTERN);
BENCHMARK_CAPTURE(KitConvert, shift_jis_to_utf8, CS_SJIS);
BENCHMARK_CAPTURE(BareIcu, shift_jis_to_utf8, CS_SJIS);

}  // namespace

BENCHMARK_MAIN();
