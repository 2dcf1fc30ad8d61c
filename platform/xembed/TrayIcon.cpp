#include "platform/xembed/TrayIcon.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/services/ErrorReport.h"
#include "platform/tray/Canvas.h"
#include "platform/xembed/XImage.h"

namespace velmora::xembed {

namespace {

constexpr uint32_t requestDock = 0;
// _XEMBED_INFO: protocol version 0, mapped.
constexpr uint32_t xembedInfo[] = {0, 1};
// The size asked for; the tray sets the slot's.
constexpr uint16_t initialSize = 22;
// WM_NORMAL_HINTS asking for at least that size: the flag of a least size
// (PMinSize), then the 17 fields of the ICCCM's WM_SIZE_HINTS.
constexpr uint32_t sizeHints[18] = {1 << 4, 0, 0, 0, 0, initialSize, initialSize};

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// The 32-bit visual the manager offers for icons with alpha, if any.
std::optional<xcb_visualid_t> offeredVisual(xcb_connection_t* c, xcb_window_t manager, xcb_atom_t property) {
  const Owned<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, manager, property, XCB_ATOM_VISUALID, 0, 1), nullptr),
      &std::free);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
  return *static_cast<const xcb_visualid_t*>(xcb_get_property_value(reply.get()));
}

// A colour as a pixel of the screen's own visual (true colour, 8 bits a channel).
uint32_t pixelOf(platform::Rgb color) {
  return (uint32_t{color.red} << 16) | (uint32_t{color.green} << 8) | color.blue;
}

uint8_t depthOf(const xcb_screen_t* screen, xcb_visualid_t visual) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
      if (visuals.data->visual_id == visual) return depths.data->depth;
  return 0;
}

}  // namespace

xcb_window_t announcedTrayManager(const xcb_generic_event_t& event, xcb_atom_t manager, xcb_atom_t selection) {
  if ((event.response_type & ~0x80) != XCB_CLIENT_MESSAGE) return XCB_WINDOW_NONE;
  const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
  // The selection comes second, the manager's window third.
  if (message.type != manager || message.format != 32 || message.data.data32[1] != selection) return XCB_WINDOW_NONE;
  return message.data.data32[2];
}

TrayIcon::TrayIcon(XConnection& connection, linux_platform::EventLoop& loop, std::shared_ptr<platform::StatusItem> item,
                   const tray::DesktopAppearance& appearance)
    : connection_(connection),
      appearance_(appearance),
      item_(std::move(item)),
      renderer_(appearance.appearance(), tray::HostShape::Square),
      popup_(connection, appearance),
      redraw_(loop, [this] { draw(); }),
      selection_(connection.traySelection()),
      opcode_(connection.atom("_NET_SYSTEM_TRAY_OPCODE")),
      manager_(connection.atom("MANAGER")),
      visualAtom_(connection.atom("_NET_SYSTEM_TRAY_VISUAL")),
      xembedInfo_(connection.atom("_XEMBED_INFO")) {
  item_->setChangeHandler([this] { redraw_.schedule(); });
  dock();
}

TrayIcon::~TrayIcon() {
  item_->setChangeHandler(nullptr);
  undock();
}

void TrayIcon::undock() {
  popup_.close();
  xcb_connection_t* c = connection_.get();
  if (gc_ != XCB_NONE) xcb_free_gc(c, gc_);
  if (window_ != XCB_WINDOW_NONE) xcb_destroy_window(c, window_);
  if (colormap_ != XCB_NONE) xcb_free_colormap(c, colormap_);
  gc_ = XCB_NONE, window_ = XCB_WINDOW_NONE, colormap_ = XCB_NONE, size_ = 0;
  trayManager_ = XCB_WINDOW_NONE;
  shown_.forget();
}

