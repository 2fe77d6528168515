#!/usr/bin/python3
"""A small CT tube for the density read along the lines between two surfaces,
with the means a nearest-pixel readout gives along each line.

The tube's axis runs along the frames' normal (z); its cortex is 2.0 mm thick
at 1800 HU under an outer radius of 12 mm, over 0 HU, blurred across the wall
by a Gaussian of sigma 0.6 mm, with Gaussian noise of 12 HU. Frames of 64 x 64
pixels of 0.5 mm, 20 of them 0.5 mm apart, frame f posed at z = f * 0.05 cm;
pixel (column c, row r) covers [c, c + 1) x [r, r + 1) pixels of its frame, so
its value is the tube's at ((c + 0.5) * 0.05, (r + 0.5) * 0.05) cm.

The two surfaces are open cylinders of AROUND points a ring, one ring on each
of frames FIRST to LAST: the outer one on the tube's outer radius, the inner
one at radius 9.7 mm. Vertex i of one lies straight in from vertex i of the
other, so the line between them is radial. Along it, as the density read
takes it: n = floor(20 * length in cm) + 2 samples from the outer vertex to
the inner one, both ends included, each read from the pixel that contains it
in the vertex's own frame.

Usage: make_compare_tube.py OUT_DIR

Writes to OUT_DIR:
  frames.raw    20 x 64 x 64 unsigned 16-bit little-endian values, HU + 1024
  vertices.txt  first line "AROUND FIRST LAST"; then per vertex, ring by
                ring: outer x y z, inner x y z (cm), and the mean in HU of
                the nearest-pixel readout along the line between them
"""
import math
import os
import sys

import numpy as np

out = sys.argv[1]
SIDE, FRAMES, PIXEL = 64, 20, 0.05  # pixels, frames, cm
OUTER, WALL, INNER_SURFACE = 1.2, 0.2, 0.97  # cm
CORTEX, SIGMA, NOISE = 1800.0, 0.06, 12.0
AROUND, FIRST, LAST = 72, 4, 15
CENTRE = (1.6 + 0.013, 1.6 - 0.021)  # cm, off the pixel grid
rng = np.random.default_rng(74)


def phi(x):
    return 0.5 * (1 + np.vectorize(math.erf)(x / (SIGMA * math.sqrt(2))))


rows, cols = np.mgrid[0:SIDE, 0:SIDE]
r = np.hypot((cols + 0.5) * PIXEL - CENTRE[0], (rows + 0.5) * PIXEL - CENTRE[1])
tube = CORTEX * (phi(OUTER - r) - phi(OUTER - WALL - r))
hu = np.stack([np.round(tube + rng.normal(0, NOISE, tube.shape)) for _ in range(FRAMES)])
os.makedirs(out, exist_ok=True)
(hu + 1024).astype('<u2').tofile(os.path.join(out, 'frames.raw'))

lines = ['%d %d %d' % (AROUND, FIRST, LAST)]
for f in range(FIRST, LAST + 1):
    z = f * PIXEL
    for i in range(AROUND):
        a = 2 * math.pi * i / AROUND
        u = np.array([math.cos(a), math.sin(a)])
        p = np.array(CENTRE) + OUTER * u
        q = np.array(CENTRE) + INNER_SURFACE * u
        n = int(math.floor(0.5 * (2 / PIXEL) * np.linalg.norm(p - q)))
        values = []
        for k in range(n + 2):
            x, y = p + k * (q - p) / (n + 1)
            values.append(hu[f, int(math.floor(y / PIXEL)), int(math.floor(x / PIXEL))])
        lines.append('%.12f %.12f %.12f %.12f %.12f %.12f %.6f' % (p[0], p[1], z, q[0], q[1], z, np.mean(values)))
with open(os.path.join(out, 'vertices.txt'), 'w') as f:
    f.write('\n'.join(lines) + '\n')
