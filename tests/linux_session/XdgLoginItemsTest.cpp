#include "platform/linux/session/XdgLoginItems.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/linux/session/LinuxBundle.h"
#include "tests/linux_settings/WithoutPermissionOverride.h"
#include "tests/support/CaseName.h"
#include "tests/support/FileText.h"
#include "tests/support/PasswordDatabaseHome.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace fs = std::filesystem;

namespace {

// A calling bundle with one login item, the way the build lays it out.
class XdgLoginItemsTest : public ::testing::Test {
 protected:
  fs::path makeBundle(const fs::path& bundlePath, const std::string& loginItemInfo =
                                                      "[Bundle]\nIdentifier=org.test.Launcher\nExecutable=launcher\n"
                                                      "Name=Test Launcher\n") {
    const auto item = bundlePath / "Contents" / "Library" / "LoginItems" / "launcher.app";
    fs::create_directories(item / "Contents" / "MacOS");
    std::ofstream(item / "Contents" / "Info.ini") << loginItemInfo;
    std::ofstream(item / "Contents" / "MacOS" / "launcher") << "#!/bin/sh\n";
    fs::permissions(item / "Contents" / "MacOS" / "launcher", fs::perms::owner_all);
    return item / "Contents" / "MacOS" / "launcher";
  }
  fs::path entryPath() const { return home.configHome() / "autostart" / "org.test.Launcher.desktop"; }
  // Appended piece by piece: GCC 12 misreads `"literal" + std::string&&` as an
  // overlapping copy.
  static std::string expectedEntry(const fs::path& executable) {
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.4\nName=Test Launcher\nExec=\"";
    text += executable.string();
    text += "\"\nTryExec=";
    text += executable.string();
    text += "\nNoDisplay=true\n";
    return text;
  }

