// Replaces the references to one server in a workflow definition file by
// the marker "@" (the current server).
//
// The file is read line by line; block starts and ends decide which keyed
// value lines are looked at. Long set-field, push-field, open-input and
// open-output values are joined with their continuation lines first, so a
// reference split across lines is still found, and written back wrapped.
#include "qx/utl/defrewrite.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "qx/utl/mbstring.h"
#include "qxwin/qxwin.h"

namespace {

enum class Key {
  kNone,
  kSetField,
  kPushField,
  kOpenInput,
  kOpenOutput,
  kCommand,
  kMacroText,
  kMacroParms,
  kCharMenu,
  kFromServer,
  kToServer,
  kCallServer,
  kTablefieldServer,
  kDirectSql,
  kOpenServer,
};

constexpr size_t kKeyLength = 20;

struct KeyRow {
  Key key;
  const char *text;
};
constexpr KeyRow kKeys[] = {
    {Key::kSetField, "      set-field   : "},   {Key::kPushField, "      push-field  : "},
    {Key::kOpenInput, "      open-input  : "},  {Key::kOpenOutput, "      open-output : "},
    {Key::kCommand, "      command     : "},    {Key::kMacroText, "      macro-text  : "},
    {Key::kMacroParms, "      macro-parms : "}, {Key::kCharMenu, "   char-menu      : "},
    {Key::kFromServer, "   from-server    : "}, {Key::kToServer, "   to-server      : "},
    {Key::kCallServer, "      call-server : "}, {Key::kTablefieldServer, "tablefield-server : "},
    {Key::kDirectSql, "      direct-sql  : "},  {Key::kOpenServer, "      open-server : "},
};

constexpr bool AllKeysHaveTheLength() {
  for (const KeyRow &row : kKeys) {
    size_t n = 0;
    while (row.text[n]) ++n;
    if (n != kKeyLength) return false;
  }
  return true;
}
static_assert(AllKeysHaveTheLength(), "every key is 20 characters");

const char *KeyText(Key key) {
  for (const KeyRow &row : kKeys)
    if (row.key == key) return row.text;
  return "";
}

Key KeyOf(const std::string &line) {
  for (const KeyRow &row : kKeys)
    if (line.compare(0, kKeyLength, row.text) == 0) return row.key;
  return Key::kNone;
}

// Lines written in pieces are at most this long before their newline; an
// open-input or open-output piece holds this many bytes after its key.
constexpr size_t kMaxWrittenLine = 255;
constexpr size_t kOpenPiece = 235;

// The macro parameters a macro text that names the current server needs.
const std::string kMacroParmsLine = std::string(KeyText(Key::kMacroParms)) + "1\\%\\$-6$\n";

enum class Block { kNone, kWorkflow, kMenu, kMapping };

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(const std::string &s, size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

void StripLineEnd(std::string *s) {
  while (!s->empty() && (s->back() == '\n' || s->back() == '\r')) s->pop_back();
}

// The field number of a set-field or push-field line: the text between the
// key and the first backslash.
bool FieldNumber(const std::string &line, long *number, size_t *backslash) {
  size_t bs = line.find('\\', kKeyLength);
  if (bs == std::string::npos) return false;
  *number = std::strtol(line.c_str() + kKeyLength, nullptr, 10);
  *backslash = bs;
  return true;
}

class Rewriter {
 public:
  Rewriter(FILE *definition, FILE *scratch, const char *server)
      : in_(definition), out_(scratch), server_(server), server_len_(MaxStringLengthOnWinAndUnix(server)) {}

  bool Run() {
    std::string line;
    while (ReadLine(&line)) {
      if (!Line(line)) return false;
      if (!write_ok_) return false;
    }
    if (std::ferror(in_) || !write_ok_) return false;
    return !changed_ || CopyBack();
  }

 private:
  // ---- input with one line of give-back ----
  bool ReadLine(std::string *line) {
    if (has_held_) {
      *line = std::move(held_);
      has_held_ = false;
      return true;
    }
    char *buf = nullptr;
    size_t cap = 0;
    errno = 0;
    ssize_t n = getline(&buf, &cap, in_);
    if (n < 0) {
      std::free(buf);
      if (errno == ENOMEM) throw std::bad_alloc();
      return false;
    }
    line->assign(buf, static_cast<size_t>(n));
    std::free(buf);
    // Text made on Windows ends its lines in CR LF.
    if (line->size() >= 2 && (*line)[line->size() - 2] == '\r' && line->back() == '\n') line->erase(line->size() - 2, 1);
    return true;
  }

  void GiveBack(std::string line) {
    held_ = std::move(line);
    has_held_ = true;
  }

  void Write(const std::string &text) {
    if (write_ok_ && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) write_ok_ = false;
  }

  // ---- one line ----
  bool Line(const std::string &line) {
    TrackBlocks(line);
    if (block_ == Block::kNone && !schema_) {
      Write(line);
      return true;
    }
    if (macro_pending_ && line == kMacroParmsLine) macro_pending_ = false;
    std::string text = line;
    switch (KeyOf(line)) {
      case Key::kSetField:
      case Key::kPushField:
        return FieldValue(KeyOf(line), line);
      case Key::kOpenInput:
      case Key::kOpenOutput:
        OpenValue(KeyOf(line), line);
        return true;
      case Key::kCommand:
        Command(&text);
        break;
      case Key::kMacroText:
        MacroText(&text);
        break;
      case Key::kCharMenu:
        if (block_ == Block::kMenu) CharMenu(&text);
        break;
      case Key::kFromServer:
      case Key::kToServer:
        if (block_ == Block::kMapping) WholeValue(&text, false);
        break;
      case Key::kCallServer:
      case Key::kOpenServer:
        WholeValue(&text, true);
        break;
      case Key::kTablefieldServer:
        if (schema_) WholeValue(&text, false);
        break;
      case Key::kDirectSql:
        DirectSql(&text);
        break;
      default:
        break;
    }
    Write(text);
    return true;
  }

  void TrackBlocks(const std::string &line) {
    if (line == "end\n" && block_ != Block::kNone) {
      block_ = Block::kNone;
    } else if (line == "begin active link\n" || line == "begin filter\n" || line == "begin escalation\n") {
      block_ = Block::kWorkflow;
    } else if (line == "begin char menu\n") {
      block_ = Block::kMenu;
    } else if (line == "begin distributed mapping\n") {
      block_ = Block::kMapping;
    } else if (line == "begin schema\n") {
      schema_ = true;
    } else if (block_ == Block::kWorkflow && line == "   }\n" && macro_pending_) {
      Write(kMacroParmsLine);
      macro_pending_ = false;
    }
  }

  // ---- references ----
  // "\L\S", and the typed form "\102\L\S" or "\107\L\S".
  std::string Untyped() const { return "\\" + std::to_string(server_len_) + "\\" + server_; }
  std::string Typed(const char *type) const { return std::string("\\") + type + Untyped(); }
  static std::string Marker(const char *type) { return std::string("\\") + type + "\\1\\@"; }

  void ReplaceAt(std::string *text, size_t at, size_t len, const std::string &with) {
    text->replace(at, len, with);
    changed_ = true;
  }

  void ReplaceAll(std::string *text, const std::string &ref, const std::string &marker) {
    for (size_t at = 0; (at = text->find(ref, at)) != std::string::npos; at += marker.size())
      ReplaceAt(text, at, ref.size(), marker);
  }

  // The first "\L\S" that is not the tail of a "\102\" or "\107\" reference.
  size_t FindUntyped(const std::string &text, size_t from) const {
    const std::string ref = Untyped();
    for (size_t at = from; (at = text.find(ref, at)) != std::string::npos; ++at) {
      bool typed = at >= 4 && (text.compare(at - 4, 4, "\\102") == 0 || text.compare(at - 4, 4, "\\107") == 0);
      if (!typed) return at;
    }
    return std::string::npos;
  }

  bool MatchesServer(const std::string &text, size_t at) const {
    return at + server_.size() <= text.size() &&
           mbstrnicmp(text.c_str() + at, server_.c_str(), static_cast<int>(server_.size())) == 0;
  }

  // "@S:" after "\103\" and its next backslash: S becomes "@" and blanks,
  // keeping the length the qualifier's length field gives.
  void Qualifiers(std::string *text) {
    for (size_t at = 0; (at = text->find("\\103\\", at)) != std::string::npos;) {
      at += 5;
      size_t i = text->find('\\', at);
      if (i == std::string::npos) break;
      i = SkipBlanks(*text, i + 1);
      if (i >= text->size() || (*text)[i] != '@') continue;
      i = SkipBlanks(*text, i + 1);
      if (!MatchesServer(*text, i)) continue;
      size_t j = SkipBlanks(*text, i + server_.size());
      if (j >= text->size() || (*text)[j] != ':') continue;
      std::string with(server_.size(), ' ');
      with[0] = '@';
      ReplaceAt(text, i, server_.size(), with);
    }
  }

  // ---- joined values ----
  bool FieldValue(Key key, const std::string &first) {
    std::string text = first;
    long number = 0;
    size_t bs = 0;
    if (FieldNumber(first, &number, &bs)) {
      std::string next;
      while (ReadLine(&next)) {
        if (KeyOf(next) != key) {
          GiveBack(std::move(next));
          break;
        }
        long n = 0;
        if (!FieldNumber(next, &n, &bs)) return false;
        if (n != number) {
          GiveBack(std::move(next));
          break;
        }
        StripLineEnd(&text);
        text.append(next, bs + 1, std::string::npos);
      }
    }
    if (key == Key::kSetField) {
      ReplaceAll(&text, Typed("102"), Marker("102"));
      ReplaceAll(&text, Typed("107"), Marker("107"));
    } else {
      size_t at = FindUntyped(text, 0);
      if (at != std::string::npos) ReplaceAt(&text, at, Untyped().size(), "\\1\\@");
      at = text.find(Typed("102"));
      if (at != std::string::npos) ReplaceAt(&text, at, Typed("102").size(), Marker("102"));
    }
    Qualifiers(&text);
    WriteFieldWrapped(key, text, number);
    return true;
  }

  void OpenValue(Key key, const std::string &first) {
    std::string text = first;
    std::string next;
    while (ReadLine(&next)) {
      if (KeyOf(next) != key) {
        GiveBack(std::move(next));
        break;
      }
      StripLineEnd(&text);
      text.append(next, kKeyLength, std::string::npos);
    }
    StripLineEnd(&text);
    ReplaceAll(&text, Typed("102"), Marker("102"));
    ReplaceAll(&text, Typed("107"), Marker("107"));
    Qualifiers(&text);
    if (text.size() <= kMaxWrittenLine) {
      Write(text + "\n");
      return;
    }
    std::string prefix = KeyText(key);
    for (size_t at = kKeyLength; at < text.size(); at += kOpenPiece)
      Write(prefix + text.substr(at, kOpenPiece) + "\n");
  }

  // A long set-field or push-field text goes out as lines of the key, the
  // field number and a backslash, then the next piece of the value. The
  // text's own newline ends the last piece (no empty piece after it).
  void WriteFieldWrapped(Key key, std::string text, long number) {
    size_t bs = text.find('\\', kKeyLength);
    if (text.size() <= kMaxWrittenLine || bs == std::string::npos) {
      Write(text);
      return;
    }
    std::string prefix = std::string(KeyText(key)) + std::to_string(number) + "\\";
    StripLineEnd(&text);
    size_t piece = kMaxWrittenLine > prefix.size() ? kMaxWrittenLine - prefix.size() : 1;
    for (size_t at = bs + 1; at < text.size(); at += piece) Write(prefix + text.substr(at, piece) + "\n");
  }

  // ---- single-line values ----
  // "@ S :" as the whole command target becomes "@@:".
  void Command(std::string *text) {
    size_t v = SkipBlanks(*text, kKeyLength);
    if (v >= text->size() || (*text)[v] != '@') return;
    size_t i = SkipBlanks(*text, v + 1);
    if (!MatchesServer(*text, i)) return;
    size_t j = SkipBlanks(*text, i + server_.size());
    if (j >= text->size() || (*text)[j] != ':') return;
    ReplaceAt(text, v, j + 1 - v, "@@:");
  }

  // 0x04 S 0x01 (or CR 0x01, or '|') becomes 0x04 "$%$" 0x01 (or '|'); the
  // action group then needs the macro parameters line.
  void MacroText(std::string *text) {
    const std::string ref = "\x04" + server_;
    for (size_t at = kKeyLength; (at = text->find(ref, at)) != std::string::npos;) {
      size_t after = at + ref.size();
      char c = after < text->size() ? (*text)[after] : '\0';
      size_t end;
      char close;
      if (c == '\x01' || c == '|') {
        end = after + 1;
        close = c;
      } else if (c == '\r' && after + 1 < text->size() && (*text)[after + 1] == '\x01') {
        end = after + 2;
        close = '\x01';
      } else {
        ++at;
        continue;
      }
      std::string with = std::string("\x04$%$") + close;
      ReplaceAt(text, at, end - at, with);
      macro_pending_ = true;
      at += with.size();
    }
  }

  void CharMenu(std::string *text) {
    size_t first = text->find('\\', kKeyLength);
    if (first == std::string::npos || first + 1 >= text->size()) return;
    char kind = (*text)[first + 1];
    if (kind != '2' && kind != '4') return;
    size_t next = text->find('\\', first + 1);
    if (next == std::string::npos) return;
    size_t at = FindUntyped(*text, next);
    if (at != std::string::npos) ReplaceAt(text, at, Untyped().size(), "\\1\\@");
  }

  // A value that is the server name alone becomes "@".
  void WholeValue(std::string *text, bool allow_cr) {
    if (!MatchesServer(*text, kKeyLength)) return;
    size_t i = kKeyLength + server_.size();
    while (i < text->size() && (IsBlank((*text)[i]) || (allow_cr && (*text)[i] == '\r'))) ++i;
    if (i < text->size() && (*text)[i] != '\n') return;
    ReplaceAt(text, kKeyLength, text->size() - kKeyLength, "@\n");
  }

  // "L\S" (not part of a longer number) becomes "1\@".
  void DirectSql(std::string *text) {
    const std::string ref = std::to_string(server_len_) + "\\" + server_;
    for (size_t at = kKeyLength; (at = text->find(ref, at)) != std::string::npos; ++at) {
      if (at > kKeyLength && (*text)[at - 1] >= '0' && (*text)[at - 1] <= '9') continue;
      ReplaceAt(text, at, ref.size(), "1\\@");
      return;
    }
  }

  // ---- copy back ----
  bool CopyBack() {
    if (std::fflush(out_) != 0 || std::fseek(out_, 0, SEEK_SET) != 0 || std::fseek(in_, 0, SEEK_SET) != 0)
      return false;
    char block[8192];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, out_)) > 0) {
      if (std::fwrite(block, 1, n, in_) != n) return false;
    }
    if (std::ferror(out_) || std::fflush(in_) != 0) return false;
    long end = std::ftell(in_);
    if (end < 0) return false;
    // Cut only once the whole copy is in place.
    return ftruncate(fileno(in_), static_cast<off_t>(end)) == 0;
  }

  FILE *in_;
  FILE *out_;
  std::string server_;
  int server_len_;
  Block block_ = Block::kNone;
  bool schema_ = false;  // stays set for the rest of the file
  bool macro_pending_ = false;
  bool changed_ = false;
  bool write_ok_ = true;
  std::string held_;
  bool has_held_ = false;
};

}  // namespace

extern "C" {

int defrenameserver(FILE *definition, FILE *scratch, const char *path, const char *server) {
  (void)path;
  if (!definition || !scratch || !server) return 0;
  if (!*server) return 1;  // no name: nothing refers to it
  try {
    return Rewriter(definition, scratch, server).Run() ? 1 : 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

int defrenameserverfile(const char *path, const char *server) {
  if (!path || !server) return 0;
  FILE *definition = std::fopen(path, "r+");
  if (!definition) return 0;
  char dir[MAX_PATH];
  DWORD n = GetTempPathA(sizeof dir, dir);
  std::string name = (n > 0 && n < sizeof dir) ? std::string(dir) : std::string("/tmp/");
  name += "EXPXXXXXX";
  int fd = mkstemp(&name[0]);
  FILE *scratch = fd >= 0 ? fdopen(fd, "w+") : nullptr;
  if (!scratch) {
    if (fd >= 0) {
      close(fd);
      std::remove(name.c_str());
    }
    std::fclose(definition);
    return 0;
  }
  int result = defrenameserver(definition, scratch, path, server);
  if (std::fclose(definition) != 0) result = 0;
  std::fclose(scratch);
  std::remove(name.c_str());
  return result;
}

}  // extern "C"
