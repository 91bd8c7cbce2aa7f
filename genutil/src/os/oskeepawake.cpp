// The keep-awake guard and its worker, and the build version note reader.
#include "qx/cmn/oskeepawake.h"

#include <elf.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kAwake = 0x80000001u;  // continuous, system required
constexpr auto kRenewal = std::chrono::milliseconds(2000);

uint32_t NoExecutionState(uint32_t) { return 0; }

std::mutex g_function_lock;
OSExecutionStateFunction g_installed = NoExecutionState;

// The process-wide state of the guards. The function is kept from the first
// guard on and never dropped, so no guard can call through a stale pointer.
struct Awake {
  std::mutex lock;  // guards everything below
  std::condition_variable changed;
  bool loaded = false;
  OSExecutionStateFunction function = nullptr;
  int counter = 0;
  bool wake = false;       // a guard raised the counter to 1
  bool terminate = false;  // the owner is gone: the worker ends
  std::thread worker;
};

Awake &State() {
  static auto *state = new Awake();  // used by guards until the process ends
  return *state;
}

void Worker(Awake *s) {
  std::unique_lock<std::mutex> hold(s->lock);
  for (;;) {
    s->changed.wait(hold, [s] { return s->wake || s->terminate; });
    bool called = false;
    while (!s->terminate) {
      s->wake = false;
      if (s->counter == 0) break;
      s->function(kAwake);
      called = true;
      s->changed.wait_for(hold, kRenewal, [s] { return s->terminate; });
    }
    // This thread's own request ends with its round, or with the thread.
    if (called) s->function(0);
    if (s->terminate) return;
  }
}

}  // namespace

void OSSetExecutionStateFunction(OSExecutionStateFunction function) {
  std::lock_guard<std::mutex> hold(g_function_lock);
  g_installed = function != nullptr ? function : NoExecutionState;
}

OSKeepAwake::OSKeepAwake(unsigned char keepAwake) : m_owner(0), m_keepAwake(keepAwake) {
  Awake &s = State();
  std::unique_lock<std::mutex> hold(s.lock);
  if (!s.loaded) {
    s.loaded = true;
    {
      std::lock_guard<std::mutex> installed(g_function_lock);
      s.function = g_installed;
    }
    try {
      s.worker = std::thread(Worker, &s);
      m_owner = 1;
    } catch (...) {
      // No worker: guards still make their own direct requests.
    }
  }
  if (!m_keepAwake) return;
  s.function(kAwake);
  if (++s.counter == 1 && !s.terminate) {
    s.wake = true;
    s.changed.notify_all();
  }
}

OSKeepAwake::~OSKeepAwake() {
  Awake &s = State();
  std::unique_lock<std::mutex> hold(s.lock);
  if (m_keepAwake && s.function != nullptr && s.counter > 0 && --s.counter == 0) s.function(0);
  if (!m_owner) return;
  s.terminate = true;
  s.changed.notify_all();
  std::thread worker = std::move(s.worker);
  hold.unlock();
  if (worker.joinable()) worker.join();
}

OSKeepAwake &OSKeepAwake::operator=(const OSKeepAwake &other) {
  m_owner = other.m_owner;
  m_keepAwake = other.m_keepAwake;
  return *this;
}

// ---- build version ----

