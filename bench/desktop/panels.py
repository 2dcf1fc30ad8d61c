"""The panels the desktop benchmark measures, each as tests/hosts starts it, and
each with its own monitor of the figures added where it has one: waybar's cpu,
memory and disk modules, xfce4-panel's systemload plugin, lxqt-panel's sysstat
plugin (once for the CPU, once for memory). All update once a second, as
Velmora does; none of the last two shows a disk figure."""

import hosts
import xembed_trays


class Panel:
    """What a panel is in the benchmark: the host class, how it shows a tray item
    (StatusNotifierItem or XEmbed), its built-in monitor, and its package."""

    def __init__(self, name, title, host, packages, monitor=None, xembed=False):
        self.name, self.title, self.host, self.packages = name, title, host, packages
        self.monitor, self.xembed = monitor, xembed

    def make(self, session, with_monitor, volume):
        """The host for `session`, with its own monitor of the volume `volume` or without."""
        if not with_monitor:
            return self.host(session, "dark")
        return self.monitor(session, "dark", volume)


class WaybarModules(hosts.Waybar):
    def __init__(self, session, appearance, volume):
        super().__init__(session, appearance)
        self.volume = volume

    def bar_config(self):
        config = super().bar_config()
        config["modules-right"] = ["cpu", "memory", "disk"] + config["modules-right"]
        config.update({"cpu": {"interval": 1, "format": "CPU {usage}%"},
                       "memory": {"interval": 1, "format": "MEM {percentage}%"},
                       "disk": {"interval": 1, "path": self.volume, "format": "DISK {percentage_used}%"}})
        return config


class Xfce4Systemload(hosts.Xfce4Panel):
    def __init__(self, session, appearance, volume):
        super().__init__(session, appearance)

    def plugins(self):
        off = {"enabled": ("bool", "false")}
        return [("systemload", {"timeout": ("uint", 1000), "timeout-seconds": ("uint", 1),
                                "cpu": {"enabled": ("bool", "true")}, "memory": {"enabled": ("bool", "true")},
                                "swap": off, "network": off, "uptime": off})] + super().plugins()


class LxqtSysstat(hosts.LxqtPanel):
    def __init__(self, session, appearance, volume):
        super().__init__(session, appearance)

    def plugins(self):
        graph = ["type=sysstat", "graph\\updateInterval=1", "graph\\minimalSize=30"]
        return {"sysstat-cpu": graph + ["data\\type=CPU", "data\\source=cpu"],
                "sysstat-memory": graph + ["data\\type=Memory", "data\\source=memory"],
                **super().plugins()}


PANELS = [
    Panel("waybar", "waybar under headless sway", hosts.Waybar, ("waybar", "sway"), WaybarModules),
    Panel("xfce4-panel", "xfce4-panel under Xvfb", hosts.Xfce4Panel, ("xfce4-panel", "xfce4-systemload-plugin"),
          Xfce4Systemload),
    Panel("lxqt-panel", "lxqt-panel under Xvfb", hosts.LxqtPanel, ("lxqt-panel",), LxqtSysstat),
    Panel("trayer", "trayer's X system tray under Xvfb", xembed_trays.Trayer, ("trayer",), xembed=True),
    Panel("tint2", "tint2's X system tray under Xvfb", xembed_trays.Tint2, ("tint2",), xembed=True),
    Panel("polybar", "polybar's X system tray under Xvfb", xembed_trays.Polybar, ("polybar",), xembed=True),
    Panel("i3bar", "i3bar's X system tray under i3 and Xvfb", xembed_trays.I3bar, ("i3-wm",), xembed=True),
]
