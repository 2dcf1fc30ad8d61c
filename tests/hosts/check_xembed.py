#!/usr/bin/env python3
"""Velmora docked as an icon in a real X system tray that shows no
StatusNotifierItems: the icon's gauge reads on the screen, a click opens
Velmora's own menu, a pick of "CPU" hides its bar and is stored, Down and
Enter pick "Memory", Esc or a click elsewhere closes the menu, the icon
docks again when the tray restarts, and "Quit Velmora" ends the program with
status 0; the display closing ends it with one line and status 1. The icon
takes the tray's visual where it offers one, and the bar shows around its
gauge there; elsewhere the gauge stands on a square of the look's bar colour.
The icon and the menu are drawn in the light or dark look the desktop prefers,
and the icon follows it when it changes; a keyboard another program holds is
said once and the menu works with the pointer; a StatusNotifierItem host starting later
takes the item from the X tray, which gets it back once the host goes, or the
session bus. With --late the tray starts after Velmora, as a panel at login:
the waiting Velmora docks in it (or stays with a host that came first, and
docks once that goes), while the terminal bar stays in a terminal.

Usage: check_xembed.py TRAY APPEARANCE --velmora PATH --watcher PATH --portal PATH
                       --grabber PATH [--keep DIR] [--late]
TRAY is trayer, tint2, polybar or i3bar, or none: a display without a tray,
where Velmora waits for a StatusNotifierItem host or, in a terminal, draws its
bar. APPEARANCE dark or light. A tray that is not installed
or does not start is skipped (exit 77), unless VELMORA_HOSTS_REQUIRED=1.
"""

import argparse
import os
import re
import shutil
import sys
import unittest

import measure
import png
import xembed_trays
from desktop import SCHEMES
from hosts import HostUnavailable
from session import Session, wait_until

SKIPPED = 77
# The menu's layout (platform/xembed/MenuGeometry.h): a border, then rows of
# 24 px for items and 9 px for separators, 168 px wide.
ROW, SEPARATOR, BORDER, MENU_WIDTH = 24, 9, 1, 168
# A gauge bar's track in a 22 px slot is 18 px: shorter means the icon was squeezed.
ICON_SLOT_LEAST = 10
# The look's own bar colour (platform/tray/StatusItemRenderer.cpp): the icon's
# square where the tray's visual has no alpha.
LOOK_BAR = {"dark": (32, 32, 32), "light": (240, 240, 240)}
# How far a pixel around the bars may stray from what lies behind the icon.
BACKGROUND_TOLERANCE = 8
# The menu's background in each look (platform/xembed/MenuPicture.cpp).
MENU_BACKGROUND = {"dark": (24, 24, 24), "light": (246, 246, 246)}


