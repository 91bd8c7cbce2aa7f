// Views created, read, changed, listed and deleted against the loopback
// server's definition store, and the qualification parser reading a form's
// fields and views from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "definition_session.h"
#include "qx/api/codecs.h"
#include "qx/api/fields.h"
#include "qx/api/vuis.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "tw_vuis.h"

namespace {

// Fixture over the definition-session base. Every VUI made through CreateVui lands on form "Form"
// with type 3 and help text "Help", which the later reads expect to get back.
class VuisTest : public qxtest::DefinitionSessionTest {
 protected:
  // Returns the create call's result: 0 on success, and 2 in the failing case below. The id the
  // server assigns is written through id.
  int32_t CreateVui(QXInternalId *id, const char *name, const char *locale = "en_US") {
    return QXCreateVUI(&control_, "Form", id, name, locale, 3, nullptr, "Help", nullptr, nullptr,
                       &status_);
  }
};

TEST_F(VuisTest, GetVUIAsksForTheGivenOutputsOnly) {
  QXInternalId id = 0;
  ASSERT_EQ(CreateVui(&id, "Default"), 0);
  // The first VUI created on the fresh store is expected to get id 536870913. ServerQualifierTest
  // reuses that number as a field id.
  EXPECT_EQ(id, 536870913u);
  char name[255] = "", locale[65] = "";
  uint32_t type = 0;
  QXPropList props{};
  ASSERT_EQ(QXGetVUI(&control_, "Form", id, name, locale, &type, &props, nullptr, nullptr,
                     nullptr, nullptr, nullptr, &status_),
            0);
  // Last decodes the arguments of the latest recorded call to procedure 62 with the named codec.
  // The assert makes sure a call was recorded before it is dereferenced.
  auto sent = Last<tw_form_object_args_v12>(62, CODEC(tw_form_object_args_v12));
  ASSERT_TRUE(sent);
  // Name, locale, type and property list are all given, yet the selector is only 0x1. So among
  // these four outputs, only the property list costs a bit.
  EXPECT_EQ((*sent)->selector, 0x1u);
  // Name, locale and type come back without any bit.
  EXPECT_STREQ(name, "Default");
  EXPECT_STREQ(locale, "en_US");
  EXPECT_EQ(type, 3u);
  FreeQXPropList(&props, 0);

  // The call allocates help, and std::free releases it at the end. owner and lastChanged are fixed
  // 255-byte buffers filled in place.
  char *help = nullptr;
  char owner[255], lastChanged[255];
  ASSERT_EQ(QXGetVUI(&control_, "Form", id, nullptr, nullptr, nullptr, nullptr, &help, nullptr,
                     owner, lastChanged, nullptr, &status_),
            0);
  sent = Last<tw_form_object_args_v12>(62, CODEC(tw_form_object_args_v12));
  // The selector is the OR of one bit per output given here: help, owner and last-changed give 0x2
  // | 0x8 | 0x10 = 0x1A.
  EXPECT_EQ((*sent)->selector, 0x2u | 0x8u | 0x10u);
  EXPECT_STREQ(help, "Help");
  EXPECT_STREQ(owner, "Demo");
  std::free(help);
}

TEST_F(VuisTest, SetVUISendsTheChangeMaskOfTheGivenInputs) {
  QXInternalId id = 0;
  ASSERT_EQ(CreateVui(&id, "Default"), 0);
  uint32_t type = 5;
  ASSERT_EQ(QXSetVUI(&control_, "Form", id, nullptr, nullptr, &type, nullptr, nullptr, nullptr,
                     nullptr, &status_),
            0);
  auto sent = Last<tw_set_vui_args_v12>(63, CODEC(tw_set_vui_args_v12));
  ASSERT_TRUE(sent);
  // Only the type is given, so the change mask is 0x40 alone. The locale that was not given
  // travels as an empty string.
  EXPECT_EQ((*sent)->mask, 0x40u);
  EXPECT_EQ((*sent)->type, 5u);
  EXPECT_STREQ((*sent)->locale, "");

  // The count is taken before the call so the next check can prove that a set with no inputs sends
  // nothing.
  const size_t calls = CallsOf(63);
  // With every input null the set returns 1 rather than 2, leaves number 54, and the count of
  // procedure 63 stays where it was.
  EXPECT_EQ(QXSetVUI(&control_, "Form", id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, &status_),
            1);
  EXPECT_EQ(FirstNumber(), 54);
  EXPECT_EQ(CallsOf(63), calls);
}

// A locale passes the check up to 64 characters, but the request carries
// at most 16 bytes: a longer one fails the encoding, and the call, whole.
TEST_F(VuisTest, LocaleBeyondSixteenBytesFailsTheCallUncut) {
  QXInternalId id = 0;
  // "en_US.UTF-8@euro1" is 17 bytes. It passes the 64-character check, but the encoding fails, so
  // the create returns 2 with an error first and the store keeps no VUI for "Form".
  EXPECT_EQ(CreateVui(&id, "Wide", "en_US.UTF-8@euro1"), 2);
  ASSERT_GT(status_.numItems, 0u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
  EXPECT_TRUE(store_.vuis["Form"].empty());
  // "en_US.UTF-8@euro" is exactly 16 bytes, so it encodes and comes back unchanged through
  // QXGetVUI.
  ASSERT_EQ(CreateVui(&id, "Narrow", "en_US.UTF-8@euro"), 0);
  char locale[65] = "";
  ASSERT_EQ(QXGetVUI(&control_, "Form", id, nullptr, locale, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, &status_),
            0);
  EXPECT_STREQ(locale, "en_US.UTF-8@euro");
}

TEST_F(VuisTest, ListAndDelete) {
  QXInternalId a = 0, b = 0;
  ASSERT_EQ(CreateVui(&a, "A"), 0);
  ASSERT_EQ(CreateVui(&b, "B"), 0);
  QXInternalIdList ids{};
  // The since value 9 is passed through unchanged as the request's since field. Both stored VUIs
  // are still listed.
  ASSERT_EQ(QXGetListVUI(&control_, "Form", 9, &ids, &status_), 0);
  EXPECT_EQ(ids.count, 2u);
  FreeQXInternalIdList(&ids, 0);
  auto listed = Last<tw_form_time_args_v12>(66, CODEC(tw_form_time_args_v12));
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)->since, 9);
  // An empty form name fails with 2 and number 105, even though the output list is null.
  EXPECT_EQ(QXGetListVUI(&control_, "", 0, nullptr, &status_), 2);
  EXPECT_EQ(FirstNumber(), 105);
  ASSERT_EQ(QXDeleteVUI(&control_, "Form", a, &status_), 0);
  // Deleting the same id twice: the second delete fails with the store's kNoSuchVui number.
  EXPECT_EQ(QXDeleteVUI(&control_, "Form", a, &status_), 2);
  EXPECT_EQ(FirstNumber(), qxtest::DefinitionStore::kNoSuchVui);
}

