#!/usr/bin/python3
"""Writes the smallest volume files that once made the readers misbehave, each
made from a committed fixture by changing only the fields at fault.
Run: /usr/bin/python3 make_fuzz_volume.py"""
import gzip
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..')
OUT = os.path.join(DATA, 'fuzz')


def read(*parts):
    with open(os.path.join(DATA, *parts), 'rb') as f:
        return f.read()


def write(folder, name, data):
    os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    with open(os.path.join(OUT, folder, name), 'wb') as f:
        f.write(data)


def nifti():
    # NIfTI-1 headers claiming one 16384 x 16384 slice, with no pixels after
    # them: plain, and gzipped (a few dozen compressed bytes cannot inflate to
    # half a gigabyte).
    head = bytearray(read('nifti', 'ct_int16.nii')[:352])
    struct.pack_into('<hhhh', head, 40, 3, 16384, 16384, 1)
    write('nifti', 'slice_larger_than_file.nii', bytes(head))
    write('nifti', 'slice_larger_than_file.nii.gz', gzip.compress(bytes(head), mtime=0))


def nrrd():
    # An attached NRRD header claiming one 16384 x 16384 slice, four samples after it.
    text = b'NRRD0004\ntype: uchar\ndimension: 3\nsizes: 16384 16384 1\nspacings: 1 1 1\nencoding: raw\n\n'
    write('nrrd', 'slice_larger_than_file.nrrd', text + b'\x01\x02\x03\x04')


def qct():
    # The QCT fixture with its first volume record claiming 16384 x 16384 pixels.
    data = bytearray(read('qct', 'scan.qct'))
    n = struct.unpack_from('<i', data, 36)[0]
    table = struct.unpack_from('<%di' % n, data, 40)
    first = next(o for o in table if struct.unpack_from('<i', data, o + 16)[0] == 1)
    struct.pack_into('<ii', data, first + 8, 16384, 16384)
    write('qct', 'slice_larger_than_file.qct', bytes(data))


nifti()
nrrd()
qct()
