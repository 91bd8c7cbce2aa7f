// Helpers of the cipher tests: hex, byte strings, and independent
// computations through the openssl and python3 programs.
#ifndef QX_TESTS_CRYPTO_TEST_UTIL_H
#define QX_TESTS_CRYPTO_TEST_UTIL_H

#include <cstdint>
#include <string>
#include <vector>

#include "subprocess.h"

namespace qxtest {

using Bytes = std::vector<uint8_t>;

inline std::string Hex(const uint8_t *p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}
inline std::string Hex(const Bytes &b) { return Hex(b.data(), b.size()); }

inline Bytes Unhex(const std::string &s) {
  Bytes b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
  return b;
}

inline Bytes Pattern(size_t n, uint8_t seed = 7) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 37 + (i >> 3));
  return b;
}

inline std::string Str(const Bytes &b) { return std::string(b.begin(), b.end()); }
inline Bytes FromStr(const std::string &s) { return Bytes(s.begin(), s.end()); }

// `openssl enc` with single DES in CBC mode (legacy provider), standard padding.
inline Bytes OpensslDes(bool encrypt, const Bytes &key, const Bytes &iv, const Bytes &in) {
  std::vector<std::string> args = {"openssl", "enc", encrypt ? "-e" : "-d", "-des-cbc", "-provider", "legacy",
                                   "-provider", "default", "-K", Hex(key), "-iv", Hex(iv)};
  ProcessResult r = RunProcess(args, Str(in));
  return r.status == 0 ? FromStr(r.out) : Bytes{0xde, 0xad};
}

// HMAC-MD5 through `openssl dgst`.
inline std::string OpensslHmacMd5Hex(const Bytes &key, const Bytes &data) {
  ProcessResult r = RunProcess({"openssl", "dgst", "-md5", "-mac", "HMAC", "-macopt", "hexkey:" + Hex(key), "-r"},
                               Str(data));
  return r.status == 0 ? r.out.substr(0, 32) : "failed";
}

// Evaluates a python3 expression over `data` (bound as the bytes `d`) and
// returns what it prints.
inline std::string Python(const std::string &program, const Bytes &data = {}) {
  ProcessResult r = RunProcess({"python3", "-c", "import sys,base64,hashlib\nd=sys.stdin.buffer.read()\n" + program},
                               Str(data));
  return r.status == 0 ? r.out : "python failed";
}

}  // namespace qxtest

#endif
