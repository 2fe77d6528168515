#!/usr/bin/python3
"""Raw volume files of every sample kind the volume readers take, for the
tests that load them on one, two and eight threads:

    /usr/bin/python3 tests/data/make/make_raw_volumes.py OUT_DIR

Every volume is W x H x D = 24 x 20 x 12 (slices of 20 rows of 24 samples),
a ramp with a little noise. NIfTI and Analyze files are written by nibabel,
TIFF stacks by tifffile, NRRD and MetaImage headers by hand from the formats'
published descriptions with numpy for the samples. Files whose stored 16- or
8-bit values follow from the samples alone (signed samples held 32768 or 128
on) have NAME.stored beside them: those values, little-endian, slice by slice.

NIfTI and Analyze:
    int16.nii, uint16.nii, int8.nii, uint8.nii      plain samples
    int16_air.nii        int16 whose corners hold air (-1024)
    int16_turned.nii     int16 under scl_slope -2, scl_inter 5
    uint8_turned.nii     uint8 under scl_slope -1
    int32.nii            int32 beyond 16 bits
    float32.nii          float32 that are not whole, with a NaN and an infinity
    float32_whole.nii    float32 whole numbers
    analyze.hdr/.img     an Analyze 7.5 pair of int16, with the format's markers
    analyze_gap.hdr/.img the same with vox_offset -16: 16 bytes before every slice
    int16_cut.nii        int16 cut in the middle of slice 7
    float32_cut.nii      float32 cut in the middle of slice 5
    int16.nii.gz         int16, compressed
NRRD:
    int16.nrrd           attached raw signed shorts
    uint8_skip.nhdr/.raw detached raw bytes after a line and 3 bytes to skip
    int8.nrrd            attached raw signed chars
    int16_cut.nrrd       attached raw signed shorts cut in the middle of slice 4
    uint16_gzip.nrrd     attached gzip unsigned shorts
MetaImage:
    int16.mhd/.raw       MET_SHORT
    uint16_msb.mhd/.raw  MET_USHORT, most significant byte first, after 100 bytes
                         of something else (HeaderSize = -1)
    int8.mhd/.raw        MET_CHAR
    int16_cut.mhd/.raw   MET_SHORT whose data ends in slice 9
TIFF (one page a slice):
    uint16.tif           strips of 7 rows
    int16.tif, uint8.tif, int8.tif   one strip a page
    uint16_be.tif        big-endian
    uint16_deflate.tif   deflate-compressed pages
    uint16_mixed.tif     pages 0-5 and 7-11 plain, page 6 deflate-compressed
    uint16_thumb.tif     an 8 x 6 page first, then the slices
"""
import gzip
import os
import sys

import nibabel as nib
import numpy as np
import tifffile

W, H, D = 24, 20, 12
OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
rng = np.random.default_rng(20)


def path(name):
    return os.path.join(OUT, name)


def write(name, data):
    with open(path(name), 'wb') as f:
        f.write(data)


def ramp(lo, step=1.0, noise=3.0):
    """A D x H x W volume (slices, rows, samples) of lo + step (x + 7 y + 31 z) and noise."""
    z, y, x = np.meshgrid(np.arange(D), np.arange(H), np.arange(W), indexing='ij')
    return lo + step * (x + 7 * y + 31 * z) + rng.normal(0, noise, (D, H, W))


def stored(name, v):
    """The stored values of integer samples v (D x H x W), slice by slice."""
    if v.dtype == np.int16:
        s = (v.astype(np.int32) + 32768).astype('<u2')
    elif v.dtype == np.int8:
        s = (v.astype(np.int16) + 128).astype('u1')
    else:
        s = v.astype('<u2' if v.dtype == np.uint16 else 'u1')
    write(name + '.stored', s.tobytes())


def nifti(name, v, slope=None, inter=None, kind=nib.Nifti1Image):
    img = kind(np.ascontiguousarray(v.transpose(2, 1, 0)), np.diag([0.8, 0.9, 2.5, 1.0]))
    if slope is not None:
        img.header.set_slope_inter(slope, inter)
    if kind is nib.AnalyzeImage:  # the markers the format sets
        img.header['extents'] = 16384
        img.header['regular'] = b'r'
    nib.save(img, path(name))


def cut(name, keep):
    with open(path(name), 'r+b') as f:
        f.truncate(keep)


# NIfTI and Analyze.
int16 = np.round(ramp(-900, 2)).astype(np.int16)
nifti('int16.nii', int16)
stored('int16.nii', int16)
uint16 = np.round(ramp(100, 9)).astype(np.uint16)
nifti('uint16.nii', uint16)
stored('uint16.nii', uint16)
int8 = np.round(ramp(-120, 0.2, 1)).astype(np.int8)
nifti('int8.nii', int8)
stored('int8.nii', int8)
uint8 = np.round(ramp(5, 0.5, 1)).astype(np.uint8)
nifti('uint8.nii', uint8)
stored('uint8.nii', uint8)
air = int16.copy()
air[:, 0, 0] = air[:, 0, -1] = air[:, -1, 0] = air[:, -1, -1] = -1024
nifti('int16_air.nii', air)
stored('int16_air.nii', air)
nifti('int16_turned.nii', int16, slope=-2, inter=5)
nifti('uint8_turned.nii', uint8, slope=-1, inter=0)
nifti('int32.nii', np.round(ramp(-200000, 900)).astype(np.int32))
floats = ramp(-1000, 3.7).astype(np.float32)
floats[3, 4, 5] = np.nan
floats[8, 1, 2] = np.inf
nifti('float32.nii', floats)
nifti('float32_whole.nii', np.round(ramp(-1000, 3)).astype(np.float32))
nifti('analyze.hdr', int16, kind=nib.AnalyzeImage)
stored('analyze.hdr', int16)
with open(path('analyze.hdr'), 'rb') as f:
    head = bytearray(f.read())
