// Locale handles: parsing of locale specifications into handle names, the
// list of open handles with the work buffer that moves to the current one,
// and the look-ups by locale name (identifier, code set, HTML charset).
#include "qx/cmn/mblocale.h"

#include <clocale>
#include <langinfo.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "mbutil/mbcore.h"
#include "mbutil/mblocale_internal.h"
#include "qx/cmn/mbutil.h"
#include "qx/cmn/mbtimezone.h"
#include "qxwin/codepage.h"
#include "qxwin/locale.h"
#include "qxwin/qxwin.h"

extern "C" {

// Run-time language names by name prefix, matched in order by AgreeOverShorter over the shorter
// length, so the first agreeing row wins and the order of rows matters. The empty row ends the
// walk.
const CrtLanguageRow CrtLanguageTable[] = {
    {"zh_TW", "cht"}, {"zh_HK", "cht"}, {"zh", "chs"},    {"cs", "csy"},    {"nl_BE", "nlb"},   {"en_AU", "ena"},
    {"en_CA", "enc"}, {"en_NZ", "enz"}, {"en_GB", "eng"}, {"en", "enu"},    {"fr_BE", "frb"},   {"fr_CA", "frc"},
    {"fr_CH", "frs"}, {"de_AT", "dea"}, {"de_CH", "des"}, {"it_CH", "its"}, {"nb", "nor"},      {"nn", "non"},
    {"no", "nor"},    {"pl", "plk"},    {"pt_PT", "ptg"}, {"pt", "ptb"},    {"sk", "sky"},      {"es_ES_T", "esp"},
    {"es_MX", "esm"}, {"es", "esn"},    {"tr", "trk"},    {"sv", "sve"},    {"sv_SE", "sve"},   {"", ""},
};
// Ties the row count to the check, so adding a row means updating the assertion.
static_assert(sizeof CrtLanguageTable / sizeof CrtLanguageTable[0] == 29 + 1, "29 rows and the end row");

// Matched the same way by mbDefaultCodePageForLocale; a name agreeing with no row gets
// windows-1252.
const HtmlCharsetRow HtmlCharsetTable[] = {
    {"zh_TW", "big5"},         {"zh_HK", "big5"},         {"zh", "gb2312"},          {"ar", "windows-1256"},
    {"be", "windows-1251"},    {"bg", "windows-1251"},    {"cs", "windows-1250"},    {"el", "windows-1253"},
    {"et", "windows-1257"},    {"he", "windows-1255"},    {"hr", "windows-1250"},    {"hu", "windows-1250"},
    {"iw", "windows-1255"},    {"ja", "shift_jis"},       {"ji", "windows-1255"},    {"kl", "windows-1257"},
    {"ko", "euc-kr"},          {"lt", "windows-1257"},    {"lv", "windows-1257"},    {"mk", "windows-1251"},
    {"pl", "windows-1250"},    {"ro", "windows-1250"},    {"ru", "windows-1251"},    {"sk", "windows-1250"},
    {"sl", "windows-1250"},    {"sr", "windows-1251"},    {"th", "windows-874"},     {"tr", "windows-1254"},
    {"uk", "windows-1251"},    {"", ""},
};
static_assert(sizeof HtmlCharsetTable / sizeof HtmlCharsetTable[0] == 29 + 1, "29 rows and the end row");

}  // extern "C"

