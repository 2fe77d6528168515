#!/usr/bin/python3
"""Writes the fixtures of tests/data/objects: structures made by other tools on
the geometry of the CT series dicom/ct20 (64 x 64 pixels of 0.8 mm, slices
2 mm apart from z = -20 mm, first pixel centre at x = y = -25.6 mm):

- rtstruct_three.dcm: an RT Structure Set written by hand with pydicom, three
  ROIs whose ROI Contour items come in another order than the Structure Set;
- seg_two.dcm: a binary Segmentation of two segments, bits packed lowest first,
  one frame 1.5 pixels off its slice; seg_small.dcm: a 32 x 32 one;
- label volumes written by nibabel on the same grid: liver.nii.gz (labels 1 and
  2), one/liver.nii.gz (label 1 only), zeros.nii.gz, negative.nii.gz (int16
  with a -1), beyond_negative.nii.gz (label 1, and a -1 on a 21st slice past
  the data), labels10.nii.gz and labels11.nii.gz, pixdim8e6.nii.gz and
  pixdim2e5.nii.gz (pixel widths off by those fractions);
- ct_oblique.nii.gz and ct_oblique_qfac.nii.gz: int16 volumes stored with
  scl_inter -1024 on an oblique grid, the second with qfac -1 (qform = sform),
  each with an .expect file holding nibabel's affine (three rows, mm);
- small9.nii.gz and seg_small9.dcm: a 9 x 9 x 4 volume and a Segmentation of
  it whose frames of 81 bits do not start on byte boundaries; seg_small9.expect
  lists each frame's rectangle (segment, slice, first and last column and row);
- wide.nii.gz: a NIfTI-2 volume of 32768 x 2 x 2 bytes, one pixel wider than a
  NIfTI-1 header can describe.

Everything is fixed, so reruns give the same files (apart from gzip times).
Run: /usr/bin/python3 make_objects.py"""
import os

import nibabel as nib
import numpy as np
from pydicom.dataset import Dataset
from pydicom.sequence import Sequence

from dicom_base import ROOT, base

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'objects')
STRUCT = '1.2.840.10008.5.1.4.1.1.481.3'
SEG = '1.2.840.10008.5.1.4.1.1.66.4'
N, PX, DZ, X0, Z0 = 64, 0.8, 2.0, -25.6, -20.0


def world(i, j, k, dz=0.0):
    """Patient position (mm) of the centre of pixel (i, j) of slice k."""
    return [X0 + i * PX, X0 + j * PX, Z0 + k * DZ + dz]


def contour(points, kind='CLOSED_PLANAR'):
    c = Dataset()
    c.ContourGeometricType = kind
    c.NumberOfContourPoints = len(points)
    c.ContourData = ['%.4f' % v for p in points for v in p]
    return c


def square(i0, j0, side, k, dz=0.0):
    return [world(i0, j0, k, dz), world(i0 + side, j0, k, dz), world(i0 + side, j0 + side, k, dz),
            world(i0, j0 + side, k, dz)]


def rtstruct():
    ds = base(STRUCT, 'RTSTRUCT', ROOT + '.40', 1, 0, 0)
    for t in ('Rows', 'Columns', 'SamplesPerPixel', 'PhotometricInterpretation'):
        delattr(ds, t)
    ds.StructureSetLabel = 'three'
    rois = []
    for number, name in ((11, 'Liver'), (3, 'Kidney '), (7, 'Spleen')):
        r = Dataset()
        r.ROINumber = number
        r.ROIName = name
        rois.append(r)
    ds.StructureSetROISequence = Sequence(rois)
    items = []
    # Spleen first: one contour on slice 8, one 0.51 pixel widths off every slice.
    spleen = Dataset()
    spleen.ROIDisplayColor = [10, 20, 300]
    spleen.ContourSequence = Sequence([contour(square(20, 20, 6, 8)),
                                       contour(square(20, 20, 6, 8, dz=0.51 * PX))])
    spleen.ReferencedROINumber = 7
    liver = Dataset()
    liver.ROIDisplayColor = [200, 100, 50]
    liver.ContourSequence = Sequence([contour(square(10, 12, 8, 5)), contour(square(30, 30, 4, 6)),
                                      contour([world(5, 5, 6)], 'POINT')])
    liver.ReferencedROINumber = 11
    kidney = Dataset()
    kidney.ROIDisplayColor = [0, 255, 0]
    kidney.ContourSequence = Sequence([contour(square(40, 40, 10, 2)), contour(square(40, 40, 10, 3), 'OPEN_PLANAR')])
    kidney.ReferencedROINumber = 3
    ds.ROIContourSequence = Sequence([spleen, liver, kidney])
    ds.save_as(os.path.join(OUT, 'rtstruct_three.dcm'), write_like_original=False)


