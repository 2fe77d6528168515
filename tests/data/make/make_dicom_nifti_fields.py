#!/usr/bin/python3
"""Files whose header fields change a voxel's value or place, for
tests/datafile/dicom_nifti_fields_test.cpp, which runs this at test time into a
folder of its own:

    /usr/bin/python3 tests/data/make/make_dicom_nifti_fields.py OUT_DIR

NIfTI volumes of 16 x 12 x 5 voxels are written by nibabel: float maps whose
values are not whole numbers or reach beyond 16 bits, NaN voxels, int32
beyond 16 bits, negative scl_slope, an sform alone with pixdim left apart from
it, lengths in micrometres and metres, an sform sheared within the slice, a
bitpix that does not fit the datatype, signed bytes, and bytes under a
negative scl_slope.
DICOM series of four 12 x 10 frames are written by pydicom: rescale slopes
and intercepts that differ from file to file and from frame to frame (in the
per-frame functional groups), 12 bits stored with other data in the top bits
(the signed series also as GDCM's lossless JPEG), broken Image
Orientation (Patient) values, Modality LUT Sequences, 8-bit files and frames
each with a rescale of its own (also as GDCM's RLE), and an Image Position
(Patient) at the top level beside the per-frame ones. Series whose pixel
description no reading honours (a High Bit above the stored bits, PALETTE
COLOR, YBR_FULL stored as it is, a LUT whose data its descriptor does not
describe) have NAME.refused instead: the warning, %s standing for the path.

Beside each file NAME (the first file of a series):
- NAME.truth: the value of every voxel, as float64, frame by frame, row by
  row: nibabel's get_fdata, pydicom's modality LUT or rescale (per frame
  from the functional groups), or, for Bits Stored, GDCM's pixel values (pydicom does
  not mask the bits above Bits Stored);
- NAME.centres.truth: every voxel centre in mm in the left-posterior-superior
  world of DICOM, as float64 x, y, z in the same order: nibabel's affine
  (turned from its right-anterior-superior world, lengths in the file's
  xyzt_units brought to mm), or the DICOM plane equation from Image Position,
  Image Orientation and Pixel Spacing. Where the orientation is broken, the
  centres of rows along x and columns along y, the fallback GDCM takes.
A NaN voxel has the truth 0, the value it is read as.
"""
import gzip
import os
import shutil
import struct
import subprocess
import sys

import gdcm
import nibabel as nib
import numpy as np
from pydicom import dcmread
from pydicom.encaps import encapsulate
from pydicom.dataelem import DataElement
from pydicom.dataset import Dataset
from pydicom.pixel_data_handlers.util import apply_modality_lut
from pydicom.sequence import Sequence

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, base, set_pixels  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H, D = 16, 12, 5
rng = np.random.default_rng(109)


def write(name, suffix, array):
    np.asarray(array, dtype="<f8").tofile(os.path.join(out, name + suffix))


def lps(v):
    return np.array([-v[0], -v[1], v[2]])


# --- NIfTI -----------------------------------------------------------------

UNIT_MM = {"meter": 1000.0, "mm": 1.0, "micron": 0.001, "unknown": 1.0}


def nifti_truth(name):
    """Values (z, y, x order) and centres of every voxel as nibabel reads the file."""
    img = nib.load(os.path.join(out, name))
    data = img.get_fdata()
    data = data.reshape(data.shape[:3])  # a fourth dimension of one
    data[np.isnan(data)] = 0
    write(name, ".truth", data.transpose(2, 1, 0))
    to_mm = UNIT_MM[img.header.get_xyzt_units()[0]]
    z, y, x = np.meshgrid(np.arange(D), np.arange(H), np.arange(W), indexing="ij")
    ijk = np.stack([x.ravel(), y.ravel(), z.ravel(), np.ones(x.size)])
    ras = (img.affine @ ijk)[:3] * to_mm
    write(name, ".centres.truth", np.stack([-ras[0], -ras[1], ras[2]]).T)


def nifti(name, data, affine=np.diag([0.8, 0.9, 2.0, 1.0]), pokes=(), truth=True):
    """Both forms hold the affine (code 1) unless pokes change the header
    nibabel wrote; pokes: (byte offset, struct format, values)."""
    img = nib.Nifti1Image(data, affine)
    img.set_qform(affine, code=1)
    img.set_sform(affine, code=1)
    img.header.set_xyzt_units("mm")
    # nibabel would scale integers of its own accord; none is wanted here.
    img.header.set_slope_inter(1, 0)
    path = os.path.join(out, name)
    nib.save(img, path)
    with open(path, "r+b") as f:
        for offset, form, values in pokes:
            f.seek(offset)
            f.write(struct.pack(form, *values))
    if truth:
        nifti_truth(name)


def ramp():
    x, y, z = np.meshgrid(np.arange(W), np.arange(H), np.arange(D), indexing="ij")
    return x + 7 * y + 40 * z


r = ramp()
# A diffusion map: 0.0005 to 0.003 mm2/s, 0 in the corners of every slice.
adc = 0.0005 + 0.0025 * r / r.max()
for cx in (0, W - 1):
    for cy in (0, H - 1):
        adc[cx, cy, :] = 0
