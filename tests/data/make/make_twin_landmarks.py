"""An ASCII PLY octahedron round (8, 8, 4.5) mm whose comments carry two
landmarks of one name, "plain", and a third, "Top", and two closed curves of
one name, "ridge": the second "plain" and the second "ridge" must not be lost
when the document they are imported into is saved and reopened. With COUNT
the comments carry COUNT landmarks named "plain" before "Top".

    /usr/bin/python3 tests/data/make/make_twin_landmarks.py OUT.ply [COUNT]
"""
import sys

centre, r = (8.0, 8.0, 4.5), 3.0
axes = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
points = [tuple(c + r * a for c, a in zip(centre, axis)) for axis in axes]
faces = [(0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (2, 0, 5), (1, 2, 5), (3, 1, 5), (0, 3, 5)]


def mark(name, p, n):
    return 'comment LANDMARK "%s" %.5f %.5f %.5f %.5f %.5f %.5f' % ((name,) + tuple(p) + tuple(n))


count = int(sys.argv[2]) if len(sys.argv) > 2 else 2
plains = [mark("plain", points[2 * (k % 2)], axes[2 * (k % 2)]) for k in range(count)]


def ridge(corners):
    return ['comment CLOSED_LANDCURVE "ridge" %d' % len(corners)] + [
        "comment %.5f %.5f %.5f %.5f %.5f %.5f" % (tuple(points[k]) + tuple(axes[k])) for k in corners]


ridges = ridge([0, 2, 4]) + ridge([1, 3, 5])
lines = ["ply", "format ascii 1.0"] + plains + [mark("Top", points[4], axes[4])] + ridges + [
         "element vertex %d" % len(points), "property float x", "property float y", "property float z",
         "element face %d" % len(faces), "property list uchar int vertex_indices", "end_header"]
lines += ["%.5f %.5f %.5f" % p for p in points]
lines += ["3 %d %d %d" % f for f in faces]
with open(sys.argv[1], "w", newline="\n") as fh:
    fh.write("\n".join(lines) + "\n")
