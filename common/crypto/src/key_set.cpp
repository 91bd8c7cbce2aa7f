// Key set: defaults and the key-set file.
#include "qxcrypto/key_set.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>

namespace qx {
namespace crypto {

namespace {

// The one place where the default keys are defined.
KeySet MakeDefaults() {
  // Value-initialised, so any field not set below is zero.
  KeySet k{};
  static const char kDefaultBlocks[] =
      "e50d85bf1e0cd96a4f79287f59e5e134f2026306c405e034"
      "df37b08cfc144827805c21b12469acd3b562a20695767585"
      "6425952991f4e1fb93f6cfff9ba39e9b1cef6cb7322984f7"
      "6733ad770ac6068c98939b5dc9066ad3c69d5168575d36b2"
      "f4d3b662ee64a4de99957bac245952ae4af5a404e9296ff9";
  static const char kDefaultInnerIV[] = "745605e5d95a39f4";
  // Converts n bytes from 2n hex characters without checking them, so the constant strings must
  // hold at least 2n hex digits.
  auto hex = [](const char *s, uint8_t *out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      char pair[3] = {s[2 * i], s[2 * i + 1], 0};
      out[i] = static_cast<uint8_t>(std::strtoul(pair, nullptr, 16));
    }
  };
  // keyBlock is a contiguous two-dimensional array, so one call fills every block in order from
  // the single string.
  hex(kDefaultBlocks, &k.keyBlock[0][0], sizeof k.keyBlock);
  hex(kDefaultInnerIV, k.innerIV, sizeof k.innerIV);
  k.scramblerKey1 = 1375015621u;
  // The terminating zero is copied too, so each text field holds its length plus one byte.
  std::memcpy(k.menuKeyText, "ngCVSR4485cAfbNwnd5yTC5Jj", kMenuKeyTextLength + 1);
  std::memcpy(k.identityKeyText, "pFryEVZq5yzUzMt8T744", kIdentityKeyTextLength + 1);
  std::memcpy(k.derivationLetters, "ABC", 4);
  return k;
}

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool ParseHex(const std::string &v, uint8_t *out, size_t n) {
  // Exactly 2n hex digits with no prefix or separators; for n = 8 the value must be 16 characters.
  if (v.size() != 2 * n) return false;
  for (size_t i = 0; i < n; ++i) {
    // The digit check is needed because strtoul would otherwise stop silently at a bad character
    // and store a wrong byte.
    int hi = std::isxdigit(static_cast<unsigned char>(v[2 * i])) ? 1 : 0;
    int lo = std::isxdigit(static_cast<unsigned char>(v[2 * i + 1])) ? 1 : 0;
    if (!hi || !lo) return false;
    char pair[3] = {v[2 * i], v[2 * i + 1], 0};
    out[i] = static_cast<uint8_t>(std::strtoul(pair, nullptr, 16));
  }
  return true;
}

bool ParseText(const std::string &v, char *out, size_t n) {
  // The length must match exactly and control characters are rejected; n + 1 bytes are copied, so
  // out needs room for the terminator.
  if (v.size() != n) return false;
  for (char c : v) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  std::memcpy(out, v.c_str(), n + 1);
  return true;
}

bool ParseDecimal(const std::string &v, uint32_t *out) {
  // Only up to 10 plain digits, with no sign or spaces; the range check still rejects ten-digit
  // values such as "4294967296".
  if (v.empty() || v.size() > 10) return false;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
  }
  unsigned long long n = std::strtoull(v.c_str(), nullptr, 10);
  if (n > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(n);
  return true;
}

bool ParseLetters(const std::string &v, char *out) {
  // Three consecutive letters such as "ABC" or "xyz"; the letter test on the last one rejects a
  // run like "YZ[", where '[' follows 'Z' but is not a letter.
  if (v.size() != 3 || !std::isalpha(static_cast<unsigned char>(v[0]))) return false;
  if (v[1] != v[0] + 1 || v[2] != v[0] + 2 || !std::isalpha(static_cast<unsigned char>(v[2]))) return false;
  std::memcpy(out, v.c_str(), 4);
  return true;
}

bool ApplyLine(const std::string &name, const std::string &value, KeySet *k) {
  static const char kBlock[] = "keyBlock";
  // Matches "keyBlock" followed by exactly one character, read as a block number from 1 to
  // kKeyBlockCount; "keyBlock3" fills keyBlock[2], and a non-digit falls out of range.
  if (name.size() == sizeof kBlock && name.compare(0, sizeof kBlock - 1, kBlock) == 0) {
    int n = name.back() - '0';
    if (n < 1 || n > kKeyBlockCount) return false;
    return ParseHex(value, k->keyBlock[n - 1], kKeyBlockSize);
  }
  if (name == "scramblerKey1") return ParseDecimal(value, &k->scramblerKey1);
  if (name == "menuKeyText") return ParseText(value, k->menuKeyText, kMenuKeyTextLength);
  if (name == "identityKeyText") return ParseText(value, k->identityKeyText, kIdentityKeyTextLength);
  if (name == "innerIV") return ParseHex(value, k->innerIV, sizeof k->innerIV);
  if (name == "derivationLetters") return ParseLetters(value, k->derivationLetters);
  // An unknown name makes the whole line invalid.
  return false;
}

std::once_flag g_once;
KeySet g_keys;
bool g_available = false;
std::string g_problem;

}  // namespace

const KeySet &DefaultKeySet() {
  static const KeySet defaults = MakeDefaults();
  return defaults;
}

bool ApplyKeySetText(const std::string &text, KeySet *keys, int *badLine) {
  // Works on a copy, so a bad line leaves *keys untouched; the settings of a text apply all
  // together or not at all.
  KeySet work = *keys;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool ok = true;
  while (std::getline(in, line)) {
    ++lineNo;
    // A trailing carriage return is dropped so files with CRLF line ends parse the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = Trim(line);
    // Blank lines and lines whose first non-space character is '#' are skipped.
    if (t.empty() || t[0] == '#') continue;
    size_t eq = t.find('=');
    // Parsing stops at the first bad line, and its 1-based number is reported through badLine.
    if (eq == std::string::npos || !ApplyLine(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)), &work)) {
      if (badLine) *badLine = lineNo;
      ok = false;
      break;
    }
  }
  if (ok) *keys = work;
  // The working copy and the last line read may hold key material, so both are wiped before
  // returning.
  OPENSSL_cleanse(&work, sizeof work);
  OPENSSL_cleanse(&line[0], line.size());
  return ok;
}