nifti("float_diffusion.nii", adc.astype(np.float32))
# Quarter steps within the 16-bit range.
nifti("float_quarters.nii", ((r - 300) * 1.25).astype(np.float32))
# Whole numbers far beyond 16 bits, and NaN voxels.
wide = (r * 613 - 92080).astype(np.float32)
wide[3, 4, 1] = wide[5, 6, 2] = wide[7, 8, 3] = np.nan
nifti("float_nan.nii", wide)
nifti("int32_wide.nii", (r * 613 - 92080).astype(np.int32))
# Whole floats within 16 bits read as they always have: exactly.
nifti("float_whole.nii", (r * 7 - 1500).astype(np.float32))
# A negative scl_slope (bytes 112 and 116, after nibabel's save).
nifti("slope_negative.nii", (r * 3 - 700).astype(np.int16), pokes=[(112, "<ff", (-1.0, 0.0))])
nifti("slope_negative_half.nii", (r * 3 - 700).astype(np.int16), pokes=[(112, "<ff", (-0.5, 100.0))])
nifti("slope_negative_uint16.nii", (r * 50).astype(np.uint16), pokes=[(112, "<ff", (-2.0, 10.0))])

# A bitpix that does not fit the datatype (bytes 72, after nibabel's save):
# nibabel reads the samples as the datatype gives them.
nifti("bitpix_low.nii", (r * 3 - 700).astype(np.int16), pokes=[(72, "<h", (8,))])
nifti("bitpix_float16.nii", (r * 7 - 1500).astype(np.float32), pokes=[(72, "<h", (16,))])
nifti("bitpix_high.nii", (r * 3 - 700).astype(np.int16), pokes=[(72, "<h", (32,))])
# Signed bytes, and bytes under a negative scl_slope.
nifti("int8.nii", (r % 256 - 128).astype(np.int8))
nifti("uint8_slope_negative.nii", (r % 256).astype(np.uint8), pokes=[(112, "<ff", (-1.0, 0.0))])
nifti("int8_slope_negative.nii", (r % 256 - 128).astype(np.int8), pokes=[(112, "<ff", (-0.5, 10.0))])


# The samples further on than nibabel puts them (vox_offset 1024, bytes 108,
# the gap filled), and a fourth dimension of one (dim[0] 4).
nifti("vox_offset_1024.nii", (r * 3 - 700).astype(np.int16), truth=False)
with open(os.path.join(out, "vox_offset_1024.nii"), "rb") as f_:
    raw = f_.read()
with open(os.path.join(out, "vox_offset_1024.nii"), "wb") as f_:
    f_.write(raw[:108] + struct.pack("<f", 1024.0) + raw[112:352] + bytes(range(256)) * 2 + bytes(160) + raw[352:])
nifti_truth("vox_offset_1024.nii")
nifti("dims_four_of_one.nii", (r * 3 - 700).astype(np.int16)[..., None])


def sform_alone(name, sform, zooms, truth=True):
    """The sform alone (qform code 0), pixdim as zooms: nibabel's set_sform
    leaves pixdim as it was."""
    hdr = nib.Nifti1Header()
    hdr.set_data_dtype(np.int16)
    hdr.set_data_shape((W, H, D))
    hdr.set_zooms(zooms)
    hdr.set_xyzt_units("mm")
    hdr.set_slope_inter(1, 0)
    hdr.set_qform(None, code=0)
    hdr.set_sform(sform, code=1)
    nib.save(nib.Nifti1Image(r.astype(np.int16), None, header=hdr), os.path.join(out, name))
    if truth:
        nifti_truth(name)


# An sform alone (qform code 0), turned 30 degrees about z and 10 about x,
# with the pixdim nibabel's set_sform leaves: the voxel sizes of the
# affine the image was made with.
c, s = np.cos(np.radians(30)), np.sin(np.radians(30))
cx_, sx_ = np.cos(np.radians(10)), np.sin(np.radians(10))
turn = np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]]) @ np.array([[1, 0, 0], [0, cx_, -sx_], [0, sx_, cx_]])
sform = np.eye(4)
sform[:3, :3] = turn @ np.diag([0.7, 1.3, 2.5])
sform[:3, 3] = [-20, 14, 33]
sform_alone("sform_only.nii", sform, (0.8, 0.9, 2.0))


# Lengths in micrometres and in metres: pixdim, the sform and the qform in
# those units.
def nifti_units(name, unit, per_mm):
    a = np.diag([0.8 * per_mm, 0.9 * per_mm, 2.0 * per_mm, 1.0])
    a[:3, 3] = [5 * per_mm, -7 * per_mm, 12 * per_mm]
    img = nib.Nifti1Image(r.astype(np.int16), a)
    img.set_qform(a, code=1)
    img.set_sform(a, code=1)
    img.header.set_slope_inter(1, 0)
    img.header.set_xyzt_units(unit, "sec")
    nib.save(img, os.path.join(out, name))
    nifti_truth(name)


nifti_units("units_micron.nii", "micron", 1000.0)
nifti_units("units_metre.nii", "meter", 0.001)

# An sform alone whose rows and columns of pixels are not at right angles.
shear = np.diag([0.8, 0.9, 2.0, 1.0])
shear[0, 1] = 0.3
sform_alone("sform_shear_in_slice.nii", shear, (0.8, 0.9, 2.0), truth=False)

# Sound files refused before for their spelling alone: a fifth dimension of
# one as well, and names in capitals or in mixed case (a compressed file, a
# pair, whose data file takes the header's case).
nifti("dims_five_of_one.nii", (r * 3 - 700).astype(np.int16)[..., None, None])
nifti("upper_gz.nii.gz", (r * 3 - 700).astype(np.int16))
os.rename(os.path.join(out, "upper_gz.nii.gz"), os.path.join(out, "UPPER.NII.GZ"))
for suffix in (".truth", ".centres.truth"):
    os.rename(os.path.join(out, "upper_gz.nii.gz" + suffix), os.path.join(out, "UPPER.NII.GZ" + suffix))



