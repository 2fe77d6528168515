#!/usr/bin/python3
"""Writes a shaft of the thickness family benchmark as a user's files: the frames as a DICOM series of signed
16-bit CT slices (pydicom; CT0000.dcm onwards in OUT/ct) and the shaft's outer surface as a PLY (OUT/outer.ply,
an open cylinder over the middle of the slices, in mm, with normals straight out from the axis).

Usage: shaft_series.py RAW OUT columns rows frames pixel_mm gap_mm axis_x axis_y radius z0 z1
RAW holds frames x rows x columns stored values (little-endian int16, Hounsfield units plus 1024); the axis is in
the series' own millimetres (pixel centres at column x pixel, row x pixel)."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'data', 'make'))
from dicom_base import ROOT, signed_ct, stack_slice  # noqa: E402

CT = '1.2.840.10008.5.1.4.1.1.2'
AROUND, STEP = 128, 0.8  # points round the surface, and mm between its rings

raw, out = sys.argv[1], sys.argv[2]
cols, rows, frames = (int(a) for a in sys.argv[3:6])
pixel, gap, ax, ay, radius, z0, z1 = (float(a) for a in sys.argv[6:13])
os.makedirs(os.path.join(out, 'ct'), exist_ok=True)
stored = np.fromfile(raw, dtype='<i2').reshape(frames, rows, cols)
series = ROOT + '.137.%d' % os.getpid()
for k in range(frames):
    ds = signed_ct(CT, series, k + 1, rows, cols, 'thickness family shaft')
    ds.PixelData = stored[k].tobytes()
    stack_slice(ds, k, pixel, gap)
    ds.save_as(os.path.join(out, 'ct', 'CT%04d.dcm' % k), write_like_original=False)

angles = np.arange(AROUND) * 2 * math.pi / AROUND
zs = np.arange(z0, z1 + 1e-9, STEP)
vert = np.zeros(len(zs) * AROUND, dtype=[(c, '<f4') for c in ('x', 'y', 'z', 'nx', 'ny', 'nz')])
vert['x'] = np.tile(ax + radius * np.cos(angles), len(zs))
vert['y'] = np.tile(ay + radius * np.sin(angles), len(zs))
vert['z'] = np.repeat(zs, AROUND)
vert['nx'] = np.tile(np.cos(angles), len(zs))
vert['ny'] = np.tile(np.sin(angles), len(zs))
faces = []
for k in range(len(zs) - 1):
    for i in range(AROUND):
        p0, p1 = k * AROUND + i, k * AROUND + (i + 1) % AROUND
        faces += [(p0, p1 + AROUND, p1), (p0, p0 + AROUND, p1 + AROUND)]
face = np.zeros(len(faces), dtype=[('n', 'u1'), ('v', '<u4', 3)])
face['n'] = 3
face['v'] = np.array(faces, dtype='<u4')
with open(os.path.join(out, 'outer.ply'), 'wb') as f:
    f.write(('ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\nproperty float y\n'
             'property float z\nproperty float nx\nproperty float ny\nproperty float nz\nelement face %d\n'
             'property list uchar uint vertex_indices\nend_header\n' % (len(vert), len(face))).encode())
    f.write(vert.tobytes())
    f.write(face.tobytes())
