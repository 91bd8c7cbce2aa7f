/*
 * Builds the files that catalog and registry tests need and runs test bodies in forked children.
 * MakeCatalog writes a gencat source, compiles it under a single-byte locale made once by
 * ByteLocaleDir, then deletes the source. UseEnglishCatalogs sets the catalog and registry
 * environment variables and then writes the language file and both English catalogs into one
 * directory. InChild hands a child's string result back to the parent through a pipe.
 */
#include "catalog_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qxtest {

TempDir::TempDir() {
  std::string templ = std::filesystem::temp_directory_path().string() + "/qxtest-XXXXXX";
  // mkdtemp rewrites the X's in place, so it needs a writable NUL-terminated copy of the template.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

// gencat reads its source in the locale's character set. A single-byte
// locale lets it take every byte as it stands (texts in a code page, or
// deliberately broken UTF-8); it is made once per process.
const std::string &ByteLocaleDir() {
  // The string is never deleted, so it is still valid when the exit handler below reads it.
  static const std::string *dir = new std::string([] {
    std::string templ = std::filesystem::temp_directory_path().string() + "/qxlocale-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return std::string();
    std::string made(buf.data());
    std::string cmd = "localedef -i en_US -f ISO-8859-1 '" + made + "/en_US.ISO-8859-1' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    // Only the process that made the locale removes it, not children that copied the handler
    // through fork.
    static pid_t owner = getpid();
    std::atexit([] {
      if (getpid() == owner) {
        std::error_code ec;
        std::filesystem::remove_all(ByteLocaleDir(), ec);
      }
    });
    return made;
  }());
  return *dir;
}

}  // namespace

void MakeCatalog(const std::string &dir, const std::string &file, const std::vector<CatalogText> &texts) {
  std::string source = dir + "/" + file + ".msg";
  {
    std::ofstream out(source, std::ios::binary);
    // Sets the quote character so texts may hold spaces and leading blanks.
    out << "$quote \"\n";
    // Starting at -1 makes the first text always open a set; a later `$set` is written only when
    // the set changes.
    int set = -1;
    for (const CatalogText &t : texts) {
      if (t.set != set) {
        out << "$set " << t.set << "\n";
        set = t.set;
      }
      out << t.number << " \"";
      for (unsigned char c : t.text) {
        if (c == '"' || c == '\\') {
          out << '\\' << c;
        } else if (c < 0x20) {
          char esc[8];
          // A control byte becomes a three-digit octal escape, e.g. newline 0x0A is written as
          // \012.
          std::snprintf(esc, sizeof esc, "\\%03o", c);
          out << esc;
        } else {
          out << c;
        }
      }
      out << "\"\n";
    }
  }
  std::string target = dir + "/" + file;
  // gencat merges into an existing catalog, so an old target would keep stale texts.
  std::remove(target.c_str());
  std::string cmd = "LOCPATH='" + ByteLocaleDir() + "' LC_ALL=en_US.ISO-8859-1 gencat '" + target + "' '" + source + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::remove(source.c_str());
}

void WriteUserLanguage(const std::string &dir, const std::string &code) {
  std::ofstream(dir + "/HKCU.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n\"sLanguage\"=\""
                                   << code << "\"\n";
}

void UseEnglishCatalogs(const std::string &dir, const std::vector<CatalogText> &plain,
                        const std::vector<CatalogText> &utf8) {
  setenv("QXCATALOGPATH", dir.c_str(), 1);
  setenv("QXREGISTRYDIR", dir.c_str(), 1);
  WriteUserLanguage(dir, "ENU");
  MakeCatalog(dir, "qxcatalog_eng.cat", plain);
  MakeCatalog(dir, "qxcatalog_eng_W.cat", utf8);
}

std::string InChild(const std::function<std::string()> &body) {
  int fds[2];
  if (pipe(fds) != 0) return "<pipe failed>";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string result = body();
    ssize_t ignored = write(fds[1], result.data(), result.size());
    (void)ignored;
    close(fds[1]);
    // _exit skips exit handlers and static destructors, so the child cannot remove the parent's
    // locale or temporary files.
    _exit(0);
  }
  // With the parent's write end closed, read returns 0 once the child closes its end.
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child failed>";
  return out;
}

}  // namespace qxtest