def disc(n, ci, cj, r):
    j, i = np.mgrid[0:n, 0:n]
    return ((i - ci) ** 2 + (j - cj) ** 2 <= r * r).astype(np.uint8)


def seg(name, n, frames):
    """frames: (segment number, slice, x offset in pixels, mask)."""
    ds = base(SEG, 'SEG', ROOT + '.41', 1, n, n)
    ds.BitsAllocated = 1
    ds.BitsStored = 1
    ds.HighBit = 0
    ds.PixelRepresentation = 0
    ds.SegmentationType = 'BINARY'
    ds.NumberOfFrames = len(frames)
    segments = []
    for number, label in ((1, 'Bone'), (2, 'Tissue')):
        s = Dataset()
        s.SegmentNumber = number
        s.SegmentLabel = label
        segments.append(s)
    ds.SegmentSequence = Sequence(segments)
    shared = Dataset()
    pm = Dataset()
    pm.PixelSpacing = [str(PX), str(PX)]
    pm.SliceThickness = str(DZ)
    shared.PixelMeasuresSequence = Sequence([pm])
    po = Dataset()
    po.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
    shared.PlaneOrientationSequence = Sequence([po])
    ds.SharedFunctionalGroupsSequence = Sequence([shared])
    per = []
    for number, k, off, _ in frames:
        f = Dataset()
        pp = Dataset()
        p = world(off, 0, k)
        pp.ImagePositionPatient = ['%.4f' % v for v in p]
        f.PlanePositionSequence = Sequence([pp])
        si = Dataset()
        si.ReferencedSegmentNumber = number
        f.SegmentIdentificationSequence = Sequence([si])
        per.append(f)
    ds.PerFrameFunctionalGroupsSequence = Sequence(per)
    bits = np.concatenate([m.reshape(-1) for *_, m in frames])
    ds.PixelData = np.packbits(bits, bitorder='little').tobytes()
    ds.save_as(os.path.join(OUT, name), write_like_original=False)


def nifti(name, data, pixdim=PX, dtype=np.uint8):
    aff = np.array([[-pixdim, 0, 0, -X0], [0, -pixdim, 0, -X0], [0, 0, DZ, Z0], [0, 0, 0, 1]], dtype=float)
    img = nib.Nifti1Image(data.astype(dtype), aff)
    img.set_qform(aff, 1)
    img.set_sform(aff, 1)
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    nib.save(img, path)


def labels():
    vol = np.zeros((N, N, 20), np.uint8)  # x, y, z as nibabel indexes them
    for k in range(4, 12):
        vol[:, :, k] = disc(N, 20, 30, 6 + k % 3).T
        vol[:, :, k][disc(N, 45, 20, 5).T > 0] = 2
    nifti('liver.nii.gz', vol)
    one = (vol == 1).astype(np.uint8)
    nifti('one/liver.nii.gz', one)
    nifti('zeros.nii.gz', np.zeros_like(vol))
    neg = vol.astype(np.int16)
    neg[3, 3, 2] = -1
    nifti('negative.nii.gz', neg, dtype=np.int16)
    for top in (10, 11):
        many = np.zeros_like(vol)
        for l in range(1, top + 1):
            many[4 * l:4 * l + 3, 10:20, 5] = l
        nifti('labels%d.nii.gz' % top, many)
    beyond = np.zeros((N, N, 21), np.int16)
    beyond[:, :, :20] = (vol == 1)
    beyond[3, 3, 20] = -1  # on the slice past the last frame, which is not used
    nifti('beyond_negative.nii.gz', beyond, dtype=np.int16)
    nifti('pixdim8e6.nii.gz', vol, PX * (1 + 8e-6))
    nifti('pixdim2e5.nii.gz', vol, PX * (1 + 2e-5))


