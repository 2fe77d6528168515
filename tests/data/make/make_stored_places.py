#!/usr/bin/python3
"""Writes folders of images with the data files stored with them, into the
folder given as the first argument (made at test time).

A data file names each frame by the place of its file among every plain,
visible file of its folder, sorted by name: the listing stored data files were
written with. It holds, per frame, the pose of the slice it was read from: the
corner of its first pixel, half a pixel back from the centre the slice's Image
Position gives, in cm, with no turn for slices along the axes.

- series/IM0000.dcm to IM0011.dcm: 12 CT slices of 16 x 12 pixels of 0.8 mm,
  2.5 mm apart, of one series (pydicom); every pixel is x + 10 y + 100 k - 500
  HU, so each slice tells which it is.
- readme/: the slices with A_README.txt before them and IM0005_notes.txt
  among them; readme_part.dq names frames 0 to 5 of the slices (places 1 to 6),
  readme_all.dq all twelve (places 1 to 6 and 8 to 13).
- two/: the slices, a second series of 12 (IN0000.dcm to IN0011.dcm, 1 mm
  further along, other pixels), A_README.txt, B_notes.txt (a link to it),
  IM0003.raw, and what is not listed: .DS_Store, the folder scans/ and C_scans
  (a link to it); two_a.dq names the first series, two_b.dq the second, and
  two_listing.txt holds the names listed, in order.
- later/: the slices alone, as they were when later.dq (no frame list),
  later_part.dq (frames 3 to 8, places 3 to 8) and later_unposed.dq (no
  positions) were saved beside them; the tests add files to it afterwards.
- extras/: what the tests add: DICOMDIR (a media directory of the slices,
  pydicom's file-set writer), IM0005.jpg (a JPEG preview of 16 x 12 pixels,
  PIL), IM0003.raw (raw 16-bit samples whose first bytes, 08 00 20 00 10 00
  00 00, read as a DICOM element), A_README.txt, Thumbs.db, IM0004.dcm of
  another size (8 x 6), A_unposed.dcm (a slice of the series that gives no
  position, pixels of slice 5), and small.png, a grey PNG of 12 x 10 pixels
  (PIL).
- png/img000.png to img011.png: grey PNGs of 24 x 20 pixels, each telling its
  number (PIL); png_0.dq names them (places 0 to 11, no positions),
  png_part.dq the last six (places 6 to 11).

Run: /usr/bin/python3 make_stored_places.py <folder>"""
import os
import shutil
import sys

import numpy as np
from PIL import Image
from pydicom.fileset import FileSet

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, signed_ct  # noqa: E402

W, H, D = 16, 12, 12
PIXEL = 0.8
GAP = 2.5
CT = '1.2.840.10008.5.1.4.1.1.2'
out = sys.argv[1]


def write_series(folder, stem, series, shift, level):
    """Slices stem0000.dcm ... of one series, `shift` mm along the stack."""
    os.makedirs(folder, exist_ok=True)
    x, y = np.meshgrid(np.arange(W), np.arange(H), indexing='xy')
    for k in range(D):
        ds = signed_ct(CT, series, k + 1, H, W, 'stored places')
        ds.StudyDate, ds.StudyTime, ds.StudyID, ds.SeriesNumber = '20240101', '120000', '1', 1
        hu = x + 10 * y + 100 * k - 500 + level
        ds.PixelData = (hu + 1024).astype(np.int16).tobytes()
        ds.PixelSpacing = ['%g' % PIXEL, '%g' % PIXEL]
        ds.SliceThickness = '%g' % GAP
        ds.ImagePositionPatient = ['0', '0', '%g' % (GAP * k + shift)]
        ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
        ds.save_as(os.path.join(folder, '%s%04d.dcm' % (stem, k)), write_like_original=False)


def places(folder, names):
    """The place of each name among every plain, visible file of the folder."""
    listed = sorted(n for n in os.listdir(folder)
                    if not n.startswith('.') and os.path.isfile(os.path.join(folder, n)))
    return [listed.index(n) for n in names]


def data_file(path, folder, frame_places, zs, posed=True, listed=True, width=W, height=H, scale=PIXEL / 10):
    """A data file of imported slices naming `folder` beside it."""
    half = scale / 2
    lines = ['RES_BUF_FRAMES %d' % len(zs), 'RES_BUF_WIDTH %d' % width, 'RES_BUF_HEIGHT %d' % height,
             'RES_POS_REC %s' % ('true' if posed else 'false'), 'RES_BUF_DICOM true']
    if listed:
        lines.append('RES_DICOM_FRAME_LIST ' + ' '.join(str(p) for p in frame_places))
    lines += ['RES_END_HEADER', 'RES_VERSION 7.31', 'RES_XSCALE %.6f' % scale, 'RES_YSCALE %.6f' % scale,
              'RES_DICOM_UNITS HU', 'RES_DICOM_HUB -1024.000000', 'RES_DICOM_HUM 1.000000',
              'RES_BIN_IM_FILENAME ' + folder]
    for i, z in enumerate(zs):
        line = 'IM %d' % i
        if posed:
            line += ' %.6f %.6f %.6f 0.000000 0.000000 0.000000' % (-half, -half, z / 10)
        lines.append(line)
    with open(path, 'w', newline='\n') as fh:
        fh.write('\n'.join(lines) + '\n')


def text(path, words):
    with open(path, 'w', newline='\n') as fh:
        fh.write(words + '\n')


series_a = ROOT + '.630'
series_b = ROOT + '.631'
write_series(os.path.join(out, 'series'), 'IM', series_a, 0.0, 0)
zs = [GAP * k for k in range(D)]
names = ['IM%04d.dcm' % k for k in range(D)]