def two_members(name, data):
    """A compressed NIfTI file of two gzip members, as `cat a.gz b.gz` joins
    them: the file's bytes cut inside a slice, each part compressed apart."""
    nifti(name[:-3], data, truth=False)
    with open(os.path.join(out, name[:-3]), "rb") as f_:
        raw = f_.read()
    os.remove(os.path.join(out, name[:-3]))
    cut = 352 + 2 * W * H * data.itemsize + 37
    with open(os.path.join(out, name), "wb") as f_:
        f_.write(gzip.compress(raw[:cut], mtime=0) + gzip.compress(raw[cut:], mtime=0))
    assert np.array_equal(nib.load(os.path.join(out, name)).get_fdata(), data), name
    nifti_truth(name)


two_members("two_members.nii.gz", (r * 3 - 700).astype(np.int16))
two_members("two_members_float.nii.gz", ((r - 300) * 1.25).astype(np.float32))


def nifti_pair(name, data, data_name):
    """A NIfTI pair by nibabel, its header and data file then named name
    and data_name."""
    img = nib.Nifti1Pair(data, np.diag([0.8, 0.9, 2.0, 1.0]))
    img.set_qform(img.affine, code=1)
    img.set_sform(img.affine, code=1)
    img.header.set_xyzt_units("mm")
    img.header.set_slope_inter(1, 0)
    nib.save(img, os.path.join(out, "pair_made.hdr"))
    nifti_truth("pair_made.hdr")
    for made, given in (("pair_made.hdr", name), ("pair_made.img", data_name)):
        os.rename(os.path.join(out, made), os.path.join(out, given))
    for suffix in (".truth", ".centres.truth"):
        os.rename(os.path.join(out, "pair_made.hdr" + suffix), os.path.join(out, name + suffix))


nifti_pair("PAIR.HDR", (r * 3 - 700).astype(np.int16), "PAIR.IMG")
nifti_pair("Mixed.Hdr", (r * 5 - 300).astype(np.int16), "Mixed.Img")
nifti_pair("lower_data.HDR", (r * 2 - 100).astype(np.int16), "lower_data.img")


# NIfTI and Analyze files no reading here takes, each refused naming the
# field and its value (NAME.refused holds the warning, %s standing for the
# file's name): big-endian files, a compressed pair, an Analyze header as
# nibabel writes it (extents 0), types that are not read (also a colour
# type), and axes beyond the third that are not of one sample (a vector).
def nifti_refused(name, message):
    with open(os.path.join(out, name + ".refused"), "w") as f_:
        f_.write(message)


big = nib.Nifti1Header(endianness=">")
for name in ("big_endian.nii", "big_endian.nii.gz"):
    nib.save(nib.Nifti1Image((r * 3 - 700).astype(np.int16), np.eye(4), header=big), os.path.join(out, name))
    assert open(os.path.join(out, name), "rb").read(4) != b"\x5c\x01\x00\x00"
    nifti_refused(name, "The NIfTI or Analyze file '%s' gives sizeof_hdr 348 in big-endian byte order: Kelmorant reads "
                  "NIfTI and Analyze files in little-endian byte order only.")
nib.save(nib.Nifti1Pair((r * 3 - 700).astype(np.int16), np.eye(4)), os.path.join(out, "pair_gz.hdr.gz"))
assert os.path.exists(os.path.join(out, "pair_gz.img.gz"))
nifti_refused("pair_gz.hdr.gz", "The NIfTI or Analyze file '%s' is compressed and gives magic 'ni1', the header of "
              "a pair whose data lie in a file of their own: Kelmorant reads such headers and data files "
              "uncompressed only.")
nib.save(nib.AnalyzeImage((r * 3 - 700).astype(np.int16), np.eye(4)), os.path.join(out, "analyze_zero.hdr"))
nifti_refused("analyze_zero.hdr", "The NIfTI or Analyze file '%s' gives extents 0 and no NIfTI magic: Kelmorant reads "
              "Analyze 7.5 headers of extents 16384 (and regular 'r') and NIfTI headers with their magic only.")
TYPES = ("The NIfTI or Analyze file '%%s' gives datatype %s: Kelmorant reads the datatypes 2, 4, 8, 16, 256 and 512 "
         "(whole numbers of 8, 16 or 32 bits, and 32-bit floats) only.")
nifti("float64.nii", (r * 0.5).astype(np.float64), truth=False)
nifti_refused("float64.nii", TYPES % "64 (64-bit floats)")
nifti("complex.nii", (r + 1j * r).astype(np.complex64), truth=False)
nifti_refused("complex.nii", TYPES % "32 (complex numbers)")
nifti("rgb24.nii", np.zeros((W, H, D), dtype=[("R", "u1"), ("G", "u1"), ("B", "u1")]), truth=False)
nifti_refused("rgb24.nii", TYPES % "128 (RGB colours)")
nifti("dims_four_of_two.nii", np.stack([(r * 3 - 700).astype(np.int16)] * 2, axis=-1), truth=False)
nifti_refused("dims_four_of_two.nii", "The NIfTI or Analyze file '%s' gives dim[0] 4 with dim[4] 2: its axis 4 is no "
              "axis in space, and Kelmorant reads volumes of three axes in space only.")
vector = nib.Nifti1Image(np.stack([r.astype(np.float32)] * 3, axis=-1)[:, :, :, None, :], np.eye(4))
vector.header.set_intent("vector")
nib.save(vector, os.path.join(out, "vector.nii"))
nifti_refused("vector.nii", "The NIfTI or Analyze file '%s' gives dim[0] 5 with dim[5] 3: its axis 5 is no axis in "
              "space, and Kelmorant reads volumes of three axes in space only.")
