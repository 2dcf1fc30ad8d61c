#pragma once

#include <systemd/sd-bus.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/tray/StatusItemRenderer.h"

namespace velmora::tray {

// Tells wide panels from square ones by the programs that show the tray: the
// owners of the hosts' bus names (or, without any, of the watcher's). Only
// panels known to draw an item at its own aspect count as wide; any other, and
// any mix with another, count as square. A square guess for a wide panel still
// shows every figure (as a gauge); the reverse would squeeze the wide picture
// into a smudge, so that is never guessed.
class HostShapeProbe {
 public:
  // `changed` runs on the loop each time the shape becomes another one.
  HostShapeProbe(sd_bus* bus, std::function<void(HostShape)> changed);
  HostShapeProbe(const HostShapeProbe&) = delete;
  HostShapeProbe& operator=(const HostShapeProbe&) = delete;

  HostShape shape() const { return shape_; }

  // The shape for panels run by these programs (their process names).
  static HostShape shapeFor(const std::vector<std::string>& programs);

 private:
  static int ownerChanged(sd_bus_message* signal, void* userdata, sd_bus_error* error);
  void probe();
  std::vector<std::string> trayPrograms();

  sd_bus* bus_;
  std::function<void(HostShape)> changed_;
  HostShape shape_ = HostShape::Square;
  std::array<linux_platform::BusSlot, 2> matches_;
};

}  // namespace velmora::tray
