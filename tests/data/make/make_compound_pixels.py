#!/usr/bin/python3
"""A frame of random greys and vertices at known sub-pixel places on it, with
the greys that compounding along each vertex normal should give when every
sample reads the pixel that contains it, for the compounding test.

The frame is 16 columns x 40 rows of 0.125 cm pixels, posed upright at world
y = 0 (roll 90): pixel (column c, row r) covers world x in [c, c + 1) * 0.125
and world z in [r, r + 1) * 0.125 cm, its corner at the frame's origin.
Greys are 1..255, so every sample that lands on the frame counts in a mean.

Vertices lie in the frame's plane at (c + u, r + v) pixels, with u and v kept
at least 0.05 pixel from a pixel edge: every vertex lies in the right or the
lower half of its pixel, half of them in both. A depth below a pixel takes the one sample at the vertex; a
depth of +-1.25 cm (ten pixels) takes eleven samples from the vertex along its
normal, P + k / 10 * depth * n, k = 0..10; a sample beyond the frame counts 0.

Writes compound_frame.txt (40 rows of 16 greys) and compound_vertices.txt (per
vertex: x y z nx ny nz depth in cm, then the maximum, the minimum and the
truncated mean of the non-zero samples). Run: /usr/bin/python3 make_compound_pixels.py"""
import math
import os
import sys

import numpy as np

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'surface')
COLUMNS, ROWS, PIXEL = 16, 40, 0.125
rng = np.random.default_rng(74)
frame = rng.integers(1, 256, size=(ROWS, COLUMNS))


def readout(fx, fz):
    """The grey of the pixel that contains frame point (fx, fz) in pixels, 0 off the frame."""
    c, r = math.floor(fx), math.floor(fz)
    return int(frame[r, c]) if 0 <= c < COLUMNS and 0 <= r < ROWS else 0


def offset(low_half):
    return rng.uniform(0.05, 0.45) if low_half else rng.uniform(0.55, 0.95)


lines = []
normals = [(0, 0, 1), (0, 0, -1), (1, 0, 0), (-1, 0, 0)]
for i in range(96):
    single = i < 48
    # Lower left, upper right, then lower right twice.
    u = offset(i % 4 == 0)
    v = offset(i % 4 == 1)
    c, r = int(rng.integers(0, COLUMNS)), int(rng.integers(0, ROWS))
    p = np.array([(c + u) * PIXEL, 0.0, (r + v) * PIXEL])
    n = np.array(normals[i % 4 if single else (i // 4) % 4], float)
    depth = 0.1 if single else (1.25 if i % 2 else -1.25)
    s = int(abs(depth) / PIXEL)
    samples = []
    for k in range(s + 1):
        q = p + (k / s if s else 0.0) * depth * n
        samples.append(readout(q[0] / PIXEL, q[2] / PIXEL))
    covered = [g for g in samples if g]
    mean = sum(covered) // len(covered) if covered else 0
    lines.append('%.12f %.12f %.12f %g %g %g %g %d %d %d' %
                 (p[0], p[1], p[2], n[0], n[1], n[2], depth, max(samples), min(samples), mean))

os.makedirs(out, exist_ok=True)
np.savetxt(os.path.join(out, 'compound_frame.txt'), frame, fmt='%d')
with open(os.path.join(out, 'compound_vertices.txt'), 'w') as f:
    f.write('\n'.join(lines) + '\n')
