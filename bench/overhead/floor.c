/* The cheapest reader of the three figures (see figures.h), once a second, one
 * line on standard output. The overhead harness runs it beside Velmora as the
 * floor any such monitor pays.
 *
 * Built with -DFLOOR_EVENT_LOOP (and libsystemd), the same reads and line come
 * from a repeating timer watched by an sd-event loop, as Velmora's do: what the
 * loop's wakeup costs beside a plain sleep. */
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
#include <stdint.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <systemd/sd-event.h>
#include <unistd.h>

static int onTime(sd_event_source* source, int fd, uint32_t revents, void* userdata) {
  (void)source, (void)revents, (void)userdata;
  uint64_t fires;
  if (read(fd, &fires, sizeof fires) == (ssize_t)sizeof fires) printFigures();
  return 0;
}

/* A periodic timerfd watched by a loop of its own, as Velmora's timers are: no
 * re-arming call a wakeup, and no gettid() call a turn as a default loop makes. */
static int run(void) {
  sd_event* event = NULL;
  const struct itimerspec second = {{1, 0}, {1, 0}};
  int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer < 0 || timerfd_settime(timer, 0, &second, NULL) < 0 || sd_event_new(&event) < 0 ||
      sd_event_add_io(event, NULL, timer, EPOLLIN, onTime, NULL) < 0) {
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
