// Shift_JIS, EUC-JP and ISO-2022-JP converters, the JIS arithmetic,
// half-width katakana and the length functions of libqxutl70.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cjk_test_support.h"
#include "qx/utl/cjk.h"

namespace {

using cjktest::Bytes;
using cjktest::Hex;
using cjktest::Iconv;

using ConvertFn = char *(*)(const char *, char *);

std::string Convert(ConvertFn fn, const std::string &in) {
  // Five times the input plus eight covers the 4.5-fold growth that Shift_JIS to ISO-2022-JP can
  // reach. The 0x55 fill means a missing terminator shows up as stray bytes in the result.
  std::vector<char> out(in.size() * 5 + 8, '\x55');
  // Each converter must return its output pointer. The result is then read up to the first zero
  // byte.
  EXPECT_EQ(fn(in.c_str(), out.data()), out.data());
  return std::string(out.data());
}

struct Case {
  const char *name;
  ConvertFn fn;
  const char *in;
  const char *out;
};

// Worked out by hand from the byte rules of each pair.
const Case kCases[] = {
    // Shift_JIS -> EUC-JP
    {"sjis-euc pair", mbsjistoeucstr, "82 A0", "A4 A2"},
    {"sjis-euc kana", mbsjistoeucstr, "B1", "8E B1"},
    {"sjis-euc mixed", mbsjistoeucstr, "61 82 A0 B1 88 9F 62", "61 A4 A2 8E B1 B0 A1 62"},
    {"sjis-euc high rows", mbsjistoeucstr, "E0 40 EA A4", "DF A1 F4 A6"},
    {"sjis-euc bad trail copied", mbsjistoeucstr, "82 20 41", "82 20 41"},
    {"sjis-euc other high bytes", mbsjistoeucstr, "80 A0 F0 FF", "80 A0 F0 FF"},
    {"sjis-euc lead at end", mbsjistoeucstr, "61 82", "61 82"},
    // EUC-JP -> Shift_JIS
    {"euc-sjis pair", mbeuctosjisstr, "A4 A2", "82 A0"},
    {"euc-sjis kana", mbeuctosjisstr, "8E B1", "B1"},
    {"euc-sjis 8E other", mbeuctosjisstr, "8E 41 62", "8E 41 62"},
    {"euc-sjis bad trail copied", mbeuctosjisstr, "A4 41", "A4 41"},
    {"euc-sjis 8F alone", mbeuctosjisstr, "8F A1 A1", "8F 81 40"},
    {"euc-sjis lead at end", mbeuctosjisstr, "61 A4", "61 A4"},
    {"euc-sjis 8E at end", mbeuctosjisstr, "61 8E", "61 8E"},
    // Shift_JIS -> ISO-2022-JP
    {"sjis-jis mixed", mbsjistojisstr, "61 82 A0 62", "61 1B 24 42 24 22 1B 28 4A 62"},
    {"sjis-jis ends double", mbsjistojisstr, "82 A0", "1B 24 42 24 22 1B 28 4A"},
    {"sjis-jis one escape per run", mbsjistojisstr, "82 A0 82 A2", "1B 24 42 24 22 24 24 1B 28 4A"},
    {"sjis-jis kana widened, not merged", mbsjistojisstr, "B6 DE", "1B 24 42 25 2B 21 2B 1B 28 4A"},
    {"sjis-jis bad pair keeps mode", mbsjistojisstr, "82 A0 82 20", "1B 24 42 24 22 82 20 1B 28 4A"},
    {"sjis-jis lead at end", mbsjistojisstr, "82 A0 82", "1B 24 42 24 22 1B 28 4A 82"},
    // ISO-2022-JP -> Shift_JIS and EUC-JP
    {"jis-sjis", mbjistosjisstr, "1B 24 42 24 22 1B 28 42 61", "82 A0 61"},
    {"jis-sjis ESC ( J", mbjistosjisstr, "61 1B 24 42 24 22 1B 28 4A 62", "61 82 A0 62"},
    {"jis-sjis LF resets mode", mbjistosjisstr, "1B 24 42 24 22 0A 61 62", "82 A0 0A 61 62"},
    {"jis-sjis CR resets mode", mbjistosjisstr, "1B 24 42 24 22 0D 24 22", "82 A0 0D 24 22"},
    {"jis-sjis ESC K", mbjistosjisstr, "1B 4B 24 22", "82 A0"},
    {"jis-sjis two-byte escape", mbjistosjisstr, "1B 24 42 24 22 1B 4E 61", "82 A0 61"},
    {"jis-sjis ESC at end", mbjistosjisstr, "61 1B", "61"},
    {"jis-sjis ESC $ at end", mbjistosjisstr, "61 1B 24", "61"},
    {"jis-sjis half pair at end", mbjistosjisstr, "1B 24 42 24 22 24", "82 A0 24"},
    {"jis-euc", mbjistoeucstr, "1B 24 42 24 22 1B 28 42 61", "A4 A2 61"},
    {"jis-euc LF", mbjistoeucstr, "1B 24 42 30 21 0A 30 21", "B0 A1 0A 30 21"},
    // EUC-JP -> ISO-2022-JP
    {"euc-jis mixed", mbeuctojisstr, "61 A4 A2 62", "61 1B 24 42 24 22 1B 28 4A 62"},
    {"euc-jis kana widened", mbeuctojisstr, "8E B1", "1B 24 42 25 22 1B 28 4A"},
    {"euc-jis 8E other keeps mode", mbeuctojisstr, "8E 41", "8E 41"},
    {"euc-jis 8F ends double", mbeuctojisstr, "A4 A2 8F", "1B 24 42 24 22 1B 28 4A 8F"},
    {"euc-jis bad trail keeps mode", mbeuctojisstr, "A4 A2 A4 41", "1B 24 42 24 22 A4 41 1B 28 4A"},
    {"euc-jis lead at end", mbeuctojisstr, "A4 A2 A4", "1B 24 42 24 22 1B 28 4A A4"},
};

// Each converter runs on the listed bytes, and the result must match the hand-worked bytes
// exactly. Hex output makes a mismatch readable.
TEST(CjkJapanese, ConvertersGiveExactBytes) {
  for (const Case &c : kCases) {
    EXPECT_EQ(Hex(Convert(c.fn, Bytes(c.in))), Hex(Bytes(c.out))) << c.name;
  }
}

TEST(CjkJapanese, ConvertersAcceptEmptyAndAbsentInput) {
  // All eight string converters, Japanese and Chinese, share the same handling of empty and null
  // arguments.
  for (ConvertFn fn : {mbsjistoeucstr, mbeuctosjisstr, mbsjistojisstr, mbjistosjisstr, mbjistoeucstr,
                       mbeuctojisstr, mbbig5toeuctwstr, mbeuctwtobig5str}) {
    // The "xyz" fill makes it visible that an empty or null input still writes a terminator at the
    // start of the output.
    char out[4] = "xyz";
    EXPECT_EQ(fn("", out), out);
    EXPECT_STREQ(out, "");
    // The buffer is refilled so that the null-input case cannot pass on the previous case's
    // output.
    std::strcpy(out, "xyz");
    EXPECT_EQ(fn(nullptr, out), out);
    EXPECT_STREQ(out, "");
    // With no output buffer, the converter returns null instead of writing.
    EXPECT_EQ(fn("a", nullptr), nullptr);
  }
}

// A lead byte or escape in the last byte of a heap block: ASan reports any
// read of the byte after the terminator.
TEST(CjkJapanese, CutSequencesStopAtTheTerminator) {
  // Each input ends in a lead byte or the start of an escape. The text is copied into a heap block
  // of exactly size + 1 bytes, so ASan reports any read past the terminator.
  const std::pair<ConvertFn, const char *> cuts[] = {
      {mbsjistoeucstr, "82"}, {mbsjistojisstr, "E0"}, {mbeuctosjisstr, "8E"}, {mbeuctosjisstr, "A4"},
      {mbeuctojisstr, "8E"},  {mbjistosjisstr, "1B"}, {mbjistoeucstr, "1B 24"}, {mbjistosjisstr, "1B 28"},
      {mbbig5toeuctwstr, "A4"}, {mbeuctwtobig5str, "8E A2 A1"}, {mbeuctwtobig5str, "8E"},
      {mbeuctwtobig5str, "A4"},
  };
  for (const auto &cut : cuts) {
    const std::string in = Bytes(cut.second);
    std::unique_ptr<char[]> text(new char[in.size() + 1]);
    std::memcpy(text.get(), in.c_str(), in.size() + 1);
    char out[16];
    std::memset(out, 0x55, sizeof out);
    cut.first(text.get(), out);
    EXPECT_LE(std::strlen(out), 2u) << cut.second;
  }
}

// mbsjis2jis rewrites a Shift_JIS lead and trail in place as a JIS row and cell, and mbjis2sjis
// must restore the original pair. For example, 82 A0 becomes 24 22, and adding 0x80 to each byte
// gives the EUC-JP pair A4 A2 from kCases.
TEST(CjkJapanese, PairArithmetic) {
  struct {
    int lead, trail, row, cell;
  } const pairs[] = {
      {0x81, 0x40, 0x21, 0x21}, {0x82, 0xA0, 0x24, 0x22}, {0x83, 0x4A, 0x25, 0x2B},
      {0x88, 0x9F, 0x30, 0x21}, {0x9F, 0xFC, 0x5E, 0x7E}, {0xE0, 0x40, 0x5F, 0x21},
      {0xEA, 0xA4, 0x74, 0x26}, {0xEF, 0xFC, 0x7E, 0x7E}, {0x81, 0x80, 0x21, 0x60},
  };
  for (const auto &p : pairs) {
    int a = p.lead, b = p.trail;
    mbsjis2jis(&a, &b);
    EXPECT_EQ(a, p.row) << std::hex << p.lead << " " << p.trail;
    EXPECT_EQ(b, p.cell) << std::hex << p.lead << " " << p.trail;
    mbjis2sjis(&a, &b);
    EXPECT_EQ(a, p.lead);
    EXPECT_EQ(b, p.trail);
  }
  // Null pointers must be tolerated.
  mbsjis2jis(nullptr, nullptr);  // no effect, no crash
}

// Every JIS X 0208 position (rows and cells 21-7E) in one text.
std::string AllJisAsSjis() {
  // Every row and cell from 21 to 7E gives 94 × 94 = 8836 positions, written as 17672 bytes of
  // Shift_JIS. The text includes positions that hold no character.
  std::string text;
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      int a = row, b = cell;
      mbjis2sjis(&a, &b);
      text.push_back(static_cast<char>(a));
      text.push_back(static_cast<char>(b));
    }
  }
  return text;
}

