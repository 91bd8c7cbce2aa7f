// The base64 exports of the API library, over the kit's shared codec.
#include "qx/api/base64.h"

#include "qxcrypto/base64.h"

extern "C" {

int32_t Base64EncodeLines(const unsigned char *data, uint32_t length, char **out) {
  return qx::crypto::Base64EncodeLines(data, length, out);
}

int32_t Base64Decode(const char *text, unsigned char **out, uint32_t *outLength) {
  return qx::crypto::Base64Decode(text, out, outLength);
}

}  // extern "C"