namespace {

struct VersionNote {
  uint16_t parts[4];
  uint32_t language;
};

template <class T>
bool At(const std::vector<unsigned char> &file, uint64_t offset, T *out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(out, file.data() + offset, sizeof(T));
  return true;
}

// Walks the notes of every SHT_NOTE section of a little-endian ELF file
// for the version note; every offset and size is checked against the file.
template <class Ehdr, class Shdr>
bool FindNote(const std::vector<unsigned char> &file, VersionNote *out) {
  Ehdr eh;
  if (!At(file, 0, &eh) || eh.e_shentsize != sizeof(Shdr)) return false;
  for (uint32_t i = 0; i < eh.e_shnum; ++i) {
    Shdr sh;
    if (!At(file, eh.e_shoff + static_cast<uint64_t>(i) * sizeof(Shdr), &sh)) return false;
    if (sh.sh_type != SHT_NOTE || sh.sh_offset > file.size() || sh.sh_size > file.size() - sh.sh_offset)
      continue;
    uint64_t pos = sh.sh_offset, end = sh.sh_offset + sh.sh_size;
    while (end - pos >= 12) {
      uint32_t head[3];
      if (!At(file, pos, &head)) break;
      uint64_t name = pos + 12, desc = name + ((static_cast<uint64_t>(head[0]) + 3) & ~3ull);
      uint64_t next = desc + ((static_cast<uint64_t>(head[1]) + 3) & ~3ull);
      if (next > end) break;
      if (head[0] == 6 && head[2] == 1 && head[1] >= sizeof(VersionNote) &&
          std::memcmp(file.data() + name, "QXKIT", 6) == 0)
        return At(file, desc, out);
      pos = next;
    }
  }
  return false;
}

}  // namespace

namespace qxcmn {
// The version note of an ELF image in memory; false when it has none.
bool ReadVersionNote(const std::vector<unsigned char> &file, uint16_t parts[4], uint32_t *language) {
  if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 || file[EI_DATA] != ELFDATA2LSB)
    return false;
  VersionNote note;
  bool found = file[EI_CLASS] == ELFCLASS64   ? FindNote<Elf64_Ehdr, Elf64_Shdr>(file, &note)
               : file[EI_CLASS] == ELFCLASS32 ? FindNote<Elf32_Ehdr, Elf32_Shdr>(file, &note)
                                              : false;
  if (!found) return false;
  std::memcpy(parts, note.parts, sizeof note.parts);
  *language = note.language;
  return true;
}
}  // namespace qxcmn

COSBuildVersion::COSBuildVersion(const char *file)
    : m_major(0), m_minor(0), m_maintenance(0), m_patch(0), m_build(0), m_language(0),
      m_file(file != nullptr ? file : "") {}
COSBuildVersion::COSBuildVersion(const COSBuildVersion &other) = default;
COSBuildVersion &COSBuildVersion::operator=(const COSBuildVersion &other) = default;
COSBuildVersion::~COSBuildVersion() = default;

unsigned char COSBuildVersion::Init() {
  std::ifstream in(static_cast<const char *>(m_file), std::ios::binary);
  if (!in) return 0;
  std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  uint16_t parts[4];
  uint32_t language = 0;
  if (!qxcmn::ReadVersionNote(file, parts, &language)) return 0;
  m_major = static_cast<int16_t>(parts[0]);
  m_minor = static_cast<int16_t>(parts[1]);
  m_maintenance = parts[2];
  m_patch = parts[3];
  m_build = parts[3];
  m_language = static_cast<int32_t>(language & 0xFFFFu);
  return 1;
}

short COSBuildVersion::GetVersionMajorNumber() { return m_major; }
short COSBuildVersion::GetVersionMinorNumber() { return m_minor; }
long COSBuildVersion::GetVersionMaintenanceNumber() { return m_maintenance; }
long COSBuildVersion::GetVersionPatchNumber() { return m_patch; }
long COSBuildVersion::GetVersionBuildNumber() { return m_build; }
long COSBuildVersion::GetLCID() { return m_language; }

CGNString &COSBuildVersion::GetVersionString() {
  char text[96];
  if (m_build < 1)
    std::snprintf(text, sizeof text, "%s %d.%01d.%02ld ", "Version", m_major, m_minor, static_cast<long>(m_maintenance));
  else
    std::snprintf(text, sizeof text, "%s %d.%01d.%02ld %s %03ld ", "Version", m_major, m_minor,
                  static_cast<long>(m_maintenance), m_build > 1000 ? "Build" : "Patch", static_cast<long>(m_build));
  m_text = text;
  return m_text;
}
