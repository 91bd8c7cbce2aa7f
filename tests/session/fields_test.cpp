// Fields created, read, changed, listed and deleted against the loopback
// server's definition store over TCP; each request checked as the server
// decoded it with its own codecs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "definition_session.h"
#include "qx/api/fields.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "tw_fields.h"

namespace {

using qxtest::DefinitionStore;

// Fixture over DefinitionSessionTest, whose control_, status_, store_, server_ and helpers Last,
// CallsOf and FirstNumber every test here uses; Create is the only helper this fixture adds.
class FieldsTest : public qxtest::DefinitionSessionTest {
 protected:
  // A character field of "Form" with the given id (0: the server picks).
  int32_t Create(QXInternalId *id, const char *name, QXValueStruct *defaultValue = nullptr,
                 uint32_t dataType = QX_DATA_TYPE_CHAR, bool withPermissions = true) {
    // One permission entry for group 3, so a plain create passes the permission check; GetField
    // later expects exactly one entry back.
    QXPermissionStruct permission{3, 2};
    QXPermissionList permissions{1, &permission};
    // A zeroed mapping with fieldType 1; the full read in the first test expects fieldType 1 to
    // come back unchanged.
    QXFieldMappingStruct regular{};
    regular.fieldType = 1;
    // The help text "Help" is read back by the GetField and GetMultipleFields tests. With
    // withPermissions false a non-control field still gets created but returns 1 with WARNING 50;
    // a control field returns 0.
    return QXCreateField(&control_, "Form", id, 0, name, &regular, dataType, 1, 1, 0,
                         defaultValue, withPermissions ? &permissions : nullptr, nullptr, nullptr,
                         "Help", nullptr, nullptr, &status_);
  }
};

// Every output of QXGetField in one place. Each member starts empty, so an output the call did not
// ask for stays empty, and the tests check that.
struct FieldOuts {
  // Name and user outputs are caller-owned fixed buffers that the call writes into. Only help and
  // diary come back as allocated strings.
  char name[255] = "";
  QXFieldMappingStruct mapping{};
  uint32_t dataType = 0, option = 0, createMode = 0, bitOption = 0;
  QXValueStruct defaultValue{};
  QXPermissionList permissions{};
  QXFieldLimitStruct limit{};
  QXDisplayInstanceList display{};
  char *help = nullptr;
  QXTimestamp time = 0;
  char owner[255] = "";
  char lastChanged[255] = "";
  char *diary = nullptr;
  // Releases whatever the library handed over. The lists go through their Free functions, and the
  // two plain strings go through std::free.
  ~FieldOuts() {
    FreeQXValueStruct(&defaultValue, 0);
    FreeQXPermissionList(&permissions, 0);
    FreeQXFieldLimitStruct(&limit, 0);
    FreeQXDisplayInstanceList(&display, 0);
    std::free(help);
    std::free(diary);
  }
  // Bit i of `given` passes output i (in parameter order, 15 outputs).
  int32_t Get(QXControlStruct *control, QXInternalId id, uint32_t given, QXStatusList *status) {
    // Passes output `bit` only when that bit of `given` is set. For example, 0x83D sets bits 0, 2,
    // 3, 4, 5 and 11, so only name, dataType, option, createMode, bitOption and time are non-null.
    auto at = [given](int bit, auto *out) { return (given >> bit) & 1 ? out : nullptr; };
    return QXGetField(control, "Form", id, at(0, name), at(1, &mapping), at(2, &dataType),
                      at(3, &option), at(4, &createMode), at(5, &bitOption), at(6, &defaultValue),
                      at(7, &permissions), at(8, &limit), at(9, &display), at(10, &help),
                      at(11, &time), at(12, owner), at(13, lastChanged), at(14, &diary), status);
  }
};

// The request's selector holds bits only for outputs that need extra data from the server, and its
// bits are not the caller's bits. Name, type, options and time add nothing; all 15 outputs give
// 0x1FF; display (bit 9) gives 0x10; owner and last changed give 0x180.
TEST_F(FieldsTest, GetFieldAsksForTheGivenOutputsOnly) {
  QXInternalId id = 0;
  ASSERT_EQ(Create(&id, "Summary"), 0);
  struct Case {
    const char *what;
    uint32_t given;
    uint32_t mask;
  } cases[] = {
      {"name, data type, option, mode, bit option, time: no bits", 0x83D, 0},
      {"every output", 0x7FFF, 0x1FF},
      {"display instances", 1 << 9, 0x10},
      {"owner and last changed", (1 << 12) | (1 << 13), 0x180},
  };
  // A fresh FieldOuts per case, so each case's replies are freed before the next case starts.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FieldOuts out;
    ASSERT_EQ(out.Get(&control_, id, c.given, &status_), 0);
    // The last request of call 12, the get-field call, as the server decoded it.
    auto sent = Last<tw_form_object_args_v12>(12, CODEC(tw_form_object_args_v12));
    ASSERT_TRUE(sent);
    EXPECT_STREQ((*sent)->form, "Form");
    EXPECT_EQ((*sent)->id, id);
    EXPECT_EQ((*sent)->selector, c.mask);
  }
  // One full read that checks the values Create stored. "Demo" is the user the store records as
  // last changer.
  FieldOuts all;
  ASSERT_EQ(all.Get(&control_, id, 0x7FFF, &status_), 0);
  EXPECT_STREQ(all.name, "Summary");
  EXPECT_EQ(all.dataType, QX_DATA_TYPE_CHAR);
  EXPECT_EQ(all.mapping.fieldType, 1u);
  ASSERT_EQ(all.permissions.count, 1u);
  EXPECT_STREQ(all.help, "Help");
  EXPECT_STREQ(all.lastChanged, "Demo");
}