TEST(CjkJapanese, EveryJisPositionRoundTrips) {
  const std::string sjis = AllJisAsSjis();
  // EUC-JP is each row and cell plus 0x80. ISO-2022-JP needs a single ESC $ B for the whole run,
  // because nothing in the text resets the mode.
  std::string euc_expected, jis_expected = "\x1B$B";
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      euc_expected.push_back(static_cast<char>(row + 0x80));
      euc_expected.push_back(static_cast<char>(cell + 0x80));
      jis_expected.push_back(static_cast<char>(row));
      jis_expected.push_back(static_cast<char>(cell));
    }
  }
  // The run ends with ESC ( J, the converters' return to single bytes.
  jis_expected += "\x1B(J";
  const std::string euc = Convert(mbsjistoeucstr, sjis);
  ASSERT_EQ(euc, euc_expected);
  // Each step checks a different converter, so together the four directions must round-trip all
  // 8836 positions.
  EXPECT_EQ(Convert(mbeuctosjisstr, euc), sjis);

  const std::string jis = Convert(mbsjistojisstr, sjis);
  ASSERT_EQ(jis, jis_expected);
  EXPECT_EQ(Convert(mbjistosjisstr, jis), sjis);
  EXPECT_EQ(Convert(mbjistoeucstr, jis), euc);
  EXPECT_EQ(Convert(mbeuctojisstr, euc), jis);
}

