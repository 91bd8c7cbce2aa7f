// Line forms between client (CR LF) and server (LF) texts, the line count,
// CR LF stripping in a plain buffer, and the byte budget of a text stored in
// the Unix coding of its Windows/Unix pair.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx/cmn/cgnstring.h"
#include "qx/cmn/lineformat.h"
#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"
#include "temp_registry.h"

namespace {

CGNString Bytes(const std::string &s) {
  CGNString text;
  text = "";
  for (char c : s) text += c;
  return text;
}

std::string Of(const CGNString &s) { return std::string(static_cast<const char *>(s), s.GetLength()); }

TEST(LineForms, ClientAndServerForms) {
  struct Case {
    std::string in, client, server;
  } cases[] = {
      {"a\nb", "a\r\nb", "a\nb"},
      {"a\r\nb", "a\r\nb", "a\nb"},
      {"\nx", "\r\nx", "\nx"},
      {"a\x01" "b", "a\nb", "a\x01" "b"},
      {"\r\r\n", "\r\r\n", "\r\n"},
      {"a\r", "a\r", "a\r"},
      {"\n\n", "\r\n\r\n", "\n\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    CGNString client = Bytes(c.in), server = Bytes(c.in);
    EXPECT_EQ(OSClientFormatString(client), static_cast<int>(c.client.size()));
    EXPECT_EQ(Of(client), c.client);
    EXPECT_EQ(server.ServerFormat(), static_cast<int>(c.server.size()));
    EXPECT_EQ(Of(server), c.server);
  }
  CGNString empty;
  EXPECT_EQ(empty.ClientFormat(), 0);
  EXPECT_EQ(OSServerFormatString(empty), 0);
}

TEST(LineForms, LineCountAndStripping) {
  struct Case {
    std::string text;
    int lines;
  } cases[] = {{"a\nb", 1}, {"a\nb\n", 2}, {"\n", 0}, {"\n\n", 1}, {"", 0}};
  for (const Case &c : cases) {
    CGNString text = Bytes(c.text);
    EXPECT_EQ(text.GetNumLines(), c.lines) << testing::PrintToString(c.text);
  }
  char buffer[] = "a\r\nb\r\r\nc\r";
  EXPECT_EQ(OSDosToUnix(buffer), 1);
  EXPECT_STREQ(buffer, "a\nb\r\nc\r");
  char empty[] = "";
  EXPECT_EQ(OSDosToUnix(empty), 1);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(OSDosToUnix(nullptr), 0);
}

// The user's language comes from HKCU "Control Panel\International".
class Budget : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMbutil();
    before_ = InitMbutilExt(0);
  }
  void TearDown() override {
    InitMbutilExt(before_);
    QXResetCodePageCache();
  }
  void UserLanguage(const char *lcid) {
    registry_.Write("HKCU.reg", std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n") +
                                    "\"Locale\"=\"" + lcid + "\"\n");
    QXResetCodePageCache();
  }
  qxtest::TempRegistry registry_;
  int before_ = 0;
};

TEST_F(Budget, OnlyCjkUsersAreMeasured) {
  UserLanguage("00000409");
  char text[] = "abc";
  EXPECT_EQ(OSFindPlatformStringLength(text, 10), 10);

  UserLanguage("00000411");
  InitMbutilExt(CS_SJIS);
  // Three half-width kana take six bytes in EUC-JP: a limit of 5 cuts the
  // third in two, and its lone 8E comes back as one byte.
  char kana[] = "\xB1\xB2\xB3";
  EXPECT_EQ(OSFindPlatformStringLength(kana, 5), 3);
  EXPECT_EQ(OSFindPlatformStringLength(kana, 4), 2);
  char kanji[] = "\x88\x9F" "a";
  EXPECT_EQ(OSFindPlatformStringLength(kanji, 10), 3);
  InitMbutilExt(CS_WESTERN);
  EXPECT_EQ(OSFindPlatformStringLength(kana, 2), 2);
  EXPECT_EQ(OSFindPlatformStringLength(kana, 10), 3);
}

}  // namespace
