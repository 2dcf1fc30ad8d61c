#include "platform/tray/HostShapeProbe.h"

#include <algorithm>
#include <string_view>

#include "platform/linux/CallbackGuard.h"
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
// Panels that never read the label (XAyatanaLabel) again: waybar reads every
// property once a burst of signals is over, but takes from that read only the
// properties the burst's signals name, and no signal of its names the label.
constexpr std::string_view panelsIgnoringLabel[] = {"waybar"};
// Panels that draw only the largest pixmap an item offers (xfce4-panel's tray
// too, scaled down to its slot, see isXfceTray).
constexpr std::string_view panelsDrawingLargest[] = {"waybar"};
// The longest process name the kernel keeps; longer ones are cut.
constexpr std::size_t processNameLength = 15;
// Panels dark whatever the desktop's preference says (GNOME Shell's top bar).
constexpr std::string_view darkPanels[] = {"gnome-shell"};
// More hosts than any desktop runs at once. Past this many the owners are not
// asked about: some would stay unknown, and an unknown panel counts as square.
constexpr std::size_t maxHostsAsked = 8;
// How long a burst of name changes is gathered before one probe: a peer's
// hundred names reach the item over several loop passes, and a panel is
// drawn anew a moment after it appears.
constexpr std::chrono::milliseconds burstWindow{100};

// Whether `program` is one of `panels`.
template <std::size_t n>
bool among(std::string_view program, const std::string_view (&panels)[n]) {
  return std::find(std::begin(panels), std::end(panels), program) != std::end(panels);
}

// Whether there is a program and each of `programs` is one `is` tells.
template <typename Predicate>
bool all(const std::vector<std::string>& programs, Predicate is) {
  return !programs.empty() && std::all_of(programs.begin(), programs.end(), is);
}

// xfce4-panel runs its tray in a plugin process of its own, which it names
// "panel-<plugin id>-systray" (cut to the length the kernel keeps).
bool isXfceTray(std::string_view program) {
  constexpr std::string_view prefix = "panel-", plugin = "-systray";
  if (!program.starts_with(prefix)) return false;
  const std::string_view rest = program.substr(prefix.size());
  const std::size_t digits = rest.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) return false;
  const std::string_view name = rest.substr(digits);
  return name == plugin || (program.size() == processNameLength && plugin.starts_with(name));
}

