#!/usr/bin/python3
"""Image files whose intensity scale or display window is not a usable number,
for tests/datafile/unusable_values_test.cpp, which runs this at test time into
a folder of its own:

    /usr/bin/python3 tests/data/make/make_unusable_values.py OUT_DIR

NIfTI files are 8 x 6 x 3 volumes of int16 (NIfTI-1) or uint16 (NIfTI-2)
written by nibabel; the named header fields are then set through nibabel's
own header and written back over the file's header, since nibabel recomputes
the scale when it saves an image. TIFF files are one 16-bit page of 8 x 6
written by tifffile, with SMinSampleValue (340) and SMaxSampleValue (341) as
doubles. Each file name says what it holds; a line "name: fields" per file is
printed.
"""
import math
import os
import sys

import nibabel as nib
import numpy as np
import tifffile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H, D = 8, 6, 3
inf, nan = math.inf, math.nan


def volume(dtype, lo):
    x, y, z = np.meshgrid(np.arange(W), np.arange(H), np.arange(D), indexing="ij")
    return (x + 10 * y + 100 * z + lo).astype(dtype)


def nifti(name, fields, two=False):
    path = os.path.join(out, name)
    if two:
        img = nib.Nifti2Image(volume(np.uint16, 0), np.diag([0.8, 0.8, 2.0, 1.0]))
    else:
        img = nib.Nifti1Image(volume(np.int16, -1024), np.diag([0.8, 0.8, 2.0, 1.0]))
    img.header.set_xyzt_units("mm")
    nib.save(img, path)
    header = nib.load(path).header.copy()
    for key, value in fields.items():
        header[key] = value
    with open(path, "r+b") as f:
        f.write(header.binaryblock)
    print("%s: %s" % (name, fields))


def tiff(name, smin, smax):
    tifffile.imwrite(os.path.join(out, name), volume(np.uint16, 0)[:, :, 0].T,
                     extratags=[(340, 12, 1, smin, True), (341, 12, 1, smax, True)])
    print("%s: %r %r" % (name, smin, smax))


nifti("slope_inf.nii", {"scl_slope": inf, "scl_inter": 0})
nifti("slope_minus_inf.nii", {"scl_slope": -inf, "scl_inter": 5})
nifti("inter_nan.nii", {"scl_slope": 2, "scl_inter": nan})
nifti("inter_inf.nii", {"scl_slope": 2, "scl_inter": -inf})
nifti("cal_max_inf.nii", {"cal_max": inf, "cal_min": 0})
nifti("cal_max_nan.nii", {"cal_max": nan, "cal_min": 0})
nifti("cal_min_minus_inf.nii", {"cal_max": 100, "cal_min": -inf})
# Finite in the header, beyond a double once worked out.
nifti("slope_huge.nii", {"scl_slope": 1e308, "scl_inter": 0}, two=True)
nifti("cal_wide.nii", {"cal_max": 1e308, "cal_min": -1e308}, two=True)
# nibabel's own way of saying "no scale", and a window it left unset.
nifti("unscaled.nii", {"scl_slope": nan, "scl_inter": nan})
tiff("window_huge.tif", -1e308, 1e308)
tiff("window_nan.tif", nan, 300.0)
tiff("window_inf.tif", 100.0, inf)
tiff("window_fine.tif", 100.0, 300.0)
