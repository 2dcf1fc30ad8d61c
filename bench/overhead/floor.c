/* The cheapest reader of the three figures (see figures.h), once a second, one
 * line on standard output. The overhead harness runs it beside Velmora as the
 * floor any such monitor pays.
 *
 * Built with -DFLOOR_EVENT_LOOP (and libsystemd), the same reads and line come
 * from a repeating timer of an sd-event loop, as Velmora's do: what the loop's
 * wakeup costs beside a plain sleep. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <time.h>

#include "figures.h"

static struct figureSources sources;

static void printFigures(void) {
  struct figures f = readFigures(&sources);
  printf("CPU %d%% MEM %d%% DISK %d%%\n", f.cpu, f.memory, f.disk);
  fflush(stdout);
}

#ifdef FLOOR_EVENT_LOOP
#include <systemd/sd-event.h>

static int onTime(sd_event_source* source, uint64_t usec, void* userdata) {
  (void)userdata;
  printFigures();
  return sd_event_source_set_time(source, usec + 1000000);
}

static int run(void) {
  sd_event* event = NULL;
  sd_event_source* timer = NULL;
  uint64_t now = 0;
  /* A loop of its own, as Velmora's: a default loop checks its thread with a
   * gettid() call at every turn. */
  if (sd_event_new(&event) < 0 || sd_event_now(event, CLOCK_MONOTONIC, &now) < 0 ||
      sd_event_add_time(event, &timer, CLOCK_MONOTONIC, now + 1000000, 5000, onTime, NULL) < 0 ||
      sd_event_source_set_enabled(timer, SD_EVENT_ON) < 0) {
    fputs("cannot set up the event loop\n", stderr);
    return 1;
  }
  return sd_event_loop(event) < 0;
}
#else
static int run(void) {
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    printFigures();
    next.tv_sec += 1;
    int r;
    while ((r = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL)) == EINTR) {
    }
    if (r != 0) {
      fprintf(stderr, "clock_nanosleep: %s\n", strerror(r));
      return 1;
    }
  }
}
#endif

int main(void) {
  if (openFigures(&sources) != 0) {
    perror("open /proc");
    return 1;
  }
  return run();
}
