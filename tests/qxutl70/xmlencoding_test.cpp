// The XML declaration's encoding (rewritten and read) and currency lists as
// backslash-separated text, both ways.
#include "qx/utl/xmlencoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the client character set as a test found it.
struct ClientCharset {
  // InitMbutilExt returns the code that was in force before, and the destructor restores it, so a
  // test can switch the client character set without changing what later tests see.
  explicit ClientCharset(CharsetCode code) : before(InitMbutilExt(code)) {}
  ~ClientCharset() { InitMbutilExt(before); }
  CharsetCode before;
};

std::string SetEncoding(const char *text, CharsetCode code, bool *made) {
  // out starts as a non-null dummy pointer, so a call that makes no text must visibly set it to
  // null, and made records which of the two happened.
  char *out = reinterpret_cast<char *>(1);
  mbxmlsetencoding(text, code, &out);
  *made = out != nullptr;
  std::string s = out ? out : "";
  // The new text comes from mbxmlsetencoding and is released here with free; when the call made
  // nothing, out is null and free does nothing.
  std::free(out);
  return s;
}

TEST(XmlSetEncoding, RewritesTheDoubleQuotedValue) {
  const std::string pad80(80, ' ');
  // The code picks the name written: in these rows 65 gives utf-8, 14 gives windows-1250, 1 gives
  // windows-1252 and 5 gives shift_jis. The new name may be longer than the old one, which is
  // replaced whole.
  const struct {
    const char *name;
    std::string text;
    CharsetCode code;
    const char *expected;  // nullptr: no new text
  } cases[] = {
      {"utf-8, space before the mark stays, line break after it stays",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<root/>", 65,
       "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<root/>"},
      {"iso-8859-2 written as windows-1250, spaces after the mark dropped",
       "<?xml version=\"1.0\" encoding=\"x\"?>   <a>\xC3\xA9</a>", 14,
       "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>\xC3\xA9</a>"},
      {"iso-8859-1 written as windows-1252, other attributes kept",
       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?> <r/>", 1,
       "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?><r/>"},
      {"a longer name than the old one", "<?xml version=\"1.0\" encoding=\"\"?>", 5,
       "<?xml version=\"1.0\" encoding=\"shift_jis\"?>"},
      {"single quotes are not recognised", "<?xml version='1.0' encoding='ISO-8859-1'?><r/>", 65, nullptr},
      {"mark beyond the first 80 bytes", "<?xml version=\"1.0\" encoding=\"utf-8\"" + pad80 + "?><r/>", 65, nullptr},
      {"no declaration", "<root encoding=\"x\"?>", 65, nullptr},
      {"no encoding", "<?xml version=\"1.0\"?><r/>", 65, nullptr},
      {"no closing quote", "<?xml version=\"1.0\" encoding=\"utf-8?>", 65, nullptr},
      {"empty text", "", 65, nullptr},
  };
  // Only a double-quoted encoding value is rewritten, and only in a declaration whose "?>" falls
  // within the first 80 bytes. A space before the "?>" mark stays, spaces after it go and a line
  // break after it stays, and other attributes and the body are copied as they are.
  for (const auto &c : cases) {
    bool made = false;
    std::string got = SetEncoding(c.text.c_str(), c.code, &made);
    // made must be false exactly when a row expects no text, so nullptr rows also check that
    // nothing was allocated.
    EXPECT_EQ(made, c.expected != nullptr) << c.name;
    if (c.expected) {
      EXPECT_EQ(got, c.expected) << c.name;
    }
  }
}

TEST(XmlSetEncoding, AbsentArguments) {
  bool made = true;
  // A null text sets the output pointer to null.
  SetEncoding(nullptr, 65, &made);
  EXPECT_FALSE(made);
  mbxmlsetencoding("<?xml version=\"1.0\" encoding=\"x\"?>", 65, nullptr);  // must not crash
}

