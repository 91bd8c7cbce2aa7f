// CGNString rewrites for another medium: HTML/XML entities, JavaScript and
// backslash escapes, quote doubling, the UTF-8 and URL conversions, the
// Japanese width conversions and the charset declaration of an HTML page.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qx/charset_codes.h"
#include "qx/cmn/cgnstring.h"
#include "qx/cmn/lineformat.h"
#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"

namespace {

CGNString Bytes(const std::string &s) {
  CGNString text;
  for (char c : s) text += c;
  return text;
}

std::string Of(const CGNString &s) { return std::string(static_cast<const char *>(s), s.GetLength()); }

// Runs under the en_US thread locale (ANSI code page 1252) with a chosen
// process code set, in the C library's C locale (a locale handle opened by
// an earlier test may have changed it), where the strings take that code
// set.
class Rewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    SetThreadLocale(0x0409);
    InitMbutil();
    before_ = InitMbutilExt(CS_WESTERN);
  }
  void TearDown() override {
    InitMbutilExt(before_);
    SetThreadLocale(0);
  }
  int before_ = 0;
};

enum Encoder { kHtml, kTextArea, kQuoted, kXml, kJs, kJsFlat, kExpand, kUnexpand };

std::string Apply(Encoder encoder, const std::string &in) {
  CGNString s = Bytes(in);
  switch (encoder) {
    case kHtml: s.EncodeHtmlString(); break;
    case kTextArea: s.EncodeHtmlStringTextArea(); break;
    case kQuoted: s.EncodeHtmlQuotedString(); break;
    case kXml: s.EncodeXMLString(); break;
    case kJs: s.EncodeJavaScriptQuotedString(0); break;
    case kJsFlat: s.EncodeJavaScriptQuotedString(1); break;
    case kExpand: s.ExpandSpecials(); break;
    case kUnexpand: s.UnexpandSpecials(); break;
  }
  return Of(s);
}

struct Case {
  Encoder encoder;
  std::string in, out;
};

void Check(const std::vector<Case> &cases) {
  for (const Case &c : cases)
    EXPECT_EQ(Apply(c.encoder, c.in), c.out) << "encoder " << c.encoder << " of " << testing::PrintToString(c.in);
}

