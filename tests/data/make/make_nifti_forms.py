#!/usr/bin/python3
"""NIfTI-1 files whose qform and sform are both set, for
tests/volume/nifti_protocol_test.cpp, which runs this at test time into a
folder of its own:

    /usr/bin/python3 tests/data/make/make_nifti_forms.py OUT_DIR

Each is an 8 x 6 x 4 volume of int16 written by nibabel, with voxels of
0.8 x 0.9 x 2.5 mm turned 30 degrees about z and 20 about x:

    agree.nii         both forms from one affine (codes 1 and 1)
    apart_qform.nii   the sform 5 mm off the qform (codes 1 and 1)
    apart_sform.nii   the same with qform code 2 (codes 2 and 1)
    apart_inf.nii     the sform's origin infinitely far off (codes 1 and 1)
    apart_nan.nii     the sform's second axis not a number (codes 1 and 1),
                      written into the saved header, which nibabel refuses
    sform_flat.nii    the sform's third axis in the plane of its first two
                      (codes 1 and 1)
    sheared.nii       the slices sheared 15 degrees along the columns, as a
                      gantry tilt does; nibabel's qform is the nearest rotation

Beside each, NAME.expect holds what the format's rules place the voxels by
(the qform for codes 1 and 1, the sform for codes 2 and 1, the sform of a
sheared stack): the directions of the data axes per unit of voxel size and the
origin, turned from right-anterior-superior to left-posterior-superior.
"""
import math
import os
import struct
import sys

import nibabel as nib
import numpy as np

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def turned(shear=0.0):
    a, b = math.radians(30), math.radians(20)
    rz = np.array([[math.cos(a), -math.sin(a), 0], [math.sin(a), math.cos(a), 0], [0, 0, 1]])
    rx = np.array([[1, 0, 0], [0, math.cos(b), -math.sin(b)], [0, math.sin(b), math.cos(b)]])
    aff = np.eye(4)
    # The shear moves each slice along the columns by tan(shear) per slice.
    steps = np.array([[0.8, 0, 0], [0, 0.9, 2.5 * math.tan(math.radians(shear))], [0, 0, 2.5]])
    aff[:3, :3] = rz @ rx @ steps
    aff[:3, 3] = [12.5, -30.0, 44.0]
    return aff


def write(name, qform, sform, qcode, scode, placed_by):
    data = np.arange(8 * 6 * 4, dtype=np.int16).reshape((8, 6, 4))
    img = nib.Nifti1Image(data, sform)
    img.set_sform(sform, code=scode)
    img.set_qform(qform, code=qcode)
    img.header.set_xyzt_units("mm")
    path = os.path.join(out, name)
    nib.save(img, path)
    header = nib.load(path).header
    assert int(header["qform_code"]) == qcode and int(header["sform_code"]) == scode
    aff = header.get_sform() if placed_by == "sform" else header.get_qform()
    zooms = header.get_zooms()[:3]
    flip = np.diag([-1.0, -1.0, 1.0])
    lines = ["%s %.9f %.9f %.9f" % ((label,) + tuple(flip @ (aff[:3, axis] / zooms[axis])))
             for axis, label in enumerate(("nx", "ny", "nz"))]
    lines.append("offset_mm %.9f %.9f %.9f" % tuple(flip @ aff[:3, 3]))
    with open(path[:-4] + ".expect", "w") as f:
        f.write("\n".join(lines) + "\n")


base = turned()
moved = base.copy()
moved[:3, 3] += [5.0, 0.0, 0.0]
write("agree.nii", base, base, 1, 1, "qform")
write("apart_qform.nii", base, moved, 1, 1, "qform")
write("apart_sform.nii", base, moved, 2, 1, "sform")
far = base.copy()
far[0, 3] = np.inf
write("apart_inf.nii", base, far, 1, 1, "qform")
write("apart_nan.nii", base, base, 1, 1, "qform")
with open(os.path.join(out, "apart_nan.nii"), "r+b") as f:
    f.seek(300)  # srow_y[1]: srow_x, srow_y, srow_z are 4 floats each from byte 280
    f.write(struct.pack("<f", float("nan")))
flat = base.copy()
flat[:3, 2] = flat[:3, 0] + flat[:3, 1]
write("sform_flat.nii", base, flat, 1, 1, "qform")
write("sheared.nii", turned(15), turned(15), 1, 1, "sform")
