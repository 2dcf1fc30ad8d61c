// Velmora: CPU, memory and disk usage in a status item, in the desktop's tray
// or at the top of the terminal it runs in. The one place that chooses the
// Linux implementations of the platform.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "platform/linux/bus/BusNotificationCenter.h"
#include "platform/linux/bus/BusWorkspace.h"
#include "platform/linux/bus/SessionBus.h"
#include "platform/linux/frontend/FrontEndChoice.h"
#include "platform/linux/frontend/TrayHostWatch.h"
#include "platform/linux/frontend/WaitingAdvice.h"
#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"
#include "platform/linux/host/StdoutConsole.h"
#include "platform/linux/loop/EndOfTurn.h"
#include "platform/linux/loop/EventLoop.h"
#include "platform/linux/loop/EventLoopApplication.h"
#include "platform/linux/session/BundleInfo.h"
#include "platform/linux/session/InstanceLock.h"
#include "platform/linux/session/LinuxBundle.h"
#include "platform/linux/session/XdgLoginItems.h"
#include "platform/linux/settings/KeyFilePath.h"
#include "platform/linux/settings/KeyFileUserDefaults.h"
#include "platform/services/ErrorReport.h"
#include "platform/services/StandardUserDefaults.h"
#include "platform/terminal/TerminalProbe.h"
#include "platform/terminal/TerminalStatusBar.h"
#include "platform/tray/TrayHostProbe.h"
#include "platform/tray/TrayStatusBar.h"
#include "platform/xembed/XembedStatusBar.h"

using namespace velmora;
using namespace velmora::linux_platform;
using namespace velmora::tray;
using namespace velmora::terminal;

namespace {

// Why the program cannot tell who it is: it runs outside the folder it was
// built or installed in (a copied executable, say), which holds that.
std::string outsideItsFolder(const LinuxBundle& bundle) {
  const auto executable = LinuxBundle::runningExecutable();
  if (executable.empty()) return "cannot find its own program file in /proc/self/exe, so not its folder either";
  const auto info = BundleInfo::infoFileOf(bundle.bundlePath());
  std::error_code ec;
  return executable.string() + " must run from its installed folder, Velmora.app/Contents/MacOS: " + info.string() +
         (std::filesystem::exists(info, ec) ? " names no program identifier" : " is missing");
}

// The status bar in the front end this session allows (see chooseFrontEnd).
struct ChosenStatusBar {
  std::unique_ptr<platform::StatusBar> bar;  // null after one line on why it could never be seen
  FrontEnd frontEnd;
  bool host;
  TerminalCheck terminal;
};

// Waiting for a host with an X display open, the items wait for its system
// tray too, and `xTrayFound` runs once one comes.
ChosenStatusBar openStatusBar(SessionBus& bus, EventLoop& loop, const platform::Bundle& bundle,
                              EventLoopApplication& application, std::function<void()> xTrayFound) {
  ChosenStatusBar chosen{nullptr, FrontEnd::None, TrayHostProbe::watcherPresent(bus.get()),
                         checkTerminal(STDOUT_FILENO)};
  const bool sessionBus = bus.get() != nullptr;
  // The X display is asked only where no host shows StatusNotifierItems.
  std::unique_ptr<xembed::XConnection> display = sessionBus && chosen.host ? nullptr : xembed::XConnection::open();
  const bool xembedTray = display && xembed::hasTrayManager(*display);
  chosen.frontEnd = chooseFrontEnd(sessionBus, chosen.host, xembedTray, chosen.terminal.usable());
  if (chosen.frontEnd == FrontEnd::Terminal &&
      !(chosen.bar = TerminalStatusBar::create(loop.event(), [&application] { application.terminate(1); })))
    chosen.frontEnd = chooseFrontEnd(sessionBus, chosen.host, false, false);
  const bool waiting = chosen.frontEnd == FrontEnd::WaitForHost;
  // A closed display ends the program as a closed terminal does: nobody can see it any more.
  if (chosen.frontEnd == FrontEnd::XembedTray || (waiting && display))
    chosen.bar = std::make_unique<xembed::XembedStatusBar>(
        std::move(display), loop, bus.get(), bundle, [&application] { application.terminate(1); },
        waiting ? std::move(xTrayFound) : nullptr);
  else if (chosen.frontEnd == FrontEnd::Tray || waiting)
    chosen.bar = std::make_unique<TrayStatusBar>(bus.get(), bundle);
  if (chosen.frontEnd == FrontEnd::None && !sessionBus)
    platform::reportError("no session bus for the tray, and " + chosen.terminal.problem() +
                          ": Velmora could never be seen; " + chosen.terminal.remedy());
  return chosen;
}

// For the tray: says what keeps it unseen, and ends the program with status 1
// when the session bus goes away. Nothing for the terminal bar and the X
// tray's icon, which go on without a bus.
std::unique_ptr<TrayHostWatch> watchTray(const ChosenStatusBar& chosen, SessionBus& bus, EventLoop& loop,
                                         EventLoopApplication& application) {
  if (chosen.frontEnd == FrontEnd::Terminal || chosen.frontEnd == FrontEnd::XembedTray) return nullptr;
  // A terminal that cannot draw is said apart: it is the user's to mend.
  if (chosen.terminal.state != TerminalCheck::State::NotATerminal && !chosen.terminal.usable())
    platform::reportError(chosen.terminal.problem() + ", so the terminal bar cannot be drawn; " +
                          chosen.terminal.remedy());
  return std::make_unique<TrayHostWatch>(bus.get(), loop.event(), chosen.host,
                                         [&application] { application.terminate(1); });
}

// While it lives, the settings picked in one turn of the loop are written once,
// at the end of that turn; what is left is written when it goes.
class SettingsWrittenInTurns {
 public:
  SettingsWrittenInTurns(KeyFileUserDefaults& defaults, EventLoop& loop)
      : defaults_(defaults), flush_(loop, [&defaults] { defaults.flush(); }) {
    defaults_.writeInTurns([this] { flush_.schedule(); });
  }
  ~SettingsWrittenInTurns() { defaults_.writeInTurns(nullptr); }
  SettingsWrittenInTurns(const SettingsWrittenInTurns&) = delete;
  SettingsWrittenInTurns& operator=(const SettingsWrittenInTurns&) = delete;

