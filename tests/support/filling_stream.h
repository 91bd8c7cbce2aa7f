// A decoding stream that reads nothing and makes every value up, so that a
// record's own codec fills the record with a value of valid shape: every
// word it gives is the next of a short schedule of small numbers (counts,
// lengths, union arms, presence words, flags) and every byte a letter.
// Different schedules, or one schedule started at another place, reach other
// arms of a record's unions. After `budget` words every word is 0, which
// ends lists, optional records and recursion.
//
// Bytes are letters ending in a NUL, as the server sends its texts. The
// codecs tell counted bytes from fixed ones only by the word before: a read
// of exactly the length just given is a counted text, letters up to its last
// byte; any other read is a fixed field and gets a few letters, then zeros,
// as a fixed text holds them.
#ifndef QX_TESTS_SUPPORT_FILLING_STREAM_H
#define QX_TESTS_SUPPORT_FILLING_STREAM_H

#include <rpc/rpc.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace qxtest {

class FillingStream {
 public:
  FillingStream(const std::vector<uint32_t> &schedule, size_t start, size_t budget)
      : schedule_(schedule), next_(start), budget_(budget) {
    std::memset(&xdr_, 0, sizeof xdr_);
    xdr_.x_op = XDR_DECODE;
    xdr_.x_ops = &kOps;
    xdr_.x_private = reinterpret_cast<char *>(this);
  }
  FillingStream(const FillingStream &) = delete;
  FillingStream &operator=(const FillingStream &) = delete;

  XDR *stream() { return &xdr_; }
  // Words given so far.
  size_t words() const { return words_; }

 private:
  using Ops = std::remove_const_t<std::remove_pointer_t<decltype(XDR::x_ops)>>;
  static constexpr uint32_t kNoLength = 0xFFFFFFFFu;
  static constexpr u_int kFixedLetters = 5;

  static FillingStream *Self(XDR *stream) {
    return reinterpret_cast<FillingStream *>(stream->x_private);
  }

  static bool_t GetLong(XDR *stream, long *value) {
    FillingStream *self = Self(stream);
    uint32_t word = 0;
    if (self->words_ < self->budget_ && !self->schedule_.empty())
      word = self->schedule_[self->next_++ % self->schedule_.size()];
    ++self->words_;
    self->position_ += 4;
    self->lastWord_ = word;
    *value = static_cast<long>(word);
    return TRUE;
  }

  static bool_t GetBytes(XDR *stream, char *out, u_int size) {
    FillingStream *self = Self(stream);
    bool counted = size == self->lastWord_;
    self->lastWord_ = kNoLength;
    u_int letters = size == 0 ? 0 : size - 1;
    if (!counted && letters > kFixedLetters) letters = kFixedLetters;
    for (u_int i = 0; i < size; ++i) {
      out[i] = i < letters ? static_cast<char>('a' + self->letter_++ % 26) : '\0';
    }
    self->position_ += size;
    return TRUE;
  }

  static u_int GetPosition(XDR *stream) { return Self(stream)->position_; }
  static bool_t PutLong(XDR *, const long *) { return FALSE; }
  static bool_t PutBytes(XDR *, const char *, u_int) { return FALSE; }
  static bool_t SetPosition(XDR *, u_int) { return FALSE; }
  // Codecs that read words in place fall back to reading them one by one.
  static int32_t *Inline(XDR *, u_int) { return nullptr; }
  static void Destroy(XDR *) {}
  static bool_t Control(XDR *, int, void *) { return FALSE; }

  static inline const Ops kOps = {GetLong,     PutLong, GetBytes, PutBytes, GetPosition,
                                  SetPosition, Inline,  Destroy,  Control};

  XDR xdr_;
  const std::vector<uint32_t> &schedule_;
  size_t next_;
  size_t budget_;
  size_t words_ = 0;
  u_int position_ = 0;
  uint32_t lastWord_ = kNoLength;
  uint32_t letter_ = 0;
};

}  // namespace qxtest

#endif
