#!/usr/bin/env python3
"""Draws the Vantorelle logo and writes the icon files into icons/.

The logo is the one of the loading page: a rounded square (32 units, corner radius 8) filled with a
linear gradient from #0B1120 at (4, 2) to #1E3A8A at (28, 30), carrying an open book of three pages.
Standard library only. Edges are anti-aliased: horizontally the exact covered length of each pixel
is used, vertically each pixel row is sampled several times.

Usage: python3 tools/icons/make_icons.py [OUTPUT_DIR]   (default: icons/ beside tools/)
"""

import math
import os
import struct
import sys
import zlib

UNITS = 32.0
GRADIENT_FROM = ((4.0, 2.0), (0x0B, 0x11, 0x20))
GRADIENT_TO = ((28.0, 30.0), (0x1E, 0x3A, 0x8A))

# (x0, y0, x1, y1, (top-left, top-right, bottom-right, bottom-left) radii, colour), back to front.
BACKGROUND = (0.0, 0.0, 32.0, 32.0, (8.0, 8.0, 8.0, 8.0))
PAGES = [
    (7.0, 8.5, 15.4, 23.75, (1.6, 0.0, 0.0, 1.6), (0xF8, 0xFA, 0xFC)),
    (16.8, 8.5, 25.0, 16.65, (0.0, 1.6, 0.0, 0.0), (0x38, 0xBD, 0xF8)),
    (16.8, 16.0, 25.0, 23.75, (0.0, 0.0, 1.6, 0.0), (0x3B, 0x82, 0xF6)),
]

SUB_ROWS = 8


def row_span(shape, y):
    """The x interval a rounded rectangle covers on the horizontal line at y, or None."""
    x0, y0, x1, y1, (tl, tr, br, bl) = shape[:5]
    if y < y0 or y > y1:
        return None

    def inset(radius, top_radius_used):
        if radius <= 0:
            return 0.0
        if top_radius_used:
            d = y0 + radius - y
        else:
            d = y - (y1 - radius)
        if d <= 0:
            return 0.0
        return radius - math.sqrt(max(0.0, radius * radius - d * d))

    left = x0 + max(inset(tl, True), inset(bl, False))
    right = x1 - max(inset(tr, True), inset(br, False))
    return (left, right) if right > left else None


def gradient_colour(x, y):
    (ax, ay), c0 = GRADIENT_FROM
    (bx, by), c1 = GRADIENT_TO
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(1.0, max(0.0, t))
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(3))


def render(size):
    """RGBA rows (bytes) of the logo at size x size pixels."""
    scale = size / UNITS
    rows = []
    for py in range(size):
        acc = [[0.0, 0.0, 0.0, 0.0] for _ in range(size)]
        for sub in range(SUB_ROWS):
            y = (py + (sub + 0.5) / SUB_ROWS) / scale
            layer = [[0.0, 0.0, 0.0, 0.0] for _ in range(size)]
            shapes = [(BACKGROUND, None)] + [(p[:5], p[5]) for p in PAGES]
            for shape, colour in shapes:
                span = row_span(shape, y)
                if span is None:
                    continue
                a, b = span[0] * scale, span[1] * scale
                for px in range(max(0, int(math.floor(a))), min(size, int(math.ceil(b)))):
                    cover = min(b, px + 1.0) - max(a, float(px))
                    if cover <= 0:
                        continue
                    rgb = colour or gradient_colour((px + 0.5) / scale, y)
                    cell = layer[px]
                    for i in range(3):
                        cell[i] = rgb[i] * cover + cell[i] * (1.0 - cover)
                    cell[3] = cover + cell[3] * (1.0 - cover)
            for px in range(size):
                for i in range(4):
                    acc[px][i] += layer[px][i]
        row = bytearray()
        for r, g, b, a in acc:
            alpha = a / SUB_ROWS
            if alpha <= 0:
                row += b"\0\0\0\0"
                continue
            row += bytes(min(255, int(round(c / a))) for c in (r, g, b))
            row.append(min(255, int(round(alpha * 255))))
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit BMP image as an icon stores it: header with doubled height, BGRA rows bottom-up,
    then the 1-bit AND mask (1 = transparent), rows padded to 32 bits."""
    size = len(rows)
    mask_stride = ((size + 31) // 32) * 4
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """images: list of (size, dib bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        dim = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return out + data


def icns(entries):
    """entries: list of (four-character type, PNG bytes)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "icons")
    os.makedirs(out_dir, exist_ok=True)
    rendered = {size: render(size) for size in (16, 32, 48, 64, 128, 256, 512)}

    files = {
        "32x32.png": png(rendered[32]),
        "128x128.png": png(rendered[128]),
        "128x128@2x.png": png(rendered[256]),
        "icon.ico": ico([(size, dib(rendered[size])) for size in (16, 32, 48, 256)]),
        # PNG-bearing icns types: 32 (16@2x), 64 (32@2x), 128, 256, 256 (128@2x), 512, 512 (256@2x).
        "icon.icns": icns([
            (b"ic11", png(rendered[32])),
            (b"ic12", png(rendered[64])),
            (b"ic07", png(rendered[128])),
            (b"ic08", png(rendered[256])),
            (b"ic13", png(rendered[256])),
            (b"ic09", png(rendered[512])),
            (b"ic14", png(rendered[512])),
        ]),
    }
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print(name, len(data), "bytes")


if __name__ == "__main__":
    main()
