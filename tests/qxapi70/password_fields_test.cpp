// Password values of entries made ready for the server: the login password
// hashed (protocol 10 and later) or scrambled (older), the stored password
// value re-enciphered under key block 5, the caller's list never changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "password_checks.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "session/connection_state.h"
#include "session/password_fields.h"
#include "validate_fixture.h"

namespace {

using qxapi::EncipherPasswordFields;
using qxapi::FreeOutgoingFieldValueList;
using passwordcheck::DecipherUnder;
using passwordcheck::EncipherUnder;
using passwordcheck::HashMatches;

// The const_cast only satisfies the struct field; the tests check that the caller's text is never
// changed through it.
QXFieldValueStruct TextValue(uint32_t field, const char *text) {
  QXFieldValueStruct item{};
  item.fieldId = field;
  item.value.dataType = QX_DATA_TYPE_CHAR;
  item.value.value.text = const_cast<char *>(text);
  return item;
}

using Server = ConnectedSession;

// Fields 8 and 101 are not password fields, so success returns an empty list with a null item
// pointer. A null value list returns 2 and a null status list returns 4.
TEST(PasswordFields, ListWithoutPasswordFieldsComesBackEmpty) {
  Server server(12);
  QXFieldValueStruct items[] = {TextValue(8, "short text"), TextValue(101, "Demo")};
  QXFieldValueList values{2, items};
  QXFieldValueList out{};
  Status status;
  EXPECT_EQ(EncipherPasswordFields(&values, &server.control, &out, &status), 0);
  EXPECT_EQ(out.count, 0u);
  EXPECT_EQ(out.items, nullptr);
  EXPECT_EQ(EncipherPasswordFields(nullptr, &server.control, &out, &status), 2);
  EXPECT_EQ(EncipherPasswordFields(&values, &server.control, &out, nullptr), 4);
}

TEST(PasswordFields, LoginPasswordIsHashedForNewServersAndScrambledForOld) {
  // A 28-character text stands for a value that is already hashed. For protocol 10 and later it is
  // passed on as it is; older protocols scramble it like any other text.
  const std::string hashedAlready(28, 'h');
  const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
  for (uint32_t version : {7u, 9u, 10u, 12u}) {
    SCOPED_TRACE(version);
    Server server(version);
    QXFieldValueStruct items[] = {TextValue(8, "other"), TextValue(102, "secret"),
                                  TextValue(102, hashedAlready.c_str())};
    QXFieldValueList values{3, items};
    QXFieldValueList out{};
    Status status;
    ASSERT_EQ(EncipherPasswordFields(&values, &server.control, &out, &status), 0);
    ASSERT_EQ(out.count, 3u);
    // Other values are shared; the caller's list is untouched.
    EXPECT_EQ(out.items[0].value.value.text, items[0].value.value.text);
    EXPECT_STREQ(items[1].value.value.text, "secret");
    const std::string sent = out.items[1].value.value.text;
    const std::string sentLong = out.items[2].value.value.text;
    // Versions 7 and 9 take the scramble branch; versions 10 and 12 take the hash branch.
    if (version >= 10) {
      EXPECT_TRUE(HashMatches(sent, "secret")) << sent;
      EXPECT_EQ(sentLong, hashedAlready);
    } else {
      // The scrambled form is always 30 characters. Unscrambling it with scramblerKey1 must give
      // back the plain password.
      ASSERT_EQ(sent.size(), 30u);
      // 31 bytes hold the 30 scrambled characters plus the terminator.
      char back[31];
      std::strcpy(back, sent.c_str());
      qx::crypto::UnscrambleText(keys->scramblerKey1, back);
      EXPECT_STREQ(back, "secret");
      EXPECT_NE(sentLong, hashedAlready);
    }
    // Freeing resets the count to zero, so one list can be freed twice without harm.
    FreeOutgoingFieldValueList(&out);
    EXPECT_EQ(out.count, 0u);
  }
}

// Each case must come out as 120 characters enciphered under key block 5, whatever its input:
// plain text, or text enciphered under block 1, 4 or 5. Deciphering under block 5 must give back
// the plain text.
TEST(PasswordFields, StoredPasswordIsSentUnderKeyBlockFive) {
  const std::string underOne = EncipherUnder(1, "stored-1");
  const std::string underFour = EncipherUnder(4, "stored-4");
  const std::string underFive = EncipherUnder(5, "stored-5");
  struct Case {
    std::string value;
    std::string plain;
  } cases[] = {{"plain value", "plain value"},
               {underOne, "stored-1"},
               {underFour, "stored-4"},
               {underFive, "stored-5"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.plain);
    Server server(12);
    QXFieldValueStruct items[] = {TextValue(123, c.value.c_str())};
    QXFieldValueList values{1, items};
    QXFieldValueList out{};
    Status status;
    ASSERT_EQ(EncipherPasswordFields(&values, &server.control, &out, &status), 0);
    ASSERT_EQ(out.count, 1u);
    EXPECT_EQ(std::strlen(out.items[0].value.value.text), 120u);
    EXPECT_EQ(DecipherUnder(5, out.items[0].value.value.text), c.plain);
    // The caller's item still points at the test's string, so the caller's list is untouched.
    EXPECT_EQ(items[0].value.value.text, c.value.c_str());
    FreeOutgoingFieldValueList(&out);
  }
}

// Values the server must not get: the call fails with the entry given and
// leaves nothing in `out` (the partly made copy is freed).
TEST(PasswordFields, RefusedValuesFailTheCallAndLeaveNothing) {
  // 20 Latin-1 letters become 40 bytes of UTF-8.
  const std::string latin1(20, '\xe9');
  // 120 characters is the length of an enciphered value, but this text deciphers under no key
  // block, so it is refused with 9004.
  const std::string garbage(120, 'A');
  struct Case {
    const char *name;
    CharsetCode client;
    std::vector<QXFieldValueStruct> items;
    const char *entries;
  } cases[] = {
      {"login password too long after conversion", CS_8859_1,
       {TextValue(102, latin1.c_str())}, "559 102"},
      {"stored value of 120 that no key deciphers", CS_UTF8,
       {TextValue(102, "secret"), TextValue(123, garbage.c_str())}, "9004"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The client charset is varied and the server charset is UTF-8. Field 102 in Latin-1 thus
    // grows by conversion to 40 bytes and is refused with 559 and the field id.
    Server server(12, c.client, CS_UTF8);
    QXFieldValueList values{static_cast<uint32_t>(c.items.size()), c.items.data()};
    QXFieldValueList out{};
    Status status;
    EXPECT_EQ(EncipherPasswordFields(&values, &server.control, &out, &status), 2);
    EXPECT_EQ(Entries(status.list), c.entries);
    // In the second case the first item (102) has already been processed when the refusal comes.
    // Out must still be empty, so that partial copy has been freed.
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(out.items, nullptr);
  }
}

}  // namespace
