// Decryption of the server's protected texts: the 120-character password
// block, the multi-line text under a key text (with and without its digest),
// the inner layer and the scrambler. The first byte picks the form.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qxcrypto/text_cipher.h"

namespace {
const uint8_t kKeyBlock[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
const char kKeyText[] = "fuzzkey1fuzziv01";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace qx::crypto;
  qxfuzz::Input in(data, size);
  uint8_t choice = in.Byte();
  qxfuzz::BoundedRun bound(in.size());
  switch (choice % 5) {
    case 0: {
      std::string text(reinterpret_cast<const char *>(in.data()), in.size());
      std::vector<char> buffer(text.c_str(), text.c_str() + std::strlen(text.c_str()) + 1);
      TextKey key{sizeof kKeyBlock, kKeyBlock};
      DecryptTextFromBase64(&key, buffer.data());
      break;
    }
    case 1:
    case 2: {
      std::string text = in.Rest();
      char *out = nullptr;
      DecryptTextWithKey(choice % 5 == 1 ? 0 : 1, text.c_str(), kKeyText, &out);
      std::free(out);
      break;
    }
    case 3: {
      uint8_t *out = nullptr;
      uint32_t length = 0;
      InnerLayerDecipher(in.data(), static_cast<uint32_t>(in.size()), &out, &length);
      std::free(out);
      break;
    }
    case 4: {
      char text[31] = {};
      std::memcpy(text, in.data(), in.size() < 30 ? in.size() : 30);
      UnscrambleText(static_cast<uint32_t>(choice) * 0x9E37u, text);
      break;
    }
  }
  return 0;
}
