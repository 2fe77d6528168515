#!/usr/bin/python3
"""Writes the volume-rendering preset fixtures of tests/data/presets/.

reference.ini: the bytes a saved preset must have for the values the preset test
sets: the display window in "%f" form, then ten VOLUME lines (row, level, red, green,
blue, opacity, enabled, roughness, metallic, anisotropy).
short_line.ini: a VOLUME line with only the six required fields, beside a settings
line and a line of an unknown keyword, both to be ignored.
bad_line.ini: a window, a good row, a VOLUME DAT line (refused outside undo), and a
row after it that must not be read.
"""
import os
import sys

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "presets")

# (enabled, level, red, green, blue, opacity, roughness, metallic, anisotropy)
reference_rows = [
    (1, 0, 0, 0, 0, 0, 100, 0, 0),
    (1, 60, 200, 40, 10, 30, 120, 5, 0),
    (0, 90, 1, 2, 3, 4, 100, 0, 255),
    (1, 128, 255, 255, 255, 200, 0, 255, 128),
    (0, 0, 0, 0, 0, 0, 100, 0, 0),
    (1, 255, 17, 34, 51, 255, 254, 1, 2),
] + [(0, 0, 0, 0, 0, 0, 100, 0, 0)] * 4


def write(name, text):
    with open(os.path.join(here, name), "w", newline="\n") as f:
        f.write(text)


def volume_line(row, r):
    enabled, level, red, green, blue, opacity, rough, metal, aniso = r
    return "VOLUME %d %d %d %d %d %d %d %d %d %d\n" % (
        row, level, red, green, blue, opacity, enabled, rough, metal, aniso)


def main():
    os.makedirs(here, exist_ok=True)
    text = "RES_DICOM_WIN_CENTRE %f\n" % 40.5
    text += "RES_DICOM_WIN_WIDTH %f\n" % 350.25
    for i, r in enumerate(reference_rows):
        text += volume_line(i, r)
    write("reference.ini", text)
    write("short_line.ini",
          "RES_VOLUME_QUALITY 2\n"
          "NO_SUCH_KEYWORD 7\n"
          "\n"
          "VOLUME 3 128 255 0 0 200\n")
    write("bad_line.ini",
          "RES_DICOM_WIN_CENTRE 99.000000\n"
          "VOLUME 0 10 1 2 3 4 1 100 0 0\n"
          "VOLUME DAT 3\n"
          "VOLUME 1 20 5 6 7 8 1 100 0 0\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
