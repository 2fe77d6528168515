#!/usr/bin/python3
"""Shape model fixtures for tests/surface/shape_model_*_test.cpp.

Mean meshes written by VTK's vtkPLYWriter with their parameter comments
(AddComment) in ASCII and both binary byte orders, mode files written with
numpy ("<i4" variables, "<u4" modes, "<f4" values) and the values numpy holds,
sub-structure meshes, faulty models, and the cochlear implant reference: the
spiral step and frame and the tube of a one-electrode implant computed here
from the spiral's formula.

    /usr/bin/python3 tests/data/make/make_shape_models.py tests/data/shape_model
"""
import math
import os
import shutil
import sys

import numpy as np
import vtk

out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/shape_model"
if os.path.isdir(out):
    shutil.rmtree(out)
os.makedirs(out)


def path(name):
    return os.path.join(out, name)


def write_ply(name, poly, comments, mode="ascii"):
    w = vtk.vtkPLYWriter()
    w.SetInputData(poly)
    w.SetFileName(path(name))
    for c in comments:
        w.AddComment(c)
    if mode == "ascii":
        w.SetFileTypeToASCII()
    else:
        w.SetFileTypeToBinary()
        if mode == "le":
            w.SetDataByteOrderToLittleEndian()
        else:
            w.SetDataByteOrderToBigEndian()
    w.Write()


def poly_of(points, faces):
    pts = vtk.vtkPoints()
    for p in points:
        pts.InsertNextPoint(*p)
    cells = vtk.vtkCellArray()
    for f in faces:
        cells.InsertNextCell(len(f))
        for i in f:
            cells.InsertCellPoint(i)
    poly = vtk.vtkPolyData()
    poly.SetPoints(pts)
    poly.SetPolys(cells)
    return poly


def write_modes(name, variables, modes, mean, eigen, basis, cut=0):
    data = (np.array([variables], "<i4").tobytes() + np.array([modes], "<u4").tobytes() +
            np.asarray(mean, "<f4").tobytes() + np.asarray(eigen, "<f4").tobytes() +
            np.asarray(basis, "<f4").tobytes())
    with open(path(name), "wb") as f:
        f.write(data[:len(data) - cut] if cut else data)


# --- The model: a squashed sphere, 20 vertices, 36 triangles (mm) ----------
sphere = vtk.vtkSphereSource()
sphere.SetThetaResolution(6)
sphere.SetPhiResolution(5)
sphere.SetRadius(10.0)
sphere.SetCenter(2.0, -1.0, 4.0)
sphere.Update()
transform = vtk.vtkTransform()
transform.Scale(1.0, 0.8, 1.3)
squash = vtk.vtkTransformPolyDataFilter()
squash.SetInputData(sphere.GetOutput())
squash.SetTransform(transform)
squash.Update()
model = squash.GetOutput()
n = model.GetNumberOfPoints()

model_comments = ['FIT_MODEL_LM "apex" 0', 'FIT_MODEL_LM "base" 1', 'FIT_MODEL_LM "side ridge" 7',
                  "LAD sphere radius hint 2.5", 'FIT_MODEL_MS "inner part" elsewhere/inner.ply',
                  'FIT_MODEL_MS "outer part" outer.ply', 'FIT_MODEL_MS "tiny" tiny.ply', "MS_REFLECTED"]
for name, mode in (("model_ascii.ply", "ascii"), ("model_le.ply", "le"), ("model_be.ply", "be")):
    write_ply(name, model, model_comments, mode)

# What VTK holds: the points as the float32 values the writer stores, the triangles.
with open(path("model_expect.txt"), "w") as f:
    f.write("%d %d\n" % (n, model.GetNumberOfPolys()))
    pts = model.GetPoints()
    for i in range(n):
        f.write("%.9g %.9g %.9g\n" % tuple(np.float32(v) for v in pts.GetPoint(i)))
    ids = vtk.vtkIdList()
    polys = model.GetPolys()
    polys.InitTraversal()
    while polys.GetNextCell(ids):
        f.write(" ".join(str(ids.GetId(k)) for k in range(ids.GetNumberOfIds())) + "\n")

