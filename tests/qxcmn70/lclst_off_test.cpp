// Named variables in the process-wide table, used while the threads layer
// is off.
#include <gtest/gtest.h>

#include "qx/cmn/lclst.h"

namespace {

TEST(LocalsProcessTable, SlotsNamesAndIndexes) {
  ASSERT_FALSE(OSIsThreaded());
  CGNLclSt *locals = CGNLclSt::Instance();
  char a[] = "a", b[] = "b", c[] = "c", d[] = "d";
  EXPECT_EQ(locals->SetLocalVariable(a, nullptr), -1);  // no table before Init
  EXPECT_EQ(locals->GetIndex(a), -1);
  EXPECT_EQ(locals->GetLocalVariable(a), nullptr);
  ASSERT_TRUE(locals->Init(3));
  ASSERT_TRUE(locals->Init(50));  // an existing table is kept

  int one = 1, two = 2, three = 3;
  EXPECT_EQ(locals->SetLocalVariable(a, &one), 0);
  EXPECT_EQ(locals->SetLocalVariable(b, &two), 1);
  EXPECT_EQ(locals->SetLocalVariable(a, &three), -1);  // a second set keeps the first value
  EXPECT_EQ(locals->GetLocalVariable(a), &one);
  EXPECT_EQ(locals->SetLocalVariable(c, &three), 2);
  EXPECT_EQ(locals->SetLocalVariable(d, &three), -1);  // table full

  EXPECT_EQ(locals->GetIndex(b), 1);
  EXPECT_EQ(locals->GetLocalVariable(1L), &two);
  EXPECT_STREQ(locals->GetVarName(2), "c");
  for (long bad : {-1L, 3L, 7L}) {
    EXPECT_EQ(locals->GetLocalVariable(bad), nullptr) << bad;
    EXPECT_EQ(locals->GetVarName(bad), nullptr) << bad;
  }
  EXPECT_EQ(locals->ResetLocalVariable(0, a, &two), -1);
  EXPECT_EQ(locals->GetLocalVariable(a), &one);

  // A freed slot is reused by the next set.
  locals->UnsetLocalVariable(1L);
  EXPECT_EQ(locals->GetVarName(1), nullptr);
  EXPECT_EQ(locals->SetLocalVariable(d, &two), 1);

  // A null name clears every slot.
  locals->UnsetLocalVariable(static_cast<char *>(nullptr));
  for (long i = 0; i < 3; ++i) EXPECT_EQ(locals->GetVarName(i), nullptr);
  EXPECT_EQ(locals->SetLocalVariable(c, &one), 0);
  locals->UnsetLocalVariable(c);
  EXPECT_EQ(locals->GetIndex(c), -1);
  CGNLclSt::Free();
  EXPECT_EQ(CGNLclSt::m_pInstance, nullptr);
}

}  // namespace
