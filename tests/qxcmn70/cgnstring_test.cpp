// CGNString: byte and character views of one text, in UTF-8 (made the
// process code set for these tests) and in Shift_JIS, where a trail byte may
// equal an ASCII character.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "qx/cmn/cgnlist.h"
#include "qx/cmn/cgnstring.h"
#include "qx/cmn/mbutil.h"

namespace {

// A gtest environment whose SetUp runs once before the first test, so every test starts with the
// multibyte layer initialised and UTF-8 as its code set; tests that switch the code set restore it
// themselves.
class Utf8CodeSet : public ::testing::Environment {
 public:
  void SetUp() override {
    InitMbutil();
    InitMbutilExt(CS_UTF8);
  }
};
::testing::Environment *const kUtf8 = ::testing::AddGlobalTestEnvironment(new Utf8CodeSet);

// Copies exactly GetLength bytes rather than reading up to a NUL, so each comparison checks the
// byte length the string reports as well as its bytes.
std::string S(const CGNString &s) { return std::string(static_cast<const char *>(s), s.GetLength()); }

TEST(CGNString, EmptyStatesAndAssignment) {
  CGNString s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(static_cast<const char *>(s), "");
  // A null pointer compares equal to an empty string, and Number on an empty string gives 0 where
  // "12ab" gives its leading digits, 12.
  EXPECT_TRUE(s == static_cast<const char *>(nullptr));
  EXPECT_EQ(s.Number(), 0);
  s = "12ab";
  EXPECT_EQ(s.Number(), 12);
  // Self-assignment through a reference must leave the text as it was, which the next check
  // confirms.
  CGNString &same = s;  // assigned to itself, through a second name
  s = same;
  EXPECT_EQ(S(s), "12ab");
  // The source points two bytes into the buffer that the assignment replaces, so the text has to
  // be read before that buffer is overwritten; the expected "ab" shows it survives.
  s = static_cast<const char *>(s) + 2;  // a text inside the string's own buffer
  EXPECT_EQ(S(s), "ab");
  // Appending the string to itself reads the buffer that the append grows: "ab" becomes "abab".
  s += s;
  EXPECT_EQ(S(s), "abab");
  s += 'c';
  // Appending a null pointer adds nothing, so only the 'c' from the line above shows in "ababc".
  s += static_cast<const char *>(nullptr);
  EXPECT_EQ(S(s), "ababc");
  // Sixteen-bit units ending in 0; appending them converts 0xE9 (é) into its two UTF-8 bytes C3 A9
  // in the process code set.
  const unsigned short wide[] = {0x78, 0xE9, 0};
  s += wide;
  EXPECT_EQ(S(s), "ababcx\xC3\xA9");
  CGNString copy(s);
  EXPECT_TRUE(copy == s);
  s.Clear();
  EXPECT_EQ(s.GetLength(), 0u);
  EXPECT_TRUE(s != copy);
  s = static_cast<const char *>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  CGNString fromNull(static_cast<const char *>(nullptr));
  EXPECT_TRUE(fromNull.IsEmpty());
  // The count of 100 is larger than the text, yet the copy stops at the terminator of "ab".
  CGNString sized("ab", 100);
  EXPECT_EQ(S(sized), "ab");
}

TEST(CGNString, GrowingBufferKeepsTheTextWithAndWithoutDoubling) {
  for (unsigned char doubling : {0, 1}) {
    CGNString s;
    // A three-byte first buffer makes the 200 one-byte appends regrow it many times; the loop runs
    // once without doubling and once with it, and both must keep every earlier byte.
    s.AllocateBuffer(3, doubling);
    std::string expect;
    for (int i = 0; i < 200; ++i) {
      s += static_cast<char>('a' + i % 26);
      expect += static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(S(s), expect);
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
  }
}

TEST(CGNString, CharacterTestsOnIndexesAndWholeText) {
  CGNString empty, abc("abc"), digits("123"), mixed("aB1 ;");
  // On an empty string, index -1 gives true for the alpha and space tests and false for the digit
  // and punctuation tests; IsAlpha on the whole empty text is false.
  EXPECT_TRUE(empty.IsAlphaAt(-1));
  EXPECT_TRUE(empty.IsSpaceAt(-1));
  EXPECT_FALSE(empty.IsDigitAt(-1));
  EXPECT_FALSE(empty.IsPunctAt(-1));
  EXPECT_FALSE(empty.IsAlpha());
  // Index 3 is past the end of "abc" and -2 is not accepted, while -1 tests the whole text.
  EXPECT_FALSE(abc.IsAlphaAt(3));
  EXPECT_FALSE(abc.IsAlphaAt(-2));
  EXPECT_TRUE(abc.IsAlphaAt(-1));
  // IsAlpha accepts the digit in "abc1" but rejects the space in "ab c".
  EXPECT_TRUE(CGNString("abc1").IsAlpha());
  EXPECT_FALSE(CGNString("ab c").IsAlpha());
  EXPECT_TRUE(digits.IsDigitAt(-1));
  EXPECT_TRUE(digits.IsNumAt(2));
  EXPECT_FALSE(digits.IsNumAt(3));
  struct Row {
    // A pointer to a character test, so one table drives every test against "aB1 ;": index 0 'a',
    // 1 'B', 2 '1', 3 ' ', 4 ';'.
    unsigned char (CGNString::*test)(int) const;
    int index;
    bool expect;
  } rows[] = {
      {&CGNString::IsLowerAt, 0, true},  {&CGNString::IsUpperAt, 1, true},  {&CGNString::IsDigitAt, 2, true},
      {&CGNString::IsSpaceAt, 3, true},  {&CGNString::IsPunctAt, 4, true},  {&CGNString::IsXDigitAt, 0, true},
      {&CGNString::IsAlphaNumAt, 3, false}, {&CGNString::IsPrintAt, -1, true}, {&CGNString::IsUpperAt, 0, false},
  };
  // The tests return unsigned char, so the result is turned into a bool before it is compared.
  for (const auto &row : rows) EXPECT_EQ((mixed.*row.test)(row.index) != 0, row.expect) << row.index;
  CGNString accented("\xC3\xA9t\xC3\xA9");  // UTF-8 é t é
  // Indexes count characters, so index 2 is the second é even though it starts at byte 3.
  EXPECT_TRUE(accented.IsAlphaAt(2));
  EXPECT_TRUE(accented.CompareMultiByteAt(0, "\xC3\xA9"));
  EXPECT_TRUE(accented.CompareSingleByteAt(1, 't'));
  // Character 0 is the two-byte é, so a one-byte comparison with its lead byte fails.
  EXPECT_FALSE(accented.CompareSingleByteAt(0, '\xC3'));
}

TEST(CGNString, CharacterPositionsCountCharactersNotBytes) {
  CGNString s("h\xC3\xA9llo");  // hello with é
  // Six bytes but five characters, because é takes two bytes.
  EXPECT_EQ(s.GetLength(), 6u);
  EXPECT_EQ(s.GetNumChars(), 5u);
  // Find returns a character index: the first 'l' is byte 3 but character 2.
  EXPECT_EQ(s.Find("l"), 2);
  EXPECT_EQ(s.StrChr(3, 'l'), 3);
  EXPECT_EQ(s.ReverseFind("l"), 3);
  CGNString out;
  s.SubStr(out, 1, 2);
  EXPECT_EQ(S(out), "\xC3\xA9l");
  s.LeftString(out, 2);
  EXPECT_EQ(S(out), "h\xC3\xA9");
  s.RightString(out, 3);
  EXPECT_EQ(S(out), "llo");
  // A count past the end gives back the whole text.
  s.RightString(out, 99);
  EXPECT_EQ(S(out), S(s));
  // Start 5 equals the character count, so nothing is left to take.
  s.SubStr(out, 5, -1);
  EXPECT_TRUE(out.IsEmpty());
  char c[8];
  // The character's bytes are written into c and c is returned; index 5 is past the end and gives
  // "".
  EXPECT_STREQ(s.GetCodePageCharAt(1, c), "\xC3\xA9");
  EXPECT_STREQ(s.GetCodePageCharAt(5, c), "");
  EXPECT_EQ(s.GetAt(0), 'h');
  // Reading past the end gives '\0' instead of failing.
  EXPECT_EQ(s.GetAt(9), '\0');
  CGNString upper(s);
  upper.ToUpper();
  // ToUpper maps é (C3 A9) to É (C3 89) and leaves the byte count at 6.
  EXPECT_EQ(S(upper), "H\xC3\x89LLO");
  // ToLower with an index lowers only that one character.
  upper.ToLower(0);
  EXPECT_EQ(S(upper), "h\xC3\x89LLO");
  upper.ToLower(7);  // outside the text: nothing changes
  EXPECT_EQ(S(upper), "h\xC3\x89LLO");
  EXPECT_TRUE(upper.IsEqualNoCase(s));
  // ß is not matched against "SS": the comparison never expands one character into two.
  EXPECT_FALSE(CGNString("stra\xC3\x9F" "e").IsEqualNoCase(CGNString("STRASSE")));
  // Replacing the one-byte 'h' with the two-byte ü makes the text one byte longer; index 5 is past
  // the end and returns false.
  EXPECT_TRUE(s.SetCodePageCharAt(0, "\xC3\xBC"));
  EXPECT_EQ(S(s), "\xC3\xBC\xC3\xA9llo");
  EXPECT_FALSE(s.SetCodePageCharAt(5, "x"));
  s.SetAt(4, 'O');
  EXPECT_EQ(S(s), "\xC3\xBC\xC3\xA9llO");
  // SetAt2 writes the two bytes that ü held, so the text drops to six one-byte and one two-byte
  // characters, and the count below is taken again from the bytes.
  s.SetAt2(0, 'X');  // a byte write frees the wide copy
  s.SetAt2(1, 'Y');
  EXPECT_EQ(S(s), "XY\xC3\xA9llO");
  EXPECT_EQ(s.GetNumChars(), 6u);
  // Truncate counts characters: three characters keep X, Y and é, four bytes in all.
  s.Truncate(3);
  EXPECT_EQ(S(s), "XY\xC3\xA9");
  // TruncateAt cuts at the first occurrence; when the character is absent, as with 'q', nothing
  // changes.
  s.TruncateAt("\xC3\xA9");
  EXPECT_EQ(S(s), "XY");
  s.TruncateAt('q');
  EXPECT_EQ(S(s), "XY");
  EXPECT_LT(CGNString("apple").Collate(CGNString("banana")), 0);
  EXPECT_EQ(CGNString("same").Collate(CGNString("same")), 0);
}

// The wide copy, and every count and cut made on it, follow the C
// library's code set (LC_CTYPE, what mbstowcs reads), whatever code set the
// multibyte layer chose from the thread's locale (windows-1252 for English):
// in a UTF-8 process "\u00e9" is one character of two bytes. Under the C
// locale, whose code set is ASCII, the multibyte layer's code set holds.
TEST(CGNString, CountsAndCutsFollowTheProcessCodeSet) {
  // Each row pairs a C library locale with a text and the character count, left two, right one and
  // upper-case results expected under it.
  struct Row {
    const char *locale, *text;
    unsigned chars;
    const char *left2, *right1, *upper;
  } rows[] = {
      {"C.UTF-8", "h\xC3\xA9llo", 5, "h\xC3\xA9", "o", "H\xC3\x89LLO"},
      {"en_US.UTF-8", "h\xC3\xA9llo", 5, "h\xC3\xA9", "o", "H\xC3\x89LLO"},
      {"C.UTF-8", "\xC3\xA4 \xE6\x96\x87", 3, "\xC3\xA4 ", "\xE6\x96\x87", "\xC3\x84 \xE6\x96\x87"},
      {"en_US.UTF-8", "\xF0\x9F\x98\x80x\xC3\xA9", 4, "\xF0\x9F\x98\x80", "\xC3\xA9", "\xF0\x9F\x98\x80X\xC3\x89"},
      {"en_US.ISO-8859-1", "h\xE9llo", 5, "h\xE9", "o", "H\xC9LLO"},
      {"C", "h\xE9llo", 5, "h\xE9", "o", "H\xC9LLO"},
  };
  // Switching the multibyte layer to the western code set means the UTF-8 rows can pass only if
  // counts follow LC_CTYPE; the returned earlier code set is restored at the end.
  const int before = InitMbutilExt(CS_WESTERN);
  for (const Row &r : rows) {
    // A locale the system lacks counts as a failure, but the loop goes on to test the remaining
    // rows.
    if (std::setlocale(LC_ALL, r.locale) == nullptr) {
      ADD_FAILURE() << "locale " << r.locale << " is missing (scripts/deps.sh generates it)";
      continue;
    }
    CGNString s(r.text);
    EXPECT_EQ(s.GetNumChars(), r.chars) << r.locale << " " << r.text;
    CGNString out;
    s.LeftString(out, 2);
    EXPECT_EQ(S(out), r.left2) << r.locale << " " << r.text;
    s.RightString(out, 1);
    EXPECT_EQ(S(out), r.right1) << r.locale << " " << r.text;
    CGNString upper(s);
    upper.ToUpper();
    EXPECT_EQ(S(upper), r.upper) << r.locale << " " << r.text;
  }
  // Puts back the C locale and the earlier code set so later tests start from the same state.
  std::setlocale(LC_ALL, "C");
  InitMbutilExt(before);
}

TEST(CGNString, ByteChangesAreSeenByTheNextCharacterOperation) {
  CGNString s("abc");
  // Find builds the wide copy; the append on the next line must make the next character operation
  // see the new bytes and not the stale copy.
  EXPECT_EQ(s.Find("c"), 2);  // makes the wide copy
  s += "d\xC3\xA9";
  EXPECT_EQ(s.Find("d"), 3);
  EXPECT_EQ(s.GetNumChars(), 5u);
  // Dropping the first byte leaves "bcdé", so 'd' moves to character 2.
  s.SubStrInBytes(1, -1);
  EXPECT_EQ(s.Find("d"), 2);
  s = "xyz";
  EXPECT_EQ(s.Find("d"), -1);
  EXPECT_TRUE(s.IsAlphaAt(-1));
  // CopyNBytes replaces the text, so the whole-text digit test now holds where the alpha test held
  // before.
  s.CopyNBytes("12", 2);
  EXPECT_TRUE(s.IsDigitAt(-1));
  CGNString copy(s);  // a copy keeps an equal wide copy
  EXPECT_EQ(copy.Find("2"), 1);
}

TEST(CGNString, ByteSubstrings) {
  CGNString abc("abc"), out;
  // A byte count past the end is clamped to the whole text, and a count of 0 gives an empty
  // result.
  abc.LeftStringInBytes(out, 10);
  EXPECT_EQ(S(out), "abc");
  abc.LeftStringInBytes(out, 0);
  EXPECT_TRUE(out.IsEmpty());
  abc.LeftStringInBytes(out, 2);
  EXPECT_EQ(S(out), "ab");
  abc.RightStringInBytes(out, 2);
  EXPECT_EQ(S(out), "bc");
  abc.RightStringInBytes(out, 5);
  EXPECT_EQ(S(out), "abc");
  struct Row {
    unsigned start;
    int count;
    const char *expect;
  } rows[] = {{5, 2, ""}, {3, 1, ""}, {1, 1, "b"}, {1, -1, "bc"}, {1, 10, "bc"}, {0, 0, ""}};
  for (const auto &row : rows) {
    CGNString s("abc");
    s.SubStrInBytes(row.start, row.count);
    EXPECT_EQ(S(s), row.expect) << row.start << "," << row.count;
    EXPECT_EQ(s.GetLength(), std::strlen(row.expect));
  }
  char buffer[4];
  // GetString copies at most size - 1 bytes and a terminator and returns the bytes copied:
  // "abcdef" into four bytes gives "abc" and 3.
  EXPECT_EQ(CGNString("abcdef").GetString(buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(CGNString().GetString(buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  // A size of 0 returns 0.
  EXPECT_EQ(abc.GetString(buffer, 0), 0u);
}

// Shift_JIS: A, HIRAGANA A (82 A0), B; and the kanji 95 5C, whose trail byte
// is a backslash.
class ShiftJis : public ::testing::Test {
 protected:
  // Keeps the returned earlier code set so TearDown can restore it, leaving later tests in UTF-8.
  void SetUp() override { previous_ = InitMbutilExt(5); }
  void TearDown() override { InitMbutilExt(previous_); }
  int previous_ = 0;
};

TEST_F(ShiftJis, CutsAndSearchesNeverSplitADoubleByteCharacter) {
  CGNString s("A\x82\xA0" "B"), out;
  EXPECT_EQ(s.GetLength(), 4u);
  // Bytes are A, 82, A0, B: four bytes, three characters, and 'B' is character 2.
  EXPECT_EQ(s.GetNumChars(), 3u);
  EXPECT_EQ(s.Find("B"), 2);
  // Two bytes would end on the lead byte 82, so the cut goes back to "A".
  s.LeftStringInBytes(out, 2);
  EXPECT_EQ(S(out), "A");
  s.RightStringInBytes(out, 2);  // the cut falls inside the double-byte character
  EXPECT_EQ(S(out), "B");
  s.SubStr(out, 1, 1);
  EXPECT_EQ(S(out), "\x82\xA0");
  // Three bytes leave room for two before the terminator, and the second would be the lead byte
  // alone, so only "A" is copied and 1 is returned.
  char buffer[3];
  EXPECT_EQ(s.GetString(buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "A");

  // Bytes 95 5C 5C 78: the first 5C is the kanji's trail byte and the second is the real
  // separator.
  CGNString path("\x95\x5C\\x"), dir, file;
  CGNStringList parts;
  // Split must skip the trail byte and break only at the real backslash, giving exactly two parts.
  path.Split(parts, "\\");
  ASSERT_EQ(parts.GetCount(), 2);
  EXPECT_EQ(S(*parts.GetItem(0)), "\x95\x5C");
  EXPECT_EQ(S(*parts.GetItem(1)), "x");
  path.SplitFilePath(dir, file);
  EXPECT_EQ(S(dir), "\x95\x5C");
  EXPECT_EQ(S(file), "x");
  CGNString kanji("\x95\x5C");
  // Replace finds no backslash, because the only 5C is a trail byte, so the kanji is left whole.
  kanji.Replace("\\", "/");
  EXPECT_EQ(S(kanji), "\x95\x5C");
  CGNString copy;
  copy.CopyUntil("\x95\x5C\\rest", '\\');
  EXPECT_EQ(S(copy), "\x95\x5C");
}

TEST(CGNString, Trimming) {
  struct Row {
    // A pointer to a trim member, so each row runs the same checks against " \t a \t ".
    void (CGNString::*trim)(CGNString &) const;
    const char *expect;
  } rows[] = {{&CGNString::LeftTrim, "\t a \t "},         {&CGNString::LeftTrimWithTab, "a \t "},
              {&CGNString::RightTrim, " \t a \t"},        {&CGNString::RightTrimWithTab, " \t a"},
              {&CGNString::LeftRightTrim, "\t a \t"}};
  for (const auto &row : rows) {
    // Without "WithTab" only spaces are removed, and removal stops at the first tab; the WithTab
    // forms remove tabs too.
    CGNString source(" \t a \t "), out;
    (source.*row.trim)(out);
    EXPECT_EQ(S(out), row.expect);
    EXPECT_EQ(S(source), " \t a \t ");
    (source.*row.trim)(source);  // in place
    EXPECT_EQ(S(source), row.expect);
  }
}

TEST(CGNString, SearchSpans) {
  CGNString s("abcabc");
  // A start at the length (6) or below zero finds nothing; a start of 3 finds the second 'c' at 5.
  EXPECT_EQ(s.Find("c", 6), -1);
  EXPECT_EQ(s.Find("c", -1), -1);
  EXPECT_EQ(s.Find("c", 3), 5);
  EXPECT_EQ(s.Find("x"), -1);
  EXPECT_EQ(s.Find(static_cast<const char *>(nullptr)), -1);
  EXPECT_EQ(s.FindFirstOf(CGNString("c")), 2);
  // FindFirstOf gives the length, 6, when nothing matches or the start is past the end, where Find
  // gives -1.
  EXPECT_EQ(s.FindFirstOf(CGNString("xyz")), 6);
  EXPECT_EQ(s.FindFirstOf(CGNString("a"), 9), 6);
  // FindFirstNotOf skips the leading 'a' and 'b' and stops at 'c' (2); when every character is in
  // the set it also gives the length.
  EXPECT_EQ(s.FindFirstNotOf(CGNString("ab")), 2);
  EXPECT_EQ(s.FindFirstNotOf(CGNString("abc")), 6);
  EXPECT_EQ(s.ReverseFind("b"), 4);
  EXPECT_EQ(s.ReverseFind("z"), -1);
}

TEST(CGNString, Editing) {
  struct Row {
    const char *text, *what, *with, *expect;
  } rows[] = {{"aaaa", "aa", "a", "aa"},  {"abc", nullptr, "x", "abc"}, {"abc", "", "x", "abc"},
              {"abcb", "b", nullptr, "ac"}, {"xax", "x", "xx", "xxaxx"}};
  for (const auto &row : rows) {
    CGNString s(row.text);
    s.Replace(row.what, row.with);
    EXPECT_EQ(S(s), row.expect) << row.text;
  }
  CGNString s("a-b-c");
  s.Replace('-', '+');
  EXPECT_EQ(S(s), "a+b+c");
  EXPECT_TRUE(s.InsertAt(0, CGNString(">")));
  // Position 6 is the length of ">a+b+c", so inserting there appends; 8 and -1 are refused.
  EXPECT_TRUE(s.InsertAt(6, CGNString("<")));
  EXPECT_FALSE(s.InsertAt(8, CGNString("!")));
  EXPECT_FALSE(s.InsertAt(-1, CGNString("!")));
  EXPECT_EQ(S(s), ">a+b+c<");
  // RemoveAt(1, 2) drops "a+"; a start at the length (5) or below zero is refused, and a count
  // past the end removes up to the end.
  EXPECT_TRUE(s.RemoveAt(1, 2));
  EXPECT_EQ(S(s), ">b+c<");
  EXPECT_FALSE(s.RemoveAt(5, 1));
  EXPECT_FALSE(s.RemoveAt(-1, 1));
  EXPECT_TRUE(s.RemoveAt(3, 99));
  EXPECT_EQ(S(s), ">b+");
  CGNString t;
  // Copying stops before the first stop character; when no stop character occurs, the whole source
  // is copied, and a null source leaves the string empty.
  t.CopyUntil("key=value", "=");
  EXPECT_EQ(S(t), "key");
  t.AppendUntil("+more;rest", ';');
  EXPECT_EQ(S(t), "key+more");
  t.CopyUntil("no stop", '#');
  EXPECT_EQ(S(t), "no stop");
  t.CopyUntil(nullptr, '#');
  EXPECT_TRUE(t.IsEmpty());
  t.CopyNBytes("abcdef", 3);
  EXPECT_EQ(S(t), "abc");
  t.CopyNBytes("ab", 10);  // never reads past the source
  EXPECT_EQ(S(t), "ab");
  // CopyNChars counts characters, so two characters take é and t, three bytes.
  t.CopyNChars("\xC3\xA9t\xC3\xA9", 2);
  EXPECT_EQ(S(t), "\xC3\xA9t");
  t.AppendNChars("xyz", 1);
  EXPECT_EQ(S(t), "\xC3\xA9tx");
  const unsigned short wide[] = {0x61, 0x62, 0x63, 0};
  // From sixteen-bit units, two characters give "ab".
  t.CopyNChars(wide, 2);
  EXPECT_EQ(S(t), "ab");
  CGNString fromWide(wide);
  EXPECT_EQ(S(fromWide), "abc");
}

TEST(CGNString, FilePaths) {
  CGNString path("a/b\\c.tar.gz"), dir, file, base, ext;
  // The text is split at the last '/' or '\\', whichever comes later, so "a/b\\c.tar.gz" splits at
  // the backslash.
  path.SplitFilePath(dir, file);
  EXPECT_EQ(S(dir), "a/b");
  EXPECT_EQ(S(file), "c.tar.gz");
  // The name is split at its last dot, so "c.tar.gz" gives base "c.tar" and extension "gz".
  file.SplitFileName(base, ext);
  EXPECT_EQ(S(base), "c.tar");
  EXPECT_EQ(S(ext), "gz");
  CGNString("plain").SplitFilePath(dir, file);
  EXPECT_TRUE(dir.IsEmpty());
  EXPECT_EQ(S(file), "plain");
  CGNString("plain").SplitFileName(base, ext);
  EXPECT_EQ(S(base), "plain");
  EXPECT_TRUE(ext.IsEmpty());
  // The file part is written into the string being split; the expected "c.tar.gz" shows the split
  // reads the text before writing it.
  path.SplitFilePath(dir, path);  // the output may be the string itself
  EXPECT_EQ(S(path), "c.tar.gz");

  struct Row {
    const char *dir, *file, *expect;
  } rows[] = {{"", "a.txt", "/a.txt"}, {"d", "a.txt", "d/a.txt"}, {"d/", "a.txt", "d/a.txt"}, {"d\\", "a", "d\\a"}};
  for (const auto &row : rows) {
    CGNString joined;
    EXPECT_TRUE(joined.MakeFilePath(CGNString(row.dir), CGNString(row.file)));
    EXPECT_EQ(S(joined), row.expect);
  }

  struct Short {
    const char *in, *out;
  } names[] = {{"my.file.name.text", "myxfilex.tex"}, {"1a b", "xaxb"}, {"abcdefghijk", "abcdefgh"},
               {"a.b", "a.b"}, {"", ""}};
  for (const auto &row : names) {
    CGNString s(row.in);
    s.ForceTo8By3();
    EXPECT_EQ(S(s), row.out) << row.in;
    EXPECT_EQ(s.GetLength(), std::strlen(row.out));
  }
}

TEST(CGNString, FormattedOutputIsNeverCut) {
  CGNString s("keep");
  // An empty result returns 0 and leaves the earlier text "keep" in place.
  EXPECT_EQ(s.sprintf("%s", ""), 0);
  EXPECT_EQ(S(s), "keep");
  std::string big(20000, 'x');
  // The 20000-character result is returned in full, and sprintf2 returns 20003, the 20000 bytes
  // plus "-42".
  EXPECT_EQ(s.sprintf("%s", big.c_str()), 20000);
  EXPECT_EQ(S(s), big);
  EXPECT_EQ(s.sprintf2("%s-%d", big.c_str(), 42), 20003);
  EXPECT_EQ(S(s), big + "-42");
  s = "self";
  // The argument points into the buffer that the call rewrites, yet "<self>" comes out whole.
  s.sprintf("<%s>", static_cast<const char *>(s));  // its own text as an argument
  EXPECT_EQ(S(s), "<self>");
}

}  // namespace
