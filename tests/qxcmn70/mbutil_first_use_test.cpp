// The code set before anything initialised the layer: a choice made with
// InitMbutilExt alone is replaced by the first function that initialises.
// A program of its own, so that nothing ran before.
#include <gtest/gtest.h>

#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"

TEST(FirstUse, AnUninitialisedChoiceIsReplacedByTheThreadsCodeSet) {
  SetThreadLocale(0x0411);
  char name[16];
  EXPECT_STREQ(SetCodePage(0, name), "WESTERN");  // code 0 at load; SetCodePage does not initialise
  EXPECT_EQ(InitMbutilExt(9), 0);
  EXPECT_STREQ(SetCodePage(0, name), "BIG5");
  EXPECT_EQ(mbstrchr("a", 'a') != nullptr, true);  // initialises
  EXPECT_STREQ(SetCodePage(0, name), "SJIS");
  EXPECT_EQ(InitMbutilExt(9), 5);
  EXPECT_NE(mbstrchr("a", 'a'), nullptr);  // initialised now: the choice stays
  EXPECT_STREQ(SetCodePage(0, name), "BIG5");
}
