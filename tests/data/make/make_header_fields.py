#!/usr/bin/python3
"""MetaImage and NRRD volumes whose header fields move their voxels or change
their values: directions, byte order, header and byte skips, line skips,
signed bytes, the format's other names of types and keys, and the forms of
naming a data file (in a folder, with a blank, a list, a pattern, the
header's own file). tests/volume/header_fields_test.cpp runs this at test time into
a folder of its own:

    /usr/bin/python3 tests/data/make/make_header_fields.py OUT_DIR

MetaImage headers are written here from ITK's MetaIO description, the samples
by numpy; every value is then read back by VTK's MetaImage reader. NRRD
headers are written by teem's `unu make` (or here, from the NRRD format's
description, for names unu does not write) and read back by `unu save`.
Volumes are 16 x 12 x 5 samples.

Beside each file NAME that opens, NAME.truth holds its values as the peer
reads them (float64, x fastest, then y, then the slices), and for the
oriented MetaImage files NAME.centres holds every voxel's centre in mm
(3 float64 each, in the same order): Offset + i sx d0 + j sy d1 + k sz d2,
where d0, d1 and d2 are the three rows of TransformMatrix, as ITK takes them.
NAME.refused holds the warning a file must give instead.
"""
import gzip
import math
import os
import subprocess
import sys

import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H, D = 16, 12, 5
rng = np.random.default_rng(110)


def at(name):
    return os.path.join(out, name)


def volume(dtype, lo, hi):
    """(D, H, W) samples drawn at random between lo and hi."""
    return rng.integers(lo, hi, size=(D, H, W)).astype(dtype)


def vtk_values(header):
    r = vtk.vtkMetaImageReader()
    r.SetFileName(at(header))
    r.Update()
    img = r.GetOutput()
    assert img.GetDimensions() == (W, H, D), img.GetDimensions()
    return vtk_to_numpy(img.GetPointData().GetScalars()).astype("<f8")


def refused(name, message):
    with open(at(name + ".refused"), "w") as f:
        f.write(message)


def mhd_text(fields, element_type, data_file):
    return ("ObjectType = Image\nNDims = 3\nBinaryData = True\nCompressedData = False\n" + fields +
            "ElementSpacing = 0.8 0.9 2.5\nDimSize = %d %d %d\nElementType = %s\nElementDataFile = %s\n" %
            (W, H, D, element_type, data_file))


def mhd(name, fields, element_type, data, data_bytes=None, check=True, data_file=None):
    """Header `name`.mhd naming data_file (`name`.raw by default, relative to
    the header's folder); data_bytes default to data's bytes."""
    data_file = data_file or name + ".raw"
    with open(at(name + ".mhd"), "w") as f:
        f.write(mhd_text(fields, element_type, data_file))
    os.makedirs(os.path.dirname(at(data_file)), exist_ok=True)
    with open(at(data_file), "wb") as f:
        f.write(data.tobytes() if data_bytes is None else data_bytes)
    if check:
        values = vtk_values(name + ".mhd")
        # VTK reads these; so must the reader under test, to the last sample.
        assert np.array_equal(values, data.astype("<f8").ravel()), name
        values.tofile(at(name + ".mhd.truth"))


def rotation(ax, az):
    """Rows: the directions of the three data axes (x turned by az about z, then all by ax about x)."""
    cz, sz = math.cos(math.radians(az)), math.sin(math.radians(az))
    cx, sx = math.cos(math.radians(ax)), math.sin(math.radians(ax))
    rz = np.array([[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]])
    rx = np.array([[1, 0, 0], [0, cx, -sx], [0, sx, cx]])
    return (rx @ rz).T  # columns of the rotation are the axis directions


def centres(name, rows, offset, spacing):
    k, j, i = np.meshgrid(np.arange(D), np.arange(H), np.arange(W), indexing="ij")
    c = (np.asarray(offset)[None, :] + (i.ravel() * spacing[0])[:, None] * rows[0] +
         (j.ravel() * spacing[1])[:, None] * rows[1] + (k.ravel() * spacing[2])[:, None] * rows[2])
    c.astype("<f8").tofile(at(name + ".mhd.centres"))


