/* The least an X system tray icon showing the three figures can cost a
 * desktop: a 22x22 window docked in the tray (XEmbed) that reads the figures
 * once a second (bench/overhead/figures.h) and, in a second in which one moved
 * a bar of its gauge by a pixel, paints the gauge (a bar a figure) into a
 * picture of its own and puts that into the window in one request. One request
 * is one piece of damage: tint2 redraws the icon on each, and six rectangles
 * drawn straight into the window cost it and the X server eight times as
 * much. The picture is put again on Expose, as any X window must. Where the
 * tray offers a visual for its icons (_NET_SYSTEM_TRAY_VISUAL, one with alpha)
 * the window takes it, as the tray asks, with the gaps between the bars
 * see-through.
 *
 * Usage: limit_icon          (on $DISPLAY's screen's tray; SIGTERM ends it) */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <xcb/xcb.h>

#include "../overhead/figures.h"

#define SIZE 22
#define SYSTEM_TRAY_REQUEST_DOCK 0

static xcb_connection_t* x;
static xcb_window_t window;
static xcb_gcontext_t gc;
static uint8_t depth;
/* The window's pixels, as the server takes them (ZPixmap, 32 bits a pixel). */
static uint32_t picture[SIZE * SIZE];
static int swapBytes;
static struct figureSources sources;
static struct figures shown;

static xcb_atom_t atom(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, strlen(name), name), NULL);
  xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
  free(reply);
  return a;
}

/* The gaps between the bars: see-through where the visual has alpha. */
static uint32_t gap = 0x202020, opaque;

/* The rows each bar fills, from the bottom. */
static void heights(const struct figures* f, int filled[3]) {
  const int values[3] = {f->cpu, f->memory, f->disk};
  for (int bar = 0; bar < 3; bar++) filled[bar] = values[bar] > 0 ? values[bar] * SIZE / 100 : 0;
}

static void paint(void) {
  static const uint32_t colours[3] = {0x4c9be8, 0x6cc070, 0xe0a040};
  int filled[3];
  heights(&shown, filled);
  for (int row = 0; row < SIZE; row++) {
    for (int column = 0; column < SIZE; column++) {
      int bar = column / 8, inBar = column % 8 >= 1 && column % 8 <= 6;
      uint32_t pixel = inBar ? opaque | (SIZE - row <= filled[bar] ? colours[bar] : 0x404040) : gap;
      picture[row * SIZE + column] = swapBytes ? __builtin_bswap32(pixel) : pixel;
    }
  }
}

static void show(void) {
  xcb_put_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, SIZE, SIZE, 0, 0, 0, depth, sizeof picture,
                (const uint8_t*)picture);
  xcb_flush(x);
}

/* Whether the server takes pixels of `depth` as 32 bits each. */
static int fourBytesAPixel(const xcb_setup_t* setup) {
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) return f.data->bits_per_pixel == 32;
  return 0;
}

static xcb_window_t trayOf(int screenNumber) {
  char name[32];
  snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", screenNumber);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, atom(name)), NULL);
  xcb_window_t tray = owner ? owner->owner : XCB_NONE;
  free(owner);
  return tray;
}

/* The 32-bit visual the tray offers its icons, or 0. */
static xcb_visualid_t trayVisual(xcb_window_t tray, xcb_screen_t* screen) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      x, xcb_get_property(x, 0, tray, atom("_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 0, 1), NULL);
  xcb_visualid_t offered = 0;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
    offered = *(xcb_visualid_t*)xcb_get_property_value(reply);
  free(reply);
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    if (d.data->depth != 32) continue;
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == offered) return offered;
  }
  return 0;
}

