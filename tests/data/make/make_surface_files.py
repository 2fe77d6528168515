#!/usr/bin/python3
"""Surface file fixtures for tests/surface/surface_files_test.cpp.

PLY and VRML files written by independent tools (VTK's vtkPLYWriter in ASCII
and both binary byte orders, vtkVRMLExporter, meshio), hand-written PLY files
of every scalar type and of faults, the expected values VTK reads back, and
golden VRML files of a 4-vertex surface written from the layout by hand.

    /usr/bin/python3 tests/data/make/make_surface_files.py tests/data/surface/files
"""
import os
import struct
import sys

import meshio
import numpy as np
import vtk

out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/surface/files"
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


# --- A small sphere through VTK's writers ---------------------------------
sphere = vtk.vtkSphereSource()
sphere.SetThetaResolution(6)
sphere.SetPhiResolution(5)
sphere.SetRadius(12.5)
sphere.SetCenter(1.0, -2.0, 3.0)
sphere.Update()
poly = sphere.GetOutput()

for name, mode in (("vtk_ascii.ply", "ascii"), ("vtk_le.ply", "le"), ("vtk_be.ply", "be")):
    w = vtk.vtkPLYWriter()
    w.SetInputData(poly)
    w.SetFileName(path(name))
    if mode == "ascii":
        w.SetFileTypeToASCII()
    else:
        w.SetFileTypeToBinary()
        if mode == "le":
            w.SetDataByteOrderToLittleEndian()
        else:
            w.SetDataByteOrderToBigEndian()
    w.Write()

# The points and triangles as VTK has them, for the tests to compare with.
with open(path("vtk_sphere_expect.txt"), "w") as f:
    pts = poly.GetPoints()
    f.write("%d %d\n" % (poly.GetNumberOfPoints(), poly.GetNumberOfPolys()))
    for i in range(poly.GetNumberOfPoints()):
        f.write("%.17g %.17g %.17g\n" % pts.GetPoint(i))
    ids = vtk.vtkIdList()
    polys = poly.GetPolys()
    polys.InitTraversal()
    while polys.GetNextCell(ids):
        f.write(" ".join(str(ids.GetId(k)) for k in range(ids.GetNumberOfIds())) + "\n")

mapper = vtk.vtkPolyDataMapper()
mapper.SetInputData(poly)
actor = vtk.vtkActor()
actor.SetMapper(mapper)
renderer = vtk.vtkRenderer()
renderer.AddActor(actor)
window = vtk.vtkRenderWindow()
window.SetOffScreenRendering(1)
window.AddRenderer(renderer)
exporter = vtk.vtkVRMLExporter()
exporter.SetRenderWindow(window)
exporter.SetFileName(path("vtk_sphere.wrl"))
exporter.Write()

# meshio: a tetrahedron's surface, binary (its own type names: uint8, int32, double).
tet = meshio.Mesh(np.array([[0, 0, 0], [10, 0, 0], [0, 20, 0], [0, 0, 30.5]], dtype=float),
                  [("triangle", np.array([[0, 2, 1], [0, 1, 3], [0, 3, 2], [1, 2, 3]], dtype=np.int32))])
tet.write(path("meshio_tet.ply"), binary=True)

# --- Hand-written PLY files -----------------------------------------------
# Every scalar type in big-endian binary, an extra element before the faces,
# the face list named "vertex_index" with ushort length and int16 entries,
# the vertex properties in another order with normals and extras between.
types = [("char", "b"), ("uchar", "B"), ("short", "h"), ("ushort", "H"), ("int", "i"), ("uint", "I"),
         ("float", "f"), ("double", "d"), ("int8", "b"), ("uint8", "B"), ("int16", "h"), ("uint16", "H"),
         ("int32", "i"), ("uint32", "I"), ("float32", "f"), ("float64", "d")]
verts = [(1, 2, 3), (4, 5, 6), (7, 8, 9), (10, 11, 12)]
header = ["ply", "format binary_big_endian 1.0", "comment every type", "obj_info by hand",
          "element vertex 4", "property double z", "property uchar extra", "property float x",
          "property short nz", "property int ny", "property char nx", "property float64 y",
          "element extra 2"]
header += ["property %s e%d" % (t, i) for i, (t, _) in enumerate(types)]
header += ["property list uchar float values", "element face 2", "property list ushort int16 vertex_index",
           "end_header"]
body = b""
for i, (x, y, z) in enumerate(verts):
    body += struct.pack(">dBfhibd", z, 200, x, -1, 0, 1, y)
for k in range(2):
    vals = [-100 + k, 200 + k, -30000 + k, 60000 + k, -2000000000 + k, 4000000000 + k, 1.5 + k, -2.25 + k] * 2
    body += b"".join(struct.pack(">" + c, v) for (_, c), v in zip(types, vals))
    body += struct.pack(">Bff", 2, 0.5, 0.25)
body += struct.pack(">Hhhh", 3, 0, 1, 2) + struct.pack(">Hhhh", 3, 0, 2, 3)
with open(path("all_types_be.ply"), "wb") as f:
    f.write(("\n".join(header) + "\n").encode() + body)

