"""One real panel with the real Velmora in it: a session of its own, the test
portal telling the desktop's light or dark preference, the panel, then the
program, found on the screen by what it changed there."""

import os
import re
import shutil

import hosts
import measure
from session import Session, wait_until

# A mid-grey panel comes with no preference: the look is left to the program.
SCHEMES = {"dark": 1, "light": 2, "grey": 0}
ITEM_PATH = "/StatusNotifierItem"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
# The menu's entries, one a text row, top to bottom.
MENU_ENTRIES = ["CPU", "Memory", "Disk", "Colors", "Quit Velmora"]


class Desktop:
    def __init__(self, host_name, appearance, velmora, portal, **host_options):
        self.session = Session(host_name)
        self.host = None
        try:
            self.session.start_bus(hosts.HOSTS[host_name].bus_services)
            if portal:
                portal = self.session.copy_in(portal)
                served = self.session.start("portal", [portal, "--color-scheme", str(SCHEMES[appearance])])
                if not wait_until(lambda: self.session.name_has_owner("org.freedesktop.portal.Desktop"), 10):
                    raise RuntimeError("the test portal did not start: " + self.session.log(served))
            self.host = hosts.HOSTS[host_name](self.session, appearance, **host_options)
            self.host.start()
            self.empty = self.settled_shot("empty")
            # The whole bundle: the program finds its resources beside it.
            bundle = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(velmora))))
            program = os.path.join(self.session.copy_in(bundle), os.path.relpath(velmora, bundle))
            self.velmora = self.session.start("velmora", [program])
            self.service = f"org.kde.StatusNotifierItem-{self.velmora.pid}-1"
            self.item = wait_until(self._item_box, 30, interval=0.2)
            if self.item is None:
                raise RuntimeError(f"no item in {host_name}: " + self.session.log(self.velmora))
            # The item may change its form once it knows the host; wait until it stays put.
            wait_until(self._item_settled, 10, interval=0.3)
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.host is not None:
            self.host.close()
        self.session.close()

    def settled_shot(self, name, timeout=10):
        """A screenshot once two in a row are the same."""
        previous = self.host.shot(name)
        def same():
            nonlocal previous
            current = self.host.shot(name)
            stable = current.rows == previous.rows
            previous = current
            return stable
        wait_until(same, timeout, interval=0.2)
        return previous

    def _item_box(self):
        if self.velmora.poll() is not None:
            raise RuntimeError("Velmora ended: " + self.session.log(self.velmora))
        # Any change at all: an item drawn for another panel colour may hardly differ from this one.
        return measure.changed_box(self.empty, self.host.shot("item"), 0, self.host.panel_height, threshold=4)

    def _item_settled(self):
        box = self._item_box()
        settled = box is not None and vars(box) == vars(self.item)
        self.item = box or self.item
        return settled

    def label(self):
        return self.session.get_property(self.service, ITEM_PATH, ITEM_INTERFACE, "XAyatanaLabel") or ""

    def figures(self):
        """The figures the item shows, as whole percentages, from its label."""
        return [int(f) for f in re.findall(r"(\d+)%", self.label())]

    def steady_view(self, tries=15):
        """A screenshot of the item with the figures it showed: taken between
        two reads of the label that agree, as figures change every second."""
        for _ in range(tries):
            before = self.figures()
            shot = self.host.shot("view")
            if before and self.figures() == before:
                box = measure.changed_box(self.empty, shot, 0, self.host.panel_height, threshold=4) or self.item
                return shot, box, before
        raise AssertionError("the figures never held still for a screenshot: " + self.label())

    def keep(self, name, folder):
        """Copies the screenshot `name` into `folder`, for a look after a failure."""
        if folder:
            os.makedirs(folder, exist_ok=True)
            shutil.copy(os.path.join(self.session.root, f"{name}.png"),
                        os.path.join(folder, f"{self.host.name}-{self.host.appearance}-{name}.png"))

    def open_menu(self, button):
        """Clicks the item with `button`; the menu's box and text rows once it
        shows, or (None, [])."""
        shown = self.host.shot("shown")
        self.host.click(*self.item.centre(), button)
        # Off the item, so that its tooltip goes; the menu stays open.
        self.host.park_pointer()
        found = (None, [])
        def opened():
            nonlocal found
            found = measure.menu_box(shown, self.host.shot("menu"), self.item)
            return len(found[1]) >= measure.MENU_TEXT_ROWS
        wait_until(opened, 5, interval=0.2)
        return found

    def pick(self, menu, rows, entry):
        """Clicks the menu's `entry`, as a user picks it. The entries are the
        last rows of text, separators (a line or two) left out: the panel or a
        tool tip may be found above them."""
        entries = [(top, bottom) for top, bottom in rows if bottom - top > 3]
        top, bottom = entries[len(entries) - len(MENU_ENTRIES) + MENU_ENTRIES.index(entry)]
        self.host.click((menu.left + menu.right) // 2, (top + bottom) // 2, hosts.LEFT)
        self.host.park_pointer()

    def close_menu(self):
        self.host.dismiss_menu()
        self.host.park_pointer()
        return wait_until(lambda: len(measure.menu_box(self.empty, self.host.shot("closed"), self.item)[1]) <
                          measure.MENU_TEXT_ROWS, 5, interval=0.2)
