// The Japanese encoding sniffer of libqxutl70 on real files and pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cjk_test_support.h"
#include "qx/utl/cjk.h"

namespace {

using cjktest::Bytes;

// A temporary file holding `bytes`, open for reading.
class TempFile {
 public:
  // Builds the file under $TMPDIR, or /tmp when that is unset or empty, writes every byte, then
  // seeks back to offset 0 so the sniffer reads from the first byte. Failures are EXPECTs, so a
  // case still runs and reports its own mismatch.
  explicit TempFile(const std::string &bytes) {
    const char *dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/qxcjkXXXXXX";
    // mkstemp replaces the XXXXXX inside path_ itself, so path_ ends up holding the real name that
    // the destructor unlinks.
    fd_ = mkstemp(&path_[0]);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    lseek(fd_, 0, SEEK_SET);
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  // Reports where the sniffer left the shared file offset. The cases compare it with their stop
  // column.
  off_t position() const { return lseek(fd_, 0, SEEK_CUR); }

 private:
  std::string path_;
  int fd_ = -1;
};

TEST(CjkSniff, TellsTheEncodingsApart) {
  struct {
    const char *bytes;
    int result;
    off_t stop;  // position after the call: just after the deciding byte
  } const cases[] = {
      {"", QX_DETECT_NONE, 0},
      {"68 69 0A", QX_DETECT_NONE, 3},                // plain ASCII
      {"1B 24 42 24 22", QX_DETECT_ISO_2022_JP, 3},  // ESC $ B
      {"61 1B 24 40", QX_DETECT_ISO_2022_JP, 4},     // ESC $ @
      {"1B 4B", QX_DETECT_ISO_2022_JP, 2},           // ESC K
      {"1B 28 42 61", QX_DETECT_NONE, 4},            // ESC ( B decides nothing
      {"1B 24 41", QX_DETECT_NONE, 3},
      {"61 81 40", QX_DETECT_SHIFT_JIS, 2},  // first high byte 81
      {"8E 40", QX_DETECT_SHIFT_JIS, 2},
      {"8E B1 61", QX_DETECT_EUC_JP_OR_SHIFT_JIS, 3},
      {"8E", QX_DETECT_NONE, 1},
      {"A4 F1", QX_DETECT_EUC_JP, 2},
      {"B1 B1", QX_DETECT_EUC_JP_OR_SHIFT_JIS, 2},
      {"B1 41", QX_DETECT_SHIFT_JIS, 2},
      {"B1", QX_DETECT_SHIFT_JIS, 1},  // the end counts as a byte below A0
      {"B1 E0 41 FD", QX_DETECT_EUC_JP, 4},
      {"B1 E0 41 81", QX_DETECT_SHIFT_JIS, 4},
      {"B1 E0 41 20 61", QX_DETECT_EUC_JP_OR_SHIFT_JIS, 5},  // a byte below 40 ends the run
      {"F0", QX_DETECT_EUC_JP, 1},
      {"E0 41", QX_DETECT_SHIFT_JIS, 2},
      {"E0 FE", QX_DETECT_EUC_JP, 2},
      {"E0 A1 61", QX_DETECT_EUC_JP_OR_SHIFT_JIS, 3},
      {"A4 A2 A4 A4 82 A0", QX_DETECT_SHIFT_JIS, 5},  // undecided until 82
      {"A4 A2 A4 F3", QX_DETECT_EUC_JP, 4},
  };
  // Each case gets a fresh file at offset 0. For example, "61 81 40" must stop at 2: 61 is read
  // and passed over, 81 decides Shift_JIS, and the final 40 is never read.
  for (const auto &c : cases) {
    TempFile file(Bytes(c.bytes));
    EXPECT_EQ(mbdetectjapanesefile(file.fd()), c.result) << c.bytes;
    EXPECT_EQ(file.position(), c.stop) << c.bytes;
  }
}

// Starting at offset 2 skips "81 40", so only the ESC $ B sequence is seen. After rewinding to 0,
// 81 decides Shift_JIS and the offset is left at 1.
TEST(CjkSniff, ReadsFromTheCurrentPosition) {
  TempFile file(Bytes("81 40 1B 24 42"));
  lseek(file.fd(), 2, SEEK_SET);
  EXPECT_EQ(mbdetectjapanesefile(file.fd()), QX_DETECT_ISO_2022_JP);
  lseek(file.fd(), 0, SEEK_SET);
  EXPECT_EQ(mbdetectjapanesefile(file.fd()), QX_DETECT_SHIFT_JIS);
  EXPECT_EQ(file.position(), 1);
}

TEST(CjkSniff, LongAsciiPrefixAndPipes) {
  // 10000 ASCII bytes come before 82 A0, and position 10001 shows the sniffer reads through the
  // whole run and still stops just after the deciding 82.
  const std::string text = std::string(10000, 'a') + Bytes("82 A0");
  TempFile file(text);
  EXPECT_EQ(mbdetectjapanesefile(file.fd()), QX_DETECT_SHIFT_JIS);
  EXPECT_EQ(file.position(), 10001);

  // A pipe cannot be repositioned. The sniffer still reads the three bytes from it and decides
  // EUC-JP on A4 F1.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string euc = Bytes("61 A4 F1");
  ASSERT_EQ(write(fds[1], euc.data(), euc.size()), 3);
  close(fds[1]);
  EXPECT_EQ(mbdetectjapanesefile(fds[0]), QX_DETECT_EUC_JP);
  close(fds[0]);

  // An invalid descriptor gives QX_DETECT_NONE, not a separate error value.
  EXPECT_EQ(mbdetectjapanesefile(-1), QX_DETECT_NONE);
}

}  // namespace
