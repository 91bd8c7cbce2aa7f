// The built-in provider: payload cipher and key derivation pinned against the
// openssl and python3 programs, tamper and truncation errors, RSA with OAEP.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <openssl/evp.h>
#include <openssl/err.h>

#include "crypto_test_util.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/provider.h"

using namespace qx::crypto;
using qxtest::Bytes;
using qxtest::Hex;

namespace {

// Owned holds an output buffer from a provider call together with its length, and frees it with
// std::free on scope exit, including when an ASSERT leaves the test early.
struct Owned {
  uint8_t *data = nullptr;
  uint32_t length = 0;
  ~Owned() { std::free(data); }
  Bytes bytes() const { return Bytes(data, data + length); }
};

// The key points into storage, so storage must outlive the returned key. Of the 16 bytes, the
// first 8 serve as the DES key and the last 8 as the IV. The 8-byte MAC key follows, and algorithm
// 1 is the data algorithm the provider reports.
ProviderKey TestKey(Bytes &storage) {
  storage = qxtest::Unhex("0123456789abcdeffedcba9876543210");
  ProviderKey k{storage.data(), 16, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 1};
  return k;
}

// The payload is DES-CBC(data) | DES-CBC(HMAC-MD5(data)), both from the key's
// IV; the openssl program computes the same independently.
TEST(BuiltinPayload, MatchesOpensslDesCbcAndHmacMd5) {
  Bytes storage;
  ProviderKey key = TestKey(storage);
  Bytes desKey(storage.begin(), storage.begin() + 8), iv(storage.begin() + 8, storage.end());
  Bytes mac(key.macKey, key.macKey + 8);
  struct Case {
    size_t length;
    uint32_t expected;
  } cases[] = {{0, 32}, {1, 32}, {7, 32}, {8, 40}, {13, 40}, {1000, 1008 + 24}};
  for (const Case &c : cases) {
    Bytes data = qxtest::Pattern(c.length);
    Owned out;
    ASSERT_EQ(0, BuiltinEncryptPayload(nullptr, &key, data.data(), static_cast<uint32_t>(data.size()), &out.data,
                                       &out.length));
    ASSERT_EQ(c.expected, out.length) << c.length;
    // The expected payload is built only with the openssl program: the DES-CBC of the data, then
    // the DES-CBC of its HMAC-MD5, both starting from the same IV.
    Bytes expected = qxtest::OpensslDes(true, desKey, iv, data);
    Bytes check = qxtest::Unhex(qxtest::OpensslHmacMd5Hex(mac, data));
    Bytes trailer = qxtest::OpensslDes(true, desKey, iv, check);
    expected.insert(expected.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(Hex(expected), Hex(out.bytes())) << c.length;

    Owned plain;
    ASSERT_EQ(0, BuiltinDecryptPayload(nullptr, &key, out.data, out.length, &plain.data, &plain.length));
    EXPECT_EQ(data, plain.bytes());

    // Sealed where the data lies, in a buffer of just the room it needs
    // (exact-size heap block under ASan), and opened there again.
    Bytes place = data;
    // kSealRoom bytes of room are added beyond the plain length, and shrink_to_fit asks for a
    // capacity equal to that size, so a write past the room can show up under ASan.
    place.resize(c.length + kSealRoom);
    place.shrink_to_fit();
    uint32_t sealed = 0;
    // The plain length and the buffer size are passed separately; sealed receives the length of
    // the ciphertext.
    ASSERT_EQ(0, BuiltinSealPayloadInPlace(&key, place.data(), static_cast<uint32_t>(c.length),
                                           place.size(), &sealed));
    ASSERT_EQ(c.expected, sealed);
    EXPECT_EQ(Hex(expected), Hex(place.data(), sealed)) << c.length;
    Bytes back(place.begin(), place.begin() + sealed);
    uint32_t opened = 0;
    // The payload is opened in a copy of exactly sealed bytes, so opening must need no room beyond
    // the ciphertext.
    ASSERT_EQ(0, BuiltinOpenPayloadInPlace(&key, back.data(), sealed, &opened));
    EXPECT_EQ(data, Bytes(back.begin(), back.begin() + opened)) << c.length;
  }
}

// In place: too little room is refused before anything is touched, and a
// payload whose check value fails leaves none of its deciphered body behind.
TEST(BuiltinPayload, InPlaceRoomAndFailedCheck) {
  Bytes storage;
  ProviderKey key = TestKey(storage);
  Bytes data = qxtest::Pattern(21);
  Bytes place = data;
  // The buffer is one byte short of the room sealing needs.
  place.resize(21 + kSealRoom - 1);
  // sealed starts at 5 so the following check shows that the refusal resets it to 0.
  uint32_t sealed = 5;
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT,
            BuiltinSealPayloadInPlace(&key, place.data(), 21, place.size(), &sealed));
  EXPECT_EQ(0u, sealed);
  EXPECT_EQ(data, Bytes(place.begin(), place.begin() + 21));

  place.resize(21 + kSealRoom);
  ASSERT_EQ(0, BuiltinSealPayloadInPlace(&key, place.data(), 21, place.size(), &sealed));
  // For 21 bytes, sealed is 24 + 24 = 48, and this flips the last byte of the 24-byte trailer.
  place[sealed - 1] ^= 0x01;  // the check value's last block
  uint32_t opened = 9;
  EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE, BuiltinOpenPayloadInPlace(&key, place.data(), sealed, &opened));
  EXPECT_EQ(0u, opened);
  // After the failed check, the 24 bytes of body, sealed - 24, must read as zeros rather than
  // deciphered data.
  EXPECT_EQ(Bytes(sealed - 24, 0), Bytes(place.begin(), place.begin() + sealed - 24));

