// The INI document: lossless line list, look-ups and changes.
#include "ini_file.h"

#include <strings.h>

#include <cstddef>

namespace qxwin::ini {
namespace {

// Only space and tab count as blanks; any other whitespace stays part of the text.
bool Blank(char c) { return c == ' ' || c == '\t'; }

// Also drops a trailing '\r', so a last line that Parse left as "a=1\r" still trims to "a=1".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (Blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Compares ASCII case-insensitively and requires equal lengths, so "Main" matches "MAIN" but not
// "Main2".
bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The name of a "[name]" header line; false for other lines.
bool Header(const Line &line, std::string_view *name) {
  // Text after ']' is ignored, so "[ Fonts ] ; x" names "Fonts". Without a ']' the rest of the
  // line is taken, so "[Fonts" also names "Fonts".
  std::string_view t = Trim(line.text);
  if (t.empty() || t.front() != '[') return false;
  t.remove_prefix(1);
  size_t close = t.find(']');
  *name = Trim(close == std::string_view::npos ? t : t.substr(0, close));
  return true;
}

// The key and raw value of a "key=value" line (not a comment).
bool Entry(const Line &line, std::string_view *key, std::string_view *value) {
  std::string_view t = Trim(line.text);
  // Lines starting with ';' and lines without '=' are not entries. The split is at the first '=',
  // so "a=b=c" has key "a" and value "b=c", and "=x" has an empty key.
  if (t.empty() || t.front() == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

// [*begin, *end) are the lines after the first header of that name, up to
// the next header.
bool FindSection(const Document &doc, std::string_view section, size_t *header, size_t *end) {
  std::string_view name;
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    if (!Header(doc.lines[i], &name) || !Same(name, section)) continue;
    size_t j = i + 1;
    while (j < doc.lines.size() && !Header(doc.lines[j], &name)) ++j;
    *header = i;
    *end = j;
    return true;
  }
  return false;
}

// The line of section/key within [begin, end), or end.
size_t FindKey(const Document &doc, size_t begin, size_t end, std::string_view key) {
  std::string_view k, v;
  for (size_t i = begin; i < end; ++i)
    if (Entry(doc.lines[i], &k, &v) && Same(k, key)) return i;
  return end;
}

// The line end new lines take: the file's first one, "\n" in an empty file.
std::string NewLineEnd(const Document &doc) {
  for (const Line &l : doc.lines)
    if (!l.end.empty()) return l.end;
  return "\n";
}

// Inserts lines at position at, giving a last line without an end one first.
void InsertLines(Document *doc, size_t at, const std::vector<std::string> &texts) {
  std::string end = NewLineEnd(*doc);
  if (at > 0 && doc->lines[at - 1].end.empty()) doc->lines[at - 1].end = end;
  std::vector<Line> add;
  for (const std::string &t : texts) add.push_back(Line{t, end});
  doc->lines.insert(doc->lines.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
}

// Where a section's new lines go: after its last non-blank line.
size_t AppendPoint(const Document &doc, size_t header, size_t end) {
  while (end > header + 1 && Trim(doc.lines[end - 1].text).empty()) --end;
  return end;
}

}  // namespace

// Splits at '\n' and moves a '\r' right before it into the line end. "a\r\nb" gives {"a", "\r\n"}
// and {"b", ""}. A trailing newline adds no empty last line, and empty input gives no lines.
Document Parse(std::string_view bytes) {
  Document doc;
  while (!bytes.empty()) {
    size_t nl = bytes.find('\n');
    Line line;
    if (nl == std::string_view::npos) {
      line.text.assign(bytes);
      bytes = {};
    } else {
      size_t len = nl;
      if (len > 0 && bytes[len - 1] == '\r') --len;
      line.text.assign(bytes.substr(0, len));
      line.end.assign(bytes.substr(len, nl + 1 - len));
      bytes.remove_prefix(nl + 1);
    }
    doc.lines.push_back(std::move(line));
  }
  return doc;
}

// Concatenating each text with its end reproduces the parsed bytes exactly.
std::string Format(const Document &doc) {
  std::string out;
  for (const Line &l : doc.lines) out.append(l.text).append(l.end);
  return out;
}

// A duplicate header is listed once, in the spelling of its first occurrence.
std::vector<std::string> SectionNames(const Document &doc) {
  std::vector<std::string> names;
  std::string_view name;
  for (const Line &l : doc.lines) {
    if (!Header(l, &name)) continue;
    bool seen = false;
    for (const std::string &n : names) seen = seen || Same(n, name);
    if (!seen) names.emplace_back(name);
  }
  return names;
}

bool KeyNames(const Document &doc, std::string_view section, std::vector<std::string> *out) {
  size_t header, end;
  out->clear();
  if (!FindSection(doc, section, &header, &end)) return false;
  std::string_view k, v;
  for (size_t i = header + 1; i < end; ++i) {
    if (!Entry(doc.lines[i], &k, &v)) continue;
    bool seen = false;
    for (const std::string &n : *out) seen = seen || Same(n, k);
    if (!seen) out->emplace_back(k);
  }
  return true;
}

bool Value(const Document &doc, std::string_view section, std::string_view key, std::string *out) {
  size_t header, end;
  if (!FindSection(doc, section, &header, &end)) return false;
  size_t at = FindKey(doc, header + 1, end, key);
  if (at == end) return false;
  std::string_view k, v;
  Entry(doc.lines[at], &k, &v);
  // One pair of equal quotes is removed: "'x'" gives x, while "\"x'" stays as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  out->assign(v);
  return true;
}

bool SectionLines(const Document &doc, std::string_view section, std::vector<std::string> *out) {
  size_t header, end;
  out->clear();
  if (!FindSection(doc, section, &header, &end)) return false;
  for (size_t i = header + 1; i < end; ++i) {
    std::string_view t = Trim(doc.lines[i].text);
    // Comment lines are kept; only blank lines are dropped.
    if (!t.empty()) out->emplace_back(t);
  }
  return true;
}

bool SetValue(Document *doc, std::string_view section, std::string_view key, std::string_view value) {
  // The new line is written without blanks around '='.
  std::string text = std::string(key) + "=" + std::string(value);
  size_t header, end;
  if (!FindSection(*doc, section, &header, &end)) {
    // A missing section is appended at the end of the document, with its header and the key.
    InsertLines(doc, doc->lines.size(), {"[" + std::string(section) + "]", text});
    return true;
  }
  size_t at = FindKey(*doc, header + 1, end, key);
  if (at == end) {
    InsertLines(doc, AppendPoint(*doc, header, end), {text});
    return true;
  }
  // The key keeps its spelling and place; only a different value rewrites it.
  std::string_view k, v;
  Entry(doc->lines[at], &k, &v);
  // Compares against the trimmed raw value, so a stored "\"v\"" differs from v and is rewritten as
  // an unquoted v.
  if (v == value) return false;
  doc->lines[at].text = std::string(k) + "=" + std::string(value);
  return true;
}

bool RemoveKey(Document *doc, std::string_view section, std::string_view key) {
  size_t header, end;
  if (!FindSection(*doc, section, &header, &end)) return false;
  size_t at = FindKey(*doc, header + 1, end, key);
  if (at == end) return false;
  // Removes only the first matching key line; a duplicate further down then becomes the visible
  // one.
  doc->lines.erase(doc->lines.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

bool RemoveSection(Document *doc, std::string_view section) {
  size_t header, end;
  if (!FindSection(*doc, section, &header, &end)) return false;
  // Removes the header and everything up to the next header, blank lines and comments included.
  doc->lines.erase(doc->lines.begin() + static_cast<std::ptrdiff_t>(header),
                   doc->lines.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

bool ReplaceSection(Document *doc, std::string_view section, const std::vector<std::string> &lines) {
  size_t header, end;
  if (!FindSection(*doc, section, &header, &end)) {
    std::vector<std::string> all{"[" + std::string(section) + "]"};
    all.insert(all.end(), lines.begin(), lines.end());
    InsertLines(doc, doc->lines.size(), all);
    return true;
  }
  std::vector<std::string> now;
  SectionLines(*doc, section, &now);
  // Compares against the trimmed non-blank lines, so a section that differs only in blanks is left
  // untouched and false is returned.
  if (now == lines) return false;
  size_t keep = AppendPoint(*doc, header, end);  // blank lines before the next header stay
  doc->lines.erase(doc->lines.begin() + static_cast<std::ptrdiff_t>(header + 1),
                   doc->lines.begin() + static_cast<std::ptrdiff_t>(keep));
  // The new lines go right after the header; comments in the old body are replaced like any other
  // line.
  InsertLines(doc, header + 1, lines);
  return true;
}

}  // namespace qxwin::ini
