#!/usr/bin/env python3
"""Velmora in whole desktops, the way check_hosts.py measures it in a panel:
run by hand, as their packages are large (see README.md here).

Usage: desktops.py DESKTOP APPEARANCE --velmora PATH [--portal PATH] [--keep DIR]
       desktops.py budgie-panel APPEARANCE --velmora PATH --watcher PATH --portal PATH
                   --grabber PATH [--keep DIR]
DESKTOP is cinnamon, gnome-shell or plasmashell; APPEARANCE dark, light or grey.
The checks, and the exit status 77 for a desktop that is not installed, are
check_hosts.py's; Budgie's panel takes only X tray icons and gets check_xembed.py's.
"""

import os
import re
import sys

import check_hosts
import check_xembed
import hosts
import xembed_trays
from session import wait_until

SN_WATCHER = "/usr/libexec/xapps/sn-watcher/xapp-sn-watcher"


class Cinnamon(hosts.XHost):
    """Cinnamon's shell (its own window manager) with one panel at the top
    holding only its XApp status applet. That applet shows XApp status icons;
    xapp-sn-watcher, which Cinnamon only recommends, owns the watcher and
    turns each StatusNotifierItem into one."""

    name = "cinnamon"
    # A left click asks the item to activate itself; only the right button opens the menu.
    menu_buttons = (hosts.RIGHT,)
    panel_height = 32
    programs = ("Xvfb", "xdotool", "import", "cinnamon", "gsettings")
    bus_services = ("ca.desrt.dconf",)

    @classmethod
    def check_installed(cls):
        super().check_installed()
        if not os.access(SN_WATCHER, os.X_OK):
            raise hosts.HostUnavailable("not installed: xapp-sn-watcher")

    def start(self):
        self._start_x()
        s = self.session
        # The panel keeps its theme's colour (mid grey); the preference changes only the item.
        for key, value in [("panels-enabled", "['1:0:top']"), ("panels-height", f"['1:{self.panel_height}']"),
                           ("enabled-applets", "['panel1:right:0:xapp-status@cinnamon.org']")]:
            result = s.run(["gsettings", "set", "org.cinnamon", key, value])
            if result.returncode != 0:
                raise hosts.HostUnavailable(f"gsettings could not set {key}: " + result.stderr)
        # The desktop's name, as its session sets it: the watcher serves only the
        # desktops its settings list.
        s.env["XDG_CURRENT_DESKTOP"] = "X-Cinnamon"
        shell = s.start("cinnamon", ["cinnamon", "--sm-disable"])
        watcher = s.start("xapp-sn-watcher", [SN_WATCHER])
        if not wait_until(lambda: s.name_has_owner(hosts.WATCHER) or watcher.poll() is not None, 20) or \
                watcher.poll() is not None:
            raise hosts.HostUnavailable("xapp-sn-watcher did not start: " + s.log(watcher))
        # The shell paints the screen first and its panel later: wait until the
        # panel's row differs from the screen below it.
        def panel_drawn():
            shot = self.shot("panel")
            return shot.pixel(hosts.SCREEN[0] // 2, 2) != shot.pixel(hosts.SCREEN[0] // 2, hosts.SCREEN[1] // 2)
        if not wait_until(lambda: shell.poll() is not None or panel_drawn(), 30, interval=0.2) or \
                shell.poll() is not None:
            raise hosts.HostUnavailable("cinnamon drew no panel: " + s.log(shell))


class GnomeShell(hosts.XHost):
    """GNOME Shell as an X11 window and compositing manager, with Debian's
    AppIndicator extension, which owns the watcher, switched on."""

    name = "gnome-shell"
    menu_buttons = (hosts.LEFT, hosts.RIGHT)
    panel_height = 32
    programs = ("Xvfb", "xdotool", "import", "gnome-shell", "gsettings")
    bus_services = ("ca.desrt.dconf",)
    extension = "ubuntu-appindicators@ubuntu.com"

    @classmethod
    def check_installed(cls):
        super().check_installed()
        if not os.path.isdir(f"/usr/share/gnome-shell/extensions/{cls.extension}"):
            raise hosts.HostUnavailable("not installed: gnome-shell-extension-appindicator")

    def start(self):
        self._start_x()
        self._start_system_bus()
        s = self.session
        s.env["XDG_CURRENT_DESKTOP"] = "GNOME"
        for schema, key, value in [("org.gnome.shell", "enabled-extensions", f"['{self.extension}']"),
                                   # No banner over the panel (the screen lock's notice).
                                   ("org.gnome.desktop.notifications", "show-banners", "false"),
                                   ("org.gnome.desktop.interface", "color-scheme",
                                    "'prefer-light'" if self.appearance == "light" else "'prefer-dark'")]:
            result = s.run(["gsettings", "set", schema, key, value])
            if result.returncode != 0:
                raise hosts.HostUnavailable(f"gsettings could not set {key}: " + result.stderr)
        shell = s.start("gnome-shell", ["gnome-shell", "--x11", "--replace"])
        self._wait_for_watcher(shell)
        # The shell starts in its overview; Escape leaves it for the desktop.
        first = self.shot("overview")
        def desktop_shown():
            self.session.run(["xdotool", "key", "Escape"])
            return self.shot("desktop").rows != first.rows
        if not wait_until(desktop_shown, 20, interval=1) or shell.poll() is not None:
            raise hosts.HostUnavailable("gnome-shell did not leave its overview: " + s.log(shell))


class Plasma(hosts.XHost):
    """Plasma's shell under its window manager, with one panel at the top
    holding only the system tray. Its watcher is a module of kded5."""

    name = "plasmashell"
    menu_buttons = (hosts.LEFT, hosts.RIGHT)
    panel_height = 32
    programs = ("Xvfb", "xdotool", "import", "plasmashell", "kwin_x11", "kded5")
    # The tray's keyboard-layout icon and its expander.
    moves_its_icons = True

    def start(self):
        self._start_x()
        s = self.session
        s.env.update({"XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5",
                      "QT_QPA_PLATFORM": "xcb"})
        # The panel's colour is the Plasma theme's: Breeze is light, Breeze Dark dark.
        if self.appearance != "light":
            s.write_file("home/.config/plasmarc", "[Theme]\nname=breeze-dark\n")
            s.write_file("home/.config/kdeglobals", "[General]\nColorScheme=BreezeDark\n")
        # Containment 1, the panel (location 3: the top edge), holds the tray
        # (applet 2), whose items live in containment 3; containment 4 is the desktop.
        s.write_file("home/.config/plasma-org.kde.plasma.desktop-appletsrc", "\n".join([
            "[Containments][1]", "formfactor=2", "immutability=1", "lastScreen=0", "location=3",
            "plugin=org.kde.panel", "wallpaperplugin=org.kde.image", "",
            "[Containments][1][Applets][2]", "immutability=1", "plugin=org.kde.plasma.systemtray", "",
            "[Containments][1][Applets][2][Configuration]", "SystrayContainmentId=3", "",
            "[Containments][3]", "formfactor=2", "immutability=1", "lastScreen=0", "location=3",
            "plugin=org.kde.plasma.private.systemtray", "wallpaperplugin=org.kde.image", "",
            "[Containments][4]", "formfactor=0", "immutability=1", "lastScreen=0", "location=0",
            "plugin=org.kde.plasma.folder", "wallpaperplugin=org.kde.image", ""]))
        s.write_file("home/.config/plasmashellrc", "\n".join([
            "[PlasmaViews][Panel 1]", "floating=0", "", "[PlasmaViews][Panel 1][Defaults]",
            f"thickness={self.panel_height}", ""]))
        s.start("kwin_x11", ["kwin_x11", "--replace"])
        # What the session's start-up runs first: the shell does not load without activities.
        s.start("kactivitymanagerd", ["/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd"])
        s.start("kded5", ["kded5"])
        shell = s.start("plasmashell", ["plasmashell", "--no-respawn"])
        self._wait_for_watcher(shell)
        # The panel comes after the watcher, and its own tray items after the panel:
        # wait until the panel's row differs from the wallpaper, then for a second's calm.
        def panel_drawn():
            shot = self.shot("panel")
            return shot.pixel(hosts.SCREEN[0] // 2, 2) != shot.pixel(hosts.SCREEN[0] // 2, hosts.SCREEN[1] // 2)
        if not wait_until(lambda: shell.poll() is not None or panel_drawn(), 30, interval=0.2) or \
                shell.poll() is not None:
            raise hosts.HostUnavailable("plasmashell drew no panel: " + s.log(shell))
        previous = self.shot("calm").rows
        def calm():
            nonlocal previous
            current = self.shot("calm").rows
            same, previous = current == previous, current
            return same
        wait_until(calm, 15, interval=1)


class BudgiePanel(xembed_trays.XembedTray):
    """Budgie 10.7's panel with its default applets, its System Tray among
    them, at the top of the screen. It needs a system bus (for upower) and
    keeps its layout in dconf."""

    name = "budgie-panel"
    programs = ("Xvfb", "xdotool", "xwininfo", "import", "budgie-panel", "gsettings")
    bus_services = ("ca.desrt.dconf",)
    window_pattern = r'"budgie-panel": \("budgie-panel"'
    schema = "com.solus-project.budgie-panel"
    # It offers its icons a visual with alpha, and shows its panel through them;
    # its own icons (notifications, sound) move aside for a new one.
    icon_depth = 32
    moves_its_icons = True
    shadow = 6
    # It ends with the session bus.
    outlives_the_bus = False

    def _set(self, schema, key, value):
        result = self.session.run(["gsettings", "set", schema, key, value])
        if result.returncode != 0:
            raise hosts.HostUnavailable(f"gsettings could not set {key}: " + result.stderr)

    def start(self):
        self._start_x()
        self._start_system_bus()
        self.session.env["XDG_CURRENT_DESKTOP"] = "Budgie:GNOME"
        self._set(self.schema, "dark-theme", "true" if self.appearance == "dark" else "false")
        # The panel lays out its default panel (at the bottom) when it first
        # starts, under a new id; moved to the top, it takes that at its next start.
        self.tray = self._start_tray()
        self._wait_for_manager(self.tray)
        panels = wait_until(lambda: next((line for line in [self.session.run(
            ["gsettings", "get", self.schema, "panels"]).stdout.strip()] if line.startswith("['")), None), 20)
        if not panels:
            raise hosts.HostUnavailable("budgie-panel laid out no panel: " + self.session.log(self.tray))
        panel = panels.strip("[]'").split("'")[0]
        self._set(f"{self.schema}.panel:/com/solus-project/budgie-panel/panels/{{{panel}}}/", "location", "top")
        self.restart_tray()

    def _start_tray(self):
        return self.session.start("budgie-panel", ["budgie-panel", "--replace"])

    def below_bar(self, icon_bottom):
        # The panel is taller than its icons and redraws its own rows as they
        # dock; its shadow takes a few rows more.
        tree = self.session.run(["xwininfo", "-root", "-tree"]).stdout
        match = re.search(r'"budgie-panel": \("budgie-panel" "Budgie-panel"\)\s+\d+x(\d+)\+0\+0', tree)
        return max(icon_bottom, int(match.group(1)) + self.shadow if match else icon_bottom)


DESKTOPS = {h.name: h for h in (Cinnamon, GnomeShell, Plasma)}

if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == BudgiePanel.name:
        xembed_trays.TRAYS[BudgiePanel.name] = BudgiePanel
        sys.exit(check_xembed.main())
    hosts.HOSTS.update(DESKTOPS)
    if len(sys.argv) > 1 and sys.argv[1] not in DESKTOPS:
        sys.exit(f"not a desktop: {sys.argv[1]} (one of {', '.join(DESKTOPS)}, {BudgiePanel.name};"
                 " panels are check_hosts.py's)")
    sys.exit(check_hosts.main())
