#!/usr/bin/env python3
"""The instructions Velmora's own process spends per change of the figures, in
the tray under bench/overhead/panel.c or in the terminal bar under tmux, counted
with callgrind (instruction counts repeat from run to run, unlike times).

Velmora runs under valgrind --tool=callgrind with bench/overhead/busy.c keeping
a core busy for a seeded random part of each second, so the CPU figure changes
most seconds; after --settle seconds the counts are zeroed, after --seconds
more they are dumped. It prints the instructions a second and, for the tray,
a change (a burst of signals, as the panel counts them). The callgrind file
is kept for callgrind_annotate.

Usage: bench/overhead/item_instructions.py tray|terminal [--build build]
           [--mode every-signal|each-burst|each-second] [--name waybar]
           [--seconds 60] [--settle 10] [--seed 1] [--out FILE]
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import session_bus  # noqa: E402


def compile_helper(workdir, name, libs=()):
    program = os.path.join(workdir, name)
    subprocess.run(["cc", "-O2", "-o", program, os.path.join(HERE, f"{name}.c"), *libs], check=True)
    return program


def total_instructions(path):
    with open(path) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError(f"no totals in {path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("front", choices=["tray", "terminal"])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--mode", default="every-signal", choices=["every-signal", "each-burst", "each-second"])
    parser.add_argument("--name", default="waybar", help="the panel's process name, as the item sees it")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=10)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", help="where to keep the callgrind file")
    args = parser.parse_args()

    velmora = os.path.join(args.build, "Velmora.app/Contents/MacOS/Velmora")
    workdir = tempfile.mkdtemp(prefix="velmora-instructions.")
    out = args.out or os.path.join(workdir, "callgrind.out")
    home = os.path.join(workdir, "home")
    os.makedirs(os.path.join(home, ".config"))
    runtime = os.path.join(workdir, "run")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=runtime,
               LC_ALL="C.UTF-8")
    for var in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(var, None)
    started = []
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    callgrind = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
    socket = os.path.join(workdir, "tmux.sock")
    try:
        config = session_bus.write_config(os.path.join(workdir, "bus.conf"), f"unix:dir={workdir}")
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                                "--print-address=1"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        started.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        panel = None
        if args.front == "tray":
            flags = subprocess.run(["pkg-config", "--cflags", "--libs", "libsystemd"], capture_output=True, text=True,
                                   check=True).stdout.split()
            panel = subprocess.Popen([compile_helper(workdir, "panel", flags), args.mode, args.name], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True)
            started.append(panel)
            if panel.stdout.readline().strip() != "watching":
                raise RuntimeError("the panel did not start")
            item = subprocess.Popen(callgrind + [velmora], env=env, **quiet)
            started.append(item)
            pid = item.pid
        else:
            command = " ".join(callgrind + [velmora])
            subprocess.run(["tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "30",
                            f"exec env HOME={home} XDG_CONFIG_HOME={home}/.config XDG_RUNTIME_DIR={runtime} "
                            f"DBUS_SESSION_BUS_ADDRESS={env['DBUS_SESSION_BUS_ADDRESS']} {command}"], check=True)
            pid = int(subprocess.run(["tmux", "-S", socket, "display-message", "-p", "#{pane_pid}"],
                                     capture_output=True, text=True, check=True).stdout)
        load = subprocess.Popen([compile_helper(workdir, "busy"), str(args.seed)], **quiet)
        started.append(load)

        def changes():
            if panel is None:
                return 0
            panel.send_signal(signal.SIGUSR1)
            words = panel.stdout.readline().split()
            return dict(zip(words[::2], map(int, words[1::2])))["bursts"]

        time.sleep(args.settle)
        subprocess.run(["callgrind_control", "--zero", str(pid)], check=True, capture_output=True)
        first = changes()
        time.sleep(args.seconds)
        subprocess.run(["callgrind_control", "--dump", str(pid)], check=True, capture_output=True)
        n = changes() - first
        dumps = sorted((p for p in os.listdir(os.path.dirname(out)) if p.startswith(os.path.basename(out) + ".")),
                       key=lambda p: int(p.rsplit(".", 1)[1]))
        dump = os.path.join(os.path.dirname(out), dumps[-1])
        instructions = total_instructions(dump)
        per_change = f", {n} changes, {instructions / max(n, 1):.0f} a change" if panel else ""
        under = f" under {args.mode} {args.name}" if panel else ""
        print(f"{args.front}{under}: {instructions} instructions in {args.seconds:.0f} s, "
              f"{instructions / args.seconds:.0f} a second{per_change}; callgrind file {dump}")
        return 0
    finally:
        if args.front == "terminal":
            subprocess.run(["tmux", "-S", socket, "kill-server"], **quiet)
        for proc in reversed(started):
            if proc.poll() is None:
                proc.terminate()
        for proc in started:
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


if __name__ == "__main__":
    sys.exit(main())
