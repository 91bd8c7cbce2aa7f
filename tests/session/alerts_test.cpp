// Alert messages split into their parts: plain and compressed forms, both
// format versions, and the messages that are refused. The messages below are
// worked out by hand from the field layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qx/api/alerts.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/compress.h"
#include "session/session_state.h"
#include "session_workdir.h"

namespace {

// Version 1: 15 fields, an alert text of 5 bytes holding a backslash.
const std::string kVersion1 =
    "52\\1\\1700000000\\3\\2\\5\\ab\\cd\\3\\tag\\2\\s1\\4\\Form\\3\\OB1\\";
// Version 2 adds the server address.
const std::string kVersion2 =
    "64\\2\\1700000000\\3\\2\\5\\ab\\cd\\3\\tag\\2\\s1\\4\\Form\\3\\OB1\\9\\127.0.0.1\\";

// Holds one decode's outputs, with the numbers preset to -1 so a test can tell whether the decoder
// wrote them. It owns the returned texts and releases them with std::free in the destructor; unset
// entries stay null, which std::free accepts.
struct Decoded {
  QXTimestamp timestamp = -1;
  int32_t sourceType = -1, priority = -1;
  // The order matches the six text arguments that Decode passes, so texts[3] is always the server
  // address.
  char *texts[6] = {};  // alert text, source tag, server name, server address, form, object id
  ~Decoded() {
    for (char *text : texts) std::free(text);
  }
  // Turns a null text into "(null)" so a row can expect a missing output, such as a version 1
  // server address, as an ordinary string.
  std::string Text(int i) const { return texts[i] != nullptr ? texts[i] : "(null)"; }
};

class AlertsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workDir_.Enter("alerts"));
    ASSERT_EQ(QXInitialization(&control_, &status_), 0);
  }
  void TearDown() override {
    // Closes any result log the logging test opened and clears recordingOn before termination, so
    // the session is not left holding a closed file.
    QXSessionState *session = qxapi::FindSession(control_.sessionId).get();
    if (session != nullptr && session->resultLog != nullptr) {
      std::fclose(session->resultLog);
      session->resultLog = nullptr;
      session->recordingOn = 0;
    }
    QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
    workDir_.Leave();
  }
  // A length of UINT32_MAX means the whole string. A row can instead pass fewer bytes than the
  // string holds, for example 99 of a message whose field 0 says 100.
  int32_t Decode(const std::string &message, Decoded *d, uint32_t length = UINT32_MAX) {
    return QXDecodeAlertMessage(&control_, message.data(),
                                length == UINT32_MAX ? static_cast<uint32_t>(message.size()) : length,
                                &d->timestamp, &d->sourceType, &d->priority, &d->texts[0],
                                &d->texts[1], &d->texts[2], &d->texts[3], &d->texts[4],
                                &d->texts[5], &status_);
  }
  // Requires exactly one status entry, of error type, with the given number, so a refusal that
  // also adds other entries fails the test.
  void ExpectOnly(int32_t number) {
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageType, static_cast<uint32_t>(QX_MSG_ERROR));
    EXPECT_EQ(status_.statusList[0].messageNum, number);
  }
  // "2059", the big-endian length word and what follows.
  static std::string Prefixed(uint32_t word, const std::string &body) {
    // Writes the word most significant byte first: 0x01020304 gives "2059" followed by bytes 01 02
    // 03 04, as the first test checks.
    std::string m = "2059";
    m += static_cast<char>(word >> 24);
    m += static_cast<char>(word >> 16);
    m += static_cast<char>(word >> 8);
    m += static_cast<char>(word);
    return m + body;
  }
  // Copies the compressed block into a string and frees it, then prefixes it. The length word is
  // the body size plus 8 (the four digits and the word itself), so it equals the full message
  // length.
  static std::string Compressed(const std::string &plain) {
    char *block = nullptr;
    int blockLength = 0;
    EXPECT_EQ(cmpcompressbuffer(6, plain.data(), static_cast<int>(plain.size()), &block, &blockLength), 0);
    std::string body(block, static_cast<size_t>(blockLength));
    std::free(block);
    return Prefixed(static_cast<uint32_t>(body.size() + 8), body);
  }

  qxtest::SessionWorkDir workDir_;
  QXControlStruct control_{};
  QXStatusList status_{};
};

// Each message's field 0 must equal its own byte count: 52 for version 1 and 64 for version 2.
TEST_F(AlertsTest, HandWorkedMessagesAreConsistent) {
  EXPECT_EQ(kVersion1.size(), 52u);
  EXPECT_EQ(kVersion2.size(), 64u);
  const std::string prefix = Prefixed(0x01020304u, "");
  EXPECT_EQ(prefix, std::string("2059\x01\x02\x03\x04", 8));
}

