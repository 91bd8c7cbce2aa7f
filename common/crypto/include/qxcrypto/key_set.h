// The kit's key set: every built-in key of the old ciphers and scramblers that
// the server shares with its clients.
//
//   keyBlock1 .. keyBlock5  24-byte key blocks (bytes 0-7 DES key, 8-15 IV,
//                           16-23 unused by the cipher). Block 1 is the general
//                           password key; blocks 4 and 5 protect stored
//                           password values.
//   scramblerKey1           numeric key of the text scrambler for password
//                           values of older servers.
//   menuKeyText             25-character text from which the scrambler key of
//                           SQL-menu and process passwords is derived.
//   identityKeyText         20-character text that enciphers the stored client
//                           identity and the XML text of the XML entry calls.
//   innerIV                 fixed 8-byte IV of the inner text-cipher layer.
//   derivationLetters       three consecutive letters that fill the session-key
//                           derivation rounds.
//
// Each key has one default, defined in key_set.cpp and nowhere else. A
// deployment overrides them with a key-set file named by the environment
// variable QXKEYSETFILE: lines "name = value" ('#' starts a comment line);
// key blocks and the IV in hexadecimal (48 and 16 digits), the scrambler key
// in decimal, the texts and letters as they stand (exact lengths). Keys the
// file does not name keep their defaults. A file that cannot be read or holds
// a line that does not parse makes the key set unavailable: the routines that
// need a key then fail (9015) instead of falling back to the defaults, and
// the message names the setting, the file and the cause (KeySetProblem).
//
// Every kit library that speaks the old forms (qxapi70, qxxmlutil70, qxjni70)
// and the test server read the key set through this one module. Key values
// are never logged; errors name the line, never its value.
#ifndef QX_CRYPTO_KEY_SET_H
#define QX_CRYPTO_KEY_SET_H

#include <cstdint>
#include <string>

namespace qx {
namespace crypto {

constexpr int kKeyBlockCount = 5;
constexpr int kKeyBlockSize = 24;
constexpr int kMenuKeyTextLength = 25;
constexpr int kIdentityKeyTextLength = 20;

struct KeySet {
  uint8_t keyBlock[kKeyBlockCount][kKeyBlockSize];  // keyBlock[0] is block 1
  uint32_t scramblerKey1;
  char menuKeyText[kMenuKeyTextLength + 1];
  char identityKeyText[kIdentityKeyTextLength + 1];
  uint8_t innerIV[8];
  char derivationLetters[4];
};

// The error of a routine that needs a key while the key set is unavailable.
constexpr int32_t kKeySetUnavailable = 9015;

// The environment variable that names a key-set file.
constexpr const char *kKeySetFileVariable = "QXKEYSETFILE";

// The process key set: the defaults with the overrides of the key-set file,
// read once. Null when the named file cannot be used.
const KeySet *GetKeySet();

// Why the process key set is unavailable, for the text appended to message
// 9015: the variable, the file and the cause ("QXKEYSETFILE /etc/qx/keys: Is
// a directory", "... : line 3 is not a key setting"). Empty while it is
// available.
const char *KeySetProblem();

// The text to append to message `number` of a routine that needed a key:
// for 9015 while the key set is unavailable, `context` followed by
// KeySetProblem(); else `context` alone.
std::string KeySetErrorText(int32_t number, const char *context = "");

// The defaults alone.
const KeySet &DefaultKeySet();

// Applies the lines of a key-set file text over *keys. On a bad line returns
// false and sets *badLine to its number (1-based); *keys is then unchanged.
bool ApplyKeySetText(const std::string &text, KeySet *keys, int *badLine);

// Reads a key-set file over the defaults. False when the file cannot be read
// or does not parse (*badLine is 0 for a file that cannot be read, and errno
// then says why: a directory gives EISDIR).
bool LoadKeySetFile(const char *path, KeySet *keys, int *badLine);

// A copy of key block n (1 to 5) of the process key set; false when the key
// set is unavailable or n is out of range.
bool GetKeyBlock(int n, uint8_t out[kKeyBlockSize]);

}  // namespace crypto
}  // namespace qx

#endif
