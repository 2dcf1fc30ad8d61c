#!/usr/bin/env python3
"""Where a second of the terminal bar goes, next to the floor's: each program's
system calls and the user time between them, from the kernel's raw_syscalls
trace events.

Velmora's terminal bar, bench/overhead/floor.c and floor.c on an sd-event loop
run side by side, each in a tmux pane of one server with a bus of its own,
while bench/overhead/busy.c changes the CPU figure most seconds. After
--settle seconds the sys_enter and sys_exit events of the three processes are
traced for --seconds. For each program it prints its on-CPU time a second
(schedstat), the time spent inside system calls other than the waits, the user
time between them, and per kind of system call and per gap between two calls
how often a second they came and their median. A gap is user time spent in one
stretch, so what the cache lost since the last second shows there, which
instruction counts do not tell.

Needs root (tracefs at /sys/kernel/tracing); the trace buffer, the events'
filter and switch, and tracing's own switch are put back as they were.

Usage: bench/overhead/syscall_segments.py [--build build] [--seconds 60]
           [--settle 10] [--seed 1]
"""

import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The modules imported from the checkout leave no compiled copies in it.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import session_bus  # noqa: E402
from item_instructions import compile_helper  # noqa: E402

TRACING = "/sys/kernel/tracing"
EVENTS = os.path.join(TRACING, "events", "raw_syscalls")
# The x86-64 numbers of the calls these programs make in a second.
NAMES = {0: "read", 1: "write", 7: "poll", 17: "pread64", 20: "writev", 47: "recvmsg", 137: "statfs",
         230: "clock_nanosleep", 232: "epoll_wait", 281: "epoll_pwait", 283: "timerfd_settime", 186: "gettid"}
