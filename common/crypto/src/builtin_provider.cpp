// The built-in encryption provider on OpenSSL 3.
//
// Everything is fetched from one private library context holding the
// "legacy" (single DES) and "default" providers. The host process's default
// context is never touched: the host may be a JVM or another OpenSSL user.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "qxcrypto/key_set.h"
#include "qxcrypto/provider.h"

namespace qx {
namespace crypto {

namespace {

// 672-bit keys give an 84-byte modulus ((672 + 7) / 8), which is the length of the public key
// bytes and of every RSA ciphertext.
constexpr int kRsaBits = 672;
// How many generated key pairs may fail generation or EVP_PKEY_check before BuiltinGenerateKeyPair
// gives up.
constexpr int kKeyGenerationTries = 3;

struct Engine {
  OSSL_LIB_CTX *ctx = nullptr;
  EVP_CIPHER *des = nullptr;
  bool desAsTriple = false;  // DES-EDE3 with K|K|K equals single DES with K
  EVP_MD *md5 = nullptr;
  EVP_MD *sha1 = nullptr;
  EVP_MAC *hmac = nullptr;
};

// Created once and kept for the life of the process.
const Engine &GetEngine() {
  // When the library context cannot be made, every fetched pointer stays null, and each routine
  // below then returns a failure instead of crashing.
  static Engine engine;
  static std::once_flag once;
  std::call_once(once, [] {
    Engine &e = engine;
    e.ctx = OSSL_LIB_CTX_new();
    if (!e.ctx) return;
    // Load results are not checked; a provider that fails to load shows up as a null fetch below.
    OSSL_PROVIDER_load(e.ctx, "legacy");
    OSSL_PROVIDER_load(e.ctx, "default");
    // Single DES normally comes from the legacy provider; without it, triple DES with the key
    // repeated three times gives the same output (see DesCbc).
    e.des = EVP_CIPHER_fetch(e.ctx, "DES-CBC", nullptr);
    if (!e.des) {
      e.des = EVP_CIPHER_fetch(e.ctx, "DES-EDE3-CBC", nullptr);
      e.desAsTriple = e.des != nullptr;
    }
    e.md5 = EVP_MD_fetch(e.ctx, "MD5", nullptr);
    e.sha1 = EVP_MD_fetch(e.ctx, "SHA1", nullptr);
    e.hmac = EVP_MAC_fetch(e.ctx, "HMAC", nullptr);
  });
  return engine;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct PkeyFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
struct BnFree {
  void operator()(BIGNUM *b) const { BN_clear_free(b); }
};
struct MacCtxFree {
  void operator()(EVP_MAC_CTX *c) const { EVP_MAC_CTX_free(c); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

// Never asks calloc for 0 bytes, so an empty result is still a real buffer and a null return
// always means out of memory.
void *ZeroAlloc(size_t n) { return std::calloc(n ? n : 1, 1); }

void SetOut(uint8_t **out, uint32_t *outLength, uint8_t *buffer, uint32_t length) {
  *out = buffer;
  *outLength = length;
}

void ClearOut(uint8_t **out, uint32_t *outLength) {
  if (out) *out = nullptr;
  if (outLength) *outLength = 0;
}

// Sets the OAEP parameters explicitly (SHA-1, MGF1 with SHA-1, empty label):
// the peer relies on them and they must not follow a library default.
bool SetOaep(EVP_PKEY_CTX *pctx) {
  return EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
         EVP_PKEY_CTX_set_rsa_oaep_md_name(pctx, "SHA1", nullptr) > 0 &&
         EVP_PKEY_CTX_set_rsa_mgf1_md_name(pctx, "SHA1", nullptr) > 0;
}

// An RSA key from n, e = 3 and optionally d.
PkeyPtr MakeRsaKey(const BIGNUM *n, const BIGNUM *d) {
  // The public exponent is always 3; passing d makes a key pair for decryption, passing null makes
  // a public-only key.
  const Engine &e = GetEngine();
  BnPtr three(BN_new());
  if (!e.ctx || !three || !BN_set_word(three.get(), 3)) return nullptr;
  OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
  if (!bld) return nullptr;
  bool ok = OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) &&
            OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, three.get()) &&
            (!d || OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d));
  OSSL_PARAM *params = ok ? OSSL_PARAM_BLD_to_param(bld) : nullptr;
  OSSL_PARAM_BLD_free(bld);
  if (!params) return nullptr;
  EVP_PKEY *key = nullptr;
  PkeyCtxPtr pctx(EVP_PKEY_CTX_new_from_name(e.ctx, "RSA", nullptr));
  if (pctx && EVP_PKEY_fromdata_init(pctx.get()) > 0) {
    // The result is not checked: on failure key stays null and the caller sees an empty PkeyPtr.
    EVP_PKEY_fromdata(pctx.get(), &key, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
  }
  OSSL_PARAM_free(params);
  return PkeyPtr(key);
}

// Runs an RSA encryption or decryption with OAEP into a new buffer of the
// modulus size.
int32_t RsaOaep(EVP_PKEY *key, bool encrypt, const uint8_t *data, uint32_t length, uint8_t **out,
                uint32_t *outLength) {
  const Engine &e = GetEngine();
  PkeyCtxPtr pctx(EVP_PKEY_CTX_new_from_pkey(e.ctx, key, nullptr));
  if (!pctx) return QX_CRYPTO_FAILED;
  if ((encrypt ? EVP_PKEY_encrypt_init(pctx.get()) : EVP_PKEY_decrypt_init(pctx.get())) <= 0 ||
      !SetOaep(pctx.get())) {
    return QX_CRYPTO_FAILED;
  }
  // The output buffer holds the modulus size (84 bytes for these keys); decryption can write fewer
  // bytes, which `written` reports.
  size_t size = static_cast<size_t>(EVP_PKEY_get_size(key));
  auto *buffer = static_cast<uint8_t *>(ZeroAlloc(size));
  if (!buffer) return QX_CRYPTO_NO_MEMORY;
  size_t written = size;
  int rc = encrypt ? EVP_PKEY_encrypt(pctx.get(), buffer, &written, data, length)
                   : EVP_PKEY_decrypt(pctx.get(), buffer, &written, data, length);
  // A failed operation wipes and frees the buffer, so *out stays as ClearOut left it.
  if (rc <= 0) {
    OPENSSL_cleanse(buffer, size);
    std::free(buffer);
    return QX_CRYPTO_FAILED;
  }
  SetOut(out, outLength, buffer, static_cast<uint32_t>(written));
  return QX_CRYPTO_OK;
}

// Parses "D\nN" within `length` bytes (the text need not be terminated).
bool ParsePrivateText(const char *text, uint32_t length, BnPtr *d, BnPtr *n) {
  if (!text || length == 0) return false;
  // The text ends at its first zero byte or after `length` bytes, whichever comes first; the first
  // line feed splits D from N.
  size_t len = strnlen(text, length);
  const char *lf = static_cast<const char *>(std::memchr(text, '\n', len));
  if (!lf) return false;
  std::string dText(text, static_cast<size_t>(lf - text));
  std::string nText(lf + 1, len - static_cast<size_t>(lf - text) - 1);
  BIGNUM *dv = nullptr;
  BIGNUM *nv = nullptr;
  // BN_hex2bn returns how many hex digits it read, so the length comparison rejects any half with
  // a non-hex character.
  bool ok = !dText.empty() && !nText.empty() &&
            BN_hex2bn(&dv, dText.c_str()) == static_cast<int>(dText.size()) &&
            BN_hex2bn(&nv, nText.c_str()) == static_cast<int>(nText.size());
  OPENSSL_cleanse(&dText[0], dText.size());
  // d and n take ownership even when parsing fails, so a partly parsed number is still freed (and
  // cleared) by BnPtr.
  d->reset(dv);
  n->reset(nv);
  return ok && !BN_is_zero(nv);
}

// Encrypts or decrypts one run of DES-CBC from `iv`, appending to out.
bool PayloadDes(bool encrypt, const ProviderKey *key, const uint8_t *in, size_t length, uint8_t *out,
                size_t *outLength) {
  // Key bytes 0–7 are the DES key and bytes 8–15 the IV, which is why UsableDataKey needs at least
  // 16 bytes.
  return DesCbc(encrypt, key->keyBytes, key->keyBytes + 8, in, length, out, outLength);
}

bool UsableDataKey(const ProviderKey *key) {
  return key && key->keyBytes && key->keyLength >= 16;
}

}  // namespace

bool DesCbc(bool encrypt, const uint8_t key[8], const uint8_t iv[8], const uint8_t *in, size_t length,
            uint8_t *out, size_t *outLength) {
  const Engine &e = GetEngine();
  // The length must fit the int that EVP takes, with room left for the up-to-8 padding bytes.
  if (!e.des || length > static_cast<size_t>(INT32_MAX) - 16) return false;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> c(EVP_CIPHER_CTX_new());
  if (!c) return false;
  // In triple-DES mode the key becomes K|K|K; the copy is wiped after use, whether or not the
  // cipher succeeded.
  uint8_t triple[24];
  const uint8_t *k = key;
  if (e.desAsTriple) {
    for (int i = 0; i < 3; ++i) std::memcpy(triple + 8 * i, key, 8);
    k = triple;
  }
  int n1 = 0;
  int n2 = 0;
  // Default PKCS#7 padding is on: enciphering adds 1 to 8 bytes (10 bytes give 16, 16 give 24), so
  // `out` needs length + 8 bytes; deciphering strips it and fails on bad padding.
  bool ok = EVP_CipherInit_ex2(c.get(), e.des, k, iv, encrypt ? 1 : 0, nullptr) == 1 &&
            EVP_CipherUpdate(c.get(), out, &n1, in, static_cast<int>(length)) == 1 &&
            EVP_CipherFinal_ex(c.get(), out + n1, &n2) == 1;
  OPENSSL_cleanse(triple, sizeof triple);
  if (!ok) return false;
  *outLength = static_cast<size_t>(n1) + static_cast<size_t>(n2);
  return true;
}

bool HmacMd5(const uint8_t key[8], const uint8_t *data, size_t length, uint8_t out[16]) {
  const Engine &e = GetEngine();
  if (!e.hmac) return false;
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> m(EVP_MAC_CTX_new(e.hmac));
  if (!m) return false;
  char digest[] = "MD5";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                         OSSL_PARAM_construct_end()};
  size_t written = 0;
  // A null data pointer, which is allowed only with length 0, is replaced by a real address for
  // EVP.
  static const uint8_t kEmpty = 0;
  return EVP_MAC_init(m.get(), key, 8, params) == 1 &&
         EVP_MAC_update(m.get(), data ? data : &kEmpty, length) == 1 &&
         EVP_MAC_final(m.get(), out, &written, 16) == 1 && written == 16;
}

namespace {
bool Digest(const EVP_MD *md, const uint8_t *data, size_t length, uint8_t *out, unsigned expected) {
  static const uint8_t kEmpty = 0;
  unsigned n = 0;
  // Comparing the written size with `expected` also rejects a digest that is not the size the
  // caller's buffer was made for.
  return md && EVP_Digest(data ? data : &kEmpty, length, out, &n, md, nullptr) == 1 && n == expected;
}
}  // namespace

bool Md5(const uint8_t *data, size_t length, uint8_t out[16]) { return Digest(GetEngine().md5, data, length, out, 16); }

bool Sha1(const uint8_t *data, size_t length, uint8_t out[20]) {
  return Digest(GetEngine().sha1, data, length, out, 20);
}

int32_t BuiltinInit(ProviderState *state) {
  if (state) std::memset(state, 0, sizeof *state);
  return QX_CRYPTO_OK;
}

int32_t BuiltinTerm(ProviderState *) { return QX_CRYPTO_OK; }

// A zero count succeeds even with a null buffer or no library context.
int32_t BuiltinRandomBytes(ProviderState *, uint32_t count, uint8_t *buffer) {
  if (count == 0) return QX_CRYPTO_OK;
  const Engine &e = GetEngine();
  if (!buffer || !e.ctx) return QX_CRYPTO_FAILED;
  return RAND_bytes_ex(e.ctx, buffer, count, 0) == 1 ? QX_CRYPTO_OK : QX_CRYPTO_FAILED;
}

int32_t BuiltinGenerateKeyPair(ProviderState *, int32_t keyAlgorithm, ProviderPublicKey *publicKey,
                               ProviderPrivateKey *privateKey) {
  if (keyAlgorithm != QX_KEY_ALGORITHM_RSA) return QX_CRYPTO_BAD_KEY_ALGORITHM;
  if (!publicKey || !privateKey) return QX_CRYPTO_MISSING_ARGUMENT;
  const Engine &e = GetEngine();
  if (!e.ctx) return QX_CRYPTO_FAILED;
  PkeyPtr key;
  // Each attempt builds a new generator; a key is kept only after EVP_PKEY_check passes, and the
  // loop ends at the first kept key.
  for (int attempt = 0; attempt < kKeyGenerationTries && !key; ++attempt) {
    PkeyCtxPtr gen(EVP_PKEY_CTX_new_from_name(e.ctx, "RSA", nullptr));
    BnPtr three(BN_new());
    EVP_PKEY *made = nullptr;
    if (!gen || !three || !BN_set_word(three.get(), 3) || EVP_PKEY_keygen_init(gen.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(gen.get(), kRsaBits) <= 0 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(gen.get(), three.get()) <= 0 ||
        EVP_PKEY_generate(gen.get(), &made) <= 0) {
      continue;
    }
    PkeyPtr candidate(made);
    PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(e.ctx, candidate.get(), nullptr));
    if (check && EVP_PKEY_check(check.get()) == 1) key = std::move(candidate);
  }
  if (!key) return QX_CRYPTO_FAILED;
  BIGNUM *n = nullptr;
  BIGNUM *d = nullptr;
  EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &n);
  EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_D, &d);
  BnPtr nOwner(n), dOwner(d);
  if (!n || !d) return QX_CRYPTO_FAILED;

