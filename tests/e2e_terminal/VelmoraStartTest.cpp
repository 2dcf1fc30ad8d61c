#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/terminal/TmuxSession.h"

using namespace velmora::testing;

namespace {

// A folder Velmora cannot start from stops it at once, with one line on
// standard error that names what is missing in words a user knows, and a
// failure status.
TEST(VelmoraStart, StopsWithOneLineWhenItsFolderIsIncomplete) {
  struct Case {
    std::filesystem::path removed;  // inside Contents
    std::string said;
  };
  TempHome home;
  const Case cases[] = {
      {"Resources/StatusBarView.json", "StatusBarView.json"},
      {"Info.ini", "Velmora must run from its installed folder, Velmora.app/Contents/MacOS: " +
                       (home.home() / "Velmora.app/Contents/Info.ini").string() + " is missing"},
  };
  const std::filesystem::path built =
      std::filesystem::path(VELMORA_EXECUTABLE).parent_path().parent_path().parent_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed);
    PrivateSessionBus bus;
    const auto bundle = home.home() / "Velmora.app";
    std::filesystem::remove_all(bundle);
    std::filesystem::copy(built, bundle, std::filesystem::copy_options::recursive);
    std::filesystem::remove(bundle / "Contents" / c.removed);

    ChildProcess velmora({(bundle / "Contents/MacOS/Velmora").string()});
    EXPECT_EQ(velmora.waitForExit(std::chrono::seconds(10)), 1);
    const std::string said = velmora.standardError();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    for (const char* jargon : {"bundle", "info file"}) EXPECT_EQ(said.find(jargon), std::string::npos) << said;
    EXPECT_EQ(velmora.standardOutput(), "");
  }
}

// The program copied out of its folder cannot tell who it is: it says it must
// run from its installed folder, naming itself and the file it did not find.
TEST(VelmoraStart, ACopiedProgramSaysWhereItMustRunFrom) {
  TempHome home;
  PrivateSessionBus bus;
  const auto copy = home.home() / "bin" / "velmora";
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(VELMORA_EXECUTABLE, copy);
  ChildProcess velmora({copy.string()});
  EXPECT_EQ(velmora.waitForExit(std::chrono::seconds(10)), 1);
  const auto infoFile = home.home().parent_path() / "Contents" / "Info.ini";
  EXPECT_EQ(velmora.standardError(), "velmora: " + copy.string() +
                                         " must run from its installed folder, Velmora.app/Contents/MacOS: " +
                                         infoFile.string() + " is missing\n");
}

// Help, version and any other argument end Velmora at once, before it touches
// the user's session: no login entry, no settings, nothing of its own kept.
TEST(VelmoraStart, TheCommandLineOnlyPrintsAndEnds) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;  // what each stream starts with; empty: says nothing
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: velmora [--help | --version]\n", ""},
      {{"--version"}, 0, "velmora " VELMORA_VERSION "\n", ""},
      {{"--terminal"}, 2, "", "velmora: unrecognised argument '--terminal'\nUsage: velmora"},
      {{"--help", "extra"}, 2, "", "velmora: unrecognised argument 'extra'\nUsage: velmora"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    TempHome home;
    PrivateSessionBus bus;
    const auto filesInHome = [&] {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(home.home()))
        files.push_back(entry.path());
      return files;
    };
    const auto before = filesInHome();
    std::vector<std::string> argv{VELMORA_EXECUTABLE};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ChildProcess velmora(argv);
    EXPECT_EQ(velmora.waitForExit(std::chrono::seconds(10)), c.status);
    EXPECT_EQ(velmora.standardOutput().substr(0, c.out.size()), c.out);
    EXPECT_EQ(velmora.standardOutput().empty(), c.out.empty()) << velmora.standardOutput();
    EXPECT_EQ(velmora.standardError().substr(0, c.err.size()), c.err);
    EXPECT_EQ(velmora.standardError().empty(), c.err.empty()) << velmora.standardError();
    EXPECT_EQ(filesInHome(), before) << "nothing written into HOME";
  }
}

// An answer that cannot be written is a failure, said once with its reason, as
// for any program whose output is its answer.
TEST(VelmoraStart, AnAnswerThatCannotBeWrittenFailsWithTheReason) {
  struct Case {
    std::string name, redirect, reason;
  };
  const Case cases[] = {{"full disk", ">/dev/full", "No space left on device"},
                        {"closed output", ">&-", "Bad file descriptor"}};
  for (const auto& c : cases) {
    for (const char* argument : {"--version", "--help"}) {
      SCOPED_TRACE(c.name + " " + argument);
      // The program comes in as $0, never as part of the command text.
      ChildProcess velmora(
          {"/bin/sh", "-c", "exec \"$0\" " + std::string(argument) + " " + c.redirect, VELMORA_EXECUTABLE});
      EXPECT_EQ(velmora.waitForExit(std::chrono::seconds(10)), 1);
      EXPECT_EQ(velmora.standardError(), "velmora: write error: " + c.reason + "\n");
    }
  }
}

// A terminal that cannot draw the bar, of a type nobody knows or a dumb one;
// Velmora then says which, once, and what to do, waits for a tray host as
// without a terminal, and still ends in order.
TEST(VelmoraStart, ATerminalThatCannotDrawIsNamedWhileItWaitsForATray) {
  const std::pair<const char*, const char*> cases[] = {
      {"no-such-terminal",
       "velmora: TERM=no-such-terminal is unknown to terminfo, so the terminal bar cannot be drawn"},
      {"dumb", "velmora: TERM=dumb cannot place the cursor, so the terminal bar cannot be drawn; set TERM"},
  };
  for (const auto& [term, said] : cases) {
    SCOPED_TRACE(term);
    TempHome home;
    PrivateSessionBus bus;
    const auto pidFile = home.home() / "velmora.pid";
    TmuxSession tmux(home.home(), std::string("env TERM=") + term + " sh -c 'echo $$ > " + pidFile.string() +
                                      "; exec " VELMORA_EXECUTABLE "'; echo ended-$?; exec sh");
    const pid_t pid = waitForPidFile(pidFile);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(tmux.waitForText("velmora: to see the figures now")) << tmux.capture();
    // Long enough for a first sample and a first redraw.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(processAlive(pid));
    std::string screen = tmux.capture();
    EXPECT_EQ(screen.find("CPU"), std::string::npos) << "no bar is drawn\n" << screen;
    std::erase(screen, '\n');
    EXPECT_EQ(screen.find(said), 0u) << screen;
    EXPECT_EQ(screen.find("terminal bar"), screen.rfind("terminal bar")) << "said once\n" << screen;
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(tmux.waitForText("ended-0")) << tmux.capture();
    endProcess(pid);
  }
}

}  // namespace
