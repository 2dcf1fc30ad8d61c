#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/tray/DbusMenu.h"
#include "platform/tray/DeferredAction.h"
#include "platform/tray/DesktopAppearance.h"
#include "platform/tray/HostShapeProbe.h"
#include "platform/tray/Pixmap.h"
#include "platform/tray/StatusItemRenderer.h"
#include "platform/tray/ToolTipText.h"
#include "platform/tray/WatcherRegistration.h"
#include "platform/view/Color.h"
#include "platform/view/StatusBar.h"

namespace velmora::tray {

// One status item on the session bus as the StatusNotifierItem protocol has
// it: the item's content as icon pixmaps (wide or square as the panel lays
// items out, light or dark as the desktop prefers), its figures as tool tip,
// label and words for screen readers, its menu over dbusmenu. Model changes are gathered over one loop
// iteration; hosts hear a New* signal only for what really changed, and a
// panel that reads everything on any signal hears one a change.
class StatusNotifierItem {
 public:
  static constexpr const char* objectPath = "/StatusNotifierItem";

  StatusNotifierItem(sd_bus* bus, sd_event* event, std::shared_ptr<platform::StatusItem> item, std::string id,
                     std::string busName);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Whether the item is on the bus, under its name or its connection's.
  bool exported() const { return exported_; }

 private:
  static const sd_bus_vtable vtable[];
  static int stringProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                            sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  static int pixmapProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                            sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  static int toolTipProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                             sd_bus_message* reply, void* userdata, sd_bus_error* error) noexcept;
  static int ignoreRequest(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept;
  static int refuseActivation(sd_bus_message* call, void* userdata, sd_bus_error* error) noexcept;

  // Takes the item's bus name; the name the watcher is to know the item by.
  std::string registeredName();
  // The look the item is drawn in: the desktop's preference, unless the
  // panels are known to be dark whatever it says.
  platform::Appearance look() const;
  void refresh();
  void emit(const char* signal);
  void emitLabel();

  sd_bus* bus_;
  std::shared_ptr<platform::StatusItem> item_;
  std::string id_;
  std::string busName_;
  DeferredAction refresh_;
  DesktopAppearance appearance_;
  HostShapeProbe shape_;
  StatusItemRenderer renderer_;
  std::vector<Pixmap> pixmaps_;
  std::string spoken_;  // the figures in words, for the icon's description
  std::string text_;
  std::string guide_;
  ToolTipText toolTip_;
  DbusMenu menu_;
  linux_platform::BusSlot slot_;
  bool exported_ = false;
  bool ownsName_ = false;
  std::optional<WatcherRegistration> registration_;
};

}  // namespace velmora::tray