def oriented(name, key, rows):
    matrix = " ".join("%.17g" % v for v in rows.ravel())
    mhd(name, "%s = %s\nOffset = 10 20 30\n" % (key, matrix), "MET_SHORT", volume("<i2", -3000, 3000))
    centres(name, rows, (10, 20, 30), (0.8, 0.9, 2.5))


# Directions: turned 30 degrees in the slice plane; tilted out of it too; and
# with the slice axis turned round (left-handed), also under the key's other
# names in MetaIO.
oriented("mhd_turned", "TransformMatrix", rotation(0, 30))
oriented("mhd_tilted", "TransformMatrix", rotation(20, 30))
left = rotation(20, 30)
left[2] = -left[2]
oriented("mhd_left_handed", "TransformMatrix", left)
oriented("mhd_rotation_key", "Rotation", rotation(0, -40))
oriented("mhd_orientation_key", "Orientation", rotation(15, 0))
# Axis-aligned, as VTK's writer gives it: the places stay as they were.
oriented("mhd_identity", "TransformMatrix", np.eye(3))

# Byte order: the most significant byte first, under either key.
plain = "Offset = 0 0 0\n"
mhd("mhd_msb_short", "BinaryDataByteOrderMSB = True\n" + plain, "MET_SHORT", volume(">i2", -3000, 3000))
mhd("mhd_msb_ushort", "ElementByteOrderMSB = True\n" + plain, "MET_USHORT", volume(">u2", 300, 60000))
mhd("mhd_lsb_short", "BinaryDataByteOrderMSB = False\n" + plain, "MET_SHORT", volume("<i2", -3000, 3000))

# Header sizes: bytes to pass over before the samples; -1, the samples are
# the file's last bytes.
samples = volume("<i2", -3000, 3000)
junk = bytes(range(7, 107))
mhd("mhd_header_100", "HeaderSize = 100\n" + plain, "MET_SHORT", samples, junk + samples.tobytes())
mhd("mhd_header_last", "HeaderSize = -1\n" + plain, "MET_SHORT", samples, junk[:37] + samples.tobytes())
# Signed bytes.
mhd("mhd_char", plain, "MET_CHAR", volume("i1", -128, 128))

# Fields no reading of the volume could honour here, refused by name.
mhd("mhd_channels", "ElementNumberOfChannels = 3\n" + plain, "MET_UCHAR", volume("u1", 0, 256), check=False)
refused("mhd_channels.mhd", "The MHD file 'mhd_channels.mhd' gives ElementNumberOfChannels = 3: Kelmorant reads MHD "
        "files of one channel only.")
mhd("mhd_header_short", "HeaderSize = -5\n" + plain, "MET_SHORT", samples, check=False)
refused("mhd_header_short.mhd", "The MHD file 'mhd_header_short.mhd' gives HeaderSize = -5: a header size is a "
        "number of bytes, or -1.")


def unu(*args):
    subprocess.run(["teem-unu"] + list(args), check=True, stdout=subprocess.DEVNULL)


def unu_values(header):
    """The samples as unu reads them, through an attached ASCII copy."""
    copy = at(header + ".ascii.nrrd")
    unu("save", "-f", "nrrd", "-e", "ascii", "-i", at(header), "-o", copy)
    with open(copy, "rb") as f:
        text = f.read()
    os.remove(copy)
    body = text.split(b"\n\n", 1)[1]
    return np.array(body.split(), dtype="<f8")


def nrrd(name, data_bytes, data, *make_args):
    """A detached header by `unu make -h` over data file `name`.raw."""
    with open(at(name + ".raw"), "wb") as f:
        f.write(data_bytes)
    unu("make", "-h", "-i", name + ".raw", "-t", {"<i2": "short", "<u2": "ushort", "|u1": "uchar"}[data.dtype.str],
        "-s", str(W), str(H), str(D), "-sp", "0.7", "0.8", "2", "-e", *make_args, "-o", at(name + ".nhdr"))
    values = unu_values(name + ".nhdr")
    assert np.array_equal(values, data.astype("<f8").ravel()), name
    values.tofile(at(name + ".nhdr.truth"))