bool isHostName(std::string_view name) {
  return std::any_of(std::begin(hostPrefixes), std::end(hostPrefixes),
                     [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// Asks the bus daemon, which answers at once; the answer comes to `handler` on the loop.
int callBus(sd_bus* bus, sd_bus_slot** slot, const char* member, sd_bus_message_handler_t handler, void* userdata,
            const char* types, const char* name = nullptr) {
  return sd_bus_call_method_async(bus, slot, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  member, handler, userdata, types, name);
}

// The process name of the process `pid`, or empty.
std::string programOf(std::uint32_t pid) {
  if (pid == 0) return {};
  std::string program = linux_platform::readTextFile("/proc/" + std::to_string(pid) + "/comm").text;
  program.resize(std::min(program.find('\n'), program.size()));
  return program;
}

}  // namespace

HostShapeProbe::HostShapeProbe(sd_bus* bus, sd_event* event, std::function<void()> changed)
    : bus_(bus),
      changed_(std::move(changed)),
      burst_(
          event, [this] { probe(); }, burstWindow) {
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
  probe();
}

HostShape HostShapeProbe::shapeFor(const std::vector<std::string>& programs) {
  if (programs.empty()) return HostShape::Square;
  const bool allWide = std::all_of(programs.begin(), programs.end(), [](const std::string& program) {
    return std::find(std::begin(widePanels), std::end(widePanels), program) != std::end(widePanels);
  });
  return allWide ? HostShape::Wide : HostShape::Square;
}

HostReading HostShapeProbe::readingFor(const std::vector<std::string>& programs) {
  return {
      // Only xfce4-panel's tray (its own process) takes every property of a read after any signal.
      .readsAllOnAnySignal = all(programs, [](const std::string& program) { return isXfceTray(program); }),
      .ignoresLabel = all(programs, [](const std::string& program) { return among(program, panelsIgnoringLabel); }),
      .drawsLargestPixmap =
          all(programs,
              [](const std::string& program) { return among(program, panelsDrawingLargest) || isXfceTray(program); }),
      .alwaysDark = all(programs, [](const std::string& program) { return among(program, darkPanels); })};
}

int HostShapeProbe::ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("following the tray hosts", [&] {
    const auto change = linux_platform::nameOwnerChange(signal);
    // A burst of changes makes one probe.
    if (change && (isHostName(change->name) || change->name == statusNotifierWatcher))
      static_cast<HostShapeProbe*>(userdata)->burst_.schedule();
  });
}

void HostShapeProbe::probe() {
  if (listing_ || !questions_.empty()) {
    probeAgain_ = true;
    return;
  }
  sd_bus_slot* slot = nullptr;
  if (const int r = callBus(bus_, &slot, "ListNames", &HostShapeProbe::namesListed, this, ""); r < 0) {
    linux_platform::reportBusErrno(bus_, r, "cannot list the panels on the session bus");
    return;
  }
  listing_.reset(slot);
}

int HostShapeProbe::namesListed(sd_bus_message* reply, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("listing the tray hosts", [&]() -> int {
    auto* self = static_cast<HostShapeProbe*>(userdata);
    if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
      linux_platform::reportBusError(self->bus_,
                                     std::string("cannot list the panels on the session bus: ") + error->message);
      self->listing_.reset();
      self->conclude({});
      return 0;
    }
    std::vector<std::string> hosts;
    bool watcher = false;
    const bool read = forEachString(reply, [&](const char* name) {
      if (isHostName(name)) hosts.emplace_back(name);
      watcher = watcher || std::string_view(name) == statusNotifierWatcher;
    });
    self->listing_.reset();
    if (!read) {
      self->conclude({});
      return 0;
    }
    if (hosts.empty() && watcher) hosts.emplace_back(statusNotifierWatcher);
    self->ask(hosts);
    return 0;
  });
}

void HostShapeProbe::ask(const std::vector<std::string>& hosts) {
  // No tray at all, or more than are asked about: square either way.
  if (hosts.empty() || hosts.size() > maxHostsAsked) {
    conclude({});
    return;
  }
  for (const std::string& host : hosts) {
    auto question = std::make_unique<Question>();
    question->probe = this;
    sd_bus_slot* slot = nullptr;
    // An owner that cannot be asked about stays unknown, which counts as square.
    if (callBus(bus_, &slot, "GetConnectionUnixProcessID", &HostShapeProbe::ownerFound, question.get(), "s",
                host.c_str()) < 0)
      question->answered = true;
    else
      question->call.reset(slot);
    questions_.push_back(std::move(question));
  }
  questionAnswered();
}

int HostShapeProbe::ownerFound(sd_bus_message* reply, void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("finding a tray host's process", [&] {
    auto* question = static_cast<Question*>(userdata);
    std::uint32_t pid = 0;
    // A host that left meanwhile answers with an error: its program stays unknown.
    if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "u", &pid) >= 0)
      question->program = programOf(pid);
    question->answered = true;
    question->call.reset();
    question->probe->questionAnswered();
  });
}

void HostShapeProbe::questionAnswered() {
  if (!std::all_of(questions_.begin(), questions_.end(), [](const auto& question) { return question->answered; }))
    return;
  std::vector<std::string> programs;
  for (const auto& question : questions_) programs.push_back(question->program);
  questions_.clear();
  conclude(programs);
}

void HostShapeProbe::conclude(const std::vector<std::string>& programs) {
  const HostShape shape = shapeFor(programs);
  const HostReading reading = readingFor(programs);
  if (shape != shape_ || reading != reading_) {
    shape_ = shape;
    reading_ = reading;
    if (changed_) changed_();
  }
  if (probeAgain_) {
    probeAgain_ = false;
    probe();
  }
}

}  // namespace velmora::tray
