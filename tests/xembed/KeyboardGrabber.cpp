// Holds the X keyboard, as a screen locker or another program's open menu
// does, so that a test can see what a client that then asks for it does.
// Prints "holding" once the grab is held and keeps it until SIGTERM or until
// the display closes.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fputs("cannot open the X display\n", stderr);
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
      xcb_grab_keyboard_reply(
          connection,
          xcb_grab_keyboard(connection, 1, screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
          nullptr),
      &std::free);
  if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) {
    std::fputs("cannot grab the keyboard\n", stderr);
    return 1;
  }
  std::puts("holding");
  std::fflush(stdout);
  // Events until the display closes; SIGTERM ends the process as it is.
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) std::free(event);
  xcb_disconnect(connection);
  return 0;
}
