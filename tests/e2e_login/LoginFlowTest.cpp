// The login story with the real programs: Velmora registers the launcher as an
// autostart entry, the entry's command starts the launcher, the launcher starts
// Velmora, and Velmora sends the launcher away -- from the build and from an
// installed copy, on a private session bus with a temporary HOME.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e_login/AdoptedProcess.h"
#include "tests/e2e_login/BusProbe.h"
#include "tests/e2e_login/DesktopEntryExec.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

constexpr auto patience = 10s;
const std::string velmoraId = VELMORA_BUNDLE_ID;
const std::string launcherId = VELMORA_LAUNCHER_BUNDLE_ID;

fs::path launcherBundleIn(const fs::path& velmoraBundle) {
  return velmoraBundle / "Contents" / "Library" / "LoginItems" / "launcher.app";
}

enum class Copy { Build, Install };

class LoginFlowTest : public ::testing::TestWithParam<Copy> {
 protected:
  void SetUp() override {
    // The launcher starts Velmora detached; as subreaper this test adopts it and
    // can end and reap it by its PID.
    AdoptedProcess::becomeSubreaper();
    if (GetParam() == Copy::Build) {
      bundle_ = VELMORA_APP_BUNDLE_DIR;
      velmoraCommand_ = {(bundle_ / "Contents" / "MacOS" / "Velmora").string()};
      return;
    }
    // One install the cases share and only read, made before them by the CTest
    // test e2e_login.install; its prefix has characters a shell or a sloppy Exec
    // writer would trip over.
    const fs::path prefix = VELMORA_LOGIN_INSTALL_PREFIX;
    ASSERT_TRUE(fs::exists(prefix / "bin" / "velmora")) << prefix << " is made by the CTest test e2e_login.install";
    bundle_ = prefix / "lib" / "velmora" / "Velmora.app";
    // Start Velmora the way an application menu does: from the installed menu entry.
    const auto command =
        execArguments(velmora::testing::fileText(prefix / "share" / "applications" / (velmoraId + ".desktop")));
    ASSERT_TRUE(command);
    ASSERT_EQ(*command, (Args{(prefix / "bin" / "velmora").string()}));
    velmoraCommand_ = *command;
  }

  // A test that failed half-way may leave a Velmora the launcher started late.
  void TearDown() override {
    if (bundle_.empty()) return;
    for (const pid_t pid : childrenRunning(velmoraExecutable())) AdoptedProcess(pid).end();
  }

  fs::path velmoraExecutable() const { return fs::weakly_canonical(bundle_ / "Contents" / "MacOS" / "Velmora"); }
  fs::path launcherExecutable() const {
    return fs::canonical(launcherBundleIn(bundle_) / "Contents" / "MacOS" / "launcher");
  }
  fs::path autostartEntry() const { return home_.configHome() / "autostart" / (launcherId + ".desktop"); }

  // Velmora started by the test, running once it owns its name and has written
  // the autostart entry.
  std::unique_ptr<ChildProcess> startVelmora() {
    auto velmora = std::make_unique<ChildProcess>(velmoraCommand_);
    EXPECT_TRUE(probe_.waitFor([&] { return probe_.nameOwner(velmoraId) && fs::exists(autostartEntry()); }, patience))
        << velmora->standardError();
    return velmora;
  }

  // What the desktop runs at login.
  Args loginCommand() {
    const auto command = execArguments(velmora::testing::fileText(autostartEntry()));
    EXPECT_TRUE(command) << velmora::testing::fileText(autostartEntry());
    return command.value_or(Args{"/nonexistent"});
  }

  // Every notification that reached the bus before `peer` answered a ping.
  const std::vector<BusProbe::Notification>& notificationsSeenBy(const std::string& peer) {
    EXPECT_TRUE(probe_.ping(peer));
    return probe_.notifications();
  }

  TempHome home_;
  PrivateSessionBus bus_;
  BusProbe probe_;
  fs::path bundle_;
  Args velmoraCommand_;
};

