// The server half of the session-key exchange and of enciphered calls, for
// the loopback test server, written on OpenSSL alone (it shares only the key
// set's derivation letters with the kit).
//
// Protocols 8 to 12 are served (control records of their generation).
// The server owns an RSA key pair (672 bits, exponent 3). Procedure 95 takes
// the client's 20 random bytes and answers with 20 of its own and a new key
// serial; procedure 96 takes the 40-byte secret enciphered under the public
// key (OAEP with SHA-1), derives the two session keys of that serial (SHA-1
// and MD5 rounds into 48 bytes of key material) and proves them by sending
// the serial as an XDR int enciphered under the reply key. An enciphered call
// names its serial in the envelope; its payload is DES-CBC with a 24-byte
// HMAC-MD5 trailer, deciphered with the request key, and the reply is
// enciphered with the reply key.
//
// Tests steer it: forget every key (enciphered calls are then refused with
// AUTH_REJECTEDCRED, which makes a client renew its key), turn encryption off
// (AUTH_BADCRED), prove a wrong serial, and spoil the next sealed replies.
#ifndef QXTEST_CRYPTO_HALF_H
#define QXTEST_CRYPTO_HALF_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qxtest/rpc_server.h"

namespace qxtest {

// One enciphered call as the server opened it.
struct OpenedCall {
  uint32_t procedure = 0;  // without the enciphered bit
  uint32_t version = 0;
  int32_t keySerial = 0;
  std::vector<uint8_t> plain;  // the deciphered request bytes
};

// How the next sealed replies are spoiled.
enum class Spoil {
  None,
  FlipByte,   // one byte of the payload changed: the check value fails
  CutShort,   // the payload cut below one block and the trailer
  NotBlocks,  // the payload's length no multiple of the block size
};

class CryptoHalf : public Envelope {
 public:
  static constexpr int32_t kKeyAlgorithm = 4;   // RSA, exponent 3
  static constexpr int32_t kDataAlgorithm = 1;  // DES-CBC with HMAC-MD5

  CryptoHalf();
  ~CryptoHalf() override;
  CryptoHalf(const CryptoHalf &) = delete;
  CryptoHalf &operator=(const CryptoHalf &) = delete;

  // False when OpenSSL could not give the key pair or the ciphers.
  bool ok() const { return ok_; }
  // The public key as server-information option 129 carries it: the
  // modulus, big-endian.
  std::vector<uint8_t> PublicKey() const { return modulus_; }

  // Serves procedures 95 and 96 of `server` and opens its enciphered calls.
  static void Install(RpcServer &server, const std::shared_ptr<CryptoHalf> &half);

  Reply ExchangeKey(const RpcCall &call);
  Reply ConfirmKey(const RpcCall &call);
  bool Open(const RpcCall &call, RpcCall *inner, Reply *refusal) override;
  void Seal(const RpcCall &call, Reply *reply) override;

  void ForgetKeys();
  void SetEncryptionOff(bool off);
  void SetWrongProof(bool wrong);
  void SpoilReplies(Spoil how, int count);

  std::vector<OpenedCall> Opened() const;
  int Exchanges() const;  // key sets agreed (procedure 96 answered with a proof)
  size_t KeyCount() const;

  // The payload cipher of one direction: key (8), IV (8) and MAC key (8).
  struct DirectionKey {
    uint8_t key[8];
    uint8_t iv[8];
    uint8_t mac[8];
  };
  // Payload cipher on OpenSSL: DES-CBC of the data, then of its HMAC-MD5,
  // both from the key's IV. False on an OpenSSL failure or, for Decipher, a
  // payload that is short, not in blocks, or fails its check value.
  static bool Encipher(const DirectionKey &key, const std::vector<uint8_t> &plain,
                       std::vector<uint8_t> *out);
  static bool Decipher(const DirectionKey &key, const std::vector<uint8_t> &data,
                       std::vector<uint8_t> *out);

  // Opens a text enciphered under a key text with its digest in front (the
  // form of the XML entry calls' values): base64 lines; the MD5 of the rest
  // in the first 16 bytes; the payload cipher under the key text's first 8
  // bytes and next 8 as IV, with a zero MAC key; then the inner layer (its
  // key in the last 8 bytes, the key set's fixed IV); the text before its
  // 32-bit little-endian length. False when any step fails or the key set
  // is unavailable.
  static bool OpenKeyText(const std::string &sealed, const char *keyText, std::string *plain);

 private:
  struct Pending {
    uint8_t clientRandom[20];
    uint8_t serverRandom[20];
  };
  struct KeyPair {
    DirectionKey request;
    DirectionKey reply;
  };

  // Opens the sealed secret of `serial`, keeps its keys and gives the
  // enciphered proof; false when the serial or the secret is unknown.
  bool Confirm(int32_t serial, const std::vector<uint8_t> &sealed, std::vector<uint8_t> *proof);

  bool ok_ = false;
  void *keyPair_ = nullptr;  // EVP_PKEY
  std::vector<uint8_t> modulus_;
  mutable std::mutex lock_;
  int32_t nextSerial_ = 0x5150;
  std::map<int32_t, Pending> pending_;
  std::map<int32_t, KeyPair> keys_;
  std::vector<OpenedCall> opened_;
  int exchanges_ = 0;
  bool encryptionOff_ = false;
  bool wrongProof_ = false;
  Spoil spoil_ = Spoil::None;
  int spoilCount_ = 0;
};

}  // namespace qxtest

#endif
