// The qualification language: tokens and the context text of parse errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx/qxfree.h"
#include "records/qual_tokens.h"

namespace {

using namespace qx::qual;

// A token as the test writes it: code and, for tokens with a value, the
// value in a short text form ("i:12", "r:1.5", "c:text", "k:1", "null").
struct Tok {
  int32_t code;
  std::string value;
  bool operator==(const Tok &o) const { return code == o.code && value == o.value; }
};
std::ostream &operator<<(std::ostream &os, const Tok &t) { return os << t.code << "/" << t.value; }

std::string Describe(int32_t code, const QXValueStruct &v) {
  if (code != kTokNumber && code != kTokValue && code != kTokFieldWord) return "";
  switch (v.dataType) {
    case 0: return "null";
    case 1: return "k:" + std::to_string(v.value.keyword);
    case 2: return "i:" + std::to_string(v.value.integerValue);
    case 3: {
      char b[32];
      std::snprintf(b, sizeof b, "r:%g", v.value.realValue);
      return b;
    }
    case 4: return "c:" + std::string(v.value.text);
    default: return "?";
  }
}

std::vector<Tok> Tokens(const char *text, int32_t *rc = nullptr, const char **stop = nullptr) {
  QXControlStruct control{};
  std::strcpy(control.user, "joe");
  QualifierLoadContext context{};
  std::vector<Tok> out;
  const char *cursor = text;
  for (int guard = 0; guard < 100; ++guard) {
    int32_t code = -1, deferred = 0;
    QXValueStruct v;
    int32_t r = NextQualifierToken(&control, &cursor, &context, &code, &v, &deferred);
    EXPECT_EQ(deferred, 0);
    if (r) {
      if (rc) *rc = r;
      if (stop) *stop = cursor;
      return out;
    }
    out.push_back({code, Describe(code, v)});
    FreeQXValueStruct(&v, 0);
    if (code == kTokEnd) break;
  }
  if (rc) *rc = 0;
  if (stop) *stop = cursor;
  return out;
}

TEST(QualifierTokens, Table) {
  struct Row {
    const char *text;
    std::vector<Tok> tokens;
  };
  const std::vector<Row> rows = {
      {"( ) + - * / %", {{1, ""}, {2, ""}, {10, ""}, {11, ""}, {12, ""}, {13, ""}, {14, ""}, {0, ""}}},
      {"= == != <> < <= > >= !x",
       {{3, ""}, {3, ""}, {4, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, ""}, {17, ""}, {21, "c:x"}, {0, ""}}},
      {"LIKE like AND && or || Not NULL null",
       {{9, ""}, {9, ""}, {15, ""}, {15, ""}, {16, ""}, {16, ""}, {17, ""}, {18, ""}, {18, ""}, {0, ""}}},
      {"12 -3 1.5 2e3 4294967296 .5",
       {{19, "i:12"}, {11, ""}, {19, "i:3"}, {19, "r:1.5"}, {19, "i:2000"}, {19, "r:4.29497e+09"}, {19, "r:0.5"},
        {0, ""}}},
      {"\"a\"\"b\" 'Assigned To'", {{20, "c:a\"b"}, {21, "c:Assigned To"}, {0, ""}}},
      {"Status>=2", {{21, "c:Status"}, {8, ""}, {19, "i:2"}, {0, ""}}},
      {"info nancy x.y-z$", {{21, "c:info"}, {21, "c:nancy"}, {21, "c:x.y-z$"}, {0, ""}}},
      // Operator words are prefixes with no end check: an unquoted word
      // starting with one is split.
      {"Orders Notes", {{16, ""}, {21, "c:ders"}, {17, ""}, {21, "c:es"}, {0, ""}}},
      {"$USER$ $NULL$ $-1$- 2", {{20, "k:1"}, {20, "null"}, {20, "k:1"}, {11, ""}, {19, "i:2"}, {0, ""}}},
      // Only a word that ends in "$-" gives its minus back.
      {"$-1$-2 $-1-", {{21, "c:$-1$-2"}, {21, "c:$-1-"}, {0, ""}}},
      {"abc$USER$ $user$", {{21, "c:abc$USER$"}, {21, "c:$user$"}, {0, ""}}},
      {"  \t\r\n", {{0, ""}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Tokens(row.text), row.tokens);
  }
}

TEST(QualifierTokens, UnclosedQuoteStopsAtTheEnd) {
  for (const char *text : {"'Assigned To", "\"abc\"\"", "x = 'a''"}) {
    int32_t rc = 0;
    const char *stop = nullptr;
    Tokens(text, &rc, &stop);
    EXPECT_EQ(rc, kMsgUnclosedQuote) << text;
    EXPECT_EQ(stop, text + std::strlen(text)) << text;
  }
}

TEST(QualifierErrorContextText, Forms) {
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  EXPECT_EQ(QualifierErrorContext(0, "abc"), "position 0   (^abc)");
  EXPECT_EQ(QualifierErrorContext(3, "abc"), "position 3   (abc^)");
  EXPECT_EQ(QualifierErrorContext(15, forty.c_str()), "position 15   (0123456789abcde^fghijklmnopqrst...)");
  EXPECT_EQ(QualifierErrorContext(20, forty.c_str()), "position 20   (...56789abcdefghij^klmnopqrstuvwxy...)");
  EXPECT_EQ(QualifierErrorContext(25, forty.c_str()), "position 25   (...abcdefghijklmno^pqrstuvwxyzABCD)");
  EXPECT_EQ(QualifierErrorContext(-1, "abc"), "");
  EXPECT_EQ(QualifierErrorContext(4, "abc"), "");
}

}  // namespace
