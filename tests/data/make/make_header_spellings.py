#!/usr/bin/python3
"""Text headers spelt as their formats allow, beyond the spellings most
writers use: NRRD field names and words in other cases and without their
blanks, fields the format defines that change nothing here, lengths in other
units (per axis and in space), samples placed by axis mins (cell and node
centred, with and without axis maxs), 16-bit big-endian samples, gzip data
of two members; MetaImage flags as MetaIO reads them (by their first
letter), keys MetaIO does not know (its keys are matched as spelt), no
ElementSpacing (MetaIO's 1 mm); TIFF descriptions in every spelling their
formats allow (OME-XML quoted either way, its attributes apart by tabs or
line ends, under a namespace prefix; ImageJ lines ended by CR LF or CR), and
the pixel sizes they give in a length. For
tests/datafile/header_spellings_test.cpp, which runs this at test time into
a folder of its own:

    /usr/bin/python3 tests/data/make/make_header_spellings.py OUT_DIR

Volumes are 16 x 12 x 5 samples of random values. Beside each file NAME that
opens:

    NAME.truth    its values as the peer reads them: teem's unu (through an
                  ASCII copy) for NRRD, VTK's vtkMetaImageReader for
                  MetaImage, tifffile for TIFF (float64, x fastest, then y,
                  then the slices)
    NAME.centres.truth
                  every sample's centre in mm, left-posterior-superior (3
                  float64 each, in the same order): for NRRD as the format
                  places it (space origin + i d0 + j d1 + k d2; by axis mins,
                  min + (i + 1/2) spacing for cell centring and min + i
                  spacing for node, each axis checked against unu i2w), for
                  MetaImage the origin and spacing VTK reads
    NAME.said     the warnings the load gives, one a line
    NAME.pixel    (TIFF) the pixel width and height in mm, as tifffile reads
                  the tags and the description

Beside each file NAME that is refused, NAME.refused holds the one warning
that names it. The TIFF files whose pages interleave two axes are checked to
read as C x Z in tifffile.
"""
import gzip
import os
import re
import sys

import numpy as np
import tifffile
import vtk
from vtk.util.numpy_support import vtk_to_numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import teem_unu  # noqa: E402
from teem_unu import unu  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H, D = 16, 12, 5
rng = np.random.default_rng(138)

NO_ORIGIN = "This NRRD file does not contain a spatial origin: presuming (0, 0, 0)."
NO_ORIENTATION = "This NRRD file does not contain a spatial orientation: presuming alignment with data axes."
NO_SPACING = "This NRRD file does not contain spacing or space direction: presuming unit spacing."


def at(name):
    return os.path.join(out, name)


def volume(dtype, lo, hi):
    """(D, H, W) samples drawn at random between lo and hi."""
    return rng.integers(lo, hi, size=(D, H, W)).astype(dtype)


def said(name, *warnings):
    with open(at(name + ".said"), "w") as f:
        f.write("".join(w + "\n" for w in warnings))


def refused(name, message):
    with open(at(name + ".refused"), "w") as f:
        f.write(message)


def write_centres(name, origin, rows):
    """origin + i rows[0] + j rows[1] + k rows[2], x fastest."""
    k, j, i = np.meshgrid(np.arange(D), np.arange(H), np.arange(W), indexing="ij")
    rows = np.asarray(rows, float)
    c = (np.asarray(origin, float)[None, :] + i.ravel()[:, None] * rows[0] + j.ravel()[:, None] * rows[1] +
         k.ravel()[:, None] * rows[2])
    c.astype("<f8").tofile(at(name + ".centres.truth"))


# --- NRRD -------------------------------------------------------------------

def unu_values(header):
    """The samples as unu reads them."""
    return teem_unu.unu_values(at(header))


def nrrd(name, fields, data, data_bytes=None, check=True):
    """A detached header NAME.nhdr of the given fields (data file added),
    NAME.raw holding data_bytes (data's bytes by default); its truth as unu
    reads it, which must be data."""
    with open(at(name + ".raw"), "wb") as f:
        f.write(data.tobytes() if data_bytes is None else data_bytes)
    with open(at(name + ".nhdr"), "w") as f:
        f.write("NRRD0005\n" + fields + "data file: %s.raw\n" % name)
    if check:
        values = unu_values(name + ".nhdr")
        assert np.array_equal(values, data.astype("<f8").ravel()), name
        values.tofile(at(name + ".nhdr.truth"))