// A display instance list nobody asked for is released with the reply
// (the leak checker of the sanitizer build would report it otherwise).
TEST_F(FieldsTest, DisplayInstancesAreHandedOverOrFreed) {
  // One property, tag 20 with the text "Label", is used both as the list's common property and as
  // the instance's own property.
  QXPropStruct prop{};
  prop.propertyTag = 20;
  prop.value.dataType = QX_DATA_TYPE_CHAR;
  prop.value.value.text = const_cast<char *>("Label");
  QXDisplayInstanceStruct instance{536870920, {1, &prop}};
  // The list holds the common properties, then the instance count and the instances.
  QXDisplayInstanceList display{{1, &prop}, 1, &instance};
  QXPermissionStruct permission{3, 2};
  QXPermissionList permissions{1, &permission};
  QXInternalId id = 0;
  // Created with no mapping and no help. The server's message number is streamed only if the
  // create fails.
  ASSERT_EQ(QXCreateField(&control_, "Form", &id, 0, "Shown", nullptr, QX_DATA_TYPE_CHAR, 1, 1, 0,
                          nullptr, &permissions, nullptr, &display, nullptr, nullptr, nullptr,
                          &status_),
            0)
      << FirstNumber();
  FieldOuts wanted;
  // Asking for display alone (bit 9) hands the list over to the caller.
  ASSERT_EQ(wanted.Get(&control_, id, 1 << 9, &status_), 0);
  ASSERT_EQ(wanted.display.count, 1u);
  EXPECT_EQ(wanted.display.items[0].vuiId, 536870920u);
  EXPECT_STREQ(wanted.display.commonProperties.items[0].value.value.text, "Label");
  // A server that answers the whole record whatever the mask: the list
  // comes back unasked and is freed, as are the other members.
  store_.answerEverything = true;
  FieldOuts unwanted;
  // Only the name is asked for. display.count staying 0 shows that the unasked list the server
  // sent was not given to the caller.
  ASSERT_EQ(unwanted.Get(&control_, id, 0x1, &status_), 0);
  EXPECT_EQ(unwanted.display.count, 0u);
}

// A null name makes the field take its id in decimal as its name. The id the caller gives is kept.
TEST_F(FieldsTest, FieldWithoutANameIsNamedByItsId) {
  QXInternalId id = 536870999;
  ASSERT_EQ(Create(&id, nullptr), 0);
  FieldOuts out;
  ASSERT_EQ(out.Get(&control_, id, 0x1, &status_), 0);
  EXPECT_STREQ(out.name, "536870999");
}

// The request carries id 0 and the server assigns ids in sequence: 536870913 first, 536870914
// second. Both are written back into the caller's id.
TEST_F(FieldsTest, CreateFieldWritesBackTheServersIdAndWarnsWithoutPermissions) {
  QXInternalId id = 0;
  ASSERT_EQ(Create(&id, "First"), 0);
  EXPECT_EQ(id, 536870913u);
  auto sent = Last<tw_create_field_args_v12>(14, CODEC(tw_create_field_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->id, 0u);
  EXPECT_STREQ((*sent)->name, "First");

  id = 0;
  // Without permissions the result is 1, a warning, yet the field is still created and its id
  // written back.
  EXPECT_EQ(Create(&id, "Second", nullptr, QX_DATA_TYPE_CHAR, false), 1);
  EXPECT_EQ(id, 536870914u);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_WARNING);
  EXPECT_EQ(FirstNumber(), 50);
  // A control field needs no permissions.
  id = 0;
  EXPECT_EQ(Create(&id, "Button", nullptr, QX_DATA_TYPE_CONTROL, false), 0);
}

