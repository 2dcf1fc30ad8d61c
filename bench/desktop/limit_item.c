/* The least a StatusNotifierItem showing the three figures can cost a desktop:
 * it reads them once a second (bench/overhead/figures.h) and, in a second in
 * which one changed, redraws one 22x22 gauge (a bar a figure) and sends one
 * NewIcon. It serves that pixmap and the few properties a host needs to show
 * an item at all: Id, Category, Status, Title and a tool tip with the figures.
 *
 * Built with -DWIDTH=W -DHEIGHT=H, the gauge is W x H instead: what carrying a
 * picture of another item's size costs the same panel. Built with
 * -DTOOL_TIP_SIGNAL, it sends NewToolTip after each NewIcon too: what keeping
 * the tool tip current costs a panel that takes it only on its signal.
 *
 * Usage: limit_item          (on the session bus; SIGTERM ends it) */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include "../overhead/bus_loop.h"
#include "../overhead/figures.h"

#ifndef WIDTH
#define WIDTH 22
#endif
#ifndef HEIGHT
#define HEIGHT 22
#endif
/* Three bars, each with 2 px around it: 6 px in 8 at 22x22. */
#define BAR ((WIDTH + 2) / 3)
#define ITEM_PATH "/StatusNotifierItem"
#define ITEM_INTERFACE "org.kde.StatusNotifierItem"

static sd_bus* bus;
static struct figureSources sources;
static struct figures shown = {-2, -2, -2};
/* ARGB32 in network byte order, as the protocol carries it. */
static uint8_t pixmap[WIDTH * HEIGHT * 4];

static void paint(void) {
  static const uint32_t colours[3] = {0xff4c9be8, 0xff6cc070, 0xffe0a040};
  const int values[3] = {shown.cpu, shown.memory, shown.disk};
  for (int y = 0; y < HEIGHT; y++) {
    for (int x = 0; x < WIDTH; x++) {
      /* Filled from the bottom. */
      int bar = x / BAR, inBar = x % BAR >= 1 && x % BAR <= BAR - 2;
      int filled = values[bar] > 0 ? values[bar] * HEIGHT / 100 : 0;
      uint32_t argb = inBar ? (HEIGHT - y <= filled ? colours[bar] : 0x40808080) : 0;
      uint8_t* p = &pixmap[(y * WIDTH + x) * 4];
      p[0] = argb >> 24, p[1] = argb >> 16, p[2] = argb >> 8, p[3] = argb;
    }
  }
}

static int property(sd_bus* b, const char* path, const char* interface, const char* name, sd_bus_message* reply,
                    void* userdata, sd_bus_error* error) {
  (void)b, (void)path, (void)interface, (void)userdata, (void)error;
  if (strcmp(name, "Id") == 0) return sd_bus_message_append(reply, "s", "velmora-limit");
  if (strcmp(name, "Category") == 0) return sd_bus_message_append(reply, "s", "SystemServices");
  if (strcmp(name, "Status") == 0) return sd_bus_message_append(reply, "s", "Active");
  if (strcmp(name, "Title") == 0) return sd_bus_message_append(reply, "s", "Limit");
  if (strcmp(name, "ToolTip") == 0) {
    char text[64];
    snprintf(text, sizeof text, "CPU %d%% MEM %d%% DISK %d%%", shown.cpu, shown.memory, shown.disk);
    return sd_bus_message_append(reply, "(sa(iiay)ss)", "", 0, "Limit", text);
  }
  /* IconPixmap: one picture. */
  int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
  if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "iiay");
  if (r >= 0) r = sd_bus_message_append(reply, "ii", WIDTH, HEIGHT);
  if (r >= 0) r = sd_bus_message_append_array(reply, 'y', pixmap, sizeof pixmap);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r < 0 ? r : sd_bus_message_close_container(reply);
}

static const sd_bus_vtable itemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Id", "s", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Category", "s", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", property, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", property, 0, 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
#ifdef TOOL_TIP_SIGNAL
    SD_BUS_SIGNAL("NewToolTip", "", 0),
#endif
    SD_BUS_VTABLE_END,
};

static int onSecond(sd_event_source* source, uint64_t usec, void* userdata) {
  (void)userdata;
  struct figures now = readFigures(&sources);
  if (now.cpu != shown.cpu || now.memory != shown.memory || now.disk != shown.disk) {
    shown = now;
    paint();
    int r = sd_bus_emit_signal(bus, ITEM_PATH, ITEM_INTERFACE, "NewIcon", "");
    if (r < 0) fprintf(stderr, "limit_item: cannot send NewIcon: %s\n", strerror(-r));
#ifdef TOOL_TIP_SIGNAL
    r = sd_bus_emit_signal(bus, ITEM_PATH, ITEM_INTERFACE, "NewToolTip", "");
    if (r < 0) fprintf(stderr, "limit_item: cannot send NewToolTip: %s\n", strerror(-r));
#endif
  }
  int r = sd_event_source_set_time(source, usec + 1000000);
  return r < 0 ? r : sd_event_source_set_enabled(source, SD_EVENT_ON);
}

static int fail(const char* what, int r) {
  fprintf(stderr, "limit_item: %s: %s\n", what, strerror(-r));
  return 1;
}

int main(void) {
  /* A harness that dies without ending the item still takes it along. */
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (openFigures(&sources) != 0) return fail("open /proc", -errno);
  sd_event* event;
  const char* failed;
  int r;
  if ((r = openBusLoop(&event, &bus, NULL, &failed)) < 0) return fail(failed, r);
  /* The first figures, so that the first read already shows a gauge. */
  shown = readFigures(&sources);
  paint();
  if ((r = sd_bus_add_object_vtable(bus, NULL, ITEM_PATH, ITEM_INTERFACE, itemVtable, NULL)) < 0)
    return fail("item object", r);
  char name[64];
  snprintf(name, sizeof name, "org.kde.StatusNotifierItem-%d-1", (int)getpid());
  if ((r = sd_bus_request_name(bus, name, 0)) < 0) return fail("item name", r);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  r = sd_bus_call_method(bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem", &error, NULL, "s", name);
  if (r < 0) {
    fprintf(stderr, "limit_item: cannot register: %s\n", error.message ? error.message : strerror(-r));
    sd_bus_error_free(&error);
    return 1;
  }
  uint64_t now;
  sd_event_now(event, CLOCK_MONOTONIC, &now);
  if ((r = sd_event_add_time(event, NULL, CLOCK_MONOTONIC, now + 1000000, 0, onSecond, NULL)) < 0)
    return fail("timer", r);
  r = sd_event_loop(event);
  sd_bus_flush_close_unref(bus);
  sd_event_unref(event);
  return r < 0 ? fail("event loop", r) : 0;
}