SIZES = "%d %d %d" % (W, H, D)
SPACED = "spacings: 0.7 0.8 2\n"
DIRECTIONS = "(0.7,0,0) (0,0.8,0) (0,0,2)"
SPACE = "space: LPS\nspace directions: %s\nspace origin: (10,-20,30)\n" % DIRECTIONS
PLAIN = "type: short\ndimension: 3\nsizes: %s\nencoding: raw\nendian: little\n" % SIZES


def placed(name, origin=(10, -20, 30), rows=np.diag([0.7, 0.8, 2.0]), to_lps=(1, 1, 1)):
    """Centres of samples placed by a space: origin + i d0 + ..., in LPS."""
    s = np.asarray(to_lps, float)
    write_centres(name + ".nhdr", np.asarray(origin, float) * s, np.asarray(rows, float) * s[None, :])


signed = volume("<i2", -3000, 3000)
signed[0, 0, :4] = [-1000, -1, -32768, 32767]
# The fields the issue met spelt in capitals, one at a time, then all.
nrrd("type_field_case", "Type: short\ndimension: 3\nsizes: %s\nencoding: raw\nendian: little\n%s" % (SIZES, SPACE),
     signed)
placed("type_field_case")
said("type_field_case.nhdr")
big = volume(">i2", -3000, 3000)
nrrd("endian_field_case", "type: short\ndimension: 3\nsizes: %s\nencoding: raw\nEndian: big\n%s" % (SIZES, SPACE), big)
placed("endian_field_case")
said("endian_field_case.nhdr")
skipped = volume("<i2", -3000, 3000)
nrrd("byte_skip_field_case", PLAIN + SPACE + "Byte Skip: 6\n", skipped, bytes(range(6)) + skipped.tobytes())
placed("byte_skip_field_case")
said("byte_skip_field_case.nhdr")
nrrd("space_field_case", PLAIN + "Space: RAS\nspace directions: %s\nspace origin: (10,-20,30)\n" % DIRECTIONS,
     volume("<i2", -3000, 3000))
placed("space_field_case", to_lps=(-1, -1, 1))
said("space_field_case.nhdr")
deflated = volume("<i2", -3000, 3000)
nrrd("encoding_field_case", "type: short\ndimension: 3\nsizes: %s\nEncoding: gzip\nendian: little\n%s" % (SIZES, SPACE),
     deflated, gzip.compress(deflated.tobytes(), mtime=0))
placed("encoding_field_case")
said("encoding_field_case.nhdr")
# Data of two gzip members, as `cat a.gz b.gz` joins them, cut inside a slice.
joined = volume("<i2", -3000, 3000)
cut_at = 2 * W * H + 37
nrrd("gzip_two_members", PLAIN.replace("raw", "gzip") + SPACE, joined,
     gzip.compress(joined.tobytes()[:cut_at], mtime=0) + gzip.compress(joined.tobytes()[cut_at:], mtime=0))
placed("gzip_two_members")
said("gzip_two_members.nhdr")
nrrd("fields_in_capitals", "TYPE: short\nDIMENSION: 3\nSIZES: %s\nENCODING: raw\nENDIAN: little\nSPACE: LPS\n"
     "SPACE DIRECTIONS: %s\nSPACE ORIGIN: (10,-20,30)\nKINDS: domain domain domain\n" % (SIZES, DIRECTIONS),
     volume("<i2", -3000, 3000))
placed("fields_in_capitals")
said("fields_in_capitals.nhdr")

# Words in other cases.
unsigned = volume("<u2", 300, 60000)
nrrd("words_in_other_cases", "type: USHORT\ndimension: 3\nsizes: %s\nencoding: RAW\nendian: Little\nspace: ras\n"
     "kinds: Domain DOMAIN space\ncenters: CELL Node ???\nspace directions: %s\nspace origin: (10,-20,30)\n"
     % (SIZES, DIRECTIONS), unsigned)