  ProviderKey wrong = key;
  wrong.algorithm = 2;
  // The algorithm is refused before the (now zeroed) contents are examined.
  EXPECT_EQ(QX_CRYPTO_BAD_DATA_ALGORITHM, BuiltinOpenPayloadInPlace(&wrong, place.data(), sealed, &opened));
  // 16 bytes are shorter than the 24-byte trailer alone, and this is reported as a bad check
  // value.
  EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE, BuiltinOpenPayloadInPlace(&key, place.data(), 16, &opened));
}

TEST(BuiltinPayload, EveryChangedByteGivesBadCheckValue) {
  Bytes storage;
  ProviderKey key = TestKey(storage);
  Bytes data = qxtest::Pattern(21);
  Owned out;
  ASSERT_EQ(0, BuiltinEncryptPayload(nullptr, &key, data.data(), 21, &out.data, &out.length));
  // Each byte, in the body and in the trailer, is flipped in turn, and each single flip must fail
  // the check.
  for (uint32_t i = 0; i < out.length; ++i) {
    Bytes bad = out.bytes();
    bad[i] ^= 0x01;
    // plain and n start at non-zero values so the checks below show that a failing decrypt clears
    // both outputs.
    uint8_t *plain = reinterpret_cast<uint8_t *>(1);
    uint32_t n = 7;
    EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE, BuiltinDecryptPayload(nullptr, &key, bad.data(), out.length, &plain, &n))
        << i;
    EXPECT_EQ(nullptr, plain);
    EXPECT_EQ(0u, n);
  }
  // A different MAC key fails the check too.
  ProviderKey other = key;
  // Only the top bit of the last MAC-key byte changes.
  other.macKey[7] ^= 0x80;
  uint8_t *plain = nullptr;
  uint32_t n = 0;
  EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE, BuiltinDecryptPayload(nullptr, &other, out.data, out.length, &plain, &n));
}

// Short or ragged input is refused without reading outside it (exact-size
// heap copies under ASan).
TEST(BuiltinPayload, ShortOrRaggedInputIsRefused) {
  Bytes storage;
  ProviderKey key = TestKey(storage);
  Owned good;
  // Zero bytes encrypt to the 32-byte minimum, and every length from 0 to 40 except that one is
  // then fed to decrypt.
  ASSERT_EQ(0, BuiltinEncryptPayload(nullptr, &key, nullptr, 0, &good.data, &good.length));
  for (uint32_t n = 0; n < good.length + 9; ++n) {
    if (n == good.length) continue;
    Bytes in = good.bytes();
    in.resize(n);
    // At least one byte is allocated, since malloc(0) may return null. Each copy is otherwise
    // exactly n bytes, so reading past it trips ASan.
    auto *copy = static_cast<uint8_t *>(std::malloc(n ? n : 1));
    if (n) std::memcpy(copy, in.data(), n);
    uint8_t *plain = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE, BuiltinDecryptPayload(nullptr, &key, copy, n, &plain, &len)) << n;
    EXPECT_EQ(nullptr, plain);
    std::free(copy);
  }
}

