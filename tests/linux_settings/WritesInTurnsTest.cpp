// A burst of picks in one turn of the loop (a menu request of thousands of
// clicks, say) costs one write of the settings file, made at the end of that
// turn; every pick reads back at once, and none is lost when the program ends.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/linux/loop/EndOfTurn.h"
#include "platform/linux/loop/EventLoop.h"
#include "platform/linux/settings/KeyFileUserDefaults.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr std::array<const char*, 4> keys{"cpuStatus", "memoryStatus", "diskStatus", "colors"};

// Counts the files moved into place in a folder: one for each atomic write.
class WriteCounter {
 public:
  explicit WriteCounter(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO), 0) << std::strerror(errno);
  }
  ~WriteCounter() { ::close(fd_); }
  WriteCounter(const WriteCounter&) = delete;
  WriteCounter& operator=(const WriteCounter&) = delete;

  // The writes since the last call.
  int writes() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        ++count;
    return count;
  }

 private:
  int fd_;
};

// Flips the four choices `picks` times in all; true means shown after an even number of flips.
void flip(KeyFileUserDefaults& defaults, int picks) {
  for (int n = 0; n < picks; ++n) defaults.setBool(!defaults.boolForKey(keys[n % 4]), keys[n % 4]);
}

class WritesInTurnsTest : public ::testing::Test {
 protected:
  testing::TempDir folder;
  fs::path path = folder.path() / "org.velmora.Velmora.conf";
  WriteCounter counter{folder.path()};
};

TEST_F(WritesInTurnsTest, PicksUntilTheFlushAreOneWrite) {
  KeyFileUserDefaults defaults(path);
  int scheduled = 0;
  defaults.writeInTurns([&] { ++scheduled; });
  flip(defaults, 10'001);  // cpuStatus flipped 2501 times, the others 2500
  EXPECT_EQ(scheduled, 1);
  EXPECT_TRUE(defaults.boolForKey("cpuStatus"));
  EXPECT_FALSE(defaults.boolForKey("colors"));
  EXPECT_EQ(counter.writes(), 0);

  defaults.flush();
  EXPECT_EQ(counter.writes(), 1);
  EXPECT_EQ(velmora::testing::fileText(path), "cpuStatus=true\nmemoryStatus=false\ndiskStatus=false\ncolors=false\n");

  // The next pick asks for the next flush.
  defaults.setBool(true, "colors");
  EXPECT_EQ(scheduled, 2);
  defaults.flush();
  EXPECT_EQ(counter.writes(), 1);
  EXPECT_EQ(velmora::testing::fileText(path), "cpuStatus=true\nmemoryStatus=false\ndiskStatus=false\ncolors=true\n");
}

TEST_F(WritesInTurnsTest, WhatIsUnwrittenIsWrittenWhenTheDefaultsEnd) {
  {
    KeyFileUserDefaults defaults(path);
    defaults.writeInTurns([] {});
    defaults.setBool(false, "diskStatus");
  }
  EXPECT_EQ(velmora::testing::fileText(path), "diskStatus=false\n");

  // And when the program stops writing in turns (it leaves its loop).
  KeyFileUserDefaults defaults(path);
  defaults.writeInTurns([] {});
  defaults.setBool(true, "colors");
  defaults.writeInTurns(nullptr);
  EXPECT_EQ(velmora::testing::fileText(path), "diskStatus=false\ncolors=true\n");
  defaults.setBool(false, "colors");
  EXPECT_EQ(velmora::testing::fileText(path), "diskStatus=false\ncolors=false\n");
}

// On the program's own loop: a burst handled in one turn, the write after it.
TEST_F(WritesInTurnsTest, OnTheLoopTheWriteComesAtTheEndOfTheTurn) {
  const auto opened = EventLoop::open();
  ASSERT_TRUE(opened);
  EventLoop& loop = *opened;
  KeyFileUserDefaults defaults(path);
  EndOfTurn flushAtTheEnd(loop, [&] { defaults.flush(); });
  defaults.writeInTurns([&] { flushAtTheEnd.schedule(); });
  int writesDuringTheBurst = -1;
  int writes = 0;
  loop.scheduleRepeating(1ms, [&] {
    if (writesDuringTheBurst < 0) {
      flip(defaults, 10'000);
      writesDuringTheBurst = counter.writes();
    } else if ((writes += counter.writes()) > 0) {
      loop.stop(0);
    }
  });
  loop.scheduleRepeating(10s, [&] { loop.stop(99); });  // a guard against a hang
  ASSERT_EQ(loop.run(), 0);
  EXPECT_EQ(writesDuringTheBurst, 0);
  EXPECT_EQ(writes + counter.writes(), 1);
  EXPECT_EQ(velmora::testing::fileText(path), "cpuStatus=false\nmemoryStatus=false\ndiskStatus=false\ncolors=false\n");
}

}  // namespace
}  // namespace velmora::linux_platform