// Reading is looser than rewriting. A byte-order mark and white space may come before the
// declaration, "xml" may be upper case, values may use either quote and white space may surround
// the equals sign. The scan gives up at the end of the declaration, at a missing equals sign or at
// an unquoted value.
TEST(XmlGetEncoding, ReadsTheFirstEncodingPseudoAttribute) {
  // 325 bytes is the longest value read and one more gives the empty result. The limit holds for
  // every pseudo-attribute scanned before encoding, so an overlong version hides a valid encoding.
  const std::string v325(325, 'v'), v326(326, 'v');
  const struct {
    const char *name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"byte-order mark and white space first", "\xEF\xBB\xBF  \n\t<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>",
       "Shift_JIS"},
      {"upper-case xml, single quotes", "<?XML version='1.0' encoding='utf-8'?>", "utf-8"},
      {"spaces around the equals sign", "<?xml version = \"1.0\"  encoding =\n \"EUC-JP\" ?>", "EUC-JP"},
      {"mixed quotes in one declaration", "<?xml version='1.0' encoding=\"a'b\"?>", "a'b"},
      {"value of 325 bytes", "<?xml encoding=\"" + v325 + "\"?>", v325},
      {"value of 326 bytes", "<?xml encoding=\"" + v326 + "\"?>", ""},
      {"version longer than 325 bytes hides the encoding",
       "<?xml version=\"" + v326 + "\" encoding=\"utf-8\"?>", ""},
      {"no encoding", "<?xml version=\"1.0\" standalone=\"yes\"?>", ""},
      {"encoding after the end of the declaration", "<?xml version=\"1.0\"?> encoding=\"utf-8\"", ""},
      {"missing equals sign", "<?xml version \"1.0\" encoding=\"utf-8\"?>", ""},
      {"unquoted value", "<?xml version=1.0 encoding=\"utf-8\"?>", ""},
      {"unterminated value", "<?xml encoding=\"utf-8?>", ""},
      {"not a declaration", "<root encoding=\"utf-8\"/>", ""},
      {"declaration not at the start", "x<?xml encoding=\"utf-8\"?>", ""},
      {"cut after the name", "<?xml encoding", ""},
  };
  for (const auto &c : cases) {
    char out[QX_XML_ENCODING_ROOM + 8];
    // out has 8 bytes more than QX_XML_ENCODING_ROOM and is filled with 'X' first, so reading it
    // as a C string checks that every result, failures included, is terminated.
    std::memset(out, 'X', sizeof out);
    mbxmlgetencoding(c.text.c_str(), out);
    EXPECT_EQ(std::string(out), c.expected) << c.name;
  }
}

TEST(XmlGetEncoding, AbsentArguments) {
  char out[QX_XML_ENCODING_ROOM];
  std::memset(out, 'X', sizeof out);
  mbxmlgetencoding(nullptr, out);
  // A null text still clears the output to the empty string.
  EXPECT_EQ(out[0], '\0');
  mbxmlgetencoding("<?xml encoding=\"utf-8\"?>", nullptr);  // must not crash
}

// The code fills the field; a 3-letter code keeps its terminator.
QXCurrencyDetailStruct Item(const char *code, int32_t precision) {
  // Zeroing the item first means a shorter code is followed by zeros. A code that fills
  // QX_MAX_CURRENCY_CODE_SIZE bytes has no zero after it, and the writer stops at the field size,
  // as the ABCD row shows.
  QXCurrencyDetailStruct item = {};
  std::memcpy(item.currencyCode, code, strnlen(code, QX_MAX_CURRENCY_CODE_SIZE));
  item.precision = precision;
  return item;
}

