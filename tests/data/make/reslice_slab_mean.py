#!/usr/bin/python3
"""A small CT-like stack and the thick average of a plane through it, worked
out with scipy, for the reslice tests.

  reslice_slab_mean.py make DIR
    writes DIR/volume.raw: NZ frames of NY x NX unsigned 16-bit values (HU +
    1024, row by row), an elliptic trunk of soft tissue under a layer of fat in
    air, its outline swelling along the stack, with seeded noise.

  reslice_slab_mean.py mean DIR
    reads DIR/volume.raw and DIR/plane.txt (pixel size and frame spacing in cm;
    slope and intercept; window centre and width; plane width and height; the
    world point of pixel (0, 0)'s centre, one pixel step along a row, one along
    a column and one slice step along the normal, all in cm; the number K of
    slices on each side) and writes DIR/mean.raw: the plane's 8-bit image, each
    pixel the mean data value of its 2K + 1 slice samples (trilinear between
    the voxel centres, scipy's map_coordinates of order 1) windowed as 16-bit
    frames are shown: level 127 at the centre, 256 levels a window width,
    halves rounded away from zero, kept within 1 to 255."""
import sys

import numpy as np
from scipy import ndimage

NX, NY, NZ = 48, 40, 30
PIXEL_CM, GAP_CM = 0.1, 0.1


def make(folder):
    rng = np.random.default_rng(13)
    z, y, x = np.meshgrid(np.arange(NZ) * GAP_CM, (np.arange(NY) + 0.5) * PIXEL_CM,
                          (np.arange(NX) + 0.5) * PIXEL_CM, indexing='ij')
    swell = 1 + 0.15 * np.sin(z * 2.1)
    r = np.hypot((x - 2.4) / (1.5 * swell), (y - 2.0) / (1.1 * swell))
    hu = np.full(x.shape, -1000.0)
    hu[r < 1.0] = -110.0
    inner = r < 0.8
    hu[inner] = 40 + 30 * np.sin(x[inner] * 3.0) * np.cos(y[inner] * 2.0 + z[inner])
    hu += rng.normal(0, 12, hu.shape)
    np.clip(np.rint(hu + 1024), 0, 65535).astype('<u2').tofile(folder + '/volume.raw')


def mean(folder):
    vol = np.fromfile(folder + '/volume.raw', dtype='<u2').reshape(NZ, NY, NX).astype(np.float64)
    numbers = [float(t) for t in open(folder + '/plane.txt').read().split()]
    pixel, gap, slope, intercept, centre, width, w, h = numbers[:8]
    origin, col, row, normal = (np.array(numbers[8 + 3 * i:11 + 3 * i]) for i in range(4))
    k_half = int(numbers[20])
    w, h = int(w), int(h)
    j, i = np.meshgrid(np.arange(h), np.arange(w), indexing='ij')
    total = np.zeros((h, w))
    for k in range(-k_half, k_half + 1):
        p = origin + i[..., None] * col + j[..., None] * row + k * normal
        at = np.array([p[..., 2] / gap, p[..., 1] / pixel - 0.5, p[..., 0] / pixel - 0.5])
        total += ndimage.map_coordinates(vol, at, order=1, mode='nearest') * slope + intercept
    level = (total / (2 * k_half + 1) - centre) * 256 / max(width, 1) + 127
    level = np.sign(level) * np.floor(np.abs(level) + 0.5)
    np.clip(level, 1, 255).astype(np.uint8).tofile(folder + '/mean.raw')


if __name__ == '__main__':
    {'make': make, 'mean': mean}[sys.argv[1]](sys.argv[2])
