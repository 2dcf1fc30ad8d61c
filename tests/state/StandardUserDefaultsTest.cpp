#include "platform/services/StandardUserDefaults.h"

#include <gtest/gtest.h>

#include "tests/fakes/FakeUserDefaults.h"

namespace velmora::platform {
namespace {

TEST(StandardUserDefaultsTest, WithoutAChoiceValuesLastForTheRunThenTheChosenDefaultsAreUsed) {
  ::testing::internal::CaptureStderr();
  UserDefaults& runOnly = standardUserDefaults();
  EXPECT_FALSE(runOnly.hasObject("colors"));
  runOnly.setBool(true, "colors");
  EXPECT_TRUE(standardUserDefaults().hasObject("colors"));
  EXPECT_TRUE(standardUserDefaults().boolForKey("colors"));
  EXPECT_EQ(&standardUserDefaults(), &runOnly);
  // Said once, however often the stand-in is used.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "velmora: no settings storage was chosen; choices last for this run only\n");

  static fakes::FakeUserDefaults chosen;
  setStandardUserDefaults(chosen);
  EXPECT_EQ(&standardUserDefaults(), &chosen);
  EXPECT_FALSE(standardUserDefaults().hasObject("colors"));
}

}  // namespace
}  // namespace velmora::platform
