// Whole-file conversion of the class library (mbconvertfile2native_ex)
// against bare iconv and ICU's ucnv_convert on the same 10 MB files:
// Shift_JIS to EUC-JP and Big5 to EUC-TW. Each benchmark reads its input
// file and writes its output file, as the kit does.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qx/cmn/mbutil.h"
#include "qx/cmn/mbconvert.h"

namespace {

// Each generator stops at the end of the first line that reaches this size, so a file can be a few
// dozen bytes larger. Throughput is counted on kSize, not on the actual file size.
constexpr size_t kSize = 10 * 1024 * 1024;

// Lines of ASCII, half-width kana and first-level kanji in Shift_JIS.
std::string ShiftJisText() {
  std::mt19937 random(1);
  std::string s;
  while (s.size() < kSize) {
    for (int i = 0; i < 40; ++i) {
      // One pick in five is an ASCII letter, one is a half-width kana byte from 0xB1 to 0xD8, and
      // three are a kanji.
      int kind = random() % 5;
      if (kind == 0) {
        s += static_cast<char>('a' + random() % 26);
      } else if (kind == 1) {
        s += static_cast<char>(0xB1 + random() % 40);
      } else {
        unsigned row = 0x30 + random() % 0x1F, cell = 0x21 + random() % 94;  // JIS X 0208
        // Turns a JIS row and cell into Shift_JIS bytes. For example, row 0x30 and cell 0x21 give
        // hi = 0x31 / 2 + 0x70 = 0x88, and because the row is even, lo = 0x21 + 0x7E = 0x9F. Odd
        // rows add 0x1F, or 0x20 from cell 0x60 upward, which keeps the trail byte off 0x7F.
        unsigned hi = (row + 1) / 2 + 0x70, lo = row & 1 ? cell + (cell < 0x60 ? 0x1F : 0x20) : cell + 0x7E;
        s += static_cast<char>(hi);
        s += static_cast<char>(lo);
      }
    }
    s += '\n';
  }
  return s;
}

// Lines of ASCII and frequently used Big5 hanzi (leads A4-C6).
std::string Big5Text() {
  std::mt19937 random(2);
  std::string s;
  while (s.size() < kSize) {
    for (int i = 0; i < 40; ++i) {
      if (random() % 5 == 0) {
        s += static_cast<char>('a' + random() % 26);
        continue;
      }
      // t is drawn before the lead byte, so the order of these two draws fixes the text. t from 0
      // to 62 gives a trail byte of 0x40 to 0x7E, and t from 63 to 156 gives 0xA1 to 0xFE. The
      // lead byte runs from 0xA4 to 0xC5.
      unsigned t = random() % 157;
      s += static_cast<char>(0xA4 + random() % 0x22);
      s += static_cast<char>(t < 63 ? 0x40 + t : 0x62 + t);
    }
    s += '\n';
  }
  return s;
}

// Creates a temporary directory holding both input files, and removes it when the static instance
// is destroyed at exit.
struct Corpus {
  std::string dir, sjis, big5;
  Corpus() {
    // mkdtemp fills in the XXXXXX in place, so the template has to be a writable array.
    char d[] = "/tmp/qxcmn_benchXXXXXX";
    dir = mkdtemp(d);
    sjis = dir + "/sjis";
    big5 = dir + "/big5";
    std::ofstream(sjis, std::ios::binary) << ShiftJisText();
    std::ofstream(big5, std::ios::binary) << Big5Text();
  }
  ~Corpus() { std::system(("rm -rf '" + dir + "'").c_str()); }
};
const Corpus &Files() {
  // The files are written once, on the first call. Each benchmark calls this before its timed
  // loop, so the writing is never timed.
  static Corpus corpus;
  return corpus;
}

std::string ReadAll(const std::string &path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

// The return value of InitMbutilExt is handed back to it after the loop.
void Kit(benchmark::State &state, int from, int process, const std::string &in) {
  InitMbutil();
  int before = InitMbutilExt(process);
  std::string out = Files().dir + "/kit.out";
  for (auto _ : state)
    if (mbconvertfile2native_ex(in.c_str(), out.c_str(), 0, from) != 1) state.SkipWithError("conversion failed");
  InitMbutilExt(before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void Iconv(benchmark::State &state, const char *from, const char *to, const std::string &in) {
  std::string out = Files().dir + "/iconv.out";
  iconv_t cd = iconv_open(to, from);
  for (auto _ : state) {
    // The file is read inside the timed loop, so the library pays for file input and output just
    // as mbconvertfile2native_ex does.
    std::string src = ReadAll(in);
    std::vector<char> dst(src.size() * 2 + 16);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *ip = &src[0], *op = dst.data();
    size_t il = src.size(), ol = dst.size();
    // When iconv refuses a byte, that byte is dropped and conversion carries on from the next one.
    // The loop ends once iconv returns normally or the input runs out.
    while (il > 0 && iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
      ++ip, --il;  // skip what the table lacks
    }
    std::FILE *f = std::fopen(out.c_str(), "wb");
    // ol is what iconv left unused, so dst.size() - ol is the number of bytes written.
    std::fwrite(dst.data(), 1, dst.size() - ol, f);
    std::fclose(f);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void Icu(benchmark::State &state, const char *from, const char *to, const std::string &in) {
  std::string out = Files().dir + "/icu.out";
  for (auto _ : state) {
    std::string src = ReadAll(in);
    std::vector<char> dst(src.size() * 2 + 16);
    UErrorCode status = U_ZERO_ERROR;
    // ucnv_convert returns the length of its output and reports failure through status.
    int32_t n = ucnv_convert(to, from, dst.data(), static_cast<int32_t>(dst.size()), src.data(),
                             static_cast<int32_t>(src.size()), &status);
    // A failure marks the run, but the n bytes returned are still written out.
    if (U_FAILURE(status)) state.SkipWithError(u_errorName(status));
    std::FILE *f = std::fopen(out.c_str(), "wb");
    std::fwrite(dst.data(), 1, static_cast<size_t>(n), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}

void BM_ShiftJisToEucJp_Kit(benchmark::State &s) { Kit(s, CS_SJIS, CS_EUC, Files().sjis); }
void BM_ShiftJisToEucJp_Iconv(benchmark::State &s) { Iconv(s, "SHIFT_JIS", "EUC-JP", Files().sjis); }
void BM_ShiftJisToEucJp_Icu(benchmark::State &s) { Icu(s, "shift_jis", "euc-jp", Files().sjis); }
void BM_Big5ToEucTw_Kit(benchmark::State &s) { Kit(s, CS_BIG5, CS_EUC_H, Files().big5); }
void BM_Big5ToEucTw_Iconv(benchmark::State &s) { Iconv(s, "BIG5", "EUC-TW", Files().big5); }
// ICU's ibm-964 converter serves as the EUC-TW target.
void BM_Big5ToEucTw_Icu(benchmark::State &s) { Icu(s, "big5", "ibm-964", Files().big5); }

BENCHMARK(BM_ShiftJisToEucJp_Kit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftJisToEucJp_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftJisToEucJp_Icu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Big5ToEucTw_Kit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Big5ToEucTw_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Big5ToEucTw_Icu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
