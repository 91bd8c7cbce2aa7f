/*
 * Makes a per-host client identity, keeps it enciphered in the registry, and attaches it with
 * other client properties to outgoing control records. MakeClientId builds the 30-character text
 * from the resolved host name, wall-clock seconds, milliseconds since load and a locked counter.
 * LoadApiSourceId reuses a stored identity made for this host, and otherwise clears the value or
 * writes a new one, giving up after two writes per session. AddClientProps holds
 * ClientIdentityLock while it loads the identity or falls back to the client host. It then adds
 * heap copies of the texts, which FreeClientProps releases.
 */
#include "client_identity.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "qx/qxstatus.h"
#include "qx/utl/osprim.h"
#include "qx/utl/regconfig.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

namespace qxapi {
namespace {

constexpr const char *kIdentityValue = "apiSourceID";
constexpr size_t kHostNameMax = 64;
constexpr size_t kStoredIdentityMax = 128;
constexpr size_t kStoredTextMax = 511;
constexpr int32_t kIdentityTextMode = 0;

// The 64 letters that Pack's 6-bit indexes (0 to 63) select.
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789#_";

// The clock value of identities: milliseconds since the library was loaded.
const std::chrono::steady_clock::time_point kLoaded = std::chrono::steady_clock::now();

// Writes `count` letters (at most 6) of the 6-bit packing of `value`.
char *Pack(uint32_t value, int count, char *out) {
  uint8_t b0 = value & 0xff, b1 = (value >> 8) & 0xff, b2 = (value >> 16) & 0xff,
          b3 = (value >> 24) & 0xff;
  // The bytes are split into 6-bit groups starting at the top of b0. For example, value 1 gives
  // indexes 0, 16, 0, 0, 0, 0, so six letters are "AQAAAA". The sixth index holds only b3's low
  // two bits.
  const unsigned indexes[6] = {static_cast<unsigned>(b0 >> 2),
                               static_cast<unsigned>(((b0 & 3) << 4) | (b1 >> 4)),
                               static_cast<unsigned>(((b1 & 15) << 2) | (b2 >> 6)),
                               static_cast<unsigned>(b2 & 63),
                               static_cast<unsigned>(b3 >> 2),
                               static_cast<unsigned>((b3 & 3) << 4)};
  // With count 4 only b0 to b2 are written, so just the counter's low 24 bits appear.
  for (int i = 0; i < count; ++i) *out++ = kLetters[indexes[i]];
  return out;
}

// Copies at most size-1 bytes and always terminates `to`; size must be at least 1.
void CopyCut(char *to, size_t size, const char *from) {
  size_t length = strnlen(from, size - 1);
  std::memmove(to, from, length);
  to[length] = '\0';
}

// The host's official name (at most 64 characters); false when the host's
// own name does not resolve.
bool OfficialHostName(char *out) {
  char name[256] = "";
  // Passing size-1 keeps the last zero byte, because a truncated name may come back unterminated.
  if (gethostname(name, sizeof name - 1) != 0) return false;
  QXHostEntry entry{};
  int error = 0;
  if (osgethostbyname_r(name, &entry, nullptr, 0, &error) == nullptr || entry.h_name == nullptr)
    return false;
  // Names longer than 64 characters are cut, and IdentityOfStoredText compares at the same length.
  CopyCut(out, kHostNameMax + 1, entry.h_name);
  return true;
}

uint32_t NextCounter() {
  static bool started = false;
  static uint32_t counter = 0;
  osmutexlock(&ClientIdCounterLock);
  if (!started) {
    // Seeded once from rand(), so the counters of separate processes start at different points.
    // Later values step by one and wrap at 2^32.
    counter = static_cast<uint32_t>(std::rand());
    started = true;
  }
  uint32_t value = counter++;
  osmutexunlock(&ClientIdCounterLock);
  return value;
}

void FreeSecretText(char *&text) {
  if (text != nullptr) {
    // Wipes the deciphered text before freeing it, so the stored identity does not linger in freed
    // memory.
    OPENSSL_cleanse(text, std::strlen(text));
    std::free(text);
    text = nullptr;
  }
}

// The identity of a stored plain text "1,<host>,<identity>" when it was made
// for `host`.
bool IdentityOfStoredText(const char *plain, const char *host, char *identity) {
  const char *firstComma = std::strchr(plain, ',');
  if (firstComma == nullptr) return false;
  const char *secondComma = std::strchr(firstComma + 1, ',');
  if (secondComma == nullptr) return false;
  // For "1,web1,APxyz" with host "web1", storedHost is "web1" and identity becomes "APxyz". The
  // leading field is not checked.
  std::string storedHost(firstComma + 1,
                         std::min<size_t>(secondComma - firstComma - 1, kHostNameMax));
  if (storedHost != host || secondComma[1] == '\0') return false;
  CopyCut(identity, kStoredIdentityMax + 1, secondComma + 1);
  return true;
}

bool AddTextProp(QXPropList *list, uint32_t tag, const char *text) {
  char *copy = strdup(text);
  if (copy == nullptr) return false;
  // The caller must have made room; AddClientProps allocates three extra slots.
  QXPropStruct &item = list->items[list->count++];
  item = QXPropStruct{};
  item.propertyTag = tag;
  item.value.dataType = QX_DATA_TYPE_CHAR;
  item.value.value.text = copy;
  return true;
}

}  // namespace

void FormatClientId(const char *prefix, const char *hostName, uint32_t seconds, uint32_t clock,
                    uint32_t counter, char *out) {
  char *at = out;
  // A one-letter prefix "X" becomes "X_".
  if (prefix == nullptr || prefix[0] == '\0') {
    *at++ = 'I';
    *at++ = 'D';
  } else {
    *at++ = prefix[0];
    *at++ = prefix[1] != '\0' ? prefix[1] : '_';
  }
  std::string digits;
  for (const char *p = hostName; *p != '\0'; ++p)
    digits += static_cast<char>('0' + static_cast<signed char>(*p) % 10);
  // Keeps the last 12 digits and pads short results with trailing zeros, so "9189" becomes
  // "918900000000".
  if (digits.size() > 12) digits.erase(0, digits.size() - 12);
  digits.resize(12, '0');
  std::memcpy(at, digits.data(), 12);
  at += 12;
  at = Pack(seconds, 6, at);
  at = Pack(clock, 6, at);
  // The result is 2 + 12 + 6 + 6 + 4 = 30 letters (kClientIdLength), and `out` needs 31 bytes.
  at = Pack(counter, 4, at);
  *at = '\0';
}

void MakeClientHost(QXSessionState *session, const QXControlStruct *control) {
  // Made once per session.
  if (session->clientHost[0] != '\0') return;
  const QXServerProfile *profile = FindServerProfile(session, control->server);
  // In this case the identity itself serves as the client host, with no address lookup.
  if (session->sessionVariable7 == 9 && profile != nullptr && profile->wantsClientProps == 0) {
    CopyCut(session->clientHost, sizeof session->clientHost, session->clientId);
    return;
  }
  char name[256] = "";
  if (gethostname(name, sizeof name - 1) != 0) return;
  const char *address = oshostaddress(name);
  if (address != nullptr) CopyCut(session->clientHost, sizeof session->clientHost, address);
}

bool MakeClientId(const char *prefix, char *out) {
  char host[kHostNameMax + 1];
  if (!OfficialHostName(host)) return false;
  auto clock = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - kLoaded);
  FormatClientId(prefix, host, static_cast<uint32_t>(std::time(nullptr)),
                 static_cast<uint32_t>(clock.count()), NextCounter(), out);
  return true;
}

