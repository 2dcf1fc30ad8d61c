#include "launcher/AppDelegate.h"

#include <filesystem>
#include <utility>

#include "launcher/KillLauncher.h"
#include "launcher/MainProgramPath.h"
#include "platform/services/ErrorReport.h"

namespace velmora::launcher {

const std::string& AppDelegate::mainAppBundleId() {
  // Defined by the build from the same variable that writes Velmora's info file.
  static const std::string id = VELMORA_MAIN_APP_BUNDLE_ID;
  return id;
}

AppDelegate::AppDelegate(platform::Workspace& workspace, platform::NotificationCenter& notificationCenter,
                         const platform::Bundle& bundle, platform::BundleAtPath bundleAt,
                         platform::Application& application)
    : workspace_(workspace),
      notificationCenter_(notificationCenter),
      bundle_(bundle),
      bundleAt_(std::move(bundleAt)),
      application_(application) {}

void AppDelegate::applicationDidFinishLaunching() {
  if (platform::isRunning(workspace_, mainAppBundleId())) {
    terminate();
    return;
  }
  // Nothing to start and so nobody to wait for: stop now instead of waiting forever.
  const auto executable = mainProgramPath(bundle_.bundlePath().string());
  if (!executable) {
    stop(1,
         "the launcher at " + bundle_.bundlePath().string() + " is not inside Velmora's folder; not starting Velmora");
    return;
  }
  // A launcher copied out of its bundle would start whatever lies at ../../../MacOS
  // of it: only a bundle whose info file says it is Velmora's is started.
  const auto mainBundlePath = std::filesystem::path(*executable).parent_path().parent_path().parent_path();
  const auto mainBundle = bundleAt_(mainBundlePath);
  if (!mainBundle || mainBundle->bundleIdentifier() != mainAppBundleId()) {
    stop(1, mainBundlePath.string() + " is not Velmora's folder (it does not name the program " + mainAppBundleId() +
                "); not starting it");
    return;
  }
  // The observer comes first, so a Velmora that starts quickly cannot post
  // before anyone listens.
  const bool canHearVelmora = notificationCenter_.addObserver(
      shared_from_this(), [this] { terminate(); }, killLauncherNotification(), mainAppBundleId());
  // A Velmora that ends before it has sent the launcher away never will. One
  // that ends because another start (a second launcher, the user) came first
  // leaves Velmora running, as when it ran already.
  const auto ended = [self = shared_from_this(), executable = *executable] {
    if (platform::isRunning(self->workspace_, mainAppBundleId()))
      self->stop(0,
                 "Velmora already runs (another start came first), so the one this launcher started ended; "
                 "not waiting for it");
    else
      self->stop(1, executable + " ended without telling the launcher it runs; not waiting for it");
  };
  if (!workspace_.launchApplication(*executable, ended)) {
    stop(1, "cannot start " + *executable + "; not waiting for it");
    return;
  }
  if (!canHearVelmora) stop(0, "no session bus, so Velmora cannot tell the launcher it runs; not waiting for it");
}

void AppDelegate::stop(int status, const std::string& why) {
  platform::reportError("launcher: " + why);
  exitStatus_ = status;
  terminate();
}

void AppDelegate::terminate() { application_.terminate(); }

}  // namespace velmora::launcher
