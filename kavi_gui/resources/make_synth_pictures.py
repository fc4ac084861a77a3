#!/usr/bin/env python3
"""Draws the engines' logos and background pictures used by the preset
browser. Run once; the PNGs it writes are kept with the sources."""
import math, os, struct, zlib

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "synth")

def write_png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)

def rgb(c):
    return ((c >> 16) & 255, (c >> 8) & 255, c & 255)

def logo(path, w, h, colour, sides):
    r, g, b = rgb(colour)
    cx, cy, rad = w / 2, h / 2, min(w, h) * 0.42
    def pixel(x, y):
        dx, dy = x + 0.5 - cx, y + 0.5 - cy
        d = math.hypot(dx, dy)
        a = math.atan2(dy, dx)
        # A regular polygon outline with a dot in its middle.
        k = math.cos(math.pi / sides) / math.cos((a % (2 * math.pi / sides)) - math.pi / sides)
        edge = rad * k
        inside = abs(d - edge) < max(2.0, rad * 0.12) or d < rad * 0.18
        return (r, g, b, 255) if inside else (0, 0, 0, 0)
    write_png(path, w, h, pixel)

def background(path, w, h, colour, waves):
    r, g, b = rgb(colour)
    def pixel(x, y):
        t = x / w
        s = 0.5 + 0.5 * math.sin(waves * math.pi * t + y / h * 3.0)
        k = 0.25 + 0.55 * s * (1 - y / h * 0.5)
        return (int(r * k), int(g * k), int(b * k), 255)
    write_png(path, w, h, pixel)

logo(os.path.join(here, "logo_halvern.png"), 60, 60, 0x31b2ff, 3)
logo(os.path.join(here, "logo_velmar.png"), 62, 60, 0xe8b500, 4)
logo(os.path.join(here, "logo_quorin.png"), 60, 60, 0x49976a, 5)
logo(os.path.join(here, "logo_tavem.png"), 198, 90, 0xb0b3c6, 6)
logo(os.path.join(here, "logo_ombrelith.png"), 78, 78, 0x9850e6, 8)
background(os.path.join(here, "bg_halvern.png"), 489, 198, 0x31b2ff, 2)
background(os.path.join(here, "bg_velmar.png"), 489, 198, 0xe8b500, 3)
background(os.path.join(here, "bg_quorin.png"), 489, 198, 0x49976a, 4)
background(os.path.join(here, "bg_tavem.png"), 366, 138, 0x343641, 5)
