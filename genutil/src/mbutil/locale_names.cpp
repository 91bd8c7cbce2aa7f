// The locale catalogue: candidate names, their display texts and the
// catalogue of entries with its look-ups.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mbutil/mbcore.h"
#include "mbutil/mblocale_internal.h"
#include "qx/cmn/localeinfo.h"
#include "qx/cmn/mblocale.h"
#include "qx/cmn/mbutil.h"
#include "qxwin/locale.h"

extern "C" {

// Lists the locale names the library can offer, builds a display text for each, and keeps a
// catalogue of LocaleInfo entries made from both. mbGetNextLocaleEx walks this table and keeps the
// candidates that pass the language or country selection and begin some name in LcidLocaleTable.
// cpDisplayLocale assembles a UTF-16 text from Windows locale data and converts it once.
// GetLocaleInfoCount fills the static m_localeInfoList from these two on first use, and each
// look-up goes through FindEntry, which triggers that fill. Entries live on the heap, join the
// list when constructed, and are deleted by Free.
const char *const LocaleNameTable[] = {
    "ar",    "ar_AE", "ar_BH", "ar_DZ", "ar_EG", "ar_IQ", "ar_JO", "ar_KW", "ar_LB", "ar_LY", "ar_MA", "ar_OM",
    "ar_QA", "ar_SA", "ar_SD", "ar_SY", "ar_TN", "ar_YE", "be",    "be_BY", "bg",    "bg_BG", "ca",    "ca_ES",
    "cs",    "cs_CZ", "da",    "da_DK", "de",    "de_AT", "de_CH", "de_DE", "de_LU", "el",    "el_GR", "en",
    "en_AU", "en_CA", "en_GB", "en_IE", "en_IN", "en_NZ", "en_US", "en_ZA", "es",    "es_AR", "es_BO", "es_CL",
    "es_CO", "es_CR", "es_DO", "es_EC", "es_ES", "es_GT", "es_HN", "es_MX", "es_NI", "es_PA", "es_PE", "es_PR",
    "es_PY", "es_SV", "es_US", "es_UY", "es_VE", "et",    "et_EE", "fi",    "fi_FI", "fr",    "fr_BE", "fr_CA",
    "fr_CH", "fr_FR", "fr_LU", "he",    "he_IL", "hi",    "hi_IN", "hr",    "hr_HR", "hu",    "hu_HU", "is",
    "is_IS", "it",    "it_CH", "it_IT", "iw",    "iw_IL", "ja",    "ja_JP", "ko",    "ko_KR", "lt",    "lt_LT",
    "lv",    "lv_LV", "mk",    "mk_MK", "nb",    "nb_NO", "nl",    "nl_BE", "nl_NL", "no",    "no_NO", "pl",
    "pl_PL", "pt",    "pt_BR", "pt_PT", "ro",    "ro_RO", "ru",    "ru_RU", "sh",    "sh_YU", "sk",    "sk_SK",
    "sl",    "sl_SI", "sq",    "sq_AL", "sr",    "sr_YU", "sv",    "sv_SE", "tr",    "tr_TR", "uk",    "uk_UA",
    "zh",    "zh_CN", "zh_HK", "zh_TW", nullptr,
};
static_assert(sizeof LocaleNameTable / sizeof LocaleNameTable[0] == 136 + 1, "136 candidates and the end");

}  // extern "C"

