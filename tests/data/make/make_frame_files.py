#!/usr/bin/python3
"""Writes folders of images whose data files the tests save with the program,
into the folder given as the first argument (made at test time).

- ct/IM0000.dcm to IM0011.dcm: 12 CT slices of 16 x 12 pixels of 0.8 mm,
  2.5 mm apart, of one series (pydicom); every pixel is x + 10 y + 100 k - 500
  HU, so each slice tells which it is.
- second/A_IM0000.dcm to A_IM0011.dcm: a second reconstruction of the same
  scan: its own series, the same size, pixel size and positions, other pixels
  (3000 HU higher), named so that its files sort before those of ct/.
- extras/: what the tests add or put in a slice's place:
  unposed.dcm, a slice of the ct/ series that gives no position (its own SOP
  Instance UID, pixels of slice 5); A_README.txt; DICOMDIR, a media directory
  of the ct/ slices (pydicom's file-set writer); other.dcm, a DICOM file of 6
  frames of another scan (as multi/); moved3.dcm, slice 3 of ct/ with its SOP
  Instance UID and pixels at 100 mm where it lay at 7.5 mm; inserted.dcm,
  removed.dcm and swapped.dcm, multi/enhanced.dcm written again with its SOP
  Instance UID and a frame of other pixels inserted before its frame 2, its
  frame 2 taken out, or its frames 2 and 3 exchanged; described3.dcm,
  nouid/IM0003.dcm with another Series Description; recoded002.png,
  png/img002.png written again with the same pixels in other bytes (another
  compression level and a text chunk); lossless3.dcm and lossless_enhanced.dcm,
  ct/IM0003.dcm and multi/enhanced.dcm compressed without loss by GDCM's
  gdcmconv (JPEG Lossless), their SOP Instance UIDs kept.
- nouid/IM0000.dcm to IM0005.dcm: 6 slices of another series as ct/'s first
  six (pixels 6000 HU higher) that give no SOP Instance UID, in the data set
  or in the file meta (written as pydicom writes a data set as it is).
- multi/enhanced.dcm: one DICOM file of 6 frames of 16 x 12 pixels, each
  frame telling its number.
- png/, jpg/, tif/: runs of 12 grey images of 24 x 20 pixels (PIL), named
  img000 to img011 with the run's extension, each telling its number.

Run: /usr/bin/python3 make_frame_files.py <folder>"""
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image
from PIL.PngImagePlugin import PngInfo
from pydicom.fileset import FileSet

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, base, set_pixels, signed_ct  # noqa: E402

W, H, D = 16, 12, 12
PIXEL = 0.8
GAP = 2.5
CT = '1.2.840.10008.5.1.4.1.1.2'
out = sys.argv[1]


def ct_slice(series, instance, k, level, posed=True):
    x, y = np.meshgrid(np.arange(W), np.arange(H), indexing='xy')
    ds = signed_ct(CT, series, instance, H, W, 'frame files')
    ds.StudyDate, ds.StudyTime, ds.StudyID, ds.SeriesNumber = '20240101', '120000', '1', 1
    hu = x + 10 * y + 100 * k - 500 + level
    ds.PixelData = (hu + 1024).astype(np.int16).tobytes()
    ds.PixelSpacing = ['%g' % PIXEL, '%g' % PIXEL]
    ds.SliceThickness = '%g' % GAP
    if posed:
        ds.ImagePositionPatient = ['0', '0', '%g' % (GAP * k)]
        ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
    return ds


def write_series(folder, stem, series, level):
    os.makedirs(folder, exist_ok=True)
    for k in range(D):
        ct_slice(series, k + 1, k, level).save_as(os.path.join(folder, '%s%04d.dcm' % (stem, k)),
                                                  write_like_original=False)


def multi_frame(path, series, level, order=range(6)):
    """Frames k of `order` (a negative k: one of other pixels)."""
    y, x = np.mgrid[0:H, 0:W]
    frames = np.stack([(x * 40 + y * 3 + (500 * k if k >= 0 else 9000) + 100 + level).astype(np.uint16)
                       for k in order])
    ds = base('1.2.840.10008.5.1.4.1.1.4', 'MR', series, 1, H, W, 'frame files')
    ds.NumberOfFrames = len(frames)
    ds.PixelSpacing = ['1', '1']
    set_pixels(ds, frames, False)
    ds.save_as(path, write_like_original=False)


series_a = ROOT + '.640'
series_b = ROOT + '.641'
write_series(os.path.join(out, 'ct'), 'IM', series_a, 0)
write_series(os.path.join(out, 'second'), 'A_IM', series_b, 3000)

extras = os.path.join(out, 'extras')
os.makedirs(extras)
ct_slice(series_a, 100, 5, 0, posed=False).save_as(os.path.join(extras, 'unposed.dcm'), write_like_original=False)
with open(os.path.join(extras, 'A_README.txt'), 'w', newline='\n') as fh:
    fh.write('Twelve slices of a phantom.\n')
file_set = FileSet()
for k in range(D):
    file_set.add(os.path.join(out, 'ct', 'IM%04d.dcm' % k))
file_set.write(os.path.join(extras, 'media'))
shutil.copy(os.path.join(extras, 'media', 'DICOMDIR'), os.path.join(extras, 'DICOMDIR'))
shutil.rmtree(os.path.join(extras, 'media'))
multi_frame(os.path.join(extras, 'other.dcm'), ROOT + '.643', 7000)
moved = ct_slice(series_a, 4, 3, 0)
moved.ImagePositionPatient = ['0', '0', '100']
moved.save_as(os.path.join(extras, 'moved3.dcm'), write_like_original=False)
for name, order in (('inserted', [0, 1, -1, 2, 3, 4, 5]), ('removed', [0, 1, 3, 4, 5]),
                    ('swapped', [0, 1, 3, 2, 4, 5])):
    multi_frame(os.path.join(extras, name + '.dcm'), ROOT + '.642', 0, order)

os.makedirs(os.path.join(out, 'nouid'))
for k in range(6):
    ds = ct_slice(ROOT + '.644', k + 1, k, 6000)
    del ds.SOPInstanceUID
    del ds.file_meta.MediaStorageSOPInstanceUID
    ds.save_as(os.path.join(out, 'nouid', 'IM%04d.dcm' % k), write_like_original=True)
    if k == 3:
        ds.SeriesDescription = 'described again'
        ds.save_as(os.path.join(extras, 'described3.dcm'), write_like_original=True)

os.makedirs(os.path.join(out, 'multi'))
multi_frame(os.path.join(out, 'multi', 'enhanced.dcm'), ROOT + '.642', 0)
for source, name in (('ct/IM0003.dcm', 'lossless3.dcm'), ('multi/enhanced.dcm', 'lossless_enhanced.dcm')):
    subprocess.run(['gdcmconv', '--jpeg', os.path.join(out, source), os.path.join(extras, name)], check=True)

y, x = np.mgrid[0:20, 0:24]
for ext in ('png', 'jpg', 'tif'):
    folder = os.path.join(out, ext)
    os.makedirs(folder)
    for k in range(D):
        image = Image.fromarray((x * 4 + y * 3 + k * 10).astype(np.uint8), mode='L')
        name = os.path.join(folder, 'img%03d.%s' % (k, ext))
        if ext == 'jpg':
            image.save(name, quality=95)
        else:
            image.save(name)
        if ext == 'png' and k == 2:
            text = PngInfo()
            text.add_text('Comment', 'written again')
            image.save(os.path.join(extras, 'recoded002.png'), compress_level=1, pnginfo=text)
