#!/usr/bin/env python3
"""Velmora in a real panel, measured on the screen: the figures readable at the
22 px size and the menu opened by the panel's own click.

Usage: check_hosts.py HOST APPEARANCE --velmora PATH [--portal PATH] [--keep DIR]
                      [--pending figures] [--scale N] [--icon-size N]
HOST is waybar, swaybar, lxqt-panel, xfce4-panel or mate-panel; APPEARANCE dark, light
or grey (a mid-grey panel, where the host's colour is a setting). A host that
is not installed or does not start is skipped (exit 77), unless VELMORA_HOSTS_REQUIRED=1,
as scripts/test sets: there it fails.
"""

import argparse
import os
import signal
import sys
import unittest

import hosts
import measure
from desktop import MENU_ENTRIES, Desktop
from session import wait_until

SKIPPED = 77


class HostTest(unittest.TestCase):
    options = None
    desktop = None

    def check(self, name, ok, message):
        """Asserts `ok`; for a check on the pending list, a failure skips and a
        pass fails, so that the list never outlives the fault."""
        if name not in self.options.pending:
            self.assertTrue(ok, message)
        elif ok:
            self.fail(f"the pending check {name!r} passes now: take it off the list in tests/hosts/CMakeLists.txt")
        else:
            self.skipTest(f"pending: {message}")

    def test_figures_read_at_22_px(self):
        d = self.desktop
        shot, box, figures = d.steady_view()
        panel, item = d.empty.crop(box.left, box.top, box.right, box.bottom), shot.crop(
            box.left, box.top, box.right, box.bottom)
        # Where the host moves its own icons aside for the item, the item is
        # what is new there, seen against the bare panel.
        own = measure.own_box(d.empty, shot, box) if d.host.moves_its_icons else None
        if own is not None:
            box, panel, item = own, measure.bare_panel(d.empty, own), shot.crop(own.left, own.top, own.right,
                                                                                  own.bottom)
        digits_ok, digits = measure.readable_digits(panel, item, figures)
        # The gauge is the icon, the leftmost square: a host may draw the label beside it.
        icon = min(box.width, box.height)
        gauge_ok, gauge = (False, "a wide host shows digits") if d.host.wide else measure.readable_gauge(
            panel.crop(0, 0, icon, box.height), item.crop(0, 0, icon, box.height), figures)
        marks = measure.glyphs(panel, item)
        titles = [g for g in marks if g not in measure.bottom_row(marks)]
        print(f"\n{d.host.name} ({d.host.appearance}): item {box}, {d.label()!r}\n  digits: {digits}\n"
              f"  above the figures: {titles}\n  gauge: {gauge}")
        if not (digits_ok or gauge_ok):
            d.keep("view", self.options.keep)
        self.check("figures", digits_ok or gauge_ok,
                   f"item {box} for {d.label()!r} reads neither as digits ({digits}) nor as a gauge ({gauge})")

    def test_menu_opens_with_the_hosts_click(self):
        d = self.desktop
        if not d.host.menu_buttons:
            self.skipTest(f"{d.host.name} shows no item's menu")
        for button in d.host.menu_buttons:
            with self.subTest(button=button):
                box, rows = d.open_menu(button)
                if len(rows) < measure.MENU_TEXT_ROWS:
                    d.keep("menu", self.options.keep)
                self.assertGreaterEqual(len(rows), measure.MENU_TEXT_ROWS,
                                        f"{button} click on the item at {d.item}: no menu (changed {box}, rows {rows})")
                self.assertTrue(d.close_menu(), "the menu did not close")
        self.assertIsNone(d.velmora.poll(), d.session.log(d.velmora))

    def test_picks_are_stored_then_quit_ends_it(self):
        """Last of the tests (by name): it ends the program."""
        d = self.desktop
        if not d.host.menu_buttons:
            self.skipTest(f"{d.host.name} shows no item's menu")
        button = d.host.menu_buttons[0]
        settings = os.path.join(d.session.config, "org.velmora.Velmora.conf")
        def stored():
            try:
                with open(settings) as f:
                    return "colors=true" in f.read().replace(" ", "")
            except FileNotFoundError:
                return False
        self.assertFalse(stored(), "colours on before any pick")
        for entry, done, what in [("Colors", stored, "the pick of Colors was not stored"),
                                  ("Quit Velmora", lambda: d.velmora.poll() is not None, "Quit did not end it")]:
            menu, rows = d.open_menu(button)
            if len(rows) < len(MENU_ENTRIES):
                d.keep("menu", self.options.keep)
            self.assertGreaterEqual(len(rows), len(MENU_ENTRIES), f"{button} click: no menu for {entry!r}")
            d.pick(menu, rows, entry)
            self.assertTrue(wait_until(done, 10, interval=0.2), what + ": " + d.session.log(d.velmora))
        self.assertEqual(d.velmora.returncode, 0, d.session.log(d.velmora))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host", choices=sorted(hosts.HOSTS))
    parser.add_argument("appearance", choices=["dark", "light", "grey"])
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--portal")
    parser.add_argument("--keep", help="folder for the screenshots of failed checks")
    parser.add_argument("--pending", action="append", default=[], choices=["figures"],
                        help="a check known to fail here for now")
    parser.add_argument("--scale", type=int, help="the output's scale (sway hosts)")
    parser.add_argument("--icon-size", type=int, help="the tray's icon size in points (waybar)")
    options, rest = parser.parse_known_args()
    # Ended from outside (a test timeout), the session still ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    try:
        hosts.HOSTS[options.host].check_installed()
        host_options = {k: v for k, v in (("scale", options.scale), ("icon_size", options.icon_size)) if v}
        desktop = Desktop(options.host, options.appearance, options.velmora, options.portal, **host_options)
    except hosts.HostUnavailable as missing:
        required = os.environ.get("VELMORA_HOSTS_REQUIRED") == "1"
        print(f"{options.host}: {missing}" + ("" if required else "\n(skipped; scripts/test installs every host)"))
        return 1 if required else SKIPPED
    try:
        HostTest.options, HostTest.desktop = options, desktop
        program = unittest.main(module=HostTest.__module__, argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
        return 0 if program.result.wasSuccessful() else 1
    finally:
        desktop.close()


if __name__ == "__main__":
    sys.exit(main())
