// A write that fails says the system's reason as a negative errno; one that
// succeeds leaves all of the text in the file.
#include "platform/linux/files/WriteAll.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/linux/FileDescriptor.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

TEST(WriteAllTest, AFullDeviceGivesNoSpace) {
  const FileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.valid());
  EXPECT_EQ(writeAll(full.get(), "colors=true\n"), -ENOSPC);
}

TEST(WriteAllTest, AllOfALongTextReachesTheFile) {
  const testing::TempDir folder;
  const auto path = folder.path() / "long";
  const std::string text(3 << 20, 'x');
  {
    const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(writeAll(file.get(), text), 0);
  }
  EXPECT_EQ(velmora::testing::fileText(path), text);
}

}  // namespace
}  // namespace velmora::linux_platform