shorts = volume("<i2", -3000, 3000)
lines = b"a first line of text\nand a second one\n"
nrrd("nrrd_byte_skip", bytes(range(64)) + shorts.tobytes(), shorts, "raw", "-bs", "64")
nrrd("nrrd_byte_skip_last", bytes(range(90)) + shorts.tobytes(), shorts, "raw", "-bs", "-1")
nrrd("nrrd_line_skip", lines + shorts.tobytes(), shorts, "raw", "-ls", "2")
nrrd("nrrd_both_skips", lines + bytes(range(5)) + shorts.tobytes(), shorts, "raw", "-ls", "2", "-bs", "5")
# With gzip, lines are passed over in the file and bytes in the inflated data.
nrrd("nrrd_gzip_byte_skip", gzip.compress(bytes(range(64)) + shorts.tobytes(), mtime=0), shorts, "gzip", "-bs", "64")
nrrd("nrrd_gzip_line_skip", lines + gzip.compress(shorts.tobytes(), mtime=0), shorts, "gzip", "-ls", "2")
# The data's last bytes are found only in raw data here: the inflated size is
# known only once all of it is inflated.
nrrd("nrrd_gzip_last", gzip.compress(bytes(range(9)) + shorts.tobytes(), mtime=0), shorts, "gzip", "-bs", "-1")
refused("nrrd_gzip_last.nhdr", "The NRRD file 'nrrd_gzip_last.nhdr' gives byte skip -1 with gzip encoding: Kelmorant "
        "finds the data at the end of raw data only.")


# Detached data files named in the forms the formats define: in a folder
# below the header, with a blank in the name, and a key under its other
# name (MetaIO's Position for Offset, NRRD's field names without their
# blanks); type names NRRD gives the same types (unu reads each header).
mhd("mhd_sub_folder", plain, "MET_SHORT", volume("<i2", -3000, 3000), data_file="sub/mhd_sub_folder.raw")
mhd("mhd_blank_name", plain, "MET_USHORT", volume("<u2", 300, 60000), data_file="an mhd data file.raw")
mhd("mhd_position_key", "Position = 10 20 30\n", "MET_SHORT", volume("<i2", -3000, 3000))
centres("mhd_position_key", np.eye(3), (10, 20, 30), (0.8, 0.9, 2.5))


def nrrd_written(name, fields, data, data_file=None, check=True):
    """A detached header written here, naming data_file (`name`.raw by default)."""
    data_file = data_file or name + ".raw"
    os.makedirs(os.path.dirname(at(data_file)), exist_ok=True)
    with open(at(data_file), "wb") as f:
        f.write(data.tobytes())
    # Spacings, unless the fields give space directions (which hold them).
    spacings = "" if "space directions" in fields else "spacings: 0.7 0.8 2\n"
    text = "NRRD0004\ndimension: 3\nsizes: %d %d %d\n%sencoding: raw\nendian: little\n" % (W, H, D, spacings)
    with open(at(name + ".nhdr"), "w") as f:
        named = "data file:" in fields or "datafile:" in fields
        f.write(text + fields + ("" if named else "data file: %s\n" % data_file))
    if check:
        values = unu_values(name + ".nhdr")
        assert np.array_equal(values, data.astype("<f8").ravel()), name
        values.tofile(at(name + ".nhdr.truth"))


for name, type_name, dtype, lo, hi in [("nrrd_signed_short_int", "signed short int", "<i2", -3000, 3000),
                                       ("nrrd_short_int", "short int", "<i2", -3000, 3000),
                                       ("nrrd_int16_t", "int16_t", "<i2", -3000, 3000),
                                       ("nrrd_unsigned_short_int", "unsigned short int", "<u2", 300, 60000),
                                       ("nrrd_uint16_t", "uint16_t", "<u2", 300, 60000),
                                       ("nrrd_uint8_t", "uint8_t", "u1", 0, 256),
                                       ("nrrd_signed_char", "signed char", "i1", -128, 128),
                                       ("nrrd_int8_t", "int8_t", "i1", -128, 128)]:
    nrrd_written(name, "type: %s\n" % type_name, volume(dtype, lo, hi))
