/* The three figures as the bench's bare readers take them, once a second:
 * CPU, memory and home-volume disk usage as whole percentages.
 *
 * CPU: busy share of the summary "cpu" line of /proc/stat since the last read.
 * Memory: (MemTotal - Inactive(file)) / MemTotal from /proc/meminfo.
 * Disk: (blocks - blocks available) / blocks of statvfs on $HOME.
 *
 * A header of static functions, so that each reader stays one C file built
 * with one compiler call. */
#ifndef VELMORA_BENCH_FIGURES_H
#define VELMORA_BENCH_FIGURES_H

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <unistd.h>

struct figures {
  int cpu, memory, disk;
};

struct figureSources {
  int stat, meminfo;
  const char* home;
  unsigned long long busy, total;
  char buffer[8192];
};

/* Reads the start of a proc file into the sources' buffer through an open descriptor. */
static int readStart(struct figureSources* s, int fd) {
  ssize_t n = pread(fd, s->buffer, sizeof s->buffer - 1, 0);
  if (n < 0) return -1;
  s->buffer[n] = '\0';
  return 0;
}

static int cpuPercent(struct figureSources* s) {
  unsigned long long f[8] = {0};
  if (readStart(s, s->stat) != 0 || sscanf(s->buffer, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &f[0], &f[1],
                                           &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]) < 4)
    return -1;
  unsigned long long busy = f[0] + f[1] + f[2] + f[5] + f[6] + f[7];
  unsigned long long total = busy + f[3] + f[4];
  unsigned long long dTotal = total - s->total, dBusy = busy - s->busy;
  s->busy = busy;
  s->total = total;
  return dTotal ? (int)(100 * dBusy / dTotal) : 0;
}

static unsigned long long meminfoField(const char* text, const char* name) {
  const char* at = strstr(text, name);
  return at ? strtoull(at + strlen(name), NULL, 10) : 0;
}

static int memoryPercent(struct figureSources* s) {
  if (readStart(s, s->meminfo) != 0) return -1;
  unsigned long long total = meminfoField(s->buffer, "MemTotal:");
  unsigned long long inactive = meminfoField(s->buffer, "\nInactive(file):");
  return total ? (int)(100 * (total - inactive) / total) : -1;
}

static int diskPercent(const char* home) {
  struct statvfs v;
  if (statvfs(home, &v) != 0 || v.f_blocks == 0) return -1;
  return (int)(100 * (v.f_blocks - v.f_bavail) / v.f_blocks);
}

/* Opens the proc files; 0, or -1 with errno set (the caller says which). */
static int openFigures(struct figureSources* s) {
  memset(s, 0, sizeof *s);
  s->home = getenv("HOME");
  if (!s->home || !*s->home) s->home = "/";
  s->stat = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (s->stat < 0) return -1;
  s->meminfo = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  return s->meminfo < 0 ? -1 : 0;
}

static struct figures readFigures(struct figureSources* s) {
  struct figures f = {cpuPercent(s), memoryPercent(s), diskPercent(s->home)};
  return f;
}

#endif
