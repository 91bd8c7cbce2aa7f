// Named settings in three stores: private INI files, the user's profile
// (WIN.INI) and per-user registry keys (HKEY_CURRENT_USER), and the
// preference sets that keep preferences in INI files.
#ifndef QX_CMN_OSCONFIG_H
#define QX_CMN_OSCONFIG_H

#include "qx/cmn/cgnlist.h"
#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"
#include "qx/qxstatus.h"

// INI files: every call returns 1 whatever the store reports. A value is
// read with at most 1023 bytes; a missing key gives the default.
QX_EXPORT long OSGetConfig(CGNString &value, const CGNString &defaultValue, const CGNString &section,
                           const CGNString &key, const CGNString &file);
QX_EXPORT long OSGetConfig(long &value, long defaultValue, const CGNString &section, const CGNString &key,
                           const CGNString &file);
QX_EXPORT int OSSetConfig(const CGNString &value, const CGNString &section, const CGNString &key,
                          const CGNString &file);
QX_EXPORT int OSSetConfig(const int &value, const CGNString &section, const CGNString &key, const CGNString &file);
// A null key removes the whole section.
QX_EXPORT long OSDeleteKeyConfig(const CGNString &section, const char *key, const CGNString &file);
QX_EXPORT int OSGetSystemConfig(CGNString &value, const CGNString &defaultValue, const CGNString &section,
                                const CGNString &key);
QX_EXPORT int OSSetSystemConfig(const CGNString &value, const CGNString &section, const CGNString &key);

// Registry: value `name` of HKEY_CURRENT_USER "<key>" or "<key>\<section>".
// 1 on success, 0 otherwise; a failed read leaves the default.
QX_EXPORT int OSGetSystemConfigReg(CGNString &value, const CGNString &defaultValue, const CGNString &section,
                                   const CGNString &name, const CGNString &key);
QX_EXPORT int OSGetSystemConfigReg(long &value, long defaultValue, const CGNString &section, const CGNString &name,
                                   const CGNString &key);
// Appends every value's name and data in the key's order; 1 when all were
// read, 0 when the key is missing or a value could not be read.
QX_EXPORT int OSGetSystemConfigReg(const CGNString &section, CGNStringList &names, CGNStringList &values,
                                   const CGNString &key);
// Creates the key when needed and writes a REG_SZ value.
QX_EXPORT int OSSetSystemConfigReg(const CGNString &value, const CGNString &section, const CGNString &name,
                                   const CGNString &key);
QX_EXPORT int OSSetSystemConfigReg(int &value, const CGNString &section, const CGNString &name,
                                   const CGNString &key);
QX_EXPORT int OSDelSystemConfigReg(const CGNString &section, const CGNString &name, const CGNString &key);

// OSGetLocaleInfo is declared with the locale record (qx/cmn/lclocale.h).

enum PreferenceType { PreferenceTypeLocal = 0 };

// A store of preferences. The status lists are never read or changed.
class QX_EXPORT IQXPreferenceSet {
 public:
  IQXPreferenceSet() = default;
  IQXPreferenceSet(const IQXPreferenceSet &other) = default;
  IQXPreferenceSet &operator=(const IQXPreferenceSet &other) = default;
  virtual ~IQXPreferenceSet();
  virtual long GetPreferenceValue(const char *key, CGNString &value, const char *defaultValue, const char *section,
                                  const char *file) = 0;
  virtual long SetPreferenceValue(const char *key, CGNString &value, const char *section, const char *file) = 0;
  virtual long LoadPreferenceValues(void *, QXStatusList &);
  virtual long SavePreferenceValues(void *, QXStatusList &);
  virtual long Reload(void *, unsigned char, QXStatusList &);
  virtual PreferenceType GetPreferenceType();

 protected:
  PreferenceType m_type = PreferenceTypeLocal;
};

// Preferences in INI files; with the defaults-only flag every read gives
// the default and nothing is written.
class QX_EXPORT OSLocalPreferenceSet : public IQXPreferenceSet {
 public:
  OSLocalPreferenceSet();
  explicit OSLocalPreferenceSet(unsigned char defaultsOnly);
  OSLocalPreferenceSet(const OSLocalPreferenceSet &other);
  OSLocalPreferenceSet &operator=(const OSLocalPreferenceSet &other);
  ~OSLocalPreferenceSet() override;
  // An empty key reads the whole section (GetPreferenceSectionValueFromIni).
  long GetPreferenceValue(const char *key, CGNString &value, const char *defaultValue, const char *section,
                          const char *file) override;
  long SetPreferenceValue(const char *key, CGNString &value, const char *section, const char *file) override;
  long Reload(void *, unsigned char, QXStatusList &) override;
  // The lines of INI section `section` of `file`, without the header and
  // without the last line feed; 0 when the file cannot be read. A missing
  // section leaves `value` as it was.
  long GetPreferenceSectionValueFromIni(const char *section, CGNString &value, const char *file);

 private:
  unsigned char m_defaultsOnly;
};

#endif
