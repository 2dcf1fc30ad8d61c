#include "platform/services/StandardUserDefaults.h"

#include <gtest/gtest.h>

#include "tests/fakes/FakeUserDefaults.h"

namespace velmora::platform {
namespace {

TEST(StandardUserDefaultsTest, WithoutAChoiceValuesLastForTheRunThenTheChosenDefaultsAreUsed) {
  UserDefaults& runOnly = standardUserDefaults();
  EXPECT_FALSE(runOnly.hasObject("colors"));
  runOnly.setBool(true, "colors");
  EXPECT_TRUE(standardUserDefaults().hasObject("colors"));
  EXPECT_TRUE(standardUserDefaults().boolForKey("colors"));
  EXPECT_EQ(&standardUserDefaults(), &runOnly);

  static fakes::FakeUserDefaults chosen;
  setStandardUserDefaults(chosen);
  EXPECT_EQ(&standardUserDefaults(), &chosen);
  EXPECT_FALSE(standardUserDefaults().hasObject("colors"));
}

}  // namespace
}  // namespace velmora::platform
