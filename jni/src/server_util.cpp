// The server's utility layer over the system: whole-file record locks (open
// file description locks, so that threads holding separate descriptors
// exclude each other as processes do), file tests, host names, the server's
// locations and temporary files.
//
// Locations come from the environment, then from the registry store, then
// from a default; each is computed once and cached in a 256-byte text. A
// value that does not fit counts as unset. Every file created here is
// created exclusively with mode 0600.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <netdb.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "qx/utl/mbstring.h"
#include "qx/utl/osprim.h"
#include "qx/utl/regconfig.h"
#include "qxwin/system.h"
#include "server_util.h"

namespace qxjni {
void ResetServerLocations();
}

namespace {

// Each location holds at most 255 characters and a NUL. Fits keeps to that bound, and the header
// documents 256-byte texts.
constexpr size_t kLocationSize = 256;
// Host buffers hold 64 characters and a NUL. This matches the 65-byte out buffers the header asks
// of the host-name calls.
constexpr size_t kHostSize = 65;
constexpr char kSeparator[] = "/";
constexpr char kPathListSeparator[] = ":";
constexpr char kLineEnd[] = "\n";
// The install directory when neither the environment nor the registry names one.
constexpr char kDefaultInstallDirectory[] = "/opt/qxservdb";
constexpr char kDefaultMonitorConfigFile[] = "/opt/qxservdb/qxmonitor.cfg";
constexpr int kFirstDifferingLineSize = 352;

// ---- cached texts ------------------------------------------------------------

struct Location {
  char text[kLocationSize];
};

std::mutex g_locationLock;
// An empty text (first byte NUL) means "not computed yet". The accessors below fill an entry on
// first use under g_locationLock, and ResetServerLocations empties them again.
Location g_install, g_monitor, g_configDir, g_configFile, g_dbConfigFile, g_auditConfigFile, g_serverDb, g_temp;
// g_localName caches gethostname's answer. g_localFullName caches the official name that
// ResolveLocalHostName finds for it.
char g_localName[kHostSize];
char g_localFullName[kHostSize];

// The test is strictly less than, so the NUL still fits. With 256 bytes of room, a 255-character
// text fits and a 256-character one does not.
bool Fits(const std::string &s, size_t room = kLocationSize) { return s.size() < room; }

// The copy has no bound of its own, so callers pass only texts that passed Fits. An empty string
// leaves the location unset, so the next call computes it again.
void Store(Location &l, const std::string &s) {
  std::memcpy(l.text, s.data(), s.size());
  l.text[s.size()] = '\0';
}

// An environment value that is set, not empty and no longer than `longest`.
bool FromEnvironment(const char *name, size_t longest, std::string *out) {
  const char *v = std::getenv(name);
  // An unset value, an empty value and one longer than `longest` all count as absent, so the
  // caller falls back to its next source.
  if (!v || !*v || std::strlen(v) > longest) return false;
  *out = v;
  return true;
}

bool FromRegistry(const char *subKey, const char *value, std::string *out) {
  // A failed read, an empty value and one of 256 characters or more all count as absent.
  char text[QX_REG_SERVER_STRING_SIZE] = {};
  if (!regreadserverstring(subKey, value, text) || !text[0] || !Fits(text)) return false;
  *out = text;
  return true;
}

// Joins a directory and a name; an empty result when it would not fit.
std::string Join(const char *directory, const char *name) {
  // For example, "/opt/qxservdb" and "conf" give "/opt/qxservdb/conf".
  std::string s = std::string(directory) + kSeparator + name;
  // The empty result reaches Store, which leaves the location unset.
  return Fits(s) ? s : std::string();
}

// The ...Locked helpers expect the caller to hold g_locationLock and call one another. Locking the
// non-recursive std::mutex again inside them would deadlock.
const char *InstallLocked() {
  if (!g_install.text[0]) {
    std::string s;
    // The environment is read first. The registry (null sub-key) is read only when the environment
    // gives nothing, and the built-in default is used only when both fail.
    if (!FromEnvironment("QXINSTALLDIR", kLocationSize - 1, &s) && !FromRegistry(nullptr, "InstallDir", &s))
      s = kDefaultInstallDirectory;
    Store(g_install, s);
  }
  return g_install.text;
}

const char *ConfigDirLocked() {
  if (!g_configDir.text[0]) {
    std::string s;
    // Room is kept for the separator and the longest file name, "qx.cfg".
    if (!FromEnvironment("QXCONFIGDIR", 252 - std::strlen("qx.cfg"), &s)) s = Join(InstallLocked(), "conf");
    Store(g_configDir, s);
  }
  return g_configDir.text;
}

// The three configuration files share this helper: each is the configuration directory joined with
// its name. When the join does not fit, `l` stays empty and is computed again at the next call.
const char *ConfigFileLocked(Location &l, const char *name) {
  if (!l.text[0]) Store(l, Join(ConfigDirLocked(), name));
  return l.text;
}

const char *ServerDbLocked() {
  if (!g_serverDb.text[0]) {
    // The trailing separator lets callers append file names directly, for example
    // "/opt/qxservdb/qxserver/db/".
    std::string s = std::string(InstallLocked()) + "/qxserver/db/";
    Store(g_serverDb, Fits(s) ? s : std::string());
  }
  return g_serverDb.text;
}

const char *TempLocked() {
  if (!g_temp.text[0]) {
    char path[kLocationSize];
    // GetTempPathA returns the count of characters written. Zero, or a count not below the buffer
    // size, selects "." instead.
    DWORD n = GetTempPathA(sizeof path, path);
    Store(g_temp, n > 0 && n < sizeof path ? std::string(path, n) : std::string("."));
  }
  return g_temp.text;
}

// ---- temporary names -----------------------------------------------------------

std::mutex g_tempNameLock;
// Its last character is stepped by each MakeTempFileName call, so the array is writable and
// guarded by g_tempNameLock.
char g_tempPrefix[] = "mrvxa";

uint32_t MillisecondTimer() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds on the monotonic clock, truncated to 32 bits. The result is used only to vary
  // temporary names.
  return static_cast<uint32_t>(ts.tv_sec * 1000u + ts.tv_nsec / 1000000);
}

