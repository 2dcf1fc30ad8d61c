// Velmora: CPU, memory and disk usage in a status item, in the desktop's tray
// or at the top of the terminal it runs in. The one place that chooses the
// Linux implementations of the platform.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "platform/ErrorReport.h"
#include "platform/StandardUserDefaults.h"
#include "platform/linux/bus/BusNotificationCenter.h"
#include "platform/linux/bus/BusWorkspace.h"
#include "platform/linux/bus/SessionBus.h"
#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"
#include "platform/linux/host/StdoutConsole.h"
#include "platform/linux/loop/EventLoop.h"
#include "platform/linux/frontend/FrontEndChoice.h"
#include "platform/linux/frontend/TrayHostWatch.h"
#include "platform/linux/loop/EventLoopApplication.h"
#include "platform/linux/session/LinuxBundle.h"
#include "platform/linux/session/XdgLoginItems.h"
#include "platform/linux/settings/KeyFilePath.h"
#include "platform/linux/settings/KeyFileUserDefaults.h"
#include "platform/terminal/TerminalProbe.h"
#include "platform/terminal/TerminalStatusBar.h"
#include "platform/tray/TrayHostProbe.h"
#include "platform/tray/TrayModule.h"

using namespace velmora;
using namespace velmora::linux_platform;

namespace {

// The tray from its module in the bundle, or null after one line on why not.
std::unique_ptr<platform::StatusBar> loadTray(SessionBus& bus, const platform::Bundle& bundle) {
  std::string failure;
  const auto module = TrayModule::load(TrayModule::pathInBundle(bundle), failure);
  if (!module) {
    platform::reportError("the tray front end cannot be loaded: " + failure);
    return nullptr;
  }
  auto tray = module->makeStatusBar(bus.get(), bundle);
  if (!tray) platform::reportError("the tray front end could not start");
  return tray;
}

// The status bar where this session can show it (see chooseFrontEnd), or null
// after one line on why it could never be seen. A tray without a host gets a
// watch that says so; a closed terminal or a lost bus under the tray ends the
// application with status 1.
std::unique_ptr<platform::StatusBar> openStatusBar(SessionBus& bus, EventLoop& loop, const platform::Bundle& bundle,
                                                   EventLoopApplication& application,
                                                   std::unique_ptr<TrayHostWatch>& hostWatch) {
  const bool host = TrayHostProbe::watcherPresent(bus.get());
  const TerminalCheck terminal = checkTerminal(STDOUT_FILENO);
  const auto end = [&application] { application.terminate(1); };
  FrontEnd frontEnd = chooseFrontEnd(bus.get() != nullptr, host, terminal.usable());
  std::unique_ptr<platform::StatusBar> statusBar;
  if (frontEnd == FrontEnd::Tray && !(statusBar = loadTray(bus, bundle)))
    frontEnd = terminal.usable() ? FrontEnd::Terminal : FrontEnd::None;
  if (frontEnd == FrontEnd::Terminal && !(statusBar = TerminalStatusBar::create(loop.event(), end)))
    frontEnd = chooseFrontEnd(bus.get() != nullptr, host, false);
  if (frontEnd == FrontEnd::WaitForHost) {
    // A terminal that cannot draw is said apart: it is the user's to mend.
    if (terminal.state != TerminalCheck::State::NotATerminal)
      platform::reportError(terminal.problem() + ", so the terminal bar cannot be drawn; " + terminal.remedy());
    statusBar = loadTray(bus, bundle);
  }
  if (frontEnd == FrontEnd::None && !bus.get()) {
    platform::reportError("no session bus for the tray, and " + terminal.problem() +
                          ": Velmora could never be seen; " + terminal.remedy());
  }
  if (statusBar && (frontEnd == FrontEnd::Tray || frontEnd == FrontEnd::WaitForHost))
    hostWatch = std::make_unique<TrayHostWatch>(bus.get(), loop.event(), host, end);
  return statusBar;
}

}  // namespace

int main() {
  // First: the loop takes SIGINT and SIGTERM, so every later part ends in order.
  EventLoop loop;
  SessionBus bus;
  const LinuxBundle bundle = LinuxBundle::mainBundle();
  const auto identifier = bundle.bundleIdentifier();
  if (!identifier) {
    platform::reportError("the bundle " + bundle.bundlePath().string() + " has no identifier in its info file");
    return 1;
  }
  // The identifier as a bus name is how the launcher and a second Velmora see this one.
  if (bus.requestName(*identifier) == SessionBus::NameRequest::AlreadyOwned) {
    std::cerr << "Velmora is already running." << std::endl;
    return 0;
  }
  // Read by the store for the rest of the process, so it lives as long.
  static KeyFileUserDefaults defaults(keyFilePath(*identifier));
  platform::setStandardUserDefaults(defaults);

  BusWorkspace workspace(bus);
  BusNotificationCenter notificationCenter(bus);
  XdgLoginItems loginItems(bundle);
  ProcHostCounters host;
  StatvfsFileSystem fileSystem;
  StdoutConsole console;
  EventLoopApplication application(loop);
  std::unique_ptr<TrayHostWatch> hostWatch;
  const auto statusBar = openStatusBar(bus, loop, bundle, application, hostWatch);
  if (!statusBar) return 1;

  const AppServices services{*statusBar, bundle, workspace,  notificationCenter, loginItems, application,
                             host,       fileSystem, loop, console, []() -> Store& { return Store::shared(); }};
  const auto delegate = AppDelegate::create(services);
  if (!delegate) return 1;
  const int status = application.run(*delegate);
  if (delegate->launchFailure()) {
    std::cerr << *delegate->launchFailure() << std::endl;
    return 1;
  }
  return status;
}
