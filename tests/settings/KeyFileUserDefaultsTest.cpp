#include "platform/linux/settings/KeyFileUserDefaults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/settings/KeyFilePath.h"
#include "tests/settings/WithoutPermissionOverride.h"
#include "tests/support/CaseName.h"
#include "tests/support/FileText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr const char* identifier = "org.velmora.Velmora";

void put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Runs the probe program, as a later run of the application would, and gives
// its standard output.
std::string probe(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {SETTINGS_PROBE_PATH, identifier});
  testing::ChildProcess child(arguments);
  EXPECT_EQ(child.waitForExit(10s), 0) << child.standardError();
  return child.standardOutput();
}

class KeyFileUserDefaultsTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  fs::path path = keyFilePath(identifier).value();
  fs::path folder = path.parent_path();
};

TEST_F(KeyFileUserDefaultsTest, AValueSetInOneProcessIsReadByTheNext) {
  probe({"set", "colors", "true"});
  probe({"set", "cpuStatus", "false"});

  KeyFileUserDefaults defaults(path);
  EXPECT_TRUE(defaults.hasObject("colors"));
  EXPECT_TRUE(defaults.boolForKey("colors"));
  EXPECT_TRUE(defaults.hasObject("cpuStatus"));
  EXPECT_FALSE(defaults.boolForKey("cpuStatus"));
  EXPECT_FALSE(defaults.hasObject("memoryStatus"));

  defaults.setBool(false, "memoryStatus");
  EXPECT_EQ(probe({"get", "memoryStatus"}), "false\n");
  EXPECT_EQ(probe({"get", "colors"}), "true\n");
  EXPECT_EQ(probe({"get", "diskStatus"}), "unset\n");
}