placed("words_in_other_cases", to_lps=(-1, -1, 1))
said("words_in_other_cases.nhdr")
big_unsigned = volume(">u2", 300, 60000)
nrrd("words_big_gzip", "type: Unsigned Short\ndimension: 3\nsizes: %s\nencoding: GZ\nendian: BIG\n"
     "space: Left-Posterior-Superior\nspace directions: %s\nspace origin: (10,-20,30)\n" % (SIZES, DIRECTIONS),
     big_unsigned, gzip.compress(big_unsigned.tobytes(), mtime=0))
placed("words_big_gzip")
said("words_big_gzip.nhdr")

# The field names without their blanks, and the fields the format defines
# that change no value or place here (with key/value pairs and comments).
lines = b"first line\nsecond line\n"
spelt = volume("<i2", -3000, 3000)
nrrd("fields_without_blanks", "type: short\ndimension: 3\nsizes: %s\nencoding: raw\nendian: little\n"
     "spacedimension: 3\nspacedirections: %s\nspaceorigin: (10,-20,30)\nspaceunits: \"mm\" \"mm\" \"mm\"\n"
     "centerings: cell cell cell\nlineskip: 2\nbyteskip: 3\nmeasurementframe: (1,0,0) (0,1,0) (0,0,1)\n"
     "sampleunits: HU\noldmin: -3000\noldmax: 3000\n" % (SIZES, DIRECTIONS), spelt,
     lines + bytes(3) + spelt.tobytes())
placed("fields_without_blanks")
said("fields_without_blanks.nhdr")
nrrd("fields_changing_nothing", PLAIN + SPACE + "# a comment\ncontent: a test volume\nmin: -3000\nmax: 3000\n"
     "old min: -1\nold max: 1\nlabels: \"x\" \"y\" \"z\"\nthicknesses: 0.7 0.8 2\nsample units: \"HU\"\n"
     "number: %d\nmeasurement frame: (1,0,0) (0,1,0) (0,0,1)\nmodality:=CT\ntype:=float\n" % (W * H * D),
     volume("<i2", -3000, 3000))
placed("fields_changing_nothing")
said("fields_changing_nothing.nhdr")

# Lengths in other units: along each axis (spacings, axis mins) and in the
# space (its directions and origin); the micro sign written in UTF-8.
for name, units, given, per_mm in [("units_cm", '"cm" "cm" "cm"', (0.08, 0.09, 0.2), (10, 10, 10)),
                                   ("units_um", '"um" "um" "um"', (700, 800, 2000), (1e-3, 1e-3, 1e-3)),
                                   ("units_mixed", '"mm" "cm" "m"', (0.7, 0.08, 0.002), (1, 10, 1000))]:
    nrrd(name, PLAIN + "spacings: %r %r %r\nunits: %s\n" % (given + (units,)), volume("<i2", -3000, 3000))
    write_centres(name + ".nhdr", (0, 0, 0), np.diag(np.asarray(given) * np.asarray(per_mm)))
    said(name + ".nhdr", NO_ORIGIN, NO_ORIENTATION)
nrrd("space_units_micro", PLAIN + "space: LPS\nspace directions: (700,0,0) (0,800,0) (0,0,2000)\n"
     "space origin: (10000,-20000,30000)\nspace units: \"\u00b5m\" \"\u00b5m\" \"\u00b5m\"\n",
     volume("<i2", -3000, 3000))
placed("space_units_micro")
said("space_units_micro.nhdr")


# Samples placed by axis mins: each axis's centres, as unu i2w puts them
# (its range from min to max over the samples' cells or between their nodes,
# over n samples).
def i2w(centre, lo, hi, n):
    return np.array([float(unu("i2w", centre, repr(lo), repr(hi), str(n), str(i))) for i in range(n)])


def by_axis_mins(name, fields, mins, spacing, centres, units=(1, 1, 1), warnings=()):
    nrrd(name, PLAIN + fields, volume("<i2", -3000, 3000))
    axes = []
    for a, n in enumerate((W, H, D)):
        steps = n if centres[a] == "cell" else n - 1
        lo, hi = mins[a], mins[a] + steps * spacing[a]
        along = i2w(centres[a], lo, hi, n)
        defined = mins[a] + (np.arange(n) + (0.5 if centres[a] == "cell" else 0)) * spacing[a]
        assert np.allclose(along, defined), name
        axes.append(along * units[a])
    k, j, i = np.meshgrid(np.arange(D), np.arange(H), np.arange(W), indexing="ij")
    c = np.stack([axes[0][i.ravel()], axes[1][j.ravel()], axes[2][k.ravel()]], axis=1)
    c.astype("<f8").tofile(at(name + ".nhdr.centres.truth"))
    said(name + ".nhdr", NO_ORIENTATION, *warnings)


