#!/usr/bin/env python3
"""Writes the program icon as a Windows icon file (.ico), for the icon
resource of rowquill.exe that Explorer and the task bar show.

    make_ico.py rowquill.xpm rowquill.ico 16 32 48 256

The .ico holds one PNG picture per size (Windows Vista and later read
them): a 6-byte header (0, type 1 = icon, count), a 16-byte entry per
picture (width and height, 0 meaning 256; no palette; 1 plane; 32 bits per
pixel; the picture's size and offset), then the pictures.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_icon import png_bytes, read_xpm  # noqa: E402


def main(argv):
    if len(argv) < 4:
        raise SystemExit(__doc__)
    source, target, sizes = argv[1], argv[2], [int(s) for s in argv[3:]]
    width, height, rows = read_xpm(source)
    if width != height:
        raise SystemExit(f"{source}: the icon must be square")
    pictures = [png_bytes(size, rows) for size in sizes]
    offset = 6 + 16 * len(sizes)
    data = struct.pack("<HHH", 0, 1, len(sizes))
    for size, picture in zip(sizes, pictures):
        side = 0 if size >= 256 else size
        data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(picture), offset)
        offset += len(picture)
    with open(target, "wb") as f:
        f.write(data + b"".join(pictures))


if __name__ == "__main__":
    main(sys.argv)
