// The growable text buffer every document, element text and stylesheet of
// the library is written into. Text lives in up to 80 segments so that an
// append never moves what is already written; the segments are joined into
// one block only when the whole text is asked for. The first 259 bytes need
// no heap block. Once all 80 segments are in use the last one grows
// geometrically, so that very large documents still append in linear time.
#ifndef QX_XMLUTIL_COMMON_OUTPUT_BUFFER_H
#define QX_XMLUTIL_COMMON_OUTPUT_BUFFER_H

#include <cstddef>
#include <cstdint>

namespace qx::xml {

class XmlOutputBuffer {
 public:
  static constexpr uint32_t kSegments = 80;
  static constexpr uint32_t kInlineSize = 260;
  static constexpr int32_t kDocumentStep = 8192;
  static constexpr int32_t kSmallStep = 80;

  explicit XmlOutputBuffer(int32_t growthStep);
  virtual ~XmlOutputBuffer();
  XmlOutputBuffer(const XmlOutputBuffer &) = delete;
  XmlOutputBuffer &operator=(const XmlOutputBuffer &) = delete;

  void Clear();
  // Appends count bytes (after Clear when replace is set). A null or empty
  // text changes nothing, whatever replace says. Throws QXXMLException 300
  // when no memory is left.
  void Write(const char *bytes, int64_t count, bool replace);
  void Assign(const char *text);
  void Append(const char *text);
  void AppendChar(char c);
  int AppendBytes(const char *bytes, int64_t count);

  bool IsEmpty() const { return slots_[current_].length == 0; }
  size_t GetLength() const;
  // The whole text, owned by the buffer, valid until the next change.
  const char *GetText();
  // Hands the whole text to the caller as a malloc'd string (an empty buffer
  // gives a new empty string) and leaves the buffer empty. Returns 0.
  int DetachText(char **out);
  // Appends the text to the file (created when missing): 0, or 8954 when it
  // cannot be opened or written.
  int WriteToFile(const char *name) const;
  // Writes the text to the descriptor, going on after partial writes and
  // interruptions: 0, or 301 at the first failure.
  int WriteToDescriptor(int fd) const;

  // For tests and the benchmark: the segment layout.
  uint32_t CurrentIndex() const { return current_; }
  uint32_t Capacity(uint32_t slot) const { return slots_[slot].capacity; }

 private:
  struct Slot {
    uint32_t capacity;
    uint32_t length;
    char *data;
  };
  void Grow(uint32_t needed);
  void Flatten();

  int32_t step_;
  Slot slots_[kSegments];
  uint32_t limit_ = kSegments;
  uint32_t current_ = 0;
  char inline_[kInlineSize];
  bool inlineInUse_ = true;
};

}  // namespace qx::xml

#endif
