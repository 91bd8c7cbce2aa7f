// XDR primitives that convert texts between the client and the server
// character sets of the calling thread's wire context (wire_context.h).
//
// Each behaves like the runtime routine it stands in for when the two sets
// are equal or the context's switch for its kind of item is on; encoding and
// decoding fail when the thread has no context, freeing never does. Encoding
// never changes the caller's record.
#ifndef QX_API_RPC_WIRE_TRANSCODE_H
#define QX_API_RPC_WIRE_TRANSCODE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "qxrpc/qxrpc.h"
#include "qx/utl/charset.h"

// Converts the first `length` bytes of `text` (fewer at a NUL) for the
// server into `out`. False when the text does not end on a character
// boundary of `from`, the pair cannot be converted, or a check that
// QXCHECKCONVERSION asks for (target UTF-8 only: bit 0, a text with a byte
// above 0x7F must grow; bit 1, the result must end on a UTF-8 character
// boundary) fails.
bool TranscodeToServer(const char *text, size_t length, CharsetCode from, CharsetCode to,
                       std::string *out);
// Converts a text received from the server. A pair that cannot be converted
// keeps the bytes as they came.
void TranscodeToClient(const char *text, size_t length, CharsetCode from, CharsetCode to,
                       std::string *out);

// A fixed text field of `size` bytes as opaque[size]. Encoding sends the
// text (converted) cut on a character boundary to size - 1 bytes and
// zero-filled; decoding leaves at most size - 1 bytes and zeroes the rest.
bool_t XDRTranscodeFixedString(XDR *stream, char *field, uint32_t size);
// The same for a field of `capacity` bytes that travels as opaque[size]
// (size <= capacity): the 31-byte forms of 255-byte names.
bool_t XDRTranscodeFixedText(XDR *stream, char *field, uint32_t capacity, uint32_t size);
// string<maximum> (QXRPC_NO_MAXIMUM: none); the maximum applies to the text
// as sent. A null text goes out as the empty string.
bool_t XDRTranscodeString(XDR *stream, char **text, uint32_t maximum);
// opaque<maximum> holding a text. Converting sends the text up to its NUL
// (never beyond `*length`) with its NUL, and decodes to the converted text
// with `*length` its length without the NUL.
bool_t XDRTranscodeBytes(XDR *stream, char **data, uint32_t *length, uint32_t maximum);
// A vector of `size` chars, each one XDR char. A converted text that does
// not fit in size - 1 bytes fails the routine.
bool_t XDRTranscodeCharVector(char *text, XDR *stream, uint32_t size);

// The 31-byte password of control records of protocols 7 to 11: never
// converted.
bool_t xdr_QXPassword31(XDR *stream, char (*field)[31]);

#endif
