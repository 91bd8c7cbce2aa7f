// The printf family: the C library's functions with the UTF-8 mode off, the
// library's own engine with it on.
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "format/format_engine.h"
#include "qx/utl/mbprintf.h"
#include "utf8mode.h"

namespace {

using qxutl::BufferSink;
using qxutl::BufferSinkState;
using qxutl::FileSink;
using qxutl::FormatEngine;

int ToInt(long n) { return n > INT_MAX ? -1 : (int)n; }

int EngineToStream(FILE *stream, const char *format, va_list args) {
  return ToInt(FormatEngine(FileSink, stream, format, args));
}

// Both bounded forms: the text cut to size - 1 bytes and terminated. Returns
// the full length (LONG_MAX-safe), or -1 for size 0.
long Bounded(char *buffer, size_t size, const char *format, va_list args) {
  if (size == 0 || !buffer) return -1;
  if (!qxutl::Utf8Mode()) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, size, format, copy);
    va_end(copy);
    if (n < 0) buffer[0] = '\0';
    return n;
  }
  uint32_t room = size - 1 > UINT32_MAX ? UINT32_MAX : (uint32_t)(size - 1);
  BufferSinkState state{buffer, room};
  long n = FormatEngine(BufferSink, &state, format, args);
  *state.position = '\0';
  return n;
}

}  // namespace

// The body of a variadic form: forwards its arguments to the va_list form.
#define WITH_ARGS(call)             \
  va_list args;                     \
  va_start(args, format);           \
  int result_ = call;               \
  va_end(args);                     \
  return result_

extern "C" {

int mbvprintf(const char *format, va_list args) {
  if (!qxutl::Utf8Mode()) return std::vprintf(format, args);
  return EngineToStream(stdout, format, args);
}

int mbprintf(const char *format, ...) { WITH_ARGS(mbvprintf(format, args)); }

int mbvfprintf(FILE *stream, const char *format, va_list args) {
  if (!qxutl::Utf8Mode()) return std::vfprintf(stream, format, args);
  return EngineToStream(stream, format, args);
}

int mbfprintf(FILE *stream, const char *format, ...) { WITH_ARGS(mbvfprintf(stream, format, args)); }

int mbvsprintf(char *buffer, const char *format, va_list args) {
  if (!qxutl::Utf8Mode()) return std::vsprintf(buffer, format, args);
  BufferSinkState state{buffer, UINT32_MAX};
  long n = FormatEngine(BufferSink, &state, format, args);
  *state.position = '\0';
  return ToInt(n);
}

int mbsprintf(char *buffer, const char *format, ...) { WITH_ARGS(mbvsprintf(buffer, format, args)); }

int mbvsnprintf(char *buffer, size_t size, const char *format, va_list args) {
  long n = Bounded(buffer, size, format, args);
  // With the mode off the result follows the C runtime's bounded form: -1
  // when the text did not fit.
  if (!qxutl::Utf8Mode() && n >= 0 && (size_t)n >= size) return -1;
  return ToInt(n);
}

int mbsnprintf(char *buffer, size_t size, const char *format, ...) { WITH_ARGS(mbvsnprintf(buffer, size, format, args)); }

int mb_vsnprintf(char *buffer, size_t size, const char *format, va_list args) {
  long n = Bounded(buffer, size, format, args);
  if (n < 0 || (size_t)n >= size) return -1;
  return ToInt(n);
}

int mb_snprintf(char *buffer, size_t size, const char *format, ...) { WITH_ARGS(mb_vsnprintf(buffer, size, format, args)); }

}  // extern "C"
