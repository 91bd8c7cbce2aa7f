// The driver of a fuzz program in a build without libFuzzer (the sanitizer
// test build): runs the program's input function over every file of its
// seed corpus, then over a fixed number of variants of each file made by a
// seeded generator (bit flips, cuts, repeated and inserted runs, boundary
// numbers written over four bytes). The variants are the same in every run,
// so a failure reproduces; the run is bounded by a count, never by time.
//
//   fuzz_<name> CORPUS_DIR [VARIANTS_PER_TARGET]
//
// A crash or a sanitizer report stops the program; each seed file is named
// before its runs, so the last name printed is the seed of the failing input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// splitmix64: small, seedable and the same on every platform.
struct Generator {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
};

std::vector<uint8_t> Variant(const std::vector<uint8_t> &seed, Generator &gen) {
  std::vector<uint8_t> out = seed;
  static const uint32_t kBoundaries[] = {0u, 1u, 0x7fu, 0x80u, 0xffu, 0x7fffffffu, 0x80000000u,
                                         0xffffffffu, 0xfffffffeu, 0x10000u};
  int edits = 1 + static_cast<int>(gen.Below(4));
  for (int e = 0; e < edits; ++e) {
    switch (gen.Below(6)) {
      case 0:  // one bit
        if (!out.empty()) out[gen.Below(out.size())] ^= static_cast<uint8_t>(1u << gen.Below(8));
        break;
      case 1:  // cut the tail
        out.resize(gen.Below(out.size() + 1));
        break;
      case 2: {  // a boundary number over four bytes, either byte order
        if (out.size() < 4) break;
        size_t at = gen.Below(out.size() - 3);
        uint32_t v = kBoundaries[gen.Below(std::size(kBoundaries))];
        bool big = gen.Below(2) == 0;
        for (int i = 0; i < 4; ++i)
          out[at + i] = static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
        break;
      }
      case 3: {  // repeat a run
        if (out.empty()) break;
        size_t from = gen.Below(out.size());
        size_t length = 1 + gen.Below(std::min<size_t>(64, out.size() - from));
        std::vector<uint8_t> run(out.begin() + from, out.begin() + from + length);
        out.insert(out.begin() + gen.Below(out.size() + 1), run.begin(), run.end());
        break;
      }
      case 4: {  // insert random bytes
        size_t length = 1 + gen.Below(8);
        size_t at = gen.Below(out.size() + 1);
        for (size_t i = 0; i < length; ++i)
          out.insert(out.begin() + at, static_cast<uint8_t>(gen.Next()));
        break;
      }
      default:  // one random byte
        if (!out.empty()) out[gen.Below(out.size())] = static_cast<uint8_t>(gen.Next());
        break;
    }
  }
  return out;
}

void Run(const std::vector<uint8_t> &input) {
  // A copy of exactly the input's size, so reads past its end are caught.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[input.empty() ? 1 : input.size()]);
  std::copy(input.begin(), input.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), input.size());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [VARIANTS_PER_TARGET]\n", argv[0]);
    return 2;
  }
  size_t budget = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "%s: no seed inputs in %s\n", argv[0], argv[1]);
    return 1;
  }
  size_t perFile = std::max<size_t>(4, budget / files.size());
  size_t runs = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    std::ifstream in(files[f], std::ios::binary);
    std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replay %s\n", files[f].filename().c_str());
    Run(seed);
    ++runs;
    Generator gen{0x51ed5eedULL ^ (static_cast<uint64_t>(f) << 32)};
    for (size_t v = 0; v < perFile; ++v) {
      std::vector<uint8_t> variant = Variant(seed, gen);
      Run(variant);
      ++runs;
    }
  }
  std::printf("%zu inputs from %zu seed files\n", runs, files.size());
  return 0;
}
