#!/usr/bin/python3
"""Writes the fixture of the mask exports on an oblique volume to
tests/data/objects:

- oblique_masks.nii.gz: a 40 x 36 x 10 uint8 volume written by nibabel whose
  grid is turned 14 degrees about z and 9 degrees about x, with voxels of
  0.6 x 0.45 x 1.25 mm; straight_masks.nii.gz: the same grid not turned;
- oblique_masks.expect: the contours to draw on it and what their masks should
  hold. A line 'contour OBJECT FRAME x0 y0 x1 y1 ...' is a closed polygon in
  frame pixels (pixel i spans i to i + 1); a line 'area OBJECT FRAME A N' gives
  its area A in pixels (shoelace) and the number N of pixels whose centres lie
  inside it, rasterized by skimage.draw.polygon and checked against an
  even-odd test in numpy.

Three objects are contoured on frames 1 to 8, so that covered ends have a
frame to close on at either side: object 2 an ellipse 16 x 12 pixels across,
object 4 a circle 3.2 pixels across, object 6 a circle 10.6 pixels across.
Run: /usr/bin/python3 make_oblique_masks.py"""
import os

import nibabel as nib
import numpy as np
from skimage.draw import polygon

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'objects')
W, H, FRAMES, SIDES = 40, 36, 10, 64


def turned(deg, axis):
    c, s = np.cos(np.radians(deg)), np.sin(np.radians(deg))
    if axis == 'z':
        return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def volume(name, rotation):
    aff = np.eye(4)
    aff[:3, :3] = rotation @ np.diag([0.6, 0.45, 1.25])
    aff[:3, 3] = [-7.3, 11.2, 31.9]
    data = (np.arange(W * H * FRAMES) % 200).reshape(W, H, FRAMES).astype(np.uint8)
    img = nib.Nifti1Image(data, aff)
    img.set_qform(aff, 1)
    img.set_sform(aff, 1)
    nib.save(img, os.path.join(OUT, name))


def even_odd(x, y):
    """Pixels whose centres lie inside the polygon, by crossing parity."""
    cy, cx = np.mgrid[0:H, 0:W] + 0.5
    inside = np.zeros((H, W), bool)
    n = len(x)
    for k in range(n):
        x0, y0, x1, y1 = x[k], y[k], x[(k + 1) % n], y[(k + 1) % n]
        spans = (y0 > cy) != (y1 > cy)
        at = x0 + (cy - y0) * (x1 - x0) / np.where(y1 == y0, 1, y1 - y0)
        inside ^= spans & (cx < at)
    return inside


def contours():
    lines = []
    for frame in range(1, FRAMES - 1):
        shapes = ((2, 20.3 + 0.2 * frame, 17.6 - 0.15 * frame, 8.0, 6.0),
                  (4, 7.4, 8.7 + 0.05 * frame, 1.6, 1.6),
                  (6, 31.2 - 0.1 * frame, 27.3, 5.3, 5.3))
        for obj, cx, cy, ax, ay in shapes:
            t = 2 * np.pi * np.arange(SIDES) / SIDES
            x, y = cx + ax * np.cos(t), cy + ay * np.sin(t)
            area = 0.5 * abs(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1)))
            mask = np.zeros((H, W), bool)
            rr, cc = polygon(y - 0.5, x - 0.5, (H, W))  # skimage: pixel centres at whole numbers
            mask[rr, cc] = True
            assert np.array_equal(mask, even_odd(x, y))
            lines.append('contour %d %d %s' % (obj, frame, ' '.join('%.5f %.5f' % p for p in zip(x, y))))
            lines.append('area %d %d %.6f %d' % (obj, frame, area, mask.sum()))
    with open(os.path.join(OUT, 'oblique_masks.expect'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


os.makedirs(OUT, exist_ok=True)
volume('oblique_masks.nii.gz', turned(14, 'z') @ turned(9, 'x'))
volume('straight_masks.nii.gz', np.eye(3))
contours()
