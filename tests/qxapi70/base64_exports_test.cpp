// The base64 exports of the API library agree with python3's base64 module
// byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qx/api/base64.h"
#include "subprocess.h"

namespace {

// Zero to three bytes cover each padding case; 57 input bytes fill one 76-character line of
// encodebytes, so 56, 57, 58, 113, 114, 115 and 171 sit on and around one, two and three full
// lines.
const size_t kLengths[] = {0, 1, 2, 3, 56, 57, 58, 113, 114, 115, 171, 1000};

std::string Data(size_t n) {
  std::string data;
  // This is the same formula as in the python script, so both sides encode identical bytes; for n
  // = 2 the bytes are 2 and 133.
  for (size_t i = 0; i < n; ++i) data += static_cast<char>((i * 131 + n) & 0xFF);
  return data;
}

// One python3 run for all lengths: per length a line "<encodebytes hex> <b64encode>".
std::vector<std::pair<std::string, std::string>> PythonEncodings() {
  std::string lengths;
  for (size_t n : kLengths) lengths += std::to_string(n) + ",";
  qxtest::ProcessResult r = qxtest::RunProcess(
      {"python3", "-c",
       "import base64\n"
       "for n in [" + lengths + "]:\n"
       "  d=bytes((i*131+n)&0xFF for i in range(n))\n"
       "  print(base64.encodebytes(d).hex(), base64.b64encode(d).decode())\n"});
  std::vector<std::pair<std::string, std::string>> out;
  size_t at = 0;
  // If python3 fails, nothing is parsed and the size assertion in the test fails instead of a
  // comparison.
  while (r.status == 0 && at < r.out.size()) {
    size_t eol = r.out.find('\n', at), space = r.out.find(' ', at);
    // The encodebytes output arrives as hex because its own newlines would break this line-by-line
    // parse; pairs of hex digits are turned back into bytes below.
    std::string hex = r.out.substr(at, space - at), lines;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) lines += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    out.emplace_back(lines, r.out.substr(space + 1, eol - space - 1));
    at = eol + 1;
  }
  return out;
}

TEST(Base64Exports, AgreeWithPython) {
  auto expected = PythonEncodings();
  ASSERT_EQ(sizeof kLengths / sizeof kLengths[0], expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    size_t n = kLengths[k];
    std::string data = Data(n);
    char *text = nullptr;
    ASSERT_EQ(0, Base64EncodeLines(reinterpret_cast<const unsigned char *>(data.data()),
                                   static_cast<uint32_t>(n), &text));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(expected[k].first, text) << n;

    unsigned char *bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(0, Base64Decode(expected[k].second.c_str(), &bytes, &length));
    EXPECT_EQ(data, std::string(reinterpret_cast<char *>(bytes), length)) << n;
    std::free(bytes);
    ASSERT_EQ(0, Base64Decode(text, &bytes, &length));
    EXPECT_EQ(data, std::string(reinterpret_cast<char *>(bytes), length)) << n;
    std::free(bytes);
    std::free(text);
  }
}

TEST(Base64Exports, EmptyAndNullTexts) {
  unsigned char *bytes = nullptr;
  // Preset to 5 so the check shows that the decoder writes zero rather than leaving the length as
  // it was.
  uint32_t length = 5;
  ASSERT_EQ(0, Base64Decode("", &bytes, &length));
  EXPECT_EQ(0u, length);
  std::free(bytes);
  ASSERT_EQ(0, Base64Decode(nullptr, &bytes, &length));
  EXPECT_EQ(0u, length);
  std::free(bytes);
  char *text = nullptr;
  ASSERT_EQ(0, Base64EncodeLines(nullptr, 0, &text));
  EXPECT_STREQ("", text);
  std::free(text);
}

}  // namespace
