#!/usr/bin/python3
"""Writes the uncompressed DICOM sources of tests/data/dicom with pydicom.

Called by make_dicom.sh, which converts them with dcmtk and gdcm tools and
writes the reference pixels. Everything is seeded, so reruns give the same
pixel values (UIDs are fixed too)."""
import os
import struct
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset
from pydicom.sequence import Sequence

from dicom_base import ROOT, base, functional_groups, set_pixels

OUT = sys.argv[1]
CT_SERIES = ROOT + ".1"
rng = np.random.default_rng(1234)


def save(ds, name):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ds.save_as(path, write_like_original=False)


CT = "1.2.840.10008.5.1.4.1.1.2"
ENH_CT = "1.2.840.10008.5.1.4.1.1.2.1"
SC = "1.2.840.10008.5.1.4.1.1.7"
DOSE = "1.2.840.10008.5.1.4.1.1.481.2"
STRUCT = "1.2.840.10008.5.1.4.1.1.481.3"
SEG = "1.2.840.10008.5.1.4.1.1.66.4"


def ct_slice(k, rows=32, cols=32):
    y, x = np.mgrid[0:rows, 0:cols]
    img = -1000 + 40 * x + 25 * y + 300 * k + rng.integers(-60, 60, (rows, cols))
    img[10:20, 12:22] += 1500
    img[0, 0] = -1024  # distinct corners: no padding guess
    img[0, -1] = -1010
    img[-1, 0] = 1800
    return img.astype(np.int16)


# A 3-slice signed CT series with rescale, non-square pixels, positions.
for k in range(3):
    ds = base(CT, "CT", CT_SERIES, k + 1, 32, 32)
    set_pixels(ds, ct_slice(k), True)
    ds.RescaleIntercept = "-1024"
    ds.RescaleSlope = "1"
    ds.PixelSpacing = ["0.8", "0.7"]
    ds.SliceThickness = "2.5"
    ds.ImagePositionPatient = ["-12.5", "-11", str(30 + 2.5 * k)]
    ds.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
    ds.SliceLocation = str(30 + 2.5 * k)
    ds.ContentTime = "101530.25"
    ds.WindowCenter = "40"
    ds.WindowWidth = "400"
    save(ds, "ct/IM%04d.dcm" % (k + 1))

# The same series' first slice as another series, and at another size.
ds = base(CT, "CT", ROOT + ".2", 1, 32, 32)
set_pixels(ds, ct_slice(0), True)
ds.PixelSpacing = ["0.8", "0.7"]
save(ds, "other_series.dcm")
ds = base(CT, "CT", CT_SERIES, 9, 16, 16)
set_pixels(ds, ct_slice(0, 16, 16), True)
ds.PixelSpacing = ["0.8", "0.7"]
save(ds, "other_size.dcm")

# CT without rescale: unsigned pixels, no Rescale Intercept/Slope.
ds = base(CT, "CT", ROOT + ".3", 1, 16, 16)
set_pixels(ds, rng.integers(0, 3000, (16, 16)).astype(np.uint16), False)
save(ds, "ct_norescale.dcm")

# CT whose four corners are equal: 1000 * 1 - 1024 = -24 lies above air, so
# those pixels become (-1000 + 1024) / 1 = 24.
img = rng.integers(1001, 3000, (16, 16)).astype(np.uint16)
img[0, 0] = img[0, -1] = img[-1, 0] = img[-1, -1] = 1000
img[5, 5] = 1000
ds = base(CT, "CT", ROOT + ".4", 1, 16, 16)
set_pixels(ds, img, False)
ds.RescaleIntercept = "-1024"
ds.RescaleSlope = "1"
save(ds, "ct_corners.dcm")
# Equal corners below air stay as they are.
img[0, 0] = img[0, -1] = img[-1, 0] = img[-1, -1] = img[5, 5] = 10
ds = base(CT, "CT", ROOT + ".5", 1, 16, 16)
set_pixels(ds, img, False)
ds.RescaleIntercept = "-1024"
ds.RescaleSlope = "1"
save(ds, "ct_corners_air.dcm")
# A signed CT with a Pixel Padding Value of -2000.
img = ct_slice(1, 16, 16)
img[2:4, 2:4] = -2000
ds = base(CT, "CT", ROOT + ".6", 1, 16, 16)
set_pixels(ds, img, True)
ds.RescaleIntercept = "0"
ds.RescaleSlope = "1"
ds.add_new(0x00280120, "SS", -2000)
save(ds, "ct_padding.dcm")