TEST_P(LoginFlowTest, LoginStartsVelmoraWhichSendsTheLauncherAway) {
  auto firstVelmora = startVelmora();
  ASSERT_EQ(loginCommand(), (Args{launcherExecutable().string()}));
  // No launcher was running, so the first start posted nothing.
  EXPECT_TRUE(notificationsSeenBy(velmoraId).empty());
  firstVelmora.reset();
  ASSERT_TRUE(probe_.waitFor([&] { return !probe_.nameOwner(velmoraId); }, patience));

  ChildProcess launcher(loginCommand());
  ASSERT_TRUE(probe_.waitFor([&] { return probe_.processOwning(velmoraId).has_value(); }, patience));
  AdoptedProcess velmora(*probe_.processOwning(velmoraId));
  const auto velmoraName = probe_.nameOwner(velmoraId);

  ASSERT_EQ(launcher.waitForExit(patience), 0);
  // What Velmora says at login (here: that it waits for a tray) goes where the
  // launcher's own output goes, the session's log; the launcher says nothing.
  EXPECT_TRUE(waitUntil([&] { return launcher.standardError().find("StatusNotifierItem host") != std::string::npos; },
                        patience))
      << launcher.standardError();
  EXPECT_EQ(launcher.standardError().find("launcher:"), std::string::npos) << launcher.standardError();
  EXPECT_EQ(launcher.standardOutput(), "");
  EXPECT_EQ(velmora.executable(), velmoraExecutable());
  EXPECT_TRUE(velmora.running()) << "Velmora must outlive the launcher that started it";

  const auto& posted = notificationsSeenBy(velmoraId);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, "killLauncher");
  EXPECT_EQ(posted[0].object, velmoraId);
  EXPECT_EQ(posted[0].sender, velmoraName);
}

TEST_P(LoginFlowTest, WithVelmoraRunningTheLauncherQuitsAtOnceAndNothingIsPosted) {
  auto velmora = startVelmora();
  const auto owner = probe_.nameOwner(velmoraId);
  ASSERT_TRUE(owner);

  ChildProcess launcher(loginCommand());
  ASSERT_EQ(launcher.waitForExit(patience), 0);
  EXPECT_EQ(launcher.standardOutput(), "");
  EXPECT_EQ(launcher.standardError(), "");

  EXPECT_TRUE(notificationsSeenBy(velmoraId).empty());
  EXPECT_EQ(probe_.nameOwner(velmoraId), owner);
  // A second Velmora would have been adopted by this test once the launcher ended.
  EXPECT_EQ(childrenRunning(velmoraExecutable()).size(), 1u);
}

// What a stand-in for Velmora does once it has written its PID.
constexpr const char* waitsUntilEnded = "exec sleep 600";
constexpr const char* endsAtOnce = "exit 1";
constexpr const char* endsAfterASecond = "sleep 1";

