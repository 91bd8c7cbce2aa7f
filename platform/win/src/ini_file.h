// INI files as the private-profile calls see them: "[section]" headers and
// "key=value" lines, sections and keys matched without ASCII case, the first
// of two equal names winning.
//
// A document keeps every line of the file with its own line end, so a
// change touches only the lines it concerns and an unchanged document
// writes back the very bytes it was read from.
#ifndef QXWIN_INI_FILE_H
#define QXWIN_INI_FILE_H

#include <string>
#include <string_view>
#include <vector>

namespace qxwin::ini {

struct Line {
  std::string text;  // without the line end
  std::string end;   // "\n", "\r\n", or "" for a last line without one
};

struct Document {
  std::vector<Line> lines;
};

Document Parse(std::string_view bytes);
std::string Format(const Document &doc);

std::vector<std::string> SectionNames(const Document &doc);
// The key names of a section, in file order; false when there is no such
// section.
bool KeyNames(const Document &doc, std::string_view section, std::vector<std::string> *out);
// The value of section/key with blanks around it removed and one pair of
// matching quotes taken off; false when absent.
bool Value(const Document &doc, std::string_view section, std::string_view key, std::string *out);
// The non-blank lines of a section, blanks around each removed.
bool SectionLines(const Document &doc, std::string_view section, std::vector<std::string> *out);

// Changes; each returns whether the document changed.
bool SetValue(Document *doc, std::string_view section, std::string_view key, std::string_view value);
bool RemoveKey(Document *doc, std::string_view section, std::string_view key);
bool RemoveSection(Document *doc, std::string_view section);
bool ReplaceSection(Document *doc, std::string_view section, const std::vector<std::string> &lines);

}  // namespace qxwin::ini

#endif