TEST_F(VuisTest, GetMultipleVUIsAsksForTheGivenListsOnly) {
  QXInternalId a = 0, b = 0;
  ASSERT_EQ(CreateVui(&a, "A", "de_DE"), 0);
  ASSERT_EQ(CreateVui(&b, "B"), 0);
  QXBooleanList exists{};
  // A null id list with count 0 asks about every VUI of the form. Only the exists list is given,
  // so the selector is 0x400 and one flag comes back per stored VUI, two here.
  ASSERT_EQ(QXGetMultipleVUIs(&control_, "Form", nullptr, 0, &exists, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &status_),
            0);
  auto sent = Last<tw_form_ids_args_v12>(88, CODEC(tw_form_ids_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->selector, 0x400u);
  EXPECT_EQ(exists.count, 2u);
  FreeQXBooleanList(&exists, 0);

  // 99 is not a stored id. Its exists flag comes back 0, while b, the first item, is filled in
  // every requested list.
  QXInternalId asked[] = {b, 99};
  QXInternalIdList askedList{2, asked};
  QXNameList names{};
  QXLocaleList locales{};
  QXTextStringList help{};
  QXAccessNameList owners{};
  ASSERT_EQ(QXGetMultipleVUIs(&control_, "Form", &askedList, 4, &exists, nullptr, &names,
                              &locales, nullptr, nullptr, &help, nullptr, &owners, nullptr,
                              nullptr, &status_),
            0);
  sent = Last<tw_form_ids_args_v12>(88, CODEC(tw_form_ids_args_v12));
  // The selector ORs 0x400 for the exists list with one bit for each of the four other lists
  // given. The since value 4 travels as given.
  EXPECT_EQ((*sent)->selector, 0x400u | 0x2u | 0x4u | 0x20u | 0x80u);
  EXPECT_EQ((*sent)->since, 4);
  ASSERT_EQ(exists.count, 2u);
  EXPECT_EQ(exists.items[1], 0);
  EXPECT_STREQ(names.items[0], "B");
  EXPECT_STREQ(locales.items[0], "en_US");
  EXPECT_STREQ(help.items[0], "Help");
  EXPECT_STREQ(owners.items[0], "Demo");
  FreeQXBooleanList(&exists, 0);
  FreeQXNameList(&names, 0);
  FreeQXLocaleList(&locales, 0);
  FreeQXTextStringList(&help, 0);
  FreeQXAccessNameList(&owners, 0);

  // Without a form name: ERROR 233 once bound, and no call.
  const size_t calls = CallsOf(88);
  EXPECT_EQ(QXGetMultipleVUIs(&control_, nullptr, nullptr, 0, &exists, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &status_),
            2);
  EXPECT_EQ(FirstNumber(), 233);
  EXPECT_EQ(CallsOf(88), calls);
}

// ---- the qualification parser against the server -----------------------------

class ServerQualifierTest : public VuisTest {
 protected:
  // Creates two fields on "Form" with chosen ids before the tests run: "Summary" as character data
  // with 536870913 and "Count" as integer with 536870914. Each gets the single permission {3, 2},
  // and one VUI is added so the parser has fields and a view to read.
  void SetUp() override {
    VuisTest::SetUp();
    QXFieldMappingStruct regular{};
    regular.fieldType = 1;
    QXPermissionStruct permission{3, 2};
    QXPermissionList permissions{1, &permission};
    // The id is passed by pointer; the value set here is the id asked for. It is reset before the
    // second create because the call may write back through it.
    QXInternalId id = 536870913;
    ASSERT_EQ(QXCreateField(&control_, "Form", &id, 0, "Summary", &regular, QX_DATA_TYPE_CHAR, 1,
                            1, 0, nullptr, &permissions, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &status_),
              0);
    id = 536870914;
    ASSERT_EQ(QXCreateField(&control_, "Form", &id, 0, "Count", &regular, QX_DATA_TYPE_INTEGER,
                            1, 1, 0, nullptr, &permissions, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &status_),
              0);
    QXInternalId vui = 0;
    ASSERT_EQ(CreateVui(&vui, "Default"), 0);
  }
  // Encodes the parsed qualifier to text with a local status list, so status_ and FirstNumber
  // still report the parse. A null text becomes an empty string, and the text is released with
  // std::free.
  std::string Compact(QXQualifierStruct *q) {
    char *text = nullptr;
    QXStatusList status{};
    EXPECT_EQ(QXEncodeQXQualifierStruct(&control_, q, &text, &status), 0);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    FreeQXStatusList(&status, 0);
    return out;
  }
};

TEST_F(ServerQualifierTest, ParsesAgainstTheFieldsTheServerServes) {
  // ClearCalls drops the calls SetUp made, so the counts below belong to the parse alone.
  server_.server.ClearCalls();
  QXQualifierStruct q{};
  ASSERT_EQ(QXLoadQXQualifierStruct(&control_, "Form", nullptr, "'Count' > 5 AND 'Summary' = \"x\"",
                                    &q, &status_),
            0)
      << FirstNumber();
  EXPECT_EQ(q.operation, 1u);
  // The parse makes exactly one call each to procedures 15, 66 (the VUI list call seen in
  // ListAndDelete) and 79, and none to 12.
  EXPECT_EQ(CallsOf(15), 1u);
  EXPECT_EQ(CallsOf(66), 1u);
  EXPECT_EQ(CallsOf(79), 1u);
  EXPECT_EQ(CallsOf(12), 0u);
  const std::string compact = Compact(&q);
  // The field names in the text were resolved to the ids SetUp chose, so both ids appear in the
  // encoded qualifier.
  EXPECT_NE(compact.find("536870914"), std::string::npos) << compact;
  EXPECT_NE(compact.find("536870913"), std::string::npos) << compact;
  FreeQXQualifierStruct(&q, 0);
}

TEST_F(ServerQualifierTest, FallsBackToOneGetFieldPerFieldWhenGetMultipleFieldsFails) {
  // With the multiple-field call refused, the parser falls back to procedure 12 once per field of
  // the form: two calls for the two fields SetUp made.
  store_.refuseMultipleFields = true;
  server_.server.ClearCalls();
  QXQualifierStruct q{};
  ASSERT_EQ(QXLoadQXQualifierStruct(&control_, "Form", nullptr, "'Count' > 5", &q, &status_), 0)
      << FirstNumber();
  EXPECT_GE(CallsOf(79), 1u);
  EXPECT_EQ(CallsOf(12), 2u);
  EXPECT_NE(Compact(&q).find("536870914"), std::string::npos);
  FreeQXQualifierStruct(&q, 0);

  QXQualifierStruct unknown{};
  // A name that matches no field fails with 2, and the qualifier is left as zeroed (operation 0).
  EXPECT_EQ(QXLoadQXQualifierStruct(&control_, "Form", nullptr, "'Missing' > 5", &unknown,
                                    &status_),
            2);
  EXPECT_EQ(unknown.operation, 0u);
}

}  // namespace