// Where glibc knows a character, the converters agree with it (iconv writes
// ESC ( B to return to single bytes; the kit writes ESC ( J).
TEST(CjkJapanese, AgreesWithIconvOnEveryKnownCharacter) {
  const std::string sjis = AllJisAsSjis();
  const cjktest::Iconverter to_euc("SHIFT_JIS", "EUC-JP"), to_jis("SHIFT_JIS", "ISO-2022-JP");
  int known = 0;
  // Each two-byte pair is converted on its own. Positions glibc rejects are skipped, so only known
  // characters are compared.
  for (size_t i = 0; i < sjis.size(); i += 2) {
    const std::string ch = sjis.substr(i, 2);
    const auto euc = to_euc(ch);
    if (!euc) continue;
    ++known;
    ASSERT_EQ(Hex(Convert(mbsjistoeucstr, ch)), Hex(*euc)) << Hex(ch);
    const auto jis = to_jis(ch);
    ASSERT_TRUE(jis) << Hex(ch);
    // The ISO-2022-JP output is three escape bytes plus two character bytes. Only those first five
    // bytes are taken from iconv, with the converters' own closing escape appended.
    ASSERT_EQ(Hex(Convert(mbsjistojisstr, ch)), Hex(jis->substr(0, 5) + "\x1B(J")) << Hex(ch);
    ASSERT_EQ(jis->substr(5), "\x1B(B");
  }
  EXPECT_GT(known, 6800);  // JIS X 0208 has 6879 characters

  std::string kana;
  // The single bytes A1 to DF are the half-width katakana, which must match glibc in EUC-JP and
  // come back unchanged.
  for (int b = 0xA1; b <= 0xDF; ++b) kana.push_back(static_cast<char>(b));
  EXPECT_EQ(Hex(Convert(mbsjistoeucstr, kana)), Hex(*Iconv("SHIFT_JIS", "EUC-JP", kana)));
  EXPECT_EQ(Hex(Convert(mbeuctosjisstr, *Iconv("SHIFT_JIS", "EUC-JP", kana))), Hex(kana));
}

