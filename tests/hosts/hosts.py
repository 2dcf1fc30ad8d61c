"""The real panels of the desktop, each in a session of its own, the way a
user runs them: waybar and swaybar under a headless sway, lxqt-panel and
xfce4-panel under Xvfb. Each draws its tray at 22 pixels on a panel at the top of a small screen,
takes screenshots and clicks with its own display server's input."""

import json
import os
import shutil

import png
import wayland_pointer
from session import session_bus, wait_until

SCREEN = (480, 240)
ICON_SIZE = 22
LEFT, RIGHT = "left", "right"
WATCHER = "org.kde.StatusNotifierWatcher"
X_SOCKETS = "/tmp/.X11-unix"


class HostUnavailable(Exception):
    """The host's programs are not installed here, or do not start."""


class Host:
    name = ""
    # Whether the host draws an item at the picture's own aspect; square hosts
    # fit every item into an icon-sized square.
    wide = False
    # The buttons with which the host opens an item's menu.
    menu_buttons = ()
    panel_height = 0
    # The programs the host runs, besides those every host needs.
    programs = ()
    # The bus services the host has started for it (the only ones its bus starts).
    bus_services = ()
    # Whether the host moves its own icons aside to make room for the item.
    moves_its_icons = False

    @classmethod
    def check_installed(cls):
        missing = [p for p in ("dbus-daemon", "dbus-send", "setpriv") + cls.programs if shutil.which(p) is None]
        if missing:
            raise HostUnavailable("not installed: " + ", ".join(missing))

    def __init__(self, session, appearance):
        self.session = session
        self.appearance = appearance

    def start(self):
        raise NotImplementedError

    def screenshot(self, path):
        raise NotImplementedError

    def click(self, x, y, button):
        raise NotImplementedError

    def dismiss_menu(self):
        raise NotImplementedError

    def park_pointer(self):
        """Moves the pointer to the screen's bottom-left corner, off any item and menu."""
        raise NotImplementedError

    def shot(self, name):
        path = os.path.join(self.session.root, f"{name}.png")
        self.screenshot(path)
        return png.read(path)

    def _wait_for_watcher(self, panel):
        if not wait_until(lambda: self.session.name_has_owner(WATCHER) or panel.poll() is not None, 20):
            raise HostUnavailable(f"{self.name} did not show a tray: " + self.session.log(panel))
        if panel.poll() is not None:
            raise HostUnavailable(f"{self.name} ended at start: " + self.session.log(panel))


