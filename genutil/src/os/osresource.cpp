// Resource libraries (catalogs standing in for resource-only libraries), the
// handle lists, numbered texts, help paths, font character sets, the
// input-method calls and %NAME% expansion.
#include "qx/cmn/osresource.h"

#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "qx/cmn/cgnlist.h"
#include "qx/cmn/lclst.h"
#include "qxwin/codepage.h"
#include "qxwin/message.h"
#include "qxwin/qxwin.h"

namespace {

constexpr int kListSize = 10;
constexpr int kTextBuffer = 2048;
char kThreadHandleName[] = "MsgResourceHandle";

// The plain functions' list: entry 0 first, the first empty entry ends it.
long g_handles[kListSize];

HMODULE AsModule(long handle) { return reinterpret_cast<HMODULE>(static_cast<intptr_t>(handle)); }
long AsHandle(HMODULE module) { return static_cast<long>(reinterpret_cast<intptr_t>(module)); }

long LoadResourceLibrary(const std::string &file) {
  // A ".dll" name opens its catalog; any other name loads a shared library.
  return AsHandle(LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

void PutFirst(long handle) {
  int n = 0;
  while (n < kListSize && g_handles[n] != 0 && g_handles[n] != handle) ++n;
  // A full list without the handle drops its tenth entry (still loaded).
  for (int i = n < kListSize ? n : kListSize - 1; i > 0; --i) g_handles[i] = g_handles[i - 1];
  g_handles[0] = handle;
}

// The folder of the module's file, without the final separator. The path is
// read whole: a cut path would name another folder.
std::string ModuleDirectory(long module) {
  char path[PATH_MAX + 1];
  DWORD n = GetModuleFileNameA(AsModule(module), path, sizeof path);
  if (n == 0 || n >= sizeof path) return {};
  std::string full(path, n);
  size_t cut = full.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : full.substr(0, cut);
}

std::string LanguageFolder(unsigned int langId) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04x", langId);
  return hex;
}

// The search: language, primary language, English, and (help files) the
// module's own folder. Calls `found` on each path until it answers true;
// `path` keeps the last one tried.
template <class Try>
bool Search(long module, const char *name, unsigned int langId, int steps, CGNString &path, Try found) {
  if (name == nullptr) return false;
  if (langId == 0) langId = GetUserDefaultLangID();
  const std::string dir = ModuleDirectory(module);
  const std::string folders[] = {LanguageFolder(langId), LanguageFolder(langId & 0x3FF), "0009"};
  for (int step = 0; step < steps; ++step) {
    std::string candidate =
        step < 3 ? dir + "/ResDLLs/" + folders[step] + "/" + name : dir + "/" + name;
    path = candidate.c_str();
    if (found(candidate)) return true;
  }
  return false;
}

// The thread-safe functions' records.
struct ResourceRecord {
  CGNString name;
  long handle;
  int count;
};

// A plain mutex, not a lock of the thread layer: those do nothing when made
// before the program turns threading on, and the records must stay guarded.
std::mutex g_records_lock;

// The records; the list does not own them. Never destroyed, so a thread that
// detaches while the process exits still finds it.
ReshandleLookupList &Records() {
  static auto *list = new ReshandleLookupList();
  return *list;
}

ResourceRecord *RecordAt(int i) { return reinterpret_cast<ResourceRecord *>(Records().GetItem(i)); }

long ThreadHandle() {
  return static_cast<long>(
      reinterpret_cast<intptr_t>(CGNLclSt::Instance()->GetLocalVariable(kThreadHandleName)));
}

int LoadFrom(long handle, CGNString &text, long id) {
  if (id < 0 || id > 0xFFFF) return 0;
  char buffer[kTextBuffer];
  HMODULE module = handle != 0 ? AsModule(handle) : GetModuleHandleA(nullptr);
  int n = LoadStringA(reinterpret_cast<HINSTANCE>(module), static_cast<UINT>(id), buffer, sizeof buffer);
  if (n <= 0) return 0;
  text = buffer;
  return n;
}

struct FontCharSetRow {
  unsigned primary;
  long charset;
};
constexpr FontCharSetRow kFontCharSets[] = {
    {0x02, 204}, {0x19, 204}, {0x05, 238}, {0x0E, 238}, {0x15, 238}, {0x18, 238},
    {0x1B, 238}, {0x24, 238}, {0x08, 161}, {0x11, 128}, {0x12, 129}, {0x1F, 162},
};

bool CjkUser() {
  unsigned primary = GetUserDefaultLangID() & 0x3FFu;
  return primary == 0x11 || primary == 0x12 || primary == 0x04;
}

}  // namespace

long OSAttachLocaleResDLL(const char *file) {
  if (file == nullptr) return 0;
  long handle = LoadResourceLibrary(file);
  if (handle != 0) PutFirst(handle);
  return handle;
}

long OSAttachLocaleResDLL(long module, const char *library, CGNString &path, unsigned int langId) {
  long handle = 0;
  Search(module, library, langId, 3, path, [&](const std::string &candidate) {
    handle = LoadResourceLibrary(candidate);
    return handle != 0;
  });
  if (handle != 0) PutFirst(handle);
  return handle;
}

long AttachLocaleResDLL(long module, const char *library, CGNString &path) {
  long handle = 0;
  Search(module, library, 0, 2, path, [&](const std::string &candidate) {
    handle = LoadResourceLibrary(candidate);
    return handle != 0;
  });
  return handle;
}

void OSDetachLocaleResDLL(long handle) {
  if (handle == 0) return;
  for (int i = 0; i < kListSize; ++i) {
    if (g_handles[i] != handle) continue;
    FreeLibrary(AsModule(handle));
    for (int j = i; j + 1 < kListSize; ++j) g_handles[j] = g_handles[j + 1];
    g_handles[kListSize - 1] = 0;
    return;
  }
}

long OSSetResourceHandle(long handle) {
  long before = g_handles[0];
  g_handles[0] = handle;
  return before;
}

int OSLoadString(CGNString &text, long id) {
  if (long mine = ThreadHandle()) return LoadFrom(mine, text, id);
  for (int i = 0; i < kListSize; ++i) {
    int n = LoadFrom(g_handles[i], text, id);
    if (n > 0 || g_handles[i] == 0) return n;
  }
  return 0;
}

long OSAttachLocaleResDLLTS(const char *file) {
  if (file == nullptr) return 0;
  long handle = 0;
  // One section for the lookup and the load, so two threads that attach the
  // same name at once share a single load.
  std::unique_lock<std::mutex> hold(g_records_lock);
  ReshandleLookupList &list = Records();
  for (int i = 0; i < list.GetCount(); ++i) {
    ResourceRecord *record = RecordAt(i);
    if (record->name == file) {
      handle = record->handle;
      ++record->count;
      break;
    }
  }
  if (handle == 0) {
    handle = LoadResourceLibrary(file);
    if (handle != 0) {
      auto *record = new (std::nothrow) ResourceRecord{CGNString(file), handle, 1};
      if (record == nullptr || !list.AddItem(reinterpret_cast<long>(record))) {
        delete record;
        FreeLibrary(AsModule(handle));
        handle = 0;
      }
    }
  }
  hold.unlock();
  CGNLclSt *locals = CGNLclSt::Instance();
  locals->Init(256);
  locals->UnsetLocalVariable(kThreadHandleName);
  locals->SetLocalVariable(kThreadHandleName, reinterpret_cast<void *>(static_cast<intptr_t>(handle)));
  return handle;
}

void OSDetachLocaleResDLLTS() {
  long handle = ThreadHandle();
  if (handle == 0) return;
  {
    std::lock_guard<std::mutex> hold(g_records_lock);
    ReshandleLookupList &list = Records();
    for (int i = 0; i < list.GetCount(); ++i) {
      ResourceRecord *record = RecordAt(i);
      if (record->handle != handle) continue;
      if (--record->count < 1) {
        FreeLibrary(AsModule(handle));
        list.DeleteItem(i);
        delete record;
      }
      break;
    }
  }
  CGNLclSt::Instance()->UnsetLocalVariable(kThreadHandleName);
}

int OSSetUpHelpPath(long module, const char *file, CGNString &path, unsigned int langId) {
  return Search(module, file, langId, 4, path, [](const std::string &candidate) {
           struct stat st;
           return stat(candidate.c_str(), &st) == 0;
         })
             ? 1
             : 0;
}

long LangIDToFontCharSet(long langId) {
  unsigned primary = static_cast<unsigned>(langId) & 0x3FFu;
  if (primary == 0x04) {
    unsigned sub = (static_cast<unsigned>(langId) >> 10) & 0x3Fu;
    return sub == 2 || sub == 4 ? 134 : 136;
  }
  for (const FontCharSetRow &row : kFontCharSets)
    if (row.primary == primary) return row.charset;
  return 0;
}

long OSLangIDToFontCharSet(long langId) { return LangIDToFontCharSet(langId); }

int OSIMEOpenClose(long, int) { return CjkUser() ? 0 : 1; }

int OSIMEGetState(long) { return 0; }

CGNString OSExpandEnvironmentVariables(const CGNString &text) {
  const char *in = text;
  std::string out = in != nullptr ? in : "";
  size_t open = out.find('%');
  while (open != std::string::npos) {
    size_t close = out.find('%', open + 1);
    if (close == std::string::npos) break;
    std::string name = out.substr(open + 1, close - open - 1);
    const char *value = name.empty() || name.size() > 255 ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out.replace(open, close - open + 1, value);
      open = out.find('%', open + std::strlen(value));
    } else {
      open = out.find('%', close + 1);
    }
  }
  return CGNString(out.c_str());
}