// The last row is 8 prefix bytes plus 52 plain bytes, so its word of 60 matches the length even
// though the body is not compressed.
TEST_F(AlertsTest, DecodesBothVersionsPlainAndCompressed) {
  struct Row {
    const char *name;
    std::string message;
    const char *serverAddress;
  } rows[] = {
      {"version 1 plain", kVersion1, "(null)"},
      {"version 2 plain", kVersion2, "127.0.0.1"},
      {"version 1 compressed", Compressed(kVersion1), "(null)"},
      {"version 2 compressed", Compressed(kVersion2), "127.0.0.1"},
      // Bytes behind the prefix that do not expand are decoded as they stand.
      {"prefix before a plain text", Prefixed(60, kVersion1), "(null)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Decoded d;
    ASSERT_EQ(Decode(row.message, &d), 0);
    EXPECT_EQ(status_.numItems, 0u);
    EXPECT_EQ(d.timestamp, 1700000000);
    EXPECT_EQ(d.sourceType, 3);
    EXPECT_EQ(d.priority, 2);
    EXPECT_EQ(d.Text(0), "ab\\cd");
    EXPECT_EQ(d.Text(1), "tag");
    EXPECT_EQ(d.Text(2), "s1");
    // Version 1 has no address field, so this output stays null and reads as "(null)".
    EXPECT_EQ(d.Text(3), row.serverAddress);
    EXPECT_EQ(d.Text(4), "Form");
    EXPECT_EQ(d.Text(5), "OB1");
  }
}

TEST_F(AlertsTest, OutputsNotWantedMayBeNull) {
  char *form = nullptr;
  // Only the form output is given, so every other output pointer, the timestamp and numbers
  // included, may be null.
  ASSERT_EQ(QXDecodeAlertMessage(&control_, kVersion2.data(), static_cast<uint32_t>(kVersion2.size()),
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &form,
                                 nullptr, &status_),
            0);
  ASSERT_NE(form, nullptr);
  EXPECT_STREQ(form, "Form");
  std::free(form);
}

TEST_F(AlertsTest, InvalidMessagesGive3317) {
  std::string compressed = Compressed(kVersion1);
  struct Row {
    const char *name;
    std::string message;
    uint32_t length;
  } rows[] = {
      {"shorter than the prefix", "6\\1\\2\\", 6},
      {"field 0 one more than the text", "53" + kVersion1.substr(2), 52},
      {"field 0 of 100 on 99 bytes", "100\\1\\1700000000\\3\\2\\62\\" + std::string(62, 'x') +
                                         "\\0\\\\0\\\\0\\\\0\\\\", 99},
      {"version 3", "52\\3" + kVersion1.substr(4), 52},
      {"too few backslashes", "51\\1\\1700000000\\3\\2\\5\\abXcd\\3\\tag\\2\\s1\\4\\Form\\3\\OB1", 51},
      {"a backslash too many in a text field", "52\\1\\1700000000\\3\\2\\4\\ab\\cd\\3\\tag\\2\\s1\\4\\Form\\3\\OB1\\", 52},
      {"a text length past the end", "53\\1\\1700000000\\3\\2\\99\\ab\\cd\\3\\tag\\2\\s1\\4\\Form\\3\\OB1\\", 53},
      {"a negative text length", "53\\1\\1700000000\\3\\2\\-5\\ab\\cd\\3\\tag\\2\\s1\\4\\Form\\3\\OB1\\", 53},
      {"length word differs from the length", compressed, static_cast<uint32_t>(compressed.size() - 1)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A row never passes more bytes than its string holds, so the decoder cannot read past the
    // buffer.
    ASSERT_LE(row.length, row.message.size());
    Decoded d;
    EXPECT_EQ(Decode(row.message, &d, row.length), 2);
    ExpectOnly(QX_MSG_BAD_ALERT_MESSAGE);
  }
}

TEST_F(AlertsTest, AMismatchedLengthLeavesEveryOutputCleared) {
  Decoded d;
  // 99 bytes in all while field 0 claims 100; the size check below confirms that count.
  std::string message = "100\\1\\1700000000\\3\\2\\62\\" + std::string(62, 'x') + "\\0\\\\0\\\\0\\\\0\\\\";
  ASSERT_EQ(message.size(), 99u);
  EXPECT_EQ(Decode(message, &d), 2);
  // The numbers start at -1, so reading 0 shows that the refusal overwrote them rather than
  // leaving them alone.
  EXPECT_EQ(d.timestamp, 0);
  EXPECT_EQ(d.sourceType, 0);
  EXPECT_EQ(d.priority, 0);
  for (char *text : d.texts) EXPECT_EQ(text, nullptr);
}

TEST_F(AlertsTest, NullMessageAndNullStatus) {
  Decoded d;
  // A null message with a nonzero length is refused with 2, and the one output that was given is
  // still cleared.
  EXPECT_EQ(QXDecodeAlertMessage(&control_, nullptr, 52, &d.timestamp, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            2);
  ExpectOnly(QX_MSG_BAD_ALERT_MESSAGE);
  EXPECT_EQ(d.timestamp, 0);
  // With no status list the call returns 4, since there is nowhere to record an entry.
  EXPECT_EQ(QXDecodeAlertMessage(&control_, kVersion1.data(), 52, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            4);
}

TEST_F(AlertsTest, ResultLogPrintsTheOutputsUnderTheirLabels) {
  QXSessionState *session = qxapi::FindSession(control_.sessionId).get();
  ASSERT_NE(session, nullptr);
  // The temporary file stays with the session until TearDown closes it.
  session->resultLog = std::tmpfile();
  ASSERT_NE(session->resultLog, nullptr);
  session->recordingOn = 1;
  Decoded d;
  ASSERT_EQ(Decode(kVersion2, &d), 0);
  // Flushing first makes ftell count the buffered output; after the rewind, the read shrinks the
  // string to the bytes actually read.
  std::fflush(session->resultLog);
  long end = std::ftell(session->resultLog);
  std::string log(static_cast<size_t>(end), '\0');
  std::rewind(session->resultLog);
  log.resize(std::fread(log.data(), 1, log.size(), session->resultLog));
  // Labels and values are each searched anywhere in the log, so their order and layout are not
  // checked.
  for (const char *expected : {"Timestamp:", "Source Type:", "Priority:", "Alert Text:", "ab\\cd",
                               "Source Tag:", "Server Name:", "Server Address:", "127.0.0.1",
                               "Form Name:", "Object Id:", "OB1"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
}

}  // namespace
