#include "platform/linux/host/StatvfsFileSystem.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

// Restores HOME at the end of a test that changes it.
class HomeVariable {
 public:
  HomeVariable() {
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  ~HomeVariable() {
    if (saved_)
      setenv("HOME", saved_->c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  std::optional<std::string> saved_;
};

std::string passwordDatabaseHome() {
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(StatvfsFileSystemTest, HomeIsTheHomeVariable) {
  HomeVariable restore;
  setenv("HOME", "/srv/somebody", 1);
  EXPECT_EQ(StatvfsFileSystem().homeDirectory(), "/srv/somebody");
}

TEST(StatvfsFileSystemTest, HomeFallsBackToThePasswordDatabase) {
  HomeVariable restore;
  const std::string expected = passwordDatabaseHome();
  ASSERT_FALSE(expected.empty());
  for (const bool set : {false, true}) {
    if (set)
      setenv("HOME", "", 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(StatvfsFileSystem().homeDirectory(), expected);
  }
}

// Total and available bytes as df reports them, read by a separate program.
std::optional<std::pair<double, double>> dfSizes(const std::string& path) {
  const std::string command = "df -B1 --output=size,avail '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  char header[128];
  double size = 0, avail = 0;
  const bool ok = std::fgets(header, sizeof header, pipe) && std::fscanf(pipe, "%lf %lf", &size, &avail) == 2;
  pclose(pipe);
  if (!ok) return std::nullopt;
  return std::pair{size, avail};
}

TEST(StatvfsFileSystemTest, SizesMatchWhatDfReports) {
  testing::TempDir dir;
  const auto attributes = StatvfsFileSystem().attributesOfFileSystem(dir.path().string());
  const auto df = dfSizes(dir.path().string());
  ASSERT_TRUE(attributes);
  ASSERT_TRUE(df);
  EXPECT_GT(attributes->size, 0);
  EXPECT_EQ(static_cast<double>(attributes->size), df->first);
  // Other programs write meanwhile; the free size may move a little.
  EXPECT_NEAR(static_cast<double>(attributes->freeSize), df->second, 0.01 * df->first);
  EXPECT_LE(attributes->freeSize, attributes->size);
}

TEST(StatvfsFileSystemTest, UnreadablePathsHaveNoAttributes) {
  testing::TempDir dir;
  for (const std::string& path : {(dir.path() / "missing").string(), std::string()})
    EXPECT_FALSE(StatvfsFileSystem().attributesOfFileSystem(path)) << path;
}

}  // namespace
}  // namespace velmora::linux_platform