void CGNString::LoadStringResource(long id, const char *a1, const char *a2, const char *a3, const char *a4,
                                   const char *a5, const char *a6, const char *a7, const char *a8, const char *a9,
                                   const char *a10) {
  OSLoadString(*this, id);
  if (a1 == nullptr) return;
  const char *given[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
  int count = 0;
  while (count < 10 && given[count] != nullptr) ++count;
  constexpr size_t kRoom = 1999;
  const char *text = *this;
  std::string out;
  for (size_t i = 0; text != nullptr && text[i] != '\0' && out.size() < kRoom;) {
    size_t digits = 0;
    while (text[i] == '$' && digits < 3 && text[i + 1 + digits] >= '0' && text[i + 1 + digits] <= '9') ++digits;
    if (digits == 1 || digits == 2) {
      int n = text[i + 1] - '0';
      if (digits == 2) n = n * 10 + (text[i + 2] - '0');
      if (n >= 1 && n <= count) out.append(given[n - 1], std::min(std::strlen(given[n - 1]), kRoom - out.size()));
      i += 1 + digits;
    } else if (digits == 3) {
      // Three or more digits: the '$' and the digits stay as they are.
      out += text[i++];
      while (text[i] >= '0' && text[i] <= '9' && out.size() < kRoom) out += text[i++];
    } else {
      out += text[i++];
    }
  }
  *this = out.c_str();
}