# Modes: the mean as VTK has it, three modes.
rng = np.random.default_rng(48)
V, M = 3 * n, 3
mean = np.array([model.GetPoints().GetPoint(i) for i in range(n)], dtype="<f4").reshape(-1)
eigen = np.array([9.5, 2.25, 0.125], dtype="<f4")
basis = rng.normal(size=(V, M)).astype("<f4")
for name in ("model_ascii.ssm", "model_le.ssm", "model_be.ssm"):
    write_modes(name, V, M, mean, eigen, basis)
with open(path("modes_expect.txt"), "w") as f:
    f.write("%d %d\n" % (V, M))
    f.write(" ".join("%.9g" % v for v in mean) + "\n")
    f.write(" ".join("%.9g" % v for v in eigen) + "\n")
    for row in basis:
        f.write(" ".join("%.9g" % v for v in row) + "\n")

# Faulty mode files, each beside a copy of the model the test makes.
write_modes("bad_variables.ssm", V + 3, M, np.zeros(V + 3), eigen, np.zeros((V + 3, M)))
write_modes("one_mode.ssm", V, 1, mean, eigen[:1], basis[:, :1])
write_modes("cut_basis.ssm", V, M, mean, eigen, basis, cut=4)
write_modes("huge_modes.ssm", V, 2 ** 31, mean, [], [])  # claims 2^31 modes, holds none

# --- Sub-structures (mm) ----------------------------------------------------
cube = vtk.vtkCubeSource()
cube.SetXLength(4.0)
cube.SetYLength(6.0)
cube.SetZLength(8.0)
cube.SetCenter(1.0, 2.0, 3.0)
tri = vtk.vtkTriangleFilter()
tri.SetInputConnection(cube.GetOutputPort())
clean = vtk.vtkCleanPolyData()
clean.SetInputConnection(tri.GetOutputPort())
clean.Update()
box = clean.GetOutput()
nb = box.GetNumberOfPoints()
mask = "".join("0" if i % 3 == 0 else "1" for i in range(nb))
write_ply("inner.ply", box, ['RBF_NODES "%s"' % mask, 'LANDMARK "corner" 10 20 30 0 0 1'])
write_ply("outer.ply", box,
          ['RBF_NODES "%s"' % mask[:-1],
           'CLOSED_LANDCURVE "rim" 4', "SEMILANDMARK # 1 2 3 0 0 1", "SEMILANDMARK # 4 5 6 0 0 1",
           "SEMILANDMARK # 7 8 9 0 0 1",
           '_LANDCURVE "ridge" 2', "SEMILANDMARK # 10 0 0 1 0 0", "SEMILANDMARK # 20 0 0 1 0 0",
           '_LANDCURVE "single" 1', "SEMILANDMARK # 5 5 5 0 1 0"])
write_ply("tiny.ply", poly_of([(0, 0, 0), (1, 0, 0)], []), [])
with open(path("box_expect.txt"), "w") as f:
    f.write("%d %d %s\n" % (nb, box.GetNumberOfPolys(), mask))
    for i in range(nb):
        f.write("%.9g %.9g %.9g\n" % tuple(np.float32(v) for v in box.GetPoints().GetPoint(i)))

# --- Faulty models ----------------------------------------------------------
lm = ['FIT_MODEL_LM "a" 0', 'FIT_MODEL_LM "b" 1']
quad = [(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0), (5, 5, 7)]
write_ply("quad_face.ply", poly_of(quad, [(0, 1, 2, 3), (0, 1, 4)]), lm)
write_ply("index_at_count.ply", poly_of(quad, [(0, 1, 4), (1, 2, 5)]), lm)
write_ply("one_landmark.ply", poly_of(quad, [(0, 1, 4)]), ['FIT_MODEL_LM "a" 0', 'FIT_MODEL_LM "b" x'])
write_ply("landmark_outside.ply", poly_of(quad, [(0, 1, 4)]),
          ['FIT_MODEL_LM "a" 0', 'FIT_MODEL_LM "b" 5', 'FIT_MODEL_LM "c" 1', 'FIT_MODEL_LM "d" -1'])
