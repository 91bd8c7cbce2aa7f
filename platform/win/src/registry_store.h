// The file-backed registry store: one text file per hive, in the REGEDIT4
// syntax, held in memory as a tree of keys while a call runs.
//
// Nothing is kept between calls: every read loads the hive file again, and
// every change runs under an exclusive lock on the hive's lock file, re-reads
// the file, changes the tree and replaces the file through a temporary file
// and rename. Readers therefore always see a whole file, and two writers (in
// one process or in two) never lose each other's changes.
#ifndef QXWIN_REGISTRY_STORE_H
#define QXWIN_REGISTRY_STORE_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qxwin/qxwin.h"

namespace qxwin::reg {

enum class Hive { kClassesRoot, kCurrentUser, kLocalMachine, kUsers };

// Key and value names compare without ASCII case.
bool SameName(std::string_view a, std::string_view b);

struct Value {
  std::string name;  // "" is the key's default value
  DWORD type = REG_NONE;
  std::string data;  // the bytes as the A forms see them
};

struct Key {
  std::string name;
  std::vector<Value> values;                 // in the order they were added
  std::vector<std::unique_ptr<Key>> children;  // sorted without ASCII case

  Key *Child(std::string_view child) const;
  // The child of that name, added when missing (*added tells which).
  Key *ChildOrAdd(std::string_view child, bool *added);
  bool RemoveChild(std::string_view child);
  Value *FindValue(std::string_view value_name);
  // Replaces the value of that name (keeping the name as first stored) or
  // adds it at the end.
  void PutValue(Value value);
  bool RemoveValue(std::string_view value_name);
};

using Path = std::vector<std::string>;

// Splits a sub-key text on '\'. A trailing '\' is allowed; an empty part
// inside the path, or a line break in a name, is ERROR_INVALID_PARAMETER.
LONG SplitPath(const char *text, Path *out);
// The key at path below root, or null.
Key *Walk(const Key &root, const Path &path);

// Reads a hive file's text into root: ERROR_SUCCESS or ERROR_BADDB.
LONG ParseHive(Hive hive, std::string_view text, Key *root);
std::string FormatHive(Hive hive, const Key &root);

// Loads the hive from its file (a missing file is an empty hive).
LONG LoadHive(Hive hive, Key *root);
// Locked read-modify-write of the hive. change returns a result code and sets
// *changed when the file must be written; nothing is written on failure.
LONG UpdateHive(Hive hive, const std::function<LONG(Key &root, bool *changed)> &change);

// The folder of the hive files, with a trailing '/' ("" when none can be
// found). Other settings files (the Windows profile) live there too.
std::string SettingsDirectory();
// Replaces the file at path (in folder dir) by text through a temporary file
// and rename; the file keeps its permissions, a new one is 0600.
LONG ReplaceFileText(const std::string &dir, const std::string &path, const std::string &text);

}  // namespace qxwin::reg

#endif
