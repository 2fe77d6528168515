#!/usr/bin/python3
"""Writes a numbered run of single-page grey TIFF files with tifffile:
im_000.tif to im_004.tif in the folder given as the first argument, 24 x 16
pixels of 8 or 16 bits (the second argument), each frame a ramp of its own.
The pixels tifffile reads back from the files, frame after frame, row after
row, little-endian, go to the file named by the third argument.
Run: /usr/bin/python3 make_tiff_run.py <folder> <8|16> <truth file>"""
import os
import sys

import numpy as np
import tifffile

out, bits, truth = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(out, exist_ok=True)
dtype = np.uint8 if bits == 8 else np.uint16
y, x = np.mgrid[0:16, 0:24]
read = []
for k in range(5):
    if bits == 8:
        frame = (x * 7 + y * 3 + 40 * k) % 256
    else:
        frame = x * 1000 + y * 37 + 5000 * k
    path = os.path.join(out, 'im_%03d.tif' % k)
    tifffile.imwrite(path, frame.astype(dtype), photometric='minisblack')
    with tifffile.TiffFile(path) as t:
        assert len(t.pages) == 1
    read.append(tifffile.imread(path).astype('<u%d' % (bits // 8)))
with open(truth, 'wb') as f:
    for frame in read:
        f.write(frame.tobytes())
