// Containers created, read, changed, listed and deleted against the
// loopback server's definition store, with the requests as the server
// reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "definition_session.h"
#include "qx/api/containers.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "tw_containers.h"

namespace {

// Group ids for the external reference built by the fixture. Its groupList points into this array,
// so the array must outlive every request that encodes that reference.
QXInternalId groups[] = {7, 8};
// The one owner object passed with every create; get and list are expected to hand it back under
// the name "Form A".
QXContainerOwnerObject owners[] = {{2, "Form A"}};

// Fixture over the definition session that builds two references once. references_[0] is an
// external reference with two groups and an integer value of 4. references_[1] is the same
// reference with its reference data reset and given the name "Form A".
class ContainersTest : public qxtest::DefinitionSessionTest {
 protected:
  ContainersTest() {
    // One literal serves as label and description of both references; the cast only lets it sit in
    // fields declared as non-const char pointers.
    char *text = const_cast<char *>("Guide");
    references_[0].label = text;
    references_[0].description = text;
    references_[0].type = 32793;
    references_[0].reference.dataType = 1;
    references_[0].reference.u.externalReference.groupList = {2, groups};
    references_[0].reference.u.externalReference.value.dataType = static_cast<QXDataType>(2);
    references_[0].reference.u.externalReference.value.value.integerValue = 4;
    // Copying first keeps label, description and type, so both references share the same type.
    // Resetting the reference afterwards keeps the external group pointer and value out of the
    // name form.
    references_[1] = references_[0];
    references_[1].reference = QXReferenceData{};
    // The name form holds its text in the reference's own array, so it is copied in rather than
    // pointed to.
    std::strcpy(references_[1].reference.u.name, "Form A");
  }
  // Creates a container with the single owner, the label "Label" and both references; only the
  // name, the type and the remove flag vary. The tests read a result of 0 as success and 2 as
  // failure.
  int32_t Create(const char *name, uint32_t type, QXBoolean removeFlag = 0) {
    QXContainerOwnerObjList ownerList{1, owners};
    QXReferenceList referenceList{2, references_};
    return QXCreateContainer(&control_, name, nullptr, nullptr, &ownerList, "Label", nullptr,
                             type, &referenceList, removeFlag, nullptr, nullptr, nullptr, nullptr,
                             &status_);
  }
  // Asks only for the owner and last-changed texts, plus owner objects when given, with every
  // other output null. The request's mask then shows which outputs were wanted.
  int32_t GetNames(const char *name, char *owner, char *lastChanged,
                   QXContainerOwnerObjList *ownerObjects = nullptr) {
    return QXGetContainer(&control_, name, nullptr, nullptr, nullptr, ownerObjects, nullptr,
                          nullptr, nullptr, nullptr, nullptr, owner, nullptr, lastChanged,
                          nullptr, nullptr, &status_);
  }

