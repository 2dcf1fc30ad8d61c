// The real store writing through the real key-file defaults, killed with
// SIGKILL at random moments while it flips the four choices, thousands of
// times: after every kill the file is whole and holds, for every choice,
// either the value before the flip in progress or the one after.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/linux/files/TextFile.h"
#include "platform/linux/files/TextFileFailure.h"
#include "platform/linux/settings/KeyFile.h"
#include "platform/linux/settings/KeyFileUserDefaults.h"
#include "state/Store.h"
#include "tests/support/TempDir.h"

namespace velmora::testing {
namespace {

using Choices = std::array<bool, 4>;
constexpr std::array<const char*, 4> keys{"cpuStatus", "memoryStatus", "diskStatus", "colors"};

// Written by the child before and after each flip, read by the parent after the kill.
struct Progress {
  std::atomic<std::uint64_t> begun{0};
  std::atomic<std::uint64_t> done{0};
};

Choices afterFlips(Choices choices, std::uint64_t flips) {
  for (std::uint64_t k = 0; k < flips; ++k) choices[k % 4] = !choices[k % 4];
  return choices;
}

// The child: the program's store on the file, flipping one choice after another.
[[noreturn]] void flipForever(const std::filesystem::path& file, Progress& progress) {
  linux_platform::KeyFileUserDefaults defaults(file);
  Store store(defaults);
  std::array<Observable<bool>*, 4> cells{&store.cpuStatus, &store.memoryStatus, &store.diskStatus, &store.colors};
  for (std::uint64_t k = 0;; ++k) {
    progress.begun.store(k + 1);
    Observable<bool>& cell = *cells[k % 4];
    cell.setValue(!cell.value());
    progress.done.store(k + 1);
  }
}

TEST(SettingsKill, ChoicesSurviveThousandsOfKillsMidWrite) {
  TempDir folder;
  const auto file = folder.path() / "org.velmora.Velmora.conf";
  const std::string foreign = "# kept by hand\nlayout=compact\n";
  const std::string section = "[Elsewhere]\ncolors=maybe\n";
  const auto written = linux_platform::writeTextFileAtomically(
      file, foreign + "cpuStatus=true\nmemoryStatus=true\ndiskStatus=false\ncolors=false\n\n" + section, 0600);
  ASSERT_FALSE(written.failed()) << linux_platform::describeTextFileFailure(written);
  Choices committed{true, true, false, false};

  auto* progress = static_cast<Progress*>(
      mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(progress, MAP_FAILED);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
  constexpr int kills = 2000;
  std::uint64_t flipsSeen = 0;
  int midWrite = 0;
  for (int life = 0; life < kills; ++life) {
    new (progress) Progress;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) flipForever(file, *progress);
    // Kill it at a random moment once it has started writing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (progress->begun.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, status " << status;

    const auto content = linux_platform::readTextFile(file);
    ASSERT_EQ(content.error, 0) << std::strerror(-content.error);
    ASSERT_TRUE(content.text.starts_with(foreign)) << "life " << life << ", seed " << seed << ":\n" << content.text;
    ASSERT_TRUE(content.text.ends_with(section)) << "life " << life << ", seed " << seed << ":\n" << content.text;
    const auto parsed = linux_platform::KeyFile::parse(content.text);
    Choices stored{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const auto value = parsed.boolean(keys[i]);
      ASSERT_TRUE(value) << keys[i] << " is missing after life " << life << ", seed " << seed << ":\n" << content.text;
      stored[i] = *value;
    }
    const std::uint64_t done = progress->done.load(), begun = progress->begun.load();
    const Choices before = afterFlips(committed, done), after = afterFlips(committed, begun);
    ASSERT_TRUE(stored == before || stored == after)
        << "life " << life << " (seed " << seed << "), killed after " << done << " flips:\n"
        << content.text;
    committed = stored;
    flipsSeen += done;
    midWrite += begun != done;
  }
  munmap(progress, sizeof(Progress));
  // Many kills must land while a choice is being written, or this proves little.
  EXPECT_GT(midWrite, kills / 4) << flipsSeen << " flips";
  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (entry.path() != file) ++leftovers;
  // A kill mid-write leaves its temp file behind; it must never be taken for the settings.
  RecordProperty("flips", std::to_string(flipsSeen));
  RecordProperty("killed_mid_write", std::to_string(midWrite));
  RecordProperty("temp_files_left", std::to_string(leftovers));
}

}  // namespace
}  // namespace velmora::testing