class SwayHost(Host):
    """A bar under a headless sway, clicked through a virtual pointer."""

    bar_height = 30
    # The bar's colours, as its configuration sets them.
    backgrounds = {"dark": "#202020", "light": "#f0f0f0", "grey": "#555555"}

    def __init__(self, session, appearance, scale=1):
        """`scale`: the output's scale, as on a HiDPI screen; screenshots and
        clicks are in the output's pixels."""
        super().__init__(session, appearance)
        self._pointer = None
        self._scale = scale
        self._size = (SCREEN[0] * scale, SCREEN[1] * scale)
        self.panel_height = self.bar_height * scale

    def _start_sway(self, bar_config):
        """Starts sway with `bar_config` (lines) in its configuration; the sway process."""
        s = self.session
        width, height = self._size
        sway_config = s.write_file("sway.conf", "\n".join([
            f"output HEADLESS-1 resolution {width}x{height} scale {self._scale}",
            "xwayland disable",
            "default_border none",
            *bar_config,
            "",
        ]))
        sway = s.start("sway", ["sway", "-c", sway_config], env={
            "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"})
        display = wait_until(lambda: sway.poll() is None and next(
            (f for f in os.listdir(s.runtime) if f.startswith("wayland-") and not f.endswith(".lock")), None), 20)
        if not display:
            raise HostUnavailable("sway did not start: " + s.log(sway))
        s.env["WAYLAND_DISPLAY"] = display
        self._display = display
        return sway

    def _wait_for_bar(self, bar):
        """Waits until the bar's colour fills the top row."""
        background = self.backgrounds[self.appearance]
        colour = tuple(int(background[i:i + 2], 16) for i in (1, 3, 5))
        if not wait_until(lambda: self.shot("bar").pixel(self._size[0] // 2, 2) == colour, 20):
            raise HostUnavailable(f"{self.name} drew no bar: " + self.session.log(bar))

    def screenshot(self, path):
        result = self.session.run(["grim", path])
        if result.returncode != 0:
            raise RuntimeError("grim failed: " + result.stderr)

    def click(self, x, y, button):
        if self._pointer is None:
            self._pointer = wayland_pointer.VirtualPointer(self.session.runtime, self._display, *self._size)
        self._pointer.click(x, y, {LEFT: wayland_pointer.BTN_LEFT, RIGHT: wayland_pointer.BTN_RIGHT}[button])

    def dismiss_menu(self):
        # A click outside a popup closes it.
        self._pointer.click(self._size[0] - 1, self._size[1] - 1, wayland_pointer.BTN_LEFT)

    def park_pointer(self):
        if self._pointer is not None:
            self._pointer.move(0, self._size[1] - 1)

    def close(self):
        if self._pointer is not None:
            self._pointer.close()


class Waybar(SwayHost):
    name = "waybar"
    wide = True
    menu_buttons = (LEFT, RIGHT)
    programs = ("sway", "waybar", "grim")

    def __init__(self, session, appearance, scale=1, icon_size=ICON_SIZE):
        """`icon_size`: the tray's `icon-size` in the bar's configuration, in points."""
        super().__init__(session, appearance, scale)
        self._icon_size = icon_size

    def bar_config(self):
        """The bar's configuration: the tray alone."""
        return {"layer": "top", "position": "top", "height": self.bar_height, "modules-right": ["tray"],
                "tray": {"icon-size": self._icon_size, "spacing": 4}}

    def start(self):
        s = self.session
        self._start_sway([])
        s.write_file("home/.config/waybar/config", json.dumps(self.bar_config()) + "\n")
        s.write_file("home/.config/waybar/style.css", (
            "* { font-family: sans-serif; font-size: 12px; border: none; border-radius: 0; }\n"
            "window#waybar { background: %s; }\n") % self.backgrounds[self.appearance])
        waybar = s.start("waybar", ["waybar"])
        self._wait_for_watcher(waybar)
        self._wait_for_bar(waybar)


class Swaybar(SwayHost):
    name = "swaybar"
    # swaybar 1.7 asks the item for its menu (ContextMenu) on either button
    # and never shows one itself.
    menu_buttons = ()
    programs = ("sway", "swaybar", "grim")

    def start(self):
        background = self.backgrounds[self.appearance]
        padding = (self.bar_height - ICON_SIZE) // 2
        # Its tray icons are the bar's height less the padding above and below.
        sway = self._start_sway([
            "bar {", "  position top", f"  height {self.bar_height}", "  workspace_buttons no",
            "  tray_output *", f"  tray_padding {padding}",
            "  colors {", f"    background {background}", "  }", "}"])
        self._wait_for_watcher(sway)
        self._wait_for_bar(sway)


class XHost(Host):
    """A panel under Xvfb, clicked with xdotool."""

    def _start_x(self):
        s = self.session
        # Where X servers put their sockets, made as the system makes it: an
        # unprivileged Xvfb could not create it with the right owner.
        if os.geteuid() == 0 and not os.path.isdir(X_SOCKETS):
            os.makedirs(X_SOCKETS, exist_ok=True)
            os.chmod(X_SOCKETS, 0o1777)
        read_end, write_end = os.pipe()
        width, height = SCREEN
        xvfb = s.start("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                                "-nolisten", "tcp", "-noreset", "-retro"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise HostUnavailable("Xvfb did not start: " + s.log(xvfb))
        s.env["DISPLAY"] = f":{number}"
        # (-retro: the root window's grey stipple, so that a menu's background,
        # light or dark, stands out from the screen behind it.)

    def _start_system_bus(self):
        """A private bus in the system bus's place. Desktop shells ask it for
        login1, upower, polkit, accounts... and go on without them; with no
        system bus at all some do not start."""
        s = self.session
        socket = os.path.join(s.runtime, "system_bus_socket")
        address = f"unix:path={socket}"
        config = session_bus.write_config(os.path.join(s.root, "system-bus.conf"), address)
        bus = s.start("system-bus", ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile"])
        if not wait_until(lambda: os.path.exists(socket), 10):
            raise HostUnavailable("the stand-in system bus did not start: " + s.log(bus))
        s.env["DBUS_SYSTEM_BUS_ADDRESS"] = address

    def screenshot(self, path):
        result = self.session.run(["import", "-window", "root", "-depth", "8", f"PNG24:{path}"])
        if result.returncode != 0:
            raise RuntimeError("import failed: " + result.stderr)

    def click(self, x, y, button):
        self.session.run(["xdotool", "mousemove", str(x), str(y), "click", {LEFT: "1", RIGHT: "3"}[button]])

    def dismiss_menu(self):
        self.session.run(["xdotool", "key", "Escape"])

    def park_pointer(self):
        self.session.run(["xdotool", "mousemove", "0", str(SCREEN[1] - 1)])

    def close(self):
        pass


class LxqtPanel(XHost):
    name = "lxqt-panel"
    # A left click asks the item to activate itself; only the right button opens the menu.
    menu_buttons = (RIGHT,)
    panel_height = 32
    programs = ("Xvfb", "xdotool", "import", "lxqt-panel")

    def plugins(self):
        """The panel's plugins, each with its settings' lines: the tray alone."""
        return {"statusnotifier": ["type=statusnotifier"]}

    def start(self):
        self._start_x()
        s = self.session
        s.write_file("home/.config/lxqt/lxqt.conf", f"[General]\ntheme={self.appearance}\n")
        plugins = self.plugins()
        s.write_file("home/.config/lxqt/panel.conf", "\n".join([
            "[General]", "__userfile__=true", "",
            "[panel1]", "alignment=-1", f"iconSize={ICON_SIZE}", "lineCount=1", "lockPanel=true",
            f"panelSize={self.panel_height}", "plugins=" + ",".join(plugins), "position=Top", "width=100",
            "width-percent=true", "",
            *(line for name, lines in plugins.items() for line in (f"[{name}]", *lines, ""))]))
        panel = s.start("lxqt-panel", ["lxqt-panel"], env={"QT_QPA_PLATFORM": "xcb"})
        self._wait_for_watcher(panel)


class Xfce4Panel(XHost):
    name = "xfce4-panel"
    menu_buttons = (LEFT, RIGHT)
    panel_height = 32
    programs = ("Xvfb", "xdotool", "import", "xfce4-panel")
    # The panel reads its settings from xfconfd.
    bus_services = ("org.xfce.Xfconf",)

    def plugins(self):
        """The panel's plugins, each as its type and its settings (name: (type, value), or name: settings
        for a group of them): the tray alone."""
        return [("systray", {"icon-size": ("int", ICON_SIZE), "square-icons": ("bool", "true")})]

    def start(self):
        self._start_x()
        s = self.session
        plugins = self.plugins()
        ids = "\n".join(f'        <value type="int" value="{n}"/>' for n in range(1, len(plugins) + 1))
        plugins = "\n".join(
            f'    <property name="plugin-{n}" type="string" value="{kind}">\n{_xfconf(settings, 6)}    </property>'
            for n, (kind, settings) in enumerate(plugins, 1))
        s.write_file("home/.config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml", f"""\
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{self.panel_height}"/>
      <property name="icon-size" type="uint" value="{ICON_SIZE}"/>
      <property name="plugin-ids" type="array">
{ids}
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
{plugins}
  </property>
</channel>
""")
        theme = {"dark": "Adwaita:dark", "light": "Adwaita"}[self.appearance]
        # The panel's systray plugin runs in a wrapper process and owns the watcher.
        panel = s.start("xfce4-panel", ["xfce4-panel", "--disable-wm-check"], env={"GTK_THEME": theme})
        self._wait_for_watcher(panel)


def _xfconf(settings, indent):
    """xfconf's XML for `settings` (see Xfce4Panel.plugins), one property a line."""
    pad = " " * indent
    return "".join(
        f'{pad}<property name="{key}" type="empty">\n{_xfconf(value, indent + 2)}{pad}</property>\n'
        if isinstance(value, dict) else f'{pad}<property name="{key}" type="{value[0]}" value="{value[1]}"/>\n'
        for key, value in settings.items())


class MatePanel(XHost):
    """mate-panel with its notification area applet, which hosts the items
    (and owns the watcher) in a process of its own, started over the bus."""

    name = "mate-panel"
    # A left click asks the item to activate itself; only the right button opens the menu.
    menu_buttons = (RIGHT,)
    panel_height = 32
    programs = ("Xvfb", "xdotool", "import", "mate-panel", "gsettings")
    # Its settings live in dconf; the applet is a factory the panel asks the bus for.
    bus_services = ("ca.desrt.dconf", "org.mate.panel.applet.NotificationAreaAppletFactory")
    # The panel's colour, set as its background: MATE's own default is the theme's.
    backgrounds = {"dark": "#202020", "light": "#f0f0f0", "grey": "#555555"}
    applet = "NotificationAreaAppletFactory::NotificationArea"

    def _set(self, schema, path, key, value):
        where = f"{schema}:{path}" if path else schema
        result = self.session.run(["gsettings", "set", where, key, value])
        if result.returncode != 0:
            raise HostUnavailable(f"gsettings could not set {key}: " + result.stderr)

    def start(self):
        self._start_x()
        top, tray = "/org/mate/panel/toplevels/top/", "/org/mate/panel/objects/tray/"
        # One panel at the top holding only the tray, laid out before the panel
        # starts: with no panels listed it would lay out its default two.
        for schema, path, key, value in [
                ("org.mate.panel.toplevel", top, "orientation", "top"),
                ("org.mate.panel.toplevel", top, "size", str(self.panel_height)),
                ("org.mate.panel.toplevel", top, "expand", "true"),
                ("org.mate.panel.toplevel.background", top + "background/", "type", "color"),
                ("org.mate.panel.toplevel.background", top + "background/", "color",
                 self.backgrounds[self.appearance]),
                ("org.mate.panel.object", tray, "object-type", "applet"),
                ("org.mate.panel.object", tray, "applet-iid", self.applet),
                ("org.mate.panel.object", tray, "toplevel-id", "top"),
                ("org.mate.panel.object", tray, "locked", "true"),
                ("org.mate.panel.applet.notification-area", tray + "prefs/", "min-icon-size", str(ICON_SIZE)),
                ("org.mate.panel", None, "toplevel-id-list", "['top']"),
                ("org.mate.panel", None, "object-id-list", "['tray']")]:
            self._set(schema, path, key, value)
        theme = {"dark": "Adwaita:dark", "light": "Adwaita", "grey": "Adwaita:dark"}[self.appearance]
        # The applet is started by the bus, which was started before the display:
        # a session tells its bus the display, as the desktop's start-up does.
        environment = {"DISPLAY": self.session.env["DISPLAY"], "GTK_THEME": theme}
        result = self.session.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                   "/org/freedesktop/DBus", "org.freedesktop.DBus.UpdateActivationEnvironment",
                                   "dict:string:string:" + ",".join(f"{k},{v}" for k, v in environment.items())])
        if result.returncode != 0:
            raise HostUnavailable("the bus took no activation environment: " + result.stderr)
        panel = self.session.start("mate-panel", ["mate-panel"], env={"GTK_THEME": theme})
        self._wait_for_watcher(panel)


HOSTS = {h.name: h for h in (Waybar, Swaybar, LxqtPanel, Xfce4Panel, MatePanel)}
