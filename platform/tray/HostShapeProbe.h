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

// How the panels that show the tray read an item, where that lets a change
// cost them less. The safe reading, that of an unknown panel, is the default:
// it reads each property on its own signal and may draw any of the pixmaps.
struct HostReading {
  // Any New* signal makes the panel read every property again and take them
  // all, so one signal tells it of every change.
  bool readsAllOnAnySignal = false;
  // The panel never reads the label again: its signal would be sent for nothing.
  bool ignoresLabel = false;
  // The panel draws only the largest pixmap of IconPixmap, scaled to its size.
  bool drawsLargestPixmap = false;
  // The panel is dark whatever the desktop's preference says.
  bool alwaysDark = false;
  bool operator==(const HostReading&) const = default;
};

// Tells wide panels from square ones by the programs that show the tray: the
// owners of the hosts' bus names (or, without any, of the watcher's). Only
// panels known to draw an item at its own aspect count as wide; any other, and
// any mix with another, count as square. A square guess for a wide panel still
// shows every figure (as a gauge); the reverse would squeeze the wide picture
// into a smudge, so that is never guessed. How they read is learnt the same
// way: only what every panel showing the tray is known to do counts.
//
// The bus is asked without waiting, once for each burst of name changes
// however long, and about a few owners at most: a peer that takes and drops
// hundreds of host names costs a probe or two, never a stalled loop.
class HostShapeProbe {
 public:
  // `changed` runs on the loop each time the shape or the reading becomes
  // another one. The shape is square and the reading the default one until
  // the first answer.
  HostShapeProbe(sd_bus* bus, sd_event* event, std::function<void()> changed);
  HostShapeProbe(const HostShapeProbe&) = delete;
  HostShapeProbe& operator=(const HostShapeProbe&) = delete;

  HostShape shape() const { return shape_; }
  const HostReading& reading() const { return reading_; }

  // The shape for panels run by these programs (their process names).
  static HostShape shapeFor(const std::vector<std::string>& programs);
  // How panels run by these programs read an item.
  static HostReading readingFor(const std::vector<std::string>& programs);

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
  void conclude(const std::vector<std::string>& programs);

  sd_bus* bus_;
  std::function<void()> changed_;
  HostShape shape_ = HostShape::Square;
  HostReading reading_;
  DeferredAction burst_;
  linux_platform::BusSlot listing_;
  std::vector<std::unique_ptr<Question>> questions_;
  // Names changed while a probe was out: its answer may be stale.
  bool probeAgain_ = false;
  std::array<linux_platform::BusSlot, 2> matches_;
};

}  // namespace velmora::tray