bool StoreApiSourceId(QXSessionState *session, const char *text) {
  if (std::strlen(text) > kStoredTextMax) return false;
  // Counted before the registry calls, so failed writes also use up LoadApiSourceId's two
  // attempts.
  ++session->identityWrites;
  return regcreateserverkey(nullptr) != 0 &&
         regwriteserverstring(nullptr, kIdentityValue, text) != 0;
}

void LoadApiSourceId(QXSessionState *session) {
  const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
  if (keys == nullptr) return;
  // Every pass either takes an identity, or writes the registry; two writes
  // end the attempts of this session.
  while (session->clientId[0] == '\0' && session->identityWrites <= 1) {
    char host[kHostNameMax + 1];
    if (!OfficialHostName(host)) return;
    char stored[QX_REG_SERVER_STRING_SIZE] = "";
    if (regreadserverstring(nullptr, kIdentityValue, stored) != 0 && stored[0] != '\0') {
      char *plain = nullptr;
      char identity[kStoredIdentityMax + 1] = "";
      bool usable =
          qx::crypto::DecryptTextWithKey(kIdentityTextMode, stored, keys->identityKeyText,
                                         &plain) == 0 &&
          plain != nullptr && IdentityOfStoredText(plain, host, identity);
      FreeSecretText(plain);
      if (usable) {
        CopyCut(session->clientId, sizeof session->clientId, identity);
        return;
      }
      // Clears the value so that the next pass finds it empty and makes a new identity. This is
      // the first write, so that pass is still allowed.
      StoreApiSourceId(session, "");
      continue;
    }
    char identity[kClientIdLength + 1];
    if (!MakeClientId("AP", identity)) return;
    char text[kStoredTextMax + 1];
    // The layout IdentityOfStoredText parses: "1,<host>,<identity>".
    std::snprintf(text, sizeof text, "%d%c%s%c%s", 1, ',', host, ',', identity);
    char *sealed = nullptr;
    bool stored_ok =
        qx::crypto::EncryptTextWithKey(kIdentityTextMode, text, keys->identityKeyText, &sealed) ==
            0 &&
        sealed != nullptr && StoreApiSourceId(session, sealed);
    OPENSSL_cleanse(text, sizeof text);
    std::free(sealed);
    // The identity is kept only once stored. Otherwise the session stays without one, and
    // AddClientProps uses the client host instead.
    if (stored_ok) CopyCut(session->clientId, sizeof session->clientId, identity);
    return;
  }
}

