// Small message catalogs for tests, made with gencat, and a way to run a
// piece of a test in a child process (the catalog is loaded once per
// process).
#ifndef QX_TESTS_SUPPORT_CATALOG_FILES_H
#define QX_TESTS_SUPPORT_CATALOG_FILES_H

#include <functional>
#include <string>
#include <vector>

namespace qxtest {

struct CatalogText {
  int set;
  int number;
  std::string text;  // raw bytes; written with gencat's escapes for control bytes
};

// A fresh temporary directory, removed with its files by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string &path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes `dir`/`file` as a gencat catalog holding `texts`. Fails the test
// when gencat fails.
void MakeCatalog(const std::string &dir, const std::string &file, const std::vector<CatalogText> &texts);

// Writes the user's language code into the registry store at `dir`
// (HKCU "Control Panel\International", value "sLanguage").
void WriteUserLanguage(const std::string &dir, const std::string &code);

// Points the catalog search and the registry store at `dir`, with language
// ENU, and makes the English catalogs there: qxcatalog_eng.cat from `plain`
// and the UTF-8 one qxcatalog_eng_W.cat from `utf8`.
void UseEnglishCatalogs(const std::string &dir, const std::vector<CatalogText> &plain,
                        const std::vector<CatalogText> &utf8);

// Runs `body` in a forked child and returns what it returned (or
// "<child failed>" when the child died).
std::string InChild(const std::function<std::string()> &body);

}  // namespace qxtest

#endif
