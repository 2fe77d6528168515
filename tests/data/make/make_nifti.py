#!/usr/bin/python3
"""Writes the NIfTI-1, NIfTI-2, NIfTI pair and Analyze 7.5 fixtures with nibabel,
and beside each an .expect file with what nibabel itself makes of it: the world
directions of the three data axes and the origin in left-posterior-superior
millimetres, taken from nibabel's affine. Run: /usr/bin/python3 make_nifti.py"""
import gzip
import os
import shutil

import nibabel as nib
import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'nifti')
W, H, D = 16, 12, 5


def ramp(dtype, lo=-1024):
    """x + 10 y + 100 z + lo: every voxel tells where it came from."""
    x, y, z = np.meshgrid(np.arange(W), np.arange(H), np.arange(D), indexing='ij')
    return (x + 10 * y + 100 * z + lo).astype(dtype)


def expect(name, img, extra=None):
    """Directions of the data axes and the origin (mm), RAS turned to LPS, by the
    method the header's codes select; nibabel builds the affines."""
    flip = np.diag([-1.0, -1.0, 1.0])
    if not isinstance(img, (nib.Nifti1Pair, nib.Nifti2Pair)):  # Analyze: no orientation, no flip
        aff, flip = np.eye(4), np.eye(3)
        zooms = (1.0, 1.0, 1.0)
    else:
        q, s = int(img.header['qform_code']), int(img.header['sform_code'])
        zooms = img.header.get_zooms()[:3]
        if q <= 0 and s <= 0:
            aff, zooms = np.eye(4), (1.0, 1.0, 1.0)
        elif (q <= 0 and s >= 1) or (q >= 2 and s == 1):
            aff = img.get_sform()
        else:
            aff = img.get_qform()
    lines = []
    for axis, label in enumerate(('nx', 'ny', 'nz')):
        v = flip @ (aff[:3, axis] / zooms[axis])
        lines.append('%s %.9f %.9f %.9f' % ((label,) + tuple(v)))
    o = flip @ aff[:3, 3]
    lines.append('offset_mm %.9f %.9f %.9f' % tuple(o))
    for k, v in (extra or {}).items():
        lines.append('%s %s' % (k, v))
    with open(os.path.join(OUT, name + '.expect'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def rotated_affine():
    """A rotation of 30 degrees about z and 20 about x, voxels 0.8 x 0.9 x 2.5 mm."""
    a, b = np.radians(30), np.radians(20)
    rz = np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])
    rx = np.array([[1, 0, 0], [0, np.cos(b), -np.sin(b)], [0, np.sin(b), np.cos(b)]])
    aff = np.eye(4)
    aff[:3, :3] = rz @ rx @ np.diag([0.8, 0.9, 2.5])
    aff[:3, 3] = [12.5, -30.0, 44.0]
    return aff


def main():
    os.makedirs(OUT, exist_ok=True)
    aff = rotated_affine()

    # Signed 16-bit, quaternion only (qform 1, sform 0), plain and compressed.
    img = nib.Nifti1Image(ramp(np.int16), aff)
    img.set_qform(aff, code=1)
    img.set_sform(None, code=0)
    img.header.set_slope_inter(1, 0)
    img.header.set_xyzt_units('mm')
    nib.save(img, os.path.join(OUT, 'ct_int16.nii'))
    with open(os.path.join(OUT, 'ct_int16.nii'), 'rb') as src, \
            gzip.GzipFile(os.path.join(OUT, 'ct_int16.nii.gz'), 'wb', mtime=0) as dst:
        shutil.copyfileobj(src, dst)
    expect('ct_int16', nib.load(os.path.join(OUT, 'ct_int16.nii')))

    # Quaternion with qfac -1: the third axis turned over.
    aff_left = aff.copy()
    aff_left[:3, 2] *= -1
    img = nib.Nifti1Image(ramp(np.int16), aff_left)
    img.set_qform(aff_left, code=1)
    img.set_sform(None, code=0)
    img.header.set_xyzt_units('mm')
    nib.save(img, os.path.join(OUT, 'qfac.nii'))
    expect('qfac', nib.load(os.path.join(OUT, 'qfac.nii')), {'qfac': img.header['pixdim'][0]})

    # NIfTI-2, affine only (sform 1, qform 0), unsigned 16-bit with a slope.
    img = nib.Nifti2Image(ramp(np.uint16, lo=0), aff)
    img.set_sform(aff, code=1)
    img.set_qform(None, code=0)
    img.header.set_slope_inter(2.0, -1000.0)
    img.header['cal_min'], img.header['cal_max'] = 0, 400
    img.header.set_xyzt_units('mm')
    nib.save(img, os.path.join(OUT, 'mr_nifti2.nii'))
    expect('mr_nifti2', nib.load(os.path.join(OUT, 'mr_nifti2.nii')))

    # A NIfTI pair of 8-bit data, without orientation.
    img = nib.Nifti1Pair(ramp(np.uint8, lo=0), None)
    img.set_qform(None, code=0)
    img.set_sform(None, code=0)
    img.header.set_zooms((0.5, 0.5, 3.0))
    nib.save(img, os.path.join(OUT, 'pair8.hdr'))
    expect('pair8', nib.load(os.path.join(OUT, 'pair8.hdr')))

    # Analyze 7.5, signed 16-bit, with the markers the format sets.
    img = nib.AnalyzeImage(ramp(np.int16), np.diag([1.2, 1.2, 4.0, 1.0]))
    img.header['extents'] = 16384
    img.header['regular'] = b'r'
    img.header['glmin'], img.header['glmax'] = -1024, 3071
    img.header.set_zooms((1.2, 1.2, 4.0))
    nib.save(img, os.path.join(OUT, 'analyze.hdr'))
    expect('analyze', img)

    # Float data with an out-of-range sample and a NaN; no orientation.
    data = ramp(np.float32)
    data[3, 2, 1] = 40000.5
    data[4, 2, 1] = np.nan
    img = nib.Nifti1Image(data, None)
    img.set_qform(None, code=0)
    img.set_sform(None, code=0)
    img.header.set_slope_inter(1, 0)
    nib.save(img, os.path.join(OUT, 'float32.nii'))

    # 4-D volumes: one time point loads as 3-D, two are refused; 2-D is refused.
    nib.save(nib.Nifti1Image(ramp(np.int16)[..., np.newaxis], np.eye(4)), os.path.join(OUT, 'four_d1.nii'))
    nib.save(nib.Nifti1Image(np.stack([ramp(np.int16)] * 2, axis=3), np.eye(4)), os.path.join(OUT, 'four_d2.nii'))
    nib.save(nib.Nifti1Image(ramp(np.int16)[:, :, 0], np.eye(4)), os.path.join(OUT, 'flat2d.nii'))

    # Background: CT corners at -3024 stay as padding; MR corners at 0 become 0.
    for name, corner in (('padded_ct.nii', -3024), ('zero_corners.nii', 0)):
        data = ramp(np.int16)
        for x in (0, W - 1):
            for y in (0, H - 1):
                data[x, y, :] = corner
        nib.save(nib.Nifti1Image(data, np.eye(4)), os.path.join(OUT, name))

    # Big-endian: its header size reads as another number on this machine.
    hdr = nib.Nifti1Header(endianness='>')
    nib.save(nib.Nifti1Image(ramp(np.int16), np.eye(4), hdr), os.path.join(OUT, 'big_endian.nii'))

    # Complex data: a NIfTI file of a type that is not taken.
    nib.save(nib.Nifti1Image(ramp(np.float64), np.eye(4)), os.path.join(OUT, 'float64.nii'))


if __name__ == '__main__':
    main()