def oblique():
    rng = np.random.default_rng(77)
    x, y, z = np.meshgrid(np.arange(16), np.arange(12), np.arange(5), indexing='ij')
    stored = (40 * x + 25 * y + 300 * z + rng.integers(-30, 30, x.shape)).astype(np.int16)
    c, s = np.cos(0.5), np.sin(0.5)
    rot = np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]]) @ np.array([[1, 0, 0], [0, np.cos(0.3), -np.sin(0.3)],
                                                                   [0, np.sin(0.3), np.cos(0.3)]])
    for name, flip in (('ct_oblique.nii.gz', 1), ('ct_oblique_qfac.nii.gz', -1)):
        aff = np.eye(4)
        aff[:3, :3] = rot @ np.diag([0.8, 0.7, 2.5 * flip])
        aff[:3, 3] = [12.5, -30, 44]
        img = nib.Nifti1Image(stored, aff)
        img.set_qform(aff, 1)
        img.set_sform(aff, 1)
        img.header.set_slope_inter(1, -1024)
        nib.save(img, os.path.join(OUT, name))
        assert (img.header['pixdim'][0] == flip)
        aff = nib.load(os.path.join(OUT, name)).affine
        with open(os.path.join(OUT, name.replace('.nii.gz', '.expect')), 'w') as f:
            for r in range(3):
                f.write('row%d %s\n' % (r, ' '.join('%.9f' % v for v in aff[r])))


def unaligned():
    """Frames of 9 x 9 = 81 bits: frame f begins at bit 81 f, inside a byte."""
    nifti('small9.nii.gz', np.zeros((9, 9, 4), np.uint8))
    # Inside a one-pixel margin: the tracing starts from pixels with a clear left neighbour.
    rects = [(1, 0, 1, 3, 2, 6), (2, 1, 4, 7, 1, 2), (1, 2, 1, 1, 1, 7), (2, 3, 5, 7, 3, 7), (1, 3, 2, 3, 6, 7)]
    frames = []
    for number, k, i0, i1, j0, j1 in rects:
        m = np.zeros((9, 9), np.uint8)
        m[j0:j1 + 1, i0:i1 + 1] = 1  # rows, columns
        frames.append((number, k, 0, m))
    seg('seg_small9.dcm', 9, frames)
    with open(os.path.join(OUT, 'seg_small9.expect'), 'w') as f:
        for r in rects:
            f.write('frame %d %d %d %d %d %d\n' % r)


def wide():
    data = np.arange(32768 * 2 * 2, dtype=np.uint32).reshape(32768, 2, 2) % 251
    img = nib.Nifti2Image(data.astype(np.uint8), np.diag([-0.5, -0.5, 1.0, 1.0]))
    img.set_qform(img.affine, 1)
    nib.save(img, os.path.join(OUT, 'wide.nii.gz'))


os.makedirs(OUT, exist_ok=True)
rtstruct()
bone = [disc(N, 30, 32, 9), disc(N, 28, 30, 7)]
seg('seg_two.dcm', N, [(1, 4, 0, bone[0]), (1, 5, 0, bone[1]), (2, 6, 0, disc(N, 40, 40, 5)),
                       (2, 7, 1.5, disc(N, 40, 40, 5))])
seg('seg_small.dcm', 32, [(1, 4, 0, disc(32, 10, 10, 4))])
labels()
oblique()
unaligned()
wide()