nifti("flat.nii", (r * 3 - 700).astype(np.int16)[:, :, 0], truth=False)
nifti_refused("flat.nii", "The NIfTI or Analyze file '%s' gives dim[0] 2: Kelmorant reads volumes of three axes in "
              "space only.")

# --- DICOM -----------------------------------------------------------------

DW, DH, DD = 12, 10, 4
MR, CT, PET, ENH_MR = ("1.2.840.10008.5.1.4.1.1.4", "1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.5.1.4.1.1.128",
                       "1.2.840.10008.5.1.4.1.1.4.1")
SPACING = ["0.9", "0.8"]  # rows apart, columns apart (mm)
series_count = [0]


def dicom_centres(positions, rows, cols):
    """Every pixel centre of frames placed at positions with row direction rows
    and column direction cols (frame, row, column order)."""
    dr, dc = float(SPACING[0]), float(SPACING[1])
    j, i = np.mgrid[0:DH, 0:DW]
    out_ = []
    for p in positions:
        pts = np.asarray(p, float)[None, None, :] + (i[..., None] * dc) * np.asarray(rows, float) + (
            j[..., None] * dr) * np.asarray(cols, float)
        out_.append(pts.reshape(-1, 3))
    return np.concatenate(out_)


def stored_frame(k, signed=False):
    j, i = np.mgrid[0:DH, 0:DW]
    v = 5 * i + 60 * j + 700 * k + rng.integers(0, 5, (DH, DW))
    v[0, 0] = 3  # corners that differ: no background guess
    v[-1, -1] = 9
    return (v - 2000 if signed else v).astype(np.int16 if signed else np.uint16)


def stored_frame8(k):
    j, i = np.mgrid[0:DH, 0:DW]
    v = (3 * i + 17 * j + 50 * k + rng.integers(0, 5, (DH, DW))) % 256
    v[0, 0] = 3
    v[-1, -1] = 9
    return v.astype(np.uint8)


def modality_values(ds):
    """pydicom's modality LUT or rescale of the file's pixels. pydicom looks
    up tables of 8 or 16 bits only; the lookup is the same for any width of
    entry, so a table of other bits is looked up as one of 16."""
    if "ModalityLUTSequence" not in ds or ds.ModalityLUTSequence[0].LUTDescriptor[2] in (8, 16):
        return apply_modality_lut(ds.pixel_array, ds).astype(float)
    item = ds.ModalityLUTSequence[0]
    given = list(item.LUTDescriptor)
    item.LUTDescriptor = [given[0], given[1], 16]
    values = apply_modality_lut(ds.pixel_array, ds).astype(float)
    item.LUTDescriptor = given
    return values


def dicom_series(name, modality, sop, scales, signed=False, orientation=("1", "0", "0", "0", "1", "0"),
                 pixels=None, edit=None, truth=True):
    """Four single-frame files name/IM0001.dcm ... one series; scales: the
    (slope, intercept) of each file, None for none; pixels(k): the stored
    frame k, stored_frame's by default; edit(ds, k): changes to file k."""
    series_count[0] += 1
    uid = ROOT + ".109.%d" % series_count[0]
    os.makedirs(os.path.join(out, name), exist_ok=True)
    values, positions = [], []
    for k in range(DD):
        ds = base(sop, modality, uid, k + 1, DH, DW, name)
        set_pixels(ds, pixels(k) if pixels else stored_frame(k, signed), signed)
        if edit:
            edit(ds, k)
        ds.PixelSpacing = SPACING
        ds.SliceThickness = "2"
        positions.append([4.0, -6.0, 2.0 * k])
        ds.ImagePositionPatient = ["4", "-6", "%g" % (2.0 * k)]
        ds.ImageOrientationPatient = list(orientation)
        if scales[k] is not None:
            ds.RescaleSlope = "%g" % scales[k][0]
            ds.RescaleIntercept = "%g" % scales[k][1]
        ds.save_as(os.path.join(out, name, "IM%04d.dcm" % (k + 1)), write_like_original=False)
        if truth:
            values.append(modality_values(ds))
    first = name + "/IM0001.dcm"
    if truth:
        write(first, ".truth", np.concatenate([v.ravel() for v in values]))
    return first, positions


def series_centres(first, positions, rows=(1, 0, 0), cols=(0, 1, 0)):
    write(first, ".centres.truth", dicom_centres(positions, rows, cols))


f, p = dicom_series("pet", "PT", PET, [(1, 0), (2, 0), (0.5, 0), (1.5, 0)])
series_centres(f, p)
f, p = dicom_series("mr_intercepts", "MR", MR, [(1, -100), (1, 0), (1, 250), (1, -37)])
series_centres(f, p)
f, p = dicom_series("ct_one_half", "CT", CT, [(1, -1024), (1, -1024), (0.5, -1024), (1, -1024)], signed=True)
series_centres(f, p)
# Slopes whose values share no common step, beyond what 16 bits hold whole.
f, p = dicom_series("pet_spread", "PT", PET, [(1, 0), (0.37, 0), (2.9, -5000), (1.1, 17.5)])
series_centres(f, p)

