"""X system trays that show only XEmbed icons, each under Xvfb the way a user
runs it: trayer, tint2, polybar and i3bar (under i3), as a bar at the top of
the screen. Velmora docks its
icon there when the session has no StatusNotifierItem host."""

import ctypes
import ctypes.util
import os
import re

from hosts import ICON_SIZE, HostUnavailable, XHost
from session import wait_until

BAR_HEIGHT = ICON_SIZE + 2
_TINT2_CONFIG = """rounded = 0
border_width = 0
background_color = {colour} 100
border_color = {colour} 100
panel_items = S
panel_size = 100% {height}
panel_position = top left horizontal
panel_background_id = 1
systray_padding = 0 0 2
systray_icon_size = {icon}
systray_background_id = 1
"""


class XembedTray(XHost):
    """A tray with no StatusNotifierItem host: the session bus has no watcher."""

    panel_height = BAR_HEIGHT
    # The depth of the visual the tray offers its icons (_NET_SYSTEM_TRAY_VISUAL),
    # 32 with alpha; the screen's own 24 where it offers none.
    icon_depth = 24
    # Whether the tray's own icons move aside as an icon docks, so what lay
    # behind the icon's place before is not what lies behind it now.
    moves_its_icons = False
    # Whether the tray goes on when the session bus ends.
    outlives_the_bus = True

    def bar_colour(self):
        return "#202020" if self.appearance == "dark" else "#f0f0f0"

    def _wait_for_manager(self, tray):
        """Waits until the tray shows its bar and holds the tray selection: a
        panel may show its bar before its tray applet takes the selection."""
        if not wait_until(lambda: (self._bar_shown() and self._manager_present()) or tray.poll() is not None, 30) \
                or tray.poll() is not None:
            raise HostUnavailable(f"{self.name} did not show a tray: " + self.session.log(tray))

    def _bar_shown(self):
        tree = self.session.run(["xwininfo", "-root", "-tree"]).stdout
        return bool(re.search(self.window_pattern, tree))

    def _manager_present(self):
        """Whether a client owns the display's _NET_SYSTEM_TRAY_S0 selection (asked through Xlib)."""
        xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XGetSelectionOwner.restype = ctypes.c_ulong
        xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(self.session.env["DISPLAY"].encode())
        if not display:
            return False
        try:
            return xlib.XGetSelectionOwner(display, xlib.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)) != 0
        finally:
            xlib.XCloseDisplay(display)

    def below_bar(self, icon_bottom):
        """The first row below the bar, where the menu opens, for an icon ending at `icon_bottom`."""
        return icon_bottom

    def icon_window(self):
        """The id of Velmora's icon window, docked or not, or None."""
        tree = self.session.run(["xwininfo", "-root", "-tree"]).stdout
        match = re.search(r'^ +(0x[0-9a-f]+) "Velmora": \("velmora" "Velmora"\)', tree, re.M)
        return match.group(1) if match else None

    def icon(self):
        """The docked icon's box on the screen, or None."""
        tree = self.session.run(["xwininfo", "-root", "-tree"]).stdout
        # Docked: inside the tray's windows, deeper than the root's own children.
        match = re.search(r'^ {6,}0x[0-9a-f]+ "Velmora": \("velmora" "Velmora"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+'
                          r'\s+\+(-?\d+)\+(-?\d+)', tree, re.M)
        if not match:
            return None
        width, height, left, top = (int(g) for g in match.groups())
        return left, top, width, height


    def start(self):
        self.start_display()
        self.start_tray()

    def start_display(self):
        """The X server (and the window manager the tray needs), without the tray."""
        self._start_x()

    def start_tray(self):
        """Starts the tray and waits until it holds the tray selection, as a panel
        does a few seconds into the session."""
        self.tray = self._start_tray()
        self._wait_for_manager(self.tray)

    def end_display(self):
        """Ends the X server by its PID, as when the user's X session closes."""
        xvfb = next(process for name, process in self.session._processes if name == "Xvfb")
        self.session.end(xvfb)

    def restart_tray(self):
        """Ends the tray by its PID and starts it again, as a user does after changing its settings."""
        self.session.end(self.tray)
        self.start_tray()


