#!/usr/bin/python3
"""Writes the image data that the write-gate tests open and then aim the
program's writers at, into the folder given as the first argument (made at
test time):

- tube/tube.nii.gz: a NIfTI-1 CT volume of 12 slices of 32 x 32 int16 voxels,
  air with a bright tube along the slices, placed so that voxel (i, j, k) lies
  at (i, j, 2k) mm in left-posterior-superior space (nibabel);
  tube/tube.ply: an ASCII PLY octagonal prism, closed at both ends, round the
  tube (radius 6 mm, from 3 to 19 mm along the slices);
- png/img0000.png to png/img0011.png: a numbered run of grey PNGs of 24 x 20
  pixels, each telling its number (numpy and PIL);
- jpeg/img000.jpg to jpeg/img011.jpg: a numbered run of grey JPEGs of 24 x 20
  pixels (PIL);
- series/slice000.dcm to series/slice011.dcm: 12 CT slices of 16 x 12 pixels,
  2.5 mm apart, of one series (pydicom);
- nrrd/keep.nhdr naming its gzip-compressed data file nrrd/other.raw.gz: a
  12 x 10 x 4 int16 volume written by hand to the NRRD format.

Run: /usr/bin/python3 make_write_gate_sources.py <folder>"""
import gzip
import math
import os
import sys

import nibabel as nib
import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, signed_ct  # noqa: E402

CT = '1.2.840.10008.5.1.4.1.1.2'
out = sys.argv[1]
for sub in ('tube', 'png', 'jpeg', 'series', 'nrrd'):
    os.makedirs(os.path.join(out, sub), exist_ok=True)

# The tube: -1000 HU air, 1000 HU within 5 voxels of the centre.
n, slices = 32, 12
i, j = np.meshgrid(np.arange(n), np.arange(n), indexing='ij')
inside = (i - 16) ** 2 + (j - 16) ** 2 <= 25
volume = np.full((n, n, slices), -1000, np.int16)
volume[inside, :] = 1000
# RAS x = -i, y = -j: left-posterior-superior x = i, y = j.
affine = np.diag([-1.0, -1.0, 2.0, 1.0])
nib.save(nib.Nifti1Image(volume, affine), os.path.join(out, 'tube', 'tube.nii.gz'))

ring = [(16 + 6 * math.cos(a * math.pi / 4), 16 + 6 * math.sin(a * math.pi / 4)) for a in range(8)]
points = [(x, y, z) for z in (3.0, 19.0) for x, y in ring] + [(16.0, 16.0, 3.0), (16.0, 16.0, 19.0)]
faces = []
for a in range(8):
    b = (a + 1) % 8
    faces += [(a, b, 8 + b), (a, 8 + b, 8 + a), (16, b, a), (17, 8 + a, 8 + b)]
lines = ['ply', 'format ascii 1.0', 'element vertex %d' % len(points), 'property float x', 'property float y',
         'property float z', 'element face %d' % len(faces), 'property list uchar int vertex_indices', 'end_header']
lines += ['%.5f %.5f %.5f' % p for p in points]
lines += ['3 %d %d %d' % f for f in faces]
with open(os.path.join(out, 'tube', 'tube.ply'), 'w', newline='\n') as fh:
    fh.write('\n'.join(lines) + '\n')

# The runs: a ramp across the picture plus a level that tells the frame.
y, x = np.mgrid[0:20, 0:24]
for k in range(12):
    grey = (x * 4 + y * 3 + k * 10).astype(np.uint8)
    Image.fromarray(grey, mode='L').save(os.path.join(out, 'png', 'img%04d.png' % k))
    Image.fromarray(grey, mode='L').save(os.path.join(out, 'jpeg', 'img%03d.jpg' % k), quality=95)

series = ROOT + '.620'
for k in range(12):
    ds = signed_ct(CT, series, k + 1, 12, 16, 'write gate')
    ds.PixelData = (x[:12, :16] * 10 + y[:12, :16] + 100 * k + 1024).astype(np.int16).tobytes()
    ds.PixelSpacing = ['0.8', '0.8']
    ds.SliceThickness = '2.5'
    ds.ImagePositionPatient = ['0', '0', '%g' % (2.5 * k)]
    ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
    ds.save_as(os.path.join(out, 'series', 'slice%03d.dcm' % k), write_like_original=False)

samples = (np.arange(12 * 10 * 4, dtype=np.int16) - 200).reshape(4, 10, 12)
with open(os.path.join(out, 'nrrd', 'keep.nhdr'), 'w', newline='\n') as fh:
    fh.write('NRRD0004\ntype: short\ndimension: 3\nspace: left-posterior-superior\nsizes: 12 10 4\n'
             'space directions: (1,0,0) (0,1,0) (0,0,2)\nspace origin: (0,0,0)\nendian: little\n'
             'encoding: gzip\ndata file: other.raw.gz\n\n')
with gzip.open(os.path.join(out, 'nrrd', 'other.raw.gz'), 'wb') as fh:
    fh.write(samples.astype('<i2').tobytes())