# Enhanced MR files of four frames whose rescale is in the per-frame groups
# (later, also 8 bits stored, and an Image Position (Patient) at the top
# level beside the per-frame positions, which place the frames).
def enhanced(name, frames, rescales, top_position=None):
    series_count[0] += 1
    ds = base(ENH_MR, "MR", ROOT + ".109.%d" % (100 + series_count[0]), 1, DH, DW, name)
    set_pixels(ds, frames, False)
    ds.NumberOfFrames = DD
    if top_position:
        ds.ImagePositionPatient = top_position
        ds.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
    shared = Dataset()
    pm = Dataset()
    pm.PixelSpacing = SPACING
    pm.SliceThickness = "2"
    shared.PixelMeasuresSequence = Sequence([pm])
    po = Dataset()
    po.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
    shared.PlaneOrientationSequence = Sequence([po])
    per, values, positions = [], [], []
    for k, (slope, inter) in enumerate(rescales):
        fg = Dataset()
        pp = Dataset()
        pp.ImagePositionPatient = ["4", "-6", "%g" % (2.0 * k)]
        positions.append([4.0, -6.0, 2.0 * k])
        fg.PlanePositionSequence = Sequence([pp])
        pvt = Dataset()
        pvt.RescaleIntercept = "%g" % inter
        pvt.RescaleSlope = "%g" % slope
        pvt.RescaleType = "US"
        fg.PixelValueTransformationSequence = Sequence([pvt])
        per.append(fg)
        values.append(apply_modality_lut(frames[k].astype(float), pvt))
    ds.SharedFunctionalGroupsSequence = Sequence([shared])
    ds.PerFrameFunctionalGroupsSequence = Sequence(per)
    ds.save_as(os.path.join(out, name), write_like_original=False)
    write(name, ".truth", np.concatenate([v.ravel() for v in values]))
    write(name, ".centres.truth", dicom_centres(positions, (1, 0, 0), (0, 1, 0)))


enhanced("per_frame_rescale.dcm", np.stack([stored_frame(k) for k in range(DD)]),
         [(1, 0), (2, 10), (0.5, -20), (3, 5)])


# 12 bits stored, with other data in the four bits above them.
def bits_stored(name, signed):
    series_count[0] += 1
    uid = ROOT + ".109.%d" % series_count[0]
    os.makedirs(os.path.join(out, name), exist_ok=True)
    values, positions = [], []
    for k in range(DD):
        ds = base(MR, "MR", uid, k + 1, DH, DW, name)
        j, i = np.mgrid[0:DH, 0:DW]
        v = (37 * i + 301 * j + 911 * k) % 4096  # 12-bit patterns
        if signed:
            v = v - 2048  # -2048 .. 2047
            v[2, 3] = -2000
        garbage = rng.integers(0, 16, (DH, DW)) << 12
        garbage[0, 0] = 10 << 12  # 0 with 0xA000 above it
        word = ((v & 0xFFF) | garbage).astype(np.uint16)
        ds.BitsAllocated = 16
        ds.BitsStored = 12
        ds.HighBit = 11
        ds.PixelRepresentation = 1 if signed else 0
        ds.PixelData = word.astype("<u2").tobytes()
        ds.PixelSpacing = SPACING
        ds.ImagePositionPatient = ["4", "-6", "%g" % (2.0 * k)]
        ds.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
        positions.append([4.0, -6.0, 2.0 * k])
        path = os.path.join(out, name, "IM%04d.dcm" % (k + 1))
        ds.save_as(path, write_like_original=False)
        reader = gdcm.ImageReader()
        reader.SetFileName(path)
        assert reader.Read()
        raw = reader.GetImage().GetBuffer().encode("utf-8", "surrogateescape")
        values.append(np.frombuffer(raw, dtype="<i2" if signed else "<u2").astype(float))
    first = name + "/IM0001.dcm"
    write(first, ".truth", np.concatenate(values))
    series_centres(first, positions)


bits_stored("bits12_unsigned", False)
bits_stored("bits12_signed", True)


def gdcm_series(source, name, option):
    """The series `source` as GDCM's gdcmconv `option` writes it, with its truths."""
    os.makedirs(os.path.join(out, name), exist_ok=True)
    for k in range(DD):
        file = "IM%04d.dcm" % (k + 1)
        subprocess.run(["gdcmconv", option, os.path.join(out, source, file), os.path.join(out, name, file)],
                       check=True)
    for suffix in (".truth", ".centres.truth"):
        shutil.copy(os.path.join(out, source, "IM0001.dcm" + suffix), os.path.join(out, name, "IM0001.dcm" + suffix))


# The signed series as GDCM compresses it, lossless JPEG of 12-bit precision.
gdcm_series("bits12_signed", "bits12_signed_jpeg", "-J")

# Broken Image Orientation (Patient): every frame's centres as rows along x
# and columns along y would place them, at the positions given.
for name, orientation in [("orientation_zero", ["0"] * 6), ("orientation_rows_are_columns", ["1", "0", "0"] * 2),
                          ("orientation_nan", ["nan"] * 6)]:
    f, p = dicom_series(name, "MR", MR, [None] * DD, orientation=orientation)
    series_centres(f, p)


# Stored values through a Modality LUT Sequence (no rescale): 16 bits stored
# with a 12-bit table whose first entry maps stored 150 (values before it
# take the first entry, after its end the last), signed values with a table
# from -2048 (its descriptor signed, its data US), and 8 bits stored with a
# 12-bit table.
def with_lut(entries, first, bits, data, descriptor_vr="US", data_vr="OW"):
    def edit(ds, k):
        item = Dataset()
        item.add(DataElement(0x00283002, descriptor_vr, [entries, first, bits]))
        item.ModalityLUTType = "HU"
        if data_vr == "OW":
            item.add(DataElement(0x00283006, "OW", np.asarray(data, "<u2").tobytes()))
        else:
            item.add(DataElement(0x00283006, "US", [int(x) for x in data]))
        ds.ModalityLUTSequence = Sequence([item])
    return edit


