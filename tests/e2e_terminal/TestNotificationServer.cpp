// A desktop notification server for tests, as a desktop runs one: it owns
// org.freedesktop.Notifications and prints each notification it is asked to
// show as one line, "notify SUMMARY | BODY", on standard output.
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* serverName = "org.freedesktop.Notifications";

int notify(sd_bus_message* call, void*, sd_bus_error*) {
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  std::uint32_t replaces = 0;
  const int r = sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body);
  if (r < 0) return r;
  static std::uint32_t lastId = 0;
  std::printf("notify %s | %s\n", summary, body);
  std::fflush(stdout);
  return sd_bus_reply_method_return(call, "u", ++lastId);
}

int capabilities(sd_bus_message* call, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(call, "as", 1, "body");
}

const sd_bus_vtable vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, 0),
    SD_BUS_METHOD("GetCapabilities", "", "as", capabilities, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main() {
  // A test that dies without ending its server still takes the server with it.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return 0;
  sd_event* event = nullptr;
  sd_bus* bus = nullptr;
  if (sd_event_default(&event) < 0 || sd_bus_open_user(&bus) < 0) return 1;
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  sd_event_add_signal(event, nullptr, SIGTERM, nullptr, nullptr);
  sd_event_add_signal(event, nullptr, SIGINT, nullptr, nullptr);
  if (sd_bus_attach_event(bus, event, SD_EVENT_PRIORITY_NORMAL) < 0) return 1;
  sd_bus_set_exit_on_disconnect(bus, 1);
  if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications", serverName, vtable, nullptr) < 0)
    return 1;
  if (sd_bus_request_name(bus, serverName, 0) < 0) return 1;
  std::printf("serving\n");
  std::fflush(stdout);
  const int r = sd_event_loop(event);
  sd_bus_flush_close_unref(bus);
  sd_event_unref(event);
  return r < 0 ? 1 : 0;
}