TEST_F(KeyFileUserDefaultsTest, AMissingFileStoresNothingAndReadingCreatesNothing) {
  KeyFileUserDefaults defaults(path);
  for (const char* key : {"cpuStatus", "memoryStatus", "diskStatus", "colors"}) {
    EXPECT_FALSE(defaults.hasObject(key));
    EXPECT_FALSE(defaults.boolForKey(key));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(KeyFileUserDefaultsTest, LinesItDoesNotOwnSurviveRewritesInPlace) {
  put(path,
      "# Velmora settings\n"
      "cpuStatus=true\n"
      "theme=dark\n"
      "this line is not a setting\n"
      "\n"
      "[plugins]\n"
      "colors=false\n");
  KeyFileUserDefaults defaults(path);
  defaults.setBool(false, "cpuStatus");
  defaults.setBool(true, "colors");
  EXPECT_EQ(velmora::testing::fileText(path),
            "# Velmora settings\n"
            "cpuStatus=false\n"
            "theme=dark\n"
            "this line is not a setting\n"
            "colors=true\n"
            "\n"
            "[plugins]\n"
            "colors=false\n");
  EXPECT_EQ(entries(folder), std::vector<std::string>{path.filename().string()});
}

TEST_F(KeyFileUserDefaultsTest, AValueThatIsNotABooleanReadsAsNotStoredAndKeepsItsLineUntilSet) {
  put(path, "cpuStatus=maybe\n# note\n");
  KeyFileUserDefaults defaults(path);
  EXPECT_FALSE(defaults.hasObject("cpuStatus"));

  defaults.setBool(true, "colors");
  EXPECT_EQ(velmora::testing::fileText(path), "cpuStatus=maybe\n# note\ncolors=true\n");
  defaults.setBool(false, "cpuStatus");
  EXPECT_EQ(velmora::testing::fileText(path), "cpuStatus=false\n# note\ncolors=true\n");
}

TEST_F(KeyFileUserDefaultsTest, EditsMadeToTheFileWhileRunningAreKept) {
  KeyFileUserDefaults defaults(path);
  defaults.setBool(false, "diskStatus");
  put(path, velmora::testing::fileText(path) + "# added by hand\n");
  defaults.setBool(true, "colors");
  EXPECT_EQ(velmora::testing::fileText(path), "diskStatus=false\n# added by hand\ncolors=true\n");
}

struct Permissions {
  const char* name;
  mode_t umask;
  int existingMode;  // -1: no file yet
  mode_t expected;
};

void PrintTo(const Permissions& row, std::ostream* os) { *os << row.name; }

class KeyFilePermissionsTest : public KeyFileUserDefaultsTest, public ::testing::WithParamInterface<Permissions> {};

TEST_P(KeyFilePermissionsTest, FileIsNeverWorldWritable) {
  const Permissions& row = GetParam();
  if (row.existingMode >= 0) {
    put(path, "# mine\n");
    fs::permissions(path, static_cast<fs::perms>(row.existingMode));
  }
  const mode_t saved = ::umask(row.umask);
  KeyFileUserDefaults(path).setBool(true, "colors");
  ::umask(saved);
  EXPECT_EQ(modeOf(path), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyFilePermissionsTest,
                         ::testing::Values(Permissions{"NewFileTakesTheUmask", 022, -1, 0644},
                                           Permissions{"NewFilePrivateUmask", 077, -1, 0600},
                                           Permissions{"NewFileWithoutUmask", 0, -1, 0664},
                                           Permissions{"ExistingModeKept", 022, 0600, 0600},
                                           Permissions{"ExistingWorldWritableTightened", 022, 0666, 0664}),
                         testing::caseName);

TEST_F(KeyFileUserDefaultsTest, MissingConfigFoldersAreMadeForTheOwnerOnly) {
  const fs::path deep = home.home() / "fresh" / "config";
  KeyFileUserDefaults defaults(deep / "org.velmora.Velmora.conf");
  defaults.setBool(false, "cpuStatus");
  EXPECT_EQ(velmora::testing::fileText(deep / "org.velmora.Velmora.conf"), "cpuStatus=false\n");
  EXPECT_EQ(modeOf(home.home() / "fresh"), 0700u);
  EXPECT_EQ(modeOf(deep), 0700u);
}

TEST_F(KeyFileUserDefaultsTest, AReadOnlyFolderKeepsTheValueForTheRunAndTheFileWhole) {
  const std::string before = "cpuStatus=true\n# mine\n";
  put(path, before);
  KeyFileUserDefaults defaults(path);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  {
    testing::WithoutPermissionOverride asAUser;
    const int fd = ::open((folder / "probe").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_LT(fd, 0) << "the folder is still writable";

    ::testing::internal::CaptureStderr();
    defaults.setBool(false, "cpuStatus");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  EXPECT_TRUE(defaults.hasObject("cpuStatus"));
  EXPECT_FALSE(defaults.boolForKey("cpuStatus"));
  EXPECT_EQ(velmora::testing::fileText(path), before);
  EXPECT_EQ(entries(folder), std::vector<std::string>{path.filename().string()});

  // Once the folder can be written again, the next save brings the earlier change along.
  fs::permissions(folder, fs::perms::owner_all);
  defaults.setBool(true, "colors");
  EXPECT_EQ(velmora::testing::fileText(path), "cpuStatus=false\n# mine\ncolors=true\n");
}

TEST_F(KeyFileUserDefaultsTest, AFolderThatCannotBeMadeKeepsTheValueForTheRun) {
  put(home.home() / "blocker", "a file where a folder should be\n");
  KeyFileUserDefaults defaults(home.home() / "blocker" / "config" / "org.velmora.Velmora.conf");
  defaults.setBool(true, "colors");
  EXPECT_TRUE(defaults.hasObject("colors"));
  EXPECT_TRUE(defaults.boolForKey("colors"));
  EXPECT_EQ(velmora::testing::fileText(home.home() / "blocker"), "a file where a folder should be\n");
}

TEST_F(KeyFileUserDefaultsTest, AnUnreadableFileReadsAsNothingStoredAndIsNeverOverwritten) {
  const std::string before = "cpuStatus=false\n# mine\n";
  put(path, before);
  fs::permissions(path, fs::perms::none);
  {
    testing::WithoutPermissionOverride asAUser;
    ASSERT_LT(::open(path.c_str(), O_RDONLY), 0) << "the file is still readable";
    KeyFileUserDefaults defaults(path);
    EXPECT_FALSE(defaults.hasObject("cpuStatus"));
    defaults.setBool(true, "colors");
    EXPECT_TRUE(defaults.boolForKey("colors"));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(velmora::testing::fileText(path), before);

    // Readable again: the change of this run joins the file's own lines.
    defaults.setBool(true, "diskStatus");
  }
  EXPECT_EQ(velmora::testing::fileText(path), before + "colors=true\ndiskStatus=true\n");
}

// Makes writes past `bytes` fail with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t previousHandler_;
};

TEST_F(KeyFileUserDefaultsTest, AWriteThatFailsHalfWayLeavesThePreviousFileWhole) {
  const std::string before = "# " + std::string(200, '=') + "\ncpuStatus=true\n";
  put(path, before);
  KeyFileUserDefaults defaults(path);
  {
    FileSizeLimit limit(64);
    defaults.setBool(false, "cpuStatus");
  }
  EXPECT_EQ(velmora::testing::fileText(path), before);
  EXPECT_EQ(entries(folder), std::vector<std::string>{path.filename().string()});
  EXPECT_FALSE(defaults.boolForKey("cpuStatus"));
}

TEST_F(KeyFileUserDefaultsTest, TempFilesOfWritersKilledMidWriteAreRemovedByTheNextWrite) {
  // A writer that no longer exists: a child that has ended and been reaped.
  testing::ChildProcess ended({"/bin/true"});
  ASSERT_EQ(ended.waitForExit(10s), 0);
  std::string prefix = ".";  // appended: GCC 12 misreads `"." + std::string&&` as an overlapping copy
  prefix += path.filename().string();
  prefix += ".tmp-";
  const fs::path abandoned = folder / (prefix + std::to_string(ended.pid()) + "-0");
  const fs::path live = folder / (prefix + std::to_string(::getppid()) + "-0");  // a writer still running
  const fs::path foreign = folder / (prefix + "notapid");
  for (const auto& p : {abandoned, live, foreign}) put(p, "cpuStatus=tru");

  KeyFileUserDefaults defaults(path);
  defaults.setBool(false, "cpuStatus");
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_EQ(velmora::testing::fileText(path), "cpuStatus=false\n");
}

struct OddFile {
  const char* name;
  void (*make)(const fs::path&);
  bool (*stillThere)(const fs::path&);
};

void PrintTo(const OddFile& row, std::ostream* os) { *os << row.name; }

class KeyFileOddFileTest : public KeyFileUserDefaultsTest, public ::testing::WithParamInterface<OddFile> {};

TEST_P(KeyFileOddFileTest, SomethingElseInTheFilesPlaceIsLeftAlone) {
  GetParam().make(path);
  KeyFileUserDefaults defaults(path);
  EXPECT_FALSE(defaults.hasObject("cpuStatus"));
  defaults.setBool(false, "cpuStatus");
  EXPECT_FALSE(defaults.boolForKey("cpuStatus"));
  EXPECT_TRUE(GetParam().stillThere(path));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KeyFileOddFileTest,
    ::testing::Values(OddFile{"Folder",
                              [](const fs::path& p) {
                                fs::create_directories(p);
                                put(p / "inside", "kept\n");
                              },
                              [](const fs::path& p) { return fs::is_directory(p) && velmora::testing::fileText(p / "inside") == "kept\n"; }},
                      // Opening a FIFO for reading would wait for a writer forever.
                      OddFile{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                              [](const fs::path& p) { return fs::is_fifo(p); }}),
    testing::caseName);

TEST_F(KeyFileUserDefaultsTest, ALinkInTheFilesPlaceStaysALinkAndItsTargetIsUpdated) {
  const fs::path target = home.home() / "dotfiles" / "velmora.conf";
  put(target, "colors=true\n# tracked\n");
  fs::create_symlink(target, path);
  KeyFileUserDefaults defaults(path);
  EXPECT_TRUE(defaults.boolForKey("colors"));
  defaults.setBool(false, "cpuStatus");
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(velmora::testing::fileText(target), "colors=true\n# tracked\ncpuStatus=false\n");
}

TEST(KeyFileUserDefaultsWithoutFileTest, ValuesLastForTheRun) {
  KeyFileUserDefaults defaults(std::nullopt);
  EXPECT_FALSE(defaults.hasObject("colors"));
  defaults.setBool(true, "colors");
  EXPECT_TRUE(defaults.hasObject("colors"));
  EXPECT_TRUE(defaults.boolForKey("colors"));
}

}  // namespace
}  // namespace velmora::linux_platform
