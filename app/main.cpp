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
#include "platform/linux/loop/EventLoopApplication.h"
#include "platform/linux/session/LinuxBundle.h"
#include "platform/linux/session/XdgLoginItems.h"
#include "platform/linux/settings/KeyFilePath.h"
#include "platform/linux/settings/KeyFileUserDefaults.h"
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

// The tray when a panel shows one; else this terminal when there is one; else
// the tray all the same, which waits for a panel to appear. Null when none of
// them can run.
std::unique_ptr<platform::StatusBar> chooseStatusBar(SessionBus& bus, EventLoop& loop, const platform::Bundle& bundle) {
  const bool panel = TrayHostProbe::watcherPresent(bus.get());
  if (panel)
    if (auto tray = loadTray(bus, bundle)) return tray;
  if (isatty(STDOUT_FILENO))
    if (auto terminal = TerminalStatusBar::create(loop.event())) return terminal;
  if (panel) return nullptr;
  return loadTray(bus, bundle);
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
  const auto statusBar = chooseStatusBar(bus, loop, bundle);
  if (!statusBar) return 1;
  EventLoopApplication application(loop);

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