# The same mesh in ASCII, carriage-return line ends in the header.
ascii_lines = ["ply", "format ascii 1.0", "element vertex 4", "property float x", "property float y",
               "property float z", "element face 2", "property list uchar uint vertex_index", "end_header"]
ascii_body = "".join("%g %g %g\n" % v for v in verts) + "3 0 1 2\n3 0 2 3\n"
with open(path("vertex_index_ascii.ply"), "wb") as f:
    f.write(("\r\n".join(ascii_lines) + "\r\n" + ascii_body).encode())


def small(name, faces, count=None):
    lines = ["ply", "format ascii 1.0", "element vertex 4", "property float x", "property float y",
             "property float z", "element face %d" % (count if count is not None else len(faces)),
             "property list uchar int vertex_indices", "end_header"]
    text = "\n".join(lines) + "\n" + "".join("%g %g %g\n" % v for v in verts)
    text += "".join(" ".join(str(x) for x in [len(f)] + list(f)) + "\n" for f in faces)
    with open(path(name), "w") as fh:
        fh.write(text)


small("quad.ply", [(0, 1, 2), (0, 1, 2, 3)])
small("index_equal.ply", [(0, 1, 4)])
small("too_many_faces.ply", [(0, 1, 2)], count=1000000000000)

# --- Golden VRML files of a 4-vertex surface with a cap triangle ----------
# Positions in cm (written x 10), normals not of unit length, vertex 3 a cap
# vertex used only by the cap triangle (0, 2, 3). Object colour (200, 100, 50),
# opacity 0.75; landmark "Tip"; a closed curve "Rim" of two points and an open
# curve "Empty" without points.
P = [(0.1, 0.2, 0.3), (1.0, 0.0, 0.0), (0.0, 1.5, 0.0), (0.25, 0.25, -0.5)]
N = [(0, 0, 2), (0, 3, 0), (1, 1, 0), (0, 0, -1)]
T = [((0, 1, 2), 0), ((0, 2, 3), 2)]
colour, opacity = (200, 100, 50), 0.75
marks = [("Tip", (0.5, 0.25, 0.125))]
curves = [("Rim", True, [(0.1, 0.2, 0.3), (1.0, 0.0, 0.0)]), ("Empty", False, [])]


def unit(n):
    length = sum(c * c for c in n) ** 0.5
    return tuple(c / length for c in n) if length else n


def vrml_list(items):
    return ",\n".join(items) + "\n"


def golden(version, solid):
    keep = [i for i in range(4) if solid or i != 3]
    index = {v: k for k, v in enumerate(keep)}
    tris = [[index[v] for v in t] for t, kind in T if solid or kind != 2]
    pos = vrml_list(["   %.5f %.5f %.5f" % tuple(10 * c for c in P[i]) for i in keep])
    nor = vrml_list(["   %.5f %.5f %.5f" % unit(N[i]) for i in keep])
    idx = vrml_list(["   %d, %d, %d, -1" % tuple(t) for t in tris])
    diffuse = "  diffuseColor %.3f %.3f %.3f\n" % tuple(c / 255 for c in colour)
    material = ("  specularColor 0.1 0.1 0.1\n  emissiveColor 0 0 0\n  shininess     0.2\n"
                "  transparency  %.3f\n" % (1 - opacity))
    if version == 2:
        s = "#VRML V2.0 utf8\n"
        for name, p in marks:
            s += '# LANDMARK "%s" %.5f %.5f %.5f\n' % ((name,) + tuple(10 * c for c in p))
        for name, closed, pts in curves:
            s += '# %s_LANDCURVE "%s" %d\n' % ("CLOSED" if closed else "OPEN", name, len(pts))
            s += "".join("# %.5f %.5f %.5f\n" % tuple(10 * c for c in p) for p in pts)
        s += ("Transform { children [ Shape {\n appearance Appearance { material Material {\n"
              "  ambientIntensity 0.2\n" + diffuse + material + " } }\n geometry IndexedFaceSet {\n"
              "  coord Coordinate { point [\n" + pos + "  ] }\n  normal Normal { vector [\n" + nor +
              "  ] }\n  coordIndex [\n" + idx + "  ]\n }\n} ] }\n")
    else:
        s = ("#VRML V1.0 ascii\nSeparator {\n ShapeHints {\n  vertexOrdering COUNTERCLOCKWISE\n"
             "  shapeType SOLID\n  faceType CONVEX\n }\n MaterialBinding {\n  value OVERALL\n }\n"
             " Material {\n  ambientColor 0.2 0.2 0.2\n" + diffuse + material + " }\n"
             " Coordinate3 {\n  point [\n" + pos + "  ]\n }\n NormalBinding {\n  value PER_VERTEX_INDEXED\n }\n"
             " Normal {\n  vector [\n" + nor + "  ]\n }\n IndexedFaceSet {\n  coordIndex [\n" + idx +
             "  ]\n }\n}\n")
    return s


for version in (2, 1):
    for solid in (True, False):
        name = "golden_v%d_%s.wrl" % (version, "solid" if solid else "open")
        with open(path(name), "w", newline="\n") as f:
            f.write(golden(version, solid))
