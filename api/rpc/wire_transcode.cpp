/*
 * Converts texts between the client and server character sets of the calling thread's wire context
 * as they pass through XDR. TranscodeToServer checks and converts outgoing text, with extra UTF-8
 * checks chosen by the QXCHECKCONVERSION environment variable. TranscodeToClient converts incoming
 * text and keeps the received bytes when the pair cannot be converted. Each XDR routine fetches
 * the context and asks Converting whether its kind of item is converted. It then either delegates
 * to the plain qxrpc routine or stages the converted text in a local buffer or string, so encoding
 * never writes to the caller's record.
 */
#include "rpc/wire_transcode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qx/utl/charset_bounded.h"
#include "qx/utl/mbstring.h"
#include "rpc/wire_context.h"

namespace {

// Converts a whole text; false when the pair cannot be converted or the
// result does not fit in room far beyond any character set's growth.
bool ConvertWhole(const char *text, size_t length, CharsetCode from, CharsetCode to,
                  std::string *out) {
  // Two attempts, for example 31 and then 96 bytes for a 10-byte text. A status that is neither
  // failure nor success moves on to the larger room, and when both attempts fall short the text
  // counts as not convertible.
  for (size_t room : {3 * length + 1, 8 * length + 16}) {
    out->assign(room, '\0');
    size_t written = 0;
    int status = convertStrBounded(text, length, from, out->data(), room, to, &written);
    if (status == QX_CONVERT_FAILED) return false;
    if (status == QX_CONVERT_OK) {
      out->resize(written);
      return true;
    }
  }
  return false;
}

size_t TextLength(const char *text, size_t limit) {
  // Stops at the first NUL within limit; with no NUL the whole limit counts, so limit 31 with no
  // NUL gives 31.
  const void *nul = std::memchr(text, '\0', limit);
  return nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - text) : limit;
}

// Whether items of the kind that `flag` governs are converted now.
bool Converting(const QXWireContext &context, unsigned char QXWireContext::*flag) {
  // flag is a pointer to member, so one helper serves both rawText and rawBytes; equal character
  // sets never convert, whatever the switch says.
  return context.clientCharset != context.serverCharset && !(context.*flag);
}

long CheckConversionBits() {
  const char *value = std::getenv("QXCHECKCONVERSION");
  if (value == nullptr) return 0;
  char *end = nullptr;
  // Base 0 accepts decimal, 0x hexadecimal and leading-0 octal; a value with no leading digits
  // turns every check off.
  long bits = std::strtol(value, &end, 0);
  return end == value ? 0 : bits;
}

// Copies text into out[0 .. size) cut to size - 1 bytes, on a character
// boundary of `code` when `whole` is set, and zero-fills the rest.
void CutInto(const char *text, size_t length, CharsetCode code, bool whole, char *out,
             size_t size) {
  std::memset(out, 0, size);
  if (length < size) {
    std::memcpy(out, text, length);
    return;
  }
  // A same-set conversion bounded by size cuts the text at a character boundary of code. Only when
  // whole is unset or the conversion fails does the code re-zero the output and make a plain cut
  // of size - 1 bytes; with size 31 that keeps 30 bytes and a NUL.
  if (!whole || convertStrBounded(text, length, code, out, size, code, nullptr) ==
                    QX_CONVERT_FAILED) {
    std::memset(out, 0, size);
    std::memcpy(out, text, size - 1);
  }
}