  // Value-initialised, so every field the constructor leaves alone starts empty.
  QXReferenceStruct references_[2]{};
};

TEST_F(ContainersTest, CreateSendsZeroInTheChangeMaskWord) {
  ASSERT_EQ(Create("Box", 2, 1), 0);
  // The most recent request recorded under 76, decoded with the create codec; ASSERT_TRUE guards
  // the double dereference below when none was recorded.
  auto sent = Last<tw_create_container_args_v12>(76, CODEC(tw_create_container_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->mask, 0u);
  EXPECT_EQ((*sent)->type, 2u);
  EXPECT_EQ((*sent)->remove, 1);
  EXPECT_STREQ((*sent)->label, "Label");
  // The create call passes no properties, so the property list goes out empty.
  EXPECT_EQ((*sent)->props.tw_pair_list_len, 0u);
  ASSERT_EQ((*sent)->refs.tw_reference_list_len, 2u);
  const tw_reference &external = (*sent)->refs.tw_reference_list_val[0];
  EXPECT_EQ(external.target.kind, 1u);
  EXPECT_EQ(external.target.tw_reference_target_u.external.groups.groups_len, 2u);
  EXPECT_EQ(external.target.tw_reference_target_u.external.value.tw_value_u.integer, 4);
  // The server's store holds the container under the name it was created with.
  EXPECT_EQ(store_.containers.count("Box"), 1u);
}

TEST_F(ContainersTest, GetAsksForTheGivenOutputsOnly) {
  ASSERT_EQ(Create("Box", 2), 0);
  // Both buffers start as "x", so reading "Demo" afterwards proves the call overwrote them.
  char owner[255] = "x", lastChanged[255] = "x";
  ASSERT_EQ(GetNames("Box", owner, lastChanged), 0);
  auto sent = Last<tw_get_container_args_v12>(74, CODEC(tw_get_container_args_v12));
  ASSERT_TRUE(sent);
  // Only owner and last changed were asked for, and the mask carries just those bits: 0xC00.
  EXPECT_EQ((*sent)->mask, 0xC00u);
  EXPECT_STREQ(owner, "Demo");
  EXPECT_STREQ(lastChanged, "Demo");

  // References and owner objects come back as created, both reference kinds.
  QXReferenceTypeList wantedTypes{1, &references_[0].type};
  // The output lists start empty; the call fills them, and the caller must release them afterwards
  // with the kit's free routines.
  QXReferenceList refs{};
  QXContainerOwnerObjList ownerList{};
  uint32_t type = 0;
  QXTimestamp time = 0;
  // The reference types filter holds one type, but both references carry it, since references_[1]
  // copied it. So both come back, one in each form.
  ASSERT_EQ(QXGetContainer(&control_, "Box", &wantedTypes, nullptr, nullptr, &ownerList, nullptr,
                           nullptr, &type, &refs, nullptr, nullptr, &time, nullptr, nullptr,
                           nullptr, &status_),
            0);
  sent = Last<tw_get_container_args_v12>(74, CODEC(tw_get_container_args_v12));
  // A different set of non-null outputs gives a different mask than the first get.
  EXPECT_EQ((*sent)->mask, 0x4u | 0x20u | 0x40u);
  ASSERT_EQ((*sent)->ref_types.ref_types_len, 1u);
  EXPECT_EQ((*sent)->ref_types.ref_types_val[0], 32793);
  EXPECT_EQ(type, 2u);
  // A positive value shows the call filled the timestamp output.
  EXPECT_GT(time, 0);
  ASSERT_EQ(ownerList.count, 1u);
  EXPECT_STREQ(ownerList.items[0].ownerName, "Form A");
  ASSERT_EQ(refs.count, 2u);
  EXPECT_EQ(refs.items[0].reference.u.externalReference.groupList.count, 2u);
  EXPECT_EQ(refs.items[0].reference.u.externalReference.value.value.integerValue, 4);
  EXPECT_STREQ(refs.items[1].reference.u.name, "Form A");
  FreeQXReferenceList(&refs, 0);
  FreeQXContainerOwnerObjList(&ownerList, 0);

  // A server that sends every member: what nobody asked for is freed.
  store_.answerEverything = true;
  // Even when the server answers with every member, the call still succeeds with only owner and
  // last changed requested.
  ASSERT_EQ(GetNames("Box", owner, lastChanged), 0);
}

TEST_F(ContainersTest, SetSendsOnlyRealChanges) {
  ASSERT_EQ(Create("Box", 2), 0);
  // The same name and only the remove flag: nothing to change, no call.
  EXPECT_EQ(QXSetContainer(&control_, "Box", "Box", nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, 1, nullptr, nullptr, nullptr, nullptr, &status_),
            1);
  EXPECT_EQ(FirstNumber(), 54);
  EXPECT_EQ(CallsOf(75), 0u);

  // Changing only the label sets one bit, 0x40. new_name goes out as an empty string because the
  // name stays the same.
  ASSERT_EQ(QXSetContainer(&control_, "Box", "Box", nullptr, nullptr, nullptr, "New label",
                           nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                           &status_),
            0);
  auto sent = Last<tw_set_container_args_v12>(75, CODEC(tw_set_container_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->mask, 0x40u);
  EXPECT_STREQ((*sent)->new_name, "");

  uint32_t type = 9;
  // A rename plus a new type sets two bits, and the store then holds the container under the new
  // name "Crate".
  ASSERT_EQ(QXSetContainer(&control_, "Box", "Crate", nullptr, nullptr, nullptr, nullptr, nullptr,
                           &type, nullptr, 0, nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  sent = Last<tw_set_container_args_v12>(75, CODEC(tw_set_container_args_v12));
  EXPECT_EQ((*sent)->mask, 0x1u | 0x10u);
  EXPECT_STREQ((*sent)->new_name, "Crate");
  EXPECT_EQ((*sent)->type, 9u);
  EXPECT_EQ(store_.containers.count("Crate"), 1u);
}

// A reference of a kind the wire has no form for passes the checks and
// fails the request's encoding: the call fails whole and nothing is stored.
TEST_F(ContainersTest, UnknownReferenceKindFailsTheCall) {
  // The name stays in the reference data while its kind changes to 2. Create returns 2, an error
  // is first in the status list, and nothing is stored.
  references_[1].reference.dataType = 2;
  EXPECT_EQ(Create("Box", 2), 2);
  ASSERT_GT(status_.numItems, 0u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
  EXPECT_TRUE(store_.containers.empty());
}

TEST_F(ContainersTest, ListByTypeAndDelete) {
  ASSERT_EQ(Create("Box", 2), 0);
  ASSERT_EQ(Create("Crate", 3), 0);
  // Of "Box" of type 2 and "Crate" of type 3, a filter on type 3 keeps only "Crate".
  int32_t wanted[] = {3};
  QXContainerTypeList types{1, wanted};
  QXContainerInfoList infos{};
  // The attribute argument 1 goes into the request's attributes field. The returned info carries
  // owner objects along with name and type.
  ASSERT_EQ(QXGetListContainer(&control_, 0, &types, 1, nullptr, nullptr, &infos, &status_), 0);
  ASSERT_EQ(infos.count, 1u);
  EXPECT_STREQ(infos.items[0].name, "Crate");
  EXPECT_EQ(infos.items[0].type, 3u);
  ASSERT_EQ(infos.items[0].ownerObjList.count, 1u);
  EXPECT_STREQ(infos.items[0].ownerObjList.items[0].ownerName, "Form A");
  FreeQXContainerInfoList(&infos, 0);
  auto sent = Last<tw_get_list_container_args_v12>(78, CODEC(tw_get_list_container_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->attributes, 1u);

  // With a null output list and attribute flag 0, the call is refused with 105. The unchanged
  // count for 78 shows nothing was sent.
  const size_t calls = CallsOf(78);
  EXPECT_EQ(QXGetListContainer(&control_, 0, &types, 0, nullptr, nullptr, nullptr, &status_), 2);
  EXPECT_EQ(FirstNumber(), 105);
  EXPECT_EQ(CallsOf(78), calls);

  // The delete option 5 is passed through as it is. A second delete of the same name fails with
  // the store's no-such-container number.
  ASSERT_EQ(QXDeleteContainer(&control_, "Box", 5, &status_), 0);
  auto removed = Last<tw_name_option_args_v12>(77, CODEC(tw_name_option_args_v12));
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)->option, 5u);
  EXPECT_EQ(store_.containers.count("Box"), 0u);
  EXPECT_EQ(QXDeleteContainer(&control_, "Box", 0, &status_), 2);
  EXPECT_EQ(FirstNumber(), qxtest::DefinitionStore::kNoSuchContainer);
}

TEST_F(ContainersTest, GetSeveralFillsTheWantedListsInParallel) {
  ASSERT_EQ(Create("Box", 2), 0);
  // One existing and one missing name. Every wanted list gets one entry per asked name in the same
  // order, so exists reads 1 then 0.
  QXName asked[] = {"Box", "Missing"};
  QXNameList names{2, asked};
  QXBooleanList exists{};
  QXTextStringList labels{};
  QXReferenceListList refs{};
  QXAccessNameList owners{};
  ASSERT_EQ(QXGetMultipleContainers(&control_, 0, &names, nullptr, 0, nullptr, nullptr, &exists,
                                    nullptr, nullptr, nullptr, nullptr, &labels, nullptr, nullptr,
                                    &refs, nullptr, &owners, nullptr, nullptr, nullptr, nullptr,
                                    &status_),
            0);
  auto sent = Last<tw_get_multiple_containers_args_v12>(
      85, CODEC(tw_get_multiple_containers_args_v12));
  ASSERT_TRUE(sent);
  // Four outputs were wanted (exists, labels, references, owners), and the mask has four bits set.
  EXPECT_EQ((*sent)->mask, 0x1u | 0x20u | 0x100u | 0x800u);
  EXPECT_EQ((*sent)->names.names_len, 2u);
  ASSERT_EQ(exists.count, 2u);
  EXPECT_EQ(exists.items[0], 1);
  EXPECT_EQ(exists.items[1], 0);
  ASSERT_EQ(labels.count, 2u);
  EXPECT_STREQ(labels.items[0], "Label");
  ASSERT_EQ(refs.count, 2u);
  ASSERT_EQ(refs.items[0].count, 2u);
  EXPECT_STREQ(refs.items[0].items[1].reference.u.name, "Form A");
  ASSERT_EQ(owners.count, 2u);
  EXPECT_STREQ(owners.items[0], "Demo");
  FreeQXBooleanList(&exists, 0);
  FreeQXTextStringList(&labels, 0);
  FreeQXReferenceListList(&refs, 0);
  FreeQXAccessNameList(&owners, 0);

  // A container-type list with a count but no items: 165, no call.
  QXContainerTypeList broken{1, nullptr};
  // The count is taken before the refused call, so an unchanged count afterwards proves that call
  // sent nothing.
  const size_t calls = CallsOf(85);
  EXPECT_EQ(QXGetMultipleContainers(&control_, 0, nullptr, &broken, 0, nullptr, nullptr, &exists,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    &status_),
            2);
  EXPECT_EQ(FirstNumber(), 165);
  EXPECT_EQ(CallsOf(85), calls);
}

// ---- entry points ----------------------------------------------------------

class EntryPointsOfApplicationsTest : public qxtest::DefinitionSessionTest {
 protected:
  // Stores an entry point of `application` as the server's codec writes it.
  void Store(const char *name, const char *application, uint32_t type, const char *label) {
    // Zero-initialised record, so the fixed application array keeps a terminator after strncpy.
    tw_entry_point_record e{};
    std::string text(label);
    e.type = type;
    // The label length includes the terminating NUL. It points into `text`, which lives until the
    // record is encoded below.
    e.label = {static_cast<u_int>(text.size() + 1), text.data()};
    std::strncpy(e.application, application, sizeof e.application - 1);
    // Each record gets a distinct time from its type: type 1 gives 1700000001, the value read back
    // for "Open Desk".
    e.timestamp = 1700000000 + static_cast<int32_t>(type);
    tw_owner_obj owner{2, {}};
    std::strcpy(owner.name, "Form A");
    e.owners = {1, &owner};
    // Encoding happens here, while `text` and `owner` are still alive. ASSERT_FALSE only ends this
    // helper on an empty encoding, and the failure is still recorded.
    qxtest::Reply encoded = qxtest::Encoded(CODEC(tw_entry_point_record), &e);
    ASSERT_FALSE(encoded.bytes.empty());
    store_.entryPoints[name] = encoded.bytes;
  }
  // Asks for names and types only, with since 0 and selector 3, and passes the other outputs as
  // null.
  int32_t Get(QXNameList *applications, const char *tag, QXNameList *names,
              QXUnsignedIntList *types) {
    return QXGetMultipleEntryPoints(&control_, 0, applications, nullptr, tag, nullptr, 3, names,
                                    types, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, &status_);
  }
};

TEST_F(EntryPointsOfApplicationsTest, AsksForTheGivenOutputsOfTheNamedApplications) {
  // Two of the three points belong to "Desk". They come back in name order: "Close Desk" (type 3,
  // empty label), then "Open Desk" (type 1).
  Store("Open Desk", "Desk", 1, "Open the desk");
  Store("New Trip", "Fleet", 2, "Start a trip");
  Store("Close Desk", "Desk", 3, "");
  QXName asked[] = {"Desk"};
  QXNameList applications{1, asked};
  QXNameList names{}, owningApps{};
  QXUnsignedIntList types{};
  QXTextStringList labels{};
  QXContainerOwnerObjListList owners{};
  QXTimestampList times{};
  uint32_t viewType = 6;
  ASSERT_EQ(QXGetMultipleEntryPoints(&control_, 4, &applications, nullptr, "Tag", &viewType, 8,
                                     &names, &types, &labels, &owningApps, nullptr, nullptr,
                                     &owners, nullptr, nullptr, nullptr, &times, nullptr,
                                     &status_),
            0);
  auto sent = Last<tw_get_multiple_entry_points_args_v12>(
      125, CODEC(tw_get_multiple_entry_points_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->mask, 0x1u | 0x2u | 0x10u | 0x100u);
  // since 4, tag "Tag", view type 6 and selector 8 all go out unchanged.
  EXPECT_EQ((*sent)->since, 4);
  ASSERT_EQ((*sent)->applications.applications_len, 1u);
  EXPECT_STREQ((*sent)->display_tag, "Tag");
  EXPECT_EQ((*sent)->view_type, 6u);
  EXPECT_EQ((*sent)->selector, 8u);

  ASSERT_EQ(names.count, 2u);  // name order: "Close Desk", "Open Desk"
  EXPECT_STREQ(names.items[0], "Close Desk");
  ASSERT_EQ(types.count, 2u);
  EXPECT_EQ(types.items[0], 3u);
  EXPECT_EQ(types.items[1], 1u);
  ASSERT_EQ(labels.count, 2u);
  EXPECT_STREQ(labels.items[0], "");
  EXPECT_STREQ(labels.items[1], "Open the desk");
  ASSERT_EQ(owningApps.count, 2u);
  EXPECT_STREQ(owningApps.items[1], "Desk");
  ASSERT_EQ(owners.count, 2u);
  ASSERT_EQ(owners.items[1].count, 1u);
  EXPECT_STREQ(owners.items[1].items[0].ownerName, "Form A");
  ASSERT_EQ(times.count, 2u);
  EXPECT_EQ(times.items[1], 1700000001);
  FreeQXNameList(&names, 0);
  FreeQXNameList(&owningApps, 0);
  FreeQXUnsignedIntList(&types, 0);
  FreeQXTextStringList(&labels, 0);
  FreeQXContainerOwnerObjListList(&owners, 0);
  FreeQXTimestampList(&times, 0);

  // No application named and a null display tag and view type: every entry
  // point, an empty tag and view type 0.
  ASSERT_EQ(Get(nullptr, nullptr, &names, &types), 0);
  sent = Last<tw_get_multiple_entry_points_args_v12>(125,
                                                     CODEC(tw_get_multiple_entry_points_args_v12));
  // With only names and types asked for, the mask is 0, unlike the call above.
  EXPECT_EQ((*sent)->mask, 0u);
  EXPECT_EQ((*sent)->applications.applications_len, 0u);
  EXPECT_STREQ((*sent)->display_tag, "");
  EXPECT_EQ((*sent)->view_type, 0u);
  // With no application filter, all three stored points are returned.
  EXPECT_EQ(names.count, 3u);
  FreeQXNameList(&names, 0);
  FreeQXUnsignedIntList(&types, 0);
}

// Arguments refused before anything is sent: the required outputs (only
// the names reported when both are missing), an application name list with
// an empty name, a display tag longer than its field holds.
TEST_F(EntryPointsOfApplicationsTest, RefusedArgumentsSendNothing) {
  QXNameList names{};
  QXUnsignedIntList types{};
  QXName empty[] = {""};
  QXNameList emptyName{1, empty};
  // 254 characters are accepted and 255 are refused with 103.
  const std::string longTag(255, 'x');
  const std::string fullTag(254, 'x');
  struct Case {
    const char *what;
    QXNameList *applications;
    const char *tag;
    QXNameList *names;
    QXUnsignedIntList *types;
    std::vector<int32_t> numbers;
    std::string text;
  } cases[] = {
      {"no outputs", nullptr, nullptr, nullptr, nullptr, {105}, "entryPointNameList"},
      {"no types", nullptr, nullptr, &names, nullptr, {105}, "entryPointTypeList"},
      {"empty application name", &emptyName, nullptr, &names, &types, {102, 114}, ""},
      {"tag of 255", nullptr, longTag.c_str(), &names, &types, {103}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Get(c.applications, c.tag, c.names, c.types), 2);
    // The numbers are sorted so the expectation does not depend on status order; the empty
    // application name yields both 102 and 114.
    std::vector<int32_t> numbers;
    for (uint32_t i = 0; i < status_.numItems; ++i)
      numbers.push_back(status_.statusList[i].messageNum);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, c.numbers);
    // Only the cases that name a missing output check the appended text, and only on the first
    // status item.
    if (!c.text.empty()) {
      ASSERT_NE(status_.statusList[0].appendedText, nullptr);
      EXPECT_NE(std::string(status_.statusList[0].appendedText).find(c.text), std::string::npos);
    }
  }
  // None of the refused cases reached the server.
  EXPECT_EQ(CallsOf(125), 0u);
  ASSERT_EQ(Get(nullptr, fullTag.c_str(), &names, &types), 0);
  auto sent = Last<tw_get_multiple_entry_points_args_v12>(
      125, CODEC(tw_get_multiple_entry_points_args_v12));
  // The read is bounded to 255 bytes, so the comparison never runs past the tag field.
  EXPECT_EQ(std::string((*sent)->display_tag, strnlen((*sent)->display_tag, 255)), fullTag);
}

}  // namespace