  // (672 + 7) / 8 = 84 bytes; BN_bn2binpad left-pads with zeros, so the public key is always
  // exactly 84 bytes.
  size_t modulusBytes = (static_cast<size_t>(kRsaBits) + 7) / 8;
  auto *modulus = static_cast<uint8_t *>(ZeroAlloc(modulusBytes));
  char *dHex = BN_bn2hex(d);
  char *nHex = BN_bn2hex(n);
  char *text = nullptr;
  size_t textLength = 0;
  if (modulus && dHex && nHex) {
    // D's hex, a line feed, N's hex and the terminator: the "D\nN" form that ParsePrivateText
    // reads back. textLength counts the terminator too.
    textLength = std::strlen(dHex) + 1 + std::strlen(nHex) + 1;
    text = static_cast<char *>(std::malloc(textLength));
    if (text) {
      std::strcpy(text, dHex);
      std::strcat(text, "\n");
      std::strcat(text, nHex);
    }
  }
  // Only the private exponent's hex is cleared before being freed; the modulus is public.
  if (dHex) OPENSSL_clear_free(dHex, std::strlen(dHex));
  if (nHex) OPENSSL_free(nHex);
  // On out-of-memory both keys are set to algorithm -1 with no bytes, the same state the Free
  // routines leave.
  if (!modulus || !text) {
    std::free(modulus);
    std::free(text);
    publicKey->algorithm = -1;
    publicKey->keyBytes = nullptr;
    publicKey->keyLength = 0;
    privateKey->algorithm = -1;
    privateKey->text = nullptr;
    privateKey->textLength = 0;
    return QX_CRYPTO_NO_MEMORY;
  }
  int written = BN_bn2binpad(n, modulus, static_cast<int>(modulusBytes));
  publicKey->algorithm = QX_KEY_ALGORITHM_RSA;
  publicKey->keyBytes = modulus;
  publicKey->keyLength = static_cast<uint32_t>(written < 0 ? 0 : written);
  privateKey->algorithm = QX_KEY_ALGORITHM_RSA;
  privateKey->text = text;
  privateKey->textLength = static_cast<uint32_t>(textLength);
  return QX_CRYPTO_OK;
}

