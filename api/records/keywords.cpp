// Keywords: the process-wide table of localized words, lookup of $...$
// names, the values the client computes itself, and substitution in texts.
#include "records/keywords.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "qx/api/dates.h"
#include "qx/utl/mbstring.h"
#include "records/record_heap.h"

namespace qx::kw {
namespace {

// Built-in words, in table order: 43 keywords, the NULL word, six operator
// words, three currency part words. Each is catalog set 2 text first.
struct WordRow {
  // Message number in catalog set 2 whose text, when present and not empty, replaces builtIn as
  // the localized word.
  int32_t catalogNumber;
  const char *builtIn;
};
// A row's position is its index in g_words: rows 0 to 42 are keyword numbers 0 to 42, then NULL,
// the operator words and the currency part words. USER, TIME and DATE appear twice, but only the
// first 43 rows and the NULL row are searched by LookupKeyword.
constexpr WordRow kWords[] = {
    {1060, "DEFAULT"}, {1061, "USER"}, {1062, "TIMESTAMP"}, {1063, "TIME"}, {1064, "DATE"},
    {1065, "SCHEMA"}, {1066, "SERVER"}, {1067, "WEEKDAY"}, {1068, "GROUPS"}, {1069, "OPERATION"},
    {1070, "HARDWARE"}, {1071, "OS"}, {1072, "DATABASE"}, {1073, "LASTID"}, {1074, "LASTCOUNT"},
    {1075, "VERSION"}, {1076, "VUI"}, {1077, "GUIDETEXT"}, {1078, "FIELDHELP"}, {1079, "GUIDE"},
    {1080, "APPLICATION"}, {1081, "LOCALE"}, {1082, "CLIENT-TYPE"}, {1083, "SCHEMA-ALIAS"},
    {1084, "ROWSELECTED"}, {1085, "ROWCHANGED"}, {1086, "BROWSER"}, {1087, "VUI-TYPE"},
    {1088, "TCPPORT"}, {1089, "HOMEURL"}, {1090, "ROLES"}, {1091, "EVENTTYPE"},
    {1092, "EVENTSRCWINID"}, {1093, "CURRENTWINID"}, {1094, "LASTOPENEDWINID"},
    {1095, "INBULKTRANSACTION"}, {1096, "FIELDID"}, {1097, "FIELDNAME"}, {1098, "FIELDLABEL"},
    {1099, "SERVERTIMESTAMP"}, {1100, "GROUPIDS"}, {1101, "EVENTDATA"}, {1102, "NO"},
    {829, "NULL"},
    {21, "LIKE"}, {22, "AND"}, {23, "OR"}, {24, "NOT"}, {25, "USER"}, {26, "TIME"},
    {1055, "VALUE"}, {1056, "TYPE"}, {1057, "DATE"},
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
// With 43 keywords, NULL sits at index 43, the operator words start at 44 and the part words at
// 50, so the assert requires exactly 53 rows.
constexpr size_t kNullIndex = kKeywordCount;
constexpr size_t kOperatorIndex = kNullIndex + 1;
constexpr size_t kPartIndex = kOperatorIndex + 6;
static_assert(kPartIndex + 3 == kWordCount, "keyword table layout");

// Set with release only after every g_words entry is written under g_tableLock, so a reader that
// sees true with acquire also sees the pointers.
std::atomic<bool> g_built{false};
std::mutex g_tableLock;
// Pointers into the single heap block built by LoadKeywordTable. That block is kept for the rest
// of the process.
const char *g_words[kWordCount];

KeywordSource g_defaultSource;
// Never null, because SetKeywordSource swaps a null argument for g_defaultSource.
std::atomic<KeywordSource *> g_source{&g_defaultSource};
std::atomic<const PlatformInfo *> g_platformForTest{nullptr};

// Builds the table on first use without a status list. Returns null when the block could not be
// allocated, so every word accessor and LookupKeyword fail until a later build succeeds.
const char *Word(size_t index) {
  if (!g_built.load(std::memory_order_acquire) && LoadKeywordTable(nullptr) != 0) return nullptr;
  if (!g_built.load(std::memory_order_acquire)) return nullptr;
  return g_words[index];
}

// Appends piece to out while the result stays within 255 bytes.
bool AppendWithin(std::string *out, const std::string &piece) {
  // Leaves out unchanged on overflow, so callers can stop at the first piece that does not fit.
  if (out->size() + piece.size() > kKeywordValueSize - 1) return false;
  *out += piece;
  return true;
}

void Copy(char *buffer, const std::string &text) {
  // Keeps at most 255 bytes plus the terminator. For example, a 300-byte value is cut to its first
  // 255 bytes.
  size_t n = text.size() < kKeywordValueSize - 1 ? text.size() : kKeywordValueSize - 1;
  std::memmove(buffer, text.data(), n);
  buffer[n] = '\0';
}

struct tm NowLocal() {
  time_t now = time(nullptr);
  struct tm t {};
  // If localtime_r fails, the zero-initialized tm is returned.
  localtime_r(&now, &t);
  return t;
}

PlatformInfo CurrentPlatform() {
  // A test override wins. A failing uname gives empty strings, so HARDWARE and OS become empty.
  if (const PlatformInfo *p = g_platformForTest.load()) return *p;
  struct utsname u {};
  if (uname(&u) != 0) return {};
  return {u.machine, u.release};
}

std::string HardwareText(const std::string &machine) {
  static const std::pair<const char *, const char *> kMachines[] = {
      {"i386", "Intel 386"}, {"i486", "Intel 486"}, {"i586", "Intel Pentium"}, {"i686", "Intel Pentium"}};
  // Any machine not listed, such as x86_64, gives empty text.
  for (const auto &m : kMachines)
    if (machine == m.first) return m.second;
  return {};
}

std::string OsText(const std::string &release) {
  int major, minor;
  // Only the first two numbers count: a release of 5.15.0 gives "Linux 5.15". A release without a
  // second number gives empty text.
  if (std::sscanf(release.c_str(), "%d.%d", &major, &minor) != 2) return {};
  char b[64];
  std::snprintf(b, sizeof b, "Linux %d.%d", major, minor);
  return b;
}

// One keyword found in a text: where its dollar signs stand.
struct Found {
  const char *open;
  const char *close;
  int32_t number;
};

// The next keyword at or after `from` (a dollar sign search by whole
// characters); false when none is left.
bool FindKeyword(const char *from, Found *found) {
  const char *open = mbstrchr(from, '$');
  while (open) {
    const char *close = mbstrchr(open + 1, '$');
    if (!close) return false;
    // The bytes strictly between the two dollar signs.
    size_t between = static_cast<size_t>(close - open - 1);
    bool control = std::memchr(open + 1, 1, between) || std::memchr(open + 1, 2, between);
    // Empty names ("$$"), names over 254 bytes, and names holding byte 1 or 2 are not looked up.
    if (between > 0 && between <= 254 && !control && LookupKeyword(open + 1, between, &found->number)) {
      found->open = open;
      found->close = close;
      return true;
    }
    // The rejected closing sign becomes the next opening candidate. In "$a$USER$", "a" fails and
    // the search goes on from the second sign, finding $USER$.
    open = close;
  }
  return false;
}

// NUMBER mode writes the number back as a name, for example USER gives "$-1$" and NULL gives
// "$--1$", which LookupKeyword maps back to the same keywords. WORD modes give the localized word
// between dollar signs. VALUE mode gives the computed value, with NULL becoming empty.
std::string Replacement(QXControlStruct *control, const Found &k, const QualifierLoadContext *context,
                        const char *defaultText, int32_t mode, int32_t *error) {
  char b[kKeywordValueSize] = "";
  switch (mode) {
    case QX_KEYWORD_MODE_NUMBER:
      std::snprintf(b, sizeof b, "$-%d$", static_cast<int>(k.number));
      return b;
    case QX_KEYWORD_MODE_WORD:
    case QX_KEYWORD_MODE_WORD_COPY: {
      const char *w = k.number == kNullKeyword ? NullWord() : KeywordWord(k.number);
      return std::string("$") + (w ? w : "") + "$";
    }
    case QX_KEYWORD_MODE_VALUE:
      if (k.number == kNullKeyword) return {};
      // An empty otherText means keywords without a client-side value expand to nothing. b starts
      // empty, which is what case 30 then reads.
      return GetKeywordValue(control, k.number, defaultText, context, "", error, b);
    default: return {};
  }
}

// A new heap copy of result for the caller (also in *allocated); without
// memory, error 154 and the original text.
const char *HandOut(const std::string &result, const char *text, char **allocated, int32_t *error) {
  // The caller frees the copy through *allocated with rec::heapFree, as GetKeywordValue does for
  // its own nested call.
  char *copy = static_cast<char *>(rec::heapAlloc(result.size() + 1));
  if (!copy) {
    if (error) *error = kMsgKeywordNoMemory;
    return text;
  }
  std::memcpy(copy, result.c_str(), result.size() + 1);
  if (allocated) *allocated = copy;
  return copy;
}

}  // namespace

bool KeywordSource::groups(QXControlStruct *, std::vector<std::pair<std::string, int32_t>> *) { return false; }
bool KeywordSource::serverInfoText(QXControlStruct *, uint32_t, std::string *) { return false; }
bool KeywordSource::serverTime(QXControlStruct *, QXTimestamp *) { return false; }
std::string KeywordSource::lastEntryId() { return {}; }
int32_t KeywordSource::lastMatchCount() { return 0; }
bool KeywordSource::bulkTransactionOpen() { return false; }

// The previous source is simply replaced. Its lifetime stays with the caller.
void SetKeywordSource(KeywordSource *source) { g_source.store(source ? source : &g_defaultSource); }
void SetPlatformInfoForTest(const PlatformInfo *info) { g_platformForTest.store(info); }

// Double-checked build: the second test under the lock keeps two racing first callers from
// building twice.
uint32_t LoadKeywordTable(QXStatusList *status) {
  if (g_built.load(std::memory_order_acquire)) return 0;
  std::lock_guard<std::mutex> lock(g_tableLock);
  if (g_built.load(std::memory_order_acquire)) return 0;
  std::string texts[kWordCount];
  size_t total = 0;
  for (size_t i = 0; i < kWordCount; ++i) {
    const char *catalog = GetCatalogMessage(2, kWords[i].catalogNumber);
    // Texts are gathered first so that one allocation of the exact total, terminators included,
    // can hold every word.
    texts[i] = (catalog && *catalog) ? catalog : kWords[i].builtIn;
    total += texts[i].size() + 1;
  }
  char *block = static_cast<char *>(rec::heapAlloc(total));
  // g_built stays false on failure, so a later call tries again.
  if (!block) {
    uint32_t type = 2;
    if (status) type = AppendStatus(status, 2, kMsgKeywordNoMemory, "");
    // The message type AppendStatus reports, or 2 when there is no status list or it reports 0.
    return type ? type : 2;
  }
  char *at = block;
  for (size_t i = 0; i < kWordCount; ++i) {
    std::memcpy(at, texts[i].c_str(), texts[i].size() + 1);
    g_words[i] = at;
    at += texts[i].size() + 1;
  }
  g_built.store(true, std::memory_order_release);
  return 0;
}

const char *KeywordWord(int32_t number) {
  // Negative numbers, including kNullKeyword, and numbers above 42 give null. The NULL word comes
  // from NullWord.
  return number >= 0 && number < kKeywordCount ? Word(static_cast<size_t>(number)) : nullptr;
}
const char *NullWord() { return Word(kNullIndex); }
const char *OperatorWordText(OperatorWord which) { return Word(kOperatorIndex + which); }
const char *CurrencyPartWordText(CurrencyPartWord which) { return Word(kPartIndex + which); }

bool LookupKeyword(const char *name, size_t length, int32_t *number) {
  // Also makes sure the table exists before g_words is read directly below.
  if (!name || length >= 255) return false;
  if (!NullWord()) return false;
  // Stops at an embedded NUL within length.
  std::string n(name, strnlen(name, length));
  if (n == g_words[kNullIndex]) {
    *number = kNullKeyword;
    return true;
  }
  // The first matching row wins, so duplicate words resolve to the lower keyword number.
  for (int32_t k = 0; k < kKeywordCount; ++k) {
    if (n == g_words[k]) {
      *number = k;
      return true;
    }
  }
  // The numeric form: "-7" gives 7 and true, "-99" stores 99 but returns false. "-" alone and
  // "-1a" are not numeric.
  if (n.size() > 1 && n[0] == '-' && n.find_first_not_of("0123456789", 1) == std::string::npos) {
    // More than 10 digits saturates without calling strtol, so the conversion cannot overflow
    // long.
    long v = n.size() > 11 ? 0x7fffffff : std::strtol(n.c_str() + 1, nullptr, 10);
    *number = v > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(v);
    return *number <= kKeywordCount - 1;
  }
  // Matches the NUMBER-mode spelling of NULL written by Replacement.
  if (n == "--1") {
    *number = kNullKeyword;
    return true;
  }
  return false;
}

char *GetKeywordValue(QXControlStruct *control, int32_t number, const char *defaultText,
                      const QualifierLoadContext *context, const char *otherText, int32_t *error, char *buffer) {
  KeywordSource *source = g_source.load();
  std::string v;
  char b[32];
  switch (number) {
    case 0: {
      if (!defaultText) {
        v = otherText ? otherText : "";
        break;
      }
      char work[kKeywordValueSize];
      QXValueStruct value{};
      value.dataType = QX_DATA_TYPE_CHAR;
      char *allocated = nullptr;
      int32_t err = 0;
      // A DEFAULT text made of one keyword comes back as a KEYWORD-typed value instead of text, so
      // its value is fetched recursively below.
      const char *r = ExpandKeywords(control, work, defaultText, &value, context, nullptr, QX_KEYWORD_MODE_VALUE,
                                     &allocated, &err);
      // A nested $DEFAULT$ (number 0) returns otherText rather than recursing without end. A lone
      // $NULL$ leaves the type NULL, so v stays empty.
      if (value.dataType == QX_DATA_TYPE_KEYWORD)
        v = value.value.keyword == 0 ? std::string(otherText ? otherText : "")
                                     : GetKeywordValue(control, static_cast<int32_t>(value.value.keyword), nullptr,
                                                       context, otherText, error, buffer);
      else if (value.dataType == QX_DATA_TYPE_CHAR)
        v = r ? r : "";
      if (allocated) rec::heapFree(allocated);
      if (err && error) *error = err;
      break;
    }
    // The user field may fill its array without a terminator, so strnlen bounds the copy.
    case 1: v = control ? std::string(control->user, strnlen(control->user, sizeof control->user)) : ""; break;
    case 2: case 3: case 4: {
      struct tm t = NowLocal();
      char text[30] = "";
      if (number == 2) FormatDateTimeText(text, sizeof text, &t);
      else if (number == 3) FormatTimeText(text, sizeof text, &t);
      else FormatDateText(text, sizeof text, &t);
      v = text;
      break;
    }
    case 5: v = context ? context->schema : ""; break;
    case 6: v = context ? context->server : ""; break;
    case 7: {
      struct tm t = NowLocal();
      char text[30] = "";
      std::strftime(text, sizeof text, "%A", &t);
      v = text;
      break;
    }
    case 8: case 40: {
      std::vector<std::pair<std::string, int32_t>> groups;
      if (!source->groups(control, &groups)) break;
      if (number == 8) {
        // Names are joined by single spaces, stopping before the first name that would pass 255
        // bytes.
        for (size_t i = 0; i < groups.size(); ++i)
          if (!AppendWithin(&v, (i ? " " : "") + groups[i].first)) break;
      } else if (!groups.empty()) {
        // Ids come out as, for example, ";3;7;". One byte is kept free for the final semicolon. An
        // empty list gives empty text.
        for (const auto &g : groups) {
          std::snprintf(b, sizeof b, ";%d", static_cast<int>(g.second));
          if (v.size() + std::strlen(b) + 1 > kKeywordValueSize - 1) break;
          v += b;
        }
        v += ";";
      }
      break;
    }
    case 9: v = "QUERY"; break;
    case 10: v = HardwareText(CurrentPlatform().machine); break;
    case 11: v = OsText(CurrentPlatform().release); break;
    case 12: {
      std::string one, two;
      // Both server-information options must succeed. The second text is added only if the first
      // fit.
      if (!source->serverInfoText(control, 1, &one) || !source->serverInfoText(control, 27, &two)) break;
      if (AppendWithin(&v, one + " ")) AppendWithin(&v, two + " ");
      break;
    }
    case 13: v = source->lastEntryId(); break;
    case 14: std::snprintf(b, sizeof b, "%d", static_cast<int>(source->lastMatchCount())); v = b; break;
    case 15: {
      // The version is a fixed text passed through NormalizeVersionText. A null result gives empty
      // text.
      const char *n = NormalizeVersionText("7.0.01 Patch 004 200708262106");
      v = n ? n : "";
      break;
    }
    case 16: v = context ? context->vuiLabel : ""; break;
    // Precondition: buffer must already hold a terminated string, since its current content
    // becomes the value.
    case 30: v = buffer; break;  // the buffer as given
    case 35: v = source->bulkTransactionOpen() ? "1" : "0"; break;
    // These numbers always give empty text.
    case 36: case 37: case 38: break;
    case 39: {
      QXTimestamp when = 0;
      // A failing source leaves time 0, which is formatted in local time.
      if (!source->serverTime(control, &when)) when = 0;
      time_t t = when;
      struct tm local {};
      localtime_r(&t, &local);
      char text[30] = "";
      FormatDateTimeText(text, sizeof text, &local);
      v = text;
      break;
    }
    // Covers numbers with no client-side value, such as 17.
    default: v = otherText ? otherText : ""; break;
  }
  // Whatever the case, the result is truncated into buffer and buffer is returned.
  Copy(buffer, v);
  return buffer;
}

}  // namespace qx::kw

using namespace qx::kw;

extern "C" const char *ExpandKeywords(QXControlStruct *control, char *workBuffer, const char *text,
                                      QXValueStruct *value, const QualifierLoadContext *context,
                                      const char *defaultText, int32_t mode, char **allocated, int32_t *error) {
  // Cleared first so the caller may test and free *allocated whatever path is taken.
  if (allocated) *allocated = nullptr;
  if (!text) return text;
  Found k;
  // With no keyword, the input pointer itself comes back and nothing is allocated.
  if (!FindKeyword(text, &k)) return text;
  size_t len = std::strlen(text);
  // The whole text is exactly one keyword, as in "$USER$".
  if (k.open == text && k.close == text + len - 1) {
    if (mode == QX_KEYWORD_MODE_WORD_COPY) {
      std::string word = k.number == kNullKeyword ? "" : Replacement(control, k, context, defaultText, mode, error);
      // The word is also copied into workBuffer when one is given, truncated to 255 bytes.
      if (workBuffer) Copy(workBuffer, word);
      return HandOut(word, text, allocated, error);
    }
    if (k.number == kNullKeyword) {
      if (value) value->dataType = QX_DATA_TYPE_NULL;
      // Without a work buffer, a static empty string is returned for NULL.
      if (!workBuffer) return "";
      workBuffer[0] = '\0';
      return workBuffer;
    }
    if (value) {
      value->dataType = QX_DATA_TYPE_KEYWORD;
      value->value.keyword = static_cast<uint32_t>(k.number);
    }
    // Without a work buffer, the caller gets the original text and learns the keyword only through
    // value. With one, "$USER$" yields "1".
    if (!workBuffer) return text;
    std::snprintf(workBuffer, kKeywordValueSize, "%d", static_cast<int>(k.number));
    return workBuffer;
  }
  // Keywords inside a longer text: every one is replaced in place, left to
  // right; the text between them stays as written.
  std::string out;
  const char *from = text;
  // In VALUE mode, "Hi $USER$!" becomes "Hi " followed by the user name and "!". The result is
  // always a new heap copy, or text itself when memory runs out.
  do {
    out.append(from, static_cast<size_t>(k.open - from));
    out += Replacement(control, k, context, defaultText, mode, error);
    from = k.close + 1;
  } while (FindKeyword(from, &k));
  // The tail after the last keyword is appended unchanged.
  out += from;
  return HandOut(out, text, allocated, error);
}
