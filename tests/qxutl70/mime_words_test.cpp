// Mail character-set tables, header texts as Q and B encoded words, and
// quoted-printable body lines read with conversion.
#include "qx/utl/mime.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cjk_test_support.h"
#include "qx/utl/cjk.h"

namespace {

using cjktest::Bytes;
using cjktest::Hex;

// Keeps the client character set as a test found it.
struct ClientCharset {
  // Stores what InitMbutilExt returns for the new code and hands it back to InitMbutilExt in the
  // destructor. A test that switches the process-wide client set therefore leaves later tests the
  // setting it found, even when an ASSERT ends the test early.
  explicit ClientCharset(CharsetCode code) : before(InitMbutilExt(code)) {}
  ~ClientCharset() { InitMbutilExt(before); }
  CharsetCode before;
};

// Client code to label: each listed code must give its name, and out-of-range codes such as -1 and
// 1000 give iso-8859-1 like the ordinary Western codes.
TEST(MimeCharsets, NamesAndCodes) {
  const struct {
    CharsetCode code;
    const char *name;
  } names[] = {
      {0, "iso-8859-1"},   {1, "iso-8859-1"},   {2, "iso-8859-1"},  {3, "iso-2022-jp"},  {4, "iso-8859-1"},
      {5, "iso-8859-1"},   {7, "iso-2022-cn"},  {8, "iso-8859-1"},  {9, "iso-2022-cn"},  {10, "iso-8859-1"},
      {11, "iso-2022-kr"}, {12, "iso-2022-kr"}, {13, "iso-8859-1"}, {14, "iso-8859-2"},  {18, "iso-8859-6"},
      {22, "iso-8859-10"}, {23, "cp-1250"},     {24, "cp-1251"},    {25, "cp-1253"},     {27, "cp-1255"},
      {30, "cp-1258"},     {31, "iso-8859-1"},  {64, "iso-8859-1"}, {65, "UTF-8"},       {-1, "iso-8859-1"},
      {1000, "iso-8859-1"},
  };
  for (const auto &n : names) EXPECT_STREQ(mbmimecharsetname(n.code), n.name) << n.code;

  // Label to code: matching ignores case (ISO-8859-10, Cp-1250), and several labels share a code
  // (cp-1252 and US-ASCII give 0, ISO-2022-CN-EXT gives 7, UTF8 gives 65). Unknown labels, the
  // empty string and null all give 0. iso-2022-kr gives 12 although code 11 is also named
  // iso-2022-kr above, so the two maps are not inverses.
  const struct {
    const char *name;
    CharsetCode code;
  } codes[] = {
      {"ISO-2022-JP", 3},     {"iso-2022-jp", 3},      {"iso-8859-1", 0},       {"cp-1252", 0},
      {"US-ASCII", 0},        {"iso-2022-cn", 7},      {"iso-2022-cn-gb", 7},   {"ISO-2022-CN-EXT", 7},
      {"iso-2022-cn-bg5", 9}, {"iso-2022-kr", 12},     {"Cp-1250", 23},         {"cp-1251", 24},
      {"cp-1253", 25},        {"cp-1258", 30},         {"iso-8859-2", 14},      {"ISO-8859-10", 22},
      {"utf-8", 65},          {"UTF8", 65},            {"iso-8859-2x", 0},      {"windows-1250", 0},
      {"", 0},                {nullptr, 0},
  };
  // A null char pointer cannot be streamed into the failure message, so the text (null) is printed
  // for it.
  for (const auto &c : codes) EXPECT_EQ(mbmimecharsetcode(c.name), c.code) << (c.name ? c.name : "(null)");
}

TEST(MimeCharsets, FamilyPickAndTransferEncoding) {
  // Mail set of every client code.
  for (CharsetCode code = -1; code <= 66; ++code) {
    // Codes outside every group below map to 0, so -1, 0 to 2, 31 to 64 and 66 all expect 0.
    CharsetCode expected = 0;
    // Groups: 3 to 6 collapse to 3, 14 and 23 to 14, 17 and 24 to 17, and the remaining listed
    // codes map to themselves. For example 5 gives 3, 23 gives 14, 19 gives 19 and 31 gives 0.
    if (code >= 3 && code <= 6) expected = 3;
    else if (code == 14 || code == 23) expected = 14;
    else if (code == 17 || code == 24) expected = 17;
    else if ((code >= 7 && code <= 13) || code == 15 || code == 16 || (code >= 18 && code <= 22) ||
             (code >= 25 && code <= 30) || code == 65)
      expected = code;
    EXPECT_EQ(mbmimecharsetfamily(code), expected) << code;
  }

  // Each row is the first code, the second code and the code mbmimecharsetpick must return. Order
  // matters: (4, 5) gives 5 while (5, 4) gives 4, and (5, 9) and (5, 0) keep the first code.
  const struct {
    CharsetCode first, second, picked;
  } picks[] = {
      {4, 5, 5},   {5, 4, 4},   {5, 9, 5},   {0, 4, 0},    {7, 10, 10}, {10, 7, 7}, {8, 9, 9},  {7, 9, 7},
      {11, 13, 13}, {13, 11, 11}, {12, 11, 11}, {17, 24, 24}, {24, 17, 17}, {4, 4, 4}, {5, 0, 5}, {14, 23, 14},
  };
  for (const auto &p : picks) EXPECT_EQ(mbmimecharsetpick(p.first, p.second), p.picked) << p.first << "," << p.second;

  // Among the codes checked only 3 reports 7bit; the Western, UTF-8 and out-of-range codes report
  // 8bit.
  EXPECT_STREQ(mbmimetransferencoding(3), "7bit");
  for (CharsetCode code : {0, 4, 5, 65, -1}) EXPECT_STREQ(mbmimetransferencoding(code), "8bit");
}

// Sizes the output with mbmimeencodeheaderlength, encodes into a buffer of that many bytes plus
// one, prefilled with 'X', and returns the text up to its terminator. The last byte becomes '\0'
// only when the encoder writes exactly len characters; a shorter output leaves 'X' there and fails
// the check.
std::string Encode(const std::string &text, CharsetCode mail, CharsetCode source) {
  int len = mbmimeencodeheaderlength(text.c_str(), mail, source);
  std::vector<char> out(static_cast<size_t>(len) + 1, 'X');
  // The encoder returns the output pointer it was given.
  EXPECT_EQ(mbmimeencodeheader(out.data(), text.c_str(), mail, source), out.data());
  EXPECT_EQ(out.back(), '\0') << "the length query must match what is written";
  return std::string(out.data());
}

TEST(MimeEncodeHeader, QWords) {
  // 50 characters of encoded text fill one word, so x60 forces a second word holding the remaining
  // 10.
  const std::string x50(50, 'x'), x60(60, 'x');
  std::string e17;
  // Seventeen 0xE9 bytes quote to 51 characters. Sixteen of them fill 48, still under the limit,
  // and the seventeenth is written whole to reach 51 before the break rather than being split
  // across words.
  for (int i = 0; i < 17; ++i) e17 += "=E9";
  // Q words quote '=', blank, '?', '_', controls and bytes from 0x7F as =XX in upper-case hex,
  // while printable ASCII such as '~' and '!' passes unchanged. Long texts split into several
  // words joined by a newline, a blank and a tab. Empty text gives an empty header with no word at
  // all.
  const struct {
    const char *name;
    std::string text;
    CharsetCode mail, source;
    std::string expected;
  } cases[] = {
      {"blank and equals sign", "a=b c", 0, 0, "=?iso-8859-1?Q?a=3Db=20c?="},
      {"question mark and underscore are quoted too", "a?_b", 0, 0, "=?iso-8859-1?Q?a=3F=5Fb?="},
      {"controls and bytes from 7F", "\t\n\x7F\xFF~!", 0, 0, "=?iso-8859-1?Q?=09=0A=7F=FF~!?="},
      {"converted to the mail set", "\xC3\xA9t\xC3\xA9", 14, 65, "=?iso-8859-2?Q?=E9t=E9?="},
      {"utf-8 mail", "\xE2\x82\xAC", 65, 65, "=?UTF-8?Q?=E2=82=AC?="},
      {"exactly 50 characters: one word", x50, 0, 0, "=?iso-8859-1?Q?" + x50 + "?="},
      {"60 characters: two words", x60, 0, 0,
       "=?iso-8859-1?Q?" + x50 + "?=\n \t=?iso-8859-1?Q?" + std::string(10, 'x') + "?="},
      {"a quoted byte passes 50: the break follows it", std::string(17, '\xE9') + "z", 0, 0,
       "=?iso-8859-1?Q?" + e17 + "?=\n \t=?iso-8859-1?Q?z?="},
      {"empty text", "", 0, 0, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(Encode(c.text, c.mail, c.source), c.expected) << c.name;
}

// Each header, as a mail reader decodes it: Python's email.header, run once
// for the whole list; the texts come back in UTF-8.
std::vector<std::string> DecodedByPython(const std::vector<std::string> &headers) {
  // mkstemp replaces the XXXXXX in place, so path then names the created file for the shell
  // redirect and for the removal at the end.
  char path[] = "/tmp/qxmime-XXXXXX";
  int fd = mkstemp(path);
  // An empty result makes the caller's size assertion fail with its hint about python3.
  if (fd < 0) return {};
  FILE *file = fdopen(fd, "w");
  // Each header goes out as hex on its own line, because the encoded headers themselves contain
  // newlines from the word folds. The script removes any blanks in the hex before calling
  // bytes.fromhex.
  for (const std::string &h : headers) std::fprintf(file, "%s\n", Hex(h).c_str());
  // Closing flushes the data, so the Python process reads the whole list.
  std::fclose(file);
  // The script is quoted in single quotes for the shell and so contains none itself. It turns each
  // hex line back into an ASCII header and runs decode_header. It then decodes each byte part with
  // its charset (ascii when none) and prints the joined text as UTF-8 hex, one line per header, in
  // input order.
  const std::string command =
      std::string("python3 -c '") +
      "import sys\n"
      "from email.header import decode_header\n"
      "for line in sys.stdin:\n"
      "    parts = decode_header(bytes.fromhex(line.replace(\" \", \"\")).decode(\"ascii\"))\n"
      "    text = \"\".join(p.decode(c or \"ascii\") if isinstance(p, bytes) else p for p, c in parts)\n"
      "    print(text.encode(\"utf-8\").hex())\n"
      "' < " + path;
  std::vector<std::string> out;
  // If the pipe cannot be opened, the result stays empty.
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string hex(line);
      while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
      std::string bytes;
      // Pairs of hex digits become bytes again; the i + 1 bound ignores an odd trailing digit.
      for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      out.push_back(bytes);
    }
    pclose(pipe);
  }
  // The file is removed only after pclose, when the script has finished reading it.
  std::remove(path);
  return out;
}

// A header word carries its bytes in the set its label names: converted
// into the ISO set when every character exists there, else in the
// windows-125x set under that set's own name.
TEST(MimeEncodeHeader, MailReadersGetTheSourceText) {
  // The client set is Shift_JIS for the whole test and restored at its end; each case still passes
  // its own source code.
  ClientCharset sjis(CS_SJIS);
  // Each case holds the text in its source set, the UTF-8 a mail reader must show, and the label
  // the header's first word must carry.
  const struct {
    const char *name;
    std::string text;
    CharsetCode source;
    std::string utf8;
    const char *label;
  } cases[] = {
      {"windows-1250 as iso-8859-2", Bytes("5A 61 BF F3 B3 E6 20 67 EA 9C 6C B9 20 6A 61 9F F1"), CS_1250,
       "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84", "iso-8859-2"},
      {"windows-1250 quotes that iso-8859-2 lacks", Bytes("84 5A 61 BF 93"), CS_1250,
       "\xE2\x80\x9EZa\xC5\xBC\xE2\x80\x9C", "windows-1250"},
      {"windows-1251 as iso-8859-5", Bytes("D1 FA E5 F8 FC 20 E6 E5 20 E5 F9 B8"), CS_1251,
       "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91", "iso-8859-5"},
      {"windows-1251 guillemets", Bytes("AB 35 BB"), CS_1251, "\xC2\xAB" "5\xC2\xBB", "windows-1251"},
      {"windows-1252 without euro", Bytes("63 61 66 E9 20 63 72 E8 6D 65"), CS_WESTERN, "caf\xC3\xA9 cr\xC3\xA8me",
       "iso-8859-1"},
      {"windows-1252 with euro and dash", Bytes("35 20 80 20 96 20 6F 6B"), CS_WESTERN,
       "5 \xE2\x82\xAC \xE2\x80\x93 ok", "windows-1252"},
      {"Shift_JIS as ISO-2022-JP", Bytes("93 FA 96 7B 8C EA 83 65 83 4C 83 58 83 67"), CS_SJIS,
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88", "iso-2022-jp"},
      {"UTF-8", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC", CS_UTF8,
       "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC", "UTF-8"},
  };
  std::vector<std::string> headers;
  for (const auto &c : cases) {
    // The mail set passed is always the source's family, yet the label checked is the one the
    // encoder writes. Both windows-1250 rows pass the same mail set and still expect different
    // labels, chosen by their characters.
    headers.push_back(Encode(c.text, mbmimecharsetfamily(c.source), c.source));
    // rfind with start position 0 can only match at position 0, which makes this a starts-with
    // test.
    EXPECT_EQ(headers.back().rfind(std::string("=?") + c.label + "?", 0), 0u) << c.name << ": " << headers.back();
  }
  std::vector<std::string> decoded = DecodedByPython(headers);
  // Without python3 the decoded list is empty; asserting here stops the loop below from indexing
  // past it.
  ASSERT_EQ(decoded.size(), headers.size()) << "python3 with the email package is needed";
  for (size_t i = 0; i < headers.size(); ++i)
    EXPECT_EQ(Hex(decoded[i]), Hex(cases[i].utf8)) << cases[i].name << ": " << headers[i];
}

// Shift_JIS text encoded for mail set 3 comes out as B words; ASCII-only or empty text is returned
// unchanged.
TEST(MimeEncodeHeader, BWordsForIso2022Jp) {
  ClientCharset sjis(CS_SJIS);
  const struct {
    const char *name;
    std::string sjis;
    std::string expected;
  } cases[] = {
      // ESC $ B | 24 22 (cut before ESC, word closed) | ESC ( J in a word opened by ESC $ B
      {"one kanji", Bytes("82 A0"), "=?iso-2022-jp?B?GyRCJCI=?=\n \t=?iso-2022-jp?B?GyRCGyhK?="},
      {"text before the first escape stays", "Re: " + Bytes("82 A0 82 A2"),
       "Re: =?iso-2022-jp?B?GyRCJCIkJA==?=\n \t=?iso-2022-jp?B?GyRCGyhK?="},
      {"no escape at all", "abc", "abc"},
      {"empty", "", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(Encode(c.sjis, 3, CS_SJIS), c.expected) << c.name;
}

// Test-side base64 reader: each alphabet character adds six bits, and once eight or more are
// pending the top eight are emitted. '=' clears the pending bits, so padding adds nothing. For
// example "QQ==" holds 6 and then 12 bits, emitting the byte 0x41 after the second Q.
std::string DecodeBase64(const std::string &s) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : s) {
    if (c == '=') {
      bits = 0;
      count = 0;
      continue;
    }
    // bits keeps growing and older bits shift out of the unsigned value. This is harmless, since
    // only the lowest count + 8 bits are ever read.
    bits = (bits << 6) | static_cast<unsigned>(alphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// The decoded bytes of every B word of a header, and the whole header
// decoded (text outside the words kept, the joins between runs dropped).
std::vector<std::string> DecodedWords(const std::string &header, std::string *decoded = nullptr) {
  std::vector<std::string> words;
  const std::string open = "=?iso-2022-jp?B?";
  size_t at = 0;
  for (;;) {
    // Each pass takes the text from at up to the next word opening (or to the end when none is
    // left), then the word's payload up to the next "?=".
    size_t word = header.find(open, at);
    if (decoded) {
      std::string raw = header.substr(at, word == std::string::npos ? std::string::npos : word - at);
      // Erases each three-byte fold in turn, searching from the start again after every erase,
      // until none remains.
      for (size_t j; (j = raw.find("\n \t")) != std::string::npos;) raw.erase(j, 3);
      *decoded += raw;
    }
    if (word == std::string::npos) break;
    word += open.size();
    size_t end = header.find("?=", word);
    words.push_back(DecodeBase64(header.substr(word, end - word)));
    if (decoded) *decoded += words.back();
    // Scanning resumes past the closing "?=" of this word.
    at = end + 2;
  }
  return words;
}

// Every word starts in double-byte mode and holds whole double-byte
// characters; the words together give the text back (half-width kana come
// back widened); words keep to the length limit of encoded words.
void CheckWords(const std::string &sjis, const std::string &back_expected) {
  // Mail set 3 with a Shift_JIS source; the callers set the client set to Shift_JIS before
  // calling.
  std::string header = Encode(sjis, 3, CS_SJIS);
  std::string joined;
  for (const std::string &word : DecodedWords(header, &joined)) {
    ASSERT_EQ(word.compare(0, 3, "\x1B$B"), 0) << Hex(word);
    // double_byte records whether the last escape switched to two-byte mode (its second byte is
    // '$'), and run counts bytes since that escape. Every escape is taken as three bytes. At each
    // escape and at the word's end the run must be even.
    bool double_byte = false;
    size_t run = 0;
    for (size_t i = 0; i < word.size();) {
      if (word[i] == '\x1B') {
        // For example, ESC $ B with four bytes and then ESC ( J passes, while three bytes before
        // the escape would mean a character cut in half.
        EXPECT_EQ(run % 2, 0u) << "a character is split: " << Hex(word);
        double_byte = word[i + 1] == '$';
        run = 0;
        i += 3;
      } else {
        if (double_byte) ++run;
        ++i;
      }
    }
    EXPECT_EQ(run % 2, 0u) << "a character is split: " << Hex(word);
  }
  // joined holds the JIS text of all words with the text around them; mbjistosjisstr turns it back
  // into Shift_JIS for comparison with the expected bytes.
  std::vector<char> back(joined.size() + 1);
  mbjistosjisstr(joined.c_str(), back.data());
  EXPECT_EQ(Hex(back.data()), Hex(back_expected));
  // No encoded word is longer than 75 characters.
  for (size_t at = 0; (at = header.find("=?", at)) != std::string::npos;) {
    size_t end = header.find("?=", header.find("?B?", at) + 3);
    EXPECT_LE(end + 2 - at, 75u) << header.substr(at, end + 2 - at);
    at = end + 2;
  }
}

TEST(MimeEncodeHeader, LongJapaneseHeadersStayDecodable) {
  ClientCharset sjis(CS_SJIS);
  std::string kanji, kana, wide, mixed;
  for (int i = 0; i < 25; ++i) kanji += Bytes("88 9F");  // 50 bytes: three runs of at most 20
  for (int i = 0; i < 20; ++i) kana += Bytes("B1");      // widened: 40 bytes in one run
  for (int i = 0; i < 20; ++i) wide += Bytes("83 41");
  for (int i = 0; i < 7; ++i) mixed += "a" + Bytes("82 A0");
  // kanji and mixed must come back unchanged; the half-width kana come back as wide, the 20
  // two-byte characters built above.
  CheckWords(kanji, kanji);
  CheckWords(kana, wide);
  CheckWords(mixed, mixed);
  // 25 kanji come in runs of 10, 10 and 5 characters.
  EXPECT_EQ(DecodedWords(Encode(kanji, 3, CS_SJIS)).size(), 6u);
}

// With null text, the output gets an empty string and is returned. With a null output, nothing is
// written and null comes back. The length of null text is 0.
TEST(MimeEncodeHeader, AbsentArguments) {
  // Prefilled so the test can see that an empty string is really written.
  char out[8] = "xyz";
  EXPECT_EQ(mbmimeencodeheader(out, nullptr, 0, 0), out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(mbmimeencodeheader(nullptr, "abc", 0, 0), nullptr);
  EXPECT_EQ(mbmimeencodeheaderlength(nullptr, 0, 0), 0);
}

// A temporary file holding the given bytes, positioned at its start.
struct TextFile {
  // tmpfile opens the file for update, and rewinding after the write lets the reader start at the
  // first byte. A tmpfile file is deleted when closed, so the destructor also removes it.
  explicit TextFile(const std::string &bytes) : f(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
  }
  ~TextFile() { std::fclose(f); }
  FILE *f;
};

// Every line the reader gives for the file, until it reports the end.
std::vector<std::string> ReadAll(const std::string &bytes, int size, int transfer, CharsetCode from = 0,
                                 CharsetCode to = 0) {
  TextFile file(bytes);
  std::vector<std::string> lines;
  // The buffer has four bytes past size, filled with 'X'. After each call byte [size] must still
  // be 'X', which shows the reader writes at most size bytes, terminator included.
  std::vector<char> buf(static_cast<size_t>(size) + 4, 'X');
  while (mbfgetsdecoded(buf.data(), size, file.f, from, transfer, to)) {
    EXPECT_EQ(buf[static_cast<size_t>(size)], 'X');
    lines.emplace_back(buf.data());
    // The cap keeps a reader that never reports the end from looping the test forever.
    if (lines.size() > 100) break;
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(MimeReadDecoded, QuotedPrintableLines) {
  // Soft breaks join physical lines, CR LF becomes LF, and text at end of file without a newline
  // gets one. Trace of "=4x=A\n": "=4" before the non-hex "x" loses its equals sign, keeping "4x",
  // then "=A" before the newline loses it too, giving "4xA\n". An equals sign before a non-hex
  // letter such as "z" stays, while a control after it is dropped.
  const struct {
    const char *name;
    std::string file;
    Lines lines;
  } cases[] = {
      {"soft break joins the next line", "abc=\n=41def\n", {"abcAdef\n"}},
      {"both hex cases", "x=3D=3d=c3=A9\n", {"x==\xC3\xA9\n"}},
      {"CR LF lines from Windows", "a=\r\nb\r\nc\r\n", {"ab\n", "c\n"}},
      {"equals sign, hex digit, other character", "=4x=A\n", {"4xA\n"}},
      {"equals sign and any other character", "=z=\x01q\n", {"=z=q\n"}},
      {"controls and bytes from 7F dropped, tab kept", "a\x01" "b\x7F\xC3" "c\tz\n", {"abc\tz\n"}},
      {"a two-byte line can be a soft break", "=\nx\n", {"x\n"}},
      {"lone equals sign at the end", "ab=", {"ab\n"}},
      {"end of file after a soft break keeps the text", "abc=\n", {"abc\n"}},
      {"soft breaks in a row", "a=\nb=\nc\nd\n", {"abc\n", "d\n"}},
      {"empty file", "", {}},
  };
  // Each case is read with room for 63 bytes per line.
  for (const auto &c : cases) EXPECT_EQ(ReadAll(c.file, 64, QX_MIME_QUOTED_PRINTABLE), c.lines) << c.name;
}

// Transfer 0 leaves "=41" undecoded but still converts 0xE9 from set 14 to UTF-8. A line longer
// than size - 1 comes back in pieces without a newline: 11 bytes read with size 8 give "abcdefg",
// then "hij\n".
TEST(MimeReadDecoded, ConversionAndBounds) {
  // Latin text decoded, then converted to UTF-8.
  EXPECT_EQ(ReadAll("=E9t=E9\n", 64, 3, 14, 65), Lines({"\xC3\xA9t\xC3\xA9\n"}));
  // Without transfer decoding: the line as it is, converted; CR dropped.
  EXPECT_EQ(ReadAll("h\xE9=41\r\nx\n", 64, 0, 14, 65), Lines({"h\xC3\xA9=41\n", "x\n"}));
  // Lines longer than size - 1 bytes come in pieces.
  EXPECT_EQ(ReadAll("abcdefghij\n", 8, 0), Lines({"abcdefg", "hij\n"}));
  // Joined lines are cut to size - 1 bytes; joining stops before its buffer
  // (three times size) could overflow.
  std::string many;
  // Ten physical lines, each ten letters and a soft break. With size 16 each returned line holds
  // 15 bytes and no newline, and exactly three lines come back.
  for (int i = 0; i < 10; ++i) many += "abcdefghij=\n";
  EXPECT_EQ(ReadAll(many + "end\n", 16, 3), Lines(3, "abcdefghijabcde"));
}

TEST(MimeReadDecoded, WholeUtf8CharactersOnly) {
  // The client set is UTF-8 for this test and restored when utf8 goes out of scope.
  ClientCharset utf8(CS_UTF8);
  // Two Latin letters become four bytes; three bytes of room keep one letter.
  EXPECT_EQ(ReadAll("\xE9\xE9\n", 4, 0, 14, 65), Lines({"\xC3\xA9"}));
}

// QX_MIME_NO_READ returns the buffer untouched and leaves the file position at 0. A null buffer, a
// null file, or a size of 0 or below makes the reader return null.
TEST(MimeReadDecoded, NoReadAndAbsentArguments) {
  TextFile file("abc\n");
  char buf[16] = "keep";
  EXPECT_EQ(mbfgetsdecoded(buf, sizeof buf, file.f, 0, QX_MIME_NO_READ, 0), buf);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(std::ftell(file.f), 0);
  EXPECT_EQ(mbfgetsdecoded(nullptr, 16, file.f, 0, 3, 0), nullptr);
  EXPECT_EQ(mbfgetsdecoded(buf, 16, nullptr, 0, 3, 0), nullptr);
  EXPECT_EQ(mbfgetsdecoded(buf, 0, file.f, 0, 3, 0), nullptr);
  EXPECT_EQ(mbfgetsdecoded(buf, -5, file.f, 0, 0, 0), nullptr);
}

}  // namespace
