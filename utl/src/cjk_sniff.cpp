// Telling ISO-2022-JP, EUC-JP and Shift_JIS apart from the bytes of a file.
#include <unistd.h>

#include <cerrno>

#include "qx/utl/cjk.h"

namespace {

// Negative, so it falls outside every byte range the detector tests.
constexpr int kEnd = -1;

// Reads a descriptor byte by byte through a buffer. On destruction it seeks
// back over what was buffered but not examined, so a seekable file is left
// where byte-by-byte reading would have left it.
class ByteReader {
 public:
  explicit ByteReader(int fd) : fd_(fd) {}
  ByteReader(const ByteReader &) = delete;
  ByteReader &operator=(const ByteReader &) = delete;
  ~ByteReader() {
    if (pos_ < len_) lseek(fd_, -static_cast<off_t>(len_ - pos_), SEEK_CUR);
  }

  int Next() {
    if (pos_ == len_) {
      if (ended_) return kEnd;
      ssize_t n;
      // Interrupted reads are retried; a zero or failed read ends the reader for good, and each
      // later call returns kEnd.
      do n = read(fd_, buf_, sizeof buf_);
      while (n < 0 && errno == EINTR);
      if (n <= 0) {
        ended_ = true;
        return kEnd;
      }
      len_ = static_cast<size_t>(n);
      pos_ = 0;
    }
    return buf_[pos_++];
  }
  bool ended() const { return ended_; }

 private:
  int fd_;
  unsigned char buf_[4096];
  size_t pos_ = 0, len_ = 0;
  bool ended_ = false;
};

inline bool In(int b, int lo, int hi) { return b >= lo && b <= hi; }
inline bool IsSjisOnlyLead(int b) { return In(b, 0x81, 0x8D) || In(b, 0x8F, 0x9F); }

}  // namespace

extern "C" QX_EXPORT int mbdetectjapanesefile(int fd) {
  ByteReader in(fd);
  int result = QX_DETECT_NONE;
  // The undecided EUC-JP-or-Shift_JIS verdict keeps reading, so a later byte can still settle it;
  // an empty file stays QX_DETECT_NONE.
  while ((result == QX_DETECT_NONE || result == QX_DETECT_EUC_JP_OR_SHIFT_JIS) && !in.ended()) {
    const int x = in.Next();
    if (x == 0x1B) {
      const int y = in.Next();
      if (y == '$') {
        const int z = in.Next();
        if (z == 'B' || z == '@') result = QX_DETECT_ISO_2022_JP;
      } else if (y == 'K') {
        result = QX_DETECT_ISO_2022_JP;
      }
    } else if (IsSjisOnlyLead(x)) {
      result = QX_DETECT_SHIFT_JIS;
    } else if (x == 0x8E) {
      const int y = in.Next();
      // 40-7E, 80-A0 or E0-FC after 8E fit only a Shift_JIS trail; A1-DF also fits EUC-JP
      // half-width katakana.
      if (In(y, 0x40, 0x7E) || In(y, 0x80, 0xA0) || In(y, 0xE0, 0xFC))
        result = QX_DETECT_SHIFT_JIS;
      else if (In(y, 0xA1, 0xDF))
        result = QX_DETECT_EUC_JP_OR_SHIFT_JIS;
    } else if (In(x, 0xA1, 0xDF)) {
      // A1-DF is an EUC-JP lead or Shift_JIS kana: F0-FE next fits only EUC-JP, anything below A0
      // only Shift_JIS.
      int y = in.Next();
      if (In(y, 0xF0, 0xFE)) {
        result = QX_DETECT_EUC_JP;
      } else if (In(y, 0xA1, 0xDF)) {
        result = QX_DETECT_EUC_JP_OR_SHIFT_JIS;
      } else if (y < 0xA0) {  // the end of the file included
        result = QX_DETECT_SHIFT_JIS;
      } else if (In(y, 0xE0, 0xEF)) {
        result = QX_DETECT_EUC_JP_OR_SHIFT_JIS;
        // After E0-EF, bytes are read until one decides or a byte below 40, kEnd included, stops
        // the run.
        while (y >= 0x40 && result == QX_DETECT_EUC_JP_OR_SHIFT_JIS) {
          if (IsSjisOnlyLead(y))
            result = QX_DETECT_SHIFT_JIS;
          else if (y == 0xFD || y == 0xFE)
            result = QX_DETECT_EUC_JP;
          y = in.Next();
        }
      }
    } else if (In(x, 0xF0, 0xFE)) {
      result = QX_DETECT_EUC_JP;
    } else if (In(x, 0xE0, 0xEF)) {
      // A trail in 40-7E or 80-A0 fits only Shift_JIS, FD-FE only EUC-JP.
      const int y = in.Next();
      if (In(y, 0x40, 0x7E) || In(y, 0x80, 0xA0))
        result = QX_DETECT_SHIFT_JIS;
      else if (y == 0xFD || y == 0xFE)
        result = QX_DETECT_EUC_JP;
      else if (In(y, 0xA1, 0xFC))
        result = QX_DETECT_EUC_JP_OR_SHIFT_JIS;
    }
  }
  // May still be the undecided verdict when the file ends before a deciding byte.
  return result;
}
