#!/usr/bin/python3
"""Writes one DICOM file of four frames with pydicom: 32 x 32 unsigned 16-bit
MR frames, each a ramp of its own, to the path given as the first argument.
The pixels pydicom reads back from it, frame after frame, little-endian, go
to the file named by the second argument.
Run: /usr/bin/python3 make_four_frames.py <dicom file> <truth file>"""
import os
import sys

import numpy as np
import pydicom

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, base, set_pixels  # noqa: E402

MR = '1.2.840.10008.5.1.4.1.1.4'
path, truth = sys.argv[1], sys.argv[2]
y, x = np.mgrid[0:32, 0:32]
frames = np.stack([(x * 40 + y * 3 + 2000 * k + 100).astype(np.uint16) for k in range(4)])
ds = base(MR, 'MR', ROOT + '.610', 1, 32, 32, 'four frames')
ds.NumberOfFrames = 4
ds.PixelSpacing = ['1', '1']
set_pixels(ds, frames, False)
ds.save_as(path, write_like_original=False)
read = pydicom.dcmread(path).pixel_array
assert read.shape == (4, 32, 32)
with open(truth, 'wb') as f:
    f.write(read.astype('<u2').tobytes())
