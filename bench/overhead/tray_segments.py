#!/usr/bin/env python3
"""Where a second of Velmora's X tray icon goes, next to the limit icon's: both
docked side by side in one X system tray under Xvfb (trayer, tint2, polybar or
i3bar, started as the tests start them), while bench/overhead/busy.c changes
the figures most seconds. After --settle seconds the sys_enter and sys_exit
events of the two items are traced for --seconds, and for each it prints its
on-CPU time a second (schedstat), the time inside system calls other than the
waits, the user time between them, and per kind of call and per stretch
between two calls how often a second they came and their median, as
bench/overhead/syscall_segments.py does for the terminal bar. A wait is a call
that slept: poll, epoll_wait or any other that took over a millisecond.

Side by side the two share the tray, the X server and the state of the
machine, which windows one after the other do not; a program's on-CPU time
still moves by a tenth or more with the processor it lands on, so --rounds
runs the pair that many times, each in a fresh session.

Needs root (tracefs at /sys/kernel/tracing); the events' filter and switch
are put back as they were.

Usage: bench/overhead/tray_segments.py [--build build/rel] [--tray trayer]
           [--seconds 40] [--settle 8] [--rounds 1] [--seed 1]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The modules imported from the checkout leave no compiled copies in it.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "hosts"))
import xembed_trays  # noqa: E402
from item_instructions import compile_helper  # noqa: E402
from session import Session  # noqa: E402
from syscall_segments import EVENTS, TRACING, on_cpu_ns, report, segments, traced_velmora, write  # noqa: E402

SLEPT_US = 1000


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(REPO, "build", "rel"), help="Velmora build folder (not sanitized)")
    p.add_argument("--tray", default="trayer", choices=sorted(xembed_trays.TRAYS), help="the X system tray")
    p.add_argument("--seconds", type=float, default=40.0, help="length of each traced window")
    p.add_argument("--settle", type=float, default=8.0, help="time the items are given before it")
    p.add_argument("--rounds", type=int, default=1, help="fresh sessions, one after the other")
    p.add_argument("--seed", type=int, default=1, help="seed of the load that changes the figures")
    return p.parse_args()


def traced_round(args, velmora, tools):
    """One session: the two items' pids by name, their on-CPU ns in the window, and the trace."""
    s = Session(f"tray-segments-{args.tray}")
    host = None
    try:
        s.start_bus()
        host = xembed_trays.TRAYS[args.tray](s, "dark")
        host.start()
        s.start("busy", [s.copy_in(tools["busy"]), str(args.seed)])
        bundle = os.path.dirname(os.path.dirname(os.path.dirname(velmora)))
        items = {"Velmora": s.start("velmora", [os.path.join(s.copy_in(bundle), os.path.relpath(velmora, bundle))]),
                 "limit icon": s.start("limit", [s.copy_in(tools["limit_icon"])])}
        time.sleep(args.settle)
        for name, process in items.items():
            if process.poll() is not None:
                sys.exit(f"the {name} ended at start: " + s.log(process))
        pids = {str(process.pid): name for name, process in items.items()}
        write(os.path.join(EVENTS, "filter"), " || ".join(f"common_pid == {pid}" for pid in pids))
        write(os.path.join(TRACING, "trace"), "")
        write(os.path.join(EVENTS, "enable"), "1")
        try:
            first = {pid: on_cpu_ns(pid) for pid in pids}
            time.sleep(args.seconds)
            cpu = {pid: on_cpu_ns(pid) - first[pid] for pid in pids}
        finally:
            write(os.path.join(EVENTS, "enable"), "0")
        with open(os.path.join(TRACING, "trace")) as f:
            trace = f.read()
        write(os.path.join(EVENTS, "filter"), "0")
        write(os.path.join(TRACING, "trace"), "")
        return pids, cpu, trace
    finally:
        if host is not None:
            host.close()
        s.close()


def main():
    args = parse_args()
    velmora = traced_velmora(args.build)
    with open(os.path.join(TRACING, "tracing_on")) as f:
        if f.read().strip() != "1":
            sys.exit("tracing is switched off (tracing_on): switch it on first")
    workdir = tempfile.mkdtemp(prefix="velmora-tray-segments.")
    try:
        xcb = subprocess.run(["pkg-config", "--cflags", "--libs", "xcb"], capture_output=True, text=True,
                             check=True).stdout.split()
        tools = {"busy": compile_helper(workdir, "busy"), "limit_icon": os.path.join(workdir, "limit_icon")}
        subprocess.run(["cc", "-O2", "-o", tools["limit_icon"], os.path.join(REPO, "bench", "desktop", "limit_icon.c"),
                        *xcb], check=True)
        print(f"`bench/overhead/tray_segments.py --build {os.path.relpath(args.build, REPO)} --tray {args.tray}`: "
              f"{args.seconds:.0f} s traced after {args.settle:.0f} s, busy.c seed {args.seed}")
        for number in range(1, args.rounds + 1):
            pids, cpu, trace = traced_round(args, velmora, tools)
            calls, gaps = segments(trace, pids, slept=lambda number, us: us > SLEPT_US)
            print(f"\n### Round {number}")
            report(pids, cpu, calls, gaps, args.seconds)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
