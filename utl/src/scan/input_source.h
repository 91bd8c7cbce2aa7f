// Sources of code points for the UTF-8 scanner: a stream and a text.
#ifndef QX_UTL_SRC_SCAN_INPUT_SOURCE_H
#define QX_UTL_SRC_SCAN_INPUT_SOURCE_H

#include <unicode/chariter.h>

#include <cstdio>
#include <string>

namespace qxutl {

constexpr UChar32 kDone = 0xFFFF;

// A forward iterator over the code points of UTF-8 input that can step back
// over the code point just read, and mark and return to a position.
class InputSource : public icu::ForwardCharacterIterator {
 public:
  bool operator==(const icu::ForwardCharacterIterator &that) const override { return this == &that; }
  // The source delivers code points only.
  char16_t nextPostInc() override { return (char16_t)kDone; }
  UChar32 next32PostInc() override;
  UBool hasNext() override;

  void mark() { mark_ = cursor_; }
  void reset() {
    cursor_ = mark_;
    has_pushed_ = false;
    last_length_ = 0;
  }
  // Steps back over the code point just read, or keeps it in a one-code-point
  // slot when there is nothing to step back over. -1 when refused.
  int pushback(UChar32 c);
  // Bytes consumed since the source was created.
  size_t position() const { return cursor_; }

 protected:
  // Makes sure the bytes of the code point at `cursor_` are available; false
  // at the end of the input.
  virtual bool Fill() = 0;
  virtual bool MoreInput() = 0;
  const char *Bytes() const { return bytes_; }

  const char *bytes_ = nullptr;  // the input read so far
  size_t length_ = 0;            // bytes available at bytes_
  size_t cursor_ = 0;
  size_t mark_ = 0;
  size_t last_length_ = 0;
  UChar32 pushed_ = 0;
  bool has_pushed_ = false;
};

// Reads a stream byte by byte; at destruction every byte read but not
// consumed goes back to the stream.
class FileInputSource : public InputSource {
 public:
  explicit FileInputSource(FILE *stream);
  ~FileInputSource() override;
  int32_t hashCode() const override { return 0x51f1; }
  UClassID getDynamicClassID() const override;

 private:
  bool Fill() override;
  bool MoreInput() override;
  FILE *stream_;
  std::string buffer_;
  long start_offset_;
};

// Reads a NUL-terminated UTF-8 text; the text is not changed.
class StringInputSource : public InputSource {
 public:
  explicit StringInputSource(const char *text);
  int32_t hashCode() const override { return 0x5172; }
  UClassID getDynamicClassID() const override;

 private:
  bool Fill() override { return cursor_ < length_; }
  bool MoreInput() override { return false; }
};

}  // namespace qxutl

#endif