TEST(CurrencyListToString, WritesCountAndItems) {
  std::vector<QXCurrencyDetailStruct> two = {Item("USD", 2), Item("JPY", 0)};
  std::vector<QXCurrencyDetailStruct> odd = {Item("EUR", -3), Item("ABCD", 7)};  // ABCD fills the field
  // The text is the count, then each code and precision, each followed by a backslash, and then a
  // zero. On success offset ends on that zero: from 0, the 14 characters of "2\USD\2\JPY\0\" leave
  // offset at 14, and the ABCD row gives 16.
  const struct {
    const char *name;
    const std::vector<QXCurrencyDetailStruct> *items;
    int offset;
    int size;
    int result;
    std::string text;  // all size bytes
    int offset_after;
  } cases[] = {
      {"two items", &two, 0, 16, 0, std::string("2\\USD\\2\\JPY\\0\\\0\0", 16), 14},
      {"exact fit", &two, 0, 15, 0, std::string("2\\USD\\2\\JPY\\0\\\0", 15), 14},
      {"one byte short: cleared", &two, 0, 14, -3, std::string(14, '\0'), 0},
      {"items that do not fit: cleared", &two, 0, 10, -3, std::string(10, '\0'), 0},
      {"bytes before the offset are cleared", &two, 3, 20, 0, std::string("\0\0\0" "2\\USD\\2\\JPY\\0\\\0\0\0", 20),
       17},
      {"negative precision, code filling its field", &odd, 0, 20, 0,
       std::string("2\\EUR\\-3\\ABCD\\7\\\0\0\0\0", 20), 16},
      {"offset + 5 not below size", &two, 10, 15, -3, std::string(15, '\0'), 10},
      {"negative offset", &two, -1, 15, -3, std::string(15, '\0'), -1},
  };
  for (const auto &c : cases) {
    QXCurrencyDetailList list = {static_cast<uint32_t>(c.items->size()),
                                 const_cast<QXCurrencyDetailStruct *>(c.items->data())};
    // The buffer has 8 extra 'X' bytes after size. They must stay 'X', which shows nothing is
    // written past size, while all size bytes, those before the offset included, are compared.
    std::vector<char> buffer(static_cast<size_t>(c.size) + 8, 'X');  // the tail stays untouched
    int offset = c.offset;
    // On success every buffer byte outside the text is zero. On -3 all size bytes are zeroed and
    // offset keeps its value, as the rows with offsets 0, 10 and -1 show. Offset 10 with size 15
    // fails before writing because 10 + 5 is not below 15.
    EXPECT_EQ(currencylisttostring(&list, &offset, c.size, buffer.data()), c.result) << c.name;
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(c.size)), c.text) << c.name;
    EXPECT_EQ(std::string(buffer.data() + c.size, 8), std::string(8, 'X')) << c.name;
    EXPECT_EQ(offset, c.offset_after) << c.name;
  }
}

TEST(CurrencyListToString, EmptyAbsentAndBadArguments) {
  char buffer[8];
  std::memset(buffer, 'X', sizeof buffer);
  QXCurrencyDetailList empty = {0, nullptr};
  int offset = 2;
  // An empty list writes "0\" at offset 2 and moves offset to its zero at 4; the two bytes before
  // the offset are zeroed too.
  EXPECT_EQ(currencylisttostring(&empty, &offset, 8, buffer), 0);
  EXPECT_EQ(std::string(buffer, 8), std::string("\0\0" "0\\\0\0\0\0", 8));
  EXPECT_EQ(offset, 4);

  std::memset(buffer, 'X', sizeof buffer);
  offset = 7;
  // A null list still returns 0 but writes no text: the buffer is only zeroed and offset stays at
  // 7.
  EXPECT_EQ(currencylisttostring(nullptr, &offset, 8, buffer), 0);
  EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
  EXPECT_EQ(offset, 7);

  // A null buffer, a null offset pointer and a size of 0 are each refused with -3.
  EXPECT_EQ(currencylisttostring(&empty, &offset, 8, nullptr), -3);
  EXPECT_EQ(currencylisttostring(&empty, nullptr, 8, buffer), -3);
  EXPECT_EQ(currencylisttostring(&empty, &offset, 0, buffer), -3);
  QXCurrencyDetailList missing = {3, nullptr};
  offset = 0;
  // A count of 3 with a null items array is refused; the items are not read.
  EXPECT_EQ(currencylisttostring(&missing, &offset, 8, buffer), -3);
}

struct Parsed {
  int result;
  std::vector<std::pair<std::string, int32_t>> items;
};

