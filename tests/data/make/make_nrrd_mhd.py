#!/usr/bin/python3
"""Writes NRRD and MetaImage fixtures by hand from the formats' published
descriptions (teem's NRRD format page, ITK's MetaIO page), with numpy for the
samples. Every voxel holds x + 10 y + 100 z + lo. Run: /usr/bin/python3 make_nrrd_mhd.py"""
import gzip
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
NRRD = os.path.join(HERE, '..', 'nrrd')
MHD = os.path.join(HERE, '..', 'mhd')
W, H, D = 16, 12, 5


def ramp(dtype, lo):
    z, y, x = np.meshgrid(np.arange(D), np.arange(H), np.arange(W), indexing='ij')
    return (x + 10 * y + 100 * z + lo).astype(dtype)  # C order: x fastest, then y, then z


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def nrrd_files():
    os.makedirs(NRRD, exist_ok=True)
    # Attached raw signed shorts in LPS with directions, spacing by direction length.
    head = ('NRRD0004\n# written by hand\ntype: short\ndimension: 3\nspace: left-posterior-superior\n'
            'sizes: %d %d %d\nspace directions: (0.7,0,0) (0,0.7,0) (0,0,2.5)\nkinds: domain domain domain\n'
            'endian: little\nencoding: raw\nspace origin: (-40.5,-30.25,12)\n\n' % (W, H, D))
    write(os.path.join(NRRD, 'ct_short.nrrd'), head.encode() + ramp('<i2', -1024).tobytes())

    # Attached gzip unsigned shorts, scanner-xyz, spacings only.
    head = ('NRRD0005\ntype: uint16\ndimension: 3\nspace: scanner-xyz\nsizes: %d %d %d\n'
            'spacings: 0.5 0.6 3\nencoding: gzip\nspace origin: (0,0,0)\n\n' % (W, H, D))
    write(os.path.join(NRRD, 'mr_gzip.nrrd'), head.encode() + gzip.compress(ramp('<u2', 0).tobytes(), mtime=0))

    # Detached raw unsigned chars, whose directions swap the first two axes, without spacings.
    head = ('NRRD0001\ntype: unsigned char\ndimension: 3\nspace: LPS\nsizes: %d %d %d\n'
            'space directions: (0,0.5,0) (0.5,0,0) (0,0,2)\nencoding: raw\nspace origin: (1,2,3)\n'
            'data file: bytes.raw\n' % (W, H, D))
    write(os.path.join(NRRD, 'bytes.nhdr'), head.encode())
    write(os.path.join(NRRD, 'bytes.raw'), ramp('u1', 0).tobytes())

    # Detached, naming a data file that is not there.
    write(os.path.join(NRRD, 'missing.nhdr'),
          ('NRRD0004\ntype: short\ndimension: 3\nsizes: %d %d %d\nspacings: 1 1 1\nencoding: raw\n'
           'data file: nowhere.raw\n' % (W, H, D)).encode())


def mhd_files():
    os.makedirs(MHD, exist_ok=True)
    # Signed shorts as VTK's MetaImage writer lays a header out.
    head = ('ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n'
            'CompressedData = False\nTransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = 10 20 30\n'
            'CenterOfRotation = 0 0 0\nElementSpacing = 0.8 0.9 2.5\nDimSize = %d %d %d\n'
            'AnatomicalOrientation = RAI\nElementType = MET_SHORT\nElementDataFile = ct_short.raw\n' % (W, H, D))
    write(os.path.join(MHD, 'ct_short.mhd'), head.encode())
    write(os.path.join(MHD, 'ct_short.raw'), ramp('<i2', -1024).tobytes())

    # Signed chars, written by hand: the bytes of the ramp, so that those above 127 are negative.
    head = ('NDims = 3\nDimSize = %d %d %d\nElementType = MET_CHAR\nElementSpacing = 1 1 1\n'
            'Offset = 0 0 0\nElementDataFile = chars.raw\n' % (W, H, D))
    write(os.path.join(MHD, 'chars.mhd'), head.encode())
    write(os.path.join(MHD, 'chars.raw'), ramp('u1', 0).tobytes())


if __name__ == '__main__':
    nrrd_files()
    mhd_files()
