// A second process on a test's session bus, driven by its arguments, in order:
//   own NAME             takes NAME, prints the result; quits with 1 unless owned
//   own-bundle           the same for its own bundle identifier (from its info file)
//   post NAME OBJECT     posts a notification; prints "posted" once the bus has routed it
//   observe NAME OBJECT  prints "observing"; then "notified NAME OBJECT" on each arrival
//   quit-on-notify       a notification also ends the program with 0
//   await NAME           waits up to 10 s until NAME runs; prints "found NAME" or "missing NAME"
//   bundle               prints "bundle PATH" and "identifier ID" (or "identifier none")
//   list                 prints "running N1 N2 ..."
//   quit                 ends with 0 instead of serving the bus until it is killed
// and, as a forger, signals sent straight to the unique name of DEST (a unique
// or a well-known name), as any peer can; each prints "forged" once the bus
// has routed them:
//   times N              sends the next forged signal N times (default once)
//   forge-owner-changed DEST NAME OLD NEW
//                        the bus's NameOwnerChanged; an owner "-" is none, "me" this peer
//   forge-setting DEST SCHEME
//                        the settings portal's SettingChanged of the colour scheme
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/linux/bus/BusNotificationCenter.h"
#include "platform/linux/bus/BusWorkspace.h"
#include "platform/linux/bus/SessionBus.h"
#include "platform/linux/session/LinuxBundle.h"
#include "tests/linux_bus/DefaultLoop.h"

using velmora::linux_platform::BusNotificationCenter;
using velmora::linux_platform::BusWorkspace;
using velmora::linux_platform::LinuxBundle;
using velmora::linux_platform::SessionBus;

namespace {

const char* describe(SessionBus::NameRequest result) {
  switch (result) {
    case SessionBus::NameRequest::Owned: return "Owned";
    case SessionBus::NameRequest::AlreadyOwned: return "AlreadyOwned";
    case SessionBus::NameRequest::NoBus: return "NoBus";
  }
  return "?";
}

bool isRunning(BusWorkspace& workspace, const std::string& name) {
  for (const auto& app : workspace.runningApplications())
    if (app.bundleIdentifier == name) return true;
  return false;
}

// One round trip: the bus handles a connection's messages in order, so after the
// reply everything sent before it has been routed.
void syncWithBus(SessionBus& bus) {
  if (bus.get())
    sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping",
                       nullptr, nullptr, "");
}

// Sends `times` signals built by `append` after the header to `destination`
// alone: its unique name, asked of the bus when it is a well-known one.
bool forge(SessionBus& bus, long times, std::string destination, const char* path, const char* interface,
           const char* member, const std::function<int(sd_bus_message*)>& append) {
  if (!destination.starts_with(':')) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", nullptr, &raw, "s", destination.c_str()) < 0)
      return false;
    const velmora::linux_platform::BusMessage reply(raw);
    const char* owner = nullptr;
    if (sd_bus_message_read(raw, "s", &owner) <= 0) return false;
    destination = owner;
  }
  for (long i = 0; i < times; ++i) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_signal(bus.get(), &raw, path, interface, member) < 0) return false;
    const velmora::linux_platform::BusMessage signal(raw);
    if (sd_bus_message_set_destination(raw, destination.c_str()) < 0 || append(raw) < 0 ||
        sd_bus_send(bus.get(), raw, nullptr) < 0)
      return false;
  }
  syncWithBus(bus);
  std::cout << "forged" << std::endl;
  return true;
}

int run(const std::vector<std::string>& args, sd_event* loop) {
  SessionBus bus;
  BusWorkspace workspace(bus);
  BusNotificationCenter center(bus);
  bool quitOnNotify = false;
  long times = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& command = args[i];
    auto operand = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (command == "own" || command == "own-bundle") {
      const std::string name = command == "own" ? operand() : LinuxBundle::mainBundle().bundleIdentifier().value_or("");
      const auto result = bus.requestName(name);
      std::cout << describe(result) << ' ' << name << std::endl;
      if (result != SessionBus::NameRequest::Owned) return 1;
    } else if (command == "post") {
      const std::string name = operand(), object = operand();
      center.postNotification(name, object);
      syncWithBus(bus);
      std::cout << "posted" << std::endl;
    } else if (command == "observe") {
      const std::string name = operand(), object = operand();
      center.addObserver(
          nullptr,
          [name, object, loop, &quitOnNotify] {
            std::cout << "notified " << name << ' ' << object << std::endl;
            if (quitOnNotify) sd_event_exit(loop, 0);
          },
          name, object);
      std::cout << "observing" << std::endl;
    } else if (command == "quit-on-notify") {
      quitOnNotify = true;
    } else if (command == "await") {
      const std::string name = operand();
      const bool found = velmora::testing::runDefaultLoopUntil([&] { return isRunning(workspace, name); });
      std::cout << (found ? "found " : "missing ") << name << std::endl;
    } else if (command == "bundle") {
      const auto bundle = LinuxBundle::mainBundle();
      std::cout << "bundle " << bundle.bundlePath().string() << '\n'
                << "identifier " << bundle.bundleIdentifier().value_or("none") << std::endl;
    } else if (command == "list") {
      std::cout << "running";
      for (const auto& app : workspace.runningApplications()) std::cout << ' ' << app.bundleIdentifier.value_or("?");
      std::cout << std::endl;
    } else if (command == "times") {
      times = std::stol(operand());
    } else if (command == "forge-owner-changed") {
      const std::string destination = operand(), name = operand();
      const char* me = nullptr;
      if (sd_bus_get_unique_name(bus.get(), &me) < 0) return 1;
      const auto owner = [&](const std::string& word) -> std::string {
        return word == "-" ? std::string() : word == "me" ? std::string(me) : word;
      };
      const std::string oldOwner = owner(operand()), newOwner = owner(operand());
      if (!forge(bus, std::exchange(times, 1), destination, "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "NameOwnerChanged", [&](sd_bus_message* m) {
                   return sd_bus_message_append(m, "sss", name.c_str(), oldOwner.c_str(), newOwner.c_str());
                 }))
        return 1;
    } else if (command == "forge-setting") {
      const std::string destination = operand();
      const auto scheme = static_cast<std::uint32_t>(std::stoul(operand()));
      if (!forge(bus, std::exchange(times, 1), destination, "/org/freedesktop/portal/desktop",
                 "org.freedesktop.portal.Settings", "SettingChanged", [&](sd_bus_message* m) {
                   return sd_bus_message_append(m, "ssv", "org.freedesktop.appearance", "color-scheme", "u", scheme);
                 }))
        return 1;
    } else if (command == "quit") {
      return 0;
    } else {
      std::cerr << "unknown command " << command << std::endl;
      return 2;
    }
  }
  return sd_event_loop(loop);
}

}  // namespace

int main(int argc, char** argv) {
  sd_event* loop = nullptr;
  if (sd_event_default(&loop) < 0) return 3;
  const velmora::linux_platform::EventLoopRef loopRef(loop);
  return run(std::vector<std::string>(argv + 1, argv + argc), loop);
}
