#!/usr/bin/env python3
"""Draws Pendlik's artwork and writes it as resource files.

Outputs (relative to the repository root):
  assets/pendlik.ico  application icon: 16, 32, 48 and 64 pixels square,
                      16 colours each (4 bits per pixel, standard VGA palette)
  assets/help.bmp     35 x 64 picture for the help window, 24-bit bottom-up
  assets/icons/hicolor/<n>x<n>/apps/pendlik.png
                      the same icon art as PNG files for Linux desktops,
                      n = 16, 32, 48 and 64
  assets/web/pendlik-<n>.png
                      the 64-pixel icon enlarged 3 and 8 times (n = 192, 512),
                      pixel for pixel, for the web app's manifest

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
# Per size: how the name is drawn and where the pieces go.
#   text: (font, text, sx, sy, bold, y) or None
#   q, gap: square side and the space between squares; sy: top of the squares
#   strip: y of the one-pixel strip line under the squares, or None
ICON_LAYOUT = {
    16: dict(text=(FONT5, "P", 1, 1, False, 2), q=3, gap=1, sy=9, strip=13),
    32: dict(text=(FONT5, "Pendlik", 1, 1, False, 5), q=6, gap=2, sy=15, strip=25),
    48: dict(text=(FONT7, "Pendlik", 1, 1, True, 8), q=9, gap=3, sy=22, strip=37),
    64: dict(text=(FONT7, "Pendlik", 2, 2, False, 9), q=12, gap=4, sy=32, strip=50),
}


def icon_image(size):
    """Returns the icon of the given size as rows of palette indices."""
    lay = ICON_LAYOUT[size]
    img = [[WHITE] * size for _ in range(size)]
    frame(img, 0, 0, size, size, GREY)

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
    return img


def enlarged(img, times):
    """Each pixel of img as a square of times x times pixels."""
    return [[p for p in row for _ in range(times)] for row in img for _ in range(times)]


def ico_entry_image(img):
    """Encodes one 4-bpp icon image: BITMAPINFOHEADER, palette, XOR, AND."""
    size = len(img)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    for row in reversed(img):  # bottom-up
        line = bytearray(xor_stride)
        for x in range(0, size, 2):
            line[x // 2] = (row[x] << 4) | row[x + 1]
        xor += line
    mask = bytes(and_stride * size)  # every pixel opaque
    return header + palette + bytes(xor) + mask


def write_ico(path, sizes):
    images = [ico_entry_image(icon_image(s)) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def write_png(path, img):
    """Writes rows of palette indices as an 8-bit RGB PNG."""
    size = len(img)
    raw = b"".join(b"\x00" + bytes(c for i in row for c in PALETTE[i]) for row in img)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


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
    write_ico(os.path.join(out_dir, "pendlik.ico"), [16, 32, 48, 64])
    write_bmp24(os.path.join(out_dir, "help.bmp"), help_image())
    for size in (16, 32, 48, 64):
        folder = os.path.join(out_dir, "icons", "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "pendlik.png"), icon_image(size))
    web = os.path.join(out_dir, "web")
    os.makedirs(web, exist_ok=True)
    for times in (3, 8):
        write_png(os.path.join(web, "pendlik-%d.png" % (64 * times)), enlarged(icon_image(64), times))


if __name__ == "__main__":
    main()
