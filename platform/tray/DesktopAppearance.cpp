#include "platform/tray/DesktopAppearance.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/bus/BusFailure.h"
#include "platform/linux/bus/ServiceCall.h"

namespace velmora::tray {

namespace {

constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
constexpr const char* colorSchemeKey = "color-scheme";

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr std::uint32_t preferLight = 2;

}  // namespace

DesktopAppearance::DesktopAppearance(sd_bus* bus, std::function<void(platform::Appearance)> changed)
    : bus_(bus), changed_(std::move(changed)), portal_(bus, portalName, [this](bool owned) { portalChanged(owned); }) {
  if (!bus_) return;
  const std::string settingMatch = std::string("type='signal',sender='") + portalName + "',path='" + portalPath +
                                   "',interface='" + settingsInterface + "',member='SettingChanged',arg0='" +
                                   appearanceNamespace + "',arg1='" + colorSchemeKey + "'";
  sd_bus_slot* slot = nullptr;
  if (const int r =
          sd_bus_add_match_async(bus_, &slot, settingMatch.c_str(), &DesktopAppearance::settingChanged, nullptr, this);
      r < 0)
    linux_platform::reportBusErrno(bus_, r, "cannot follow the desktop's light or dark preference");
  else
    settingMatch_.reset(slot);
}

// A portal that runs now (at start, later, or again after a crash) is read; one
// that went leaves the dark look.
void DesktopAppearance::portalChanged(bool owned) {
  if (owned) {
    read();
    return;
  }
  pendingCall_.reset();
  apply(platform::Appearance::Dark);
}

void DesktopAppearance::read() { call("ReadOne", &DesktopAppearance::readOneAnswered); }

void DesktopAppearance::call(const char* method, sd_bus_message_handler_t answered) {
  // Only a portal that runs is asked; the answer comes on the loop whenever it is ready.
  sd_bus_slot* slot = nullptr;
  const int r = linux_platform::callRunningService(bus_, &slot, portalName, portalPath, settingsInterface, method,
                                                   answered, this, "ss", appearanceNamespace, colorSchemeKey);
  if (r < 0)
    linux_platform::reportBusErrno(bus_, r, "cannot ask the desktop for its light or dark preference");
  else
    pendingCall_.reset(slot);
}

int DesktopAppearance::readOneAnswered(sd_bus_message* reply, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("reading the desktop's colour scheme", [&]() -> int {
    auto* self = static_cast<DesktopAppearance*>(userdata);
    self->pendingCall_.reset();
    // Portals older than ReadOne answer only Read, with the value wrapped once more.
    if (sd_bus_message_is_method_error(reply, nullptr)) {
      self->call("Read", &DesktopAppearance::readAnswered);
      return 0;
    }
    self->adopt(reply, false);
    return 0;
  });
}

int DesktopAppearance::readAnswered(sd_bus_message* reply, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("reading the desktop's colour scheme", [&] {
    auto* self = static_cast<DesktopAppearance*>(userdata);
    self->pendingCall_.reset();
    if (sd_bus_message_is_method_error(reply, nullptr))
      self->apply(platform::Appearance::Dark);
    else
      self->adopt(reply, true);
  });
}

int DesktopAppearance::settingChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("following the desktop's colour scheme", [&]() -> int {
    auto* self = static_cast<DesktopAppearance*>(userdata);
    // From the portal alone: the match's sender filters only broadcasts.
    if (!self->portal_.sentByOwner(signal)) return 0;
    const char* space = nullptr;
    const char* key = nullptr;
    if (sd_bus_message_read(signal, "ss", &space, &key) < 0) return 0;
    if (std::strcmp(space, appearanceNamespace) != 0 || std::strcmp(key, colorSchemeKey) != 0) return 0;
    self->adopt(signal, false);
    return 0;
  });
}

void DesktopAppearance::adopt(sd_bus_message* message, bool nested) {
  std::uint32_t scheme = 0;
  int r = nested ? sd_bus_message_enter_container(message, 'v', "v") : 1;
  if (r > 0) r = sd_bus_message_read(message, "v", "u", &scheme);
  apply(r > 0 && scheme == preferLight ? platform::Appearance::Light : platform::Appearance::Dark);
}

void DesktopAppearance::apply(platform::Appearance appearance) {
  if (appearance == appearance_) return;
  appearance_ = appearance;
  if (changed_) changed_(appearance);
}

}  // namespace velmora::tray
