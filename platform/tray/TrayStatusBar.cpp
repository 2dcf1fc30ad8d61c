#include "platform/tray/TrayStatusBar.h"

#include <unistd.h>

#include "platform/tray/TrayHostProbe.h"

namespace velmora::tray {

namespace {
// What hosts show when the bundle names nobody: the protocol wants an Id.
constexpr const char* fallbackId = "Velmora";

// The loop the bus is attached to, or the thread's own.
linux_platform::EventLoopRef loopOf(sd_bus* bus) {
  sd_event* event = bus ? sd_bus_get_event(bus) : nullptr;
  if (event) return linux_platform::EventLoopRef(sd_event_ref(event));
  if (sd_event_default(&event) >= 0) return linux_platform::EventLoopRef(event);
  return nullptr;
}

}  // namespace

std::string itemIdOf(const platform::Bundle& bundle) {
  const auto identifier = bundle.bundleIdentifier();
  return identifier && !identifier->empty() ? *identifier : fallbackId;
}

TrayStatusBar::TrayStatusBar(sd_bus* bus, const platform::Bundle& bundle)
    : bus_(bus ? sd_bus_ref(bus) : nullptr),
      event_(loopOf(bus)),
      writeLimit_(bus, event_.get()),
      id_(itemIdOf(bundle)) {}

TrayStatusBar::~TrayStatusBar() = default;

std::shared_ptr<platform::StatusItem> TrayStatusBar::statusItemWithLength(double length) {
  auto item = std::make_shared<platform::StatusItem>(length);
  items_.push_back(std::make_unique<StatusNotifierItem>(bus_.get(), event_.get(), item, id_,
                                                        statusNotifierItemName(getpid(), items_.size() + 1)));
  return item;
}

}  // namespace velmora::tray