namespace {

constexpr int32_t kCandidates = 136;
// A shorter buffer is refused with MBLOCALE_TOO_LONG rather than filled with a cut text.
constexpr int kDisplayMinimum = 20;
// The prefix cpDisplayLocale always writes, such as "en     - ", is 9 bytes, so a text under 13
// bytes has at most three bytes of name and is left out of the catalogue.
constexpr size_t kCatalogueMinimum = 13;

// Supported when a name of the identifier table (its end row included)
// begins with the candidate.
bool Supported(const char *candidate) {
  // Comparing only the candidate's length lets "ar" count through "ar_SA", while "ar_SD" and
  // "es_US", which begin no row name, do not count.
  size_t n = std::strlen(candidate);
  for (const LcidLocaleRow *row = LcidLocaleTable;; ++row) {
    if (std::strncmp(row->name, candidate, n) == 0) return true;
    if (row->lcid == 0) return false;
  }
}

bool Selected(const char *candidate, MBLocaleSelect select) {
  size_t n = std::strlen(candidate);
  // Languages are names of at most three characters and countries are names of four or more, e.g.
  // "de" against "de_AT"; any other select keeps both.
  if (select == MBLOCALE_LANGUAGES) return n <= 3;
  if (select == MBLOCALE_COUNTRIES) return n >= 4;
  return true;
}

// One Windows locale text, in its wide form: the display text is put
// together in UTF-16 and enters the strings' code set once, whole. False
// when the text cannot be read.
bool Info(unsigned long lcid, LCTYPE type, std::u16string *out) { return qxcmn::LocaleText(lcid, type, *out); }

std::u16string Wide(const char *ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

}  // namespace

extern "C" {

unsigned mbGetNextLocaleEx(char *out, int len, int32_t *index, int32_t *count, MBLocaleSelect select) {
  qxcmn::CurrentLocaleHandle()->status = MBLOCALE_OK;
  if (out == nullptr || len < 1 || index == nullptr || count == nullptr) return 0;
  // A negative count means the whole table and a negative index means the start, so index -1 with
  // count -1 begins a full walk; a count above 136 is clamped so the nullptr end is never read.
  if (*count < 0) *count = kCandidates;
  if (*index < 0) *index = 0;
  if (*count > kCandidates) *count = kCandidates;
  while (*index < *count) {
    // The index moves past every candidate, accepted or skipped, so the next call resumes right
    // after the name just returned.
    const char *candidate = LocaleNameTable[(*index)++];
    if (!Selected(candidate, select) || !Supported(candidate)) continue;
    size_t n = std::strlen(candidate);
    // The name is cut to len - 1 bytes to leave room for the NUL. The return is that cut length,
    // and 0 means the walk has ended.
    if (n > static_cast<size_t>(len) - 1) n = static_cast<size_t>(len) - 1;
    std::memcpy(out, candidate, n);
    out[n] = '\0';
    return static_cast<unsigned>(n);
  }
  return 0;
}

unsigned mbGetNextLocale(char *out, int len, int32_t *index, int32_t *count) {
  return mbGetNextLocaleEx(out, len, index, count, MBLOCALE_COUNTRIES);
}

unsigned cpDisplayLocale(char *out, int len, const char *name, int style) {
  MBLocaleHdl *current = qxcmn::CurrentLocaleHandle();
  current->status = MBLOCALE_OK;
  if (out == nullptr || len < kDisplayMinimum || name == nullptr) {
    current->status = MBLOCALE_TOO_LONG;
    char message[32];
    std::snprintf(message, sizeof message, "size=%d", len);
    qxcmn::ReportThroughCurrent("u2DisplayLocale", message);
    if (out != nullptr && len > 0) out[0] = '\0';
    return 0;
  }
  std::u16string english;
  // The interface counts as English when the language name for identifier 0x0009 begins with
  // "English". This decides whether an English name is put first and whether å is folded to a.
  const bool englishInterface = Info(0x0009, LOCALE_SLANGUAGE, &english) && english.compare(0, 7, u"English") == 0;
  std::u16string wide = Wide(name);
  unsigned placed = 0;
  // Pads the name to seven characters before "- ": "en" gets five spaces and "en_US" two, while
  // names of six or more, such as "es_ES_T", get one.
  wide.append(wide.size() < 6 ? 7 - wide.size() : 1, u' ');
  wide += u"- ";
  const unsigned long lcid = mbGetLCID(name);
  const bool norwegian = std::strncmp(name, "nb", 2) == 0 || std::strncmp(name, "nn", 2) == 0;
  std::u16string part;
  // With style 2 on a non-English interface, the English language name comes first and the
  // localized one follows.
  if (style == 2 && !englishInterface && Info(lcid, LOCALE_SENGLANGUAGE, &part)) {
    wide += part + u" ";
    ++placed;
  }
  std::u16string names;
  bool named = false;
  // Style 1 uses English names, with the two Norwegian ones spelled out here; every other style
  // uses the localized language name.
  if (style != 1) {
    named = Info(lcid, LOCALE_SLANGUAGE, &names);
  } else if (std::strncmp(name, "nb", 2) == 0) {
    names = u"Norwegian (Bokmal)";
    named = true;
  } else if (std::strncmp(name, "nn", 2) == 0) {
    names = u"Norwegian (Nynorsk)";
    named = true;
  } else {
    named = Info(lcid, LOCALE_SENGLANGUAGE, &names);
  }
  if (named) {
    ++placed;
    if (englishInterface)
      for (char16_t &c : names)
        if (c == u'\u00e5') c = u'a';  // å
    // For a name such as "de_AT", the country is appended in parentheses unless the language text
    // already holds "(" or "-". For a language-only name such as "de", the text is cut at its
    // first "(" or "-". Norwegian names are kept whole.
    if (!norwegian) {
      if (std::strchr(name, '_') != nullptr) {
        if (names.find_first_of(u"(-") == std::u16string::npos &&
            Info(lcid, style == 1 ? LOCALE_SENGCOUNTRY : LOCALE_SCOUNTRY, &part)) {
          names += u" (" + part + u")";
          ++placed;
        }
      } else {
        size_t cut = names.find_first_of(u"(-");
        if (cut != std::u16string::npos) names.erase(cut);
      }
    }
    wide += names;
  }
  // The text in the strings' code set, cut to the buffer on a character
  // boundary.
  std::string text;
  qxcmn::FromWide(wide.data(), wide.size(), text);
  text.resize(qxcmn::TextBoundaryBefore(text.c_str(), static_cast<size_t>(len) - 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
  // The return adds the number of parts placed (at most three) to the byte length, so it exceeds
  // strlen(out) whenever any name was found.
  return static_cast<unsigned>(text.size() + placed);
}

unsigned mbDisplayLocale(char *out, int len, const char *name, int style) {
  return cpDisplayLocale(out, len, name, style);
}

}  // extern "C"

CGNList LocaleInfo::m_localeInfoList(10, 10);

LocaleInfo::LocaleInfo(const CGNString &locale, const CGNString &description, long lcid)
    : m_locale(locale), m_description(description), m_lcid(static_cast<int32_t>(lcid)) {
  // The list keeps the address as a long and Free deletes the entry, so entries must be created
  // with new.
  m_localeInfoList.AddItem(reinterpret_cast<long>(this));
}

// A copy joins the list too, so Free deletes it like every other entry.
LocaleInfo::LocaleInfo(const LocaleInfo &other)
    : m_locale(other.m_locale), m_description(other.m_description), m_lcid(other.m_lcid) {
  m_localeInfoList.AddItem(reinterpret_cast<long>(this));
}

// Copies the fields only, because the target already joined the list when it was constructed.
LocaleInfo &LocaleInfo::operator=(const LocaleInfo &other) {
  m_locale = other.m_locale;
  m_description = other.m_description;
  m_lcid = other.m_lcid;
  return *this;
}

// Leaves the list untouched; Free deletes each listed entry and then empties the list.
LocaleInfo::~LocaleInfo() = default;

long LocaleInfo::GetLocaleInfoCount(MBLocaleSelect select) {
  // The catalogue is filled only while empty, with the select of that first call; later calls with
  // another select get the same entries until Free.
  if (m_localeInfoList.GetCount() == 0) {
    int32_t index = -1, count = -1;
    char name[64], text[128];
    while (mbGetNextLocaleEx(name, sizeof name, &index, &count, select) != 0) {
      // Entries whose style-2 text is under kCatalogueMinimum are dropped, so the count can be
      // smaller than the number of names walked.
      mbDisplayLocale(text, sizeof text, name, 2);
      if (std::strlen(text) >= kCatalogueMinimum)
        new LocaleInfo(CGNString(name), CGNString(text), static_cast<long>(mbGetLCID(name)));
    }
  }
  return m_localeInfoList.GetCount();
}

LocaleInfo *LocaleInfo::GetLocaleInfoItem(long index) {
  // Out-of-range indexes give null; FindEntry only asks for indexes below the count, so it always
  // receives an entry.
  if (index < 0 || index >= m_localeInfoList.GetCount()) return nullptr;
  return reinterpret_cast<LocaleInfo *>(m_localeInfoList.GetItem(static_cast<int>(index)));
}

namespace {

// The first entry that pred accepts, the catalogue filled first.
template <class Pred>
LocaleInfo *FindEntry(MBLocaleSelect select, Pred pred) {
  long n = LocaleInfo::GetLocaleInfoCount(select);
  for (long i = 0; i < n; ++i)
    if (LocaleInfo *e = LocaleInfo::GetLocaleInfoItem(i); pred(*e)) return e;
  return nullptr;
}

bool SameText(const CGNString &a, const CGNString &b) {
  return strcasecmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
}

}  // namespace

unsigned char LocaleInfo::GetLocaleFromLocaleDescription(CGNString &description, CGNString &locale,
                                                         MBLocaleSelect select) {
  // An empty description counts as success and clears locale. A description that matches no entry,
  // compared case-insensitively, also gives an empty locale but returns 0.
  if (description.IsEmpty()) {
    locale = "";
    return 1;
  }
  LocaleInfo *e = FindEntry(select, [&](const LocaleInfo &i) { return SameText(i.m_description, description); });
  locale = e != nullptr ? e->m_locale : CGNString("");
  return e != nullptr;
}

unsigned char LocaleInfo::GetLocaleDescriptionFromLocale(CGNString &locale, CGNString &description,
                                                         MBLocaleSelect select) {
  // Empty input succeeds as above; when nothing matches, description is left as it was.
  if (locale.IsEmpty()) {
    description = "";
    return 1;
  }
  LocaleInfo *e = FindEntry(select, [&](const LocaleInfo &i) { return SameText(i.m_locale, locale); });
  if (e != nullptr) description = e->m_description;
  return e != nullptr;
}

unsigned char LocaleInfo::GetLocale(long lcid, CGNString &locale) {
  LocaleInfo *e = FindEntry(MBLOCALE_COUNTRIES, [&](const LocaleInfo &i) { return i.m_lcid == lcid; });
  if (e != nullptr) locale = e->m_locale;
  return e != nullptr;
}

long LocaleInfo::GetLcidOfLocale(const char *locale) {
  CGNString name(locale != nullptr ? locale : "");
  LocaleInfo *e = FindEntry(MBLOCALE_COUNTRIES, [&](const LocaleInfo &i) { return SameText(i.m_locale, name); });
  // An unknown or null name gives 1024, which is 0x0400, the identifier that the first row of
  // LcidLocaleTable maps to en_US.
  return e != nullptr ? e->m_lcid : 1024;
}

// After Free, the next call to GetLocaleInfoCount rebuilds the catalogue from scratch.
void LocaleInfo::Free() {
  for (int i = 0; i < m_localeInfoList.GetCount(); ++i)
    delete reinterpret_cast<LocaleInfo *>(m_localeInfoList.GetItem(i));
  m_localeInfoList.Free();
}
