/* A panel's side of the tray for the overhead harness: it owns the
 * StatusNotifierWatcher name on its bus, takes the items that register and
 * reads them as a panel does, in one of two ways:
 *
 *   panel each-second    the item's IconPixmap once a second
 *   panel every-signal   all of the item's properties (GetAll) after every
 *                        New* signal it sends, and once when it registers
 *   panel each-burst     the same once a burst of signals is over (10 ms
 *                        after its last one), as waybar 0.9 does
 *
 * It also owns a host's name, as panels do. A last argument renames the
 * process (panel every-signal waybar): items that tell panels apart by the
 * program that shows them then see that panel.
 *
 * On SIGUSR1 it prints one line of totals so far: the signals the items sent,
 * the bursts they came in (signals less than 100 ms apart: one change), the
 * reads and the payload bytes those reads carried (the bytes of every value in
 * the replies: pixmap data, strings, numbers). The harness reads the
 * line at the start and end of each window. SIGTERM ends it. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include "bus_loop.h"

#define WATCHER "org.kde.StatusNotifierWatcher"
#define ITEM_INTERFACE "org.kde.StatusNotifierItem"
#define MAX_ITEMS 8

struct item {
  char service[256];
  char path[256];
};

static sd_bus* bus;
static int everySignal, eachBurst;
static sd_event_source* burstOver;
static struct item items[MAX_ITEMS];
static int itemCount;
static unsigned long long signals, bursts, reads, bytes;
static uint64_t lastSignal;

/* The payload bytes of everything left in the current container of `m`. */
static int countValues(sd_bus_message* m, unsigned long long* total) {
  for (;;) {
    char type;
    const char* contents;
    int r = sd_bus_message_peek_type(m, &type, &contents);
    if (r <= 0) return r;
    if (type == SD_BUS_TYPE_ARRAY && strcmp(contents, "y") == 0) {
      const void* data;
      size_t size;
      if ((r = sd_bus_message_read_array(m, 'y', &data, &size)) < 0) return r;
      *total += size;
    } else if (type == SD_BUS_TYPE_ARRAY || type == SD_BUS_TYPE_VARIANT || type == SD_BUS_TYPE_STRUCT ||
               type == SD_BUS_TYPE_DICT_ENTRY) {
      if ((r = sd_bus_message_enter_container(m, type, contents)) < 0) return r;
      if ((r = countValues(m, total)) < 0) return r;
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    } else {
      union {
        const char* text;
        unsigned long long number;
      } value;
      if ((r = sd_bus_message_read_basic(m, type, &value)) < 0) return r;
      *total += (type == 's' || type == 'o' || type == 'g') ? strlen(value.text) : 4;
    }
  }
}

static int onReply(sd_bus_message* reply, void* userdata, sd_bus_error* error) {
  (void)userdata;
  (void)error;
  if (sd_bus_message_is_method_error(reply, NULL)) return 0;
  unsigned long long total = 0;
  if (countValues(reply, &total) >= 0) {
    reads++;
    bytes += total;
  }
  return 0;
}

static void readItem(const struct item* item) {
  int r = everySignal || eachBurst
              ? sd_bus_call_method_async(bus, NULL, item->service, item->path, "org.freedesktop.DBus.Properties",
                                         "GetAll", onReply, NULL, "s", ITEM_INTERFACE)
              : sd_bus_call_method_async(bus, NULL, item->service, item->path, "org.freedesktop.DBus.Properties", "Get",
                                         onReply, NULL, "ss", ITEM_INTERFACE, "IconPixmap");
  if (r < 0) fprintf(stderr, "panel: cannot read %s: %s\n", item->service, strerror(-r));
}

static int onItemSignal(sd_bus_message* signal, void* userdata, sd_bus_error* error) {
  (void)error;
  const char* member = sd_bus_message_get_member(signal);
  if (!member || (strncmp(member, "New", 3) != 0 && strncmp(member, "XAyatanaNew", 11) != 0)) return 0;
  signals++;
  uint64_t now = 0;
  sd_event_now(sd_bus_get_event(bus), CLOCK_MONOTONIC, &now);
  if (bursts == 0 || now - lastSignal > 100000) bursts++;
  lastSignal = now;
  if (everySignal) readItem(userdata);
  if (eachBurst) {
    sd_event_source_set_userdata(burstOver, userdata);
    sd_event_source_set_time(burstOver, now + 10000);
    sd_event_source_set_enabled(burstOver, SD_EVENT_ONESHOT);
  }
  return 0;
}

static int onBurstOver(sd_event_source* source, uint64_t usec, void* userdata) {
  (void)source;
  (void)usec;
  readItem(userdata);
  return 0;
}

