#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/StatusBar.h"
#include "platform/linux/bus/BusHandles.h"
#include "platform/tray/DbusMenu.h"
#include "platform/tray/DeferredAction.h"
#include "platform/tray/Pixmap.h"
#include "platform/tray/StatusItemRenderer.h"
#include "platform/tray/WatcherRegistration.h"

namespace velmora::linux_platform {

// One status item on the session bus as the StatusNotifierItem protocol has
// it: the item's content as icon pixmaps, its figures as tool tip and label,
// its menu over dbusmenu. Model changes are gathered over one loop iteration;
// hosts hear a New* signal only for what really changed.
class StatusNotifierItem {
 public:
  static constexpr const char* objectPath = "/StatusNotifierItem";

  StatusNotifierItem(sd_bus* bus, sd_event* event, std::shared_ptr<platform::StatusItem> item, std::string id,
                     std::string busName, platform::Appearance appearance);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Whether the item is on the bus under its name.
  bool exported() const { return exported_; }

 private:
  static const sd_bus_vtable vtable[];
  static int stringProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                            sd_bus_message* reply, void* userdata, sd_bus_error* error);
  static int pixmapProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                            sd_bus_message* reply, void* userdata, sd_bus_error* error);
  static int toolTipProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                             sd_bus_message* reply, void* userdata, sd_bus_error* error);
  static int ignoreRequest(sd_bus_message* call, void* userdata, sd_bus_error* error);

  void refresh();
  void emit(const char* signal);

  sd_bus* bus_;
  std::shared_ptr<platform::StatusItem> item_;
  std::string id_;
  std::string busName_;
  StatusItemRenderer renderer_;
  std::vector<Pixmap> pixmaps_;
  std::string text_;
  DbusMenu menu_;
  BusSlot slot_;
  bool exported_ = false;
  DeferredAction refresh_;
  std::optional<WatcherRegistration> registration_;
};

}  // namespace velmora::linux_platform