f, p = dicom_series("lut16", "CT", CT, [None] * DD,
                    edit=with_lut(2500, 150, 12, np.round(4095 * (np.arange(2500) / 2499) ** 0.6)))
series_centres(f, p)
f, p = dicom_series("lut16_signed", "CT", CT, [None] * DD, signed=True,
                    edit=with_lut(4096, -2048, 16, (np.arange(4096) * 37) % 65536, "SS", "US"))
series_centres(f, p)
f, p = dicom_series("lut8", "MR", MR, [None] * DD, pixels=stored_frame8,
                    edit=with_lut(256, 0, 12, (np.arange(256) ** 2) % 4096))
series_centres(f, p)

# 8 bits stored, each file with a rescale of its own, uncompressed and as
# GDCM's RLE.
f, p = dicom_series("eight_bit_scales", "PT", PET, [(1, 0), (2, 0), (0.5, -10), (1, 5)], pixels=stored_frame8)
series_centres(f, p)
gdcm_series("eight_bit_scales", "eight_bit_scales_rle", "--rle")


enhanced("eight_bit_per_frame.dcm", np.stack([stored_frame8(k) for k in range(DD)]),
         [(1, 0), (2, 10), (0.5, -20), (3, 5)])
enhanced("positions_both.dcm", np.stack([stored_frame(k) for k in range(DD)]), [(1, 0)] * DD,
         top_position=["0", "0", "100"])


# Colour pixels pixel by pixel and plane by plane (read as the mean of their
# three samples, rounded down), and MONOCHROME1 grey (values as stored).
def colour_frame(k):
    return np.stack([stored_frame8(k), stored_frame8(k)[::-1], stored_frame8(k) * 7 % 256], axis=-1).astype(np.uint8)


def rgb(planar):
    def edit(ds, k):
        ds.SamplesPerPixel = 3
        ds.PlanarConfiguration = planar
        ds.PhotometricInterpretation = "RGB"
        frame = colour_frames[k]
        ds.PixelData = (frame.transpose(2, 0, 1) if planar else frame).tobytes()
    return edit


