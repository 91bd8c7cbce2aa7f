// Definition files: text made of tokens, where a keyword token ends a
// statement and its handler receives the tokens written before it. A token
// is a word, a quoted text or one delimiter character; "#" starts a comment
// that reads as a line feed. Statements are bounded (256 bytes, 15
// arguments): one that overflows is reported and dropped, never passed on
// cut short.
#include <cstdlib>
#include <cstring>
#include <string>

#include "server_util.h"

namespace {

// Each of these characters is read as a token of its own, so it also ends any word it follows; '#'
// is among them so that a comment can start right after a word.
constexpr char kDelimiters[] = ":\n{}()[]<>#,";

// Zero is excluded because strchr would match the string's terminating byte for it.
bool IsDelimiter(int c) { return c != 0 && c != EOF && std::strchr(kDelimiters, c) != nullptr; }

// The escapes a backslash gives, both ways.
struct Escape {
  char letter;
  char byte;
};
constexpr Escape kEscapes[] = {{'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};

// A letter outside the table stands for itself, so a backslash before a quote or another backslash
// yields that character.
int Unescape(int letter) {
  for (const Escape &e : kEscapes)
    if (e.letter == letter) return e.byte;
  return letter;
}

// Appends one byte while the buffer has room; false when it is full.
struct TokenText {
  char *buffer;
  int size;
  int length = 0;
  // One byte is always kept for the terminator: with size 4 the buffer takes 3 bytes, and further
  // calls return false.
  bool add(int c) {
    if (length >= size - 1) return false;
    buffer[length++] = static_cast<char>(c);
    buffer[length] = '\0';
    return true;
  }
};

// Reads a word or quoted text into out; returns at the end of the token.
void ReadTokenBody(FILE *file, TokenText &out, bool quoted) {
  for (;;) {
    // A full buffer ends the token; the bytes left in the stream are read as the next token.
    if (out.length >= out.size - 1) return;
    int c = std::getc(file);
    if (c == EOF) return;
    if (quoted && c == '"') return;
    // The line feed is pushed back so that it still comes out as its own delimiter token after the
    // cut quoted text.
    if (quoted && c == '\n') {
      std::printf("New line seen in a quoted token \"%s\n", out.buffer);
      std::ungetc(c, file);
      return;
    }
    // A blank ends a word and is consumed; a delimiter is pushed back to become the next token.
    if (!quoted && (c == ' ' || c == '\t')) return;
    if (!quoted && IsDelimiter(c)) {
      std::ungetc(c, file);
      return;
    }
    if (c == '\\') {
      c = std::getc(file);
      if (c == EOF) return;
      c = Unescape(c);
    }
    out.add(c);
  }
}

}  // namespace

extern "C" {

// Returns buffer, or null at end of file or on bad arguments; an empty quoted text "" gives a
// non-null empty string.
char *ReadDefinitionToken(FILE *file, char *buffer, int size) {
  if (!file || !buffer || size < 2) return nullptr;
  buffer[0] = '\0';
  int c;
  do c = std::getc(file);
  while (c == ' ' || c == '\t');
  if (c == EOF) return nullptr;
  TokenText out{buffer, size};
  // A comment is read up to its line feed and handed back as a "\n" token, so a line ending after
  // a comment still reads as one.
  if (c == '#') {
    do c = std::getc(file);
    while (c != '\n' && c != EOF);
    out.add('\n');
  } else if (IsDelimiter(c)) {
    out.add(c);
  } else if (c == '"') {
    ReadTokenBody(file, out, true);
  } else {
    std::ungetc(c, file);
    ReadTokenBody(file, out, false);
  }
  return buffer;
}

// Tokens that match no keyword are gathered as arguments; a keyword hands them to its handler.
// Returns 1 when reading stopped at end of file and 0 otherwise, as after a handler returning -1.
int ReadDefinitionStatements(FILE *file, const DefinitionKeywordRow *table, void *value) {
  if (!file) return 1;
  char text[QX_DEFINITION_STATEMENT_BYTES];
  char *arguments[QX_DEFINITION_STATEMENT_ARGUMENTS + 1];
  int used = 0;
  int count = 0;
  bool overflowed = false;
  arguments[0] = nullptr;
  char token[QX_DEFINITION_STATEMENT_BYTES];
  while (ReadDefinitionToken(file, token, sizeof token)) {
    const DefinitionKeywordRow *row = nullptr;
    // The table ends at a row with a null keyword; with a null table every token is an argument.
    for (const DefinitionKeywordRow *r = table; r && r->keyword; ++r)
      if (std::strcmp(r->keyword, token) == 0) {
        row = r;
        break;
      }
    if (!row) {
      // The length counts the terminator: with 250 of 256 bytes used, a 5-byte token (6 with it)
      // still fits, a 6-byte one does not.
      size_t length = std::strlen(token) + 1;
      if (overflowed || count >= QX_DEFINITION_STATEMENT_ARGUMENTS ||
          length > sizeof text - static_cast<size_t>(used)) {
        // After an overflow every argument is dropped up to the next keyword, which reports the
        // statement instead of running it.
        overflowed = true;
        continue;
      }
      std::memcpy(text + used, token, length);
      arguments[count++] = text + used;
      arguments[count] = nullptr;
      used += static_cast<int>(length);
      continue;
    }
    // A keyword without a handler leaves the gathered arguments in place, so they go to the next
    // keyword that has one.
    if (!row->handler) continue;
    if (overflowed) {
      std::fprintf(stderr, "Definition statement \"%s\" has more than %d arguments or %d bytes; ignored\n",
                   row->keyword, QX_DEFINITION_STATEMENT_ARGUMENTS, QX_DEFINITION_STATEMENT_BYTES - 1);
    } else if (row->handler(file, arguments, value) == -1) {
      break;
    }
    // Cleared after each run or report so that the next statement starts with no arguments.
    used = 0;
    count = 0;
    overflowed = false;
    arguments[0] = nullptr;
  }
  return std::feof(file) ? 1 : 0;
}

// The result lives in a per-thread buffer that the next call on the thread overwrites. A blank,
// tab or colon makes the whole text quoted, e.g. a b becomes "a b".
const char *QuoteDefinitionToken(const char *text) {
  thread_local std::string out;
  out.clear();
  if (!text || !*text) return out.assign("\"\"").c_str();
  // A single delimiter is written bare so it reads back as that delimiter.
  if (text[1] == '\0' && IsDelimiter(static_cast<unsigned char>(text[0]))) return out.assign(text).c_str();
  bool quoted = false;
  for (const char *p = text; *p; ++p) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == ':') quoted = true;
    bool escaped = false;
    for (const Escape &e : kEscapes)
      if (e.byte == c && c != '\t') {
        out += '\\';
        out += e.letter;
        escaped = true;
      }
    if (escaped) continue;
    if (c == '"' || c == ',' || c == '\\' || (!quoted && std::strchr("#()<>[]{}", c))) out += '\\';
    out += c;
  }
  if (quoted) out = '"' + out + '"';
  return out.c_str();
}

// Returns the bytes written, trailing blank included, or 0 on failure.
int WriteDefinitionToken(FILE *file, const char *text) {
  if (!file || !text) return 0;
  int n = std::fprintf(file, "%s ", QuoteDefinitionToken(text));
  return n < 0 ? 0 : n;
}

// Peeks without consuming the line feed; end of file also counts as a line end.
int AtDefinitionLineEnd(FILE *file) {
  int c = std::getc(file);
  if (c == '\n') {
    std::ungetc(c, file);
    return 1;
  }
  if (c != EOF) std::ungetc(c, file);
  return std::feof(file) ? 1 : 0;
}

int SkipDefinitionLine(FILE *file) {
  int c;
  do c = std::getc(file);
  while (c != '\n' && c != EOF);
  return std::feof(file) ? 1 : 0;
}

// Types 1, 2, 3 and 6 are read as decimal, 5 as octal, 7 as hex and 4 as a flag; 9 gives a strdup
// copy that the caller frees. Text that does not parse gives 0.
intptr_t TokenToValue(const char *text, int type) {
  if (!text || !*text) return 0;
  switch (type) {
    case 1: case 2: case 3: case 6: {
      int number = 0;
      return std::sscanf(text, "%d", &number) == 1 ? number : 0;
    }
    case 5: case 7: {
      unsigned int number = 0;
      return std::sscanf(text, type == 5 ? "%o" : "%x", &number) == 1 ? static_cast<intptr_t>(number) : 0;
    }
    case 4:
      // "1", "true", "True" and "on" give 1; "off" or "0" give 0.
      return text[0] == '1' || text[0] == 't' || text[0] == 'T' || std::strcmp(text, "on") == 0;
    case 9: return reinterpret_cast<intptr_t>(strdup(text));
    default: return 0;
  }
}

// Returns a per-thread buffer that the next call overwrites. Type 13 is written as its name and
// its quoted arguments: f ( x, y ), or f () when there are none.
const char *value_to_token(intptr_t value, int type) {
  thread_local std::string out;
  char number[32];
  switch (type) {
    case 1: case 2: case 3: case 6:
      std::snprintf(number, sizeof number, "%d", static_cast<int>(value));
      return out.assign(number).c_str();
    case 5:
      std::snprintf(number, sizeof number, "%o", static_cast<unsigned>(value));
      return out.assign(number).c_str();
    case 7:
      std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(value));
      return out.assign(number).c_str();
    case 9:
      if (!value) return out.assign("(null)").c_str();
      [[fallthrough]];
    case 11: case 12:
      // The quoted text is copied into this function's own buffer, since QuoteDefinitionToken
      // reuses its buffer on every call.
      return out.assign(QuoteDefinitionToken(reinterpret_cast<const char *>(value))).c_str();
    case 13: {
      const auto *call = reinterpret_cast<const DefinitionCallRecord *>(value);
      if (!call) return out.assign("(no callback)").c_str();
      std::string text = QuoteDefinitionToken(call->name);
      text += " (";
      int n = call->arguments ? PointerListCount(call->arguments) : 0;
      for (int i = 0; i < n; ++i) {
        text += i == 0 ? " " : ", ";
        text += QuoteDefinitionToken(reinterpret_cast<const char *>(PointerListGoTo(call->arguments, i)));
      }
      text += n ? " )" : ")";
      return out.assign(text).c_str();
    }
    default:
      // The text begins with '#', so reading it back treats it as a comment.
      std::snprintf(number, sizeof number, "%d", type);
      return out.assign("#value_to_token: need support for datatype ").append(number).append("#").c_str();
  }
}

}  // extern "C"
