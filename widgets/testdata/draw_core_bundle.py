#!/usr/bin/env python3
"""Draws the small, plain images of the test copy of PalvexKitCore.bundle.

Run from this folder: python3 draw_core_bundle.py
Each image is an RGBA PNG at scale 1, drawn pixel by pixel.
"""

import os
import struct
import zlib

BUNDLE = os.path.join("resources", "PalvexKitCore.bundle")


def write_png(name, width, height, pixel):
    """Writes NAME.png of WIDTH x HEIGHT; pixel(x, y) gives (r, g, b, a)."""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(os.path.join(BUNDLE, name + ".png"), "wb") as out:
        out.write(png)


def rounded_box(width, height, fill, border=None):
    """A box with its four corner pixels cut, optionally with a border."""

    def pixel(x, y):
        edge_x = x in (0, width - 1)
        edge_y = y in (0, height - 1)
        if edge_x and edge_y:
            return (0, 0, 0, 0)
        if border and (edge_x or edge_y):
            return border
        return fill

    return pixel


def on_line(x, y, points, width=1.0):
    """True iff (x, y) lies within WIDTH of the polyline POINTS."""
    px, py = x + 0.5, y + 0.5
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) /
                         (dx * dx + dy * dy)))
        if (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2 <= width ** 2:
            return True
    return False


BLUE = (76, 144, 249, 255)
CLEAR = (0, 0, 0, 0)


def main():
    os.makedirs(BUNDLE, exist_ok=True)
    buttons = {
        "blue": ((76, 144, 249, 255), (51, 103, 214, 255), None),
        "red": ((225, 76, 65, 255), (183, 28, 28, 255), None),
        "light": ((250, 250, 250, 255), (224, 224, 224, 255),
                  (204, 204, 204, 255)),
        "dark": ((66, 66, 66, 255), (33, 33, 33, 255), None),
    }
    for colour, (plain, pressed, border) in buttons.items():
        write_png("button_" + colour, 9, 11, rounded_box(9, 11, plain, border))
        write_png("button_%s_highlighted" % colour, 9, 11,
                  rounded_box(9, 11, pressed, border))

    grey = (117, 117, 117, 255)
    write_png("checkbox", 18, 18, rounded_box(18, 18, CLEAR, grey))
    tick = [(4, 9), (7.5, 12.5), (14, 5.5)]
    write_png("checkbox_checked", 18, 18,
              lambda x, y: (255, 255, 255, 255) if on_line(x, y, tick)
              else rounded_box(18, 18, BLUE)(x, y))
    write_png("checkmark", 14, 11,
              lambda x, y: BLUE if on_line(x, y, [(1, 5.5), (5, 9.5),
                                                  (13, 1.5)]) else CLEAR)
    write_png("cell_disclosure_accessory", 8, 13,
              lambda x, y: grey if on_line(x, y, [(1.5, 1.5), (6.5, 6.5),
                                                  (1.5, 11.5)]) else CLEAR)
    write_png("cell_divider", 8, 1, lambda x, y: (224, 224, 224, 255))
    write_png("cell_background_selected_dark", 3, 3,
              lambda x, y: (0, 0, 0, 51))
    write_png("vertical_divider", 1, 9,
              lambda x, y: (0, 0, 0, int(31 * (1 - abs(y - 4) / 4.0))))


if __name__ == "__main__":
    main()