TEST(BuiltinPayload, WrongAlgorithmOrMissingKey) {
  Bytes storage;
  ProviderKey key = TestKey(storage);
  key.algorithm = 2;
  uint8_t *out = nullptr;
  uint32_t n = 0;
  uint8_t data[8] = {};
  EXPECT_EQ(QX_CRYPTO_BAD_DATA_ALGORITHM, BuiltinEncryptPayload(nullptr, &key, data, 8, &out, &n));
  EXPECT_EQ(QX_CRYPTO_BAD_DATA_ALGORITHM, BuiltinDecryptPayload(nullptr, &key, data, 8, &out, &n));
  // A null key is reported as a bad data algorithm, not as a missing argument.
  EXPECT_EQ(QX_CRYPTO_BAD_DATA_ALGORITHM, BuiltinEncryptPayload(nullptr, nullptr, data, 8, &out, &n));
  key.algorithm = 1;
  // With algorithm 1, a key length of 8 is refused as a missing argument, and out stays null.
  key.keyLength = 8;
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, BuiltinEncryptPayload(nullptr, &key, data, 8, &out, &n));
  EXPECT_EQ(nullptr, out);
}

// The key material M, worked out by python3 from the description: three
// rounds of MD5(secret | SHA-1(fill | secret | server random | client random)),
// the fill being round letter (i + 1) times, zero-padded to 16 bytes.
TEST(BuiltinDerive, KeysMatchAnIndependentDerivation) {
  Bytes secret = qxtest::Pattern(40, 1), server = qxtest::Pattern(20, 2), client = qxtest::Pattern(20, 3);
  ProviderKey reply{}, request{};
  // 1 is the data algorithm. The secret is 40 bytes and each random is 20, the slices the Python
  // program cuts from the joined input.
  ASSERT_EQ(0, BuiltinDeriveSessionKeys(nullptr, 1, secret.data(), server.data(), client.data(), &reply, &request));
  const KeySet *keys = GetKeySet();
  ASSERT_NE(nullptr, keys);
  Bytes input = secret;
  input.insert(input.end(), server.begin(), server.end());
  input.insert(input.end(), client.begin(), client.end());
  // L is the first derivation letter of the current key set. Round 0 hashes the fill 'L' once,
  // zero-padded to 16 bytes, round 1 'L'+1 twice, and so on; three 16-byte MD5 outputs give 48
  // bytes, which is 96 hex digits.
  std::string m = qxtest::Python(
      "s,sr,cr=d[:40],d[40:60],d[60:80]\n"
      "L=ord('" + std::string(1, keys->derivationLetters[0]) + "')\n"
      "M=b''\n"
      "for i in range(3):\n"
      "  fill=(bytes([L+i])*(i+1)).ljust(16,b'\\0')\n"
      "  M+=hashlib.md5(s+hashlib.sha1(fill+s+sr+cr).digest()).digest()\n"
      "print(M.hex(),end='')\n",
      input);
  ASSERT_EQ(96u, m.size()) << m;
  // In bytes of M, the reply key is 0-7 then 16-23, the request key is 8-15 then 24-31, and the
  // MAC keys are 32-39 for the reply and 40-47 for the request.
  EXPECT_EQ(m.substr(0, 16) + m.substr(32, 16), Hex(reply.keyBytes, 16));
  EXPECT_EQ(m.substr(16, 16) + m.substr(48, 16), Hex(request.keyBytes, 16));
  EXPECT_EQ(m.substr(64, 16), Hex(reply.macKey, 8));
  EXPECT_EQ(m.substr(80, 16), Hex(request.macKey, 8));
  EXPECT_EQ(1, reply.algorithm);
  EXPECT_EQ(16u, request.keyLength);

  ProviderKey again{}, againRequest{};
  ASSERT_EQ(0, BuiltinDeriveSessionKeys(nullptr, 1, secret.data(), server.data(), client.data(), &again,
                                        &againRequest));
  // The same inputs derive the same keys.
  EXPECT_EQ(0, std::memcmp(again.keyBytes, reply.keyBytes, 16));
  FreeProviderKey(&reply);
  FreeProviderKey(&request);
  FreeProviderKey(&again);
  FreeProviderKey(&againRequest);
  // FreeProviderKey leaves keyBytes null after releasing it.
  EXPECT_EQ(nullptr, reply.keyBytes);

  // 4, the key algorithm, is refused as a data algorithm.
  EXPECT_EQ(QX_CRYPTO_BAD_DATA_ALGORITHM,
            BuiltinDeriveSessionKeys(nullptr, 4, secret.data(), server.data(), client.data(), &reply, &request));
}

