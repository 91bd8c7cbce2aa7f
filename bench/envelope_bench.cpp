// Enciphered calls on 1 MB payloads: a request record encoded and enciphered
// (DES-CBC with an HMAC-MD5 check value), put into the envelope record and
// encoded as it goes on the wire, then read back from the wire, deciphered
// and decoded (the reply record, a new buffer as the caller gets it); next to bare OpenSSL DES-CBC plus HMAC-MD5 both ways on the
// same data (contexts fetched once, one buffer reused). Bytes per second are
// payload bytes (MB/s).
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdlib>
#include <vector>

#include "qxcrypto/provider.h"
#include "qxcrypto/xdr_blob.h"
#include "rpc/wire_key_exchange.h"
#include "speed_ratio.h"

namespace {

constexpr size_t kPayload = 1 << 20;

std::vector<uint8_t> Data() {
  std::vector<uint8_t> d(kPayload);
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 167 + 3);
  return d;
}

uint8_t g_keyBytes[16] = {0x13, 0x57, 0x9b, 0xdf, 0x02, 0x46, 0x8a, 0xce,
                          0xf1, 0xe2, 0xd3, 0xc4, 0xb5, 0xa6, 0x97, 0x88};
const ProviderKey g_key{g_keyBytes, 16, {8, 7, 6, 5, 4, 3, 2, 1}, QX_DATA_ALGORITHM_DES_HMAC};

// Runs an XDR routine over a memory stream of `buffer`.
bool RunXdr(xdrproc_t routine, void *record, std::vector<uint8_t> &buffer, xdr_op op,
            size_t *used = nullptr) {
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, reinterpret_cast<char *>(buffer.data()),
                      static_cast<u_int>(buffer.size()), op);
  bool done = reinterpret_cast<bool_t (*)(XDR *, void *)>(routine)(&stream, record) != 0;
  if (used != nullptr) *used = XDR_GETPOS(&stream);
  XDR_DESTROY(&stream);
  return done;
}

// As the call driver does it: the request sealed in the connection's kept
// buffer, put on the wire (the record stream's buffer), the reply read back
// into the kept buffer and opened there.
void BM_EnvelopeRoundTrip(benchmark::State &state) {
  std::vector<uint8_t> data = Data();
  WireBytes request{static_cast<uint32_t>(kPayload), data.data()};
  auto requestCodec = reinterpret_cast<xdrproc_t>(xdr_WireBytes);
  auto envelopeCodec = reinterpret_cast<xdrproc_t>(xdr_EncryptedCallArgs_v8);
  auto keptCodec = reinterpret_cast<xdrproc_t>(xdr_KeptEncryptedCallResult_v8);
  const QXEncryptProvider *provider = &qx::crypto::BuiltinEncryptProvider();
  std::vector<uint8_t> wire(kPayload + 256);
  qx::crypto::BlobBuffer kept{};
  for (auto _ : state) {
    EncryptedCallArgs sent{};
    size_t wireLength = 0;
    bool done = qx::crypto::SealXDRBlob(provider, nullptr, &g_key, requestCodec, &request, &kept,
                                        &sent.payload.count) == 0;
    sent.payload.bytes = kept.bytes;
    done = done && RunXdr(envelopeCodec, &sent, wire, XDR_ENCODE, &wireLength);
    KeptEncryptedCallResult received{&kept, 0, 0};
    WireBytes opened{0, nullptr};
    done = done && RunXdr(keptCodec, &received, wire, XDR_DECODE) &&
           qx::crypto::OpenXDRBlob(provider, nullptr, &g_key, requestCodec, kept.bytes,
                                   received.count, &opened) == 0 &&
           opened.count == kPayload;
    if (!done) state.SkipWithError("envelope");
    benchmark::DoNotOptimize(opened.bytes);
    qxrpc_xdr_free(nullptr, requestCodec, &opened);
  }
  qx::crypto::ReleaseBlobBuffer(&kept);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_EnvelopeRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Bare OpenSSL: the same cipher and check value both ways.
void BM_BareOpensslRoundTrip(benchmark::State &state) {
  OSSL_LIB_CTX *ctx = OSSL_LIB_CTX_new();
  OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(ctx, "legacy");
  OSSL_PROVIDER *base = OSSL_PROVIDER_load(ctx, "default");
  EVP_CIPHER *des = EVP_CIPHER_fetch(ctx, "DES-CBC", nullptr);
  std::vector<uint8_t> data = Data();
  std::vector<uint8_t> sealed(kPayload + 16);
  std::vector<uint8_t> plain(kPayload + 16);
  auto cipher = [&](int encrypt, const uint8_t *in, size_t n, uint8_t *out) -> size_t {
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    int a = 0;
    int b = 0;
    bool done = EVP_CipherInit_ex2(c, des, g_keyBytes, g_keyBytes + 8, encrypt, nullptr) == 1 &&
                EVP_CipherUpdate(c, out, &a, in, static_cast<int>(n)) == 1 &&
                EVP_CipherFinal_ex(c, out + a, &b) == 1;
    EVP_CIPHER_CTX_free(c);
    return done ? static_cast<size_t>(a + b) : 0;
  };
  auto mac = [&](const uint8_t *in, size_t n, uint8_t out[16]) {
    size_t written = 0;
    return EVP_Q_mac(ctx, "HMAC", nullptr, "MD5", nullptr, g_key.macKey, 8, in, n, out, 16,
                     &written) != nullptr;
  };
  for (auto _ : state) {
    uint8_t check[16];
    uint8_t again[16];
    size_t sealedLength = mac(data.data(), kPayload, check)
                              ? cipher(1, data.data(), kPayload, sealed.data())
                              : 0;
    size_t plainLength = sealedLength != 0 ? cipher(0, sealed.data(), sealedLength, plain.data()) : 0;
    if (plainLength != kPayload || !mac(plain.data(), plainLength, again)) state.SkipWithError("openssl");
    benchmark::DoNotOptimize(again);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
  EVP_CIPHER_free(des);
  OSSL_PROVIDER_unload(legacy);
  OSSL_PROVIDER_unload(base);
  OSSL_LIB_CTX_free(ctx);
}
BENCHMARK(BM_BareOpensslRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char **argv) {
  return RunWithSpeedRatios(argc, argv,
                            {{"1 MB enciphered round trip", "BM_EnvelopeRoundTrip",
                              "BM_BareOpensslRoundTrip"}});
}
