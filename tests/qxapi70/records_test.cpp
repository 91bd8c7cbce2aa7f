// Runs the free and copy routines over every row of the record registry and
// every kind code of the tagged records: release states, deep copies, and
// copies that run out of memory at each allocation in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "record_fixture.h"

namespace {

using qx::rec::FreeKind;
using qx::rec::kRecordRegistry;
using qx::rec::kRecordRegistrySize;
using qx::rec::RegistryRow;
using qx::rec::TypeDesc;

// Releases through the exported routine when the row has one.
void release(const RegistryRow &row, void *record, bool freeStruct) {
  if (row.freeRoutine != nullptr)
    row.freeRoutine(record, freeStruct ? 1 : 0);
  else
    qx::rec::freeRecord(*row.type, record, freeStruct);
}

// Copies through the exported routine when the row has one.
int copy(const RegistryRow &row, void *destination, const void *source) {
  if (row.copyRoutine != nullptr) return row.copyRoutine(destination, source);
  return qx::rec::copyRecord(*row.type, destination, source);
}

// Runs body for every row of the registry and every kind code the row's
// record (or its items) can hold, with a freshly built record of that kind.
template <class Body>
void forEveryRowAndKind(Body body) {
  for (size_t i = 0; i < kRecordRegistrySize; ++i) {
    const RegistryRow &row = kRecordRegistry[i];
    for (uint32_t code : fixture::variantsOf(*row.type)) {
      SCOPED_TRACE(std::string(row.name) + " kind " + std::to_string(code));
      fixture::Builder builder;
      body(row, builder.make(*row.type, code));
    }
  }
}

TEST(RecordRegistry, EveryRowHasADescriptionOfItsOwnSize) {
  std::set<uint32_t> ordinals;
  for (size_t i = 0; i < kRecordRegistrySize; ++i) {
    const RegistryRow &row = kRecordRegistry[i];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(row.name, row.type->name);
    EXPECT_GT(row.type->size, 0u);
    EXPECT_EQ(row.freeRoutine != nullptr, row.freeKind == FreeKind::Exported);
    EXPECT_EQ(row.copyRoutine != nullptr, row.copyOrdinal != 0);
    if (row.copyOrdinal != 0) {
      EXPECT_TRUE(row.copyOrdinal >= 1001 && row.copyOrdinal <= 1066);
      EXPECT_TRUE(ordinals.insert(row.copyOrdinal).second) << "ordinal used twice";
    }
  }
  // 1001 to 1066 without 1044, 1063 and 1064; 1004 is the second name of 1003.
  EXPECT_EQ(ordinals.size(), 62u);
}

// The value union picks its arm by data type without a search: for every
// code it gives the arm a search of the arms' codes gives (none for the
// types that own nothing or that no arm names), and valueOwnsMemory agrees.
TEST(RecordUnion, ValueArmByTypeAgreesWithTheCodes) {
  const qx::rec::Field &tagged = qx::rec::dValueStruct.fields.at(0);
  ASSERT_EQ(tagged.kind, qx::rec::FieldKind::Union);
  const qx::rec::UnionDesc &u = *tagged.unionDesc;
  for (uint32_t code = 0; code < 128; ++code) {
    const qx::rec::Arm *searched = nullptr;
    bool found = false;
    for (const qx::rec::Arm &arm : u.arms)
      for (uint32_t c : arm.codes)
        if (c == code && !found) {
          found = true;
          if (!arm.fields.empty()) searched = &arm;
        }
    const qx::rec::Arm *selected = u.armFor(code);
    if (selected != nullptr && selected->fields.empty()) selected = nullptr;
    EXPECT_EQ(searched, selected) << "code " << code;
    EXPECT_EQ(searched != nullptr, qx::rec::valueOwnsMemory(code)) << "code " << code;
  }
}

TEST(RecordFree, NullRecordIsIgnored) {
  for (size_t i = 0; i < kRecordRegistrySize; ++i) {
    const RegistryRow &row = kRecordRegistry[i];
    if (row.freeRoutine == nullptr) continue;
    row.freeRoutine(nullptr, 0);
    row.freeRoutine(nullptr, 1);
  }
  FreeListQXCharMenuStruct(nullptr, 0);
  FreeListQXCharMenuStruct(nullptr, 1);
}

// With the flag clear the record stays, owns nothing, and a second release
// finds nothing to release; with the flag set the record goes too. The leak
// checker and the address checker watch every member of every kind.
TEST(RecordFree, ReleasesEveryOwnedMemberOnceForEveryKind) {
  forEveryRowAndKind([](const RegistryRow &row, void *record) {
    release(row, record, false);
    EXPECT_EQ(fixture::ownedPointerCount(*row.type, record), 0u);
    std::string emptied = fixture::image(*row.type, record);
    release(row, record, false);
    EXPECT_EQ(fixture::image(*row.type, record), emptied) << "a second release changed the record";
    release(row, record, true);
  });
  forEveryRowAndKind([](const RegistryRow &row, void *record) { release(row, record, true); });
}

// A copy shares nothing with its source and survives it unchanged.
TEST(RecordCopy, DeepCopySharesNothingAndOutlivesTheSource) {
  forEveryRowAndKind([](const RegistryRow &row, void *source) {
    std::string before = fixture::image(*row.type, source);
    void *destination = qx::rec::heapAlloc(row.type->size);
    std::memset(destination, 0xA5, row.type->size);
    ASSERT_EQ(copy(row, destination, source), QX_COPY_OK);

    std::set<const void *> mine, theirs;
    fixture::collectPointers(*row.type, source, theirs);
    fixture::collectPointers(*row.type, destination, mine);
    for (const void *p : mine) EXPECT_EQ(theirs.count(p), 0u) << "shared pointer";

    release(row, source, true);
    EXPECT_EQ(fixture::image(*row.type, destination), before);
    release(row, destination, true);
  });
}

// The key property of the copies: whichever allocation fails, the result is
// 300, the destination owns nothing, and nothing leaks or is released twice.
TEST(RecordCopy, FailingEachAllocationInTurnLeavesTheDestinationEmpty) {
  forEveryRowAndKind([](const RegistryRow &row, void *source) {
    std::string before = fixture::image(*row.type, source);
    void *destination = qx::rec::heapAlloc(row.type->size);

    uint64_t start = qx::rec::heapAllocations();
    ASSERT_EQ(copy(row, destination, source), QX_COPY_OK);
    uint64_t allocations = qx::rec::heapAllocations() - start;
    release(row, destination, false);

    for (uint64_t n = 1; n <= allocations; ++n) {
      std::memset(destination, 0xA5, row.type->size);
      qx::rec::heapFailAt(n);
      int rc = copy(row, destination, source);
      qx::rec::heapFailAt(0);
      ASSERT_EQ(rc, QX_COPY_NO_MEMORY) << "allocation " << n << " of " << allocations;
      ASSERT_EQ(fixture::ownedPointerCount(*row.type, destination), 0u) << "allocation " << n;
      release(row, destination, false);
    }
    EXPECT_EQ(fixture::image(*row.type, source), before) << "the source changed";
    release(row, destination, true);
    release(row, source, true);
  });
}

// A null source writes nothing, except that the routines that empty their
// destination first leave it empty.
TEST(RecordCopy, NullSourceOrDestinationWritesNothing) {
  const std::set<std::string> emptiedFirst = {"ArchiveInfoStruct", "DisplayInstanceList", "FieldValueList",
                                              "StatusStruct",      "StructItemStruct",    "FieldValueStruct"};
  for (size_t i = 0; i < kRecordRegistrySize; ++i) {
    const RegistryRow &row = kRecordRegistry[i];
    if (row.copyRoutine == nullptr) continue;
    SCOPED_TRACE(row.name);
    std::string destination(row.type->size, '\x5A');
    std::string expected = emptiedFirst.count(row.name) ? std::string(row.type->size, '\0') : destination;
    EXPECT_EQ(row.copyRoutine(&destination[0], nullptr), QX_COPY_OK);
    EXPECT_EQ(destination, expected);
    fixture::Builder builder;
    void *source = builder.make(*row.type);
    EXPECT_EQ(row.copyRoutine(nullptr, source), QX_COPY_OK);
    release(row, source, true);
  }
}

}  // namespace
