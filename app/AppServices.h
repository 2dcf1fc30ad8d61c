#pragma once

#include <functional>

#include "platform/services/Application.h"
#include "platform/services/Bundle.h"
#include "platform/services/Console.h"
#include "platform/services/FileSystem.h"
#include "platform/services/HostCounters.h"
#include "platform/services/LoginItems.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/RunLoop.h"
#include "platform/services/Workspace.h"
#include "platform/view/StatusBar.h"
#include "state/Store.h"

namespace velmora::app {

// Everything Velmora's delegate uses of the platform; main fills it with the
// Linux implementations, tests with fakes. Each must outlive the delegate's work.
struct AppServices {
  platform::StatusBar& statusBar;
  const platform::Bundle& mainBundle;
  platform::Workspace& workspace;
  platform::NotificationCenter& notificationCenter;
  platform::LoginItems& loginItems;
  platform::Application& application;
  platform::HostCounters& host;
  platform::FileSystem& fileSystem;
  platform::RunLoop& runLoop;
  platform::Console& console;
  // The store, made with the user's choices on its first call, which comes
  // while the status bar view is made.
  std::function<Store&()> store;
};

}  // namespace velmora::app