// Default values that do not suit the data type are refused before anything is sent: 111 for an
// attachment with a keyword, 166 for an integer with text, 180 for text of 256 characters. An
// integer with a keyword passes.
TEST_F(FieldsTest, CreateFieldRefusesDefaultsOfTheWrongKind) {
  QXValueStruct keyword{};
  keyword.dataType = QX_DATA_TYPE_KEYWORD;
  keyword.value.keyword = 1;
  QXValueStruct text{};
  text.dataType = QX_DATA_TYPE_CHAR;
  text.value.text = const_cast<char *>("x");
  const std::string longText(256, 'y');
  QXValueStruct tooLong = text;
  tooLong.value.text = const_cast<char *>(longText.c_str());
  struct Case {
    const char *what;
    QXValueStruct *value;
    uint32_t dataType;
    int32_t number;  // 0: accepted
  } cases[] = {
      {"attachment with a keyword", &keyword, QX_DATA_TYPE_ATTACH, 111},
      {"integer with a character value", &text, QX_DATA_TYPE_INTEGER, 166},
      {"integer with a keyword", &keyword, QX_DATA_TYPE_INTEGER, 0},
      {"character of 256 characters", &tooLong, QX_DATA_TYPE_CHAR, 180},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the call log so that CallsOf(14) counts only this case's create.
    server_.server.ClearCalls();
    QXInternalId id = 0;
    int32_t result = Create(&id, "Field", c.value, c.dataType);
    if (c.number == 0) {
      EXPECT_EQ(result, 0);
      continue;
    }
    // A result of 2 is an error. The last status entry carries the refusal number.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(status_.statusList[status_.numItems - 1].messageNum, c.number);
    EXPECT_EQ(CallsOf(14), 0u);
  }
  QXFieldMappingStruct regular{};
  regular.fieldType = 1;
  // A create with a null id pointer and data type 4 is refused as an error.
  EXPECT_EQ(QXCreateField(&control_, "Form", nullptr, 0, "F", &regular, 4, 1, 1, 0, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            2);
  EXPECT_EQ(FirstNumber(), 178);
}

// Option 2 plus a help text gives mask 0x2080. There is no rename, so new_name goes as the empty
// text.
TEST_F(FieldsTest, SetFieldMaskAndItsRefusals) {
  QXInternalId id = 0;
  ASSERT_EQ(Create(&id, "Summary"), 0);
  // Options 2 and a help text.
  ASSERT_EQ(QXSetField(&control_, "Form", id, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, "New help", nullptr, nullptr, 2,
                       &status_),
            0);
  auto sent = Last<tw_set_field_args_v12>(13, CODEC(tw_set_field_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->mask, 0x2080u);
  EXPECT_STREQ((*sent)->help, "New help");
  EXPECT_STREQ((*sent)->new_name, "");

  // A character default whose text is null goes as a null value.
  QXValueStruct noText{};
  // A character default with null text sets only mask bit 0x8 and goes with wire data type 0.
  noText.dataType = QX_DATA_TYPE_CHAR;
  ASSERT_EQ(QXSetField(&control_, "Form", id, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &noText, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &status_),
            0);
  sent = Last<tw_set_field_args_v12>(13, CODEC(tw_set_field_args_v12));
  EXPECT_EQ((*sent)->mask, 0x8u);
  EXPECT_EQ((*sent)->default_value.data_type, 0u);

  // The number of set-field calls so far; the three refusals below must leave it unchanged.
  const size_t calls = CallsOf(13);
  // Nothing to change: WARNING 54; both set-field options: ERROR 182 once
  // bound. Neither reaches the server.
  EXPECT_EQ(QXSetField(&control_, "Form", id, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3, &status_),
            1);
  EXPECT_EQ(FirstNumber(), 54);
  EXPECT_EQ(QXSetField(&control_, "Form", id, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, "Help", nullptr, nullptr, 3, &status_),
            2);
  EXPECT_EQ(FirstNumber(), 182);
  uint32_t badOption = 5;
  EXPECT_EQ(QXSetField(&control_, "Form", id, nullptr, nullptr, &badOption, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &status_),
            2);
  EXPECT_EQ(FirstNumber(), 118);
  EXPECT_EQ(CallsOf(13), calls);

  // Reading back only help (bit 10) shows the text from the first accepted call.
  FieldOuts out;
  ASSERT_EQ(out.Get(&control_, id, 1 << 10, &status_), 0);
  EXPECT_STREQ(out.help, "New help");  // the refused calls changed nothing
}

// Three fields listed, one deleted, then the other two deleted together.
TEST_F(FieldsTest, ListsAndDeletes) {
  QXInternalId a = 0, b = 0, c = 0;
  ASSERT_EQ(Create(&a, "A"), 0);
  ASSERT_EQ(Create(&b, "B"), 0);
  ASSERT_EQ(Create(&c, "C"), 0);
  QXInternalIdList ids{};
  // Type 31 and since 5 travel unchanged in the list request, call 15.
  ASSERT_EQ(QXGetListField(&control_, "Form", 31, 5, &ids, &status_), 0);
  EXPECT_EQ(ids.count, 3u);
  FreeQXInternalIdList(&ids, 0);
  auto listed = Last<tw_list_field_args_v12>(15, CODEC(tw_list_field_args_v12));
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)->type, 31u);
  EXPECT_EQ((*listed)->since, 5);

  QXNameList names{};
  // Names come back in creation order, so "C" is third.
  ASSERT_EQ(QXGetNameListForSchema(&control_, "Form", &names, &status_), 0);
  ASSERT_EQ(names.count, 3u);
  EXPECT_STREQ(names.items[2], "C");
  FreeQXNameList(&names, 0);

  // Delete option 2 travels as the selector of call 43.
  ASSERT_EQ(QXDeleteField(&control_, "Form", a, 2, &status_), 0);
  auto deleted = Last<tw_form_object_args_v12>(43, CODEC(tw_form_object_args_v12));
  ASSERT_TRUE(deleted);
  EXPECT_EQ((*deleted)->id, a);
  EXPECT_EQ((*deleted)->selector, 2u);

  // Deleting several needs the id list: without one, ERROR 233 and no call.
  EXPECT_EQ(QXDeleteMultipleFields(&control_, "Form", nullptr, 0, &status_), 2);
  EXPECT_EQ(FirstNumber(), 233);
  EXPECT_EQ(CallsOf(56), 0u);
  QXInternalId both[] = {b, c};
  QXInternalIdList bothList{2, both};
  // Deletes b and c with option 1, which leaves the store's "Form" entry empty.
  ASSERT_EQ(QXDeleteMultipleFields(&control_, "Form", &bothList, 1, &status_), 0);
  auto removed = Last<tw_delete_fields_args_v12>(56, CODEC(tw_delete_fields_args_v12));
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)->ids.ids_len, 2u);
  EXPECT_EQ((*removed)->option, 1u);
  EXPECT_TRUE(store_.fields["Form"].empty());
}

