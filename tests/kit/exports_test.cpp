// Every kit library exports exactly the names of its export list: each listed
// name resolves by name and, through the platform layer, by ordinal, and the
// dynamic symbol table holds nothing else.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qxwin/qxwin.h"

namespace {

// Pairs a built library's path with the path of its export list, both read from one line of
// export_lists.txt.
struct Library {
  std::string path;
  std::string list;
};

// Reads export_lists.txt as path|list lines and skips any line without a bar. A missing file
// yields an empty vector, which the size check in the first test catches.
std::vector<Library> Libraries() {
  std::vector<Library> libs;
  std::ifstream in(std::string(QX_BINARY_DIR) + "/export_lists.txt");
  std::string line;
  while (std::getline(in, line)) {
    size_t bar = line.find('|');
    if (bar != std::string::npos) libs.push_back({line.substr(0, bar), line.substr(bar + 1)});
  }
  return libs;
}

// Maps each listed name to its ordinal. Blank lines and lines whose first word starts with '#' are
// skipped. A later line for the same name replaces the earlier ordinal.
std::map<std::string, uint32_t> ReadList(const std::string &file) {
  std::map<std::string, uint32_t> names;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, ord;
    if (!(words >> name) || name[0] == '#') continue;
    words >> ord;
    // The ordinal word loses its first character before parsing, so "@12" gives 12. A name with no
    // ordinal word after it makes substr or stoul throw.
    names[name] = static_cast<uint32_t>(std::stoul(ord.substr(1)));
  }
  return names;
}

// Names of the symbols the library defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string &path) {
  std::set<std::string> out;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return out;
  struct stat st;
  fstat(fd, &st);
  // The mapping stays valid after the descriptor is closed, so the file is closed at once and only
  // the mapping is released at the end.
  void *map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return out;
  const auto *base = static_cast<const unsigned char *>(map);
  const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(base);
  const auto *sh = reinterpret_cast<const Elf64_Shdr *>(base + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    // The dynamic symbol section's sh_link names its string table, and st_name is an offset into
    // that table.
    const char *strtab = reinterpret_cast<const char *>(base + sh[sh[i].sh_link].sh_offset);
    const auto *syms = reinterpret_cast<const Elf64_Sym *>(base + sh[i].sh_offset);
    size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
    // Starts at 1 because entry 0 of an ELF symbol table is the null symbol.
    for (size_t k = 1; k < count; ++k) {
      unsigned bind = ELF64_ST_BIND(syms[k].st_info);
      if (syms[k].st_shndx == SHN_UNDEF || syms[k].st_shndx == SHN_ABS) continue;  // imports, version nodes
      // Local symbols are dropped; only names that other objects could bind to count as exported.
      if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
      out.insert(strtab + syms[k].st_name);
    }
  }
  munmap(map, static_cast<size_t>(st.st_size));
  return out;
}

// Strips the directory, the three-character "lib" prefix and everything from ".so" on, so
// "/out/libabc.so.2" gives "abc".
std::string BaseName(const std::string &path) {
  std::string s = path.substr(path.rfind('/') + 1);
  s = s.substr(3);
  return s.substr(0, s.find(".so"));
}

TEST(Exports, EveryListedNameResolvesByNameAndOrdinal) {
  auto libs = Libraries();
  // Fewer than seven lines means the list file is missing or short, so the test cannot pass by
  // checking nothing.
  ASSERT_GE(libs.size(), 7u);
  for (const auto &lib : libs) {
    SCOPED_TRACE(lib.path);
    void *h = dlopen(lib.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    // The platform layer opens the same file, so an ordinal lookup can be compared with the
    // address dlsym found by name.
    HMODULE module = LoadLibraryA(lib.path.c_str());
    ASSERT_NE(module, nullptr);
    for (const auto &[name, ordinal] : ReadList(lib.list)) {
      void *by_name = dlsym(h, name.c_str());
      EXPECT_NE(by_name, nullptr) << name << " does not resolve by name";
      FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
      EXPECT_EQ(reinterpret_cast<void *>(by_ordinal), by_name) << name << " @" << ordinal;
    }
    // An ordinal that no list gives must not resolve, and the failure must set
    // ERROR_PROC_NOT_FOUND.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(65000)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    FreeLibrary(module);
    dlclose(h);
  }
}

TEST(Exports, NothingUnlistedIsExported) {
  for (const auto &lib : Libraries()) {
    SCOPED_TRACE(lib.path);
    auto listed = ReadList(lib.list);
    std::string base = BaseName(lib.path);
    for (const auto &sym : DefinedDynamicSymbols(lib.path)) {
      // The ordinal table and count that back GetProcAddress are defined by each library but not
      // listed, so they are the only unlisted names allowed.
      if (sym == base + "_ordinal_table" || sym == base + "_ordinal_count") continue;
      EXPECT_TRUE(listed.count(sym)) << sym << " is exported but not listed";
    }
  }
}

}  // namespace
