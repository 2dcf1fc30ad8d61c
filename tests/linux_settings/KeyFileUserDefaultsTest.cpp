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
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/settings/KeyFilePath.h"
#include "tests/linux_settings/WithoutPermissionOverride.h"
#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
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

  // How the names of the writer's temp files begin.
  std::string tempPrefix() const {
    std::string prefix = ".";  // appended: GCC 12 misreads `"." + std::string&&` as an overlapping copy
    prefix += path.filename().string();
    prefix += ".tmp-";
    return prefix;
  }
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

TEST_P(KeyFilePermissionsTest, FileIsNeverGroupOrWorldWritable) {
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
                         ::testing::Values(Permissions{"NewFilePrivateWhateverTheUmask", 022, -1, 0600},
                                           Permissions{"NewFilePrivateUmask", 077, -1, 0600},
                                           Permissions{"NewFileWithoutUmask", 0, -1, 0600},
                                           Permissions{"NewFileUmaskDenyingAll", 0777, -1, 0600},
                                           Permissions{"ExistingModeKept", 022, 0600, 0600},
                                           Permissions{"ExistingReadableModeKept", 077, 0644, 0644},
                                           Permissions{"ExistingWorldWritableTightened", 022, 0666, 0644},
                                           Permissions{"ExistingGroupWritableTightened", 0, 0660, 0640}),
                         testing::caseName);

// A writer killed in the middle of a write, under no umask at all, leaves a temp
// file nobody else can read or write.
TEST_F(KeyFileUserDefaultsTest, ATempFileIsNeverOpenToOthers) {
  fs::create_directories(folder);
  testing::ChildProcess writer({"/bin/sh", "-c", "umask 000; ulimit -f 0; exec \"$0\" \"$@\"", SETTINGS_PROBE_PATH,
                                identifier, "set", "colors", "true"});
  ASSERT_EQ(writer.waitForExit(10s), 128 + SIGXFSZ) << writer.standardError();
  const auto names = entries(folder);
  ASSERT_EQ(names.size(), 1u);
  ASSERT_TRUE(names[0].starts_with(tempPrefix())) << names[0];
  EXPECT_EQ(modeOf(folder / names[0]), 0600u);
}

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

  // Once the folder can be written again, the next pick writes its own key only:
  // the one that failed was kept for that run.
  fs::permissions(folder, fs::perms::owner_all);
  defaults.setBool(true, "colors");
  EXPECT_EQ(velmora::testing::fileText(path), "cpuStatus=true\n# mine\ncolors=true\n");
}

// The line names the step, the folder and the system's reason.
TEST_F(KeyFileUserDefaultsTest, AWriteThatFailsIsSaidInOneLine) {
  put(path, "cpuStatus=true\n");
  KeyFileUserDefaults defaults(path);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  std::string said;
  {
    testing::WithoutPermissionOverride asAUser;
    ::testing::internal::CaptureStderr();
    defaults.setBool(false, "cpuStatus");
    said = ::testing::internal::GetCapturedStderr();
  }
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(said, "velmora: settings: cannot create a temp file in " + folder.string() +
                      ": Permission denied; the change is kept for this run only\n");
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

    // Readable again: the next pick joins the file's own lines.
    defaults.setBool(true, "diskStatus");
  }
  EXPECT_EQ(velmora::testing::fileText(path), before + "diskStatus=true\n");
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
  const std::string prefix = tempPrefix();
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

