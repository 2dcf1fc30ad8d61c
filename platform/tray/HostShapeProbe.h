#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/tray/DeferredAction.h"
#include "platform/tray/StatusItemRenderer.h"

namespace velmora::tray {

// Tells wide panels from square ones by the programs that show the tray: the
// owners of the hosts' bus names (or, without any, of the watcher's). Only
// panels known to draw an item at its own aspect count as wide; any other, and
// any mix with another, count as square. A square guess for a wide panel still
// shows every figure (as a gauge); the reverse would squeeze the wide picture
// into a smudge, so that is never guessed.
//
// The bus is asked without waiting, once for each burst of name changes
// however long, and about a few owners at most: a peer that takes and drops
// hundreds of host names costs a probe or two, never a stalled loop.
class HostShapeProbe {
 public:
  // `changed` runs on the loop each time the shape, or whether the panels are
  // always dark, becomes another one. The shape is square, and no panel
  // always dark, until the first answer.
  HostShapeProbe(sd_bus* bus, sd_event* event, std::function<void(HostShape)> changed);
  HostShapeProbe(const HostShapeProbe&) = delete;
  HostShapeProbe& operator=(const HostShapeProbe&) = delete;

  HostShape shape() const { return shape_; }

  // The shape for panels run by these programs (their process names).
  static HostShape shapeFor(const std::vector<std::string>& programs);
  // Whether the panels are dark whatever the desktop prefers: all of them
  // are known to be.
  bool alwaysDark() const { return alwaysDark_; }
  static bool alwaysDarkFor(const std::vector<std::string>& programs);

 private:
  // One owner of a host's name being asked for its process.
  struct Question {
    HostShapeProbe* probe = nullptr;
    linux_platform::BusSlot call;
    std::string program;
    bool answered = false;
  };

  static int ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error* error) noexcept;
  static int namesListed(sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  static int ownerFound(sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  void probe();
  void ask(const std::vector<std::string>& hosts);
  void questionAnswered();
  void conclude(HostShape shape, bool alwaysDark = false);

  sd_bus* bus_;
  std::function<void(HostShape)> changed_;
  HostShape shape_ = HostShape::Square;
  bool alwaysDark_ = false;
  DeferredAction burst_;
  linux_platform::BusSlot listing_;
  std::vector<std::unique_ptr<Question>> questions_;
  // Names changed while a probe was out: its answer may be stale.
  bool probeAgain_ = false;
  std::array<linux_platform::BusSlot, 2> matches_;
};

}  // namespace velmora::tray
