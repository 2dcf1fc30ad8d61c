#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

using namespace velmora::testing;

namespace {

// A bundle Velmora cannot start from stops it at once, with one line on
// standard error that names what is missing, and a failure status.
TEST(VelmoraStart, StopsWithOneLineWhenItsBundleIsIncomplete) {
  struct Case {
    std::filesystem::path removed;  // inside Contents
    std::string said;
  };
  const Case cases[] = {
      {"Resources/StatusBarView.json", "StatusBarView.json"},
      {"Info.ini", "has no identifier"},
  };
  const std::filesystem::path built = std::filesystem::path(VELMORA_EXECUTABLE).parent_path().parent_path().parent_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed);
    TempHome home;
    PrivateSessionBus bus;
    const auto bundle = home.home() / "Velmora.app";
    std::filesystem::copy(built, bundle, std::filesystem::copy_options::recursive);
    std::filesystem::remove(bundle / "Contents" / c.removed);

    ChildProcess velmora({(bundle / "Contents/MacOS/Velmora").string()});
    EXPECT_EQ(velmora.waitForExit(std::chrono::seconds(10)), 1);
    const std::string said = velmora.standardError();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(velmora.standardOutput(), "");
  }
}

}  // namespace