class Trayer(XembedTray):
    name = "trayer"
    programs = ("Xvfb", "xdotool", "xwininfo", "import", "trayer")
    window_pattern = r'"trayer"'

    def _start_tray(self):
        colour = "0x" + self.bar_colour()[1:]
        return self.session.start("trayer", [
            "trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
            "--heighttype", "pixel", "--height", str(BAR_HEIGHT), "--transparent", "true", "--alpha", "0",
            "--tint", colour, "--SetDockType", "true"])


class Tint2(XembedTray):
    name = "tint2"
    icon_depth = 32
    programs = ("Xvfb", "xdotool", "xwininfo", "import", "tint2")
    window_pattern = r'"tint2"'

    def bar_colour(self):
        # Not the look's own bar colour, of the icon's square on other trays:
        # the bar showing around the gauge tells that the icon is transparent.
        return "#3c3c50" if self.appearance == "dark" else "#c8d0dc"

    def _start_tray(self):
        config = self.session.write_file("tint2rc", _TINT2_CONFIG.format(
            height=BAR_HEIGHT, colour=self.bar_colour(), icon=ICON_SIZE))
        return self.session.start("tint2", ["tint2", "-c", config])


_POLYBAR_CONFIG = """[bar/top]
width = 100%
height = {height}
background = {colour}
foreground = {text}
font-0 = DejaVu Sans:size=8
modules-left = gap
tray-position = right
tray-maxsize = {icon}
tray-padding = 0
tray-background = {colour}

[module/gap]
type = custom/text
content = " "
"""

# i3 starts the bars of its configuration itself, detached from it; `true` in
# their place lets the test start i3bar as a process of its own, ended by PID.
_I3_CONFIG = """# i3 config file (v4)
font pango:DejaVu Sans 10
bar {{
  id top
  i3bar_command true
  position top
  tray_output screen
  tray_padding 0
  workspace_buttons no
  colors {{
    background {colour}
  }}
}}
"""


class Polybar(XembedTray):
    name = "polybar"
    programs = ("Xvfb", "xdotool", "xwininfo", "import", "polybar")
    window_pattern = r'"Polybar tray window"'

    def _start_tray(self):
        text = "#f0f0f0" if self.appearance == "dark" else "#202020"
        config = self.session.write_file("polybar.ini", _POLYBAR_CONFIG.format(
            height=BAR_HEIGHT, colour=self.bar_colour(), text=text, icon=ICON_SIZE))
        return self.session.start("polybar", ["polybar", "--config=" + config, "top"])


class I3bar(XembedTray):
    """i3bar with the tray on its one output, under i3 as the window manager."""

    name = "i3bar"
    programs = ("Xvfb", "xdotool", "xwininfo", "xprop", "import", "i3", "i3bar")
    window_pattern = r'"i3bar for output'

    def start_display(self):
        self._start_x()
        config = self.session.write_file("i3.conf", _I3_CONFIG.format(colour=self.bar_colour()))
        self.i3 = self.session.start("i3", ["i3", "-c", config])
        # i3 takes its IPC socket's path onto the root window, where i3bar finds it.
        if not wait_until(lambda: "I3_SOCKET_PATH(UTF8_STRING)" in self.session.run(
                ["xprop", "-root", "I3_SOCKET_PATH"]).stdout or self.i3.poll() is not None, 20) or \
                self.i3.poll() is not None:
            raise HostUnavailable("i3 did not start: " + self.session.log(self.i3))

    def _start_tray(self):
        return self.session.start("i3bar", ["i3bar", "--bar_id=top"])


class NoTray(XembedTray):
    """An X display whose screen has no system tray manager."""

    name = "none"
    programs = ("Xvfb", "xwininfo", "tmux")

    def start(self):
        self._start_x()


TRAYS = {cls.name: cls for cls in (Trayer, Tint2, Polybar, I3bar)}
