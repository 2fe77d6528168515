#!/usr/bin/python3
"""Mesh files for tests/objects/import_test.cpp, written with numpy alone.

sphere.ply: a binary little-endian PLY in the system's own layout (x y z nx ny
nz as float32, red green blue as uint8, uint8-counted uint32 faces): an
icosphere of radius 6 mm round (8, 8, 4.5) mm, split four times, with two
LANDMARK comments and one closed LANDCURVE of three points.
beside.ply: the same sphere moved 100 mm along x, outside the data.
names.ply: a coarser sphere (split twice) with landmarks and open curves whose
names a data file cannot hold as they are: empty, blank, six numbers (a curve
line reads them as a point), and words apart by runs of blanks and tabs.
sphere.wrl: the sphere as VRML 2.0 text.
bad.ply: a PLY header whose face element names a vertex it does not have.

    /usr/bin/python3 tests/data/make/make_import_files.py tests/data/import
"""
import os
import sys

import numpy as np

out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/import"
os.makedirs(out, exist_ok=True)


def icosphere(levels):
    t = (1 + 5 ** 0.5) / 2
    v = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
         (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    f = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
         (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11),
         (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    pts = [np.array(p, float) / np.linalg.norm(p) for p in v]
    for _ in range(levels):
        cache, nf = {}, []

        def mid(a, b):
            key = (min(a, b), max(a, b))
            if key not in cache:
                m = pts[a] + pts[b]
                pts.append(m / np.linalg.norm(m))
                cache[key] = len(pts) - 1
            return cache[key]

        for a, b, c in f:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            nf += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        f = nf
    return np.array(pts), np.array(f, dtype=np.uint32)


unit, faces = icosphere(4)
centre = np.array([8.0, 8.0, 4.5])
radius = 6.0


def write_ply(name, shift, comments, mesh=(unit, faces)):
    unit_, faces_ = mesh
    pos = unit_ * radius + centre + shift
    header = ["ply", "format binary_little_endian 1.0"] + ["comment " + c for c in comments] + [
        "element vertex %d" % len(pos), "property float x", "property float y", "property float z",
        "property float nx", "property float ny", "property float nz", "property uchar red",
        "property uchar green", "property uchar blue", "element face %d" % len(faces_),
        "property list uchar uint vertex_indices", "end_header"]
    vtype = np.dtype([("p", "<f4", 3), ("n", "<f4", 3), ("c", "u1", 3)])
    v = np.zeros(len(pos), vtype)
    v["p"], v["n"], v["c"] = pos, unit_, 200
    ftype = np.dtype([("k", "u1"), ("i", "<u4", 3)])
    fa = np.zeros(len(faces_), ftype)
    fa["k"], fa["i"] = 3, faces_
    with open(os.path.join(out, name), "wb") as fh:
        fh.write(("\n".join(header) + "\n").encode("ascii"))
        fh.write(v.tobytes())
        fh.write(fa.tobytes())


def mark(name, p, n):
    return 'LANDMARK "%s" %.5f %.5f %.5f %.5f %.5f %.5f' % ((name,) + tuple(p) + tuple(n))


top, side = centre + [0, 0, radius], centre + [radius, 0, 0]
ring = [centre + radius * np.array([np.cos(a), np.sin(a), 0]) for a in (0, 2 * np.pi / 3, 4 * np.pi / 3)]
comments = [mark("Top", top, (0, 0, 1)), mark("Side", side, (1, 0, 0)), 'CLOSED_LANDCURVE "Equator" 3']
comments += ["%.5f %.5f %.5f %.5f %.5f %.5f" % (tuple(p) + tuple((p - centre) / radius)) for p in ring]
write_ply("sphere.ply", np.zeros(3), comments)
write_ply("beside.ply", np.array([100.0, 0, 0]), [])

odd = ["", "   ", "1 2 3 4 5 6", "Left \t lobe", "Top"]
comments = [mark(n, top, (0, 0, 1)) for n in odd]
for n in ["", "  ", "1 2 3 4 5 6", "1 2 3", "Equator  line"]:
    comments.append('OPEN_LANDCURVE "%s" 2' % n)
    comments += ["%.5f %.5f %.5f %.5f %.5f %.5f" % (tuple(p) + tuple((p - centre) / radius)) for p in ring[:2]]
write_ply("names.ply", np.zeros(3), comments, icosphere(2))

pos = unit * radius + centre
with open(os.path.join(out, "sphere.wrl"), "w", newline="\n") as fh:
    fh.write("#VRML V2.0 utf8\nShape {\n geometry IndexedFaceSet {\n  coord Coordinate { point [\n")
    fh.write(",\n".join("   %.6f %.6f %.6f" % tuple(p) for p in pos))
    fh.write("\n  ] }\n  coordIndex [\n")
    fh.write(",\n".join("   %d, %d, %d, -1" % tuple(f) for f in faces))
    fh.write("\n  ]\n }\n}\n")

with open(os.path.join(out, "bad.ply"), "wb") as fh:
    fh.write(b"ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
             b"element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n")