namespace qxcmn {

#include "mbutil/iso_code_tables.inc"
static_assert(sizeof kIso3166 / sizeof kIso3166[0] == 240, "country pairs as they stood before 2003");

// The mutex is built on first use. It is recursive because ApplyEnvironment holds it while calling
// ApplyTZ, which locks it again.
std::recursive_mutex &DateTimeLock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {

// A specification is read up to this many characters, and a built name longer than this fails with
// MBLOCALE_TOO_LONG.
constexpr size_t kSpecLimit = 63;
// The characters a handle keeps of its name. Names are cut to this when opening, closing and
// naming, so searches compare names of the same length.
constexpr size_t kNameChars = 16;
constexpr size_t kCharsetChars = 40;
constexpr size_t kTzNameChars = 31;
constexpr size_t kCrtChars = 56;
// The size of the work buffer allocated for the first handle and then passed from handle to
// handle.
constexpr uint32_t kBufferSize = 512;
// Messages for the error callback are cut to this many characters.
constexpr size_t kMessageChars = 79;

// The current handle. Handles form a doubly linked list through prev and next, and the current one
// can sit anywhere in it.
MBLocaleHdl *g_current = nullptr;

// Copies at most n characters of src into dst (n + 1 bytes of room).
void CopyCut(char *dst, const std::string &src, size_t n) {
  size_t k = src.size() < n ? src.size() : n;
  std::memcpy(dst, src.data(), k);
  dst[k] = '\0';
}

// Whether a and b agree over the shorter of their lengths.
bool AgreeOverShorter(const char *a, const std::string &b) {
  // Example: "zh" and "zh_TW" agree because only two characters are compared; an empty a agrees
  // with anything.
  size_t n = std::strlen(a);
  if (b.size() < n) n = b.size();
  return std::strncmp(a, b.c_str(), n) == 0;
}

std::string Upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The parts of a specification and the handle name built from them.
struct Parsed {
  std::string name, charset, tzName;
  bool hasTz = false;
  int kind = 2;
  bool markDefault = false;
  int code = -1;
  int status = MBLOCALE_OK;
};

// Splits a specification (cut to 63 characters) and builds the handle name;
// false (status 15) when the name would pass 63 characters.
bool ParseSpec(const char *spec, Parsed &p) {
  // Example: "ja_JP.eucJP@x#Asia/Tokyo" gives tz "Asia/Tokyo", country "JP", charset "eucJP",
  // modifier "x", and name "ja_JP_x".
  std::string text(spec, strnlen(spec, kSpecLimit));
  size_t hash = text.find('#');
  if (hash != std::string::npos) {
    p.hasTz = true;
    p.tzName = text.substr(hash + 1);
    text.erase(hash);
  }
  size_t end = text.find_first_of("_.@");
  std::string language = text.substr(0, end), country, modifier;
  if (end != std::string::npos && text[end] == '_') {
    size_t next = text.find_first_of(".@", end + 1);
    country = text.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
    end = next;
  }
  if (end != std::string::npos && text[end] == '.') {
    size_t next = text.find('@', end + 1);
    p.charset = text.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
    end = next;
  }
  if (end != std::string::npos) modifier = text.substr(end + 1);
  // The underscore is always added, so "fr" alone becomes "fr_".
  p.name = language + "_" + country;
  if (!modifier.empty()) p.name += "_" + modifier;
  // The name can outgrow the cut specification by one character: "lang@mod" (8 characters) becomes
  // "lang__mod" (9).
  if (p.name.size() > kSpecLimit) {
    p.name.resize(kSpecLimit);
    p.status = MBLOCALE_TOO_LONG;
    return false;
  }
  return true;
}

// Steps shared by opening and closing: the name (from the locale text or
// the thread's locale) and the kind. The name is cut to what a handle keeps
// so that a long name finds its own handle again.
bool Normalise(const char *spec, int kind, Parsed &p) {
  if (spec != nullptr && *spec != '\0') {
    if (!ParseSpec(spec, p)) return false;
  } else {
    // With no specification, the thread locale's row gives the name and code; with no row, the
    // name is empty and the code is 0.
    const LcidLocaleRow *row = ThreadLocaleRow();
    p.name = row != nullptr ? row->name : "";
    p.code = row != nullptr ? row->code : 0;
  }
  if (p.name.size() > kNameChars) p.name.resize(kNameChars);
  // Kinds 3 to 5 mean kinds 0 to 2 with the handle marked default; any value outside 0 to 5
  // becomes 2.
  if (kind < 0 || kind > 5) kind = 2;
  if (kind >= 3) {
    kind -= 3;
    p.markDefault = true;
  }
  p.kind = kind;
  return true;
}

template <class Visit>
MBLocaleHdl *Search(MBLocaleHdl *from, Visit visit) {
  for (MBLocaleHdl *h = from; h != nullptr; h = h->prev)
    if (visit(h)) return h;
  if (from != nullptr)
    for (MBLocaleHdl *h = from->next; h != nullptr; h = h->next)
      if (visit(h)) return h;
  return nullptr;
}

// Accepts only handles reachable from the current one.
bool InList(const MBLocaleHdl *hdl) {
  return Search(g_current, [hdl](const MBLocaleHdl *h) { return h == hdl; }) != nullptr;
}

// Clears every listed handle first, so at most one is marked; a handle not yet linked is set after
// the sweep.
void MarkDefault(MBLocaleHdl *hdl) {
  Search(g_current, [](MBLocaleHdl *h) {
    h->isDefault = 0;
    return false;
  });
  hdl->isDefault = 1;
}

const IsoCodePair *FindPair(const IsoCodePair *table, size_t n, const std::string &code) {
  for (size_t i = 0; i < n; ++i)
    if (code == table[i].two || code == table[i].three) return &table[i];
  return nullptr;
}

// A two-letter code maps to its three-letter pair. A three-letter code is kept if the pairs or the
// unpaired list hold it. Any other length, or an unknown code, gives an empty string.
std::string LanguageCode(const std::string &language) {
  if (language.size() == 2) {
    const IsoCodePair *p = FindPair(kIso639Pairs, sizeof kIso639Pairs / sizeof kIso639Pairs[0], language);
    return p != nullptr ? p->three : "";
  }
  if (language.size() != 3) return "";
  if (FindPair(kIso639Pairs, sizeof kIso639Pairs / sizeof kIso639Pairs[0], language) != nullptr) return language;
  for (const char *code : kIso639Alone)
    if (language == code) return language;
  return "";
}

std::string CountryCode(const std::string &country) {
  if (country.size() != 2 && country.size() != 3) return "";
  const IsoCodePair *p = FindPair(kIso3166, sizeof kIso3166 / sizeof kIso3166[0], country);
  return p != nullptr ? p->three : "";
}

// The code-page part of a C run-time locale text.
std::string CodePageOf(const std::string &charset) {
  // Examples: "windows-1252" gives "1252", "cp850" gives "850", and "big5" gives "950"; any other
  // text comes back unchanged, and the comparison is case-sensitive.
  static const struct {
    const char *name, *page;
  } kNamed[] = {{"shift_jis", "932"}, {"big5", "950"}, {"gb2312", "936"}, {"euc-kr", "949"}};
  if (charset.compare(0, 8, "windows-") == 0) return charset.substr(8);
  if (charset.compare(0, 2, "cp") == 0) return charset.substr(2);
  for (const auto &n : kNamed)
    if (charset == n.name) return n.page;
  return charset;
}

// Builds the language, then "_" and a three-letter country for names longer than three characters,
// then "." and the code page, cut to 56 characters. Example: "fr_CA" with "windows-1252" gives
// "frc_", the table's code for CA, and ".1252"; an unknown country leaves "frc_.1252".
std::string CrtLocaleText(const std::string &name, const std::string &charset) {
  std::string text;
  const CrtLanguageRow *row = CrtLanguageTable;
  while (row->prefix[0] != '\0' && !AgreeOverShorter(row->prefix, name)) ++row;
  if (row->prefix[0] != '\0') {
    text = row->language;
  } else {
    // With no matching row, the language is the three-letter code of the text before the first '.'
    // or '_', or empty when that is unknown.
    text = LanguageCode(name.substr(0, name.find_first_of("._")));
  }
  if (name.size() > 3) {
    size_t under = name.find('_');
    std::string country;
    if (under != std::string::npos) {
      size_t next = name.find('_', under + 1);
      country = name.substr(under + 1, next == std::string::npos ? std::string::npos : next - under - 1);
    }
    text += "_" + CountryCode(country);
  }
  text += "." + CodePageOf(charset);
  if (text.size() > kCrtChars) text.resize(kCrtChars);
  return text;
}

// Compares the lower-cased text with each row's iana column until the row with an empty alias;
// failing that, mbGetCodeSet takes the code from substrings of the text.
int CodeOfCharset(const std::string &charset) {
  std::string lower = charset;
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const CharsetAliasRow *row = CharsetAliasTable; row->alias[0] != '\0'; ++row)
    if (lower == row->iana) return row->code;
  return static_cast<int>(mbGetCodeSet(charset.c_str()));
}

// Sets the C run-time locale and the TZ variable from a handle. The text
// computed for the handle is tried first, then POSIX names built from the
// handle's language, country and character set, then from the code set the
// process already runs in (so a Latin-1 process stays Latin-1 when the
// handle's own code page has no C-library locale), and UTF-8 last; false when
// none is taken.
bool ApplyEnvironment(const MBLocaleHdl *h) {
  // Holds the date-time lock across setlocale and TZ, so other holders of the lock see both
  // changes or neither.
  std::lock_guard<std::recursive_mutex> lock(DateTimeLock());
  std::string base = h->name;
  size_t under = base.find('_');
  if (under != std::string::npos) {
    size_t second = base.find('_', under + 1);
    // Cuts the name to language_country. "de_DE_x" becomes "de_DE" and "fr_" becomes "fr".
    if (second != std::string::npos) base.erase(second);
    if (base.size() == under + 1) base.erase(under);
  }
  std::vector<std::string> tries{h->crtLocale};
  if (!base.empty()) {
    if (h->charsetName[0] != '\0') tries.push_back(base + "." + h->charsetName);
    // The whole list is built before any setlocale in the loop, so this is the code set of the
    // locale current on entry.
    tries.push_back(base + "." + nl_langinfo(CODESET));
    tries.push_back(base + ".UTF-8");
  }
  bool taken = false;
  for (const std::string &name : tries)
    if (std::setlocale(LC_ALL, name.c_str()) != nullptr) {
      taken = true;
      break;
    }
  // TZ is applied whether or not a locale was taken.
  ApplyTZ(h);
  return taken;
}

// At most one handle holds the work buffer. It passes to the handle becoming current, and the old
// handle keeps none, so freeing a handle that is not current never frees the buffer.
void MoveBuffer(MBLocaleHdl *from, MBLocaleHdl *to) {
  if (from == to) return;
  to->buffer = from->buffer;
  to->bufferSize = from->bufferSize;
  to->reserved2 = from->reserved2;
  from->buffer = nullptr;
  from->bufferSize = 0;
  from->reserved2 = 0;
}

// A zeroed handle whose TZ text holds tz; a value that does not fit the
// record's field is kept after the record in the same allocation.
MBLocaleHdl *NewHandle(const std::string &tz) {
  // A text as long as the field has no room for its terminator there, so it goes past the record
  // in the same calloc block, which also leaves every other field zero.
  size_t extra = tz.size() >= sizeof(MBLocaleHdl::tzText) ? tz.size() + 1 : 0;
  auto *h = static_cast<MBLocaleHdl *>(std::calloc(1, sizeof(MBLocaleHdl) + extra));
  if (h == nullptr) return nullptr;
  h->name = h->nameText;
  h->charsetName = h->charsetText;
  h->crtLocale = h->crtLocaleText;
  h->tzString = extra != 0 ? reinterpret_cast<char *>(h + 1) : h->tzText;
  std::memcpy(h->tzString, tz.c_str(), tz.size() + 1);
  // -1 tells mbOpenLocale that no code set has been found yet.
  h->charsetCode = -1;
  return h;
}

// The default ANSI code page of a locale identifier: the platform's locale
// information when it answers, else the code set the locale table gives the
// identifier (its language alone for a sublanguage-0 identifier); 0 when
// neither knows it.
unsigned AnsiCodePage(LCID lcid) {
  char digits[16] = {};
  // The answer is decimal digits; text with no leading digit gives 0.
  if (GetLocaleInfoA(lcid, LOCALE_IDEFAULTANSICODEPAGE, digits, sizeof digits) > 0) {
    char *end = nullptr;
    unsigned long page = std::strtoul(digits, &end, 10);
    return end != digits ? static_cast<unsigned>(page) : 0;
  }
  // An identifier below 0x400 has no sublanguage bits and matches the first row whose low ten bits
  // equal it.
  const bool languageOnly = (lcid >> 10) == 0;
  for (const LcidLocaleRow *row = LcidLocaleTable + 2; row->lcid != 0; ++row)
    if (languageOnly ? (row->lcid & 0x3FF) == lcid : row->lcid == lcid) {
      char charset[sizeof CharsetAliasRow::iana] = {};
      SetCharset(charset, row->code);
      return static_cast<unsigned>(std::strtoul(CodePageOf(charset).c_str(), nullptr, 10));
    }
  return 0;
}

MBLocaleHdl *CurrentHandle() {
  EnsureInitialised();
  // Opens a handle from the thread's locale when none is open, using kind 5 (kind 2 marked
  // default); the result is null only when that open fails.
  return g_current != nullptr ? g_current : mbOpenLocale(nullptr, 5, nullptr);
}

}  // namespace

