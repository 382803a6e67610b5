#!/usr/bin/env python3
"""Renders the program icon (an XPM with one character per pixel) as PNG
files at larger sizes, each pixel scaled up as a square block, so the desktop
gets sharp icons in every size it asks for.

    render_icon.py rowquill.xpm OUTDIR 32 48 64 128 256

writes OUTDIR/<size>x<size>/rowquill.png for every size. Only the standard
library is used: the PNG is written by hand (IHDR, one IDAT, IEND).
"""
import os
import re
import struct
import sys
import zlib


def read_xpm(path):
    """Returns (width, height, rows of RGBA tuples)."""
    with open(path, encoding="ascii") as f:
        text = re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S)
    strings = re.findall(r'"([^"]*)"', text)
    width, height, ncolors, cpp = (int(v) for v in strings[0].split()[:4])
    colors = {}
    for entry in strings[1:1 + ncolors]:
        key, rest = entry[:cpp], entry[cpp:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            colors[key] = (0, 0, 0, 0)
        else:
            v = int(value.lstrip("#"), 16)
            colors[key] = ((v >> 16) & 255, (v >> 8) & 255, v & 255, 255)
    rows = []
    for line in strings[1 + ncolors:1 + ncolors + height]:
        rows.append([colors[line[i:i + cpp]] for i in range(0, width * cpp, cpp)])
    if len(rows) != height or any(len(r) != width for r in rows):
        raise SystemExit(f"{path}: pixel rows do not match the {width}x{height} header")
    return width, height, rows


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(size, rows):
    """The picture scaled to size x size as the bytes of a PNG file."""
    src = len(rows)
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # filter type: none
        row = rows[y * src // size]
        for x in range(size):
            raw.extend(row[x * src // size])
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += png_chunk(b"IEND", b"")
    return data


def write_png(path, size, rows):
    with open(path, "wb") as f:
        f.write(png_bytes(size, rows))


def main(argv):
    if len(argv) < 4:
        raise SystemExit(__doc__)
    source, outdir, sizes = argv[1], argv[2], [int(s) for s in argv[3:]]
    width, height, rows = read_xpm(source)
    if width != height:
        raise SystemExit(f"{source}: the icon must be square")
    name = os.path.splitext(os.path.basename(source))[0]
    for size in sizes:
        folder = os.path.join(outdir, f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, name + ".png"), size, rows)


if __name__ == "__main__":
    main(sys.argv)