class XembedTrayCase(unittest.TestCase):
    """A session bus with no watcher and an X display with the tray; Velmora
    started once the tray is up, unless the case starts them itself."""

    options = None
    # Whether the tray is up before Velmora starts.
    tray_first = True

    def setUp(self):
        self.session = Session(self.options.tray)
        self.tray = xembed_trays.TRAYS[self.options.tray](self.session, self.options.appearance)
        self.addCleanup(self.session.close)
        try:
            self.tray.check_installed()
            # A session bus with no StatusNotifierItem watcher on it, and the
            # desktop's preference from a portal.
            self.session.start_bus(self.tray.bus_services)
            portal = self.session.start("portal", [self.session.copy_in(self.options.portal), "--color-scheme",
                                                   str(SCHEMES[self.options.appearance])])
            if not wait_until(lambda: self.session.name_has_owner("org.freedesktop.portal.Desktop"), 10):
                raise RuntimeError("the test portal did not start: " + self.session.log(portal))
            self.tray.start() if self.tray_first else self.tray.start_display()
        except HostUnavailable as reason:
            if os.environ.get("VELMORA_HOSTS_REQUIRED") == "1":
                self.fail(str(reason))
            self.skipTest(str(reason))
        self.program = self.session.copy_in(self.options.bundle) + self.options.program
        self.tray.park_pointer()
        self.before = self.tray.shot("before")
        if self.tray_first:
            self.velmora = self.session.start("Velmora", [self.program])

    def keep(self, name):
        if self.options.keep:
            os.makedirs(self.options.keep, exist_ok=True)
            shutil.copy(os.path.join(self.session.root, f"{name}.png"),
                        os.path.join(self.options.keep, f"{self.options.tray}.{self.options.appearance}.{name}.png"))

    def bars(self, name, count, look=None):
        """The icon's gauge once it shows `count` bars, each standing out from its
        track, and around them what lies behind the icon: on the tray's visual
        with alpha the bar itself, as it was before the icon docked (or its bare
        panel, where the tray's own icons moved aside for it); on any
        other the square of the bar colour of `look` (the desktop's unless given).
        Where the bar shows, each bar's plate, standing out from it, has that colour."""
        box = self.tray.icon()
        left, top, width, height = box
        bar_colour = LOOK_BAR[look or self.options.appearance]
        transparent = self.tray.icon_depth == 32
        if transparent and self.tray.moves_its_icons:
            # Its own icons move aside as the icon docks: the bare panel lies behind it.
            def behind_of(shot):
                return measure.bare_panel(shot, measure.Box(left, top, left + width, top + height))
        elif transparent:
            before = self.before.crop(left, top, left + width, top + height)

            def behind_of(shot):
                return before
        else:
            square = png.Picture(width, height, [[bar_colour] * width for _ in range(height)])

            def behind_of(shot):
                return square
        found, stray, plates = [], [], []

        def near(a, b):
            return max(abs(p - q) for p, q in zip(a, b)) <= BACKGROUND_TOLERANCE

        def shows():
            nonlocal found, stray, plates
            shot = self.tray.shot(name)
            behind = behind_of(shot)
            icon = shot.crop(left, top, left + width, top + height)
            found = measure.bars(behind, icon)
            in_bars = {x for bar in found for x in range(bar.left, bar.right)}
            stray = [(x, y, icon.rows[y][x]) for y in range(height) for x in range(width)
                     if x not in in_bars and not near(icon.rows[y][x], behind.rows[y][x])]
            # A plate's left edge, halfway down.
            plates = [icon.rows[(bar.top + bar.bottom) // 2][bar.left] for bar in found] if transparent else []
            return len(found) == count and not stray and all(near(plate, bar_colour) for plate in plates)
        ok = wait_until(shows, 10, 0.2)
        if not ok:
            self.keep(name)
        self.assertTrue(ok, f"{len(found)} bars in the icon at {box}, not {count}: {found}; "
                            f"around them, not the colour behind the icon: {stray[:5]}; "
                            f"plates {plates}, not {bar_colour}")
        for bar in found:
            self.assertGreaterEqual(bar.slot, ICON_SLOT_LEAST, f"bar track too short: {found}")

    def open_menu(self, button):
        left, top, width, height = self.tray.icon()
        self.session.run(["xdotool", "mousemove", str(left + width // 2), str(top + height // 2), "click", button])
        shown = None

        def opened():
            nonlocal shown
            shot = self.tray.shot("menu")
            shown = measure.changed_box(self.before, shot, self.tray.below_bar(top + height), shot.height)
            return shown is not None and shown.height > 5 * ROW
        ok = wait_until(opened, 10, 0.2)
        if not ok:
            self.keep("menu")
        self.assertTrue(ok, f"no menu below the icon after button {button}: {shown} " + self.session.log(self.velmora))
        # Where the bar overlaps the menu's top (Budgie's panel is taller than
        # its icons), the window says where the menu is.
        window = re.search(rf'^ +0x[0-9a-f]+ \(has no name\): \(\)\s+{MENU_WIDTH}x(\d+)\+(\d+)\+(\d+)',
                           self.session.run(["xwininfo", "-root", "-children"]).stdout, re.M)
        if window:
            menu_height, menu_left, menu_top = (int(g) for g in window.groups())
            shown = measure.Box(menu_left, menu_top, menu_left + MENU_WIDTH, menu_top + menu_height)
        # In the desktop's look: the background right of Memory's title.
        background = self.tray.shot("menu").pixel(shown.right - 4, shown.top + BORDER + ROW + 2)
        self.assertEqual(background, MENU_BACKGROUND[self.options.appearance], f"menu {shown}")
        return shown

    def pick_cpu(self, menu):
        """Clicks "CPU" in the open `menu`: its bar goes, and the pick is stored."""
        self.session.run(["xdotool", "mousemove", str(menu.left + 60), str(menu.top + BORDER + ROW // 2),
                          "click", "1"])
        self.assertTrue(wait_until(lambda: "cpuStatus=false" in self.settings(), 10),
                        "CPU not stored as hidden: " + self.settings() + self.session.log(self.velmora))
        self.bars("cpu-hidden", 2)

    def closed(self, menu):
        ok = wait_until(lambda: measure.changed_box(self.before, self.tray.shot("closed"),
                                                    self.tray.below_bar(menu.top), menu.bottom) is None, 10)
        if not ok:
            self.keep("closed")
        return ok

    def settings(self):
        path = os.path.join(self.session.config, "org.velmora.Velmora.conf")
        try:
            with open(path) as f:
                return f.read()
        except OSError:
            return ""

    def quit_from_menu(self):
        menu = self.open_menu("1")
        quit_y = menu.top + BORDER + 4 * ROW + 2 * SEPARATOR + ROW // 2
        self.session.run(["xdotool", "mousemove", str(menu.left + 60), str(quit_y), "click", "1"])
        self.assertTrue(wait_until(lambda: self.velmora.poll() is not None, 20), "Quit Velmora left it running")
        self.assertEqual(self.velmora.returncode, 0, self.session.log(self.velmora))


class XembedTrayTest(XembedTrayCase):
    def test_icon_docks_opens_its_menu_picks_and_quits(self):
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked: " + self.session.log(self.velmora))
        self.bars("docked", 3)

        menu = self.open_menu("3")
        self.session.run(["xdotool", "key", "Escape"])
        self.assertTrue(self.closed(menu), "Esc left the menu open")

        menu = self.open_menu("1")
        self.pick_cpu(menu)

        # The keys as in the terminal bar: the first item is highlighted, Down moves to Memory.
        self.open_menu("1")
        self.session.run(["xdotool", "key", "Down", "Return"])
        self.assertTrue(wait_until(lambda: "memoryStatus=false" in self.settings(), 10),
                        "Down and Enter did not pick Memory: " + self.settings())
        self.bars("memory-hidden", 1)

        # A click elsewhere closes the menu and picks nothing.
        menu = self.open_menu("1")
        self.tray.park_pointer()
        self.session.run(["xdotool", "click", "1"])
        self.assertTrue(self.closed(menu), "a click elsewhere left the menu open")

        # A tray that restarts takes the icon again.
        self.tray.restart_tray()
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked after the tray restarted: " + self.session.log(self.velmora))
        self.bars("docked-again", 1)
        self.quit_from_menu()

    def test_icon_takes_the_trays_visual(self):
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked: " + self.session.log(self.velmora))
        info = self.session.run(["xwininfo", "-id", self.tray.icon_window()]).stdout
        self.assertIn(f"Depth: {self.tray.icon_depth}\n", info)
        self.bars("docked", 3)

    def test_icon_follows_the_desktops_look(self):
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked: " + self.session.log(self.velmora))
        self.bars("docked", 3)
        other = "light" if self.options.appearance == "dark" else "dark"
        switched = self.session.run(["dbus-send", "--session", "--print-reply",
                                     "--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                     "org.velmora.TestPortal.SetColorScheme", f"uint32:{SCHEMES[other]}"])
        self.assertEqual(switched.returncode, 0, switched.stderr)
        self.bars("look-changed", 3, look=other)

    def test_menu_works_while_another_program_holds_the_keyboard(self):
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked: " + self.session.log(self.velmora))
        grabber = self.session.start("grabber", [self.session.copy_in(self.options.grabber)])
        self.assertTrue(wait_until(lambda: "holding" in self.session.log(grabber), 10), self.session.log(grabber))
        refused = "velmora: the menu cannot hold the keyboard (another program holds it)"
        for _ in range(2):
            menu = self.open_menu("1")
            # Esc goes to the program that holds the keyboard: a click elsewhere closes the menu.
            self.tray.park_pointer()
            self.session.run(["xdotool", "click", "1"])
            self.assertTrue(self.closed(menu), "a click elsewhere left the menu open")
        self.assertEqual(self.session.log(self.velmora).count(refused), 1, self.session.log(self.velmora))
        menu = self.open_menu("3")
        self.pick_cpu(menu)

    def test_moves_to_a_status_notifier_host_and_back(self):
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked: " + self.session.log(self.velmora))
        watcher = self.session.start("watcher", [self.session.copy_in(self.options.watcher)])
        item = f"org.kde.StatusNotifierItem-{self.velmora.pid}-1"
        self.assertTrue(wait_until(lambda: f"registered {item}" in self.session.log(watcher), 10),
                        self.session.log(watcher) + self.session.log(self.velmora))
        # The icon's window is gone from the X tray, not only hidden.
        self.assertTrue(wait_until(lambda: self.tray.icon_window() is None, 10), "the X icon stayed")
        self.assertEqual(self.session.get_property(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Id"),
                         "org.velmora.Velmora")
        self.session.end(watcher)
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked after the host went: " + self.session.log(self.velmora))
        self.bars("docked-again", 3)
        self.assertNotIn("velmora:", self.session.log(self.velmora))

        # The session bus going takes the host with it: the X tray gets the item back.
        if not self.tray.outlives_the_bus:
            return
        watcher = self.session.start("watcher-again", [self.session.copy_in(self.options.watcher)])
        self.assertTrue(wait_until(lambda: f"registered {item}" in self.session.log(watcher), 10),
                        self.session.log(watcher) + self.session.log(self.velmora))
        self.assertTrue(wait_until(lambda: self.tray.icon_window() is None, 10), "the X icon stayed")
        self.session.end(self.session.bus)
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked after the bus went: " + self.session.log(self.velmora))
        # The portal went with the bus: the look is dark, as without a portal.
        self.bars("docked-without-bus", 3, look="dark")
        self.assertIsNone(self.velmora.poll(), self.session.log(self.velmora))

    def test_display_closing_ends_it_with_one_line(self):
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked: " + self.session.log(self.velmora))
        self.tray.end_display()
        self.assertTrue(wait_until(lambda: self.velmora.poll() is not None, 20), "Velmora outlived its display")
        self.assertEqual(self.velmora.returncode, 1, self.session.log(self.velmora))
        self.assertEqual(self.session.log(self.velmora).count("velmora: the X display closed"), 1,
                         self.session.log(self.velmora))


WAITING = "until then it waits, unseen, for a StatusNotifierItem host"


def start_in_tmux(session, program, rows=6):
    """`program` in a tmux pane of 80 columns on the session's display; the socket."""
    socket = os.path.join(session.root, "tmux.sock")
    # The server in the foreground, so that it is ended by its PID.
    server = session.start("tmux", ["tmux", "-S", socket, "-D", "-f", "/dev/null"])
    if not wait_until(lambda: os.path.exists(socket), 10):
        raise AssertionError(session.log(server))
    started = session.run(["tmux", "-S", socket, "new-session", "-d", "-x", "80", "-y", str(rows),
                           "env", f"DISPLAY={session.env['DISPLAY']}", program])
    if started.returncode != 0:
        raise AssertionError(started.stderr)
    return socket


def pane_shows(session, socket, text):
    """Waits until the tmux pane shows `text`; the pane's last screen."""
    screen = ""

    def shown():
        nonlocal screen
        screen = session.run(["tmux", "-S", socket, "capture-pane", "-p"]).stdout
        return text in screen
    return wait_until(shown, 20), screen


class LateTrayTest(XembedTrayCase):
    """Velmora started before the panel takes the X tray (i3bar, tint2 or
    Budgie at login): it waits as with no tray, then docks when the tray comes."""

    tray_first = False

    def test_docks_when_the_tray_starts_after_it(self):
        self.velmora = self.session.start("Velmora", [self.program])
        self.assertTrue(wait_until(lambda: WAITING in self.session.log(self.velmora), 20),
                        self.session.log(self.velmora))
        item = f"org.kde.StatusNotifierItem-{self.velmora.pid}-1"
        self.assertTrue(self.session.name_has_owner(item), self.session.log(self.velmora))
        # A second start tells of the one that waits unseen, and how to end it.
        self.assertIn(f"it waits for a desktop tray to show it. To see it now, end it with `kill {self.velmora.pid}`",
                      self.session.run([self.program]).stderr)

        self.tray.start_tray()
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked in the tray that came: " + self.session.log(self.velmora))
        # Shown in one place: the item waiting on the bus is gone, and a second start finds it seen.
        self.assertTrue(wait_until(lambda: not self.session.name_has_owner(item), 10), "the item stayed on the bus")
        self.assertEqual(self.session.run([self.program]).stderr, "Velmora is already running.\n")
        self.bars("docked", 3)
        self.tray.park_pointer()
        self.before = self.tray.shot("before")
        menu = self.open_menu("1")
        self.pick_cpu(menu)
        self.quit_from_menu()
        # The waiting line, said once, and nothing more.
        self.assertEqual(self.session.log(self.velmora).count("velmora: "), 1, self.session.log(self.velmora))

    def test_a_host_first_keeps_it_and_the_tray_takes_it_after(self):
        self.velmora = self.session.start("Velmora", [self.program])
        self.assertTrue(wait_until(lambda: WAITING in self.session.log(self.velmora), 20),
                        self.session.log(self.velmora))
        watcher = self.session.start("watcher", [self.session.copy_in(self.options.watcher)])
        item = f"org.kde.StatusNotifierItem-{self.velmora.pid}-1"
        self.assertTrue(wait_until(lambda: f"registered {item}" in self.session.log(watcher), 10),
                        self.session.log(watcher) + self.session.log(self.velmora))
        # The host came first and keeps the item; the tray is where it goes next.
        self.tray.start_tray()
        self.session.end(watcher)
        self.assertTrue(wait_until(lambda: self.tray.icon() is not None, 20),
                        "no icon docked after the host went: " + self.session.log(self.velmora))
        self.bars("docked", 3)
        # Docked, it outlives the session bus as an icon started in the tray does.
        if self.tray.outlives_the_bus:
            self.session.end(self.session.bus)
            self.tray.park_pointer()
            self.before = self.tray.shot("before")
            self.quit_from_menu()
        self.assertEqual(self.session.log(self.velmora).count("velmora: "), 1, self.session.log(self.velmora))

    def test_a_display_closing_before_any_tray_leaves_it_waiting(self):
        self.velmora = self.session.start("Velmora", [self.program])
        self.assertTrue(wait_until(lambda: WAITING in self.session.log(self.velmora), 20),
                        self.session.log(self.velmora))
        self.tray.end_display()
        watcher = self.session.start("watcher", [self.session.copy_in(self.options.watcher)])
        item = f"org.kde.StatusNotifierItem-{self.velmora.pid}-1"
        self.assertTrue(wait_until(lambda: f"registered {item}" in self.session.log(watcher), 10),
                        self.session.log(watcher) + self.session.log(self.velmora))
        self.assertEqual(self.session.get_property(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Id"),
                         "org.velmora.Velmora")
        self.assertIsNone(self.velmora.poll(), self.session.log(self.velmora))
        self.assertEqual(self.session.log(self.velmora).count("velmora: "), 1, self.session.log(self.velmora))

    def test_in_a_terminal_the_bar_stays_when_a_tray_comes(self):
        # Rows enough for the menu below the bar.
        socket = start_in_tmux(self.session, self.program, rows=12)
        drawn, screen = pane_shows(self.session, socket, "click or Enter: menu")
        self.assertTrue(drawn, screen)
        self.tray.start_tray()
        # The bar still answers, after the tray came, and no icon docked.
        self.session.run(["tmux", "-S", socket, "send-keys", "Enter"])
        opened, screen = pane_shows(self.session, socket, "Quit Velmora")
        self.assertTrue(opened, screen)
        self.assertIsNone(self.tray.icon_window(), "an X icon beside the terminal bar")


class NoTrayTest(unittest.TestCase):
    """An X display without a tray manager: Velmora shows itself as it would
    without the display, as the README's table has it."""

    options = None

    def setUp(self):
        self.session = Session("no-tray")
        self.addCleanup(self.session.close)
        self.display = xembed_trays.NoTray(self.session, "dark")
        try:
            self.display.check_installed()
            self.session.start_bus()
            self.display.start()
        except HostUnavailable as reason:
            if os.environ.get("VELMORA_HOSTS_REQUIRED") == "1":
                self.fail(str(reason))
            self.skipTest(str(reason))
        self.program = self.session.copy_in(self.options.bundle) + self.options.program

    def test_without_a_terminal_it_waits_for_a_host(self):
        velmora = self.session.start("Velmora", [self.program])
        self.assertTrue(wait_until(lambda: WAITING in self.session.log(velmora), 20), self.session.log(velmora))
        # Waiting as the tray does: its item on the bus, for a host that starts later.
        self.assertTrue(self.session.name_has_owner(f"org.kde.StatusNotifierItem-{velmora.pid}-1"),
                        self.session.log(velmora))
        self.assertIsNone(self.display.icon_window(), "an X icon with no tray to dock in")
        self.assertIsNone(velmora.poll(), self.session.log(velmora))
        self.assertEqual(self.session.log(velmora).count("velmora: "), 1, self.session.log(velmora))

    def test_in_a_terminal_it_draws_the_bar(self):
        socket = start_in_tmux(self.session, self.program)
        drawn, screen = pane_shows(self.session, socket, "click or Enter: menu")
        self.assertTrue(drawn, screen)
        self.assertIsNone(self.display.icon_window(), "an X icon with no tray to dock in")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tray", choices=sorted(xembed_trays.TRAYS) + ["none"])
    parser.add_argument("appearance", choices=("dark", "light"))
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--watcher", required=True)
    parser.add_argument("--portal", required=True)
    parser.add_argument("--grabber", required=True)
    parser.add_argument("--keep")
    parser.add_argument("--late", action="store_true", help="start the tray after Velmora")
    options = parser.parse_args()
    # The bundle is copied whole, so that the program finds its info file.
    executable = os.path.abspath(options.velmora)
    options.bundle = os.path.dirname(os.path.dirname(os.path.dirname(executable)))
    options.program = "/" + os.path.relpath(executable, options.bundle)
    case = NoTrayTest if options.tray == "none" else LateTrayTest if options.late else XembedTrayTest
    case.options = options
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(case))
    if result.skipped and not result.failures and not result.errors:
        return SKIPPED
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