for name, planar in [("rgb_pixels", 0), ("rgb_planes", 1)]:
    colour_frames = [colour_frame(k) for k in range(DD)]
    f, p = dicom_series(name, "OT", MR, [None] * DD, pixels=stored_frame8, edit=rgb(planar), truth=False)
    grey = []
    for k in range(DD):
        read = dcmread(os.path.join(out, name, "IM%04d.dcm" % (k + 1))).pixel_array
        assert np.array_equal(read, colour_frames[k]), name
        grey.append(read.astype(np.int64).sum(axis=2) // 3)
    write(f, ".truth", np.concatenate([g.ravel() for g in grey]))
    series_centres(f, p)


def monochrome1(ds, k):
    ds.PhotometricInterpretation = "MONOCHROME1"


f, p = dicom_series("monochrome1", "MR", MR, [None] * DD, edit=monochrome1)
series_centres(f, p)


# Pixel descriptions no reading honours, refused naming the field: stored
# bits under a High Bit above them, colour indices, YBR colours stored as
# they are, and a Modality LUT whose data the descriptor does not describe.
def refused(first, message):
    with open(os.path.join(out, first + ".refused"), "w") as f_:
        f_.write(message)


def high_bit(ds, k):
    ds.BitsStored, ds.HighBit = 12, 15


dicom_series("high_bit", "MR", MR, [None] * DD, edit=high_bit, truth=False)
refused("high_bit/IM0001.dcm", "The DICOM file %s gives a High Bit of 15 with 12 bits stored: Kelmorant reads stored "
        "bits that begin at the lowest bit only, under a High Bit of 11.")
dicom_series("bits32", "MR", MR, [None] * DD, pixels=lambda k: stored_frame(k).astype(np.uint32), truth=False)
refused("bits32/IM0001.dcm", "The DICOM file %s gives Bits Allocated 32: Kelmorant reads DICOM pixels of 8 or 16 bits "
        "allocated only.")


def colour(photometric):
    def edit(ds, k):
        rgb = np.stack([stored_frame8(k)] * 3, axis=-1)
        ds.SamplesPerPixel = 3
        ds.PlanarConfiguration = 0
        ds.PhotometricInterpretation = photometric
        ds.PixelData = rgb.tobytes()
    return edit


dicom_series("ybr_full", "OT", MR, [None] * DD, pixels=stored_frame8, edit=colour("YBR_FULL"), truth=False)
refused("ybr_full/IM0001.dcm", "The DICOM file %s gives a Photometric Interpretation of 'YBR_FULL' for uncompressed "
        "pixels: Kelmorant reads such colour pixels in RGB only.")


def palette(ds, k):
    ds.PhotometricInterpretation = "PALETTE COLOR"
    for tag in (0x00281101, 0x00281102, 0x00281103):
        ds.add(DataElement(tag, "US", [256, 0, 16]))
    for tag in (0x00281201, 0x00281202, 0x00281203):
        ds.add(DataElement(tag, "OW", (np.arange(256, dtype="<u2") * 257).tobytes()))


dicom_series("palette", "OT", MR, [None] * DD, pixels=stored_frame8, edit=palette, truth=False)
refused("palette/IM0001.dcm", "The DICOM file %s gives a Photometric Interpretation of 'PALETTE COLOR': its pixels "
        "are indices into a colour table, which Kelmorant does not read.")
dicom_series("lut_short", "CT", CT, [None] * DD, edit=with_lut(4096, 0, 12, np.arange(100)), truth=False)
refused("lut_short/IM0001.dcm", "The DICOM file %s gives a Modality LUT Sequence whose LUT Descriptor, '4096\\0\\12', "
        "does not describe its LUT Data of 200 bytes: its data values cannot be read.")


# A Pixel Padding Range Limit: every stored value from the Pixel Padding
# Value to it (either way round) is padding, as the padding value is. In CT
# data padding reads as air (-1000) when the padding value means more, else
# as the padding value does; elsewhere as the padding value.
def padded_series(name, modality, sop, rescale, signed, padding, limit, bits=16):
    lo, hi = min(padding, limit), max(padding, limit)

    def pixels(k):
        if bits == 16:
            v = stored_frame(k, signed).astype(np.int64)
        else:
            v = stored_frame8(k).astype(np.int64) - (128 if signed else 0)
        # Padding at the value, the limit and between them; tissue just outside.
        v[2, 3], v[4, 5], v[6, 7], v[8, 9] = padding, limit, (lo + hi) // 2, lo + (k + 1) % max(hi - lo, 1)
        v[3, 3], v[5, 5] = lo - 1, hi + 1
        return v.astype({(16, True): np.int16, (16, False): np.uint16, (8, True): np.int8,
                         (8, False): np.uint8}[(bits, signed)])

    def edit(ds, k):
        vr = "SS" if signed else "US"
        ds.add(DataElement(0x00280120, vr, padding))
        ds.add(DataElement(0x00280121, vr, limit))

    first, positions = dicom_series(name, modality, sop, [rescale] * DD, signed=signed, pixels=pixels, edit=edit,
                                    truth=False)
    values = []
    for k in range(DD):
        ds = dcmread(os.path.join(out, name, "IM%04d.dcm" % (k + 1)))
        stored = ds.pixel_array.astype(np.int64)
        v = apply_modality_lut(ds.pixel_array, ds).astype(float)
        padded = rescale[0] * padding + rescale[1]
        if modality == "CT" and padded > -1000:
            padded = -1000.0
        v[(stored >= lo) & (stored <= hi)] = padded
        values.append(v)
    write(first, ".truth", np.concatenate([v.ravel() for v in values]))
    series_centres(first, positions)


padded_series("padding_range_signed", "CT", CT, (1, -1024), True, -2000, -1100)
padded_series("padding_range_low", "CT", CT, (1, -1024), False, 0, 30)
padded_series("padding_range_high", "CT", CT, (1, -1024), False, 3000, 2900)
padded_series("padding_range_mr", "MR", MR, (1, 0), False, 5, 9)
# The same on 8-bit pixels: CT padding that means more than air, and below
# it, signed; elsewhere.
padded_series("padding_range_8bit", "CT", CT, (1, -1024), False, 200, 180, bits=8)
padded_series("padding_range_8bit_signed", "CT", CT, (1, -1000), True, -100, -120, bits=8)
padded_series("padding_range_8bit_mr", "MR", MR, (1, 0), False, 5, 9, bits=8)


# Pixels no reading here takes, refused naming the field and its value:
# data elements deflated, float pixel data, lossy JPEG of 12 bits (extended
# and progressive, by dcmtk), JPEG-LS (dcmtk), 16-bit RLE (dcmtk) and four
# samples a pixel.
def deflated(ds, k):
    ds.file_meta.TransferSyntaxUID = "1.2.840.10008.1.2.1.99"


dicom_series("deflated", "MR", MR, [None] * DD, edit=deflated, truth=False)
with open(os.path.join(out, "deflated", "IM0001.dcm"), "rb") as f_:
    assert b"1.2.840.10008.1.2.1.99" in f_.read(400)
assert dcmread(os.path.join(out, "deflated", "IM0001.dcm")).Rows == DH
refused("deflated/IM0001.dcm", "The DICOM file %s gives Transfer Syntax UID 1.2.840.10008.1.2.1.99 (Deflated Explicit "
        "VR Little Endian): Kelmorant reads DICOM files whose data elements are not compressed only.")


def float_pixels(ds, k):
    del ds.PixelData
    ds.BitsAllocated = 32
    del ds.BitsStored, ds.HighBit, ds.PixelRepresentation
    ds.FloatPixelData = (stored_frame(k).astype("<f4") / 4).tobytes()


dicom_series("float_pixels", "MR", MR, [None] * DD, edit=float_pixels, truth=False)
refused("float_pixels/IM0001.dcm", "The DICOM file %s gives Float Pixel Data (7FE0,0008): Kelmorant reads pixels of "
        "whole numbers in Pixel Data (7FE0,0010) only.")


def twelve_bits(ds, k):
    ds.BitsStored, ds.HighBit = 12, 11


dicom_series("twelve_bits", "MR", MR, [None] * DD, edit=twelve_bits, truth=False)


def dcmtk_series(source, name, command, syntax):
    os.makedirs(os.path.join(out, name), exist_ok=True)
    for k in range(DD):
        file = "IM%04d.dcm" % (k + 1)
        subprocess.run(command + [os.path.join(out, source, file), os.path.join(out, name, file)], check=True)
    assert dcmread(os.path.join(out, name, "IM0001.dcm")).file_meta.TransferSyntaxUID == syntax, name


dcmtk_series("twelve_bits", "jpeg12_extended", ["dcmcjpeg", "+ee"], "1.2.840.10008.1.2.4.51")
refused("jpeg12_extended/IM0001.dcm", "The DICOM file %s gives Transfer Syntax UID 1.2.840.10008.1.2.4.51 (JPEG "
        "Extended) with 12 bits stored: Kelmorant reads lossy JPEG pixels of 8 bits only.")
dcmtk_series("twelve_bits", "jpeg12_progressive", ["dcmcjpeg", "+ep"], "1.2.840.10008.1.2.4.55")
refused("jpeg12_progressive/IM0001.dcm", "The DICOM file %s gives Transfer Syntax UID 1.2.840.10008.1.2.4.55 (JPEG "
        "Full Progression) with 12 bits stored: Kelmorant reads lossy JPEG pixels of 8 bits only.")
dcmtk_series("twelve_bits", "jpeg_ls", ["dcmcjpls"], "1.2.840.10008.1.2.4.80")
refused("jpeg_ls/IM0001.dcm", "The DICOM file %s gives Transfer Syntax UID 1.2.840.10008.1.2.4.80 (JPEG-LS Lossless): "
        "Kelmorant does not read JPEG-LS pixels.")
dcmtk_series("twelve_bits", "rle16", ["dcmcrle"], "1.2.840.10008.1.2.5")
refused("rle16/IM0001.dcm", "The DICOM file %s gives Transfer Syntax UID 1.2.840.10008.1.2.5 (RLE Lossless) with Bits "
        "Allocated 16: Kelmorant reads RLE pixels of 8 bits allocated only.")
shutil.rmtree(os.path.join(out, "twelve_bits"))


def four_samples(ds, k):
    ds.SamplesPerPixel = 4
    ds.PlanarConfiguration = 0
    ds.PhotometricInterpretation = "ARGB"
    ds.PixelData = np.stack([stored_frame8(k)] * 4, axis=-1).tobytes()


dicom_series("four_samples", "OT", MR, [None] * DD, pixels=stored_frame8, edit=four_samples, truth=False)
refused("four_samples/IM0001.dcm", "The DICOM file %s gives Samples per Pixel 4: Kelmorant reads DICOM pixels of one "
        "sample (grey) or three (colour) only.")

# Single files of colour samples, to open on their own: three samples read
# as their mean, four refused.
for series in ("rgb_pixels", "four_samples"):
    shutil.copy(os.path.join(out, series, "IM0001.dcm"), os.path.join(out, series + ".dcm"))


# Pixels no decoder here takes, under transfer syntaxes outside those named
# above: encapsulated uncompressed (refused by name as the data set is read),
# JPEG 2000 Part 2, the retired lossless JPEG process 15 and a UID no
# standard gives, each holding fragments no decoder reads (the frame's bytes
# as they are); and uncompressed pixel data shorter than the frame. Each is
# named once a load, with the UID or the lengths.
def encapsulated(syntax):
    def edit(ds, k):
        ds.file_meta.TransferSyntaxUID = syntax
        ds.PixelData = encapsulate([stored_frame(k).tobytes()])
        ds["PixelData"].VR = "OB"
        ds["PixelData"].is_undefined_length = True
    return edit


for name, syntax, said in [
        ("encapsulated_uncompressed", "1.2.840.10008.1.2.1.98", None),
        ("jpeg2000_part2_lossless", "1.2.840.10008.1.2.4.92",
         "JPEG 2000 Part 2 Multi-component Image Compression (Lossless Only)"),
        ("jpeg2000_part2", "1.2.840.10008.1.2.4.93", "JPEG 2000 Part 2 Multi-component Image Compression"),
        ("jpeg_process15", "1.2.840.10008.1.2.4.58", "JPEG Lossless, Non-Hierarchical, Process 15 (retired)"),
        ("syntax_unknown", ROOT + ".77.1", "a transfer syntax Kelmorant does not know")]:
    dicom_series(name, "MR", MR, [None] * DD, edit=encapsulated(syntax), truth=False)
    with open(os.path.join(out, name, "IM0001.dcm"), "rb") as f_:
        assert syntax.encode() in f_.read(400), name
    ds_ = dcmread(os.path.join(out, name, "IM0001.dcm"))
    assert ds_.file_meta.TransferSyntaxUID == syntax and ds_.Rows == DH, name
    if said is None:
        refused(name + "/IM0001.dcm", "The DICOM file %s gives Transfer Syntax UID " + syntax + " (Encapsulated "
                "Uncompressed Explicit VR Little Endian): Kelmorant does not read encapsulated uncompressed pixels.")
    else:
        refused(name + "/IM0001.dcm", "The DICOM file %s gives Transfer Syntax UID " + syntax + " (" + said + "): its "
                "compressed pixels could not be decoded into a frame of its Rows (%d) and Columns (%d). Kelmorant "
                "reads RLE and JPEG pixels of one sample or three, and JPEG 2000 pixels of one sample." % (DH, DW))


def cut_pixels(ds, k):
    ds.PixelData = ds.PixelData[:DW * DH]


dicom_series("pixel_data_short", "MR", MR, [None] * DD, edit=cut_pixels, truth=False)
short_ = dcmread(os.path.join(out, "pixel_data_short", "IM0001.dcm"))
assert len(short_.PixelData) == DW * DH and short_.BitsAllocated == 16
refused("pixel_data_short/IM0001.dcm", "The DICOM file %%s holds %d bytes of pixel data, where its Rows (%d), Columns "
        "(%d), Samples per Pixel (1) and Bits Allocated (16) need %d." % (DW * DH, DH, DW, DW * DH * 2))
