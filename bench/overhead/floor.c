/* The cheapest reader of the three figures: CPU, memory and home-volume disk
 * usage, once a second, one line on standard output. The overhead harness runs
 * it beside Velmora as the floor any such monitor pays.
 *
 * CPU: busy share of the summary "cpu" line of /proc/stat since the last second.
 * Memory: (MemTotal - Inactive(file)) / MemTotal from /proc/meminfo.
 * Disk: (blocks - blocks available) / blocks of statvfs on $HOME.
 *
 * Built with -DFLOOR_EVENT_LOOP (and libsystemd), the same reads and line come
 * from a repeating timer of an sd-event loop, as Velmora's do: what the loop's
 * wakeup costs beside a plain sleep. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static char buffer[8192];

/* Reads the start of a proc file into `buffer` through an open descriptor. */
static int readStart(int fd) {
  ssize_t n = pread(fd, buffer, sizeof buffer - 1, 0);
  if (n < 0) return -1;
  buffer[n] = '\0';
  return 0;
}

static int cpuPercent(int fd, unsigned long long* prevBusy, unsigned long long* prevTotal) {
  unsigned long long f[8] = {0};
  if (readStart(fd) != 0 || sscanf(buffer, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &f[0], &f[1], &f[2], &f[3],
                                   &f[4], &f[5], &f[6], &f[7]) < 4)
    return -1;
  unsigned long long busy = f[0] + f[1] + f[2] + f[5] + f[6] + f[7];
  unsigned long long total = busy + f[3] + f[4];
  unsigned long long dTotal = total - *prevTotal, dBusy = busy - *prevBusy;
  *prevBusy = busy;
  *prevTotal = total;
  return dTotal ? (int)(100 * dBusy / dTotal) : 0;
}

static unsigned long long meminfoField(const char* name) {
  const char* at = strstr(buffer, name);
  return at ? strtoull(at + strlen(name), NULL, 10) : 0;
}

static int memoryPercent(int fd) {
  if (readStart(fd) != 0) return -1;
  unsigned long long total = meminfoField("MemTotal:");
  unsigned long long inactive = meminfoField("\nInactive(file):");
  return total ? (int)(100 * (total - inactive) / total) : -1;
}

static int diskPercent(const char* home) {
  struct statvfs s;
  if (statvfs(home, &s) != 0 || s.f_blocks == 0) return -1;
  return (int)(100 * (s.f_blocks - s.f_bavail) / s.f_blocks);
}

static const char* home;
static int stat, meminfo;
static unsigned long long busy, total;

static void printFigures(void) {
  printf("CPU %d%% MEM %d%% DISK %d%%\n", cpuPercent(stat, &busy, &total), memoryPercent(meminfo), diskPercent(home));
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
  if (sd_event_default(&event) < 0 || sd_event_now(event, CLOCK_MONOTONIC, &now) < 0 ||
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
  home = getenv("HOME");
  if (!home || !*home) home = "/";
  stat = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  meminfo = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (stat < 0 || meminfo < 0) {
    perror("open /proc");
    return 1;
  }
  return run();
}
