/*
 * Makes a fresh directory under the system temporary directory, points QXREGISTRYDIR at it for the
 * object's lifetime and restores the earlier value afterwards; Write and Read move whole hive
 * files as raw bytes.
 */
#include "temp_registry.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "qxwin/codepage.h"

namespace qxtest {

TempRegistry::TempRegistry() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qxreg.XXXXXX").string();
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  // had_saved_ tells an unset variable from one set to an empty string, so the destructor restores
  // exactly.
  if (const char *old = std::getenv("QXREGISTRYDIR")) {
    saved_ = old;
    had_saved_ = true;
  }
  setenv("QXREGISTRYDIR", dir_.c_str(), 1);
}

TempRegistry::~TempRegistry() {
  if (had_saved_) {
    setenv("QXREGISTRYDIR", saved_.c_str(), 1);
  } else {
    unsetenv("QXREGISTRYDIR");
  }
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

void TempRegistry::Write(const std::string &file, const std::string &text) const {
  std::ofstream out(Path(file), std::ios::binary | std::ios::trunc);
  out << text;
}

std::string TempRegistry::Read(const std::string &file) const {
  std::ifstream in(Path(file), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void TempRegistry::UserLocale(const std::string &lcid) const {
  Write("HKCU.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n\"Locale\"=\"" + lcid + "\"\n");
  QXResetCodePageCache();
}

}  // namespace qxtest
