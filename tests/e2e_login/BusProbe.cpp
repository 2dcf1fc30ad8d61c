#include "tests/e2e_login/BusProbe.h"

#include <algorithm>
#include <stdexcept>

namespace velmora::testing {

namespace {
constexpr const char* busService = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";

// The bus's own answer to `member` about `name`, or null when it refused.
linux_platform::BusMessage askBus(sd_bus* bus, const char* member, const std::string& name) {
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus, busService, busPath, busService, member, nullptr, &reply, "s", name.c_str()) < 0)
    return nullptr;
  return linux_platform::BusMessage(reply);
}
}  // namespace

BusProbe::BusProbe() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) throw std::runtime_error("no session bus");
  bus_.reset(bus);
  const char* rule =
      "type='signal',path='/org/velmora/Notifications',interface='org.velmora.Notifications',member='Notification'";
  sd_bus_slot* match = nullptr;
  if (sd_bus_add_match(bus, &match, rule, onNotification, this) < 0)
    throw std::runtime_error("cannot watch notifications");
  match_.reset(match);
}

std::optional<std::string> BusProbe::nameOwner(const std::string& name) {
  const auto reply = askBus(bus_.get(), "GetNameOwner", name);
  const char* owner = nullptr;
  if (!reply || sd_bus_message_read(reply.get(), "s", &owner) <= 0) return std::nullopt;
  return std::string(owner);
}

std::optional<pid_t> BusProbe::processOwning(const std::string& name) {
  const auto reply = askBus(bus_.get(), "GetConnectionUnixProcessID", name);
  uint32_t pid = 0;
  if (!reply || sd_bus_message_read(reply.get(), "u", &pid) <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool BusProbe::ping(const std::string& destination) {
  return sd_bus_call_method(bus_.get(), destination.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                            "") >= 0;
}

const std::vector<BusProbe::Notification>& BusProbe::notifications() {
  dispatchPending();
  return notifications_;
}

bool BusProbe::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    dispatchPending();
    if (condition()) return true;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    // Wake at least every 50 ms: the condition may look at things beyond the bus.
    const auto wait = std::min<std::chrono::microseconds>(std::chrono::duration_cast<std::chrono::microseconds>(left),
                                                          std::chrono::milliseconds(50));
    sd_bus_wait(bus_.get(), static_cast<uint64_t>(wait.count()));
  }
}

void BusProbe::dispatchPending() {
  while (sd_bus_process(bus_.get(), nullptr) > 0) {
  }
}

int BusProbe::onNotification(sd_bus_message* message, void* self, sd_bus_error*) {
  const char *name = nullptr, *object = nullptr;
  if (sd_bus_message_read(message, "ss", &name, &object) <= 0) return 0;
  const char* sender = sd_bus_message_get_sender(message);
  static_cast<BusProbe*>(self)->notifications_.push_back({name, object, sender ? sender : ""});
  return 0;
}

}  // namespace velmora::testing