# 8-bit grey (secondary capture) and 8-bit signed and RGB images.
img8 = (rng.integers(0, 40, (32, 32)) + np.add.outer(np.arange(32), np.arange(32)) * 3).astype(np.uint8)
ds = base(SC, "OT", ROOT + ".7", 1, 32, 32)
set_pixels(ds, img8, False)
save(ds, "grey8.dcm")
ds = base(SC, "OT", ROOT + ".8", 1, 16, 16)
s8 = np.arange(-128, 128, dtype=np.int8).reshape(16, 16)
set_pixels(ds, s8, True)
ds.RescaleIntercept = "0"
ds.RescaleSlope = "2"
save(ds, "signed8.dcm")
rgb = rng.integers(0, 256, (16, 16, 3)).astype(np.uint8)
ds = base(SC, "OT", ROOT + ".9", 1, 16, 16)
set_pixels(ds, rgb, False)
ds.SamplesPerPixel = 3
ds.PhotometricInterpretation = "RGB"
ds.PlanarConfiguration = 0
save(ds, "rgb8.dcm")

# Enhanced CT: 3 frames, positions per frame, orientation, spacing, rescale
# and window in the functional groups.
ds = base(ENH_CT, "CT", ROOT + ".10", 1, 32, 32)
frames = np.stack([ct_slice(k) for k in range(3)])
set_pixels(ds, frames, True)
ds.NumberOfFrames = 3
shared, per = functional_groups(
    ds, ["0.6", "0.5"], "2", ["0", "1", "0", "0", "0", "-1"], [["5", str(-20 + k), str(100 - 2 * k)] for k in range(3)]
)
voi = Dataset()
voi.WindowCenter = "50"
voi.WindowWidth = "350"
shared.FrameVOILUTSequence = Sequence([voi])
for k, f in enumerate(per):
    fc = Dataset()
    fc.FrameAcquisitionNumber = k
    f.FrameContentSequence = Sequence([fc])
save(ds, "enhanced_ct.dcm")

# RT dose: 3 frames, one position, a Grid Frame Offset Vector, dose scaling.
ds = base(DOSE, "RTDOSE", ROOT + ".11", 1, 8, 8)
set_pixels(ds, rng.integers(0, 5000, (3, 8, 8)).astype(np.uint16), False)
ds.NumberOfFrames = 3
ds.ImagePositionPatient = ["0", "0", "10"]
ds.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
ds.PixelSpacing = ["2", "2"]
ds.GridFrameOffsetVector = ["0", "2.5", "5"]
ds.DoseGridScaling = "0.001"
ds.DoseUnits = "GY"
ds.DoseType = "PHYSICAL"
save(ds, "rtdose.dcm")

# RTSTRUCT (no pixels) and SEG (1-bit pixels).
ds = base(STRUCT, "RTSTRUCT", ROOT + ".12", 1, 0, 0)
for t in ("Rows", "Columns", "SamplesPerPixel", "PhotometricInterpretation"):
    delattr(ds, t)
ds.StructureSetLabel = "test"
save(ds, "rtstruct.dcm")
ds = base(SEG, "SEG", ROOT + ".13", 1, 8, 8)
ds.BitsAllocated = 1
ds.BitsStored = 1
ds.HighBit = 0
ds.PixelRepresentation = 0
ds.PixelData = np.packbits(np.eye(8, dtype=np.uint8), bitorder="little").tobytes()
save(ds, "seg.dcm")

# Hostile: a tag of the table (Pixel Spacing) with a 40000-byte value.
ds = base(CT, "CT", CT_SERIES, 20, 32, 32)
set_pixels(ds, ct_slice(0), True)
ds.add_new(0x00280030, "UT", "1" * 40000)
save(ds, "long_text.dcm")
# Hostile: Columns far over any sane size.
ds = base(CT, "CT", CT_SERIES, 21, 2, 40000)
set_pixels(ds, np.zeros((2, 40000), dtype=np.int16), True)
save(ds, "wide.dcm")

# A private sequence of unknown VR: UN with an undefined length, whose content
# is implicit VR little endian (as converters write it), holding a nested
# sequence of its own. dcmdump and pydicom read it as a sequence.
def implicit(g, e, value):
    return struct.pack("<HHI", g, e, len(value)) + value


def undefined(g, e):
    return struct.pack("<HHI", g, e, 0xFFFFFFFF)


item_end = struct.pack("<HHI", 0xFFFE, 0xE00D, 0)
sequence_end = struct.pack("<HHI", 0xFFFE, 0xE0DD, 0)
nested = undefined(0xFFFE, 0xE000) + implicit(0x0008, 0x1150, b"1.2.3\0") + item_end + sequence_end
content = (
    undefined(0xFFFE, 0xE000)
    + implicit(0x0010, 0x0010, b"Doe^John  ")
    + undefined(0x0008, 0x1140)
    + nested
    + item_end
)
ds = pydicom.dcmread(os.path.join(OUT, "ct/IM0002.dcm"))
ds.private_block(0x0009, "KELTEST", create=True)
ds.add_new(0x00091001, "UN", content)
ds[0x00091001].is_undefined_length = True
save(ds, "ct_private_un.dcm")

