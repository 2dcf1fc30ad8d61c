#include "launcher/AppDelegate.h"

#include "launcher/KillLauncher.h"
#include "launcher/MainProgramPath.h"

namespace velmora::launcher {

const std::string& AppDelegate::mainAppBundleId() {
  // Defined by the build from the same variable that writes Velmora's info file.
  static const std::string id = VELMORA_MAIN_APP_BUNDLE_ID;
  return id;
}

AppDelegate::AppDelegate(platform::Workspace& workspace, platform::NotificationCenter& notificationCenter,
                         const platform::Bundle& bundle, platform::Application& application)
    : workspace_(workspace), notificationCenter_(notificationCenter), bundle_(bundle), application_(application) {}

void AppDelegate::applicationDidFinishLaunching() {
  if (platform::isRunning(workspace_, mainAppBundleId())) {
    terminate();
    return;
  }
  const auto executable = mainProgramPath(bundle_.bundlePath().string());
  if (!executable) {
    // Nothing to start and so nobody to wait for: stop now instead of waiting forever.
    exitStatus_ = 1;
    terminate();
    return;
  }
  // The observer comes first, so a Velmora that starts quickly cannot post
  // before anyone listens.
  notificationCenter_.addObserver(
      shared_from_this(), [this] { terminate(); }, killLauncherNotification(), mainAppBundleId());
  // A failed start is ignored: the launcher keeps waiting for the notification.
  workspace_.launchApplication(*executable);
}

void AppDelegate::terminate() { application_.terminate(); }

}  // namespace velmora::launcher
