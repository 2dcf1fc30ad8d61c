#include "app/AppDelegate.h"

#include "app/StatusMenu.h"
#include "display/FigureRecords.h"
#include "launcher/KillLauncher.h"
#include "samplers/StartSamplers.h"

namespace velmora::app {

namespace {

// The product in the count's own 8-bit type, as the view forms its width.
double lengthFor(std::int8_t count) { return static_cast<std::int8_t>(widgetWidth * count); }

}  // namespace

const std::string& AppDelegate::launcherBundleId() {
  static const std::string identifier = VELMORA_LAUNCHER_BUNDLE_ID;
  return identifier;
}

std::shared_ptr<AppDelegate> AppDelegate::create(const AppServices& services) {
  auto statusItem = services.statusBar.statusItemWithLength(initialStatusItemLength);
  auto view = StatusBarView::createFromNib(services.mainBundle, services.store());
  if (!view) return nullptr;
  auto delegate = std::make_shared<AppDelegate>(Passkey{}, services, std::move(statusItem));
  delegate->statusBarView = std::move(view);
  return delegate;
}

AppDelegate::AppDelegate(Passkey, const AppServices& services, std::shared_ptr<platform::StatusItem> statusItem)
    : services_(services), statusItem(std::move(statusItem)) {}

void AppDelegate::applicationDidFinishLaunching() {
  Store& store = services_.store();
  const bool launcherFound = platform::isRunning(services_.workspace, launcherBundleId());
  // Registered at every launch; a refusal changes nothing for this run.
  services_.loginItems.setLoginItemEnabled(launcherBundleId(), true);
  if (launcherFound) {
    const auto mainAppBundleId = services_.mainBundle.bundleIdentifier();
    if (!mainAppBundleId) {
      launchFailure_ = "Velmora's folder " + services_.mainBundle.bundlePath().string() +
                       " no longer names the program's identifier, so the login launcher cannot be told to quit";
      services_.application.terminate();
      return;
    }
    services_.notificationCenter.postNotification(launcher::killLauncherNotification(), *mainAppBundleId);
  }
  const std::int8_t count = store.activeWidgets.value();
  statusItem->setLength(lengthFor(count));

  if (statusItem->readsFigures())
    FigureRecords::follow(
        store, statusBarView, readings_,
        [item = statusItem](std::vector<platform::StatusFigure> figures) { item->setFigures(std::move(figures)); });
  startSamplers({store, services_.host, services_.fileSystem, services_.runLoop, services_.console, readings_});

  if (platform::StatusBarButton* button = statusItem->button()) {
    if (count != 0) {
      button->addSubview(statusBarView);
    } else {
      statusItem->setLength(platform::squareStatusItemLength);
      button->setImage(icon());
    }
  }
  statusItem->setMenu(buildStatusMenu(
      store, [this](platform::MenuItem& sender) { toggleStatus(sender); }, services_.application));
  store.activeWidgets.subscribe(shared_from_this(),
                                [this](std::int8_t count, std::int8_t) { applyWidgetCount(count); });
}

void AppDelegate::toggleStatus(platform::MenuItem& sender) { app::toggleStatus(services_.store(), sender); }

void AppDelegate::applyWidgetCount(std::int8_t count) {
  statusItem->setLength(lengthFor(count));
  platform::StatusBarButton* button = statusItem->button();
  if (!button) return;
  if (count != 0) {
    button->setImage(std::nullopt);
    button->addSubview(statusBarView);
    return;
  }
  statusItem->setLength(platform::squareStatusItemLength);
  // Detaching changes the list, so walk a copy of it.
  const auto subviews = button->subviews();
  for (const auto& subview : subviews) subview->removeFromSuperview();
  button->setImage(icon());
}

platform::Image AppDelegate::icon() const { return platform::Image{iconName, services_.mainBundle.resourcePath()}; }

}  // namespace velmora::app