static int registerItem(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  (void)userdata;
  (void)error;
  const char* name;
  int r = sd_bus_message_read(call, "s", &name);
  if (r < 0) return r;
  if (itemCount == MAX_ITEMS) return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_LIMITS_EXCEEDED, "too many items");
  /* Items name themselves by bus name or by object path on their own connection. */
  struct item* item = &items[itemCount++];
  const char* sender = sd_bus_message_get_sender(call);
  snprintf(item->service, sizeof item->service, "%s", name[0] == '/' ? sender : name);
  snprintf(item->path, sizeof item->path, "%s", name[0] == '/' ? name : "/StatusNotifierItem");
  r = sd_bus_match_signal(bus, NULL, sender, item->path, ITEM_INTERFACE, NULL, onItemSignal, item);
  if (r < 0) fprintf(stderr, "panel: cannot follow %s: %s\n", item->service, strerror(-r));
  sd_bus_emit_signal(bus, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered", "s", name);
  if (everySignal || eachBurst) readItem(item);
  return sd_bus_reply_method_return(call, "");
}

static int registerHost(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  (void)userdata;
  (void)error;
  return sd_bus_reply_method_return(call, "");
}

static int property(sd_bus* b, const char* path, const char* interface, const char* name, sd_bus_message* reply,
                    void* userdata, sd_bus_error* error) {
  (void)b;
  (void)path;
  (void)interface;
  (void)userdata;
  (void)error;
  if (strcmp(name, "IsStatusNotifierHostRegistered") == 0) return sd_bus_message_append(reply, "b", 1);
  if (strcmp(name, "ProtocolVersion") == 0) return sd_bus_message_append(reply, "i", 0);
  int r = sd_bus_message_open_container(reply, 'a', "s");
  for (int i = 0; r >= 0 && i < itemCount; i++) r = sd_bus_message_append(reply, "s", items[i].service);
  return r < 0 ? r : sd_bus_message_close_container(reply);
}

static const sd_bus_vtable watcherVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", registerItem, 0),
    SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", registerHost, 0),
    SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", property, 0, 0),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", property, 0, 0),
    SD_BUS_PROPERTY("ProtocolVersion", "i", property, 0, 0),
    SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
    SD_BUS_VTABLE_END,
};

static int onSecond(sd_event_source* source, uint64_t usec, void* userdata) {
  (void)userdata;
  for (int i = 0; i < itemCount; i++) readItem(&items[i]);
  int r = sd_event_source_set_time(source, usec + 1000000);
  return r < 0 ? r : sd_event_source_set_enabled(source, SD_EVENT_ON);
}

static int onTotals(sd_event_source* source, const struct signalfd_siginfo* info, void* userdata) {
  (void)source;
  (void)info;
  (void)userdata;
  printf("signals %llu bursts %llu reads %llu bytes %llu\n", signals, bursts, reads, bytes);
  fflush(stdout);
  return 0;
}

static int fail(const char* what, int r) {
  fprintf(stderr, "panel: %s: %s\n", what, strerror(-r));
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 ||
      (strcmp(argv[1], "each-second") != 0 && strcmp(argv[1], "every-signal") != 0 &&
       strcmp(argv[1], "each-burst") != 0)) {
    fprintf(stderr, "usage: panel each-second|every-signal|each-burst [process-name]\n");
    return 2;
  }
  everySignal = strcmp(argv[1], "every-signal") == 0;
  eachBurst = strcmp(argv[1], "each-burst") == 0;
  if (argc == 3) prctl(PR_SET_NAME, argv[2]);
  /* A harness that dies without ending the panel still takes it along. */
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  sd_event* event;
  const char* failed;
  int r;
  if ((r = openBusLoop(&event, &bus, onTotals, &failed)) < 0) return fail(failed, r);
  if ((r = sd_bus_add_object_vtable(bus, NULL, "/StatusNotifierWatcher", WATCHER, watcherVtable, NULL)) < 0)
    return fail("watcher object", r);
  if ((r = sd_bus_request_name(bus, WATCHER, 0)) < 0) return fail("watcher name", r);
  char host[64];
  snprintf(host, sizeof host, "org.kde.StatusNotifierHost-%d-1", (int)getpid());
  if ((r = sd_bus_request_name(bus, host, 0)) < 0) return fail("host name", r);
  if (eachBurst && (r = sd_event_add_time(event, &burstOver, CLOCK_MONOTONIC, UINT64_MAX, 0, onBurstOver, NULL)) < 0)
    return fail("timer", r);
  if (!everySignal && !eachBurst) {
    uint64_t now;
    sd_event_now(event, CLOCK_MONOTONIC, &now);
    if ((r = sd_event_add_time(event, NULL, CLOCK_MONOTONIC, now + 1000000, 0, onSecond, NULL)) < 0)
      return fail("timer", r);
  }
  printf("watching\n");
  fflush(stdout);
  r = sd_event_loop(event);
  sd_bus_flush_close_unref(bus);
  sd_event_unref(event);
  return r < 0 ? fail("event loop", r) : 0;
}