static void dock(xcb_window_t tray) {
  /* _XEMBED_INFO: protocol version 0, mapped. */
  const uint32_t info[2] = {0, 1};
  xcb_atom_t infoAtom = atom("_XEMBED_INFO");
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, infoAtom, infoAtom, 32, 2, info);
  /* WM_NORMAL_HINTS with a least size (PMinSize): trayer sizes its slots from it. */
  const uint32_t hints[18] = {1 << 4, 0, 0, 0, 0, SIZE, SIZE};
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      hints);
  xcb_client_message_event_t request = {0};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = tray;
  request.type = atom("_NET_SYSTEM_TRAY_OPCODE");
  request.data.data32[0] = XCB_CURRENT_TIME;
  request.data.data32[1] = SYSTEM_TRAY_REQUEST_DOCK;
  request.data.data32[2] = window;
  xcb_send_event(x, 0, tray, XCB_EVENT_MASK_NO_EVENT, (const char*)&request);
}

static uint64_t nanoseconds(const struct timespec* t) {
  return (uint64_t)t->tv_sec * 1000000000u + (uint64_t)t->tv_nsec;
}

int main(void) {
  /* A harness that dies without ending the icon still takes it along. */
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (openFigures(&sources) != 0) {
    perror("limit_icon: open /proc");
    return 1;
  }
  int screenNumber;
  x = xcb_connect(NULL, &screenNumber);
  if (xcb_connection_has_error(x)) {
    fprintf(stderr, "limit_icon: cannot open the display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
  for (int i = 0; i < screenNumber; i++) xcb_screen_next(&screens);
  xcb_screen_t* screen = screens.data;
  xcb_window_t tray = trayOf(screenNumber);
  if (tray == XCB_NONE) {
    fprintf(stderr, "limit_icon: no system tray on the screen\n");
    return 1;
  }
  window = xcb_generate_id(x);
  const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_visualid_t visual = trayVisual(tray, screen);
  if (visual) {
    /* A window of another depth than its parent's needs a border pixel and a colour map of its own. */
    xcb_colormap_t colours = xcb_generate_id(x);
    xcb_create_colormap(x, XCB_COLORMAP_ALLOC_NONE, colours, screen->root, visual);
    const uint32_t values[4] = {0, 0, events, colours};
    xcb_create_window(x, 32, window, screen->root, 0, 0, SIZE, SIZE, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    opaque = 0xff000000u;
    gap = 0;
    depth = 32;
  } else {
    depth = screen->root_depth;
    const uint32_t values[2] = {0x202020, events};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, SIZE, SIZE, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  }
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "Limit");
  if (!fourBytesAPixel(xcb_get_setup(x))) {
    fprintf(stderr, "limit_icon: the display does not take %d-bit pixels as 32 bits\n", depth);
    return 1;
  }
  const uint32_t one = 1;
  const int hostMsbFirst = *(const uint8_t*)&one == 0;
  swapBytes = (xcb_get_setup(x)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST) != hostMsbFirst;
  gc = xcb_generate_id(x);
  xcb_create_gc(x, gc, window, 0, NULL);
  shown = readFigures(&sources);
  paint();
  dock(tray);
  xcb_flush(x);

  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  next.tv_sec += 1;
  struct pollfd connection = {xcb_get_file_descriptor(x), POLLIN, 0};
  for (;;) {
    xcb_generic_event_t* event;
    while ((event = xcb_poll_for_event(x))) {
      if ((event->response_type & 0x7f) == XCB_EXPOSE) show();
      free(event);
    }
    if (xcb_connection_has_error(x)) {
      fprintf(stderr, "limit_icon: the display closed\n");
      return 1;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (nanoseconds(&now) >= nanoseconds(&next)) {
      /* A figure's change that moves no bar by a pixel leaves the window as it is. */
      int before[3], after[3];
      heights(&shown, before);
      shown = readFigures(&sources);
      heights(&shown, after);
      if (memcmp(before, after, sizeof before) != 0) {
        paint();
        show();
      }
      next.tv_sec += 1;
      continue;
    }
    int wait = (int)((nanoseconds(&next) - nanoseconds(&now)) / 1000000) + 1;
    if (poll(&connection, 1, wait) < 0 && errno != EINTR) {
      perror("limit_icon: poll");
      return 1;
    }
  }
}
