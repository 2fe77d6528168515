#!/usr/bin/python3
"""Writes a CT tube for the thickness mapping runs into the folder given as
the first argument: tube_000.dcm onwards, signed 16-bit CT slices of 0.5 mm
pixels, 1 mm apart along the tube's axis, with a cortex of 2.0 mm at 1800 HU
over 0 HU whose outer radius is 12 mm, blurred by a Gaussian of sigma 0.6 mm
across the wall; and tube.ply, the tube's outer surface (an open cylinder
over the slices, in mm) as a binary little-endian PLY.

The slices declare a Pixel Padding Value of -2000 stored (-3024 HU), as
scanners do: without it, a reader that takes four equal corners for padding
would turn every pixel of the noise-free 0 HU background, the tube's lumen
included, into air outside the scanned field, and no profile across the wall
would keep its baseline.

Optional arguments: columns (= rows), slices, and the number of points round
the cylinder (64, 20 and 96 unless given), so a benchmark can make larger
runs of the same tube.

Prints the number of PLY vertices.
Run: /usr/bin/python3 make_thickness_tube.py <folder> [side slices around]"""
import math
import os
import sys

import numpy as np
import pydicom

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, blurred_wall, radii, signed_ct, stack_slice  # noqa: E402

CT = '1.2.840.10008.5.1.4.1.1.2'
PIXEL, GAP = 0.5, 1.0  # mm
OUTER, WALL, CORTEX, SIGMA = 12.0, 2.0, 1800.0, 0.6
PADDING = -2000  # stored, outside every value the tube holds

out = sys.argv[1]
side = int(sys.argv[2]) if len(sys.argv) > 2 else 64
slices = int(sys.argv[3]) if len(sys.argv) > 3 else 20
around = int(sys.argv[4]) if len(sys.argv) > 4 else 96
os.makedirs(out, exist_ok=True)
centre = (side - 1) * PIXEL / 2  # mm, at a pixel centre

hu = CORTEX * blurred_wall(radii(side, PIXEL), OUTER, WALL, SIGMA)
pixels = np.round(hu + 1024).astype(np.int16).tobytes()
series = ROOT + '.550'
for k in range(slices):
    ds = signed_ct(CT, series, k + 1, side, side, 'thickness tube')
    ds.PixelData = pixels
    stack_slice(ds, k, PIXEL, GAP, PADDING)
    ds.save_as(os.path.join(out, 'tube_%03d.dcm' % k), write_like_original=False)

# The outer surface: rings of points at every slice, joined into quads split in two.
angles = np.arange(around) * 2 * math.pi / around
rings = []
for k in range(slices):
    z = GAP * k
    rings.append(np.stack([centre + OUTER * np.cos(angles), centre + OUTER * np.sin(angles),
                           np.full(around, z)], axis=1))
points = np.concatenate(rings).astype('<f4')
normals = np.concatenate([np.stack([np.cos(angles), np.sin(angles), np.zeros(around)], axis=1)] * slices)
faces = []
for k in range(slices - 1):
    for a in range(around):
        p, q = k * around + a, k * around + (a + 1) % around
        faces.append((p, q, q + around))
        faces.append((p, q + around, p + around))
vertex = np.zeros(len(points), dtype=[('x', '<f4'), ('y', '<f4'), ('z', '<f4'), ('nx', '<f4'), ('ny', '<f4'),
                                      ('nz', '<f4')])
vertex['x'], vertex['y'], vertex['z'] = points[:, 0], points[:, 1], points[:, 2]
vertex['nx'], vertex['ny'], vertex['nz'] = normals[:, 0], normals[:, 1], normals[:, 2]
face = np.zeros(len(faces), dtype=[('n', 'u1'), ('v', '<u4', 3)])
face['n'] = 3
face['v'] = np.array(faces, dtype='<u4')
header = ('ply\nformat binary_little_endian 1.0\nelement vertex %d\n'
          'property float x\nproperty float y\nproperty float z\n'
          'property float nx\nproperty float ny\nproperty float nz\n'
          'element face %d\nproperty list uchar uint vertex_indices\nend_header\n') % (len(vertex), len(face))
with open(os.path.join(out, 'tube.ply'), 'wb') as f:
    f.write(header.encode('ascii'))
    f.write(vertex.tobytes())
    f.write(face.tobytes())
check = pydicom.dcmread(os.path.join(out, 'tube_000.dcm'))
assert check.pixel_array.shape == (side, side)
assert check.PixelPaddingValue == PADDING and check.pixel_array.min() > PADDING
print(len(vertex))
