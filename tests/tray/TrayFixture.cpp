#include "tests/tray/TrayFixture.h"

#include <unistd.h>

namespace velmora::testing {

void TrayFixture::SetUp() {
  host = std::make_unique<TrayHost>();
  startWatcher();
  service = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
}

void TrayFixture::TearDown() {
  model.reset();
  tray.reset();
  itemBus.reset();
  watcher.reset();
  portal.reset();
  host.reset();
}

void TrayFixture::startWatcher(const std::string& panel) { ASSERT_TRUE(TrayPeers::startWatcher(*host, panel)); }

void TrayFixture::stopWatcher() {
  watcher.reset();
  ASSERT_TRUE(host->pumpUntil([&] { return !host->nameHasOwner("org.kde.StatusNotifierWatcher"); }));
}

void TrayFixture::makeTray(std::optional<std::string> bundleIdentifier) {
  sd_bus* raw = nullptr;
  ASSERT_GE(sd_bus_open_user(&raw), 0);
  itemBus.reset(raw);
  ASSERT_GE(sd_bus_attach_event(raw, nullptr, SD_EVENT_PRIORITY_NORMAL), 0);
  bundle.identifier = std::move(bundleIdentifier);
  bundle.resources = VELMORA_RESOURCES_DIR;
  tray = std::make_unique<tray::TrayStatusBar>(raw, bundle);
  model = std::make_unique<TrayModel>(tray->statusItemWithLength(84), VELMORA_RESOURCES_DIR);
  settle();
}

void TrayFixture::settle() {
  // Deferred refreshes run on the next iteration; a round trip to the item
  // afterwards proves its signals arrived: one sender's messages keep their order.
  host->pump(std::chrono::milliseconds(50));
  host->stringProperty(service, "Status");
}

}  // namespace velmora::testing
