// Enciphered XDR blobs: the deciphered payload is the record's XDR encoding
// byte for byte, and encode, decipher and decode failures give their numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto_test_util.h"
#include "qxcrypto/xdr_blob.h"

using namespace qx::crypto;
using qxtest::Bytes;
using qxtest::Hex;

namespace {

struct Sample {
  int32_t number;
  char *text;
};

bool_t XdrSample(XDR *stream, Sample *s) {
  return qxrpc_xdr_int(stream, &s->number) && qxrpc_xdr_string(stream, &s->text, QXRPC_NO_MAXIMUM);
}

// Sizes fine, then fails halfway through the real encoding (its second run).
int g_runs = 0;
bool_t XdrFailsHalfway(XDR *stream, Sample *s) { return qxrpc_xdr_int(stream, &s->number) && ++g_runs < 2; }
// Fails already while it is sized.
bool_t XdrAlwaysFails(XDR *, Sample *) { return FALSE; }
bool_t XdrNothing(XDR *, Sample *) { return TRUE; }

xdrproc_t Routine(bool_t (*f)(XDR *, Sample *)) { return reinterpret_cast<xdrproc_t>(f); }

struct Keyed {
  Bytes bytes = qxtest::Unhex("00112233445566778899aabbccddeeff");
  ProviderKey key{bytes.data(), 16, {1, 2, 3, 4, 5, 6, 7, 8}, 1};
};

TEST(XdrBlob, PayloadIsTheRecordsEncoding) {
  Keyed k;
  char text[] = "abcde";
  Sample in{-2, text};
  uint8_t *blob = nullptr;
  uint32_t blobLength = 0;
  ASSERT_EQ(0, EncryptXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key, Routine(XdrSample), &in, &blob,
                              &blobLength));
  uint8_t *plain = nullptr;
  uint32_t plainLength = 0;
  ASSERT_EQ(0, BuiltinDecryptPayload(nullptr, &k.key, blob, blobLength, &plain, &plainLength));
  // int -2, then length 5 and "abcde" padded to 8 bytes.
  EXPECT_EQ("fffffffe" "00000005" "6162636465000000", Hex(plain, plainLength));
  std::free(plain);

  Sample out{0, nullptr};
  ASSERT_EQ(0, DecryptXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key, Routine(XdrSample), blob, blobLength, &out));
  EXPECT_EQ(-2, out.number);
  EXPECT_STREQ("abcde", out.text);
  qxrpc_xdr_free(nullptr, Routine(XdrSample), &out);

  // Tampered: the provider's 9004, the record untouched.
  blob[3] ^= 0x40;
  Sample untouched{42, nullptr};
  EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE,
            DecryptXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key, Routine(XdrSample), blob, blobLength, &untouched));
  EXPECT_EQ(42, untouched.number);
  std::free(blob);
}

TEST(XdrBlob, EncodeFailuresHandBackNothing) {
  Keyed k;
  Sample in{1, nullptr};
  uint8_t *blob = reinterpret_cast<uint8_t *>(1);
  uint32_t blobLength = 9;
  EXPECT_EQ(kXdrBlobEncodeFailed, EncryptXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key,
                                                 Routine(XdrFailsHalfway), &in, &blob, &blobLength));
  EXPECT_EQ(nullptr, blob);
  EXPECT_EQ(0u, blobLength);
  for (auto routine : {XdrNothing, XdrAlwaysFails}) {
    EXPECT_EQ(kXdrBlobEmpty,
              EncryptXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key, Routine(routine), &in, &blob, &blobLength));
    EXPECT_EQ(nullptr, blob);
  }
  ProviderKey wrong = k.key;
  wrong.algorithm = 5;
  EXPECT_EQ(QX_CRYPTO_BAD_DATA_ALGORITHM,
            EncryptXDRBlob(&BuiltinEncryptProvider(), nullptr, &wrong, Routine(XdrSample), &in, &blob, &blobLength));
  EXPECT_EQ(nullptr, blob);
}

// Bytes that decipher but do not decode fail the call (never success with a
// half-filled record); what was decoded is released by the runtime's free.
TEST(XdrBlob, UndecodableReplyIsAnError) {
  Keyed k;
  // A number, then a string length of 100 with only 4 bytes behind it.
  Bytes plain = qxtest::Unhex("00000007" "00000064" "61626364");
  uint8_t *blob = nullptr;
  uint32_t blobLength = 0;
  ASSERT_EQ(0, BuiltinEncryptPayload(nullptr, &k.key, plain.data(), static_cast<uint32_t>(plain.size()), &blob,
                                     &blobLength));
  Sample out{0, nullptr};
  EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE,
            DecryptXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key, Routine(XdrSample), blob, blobLength, &out));
  EXPECT_EQ(7, out.number);
  qxrpc_xdr_free(nullptr, Routine(XdrSample), &out);
  std::free(blob);
}


