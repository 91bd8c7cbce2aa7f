// A private registry directory for one test: a fresh temporary directory that
// QXREGISTRYDIR points at while the object lives, removed afterwards.
#ifndef QX_TESTS_TEMP_REGISTRY_H
#define QX_TESTS_TEMP_REGISTRY_H

#include <string>

namespace qxtest {

class TempRegistry {
 public:
  TempRegistry();
  ~TempRegistry();
  TempRegistry(const TempRegistry &) = delete;
  TempRegistry &operator=(const TempRegistry &) = delete;

  const std::string &dir() const { return dir_; }
  // The path of a hive file, e.g. Path("HKCU.reg").
  std::string Path(const std::string &file) const { return dir_ + "/" + file; }
  void Write(const std::string &file, const std::string &text) const;
  std::string Read(const std::string &file) const;
  // Makes HKCU.reg hold only the user's locale (eight hex digits, value
  // "Locale" of "Control Panel\International") and drops the platform's
  // cached code page and language, so the next call reads it.
  void UserLocale(const std::string &lcid) const;

 private:
  std::string dir_;
  std::string saved_;
  bool had_saved_ = false;
};

}  // namespace qxtest

#endif
