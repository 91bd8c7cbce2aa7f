// Definition files: tokens read from hand-written texts, tokens written and
// read back, typed values as tokens, and statements handed to their handlers
// with the overflowing ones dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "server_util.h"

namespace {

// A stdio file over the given bytes (NULs included), read from its start.
FILE *FileOf(const std::string &bytes) {
  // tmpfile gives a scratch file that is removed when it is closed. Writing bytes.size() bytes,
  // not a C string, keeps embedded NULs, and the rewind makes the first read start at offset 0.
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Reads tokens until ReadDefinitionToken returns null, each through a buffer of `size` bytes. The
// default of 256 lets tokens of up to 255 bytes arrive whole. Each token is copied as a C string,
// so bytes after a NUL inside one are not kept.
std::vector<std::string> Tokens(const std::string &bytes, int size = 256) {
  FILE *f = FileOf(bytes);
  std::vector<char> buffer(static_cast<size_t>(size));
  std::vector<std::string> out;
  while (ReadDefinitionToken(f, buffer.data(), size)) out.emplace_back(buffer.data());
  std::fclose(f);
  return out;
}

using Strings = std::vector<std::string>;

// The cases show the rules. Blanks separate words. A # comment runs to the line end, yet its
// newline is still a "\n" token. Each of : , { } ( ) [ ] < > stands alone. Quotes and backslashes
// keep such bytes inside one token. A trailing backslash or an unclosed quote ends at end of input
// or at a newline. Empty input gives no token.
TEST(DefinitionTokens, ReadFromText) {
  struct Case {
    std::string text;
    Strings tokens;
  } cases[] = {
      {"a b # comment\n", {"a", "b", "\n"}},
      {"\tname\t value", {"name", "value"}},
      {"\"x:y\" z", {"x:y", "z"}},
      {"key:value,{x}", {"key", ":", "value", ",", "{", "x", "}"}},
      {"(a)[b]<c>", {"(", "a", ")", "[", "b", "]", "<", "c", ">"}},
      {"a\\ b \\:c", {"a b", ":c"}},
      {"\"tab\\there\" x\\ny", {"tab\there", "x\ny"}},
      {"\"quote\\\"d\"", {"quote\"d"}},
      {"word\\", {"word"}},
      {"\"open", {"open"}},
      {"\"broken\nrest", {"broken", "\n", "rest"}},
      {"one\n\ntwo", {"one", "\n", "\n", "two"}},
      {"#only a comment", {"\n"}},
      {"", {}},
  };
  // Streaming c.text into the message names the failing case.
  for (const Case &c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(DefinitionTokens, BufferBoundsEveryToken) {
  // A token longer than the buffer is cut at size - 1 and the rest reads on.
  EXPECT_EQ(Tokens("abcdefgh", 4), (Strings{"abc", "def", "gh"}));
  // The rest of a cut quoted token reads as a word, and its closing quote
  // opens an empty quoted token.
  EXPECT_EQ(Tokens("\"abcdef\"", 4), (Strings{"abc", "def", ""}));
  // A buffer of one byte has room only for the terminator, so no token fits and the reader must
  // give null.
  char one[1];
  FILE *f = FileOf("x");
  EXPECT_EQ(ReadDefinitionToken(f, one, 1), nullptr);
  std::fclose(f);
}

// With the NULs both tokens still arrive, so only their count is checked. For the megabyte,
// 1048576 bytes in 255-byte pieces give (1048576 + 254) / 255 = 4113 tokens, the last one 16 bytes
// long.
TEST(DefinitionTokens, HostileBytesStayInsideTheBuffer) {
  std::string nuls("a\0b c\0", 6);
  EXPECT_EQ(Tokens(nuls).size(), 2u);
  std::string huge(1 << 20, 'x');
  Strings pieces = Tokens(huge);
  EXPECT_EQ(pieces.size(), (huge.size() + 254) / 255);
  // An opening quote before the same megabyte is cut at the same 255 bytes.
  Strings quoted = Tokens("\"" + huge);
  EXPECT_EQ(quoted.front().size(), 255u);
}

// Each text is quoted, then written and read back. A colon, a blank, an empty text, or a blank
// with punctuation gets wrapped in quotes. Punctuation inside a bare word gets a backslash. A lone
// punctuation token or newline is written as it is. Backslashes, quotes, commas, newlines and
// carriage returns get escapes.
TEST(DefinitionTokens, WrittenTokensReadBack) {
  struct Case {
    const char *text;
    const char *written;
  } cases[] = {
      {"x:y", "\"x:y\""},
      {"plain", "plain"},
      {"", "\"\""},
      {"{", "{"},
      {"\n", "\n"},
      {"a b", "\"a b\""},
      {"a(b)", "a\\(b\\)"},
      {"a b(c)", "\"a b(c)\""},
      {"say \"hi\", ok", "\"say \\\"hi\\\"\\, ok\""},
      {"back\\slash", "back\\\\slash"},
      {"line\nfeed\r", "line\\nfeed\\r"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(QuoteDefinitionToken(c.text), c.written) << c.text;
    FILE *f = std::tmpfile();
    // WriteDefinitionToken reports one byte more than the quoted form; for example, "plain" gives
    // 6.
    EXPECT_EQ(WriteDefinitionToken(f, c.text), static_cast<int>(std::string(c.written).size() + 1));
    std::rewind(f);
    char buffer[256];
    // The ASSERT ends the whole test at the first text that reads back nothing.
    ASSERT_NE(ReadDefinitionToken(f, buffer, sizeof buffer), nullptr) << c.text;
    EXPECT_STREQ(buffer, c.text);
    std::fclose(f);
  }
  // A null token writes nothing and returns 0.
  EXPECT_EQ(WriteDefinitionToken(stdout, nullptr), 0);
}

TEST(DefinitionTokens, ValuesAsTokens) {
  PointerList *arguments = PointerListCreate(4);
  char first[] = "a b", second[] = "c";
  // The record's name member is char *, so the literal is cast.
  DefinitionCallRecord call{const_cast<char *>("run"), arguments};
  DefinitionCallRecord bare{const_cast<char *>("stop"), nullptr};
  char text[] = "x:y";
  struct Case {
    intptr_t value;
    int type;
    const char *token;
  } cases[] = {
      {-42, 1, "-42"},
      {8, 5, "10"},
      {255, 7, "ff"},
      {0, 9, "(null)"},
      {reinterpret_cast<intptr_t>(text), 12, "\"x:y\""},
      {0, 13, "(no callback)"},
      {reinterpret_cast<intptr_t>(&bare), 13, "stop ()"},
      {0, 4, "#value_to_token: need support for datatype 4#"},
  };
  // Streaming the type into the message names the failing case.
  for (const Case &c : cases) EXPECT_STREQ(value_to_token(c.value, c.type), c.token) << c.type;
  // The arguments are appended only after the table, so just the call at the end sees them. Each
  // is quoted by the token rules, so "a b" gets quotes and c does not.
  PointerListAppend(arguments, reinterpret_cast<intptr_t>(first));
  PointerListAppend(arguments, reinterpret_cast<intptr_t>(second));
  EXPECT_STREQ(value_to_token(reinterpret_cast<intptr_t>(&call), 13), "run ( \"a b\", c )");
  PointerListDestroy(arguments, nullptr, nullptr);

  // Each thread has its own result.
  const char *mine = value_to_token(1, 1);
  // The thread is joined before the check, so its conversion has surely run. `mine` still reading
  // "1" shows that call did not overwrite this thread's result.
  std::thread([] { value_to_token(2, 1); }).join();
  EXPECT_STREQ(mine, "1");
}

// Empty text, the unknown type 99 and a non-number under type 1 all read as 0. Under type 4,
// "true" and "on" read as 1 and "off" as 0.
TEST(DefinitionTokens, TokensAsValues) {
  struct Case {
    const char *text;
    int type;
    intptr_t value;
  } cases[] = {
      {"-17", 2, -17}, {"17", 5, 15}, {"ff", 7, 255}, {"true", 4, 1}, {"on", 4, 1},
      {"off", 4, 0},   {"", 1, 0},    {"12", 99, 0},  {"x", 1, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(TokenToValue(c.text, c.type), c.value) << c.text << " " << c.type;
  // A null token reads as 0.
  EXPECT_EQ(TokenToValue(nullptr, 1), 0);
  // Under type 9 the result is a heap copy of the text, which the caller releases with std::free.
  char *copy = reinterpret_cast<char *>(TokenToValue("name", 9));
  EXPECT_STREQ(copy, "name");
  std::free(copy);
}

// Filled by Record. A stopAfter of 0 never asks the reader to stop.
struct Seen {
  std::vector<Strings> statements;
  int stopAfter = 0;
};

// Copies the null-terminated argument vector as one statement. It returns -1 once the number of
// statements reaches stopAfter, otherwise 0. With stopAfter 1, the first statement already gives
// -1.
int Record(FILE *, char **arguments, void *value) {
  auto *seen = static_cast<Seen *>(value);
  Strings s;
  for (char **a = arguments; *a; ++a) s.emplace_back(*a);
  seen->statements.push_back(s);
  return seen->stopAfter && static_cast<int>(seen->statements.size()) == seen->stopAfter ? -1 : 0;
}

// The keyword table ends at the row with a null name. SKIP has no handler, so the statement it
// ends reaches nobody.
const DefinitionKeywordRow kTable[] = {{"END", Record}, {"SKIP", nullptr}, {nullptr, nullptr}};

TEST(DefinitionStatements, HandlersGetTheirArguments) {
  Seen seen;
  FILE *f = FileOf("a b END SKIP c END\nEND");
  // The tokens before each keyword form its statement. "a b" goes to END, and the empty statement
  // before SKIP is dropped. "c" goes to END, and the newline before the last END is that
  // statement's only argument. Reading to the end returns 1.
  EXPECT_EQ(ReadDefinitionStatements(f, kTable, &seen), 1);
  std::fclose(f);
  EXPECT_EQ(seen.statements, (std::vector<Strings>{{"a", "b"}, {"c"}, {"\n"}}));

  Seen stopping;
  stopping.stopAfter = 1;
  f = FileOf("a END b END");
  // Record's -1 after one statement stops the reader, which returns 0 and never hands over "b
  // END".
  EXPECT_EQ(ReadDefinitionStatements(f, kTable, &stopping), 0);
  std::fclose(f);
  EXPECT_EQ(stopping.statements.size(), 1u);
}

TEST(DefinitionStatements, OverflowingStatementsAreDropped) {
  std::string sixteen, fifteen;
  // Sixteen tokens, t0 to t9 then t0 to t5: one more than the fifteen that the next statement
  // shows still fit.
  for (int i = 0; i < 16; ++i) sixteen += "t" + std::to_string(i % 10) + " ";
  for (int i = 0; i < 15; ++i) fifteen += "u ";
  // Three leading blanks, then three words of 100 bytes. This statement is dropped too, although
  // it has only three arguments.
  std::string longWords(3, ' ');
  for (int i = 0; i < 3; ++i) longWords += std::string(100, 'w') + " ";
  Seen seen;
  FILE *f = FileOf(sixteen + "END " + fifteen + "END " + longWords + "END ok END");
  ReadDefinitionStatements(f, kTable, &seen);
  std::fclose(f);
  // Reading goes on after a dropped statement, so only the fifteen u's and "ok" arrive.
  ASSERT_EQ(seen.statements.size(), 2u);
  EXPECT_EQ(seen.statements[0], Strings(15, "u"));
  EXPECT_EQ(seen.statements[1], Strings{"ok"});
}

TEST(DefinitionLines, EndAndSkip) {
  FILE *f = FileOf("a\nb");
  char buffer[8];
  ReadDefinitionToken(f, buffer, sizeof buffer);
  // After "a" the next byte is the newline. AtDefinitionLineEnd reports it without consuming it,
  // since the fgetc below still gets '\n'.
  EXPECT_EQ(AtDefinitionLineEnd(f), 1);
  EXPECT_EQ(std::fgetc(f), '\n');
  // With the newline consumed, the next byte is 'b', so this is no line end.
  EXPECT_EQ(AtDefinitionLineEnd(f), 0);
  // SkipDefinitionLine consumes "b" up to the end of input, and the end of input counts as a line
  // end.
  EXPECT_EQ(SkipDefinitionLine(f), 1);
  EXPECT_EQ(AtDefinitionLineEnd(f), 1);
  std::fclose(f);
}

}  // namespace
