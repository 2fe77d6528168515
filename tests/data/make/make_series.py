#!/usr/bin/python3
"""Writes the series fixtures of the directory scan and the series loader:

- dicom/ct20/: 20 CT slices of a 64 x 64 phantom written by pydicom, with
  positions and orientation, whose file names are not in position order;
- dicom/mf40.dcm: one enhanced CT file of 40 frames (16 x 16), each frame
  with its own position;
- image/run/img_0040.png to img_0045.png: a numbered run of 8 x 6 grey PNG
  images made by ImageMagick, image k filled with grey level 10 k + 1.

Everything is seeded and the UIDs are fixed, so reruns give the same files.
Run: /usr/bin/python3 make_series.py (make_dicom.sh runs it too)."""
import os
import subprocess
import tempfile

import numpy as np

from dicom_base import ROOT, functional_groups, signed_ct

HERE = os.path.dirname(os.path.abspath(__file__))
DICOM = os.path.join(HERE, '..', 'dicom')
IMAGE = os.path.join(HERE, '..', 'image')
CT = '1.2.840.10008.5.1.4.1.1.2'
ENH_CT = '1.2.840.10008.5.1.4.1.1.2.1'
rng = np.random.default_rng(2020)


dataset = signed_ct


def phantom(z, side):
    """Stored values (HU + 1024) of a body-like slice at height z in 0..1: air
    around an ellipse of soft tissue holding a bone disc that moves with z."""
    y, x = np.mgrid[0:side, 0:side] / (side - 1) * 2 - 1
    hu = np.full((side, side), -1000.0)
    hu[(x / 0.85) ** 2 + (y / 0.7) ** 2 < 1] = 40
    hu[(x - 0.6 * z + 0.3) ** 2 + (y + 0.2) ** 2 < 0.06] = 900
    hu += rng.normal(0, 8, (side, side))
    return np.round(hu + 1024).astype(np.int16)


def ct20():
    out = os.path.join(DICOM, 'ct20')
    os.makedirs(out, exist_ok=True)
    # File k lies at position order[k]: names and positions disagree.
    order = [7, 3, 15, 0, 11, 19, 4, 8, 1, 13, 17, 5, 9, 2, 16, 12, 6, 18, 10, 14]
    for k, p in enumerate(order):
        ds = dataset(CT, ROOT + '.20', k + 1, 64, 64, 'ct20 phantom')
        ds.PixelData = phantom(p / 19, 64).tobytes()
        ds.PixelSpacing = ['0.8', '0.8']
        ds.SliceThickness = '2'
        ds.ImagePositionPatient = ['-25.6', '-25.6', '%g' % (-20 + 2 * p)]
        ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
        ds.SliceLocation = '%g' % (-20 + 2 * p)
        ds.ContentTime = '093000'
        ds.WindowCenter = '40'
        ds.WindowWidth = '400'
        ds.save_as(os.path.join(out, 'IM%04d.dcm' % (k + 1)), write_like_original=False)


def mf40():
    ds = dataset(ENH_CT, ROOT + '.21', 1, 16, 16, 'forty frames')
    ds.NumberOfFrames = 40
    ds.PixelData = np.stack([phantom(k / 39, 16) for k in range(40)]).tobytes()
    functional_groups(ds, ['1.5', '1.5'], '1', ['1', '0', '0', '0', '1', '0'],
                      [['-12', '-12', '%g' % (k * 1.0)] for k in range(40)])
    ds.save_as(os.path.join(DICOM, 'mf40.dcm'), write_like_original=False)


def png_run():
    out = os.path.join(IMAGE, 'run')
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for k in range(6):
            pgm = os.path.join(tmp, 'p.pgm')
            with open(pgm, 'wb') as f:
                f.write(b'P5\n8 6\n255\n' + bytes([10 * k + 1]) * 48)
            subprocess.run(['convert', pgm, '-strip', os.path.join(out, 'img_%04d.png' % (40 + k))],
                           check=True)


ct20()
mf40()
png_run()