// Goes through UTF-16 with a sizing call before each conversion. The -1 length makes every count
// include the terminator, so the text is NUL-terminated. On success *out holds malloc memory the
// caller frees; every failure returns 0 and leaves *out unchanged.
int Recode(unsigned from, unsigned long flags, unsigned to, const char *s, char **out) {
  if (s == nullptr || out == nullptr) return 0;
  int wide = MultiByteToWideChar(from, static_cast<DWORD>(flags), s, -1, nullptr, 0);
  if (wide <= 0) return 0;
  std::vector<WCHAR> units(static_cast<size_t>(wide));
  if (MultiByteToWideChar(from, static_cast<DWORD>(flags), s, -1, units.data(), wide) != wide) return 0;
  int bytes = WideCharToMultiByte(to, 0, units.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return 0;
  char *text = static_cast<char *>(std::malloc(static_cast<size_t>(bytes)));
  if (text == nullptr) return 0;
  if (WideCharToMultiByte(to, 0, units.data(), wide, text, bytes, nullptr, nullptr) != bytes) {
    std::free(text);
    return 0;
  }
  *out = text;
  return 1;
}

MBLocaleHdl *CurrentLocaleHandle() { return CurrentHandle(); }

void ApplyTZ(const MBLocaleHdl *h) {
  std::lock_guard<std::recursive_mutex> lock(DateTimeLock());
  // mbOpenLocale builds tzString as "TZ=" followed by the value, so +3 skips the prefix. An empty
  // value unsets TZ, and tzset rereads TZ either way.
  const char *value = h->tzString + 3;
  if (*value != '\0')
    setenv("TZ", value, 1);
  else
    unsetenv("TZ");
  tzset();
}

// Produces the name a handle would keep: parsed, then cut to 16 characters. When the parsed name
// is too long, the parse status is returned and *name is not set.
int HandleNameOf(const char *spec, std::string *name) {
  Parsed p;
  if (!ParseSpec(spec != nullptr ? spec : "", p)) return p.status;
  *name = p.name.size() > kNameChars ? p.name.substr(0, kNameChars) : p.name;
  return MBLOCALE_OK;
}

// Nothing is reported when there is no current handle or it has no callback.
void ReportThroughCurrent(const char *operation, const char *message) {
  if (g_current == nullptr || g_current->errorCallback == nullptr) return;
  char text[kMessageChars + 1];
  CopyCut(text, message != nullptr ? message : "", kMessageChars);
  g_current->errorCallback(g_current, operation, text);
}

}  // namespace qxcmn

