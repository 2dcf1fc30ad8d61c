#include "platform/xembed/XConnection.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux/loop/EventLoop.h"
#include "platform/services/ErrorReport.h"

namespace velmora::xembed {

namespace {

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

std::unique_ptr<XConnection> XConnection::open() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  // libxcb writes to the display's socket with plain writev: a display that
  // closes would end the program by SIGPIPE before the connection could tell
  // of it. Ignored, the write fails and the connection reports its error, which
  // ends the icon in order.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (sigaction(SIGPIPE, &ignore, nullptr) != 0)
    platform::reportErrno(errno, "cannot ignore SIGPIPE; a closing X display may end Velmora abruptly");
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display, &screenNumber);
  if (const int error = xcb_connection_has_error(connection)) {
    platform::reportError("cannot open the X display " + std::string(display) + " (xcb error " + std::to_string(error) +
                          ")");
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) {
    platform::reportError("the X display " + std::string(display) + " has no screen " + std::to_string(screenNumber));
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<XConnection>(new XConnection(connection, screenNumber, screens.data));
}

XConnection::XConnection(xcb_connection_t* connection, int screenNumber, xcb_screen_t* screen)
    : connection_(connection), screenNumber_(screenNumber), screen_(screen) {}

XConnection::~XConnection() {
  readable_.reset();
  turnEnd_.reset();
  xcb_disconnect(connection_);
}

xcb_atom_t XConnection::atom(const std::string& name) const {
  const Owned<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(connection_,
                            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t XConnection::selectionOwner(xcb_atom_t atom) const {
  if (atom == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
  const Owned<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom), nullptr), &std::free);
  return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

void XConnection::attach(linux_platform::EventLoop& loop, std::function<void(const xcb_generic_event_t&)> onEvent,
                         std::function<void()> onClosed) {
  onEvent_ = std::move(onEvent);
  onClosed_ = std::move(onClosed);
  sd_event_source* source = nullptr;
  if (const int r =
          sd_event_add_io(loop.event(), &source, xcb_get_file_descriptor(connection_), EPOLLIN, onReadable, this);
      r < 0) {
    platform::reportErrno(r, "cannot watch the X display");
    return;
  }
  readable_.reset(source);
  // Replies read while a request waited may have brought events along, which
  // no readable descriptor announces: they are taken after every turn, and
  // what the turn asked of the display is sent.
  turnEnd_ = std::make_unique<linux_platform::EndOfTurn>(
      loop,
      [this] {
        if (readable_) drain(false);
      },
      linux_platform::EndOfTurn::Runs::EveryTurn);
  xcb_flush(connection_);
}

int XConnection::onReadable(sd_event_source*, int, uint32_t, void* self) noexcept {
  static_cast<XConnection*>(self)->drain(true);
  return 0;
}

void XConnection::drain(bool read) {
  while (xcb_generic_event_t* event = read ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_)) {
    const Owned<xcb_generic_event_t> owned(event, &std::free);
    if (onEvent_) onEvent_(*owned);
  }
  xcb_flush(connection_);
  if (closed() && readable_) {
    // The turn's end stays, idle, as it may be what runs this.
    readable_.reset();
    if (onClosed_) onClosed_();
  }
}

}  // namespace velmora::xembed
