/*
 * Decodes UTF-8 one code point at a time from the bytes_ and length_ window that each subclass
 * supplies through Fill. The stream source reads one character at a time into its buffer and, on
 * destruction, gives the unconsumed bytes back to the stream. The text source points straight at
 * the caller's text. A malformed sequence ends iteration with kDone and leaves its bytes unread.
 * pushback either rewinds over the last code point read or holds a single code point.
 */
#include "scan/input_source.h"

#include <unicode/utf8.h>

#include <cerrno>
#include <cstring>

#include "format/utf8_text.h"

namespace qxutl {

UChar32 InputSource::next32PostInc() {
  // A held-back code point comes first. last_length_ is cleared so that a following pushback
  // stores the value rather than rewinding.
  if (has_pushed_) {
    has_pushed_ = false;
    last_length_ = 0;
    return pushed_;
  }
  last_length_ = 0;
  if (!Fill()) return kDone;
  const uint8_t *s = reinterpret_cast<const uint8_t *>(bytes_);
  uint8_t lead = s[cursor_];
  if (lead < 0x80) {
    ++cursor_;
    last_length_ = 1;
    return lead;
  }
  // A continuation byte 0x80 to 0xBF, or a byte above 0xFD, cannot start a sequence, so the input
  // ends there.
  if (lead < 0xC0 || lead > 0xFD) return kDone;
  int32_t i = (int32_t)cursor_;
  UChar32 c;
  U8_NEXT(s, i, (int32_t)length_, c);
  // An invalid sequence ends the input; its bytes stay unread.
  if (c < 0) return kDone;
  last_length_ = (size_t)i - cursor_;
  cursor_ = (size_t)i;
  return c;
}

UBool InputSource::hasNext() { return has_pushed_ || cursor_ < length_ || MoreInput(); }

int InputSource::pushback(UChar32 c) {
  if (c == kDone || c < 0) return -1;
  if (last_length_ > 0) {
    // Rewinds by the byte length of the last read; the value c is not compared.
    cursor_ -= last_length_;
    last_length_ = 0;
    return 0;
  }
  if (has_pushed_) return -1;
  pushed_ = c;
  has_pushed_ = true;
  return 0;
}

// ---- stream ---------------------------------------------------------------

FileInputSource::FileInputSource(FILE *stream) : stream_(stream) {
  // A pipe has no offset; asking must not leave ESPIPE in the caller's errno.
  int saved = errno;
  // ftell gives -1 on a pipe, which keeps the destructor from trying to seek.
  start_offset_ = std::ftell(stream);
  errno = saved;
}

UClassID FileInputSource::getDynamicClassID() const {
  static char id;
  return &id;
}

bool FileInputSource::Fill() {
  if (cursor_ < buffer_.size()) return true;
  int b = std::getc(stream_);
  if (b == EOF) return false;
  buffer_.push_back((char)b);
  // For a lead byte, the continuation bytes that follow are gathered so U8_NEXT sees the whole
  // sequence.
  if (b >= 0xC0 && b <= 0xFD) {
    // The continuation bytes that directly follow belong to this character.
    for (;;) {
      int next = std::getc(stream_);
      if (next == EOF) break;
      if ((next & 0xC0) != 0x80) {
        std::ungetc(next, stream_);
        break;
      }
      buffer_.push_back((char)next);
    }
  }
  bytes_ = buffer_.data();
  length_ = buffer_.size();
  return true;
}

bool FileInputSource::MoreInput() {
  int b = std::getc(stream_);
  if (b == EOF) return false;
  std::ungetc(b, stream_);
  return true;
}

FileInputSource::~FileInputSource() {
  // Bytes are pushed back last first, so the stream returns them in their original order.
  for (size_t i = buffer_.size(); i > cursor_; --i) {
    if (std::ungetc((unsigned char)buffer_[i - 1], stream_) == EOF) {
      // The stream takes no more back: position it afresh after the bytes
      // consumed.
      if (start_offset_ >= 0 && std::fseek(stream_, start_offset_, SEEK_SET) == 0)
        for (size_t k = 0; k < cursor_; ++k) std::getc(stream_);
      return;
    }
  }
}

// ---- text -----------------------------------------------------------------

StringInputSource::StringInputSource(const char *text) {
  bytes_ = text;
  length_ = std::strlen(text);
}

UClassID StringInputSource::getDynamicClassID() const {
  static char id;
  return &id;
}

}  // namespace qxutl
