#!/usr/bin/env python3
"""The gauge reading of measure.py on pictures drawn as the item draws its
gauge, as a panel shows them (as they are, or scaled by a host), and on
pictures that do not show the figures."""

import unittest

import measure
from png import Picture

SIZE = 22
PANELS = {"dark": (32, 32, 32), "light": (240, 240, 240), "grey": (85, 85, 85)}
# Each look's plate, label (the hollow outline) and fill colours.
LOOKS = {"dark": ((32, 32, 32), (235, 235, 235), (235, 235, 235)),
         "light": ((240, 240, 240), (30, 30, 30), (30, 30, 30))}


def gauge(figures, look, panel, width=6, gap=1, size=SIZE):
    """The square (22 px unless told): each bar a plate one pixel larger all round than its
    slot, the fill rising from the bottom, the empty part above it a hollow
    outline one line clear of the fill."""
    plate, label, fill = LOOKS[look]
    rows = [[PANELS[panel]] * size for _ in range(size)]
    rows = [list(row) for row in rows]
    def paint(left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                rows[y][x] = colour
    left = (size - len(figures) * width - (len(figures) - 1) * gap) // 2
    for i, figure in enumerate(figures):
        x = left + i * (width + gap)
        paint(x, 0, x + width, size, plate)
        inner_left, inner_right, inner_top, inner_bottom = x + 1, x + width - 1, 1, size - 1
        filled = 0 if figure == 0 else max(1, round((inner_bottom - inner_top) * figure / 100))
        paint(inner_left, inner_bottom - filled, inner_right, inner_bottom, fill)
        empty_bottom = inner_bottom - filled - (1 if filled else 0)
        if empty_bottom <= inner_top:
            continue
        paint(inner_left, inner_top, inner_right, inner_top + 1, label)
        paint(inner_left, inner_top, inner_left + 1, empty_bottom, label)
        paint(inner_right - 1, inner_top, inner_right, empty_bottom, label)
        if not filled:
            paint(inner_left, empty_bottom - 1, inner_right, empty_bottom, label)
    return Picture(size, size, rows)


def scaled(picture, width, height, shift=0.0):
    """`picture` resampled bilinearly to width x height, moved right by `shift`
    of a source pixel, as a host fitting the square to its slot shows it."""
    def sample(x, y):
        x = min(max(x, 0), picture.width - 1)
        y = min(max(y, 0), picture.height - 1)
        x0, y0 = int(x), int(y)
        x1, y1 = min(x0 + 1, picture.width - 1), min(y0 + 1, picture.height - 1)
        fx, fy = x - x0, y - y0
        def mix(a, b, f):
            return tuple(p + (q - p) * f for p, q in zip(a, b))
        top = mix(picture.rows[y0][x0], picture.rows[y0][x1], fx)
        bottom = mix(picture.rows[y1][x0], picture.rows[y1][x1], fx)
        return tuple(round(c) for c in mix(top, bottom, fy))
    sx, sy = picture.width / width, picture.height / height
    return Picture(width, height, [[sample((x + 0.5) * sx - 0.5 - shift, (y + 0.5) * sy - 0.5) for x in range(width)]
                                   for y in range(height)])


def flat(colour, width, height):
    return Picture(width, height, [[colour] * width for _ in range(height)])


# How hosts show the 22 px square: as it is, or fitted to another slot.
VIEWS = {"as is": lambda p: p, "22x24": lambda p: scaled(p, 22, 24), "22x24 moved": lambda p: scaled(p, 22, 24, 0.4),
         "24x24 moved": lambda p: scaled(p, 24, 24, 0.3)}


class GaugeReading(unittest.TestCase):
    def read(self, picture, panel, figures):
        return measure.readable_gauge(flat(PANELS[panel], picture.width, picture.height), picture, figures)

    def test_plated_bars_read_as_shown_and_scaled(self):
        for look in LOOKS:
            for panel in PANELS:
                for figures in ([46, 74, 75], [0, 100, 12], [5, 50, 95]):
                    # Where the plate is the panel's colour, an empty bar's
                    # hollow outline alone looks like a plate, filled with the
                    # panel: it reads full.
                    if 0 in figures and PANELS[panel] == LOOKS[look][0]:
                        continue
                    for view, show in VIEWS.items():
                        with self.subTest(look=look, panel=panel, figures=figures, view=view):
                            ok, message = self.read(show(gauge(figures, look, panel)), panel, figures)
                            self.assertTrue(ok, message)

    def test_bars_sharing_their_plates_edges_read_apart(self):
        """At 16 px the square has no room for gaps: neighbours share an edge."""
        for look in LOOKS:
            for panel in PANELS:
                for figures in ([46, 69, 76], [100, 5, 100]):
                    with self.subTest(look=look, panel=panel, figures=figures):
                        ok, message = self.read(gauge(figures, look, panel, width=5, gap=-1, size=16), panel, figures)
                        self.assertTrue(ok, message)
                        ok, message = self.read(gauge(figures[:2], look, panel, width=5, gap=-1, size=16), panel,
                                                figures)
                        self.assertFalse(ok, message)

    def test_a_single_bar_reads_alone(self):
        for look in LOOKS:
            for view, show in VIEWS.items():
                with self.subTest(look=look, view=view):
                    ok, message = self.read(show(gauge([63], look, "grey", width=6)), "grey", [63])
                    self.assertTrue(ok, message)

    def test_pictures_without_the_figures_fail(self):
        """Wrong heights, a bar too few, and one plate as wide as the three."""
        cases = {"wrong heights": ([46, 74, 75], [46, 30, 75]), "a bar too few": ([46, 74], [46, 74, 75]),
                 "one blob": ([75], [46, 74, 75]), "one wide blob": ("wide", [46, 74, 75])}
        for look in LOOKS:
            for panel in PANELS:
                for name, (drawn, figures) in cases.items():
                    for view, show in VIEWS.items():
                        with self.subTest(look=look, panel=panel, case=name, view=view):
                            picture = gauge([75], look, panel, width=20) if drawn == "wide" else \
                                gauge(drawn, look, panel)
                            ok, message = self.read(show(picture), panel, figures)
                            self.assertFalse(ok, message)


class ItemAmongMovedIcons(unittest.TestCase):
    def test_the_item_is_what_is_new_not_what_moved(self):
        """A host's own icon moved aside to the left: the item is the gauge alone."""
        panel = PANELS["grey"]
        icon = gauge([30], "light", "grey", width=20)
        width, height = 80, SIZE
        before = flat(panel, width, height)
        after = flat(panel, width, height)
        for y in range(height):
            before.rows[y][30:52] = icon.rows[y]
            after.rows[y][10:32] = icon.rows[y]
            after.rows[y][40:62] = gauge([46, 74, 75], "dark", "grey").rows[y]
        box = measure.changed_box(before, after, 0, height, threshold=4)
        own = measure.own_box(before, after, box)
        self.assertEqual((own.left, own.right), (41, 61), own)
        ok, message = measure.readable_gauge(measure.bare_panel(before, own),
                                             after.crop(own.left, own.top, own.right, own.bottom), [46, 74, 75])
        self.assertTrue(ok, message)


if __name__ == "__main__":
    unittest.main(verbosity=1)
