#include "platform/linux/session/DetachedLaunch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/TempDir.h"

namespace velmora::linux_platform {
namespace fs = std::filesystem;

namespace {

// Records how it was started into "marker" beside itself, as "key value" lines.
constexpr const char* reportingScript = R"script(#!/bin/sh
here="$(dirname "$0")"
exec 3>"$here/marker.tmp"
echo "stdin $(readlink /proc/$$/fd/0)" >&3
echo "stdout $(readlink /proc/$$/fd/1)" >&3
echo "stderr $(readlink /proc/$$/fd/2)" >&3
echo "pid $$" >&3
echo "sid $(ps -o sid= -p $$ | tr -d ' ')" >&3
echo "pgid $(ps -o pgid= -p $$ | tr -d ' ')" >&3
echo "blocked $(sed -n 's/^SigBlk:\t//p' /proc/$$/status)" >&3
echo "ignored $(sed -n 's/^SigIgn:\t//p' /proc/$$/status)" >&3
echo "argc $#" >&3
exec 3>&-
mv "$here/marker.tmp" "$here/marker"
)script";

void writeExecutable(const fs::path& path, const std::string& content, fs::perms perms = fs::perms::owner_all) {
  std::ofstream(path) << content;
  fs::permissions(path, perms);
}

std::map<std::string, std::string> readReport(const fs::path& marker) {
  std::map<std::string, std::string> report;
  std::ifstream in(marker);
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    report[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return report;
}

// Where this process's standard output or error goes now.
std::string ourOutput(int fd) { return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string(); }

// Puts `fd` in place of this process's standard output and error (closes them
// for -1) until it goes; the test says nothing meanwhile.
class OutputsReplaced {
 public:
  explicit OutputsReplaced(int fd) : savedOut_(::dup(STDOUT_FILENO)), savedErr_(::dup(STDERR_FILENO)) {
    for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
      if (fd < 0)
        ::close(standard);
      else
        ::dup2(fd, standard);
    }
  }
  ~OutputsReplaced() {
    ::dup2(savedOut_, STDOUT_FILENO);
    ::dup2(savedErr_, STDERR_FILENO);
    ::close(savedOut_);
    ::close(savedErr_);
  }
  OutputsReplaced(const OutputsReplaced&) = delete;
  OutputsReplaced& operator=(const OutputsReplaced&) = delete;

 private:
  int savedOut_;
  int savedErr_;
};

// Everything written into `fd` until every writer closed it, or 10 s passed.
std::string readUntilClosed(int fd) {
  std::string text;
  pollfd readable{fd, POLLIN, 0};
  char buffer[256];
  while (::poll(&readable, 1, 10000) > 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

class DetachedLaunchTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(DetachedLaunchTest, StartsAPathWithSpacesAndQuotesDetachedFromUs) {
  const auto folder = dir.path() / "with space" / "it's \"quoted\" $(touch pwned)";
  fs::create_directories(folder);
  const auto script = folder / "run me; now.sh";
  writeExecutable(script, reportingScript);

  // What the caller has blocked or ignored must not reach the program.
  sigset_t blocked, previousMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &blocked, &previousMask), 0);
  const auto previousUsr2 = signal(SIGUSR2, SIG_IGN);
  const auto launched = launchDetached(script.string());
  signal(SIGUSR2, previousUsr2);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  ASSERT_TRUE(launched);

  // Not our child, not even as a zombie: we have no children at all.
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(folder / "marker"); }, std::chrono::seconds(10)));
  auto report = readReport(folder / "marker");
  EXPECT_EQ(report["stdin"], "/dev/null");
  EXPECT_EQ(report["stdout"], ourOutput(STDOUT_FILENO));
  EXPECT_EQ(report["stderr"], ourOutput(STDERR_FILENO));
  EXPECT_EQ(report["sid"], report["pid"]) << "leads a session of its own, so has no terminal";
  EXPECT_EQ(report["pgid"], report["pid"]);
  EXPECT_NE(report["sid"], std::to_string(getsid(0)));
  EXPECT_EQ(report["blocked"], "0000000000000000");
  // Only the standard signals 1 to 31: the C library keeps two above them of its own.
  EXPECT_EQ(std::stoull(report["ignored"], nullptr, 16) & 0x7fffffffu, 0u) << report["ignored"];
  EXPECT_EQ(report["argc"], "0");
  EXPECT_FALSE(fs::exists(folder / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(DetachedLaunchTest, HandsTheProgramNoDescriptorOfOurs) {
  const auto program = dir.path() / "program";
  fs::copy_file(VELMORA_START_REPORT, program);
  // Left open across exec, as a careless parent of ours might have.
  const int inherited = ::open((dir.path() / "parent's file").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(inherited, 3);
  const auto launched = launchDetached(program.string());
  ::close(inherited);
  ASSERT_TRUE(launched);

  ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(dir.path() / "start-report"); }, std::chrono::seconds(10)));
  const auto report = readReport(dir.path() / "start-report");
  EXPECT_EQ(report.at("fds"), "0=/dev/null 1=" + ourOutput(STDOUT_FILENO) + " 2=" + ourOutput(STDERR_FILENO));
}

