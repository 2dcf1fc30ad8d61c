/* The event loop and session bus of the bench's bare bus programs (the
 * overhead harness's panel, the desktop benchmark's limit item): SIGTERM and
 * SIGINT end the loop; SIGUSR1, where a program prints its counts on it,
 * calls `onTotals`. A header of one static function, so that each program
 * stays one C file built with one compiler call. */
#ifndef VELMORA_BENCH_BUS_LOOP_H
#define VELMORA_BENCH_BUS_LOOP_H

#include <signal.h>
#include <stddef.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

/* 0, or a negative errno with `*failed` naming what could not be set up. */
static int openBusLoop(sd_event** event, sd_bus** bus, sd_event_signal_handler_t onTotals, const char** failed) {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  if (onTotals) sigaddset(&mask, SIGUSR1);
  sigprocmask(SIG_BLOCK, &mask, NULL);
  int r;
  if ((r = sd_event_default(event)) < 0) return *failed = "event loop", r;
  if ((r = sd_bus_open_user(bus)) < 0) return *failed = "session bus", r;
  if ((r = sd_event_add_signal(*event, NULL, SIGTERM, NULL, NULL)) < 0 ||
      (r = sd_event_add_signal(*event, NULL, SIGINT, NULL, NULL)) < 0 ||
      (onTotals && (r = sd_event_add_signal(*event, NULL, SIGUSR1, onTotals, NULL)) < 0))
    return *failed = "signals", r;
  if ((r = sd_bus_attach_event(*bus, *event, SD_EVENT_PRIORITY_NORMAL)) < 0) return *failed = "attach the bus", r;
  sd_bus_set_exit_on_disconnect(*bus, 1);
  return 0;
}

#endif
