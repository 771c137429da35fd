"""Screens as pixels: a caller's screenshot against the picture of the same page, cell by cell.

A picture is read through ImageMagick into RGB rows, each channel taken in steps of 16, which
makes one the VGA's 6-bit DAC values SyncTERM shows (168 where the PC's palette says 170, 252
for 255, 84 for 85) and the 8-bit ones of the picture. SyncTERM draws its screen 2 pixels right
of and below its window's corner: the shot is aligned to the picture first (within 3 pixels),
and pixels shifted out of it are not compared. Two pictures of an 80x25 screen at 8x16 dots then
differ in a cell where any pixel of it differs.
"""
import subprocess

COLUMNS, ROWS, CELL_W, CELL_H = 80, 25, 8, 16
WIDTH, HEIGHT = COLUMNS * CELL_W, ROWS * CELL_H
STEPS = bytes(min(255, (v + 8) // 16) for v in range(256))
USUAL_SHIFT = (2, 2)


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb
        self.steps = rgb.translate(STEPS)

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])


def _header(data):
    """The fields of a binary PPM's header, and where its pixels start."""
    fields, i = [], 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b'#':
            while data[i:i + 1] not in (b'\n', b''):
                i += 1
            continue
        start = i
        while not data[i:i + 1].isspace():
            i += 1
        fields.append(data[start:i])
    return fields, i + 1


def load(path):
    data = subprocess.run(['convert', path, '-depth', '8', 'ppm:-'], check=True, capture_output=True).stdout
    (magic, width, height, depth), start = _header(data)
    if magic != b'P6' or depth != b'255':
        raise ValueError('%s: not an 8-bit RGB picture' % path)
    width, height = int(width), int(height)
    return Picture(width, height, data[start:start + 3 * width * height])


def _slices(shot, want, dx, dy, row, column):
    """The pixel rows of one cell in both, the shot's shifted by (dx, dy) and clipped."""
    x0 = (column - 1) * CELL_W
    lo, hi = max(x0, -dx), min(x0 + CELL_W, WIDTH - dx)
    for y in range((row - 1) * CELL_H, row * CELL_H):
        sy = y + dy
        if 0 <= sy < HEIGHT and lo < hi:
            yield (shot.steps[3 * (sy * WIDTH + lo + dx):3 * (sy * WIDTH + hi + dx)],
                   want.steps[3 * (y * WIDTH + lo):3 * (y * WIDTH + hi)])


def _differs(shot, want, dx, dy, row, column):
    return any(a != b for a, b in _slices(shot, want, dx, dy, row, column))


def shift(shot, want):
    """The (dx, dy) within 3 pixels that lines the shot up with the picture best: fewest cells
    differing, ties to the usual shift."""
    def cost(d):
        dx, dy = d
        return (sum(_differs(shot, want, dx, dy, row, column) for row in range(1, ROWS + 1, 3)
                    for column in range(1, COLUMNS + 1, 2)),
                abs(dx - USUAL_SHIFT[0]) + abs(dy - USUAL_SHIFT[1]))
    return min(((dx, dy) for dx in range(-3, 4) for dy in range(-3, 4)), key=cost)


def cells_differing(shot, want, rows=range(1, ROWS + 1)):
    """The (row, column) cells, from 1, in which the two 640x400 pictures differ."""
    for p in (shot, want):
        if (p.width, p.height) != (WIDTH, HEIGHT):
            raise ValueError('a picture of %dx%d, not %dx%d' % (p.width, p.height, WIDTH, HEIGHT))
    dx, dy = shift(shot, want)
    return [(row, column) for row in rows for column in range(1, COLUMNS + 1)
            if _differs(shot, want, dx, dy, row, column)]


def describe(cells, limit=12):
    """The cells as a short list for a message: row:column, ..."""
    text = ', '.join('%d:%d' % c for c in cells[:limit])
    return text + (' and %d more' % (len(cells) - limit) if len(cells) > limit else '')
