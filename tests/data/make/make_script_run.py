#!/usr/bin/python3
"""Writes a posed CT run for the script tests into the folder given as the
first argument: ct_000.dcm to ct_019.dcm, 20 slices of 64 x 64 with positions,
orientation and pixel spacing, a bright disc in a darker ellipse that moves
from slice to slice. With a second argument "truncated" it writes instead
1.dcm and 3.dcm (single CT slices of series of their own) around a copy
of pydicom's MR_truncated.dcm named 2.dcm.

Prints "columns rows frames spacing" as pydicom reads the first file back.
Run: /usr/bin/python3 make_script_run.py <folder> [truncated]"""
import os
import shutil
import sys

import numpy as np
import pydicom
import pydicom.data

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, signed_ct  # noqa: E402

CT = '1.2.840.10008.5.1.4.1.1.2'


def slice_of(series, k, count, path):
    ds = signed_ct(CT, series, k + 1, 64, 64, 'script run')
    y, x = np.mgrid[0:64, 0:64] / 63.0 * 2 - 1
    hu = np.full((64, 64), -1000.0)
    hu[(x / 0.9) ** 2 + (y / 0.7) ** 2 < 1] = 50
    t = k / max(count - 1, 1)
    hu[(x - 0.8 * t + 0.4) ** 2 + (y + 0.1) ** 2 < 0.08] = 1200
    ds.PixelData = np.round(hu + 1024).astype(np.int16).tobytes()
    ds.PixelSpacing = ['0.8', '0.8']
    ds.SliceThickness = '2'
    ds.ImagePositionPatient = ['-25.6', '-25.6', '%g' % (2 * k)]
    ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
    ds.SliceLocation = '%g' % (2 * k)
    ds.WindowCenter = '40'
    ds.WindowWidth = '400'
    ds.save_as(path, write_like_original=False)


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
if len(sys.argv) > 2 and sys.argv[2] == 'truncated':
    slice_of(ROOT + '.541', 0, 1, os.path.join(out, '1.dcm'))
    shutil.copy(pydicom.data.get_testdata_file('MR_truncated.dcm'), os.path.join(out, '2.dcm'))
    slice_of(ROOT + '.543', 0, 1, os.path.join(out, '3.dcm'))
    sys.exit(0)
for k in range(20):
    slice_of(ROOT + '.540', k, 20, os.path.join(out, 'ct_%03d.dcm' % k))
first = pydicom.dcmread(os.path.join(out, 'ct_000.dcm'))
frames = len([n for n in os.listdir(out) if n.startswith('ct_')])
print(first.Columns, first.Rows, frames, float(first.PixelSpacing[0]))
