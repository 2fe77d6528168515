#!/usr/bin/python3
"""Image files whose pixel sizes, directions, frame places or rescale slope
are not usable, for tests/datafile/unusable_geometry_test.cpp, which runs
this at test time into a folder of its own:

    /usr/bin/python3 tests/data/make/make_unusable_geometry.py OUT_DIR

Volumes are 8 x 6 x 3 voxels of 0.8 x 0.9 x 2 mm holding x + 10 y + 100 z.
NIfTI files are written by nibabel (qform code 1, sform code 0 unless named)
and the named header fields then poked into the saved header, since nibabel
recomputes them as it saves; NRRD and MetaImage files are written by hand from
the formats' pages (teem's NRRD page, ITK's MetaIO page), and the QCT file
by make_qct.py with its spacings set to 0 afterwards; DICOM files are
single CT frames written by pydicom, a series of three where the name ends in
_000.dcm. Each file name says what it holds.
"""
import os
import re
import struct
import sys

import nibabel as nib
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_qct  # noqa: E402
from dicom_base import ROOT, signed_ct  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H, D = 8, 6, 3


def volume(dtype):
    x, y, z = np.meshgrid(np.arange(W), np.arange(H), np.arange(D), indexing="ij")
    return (x + 10 * y + 100 * z).astype(dtype)


def nifti(name, pokes=(), sform=False):
    """pokes: (byte offset, struct format, values) written over the saved header."""
    path = os.path.join(out, name)
    img = nib.Nifti1Image(volume(np.int16), np.diag([0.8, 0.9, 2.0, 1.0]))
    img.set_qform(img.affine, code=0 if sform else 1)
    img.set_sform(img.affine, code=1 if sform else 0)
    img.header.set_xyzt_units("mm")
    nib.save(img, path)
    with open(path, "r+b") as f:
        for offset, form, values in pokes:
            f.seek(offset)
            f.write(struct.pack(form, *values))


def text_volume(name, head, data_name=None):
    samples = volume("<i2").transpose(2, 1, 0).tobytes()
    with open(os.path.join(out, name), "wb") as f:
        f.write(head.encode() + (samples if data_name is None else b""))
    if data_name is not None:
        with open(os.path.join(out, data_name), "wb") as f:
            f.write(samples)


def nrrd(name, geometry):
    text_volume(name, "NRRD0004\ntype: short\ndimension: 3\nspace: left-posterior-superior\nsizes: %d %d %d\n"
                "%sendian: little\nencoding: raw\nspace origin: (0,0,0)\n\n" % (W, H, D, geometry))


def mhd(name, spacing):
    raw = name[:-4] + ".raw"
    text_volume(name, "ObjectType = Image\nNDims = 3\nBinaryData = True\nCompressedData = False\n"
                "DimSize = %d %d %d\nElementSpacing = %s\nOffset = 0 0 0\nElementType = MET_SHORT\n"
                "ElementDataFile = %s\n" % (W, H, D, spacing, raw), raw)


def dicom(name, k, position, spacing=("0.9", "0.8"), slope="1"):
    """Files of one name but for the number at its end are one series."""
    series = ROOT + ".990.%d" % (sum(map(ord, re.sub(r"_\d+\.dcm$|\.dcm$", "", name))) % 1000)
    ds = signed_ct("1.2.840.10008.5.1.4.1.1.2", series, k + 1, H, W, "unusable geometry")
    ds.PixelData = (volume(np.int16)[:, :, k].T + 1024).astype("<i2").tobytes()
    ds.PixelSpacing = list(spacing)
    ds.ImagePositionPatient = ["0", "0", str(position)]
    ds.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
    ds.RescaleSlope = slope
    ds.save_as(os.path.join(out, name), write_like_original=False)


# pixdim[1..3] are floats at bytes 80, 84 and 88; srow_x, srow_y, srow_z 12
# floats from byte 280.
def qct_spacing_zero(name):
    """make_qct.py's scan of three slices, its records' pixel spacings (two
    floats at byte 24 of each record) set to 0."""
    path = os.path.join(out, name)
    make_qct.qct(path, [1, 0, 0])
    with open(path, "r+b") as f:
        f.seek(40)
        offsets = struct.unpack("<3i", f.read(12))
        for at in offsets:
            f.seek(at + 24)
            f.write(struct.pack("<ff", 0.0, 0.0))


nifti("nifti_pixdim_negative.nii", [(80, "<f", (-0.8,))])
nifti("nifti_pixdim_zero.nii", [(84, "<f", (0.0,))])
nifti("nifti_pixdim_tiny.nii", [(80, "<fff", (1e-30, 1e-30, 1e-30))])
nifti("nifti_pixdim_nan.nii", [(88, "<f", (float("nan"),))])
nifti("nifti_sform_zero.nii", [(280, "<12f", (0.0,) * 12)], sform=True)
nrrd("nrrd_spacings_zero.nrrd", "spacings: 0 0 0\n")
nrrd("nrrd_spacing_negative.nrrd", "spacings: -0.8 0.9 2\n")
nrrd("nrrd_directions_zero.nrrd", "space directions: (0,0,0) (0,0,0) (0,0,0)\n")
nrrd("nrrd_directions_flat.nrrd", "space directions: (0.8,0,0) (0,0.9,0) (1.6,1.8,0)\n")
mhd("mhd_spacing_tiny.mhd", "1e-30 1e-30 1e-30")
dicom("dicom_spacing_zero.dcm", 0, 0, spacing=("0", "0"))
dicom("dicom_spacing_negative.dcm", 0, 0, spacing=("-0.5", "-0.5"))
dicom("dicom_spacing_nan.dcm", 0, 0, spacing=("nan", "nan"))
dicom("dicom_slope_zero.dcm", 0, 0, slope="0")
qct_spacing_zero("qct_spacing_zero.qct")
for k, z in enumerate((0, 2, 2)):
    dicom("dicom_same_place_%03d.dcm" % k, k, z)