// Id 7 does not exist. Every returned list still has one entry per asked id, and exists marks
// entry 1 false.
TEST_F(FieldsTest, GetMultipleFieldsHandsOverTheGivenLists) {
  QXInternalId a = 0, b = 0;
  ASSERT_EQ(Create(&a, "A"), 0);
  ASSERT_EQ(Create(&b, "B"), 0);
  QXBooleanList exists{};
  QXNameList names{};
  QXTextStringList help{};
  QXAccessNameList owners{};
  QXInternalId asked[] = {a, 7, b};
  QXInternalIdList askedList{3, asked};
  ASSERT_EQ(QXGetMultipleFields(&control_, "Form", &askedList, &exists, nullptr, &names, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, &help, nullptr, &owners, nullptr, nullptr, &status_),
            0);
  auto sent = Last<tw_form_ids_args_v12>(79, CODEC(tw_form_ids_args_v12));
  ASSERT_TRUE(sent);
  // Three selector bits for names, help and owners; the exists list adds no bit.
  EXPECT_EQ((*sent)->selector, 0x2u | 0x400u | 0x1000u);
  EXPECT_EQ((*sent)->since, 0);
  ASSERT_EQ(exists.count, 3u);
  EXPECT_EQ(exists.items[1], 0);
  ASSERT_EQ(names.count, 3u);
  EXPECT_STREQ(names.items[2], "B");
  ASSERT_EQ(help.count, 3u);
  EXPECT_STREQ(help.items[0], "Help");
  EXPECT_STREQ(owners.items[0], "Demo");
  FreeQXBooleanList(&exists, 0);
  FreeQXNameList(&names, 0);
  FreeQXTextStringList(&help, 0);
  FreeQXAccessNameList(&owners, 0);

  // Only the exists list and no ids: an empty id list and mask 0.
  ASSERT_EQ(QXGetMultipleFields(&control_, "Form", nullptr, &exists, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  sent = Last<tw_form_ids_args_v12>(79, CODEC(tw_form_ids_args_v12));
  EXPECT_EQ((*sent)->selector, 0u);
  EXPECT_EQ((*sent)->ids.ids_len, 0u);
  EXPECT_EQ(exists.count, 2u);
  FreeQXBooleanList(&exists, 0);

  // Without the exists list: ERROR 292 and no call.
  const size_t calls = CallsOf(79);
  EXPECT_EQ(QXGetMultipleFields(&control_, "Form", nullptr, nullptr, nullptr, &names, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            2);
  EXPECT_EQ(FirstNumber(), 292);
  EXPECT_EQ(CallsOf(79), calls);
}

}  // namespace