TEST_F(Rewrite, EncodersReplaceInTheirOrder) {
  Check({
      {kHtml, "a<b & c\r\n", "a&lt;b &amp; c<br>"},
      {kHtml, "x\ny\r", "x<br>y\r"},
      {kHtml, "\"'", "\"'"},
      {kTextArea, "a<b & c\r\n", "a&lt;b &amp; c\r\n"},
      {kQuoted, "a\"b&\r\n<", "a&quot;b&amp;&#13;&#10;<"},
      {kXml, "&lt;", "&amp;lt;"},
      {kXml, "<a href='x'>\"&\"</a>", "&lt;a href=&apos;x&apos;&gt;&quot;&amp;&quot;&lt;/a&gt;"},
      {kJs, "a\\b\r\n\"'", "a\\\\b\\r\\n\\\"\\'"},
      {kJsFlat, "a\\b\r\n\"'", "a\\\\b  \\\"\\'"},
      {kHtml, "", ""},
      {kXml, "", ""},
  });
  CGNString empty;
  empty.EncodeXMLString();
  EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(Rewrite, EncodeReplaceReplacesEveryOccurrenceOnce) {
  CGNString s = Bytes("aaa-ab-aaaa");
  s.EncodeReplace("aa", "a");
  EXPECT_EQ(Of(s), "aa-ab-aa");
  s.EncodeReplace("", "x");
  s.EncodeReplace(nullptr, "x");
  EXPECT_EQ(Of(s), "aa-ab-aa");
  s.EncodeReplace("-", nullptr);
  EXPECT_EQ(Of(s), "aaabaa");
  s.EncodeReplace("a", "<a>");
  EXPECT_EQ(Of(s), "<a><a><a>b<a><a>");
}

TEST_F(Rewrite, BackslashEscapes) {
  Check({
      {kExpand, "a\b\n\f\r\"\\\tz", "a\\b\\n\\f\\r\\\"\\\\\tz"},
      {kUnexpand, "\\101x", "ex"},  // decimal: 101 is 'e'
      {kUnexpand, "\\065x", "Ax"},
      {kUnexpand, "\\999", "c9"},
      {kUnexpand, "\\q", "\\q"},
      {kUnexpand, "ab\\", "ab\\"},
      {kUnexpand, "\\n\\r\\t\\b\\\\", "\n\r\t\b\\"},
      {kUnexpand, "\\f\\\"", "\\f\\\""},  // written by ExpandSpecials, not read back
      {kUnexpand, "\\65", "A"},           // fewer than three positions at the end
      {kUnexpand, "\\000a", "a"},         // the value 0 adds nothing
      {kUnexpand, "\\0651", "A1"},
      {kUnexpand, "\\\\101", "\\101"},    // an escaped backslash ends the escape
  });
}

TEST_F(Rewrite, QuotesDoubleAndUndouble) {
  CGNString s = Bytes("it''s ''' '");
  s.UnexpandQuotes('\'');
  EXPECT_EQ(Of(s), "it's '' '");
  s.ExpandQuotes('\'');
  EXPECT_EQ(Of(s), "it''s '''' ''");
  s.ExpandQuotes('\0');
  EXPECT_EQ(Of(s), "it''s '''' ''");
}

// In Shift_JIS the second byte of a double-byte character may be a
// backslash (0x95 0x5C) or a bar; the encoders must leave it alone.
TEST_F(Rewrite, MultibyteTrailBytesAreNeverEscaped) {
  const std::string kanji = "\x95\x5C";
  InitMbutilExt(CS_SJIS);
  Check({
      {kJs, kanji + "\\\"", kanji + "\\\\\\\""},
      {kExpand, kanji + "\n", kanji + "\\n"},
      {kUnexpand, kanji + "n", kanji + "n"},
      {kXml, kanji + "<", kanji + "&lt;"},
  });
  CGNString s = Bytes(kanji + "\\");
  s.EncodeReplace("\\", "/");
  EXPECT_EQ(Of(s), kanji + "/");
  InitMbutilExt(CS_WESTERN);  // read as two single-byte characters
  EXPECT_EQ(Apply(kJs, kanji), "\x95\\\\");
}

TEST_F(Rewrite, ConversionsReplaceOrEmptyTheString) {
  CGNString s = Bytes("abc\xE4");
  s.ConvertToUTF8(nullptr);
  EXPECT_EQ(Of(s), "abc\xC3\xA4");
  s.ConvertFromUTF8();
  EXPECT_EQ(Of(s), "abc\xE4");
  char russian[] = "ru_RU";
  s = Bytes("\xE4");
  s.ConvertToUTF8(russian);
  EXPECT_EQ(Of(s), "\xD0\xB4");

  char unknown[] = "xx";
  s = Bytes("abc");
  s.ConvertToUTF8(unknown);
  EXPECT_TRUE(s.IsEmpty());
  s = Bytes("abc\xC3");
  s.ConvertFromUTF8();
  EXPECT_TRUE(s.IsEmpty());

  s = Bytes("%41%6a%6A%2f+%4%zz%");
  s.UrlDecode();
  EXPECT_EQ(Of(s), "Ajj/+%4%zz%");
}

TEST_F(Rewrite, JapaneseWidthsForXmlTagNames) {
  // Full-width A, a, 0 and z, then a kanji that stays.
  const std::string wide = "\x82\x60\x82\x81\x82\x4F\x82\x9A\x88\x9F";
  CGNString s = Bytes(wide);
  s.ConvertSpecialAlphaNumForXMLTag();  // not Japanese: nothing
  EXPECT_EQ(Of(s), wide);
  // Outside Shift_JIS the table's bytes are no characters: ASCII stays.
  s = Bytes("\x82O\x82`az");
  s.ConvertRomanjiToASCII();
  EXPECT_EQ(Of(s), "\x82O\x82`az");

  InitMbutilExt(CS_SJIS);
  ASSERT_TRUE(mbIsJapanese());
  s = Bytes(wide);
  s.ConvertRomanjiToASCII();
  EXPECT_EQ(Of(s), "Aa0z\x88\x9F");
  s = Bytes("\xB1\xB6\xDE" "\x82\x79");  // half-width a, ga, full-width Z
  s.ConvertSingleToDouble();
  EXPECT_EQ(Of(s), "\x83\x41\x83\x4B\x82\x79");
  s = Bytes("\xB1\xB6\xDE" "\x82\x79");
  s.ConvertSpecialAlphaNumForXMLTag();
  EXPECT_EQ(Of(s), "\x83\x41\x83\x4BZ");
}

TEST_F(Rewrite, HtmlCharsetDeclaration) {
  CGNString page, ja("ja_JP"), none;
  EXPECT_EQ(Of(page.GetEncodingStringForHTML(ja)), "content=\"text/html; charset=shift_jis\">");
  CGNString de("de_DE");
  EXPECT_EQ(Of(page.GetEncodingStringForHTML(de)), "content=\"text/html; charset=windows-1252\">");
  InitMbutilExt(CS_SJIS);
  EXPECT_EQ(Of(page.GetEncodingStringForHTML(none)), "content=\"text/html; charset=shift_jis\">");

  const std::string head = "<meta http-equiv=\"Content-Type\" ";
  page = Bytes(head + "content=\"text/html; charset=iso-8859-1\"><p>\"></p>");
  page.ReplaceEncodingStringInHTML(ja);
  EXPECT_EQ(Of(page), head + "content=\"text/html; charset=shift_jis\"><p>\"></p>");
  for (const std::string &untouched : {std::string("<p>no declaration</p>"), head + "content=\"text/html; charset=x"}) {
    page = Bytes(untouched);
    page.ReplaceEncodingStringInHTML(ja);
    EXPECT_EQ(Of(page), untouched);
  }
}

TEST_F(Rewrite, Utf8ByteBudget) {
  struct Budget {
    std::string text;
    int n, length;
  } cases[] = {
      {"plain", 5, 5}, {"plain", 9, 5}, {"plain", 3, 3},
      {"a\xE4" "b", 1, 1}, {"a\xE4" "b", 2, 1},  // the cut falls inside the two bytes of U+00E4
      {"a\xE4" "b", 3, 2}, {"a\xE4" "b", 4, 3}, {"abc", 0, 0},
  };
  for (Budget &c : cases) {
    std::vector<char> text(c.text.begin(), c.text.end());
    text.push_back('\0');
    EXPECT_EQ(FindUTF8StringLength(text.data(), c.n), c.length) << c.text << " " << c.n;
  }
  EXPECT_EQ(FindUTF8StringLength(nullptr, 4), 0);
}

// The encoders write the same entities as Python's html and xml modules for
// the characters they encode.
TEST_F(Rewrite, EntitiesAgreeWithPython) {
  if (std::system("python3 -c 'import html, xml.sax.saxutils' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed";
  char dir[] = "/tmp/qxcmn_encodeXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/out";
  // Line 1: the XML escape of all printable ASCII, line 2: its HTML escape
  // without quotes, then html.escape of each character on its own line.
  std::string cmd = "python3 -c \"import html, sys; from xml.sax.saxutils import escape\n"
                    "s = ''.join(map(chr, range(32, 127)))\n"
                    "lines = [escape(s, {'\\\"': '&quot;', \\\"'\\\": '&apos;'}), html.escape(s, False)]\n"
                    "lines += [html.escape(c) for c in s]\n"
                    "open(sys.argv[1], 'w').write('\\n'.join(lines))\" '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  ASSERT_EQ(lines.size(), 2u + 95u);

  std::string printable;
  for (int c = 32; c < 127; ++c) printable += static_cast<char>(c);
  EXPECT_EQ(Apply(kXml, printable), lines[0]);
  EXPECT_EQ(Apply(kTextArea, printable), lines[1]);
  EXPECT_EQ(Apply(kHtml, printable), lines[1]);
  // The attribute encoder leaves < > and ' alone; what it encodes matches.
  int encoded = 0;
  for (int k = 0; k < 95; ++k) {
    std::string one(1, printable[k]), mine = Apply(kQuoted, one);
    if (mine == one) continue;
    ++encoded;
    EXPECT_EQ(mine, lines[2 + k]) << one;
  }
  EXPECT_EQ(encoded, 2);
}

}  // namespace
