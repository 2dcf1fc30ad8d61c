#include "platform/tray/HostShapeProbe.h"

#include <algorithm>
#include <string_view>

#include "platform/linux/bus/BusFailure.h"
#include "platform/linux/bus/NameOwnerMatch.h"
#include "platform/linux/files/TextFile.h"
#include "platform/services/ErrorReport.h"
#include "platform/tray/BusMessages.h"
#include "platform/tray/TrayHostProbe.h"

namespace velmora::tray {

namespace {

// Hosts name themselves "<prefix><pid>[-<n>]" on the bus.
constexpr std::string_view hostPrefixes[] = {"org.kde.StatusNotifierHost-", "org.freedesktop.StatusNotifierHost-"};
// The bus namespaces of those names and of the watcher's.
constexpr const char* nameSpaces[] = {"org.kde", "org.freedesktop"};
// Panels that draw an item's pixmap at its own aspect, found in practice.
constexpr std::string_view widePanels[] = {"waybar"};

bool isHostName(std::string_view name) {
  return std::any_of(std::begin(hostPrefixes), std::end(hostPrefixes),
                     [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// The process name of the connection that owns `name`, or empty.
std::string ownerProgram(sd_bus* bus, const std::string& name) {
  sd_bus_message* raw = nullptr;
  const int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetConnectionUnixProcessID", nullptr, &raw, "s", name.c_str());
  if (r < 0) return {};
  linux_platform::BusMessage reply(raw);
  std::uint32_t pid = 0;
  if (sd_bus_message_read(raw, "u", &pid) < 0 || pid == 0) return {};
  std::string program = linux_platform::readTextFile("/proc/" + std::to_string(pid) + "/comm").text;
  program.resize(std::min(program.find('\n'), program.size()));
  return program;
}

}  // namespace

HostShapeProbe::HostShapeProbe(sd_bus* bus, std::function<void(HostShape)> changed)
    : bus_(bus), changed_(std::move(changed)) {
  if (!bus_) return;
  // Panels come and go with their names. Matching by namespace keeps out the
  // bulk of the bus's traffic, the unique names of every connection.
  for (std::size_t i = 0; i < std::size(nameSpaces); ++i) {
    const std::string match = linux_platform::nameOwnerChangedNamespaceMatch(nameSpaces[i]);
    sd_bus_slot* slot = nullptr;
    const int r = sd_bus_add_match_async(bus_, &slot, match.c_str(), &HostShapeProbe::ownerChanged, nullptr, this);
    if (r < 0)
      linux_platform::reportBusErrno(bus_, r, "cannot follow which panel shows the tray");
    else
      matches_[i].reset(slot);
  }
  shape_ = shapeFor(trayPrograms());
}

HostShape HostShapeProbe::shapeFor(const std::vector<std::string>& programs) {
  if (programs.empty()) return HostShape::Square;
  const bool allWide = std::all_of(programs.begin(), programs.end(), [](const std::string& program) {
    return std::find(std::begin(widePanels), std::end(widePanels), program) != std::end(widePanels);
  });
  return allWide ? HostShape::Wide : HostShape::Square;
}

int HostShapeProbe::ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) {
  const auto change = linux_platform::nameOwnerChange(signal);
  if (change && (isHostName(change->name) || change->name == statusNotifierWatcher))
    static_cast<HostShapeProbe*>(userdata)->probe();
  return 0;
}

std::vector<std::string> HostShapeProbe::trayPrograms() {
  std::vector<std::string> programs;
  sd_bus_message* raw = nullptr;
  const int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "ListNames", nullptr, &raw, "");
  if (r < 0) {
    linux_platform::reportBusErrno(bus_, r, "cannot list the panels on the session bus");
    return programs;
  }
  linux_platform::BusMessage reply(raw);
  const auto names = readStrings(raw);
  if (!names) return programs;
  for (const std::string& name : *names)
    if (isHostName(name)) programs.push_back(ownerProgram(bus_, name));
  if (programs.empty() && std::find(names->begin(), names->end(), statusNotifierWatcher) != names->end())
    programs.push_back(ownerProgram(bus_, statusNotifierWatcher));
  return programs;
}

void HostShapeProbe::probe() {
  // Only the bus daemon is asked, which always answers at once.
  const HostShape shape = shapeFor(trayPrograms());
  if (shape == shape_) return;
  shape_ = shape;
  if (changed_) changed_(shape);
}

}  // namespace velmora::tray