TEST(BuiltinRsa, GeneratedKeyRoundTripsAndHasTheExpectedShape) {
  ProviderPublicKey pub{};
  ProviderPrivateKey priv{};
  // Algorithm 4 is the RSA key algorithm. Its public key is the bare 84-byte modulus, 84 * 8 = 672
  // bits.
  ASSERT_EQ(0, BuiltinGenerateKeyPair(nullptr, 4, &pub, &priv));
  EXPECT_EQ(4, pub.algorithm);
  EXPECT_EQ(84u, pub.keyLength);
  // A top byte of at least 0x80 means all 672 bits of the modulus are used.
  EXPECT_GE(pub.keyBytes[0], 0x80);  // a full 672-bit modulus
  // The private text holds a line feed followed by the modulus in hex. That part is lowercased to
  // match Hex, and textLength counts the terminator.
  ASSERT_NE(nullptr, std::strchr(priv.text, '\n'));
  EXPECT_EQ(std::strlen(priv.text) + 1, priv.textLength);
  EXPECT_EQ(Hex(pub.keyBytes, pub.keyLength), [&] {
    std::string n = std::strchr(priv.text, '\n') + 1;
    for (char &c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
  }());

  Bytes secret = qxtest::Pattern(40, 9);
  uint8_t *cipher = nullptr;
  uint32_t cipherLength = 0;
  ASSERT_EQ(0, BuiltinPublicEncrypt(nullptr, &pub, secret.data(), 40, &cipher, &cipherLength));
  // The ciphertext is as long as the modulus.
  EXPECT_EQ(84u, cipherLength);
  uint8_t *plain = nullptr;
  uint32_t plainLength = 0;
  ASSERT_EQ(0, BuiltinPrivateDecrypt(nullptr, &priv, cipher, cipherLength, &plain, &plainLength));
  EXPECT_EQ(secret, Bytes(plain, plain + plainLength));
  std::free(plain);
  // One changed byte makes OAEP decoding fail, and the output pointer is left null.
  cipher[10] ^= 1;
  EXPECT_EQ(QX_CRYPTO_FAILED, BuiltinPrivateDecrypt(nullptr, &priv, cipher, cipherLength, &plain, &plainLength));
  EXPECT_EQ(nullptr, plain);
  std::free(cipher);
  // OAEP with SHA-1 leaves room for at most 42 bytes under 672 bits.
  Bytes big(43, 1);
  EXPECT_EQ(QX_CRYPTO_FAILED, BuiltinPublicEncrypt(nullptr, &pub, big.data(), 43, &cipher, &cipherLength));

  ProviderPrivateKey broken = priv;
  std::string noLineFeed = "ABCDEF";
  broken.text = &noLineFeed[0];
  // Without a line feed or a terminator within textLength, the private key is refused.
  broken.textLength = static_cast<uint32_t>(noLineFeed.size());  // not terminated within the length
  EXPECT_EQ(QX_CRYPTO_FAILED, BuiltinPrivateDecrypt(nullptr, &broken, secret.data(), 40, &plain, &plainLength));
  FreeProviderPublicKey(&pub);
  FreeProviderPrivateKey(&priv);
}

// The openssl program deciphers what BuiltinPublicEncrypt made under its key:
// OAEP with SHA-1 and MGF1-SHA-1, exponent 3.
TEST(BuiltinRsa, OpensslDecryptsPublicEncryptOutput) {
  char dir[] = "/tmp/qxrsaXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string pem = std::string(dir) + "/key.pem";
  // The key size and exponent match what BuiltinGenerateKeyPair makes, so the provider's OAEP can
  // be checked against openssl.
  ASSERT_EQ(0, qxtest::RunProcess({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:672",
                                   "-pkeyopt", "rsa_keygen_pubexp:3", "-out", pem})
                   .status);
  qxtest::ProcessResult mod = qxtest::RunProcess({"openssl", "rsa", "-in", pem, "-noout", "-modulus"});
  ASSERT_EQ(0, mod.status);
  // openssl prints the modulus as "Modulus=<hex>"; the hex is taken after '=' with its trailing
  // line ends removed.
  std::string hex = mod.out.substr(mod.out.find('=') + 1);
  hex.erase(hex.find_last_not_of("\r\n") + 1);
  Bytes n = qxtest::Unhex(hex);
  // Only the algorithm and the modulus are given, with no exponent.
  ProviderPublicKey pub{4, n.data(), static_cast<uint32_t>(n.size())};
  Bytes secret = qxtest::Pattern(40, 5);
  uint8_t *cipher = nullptr;
  uint32_t cipherLength = 0;
  ASSERT_EQ(0, BuiltinPublicEncrypt(nullptr, &pub, secret.data(), 40, &cipher, &cipherLength));
  qxtest::ProcessResult r = qxtest::RunProcess(
      {"openssl", "pkeyutl", "-decrypt", "-inkey", pem, "-pkeyopt", "rsa_padding_mode:oaep", "-pkeyopt",
       "rsa_oaep_md:sha1", "-pkeyopt", "rsa_mgf1_md:sha1"},
      std::string(reinterpret_cast<char *>(cipher), cipherLength));
  std::free(cipher);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(Hex(secret), Hex(qxtest::FromStr(r.out)));
  // The temporary key and directory are removed only if no ASSERT ended the test first.
  unlink(pem.c_str());
  rmdir(dir);
}

TEST(BuiltinRsa, WrongAlgorithmsAllocateNothing) {
  Bytes n(84, 0xC5);
  ProviderPublicKey pub{1, n.data(), 84};
  // out and len start at non-zero values, so the checks show that the refusal clears both without
  // allocating.
  uint8_t *out = reinterpret_cast<uint8_t *>(1);
  uint32_t len = 5;
  EXPECT_EQ(QX_CRYPTO_BAD_KEY_ALGORITHM, BuiltinPublicEncrypt(nullptr, &pub, n.data(), 10, &out, &len));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0u, len);
  ProviderPublicKey genPub{};
  ProviderPrivateKey genPriv{};
  EXPECT_EQ(QX_CRYPTO_BAD_KEY_ALGORITHM, BuiltinGenerateKeyPair(nullptr, 1, &genPub, &genPriv));
  // A private key of algorithm 1 with no text is refused by its algorithm.
  ProviderPrivateKey priv{1, nullptr, 0};
  EXPECT_EQ(QX_CRYPTO_BAD_KEY_ALGORITHM, BuiltinPrivateDecrypt(nullptr, &priv, n.data(), 84, &out, &len));
}

