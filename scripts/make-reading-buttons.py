#!/usr/bin/env python3
"""Draws the reading buttons of the polyphonic window (ShowPolyphonicWnd/btn_n.png, btn_h.png and
their "@2x" pictures): a rounded pill with a one-pixel edge, stretched by its nine-patch corners
(13,14,13,14) to each reading's width. Plain Python, no image library: each pixel's coverage is
sampled on a 4x4 grid, so the curve is as smooth as the skin's other drawn pictures."""
import os
import struct
import zlib

SKIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "skin",
                    "QvAudio", "ShowPolyphonicWnd")
STATES = {
    # name: (fill, edge), the colours of the skin's light buttons and of its theme blue
    "btn_n": ((0xF5, 0xF6, 0xF8), (0xD5, 0xD9, 0xE0)),
    "btn_h": ((0xE8, 0xF1, 0xFE), (0x2D, 0x7F, 0xF9)),
}


def inside(px, py, w, h, r):
    """Whether the point lies in the rounded rectangle (0,0)-(w,h) of corner radius r."""
    cx = min(max(px, r), w - r)
    cy = min(max(py, r), h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def draw(w, h, scale, fill, edge):
    r = h / 2.0
    line = float(scale)
    rows = []
    grid = [(i + 0.5) / 4 for i in range(4)]
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            outer = inner = 0
            for sy in grid:
                for sx in grid:
                    px, py = x + sx, y + sy
                    if inside(px, py, w, h, r):
                        outer += 1
                        if inside(px - line, py - line, w - 2 * line, h - 2 * line, r - line):
                            inner += 1
            a = outer / 16.0
            if outer == 0:
                row += bytes(4)
                continue
            t = inner / outer  # share of the covered part that is fill, not edge
            c = [round(f * t + e * (1 - t)) for f, e in zip(fill, edge)]
            row += bytes(c + [round(255 * a)])
        rows.append(bytes(row))
    return rows


def write_png(path, w, h, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


for name, (fill, edge) in STATES.items():
    for scale, suffix in ((1, ""), (2, "@2x")):
        w, h = 40 * scale, 28 * scale
        write_png(os.path.join(SKIN, name + suffix + ".png"), w, h, draw(w, h, scale, fill, edge))