int32_t BuiltinPublicEncrypt(ProviderState *, const ProviderPublicKey *publicKey, const uint8_t *data,
                             uint32_t length, uint8_t **out, uint32_t *outLength) {
  ClearOut(out, outLength);
  if (!publicKey || publicKey->algorithm != QX_KEY_ALGORITHM_RSA) return QX_CRYPTO_BAD_KEY_ALGORITHM;
  // Null data is accepted only with length 0.
  if (!out || !outLength || (!data && length)) return QX_CRYPTO_FAILED;
  if (!publicKey->keyBytes || publicKey->keyLength == 0) return QX_CRYPTO_FAILED;
  // The public key bytes are read as the big-endian modulus n.
  BnPtr n(BN_bin2bn(publicKey->keyBytes, static_cast<int>(publicKey->keyLength), nullptr));
  if (!n || BN_is_zero(n.get())) return QX_CRYPTO_FAILED;
  PkeyPtr key = MakeRsaKey(n.get(), nullptr);
  if (!key) return QX_CRYPTO_FAILED;
  return RsaOaep(key.get(), true, data, length, out, outLength);
}

int32_t BuiltinPrivateDecrypt(ProviderState *, const ProviderPrivateKey *privateKey, const uint8_t *data,
                              uint32_t length, uint8_t **out, uint32_t *outLength) {
  ClearOut(out, outLength);
  if (!privateKey || privateKey->algorithm != QX_KEY_ALGORITHM_RSA) return QX_CRYPTO_BAD_KEY_ALGORITHM;
  if (!out || !outLength || !data) return QX_CRYPTO_FAILED;
  BnPtr d, n;
  if (!ParsePrivateText(privateKey->text, privateKey->textLength, &d, &n)) return QX_CRYPTO_FAILED;
  PkeyPtr key = MakeRsaKey(n.get(), d.get());
  if (!key) return QX_CRYPTO_FAILED;
  return RsaOaep(key.get(), false, data, length, out, outLength);
}