head[108:112] = np.array([-16], '<f4').tobytes()  # vox_offset
write('analyze_gap.hdr', bytes(head))
write('analyze_gap.img', b''.join(b'\xee' * 16 + int16[k].astype('<i2').tobytes() for k in range(D)))
stored('analyze_gap.hdr', int16)
nifti('int16_cut.nii', int16)
cut('int16_cut.nii', 352 + W * H * 2 * 7 + W * H)
nifti('float32_cut.nii', floats)
cut('float32_cut.nii', 352 + W * H * 4 * 5 + W * H * 2 + 2)
nifti('int16.nii.gz', int16)


# NRRD.
def nrrd_head(kind, encoding, extra=''):
    return ('NRRD0004\n# written by hand\ntype: %s\ndimension: 3\nspace: left-posterior-superior\n'
            'sizes: %d %d %d\nspace directions: (0.8,0,0) (0,0.9,0) (0,0,2.5)\nendian: little\n'
            'encoding: %s\nspace origin: (-40,-30,12)\n%s' % (kind, W, H, D, encoding, extra)).encode()


write('int16.nrrd', nrrd_head('short', 'raw') + b'\n' + int16.astype('<i2').tobytes())
stored('int16.nrrd', int16)
write('uint8_skip.nhdr', nrrd_head('unsigned char', 'raw', 'data file: uint8_skip.raw\nline skip: 1\nbyte skip: 3\n'))
write('uint8_skip.raw', b'a line to skip\nxyz' + uint8.tobytes())
stored('uint8_skip.nhdr', uint8)
write('int8.nrrd', nrrd_head('signed char', 'raw') + b'\n' + int8.tobytes())
stored('int8.nrrd', int8)
write('int16_cut.nrrd', nrrd_head('short', 'raw') + b'\n' + int16.astype('<i2').tobytes()[:W * H * 2 * 4 + 100])
write('uint16_gzip.nrrd', nrrd_head('unsigned short', 'gzip') + b'\n' +
      gzip.compress(uint16.astype('<u2').tobytes(), mtime=0))


# MetaImage.
def mhd(name, element, data, extra=''):
    write(name + '.mhd', ('ObjectType = Image\nNDims = 3\nBinaryData = True\nCompressedData = False\n'
                          'TransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = 10 20 30\nElementSpacing = 0.8 0.9 2.5\n'
                          'DimSize = %d %d %d\nElementType = %s\n%sElementDataFile = %s.raw\n'
                          % (W, H, D, element, extra, name)).encode())
    write(name + '.raw', data)


mhd('int16', 'MET_SHORT', int16.astype('<i2').tobytes())
stored('int16.mhd', int16)
mhd('uint16_msb', 'MET_USHORT', b'x' * 100 + uint16.astype('>u2').tobytes(),
    'BinaryDataByteOrderMSB = True\nHeaderSize = -1\n')
stored('uint16_msb.mhd', uint16)
mhd('int8', 'MET_CHAR', int8.tobytes())
stored('int8.mhd', int8)
mhd('int16_cut', 'MET_SHORT', int16.astype('<i2').tobytes()[:W * H * 2 * 9 + 7])


# TIFF.
def tiff(name, v, **options):
    with tifffile.TiffWriter(path(name), byteorder=options.pop('byteorder', '<')) as t:
        for k in range(D):
            t.write(v[k], photometric='minisblack', **options)


tiff('uint16.tif', uint16, rowsperstrip=7)
stored('uint16.tif', uint16)
tiff('int16.tif', int16)
stored('int16.tif', int16)
tiff('uint8.tif', uint8)
stored('uint8.tif', uint8)
tiff('int8.tif', int8)
stored('int8.tif', int8)
tiff('uint16_be.tif', uint16, byteorder='>')
stored('uint16_be.tif', uint16)
tiff('uint16_deflate.tif', uint16, compression='zlib')
stored('uint16_deflate.tif', uint16)
with tifffile.TiffWriter(path('uint16_mixed.tif')) as t:
    for k in range(D):
        t.write(uint16[k], photometric='minisblack', compression='zlib' if k == 6 else None)
stored('uint16_mixed.tif', uint16)
with tifffile.TiffWriter(path('uint16_thumb.tif')) as t:
    t.write(np.zeros((6, 8), np.uint16), photometric='minisblack')
    for k in range(D):
        t.write(uint16[k], photometric='minisblack')
stored('uint16_thumb.tif', uint16)