// The provider table with the built-in cipher behind other entry points, as
// an outside library's table is: the kept-buffer routines take its
// allocating path.
QXEncryptProvider OutsideLikeProvider() {
  QXEncryptProvider table = BuiltinEncryptProvider();
  table.ProviderEncrypt = [](ProviderState *s, const ProviderKey *key, const uint8_t *data, uint32_t length,
                             uint8_t **out, uint32_t *outLength) {
    return BuiltinEncryptPayload(s, key, data, length, out, outLength);
  };
  table.ProviderDecrypt = [](ProviderState *s, const ProviderKey *key, const uint8_t *data, uint32_t length,
                             uint8_t **out, uint32_t *outLength) {
    return BuiltinDecryptPayload(s, key, data, length, out, outLength);
  };
  return table;
}

// Sealed in a kept buffer: the same bytes as EncryptXDRBlob, with the
// built-in cipher in place and with an outside table; the buffer grows once
// and is reused by smaller records; opened in place, the plain bytes are
// wiped once decoded.
TEST(XdrBlob, KeptBufferSealsTheSameBytesAndIsReused) {
  Keyed k;
  std::string longText(3000, 'x');
  char shortText[] = "abcde";
  const QXEncryptProvider outside = OutsideLikeProvider();
  for (const QXEncryptProvider *provider : {&BuiltinEncryptProvider(), &outside}) {
    SCOPED_TRACE(provider == &outside ? "outside" : "built-in");
    BlobBuffer kept{};
    const uint8_t *firstBlock = nullptr;
    for (char *text : {&longText[0], shortText}) {
      Sample in{-2, text};
      uint8_t *blob = nullptr;
      uint32_t blobLength = 0;
      ASSERT_EQ(0, EncryptXDRBlob(provider, nullptr, &k.key, Routine(XdrSample), &in, &blob, &blobLength));
      uint32_t sealed = 0;
      ASSERT_EQ(0, SealXDRBlob(provider, nullptr, &k.key, Routine(XdrSample), &in, &kept, &sealed));
      EXPECT_EQ(Hex(blob, blobLength), Hex(kept.bytes, sealed));
      std::free(blob);
      if (firstBlock == nullptr) firstBlock = kept.bytes;
      EXPECT_EQ(firstBlock, kept.bytes);  // not made again for the smaller record
      EXPECT_GE(kept.capacity, 8 + longText.size());

      Sample out{0, nullptr};
      ASSERT_EQ(0, OpenXDRBlob(provider, nullptr, &k.key, Routine(XdrSample), kept.bytes, sealed, &out));
      EXPECT_EQ(-2, out.number);
      EXPECT_STREQ(text, out.text);
      qxrpc_xdr_free(nullptr, Routine(XdrSample), &out);
      if (provider != &outside) {
        size_t plain = 8 + (std::strlen(text) + 3) / 4 * 4;
        EXPECT_EQ(std::string(plain, '\0'), std::string(reinterpret_cast<char *>(kept.bytes), plain));
      }
    }
    ReleaseBlobBuffer(&kept);
    EXPECT_EQ(nullptr, kept.bytes);
    EXPECT_EQ(0u, kept.capacity);
  }
}

TEST(XdrBlob, KeptBufferFailuresGiveTheirNumbers) {
  Keyed k;
  char text[] = "abcde";
  Sample in{1, text};
  BlobBuffer kept{};
  uint32_t sealed = 7;
  g_runs = 0;
  EXPECT_EQ(kXdrBlobEncodeFailed, SealXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key,
                                              Routine(XdrFailsHalfway), &in, &kept, &sealed));
  EXPECT_EQ(0u, sealed);
  EXPECT_EQ(kXdrBlobEmpty,
            SealXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key, Routine(XdrNothing), &in, &kept, &sealed));
  ProviderKey wrong = k.key;
  wrong.algorithm = 5;
  EXPECT_EQ(QX_CRYPTO_BAD_DATA_ALGORITHM,
            SealXDRBlob(&BuiltinEncryptProvider(), nullptr, &wrong, Routine(XdrSample), &in, &kept, &sealed));
  EXPECT_EQ(0u, sealed);
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT,
            SealXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key, Routine(XdrSample), &in, nullptr, &sealed));

  // Tampered: the provider's 9004, the record untouched.
  ASSERT_EQ(0, SealXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key, Routine(XdrSample), &in, &kept, &sealed));
  kept.bytes[3] ^= 0x40;
  Sample untouched{42, nullptr};
  EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE,
            OpenXDRBlob(&BuiltinEncryptProvider(), nullptr, &k.key, Routine(XdrSample), kept.bytes, sealed, &untouched));
  EXPECT_EQ(42, untouched.number);
  ReleaseBlobBuffer(&kept);
}

}  // namespace
