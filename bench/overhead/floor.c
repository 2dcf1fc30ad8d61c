/* The cheapest reader of the three figures (see figures.h), once a second, one
 * line on standard output. The overhead harness runs it beside Velmora as the
 * floor any such monitor pays. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <time.h>

#include "figures.h"

static struct figureSources sources;

int main(void) {
  if (openFigures(&sources) != 0) {
    perror("open /proc");
    return 1;
  }
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    struct figures f = readFigures(&sources);
    printf("CPU %d%% MEM %d%% DISK %d%%\n", f.cpu, f.memory, f.disk);
    fflush(stdout);
    next.tv_sec += 1;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
    }
  }
}
