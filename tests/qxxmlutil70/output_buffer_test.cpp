// The segmented output buffer, its file and descriptor writes, and the
// numeric locale snapshot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/numeric_locale.h"
#include "common/output_buffer.h"
#include "common/xml_exception.h"

using qx::xml::XmlOutputBuffer;

namespace {

// Builds a temporary path that includes the process id, so parallel runs of the suite never share
// files. For example, pid 4242 and "append.xml" give /tmp/qxxml_4242_append.xml, with /tmp
// replaced by TMPDIR when it is set.
std::string TempPath(const char *name) {
  const char *dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/qxxml_" + std::to_string(getpid()) + "_" + name;
}

// Reads the file byte by byte. A file that cannot be opened reads as an empty string, so a missing
// file shows up as a content mismatch rather than a crash.
std::string ReadFile(const std::string &path) {
  std::string text;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
  }
  return text;
}

// Each case builds its own buffer inside a lambda with no name of its own; SCOPED_TRACE attaches
// the case name to any failure reported by its EXPECTs.
TEST(XmlOutputBuffer, EdgeCases) {
  struct Case {
    const char *name;
    void (*run)();
  };
  const Case cases[] = {
      {"replace with null or empty keeps the old text",
       [] {
         XmlOutputBuffer b(80);
         b.Append("old");
         b.Assign("");
         b.Assign(nullptr);
         // A zero-length write with the flag set must leave the text alone, just as the empty and
         // null assigns above do.
         b.Write("x", 0, true);
         EXPECT_STREQ("old", b.GetText());
       }},
      {"10000 one-byte appends fill 79 segments and keep growing the last, in order",
       [] {
         XmlOutputBuffer b(80);
         std::string expected;
         for (int i = 0; i < 10000; ++i) {
           char c = static_cast<char>('a' + i % 26);
           b.AppendChar(c);
           expected.push_back(c);
         }
         // With a step of 80, the test expects 10000 single bytes to end in segment index 79, and
         // every byte to read back in the order it was appended.
         EXPECT_EQ(79u, b.CurrentIndex());
         EXPECT_EQ(expected.size(), b.GetLength());
         EXPECT_EQ(expected, b.GetText());
       }},
      {"an append larger than the step makes a fresh segment of step + n + 1",
       [] {
         XmlOutputBuffer b(80);
         std::string big(300, 'b');
         b.Append(big.c_str());
         EXPECT_EQ(1u, b.CurrentIndex());
         // Expected capacity of segment 1 is the step plus the appended length plus one: 80 + 300
         // + 1 = 381.
         EXPECT_EQ(80u + 300u + 1u, b.Capacity(1));
       }},
      {"the first 259 bytes stay in the inline segment",
       [] {
         XmlOutputBuffer b(80);
         // 259 bytes still leave the index at 0, and the very next byte moves it to 1, which pins
         // the inline segment's limit exactly.
         b.Append(std::string(259, 'i').c_str());
         EXPECT_EQ(0u, b.CurrentIndex());
         b.AppendChar('j');
         EXPECT_EQ(1u, b.CurrentIndex());
       }},
      {"an empty buffer gives an empty text and detaches a new empty string",
       [] {
         XmlOutputBuffer b(80);
         EXPECT_STREQ("", b.GetText());
         char *out = nullptr;
         // Even an empty buffer detaches with code 0 and hands back a heap string that the caller
         // releases with free.
         EXPECT_EQ(0, b.DetachText(&out));
         ASSERT_NE(nullptr, out);
         EXPECT_STREQ("", out);
         std::free(out);
       }},
      {"a short inline text detaches as a copy and the buffer is reusable",
       [] {
         XmlOutputBuffer b(80);
         b.Append("short");
         char *out = nullptr;
         b.DetachText(&out);
         EXPECT_STREQ("short", out);
         std::free(out);
         EXPECT_TRUE(b.IsEmpty());
         b.Append("again");
         EXPECT_STREQ("again", b.GetText());
       }},
      {"a joined text detaches its own block and later appends start afresh",
       [] {
         // A step of 8 and 200 ten-byte appends spread 2000 bytes over many segments, so
         // DetachText has to join them into one block.
         XmlOutputBuffer b(8);
         std::string expected;
         for (int i = 0; i < 200; ++i) {
           b.Append("0123456789");
           expected += "0123456789";
         }
         char *out = nullptr;
         b.DetachText(&out);
         EXPECT_EQ(expected, out);
         std::free(out);
         b.Append("next");
         EXPECT_STREQ("next", b.GetText());
       }},
      {"clear keeps blocks for reuse and the text reads back after reuse",
       [] {
         XmlOutputBuffer b(16);
         for (int i = 0; i < 50; ++i) b.Append("abcdefghij");
         // After Clear none of the earlier 500 bytes may show through, even though the blocks are
         // expected to be reused.
         b.Clear();
         EXPECT_TRUE(b.IsEmpty());
         for (int i = 0; i < 3; ++i) b.Append("xyz");
         EXPECT_STREQ("xyzxyzxyz", b.GetText());
       }},
      {"bytes with a NUL count as given",
       [] {
         XmlOutputBuffer b(80);
         // The length counts the embedded NUL, giving 3 and not the 1 that strlen would give.
         b.AppendBytes("a\0b", 3);
         EXPECT_EQ(3u, b.GetLength());
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
  }
}

TEST(XmlOutputBuffer, FileWritesAppendAndReportFailures) {
  std::string path = TempPath("append.xml");
  std::remove(path.c_str());
  XmlOutputBuffer b(16);
  for (int i = 0; i < 40; ++i) b.Append("<a/>");
  // Two writes to one path append: the file must hold the 160 bytes twice.
  ASSERT_EQ(0, b.WriteToFile(path.c_str()));
  ASSERT_EQ(0, b.WriteToFile(path.c_str()));
  std::string one;
  for (int i = 0; i < 40; ++i) one += "<a/>";
  EXPECT_EQ(one + one, ReadFile(path));
  std::remove(path.c_str());

  // A path whose directory does not exist cannot be opened and reports kErrOpenOutput.
  EXPECT_EQ(qx::xml::kErrOpenOutput, b.WriteToFile("/nonexistent-dir/x/y.xml"));
  // A full device fails at the write or the close: reported, not success.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(qx::xml::kErrOpenOutput, b.WriteToFile("/dev/full"));
  }
}

TEST(XmlOutputBuffer, DescriptorWritesGoOnAfterPartialWritesAndFailOnAClosedOne) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  XmlOutputBuffer b(16);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    b.Append("segment;");
    expected += "segment;";
  }
  // The whole write finishes before anything is read, so the pipe must hold all 800 bytes. Closing
  // the write end afterwards lets the read loop see end of file.
  ASSERT_EQ(0, b.WriteToDescriptor(fds[1]));
  close(fds[1]);
  std::string got;
  char chunk[256];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<size_t>(n));
  close(fds[0]);
  EXPECT_EQ(expected, got);

  int fd = open("/dev/null", O_WRONLY);
  // The descriptor number is closed right after opening, so writing to it must fail with
  // kErrWriteDescriptor.
  close(fd);
  EXPECT_EQ(qx::xml::kErrWriteDescriptor, b.WriteToDescriptor(fd));
}

