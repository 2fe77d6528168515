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
import sys
import zlib

import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import teem_unu  # noqa: E402
from teem_unu import unu  # noqa: E402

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


def unu_values(header):
    """The samples as unu reads them."""
    return teem_unu.unu_values(at(header))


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
nrrd_written("nrrd_space_units_seconds", "type: short\nspace: left-posterior-superior\nspace directions: (0.7,0,0) "
             "(0,0.8,0) (0,0,2)\nspace units: \"s\" \"s\" \"s\"\n", slices)
refused("nrrd_space_units_seconds.nhdr", "The NRRD file 'nrrd_space_units_seconds.nhdr' gives space units: \"s\" "
        "\"s\" \"s\": Kelmorant places NRRD samples given in lengths of mm, cm, m, um or nm only.")
def changed(name, old, new):
    """The text file `name` with `old` replaced by `new`."""
    with open(at(name)) as f:
        text = f.read()
    with open(at(name), "w") as f:
        f.write(text.replace(old, new))


nrrd_written("nrrd_big_endian", "type: short\n", slices.astype(">i2"), check=False)
changed("nrrd_big_endian.nhdr", "endian: little", "endian: big")
big_values = unu_values("nrrd_big_endian.nhdr")
assert np.array_equal(big_values, slices.astype("<f8").ravel())
big_values.tofile(at("nrrd_big_endian.nhdr.truth"))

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


# Sound files that differ from those read only in their spelling: NRRD's
# named spaces other than LPS (positions negated along the axes that point
# the other way), the same with time as a fourth world axis, and big-endian
# bytes (whose order nothing changes); MetaImage's ElementSize standing for
# a spacing, no Offset (the origin), and fields written Key=Value.
def nrrd_made(name, data, *make_args):
    """A detached header by `unu make -h` over data file `name`.raw, its
    values as unu reads them."""
    with open(at(name + ".raw"), "wb") as f:
        f.write(data.tobytes())
    unu("make", "-h", "-i", name + ".raw", "-t", {"<i2": "short", "<u2": "ushort", "|u1": "uchar"}[data.dtype.str],
        "-s", str(W), str(H), str(D), "-e", "raw", *make_args, "-o", at(name + ".nhdr"))
    values = unu_values(name + ".nhdr")
    assert np.array_equal(values, data.astype("<f8").ravel()), name
    values.tofile(at(name + ".nhdr.truth"))


def nrrd_centres(name, rows, origin, to_lps):
    """Every sample's centre, origin + i d0 + j d1 + k d2 in the file's space,
    turned into left-posterior-superior millimetres (signs per axis)."""
    k, j, i = np.meshgrid(np.arange(D), np.arange(H), np.arange(W), indexing="ij")
    rows = np.asarray(rows, float)
    c = (np.asarray(origin, float)[None, :] + i.ravel()[:, None] * rows[0] + j.ravel()[:, None] * rows[1] +
         k.ravel()[:, None] * rows[2])
    (c * np.asarray(to_lps, float)[None, :]).astype("<f8").tofile(at(name + ".nhdr.centres"))


def direction_text(rows, time=False):
    return ["(%s)" % ",".join("%.17g" % v for v in list(r) + ([0] if time else [])) for r in rows]


spaced = rotation(20, 30) * np.array([[0.7], [0.8], [2.0]])
for name, space, to_lps in [("nrrd_space_ras", "RAS", (-1, -1, 1)),
                            ("nrrd_space_right_anterior_superior", "right-anterior-superior", (-1, -1, 1)),
                            ("nrrd_space_las", "LAS", (1, -1, 1)),
                            ("nrrd_space_scanner", "scanner-xyz", (1, 1, 1)),
                            ("nrrd_space_right_handed", "3D-right-handed", (1, 1, 1))]:
    nrrd_made(name, volume("<i2", -3000, 3000), "-spc", space, "-orig", "(10,-20,30)", "-dirs",
              " ".join(direction_text(spaced)))
    nrrd_centres(name, spaced, (10, -20, 30), to_lps)
nrrd_made("nrrd_space_rast", volume("<i2", -3000, 3000), "-spc", "RAST", "-orig", "(10,-20,30,7)", "-dirs",
          " ".join(direction_text(spaced, time=True)))
nrrd_centres("nrrd_space_rast", spaced, (10, -20, 30), (-1, -1, 1))
# Lengths in centimetres: the space's directions and origin in them.
nrrd_written("nrrd_space_units", "type: short\nspace: left-posterior-superior\nspace directions: (0.07,0,0) (0,0.08,0) "
             "(0,0,0.2)\nspace origin: (1,-2,3)\nspace units: \"cm\" \"cm\" \"cm\"\n", slices)
nrrd_centres("nrrd_space_units", np.diag([0.7, 0.8, 2.0]), (10, -20, 30), (1, 1, 1))
for name, type_name, dtype, lo, hi in [("nrrd_big_endian_uchar", "uchar", "u1", 0, 256),
                                       ("nrrd_big_endian_int8", "int8", "i1", -128, 128)]:
    nrrd_written(name, "type: %s\n" % type_name, volume(dtype, lo, hi), check=False)
    changed(name + ".nhdr", "endian: little", "endian: big")
    unu_values(name + ".nhdr").tofile(at(name + ".nhdr.truth"))

