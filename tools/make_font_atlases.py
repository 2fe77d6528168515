#!/usr/bin/python3
"""Renders the Cabin typeface with FreeType at the eleven text sizes of the OpenGL
views into greyscale PNG atlases, and writes them with their glyph tables as a C++
source that defines qz_font_info (view3d/qz_font_info.h).

Each atlas holds the characters 32 to 126 in five rows of cells, each row size + 1
pixels high (the last row of a pitch stays empty). A cell is as wide as its glyph's
advance, widened where the ink overhangs it, so text set cell against cell keeps
every glyph whole. The em is the largest (in quarter pixels) at which the ink of
every character fits in `size` rows.

Usage: make_font_atlases.py FONT.otf OUT.cpp
"""
import struct
import sys
import zlib

import freetype

SIZES = (16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96)
FIRST, LAST = 32, 126
ROWS = 5
LOAD = freetype.FT_LOAD_RENDER | freetype.FT_LOAD_TARGET_LIGHT


def render(face, em):
    """Renders every character at an em of `em` pixels: a list of glyph dicts."""
    face.set_char_size(0, int(round(em * 64)), 72, 72)
    glyphs = []
    for code in range(FIRST, LAST + 1):
        face.load_char(chr(code), LOAD)
        g = face.glyph
        bm = g.bitmap
        buf = bm.buffer  # a fresh list on every access
        rows = [bytes(buf[r * bm.pitch:r * bm.pitch + bm.width]) for r in range(bm.rows)]
        glyphs.append({
            "advance": int(round(g.advance.x / 64.0)),
            "left": g.bitmap_left,
            "top": g.bitmap_top,
            "width": bm.width,
            "rows": rows,
        })
    return glyphs


def fit(face, size):
    """The largest em (a quarter-pixel step) whose ink fits in `size` rows, with its
    glyphs and the baseline (rows from the cell's top)."""
    em = float(size)
    while em > 1:
        glyphs = render(face, em)
        inked = [g for g in glyphs if g["rows"]]
        ascent = max(g["top"] for g in inked)
        descent = max(len(g["rows"]) - g["top"] for g in inked)
        if ascent + descent <= size:
            # Centre the spare rows, if any, so ascenders and descenders share them.
            return glyphs, ascent + (size - ascent - descent) // 2
        em -= 0.25
    raise SystemExit("no em fits %d rows" % size)


def cell_width(g):
    left = min(0, g["left"])
    right = max(g["advance"], g["left"] + g["width"])
    return max(1, right - left)


def pack(widths):
    """Places cells into ROWS rows, widest first into the shortest row; returns
    per-glyph (row, x) and the atlas width."""
    row_width = [0] * ROWS
    place = [None] * len(widths)
    for i in sorted(range(len(widths)), key=lambda i: (-widths[i], i)):
        r = min(range(ROWS), key=lambda r: (row_width[r], r))
        place[i] = (r, row_width[r])
        row_width[r] += widths[i]
    return place, max(row_width)


def png_grey(width, height, pixels):
    """An 8-bit greyscale, non-interlaced PNG file of the rows in `pixels`."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def atlas(face, size):
    glyphs, baseline = fit(face, size)
    widths = [cell_width(g) for g in glyphs]
    place, width = pack(widths)
    pitch = size + 1
    height = ROWS * pitch
    pixels = [bytearray(width) for _ in range(height)]
    records = []
    for g, w, (row, x) in zip(glyphs, widths, place):
        y = row * pitch
        records.append((x, y, w))
        ink_x = x + g["left"] - min(0, g["left"])
        ink_y = y + baseline - g["top"]
        for r, line in enumerate(g["rows"]):
            if 0 <= ink_y + r - y < size:
                pixels[ink_y + r][ink_x:ink_x + len(line)] = line
    return baseline, width, height, png_grey(width, height, pixels), records


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 24):
        lines.append("    " + ", ".join(str(b) for b in data[i:i + 24]) + ",")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    face = freetype.Face(sys.argv[1])
    out = ["// Made by tools/make_font_atlases.py from the Cabin typeface; not to be edited.",
           '#include "view3d/qz_font_info.h"', "", "namespace {", ""]
    entries = []
    for size in SIZES:
        baseline, width, height, png, records = atlas(face, size)
        out.append("const unsigned char cabin_%d_png[] = {\n%s\n};" % (size, c_bytes(png)))
        out.append("const qz_glyph cabin_%d_pos[%d] = {\n%s\n};" %
                   (size, len(records), "\n".join("    {%d, %d, %d}," % r for r in records)))
        out.append("")
        entries.append('    {"Cabin %d", %d, %d, %d, %d, %d, %d, cabin_%d_png, %d, cabin_%d_pos},' %
                       (size, size, baseline, width, height, FIRST, LAST, size, len(png), size))
    out.append("} // namespace")
    out.append("")
    out.append("const qz_font_entry qz_font_info[qz_font_count] = {\n%s\n};" % "\n".join(entries))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
