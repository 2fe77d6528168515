#!/usr/bin/python3
"""Writes a DICOM series twice, for the test of a folder whose series holds
slices no reading here takes (tests/volume/series_load_test.cpp), into the
folder given as the argument:

- plain/IM0001.dcm to IM0008.dcm: eight 32 x 32 CT slices by pydicom (as the
  cut loads' series is written), each of other values, with their positions;
- refused/: the same slices, four of them written so that their pixels cannot
  be read, each file whole: IM0002.dcm compressed as JPEG-LS by dcmtk's
  dcmcjpls, IM0004.dcm with pixel data holding half a frame, IM0006.dcm with
  32 bits allocated a sample, IM0007.dcm with bytes that are no JPEG
  stream encapsulated as JPEG Baseline.

Made at test time. Run: /usr/bin/python3 make_refused_slices.py OUT"""
import os
import shutil
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.encaps import encapsulate

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_cut_loads import dicom_slice  # noqa: E402

SIDE = 32


def slice_of(k):
    """Slice k of the series, 32 x 32, each of other values."""
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    return dicom_slice(k, (x * 13 + y * 7 + k * 101) % 2000 - 1000, True)


def main(out):
    plain, refused = os.path.join(out, 'plain'), os.path.join(out, 'refused')
    os.makedirs(plain)
    os.makedirs(refused)
    for k in range(8):
        name = 'IM%04d.dcm' % (k + 1)
        slice_of(k).save_as(os.path.join(plain, name), write_like_original=False)
        shutil.copy(os.path.join(plain, name), os.path.join(refused, name))
    subprocess.run(['dcmcjpls', os.path.join(plain, 'IM0002.dcm'), os.path.join(refused, 'IM0002.dcm')], check=True)
    half = slice_of(3)
    half.PixelData = half.PixelData[:len(half.PixelData) // 2]
    half.save_as(os.path.join(refused, 'IM0004.dcm'), write_like_original=False)
    wide = slice_of(5)
    wide.BitsAllocated = wide.BitsStored = 32
    wide.HighBit = 31
    wide.PixelData = np.zeros(SIDE * SIDE, '<i4').tobytes()
    wide.save_as(os.path.join(refused, 'IM0006.dcm'), write_like_original=False)
    junk = slice_of(6)
    junk.file_meta.TransferSyntaxUID = '1.2.840.10008.1.2.4.50'
    junk.PixelData = encapsulate([b'\xff\xd8' + bytes(range(200)) + b'\xff\xd9'])
    junk['PixelData'].VR = 'OB'
    junk.is_little_endian, junk.is_implicit_VR = True, False
    junk.save_as(os.path.join(refused, 'IM0007.dcm'), write_like_original=False)
    for name in ('IM0002.dcm', 'IM0004.dcm', 'IM0006.dcm', 'IM0007.dcm'):
        pydicom.dcmread(os.path.join(refused, name))  # each file whole


if __name__ == '__main__':
    main(sys.argv[1])
