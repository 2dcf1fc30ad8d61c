#!/usr/bin/env python3
"""Makes the README's pictures of the tray item from the real program: waybar
under a headless sway at scale 2 on a dark and on a light desktop, the item's
menu as waybar opens it, the item with its colours on (switched on in that
menu), and the item in xfce4-panel's square slot.

Usage: make_pictures.py --velmora PATH --portal PATH --out FOLDER
(scripts/pictures builds both and writes into docs/pictures/).
"""

import argparse
import os
import sys

import measure
import png
from desktop import Desktop
from session import wait_until

MARGIN = 12


def panel_strip(desktop, shot, left_margin):
    """The panel's full height from a little left of the item to the item's right edge and beyond."""
    item = desktop.item
    return shot.crop(max(0, item.left - left_margin), 0, min(shot.width, item.right + MARGIN),
                     desktop.host.panel_height)


def colours_on(desktop):
    """Switches the colours on from the item's menu, the way a user does."""
    menu, rows = desktop.open_menu("left")
    if len(rows) < measure.MENU_TEXT_ROWS:
        raise RuntimeError(f"{desktop.host.name} opened no menu")
    before = desktop.host.shot("plain")
    desktop.pick(menu, rows, "Colors")
    if not wait_until(lambda: desktop.label() and measure.changed_box(
            before, desktop.host.shot("coloured"), 0, desktop.host.panel_height) is not None, 10, interval=0.2):
        raise RuntimeError("the colours did not come on")


def item_pictures(out, velmora, portal):
    for appearance in ("dark", "light"):
        d = Desktop("waybar", appearance, velmora, portal, scale=2)
        try:
            shot, _, _ = d.steady_view()
            png.write(os.path.join(out, f"tray-{appearance}.png"), panel_strip(d, shot, 4 * MARGIN))
            if appearance == "dark":
                menu, rows = d.open_menu("left")
                if len(rows) < measure.MENU_TEXT_ROWS:
                    raise RuntimeError("waybar opened no menu")
                opened = png.read(os.path.join(d.session.root, "menu.png"))
                left = max(0, min(menu.left, d.item.left) - MARGIN)
                right = min(opened.width, max(menu.right, d.item.right) + MARGIN)
                png.write(os.path.join(out, "tray-menu.png"),
                          opened.crop(left, 0, right, min(opened.height, menu.bottom + MARGIN)))
                d.close_menu()
            colours_on(d)
            shot, _, _ = d.steady_view()
            png.write(os.path.join(out, f"tray-{appearance}-colors.png"), panel_strip(d, shot, 4 * MARGIN))
        finally:
            d.close()


def square_picture(out, velmora, portal):
    d = Desktop("xfce4-panel", "light", velmora, portal)
    try:
        shot, _, _ = d.steady_view()
        # A square slot is small: shown at twice its pixels, each pixel kept sharp.
        png.write(os.path.join(out, "tray-square.png"), panel_strip(d, shot, MARGIN), scale=2)
    finally:
        d.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--portal", required=True)
    parser.add_argument("--out", required=True)
    options = parser.parse_args()
    os.makedirs(options.out, exist_ok=True)
    item_pictures(options.out, options.velmora, options.portal)
    square_picture(options.out, options.velmora, options.portal)
    for name in sorted(os.listdir(options.out)):
        print(os.path.join(options.out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