 private:
  KeyFileUserDefaults& defaults_;
  EndOfTurn flush_;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto answer = app::handleCommandLine(argc, argv)) return app::printAnswer(*answer);
  // Then the loop takes SIGINT, SIGTERM and SIGQUIT, so every later part ends in order.
  const auto openedLoop = EventLoop::open();
  if (!openedLoop) return 1;
  EventLoop& loop = *openedLoop;
  SessionBus bus(loop.event());
  const LinuxBundle bundle = LinuxBundle::mainBundle();
  const auto identifier = bundle.bundleIdentifier();
  if (!identifier) {
    platform::reportError(outsideItsFolder(bundle));
    return 1;
  }
  // One Velmora per user: the lock holds in sessions without a bus too, and the
  // identifier as a bus name is how the launcher sees this one. Either taken
  // means one runs; the name is not asked for while another holds the lock.
  const InstanceLock lock(*identifier);
  if (lock.state() == InstanceLock::State::HeldElsewhere ||
      bus.requestName(*identifier) == SessionBus::NameRequest::AlreadyOwned) {
    std::fputs(alreadyRunningLine(bus.get(), *identifier).c_str(), stderr);
    return 0;
  }
  // Read by the store for the rest of the process, so it lives as long.
  static KeyFileUserDefaults defaults(keyFilePath(*identifier));
  platform::setStandardUserDefaults(defaults);
  // A burst of picks (thousands of clicks in one menu request) costs one write.
  const SettingsWrittenInTurns settingsInTurns(defaults, loop);

  BusWorkspace workspace(bus);
  BusNotificationCenter notificationCenter(bus);
  XdgLoginItems loginItems(bundle);
  ProcHostCounters host;
  StatvfsFileSystem fileSystem;
  StdoutConsole console;
  EventLoopApplication application(loop);
  // Until an X tray comes: from then on the X tray's front end goes on without it.
  std::unique_ptr<TrayHostWatch> trayWatch;
  const ChosenStatusBar statusBar = openStatusBar(bus, loop, bundle, application, [&trayWatch] { trayWatch.reset(); });
  if (!statusBar.bar) return 1;

  const app::AppServices services{*statusBar.bar,
                                  bundle,
                                  workspace,
                                  notificationCenter,
                                  loginItems,
                                  application,
                                  host,
                                  fileSystem,
                                  loop,
                                  console,
                                  []() -> Store& { return Store::shared(); }};
  const auto delegate = app::AppDelegate::create(services);
  if (!delegate) return 1;
  trayWatch = watchTray(statusBar, bus, loop, application);
  const int status = application.run(*delegate);
  if (delegate->launchFailure()) {
    platform::reportError(*delegate->launchFailure());
    return 1;
  }
  return status;
}
