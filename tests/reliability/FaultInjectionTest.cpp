// Faults the kernel and the file system really produce, fed through the real
// /proc and statvfs readers into the real samplers, store and view: the figures
// hold their last good value while a source is bad and come back right after.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "display/ValueFormat.h"
#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/reliability/MonitorRig.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/TempDir.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// One CPU's counters as /proc/stat lists them: user nice system idle.
struct Cpu {
  unsigned long long user = 0, nice = 0, system = 0, idle = 0;
  Cpu plus(unsigned long long busy, unsigned long long idleTicks) const {
    return {user + busy, nice, system, idle + idleTicks};
  }
};

// A proc folder of fixture files, rewritten in place between ticks as the
// kernel rewrites its own (the reader keeps its descriptor open).
class FixtureProc {
 public:
  FixtureProc() { writeMeminfo(8388608, 2097152); }
  const fs::path& path() const { return dir_.path(); }

  // `cpus[i]` empty: CPU i is offline and has no line.
  void writeStat(const std::vector<std::optional<Cpu>>& cpus) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (std::size_t i = 0; i < cpus.size(); ++i)
      if (cpus[i])
        text += "cpu" + std::to_string(i) + " " + std::to_string(cpus[i]->user) + " " + std::to_string(cpus[i]->nice) +
                " " + std::to_string(cpus[i]->system) + " " + std::to_string(cpus[i]->idle) + " 0 0 0 0 0 0\n";
    text += "intr 1234 0 0\nctxt 5678\nbtime 1700000000\nprocesses 42\n";
    writeStatText(text);
  }
  void writeStatText(const std::string& text) { write("stat", text); }
  void writeMeminfoText(const std::string& text) { write("meminfo", text); }
  // Beside the inactive file pages, 1 GiB of inactive anonymous memory, which
  // counts as used.
  void writeMeminfo(unsigned long long totalKb, unsigned long long inactiveFileKb) {
    const unsigned long long inactiveAnonKb = 1048576;
    writeMeminfoText("MemTotal:       " + std::to_string(totalKb) +
                     " kB\nMemFree:         123456 kB\n"
                     "Active:          999999 kB\nInactive:       " +
                     std::to_string(inactiveAnonKb + inactiveFileKb) +
                     " kB\n"
                     "Active(anon):    111 kB\nInactive(anon): " +
                     std::to_string(inactiveAnonKb) +
                     " kB\nActive(file):    999888 kB\nInactive(file): " + std::to_string(inactiveFileKb) + " kB\n");
  }

 private:
  void write(const char* name, const std::string& text) {
    std::ofstream out(dir_.path() / name, std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.flush());
  }
  TempDir dir_;
};

int errorLines(const fakes::RecordingConsole& console, const std::string& line) {
  return static_cast<int>(std::count(console.lines.begin(), console.lines.end(), line));
}

TEST(FaultInjection, ProcessorFiguresHoldThroughBadSamplesAndRecover) {
  FixtureProc proc;
  Cpu a{100, 0, 100, 800}, b{100, 0, 100, 800};
  proc.writeStat({a, b});
  linux_platform::ProcHostCounters host(proc.path());
  fakes::FakeFileSystem fileSystem;
  MonitorRig rig(host, fileSystem);
  EXPECT_EQ(rig.cpuText(), "20%");  // since boot: 400 busy of 2000

  a = a.plus(50, 50), b = b.plus(50, 50);
  proc.writeStat({a, b});
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "50%");

  // Cut off in the middle of a CPU line, then empty: no figure, the last one stays.
  proc.writeStatText("cpu  1 2 3 4\ncpu0 150 0");
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "50%");
  proc.writeStatText("");
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "50%");
  EXPECT_EQ(errorLines(rig.console, "Error KERN_SUCCESS!"), 2);

  // Good again: measured against the last good sample.
  a = a.plus(30, 70), b = b.plus(30, 70);
  proc.writeStat({a, b});
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "30%");

  // CPU 1 goes offline: only CPU 0 counts.
  a = a.plus(10, 90);
  proc.writeStat({a, std::nullopt});
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "10%");

  // CPU 1 comes back with its history: that history is not this second's work.
  a = a.plus(20, 80), b = b.plus(5000, 100);
  proc.writeStat({a, b});
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "20%");

  a = a.plus(20, 80), b = b.plus(80, 20);
  proc.writeStat({a, b});
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "50%");

  // CPU 0's counters go backwards (a reset): it adds nothing, CPU 1 still counts.
  a = Cpu{5, 0, 5, 10}, b = b.plus(40, 60);
  proc.writeStat({a, b});
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "40%");

  a = a.plus(25, 75), b = b.plus(25, 75);
  proc.writeStat({a, b});
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "25%");
  EXPECT_EQ(errorLines(rig.console, "Error KERN_SUCCESS!"), 2);
  EXPECT_EQ(rig.console.lines.size(), 2u);
}

