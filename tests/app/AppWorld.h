#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "tests/fakes/CallLog.h"
#include "tests/fakes/FakeApplication.h"
#include "tests/fakes/FakeBundle.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeHostCounters.h"
#include "tests/fakes/FakeLoginItems.h"
#include "tests/fakes/FakeNotificationCenter.h"
#include "tests/fakes/FakeStatusBar.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/fakes/FakeWorkspace.h"
#include "tests/fakes/ManualRunLoop.h"
#include "tests/fakes/RecordingConsole.h"

namespace velmora::testing {

// Host counters that also log each processor sample, the first thing a new
// CPU sampler does, so a test can see when the samplers were made.
struct LoggingHostCounters : fakes::FakeHostCounters {
  fakes::CallLog* log = nullptr;
  platform::HostResult cpuTicks(std::vector<std::uint64_t>& ticks) override {
    log->record("cpuTicks");
    return FakeHostCounters::cpuTicks(ticks);
  }
};

// Every platform piece Velmora's delegate uses, as fakes sharing one call log,
// with the real interface file and a store made on first use from `defaults`.
struct AppWorld {
  explicit AppWorld(std::map<std::string, bool, std::less<>> stored = {}) {
    defaults.values = std::move(stored);
    bundle.resources = VELMORA_RESOURCES_DIR;
    statusBar.log = &log;
    workspace.log = &log;
    notifications.log = &log;
    loginItems.log = &log;
    application.log = &log;
    host.log = &log;
  }

  app::AppServices services() {
    return {statusBar,
            bundle,
            workspace,
            notifications,
            loginItems,
            application,
            host,
            fileSystem,
            runLoop,
            console,
            [this]() -> Store& {
              if (!store) {
                log.record("store");
                store.emplace(defaults);
              }
              return *store;
            }};
  }

  std::shared_ptr<app::AppDelegate> launch() {
    auto delegate = app::AppDelegate::create(services());
    if (delegate) delegate->applicationDidFinishLaunching();
    return delegate;
  }

  void runningLauncher() { workspace.running.push_back({app::AppDelegate::launcherBundleId()}); }
  fakes::RecordingStatusItem& item() { return *statusBar.items.at(0); }
  platform::StatusBarButton& button() { return *item().StatusItem::button(); }
  std::shared_ptr<platform::MenuItem> menuItem(const std::string& title) {
    for (const auto& entry : item().menu()->items())
      if (entry->title() == title) return entry;
    return nullptr;
  }
  // Picks a menu item as a front end does.
  void pick(const std::string& title) { menuItem(title)->perform(); }

  fakes::CallLog log;
  fakes::FakeUserDefaults defaults;
  fakes::FakeStatusBar statusBar;
  fakes::FakeBundle bundle;
  fakes::FakeWorkspace workspace;
  fakes::FakeNotificationCenter notifications;
  fakes::FakeLoginItems loginItems;
  fakes::FakeApplication application;
  LoggingHostCounters host;
  fakes::FakeFileSystem fileSystem;
  fakes::ManualRunLoop runLoop;
  fakes::RecordingConsole console;
  // Last, so it goes first: its cells hold the delegate and the view.
  std::optional<Store> store;
};

}  // namespace velmora::testing