nrrd_written("nrrd_sub_folder", "type: short\n", volume("<i2", -3000, 3000), data_file="sub/nrrd_sub_folder.raw")
nrrd_written("nrrd_blank_name", "type: short\n", volume("<i2", -3000, 3000), data_file="an nrrd data file.raw")
nrrd_written("nrrd_datafile_key", "type: short\ndatafile: nrrd_datafile_key.raw\n", volume("<i2", -3000, 3000))
nrrd_written("nrrd_byteskip_key", "type: short\nbyteskip: -1\n", volume("<i2", -3000, 3000))

# Data split between files, samples after the header in its own file, a data
# file that is not there, and lengths in other units than millimetres:
# refused naming the field and its value.
slices = volume("<i2", -3000, 3000)
for k in range(D):
    slices[k].tofile(at("slice%02d.raw" % k))
listed = "".join("slice%02d.raw\n" % k for k in range(D))
nrrd_written("nrrd_list", "type: short\ndata file: LIST 2\n" + listed, slices)
refused("nrrd_list.nhdr", "The NRRD file 'nrrd_list.nhdr' gives data file: LIST 2: Kelmorant reads NRRD data held in "
        "one data file only.")
nrrd_written("nrrd_pattern", "type: short\ndata file: slice%02d.raw 0 4 1 2\n", slices)
refused("nrrd_pattern.nhdr", "The NRRD file 'nrrd_pattern.nhdr' gives data file: slice%02d.raw 0 4 1 2: Kelmorant "
        "reads NRRD data held in one data file only.")
nrrd_written("nrrd_space_units", "type: short\nspace: left-posterior-superior\nspace directions: (0.7,0,0) (0,0.8,0) "
             "(0,0,2)\nspace units: \"cm\" \"cm\" \"cm\"\n", slices)
refused("nrrd_space_units.nhdr", "The NRRD file 'nrrd_space_units.nhdr' gives space units: \"cm\" \"cm\" \"cm\": "
        "Kelmorant places NRRD samples given in millimetres only.")
def changed(name, old, new):
    """The text file `name` with `old` replaced by `new`."""
    with open(at(name)) as f:
        text = f.read()
    with open(at(name), "w") as f:
        f.write(text.replace(old, new))


nrrd_written("nrrd_big_endian", "type: short\n", slices.astype(">i2"), check=False)
changed("nrrd_big_endian.nhdr", "endian: little", "endian: big")
assert np.array_equal(unu_values("nrrd_big_endian.nhdr"), slices.astype("<f8").ravel())
refused("nrrd_big_endian.nhdr", "This NRRD file contains big-endian data.\nCurrently Kelmorant only supports "
        "little-endian data formats.")

for name, data_file, after in [("mhd_list", "LIST 2D", listed), ("mhd_pattern", "slice%02d.raw 0 4 1", ""),
                               ("mhd_local", "LOCAL", None)]:
    with open(at(name + ".mhd"), "wb") as f:
        f.write(mhd_text(plain, "MET_SHORT", data_file).encode() + (slices.tobytes() if after is None else
                                                                      after.encode()))
    assert np.array_equal(vtk_values(name + ".mhd"), slices.astype("<f8").ravel())
    refused(name + ".mhd", "The MHD file '%s.mhd' gives ElementDataFile = %s: Kelmorant reads MHD data held in one "
            "data file of its own only." % (name, data_file))
mhd("mhd_missing", plain, "MET_SHORT", slices, check=False, data_file="missing.raw")
os.remove(at("missing.raw"))
refused("mhd_missing.mhd", "The MHD file 'mhd_missing.mhd' gives ElementDataFile = missing.raw, which does not exist or "
        "is not a single file.")