namespace {

// The whole content of the file at `path`. The read itself is checked: a
// directory or a file that fails part-way opens but cannot be read, and must
// not pass for an empty file. False with errno set.
bool ReadWholeFile(const char *path, std::string *text) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  bool ok = true;
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    // A result of 0 is end of file; an interrupted read is retried rather than treated as failure.
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    text->append(chunk, static_cast<size_t>(got));
  }
  OPENSSL_cleanse(chunk, sizeof chunk);
  // close may change errno, so the read error is saved and restored for the caller.
  int error = errno;
  close(fd);
  errno = error;
  return ok;
}

}  // namespace

bool LoadKeySetFile(const char *path, KeySet *keys, int *badLine) {
  if (badLine) *badLine = 0;
  if (!path) {
    errno = ENOENT;
    return false;
  }
  std::string s;
  bool ok = ReadWholeFile(path, &s);
  if (ok) {
    *keys = DefaultKeySet();
    ok = ApplyKeySetText(s, keys, badLine);
  }
  int error = errno;
  if (!s.empty()) OPENSSL_cleanse(&s[0], s.size());
  errno = error;
  return ok;
}

const KeySet *GetKeySet() {
  // Runs once per process: the variable is read only on the first call, and later changes to it
  // have no effect.
  std::call_once(g_once, [] {
    const char *path = std::getenv(kKeySetFileVariable);
    // An unset or empty variable selects the default keys.
    if (path && *path) {
      int badLine = 0;
      g_available = LoadKeySetFile(path, &g_keys, &badLine);
      if (!g_available) {
        // The setting and the file, so that a mistyped path is found; a line
        // is named by its number, never by its value.
        int error = errno;
        g_problem = std::string(kKeySetFileVariable) + " " + path + ": ";
        // A nonzero line number means the file was read but a line was rejected; otherwise the
        // saved errno from opening or reading describes the failure.
        if (badLine != 0) {
          g_problem += "line " + std::to_string(badLine) + " is not a key setting";
        } else {
          char buffer[256];
          g_problem += strerror_r(error, buffer, sizeof buffer);
        }
      }
    } else {
      g_keys = DefaultKeySet();
      g_available = true;
    }
  });
  // Null means a key-set file was named but could not be used; KeySetProblem then describes why.
  return g_available ? &g_keys : nullptr;
}

const char *KeySetProblem() {
  // Forces the one-time load, so the problem text is final before it is read; it stays empty while
  // keys are available.
  GetKeySet();
  return g_problem.c_str();
}

std::string KeySetErrorText(int32_t number, const char *context) {
  std::string text = context != nullptr ? context : "";
  // Only kKeySetUnavailable adds the problem text; context "open" gives "open: " followed by it,
  // and an empty context gives the problem text alone.
  const char *problem = number == kKeySetUnavailable ? KeySetProblem() : "";
  if (*problem == '\0') return text;
  return text.empty() ? problem : text + ": " + problem;
}

bool GetKeyBlock(int n, uint8_t out[kKeyBlockSize]) {
  const KeySet *k = GetKeySet();
  // Blocks are numbered from 1, so n = 1 copies keyBlock[0].
  if (!k || n < 1 || n > kKeyBlockCount) return false;
  std::memcpy(out, k->keyBlock[n - 1], kKeyBlockSize);
  return true;
}

}  // namespace crypto
}  // namespace qx