extras = os.path.join(out, 'extras')
os.makedirs(extras)
file_set = FileSet()
for name in names:
    file_set.add(os.path.join(out, 'series', name))
file_set.write(os.path.join(extras, 'media'))
shutil.copy(os.path.join(extras, 'media', 'DICOMDIR'), os.path.join(extras, 'DICOMDIR'))
shutil.rmtree(os.path.join(extras, 'media'))
preview = (np.arange(W * H).reshape(H, W) % 256).astype(np.uint8)
Image.fromarray(preview, mode='L').save(os.path.join(extras, 'IM0005.jpg'), quality=95)
# The first four samples read as the element (0008,0020) of 16 bytes.
raw = np.arange(W * H, dtype='<u2') % 200
raw[:4] = [0x0008, 0x0020, 16, 0]
with open(os.path.join(extras, 'IM0003.raw'), 'wb') as fh:
    fh.write(raw.tobytes())
text(os.path.join(extras, 'A_README.txt'), 'Twelve slices of a phantom.')
with open(os.path.join(extras, 'Thumbs.db'), 'wb') as fh:
    fh.write(bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]) + bytes(504))
small = signed_ct(CT, series_a, 5, 6, 8, 'stored places')
small.PixelData = np.zeros((6, 8), np.int16).tobytes()
small.PixelSpacing = ['1.6', '1.6']
small.ImagePositionPatient = ['0', '0', '%g' % (GAP * 4)]
small.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
small.save_as(os.path.join(extras, 'IM0004.dcm'), write_like_original=False)
unposed = signed_ct(CT, series_a, 100, H, W, 'stored places')
unposed.StudyDate, unposed.StudyTime, unposed.StudyID, unposed.SeriesNumber = '20240101', '120000', '1', 1
x, y = np.meshgrid(np.arange(W), np.arange(H), indexing='xy')
unposed.PixelData = (x + 10 * y + 100 * 5 - 500 + 1024).astype(np.int16).tobytes()
unposed.PixelSpacing = ['%g' % PIXEL, '%g' % PIXEL]
unposed.save_as(os.path.join(extras, 'A_unposed.dcm'), write_like_original=False)

readme = os.path.join(out, 'readme')
shutil.copytree(os.path.join(out, 'series'), readme)
text(os.path.join(readme, 'A_README.txt'), 'Twelve slices of a phantom.')
text(os.path.join(readme, 'IM0005_notes.txt'), 'Slice 5 is the middle one.')
data_file(os.path.join(out, 'readme_part.dq'), 'readme', places(readme, names[:6]), zs[:6])
data_file(os.path.join(out, 'readme_all.dq'), 'readme', places(readme, names), zs)

two = os.path.join(out, 'two')
shutil.copytree(os.path.join(out, 'series'), two)
write_series(two, 'IN', series_b, 1.0, 3000)
text(os.path.join(two, 'A_README.txt'), 'Two series of a phantom.')
text(os.path.join(two, '.DS_Store'), 'hidden')
os.makedirs(os.path.join(two, 'scans'))
text(os.path.join(two, 'scans', 'IM0000.dcm'), 'not listed')
os.symlink('A_README.txt', os.path.join(two, 'B_notes.txt'))
os.symlink('scans', os.path.join(two, 'C_scans'))
shutil.copy(os.path.join(out, 'extras', 'IM0003.raw'), os.path.join(two, 'IM0003.raw'))
with open(os.path.join(out, 'two_listing.txt'), 'w', newline='\n') as fh:
    fh.write(''.join(n + '\n' for n in sorted(n for n in os.listdir(two) if not n.startswith('.')
                                                and os.path.isfile(os.path.join(two, n)))))
data_file(os.path.join(out, 'two_a.dq'), 'two', places(two, names), zs)
data_file(os.path.join(out, 'two_b.dq'), 'two', places(two, ['IN%04d.dcm' % k for k in range(D)]),
          [z + 1.0 for z in zs])

later = os.path.join(out, 'later')
shutil.copytree(os.path.join(out, 'series'), later)
data_file(os.path.join(out, 'later.dq'), 'later', places(later, names), zs, listed=False)
data_file(os.path.join(out, 'later_part.dq'), 'later', places(later, names[3:9]), zs[3:9])
data_file(os.path.join(out, 'later_unposed.dq'), 'later', places(later, names), zs, posed=False)

Image.fromarray(np.full((10, 12), 90, np.uint8), mode='L').save(os.path.join(extras, 'small.png'))

png = os.path.join(out, 'png')
os.makedirs(png)
y, x = np.mgrid[0:20, 0:24]
for k in range(D):
    Image.fromarray((x * 4 + y * 3 + k * 10).astype(np.uint8), mode='L').save(
        os.path.join(png, 'img%03d.png' % k))
for name, first in (('png_0.dq', 0), ('png_part.dq', 6)):
    with open(os.path.join(out, name), 'w', newline='\n') as fh:
        fh.write('RES_BUF_FRAMES %d\nRES_BUF_WIDTH 24\nRES_BUF_HEIGHT 20\nRES_POS_REC false\nRES_BUF_DICOM true\n'
                 % (D - first))
        if first:
            fh.write('RES_DICOM_FRAME_LIST ' + ' '.join(str(p) for p in range(first, D)) + '\n')
        fh.write('RES_END_HEADER\nRES_VERSION 7.31\nRES_XSCALE 0.100000\nRES_YSCALE 0.100000\n'
                 'RES_BIN_IM_FILENAME png\n')
        for i in range(first, D):
            fh.write('IM %d\n' % i)
