#!/usr/bin/python3
"""Checks the frame rows of an object table against numpy: squares with
corners (10, 10) and (22, 22) in pixels of 0.05 cm on frames 0.1 cm apart,
pixel (x, y) of frame f holding x + 40 (f % 5), pixel x covering x to x + 1.
Area, perimeter and centre come from the polygon, the enclosed values from
the pixels whose centres lie inside it.
Usage: check_table_values.py TABLE
Prints every difference; exits 0 when there is none."""
import csv
import sys

import numpy as np

pixel, spacing = 0.05, 0.1
square = np.array([[10, 10], [22, 10], [22, 22], [10, 22]], float)


def expected(frame):
    x, y = square[:, 0], square[:, 1]
    xn, yn = np.roll(x, -1), np.roll(y, -1)
    cross = x * yn - xn * y
    area = abs(cross.sum()) / 2
    cx = ((x + xn) * cross).sum() / (3 * cross.sum())
    cy = ((y + yn) * cross).sum() / (3 * cross.sum())
    perimeter = np.hypot(xn - x, yn - y).sum()
    cols, rows = np.meshgrid(np.arange(32) + 0.5, np.arange(32) + 0.5)
    inside = (cols > x.min()) & (cols < x.max()) & (rows > y.min()) & (rows < y.max())
    values = (np.floor(cols) + 40 * (frame % 5))[inside]
    return [area * pixel * pixel * 100, perimeter * pixel * 10, values.mean(), values.min(), values.max(),
            cx * pixel * 10, cy * pixel * 10, frame * spacing * 10]


problems = []
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
for r in rows[1:]:
    if r[1].strip() == '':
        continue
    got = [float(v) for v in r[3:]]
    want = expected(int(r[1]))
    if not np.allclose(got, want, rtol=0, atol=1e-6):
        problems.append('%s frame %s: %s vs %s' % (r[0], r[1], got, want))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
