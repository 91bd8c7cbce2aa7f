// Memory streams, sizes, freeing and the XDR primitives.
//
// Every integer primitive is 4 bytes on the wire whatever the width of a C
// long. Strings, byte buffers and arrays that arrive from a peer are read
// into storage that grows with the bytes really received, so a claimed
// length alone never reserves memory; claims beyond the decode limits fail
// at once.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime.h"

namespace {

// Bytes read per step while a peer's string or buffer arrives; a multiple of
// 4, so only the last step carries the padding.
constexpr uint32_t kReadStep = 64 * 1024;

// True when `stream` is a memory stream: its operations are one of the two
// tables (aligned and unaligned buffer) that xdrmem_create installs.
bool IsMemoryStream(const XDR *stream) {
  static const struct MemoryOps {
    MemoryOps() {
      static char buffer[8];
      XDR probe;
      ::xdrmem_create(&probe, buffer, 4, XDR_DECODE);
      aligned = probe.x_ops;
      ::xdrmem_create(&probe, buffer + 1, 4, XDR_DECODE);
      unaligned = probe.x_ops;
    }
    const void *aligned;
    const void *unaligned;
  } ops;
  return stream->x_ops == ops.aligned || stream->x_ops == ops.unaligned;
}

// The bytes still to read from a memory stream (x_handy counts them down).
uint64_t MemoryLeft(const XDR *stream) { return stream->x_handy; }

// Reads `size` counted bytes (and their padding) into a new malloc block with
// `extra` spare bytes at the end, growing it as the data arrives. A memory
// stream that already holds them all gets one block of the whole size.
char *ReadCounted(XDR *stream, uint32_t size, uint32_t extra) {
  if (stream->x_op == XDR_DECODE && IsMemoryStream(stream) &&
      (static_cast<uint64_t>(size) + 3) / 4 * 4 <= MemoryLeft(stream)) {
    char *whole = static_cast<char *>(std::malloc(static_cast<size_t>(size) + extra));
    if (whole != nullptr && !::xdr_opaque(stream, whole, size)) {
      std::free(whole);
      whole = nullptr;
    }
    return whole;
  }
  size_t capacity = std::min<size_t>(size, kReadStep) + extra;
  char *buffer = static_cast<char *>(std::malloc(capacity));
  if (buffer == nullptr) return nullptr;
  size_t done = 0;
  while (done < size) {
    uint32_t step = static_cast<uint32_t>(std::min<size_t>(size - done, kReadStep));
    if (done + step + extra > capacity) {
      size_t grown = std::min<size_t>(std::max(capacity * 2, done + step + extra),
                                      static_cast<size_t>(size) + extra);
      char *bigger = static_cast<char *>(std::realloc(buffer, grown));
      if (bigger == nullptr) break;
      buffer = bigger;
      capacity = grown;
    }
    if (!::xdr_opaque(stream, buffer + done, step)) break;
    done += step;
  }
  if (done < size) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

bool WithinDecodeLimits(uint64_t count, uint64_t elementSize) {
  return count <= QXRPC_MAX_DECODED_ELEMENTS && count * elementSize <= QXRPC_MAX_DECODED_BYTES;
}

bool_t CallElement(xdrproc_t element, XDR *stream, char *item) {
  return element(stream, item, QXRPC_NO_MAXIMUM);
}

}  // namespace

extern "C" {

QX_EXPORT void qxrpc_xdrmem_create(QXRpcInstance *, XDR *stream, char *buffer, uint32_t size,
                                   enum xdr_op op) {
  ::xdrmem_create(stream, buffer, size, op);
}

QX_EXPORT uint32_t qxrpc_xdr_sizeof(QXRpcInstance *, xdrproc_t routine, void *record) {
  unsigned long size = ::xdr_sizeof(routine, record);
  return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

QX_EXPORT void qxrpc_xdr_free(QXRpcInstance *, xdrproc_t routine, void *record) {
  if (routine != nullptr && record != nullptr) ::xdr_free(routine, static_cast<char *>(record));
}

QX_EXPORT bool_t qxrpc_xdr_int(XDR *stream, int32_t *value) {
  return ::xdr_int32_t(stream, value);
}

QX_EXPORT bool_t qxrpc_xdr_u_int(XDR *stream, uint32_t *value) {
  return ::xdr_uint32_t(stream, value);
}

QX_EXPORT bool_t qxrpc_xdr_long(XDR *stream, int32_t *value) {
  return ::xdr_int32_t(stream, value);
}

QX_EXPORT bool_t qxrpc_xdr_u_long(XDR *stream, uint32_t *value) {
  return ::xdr_uint32_t(stream, value);
}

QX_EXPORT bool_t qxrpc_xdr_u_char(XDR *stream, unsigned char *value) {
  return ::xdr_u_char(stream, value);
}

QX_EXPORT bool_t qxrpc_xdr_char(XDR *stream, char *value) {
  return ::xdr_char(stream, value);
}

QX_EXPORT bool_t qxrpc_xdr_double(XDR *stream, double *value) {
  return ::xdr_double(stream, value);
}

QX_EXPORT bool_t qxrpc_xdr_opaque(XDR *stream, char *buffer, uint32_t count) {
  return ::xdr_opaque(stream, buffer, count);
}

QX_EXPORT bool_t qxrpc_xdr_string(XDR *stream, char **text, uint32_t maximum) {
  switch (stream->x_op) {
    case XDR_FREE:
      std::free(*text);
      *text = nullptr;
      return TRUE;
    case XDR_ENCODE: {
      size_t length = *text == nullptr ? 0 : std::strlen(*text);
      if (length > maximum) return FALSE;
      uint32_t size = static_cast<uint32_t>(length);
      if (!::xdr_uint32_t(stream, &size)) return FALSE;
      return size == 0 || ::xdr_opaque(stream, *text, size);
    }
    case XDR_DECODE: {
      uint32_t size = 0;
      if (!::xdr_uint32_t(stream, &size)) return FALSE;
      if (size > maximum || !WithinDecodeLimits(size, 1)) return FALSE;
      if (*text != nullptr) {  // the caller's buffer of maximum + 1 bytes
        if (!::xdr_opaque(stream, *text, size)) return FALSE;
        (*text)[size] = '\0';
        return TRUE;
      }
      char *buffer = ReadCounted(stream, size, 1);
      if (buffer == nullptr) return FALSE;
      buffer[size] = '\0';
      *text = buffer;
      return TRUE;
    }
  }
  return FALSE;
}

QX_EXPORT bool_t qxrpc_xdr_bytes(XDR *stream, char **bytes, uint32_t *count, uint32_t maximum) {
  switch (stream->x_op) {
    case XDR_FREE:
      std::free(*bytes);
      *bytes = nullptr;
      return TRUE;
    case XDR_ENCODE:
      if (*count > maximum || (*count != 0 && *bytes == nullptr)) return FALSE;
      if (!::xdr_uint32_t(stream, count)) return FALSE;
      return *count == 0 || ::xdr_opaque(stream, *bytes, *count);
    case XDR_DECODE: {
      uint32_t size = 0;
      if (!::xdr_uint32_t(stream, &size)) return FALSE;
      if (size > maximum || !WithinDecodeLimits(size, 1)) return FALSE;
      if (*bytes != nullptr) {  // the caller's buffer of maximum bytes
        if (!::xdr_opaque(stream, *bytes, size)) return FALSE;
        *count = size;
        return TRUE;
      }
      *count = 0;
      if (size == 0) return TRUE;
      char *buffer = ReadCounted(stream, size, 0);
      if (buffer == nullptr) return FALSE;
      *bytes = buffer;
      *count = size;
      return TRUE;
    }
  }
  return FALSE;
}

QX_EXPORT bool_t qxrpc_xdr_array(XDR *stream, char **array, uint32_t *count, uint32_t maximum,
                                 uint32_t elementSize, xdrproc_t element) {
  if (elementSize == 0 || element == nullptr) return FALSE;
  switch (stream->x_op) {
    case XDR_FREE: {
      if (*array == nullptr) return TRUE;
      bool_t ok = TRUE;
      for (uint32_t i = 0; i < *count; ++i) {
        ok = CallElement(element, stream, *array + static_cast<size_t>(i) * elementSize) && ok;
      }
      std::free(*array);
      *array = nullptr;
      return ok;
    }
    case XDR_ENCODE: {
      if (*count > maximum || (*count != 0 && *array == nullptr)) return FALSE;
      if (!::xdr_uint32_t(stream, count)) return FALSE;
      for (uint32_t i = 0; i < *count; ++i) {
        if (!CallElement(element, stream, *array + static_cast<size_t>(i) * elementSize))
          return FALSE;
      }
      return TRUE;
    }
    case XDR_DECODE: {
      uint32_t claimed = 0;
      if (!::xdr_uint32_t(stream, &claimed)) return FALSE;
      if (claimed > maximum || !WithinDecodeLimits(claimed, elementSize)) return FALSE;
      if (*array != nullptr) {  // the caller's buffer of maximum elements
        *count = claimed;
        for (uint32_t i = 0; i < claimed; ++i) {
          if (!CallElement(element, stream, *array + static_cast<size_t>(i) * elementSize))
            return FALSE;
        }
        return TRUE;
      }
      *count = 0;
      if (claimed == 0) return TRUE;
      // Room grows with the elements that really arrive.
      size_t capacity = std::max<size_t>(1, std::min<size_t>(claimed, kReadStep / elementSize));
      char *items = static_cast<char *>(std::calloc(capacity, elementSize));
      if (items == nullptr) return FALSE;
      uint32_t done = 0;
      bool ok = true;
      while (done < claimed) {
        if (done == capacity) {
          size_t grown = std::min<size_t>(capacity * 2, claimed);
          char *bigger = static_cast<char *>(std::realloc(items, grown * elementSize));
          if (bigger == nullptr) {
            ok = false;
            break;
          }
          items = bigger;
          std::memset(items + capacity * elementSize, 0, (grown - capacity) * elementSize);
          capacity = grown;
        }
        // A failed element is freed with the ones before it (zeroed storage
        // makes a partly decoded element safe to free).
        ++done;
        if (!CallElement(element, stream, items + static_cast<size_t>(done - 1) * elementSize)) {
          ok = false;
          break;
        }
      }
      if (!ok) {
        XDR freeing;
        std::memset(&freeing, 0, sizeof freeing);
        freeing.x_op = XDR_FREE;
        for (uint32_t i = 0; i < done; ++i)
          CallElement(element, &freeing, items + static_cast<size_t>(i) * elementSize);
        std::free(items);
        return FALSE;
      }
      *array = items;
      *count = claimed;
      return TRUE;
    }
  }
  return FALSE;
}

QX_EXPORT bool_t qxrpc_xdr_vector(XDR *stream, char *array, uint32_t count, uint32_t elementSize,
                                  xdrproc_t element) {
  if (element == nullptr || (count != 0 && array == nullptr)) return FALSE;
  for (uint32_t i = 0; i < count; ++i) {
    if (!CallElement(element, stream, array + static_cast<size_t>(i) * elementSize)) return FALSE;
  }
  return TRUE;
}

QX_EXPORT bool_t qxrpc_xdr_pointer(XDR *stream, char **record, uint32_t size, xdrproc_t routine) {
  return ::xdr_pointer(stream, record, size, routine);
}

}  // extern "C"
