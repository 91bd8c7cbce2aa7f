// The enciphered payload of a reply as the client receives it: deciphered
// under the connection's reply key, then decoded. An odd first byte seals the
// rest as a text record first and flips the bit the second byte names, so
// that the fuzzer reaches the decode behind a sound cipher and the checks
// of a damaged one; an even first byte hands the rest over as it came. Both
// the in-place path of the built-in provider and the copying path run.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qxcrypto/xdr_blob.h"

namespace {

uint8_t kKeyBytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                         0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// The record the payload carries: one text of any length.
bool_t XdrText(XDR *stream, char **text) { return qxrpc_xdr_string(stream, text, QXRPC_NO_MAXIMUM); }
xdrproc_t TextRecord() { return reinterpret_cast<xdrproc_t>(XdrText); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace qx::crypto;
  qxfuzz::Input in(data, size);
  uint8_t choice = in.Byte();
  uint8_t flip = in.Byte();
  ProviderKey key{kKeyBytes, sizeof kKeyBytes, {1, 2, 3, 4, 5, 6, 7, 8}, 1};
  const QXEncryptProvider *provider = &BuiltinEncryptProvider();
  qxfuzz::BoundedRun bound(in.size());
  std::vector<uint8_t> payload(in.data(), in.data() + in.size());
  if ((choice & 1) != 0) {
    std::string text = in.Rest();
    char *record = text.data();
    uint8_t *sealed = nullptr;
    uint32_t sealedLength = 0;
    if (EncryptXDRBlob(provider, nullptr, &key, TextRecord(), &record, &sealed, &sealedLength) != 0)
      return 0;
    payload.assign(sealed, sealed + sealedLength);
    std::free(sealed);
    if ((choice & 2) != 0 && !payload.empty()) payload[(flip * 7u) % payload.size()] ^= 1u << (flip & 7);
  }
  char *copied = nullptr;
  DecryptXDRBlob(provider, nullptr, &key, TextRecord(), payload.data(),
                 static_cast<uint32_t>(payload.size()), &copied);
  qxrpc_xdr_free(nullptr, TextRecord(), &copied);
  char *opened = nullptr;
  OpenXDRBlob(provider, nullptr, &key, TextRecord(), payload.data(),
              static_cast<uint32_t>(payload.size()), &opened);
  qxrpc_xdr_free(nullptr, TextRecord(), &opened);
  return 0;
}
