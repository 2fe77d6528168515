#!/usr/bin/python3
"""Reference values of the bicubic frame interpolation, written out plainly
with numpy: the Mitchell-Netravali cubic (B = C = 1/3) as its two polynomial
pieces, indices held to the frame, positions in the last row or column and
beyond giving the padding.
Usage: interp_reference.py FILE
FILE: line 1 "W H HUM HUB PADDING", line 2 the W*H pixels row by row, then one
line "x y fx fy" per position. Prints one value per position (%.17g)."""
import sys

import numpy as np


def kernel(t):
    t = abs(t)
    if t < 1:
        return (12 - 9 * (1 / 3) - 6 * (1 / 3)) / 6 * t ** 3 + (-18 + 12 * (1 / 3) + 6 * (1 / 3)) / 6 * t ** 2 \
            + (6 - 2 * (1 / 3)) / 6
    if t < 2:
        b = c = 1 / 3
        return ((-b - 6 * c) * t ** 3 + (6 * b + 30 * c) * t ** 2 + (-12 * b - 48 * c) * t + (8 * b + 24 * c)) / 6
    return 0.0


def main():
    lines = open(sys.argv[1]).read().split('\n')
    w, h, hum, hub, padding = lines[0].split()
    w, h, hum, hub, padding = int(w), int(h), float(hum), float(hub), float(padding)
    frame = np.array([float(v) for v in lines[1].split()]).reshape(h, w)
    for line in lines[2:]:
        if not line.strip():
            continue
        x, y, fx, fy = line.split()
        x, y, fx, fy = int(x), int(y), float(fx), float(fy)
        if x < 0 or y < 0 or x >= w - 1 or y >= h - 1:
            print('%.17g' % (padding * hum + hub))
            continue
        rows = np.clip(np.arange(y - 1, y + 3), 0, h - 1)
        cols = np.clip(np.arange(x - 1, x + 3), 0, w - 1)
        wx = np.array([kernel(d) for d in (1 + fx, fx, 1 - fx, 2 - fx)])
        wy = np.array([kernel(d) for d in (1 + fy, fy, 1 - fy, 2 - fy)])
        block = frame[np.ix_(rows, cols)]
        print('%.17g' % (float(wy @ block @ wx) * hum + hub))


main()
