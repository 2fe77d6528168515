#!/usr/bin/python3
"""DICOM files of several frames whose Number of Frames claims more frames than
their pixel data holds, for tests/datafile/claimed_frames_test.cpp, which runs
this at test time into a folder of its own:

    /usr/bin/python3 tests/data/make/make_claimed_frames.py OUT_DIR

Written by pydicom: CT frames of 32 x 16 signed 16-bit pixels (1 KB each),
whose pixel (x, y) of frame k holds x + 40 y + 1000 k.

    claims_5000_holds_1.dcm   one frame, Number of Frames 5000
    claims_40_holds_3.dcm     three frames, Number of Frames 40
    claims_3_holds_3.dcm      three frames, Number of Frames 3

Beside each, NAME.truth holds the stored pixels of the frames it holds as
int16, frame by frame, row by row.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, signed_ct  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H = 32, 16


def claimed(name, claims, holds):
    y, x = np.mgrid[0:H, 0:W]
    frames = np.stack([x + 40 * y + 1000 * k for k in range(holds)]).astype("<i2")
    ds = signed_ct("1.2.840.10008.5.1.4.1.1.2", ROOT + ".770.%d" % claims, 1, H, W, "claimed frames")
    ds.NumberOfFrames = claims
    ds.PixelSpacing = ["0.5", "0.5"]
    ds.ImagePositionPatient = ["0", "0", "0"]
    ds.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
    ds.SliceThickness = "1"
    ds.PixelData = frames.tobytes()
    ds.save_as(os.path.join(out, name), write_like_original=False)
    frames.tofile(os.path.join(out, name + ".truth"))


claimed("claims_5000_holds_1.dcm", 5000, 1)
claimed("claims_40_holds_3.dcm", 40, 3)
claimed("claims_3_holds_3.dcm", 3, 3)
