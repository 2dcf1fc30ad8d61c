"""What a user can make out of an item on a screenshot: where the item is, how
tall its figures' glyphs are and how they stand out from the panel, or, for a
gauge, how high each bar stands; and whether a menu opened."""

from png import Picture

# A pixel is ink when it stands out this much from the panel behind it: about
# half the coverage of a light glyph edge on a dark panel, and the other way round.
INK_CONTRAST = 1.5
GLYPH_HEIGHT = 7
FIGURE_CONTRAST = 4.5
BAR_CONTRAST = 3.0
MENU_TEXT_ROWS = 5


def _linear(channel):
    c = channel / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = (_linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


class Box:
    def __init__(self, left, top, right, bottom):
        self.left, self.top, self.right, self.bottom = left, top, right, bottom

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    def centre(self):
        return (self.left + self.right) // 2, (self.top + self.bottom) // 2

    def __repr__(self):
        return f"{self.width}x{self.height} at ({self.left}, {self.top})"


def changed_box(before, after, top, bottom, threshold=24):
    """The bounding box of the pixels that differ between two screenshots in rows [top, bottom)."""
    xs, ys = [], []
    for y in range(top, min(bottom, before.height)):
        row_a, row_b = before.rows[y], after.rows[y]
        for x in range(before.width):
            if max(abs(p - q) for p, q in zip(row_a[x], row_b[x])) > threshold:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return Box(min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def bare_panel(before, box):
    """The panel behind `box` without what stood there before: a picture of
    the box's size in the most common colour of the panel's rows."""
    counts = {}
    for y in range(box.top, box.bottom):
        for pixel in before.rows[y]:
            counts[pixel] = counts.get(pixel, 0) + 1
    colour = max(counts, key=counts.get)
    return Picture(box.width, box.height, [[colour] * box.width for _ in range(box.height)])


def own_box(before, after, box, tolerance=8):
    """Of the changed `box`, the part a new item drew: a host may move its
    own icons aside to make room, and a column that shows what stood
    elsewhere in the same rows before is one of those, as is one left bare.
    None if nothing is new."""
    def column(picture, x):
        return [picture.rows[y][x] for y in range(box.top, box.bottom)]
    def same(a, b):
        return all(max(abs(p - q) for p, q in zip(u, v)) <= tolerance for u, v in zip(a, b))
    bare = [bare_panel(before, box).rows[0][0]] * box.height
    earlier = [column(before, x) for x in range(before.width)]
    # A bare column tells nothing of where it came from.
    shown = [not same(c, bare) for c in earlier]
    def moved(x):
        return any(same(column(after, x), earlier[x - shift]) for shift in range(-box.width, box.width + 1)
                   if shift and 0 <= x - shift < before.width and shown[x - shift])
    own = [x for x in range(box.left, box.right) if not same(column(after, x), earlier[x]) and
           not same(column(after, x), bare) and not moved(x)]
    if not own:
        return None
    left, right = min(own), max(own) + 1
    rows = changed_box(before.crop(left, 0, right, before.height), after.crop(left, 0, right, after.height),
                       box.top, box.bottom, threshold=4)
    return Box(left, rows.top, right, rows.bottom)


def _components(mask, width, height):
    """Groups of touching (8-connected) true cells, each as a list of (x, y)."""
    seen = [[False] * width for _ in range(height)]
    groups = []
    for y in range(height):
        for x in range(width):
            if not mask[y][x] or seen[y][x]:
                continue
            seen[y][x] = True
            stack, group = [(x, y)], []
            while stack:
                cx, cy = stack.pop()
                group.append((cx, cy))
                for nx in (cx - 1, cx, cx + 1):
                    for ny in (cy - 1, cy, cy + 1):
                        if 0 <= nx < width and 0 <= ny < height and mask[ny][nx] and not seen[ny][nx]:
                            seen[ny][nx] = True
                            stack.append((nx, ny))
            groups.append(group)
    return groups


class Glyph:
    def __init__(self, cells, panel, item):
        xs = [x for x, _ in cells]
        ys = [y for _, y in cells]
        self.height = max(ys) - min(ys) + 1
        self.width = max(xs) - min(xs) + 1
        self.left = min(xs)
        self.top = min(ys)
        self.contrast = max(contrast(item.rows[y][x], panel.rows[y][x]) for x, y in cells)

    def __repr__(self):
        return f"{self.width}x{self.height} ({self.contrast:.1f}:1)"


def glyphs(panel, item):
    """The marks on `item` (a crop of the screenshot with the item) against the
    same crop of `panel` (before the item was there), left to right."""
    mask = [[contrast(item.rows[y][x], panel.rows[y][x]) >= INK_CONTRAST for x in range(item.width)]
            for y in range(item.height)]
    found = [Glyph(cells, panel, item) for cells in _components(mask, item.width, item.height)]
    return sorted(found, key=lambda g: g.left)


def bottom_row(marks):
    """The marks of the lowest line of text: each widget shows its title above its figure."""
    row = []
    for mark in sorted(marks, key=lambda g: g.top + g.height / 2):
        centre = mark.top + mark.height / 2
        if row and centre - (row[-1].top + row[-1].height / 2) > 3:
            row = []
        row.append(mark)
    return row


def readable_digits(panel, item, figures):
    """Whether the figures read as text: on the lowest line, a glyph at least
    GLYPH_HEIGHT tall for every digit shown, each standing out at least
    FIGURE_CONTRAST from the panel."""
    digits = sum(len(str(f)) for f in figures)
    tall = [g for g in bottom_row(glyphs(panel, item)) if g.height >= GLYPH_HEIGHT]
    faint = [g for g in tall if g.contrast < FIGURE_CONTRAST]
    # Touching digits merge into one mark; count each mark as wide as it is.
    count = sum(max(1, round(g.width / (0.6 * g.height))) for g in tall)
    ok = bool(figures) and count >= digits and not faint
    return ok, f"{len(tall)} glyphs of {GLYPH_HEIGHT} px or taller on the figures' line for {digits} digits: {tall}"


class Bar:
    def __init__(self, left, right, top, bottom, filled, colour_contrast):
        self.left, self.right, self.top, self.bottom = left, right, top, bottom
        self.filled = filled
        self.contrast = colour_contrast

    @property
    def slot(self):
        return self.bottom - self.top

    def __repr__(self):
        return f"{self.filled}/{self.slot} px ({self.contrast:.1f}:1)"


def _close(a, b, tolerance=40):
    return max(abs(p - q) for p, q in zip(a, b)) <= tolerance


def _toward(pixel, panel, rim):
    """How far `pixel` lies from `panel` toward `rim` (0 the panel, 1 the rim)
    and how far off that line, in channel steps: a host scaling the picture
    mixes an edge with what lies beside it in the picture's own values."""
    axis = [r - p for r, p in zip(rim, panel)]
    norm = sum(a * a for a in axis)
    share = sum((q - p) * a for q, p, a in zip(pixel, panel, axis)) / norm if norm else 0.0
    return share, max(abs(q - (p + share * a)) for q, p, a in zip(pixel, panel, axis))


def _rim_like(pixel, rim, *beside):
    """The plate's rim, or the rim mixed with a pixel beside it, as a host
    scaling the picture mixes a one-pixel edge with the panel or the bar."""
    return _close(pixel, rim) or any(share >= 0.2 and off <= 40
                                     for share, off in (_toward(pixel, other, rim) for other in beside))


def _plate_rim(panel, item, start, end, top, bottom):
    """Whether the bar in columns [start, end) and rows [top, bottom) stands
    on a plate of its own, a rim one pixel wide of one colour around
    something else: (whether it does, whether its top row is the rim too)."""
    if end - start < 3 or bottom - top < 3:
        return False, False
    middle = (start + end) // 2
    rim = item.rows[bottom - 1][middle]
    if _close(item.rows[bottom - 2][middle], rim):
        return False, False
    for y in range(top, bottom):
        for x, inward in ((start, start + 1), (end - 1, end - 2)):
            if not _rim_like(item.rows[y][x], rim, panel.rows[y][x], item.rows[y][inward]):
                return False, False
    for x in range(start, end):
        if not _rim_like(item.rows[bottom - 1][x], rim, panel.rows[bottom - 1][x], item.rows[bottom - 2][x]):
            return False, False
    return True, all(_rim_like(item.rows[top][x], rim, panel.rows[top][x], item.rows[top + 1][x])
                     for x in range(start, end))


def _apart(panel, item, start, end):
    """The run of marked columns [start, end) cut into bars at the gaps between
    plates, or at the edge two plates share where the square is too small for
    gaps. A host scaling the picture blurs a gap one pixel wide, so a gap is a
    column nearer the panel than the plates' rim in every row; a shared edge
    is a column of the rim's colour from the top of the run to its foot,
    between two that are not. Each bar as (start, end)."""
    rows = [y for y in range(item.height)
            if any(contrast(item.rows[y][x], panel.rows[y][x]) >= 1.1 for x in range(start, end))]
    top, bottom = min(rows), max(rows)
    counts = {}
    for x in range(start, end):
        counts[item.rows[bottom][x]] = counts.get(item.rows[bottom][x], 0) + 1
    rim = max(counts, key=counts.get)
    if contrast(rim, panel.rows[bottom][(start + end) // 2]) < 1.1:
        return [(start, end)]
    gap = [all(_toward(item.rows[y][x], panel.rows[y][x], rim)[0] < 0.5 for y in range(item.height))
           for x in range(start, end)]
    edge = [all(_close(item.rows[y][x], rim) for y in range(top, bottom + 1)) for x in range(start, end)]
    width = end - start
    shared = [edge[i] and 0 < i < width - 1 and not (gap[i - 1] or edge[i - 1] or gap[i + 1] or edge[i + 1])
              for i in range(width)]
    found, left = [], None
    for i in range(width + 1):
        if i == width or gap[i]:
            if left is not None:
                found.append((start + left, start + i))
            left = None
        elif shared[i]:
            # The edge is each bar's own.
            found.append((start + left, start + i + 1))
            left = i
        elif left is None:
            left = i
    return found


def bars(panel, item):
    """Vertical bars: runs of columns that hold marks, apart where a gap shows
    between plates or two plates share an edge, each filled from the bottom up with its strongest colour
    (an unfilled track may stand above). A bar on a plate of its own (which
    shows where the plate's colour is not the panel's) is read inside the
    plate's rim."""
    marked = [any(contrast(item.rows[y][x], panel.rows[y][x]) >= 1.1 for y in range(item.height))
              for x in range(item.width)]
    runs = []
    x = 0
    while x < item.width:
        if not marked[x]:
            x += 1
            continue
        start = x
        while x < item.width and marked[x]:
            x += 1
        runs += _apart(panel, item, start, x)
    found = []
    for start, end in runs:
        middle = (start + end) // 2
        column = [(contrast(item.rows[y][middle], panel.rows[y][middle]), y) for y in range(item.height)]
        rows = [y for c, y in column if c >= 1.1]
        top, bottom = min(rows), max(rows) + 1
        plate, rim_on_top = _plate_rim(panel, item, start, end, top, bottom)
        if plate:
            top, bottom = top + rim_on_top, bottom - 1
        strongest = max(c for c, _ in column)
        fill = item.rows[bottom - 1][middle]
        filled = 0
        for y in range(bottom - 1, top - 1, -1):
            pixel = item.rows[y][middle]
            if max(abs(p - q) for p, q in zip(pixel, fill)) > 40:
                break
            filled += 1
        # No fill: the empty slot shows the panel, or on a plate the plate.
        under = item.rows[bottom][middle] if plate else panel.rows[bottom - 1][middle]
        if contrast(fill, under) < 1.1:
            filled = 0
        found.append(Bar(start, end, top, bottom, filled, strongest))
    return found


def readable_gauge(panel, item, figures):
    """Whether the figures read as a gauge: one bar a figure, each filled to its
    figure's share of the bar's height (within 2 px), standing out at least
    BAR_CONTRAST from the panel."""
    found = bars(panel, item)
    ok = len(found) == len(figures) and figures
    for bar, figure in zip(found, figures):
        expected = figure / 100 * bar.slot
        ok = ok and abs(bar.filled - expected) <= 2 and (figure < 5 or bar.contrast >= BAR_CONTRAST)
    return ok, f"{len(found)} bars for figures {figures}: {found}"


def text_rows(picture, box, background):
    """Bands of rows holding marks, as a menu's entries are, inside `box`:
    each as (top, bottom), top to bottom."""
    bands, top = [], None
    # Inside its border and shadow.
    for y in range(box.top + 3, box.bottom - 3):
        marked = any(contrast(picture.rows[y][x], background) >= 2 for x in range(box.left + 4, box.right - 4))
        if marked and top is None:
            top = y
        elif not marked and top is not None:
            bands.append((top, y))
            top = None
    if top is not None:
        bands.append((top, box.bottom - 3))
    return bands


def menu_box(shown, opened, item):
    """Where a menu opened: of the areas that changed outside the item, the
    one with the most rows of text on its background, the most common colour
    in it. A tooltip may show beside the menu, touching it: there the menu is
    where its own background is, apart from the tooltip's. Its box and rows,
    or (None, [])."""
    mask = [[not (item.left <= x < item.right and item.top <= y < item.bottom) and
             max(abs(p - q) for p, q in zip(shown.rows[y][x], opened.rows[y][x])) > 24
             for x in range(shown.width)] for y in range(shown.height)]
    best = (None, [])
    for cells in _components(mask, shown.width, shown.height):
        if len(cells) < 400:
            continue
        by_colour = {}
        for x, y in cells:
            by_colour.setdefault(opened.rows[y][x], []).append((x, y))
        colours = sorted(by_colour, key=lambda c: len(by_colour[c]), reverse=True)
        # The whole area first, on its most common colour; then each other
        # background large enough for a menu, within its own bounds.
        areas = [(cells, colours[0])] + [(by_colour[c], c) for c in colours[1:] if len(by_colour[c]) >= 400]
        for area, background in areas:
            xs = [x for x, _ in area]
            ys = [y for _, y in area]
            box = Box(min(xs), min(ys), max(xs) + 1, max(ys) + 1)
            rows = text_rows(opened, box, background)
            if len(rows) > len(best[1]):
                best = (box, rows)
    return best
