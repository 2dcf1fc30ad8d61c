/* The load of a desktop in use, for the overhead harness: one core busy for a
 * random part of each second, so that the machine's CPU figure changes most
 * seconds. The parts come from a fixed seed, so every run sees the same load.
 * Given PHASE (nanoseconds), its seconds start where the monotonic clock's
 * nanoseconds are PHASE, so that a reader sampling at a known point of the
 * second sees each second's part whole; else they start at once.
 *
 * Usage: busy SEED [PHASE] */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <time.h>

static uint64_t nanoseconds(const struct timespec* t) {
  return (uint64_t)t->tv_sec * 1000000000u + (uint64_t)t->tv_nsec;
}

int main(int argc, char** argv) {
  /* A harness that dies without ending the load still takes it along. */
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  uint64_t state = argc > 1 ? strtoull(argv[1], NULL, 10) : 1;
  if (state == 0) state = 1;
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  if (argc > 2) {
    const long phase = (long)(strtoull(argv[2], NULL, 10) % 1000000000u);
    if (next.tv_nsec > phase) next.tv_sec += 1;
    next.tv_nsec = phase;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
    }
  }
  for (;;) {
    /* xorshift64: small, and the same sequence on every machine. */
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const uint64_t busyUntil = nanoseconds(&next) + state % 1000000000u;
    struct timespec now;
    do clock_gettime(CLOCK_MONOTONIC, &now);
    while (nanoseconds(&now) < busyUntil);
    next.tv_sec += 1;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
    }
  }
}