WAITS = {230, 232, 281}
EVENT = re.compile(r"-(\d+)\s+\[\d+\].*?\s([\d.]+): sys_(enter|exit): NR (\d+)")


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(REPO, "build"), help="Velmora build folder (not sanitized)")
    p.add_argument("--seconds", type=float, default=60.0, help="length of the traced window")
    p.add_argument("--settle", type=float, default=10.0, help="time the programs are given before it")
    p.add_argument("--seed", type=int, default=1, help="seed of the load that changes the figures")
    return p.parse_args()


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def on_cpu_ns(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def name(number):
    return NAMES.get(number, f"NR {number}")


def waited(number, _duration):
    """Whether a call was the program's wait for its next event."""
    return number in WAITS


def segments(trace, pids, slept=waited):
    """Per pid: the durations of each kind of call but the waits (`slept`, of the
    call's number and microseconds), and of each user stretch between two calls."""
    entered, last = {}, {}
    calls = collections.defaultdict(list)
    gaps = collections.defaultdict(list)
    for line in trace.splitlines():
        found = EVENT.search(line)
        if not found or found.group(1) not in pids:
            continue
        pid, at, kind, number = found.group(1), float(found.group(2)) * 1e6, found.group(3), int(found.group(4))
        if kind == "enter":
            entered[pid] = (number, at)
            # The stretch after a wait is the kernel's wakeup, not user time: it starts at the wait's exit.
            if pid in last and not last[pid][2]:
                gaps[(pid, last[pid][1], number)].append(at - last[pid][0])
        elif pid in entered:
            number, start = entered.pop(pid)
            wait = slept(number, at - start)
            last[pid] = (at, number, wait)
            if not wait:
                calls[(pid, number)].append(at - start)
    return calls, gaps


def traced_velmora(build):
    """Velmora's program in `build`, once it and the trace events are there to use; else the run ends saying why."""
    velmora = os.path.join(build, "Velmora.app", "Contents", "MacOS", "Velmora")
    if not os.access(velmora, os.X_OK):
        sys.exit(f"no Velmora in {build}: build it first")
    if not os.access(os.path.join(EVENTS, "enable"), os.W_OK):
        sys.exit(f"{EVENTS} cannot be written: run as root with tracefs mounted")
    return velmora


def report(pids, cpu, calls, gaps, seconds):
    median = lambda values: sorted(values)[len(values) // 2]
    for pid, program in pids.items():
        in_calls = sum(sum(v) for (p, _), v in calls.items() if p == pid) / seconds
        in_user = sum(sum(v) for (p, _, _), v in gaps.items() if p == pid) / seconds
        print(f"\n{program}: on-CPU {cpu[pid] / seconds / 1e3:.0f} us a second; in system calls but the waits "
              f"{in_calls:.0f} us, user time between them {in_user:.0f} us\n")
        print("| system call, or user time from the end of one to the next | a second | median us |")
        print("|---|---|---|")
        for (p, number), values in sorted(calls.items()):
            if p == pid:
                print(f"| {name(number)} | {len(values) / seconds:.2f} | {median(values):.0f} |")
        for (p, before, after), values in sorted(gaps.items()):
            if p == pid:
                print(f"| {name(before)} to {name(after)} | {len(values) / seconds:.2f} | {median(values):.0f} |")


def main():
    args = parse_args()
    velmora = traced_velmora(args.build)
    root = tempfile.mkdtemp(prefix="velmora-segments.")
    socket = os.path.join(root, "tmux")
    procs = []
    traced = False
    try:
        tools = {"busy": compile_helper(root, "busy"), "floor": compile_helper(root, "floor")}
        # floor.c again, on its sd-event loop: a folder of its own keeps the plain one's name free.
        os.mkdir(os.path.join(root, "loop"))
        loop = compile_helper(os.path.join(root, "loop"), "floor", ["-DFLOOR_EVENT_LOOP", "-lsystemd"])
        programs = {"Velmora, terminal bar": velmora, "floor": tools["floor"], "floor's reads on sd-event": loop}
        env = dict(os.environ, TERM="xterm-256color", SHELL="/bin/sh")
        procs.append(subprocess.Popen(["tmux", "-S", socket, "-f", "/dev/null", "-D"], env=env))
        deadline = time.monotonic() + 10
        while not os.path.exists(socket):
            if time.monotonic() > deadline:
                sys.exit("tmux did not start")
            time.sleep(0.05)
        tmux = lambda *a: subprocess.run(["tmux", "-S", socket, *a], env=env, capture_output=True, text=True,
                                         check=True).stdout
        tmux("new-session", "-d", "-x", "100", "-y", "30", f"exec {tools['busy']} {args.seed}")
        for index, (program, command) in enumerate(programs.items()):
            home = os.path.join(root, f"home{index}")
            runtime = os.path.join(home, "runtime")
            os.makedirs(runtime, mode=0o700)
            # A private bus of the checkout's configuration: no service of the machine's is started.
            config = session_bus.write_config(os.path.join(home, "bus.conf"), f"unix:dir={runtime}")
            daemon = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                                       "--print-address=1"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True)
            procs.append(daemon)
            bus = daemon.stdout.readline().strip()
            tmux("new-window", "-d", "-n", f"p{index}",
                 f"exec env HOME={home} XDG_RUNTIME_DIR={runtime} DBUS_SESSION_BUS_ADDRESS={bus} {command}")
        time.sleep(args.settle)
        pids = {}
        for line in tmux("list-panes", "-a", "-F", "#{window_name} #{pane_pid}").splitlines():
            window, pid = line.split()
            if window.startswith("p"):
                pids[pid] = list(programs)[int(window[1:])]
        if len(pids) != len(programs):
            sys.exit("a program ended before the window: " + ", ".join(sorted(set(programs) - set(pids.values()))))
        with open(os.path.join(TRACING, "tracing_on")) as f:
            tracing_was = f.read().strip()
        traced = True
        write(os.path.join(EVENTS, "filter"), " || ".join(f"common_pid == {pid}" for pid in pids))
        write(os.path.join(TRACING, "trace"), "")
        write(os.path.join(EVENTS, "enable"), "1")
        write(os.path.join(TRACING, "tracing_on"), "1")
        first = {pid: on_cpu_ns(pid) for pid in pids}
        time.sleep(args.seconds)
        cpu = {pid: on_cpu_ns(pid) - first[pid] for pid in pids}
        write(os.path.join(EVENTS, "enable"), "0")
        with open(os.path.join(TRACING, "trace")) as f:
            trace = f.read()
    finally:
        # The panes' programs first, by PID, then tmux and the buses.
        if os.path.exists(socket):
            listed = subprocess.run(["tmux", "-S", socket, "list-panes", "-a", "-F", "#{pane_pid}"],
                                    capture_output=True, text=True).stdout.split()
            for pid in listed:
                try:
                    os.kill(int(pid), signal.SIGTERM)
                except ProcessLookupError:
                    pass
        if traced:
            write(os.path.join(EVENTS, "enable"), "0")
            write(os.path.join(EVENTS, "filter"), "0")
            write(os.path.join(TRACING, "trace"), "")
            write(os.path.join(TRACING, "tracing_on"), tracing_was)
        for proc in reversed(procs):
            proc.terminate()
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    calls, gaps = segments(trace, pids)
    print(f"`bench/overhead/syscall_segments.py --build {os.path.relpath(args.build, REPO)}`: "
          f"{args.seconds:.0f} s traced after {args.settle:.0f} s, busy.c seed {args.seed}")
    report(pids, cpu, calls, gaps, args.seconds)


if __name__ == "__main__":
    main()
