/* The cheapest reader of the three figures: CPU, memory and home-volume disk
 * usage, once a second, one line on standard output. The overhead harness runs
 * it beside Velmora as the floor any such monitor pays.
 *
 * CPU: busy share of the summary "cpu" line of /proc/stat since the last second.
 * Memory: (MemTotal - Inactive(file)) / MemTotal from /proc/meminfo.
 * Disk: (blocks - blocks available) / blocks of statvfs on $HOME. */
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

int main(void) {
  const char* home = getenv("HOME");
  if (!home || !*home) home = "/";
  int stat = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  int meminfo = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (stat < 0 || meminfo < 0) {
    perror("open /proc");
    return 1;
  }
  unsigned long long busy = 0, total = 0;
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    printf("CPU %d%% MEM %d%% DISK %d%%\n", cpuPercent(stat, &busy, &total), memoryPercent(meminfo), diskPercent(home));
    fflush(stdout);
    next.tv_sec += 1;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
    }
  }
}
