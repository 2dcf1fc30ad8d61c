// The login launcher: started by the session at login, it starts Velmora from the
// bundle it lives in and quits when Velmora tells it to. It prints only why it
// ended without waiting for that.
#include <filesystem>
#include <memory>

#include "launcher/AppDelegate.h"
#include "platform/linux/bus/BusNotificationCenter.h"
#include "platform/linux/bus/BusWorkspace.h"
#include "platform/linux/bus/SessionBus.h"
#include "platform/linux/loop/EventLoop.h"
#include "platform/linux/loop/EventLoopApplication.h"
#include "platform/linux/session/LinuxBundle.h"
#include "platform/services/ErrorReport.h"

using namespace velmora;

int main() {
  const auto openedLoop = linux_platform::EventLoop::open();
  if (!openedLoop) return 1;
  linux_platform::EventLoop& loop = *openedLoop;
  linux_platform::SessionBus bus(loop.event());
  const auto bundle = linux_platform::LinuxBundle::mainBundle();
  // Velmora looks for the launcher among the owners of bundle identifiers, so
  // only the launcher owning the name can be sent away: while another one owns
  // it, that one starts Velmora. When the name cannot be had for want of a bus,
  // Velmora simply does not find this launcher.
  if (const auto identifier = bundle.bundleIdentifier();
      identifier && bus.requestName(*identifier) == linux_platform::SessionBus::NameRequest::AlreadyOwned) {
    platform::reportError("launcher: another launcher is starting Velmora already; leaving it to that one");
    return 0;
  }
  linux_platform::BusWorkspace workspace(bus);
  linux_platform::BusNotificationCenter notificationCenter(bus);
  linux_platform::EventLoopApplication application(loop);

  const auto bundleAt = [](const std::filesystem::path& path) -> std::unique_ptr<platform::Bundle> {
    return std::make_unique<linux_platform::LinuxBundle>(path);
  };
  const auto delegate =
      std::make_shared<launcher::AppDelegate>(workspace, notificationCenter, bundle, bundleAt, application);
  const int status = application.run(*delegate);
  return status != 0 ? status : delegate->exitStatus();
}
