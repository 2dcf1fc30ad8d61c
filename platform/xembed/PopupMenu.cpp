#include "platform/xembed/PopupMenu.h"

#include <X11/keysym.h>

#include <string>

#include "platform/services/ErrorReport.h"
#include "platform/xembed/MenuPicture.h"
#include "platform/xembed/XImage.h"

namespace velmora::xembed {

namespace {

// Why the X server refused a grab, from its reply (null: no reply at all).
template <class GrabReply>
std::string grabFailure(const GrabReply* reply) {
  if (!reply) return "the X server gave no answer";
  switch (reply->status) {
    case XCB_GRAB_STATUS_ALREADY_GRABBED: return "another program holds it";
    case XCB_GRAB_STATUS_FROZEN: return "another program froze it";
    case XCB_GRAB_STATUS_NOT_VIEWABLE: return "the menu is not on the screen";
    default: return "the X server refused, status " + std::to_string(reply->status);
  }
}

}  // namespace

PopupMenu::PopupMenu(XConnection& connection, const tray::DesktopAppearance& appearance)
    : connection_(connection),
      appearance_(appearance),
      keySymbols_(xcb_key_symbols_alloc(connection.get()), &xcb_key_symbols_free) {}

PopupMenu::~PopupMenu() { close(); }

void PopupMenu::open(std::shared_ptr<platform::Menu> menu, int iconX, int iconY, int iconSize) {
  close();
  if (!menu || menu->items().empty()) return;
  menu_ = std::move(menu);
  geometry_.emplace(*menu_);
  selection_.emplace(*menu_);
  xcb_connection_t* c = connection_.get();
  xcb_screen_t* screen = connection_.screen();
  const MenuGeometry::Origin at =
      geometry_->place(iconX, iconY, iconSize, screen->width_in_pixels, screen->height_in_pixels);
  window_ = xcb_generate_id(c);
  const uint32_t values[] = {1, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<int16_t>(at.x),
                    static_cast<int16_t>(at.y), MenuGeometry::width, static_cast<uint16_t>(geometry_->height()), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                    values);
  gc_ = xcb_generate_id(c);
  xcb_create_gc(c, gc_, window_, 0, nullptr);
  xcb_map_window(c, window_);
  redraw();
  // Held while open, so that a click elsewhere or Esc reaches the menu.
  const auto pointer = xcb_grab_pointer(
      c, 1, window_, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME);
  const auto keyboard = xcb_grab_keyboard(c, 1, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  std::unique_ptr<xcb_grab_pointer_reply_t, decltype(&std::free)> pointerReply(
      xcb_grab_pointer_reply(c, pointer, nullptr), &std::free);
  std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> keyboardReply(
      xcb_grab_keyboard_reply(c, keyboard, nullptr), &std::free);
  // Without the pointer a click elsewhere would never close the menu, so it
  // closes at once; without the keyboard it still works with the pointer.
  // Each is said once: a program that holds one may hold it all along.
  if (!pointerReply || pointerReply->status != XCB_GRAB_STATUS_SUCCESS) {
    if (!pointerRefusalSaid_)
      platform::reportError("the menu cannot hold the pointer (" + grabFailure(pointerReply.get()) +
                            "), so it closes again; click the icon once more");
    pointerRefusalSaid_ = true;
    close();
    return;
  }
  if ((!keyboardReply || keyboardReply->status != XCB_GRAB_STATUS_SUCCESS) && !keyboardRefusalSaid_) {
    platform::reportError("the menu cannot hold the keyboard (" + grabFailure(keyboardReply.get()) +
                          "): Esc and the arrow keys do not reach it, the pointer does");
    keyboardRefusalSaid_ = true;
  }
  // While open, a switch that changes shows its new state.
  menu_->setItemChangeHandler([this](const platform::MenuItem&) { redraw(); });
}

void PopupMenu::close() {
  if (window_ == XCB_WINDOW_NONE) return;
  xcb_connection_t* c = connection_.get();
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
  xcb_free_gc(c, gc_);
  xcb_destroy_window(c, window_);
  window_ = XCB_WINDOW_NONE;
  menu_->setItemChangeHandler(nullptr);
  selection_.reset();
  geometry_.reset();
  menu_.reset();
}

void PopupMenu::redraw() {
  if (!isOpen()) return;
  putPicture(connection_.get(), window_, gc_, connection_.screen()->root_depth,
             drawMenu(*menu_, *geometry_, selection_->index(), appearance_.appearance()), platform::Rgb{}, 0, 0);
}

void PopupMenu::highlight(std::optional<std::size_t> index) {
  if (!index || !terminal::MenuSelection::canPick(*menu_->items()[*index]) || selection_->index() == index) return;
  selection_->select(*index);
  redraw();
}

void PopupMenu::pick(std::size_t index) {
  const std::shared_ptr<platform::MenuItem> item = menu_->items()[index];
  if (!terminal::MenuSelection::canPick(*item)) return;
  close();
  item->perform();
}

bool PopupMenu::handle(const xcb_generic_event_t& event) {
  if (!isOpen()) return false;
  switch (event.response_type & ~0x80) {
    case XCB_EXPOSE:
      if (reinterpret_cast<const xcb_expose_event_t&>(event).window != window_) return false;
      redraw();
      return true;
    case XCB_MOTION_NOTIFY: {
      const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
      if (motion.event != window_) return false;
      highlight(geometry_->itemAt(motion.event_x, motion.event_y));
      return true;
    }
    case XCB_BUTTON_PRESS: {
      // A press outside the menu closes it; one inside waits for its release.
      const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
      if (press.event != window_ || !geometry_->itemAt(press.event_x, press.event_y)) close();
      return true;
    }
    case XCB_BUTTON_RELEASE: {
      const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
      if (release.event != window_) return true;
      if (const auto index = geometry_->itemAt(release.event_x, release.event_y)) pick(*index);
      return true;
    }
    case XCB_KEY_PRESS: {
      auto& key = const_cast<xcb_key_press_event_t&>(reinterpret_cast<const xcb_key_press_event_t&>(event));
      switch (xcb_key_press_lookup_keysym(keySymbols_.get(), &key, 0)) {
        case XK_Escape: close(); break;
        case XK_Up: selection_->moveUp(), redraw(); break;
        case XK_Down: selection_->moveDown(), redraw(); break;
        case XK_Return:
        case XK_KP_Enter:
          if (const auto index = selection_->index()) pick(*index);
          break;
        default: break;
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace velmora::xembed
