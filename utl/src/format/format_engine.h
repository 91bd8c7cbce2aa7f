// The formatted-output engine of UTF-8 mode and its two sinks.
#ifndef QX_UTL_SRC_FORMAT_FORMAT_ENGINE_H
#define QX_UTL_SRC_FORMAT_FORMAT_ENGINE_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace qxutl {

// Writes `bytes` `repeat` times; returns the bytes it accounts for, or a
// negative number to stop the engine.
using OutputSink = long (*)(void *context, const char *bytes, size_t length, size_t repeat);

// Context: a FILE*. Stops at the first short write and returns the bytes of
// the complete writes.
long FileSink(void *context, const char *bytes, size_t length, size_t repeat);

struct BufferSinkState {
  char *position;
  uint32_t room;  // bytes left
};
// Context: a BufferSinkState. Copies what fits, never splitting a character;
// once a copy has been cut the buffer counts as full. Returns length x repeat,
// the bytes that unlimited room would have taken.
long BufferSink(void *context, const char *bytes, size_t length, size_t repeat);

// Formats `format` with the arguments of `args` into the sink and returns the
// bytes accounted for.
long FormatEngine(OutputSink sink, void *context, const char *format, va_list args);

}  // namespace qxutl

#endif