write_ply("no_faces.ply", poly_of(quad, []), lm)
write_ply("crlf_source.ply", poly_of(quad, [(0, 1, 4)]), lm + ["LAD sphere radius hint 3"])
with open(path("crlf_source.ply"), "rb") as f:
    data = f.read()
os.remove(path("crlf_source.ply"))
end = data.index(b"end_header\n") + len(b"end_header\n")
with open(path("crlf.ply"), "wb") as f:
    f.write(data[:end].replace(b"\n", b"\r\n") + data[end:])
write_ply("implant_cleared.ply", poly_of(quad, [(0, 1, 4)]),
          ["implant electrode lengths separations 1.5 0.5", "implant electrode radius 0.3",
           "implant lead radius 0.2", "implant first electrode insertion length 5", "cochlear implant"])
write_ply("implant_short_electrode.ply", poly_of(quad, [(0, 1, 4)]),
          ["cochlear implant", "implant electrode lengths separations 1.5 0.5 0.02 0.5",
           "implant electrode radius 0.3", "implant lead radius 0.2", "implant first electrode insertion length 5"])
write_ply("implant_two.ply", poly_of(quad, [(0, 1, 4)]),
          ["cochlear implant", "implant electrode lengths separations 1.5 0.5 2 -1 1.5 0.7 3",
           "implant electrode radius 0.3", "implant lead radius 0.2", "implant first electrode insertion length 12"])
write_ply("implant_zero.ply", poly_of(quad, [(0, 1, 4)]),
          ["cochlear implant", "implant electrode lengths separations 1.2 0.8",
           "implant electrode radius 0.3", "implant lead radius 0.2", "implant first electrode insertion length 0"])

# --- The implant reference ----------------------------------------------------


def radius(t):
    return 3.457 * math.exp(-0.03824 * t) + 3.746 * math.exp(-0.00131 * t)


def P(t):
    r = radius(t)
    return np.array([r * math.cos(math.radians(t)), r * math.sin(math.radians(t)), 0.00367 * (t - 10.3)])


def spiral(theta, chord):
    tol = 1e-9 * chord
    l = chord
    while True:
        dt = 180 * l / (math.pi * radius(theta))
        d = np.linalg.norm(P(theta + dt) - P(theta))
        if abs(d - chord) > tol:
            l = l * chord / d
        else:
            break
    z = (P(theta + dt) - P(theta)) / d
    x = np.array([-z[1], z[0], 0.0]) / math.hypot(z[0], z[1])
    y = np.cross(z, x)
    return dt, P(theta), x, y, z


dt, o, x, y, z = spiral(0.0, 1.0)
with open(path("spiral_expect.txt"), "w") as f:
    f.write("%.12g\n" % dt)
    for v in (o, x, y, z):
        f.write("%.12g %.12g %.12g\n" % tuple(v))

L, S, re, rl, ins = 1.2, 0.8, 0.3, 0.2, 15.0
write_ply("implant_one.ply", poly_of(quad, [(0, 1, 4)]),
          ["cochlear implant", "implant electrode lengths separations %g %g" % (L, S),
           "implant electrode radius %g" % re, "implant lead radius %g" % rl,
           "implant first electrode insertion length %g" % ins])


def ring_table(r, insertion):
    if r < 20:
        return insertion / 20, rl
    return [(0.01, rl), ((L - 0.02) / 2, re), ((L - 0.02) / 2, re), (0.01, re), (S / 2, rl), (S / 2, rl)][(r - 20) % 6]


def tube(insertion):
    verts = []
    theta = 0.0
    for r in range(26):
        step, R = ring_table(r, insertion)
        dt, o, x, y, z = spiral(theta, step)
        for v in range(12):
            a = math.radians(30 * v)
            verts.append(o + R * math.sin(a) * x + R * math.cos(a) * y)
        theta += dt
    return np.array(verts)


for name, insertion in (("implant_one_expect.txt", ins), ("implant_one_20_expect.txt", 20.0)):
    with open(path(name), "w") as f:
        for v in tube(insertion):
            f.write("%.12g %.12g %.12g\n" % tuple(v))