std::string Widened(int kana) {
  int lead = kana, trail = 0;
  // A null cursor means no following byte is looked at, so nothing can merge and the call must
  // return 0. Lead and trail come back as a Shift_JIS pair.
  EXPECT_EQ(mbhalfwidthkana(nullptr, &lead, &trail, QX_KANA_SHIFT_JIS), 0);
  return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

// NFKC of the half-width form, through glibc and ICU: an independent
// derivation of the full-width table and of which sound marks merge.
std::optional<std::string> FullWidthByNfkc(const std::string &sjis) {
  // Shift_JIS goes to UTF-8, through ICU's NFKC and back to Shift_JIS. Any failed step gives
  // nullopt, so the caller can tell that no comparison is possible.
  const auto utf8 = Iconv("SHIFT_JIS", "UTF-8", sjis);
  if (!utf8) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *nfkc = icu::Normalizer2::getNFKCInstance(status);
  std::string folded;
  // The same status carries from getNFKCInstance into normalize, so one check after both calls
  // catches a failure in either.
  nfkc->normalize(icu::UnicodeString::fromUTF8(*utf8), status).toUTF8String(folded);
  if (U_FAILURE(status)) return std::nullopt;
  return Iconv("UTF-8", "SHIFT_JIS", folded);
}

TEST(CjkJapanese, HalfWidthKanaTable) {
  EXPECT_EQ(Hex(Widened(0xA1)), "81 42");
  EXPECT_EQ(Hex(Widened(0xA6)), "83 92");
  EXPECT_EQ(Hex(Widened(0xB1)), "83 41");
  EXPECT_EQ(Hex(Widened(0xDD)), "83 93");
  EXPECT_EQ(Hex(Widened(0xDE)), "81 4A");  // voiced mark
  EXPECT_EQ(Hex(Widened(0xDF)), "81 4B");  // semi-voiced mark
  // Only A1 to DD are checked against NFKC. The two sound marks DE and DF are checked by their
  // fixed pairs above.
  for (int kana = 0xA1; kana <= 0xDD; ++kana) {
    const auto expected = FullWidthByNfkc(std::string(1, static_cast<char>(kana)));
    ASSERT_TRUE(expected);
    EXPECT_EQ(Hex(Widened(kana)), Hex(*expected)) << std::hex << kana;
  }
  // 0x41 is outside the half-width kana range, so the call returns 0 and leaves both values as
  // they were.
  int lead = 0x41, trail = 7;
  EXPECT_EQ(mbhalfwidthkana(nullptr, &lead, &trail, QX_KANA_SHIFT_JIS), 0);
  EXPECT_EQ(lead, 0x41);  // not a half-width katakana byte: unchanged
  EXPECT_EQ(trail, 7);
}

TEST(CjkJapanese, HalfWidthKanaMergesMarks) {
  struct {
    int kind, kana;
    const char *after;  // bytes at the cursor
    const char *pair;
    size_t moved;
  } const cases[] = {
      {QX_KANA_SHIFT_JIS, 0xB6, "DE", "83 4B", 1},  // ka -> ga
      {QX_KANA_SHIFT_JIS, 0xB3, "DE", "83 94", 1},  // u -> vu
      {QX_KANA_SHIFT_JIS, 0xC4, "DE", "83 68", 1},  // to -> do
      {QX_KANA_SHIFT_JIS, 0xCA, "DE", "83 6F", 1},  // ha -> ba
      {QX_KANA_SHIFT_JIS, 0xCE, "DF", "83 7C", 1},  // ho -> po
      {QX_KANA_SHIFT_JIS, 0xB1, "DE", "83 41", 0},  // a takes no mark
      {QX_KANA_SHIFT_JIS, 0xB6, "DF", "83 4A", 0},  // ka takes no semi-voiced mark
      {QX_KANA_SHIFT_JIS, 0xB6, "8E DE", "83 4A", 0},
      {QX_KANA_EUC_JP, 0xB6, "8E DE", "83 4B", 2},
      {QX_KANA_EUC_JP, 0xCA, "8E DF", "83 70", 2},
      {QX_KANA_EUC_JP, 0xB6, "DE", "83 4A", 0},
      {QX_KANA_EUC_JP, 0xB6, "8E", "83 4A", 0},  // 8E before the terminator
      {0, 0xB6, "DE", "83 4A", 0},
  };
  for (const auto &c : cases) {
    const std::string after = Bytes(c.after);
    const char *cursor = after.c_str();
    int lead = c.kana, trail = 0;
    // The cursor points at the bytes after the kana. A merge must return nonzero and advance the
    // cursor past the mark: one byte in Shift_JIS, two with the 8E prefix in EUC-JP. Without a
    // merge the cursor must not move, and kind 0 never merges.
    const int merged = mbhalfwidthkana(&cursor, &lead, &trail, c.kind);
    std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
    EXPECT_EQ(Hex(pair), c.pair) << c.kind << " " << std::hex << c.kana << " " << c.after;
    EXPECT_EQ(merged != 0, c.moved != 0);
    EXPECT_EQ(static_cast<size_t>(cursor - after.c_str()), c.moved);
  }

  // Every kana with each mark, against NFKC composition.
  for (int kana = 0xA6; kana <= 0xDD; ++kana) {
    for (int mark : {0xDE, 0xDF}) {
      const std::string text{static_cast<char>(kana), static_cast<char>(mark)};
      // The cursor starts on the mark byte, just after the kana.
      const char *cursor = text.c_str() + 1;
      int lead = kana, trail = 0;
      const int merged = mbhalfwidthkana(&cursor, &lead, &trail, QX_KANA_SHIFT_JIS);
      const auto composed = FullWidthByNfkc(text);
      // A two-byte result means NFKC composed kana and mark into one full-width character. Any
      // other result means they stay apart, and the converter must not merge them either.
      const bool one_character = composed && composed->size() == 2;
      EXPECT_EQ(merged != 0, one_character) << std::hex << kana << " " << mark;
      // The pair is compared only when both sides agree that a merge happens.
      if (one_character && merged) {
        EXPECT_EQ(Hex(std::string{static_cast<char>(lead), static_cast<char>(trail)}), Hex(*composed));
      }
    }
  }
}

TEST(CjkJapanese, LengthFunctionsPredictTheOutput) {
  struct {
    const char *text;
    size_t to_euc, to_sjis;
  } const cases[] = {
      {"", 0, 0},
      {"61 62", 2, 2},
      {"82 A0 B1 61", 5, 4},     // Shift_JIS: pair 2, kana 2, byte 1
      {"82 20", 2, 2},           // bad trail copied as two bytes
      {"82", 1, 1},              // lead at the end: written alone
      {"A4 A2 8E B1 61", 7, 4},  // EUC-JP: pair 2, 8E kana 1, byte 1
      {"8E 41", 2, 2},
      {"8F A1 A1", 4, 3},
      {"8E", 1, 1},
  };
  for (const auto &c : cases) {
    const std::string text = Bytes(c.text);
    // Each text is fed to both length functions whichever encoding it was written in, and both
    // must equal the actual conversion. For example, 8F A1 A1 is 4 bytes as Shift_JIS to EUC-JP (a
    // pair of 2 plus a kana widened to 2) but 3 as EUC-JP to Shift_JIS, matching "8F 81 40".
    EXPECT_EQ(mbsjistoeuclength(text.c_str()), c.to_euc) << c.text;
    EXPECT_EQ(mbeuctosjislength(text.c_str()), c.to_sjis) << c.text;
    EXPECT_EQ(mbsjistoeuclength(text.c_str()), Convert(mbsjistoeucstr, text).size()) << c.text;
    EXPECT_EQ(mbeuctosjislength(text.c_str()), Convert(mbeuctosjisstr, text).size()) << c.text;
  }
  // The all-positions text checks both functions on long input, once as Shift_JIS and once as its
  // EUC-JP form.
  const std::string all = AllJisAsSjis();
  EXPECT_EQ(mbsjistoeuclength(all.c_str()), Convert(mbsjistoeucstr, all).size());
  const std::string euc = Convert(mbsjistoeucstr, all);
  EXPECT_EQ(mbeuctosjislength(euc.c_str()), Convert(mbeuctosjisstr, euc).size());
  // Null input counts as zero length.
  EXPECT_EQ(mbsjistoeuclength(nullptr), 0u);
  EXPECT_EQ(mbeuctosjislength(nullptr), 0u);
}

TEST(CjkJapanese, CharacterLengths) {
  struct {
    int byte, euc, sjis;
  } const rows[] = {
      {0x00, 0, 0},  {0x01, 1, 1},  {0x41, 1, 1},  {0x7F, 1, 1},  {0x80, -1, -1}, {0x81, -1, 2},
      {0x8D, -1, 2}, {0x8E, 2, 2},  {0x8F, 3, 2},  {0x9F, -1, 2}, {0xA0, -1, -1}, {0xA1, 2, 1},
      {0xDF, 2, 1},  {0xE0, 2, 2},  {0xEF, 2, 2},  {0xF0, 2, -1}, {0xFE, 2, -1},  {0xFF, -1, -1},
  };
  for (const auto &r : rows) {
    // Each lead byte is followed only by terminators, so the length must come from the first byte
    // alone. 0 marks the terminator and -1 a byte that cannot start a character.
    const char text[3] = {static_cast<char>(r.byte), '\0', '\0'};
    EXPECT_EQ(mbeucjpcharlen(text), r.euc) << std::hex << r.byte;
    EXPECT_EQ(mbsjischarlen(text), r.sjis) << std::hex << r.byte;
  }
  // A null pointer gives 0, the same as an empty string.
  EXPECT_EQ(mbeucjpcharlen(nullptr), 0);
  EXPECT_EQ(mbsjischarlen(nullptr), 0);
}

}  // namespace
