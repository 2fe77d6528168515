#!/usr/bin/python3
"""Writes nifti/reslice_stack.nii.gz, the 8-bit stack that reslice images are
compared with VTK's on: 96 x 80 x 40 voxels of 0.5 x 0.5 x 1 mm holding smooth
overlapping ellipsoids over a background of 10 (no voxel is 0), so that
interpolated values vary everywhere. Seeded: reruns give the same file.
Run: /usr/bin/python3 make_reslice_stack.py"""
import os

import nibabel as nib
import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'nifti', 'reslice_stack.nii.gz')
NX, NY, NZ = 96, 80, 40
rng = np.random.default_rng(32)

x, y, z = np.meshgrid(np.arange(NX) * 0.5, np.arange(NY) * 0.5, np.arange(NZ) * 1.0, indexing='ij')
vol = np.full((NX, NY, NZ), 10.0)
for _ in range(12):
    c = rng.uniform([5, 5, 5], [43, 35, 35])
    r = rng.uniform([4, 4, 4], [14, 12, 12])
    level = rng.uniform(40, 230)
    d = ((x - c[0]) / r[0]) ** 2 + ((y - c[1]) / r[1]) ** 2 + ((z - c[2]) / r[2]) ** 2
    vol = np.maximum(vol, level * np.clip(1.2 - d, 0, 1))
vol += 6 * np.sin(x * 0.9) * np.cos(y * 0.7 + z * 0.3)
img = nib.Nifti1Image(np.clip(np.rint(vol), 1, 255).astype(np.uint8), np.diag([0.5, 0.5, 1.0, 1.0]))
img.header.set_xyzt_units('mm')
nib.save(img, OUT)