by_axis_mins("axis_mins_cell", SPACED + "axis mins: 10 -20 30\n", (10, -20, 30), (0.7, 0.8, 2), ("cell",) * 3)
by_axis_mins("axis_mins_node", SPACED + "axis mins: 10 -20 30\ncenters: node node node\n", (10, -20, 30),
             (0.7, 0.8, 2), ("node",) * 3)
by_axis_mins("axis_mins_maxs_cell", "axis mins: 10 -20 30\naxis maxs: %r %r %r\n" % (10 + W * 0.7, -20 + H * 0.8,
             30 + D * 2.0), (10, -20, 30), (0.7, 0.8, 2), ("cell",) * 3)
by_axis_mins("axis_mins_maxs_node", "axis mins: 10 -20 30\naxis maxs: %r %r %r\ncenterings: node cell node\n"
             % (10 + (W - 1) * 0.7, -20 + H * 0.8, 30 + (D - 1) * 2.0), (10, -20, 30), (0.7, 0.8, 2),
             ("node", "cell", "node"))
by_axis_mins("axis_mins_cm", "spacings: 0.07 0.08 0.2\naxis mins: 1 -2 3\nunits: \"cm\" \"cm\" \"cm\"\n", (1, -2, 3),
             (0.07, 0.08, 0.2), ("cell",) * 3, units=(10, 10, 10))

# Refused, each naming the file, the field and its value.
UNITS = "Kelmorant places NRRD samples given in lengths of mm, cm, m, um or nm only."
BOTH = ("an NRRD file places its samples by axis mins and maxs or by its space origin and directions, not by "
        "both.")
for name, fields, field, why in [
        ("units_seconds", SPACED + "units: \"s\" \"s\" \"s\"\n", "units: \"s\" \"s\" \"s\"", UNITS),
        ("space_units_inches", "space: LPS\nspace directions: %s\nspace units: \"in\" \"in\" \"in\"\n" % DIRECTIONS,
         "space units: \"in\" \"in\" \"in\"", UNITS),
        ("axis_mins_with_directions", SPACE + "axis mins: 10 -20 30\n", "axis mins: 10 -20 30", BOTH),
        ("centers_corner", SPACED + "centers: corner cell cell\n", "centers: corner cell cell",
         "Kelmorant reads the centerings cell, node and ??? only."),
        ("field_unknown", SPACED + "Space  Origin: (1,2,3)\n", "Space  Origin: (1,2,3)",
         "this is no NRRD field, and Kelmorant cannot tell what it would change."),
        ("type_float_capitals", SPACED.replace("spacings", "Spacings") + "TYPE: FLOAT\n", "TYPE: FLOAT",
         "Kelmorant reads NRRD samples of 8 or 16 bits that are whole numbers only."),
        ("spacings_too_few", "spacings: 0.7 0.8\n", "spacings: 0.7 0.8",
         "Kelmorant reads a spacing of one number for each of three axes.")]:
    text = PLAIN.replace("type: short\n", "") if "TYPE" in fields else PLAIN
    nrrd(name, text + fields, volume("<i2", -3000, 3000), check=False)
    refused(name + ".nhdr", "The NRRD file '%s.nhdr' gives %s: %s" % (name, field, why))


# --- MetaImage --------------------------------------------------------------

def vtk_read(header):
    r = vtk.vtkMetaImageReader()
    r.SetFileName(at(header))
    r.Update()
    img = r.GetOutput()
    assert img.GetDimensions() == (W, H, D), (header, img.GetDimensions())
    return vtk_to_numpy(img.GetPointData().GetScalars()).astype("<f8"), img.GetOrigin(), img.GetSpacing()


def mhd(name, fields, element_type, data, check=True):
    with open(at(name + ".raw"), "wb") as f:
        f.write(data.tobytes())
    with open(at(name + ".mhd"), "w") as f:
        f.write("ObjectType = Image\nNDims = 3\n" + fields + "ElementType = %s\nElementDataFile = %s.raw\n" %
                (element_type, name))
    if check:
        values, origin, spacing = vtk_read(name + ".mhd")
        assert np.array_equal(values, data.astype("<f8").ravel()), name
        values.tofile(at(name + ".mhd.truth"))
        write_centres(name + ".mhd", origin, np.diag(spacing))
        said(name + ".mhd")