char *HeapCopy(const std::string &text) {
  // The extra byte carries the NUL from c_str; the caller owns the block and releases it with
  // std::free, and the result is null when allocation fails.
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

bool TranscodeToServer(const char *text, size_t length, CharsetCode from, CharsetCode to,
                       std::string *out) {
  length = TextLength(text, length);
  std::string source(text, length);
  if (!mbvalidatestring(source.c_str(), nullptr, from)) return false;
  if (!ConvertWhole(source.c_str(), length, from, to, out)) return false;
  if (to == CS_UTF8) {
    long bits = CheckConversionBits();
    // Example: a 4-byte source with one byte of 0x80 or above fails if it converts to 4 bytes or
    // fewer and passes if it converts to 5.
    if (bits & 1) {
      bool high = std::any_of(source.begin(), source.end(),
                              [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      if (high && out->size() <= length) return false;
    }
    if ((bits & 2) && !mbvalidatestring(out->c_str(), nullptr, CS_UTF8)) return false;
  }
  return true;
}

void TranscodeToClient(const char *text, size_t length, CharsetCode from, CharsetCode to,
                       std::string *out) {
  length = TextLength(text, length);
  // A pair that cannot be converted is not an error on receipt; the bytes up to the NUL are kept
  // unchanged.
  if (!ConvertWhole(text, length, from, to, out)) out->assign(text, length);
}

bool_t XDRTranscodeFixedText(XDR *stream, char *field, uint32_t capacity, uint32_t size) {
  // Freeing succeeds at once, because the field is caller storage and this routine allocates
  // nothing that outlives it.
  if (size == 0 || size > capacity || field == nullptr) return FALSE;
  if (stream->x_op == XDR_FREE) return TRUE;
  QXWireContext *context = CurrentWireContext();
  if (context == nullptr) return FALSE;
  bool convert = Converting(*context, &QXWireContext::rawText);
  // Names and fixed texts are small: their wire bytes stay on the stack.
  char small[260];
  std::vector<char> large;
  char *wire = small;
  // size + 1 bytes are staged so that a NUL always follows the wire bytes; up to 259 wire bytes
  // use the stack array, larger sizes use the vector.
  if (size + 1 > sizeof small) {
    large.resize(size + 1);
    wire = large.data();
  }
  std::memset(wire, 0, size + 1);
  if (stream->x_op == XDR_ENCODE) {
    size_t length = TextLength(field, capacity);
    if (convert && length != 0) {
      std::string converted;
      if (!TranscodeToServer(field, length, context->clientCharset, context->serverCharset,
                             &converted))
        return FALSE;
      CutInto(converted.data(), converted.size(), context->serverCharset, true, wire,
              size);
    } else {
      CutInto(field, length, context->clientCharset, !context->rawText, wire, size);
    }
    return qxrpc_xdr_opaque(stream, wire, size);
  }
  if (!qxrpc_xdr_opaque(stream, wire, size)) return FALSE;
  // Either path below keeps at most size - 1 bytes, so a received field with no NUL loses its last
  // byte.
  size_t length = TextLength(wire, size);
  // The whole capacity is zeroed, so bytes from size - 1 up to capacity read as NUL afterwards;
  // with capacity 255 and size 31, bytes 30 to 254 are zero.
  std::memset(field, 0, capacity);
  if (convert && length != 0) {
    std::string converted;
    TranscodeToClient(wire, length, context->serverCharset, context->clientCharset,
                      &converted);
    CutInto(converted.data(), converted.size(), context->clientCharset, true, field, size);
  } else {
    CutInto(wire, length, context->clientCharset, false, field, size);
  }
  return TRUE;
}

bool_t XDRTranscodeFixedString(XDR *stream, char *field, uint32_t size) {
  return XDRTranscodeFixedText(stream, field, size, size);
}

bool_t XDRTranscodeString(XDR *stream, char **text, uint32_t maximum) {
  if (stream->x_op == XDR_FREE) return qxrpc_xdr_string(stream, text, maximum);
  QXWireContext *context = CurrentWireContext();
  if (context == nullptr) return FALSE;
  if (!Converting(*context, &QXWireContext::rawText))
    return qxrpc_xdr_string(stream, text, maximum);
  std::string converted;
  if (stream->x_op == XDR_ENCODE) {
    if (*text == nullptr) return qxrpc_xdr_string(stream, text, maximum);
    if (!TranscodeToServer(*text, std::strlen(*text), context->clientCharset,
                           context->serverCharset, &converted))
      return FALSE;
    // converted outlives the call below, so the sent buffer is local and *text is left unchanged.
    char *sent = converted.data();
    return qxrpc_xdr_string(stream, &sent, maximum);
  }
  if (*text != nullptr) {
    // The caller's buffer of maximum + 1 bytes: the converted text must fit.
    if (!qxrpc_xdr_string(stream, text, maximum)) return FALSE;
    TranscodeToClient(*text, std::strlen(*text), context->serverCharset, context->clientCharset,
                      &converted);
    // With no maximum there is no bound for the caller's buffer, so the routine fails. Otherwise
    // the converted text plus its NUL must fit in maximum + 1 bytes. On failure the buffer keeps
    // the received, unconverted text.
    if (maximum == QXRPC_NO_MAXIMUM || converted.size() > maximum) return FALSE;
    std::memcpy(*text, converted.c_str(), converted.size() + 1);
    return TRUE;
  }
  // The text decoded into *text is released with std::free and replaced by a malloc copy of the
  // converted text.
  if (!qxrpc_xdr_string(stream, text, maximum)) return FALSE;
  TranscodeToClient(*text, std::strlen(*text), context->serverCharset, context->clientCharset,
                    &converted);
  char *replacement = HeapCopy(converted);
  if (replacement == nullptr) return FALSE;  // the received text stays for the free routine
  std::free(*text);
  *text = replacement;
  return TRUE;
}

bool_t XDRTranscodeBytes(XDR *stream, char **data, uint32_t *length, uint32_t maximum) {
  if (stream->x_op == XDR_FREE) return qxrpc_xdr_bytes(stream, data, length, maximum);
  QXWireContext *context = CurrentWireContext();
  if (context == nullptr) return FALSE;
  if (!Converting(*context, &QXWireContext::rawBytes))
    return qxrpc_xdr_bytes(stream, data, length, maximum);
  std::string converted;
  if (stream->x_op == XDR_ENCODE) {
    if (*data == nullptr) return qxrpc_xdr_bytes(stream, data, length, maximum);
    if (!TranscodeToServer(*data, *length, context->clientCharset, context->serverCharset,
                           &converted))
      return FALSE;
    // The count below adds one for the NUL, so a size at or above QXRPC_NO_MAXIMUM is refused
    // before it is narrowed to uint32_t.
    if (converted.size() >= QXRPC_NO_MAXIMUM) return FALSE;
    char *sent = converted.data();
    uint32_t count = static_cast<uint32_t>(converted.size() + 1);  // with its NUL
    return qxrpc_xdr_bytes(stream, &sent, &count, maximum);
  }
  char *given = *data;
  if (!qxrpc_xdr_bytes(stream, data, length, maximum)) return FALSE;
  if (*data == nullptr || *length == 0) return TRUE;
  TranscodeToClient(*data, *length, context->serverCharset, context->clientCharset, &converted);
  if (given != nullptr) {
    // The caller's buffer of maximum bytes: the converted text must fit.
    if (maximum == QXRPC_NO_MAXIMUM || converted.size() >= maximum) return FALSE;
    std::memcpy(*data, converted.c_str(), converted.size() + 1);
  } else {
    char *replacement = HeapCopy(converted);
    if (replacement == nullptr) return FALSE;
    std::free(*data);
    *data = replacement;
  }
  *length = static_cast<uint32_t>(converted.size());
  return TRUE;
}

bool_t XDRTranscodeCharVector(char *text, XDR *stream, uint32_t size) {
  if (text == nullptr || size == 0) return FALSE;
  if (stream->x_op == XDR_FREE) return TRUE;
  QXWireContext *context = CurrentWireContext();
  if (context == nullptr) return FALSE;
  bool convert = Converting(*context, &QXWireContext::rawBytes);
  std::vector<char> wire(size + 1, '\0');
  xdrproc_t element = reinterpret_cast<xdrproc_t>(&qxrpc_xdr_char);
  if (stream->x_op == XDR_ENCODE) {
    if (convert) {
      std::string converted;
      // The converted text must leave room for a NUL, so with size 8 at most 7 bytes may remain,
      // or the routine fails before sending anything.
      if (!TranscodeToServer(text, size, context->clientCharset, context->serverCharset,
                             &converted) ||
          converted.size() >= size)
        return FALSE;
      std::memcpy(wire.data(), converted.data(), converted.size());
    } else {
      std::memcpy(wire.data(), text, size);
    }
    return qxrpc_xdr_vector(stream, wire.data(), size, 1, element);
  }
  if (!qxrpc_xdr_vector(stream, wire.data(), size, 1, element)) return FALSE;
  size_t length = TextLength(wire.data(), size);
  if (convert && length != 0) {
    std::string converted;
    TranscodeToClient(wire.data(), length, context->serverCharset, context->clientCharset,
                      &converted);
    // When the converted text does not fit, the caller gets the unconverted received bytes,
    // NUL-ended at size - 1, and the routine reports failure.
    if (converted.size() >= size) {
      std::memcpy(text, wire.data(), size);
      text[size - 1] = '\0';
      return FALSE;
    }
    std::memset(text, 0, size);
    std::memcpy(text, converted.data(), converted.size());
    return TRUE;
  }
  std::memcpy(text, wire.data(), size);
  // The last byte is forced to NUL, so a vector received full loses its final character.
  text[size - 1] = '\0';
  return TRUE;
}

bool_t xdr_QXPassword31(XDR *stream, char (*field)[31]) {
  // The scope sets the context's rawText switch for this call, so the password is neither
  // converted nor cut on a character boundary.
  WireSwitchScope raw(&QXWireContext::rawText, true);
  return XDRTranscodeFixedString(stream, *field, 31);
}