INSTANTIATE_TEST_SUITE_P(Kinds, KeyFileOddFileTest,
                         ::testing::Values(OddFile{"Folder",
                                                   [](const fs::path& p) {
                                                     fs::create_directories(p);
                                                     put(p / "inside", "kept\n");
                                                   },
                                                   [](const fs::path& p) {
                                                     return fs::is_directory(p) &&
                                                            velmora::testing::fileText(p / "inside") == "kept\n";
                                                   }},
                                           // Opening a FIFO for reading would wait for a writer forever.
                                           OddFile{"Fifo",
                                                   [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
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

struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// What the test process writes to standard error while `action` runs.
template <class Action>
std::string standardErrorOf(Action action) {
  ::testing::internal::CaptureStderr();
  action();
  return ::testing::internal::GetCapturedStderr();
}

struct SizeCase {
  const char* name;
  std::size_t size;
  bool read;
};

void PrintTo(const SizeCase& row, std::ostream* os) { *os << row.name; }

class KeyFileSizeTest : public KeyFileUserDefaultsTest, public ::testing::WithParamInterface<SizeCase> {};

// A file far too big for settings is somebody else's mistake: it is not read, not
// rewritten, and said once, however many picks follow.
TEST_P(KeyFileSizeTest, AFileAboveOneMebibyteIsNeitherReadNorRewritten) {
  const SizeCase& row = GetParam();
  const std::string head = "cpuStatus=false\n#";
  put(path, head + std::string(row.size - head.size() - 1, 'x') + "\n");
  const struct stat before = statOf(path);
  std::optional<KeyFileUserDefaults> defaults;
  const std::string said = standardErrorOf([&] {
    defaults.emplace(path);
    defaults->setBool(true, "colors");
    defaults->setBool(true, "diskStatus");
  });
  EXPECT_EQ(defaults->hasObject("cpuStatus"), row.read);
  EXPECT_TRUE(defaults->boolForKey("colors"));
  const struct stat after = statOf(path);
  if (row.read) {
    EXPECT_EQ(said, "");
    EXPECT_EQ(after.st_size, static_cast<off_t>(row.size + std::string("colors=true\ndiskStatus=true\n").size()));
  } else {
    EXPECT_EQ(said, "velmora: settings: cannot read " + path.string() +
                        ": larger than 1 MiB; using the default choices and leaving the file as it is\n");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeyFileSizeTest,
                         // The two picks make the first file 1 MiB exactly.
                         ::testing::Values(SizeCase{"OneMebibyteWithThePicks", (1 << 20) - 28, true},
                                           SizeCase{"OneByteMore", (1 << 20) + 1, false},
                                           SizeCase{"FiftyFiveMegabytes", 55'000'000, false}),
                         testing::caseName);

// Two runs sharing one home (a desktop and an ssh session): each pick writes its
// own key over what is on disk, so neither undoes the other's choices.
TEST_F(KeyFileUserDefaultsTest, APickWritesOnlyItsKeyOverWhatAnotherRunStoredMeanwhile) {
  KeyFileUserDefaults desktop(path);
  desktop.setBool(true, "colors");
  probe({"set", "colors", "false"});
  probe({"set", "memoryStatus", "false"});
  desktop.setBool(false, "cpuStatus");
  EXPECT_EQ(velmora::testing::fileText(path), "colors=false\nmemoryStatus=false\ncpuStatus=false\n");
}

// Two sessions sharing one config folder, picking at the same moments: each
// pick reads, changes and replaces the file while the other does the same, and
// none may write over what the other wrote in between.
TEST_F(KeyFileUserDefaultsTest, PicksOfTwoProcessesAtOnceAreAllKept) {
  constexpr int picks = 150;
  const auto race = [](const char* prefix) {
    return std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{SETTINGS_PROBE_PATH, identifier, "set-numbered", prefix, std::to_string(picks)});
  };
  auto desktop = race("desktop");
  auto ssh = race("ssh");
  ASSERT_EQ(desktop->waitForExit(60s), 0) << desktop->standardError();
  ASSERT_EQ(ssh->waitForExit(60s), 0) << ssh->standardError();
  KeyFileUserDefaults defaults(path);
  int lost = 0;
  for (const char* prefix : {"desktop", "ssh"})
    for (int n = 0; n < picks; ++n) lost += !defaults.hasObject(prefix + std::to_string(n));
  EXPECT_EQ(lost, 0) << velmora::testing::fileText(path);
}

// A group the test may give files to other than its own.
std::optional<gid_t> anotherGroup() {
  if (::geteuid() == 0) return 42;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  for (const gid_t group : groups)
    if (group != ::getegid()) return group;
  return std::nullopt;
}

TEST_F(KeyFileUserDefaultsTest, ALinkedFileKeepsTheLinkAndItsOwnerGroupAndMode) {
  const auto group = anotherGroup();
  if (!group) GTEST_SKIP() << "no second group to give the file to";
  const fs::path target = home.home() / "dotfiles" / "velmora.conf";
  put(target, "colors=true\n# tracked\n");
  ASSERT_EQ(::chown(target.c_str(), ::geteuid(), *group), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_directories(folder);
  fs::create_symlink(target, path);

  KeyFileUserDefaults defaults(path);
  EXPECT_TRUE(defaults.boolForKey("colors"));
  defaults.setBool(false, "cpuStatus");
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(fs::read_symlink(path), target);
  EXPECT_EQ(velmora::testing::fileText(target), "colors=true\n# tracked\ncpuStatus=false\n");
  const struct stat after = statOf(target);
  EXPECT_EQ(after.st_uid, ::geteuid());
  EXPECT_EQ(after.st_gid, *group);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(target.parent_path()), std::vector<std::string>{"velmora.conf"});
}

struct LinkCase {
  const char* name;
  // Makes links at `path` (in `home`) and returns the file they lead to.
  fs::path (*make)(const fs::path& path, const fs::path& home);
  const char* before;  // the file's text, or nothing when the link dangles
};

void PrintTo(const LinkCase& row, std::ostream* os) { *os << row.name; }

class KeyFileLinkTest : public KeyFileUserDefaultsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(KeyFileLinkTest, EveryLinkStaysALinkAndTheFileTheyLeadToIsWritten) {
  const LinkCase& row = GetParam();
  fs::create_directories(folder);
  const fs::path file = row.make(path, home.home());
  if (row.before) put(file, row.before);
  std::vector<fs::path> links;
  for (fs::path at = path; fs::is_symlink(at);) {
    links.push_back(at);
    const fs::path next = fs::read_symlink(at);
    at = next.is_absolute() ? next : at.parent_path() / next;
  }

  KeyFileUserDefaults(path).setBool(false, "cpuStatus");
  for (const auto& link : links) EXPECT_TRUE(fs::is_symlink(link)) << link;
  EXPECT_EQ(velmora::testing::fileText(file), std::string(row.before ? row.before : "") + "cpuStatus=false\n");
  if (!row.before) {
    EXPECT_EQ(modeOf(file), 0600u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, KeyFileLinkTest,
    ::testing::Values(LinkCase{"Dangling",
                               [](const fs::path& path, const fs::path& home) {
                                 fs::create_directories(home / "dotfiles");
                                 fs::create_symlink(home / "dotfiles" / "velmora.conf", path);
                                 return home / "dotfiles" / "velmora.conf";
                               },
                               nullptr},
                      LinkCase{"DanglingIntoAMissingFolder",
                               [](const fs::path& path, const fs::path& home) {
                                 fs::create_symlink(home / "not yet" / "velmora.conf", path);
                                 return home / "not yet" / "velmora.conf";
                               },
                               nullptr},
                      LinkCase{"RelativeChain",
                               [](const fs::path& path, const fs::path& home) {
                                 fs::create_directories(home / "dotfiles");
                                 fs::create_symlink("velmora.conf", home / "dotfiles" / "current");
                                 fs::create_symlink(fs::relative(home / "dotfiles" / "current", path.parent_path()),
                                                    path);
                                 return home / "dotfiles" / "velmora.conf";
                               },
                               "colors=true\n"},
                      // ".." after a linked folder is the parent of the folder linked to.
                      LinkCase{"RelativeThroughALinkedFolder",
                               [](const fs::path& path, const fs::path& home) {
                                 fs::create_directories(home / "store" / "deep");
                                 fs::create_directory_symlink(home / "store" / "deep", home / "shortcut");
                                 fs::create_symlink(home / "shortcut" / "conf", path);
                                 fs::create_symlink("../velmora.conf", home / "store" / "deep" / "conf");
                                 return home / "store" / "velmora.conf";
                               },
                               "# mine\n"}),
    testing::caseName);

TEST_F(KeyFileUserDefaultsTest, ALoopOfLinksIsLeftAsItIsAndSaidOnce) {
  fs::create_directories(folder);
  fs::create_symlink(folder / "other.conf", path);
  fs::create_symlink(path, folder / "other.conf");
  const std::string said = standardErrorOf([&] {
    KeyFileUserDefaults defaults(path);
    defaults.setBool(false, "cpuStatus");
  });
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(path.string()), std::string::npos) << said;
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_TRUE(fs::is_symlink(folder / "other.conf"));
}

// Replacing a file of another owner would hand it to this user; it is left alone.
TEST_F(KeyFileUserDefaultsTest, AFileWhoseOwnerCannotBeKeptIsLeftAsItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to make a file of another user";
  put(path, "colors=true\n");
  ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
  KeyFileUserDefaults defaults(path);
  std::string said;
  {
    testing::WithoutPermissionOverride withoutGivingFilesAway({CAP_CHOWN});
    said = standardErrorOf([&] { defaults.setBool(false, "cpuStatus"); });
  }
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("owner and group of " + path.string()), std::string::npos) << said;
  EXPECT_EQ(velmora::testing::fileText(path), "colors=true\n");
  EXPECT_EQ(statOf(path).st_uid, 4321u);
  EXPECT_EQ(entries(folder), std::vector<std::string>{path.filename().string()});
  EXPECT_FALSE(defaults.boolForKey("cpuStatus"));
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
