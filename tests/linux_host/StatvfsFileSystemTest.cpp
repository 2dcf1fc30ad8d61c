#include "platform/linux/host/StatvfsFileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "tests/support/EnvironmentVariable.h"
#include "tests/support/PasswordDatabaseHome.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

using testing::EnvironmentVariable;
using testing::passwordDatabaseHome;

TEST(StatvfsFileSystemTest, HomeIsTheHomeVariable) {
  EnvironmentVariable home("HOME", "/srv/somebody");
  EXPECT_EQ(StatvfsFileSystem().homeDirectory(), "/srv/somebody");
}

TEST(StatvfsFileSystemTest, HomeFallsBackToThePasswordDatabase) {
  const std::string expected = passwordDatabaseHome();
  ASSERT_FALSE(expected.empty());
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    EnvironmentVariable home("HOME", value);
    EXPECT_EQ(StatvfsFileSystem().homeDirectory(), expected) << (value ? value : "unset");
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
