// The file-backed registry store: one text file per hive, in the REGEDIT4
// syntax, held in memory as a tree of keys.
//
// A read parses the hive file once per change of the file and shares the
// tree with every later read until the file changes again (another identity,
// size, modification or status-change time). A file changed so recently that
// a further change could keep all of these is parsed again on every read, so
// a change is never missed. Every change runs under an exclusive lock on the
// hive's lock file, re-reads the file, changes the tree and replaces the file
// through a temporary file and rename. Readers therefore always see a whole
// file, and two writers (in one process or in two) never lose each other's
// changes.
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
  std::vector<std::unique_ptr<Key>> children;  // sorted without ASCII case

  Key *Child(std::string_view child) const;
  // The child of that name, added when missing (*added tells which).
  Key *ChildOrAdd(std::string_view child, bool *added);
  bool RemoveChild(std::string_view child);

  // In the order they were added.
  const std::vector<Value> &values() const { return values_; }
  const Value *FindValue(std::string_view value_name) const;
  // Replaces the value of that name (keeping the name and place as first
  // stored) or adds it at the end.
  void PutValue(Value value);
  bool RemoveValue(std::string_view value_name);

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // The place of the value of that name in values_, or kNone.
  size_t Place(std::string_view value_name) const;
  void Index(size_t place);
  void Reindex();

  std::vector<Value> values_;
  // Places of values_ by name without ASCII case (open addressing, place + 1,
  // 0 for a free slot, at most half full); empty while the key holds few
  // values, which a scan finds as fast.
  std::vector<size_t> index_;
};

using Path = std::vector<std::string>;

// Splits a sub-key text on '\'. A trailing '\' is allowed; an empty part
// inside the path, or a line break in a name, is ERROR_INVALID_PARAMETER.
LONG SplitPath(const char *text, Path *out);
// The key at path below root, or null.
const Key *Walk(const Key &root, const Path &path);
Key *Walk(Key &root, const Path &path);

// Reads a hive file's text into root: ERROR_SUCCESS or ERROR_BADDB.
LONG ParseHive(Hive hive, std::string_view text, Key *root);
std::string FormatHive(Hive hive, const Key &root);

// The hive as its file holds it now (a missing file is an empty hive). The
// tree is shared with other readers and never changes.
LONG LoadHive(Hive hive, std::shared_ptr<const Key> *root);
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
