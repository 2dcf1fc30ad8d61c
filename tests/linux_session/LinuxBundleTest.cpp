#include "platform/linux/session/LinuxBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "tests/linux_bus/PeerOutput.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

struct InfoCase {
  const char* name;
  std::optional<std::string> infoFile;  // nothing: no info file at all
  std::optional<std::string> identifier;
  friend void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }
};

class BundleIdentifierTest : public ::testing::TestWithParam<InfoCase> {
 protected:
  testing::TempDir dir;
};

TEST_P(BundleIdentifierTest, ComesFromTheInfoFile) {
  const auto bundlePath = dir.path() / "Some.app";
  std::filesystem::create_directories(bundlePath / "Contents");
  if (GetParam().infoFile) std::ofstream(bundlePath / "Contents" / "Info.ini") << *GetParam().infoFile;
  const LinuxBundle bundle(bundlePath);
  EXPECT_EQ(bundle.bundleIdentifier(), GetParam().identifier);
  EXPECT_EQ(bundle.bundlePath(), bundlePath);
  EXPECT_EQ(bundle.resourcePath(), bundlePath / "Contents" / "Resources");
}

INSTANTIATE_TEST_SUITE_P(
    InfoFiles, BundleIdentifierTest,
    ::testing::Values(
        InfoCase{"Complete", "[Bundle]\nIdentifier=org.test.App\nExecutable=App\nName=App\n", "org.test.App"},
        InfoCase{"CommentsAndSpaces", "# made by the build\n[Bundle]\n  Identifier = org.test.App  \n", "org.test.App"},
        InfoCase{"NoInfoFile", std::nullopt, std::nullopt}, InfoCase{"EmptyFile", "", std::nullopt},
        InfoCase{"NoIdentifierKey", "[Bundle]\nExecutable=App\n", std::nullopt},
        InfoCase{"EmptyIdentifier", "[Bundle]\nIdentifier=\n", std::nullopt},
        InfoCase{"OtherGroup", "[Desktop Entry]\nIdentifier=org.test.App\n", std::nullopt},
        InfoCase{"Malformed", "[Bundle]\nIdentifier=org.test.App\nthis line is no key\n", std::nullopt},
        InfoCase{"Binary",
                 std::string("\x7f"
                             "ELF\0\x01\x02",
                             7),
                 std::nullopt}),
    testing::caseName);

TEST(LinuxBundleTest, AnEmptyPathHasNoIdentifierEvenBesideAnInfoFile) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Contents");
  std::ofstream(dir.path() / "Contents" / "Info.ini") << "[Bundle]\nIdentifier=org.test.Stray\n";
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(LinuxBundle({}).bundleIdentifier(), std::nullopt);
  std::filesystem::current_path(previous);
}

TEST(LinuxBundleTest, TheMainBundleIsFoundFromTheRunningExecutable) {
  testing::TempDir dir;
  const auto bundlePath = dir.path() / "My Apps" / "Main.app";
  std::filesystem::create_directories(bundlePath / "Contents" / "MacOS");
  std::filesystem::copy_file(testing::busTestPeer(), bundlePath / "Contents" / "MacOS" / "Main");
  std::ofstream(bundlePath / "Contents" / "Info.ini") << "[Bundle]\nIdentifier=org.test.Main\nExecutable=Main\n";

  testing::ChildProcess program({(bundlePath / "Contents" / "MacOS" / "Main").string(), "bundle", "quit"});
  ASSERT_EQ(program.waitForExit(std::chrono::seconds(10)), 0);
  EXPECT_EQ(program.standardOutput(), "bundle " + bundlePath.string() + "\nidentifier org.test.Main\n");
}

TEST(BuiltBundleTest, CarriesBothInfoFilesAndEveryResource) {
  const std::filesystem::path app = VELMORA_APP_BUNDLE_DIR;
  EXPECT_EQ(LinuxBundle(app).bundleIdentifier(), VELMORA_BUNDLE_ID);
  EXPECT_EQ(LinuxBundle(VELMORA_LAUNCHER_BUNDLE_DIR).bundleIdentifier(), VELMORA_LAUNCHER_BUNDLE_ID);
  EXPECT_EQ(std::filesystem::path(VELMORA_LAUNCHER_BUNDLE_DIR).lexically_relative(app / "Contents"),
            std::filesystem::path("Library/LoginItems/launcher.app"));

  const std::filesystem::path sources = VELMORA_RESOURCE_SOURCE_DIR;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
    const auto name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "CMakeLists.txt" || entry.path().extension() == ".in") continue;
    const auto copy = LinuxBundle(app).resourcePath() / entry.path().lexically_relative(sources);
    std::ifstream original(entry.path(), std::ios::binary), copied(copy, std::ios::binary);
    ASSERT_TRUE(copied) << copy;
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(original), {}),
              std::string(std::istreambuf_iterator<char>(copied), {}))
        << copy;
  }
}

}  // namespace
}  // namespace velmora::linux_platform