// ---- locks ---------------------------------------------------------------------

int SetLock(int descriptor, short type, bool wait) {
  // The structure is zero-filled because the open-file-description lock commands require l_pid to
  // be 0.
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of any size the file may reach
  int rc;
  // The call is repeated when a signal interrupts a waiting lock. Any other failure, such as a
  // lock held elsewhere when not waiting, returns 0.
  do rc = fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  while (rc != 0 && errno == EINTR);
  return rc == 0 ? 1 : 0;
}

// Opens for appending, creating the file exclusively with mode 0600 when it
// does not exist yet.
int OpenForAppend(const char *path) {
  // Another process may create or remove the file between the two opens. A plain open that fails
  // with ENOENT tries exclusive creation, and EEXIST there sends it back to the plain open. After
  // three rounds the result is -1.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Collapses "." and ".." and doubled separators of an absolute path.
std::string NormalizedPath(const std::string &path) {
  // The path is taken one '/'-separated part at a time. ".." drops the last part already in `out`,
  // and "." and empty parts are skipped. For example, "/a/./b//../c" gives "/a/c", and "/.." gives
  // "/".
  std::string out;
  size_t i = 0;
  // The `<=` lets the part after the last '/' be handled; a trailing '/' yields an empty final
  // part.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      size_t cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    i = j + 1;
  }
  return out.empty() ? "/" : out;
}

bool CopyHost(const char *text, char *out) {
  if (!text) return false;
  // At most 64 characters are copied and the text is terminated at index 64, so `out` needs
  // kHostSize bytes.
  std::strncpy(out, text, kHostSize - 1);
  out[kHostSize - 1] = '\0';
  return true;
}

bool OfficialName(const char *name, char *out) {
  // Returns false for a null or empty name or a failed lookup; only the official name h_name is
  // kept.
  if (!name || !*name) return false;
  QXHostEntry entry;
  int error = 0;
  QXHostEntry *h = osgethostbyname_r(name, &entry, nullptr, 0, &error);
  return h && CopyHost(h->h_name, out);
}

// Whether a host name resolves to an address of the loopback network.
bool IsLoopbackName(const char *name) {
  const char *address = oshostaddress(name);
  return address && std::strncmp(address, "127.", 4) == 0;
}

}  // namespace

namespace qxjni {
// Forgets every cached location and host name (tests change the environment).
void ResetServerLocations() {
  // This takes the accessors' lock, so a reset cannot interleave with a first computation.
  std::lock_guard<std::mutex> hold(g_locationLock);
  for (Location *l : {&g_install, &g_monitor, &g_configDir, &g_configFile, &g_dbConfigFile, &g_auditConfigFile,
                      &g_serverDb, &g_temp})
    l->text[0] = '\0';
  // Clearing both makes the next LocalHostName and LocalHostFullName calls ask the system again.
  g_localName[0] = g_localFullName[0] = '\0';
}
}  // namespace qxjni

