// Settings written into a tree another user controls: a HOME or config folder
// in a shared writable place, another user's folders and links in it, a home
// that is not the running user's. Nothing is written there, and the refusal is
// said once, naming the folder or link and why. Run as root (as the tests are
// here), the test gives files to uid 65534 to stand for the other user.
#include "platform/linux/folders/FolderTrust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/linux/settings/KeyFilePath.h"
#include "platform/linux/settings/KeyFileUserDefaults.h"
#include "tests/support/CaseName.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

namespace fs = std::filesystem;
constexpr uid_t anotherUser = 65534;

void giveAway(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), anotherUser, anotherUser), 0) << path; }

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A temporary HOME beside the files of a victim, another user.
struct Tree {
  testing::TempHome home;
  testing::TempDir victimDir;
  testing::TempDir shared;
  fs::path victim = victimDir.path() / "victim";
  fs::path config = home.configHome();
  fs::path settings = config / "org.velmora.Velmora.conf";

  Tree() {
    fs::create_directories(victim);
    put(victim / "notes.txt", "my notes\n");
    for (const auto& path : {victim / "notes.txt", victim}) giveAway(path);
  }
};

struct Refusal {
  const char* name;
  // Makes the tree another user controls; gives what the one line must say.
  std::string (*make)(Tree&);
};

void PrintTo(const Refusal& row, std::ostream* os) { *os << row.name; }

class ForeignTreeTest : public ::testing::TestWithParam<Refusal> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to give files to another user";
  }
};

TEST_P(ForeignTreeTest, PicksWriteNothingThereAndSayWhyOnce) {
  Tree tree;
  const std::string reason = GetParam().make(tree);
  const bool configFolderExisted = fs::exists(tree.config);
  ::testing::internal::CaptureStderr();
  {
    KeyFileUserDefaults defaults(keyFilePath("org.velmora.Velmora"));
    defaults.setBool(false, "cpuStatus");
    defaults.setBool(true, "colors");
    EXPECT_FALSE(defaults.boolForKey("cpuStatus"));
    EXPECT_TRUE(defaults.boolForKey("colors"));
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(velmora::testing::fileText(tree.victim / "notes.txt"), "my notes\n");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(reason), std::string::npos) << said;
  EXPECT_EQ(fs::exists(tree.config), configFolderExisted) << "a config folder was made";
  if (!fs::is_symlink(tree.settings)) {
    EXPECT_FALSE(fs::exists(tree.settings));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ForeignTreeTest,
    ::testing::Values(Refusal{"ConfigFolderOfAnotherUser",
                              [](Tree& t) {
                                fs::permissions(t.config, fs::perms::all);
                                giveAway(t.config);
                                fs::create_symlink(t.victim / "notes.txt", t.settings);
                                giveAway(t.settings);
                                return t.config.string() + " belongs to uid 65534, not to this user (uid 0)";
                              }},
                      Refusal{"WorldWritableConfigFolder",
                              [](Tree& t) {
                                fs::permissions(t.config, fs::perms::all);
                                fs::create_symlink(t.victim / "notes.txt", t.settings);
                                giveAway(t.settings);
                                return t.config.string() + " is writable by others";
                              }},
                      Refusal{"GroupWritableConfigFolder",
                              [](Tree& t) {
                                fs::permissions(t.config, fs::perms(0770));
                                return t.config.string() + " is writable by others";
                              }},
                      Refusal{"LinkOfAnotherUser",
                              [](Tree& t) {
                                fs::create_symlink(t.victim / "notes.txt", t.settings);
                                giveAway(t.settings);
                                return "the link " + t.settings.string() + " belongs to uid 65534";
                              }},
                      Refusal{"LinkedConfigFolderOfAnotherUser",
                              [](Tree& t) {
                                fs::remove_all(t.config);
                                fs::create_directory_symlink(t.victim, t.config);
                                giveAway(t.config);
                                return "the link " + t.config.string() + " belongs to uid 65534";
                              }},
                      Refusal{"WritableHome",
                              [](Tree& t) {
                                fs::permissions(t.home.home(), fs::perms::all);
                                return t.home.home().string() + " is writable by others";
                              }},
                      // Root with a user's HOME (su without -, sudo -E) must not make ~/.config its own.
                      Refusal{"HomeOfAnotherUser",
                              [](Tree& t) {
                                fs::remove_all(t.config);
                                giveAway(t.home.home());
                                return "the home " + t.home.home().string() +
                                       " belongs to uid 65534, not to this user (uid 0)";
                              }},
                      Refusal{"ConfigHomeInASharedFolderElsewhere",
                              [](Tree& t) {
                                fs::permissions(t.shared.path(), fs::perms::all);
                                t.config = t.shared.path() / "config";
                                t.settings = t.config / "org.velmora.Velmora.conf";
                                ::setenv("XDG_CONFIG_HOME", t.config.c_str(), 1);  // TempHome restores it
                                return t.shared.path().string() + " is writable by others";
                              }}),
    testing::caseName);

// Reading is harmless where writing is not: settings in a folder of another
// user still count, but are never written back.
TEST(ForeignSettingsTest, AreReadButNeverWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give files to another user";
  Tree tree;
  put(tree.settings, "cpuStatus=false\n");
  giveAway(tree.config);
  ::testing::internal::CaptureStderr();
  KeyFileUserDefaults defaults(tree.settings);
  EXPECT_TRUE(defaults.hasObject("cpuStatus"));
  EXPECT_FALSE(defaults.boolForKey("cpuStatus"));
  defaults.setBool(true, "cpuStatus");
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(defaults.boolForKey("cpuStatus"));
  EXPECT_EQ(velmora::testing::fileText(tree.settings), "cpuStatus=false\n");
}

struct Trusted {
  const char* name;
  // Makes a folder of the user's own in an unusual place; gives the folder.
  fs::path (*make)(Tree&);
};

void PrintTo(const Trusted& row, std::ostream* os) { *os << row.name; }

class OwnFolderTest : public ::testing::TestWithParam<Trusted> {};

TEST_P(OwnFolderTest, IsTheUsersOwn) {
  Tree tree;
  const fs::path folder = GetParam().make(tree);
  EXPECT_EQ(whyNotTheUsersOwn(folder), std::nullopt);
  EXPECT_EQ(whyNotTheUsersOwn(folder / "not yet" / "made"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Folders, OwnFolderTest,
                         ::testing::Values(Trusted{"OrdinaryConfigFolder", [](Tree& t) { return t.config; }},
                                           Trusted{"ReadableByAll",
                                                   [](Tree& t) {
                                                     fs::permissions(t.home.home(), fs::perms(0755));
                                                     fs::permissions(t.config, fs::perms(0755));
                                                     return t.config;
                                                   }},
                                           // As /tmp: nobody can take over what the user makes in it.
                                           Trusted{"BelowAStickyFolderOfRoot",
                                                   [](Tree& t) {
                                                     fs::permissions(t.shared.path(), fs::perms(01777));
                                                     fs::create_directory(t.shared.path() / "config");
                                                     return t.shared.path() / "config";
                                                   }},
                                           Trusted{"ThroughALinkOfTheUsers",
                                                   [](Tree& t) {
                                                     fs::create_directory(t.home.home() / "dotfiles");
                                                     fs::create_directory_symlink(t.home.home() / "dotfiles",
                                                                                  t.config / "linked");
                                                     return t.config / "linked";
                                                   }}),
                         testing::caseName);

}  // namespace
}  // namespace velmora::linux_platform