// Expands the 40-byte secret and the two 20-byte randoms into 48 bytes of key material in three
// rounds, then cuts them into two 16-byte DES key/IV blocks and two 8-byte HMAC keys.
int32_t BuiltinDeriveSessionKeys(ProviderState *, int32_t dataAlgorithm, const uint8_t *secret,
                                 const uint8_t *serverRandom, const uint8_t *clientRandom, ProviderKey *replyKey,
                                 ProviderKey *requestKey) {
  if (dataAlgorithm != QX_DATA_ALGORITHM_DES_HMAC) return QX_CRYPTO_BAD_DATA_ALGORITHM;
  if (!secret || !serverRandom || !clientRandom || !replyKey || !requestKey) return QX_CRYPTO_MISSING_ARGUMENT;
  const KeySet *keys = GetKeySet();
  // Without a key set there are no derivation letters, and this is reported as a missing argument.
  if (!keys) return QX_CRYPTO_MISSING_ARGUMENT;

  // 96 = 16 fill bytes, secret (40), server random (20), client random (20);
  // 60 = secret (40), SHA-1 of the 96 bytes (20).
  uint8_t block96[96];
  uint8_t block60[60];
  uint8_t material[48];
  std::memcpy(block96 + 16, secret, 40);
  std::memcpy(block96 + 56, serverRandom, 20);
  std::memcpy(block96 + 76, clientRandom, 20);
  std::memcpy(block60, secret, 40);
  bool ok = true;
  for (int round = 0; round < 3 && ok; ++round) {
    std::memset(block96, 0, 16);
    // Round r fills the first r + 1 bytes with letter + r and leaves the other fill bytes zero.
    // Round 0 gives 1 byte of the letter, round 2 gives 3 bytes of letter + 2. The memset value is
    // cut to a byte.
    std::memset(block96, keys->derivationLetters[0] + round, static_cast<size_t>(round) + 1);
    // SHA-1 of the 96 bytes overwrites bytes 40–59 of block60; MD5 of those 60 bytes gives 16
    // material bytes at 16 × round, 48 in all.
    ok = Sha1(block96, sizeof block96, block60 + 40) && Md5(block60, sizeof block60, material + 16 * round);
  }
  OPENSSL_cleanse(block96, sizeof block96);
  OPENSSL_cleanse(block60, sizeof block60);
  if (!ok) {
    OPENSSL_cleanse(material, sizeof material);
    return QX_CRYPTO_FAILED;
  }
  auto *reply = static_cast<uint8_t *>(std::malloc(16));
  auto *request = reply ? static_cast<uint8_t *>(std::malloc(16)) : nullptr;
  if (!request) {
    std::free(reply);
    OPENSSL_cleanse(material, sizeof material);
    return QX_CRYPTO_NO_MEMORY;
  }
  // Reply key is material 0–7 and 16–23, request key is 8–15 and 24–31; the MAC keys take 32–39
  // and 40–47. Each DES key is paired with its IV this way.
  std::memcpy(reply, material, 8);
  std::memcpy(reply + 8, material + 16, 8);
  std::memcpy(request, material + 8, 8);
  std::memcpy(request + 8, material + 24, 8);
  *replyKey = ProviderKey{reply, 16, {}, QX_DATA_ALGORITHM_DES_HMAC};
  std::memcpy(replyKey->macKey, material + 32, 8);
  *requestKey = ProviderKey{request, 16, {}, QX_DATA_ALGORITHM_DES_HMAC};
  std::memcpy(requestKey->macKey, material + 40, 8);
  OPENSSL_cleanse(material, sizeof material);
  return QX_CRYPTO_OK;
}

