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
import struct
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "hosts"))
from desktop import ITEM_PATH, Desktop  # noqa: E402

BURST = 0.1
PROPERTIES = "org.freedesktop.DBus.Properties"


def _align(offset, n):
    return (offset + n - 1) // n * n


def _header(data):
    """The type, serial, body length and header fields of one D-Bus message."""
    little = data[0:1] == b"l"
    end = "<" if little else ">"
    kind = data[1]
    body_length, serial, fields_length = struct.unpack(end + "III", data[4:16])
    fields, at, stop = {}, 16, 16 + fields_length
    while at < stop:
        at = _align(at, 8)
        if at >= stop:
            break
        code, sig_length = data[at], data[at + 1]
        signature = data[at + 2:at + 2 + sig_length].decode()
        at += 3 + sig_length
        if signature in ("s", "o"):
            at = _align(at, 4)
            (length,) = struct.unpack(end + "I", data[at:at + 4])
            value = data[at + 4:at + 4 + length].decode(errors="replace")
            at += 5 + length
        elif signature == "g":
            length = data[at]
            value = data[at + 1:at + 1 + length].decode()
            at += 2 + length
        else:  # "u"
            at = _align(at, 4)
            (value,) = struct.unpack(end + "I", data[at:at + 4])
            at += 4
        fields[code] = value
    return kind, serial, body_length, fields


def _messages(pcap):
    """(time, raw message) of each message in dbus-monitor's pcap output."""
    with open(pcap, "rb") as f:
        data = f.read()
    magic = struct.unpack("<I", data[:4])[0]
    end = "<" if magic in (0xA1B2C3D4, 0xA1B23C4D) else ">"
    at = 24
    while at + 16 <= len(data):
        seconds, micros, captured, _ = struct.unpack(end + "IIII", data[at:at + 16])
        at += 16
        yield seconds + micros / 1e6, data[at:at + captured]
        at += captured


def traffic(pcap, item, names):
    """Per change: the signals, reads and reply bytes of the item whose unique
    name is `item`; hosts may call it by any of `names` too."""
    calls, changes = {}, []
    for when, raw in _messages(pcap):
        if len(raw) < 16:
            continue
        kind, serial, body, fields = _header(raw)
        sender, destination = fields.get(7), fields.get(6)
        if kind == 4 and sender == item and fields.get(1) == ITEM_PATH:
            if not changes or when - changes[-1]["last"] > BURST:
                changes.append({"last": when, "signals": [], "reads": 0, "bytes": 0})
            changes[-1]["last"] = when
            changes[-1]["signals"].append(fields.get(3))
        elif kind == 1 and destination in names and fields.get(2) == PROPERTIES and fields.get(1) == ITEM_PATH:
            calls[(fields.get(7), serial)] = fields.get(3)
        elif kind == 2 and sender == item and (destination, fields.get(5)) in calls:
            calls.pop((destination, fields.get(5)))
            if changes:
                changes[-1]["reads"] += 1
                changes[-1]["bytes"] += body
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
