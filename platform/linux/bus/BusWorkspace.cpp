#include "platform/linux/bus/BusWorkspace.h"

#include <sys/epoll.h>
#include <systemd/sd-event.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/SdHandles.h"
#include "platform/linux/bus/BusFailure.h"
#include "platform/linux/session/DetachedLaunch.h"
#include "platform/services/ErrorReport.h"

namespace velmora::linux_platform {

// A started program's process descriptor on the event loop: readable once it ended.
struct BusWorkspace::EndWatch {
  std::function<void()> whenEnded;
  EventSource source;  // owns the descriptor

  static int onEnd(sd_event_source* source, int, std::uint32_t, void* self) noexcept {
    // The descriptor stays readable for good: the end is told once.
    sd_event_source_set_enabled(source, SD_EVENT_OFF);
    return guarded("handling the end of a started program", [self] { static_cast<EndWatch*>(self)->whenEnded(); });
  }
};

BusWorkspace::BusWorkspace(SessionBus& bus) : bus_(bus) {}

BusWorkspace::~BusWorkspace() = default;

std::vector<platform::RunningApplication> BusWorkspace::runningApplications() {
  std::vector<platform::RunningApplication> running;
  sd_bus* bus = bus_.get();
  if (!bus) return running;
  sd_bus_message* raw = nullptr;
  int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                             nullptr, &raw, "");
  if (r < 0) {
    reportBusErrno(bus, r, "cannot list the names on the session bus");
    return running;
  }
  const BusMessage reply(raw);
  if (r = sd_bus_message_enter_container(reply.get(), 'a', "s"); r <= 0) {
    if (r < 0) platform::reportErrno(r, "cannot read the names on the session bus");
    return running;
  }
  const char* name = nullptr;
  while (sd_bus_message_read(reply.get(), "s", &name) > 0) {
    const std::string_view n(name);
    // Unique connection names (":1.42") and the bus itself are no applications.
    if (n.starts_with(':') || n == "org.freedesktop.DBus") continue;
    running.push_back({std::string(n)});
  }
  return running;
}

bool BusWorkspace::launchApplication(const std::string& path, std::function<void()> whenEnded) {
  auto started = launchDetached(path);
  if (!started) return false;
  if (started->get() < 0) return true;  // it runs, unwatched; launchDetached said why
  const auto unwatched = [&path](int error) {
    platform::reportErrno(error, "cannot watch " + path + " for its end");
    return true;
  };
  sd_event* const event = bus_.loop();
  if (!event) {
    platform::reportError("cannot watch " + path + " for its end: there is no main loop");
    return true;
  }
  auto watch = std::make_unique<EndWatch>(EndWatch{std::move(whenEnded), nullptr});
  sd_event_source* source = nullptr;
  if (const int r = sd_event_add_io(event, &source, started->get(), EPOLLIN, &EndWatch::onEnd, watch.get());
      r < 0)
    return unwatched(r);
  watch->source.reset(source);
  if (const int r = sd_event_source_set_io_fd_own(source, 1); r < 0) return unwatched(r);
  started->release();
  // Whatever else is due when the program ends (a notification it sent just
  // before) is handled first.
  sd_event_source_set_priority(source, SD_EVENT_PRIORITY_IDLE);
  endWatches_.push_back(std::move(watch));
  return true;
}

}  // namespace velmora::linux_platform
