#!/usr/bin/python3
"""Checks a NIfTI file written by the exporter against its source with nibabel
(and pydicom for a DICOM series): the data values, the affine within 1e-3 mm,
the description, and for qfac -1 that qform and sform agree.
Usage: check_export.py EXPORT SOURCE   (SOURCE: a NIfTI file or a DICOM folder)
Exits 0 when everything agrees, else prints what differs and exits 1."""
import glob
import os
import sys

import nibabel as nib
import numpy as np


def dicom_source(folder):
    import pydicom
    slices = [pydicom.dcmread(f) for f in glob.glob(os.path.join(folder, '*.dcm'))]
    slices.sort(key=lambda d: float(d.ImagePositionPatient[2]))
    data = np.stack([d.pixel_array * float(d.RescaleSlope) + float(d.RescaleIntercept) for d in slices], axis=-1)
    data = data.transpose(1, 0, 2)  # rows, columns -> x (column), y (row)
    d0, d1 = slices[0], slices[1]
    row = np.array([float(v) for v in d0.ImageOrientationPatient[:3]])
    col = np.array([float(v) for v in d0.ImageOrientationPatient[3:]])
    p0 = np.array([float(v) for v in d0.ImagePositionPatient])
    step = np.array([float(v) for v in d1.ImagePositionPatient]) - p0
    dy, dx = (float(v) for v in d0.PixelSpacing)
    aff = np.eye(4)
    aff[:3, 0], aff[:3, 1], aff[:3, 2], aff[:3, 3] = row * dx, col * dy, step, p0
    aff = np.diag([-1, -1, 1, 1]) @ aff  # left-posterior-superior to right-anterior-superior
    return data, aff


def main():
    out, src = sys.argv[1], sys.argv[2]
    img = nib.load(out)
    problems = []
    if os.path.isdir(src):
        data, aff = dicom_source(src)
    else:
        s = nib.load(src)
        data, aff = s.get_fdata(), s.affine
    # Compared in the world: the export may stack its slices the other way.
    src_img = nib.as_closest_canonical(nib.Nifti1Image(data, aff))
    data, aff = src_img.get_fdata(), src_img.affine
    canon = nib.as_closest_canonical(img)
    got = canon.get_fdata()
    if got.shape != data.shape or not np.array_equal(got, data):
        problems.append('data differ: %s vs %s, max %s' % (got.shape, data.shape,
                                                         np.abs(got - data).max() if got.shape == data.shape else '-'))
    if not np.allclose(canon.affine, aff, atol=1e-3):
        problems.append('affine\n%s\nvs\n%s' % (canon.affine, aff))
    if not np.allclose(img.get_qform(), img.get_sform(), atol=1e-3):
        problems.append('qform and sform differ')
    descrip = img.header['descrip'].tobytes().rstrip(b'\0').decode()
    if descrip != 'Converted from Kelmorant v7.31':
        problems.append('descrip ' + descrip)
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


main()
