#!/usr/bin/python3
"""A 64 x 64 x 64 stack holding a ball of level 200 (radius 20 voxels, centred
between voxels 31 and 32 on every axis) on level 0, as 64 frames of 64 x 64
bytes, rows in order, gzip-compressed: tests/data/volume/ball64.raw.gz."""
import gzip
import os

import numpy as np

n, radius = 64, 20.0
z, y, x = np.mgrid[0:n, 0:n, 0:n].astype(np.float64)
c = (n - 1) / 2.0
inside = (x - c) ** 2 + (y - c) ** 2 + (z - c) ** 2 <= radius ** 2
stack = np.where(inside, 200, 0).astype(np.uint8)
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "volume", "ball64.raw.gz")
with gzip.GzipFile(out, "wb", mtime=0) as f:
    f.write(stack.tobytes())
