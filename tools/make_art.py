#!/usr/bin/env python3
"""Draws Pendlik's artwork and writes it as resource files.

Outputs (relative to the repository root):
  assets/pendlik.ico  application icon: 16, 32, 48, 64, 128 and 256 pixels
                      square, 32 bits with alpha (the 256-pixel one as PNG)
  assets/help.bmp     35 x 64 picture for the help window, 24-bit bottom-up
  assets/icons/hicolor/<n>x<n>/apps/pendlik.png
                      the same icon art as RGBA PNG files for Linux desktops,
                      n = 16, 32, 48, 64, 128 and 256
  assets/icons/hicolor/scalable/apps/pendlik.svg
                      the 64-pixel design as scalable vector art
  assets/web/pendlik-<n>.png
                      the 64-pixel design at three and eight times its scale
                      (n = 192, 512), for the web app's manifest

Only the Python standard library is used and the output is byte-for-byte
the same on every run.  Usage:  python3 tools/make_art.py [output-dir]
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# Palette: the standard 16-colour Windows (VGA) palette, as (r, g, b).
# ---------------------------------------------------------------------------
PALETTE = [
    (0, 0, 0),        # 0 black
    (128, 0, 0),      # 1 maroon
    (0, 128, 0),      # 2 green
    (128, 128, 0),    # 3 olive
    (0, 0, 128),      # 4 navy
    (128, 0, 128),    # 5 purple
    (0, 128, 128),    # 6 teal
    (192, 192, 192),  # 7 silver
    (128, 128, 128),  # 8 grey
    (255, 0, 0),      # 9 red
    (0, 255, 0),      # 10 lime
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (255, 0, 255),    # 13 fuchsia
    (0, 255, 255),    # 14 aqua
    (255, 255, 255),  # 15 white
]
BLACK, MAROON, NAVY, SILVER, GREY, RED, BLUE, WHITE = 0, 1, 4, 7, 8, 9, 12, 15

# ---------------------------------------------------------------------------
# Pixel fonts for the name "Pendlik" ('#' = ink).  Glyphs are proportional;
# one blank column separates letters.
# ---------------------------------------------------------------------------
FONT7 = {  # 7 rows: capitals and ascenders use all 7, x-height is 5
    "P": ["####", "#..#", "#..#", "###.", "#...", "#...", "#..."],
    "e": ["....", "....", ".##.", "#..#", "####", "#...", ".###"],
    "n": ["....", "....", "###.", "#..#", "#..#", "#..#", "#..#"],
    "d": ["...#", "...#", ".###", "#..#", "#..#", "#..#", ".###"],
    "l": ["#", "#", "#", "#", "#", "#", "#"],
    "i": ["#", ".", "#", "#", "#", "#", "#"],
    "k": ["#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#"],
}
FONT5 = {  # 5 rows, for the small icon sizes
    "P": ["###", "#.#", "###", "#..", "#.."],
    "e": ["...", ".#.", "###", "#..", ".##"],
    "n": ["...", "##.", "#.#", "#.#", "#.#"],
    "d": ["..#", ".##", "#.#", "#.#", ".##"],
    "l": ["#", "#", "#", "#", "#"],
    "i": ["#", ".", "#", "#", "#"],
    "k": ["#..", "#.#", "##.", "#.#", "#.#"],
}


def text_size(font, text, sx=1, sy=1, bold=False):
    widths = [len(font[c][0]) + (1 if bold else 0) for c in text]
    w = (sum(widths) + len(text) - 1) * sx
    h = len(font[text[0]]) * sy
    return w, h


def draw_text(img, font, text, x0, y0, colour, sx=1, sy=1, bold=False):
    x = x0
    for c in text:
        glyph = font[c]
        for gy, row in enumerate(glyph):
            for gx, ch in enumerate(row):
                if ch != "#":
                    continue
                for dx in range(2 if bold else 1):
                    for yy in range(sy):
                        for xx in range(sx):
                            img[y0 + gy * sy + yy][x + (gx + dx) * sx + xx] = colour
        x += (len(glyph[0]) + (1 if bold else 0) + 1) * sx


def fill(img, x, y, w, h, colour):
    for yy in range(y, y + h):
        for xx in range(x, x + w):
            img[yy][xx] = colour


def frame(img, x, y, w, h, colour):
    for xx in range(x, x + w):
        img[y][xx] = colour
        img[y + h - 1][xx] = colour
    for yy in range(y, y + h):
        img[yy][x] = colour
        img[yy][x + w - 1] = colour


# ---------------------------------------------------------------------------
# Icon artwork
# ---------------------------------------------------------------------------
# Per size: how the name is drawn and where the pieces go, in pixels of that
# size.  128 and 256 are drawn from the 64-pixel design at two and four times
# its scale, so their edges stay as sharp as its.
#   text: (font, text, sx, sy, bold, y) or None
#   q, gap: square side and the space between squares; sy: top of the squares
#   strip: y of the one-pixel strip line under the squares, or None
ICON_LAYOUT = {
    16: dict(text=(FONT5, "P", 1, 1, False, 2), q=3, gap=1, sy=9, strip=13),
    32: dict(text=(FONT5, "Pendlik", 1, 1, False, 5), q=6, gap=2, sy=15, strip=25),
    48: dict(text=(FONT7, "Pendlik", 1, 1, True, 8), q=9, gap=3, sy=22, strip=37),
    64: dict(text=(FONT7, "Pendlik", 2, 2, False, 9), q=12, gap=4, sy=32, strip=50),
}
ICON_SIZES = (16, 32, 48, 64, 128, 256)
WEB_ICON_SIZES = (192, 512)
CLEAR = None  # a transparent pixel


def icon_shapes(size):
    """The icon as rectangles (x, y, w, h, colour) over its card, in pixels of
    the layout for this size; the card is the whole square with rounded corners."""
    lay = ICON_LAYOUT[size]
    img = [[CLEAR] * size for _ in range(size)]
    font, text, sx, sy, bold, ty = lay["text"]
    tw, _ = text_size(font, text, sx, sy, bold)
    if size == 16:
        # Only a "P" fits: put it at the top left, with a red/blue rule beside it.
        draw_text(img, font, text, 2, ty, NAVY)
        fill(img, 7, 4, 7, 1, SILVER)
        fill(img, 7, 6, 7, 1, SILVER)
    else:
        draw_text(img, font, text, (size - tw) // 2, ty, NAVY, sx, sy, bold)

    # The pieces: red, blue, red, centred.
    q, gap, top = lay["q"], lay["gap"], lay["sy"]
    total = 3 * q + 2 * gap
    left = (size - total) // 2
    for i, colour in enumerate((RED, BLUE, RED)):
        fill(img, left + i * (q + gap), top, q, q, colour)

    # The strip the pieces move along, with a mark under the middle cell.
    strip = lay["strip"]
    if strip is not None:
        fill(img, 2, strip, size - 4, 1, SILVER)
        mid = left + q + gap
        fill(img, mid, strip, q, 1, GREY)
        if size >= 32:
            fill(img, mid + q // 2 - (1 if q % 2 == 0 else 0), strip + 1,
                 2 if q % 2 == 0 else 1, size // 16, GREY)
    # Runs of one colour on each row, as rectangles.
    shapes = []
    for y, row in enumerate(img):
        x = 0
        while x < size:
            if row[x] is CLEAR:
                x += 1
                continue
            end = x
            while end < size and row[end] == row[x]:
                end += 1
            shapes.append((x, y, end - x, 1, row[x]))
            x = end
    return shapes


def corner_radius(size):
    return max(2, size // 8)


def card_coverage(px, py, size, radius):
    """How much of pixel (px, py) the card covers, and how much of that is its
    one-pixel frame, on a 4 x 4 grid of samples."""
    inside = border = 0
    for sy in range(SS):
        for sx in range(SS):
            x, y = px + (sx + 0.5) / SS, py + (sy + 0.5) / SS
            d = rounded_rect_depth(x, y, 0, 0, size, size, radius)
            if d >= 0:
                inside += 1
                if d < 1:
                    border += 1
    return inside / (SS * SS), border / (SS * SS)


def rounded_rect_depth(x, y, x0, y0, w, h, r):
    """How far the point lies inside the rounded rectangle (negative outside)."""
    cx = min(max(x, x0 + r), x0 + w - r)
    cy = min(max(y, y0 + r), y0 + h - r)
    if (cx, cy) == (x, y):
        return min(x - x0, x0 + w - x, y - y0, y0 + h - y)
    return r - math.hypot(x - cx, y - cy)


def icon_rgba(size):
    """The icon at the given size as rows of (r, g, b, a): a white card with a
    grey frame and rounded corners on a transparent ground, and the design on it."""
    base = size if size in ICON_LAYOUT else 64
    scale = size // base
    radius = corner_radius(size)
    white, grey = PALETTE[WHITE], PALETTE[GREY]
    img = []
    for py in range(size):
        row = []
        for px in range(size):
            cover, border = card_coverage(px, py, size, radius / 1.0)
            if cover == 0:
                row.append((0, 0, 0, 0))
                continue
            # Mix the frame's grey into the white by the share of frame, then
            # let the edge fade by the coverage.
            mix = border / cover
            rgb = tuple(round(w * (1 - mix) + g * mix) for w, g in zip(white, grey))
            row.append(rgb + (round(255 * cover),))
        img.append(row)
    for x, y, w, h, colour in icon_shapes(base):
        rgb = PALETTE[colour]
        for yy in range(y * scale, (y + h) * scale):
            for xx in range(x * scale, (x + w) * scale):
                img[yy][xx] = rgb + (255,)
    return img


def write_svg(path):
    """The icon as scalable vector art: the 64-pixel design on its card."""
    size = 64
    radius = corner_radius(size)
    hexes = {c: "#%02x%02x%02x" % PALETTE[c] for c in (WHITE, GREY)}
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d"'
        ' shape-rendering="crispEdges">' % (size, size, size, size),
        '  <title>Pendlik</title>',
        '  <rect x="0.5" y="0.5" width="%d" height="%d" rx="%g" fill="%s" stroke="%s"'
        ' stroke-width="1" shape-rendering="geometricPrecision"/>'
        % (size - 1, size - 1, radius - 0.5, hexes[WHITE], hexes[GREY]),
    ]
    for x, y, w, h, colour in icon_shapes(size):
        lines.append('  <rect x="%d" y="%d" width="%d" height="%d" fill="#%02x%02x%02x"/>'
                     % ((x, y, w, h) + PALETTE[colour]))
    lines.append("</svg>")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def png_bytes(img):
    """Rows of (r, g, b, a) as an 8-bit RGBA PNG."""
    height, width = len(img), len(img[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in img)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_entry_image(img):
    """One 32-bit icon image with alpha: BITMAPINFOHEADER, BGRA rows, AND mask.
    The 256-pixel image is stored as a PNG, as Windows expects it."""
    size = len(img)
    if size >= 256:
        return png_bytes(img)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(img):  # bottom-up
        for (r, g, b, a) in row:
            xor += bytes((b, g, r, a))
    and_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(img):  # a set bit: transparent, for programs that ignore the alpha
        line = bytearray(and_stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(xor) + bytes(mask)


def write_ico(path, sizes):
    images = [ico_entry_image(icon_rgba(s)) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def write_png(path, img):
    with open(path, "wb") as f:
        f.write(png_bytes(img))


# ---------------------------------------------------------------------------
# Help picture: a pendulum whose bob is the blue runner, swinging over the
# strip with the two red squares, drawn with 4 x 4 supersampling.
# ---------------------------------------------------------------------------
HELP_W, HELP_H = 35, 64
SS = 4


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    cx, cy = ax + t * dx, ay + t * dy
    return math.hypot(px - cx, py - cy)


def in_rotated_square(px, py, cx, cy, half, angle):
    c, s = math.cos(angle), math.sin(angle)
    rx = (px - cx) * c + (py - cy) * s
    ry = -(px - cx) * s + (py - cy) * c
    return abs(rx) <= half and abs(ry) <= half


def help_colour(x, y):
    """Colour of the picture at the (subpixel) point x, y."""
    pivot = (17.5, 5.0)
    length = 37.5

    def bob_at(angle):
        return pivot[0] + length * math.sin(angle), pivot[1] + length * math.cos(angle)

    # Bottom strip: a rail with the two red squares at its ends.
    if 56.0 <= y < 62.0 and (2.0 <= x < 8.0 or 27.0 <= x < 33.0):
        return (255, 0, 0)
    if 58.5 <= y < 59.5 and 2.0 <= x < 33.0:
        return (128, 128, 128)
    if 56.0 <= y < 62.0 and 15.0 <= x < 20.0 and (y < 57.0 or y >= 61.0 or x < 16.0 or x >= 19.0):
        return (128, 128, 128)  # outline of the middle cell

    # Mount at the top.
    if 1.0 <= y < 4.0 and 9.0 <= x < 26.0:
        return (64, 64, 72)
    if math.hypot(x - pivot[0], y - pivot[1]) <= 1.6:
        return (64, 64, 72)

    # The bob (blue runner) and its rod, at rest over the middle cell.
    bx, by = bob_at(0.0)
    if in_rotated_square(x, y, bx, by, 4.5, 0.0):
        return (0, 0, 255)
    if seg_dist(x, y, pivot[0], pivot[1], bx, by) <= 0.6:
        return (40, 40, 48)

    # Faint earlier positions to either side, showing the swing.
    for a in (-0.33, 0.33):
        gx, gy = bob_at(a)
        if in_rotated_square(x, y, gx, gy, 3.5, -a):
            return (200, 208, 255)
        if seg_dist(x, y, pivot[0], pivot[1], gx, gy) <= 0.45:
            return (205, 205, 212)

    return (255, 255, 255)


def help_image():
    rows = []
    for py in range(HELP_H):
        row = []
        for px in range(HELP_W):
            acc = [0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = help_colour(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    for k in range(3):
                        acc[k] += c[k]
            n = SS * SS
            row.append(tuple((v + n // 2) // n for v in acc))
        rows.append(row)
    return rows


def write_bmp24(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for (r, g, b) in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    filehdr = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(filehdr + info + bytes(pixels))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets")
    os.makedirs(out_dir, exist_ok=True)
    write_ico(os.path.join(out_dir, "pendlik.ico"), ICON_SIZES)
    write_bmp24(os.path.join(out_dir, "help.bmp"), help_image())
    for size in ICON_SIZES:
        folder = os.path.join(out_dir, "icons", "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "pendlik.png"), icon_rgba(size))
    folder = os.path.join(out_dir, "icons", "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    write_svg(os.path.join(folder, "pendlik.svg"))
    folder = os.path.join(out_dir, "web")
    os.makedirs(folder, exist_ok=True)
    for size in WEB_ICON_SIZES:
        write_png(os.path.join(folder, "pendlik-%d.png" % size), icon_rgba(size))


if __name__ == "__main__":
    main()