extern "C" {

// ---- files -----------------------------------------------------------------------

int LockFileRange(int descriptor, int exclusive, int failImmediately) {
  // Only exclusive == 1 asks for a write lock, and only failImmediately == 2 avoids waiting. For
  // example, exclusive 2 with failImmediately 1 takes a shared lock and waits.
  return SetLock(descriptor, exclusive == 1 ? F_WRLCK : F_RDLCK, failImmediately != 2);
}
int LockStreamRange(FILE *stream, int exclusive, int failImmediately) {
  // A null stream gives 0, the same result as a refused lock.
  return stream ? LockFileRange(fileno(stream), exclusive, failImmediately) : 0;
}
// Unlocking does not wait (F_OFD_SETLK).
int UnlockFileRange(int descriptor) { return SetLock(descriptor, F_UNLCK, false); }
int UnlockStreamRange(FILE *stream) { return stream ? UnlockFileRange(fileno(stream)) : 0; }

// Any failure other than ENOENT, such as EACCES on a parent directory, counts as existing. A
// result of 0 therefore means the name is known to be absent.
int FileExists(const char *path) { return access(path, F_OK) == 0 || errno != ENOENT ? 1 : 0; }

time_t FileModificationTime(FILE *stream) {
  struct stat st;
  // Returns 0 both for a null stream and for a failed fstat.
  return stream && fstat(fileno(stream), &st) == 0 ? st.st_mtime : 0;
}

long long FileSize(const char *path) {
  struct stat st;
  // Returns -1 for a null path or a failed stat. stat follows symbolic links, so a link reports
  // its target's size.
  return path && stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

int TruncateStream(FILE *stream, long long size) {
  if (!stream) return 0;
  // Buffered output is written out before the cut, so it cannot land after truncation and lengthen
  // the file.
  std::fflush(stream);
  return ftruncate(fileno(stream), static_cast<off_t>(size)) == 0 ? 1 : 0;
}

int TruncateDescriptor(int descriptor, long long size) {
  // The position moves to `size` first, so later writes continue at the new end. If the seek
  // fails, nothing is truncated.
  if (lseek(descriptor, static_cast<off_t>(size), SEEK_SET) < 0) return 0;
  return ftruncate(descriptor, static_cast<off_t>(size)) == 0 ? 1 : 0;
}

int FirstDifferingLine(const char *path, const char *text) {
  // Returns -1 when the file cannot be opened or share-locked, and 0 when every line equals
  // `text`. Otherwise it returns the 1-based number of the first line that differs. "re" opens the
  // file close-on-exec.
  FILE *f = path ? std::fopen(path, "re") : nullptr;
  if (!f) return -1;
  // A shared, waiting lock, so an append made under AppendLineToFile's exclusive lock is not read
  // half done.
  if (!LockStreamRange(f, 0, 0)) {
    std::fclose(f);
    return -1;
  }
  char line[kFirstDifferingLineSize];
  int number = 0;
  int result = 0;
  // `text` must include the trailing "\n" to match a line. A null text makes the first line
  // differ. A line of 352 bytes or more is read in pieces, and each piece is counted as a line.
  while (std::fgets(line, sizeof line, f)) {
    ++number;
    if (!text || std::strcmp(line, text) != 0) {
      result = number;
      break;
    }
  }
  UnlockStreamRange(f);
  std::fclose(f);
  return result;
}

int AppendLineToFile(const char *path, const char *text) {
  if (!path || !text) return -1;
  int fd = OpenForAppend(path);
  if (fd < 0) return -1;
  // An exclusive, waiting lock serialises appenders that go through this function.
  if (!LockFileRange(fd, 1, 0)) {
    close(fd);
    return -1;
  }
  // One write of the whole line: readers that do not lock still never see
  // half of it in the middle of another.
  std::string line = std::string(text) + "\n";
  size_t done = 0;
  // Writing continues until every byte is out, retrying on EINTR. A zero or failed write stops the
  // loop and makes the result -1.
  while (done < line.size()) {
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  int unlocked = UnlockFileRange(fd);
  close(fd);
  return done == line.size() && unlocked ? 0 : -1;
}

int ReplaceFile(const char *oldPath, const char *newPath) {
  if (!oldPath || !newPath) return EINVAL;
  // Returns 0 or the errno value rather than -1. On POSIX, rename replaces an existing newPath in
  // one step.
  return std::rename(oldPath, newPath) == 0 ? 0 : errno;
}

int DeleteMatchingFiles(const char *directory, const char *pattern) {
  // Returns 1 when every matching file was removed, and 0 when a matching entry could not be
  // examined or unlinked. A null argument or an unopenable directory also returns 1.
  if (!directory || !pattern) return 1;
  DIR *dir = opendir(directory);
  if (!dir) return 1;
  int result = 1;
  while (dirent *e = readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    // FNM_PERIOD requires a leading dot to be matched explicitly, so "*" does not select hidden
    // files.
    if (fnmatch(pattern, e->d_name, FNM_PERIOD) != 0) continue;
    std::string path = std::string(directory) + kSeparator + e->d_name;
    struct stat st;
    // lstat is used so a symbolic link is removed itself rather than followed. Directories are
    // skipped without counting as failures.
    if (lstat(path.c_str(), &st) != 0) {
      result = 0;
      continue;
    }
    if (S_ISDIR(st.st_mode)) continue;
    if (unlink(path.c_str()) != 0) result = 0;
  }
  closedir(dir);
  return result;
}

// Made without changing the process's working directory, which every other
// thread shares.
int FullPathIn(const char *directory, const char *name, char *out) {
  if (!out) return 0;
  // `out` is emptied first, so every failure leaves an empty text in it.
  out[0] = '\0';
  struct stat st;
  if (!directory || !name || stat(directory, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  std::string base = directory;
  // A relative directory is prefixed with the current directory, which is read but not changed.
  if (base.empty() || base[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    base = std::string(cwd) + kSeparator + base;
  }
  // An absolute name ignores `directory`. For example, directory "/srv/x" with name "../y/./z"
  // gives "/srv/y/z".
  std::string full = NormalizedPath(name[0] == '/' ? std::string(name) : base + kSeparator + name);
  // A result longer than 255 characters returns 0 and leaves `out` empty.
  if (!Fits(full)) return 0;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return 1;
}

// Files have no text mode here: both modes read and write bytes as they are.
void SetBinaryFileMode(void) {}
void SetTextFileMode(void) {}

// `out` needs two bytes: the separator and its NUL.
char *DirectorySeparator(char *out) { return std::strcpy(out, kSeparator); }
const char *DirectorySeparatorText(void) { return kSeparator; }
char *PathListSeparator(char *out) { return std::strcpy(out, kPathListSeparator); }
const char *PathListSeparatorText(void) { return kPathListSeparator; }
char *LineEnd(char *out) { return std::strcpy(out, kLineEnd); }
const char *LineEndText(void) { return kLineEnd; }

// ---- system -------------------------------------------------------------------

void SleepSeconds(int seconds) {
  // Zero or negative counts return at once. A signal may end the sleep early, and the remainder is
  // not slept.
  if (seconds > 0) sleep(static_cast<unsigned>(seconds));
}

void TimeOfDayNow(long out[2]) {
  timeval now;
  gettimeofday(&now, nullptr);
  out[0] = static_cast<long>(now.tv_sec);
  // Microseconds are cut to whole milliseconds, so 123456 becomes 123000.
  out[1] = static_cast<long>(now.tv_usec / 1000 * 1000);
}

int ProcessorText(char *out) {
  struct ProcessorRow {
    const char *machine;
    const char *text;
  };
  static const ProcessorRow kRows[] = {{"i386", "Intel 386"},     {"i486", "Intel 486"},
                                       {"i586", "Intel Pentium"}, {"i686", "Intel Pentium"},
                                       {"mips", "MIPS R4000"},    {"alpha", "Alpha 21064"}};
  utsname u;
  const char *text = "Unknown";
  // uname's machine field must equal a row exactly. Anything else, or a failed uname, leaves
  // "Unknown".
  if (uname(&u) == 0)
    for (const ProcessorRow &r : kRows)
      if (std::strcmp(u.machine, r.machine) == 0) text = r.text;
  std::strcpy(out, text);
  return 1;
}

int OsVersionText(char *out) {
  OSVERSIONINFOA info = {};
  // The size member must be set before the call for GetVersionExA to accept the structure.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) {
    out[0] = '\0';
    return 0;
  }
  // For example, major 6 and minor 1 give "Windows NT 6.1".
  std::sprintf(out, "Windows NT %d.%d", static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion));
  return 1;
}

// ---- host names ---------------------------------------------------------------

int ResolveHostName(const char *name, char *out) {
  char official[kHostSize];
  if (!OfficialName(name, official)) return 0;
  // At most 64 characters are copied and the text is terminated at index 64, so `out` needs 65
  // bytes.
  std::strncpy(out, official, 64);
  out[64] = '\0';
  return 1;
}

char *LocalHostName(char *out) {
  std::lock_guard<std::mutex> hold(g_locationLock);
  // gethostname is called only while the cache is empty, and a failure leaves it empty for a later
  // retry. The next line terminates the text even if the name was cut without a NUL.
  if (!g_localName[0] && gethostname(g_localName, sizeof g_localName) != 0) g_localName[0] = '\0';
  g_localName[kHostSize - 1] = '\0';
  // A null `out` only fills the cache and returns null.
  if (out) std::strcpy(out, g_localName);
  return out;
}

int ResolveLocalHostName(void) {
  char name[kHostSize];
  LocalHostName(name);
  char official[kHostSize];
  // The lookup runs without the lock; the lock is taken only to store the result.
  if (!name[0] || !OfficialName(name, official)) return 0;
  std::lock_guard<std::mutex> hold(g_locationLock);
  std::strcpy(g_localFullName, official);
  return 1;
}

int LocalHostFullName(char *out) {
  {
    std::lock_guard<std::mutex> hold(g_locationLock);
    // The lock is released before ResolveLocalHostName, which takes it itself; holding it across
    // that call would deadlock. Two threads may both resolve, and the later store is kept.
    if (g_localFullName[0]) {
      std::strcpy(out, g_localFullName);
      return 1;
    }
  }
  if (!ResolveLocalHostName()) {
    out[0] = '\0';
    return 0;
  }
  std::lock_guard<std::mutex> hold(g_locationLock);
  std::strcpy(out, g_localFullName);
  return 1;
}

int IsHostNamed(const char *name, const char *text) {
  char official[kHostSize];
  if (!OfficialName(name, official)) return 0;
  // A name that does not resolve gives 0. A null or empty `text` then matches any resolved name;
  // otherwise the official name is compared without regard to case.
  return !text || !*text || mbstricmp(text, official) == 0 ? 1 : 0;
}

int IsLocalServerName(const char *name, const char *const *names) {
  if (!name || !*name) return 0;
  // The tests run in order: "@" is local; "*" and names starting with '$' are not; then come the
  // caller's list, this host's full name, its short name, the resolved name, this host's address
  // and loopback.
  if (std::strcmp(name, "@") == 0) return 1;
  if (std::strcmp(name, "*") == 0 || name[0] == '$') return 0;
  for (const char *const *n = names; n && *n; ++n)
    if (mbstricmp(name, *n) == 0) return 1;
  char local[kHostSize];
  if (!LocalHostFullName(local)) return 0;
  if (mbstricmp(name, local) == 0) return 1;
  // The short name is everything before the first '.', or the whole name when it has none. For
  // example, "host1.lan" gives "host1".
  std::string shortName(local, std::strcspn(local, "."));
  if (mbstricmp(name, shortName.c_str()) == 0) return 1;
  char official[kHostSize];
  // The remaining tests need `name` to resolve, so an unresolvable name gives 0 here.
  if (!OfficialName(name, official)) return 0;
  if (mbstricmp(official, local) == 0) return 1;
  // This matches a caller that passes this host's own address text.
  const char *address = oshostaddress(local);
  if (address && std::strcmp(address, name) == 0) return 1;
  // A name of the loopback network always denotes this host.
  return IsLoopbackName(name) ? 1 : 0;
}

// ---- locations -------------------------------------------------------------------

const char *InstallDirectory(void) {
  std::lock_guard<std::mutex> hold(g_locationLock);
  // The returned pointer is the cache itself. Its text changes after ResetServerLocations or
  // SetInstallDirectory.
  return InstallLocked();
}

const char *MonitorConfigFile(const char *subKey) {
  std::lock_guard<std::mutex> hold(g_locationLock);
  // `subKey` matters only on the first computation. Later calls return the cached text whatever
  // sub-key they pass.
  if (!g_monitor.text[0]) {
    std::string s;
    if (!FromEnvironment("QXMCONFIGFILE", kLocationSize - 1, &s) &&
        !FromRegistry(subKey, "QXMonitorConfigFile", &s))
      s = kDefaultMonitorConfigFile;
    Store(g_monitor, s);
  }
  return g_monitor.text;
}

const char *ConfigDirectory(void) {
  std::lock_guard<std::mutex> hold(g_locationLock);
  return ConfigDirLocked();
}

const char *ConfigFile(void) {
  std::lock_guard<std::mutex> hold(g_locationLock);
  return ConfigFileLocked(g_configFile, "qx.cfg");
}

const char *DbConfigFile(void) {
  std::lock_guard<std::mutex> hold(g_locationLock);
  return ConfigFileLocked(g_dbConfigFile, "qxdb.cfg");
}

const char *AuditConfigFile(void) {
  std::lock_guard<std::mutex> hold(g_locationLock);
  return ConfigFileLocked(g_auditConfigFile, "qxaudit.cfg");
}

const char *ServerDbDirectory(void) {
  std::lock_guard<std::mutex> hold(g_locationLock);
  return ServerDbLocked();
}

const char *TempDirectory(void) {
  std::lock_guard<std::mutex> hold(g_locationLock);
  return TempLocked();
}

void SetInstallDirectory(const char *directory) {
  // A null, empty or 256-character-or-longer directory is ignored.
  if (!directory || !*directory || !Fits(directory)) return;
  std::lock_guard<std::mutex> hold(g_locationLock);
  Store(g_install, directory);
  // This overrides any QXCONFIGDIR value. If the join does not fit, the configuration directory
  // becomes empty, and the next ConfigDirLocked consults the environment again.
  Store(g_configDir, Join(directory, "conf"));
  // The dependent entries are cleared and two of the files are refilled from the new directories.
  // The audit file is computed again lazily, and the monitor file keeps its cache.
  for (Location *l : {&g_configFile, &g_dbConfigFile, &g_auditConfigFile, &g_serverDb}) l->text[0] = '\0';
  ConfigFileLocked(g_configFile, "qx.cfg");
  ConfigFileLocked(g_dbConfigFile, "qxdb.cfg");
  ServerDbLocked();
  TempLocked();
}

// ---- temporary files ----------------------------------------------------------

int MakeTempFileName(const char *prefix, char *out) {
  // The time and directory are fetched before g_tempNameLock is taken; TempDirectory takes
  // g_locationLock itself.
  uint32_t ms = MillisecondTimer();
  const char *directory = TempDirectory();
  std::lock_guard<std::mutex> hold(g_tempNameLock);
  char &last = g_tempPrefix[sizeof g_tempPrefix - 2];
  // The letter before the NUL steps from 'a' to 'y' and then wraps to 'a'. This gives 25 distinct
  // names within one millisecond.
  last = last + 1 >= 'z' ? 'a' : static_cast<char>(last + 1);
  // The text is the directory, the prefix, the letters and the millisecond count as a signed
  // number. The count turns negative once the timer passes 2^31.
  std::snprintf(out, kLocationSize, "%s%s%s%d", directory, prefix ? prefix : "", g_tempPrefix,
                static_cast<int32_t>(ms));
  return 0;
}

// The file is unlinked at once: it goes away with its last descriptor.
int OpenTempFile(void) {
  // O_EXCL fails with EEXIST when a name is taken, which prompts a new name. Any other error stops
  // at once, and 64 rounds bound the retries.
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[kLocationSize];
    MakeTempFileName(nullptr, name);
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      unlink(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

FILE *OpenTempStream(void) {
  int fd = OpenTempFile();
  if (fd < 0) return nullptr;
  // "w+" matches O_RDWR. When fdopen fails, the descriptor is closed here.
  FILE *f = fdopen(fd, "w+");
  if (!f) close(fd);
  return f;
}

char *TempFileNameCopy(const char *prefix) {
  char name[kLocationSize];
  MakeTempFileName(prefix, name);
  // The copy is for the caller to free; strdup may return null.
  return strdup(name);
}

// ---- start-up and clean-up -----------------------------------------------------

int StartUtilityLibrary(void) {
  // Fails only when this host's name does not resolve. Otherwise the host and location caches are
  // filled for later calls; the audit and monitor files are not.
  if (!ResolveLocalHostName()) return 0;
  char name[kHostSize];
  LocalHostName(name);
  InstallDirectory();
  ConfigDirectory();
  ConfigFile();
  DbConfigFile();
  ServerDbDirectory();
  TempDirectory();
  return 1;
}

void StopUtilityLibrary(void) {}

}  // extern "C"