sizes = "ElementSize = 0.8 0.9 2.5\n"
mhd("mhd_element_size", "Offset = 10 20 30\n", "MET_SHORT", volume("<i2", -3000, 3000))
changed("mhd_element_size.mhd", "ElementSpacing = 0.8 0.9 2.5\n", sizes)
assert np.array_equal(vtk_values("mhd_element_size.mhd"), np.fromfile(at("mhd_element_size.mhd.truth")))
centres("mhd_element_size", np.eye(3), (10, 20, 30), (0.8, 0.9, 2.5))
mhd("mhd_no_offset", "", "MET_USHORT", volume("<u2", 300, 60000))
centres("mhd_no_offset", np.eye(3), (0, 0, 0), (0.8, 0.9, 2.5))
mhd("mhd_no_blanks", "Offset = 10 20 30\n", "MET_SHORT", volume("<i2", -3000, 3000))
with open(at("mhd_no_blanks.mhd")) as f_:
    packed = "".join(line.replace(" = ", "=") + "\n" for line in f_.read().splitlines())
with open(at("mhd_no_blanks.mhd"), "w") as f_:
    f_.write(packed)
assert np.array_equal(vtk_values("mhd_no_blanks.mhd"), np.fromfile(at("mhd_no_blanks.mhd.truth")))
centres("mhd_no_blanks", np.eye(3), (10, 20, 30), (0.8, 0.9, 2.5))


# An axis that does not lie in space, however the header says so (its kind,
# its centering, a direction of none, or a time or colour axis among the
# spatial ones), other dimensions than three, and types, encodings and
# spaces that are not read: each refused naming the field and its value,
# where before some were read with their colours as places.
def refused_nrrd(name, field, why):
    refused(name + ".nhdr", "The NRRD file '%s.nhdr' gives %s: %s" % (name, field, why))


NOT_SPACE = "its axis %d is no axis in space, and Kelmorant reads NRRD volumes of three axes in space only."
colour = rng.integers(0, 256, size=(H, W, 3)).astype("u1")
with open(at("nrrd_rgb.raw"), "wb") as f_:
    f_.write(colour.tobytes())
unu("make", "-h", "-i", "nrrd_rgb.raw", "-t", "uchar", "-s", "3", str(W), str(H), "-e", "raw", "-k", "RGB-color",
    "domain", "domain", "-o", at("nrrd_rgb.nhdr"))
refused_nrrd("nrrd_rgb", "kinds: RGB-color domain domain", NOT_SPACE % 1)
vectors = rng.integers(-100, 100, size=(D, H, W, 3)).astype("<i2")
with open(at("nrrd_vector.raw"), "wb") as f_:
    f_.write(vectors.tobytes())
unu("make", "-h", "-i", "nrrd_vector.raw", "-t", "short", "-s", "3", str(W), str(H), str(D), "-e", "raw", "-k",
    "3-vector", "space", "space", "space", "-spc", "LPS", "-dirs", "none (0.7,0,0) (0,0.8,0) (0,0,2)", "-o",
    at("nrrd_vector.nhdr"))
refused_nrrd("nrrd_vector", "kinds: 3-vector space space space", NOT_SPACE % 1)
nrrd_made("nrrd_time", volume("<i2", -3000, 3000), "-k", "space", "space", "time")
refused_nrrd("nrrd_time", "kinds: space space time", NOT_SPACE % 3)
pairs = rng.integers(-100, 100, size=(H, W, 2)).astype("<i2")
with open(at("nrrd_complex.raw"), "wb") as f_:
    f_.write(pairs.tobytes())
unu("make", "-h", "-i", "nrrd_complex.raw", "-t", "short", "-s", "2", str(W), str(H), "-e", "raw", "-k", "complex",
    "domain", "domain", "-o", at("nrrd_complex.nhdr"))
refused_nrrd("nrrd_complex", "kinds: complex domain domain", NOT_SPACE % 1)
nrrd_written("nrrd_centers_none", "type: short\ncenters: none cell cell\n", volume("<i2", -3000, 3000))
refused_nrrd("nrrd_centers_none", "centers: none cell cell", NOT_SPACE % 1)
nrrd_written("nrrd_directions_none", "type: short\nspace: LPS\nspace directions: (0.7,0,0) (0,0.8,0) none\n",
             volume("<i2", -3000, 3000), check=False)
refused_nrrd("nrrd_directions_none", "space directions: (0.7,0,0) (0,0.8,0) none", NOT_SPACE % 3)

nrrd_written("nrrd_dimension4", "type: short\n", volume("<i2", -3000, 3000))
changed("nrrd_dimension4.nhdr", "dimension: 3\nsizes: %d %d %d\nspacings: 0.7 0.8 2" % (W, H, D),
        "dimension: 4\nsizes: %d %d 1 %d\nspacings: 0.7 0.8 1 2" % (W, H, D))
