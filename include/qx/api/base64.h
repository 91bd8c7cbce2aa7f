/* Base64 codec of the API library (standard alphabet, "=" padding). */
#ifndef QX_API_BASE64_H
#define QX_API_BASE64_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Encodes `length` bytes in lines of at most 76 characters (57 input bytes),
 * each line, the last one included, ended by "\n"; 0 bytes give an empty
 * text. *out receives a new text of the C heap (free it with free).
 * Returns 0, or 300 when out of memory (*out is then null). */
QX_EXPORT int32_t Base64EncodeLines(const unsigned char *data, uint32_t length, char **out);

/* Decodes a base64 text, skipping every character outside the alphabet ("=",
 * blanks and line breaks among them); a final group of 2 or 3 characters
 * gives 1 or 2 bytes. *out receives a new zero-filled buffer of the C heap
 * (free it with free) and *outLength the number of bytes. A null text counts
 * as empty. Returns 0, or 300 when out of memory. */
QX_EXPORT int32_t Base64Decode(const char *text, unsigned char **out, uint32_t *outLength);

QX_EXTERN_C_END

#endif /* QX_API_BASE64_H */
