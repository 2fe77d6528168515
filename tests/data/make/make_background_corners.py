#!/usr/bin/python3
"""Volumes whose four frame corners hold the value 0, as an MR or CT
conversion's background does, with zeros inside the object too, for
tests/datafile/background_values_test.cpp, which runs this at test time into a
folder of its own:

    /usr/bin/python3 tests/data/make/make_background_corners.py OUT_DIR

Every voxel means 2 (x + 5 y + 30 z) + 20 but the corners of every frame and a
block of 3 x 2 pixels inside it, which mean 0. Each volume is stored in another
form: signed 16-bit NIfTI, unsigned 16-bit NIfTI scaled by 2 from -1000, float
NIfTI (nibabel), signed 16-bit NRRD (written by hand from teem's format page),
and single MR DICOM frames, signed and unsigned with a rescale intercept of
-1000 (pydicom). Beside each file NAME.truth holds the value the format's own
reader makes of every voxel (nibabel's get_fdata, pydicom's modality LUT) as
float32, frame by frame, row by row.
"""
import os
import struct
import sys

import nibabel as nib
import numpy as np
from pydicom.pixel_data_handlers.util import apply_modality_lut

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, base, set_pixels  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H, D = 16, 12, 4


def meaning():
    """The values as (x, y, z) arrays."""
    x, y, z = np.meshgrid(np.arange(W), np.arange(H), np.arange(D), indexing="ij")
    m = 2 * (x + 5 * y + 30 * z) + 20
    for cx in (0, W - 1):
        for cy in (0, H - 1):
            m[cx, cy, :] = 0
    m[6:9, 4:6, :] = 0
    return m


def truth(name, xyz):
    """Frame by frame, row by row: z, then y, then x fastest."""
    np.asarray(xyz, dtype="<f4").transpose(2, 1, 0).tofile(os.path.join(out, name + ".truth"))


def nifti(name, stored, slope=None, inter=None):
    """nibabel works out a scale of its own as it saves, so a chosen one is
    written into the saved header's scl_slope and scl_inter (bytes 112 and
    116) afterwards."""
    img = nib.Nifti1Image(stored, np.diag([0.8, 0.9, 2.0, 1.0]))
    img.header.set_xyzt_units("mm")
    path = os.path.join(out, name)
    nib.save(img, path)
    if slope is not None:
        with open(path, "r+b") as f:
            f.seek(112)
            f.write(struct.pack("<ff", slope, inter))
    truth(name, nib.load(path).get_fdata())


def nrrd(name, xyz):
    head = ("NRRD0004\ntype: short\ndimension: 3\nspace: left-posterior-superior\nsizes: %d %d %d\n"
            "space directions: (0.8,0,0) (0,0.9,0) (0,0,2)\nendian: little\nencoding: raw\n"
            "space origin: (0,0,0)\n\n" % (W, H, D))
    with open(os.path.join(out, name), "wb") as f:
        f.write(head.encode() + xyz.astype("<i2").transpose(2, 1, 0).tobytes())
    truth(name, xyz)


def dicom(name, stored_xy, signed, intercept):
    ds = base("1.2.840.10008.5.1.4.1.1.4", "MR", ROOT + ".880.%d" % signed, 1, H, W, "background corners")
    set_pixels(ds, stored_xy.T.astype("<i2" if signed else "<u2"), signed)
    ds.PixelSpacing = ["0.9", "0.8"]
    ds.ImagePositionPatient = ["0", "0", "0"]
    ds.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
    ds.RescaleIntercept = str(intercept)
    ds.RescaleSlope = "1"
    path = os.path.join(out, name)
    ds.save_as(path, write_like_original=False)
    values = apply_modality_lut(ds.pixel_array, ds).T  # (x, y)
    truth(name, values[:, :, np.newaxis])


m = meaning()
nifti("nifti_int16.nii", m.astype(np.int16))
nifti("nifti_uint16_scaled.nii", ((m + 1000) // 2).astype(np.uint16), 2, -1000)
nifti("nifti_float32.nii", m.astype(np.float32))
nrrd("nrrd_int16.nrrd", m)
dicom("dicom_signed.dcm", m[:, :, 0], True, 0)
dicom("dicom_unsigned_intercept.dcm", m[:, :, 0] + 1000, False, -1000)
