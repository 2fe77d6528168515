#!/usr/bin/python3
"""Writes a CT of a bone shaft into the folder given as the first argument:
shaft_000.dcm onwards, signed 16-bit CT slices of 0.5 mm pixels, 1 mm apart
along the shaft's axis. Soft tissue of 40 HU lies outside the shaft and fills
its marrow; the cortex is a wall of 2.5 mm at 1800 HU whose outer radius is
10 mm, blurred by a Gaussian of sigma 0.6 mm across the wall. Every pixel
carries Gaussian noise of sigma 20 HU (seeded, so every run writes the same
files). The shaft runs through every slice, so a surface grown through the
stack ends on the first and the last slice.

The slices declare a Pixel Padding Value of -2000 stored (-3024 HU), below
every value the shaft holds.

Optional arguments: columns (= rows) and slices (80 and 120 unless given).
Prints the lowest and the highest value of the slices in HU.
Run: /usr/bin/python3 make_bone_shaft.py <folder> [side slices]"""
import math
import os
import sys

import numpy as np
import pydicom

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, blurred_wall, radii, signed_ct, stack_slice  # noqa: E402

CT = '1.2.840.10008.5.1.4.1.1.2'
PIXEL, GAP = 0.5, 1.0  # mm
OUTER, WALL, TISSUE, CORTEX, SIGMA, NOISE = 10.0, 2.5, 40.0, 1800.0, 0.6, 20.0
PADDING = -2000  # stored

out = sys.argv[1]
side = int(sys.argv[2]) if len(sys.argv) > 2 else 80
slices = int(sys.argv[3]) if len(sys.argv) > 3 else 120
os.makedirs(out, exist_ok=True)

hu = TISSUE + (CORTEX - TISSUE) * blurred_wall(radii(side, PIXEL), OUTER, WALL, SIGMA)
rng = np.random.default_rng(20240611)
series = ROOT + '.560'
low, high = math.inf, -math.inf
for k in range(slices):
    stored = np.round(hu + rng.normal(0, NOISE, hu.shape) + 1024).astype(np.int16)
    low, high = min(low, stored.min() - 1024), max(high, stored.max() - 1024)
    ds = signed_ct(CT, series, k + 1, side, side, 'bone shaft')
    ds.PixelData = stored.tobytes()
    stack_slice(ds, k, PIXEL, GAP, PADDING)
    ds.save_as(os.path.join(out, 'shaft_%03d.dcm' % k), write_like_original=False)

check = pydicom.dcmread(os.path.join(out, 'shaft_000.dcm'))
assert check.pixel_array.shape == (side, side)
assert check.PixelPaddingValue == PADDING and check.pixel_array.min() > PADDING
print(low, high)
