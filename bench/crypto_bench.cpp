// Payload cipher throughput on 1 MB: the built-in provider (DES-CBC with an
// HMAC-MD5 check value, fresh buffers per call), the same through an
// enciphered XDR blob, and bare OpenSSL EVP DES-CBC plus HMAC-MD5 on the same
// data with contexts fetched once. Reported as bytes per second (MB/s).
#include <benchmark/benchmark.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "qxcrypto/provider.h"
#include "qxcrypto/xdr_blob.h"

using namespace qx::crypto;

namespace {

// 1 << 20 = 1048576 bytes.
constexpr size_t kPayload = 1 << 20;

std::vector<uint8_t> Data() {
  std::vector<uint8_t> d(kPayload);
  // Each byte is i * 131 + 7, truncated to 8 bits, so byte 0 is 7 and byte 1 is 138.
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 131 + 7);
  return d;
}

// Bare::Run uses the first 8 bytes as the DES key and the next 8 as the CBC IV.
uint8_t g_keyBytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
// Bare::Run reads this key's macKey member as an 8-byte HMAC key.
const ProviderKey g_key{g_keyBytes, 16, {1, 2, 3, 4, 5, 6, 7, 8}, 1};

void BM_ProviderEncrypt(benchmark::State &state) {
  std::vector<uint8_t> data = Data();
  for (auto _ : state) {
    uint8_t *out = nullptr;
    uint32_t n = 0;
    // The provider allocates the output on each call, and it is freed right away, so allocation is
    // part of the timed work.
    if (BuiltinEncryptPayload(nullptr, &g_key, data.data(), kPayload, &out, &n) != 0) state.SkipWithError("encrypt");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_ProviderEncrypt)->Unit(benchmark::kMillisecond);

void BM_ProviderDecrypt(benchmark::State &state) {
  std::vector<uint8_t> data = Data();
  uint8_t *enc = nullptr;
  uint32_t encLength = 0;
  // The ciphertext is made once, before timing, and only decryption is timed. This call's result
  // is not checked.
  BuiltinEncryptPayload(nullptr, &g_key, data.data(), kPayload, &enc, &encLength);
  for (auto _ : state) {
    uint8_t *out = nullptr;
    uint32_t n = 0;
    if (BuiltinDecryptPayload(nullptr, &g_key, enc, encLength, &out, &n) != 0) state.SkipWithError("decrypt");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  std::free(enc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_ProviderDecrypt)->Unit(benchmark::kMillisecond);

// The record of an enciphered call carrying 1 MB of opaque bytes.
struct Blob {
  char *bytes;
  uint32_t length;
};
// This one routine both encodes the input blob and decodes into out, using length-prefixed bytes
// with no size limit.
bool_t XdrBlobRecord(XDR *stream, Blob *b) { return qxrpc_xdr_bytes(stream, &b->bytes, &b->length, QXRPC_NO_MAXIMUM); }

void BM_XdrBlobRoundTrip(benchmark::State &state) {
  std::vector<uint8_t> data = Data();
  Blob in{reinterpret_cast<char *>(data.data()), kPayload};
  // Cast to the generic xdrproc_t type that the blob calls accept.
  auto routine = reinterpret_cast<xdrproc_t>(XdrBlobRecord);
  for (auto _ : state) {
    uint8_t *enc = nullptr;
    uint32_t n = 0;
    Blob out{nullptr, 0};
    // Encryption and decryption are both timed. If encryption fails, the || stops before
    // decryption is tried.
    if (EncryptXDRBlob(&BuiltinEncryptProvider(), nullptr, &g_key, routine, &in, &enc, &n) != 0 ||
        DecryptXDRBlob(&BuiltinEncryptProvider(), nullptr, &g_key, routine, enc, n, &out) != 0) {
      state.SkipWithError("blob");
    }
    // Freeing through the same routine releases whatever decoding put into out.
    qxrpc_xdr_free(nullptr, routine, &out);
    std::free(enc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_XdrBlobRoundTrip)->Unit(benchmark::kMillisecond);

// Bare OpenSSL: DES-CBC from a private context with the legacy provider and
// HMAC-MD5, reusing one output buffer.
struct Bare {
  // A private library context keeps the providers loaded here out of the default context.
  OSSL_LIB_CTX *ctx = OSSL_LIB_CTX_new();
  EVP_CIPHER *des = nullptr;
  EVP_MAC *hmac = nullptr;
  Bare() {
    // In OpenSSL 3, DES is found only in the legacy provider, while HMAC and MD5 come from the
    // default one.
    OSSL_PROVIDER_load(ctx, "legacy");
    OSSL_PROVIDER_load(ctx, "default");
    des = EVP_CIPHER_fetch(ctx, "DES-CBC", nullptr);
    hmac = EVP_MAC_fetch(ctx, "HMAC", nullptr);
  }
  // Builds a fresh cipher and MAC context on each call, while the fetched algorithms are reused.
  // By default CBC pads, so encrypting 1048576 bytes, a multiple of 8, yields 1048584. The MAC
  // always covers the plaintext: the input when encrypting, the output when decrypting.
  bool Run(bool encrypt, const uint8_t *in, size_t n, uint8_t *out, uint8_t mac[16]) {
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    int a = 0, b = 0;
    // a counts the bytes from Update and b those from Final, so a + b is the full output length.
    bool ok = EVP_CipherInit_ex2(c, des, g_keyBytes, g_keyBytes + 8, encrypt, nullptr) &&
              EVP_CipherUpdate(c, out, &a, in, static_cast<int>(n)) && EVP_CipherFinal_ex(c, out + a, &b);
    EVP_CIPHER_CTX_free(c);
    EVP_MAC_CTX *m = EVP_MAC_CTX_new(hmac);
    // A writable array, because OSSL_PARAM_construct_utf8_string takes a non-const char *.
    char digest[] = "MD5";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    size_t macLength = 0;
    const uint8_t *plain = encrypt ? in : out;
    size_t plainLength = encrypt ? n : static_cast<size_t>(a + b);
    // mac holds up to 16 bytes, which is MD5's digest size.
    ok = ok && EVP_MAC_init(m, g_key.macKey, 8, params) && EVP_MAC_update(m, plain, plainLength) &&
         EVP_MAC_final(m, mac, &macLength, 16);
    EVP_MAC_CTX_free(m);
    return ok;
  }
};

void BM_BareOpensslEncrypt(benchmark::State &state) {
  // A static instance, so the library context and algorithm fetches happen once rather than in
  // each timed iteration.
  static Bare bare;
  // The extra 16 bytes hold the padding block.
  std::vector<uint8_t> data = Data(), out(kPayload + 16);
  uint8_t mac[16];
  for (auto _ : state) {
    if (!bare.Run(true, data.data(), kPayload, out.data(), mac)) state.SkipWithError("openssl");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_BareOpensslEncrypt)->Unit(benchmark::kMillisecond);

void BM_BareOpensslDecrypt(benchmark::State &state) {
  static Bare bare;
  std::vector<uint8_t> data = Data(), enc(kPayload + 16), out(kPayload + 16);
  uint8_t mac[16];
  // Encrypts once before timing. The result is kPayload + 8 bytes, which is the length decrypted
  // below.
  bare.Run(true, data.data(), kPayload, enc.data(), mac);
  for (auto _ : state) {
    // The MAC computed here overwrites mac and is not compared with the one from encryption.
    if (!bare.Run(false, enc.data(), kPayload + 8, out.data(), mac)) state.SkipWithError("openssl");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_BareOpensslDecrypt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