// A copy of the launcher in a bundle of its own beside it: the bundle carries
// `info` as its info file (none when empty) and, unless `standIn` is null, a
// stand-in for Velmora that writes its PID to <bundle>/started and then runs the
// shell command `standIn`; it never posts.
class StandInBundle {
 public:
  StandInBundle(const fs::path& realBundle, const std::string& info, const char* standIn) {
    fs::create_directories(launcherBundleIn(path()).parent_path());
    fs::copy(launcherBundleIn(realBundle), launcherBundleIn(path()), fs::copy_options::recursive);
    if (!info.empty()) std::ofstream(path() / "Contents" / "Info.ini") << info;
    if (!standIn) return;
    const fs::path program = path() / "Contents" / "MacOS" / "Velmora";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\necho $$ > \"" << (path() / "started").string() << "\"\n" << standIn << "\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  // The stand-in, once it has started, is ended (or collected) with the bundle.
  ~StandInBundle() { adoptStandIn(); }

  fs::path path() const { return folder_.path() / "Velmora.app"; }
  fs::path launcher() const { return launcherBundleIn(path()) / "Contents" / "MacOS" / "launcher"; }
  std::optional<pid_t> standInPid() const {
    std::ifstream started(path() / "started");
    pid_t pid = 0;
    if (started >> pid && pid > 0) return pid;
    return std::nullopt;
  }
  bool standInRuns() { return adoptStandIn() && standIn_->running(); }

 private:
  // Takes charge of the stand-in once it has written its PID; true when it has.
  bool adoptStandIn() {
    if (const auto pid = standInPid(); pid && !standIn_) standIn_.emplace(*pid);
    return standIn_.has_value();
  }

  TempDir folder_;
  std::optional<AdoptedProcess> standIn_;  // ended before its folder goes
};

const std::string velmoraInfo = "[Bundle]\nIdentifier=" + velmoraId + "\nExecutable=Velmora\nName=Velmora\n";

TEST_P(LoginFlowTest, OnlyVelmoraItselfCanSendAWaitingLauncherAway) {
  // A Velmora that never posts: the launcher starts it and waits.
  const StandInBundle quiet(bundle_, velmoraInfo, waitsUntilEnded);
  ChildProcess launcher({quiet.launcher().string()});

  ASSERT_TRUE(probe_.waitFor([&] { return probe_.nameOwner(launcherId).has_value(); }, patience));
  // Answering a ping means its launch sequence is over: it listens and has tried the start.
  ASSERT_TRUE(probe_.ping(launcherId));
  EXPECT_TRUE(launcher.running()) << "a failed start must leave the launcher waiting";

  // The same notification as Velmora's, from processes that do not own Velmora's
  // name; the last first tells the launcher alone, in the bus's words, that it does.
  const auto launcherName = probe_.nameOwner(launcherId);
  ASSERT_TRUE(launcherName);
  const std::vector<Args> forgers = {{KILL_LAUNCHER_POSTER},
                                     {KILL_LAUNCHER_POSTER, "org.velmora.Impostor"},
                                     {VELMORA_BUS_TEST_PEER, "forge-owner-changed", *launcherName, velmoraId, "-", "me",
                                      "post", "killLauncher", velmoraId, "quit"}};
  for (std::size_t i = 0; i < forgers.size(); ++i) {
    ChildProcess forger(forgers[i]);
    ASSERT_EQ(forger.waitForExit(patience), 0) << forgers[i].back();
    ASSERT_TRUE(probe_.waitFor([&] { return probe_.notifications().size() == i + 1; }, patience));
    EXPECT_EQ(probe_.notifications().back().object, velmoraId);
    ASSERT_TRUE(probe_.ping(launcherId));
    EXPECT_TRUE(launcher.running()) << forgers[i].back();
  }

  ChildProcess asVelmora({KILL_LAUNCHER_POSTER, velmoraId});
  ASSERT_EQ(asVelmora.waitForExit(patience), 0);
  EXPECT_EQ(launcher.waitForExit(patience), 0);
  EXPECT_EQ(launcher.standardOutput(), "");
  EXPECT_EQ(launcher.standardError(), "");
  EXPECT_TRUE(quiet.standInPid());
}

struct EndCase {
  const char* name;
  std::string info;     // the info file of the bundle around the launcher
  const char* standIn;  // what the program it starts does; null: it has none
  bool withBus;         // whether the launcher has a session bus
  int status;           // the launcher's exit status
  const char* said;     // part of its one line on standard error
  bool started;         // whether the stand-in ran
  bool outlived;        // whether it still runs once the launcher has ended
};

// Where Velmora could never send it away, the launcher does not wait: it says
// why in one line and ends. It starts nothing that is not in Velmora's bundle.
TEST_P(LoginFlowTest, ALauncherThatCouldNeverBeSentAwayEndsWithOneLine) {
  const std::vector<EndCase> cases = {
      {"CopiedBesideAnotherApplication", "[Bundle]\nIdentifier=org.other.App\nExecutable=Velmora\n", waitsUntilEnded,
       true, 1, "is not Velmora's folder", false, false},
      {"CopiedWhereNoBundleIs", "", waitsUntilEnded, true, 1, "is not Velmora's folder", false, false},
      {"VelmoraMissing", velmoraInfo, nullptr, true, 1, "cannot start", false, false},
      {"NoSessionBus", velmoraInfo, waitsUntilEnded, false, 0, "no session bus", true, true},
      {"VelmoraEndsAtOnce", velmoraInfo, endsAtOnce, true, 1, "ended without telling the launcher", true, false},
      {"VelmoraEndsAfterASecond", velmoraInfo, endsAfterASecond, true, 1, "ended without telling the launcher", true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInBundle bundle(bundle_, c.info, c.standIn);
    std::vector<std::string> env;
    if (!c.withBus) env = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus", "XDG_RUNTIME_DIR=/nonexistent"};
    ChildProcess launcher({bundle.launcher().string()}, env);
    ASSERT_EQ(launcher.waitForExit(patience), c.status) << launcher.standardError();
    const std::string said = launcher.standardError();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(said.starts_with("velmora: launcher: ")) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (c.started) {
      ASSERT_TRUE(waitUntil([&] { return bundle.standInPid().has_value(); }, patience));
      EXPECT_EQ(bundle.standInRuns(), c.outlived);
    } else {
      EXPECT_FALSE(bundle.standInPid());
    }
  }
}

TEST_P(LoginFlowTest, StartingVelmoraAgainKeepsStartAtLoginOff) {
  startVelmora().reset();
  ASSERT_TRUE(probe_.waitFor([&] { return !probe_.nameOwner(velmoraId); }, patience));
  // "Start at login" switched off: Xfce, LXQt and KDE add Hidden=true, GNOME sets its own key.
  const std::string registered = velmora::testing::fileText(autostartEntry());
  std::ofstream(autostartEntry(), std::ios::app) << "X-GNOME-Autostart-enabled=false\nHidden=true\n";

  startVelmora().reset();
  EXPECT_EQ(velmora::testing::fileText(autostartEntry()),
            registered + "X-GNOME-Autostart-enabled=false\nHidden=true\n");
  ChildProcess validate({DESKTOP_FILE_VALIDATE, autostartEntry().string()});
  EXPECT_EQ(validate.waitForExit(patience), 0);
  EXPECT_EQ(validate.standardOutput() + validate.standardError(), "");
}

TEST_P(LoginFlowTest, TheLauncherStartsVelmoraWithNothingOfItsOwn) {
  // A bundle with this launcher and, as its Velmora, a program that records how it was started.
  TempDir folder;
  const fs::path probeBundle = folder.path() / "Velmora.app";
  fs::create_directories(launcherBundleIn(probeBundle).parent_path());
  fs::copy(launcherBundleIn(bundle_), launcherBundleIn(probeBundle), fs::copy_options::recursive);
  fs::create_directories(probeBundle / "Contents" / "MacOS");
  fs::copy_file(VELMORA_START_REPORT, probeBundle / "Contents" / "MacOS" / "Velmora");
  // The launcher starts only the program of a bundle that says it is Velmora's.
  fs::copy_file(bundle_ / "Contents" / "Info.ini", probeBundle / "Contents" / "Info.ini");

  // What a session may hand its autostart programs: a descriptor left open, a
  // blocked and an ignored signal.
  const int leftOpen = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(leftOpen, 3);
  sigset_t blocked, previousMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);
  const auto previousUsr2 = signal(SIGUSR2, SIG_IGN);
  ChildProcess launcher({(launcherBundleIn(probeBundle) / "Contents" / "MacOS" / "launcher").string()});
  signal(SIGUSR2, previousUsr2);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  ::close(leftOpen);

  const auto reportFile = probeBundle / "Contents" / "MacOS" / "start-report";
  ASSERT_TRUE(waitUntil([&] { return fs::exists(reportFile); }, patience)) << launcher.standardError();
  // Standard output and error are the launcher's own: at login, the session's log.
  const std::string descriptors = "fds 0=/dev/null 1=" + launcher.standardOutputFile().string() +
                                  " 2=" + launcher.standardErrorFile().string() + "\n";
  EXPECT_EQ(velmora::testing::fileText(reportFile),
            descriptors + "blocked\nignored\nsession own\ngroup own\narguments 0\n");
  // The report program ends without posting, so the launcher stops waiting for it.
  EXPECT_EQ(launcher.waitForExit(patience), 1) << launcher.standardError();
  reapEnded("Velmora");
}

// A session that starts the launcher twice at once (two autostart folders with
// the entry, a second login): the launcher that owns the launcher's name starts
// Velmora and is sent away; the other leaves it to that one. Both end as when
// Velmora runs, neither reports a failure that did not happen, and no second
// Velmora is started only to find the first.
TEST_P(LoginFlowTest, TwoLaunchersAtOnceStartOneVelmoraAndEndAsWhenItRuns) {
  startVelmora().reset();
  ASSERT_TRUE(probe_.waitFor([&] { return !probe_.nameOwner(velmoraId); }, patience));
  const Args login = loginCommand();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ChildProcess first(login), second(login);
    for (ChildProcess* launcher : {&first, &second}) {
      EXPECT_EQ(launcher->waitForExit(patience), 0) << launcher->standardError();
      const std::string said = launcher->standardError();
      EXPECT_EQ(said.find("ended without telling"), std::string::npos) << said;
      EXPECT_EQ(said.find("Velmora is already running."), std::string::npos) << said;
    }
    const auto running = childrenRunning(velmoraExecutable());
    ASSERT_EQ(running.size(), 1u);
    AdoptedProcess(running.front()).end();
    reapEnded("Velmora");
    ASSERT_TRUE(probe_.waitFor([&] { return !probe_.nameOwner(velmoraId); }, patience));
  }
}

INSTANTIATE_TEST_SUITE_P(BuildAndInstall, LoginFlowTest, ::testing::Values(Copy::Build, Copy::Install),
                         [](const auto& info) { return info.param == Copy::Build ? "FromBuild" : "FromInstall"; });

}  // namespace
}  // namespace velmora::testing