TEST(NumericLocale, CommaLocaleRewritesTheDecimalPoint) {
  // A German locale is generated into a private directory when the system
  // has none.
  std::string dir = TempPath("locales");
  std::string command = "mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir +
                        "/de_DE.UTF-8 >/dev/null 2>&1";
  // Only when the system has no de_DE locale is one built with localedef and LOCPATH pointed at
  // it; if building fails, the test is skipped.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no de_DE locale can be made";
    setenv("LOCPATH", dir.c_str(), 1);
  }
  // The process numeric locale is reset to C, so the comma below can only come from the captured
  // snapshot.
  std::setlocale(LC_NUMERIC, "C");
  qx::xml::CaptureNumericLocale("de_DE.UTF-8");
  char text[] = "1234.5";
  qx::xml::ToLocaleNumberText(text);
  // The German locale uses a comma as its decimal separator, so "1234.5" is rewritten in place to
  // "1234,5".
  EXPECT_STREQ("1234,5", text);

  qx::xml::CaptureNumericLocale("C");
  char same[] = "1234.5";
  qx::xml::ToLocaleNumberText(same);
  EXPECT_STREQ("1234.5", same);
  // Removes the generated locale and LOCPATH so that later tests see only the system locales.
  std::system(("rm -rf " + dir).c_str());
  unsetenv("LOCPATH");
}

}  // namespace