namespace {

// The payload checks both directions share; 0 when the key and the output
// places are usable.
int32_t CheckPayloadKey(const ProviderKey *key, bool haveOut) {
  // A wrong algorithm is reported ahead of a missing key or output, so the two give different
  // numbers.
  if (!key || key->algorithm != QX_DATA_ALGORITHM_DES_HMAC) return QX_CRYPTO_BAD_DATA_ALGORITHM;
  if (!UsableDataKey(key) || !haveOut) return QX_CRYPTO_MISSING_ARGUMENT;
  return QX_CRYPTO_OK;
}

// Enciphers `length` bytes of `in` into `out` (which may be `in` itself and
// needs length + kSealRoom bytes): the padded body, then the padded check
// value in a run of its own from the same IV.
int32_t SealRun(const ProviderKey *key, const uint8_t *in, uint32_t length, uint8_t *out,
                uint32_t *outLength) {
  uint8_t check[16];
  // The check value is taken over the plaintext before any enciphering, which is what lets `out`
  // be `in` itself.
  if (!HmacMd5(key->macKey, in, length, check)) return QX_CRYPTO_FAILED;
  size_t body = 0;
  size_t trailer = 0;
  // The body and the check value are separate CBC runs, each started from the key's IV. For
  // example, 10 bytes give a 16-byte body and a 24-byte trailer, 40 bytes in all.
  bool ok = PayloadDes(true, key, in, length, out, &body) &&
            PayloadDes(true, key, check, sizeof check, out + body, &trailer) && trailer == 24;
  OPENSSL_cleanse(check, sizeof check);
  if (!ok || body + trailer > UINT32_MAX) return QX_CRYPTO_FAILED;
  *outLength = static_cast<uint32_t>(body + trailer);
  return QX_CRYPTO_OK;
}

// Deciphers a sealed payload of `length` bytes into `out` (which may be
// `data` itself and needs `length` bytes) and checks its check value. On a
// bad check value what was deciphered is wiped.
constexpr uint32_t kTrailer = 8 + 16;

// A sound payload is a padded body (at least one block) and a 24-byte
// trailer, all in whole blocks; anything else cannot carry a valid check.
bool SoundPayload(const uint8_t *data, uint32_t length) {
  // With an 8-byte minimum body the smallest sound payload is 32 bytes, and every length must be a
  // multiple of 8.
  return data && length >= kTrailer + 8 && length % 8 == 0;
}

int32_t OpenRun(const ProviderKey *key, const uint8_t *data, uint32_t length, uint8_t *out,
                uint32_t *plainLength) {
  if (!SoundPayload(data, length)) return QX_CRYPTO_BAD_CHECK_VALUE;
  uint32_t bodyLength = length - kTrailer;
  uint8_t check[16 + 8];
  uint8_t expected[16];
  size_t plain = 0;
  size_t checkLength = 0;
  // The body deciphers to fewer bytes than it has: deciphering it in place
  // leaves the trailer alone.
  bool ok = PayloadDes(false, key, data + bodyLength, kTrailer, check, &checkLength) && checkLength == 16 &&
            PayloadDes(false, key, data, bodyLength, out, &plain) &&
            HmacMd5(key->macKey, out, plain, expected) && CRYPTO_memcmp(expected, check, 16) == 0;
  OPENSSL_cleanse(check, sizeof check);
  OPENSSL_cleanse(expected, sizeof expected);
  if (!ok) {
    // `out` holds at least bodyLength bytes in every caller, so the wipe covers whatever a partial
    // decipher wrote.
    OPENSSL_cleanse(out, bodyLength);
    return QX_CRYPTO_BAD_CHECK_VALUE;
  }
  *plainLength = static_cast<uint32_t>(plain);
  return QX_CRYPTO_OK;
}

// Runs `run` into a new buffer of `size` bytes, which goes out through
// out / outLength when it succeeds.
template <class Run>
int32_t IntoNewBuffer(size_t size, uint8_t **out, uint32_t *outLength, Run run) {
  // A failing run frees the buffer without passing it out, so *out stays null after ClearOut.
  auto *buffer = static_cast<uint8_t *>(ZeroAlloc(size));
  if (!buffer) return QX_CRYPTO_NO_MEMORY;
  uint32_t written = 0;
  int32_t rc = run(buffer, &written);
  if (rc != QX_CRYPTO_OK) {
    std::free(buffer);
    return rc;
  }
  SetOut(out, outLength, buffer, written);
  return QX_CRYPTO_OK;
}

}  // namespace