Parsed Parse(const char *text) {
  // The list starts with a count of 77 and a dummy pointer, so a parse that fails to overwrite
  // both is noticed; an empty result must set items to null.
  QXCurrencyDetailList list = {77, reinterpret_cast<QXCurrencyDetailStruct *>(8)};
  Parsed p;
  p.result = stringtocurrencylist(text, &list);
  if (list.count == 0) {
    EXPECT_EQ(list.items, nullptr);
  }
  for (uint32_t i = 0; i < list.count; ++i) {
    // Every parsed code ends by its fourth byte, so codes are cut to three bytes, "EUROS" to "EUR"
    // below.
    EXPECT_EQ(list.items[i].currencyCode[3], '\0');
    p.items.emplace_back(list.items[i].currencyCode, list.items[i].precision);
  }
  // items are released with free; a null pointer from an empty result is also fine there.
  std::free(list.items);
  return p;
}

using Items = std::vector<std::pair<std::string, int32_t>>;

// Parsing reads the count, then pairs of code and precision, and returns 0 with the pairs read so
// far when a precision is missing. A negative count gives no items, a count above the pairs
// present is no error, and an overflowing count still reads the pairs. A precision beyond int32_t
// is held at 2147483647, and a missing final backslash is accepted. Only a text without a numeric
// count gives 402.
TEST(StringToCurrencyList, ReadsItemsAndStopsAtTheFirstMissingField) {
  const struct {
    const char *text;
    int result;
    Items items;
  } cases[] = {
      {"2\\USD\\2\\JPY\\0\\", 0, {{"USD", 2}, {"JPY", 0}}},
      {"0\\", 0, {}},
      {"-1\\USD\\2\\", 0, {}},
      {"1\\EUR\\-3\\", 0, {{"EUR", -3}}},
      {"1\\EUROS\\4\\", 0, {{"EUR", 4}}},
      {"1\\\\5\\", 0, {{"", 5}}},
      {"1\\USD\\2", 0, {{"USD", 2}}},
      {"1\\USD\\99999999999\\", 0, {{"USD", 2147483647}}},
      {"3\\USD\\2\\", 0, {{"USD", 2}}},
      {"2\\USD\\2\\JPY", 0, {{"USD", 2}}},
      {"2\\USD\\2\\JPY\\", 0, {{"USD", 2}}},
      {"99999999999\\A\\1\\B\\2\\", 0, {{"A", 1}, {"B", 2}}},
      {"2\\", 0, {}},
      {"USD", 402, {}},
      {"", 402, {}},
  };
  for (const auto &c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(p.result, c.result) << c.text;
    EXPECT_EQ(p.items, c.items) << c.text;
  }
}

TEST(StringToCurrencyList, AbsentArguments) {
  // A null text and a null list both give 402.
  EXPECT_EQ(Parse(nullptr).result, 402);
  EXPECT_EQ(stringtocurrencylist("1\\USD\\2\\", nullptr), 402);
}

TEST(StringToCurrencyList, CodesKeepWholeUtf8Characters) {
  ClientCharset utf8(CS_UTF8);
  // Under the UTF-8 client character set codes are cut on character boundaries. A three-byte
  // character fills a code alone, and after "a" the next three-byte character would cross the
  // limit, so it is dropped whole, leaving "a".
  EXPECT_EQ(Parse("2\\\xE2\x82\xAC\\2\\a\xE2\x82\xAC\\3\\").items,
            (Items{{"\xE2\x82\xAC", 2}, {"a", 3}}));
}

TEST(CurrencyList, TextWrittenReadsBack) {
  std::vector<QXCurrencyDetailStruct> items = {Item("USD", 2), Item("JPY", 0), Item("BHD", -3)};
  QXCurrencyDetailList list = {3, items.data()};
  char buffer[64];
  int offset = 0;
  // Writing three items, one with a negative precision, into 64 bytes and parsing the result gives
  // the same items back in the same order.
  ASSERT_EQ(currencylisttostring(&list, &offset, sizeof buffer, buffer), 0);
  EXPECT_EQ(Parse(buffer).items, (Items{{"USD", 2}, {"JPY", 0}, {"BHD", -3}}));
}

}  // namespace
