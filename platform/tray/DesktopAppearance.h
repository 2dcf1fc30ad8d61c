#pragma once

#include <systemd/sd-bus.h>

#include <functional>

#include "platform/linux/SdHandles.h"
#include "platform/linux/bus/NameOwnerWatch.h"
#include "platform/view/Color.h"

namespace velmora::tray {

// Follows the desktop's light or dark preference through the settings portal
// (`color-scheme` of `org.freedesktop.appearance`): read from a portal that
// runs, at start and whenever one appears, then kept live from the
// SettingChanged signals of the portal's owner. A portal that is only installed
// is never started for it. Without a portal, or with no preference, the
// appearance is dark, as most panels are. Nothing here waits on the portal:
// answers arrive on the loop.
class DesktopAppearance {
 public:
  static constexpr const char* portalName = "org.freedesktop.portal.Desktop";

  // `changed` runs on the loop each time the appearance becomes another one.
  DesktopAppearance(sd_bus* bus, std::function<void(platform::Appearance)> changed);
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

  platform::Appearance appearance() const { return appearance_; }

 private:
  static int settingChanged(sd_bus_message* signal, void* userdata, sd_bus_error* error) noexcept;
  static int readOneAnswered(sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  static int readAnswered(sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;

  void portalChanged(bool owned);
  void read();
  void call(const char* method, sd_bus_message_handler_t answered);
  // Takes the preference from a message positioned at its variant; a value of
  // any other form than the portal's counts as no preference.
  void adopt(sd_bus_message* message, bool nested);
  void apply(platform::Appearance appearance);

  sd_bus* bus_;
  std::function<void(platform::Appearance)> changed_;
  platform::Appearance appearance_ = platform::Appearance::Dark;
  linux_platform::BusSlot settingMatch_;
  linux_platform::BusSlot pendingCall_;
  // Last: made after what its changes touch, and gone before it.
  linux_platform::NameOwnerWatch portal_;
};

}  // namespace velmora::tray
