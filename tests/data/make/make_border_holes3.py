#!/usr/bin/python3
"""Regions through the frames that lie on the volume's outer faces, with their
holes filled by scipy.ndimage.binary_fill_holes (six-connected), for the hole
filling tests. The slices beyond the first and last are closed (region) before
filling, as the outside comes in through the volume's side faces only: what
the region walls in within an end slice is a hole, as the marrow of a shaft
that the scan cuts at both ends.

border_shapes3: drawn by hand in 24 x 20 x 12 voxels: closed boxes whose walls
are the faces x = 0 and y = 0, the face x = 23, and the first slice with the
face y = 19; a box closed away from every face; a cup whose mouth lies in the
last slice (a hole, closed by the slice beyond) and a slot that runs out
through the face x = 0 (open, so not a hole). border_blobs3: smoothed noise
thresholded with no empty border, so blobs and their holes run into every
face.

Each NAME gives NAME.raw (the region) and NAME_fill.raw (the region with its
holes filled), 0/1 bytes slice by slice, row by row.
Run: /usr/bin/python3 make_border_holes3.py"""
import os

import numpy as np
from scipy import ndimage

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'segment3')
SLICES, ROWS, COLUMNS = 12, 20, 24


def shell(m, f, y, x):
    """A box of region over the slice, row and column ranges, hollow inside."""
    m[f[0]:f[1], y[0]:y[1], x[0]:x[1]] = True
    m[f[0] + 1:f[1] - 1, y[0] + 1:y[1] - 1, x[0] + 1:x[1] - 1] = False


def shapes():
    m = np.zeros((SLICES, ROWS, COLUMNS), bool)
    shell(m, (2, 8), (0, 8), (0, 8))  # walls: the faces x = 0 and y = 0
    shell(m, (2, 8), (10, 18), (16, 24))  # wall: the face x = 23
    shell(m, (0, 5), (12, 20), (2, 10))  # walls: the first slice and y = 19
    shell(m, (1, 9), (1, 9), (9, 15))  # closed away from every face
    m[8:12, 12:19, 12:20] = True  # a cup with its mouth in the last slice
    m[9:12, 13:18, 13:19] = False
    m[9:12, 1:8, 0:9] = True  # a slot out through the face x = 0
    m[10, 3:6, 0:8] = False
    return m


def blobs():
    rng = np.random.default_rng(74)
    smooth = ndimage.gaussian_filter(rng.standard_normal((SLICES, ROWS, COLUMNS)), 1.0)
    return smooth > np.percentile(smooth, 20)


os.makedirs(OUT, exist_ok=True)
for name, mask in (('border_shapes3', shapes()), ('border_blobs3', blobs())):
    closed = np.pad(mask, ((1, 1), (0, 0), (0, 0)), constant_values=True)
    filled = ndimage.binary_fill_holes(closed)[1:-1]
    assert (filled != mask).any()
    mask.astype(np.uint8).tofile(os.path.join(OUT, name + '.raw'))
    filled.astype(np.uint8).tofile(os.path.join(OUT, name + '_fill.raw'))
    print(name, int(mask.sum()), 'region voxels,', int((filled & ~mask).sum()), 'filled')