TEST(BuiltinProvider, CapabilitiesChecksAndRandomBytes) {
  int32_t keyAlgorithm = 0, dataAlgorithm = 0;
  EXPECT_EQ(0, BuiltinGetCapabilities(&keyAlgorithm, &dataAlgorithm));
  EXPECT_EQ(4, keyAlgorithm);
  EXPECT_EQ(1, dataAlgorithm);
  for (int code : {-1, 0, 1, 2, 3, 4, 5}) {
    // Only the low byte of each result is compared.
    EXPECT_EQ(code == 1 ? 1 : 0, BuiltinIsDataAlgorithm(code) & 0xFF) << code;
    EXPECT_EQ(code == 4 ? 1 : 0, BuiltinCheckKeyAlgorithm(code) & 0xFF) << code;
  }
  uint8_t a[20] = {}, b[20] = {};
  EXPECT_EQ(0, BuiltinRandomBytes(nullptr, 20, a));
  EXPECT_EQ(0, BuiltinRandomBytes(nullptr, 20, b));
  // Two 20-byte draws match only with a chance of 2^-160.
  EXPECT_NE(0, std::memcmp(a, b, 20));
  const QXEncryptProvider &t = BuiltinEncryptProvider();
  // In the built-in table, the test-value entry and the data-algorithm check point to the same
  // function.
  EXPECT_EQ(0, t.boundFromLibrary);
  EXPECT_EQ(t.ProviderTestValue, t.ProviderCheckDataAlgorithm);
}

// Single DES comes from the kit's private library context: the process's
// default context stays without the legacy provider.
TEST(BuiltinProvider, DefaultLibraryContextStaysWithoutDes) {
  uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8}, iv[8] = {}, out[16];
  size_t n = 0;
  // Eight bytes of input give 16 with full-block padding, which shows DES works through the kit's
  // own context.
  ASSERT_TRUE(DesCbc(true, key, iv, key, 8, out, &n));
  EXPECT_EQ(16u, n);
  // If the system configuration itself loads the legacy provider, the default context would offer
  // DES regardless, so the test is skipped.
  if (qxtest::RunProcess({"openssl", "list", "-providers"}).out.find("legacy") != std::string::npos) {
    GTEST_SKIP() << "the system's OpenSSL configuration loads the legacy provider itself";
  }
  // A null library context means the process default, which must not find DES-CBC.
  EVP_CIPHER *des = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
  EXPECT_EQ(nullptr, des);
  EVP_CIPHER_free(des);
}

}  // namespace