int32_t BuiltinEncryptPayload(ProviderState *, const ProviderKey *key, const uint8_t *data, uint32_t length,
                              uint8_t **out, uint32_t *outLength) {
  ClearOut(out, outLength);
  int32_t rc = CheckPayloadKey(key, out && outLength && (data || !length));
  if (rc != QX_CRYPTO_OK) return rc;
  static const uint8_t kEmpty = 0;
  // Zero-length input with null data gets a real address, so the HMAC and DES steps always have a
  // valid pointer.
  if (!data) data = &kEmpty;
  return IntoNewBuffer(static_cast<size_t>(length) + kSealRoom, out, outLength,
                       [&](uint8_t *buffer, uint32_t *written) { return SealRun(key, data, length, buffer, written); });
}

int32_t BuiltinDecryptPayload(ProviderState *, const ProviderKey *key, const uint8_t *data, uint32_t length,
                              uint8_t **out, uint32_t *outLength) {
  ClearOut(out, outLength);
  int32_t rc = CheckPayloadKey(key, out && outLength);
  if (rc != QX_CRYPTO_OK) return rc;
  // Checked before allocating, so a malformed payload costs no buffer; `length` is enough room
  // because the plaintext is always shorter.
  if (!SoundPayload(data, length)) return QX_CRYPTO_BAD_CHECK_VALUE;
  return IntoNewBuffer(length, out, outLength,
                       [&](uint8_t *buffer, uint32_t *plain) { return OpenRun(key, data, length, buffer, plain); });
}

