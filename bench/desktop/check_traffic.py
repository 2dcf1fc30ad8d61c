#!/usr/bin/env python3
"""The bench's bus watch against a panel's own counts: on a private bus,
bench/overhead/panel.c (a watcher that reads all of an item's properties when
it registers and after each of its signals) and the limit item, captured with
`dbus-monitor --pcap` as bench/desktop/run captures them. The capture's reader
(bench/overhead/dbus_capture.py) must find the signals and replies the panel
counted, each reply carrying the item's 22x22 pixmap; the count of changes
(bench/overhead/host_traffic.py) all of them but the read at registration.
bench/overhead/busy.c keeps a core busy meanwhile, so that the figures change.

Usage: check_traffic.py    (exit 77 when dbus-monitor or a C compiler is missing)
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
for folder in (os.path.join(REPO, "tests", "hosts"), os.path.join(REPO, "tests", "support"),
               os.path.join(REPO, "bench", "overhead")):
    sys.path.insert(0, folder)

import dbus_capture  # noqa: E402
from host_traffic import traffic  # noqa: E402
from session import Session, wait_until  # noqa: E402

SKIPPED = 77
PIXMAP_BYTES = 22 * 22 * 4


def build(workdir, name, source, package=None):
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", package], capture_output=True, text=True,
                           check=True).stdout.split() if package else []
    program = os.path.join(workdir, name)
    subprocess.run(["cc", "-O2", "-o", program, source, *flags], check=True)
    return program


class TrafficTest(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="velmora-traffic-check.")
        self.addCleanup(shutil.rmtree, self.workdir, ignore_errors=True)
        self.session = Session("traffic-check")
        self.addCleanup(self.session.close)
        self.session.start_bus()

    def totals(self, panel):
        """The panel's own counts, from the line it prints on SIGUSR1."""
        lines = len(self.session.log(panel).splitlines())
        panel.send_signal(signal.SIGUSR1)
        line = wait_until(lambda: self.session.log(panel).splitlines()[lines:] and
                          self.session.log(panel).splitlines()[lines], 10)
        words = line.split()
        return {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}

    def test_capture_counts_what_the_panel_counted(self):
        s = self.session
        panel = s.start("panel", [s.copy_in(build(self.workdir, "panel", os.path.join(REPO, "bench", "overhead",
                                                                                        "panel.c"), "libsystemd")),
                                  "every-signal"])
        self.assertTrue(wait_until(lambda: "watching" in s.log(panel), 10), s.log(panel))
        capture = os.path.join(s.root, "traffic.pcap")
        monitor = s.start("traffic", ["sh", "-c", 'exec dbus-monitor --session --pcap > "$0"', capture])
        # Its own name's signals are in the capture once it is a monitor.
        self.assertTrue(wait_until(lambda: os.path.exists(capture) and dbus_capture.messages(capture), 10),
                        s.log(monitor))
        item = s.start("limit", [s.copy_in(build(self.workdir, "limit_item", os.path.join(HERE, "limit_item.c"),
                                                 "libsystemd"))])
        name = f"org.kde.StatusNotifierItem-{item.pid}-1"
        # A core busy for a random part of each second, so that the CPU figure changes.
        load = subprocess.Popen([build(self.workdir, "busy", os.path.join(REPO, "bench", "overhead", "busy.c")), "1"],
                                stdin=subprocess.DEVNULL)
        self.addCleanup(load.wait)
        self.addCleanup(load.terminate)
        # The read at registration, then a change and its read.
        self.assertTrue(wait_until(lambda: self.totals(panel)["reads"] >= 2, 60), s.log(item))
        load.terminate()
        owner = s.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/",
                       "org.freedesktop.DBus.GetNameOwner", f"string:{name}"]).stdout.strip()
        self.assertTrue(owner.startswith(":"), owner)
        # The item gone, nothing more is sent or read; the bus then answers a
        # call of ours, whose reply the monitor sees after everything before it.
        s.end(item)
        counted = self.totals(panel)
        s.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
               "org.freedesktop.DBus.GetId"])
        self.assertTrue(wait_until(lambda: any(m.fields.get("member") == "GetId"
                                               for m in dbus_capture.messages(capture)), 10))
        s.end(monitor)

        found = dbus_capture.messages(capture)
        signals = [m for m in found if m.kind == dbus_capture.SIGNAL and m.fields.get("sender") == owner and
                   m.fields.get("interface") == "org.kde.StatusNotifierItem"]
        replies = [m for m in found if m.kind == dbus_capture.METHOD_RETURN and m.fields.get("sender") == owner and
                   m.fields.get("reply_serial") in {c.serial for c in found if c.fields.get("member") == "GetAll"}]
        self.assertEqual(len(signals), counted["signals"])
        self.assertEqual(len(replies), counted["reads"])
        for reply in replies:
            # The pixmap and the other properties, within the message's own header.
            self.assertGreater(reply.body, PIXMAP_BYTES)
            self.assertLess(reply.length, PIXMAP_BYTES + 1024)
        # A change starts with a signal: the read at registration, a second before any, is no change's.
        changes = traffic(capture, owner, {owner, name})
        self.assertTrue(changes)
        self.assertEqual(sum(len(c["signals"]) for c in changes), counted["signals"])
        self.assertEqual(sum(c["reads"] for c in changes), counted["reads"] - 1)
        self.assertEqual(sum(c["bytes"] for c in changes), sum(r.body for r in replies[1:]))


def main():
    if not all(shutil.which(p) for p in ("dbus-daemon", "dbus-monitor", "dbus-send", "setpriv", "cc", "pkg-config")):
        print("dbus-monitor, dbus-send or a C compiler is missing", file=sys.stderr)
        return SKIPPED
    result = unittest.main(argv=[sys.argv[0]], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
