#!/usr/bin/python3
"""Writes a CT series into the folder given as the first argument, for tests
that need a volume of realistic size (made at test time, never committed):
ct_000.dcm onwards, <slices> slices of <size> x <size> pixels of 0.7 mm, 1 mm
apart along z, a soft-tissue ellipse around a bone cylinder that leans across
the slices, air around them, with scanner-like noise (20 HU, fixed seed).

Prints "columns rows slices pixel_spacing slice_spacing" as pydicom reads the
first file back.
Run: /usr/bin/python3 make_ct_volume.py <folder> <slices> <size>"""
import os
import sys

import numpy as np
import pydicom

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, signed_ct  # noqa: E402

CT = '1.2.840.10008.5.1.4.1.1.2'

out, slices, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(out, exist_ok=True)
series = ROOT + '.560'
y, x = np.mgrid[0:size, 0:size] / (size - 1.0) * 2 - 1
body = (x / 0.85) ** 2 + (y / 0.6) ** 2 < 1
noise = np.random.default_rng(73)
for k in range(slices):
    t = k / max(slices - 1, 1)
    hu = np.full((size, size), -1000.0)
    hu[body] = 40
    hu[(x - 0.5 * t + 0.25) ** 2 + y ** 2 < 0.04] = 1300
    hu += noise.normal(0, 20, hu.shape)
    ds = signed_ct(CT, series, k + 1, size, size, 'ct volume')
    ds.PixelData = np.round(hu + 1024).astype(np.int16).tobytes()
    ds.PixelSpacing = ['0.7', '0.7']
    ds.SliceThickness = '1'
    ds.ImagePositionPatient = ['%g' % (-0.35 * size), '%g' % (-0.35 * size), '%g' % k]
    ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
    ds.SliceLocation = '%g' % k
    ds.WindowCenter = '40'
    ds.WindowWidth = '400'
    ds.save_as(os.path.join(out, 'ct_%03d.dcm' % k), write_like_original=False)
first = pydicom.dcmread(os.path.join(out, 'ct_000.dcm'))
print(first.Columns, first.Rows, slices, float(first.PixelSpacing[0]), 1.0)
