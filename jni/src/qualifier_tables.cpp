// The tables of the bridge's qualification language: the keywords by number,
// the operator words, and the decimal and grouping separators of the locales
// whose numbers the parser reads.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "qualifier_text.h"
#include "qx/utl/mbstring.h"

namespace qxjni {
namespace {

// Copies the keyword and operator names into fixed 255-byte slots the first time any of them is
// needed, and serves every name through those copies. LookupQualifierKeyword turns text such as
// "$TIME$", "$\-3$" or a bare name into a keyword number, and KeywordNumberToName turns a number
// back into its name. NULL is kept in its own last slot and handled apart from the numbered
// keywords. Every accessor of the copied tables calls InitQualifierKeywords first, so callers need
// no set-up call. Locale lookups scan the separator rows and fall back to the en_US row.
constexpr int kSlotSize = 255;

// Keyword names by number; slot 43 is NULL.
constexpr const char *kKeywordNames[kQualifierKeywordCount] = {
    "DEFAULT",     "USER",          "TIMESTAMP",    "TIME",         "DATE",           "SCHEMA",
    "SERVER",      "WEEKDAY",       "GROUPS",       "OPERATION",    "HARDWARE",       "OS",
    "DATABASE",    "LASTID",        "LASTCOUNT",    "VERSION",      "VUI",            "GUIDETEXT",
    "FIELDHELP",   "GUIDE",         "APPLICATION",  "LOCALE",       "CLIENT-TYPE",    "SCHEMA-ALIAS",
    "ROWSELECTED", "ROWCHANGED",    "BROWSER",      "VUI-TYPE",     "TCPPORT",        "HOMEURL",
    "ROLES",       "EVENTTYPE",     "EVENTSRCWINID", "CURRENTWINID", "LASTOPENEDWINID", "INBULKTRANSACTION",
    "FIELDID",     "FIELDNAME",     "FIELDLABEL",   "SERVERTIMESTAMP", "GROUPIDS",    "EVENTDATA",
    "NO",          "NULL"};
// Index of the last slot, which holds NULL; keyword matching and number-to-name lookup stop one
// below it, so NULL is only reached through kQualifierKeywordNull or its own text forms.
constexpr int kNullSlot = kQualifierKeywordCount - 1;

// Operator words, indexed by QualifierWord value in QualifierWordText.
constexpr const char *kWordNames[kQualifierWordCount] = {"LIKE", "AND", "OR", "NOT", "USER", "TIME"};

// Decimal and grouping separator of each locale; only the first byte of each is used.
constexpr LocaleSeparatorRow kSeparators[kLocaleSeparatorRows] = {
    {"af_ZA", ".", ","},
    {"ar_AE", ".", ","},
    {"ar_BH", ".", ","},
    {"ar_DZ", ".", ","},
    {"ar_EG", ".", ","},
    {"ar_IQ", ".", ","},
    {"ar_JO", ".", ","},
    {"ar_KW", ".", ","},
    {"ar_LB", ".", ","},
    {"ar_LY", ".", ","},
    {"ar_MA", ".", ","},
    {"ar_OM", ".", ","},
    {"ar_QA", ".", ","},
    {"ar_SA", ".", ","},
    {"ar_SY", ".", ","},
    {"ar_TN", ".", ","},
    {"ar_YE", ".", ","},
    {"be_BY", ",", "\xA0"},
    {"bg_BG", ",", "\xA0"},
    {"ca_ES", ",", "."},
    {"cs_CZ", ",", "\xA0"},
    {"da_DK", ",", "."},
    {"de_AT", ",", "."},
    {"de_CH", ".", "'"},
    {"de_DE", ",", "."},
    {"de_LU", ",", "."},
    {"el_GR", ",", "."},
    {"en_AU", ".", ","},
    {"en_CA", ".", ","},
    {"en_GB", ".", ","},
    {"en_IE", ".", ","},
    {"en_NZ", ".", ","},
    {"en_PH", ".", ","},
    {"en_US", ".", ","},
    {"en_ZA", ".", ","},
    {"en_ZW", ".", ","},
    {"es_AR", ",", "."},
    {"es_BO", ",", "."},
    {"es_CL", ",", "."},
    {"es_CO", ",", "."},
    {"es_CR", ",", "."},
    {"es_DO", ".", ","},
    {"es_EC", ",", "."},
    {"es_ES", ",", "."},
    {"es_GT", ".", ","},
    {"es_HN", ".", ","},
    {"es_MX", ".", ","},
    {"es_NI", ".", ","},
    {"es_PA", ".", ","},
    {"es_PE", ".", ","},
    {"es_PR", ".", ","},
    {"es_PY", ",", "."},
    {"es_SV", ".", ","},
    {"es_UY", ",", "."},
    {"es_VE", ",", "."},
    {"et_EE", ",", "\xA0"},
    {"eu_ES", ",", "."},
    {"fa_IR", ".", ","},
    {"fi_FI", ",", "\xA0"},
    {"fo_FO", ",", "."},
    {"fr_BE", ",", "."},
    {"fr_CA", ",", "\xA0"},
    {"fr_CH", ".", "'"},
    {"fr_FR", ",", "\xA0"},
    {"fr_LU", ",", "\xA0"},
    {"he_IL", ".", ","},
    {"hi_IN", ".", ","},
    {"hr_HR", ",", "."},
    {"hu_HU", ",", "\xA0"},
    {"id_ID", ",", "."},
    {"is_IS", ",", "."},
    {"it_CH", ".", "'"},
    {"it_IT", ",", "."},
    {"ja_JP", ".", ","},
    {"ko_KR", ".", ","},
    {"lt_LT", ",", "."},
    {"lv_LV", ",", "\xA0"},
    {"mk_MK", ",", "."},
    {"mr_IN", ".", ","},
    {"nb_NO", ",", "\xA0"},
    {"nl_BE", ",", "."},
    {"nl_NL", ",", "."},
    {"nn_NO", ",", "\xA0"},
    {"pl_PL", ",", "\xA0"},
    {"pt_BR", ",", "."},
    {"pt_PT", ",", "."},
    {"ro_RO", ",", "."},
    {"ru_RU", ",", "\xA0"},
    {"sh_YU", ",", "."},
    {"sk_SK", ",", "\xA0"},
    {"sl_SI", ",", "."},
    {"sq_AL", ",", "."},
    {"sr_YU", ",", "."},
    {"sv_FI", ",", "\xA0"},
    {"sv_SE", ",", "\xA0"},
    {"sw_KE", ".", ","},
    {"ta_IN", ".", ","},
    {"th_TH", ".", ","},
    {"tr_TR", ",", "."},
    {"uk_UA", ",", "\xA0"},
    {"vi_VN", ",", "."},
    {"zh_CN", ".", ","},
    {"zh_HK", ".", ","},
    {"zh_SG", ".", ","},
    {"zh_TW", ".", ","},
};
static_assert(sizeof kSeparators / sizeof kSeparators[0] == kLocaleSeparatorRows, "one row per locale");

// Runtime copies of the name tables; the index of each row is its keyword or word number. They are
// filled by FillTables under g_tablesFilled.
char g_keywords[kQualifierKeywordCount][kSlotSize];
char g_words[kQualifierWordCount][kSlotSize];
std::once_flag g_tablesFilled;

void FillTables() {
  // The copy limit of kSlotSize - 1 keeps each name inside its 255-byte slot.
  for (int i = 0; i < kQualifierKeywordCount; ++i) mbstrncpy(g_keywords[i], kKeywordNames[i], kSlotSize - 1);
  for (int i = 0; i < kQualifierWordCount; ++i) mbstrncpy(g_words[i], kWordNames[i], kSlotSize - 1);
}

const char *Keyword(int slot) {
  InitQualifierKeywords();
  // The slot is not range-checked here; every caller in this file passes a number from 0 to
  // kNullSlot.
  return g_keywords[slot];
}

// Whether s is "-" and the number written with "%d".
bool IsMinusNumber(const char *s, size_t length, int number) {
  char form[16];
  // The number is rebuilt in its shortest form so that only canonical text matches. For example,
  // "-03" gives atoi 3 and the form "-3", whose length 2 differs from 3, so it is rejected. "-4x"
  // is rejected the same way.
  int n = std::snprintf(form, sizeof form, "-%d", number);
  return static_cast<size_t>(n) == length && std::memcmp(s, form, length) == 0;
}

// The keyword number that a text (a name or "-n") denotes among the
// candidates, or -2.
int MatchKeyword(const char *s, size_t length, bool timeKeywordsOnly) {
  // With timeKeywordsOnly the candidates are slots 2 to 4 (TIMESTAMP, TIME, DATE). Otherwise they
  // are slots 0 to 42, ending at NO.
  int first = timeKeywordsOnly ? 2 : 0, last = timeKeywordsOnly ? 4 : kNullSlot - 1;
  // Only "-" followed by a digit takes the numeric path. Text such as "--1" or "-" falls through
  // to the name scan, where no name starts with '-', so it yields none.
  if (length >= 2 && s[0] == '-' && s[1] >= '0' && s[1] <= '9') {
    int number = std::atoi(s + 1);
    if (number >= first && number <= last && IsMinusNumber(s, length, number)) return number;
    return kQualifierKeywordNone;
  }
  for (int n = first; n <= last; ++n) {
    const char *name = Keyword(n);
    if (std::strlen(name) == length && std::memcmp(s, name, length) == 0) return n;
  }
  return kQualifierKeywordNone;
}

bool Equals(const char *s, size_t length, const char *word) {
  // The length check stops prefix matches, so "TIME" never equals "TIMESTAMP".
  return std::strlen(word) == length && std::memcmp(s, word, length) == 0;
}

}  // namespace

// std::call_once makes the fill happen once even when threads race on first use.
void InitQualifierKeywords() { std::call_once(g_tablesFilled, FillTables); }

const char *QualifierWordText(QualifierWord word) {
  InitQualifierKeywords();
  return g_words[word];
}

const char *KeywordNumberToName(int number) {
  // Only kQualifierKeywordNull reaches the NULL slot. Other numbers outside 0 to 42, including
  // kQualifierKeywordNone, give nullptr.
  if (number == kQualifierKeywordNull) return Keyword(kNullSlot);
  return number >= 0 && number < kNullSlot ? Keyword(number) : nullptr;
}

// The forms: "$name$", "$\name$", "$-n$", "$\-n$" always; the bare name and
// "-n" unless dollarFormsOnly; NULL as "NULL", "$--1$", "$\--1$", "$NULL$"
// and "$\NULL$". All exact and case-sensitive.
int LookupQualifierKeyword(const char *text, bool timeKeywordsOnly, bool dollarFormsOnly) {
  if (!text) return kQualifierKeywordNone;
  // One leading backslash is dropped from the whole text, so "\$TIME$" is treated like "$TIME$".
  if (*text == '\\') ++text;
  size_t length = std::strlen(text);
  const char *null = Keyword(kNullSlot);
  // NULL matches before the dollarFormsOnly check, so bare "NULL" is accepted in both modes.
  if (Equals(text, length, null)) return kQualifierKeywordNull;
  if (length >= 2 && text[0] == '$' && text[length - 1] == '$') {
    const char *inner = text + 1;
    size_t innerLength = length - 2;
    // The second pass strips one backslash inside the dollars. For "$\-3$" the inner text is
    // "\-3". The first pass finds no match, the backslash is dropped, and the second pass matches
    // "-3" to 3. A second backslash is never stripped.
    for (int pass = 0; pass < 2; ++pass) {
      if (Equals(inner, innerLength, "--1") || Equals(inner, innerLength, null)) return kQualifierKeywordNull;
      int n = MatchKeyword(inner, innerLength, timeKeywordsOnly);
      if (n != kQualifierKeywordNone) return n;
      // This covers "$$", where the inner text is empty: the loop ends, and the bare-form check
      // below also finds nothing.
      if (innerLength == 0 || inner[0] != '\\') break;
      ++inner;
      --innerLength;
    }
  }
  if (dollarFormsOnly) return kQualifierKeywordNone;
  return MatchKeyword(text, length, timeKeywordsOnly);
}

// Returns the first of kLocaleSeparatorRows rows; the table has no terminating row.
const LocaleSeparatorRow *LocaleSeparatorTable() { return kSeparators; }

const LocaleSeparatorRow *FindSeparatorRow(const char *locale) {
  if (!locale) return nullptr;
  // Returns the first row whose locale mbstricmp reports equal to the given one; a null locale
  // finds nothing.
  for (const LocaleSeparatorRow &row : kSeparators)
    if (mbstricmp(locale, row.locale) == 0) return &row;
  return nullptr;
}

const LocaleSeparatorRow &SeparatorRowOrDefault(const char *locale) {
  // Set on the first call only. The en_US row is in the table, so this is never null.
  static const LocaleSeparatorRow *const kDefault = FindSeparatorRow("en_US");
  const LocaleSeparatorRow *row = FindSeparatorRow(locale);
  // A null or unlisted locale gets the en_US separators, "." and ",".
  return row ? *row : *kDefault;
}

}  // namespace qxjni
