#!/usr/bin/python3
"""Writes the image data that the save tests open and then try to save over,
into the folder given as the first argument (made at test time):

- vol.nii: a NIfTI-1 volume of 12 slices of 16 x 12 int16 voxels (nibabel);
- pair.hdr and pair.img: the same volume as an Analyze 7.5 pair (nibabel);
- series/IM0000.dcm to series/IM0011.dcm: a numbered run of 12 CT slices of
  16 x 12 pixels with positions 2.5 mm apart (pydicom).

Every voxel is x + 10 y + 100 z - 500, so each slice tells which it is.
Run: /usr/bin/python3 make_save_sources.py <folder>"""
import os
import sys

import nibabel as nib
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, signed_ct  # noqa: E402

W, H, D = 16, 12, 12
CT = '1.2.840.10008.5.1.4.1.1.2'

out = sys.argv[1]
os.makedirs(os.path.join(out, 'series'), exist_ok=True)
x, y, z = np.meshgrid(np.arange(W), np.arange(H), np.arange(D), indexing='ij')
voxels = (x + 10 * y + 100 * z - 500).astype(np.int16)
affine = np.diag([0.8, 0.8, 2.5, 1.0])
nib.save(nib.Nifti1Image(voxels, affine), os.path.join(out, 'vol.nii'))
pair = nib.AnalyzeImage(voxels, affine)
pair.header['extents'] = 16384  # the markers the Analyze format sets
pair.header['regular'] = b'r'
nib.save(pair, os.path.join(out, 'pair.hdr'))

series = ROOT + '.610'
for k in range(D):
    ds = signed_ct(CT, series, k + 1, H, W, 'save sources')
    ds.PixelData = (voxels[:, :, k].T.astype(np.int32) + 1024).astype(np.int16).tobytes()
    ds.PixelSpacing = ['0.8', '0.8']
    ds.SliceThickness = '2.5'
    ds.ImagePositionPatient = ['0', '0', '%g' % (2.5 * k)]
    ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
    ds.save_as(os.path.join(out, 'series', 'IM%04d.dcm' % k), write_like_original=False)
