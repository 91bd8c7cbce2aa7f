// The whole content of an open stdio file, read from its start.
#ifndef QX_TESTS_SUPPORT_FILE_TEXT_H
#define QX_TESTS_SUPPORT_FILE_TEXT_H

#include <cstdio>
#include <string>

namespace qxtest {

inline std::string FileText(FILE *file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

}  // namespace qxtest

#endif
