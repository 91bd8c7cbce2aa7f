// convertStrExt hands the Japanese pairs and Big5 <-> EUC-TW to the kit's own
// converters: results that no general converter gives (ESC ( J, widened
// half-width katakana, the kit's Big5 rows) show the route was taken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cjk_test_support.h"
#include "qx/utl/charset.h"
#include "qx/utl/cjk.h"

namespace {

using cjktest::Bytes;
using cjktest::Hex;

std::string Convert(const std::string &text, CharsetCode from, CharsetCode to) {
  std::vector<char> out(3 * text.size() + 1, '\x7F');
  convertStrExt(text.c_str(), from, out.data(), to);
  return std::string(out.data());
}

TEST(CjkRoutes, ConvertStrExtUsesTheOwnConverters) {
  struct {
    CharsetCode from, to;
    const char *in, *out;
  } const cases[] = {
      {CS_SJIS, CS_EUC, "82 A0 B1", "A4 A2 8E B1"},
      {CS_EUC, CS_SJIS, "A4 A2 8E B1", "82 A0 B1"},
      {CS_SJIS, CS_2022_JP, "61 82 A0 62", "61 1B 24 42 24 22 1B 28 4A 62"},
      {CS_2022_JP, CS_SJIS, "1B 24 42 24 22 1B 28 42 61", "82 A0 61"},
      {CS_2022_JP, CS_EUC, "1B 24 42 24 22 0A 61", "A4 A2 0A 61"},
      {CS_EUC, CS_2022_JP, "8E B1 61", "1B 24 42 25 22 1B 28 4A 61"},
      {CS_BIG5, CS_EUC_H, "A1 F6 C6 A1 A3 E1", "A2 D8 8E A2 A6 A1 3F 3F"},
      {CS_EUC_H, CS_BIG5, "A2 D8 8E A2 41 A1", "A1 F6 3F 3F"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Hex(Convert(Bytes(c.in), c.from, c.to)), Hex(Bytes(c.out))) << c.from << "->" << c.to;
  }
}

// convertStrExt assumes three times the input plus one; Shift_JIS to
// ISO-2022-JP can need 4.5 times. The cut result still ends in single-byte
// mode and is the conversion of a prefix of the input.
TEST(CjkRoutes, CutIsoOutputStaysWhole) {
  std::string sjis;
  for (int i = 0; i < 20; ++i) sjis += "\xB1" "a";
  const size_t room = 3 * sjis.size() + 1;
  char *out = static_cast<char *>(std::malloc(room));
  convertStrExt(sjis.c_str(), CS_SJIS, out, CS_2022_JP);
  const std::string jis(out);
  std::free(out);
  ASSERT_LT(jis.size(), room);
  const size_t last_escape = jis.rfind('\x1B');
  ASSERT_NE(last_escape, std::string::npos);
  EXPECT_EQ(Hex(jis.substr(last_escape, 3)), "1B 28 4A");
  const std::string back = Convert(jis, CS_2022_JP, CS_EUC);
  std::vector<char> full_jis(5 * sjis.size() + 4), full_euc(5 * sjis.size() + 4);
  mbjistoeucstr(mbsjistojisstr(sjis.c_str(), full_jis.data()), full_euc.data());
  const std::string all(full_euc.data());
  EXPECT_LT(back.size(), all.size());
  EXPECT_EQ(all.compare(0, back.size(), back), 0) << Hex(back);
  EXPECT_GT(back.size(), all.size() / 2);
}

}  // namespace
