#pragma once

#include <memory>
#include <string>

#include "platform/services/Application.h"
#include "platform/services/Bundle.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/Workspace.h"

namespace velmora::launcher {

// The login launcher: starts Velmora from the bundle it is housed in unless
// Velmora already runs, then waits, with no time limit, until Velmora posts
// "killLauncher". It starts nothing unless that bundle is Velmora's, and it does
// not wait when the start failed, when Velmora ended before posting, or when no
// notification can ever arrive; each of those ends it with one line on standard
// error. A Velmora that ended because another one started first ends it, with
// that line, as a Velmora running already does: with status 0. Its own
// namespace keeps it apart from Velmora's AppDelegate. Make it with
// std::make_shared: the notification center keeps it alive as the observer,
// the workspace as the one told of Velmora's end.
class AppDelegate : public platform::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
 public:
  // Made once, on first use.
  static const std::string& mainAppBundleId();

  // `bundleAt` opens the bundle around the launcher's own.
  AppDelegate(platform::Workspace& workspace, platform::NotificationCenter& notificationCenter,
              const platform::Bundle& bundle, platform::BundleAtPath bundleAt, platform::Application& application);

  void applicationDidFinishLaunching() override;
  void applicationWillTerminate() override {}
  void terminate();

  // The status the launcher should exit with: 0, or 1 once it stopped because its
  // bundle is not inside Velmora's, or Velmora could not be started or ended
  // before it posted while no other Velmora runs.
  int exitStatus() const { return exitStatus_; }

 private:
  void stop(int status, const std::string& why);

  platform::Workspace& workspace_;
  platform::NotificationCenter& notificationCenter_;
  const platform::Bundle& bundle_;
  platform::BundleAtPath bundleAt_;
  platform::Application& application_;
  int exitStatus_ = 0;
};

}  // namespace velmora::launcher
