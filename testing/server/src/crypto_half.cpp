// The server half of the key exchange and of enciphered calls on OpenSSL.
#include "qxtest/crypto_half.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <rpc/rpc.h>

#include <cstring>
#include <mutex>
#include <type_traits>

#include "qxcrypto/key_set.h"
#include "tw_key_exchange.h"

namespace qxtest {

namespace {

// Cipher block size in bytes; every DES output made here is a whole number of these blocks.
constexpr size_t kBlock = 8;
// Length of the enciphered 16-byte HMAC-MD5 at the end of a sealed payload: 16 bytes padded up to
// the next block give 24.
constexpr size_t kTrailer = kBlock + 16;
// Size of the decrypted key-exchange secret; Confirm rejects any other decrypted length.
constexpr size_t kSecretSize = 40;
// Size of each side's random value in procedure 95.
constexpr size_t kRandomSize = 20;

// One private library context with single DES; the process's default
// context stays as it is.
struct Ciphers {
  // All ciphers, digests and the RSA key come from this context. It is null when it could not be
  // made, and then des stays null as well.
  OSSL_LIB_CTX *ctx = nullptr;
  // Single-DES CBC, or triple-DES CBC when single DES is not offered. Null when neither could be
  // fetched, which makes every Des call fail.
  EVP_CIPHER *des = nullptr;
  bool desAsTriple = false;  // DES-EDE3 with K|K|K is single DES with K
};

// Builds the context once per process through call_once; later and concurrent calls get the same
// object. The legacy provider is loaded for single DES and the default one for everything else.
const Ciphers &GetCiphers() {
  static Ciphers ciphers;
  static std::once_flag once;
  std::call_once(once, [] {
    ciphers.ctx = OSSL_LIB_CTX_new();
    if (ciphers.ctx == nullptr) return;
    OSSL_PROVIDER_load(ciphers.ctx, "legacy");
    OSSL_PROVIDER_load(ciphers.ctx, "default");
    ciphers.des = EVP_CIPHER_fetch(ciphers.ctx, "DES-CBC", nullptr);
    if (ciphers.des == nullptr) {
      // Triple DES is tried second; Des passes the same key three times, so either choice
      // enciphers the same way.
      ciphers.des = EVP_CIPHER_fetch(ciphers.ctx, "DES-EDE3-CBC", nullptr);
      ciphers.desAsTriple = ciphers.des != nullptr;
    }
  });
  return ciphers;
}

// Appends the DES-CBC encryption or decryption of `in`, with PKCS padding, to `out`. On failure
// `out` is cut back to its former size and false is returned. Each call starts afresh from `iv`,
// so consecutive calls do not chain.
bool Des(bool encrypt, const uint8_t key[8], const uint8_t iv[8], const uint8_t *in, size_t length,
         std::vector<uint8_t> *out) {
  const Ciphers &c = GetCiphers();
  if (c.des == nullptr) return false;
  uint8_t k[24];
  // The 8-byte key is repeated three times so the same buffer serves both cipher choices; single
  // DES reads only its first 8 bytes.
  for (int i = 0; i < 3; ++i) std::memcpy(k + 8 * i, key, 8);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  size_t at = out->size();
  // Leaves room for at most one extra padding block; for example, 16 input bytes encrypt to 24.
  out->resize(at + length + kBlock);
  int n1 = 0;
  int n2 = 0;
  bool done = ctx != nullptr &&
              EVP_CipherInit_ex2(ctx, c.des, k, iv, encrypt ? 1 : 0, nullptr) == 1 &&
              EVP_CipherUpdate(ctx, out->data() + at, &n1, in, static_cast<int>(length)) == 1 &&
              EVP_CipherFinal_ex(ctx, out->data() + at + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  OPENSSL_cleanse(k, sizeof k);
  // Trims to the bytes actually written, or back to the old size on failure.
  out->resize(done ? at + static_cast<size_t>(n1 + n2) : at);
  return done;
}

// HMAC-MD5 under an 8-byte key into 16 bytes; false unless all 16 bytes were written.
bool HmacMd5(const uint8_t key[8], const uint8_t *data, size_t length, uint8_t out[16]) {
  static const uint8_t kNothing = 0;
  size_t written = 0;
  // An empty vector may hand over a null pointer, so a one-byte dummy stands in for it with length
  // 0.
  return EVP_Q_mac(GetCiphers().ctx, "HMAC", nullptr, "MD5", nullptr, key, 8,
                   data != nullptr ? data : &kNothing, length, out, 16, &written) != nullptr &&
         written == 16;
}

// One-shot digest chosen by name ("SHA1", "MD5") into `out`, which must hold the full digest size.
bool Digest(const char *name, const uint8_t *data, size_t length, uint8_t *out) {
  size_t written = 0;
  return EVP_Q_digest(GetCiphers().ctx, name, nullptr, data, length, out, &written) == 1;
}

// XDR-encodes `record` into bytes sized by xdr_sizeof. The bytes are empty when the codec fails.
std::vector<uint8_t> Encode(xdrproc_t codec, void *record) {
  unsigned long size = xdr_sizeof(codec, record);
  std::vector<uint8_t> bytes(size);
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(bytes.data()), static_cast<u_int>(size),
                XDR_ENCODE);
  bool done = codec(&stream, record) != 0;
  bytes.resize(done ? xdr_getpos(&stream) : 0);
  xdr_destroy(&stream);
  return bytes;
}

// The record is zeroed first, so the codec allocates every pointer member itself and Release can
// free even a half-decoded record.
template <typename T>
bool Decode(xdrproc_t codec, const std::vector<uint8_t> &bytes, T *record) {
  std::memset(record, 0, sizeof *record);
  XDR stream;
  xdrmem_create(&stream, const_cast<char *>(reinterpret_cast<const char *>(bytes.data())),
                static_cast<u_int>(bytes.size()), XDR_DECODE);
  bool done = codec(&stream, record) != 0;
  xdr_destroy(&stream);
  return done;
}

// Frees what the codec allocated inside `record`; callers copy out the members they still need
// before calling it.
template <typename T>
void Release(xdrproc_t codec, T *record) {
  xdr_free(codec, reinterpret_cast<char *>(record));
}

// rpcgen's string codec refuses null texts.
void BlankTexts(tw_control_v7 *) {}

// Points every text of the reply's control record at one static empty string, so encoding does not
// stop on a null text.
void BlankTexts(tw_control_v11 *control) {
  static char empty[] = "";
  for (char **text : {&control->locale, &control->charset, &control->time_zone,
                      &control->date_format, &control->time_format, &control->separators})
    *text = empty;
}

void BlankTexts(tw_control_v12 *control) {
  static char empty[] = "";
  for (char **text : {&control->user, &control->password, &control->spare, &control->locale,
                      &control->charset, &control->time_zone, &control->date_format,
                      &control->time_format, &control->separators})
    *text = empty;
}

// The records of one control-record generation.
template <typename ExchangeArgs, typename ExchangeResult, typename ConfirmArgs,
          typename ProofResult>
struct Generation {
  using Exchange = ExchangeArgs;
  using Exchanged = ExchangeResult;
  using Confirm = ConfirmArgs;
  using Proof = ProofResult;
  // The XDR codecs of the four records, in the order of the type parameters.
  xdrproc_t exchange, exchanged, confirm, proof;
};

// Builds one Generation from a record-name suffix and the proof-reply record, casting each rpcgen
// codec to xdrproc_t.
#define QX_GENERATION(name, suffix, proofResult)                                            \
  const Generation<tw_exchange_key_args##suffix, tw_exchange_key_result##suffix,           \
                   tw_confirm_key_args##suffix, proofResult>                               \
      name = {reinterpret_cast<xdrproc_t>(xdr_tw_exchange_key_args##suffix),               \
              reinterpret_cast<xdrproc_t>(xdr_tw_exchange_key_result##suffix),             \
              reinterpret_cast<xdrproc_t>(xdr_tw_confirm_key_args##suffix),                \
              reinterpret_cast<xdrproc_t>(xdr_##proofResult)};
QX_GENERATION(kGeneration1, _v8, tw_key_proof_result_v8)
QX_GENERATION(kGeneration2, _v11, tw_key_proof_result_v11)
QX_GENERATION(kGeneration3, _v12, tw_text_result_v12)
#undef QX_GENERATION

// Runs `serve` with the generation of a protocol version (8 to 12).
template <typename Serve>
Reply ForVersion(uint32_t version, Serve serve) {
  // Versions 8 to 10 share the first generation's records; any version outside 8 to 12 is refused
  // as garbage arguments.
  if (version >= 8 && version <= 10) return serve(kGeneration1);
  if (version == 11) return serve(kGeneration2);
  if (version == 12) return serve(kGeneration3);
  return Reply::Refuse(AcceptStat::GarbageArgs);
}

// The 48 bytes of key material: three rounds of MD5 over the secret and the
// SHA-1 of a block that starts with the round's fill letters.
bool DeriveMaterial(const uint8_t secret[40], const uint8_t serverRandom[20],
                    const uint8_t clientRandom[20], uint8_t material[48]) {
  // The key set supplies the fill letters; without it no material is derived.
  const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
  if (keys == nullptr) return false;
  // Block layout: 16 fill bytes, the 40-byte secret at 16, the server random at 56 and the client
  // random at 76, 96 bytes in all.
  uint8_t block[96];
  // The secret followed by the 20-byte SHA-1 of the block, 60 bytes, which each round hashes with
  // MD5.
  uint8_t inner[60];
  std::memcpy(block + 16, secret, 40);
  std::memcpy(block + 56, serverRandom, 20);
  std::memcpy(block + 76, clientRandom, 20);
  std::memcpy(inner, secret, 40);
  bool done = true;
  for (int round = 0; round < 3 && done; ++round) {
    std::memset(block, 0, 16);
    // Round r fills its first r+1 bytes with the first letter advanced by r: one byte in round 0,
    // two in round 1, three in round 2. The rest of the 16 bytes stay zero.
    std::memset(block, keys->derivationLetters[0] + round, static_cast<size_t>(round) + 1);
    // Each round's MD5 gives 16 bytes at offset 16*round, so rounds 0 to 2 fill all 48 bytes; the
    // first failing digest stops the loop.
    done = Digest("SHA1", block, sizeof block, inner + 40) &&
           Digest("MD5", inner, sizeof inner, material + 16 * round);
  }
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(inner, sizeof inner);
  return done;
}

Reply Garbage() { return Reply::Refuse(AcceptStat::GarbageArgs); }

}  // namespace

// Generates the server's RSA key (672 bits, public exponent 3) in the private context and keeps
// its modulus as big-endian bytes. ok_ is set only when the key and the modulus were both
// obtained; without DES nothing is generated.
CryptoHalf::CryptoHalf() {
  const Ciphers &c = GetCiphers();
  if (c.ctx == nullptr || c.des == nullptr) return;
  EVP_PKEY_CTX *gen = EVP_PKEY_CTX_new_from_name(c.ctx, "RSA", nullptr);
  BIGNUM *three = BN_new();
  EVP_PKEY *key = nullptr;
  if (gen != nullptr && three != nullptr && BN_set_word(three, 3) == 1 &&
      EVP_PKEY_keygen_init(gen) > 0 && EVP_PKEY_CTX_set_rsa_keygen_bits(gen, 672) > 0 &&
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(gen, three) > 0)
    EVP_PKEY_generate(gen, &key);
  BN_free(three);
  EVP_PKEY_CTX_free(gen);
  if (key == nullptr) return;
  keyPair_ = key;
  BIGNUM *n = nullptr;
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) == 1) {
    // BN_num_bytes gives the modulus's minimal length, for example 84 bytes for a full 672-bit
    // modulus.
    modulus_.resize(static_cast<size_t>(BN_num_bytes(n)));
    BN_bn2bin(n, modulus_.data());
    ok_ = true;
  }
  BN_free(n);
}

// Frees the key pair and wipes every stored session key.
CryptoHalf::~CryptoHalf() {
  EVP_PKEY_free(static_cast<EVP_PKEY *>(keyPair_));
  for (auto &entry : keys_) OPENSSL_cleanse(&entry.second, sizeof entry.second);
}

// The handlers for procedures 95 and 96 share ownership of `half`, so it lives as long as the
// server keeps them. The same object becomes the server's envelope for enciphered calls.
void CryptoHalf::Install(RpcServer &server, const std::shared_ptr<CryptoHalf> &half) {
  server.Handle(95, [half](const RpcCall &call) { return half->ExchangeKey(call); });
  server.Handle(96, [half](const RpcCall &call) { return half->ConfirmKey(call); });
  server.SetEnvelope(half);
}

// The output is the DES-CBC of the plain text followed by the DES-CBC of its HMAC-MD5, each
// started from the same IV. For example, 10 plain bytes give 16 + 24 = 40 bytes.
bool CryptoHalf::Encipher(const DirectionKey &key, const std::vector<uint8_t> &plain,
                          std::vector<uint8_t> *out) {
  uint8_t check[16];
  out->clear();
  bool done = HmacMd5(key.mac, plain.data(), plain.size(), check) &&
              Des(true, key.key, key.iv, plain.data(), plain.size(), out) &&
              Des(true, key.key, key.iv, check, sizeof check, out);
  OPENSSL_cleanse(check, sizeof check);
  return done;
}

bool CryptoHalf::Decipher(const DirectionKey &key, const std::vector<uint8_t> &data,
                          std::vector<uint8_t> *out) {
  out->clear();
  // Needs at least one body block plus the 24-byte trailer, in whole blocks only: 40 or 32 bytes
  // pass, while 31 or 24 fail.
  if (data.size() < kTrailer + kBlock || data.size() % kBlock != 0) return false;
  size_t body = data.size() - kTrailer;
  std::vector<uint8_t> check;
  uint8_t expected[16];
  // The body and the trailer are deciphered separately, each from the key's IV, mirroring
  // Encipher. The trailer must yield exactly 16 bytes that match the HMAC of the deciphered body,
  // compared in constant time.
  bool done = Des(false, key.key, key.iv, data.data(), body, out) &&
              Des(false, key.key, key.iv, data.data() + body, kTrailer, &check) &&
              check.size() == 16 && HmacMd5(key.mac, out->data(), out->size(), expected) &&
              CRYPTO_memcmp(expected, check.data(), 16) == 0;
  // A failed check leaves `out` empty rather than holding unverified plain text.
  if (!done) out->clear();
  return done;
}

namespace {

// Base64 with every character outside the alphabet skipped (line breaks,
// padding); a lone trailing character gives nothing.
std::vector<uint8_t> Base64Bytes(const std::string &text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> out;
  // Bits above the held ones shift out of the word and are never read; only the low `held` bits
  // carry pending data.
  uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    size_t at = kAlphabet.find(c);
    if (at == std::string::npos) continue;
    bits = (bits << 6) | static_cast<uint32_t>(at);
    held += 6;
    // Each full byte is taken from the top of the held bits. Four characters give 24 bits and
    // three bytes; three characters give two bytes, and their two leftover bits are dropped.
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<uint8_t>(bits >> held));
    }
  }
  return out;
}

}  // namespace

// The sealed text is base64 whose first 16 bytes are the MD5 of the rest. The rest is deciphered
// with keyText's first 8 bytes as key and the next 8 as IV; that result is itself DES-enciphered
// under its own last 8 bytes and the key set's inner IV. Any failing layer returns false with
// `plain` empty.
bool CryptoHalf::OpenKeyText(const std::string &sealed, const char *keyText, std::string *plain) {
  plain->clear();
  const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
  // keyText needs at least 16 characters, for the key and the IV.
  if (keys == nullptr || keyText == nullptr || std::strlen(keyText) < 16) return false;
  std::vector<uint8_t> data = Base64Bytes(sealed);
  uint8_t digest[16];
  // The data needs more than the 16-byte digest, and the digest must match the remaining bytes.
  if (data.size() <= 16 || !Digest("MD5", data.data() + 16, data.size() - 16, digest) ||
      CRYPTO_memcmp(digest, data.data(), 16) != 0)
    return false;
  DirectionKey key{};
  std::memcpy(key.key, keyText, 8);
  std::memcpy(key.iv, keyText + 8, 8);
  std::vector<uint8_t> payload(data.begin() + 16, data.end());
  std::vector<uint8_t> layered;
  std::vector<uint8_t> block;
  // The outer layer's result keeps its inner key in its last 8 bytes, which are not deciphered
  // themselves.
  bool opened = Decipher(key, payload, &layered) && layered.size() > 8 &&
                Des(false, layered.data() + layered.size() - 8, keys->innerIV, layered.data(),
                    layered.size() - 8, &block) &&
                block.size() >= 4;
  if (opened) {
    // The last 4 bytes hold a little-endian length; the text is that many bytes just before them.
    // For example, a 12-byte block with length 5 gives bytes 3 to 7.
    size_t length = block[block.size() - 4] | block[block.size() - 3] << 8 |
                    block[block.size() - 2] << 16 | size_t{block[block.size() - 1]} << 24;
    // A length that reaches beyond the block refuses the text.
    opened = length + 4 <= block.size();
    if (opened) plain->assign(block.end() - 4 - length, block.end() - 4);
  }
  OPENSSL_cleanse(layered.data(), layered.size());
  OPENSSL_cleanse(block.data(), block.size());
  return opened;
}

// Procedure 95 decodes the client's random, draws a server random, files both under a fresh
// serial, and answers the serial and the server random. Undecodable arguments or a failed random
// draw answer garbage arguments.
Reply CryptoHalf::ExchangeKey(const RpcCall &call) {
  return ForVersion(call.version, [&](const auto &generation) {
    using G = std::decay_t<decltype(generation)>;
    typename G::Exchange args;
    bool decoded = Decode(generation.exchange, call.arguments, &args);
    Pending pending;
    std::memcpy(pending.clientRandom, args.client_random, kRandomSize);
    // The random is copied out before the decoded record is freed.
    Release(generation.exchange, &args);
    if (!decoded || RAND_bytes(pending.serverRandom, kRandomSize) != 1) return Garbage();
    typename G::Exchanged result{};
    BlankTexts(&result.control);
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Serials count up from nextSerial_, one per exchange; each names a pending exchange until
      // Confirm consumes it.
      result.key_serial = nextSerial_++;
      pending_[result.key_serial] = pending;
    }
    std::memcpy(result.server_random, pending.serverRandom, kRandomSize);
    return Reply::Success(Encode(generation.exchanged, &result));
  });
}

