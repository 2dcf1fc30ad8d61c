#include "launcher/MainProgramPath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::launcher {
namespace {

struct PathCase {
  const char* bundlePath;
  std::optional<std::string> expected;
};

class MainProgramPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(MainProgramPathTest, DropsThreeComponentsAndAppendsTheExecutable) {
  EXPECT_EQ(mainProgramPath(GetParam().bundlePath), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    BundlePaths, MainProgramPathTest,
    ::testing::Values(
        PathCase{"/opt/Velmora.app/Contents/Library/LoginItems/launcher.app", "/opt/Velmora.app/Contents/MacOS/Velmora"},
        PathCase{"/home/ann/My Apps/Velmora.app/Contents/Library/LoginItems/launcher.app",
                 "/home/ann/My Apps/Velmora.app/Contents/MacOS/Velmora"},
        PathCase{"/opt/Velmora.app/Contents/Library/LoginItems/launcher.app/", "/opt/Velmora.app/Contents/MacOS/Velmora"},
        PathCase{"//opt//Velmora.app/Contents/Library/LoginItems//launcher.app", "/opt/Velmora.app/Contents/MacOS/Velmora"},
        // Only the root is left: still an absolute path.
        PathCase{"/a/b/c", "/MacOS/Velmora"},
        // Too short: dropping three components would take the root or more.
        PathCase{"/a/b", std::nullopt}, PathCase{"/a", std::nullopt}, PathCase{"/", std::nullopt},
        PathCase{"", std::nullopt},
        // A relative bundle path would lead somewhere that depends on the working folder.
        PathCase{"x/Velmora.app/Contents/Library/LoginItems/launcher.app", std::nullopt}));

}  // namespace
}  // namespace velmora::launcher