DIMS = "DimSize = %d %d %d\n" % (W, H, D)
mhd("flags_lower_case", "BinaryData = true\nCompressedData = false\nElementByteOrderMSB = false\n"
    "ElementSpacing = 0.8 0.9 2.5\nOffset = 10 20 30\n" + DIMS, "MET_SHORT", volume("<i2", -3000, 3000))
mhd("flags_numbers", "BinaryData = 1\nCompressedData = 0\nBinaryDataByteOrderMSB = 1\nElementSpacing = 0.8 0.9 2.5\n"
    + DIMS, "MET_USHORT", volume(">u2", 300, 60000))
mhd("no_spacing", "BinaryData = True\nCompressedData = False\nOffset = 10 20 30\n" + DIMS, "MET_SHORT",
    volume("<i2", -3000, 3000))
# MetaIO matches its keys as spelt: a key in another case is no key of its.
mhd("key_in_other_case", "BinaryData = True\nelementspacing = 2 2 2\nDistanceUnits = mm\n" + DIMS, "MET_SHORT",
    volume("<i2", -3000, 3000))

for name, fields, message in [
        ("no_dimsize", "BinaryData = True\nElementSpacing = 1 1 1\n",
         "does not give DimSize: Kelmorant needs the number of samples along each axis."),
        ("no_dimsize_lower_case", "BinaryData = True\ndimsize = %d %d %d\n" % (W, H, D),
         "does not give DimSize: Kelmorant needs the number of samples along each axis."),
        ("binary_false", "BinaryData = false\n" + DIMS, "gives BinaryData = false: Kelmorant reads binary MHD data "
         "only."),
        ("distance_um", "DistanceUnits = um\n" + DIMS, "gives DistanceUnits = um: Kelmorant reads MHD lengths in mm "
         "only."),
        ("intensity_slope", "ElementToIntensityFunctionSlope = 2\n" + DIMS, "gives ElementToIntensityFunctionSlope "
         "= 2: Kelmorant reads MHD samples as they are stored only, unscaled.")]:
    mhd(name, fields, "MET_SHORT", volume("<i2", -3000, 3000), check=False)
    refused(name + ".mhd", "The MHD file '%s.mhd' %s" % (name, message))
with open(at("no_type.mhd"), "w") as f_:
    f_.write("ObjectType = Image\nNDims = 3\n" + DIMS + "ElementDataFile = no_dimsize.raw\n")
refused("no_type.mhd", "The MHD file 'no_type.mhd' does not give ElementType: Kelmorant needs the type of the samples.")


# --- TIFF descriptions ------------------------------------------------------

pages = rng.integers(0, 60000, size=(5, 2, H, W)).astype(np.uint16)
tifffile.imwrite(at("written.ome.tif"), pages, metadata={"axes": "ZCYX"})
with tifffile.TiffFile(at("written.ome.tif")) as tif_:
    ome = tif_.pages[0].description
os.remove(at("written.ome.tif"))
tifffile.imwrite(at("written.tif"), pages, imagej=True, metadata={"axes": "ZCYX"})
with tifffile.TiffFile(at("written.tif")) as tif_:
    imagej = tif_.pages[0].description
os.remove(at("written.tif"))


def pixels_attributes(text, separator):
    """The Pixels element's attributes apart by `separator`."""
    return re.sub(r"<Pixels ([^>]*)>", lambda m: "<Pixels" + separator + m.group(1).replace(" ", separator) + ">",
                  text)


def prefixed(text):
    """Every element of the OME namespace under the prefix ome."""
    text = re.sub(r"<(/?)([A-Za-z]+)([ />])", lambda m: "<%some:%s%s" % (m.group(1), m.group(2), m.group(3)), text)
    return text.replace("<?ome:xml", "<?xml").replace(' xmlns="', ' xmlns:ome="')