// Procedure 96 decodes the serial and the RSA-sealed secret and lets Confirm derive the keys. It
// answers the enciphered proof as the reply's text; a failed decode or confirmation answers
// garbage arguments.
Reply CryptoHalf::ConfirmKey(const RpcCall &call) {
  return ForVersion(call.version, [&](const auto &generation) {
    using G = std::decay_t<decltype(generation)>;
    typename G::Confirm args;
    bool decoded = Decode(generation.confirm, call.arguments, &args);
    int32_t serial = args.key_serial;
    std::vector<uint8_t> sealed;
    if (decoded)
      sealed.assign(args.secret.secret_val, args.secret.secret_val + args.secret.secret_len);
    Release(generation.confirm, &args);
    std::vector<uint8_t> proof;
    if (!decoded || !Confirm(serial, sealed, &proof)) return Garbage();
    typename G::Proof result{};
    BlankTexts(&result.control);
    result.text.text_len = static_cast<u_int>(proof.size());
    // The text points into `proof`, which stays alive until Encode below has run.
    result.text.text_val = reinterpret_cast<char *>(proof.data());
    return Reply::Success(Encode(generation.proof, &result));
  });
}

// Takes the pending randoms of `serial`, decrypts the secret and derives the two direction keys.
// It enciphers the proof under the reply key, and only then stores the keys under the serial.
bool CryptoHalf::Confirm(int32_t serial, const std::vector<uint8_t> &sealed,
                         std::vector<uint8_t> *proof) {
  Pending pending;
  bool wrongProof;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = pending_.find(serial);
    if (found == pending_.end()) return false;
    pending = found->second;
    // The pending entry is removed even when a later step fails, so each serial can be confirmed
    // at most once.
    pending_.erase(found);
    wrongProof = wrongProof_;
  }
  // The secret: OAEP (SHA-1, MGF1 with SHA-1) under the server's key; its
  // plain text is the 40 bytes of a fixed-size XDR opaque.
  uint8_t secret[kSecretSize + 64];
  size_t secretLength = sizeof secret;
  EVP_PKEY_CTX *ctx =
      EVP_PKEY_CTX_new_from_pkey(GetCiphers().ctx, static_cast<EVP_PKEY *>(keyPair_), nullptr);
  bool opened = ctx != nullptr && EVP_PKEY_decrypt_init(ctx) > 0 &&
                EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
                EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, "SHA1", nullptr) > 0 &&
                EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, "SHA1", nullptr) > 0 &&
                EVP_PKEY_decrypt(ctx, secret, &secretLength, sealed.data(), sealed.size()) > 0 &&
                secretLength == kSecretSize;
  EVP_PKEY_CTX_free(ctx);
  uint8_t material[48];
  bool derived =
      opened && DeriveMaterial(secret, pending.serverRandom, pending.clientRandom, material);
  OPENSSL_cleanse(secret, sizeof secret);
  if (!derived) return false;
  KeyPair keys;
  // Material split: reply key 0-7, request key 8-15, reply IV 16-23, request IV 24-31, reply MAC
  // key 32-39, request MAC key 40-47.
  std::memcpy(keys.reply.key, material, 8);
  std::memcpy(keys.reply.iv, material + 16, 8);
  std::memcpy(keys.reply.mac, material + 32, 8);
  std::memcpy(keys.request.key, material + 8, 8);
  std::memcpy(keys.request.iv, material + 24, 8);
  std::memcpy(keys.request.mac, material + 40, 8);
  OPENSSL_cleanse(material, sizeof material);

  // The proof: the serial as an XDR int under the reply key.
  std::vector<uint8_t> proofPlain;
  // With wrongProof_ set the proof carries serial + 1 (7 for serial 6), so the client's check of
  // it fails.
  PutUint32(proofPlain, static_cast<uint32_t>(wrongProof ? serial + 1 : serial));
  bool done = Encipher(keys.reply, proofPlain, proof);
  // The keys are stored and the exchange counted only when the proof was made.
  if (done) {
    std::lock_guard<std::mutex> hold(lock_);
    keys_[serial] = keys;
    ++exchanges_;
  }
  OPENSSL_cleanse(&keys, sizeof keys);
  return done;
}