int32_t AddClientProps(QXSessionState *session, WireControlRecord *wire,
                       const QXControlStruct *control, QXStatusList *status) {
  // Frees every property, including those already in the list, and returns AppendStatus's result.
  auto fail = [&](int32_t number) {
    FreeClientProps(wire);
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, ""));
  };
  QXPropList &list = wire->clientProperties;
  uint32_t room = list.count + 3;
  auto *items = static_cast<QXPropStruct *>(std::calloc(room, sizeof(QXPropStruct)));
  if (items == nullptr) return fail(kMsgNoMemory);
  // The old array's text pointers move to the new array without copying, so the old array alone is
  // freed.
  if (list.count > 0) std::memcpy(items, list.items, list.count * sizeof(QXPropStruct));
  std::free(list.items);
  list.items = items;

  osmutexlock(&ClientIdentityLock);
  // A failed load leaves clientId empty, so the client host is used in its place.
  if (session->clientId[0] == '\0') LoadApiSourceId(session);
  if (session->clientId[0] == '\0') {
    MakeClientHost(session, control);
    CopyCut(session->clientId, sizeof session->clientId, session->clientHost);
  }
  bool added = AddTextProp(&list, 2, session->clientId);
  osmutexunlock(&ClientIdentityLock);
  if (!added) return fail(kMsgNoMemory);

  if (session->nativeAuthSource != nullptr) {
    char *text = nullptr;
    int result = reinterpret_cast<int (*)(int, char **)>(session->nativeAuthSource)(1, &text);
    if (result != 0 || text == nullptr) return fail(kMsgNativeAuthFailed);
    if (!AddTextProp(&list, 0, text)) return fail(kMsgNoMemory);
  }

  const QXUserRecord *user = FindUserRecord(session, control->server);
  if (user != nullptr && user->impersonatedUser[0] != '\0') {
    // One byte longer than the field, so a name that fills impersonatedUser still ends with a
    // terminator.
    char name[sizeof user->impersonatedUser + 1];
    CopyCut(name, sizeof name, user->impersonatedUser);
    if (!AddTextProp(&list, 1, name)) return fail(kMsgNoMemory);
    if (user->cacheId != 0) wire->cacheId = user->cacheId;
  }
  return QX_RETURN_OK;
}

void FreeClientProps(WireControlRecord *wire) {
  QXPropList &list = wire->clientProperties;
  for (uint32_t i = 0; i < list.count; ++i)
    if (list.items[i].value.dataType == QX_DATA_TYPE_CHAR) std::free(list.items[i].value.value.text);
  std::free(list.items);
  list.items = nullptr;
  list.count = 0;
}

}  // namespace qxapi
