#include "platform/linux/host/StdoutConsole.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

// Points this process's standard output at another file for the test's lifetime.
class RedirectedStdout {
 public:
  explicit RedirectedStdout(const char* path) : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~RedirectedStdout() {
    std::fflush(stdout);
    std::clearerr(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(StdoutConsoleTest, WritesEachLineAtOnce) {
  testing::TempDir dir;
  const auto file = dir.path() / "out";
  RedirectedStdout redirect(file.c_str());
  StdoutConsole console;
  console.writeLine("Error KERN_SUCCESS!");
  // Flushed: the file holds the line before anything else happens to the stream.
  EXPECT_EQ(velmora::testing::fileText(file), "Error KERN_SUCCESS!\n");
  console.writeLine("");
  console.writeLine("Error with host_info(): No such file or directory");
  EXPECT_EQ(velmora::testing::fileText(file),
            "Error KERN_SUCCESS!\n\nError with host_info(): No such file or directory\n");
}

TEST(StdoutConsoleTest, AFullOutputDoesNotStopLaterLines) {
  testing::TempDir dir;
  StdoutConsole console;
  {
    RedirectedStdout full("/dev/full");
    console.writeLine("lost");
    EXPECT_FALSE(std::ferror(stdout));
  }
  const auto file = dir.path() / "out";
  RedirectedStdout redirect(file.c_str());
  console.writeLine("later");
  const std::string written = velmora::testing::fileText(file);
  EXPECT_TRUE(written.ends_with("later\n")) << written;
}

}  // namespace
}  // namespace velmora::linux_platform