TEST(FaultInjection, ProcessorCountersUnreadableAtStartComeBack) {
  FixtureProc proc;
  // A folder where the file should be: opening works, reading fails.
  fs::create_directory(proc.path() / "stat");
  linux_platform::ProcHostCounters host(proc.path());
  fakes::FakeFileSystem fileSystem;
  MonitorRig rig(host, fileSystem);
  const std::string before = rig.cpuText();
  rig.ticks(3);
  EXPECT_EQ(rig.cpuText(), before);
  EXPECT_EQ(errorLines(rig.console, "Error KERN_SUCCESS!"), 4);

  fs::remove(proc.path() / "stat");
  Cpu a{300, 0, 100, 600};
  proc.writeStat({a});
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "40%");  // the first good sample counts from boot
  proc.writeStat({a.plus(70, 30)});
  rig.tick();
  EXPECT_EQ(rig.cpuText(), "70%");
  EXPECT_EQ(rig.console.lines.size(), 4u);
}

TEST(FaultInjection, MemoryFigureHoldsWithoutInactiveFilePagesAndRecovers) {
  FixtureProc proc;
  proc.writeStat({Cpu{1, 0, 1, 8}});
  proc.writeMeminfo(8388608, 2097152);  // 8 GiB, 2 GiB inactive file pages
  linux_platform::ProcHostCounters host(proc.path());
  fakes::FakeFileSystem fileSystem;
  MonitorRig rig(host, fileSystem);
  EXPECT_EQ(rig.memoryText(), "75%");

  // Only the anonymous part is listed: not the figure asked for.
  proc.writeMeminfoText("MemTotal:       8388608 kB\nInactive(anon):  222 kB\n");
  rig.tick();
  EXPECT_EQ(rig.memoryText(), "75%");
  // Only the whole list, as before the kernel split it by kind: no stand-in.
  proc.writeMeminfoText("MemTotal:       8388608 kB\nInactive:       2097152 kB\n");
  rig.tick();
  EXPECT_EQ(rig.memoryText(), "75%");
  proc.writeMeminfoText("MemTotal:       8388608 kB\nInactive(file):");
  rig.tick();
  EXPECT_EQ(rig.memoryText(), "75%");
  EXPECT_EQ(errorLines(rig.console, "Error with host_statistics64(): No data available"), 3);

  proc.writeMeminfo(8388608, 4194304);
  rig.tick();
  EXPECT_EQ(rig.memoryText(), "50%");
  EXPECT_EQ(rig.console.lines.size(), 3u);
}

TEST(FaultInjection, DiskFigureComesBackWhenTheHomeVolumeCanBeReadAgain) {
  TempDir root;
  const fs::path home = root.path() / "home";
  const EnvironmentVariable homeVariable("HOME", home.c_str());

  FixtureProc proc;
  proc.writeStat({Cpu{1, 0, 1, 8}});
  linux_platform::ProcHostCounters host(proc.path());
  linux_platform::StatvfsFileSystem fileSystem;
  {
    MonitorRig rig(host, fileSystem);
    const std::string unreadable = rig.diskText();
    EXPECT_EQ(unreadable.find('%'), std::string::npos) << unreadable;  // no figure, and no crash

    fs::create_directory(home);
    rig.ticks(29);
    EXPECT_EQ(rig.diskText(), unreadable);  // the disk is sampled every 30 s
    rig.tick();
    struct statvfs volume {};
    ASSERT_EQ(statvfs(home.c_str(), &volume), 0);
    const float expected = static_cast<float>(static_cast<double>(volume.f_blocks - volume.f_bavail) /
                                              static_cast<double>(volume.f_blocks));
    EXPECT_EQ(rig.diskText(), percentText(expected));
    EXPECT_TRUE(rig.console.lines.empty());
  }
}

}  // namespace
}  // namespace velmora::testing
