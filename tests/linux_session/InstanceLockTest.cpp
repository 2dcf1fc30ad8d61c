#include "platform/linux/session/InstanceLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

using State = InstanceLock::State;
constexpr const char* identifier = "org.velmora.LockTest";

// Whether another process finds the lock file free: `flock -n` takes it at once or gives up.
bool freeForAnotherProcess(const std::filesystem::path& lock) {
  testing::ChildProcess flock({"/usr/bin/flock", "--nonblock", lock.string(), "/bin/true"});
  return flock.waitForExit(std::chrono::seconds(10)) == 0;
}

// Where the lock lies, by the session's folders; nothing: where none can be.
struct FolderCase {
  const char* name;
  std::optional<std::string> runtime;  // XDG_RUNTIME_DIR below the home, or unset
  const char* lockFolder;              // below the home
};

class InstanceLockFolderTest : public ::testing::TestWithParam<FolderCase> {
 protected:
  testing::TempHome home;
};

TEST_P(InstanceLockFolderTest, OneHolderAtATimeInTheSessionsFolder) {
  const auto& c = GetParam();
  std::filesystem::remove_all(home.configHome());
  const auto runtime = c.runtime ? std::optional(home.home() / *c.runtime) : std::nullopt;
  testing::EnvironmentVariable variable("XDG_RUNTIME_DIR", runtime ? runtime->c_str() : nullptr);
  const auto lock = home.home() / c.lockFolder / (std::string(identifier) + ".lock");

  std::optional<InstanceLock> first(std::in_place, identifier);
  ASSERT_EQ(first->state(), State::Held);
  ASSERT_TRUE(std::filesystem::exists(lock)) << lock;
  struct stat info {};
  ASSERT_EQ(::stat(lock.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(InstanceLock(identifier).state(), State::HeldElsewhere);
  EXPECT_FALSE(freeForAnotherProcess(lock));

  first.reset();
  EXPECT_TRUE(freeForAnotherProcess(lock));
  EXPECT_EQ(InstanceLock(identifier).state(), State::Held);
}

INSTANTIATE_TEST_SUITE_P(Folders, InstanceLockFolderTest,
                         ::testing::Values(FolderCase{"RuntimeFolder", "runtime", "runtime"},
                                           FolderCase{"NoRuntimeFolder", std::nullopt, ".config"},
                                           FolderCase{"RuntimeFolderMissing", "no-such-folder", ".config"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock holds one descriptor while held, and a lock found taken keeps none.
TEST(InstanceLock, KeepsADescriptorOnlyWhileItHoldsTheLock) {
  testing::TempHome home;
  testing::EnvironmentVariable variable("XDG_RUNTIME_DIR", nullptr);
  const long before = testing::openDescriptors();
  {
    const InstanceLock first(identifier);
    ASSERT_EQ(first.state(), State::Held);
    EXPECT_EQ(testing::openDescriptors(), before + 1);
    EXPECT_EQ(InstanceLock(identifier).state(), State::HeldElsewhere);
    EXPECT_EQ(testing::openDescriptors(), before + 1);
  }
  EXPECT_EQ(testing::openDescriptors(), before);
}

// A program this one starts must not keep the lock once this one has let go.
TEST(InstanceLock, IsNotInheritedByStartedPrograms) {
  testing::TempHome home;
  std::optional<InstanceLock> lock(std::in_place, identifier);
  ASSERT_EQ(lock->state(), State::Held);
  // Past its exec once it speaks: until then the forked child shares every descriptor.
  testing::ChildProcess child({"/bin/sh", "-c", "echo started; exec sleep 60"});
  ASSERT_TRUE(testing::waitUntil([&] { return child.standardOutput() == "started\n"; }, std::chrono::seconds(10)));
  lock.reset();
  EXPECT_EQ(InstanceLock(identifier).state(), State::Held);
  EXPECT_TRUE(child.running());
}

// A link in the lock's place is never followed, and an identifier that is no
// plain name never names a file outside the folder: no lock, and nothing made.
TEST(InstanceLock, TakesNoLockThroughALinkOrOutsideItsFolder) {
  testing::TempHome home;
  const auto runtime = home.home() / "runtime";
  const auto target = home.home() / "elsewhere";
  std::filesystem::create_symlink(target, runtime / (std::string(identifier) + ".lock"));
  EXPECT_EQ(InstanceLock(identifier).state(), State::Unavailable);
  EXPECT_FALSE(std::filesystem::exists(target));

  EXPECT_EQ(InstanceLock("../escaped").state(), State::Unavailable);
  EXPECT_FALSE(std::filesystem::exists(home.home() / "escaped.lock"));
}

// A first start on a fresh account makes the config folder; where it cannot be
// made, the line says which folder and why.
TEST(InstanceLock, SaysWhyItsFolderCannotBeMade) {
  testing::TempHome home;
  testing::EnvironmentVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
  std::ofstream(home.home() / "blocker") << "a file where a folder should be\n";
  const auto folder = home.home() / "blocker" / "config";
  testing::EnvironmentVariable config("XDG_CONFIG_HOME", folder.c_str());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(InstanceLock(identifier).state(), State::Unavailable);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "velmora: cannot take the lock " + (folder / (std::string(identifier) + ".lock")).string() +
                      " that keeps Velmora to one: cannot reach " + folder.string() + ": Not a directory\n");
}

// A home that is not the running user's (root with a user's HOME), or a
// runtime folder anyone can write, gets no lock file and no folder of ours.
TEST(InstanceLock, MakesNothingInAFolderThatIsNotTheUsersOwn) {
  testing::TempHome home;
  std::filesystem::remove_all(home.configHome());
  testing::EnvironmentVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
  ASSERT_EQ(::chown(home.home().c_str(), 65534, 65534), 0);
  EXPECT_EQ(InstanceLock(identifier).state(), State::Unavailable);
  EXPECT_FALSE(std::filesystem::exists(home.configHome()));
  ASSERT_EQ(::chown(home.home().c_str(), ::getuid(), ::getgid()), 0);

  const auto shared = home.home() / "shared";
  std::filesystem::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  testing::EnvironmentVariable runtime("XDG_RUNTIME_DIR", shared.c_str());
  EXPECT_EQ(InstanceLock(identifier).state(), State::Unavailable);
  EXPECT_FALSE(std::filesystem::exists(shared / (std::string(identifier) + ".lock")));
}

}  // namespace
}  // namespace velmora::linux_platform
