#!/usr/bin/env python3
"""What one change of the figures costs a real panel's bus traffic: Velmora in
the real panel (the session tests/hosts starts), its bus watched with
dbus-monitor for a while, then, per change (a burst of the item's signals less
than 100 ms apart), the signals the item sent, the reads the panel made of its
properties (Get, GetAll) and the bytes those replies carried. Also which
program owns each tray host's bus name, as the item sees it.

Usage: bench/overhead/host_traffic.py HOST --velmora PATH [--portal PATH] [--seconds 30]
HOST is one of tests/hosts' panels (waybar, xfce4-panel, lxqt-panel, ...).
"""

import argparse
import os
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "hosts"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbus_capture  # noqa: E402
from desktop import ITEM_PATH, Desktop  # noqa: E402

BURST = 0.1
PROPERTIES = "org.freedesktop.DBus.Properties"


def traffic(pcap, item, names):
    """Per change: the signals, reads and reply bytes (bodies) of the item whose
    unique name is `item`; hosts may call it by any of `names` too. Each change
    also lists the methods the reads called."""
    calls, changes = {}, []
    for m in dbus_capture.messages(pcap):
        sender, destination = m.fields.get("sender"), m.fields.get("destination")
        if m.kind == dbus_capture.SIGNAL and sender == item and m.fields.get("path") == ITEM_PATH:
            if not changes or m.time - changes[-1]["last"] > BURST:
                changes.append({"last": m.time, "signals": [], "reads": 0, "bytes": 0, "methods": set()})
            changes[-1]["last"] = m.time
            changes[-1]["signals"].append(m.fields.get("member"))
        elif (m.kind == dbus_capture.METHOD_CALL and destination in names and
              m.fields.get("interface") == PROPERTIES and m.fields.get("path") == ITEM_PATH):
            calls[(sender, m.serial)] = m.fields.get("member")
        elif m.kind == dbus_capture.METHOD_RETURN and sender == item and (destination, m.fields.get("reply_serial")) \
                in calls:
            method = calls.pop((destination, m.fields.get("reply_serial")))
            if changes:
                changes[-1]["reads"] += 1
                changes[-1]["bytes"] += m.body
                changes[-1]["methods"].add(method)
    return changes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("host")
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--portal")
    parser.add_argument("--seconds", type=float, default=30)
    options = parser.parse_args()
    desktop = Desktop(options.host, "dark", options.velmora, options.portal)
    try:
        s = desktop.session
        owners = s.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                        "org.freedesktop.DBus.ListNames"]).stdout
        for name in sorted({w.strip('"') for w in owners.split() if "StatusNotifier" in w}):
            pid = s.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/",
                         "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}"]).stdout.split()
            comm, argv0 = "?", "?"
            if pid:
                comm = open(f"/proc/{pid[-1]}/comm").read().strip()
                argv0 = open(f"/proc/{pid[-1]}/cmdline", "rb").read().split(b"\0")[0].decode(errors="replace")
            print(f"{name}: {comm} ({argv0})")
        unique = s.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/",
                        "org.freedesktop.DBus.GetNameOwner", f"string:{desktop.service}"]).stdout.strip()
        pcap = os.path.join(s.root, "bus.pcap")
        with open(pcap, "wb"):
            pass
        monitor = s.start("monitor", ["sh", "-c", f"exec dbus-monitor --session --pcap > {pcap}"])
        time.sleep(options.seconds)
        s.end(monitor)
        changes = traffic(pcap, unique, {unique, desktop.service})[1:-1]  # whole changes only
        if not changes:
            print("no change seen")
            return 1
        n = len(changes)
        kinds = {}
        for c in changes:
            key = " + ".join(c["signals"])
            kinds[key] = kinds.get(key, 0) + 1
        print(f"{options.host}: {n} changes in {options.seconds:.0f} s")
        for key, count in sorted(kinds.items(), key=lambda kv: -kv[1]):
            print(f"  {count} x {key}")
        print(f"  per change: {sum(len(c['signals']) for c in changes) / n:.2f} signals, "
              f"{sum(c['reads'] for c in changes) / n:.2f} reads, "
              f"{sum(c['bytes'] for c in changes) / n / 1000:.1f} kB of replies")
        return 0
    finally:
        desktop.close()


if __name__ == "__main__":
    sys.exit(main())
