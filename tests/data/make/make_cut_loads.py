#!/usr/bin/python3
"""Writes one volume in every format the loaders read, for the test that cuts
a file while it loads (tests/volume/cut_loads_test.cpp), into the folder given
as the argument: a TIFF stack by tifffile (plain and deflated), NIfTI (.nii,
.nii.gz of slices of one value, inflated whole) and Analyze by nibabel, DICOM series (with and without SOP Instance
UIDs) and a multi-frame DICOM file by pydicom, a numbered PNG run by PIL, and
NRRD (raw, gzip), MetaImage (HeaderSize absent and -1) and QCT written by hand
from the formats' published descriptions. Each slice differs from every other
one at every pixel, so a slice read from the wrong place shows. Made at test
time, not committed: the volumes are large enough that a load takes a few
milliseconds. Run: /usr/bin/python3 make_cut_loads.py OUT"""
import gzip
import os
import struct
import sys

import nibabel as nib
import numpy as np
import pydicom
import tifffile
from PIL import Image
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

W, H, D = 96, 64, 20
ROOT = '1.2.826.0.1.3680043.9.7777.138'


def volume(dtype, lo, span):
    z, y, x = np.meshgrid(np.arange(D), np.arange(H), np.arange(W), indexing='ij')
    return ((x * 7 + y * 31 + z * 977) % span + lo).astype(dtype)  # C order: x fastest, then y, then z


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def dicom_slice(k, pixels, uids):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.2'
    meta.MediaStorageSOPInstanceUID = '%s.1.%d' % (ROOT, k + 1)
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    if uids:
        ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = 'CT'
    ds.SeriesInstanceUID = ROOT + ('.2' if uids else '.3')
    ds.StudyInstanceUID = ROOT + '.4'
    ds.InstanceNumber = k + 1
    ds.ImagePositionPatient = [0, 0, 2.5 * k]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.PixelSpacing = [0.8, 0.7]
    ds.SliceThickness = 2.5
    ds.Rows, ds.Columns = pixels.shape
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.BitsAllocated = ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 1
    ds.RescaleSlope = 1
    ds.RescaleIntercept = 0
    ds.PixelData = pixels.astype('<i2').tobytes()
    return ds


def main(out):
    ct = volume('<i2', -1000, 3000)
    for folder in ('tiff', 'tiff_deflate', 'nii', 'niigz', 'analyze', 'dicom', 'dicom_nouid', 'dicom_mf', 'png'):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    tifffile.imwrite(os.path.join(out, 'tiff', 'stack.tif'), volume('<u2', 0, 60000), photometric='minisblack')
    tifffile.imwrite(os.path.join(out, 'tiff_deflate', 'stack.tif'), volume('<u2', 0, 60000),
                     photometric='minisblack', compression='zlib', rowsperstrip=16)

    affine = np.diag([0.8, 0.7, 2.5, 1.0])
    xyz = np.ascontiguousarray(ct.transpose(2, 1, 0))  # nibabel's first axis is x
    nib.save(nib.Nifti1Image(xyz, affine), os.path.join(out, 'nii', 'ct.nii'))
    # Compressed: slices of one value each, so that a small file takes as
    # long to inflate as a load of it takes to read (it is inflated whole).
    planes = np.repeat(np.arange(-1000, 1000, 20, dtype='<i2')[:, None, None], 128 * 128, axis=1).reshape(100, 128, 128)
    nib.save(nib.Nifti1Image(np.ascontiguousarray(planes.transpose(2, 1, 0)), affine),
             os.path.join(out, 'niigz', 'ct.nii.gz'))
    analyze = nib.AnalyzeImage(xyz, affine)
    analyze.header['extents'] = 16384  # the markers the format sets
    analyze.header['regular'] = b'r'
    nib.save(analyze, os.path.join(out, 'analyze', 'ct.hdr'))

    head = ('NRRD0004\ntype: short\ndimension: 3\nspace: left-posterior-superior\nsizes: %d %d %d\n'
            'space directions: (0.8,0,0) (0,0.7,0) (0,0,2.5)\nkinds: domain domain domain\nendian: little\n'
            'encoding: %s\nspace origin: (0,0,0)\n\n')
    write(os.path.join(out, 'nrrd', 'ct.nrrd'), (head % (W, H, D, 'raw')).encode() + ct.tobytes())
    write(os.path.join(out, 'nrrd_gzip', 'ct.nrrd'),
          (head % (W, H, D, 'gzip')).encode() + gzip.compress(ct.tobytes(), mtime=0))

    mhd = ('ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n%s'
           'ElementSpacing = 0.8 0.7 2.5\nDimSize = %d %d %d\nElementType = MET_SHORT\nElementDataFile = ct.raw\n')
    write(os.path.join(out, 'mhd', 'ct.mhd'), (mhd % ('', W, H, D)).encode())
    write(os.path.join(out, 'mhd', 'ct.raw'), ct.tobytes())
    # The samples are the data file's last bytes, after 500 bytes of a header
    # of some other program's.
    write(os.path.join(out, 'mhd_tail', 'ct.mhd'), (mhd % ('HeaderSize = -1\n', W, H, D)).encode())
    write(os.path.join(out, 'mhd_tail', 'ct.raw'), bytes(range(250)) * 2 + ct.tobytes())

    # QCT: a 32-byte lead-in, the format marker 1, the slice count, the record
    # offsets, the packed dates, then per slice a 128-byte record (the first
    # one marked) and its pixels as HU + 1000.
    qhead = bytearray(344 + 4 * D)
    struct.pack_into('<ii', qhead, 32, 1, D)
    struct.pack_into('<I', qhead, 180 + 4 * D, (1950 << 9) | (11 << 5) | 21)
    struct.pack_into('<I', qhead, 340 + 4 * D, (2019 << 9) | (3 << 5) | 7)
    body, offsets = bytearray(), []
    for k in range(D):
        offsets.append(len(qhead) + len(body))
        rec = bytearray(128)
        struct.pack_into('<iiiii', rec, 0, 1, 0, W, H, 1 if k == 0 else 0)
        struct.pack_into('<ff', rec, 24, 0.8, 0.7)
        struct.pack_into('<ff', rec, 36, 2.5, 2.5 * k)
        body += rec + (ct[k].astype(np.int32) + 1000).astype('<u2').tobytes()
    struct.pack_into('<%di' % D, qhead, 40, *offsets)
    write(os.path.join(out, 'qct', 'scan.qct'), bytes(qhead + body))

    for folder, uids in (('dicom', True), ('dicom_nouid', False)):
        for k in range(D):
            dicom_slice(k, ct[k], uids).save_as(os.path.join(out, folder, 'IM%04d.dcm' % (k + 1)),
                                                write_like_original=False)
    mf = dicom_slice(0, ct[0], True)
    mf.SOPClassUID = mf.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7.3'
    mf.NumberOfFrames = D
    mf.PixelData = ct.tobytes()
    mf.save_as(os.path.join(out, 'dicom_mf', 'mf.dcm'), write_like_original=False)

    for k, plane in enumerate(volume('u1', 0, 256)):
        Image.fromarray(plane, 'L').save(os.path.join(out, 'png', 'img_%04d.png' % (k + 1)))


if __name__ == '__main__':
    main(sys.argv[1])