// Decodes the envelope, finds the serial's keys, deciphers the payload with the request key, and
// hands back the inner call with the enciphered bit cleared. When it returns false, `refusal`
// holds the reply to send.
bool CryptoHalf::Open(const RpcCall &call, RpcCall *inner, Reply *refusal) {
  tw_envelope_args args;
  auto argCodec = reinterpret_cast<xdrproc_t>(xdr_tw_envelope_args);
  if (!Decode(argCodec, call.arguments, &args)) {
    // Freed on failure too, since Decode zeroed the record and may have filled it partly.
    Release(argCodec, &args);
    *refusal = Garbage();
    return false;
  }
  int32_t serial = args.key_serial;
  std::vector<uint8_t> data(args.payload.payload_val,
                            args.payload.payload_val + args.payload.payload_len);
  Release(argCodec, &args);
  KeyPair keys;
  bool off;
  {
    std::lock_guard<std::mutex> hold(lock_);
    off = encryptionOff_;
    auto found = keys_.find(serial);
    if (found == keys_.end()) {
      *refusal = Reply::AuthError(off ? AuthStat::BadCred : AuthStat::RejectedCred);
      return false;
    }
    keys = found->second;
  }
  std::vector<uint8_t> plain;
  bool done = Decipher(keys.request, data, &plain);
  OPENSSL_cleanse(&keys, sizeof keys);
  if (!done) {
    *refusal = off ? Reply::AuthError(AuthStat::BadCred) : Garbage();
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Every call that deciphers is kept for Opened(), including those refused just below.
    opened_.push_back(OpenedCall{call.procedure & ~kEncipheredProcedure, call.version, serial, plain});
  }
  // With encryption off the call is read (for the tests) but refused.
  if (off) {
    *refusal = Reply::AuthError(AuthStat::BadCred);
    return false;
  }
  *inner = call;
  inner->procedure = call.procedure & ~kEncipheredProcedure;
  inner->arguments = std::move(plain);
  return true;
}