unu_values("nrrd_dimension4.nhdr")
refused_nrrd("nrrd_dimension4", "dimension: 4", "Kelmorant reads NRRD volumes of three dimensions only.")
flat = volume("<i2", -3000, 3000)[0]
nrrd_written("nrrd_dimension2", "type: short\n", flat, check=False)
changed("nrrd_dimension2.nhdr", "dimension: 3\nsizes: %d %d %d\nspacings: 0.7 0.8 2" % (W, H, D),
        "dimension: 2\nsizes: %d %d\nspacings: 0.7 0.8" % (W, H))
assert np.array_equal(unu_values("nrrd_dimension2.nhdr"), flat.astype("<f8").ravel())
refused_nrrd("nrrd_dimension2", "dimension: 2", "Kelmorant reads NRRD volumes of three dimensions only.")
TYPES = "Kelmorant reads NRRD samples of 8 or 16 bits that are whole numbers only."
for name, type_name, dtype in [("nrrd_float", "float", "<f4"), ("nrrd_int", "int", "<i4")]:
    nrrd_written(name, "type: %s\n" % type_name, volume("<i2", -3000, 3000).astype(dtype))
    refused_nrrd(name, "type: " + type_name, TYPES)
ENCODINGS = "Kelmorant reads raw or gzip NRRD data only."
ascii_values = volume("<i2", -3000, 3000)
nrrd_written("nrrd_ascii", "type: short\n", ascii_values, check=False)
with open(at("nrrd_ascii.raw"), "w") as f_:
    f_.write("\n".join(str(v) for v in ascii_values.ravel()) + "\n")
changed("nrrd_ascii.nhdr", "encoding: raw", "encoding: ascii")
assert np.array_equal(unu_values("nrrd_ascii.nhdr"), ascii_values.astype("<f8").ravel())
refused_nrrd("nrrd_ascii", "encoding: ascii", ENCODINGS)
nrrd_written("nrrd_bzip2", "type: short\n", volume("<i2", -3000, 3000), check=False)
changed("nrrd_bzip2.nhdr", "encoding: raw", "encoding: bzip2")
refused_nrrd("nrrd_bzip2", "encoding: bzip2", ENCODINGS)
nrrd_made("nrrd_space_left_handed", volume("<i2", -3000, 3000), "-spc", "3D-left-handed", "-dirs",
          " ".join(direction_text(np.diag([0.7, 0.8, 2.0]))))
refused_nrrd("nrrd_space_left_handed", "space: 3D-left-handed", "its axes are left-handed, and Kelmorant places NRRD "
             "samples in right-handed spaces only.")
nrrd_made("nrrd_space_time_axis", volume("<i2", -3000, 3000), "-spc", "RAST", "-dirs",
          "(0.7,0,0,0) (0,0.8,0,0) (0,0,0,2)")
refused_nrrd("nrrd_space_time_axis", "space directions: (0.69999999999999996,0,0,0) (0,0.80000000000000004,0,0) "
             "(0,0,0,2)", NOT_SPACE % 3)

# MetaImage: other dimensions than three, samples that are not whole numbers
# of 8 or 16 bits, compressed and text data.
samples = volume("<i2", -3000, 3000)
mhd("mhd_ndims2", plain, "MET_SHORT", samples[0], check=False)
changed("mhd_ndims2.mhd", "NDims = 3", "NDims = 2")
changed("mhd_ndims2.mhd", "ElementSpacing = 0.8 0.9 2.5\nDimSize = %d %d %d" % (W, H, D),
        "ElementSpacing = 0.8 0.9\nDimSize = %d %d" % (W, H))
refused("mhd_ndims2.mhd", "The MHD file 'mhd_ndims2.mhd' gives NDims = 2: Kelmorant reads MHD volumes of three "
        "dimensions only.")
mhd("mhd_float", plain, "MET_FLOAT", samples.astype("<f4") / 4)
refused("mhd_float.mhd", "The MHD file 'mhd_float.mhd' gives ElementType = MET_FLOAT: Kelmorant reads MHD samples of "
        "types MET_UCHAR, MET_CHAR, MET_USHORT and MET_SHORT only.")
mhd("mhd_compressed", plain, "MET_SHORT", samples, data_bytes=zlib.compress(samples.tobytes()), check=False)
changed("mhd_compressed.mhd", "CompressedData = False", "CompressedData = True\nCompressedDataSize = %d" %
        len(zlib.compress(samples.tobytes())))
assert np.array_equal(vtk_values("mhd_compressed.mhd"), samples.astype("<f8").ravel())
refused("mhd_compressed.mhd", "The MHD file 'mhd_compressed.mhd' gives CompressedData = True: Kelmorant reads "
        "uncompressed MHD data only.")
mhd("mhd_text", plain, "MET_SHORT", samples, data_bytes=" ".join(str(v) for v in samples.ravel()).encode(),
    check=False)
changed("mhd_text.mhd", "BinaryData = True", "BinaryData = False")
refused("mhd_text.mhd", "The MHD file 'mhd_text.mhd' gives BinaryData = False: Kelmorant reads binary MHD data "
        "only.")
