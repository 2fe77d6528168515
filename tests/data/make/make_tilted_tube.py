#!/usr/bin/python3
"""Writes a CT series of a tube scanned with a tilted gantry into the folder
given as the first argument, with the true wall thickness at points of the
tube's outer surface.

The tube's axis runs along z. Its outer radius is 10 mm; its wall is
T = 2.5 - 1.5 sin(a) mm thick at the angle a round the axis from x (1 to 4
mm, thickest and thinnest where the wall faces along y, across the tilt), so
along every line out from the axis the value is that of a flat wall:
0 HU outside, 1800 HU in the wall, 100 HU inside, blurred across the wall by
a Gaussian of sigma 0.8 mm, with Gaussian noise of 20 HU.

The scanner's gantry is tilted by the angle g (degrees, the second
argument): each slice's rows run along (1, 0, 0) and its columns along
(0, cos g, sin g), while the slice origins step 1 mm along z, so the stack
is sheared. Pixels are 0.5 mm; pixel (column c, row r) of slice k holds the
tube's value at its centre, origin_k + c * 0.5 * row + r * 0.5 * column.

vertices.txt: first line "AROUND RINGS"; then, ring by ring, AROUND points
of the outer surface: x y z (cm), the surface normal nx ny nz, and the
wall's thickness along it (mm). The rings follow the slices' tilt and lie
from slice 6 to slice SLICES - 7, so that lines across the wall keep inside
the stack.

Optional arguments: columns (= rows), slices, points round a ring, rings
(64, 20, 96 and 8 unless given), so that a tool can make larger series of
the same tube.

With --nifti the slices go into one NIfTI-1 file, tube.nii (nibabel), of
signed 16-bit Hounsfield units, with the stack's sheared affine in its sform
and the nearest rotation nibabel finds for it in its qform, both codes 1, as
converters write a tilted series.
Run: /usr/bin/python3 make_tilted_tube.py <folder> <gantry tilt in degrees> [side slices around rings] [--nifti]"""
import math
import os
import sys

import nibabel as nib
import numpy as np
import pydicom

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, signed_ct  # noqa: E402

CT = '1.2.840.10008.5.1.4.1.1.2'
PIXEL, GAP = 0.5, 1.0  # mm
OUTER, OUTSIDE, CORTEX, INSIDE, SIGMA, NOISE = 10.0, 0.0, 1800.0, 100.0, 0.8, 20.0
PADDING = -2000  # stored, outside every value the tube holds

nifti = '--nifti' in sys.argv
args = [a for a in sys.argv if a != '--nifti']
out = args[1]
tilt = math.radians(float(args[2]))
side = int(args[3]) if len(args) > 3 else 64
slices = int(args[4]) if len(args) > 4 else 20
around = int(args[5]) if len(args) > 5 else 96
rings = int(args[6]) if len(args) > 6 else 8
os.makedirs(out, exist_ok=True)
cos_g, sin_g = math.cos(tilt), math.sin(tilt)
# The axis off the pixel grid, in the middle of the slices.
CX = (side - 1) * PIXEL / 2 + 0.13
CY = (side - 1) * PIXEL / 2 * cos_g - 0.21
rng = np.random.default_rng(113)
erf = np.vectorize(math.erf)


def wall(a):
    return 2.5 - 1.5 * np.sin(a)


def phi(x):
    return 0.5 * (1 + erf(x / (SIGMA * math.sqrt(2))))


def tube(x, y):
    r = np.hypot(x - CX, y - CY)
    t = wall(np.arctan2(y - CY, x - CX))
    return OUTSIDE + (CORTEX - OUTSIDE) * phi(OUTER - r) + (INSIDE - CORTEX) * phi(OUTER - t - r)


rows, cols = np.mgrid[0:side, 0:side] * PIXEL
# The tube does not change along z: a slice's pixels depend on x and y only,
# the same in every slice.
hu = tube(cols, rows * cos_g)
series = ROOT + '.560.%d' % round(math.degrees(tilt) * 1000)
orientation = ['1', '0', '0', '0', '%.10f' % cos_g, '%.10f' % sin_g]


def write_nifti():
    """Voxel (i, j, k) is pixel (column i, row j) of slice k; the affine is the
    stack's in right-anterior-superior millimetres."""
    data = np.stack([np.round(hu + rng.normal(0, NOISE, hu.shape)).T for _ in range(slices)], axis=2)
    affine = np.diag([-1.0, -1.0, 1.0, 1.0]) @ np.array([[PIXEL, 0, 0, 0],
                                                          [0, PIXEL * cos_g, 0, 0],
                                                          [0, PIXEL * sin_g, GAP, 0],
                                                          [0, 0, 0, 1]])
    img = nib.Nifti1Image(data.astype(np.int16), affine)
    img.set_sform(affine, code=1)
    img.set_qform(affine, code=1)
    img.header.set_xyzt_units('mm')
    nib.save(img, os.path.join(out, 'tube.nii'))
    check = nib.load(os.path.join(out, 'tube.nii')).header
    assert check['qform_code'] == 1 and check['sform_code'] == 1
    assert np.allclose(check.get_sform(), affine, atol=1e-6)


for k in range(0 if nifti else slices):
    ds = signed_ct(CT, series, k + 1, side, side, 'tilted tube')
    ds.PixelData = np.round(hu + rng.normal(0, NOISE, hu.shape) + 1024).astype(np.int16).tobytes()
    ds.PixelSpacing = ['%g' % PIXEL, '%g' % PIXEL]
    ds.SliceThickness = '%g' % GAP
    ds.GantryDetectorTilt = '%g' % math.degrees(tilt)
    ds.ImagePositionPatient = ['0', '0', '%g' % (GAP * k)]
    ds.ImageOrientationPatient = orientation
    ds.WindowCenter = '900'
    ds.WindowWidth = '2000'
    ds.PixelPaddingValue = PADDING
    ds.save_as(os.path.join(out, 'tube_%03d.dcm' % k), write_like_original=False)

# Points of the outer surface on rings from slice 6 to slice slices - 7:
# slice k's plane holds the points with z = k * GAP + y tan g.
lines = ['%d %d' % (around, rings)]
for j in range(rings):
    u = 6 + (slices - 13) * j / max(rings - 1, 1)
    for i in range(around):
        a = 2 * math.pi * (i + 0.25) / around
        x, y = CX + OUTER * math.cos(a), CY + OUTER * math.sin(a)
        z = u * GAP + y * math.tan(tilt)
        lines.append('%.9f %.9f %.9f %.12f %.12f 0 %.9f' % (x / 10, y / 10, z / 10, math.cos(a), math.sin(a),
                                                           wall(a)))
with open(os.path.join(out, 'vertices.txt'), 'w') as f:
    f.write('\n'.join(lines) + '\n')

if nifti:
    write_nifti()
else:
    check = pydicom.dcmread(os.path.join(out, 'tube_000.dcm'))
    assert check.pixel_array.shape == (side, side)
    assert check.PixelPaddingValue == PADDING and check.pixel_array.min() > PADDING
