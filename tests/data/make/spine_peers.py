#!/usr/bin/python3
"""Spine landmarks built from known turns and offsets, and the measurements a
numpy implementation makes of them: per-vertebra axial and coronal rotation,
lateral and dorsal offset, and the Cobb angle of the lateral curve.

usage: spine_peers.py turns|curve
Prints lines "L side vertebra x y z" (cm), "V row axial coronal lateral dorsal",
then for the curve "A upper lower angle" (automatic ends) and "M upper lower angle"
(rows 5 and 8 chosen by hand)."""
import sys

import numpy as np


def unit(v):
    n = np.linalg.norm(v)
    return v if n == 0 else v / n


def turn(axis, degrees):
    """Rodrigues rotation matrix about a unit axis."""
    a = np.radians(degrees)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return np.eye(3) + np.sin(a) * k + (1 - np.cos(a)) * k @ k


rng = np.random.default_rng(7)
q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
X, A = q[:, 0], q[:, 1]
D = np.cross(A, X)
O = np.array([1.5, -2.0, 4.0])

marks = {}  # (side, vertebra) -> position


def vertebra(row, axial_mm, lateral_mm, dorsal_mm, axial_turn, coronal_turn, half=1.2, depth=1.8):
    P = O + 0.1 * (axial_mm * A + lateral_mm * X + dorsal_mm * D)
    w = turn(D, coronal_turn) @ turn(A, axial_turn) @ X * half
    n = unit(np.cross(A, w))
    marks[(0, row)] = P - w
    marks[(2, row)] = P + w
    marks[(1, row)] = P + depth * n


def measure():
    rows = range(22)
    full = [all((s, r) in marks for s in range(3)) for r in rows]
    centre = {r: None for r in rows}
    for r in rows:
        if full[r]:
            L, S, R = marks[(0, r)], marks[(1, r)], marks[(2, r)]
            u = unit(R - L)
            centre[r] = L + np.dot(S - L, u) * u
    if (0, -1) in marks and (2, -1) in marks:
        C = (marks[(0, -1)] + marks[(2, -1)]) / 2
        Xf = unit(marks[(2, -1)] - marks[(0, -1)])
    else:
        low = max(r for r in rows if full[r])
        C, Xf = centre[low], unit(marks[(2, low)] - marks[(0, low)])
    if (1, -1) in marks:
        Af = unit(marks[(1, -1)] - C)
    else:
        high = min(r for r in rows if full[r])
        Af = unit(centre[high] - C)
    Df = np.cross(Af, Xf)
    values = np.zeros((22, 4))
    axial = np.zeros(22)
    for r in rows:
        if not full[r]:
            continue
        w = marks[(2, r)] - marks[(0, r)]
        wa = unit(w - np.dot(w, Af) * Af)
        wc = unit(w - np.dot(w, Df) * Df)
        d = centre[r] - C
        values[r] = [np.degrees(np.arcsin(np.dot(np.cross(wa, Xf), Af))),
                     np.degrees(np.arcsin(np.dot(np.cross(wc, Xf), Df))),
                     10 * np.dot(d, Xf), 10 * np.dot(d, Df)]
        axial[r] = 10 * np.dot(d, Af)
    return full, centre, values, axial, Af, Xf, Df


def cobb(full, centre, values, axial, Af, Xf, Df, ends=None):
    marked = [r for r in range(22) if full[r]]
    lo, hi = marked[0], marked[-1]
    rows = np.arange(lo, hi + 1)
    a, lat, dors = axial[rows], values[rows, 2], values[rows, 3]
    t = (a - a[0]) / (a[-1] - a[0])
    dev = lat - (1 - t) * lat[0] - t * lat[-1]
    slope = np.zeros_like(dev)
    slope[1:-1] = (dev[2:] - dev[:-2]) / (a[2:] - a[:-2])
    if ends is None:
        apex = int(np.argmax(np.abs(dev)))
        assert 0 < apex < len(rows) - 1
        lower = apex
        while lower + 1 < len(rows) - 1 and abs(slope[lower + 1]) > abs(slope[lower]):
            lower += 1
        upper = apex
        while upper - 1 > 0 and abs(slope[upper - 1]) > abs(slope[upper]):
            upper -= 1
        assert lo < rows[upper] < rows[apex] < rows[lower] < hi
        f, g = upper, lower
    else:
        f, g = ends[0] - lo, ends[1] - lo
    mf, mg = slope[f], abs(slope[g])
    h = (a[g] - a[f]) * 0.1 * mg / (mg + abs(mf))
    Q = centre[rows[f]] + h * Af + mf * h * Xf + 0.05 * (dors[g] - dors[f]) * Df
    e1, e2 = centre[rows[f]] - Q, centre[rows[g]] - Q
    e1, e2 = unit(e1 - np.dot(e1, Df) * Df), unit(e2 - np.dot(e2, Df) * Df)
    return rows[f], rows[g], 180 - np.degrees(np.arccos(np.clip(np.dot(e1, e2), -1, 1)))


case = sys.argv[1]
if case == "turns":
    marks[(0, -1)] = O - 3 * X
    marks[(2, -1)] = O + 3 * X
    marks[(1, -1)] = O + 30 * A
    vertebra(2, 250, 0, 0, 12.5, 0)  # a pure axial turn
    vertebra(3, 220, 4.5, -3.0, -7.0, 5.0)
    vertebra(4, 190, -6.0, 2.5, 3.0, -9.0)
    vertebra(12, 20, 1.0, 1.0, 0, 15.0)
else:
    for i, row in enumerate(range(3, 11)):
        vertebra(row, 300 - 32 * i, 14 * np.sin(np.pi * i / 9) + 0.7 * i, 0.4 * i * i, 0, 0)

for (side, row), p in sorted(marks.items()):
    print("L %d %d %.17g %.17g %.17g" % (side, row, p[0], p[1], p[2]))
full, centre, values, axial, Af, Xf, Df = measure()
for r in range(22):
    if full[r]:
        print("V %d %.17g %.17g %.17g %.17g" % (r, *values[r]))
if case == "curve":
    print("A %d %d %.17g" % cobb(full, centre, values, axial, Af, Xf, Df))
    print("M %d %d %.17g" % cobb(full, centre, values, axial, Af, Xf, Df, ends=(5, 8)))