int32_t BuiltinSealPayloadInPlace(const ProviderKey *key, uint8_t *buffer, uint32_t length, size_t capacity,
                                  uint32_t *outLength) {
  if (outLength) *outLength = 0;
  int32_t rc = CheckPayloadKey(key, buffer && outLength);
  if (rc != QX_CRYPTO_OK) return rc;
  // The caller's buffer must already have room for the padded body and the trailer past `length`.
  if (capacity < static_cast<size_t>(length) + kSealRoom) return QX_CRYPTO_MISSING_ARGUMENT;
  return SealRun(key, buffer, length, buffer, outLength);
}

int32_t BuiltinOpenPayloadInPlace(const ProviderKey *key, uint8_t *data, uint32_t length, uint32_t *plainLength) {
  if (plainLength) *plainLength = 0;
  int32_t rc = CheckPayloadKey(key, plainLength != nullptr);
  if (rc != QX_CRYPTO_OK) return rc;
  // Deciphers over the payload itself; on success the first *plainLength bytes of `data` are the
  // plaintext.
  return OpenRun(key, data, length, data, plainLength);
}

int32_t BuiltinGetCapabilities(int32_t *keyAlgorithm, int32_t *dataAlgorithm) {
  if (keyAlgorithm) *keyAlgorithm = QX_KEY_ALGORITHM_RSA;
  if (dataAlgorithm) *dataAlgorithm = QX_DATA_ALGORITHM_DES_HMAC;
  return QX_CRYPTO_OK;
}