INTERLEAVED = "its pages interleave two axes, and Kelmorant reads TIFF pages along one axis only."
for name, description, axes in [
        ("ome_single_quotes.tif", ome.replace('"', "'"), "SizeC=2 with SizeZ=5"),
        ("ome_tabs.tif", pixels_attributes(ome, "\t"), "SizeC=2 with SizeZ=5"),
        ("ome_line_ends.tif", pixels_attributes(ome, "\n"), "SizeC=2 with SizeZ=5"),
        ("ome_prefix.tif", prefixed(ome), "SizeC=2 with SizeZ=5"),
        ("imagej_crlf.tif", imagej.replace("\n", "\r\n"), "channels=2 with slices=5"),
        ("imagej_cr.tif", imagej.replace("\n", "\r"), "channels=2 with slices=5")]:
    tifffile.imwrite(at(name), pages.reshape(10, H, W), description=description, metadata=None)
    with tifffile.TiffFile(at(name)) as tif_:
        assert tif_.series[0].shape == (5, 2, H, W) and tif_.series[0].axes == "ZCYX", (name, tif_.series[0].axes)
    refused(name, "The TIFF file '%s' gives ImageDescription %s: %s" % (name, axes, INTERLEAVED))

# Pages along one axis, described in single quotes, read as slices.
one_axis = ome.replace('"', "'").replace("SizeC='2'", "SizeC='1'").replace("SizeZ='5'", "SizeZ='10'")
one_axis = re.sub(r"<Channel ID='Channel:0:1'[^>]*>.*?</Channel>", "", one_axis)
tifffile.imwrite(at("ome_one_axis.tif"), pages.reshape(10, H, W), description=one_axis, metadata=None)
with tifffile.TiffFile(at("ome_one_axis.tif")) as tif_:
    assert tif_.series[0].shape == (10, H, W), tif_.series[0].shape
    tif_.series[0].asarray().astype("<f8").tofile(at("ome_one_axis.tif.truth"))


# Pixel sizes a description gives in a length: ImageJ's unit of resolutions
# whose ResolutionUnit is none, and OME's physical sizes in their units (the
# one of y unlike that of x). NAME.pixel holds the width and height in mm as
# tifffile reads the tags and the description.
LENGTH_MM = {"um": 1e-3, "\u00b5m": 1e-3, "mm": 1.0}
stack = rng.integers(0, 60000, size=(3, H, W)).astype(np.uint16)
for name, resolution, unit in [("imagej_unit.tif", (2.0, 4.0), "um"), ("imagej_unit_mm.tif", (4.0, 5.0), "mm")]:
    tifffile.imwrite(at(name), stack, imagej=True, resolution=resolution, metadata={"axes": "ZYX", "unit": unit})
    with tifffile.TiffFile(at(name)) as tif_:
        page_ = tif_.pages[0]
        assert page_.tags["ResolutionUnit"].value == 1
        per_mm = LENGTH_MM[tif_.imagej_metadata["unit"]]
        xres, yres = (page_.tags[t].value[0] / page_.tags[t].value[1] for t in ("XResolution", "YResolution"))
        tif_.asarray().astype("<f8").tofile(at(name + ".truth"))
    with open(at(name + ".pixel"), "w") as f_:
        f_.write("%.17g %.17g" % (per_mm / xres, per_mm / yres))
tifffile.imwrite(at("ome_physical_size.tif"), stack, ome=True, metadata={"axes": "ZYX", "PhysicalSizeX": 0.5,
                                                            "PhysicalSizeXUnit": "\u00b5m", "PhysicalSizeY": 0.25,
                                                            "PhysicalSizeYUnit": "mm"})
with tifffile.TiffFile(at("ome_physical_size.tif")) as tif_:
    pixels_ = re.search(r"<Pixels [^>]*>", tif_.ome_metadata).group(0)
    size_ = {k: float(v) for k, v in re.findall(r'(PhysicalSize[XY])="([^"]*)"', pixels_)}
    unit_ = dict(re.findall(r'(PhysicalSize[XY])Unit="([^"]*)"', pixels_))
    tif_.asarray().astype("<f8").tofile(at("ome_physical_size.tif.truth"))
with open(at("ome_physical_size.tif.pixel"), "w") as f_:
    f_.write("%.17g %.17g" % tuple(size_[a] * LENGTH_MM[unit_[a]] for a in ("PhysicalSizeX", "PhysicalSizeY")))
