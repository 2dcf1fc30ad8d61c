#include "platform/tray/StatusNotifierItem.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/bus/BusFailure.h"
#include "platform/services/ErrorReport.h"
#include "platform/tray/StatusText.h"

namespace velmora::tray {

namespace {

constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

std::vector<Pixmap> pixmapsOf(std::vector<Pixmap> pixmaps) {
  std::erase_if(pixmaps, [](const Pixmap& pixmap) { return pixmap.width <= 0 || pixmap.height <= 0; });
  return pixmaps;
}

int appendPixmaps(sd_bus_message* reply, const std::vector<Pixmap>& pixmaps) noexcept {
  int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
  for (const Pixmap& pixmap : pixmaps) {
    if (r < 0) return r;
    r = sd_bus_message_open_container(reply, 'r', "iiay");
    if (r >= 0) r = sd_bus_message_append(reply, "ii", pixmap.width, pixmap.height);
    if (r >= 0) r = sd_bus_message_append_array(reply, 'y', pixmap.argb.data(), pixmap.argb.size());
    if (r >= 0) r = sd_bus_message_close_container(reply);
  }
  if (r < 0) return r;
  return sd_bus_message_close_container(reply);
}

}  // namespace

const sd_bus_vtable StatusNotifierItem::vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("WindowId", "i", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "s", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", &StatusNotifierItem::pixmapProperty, 0, 0),
    SD_BUS_PROPERTY("IconAccessibleDesc", "s", &StatusNotifierItem::stringProperty, 0, 0),
    SD_BUS_PROPERTY("OverlayIconName", "s", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", &StatusNotifierItem::pixmapProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconName", "s", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", &StatusNotifierItem::pixmapProperty, 0,
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionAccessibleDesc", "s", &StatusNotifierItem::stringProperty, 0, 0),
    SD_BUS_PROPERTY("AttentionMovieName", "s", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", &StatusNotifierItem::toolTipProperty, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", &StatusNotifierItem::stringProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("XAyatanaLabel", "s", &StatusNotifierItem::stringProperty, 0, 0),
    SD_BUS_PROPERTY("XAyatanaLabelGuide", "s", &StatusNotifierItem::stringProperty, 0, 0),
    SD_BUS_METHOD_WITH_NAMES("ContextMenu", "ii", SD_BUS_PARAM(x) SD_BUS_PARAM(y), "", ,
                             &StatusNotifierItem::refuseActivation, 0),
    SD_BUS_METHOD_WITH_NAMES("Activate", "ii", SD_BUS_PARAM(x) SD_BUS_PARAM(y), "", ,
                             &StatusNotifierItem::refuseActivation, 0),
    SD_BUS_METHOD_WITH_NAMES("SecondaryActivate", "ii", SD_BUS_PARAM(x) SD_BUS_PARAM(y), "", ,
                             &StatusNotifierItem::refuseActivation, 0),
    SD_BUS_METHOD_WITH_NAMES("Scroll", "is", SD_BUS_PARAM(delta) SD_BUS_PARAM(orientation), "", ,
                             &StatusNotifierItem::ignoreRequest, 0),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL_WITH_NAMES("NewStatus", "s", SD_BUS_PARAM(status), 0),
    SD_BUS_SIGNAL_WITH_NAMES("XAyatanaNewLabel", "ss", SD_BUS_PARAM(label) SD_BUS_PARAM(guide), 0),
    SD_BUS_VTABLE_END,
};

StatusNotifierItem::StatusNotifierItem(sd_bus* bus, sd_event* event, std::shared_ptr<platform::StatusItem> item,
                                       std::string id, std::string busName)
    : bus_(bus),
      item_(std::move(item)),
      id_(std::move(id)),
      busName_(std::move(busName)),
      refresh_(event, [this] { refresh(); }),
      // A new appearance or panel shape is drawn at once.
      appearance_(bus,
                  [this](platform::Appearance) {
                    renderer_.setAppearance(look());
                    refresh_.schedule();
                  }),
      shape_(bus, event,
             [this] {
               renderer_.setShape(shape_.shape());
               // The tallest picture is the only one such a panel draws.
               const bool tallestOnly = shape_.reading().drawsLargestPixmap;
               renderer_.setSlotHeight(tallestOnly ? std::optional(largestHeight) : std::nullopt);
               renderer_.setAppearance(look());
               refresh_.schedule();
             }),
      renderer_(appearance_.appearance(), shape_.shape()),
      pixmaps_(pixmapsOf(renderer_.render(*item_))),
      spoken_(spokenStatus(item_->figures())),
      text_(statusText(item_->figures())),
      guide_(statusTextGuide(item_->figures())),
      toolTip_(toolTipText(item_->figures())),
      menu_(bus, event) {
  menu_.setMenu(item_->menu());
  // A new menu is served at once (hosts may ask before the next pass); drawing waits.
  item_->setChangeHandler([this] {
    menu_.setMenu(item_->menu());
    refresh_.schedule();
  });
  if (!bus_ || !menu_.exported()) return;
  sd_bus_slot* slot = nullptr;
  if (const int r = sd_bus_add_object_vtable(bus_, &slot, objectPath, itemInterface, vtable, this); r < 0) {
    platform::reportErrno(r, "cannot export the tray item on the session bus");
    return;
  }
  slot_.reset(slot);
  exported_ = true;
  registration_.emplace(bus_, registeredName());
}

platform::Appearance StatusNotifierItem::look() const {
  // A panel dark whatever the desktop prefers is dark.
  return shape_.reading().alwaysDark ? platform::Appearance::Dark : appearance_.appearance();
}

std::string StatusNotifierItem::registeredName() {
  const int r = sd_bus_request_name(bus_, busName_.c_str(), 0);
  if (r >= 0) {
    ownsName_ = true;
    return busName_;
  }
  // Another program may hold the name first. The watcher takes an item by the
  // unique name of its connection too (at the item's standard path), so the
  // item is still shown.
  const char* unique = nullptr;
  if (const int u = sd_bus_get_unique_name(bus_, &unique); u < 0) {
    platform::reportErrno(u,
                          "cannot take the name " + busName_ + " nor learn this connection's name on the session bus");
    return busName_;
  }
  const std::string instead = "; the tray item goes by " + std::string(unique) + " instead";
  if (r == -EEXIST)
    platform::reportError("another program holds the name " + busName_ + " on the session bus" + instead);
  else
    platform::reportErrno(r, "cannot take the name " + busName_ + " on the session bus" + instead);
  return unique;
}

StatusNotifierItem::~StatusNotifierItem() {
  item_->setChangeHandler({});
  if (ownsName_) sd_bus_release_name(bus_, busName_.c_str());
}

void StatusNotifierItem::refresh() {
  std::vector<Pixmap> pixmaps = pixmapsOf(renderer_.render(*item_));
  std::string spoken = spokenStatus(item_->figures());
  // Hosts read the icon's description again with the icon, on NewIcon. The
  // attention icon's description is the same words; the item never asks for
  // attention, so no NewAttentionIcon: hosts read it with the rest (GetAll).
  const bool newIcon = pixmaps != pixmaps_ || spoken != spoken_;
  if (newIcon) {
    pixmaps_ = std::move(pixmaps);
    spoken_ = std::move(spoken);
  }
  std::string text = statusText(item_->figures());
  std::string guide = statusTextGuide(item_->figures());
  const bool newLabel = text != text_ || guide != guide_;
  if (newLabel) {
    text_ = std::move(text);
    guide_ = std::move(guide);
  }
  ToolTipText toolTip = toolTipText(item_->figures());
  const bool newToolTip = toolTip != toolTip_;
  if (newToolTip) toolTip_ = std::move(toolTip);
  // A panel that reads everything again on any signal hears one a change:
  // each further one would cost it another read of every property. The icon's
  // comes first, as every panel redraws the item on it, then the tool tip's.
  const HostReading& reading = shape_.reading();
  const bool oneSignal = reading.readsAllOnAnySignal;
  if (newIcon) emit("NewIcon");
  if (newLabel && !reading.ignoresLabel && !(oneSignal && (newIcon || newToolTip))) emitLabel();
  if (newToolTip && !(oneSignal && newIcon)) emit("NewToolTip");
}

void StatusNotifierItem::emitLabel() {
  if (!exported_) return;
  if (const int r =
          sd_bus_emit_signal(bus_, objectPath, itemInterface, "XAyatanaNewLabel", "ss", text_.c_str(), guide_.c_str());
      r < 0)
    linux_platform::reportBusErrno(bus_, r, "cannot send the tray item's new label");
}

void StatusNotifierItem::emit(const char* signal) {
  if (!exported_) return;
  if (const int r = sd_bus_emit_signal(bus_, objectPath, itemInterface, signal, ""); r < 0)
    linux_platform::reportBusErrno(bus_, r, std::string("cannot send the tray item's ") + signal + " signal");
}

int StatusNotifierItem::stringProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                                       void* userdata, sd_bus_error*) noexcept {
  return linux_platform::guarded("answering a tray item property", [&]() -> int {
    auto* self = static_cast<StatusNotifierItem*>(userdata);
    const std::string_view name = property;
    if (name == "Category") return sd_bus_message_append(reply, "s", "Hardware");
    if (name == "Id") return sd_bus_message_append(reply, "s", self->id_.c_str());
    if (name == "Title") return sd_bus_message_append(reply, "s", itemName);
    if (name == "Status") return sd_bus_message_append(reply, "s", "Active");
    if (name == "WindowId") return sd_bus_message_append(reply, "i", 0);
    if (name == "ItemIsMenu") return sd_bus_message_append(reply, "b", 1);
    if (name == "Menu") return sd_bus_message_append(reply, "o", DbusMenu::objectPath);
    if (name == "XAyatanaLabel") return sd_bus_message_append(reply, "s", self->text_.c_str());
    if (name == "XAyatanaLabelGuide") return sd_bus_message_append(reply, "s", self->guide_.c_str());
    if (name == "IconAccessibleDesc" || name == "AttentionAccessibleDesc")
      return sd_bus_message_append(reply, "s", self->spoken_.c_str());
    // The icon comes as pixmaps only: no theme names, no overlay, no attention state.
    return sd_bus_message_append(reply, "s", "");
  });
}

int StatusNotifierItem::pixmapProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                                       void* userdata, sd_bus_error*) noexcept {
  auto* self = static_cast<StatusNotifierItem*>(userdata);
  if (std::strcmp(property, "IconPixmap") == 0) return appendPixmaps(reply, self->pixmaps_);
  return appendPixmaps(reply, {});
}

int StatusNotifierItem::toolTipProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                                        void* userdata, sd_bus_error*) noexcept {
  auto* self = static_cast<StatusNotifierItem*>(userdata);
  int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
  if (r >= 0) r = sd_bus_message_append(reply, "s", "");
  if (r >= 0) r = appendPixmaps(reply, {});
  if (r >= 0) r = sd_bus_message_append(reply, "ss", self->toolTip_.title.c_str(), self->toolTip_.body.c_str());
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int StatusNotifierItem::ignoreRequest(sd_bus_message* call, void*, sd_bus_error*) noexcept {
  // Scrolling over the figures has nothing to change.
  return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::refuseActivation(sd_bus_message*, void*, sd_bus_error* error) noexcept {
  // The item has no window and cannot pop up a menu of its own: its menu is
  // the exported one. Saying so lets a host that checks the answer open that
  // menu instead of taking the click as done.
  return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED,
                          "Velmora's item is a menu: open the menu the item exports");
}

}  // namespace velmora::tray