int32_t BuiltinIsDataAlgorithm(int32_t code) { return code == QX_DATA_ALGORITHM_DES_HMAC ? 1 : 0; }

int32_t BuiltinCheckKeyAlgorithm(int32_t code) { return code == QX_KEY_ALGORITHM_RSA ? 1 : 0; }

const QXEncryptProvider &BuiltinEncryptProvider() {
  // Positional initialisation: the entries follow the member order of QXEncryptProvider.
  static const QXEncryptProvider table = {
      BuiltinInit,           BuiltinTerm,           BuiltinGenerateKeyPair, BuiltinRandomBytes,
      BuiltinPublicEncrypt,  BuiltinPrivateDecrypt, BuiltinDeriveSessionKeys, BuiltinEncryptPayload,
      BuiltinDecryptPayload, BuiltinGetCapabilities, BuiltinIsDataAlgorithm, BuiltinCheckKeyAlgorithm,
      BuiltinIsDataAlgorithm, 0};
  return table;
}

void FreeProviderKey(ProviderKey *key) {
  if (!key) return;
  if (key->keyBytes) {
    OPENSSL_cleanse(key->keyBytes, key->keyLength);
    std::free(key->keyBytes);
  }
  // The whole struct is cleared, the MAC key included, so no key byte outlives the call.
  OPENSSL_cleanse(key, sizeof *key);
  key->keyBytes = nullptr;
  key->keyLength = 0;
  key->algorithm = 0;
}

void FreeProviderPublicKey(ProviderPublicKey *key) {
  if (!key) return;
  // Public key bytes are freed without being wiped, and the algorithm is reset to -1 as for a
  // failed key generation.
  std::free(key->keyBytes);
  key->keyBytes = nullptr;
  key->keyLength = 0;
  key->algorithm = -1;
}

void FreeProviderPrivateKey(ProviderPrivateKey *key) {
  if (!key) return;
  if (key->text) {
    OPENSSL_cleanse(key->text, key->textLength);
    std::free(key->text);
  }
  key->text = nullptr;
  key->textLength = 0;
  key->algorithm = -1;
}

}  // namespace crypto
}  // namespace qx