void TrayIcon::dock() {
  undock();
  xcb_connection_t* c = connection_.get();
  trayManager_ = connection_.selectionOwner(selection_);
  if (trayManager_ == XCB_WINDOW_NONE) {
    platform::reportError("no system tray on screen " + std::to_string(connection_.screenNumber()) +
                          " of the X display; Velmora docks its icon once one starts");
    return;
  }
  // To hear when this manager goes.
  const uint32_t managerEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_change_window_attributes(c, trayManager_, XCB_CW_EVENT_MASK, managerEvents);
  xcb_screen_t* screen = connection_.screen();
  xcb_visualid_t visual = screen->root_visual;
  depth_ = screen->root_depth;
  if (const auto offered = offeredVisual(c, trayManager_, visualAtom_); offered && depthOf(screen, *offered) == 32) {
    visual = *offered, depth_ = 32;
    colormap_ = xcb_generate_id(c);
    xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap_, screen->root, visual);
  }
  window_ = xcb_generate_id(c);
  const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS;
  if (colormap_ != XCB_NONE) {
    const uint32_t values[] = {0, 0, events, colormap_};
    xcb_create_window(c, depth_, window_, screen->root, 0, 0, initialSize, initialSize, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
  } else {
    const uint32_t values[] = {pixelOf(renderer_.plateColor()), events};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, initialSize, initialSize, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  }
  const std::string name = "Velmora";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(name.size()), name.c_str());
  const char wmClass[] = "velmora\0Velmora";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                      wmClass);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, xembedInfo_, xembedInfo_, 32, 2, xembedInfo);
  // Trays that size their slots from the icon (trayer) take its least size.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                      sizeof sizeHints / sizeof sizeHints[0], sizeHints);
  gc_ = xcb_generate_id(c);
  xcb_create_gc(c, gc_, window_, 0, nullptr);
  size_ = initialSize;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = trayManager_;
  message.type = opcode_;
  message.data.data32[0] = XCB_CURRENT_TIME;
  message.data.data32[1] = requestDock;
  message.data.data32[2] = window_;
  xcb_send_event(c, 0, trayManager_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
}

void TrayIcon::draw() {
  if (window_ == XCB_WINDOW_NONE || size_ <= 0) return;
  // The largest drawn square the slot holds, centred in it, is the only one drawn.
  renderer_.setSlotHeight(size_);
  const std::vector<tray::Pixmap> images = renderer_.render(*item_);
  if (images.empty()) return;
  const tray::Pixmap& picture = images.front();
  const std::optional<platform::Rgb> behind = background();
  if (!shown_.replace(picture, behind, size_)) return;
  // The whole slot in one request: a transparent square shows the bar, or
  // the look's bar colour where the visual has no alpha.
  tray::Canvas slot(size_, size_);
  slot.put(picture, (size_ - picture.width) / 2, (size_ - picture.height) / 2);
  putPicture(connection_.get(), window_, gc_, depth_, std::move(slot).take(), behind, 0, 0);
}

std::optional<platform::Rgb> TrayIcon::background() const {
  // Only the manager's visual with alpha takes a colormap of its own.
  if (colormap_ != XCB_NONE) return std::nullopt;
  return renderer_.plateColor();
}

void TrayIcon::appearanceChanged() {
  renderer_.setAppearance(appearance_.appearance());
  if (window_ != XCB_WINDOW_NONE && colormap_ == XCB_NONE) {
    // Exposed parts show the new colour until they are drawn.
    const uint32_t values[] = {pixelOf(renderer_.plateColor())};
    xcb_change_window_attributes(connection_.get(), window_, XCB_CW_BACK_PIXEL, values);
  }
  redraw_.schedule();
  popup_.redraw();
}

void TrayIcon::openMenu() {
  xcb_connection_t* c = connection_.get();
  const Owned<xcb_translate_coordinates_reply_t> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window_, connection_.screen()->root, 0, 0),
                                      nullptr),
      &std::free);
  if (!at) return;
  popup_.open(item_->menu(), at->dst_x, at->dst_y, size_);
}

void TrayIcon::handle(const xcb_generic_event_t& event) {
  if (popup_.handle(event)) return;
  switch (event.response_type & ~0x80) {
    case XCB_CLIENT_MESSAGE: {
      // A tray may announce the window it already holds the icon in again
      // (polybar does, a moment after its first icon docks): the icon stays,
      // and its menu with it.
      const xcb_window_t announced = announcedTrayManager(event, manager_, selection_);
      if (announced != XCB_WINDOW_NONE && !(window_ != XCB_WINDOW_NONE && announced == trayManager_)) dock();
      break;
    }
    case XCB_DESTROY_NOTIFY:
      if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == trayManager_ && trayManager_) {
        platform::reportError("the system tray went away; Velmora docks its icon again once one starts");
        undock();
      }
      break;
    case XCB_CONFIGURE_NOTIFY: {
      const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
      if (configure.window != window_) break;
      const int size = std::min(configure.width, configure.height);
      if (size != size_) size_ = size, draw();
      break;
    }
    case XCB_EXPOSE:
      if (reinterpret_cast<const xcb_expose_event_t&>(event).window != window_) break;
      shown_.forget();
      draw();
      break;
    case XCB_BUTTON_PRESS: {
      const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
      if (press.event == window_ && (press.detail == 1 || press.detail == 3)) openMenu();
      break;
    }
    default: break;
  }
}

}  // namespace velmora::xembed