  testing::TempHome home;
  testing::TempDir dir;
  LinuxBundle bundle{dir.path() / "Velmora.app"};
  XdgLoginItems loginItems{bundle};
};

TEST_F(XdgLoginItemsTest, EnablingWritesAnEntryForTheLoginItemsExecutable) {
  const auto executable = makeBundle(bundle.bundlePath());
  ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  EXPECT_EQ(velmora::testing::fileText(entryPath()), expectedEntry(executable));
  EXPECT_EQ(fs::directory_iterator(entryPath().parent_path())->path(), entryPath()) << "no temporary file is left";
}

TEST_F(XdgLoginItemsTest, QuotesAPathWithASpace) {
  const LinuxBundle spaced(dir.path() / "My Apps" / "Velmora.app");
  makeBundle(spaced.bundlePath());
  ASSERT_TRUE(XdgLoginItems(spaced).setLoginItemEnabled("org.test.Launcher", true));
  EXPECT_EQ(velmora::testing::fileText(entryPath()),
            expectedEntry(dir.path() /
                          "My Apps/Velmora.app/Contents/Library/LoginItems/launcher.app/Contents/MacOS/launcher"));
}

TEST_F(XdgLoginItemsTest, AnUnchangedEntryIsNotRewrittenAndAChangedOneIsReplaced) {
  makeBundle(bundle.bundlePath());
  ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time(entryPath(), old);
  struct stat before {};
  ASSERT_EQ(stat(entryPath().c_str(), &before), 0);

  ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  struct stat after {};
  ASSERT_EQ(stat(entryPath().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::last_write_time(entryPath()), old);

  // The bundle moved: the entry must follow it, replaced as a whole.
  const LinuxBundle moved(dir.path() / "Moved.app");
  const auto executable = makeBundle(moved.bundlePath());
  ASSERT_TRUE(XdgLoginItems(moved).setLoginItemEnabled("org.test.Launcher", true));
  EXPECT_EQ(velmora::testing::fileText(entryPath()), expectedEntry(executable));
  ASSERT_EQ(stat(entryPath().c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(XdgLoginItemsTest, TheUsersChoiceSurvivesRegistrationFromAMovedBundle) {
  makeBundle(bundle.bundlePath());
  ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  // "Start at login" switched off, the way Xfce and LXQt write it, beside GNOME's key.
  std::ofstream(entryPath(), std::ios::app) << "X-GNOME-Autostart-enabled=false\nHidden=true\n";

  const LinuxBundle moved(dir.path() / "Moved.app");
  const auto executable = makeBundle(moved.bundlePath());
  ASSERT_TRUE(XdgLoginItems(moved).setLoginItemEnabled("org.test.Launcher", true));
  EXPECT_EQ(velmora::testing::fileText(entryPath()),
            expectedEntry(executable) + "X-GNOME-Autostart-enabled=false\nHidden=true\n");
}

TEST_F(XdgLoginItemsTest, AnEntryThatCannotBeReadIsLeftAlone) {
  makeBundle(bundle.bundlePath());
  fs::create_directories(entryPath().parent_path());
  std::ofstream(entryPath()) << "[Desktop Entry]\nHidden=true\n";
  fs::permissions(entryPath(), fs::perms::none);
  {
    const testing::WithoutPermissionOverride asAUser;
    EXPECT_FALSE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  }
  fs::permissions(entryPath(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(velmora::testing::fileText(entryPath()), "[Desktop Entry]\nHidden=true\n");
}

// The line names the step, the file and the system's reason.
TEST_F(XdgLoginItemsTest, AnUnwritableAutostartFolderIsSaidInOneLine) {
  makeBundle(bundle.bundlePath());
  fs::create_directories(entryPath().parent_path());
  fs::permissions(entryPath().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  std::string said;
  {
    const testing::WithoutPermissionOverride asAUser;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
    said = ::testing::internal::GetCapturedStderr();
  }
  fs::permissions(entryPath().parent_path(), fs::perms::owner_all);
  EXPECT_EQ(said, "velmora: autostart: cannot create a temp file in " + entryPath().parent_path().string() +
                      ": Permission denied; Velmora does not start at login\n");
}

TEST_F(XdgLoginItemsTest, DisablingRemovesTheEntryAndSucceedsWhenItIsAlreadyGone) {
  makeBundle(bundle.bundlePath());
  ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  ASSERT_TRUE(fs::exists(entryPath()));
  EXPECT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", false));
  EXPECT_FALSE(fs::exists(entryPath()));
  EXPECT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", false));
}

struct RefusalCase {
  const char* name;
  std::string identifier;
  std::string loginItemInfo;
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

class LoginItemRefusalTest : public XdgLoginItemsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoginItemRefusalTest, FailsWithoutWritingAnything) {
  makeBundle(bundle.bundlePath(), GetParam().loginItemInfo);
  EXPECT_FALSE(loginItems.setLoginItemEnabled(GetParam().identifier, true));
  EXPECT_FALSE(fs::exists(home.configHome() / "autostart"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, LoginItemRefusalTest,
    ::testing::Values(RefusalCase{"UnknownIdentifier", "org.test.Other",
                                  "[Bundle]\nIdentifier=org.test.Launcher\nExecutable=launcher\n"},
                      RefusalCase{"IdentifierLeavingTheFolder", "../../evil",
                                  "[Bundle]\nIdentifier=../../evil\nExecutable=launcher\n"},
                      RefusalCase{"EmptyIdentifier", "", "[Bundle]\nIdentifier=\nExecutable=launcher\n"},
                      RefusalCase{"NoExecutableKey", "org.test.Launcher", "[Bundle]\nIdentifier=org.test.Launcher\n"},
                      RefusalCase{"MissingExecutable", "org.test.Launcher",
                                  "[Bundle]\nIdentifier=org.test.Launcher\nExecutable=gone\n"},
                      RefusalCase{"ExecutableOutsideTheBundle", "org.test.Launcher",
                                  "[Bundle]\nIdentifier=org.test.Launcher\nExecutable=../../../../../../bin/sh\n"}),
    testing::caseName);

TEST_F(XdgLoginItemsTest, AnUnknownCallingBundleHasNoLoginItems) {
  // The current folder looks like a bundle, but an empty bundle path is no bundle.
  makeBundle(dir.path());
  const auto previous = fs::current_path();
  fs::current_path(dir.path());
  const LinuxBundle unknown{fs::path()};
  EXPECT_FALSE(XdgLoginItems(unknown).setLoginItemEnabled("org.test.Launcher", true));
  fs::current_path(previous);
  EXPECT_FALSE(fs::exists(entryPath()));
}

TEST_F(XdgLoginItemsTest, ANewEntryIsNeverWritableByOthers) {
  makeBundle(bundle.bundlePath());
  struct UmaskCase {
    mode_t umask;
    fs::perms expected;
  } cases[] = {{022, fs::perms(0644)}, {077, fs::perms(0644)}, {0, fs::perms(0644)}, {0777, fs::perms(0644)}};
  for (const auto& c : cases) {
    const mode_t previous = ::umask(c.umask);
    ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", false));
    ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
    ::umask(previous);
    EXPECT_EQ(fs::status(entryPath()).permissions(), c.expected) << std::oct << c.umask;
  }
}

TEST_F(XdgLoginItemsTest, FollowsTheXdgConfigFolder) {
  makeBundle(bundle.bundlePath());
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  EXPECT_TRUE(fs::exists(home.home() / ".config" / "autostart" / "org.test.Launcher.desktop"));

  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // invalid, so ignored
  EXPECT_EQ(XdgLoginItems::autostartFolder(), home.home() / ".config" / "autostart");

  setenv("XDG_CONFIG_HOME", (dir.path() / "elsewhere").c_str(), 1);
  ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  EXPECT_TRUE(fs::exists(dir.path() / "elsewhere" / "autostart" / "org.test.Launcher.desktop"));
}

TEST_F(XdgLoginItemsTest, ARelativeHomeNamesNoFolderBelowTheWorkingOne) {
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "relative/home", 1);
  const std::string passwordHome = testing::passwordDatabaseHome();
  ASSERT_FALSE(passwordHome.empty());
  EXPECT_EQ(XdgLoginItems::autostartFolder(), fs::path(passwordHome) / ".config" / "autostart");
}

TEST_F(XdgLoginItemsTest, AnUnwritableAutostartFolderFailsAndKeepsTheOldEntry) {
  makeBundle(bundle.bundlePath());
  fs::create_directories(home.configHome());
  std::ofstream(home.configHome() / "autostart") << "a file where the folder should be";
  EXPECT_FALSE(loginItems.setLoginItemEnabled("org.test.Launcher", true));

  fs::remove(home.configHome() / "autostart");
  fs::create_directories(entryPath());  // the entry's name is taken by a folder
  fs::create_directories(entryPath() / "keep");
  EXPECT_FALSE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  EXPECT_TRUE(fs::exists(entryPath() / "keep"));
  for (const auto& e : fs::directory_iterator(entryPath().parent_path()))
    EXPECT_EQ(e.path(), entryPath()) << "no temporary file is left";
}

// Files in our entry's place that are not our entry.
struct Intruder {
  const char* name;
  // Puts something that is not our entry in its place; gives the file it leads to.
  fs::path (*make)(const fs::path& entry, const fs::path& elsewhere);
};

void PrintTo(const Intruder& row, std::ostream* os) { *os << row.name; }

class ForeignEntryTest : public XdgLoginItemsTest, public ::testing::WithParamInterface<Intruder> {};

TEST_P(ForeignEntryTest, IsLeftAsItIsAndSaidOnce) {
  makeBundle(bundle.bundlePath());
  fs::create_directories(entryPath().parent_path());
  const fs::path file = GetParam().make(entryPath(), dir.path());
  const std::string before = velmora::testing::fileText(file);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(velmora::testing::fileText(file), before);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(entryPath().string() + " is not Velmora's entry"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Entries, ForeignEntryTest,
                         ::testing::Values(Intruder{"LinkToAnotherProgramsEntry",
                                                    [](const fs::path& entry, const fs::path& elsewhere) {
                                                      const fs::path other = elsewhere / "editor.desktop";
                                                      std::ofstream(other)
                                                          << "[Desktop Entry]\nType=Application\nName=Editor\n"
                                                             "Exec=/usr/bin/editor %F\n";
                                                      fs::create_symlink(other, entry);
                                                      return other;
                                                    }},
                                           Intruder{"LinkToAShellProfile",
                                                    [](const fs::path& entry, const fs::path& elsewhere) {
                                                      const fs::path profile = elsewhere / ".profile";
                                                      std::ofstream(profile) << "export PATH=$HOME/bin:$PATH\n";
                                                      fs::create_symlink(profile, entry);
                                                      return profile;
                                                    }},
                                           Intruder{"AnotherProgramUnderOurName",
                                                    [](const fs::path& entry, const fs::path&) {
                                                      std::ofstream(entry)
                                                          << "[Desktop Entry]\nType=Application\nName=Launcher\n"
                                                             "Exec=/opt/other/launcher\n";
                                                      return entry;
                                                    }}),
                         testing::caseName);

TEST_F(XdgLoginItemsTest, AnEntryStartingWithAByteOrderMarkKeepsOneGroup) {
  const auto executable = makeBundle(bundle.bundlePath());
  fs::create_directories(entryPath().parent_path());
  std::ofstream(entryPath()) << "\xEF\xBB\xBF"
                             << expectedEntry(
                                    "/old/Velmora.app/Contents/Library/LoginItems/"
                                    "launcher.app/Contents/MacOS/launcher")
                             << "Hidden=true\n";
  ASSERT_TRUE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  EXPECT_EQ(velmora::testing::fileText(entryPath()), "\xEF\xBB\xBF" + expectedEntry(executable) + "Hidden=true\n");
}

// Another user's autostart folder in a shared HOME, holding a link to the
// victim's shell profile under our entry's name.
TEST_F(XdgLoginItemsTest, AnAutostartFolderOfAnotherUserIsNotWrittenIn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give files to another user";
  makeBundle(bundle.bundlePath());
  const fs::path folder = entryPath().parent_path();
  fs::create_directories(folder);
  const fs::path profile = dir.path() / ".profile";
  std::ofstream(profile) << "[Desktop Entry]\nExec=" << bundle.bundlePath().string()
                         << "/Contents/Library/LoginItems/launcher.app/Contents/MacOS/launcher\n";
  const std::string before = velmora::testing::fileText(profile);
  fs::create_symlink(profile, entryPath());
  fs::permissions(folder, fs::perms::all);
  for (const auto& path : {folder, entryPath()}) ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(loginItems.setLoginItemEnabled("org.test.Launcher", true));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(velmora::testing::fileText(profile), before);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(folder.string() + " belongs to uid 65534"), std::string::npos) << said;
}

}  // namespace
}  // namespace velmora::linux_platform