// Finds the keys by the serial in the request's envelope and enciphers the reply bytes under the
// reply key. It may spoil them, then re-encodes them as an envelope result in `reply`. An envelope
// too short to hold the serial leaves the reply untouched.
void CryptoHalf::Seal(const RpcCall &call, Reply *reply) {
  // The serial follows the request's counted payload.
  if (call.arguments.size() < 4) return;
  size_t length = GetUint32(call.arguments, 0);
  // The serial follows the payload padded to four bytes; for example, length 10 puts the serial at
  // byte 4 + 12 = 16.
  size_t at = 4 + ((length + 3) & ~size_t{3});
  if (call.arguments.size() < at + 4) return;
  auto serial = static_cast<int32_t>(GetUint32(call.arguments, at));
  KeyPair keys;
  Spoil spoil = Spoil::None;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = keys_.find(serial);
    if (found == keys_.end()) {
      *reply = Reply::AuthError(AuthStat::RejectedCred);
      return;
    }
    keys = found->second;
    // Each spoiled reply uses up one count; once the count reaches 0, replies are sealed normally
    // again.
    if (spoilCount_ > 0) {
      spoil = spoil_;
      --spoilCount_;
    }
  }
  std::vector<uint8_t> sealed;
  bool done = Encipher(keys.reply, reply->bytes, &sealed);
  OPENSSL_cleanse(&keys, sizeof keys);
  if (!done) {
    *reply = Reply::Refuse(AcceptStat::SystemErr);
    return;
  }
  switch (spoil) {
    // Flips one bit in the middle, so the client's HMAC check fails.
    case Spoil::FlipByte: sealed[sealed.size() / 2] ^= 0x20; break;
    // Leaves only trailer-length bytes, below the minimum Decipher accepts.
    case Spoil::CutShort: sealed.resize(kTrailer); break;
    // Leaves a length that is not a whole number of blocks.
    case Spoil::NotBlocks: sealed.resize(sealed.size() - 3); break;
    case Spoil::None: break;
  }
  tw_envelope_result result{};
  result.payload.payload_len = static_cast<u_int>(sealed.size());
  result.payload.payload_val = reinterpret_cast<char *>(sealed.data());
  // The result's payload points into `sealed`, which lives until this encode is done.
  reply->bytes = Encode(reinterpret_cast<xdrproc_t>(xdr_tw_envelope_result), &result);
}

// After this, enciphered calls with the old serials are refused, since Open and Seal no longer
// find their keys.
void CryptoHalf::ForgetKeys() {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto &entry : keys_) OPENSSL_cleanse(&entry.second, sizeof entry.second);
  keys_.clear();
}

void CryptoHalf::SetEncryptionOff(bool off) {
  std::lock_guard<std::mutex> hold(lock_);
  encryptionOff_ = off;
}

void CryptoHalf::SetWrongProof(bool wrong) {
  std::lock_guard<std::mutex> hold(lock_);
  wrongProof_ = wrong;
}

void CryptoHalf::SpoilReplies(Spoil how, int count) {
  std::lock_guard<std::mutex> hold(lock_);
  spoil_ = how;
  spoilCount_ = count;
}

// Returns a copy taken under the lock.
std::vector<OpenedCall> CryptoHalf::Opened() const {
  std::lock_guard<std::mutex> hold(lock_);
  return opened_;
}

int CryptoHalf::Exchanges() const {
  std::lock_guard<std::mutex> hold(lock_);
  return exchanges_;
}

size_t CryptoHalf::KeyCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return keys_.size();
}

}  // namespace qxtest
