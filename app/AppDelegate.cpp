#include "app/AppDelegate.h"

#include "app/StatusMenu.h"
#include "samplers/CpuUsage.h"
#include "samplers/DiskUsage.h"
#include "samplers/MemoryUsage.h"

namespace velmora {

namespace {

// The product in the count's own 8-bit type, as the view forms its width.
double lengthFor(std::int8_t count) { return static_cast<std::int8_t>(widgetWidth * count); }

}  // namespace

const std::string& AppDelegate::launcherBundleId() {
  static const std::string identifier = VELMORA_LAUNCHER_BUNDLE_ID;
  return identifier;
}

const std::string& AppDelegate::killLauncherNotification() {
  static const std::string name = "killLauncher";
  return name;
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

bool AppDelegate::launcherRunning() {
  // Every entry is looked at; one with the launcher's identifier is enough.
  bool found = false;
  for (const auto& application : services_.workspace.runningApplications())
    if (application.bundleIdentifier == launcherBundleId()) found = true;
  return found;
}

void AppDelegate::applicationDidFinishLaunching() {
  Store& store = services_.store();
  const bool launcherFound = launcherRunning();
  // Registered at every launch; a refusal changes nothing for this run.
  services_.loginItems.setLoginItemEnabled(launcherBundleId(), true);
  if (launcherFound) {
    const auto mainAppBundleId = services_.mainBundle.bundleIdentifier();
    if (!mainAppBundleId) {
      launchFailure_ = "Velmora: the bundle " + services_.mainBundle.bundlePath().string() +
                       " has no identifier, so the login launcher cannot be told to quit";
      services_.application.terminate();
      return;
    }
    services_.notificationCenter.postNotification(killLauncherNotification(), *mainAppBundleId);
  }
  const std::int8_t count = store.activeWidgets.value();
  statusItem->setLength(lengthFor(count));

  // Each sampler lives on through its own timer.
  const SamplerServices samplers{store, services_.host, services_.fileSystem, services_.runLoop, services_.console};
  CpuUsage::create(samplers);
  MemoryUsage::create(samplers);
  DiskUsage::create(samplers);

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
  store.activeWidgets.subscribe(shared_from_this(), [this](std::int8_t count, std::int8_t) { applyWidgetCount(count); });
}

void AppDelegate::toggleStatus(platform::MenuItem& sender) { velmora::toggleStatus(services_.store(), sender); }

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

}  // namespace velmora