using namespace qxcmn;

extern "C" {

// An open handle of the same name and kind is made current, and marked default if asked, instead
// of a duplicate being opened. Otherwise a new handle is built, linked after the current one,
// given the work buffer and made current.
MBLocaleHdl *mbOpenLocale(const char *spec, int kind, MBLocaleErrorCallback callback) {
  EnsureInitialised();
  Parsed p;
  if (!Normalise(spec, kind, p)) {
    if (callback != nullptr) {
      // Reached only with a non-empty spec, because Normalise fails only while parsing one.
      std::string message = std::string(spec) + " status=" + std::to_string(p.status);
      callback(nullptr, "mbOpenLocale-extLoc", message.c_str());
    }
    return nullptr;
  }
  if (MBLocaleHdl *found = mbFindLocale(p.name.c_str(), p.kind)) {
    if (p.markDefault && !found->isDefault) MarkDefault(found);
    return mbSetLocaleHdl(found);
  }
  std::string tz = "TZ=";
  if (g_current != nullptr) {
    // Handles after the first take the current handle's TZ text, not the environment's.
    tz = g_current->tzString;
  } else {
    // The TZ text of the first handle is the environment's value as it
    // stands; without one it is built from the zone's rules below.
    const char *value = std::getenv("TZ");
    if (value != nullptr) tz += value;
  }
  MBLocaleHdl *h = NewHandle(tz);
  if (h == nullptr) return nullptr;
  if (p.markDefault) MarkDefault(h);
  h->errorCallback = callback;
  h->kind = p.kind;
  CopyCut(h->nameText, p.name, kNameChars);
  const bool fromSpec = spec != nullptr && *spec != '\0';
  if (fromSpec) {
    CopyCut(h->charsetText, p.charset, kCharsetChars);
    if (p.hasTz) {
      // A zone named GMT is stored as Africa/Casablanca; other names are kept, cut to 31
      // characters.
      CopyCut(h->tzNameText, p.tzName == "GMT" ? std::string("Africa/Casablanca") : p.tzName, kTzNameChars);
      h->tzName = h->tzNameText;
    }
    if (h->charsetText[0] != '\0') h->charsetCode = CodeOfCharset(h->charsetText);
    // The table row whose name equals the handle's name supplies the code only when the charset
    // text gave none, and a code that is still unknown becomes 0 below.
    if (h->charsetCode == -1)
      for (const LcidLocaleRow *row = LcidLocaleTable; row->lcid != 0; ++row)
        if (std::strcmp(row->name, h->name) == 0) {
          h->charsetCode = row->code;
          break;
        }
  } else {
    h->charsetCode = p.code;
  }
  if (h->charsetCode < 0) h->charsetCode = 0;
  // A handle without charset text gets one derived from its code.
  if (h->charsetText[0] == '\0') SetCharset(h->charsetText, h->charsetCode);
  h->isCJK = std::strncmp(h->name, "ja", 2) == 0 || std::strncmp(h->name, "ko", 2) == 0 ||
             std::strncmp(h->name, "zh", 2) == 0;
  CopyCut(h->crtLocaleText, CrtLocaleText(h->name, h->charsetText), kCrtChars);
  if (g_current != nullptr) {
    h->prev = g_current;
    h->next = g_current->next;
    if (h->next != nullptr) h->next->prev = h;
    g_current->next = h;
    MoveBuffer(g_current, h);
    // A handle that names no zone of its own takes the current handle's zone name.
    if (h->tzName == nullptr && g_current->tzName != nullptr) {
      CopyCut(h->tzNameText, g_current->tzName, kTzNameChars);
      h->tzName = h->tzNameText;
    }
  } else {
    // The first handle allocates the work buffer (with size 0 if that fails) and builds its TZ
    // text.
    h->buffer = std::calloc(1, kBufferSize);
    h->bufferSize = h->buffer != nullptr ? kBufferSize : 0;
    mbBuildTZString(h);
  }
  g_current = h;
  // When no candidate locale name could be set, the run-time locale text is reported, but the
  // handle stays open and current.
  if (!ApplyEnvironment(h) && callback != nullptr) callback(nullptr, "mbOpenLocale-setlocale", h->crtLocale);
  return h;
}

MBLocaleHdl *mbFindLocale(const char *name, int kind) {
  if (name == nullptr) return nullptr;
  // name must already be cut to 16 characters to match a handle's stored name.
  return Search(g_current,
                [name, kind](const MBLocaleHdl *h) { return h->kind == kind && std::strcmp(h->name, name) == 0; });
}

MBLocaleHdl *mbSetLocaleHdl(MBLocaleHdl *hdl) {
  MBLocaleHdl *current = CurrentHandle();
  // Null, the current handle itself, or a handle not in the list returns the current handle
  // unchanged; CurrentHandle may first open the default handle.
  if (hdl == nullptr || hdl == current || current == nullptr || !InList(hdl)) return current;
  MoveBuffer(current, hdl);
  g_current = hdl;
  ApplyEnvironment(hdl);
  return hdl;
}

// A null hdl closes the current handle. When the current handle closes, the previous handle, or
// else the next, takes the buffer and becomes current. Closing the last handle frees the buffer
// too. The return is the handle now current.
MBLocaleHdl *mbCloseLocaleHdl(MBLocaleHdl *hdl) {
  if (g_current == nullptr) return nullptr;
  if (hdl == nullptr) hdl = g_current;
  if (!InList(hdl)) return g_current;
  if (hdl->prev != nullptr) hdl->prev->next = hdl->next;
  if (hdl->next != nullptr) hdl->next->prev = hdl->prev;
  if (hdl == g_current) {
    MBLocaleHdl *heir = hdl->prev != nullptr ? hdl->prev : hdl->next;
    if (heir != nullptr) {
      MoveBuffer(hdl, heir);
      g_current = heir;
      ApplyEnvironment(heir);
    } else {
      std::free(hdl->buffer);
      g_current = nullptr;
    }
  }
  std::free(hdl);
  return g_current;
}

MBLocaleHdl *mbCloseLocale(const char *spec, int kind) {
  if (g_current == nullptr) return nullptr;
  Parsed p;
  if (Normalise(spec, kind, p))
    if (MBLocaleHdl *found = mbFindLocale(p.name.c_str(), p.kind)) mbCloseLocaleHdl(found);
  MBLocaleHdl *current = g_current;
  if (current == nullptr) return nullptr;
  // After closing, the current handle is returned if it is default, otherwise the first default
  // handle found, otherwise the current one.
  if (current->isDefault) return current;
  MBLocaleHdl *marked = Search(current, [](const MBLocaleHdl *h) { return h->isDefault != 0; });
  return marked != nullptr ? marked : current;
}

MBLocaleHdl *mbCloseLocaleAll(void) {
  // Initialises the layer and may open the default handle, which the loop then closes with all the
  // others.
  CurrentHandle();
  while (g_current != nullptr) mbCloseLocaleHdl(g_current);
  return nullptr;
}

unsigned long mbGetLCID(const char *name) {
  std::string text;
  if (name != nullptr && *name != '\0') {
    // Names are read to at most 15 characters.
    text.assign(name, strnlen(name, 15));
  } else if (MBLocaleHdl *h = CurrentHandle()) {
    text.assign(h->name, strnlen(h->name, 15));
  }
  // Searches skip the two default rows at the top of the table.
  auto exact = [](const std::string &t) -> const LcidLocaleRow * {
    for (const LcidLocaleRow *row = LcidLocaleTable + 2; row->lcid != 0; ++row)
      if (t == row->name) return row;
    return nullptr;
  };
  if (const LcidLocaleRow *row = exact(text)) return row->lcid;
  // Example: "de_DE_x" tries the whole text, then "de_DE", then rows beginning with "de".
  if (text.size() >= 4) {
    size_t under = text.find('_');
    if (under != std::string::npos) {
      size_t second = text.find('_', under + 1);
      if (second != std::string::npos)
        if (const LcidLocaleRow *row = exact(text.substr(0, second))) return row->lcid;
      text.erase(under);
    }
  }
  // An empty language names no locale (every row would begin with it).
  if (text.empty()) return 0;
  for (const LcidLocaleRow *row = LcidLocaleTable + 2; row->lcid != 0; ++row)
    if (std::strncmp(row->name, text.c_str(), text.size()) == 0) return row->lcid & 0x3FF;
  return 0;
}

// Rebuilds the specification form from the handle. For example, "ja_JP_x" with charset "eucJP" and
// zone "Asia/Tokyo" gives "ja_JP.eucJP@x#Asia/Tokyo", cut to length - 1 characters; the return is
// the number of characters written.
unsigned mbGetLocaleName(char *out, unsigned length, MBLocaleHdl *hdl) {
  if (hdl == nullptr) hdl = g_current;
  if (hdl == nullptr || out == nullptr || length == 0) return 0;
  std::string name = hdl->name, modifier;
  size_t under = name.find('_');
  size_t second = under != std::string::npos ? name.find('_', under + 1) : std::string::npos;
  bool hasModifier = second != std::string::npos;
  if (hasModifier) {
    modifier = name.substr(second + 1);
    name.erase(second);
  }
  if (hdl->charsetName[0] != '\0') name += std::string(".") + hdl->charsetName;
  if (hasModifier) name += "@" + modifier;
  if (hdl->tzName != nullptr) name += std::string("#") + hdl->tzName;
  size_t n = name.size() < length ? name.size() : length - 1;
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
  return static_cast<unsigned>(n);
}

const char *mbDefaultCodePageForLocale(const char *name) {
  // Null, or a name shorter than two characters, gives null.
  if (name == nullptr || std::strlen(name) < 2) return nullptr;
  for (const HtmlCharsetRow *row = HtmlCharsetTable; row->prefix[0] != '\0'; ++row)
    if (AgreeOverShorter(row->prefix, name)) return row->charset;
  return "windows-1252";
}

// Upper-cases the name and turns '-' into '_', then returns the code of the first test text found
// anywhere in it. Order matters: "EUC_K" comes before "EUC" and "8859_10" before "8859_1".
// Example: "euc-jp" becomes "EUC_JP", which contains no earlier entry and so matches "EUC".
unsigned mbGetCodeSet(const char *name) {
  static const struct {
    const char *text;
    unsigned code;
  } kTests[] = {
      {"WESTERN", 0},    {"EUC_H", 10},   {"EUC_TW", 10},      {"EUC_C", 8},         {"EUC_ZH", 8},
      {"EUC_K", 13},     {"EUC", 4},      {"SJIS", 5},         {"SHIFT", 5},         {"932", 5},
      {"943", 5},        {"JIS", 3},      {"GB", 7},           {"936", 7},           {"BIG5", 9},
      {"950", 9},        {"C_5601_87", 11}, {"C_5601_1987", 11}, {"C_5601", 11},     {"949", 11},
      {"874", 40},       {"1250", 23},    {"1251", 24},        {"1252", 0},          {"1253", 25},
      {"1254", 26},      {"1255", 27},    {"1256", 28},        {"1257", 29},         {"1258", 30},
      {"8859_10", 22},   {"8859_15", 2},  {"8859_1", 1},       {"8859_2", 14},       {"8859_3", 15},
      {"8859_4", 16},    {"8859_5", 17},  {"8859_6", 18},      {"8859_7", 19},       {"8859_8", 20},
      {"8859_9", 21},    {"2022_CN", 41}, {"2022_KR", 42},     {"2022", 3},          {"UTF_8", 65},
      {"UTF8", 65},      {"UTF_16", 64},  {"UTF16", 64},       {"UCS_2", 64},        {"UCS2", 64},
  };
  if (name == nullptr || *name == '\0') return 0;
  std::string text = Upper(name);
  for (char &c : text)
    if (c == '-') c = '_';
  for (const auto &t : kTests)
    if (text.find(t.text) != std::string::npos) return t.code;
  return 0;
}

int mbGetLocaleCodeSet(void) { return CurrentCodeSet(); }

// Finds the locale's identifier, then its default ANSI code page, then recodes from that page to
// UTF-8; 0 when any step finds nothing. A null or empty locale uses the current handle's name.
int mbConvertToUTF8(const char *s, char **out, const char *locale) {
  if (s == nullptr || out == nullptr) return 0;
  unsigned long lcid = mbGetLCID(locale);
  if (lcid == 0) return 0;
  unsigned page = AnsiCodePage(static_cast<LCID>(lcid));
  if (page == 0) return 0;
  return Recode(page, 0, CP_UTF8, s, out);
}

}  // extern "C"
