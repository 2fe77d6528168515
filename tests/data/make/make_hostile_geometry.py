#!/usr/bin/python3
"""Surface files with one hostile number each, for tests/hostile.

Every file comes in five forms that differ in one number only: "fine" (0.5,
which must read), "nan", "inf", "minus_inf" and "huge" (1e300). Written here
with Python's own text and struct formatting, not by the program.

    ply_ascii_point_*.ply    ASCII PLY, a vertex coordinate
    ply_binary_point_*.ply   binary little-endian PLY of doubles, a coordinate
    ply_binary_normal_*.ply  the same with normals, a normal component
    ply_landmark_*.ply       a landmark comment ("Tip"; "Base" beside it is fine)
    ply_curve_*.ply          a point comment of curve "Rim" ("Seam" after it is fine)
    wrl_point_*.wrl          a VRML 2.0 point
    wrl_normal_*.wrl         a VRML 2.0 normal
    mtx_*.ply + mtx_*.mtx    a fine mesh and a matrix companion entry
    euler_*.ply + euler_*.euler  a fine mesh and a rotation companion parameter

    /usr/bin/python3 tests/data/make/make_hostile_geometry.py tests/data/hostile
"""
import math
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/hostile"
os.makedirs(out, exist_ok=True)

VALUES = {
    "fine": 0.5,
    "nan": math.nan,
    "inf": math.inf,
    "minus_inf": -math.inf,
    "huge": 1e300,
}

# A tetrahedron in millimetres.
POINTS = [(0.0, 0.0, 0.0), (10.0, 0.0, 0.0), (0.0, 10.0, 0.0), (0.0, 0.0, 10.0)]
NORMALS = [(-1.0, -1.0, -1.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)]
FACES = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]


def text(v):
    """The number as C's strtod reads it: nan, inf, -inf or digits."""
    if math.isnan(v):
        return "nan"
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    return repr(v)


def write(name, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(os.path.join(out, name), mode) as f:
        f.write(data)


def ascii_ply(points, comments=()):
    head = ["ply", "format ascii 1.0"]
    head += ["comment " + c for c in comments]
    head += ["element vertex %d" % len(points), "property double x", "property double y", "property double z",
             "element face %d" % len(FACES), "property list uchar int vertex_indices", "end_header"]
    body = [" ".join(text(c) for c in p) for p in points]
    body += ["3 %d %d %d" % f for f in FACES]
    return "\n".join(head + body) + "\n"


def binary_ply(points, normals=None):
    props = ["x", "y", "z"] + (["nx", "ny", "nz"] if normals else [])
    head = ["ply", "format binary_little_endian 1.0", "element vertex %d" % len(points)]
    head += ["property double %s" % p for p in props]
    head += ["element face %d" % len(FACES), "property list uchar int vertex_indices", "end_header"]
    data = ("\n".join(head) + "\n").encode("ascii")
    for i, p in enumerate(points):
        values = list(p) + (list(normals[i]) if normals else [])
        data += struct.pack("<%dd" % len(values), *values)
    for f in FACES:
        data += struct.pack("<B3i", 3, *f)
    return data


def vrml(points, normals):
    lines = ["#VRML V2.0 utf8", "Shape {", "  geometry IndexedFaceSet {", "    coord Coordinate {", "      point ["]
    lines += ["        %s %s %s," % tuple(text(c) for c in p) for p in points]
    lines += ["      ]", "    }", "    normal Normal {", "      vector ["]
    lines += ["        %s %s %s," % tuple(text(c) for c in n) for n in normals]
    lines += ["      ]", "    }", "    coordIndex ["]
    lines += ["      %d, %d, %d, -1," % f for f in FACES]
    lines += ["    ]", "  }", "}"]
    return "\n".join(lines) + "\n"


for key, v in VALUES.items():
    moved = [list(p) for p in POINTS]
    moved[2][1] = v
    write("ply_ascii_point_%s.ply" % key, ascii_ply(moved))

    moved = [list(p) for p in POINTS]
    moved[3][2] = v
    write("ply_binary_point_%s.ply" % key, binary_ply(moved))

    normals = [list(n) for n in NORMALS]
    normals[1][0] = v
    write("ply_binary_normal_%s.ply" % key, binary_ply(POINTS, normals))

    write("ply_landmark_%s.ply" % key,
          ascii_ply(POINTS, ['LANDMARK "Base" 0.00000 0.00000 0.00000 0.00000 0.00000 -1.00000',
                             'LANDMARK "Tip" 0.00000 %s 10.00000 0.00000 0.00000 1.00000' % text(v)]))

    write("ply_curve_%s.ply" % key,
          ascii_ply(POINTS, ['OPEN_LANDCURVE "Rim" 2',
                             '10.00000 0.00000 0.00000 1.00000 0.00000 0.00000',
                             '0.00000 10.00000 0.00000 0.00000 %s 0.00000' % text(v),
                             'CLOSED_LANDCURVE "Seam" 2',
                             '0.00000 0.00000 0.00000 0.00000 0.00000 1.00000',
                             '0.00000 0.00000 10.00000 0.00000 0.00000 1.00000']))

    moved = [list(p) for p in POINTS]
    moved[1][0] = v
    write("wrl_point_%s.wrl" % key, vrml(moved, NORMALS))
    normals = [list(n) for n in NORMALS]
    normals[2][2] = v
    write("wrl_normal_%s.wrl" % key, vrml(POINTS, normals))

    write("mtx_%s.ply" % key, ascii_ply(POINTS))
    m = [[1.0, 0.0, 0.0, 5.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, v], [0.0, 0.0, 0.0, 1.0]]
    write("mtx_%s.mtx" % key, "".join(" ".join(text(c) for c in row) + "\n" for row in m))

    write("euler_%s.ply" % key, ascii_ply(POINTS))
    write("euler_%s.euler" % key,
          "(TransformParameters 0 %s 0 1 2 3)\n(CenterOfRotationPoint 0 0 0)\n" % text(v))
