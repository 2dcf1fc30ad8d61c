#include "platform/linux/bus/BusNotificationCenter.h"

#include <utility>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/bus/NameOwnerMatch.h"
#include "platform/services/ErrorReport.h"

namespace velmora::linux_platform {

namespace {
constexpr const char* notificationPath = "/org/velmora/Notifications";
constexpr const char* notificationInterface = "org.velmora.Notifications";
constexpr const char* notificationMember = "Notification";
constexpr size_t maxBusNameLength = 255;

bool isNameElementCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
}  // namespace

bool BusNotificationCenter::isBusName(const std::string& object) {
  // Well-known names: at least two dot-separated elements of [A-Za-z0-9_-],
  // none empty or starting with a digit.
  if (object.empty() || object.size() > maxBusNameLength) return false;
  size_t elements = 0;
  bool atElementStart = true;
  for (const char c : object) {
    if (c == '.') {
      if (atElementStart) return false;
      atElementStart = true;
      continue;
    }
    if (!isNameElementCharacter(c) || (atElementStart && c >= '0' && c <= '9')) return false;
    if (atElementStart) ++elements;
    atElementStart = false;
  }
  return !atElementStart && elements >= 2;
}

void BusNotificationCenter::postNotification(const std::string& name, const std::string& object) {
  sd_bus* bus = bus_.get();
  if (!bus) return;
  if (const int r = sd_bus_emit_signal(bus, notificationPath, notificationInterface, notificationMember, "ss",
                                       name.c_str(), object.c_str());
      r < 0) {
    platform::reportErrno(r, "cannot send the " + name + " notification");
    return;
  }
  // Out now, so it is not lost if the poster quits before its loop runs again.
  if (const int r = sd_bus_flush(bus); r < 0) platform::reportErrno(r, "cannot send the " + name + " notification");
}

bool BusNotificationCenter::addObserver(std::shared_ptr<void> observer, std::function<void()> callback,
                                        const std::string& name, const std::string& object) {
  sd_bus* bus = bus_.get();
  if (!bus) return false;
  auto& registration = registrations_.emplace_back();
  registration.observer = std::move(observer);
  registration.callback = std::move(callback);
  registration.name = name;
  registration.object = object;
  registration.objectIsBusName = isBusName(object);
  if (registration.objectIsBusName && !watchOwner(registration)) {
    registrations_.pop_back();
    return false;
  }
  // Name and object are compared on arrival rather than in the match rule, so any
  // text works without match-rule quoting; notifications are rare.
  sd_bus_slot* slot = nullptr;
  if (const int r = sd_bus_match_signal(bus, &slot, nullptr, notificationPath, notificationInterface,
                                        notificationMember, onNotification, &registration);
      r < 0) {
    platform::reportErrno(r, "cannot add the " + name + " notification match");
    registrations_.pop_back();
    return false;
  }
  registration.notificationMatch.reset(slot);
  return true;
}

// Follows the owner of the object's name through NameOwnerChanged. The bus sends
// those and the notifications in the order it handles them, so when a notification
// is dispatched, objectOwner is its owner at the moment the signal was sent on.
bool BusNotificationCenter::watchOwner(Registration& registration) {
  sd_bus* bus = bus_.get();
  const std::string rule = nameOwnerChangedMatch(registration.object);
  sd_bus_slot* slot = nullptr;
  if (const int r = sd_bus_add_match(bus, &slot, rule.c_str(), onOwnerChanged, &registration); r < 0) {
    platform::reportErrno(r, "cannot add the NameOwnerChanged match");
    return false;
  }
  registration.ownerWatch.reset(slot);

  // The watch is in place before asking, so no change after the answer is missed.
  sd_bus_message* raw = nullptr;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                         nullptr, &raw, "s", registration.object.c_str()) >= 0) {
    const BusMessage reply(raw);
    const char* owner = nullptr;
    if (sd_bus_message_read(reply.get(), "s", &owner) > 0) registration.objectOwner = owner;
  }
  return true;
}

int BusNotificationCenter::onOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("following a notification sender's name", [&] {
    auto& registration = *static_cast<Registration*>(userdata);
    // Only the bus's own word: a forged change would let its sender speak for the name.
    if (const auto change = nameOwnerChange(message); change && change->name == registration.object)
      registration.objectOwner = change->newOwner;
  });
}

int BusNotificationCenter::onNotification(sd_bus_message* message, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("handling a notification", [&]() -> int {
    auto& registration = *static_cast<Registration*>(userdata);
    const char *name = nullptr, *object = nullptr;
    if (sd_bus_message_read(message, "ss", &name, &object) <= 0 || registration.name != name ||
        registration.object != object)
      return 0;
    if (registration.objectIsBusName) {
      const char* sender = sd_bus_message_get_sender(message);
      if (!sender || registration.objectOwner.empty() || registration.objectOwner != sender) return 0;
    }
    registration.callback();
    return 0;
  });
}

}  // namespace velmora::linux_platform
