#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/AppServices.h"
#include "display/StatusBarView.h"
#include "platform/services/Application.h"
#include "platform/view/Image.h"
#include "platform/view/Menu.h"
#include "platform/view/StatusBar.h"
#include "samplers/MachineReadings.h"
#include "samplers/SamplerServices.h"
#include "state/Store.h"

namespace velmora::app {

// Velmora's application delegate. It owns the one status item and the view in
// it; at launch it registers the login launcher, tells a running launcher to
// quit, starts the samplers and gives the item its view, its figures' records
// and menu, and from then on keeps the item's length and content in step with
// the widget count.
class AppDelegate : public platform::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
  struct Passkey {};

 public:
  static constexpr double initialStatusItemLength = 84;
  static constexpr const char* iconName = "tray_icon";
  static const std::string& launcherBundleId();

  // Makes the status item, then the view from its interface file, whose set-up
  // makes the store. Nothing when the file gives no view (the loader has said
  // why on standard error): Velmora cannot start then.
  static std::shared_ptr<AppDelegate> create(const AppServices& services);

  AppDelegate(Passkey, const AppServices& services, std::shared_ptr<platform::StatusItem> statusItem);

  void applicationDidFinishLaunching() override;
  // Nothing to do: every choice was stored when it was made.
  void applicationWillTerminate() override {}
  // The menu's switch action.
  void toggleStatus(platform::MenuItem& sender);

  // Why launching stopped, when it could not go on; the application was told to
  // terminate then.
  const std::optional<std::string>& launchFailure() const { return launchFailure_; }

 private:
  void applyWidgetCount(std::int8_t count);
  platform::Image icon() const;

  AppServices services_;
  std::shared_ptr<platform::StatusItem> statusItem;
  std::shared_ptr<StatusBarView> statusBarView;
  // What the samplers read beside the figures, which the figures' records tell.
  MachineReadings readings_;
  std::optional<std::string> launchFailure_;
};

}  // namespace velmora::app
