// Velmora's bundle wherever a user may put it: the autostart entry it writes
// passes desktop-file-validate, and its command, read by the Desktop Entry Exec
// rules, starts the launcher from there, which starts that Velmora.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e_login/AdoptedProcess.h"
#include "tests/e2e_login/BusProbe.h"
#include "tests/e2e_login/DesktopEntryExec.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

constexpr auto patience = 10s;
const std::string velmoraId = VELMORA_BUNDLE_ID;
const std::string launcherId = VELMORA_LAUNCHER_BUNDLE_ID;

struct PathCase {
  const char* name;
  std::string folder;  // holds Velmora.app
  // GLib checks that the program exists before it expands %%, so gio cannot
  // start an entry whose path holds a percent sign.
  bool gioLaunches = true;
  friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }
};

class BundlePathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override { AdoptedProcess::becomeSubreaper(); }
  void TearDown() override {
    for (const auto& program : {velmoraExecutable(), launcherExecutable()})
      for (const pid_t pid : childrenRunning(program)) AdoptedProcess(pid).end();
    reapEnded("launcher");
  }

  fs::path bundle() const { return place_.path() / GetParam().folder / "Velmora.app"; }
  fs::path velmoraExecutable() const { return bundle() / "Contents" / "MacOS" / "Velmora"; }
  fs::path launcherExecutable() const {
    return bundle() / "Contents" / "Library" / "LoginItems" / "launcher.app" / "Contents" / "MacOS" / "launcher";
  }
  fs::path autostartEntry() const { return home_.configHome() / "autostart" / (launcherId + ".desktop"); }

  // Runs `command`, waits for the Velmora it leads to and checks it is this bundle's.
  void expectStartsThisVelmora(const Args& command) {
    ChildProcess starter(command);
    ASSERT_TRUE(probe_.waitFor([&] { return probe_.processOwning(velmoraId).has_value(); }, patience))
        << starter.standardError();
    AdoptedProcess velmora(*probe_.processOwning(velmoraId));
    EXPECT_EQ(velmora.executable(), velmoraExecutable());
    EXPECT_EQ(starter.waitForExit(patience), 0) << starter.standardError();
    // The launcher leaves once Velmora has sent it away.
    EXPECT_TRUE(probe_.waitFor([&] { return childrenRunning(launcherExecutable()).empty(); }, patience));
    velmora.end();
    ASSERT_TRUE(probe_.waitFor([&] { return !probe_.nameOwner(velmoraId); }, patience));
  }

  TempDir place_;
  TempHome home_;
  PrivateSessionBus bus_;
  BusProbe probe_;
};

TEST_P(BundlePathTest, TheLoginEntryStartsVelmoraFromItsBundle) {
  fs::create_directories(bundle().parent_path());
  fs::copy(VELMORA_APP_BUNDLE_DIR, bundle(), fs::copy_options::recursive);
  {
    ChildProcess velmora({velmoraExecutable().string()});
    ASSERT_TRUE(probe_.waitFor([&] { return probe_.nameOwner(velmoraId) && fs::exists(autostartEntry()); }, patience))
        << velmora.standardError();
  }
  ASSERT_TRUE(probe_.waitFor([&] { return !probe_.nameOwner(velmoraId); }, patience));

  ChildProcess validate({DESKTOP_FILE_VALIDATE, autostartEntry().string()});
  EXPECT_EQ(validate.waitForExit(patience), 0);
  EXPECT_EQ(validate.standardOutput() + validate.standardError(), "") << fileText(autostartEntry());

  const auto command = execArguments(fileText(autostartEntry()));
  ASSERT_EQ(command, (Args{launcherExecutable().string()})) << fileText(autostartEntry());
  expectStartsThisVelmora(*command);
  if (GetParam().gioLaunches) expectStartsThisVelmora({GIO, "launch", autostartEntry().string()});
}

INSTANTIATE_TEST_SUITE_P(Folders, BundlePathTest,
                         ::testing::Values(PathCase{"Spaces", "My Apps/two  spaces"},
                                           PathCase{"DoubleQuote", "say \"hi\""}, PathCase{"Apostrophe", "it's"},
                                           PathCase{"Backslashes", "back\\slash\\\\twice"},
                                           PathCase{"Percent", "100% %u %%", false},
                                           PathCase{"Dollar", "$HOME ${x} $(id)"}, PathCase{"Backtick", "`id`"},
                                           PathCase{"NonAscii", "Programme für Übersicht/日本語"},
                                           PathCase{"ShellAndEntrySyntax", "a;b#c=d[e]&f|g*h?i~"}),
                         testing::caseName);

}  // namespace
}  // namespace velmora::testing