// At login our outputs are the session's log (a pipe or socket to the journal):
// what the program says reaches it, and nothing of the pipe is left to us.
TEST_F(DetachedLaunchTest, TheProgramSaysWhatItSaysWhereWeWrite) {
  const auto program = dir.path() / "program";
  writeExecutable(program, "#!/bin/sh\necho said on standard output\necho said on standard error >&2\n");
  int log[2];
  ASSERT_EQ(::pipe2(log, O_CLOEXEC), 0);
  const auto launched = [&] {
    const OutputsReplaced toLog(log[1]);
    return launchDetached(program.string());
  }();
  ::close(log[1]);
  ASSERT_TRUE(launched);
  EXPECT_EQ(readUntilClosed(log[0]), "said on standard output\nsaid on standard error\n");
  ::close(log[0]);
}

// Without outputs of ours, its outputs are /dev/null, not whatever it opens first.
TEST_F(DetachedLaunchTest, WithoutOutputsOfOursTheProgramWritesToDevNull) {
  const auto program = dir.path() / "program";
  fs::copy_file(VELMORA_START_REPORT, program);
  const auto launched = [&] {
    const OutputsReplaced closed(-1);
    return launchDetached(program.string());
  }();
  ASSERT_TRUE(launched);
  ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(dir.path() / "start-report"); }, std::chrono::seconds(10)));
  EXPECT_EQ(readReport(dir.path() / "start-report").at("fds"), "0=/dev/null 1=/dev/null 2=/dev/null");
}

// Whether the started program's descriptor says it has ended, within `wait`.
bool endSeen(const ProcessDescriptor& program, std::chrono::milliseconds wait) {
  pollfd watch{program.get(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&watch, 1, static_cast<int>(wait.count()));
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (watch.revents & POLLIN);
}

TEST_F(DetachedLaunchTest, TheProgramsDescriptorTellsItsEndOnlyOnceItEnded) {
  const auto program = dir.path() / "program";
  writeExecutable(program, "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 600\n");
  const auto launched = launchDetached(program.string());
  ASSERT_TRUE(launched);
  ASSERT_GE(launched->get(), 0);
  pid_t pid = 0;
  ASSERT_TRUE(testing::waitUntil([&] { return (std::ifstream(dir.path() / "pid") >> pid) && pid > 0; },
                                 std::chrono::seconds(10)));
  EXPECT_FALSE(endSeen(*launched, std::chrono::milliseconds(200))) << "it still runs";
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  EXPECT_TRUE(endSeen(*launched, std::chrono::seconds(10)));
}

TEST_F(DetachedLaunchTest, AProgramThatEndsAtOnceIsStillSeenEnding) {
  // Ended, and perhaps collected, before launchDetached returns.
  const auto program = dir.path() / "program";
  writeExecutable(program, "#!/bin/sh\nexit 3\n");
  for (int i = 0; i < 20; ++i) {
    const auto launched = launchDetached(program.string());
    ASSERT_TRUE(launched);
    ASSERT_GE(launched->get(), 0);
    EXPECT_TRUE(endSeen(*launched, std::chrono::seconds(10))) << "launch " << i;
  }
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "the intermediate processes were reaped";
}

struct FailureCase {
  const char* name;
  std::string file;     // created in the test folder unless `content` is empty
  std::string content;  // empty: leave the path missing; "/": make a folder
  fs::perms perms;
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class DetachedLaunchFailureTest : public DetachedLaunchTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DetachedLaunchFailureTest, ReportsAProgramThatCannotRun) {
  const auto& c = GetParam();
  const auto path = dir.path() / c.file;
  if (c.content == "/")
    fs::create_directories(path);
  else if (!c.content.empty())
    writeExecutable(path, c.content, c.perms);
  EXPECT_FALSE(launchDetached(path.string()));
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "the intermediate process was reaped";
  EXPECT_FALSE(fs::exists(dir.path() / "ran"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DetachedLaunchFailureTest,
    ::testing::Values(FailureCase{"Missing", "no such program", "", fs::perms::owner_all},
                      FailureCase{"Folder", "a folder", "/", fs::perms::owner_all},
                      FailureCase{"NotExecutable", "plain.sh", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n",
                                  fs::perms::owner_read | fs::perms::owner_write},
                      // No interpreter line: a shell would run it, exec refuses it.
                      FailureCase{"NoInterpreterLine", "bare.sh", "touch \"$(dirname \"$0\")/ran\"\n",
                                  fs::perms::owner_all},
                      FailureCase{"MissingInterpreter", "lost.sh", "#!/no/such/interpreter\n", fs::perms::owner_all}),
    testing::caseName);

// Whatever the launch came to, the only descriptor it leaves open is the one it hands over.
TEST_F(DetachedLaunchTest, LeavesNoDescriptorOpenButTheOneItGives) {
  const auto program = dir.path() / "program";
  writeExecutable(program, "#!/bin/sh\nexit 0\n");
  const long before = testing::openDescriptors();
  {
    const auto launched = launchDetached(program.string());
    ASSERT_TRUE(launched);
    ASSERT_GE(launched->get(), 0);
    EXPECT_EQ(testing::openDescriptors(), before + 1);
  }
  EXPECT_EQ(testing::openDescriptors(), before);
  EXPECT_FALSE(launchDetached((dir.path() / "no such program").string()));
  EXPECT_EQ(testing::openDescriptors(), before);
}

TEST(DetachedLaunchEmptyPathTest, IsRefused) { EXPECT_FALSE(launchDetached("")); }

}  // namespace
}  // namespace velmora::linux_platform
