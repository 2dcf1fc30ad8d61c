#include "launcher/MainProgramPath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/CaseName.h"

namespace velmora::launcher {
namespace {

struct PathCase {
  const char* name;
  const char* bundlePath;
  std::optional<std::string> expected;
};

class MainProgramPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(MainProgramPathTest, DropsThreeComponentsAndAppendsTheExecutable) {
  EXPECT_EQ(mainProgramPath(GetParam().bundlePath), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    BundlePaths, MainProgramPathTest,
    ::testing::Values(PathCase{"Installed", "/opt/Velmora.app/Contents/Library/LoginItems/launcher.app",
                               "/opt/Velmora.app/Contents/MacOS/Velmora"},
                      PathCase{"FolderWithSpace",
                               "/home/ann/My Apps/Velmora.app/Contents/Library/LoginItems/launcher.app",
                               "/home/ann/My Apps/Velmora.app/Contents/MacOS/Velmora"},
                      PathCase{"TrailingSlash", "/opt/Velmora.app/Contents/Library/LoginItems/launcher.app/",
                               "/opt/Velmora.app/Contents/MacOS/Velmora"},
                      PathCase{"DoubledSlashes", "//opt//Velmora.app/Contents/Library/LoginItems//launcher.app",
                               "/opt/Velmora.app/Contents/MacOS/Velmora"},
                      // Only the root is left: still an absolute path.
                      PathCase{"OnlyTheRootLeft", "/a/b/c", "/MacOS/Velmora"},
                      // Too short: dropping three components would take the root or more.
                      PathCase{"TwoComponents", "/a/b", std::nullopt}, PathCase{"OneComponent", "/a", std::nullopt},
                      PathCase{"Root", "/", std::nullopt}, PathCase{"Empty", "", std::nullopt},
                      // A relative bundle path would lead somewhere that depends on the working folder.
                      PathCase{"Relative", "x/Velmora.app/Contents/Library/LoginItems/launcher.app", std::nullopt}),
    testing::caseName);

}  // namespace
}  // namespace velmora::launcher
