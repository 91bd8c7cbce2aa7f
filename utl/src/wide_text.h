// Conversions at the boundary of the UTF-8 mode wrappers: UTF-8 arguments to
// UTF-16 for the wide platform calls, UTF-16 results back to UTF-8.
#ifndef QX_UTL_SRC_WIDE_TEXT_H
#define QX_UTL_SRC_WIDE_TEXT_H

#include <cstddef>
#include <string>

#include "qxwin/qxwin.h"

namespace qxutl {

// One converted text argument of a wrapped call. Texts up to 127 bytes are
// converted without a heap block. Invalid UTF-8 becomes U+FFFD.
class WideArgument {
 public:
  WideArgument() = default;
  explicit WideArgument(const char *utf8) { Set(utf8); }
  ~WideArgument() { Release(); }
  WideArgument(const WideArgument &) = delete;
  WideArgument &operator=(const WideArgument &) = delete;

  void Set(const char *utf8);
  // The text to pass to the platform: the empty text when the conversion
  // failed for lack of memory.
  LPCWSTR CallText();
  void Release();
  bool OutOfMemory() const { return out_of_memory_; }

 private:
  WCHAR *converted_ = nullptr;
  WCHAR *call_copy_ = nullptr;
  int call_capacity_ = 0;
  WCHAR inline_[128] = {};
  WCHAR empty_[1] = {0};
  bool out_of_memory_ = false;
};

// A null text stays null; another is converted.
class OptionalWide {
 public:
  explicit OptionalWide(const char *utf8) : present_(utf8 != nullptr) {
    if (present_) arg_.Set(utf8);
  }
  LPCWSTR get() { return present_ ? arg_.CallText() : nullptr; }

 private:
  bool present_;
  WideArgument arg_;
};

// Converts a terminated UTF-16 text into `buffer` of `room` bytes. Returns
// the bytes written with the terminator; 0 when `buffer` is null, or when the
// text does not fit: the buffer then holds as many whole characters as fit,
// terminated. A null text writes an empty text and gives 0.
int ToUtf8Text(LPCWSTR text, char *buffer, int room);
// The same for a text of `units` UTF-16 units (no terminator needed); the
// result does not count the terminator.
int ToUtf8Counted(LPCWSTR text, size_t units, char *buffer, size_t room);

std::basic_string<WCHAR> Utf8ToWide(const char *text);
std::string WideToUtf8(LPCWSTR text, size_t units);
size_t WideLength(LPCWSTR text);

}  // namespace qxutl

#endif
