#include "tests/e2e_login/BusProbe.h"

#include <algorithm>
#include <stdexcept>

namespace velmora::testing {

namespace {
constexpr const char* busService = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";

// Replies are released when the call's scope ends.
struct Reply {
  sd_bus_message* message = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~Reply() {
    sd_bus_message_unref(message);
    sd_bus_error_free(&error);
  }
};
}  // namespace

BusProbe::BusProbe() {
  if (sd_bus_open_user(&bus_) < 0) throw std::runtime_error("no session bus");
  const char* rule =
      "type='signal',path='/org/velmora/Notifications',interface='org.velmora.Notifications',member='Notification'";
  if (sd_bus_add_match(bus_, &match_, rule, onNotification, this) < 0) {
    sd_bus_flush_close_unref(bus_);
    throw std::runtime_error("cannot watch notifications");
  }
}

BusProbe::~BusProbe() {
  sd_bus_slot_unref(match_);
  sd_bus_flush_close_unref(bus_);
}

std::optional<std::string> BusProbe::nameOwner(const std::string& name) {
  Reply reply;
  const char* owner = nullptr;
  if (sd_bus_call_method(bus_, busService, busPath, busService, "GetNameOwner", &reply.error, &reply.message, "s",
                         name.c_str()) < 0 ||
      sd_bus_message_read(reply.message, "s", &owner) <= 0)
    return std::nullopt;
  return std::string(owner);
}

std::optional<pid_t> BusProbe::processOwning(const std::string& name) {
  Reply reply;
  uint32_t pid = 0;
  if (sd_bus_call_method(bus_, busService, busPath, busService, "GetConnectionUnixProcessID", &reply.error,
                         &reply.message, "s", name.c_str()) < 0 ||
      sd_bus_message_read(reply.message, "u", &pid) <= 0)
    return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool BusProbe::ping(const std::string& destination) {
  Reply reply;
  return sd_bus_call_method(bus_, destination.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", &reply.error,
                            &reply.message, "") >= 0;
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
    sd_bus_wait(bus_, static_cast<uint64_t>(wait.count()));
  }
}

void BusProbe::dispatchPending() {
  while (sd_bus_process(bus_, nullptr) > 0) {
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
