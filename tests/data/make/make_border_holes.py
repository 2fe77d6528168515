#!/usr/bin/python3
"""Regions that lie on the frame's outer rows and columns, with their holes
filled by scipy.ndimage.binary_fill_holes, for the hole filling tests.

border_shapes: drawn by hand: holes whose walls are the top row and left
column, the bottom row, and the right column, and a slot that opens onto the
right edge (open, so not a hole). border_blobs: smoothed noise thresholded with
no empty border, so blobs and their holes run into every edge.

Each NAME gives NAME.pgm (the region) and NAME_fill.pgm (the region with its
holes filled), 0/255 binary PGM (P5). Run: /usr/bin/python3 make_border_holes.py"""
import os

import numpy as np
from scipy import ndimage

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'segment')


def write_pgm(name, mask):
    h, w = mask.shape
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(b'P5\n%d %d\n255\n' % (w, h))
        f.write(np.where(mask, 255, 0).astype(np.uint8).tobytes())


def shapes():
    m = np.zeros((30, 40), bool)
    m[0:10, 0:12] = True  # walls: the top row and the left column
    m[1:9, 1:11] = False
    m[20:30, 15:25] = True  # wall: the bottom row
    m[22:29, 17:23] = False
    m[2:13, 30:40] = True  # wall: the right column
    m[4:11, 32:39] = False
    m[16:27, 28:40] = True  # a slot open to the right edge
    m[19:23, 31:40] = False
    return m


def blobs():
    rng = np.random.default_rng(74)
    smooth = ndimage.gaussian_filter(rng.standard_normal((40, 48)), 1.5)
    return smooth > np.percentile(smooth, 40)


for name, mask in (('border_shapes', shapes()), ('border_blobs', blobs())):
    filled = ndimage.binary_fill_holes(mask)
    assert (filled != mask).any()
    write_pgm(name + '.pgm', mask)
    write_pgm(name + '_fill.pgm', filled)
